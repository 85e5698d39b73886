// The annotation context of a multileader: the CONTEXT_DATA{ block, its
// LEADER{ roots and their LEADER_LINE{ lines. Each level ends at its own
// closing code, at a code-0 pair (pushed back, so every level above ends
// too) or at the end of the input.

#include <array>
#include <utility>

#include "plotwerk/io/dxf/multileader_context_groups.hpp"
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
    if (auto h = handle_value(p); h && (keep_zero || !h->is_null())) field = *h;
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

// One pair of the context by its group's rule (a point aside); a value
// that does not parse leaves the field as it was.
void take_context_group(MultiLeaderAnnotContext& c, const multileader_context_groups::Group& g,
                        const DxfCodePair& p) {
    namespace mc = multileader_context_groups;
    using K = mc::Kind;
    using mc::value;
    switch (g.kind) {
    case K::Real: set_real(p, value<double>(c, g)); return;
    case K::Point: return;
    case K::Attachment:
        if (auto v = attachment_of(p)) value<std::uint16_t>(c, g) = *v;
        return;
    case K::Choice:
        if (auto v = p.as_i16()) {
            const bool kept = *v >= 0 && *v < 16 && ((g.allowed >> *v) & 1u) != 0;
            value<std::uint16_t>(c, g) = kept ? static_cast<std::uint16_t>(*v) : g.otherwise;
        }
        return;
    case K::Unsigned:
        if (auto v = p.as_i16()) value<std::uint16_t>(c, g) = static_cast<std::uint16_t>(*v);
        return;
    case K::Flag: set_bool(p, value<bool>(c, g)); return;
    case K::Color:
        if (auto v = packed_color(p)) value<Color>(c, g) = *v;
        return;
    case K::Long:
        if (auto v = p.as_i32()) value<std::int32_t>(c, g) = *v;
        return;
    case K::Text: value<std::string>(c, g) = p.value; return;
    case K::Handle: set_handle(p, value<std::optional<Handle>>(c, g), true); return;
    }
}

}  // namespace

DxfResult<void> read_mleader_context(SectionReader& section, MultiLeaderAnnotContext& c) {
    return read_mleader_context(section.stream, c);
}

DxfResult<void> read_mleader_context(DxfStreamReader& stream, MultiLeaderAnnotContext& c) {
    namespace mc = multileader_context_groups;
    constexpr std::size_t kGroups = std::size(mc::kContext);
    std::array<std::optional<PointBuilder>, kGroups> points;
    for (std::size_t i = 0; i < kGroups; ++i)
        if (mc::kContext[i].kind == mc::Kind::Point) points[i].emplace(mc::kContext[i].code);
    std::size_t matrix_cell = 0;
    const auto finish = [&] {
        for (std::size_t i = 0; i < kGroups; ++i)
            if (points[i]) points[i]->apply(mc::value<Vector3>(c, mc::kContext[i]));
    };
    // The points read so far are kept when the block ends in an error.
    auto read = read_level(stream, 301, [&](const DxfCodePair& p) -> DxfResult<void> {
        for (std::size_t i = 0; i < kGroups; ++i) {
            if (!mc::takes(mc::kContext[i], p.code)) continue;
            if (points[i]) points[i]->take(p);
            else take_context_group(c, mc::kContext[i], p);
            return {};
        }
        switch (p.code) {
            case 144:
                if (auto v = p.as_double()) c.column_sizes.push_back(*v);
                break;
            case 47:
                if (auto v = p.as_double(); v && matrix_cell < c.block_transform.size())
                    c.block_transform[matrix_cell++] = *v;
                break;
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
