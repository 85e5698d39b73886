// Dynamic-block, visibility-parameter and solid-history objects written by
// the DWG writer and read back through the document builder, one case per
// body layout and every written version; the record parts whose counts the
// reader takes from elsewhere are written so that they read back in step.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using K = DynamicBlockKind;
using testing::add_test_object;
using testing::read_drawing;

// The value code has to suit the type held in `value`. The callers use 40 with a real, 1 with
// text, 10 with a 2D point and 90 with a 32-bit integer, following the DXF group code ranges.
BlockEvalExpression expression(std::int16_t code, BlockEvalValue value) {
    BlockEvalExpression e;
    e.first_long = 11, e.second_long = 12, e.third_long = 13, e.id = 14;
    e.value_code = code;
    e.value = std::move(value);
    return e;
}

// The helpers number their members in separate tens: 11 to 14 in the expression, 21 to 23 here, 31
// in the one-point parameter, 41 to 44 in the two-point one, 51 to 53 in the grip and 61 to 62 in
// the action. A wrong value in a failure thus tells which layer it came from.
BlockElement element(std::string name) {
    BlockElement e;
    e.eval = expression(40, 2.5);
    e.name = std::move(name);
    e.first_long = 21, e.second_long = 22, e.third_long = 23;
    return e;
}

// A property with a single connection, made of an id and a name; a default BlockParameterProperty
// stands for one with no connections.
BlockParameterProperty property(std::int32_t id, std::string name) { return {{{id, std::move(name)}}}; }

BlockOnePointParameter one_point() {
    BlockOnePointParameter p;
    p.parameter = {element("one"), true, false};
    p.position = {1, 2, 3};
    // One filled and one empty property, so a count of zero follows a count of one and the
    // position after it must still come out right.
    p.properties = {property(5, "Position X"), BlockParameterProperty{}};
    p.first_long = 31;
    return p;
}

BlockTwoPointParameter two_point() {
    BlockTwoPointParameter p;
    p.parameter = {element("two"), false, true};
    p.base_point = {0, 1, 0};
    p.end_point = {4, 1, 0};
    // The empty property sits between filled ones; if its zero count were lost, "Angle" and "Base"
    // would read back in the wrong places.
    p.properties = {property(1, "Distance"), BlockParameterProperty{}, property(2, "Angle"), property(3, "Base")};
    p.property_ids = {41, 42, 43, 44};
    p.short_177 = 7;
    return p;
}

BlockParameterValueSet value_set() {
    BlockParameterValueSet v;
    v.first_long = 3;
    v.first_real = 1, v.second_real = 10, v.third_real = 0.5;
    v.values = {1, 2, 4.5};
    return v;
}

BlockGrip grip() {
    BlockGrip g;
    g.element = element("grip");
    g.first_long = 51, g.second_long = 52;
    g.position = {7, 8, 0};
    g.first_flag = true;
    g.third_long = 53;
    return g;
}

// One handle against two ids: the lists differ in length, so counts exchanged between them would
// not go unnoticed.
BlockAction action(Handle target) {
    BlockAction a;
    a.element = element("action");
    a.position = {2, 2, 0};
    a.handles = {target};
    a.ids = {61, 62};
    return a;
}

// Class name, kind and payload type have to fit together; the compiler checks none of this, so a
// new case needs all three chosen to match.
struct Case {
    const char* class_name;
    DynamicBlockData data;
};

