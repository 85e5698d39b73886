// Pass 2, the records of a dynamic block's behaviour and of solid
// history: each kept with its decoded value and its class name (the
// record itself stays with the raw copies, which the writer puts back
// while the object is unchanged), and the visibility parameters with their
// states.

#include "plotwerk/io/dwg/dwg_document_builder/record_dispatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/fields.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::builder {

bool process_dynamic_block_object(const DecodeContext& ctx, const RecordInput& rec, const NonEntityCommonData& c,
                                  DwgMergedReader& r, const std::string& class_name, Pass2Chunk& chunk) {
    namespace db = object_reader::dynamic_block;
    std::optional<DynamicBlockData> value = db::read_dynamic_block_data(r, class_name);
    if (!value)
        if (const DwgVersion dwg = dwg_version_from_dxf(ctx.version); dwg != DwgVersion::Unknown)
            value = db::read_solid_history_data(r, support::text::to_ascii_upper(class_name), dwg, ctx.version);
    if (!value) return false;
    DynamicBlockObject o;
    set_object_common(o, rec.handle, c);
    o.data.class_name = class_name;
    o.value.mut() = std::move(*value);
    chunk.out.objects.insert_or_assign(rec.handle, std::move(o));
    return true;
}

BlockVisibilityParameter make_block_visibility_parameter(const RecordInput& rec, const NonEntityCommonData& c,
                                                         DwgMergedReader& r) {
    BlockVisibilityParameter p = object_reader::objects::read_block_visibility_parameter(r);
    set_object_common(p, rec.handle, c);
    p.data.class_name = "BLOCKVISIBILITYPARAMETER";
    return p;
}

}  // namespace plotwerk::io::dwg::builder
