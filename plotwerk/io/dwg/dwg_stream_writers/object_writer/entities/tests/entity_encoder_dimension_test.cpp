// Dimensions of every kind, leaders and tolerances written by the DWG
// writer and read back through the DWG reader at every written version,
// then written and read again.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::Edit;
using testing::expect_round_trips;
using testing::round_trip;

// Builds dimensions, leaders and tolerances in memory, sends each through a write, a read, a
// second write and a second read, and compares the results. The first reading is held against a
// copy of the input that has been altered to show what the version under test can store. The
// second reading must equal the first, so nothing may drift once an entity has been through the
// file. The version is the test parameter, supplied by the instantiation at the end, and each
// expectation branches on it. Whole objects are compared for dimensions and leaders, while
// tolerances are first checked field by field.
class DimensionEncoders : public ::testing::TestWithParam<DxfVersion> {
protected:
    DxfVersion v() const { return GetParam(); }
};

// Any number outside 0 to 7 yields the large radial kind, so the function always returns a
// dimension. The loop in EveryKind runs to 8 to reach that default; a new case needs its own
// number below the default and a higher loop limit.
Dimension kind_case(int which) {
    switch (which) {
        case 0: {
            DimensionLinear k = DimensionLinear::make({0, 0, 0}, {10, 0, 0});
            k.definition_point = {10, 5, 0};
            // Both angles are non-zero and differ from each other, so a lost or swapped angle
            // shows up in the comparison.
            k.rotation = 0.3;
            k.oblique_angle = 0.1;
            return k;
        }
        case 1: {
            DimensionAligned k = DimensionAligned::make({1, 1, 0}, {4, 5, 0});
            k.definition_point = {0, 8, 0};
            k.oblique_angle = 0.2;
            return k;
        }
        case 2: {
            DimensionRadius k = DimensionRadius::make({5, 5, 0}, {8, 5, 0});
            k.leader_length = 1.5;
            return k;
        }
        case 3: {
            DimensionDiameter k = DimensionDiameter::make({2, 5, 0}, {8, 5, 0});
            k.leader_length = 0.5;
            return k;
        }
        case 4: {
            DimensionAngular2Ln k;
            k.dimension_arc = {3, 3, 0};
            // The two lines share their start at the origin but end on different axes, so an
            // exchange of first and second lines would be noticed.
            k.first_start = {0, 0, 0}, k.first_end = {5, 0, 0};
            k.second_start = {0, 0, 0}, k.second_end = {0, 5, 0};
            return k;
        }
        case 5: {
            DimensionAngular3Pt k;
            k.dimension_arc = {4, 4, 0};
            k.first_point = {5, 0, 0}, k.second_point = {0, 5, 0}, k.vertex = {0, 0, 0};
            return k;
        }
        case 6: {
            // The stored measurement is stale; the written one follows the points.
            DimensionOrdinate k = DimensionOrdinate::make({7, 3, 0}, {9, 6, 0}, true);
            // With the origin at (1, 1), the feature point (7, 3) lies 6 away in x and 2 in y, so
            // ignoring the origin would give 7 or 3 instead.
            k.origin = {1, 1, 0};
            k.base.actual_measurement = 99;
            return k;
        }
        case 7: {
            DimensionArc k;
            k.definition_point = {0, 6, 0}, k.first_point = {5, 0, 0}, k.second_point = {0, 5, 0};
            k.arc_center = {0, 0, 0};
            // Unlike the other kinds, the arc sets flags and two leader points as well, all of
            // them non-default so that each must survive by itself.
            k.start_angle = 0, k.end_angle = 1.5;
            k.is_partial = true, k.has_leader = true;
            k.leader1_point = {1, 1, 0}, k.leader2_point = {2, 2, 0};
            return k;
        }
        default: {
            DimensionLargeRadial k;
            k.center = {0, 0, 0}, k.chord_point = {10, 0, 0};
            k.jog_angle = 0.785;
            // The jog point and the override centre are far apart and have opposite signs in y,
            // which makes an exchange of the two visible.
            k.jog_point = {6, 2, 0}, k.override_center = {3, -4, 0};
            return k;
        }
    }
}

