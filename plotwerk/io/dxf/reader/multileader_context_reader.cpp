// The annotation context of a multileader: the CONTEXT_DATA{ block, its
// LEADER{ roots and their LEADER_LINE{ lines. Each level ends at its own
// closing code, at a code-0 pair (pushed back, so every level above ends
// too) or at the end of the input.

#include <array>
#include <utility>

#include "plotwerk/io/dxf/reader/annotation_groups.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/multileader_reader.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// The six parts of a break that is still being read.
struct PendingBreak {
    std::optional<double> sx, sy, sz, ex, ey, ez;

    bool complete() const noexcept { return sx && sy && ex && ey; }
    // Moves a complete break into the list and clears the parts.
    void flush_into(std::vector<StartEndPointPair>& out) {
        if (!complete()) return;
        out.push_back({Vector3{*sx, *sy, sz.value_or(0.0)}, Vector3{*ex, *ey, ez.value_or(0.0)}});
        *this = {};
    }
    // Parts of the start from base, base+10, base+20, of the end from
    // end_base and on; true when the code is one of the six.
    bool take(const DxfCodePair& p, std::int32_t base, std::int32_t end_base) {
        std::optional<double>* slot = p.code == base ? &sx : p.code == base + 10 ? &sy : p.code == base + 20 ? &sz
                                    : p.code == end_base ? &ex : p.code == end_base + 10 ? &ey
                                    : p.code == end_base + 20 ? &ez : nullptr;
        if (!slot) return false;
        if (auto v = p.as_double()) *slot = *v;
        return true;
    }
};

bool set_bool(const DxfCodePair& p, bool& field) {
    if (auto v = p.as_bool()) field = *v;
    return true;
}

// Hands each pair of a level to take until the level's closing code (taken
// off), a code-0 pair (pushed back) or the end of the input; an error of
// take or of the input ends the level with it.
template <typename Take>
DxfResult<void> read_level(DxfStreamReader& stream, std::int32_t closing, Take&& take) {
    LentPair lent(stream);
    for (;;) {
        auto more = next_record_pair(stream, lent.get());
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more || lent.get().code == closing) return {};
        if (auto r = take(std::as_const(lent.get())); !r) return r;
    }
}

// A handle as the text stands; a parsed 0 is kept only when keep_zero.
void set_handle(const DxfCodePair& p, std::optional<Handle>& field, bool keep_zero) {
    if (auto h = untrimmed_handle(p); h && (keep_zero || !h->is_null())) field = *h;
}

