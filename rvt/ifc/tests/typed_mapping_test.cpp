// The typed mapping of decoded elements onto IFC products: classification,
// names, body sources (typed walls, element-record boxes, centreline walls,
// plan profiles with pieces and voids, areas), hosted doors and windows, and
// the written STEP text of a small mapped model.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include <gtest/gtest.h>

#include "rvt/ifc/category_map.hpp"
#include "rvt/ifc/export_pipeline.hpp"
#include "rvt/ifc/mapping/element_helpers.hpp"
#include "rvt/ifc/mapping/frame_bodies.hpp"
#include "rvt/ifc/mapping/outline_bodies.hpp"
#include "rvt/ifc/mapping/record_geometry.hpp"
#include "rvt/ifc/mapping/roof_bodies.hpp"
#include "rvt/ifc/mapping/wall_bodies.hpp"
#include "rvt/ifc/model_assembly.hpp"
#include "rvt/ifc/tests/step_checker.hpp"

namespace cm = rvt::ifc::category_map;
namespace mp = rvt::ifc::mapping;
using rvt::DecodedElement;
using rvt::InstanceField;
using rvt::ifc::IfcModel;
using rvt::ifc::Storey;
using rvt::ifc::TypedMappingResult;
using namespace rvt::ifc::entities;

namespace {

using Field = std::pair<std::string, InstanceField>;

// The field helpers return a name and value pair, so a test can list the fields of an element in
// braces and join lists with plus. The name is taken by value and moved in, which lets literals
// and built strings go the same way.
Field num(std::string n, double v) { return {std::move(n), InstanceField::floating(v, 8)}; }
Field txt(std::string n, std::string v) { return {std::move(n), InstanceField::text_value(std::move(v))}; }
Field flag(std::string n, bool v) { return {std::move(n), InstanceField::boolean(v)}; }
// The value is stored as unsigned bits with the last argument set to true. A negative number wraps
// to its two's complement, so -1 becomes all ones and relies on that argument to be read back as
// -1.
Field integer(std::string n, std::int64_t v) {
    return {std::move(n), InstanceField::integer(static_cast<std::uint64_t>(v), 8, true)};
}
// An element id sits in the upper 32 bits of a reference and the lower 32 are zero: id 10 is
// stored as 10 * 2^32 = 42949672960. The widening cast has to come before the shift, because
// shifting a 32-bit value by 32 is undefined.
Field ref(std::string n, std::uint32_t id) {
    return {std::move(n), InstanceField::reference(static_cast<std::uint64_t>(id) << 32)};
}
// Builds an outline as a list of [x, y] lists. The callers give each corner once and do not repeat
// the first at the end, so four points mean a closed square.
InstanceField ring(std::vector<Point2> pts) {
    std::vector<InstanceField> items;
    for (const auto& p : pts)
        items.push_back(InstanceField::list_of({InstanceField::floating(p.x, 8), InstanceField::floating(p.y, 8)}));
    return InstanceField::list_of(std::move(items));
}

// The id is optional because some tests need an element that has none; such an element gets no tag
// and a name without a number. The field list is kept in the order given, duplicates included.
DecodedElement element(std::string cls, std::optional<std::uint32_t> id, std::vector<Field> fields) {
    DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    e.fields = std::move(fields);
    e.provenance.confidence = 0.8f;
    return e;
}

// The fields of an element-record box centred at (x, y), base z.
std::vector<Field> record_box(double x, double y, double z, double w, double d, double h) {
    // The order of these fields matters to one test: GuardsAndProperties removes m_locationZ by
    // its position, index 3. Putting a field before it or reordering the list would make that test
    // remove something else.
    return {txt("m_source", "partition_element_record"),
            num("m_locationX", x),
            num("m_locationY", y),
            num("m_locationZ", z),
            num("m_bboxWidth", w),
            num("m_bboxDepth", d),
            num("m_bboxHeight", h)};
}

// Appends b to a without looking for equal names, so a field given in both lists ends up in the
// element twice. Both lists are taken by value, which leaves the lists of the caller as they were.
std::vector<Field> plus(std::vector<Field> a, std::vector<Field> b) {
    for (auto& f : b) a.push_back(std::move(f));
    return a;
}

// What one run of the mapping leaves behind. Products, property sets, openings and aggregates
// share the single entities vector, and the indices in the result, such as hosts and ceiling
// pieces, are positions in that vector.
struct Mapped {
    std::vector<IfcEntity> entities;
    std::vector<Storey> storeys;
    TypedMappingResult result;
};

// Runs the whole mapping on a fresh model. The pointers refer to the vector of the caller, which
// is a temporary when a test passes a braced list, so tests read what is in Mapped once the call
// has returned. Their order is the order of the elements, and the tests rely on it to find
// products by index.
Mapped map_all(const std::vector<DecodedElement>& elements, bool with_bodies = true) {
    Mapped m;
    std::vector<const DecodedElement*> ptrs;
    for (const auto& e : elements) ptrs.push_back(&e);
    m.result = rvt::ifc::append_typed_production_elements(ptrs, {m.entities, m.storeys}, with_bodies);
    return m;
}

// The entities other than the standard property sets attached after them.
std::size_t without_sets(const Mapped& m) {
    // Counts openings and aggregates as well as products, since only ElementPropertySet adds
    // nothing here. Tests that expect no sets at all compare entities.size() directly instead.
    std::size_t n = 0;
    for (const auto& e : m.entities) n += e.as<ElementPropertySet>() ? 0 : 1;
    return n;
}

// Gives null for an index past the end and also for an entity of another kind, such as a
// VoidOpening or an Aggregate. The index runs over all entities, so it equals the element's
// position only while products stand before the sets and relations.
const Element* product(const Mapped& m, std::size_t i) { return i < m.entities.size() ? m.entities[i].as<Element>() : nullptr; }

// Returns a pointer into the set that was passed, so the set has to outlive it. That is why tests
// that dereference the result keep a named optional instead of passing a temporary. With duplicate
// names the first one is returned.
const Property* find(const std::optional<PropertySet>& set, std::string_view name) {
    if (!set) return nullptr;
    for (const auto& p : set->properties)
        if (p.name == name) return &p;
    return nullptr;
}

std::string text_of(const std::optional<PropertySet>& set, std::string_view name) {
    const auto* p = find(set, name);
    return p ? p->value.text : std::string("<none>");
}

}  // namespace

// The plain lookups: record class to IFC class, the user's export override, and predefined types.
// Each pair of calls around a rule shows one input that is accepted and a near neighbour that is
// not.
TEST(CategoryMap, LookupsAndOverrides) {
    // The number is the structural usage: 8 turns framing into a horizontal bracing member, while
    // 1 leaves it a beam. The second argument, the Revit class, plays no part for framing here.
    EXPECT_EQ(cm::lookup_for_record("StructuralFraming", std::nullopt, 8u), cm::kHorizontalBracingMember);
    EXPECT_EQ(cm::lookup_for_record("StructuralFraming", std::nullopt, 1u)->ifc_class, "IFCBEAM");
    // The Revit class is compared with its case. "Floor" makes a foundation a slab, while "floor"
    // is not recognised and falls back to the ordinary footing.
    EXPECT_EQ(cm::lookup_for_record("StructuralFoundation", "Floor", std::nullopt), cm::kFoundationSlab);
    EXPECT_EQ(cm::lookup_for_record("StructuralFoundation", "floor", std::nullopt)->ifc_class, "IFCFOOTING");
    EXPECT_FALSE(cm::lookup_for_record("wall", std::nullopt, std::nullopt));
    // An override is trimmed and compared without case, so " ifcpipesegment " counts. Whether it
    // applies depends on the source class too: the same IFC class is taken for a Gutter and gives
    // no override for a Pipe.
    EXPECT_EQ(cm::lookup_export_override_for(" ifcpipesegment ", "Gutter")->ifc_class, "IFCPIPESEGMENT");
    EXPECT_FALSE(cm::lookup_export_override_for("IfcPipeSegment", "Pipe"));
    // No override and an ignored override are two different answers. A Ceiling marked IfcSlab is
    // known and deliberately passed over, so the second call says true; a Floor marked IfcBeam, a
    // few lines below, is neither applied nor listed as ignored.
    EXPECT_FALSE(cm::lookup_export_override_for("IfcSlab", "Ceiling"));
    EXPECT_TRUE(cm::export_value_ignored("IfcSlab", "Ceiling"));
    EXPECT_EQ(cm::lookup_export_override_for("IfcSlab", "Floor")->predefined_type, "FLOOR");
    EXPECT_FALSE(cm::lookup_export_override_for("IfcBeam", "Floor"));
    EXPECT_FALSE(cm::export_value_ignored("IfcBeam", "Floor"));
    EXPECT_TRUE(cm::lookup_export_override_for("IfcGeographicElement", "Planting"));
    EXPECT_FALSE(cm::lookup_export_override_for("IfcGeographicElement", "Wall"));
    // The value may come in any case and is returned in capitals, but the class name has to be in
    // capitals already: "IfcSlab" finds nothing even with the valid value FLOOR. For IFCBEAM the
    // class is right and the value is not one of its types.
    EXPECT_EQ(cm::predefined_type_for("IFCSLAB", "userdefined"), "USERDEFINED");
    EXPECT_FALSE(cm::predefined_type_for("IfcSlab", "FLOOR"));
    EXPECT_FALSE(cm::predefined_type_for("IFCBEAM", "Floor"));
    EXPECT_EQ(cm::space_predefined_type_for(" gfa"), "GFA");
}

