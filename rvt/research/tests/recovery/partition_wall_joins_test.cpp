/*
 * Checks the wall join functions on small hand-made walls whose reaches and lengths can be worked
 * out on paper. The helpers build a decoded wall with axis fields and a native record with member
 * lists. The tests pass these to the trimming, line, corner, tee and length functions, then
 * inspect the result or the fields written back. A reach is measured along the wall from the end
 * of its axis: negative when the wall stops short, positive when it runs past. Some tests address
 * fields by position or plant an earlier value first, so the order of pushes matters.
 */
#include <gtest/gtest.h>

#include "rvt/research/partition_schema_mvp/wall_joins.hpp"
#include "rvt/research/partition_schema_mvp/walls.hpp"

namespace {

namespace wj = rvt::research::partition_schema_mvp::wall_joins;
namespace mvp = rvt::research::partition_schema_mvp;
namespace nw = rvt::research::native_walls;
using rvt::DecodedElement;
using rvt::InstanceField;
using K = InstanceField::Kind;

// A placed straight wall of type 100 standing from 0 to 10.
DecodedElement placed(std::uint32_t id, std::array<double, 4> axis, double thickness = 0.5, std::uint32_t type = 100) {
    DecodedElement e;
    e.class_name = "Wall";
    e.id = id;
    // The order of these pushes is relied on: WallLines replaces fields[1], which has to be
    // m_locationZ.
    mvp::push(e.fields, "m_type_id", mvp::element_ref(type));
    mvp::push(e.fields, "m_locationZ", mvp::float8(0));
    mvp::push(e.fields, "m_bboxHeight", mvp::float8(10));
    const char* names[] = {"m_wall_axis_start_x", "m_wall_axis_start_y", "m_wall_axis_end_x", "m_wall_axis_end_y"};
    for (int k = 0; k < 4; ++k) mvp::push(e.fields, names[k], mvp::float8(axis[static_cast<std::size_t>(k)]));
    mvp::push(e.fields, "m_wall_type_thickness", mvp::float8(thickness));
    mvp::push(e.fields, "m_wall_exterior_x", mvp::float8(0));
    mvp::push(e.fields, "m_wall_exterior_y", mvp::float8(1));
    return e;
}

wj::TypeLayers one_layer(double width = 0.5) { return {{100, {{.material = std::nullopt, .width = width, .function = 1}}}}; }

nw::NativeWall native(std::array<double, 4> line) {
    nw::NativeWall w;
    w.line = line;
    // Both member lists are present but empty, which says that nothing joins there. Leaving them
    // unset would say nothing about the ends.
    w.start_members.emplace();
    w.end_members.emplace();
    return w;
}

TEST(WallJoins, RecordBoxTrims) {
    DecodedElement e;
    mvp::push(e.fields, "m_locationX", InstanceField::integer(3, 4, true));
    mvp::push(e.fields, "m_bboxWidth", mvp::float8(5));
    rvt::research::partition_element_records::PartitionElementRecord r;
    r.lower_corner = {0, 0, 0};
    r.upper_corner = {5, 1, 3};
    // The record's box runs from 0 to 5 on this axis. Trims of 0.1 and 0.2 leave 0.1 to 4.8, so
    // the width is 4.7 and the centre 2.45. The old integer location 3 plays no part and is
    // overwritten in place as a Float.
    wj::apply_wall_join_trim(e, r, {.axis = 0, .thickness = 0.3, .start_trim = 0.1, .end_trim = 0.2});
    ASSERT_EQ(e.fields[0].second.kind, K::Float);
    EXPECT_DOUBLE_EQ(e.fields[0].second.number, 2.45);
    EXPECT_DOUBLE_EQ(e.fields[1].second.number, 4.7);
    EXPECT_EQ(mvp::first_of(e.fields, "m_wall_body_source", K::Text)->text, "partition_element_record_join_trimmed");
    EXPECT_EQ(mvp::first_float(e.fields, "m_wall_trim_end"), 0.2);
    EXPECT_FALSE(mvp::has_field(e.fields, "m_wall_trim_note"));

    // Trims that overlap leave no length, never a negative one.
    DecodedElement o;
    mvp::push(o.fields, "m_bboxDepth", mvp::float8(1));
    // On axis 1 the box is 1 long and the trims add up to 1.5, so the depth stops at 0 instead of
    // -0.5 and a note is written.
    wj::apply_wall_join_trim(o, r, {.axis = 1, .thickness = 0.3, .start_trim = 0.8, .end_trim = 0.7});
    EXPECT_EQ(o.fields[0].second.number, 0);
    EXPECT_TRUE(mvp::has_field(o.fields, "m_wall_trim_note"));
}

TEST(WallJoins, WallLines) {
    wj::TypeLayers layers{{100, {{.material = 1, .width = 0.2, .function = 1}, {.material = 2, .width = 0, .function = 2}}},
                          {200, {{.material = 1, .width = 0, .function = 1}}}};
    auto integer_base = placed(1, {0, 0, 4, 0});
    // This is m_locationZ. As an integer it does not count as a base height, so wall 1 yields no
    // line.
    integer_base.fields[1].second = InstanceField::integer(0, 8, true);
    auto no_id = placed(2, {0, 0, 4, 0});
    no_id.id.reset();
    const std::vector<DecodedElement> walls{integer_base, no_id, placed(3, {0, 0, 4, 0}), placed(4, {0, 0, 4, 0}, 0.5, 200),
                                            placed(5, {0, 0, 4, 0})};
    auto reversed = native({4, 0, 0, 0});
    // Index 0 belongs to the record's start at (4, 0), which is the axis end of wall 3, so the
    // flag has to come out at index 1.
    reversed.omitted_targets[0] = 9;
    reversed.shell_widths = std::pair{0.01, 0.02};
    auto off = reversed;
    // A shift of 0.0002 is already too much for the record to match the axis, so wall 5 gets no
    // end flags. Its shell widths are still taken over as core offsets.
    off.line = {4.0002, 0, 0, 0};
    const wj::NativeWallMap records{{3, reversed}, {5, off}};
    const auto lines = wj::wall_lines(walls, layers, records);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].id, 3u);
    // The layer of width 0 is left out. Wall 4, whose type has only such a layer, keeps its line
    // with an empty layer list.
    EXPECT_EQ(lines[0].layers, (std::vector<std::pair<double, std::uint32_t>>{{0.2, 1}}));
    EXPECT_EQ(lines[0].end_flags, (std::array<std::uint8_t, 2>{0, 1}));
    EXPECT_EQ(lines[0].top, 10);
    EXPECT_TRUE(lines[1].layers.empty());
    EXPECT_EQ(lines[2].end_flags, (std::array<std::uint8_t, 2>{0, 0}));
    EXPECT_EQ(lines[2].core_offsets, (std::pair{0.01, 0.02}));
}

