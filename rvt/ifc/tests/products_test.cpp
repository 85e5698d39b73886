// Element products, bodies, material usages, openings with their sets and
// quantities, voids and fills.

#include <gtest/gtest.h>

#include "rvt/ifc/step_writer/global_ids.hpp"
#include "rvt/ifc/tests/step_checker.hpp"
#include "rvt/research/revit_global_ids.hpp"

namespace sw = rvt::ifc::step_writer;
using rvt::ifc::IfcModel;
using rvt::ifc::testing::check_step;
using rvt::ifc::testing::write_model;
using namespace rvt::ifc::entities;
using V = PropertyValue;
using K = PropertyValue::Kind;

namespace {

// Every line whose text after "=" starts with the prefix, without "#n=".
std::vector<std::string> lines_of(const std::string& text, std::string_view prefix) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    // The search steps from one newline to the next, so a line is seen by the newline before it
    // and the very first line of the text is not examined. An empty line works too: pos then
    // stands on the next newline, which the next find returns at once.
    while ((pos = text.find('\n', pos)) != std::string::npos) {
        ++pos;
        const auto end = text.find('\n', pos);
        // For a last line without a newline end is npos, and the huge count left by the
        // subtraction makes substr take the rest of the text.
        const std::string line = text.substr(pos, end - pos);
        const auto eq = line.find('=');
        // The prefix has to follow the first "=" directly, without a space. Callers end it with
        // "(" where they mean one exact entity, so that "IFCWALL(" does not also match longer
        // names that begin with IFCWALL.
        if (line.starts_with('#') && eq != std::string::npos && line.compare(eq + 1, prefix.size(), prefix) == 0) {
            out.push_back(line.substr(eq + 1));
        }
    }
    return out;
}

// A count other than one is reported but does not stop the test. With no match the result is an
// empty string, on which the callers' ends_with and find checks fail without reading past a
// vector's end.
std::string only_line(const std::string& text, std::string_view prefix) {
    const auto lines = lines_of(text, prefix);
    EXPECT_EQ(lines.size(), 1u) << prefix;
    return lines.empty() ? std::string() : lines.front();
}

// The class name is passed on as spelled; several tests rely on this to mix spellings such as
// IfcBeam and IFCBEAM.
Element element(std::string cls, std::string name = "e") {
    Element e;
    e.class_name = std::move(cls);
    e.name = std::move(name);
    return e;
}

// Writes the model and holds the text against the STEP checker, so each model passed through here
// must also give a file without complaints, beyond what its test looks for.
std::string written(const IfcModel& m) {
    const std::string t = write_model(m);
    EXPECT_EQ(check_step(t), std::vector<std::string>{});
    return t;
}

}  // namespace

