/*
 * Converts a viewport's settings to and from the "MVIEW" group of its "ACAD" extended data, a run
 * of values identified by position. record builds the group and splices it into a copy of the
 * viewport's record, while restore_impl checks a stored group and sets the fields from it. Both
 * find the group through mview_range, and the order in which record lists the values has to match
 * the position constants that restore_impl reads with. Angles are written in degrees but held in
 * radians.
 */
#include "plotwerk/entities/legacy_viewport.hpp"

#include <algorithm>
#include <cmath>

#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::legacy_viewport {

namespace {

using Kind = XDataValue::Kind;

bool is_brace(const XDataValue& v, std::string_view brace) { return v.is_control(brace); }

bool is_acad(std::string_view name) {
    return name.size() == 4 && support::text::equals_ignore_ascii_case(name, "acad");
}

// Positions inside the group, counted from "MVIEW".
constexpr std::size_t kVersion = 2, kTarget = 3, kDirection = 4, kFirstReal = 5, kFirstFlag = 12,
                      kSecondReal = 20, kHidePlot = 27, kFrozenGroup = 28, kMinimumSpan = 30;
// Written by record and required by restore_impl, which ignores a group with any other number
// here.
constexpr std::int16_t kGroupVersion = 16;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

const ExtendedDataRecord* acad_record(const Viewport& v) {
    for (const ExtendedDataRecord& r : v.common.extended_data().records())
        if (is_acad(r.application_name)) return &r;
    return nullptr;
}

std::int16_t bit(bool b) { return b ? 1 : 0; }

}  // namespace

// Returns a half-open range from "MVIEW" to just past its matching brace. For 1.0, "MVIEW", "{",
// 16, "{", "}", "}" the depth goes 1, 2, 1, 0 and the result is {1, 7}. A group that never closes
// is passed over and the search goes on.
std::optional<std::pair<std::size_t, std::size_t>> mview_range(const std::vector<XDataValue>& values) noexcept {
    const std::size_t n = values.size();
    // Written as i + 1 < n because n - 1 would wrap for an empty list.
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const std::optional<std::string_view> name = values[i].as_text();
        if (values[i].kind() != Kind::String || !name || *name != "MVIEW" || !is_brace(values[i + 1], "{") ||
            i + 2 >= n)
            continue;
        std::size_t depth = 1;
        for (std::size_t j = i + 2; j < n; ++j) {
            if (is_brace(values[j], "{")) {
                ++depth;
            } else if (is_brace(values[j], "}") && --depth == 0) {
                return std::pair{i, j + 1};
            }
        }
    }
    return std::nullopt;
}

// Leaves the viewport unchanged and returns the full record, including whatever else its "ACAD"
// record held; the caller has to store it.
ExtendedDataRecord record(const Viewport& v, const Table<Layer>& layers) {
    const ViewportStatusFlags& s = v.status_flags;
    const auto real = [](double d) { return XDataValue::real(d); };
    const auto i16 = [](std::int32_t i) { return XDataValue::integer16(static_cast<std::int16_t>(i)); };
    // Shifts bind tighter than |, so each flag lands in its own bit: perspective with ucs_follow
    // gives 1 | 8 = 9.
    const std::int32_t view_mode = (bit(s.perspective) | bit(s.front_clipping) << 1 | bit(s.back_clipping) << 2 |
                                    bit(s.ucs_follow) << 3 | bit(s.front_clip_not_at_eye) << 4) &
                                   0x1F;
    // The icon settings are the viewport's own, not its status bits 5 and 6.
    const std::int32_t ucs_icon = (bit(v.ucs_icon_visible) + 2 * bit(v.ucs_at_origin)) & 3;
    // If both flags are set, right wins. restore_impl reads 2 as right, 1 as top and anything else
    // as neither.
    const std::int32_t iso_plane = s.iso_pair_right ? 2 : s.iso_pair_top ? 1 : 0;

    std::vector<XDataValue> group{XDataValue::string("MVIEW"),
                                  XDataValue::control_string("{"),
                                  i16(kGroupVersion),
                                  XDataValue::point3d(v.view_target),
                                  XDataValue::point3d(v.view_direction),
                                  real(v.twist_angle * kDegreesPerRadian),
                                  real(v.view_height),
                                  real(v.view_center.x),
                                  real(v.view_center.y),
                                  real(v.lens_length),
                                  real(v.front_clip),
                                  real(v.back_clip),
                                  i16(view_mode),
                                  i16(v.circle_zoom_percent),
                                  i16(bit(s.fast_zoom)),
                                  i16(ucs_icon),
                                  i16(bit(s.snap_mode)),
                                  i16(bit(s.grid_mode)),
                                  i16(bit(s.isometric_snap)),
                                  i16(iso_plane),
                                  real(v.snap_angle * kDegreesPerRadian),
                                  real(v.snap_base_point.x),
                                  real(v.snap_base_point.y),
                                  real(v.snap_spacing.x),
                                  real(v.snap_spacing.y),
                                  real(v.grid_spacing.x),
                                  real(v.grid_spacing.y),
                                  i16(bit(s.hide_plot)),
                                  XDataValue::control_string("{")};
    // Names follow the order of the layer table, not of frozen_layers, and a frozen handle without
    // a layer in the table is left out.
    if (!v.frozen_layers.empty())
        for (const Layer& layer : layers)
            if (std::ranges::find(v.frozen_layers, layer.handle) != v.frozen_layers.end())
                group.push_back(XDataValue::layer_name(layer.name));
    group.push_back(XDataValue::control_string("}"));
    group.push_back(XDataValue::control_string("}"));

    const ExtendedDataRecord* own = acad_record(v);
    ExtendedDataRecord out = own ? *own : ExtendedDataRecord("ACAD");
    // An existing group is replaced where it stands, so the values around it keep their order. The
    // insertion uses the iterator that erase returns, since the earlier ones are no longer valid.
    if (const auto range = mview_range(out.values)) {
        const auto first = out.values.begin() + static_cast<std::ptrdiff_t>(range->first);
        const auto last = out.values.begin() + static_cast<std::ptrdiff_t>(range->second);
        const auto at = out.values.erase(first, last);
        out.values.insert(at, group.begin(), group.end());
    } else {
        out.values.insert(out.values.end(), group.begin(), group.end());
    }
    return out;
}

