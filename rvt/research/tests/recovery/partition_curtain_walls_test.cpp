/*
 * Checks how parts are tied to curtain walls: which walls become curtain walls, which one a panel,
 * mullion, door or window belongs to, and what a part then takes from it. The lookups are passed
 * in as functions through CurtainServices, so the first test fixes their answers and can compare
 * the grid ids asked for. A settled part carries one m_aggregate_whole, while an unsettled panel
 * or mullion can carry the list m_curtain_walls_named; the last test draws the is-external value
 * from either. The byte scans and the writing of part axes are tested on their own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rvt/research/partition_schema_mvp/curtain_walls.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

namespace cw = rvt::research::partition_schema_mvp::curtain;
namespace mvp = rvt::research::partition_schema_mvp;
using rvt::DecodedElement;
using rvt::InstanceField;
using Ids = std::set<std::uint32_t>;

// The box is a cube, by default of size 1 at the origin, so parts given no position all lie inside
// the box of wall 10.
DecodedElement element(std::string cls, std::uint32_t id, std::array<double, 3> at = {0, 0, 0}, double size = 1) {
    DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    for (const auto& [n, v] : {std::pair{"m_locationX", at[0]}, {"m_locationY", at[1]}, {"m_locationZ", at[2]},
                               {"m_bboxWidth", size}, {"m_bboxDepth", size}, {"m_bboxHeight", size}})
        mvp::push(e.fields, n, mvp::float8(v));
    return e;
}

std::optional<std::uint32_t> whole(const DecodedElement& e) { return mvp::first_ref_id(e.fields, "m_aggregate_whole"); }

TEST(CurtainWalls, WallsAndTheirParts) {
    std::vector<DecodedElement> walls{element("Wall", 10, {0, 0, 0}, 10), element("Wall", 11, {50, 0, 0}, 10), element("Wall", 20)};
    std::vector<DecodedElement> instances{
        element("CurtainWallMullion", 1), element("CurtainWallPanel", 2),  element("CurtainWallPanel", 3, {100, 0, 0}),
        element("CurtainWallPanel", 4),   element("CurtainWallMullion", 5), element("CurtainWallMullion", 6),
        element("CurtainWallPanel", 7, {1, 1, 1}, 0.5), element("CurtainWallPanel", 8, {30, 0, 0}, 0.5),
    };
    std::vector<DecodedElement> doors{element("Door", 60), element("Door", 61)};
    std::vector<DecodedElement> windows{element("Window", 62)};
    const std::map<std::uint32_t, std::vector<std::uint64_t>> lists{
        {1, {10, 1}},       // a mullion makes 10 a curtain wall
        {2, {10}},          // a panel of 10
        {3, {20}},          // panels alone do not make 20 one; outside every box
        {4, {30, 10}},      // its grid names 11: the grid goes first
        {5, {10, 11, 40}},  // the element data of 40 names 11
        {6, {10, 11}},      // unsettled: the walls it names
        {7, {}},            // inside the box of 10 only
        {8, {}},            // inside no box
        {60, {10}},         // a door in curtain wall 10
        {61, {10, 20}},     // and one naming its host too, unsettled
        {62, {11, 20, 40}}, // settled by the element data
    };
    Ids asked_grids, asked_data;
    cw::CurtainServices services;
    services.references = [&](const DecodedElement& e) -> std::optional<std::vector<std::uint64_t>> {
        const auto it = lists.find(*e.id);
        if (it == lists.end()) return std::nullopt;
        return it->second;
    };
    services.grid_walls = [&](const Ids& grids, const Ids&) {
        asked_grids = grids;
        return std::map<std::uint32_t, std::uint32_t>{{30, 11}};
    };
    services.walls_in_data = [&](const Ids& elements, const Ids&) {
        asked_data.insert(elements.begin(), elements.end());
        return std::map<std::uint32_t, Ids>{{40, {11}}};
    };
    services.typed_curtain_walls = [](const Ids&) { return Ids{}; };
    cw::attach_curtain_walls(walls, instances, doors, windows, services);

    EXPECT_EQ(walls[0].class_name, "CurtainWall");
    EXPECT_EQ(walls[1].class_name, "CurtainWall");
    // Wall 20 is named by panel 3, door 61 and window 62 but by no mullion, so it keeps its class.
    EXPECT_EQ(walls[2].class_name, "Wall");
    // These are the ids in the lists that are not walls: 1 from mullion 1, then 30 and 40. The
    // walls 10, 11 and 20 are not asked about as grids.
    EXPECT_EQ(asked_grids, (Ids{1, 30, 40}));
    EXPECT_EQ(whole(instances[0]), 10u);
    EXPECT_EQ(whole(instances[1]), 10u);
    EXPECT_FALSE(whole(instances[2]));
    EXPECT_EQ(whole(instances[3]), 11u);
    EXPECT_EQ(whole(instances[4]), 11u);
    // Walls 10 and 11 are both candidates and no grid or element data decides, so no whole is
    // written and the part carries both names instead.
    EXPECT_FALSE(whole(instances[5]));
    const auto* named = mvp::first_of(instances[5].fields, "m_curtain_walls_named", InstanceField::Kind::List);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->list.size(), 2u);
    // Nothing is named here, so the box decides: (1, 1, 1) with size 0.5 lies within the wall of
    // size 10 at the origin. Part 8 at x = 30 falls between that wall and wall 11 at x = 50.
    EXPECT_EQ(whole(instances[6]), 10u);
    EXPECT_FALSE(whole(instances[7]));
    EXPECT_EQ(whole(doors[0]), 10u);
    // Wall 20 is no curtain wall, yet naming it beside 10 is enough to leave the door unsettled.
    EXPECT_FALSE(whole(doors[1]));
    EXPECT_EQ(whole(windows[0]), 11u);
}

TEST(CurtainWalls, ElementDataScans) {
    using partition_fixture::Builder;
    // Grid 7 names wall 5 at both offsets twice; grid 8 names two walls at
    // its two offsets; grid 9 names two walls in two records and stays
    // disputed when a third names the first again.
    auto grid = [](Builder& b, std::uint64_t id, std::uint64_t first, std::uint64_t second) {
        // The start of the record is returned as its hit. Both wall ids are placed relative to it,
        // so several records can follow one another in one buffer.
        const std::size_t h = b.size();
        b.put<std::uint32_t>(0xFFFFFFFF).put<std::uint16_t>(723).put<std::uint32_t>(1).put<std::uint64_t>(id);
        b.put_at<std::uint64_t>(h + 103, first).put_at<std::uint64_t>(h + 496, second);
        b.fill(8, 0);
        return h;
    };
    Builder b;
    // A braced list is evaluated from left to right, so the records are written in this order and
    // the one that disputes grid 9 lies between the two that agree.
    std::vector<std::size_t> hits{grid(b, 7, 5, 5), grid(b, 8, 5, 6), grid(b, 7, 5, 5),
                                  grid(b, 9, 5, 5), grid(b, 9, 6, 6), grid(b, 9, 5, 5)};
    std::map<std::uint32_t, std::optional<std::uint32_t>> found;
    cw::grid_walls_in(b.b, hits, 8, {7, 8, 9}, {5, 6}, found);
    // Grid 8 has no entry at all, while 9 has one holding nullopt. That mark has to stay in the
    // map, or the third record would settle 9 on wall 5 again.
    EXPECT_EQ(found, (std::map<std::uint32_t, std::optional<std::uint32_t>>{{7, 5}, {9, std::nullopt}}));

    // Element data naming wall 5 twice and wall 6 once.
    Builder d;
    d.put<std::uint32_t>(0xFFFFFFFF).put<std::uint16_t>(723).put<std::uint32_t>(1).put<std::uint64_t>(40);
    d.put<std::uint64_t>(5).fill(30, 0).put<std::uint64_t>(5).put<std::uint64_t>(6);
    std::map<std::uint32_t, std::optional<Ids>> named;
    const std::vector<std::size_t> one{0};
    cw::walls_in_element_data(d.b, one, 8, {40}, {5, 6}, named);
    // Wall 6 is asked for as well but appears only once in the data, so it is dropped; wall 5 with
    // its two mentions is kept.
    EXPECT_EQ(named, (std::map<std::uint32_t, std::optional<Ids>>{{40, Ids{5}}}));

    auto file = partition_fixture::open_file({.year = 2023});
    EXPECT_TRUE(cw::scan_curtain_grid_walls(file, 2023, {7}, {5}).empty());
}

}  // namespace

namespace {

TEST(CurtainWalls, PartAxes) {
    const double c = std::cos(0.1745), s = std::sin(0.1745);
    const std::map<std::uint32_t, std::array<double, 9>> axes{
        {1, {1, 0, 0, 0, 1, 0, 0, 0, 1}},              // a square panel
        {2, {1, 0, 0, 0, 1, 0, 0, 0, 1}},              // a square mullion, vertical
        {3, {1, 0, 0, 0, 0, 1, 0, 1, 0}},              // running along y
        {4, {0, 0, 1, 0, 1, 0, -1, 0, 0}},             // along x, whatever the sign
        {5, {c, s, 0, -s, c, 0, 0, 0, 1}},             // turned about the vertical
        {6, {1, 0.0001, 0, 0, 1, 0, 0, 0, 1}},         // 0.0001 counts as zero
        {7, {1, 0.00011, 0, 0, 1, 0, 0, 0, 1}},        // 0.00011 does not
    };
    std::vector<DecodedElement> parts;
    for (std::uint32_t id = 1; id <= 7; ++id) {
        DecodedElement e;
        e.class_name = id == 1 ? "CurtainWallPanel" : "CurtainWallMullion";
        e.id = id;
        parts.push_back(std::move(e));
    }
    cw::write_curtain_axes(parts, axes);
    auto along = [&](std::size_t k) { return mvp::first_of(parts[k].fields, "m_curtain_mullion_along", InstanceField::Kind::Integer); };
    EXPECT_TRUE(parts[0].fields.empty());
    // The keys are positions in parts, so key 1 is mullion 2, and the values 0, 1 and 2 stand for
    // x, y and z. Mullion 4 runs along minus x and still gets 0.
    for (const auto& [k, want] : {std::pair{1, 2u}, {2, 1u}, {3, 0u}, {5, 2u}}) {
        ASSERT_TRUE(along(static_cast<std::size_t>(k))) << k;
        EXPECT_EQ(along(static_cast<std::size_t>(k))->value, want) << k;
    }
    // The turned mullion can be read back with all nine values. Its third axis is exactly
    // vertical, yet it gets no along value, because its other two axes are off the world axes.
    const auto turned = cw::curtain_axes_from_fields(parts[4].fields);
    ASSERT_TRUE(turned);
    EXPECT_EQ((*turned)[8], 1.0);
    EXPECT_FALSE(along(4));
    EXPECT_TRUE(cw::curtain_axes_from_fields(parts[6].fields));

    // A first field of another kind is passed over.
    mvp::Fields f = parts[4].fields;
    f.insert(f.begin(), {"m_curtain_axis_yz", InstanceField::integer(1, 4, false)});
    EXPECT_EQ(cw::curtain_axes_from_fields(f), turned);
}

}  // namespace

namespace {

TEST(CurtainWalls, MembersTakeTheIsExternalOfTheirCurtainWall) {
    // Without a value the field is left out, which is not the same as false: wall 12 passes false
    // on, while wall 13 has nothing to give.
    auto curtain = [](std::uint32_t id, std::optional<bool> external) {
        DecodedElement w;
        w.class_name = "CurtainWall";
        w.id = id;
        if (external) mvp::push(w.fields, "m_is_external", InstanceField::boolean(*external));
        return w;
    };
    DecodedElement plain;
    plain.class_name = "Wall";
    plain.id = 14;
    mvp::push(plain.fields, "m_is_external", InstanceField::boolean(true));
    const std::vector<DecodedElement> walls{curtain(10, true), curtain(11, true), curtain(12, false), curtain(13, std::nullopt), plain};
    auto part = [](std::string cls, std::optional<std::uint32_t> whole, std::vector<std::uint32_t> named) {
        DecodedElement e;
        e.class_name = std::move(cls);
        e.id = 1;
        if (whole) mvp::push(e.fields, "m_aggregate_whole", mvp::element_ref(*whole));
        if (!named.empty()) {
            std::vector<InstanceField> refs;
            for (const auto n : named) refs.push_back(mvp::element_ref(n));
            mvp::push(e.fields, "m_curtain_walls_named", InstanceField::list_of(std::move(refs)));
        }
        return e;
    };
    std::vector<DecodedElement> instances{part("CurtainWallMullion", 12, {}), part("CurtainWallMullion", 13, {10, 11}),
                                          part("CurtainWallPanel", std::nullopt, {10, 11}), part("CurtainWallPanel", std::nullopt, {10, 12}),
                                          part("CurtainWallPanel", std::nullopt, {10, 14}), part("Furniture", 10, {})};
    // This panel already has the field, but as an integer. It gets no Bool beside it, even though
    // wall 10 has a true to pass on.
    auto held = part("CurtainWallPanel", 10, {});
    mvp::push(held.fields, "m_is_external", InstanceField::integer(0, 1, false));
    instances.push_back(held);
    cw::attach_curtain_member_is_external(walls, instances);
    auto value = [&](std::size_t k) -> std::optional<bool> {
        const auto* f = mvp::first_of(instances[k].fields, "m_is_external", InstanceField::Kind::Bool);
        return f ? std::optional(f->flag) : std::nullopt;
    };
    EXPECT_EQ(value(0), false);
    EXPECT_EQ(value(1), std::nullopt);  // its whole has no value: the named walls are not asked
    // Walls 10 and 11 are both external, so an unsettled panel can still take the value they
    // share. The next panel names 10 and 12, which differ, and gets none.
    EXPECT_EQ(value(2), true);
    EXPECT_EQ(value(3), std::nullopt);
    EXPECT_EQ(value(4), std::nullopt);  // 14 is not a curtain wall
    // Furniture is not a curtain wall part, so having wall 10 as its whole gives it nothing.
    EXPECT_EQ(value(5), std::nullopt);
    EXPECT_EQ(value(6), std::nullopt);
}

}  // namespace