// Each case is one element mapped alone, so its product is entity 0 and no neighbour can host it,
// cut it or share a type with it.
TEST(TypedMapping, ClassesBecomeTheirIfcEntities) {
    struct Case {
        // Printed with every check, since the loop has no other way to tell which row failed.
        const char* what;
        DecodedElement e;
        const char* ifc_class;  // nullptr: no product
        std::optional<std::string> predefined;
    };
    // Several rows come in pairs that differ in one field. Usage 8 alone gives an IFCMEMBER with
    // no predefined type, and the brace flag adds BRACE; release 2025 gives a roof NOTDEFINED and
    // 2023 gives none; " roof " on a floor is trimmed and capitalised to ROOF. For the ceiling
    // exported as IfcSlab the whole override is dropped, its FLOORING included, so it stays a
    // CEILING covering.
    const Case cases[] = {
        {"wall without fields", element("Wall", 1, {}), "IFCWALL", "NOTDEFINED"},
        {"door", element("Door", 2, {txt("x", "y")}), "IFCDOOR", "DOOR"},
        {"ceiling", element("Ceiling", 3, {txt("x", "y")}), "IFCCOVERING", "CEILING"},
        {"horizontal brace", element("StructuralFraming", 4, {integer("m_struct_usage", 8), flag("m_brace_type", true)}),
         "IFCMEMBER", "BRACE"},
        {"horizontal member", element("StructuralFraming", 5, {integer("m_struct_usage", 8)}), "IFCMEMBER", std::nullopt},
        {"foundation slab", element("StructuralFoundation", 6, {txt("m_revit_class", "Floor")}), "IFCSLAB", "BASESLAB"},
        {"mass without override", element("Mass", 7, {txt("x", "y")}), nullptr, std::nullopt},
        {"mass with override", element("Mass", 8, {txt("m_ifc_export_as", "IfcShadingDevice")}), "IFCSHADINGDEVICE",
         "NOTDEFINED"},
        {"roof of release 2025", element("Roof", 9, {integer("m_furniture_release", 2025)}), "IFCROOF", "NOTDEFINED"},
        {"roof of release 2023", element("Roof", 10, {integer("m_furniture_release", 2023)}), "IFCROOF", std::nullopt},
        {"spiral run", element("StairsRun", 11, {integer("m_stair_run_shape", 2)}), "IFCSTAIRFLIGHT", "SPIRAL"},
        {"other run", element("StairsRun", 12, {integer("m_stair_run_shape", 1)}), "IFCSTAIRFLIGHT", std::nullopt},
        {"floor typed roof", element("Floor", 13, {txt("m_ifc_predefined_type", " roof ")}), "IFCSLAB", "ROOF"},
        {"ceiling as slab ignored",
         element("Ceiling", 14, {txt("m_ifc_export_as", "IfcSlab"), txt("m_ifc_predefined_type", "FLOORING")}),
         "IFCCOVERING", "CEILING"},
        {"stair type", element("Stair", 15, {txt("m_stair_type", "HALF_TURN_STAIR")}), "IFCSTAIR", "HALF_TURN_STAIR"},
        {"unknown class", element("Gizmo", 16, {txt("x", "y")}), nullptr, std::nullopt},
        {"arc wall", element("ArcWall", 17, {txt("x", "y")}), nullptr, std::nullopt},
        {"symbol", element("Symbol", 18, {}), nullptr, std::nullopt},
        {"level", element("Level", 19, {txt("m_name", "L1")}), nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        const Mapped m = map_all({c.e});
        if (!c.ifc_class) {
            EXPECT_TRUE(m.entities.empty()) << c.what;
            // Leaving early matters, because the checks below need a product at index 0.
            continue;
        }
        // Exactly one entity also means that none of these elements got a property set of its own
        // kind beside the product. A change that attaches a standard set to one of them shows up
        // here first.
        ASSERT_EQ(m.entities.size(), 1u) << c.what;
        const Element* p = product(m, 0);
        ASSERT_NE(p, nullptr) << c.what;
        EXPECT_EQ(p->class_name, c.ifc_class) << c.what;
        EXPECT_EQ(p->predefined_type, c.predefined) << c.what;
        EXPECT_EQ(p->tag, std::to_string(*c.e.id)) << c.what;
        // The counts are kept under the class name of the decoded element, such as "StairsRun",
        // and not under the IFC class it became.
        EXPECT_EQ(m.result.class_counts.at(c.e.class_name), 1u) << c.what;
    }
}

// How a name is chosen, and what becomes of levels and materials, which feed the storeys and the
// material list instead of becoming products.
TEST(TypedMapping, NamesLevelsAndMaterials) {
    const std::vector<Field> ft{txt("m_family_name", "F"), txt("m_type_name", "T")};
    // Two elements share id 42 on purpose: both are still mapped, and the same family and type
    // fields give them different names because their classes differ. The levels and materials
    // cover a full record, one that lacks a name, and one that lacks everything.
    const Mapped m = map_all({
        element("Wall", std::nullopt, {}),
        element("Wall", 42, ft),
        element("ElectricalEquipment", 42, ft),
        element("Door", 43, {txt("m_element_name", "Front door")}),
        element("Level", 100, {txt("m_name", "Ground"), num("m_elevation", 3.0)}),
        element("Level", 101, {}),
        element("Level", std::nullopt, {}),
        element("Material", 200, {txt("m_name", "Brick"), integer("m_color", 0x0080FF)}),
        element("Material", 201, {txt("m_name", "  ")}),
    });
    // Nine elements go in and four products come out; the three levels and two materials take no
    // place in the entities, so the product indices 0 to 3 are those of the first four elements.
    ASSERT_EQ(without_sets(m), 4u);
    // Without a name or an id the class name gets the ending "-unnamed", and the tag stays unset
    // rather than empty.
    EXPECT_EQ(product(m, 0)->name, "Wall-unnamed");
    EXPECT_FALSE(product(m, 0)->tag);
    // A wall is named family:type:id. The electrical equipment below carries the same two fields
    // and still gets only class and id, so the family and type form does not hold for every class.
    EXPECT_EQ(product(m, 1)->name, "F:T:42");
    EXPECT_EQ(product(m, 2)->name, "ElectricalEquipment-42");
    // An element name wins over anything built from the class and the id; without it this door
    // would have to be named from those.
    EXPECT_EQ(product(m, 3)->name, "Front door");
    // A level needs a name or an id to become a storey. Level 101 has no name and takes
    // "Level-101"; the level with neither is left out, yet it is still counted in class_counts,
    // which is why the count below is 3 and not 2.
    ASSERT_EQ(m.storeys.size(), 2u);
    EXPECT_EQ(m.storeys[0].name, "Ground");
    EXPECT_EQ(m.storeys[0].elevation, 3.0);
    EXPECT_EQ(m.storeys[1].name, "Level-101");
    // The material whose name is only blanks is dropped, so a name is judged after trimming.
    ASSERT_EQ(m.result.materials.size(), 1u);
    EXPECT_EQ(m.result.materials[0].name, "Brick");
    EXPECT_EQ(m.result.class_counts.at("Level"), 3u);
}

// Four ways to a body, mapped in one run: a wall from its typed endpoints, a column from its
// record box, a straight wall from its centreline and a wall bent along an arc.
TEST(TypedMapping, RecordBoxesAndTypedWallsGetBodies) {
    // A typed wall: its own endpoints and height; the default thickness.
    const auto typed = element("Wall", 1,
                               {num("m_startX", 0), num("m_startY", 0), num("m_startZ", 1), num("m_endX", 0),
                                num("m_endY", 10), num("m_endZ", 1), num("m_height", 9)});
    // A record box with a body bottom and top above its base.
    const auto column = element("Column", 2,
                                plus(record_box(5, 5, 1, 2, 2, 10), {num("m_column_body_bottom", 2), num("m_column_body_top", 5)}));
    // A wall record whose axis and type thickness make a centreline body
    // inside its box, at an angle.
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    // The length and thickness of the turned wall. Its box sides follow from them at 30 degrees:
    // 10 cos + 1 sin = 9.16 and 10 sin + 1 cos = 5.87. The centreline body is accepted because a
    // 10 by 1 rectangle turned by 30 degrees fills exactly that box.
    const double L = 10, T = 1;
    // The axis runs from minus half the length to plus half, so its middle is the centre of the
    // record box at the origin.
    const auto angled = element("Wall", 3,
                                plus(record_box(0, 0, 0, L * c + T * s, L * s + T * c, 8),
                                     {num("m_wall_axis_start_x", -L / 2 * c), num("m_wall_axis_start_y", -L / 2 * s),
                                      num("m_wall_axis_end_x", L / 2 * c), num("m_wall_axis_end_y", L / 2 * s),
                                      num("m_wall_type_thickness", T)}));
    // A wall drawn along a quarter arc of radius 10 about the origin: its
    // record box is much thicker than its type.
    const auto curved = element("Wall", 4,
                                plus(record_box(5, 5, 0, 10.5, 10.5, 8),
                                     {num("m_wall_arc_centre_x", 0), num("m_wall_arc_centre_y", 0), num("m_wall_arc_radius", 10),
                                      num("m_wall_arc_start_angle", 0), num("m_wall_arc_end_angle", std::numbers::pi / 2),
                                      num("m_wall_arc_x_axis_x", 1), num("m_wall_arc_x_axis_y", 0), num("m_wall_arc_y_axis_x", 0),
                                      num("m_wall_arc_y_axis_y", 1), num("m_wall_type_thickness", T)}));
    // The walls lie near one another but name no joins or hosts, so each body follows from its own
    // fields and the order of the list gives the indices 0 to 3.
    const Mapped m = map_all({typed, column, angled, curved});
    ASSERT_EQ(without_sets(m), 4u);

    const Element* w = product(m, 0);
    ASSERT_TRUE(w->location && w->profile && w->rotation);
    // The location is the middle of the endpoints: from (0, 0) to (0, 10) at z = 1 gives (0, 5,
    // 1). The rectangle is centred there, so the rotation is a quarter turn for a wall that runs
    // along y.
    EXPECT_EQ(*w->location, (Point3{0, 5, 1}));
    EXPECT_DOUBLE_EQ(*w->rotation, std::numbers::pi / 2);
    EXPECT_EQ(w->profile->length, 10);
    EXPECT_EQ(w->profile->width, mp::kDefaultWallThickness);
    EXPECT_EQ(w->profile->depth, 9);
    EXPECT_EQ(w->property_set->name, "RvtWallGeometry");
    // The source texts tell later readers which path made the body. A typed wall has no record
    // box, hence its own set name and "SchemaEndpoints".
    EXPECT_EQ(text_of(w->property_set, "LocationCurveSource"), "SchemaEndpoints");

    const Element* col = product(m, 1);
    ASSERT_TRUE(col->solid && col->profile);
    EXPECT_EQ(text_of(col->property_set, "BodySource"), "partition_element_record_bbox");
    EXPECT_EQ(text_of(col->property_set, "BodyHeightSource"), "partition_geometry_node_after_joins");
    // A body that does not start at the base of the record cannot be a plain profile extrusion
    // from the product's location, so it becomes a solid with a placement of its own.
    const auto* placed = std::get_if<SolidShape::PlacedExtrusion>(&col->solid->shape);
    ASSERT_NE(placed, nullptr);
    // The origin is relative to the product: the body bottom at 2 less the record base at 1 gives
    // 1. The depth is 5 - 2 = 3 and not the 10 of the box.
    EXPECT_EQ(placed->origin, (Point3{0, 0, 1}));
    EXPECT_EQ(placed->depth, 3);
    EXPECT_FALSE(col->rotation);

    const Element* a = product(m, 2);
    EXPECT_EQ(text_of(a->property_set, "BodySource"), "partition_wall_centreline");
    ASSERT_TRUE(a->rotation && a->profile);
    // The angle is worked out from the two axis points, hence the small tolerance, while the
    // thickness is copied from the type and is compared exactly. Taking the width from the box
    // instead would give 5.87.
    EXPECT_NEAR(*a->rotation, std::numbers::pi / 6, 1e-12);
    EXPECT_NEAR(a->profile->length, L, 1e-9);
    EXPECT_EQ(a->profile->width, T);
    EXPECT_EQ(find(a->property_set, "Thickness")->value.real, T);
    // A straight wall needs no solid; the rectangle, the rotation and the depth already say
    // everything.
    EXPECT_FALSE(a->solid);

    const Element* bent = product(m, 3);
    EXPECT_EQ(text_of(bent->property_set, "BodySource"), "partition_wall_arc");
    ASSERT_TRUE(bent->profile && bent->profile->profile);
    // The arc is written as a polygon of short chords and not as a true curve; wall_arc_outline
    // makes the points.
    EXPECT_TRUE(std::holds_alternative<ProfileDef::Polygon>(bent->profile->profile->shape));
    // This has to be an assertion, because the next line dereferences what find returns.
    ASSERT_TRUE(find(bent->property_set, "Thickness"));
    EXPECT_EQ(find(bent->property_set, "Thickness")->value.real, T);
    // The arc body records where its thickness came from, since its record box of 10.5 by 10.5
    // says nothing about a wall 1 thick.
    EXPECT_EQ(text_of(bent->property_set, "ThicknessSource"), "wall_type_compound_structure");
}

// A floor whose plan falls into several outlines becomes several products, and a void is tied to
// the outline it cuts. The ceiling at the end shows the list that is kept for ceilings alone in
// this test.
TEST(TypedMapping, FloorOutlinesPiecesAndVoids) {
    const std::vector<Point2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<Point2> piece{{20, 0}, {30, 0}, {30, 10}};
    const std::vector<Point2> hole{{2, 2}, {4, 2}, {4, 4}};
    // Each piece is a pair: its outer ring and a list of inner rings, empty here. The same
    // triangle is used twice, and equal outlines are not merged.
    auto pieces = InstanceField::list_of({InstanceField::list_of({ring(piece), InstanceField::list_of({})}),
                                          InstanceField::list_of({ring(piece), InstanceField::list_of({})})});
    // A void is [outline number, element id, ring]. The 1 picks the first extra piece, which is
    // entity 1 in this run, and the 7 becomes the tag of the opening.
    auto voids = InstanceField::list_of({InstanceField::list_of(
        {InstanceField::integer(1, 8, false), InstanceField::integer(7, 8, false), ring(hole)})});
    const auto floor = element("Floor", 50,
                               plus(record_box(5, 5, 0, 10, 10, 1),
                                    {{"m_plan_profile_outer", ring(square)},
                                     {"m_plan_profile_inner", InstanceField::list_of({})},
                                     txt("m_plan_profile_source", "partition_element_record_sketch_lines"),
                                     {"m_plan_profile_pieces", pieces},
                                     {"m_plan_profile_void_openings", voids},
                                     txt("m_element_name", "Slab")}));
    const Mapped m = map_all({floor});
    // The product, its two pieces, then the opening hosted by the first piece.
    ASSERT_EQ(m.entities.size(), 4u);
    const Element* slab = product(m, 0);
    ASSERT_TRUE(slab->profile && slab->profile->profile);
    const auto* poly = std::get_if<ProfileDef::Polygon>(&slab->profile->profile->shape);
    ASSERT_NE(poly, nullptr);
    // Outlines are stored in world coordinates and written relative to the centre of the box: (0,
    // 0) less (5, 5) gives (-5, -5).
    EXPECT_EQ(poly->points.front(), (Point2{-5, -5}));
    // The count includes the main outline, so two extra pieces make 3. The names below follow the
    // same count and start at ":2".
    EXPECT_EQ(find(slab->property_set, "ProfilePieceCount")->value.integer, 3);
    EXPECT_EQ(text_of(slab->property_set, "ThicknessSource"), "partition_element_record_bbox_z_extent");
    EXPECT_EQ(product(m, 1)->name, "Slab:2");
    EXPECT_EQ(product(m, 2)->name, "Slab:3");
    ASSERT_TRUE(product(m, 1)->profile && product(m, 1)->profile->profile);
    EXPECT_TRUE(std::holds_alternative<ProfileDef::Polygon>(product(m, 1)->profile->profile->shape));
    const auto* opening = m.entities[3].as<VoidOpening>();
    ASSERT_NE(opening, nullptr);
    // The host is an index into the entities and not an element id. It is the piece at index 1,
    // not the slab at index 0.
    EXPECT_EQ(opening->host, 1u);
    EXPECT_EQ(opening->tag, "7");
    EXPECT_EQ(opening->name, "Opening for Slab");
    // The hole is shifted by the centre of the record box like the outlines: (2, 2) less (5, 5).
    // Its depth of 1 is the height of the box, so it goes through the full slab.
    EXPECT_EQ(opening->outline.front(), (Point2{-3, -3}));
    EXPECT_EQ(opening->depth, 1);
    // A floor with pieces leaves this table empty even though it has two of them.
    EXPECT_TRUE(m.result.ceiling_pieces.empty());

    // A ceiling with one piece and no solid lists its piece.
    const auto ceiling = element("Ceiling", 51,
                                 plus(record_box(5, 5, 0, 10, 10, 1),
                                      {{"m_plan_profile_outer", ring(square)},
                                       txt("m_plan_profile_source", "partition_element_record_sketch_lines"),
                                       {"m_plan_profile_pieces", InstanceField::list_of({pieces.list[0]})}}));
    const Mapped c = map_all({ceiling});
    ASSERT_EQ(c.result.ceiling_pieces.size(), 1u);
    // The key is the index of the ceiling product, 0, and the value lists the indices of its
    // pieces, here the single entity 1.
    EXPECT_EQ(c.result.ceiling_pieces.at(0), std::vector<EntityIndex>{1});
}

// A host is given by element id and resolved to an entity index. What a window becomes depends on
// whether that succeeds and on whether bodies are wanted.
TEST(TypedMapping, HostedOpeningsAndBodiesOff) {
    const auto wall = element("Wall", 10, plus(record_box(0, 0, 0, 10, 1, 9), {txt("m_type_name", "W")}));
    const auto door = element("Door", 11, plus(record_box(2, 0, 0, 3, 1, 7), {ref("m_hostId", 10)}));
    const auto window = element("Window", 12, {ref("m_hostId", 10), flag("m_type_without_geometry", true)});
    // Host 99 is not among the elements. Together with the window above, which has the same flag
    // and a host that exists, it shows that the flag alone does not turn a window into an opening.
    const auto orphan = element("Window", 13, {ref("m_hostId", 99), flag("m_type_without_geometry", true)});
    {
        const Mapped m = map_all({wall, door, window, orphan});
        ASSERT_EQ(without_sets(m), 4u);
        // Id 10 resolves to the wall at index 0. The door has a box of its own and stays a door.
        EXPECT_EQ(product(m, 1)->host, 0u);
        EXPECT_EQ(product(m, 1)->class_name, "IFCDOOR");
        EXPECT_EQ(product(m, 2)->host, 0u);
        // A window whose type has no geometry is only a hole in its wall, so it is written as an
        // opening element. The orphan below has no wall to cut, and so it stays an IFCWINDOW
        // without a host.
        EXPECT_EQ(product(m, 2)->class_name, "IFCOPENINGELEMENT");
        EXPECT_EQ(product(m, 2)->predefined_type, "OPENING");
        EXPECT_FALSE(product(m, 3)->host);
        EXPECT_EQ(product(m, 3)->class_name, "IFCWINDOW");
        // Other steps find a product through its element id, and the window must stay reachable
        // there although its class has changed.
        EXPECT_EQ(m.result.product_by_element_id.at(12), 2u);
    }
    {
        // With bodies off there is nothing to cut, so the hosts are left unset too and the window
        // keeps its own class.
        const Mapped m = map_all({wall, door, window}, false);
        ASSERT_EQ(without_sets(m), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_FALSE(product(m, i)->profile || product(m, i)->solid || product(m, i)->host) << i;
        }
        EXPECT_EQ(product(m, 2)->class_name, "IFCWINDOW");
        // The record set keeps only what names the element.
        ASSERT_TRUE(product(m, 0)->property_set);
        EXPECT_EQ(product(m, 0)->property_set->name, "RvtElementRecordGeometry");
        // The sizes and the body source describe a body that was not made, so they are dropped.
        // The type name is the one field of this wall that remains.
        EXPECT_EQ(product(m, 0)->property_set->properties.size(), 1u);
        EXPECT_EQ(text_of(product(m, 0)->property_set, "TypeName"), "W");
    }
    {
        // A window whose record box reaches 1.2 past the wall face is cut
        // back to the wall; its opening, the window's box, is then as deep
        // as the wall.
        const auto outside = element("Window", 14, plus(record_box(4, 0.6, 3, 1.5, 2.2, 2), {ref("m_hostId", 10)}));
        // The wall must be in the same run, because the window is cut against the wall's body and
        // not against its own fields.
        const Mapped m = map_all({wall, outside});
        const Element* w = product(m, 1);
        ASSERT_TRUE(w && w->host && w->location && w->profile);
        // The wall covers y from -0.5 to 0.5 and the window's box covers -0.5 to 1.7. The shared
        // part is -0.5 to 0.5, so the centre moves from 0.6 to 0 and the width shrinks from 2.2 to
        // 1. Length, depth and x are not touched.
        EXPECT_NEAR(w->location->y, 0.0, 1e-12);
        EXPECT_EQ(w->location->x, 4.0);
        EXPECT_NEAR(w->profile->width, 1.0, 1e-12);
        EXPECT_EQ(w->profile->length, 1.5);
        EXPECT_EQ(w->profile->depth, 2.0);
    }
}

// The riser count and the type name reach the same standard set by different ways. They must be
// joined in one set, because two sets with one name on one flight would give a reader two answers.
TEST(TypedMapping, StairRunSetStandsApartAndTakesTheReference) {
    const auto run = element("StairsRun", 20, plus(record_box(0, 0, 0, 4, 10, 7), {txt("m_type_name", "Run"), integer("m_stair_riser_count", 13)}));
    const Mapped m = map_all({run});
    // These point into m.entities, so m has to stay unchanged while they are in use.
    std::vector<const PropertySet*> flight_sets;
    for (const auto& e : m.entities)
        if (const auto* ps = e.as<ElementPropertySet>(); ps && ps->element == 0 && ps->set.name == "Pset_StairFlightCommon")
            flight_sets.push_back(&ps->set);
    ASSERT_EQ(flight_sets.size(), 1u);
    // The order is checked as well: the set made for the run comes first and the reference is
    // appended to it.
    ASSERT_EQ(flight_sets[0]->properties.size(), 2u);
    EXPECT_EQ(flight_sets[0]->properties[0].name, "NumberOfRiser");
    EXPECT_EQ(flight_sets[0]->properties[1].name, "Reference");
}

// A curtain wall with parts must not also have a solid of its own, or it would fill the space its
// panels stand in. The panel names its whole by element id, and the wall without any part keeps
// its extrusion.
TEST(TypedMapping, CurtainWallExtrusionWaitsForItsParts) {
    const auto with_parts = element("CurtainWall", 20, record_box(0, 0, 0, 10, 1, 9));
    const auto panel = element("CurtainWallPanel", 21, plus(record_box(0, 0, 0, 5, 1, 9), {ref("m_aggregate_whole", 20)}));
    const auto alone = element("CurtainWall", 22, record_box(0, 0, 0, 10, 1, 9));
    const Mapped m = map_all({with_parts, panel, alone});
    // Three products and then the aggregate. It comes after the products because it refers to them
    // by index.
    ASSERT_EQ(m.entities.size(), 4u);
    EXPECT_FALSE(product(m, 0)->profile);
    EXPECT_TRUE(product(m, 2)->profile);
    const auto* agg = m.entities[3].as<Aggregate>();
    ASSERT_NE(agg, nullptr);
    EXPECT_EQ(agg->whole, 0u);
    EXPECT_EQ(agg->parts, std::vector<EntityIndex>{1});
}

// Area bodies are built from a boundary outline, an optional table of arcs, a base and a height.
// The helper is tried directly first, then through the whole mapping.
TEST(TypedMapping, AreaAndFloorOutlines) {
    const std::vector<Point2> rect{{0, 0}, {10, 0}, {10, 4}, {0, 4}};
    // Gives a valid area that each case then extends or spoils. Height is a parameter of its own,
    // because appending a second m_area_body_height would leave two fields of that name.
    auto area_fields = [&](std::vector<Field> extra, double height = 8) {
        return plus({{"m_plan_profile_outer", ring(rect)}, txt("m_plan_profile_source", "partition_area_boundary_lines"),
                     num("m_area_body_base", -3.5), num("m_area_body_height", height)},
                    std::move(extra));
    };
    const auto a = mp::area_body_from_decoded(element("Area", 1, area_fields({})));
    ASSERT_TRUE(a);
    // The centre is the middle of the outline's bounds, (0 + 10) / 2 and (0 + 4) / 2. An area has
    // no record box here, so its place and size come from the outline alone.
    EXPECT_EQ(a->centre_x, 5);
    EXPECT_EQ(a->centre_y, 2);
    EXPECT_EQ(a->body.length, 10);
    EXPECT_EQ(a->body.width, 4);
    EXPECT_EQ(a->base, -3.5);
    const auto* poly = std::get_if<ProfileDef::Polygon>(&a->body.profile->shape);
    ASSERT_NE(poly, nullptr);
    // The points are moved so that the centre becomes the origin, and their order is kept.
    EXPECT_EQ(poly->points, (std::vector<Point2>{{-5, -2}, {5, -2}, {5, 2}, {-5, 2}}));

    // One edge bulges out through (15, 2): the box reaches x = 15.
    auto none = InstanceField::list_of({});
    // One point on the arc between two corners. The table holds a list for each ring and in it an
    // entry for each edge; an empty entry means a straight edge.
    auto through = InstanceField::list_of({InstanceField::floating(15, 8), InstanceField::floating(2, 8)});
    const auto arc = mp::area_body_from_decoded(element(
        "Area", 2, area_fields({{"m_area_body_arcs", InstanceField::list_of({InstanceField::list_of({none, through, none, none})})}})));
    ASSERT_TRUE(arc);
    // The bounds take in the bulge: x runs from 0 to 15 instead of 0 to 10. A box taken from the
    // corners alone would cut the arc off.
    EXPECT_EQ(arc->body.length, 15);
    const auto* curve = std::get_if<ProfileDef::IndexedPolyCurve>(&arc->body.profile->shape);
    ASSERT_NE(curve, nullptr);
    // Four corners and the one point through which the arc passes. Segment 1 is the edge from (10,
    // 0) to (10, 4), the second entry of the table.
    EXPECT_EQ(curve->curve.points.size(), 5u);
    EXPECT_EQ(curve->curve.segments[1].kind, CurveSegment::Kind::Arc);

    // Refusals: a wrong source, no height, an arc table one ring short.
    EXPECT_FALSE(mp::area_body_from_decoded(element(
        "Area", 3, {{"m_plan_profile_outer", ring(rect)}, txt("m_plan_profile_source", "partition_room_solid_faces"),
                    num("m_area_body_base", 0), num("m_area_body_height", 8)})));
    // Both a height of zero and one that is not a number are refused. NaN needs its own case
    // because every ordered comparison with it is false, so a test such as height <= 0 would let
    // it through.
    EXPECT_FALSE(mp::area_body_from_decoded(element("Area", 4, area_fields({}, 0))));
    EXPECT_FALSE(mp::area_body_from_decoded(element("Area", 4, area_fields({}, std::nan("")))));
    EXPECT_FALSE(mp::area_body_from_decoded(
        element("Area", 5, area_fields({{"m_area_body_arcs", InstanceField::list_of({})}}))));
    // A chord-straight arc is no arc.
    auto on_chord = InstanceField::list_of({InstanceField::floating(5, 8), InstanceField::floating(0, 8)});
    // The point (5, 0) lies on the straight edge from (0, 0) to (10, 0), so no circle passes
    // through the three points. The whole body is refused instead of the edge being drawn
    // straight.
    EXPECT_FALSE(mp::area_body_from_decoded(element(
        "Area", 6, area_fields({{"m_area_body_arcs", InstanceField::list_of({InstanceField::list_of({on_chord, none, none, none})})}}))));

    // The mapped area is placed at its centre and base.
    const Mapped m = map_all({element("Area", 7, area_fields({}))});
    ASSERT_EQ(m.entities.size(), 1u);
    EXPECT_EQ(product(m, 0)->class_name, "IFCSPACE");
    // The outline is relative to its centre, so the product has to carry that centre, and the base
    // of -3.5 goes into z unchanged.
    EXPECT_EQ(product(m, 0)->location, (Point3{5, 2, -3.5}));
    EXPECT_EQ(text_of(product(m, 0)->property_set, "BodySource"), "partition_area_boundary_lines");
    EXPECT_EQ(text_of(product(m, 0)->property_set, "SpaceOutlineSource"), "area_boundary");
    EXPECT_EQ(text_of(product(m, 0)->property_set, "SpaceKind"), "area");
    // An area without a body still says why and what kind of space it is.
    const Mapped refused = map_all({element("Area", 8, {txt("m_area_body_refusal", "no_boundary")})});
    // The product is still written without a body, and the refusal text is passed on as it was
    // decoded. The outline source then reads "none".
    EXPECT_EQ(text_of(product(refused, 0)->property_set, "AreaBodyRefusal"), "no_boundary");
    EXPECT_EQ(text_of(product(refused, 0)->property_set, "SpaceOutlineSource"), "none");
}

// Checks the plan bodies of walls by themselves: when a centreline is believed against its record
// box, and how an arc is split into chords.
TEST(WallBodies, CentrelineAndArcOutlines) {
    // Given as centre x, centre y, size x, size y. The axis from (0, 0) to (10, 0) with thickness
    // 1 fills it exactly.
    const mp::RecordPlanBox box{5, 0, 10, 1};
    mp::WallAxis axis{std::nullopt, std::nullopt, {0, 0}, {10, 0}, 1.0, false};
    auto body = mp::wall_centreline_body(axis, box);
    ASSERT_TRUE(body);
    // For a wall along an axis of the plan the result is an AxisBox, with sizes in x and y and no
    // angle.
    const auto* ab = std::get_if<mp::AxisBox>(&*body);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(ab->size_x, 10);
    EXPECT_EQ(ab->size_y, 1);
    // A start trim starts the run before the axis start.
    axis.start_trim = 0.5;
    // ab points into body, so it has to be fetched again after the assignment.
    ab = std::get_if<mp::AxisBox>(&*(body = mp::wall_centreline_body(axis, box)));
    ASSERT_NE(ab, nullptr);
    // A trim of 0.5 lengthens the run to -0.5 up to 10: size 10.5 and centre 4.75. The result may
    // reach past the record box, which still starts at 0.
    EXPECT_EQ(ab->size_x, 10.5);
    EXPECT_EQ(ab->centre.x, 4.75);
    // A box thinner than the type is refused.
    EXPECT_FALSE(mp::wall_centreline_body({std::nullopt, std::nullopt, {0, 0}, {10, 0}, 1.0, false}, {5, 0, 10, 0.9}));
    // An angled box too large for the wall from joint to joint.
    const double r = std::sqrt(0.5);
    // A wall 10 long at 45 degrees; r is both the sine and the cosine of that angle.
    const mp::WallAxis diagonal{std::nullopt, std::nullopt, {0, 0}, {10 * r, 10 * r}, 1.0, false};
    // The side of the box that this wall fills with square ends: length times cosine plus
    // thickness times sine, (10 + 1) * 0.7071 = 7.78.
    const double joint = 10 * r + r;
    EXPECT_FALSE(mp::wall_centreline_body(diagonal, {5 * r, 5 * r, joint + 2.5, joint}));
    auto thick = diagonal;
    thick.thickness = 1.5;
    const double joint15 = 10 * r + 1.5 * r;
    // The same surplus of 2.5 in x is refused for a thickness of 1 and accepted for 1.5. How much
    // a box may exceed the wall therefore grows with the thickness.
    EXPECT_TRUE(mp::wall_centreline_body(thick, {5 * r, 5 * r, joint15 + 2.5, joint15}));

    const double half_turn = std::numbers::pi;
    // The arguments are centre, radius, start and end angle, the two plan axes and the thickness.
    const auto outline = mp::wall_arc_outline({{0, 0}, 10, 0, half_turn, {1, 0}, {0, 1}, 1});
    ASSERT_TRUE(outline);
    // The chord count comes from the outer face, radius 10 + 1/2, where a chord may stray 0.0005
    // from the arc. One step spans 2 acos(1 - 0.0005 / 10.5) = 0.0195, so half a turn takes 161
    // steps.
    const auto n = static_cast<std::size_t>(std::ceil(half_turn / (2 * std::acos(1 - 0.0005 / 10.5))));
    // Each of the two faces has n + 1 points, ends included: 2 * 162 = 324.
    EXPECT_EQ(outline->size(), 2 * (n + 1));
    // A full turn is the limit and is still accepted; a billionth of a radian more is refused, as
    // the wall would overlap itself.
    EXPECT_TRUE(mp::wall_arc_outline({{0, 0}, 10, 0, 2 * std::numbers::pi, {1, 0}, {0, 1}, 1}));
    EXPECT_FALSE(mp::wall_arc_outline({{0, 0}, 10, 0, 2 * std::numbers::pi + 1e-9, {1, 0}, {0, 1}, 1}));
    // With a radius of 0.5 and a thickness of 1 the inner face would have radius 0, so there is no
    // ring to draw.
    EXPECT_FALSE(mp::wall_arc_outline({{0, 0}, 0.5, 0, 1, {1, 0}, {0, 1}, 1}));
}

// An angled wall that carries m_wall_axis_box_must_close is drawn along its line only if its
// shape, joins included, reproduces the record box. Otherwise the box itself becomes the body.
TEST(RecordGeometry, JoinedAngledWallsCloseTheirBoxesWithTheirJoins) {
    // A wall of a 2018 sample, one side of a hexagon: 14.5 long at 170
    // degrees, 2/3 thick, butted against its neighbour at its start and
    // running through to the outer corner at its end. Its record box holds
    // the end's reach past the line and the start square at the line's end,
    // so it does not close on the plain rectangle.
    const std::vector<Field> stored = plus(
        record_box(-26.875909219056645, -9.1086044940509971, 0, 14.964056891756584, 3.2078556855520723, 20),
        {flag("m_wall_axis_box_must_close", true), num("m_wall_axis_start_x", -19.451763499067329),
         num("m_wall_axis_start_y", -10.384263085822964), num("m_wall_axis_end_x", -33.731475917744334),
         num("m_wall_axis_end_y", -7.8663645096524615), num("m_wall_type_thickness", 2.0 / 3),
         num("m_wall_exterior_x", -0.1736481776669313), num("m_wall_exterior_y", -0.98480775301220791),
         {"m_wall_layers", InstanceField::list_of({InstanceField::list_of(
                               {InstanceField::floating(2.0 / 3, 8),
                                InstanceField::integer(static_cast<std::uint64_t>(-1), 8, true),
                                InstanceField::floating(0, 8)})})}});
    // Per end, how far the exterior and the interior face run past the line.
    const auto faces = [](std::string name, double exterior, double interior) {
        // The order is exterior first and then interior. Swapping them would slant both end cuts
        // the other way.
        return Field{std::move(name), InstanceField::list_of({InstanceField::floating(exterior, 8),
                                                              InstanceField::floating(interior, 8)})};
    };
    // Negative values fall short of the line's end. The exterior face gets 14.5 - 0.192 + 0.577 =
    // 14.885 and the interior 14.5 - 0.577 + 0.192 = 14.115. The two faces average 14.5, which is
    // what the area check below rests on.
    const std::vector<Field> reaches{
        faces("m_wall_join_start_layer_edge_reaches", -0.19245008972987449, -0.5773502691896226),
        faces("m_wall_join_end_layer_edge_reaches", 0.5773502691896265, 0.19245008972988017)};
    // The same wall three times. A hundredth too much width, or the lack of the reaches, is enough
    // to lose the line and fall back to the box.
    struct Case {
        const char* what;
        std::vector<Field> fields;
        double wider;
        bool along_line;
    };
    const Case cases[] = {
        {"as stored", plus(stored, reaches), 0, true},
        {"a box 0.01 wider than the joined wall", plus(stored, reaches), 0.01, false},
        {"no reaches at the joins", stored, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Works on a copy, because the loop below changes the width and the table is constant.
        auto fields = c.fields;
        for (auto& [n, v] : fields)
            if (n == "m_bboxWidth") v.number += c.wider;
        const auto g = mp::element_record_geometry_from_decoded(element("Wall", 332158, fields));
        // A box that does not close is no failure of the geometry, so a result is expected in each
        // case; the source text tells the two outcomes apart.
        ASSERT_TRUE(g);
        const std::optional<PropertySet> set = PropertySet{"", g->properties};
        if (!c.along_line) {
            EXPECT_EQ(text_of(set, "BodySource"), "partition_element_record_bbox");
            continue;
        }
        EXPECT_EQ(text_of(set, "BodySource"), "partition_wall_centreline_layer_joins");
        // Drawn from joint to joint on the line, its faces cut as the joins
        // cut them: as large as the line's length times the thickness.
        EXPECT_NEAR(g->origin.x, (-19.451763499067329 - 33.731475917744334) / 2, 1e-9);
        // The body is centred on the middle of the line and not on the centre of the record box,
        // which is pushed aside by the uneven ends.
        EXPECT_NEAR(g->origin.y, (-10.384263085822964 - 7.8663645096524615) / 2, 1e-9);
        ASSERT_TRUE(g->rotation);
        // The turn is that of the line from start to end, which runs towards smaller x and
        // slightly larger y: 170 degrees and not -10.
        EXPECT_NEAR(*g->rotation, 170 * std::numbers::pi / 180, 1e-9);
        ASSERT_TRUE(g->extrusion.profile);
        const auto* outline = std::get_if<ProfileDef::Polygon>(&g->extrusion.profile->shape);
        ASSERT_NE(outline, nullptr);
        // The shoelace sum is signed, so a positive result also proves that the outline runs
        // counter-clockwise. The modulo joins the last point to the first.
        double area = 0;
        for (std::size_t k = 0; k < outline->points.size(); ++k) {
            const auto& p = outline->points[k];
            const auto& q = outline->points[(k + 1) % outline->points.size()];
            area += (p.x * q.y - q.x * p.y) / 2;
        }
        // 14.5 * 2 / 3 = 9.667. The slanted ends take away on one face what they add on the other.
        EXPECT_NEAR(area, 14.5 * 2 / 3, 1e-9);
        EXPECT_EQ(g->extrusion.depth, 20);
    }
}

// Recovers the size of a turned box from the axis-parallel box around it, which works only while
// the equations between the two have one answer.
TEST(RecordBoxes, OrientedTurnedAndAxisTurned) {
    auto ob = mp::oriented_box({Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}}, {2, 4, 6});
    ASSERT_TRUE(ob);
    // The second argument holds full sizes and the result holds halves.
    EXPECT_EQ(ob->half_extents, (std::array<double, 3>{1, 2, 3}));
    ob = mp::oriented_box({Vector3{0.6, 0.8, 0}, Vector3{-0.8, 0.6, 0}, Vector3{0, 0, 1}}, {1.4, 1.4, 2});
    ASSERT_TRUE(ob);
    // The half sizes solve 0.6 a + 0.8 b = 0.7 and 0.8 a + 0.6 b = 0.7, which gives a = b = 0.5.
    EXPECT_NEAR(ob->half_extents[0], 0.5, 1e-12);
    EXPECT_NEAR(ob->half_extents[2], 1, 1e-12);
    // The first two axes are the same vector, so the equations have no single solution and nothing
    // is returned.
    EXPECT_FALSE(mp::oriented_box({Vector3{0.7071, 0.7071, 0}, Vector3{0.7071, 0.7071, 0}, Vector3{0, 0, 1}}, {1, 1, 1}));
    const auto tb = mp::turned_box(3, 2, 1, 0);
    ASSERT_TRUE(tb);
    EXPECT_EQ(tb->length, 3);
    EXPECT_EQ(tb->width, 2);
    // At 45 degrees both sides of the outer box equal (length + width) / sqrt(2). Sides of 3 and 2
    // cannot both be that, and equal sides would not tell length from width.
    EXPECT_FALSE(mp::turned_box(3, 2, 1, 1));
    // The direction need not have unit length; (0, -2) counts as a clean quarter turn to the
    // right.
    EXPECT_EQ(mp::axis_aligned_turn(0, -2), -std::numbers::pi / 2);
    // A lean of 0.0015 is already too much to count as parallel to an axis. The next call is
    // exactly parallel but refused all the same, because a vector of length 0.3 is too short to be
    // taken as a direction.
    EXPECT_FALSE(mp::axis_aligned_turn(1, 0.0015));
    EXPECT_FALSE(mp::axis_aligned_turn(0.3, 0));
}

// A record box needs all of its numbers and a height above zero. When it has them but lacks the
// outline, the plain box is used and the set records why nothing better was made.
TEST(RecordGeometry, GuardsAndProperties) {
    auto without_z = record_box(0, 0, 0, 1, 1, 1);
    // Index 3 is m_locationZ in the list that record_box returns.
    without_z.erase(without_z.begin() + 3);
    EXPECT_FALSE(mp::element_record_geometry_from_decoded(element("Wall", 1, without_z)));
    EXPECT_FALSE(mp::element_record_geometry_from_decoded(element("Wall", 1, record_box(0, 0, 0, 1, 1, 0))));
    // The top plane asks for a shaped slab, but there is no plan outline to put under it, so the
    // plane cannot be used.
    const auto g = mp::element_record_geometry_from_decoded(element(
        "Floor", 2,
        plus(record_box(1, 2, 3, 4, 5, 6), {{"m_slab_top_plane", InstanceField::list_of({InstanceField::floating(0, 8),
                                                                                          InstanceField::floating(0, 8),
                                                                                          InstanceField::floating(1, 8)})},
                                            txt("m_type_parameter:Fire Rating", "2h")})));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->origin, (Point3{1, 2, 3}));
    EXPECT_EQ(g->extrusion.length, 4);
    EXPECT_EQ(g->extrusion.width, 5);
    EXPECT_EQ(g->extrusion.depth, 6);
    EXPECT_FALSE(g->rotation || g->solid);
    const std::optional<PropertySet> set = PropertySet{"", g->properties};
    EXPECT_EQ(text_of(set, "BodySource"), "partition_element_record_bbox");
    // The refusal names the missing input. The body itself is still the box, as BodySource says.
    EXPECT_EQ(text_of(set, "SlabShapeRefusal"), "plan_outline_not_read");
    // The prefix m_type_parameter: is stripped and the rest, blank included, is the property name.
    EXPECT_EQ(text_of(set, "Fire Rating"), "2h");
    // False says that the rectangle stands in for an outline that was not resolved.
    EXPECT_FALSE(find(set, "ProfileResolved")->value.flag);
}

