// Records written from decoded values: the data of the surface kinds with
// their embedded profiles, the solid-history objects and evaluation graphs
// that hold no groups of their own, and the visual-style properties that
// the legacy layout cannot carry.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "dxf_checker.hpp"
#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/entities/embedded_records.hpp"
#include "sample_drawings.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using testing::Pair;
using testing::read_pairs;
using Pairs = std::vector<Pair>;

using testing::read_file;
using testing::write_file;

// The groups of the first record of the type after group 0, values trimmed.
Pairs record(const std::vector<std::uint8_t>& bytes, std::string_view type) {
    const Pairs pairs = read_pairs(bytes);
    EXPECT_EQ(testing::check_dxf(pairs), std::vector<std::string>{});
    return testing::record_of_type(pairs, type);
}

// The first `count` groups after the marker.
Pairs after_marker(const Pairs& r, std::string_view marker, std::size_t count) {
    auto it = std::find(r.begin(), r.end(), Pair{100, std::string(marker)});
    if (it == r.end()) return {};
    ++it;
    return Pairs(it, it + static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, r.end() - it)));
}

std::vector<int> codes(const Pairs& r) {
    std::vector<int> out;
    for (const Pair& p : r) out.push_back(p.first);
    return out;
}

EmbeddedEntity circle() {
    Circle c;
    c.center = {1, 2, 0};
    c.radius = 3;
    return std::make_shared<const EntityType>(c);
}

TEST(DxfSurfaceBodies, LoftedSurfaceWithItsSectionsGuidesAndPath) {
    CadDocument doc;
    Line line;
    line.end = {10, 0, 0};
    const Handle guide = testing::add(doc, line);
    Surface s = Surface::make(SurfaceKind::Lofted);
    LoftedSurfaceData loft;
    loft.loft_transform[1] = 5;  // row 0, column 1: the fifth value column by column
    loft.cross_sections = {circle()};
    loft.guide_handles = {guide};
    loft.path_handle = guide;
    loft.options.normal_option = 3;
    loft.options.virtual_guide = true;
    s.surface_data = loft;
    testing::add(doc, s);

    const auto encoded = embedded_records::encode(circle(), DxfVersion::AC1018);
    ASSERT_TRUE(encoded);
    const Pairs r = record(write_file(doc, DxfVersion::AC1018), "LOFTEDSURFACE");
    const Pairs body = after_marker(r, "AcDbLoftedSurface", 100);
    ASSERT_GE(body.size(), 20u);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(body[i].first, 40);
    EXPECT_EQ(body[4].second, "5.0");
    EXPECT_EQ(body[16], (Pair{90, std::to_string(encoded->type_code)}));
    EXPECT_EQ(body[17], (Pair{90, std::to_string(encoded->bit_count)}));  // the exact count
    const std::vector<int> c = codes(body);
    EXPECT_EQ(std::count(c.begin(), c.end(), 91), 1) << "one guide";
    EXPECT_EQ(std::count(c.begin(), c.end(), 92), 1) << "the path";
    EXPECT_NE(std::find(body.begin(), body.end(), Pair{70, "3"}), body.end());
    EXPECT_NE(std::find(body.begin(), body.end(), Pair{297, "1"}), body.end());
    EXPECT_NE(std::find(r.begin(), r.end(), Pair{1001, "VORMALEX_LOFT_REFERENCES"}), r.end());

    // A guide handle that names nothing the surface can take (a text)
    // leaves out every guide; binary DXF carries the same record.
    CadDocument missing;
    testing::add(missing, line);
    std::get<LoftedSurfaceData>(s.surface_data).guide_handles.push_back(testing::add(missing, Text{}));
    testing::add(missing, s);
    const std::vector<int> left = codes(after_marker(record(write_file(missing, DxfVersion::AC1032, true), "LOFTEDSURFACE"),
                                                     "AcDbLoftedSurface", 100));
    EXPECT_EQ(std::count(left.begin(), left.end(), 91), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), 90), 3) << "the section's type and size, the path's size";
}

