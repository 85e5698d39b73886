// The dimension style record: a record made from the style, walked as the
// reader walks it.

#include "plotwerk/header_bounds.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/dimstyle_fields.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/table_walk.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;

namespace {

// Builds the record in three steps: the fields both types share, then the colours, then the values
// that need a conversion. A style that leaves out an optional handle gets a default Handle{} in
// its place.
object_reader::tables::DimStyleData dimstyle_record(const DimStyle& s) {
    object_reader::tables::DimStyleData d;
    // The generic lambda is given the target field first and the source field second, so swapping
    // the arguments d and s would reverse the copy.
    object_reader::tables::same_dimstyle_fields([](auto& to, const auto& from) { to = from; }, d, s);
    d.dimclrd = s.dimclrd, d.dimclre = s.dimclre, d.dimclrt = s.dimclrt, d.dimtfillclr = s.dimtfillclr;
    d.dimjogang = bounded_jog_angle(s.dimjogang);
    d.dimtxsty = s.dimtxsty_handle.value_or(Handle{});
    d.dimltype = s.dimltype_handle.value_or(Handle{});
    d.dimltex1 = s.dimltex1_handle.value_or(Handle{});
    d.dimltex2 = s.dimltex2_handle.value_or(Handle{});
    return d;
}

}  // namespace

void DwgObjectWriter::write_dimstyle(const DimStyle& d) {
    std::vector<EedBlock> extra;
    // The block is optional, so extra stays empty when the helper returns none.
    if (auto block = annotative_eed_block_for_handle(d.handle, d.annotative)) extra.push_back(std::move(*block));
    write_table_record_start(tc::kDimStyle, d.handle, document->dim_styles.handle(), d.name, std::move(extra),
                             object_reader::tables::kRecordFlagBit, d.xref_resolved, d.xref_dependent);
    object_reader::tables::DimStyleData record = dimstyle_record(d);
    // The body goes to the same merged output as the head, so it must follow
    // write_table_record_start.
    table_walk::Writing io{merged, version};
    table_walk::walk(io, record);
    (void)register_object(d.handle);
}

}  // namespace plotwerk::io::dwg
