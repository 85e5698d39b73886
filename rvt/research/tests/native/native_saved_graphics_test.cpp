/*
 * Builds small object graphs in memory and checks what the saved-graphics reader makes of them:
 * triangles, placements and issue strings in one half, the judgement of faces without trim loops
 * in the other. polymesh_graph encodes a Mesh description as a graph, the mesh helper runs
 * graphics_impl on it, and the tests compare the output exactly. Object indices follow the order
 * of add calls and appear in expected messages, so adding a node earlier in a builder shifts those
 * expectations. EmptyFace supplies the graphs for the empty-face checks, and the last test passes
 * one through the mesh helper to join both halves.
 */
#include "rvt/research/native_saved_graphics.hpp"

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rvt/research/native_empty_faces.hpp"
#include "rvt/research/tests/saved_graphics_fixture.hpp"

namespace sg = rvt::research::native_saved_graphics;
namespace ef = rvt::research::native_empty_faces;
using namespace saved_graphics_fixture;
using sg::Point3;

namespace {

// Input for polymesh_graph. The defaults describe a valid mesh of two triangles, so a test changes
// only what it is about. Facet {0, 1, 2} winds to +z, and {0, 3, 1} winds to +y because (0,0,1) x
// (1,0,0) = (0,1,0).
struct Mesh {
    std::vector<std::array<double, 3>> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<std::vector<std::uint64_t>> facets = {{0, 1, 2}, {0, 3, 1}};
    // Empty by default, which goes with binding 0: the expected normals then come from the
    // winding. The legacy cases pair binding 2 with one stored normal per facet.
    std::vector<std::array<double, 3>> normals;
    std::string topology = "FacetedTopology0";
    std::uint64_t binding = 0;
    Fv style = id(7);
    Fv material = id(3);
};

Fv points_value(const std::vector<std::array<double, 3>>& ps) {
    std::vector<Fv> out;
    for (const auto& p : ps) out.push_back(nums({p[0], p[1], p[2]}));
    return list(std::move(out));
}

// Completes the "GInstance" at `inst` (its info already set) to embed `target`.
void link_instance(Builder& b, std::size_t inst, std::size_t target) {
    // Read before the set call and listed again in it, so the instance still has its info
    // afterwards.
    const Fv info = b.g.objects[inst].value["m_instanceInfo"];
    b.set(inst, {{"m_bHasScale", flag(false)},
                 {"m_resolveSymInView", flag(false)},
                 {"m_forbiddenTarget", obj({{"m_targets", u(0)}})},
                 {"m_instanceInfo", info},
                 {"m_oEmbeddedSymbolGRep", b.ptr(inst, target)}});
}

// A root group holding one "GPolyMesh", placed by nested embedded
// instances with `transforms`, outermost first.
Builder polymesh_graph(const Mesh& m, std::vector<Fv> transforms = {}) {
    Builder b;
    // The root is added first and so is object 0. Without transforms the mesh is object 1; each
    // transform puts an instance and its info before it, so two transforms make it object 5.
    const auto root = b.add("GElement");
    std::vector<std::size_t> instances;
    for (auto& t : transforms) {
        const auto inst = b.add("GInstance");
        const auto info = b.add("InstanceInfo", {{"m_GRepId", u(0)}, {"m_Trf", std::move(t)}});
        // Only the info can be set in this pass, because the node to embed has not been added yet.
        // link_instance fills in the rest once all indices are known.
        b.set(inst, {{"m_instanceInfo", b.ptr(inst, info)}});
        instances.push_back(inst);
    }
    const auto mesh = b.add("GPolyMesh");
    b.set(root, {{"m_subNodes", b.ptrs(root, {instances.empty() ? mesh : instances[0]})}});
    // Forms a chain in which each instance embeds the next and the last embeds the mesh. With no
    // transforms the loop does nothing and the root points straight at the mesh.
    for (std::size_t k = 0; k < instances.size(); ++k)
        link_instance(b, instances[k], k + 1 < instances.size() ? instances[k + 1] : mesh);
    std::vector<Fv> facets;
    for (const auto& f : m.facets) {
        std::vector<Fv> idx;
        for (const auto k : f) idx.push_back(u(k));
        facets.push_back(list(std::move(idx)));
    }
    // The topology name becomes the class name of the object, so a test can switch the kind of
    // topology without changing how the fields are laid out.
    const auto topology = b.add(m.topology, {{"m_pointsArr", points_value(m.points)},
                                             {"m_normalsArr", points_value(m.normals)},
                                             {"m_normalsFlag", u(m.binding)},
                                             {"m_facetsArr", list(std::move(facets))}});
    b.set(mesh, {{"m_GInfo", ginfo(0, 12)},
                 {"m_pFacetedTopology", b.ptr(mesh, topology)},
                 {"m_interiorGStyleID", m.style},
                 {"m_materialID", m.material}});
    return b;
}

// Runs graphics_impl on the builder's graph. An empty graph_of is replaced by a lookup that finds
// no graph for any id, so tests without outside symbols can leave it out.
sg::GraphicsMeshes mesh(const Builder& b, bool legacy = false, const sg::GraphOf& graph_of = {}) {
    const sg::GraphOf none = [](std::uint64_t) -> const ObjectGraph* { return nullptr; };
    return sg::graphics_impl(b.g, graph_of ? graph_of : none, 3, false, false, legacy);
}

TEST(SavedGraphics, FacetedMeshesBecomeUnsharedTriangles) {
    const auto out = mesh(polymesh_graph(Mesh{}));
    // The streamed text is evaluated only when the assertion fails, which means issues[0] is read
    // only if there is an issue.
    ASSERT_TRUE(out.issues.empty()) << out.issues[0];
    ASSERT_EQ(out.primitives.size(), 1u);
    const auto& p = out.primitives[0];
    // Four stored points become six, since each facet gets its own copies. The second facet {0, 3,
    // 1} therefore turns into points 3, 4 and 5, which lets the shared corners carry +z for one
    // triangle and +y for the other.
    EXPECT_EQ(p.points, (std::vector<Point3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}}));
    EXPECT_EQ(p.normals, (std::vector<Point3>{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}));
    EXPECT_EQ(p.triangles, (std::vector<sg::Triangle>{{0, 1, 2}, {3, 4, 5}}));
    EXPECT_EQ(p.material, 3);
    EXPECT_EQ(p.style, 7);
    EXPECT_EQ(p.tag, 12);
    // The node is the index of the mesh object in the graph. The owner stays empty because no
    // symbol graph was looked up on the way.
    EXPECT_EQ(p.node, 1u);
    EXPECT_FALSE(p.owner);
}