TEST(DxfSurfaceBodies, ProfilesOfTheOtherKinds) {
    RevolvedSurfaceData revolved;
    revolved.profile_id1 = 7;
    revolved.profile_id2 = 8;
    ExtrudedSurfaceData with_profile;
    with_profile.profile = circle();
    const auto encoded = embedded_records::encode(circle(), DxfVersion::AC1024);
    ASSERT_TRUE(encoded);
    struct Case {
        SurfaceKind kind;
        SurfaceData data;
        std::string_view name, marker;
        Pairs head;  // the groups right after the marker
    } cases[] = {
        {SurfaceKind::Extruded, ExtrudedSurfaceData{}, "EXTRUDEDSURFACE", "AcDbExtrudedSurface",
         {{90, "0"}, {90, "0"}, {10, "0.0"}}},
        {SurfaceKind::Extruded, with_profile, "EXTRUDEDSURFACE", "AcDbExtrudedSurface",
         {{90, std::to_string(encoded->type_code)}, {90, std::to_string(encoded->bytes.size() * 8)}, {310, ""}}},
        {SurfaceKind::Revolved, revolved, "REVOLVEDSURFACE", "AcDbRevolvedSurface", {{90, "7"}, {90, "8"}, {10, "0.0"}}},
        {SurfaceKind::Swept, SweptSurfaceData{}, "SWEPTSURFACE", "AcDbSweptSurface",
         {{90, "0"}, {90, "0"}, {91, "0"}, {90, "0"}, {40, "1.0"}}},
        {SurfaceKind::Nurbs, NurbsSurfaceData{4, true}, "NURBSURFACE", "AcDbNurbSurface", {{170, "4"}, {290, "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CadDocument doc;
        Surface s = Surface::make(c.kind);
        s.surface_data = c.data;
        testing::add(doc, s);
        Pairs head = after_marker(record(write_file(doc, DxfVersion::AC1024), c.name), c.marker, c.head.size());
        for (Pair& p : head)
            if (p.first == 310) p.second.clear();  // the body bytes themselves are the codec's
        EXPECT_EQ(head, c.head);
    }
}

// ---- objects from their values ----

DynamicBlockObject value_object(std::string name, Handle h, DynamicBlockData value) {
    DynamicBlockObject o;
    o.handle = h;
    o.data.class_name = std::move(name);
    o.value.mut() = std::move(value);
    return o;
}

SolidHistoryNodeBase node(std::int32_t seed) {
    SolidHistoryNodeBase b;
    b.expression = {-1, 0, 4, -9999, {}, seed};
    // Values 10 to 15 travel in degrees; 1.0 and 0 come back exactly.
    for (std::size_t k = 0; k < 16; ++k) b.transform[k] = k < 10 ? 0.25 * static_cast<double>(k) + seed : k % 2;
    b.color = Color::rgb(10, 20, 30);
    b.first_number = seed + 1;
    b.second_number = seed + 2;
    b.third_number = seed + 3;
    return b;
}

SolidHistoryEntity raw_body(std::uint32_t type_code, std::vector<std::uint8_t> bytes) {
    SolidHistoryEntity e;
    e.type_code = type_code;
    e.bit_length = bytes.size() * 8;
    e.bytes = std::move(bytes);
    return e;
}

// Writes the drawing, checks the file and reads it back: every object's
// value comes back equal.
CadDocument expect_values_read_back(const CadDocument& doc, const std::vector<DynamicBlockObject>& objects,
                                    DxfVersion version, bool binary) {
    const auto bytes = write_file(doc, version, binary);
    EXPECT_EQ(testing::check_dxf(read_pairs(bytes)), std::vector<std::string>{});
    CadDocument back = read_file(bytes);
    for (const DynamicBlockObject& o : objects) {
        SCOPED_TRACE(o.data.class_name);
        const ObjectType* read = back.get_object(o.handle);
        const DynamicBlockObject* d = read ? read->get_if<DynamicBlockObject>() : nullptr;
        EXPECT_NE(d, nullptr);
        if (d) {
            EXPECT_TRUE(d->value.get() == o.value.get());
        }
    }
    return back;
}

template <typename T>
DynamicBlockData operation(SolidHistoryOperationKind kind, T payload) {
    return {DynamicBlockKind::SolidHistoryOperation, DynamicBlockPayload(SolidHistoryOperation{kind, std::move(payload)})};
}

TEST(DxfValueObjects, SolidHistoryAndEvaluationGraphReadBackEqual) {
    using Op = SolidHistoryOperationKind;
    SolidHistoryLoft loft;
    loft.base = node(1);
    loft.first_number = 4;
    loft.first_entities = {raw_body(19, {0xAB, 0xCD}), raw_body(18, {1, 2, 3})};
    loft.second_entities = {raw_body(17, {9})};
    loft.entity = raw_body(36, {7, 7, 7, 7});
    loft.options = {true, false, true, false, true, false, true, true, 0.5, 1.5, 2.5, 3.5, 2};
    SolidHistoryRevolve revolve;
    revolve.base = node(2);
    revolve.first_point = {1, 2, 3};
    revolve.second_point = {0, 0, 1};
    revolve.first_real = 6.25;
    revolve.sixth_real = -1;
    revolve.second_flag = true;
    revolve.entity = raw_body(19, {5, 6});
    SolidHistorySweep sweep;
    sweep.base = node(3);
    sweep.first_number = 11;
    sweep.second_entity = raw_body(19, {8});
    sweep.first_matrix[2] = 9;
    sweep.second_matrix[7] = -3;
    sweep.second_point = {1, 1, 1};
    sweep.first_byte = 2;
    sweep.fifth_flag = true;
    sweep.third_point = {0, 1, 0};
    SolidHistoryFillet fillet{node(4), 1, 2, 3, {5, 6}, {0.5}, {}, {1, 2, 3}};
    SolidHistoryCylinder cone{node(5), 1, 2, 3.5, 4.5, 5.5, 6.5};
    SolidHistoryBoolean boolean{node(6), 1, 2, 3, 4, 5};
    SolidHistoryBox box{node(7), 1, 2, 3.5, 4.5, 5.5};
    SolidHistorySphere sphere{node(8), 1, 2, 3.5};
    SolidHistoryPyramid pyramid{node(9), 1, 2, 3.5, 4, 5.5, 6.5};
    SolidHistoryTorus torus{node(10), 1, 2, 3.5, 4.5};
    SolidHistoryChamfer chamfer{node(11), 1, 2, 3, 4.5, 5.5, {6, 7}, 8};
    SolidHistory history{Handle(0x47), 1, 2, 3, true, false};
    BlockEvaluationGraph graph;
    graph.first_long = 3;
    graph.nodes = {{1, 2, 3, Handle(0x40), 4, 5, 6, 7, std::nullopt}};
    graph.edges = {{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};

    const std::vector<DynamicBlockObject> objects = {
        value_object("ACSH_LOFT_CLASS", Handle(0x40), operation(Op::Loft, loft)),
        value_object("ACSH_REVOLVE_CLASS", Handle(0x41), operation(Op::Revolve, revolve)),
        value_object("ACSH_SWEEP_CLASS", Handle(0x42), operation(Op::Sweep, sweep)),
        value_object("ACSH_FILLET_CLASS", Handle(0x43), operation(Op::Fillet, fillet)),
        value_object("ACSH_CONE_CLASS", Handle(0x44), operation(Op::Cone, cone)),
        value_object("ACSH_BOOLEAN_CLASS", Handle(0x45), operation(Op::Boolean, boolean)),
        value_object("ACSH_BOX_CLASS", Handle(0x49), operation(Op::Box, box)),
        value_object("ACSH_WEDGE_CLASS", Handle(0x4A), operation(Op::Wedge, box)),
        value_object("ACSH_SPHERE_CLASS", Handle(0x4B), operation(Op::Sphere, sphere)),
        value_object("ACSH_CYLINDER_CLASS", Handle(0x4C), operation(Op::Cylinder, cone)),
        value_object("ACSH_PYRAMID_CLASS", Handle(0x4D), operation(Op::Pyramid, pyramid)),
        value_object("ACSH_TORUS_CLASS", Handle(0x4E), operation(Op::Torus, torus)),
        value_object("ACSH_CHAMFER_CLASS", Handle(0x4F), operation(Op::Chamfer, chamfer)),
        value_object("ACSH_HISTORY_CLASS", Handle(0x46), {DynamicBlockKind::SolidHistory, DynamicBlockPayload(history)}),
        value_object("ACAD_EVALUATION_GRAPH", Handle(0x47),
                     {DynamicBlockKind::EvaluationGraph, DynamicBlockPayload(graph)}),
    };
    CadDocument doc;
    for (const DynamicBlockObject& o : objects) doc.objects.insert_or_assign(o.handle, o);
    for (auto [version, binary] : {std::pair{DxfVersion::AC1018, false}, {DxfVersion::AC1032, true}}) {
        SCOPED_TRACE(dxf_version_name(version));
        const CadDocument back = expect_values_read_back(doc, objects, version, binary);
        // Written again, the objects read from the file give the same file.
        EXPECT_EQ(write_file(back, version, binary), write_file(read_file(write_file(back, version, binary)), version, binary));
    }

    // An object of a kind without a body is its header alone.
    CadDocument other;
    other.objects.insert_or_assign(Handle(0x48), value_object("BLOCKMOVEACTION", Handle(0x48), {}));
    EXPECT_EQ(record(write_file(other, DxfVersion::AC1018), "BLOCKMOVEACTION"), (Pairs{{5, "48"}, {330, "0"}}));
}

BlockElement element(std::string name, std::int32_t seed) {
    BlockElement e;
    e.eval = {-1, seed, seed + 1, -9999, {}, seed + 2};
    e.name = std::move(name);
    e.first_long = seed + 3;
    e.second_long = seed + 4;
    e.third_long = seed + 5;
    return e;
}

BlockOnePointParameter one_point(std::int32_t seed) {
    BlockOnePointParameter p;
    p.parameter = {element("P" + std::to_string(seed), seed), true, false};
    p.position = {1.5, 2.5, 0};
    p.properties[0].connections = {{seed, "UpdatedX"}, {seed + 1, "UpdatedY"}};
    p.properties[1].connections = {{seed + 2, "Base"}};
    p.first_long = seed + 6;
    return p;
}

BlockTwoPointParameter two_point(std::int32_t seed) {
    BlockTwoPointParameter p;
    p.parameter = {element("T" + std::to_string(seed), seed), false, true};
    p.base_point = {0, 1, 0};
    p.end_point = {4, 1, 0};
    p.property_ids = {1, 2, 3, 4};
    p.properties[0].connections = {{seed, "UpdatedBase"}};
    p.properties[3].connections = {{seed + 1, "UpdatedEnd"}, {seed + 2, "Dist"}};
    p.short_177 = 1;
    return p;
}

BlockParameterValueSet value_set(double step) { return {2, 0.5, 10.0, step, {1.0, 2.5}, "Distance"}; }

BlockAction action(std::int32_t seed) {
    return {element("A" + std::to_string(seed), seed), {3, 4, 0}, {Handle(0x60)}, {seed, seed + 1}};
}

TEST(DxfValueObjects, DynamicBlockKindsReadBackEqual) {
    using K = DynamicBlockKind;
    BlockUserParameter user{one_point(10), 3, Handle(0x60), "d1", 40, 2.25, 7};
    BlockLinearParameter linear{two_point(20), "Distance", "Desc", 4.5, value_set(0.25)};
    BlockXYParameter xy{two_point(30), "H", "HD", "V", "VD", 1.5, 2.5, value_set(1), value_set(2)};
    BlockFlipGrip flip_grip{{element("G", 40), 1, 2, {5, 6, 0}, true, 3}, 9, {0, 1, 0}};
    BlockMoveAction move{action(50), {{{1, "Xd"}, {2, "Yd"}}}, 0.5, 1.5, 2};
    BlockBasePointAction scale{{action(60), {7, 8, 0}, {{{1, "a"}, {2, "b"}}}, true, {1, 1, 0}},
                               {{3, "c"}, {4, "d"}, {5, "e"}}};
    BlockStretchAction stretch{action(70), {{{1, "X"}, {2, "Y"}}}, {{0, 0}, {4, 0}, {4, 3}},
                               {{Handle(0x60), {1, 2}}, {Handle(0x61), {}}}, {{5, {3}}}, 0.5, 0.25, 1};
    BlockPolarStretchAction polar{action(80), {{{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}, {6, "f"}}},
                                  {{1, 1}}, {Handle(0x61)}, {{Handle(0x60), {4, 5}}}, {{6, {7}}}, 1.25, 2.25, {}};
    BlockLookupAction lookup{action(90), 2, 1, {"A", "B"}, {{1, 2, 3, true, "Size", false, "S"}}, true};
    BlockLinearConstraintParameter linear_constraint{{two_point(100), Handle(0x60)}, "d1", "", 2, value_set(0.5)};
    BlockAngularConstraintParameter angular{{two_point(110), Handle(0x61)}, {1, 0, 0}, {0, 1, 0}, "ang", "", 0.75,
                                            true, value_set(0.1)};
    BlockPropertiesTable table{one_point(120),
                               {{std::string("Size"), 1}, {std::int64_t{3}, 90}, {std::int64_t{4}, 70},
                                {2.5, 40}, {Handle(0x60), 330}, {true, 290}}};
    BlockParameterDependencyBody dependency{1, 4, "d1", 3};
    BlockGripExpression grip_expression{{-1, 0, 0, -9999, {}, 0}, 3, "UpdatedX"};
    const std::vector<DynamicBlockObject> objects = {
        value_object("BLOCKUSERPARAMETER", Handle(0x40), {K::UserParameter, DynamicBlockPayload(user)}),
        value_object("BLOCKLINEARPARAMETER", Handle(0x41), {K::LinearParameter, DynamicBlockPayload(linear)}),
        value_object("BLOCKXYPARAMETER", Handle(0x42), {K::XYParameter, DynamicBlockPayload(xy)}),
        value_object("BLOCKFLIPGRIP", Handle(0x43), {K::FlipGrip, DynamicBlockPayload(flip_grip)}),
        value_object("BLOCKMOVEACTION", Handle(0x44), {K::MoveAction, DynamicBlockPayload(move)}),
        value_object("BLOCKSCALEACTION", Handle(0x45), {K::ScaleAction, DynamicBlockPayload(scale)}),
        value_object("BLOCKSTRETCHACTION", Handle(0x46), {K::StretchAction, DynamicBlockPayload(stretch)}),
        value_object("BLOCKPOLARSTRETCHACTION", Handle(0x47), {K::PolarStretchAction, DynamicBlockPayload(polar)}),
        value_object("BLOCKLOOKUPACTION", Handle(0x48), {K::LookupAction, DynamicBlockPayload(lookup)}),
        value_object("BLOCKLINEARCONSTRAINTPARAMETER", Handle(0x49),
                     {K::LinearConstraintParameter, DynamicBlockPayload(linear_constraint)}),
        value_object("BLOCKALIGNEDCONSTRAINTPARAMETER", Handle(0x4A),
                     {K::AlignedConstraintParameter, DynamicBlockPayload(linear_constraint)}),
        value_object("BLOCKRADIALCONSTRAINTPARAMETER", Handle(0x4B),
                     {K::RadialConstraintParameter, DynamicBlockPayload(linear_constraint)}),
        value_object("BLOCKANGULARCONSTRAINTPARAMETER", Handle(0x4C),
                     {K::AngularConstraintParameter, DynamicBlockPayload(angular)}),
        value_object("BLOCKPROPERTIESTABLE", Handle(0x4D), {K::PropertiesTable, DynamicBlockPayload(table)}),
        value_object("BLOCKPARAMDEPENDENCYBODY", Handle(0x4E),
                     {K::ParamDependencyBody, DynamicBlockPayload(dependency)}),
        value_object("BLOCKGRIPLOCATIONCOMPONENT", Handle(0x4F),
                     {K::GripLocationComponent, DynamicBlockPayload(grip_expression)}),
        value_object("ACDB_BLOCKREPRESENTATION_DATA", Handle(0x50),
                     {K::Representation, DynamicBlockPayload(BlockRepresentationData{2, Handle(0x60)})}),
    };
    BlockVisibilityParameter visibility;
    visibility.handle = Handle(0x51);
    visibility.one_point = one_point(130);
    visibility.initialised = true;
    visibility.name = "Visibility1";
    visibility.description = "states";
    visibility.second_flag = true;
    visibility.entities = {Handle(0x60), Handle(0x61)};
    visibility.states = {{"On", {Handle(0x60), Handle(0x61)}, {}}, {"Off", {}, {Handle(0x61)}}};

    CadDocument doc;
    Line line;
    doc.objects.insert_or_assign(visibility.handle, visibility);
    for (const DynamicBlockObject& o : objects) doc.objects.insert_or_assign(o.handle, o);
    for (Handle h : {Handle(0x60), Handle(0x61)}) {
        line.common.handle = h;
        testing::add(doc, line);
    }
    for (auto [version, binary] : {std::pair{DxfVersion::AC1018, false}, {DxfVersion::AC1032, true}}) {
        SCOPED_TRACE(dxf_version_name(version));
        const CadDocument back = expect_values_read_back(doc, objects, version, binary);
        const ObjectType* v = back.get_object(visibility.handle);
        ASSERT_NE(v, nullptr);
        const BlockVisibilityParameter* p = v->get_if<BlockVisibilityParameter>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->one_point, visibility.one_point);
        EXPECT_EQ(std::tie(p->initialised, p->name, p->description, p->second_flag, p->entities, p->states),
                  std::tie(visibility.initialised, visibility.name, visibility.description, visibility.second_flag,
                           visibility.entities, visibility.states));
    }
    // The aligned constraint carries the linear marker and then its own; the
    // linear one carries it once.
    const auto bytes = write_file(doc, DxfVersion::AC1024);
    for (auto [name, markers] : {std::pair{"BLOCKLINEARCONSTRAINTPARAMETER", 1}, {"BLOCKALIGNEDCONSTRAINTPARAMETER", 1}}) {
        const Pairs r = record(bytes, name);
        EXPECT_EQ(std::count(r.begin(), r.end(), Pair{100, "AcDbBlockLinearConstraintParameter"}), markers) << name;
    }
    EXPECT_EQ(record(bytes, "BLOCKALIGNEDCONSTRAINTPARAMETER").back(), (Pair{100, "AcDbBlockAlignedConstraintParameter"}));
}

TEST(DxfValueObjects, EvaluationExpressionValues) {
    struct Case {
        std::int16_t code;
        BlockEvalValue value;
        Pairs tail;  // after 99
    } cases[] = {
        {-9999, {}, {}},
        {11, Vector2{1, 2}, {{1, ""}, {70, "11"}, {11, "1.0"}, {21, "2.0"}}},
        {12, Vector2{1, 2}, {{1, ""}, {70, "12"}, {10, "1.0"}, {20, "2.0"}}},
        {40, 2.5, {{1, ""}, {70, "40"}, {140, "2.5"}}},
        {1, std::string("t"), {{1, ""}, {70, "1"}, {1, "t"}}},
        {91, Handle(0x2F), {{1, ""}, {70, "91"}, {91, "2F"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SolidHistorySphere sphere;
        sphere.base.expression = {-1, 5, 6, c.code, c.value, 3};
        CadDocument doc;
        doc.objects.insert_or_assign(
            Handle(0x40), value_object("ACSH_SPHERE_CLASS", Handle(0x40),
                                       operation(SolidHistoryOperationKind::Sphere, sphere)));
        const Pairs r = record(write_file(doc, DxfVersion::AC1024), "ACSH_SPHERE_CLASS");
        Pairs expected = {{90, "3"}, {98, "5"}, {99, "6"}};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        expected.push_back({100, "AcDbShHistoryNode"});
        EXPECT_EQ(after_marker(r, "AcDbEvalExpr", expected.size()), expected);
    }
}

TEST(DxfValueObjects, ClassObjectsWriteBackFromTheirValues) {
    namespace co = objects::class_object;
    co::Sun sun;
    sun.class_version = 1;
    sun.is_on = true;
    sun.intensity = 1.5;
    sun.julian_day = 2459000;
    sun.time_ms = 43200000;
    sun.shadow_map_size = 256;
    co::LightList lights{1, {{Handle(0x60), "Spot"}}};
    co::LayerFilter filter{{"0", "Walls"}};
    co::SolidBackground background{1, 0x00FF8000};
    const ClassObjectData values[] = {sun, lights, filter, background};
    CadDocument doc;
    Line line;
    line.common.handle = Handle(0x60);
    testing::add(doc, line);
    std::uint64_t next = 0x40;
    for (const ClassObjectData& v : values) {
        ClassObject o;
        o.handle = Handle(next++);
        o.value.mut() = v;
        doc.objects.insert_or_assign(o.handle, o);
    }
    for (auto [version, binary] : {std::pair{DxfVersion::AC1018, false}, {DxfVersion::AC1032, true}}) {
        SCOPED_TRACE(dxf_version_name(version));
        const auto bytes = write_file(doc, version, binary);
        EXPECT_EQ(testing::check_dxf(read_pairs(bytes)), std::vector<std::string>{});
        const CadDocument back = read_file(bytes);
        // Read again from DXF, the objects keep only their values and still
        // go back into the file.
        const CadDocument again = read_file(write_file(back, version, binary));
        for (std::uint64_t h = 0x40; h < next; ++h) {
            SCOPED_TRACE(h);
            for (const CadDocument* d : {&back, &again}) {
                const ObjectType* o = d->get_object(Handle(h));
                const ClassObject* c = o ? o->get_if<ClassObject>() : nullptr;
                ASSERT_NE(c, nullptr);
                EXPECT_TRUE(c->value.get() == values[h - 0x40]);
            }
        }
    }
}

TEST(DxfValueObjects, VisualStylesKeepTheirFullListThroughLegacyFiles) {
    VisualStyle v;
    v.handle = Handle(0x900);
    v.stored_properties = v.core_properties();
    const auto extended = v.extended_properties();
    v.stored_properties.insert(v.stored_properties.end(), extended.begin(), extended.end());
    v.stored_properties[37].value = std::int32_t{7};
    v.stored_properties[41].value = Color::rgb(255, 128, 0);
    v.stored_properties[5].operation = 3;
    CadDocument doc;
    doc.version = DxfVersion::AC1032;
    doc.objects.insert_or_assign(v.handle, v);
    for (DxfVersion target : {DxfVersion::AC1018, DxfVersion::AC1021, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(target));
        const CadDocument back = read_file(write_file(doc, target));
        const ObjectType* o = back.get_object(v.handle);
        ASSERT_NE(o, nullptr);
        ASSERT_NE(o->get_if<VisualStyle>(), nullptr);
        EXPECT_EQ(o->get_if<VisualStyle>()->stored_properties, v.stored_properties);
    }
    EXPECT_EQ(doc.get_object(v.handle)->get_if<VisualStyle>()->xdictionary_handle, std::nullopt)
        << "the caller's drawing is not changed";
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
