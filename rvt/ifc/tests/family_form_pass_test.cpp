// The family-form passes: indexed profile curves, placed extrusions, the
// extrusion pass over a model with saved meshes, and the revolved body.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "rvt/ifc/family_form_pass.hpp"
#include "rvt/ifc/tests/family_file_fixture.hpp"
#include "rvt/research/tests/family_form_fixtures.hpp"
#include "rvt/research/tests/native_fixtures.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace {

using namespace family_form_fixture;
namespace fp = rvt::ifc::family_form_pass;
namespace fg = rvt::research::native_form_geometry;
namespace ent = rvt::ifc::entities;
using fg::Curve;
using Seg = ent::CurveSegment;

constexpr double kPi = std::numbers::pi;

Curve line2(double x0, double y0, double x1, double y1) { return Curve{Curve::Line{{x0, y0}, {x1, y1}}}; }
// The arc is centred on the origin with +x and +y as its frame, so angles are radians from +x and
// an end angle above the start runs counter-clockwise: arc2(1, 0, 2 * kPi) is a full unit circle
// starting at (1, 0).
Curve arc2(double r, double a0, double a1) { return Curve{Curve::Arc{r, a0, a1, {0, 0}, {1, 0}, {0, 1}}}; }
// Counter-clockwise from the lower left corner, each line starting where the one before it ends
// and the last returning to the first corner. The orientation tests below depend on this direction
// and starting corner.
std::vector<Curve> square(double x0, double y0, double side) {
    return {line2(x0, y0, x0 + side, y0), line2(x0 + side, y0, x0 + side, y0 + side),
            line2(x0 + side, y0 + side, x0, y0 + side), line2(x0, y0 + side, x0, y0)};
}
// Flattens the segments into pairs that EXPECT_EQ can compare. A line uses the first two positions
// and leaves the third at 0, which is why the expected lines below end in 0.
std::vector<std::pair<Seg::Kind, std::array<std::uint32_t, 3>>> segments(const ent::IndexedCurve& c) {
    std::vector<std::pair<Seg::Kind, std::array<std::uint32_t, 3>>> out;
    for (const auto& s : c.segments) out.emplace_back(s.kind, s.positions);
    return out;
}
constexpr auto L = Seg::Kind::Line;
constexpr auto A = Seg::Kind::Arc;

TEST(FamilyFormCurves, LinesAndArcsAsIndexedSegments) {
    const auto sq = fp::indexed_curve(square(0, 0, 1), true, 1.0);
    ASSERT_TRUE(sq);
    // A closed loop does not repeat its first point: the fourth line of the square points back to
    // index 0, so four corners are enough.
    EXPECT_EQ(sq->points.size(), 4u);
    EXPECT_EQ(segments(*sq), (decltype(segments(*sq)){{L, {0, 1, 0}}, {L, {1, 2, 0}}, {L, {2, 3, 0}}, {L, {3, 0, 0}}}));

    // A full circle cannot be one three-point arc, since its start and end coincide. It is split
    // into two halves over the points (1, 0), (0, 1), (-1, 0) and (0, -1), and the second half
    // closes on index 0.
    const auto circle = fp::indexed_curve(std::vector<Curve>{arc2(1, 0, 2 * kPi)}, true, 1.0);
    ASSERT_TRUE(circle);
    ASSERT_EQ(circle->points.size(), 4u);
    EXPECT_NEAR(circle->points[2].x, -1.0, 1e-15);
    EXPECT_EQ(segments(*circle), (decltype(segments(*circle)){{A, {0, 1, 2}}, {A, {2, 3, 0}}}));

    struct Case {
        double radius, sweep;
        std::size_t segments;
        Seg::Kind kind;
    };
    // A half circle stays one arc, while a sweep just 2e-9 beyond it is split in two. The third
    // arc has radius 0.001 and sweep 0.1, so it bulges from its chord by 0.001 * (1 - cos 0.05),
    // about 1.25e-6, and comes out as a line.
    for (const auto& c : {Case{1, kPi, 1, A}, Case{1, kPi + 2e-9, 2, A}, Case{0.001, 0.1, 1, L}}) {
        // The line runs from the end of the arc back to its start at (radius, 0), so that the loop
        // is closed for every sweep.
        const auto curve = fp::indexed_curve(std::vector<Curve>{arc2(c.radius, 0, c.sweep), line2(std::cos(c.sweep) * c.radius,
                                                                                                   std::sin(c.sweep) * c.radius,
                                                                                                   c.radius, 0)},
                                             true, 1.0);
        ASSERT_TRUE(curve);
        // The extra one is the closing line; the case counts just the segments that the arc turns
        // into.
        EXPECT_EQ(curve->segments.size(), c.segments + 1) << c.sweep;
        EXPECT_EQ(curve->segments.front().kind, c.kind) << c.sweep;
    }
    // A loop without curves gives no result instead of an empty curve.
    EXPECT_FALSE(fp::indexed_curve({}, true, 1.0));
}