TEST(SavedGraphics, FacetedMeshRefusalsBecomeIssues) {
    struct Case {
        const char* name;
        Mesh mesh;
        bool legacy;
        std::string message;
    };
    std::vector<Case> cases;
    // Applies one change to a fresh default Mesh, so no case inherits the damage of another.
    const auto with = [](auto f) {
        Mesh m;
        f(m);
        return m;
    };
    // Only the second facet is damaged, yet the loop below expects no primitives: one bad facet
    // drops the whole mesh rather than leaving a partial one.
    cases.push_back({"zero area", with([](Mesh& m) { m.facets[1] = {0, 1, 1}; }), false, "invalid transformed normal"});
    cases.push_back({"topology 9 needs legacy", with([](Mesh& m) { m.topology = "FacetedTopology9", m.binding = 2; }), false,
                     "unsupported faceted topology"});
    // The second facet winds to +y but its stored normal is +z, so the mesh is refused even though
    // the first normal agrees.
    cases.push_back({"legacy normals off winding",
                     with([](Mesh& m) { m.topology = "FacetedTopology9", m.binding = 2, m.normals = {{0, 0, 1}, {0, 0, 1}}; }),
                     true, "stored normals do not follow the winding"});
    cases.push_back({"binding", with([](Mesh& m) { m.binding = 1; }), false, "unsupported normal binding"});
    cases.push_back({"cardinality", with([](Mesh& m) { m.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}; }), false,
                     "unsupported normal cardinality"});
    // Index 4 is the first one past the four points. The next case uses 2^32, which fails earlier,
    // on the narrowing conversion, and so has a different message.
    cases.push_back({"bounds", with([](Mesh& m) { m.facets[0] = {0, 1, 4}; }), false, "facet index bounds"});
    cases.push_back({"32 bits", with([](Mesh& m) { m.facets[0] = {0, 1, std::uint64_t{1} << 32}; }), false,
                     "out of range integral type conversion attempted"});
    cases.push_back({"quad", with([](Mesh& m) { m.facets[0] = {0, 1, 2, 3}; }), false, "nontriangle facet"});
    cases.push_back({"style", with([](Mesh& m) { m.style = Fv::str("x"); }), false, "polymesh style: "});
    cases.push_back({"material", with([](Mesh& m) { m.material = Fv::str("x"); }), false, "polymesh material: "});
    for (const auto& c : cases) {
        const auto out = mesh(polymesh_graph(c.mesh), c.legacy);
        EXPECT_TRUE(out.primitives.empty()) << c.name;
        ASSERT_EQ(out.issues.size(), 1u) << c.name;
        // Compared as a prefix because the style and material messages go on after the colon with
        // detail that is not pinned here.
        EXPECT_TRUE(out.issues[0].starts_with("object 1: " + c.message)) << c.name << ": " << out.issues[0];
    }
    // Legacy meshes with normals along their winding pass.
    Mesh legacy;
    legacy.topology = "FacetedTopology9";
    legacy.binding = 2;
    // The first stored normal has length 2 and still passes, so only its direction counts; the
    // output normal has unit length.
    legacy.normals = {{0, 0, 2}, {0, 1, 0}};
    const auto out = mesh(polymesh_graph(legacy), true);
    ASSERT_EQ(out.primitives.size(), 1u) << out.issues[0];
    EXPECT_EQ(out.primitives[0].normals[0], (Point3{0, 0, 1}));
}