// Either sets the fields from a well-formed group or leaves the viewport as it was. `degrees`
// tells whether the stored angles need converting to radians.
void restore_impl(Viewport& viewport, const LayerLookup& layer_handle, bool degrees) {
    const ExtendedDataRecord* acad = acad_record(viewport);
    if (!acad) return;
    const auto range = mview_range(acad->values);
    // The span leaves out "MVIEW" itself. A group from record without frozen layers has 31 values,
    // so its span is 30 and just passes; this also keeps every fixed position below within the
    // list.
    if (!range || range->second - (range->first + 1) < kMinimumSpan) return;
    const XDataValue* g = acad->values.data() + range->first;
    const auto is = [g](std::size_t at, Kind kind) { return g[at].kind() == kind; };

    // Check the whole layout before changing anything.
    bool shaped = is_brace(g[1], "{") && is(kVersion, Kind::Integer16) && g[kVersion].as_integer() == kGroupVersion &&
                  is(kTarget, Kind::Point3D) && is(kDirection, Kind::Point3D) && is(kHidePlot, Kind::Integer16) &&
                  is_brace(g[kFrozenGroup], "{");
    // Two separate runs of seven reals share one array: reals[0] to reals[6] come from positions 5
    // to 11, reals[7] to reals[13] from 20 to 26. The flags come from 12 to 19.
    double reals[14] = {};
    std::int32_t flags[8] = {};
    // The first mismatch clears `shaped` and ends the loop, so a value is read only after its kind
    // has been checked.
    for (std::size_t k = 0; shaped && k < 7; ++k) {
        shaped = is(kFirstReal + k, Kind::Real) && is(kSecondReal + k, Kind::Real);
        if (shaped) reals[k] = *g[kFirstReal + k].as_real(), reals[7 + k] = *g[kSecondReal + k].as_real();
    }
    for (std::size_t k = 0; shaped && k < 8; ++k) {
        shaped = is(kFirstFlag + k, Kind::Integer16);
        if (shaped) flags[k] = *g[kFirstFlag + k].as_integer();
    }
    if (!shaped) return;
    const double angle_factor = degrees ? kRadiansPerDegree : 1.0;

    Viewport& v = viewport;
    v.view_target = *g[kTarget].as_point();
    v.view_direction = *g[kDirection].as_point();
    v.twist_angle = reals[0] * angle_factor;
    v.view_height = reals[1];
    // A height of 10 showing a view height of 40 gives a scale of 0.25. A zero, negative or
    // non-finite view height keeps the old scale.
    if (std::isfinite(v.view_height) && v.view_height > 0) v.custom_scale = v.height / v.view_height;
    v.view_center = {reals[2], reals[3], 0};
    v.lens_length = reals[4];
    v.front_clip = reals[5];
    v.back_clip = reals[6];
    // The view mode holds the low status bits; an old viewport is always on.
    v.status_flags = ViewportStatusFlags::from_bits(static_cast<std::uint32_t>(flags[0]) | 0x8000u);
    // The flags were just replaced as a whole, so the ones stored at their own positions have to
    // be set after that.
    ViewportStatusFlags& s = v.status_flags;
    v.circle_zoom_percent = support::saturating_cast<std::int16_t>(flags[1]);
    s.fast_zoom = flags[2] != 0;
    // Reverses the sum made in record: 1 is visible, 2 is at origin, 3 is both.
    v.ucs_icon_visible = (flags[3] & 1) != 0;
    v.ucs_at_origin = (flags[3] & 2) != 0;
    s.snap_mode = flags[4] != 0;
    s.grid_mode = flags[5] != 0;
    s.isometric_snap = flags[6] != 0;
    s.iso_pair_top = flags[7] == 1;
    s.iso_pair_right = flags[7] == 2;
    v.snap_angle = reals[7] * angle_factor;
    v.snap_base_point = {reals[8], reals[9], 0};
    v.snap_spacing = {reals[10], reals[11], 0};
    v.grid_spacing = {reals[12], reals[13], 0};
    s.hide_plot = *g[kHidePlot].as_integer() != 0;

    std::vector<Handle> frozen;
    // Starts just inside the inner brace and stops at the first closing one. Values that are not
    // layer names, and names the lookup cannot resolve, are skipped.
    for (std::size_t i = range->first + kFrozenGroup + 1; i < range->second; ++i) {
        const XDataValue& value = acad->values[i];
        if (is_brace(value, "}")) break;
        if (value.kind() != Kind::LayerName) continue;
        if (auto h = layer_handle(*value.as_text())) frozen.push_back(*h);
    }
    // Replaces the old list even when the group names no layers, so earlier frozen layers do not
    // linger.
    v.frozen_layers = std::move(frozen);
}

}  // namespace plotwerk::legacy_viewport