TEST(WallJoins, TeeReaches) {
    // Wall 1 meets wall 2 along its side at its end; wall 3 meets two walls;
    // wall 5 has edge reaches at its end already.
    auto w1 = placed(1, {0, 0, 4, 0});
    mvp::push(w1.fields, "m_wall_join_end_reach", mvp::float8(0.1));
    auto w5 = placed(5, {0, 5, 4, 5});
    mvp::push(w5.fields, "m_wall_join_end_layer_edge_reaches", InstanceField::list_of({}));
    DecodedElement diagonal;
    diagonal.id = 6;
    mvp::push(diagonal.fields, "m_wall_thickness", mvp::float8(0.4));
    std::vector<DecodedElement> walls{w1, placed(2, {4, -2, 4, 2}, 0.3), placed(3, {0, 3, 4, 3}), w5, diagonal,
                                      placed(7, {0, 9, 4, 9})};
    auto n1 = native({0, 0, 4, 0});
    // Wall 1's own entry is passed over, which leaves wall 2 as the one partner. That wall is 0.3
    // thick and centred on x = 4, so its near face is at 3.85 and the reach is -0.15. It must
    // replace the earlier 0.1, not stand beside it.
    n1.end_members = std::vector<nw::JoinMember>{{1, 2}, {2, 3}};
    auto n3 = native({4, 3, 0, 3});  // reversed: its start is the axis end
    n3.start_members = std::vector<nw::JoinMember>{{2, 2}, {6, 2}};
    auto n5 = native({0, 5, 4, 5});
    n5.end_members = std::vector<nw::JoinMember>{{2, 2}};
    auto n7 = native({0, 9, 4, 9});
    n7.end_members = std::vector<nw::JoinMember>{{6, 2}};
    const wj::NativeWallMap records{{1, n1}, {2, native({4, -2, 4, 2})}, {3, n3}, {5, n5}, {6, native({0, 0, 3, 3})}, {7, n7}};
    wj::attach_native_tee_reaches(walls, records);
    EXPECT_EQ(mvp::first_float(walls[0].fields, "m_wall_join_end_reach"), -0.15);
    EXPECT_EQ(std::count_if(walls[0].fields.begin(), walls[0].fields.end(), [](const auto& f) { return f.first == "m_wall_join_end_reach"; }), 1);
    EXPECT_FALSE(mvp::has_field(walls[2].fields, "m_wall_join_start_reach") || mvp::has_field(walls[2].fields, "m_wall_join_end_reach"));
    EXPECT_FALSE(mvp::has_field(walls[3].fields, "m_wall_join_end_reach"));
    // Known only by a thickness at 45 degrees: no reach.
    EXPECT_FALSE(mvp::has_field(walls[5].fields, "m_wall_join_end_reach"));
}

