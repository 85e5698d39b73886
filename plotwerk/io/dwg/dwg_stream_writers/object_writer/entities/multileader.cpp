// The MULTILEADER entity and the annotation context it shares with the
// multileader's object context data.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/entity_walk_multileader.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace ent = object_reader::entities;
namespace tc = type_code;

void DwgObjectWriter::write_multileader_annotation_context(const MultiLeaderAnnotContext& c, bool entity_form) {
    MultiLeaderAnnotContext context = c;
    record_walk::Writing io{merged, version, dxf_version};
    entity_walk::walk(io, context, !entity_form);
}

void DwgObjectWriter::write_multileader(const MultiLeader& ml) {
    write_common_entity_data(class_number_or("MULTILEADER", tc::kMultiLeader), ml.common);
    ent::MultiLeaderData d;
    entity_kinds::multileader_pairs(ml, d, entity_kinds::ToRecord{});
    // Without a line type of its own the leader takes ByBlock.
    Handle line_type = ml.leader_line_type_handle.value_or(Handle{});
    if (line_type.is_null()) {
        const LineType* by_block = document->line_types.get("ByBlock");
        line_type = by_block ? by_block->handle : document->header.byblock_line_type;
    }
    d.leader_line_type = line_type;
    d.leader_line_weight = ml.leader_line_weight.to_dxf();
    // The model keeps an override's leader index; an override without an
    // arrowhead of its own is the default one.
    for (const MultiLeaderArrowheadOverride& o : ml.arrowhead_overrides)
        d.arrowhead_overrides.push_back({!o.arrowhead_handle.has_value(), o.arrowhead_handle});
    d.context = ml.context;
    record_walk::Writing io{merged, version, dxf_version};
    entity_walk::walk(io, d);
}

}  // namespace plotwerk::io::dwg
