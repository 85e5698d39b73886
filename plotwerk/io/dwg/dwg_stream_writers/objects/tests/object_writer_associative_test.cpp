// The associative network's records written from the model and read back
// by the DWG reader: every kind at every version whose layout differs, the
// class each record is numbered by, and the lists whose written length the
// reader's own rules fix.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace model = plotwerk::objects;
namespace cn = model::constraint_node;
using model::AssociativeData;
using model::AssociativeKind;
using testing::add_test_object;
using testing::read_drawing;

// Wraps a value in the alternative numbered K, so the enumerators must keep the order of the
// variant's alternatives. Choosing by number is needed because the type does not settle the kind:
// CompoundActionParam and PointRefActionParam are both built from what compound() returns.
template <AssociativeKind K, typename T>
AssociativeData as(T value) {
    return AssociativeData(std::in_place_index<static_cast<std::size_t>(K)>, std::move(value));
}

// The version a case is built for. The comparisons rely on the versions being declared in rising
// order. The two limits differ: AC1024 passes r2010_writer but not r2013, so it has a mix of
// values that neither its older nor its newer neighbours have.
struct Layout {
    DxfVersion version;
    bool r2013() const { return version >= DxfVersion::AC1027; }
    bool r2010_writer() const { return version >= DxfVersion::AC1024; }
};

// A parameter with one variable for each type a value can hold, ending with the empty one. It is
// nested in actions and parameter bodies, so a fault in one type shows in several kinds.
model::AssocValueParam value_param() {
    model::AssocValueParam p;
    p.value_a = 3;
    p.name = "Distance";
    p.value_b = -1;
    // The number types are spelled out because a plain 77 or 9 is an int and would not select the
    // 16-bit or 8-bit alternative. The second entry is the DXF group code that suits the type,
    // such as 40 for a real, 90 for a 32-bit integer and 330 for a handle.
    p.variables = {{2.5, 40, Handle(0x51)},
                   {std::int32_t{77}, 90, Handle(0x52)},
                   {std::int16_t{-4}, 70, Handle{}},
                   {std::uint8_t{9}, 280, Handle{}},
                   {std::string("d1"), 1, Handle{}},
                   {Handle(0x53), 330, Handle{}},
                   {model::AssocEvalEmpty{}, 0, Handle{}}};
    p.handle = Handle(0x54);
    return p;
}

// The action part shared by the action, network, variable and constraint group cases. Version 1
// leaves the owned handles and value parameters empty, version 2 fills both, and callers use each
// of the two.
model::AssocAction action(std::int16_t version) {
    model::AssocAction a;
    a.version = version;
    a.value_a = 2;
    a.owner_ref = Handle(0x61);
    a.owned_body = Handle(0x62);
    a.value_b = 5;
    a.value_c = 6;
    a.references = {{Handle(0x63), true}, {Handle(0x64), false}};
    if (version >= 2) {
        a.owned_handles = {Handle(0x65)};
        a.value_params = {value_param()};
    }
    return a;
}

// Only drawings before AC1027 carry the parameter-based part.
model::AssocParamBasedActionBody parameter_body(Layout l, bool with_params) {
    model::AssocParamBasedActionBody b;
    // A default body is what must come back from AC1027 on, where the record has no such part. Any
    // value set before this return would make the comparison fail there.
    if (l.r2013()) return b;
    b.value_a = 1;
    b.value_b = 2;
    b.handles = {Handle(0x71), Handle(0x72)};
    b.value_c = 3;
    // The body holds either value parameters or the value_d and handle pair, and the flag picks
    // which. The comma joins the pair into one statement, so both belong to the else without
    // braces.
    if (with_params) b.value_params = {value_param()};
    else b.value_d = 4, b.handle = Handle(0x73);
    return b;
}

