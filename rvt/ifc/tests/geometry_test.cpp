// Profiles, curves, solid shapes, placement relations and port placements.

#include <gtest/gtest.h>

#include <numbers>

#include "rvt/ifc/step_writer/geometry.hpp"
#include "rvt/ifc/step_writer/placements.hpp"

namespace sw = rvt::ifc::step_writer;
using rvt::ifc::IfcModel;
using namespace rvt::ifc::entities;

namespace {

// Depth is in feet and is the only thing that varies, so a test can tell several extrusions apart
// in the written text by their last number: 1, 2 and 3 come out as 0.304800, 0.609600 and
// 0.914400.
SolidShape extruded(double depth = 1) { return SolidShape{SolidShape::Extruded{Extrusion::rectangle(1, 1, depth)}}; }
// The same single triangle as the mesh below, so a difference in output between the two comes from
// the kind of shape alone. Triangle corners are positions in the point list, counted from 0.
SolidShape brep() { return SolidShape{SolidShape::FacetedBrep{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}}}; }
SolidShape mesh() { return SolidShape{SolidShape::TriangulatedMesh{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}}}; }
SolidShape swept() {
    return SolidShape{SolidShape::SweptPath{{1, 0, 0}, ProfileDef{ProfileDef::Circle{0.5}}, {{0, 0, 0}, {0, 0, 1}}}};
}
// The operands are taken by value and moved into the node, so calls can be nested to build a chain
// from temporaries.
SolidShape boolean(IfcBooleanOp op, SolidShape a, SolidShape b) {
    return SolidShape{SolidShape::BooleanResult{op, std::move(a), std::move(b)}};
}
SolidShape compound(std::vector<SolidShape> members) { return SolidShape{SolidShape::Compound{std::move(members)}}; }

// The entity names of the lines in order.
std::vector<std::string> names(std::string_view text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    // Each '=' is taken as the start of one entity, so the text may hold none inside its
    // arguments. In "#1=IFCDIRECTION((" the '=' is at 2 and the first '(' at 15, and the name is
    // the 12 characters between them.
    while ((pos = text.find('=', pos)) != std::string::npos) {
        const auto open = text.find('(', pos);
        out.emplace_back(text.substr(pos + 1, open - pos - 1));
        // Going on from the bracket skips the name just read. Without a bracket this is npos, the
        // next find fails and the loop ends.
        pos = open;
    }
    return out;
}

}  // namespace