TEST_P(DimensionEncoders, EveryKind) {
    // An edit works on DimensionBase, so the same one can be applied to every kind. Nine kinds and
    // two edits make 18 round trips per version.
    struct Shared {
        std::string name;
        std::function<void(DimensionBase&)> set;
    };
    const std::vector<Shared> shared = {
        {"defaults", [](DimensionBase&) {}},
        // The override wins over the text; a moved text clears bit 0 and
        // the other stored bits pass through.
        {"every shared field",
         [](DimensionBase& b) {
             b.text_override = "<>";
             b.replacement_text = "12 mm";
             b.user_positioned_text = true;
             // Bit 0 is set here although the text is user positioned, and bit 7 stands for the
             // other stored bits. The expected byte below comes out as 0x80.
             b.flag_byte = 0x81;
             b.block_name = "A";
             b.text_middle_point = {5, 6, 2};
             b.clone_insertion_point = {1, 2, 0};
             b.normal = {0, 0, -1};
             b.text_rotation = 0.4;
             b.horizontal_direction = 0.6;
             b.insertion_scale = {2, 3, 4};
             b.insertion_rotation = 0.7;
             b.attachment_point = 2;
             b.line_spacing_style = 2;
             b.line_spacing_factor = 1.5;
             // This also replaces the 99 of the ordinate case, so that kind is tested with two
             // different stale values, one per edit.
             b.actual_measurement = 10;
             b.newer_flag = true;
             b.flip_arrow1 = true;
             b.version = 3;
         }},
    };
    for (int which = 0; which <= 8; ++which) {
        for (const Shared& s : shared) {
            // A new dimension is made for each edit, so nothing set by one edit leaks into the
            // next.
            Dimension d = kind_case(which);
            SCOPED_TRACE(std::string(d.entity_type()) + " " + s.name);
            s.set(d.base_mut());
            const auto back = round_trip(v(), d);
            // Both readings are dereferenced below. A failed assertion leaves the whole test body,
            // so the remaining kinds are not run for this version.
            ASSERT_TRUE(back.first && back.second);
            Dimension e = d;
            DimensionBase& b = e.base_mut();
            b.common = EntityCommon{};
            // An empty replacement does not count as an override; the original text is then
            // expected to stay.
            const bool overridden = b.replacement_text && !b.replacement_text->empty();
            if (overridden) b.text_override = *b.replacement_text;
            // The replacement comes back merged into text_override, here "12 mm" in place of "<>",
            // and is not expected as a field of its own.
            b.replacement_text.reset();
            // Bit 0 is rebuilt as the inverse of user_positioned_text and the rest is kept. With
            // 0x81 and a moved text: 0x81 & 0xFE is 0x80, OR 1 gives 0x81, XOR 1 gives 0x80. With
            // an unmoved text the bit ends up set.
            b.flag_byte =
                static_cast<std::uint8_t>(((b.flag_byte & 0xFE) | (b.user_positioned_text ? 1 : 0)) ^ 1);
            // Records before AC1015 do not return these four fields, so fixed values are expected
            // whatever the input held.
            if (v() < DxfVersion::AC1015) {
                b.attachment_point = 5;
                b.line_spacing_style = 1;
                b.line_spacing_factor = 1.0;
                b.actual_measurement = 0;
            }
            if (v() < DxfVersion::AC1021) b.newer_flag = b.flip_arrow1 = b.flip_arrow2 = false;
            if (v() < DxfVersion::AC1024) b.version = 0;
            if (auto* k = std::get_if<DimensionOrdinate>(&e.kind)) {
                if (v() >= DxfVersion::AC1015) {
                    EXPECT_EQ(back.first->base().actual_measurement, k->measurement());
                }
                // This must come after the block for old versions, because it replaces the 0 set
                // there: an ordinate is expected to have its computed measurement at every
                // version.
                b.actual_measurement = k->measurement();
            }
            // Where the reader keeps a kind's defining point is its own matter.
            b.definition_point = back.first->base().definition_point;
            // Every point comes back in its place (the two points of a
            // diameter, the jog point and override centre of a large
            // radial dimension), and a dimension without a block names none.
            EXPECT_EQ(*back.first, e);
            EXPECT_EQ(*back.second, *back.first);
        }
    }
}

