// The values of an extended point cloud from its DXF groups: the text,
// count and crop rules of the reader, and the groups the writer makes from
// the values, which read back as those values.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plotwerk/entities/extended_fields.hpp"
#include "plotwerk/entities/solids.hpp"
#include "plotwerk/io/dxf/writer/extended_groups.hpp"

namespace plotwerk::io::dxf::reader {
namespace {

using Groups = std::vector<CodeTextPair>;

// Wraps the groups as the stored pairs of a PointCloudEx entity and lets
// extended_fields_from_pairs interpret them. If another alternative comes back, the expectation
// fails and default data is returned, so the caller's comparison still runs instead of std::get
// throwing.
PointCloudExData fields_of(Groups groups) {
    ExtendedEntity x;
    x.data.variant = ExtendedEntityData::Variant::PointCloudEx;
    x.data.pairs = std::move(groups);
    const ExtendedFields f = extended_fields_from_pairs(x);
    EXPECT_TRUE(std::holds_alternative<PointCloudExData>(f));
    return std::holds_alternative<PointCloudExData>(f) ? std::get<PointCloudExData>(f) : PointCloudExData{};
}

// The groups of a point, from its code: X, then Y 10 above, Z 20 above.
Groups point(std::int32_t code, double x, double y, double z) {
    // std::to_string writes six decimals, so a coordinate needing more would not survive the text;
    // the whole numbers used here do.
    return {{code, std::to_string(x)}, {code + 10, std::to_string(y)}, {code + 20, std::to_string(z)}};
}

// Keeps the order of the parts, which matters because the reader tells groups with the same code
// apart by their position.
Groups joined(std::initializer_list<Groups> parts) {
    Groups out;
    for (const Groups& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The first three arguments follow the order of the groups 280, 290, 290 in a crop.
PointCloudExCrop crop(std::uint8_t type, bool inside, bool inverted, Vector3 origin, Vector3 x, Vector3 y,
                      std::vector<Vector3> points) {
    PointCloudExCrop c;
    c.crop_type = type, c.inside = inside, c.inverted = inverted;
    c.plane_origin = origin, c.x_direction = x, c.y_direction = y;
    c.points = std::move(points);
    return c;
}

// Each case fills in only the fields it expects to change; the comparison covers the whole record,
// so a group landing in a wrong field fails as well.
TEST(PointCloudExFields, ReaderRules) {
    const Groups marker{{100, "AcDbPointCloudEx"}};
    struct Case {
        const char* name;
        Groups groups;
        std::function<void(PointCloudExData&)> expect;
    };
    const Case cases[] = {
        {"an empty name waits for the next text; three extra texts are kept",
         joined({marker, {{1, ""}, {1, "A"}, {1, "B"}, {1, "C"}, {1, "D"}, {1, "E"}}}),
         [](PointCloudExData& d) { d.name = "A", d.text_1 = "B", d.text_2 = "C", d.text_3 = "D"; }},
        {"names then values, each as many as counted",
         joined({marker, {{1, "cloud"}, {93, "2"}, {1, "s1"}, {1, "s2"}, {93, "3"}, {93, "7"}, {93, "8"}, {93, "9"},
                          {93, "10"}}}),
         [](PointCloudExData& d) { d.name = "cloud", d.source_names = {"s1", "s2"}, d.source_values = {7, 8, 9}; }},
        {"a negative name count is none; the next count is of values",
         joined({marker, {{93, "-4"}, {93, "1"}, {93, "5"}, {1, "cloud"}}}),
         [](PointCloudExData& d) { d.source_values = {5}, d.name = "cloud"; }},
        {"a crop complete at its last vertex keeps its vectors as written",
         joined({marker, {{280, "1"}, {290, "1"}, {290, "0"}}, point(13, 1, 2, 3), point(213, 0, 0, 1),
                 point(213, 1, 1, 0), {{93, "2"}}, point(13, 4, 5, 6), point(13, 7, 8, 9), {{71, "3"}}}),
         [](PointCloudExData& d) {
             // Inside an open crop the meaning goes by position: the first 290 is inside and the
             // second inverted, the first 13 is the plane origin, the two 213 are the directions,
             // and 93 counts the vertices. With a count of 2, the second 13 after it closes the
             // crop, and the 71 that follows belongs to the cloud again.
             d.crops = {crop(1, true, false, {1, 2, 3}, {0, 0, 1}, {1, 1, 0}, {{4, 5, 6}, {7, 8, 9}})};
             d.mode_1 = 3;
         }},
        {"a crop of no vertices ends at its count; a later 13 is no one's",
         joined({marker, {{280, "2"}, {93, "0"}}, point(13, 1, 1, 1), {{290, "1"}}}),
         [](PointCloudExData& d) {
             // The count of 0 closes the crop, so the 290 after it locks the cloud instead of
             // setting inside. Directions that were not given are the X and Y axes.
             d.crops = {crop(2, false, false, {}, {1, 0, 0}, {0, 1, 0}, {})};
             d.is_locked = true;
         }},
        {"a crop cut short by the next keeps the vertices it has; one still open at the end is dropped",
         joined({marker, {{280, "1"}, {93, "3"}}, point(13, 1, 0, 0), point(13, 2, 0, 0), {{280, "3"}, {93, "1"}},
                 point(13, 5, 5, 5), {{280, "4"}, {93, "2"}}, point(13, 6, 6, 6)}),
         [](PointCloudExData& d) {
             // The first crop states three vertices and has two when the next 280 arrives. The
             // last one states two, has one when the groups end, and so is missing from the list.
             d.crops = {crop(1, false, false, {}, {1, 0, 0}, {0, 1, 0}, {{1, 0, 0}, {2, 0, 0}}),
                        crop(3, false, false, {}, {1, 0, 0}, {0, 1, 0}, {{5, 5, 5}})};
         }},
        {"the first 71 is the first mode, every later one the second",
         joined({marker, {{71, "1"}, {71, "2"}, {71, "5"}, {72, "6"}}}),
         [](PointCloudExData& d) { d.mode_1 = 1, d.mode_2 = 5, d.mode_3 = 6; }},
        {"handles only under the point cloud's own markers",
         {{100, "AcDbEntity"}, {340, "2A"}, {360, "2B"}, {100, "AcDbPointCloud"}, {360, "2C"}},
         [](PointCloudExData& d) { d.reactor_handle = Handle(0x2C); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from the defaults, so whatever the case does not set must have stayed untouched.
        PointCloudExData expected;
        c.expect(expected);
        EXPECT_EQ(fields_of(c.groups), expected);
    }
}

// Every value in the groups the writer makes, and back.
TEST(PointCloudExFields, WrittenGroupsReadBack) {
    // Neighbouring values differ, so that two swapped groups show up in the comparison.
    PointCloudExData d;
    d.class_version = 1;
    d.extents_minimum = {-1, -2, -3}, d.extents_maximum = {4, 5, 6};
    d.ucs_origin = {7, 8, 9}, d.ucs_x_axis = {0, 1, 0}, d.ucs_y_axis = {-1, 0, 0}, d.ucs_z_axis = {0, 0, 1};
    d.is_locked = true;
    d.definition_handle = Handle(0x51), d.reactor_handle = Handle(0x52);
    d.name = "Scan 1";
    d.option_flag_1 = true, d.option_flag_3 = true, d.option_flag_5 = true;
    d.crops = {crop(1, true, true, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}}),
               crop(2, false, true, {2, 2, 2}, {1, 0, 0}, {0, 1, 0}, {})};
    // Two names against three values: a reader mixing up the two counts would cut one list short.
    d.source_names = {"north.rcs", "south.rcs"};
    d.source_values = {11, -12, 13};
    d.mode_1 = 2, d.mode_2 = 3, d.mode_3 = 4;
    d.text_1 = "Ramp", d.text_2 = "", d.text_3 = "Scheme";
    d.range_minimum = -0.5, d.range_maximum = 120.25;
    d.range_low = -7, d.range_high = 900;
    const Groups groups = writer::extended_kind_groups(d, DxfVersion::AC1027);
    std::vector<std::int32_t> codes;
    for (const CodeTextPair& g : groups) codes.push_back(g.code);
    // The order is pinned as well as the values, since the reader depends on it: the first 71 is
    // mode_1 and the second mode_2, and the 1 holding the name comes before the three texts.
    std::vector<std::int32_t> expected{100, 70, 10, 20, 30, 11, 21, 31, 12, 22, 32, 210, 220, 230, 211, 221, 231,
                                       212, 222, 232, 290, 340, 360, 1, 291, 71, 1, 1, 1, 40, 41, 90, 91, 71, 72,
                                       292, 293, 294, 295, 92, 280, 290, 290, 13, 23, 33, 213, 223, 233, 213, 223,
                                       233, 93};
    // The three vertices of the first crop, directly after its count.
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), {13, 23, 33});
    // The second crop ends at its own 93 with a count of 0. The next 93 counts the two names, the
    // one after them counts the values, and the last three are the values themselves.
    expected.insert(expected.end(), {280, 290, 290, 13, 23, 33, 213, 223, 233, 213, 223, 233, 93, 93, 1, 1, 93, 93,
                                     93, 93});
    // Checked apart from the round trip, which would also pass if writer and reader shared the
    // same wrong order.
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(groups.front().value, "AcDbPointCloudEx");
    EXPECT_EQ(fields_of(groups), d);
}

}  // namespace
}  // namespace plotwerk::io::dxf::reader