// Takes a small model through the mapping and the writer, so that hosts, openings and profiles are
// also checked as references in the STEP text.
TEST(TypedMapping, WrittenModelPassesTheStepChecks) {
    const std::vector<Point2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    IfcModel model;
    // The storey is put into the model directly, as none of the elements is a level.
    model.storeys.push_back({"Level 1", 0.0});
    const std::vector<DecodedElement> elements{
        element("Wall", 10, plus(record_box(5, 0, 0, 10, 1, 9), {txt("m_type_name", "W")})),
        element("Door", 11, plus(record_box(2, 0, 0, 3, 1, 7), {ref("m_hostId", 10)})),
        element("Floor", 12,
                plus(record_box(5, 5, -1, 10, 10, 1),
                     {{"m_plan_profile_outer", ring(square)},
                      txt("m_plan_profile_source", "partition_element_record_sketch_lines")})),
        element("Wall", 13, {num("m_startX", 0), num("m_startY", 0), num("m_startZ", 0), num("m_endX", 0),
                             num("m_endY", 10), num("m_endZ", 0), num("m_height", 9)}),
    };
    std::vector<const DecodedElement*> ptrs;
    for (const auto& e : elements) ptrs.push_back(&e);
    rvt::ifc::append_typed_production_elements(ptrs, {model.entities, model.storeys}, true);
    const std::string t = rvt::ifc::testing::write_model(model);
    // Comparing with an empty list, rather than asking for empty(), makes a failure print the
    // complaints of the checker.
    EXPECT_EQ(rvt::ifc::testing::check_step(t), std::vector<std::string>{});
    // The bracket after each name keeps it from matching a longer one: "IFCWALL(" is not found in
    // "IFCWALLTYPE(". The voids and fills relations come from the door in the wall, and the
    // arbitrary profile comes from the floor outline.
    for (const char* name : {"IFCWALL(", "IFCDOOR(", "IFCSLAB(", "IFCRELVOIDSELEMENT(", "IFCRELFILLSELEMENT(",
                             "IFCEXTRUDEDAREASOLID(", "IFCARBITRARYCLOSEDPROFILEDEF("})
        EXPECT_NE(t.find(name), std::string::npos) << name;
}