TEST(SavedGraphics, PlacementMirrorsAndRefusesSingularTransforms) {
    // The transform maps x to 5 - x, so point 1 moves from (1,0,0) to (4,0,0). Its determinant is
    // -1, which would turn the triangles inside out, so the last two indices of each are swapped
    // while the points keep their order.
    const auto mirrored = mesh(polymesh_graph(Mesh{}, {trf({-1, 0, 0, 0, 1, 0, 0, 0, 1}, {5, 0, 0})}));
    ASSERT_EQ(mirrored.primitives.size(), 1u) << mirrored.issues[0];
    const auto& p = mirrored.primitives[0];
    EXPECT_EQ(p.points[1], (Point3{4, 0, 0}));
    EXPECT_EQ(p.triangles, (std::vector<sg::Triangle>{{0, 2, 1}, {3, 5, 4}}));
    EXPECT_EQ(p.normals[3], (Point3{0, 1, 0}));

    // A squashing transform maps normals by the inverse transpose.
    const auto squashed = mesh(polymesh_graph(Mesh{}, {trf({1, 0, 0, 0, 1, 0, 0, 0, 2}, {0, 0, 0})}));
    ASSERT_EQ(squashed.primitives.size(), 1u);
    // Doubling z moves the point, but the inverse transpose would give (0,0,0.5) for the normal,
    // so the expected (0,0,1) also shows that normals are scaled back to unit length.
    EXPECT_EQ(squashed.primitives[0].points[4], (Point3{0, 0, 2}));
    EXPECT_EQ(squashed.primitives[0].normals[0], (Point3{0, 0, 1}));

    // Two nested instances whose product has determinant 1e-13.
    const double k = std::sqrt(1e-13);
    const auto singular = mesh(polymesh_graph(Mesh{}, {trf({1, 0, 0, 0, 1, 0, 0, 0, k}, {0, 0, 0}),
                                                       trf({1, 0, 0, 0, 1, 0, 0, 0, k}, {0, 0, 0})}));
    EXPECT_TRUE(singular.primitives.empty());
    // Each factor has determinant of about 3.2e-7 and only the product reaches 1e-13. The issue
    // names object 5, the mesh, rather than an instance, so the test is made on the combined
    // transform.
    EXPECT_EQ(singular.issues, std::vector<std::string>{"object 5: singular graphics transform"});
}