// The map points into the vector, so the lines must outlive it and must not be added to
// afterwards. If an id occurs twice, emplace keeps the first.
std::map<std::uint32_t, const wj::WallLine*> by_id(const std::vector<wj::WallLine>& lines) {
    std::map<std::uint32_t, const wj::WallLine*> out;
    for (const auto& l : lines) out.emplace(l.id, &l);
    return out;
}

TEST(WallJoins, CornerDecisions) {
    // Wall 1 along x from (0,0) to (4,0); walls 2 and 3 run along y from
    // its end, wall 4 continues it head-on, wall 5 stands above it.
    const std::vector<DecodedElement> walls{placed(1, {0, 0, 4, 0}), placed(2, {4, 0, 4, 4}, 0.3), placed(3, {4.0005, 0, 4.0005, -4}, 0.3),
                                            placed(4, {8, 0, 4, 0}), placed(6, {4.002, 0, 4.002, 4})};
    auto lines = wj::wall_lines(walls, one_layer(), {});
    auto above = lines[1];
    // A copy of wall 2 raised to stand from 10 to 20, so it meets wall 1 only at height 10. It is
    // pushed before by_id runs, because growing the vector can move the lines the map points to.
    above.id = 5;
    above.base = 10;
    above.top = 20;
    lines.push_back(above);
    const auto map = by_id(lines);
    using Kind = wj::CornerEnd::Kind;
    // Decides end 1 of wall 1, the point (4, 0). The second number of a partner is the end it
    // joins with. The order of the list matters: the place of {1, 1} decides whether near or far
    // faces count.
    auto decide = [&](std::int64_t type, std::vector<std::pair<std::uint32_t, std::uint32_t>> partners) {
        return wj::corner_end(lines[0], 1, {type, std::move(partners)}, map);
    };
    // Two members only, or a member twice: nothing.
    EXPECT_EQ(decide(0, {{1, 1}, {2, 0}}).kind, Kind::None);
    EXPECT_EQ(decide(0, {{2, 0}, {1, 1}, {2, 0}}).kind, Kind::None);
    // Square members before the wall itself: the reach is their near face.
    auto d = decide(0, {{2, 0}, {3, 0}, {1, 1}});
    ASSERT_EQ(d.kind, Kind::Reach);
    EXPECT_NEAR(d.a, -0.15, 1e-9);
    EXPECT_EQ(d.partner, wj::CornerEnd::Partner::Several);
    // One square member after the wall itself; a wall above is passed over.
    d = decide(0, {{5, 0}, {1, 1}, {4, 1}, {2, 0}});
    EXPECT_EQ(d.kind, Kind::Reach);
    EXPECT_EQ(d.partner, wj::CornerEnd::Partner::Several);  // head-on, coincident: reach 0
    EXPECT_EQ(d.a, 0);
    // Now the far faces count, at 4.15 for wall 2 and 4.1505 for wall 3, and again the farther one
    // is the result.
    d = decide(0, {{5, 0}, {1, 1}, {2, 0}, {3, 0}});
    ASSERT_EQ(d.kind, Kind::Reach);
    EXPECT_NEAR(d.a, 0.1505, 1e-9);
    // Faces 0.002 apart disagree.
    EXPECT_EQ(decide(0, {{1, 1}, {2, 0}, {6, 0}}).kind, Kind::None);
    // Join type 1: a single-layer wall at a square single-layer corner.
    d = decide(1, {{1, 1}, {2, 0}});
    ASSERT_EQ(d.kind, Kind::LayerEdges);
    EXPECT_EQ(d.a, -0.15);
    EXPECT_EQ(d.b, 0.15);
    EXPECT_EQ(decide(1, {{1, 1}, {6, 0}}).kind, Kind::None);  // 0.002 off the corner
}

