/*
 * Checks how meshes read from saved graphics are measured and how the results replace or complete
 * the quantities of walls, columns, beams, plates, members and coverings. Most tests build a flat
 * entity list by hand, bind it to a pass state and fill in the state's maps, then run one stage:
 * finding openings, finding embedded walls, accepting meshes, or writing back. Entities refer to
 * each other by their position in that list, so the order in which a test pushes them is part of
 * its setup. The state works on the caller's list, which is why results are read from the same
 * vector afterwards. The last test runs the whole pass over a fake walk, from polymesh nodes to
 * finished quantity sets.
 */
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rvt/budget.hpp"
#include "rvt/ifc/saved_mesh_pass.hpp"
#include "rvt/ifc/tests/saved_face_fixture.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"
#include "rvt/research/tests/saved_graphics_fixture.hpp"

namespace {

namespace sm = rvt::ifc::saved_meshes;
namespace en = rvt::ifc::entities;
namespace ngf = native_graph_fixture;
namespace sgf = saved_graphics_fixture;
using saved_face_fixture::box;
using saved_face_fixture::face;
using saved_face_fixture::P;
using saved_face_fixture::placed;
using saved_face_fixture::Primitive;
using saved_face_fixture::quad;
using saved_face_fixture::window_wall;
using en::PropertyValue;
using Kind = PropertyValue::Kind;
using SideKind = rvt::ifc::mesh_wall_quantities::SideAreas::Kind;

// An aggregate filled by position, so its field order is part of each call below. Only the class
// and tag have no default; an element that gives nothing else stands at the origin with a 1 x 1 x
// 1 box. The host is a position in the entity list, not a tag.
struct Make {
    std::string cls;
    std::string tag;
    std::optional<en::Point3> location = en::Point3{0, 0, 0};
    std::optional<double> rotation = std::nullopt;
    std::optional<en::Extrusion> profile = en::Extrusion::rectangle(1, 1, 1);
    std::vector<en::Property> properties = {};
    std::optional<en::EntityIndex> host = std::nullopt;
};

// The element gets a "Revit" property set even when no properties are given, and own_text relies
// on that because it dereferences the set without a check.
en::IfcEntity element(Make m) {
    en::Element e;
    e.class_name = std::move(m.cls);
    e.tag = std::move(m.tag);
    e.location = m.location;
    e.rotation = m.rotation;
    e.profile = std::move(m.profile);
    e.host = m.host;
    e.property_set = en::PropertySet{"Revit", std::move(m.properties)};
    return en::IfcEntity{std::move(e)};
}

// The set is an entity of its own that points to its owner by position. The owner holds no link
// back, so a lookup has to scan the list, as quantity_values does.
en::IfcEntity quantities(en::EntityIndex owner, std::string name, std::vector<en::Property> props) {
    return en::IfcEntity{en::ElementPropertySet{en::PropertySet{std::move(name), std::move(props)}, owner}};
}

// These four helpers fix the kind of each value. The numbers are in feet, square feet or cubic
// feet, and nothing here converts them.
en::Property text(std::string name, std::string value) { return {std::move(name), PropertyValue::Text(std::move(value))}; }
en::Property volume(std::string name, double v) { return {std::move(name), PropertyValue::of_real(Kind::VolumeCubicFeet, v)}; }
en::Property area(std::string name, double v) { return {std::move(name), PropertyValue::of_real(Kind::AreaSquareFeet, v)}; }
en::Property length(std::string name, double v) { return {std::move(name), PropertyValue::of_real(Kind::PositiveLengthFeet, v)}; }

// The outline holds points along the wall and in height. The fixed offset 0.25 is the middle of
// the fixed depth 0.5, so the cut reaches from 0 to 0.5 across the wall, the full thickness of the
// walls used here.
en::IfcEntity cut_opening(en::EntityIndex host, std::string tag, std::vector<en::Point2> outline, double angle = 0,
                          bool recess = false) {
    en::WallCutOpening o;
    o.host = host;
    o.tag = std::move(tag);
    o.outline = std::move(outline);
    o.angle = angle;
    o.offset = 0.25;
    o.depth = 0.5;
    o.recess = recess;
    return en::IfcEntity{std::move(o)};
}

// The entity at i must be an element, since the cast result is dereferenced unchecked. The
// reference lasts only until the vector grows.
const en::Element& at(const std::vector<en::IfcEntity>& entities, std::size_t i) { return *entities[i].as<en::Element>(); }

// Looks only in the element's own property set, not in quantity sets attached as separate
// entities. A property that exists without text gives an empty result, just like a missing one.
std::optional<std::string> own_text(const en::Element& e, std::string_view name) {
    for (const auto& p : e.property_set->properties)
        if (p.name == name) return p.value.text;
    return std::nullopt;
}

// name -> value of the first quantity set of the owner with that name.
std::map<std::string, double> quantity_values(const std::vector<en::IfcEntity>& entities, en::EntityIndex owner,
                                              std::string_view name) {
    // An empty map means either that the owner has no such set or that the set is empty. Being
    // sorted by name, the map also hides the order of the properties, so the comparisons below do
    // not depend on it.
    std::map<std::string, double> out;
    for (const auto& entity : entities)
        if (const auto* q = entity.as<en::ElementPropertySet>(); q && q->element == owner && q->set.name == name) {
            // emplace keeps the first value of a repeated name, so a second property of that name
            // later in the set would not change the result.
            for (const auto& p : q->set.properties) out.emplace(p.name, p.value.real);
            break;
        }
    return out;
}

// Stands in for one element read from the saved graphics: the id that accept looks up in the
// state's maps, the faces, and the notes left by reading them.
sm::SavedElement saved(std::uint64_t id, std::vector<Primitive> primitives, std::vector<std::string> issues = {}) {
    sm::SavedElement e;
    e.element_id = id;
    e.meshes.primitives = std::move(primitives);
    e.meshes.issues = std::move(issues);
    return e;
}

// A box is ten numbers: four plan corners as x, y pairs in order around the rectangle, then bottom
// and top. The comparison goes by position, so the same rectangle starting at another corner would
// fail.
void expect_box(const sm::OpeningBox& got, const sm::OpeningBox& expected, const char* name) {
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(got[k], expected[k], 1e-12) << name << " value " << k;
}

// Of six openings in wall 10, three become boxes: the straight door, the window at a quarter turn
// and the upright rectangular cut. The door at an eighth turn, the recess, the skewed outline and
// the tilted cut are dropped.
TEST(SavedMeshWalls, OpeningBoxesOfEveryWall) {
    std::vector<en::IfcEntity> entities;
    entities.push_back(element({"IFCWALL", "10", en::Point3{0, 0, 0}, 0.0, en::Extrusion::rectangle(10, 0.5, 8)}));
    entities.push_back(element({"IFCDOOR", "20", en::Point3{4, 0.25, 0}, std::nullopt, en::Extrusion::rectangle(3, 0.5, 7), {}, 0}));
    entities.push_back(element({"IFCWINDOW", "21", en::Point3{8, 0.25, 1}, M_PI / 2, en::Extrusion::rectangle(3, 0.5, 7), {}, 0}));
    entities.push_back(element({"IFCDOOR", "22", en::Point3{1, 0.25, 0}, M_PI / 4, en::Extrusion::rectangle(3, 0.5, 7), {}, 0}));
    // The corners are deliberately out of order; the box still comes out as 1 to 2 along the wall
    // and 3 to 4 in height, so the outline is recognised by its corner values and not by their
    // sequence.
    entities.push_back(cut_opening(0, "30", {{2, 4}, {1, 3}, {2, 3}, {1, 4}}));
    entities.push_back(cut_opening(0, "31", {{1, 3}, {2, 3}, {2, 4}, {1, 4}}, 0, true));     // a recess
    entities.push_back(cut_opening(0, "32", {{1, 3}, {2, 3}, {1.5, 4}, {1, 4}}));           // not a rectangle
    entities.push_back(cut_opening(0, "33", {{1, 3}, {2, 3}, {2, 4}, {1, 4}}, M_PI / 4));   // tilted
    entities.push_back(element({"IFCWALLSTANDARDCASE", "11", en::Point3{0, 5, 0}, 0.3}));
    rvt::ifc::IfcModel model;
    model.entities = entities;
    // The key 2 is the window's position in the list. The opening is 2 wide and 0.6 deep, shifted
    // 0.1 along the window's own direction, with its sill 2 above the window's base and a height
    // of 3. Turned a quarter at (8, 0.25, 1), that gives x 7.7 to 8.3, y 0.35 - 1 to 0.35 + 1, and
    // z 3 to 6.
    model.opening_cuts[2] = en::OpeningCut{std::pair{2.0, 3.0}, 2, 0.6, 0.1, 0};

    ngf::FakeWalk walk;
    // Only wall 10 has a record, so wall 11 still gets an entry with its angle and no boxes, but
    // its id is missing from read_wall_ids.
    walk.records = {ngf::record(10, "SWall", {ngf::object("Wall", {})})};
    auto file = ngf::small_file();
    sm::SavedMeshPassState state{{}, {}, {}, {}, {}, model.entities};
    state.walls = {{10, {0}}, {11, {8}}};
    sm::find_wall_openings(state, file, model, walk.walk());

    ASSERT_EQ(state.wall_openings.size(), 2u);
    const auto& boxes = state.wall_openings.at(0).boxes;
    ASSERT_EQ(boxes.size(), 3u);
    expect_box(boxes[0], {2.5, 0, 5.5, 0, 5.5, 0.5, 2.5, 0.5, 0, 7}, "door");
    // Turned a quarter, its opening size from the opening table.
    expect_box(boxes[1], {8.3, -0.65, 8.3, 1.35, 7.7, 1.35, 7.7, -0.65, 3, 6}, "window");
    expect_box(boxes[2], {1, 0, 2, 0, 2, 0.5, 1, 0.5, 3, 4}, "wall cut");
    EXPECT_TRUE(state.wall_openings.at(8).boxes.empty());
    EXPECT_EQ(state.wall_openings.at(8).angle, 0.3);
    EXPECT_EQ(state.read_wall_ids, (std::set<std::uint64_t>{10}));

    // A walk that fails leaves every wall's cuts unread.
    sm::SavedMeshPassState failed{{}, {}, {}, {}, {}, model.entities};
    failed.walls = {{12, {0}}};
    walk.fail = true;
    sm::find_wall_openings(failed, file, model, walk.walk());
    EXPECT_TRUE(failed.read_wall_ids.empty());
}

// Each wall differs from the plain embedded wall 10 in one respect, which shows what rules a wall
// out: a hosted door, a shared id, being a candidate already, a cut not tagged with the embedding
// curtain wall, or a body base taken from a floor.
TEST(SavedMeshWalls, WallsOpenedOnlyByEmbeddedCurtainWalls) {
    std::vector<en::IfcEntity> entities;
    // Returns the position of the wall just pushed, which hosts and cuts then use. Inserting an
    // entity earlier in the list also moves the wall that the literal 7 in the state below refers
    // to.
    const auto wall = [&](std::string tag, std::vector<en::Property> props = {}) {
        entities.push_back(element({"IFCWALL", std::move(tag), en::Point3{0, 0, 0}, 0.0, en::Extrusion::rectangle(10, 0.5, 8),
                                    std::move(props)}));
        return entities.size() - 1;
    };
    entities.push_back(element({"IFCCURTAINWALL", "90"}));
    entities.push_back(element({"IFCCURTAINWALL", "91"}));
    const auto embedded = wall("10");
    const auto hosting_door = wall("11");
    entities.push_back(element({"IFCDOOR", "50", en::Point3{1, 0, 0}, 0.0, en::Extrusion::rectangle(1, 1, 1), {}, hosting_door}));
    wall("12");
    wall("12");  // shares its id
    wall("13");  // a candidate
    const auto untagged_cut = wall("14");
    entities.push_back(cut_opening(untagged_cut, "", {{1, 3}, {2, 3}, {2, 4}, {1, 4}}));
    const auto other_cutter = wall("15");
    entities.push_back(cut_opening(other_cutter, "91", {{1, 3}, {2, 3}, {2, 4}, {1, 4}}));
    // This cut carries the tag 90, the same curtain wall that the record's embedding step names,
    // so wall 16 stays in the result. Wall 15 differs only in the tag 91 and drops out.
    const auto own_cutter = wall("16");
    entities.push_back(cut_opening(own_cutter, "90", {{1, 3}, {2, 3}, {2, 4}, {1, 4}}));
    wall("17", {text("BodyBaseSource", "floor")});
    wall("18");  // not embedded

    ngf::FakeWalk walk;
    // Walls 10 to 17 all carry the same embedding step to 90, so whatever excludes some of them
    // must come from the entities or the state. Wall 18 is the reverse: nothing on its entity
    // rules it out, but its record has no such step.
    for (const std::uint64_t id : {10, 11, 12, 13, 14, 15, 16, 17})
        walk.records.push_back(ngf::record(id, "SWall", {ngf::object("Wall", {}),
                                                         ngf::object("WallEmbedWallGStep", {{"m_instId", ngf::id(90)}})}));
    walk.records.push_back(ngf::record(18, "SWall", {ngf::object("Wall", {})}));

    struct Case {
        const char* name;
        int year;
        bool fail;
        std::map<std::uint64_t, en::EntityIndex> expected;
    };
    const std::vector<Case> cases = {
        {"2024", 2024, false, {{10, embedded}, {16, own_cutter}}},
        {"2023", 2023, false, {}},
        {"walk fails", 2024, true, {}},
    };
    for (const auto& c : cases) {
        // Each case works on its own copy, because the state is bound to the list it is given.
        auto model_entities = entities;
        auto file = ngf::small_file(c.year);
        // Wall 13 stands at position 7 and is entered as a candidate for body replacement, which
        // keeps it out of the embedded walls.
        sm::SavedMeshPassState state{{{13, {7}}}, {}, {}, {}, {}, model_entities};
        walk.fail = c.fail;
        sm::find_embedded_walls(state, file, walk.walk());
        EXPECT_EQ(state.embedded_walls, c.expected) << c.name;
        EXPECT_EQ(state.outcome.embedded_walls, c.expected.size()) << c.name;
        // The 2023 file also finds nothing, but without a message; only a failed walk leaves one.
        // This separates "does not apply" from "could not be read".
        EXPECT_EQ(state.outcome.message.has_value(), c.fail) << c.name;
        if (c.fail) {
            EXPECT_NE(state.outcome.message->find("walk failed"), std::string::npos);
        }
    }

    // Without a curtain wall no wall is embedded.
    std::vector<en::IfcEntity> plain(entities.begin() + 2, entities.end());
    auto file = ngf::small_file();
    sm::SavedMeshPassState state{{}, {}, {}, {}, {}, plain};
    walk.fail = false;
    sm::find_embedded_walls(state, file, walk.walk());
    EXPECT_TRUE(state.embedded_walls.empty());
}

// Feeds one mesh after another through accept, which picks the measurement from the map that holds
// the element's id. The maps are filled by hand, so neither openings nor embedded walls are
// searched for here.
TEST(SavedMeshBatch, MeasuresWallsBeamsColumnsAndCoverings) {
    // An opening 3 long and 3 high, from 2 to 5 in height. It sticks out 0.1 on both faces of the
    // 0.5 thick wall, so it passes right through.
    const sm::OpeningBox window = {3, -0.1, 6, -0.1, 6, 0.6, 3, 0.6, 2, 5};
    std::vector<en::IfcEntity> entities;
    entities.push_back(element({"IFCWALL", "10"}));
    entities.push_back(element({"IFCBEAM", "20"}));
    entities.push_back(element({"IFCCOLUMN", "30", en::Point3{0, 0, 0}, std::nullopt,
                                en::Extrusion{en::ProfileDef{en::ProfileDef::Rectangle{1, 1.002}}, 1, 1.002, 3},
                                {text("BodySource", "partition_element_record_bbox")}}));
    entities.push_back(element({"IFCCOLUMN", "31", en::Point3{0, 0, 0}, std::nullopt, en::Extrusion::rectangle(1, 1.0005, 3)}));
    entities.push_back(element({"IFCCOVERING", "70"}));
    entities.push_back(element({"IFCCOVERING", "71"}));
    sm::SavedMeshPassState state{{}, {}, {}, {}, {}, entities};
    state.walls = {{10, {0}}};
    state.wall_openings[0] = {{window}, 0};
    state.read_wall_ids = {10};
    // Ids 20 and 21 lead to the same beam entity, and their meshes are equal too. A single beam
    // result therefore shows that the note on 21 made the difference.
    state.beams = {{20, {1}}, {21, {1}}};
    state.columns = {{30, {2}}, {31, {3}}};
    state.ceilings_without_area = {{70, {4}}, {71, {5}}};

    sm::accept(state, saved(10, window_wall(), {"object 4: view-resolved instance is unsupported"}));
    sm::accept(state, saved(20, box({0, 0, 0}, {3, 1, 1})));
    sm::accept(state, saved(21, box({0, 0, 0}, {3, 1, 1}), {"object 4: view-resolved instance is unsupported"}));
    sm::accept(state, saved(30, box({-0.5, -0.5, 0}, {0.5, 0.5, 3})));
    sm::accept(state, saved(31, box({-0.5, -0.5, 0}, {0.5, 0.5, 3})));
    sm::accept(state, saved(70, box({0, 0, 9}, {2, 3, 9.1})));
    // Two tiles in the first face, one of them matched by a face facing down.
    const auto tile = [](double x, double z) {
        return quad({x, 0, z}, {x + 1, 0, z}, {x + 1, 1, z}, {x, 1, z});
    };
    // The upward face covers two unit tiles at height 9, but only the one at x = 0 has a downward
    // partner at 8.9. The area is 1 and not 2, so a tile without an opposite face does not count.
    auto tiles = tile(0, 9);
    for (const auto& t : tile(2, 9)) tiles.push_back(t);
    sm::accept(state, saved(71, {face(tiles, {0, 0, 1}), face(tile(0, 8.9), {0, 0, -1})}));

    ASSERT_EQ(state.wall_quantities.size(), 1u);
    const auto& wall = state.wall_quantities[0].second;
    EXPECT_EQ(wall.side_areas.kind, SideKind::NetAndGross);
    // The full side is 10 x 8 = 80. The window takes 3 x 3 = 9 and leaves 71, and 71 times the
    // thickness 0.5 gives the volume 35.5.
    EXPECT_NEAR(wall.side_areas.net, 71, 1e-9);
    EXPECT_NEAR(wall.side_areas.gross, 80, 1e-9);
    EXPECT_NEAR(wall.volume, 35.5, 1e-9);

    // The beam with a note that is harmless only for walls is not measured.
    ASSERT_EQ(state.beam_quantities.size(), 1u);
    const auto& beam = state.beam_quantities[0].second;
    // For the 3 x 1 x 1 beam the section is 1, the four long sides are 4 x 3 = 12, and the two end
    // caps bring the whole surface to 14.
    EXPECT_NEAR(beam.cross_section_area, 1, 1e-12);
    EXPECT_NEAR(beam.outer_surface_area, 12, 1e-12);
    EXPECT_NEAR(beam.surface_area, 14, 1e-12);
    EXPECT_NEAR(beam.volume, 3, 1e-12);

    // A cap 0.2 % off its profile sends the column to body replacement and
    // its measures come from there; 0.05 % off keeps the box.
    EXPECT_EQ(state.outcome.candidates, 1u);
    EXPECT_EQ(state.outcome.meshed, 1u);
    EXPECT_TRUE(at(entities, 2).solid);
    EXPECT_EQ(own_text(at(entities, 2), "BodySource"), "saved_graphics_mesh");
    EXPECT_FALSE(at(entities, 3).solid);
    ASSERT_EQ(state.column_quantities.size(), 2u);
    EXPECT_EQ(state.column_quantities[0].first, 2u);
    EXPECT_EQ(state.column_quantities[1].first, 3u);
    // Both columns report the section of the mesh, exactly 1, even the one that keeps its box of 1
    // x 1.0005.
    for (const auto& [index, q] : state.column_quantities) {
        EXPECT_NEAR(q.length, 3, 1e-12);
        EXPECT_NEAR(q.cross_section_area, 1, 1e-12);
        EXPECT_NEAR(q.outer_surface_area, 12, 1e-12);
        EXPECT_NEAR(q.volume, 3, 1e-12);
    }
    ASSERT_EQ(state.column_volumes.size(), 1u);
    EXPECT_NEAR(state.column_volumes[0].second, 3, 1e-12);
    ASSERT_EQ(state.column_lengths.size(), 1u);
    EXPECT_NEAR(state.column_lengths[0].second, 3, 1e-12);
    ASSERT_EQ(state.mesh_volumes.size(), 1u);

    ASSERT_EQ(state.covering_areas.size(), 2u);
    EXPECT_EQ(state.covering_areas[0].first, 4u);
    EXPECT_NEAR(state.covering_areas[0].second, 6, 1e-12);
    EXPECT_EQ(state.covering_areas[1].first, 5u);
    EXPECT_NEAR(state.covering_areas[1].second, 1, 1e-12);
}

// One id can appear several times in the walk. It keeps a category only if all its entries agree,
// as for 1. Different values (2), or a missing one before or between equal ones (3 and 4), leave
// it empty, and a later match does not bring the value back. An entry without an id is skipped.
TEST(SavedMeshBatch, CategoriesOfTheStoredWalk) {
    const auto decoded = [](std::optional<std::uint32_t> id, std::optional<std::int64_t> category) {
        rvt::DecodedElement e;
        e.id = id;
        e.fields.push_back({"m_name", rvt::InstanceField::text_value("x")});
        if (category)
            e.fields.push_back({"m_builtinCategory", rvt::InstanceField::integer(static_cast<std::uint64_t>(*category), 4, true)});
        return e;
    };
    const rvt::ElementList walk = {decoded(1, -2008010), decoded(1, -2008010), decoded(2, -2000011), decoded(2, -2000014),
                                   decoded(3, std::nullopt), decoded(3, -2000011), decoded(4, -2000011), decoded(4, std::nullopt),
                                   decoded(4, -2000011), decoded(std::nullopt, 5)};
    EXPECT_EQ(sm::categories_of(&walk), (std::map<std::uint32_t, std::optional<std::int64_t>>{
                                            {1, -2008010}, {2, std::nullopt}, {3, std::nullopt}, {4, std::nullopt}}));
    // No stored walk gives an empty map, not an error.
    EXPECT_TRUE(sm::categories_of(nullptr).empty());
}

// Covers what accept records besides the new body: a width for an upright plate, a prism for a
// member with a known axis, and the separate counts for embedded walls.
TEST(SavedMeshBatch, ClassMeasuresOfReplacedBodiesAndEmbeddedWalls) {
    std::vector<en::IfcEntity> entities;
    const auto candidate = [&](std::string cls, std::string tag, en::Point3 at = {0, 0, 0}, double depth = 1) {
        entities.push_back(element({std::move(cls), std::move(tag), at, std::nullopt, en::Extrusion::rectangle(1, 1, depth),
                                    {text("BodySource", "partition_element_record_bbox")}}));
        return entities.size() - 1;
    };
    const auto upright = candidate("IFCPLATE", "50");
    const auto flat = candidate("IFCPLATE", "51");
    const auto mullion = candidate("IfcMember", "60", {10, 0, 0});
    const auto loose = candidate("IFCMEMBER", "61");
    const auto wall_at_half = candidate("IFCWALL", "40", {0, 0, 0}, 8);
    const auto wall_lower = candidate("IFCWALL", "41", {0, 0, 0}, 8);
    const auto ruled = candidate("IFCWALL", "42", {0, 0, 0}, 8);
    sm::SavedMeshPassState state{{{50, {upright}}, {51, {flat}}, {60, {mullion}}, {61, {loose}}}, {}, {}, {}, {}, entities};
    state.embedded_walls = {{40, wall_at_half}, {41, wall_lower}, {42, ruled}};
    // Only member 60 has an axis. Member 61 has nearly the same mesh and is replaced as well, but
    // without an axis it yields no member mesh.
    state.mullion_axes = std::make_shared<sm::MullionAxes>(sm::MullionAxes{{60, {0, 0, 1}}});
    state.mullion_kept_ends = std::make_shared<sm::MullionKeptEnds>(sm::MullionKeptEnds{{60, {true, false, 1}}});

    sm::accept(state, saved(50, box({0, 0, 0}, {2, 0.1, 3})));
    sm::accept(state, saved(51, box({0, 0, 0}, {2, 3, 0.1})));
    sm::accept(state, saved(60, box({10, 0, 0}, {10.1, 0.2, 3})));
    sm::accept(state, saved(61, box({0, 0, 0}, {0.1, 0.2, 3})));
    // The wall's box starts at 0. A mesh that starts 0.5 above it replaces the body, while one
    // starting at 0.4 leaves the box in place and adds no entry to the refusals.
    sm::accept(state, saved(40, box({0, 0, 0.5}, {10, 0.5, 8})));
    sm::accept(state, saved(41, box({0, 0, 0.4}, {10, 0.5, 8})));
    // The mesh starts at 1, well above the 0.5 that was enough for wall 40, so it is the flag that
    // causes the refusal.
    auto collapsed = saved(42, box({0, 0, 1}, {10, 0.5, 8}));
    collapsed.meshes.collapsed_ruled_profile = true;
    sm::accept(state, std::move(collapsed));

    ASSERT_EQ(state.plate_widths.size(), 1u);
    EXPECT_EQ(state.plate_widths[0].first, upright);
    // The upright plate measures 2 x 0.1 x 3 and its width is the horizontal 2. The plate lying
    // flat gets a new body but no width.
    EXPECT_NEAR(state.plate_widths[0].second, 2, 1e-12);
    EXPECT_EQ(state.mesh_volumes.size(), 4u);
    ASSERT_EQ(state.member_meshes.size(), 1u);
    const auto& m = state.member_meshes[0];
    EXPECT_EQ(m.entity, mullion);
    EXPECT_NEAR(m.prism.length, 3, 1e-12);
    // The perimeter 2 x (0.1 + 0.2) = 0.6 times the length 3 gives 1.8, and each cap is 0.1 x 0.2
    // = 0.02.
    EXPECT_NEAR(m.prism.side_area, 1.8, 1e-12);
    EXPECT_NEAR(m.cap_areas[0], 0.02, 1e-12);
    EXPECT_NEAR(m.first_end.x, 10.05, 1e-12);  // back in world coordinates
    // The sum 0 + 3 holds whichever end comes first, so the test does not fix the direction of the
    // axis.
    EXPECT_NEAR(m.first_end.z + m.second_end.z, 3, 1e-12);
    EXPECT_EQ(m.kept_ends, (sm::KeptEnds{true, false, 1}));
    EXPECT_EQ(state.outcome.meshed, 4u);
    // Four boxes of 12 triangles each. The replaced embedded wall is counted only under
    // embedded_replaced, not in meshed or triangles.
    EXPECT_EQ(state.outcome.triangles, 48u);

    EXPECT_EQ(state.outcome.embedded_replaced, 1u);
    EXPECT_TRUE(at(entities, wall_at_half).solid);
    EXPECT_EQ(own_text(at(entities, wall_at_half), "BodySource"), "saved_graphics_mesh");
    EXPECT_FALSE(at(entities, wall_lower).solid);
    EXPECT_EQ(state.outcome.embedded_refused, 1u);
    EXPECT_FALSE(at(entities, ruled).solid);
    ASSERT_EQ(state.refusals.size(), 1u);
    EXPECT_EQ(state.refusals[0], (std::pair<en::EntityIndex, std::string>{ruled, "collapsed ruled profile outside the measured duct fittings"}));
}

// Two ways to end up without a body: 80 has no primitives at all, while 81 has points and
// triangles but each triangle names a corner that does not exist. The reasons differ, and both
// elements keep their boxes.
TEST(SavedMeshBatch, CandidatesWithoutUsableTrianglesAreRefused) {
    std::vector<en::IfcEntity> entities;
    for (const char* tag : {"80", "81"})
        entities.push_back(element({"IFCPLATE", tag, en::Point3{0, 0, 0}, std::nullopt, en::Extrusion::rectangle(1, 1, 1),
                                    {text("BodySource", "partition_element_record_bbox")}}));
    sm::SavedMeshPassState state{{{80, {0}}, {81, {1}}}, {}, {}, {}, {}, entities};
    sm::accept(state, saved(80, {}));
    auto stray = box({0, 0, 0}, {1, 1, 1});
    for (auto& p : stray)
        for (auto& t : p.triangles) t[2] = 999;  // no corner is in range
    sm::accept(state, saved(81, std::move(stray)));
    EXPECT_EQ(state.refusals, (std::vector<std::pair<en::EntityIndex, std::string>>{{0, "no_saved_mesh"}, {1, "no_triangles"}}));
    EXPECT_EQ(state.outcome.meshed, 0u);
    EXPECT_FALSE(at(entities, 0).solid);
}

// Runs write_back alone on hand-made measurements. Each element shows one rule for when a stored
// value is replaced, kept, removed or added.
TEST(SavedMeshWriteBack, MeasuredQuantitiesTakeThePlaceOfWrongOnes) {
    using Q = std::map<std::string, double>;
    std::vector<en::IfcEntity> entities;
    const auto add = [&](en::IfcEntity e) {
        entities.push_back(std::move(e));
        return entities.size() - 1;
    };
    // The stored volume 3.09 is 3 % above the measured 3, so the volumes and both areas are
    // replaced. The length stays 3, because the mesh's 2.9995 is too close to count as shorter.
    const auto column_off = add(element({"IFCCOLUMN", "1", en::Point3{}, std::nullopt, en::Extrusion::rectangle(1, 1, 3)}));
    add(quantities(column_off, "Qto_ColumnBaseQuantities",
                   {volume("NetVolume", 3.09), volume("GrossVolume", 3.09), area("CrossSectionArea", 2),
                    area("OuterSurfaceArea", 2), length("Length", 3)}));
    // At 3.03 the volume is only 1 % off and stays, and the areas stay with it although a measured
    // section of 1 is available. The length 3.5 is not the box's 3, so the mesh's 2.5 does not
    // replace it.
    const auto column_near = add(element({"IFCCOLUMN", "2", en::Point3{}, std::nullopt, en::Extrusion::rectangle(1, 1, 3)}));
    add(quantities(column_near, "Qto_ColumnBaseQuantities",
                   {volume("NetVolume", 3.03), area("CrossSectionArea", 2), area("OuterSurfaceArea", 2), volume("GrossVolume", 3.03),
                    length("Length", 3.5)}));
    const auto column_short = add(element({"IFCCOLUMN", "12", en::Point3{}, std::nullopt, en::Extrusion::rectangle(1, 1, 3)}));
    add(quantities(column_short, "Qto_ColumnBaseQuantities", {length("Length", 3)}));
    const auto column_partial = add(element({"IFCCOLUMN", "3"}));
    add(quantities(column_partial, "Qto_ColumnBaseQuantities", {area("CrossSectionArea", 2)}));
    const auto plate = add(element({"IFCPLATE", "4"}));
    // The volume and length take the mesh's values, also under the name Span in the other set, and
    // the stored surface area 5 disappears.
    const auto member = add(element({"IFCMEMBER", "5"}));
    add(quantities(member, "Qto_MemberBaseQuantities", {volume("NetVolume", 1.1), area("NetSurfaceArea", 5), length("Length", 3.3)}));
    add(en::IfcEntity{en::ElementPropertySet{en::PropertySet{"Pset_MemberCommon", {length("Span", 3.3)}}, member}});
    // Mesh and box are both 8 high, so a Height of 8 is added to the set. The stored footprint
    // area is gone afterwards, while the width stays.
    const auto same_height = add(element({"IFCWALL", "6", en::Point3{}, std::nullopt, en::Extrusion::rectangle(10, 0.5, 8)}));
    add(quantities(same_height, "Qto_WallBaseQuantities",
                   {volume("NetVolume", 40.4), area("GrossFootprintArea", 5), area("NetSideArea", 79), length("Width", 0.5)}));
    // The mesh is 7 high but the box 8, so the stored Height is removed instead of corrected, and
    // the footprint area stays this time.
    const auto other_height = add(element({"IFCWALL", "7", en::Point3{}, std::nullopt, en::Extrusion::rectangle(10, 0.5, 8)}));
    add(quantities(other_height, "Qto_WallBaseQuantities",
                   {volume("NetVolume", 40.4), area("GrossFootprintArea", 5), length("Height", 8), length("Width", 0.5)}));
    const auto unmeasured = add(element({"IFCWALL", "8"}));
    add(quantities(unmeasured, "Qto_WallBaseQuantities", {}));
    // A stored covering area of 7 wins over the measured 6; only the covering without a set
    // receives the measured value.
    const auto covered = add(element({"IFCCOVERING", "9"}));
    add(quantities(covered, "Qto_CoveringBaseQuantities", {area("GrossArea", 7)}));
    const auto bare_covering = add(element({"IFCCOVERING", "10"}));
    const auto beam = add(element({"IFCBEAM", "11"}));

    sm::SavedMeshPassState state{{}, {}, {}, {}, {}, entities};
    state.column_volumes = {{column_off, 3}, {column_near, 3}};
    // Lengths that were the box's become the mesh's when it is shorter.
    state.column_lengths = {{column_near, 2.5}, {column_off, 2.9995}, {column_short, 2.5}};
    state.column_quantities = {{column_partial, {3, 1, 12, 3}}, {column_near, {3, 1, 12, 3}}, {column_off, {3, 1, 12, 3}}};
    state.mesh_volumes = {{plate, 0.6}, {member, 1.0}};
    state.plate_widths = {{plate, 2}};
    sm::MemberMesh m;
    m.entity = member;
    m.prism.length = 3;
    state.member_meshes = {m};
    using WQ = rvt::ifc::mesh_wall_quantities::WallMeshQuantities;
    state.wall_quantities = {{same_height, WQ{{SideKind::NetAndGross, 80, 80}, 40, 8}},
                             {other_height, WQ{{SideKind::NetAndGross, 70, 70}, 35, 7}},
                             {unmeasured, WQ{{}, 12, 3}}};
    state.covering_areas = {{covered, 6}, {bare_covering, 6}};
    state.beam_quantities = {{beam, {1, 8, 10, 3}}};
    // Plate, beam and bare covering had no quantity set and gain one here. The positions taken
    // before the call still find their elements afterwards.
    sm::write_back(state);

    EXPECT_EQ(quantity_values(entities, column_off, "Qto_ColumnBaseQuantities"),
              (Q{{"CrossSectionArea", 1}, {"OuterSurfaceArea", 12}, {"GrossVolume", 3}, {"Length", 3}, {"NetVolume", 3}}));
    EXPECT_EQ(quantity_values(entities, column_near, "Qto_ColumnBaseQuantities"),
              (Q{{"CrossSectionArea", 2}, {"OuterSurfaceArea", 2}, {"GrossVolume", 3.03}, {"Length", 3.5}, {"NetVolume", 3.03}}));
    EXPECT_EQ(quantity_values(entities, column_short, "Qto_ColumnBaseQuantities"), (Q{{"Length", 2.5}}));
    EXPECT_EQ(quantity_values(entities, column_partial, "Qto_ColumnBaseQuantities"), (Q{{"CrossSectionArea", 2}}));
    EXPECT_EQ(quantity_values(entities, plate, "Qto_PlateBaseQuantities"), (Q{{"NetVolume", 0.6}, {"Width", 2}}));
    EXPECT_EQ(quantity_values(entities, member, "Qto_MemberBaseQuantities"), (Q{{"NetVolume", 1.0}, {"Length", 3}}));
    EXPECT_EQ(quantity_values(entities, member, "Pset_MemberCommon"), (Q{{"Span", 3}}));
    EXPECT_EQ(quantity_values(entities, same_height, "Qto_WallBaseQuantities"),
              (Q{{"Width", 0.5}, {"Height", 8}, {"NetVolume", 40}, {"NetSideArea", 80}, {"GrossSideArea", 80}, {"GrossVolume", 40}}));
    EXPECT_EQ(quantity_values(entities, other_height, "Qto_WallBaseQuantities"),
              (Q{{"GrossFootprintArea", 5}, {"Width", 0.5}, {"NetVolume", 35}, {"NetSideArea", 70}, {"GrossSideArea", 70},
                 {"GrossVolume", 35}}));
    EXPECT_EQ(quantity_values(entities, unmeasured, "Qto_WallBaseQuantities"), (Q{{"NetVolume", 12}}));
    EXPECT_EQ(quantity_values(entities, covered, "Qto_CoveringBaseQuantities"), (Q{{"GrossArea", 7}}));
    EXPECT_EQ(quantity_values(entities, bare_covering, "Qto_CoveringBaseQuantities"), (Q{{"GrossArea", 6}}));
    EXPECT_EQ(quantity_values(entities, beam, "Qto_BeamBaseQuantities"),
              (Q{{"CrossSectionArea", 1}, {"OuterSurfaceArea", 8}, {"GrossSurfaceArea", 10}, {"NetSurfaceArea", 10},
                 {"GrossVolume", 3}, {"NetVolume", 3}}));
}

// An end that runs on into a neighbour has no visible face. The first half checks how such ends
// are paired, the second how the kept ends decide the surface area.
TEST(SavedMeshWriteBack, MullionsThatRunOnIntoANeighbour) {
    // An upright mullion between two heights. Both caps are 0.1 and the sides 1.2 whatever its
    // length, so the areas expected below can be added up directly.
    const auto mullion = [](en::EntityIndex entity, double from, double to, std::optional<sm::KeptEnds> kept = std::nullopt) {
        sm::MemberMesh m;
        m.entity = entity;
        m.first_end = {0, 0, from};
        m.second_end = {0, 0, to};
        m.axis = {0, 0, 1};
        m.cap_areas = {0.1, 0.1};
        m.prism.caps[0] = {0.1, {}, true};
        m.prism.caps[1] = {0.1, {}, true};
        m.prism.side_area = 1.2;
        m.prism.length = to - from;
        m.kept_ends = kept;
        return m;
    };
    struct Case {
        const char* name;
        std::vector<sm::MemberMesh> members;
        std::vector<std::array<bool, 2>> partners;
    };
    // A gap of 0.01 still joins two ends and 0.05 does not. In the middle case the neighbour is
    // just 0.02 long, so the long mullion does not count as continued by it.
    const std::vector<Case> cases = {
        {"meet within the joint", {mullion(0, 0, 3), mullion(1, 3.01, 6)}, {{false, true}, {true, false}}},
        // The short one runs on into the long one, not the other way round.
        {"too short beyond the joint", {mullion(0, 0, 3), mullion(1, 3.0, 3.02)}, {{false, false}, {true, false}}},
        {"apart", {mullion(0, 0, 3), mullion(1, 3.05, 6)}, {{false, false}, {false, false}}},
    };
    for (const auto& c : cases) EXPECT_EQ(sm::partner_ends(c.members), c.partners) << c.name;
    // More than 64 ends in one cell: that cell is not searched, and the
    // stop is noted.
    std::vector<sm::MemberMesh> crowd;
    // 33 mullions with two ends each put 66 ends close together, just over the limit of 64. The
    // one added afterwards lies away from them at 3 to 6.
    for (en::EntityIndex k = 0; k < 33; ++k) crowd.push_back(mullion(k, 0, 0.05));
    crowd.push_back(mullion(33, 3, 6));
    // The notes must be open before partner_ends runs to record the stop, and closing them hands
    // over what was collected.
    auto notes = rvt::budget::Notes::open();
    const auto crowded = sm::partner_ends(crowd);
    EXPECT_EQ(std::move(notes).close(), (rvt::budget::Stops{{"mullion_end_cells", 1}}));
    EXPECT_EQ(crowded[0], (std::array<bool, 2>{false, false}));

    // The first mullion keeps its first end face and runs on at its second:
    // its area is the sides and one cap; the second keeps no end face.
    std::vector<en::IfcEntity> entities;
    entities.push_back(element({"IFCMEMBER", "1"}));
    entities.push_back(quantities(0, "Qto_MemberBaseQuantities", {}));
    entities.push_back(element({"IFCMEMBER", "2"}));
    entities.push_back(quantities(2, "Qto_MemberBaseQuantities", {}));
    sm::SavedMeshPassState state{{}, {}, {}, {}, {}, entities};
    // The entity positions are 0 and 2 because each member is followed by its quantity set. The
    // areas come to 1.2 + 0.1 = 1.3 for the first and 1.2 for the second.
    state.member_meshes = {mullion(0, 0, 3, sm::KeptEnds{true, false, 1}), mullion(2, 3.01, 6, sm::KeptEnds{false, false, 0})};
    sm::write_back(state);
    EXPECT_NEAR(quantity_values(entities, 0, "Qto_MemberBaseQuantities").at("NetSurfaceArea"), 1.3, 1e-12);
    EXPECT_NEAR(quantity_values(entities, 2, "Qto_MemberBaseQuantities").at("NetSurfaceArea"), 1.2, 1e-12);
}

// One polymesh node per face, as the saved graphics of one element.
rvt::research::native_graph_reads::Record graphics_record(std::uint64_t id, const std::vector<Primitive>& faces) {
    using namespace sgf;
    // The graph is built from the root down, but links are set only once both ends exist: first
    // each mesh to its topology, then the root to the collected meshes. The finished graph is
    // moved out of the builder at the end.
    Builder b;
    const auto root = b.add("GElement");
    std::vector<std::size_t> nodes;
    for (const auto& face : faces) {
        const auto mesh = b.add("GPolyMesh");
        std::vector<Fv> points, facets;
        for (const auto& p : face.points) points.push_back(nums({p[0], p[1], p[2]}));
        for (const auto& t : face.triangles) facets.push_back(list({u(t[0]), u(t[1]), u(t[2])}));
        const auto topology = b.add("FacetedTopology0", {{"m_pointsArr", list(std::move(points))},
                                                         {"m_normalsArr", list({})},
                                                         {"m_normalsFlag", u(0)},
                                                         {"m_facetsArr", list(std::move(facets))}});
        b.set(mesh, {{"m_pFacetedTopology", b.ptr(mesh, topology)}, {"m_interiorGStyleID", i(-1)}, {"m_materialID", i(-1)}});
        nodes.push_back(mesh);
    }
    b.set(root, {{"m_subNodes", b.ptrs(root, nodes)}});
    rvt::research::native_graph_reads::Record r;
    r.element_id = id;
    r.class_name = "SWall";
    r.graph = std::move(b.g);
    return r;
}

// The same window wall as in the batch test, now turned by 0.5 and moved to (100, 50). Getting the
// same 71, 80 and 35.5 shows that mesh and opening are both brought back to the wall's own axes
// before measuring.
TEST(SavedMeshPass, AWallWithAWindowIsMeasuredOnItsSavedMesh) {
    rvt::ifc::IfcModel model;
    model.entities.push_back(element({"IFCWALL", "10", en::Point3{100, 50, 0}, 0.5, en::Extrusion::rectangle(10, 0.5, 8)}));
    model.entities.push_back(element({"IFCWINDOW", "11", en::Point3{0, 0, 0}, 0.5, en::Extrusion::rectangle(3, 0.5, 3), {}, 0}));
    model.entities.push_back(quantities(0, "Qto_WallBaseQuantities", {volume("NetVolume", 40), length("Width", 0.5)}));
    // The window stands at x = 4.5 along the wall, its sill at 2.
    auto& window = std::get<en::Element>(model.entities[1].value);
    window.location = en::Point3{100 + 4.5 * std::cos(0.5), 50 + 4.5 * std::sin(0.5), 0};
    // The opening is 3 wide around 4.5, so it spans 3 to 6 along the wall. The last value moves it
    // 0.25 across, to the middle of the thickness, where a depth of 0.7 reaches from -0.1 to 0.6.
    model.opening_cuts[1] = en::OpeningCut{std::pair{2.0, 3.0}, 3, 0.7, 0, 0.25};

    ngf::FakeWalk walk;
    walk.records.push_back(graphics_record(10, placed(window_wall(), 0.5, {100, 50, 0})));
    auto file = ngf::small_file();
    const auto outcome = sm::attach_with_walk(file, model, false, {}, walk.walk());
    ASSERT_TRUE(outcome) << outcome.error().text();
    // The wall is no candidate for a new body, yet it is still measured; the two are independent.
    EXPECT_EQ(outcome->candidates, 0u);
    const auto q = quantity_values(model.entities, 0, "Qto_WallBaseQuantities");
    ASSERT_EQ(q.size(), 6u);
    EXPECT_EQ(q.at("Height"), 8);  // the mesh is as high as the box
    // The tolerance is wider than in the batch test because the points have been turned and moved
    // far from the origin and back, which costs some digits.
    EXPECT_NEAR(q.at("NetVolume"), 35.5, 1e-6);
    EXPECT_NEAR(q.at("NetSideArea"), 71, 1e-6);
    EXPECT_NEAR(q.at("GrossSideArea"), 80, 1e-6);
    EXPECT_NEAR(q.at("GrossVolume"), 40, 1e-6);
    EXPECT_EQ(q.at("Width"), 0.5);
}

}  // namespace