TEST(SavedGraphics, SymbolOwnersThatDisappearAreIssues) {
    Builder symbol = polymesh_graph(Mesh{});
    // The mesh is listed twice under the symbol's root, so one placement of the symbol yields two
    // primitives, or two issues when its graph is gone.
    symbol.set(0, {{"m_elementId", u(42)}, {"m_subNodes", symbol.ptrs(0, {1, 1})}});
    Builder b;
    const auto root = b.add("GElement");
    const auto inst = b.add("GInstance");
    // The instance embeds nothing and names symbol 42 instead, so its content has to come from the
    // graph_of callback.
    const auto info = b.add("InstanceInfo", {{"m_GRepId", u(0)},
                                             {"m_Trf", translation(0, 0, 1)},
                                             {"m_symbolId", id(42)},
                                             {"m_cda", obj({{"m_pDoc", obj({{"pointer_token", u(1)}})}})}});
    b.set(root, {{"m_subNodes", b.ptrs(root, {inst})}});
    b.set(inst, {{"m_bHasScale", flag(false)},
                 {"m_resolveSymInView", flag(false)},
                 {"m_forbiddenTarget", obj({{"m_targets", u(0)}})},
                 {"m_instanceInfo", b.ptr(inst, info)},
                 {"m_oEmbeddedSymbolGRep", null_ptr()}});
    const auto found = mesh(b, false, [&](std::uint64_t id) { return id == 42 ? &symbol.g : nullptr; });
    ASSERT_EQ(found.primitives.size(), 2u);
    EXPECT_EQ(found.primitives[0].owner, 42u);
    EXPECT_EQ(found.primitives[0].points[0], (Point3{0, 0, 1}));

    int calls = 0;
    // The first lookup succeeds and later ones return null, as if the graph vanished between
    // resolving the instance and using its content. Both primitives are dropped, with one issue
    // for each.
    const auto gone = mesh(b, false, [&](std::uint64_t) { return calls++ == 0 ? &symbol.g : nullptr; });
    EXPECT_TRUE(gone.primitives.empty());
    EXPECT_EQ(gone.issues, (std::vector<std::string>(2, "resolved graphics owner 42 disappeared")));
}

TEST(SavedGraphics, NormalsFollowWinding) {
    const std::vector<Point3> pts = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<sg::Triangle> tri = {{0, 1, 2}};
    // Angles of 0.2 and 0.05 degrees, in radians. The accepted deviation lies between them: the
    // smaller tilt passes and the larger fails.
    const double a = 0.2 * M_PI / 180, c = 0.05 * M_PI / 180;
    struct Case {
        std::vector<sg::Triangle> triangles;
        std::vector<Point3> normals;
        bool expected;
    };
    // Length is ignored, as (0,0,3) passes. Missing normals, an opposite normal, index 3 with only
    // three points and a triangle without area all give false, and so does an empty mesh, which is
    // not taken as trivially correct.
    const std::vector<Case> cases = {
        {tri, {{0, 0, 3}}, true},
        {tri, {{std::sin(c), 0, std::cos(c)}}, true},
        {tri, {{std::sin(a), 0, std::cos(a)}}, false},
        {tri, {}, false},
        {{}, {}, false},
        {tri, {{0, 0, -1}}, false},
        {{{0, 1, 3}}, {{0, 0, 1}}, false},
        {{{0, 1, 1}}, {{0, 0, 1}}, false},
    };
    for (std::size_t k = 0; k < cases.size(); ++k)
        EXPECT_EQ(sg::normals_follow_winding(pts, cases[k].triangles, cases[k].normals), cases[k].expected) << k;
}