// Nested in the value and geometry dependencies as well as used alone. The four handles are all
// different, 0x81 to 0x84, so two exchanged ones are noticed.
model::AssocDependency dependency() {
    model::AssocDependency d;
    d.version = 2;
    d.value_a = 1;
    d.flag_a = true, d.flag_c = true;
    d.value_b = -3;
    d.handle_a = Handle(0x81);
    d.name = "dep";
    d.handle_b = Handle(0x82), d.handle_c = Handle(0x83), d.handle_d = Handle(0x84);
    d.value_c = 9;
    return d;
}

// The middle number is expected back from AC1027 on; before that the record does not return it, so
// the expected value is 0. The parameter kinds built through single() and compound() inherit this
// rule.
model::AssocActionParam action_param(Layout l) { return {3, l.r2013() ? 11 : 0, "param"}; }

model::AssocSingleDependencyActionParam single(Layout l) { return {action_param(l), 4, Handle(0x91), 5}; }

// Builds the compound part with or without its child parameter. The point reference kinds ask for
// the child, while the compound, path and hatch manager cases go without, so both forms are
// covered.
model::AssocCompoundActionParam compound(Layout l, bool child) {
    model::AssocCompoundActionParam p;
    p.param = action_param(l);
    p.version_a = 1;
    p.version_b = 2;
    p.handles = {Handle(0x92)};
    if (child) p.child = model::AssocChildParameter{1, 1, Handle(0x93), Handle(0x94), 8, Handle(0x95)};
    return p;
}

// Builds an item whose filled fields follow its flag bits: 4 a full transform in place of the
// point, 2 a relative transform, 16 a second handle. With 0 the item has a point and the first
// handle. With 4 | 2 | 16, which is 22, it has the transform, the relative transform and both
// handles.
model::AssocArrayItem body_item(std::int32_t flags) {
    model::AssocArrayItem it;
    it.value_a = 1, it.value_b = 2, it.value_c = 3, it.value_d = 4;
    it.flags = flags;
    // Point and transform exclude each other, and uses_point has to agree with the choice. Setting
    // both would describe an item that its flags do not.
    if (flags & 4) it.transform[0] = 2.0, it.transform[15] = 1.0;
    else it.point = {1, 2, 3}, it.uses_point = true;
    if (flags & 2) it.relative_transform = model::AssocMatrix{0.5};
    it.handle_a = Handle(0xA1);
    if (flags & 16) it.handle_b = Handle(0xA2);
    return it;
}

model::AssocArrayActionBody array_body(Layout l) {
    model::AssocArrayActionBody b;
    b.value_a = 2;
    b.parameter_body = parameter_body(l, false);
    b.value_b = 1;
    b.text_a = "Items";
    b.value_c = 7;
    b.text_b = "ItemTransforms";
    // The plainest item comes before the fullest one, so the second is read correctly only if the
    // first ended in the right place.
    b.items = {body_item(0), body_item(4 | 2 | 16)};
    b.transform[0] = b.transform[5] = b.transform[10] = b.transform[15] = 1.0;
    return b;
}

// Makes a constraint node with links derived from its id: node 2 is linked to 1 and 12. The second
// link need not name a node of the group, since the test compares the numbers and does not follow
// them.
model::AssocConstraintNode node(std::int32_t id, std::string cls, model::AssocConstraintNodeData data,
                                std::uint8_t flag = 0) {
    model::AssocConstraintNode n;
    n.id = id;
    n.connected_ids = {1, id + 10};
    n.class_name = std::move(cls);
    n.data = std::move(data);
    n.node_flag = flag;
    return n;
}

