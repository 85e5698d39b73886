/*
 * Checks how elements drawn as boxes get the mesh saved for them, or keep the box with a reason.
 * Two tests run attach_with_walk on object graphs from cube_graph, which Walk hands over by
 * element id; two others pass ready meshes to accept with a state filled by hand, and the last
 * calls the small helpers directly. element gives its bodies a quarter turn about the vertical, so
 * a local box of 3 by 0.5 measures 0.5 by 3 in the world, and the mesh sizes depend on it. Results
 * are read back from the element's solid and from its property set, where BodySource,
 * SavedMeshPartial and SavedMeshRefusal tell what happened.
 */
#include "rvt/ifc/saved_mesh_pass.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rvt/ifc/tests/saved_face_fixture.hpp"
#include "rvt/ifc/tests/step_checker.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"
#include "rvt/research/tests/saved_graphics_fixture.hpp"

namespace sm = rvt::ifc::saved_meshes;
namespace nd = rvt::research::native_document;
namespace en = rvt::ifc::entities;
using namespace saved_graphics_fixture;

namespace {

// A unit cube of twelve faceted triangles at `at`, as one owner's graph.
ObjectGraph cube_graph(std::array<double, 3> at, std::array<double, 3> size) {
    // The objects are added as root, mesh, topology. A later test reads the points and facets back
    // from index 2, so this order must stay.
    Builder b;
    const auto root = b.add("GElement");
    const auto mesh = b.add("GPolyMesh");
    std::vector<Fv> points;
    // The three low bits of k choose the near or far side in x, y and z: corner 5 is binary 101,
    // far in x, near in y, far in z.
    for (int k = 0; k < 8; ++k)
        points.push_back(nums({at[0] + size[0] * (k & 1), at[1] + size[1] * ((k >> 1) & 1), at[2] + size[2] * ((k >> 2) & 1)}));
    // All twelve are wound outwards. For {0, 2, 1} on the bottom, the edges run along y and then
    // x, and their cross product points down.
    const std::vector<std::array<int, 3>> faces = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                                    {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    std::vector<Fv> facets;
    for (const auto& f : faces) facets.push_back(list({u(f[0]), u(f[1]), u(f[2])}));
    const auto topology = b.add("FacetedTopology0", {{"m_pointsArr", list(std::move(points))},
                                                     {"m_normalsArr", list({})},
                                                     {"m_normalsFlag", u(0)},
                                                     {"m_facetsArr", list(std::move(facets))}});
    // The links can be set only now, when both the mesh and the topology exist to be pointed at.
    b.set(mesh, {{"m_pFacetedTopology", b.ptr(mesh, topology)}, {"m_interiorGStyleID", i(-1)}, {"m_materialID", i(-1)}});
    b.set(root, {{"m_subNodes", b.ptrs(root, {mesh})}});
    return std::move(b.g);
}

// The default body source names a box, which is what makes the element one to be replaced. Passing
// no location gives the case that is refused for lacking one.
en::IfcEntity element(std::string cls, std::optional<std::string> tag, std::string body = "partition_family_instance_oriented_box",
                      std::optional<en::Point3> location = en::Point3{10, 20, 0}) {
    en::Element e;
    e.class_name = std::move(cls);
    e.tag = std::move(tag);
    e.location = location;
    // Without this turn a mesh left in world directions could pass the checks on the local
    // extents.
    e.rotation = M_PI / 2;
    e.profile = en::Extrusion::rectangle(3, 0.5, 7);
    // ProfileSource is there to be removed: a meshed element must no longer carry it.
    e.property_set = en::PropertySet{"Revit", {{"BodySource", en::PropertyValue::Text(std::move(body))},
                                               {"ProfileSource", en::PropertyValue::Text("box")}}};
    return en::IfcEntity{std::move(e)};
}

// The entity must be an Element, as the pointer is not checked. The reference holds only while the
// entity list is not resized.
const en::Element& at(const rvt::ifc::IfcModel& m, std::size_t i) { return *m.entities[i].as<en::Element>(); }

// Gives no value for a missing property, which the checks use to tell "no note" from a note. The
// property set itself must exist.
std::optional<std::string> property(const en::Element& e, std::string_view name) {
    for (const auto& p : e.property_set->properties)
        if (p.name == name) return p.value.text;
    return std::nullopt;
}

// Supplies records from memory in place of a walk through the file, whose argument goes unused.
// The returned function captures this object by pointer, so the Walk must outlive it.
struct Walk {
    std::vector<nd::Record> records;
    rvt::research::native_graph_reads::RecordWalk walk() {
        return [this](rvt::RevitFile&, const nd::Options& o, const nd::Visitor& visit)
                   -> std::expected<nd::Summary, rvt::error::Error> {
            // Records go out in the order they were added, and those whose id was not asked for
            // are held back.
            for (const auto& r : records)
                if (o.ids.contains(r.element_id)) visit(r);
            return nd::Summary{};
        };
    }
    void add(std::uint64_t id, ObjectGraph g) {
        nd::Record r;
        r.element_id = id;
        r.graph = std::move(g);
        records.push_back(std::move(r));
    }
};

TEST(SavedMeshPass, WritesADoorAsItsSavedMesh) {
    rvt::ifc::IfcModel model;
    model.entities.push_back(element("IFCDOOR", "42"));
    // The plus sign is part of the test: the tag is read as id 43, and the refusal is the missing
    // graphics and not the tag.
    model.entities.push_back(element("IFCWINDOW", "+43"));                         // no saved graphics
    model.entities.push_back(element("IFCFURNISHINGELEMENT", "44"));               // out of scope below
    model.entities.push_back(element("IFCDOOR", "45", "partition_beam_axis"));     // not a box: no note
    model.entities.push_back(element("IFCDOOR", "46", "partition_element_record_bbox", std::nullopt));
    model.entities.push_back(element("IFCWINDOW", "47"));
    model.entities.push_back(element("IFCWINDOW", "47"));                          // shares its id
    Walk walk;
    walk.add(42, cube_graph({10, 20, 0}, {0.5, 3, 7}));
    // Element 47 does have graphics, so its refusal can come only from the two entities that share
    // the id.
    walk.add(47, cube_graph({0, 0, 0}, {1, 1, 1}));
    auto file = partition_fixture::open_file({});
    const auto outcome = sm::attach_with_walk(file, model, false, {}, walk.walk());
    ASSERT_TRUE(outcome) << outcome.error().text();
    EXPECT_EQ(outcome->candidates, 5u);
    EXPECT_EQ(outcome->meshed, 1u);
    EXPECT_EQ(outcome->triangles, 12u);

    const auto& door = at(model, 0);
    ASSERT_TRUE(door.solid);
    const auto* mesh = std::get_if<en::SolidShape::TriangulatedMesh>(&door.solid->shape);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->triangles.size(), 12u);
    // In the door's own system: turned a quarter about the vertical.
    double xmax = -1, ymax = -1;
    // The far corner lies 0.5 along x and 3 along y from the door's location. Turned back by a
    // quarter this becomes (3, -0.5), so the local mesh runs from 0 to 3 in x and from -0.5 to 0
    // in y.
    for (const auto& p : mesh->vertices) xmax = std::max(xmax, p.x), ymax = std::max(ymax, p.y);
    EXPECT_NEAR(xmax, 3, 1e-12);
    EXPECT_NEAR(ymax, 0, 1e-12);
    EXPECT_EQ(property(door, "BodySource"), "saved_graphics_mesh");
    EXPECT_FALSE(property(door, "ProfileSource"));
    EXPECT_FALSE(property(door, "SavedMeshRefusal"));

    EXPECT_EQ(property(at(model, 1), "SavedMeshRefusal"), "no_saved_graphics");
    EXPECT_EQ(property(at(model, 2), "SavedMeshRefusal"), "no_saved_graphics");
    // Element 45 has no record in the walk either, but its body source is not a box, and so
    // nothing is noted.
    EXPECT_FALSE(property(at(model, 3), "SavedMeshRefusal"));
    EXPECT_EQ(property(at(model, 4), "SavedMeshRefusal"), "not_a_candidate: no_location");
    EXPECT_EQ(property(at(model, 5), "SavedMeshRefusal"), "element_id_shared");
    EXPECT_EQ(property(at(model, 6), "SavedMeshRefusal"), "element_id_shared");

    const std::string step = rvt::ifc::testing::write_model(model);
    EXPECT_NE(step.find("IFCTRIANGULATEDFACESET"), std::string::npos);
    EXPECT_NE(step.find("'saved_graphics_mesh'"), std::string::npos);

    // Doors and windows only: the rest are out of scope.
    rvt::ifc::IfcModel scoped;
    scoped.entities.push_back(element("IFCFURNISHINGELEMENT", "44"));
    // The same class and id gave "no_saved_graphics" above with the scope flag off. With it on,
    // the class is the reason given, although the walk still has no record for 44.
    ASSERT_TRUE(sm::attach_with_walk(file, scoped, true, {}, walk.walk()));
    EXPECT_EQ(property(at(scoped, 0), "SavedMeshRefusal"), "not_a_candidate: class_not_in_scope");
}

// A project of many doors: the meshing runs on one worker per processor,
// and every door still gets its own mesh, in its own frame.
TEST(SavedMeshPass, ManyDoorsMeshOnTheWorkerThreads) {
    constexpr int kDoors = 96;
    rvt::ifc::IfcModel model;
    Walk walk;
    for (int k = 0; k < kDoors; ++k) {
        // Doors stand 10 apart so that a mix-up shows. The mesh of door 5 in the frame of door 4
        // would lie between -10.5 and -10 in local y, and ymax would stay at -1 instead of
        // reaching 0.
        const double x = 10.0 * k;
        model.entities.push_back(element("IFCDOOR", std::to_string(100 + k), "partition_family_instance_oriented_box",
                                         en::Point3{x, 20, 0}));
        walk.add(static_cast<std::uint64_t>(100 + k), cube_graph({x, 20, 0}, {0.5, 3, 7}));
    }
    auto file = partition_fixture::open_file({});
    const auto outcome = sm::attach_with_walk(file, model, false, {}, walk.walk());
    ASSERT_TRUE(outcome) << outcome.error().text();
    EXPECT_EQ(outcome->meshed, static_cast<std::uint64_t>(kDoors));
    EXPECT_EQ(outcome->triangles, 12u * kDoors);
    for (int k = 0; k < kDoors; ++k) {
        SCOPED_TRACE(k);
        const auto& door = at(model, static_cast<std::size_t>(k));
        ASSERT_TRUE(door.solid);
        const auto* mesh = std::get_if<en::SolidShape::TriangulatedMesh>(&door.solid->shape);
        ASSERT_TRUE(mesh);
        double xmax = -1, ymax = -1;
        for (const auto& p : mesh->vertices) xmax = std::max(xmax, p.x), ymax = std::max(ymax, p.y);
        EXPECT_NEAR(xmax, 3, 1e-12);
        EXPECT_NEAR(ymax, 0, 1e-12);
        EXPECT_EQ(property(door, "BodySource"), "saved_graphics_mesh");
    }
}

TEST(SavedMeshPass, PartialMeshesAndCollapsedProfiles) {
    // Makes what the pass would get from decoding, so that issues and the collapsed flag can be
    // set freely without a graph that causes them.
    const auto saved = [](std::uint64_t id, std::vector<std::string> issues, std::array<double, 3> size, bool collapsed = false) {
        sm::SavedElement e;
        e.element_id = id;
        rvt::research::native_saved_graphics::Primitive p;
        // Object 2 is the topology, the third object that cube_graph adds; its points and facets
        // are copied into a plain primitive.
        const auto g = cube_graph({10, 20, 0}, size);
        // The cube's twelve triangles as one primitive.
        const auto* pts = g.objects[2].value["m_pointsArr"].as_list();
        for (const auto& q : *pts) p.points.push_back({*q.as_list()->at(0).as_f64(), *q.as_list()->at(1).as_f64(), *q.as_list()->at(2).as_f64()});
        for (const auto& f : *g.objects[2].value["m_facetsArr"].as_list())
            p.triangles.push_back({static_cast<std::uint32_t>(*f.as_list()->at(0).as_u64()),
                                   static_cast<std::uint32_t>(*f.as_list()->at(1).as_u64()),
                                   static_cast<std::uint32_t>(*f.as_list()->at(2).as_u64())});
        e.meshes.primitives.push_back(p);
        e.meshes.issues = std::move(issues);
        e.meshes.collapsed_ruled_profile = collapsed;
        return e;
    };
    struct Case {
        const char* name;
        std::string cls;
        std::vector<std::string> issues;
        std::array<double, 3> size;  // world extents; the box is 3 x 0.5 x 7 turned a quarter
        bool collapsed;
        std::optional<std::string> refusal;
        std::optional<std::string> partial;
    };
    // The "object 12: " in front must not appear in the note, which starts at "unsupported
    // surface".
    const std::string issue = "object 12: unsupported surface Torus";
    // The box measures 0.5 by 3 by 7 in the world. A partial door mesh may exceed it somewhat: a
    // height of 8.7 passes, 1.243 times the box, and 8.8 fails, 1.257 times. The plan sizes may
    // also be exchanged, as in the swapped case. A wall is refused even when its partial mesh fits
    // exactly, and the harmless issue leaves no note at all.
    const std::vector<Case> cases = {
        {"harmless", "IFCDOOR", {"object 3: nested detail-family filter requires view semantics"}, {0.5, 3, 7}, false,
         std::nullopt, std::nullopt},
        {"partial within the box", "IFCDOOR", {issue}, {0.62, 3.7, 8.7}, false, std::nullopt,
         "partial: unsupported surface Torus"},
        {"partial swapped", "IFCDOOR", {issue}, {3, 0.5, 7}, false, std::nullopt, "partial: unsupported surface Torus"},
        {"partial too tall", "IFCDOOR", {issue}, {0.5, 3, 8.8}, false, "partial: unsupported surface Torus", std::nullopt},
        {"partial wall", "IFCWALL", {issue}, {0.5, 3, 7}, false, "partial: unsupported surface Torus", std::nullopt},
        {"collapsed", "IFCDOOR", {}, {0.5, 3, 7}, true, "collapsed ruled profile outside the measured duct fittings",
         std::nullopt},
    };
    for (const auto& c : cases) {
        rvt::ifc::IfcModel model;
        model.entities.push_back(element(c.cls, "42"));
        // The first member maps element id 42 to entity index 0. The last one refers to the
        // model's own entities, so accept changes the model directly, and the model has to outlive
        // the state.
        sm::SavedMeshPassState state{{{42, {0}}}, {}, {}, {}, {}, model.entities};
        sm::accept(state, saved(42, c.issues, c.size, c.collapsed));
        EXPECT_TRUE(state.graphics_seen.contains(42)) << c.name;
        // accept only collects refusals in the state; the property appears on the element through
        // note_refusal. Without this loop the refused cases would show no note.
        for (auto& [i, text] : state.refusals) sm::note_refusal(model.entities, i, text);
        const auto& e = at(model, 0);
        EXPECT_EQ(property(e, "SavedMeshRefusal"), c.refusal) << c.name;
        EXPECT_EQ(property(e, "SavedMeshPartial"), c.partial) << c.name;
        EXPECT_EQ(e.solid.has_value(), !c.refusal) << c.name;
        EXPECT_EQ(state.outcome.refused, c.refusal ? 1u : 0u) << c.name;
    }
    // A duct fitting keeps its collapsed profile.
    rvt::ifc::IfcModel model;
    model.entities.push_back(element("IFCDUCTFITTING", "42"));
    // The door above is refused with the same collapsed mesh. Two things differ here: the class,
    // and the number given for element 42 in the state's third member.
    sm::SavedMeshPassState state{{{42, {0}}}, {}, {{42, -2008010}}, {}, {}, model.entities};
    sm::accept(state, saved(42, {}, {0.5, 3, 7}, true));
    EXPECT_TRUE(at(model, 0).solid);
}

// A face the meshing left without a mesh, and that is no recognised empty
// trim, makes the graphics partial although no issue was written: the
// body says so, or stays a box with the reason.
TEST(SavedMeshPass, AFaceLeftWithoutAMeshIsPartial) {
    const auto saved = [](std::uint64_t unqualified, std::uint64_t qualified) {
        sm::SavedElement e;
        e.element_id = 42;
        // The box is centred on the element's location (10, 20) and measures 0.5 by 3 by 7, just
        // the size of the element's turned box, so size cannot be the reason for a refusal. The
        // issue list stays empty, which leaves the count of faces as the sole sign of a gap.
        for (auto& face : saved_face_fixture::box({9.75, 18.5, 0}, {10.25, 21.5, 7})) e.meshes.primitives.push_back(std::move(face));
        e.meshes.unqualified_empty_faces = unqualified;
        e.meshes.qualified_empty_faces = qualified;
        e.status = unqualified ? "partial_saved_graphics" : "decoded_saved_graphics";
        return e;
    };
    const std::string note = "partial: face without edge loops that is no empty trim";
    // One face and two faces lead to the same text, as the count is not part of it. Faces
    // recognised as empty trims do not make a mesh partial, however many there are.
    struct Case {
        const char* name;
        std::string cls;
        std::uint64_t unqualified, qualified;
        std::optional<std::string> refusal, partial;
    } cases[] = {
        {"door: the mesh stands for its box", "IFCDOOR", 1, 0, std::nullopt, note},
        {"wall: the box stays", "IFCWALL", 2, 0, note, std::nullopt},
        {"empty trims alone", "IFCDOOR", 0, 3, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rvt::ifc::IfcModel model;
        model.entities.push_back(element(c.cls, "42"));
        sm::SavedMeshPassState state{{{42, {0}}}, {}, {}, {}, {}, model.entities};
        sm::accept(state, saved(c.unqualified, c.qualified));
        for (auto& [i, text] : state.refusals) sm::note_refusal(model.entities, i, text);
        const auto& e = at(model, 0);
        EXPECT_EQ(property(e, "SavedMeshRefusal"), c.refusal);
        EXPECT_EQ(property(e, "SavedMeshPartial"), c.partial);
        EXPECT_EQ(e.solid.has_value(), !c.refusal);
    }
}

TEST(SavedMeshPass, TagsNotesAndLocalMeshes) {
    // The rest of the tag after an optional plus must be digits, with at least one. The largest
    // 64-bit value is still read, and one more gives no id instead of wrapping round to 0.
    const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> tags = {
        {"+42", 42}, {"42", 42}, {"42a", std::nullopt}, {"-1", std::nullopt}, {"+", std::nullopt}, {"", std::nullopt},
        {"18446744073709551615", 18446744073709551615ull}, {"18446744073709551616", std::nullopt}};
    for (const auto& [tag, id] : tags) EXPECT_EQ(sm::tag_element_id(tag), id) << tag;

    const std::vector<std::string> notes = {"object 3: unsupported surface 12", "object 9: unsupported surface 77",
                                            "no colon 5", "object 4: surface-bearing component requires qualified owner/view visibility"};
    // The "object N: " part is cut off and digits become "#", which makes the surfaces 12 and 77
    // the same reason, listed once. The text without a colon is kept whole and comes first
    // although it was third, and the visibility note is left out.
    EXPECT_EQ(sm::partial_refusal(notes), "partial: no colon #; unsupported surface ##");
    // With the harmless note alone there is nothing to report, the same answer as for an empty
    // list.
    EXPECT_EQ(sm::partial_refusal(std::span(notes).subspan(3)), std::nullopt);
    EXPECT_EQ(sm::partial_refusal({}), std::nullopt);

    rvt::research::native_saved_graphics::Primitive p;
    p.points = {{5, 7, 3}, {6, 7, 3}, {5, 8, 3}};
    // The second triangle names point 3, but there are only the points 0 to 2, so it is expected
    // to be dropped.
    p.triangles = {{0, 1, 2}, {0, 1, 3}};
    // Point (5, 8, 3) less the origin (5, 7, 1) is (0, 1, 2). Turned back by a quarter it becomes
    // (1, 0, 2); the height takes no part in the turn, so it can be compared exactly.
    const auto mesh = sm::local_mesh(std::span(&p, 1), {5, 7, 1}, M_PI / 2);
    ASSERT_EQ(mesh.points.size(), 3u);
    EXPECT_NEAR(mesh.points[2].x, 1, 1e-15);
    EXPECT_NEAR(mesh.points[2].y, 0, 1e-15);
    EXPECT_EQ(mesh.points[2].z, 2);
    EXPECT_EQ(mesh.triangles, (std::vector<rvt::ifc::body_geometry::Triangle>{{0, 1, 2}}));
    EXPECT_TRUE(sm::local_mesh({}, {0, 0, 0}, std::nullopt).points.empty());
}

}  // namespace