// One case per body layout; `target` is a handle the bodies point at.
std::vector<Case> cases(Handle target) {
    std::vector<Case> out;
    auto add = [&](const char* name, K kind, DynamicBlockPayload payload) {
        out.push_back({name, DynamicBlockData{kind, std::move(payload)}});
    };
    add("DYNAMICBLOCKPURGEPREVENTER", K::Representation, BlockRepresentationData{4, target});
    add("ACDB_DYNAMICBLOCKPROXYNODE", K::ProxyNode, expression(1, std::string("width")));
    add("BLOCKGRIPLOCATIONCOMPONENT", K::GripLocationComponent,
        BlockGripExpression{expression(10, Vector2{1.5, -2}), 9, "UpdatedX"});
    add("BLOCKLINEARGRIP", K::LinearGrip, BlockOrientedGrip{grip(), {1, 0, 0}});
    add("BLOCKFLIPGRIP", K::FlipGrip, BlockFlipGrip{grip(), 3, {0, 1, 0}});
    add("BLOCKXYGRIP", K::XYGrip, grip());
    // The parameters from here on are built on two_point() or one_point(), so the shared part is
    // repeated in front of different members and an error in it shows in many cases at once.
    add("BLOCKALIGNMENTPARAMETER", K::AlignmentParameter, BlockAlignmentParameter{two_point(), true});
    add("BLOCKBASEPOINTPARAMETER", K::BasePointParameter, BlockBasePointParameter{one_point(), {1, 1, 1}, {2, 2, 2}});
    add("BLOCKFLIPPARAMETER", K::FlipParameter,
        BlockFlipParameter{two_point(), "Flip state", "Flip", "Not flipped", "Flipped", {0, 0, 1}, 5, "label"});
    add("BLOCKLINEARPARAMETER", K::LinearParameter, BlockLinearParameter{two_point(), "Distance", "d", 4, value_set()});
    add("BLOCKLOOKUPPARAMETER", K::LookupParameter, BlockLookupParameter{one_point(), 2, "Lookup", "l"});
    add("BLOCKPOINTPARAMETER", K::PointParameter, BlockPointParameter{one_point(), "Position", "p", {3, 3, 0}});
    // Takes one filled and one default value set, which puts an empty list right behind a list of
    // three.
    add("BLOCKPOLARPARAMETER", K::PolarParameter,
        BlockPolarParameter{two_point(), "a", "b", "c", "d", 1.25, value_set(), BlockParameterValueSet{}});
    add("BLOCKROTATIONPARAMETER", K::RotationParameter,
        BlockRotationParameter{two_point(), {0, 2, 0}, "Angle", "r", 0.75, value_set()});
    // Code 70 goes with a 16-bit integer, so the 12 is written as int16_t; a plain 12 would be an
    // int.
    add("BLOCKUSERPARAMETER", K::UserParameter,
        BlockUserParameter{one_point(), 3, target, "Width", 70, std::int16_t{12}, 4});
    add("BLOCKXYPARAMETER", K::XYParameter,
        BlockXYParameter{two_point(), "x", "y", "h", "v", 2, 3, value_set(), value_set()});
    add("BLOCKANGULARCONSTRAINTPARAMETER", K::AngularConstraintParameter,
        BlockAngularConstraintParameter{{two_point(), target}, {1, 0, 0}, {0, 1, 0}, "ang1", "a", 0.5, true, value_set()});
    add("BLOCKHORIZONTALCONSTRAINTPARAMETER", K::HorizontalConstraintParameter,
        BlockLinearConstraintParameter{{two_point(), target}, "d1", "h", 6, value_set()});
    add("BLOCKPARAMDEPENDENCYBODY", K::ParamDependencyBody, BlockParameterDependencyBody{1, 2, "d1", 3});
    add("BLOCKMOVEACTION", K::MoveAction, BlockMoveAction{action(target), {{{1, "Update"}, {2, "Offset"}}}, 1.5, 2.5, 3});
    add("BLOCKFLIPACTION", K::FlipAction,
        BlockFlipAction{action(target), {{{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}}});
    // Scale and rotate share one payload type but differ in the number of connections: three here,
    // one for rotate. The record does not keep a longer list, as the test of the counts below
    // shows for rotate.
    add("BLOCKSCALEACTION", K::ScaleAction,
        BlockBasePointAction{{action(target), {1, 1, 0}, {{{5, "base x"}, {6, "base y"}}}, true, {2, 2, 0}},
                             {{7, "x"}, {8, "y"}, {9, "xy"}},
                             4});
    add("BLOCKROTATEACTION", K::RotateAction,
        BlockBasePointAction{{action(target), {}, {{{5, "base x"}, {6, "base y"}}}, false, {}}, {{7, "angle"}}, 0});
    add("BLOCKARRAYACTION", K::ArrayAction,
        BlockArrayAction{action(target), {{{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}}, 0.25, 4});
    // The cell texts have to number rows times columns, here 2 x 2 = 4, and the column list set
    // next has to hold as many entries as the second number says.
    BlockLookupAction lookup{action(target), 2, 2, {"A", "B", "C", "D"}, {}, true};
    lookup.columns = {{1, 2, 3, true, "col 1", false, ""}, {4, 5, 6, false, "col 2", true, "unmatched"}};
    add("BLOCKLOOKUPACTION", K::LookupAction, lookup);
    // The two entry lists start empty and are filled below, since each entry has a list of its
    // own.
    BlockStretchAction stretch{action(target), {{{1, "x"}, {2, "y"}}}, {{0, 0}, {1, 0}, {1, 1}}, {}, {}, 1, 2, 3};
    stretch.handle_entries = {{target, {0, 1}}};
    // The second entry has an empty number list, so a nested count of zero is covered as well.
    stretch.code_entries = {{7, {2}}, {8, {}}};
    add("BLOCKSTRETCHACTION", K::StretchAction, stretch);
    BlockPolarStretchAction polar{};
    polar.action = action(target);
    polar.points = {{0, 0}, {2, 0}};
    polar.handle_list = {target};
    polar.handle_entries = {{target, {3}}};
    polar.code_entries = {{9, {4, 5}}};
    polar.first_real = 0.5, polar.second_real = 1.5;
    polar.number_list = {10, 11};
    add("BLOCKPOLARSTRETCHACTION", K::PolarStretchAction, polar);
    BlockEvaluationGraph graph{1, 2, {}, {}};
    // The optional last member is left unset, and the numbers before it are all different.
    graph.nodes = {{1, 2, 3, target, 4, 5, 6, 7, std::nullopt}};
    // Ten different numbers, so that two edge values exchanged in the record make the graphs
    // unequal.
    graph.edges = {{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    add("ACAD_EVALUATION_GRAPH", K::EvaluationGraph, graph);
    return out;
}

// Wraps a body into an object ready for add_test_object. The class name goes into the object's
// data, and the body is set through the mutable access of `value`, so the writer works from typed
// values and not from groups.
DynamicBlockObject dynamic_block(const char* class_name, DynamicBlockData data) {
    DynamicBlockObject d;
    d.data.class_name = class_name;
    d.value.mut() = std::move(data);
    return d;
}

// Registers the class that gives such an object its type code. The C++ class name is the same for
// every class here.
void add_class(CadDocument& doc, std::string_view name) {
    doc.classes.add_or_update(DxfClass::make(std::string(name), "AcDbDynamicBlockTestObject"));
}

// Gives null both when the handle is missing and when the object came back as another type, so
// callers test the pointer before comparing. The pointer leads into `back`, which has to outlive
// it.
const DynamicBlockData* read_back_value(const CadDocument& back, Handle h) {
    const ObjectType* o = back.objects.find(h);
    const DynamicBlockObject* d = o ? o->get_if<DynamicBlockObject>() : nullptr;
    return d ? &d->value.get() : nullptr;
}

class DynamicBlockEncoder : public ::testing::TestWithParam<DxfVersion> {};

// Writes all bodies into one drawing and compares kind and payload of each as a whole, so a new
// member in a payload is covered as soon as its operator== includes it.
TEST_P(DynamicBlockEncoder, EveryBodyReadsBack) {
    testing::WriterFixture f = testing::writer_fixture(GetParam());
    std::vector<std::pair<Handle, DynamicBlockData>> written;
    for (Case& c : cases(f.walls)) {
        add_class(f.doc, c.class_name);
        // The data is copied into the object and again into the expected list, so both have to be
        // copies and not moves.
        written.emplace_back(add_test_object(f.doc, c.class_name, dynamic_block(c.class_name, c.data)), c.data);
    }
    const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
    for (const auto& [h, data] : written) {
        SCOPED_TRACE(static_cast<int>(data.kind));
        const DynamicBlockData* v = read_back_value(back, h);
        ASSERT_TRUE(v) << "not read back as a dynamic-block object";
        EXPECT_EQ(*v, data);
    }
}

// Read from a file, a block representation keeps its version and block as
// groups, and goes back from them.
TEST_P(DynamicBlockEncoder, BlockRepresentationReadsBack) {
    testing::WriterFixture f = testing::writer_fixture(GetParam());
    DynamicBlockObject d;
    d.data.class_name = "ACDB_BLOCKREPRESENTATION_DATA";
    // Only the groups and the handle are filled here and `value` is left alone, so the record has
    // to be built from them. That sets this case apart from the representation in cases(), which
    // supplies a typed payload.
    d.data.pairs = {{70, "3"}};
    d.data.handles = {f.block};
    add_class(f.doc, d.data.class_name);
    const Handle h = add_test_object(f.doc, "REPRESENTATION", ObjectType(d));
    const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
    const ObjectType* o = back.objects.find(h);
    ASSERT_TRUE(o && o->get_if<DynamicBlockObject>());
    EXPECT_EQ(o->get_if<DynamicBlockObject>()->data.pairs, d.data.pairs);
    EXPECT_EQ(o->get_if<DynamicBlockObject>()->data.handles, d.data.handles);
}

TEST_P(DynamicBlockEncoder, VisibilityParameterReadsBack) {
    for (const bool with_class : {true, false}) {
        SCOPED_TRACE(with_class ? "with its class" : "under the fixed code");
        testing::WriterFixture f = testing::writer_fixture(GetParam());
        // Unlike the other dynamic-block objects, this one is written even when the document has
        // no class for it, so both ways must give the same values.
        if (with_class) add_class(f.doc, "BLOCKVISIBILITYPARAMETER");
        BlockVisibilityParameter p;
        p.one_point = one_point();
        p.initialised = true;
        p.name = "Visibility1";
        p.description = "states";
        p.second_flag = true;
        p.entities = {f.model_line, f.arc};
        // The first state leaves its second list empty and the second state fills both, using the
        // line and the arc in opposite roles, so a handle put into the wrong state or list is
        // found.
        p.states = {{"Open", {f.model_line}, {}}, {"Closed", {f.arc}, {f.model_line}}};
        const Handle h = add_test_object(f.doc, "VIS", ObjectType(p));
        const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
        const ObjectType* o = back.objects.find(h);
        ASSERT_TRUE(o && o->get_if<BlockVisibilityParameter>());
        const BlockVisibilityParameter& b = *o->get_if<BlockVisibilityParameter>();
        EXPECT_EQ(b.one_point, p.one_point);
        EXPECT_EQ(b.name, p.name);
        EXPECT_EQ(b.description, p.description);
        EXPECT_TRUE(b.initialised && b.second_flag);
        EXPECT_EQ(b.entities, p.entities);
        EXPECT_EQ(b.states, p.states);
    }
}

// Builds the part that the solid-history operations share.
SolidHistoryNodeBase node(Handle h) {
    SolidHistoryNodeBase b;
    b.expression = expression(90, std::int32_t{77});
    // Runs from 0 to 7.5 in steps of 0.5, sixteen different values that a double holds exactly, so
    // a transposed or shifted matrix compares unequal.
    for (std::size_t i = 0; i < 16; ++i) b.transform[i] = static_cast<double>(i) * 0.5;
    b.handle = h;
    b.color = Color::index(3);
    b.first_number = 1, b.second_number = 2, b.third_number = 3;
    return b;
}

using Op = SolidHistoryOperationKind;

// The outer kind is the same for all operations; the inner `kind` tells a box from a sphere and
// has to match the payload type passed in.
DynamicBlockData operation(Op kind, auto payload) {
    return {K::SolidHistoryOperation, SolidHistoryOperation{kind, std::move(payload)}};
}

TEST_P(DynamicBlockEncoder, SolidHistoryReadsBack) {
    testing::WriterFixture f = testing::writer_fixture(GetParam());
    const SolidHistoryNodeBase base = node(f.walls);
    SolidHistorySweep sweep;
    sweep.base = base;
    sweep.first_number = 4, sweep.second_number = 5;
    sweep.first_point = {0, 0, 1};
    sweep.first_real = 0.1, sweep.fourth_real = 0.4, sweep.fifth_real = 0.5;
    sweep.first_flag = true, sweep.fourth_flag = true, sweep.sixth_flag = true;
    // 200 lies above 127, so a byte read as signed would come back as -56.
    sweep.first_byte = 2, sweep.second_byte = 200;
    sweep.second_point = {1, 2, 3};
    // Sets the first entry of one matrix and the last of the other, so a shift by one entry at
    // either end is seen.
    sweep.first_matrix[0] = sweep.second_matrix[15] = 1;
    SolidHistoryLoft loft;
    loft.base = base;
    // Both numbers repeat those of the base, 1 and 2, whereas the sweep has 4 and 5 of its own.
    loft.first_number = base.first_number, loft.second_number = base.second_number;
    loft.options.first_real = 0.5, loft.options.third_flag = true, loft.options.number = 6;
    // The lists have two, one, zero and two entries, so each count has to be read from its own
    // place.
    SolidHistoryFillet fillet{base, 4, 5, 6, {7, 8}, {0.5}, {}, {1, 2}};
    // The cone uses the cylinder payload, so its operation kind is what says which solid it is.
    const struct {
        const char* class_name;
        DynamicBlockData data;
    } kinds[] = {
        {"ACSH_BOX_CLASS", operation(Op::Box, SolidHistoryBox{base, 4, 5, 1, 2, 3})},
        {"ACSH_SPHERE_CLASS", operation(Op::Sphere, SolidHistorySphere{base, 4, 5, 2.5})},
        {"ACSH_CONE_CLASS", operation(Op::Cone, SolidHistoryCylinder{base, 4, 5, 1, 2, 3, 4})},
        {"ACSH_PYRAMID_CLASS", operation(Op::Pyramid, SolidHistoryPyramid{base, 4, 5, 1, 6, 2, 3})},
        {"ACSH_TORUS_CLASS", operation(Op::Torus, SolidHistoryTorus{base, 4, 5, 3, 0.5})},
        {"ACSH_BOOLEAN_CLASS", operation(Op::Boolean, SolidHistoryBoolean{base, 4, 5, 2, 6, 7})},
        {"ACSH_FILLET_CLASS", operation(Op::Fillet, fillet)},
        {"ACSH_CHAMFER_CLASS", operation(Op::Chamfer, SolidHistoryChamfer{base, 4, 5, 6, 0.5, 1.5, {9}, 10})},
        {"ACSH_EXTRUSION_CLASS", operation(Op::Extrusion, sweep)},
        {"ACSH_LOFT_CLASS", operation(Op::Loft, loft)},
        {"ACSH_REVOLVE_CLASS",
         operation(Op::Revolve, SolidHistoryRevolve{base, 4, 5, {0, 0, 1}, {1, 0, 0}, 1, 2, 3, 4, 5, 6, true, false,
                                                    std::nullopt})},
    };
    std::vector<std::pair<Handle, DynamicBlockData>> written;
    for (const auto& k : kinds) {
        add_class(f.doc, k.class_name);
        written.emplace_back(add_test_object(f.doc, k.class_name, dynamic_block(k.class_name, k.data)), k.data);
    }
    // The history's node reference owns an evaluation graph and points at
    // anything else.
    add_class(f.doc, "ACAD_EVALUATION_GRAPH");
    // Added before the history objects because one of them takes its handle. The graph itself is
    // not put into `written`, so it serves as a target only.
    const Handle graph = add_test_object(
        f.doc, "GRAPH", dynamic_block("ACAD_EVALUATION_GRAPH", {K::EvaluationGraph, BlockEvaluationGraph{}}));
    add_class(f.doc, "ACSH_HISTORY_CLASS");
    // Runs the same history values with an owned and with a plain target; both must read back as
    // the same handle they were given.
    for (const Handle target : {graph, f.walls}) {
        const DynamicBlockData history{K::SolidHistory, SolidHistory{target, 1, 2, 3, true, false}};
        written.emplace_back(add_test_object(f.doc, "HISTORY", dynamic_block("ACSH_HISTORY_CLASS", history)), history);
    }
    const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
    for (const auto& [h, data] : written) {
        const auto* op = std::get_if<SolidHistoryOperation>(&data.payload);
        // Traces the operation kind, since the outer kind is equal for all of them; the two
        // history objects have no operation and show as -1.
        SCOPED_TRACE(op ? static_cast<int>(op->kind) : -1);
        const DynamicBlockData* v = read_back_value(back, h);
        ASSERT_TRUE(v) << "not read back as a solid-history object";
        EXPECT_EQ(*v, data);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, DynamicBlockEncoder, testing::kWrittenVersions, testing::version_name);

// Values the history record cannot leave unset: a zero first value is
// written as -1, an unset type code without a value as -9999.
TEST(SolidHistoryEncoder, UnsetExpressionValuesTakeTheirMarkers) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1018);
    SolidHistoryNodeBase base = node(f.walls);
    // Replaces the filled expression from node() with a default one, so neither a first value nor
    // a type code is set when the sphere is written.
    base.expression = BlockEvalExpression{};
    add_class(f.doc, "ACSH_SPHERE_CLASS");
    const Handle h = add_test_object(
        f.doc, "SPHERE",
        dynamic_block("ACSH_SPHERE_CLASS", operation(Op::Sphere, SolidHistorySphere{base, 0, 0, 1})));
    const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
    const DynamicBlockData* v = read_back_value(back, h);
    ASSERT_TRUE(v);
    const auto& sphere = std::get<SolidHistorySphere>(std::get<SolidHistoryOperation>(v->payload).payload);
    EXPECT_EQ(sphere.base.expression.first_long, -1);
    EXPECT_EQ(sphere.base.expression.value_code, -9999);
}

// Lists the reader takes a fixed or derived number of entries from are
// written with exactly that many: the record reads back in step, and the
// object after it too.
TEST(DynamicBlockEncoderCounts, ListsAgreeWithTheirCounts) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1024);
    // Three cells in two columns fill only one whole row: the record holds 3 / 2 = 1 row and the
    // texts A and B, and C is dropped.
    BlockLookupAction lookup{action(f.walls), 3, 2, {"A", "B", "C"}, {{}, {}}, false};
    BlockBasePointAction rotate{};
    // A rotate action has room for one connection, so the second is left out.
    rotate.connections = {{1, "a"}, {2, "b"}};
    BlockLinearParameter linear{two_point(), "", "", 0, value_set()};
    // Goes past 32767, the largest signed 16-bit number, at which the list is cut.
    linear.value_set.values.assign(40000, 1.0);
    const struct {
        const char* class_name;
        DynamicBlockData data;
        DynamicBlockData expected;
    } kinds[] = {
        {"BLOCKLOOKUPACTION", {K::LookupAction, lookup},
         {K::LookupAction, BlockLookupAction{action(f.walls), 1, 2, {"A", "B"}, {{}, {}}, false}}},
        {"BLOCKROTATEACTION", {K::RotateAction, rotate},
         {K::RotateAction, BlockBasePointAction{{}, {{1, "a"}}, 0}}},
        {"BLOCKLINEARPARAMETER", {K::LinearParameter, linear}, {K::LinearParameter, [&] {
             // Works on a copy, so `linear` still goes to the writer with its 40000 values while
             // the expected list is shortened from the end.
             BlockLinearParameter capped = linear;
             capped.value_set.values.resize(32767);
             return capped;
         }()}},
    };
    std::vector<std::pair<Handle, DynamicBlockData>> written;
    for (const auto& k : kinds) {
        add_class(f.doc, k.class_name);
        // The expected values are stored in place of the data given to the writer, because the two
        // differ on purpose in this test.
        written.emplace_back(add_test_object(f.doc, k.class_name, dynamic_block(k.class_name, k.data)), k.expected);
    }
    const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
    for (const auto& [h, expected] : written) {
        const DynamicBlockData* v = read_back_value(back, h);
        ASSERT_TRUE(v);
        EXPECT_EQ(*v, expected);
    }
}

// Without its class a dynamic-block object has no type code: it is not
// written, and nothing refers to it.
TEST(DynamicBlockEncoderClass, LeftOutWithoutItsClass) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1018);
    const Handle h = add_test_object(
        f.doc, "GRIP", dynamic_block("BLOCKXYGRIP", {K::XYGrip, grip()}));
    // Clears the class list so that the grip has no type code to be written under.
    f.doc.classes = {};
    EXPECT_FALSE(DwgObjectWriter::create(f.doc).value().is_writable_object(h));
    add_class(f.doc, "BLOCKXYGRIP");
    // The object is the same as before; adding its class alone makes it writable. The writer is
    // created anew, so it sees the changed list.
    EXPECT_TRUE(DwgObjectWriter::create(f.doc).value().is_writable_object(h));
}

}  // namespace
}  // namespace plotwerk::io::dwg