// A beam is believed when its axis and its box agree. The direct checks come first, then two
// mapped beams, one level and one sloped.
TEST(FrameBodies, BeamsInTheirBoxes) {
    // The box is given as the three lower bounds followed by the three upper ones.
    const std::array<double, 6> box{0, -0.25, 0, 10, 0.25, 1.5};
    const auto fit = mp::beam_check(box, {0, 0, 1}, {10, 0, 1});
    ASSERT_TRUE(std::holds_alternative<mp::BeamFit>(fit));
    const auto& b = std::get<mp::BeamFit>(fit);
    EXPECT_EQ(b.length, 10);
    EXPECT_EQ(b.width, 0.5);
    EXPECT_EQ(b.depth, 1.5);
    // The centre is that of the box, z = 0.75, although the axis runs at z = 1. A beam need not
    // hang centrally on its line.
    EXPECT_EQ(b.centre, (mp::Vec3{5, 0, 0.75}));
    const std::array<double, 6> longer{-0.5, -0.25, 0, 10.5, 0.25, 1.5};
    EXPECT_EQ(std::get<mp::BeamRefusal>(mp::beam_check(longer, {0, 0, 1}, {10, 0, 1})), mp::BeamRefusal::ExtentMismatch);
    const auto in_box = mp::beam_body_in_box(longer, {0, 0, 1}, {10, 0, 1});
    ASSERT_TRUE(in_box);
    EXPECT_NEAR(in_box->length, 11, 1e-12);
    EXPECT_EQ(std::get<mp::BeamRefusal>(mp::beam_check(box, {0, 0, 1}, {0, 0, 1})), mp::BeamRefusal::ZeroLength);
    // Told apart from the other refusals, so a coordinate that is not a number does not pass for
    // an end outside the box.
    EXPECT_EQ(std::get<mp::BeamRefusal>(mp::beam_check(box, {0, 0, 1}, {10, 0, std::nan("")})),
              mp::BeamRefusal::NotFinite);
    // The end lies 2e-6 beyond the face at y = 0.25, which is already more than the check
    // tolerates.
    EXPECT_EQ(std::get<mp::BeamRefusal>(mp::beam_check(box, {0, 0, 1}, {10, 0.25 + 2e-6, 1})),
              mp::BeamRefusal::EndOutsideBox);

    // Mapped: a level beam along y is a turned rectangle; a sloped one is swept.
    auto beam = [](std::uint32_t id, double dz) {
        // The box follows the slope: over a run of 20 a section 2 deep reaches about 2 * dz / 20 =
        // dz / 10 further along y, and the rise adds dz to the height. With dz = 0.5 that gives
        // 20.05 and 2.5, so the sloped beam agrees with its box.
        return element("StructuralFraming", id,
                       plus(record_box(0, 0, 0, 1, 20 + dz / 10, 2 + dz),
                            {num("m_beam_axis_start_x", 0), num("m_beam_axis_start_y", -10), num("m_beam_axis_start_z", 1),
                             num("m_beam_axis_end_x", 0), num("m_beam_axis_end_y", 10), num("m_beam_axis_end_z", 1 + dz)}));
    };
    const Mapped m = map_all({beam(1, 0), beam(2, 0.5)});
    const Element* level = product(m, 0);
    EXPECT_EQ(text_of(level->property_set, "BodySource"), "partition_beam_axis");
    EXPECT_DOUBLE_EQ(*level->rotation, std::numbers::pi / 2);
    EXPECT_EQ(level->profile->length, 20);
    EXPECT_EQ(level->profile->width, 1);
    EXPECT_EQ(level->profile->depth, 2);
    // A level beam is a turned rectangle raised by its depth; the sloped one below needs a solid,
    // since its axis leaves the plan.
    EXPECT_FALSE(level->solid);
    ASSERT_TRUE(product(m, 1)->solid);
    EXPECT_TRUE(std::holds_alternative<SolidShape::SweptPath>(product(m, 1)->solid->shape));
}