TEST(Profiles, WriteParametricAndPolygonProfiles) {
    // Numbering starts at 1, and each case takes a fresh writer so that its expected numbers do
    // not depend on the cases before it.
    sw::StepWriter w(nullptr, 1);
    // The last argument is only written out as the reference #100; no such entity has to exist in
    // the writer. The result is the number of the profile itself. Lengths go in as feet and come
    // out as metres: 2 becomes 0.609600.
    EXPECT_EQ(sw::emit_profile_def(w, Extrusion{ProfileDef{ProfileDef::Rectangle{2, 1}}, 0, 0, 0}, 100), 1u);
    EXPECT_EQ(w.buffer(), "#1=IFCRECTANGLEPROFILEDEF(.AREA.,$,#100,0.609600,0.304800);\n");

    sw::StepWriter box(nullptr, 1);
    sw::emit_profile_def(box, Extrusion::rectangle(1, 2, 3), 7);
    EXPECT_EQ(box.buffer(), "#1=IFCRECTANGLEPROFILEDEF(.AREA.,$,#7,0.304800,0.609600);\n");

    sw::StepWriter shapes(nullptr, 1);
    sw::emit_profile_def(shapes, Extrusion{ProfileDef{ProfileDef::IShape{1, 2, 0.1, 0.2}}, 0, 0, 0}, 7);
    sw::emit_profile_def(shapes, Extrusion{ProfileDef{ProfileDef::CircleHollow{1, 0.1}}, 0, 0, 0}, 7);
    EXPECT_EQ(shapes.buffer(),
              "#1=IFCISHAPEPROFILEDEF(.AREA.,$,#7,0.304800,0.609600,0.030480,0.060960,$,$,$);\n"
              "#2=IFCCIRCLEHOLLOWPROFILEDEF(.AREA.,$,#7,0.304800,0.030480);\n");

    // A closed polygon keeps its points; the profile number comes first.
    sw::StepWriter poly(nullptr, 1);
    // Number 1 is set aside for the profile before its points are written, so its line comes last
    // in the text but still carries #1. The closing point gets a line of its own, #5, and does not
    // refer back to #2.
    sw::emit_profile_def(poly, Extrusion{ProfileDef{ProfileDef::Polygon{{{0, 0}, {1, 0}, {0, 1}, {0, 0}}}}, 0, 0, 0}, 7);
    EXPECT_EQ(poly.buffer(),
              "#2=IFCCARTESIANPOINT((0.000000,0.000000));\n#3=IFCCARTESIANPOINT((0.304800,0.000000));\n"
              "#4=IFCCARTESIANPOINT((0.000000,0.304800));\n#5=IFCCARTESIANPOINT((0.000000,0.000000));\n"
              "#6=IFCPOLYLINE((#2,#3,#4,#5));\n#1=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#6);\n");

    // A last point 1e-6 ft away is closed by repeating the first point.
    sw::StepWriter open(nullptr, 1);
    sw::emit_closed_polyline(open, std::vector<Point2>{{0, 0}, {1, 0}, {0, 1e-6}});
    // Three given points, the repeated first point and the polyline make five. Had the gap of 1e-6
    // ft counted as closed, there would be four.
    EXPECT_EQ(names(open.buffer()).size(), 5u);

    // Inner curves are a set of at least one: no void, or only voids of fewer
    // than three points, write a plain closed profile.
    for (const auto& v : std::vector<std::vector<std::vector<Point2>>>{{}, {{{0.1, 0.1}, {0.2, 0.1}}}}) {
        sw::StepWriter voids(nullptr, 1);
        sw::emit_profile_def(voids, Extrusion{ProfileDef{ProfileDef::PolygonWithVoids{{{0, 0}, {1, 0}, {0, 1}}, v}}, 0, 0, 0},
                             7);
        // #1 is held for the profile, #2 to #5 are the three corners and the repeated first one,
        // and #6 is the polyline.
        EXPECT_TRUE(voids.buffer().ends_with("#1=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#6);\n")) << voids.buffer();
    }
}

TEST(Profiles, WriteIndexedPolyCurves) {
    sw::StepWriter w(nullptr, 1);
    // Segments name points from 0 and are written from 1: arc(1, 2, 3) becomes (2,3,4). The last
    // line runs from 3 back to 0 and closes the curve by position, so the list holds four points
    // and no repeated one.
    const IndexedCurve c{{{0, 0}, {1, 0}, {1, 1}, {0, 1}},
                         {CurveSegment::line(0, 1), CurveSegment::arc(1, 2, 3), CurveSegment::line(3, 0)}};
    sw::emit_profile_def(w, Extrusion{ProfileDef{ProfileDef::IndexedPolyCurve{c}}, 0, 0, 0}, 7);
    EXPECT_EQ(w.buffer(),
              "#2=IFCCARTESIANPOINTLIST2D(((0.000000,0.000000),(0.304800,0.000000),(0.304800,0.304800),"
              "(0.000000,0.304800)));\n"
              "#3=IFCINDEXEDPOLYCURVE(#2,(IFCLINEINDEX((1,2)),IFCARCINDEX((2,3,4)),IFCLINEINDEX((4,1))),.F.);\n"
              "#1=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#3);\n");
}

