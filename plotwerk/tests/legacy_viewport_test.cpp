// The "MVIEW" group of old viewports: finding it, building it and restoring
// a viewport from it.

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "plotwerk/entities/legacy_viewport.hpp"
#include "support/text.hpp"

namespace {

using namespace plotwerk;
using X = XDataValue;
using Range = std::optional<std::pair<std::size_t, std::size_t>>;

// A range is a half-open pair of indexes, so four values starting at 0 give {0, 4}. In "later
// group" the name at 0 has no brace after it and is passed over; from the name at 1 the depth runs
// 1, 2, 1, 0 and reaches zero at index 6, which gives {1, 7} and leaves the stray brace at 7
// outside. The name must match in letter case.
TEST(LegacyViewport, FindsTheFirstClosedGroup) {
    struct Case {
        const char* name;
        std::vector<X> values;
        Range expected;
    };
    const std::vector<Case> cases{
        {"plain", {X::string("MVIEW"), X::control_string("{"), X::string("A"), X::control_string("}")}, Range({0, 4})},
        {"unclosed", {X::string("MVIEW"), X::control_string("{"), X::control_string("{"), X::control_string("}")},
         std::nullopt},
        {"lower case", {X::string("mview"), X::control_string("{"), X::string("A"), X::control_string("}")},
         std::nullopt},
        {"later group",
         {X::string("MVIEW"), X::string("MVIEW"), X::control_string("{"), X::control_string("{"),
          X::control_string("}"), X::integer16(1), X::control_string("}"), X::control_string("}")},
         Range({1, 7})},
        {"brace alone", {X::string("MVIEW"), X::control_string("{")}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(legacy_viewport::mview_range(c.values), c.expected) << c.name;
}

// Three layers with fixed handles. Their order in the table, Walls before Doors, is what the
// expected layer lists below rely on.
struct Drawing {
    Table<Layer> layers;
    Drawing() {
        for (auto [name, h] : {std::pair{"0", 0x10}, {"Walls", 0x11}, {"Doors", 0x12}}) {
            Layer l;
            l.name = name;
            l.handle = Handle{static_cast<std::uint64_t>(h)};
            (void)layers.add(l);
        }
    }
    // Resolves a layer name as restore_impl needs it: letter case is ignored and an unknown name
    // gives no handle, which is how a vanished layer is simulated.
    std::optional<Handle> lookup(std::string_view name) const {
        for (const Layer& l : layers)
            if (support::text::equals_ignore_ascii_case(l.name, name)) return l.handle;
        return std::nullopt;
    }
};

// The values are picked for what the tests derive from them: height 100 over view height 50 gives
// a scale of 2, and 0.5 radians gives 28.64788975654116 degrees. Editing one of them means editing
// the expected numbers too.
Viewport sample_viewport() {
    Viewport v = Viewport::make();
    v.height = 100;
    v.view_target = {1, 2, 3};
    v.view_direction = {0, 0, 1};
    v.twist_angle = 0.5;
    v.view_height = 50;
    v.view_center = {5, 6, 0};
    v.snap_angle = std::numbers::pi / 2;
    v.snap_base_point = {0.5, 0.25, 0};
    v.snap_spacing = {2, 3, 0};
    v.grid_spacing = {4, 5, 0};
    v.circle_zoom_percent = 500;
    v.status_flags.perspective = v.status_flags.fast_zoom = v.status_flags.snap_mode = true;
    v.status_flags.iso_pair_right = v.status_flags.hide_plot = true;
    // The group holds the viewport's own icon settings, not status bits 5
    // and 6.
    v.ucs_icon_visible = false;
    v.ucs_at_origin = true;
    // Set opposite to ucs_icon_visible on purpose. Value 15 counts 1 for a shown icon and 2 for
    // one at the origin, so a record built from this status bit would not give the expected 2.
    v.status_flags.ucs_icon_visibility = true;
    // Doors comes before Walls here and 0x99 names no layer, so the order and the gap both show in
    // the record.
    v.frozen_layers = {Handle{0x12}, Handle{0x99}, Handle{0x11}};
    return v;
}

TEST(LegacyViewport, RecordBuildsTheGroupInLayerOrderAndDegrees) {
    const Drawing d;
    const ExtendedDataRecord r = legacy_viewport::record(sample_viewport(), d.layers);
    EXPECT_EQ(r.application_name, "ACAD");
    // Without frozen layers a group has 31 values; the two known layers add one each. They sit at
    // 29 and 30, directly before the two closing braces.
    ASSERT_EQ(r.values.size(), 31u + 2u);
    EXPECT_EQ(r.values[5].as_real(), 28.64788975654116);
    EXPECT_EQ(r.values[12].as_integer(), 1);  // perspective
    EXPECT_EQ(r.values[15].as_integer(), 2);  // icon at origin, not shown
    EXPECT_EQ(r.values[19].as_integer(), 2);  // right plane
    EXPECT_DOUBLE_EQ(*r.values[20].as_real(), 90);
    EXPECT_EQ(r.values[29], X::layer_name("Walls"));  // table order, unknown handle left out
    EXPECT_EQ(r.values[30], X::layer_name("Doors"));
    EXPECT_TRUE(r.values[31].is_control("}") && r.values[32].is_control("}"));

    // An existing "Acad" record keeps its name and other values; the new
    // group takes the old one's place.
    Viewport v = sample_viewport();
    v.frozen_layers.clear();
    ExtendedDataRecord own("Acad");
    own.values = {X::string("before"), X::string("MVIEW"), X::control_string("{"), X::control_string("}"),
                  X::string("after")};
    v.common.extended_data_mut().add_record(own);
    const ExtendedDataRecord replaced = legacy_viewport::record(v, d.layers);
    EXPECT_EQ(replaced.application_name, "Acad");
    // Of the five old values the three from "MVIEW" to its closing brace are replaced. "before"
    // and "after" stay, around a group of 31 because the frozen layers were cleared.
    ASSERT_EQ(replaced.values.size(), 2u + 31u);
    EXPECT_EQ(replaced.values.front(), X::string("before"));
    EXPECT_EQ(replaced.values[1], X::string("MVIEW"));
    EXPECT_EQ(replaced.values.back(), X::string("after"));
}

// A viewport carrying `values` as its "ACAD" data and nothing else set.
Viewport carrying(std::vector<X> values) {
    Viewport v = Viewport::make();
    v.height = 100;
    // The lower-case name means a restore succeeds only if the application name is matched without
    // regard to letter case.
    ExtendedDataRecord r("acad");
    r.values = std::move(values);
    v.common.extended_data_mut().add_record(std::move(r));
    return v;
}

TEST(LegacyViewport, RestoreTakesTheGroupBackInEitherAngleUnit) {
    const Drawing d;
    const auto lookup = [&d](std::string_view name) { return d.lookup(name); };
    std::vector<X> group = legacy_viewport::record(sample_viewport(), d.layers).values;
    group[5] = X::real(90);
    group[30] = X::layer_name("DOORS");  // letter case differs
    // The layer list is now Walls, Gone, DOORS. No other value is adjusted, so the list is read up
    // to its closing brace and not by a count; Gone is dropped and the other two resolve to 0x11
    // and 0x12.
    group.insert(group.begin() + 30, X::layer_name("Gone"));

    Viewport from_dwg = carrying(group);
    // The last argument picks the angle unit: with true the stored 90 is taken as degrees and
    // turned into half of pi, with false, as further down, it is kept as 90.
    legacy_viewport::restore_impl(from_dwg, lookup, true);
    EXPECT_DOUBLE_EQ(from_dwg.twist_angle, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(from_dwg.snap_angle, std::numbers::pi / 2);
    EXPECT_EQ(from_dwg.view_target, (Vector3{1, 2, 3}));
    EXPECT_EQ(from_dwg.view_center, (Vector3{5, 6, 0}));
    // The scale comes from the viewport's height over the restored view height, 100 / 50.
    EXPECT_EQ(from_dwg.custom_scale, 2);
    EXPECT_EQ(from_dwg.circle_zoom_percent, 500);
    EXPECT_TRUE(from_dwg.status_flags.perspective && from_dwg.status_flags.is_on && from_dwg.status_flags.fast_zoom);
    EXPECT_FALSE(from_dwg.ucs_icon_visible);
    EXPECT_TRUE(from_dwg.ucs_at_origin);
    // The icon settings go into the viewport's own two fields; the status bits of similar name
    // must stay clear.
    EXPECT_FALSE(from_dwg.status_flags.ucs_icon_visibility || from_dwg.status_flags.ucs_icon_at_origin);
    EXPECT_TRUE(from_dwg.status_flags.iso_pair_right && !from_dwg.status_flags.iso_pair_top);
    EXPECT_TRUE(from_dwg.status_flags.snap_mode && from_dwg.status_flags.hide_plot);
    EXPECT_EQ(from_dwg.snap_spacing, (Vector3{2, 3, 0}));
    EXPECT_EQ(from_dwg.grid_spacing, (Vector3{4, 5, 0}));
    EXPECT_EQ(from_dwg.frozen_layers, (std::vector<Handle>{Handle{0x11}, Handle{0x12}}));
    EXPECT_EQ(from_dwg.common.extended_data().records().at(0).values, group);  // the data stays

    Viewport from_dxf = carrying(group);
    legacy_viewport::restore_impl(from_dxf, lookup, false);
    EXPECT_EQ(from_dxf.twist_angle, 90);
}

TEST(LegacyViewport, RestoreLeavesMalformedGroupsAndOddValuesAlone) {
    const Drawing d;
    const auto lookup = [&d](std::string_view name) { return d.lookup(name); };
    const std::vector<X> good = legacy_viewport::record(sample_viewport(), d.layers).values;
    // Carries a good group but is not restored, so it holds the plain defaults that a refused
    // group has to leave in place.
    const Viewport untouched = carrying(good);

    struct Case {
        const char* name;
        std::size_t at;
        X value;
    };
    // Each case spoils one value at a known index: another version, a wrong value type, or a plain
    // string where a control string is needed. The view target must stay at its default even when
    // the fault is as late as value 28, so the whole group is checked before anything is applied.
    for (const Case& c : {Case{"version 15", 2, X::integer16(15)}, Case{"real as integer", 6, X::integer16(50)},
                          Case{"flag as real", 14, X::real(1)}, Case{"no inner brace", 28, X::string("{")}}) {
        std::vector<X> bad = good;
        bad[c.at] = c.value;
        Viewport v = carrying(bad);
        legacy_viewport::restore_impl(v, lookup, true);
        EXPECT_EQ(v.view_target, untouched.view_target) << c.name;
        EXPECT_EQ(v.frozen_layers, untouched.frozen_layers) << c.name;
    }
    // Keeps values 0 to 27 and closes the outer brace. The braces balance, so the group is found,
    // yet it is refused because the inner layer list is absent.
    std::vector<X> short_group(good.begin(), good.begin() + 28);
    short_group.push_back(X::control_string("}"));
    Viewport too_short = carrying(short_group);
    legacy_viewport::restore_impl(too_short, lookup, true);
    EXPECT_EQ(too_short.view_target, untouched.view_target);

    // With a height of 100 these view heights would give an infinite, a negative and a zero scale.
    // The view height itself is still taken over, while custom_scale keeps the 7 set beforehand.
    for (double height : {0.0, -5.0, std::numeric_limits<double>::infinity()}) {
        std::vector<X> odd = good;
        odd[6] = X::real(height);
        odd[15] = X::integer16(2);
        // Value 2 means the right plane, but 3 is no known plane and must set neither flag.
        // Testing single bits instead of the whole number would wrongly find the right plane in
        // it.
        odd[19] = X::integer16(3);
        Viewport v = carrying(odd);
        v.custom_scale = 7;
        legacy_viewport::restore_impl(v, lookup, true);
        EXPECT_EQ(v.view_height, height);
        EXPECT_EQ(v.custom_scale, 7);
        EXPECT_FALSE(v.ucs_icon_visible);
        EXPECT_TRUE(v.ucs_at_origin);
        EXPECT_FALSE(v.status_flags.iso_pair_top || v.status_flags.iso_pair_right);
    }
}

}  // namespace
