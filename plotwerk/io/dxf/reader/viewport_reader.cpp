// VIEWPORT: every code is taken wherever it stands, whatever the drawing
// version; points and the status are settled when the entity ends.

#include "plotwerk/io/dxf/reader/annotation_readers.hpp"
#include "plotwerk/io/dxf/reader/entity_group_reader.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/handle_text.hpp"
#include "plotwerk/io/dxf/reader/tables_reader_common.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// An x, y pair whose axes count only while the last pair of each held a
// real (snap base, snap and grid spacing).
struct PlanarValue {
    explicit PlanarValue(std::int32_t base_code) : base(base_code) {}
    std::int32_t base;
    std::optional<double> x, y;
    // Both axes take whatever as_double() yields, so a later pair without a real empties an axis
    // set earlier.
    bool take(const DxfCodePair& p) {
        if (p.code != base && p.code != base + 10) return false;
        (p.code == base ? x : y) = p.as_double();
        return true;
    }
    // Each axis falls back alone: a spacing with 14 = 5 and no 24 gives (5, 10, 0) for a fallback
    // of 10.
    Vector3 get(double fallback) const { return {x.value_or(fallback), y.value_or(fallback), 0}; }
};

// Holds what cannot go into the viewport pair by pair: axes that arrive under separate codes, and
// a status whose effect depends on codes 69 and 90, which may follow it.
struct ViewportState {
    Viewport viewport = Viewport::make();
    EntityCommon common;
    PointBuilder center{10}, view_direction{16}, view_target{17}, ucs_origin{110}, ucs_x{111}, ucs_y{112};
    std::optional<double> view_center_x, view_center_y;
    PlanarValue snap_base{13}, snap_spacing{14}, grid_spacing{15};
    std::optional<std::int16_t> status;
};

// The first taker of a code wins: point builders, planar pairs, the shared view groups, then the
// switch. A case for a code claimed further up would never run. True means the code is known, even
// if its value could not be used.
bool take(ViewportState& s, const DxfCodePair& p) {
    Viewport& v = s.viewport;
    for (PointBuilder* b : {&s.center, &s.view_direction, &s.view_target, &s.ucs_origin, &s.ucs_x, &s.ucs_y})
        if (b->take(p)) return true;
    for (PlanarValue* b : {&s.snap_base, &s.snap_spacing, &s.grid_spacing})
        if (b->take(p)) return true;
    for (const auto& g : entity_groups::kViewportView) {
        if (!entity_groups::takes(g, p.code)) continue;
        // Lives for this pair alone, so a point spread over several codes cannot be gathered here
        // and needs a builder in ViewportState.
        entity_group_detail::PendingPoint none;
        entity_group_detail::take(g, none, v, p);
        return true;
    }
    switch (p.code) {
        case 8: s.common.layer = InternedName(p.value); return true;
        case 12:
        case 22:
            // Unlike a PlanarValue axis, an unreadable value leaves the earlier one standing.
            if (auto x = p.as_double()) (p.code == 12 ? s.view_center_x : s.view_center_y) = *x;
            return true;
        case 40: return set_real(p, v.width);
        case 41: return set_real(p, v.height);
        case 61: return set_short(p, v.grid_major);
        case 62: return set_index_color(p, s.common.color);
        case 68:
            s.status = p.as_i16();
            // An empty status compares unequal to -1, so an unreadable 68 also clears the
            // off-screen mark.
            v.is_off_screen = s.status == std::optional<std::int16_t>(-1);
            return true;
        case 69: return set_short(p, v.viewport_id);
        case 71: return set_switch(p, v.ucs_per_viewport);
        case 90:
            if (auto x = p.as_i32()) {
                // The low 18 bits are the status flags and bits 18 to 21 the four grid flags:
                // 0x48000 gives status bits 0x8000 and sets only grid_flags[0].
                const auto bits = static_cast<std::uint32_t>(*x);
                v.status_flags = ViewportStatusFlags::from_bits(bits & 0x3FFFFu);
                for (unsigned k = 0; k < 4; ++k) v.grid_flags[k] = (bits >> (18 + k) & 1u) != 0;
            }
            return true;
        case 63: return set_index_color(p, v.ambient_color);
        case 421:
            // Shares its field with code 63, so the later readable one of the two decides the
            // colour.
            if (auto c = tables::true_color(p)) v.ambient_color = *c;
            return true;
        case 141: return set_real(p, v.brightness);
        case 142: return set_real(p, v.contrast);
        case 146: return set_real(p, v.elevation);
        case 170: return set_short(p, v.shade_plot_mode);
        case 281:
            // A readable value outside 0 to 6 becomes 0; an unreadable one changes nothing.
            if (auto x = p.as_i16()) v.render_mode = *x >= 0 && *x <= 6 ? static_cast<std::uint8_t>(*x) : 0;
            return true;
        case 282: return set_short(p, v.default_lighting_type);
        case 292: return set_bool(p, v.default_lighting_on);
        case 331:
            if (auto h = handle_value(p.value)) v.frozen_layers.push_back(*h);
            return true;
        // An unreadable handle resets the boundary here, whereas 331 and 361 skip it.
        case 340: v.clip_boundary_handle = p.as_handle().value_or(Handle{}); return true;
        case 361:
            if (auto h = handle_value(p.value)) v.sun_handle = *h;
            return true;
        default: return false;
    }
}

}  // namespace

DxfResult<Viewport> read_viewport(SectionReader& section) {
    auto read = read_record(section, ViewportState{}, take);
    if (!read) return std::unexpected(std::move(read.error()));
    ViewportState& s = *read;
    Viewport& v = s.viewport;
    v.common = std::move(s.common);
    s.center.apply(v.center);
    s.view_direction.apply(v.view_direction);
    s.view_target.apply(v.view_target);
    s.ucs_origin.apply(v.ucs_origin);
    s.ucs_x.apply(v.ucs_x_axis);
    s.ucs_y.apply(v.ucs_y_axis);
    // One axis alone is not enough: the centre from Viewport::make() then stays.
    if (s.view_center_x && s.view_center_y) v.view_center = {*s.view_center_x, *s.view_center_y, 0};
    v.snap_base_point = s.snap_base.get(0);
    v.snap_spacing = s.snap_spacing.get(10);
    v.grid_spacing = s.grid_spacing.get(10);
    // Code 68 switches the viewport on or off unless code 90 marked it off.
    if (s.status && !v.status_flags.is_off) v.status_flags.is_on = *s.status != 0;
    // The status is kept as the stacking order only where it differs from
    // the viewport's number.
    v.has_stored_status = s.status && *s.status != v.viewport_id;
    // For viewport number 2, status 2 is not stored, while 0 is; has_stored_status tells a stored
    // 0 from none.
    v.stored_status = v.has_stored_status ? *s.status : 0;
    // v is a reference into the read result, so without the move it would be copied.
    return std::move(v);
}

}  // namespace plotwerk::io::dxf::reader