TEST(Solids, KindsOfShapesAndCompounds) {
    EXPECT_EQ(sw::solid_kind(extruded()), "SweptSolid");
    EXPECT_EQ(sw::solid_kind(swept()), "AdvancedSweptSolid");
    // An empty compound still has a kind. Members of one kind pass theirs on, and the brep with
    // the mesh below gives "CSG".
    EXPECT_EQ(sw::solid_kind(compound({})), "Tessellation");
    EXPECT_EQ(sw::solid_kind(compound({brep()})), "Brep");
    EXPECT_EQ(sw::solid_kind(compound({brep(), mesh()})), "CSG");

    const struct {
        std::vector<SolidShape> members;
        // Not always the number of members: an extrusion beside a boolean ends up as one item,
        // while two booleans stay two.
        std::size_t items;
        std::string_view kind;
        // The entity written last, which shows how the final member, or the result joining the
        // members, was written.
        std::string_view last;
    } cases[] = {
        {{extruded()}, 1, "SweptSolid", "IFCEXTRUDEDAREASOLID"},
        {{extruded(), swept()}, 2, "AdvancedSweptSolid", "IFCFIXEDREFERENCESWEPTAREASOLID"},
        {{extruded(), brep()}, 2, "SolidModel", "IFCFACETEDBREP"},
        {{extruded(), mesh()}, 2, "SurfaceOrSolidModel", "IFCTRIANGULATEDFACESET"},
        {{extruded(), boolean(IfcBooleanOp::Union, brep(), brep())}, 1, "CSG", "IFCBOOLEANRESULT"},
        {{boolean(IfcBooleanOp::Union, brep(), brep()), boolean(IfcBooleanOp::Difference, brep(), brep())}, 2, "CSG",
         "IFCBOOLEANRESULT"},
    };
    for (const auto& c : cases) {
        sw::StepWriter w(nullptr, 1);
        // 90 and 91 are bare reference numbers for the position and the direction of an extrusion.
        // They appear in the text as #90 and #91 without being written as entities here.
        const auto [items, kind] = sw::emit_solid_items(w, compound(c.members), 90, 91);
        EXPECT_EQ(items.size(), c.items);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(names(w.buffer()).back(), c.last);
    }
}