// The nodes as each layout reads them back: before AC1027 the first node is
// an empty root; from AC1027 it is stored with its id, links and flag.
model::Assoc2dConstraintGroup constraint_group(Layout l) {
    // Builds a group of ten nodes: the root first, then ids 2 to 10 in order, so the node with id
    // n is at index n - 1. The count test below relies on this when it changes nodes[3] and
    // nodes[7]; insert new nodes at the end.
    model::Assoc2dConstraintGroup g;
    g.action = action(1);
    g.version = 2;
    g.flag = true;
    g.vectors = {model::AssocPoint{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    g.owned_handle = Handle(0xB1);
    g.handles = {Handle(0xB2)};
    model::AssocConstraintNode root;
    if (l.r2013()) root.id = 1, root.connected_ids = {2, 3}, root.node_flag = 1;
    g.nodes.push_back(root);
    const model::AssocGeometricalConstraint geo{7, true, false};
    const model::AssocExplicitConstraint ex{geo, Handle(0xB3), Handle(0xB4)};
    // The last number of the circle comes back from AC1027 on, and before that 0.0 is expected in
    // its place.
    cn::Circle circle{Handle(0xB5), 4, {1, 1, 0}, {0, 0, 1}, {1, 0, 0}, 2.0, 0.5, 0.25, l.r2013() ? 1.5 : 0.0};
    cn::Spline spline;
    spline.geometry_handle = Handle(0xB6);
    spline.geometry_id = 9;
    spline.first_flag = true;
    spline.int_value = 3;
    spline.real_value = 0.1;
    spline.first_reals = {0, 0.5, 1};
    spline.first_reals_a = 1;
    spline.second_reals = {1};
    spline.points = {{0, 0, 0}, {1, 1, 0}};
    spline.points_b = 2;
    spline.ids = {4, 5};
    g.nodes.push_back(node(2, "AcTangentConstraint", cn::Geometrical{geo}, 1));
    g.nodes.push_back(node(3, "AcDistanceConstraint", cn::Distance{ex, 1, model::AssocPoint{0, 1, 0}}));
    // Two classes share the orientation data, one without the optional id and one with it, so both
    // states are written.
    g.nodes.push_back(node(4, "AcParallelConstraint", cn::Orientation{geo, std::nullopt}));
    g.nodes.push_back(node(5, "AcHorizontalConstraint", cn::Orientation{geo, 6}));
    g.nodes.push_back(node(6, "AcConstrainedImplicitPoint",
                           cn::ImplicitPoint{Handle(0xB7), 2, model::AssocPoint{3, 4, 0}, 1, 0, 1}));
    // The same class and data appear twice in a row. The count test respells the second node's
    // class name to see how the two share a class entry.
    g.nodes.push_back(node(7, "AcConstrainedCircle", circle));
    g.nodes.push_back(node(8, "AcConstrainedCircle", circle));
    g.nodes.push_back(node(9, "AcConstrainedSpline", spline));
    g.nodes.push_back(node(10, "AcHelpParameter", cn::HelpParameter{0.75, true}));
    // One more than the highest id, 10. A lower number would be raised by the writer and the group
    // would not read back equal.
    g.next_node_id = 11;
    return g;
}

// Builds a reference that grows with its snap type: 0 has the main object alone, other types add
// its sub-entity numbers and xref names, and 6 also adds the intersecting object. Fields outside
// the chosen form stay at their defaults.
model::AssocDimensionReference dimension_reference(std::uint8_t osnap, bool more) {
    model::AssocDimensionReference r;
    r.class_name = "AcDbOsnapPointRef";
    r.osnap_type = osnap;
    r.main_objects = {Handle(0xC1)};
    if (osnap != 0) {
        r.main_subent_type = 1;
        r.main_gs_marker = 2;
        r.main_xrefs = {"x"};
    }
    r.geometry_parameter = 0.5;
    r.osnap_point = {1, 2, 3};
    if (osnap == 6) {
        r.intersection_objects = {Handle(0xC2)};
        r.intersection_subent_type = 3;
        r.intersection_gs_marker = 4;
        r.intersection_xrefs = {"y", "z"};
    }
    // States that another reference follows at the same dimension point. Callers set it on every
    // reference but the last of a list, as with the pair in the dimension case.
    r.has_last_point_ref = more;
    return r;
}

// The values come from a function because the same kind expects different ones at different
// versions. The name must be one that associative_cpp_class_name knows, as the round trip test
// takes its result without a fallback.
struct Case {
    const char* name;  // the class's DXF name
    std::function<AssociativeData(Layout)> data;
};

// The actions, dependencies and action bodies.
std::vector<Case> action_cases() {
    using K = AssociativeKind;
    return {
        {"ACDBASSOCACTION", [](Layout) { return as<K::Action>(action(1)); }},
        {"ACDBASSOCNETWORK",
         [](Layout) {
             model::AssocNetwork n{action(2), 1, 8, {{Handle(0x66), true}}, {Handle(0x67), Handle(0x68)}};
             return as<K::Network>(n);
         }},
        {"ACDBASSOCVARIABLE",
         [](Layout) {
             model::AssocVariable v;
             v.action = action(2);
             v.value_a = 1;
             v.text_a = "d1", v.text_b = "10", v.text_c = "", v.text_d = "desc";
             v.value = {10.0, 40};
             v.flag_a = true;
             v.text_e = "expr";
             v.flag_b = true;
             v.pairs = {{Handle(0x69), 3}};
             return as<K::Variable>(v);
         }},
        {"ACDBASSOCDEPENDENCY", [](Layout) { return as<K::Dependency>(dependency()); }},
        {"ACDBASSOCVALUEDEPENDENCY",
         [](Layout) { return as<K::ValueDependency>(model::AssocValueDependency{dependency(), 2, "v", {7, 90}}); }},
        {"ACDBASSOCGEOMDEPENDENCY",
         [](Layout l) {
             model::AssocGeomDependency g{dependency(), 1, true, {}};
             g.subent_id.class_name = "AcDbAssocEdgePersSubentId";
             g.subent_id.code = 3;
             // This class carries three values, and they are in the record from AC1027 on. Earlier
             // versions return an empty list and a clear second flag, so neither is set for them.
             if (l.r2013()) g.subent_id.values = {4, 5, 6};
             g.subent_id.flag_a = true;
             g.subent_id.flag_b = l.r2013();
             return as<K::GeomDependency>(g);
         }},
        {"ACDBASSOCEXTENDSURFACEACTIONBODY",
         [](Layout l) {
             model::AssocSurfaceActionBody s;
             // One type serves several surface bodies, and kind goes with the class name: 1 for
             // the extend body, with value_b, value_c and byte_a, and 10 for the fillet body, with
             // short_a and the four reals.
             s.kind = 1;
             s.value_a = 1;
             s.parameter_body = parameter_body(l, true);
             s.surface = {2, Handle(0xD1), true, 3, false, 4};
             s.value_c = 5, s.value_b = 6, s.byte_a = 7;
             return as<K::SurfaceActionBody>(s);
         }},
        {"ACDBASSOCFILLETSURFACEACTIONBODY",
         [](Layout l) {
             model::AssocSurfaceActionBody s;
             s.kind = 10;
             s.parameter_body = parameter_body(l, false);
             s.surface.handle = Handle(0xD2);
             s.short_a = 2;
             s.reals = {1, 2, 3, 4};
             return as<K::SurfaceActionBody>(s);
         }},
        {"ACDBASSOCMLEADERACTIONBODY",
         [](Layout l) {
             model::AssocAnnotationActionBody a;
             a.kind = 1;
             // The limit here is AC1024, not AC1027. From it on, a version and a handle stand in
             // place of the value and the parameter body. At AC1024 parameter_body() would still
             // return a filled body, so it must not be called in this branch.
             if (l.r2010_writer()) a.body_version = 2, a.body_handle = Handle(0xD3);
             else a.body_value = 4, a.parameter_body = parameter_body(l, false);
             a.value_b = 12;
             a.entries = {{Handle(0xD4), 1}, {Handle(0xD5), 2}};
             return as<K::AnnotationActionBody>(a);
         }},
        {"ACDBASSOC3POINTANGULARDIMACTIONBODY",
         [](Layout l) {
             model::AssocAnnotationActionBody a;
             a.kind = 3;
             // Same split by version as for the leader, but the older branch asks for the value
             // parameters, so the two cases together cover both forms of the parameter body. Three
             // handles follow instead of a list of entries.
             if (l.r2010_writer()) a.body_version = 1, a.body_handle = Handle(0xD6);
             else a.parameter_body = parameter_body(l, true);
             a.value_b = -2;
             a.handle_b = Handle(0xD7), a.handle_c = Handle(0xD8), a.handle_d = Handle(0xD9);
             return as<K::AnnotationActionBody>(a);
         }},
        {"ACDBASSOCRESTOREENTITYSTATEACTIONBODY",
         [](Layout) {
             model::AssocAnnotationActionBody a;
             a.value_a = 1, a.value_b = 2, a.handle_a = Handle(0xDA);
             return as<K::AnnotationActionBody>(a);
         }},
        {"ACDBASSOCPERSSUBENTMANAGER",
         [](Layout) { return as<K::AssocPersSubentManager>(model::AssocPersSubentManager{1, 2, 3, 4, {5, 6}, true}); }},
        {"ACDBPERSSUBENTMANAGER",
         [](Layout) { return as<K::PersSubentManager>(model::PersSubentManager{1, 2, 3, 4, 5, {6, 7, 8}}); }},
    };
}

// The action parameters, array and dimension records, constraint groups.
std::vector<Case> parameter_cases() {
    using K = AssociativeKind;
    return {
        {"ACDBASSOCACTIONPARAM", [](Layout l) { return as<K::ActionParam>(action_param(l)); }},
        {"ACDBASSOCCOMPOUNDACTIONPARAM", [](Layout l) { return as<K::CompoundActionParam>(compound(l, false)); }},
        {"ACDBASSOCPOINTREFACTIONPARAM", [](Layout l) { return as<K::PointRefActionParam>(compound(l, true)); }},
        {"ACDBASSOCOSNAPPOINTREFACTIONPARAM",
         [](Layout l) {
             return as<K::OsnapPointRefActionParam>(model::AssocOsnapPointRefActionParam{compound(l, true), 2, 3, 0.5});
         }},
        {"ACDBASSOCPATHACTIONPARAM",
         [](Layout l) { return as<K::PathActionParam>(model::AssocPathActionParam{compound(l, false), 6}); }},
        {"ACDBASSOCOBJECTACTIONPARAM", [](Layout l) { return as<K::ObjectActionParam>(single(l)); }},
        {"ACDBASSOCFACEACTIONPARAM",
         [](Layout l) { return as<K::FaceActionParam>(model::AssocFaceActionParam{single(l), 3}); }},
        {"ACDBASSOCVERTEXACTIONPARAM",
         [](Layout l) { return as<K::VertexActionParam>(model::AssocVertexActionParam{single(l), {1, 2, 3}}); }},
        {"ACDBASSOCEDGEACTIONPARAM",
         [](Layout l) {
             model::AssocEdgeActionParam e{single(l), Handle(0xE1), true, 19, 3, {}};
             e.curve = {model::AssocPoint{0, 0, 0}, model::AssocPoint{1, 1, 0}};
             return as<K::EdgeActionParam>(e);
         }},
        {"ACDBASSOCVIEWSTYLEACTIONPARAM",
         [](Layout l) { return as<K::ViewObjectActionParam>(model::AssocViewObjectActionParam{single(l), 4, 3}); }},
        {"ACDBASSOCVIEWLABELACTIONPARAM",
         [](Layout l) {
             return as<K::ViewLabelActionParam>(model::AssocViewLabelActionParam{single(l), 1, 2, {0.5, 0.25}, 3});
         }},
        {"ACDBASSOCVIEWREPHATCHACTIONPARAM",
         [](Layout l) {
             return as<K::ViewRepHatchActionParam>(
                 model::AssocViewRepHatchActionParam{single(l), 1, {1, 2, 3}, 4, 5});
         }},
        {"ACDBASSOCVIEWREPHATCHMANAGER",
         [](Layout l) {
             // 1ull << 40 needs more than 32 bits, so the id is lost if it is cut to that width.
             model::AssocViewRepHatchManager m{compound(l, false), 2, {{1ull << 40, 3, 4, Handle(0xE2)}}};
             return as<K::ViewRepHatchManager>(m);
         }},
        {"ACDBASSOCVIEWREPACTIONBODY",
         [](Layout) { return as<K::ViewRepActionBody>(model::AssocViewRepActionBody{1, 2, Handle(0xE3), 3, 0.5}); }},
        {"ACDBCENTERMARKACTIONBODY",
         [](Layout l) {
             return as<K::SmartCenterActionBody>(
                 model::AssocSmartCenterActionBody{1, parameter_body(l, false), 2});
         }},
        {"ACDBASSOCARRAYRECTANGULARPARAMETERS",
         [](Layout) {
             model::AssocArrayParameters p;
             p.value_a = 1;
             p.text = "Rows";
             // Starts from a body item and undoes what does not belong in a parameter item. Flags
             // 2 | 16 lack bit 4, so body_item() fills the point and sets uses_point. Those and
             // the first handle are cleared, while the relative transform and second handle stay,
             // and the transform is set directly.
             model::AssocArrayItem a = body_item(2 | 16);
             a.handle_a.reset();
             a.uses_point = false;
             a.point = {};
             a.transform[3] = 4.0;
             p.items = {a};
             p.value_b = 2, p.value_c = 3, p.value_d = 4;
             return as<K::ArrayParameters>(p);
         }},
        {"ACDBASSOCARRAYACTIONBODY", [](Layout l) { return as<K::ArrayActionBody>(array_body(l)); }},
        {"ACDBASSOCARRAYMODIFYACTIONBODY",
         [](Layout l) {
             return as<K::ArrayModifyActionBody>(model::AssocArrayModifyActionBody{array_body(l), 1, {{1, 2, 3}}});
         }},
        {"ACDBASSOCDIMDEPENDENCYBODY",
         [](Layout) { return as<K::DimDependencyBody>(BlockParameterDependencyBody{1, 2, "d1", 3}); }},
        {"ACDBDIMASSOC",
         [](Layout) {
             model::AssocDimensionAssociation d;
             // Each bit stands for one of the dimension's points: 5 is 1 + 4, so references[0] and
             // references[2] are filled and references[1] stays empty. The bits and the filled
             // lists have to agree, because the writer adds an empty reference to a marked point
             // that has none.
             d.associativity = 5;
             d.trans_space = true;
             d.rotated_dimension_type = 2;
             d.dimension = Handle(0xF1);
             d.references[0] = {dimension_reference(6, true), dimension_reference(1, false)};
             d.references[2] = {dimension_reference(0, false)};
             return as<K::DimensionAssociation>(d);
         }},
        {"ACDBASSOC2DCONSTRAINTGROUP", [](Layout l) { return as<K::ConstraintGroup>(constraint_group(l)); }},
    };
}

std::vector<Case> cases() {
    std::vector<Case> all = action_cases();
    // The list returned by the call lives until the loop ends, so its cases can be moved out one
    // by one.
    for (Case& c : parameter_cases()) all.push_back(std::move(c));
    return all;
}

// Makes the object for a stored name. The class name is looked up before the name is moved into
// the object, as the lookup would otherwise see a moved-from string. An unknown name gives an
// empty class name instead of failing.
AssociativeObject associative(std::string name, AssociativeData data) {
    AssociativeObject a;
    a.class_name = std::string(model::associative_cpp_class_name(name).value_or(""));
    a.name = std::move(name);
    a.data = std::move(data);
    return a;
}

class AssociativeEncoder : public ::testing::TestWithParam<DxfVersion> {};

// Puts one object of each kind into a single drawing, writes and reads it, then writes and reads
// the result again. The second pass shows that what the reader produces can itself be written
// without loss.
TEST_P(AssociativeEncoder, EveryKindReadsBackAsWritten) {
    const Layout l{GetParam()};
    testing::WriterFixture f = testing::writer_fixture(l.version);
    std::vector<std::pair<Handle, AssociativeData>> written;
    for (const Case& c : cases()) {
        // A record is numbered by its class, so the class has to be listed before the drawing is
        // written.
        f.doc.classes.add_or_update(DxfClass::make(c.name, std::string(model::associative_cpp_class_name(c.name).value())));
        AssociativeData d = c.data(l);
        // The object gets a copy of the data and the list takes the original. The order in which
        // the arguments are evaluated does not matter: std::move is just a cast, and the data is
        // moved inside emplace_back, after the copy was made.
        written.emplace_back(add_test_object(f.doc, c.name, ObjectType(associative(c.name, d))), std::move(d));
    }
    const CadDocument first = read_drawing(dwg_writer::write_to_vec(f.doc).value());
    const CadDocument second = read_drawing(dwg_writer::write_to_vec(first).value());
    for (const auto& [h, expected] : written) {
        SCOPED_TRACE(f.doc.objects.find(h)->get_if<AssociativeObject>()->name);
        for (const CadDocument* back : {&first, &second}) {
            // Objects are looked up by the handle they were given at the start, so handles have to
            // stay the same through both passes.
            const ObjectType* o = back->objects.find(h);
            ASSERT_TRUE(o);
            const AssociativeObject* a = o->get_if<AssociativeObject>();
            ASSERT_TRUE(a);
            // The comparison covers the kind as well as the values, since variants holding
            // different alternatives are unequal.
            EXPECT_EQ(a->data, expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, AssociativeEncoder, testing::kWrittenVersions, testing::version_name);

// The record is numbered by the drawing's class of its stored name, or of
// its "ACDB" name; without either it is not written, and nothing refers to
// it.
TEST(AssociativeEncoder, ClassNumbersTheRecord) {
    // The rows cover an exact match, a stored name in another letter case, a stored name without
    // the ACDB prefix, and a drawing that lists just an unrelated class. This local type hides the
    // outer Case within the test.
    struct Case {
        const char* stored;
        const char* listed;
        bool written;
    } cases[] = {
        {"ACDBASSOCVIEWLABELACTIONPARAM", "ACDBASSOCVIEWLABELACTIONPARAM", true},
        {"AcDbAssocViewLabelActionParam", "ACDBASSOCVIEWLABELACTIONPARAM", true},
        {"ASSOCVIEWLABELACTIONPARAM", "ACDBASSOCVIEWLABELACTIONPARAM", true},
        {"ACDBASSOCVIEWLABELACTIONPARAM", "ACDBASSOCVIEWREPHATCHMANAGER", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1018);
        f.doc.classes.add_or_update(DxfClass::make(c.listed, "AcDbAssoc"));
        // The layout has to be that of the drawing above: at AC1018 the parameter's middle number
        // is 0, and 11 would not read back.
        const model::AssocViewLabelActionParam label{single(Layout{DxfVersion::AC1018}), 1, 2, {0.5, 0.25}, 3};
        AssociativeObject a = associative(c.stored, as<AssociativeKind::ViewLabelActionParam>(label));
        const Handle h = add_test_object(f.doc, "A", ObjectType(a));
        // The section alone: the file writer adds the classes it knows.
        EXPECT_EQ(testing::record_of(testing::objects_section(f.doc), h).empty(), !c.written);
        // The unwritten case stops here. Writing a whole file could add the class that this row
        // leaves out on purpose, and the record would then be numbered after all.
        if (!c.written) continue;
        const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
        const ObjectType* o = back.objects.find(h);
        ASSERT_EQ(o != nullptr, c.written);
        if (c.written) {
            EXPECT_EQ(o->get_if<AssociativeObject>()->data, a.data);
        }
    }
}

// Counts the writer settles itself: a constraint group's next node id
// covers its nodes, a stored 0 version is written as 2, its class table
// holds each class once whatever its letter case, a coded sub-entity
// id carries exactly its class's values, and a dimension point without
// references gets one empty reference.
TEST(AssociativeEncoder, WrittenCountsAgreeWithTheEntries) {
    using K = AssociativeKind;
    // One version on each side of the AC1027 change, as the class table and the sub-entity values
    // differ between them.
    for (DxfVersion v : {DxfVersion::AC1024, DxfVersion::AC1027}) {
        SCOPED_TRACE(dxf_version_name(v));
        const Layout l{v};
        testing::WriterFixture f = testing::writer_fixture(v);
        for (const char* n : {"ACDBASSOC2DCONSTRAINTGROUP", "ACDBASSOCGEOMDEPENDENCY", "ACDBDIMASSOC"})
            f.doc.classes.add_or_update(DxfClass::make(n, "AcDbAssoc"));

        model::Assoc2dConstraintGroup g = constraint_group(l);
        // The settings that follow contradict the nodes on purpose: version 0, and a next id of 5
        // below ids that go up to 10 and beyond.
        g.version = 0;
        g.next_node_id = 5;
        // This is the node with id 4. One more than INT32_MAX would overflow, so the next id is
        // expected to stop at INT32_MAX itself.
        g.nodes[3].id = INT32_MAX;
        // nodes[6] keeps the mixed-case spelling and comes first, so it is the one a shared class
        // entry takes.
        g.nodes[7].class_name = "ACCONSTRAINEDCIRCLE";
        const Handle group = add_test_object(f.doc, "G", ObjectType(associative("ACDBASSOC2DCONSTRAINTGROUP",
                                                                                 as<K::ConstraintGroup>(g))));
        model::AssocGeomDependency d{dependency(), 1, false, {}};
        d.subent_id.class_name = "AcDbAssocEdgePersSubentId";
        // Five values are given where the class has three, and the code is left unset. The writer
        // has to take both the code, 3, and the number of values from the class name.
        d.subent_id.values = {1, 2, 3, 4, 5};
        const Handle geom =
            add_test_object(f.doc, "D", ObjectType(associative("ACDBASSOCGEOMDEPENDENCY", as<K::GeomDependency>(d))));
        model::AssocDimensionAssociation da;
        // 2 is the bit of references[1], which is left empty here, so that list is the one to gain
        // a reference.
        da.associativity = 2;
        const Handle dim =
            add_test_object(f.doc, "M", ObjectType(associative("ACDBDIMASSOC", as<K::DimensionAssociation>(da))));

        const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
        // Stops the test if an object is missing or of another type, because the lookup below
        // follows both pointers unchecked.
        for (Handle h : {group, geom, dim}) {
            const ObjectType* o = back.objects.find(h);
            ASSERT_TRUE(o && o->get_if<AssociativeObject>()) << (o ? o->dxf_name() : "none");
        }
        // Returns a reference into the drawing just read, so its results are valid while that
        // drawing exists, which is to the end of this pass.
        const auto data = [&](Handle h) -> const AssociativeData& {
            return back.objects.find(h)->get_if<AssociativeObject>()->data;
        };
        const auto& rg = std::get<static_cast<std::size_t>(K::ConstraintGroup)>(data(group));
        EXPECT_EQ(rg.version, 2u);
        EXPECT_EQ(rg.next_node_id, INT32_MAX);
        // An assertion and not an expectation, since the checks after it index the eighth node.
        ASSERT_EQ(rg.nodes.size(), g.nodes.size());
        // From AC1027 both spellings share the class table's first one.
        EXPECT_EQ(rg.nodes[7].class_name, l.r2013() ? "AcConstrainedCircle" : "ACCONSTRAINEDCIRCLE");
        // Sharing a class entry may change the spelling of the name but not the values of the
        // node.
        EXPECT_EQ(rg.nodes[7].data, g.nodes[7].data);
        const auto& rd = std::get<static_cast<std::size_t>(K::GeomDependency)>(data(geom));
        EXPECT_EQ(rd.subent_id.code, 3u);
        // From AC1027 the first three of the five values remain; before it none are stored,
        // although the code comes back at both versions.
        const std::vector<std::int32_t> values =
            v >= DxfVersion::AC1027 ? std::vector<std::int32_t>{1, 2, 3} : std::vector<std::int32_t>{};
        EXPECT_EQ(rd.subent_id.values, values);
        const auto& rm = std::get<static_cast<std::size_t>(K::DimensionAssociation)>(data(dim));
        // The size is asserted first because the next line reads the first entry.
        ASSERT_EQ(rm.references[1].size(), 1u);
        EXPECT_EQ(rm.references[1][0], model::AssocDimensionReference{});
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