TEST(Products, NamesTypesAndTails) {
    IfcModel m;
    Element rotated = element("IFCWALL");
    rotated.rotation = 1.0;  // without a location: world axes, no direction
    // USERDEFINED needs an ObjectType beside it. This beam has no family and type names to build
    // one from, so its predefined type is expected as $, while the column below has both names and
    // keeps the value.
    Element user = element("IfcBeam");
    user.predefined_type = "userdefined";
    Element typed_user = element("IFCCOLUMN");
    typed_user.predefined_type = "USERDEFINED";
    typed_user.property_set = PropertySet{"G", {{"FamilyName", V::Text("F")}, {"TypeName", V::Text("T")}}};
    Element space = element("IfcSpace", "Room");
    space.tag = "5";
    Element segment = element("IFCFLOWSEGMENT");
    segment.tag = "9";
    Element flight = element("IFCSTAIRFLIGHT");
    flight.predefined_type = "STRAIGHT";
    Element window = element("IFCWINDOW", "");
    // The order fixes the expected ids: an element without a body takes two, its placement and
    // then itself. The wall's placement is #25, the column's #29, the space's #31 and the window's
    // #37, so adding an element or a shared entity earlier shifts these numbers.
    m.entities = {{rotated}, {user}, {typed_user}, {space}, {segment}, {flight}, {window}};
    const std::string t = written(m);
    EXPECT_EQ(lines_of(t, "IFCDIRECTION((").size(), 2u) << t;  // only the two shared directions
    EXPECT_TRUE(only_line(t, "IFCWALL(").ends_with(",$,$,#25,$,$,$);"));
    EXPECT_TRUE(only_line(t, "IFCBEAM(").ends_with(",$,$);"));
    // FamilyName and TypeName are joined with a colon into the ObjectType, here 'F:T'.
    EXPECT_TRUE(only_line(t, "IFCCOLUMN(").ends_with(",'e',$,'F:T',#29,$,$,.USERDEFINED.);"));
    // IfcSpace has no Tag attribute, so the tag "5" does not show up; the $ after the
    // representation is the LongName.
    EXPECT_TRUE(only_line(t, "IFCSPACE(").ends_with(",'Room',$,$,#31,$,$,.ELEMENT.,$,$);"));
    // A flow segment ends with its Tag and has no predefined type after it.
    EXPECT_TRUE(only_line(t, "IFCFLOWSEGMENT(").ends_with(",#33,$,'9');"));
    EXPECT_TRUE(only_line(t, "IFCSTAIRFLIGHT(").ends_with(",$,$,$,$,$,.STRAIGHT.);"));
    // The empty name comes out as $, not as ''. The seven $ after the placement are
    // representation, tag, height, width and the three type attributes.
    EXPECT_TRUE(only_line(t, "IFCWINDOW(").find(",#5,$,$,$,#37,$,$,$,$,$,$,$);") != std::string::npos);
    // Spaces go to the building's space aggregation, the others to its containment.
    EXPECT_TRUE(only_line(t, "IFCRELAGGREGATES('" + sw::stable_guid(sw::stable_guid("", {"building"}),
                                                                     {"aggregates", "building", "spaces"}))
                    .ends_with(",#22,(#32));"));

    // From release 2026 on the ObjectType is left out, and from 2027 the
    // predefined type of the listed classes.
    m.release_year = 2027;
    const std::string newer = written(m);
    // With the ObjectType gone the column also loses USERDEFINED, though its property set still
    // holds both names.
    EXPECT_TRUE(only_line(newer, "IFCCOLUMN(").ends_with(",'e',$,$,#29,$,$,$);"));
    EXPECT_TRUE(only_line(newer, "IFCSTAIRFLIGHT(").ends_with(",$,$,$,$,$,$);"));
}

// Sizes, locations and storeys are given in feet or as indices into the model's lists, and the
// expected texts are in metres at 0.3048 to the foot.
TEST(Products, FillerSizesAndPlacements) {
    IfcModel m;
    m.storeys = {{"L", 0}};
    Element door = element("IFCDOOR");
    door.location = Point3{1, 2, 3};
    door.rotation = 0.0;
    door.storey = 0;
    Element off = element("IFCWALL");
    off.storey = 1;  // beyond the storeys: in the building
    m.entities = {{door}, {off}};
    // The key is the index of the door in the entities. The values are width 3 and height 7, but
    // IfcDoor lists the height first, so 2.133600 comes before 0.914400 in the line below.
    m.filler_sizes[0] = {3, 7, false};
    const std::string t = written(m);
    EXPECT_TRUE(only_line(t, "IFCDOOR(").ends_with(",$,2.133600,0.914400,$,$,$);"));
    EXPECT_EQ(only_line(t, "IFCCARTESIANPOINT((0.304800"), "IFCCARTESIANPOINT((0.304800,0.609600,0.914400));");
    // A location with a rotation of 0.0 still gets a direction of its own, unlike the rotated wall
    // without a location in the test above. The six decimals tell it from the shared directions.
    EXPECT_EQ(only_line(t, "IFCDIRECTION((1.000000"), "IFCDIRECTION((1.000000,0.000000,0.));");
    // One containment is for the storey with the door, the other for the building with the wall
    // whose storey index 1 is past the single storey.
    EXPECT_TRUE(lines_of(t, "IFCRELCONTAINEDINSPATIALSTRUCTURE(").size() == 2u);
}

