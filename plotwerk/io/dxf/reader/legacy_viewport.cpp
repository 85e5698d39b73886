/*
 * Finds the viewport settings stored as a flat list of values in extended data and copies them
 * into the viewport's own fields. mview_range locates the group, then restore_impl reads its
 * members by fixed position, checks them all, and only then assigns. The trailing list of layer
 * names is turned into handles through the caller's lookup.
 */
#include "plotwerk/io/dxf/reader/legacy_viewport.hpp"

#include <cmath>

#include "plotwerk/table_key.hpp"
#include "support/saturating_cast.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader::legacy_viewport {

namespace {

bool opens_group(const XDataValue& v) {
    const std::string* t = v.as_text();
    return v.kind() == XDataValue::Kind::ControlString && t && t->starts_with("{");
}

// The positions of the R12 layout inside the group, counted from "MVIEW".
constexpr std::size_t kVersion = 2, kTarget = 3, kDirection = 4, kFirstReal = 5, kFirstFlag = 12,
                      kSecondReal = 20, kHidePlot = 27, kFrozenGroup = 28, kMinimumValues = 30;

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> mview_range(const std::vector<XDataValue>& values) noexcept {
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        const std::string* name = values[i].as_text();
        if (values[i].kind() != XDataValue::Kind::String || !name || *name != "MVIEW" || !opens_group(values[i + 1]))
            continue;
        // The value after the name is already known to open a group, so depth is at least 1 before
        // any "}" is met and the decrement below cannot wrap.
        std::size_t depth = 0;
        for (std::size_t j = i + 1; j < values.size(); ++j) {
            if (opens_group(values[j])) {
                ++depth;
            } else if (values[j].is_control("}")) {
                if (--depth == 0) return std::pair{i, j};
            }
        }
        // An unclosed group ends the search; a later "MVIEW" is not tried.
        return std::nullopt;
    }
    return std::nullopt;
}

void restore_impl(Viewport& viewport, const LayerLookup& layer_handle) {
    const ExtendedDataRecord* acad = nullptr;
    for (const ExtendedDataRecord& r : viewport.common.extended_data().records())
        if (support::text::equals_ignore_ascii_case(r.application_name, "ACAD")) {
            acad = &r;
            break;
        }
    if (!acad) return;
    const auto range = mview_range(acad->values);
    // Thirty values make indexes 0 to 29 valid, which covers each fixed position read through g,
    // up to kFrozenGroup at 28.
    if (!range || range->second - range->first + 1 < kMinimumValues) return;
    const XDataValue* g = acad->values.data() + range->first;

    // Check the whole layout before changing anything.
    double reals[14];
    std::int32_t flags[8];
    for (std::size_t k = 0; k < 7; ++k) {
        auto a = g[kFirstReal + k].as_real();
        auto b = g[kSecondReal + k].as_real();
        if (!a || !b) return;
        reals[k] = *a;
        // The two runs share one array: reals[0] to reals[6] come from positions 5 to 11, reals[7]
        // to reals[13] from positions 20 to 26.
        reals[7 + k] = *b;
    }
    for (std::size_t k = 0; k < 8; ++k) {
        auto f = g[kFirstFlag + k].as_integer();
        if (!f) return;
        flags[k] = *f;
    }
    const auto target = g[kTarget].as_point();
    const auto direction = g[kDirection].as_point();
    const auto hide_plot = g[kHidePlot].as_integer();
    if (!opens_group(g[1]) || g[kVersion].as_integer() != std::optional<std::int32_t>(16) || !target || !direction ||
        !hide_plot || !opens_group(g[kFrozenGroup]))
        return;

    Viewport& v = viewport;
    v.view_target = *target;
    v.view_direction = *direction;
    v.twist_angle = reals[0];
    v.view_height = reals[1];
    // A height of 10 showing a view height of 20 gives a scale of 0.5. A zero, negative or
    // non-finite view height leaves the earlier scale and avoids a useless division.
    if (std::isfinite(v.view_height) && v.view_height > 0) v.custom_scale = v.height / v.view_height;
    v.view_center = {reals[2], reals[3], 0};
    v.lens_length = reals[4];
    v.front_clip = reals[5];
    v.back_clip = reals[6];
    // The view mode holds the low status bits; an R12 viewport is on.
    v.status_flags = ViewportStatusFlags::from_bits(static_cast<std::uint32_t>(flags[0]) | 0x8000u);
    // The assignment above replaces the whole flag set, so the named flags have to be set after
    // it.
    ViewportStatusFlags& s = v.status_flags;
    v.circle_zoom_percent = support::saturating_cast<std::int16_t>(flags[1]);
    s.fast_zoom = flags[2] != 0;
    // Two switches share one number: 3 sets both, 2 sets only the origin flag.
    s.ucs_icon_visibility = (flags[3] & 1) != 0;
    s.ucs_icon_at_origin = (flags[3] & 2) != 0;
    s.snap_mode = flags[4] != 0;
    s.grid_mode = flags[5] != 0;
    s.isometric_snap = flags[6] != 0;
    // A value other than 1 or 2 clears both flags.
    s.iso_pair_top = flags[7] == 1;
    s.iso_pair_right = flags[7] == 2;
    v.snap_angle = reals[7];
    v.snap_base_point = {reals[8], reals[9], 0};
    v.snap_spacing = {reals[10], reals[11], 0};
    v.grid_spacing = {reals[12], reals[13], 0};
    s.hide_plot = *hide_plot != 0;

    std::vector<Handle> frozen;
    for (std::size_t i = range->first + kFrozenGroup + 1; i <= range->second; ++i) {
        const XDataValue& value = acad->values[i];
        if (value.is_control("}")) break;
        if (value.kind() != XDataValue::Kind::LayerName) continue;
        // Names the lookup does not know are skipped.
        if (auto h = layer_handle(table_key(*value.as_text()))) frozen.push_back(*h);
    }
    // Replaces the earlier list, even with an empty one.
    v.frozen_layers = std::move(frozen);
}

}  // namespace plotwerk::io::dxf::reader::legacy_viewport