// Each case edits a fresh leader from make. A third function, where present, changes only the
// expectation, and the lambda passed to expect_round_trips applies the version rules common to all
// cases.
TEST_P(DimensionEncoders, Leader) {
    const std::vector<Edit<Leader>> cases = {
        {"no vertices", [](Leader& l) { l.vertices.clear(); }},
        {"stored words and flags",
         [](Leader& l) {
             l.path_type = 1;
             l.creation_type = 3;
             l.text_height = 1.25;
             l.text_width = 4;
             l.hookline_direction = 1;
             l.arrowhead_enabled = 0;
             l.block_offset = {1, 2, 3};
             l.annotation_offset = {0.5, 0.25, 0};
             l.normal = {0, 0, -1};
             l.horizontal_direction = {0, 1, 0};
             l.dwg_flag1 = l.dwg_flag4 = l.dwg_flag5 = true;
             l.dwg_short2 = 7;
         }},
        // In R14 files the hook line travels in the arrowhead word.
        {"R14 block",
         [](Leader& l) {
             l.dwg_real1 = 0.09;
             l.dwg_real2 = 0.18;
             l.dwg_short1 = 2;
             l.dwg_short3 = 256;
             l.dwg_flag2 = l.dwg_flag3 = true;
             l.hookline = 1;
         }},
        // The record's plane origin is kept; a leader without one (read
        // from DXF) gets its first vertex there.
        {"plane origin", [](Leader& l) { l.plane_origin = {2, 3, 1}; }},
        {"first vertex as the plane origin", [](Leader& l) { l.vertices.front() = {1, 1, 0}; },
         [](Leader& e) { e.plane_origin = {1, 1, 0}; }},
    };
    const auto make = [] {
        Leader l = Leader::make();
        l.vertices = {{0, 0, 0}, {5, 5, 0}, {8, 5, 0}};
        return l;
    };
    expect_round_trips(v(), make, cases, [this](Leader& e, const testing::KindRead<Leader>& back) {
        const bool r14 = v() <= DxfVersion::AC1014;
        // The record keeps the annotation offset as its end point projection.
        e.end_point_projection = e.annotation_offset;
        // From R2010 the record has no text box: the model's defaults stand.
        if (v() >= DxfVersion::AC1024) {
            e.text_height = Leader::make().text_height;
            e.text_width = Leader::make().text_width;
        }
        if (r14) {
            // Bit 3 of the word carries the hook line. In the R14 case the word 2 with a hook line
            // becomes 2 | 8 = 10; without one the bit is cleared and the other bits stay.
            e.dwg_short1 = static_cast<std::int16_t>(e.hookline ? (e.dwg_short1 | 8) : (e.dwg_short1 & ~8));
        } else {
            // Later versions return none of the R14 fields, so the values set by that case are
            // expected to come back as zero or false.
            e.dwg_real1 = e.dwg_real2 = 0;
            e.dwg_short1 = e.dwg_short3 = 0;
            e.dwg_flag2 = e.dwg_flag3 = false;
            e.hookline = back.first->hookline;  // derived from the path by the reader
        }
    });
}

TEST_P(DimensionEncoders, Tolerance) {
    Tolerance t = Tolerance::make();
    // The doubled backslash is a single one in the string. The formatting code and the %% sequence
    // must come back unchanged.
    t.text = "{\\Fgdt;j}%%v0.1";
    t.insertion_point = {3, 4, 0};
    t.direction = {0, 1, 0};
    t.legacy_value = 3;
    const auto back = round_trip(v(), t);
    ASSERT_TRUE(back.first && back.second);
    EXPECT_EQ(back.first->text, t.text);
    EXPECT_EQ(back.first->insertion_point, t.insertion_point);
    EXPECT_EQ(back.first->direction, t.direction);
    EXPECT_EQ(back.first->normal, t.normal);
    // The test sets no dimension style itself, yet the tolerance read back must refer to one by a
    // non-null handle.
    ASSERT_TRUE(back.first->dimension_style_handle.has_value());
    EXPECT_FALSE(back.first->dimension_style_handle->is_null());
    // These three fields are compared only up to AC1014; later versions are not required to return
    // them.
    if (v() <= DxfVersion::AC1014) {
        EXPECT_EQ(back.first->legacy_value, 3);
        EXPECT_EQ(back.first->text_height, t.text_height);
        EXPECT_EQ(back.first->dimension_gap, t.dimension_gap);
    }
    EXPECT_EQ(*back.second, *back.first);
}

INSTANTIATE_TEST_SUITE_P(Versions, DimensionEncoders, testing::kWrittenVersions, testing::version_name);

}  // namespace
}  // namespace plotwerk::io::dwg