// The counts below show which source was used, since an unused profile or solid leaves no entity
// behind.
TEST(Products, BodiesPreferMapsThenSolidsThenProfiles) {
    IfcModel m;
    m.representation_maps.push_back({std::nullopt, SolidShape{SolidShape::Extruded{Extrusion::rectangle(1, 1, 1)}}, {}});
    Element both = element("IFCWALL", "both");
    // Expected as the one faceted brep; the 9 by 9 profile set beside it must not appear among the
    // rectangles.
    both.solid = SolidShape{SolidShape::FacetedBrep{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}}};
    both.profile = Extrusion::rectangle(9, 9, 9);
    Element mapped = element("IFCWALL", "mapped");
    mapped.representation_map = 0;
    Element missing = element("IFCWALL", "missing");
    // Index 1 is past the single map. The solid set below is not used as a fallback, so the wall
    // is expected without a body and the brep count stays at one.
    missing.representation_map = 1;
    missing.solid = both.solid;
    Element cut = element("IFCOPENINGELEMENT", "cut");
    // The opening cut set for entity 4 replaces this profile, so the 9 foot rectangle is not what
    // gets written for it.
    cut.profile = Extrusion::rectangle(9, 9, 9);
    Element mixed = element("IfcOpeningElement", "mixed");
    mixed.profile = Extrusion::rectangle(9, 9, 9);
    m.entities = {{both}, {mapped}, {mapped}, {missing}, {cut}, {mixed}};
    m.opening_cuts[4] = {std::pair{1.0, 2.0}, 3, 4, 0.5, 0.25};
    // The same cut is given to the element spelled IfcOpeningElement, yet the cut's points are
    // expected once below: that one keeps its own profile, and the cut applies to the upper-case
    // spelling.
    m.opening_cuts[5] = m.opening_cuts[4];
    const std::string t = written(m);
    EXPECT_EQ(lines_of(t, "IFCFACETEDBREP(").size(), 1u);
    EXPECT_EQ(lines_of(t, "IFCMAPPEDITEM(").size(), 2u);
    // Both users of the map get a mapped item with its own transformation, while the mapped shape
    // itself is written once.
    EXPECT_EQ(lines_of(t, "IFCCARTESIANTRANSFORMATIONOPERATOR3D(").size(), 2u);
    EXPECT_TRUE(only_line(t, "IFCWALL('" + *sw::element_global_ids(m)[3]).find(",$,$,$);") != std::string::npos);
    EXPECT_EQ(lines_of(t, "IFCRECTANGLEPROFILEDEF(.AREA.,$,").size(), 3u);  // map, cut, mixed
    // The cut's 0.5 and 0.25 feet become the rectangle's centre: 0.5 * 0.3048 = 0.1524 and 0.25 *
    // 0.3048 = 0.0762.
    EXPECT_EQ(lines_of(t, "IFCCARTESIANPOINT((0.152400,0.076200))").size(), 1u);
    // The first number of the pair, 1 foot, lifts the start of the extrusion; the second, 2 feet,
    // is its depth and gives the 0.609600 looked for below.
    EXPECT_EQ(lines_of(t, "IFCCARTESIANPOINT((0.,0.,0.304800))").size(), 1u);
    bool lifted = false;
    for (const auto& l : lines_of(t, "IFCEXTRUDEDAREASOLID(")) lifted = lifted || l.ends_with(",0.609600);");
    EXPECT_TRUE(lifted);
}