TEST(WallJoins, CornerFieldsReplaceEarlierOnes) {
    wj::TypeLayers three{{100, {{.material = 1, .width = 0.1, .function = 1}, {.material = 1, .width = 0.2, .function = 1},
                                {.material = 1, .width = 0.2, .function = 1}}},
                         {101, {{.material = 1, .width = 0.3, .function = 1}}}};
    auto w1 = placed(1, {0, 0, 4, 0});
    mvp::push(w1.fields, "m_wall_join_end_reach", mvp::float8(9));
    std::vector<DecodedElement> walls{w1, placed(2, {4, 0, 4, 4}, 0.3, 101), placed(3, {4, 0, 4, -4}, 0.3, 101)};
    auto n1 = native({0, 0, 4, 0});
    n1.end_join_type = 0;
    // Wall 1 is listed first, so it runs to the far faces at 4 + 0.15. This must displace the
    // planted 9, which first_float would otherwise still return. The layer reaches get one entry
    // for each of the three layers of type 100.
    n1.end_members = std::vector<nw::JoinMember>{{1, 1}, {2, 0}, {3, 0}};
    const wj::NativeWallMap records{{1, n1}, {2, native({4, 0, 4, 4})}, {3, native({4, 0, 4, -4})}};
    wj::attach_wall_corner_reaches(walls, three, records);
    const auto& f = walls[0].fields;
    EXPECT_EQ(mvp::first_float(f, "m_wall_join_end_reach"), 0.15);
    const auto* layered = mvp::first_of(f, "m_wall_join_end_layer_reaches", K::List);
    ASSERT_TRUE(layered);
    EXPECT_EQ(layered->list.size(), 3u);
    EXPECT_FALSE(mvp::has_field(f, "m_wall_join_end_wall"));  // several partners
}

