// Objects written from decoded values: the solid-history objects and
// evaluation graphs that hold no groups of their own, and the values of
// evaluation expressions.

#include <gtest/gtest.h>

#include "value_bodies_fixture.hpp"
#include "plotwerk/entities/entity.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using namespace value_bodies;

// ---- objects from their values ----

SolidHistoryNodeBase node(std::int32_t seed) {
    SolidHistoryNodeBase b;
    // The last field comes out as group 90, the second and third as 98 and 99. The code -9999 goes
    // with an empty value, so no value groups follow 99, as the first case of
    // EvaluationExpressionValues shows.
    b.expression = {-1, 0, 4, -9999, {}, seed};
    // Values 10 to 15 travel in degrees; 1.0 and 0 come back exactly.
    for (std::size_t k = 0; k < 16; ++k) b.transform[k] = k < 10 ? 0.25 * static_cast<double>(k) + seed : k % 2;
    b.color = Color::rgb(10, 20, 30);
    // Consecutive offsets keep the three numbers apart: seed 1 gives 2, 3 and 4, so two of them
    // swapped in writing or reading no longer compare equal.
    b.first_number = seed + 1;
    b.second_number = seed + 2;
    b.third_number = seed + 3;
    return b;
}

SolidHistoryEntity raw_body(std::uint32_t type_code, std::vector<std::uint8_t> bytes) {
    SolidHistoryEntity e;
    e.type_code = type_code;
    // Taken before the move below, which may leave bytes empty. The length is in bits: {0xAB,
    // 0xCD} gives 16.
    e.bit_length = bytes.size() * 8;
    e.bytes = std::move(bytes);
    return e;
}

// The kind is passed beside the payload because the payload's type does not settle it: the same
// struct serves Box and Wedge, and another serves Cone and Cylinder.
template <typename T>
DynamicBlockData operation(SolidHistoryOperationKind kind, T payload) {
    return {DynamicBlockKind::SolidHistoryOperation, DynamicBlockPayload(SolidHistoryOperation{kind, std::move(payload)})};
}

// Gives each object field values that mostly differ from their neighbours, so that a lost or
// misplaced group shows up when the objects are read back and compared.
TEST(DxfValueObjects, SolidHistoryAndEvaluationGraphReadBackEqual) {
    using Op = SolidHistoryOperationKind;
    SolidHistoryLoft loft;
    loft.base = node(1);
    loft.first_number = 4;
    // The two lists differ in length, and the bodies in byte count (2 and 3 here, 1 and 4 below),
    // so a count or size taken from the wrong body is noticed.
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
    // One element off its default in each matrix, at different places, tells the two matrices
    // apart and fixes the element order.
    sweep.first_matrix[2] = 9;
    sweep.second_matrix[7] = -3;
    sweep.second_point = {1, 1, 1};
    sweep.first_byte = 2;
    sweep.fifth_flag = true;
    sweep.third_point = {0, 1, 0};
    // The four lists hold 2, 1, 0 and 3 entries; the empty one checks that a zero count does not
    // shift what follows it.
    SolidHistoryFillet fillet{node(4), 1, 2, 3, {5, 6}, {0.5}, {}, {1, 2, 3}};
    // Written twice below, as a cone and as a cylinder, under different handles.
    SolidHistoryCylinder cone{node(5), 1, 2, 3.5, 4.5, 5.5, 6.5};
    SolidHistoryBoolean boolean{node(6), 1, 2, 3, 4, 5};
    SolidHistoryBox box{node(7), 1, 2, 3.5, 4.5, 5.5};
    SolidHistorySphere sphere{node(8), 1, 2, 3.5};
    SolidHistoryPyramid pyramid{node(9), 1, 2, 3.5, 4, 5.5, 6.5};
    SolidHistoryTorus torus{node(10), 1, 2, 3.5, 4.5};
    SolidHistoryChamfer chamfer{node(11), 1, 2, 3, 4.5, 5.5, {6, 7}, 8};
    // The handle is that of the evaluation graph in the same document, and the graph's node in
    // turn points to the loft at 0x40.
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
    // Keyed by handle, so the handles in the list must differ: a repeated one would replace the
    // earlier object.
    for (const DynamicBlockObject& o : objects) doc.objects.insert_or_assign(o.handle, o);
    // One version goes through the text form and the other through the binary form, so both
    // writers are covered.
    for (auto [version, binary] : {std::pair{DxfVersion::AC1018, false}, {DxfVersion::AC1032, true}}) {
        SCOPED_TRACE(dxf_version_name(version));
        const CadDocument back = expect_values_read_back(doc, objects, version, binary);
        // Written again, the objects read from the file give the same file.
        EXPECT_EQ(write_file(back, version, binary), write_file(read_file(write_file(back, version, binary)), version, binary));
    }

    // An object of a kind without a body is its header alone.
    CadDocument other;
    other.objects.insert_or_assign(Handle(0x48), value_object("BLOCKMOVEACTION", Handle(0x48), {}));
    // The whole record is compared, so one extra pair after the handle and the 330 group would
    // fail.
    EXPECT_EQ(record(write_file(other, DxfVersion::AC1018), "BLOCKMOVEACTION"), (Pairs{{5, "48"}, {330, "0"}}));
}

TEST(DxfValueObjects, EvaluationExpressionValues) {
    // Group 70 repeats the code, but the value may travel under other codes: 11 goes out as 11 and
    // 21, 12 as 10 and 20, 40 as 140. Whole coordinates gain ".0", and a handle is written in
    // hexadecimal.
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
        // The 3 is expected first, as group 90, before the 5 and 6; the leading -1 has no pair
        // among those expected after the marker.
        sphere.base.expression = {-1, 5, 6, c.code, c.value, 3};
        CadDocument doc;
        doc.objects.insert_or_assign(
            Handle(0x40), value_object("ACSH_SPHERE_CLASS", Handle(0x40),
                                       operation(SolidHistoryOperationKind::Sphere, sphere)));
        const Pairs r = record(write_file(doc, DxfVersion::AC1024), "ACSH_SPHERE_CLASS");
        Pairs expected = {{90, "3"}, {98, "5"}, {99, "6"}};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        // The next marker closes the expected run, so a stray pair after the value is caught. With
        // the empty tail of -9999 this makes four pairs, with a point eight.
        expected.push_back({100, "AcDbShHistoryNode"});
        EXPECT_EQ(after_marker(r, "AcDbEvalExpr", expected.size()), expected);
    }
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