TEST(Solids, BooleanChainsAndMeshOperands) {
    // (A - B) + C: A, B, the difference, C, then the union.
    sw::StepWriter w(nullptr, 1);
    // Depths 1, 2 and 3 mark A, B and C, so each operand can be found in the text by its depth in
    // metres.
    const auto shape = boolean(IfcBooleanOp::Union, boolean(IfcBooleanOp::Difference, extruded(1), extruded(2)),
                               extruded(3));
    const auto [item, kind] = sw::emit_solid_shape(w, shape, 90, 91, false);
    EXPECT_EQ(kind, "CSG");
    const std::string t(w.buffer());
    const auto a = t.find(",#90,#91,0.304800)");
    const auto b = t.find(",#90,#91,0.609600)");
    const auto d = t.find("IFCBOOLEANRESULT(.DIFFERENCE.");
    const auto c = t.find(",#90,#91,0.914400)");
    const auto u = t.find("IFCBOOLEANRESULT(.UNION.");
    EXPECT_TRUE(a < b && b < d && d < c && c < u) << t;
    // The outermost result is numbered last, so the returned item must be the one just before the
    // next free number.
    EXPECT_EQ(item, w.next_id() - 1);

    // A mesh as an operand becomes a faceted brep; alone it is a face set.
    sw::StepWriter op(nullptr, 1);
    sw::emit_solid_shape(op, boolean(IfcBooleanOp::Difference, mesh(), brep()), 90, 91, false);
    EXPECT_EQ(op.buffer().find("IFCTRIANGULATEDFACESET"), std::string::npos);
    sw::StepWriter alone(nullptr, 1);
    // Corners 0, 1, 2 are written as (1,2,3), since positions in a face set count from 1.
    sw::emit_solid_shape(alone, mesh(), 90, 91, false);
    EXPECT_EQ(alone.buffer(),
              "#1=IFCCARTESIANPOINTLIST3D(((0.000000,0.000000,0.000000),(0.304800,0.000000,0.000000),"
              "(0.000000,0.304800,0.000000)));\n#2=IFCTRIANGULATEDFACESET(#1,$,$,((1,2,3)),$);\n");

    // A triangle naming a position past the vertices is dropped; a mesh of
    // none but such triangles is no item at all.
    sw::StepWriter bad(nullptr, 1);
    const std::vector<Point3> tri{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // With three vertices the valid positions are 0 to 2, so the 3 is just out of range. Only that
    // triangle goes; the point list and the other triangle stay.
    sw::emit_solid_shape(bad, SolidShape{SolidShape::TriangulatedMesh{tri, {{0, 1, 3}, {0, 1, 2}}}}, 90, 91, false);
    EXPECT_TRUE(bad.buffer().ends_with("#2=IFCTRIANGULATEDFACESET(#1,$,$,((1,2,3)),$);\n"));
    sw::StepWriter none(nullptr, 1);
    EXPECT_TRUE(sw::emit_solid_items(none, SolidShape{SolidShape::TriangulatedMesh{tri, {{0, 1, 3}}}}, 90, 91).first.empty());
    // The point list must not be written before it is known that a triangle is left, or it would
    // remain here with nothing using it.
    EXPECT_EQ(none.buffer(), "");
}

TEST(Solids, OrientedRevolutionsAndPlacedExtrusions) {
    // An angle within 5e-11 of a full turn is written as exactly two pi; unchanged, it would show
    // as 6.283185307129586 at this precision. 6.28 is about 0.003 short and stays as it is.
    for (const auto& [angle, text] : {std::pair{2 * std::numbers::pi - 5e-11, ",6.283185307179586);\n"},
                                      std::pair{6.28, ",6.280000000000000);\n"}}) {
        sw::StepWriter w(nullptr, 1);
        sw::emit_solid_shape(
            w, SolidShape{SolidShape::OrientedRevolvedArea{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, angle, ProfileDef{ProfileDef::Circle{1}}}},
            90, 91, false);
        EXPECT_TRUE(w.buffer().ends_with(text)) << w.buffer();
        // N = R x A = (1,0,0) x (0,0,1) = (0,-1,0); X = A x N = (1,0,0).
        EXPECT_NE(w.buffer().find("#2=IFCDIRECTION((0.000000000000000,-1.000000000000000,0.000000000000000));"),
                  std::string::npos);
    }
    sw::StepWriter p(nullptr, 1);
    sw::emit_solid_shape(p, SolidShape{SolidShape::PlacedExtrusion{{1, 0, 0}, {0, 0, 2}, {3, 0, 0}, 10, ProfileDef{ProfileDef::Circle{1}}}},
                         90, 91, false);
    // The given (0,0,2) is scaled to unit length before it is written.
    EXPECT_NE(p.buffer().find("IFCDIRECTION((0.000000000,0.000000000,1.000000000))"), std::string::npos);
    EXPECT_TRUE(p.buffer().ends_with(",#91,3.048000);\n"));

    sw::StepWriter o(nullptr, 1);
    // Without a range, both the position number and the depth come back unchanged and nothing is
    // written, which is why the next call starts at #1.
    EXPECT_EQ(sw::opening_solid_position(o, 16, std::nullopt, 2.5), (std::pair<std::uint64_t, double>{16, 2.5}));
    // The pair is a start and a height in feet, not a start and an end: the depth is 10 ft =
    // 3.048, where an end at 10 would give 2.7432. The start of 1 ft becomes the z of a new
    // position, and neither 16 nor 2.5 shows in the result.
    const auto lifted = sw::opening_solid_position(o, 16, std::pair{1.0, 10.0}, 2.5);
    EXPECT_EQ(lifted.first, 2u);
    EXPECT_DOUBLE_EQ(lifted.second, 3.048);
    EXPECT_EQ(o.buffer(), "#1=IFCCARTESIANPOINT((0.,0.,0.304800));\n#2=IFCAXIS2PLACEMENT3D(#1,$,$);\n");
}

namespace {

// Sets just the class and the storey; the rest keeps its defaults, so the element has no body and
// no host unless a test adds them.
Element element(std::string cls, std::optional<std::size_t> storey = std::nullopt) {
    Element e;
    e.class_name = std::move(cls);
    e.storey = storey;
    return e;
}

}  // namespace

TEST(Placements, RelationsFollowTheirOrderOfRules) {
    using K = sw::PlacementRelation::Kind;
    IfcModel m;
    m.storeys = {{"L0", 0}, {"L1", 10}};
    Element opening = element("IfcOpeningElement");
    opening.host = 1;
    // Hosts, wholes and parts are named by position in this list, so inserting or removing an
    // entry shifts the numbers used by the others. Aggregate 5 also names its own whole, 1, and a
    // position past the end, 99; both are ignored.
    m.entities = {
        {opening},                                 // 0: InHost although in a space
        {element("IFCWALL", 0)},                   // 1: OnStorey 0
        {element("IFCSPACE", 0)},                  // 2: space, part of an aggregate: OnStorey
        {element("IFCBEAM", 1)},                   // 3: PartOf 1 (first aggregate)
        {element("IFCWALL", 2)},                   // 4: storey out of range: InBuilding
        {Aggregate{1, {2, 3, 1, 99}}},             // 5
        {Aggregate{4, {3}}},                       // 6
        {Aggregate{5, {4}}},                       // 7: whole not an element
        {SpaceContainment{{0}, 2}},                // 8
        {element("IFCSPACE", 1)},                  // 9: space alone on storey 1
    };
    const auto r = sw::placements(m);
    // One result per entity, at the same position. Entries that are not elements keep an empty
    // one, as r[5] shows.
    ASSERT_EQ(r.size(), m.entities.size());
    EXPECT_EQ(r[0], (sw::PlacementRelation{K::InHost, 1}));
    EXPECT_EQ(r[1], (sw::PlacementRelation{K::OnStorey, 0}));
    EXPECT_EQ(r[2], (sw::PlacementRelation{K::OnStorey, 0}));
    // The second number depends on the kind: the host, the storey or the whole. Beam 3 has storey
    // 1 and two wholes, and the first aggregate wins.
    EXPECT_EQ(r[3], (sw::PlacementRelation{K::PartOf, 1}));
    EXPECT_EQ(r[4], (sw::PlacementRelation{K::InBuilding, 0}));
    EXPECT_FALSE(r[5]);
    // Space 2 is listed as a part although its placement stays on the storey, so this set cannot
    // be derived from the relations above. Wall 4 is absent because its whole is no element.
    EXPECT_EQ(sw::aggregate_parts_of_elements(m.entities), (std::set<EntityIndex>{2, 3}));
    // Storey 1 holds only a space.
    EXPECT_FALSE(sw::every_storey_holds_an_element(m));
    m.entities[3] = {element("IFCBEAM", 1)};
    // Beam 3 names storey 1 both before and after; it counts for that storey only now that neither
    // aggregate claims it. Entries are replaced in place so that the other positions stay valid.
    m.entities[5] = {Aggregate{1, {2}}};
    m.entities[6] = {Aggregate{}};
    EXPECT_TRUE(sw::every_storey_holds_an_element(m));
}

TEST(Placements, FoldsBodyPiecesIntoTheirWholes) {
    IfcModel m;
    Element profiled = element("IFCWALL");
    profiled.profile = Extrusion::rectangle(1, 1, 1);
    Element solid = element("IFCWALL");
    solid.solid = extruded();
    m.entities = {{profiled}, {profiled}, {element("IFCWALL")}, {solid}, {profiled}, {element("IFCWALL")}};
    // Whole 0 names a piece with a profile, one with no body and one out of range. Whole 3 has a
    // solid and whole 5 no body at all, so neither gets an entry in pieces.
    m.body_pieces = {{0, {1, 2, 9}}, {3, {4}}, {5, {2, 1}}, {4, {1}}};
    const auto f = sw::fold_body_pieces(m);
    // Piece 2 counts as folded although it has no body to add. Entity 4 is not folded, since whole
    // 3 takes nothing, and so it can be a whole itself.
    EXPECT_EQ(f.folded, (std::set<EntityIndex>{1, 2}));
    ASSERT_EQ(f.pieces.size(), 2u);  // wholes 0 and 4 take piece 1; the solid whole 3 folds nothing
    EXPECT_EQ(f.pieces.at(0).size(), 1u);
    EXPECT_EQ(f.pieces.at(4).size(), 1u);
}

TEST(Placements, HostReferencesTakeTheFirstUsableReference) {
    using V = PropertyValue;
    // Each row's last number is the element. For element 0 the set "Other" is passed over despite
    // its Label, then the Text value is skipped and the Identifier taken, so Pset_B comes too
    // late. For element 1 an empty Label does not count and the search goes on.
    std::vector<IfcEntity> list = {
        {ElementPropertySet{{"Other", {{"Reference", V::Label("no")}}}, 0}},
        {ElementPropertySet{{"Pset_A", {{"Reference", V::Text("t")}, {"Reference", V::Identifier("id")}}}, 0}},
        {ElementPropertySet{{"Pset_B", {{"Reference", V::Label("later")}}}, 0}},
        {ElementPropertySet{{"Pset_C", {{"Reference", V::Label("")}}}, 1}},
        {ElementPropertySet{{"Pset_D", {{"Reference", V::Label("r1")}}}, 1}},
    };
    EXPECT_EQ(sw::host_references(list), (std::map<EntityIndex, std::string>{{0, "id"}, {1, "r1"}}));
}

TEST(Placements, PortPlacementTurnsIntoTheHostAxes) {
    sw::StepWriter w(nullptr, 1);
    // The port is turned back by the host's quarter turn: position (1,0,0) becomes (0,-1,0),
    // written as -0.304800, and direction (0,1,0) becomes (1,0,0). The result is the number of the
    // local placement, written last.
    EXPECT_EQ(sw::port_placement(w, 50, Point3{0, 0, 0}, std::numbers::pi / 2, {1, 0, 0}, Vector3{0, 1, 0}), 5u);
    EXPECT_EQ(w.buffer(),
              "#1=IFCCARTESIANPOINT((0.000000,-0.304800,0.000000));\n"
              "#2=IFCDIRECTION((1.000000,0.000000,0.000000));\n#3=IFCDIRECTION((0.,0.,1.));\n"
              "#4=IFCAXIS2PLACEMENT3D(#1,#2,#3);\n#5=IFCLOCALPLACEMENT(#50,#4);\n");
    sw::StepWriter up(nullptr, 1);
    // A port pointing straight up cannot use z as its reference direction too, as the two would be
    // parallel, so x is taken instead.
    sw::port_placement(up, 50, std::nullopt, std::nullopt, {0, 0, 1}, Vector3{0, 0, 1});
    EXPECT_NE(up.buffer().find("#3=IFCDIRECTION((1.,0.,0.));"), std::string::npos);
    sw::StepWriter half(nullptr, 1);
    sw::port_placement(half, 50, std::nullopt, std::nullopt, {0, 0, 1}, Vector3{0, 0, 0.5});
    EXPECT_NE(half.buffer().find("#3=IFCDIRECTION((0.,0.,1.));"), std::string::npos);
    sw::StepWriter bare(nullptr, 1);
    // The host's location is subtracted first: (2,1,1) - (1,1,1) = (1,0,0), or 0.304800 in x. With
    // no port direction no direction entities are written, and both axes are left as $.
    sw::port_placement(bare, 50, Point3{1, 1, 1}, std::nullopt, {2, 1, 1}, std::nullopt);
    EXPECT_EQ(bare.buffer(),
              "#1=IFCCARTESIANPOINT((0.304800,0.000000,0.000000));\n#2=IFCAXIS2PLACEMENT3D(#1,$,$);\n"
              "#3=IFCLOCALPLACEMENT(#50,#2);\n");
}