TEST(FamilyFormCurves, OrientationAndMirror) {
    // A counter-clockwise square asked for clockwise is reversed; mirrored,
    // every y is negated and the mirrored loop is already clockwise.
    const auto cw = fp::indexed_curve(square(0, 0, 1), false, 1.0);
    ASSERT_TRUE(cw);
    // Reversal keeps the first point, so the corner that came last, (0, 1), is now second. Without
    // the reversal it would be (1, 0).
    EXPECT_EQ(cw->points[1], (ent::Point2{0, 1}));
    const auto mirrored = fp::indexed_curve(square(0, 0, 1), true, -1.0);
    ASSERT_TRUE(mirrored);
    // Negating y gives (0, 0), (1, 0), (1, -1), (0, -1), which runs clockwise. The request for
    // counter-clockwise then reverses it, and (0, -1) moves to second place.
    EXPECT_EQ(mirrored->points[1], (ent::Point2{0, -1}));
    // A counter-clockwise arc asked for clockwise swaps its angles.
    const auto hole = fp::indexed_curve(std::vector<Curve>{arc2(1, 0, 2 * kPi)}, false, 1.0);
    ASSERT_TRUE(hole);
    // Going clockwise from (1, 0), the first quarter point of the circle is (0, -1) and not (0,
    // 1).
    EXPECT_NEAR(hole->points[1].y, -1.0, 1e-15);
}

// Builds a solid at the origin, extruded along +z from 0 to end, so end is also the depth. Passing
// y as {0, -1, 0} while x and z stay put makes the frame left-handed.
fg::ExtrusionSolid solid_of(std::vector<std::vector<Curve>> loops, fg::Point3 y = {0, 1, 0}, double end = 1.0) {
    std::vector<fg::Loop> l;
    for (auto& c : loops) l.push_back(fg::Loop{std::move(c)});
    auto p = fg::profile(std::move(l));
    EXPECT_TRUE(p);
    return fg::ExtrusionSolid{std::move(*p), {0, 0, 0}, {1, 0, 0}, y, {0, 0, 1}, 0, end};
}

TEST(FamilyFormCurves, PlacedExtrusionsOnePerOuterLoop) {
    // The squares span x from 0 to 1 and from 2 to 3. Neither contains the other, so both are
    // outer loops and each gets its own extrusion.
    const auto two = fp::placed_extrusions(solid_of({square(0, 0, 1), square(2, 0, 1)}));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->size(), 2u);
    // The second square covers 1 to 2 in both directions, inside the 4 by 4 one, so it becomes a
    // void of that profile and not a second solid.
    const auto holed = fp::placed_extrusions(solid_of({square(0, 0, 4), square(1, 1, 1)}));
    ASSERT_TRUE(holed);
    ASSERT_EQ(holed->size(), 1u);
    const auto& x = std::get<ent::SolidShape::PlacedExtrusion>(holed->front().shape);
    const auto& voids = std::get<ent::ProfileDef::IndexedPolyCurveWithVoids>(x.profile.shape);
    EXPECT_EQ(voids.voids.size(), 1u);
    EXPECT_EQ(x.depth, 1.0);
    // An extrusion only 1e-9 deep is refused as a whole; the profile itself is the same unit
    // square that is accepted elsewhere in this test.
    EXPECT_FALSE(fp::placed_extrusions(solid_of({square(0, 0, 1)}, {0, 1, 0}, 1e-9)));
    // A left-handed frame writes the profile mirrored.
    const auto left = fp::placed_extrusions(solid_of({square(0, 0, 1)}, {0, -1, 0}));
    ASSERT_TRUE(left);
    const auto& curve = std::get<ent::ProfileDef::IndexedPolyCurve>(
                            std::get<ent::SolidShape::PlacedExtrusion>(left->front().shape).profile.shape)
                            .curve;
    // Here x cross y is -z, opposite to the extrusion direction. The profile corner (1, 1) lies at
    // (1, -1, 0) in space, so a right-handed frame has to write it as (1, -1).
    for (const auto& p : curve.points) EXPECT_LE(p.y, 0.0);
}