TEST(WallJoins, Lengths) {
    DecodedElement curtain;
    curtain.class_name = "CurtainWall";
    curtain.id = 9;
    DecodedElement bare = curtain;
    bare.id = 10;
    auto plain = placed(1, {0, 0, 4, 0});
    mvp::push(plain.fields, "m_wall_join_end_layer_reaches",
              InstanceField::list_of({mvp::float8(0.1), mvp::float8(-0.2), mvp::float8(0.2)}));
    auto joined = placed(2, {0, 5, 4, 5});
    std::vector<DecodedElement> walls{curtain, bare, plain, joined};
    auto n2 = native({0, 5, 4, 5});
    n2.joined_walls = {{77, 0}};
    const wj::NativeWallMap records{{1, native({0, 0, 4, 0})}, {2, n2}};
    // The last argument gives lines by wall id. Wall 9 runs from (0, 0) to (3, 4), hence length 5;
    // wall 10 has no line and stays without fields.
    wj::attach_wall_lengths(walls, records, {{9, {0, 0, 3, 4}}});
    EXPECT_EQ(mvp::first_float(walls[0].fields, "m_wall_length"), 5.0);
    EXPECT_TRUE(walls[1].fields.empty());
    // Free ends with the largest layer reach 0.2 at the end: the trimmed end
    // lies 0.2 beyond the line, which the faces do not confirm.
    EXPECT_EQ(mvp::first_float(walls[2].fields, "m_wall_curve_length"), 4.0);
    EXPECT_FALSE(mvp::has_field(walls[2].fields, "m_wall_length"));
    // Joined to a wall without a record: the curve length only.
    EXPECT_EQ(mvp::first_float(walls[3].fields, "m_wall_curve_length"), 4.0);
    EXPECT_FALSE(mvp::has_field(walls[3].fields, "m_wall_cutback_length"));

    // A wall butting at both ends into walls whose faces lie 0.05 inside
    // its line ends, with reaches that agree.
    auto w = placed(1, {0, 0, 4, 0});
    mvp::push(w.fields, "m_wall_join_start_reach", mvp::float8(-0.05));
    mvp::push(w.fields, "m_wall_join_end_reach", mvp::float8(-0.05));
    std::vector<DecodedElement> trimmed{w};
    auto n = native({0, 0, 4, 0});
    n.start_members = std::vector<nw::JoinMember>{{1, 0}, {2, 2}};
    n.end_members = std::vector<nw::JoinMember>{{1, 1}, {3, 2}};
    auto a = native({0, -3, 0, 3});
    a.face_offset_range = std::pair{-0.05, 0.05};
    auto b = native({4, -3, 4, 3});
    // The facing sides lie at x = 0.05 and x = 3.95, so they are 3.9 apart. The reaches give the
    // same, 4 - 0.05 - 0.05.
    b.face_offset_range = std::pair{-0.05, 0.05};
    wj::attach_wall_lengths(trimmed, {{1, n}, {2, a}, {3, b}}, {});
    EXPECT_NEAR(*mvp::first_float(trimmed[0].fields, "m_wall_cutback_length"), 3.9, 1e-9);
    EXPECT_FALSE(mvp::has_field(trimmed[0].fields, "m_wall_length"));
}

TEST(WallJoins, LayerEnds) {
    auto bands = [](int n) {
        std::vector<InstanceField> list;
        for (int k = 0; k < n; ++k)
            list.push_back(InstanceField::list_of({mvp::float8(0.1), InstanceField::integer(static_cast<std::uint64_t>(-1), 8, true),
                                                   mvp::float8(0)}));
        return InstanceField::list_of(std::move(list));
    };
    auto floats = [](std::vector<double> vs) {
        std::vector<InstanceField> items;
        for (const double v : vs) items.push_back(mvp::float8(v));
        return InstanceField::list_of(std::move(items));
    };
    mvp::Fields f;
    mvp::push(f, "m_wall_layers", bands(2));
    mvp::push(f, "m_wall_exterior_x", mvp::float8(0));
    mvp::push(f, "m_wall_exterior_y", mvp::float8(1));
    EXPECT_FALSE(wj::wall_layer_ends_from_fields(f));
    // A list holding an integer is not taken as reaches, and the next field of that name is read
    // instead. Each of its values serves both edges of a layer, so 0.1 becomes (0.1, 0.1).
    mvp::push(f, "m_wall_join_start_layer_reaches", InstanceField::list_of({InstanceField::integer(1, 4, false)}));
    mvp::push(f, "m_wall_join_start_layer_reaches", floats({0.1, 0.1}));
    auto ends = wj::wall_layer_ends_from_fields(f);
    ASSERT_TRUE(ends);
    EXPECT_EQ(ends->ends[0], (std::vector<std::pair<double, double>>{{0.1, 0.1}, {0.1, 0.1}}));
    EXPECT_FALSE(ends->ends[1]);
    // Edge reaches win over the plain layer reaches although those come earlier. They are read in
    // pairs, so two layers need four numbers.
    mvp::push(f, "m_wall_join_start_layer_edge_reaches", floats({1, 2, 3, 4}));
    EXPECT_EQ(wj::wall_layer_ends_from_fields(f)->ends[0], (std::vector<std::pair<double, double>>{{1, 2}, {3, 4}}));
    // Three numbers cannot fill two pairs, and this one bad list empties the whole result,
    // although the start is still readable.
    mvp::push(f, "m_wall_join_end_layer_edge_reaches", floats({1, 2, 3}));
    EXPECT_FALSE(wj::wall_layer_ends_from_fields(f));
}

}  // namespace