// An outline or path without enough points must not reach the file as an empty list. The body is
// dropped instead, and the product itself stays.
TEST(Products, CurvesTooShortToWriteLeaveTheBodyOut) {
    const std::vector<Point2> tri{{0, 0}, {1, 0}, {0, 1}};
    const auto profile = [](ProfileDef p) { return Extrusion{std::move(p), 0, 0, 1}; };
    const auto extruded = [&](ProfileDef p) { return SolidShape{SolidShape::Extruded{profile(std::move(p))}}; };
    // A polygon without points stands for whatever cannot be written, alone or nested in
    // compounds, booleans and maps.
    const ProfileDef empty{ProfileDef::Polygon{}};
    const struct {
        std::string_view what;
        std::optional<Extrusion> profile;
        std::optional<SolidShape> solid;
        // False also covers the last row, where an unwritable operand costs the whole boolean and
        // the good triangle profile beside it does not step in. A compound is more lenient: it
        // loses the bad member and keeps the rest.
        bool body;
    } cases[] = {
        {"triangle", profile(ProfileDef{ProfileDef::Polygon{tri}}), std::nullopt, true},
        {"no points", profile(empty), std::nullopt, false},
        {"one point", profile(ProfileDef{ProfileDef::Polygon{{{1, 1}}}}), std::nullopt, false},
        {"empty outer", profile(ProfileDef{ProfileDef::PolygonWithVoids{{}, {tri}}}), std::nullopt, false},
        {"empty curve", profile(ProfileDef{ProfileDef::IndexedPolyCurve{}}), std::nullopt, false},
        {"empty directrix", std::nullopt,
         SolidShape{SolidShape::SweptPath{{1, 0, 0}, ProfileDef{ProfileDef::Circle{1}}, {}}}, false},
        {"member of a compound", std::nullopt,
         SolidShape{SolidShape::Compound{{extruded(ProfileDef{ProfileDef::Circle{1}}), extruded(empty)}}}, true},
        {"operand", profile(ProfileDef{ProfileDef::Polygon{tri}}),
         SolidShape{SolidShape::BooleanResult{IfcBooleanOp::Difference, extruded(ProfileDef{ProfileDef::Circle{1}}),
                                              extruded(empty)}},
         false},
    };
    for (const auto& c : cases) {
        IfcModel m;
        Element e = element("IFCSLAB", std::string(c.what));
        e.profile = c.profile;
        e.solid = c.solid;
        m.entities = {{e}};
        const std::string t = written(m);
        // The last three attributes of a slab are representation, tag and predefined type. The
        // other two are unset here, so three $ mean that there is no body.
        EXPECT_EQ(only_line(t, "IFCSLAB(").ends_with(",$,$,$);"), !c.body) << c.what;
        // Counting the representations as well catches one that is written but that no product
        // refers to.
        EXPECT_EQ(lines_of(t, "IFCSHAPEREPRESENTATION(").size(), c.body ? 1u : 0u) << c.what;
    }

    // A piece too short to write is left out of its whole; an outline
    // opening without points keeps its opening and void, without a body; a
    // map that cannot be written gives its users no body.
    IfcModel m;
    Element whole = element("IFCWALL", "whole");
    whole.profile = Extrusion::rectangle(1, 1, 1);
    Element piece = element("IFCWALL", "piece");
    piece.profile = profile(empty);
    Element mapped = element("IFCWALL", "mapped");
    mapped.representation_map = 0;
    m.representation_maps.push_back({std::nullopt, extruded(empty), {}});
    // The opening has an empty outline and points at entity 0 as its host.
    m.entities = {{whole}, {piece}, {mapped}, {VoidOpening{"t", "hole", {}, 0, 1}}};
    // Folds entity 1 into entity 0. The piece has no writable profile, so the solid counted below
    // is the whole's own.
    m.body_pieces[0] = {1};
    const std::string t = written(m);
    EXPECT_EQ(lines_of(t, "IFCEXTRUDEDAREASOLID(").size(), 1u);
    // The map itself has to go too, not just its use, since a representation map without a
    // representation would be invalid.
    EXPECT_EQ(lines_of(t, "IFCREPRESENTATIONMAP(").size(), 0u);
    EXPECT_TRUE(only_line(t, "IFCWALL('" + *sw::element_global_ids(m)[2]).find(",$,$,$);") != std::string::npos);
    // The $ before the tag 't' is the missing body; the void relation counted next shows that the
    // opening still cuts its host.
    EXPECT_TRUE(only_line(t, "IFCOPENINGELEMENT(").ends_with(",$,'t',.OPENING.);"));
    EXPECT_EQ(lines_of(t, "IFCRELVOIDSELEMENT(").size(), 1u);
}