DxfResult<LeaderLine> read_leader_line(DxfStreamReader& stream, std::int32_t index) {
    LeaderLine line;
    line.line_index = index;
    line.leader_type = 1;
    line.arrow_size = 0.18;
    PendingBreak pending;
    std::vector<StartEndPointPair> group_breaks;
    std::optional<std::int32_t> open_group;
    const auto close_group = [&] {
        pending.flush_into(group_breaks);
        if (open_group) line.break_info.push_back({*open_group, std::move(group_breaks)});
        group_breaks.clear();
        open_group.reset();
    };
    auto read = read_level(stream, 305, [&](const DxfCodePair& p) -> DxfResult<void> {
        switch (p.code) {
            case 10:
                if (auto v = p.as_double()) line.points.push_back(Vector3{*v, 0, 0});
                break;
            case 20:
            case 30:
                if (auto v = p.as_double(); v && !line.points.empty())
                    (p.code == 20 ? line.points.back().y : line.points.back().z) = *v;
                break;
            case 11:
                pending.flush_into(group_breaks);
                if (!open_group) open_group = 0;
                pending.take(p, 11, 12);
                break;
            case 21: case 31: case 12: case 22: case 32: pending.take(p, 11, 12); break;
            case 90:
                if (auto v = p.as_i32()) {
                    close_group();
                    open_group = *v;
                }
                break;
            case 40: set_real(p, line.arrow_size); break;
            case 91:
                if (auto v = p.as_i32()) line.line_index = *v;
                break;
            case 93:
                if (auto v = p.as_i32()) line.flags = *v;
                break;
            case 92:
                if (auto c = packed_color(p)) line.line_color = *c;
                break;
            case 170:
                if (auto v = p.as_i16()) line.leader_type = *v == 0 || *v == 2 ? *v : std::int16_t{1};
                break;
            case 171:
                if (auto v = p.as_i16()) line.line_weight = LineWeight::from_dxf(*v);
                break;
            case 340: set_handle(p, line.line_type_handle, false); break;
            case 341: set_handle(p, line.arrow_symbol_handle, false); break;
            default: break;
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    close_group();
    if (!line.break_info.empty()) {
        line.segment_index = line.break_info.front().segment_index;
        line.segment_breaks = line.break_info.front().breaks;
    }
    return line;
}

DxfResult<LeaderRoot> read_leader_root(DxfStreamReader& stream) {
    LeaderRoot root;
    root.has_last_leader_line_point = true;
    root.has_dogleg_vector = true;
    root.dogleg_vector = Vector3{1, 0, 0};
    root.dogleg_length = 0.36;
    PointBuilder last_point{10}, dogleg{11};
    PendingBreak pending;
    auto read = read_level(stream, 303, [&](const DxfCodePair& p) -> DxfResult<void> {
        if (last_point.take(p) || dogleg.take(p)) return {};
        if (p.code == 12) pending.flush_into(root.breaks);
        if (pending.take(p, 12, 13)) return {};
        switch (p.code) {
            case 40: set_real(p, root.dogleg_length); break;
            case 90:
                if (auto v = p.as_i32()) root.leader_index = *v;
                break;
            case 271:
                if (auto v = p.as_i16()) root.attachment_direction = *v == 1 ? 1 : 0;
                break;
            case 290: set_bool(p, root.has_last_leader_line_point); break;
            case 291: set_bool(p, root.has_dogleg_vector); break;
            case 304:
                if (p.value.size() >= 11 && p.value.starts_with("LEADER_LINE")) {
                    auto line = read_leader_line(stream, static_cast<std::int32_t>(
                                                             std::min<std::size_t>(root.lines.size(), INT32_MAX)));
                    if (!line) return std::unexpected(std::move(line.error()));
                    root.lines.push_back(std::move(*line));
                }
                break;
            default: break;
        }
        return {};
    });
    if (!read) return std::unexpected(std::move(read.error()));
    last_point.apply(root.last_leader_line_point);
    dogleg.apply(root.dogleg_vector);
    pending.flush_into(root.breaks);
    return root;
}

}  // namespace

DxfResult<void> read_mleader_context(SectionReader& section, MultiLeaderAnnotContext& c) {
    return read_mleader_context(section.stream, c);
}

DxfResult<void> read_mleader_context(DxfStreamReader& stream, MultiLeaderAnnotContext& c) {
    std::array<PointBuilder, 10> points{PointBuilder{10}, PointBuilder{11}, PointBuilder{12}, PointBuilder{13},
                                        PointBuilder{14}, PointBuilder{15}, PointBuilder{16}, PointBuilder{110},
                                        PointBuilder{111}, PointBuilder{112}};
    std::array<Vector3*, 10> targets{&c.content_base_point, &c.text_normal,    &c.text_location, &c.text_direction,
                                     &c.block_normal,       &c.block_location, &c.block_scale,   &c.base_point,
                                     &c.base_direction,     &c.base_vertical};
    std::size_t matrix_cell = 0;
    const auto finish = [&] {
        for (std::size_t i = 0; i < points.size(); ++i) points[i].apply(*targets[i]);
    };
    // The points read so far are kept when the block ends in an error.
    auto read = read_level(stream, 301, [&](const DxfCodePair& p) -> DxfResult<void> {
        bool point = false;
        for (PointBuilder& b : points) point = point || b.take(p);
        if (point) return {};
        const auto u16 = [&p](auto pick) -> std::optional<std::uint16_t> {
            if (auto v = p.as_i16()) return pick(*v);
            return std::nullopt;
        };
        const auto set_u16 = [](std::optional<std::uint16_t> v, std::uint16_t& field) {
            if (v) field = *v;
        };
        const auto set_color = [&p](Color& field) {
            if (auto v = packed_color(p)) field = *v;
        };
        switch (p.code) {
            case 40: set_real(p, c.overall_scale); break;
            case 41: set_real(p, c.text_height); break;
            case 42: set_real(p, c.text_rotation); break;
            case 43: set_real(p, c.boundary_width); break;
            case 44: set_real(p, c.boundary_height); break;
            case 45: set_real(p, c.line_spacing_factor); break;
            case 46: set_real(p, c.block_rotation); break;
            case 140: set_real(p, c.arrowhead_size); break;
            case 141: set_real(p, c.background_scale_factor); break;
            case 142: set_real(p, c.column_width); break;
            case 143: set_real(p, c.column_gutter); break;
            case 145: set_real(p, c.landing_gap); break;
            case 144:
                if (auto v = p.as_double()) c.column_sizes.push_back(*v);
                break;
            case 47:
                if (auto v = p.as_double(); v && matrix_cell < c.block_transform.size())
                    c.block_transform[matrix_cell++] = *v;
                break;
            case 90: set_color(c.text_color); break;
            case 91: set_color(c.background_color); break;
            case 93: set_color(c.block_color); break;
            case 92:
                if (auto v = p.as_i32()) c.background_transparency = *v;
                break;
            case 170: set_u16(u16([](std::int16_t v) -> std::uint16_t { return v == 2 ? 2 : 1; }), c.line_spacing_style); break;
            case 171: set_u16(u16([](std::int16_t v) -> std::uint16_t { return v == 1 || v == 3 ? v : 2; }), c.text_alignment); break;
            case 172: set_u16(u16([](std::int16_t v) -> std::uint16_t { return v == 3 || v == 5 ? v : 1; }), c.flow_direction); break;
            case 173: set_u16(u16([](std::int16_t v) { return static_cast<std::uint16_t>(v); }), c.column_type); break;
            case 174: set_u16(attachment_of(p), c.left_attachment); break;
            case 175: set_u16(attachment_of(p), c.right_attachment); break;
            case 272: set_u16(attachment_of(p), c.bottom_attachment); break;
            case 273: set_u16(attachment_of(p), c.top_attachment); break;
            case 176: set_u16(u16([](std::int16_t v) -> std::uint16_t { return v == 1 || v == 2 ? v : 0; }), c.text_align_type); break;
            case 177: set_u16(u16([](std::int16_t v) -> std::uint16_t { return v == 1 ? 1 : 0; }), c.attachment_type); break;
            case 290: set_bool(p, c.has_text_contents); break;
            case 291: set_bool(p, c.background_fill_enabled); break;
            case 292: set_bool(p, c.background_mask_fill_on); break;
            case 293: set_bool(p, c.text_height_automatic); break;
            case 294: set_bool(p, c.column_flow_reversed); break;
            case 295: set_bool(p, c.word_break); break;
            case 296: set_bool(p, c.has_block_contents); break;
            case 297: set_bool(p, c.normal_reversed); break;
            case 304: c.text_label = p.value; break;
            case 340: set_handle(p, c.text_style_handle, true); break;
            case 341: set_handle(p, c.block_content_handle, true); break;
            case 302:
                if (p.value.size() >= 6 && p.value.starts_with("LEADER")) {
                    auto root = read_leader_root(stream);
                    if (!root) return std::unexpected(std::move(root.error()));
                    c.leader_roots.push_back(std::move(*root));
                }
                break;
            default: break;
        }
        return {};
    });
    finish();
    return read;
}

}  // namespace plotwerk::io::dxf::reader