// Sections read from a family type and bodies that follow an axis. Each replaces the plain record
// box that the element also has.
TEST(FrameBodies, ColumnsPipesAndDucts) {
    // The section is 1 wide and 0.5 deep and its width runs along y, so it fills the box of 0.5 by
    // 1. The same section laid along x would not fit.
    const auto column = element("StructuralColumn", 1,
                                plus(record_box(0, 0, 0, 0.5, 1, 3),
                                     {num("m_i_section_width", 1), num("m_i_section_depth", 0.5), num("m_i_section_web", 0.05),
                                      num("m_i_section_flange", 0.08), num("m_i_section_axis_x", 0),
                                      num("m_i_section_axis_y", 1)}));
    // The height differs from the box by 0.0005 and is still accepted, so the section and the box
    // are compared with a tolerance.
    const auto hollow = element("Column", 2,
                                plus(record_box(0, 0, 0, 0.3, 0.3, 3),
                                     {num("m_hollow_section_width", 0.3), num("m_hollow_section_height", 0.3005),
                                      num("m_hollow_section_wall", 0.02), num("m_hollow_section_radius", 0)}));
    // The pipe's diameter is 0.5 and its box is 1 by 1. The body takes the axis and the radius and
    // does not need to fill the box.
    const auto pipe = element("Pipe", 3,
                              plus(record_box(0, 0, 5, 1, 1, 10),
                                   {num("m_pipe_axis_start_x", 0), num("m_pipe_axis_start_y", 0), num("m_pipe_axis_start_z", 0),
                                    num("m_pipe_axis_end_x", 0), num("m_pipe_axis_end_y", 0), num("m_pipe_axis_end_z", 10),
                                    num("m_pipe_radius", 0.25)}));
    const Mapped m = map_all({column, hollow, pipe});
    const Element* c = product(m, 0);
    EXPECT_EQ(text_of(c->property_set, "BodySource"), "family_type_i_section");
    EXPECT_DOUBLE_EQ(*c->rotation, std::numbers::pi / 2);
    EXPECT_TRUE(std::holds_alternative<ProfileDef::IShape>(c->profile->profile->shape));
    EXPECT_EQ(text_of(c->property_set, "SectionShape"), "I");
    const Element* h = product(m, 1);
    EXPECT_EQ(text_of(h->property_set, "BodySource"), "family_type_hollow_section");
    const auto* rounded = std::get_if<ProfileDef::IndexedPolyCurveWithVoids>(&h->profile->profile->shape);
    ASSERT_NE(rounded, nullptr);
    // Each of the four corners has three points, the ends of its arc and one between, and the four
    // straight sides join them: 12 points and 8 segments. The corners are rounded although the
    // stored radius is 0.
    EXPECT_EQ(rounded->outer.points.size(), 12u);
    EXPECT_EQ(rounded->outer.segments.size(), 8u);
    ASSERT_EQ(rounded->voids.size(), 1u);
    // The inner outline has the same make-up, so the hole has rounded corners too.
    EXPECT_EQ(rounded->voids[0].points.size(), 12u);
    const Element* p = product(m, 2);
    EXPECT_EQ(text_of(p->property_set, "BodySource"), "partition_pipe_axis");
    const auto* x = std::get_if<SolidShape::PlacedExtrusion>(&p->solid->shape);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->axis, (Point3{0, 0, 1}));
    EXPECT_EQ(x->reference_direction, (Point3{0, 1, 0}));
    // The axis starts at the world origin and the product stands at z = 5, so the solid begins 5
    // below it.
    EXPECT_EQ(x->origin, (Point3{0, 0, -5}));
    EXPECT_EQ(x->depth, 10);

    // A rectangular duct whose up vector leans a little is squared (and so
    // made a unit vector); one that leans more is used as it is.
    mp::DuctBody duct{{0, 0, 0}, {10, 0, 0}, 1, 0.5, {0.0005, 0, 2}, false};
    const auto d = mp::duct_solid(duct, {0, 0, 0});
    ASSERT_TRUE(d);
    const auto& dx = std::get<SolidShape::PlacedExtrusion>(d->shape);
    // The section's first direction is the up vector crossed with the axis. Squared up, (0, 0, 1)
    // x (1, 0, 0) = (0, 1, 0), of length 1.
    EXPECT_EQ(dx.reference_direction, (Point3{0, 1, 0}));
    duct.up = {0.01, 0, 2};
    // With the lean of 0.01 the vector is kept as given, and (0.01, 0, 2) x (1, 0, 0) = (0, 2, 0).
    // The length of 2 shows that it was not normalised.
    EXPECT_EQ(std::get<SolidShape::PlacedExtrusion>(mp::duct_solid(duct, {0, 0, 0})->shape).reference_direction,
              (Point3{0, 2, 0}));
}