TEST(EmptyFaces, Predicates) {
    EXPECT_FALSE(ef::is_minus_one_id(nullptr));
    const Fv minus_one = i(-1);
    EXPECT_TRUE(ef::is_minus_one_id(&minus_one));
    // The largest unsigned value has the same 64 bits as -1 but must not match, so the value's
    // kind matters as well as its bits. The id wrapper around -1 does match, just like the bare
    // signed number.
    const Fv big = u(std::numeric_limits<std::uint64_t>::max()), text = Fv::str("-1"), minus = id(-1);
    EXPECT_FALSE(ef::is_minus_one_id(&big));
    EXPECT_FALSE(ef::is_minus_one_id(&text));
    EXPECT_TRUE(ef::is_minus_one_id(&minus));

    // A null pointer is an object whose pointer_token is an unsigned zero. A signed zero does not
    // count, nor does a bare 0, and with a duplicated field the 5 that comes first is not
    // overridden by the later 0.
    const Fv null = null_ptr(), signed_zero = obj({{"pointer_token", i(0)}}),
             second = obj({{"pointer_token", u(5)}, {"pointer_token", u(0)}}), number = u(0);
    EXPECT_TRUE(ef::is_null_pointer(&null));
    EXPECT_FALSE(ef::is_null_pointer(&signed_zero));
    EXPECT_FALSE(ef::is_null_pointer(&second));
    EXPECT_FALSE(ef::is_null_pointer(&number));
    EXPECT_FALSE(ef::is_null_pointer(nullptr));

    const auto envelope = [](Fv corners) { return obj({{"m_Envelope", obj({{"m_corners", std::move(corners)}})}}); };
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Fv corners;
        bool expected;
    };
    // Exactly two corners of two finite numbers each are needed, with the second strictly greater
    // on both axes: {0,0} to {1,0} fails for its zero extent. Integers are accepted as
    // coordinates, but the string "1" is not.
    const std::vector<Case> cases = {
        {list({nums({0, 0}), nums({1, 1})}), true},
        {list({list({u(0), i(-1)}), nums({1, 1})}), true},
        {list({nums({0, 0}), nums({1, 0})}), false},
        {list({nums({0, 0}), nums({1, inf})}), false},
        {list({nums({0, 0}), nums({1, 1}), nums({2, 2})}), false},
        {list({nums({0, 0, 0}), nums({1, 1, 1})}), false},
        {list({nums({0, 0}), list({f(1), Fv::str("1")})}), false},
    };
    for (std::size_t k = 0; k < cases.size(); ++k)
        EXPECT_EQ(ef::ordered_finite_envelope(envelope(cases[k].corners)), cases[k].expected) << k;
    EXPECT_FALSE(ef::ordered_finite_envelope(u(1)));
}

// A face without loops with the full empty-trim signature on a bounded plane.
struct EmptyFace {
    Builder b;
    std::size_t face = 0;
    std::size_t plane = 0;
    // The surface class is a parameter so that a test can vary it alone; the envelope and the face
    // fields stay the same.
    explicit EmptyFace(std::string surface = "Plane") {
        face = b.add("Face");
        plane = b.add(std::move(surface), {{"m_Envelope", obj({{"m_corners", list({nums({0, 0}), nums({1, 1})})}})}});
        b.set(face, {{"m_GInfo", ginfo(33284)},
                     {"m_faceFlags_v9", u(6)},
                     {"m_faceRegions", list({})},
                     {"m_renderStyleId", i(-1)},
                     {"m_pFirstLoop", null_ptr()},
                     {"m_pGFilling", null_ptr()},
                     {"m_oBackgroundFilling", null_ptr()},
                     {"m_pSurf", b.ptr(face, plane)}});
    }
    // An edge naming the face, with its links.
    std::size_t edge(Fv next, Fv prev) {
        const auto e = b.add("Edge");
        b.set(e, {{"m_pFace", list({b.ptr(e, face), null_ptr()})}, {"m_next", std::move(next)}, {"m_prev", std::move(prev)}});
        return e;
    }
    bool qualified() {
        // Both indexes are rebuilt on each call, so objects and edges added after construction are
        // taken into account.
        const rvt::research::native_saved_mesh::PointerIndex p(b.g);
        return ef::qualified_empty_face(b.g, p, ef::build_index(b.g, p), face);
    }
};