// One element tagged with its id whose body is a saved mesh, the family
// records of box_document (family 500, symbol 600) and an instance placed at
// its location.
struct Scenario {
    std::vector<ent::Element> elements;
    FakeWalk walk;
    FormDocument family = box_document();
    // Keyed by instance id. An instance without an entry is reported by the pass as not placed.
    std::map<std::uint32_t, fp::InstanceTransform> placements;
    int year = 2024;
    // Turns on the recording of value sources in the file, and with it the checks on them at the
    // end of run().
    bool notes = false;

    // The default location equals the translation of instance 1234 in the constructor. The mesh is
    // in the element's own coordinates, so a box at the origin matches the placed family body.
    static ent::Element element(std::string tag, std::pair<std::vector<Point3>, std::vector<std::array<std::uint32_t, 3>>> mesh,
                                ent::Point3 at = {10, 20, 0}) {
        ent::Element e;
        e.class_name = "IFCFURNITURE";
        e.tag = std::move(tag);
        e.location = at;
        // The order matters: the tests read and change these properties by index. The first one
        // marks the body as a saved mesh, without which the pass does not offer the element; both
        // texts change when the body is replaced.
        e.property_set = ent::PropertySet{"Pset", {{"BodySource", ent::PropertyValue::Text("saved_graphics_mesh")},
                                                  {"SpaceOutlineSource", ent::PropertyValue::Text("mesh")}}};
        ent::SolidShape::TriangulatedMesh m;
        for (const auto& p : mesh.first) m.vertices.push_back({p[0], p[1], p[2]});
        m.triangles = mesh.second;
        e.solid = ent::SolidShape{std::move(m)};
        return e;
    }

    // Sets up the chain the pass follows: instance 1234 names symbol 600, which names family 500.
    // The placement has no rotation and moves the family by (10, 20, 0).
    Scenario() {
        // This record has to stay first, because one case erases records.begin() to cut the link
        // from the instance to its symbol.
        walk.records.push_back(record(1234, "FamilyInstance", {object("FamilyInstance", {{"m_masterSymbolId", id(600)}})}));
        walk.records.push_back(record(600, "FamilySymbol", {object("FamilySymbol", {{"m_familyId", id(500)}})}));
        placements[1234] = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {10, 20, 0}};
        elements.push_back(element("1234", box_mesh({0, 0, 0}, {1, 1, 1})));
    }

    // Runs the pass over copies of the elements, with the walk, the family reader and the
    // placement reader replaced by fakes that answer from this scenario. It returns the counts
    // together with the changed model.
    std::pair<rvt::ifc::family_extrusions::FamilyExtrusionOutcome, rvt::ifc::IfcModel> run() {
        rvt::ifc::IfcModel model;
        for (auto& e : elements) model.entities.push_back(ent::IfcEntity{e});
        auto file = small_file(year);
        if (notes) file.value_sources() = rvt::RevitFile::ValueSources{};
        fp::ExtrusionSources sources{
            walk.walk(),
            [this](rvt::RevitFile&, const std::set<std::uint64_t>& families, bool with_sources) {
                rvt::research::native_family_forms::FamilyRecords out;
                // A request that does not include family 500 gets an empty result and not an
                // error, so a test sees the pass's own counts.
                if (!families.contains(500)) return std::expected<decltype(out), rvt::error::Error>(out);
                for (auto& [id, graph] : family.objects) out.records[500].emplace_back(id, graph);
                if (with_sources)
                    for (auto& [id, graph] : family.objects) out.sources[{500, id}] = {"Partitions/1", id * 10};
                return std::expected<decltype(out), rvt::error::Error>(out);
            },
            [this](rvt::RevitFile&, std::uint32_t, const std::set<std::uint32_t>& ids) {
                std::map<std::uint32_t, fp::InstanceTransform> out;
                // Ids without a placement are left out of the map. The call still succeeds, and
                // the pass has to notice the gap itself.
                for (const auto id : ids)
                    if (placements.contains(id)) out[id] = placements.at(id);
                return std::expected<decltype(out), rvt::error::Error>(out);
            }};
        auto outcome = fp::attach_extrusions(file, model, {}, sources);
        EXPECT_TRUE(outcome) << outcome.error().text();
        if (notes) {
            const auto& sources_noted = *file.value_sources();
            // A source is noted exactly when the body was replaced; a refused element must not
            // claim that its body came from the family.
            EXPECT_EQ(sources_noted.contains(1234), outcome->replaced == 1);
            if (sources_noted.contains(1234)) {
                const auto& v = sources_noted.at(1234).front();
                EXPECT_EQ(v.field, "family_forms");
                EXPECT_EQ(v.trail_parts, 6u);  // the form, its plane and four curves
            }
        }
        return {*outcome, std::move(model)};
    }
};