// Property sets that belong to a type are collected over its elements and kept when those agree.
// The records are grouped by type id and then by the IFC class of the type.
TEST(TypedMapping, TypeRecordsOfAgreeingTypes) {
    auto wall = [](std::uint32_t id, std::uint32_t type, std::string rating) {
        return element("Wall", id, {ref("m_type_id", type), txt("m_type_parameter:Fire Rating", std::move(rating))});
    };
    {
        // The door uses the same type id as the walls. It gets an entry of its own under
        // IFCDOORTYPE and does not count as disagreeing with them.
        const Mapped m = map_all({wall(1, 17, "1h"), wall(2, 17, "1h"),
                                  element("Door", 3, {ref("m_type_id", 17), txt("m_type_parameter:Manufacturer", "Acme")}),
                                  element("StructuralFraming", 4, {ref("m_type_id", 18)})});
        const auto& t = m.result.type_records;
        ASSERT_EQ(t.size(), 2u);
        const auto& walls = t.at(17).at("IFCWALLTYPE");
        // Two walls with the same rating leave one set and not one for each wall.
        ASSERT_EQ(walls.size(), 1u);
        EXPECT_EQ(walls[0].name, "Pset_WallCommon");
        EXPECT_EQ(walls[0].properties.at(0).value.text, "1h");
        const auto& doors = t.at(17).at("IFCDOORTYPE");
        ASSERT_EQ(doors.size(), 1u);
        EXPECT_EQ(doors[0].name, "Pset_ManufacturerTypeInformation");
        // The framing has no type parameter at all; its beam type still gets a set, with
        // LoadBearing as its first property.
        EXPECT_EQ(t.at(18).at("IFCBEAMTYPE").at(0).properties.at(0).name, "LoadBearing");
        EXPECT_EQ(m.result.side_tables.type_ids.at(1), 17u);
    }
    // A disagreeing wall removes the type's sets; an agreeing one after it
    // does not bring them back.
    const Mapped m = map_all({wall(1, 17, "1h"), wall(2, 17, "2h"), wall(3, 17, "1h")});
    // The outer table is empty too, so no bare entry stays behind for type 17.
    EXPECT_TRUE(m.result.type_records.empty());
}

// A slab with an edited shape has a sloped top over its plan. It becomes a solid only when the
// plane at the corners gives back the height of the record box.
TEST(RecordGeometry, SlabShapeEdits) {
    const std::vector<Point2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The corners form one flat list, x and y in turn, unlike the outline, where each point is a
    // list of its own.
    auto corners = InstanceField::list_of({});
    for (const auto& p : square) {
        corners.list.push_back(InstanceField::floating(p.x, 8));
        corners.list.push_back(InstanceField::floating(p.y, 8));
    }
    // The plane is held as [a, b, c] for z = a x + b y + c. With 1.5 at the far edge the slope is
    // (1.5 - 0.5) / 10 = 0.1, so the top runs from 0.5 at x = 0 to 1.5 at x = 10.
    auto floor = [&](double top_at_far_edge) {
        const double slope = (top_at_far_edge - 0.5) / 10;
        return element("Floor", 1,
                       plus(record_box(5, 5, 0, 10, 10, 1.5),
                            {{"m_plan_profile_outer", ring(square)},
                             txt("m_plan_profile_source", "partition_element_record_sketch_lines"),
                             {"m_slab_shape_corners", corners},
                             {"m_slab_top_plane", InstanceField::list_of({InstanceField::floating(slope, 8),
                                                                          InstanceField::floating(0, 8),
                                                                          InstanceField::floating(0.5, 8)})}}));
    };
    // The lowest corner 0.5 above the base, the highest at the body top: a
    // slab 0.5 thick under the plane.
    const auto g = mp::element_record_geometry_from_decoded(floor(1.5));
    ASSERT_TRUE(g && g->solid);
    const auto* brep = std::get_if<SolidShape::FacetedBrep>(&g->solid->shape);
    ASSERT_NE(brep, nullptr);
    // Eight vertices serve the top and the bottom and four more serve each of the four sides, so
    // the sides do not share points with the caps. The triangles are two for each cap and two for
    // each side.
    EXPECT_EQ(brep->vertices.size(), 8u + 16u);
    EXPECT_EQ(brep->triangles.size(), 4u + 8u);
    // Vertex 4 lies above vertex 0, the caps having four points each, so the difference is the
    // thickness of the slab.
    EXPECT_NEAR(brep->vertices[4].z - brep->vertices[0].z, 0.5, 1e-12);
    const std::optional<PropertySet> set = PropertySet{"", g->properties};
    EXPECT_EQ(text_of(set, "BodySource"), "native_slab_shape_edit");
    EXPECT_FALSE(find(set, "SlabShapeRefusal"));
    // The highest corner 0.001 below the top: no solid, and the refusal says why.
    const auto low = mp::element_record_geometry_from_decoded(floor(1.499));
    // The geometry itself is still returned, so the element keeps its box.
    ASSERT_TRUE(low);
    EXPECT_FALSE(low->solid);
    const std::optional<PropertySet> low_set = PropertySet{"", low->properties};
    EXPECT_EQ(text_of(low_set, "SlabShapeRefusal"), "plane_does_not_reproduce_record_box");
}