// The same rule as for short curves, applied to faces and nested shapes: a part that leaves
// nothing to write disappears, and a container that ends up empty disappears with it.
TEST(Products, ShapesWithoutFacesOrMembersLeaveTheirItemOut) {
    const std::vector<Point3> tri{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const SolidShape mesh{SolidShape::TriangulatedMesh{tri, {{0, 1, 2}}}};
    // Three points allow the indices 0 to 2, so a triangle naming 3 is invalid. It is the one
    // triangle of this mesh, and of the brep below, which leaves both without faces.
    const SolidShape bad_mesh{SolidShape::TriangulatedMesh{tri, {{0, 1, 3}}}};
    const SolidShape bad_brep{SolidShape::FacetedBrep{tri, {{3, 1, 2}}}};
    const SolidShape box{SolidShape::Extruded{Extrusion::rectangle(1, 1, 1)}};
    const auto compound = [](std::vector<SolidShape> members) {
        return SolidShape{SolidShape::Compound{std::move(members)}};
    };
    const auto boolean = [](SolidShape a, SolidShape b) {
        return SolidShape{SolidShape::BooleanResult{IfcBooleanOp::Difference, std::move(a), std::move(b)}};
    };
    const struct {
        std::string_view what;
        SolidShape solid;
        // The type has to describe the items that remain, not those given: a brep without faces
        // beside a box gives SweptSolid, a box with a mesh gives SurfaceOrSolidModel, and a
        // boolean with a box gives CSG.
        std::string_view representation;  // empty: no body
    } cases[] = {
        {"mesh", mesh, "'Tessellation',(#"},
        {"mesh without a valid triangle", bad_mesh, ""},
        {"brep without a valid triangle", bad_brep, ""},
        {"empty compound", compound({}), ""},
        {"compound of empty compounds", compound({compound({}), compound({bad_mesh})}), ""},
        {"compound member without faces", compound({bad_brep, box}), "'SweptSolid',(#"},
        {"two items, one left out", compound({box, bad_mesh, mesh}), "'SurfaceOrSolidModel',(#"},
        {"union member left out", compound({boolean(box, box), bad_mesh, box}), "'CSG',(#"},
        {"operand without faces", boolean(box, bad_brep), ""},
    };
    for (const auto& c : cases) {
        IfcModel m;
        Element e = element("IFCSLAB", std::string(c.what));
        e.solid = c.solid;
        // Each row also has a writable profile, so the rows without a body show that an unwritable
        // solid does not fall back to the profile.
        e.profile = Extrusion::rectangle(1, 1, 1);
        m.entities = {{e}};
        const std::string t = written(m);
        EXPECT_EQ(only_line(t, "IFCSLAB(").ends_with(",$,$,$);"), c.representation.empty()) << c.what;
        const auto shapes = lines_of(t, "IFCSHAPEREPRESENTATION(");
        // Stops the test on a wrong count, because the check below reads the first entry.
        ASSERT_EQ(shapes.size(), c.representation.empty() ? 0u : 1u) << c.what;
        if (!shapes.empty()) {
            EXPECT_NE(shapes[0].find(c.representation), std::string::npos) << shapes[0];
        }
        // The two rows that hold the valid mesh give one face set. In the others a shell or face
        // set would be a leftover of a shape that was dropped.
        EXPECT_EQ(lines_of(t, "IFCCLOSEDSHELL(").size() + lines_of(t, "IFCTRIANGULATEDFACESET(").size(),
                  c.what == "mesh" || c.what == "two items, one left out" ? 1u : 0u)
            << c.what;
    }

    // A whole whose own profile cannot be written keeps its pieces; a map of
    // nothing writable is left out, and so is its user's body.
    IfcModel m;
    Element whole = element("IFCWALL", "whole");
    // The reverse of the fold in the test above: here the whole is unwritable and the piece is
    // good.
    whole.profile = Extrusion{ProfileDef{ProfileDef::Polygon{}}, 0, 0, 1};
    Element piece = element("IFCWALL", "piece");
    piece.profile = Extrusion::rectangle(1, 1, 2);
    Element mapped = element("IFCWALL", "mapped");
    mapped.representation_map = 0;
    m.representation_maps.push_back({std::nullopt, compound({bad_mesh}), {}});
    m.entities = {{whole}, {piece}, {mapped}};
    m.body_pieces[0] = {1};
    const std::string t = written(m);
    // The one solid comes from the piece and is the single item of the whole's representation; the
    // mapped wall adds neither.
    EXPECT_EQ(lines_of(t, "IFCEXTRUDEDAREASOLID(").size(), 1u);
    EXPECT_EQ(lines_of(t, "IFCSHAPEREPRESENTATION(").size(), 1u);
    EXPECT_EQ(lines_of(t, "IFCREPRESENTATIONMAP(").size(), 0u);
    EXPECT_TRUE(only_line(t, "IFCWALL('" + *sw::element_global_ids(m)[2]).find(",$,$,$);") != std::string::npos);

    // The checker refuses empty lists outside quoted texts.
    for (const auto& [args, empty] : {std::pair{"(())", true}, {"#1,((1,2)),()", true}, {"'a()',(#1)", false}}) {
        EXPECT_EQ(rvt::ifc::testing::has_empty_list(args), empty) << args;
    }
}

TEST(Products, FoldedPiecesBecomeItemsOfTheirWhole) {
    IfcModel m;
    Element whole = element("IFCWALL", "whole");
    whole.profile = Extrusion::rectangle(1, 1, 1);
    Element piece = element("IFCWALL", "piece");
    piece.profile = Extrusion::rectangle(2, 2, 2);
    m.entities = {{whole}, {piece}};
    // The key is the whole's index and the list holds its pieces, all as indices into the
    // entities.
    m.body_pieces[0] = {1};
    const std::string t = written(m);
    // The piece is no longer a product of its own; its solid moves into the body of the whole.
    EXPECT_EQ(lines_of(t, "IFCWALL(").size(), 1u);
    EXPECT_EQ(lines_of(t, "IFCEXTRUDEDAREASOLID(").size(), 2u);
    // Each rectangle brings its own centre point. Equal points are not shared between items, so
    // two identical lines are expected.
    EXPECT_EQ(lines_of(t, "IFCCARTESIANPOINT((0.000000,0.000000))").size(), 2u);
}

TEST(Products, MaterialUsages) {
    IfcModel m;
    m.materials = {{"M", {}, {}}};
    m.material_layer_sets = {{"L", {{0, "a", 1}}, {}}};
    m.material_profile_sets = {{"P", {{"p", {}, {}, 0}}, {}}};
    m.material_constituent_sets = {{{0}, {}, {4}}};
    // With both sets given the profile set wins: one profile usage is expected, and the layer
    // usages are those of the wall and the slab.
    Element both = element("IFCBEAM");
    both.profile_set = 0;
    both.layer_set = 0;
    Element layered = element("IFCWALL");
    layered.layer_set = 0;
    Element oriented = element("IFCSLAB");
    oriented.layer_set = 0;
    Element space = element("IFCSPACE");
    space.material = 0;
    Element beyond = element("IFCCOLUMN");
    // Index 5 is past the single material, so this column gets no association.
    beyond.material = 5;
    m.entities = {{both}, {layered}, {oriented}, {space}, {beyond}};
    // Overrides the default usage of entity 2, the slab. The offset of -0.5 feet becomes
    // -0.152400, and AXIS3 and NEGATIVE take the place of the AXIS2, POSITIVE and 0. that the wall
    // gets.
    m.material_layer_usages[2] = {-0.5, 2, 0};
    const std::string t = written(m);
    EXPECT_EQ(lines_of(t, "IFCMATERIALPROFILESETUSAGE(").size(), 1u);
    const auto usages = lines_of(t, "IFCMATERIALLAYERSETUSAGE(");
    ASSERT_EQ(usages.size(), 2u);
    EXPECT_TRUE(usages[0].ends_with(",.AXIS2.,.POSITIVE.,0.,$);"));
    EXPECT_TRUE(usages[1].ends_with(",.AXIS3.,.NEGATIVE.,-0.152400,$);"));
    // Two usages with their associations, nothing for the space, and the
    // material beyond the list is not looked up among the constituent sets.
    EXPECT_EQ(lines_of(t, "IFCRELASSOCIATESMATERIAL(").size(), 3u);
}

TEST(Products, EmptyMaterialSetsAreLeftOut) {
    // IFC4 wants at least one layer or profile in a set: empty sets are not
    // written, and an element pointing at one falls back to its own material.
    IfcModel m;
    m.materials = {{"M", {}, {}}};
    m.material_layer_sets = {{"L", {}, {}}};
    m.material_profile_sets = {{"P", {}, {}}};
    Element layered = element("IFCWALL");
    layered.layer_set = 0;
    layered.material = 0;
    Element profiled = element("IFCBEAM");
    // No material of its own is set, so once the empty set is skipped nothing is left to
    // associate.
    profiled.profile_set = 0;
    m.entities = {{layered}, {profiled}};
    const std::string t = written(m);
    EXPECT_TRUE(lines_of(t, "IFCMATERIALLAYERSET(").empty());
    EXPECT_TRUE(lines_of(t, "IFCMATERIALPROFILESET(").empty());
    EXPECT_TRUE(lines_of(t, "IFCMATERIALLAYERSETUSAGE(").empty());
    EXPECT_TRUE(lines_of(t, "IFCMATERIALPROFILESETUSAGE(").empty());
    // The one association is the wall's fallback to material 0.
    EXPECT_EQ(lines_of(t, "IFCRELASSOCIATESMATERIAL(").size(), 1u);
}

// A hosted door or window gets an opening made for it, which voids the host and is filled by the
// door. A hosted opening element needs no second opening and voids the host itself.
TEST(Openings, FillerOpeningsVoidAndFillTheirHosts) {
    IfcModel m;
    Element wall = element("IFCWALL", "wall");
    wall.profile = Extrusion::rectangle(10, 1, 10);
    Element door = element("IFCDOOR", "");
    door.host = 0;
    door.tag = "7";
    // A triangle on purpose: the door's own body then adds no rectangle to the count below, and
    // the second rectangle can be traced to its opening.
    door.profile = Extrusion{ProfileDef{ProfileDef::Polygon{{{0, 0}, {1, 0}, {0, 1}}}}, 3, 7, 1};
    Element hosted_opening = element("IFCOPENINGELEMENT", "own");
    hosted_opening.host = 0;
    m.entities = {{wall}, {door}, {hosted_opening},
                  {ElementPropertySet{{"Qto_WallBaseQuantities", {{"Width", V::of_real(K::PositiveLengthFeet, 1)}}}, 0}}};
    m.filler_sizes[1] = {3, 7, true};
    const std::string t = written(m);
    const auto gids = sw::element_global_ids(m);
    // The id is derived from the door's global id, so it stays the same from one export to the
    // next as long as the door's does.
    const std::string opening = only_line(t, "IFCOPENINGELEMENT('" + sw::stable_guid(*gids[1], {"opening", *gids[1]}));
    // The door's name is empty, so nothing follows "Opening for " and the trailing space remains.
    EXPECT_NE(opening.find(",'Opening for ',$,$,"), std::string::npos);
    // The opening carries the tag of the door it was made for.
    EXPECT_TRUE(opening.ends_with(",'7',.OPENING.);"));
    EXPECT_EQ(lines_of(t, "IFCRECTANGLEPROFILEDEF(.AREA.,$,").size(), 2u);  // the wall and the filler opening
    EXPECT_EQ(only_line(t, "IFCQUANTITYLENGTH('Depth'"), "IFCQUANTITYLENGTH('Depth',$,$,0.304800,$);");
    // The element opening voids the wall; the filler opening voids and is filled.
    EXPECT_EQ(lines_of(t, "IFCRELVOIDSELEMENT(").size(), 2u);
    EXPECT_EQ(lines_of(t, "IFCRELFILLSELEMENT(").size(), 1u);
}

// Four ways to describe an opening by its data are written side by side against one wall, together
// with entries that must be dropped. The hosts and the keys used below are indices into this list.
TEST(Openings, OutlineAndWallOpenings) {
    IfcModel m;
    Element wall = element("IFCWALL", "wall");
    wall.tag = "1";
    Element folded_host = element("IFCWALL", "piece");
    const std::vector<Point2> rect{{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    // A 4 by 1 foot strip with a 2 by 2 foot block on it: 4 + 4 = 8 square feet.
    const std::vector<Point2> ell{{0, 0}, {4, 0}, {4, 1}, {2, 1}, {2, 3}, {0, 3}};
    m.entities = {
        {wall},                                                       // 0
        {VoidOpening{"t1", "rect", rect, 0, 1}},                      // 1
        {VoidOpening{"t2", "ell", ell, 0, 1}},                        // 2
        {NumberedOpening{"t3", "", rect, 0, 1, 42}},                  // 3
        {WallProfileOpening{"t4", "two", {{0, 0}, {1, 1}}, 0, 0, 0, 1}},  // 4: fewer than three points
        {WallCutOpening{"t5", "cut", {{0, 0}, {1, 1}}, "src", 0, 0, 0, 0, 1, 3, true, true}},  // 5
        {VoidOpening{"t6", "far", rect, 99, 1}},                      // 6: no host
        {ElementPropertySet{{"Qto_WallBaseQuantities", {{"Width", V::of_real(K::PositiveLengthFeet, 1)}}}, 0}},
        {ElementPropertySet{{"Pset_WallCommon", {{"Reference", V::Label("R")}}}, 0}},
        {OpeningPropertySet{"Pset_OpeningElementCommon", {{"FireRating", V::Label("F30")}}, 0}},
        {OpeningPropertySet{"Pset_OpeningElementCommon", {{"Acoustic", V::Label("A")}}, 0}},
        {element("IFCWALL", "whole")},                                // 11
        {folded_host},                                                // 12
        {VoidOpening{"t7", "in folded", rect, 12, 1}},                // 13
    };
    // Folds entity 12 into entity 11, so the opening hosted by 12 has no written product to cut.
    m.body_pieces[11] = {12};
    const std::string t = written(m);
    const std::string hg = *sw::element_global_ids(m)[0];
    const auto openings = lines_of(t, "IFCOPENINGELEMENT(");
    // Seven openings are given and three are dropped: t4 with two points, t6 whose host does not
    // exist and t7 in the folded wall. The wall cut t5 also has two points, but they do not count
    // against it.
    ASSERT_EQ(openings.size(), 4u);
    EXPECT_TRUE(openings[0].starts_with("IFCOPENINGELEMENT('" + sw::stable_guid(hg, {"void-opening", hg, "t1"}) + "'"));
    // A numbered opening hashes its number 42 together with the host's global id. Its empty name
    // comes out as $.
    EXPECT_TRUE(openings[2].starts_with(
        "IFCOPENINGELEMENT('" +
        rvt::research::revit_global_ids::hashed_global_id("IfcOpeningElement:42:" + hg) + "',#5,$,"));
    // This id depends on the host's global id and on the source "src", not on the tag or the name,
    // so renaming the cut does not change it.
    EXPECT_TRUE(openings[3].starts_with(
        "IFCOPENINGELEMENT('" + rvt::research::revit_global_ids::hashed_global_id("Opening:3Solid:1" + hg + "src") + "'"));
    EXPECT_TRUE(openings[3].ends_with(",'t5',.RECESS.);"));
    // The rectangle has four corners, the L six: only the L gets an Area
    // (8 square feet).
    const auto areas = lines_of(t, "IFCQUANTITYAREA(");
    ASSERT_EQ(areas.size(), 1u);
    // 8 square feet times 0.3048 squared, 0.09290304, is 0.743224 square metres.
    EXPECT_EQ(areas[0], "IFCQUANTITYAREA('Area',$,$,0.743224,$);");
    // The host's Reference goes to both standard sets of each outline
    // opening; the wall cut also gathers the opening sets of its source.
    EXPECT_EQ(lines_of(t, "IFCPROPERTYSET('").size(), 3 * 2 + 2 + 1);
    // Two entries share one set name. Both properties arrive at the wall cut, once each, and the
    // outline openings do not repeat them.
    EXPECT_EQ(lines_of(t, "IFCPROPERTYSINGLEVALUE('FireRating'").size(), 1u);
    EXPECT_EQ(lines_of(t, "IFCPROPERTYSINGLEVALUE('Acoustic'").size(), 1u);
    // The wall cut's quantities (width, height, its own depth) beside the
    // wall's width.
    EXPECT_EQ(lines_of(t, "IFCQUANTITYLENGTH(").size(), 4u);
    // One void for each written opening; the dropped ones must not leave a relation behind.
    EXPECT_EQ(lines_of(t, "IFCRELVOIDSELEMENT(").size(), 4u);

    // Without any element quantity set, the L-shaped opening gets no Area.
    m.entities[7] = {ElementPropertySet{{"Qto_Empty", {}}, 0}};
    // The entry was overwritten in place and not erased, because the fold and the hosts depend on
    // the indices after it.
    EXPECT_TRUE(lines_of(written(m), "IFCQUANTITYAREA(").empty());
}

TEST(Openings, WallCutWithoutHostGlobalIdAndWallProfileGeometry) {
    IfcModel m;
    m.entities = {{element("IFCWALL", "wall")},
                  {WallProfileOpening{"p", "prof", {{0, 0}, {1, 0}, {1, 1}}, 0, 1.5707963267948966, 1, 2}}};
    const std::string t = written(m);
    // -0.609600 is 2 feet in the negative direction. The opening is turned by a quarter turn,
    // given in radians.
    EXPECT_EQ(only_line(t, "IFCCARTESIANPOINT((-0.609600"), "IFCCARTESIANPOINT((-0.609600,0.000000,0.));");
    // This direction is written with nine decimals, so the longer prefix tells it from directions
    // with six.
    EXPECT_EQ(lines_of(t, "IFCDIRECTION((1.000000000,").size(), 1u);
}