const ent::Element& first_element(const rvt::ifc::IfcModel& m) { return std::get<ent::Element>(m.entities.front().value); }

TEST(FamilyExtrusionPass, ABoxFamilyReplacesTheSavedMeshOfItsInstance) {
    Scenario s;
    s.notes = true;
    const auto [outcome, model] = s.run();
    // Fields that are not named here are zero, so the comparison also shows that nothing was
    // refused or mismatched on the way.
    EXPECT_EQ(outcome, (rvt::ifc::family_extrusions::FamilyExtrusionOutcome{
                           .offered = 1, .families_read = 1, .families_built = 1, .replaced = 1}));
    const auto& e = first_element(model);
    // The new body is a compound even when the family has a single form, so that several forms
    // would fit the same structure.
    const auto& body = std::get<ent::SolidShape::Compound>(e.solid->shape);
    ASSERT_EQ(body.members.size(), 1u);
    const auto& x = std::get<ent::SolidShape::PlacedExtrusion>(body.members[0].shape);
    EXPECT_EQ(x.axis, (ent::Point3{0, 0, 1}));
    EXPECT_EQ(x.depth, 1.0);
    EXPECT_EQ(e.property_set->properties[0].value.text, "family_extrusions");
    EXPECT_EQ(e.property_set->properties[1].value.text, "family_body");
}