// A roof becomes a sloped solid only if the planes drawn from its slope edge and type thickness
// end exactly at the top of the record box.
TEST(RecordGeometry, SlopedRoofsOrTheirRefusal) {
    // A 10 by 6 shed rising from its long side at y = 0 at 30 degrees, with a
    // type 1 thick: its top lies 1/cos + 6 tan above its base.
    const double a = std::numbers::pi / 6, h = 1 / std::cos(a) + 6 * std::tan(a);
    // The slope edge used below is the first side of this outline, from (0, 0) to (10, 0), and the
    // roof rises towards y = 6. With these numbers h is 1.155 + 3.464 = 4.619.
    const std::vector<Point2> outline{{0, 0}, {10, 0}, {10, 6}, {0, 6}};
    auto roof = [&](double height, bool with_plan) {
        std::vector<Field> f = record_box(5, 3, 20, 10, 6, height);
        // Leaving the outline out keeps the slope fields, so the third case fails for want of a
        // plan and not for want of a slope.
        if (with_plan) {
            f.push_back({"m_plan_profile_outer", ring(outline)});
            f.push_back(txt("m_plan_profile_source", "partition_element_record_sketch_lines"));
        }
        for (const auto& [name, v] : std::vector<std::pair<std::string, double>>{{"m_roof_slope_edge_start_x", 0},
                                                                                 {"m_roof_slope_edge_start_y", 0},
                                                                                 {"m_roof_slope_edge_end_x", 10},
                                                                                 {"m_roof_slope_edge_end_y", 0},
                                                                                 {"m_roof_slope_angle", a},
                                                                                 {"m_roof_type_thickness", 1}})
            f.push_back(num(name, v));
        return element("Roof", 1, f);
    };
    // A missing refusal stands for success, so the one field decides both whether a solid is
    // expected and whether the property must be absent.
    struct Case {
        const char* what;
        double height;
        bool with_plan;
        const char* body_source;
        std::optional<std::string> refusal;
    } cases[] = {
        {"planes that fill the box", h, true, "partition_roof_slope", std::nullopt},
        {"a box higher than the planes", h + 0.01, true, "partition_element_record_bbox", "roof_planes_not_built"},
        {"no outline", h, false, "partition_element_record_bbox", "plan_outline_not_read"},
    };
    for (const auto& c : cases) {
        const auto g = mp::element_record_geometry_from_decoded(roof(c.height, c.with_plan));
        ASSERT_TRUE(g) << c.what;
        // A solid and a refusal exclude each other: exactly one of them is present in each case.
        EXPECT_EQ(g->solid.has_value(), c.refusal == std::nullopt) << c.what;
        const std::optional<PropertySet> set = PropertySet{"", g->properties};
        EXPECT_EQ(text_of(set, "BodySource"), c.body_source) << c.what;
        if (c.refusal) EXPECT_EQ(text_of(set, "RoofSlopeRefusal"), *c.refusal) << c.what;
        else EXPECT_FALSE(find(set, "RoofSlopeRefusal")) << c.what;
    }
}

// Stair parts from their sketches: a run swept across its width, a run in several pieces, spiral
// treads and a landing with a curved edge.
TEST(RecordGeometry, StairRunsSpiralsAndLandings) {
    // A side view in (s, z), with s the way along the climb and z the height. The triangle is 3
    // long and 2 high and so fits the record box.
    const std::vector<Point2> side{{0, 0}, {3, 0}, {3, 2}};
    // The direction across is a parameter because it may point to either side of the climb, and
    // each side needs a different outline.
    auto run = [&](double across_y, std::vector<Field> extra) {
        return element("StairsRun", 1,
                       plus(plus(record_box(0, 0, 0, 3, 4, 2),
                                 {{"m_stair_run_profile", ring(side)}, num("m_stair_run_origin_x", 0),
                                  num("m_stair_run_origin_y", 0), num("m_stair_run_origin_z", 0), num("m_stair_run_climb_x", 1),
                                  num("m_stair_run_climb_y", 0), num("m_stair_run_across_x", 0),
                                  num("m_stair_run_across_y", across_y), num("m_stair_run_width", 4)}),
                            std::move(extra)));
    };
    // Both signs must give the same stair, although the extrusion runs the opposite way.
    for (const double across : {1.0, -1.0}) {
        const auto g = mp::element_record_geometry_from_decoded(run(across, {}));
        ASSERT_TRUE(g && g->solid);
        const auto& x = std::get<SolidShape::PlacedExtrusion>(g->solid->shape);
        // The profile's first direction is z and its second is the axis crossed with it: (0, 1, 0)
        // x (0, 0, 1) = (1, 0, 0), the climb. With the axis reversed the second direction points
        // down the climb, so s has to be negated, which the loop below checks.
        EXPECT_EQ(x.axis, (Point3{0, across, 0}));
        const auto& pts = std::get<ProfileDef::Polygon>(x.profile.shape).points;
        ASSERT_EQ(pts.size(), 3u);
        // (z, s) or (z, -s), counter-clockwise either way.
        for (const auto& p : pts) EXPECT_TRUE(p.y == 0 || p.y == 3 * across) << p.y;
        EXPECT_EQ(text_of(std::optional<PropertySet>(PropertySet{"", g->properties}), "BodySource"),
                  "partition_stair_run_sketch");
    }
    const auto pieced = mp::element_record_geometry_from_decoded(
        run(1, {{"m_stair_run_pieces", InstanceField::list_of({ring({{3, 2}, {4, 2}, {4, 3}})})}}));
    // With a second piece one extrusion is not enough, and the run becomes a mesh that holds both
    // pieces.
    ASSERT_TRUE(pieced && pieced->solid);
    const auto& mesh = std::get<SolidShape::TriangulatedMesh>(pieced->solid->shape);
    // Two triangles with three points each, at both ends of the width: 2 * 3 * 2 = 12.
    EXPECT_EQ(mesh.vertices.size(), 12u);
    EXPECT_EQ(mesh.triangles.size(), 16u);  // per triangle: two caps and six sides

    // The last three numbers are angles: the tread starts at 0.5 and ends at 1 on the outer radius
    // and at 1.1 on the inner one, so its far edge does not point at the centre.
    auto tread = InstanceField::list_of({InstanceField::floating(0, 8), InstanceField::floating(0.5, 8),
                                         InstanceField::floating(0.5, 8), InstanceField::floating(1, 8),
                                         InstanceField::floating(1.1, 8)});
    const auto spiral = mp::element_record_geometry_from_decoded(element(
        "StairsRun", 2,
        plus(record_box(0, 0, 0, 4, 4, 3), {{"m_spiral_run_treads", InstanceField::list_of({tread})},
                                            num("m_spiral_run_centre_x", 0), num("m_spiral_run_centre_y", 0),
                                            num("m_spiral_run_inner_radius", 1), num("m_spiral_run_outer_radius", 2)})));
    ASSERT_TRUE(spiral && spiral->solid);
    const auto& members = std::get<SolidShape::Compound>(spiral->solid->shape).members;
    ASSERT_EQ(members.size(), 1u);
    const auto& curve = std::get<ProfileDef::IndexedPolyCurve>(std::get<SolidShape::PlacedExtrusion>(members[0].shape).profile.shape).curve;
    // Point 1 is the middle of the outer arc, radius 2 at the angle (0.5 + 1) / 2 = 0.75. Point 4
    // is the middle of the inner arc, radius 1 at (0.5 + 1.1) / 2 = 0.8.
    EXPECT_NEAR(curve.points[1].x, 2 * std::cos(0.75), 1e-12);
    EXPECT_NEAR(curve.points[4].y, std::sin(0.8), 1e-12);

    // A leading 0 marks a straight edge, followed by its start and its end.
    auto line = [](double a, double b, double c, double d) {
        return InstanceField::list_of({InstanceField::floating(0, 8), InstanceField::floating(a, 8), InstanceField::floating(b, 8),
                                       InstanceField::floating(c, 8), InstanceField::floating(d, 8)});
    };
    // A leading 1 marks an arc: from (0, 2) through (-1, 1) back to (0, 0), which closes the
    // outline.
    auto arc = InstanceField::list_of({InstanceField::floating(1, 8), InstanceField::floating(0, 8),
                                       InstanceField::floating(2, 8), InstanceField::floating(-1, 8),
                                       InstanceField::floating(1, 8), InstanceField::floating(0, 8),
                                       InstanceField::floating(0, 8)});
    const auto landing = mp::element_record_geometry_from_decoded(element(
        "StairsLanding", 3,
        plus(record_box(1, 1, 0, 3, 3, 1),
             {{"m_landing_tread_outline", InstanceField::list_of({line(0, 0, 2, 0), line(2, 0, 2, 2), line(2, 2, 0, 2), arc})},
              num("m_landing_tread_bottom", 0.5), num("m_landing_tread_top", 1)})));
    ASSERT_TRUE(landing && landing->solid);
    const auto& lx = std::get<SolidShape::PlacedExtrusion>(landing->solid->shape);
    const auto& lc = std::get<ProfileDef::IndexedPolyCurve>(lx.profile.shape).curve;
    // Four corners, each shared by two edges, and the through point of the arc, which is stored
    // after them at index 4.
    EXPECT_EQ(lc.points.size(), 5u);
    ASSERT_EQ(lc.segments.size(), 4u);
    EXPECT_EQ(lc.segments[3].kind, CurveSegment::Kind::Arc);
    EXPECT_EQ(lc.points[4], (Point2{-1, 1}));
    // The tread is extruded from its bottom at 0.5 to its top at 1, not over the height of the
    // box.
    EXPECT_EQ(lx.depth, 0.5);
}

// A section given by a top line and a bottom line is drawn out along x or y. The result must be
// closed with its faces outward, which the volume proves.
TEST(RecordGeometry, ExtrusionRoofsAreClosedOutwardSolids) {
    const auto roof = element("Roof", 1,
                              plus(record_box(0, 0, 0, 10, 10, 3),
                                   {integer("m_roof_extrusion_axis", 0),
                                    {"m_roof_extrusion_top", ring({{-5, 1}, {0, 3}, {5, 1}})},
                                    {"m_roof_extrusion_bottom", ring({{-5, 0}, {5, 0}})}}));
    const auto g = mp::element_record_geometry_from_decoded(roof);
    ASSERT_TRUE(g && g->solid);
    EXPECT_EQ(text_of(std::optional<PropertySet>(PropertySet{"", g->properties}), "BodySource"), "partition_roof_extrusion");
    const auto& brep = std::get<SolidShape::FacetedBrep>(g->solid->shape);
    // Three top points and two bottom points at both ends make 10. The triangles are three for
    // each end cap and two for each of the five sides, 6 + 10 = 16.
    EXPECT_EQ(brep.vertices.size(), 10u);
    ASSERT_EQ(brep.triangles.size(), 16u);
    // Outward faces enclose the section's area times the length.
    double volume = 0.0;
    // Each face adds the signed volume of the tetrahedron it forms with the origin. Outward faces
    // add up to the volume of the body; a face turned inward would count with the wrong sign and a
    // missing one would leave a gap.
    for (const auto& t : brep.triangles) {
        const auto& a = brep.vertices[t[0]];
        const auto& b = brep.vertices[t[1]];
        const auto& c = brep.vertices[t[2]];
        volume += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6;
    }
    // The section is a strip 10 wide and 1 high with a triangle 2 high on top, 10 + 10 = 20, and
    // the length is 10.
    EXPECT_NEAR(volume, 200, 1e-9);
    // An axis other than 0 or 1 is no extrusion roof.
    EXPECT_FALSE(mp::roof_extrusion_from_fields(std::vector<Field>{integer("m_roof_extrusion_axis", 2)}));
}