TEST(EmptyFaces, JudgesFacesWithoutLoops) {
    EXPECT_TRUE(EmptyFace().qualified());
    EXPECT_FALSE(EmptyFace("CylSurf").qualified());

    EmptyFace isolated;
    // The edge names the face but has no neighbours and no loop leads to it, so it does not count
    // as a boundary.
    isolated.edge(list({null_ptr(), null_ptr()}), list({null_ptr(), null_ptr()}));
    EXPECT_TRUE(isolated.qualified());

    EmptyFace linked;
    const auto other = linked.b.add("Edge", {});
    const auto e = linked.b.add("Edge");
    linked.b.set(e, {{"m_pFace", list({linked.b.ptr(e, linked.face), null_ptr()})},
                     {"m_next", list({linked.b.ptr(e, other), null_ptr()})},
                     {"m_prev", list({null_ptr(), null_ptr()})}});
    EXPECT_FALSE(linked.qualified());

    // An edge that a loop links to is not isolated either.
    EmptyFace looped;
    const auto edge = looped.edge(list({null_ptr(), null_ptr()}), list({null_ptr(), null_ptr()}));
    const auto loop = looped.b.add("EdgeLoop");
    looped.b.set(loop, {{"m_next", looped.b.ptr(loop, edge)}});
    EXPECT_FALSE(looped.qualified());

    // A broken face list anywhere spoils every face.
    EmptyFace broken;
    // The list has three entries where the other edges have two. It does not mention the face at
    // all, and the face is still refused.
    broken.b.add("Edge", {{"m_pFace", list({null_ptr(), null_ptr(), null_ptr()})}});
    EXPECT_FALSE(broken.qualified());

    // A loop link that fails to resolve spoils only faces that edges name.
    EmptyFace unnamed;
    unnamed.b.add("EdgeLoop", {{"m_next", Fv::pointer_value(999, std::nullopt, 1)}});
    EXPECT_TRUE(unnamed.qualified());
    EmptyFace named;
    named.edge(list({null_ptr(), null_ptr()}), list({null_ptr(), null_ptr()}));
    named.b.add("EdgeLoop", {{"m_next", Fv::pointer_value(999, std::nullopt, 1)}});
    EXPECT_FALSE(named.qualified());

    // Each round changes one field of the signature and expects a refusal. The last replaces the
    // null pointer object with a plain 0, which is not accepted as null.
    for (const auto& [field, value] : std::vector<std::pair<std::string, Fv>>{
             {"m_faceFlags_v9", u(2)}, {"m_faceRegions", list({u(1)})}, {"m_renderStyleId", i(3)}, {"m_pGFilling", u(0)}}) {
        EmptyFace changed;
        auto& o = changed.b.g.objects[changed.face];
        // The value is edited in place so that the other fields stay as built. Names and values
        // run in parallel, so the position of a name gives the slot to overwrite.
        auto* obj = const_cast<rvt::research::graph_value::Obj*>(o.value.as_obj());
        for (std::size_t k = 0; k < obj->names->size(); ++k)
            if ((*obj->names)[k] == field) obj->values[k] = value;
        EXPECT_FALSE(changed.qualified()) << field;
    }
}

}  // namespace

namespace {

TEST(SavedGraphics, FacesWithoutLoopsAreCountedNotReported) {
    // A "Geometry" node of two faces without loops: one with the empty-trim
    // signature, one on a cylinder.
    EmptyFace trim;
    Builder& b = trim.b;
    const auto other_surface = b.add("CylSurf", {});
    const auto other = b.add("Face");
    b.set(other, {{"m_pFirstLoop", null_ptr()}, {"m_faceRegions", list({})}, {"m_pSurf", b.ptr(other, other_surface)}});
    const auto geometry = b.add("Geometry");
    b.set(geometry, {{"m_pFaces", b.ptrs(geometry, {trim.face, other})}});
    const auto root = b.add("GElement");
    b.set(root, {{"m_subNodes", b.ptrs(root, {geometry})}});
    // The fixture has already made the face object 0, while the graphs passed to mesh have their
    // root there, so the two objects trade places. From here on trim.face no longer gives the
    // face's index.
    std::swap(b.g.objects[0], b.g.objects[root]);
    // Edges refer to objects by index and must follow the swap: 0 becomes root, root becomes 0 and
    // the rest stay. Without this the root's links would start from the wrong object.
    for (auto& e : b.g.edges)
        for (auto* v : {&e.source, &e.target}) *v = *v == 0 ? root : *v == root ? 0 : *v;
    const auto out = mesh(b);
    EXPECT_TRUE(out.issues.empty()) << out.issues[0];
    EXPECT_TRUE(out.primitives.empty());
    // The two faces differ in outcome only through these counters; neither one produces a
    // primitive or an issue.
    EXPECT_EQ(out.qualified_empty_faces, 1u);
    EXPECT_EQ(out.unqualified_empty_faces, 1u);
}

}  // namespace
