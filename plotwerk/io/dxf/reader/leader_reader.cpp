// LEADER and TOLERANCE.

#include "plotwerk/io/dxf/reader/leader_reader.hpp"

#include "plotwerk/io/dxf/reader/entity_group_reader.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"

namespace plotwerk::io::dxf::reader {

DxfResult<Leader> read_leader(SectionReader& section) {
    PointList vertices{10};
    PointBuilder normal{210}, horizontal{211}, block_offset{212}, annotation_offset{213};
    Leader initial = Leader::make();
    // A leader that does not say otherwise was made without annotation
    // type and hooks towards its horizontal direction.
    initial.creation_type = 3;
    initial.hookline_direction = 1;
    auto leader = read_record(section, std::move(initial), [&](Leader& l, const DxfCodePair& p) {
        if (vertices.take(p, l.vertices)) return true;
        if (normal.take(p) || horizontal.take(p) || block_offset.take(p) || annotation_offset.take(p)) return true;
        switch (p.code) {
            case 3: l.dimension_style = p.value; return true;
            case 40: return set_real(p, l.text_height);
            case 41: return set_real(p, l.text_width);
            default: break;
        }
        if (p.code == 340) {
            if (auto h = untrimmed_handle(p)) l.annotation_handle = *h;
            return true;
        }
        if (p.code < 71 || p.code > 77 || p.code == 76) return false;
        const auto v = p.as_i16();
        if (!v) return true;
        switch (p.code) {
            case 71: l.arrowhead_enabled = *v != 0; break;
            case 72: l.path_type = *v == 1; break;
            case 73: l.creation_type = *v >= 0 && *v <= 2 ? static_cast<std::uint8_t>(*v) : 3; break;
            case 74: l.hookline_direction = *v == 1; break;
            case 75: l.hookline = *v != 0; break;
            case 77: l.dimension_line_color = Color::from_index(*v); break;
            default: break;
        }
        return true;
    });
    if (!leader) return leader;
    vertices.close(leader->vertices);
    normal.apply(leader->normal);
    horizontal.apply(leader->horizontal_direction);
    block_offset.apply(leader->block_offset);
    annotation_offset.apply(leader->annotation_offset);
    return leader;
}

DxfResult<Tolerance> read_tolerance(SectionReader& section) {
    return read_groups(section, Tolerance::make(), entity_groups::kTolerance);
}

}  // namespace plotwerk::io::dxf::reader