// Broken input of many kinds in one run. What is checked is the outcome: locations that are finite
// numbers and a written file that passes the STEP checks.
TEST(TypedMapping, MalformedFieldsGiveNoBodyRatherThanBadNumbers) {
    const double nan = std::nan("");
    const double inf = INFINITY;
    // An outline number of 2^62 is far beyond any piece. Its lower 32 bits are zero, so narrowing
    // it before the range check would turn it into the valid number 0.
    auto huge_void = InstanceField::list_of({InstanceField::list_of(
        {InstanceField::integer(1ull << 62, 8, false), InstanceField::integer(1, 8, false), ring({{0, 0}, {1, 0}, {1, 1}})})});
    // Beside numbers that are not finite the list holds a beam with a broken axis end, a pipe
    // whose axis has no length, a door that names itself as its host, a host id given as text, an
    // outline that is text and a landing edge with no entries.
    const std::vector<DecodedElement> elements{
        element("Wall", 1, record_box(nan, 0, 0, 1, 1, 1)),
        element("Wall", 2, record_box(0, 0, 0, inf, 1, 1)),
        element("Wall", 3, plus(record_box(0, 0, 0, 10, 1, 3),
                                {num("m_wall_axis_start_x", nan), num("m_wall_axis_start_y", 0), num("m_wall_axis_end_x", 10),
                                 num("m_wall_axis_end_y", 0), num("m_wall_type_thickness", 1)})),
        element("Wall", 4, {num("m_startX", 0), num("m_startY", 0), num("m_endX", inf), num("m_endY", 0), num("m_height", 3)}),
        element("Floor", 5, plus(record_box(0, 0, 0, 1, 1, 1),
                                 {{"m_plan_profile_outer", ring({{0, 0}, {nan, 0}, {1, 1}})},
                                  txt("m_plan_profile_source", "partition_element_record_sketch_lines"),
                                  {"m_plan_profile_void_openings", huge_void}})),
        element("StructuralFraming", 6, plus(record_box(0, 0, 0, 1, 1, 1),
                                             {num("m_beam_axis_start_x", 0), num("m_beam_axis_start_y", 0),
                                              num("m_beam_axis_start_z", 0), num("m_beam_axis_end_x", 0),
                                              num("m_beam_axis_end_y", 0), num("m_beam_axis_end_z", nan)})),
        element("Pipe", 7, plus(record_box(0, 0, 0, 1, 1, 1),
                                {num("m_pipe_axis_start_x", 0), num("m_pipe_axis_start_y", 0), num("m_pipe_axis_start_z", 0),
                                 num("m_pipe_axis_end_x", 0), num("m_pipe_axis_end_y", 0), num("m_pipe_axis_end_z", 0),
                                 num("m_pipe_radius", 1)})),
        element("Door", 8, {ref("m_hostId", 8)}),
        element("Door", 9, {txt("m_hostId", "12")}),
        element("Area", 10, {{"m_plan_profile_outer", InstanceField::text_value("x")}}),
        element("StairsLanding", 11, plus(record_box(0, 0, 0, 1, 1, 1),
                                          {{"m_landing_tread_outline", InstanceField::list_of({InstanceField::list_of({})})}})),
    };
    IfcModel model;
    std::vector<const DecodedElement*> ptrs;
    for (const auto& e : elements) ptrs.push_back(&e);
    rvt::ifc::append_typed_production_elements(ptrs, {model.entities, model.storeys}, true);
    for (const auto& entity : model.entities) {
        const auto* e = entity.as<Element>();
        // Products without a body may lack a location, and the other entities have none to check.
        if (!e || !e->location) continue;
        EXPECT_TRUE(std::isfinite(e->location->x) && std::isfinite(e->location->y) && std::isfinite(e->location->z))
            << e->name;
    }
    const std::string t = rvt::ifc::testing::write_model(model);
    EXPECT_EQ(rvt::ifc::testing::check_step(t), std::vector<std::string>{});
}

// Runs the full export on real files where the corpus is present. Without it the test is skipped,
// so a build without the samples still passes.
TEST(TypedMapping, CorpusElementsBecomeProductsWithBodies) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    struct Case {
        const char* file;
        const char* ifc_class;
        std::optional<std::string> predefined;
    };
    const Case cases[] = {
        {"ceiling-2014.rvt", "IFCCOVERING", "CEILING"},
        {"wall-level1-to-level2-2014.rvt", "IFCWALL", "NOTDEFINED"},
        {"wall-profile-square-opening-2014.rvt", "IFCWALL", "NOTDEFINED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto file = rvt::RevitFile::open_with_limits(dir + "/rvt/" + c.file, rvt::OpenLimits{});
        ASSERT_TRUE(file) << file.error().text();
        auto run = rvt::ifc::run_export_with_limits(*file, rvt::ifc::ExportOptions{}, rvt::ifc::ExportLimits{});
        ASSERT_TRUE(run) << run.error().text();
        // Points into the model held by run, so run has to live as long as the checks. The loop
        // does not stop at the first match, and the last one is kept.
        const Element* found = nullptr;
        for (const auto& entity : run->model.entities)
            if (const auto* e = entity.as<Element>(); e && e->class_name == c.ifc_class) found = e;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->predefined_type, c.predefined);
        // The depth is checked to be above zero rather than against a number, since the exact size
        // is not the point here.
        EXPECT_TRUE(found->location && found->profile && found->profile->depth > 0);
        // Walls are cut back at their joins (by nothing when they stand alone);
        // the ceiling keeps its record box.
        EXPECT_EQ(text_of(found->property_set, "BodySource"), std::string_view(c.ifc_class) == "IFCWALL"
                                                                  ? "partition_element_record_join_trimmed"
                                                                  : "partition_element_record_bbox");
        const std::string text = rvt::ifc::testing::write_model(run->model);
        EXPECT_EQ(rvt::ifc::testing::check_step(text), std::vector<std::string>{});
    }
}

// Bodies off drops the bodies, not the sets: a wall keeps its standard sets
// and its level-parameter set, which comes right after the product.
TEST(TypedMapping, BodiesOffKeepTheStandardAndLevelSets) {
    // The named parameter carries its target in the field name: the set before the dot and the
    // property after it.
    const auto wall = element("Wall", 10,
                              plus(record_box(0, 0, 0, 10, 1, 9),
                                   {txt("m_family_name", "Basic Wall"), txt("m_type_name", "Generic - 200"),
                                    txt("m_level_parameter", "Level 1"), txt("m_top_level_parameter", "Level 2"),
                                    flag("m_named_parameter:Pset_WallCommon.LoadBearing", true)}));
    for (const bool with_bodies : {true, false}) {
        SCOPED_TRACE(with_bodies);
        const Mapped m = map_all({wall}, with_bodies);
        ASSERT_TRUE(product(m, 0));
        // The product is there in both runs; the body is the one thing that must come and go with
        // the switch.
        EXPECT_EQ(product(m, 0)->profile.has_value(), with_bodies);
        std::vector<std::string> sets;
        for (const auto& entity : m.entities)
            if (const auto* ps = entity.as<ElementPropertySet>()) {
                // All of the sets belong to the wall, the one product, at index 0.
                EXPECT_EQ(ps->element, 0u);
                sets.push_back(ps->set.name);
            }
        ASSERT_FALSE(sets.empty());
        EXPECT_EQ(sets.front(), "Constraints");
        EXPECT_NE(std::find(sets.begin(), sets.end(), "Pset_WallCommon"), sets.end());

        IfcModel model;
        // The mapped entities are copied into a model with no storeys, and the written text must
        // pass the checks even so.
        model.entities = m.entities;
        const std::string t = rvt::ifc::testing::write_model(model);
        EXPECT_EQ(rvt::ifc::testing::check_step(t), std::vector<std::string>{});
        EXPECT_NE(t.find("IFCPROPERTYSINGLEVALUE('Base Constraint',$,IFCLABEL('Level 1'),$);"), std::string::npos);
        // The top level is written with "Up to level: " before its name, while the base level is
        // written as it is.
        EXPECT_NE(t.find("IFCPROPERTYSINGLEVALUE('Top Constraint',$,IFCLABEL('Up to level: Level 2'),$);"), std::string::npos);
        EXPECT_NE(t.find("IFCPROPERTYSINGLEVALUE('Reference',$,IFCIDENTIFIER('Generic - 200'),$);"), std::string::npos);
        EXPECT_NE(t.find("IFCPROPERTYSINGLEVALUE('LoadBearing',$,IFCBOOLEAN(.T.),$);"), std::string::npos);
        // One comparison covers both runs: the extrusion must be absent without bodies and present
        // with them.
        EXPECT_EQ(t.find("IFCEXTRUDEDAREASOLID") == std::string::npos, !with_bodies);
    }
}

// A floor whose layers fill its body is level, and one whose shape was
// edited takes the pitch of its top plane; both are judged on the body, so
// a run without bodies keeps the pitch.
TEST(TypedMapping, SlabPitchWithAndWithoutBodies) {
    auto bands = InstanceField::list_of({});
    // The widths 0.4 and 0.6 add up to 1, the height of the record box of the level floor. This is
    // what makes the layers fill the body.
    for (const double w : {0.4, 0.6})
        bands.list.push_back(InstanceField::list_of({InstanceField::floating(w, 8), InstanceField::integer(0, 4, false),
                                                     InstanceField::floating(0, 8)}));
    const std::vector<Point2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    auto corners = InstanceField::list_of({});
    for (const auto& p : square) {
        corners.list.push_back(InstanceField::floating(p.x, 8));
        corners.list.push_back(InstanceField::floating(p.y, 8));
    }
    // No outline is given, so the body is the plain box and the pitch can only follow from the
    // layers.
    const auto level = element("Floor", 1, plus(record_box(5, 5, 0, 10, 10, 1), {{"m_slab_layers", bands}}));
    // The top rises from 0.5 to 1.5 across the floor.
    const auto edited = element(
        "Floor", 2,
        plus(record_box(5, 5, 0, 10, 10, 1.5),
             {{"m_plan_profile_outer", ring(square)}, txt("m_plan_profile_source", "partition_element_record_sketch_lines"),
              {"m_slab_shape_corners", corners},
              {"m_slab_top_plane", InstanceField::list_of({InstanceField::floating(0.1, 8), InstanceField::floating(0, 8),
                                                           InstanceField::floating(0.5, 8)})}}));
    // The floor is held by reference, so the two elements above must outlive the table. The
    // expected pitch of the edited floor is the angle of the slope in its plane, atan(0.1) =
    // 0.0997 radians.
    const struct {
        const char* what;
        const DecodedElement& floor;
        double pitch;
    } cases[] = {{"level", level, 0.0}, {"shape edited", edited, std::atan(0.1)}};
    for (const auto& c : cases)
        for (const bool with_bodies : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (with_bodies ? " with bodies" : " without bodies"));
            const Mapped m = map_all({c.floor}, with_bodies);
            ASSERT_TRUE(product(m, 0));
            // The level floor has a profile and the edited one may have a solid, so either counts
            // as a body.
            EXPECT_EQ(product(m, 0)->profile || product(m, 0)->solid, with_bodies);
            std::vector<double> pitches;
            for (const auto& entity : m.entities)
                if (const auto* s = entity.as<ElementPropertySet>(); s && s->set.name == "Pset_SlabCommon")
                    for (const auto& p : s->set.properties)
                        if (p.name == "PitchAngle") pitches.push_back(p.value.real);
            // Collecting the values first shows a pitch that was written twice as well as one that
            // is missing.
            ASSERT_EQ(pitches.size(), 1u);
            EXPECT_NEAR(pitches[0], c.pitch, 1e-12);
        }
}

TEST(TypedMapping, WallTopsAreCutAtTheFloorsTheirRecordsName) {
    // A wall 10 long with its top under a floor slab 2.5 above its base.
    auto cutters = InstanceField::list_of({InstanceField::reference(std::uint64_t{77} << 32)});
    // The wall stands before the floor that cuts it, so the cut cannot depend on the floor having
    // been mapped first. The slab is 20 by 20 around (5, 0) and covers the whole plan of the wall.
    std::vector<DecodedElement> elements{
        element("Wall", 70, plus(record_box(5, 0, 0, 10, 1, 4), {{"m_wall_top_cutters", cutters}})),
        element("Floor", 77, record_box(5, 0, 2.5, 20, 20, 0.5)),
    };
    const Mapped m = map_all(elements);
    const Element* wall = product(m, 0);
    ASSERT_TRUE(wall && wall->profile && wall->property_set);
    // The wall starts at 0 and is 4 high in its record; the underside of the floor at 2.5 becomes
    // its top.
    EXPECT_DOUBLE_EQ(wall->profile->depth, 2.5);
    const Property* source = find(wall->property_set, "BodyHeightSource");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->value.text, "wall_top_cut_at_covering_floor");
    // The set names the floor by its element id and not by its index in the entities, which is 1
    // here.
    EXPECT_EQ(find(wall->property_set, "TopCoverElementId")->value.integer, 77);
    // Without bodies the wall keeps what the record says.
    const Mapped bare = map_all(elements, false);
    EXPECT_FALSE(find(product(bare, 0)->property_set, "BodyHeightSource"));
}
