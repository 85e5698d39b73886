#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/multileader.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/entity_walk_multileader.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using detail::checked_items;
using detail::more;
using detail::read_3bd;
using detail::read_cmc;
using detail::read_optional_h;
using detail::read_tv;

namespace {

// The fewest main-data bits of a root and of a line.
constexpr std::int64_t kMinRootBits = 22;
constexpr std::int64_t kMinLineBits = 6;

std::uint16_t attachment(std::int16_t v) { return static_cast<std::uint16_t>(v) > 10 ? 2 : static_cast<std::uint16_t>(v); }

void read_pairs(DwgMergedReader& r, std::vector<StartEndPointPair>& out) {
    const std::int64_t count = r.read_count();
    for (std::int64_t i = 0; i < count && more(r); ++i) {
        StartEndPointPair p;
        p.start = read_3bd(r);
        p.end = read_3bd(r);
        out.push_back(p);
    }
}

LeaderLine read_leader_line(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    LeaderLine line;
    const std::int64_t points = r.read_count();
    for (std::int64_t i = 0; i < points && more(r); ++i) line.points.push_back(read_3bd(r));
    const std::int64_t breaks = r.read_count();
    for (std::int64_t i = 0; i < breaks && more(r); ++i) {
        LeaderLineBreakInfo b;
        b.segment_index = m.read_bit_long();
        read_pairs(r, b.breaks);
        line.break_info.push_back(std::move(b));
    }
    line.line_index = m.read_bit_long();
    if (dwg >= DwgVersion::AC24) {
        const std::int16_t type = m.read_bit_short();
        line.leader_type = type == 0 || type == 2 ? type : 1;
        line.line_color = read_cmc(r);
        line.line_type_handle = read_optional_h(r);
        line.line_weight = detail::line_weight_from_word(m.read_bit_long());
        line.arrow_size = m.read_bit_double();
        line.arrow_symbol_handle = read_optional_h(r);
        line.flags = m.read_bit_long();
    } else {
        line.leader_type = 1;
        line.line_color = Color::by_block();
        line.line_weight = LineWeight::by_block();
    }
    return line;
}

// The context as it stands before anything is read: the text and block
// parts that a record may leave out keep these.
MultiLeaderAnnotContext empty_context() {
    MultiLeaderAnnotContext c;
    c.text_normal = {};
    c.text_direction = {};
    c.block_normal = {};
    c.word_break = false;
    c.base_direction = {};
    c.base_vertical = {};
    return c;
}

}  // namespace

LeaderRoot read_leader_root(DwgMergedReader& r, DwgVersion dwg) {
    DwgBitReader& m = r.main();
    LeaderRoot root;
    root.has_last_leader_line_point = m.read_bit();
    root.has_dogleg_vector = m.read_bit();
    root.last_leader_line_point = read_3bd(r);
    root.dogleg_vector = read_3bd(r);
    read_pairs(r, root.breaks);
    root.leader_index = m.read_bit_long();
    root.dogleg_length = m.read_bit_double();
    const std::int64_t lines = checked_items(r, m.read_bit_long(), kMinLineBits);
    for (std::int64_t i = 0; i < lines && more(r); ++i) root.lines.push_back(read_leader_line(r, dwg));
    if (dwg >= DwgVersion::AC24) root.attachment_direction = m.read_bit_short() == 1 ? 1 : 0;
    return root;
}

MultiLeaderAnnotContext read_multileader_annotation_context(DwgMergedReader& r, DwgVersion dwg, bool object_context) {
    DwgBitReader& m = r.main();
    MultiLeaderAnnotContext c = empty_context();
    std::int64_t roots = checked_items(r, m.read_bit_long(), kMinRootBits);
    if (roots == 0 && object_context && more(r)) {
        for (unsigned bit = 0; bit < 5; ++bit)
            if (m.read_bit()) c.root_variant_mask = static_cast<std::uint8_t>(c.root_variant_mask | 1u << bit);
        const bool a = m.read_bit();
        const bool b = m.read_bit();
        roots = a ? 2 : b ? 1 : 0;
        c.root_variant_read = true;
    }
    for (std::int64_t i = 0; i < roots && more(r); ++i) c.leader_roots.push_back(read_leader_root(r, dwg));
    c.overall_scale = m.read_bit_double();
    c.content_base_point = read_3bd(r);
    c.text_height = m.read_bit_double();
    c.arrowhead_size = m.read_bit_double();
    c.landing_gap = m.read_bit_double();
    c.left_attachment = attachment(m.read_bit_short());
    c.right_attachment = attachment(m.read_bit_short());
    const std::int16_t align = m.read_bit_short();
    c.text_align_type = align == 1 || align == 2 ? static_cast<std::uint16_t>(align) : 0;
    c.attachment_type = m.read_bit_short() == 1 ? 1 : 0;
    c.has_text_contents = m.read_bit();
    if (c.has_text_contents) {
        c.text_label = read_tv(r);
        c.text_normal = read_3bd(r);
        c.text_style_handle = read_optional_h(r);
        c.text_location = read_3bd(r);
        c.text_direction = read_3bd(r);
        c.text_rotation = m.read_bit_double();
        c.boundary_width = m.read_bit_double();
        c.boundary_height = m.read_bit_double();
        c.line_spacing_factor = m.read_bit_double();
        c.line_spacing_style = m.read_bit_short() == 2 ? 2 : 1;
        c.text_color = read_cmc(r);
        const std::int16_t alignment = m.read_bit_short();
        c.text_alignment = alignment == 3 || alignment == 1 ? static_cast<std::uint16_t>(alignment) : 2;
        const std::int16_t flow = m.read_bit_short();
        c.flow_direction = flow == 3 || flow == 5 ? static_cast<std::uint16_t>(flow) : 1;
        c.background_color = read_cmc(r);
        c.background_scale_factor = m.read_bit_double();
        c.background_transparency = m.read_bit_long();
        c.background_fill_enabled = m.read_bit();
        c.background_mask_fill_on = m.read_bit();
        c.column_type = static_cast<std::uint16_t>(m.read_bit_short());
        c.text_height_automatic = m.read_bit();
        c.column_width = m.read_bit_double();
        c.column_gutter = m.read_bit_double();
        c.column_flow_reversed = m.read_bit();
        const std::int64_t columns = r.read_count();
        for (std::int64_t i = 0; i < columns && more(r); ++i) c.column_sizes.push_back(m.read_bit_double());
        c.word_break = m.read_bit();
        c.text_extra_flag = m.read_bit();
    } else {
        c.has_block_contents = m.read_bit();
        if (c.has_block_contents) {
            c.block_content_handle = read_optional_h(r);
            c.block_normal = read_3bd(r);
            c.block_location = read_3bd(r);
            c.block_scale = read_3bd(r);
            c.block_rotation = m.read_bit_double();
            c.block_color = read_cmc(r);
            for (double& v : c.block_transform) v = m.read_bit_double();
        }
    }
    c.base_point = read_3bd(r);
    c.base_direction = read_3bd(r);
    c.base_vertical = read_3bd(r);
    c.normal_reversed = m.read_bit();
    if (dwg >= DwgVersion::AC24) {
        c.top_attachment = attachment(m.read_bit_short());
        c.bottom_attachment = attachment(m.read_bit_short());
    }
    return c;
}

MultiLeaderData read_multileader(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf) {
    MultiLeaderData d;
    record_walk::Reading io{r, dwg, dxf};
    entity_walk::walk(io, d, [&](record_walk::Reading&, MultiLeaderAnnotContext& c) {
        c = read_multileader_annotation_context(r, dwg, false);
    });
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