TEST(FamilyExtrusionPass, CountsWhatItRefuses) {
    using Outcome = rvt::ifc::family_extrusions::FamilyExtrusionOutcome;
    struct Case {
        const char* name;
        std::function<void(Scenario&)> change;
        Outcome expected;
    };
    // The counts of an instance whose family was read and built but whose fate is still open. Each
    // case adds the reason for refusal, or the replacement, on top.
    const Outcome base{.offered = 1, .families_read = 1, .families_built = 1};
    // Each call changes its own copy of base, so one case cannot affect the next.
    const auto with = [&](auto f) {
        Outcome o = base;
        f(o);
        return o;
    };
    // The moved mesh keeps the volume of the family box, so its corners give it away. The larger
    // mesh differs in both, 1.1 against 1 in volume and 0.1 at its corners, but is counted once,
    // as a volume mismatch.
    const std::vector<Case> cases{
        {"release 2023 places nothing", [](Scenario& s) { s.year = 2023; }, with([](Outcome& o) { o.not_placed = 1; })},
        {"no placement", [](Scenario& s) { s.placements.clear(); }, with([](Outcome& o) { o.not_placed = 1; })},
        {"void form",
         [](Scenario& s) {
             s.family.insert(101, extrusion_record({.cutting = true}));
         },
         with([](Outcome& o) { o.families_built = 0, o.without_family_solids = 1; })},
        {"switched off",
         [](Scenario& s) { s.family = box_document({.visibility = 0}); },
         with([](Outcome& o) { o.families_built = 0, o.without_family_solids = 1; })},
        {"moved mesh",
         [](Scenario& s) { s.elements[0] = Scenario::element("1234", box_mesh({0.01, 0, 0}, {1.01, 1, 1})); },
         with([](Outcome& o) { o.vertex_mismatch = 1; })},
        {"larger mesh",
         [](Scenario& s) { s.elements[0] = Scenario::element("1234", box_mesh({0, 0, 0}, {1.1, 1, 1})); },
         with([](Outcome& o) { o.volume_mismatch = 1; })},
        {"mesh too large",
         [](Scenario& s) {
             auto mesh = box_mesh({0, 0, 0}, {1, 1, 1});
             // Repeats the first triangle until there are 50,001. The vertices stay those of the
             // matching box, so the number of triangles alone keeps the mesh from being compared.
             mesh.second.resize(50'001, mesh.second[0]);
             s.elements[0] = Scenario::element("1234", mesh);
         },
         with([](Outcome& o) { o.mesh_not_compared = 1; })},
        {"turned instance",
         [](Scenario& s) {
             // The instance turns the family a quarter turn; the element's
             // rotation turns it back into the element's coordinates.
             s.placements[1234] = {{0, 1, 0, -1, 0, 0, 0, 0, 1}, {10, 20, 0}};
             // The first two triples of the placement send family x to +y and family y to -x, a
             // quarter turn counter-clockwise. Without the same angle here, the box would land
             // beside the saved mesh in the element's coordinates.
             s.elements[0].rotation = kPi / 2;
         },
         with([](Outcome& o) { o.replaced = 1; })},
        {"shared and malformed tags",
         [](Scenario& s) {
             // The two elements tagged 77 count as one shared id and are not offered. The other
             // four tags are not positive whole numbers and appear in no count.
             for (const char* tag : {"77", "77", "12a", "-5", "+", ""})
                 s.elements.push_back(Scenario::element(tag, box_mesh({0, 0, 0}, {1, 1, 1})));
             // A leading plus is accepted. The id is 2^32, one more than the 32-bit ids of the
             // placement reader can hold, so it must end as not placed and not wrap around to 0.
             s.elements.push_back(Scenario::element("+4294967296", box_mesh({0, 0, 0}, {1, 1, 1})));
             // Gives the large id a valid symbol, so that it gets past the family lookup and fails
             // at the placement. That makes two offered: this one and 1234, which is still
             // replaced.
             s.walk.records.push_back(record(4294967296ull, "FamilyInstance", {object("FamilyInstance", {{"m_masterSymbolId", id(600)}})}));
         },
         with([](Outcome& o) { o.offered = 2, o.shared_ids = 1, o.replaced = 1, o.not_placed = 1; })},
        {"no symbol", [](Scenario& s) { s.walk.records.erase(s.walk.records.begin()); },
         with([](Outcome& o) { o.families_read = 0, o.families_built = 0, o.without_family_solids = 1; })},
    };
    for (const auto& c : cases) {
        // A fresh scenario for each case, because the changes edit its records and elements in
        // place.
        Scenario s;
        c.change(s);
        EXPECT_EQ(s.run().first, c.expected) << c.name;
    }
    Scenario none;
    none.elements[0].property_set->properties[0].value.text = "partition_element_record_bbox";
    EXPECT_EQ(none.run().first, Outcome{});
    // With no element to offer, the pass must not walk the file's records at all.
    EXPECT_EQ(none.walk.walks, 0);
}

// The axis is +z and angle 0 points along +x, so an angle of kPi / 2 points along +y. Angles are
// in radians, and the loop has to be closed to form a profile.
fg::revolution::Revolution revolution_of(std::vector<Curve> loop, double start, double end) {
    fg::revolution::Revolution r;
    std::vector<fg::Loop> loops{fg::Loop{std::move(loop)}};
    r.sketch_profile = *fg::profile(std::move(loops));
    r.id = 4711;
    r.origin = {0, 0, 0};
    r.axis = {0, 0, 1};
    r.radial = {1, 0, 0};
    r.start_angle = start;
    r.end_angle = end;
    return r;
}

TEST(FamilyRevolutionPass, WritesTheProfileOnlyWhenItSurvivesThePrecision) {
    const auto rect = square(1, 0, 1);
    // A unit square whose right side is a half circle around (2, 0.5), running from (2, 0) up to
    // (2, 1).
    const std::vector<Curve> rounded{line2(1, 0, 2, 0), Curve{Curve::Arc{0.5, -kPi / 2, kPi / 2, {2, 0.5}, {1, 0}, {0, 1}}},
                                     line2(2, 1, 1, 1), line2(1, 1, 1, 0)};
    // The same outline with the round end nearly straight: an arc of
    // radius 10000 over a chord of 1 bulges 1.25e-5 feet, which the file
    // writes as a line.
    const double bulge_angle = std::asin(0.5 / 1e4);
    // The centre is shifted left by 1e4 * cos(bulge_angle), so that the arc still starts at (2, 0)
    // and ends at (2, 1) and the loop stays closed.
    const std::vector<Curve> nearly_straight{
        line2(1, 0, 2, 0),
        Curve{Curve::Arc{1e4, -bulge_angle, bulge_angle, {2 - 1e4 * std::cos(bulge_angle), 0.5}, {1, 0}, {0, 1}}},
        line2(2, 1, 1, 1), line2(1, 1, 1, 0)};
    struct Case {
        std::vector<Curve> loop;
        double start, end;
        const char* message;  // null: written
    };
    // An arc in the profile is accepted for a full turn but refused for a half one, while straight
    // lines pass for a quarter turn. In the last loop, two corners on the x axis are 1e-7 apart
    // and become the same point when written.
    const std::vector<Case> cases{
        {rect, 0, kPi / 2, nullptr},
        {rounded, 0, kPi, "partial revolution with an arc profile lacks native export confirmation"},
        {rounded, 0, 2 * kPi, nullptr},
        {nearly_straight, 0, 2 * kPi, "arc collapses at IFC precision"},
        {{line2(1e-7, 0, 1, 0), line2(1, 0, 1, 1), line2(1, 1, 2e-7, 0), line2(2e-7, 0, 1e-7, 0)},
         0,
         1,
         "profile points coincide at IFC precision"},
    };
    for (const auto& c : cases) {
        const auto shape = fp::analytic_shape(revolution_of(c.loop, c.start, c.end));
        if (!c.message) {
            EXPECT_TRUE(shape) << shape.error();
            continue;
        }
        ASSERT_FALSE(shape) << c.message;
        EXPECT_EQ(shape.error(), c.message);
    }
    // The squares lie side by side, so the profile itself is valid with two loops. The refusal
    // comes from the revolution, which takes one.
    auto two_loops = revolution_of(rect, 0, kPi / 2);
    std::vector<fg::Loop> loops{fg::Loop{rect}, fg::Loop{square(3, 0, 1)}};
    two_loops.sketch_profile = *fg::profile(std::move(loops));
    EXPECT_EQ(fp::analytic_shape(two_loops).error(), "requires one analytic profile loop");
    // The start angle is moved into the reference direction, (cos 90°, sin 90°) = (0, 1), and the
    // body keeps just the sweep, kPi - kPi / 2.
    const auto turned = fp::analytic_shape(revolution_of(rect, kPi / 2, kPi));
    ASSERT_TRUE(turned);
    const auto& body = std::get<ent::SolidShape::OrientedRevolvedArea>(turned->shape);
    EXPECT_NEAR(body.reference_direction.x, 0.0, 1e-15);
    EXPECT_NEAR(body.reference_direction.y, 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(body.angle, kPi / 2);
}

TEST(FamilyRevolutionPass, VisibilityEntriesAndProjects) {
    const std::vector<GraphObject> objects{
        object("RevolutionElem", {}),
        object("ParamValueSetInt", {{"m_paramSet", list({parameter(-1006205, i(1)), parameter(-1006205, Fv::str("1")),
                                                         parameter(-1, i(0))})}})};
    // One result for each entry of the visibility parameter, in order: the integer 1 is read, and
    // the same parameter holding a string gives an empty value. The entry with id -1 is passed
    // over.
    EXPECT_EQ(fp::visible(objects), (std::vector<std::optional<std::int64_t>>{1, std::nullopt}));
    auto project = small_file(2020);
    rvt::ifc::IfcModel model;
    const auto added = rvt::ifc::family_revolutions::attach(project, model, {});
    ASSERT_TRUE(added);
    // A file this pass does not apply to adds nothing and is not an error.
    EXPECT_EQ(*added, 0u);
}

rvt::RevitFile family_file(const std::vector<std::uint16_t>& classes, bool project = false,
                           family_file_fixture::FamilyFile extra = {}) {
    return std::move(*rvt::RevitFile::open_bytes_with_limits(family_file_fixture::family_file_bytes(classes, project, extra), {}));
}

// Each case stops at a different condition, and the message shows which one was reached first.
TEST(FamilyRevolutionPass, RefusesFamiliesWithMoreThanOneVisibleRevolution) {
    struct Case {
        std::vector<std::uint16_t> classes;
        bool project;
        // Otherwise the text of the expected error.
        const char* result;  // "0": nothing added
        family_file_fixture::FamilyFile extra = {};
    };
    // The class numbers are those of the fixture: 16 a revolution, 17 an extrusion, 18 another
    // class. With 2001 revolutions the record budget is reported before the rule of one
    // revolution. {16, 18} gets past the checks on other forms and on the count, and fails because
    // its revolution has no parameters.
    const std::vector<Case> cases{
        {{18}, false, "0"},
        {{16}, true, "0"},
        {{16, 17}, false, "family contains other model forms or nested instances"},
        {{16, 16}, false, "requires one standalone revolution"},
        {{16, 18}, false, "revolution visibility is not explicitly on"},
        {std::vector<std::uint16_t>(2001, 16), false, "family revolution record budget exceeded"},
        {{16}, false, "unframed family groups", {.unsplit_group = true}},
    };
    for (const auto& c : cases) {
        auto file = family_file(c.classes, c.project, c.extra);
        rvt::ifc::IfcModel model;
        const auto added = rvt::ifc::family_revolutions::attach(file, model, {});
        EXPECT_EQ(added ? std::to_string(*added) : added.error().text(), c.result);
        // Holds for the refused cases too: an error leaves the model untouched.
        EXPECT_TRUE(model.entities.empty());
    }
    // A visible revolution goes no further in a family that already has
    // elements; in an empty one it is read, and this one has no fields.
    auto visible = family_file({16}, false, {.visible_revolution = true});
    rvt::ifc::IfcModel with_element;
    // A default element is enough, since what matters is that the model already has one. The same
    // file is read again below with an empty model, so the model alone makes the difference.
    with_element.entities.push_back(ent::IfcEntity{ent::Element{}});
    const auto refused = rvt::ifc::family_revolutions::attach(visible, with_element, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "family already has exported elements");
    EXPECT_EQ(with_element.entities.size(), 1u);
    rvt::ifc::IfcModel empty;
    const auto read = rvt::ifc::family_revolutions::attach(visible, empty, {});
    ASSERT_FALSE(read);
    // The fixture gives RevolutionElem just its parameter pointer. Reaching this error therefore
    // means that the visibility of 1 was accepted and the reading of the form had begun.
    EXPECT_EQ(read.error().text(), "missing boolean m_cutting");
    // The walk hands over the plain block's records with their classes and
    // passes over the keyed block; each block has its three channel groups.
    auto file = family_file({16, 18, 17});
    auto envelope = rvt::research::native_document::read_single_envelope(file, "Formats/Latest");
    ASSERT_TRUE(envelope);
    fg::Document doc{*rvt::research::schema_registry::parse(envelope->first), {"Partitions/0"}, 2020};
    std::vector<std::string> seen;
    const auto summary = fg::walk(file, doc, [&](std::uint64_t id, std::span<const std::byte>, std::optional<std::string_view> cls)
                                                 -> std::expected<void, rvt::error::Error> {
        // Id and class together show both the order of the records and that each tag was resolved
        // through the schema.
        seen.push_back(std::to_string(id) + ":" + std::string(cls.value_or("?")));
        return {};
    });
    ASSERT_TRUE(summary) << summary.error().text();
    // The fixture numbers the plain records from 1 in the order of the classes. Record 99 of the
    // keyed block must not appear.
    EXPECT_EQ(seen, (std::vector<std::string>{"1:RevolutionElem", "2:Other", "3:ExtrusionElem"}));
    // One plain block counts as three groups, for channels 101, 102 and 103, though only 102 holds
    // records. The keyed block counts the same way, but its record is not part of the total.
    EXPECT_EQ(summary->plain_groups, 3u);
    EXPECT_EQ(summary->keyed_groups, 3u);
    EXPECT_EQ(summary->records, 3u);
}

}  // namespace
