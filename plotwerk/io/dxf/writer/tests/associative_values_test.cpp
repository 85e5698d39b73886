// Associative objects that hold no groups (read from DWG) written from their
// decoded values: every kind reads back equal through our DXF reader, and
// the version rules and edge cases of the records.

#include <gtest/gtest.h>

#include <algorithm>

#include "dxf_checker.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/objects/associative.hpp"
#include "sample_drawings.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

namespace cn = objects::constraint_node;
using objects::AssociativeData;
using objects::AssociativeKind;
using testing::Pair;
using testing::read_pairs;
using Pairs = std::vector<Pair>;
using K = AssociativeKind;

// Builds associative objects of each tested kind by hand, writes them in a drawing and checks them
// in two ways. The round-trip test compares the decoded value read back with the one put in; the
// layout tests cut one record out of the file by its handle and compare its groups literally. The
// kind's number picks the variant alternative, because a type alone does not tell the kind:
// compound and point-reference parameters both take the value of compound(). The small builders
// below supply the nested parts, with mostly different numbers so that swapped fields show up.
template <K kind, typename T>
AssociativeData as(T value) {
    return AssociativeData(std::in_place_index<static_cast<std::size_t>(kind)>, std::move(value));
}

// Gives each object the same owner, 0x10, which layout checks see as 330 "10". The C++ class name
// is looked up from the record name, with AcDbObject for a name the lookup does not know.
AssociativeObject object(std::string name, std::uint64_t handle, AssociativeData data) {
    AssociativeObject o;
    o.handle = Handle(handle);
    o.owner_handle = Handle(0x10);
    o.name = std::move(name);
    o.class_name = std::string(objects::associative_cpp_class_name(o.name).value_or("AcDbObject"));
    o.data = std::move(data);
    return o;
}

using testing::read_file;
using testing::write_file;

// The groups of the record of the handle, values trimmed.
Pairs record(const std::vector<std::uint8_t>& bytes, Handle handle) {
    // Works on the text form only, as read_pairs splits the bytes into text pairs.
    const Pairs pairs = read_pairs(bytes);
    // Upper-case hexadecimal without leading zeros, the form in which the writer puts handles:
    // 0x10A is searched as "10A".
    const std::string hex = fmt::format("{:X}", handle.value);
    Pairs out;
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        // The handle counts only directly after a group 0, so a group 5 further inside some record
        // does not start a match.
        if (pairs[i].first != 5 || pairs[i].second != hex || pairs[i - 1].first != 0) continue;
        out.push_back(pairs[i - 1]);
        // Copies from the handle up to the next group 0. The group 0 of the record itself was
        // taken just before, so the result starts with the record name.
        for (std::size_t j = i; j < pairs.size() && pairs[j].first != 0; ++j) {
            out.push_back(pairs[j]);
            // Numbers may be padded on the left; without this, literal pairs such as {90, "8"}
            // would not compare equal.
            out.back().second.erase(0, out.back().second.find_first_not_of(' '));
        }
    }
    return out;
}

// Starts behind the first subclass marker of that name and runs to the end of the record, later
// subclasses included. A missing marker gives an empty list, so a caller that takes a fixed number
// of groups relies on the marker being there.
Pairs after_marker(const Pairs& r, std::string_view marker) {
    auto it = std::find(r.begin(), r.end(), Pair{100, std::string(marker)});
    return it == r.end() ? Pairs{} : Pairs(it + 1, r.end());
}

// The head shared by networks, variables and constraint groups. Owned handles and value parameters
// are filled in only from version 2 on, so a version 1 action is expected back with both lists
// empty.
objects::AssocAction action(std::int16_t version) {
    objects::AssocAction a;
    a.version = version;
    a.value_a = 3;
    a.owner_ref = Handle(0x20);
    a.owned_body = Handle(0x21);
    a.value_b = 4;
    a.value_c = 5;
    // One reference with the flag set and one without, so that both forms pass through the file.
    a.references = {{Handle(0x22), true}, {Handle(0x23), false}};
    if (version >= 2) {
        a.owned_handles = {Handle(0x24)};
        objects::AssocValueParam p;
        p.value_a = 1;
        p.name = "d1";
        p.value_b = 2;
        // Each value goes with the group code that carries it: a double with 40, a 32-bit integer
        // with 90. The explicit int32_t selects the integer alternative; a code of the other type
        // would not bring the same value back.
        p.variables = {{2.5, 40, Handle(0x25)}, {std::int32_t{9}, 90, Handle(0x26)}};
        p.handle = Handle(0x27);
        a.value_params = {p};
    }
    return a;
}

// Used alone and as the base of the value and geometry dependencies. The four handles run from
// 0x30 to 0x33 in field order, so an exchange of two of them breaks the comparison.
objects::AssocDependency dependency() {
    objects::AssocDependency d;
    d.version = 2;
    d.value_a = 7;
    d.flag_a = true;
    d.flag_c = true;
    d.value_b = 8;
    d.handle_a = Handle(0x30);
    d.name = "dep";
    d.handle_b = Handle(0x31);
    d.handle_c = Handle(0x32);
    d.handle_d = Handle(0x33);
    d.value_c = 9;
    return d;
}

objects::AssocActionParam action_param() { return {2, 6, "param"}; }

objects::AssocSingleDependencyActionParam single() { return {action_param(), 11, Handle(0x40), 12}; }

objects::AssocCompoundActionParam compound() {
    objects::AssocCompoundActionParam p;
    p.param = action_param();
    p.version_a = 1;
    p.version_b = 2;
    p.handles = {Handle(0x41), Handle(0x42)};
    p.child = objects::AssocChildParameter{1, 3, Handle(0x43), Handle(0x44), 5, Handle(0x45)};
    return p;
}

// Leaves value_params empty. The centre mark body in every_kind is the case that fills them in.
objects::AssocParamBasedActionBody parameter_body() {
    objects::AssocParamBasedActionBody b;
    b.value_a = 1;
    b.handles = {Handle(0x50)};
    b.value_c = 2;
    b.value_d = 3;
    b.handle = Handle(0x51);
    return b;
}

// Gives one of two shapes: with a point, an item has the point, a relative transform and two
// handles; without one, it has a plain transform and zero flags. Only the fields of the chosen
// shape are set, so the rest must read back as defaults.
objects::AssocArrayItem item(bool point) {
    objects::AssocArrayItem it;
    it.value_a = 1;
    it.value_b = 2;
    it.flags = point ? 0x12 : 0;
    if (point) {
        it.uses_point = true;
        it.point = {1, 2, 3};
        // The matrix is listed row by row, with the offset at the end of the first three rows:
        // here (5, 6, 7) with no rotation or scaling.
        it.relative_transform = objects::AssocMatrix{1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
        it.handle_a = Handle(0x60);
        it.handle_b = Handle(0x61);
    } else {
        it.transform = objects::AssocMatrix{1, 0, 0, 2, 0, 1, 0, 3, 0, 0, 1, 4, 0, 0, 0, 1};
    }
    return it;
}

// The two switches exist for the older layout. With both false the group holds only what a file
// before AC1027 can carry, and the root stays in the list as an empty node.
objects::Assoc2dConstraintGroup constraint_group(bool with_root, bool circle_extra) {
    objects::Assoc2dConstraintGroup g;
    g.action = action(2);
    g.version = 2;
    g.flag = true;
    g.vectors = {objects::AssocPoint{1, 0, 0}, objects::AssocPoint{0, 1, 0}, objects::AssocPoint{0, 0, 1}};
    g.owned_handle = Handle(0x70);
    g.handles = {Handle(0x71)};
    // Without with_root this node keeps its defaults, has no class name and still takes the first
    // place in g.nodes.
    objects::AssocConstraintNode root;
    if (with_root) {
        root.id = 1;
        root.connected_ids = {2, 3, 4};
        root.node_flag = 1;
    }
    // Every named node links back to id 1, the root's id, and has flag 2, which the layout test
    // later finds as 70 "2".
    auto node = [](std::int32_t id, std::string name, objects::AssocConstraintNodeData data) {
        objects::AssocConstraintNode n;
        n.id = id;
        n.connected_ids = {1};
        n.class_name = std::move(name);
        n.data = std::move(data);
        n.node_flag = 2;
        return n;
    };
    cn::Distance distance{{{5, true, false}, Handle(0x72), Handle(0x73)}, 1, objects::AssocPoint{0, 1, 0}};
    // The last number is the circle's fourth value. It must be 0 for versions that do not write
    // it, or the value read back would differ.
    cn::Circle circle{Handle(0x74), 6, {1, 1, 0}, {0, 0, 1}, {1, 0, 0}, 2, 3, 4, circle_extra ? 0.5 : 0};
    cn::Spline spline;
    spline.geometry_handle = Handle(0x75);
    spline.geometry_id = 7;
    spline.first_flag = true;
    spline.int_value = 3;
    spline.real_value = 0.25;
    spline.first_reals = {0, 0, 1, 1};
    // 4 and 2 are the lengths of first_reals and points in this spline; change them together with
    // the lists.
    spline.first_reals_a = 4;
    spline.points = {{0, 0, 0}, {1, 2, 0}};
    spline.points_b = 2;
    spline.ids = {8, 9};
    // The order matters to ConstraintGroupVersionsAndNodeIds, which takes the distance and the
    // circle by their places 1 and 2.
    g.nodes = {root,
               node(2, "AcDistanceConstraint", distance),
               node(3, "AcConstrainedCircle", circle),
               node(4, "AcConstrainedSpline", spline),
               node(5, "AcHorizontalConstraint", cn::Orientation{{6, false, true}, 4}),
               node(6, "AcConstrainedImplicitPoint",
                    cn::ImplicitPoint{Handle(0x76), 2, objects::AssocPoint{3, 4, 0}, 1, 0, 1})};
    // One above the largest node id, 6.
    g.next_node_id = 7;
    return g;
}

// Every kind, with values the DXF layout carries.
std::vector<AssociativeObject> every_kind() {
    // The first entry is flagged and the second is not. RecordEdgeCases relies on this pair to see
    // group 360 for 0x80 and 330 for 0x81.
    objects::AssocNetwork network{action(2), 1, 2, {{Handle(0x80), true}, {Handle(0x81), false}}, {Handle(0x82)}};
    objects::AssocVariable variable;
    variable.action = action(1);
    variable.value_a = 1;
    variable.text_a = "d1";
    variable.text_b = "12.5";
    // An empty text between filled ones: it has to keep its place, or the texts after it would
    // move up by one.
    variable.text_c = "";
    variable.text_d = "notes";
    variable.value = {12.5, 40};
    variable.flag_a = true;
    variable.text_e = "description";
    variable.pairs = {{Handle(0x83), 4}};
    objects::AssocValueDependency value_dependency{dependency(), 3, "value", {std::int32_t{42}, 90}};
    objects::AssocGeomDependency geom{dependency(), 1, true, {"AcDbAssocEdgePersSubentId", 3, {1, 2, 3}, true}};
    objects::AssocEdgeActionParam edge{single(), Handle(0x84), true, 11, 1, {}};
    edge.curve = {true, std::int32_t{7}, 2.5, objects::AssocPoint{1, 2, 3}};
    objects::AssocSurfaceActionBody blend;
    blend.kind = 8;
    blend.value_a = 1;
    blend.parameter_body = parameter_body();
    blend.surface = {2, Handle(0x85), true, 3, false, 4};
    blend.value_c = 5;
    blend.value_b = 6;
    blend.flag_c = true;
    blend.flag_e = true;
    blend.flag_g = true;
    blend.short_a = 7;
    blend.short_b = 8;
    // A copy of the blend with another kind number. The three flags and short_b go back to zero
    // and four reals come in, so the two bodies differ in which fields carry something.
    objects::AssocSurfaceActionBody fillet = blend;
    fillet.kind = 10;
    fillet.flag_c = fillet.flag_e = fillet.flag_g = false;
    fillet.short_b = 0;
    fillet.reals = {1, 2, 3, 4};
    // Everything but the kind is left at its default, which checks that an otherwise empty body
    // survives too.
    objects::AssocSurfaceActionBody edge_fillet;
    edge_fillet.kind = 13;
    objects::AssocAnnotationActionBody restore;
    restore.value_a = 1;
    restore.value_b = 2;
    restore.handle_a = Handle(0x86);
    objects::AssocAnnotationActionBody mleader;
    mleader.kind = 1;
    mleader.body_value = 3;
    mleader.body_version = 4;
    mleader.body_handle = Handle(0x87);
    mleader.value_b = 5;
    mleader.entries = {{Handle(0x88), 6}, {Handle(0x89), 7}};
    objects::AssocAnnotationActionBody angular;
    angular.kind = 3;
    angular.body_value = 1;
    angular.value_b = 2;
    angular.handle_b = Handle(0x8A);
    angular.handle_c = Handle(0x8B);
    angular.handle_d = Handle(0x8C);
    objects::AssocArrayActionBody array_body;
    array_body.value_a = 1;
    array_body.value_b = 2;
    array_body.text_a = "a";
    array_body.value_c = 3;
    array_body.text_b = "b";
    // Both shapes of item in one list, so the reader has to find where each one ends.
    array_body.items = {item(true), item(false)};
    array_body.transform = objects::AssocMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    objects::AssocArrayModifyActionBody modify{array_body, 2, {{1, 2, 3}}};
    // The body was copied from array_body with its two items. They are cleared here, and the
    // modify body has a list of its own, {1, 2, 3}.
    modify.body.items = {};
    objects::AssocArrayParameters array_parameters{4, "rect", {item(false)}, 5, 6, 7};
    objects::AssocDimensionReference first;
    first.class_name = "AcDbOsnapPointRef";
    first.osnap_type = 6;
    first.main_objects = {Handle(0x8D)};
    first.main_subent_type = 1;
    first.main_gs_marker = 2;
    first.main_xrefs = {"x1"};
    first.geometry_parameter = 0.5;
    first.osnap_point = {1, 2, 0};
    first.intersection_objects = {Handle(0x8E)};
    first.intersection_subent_type = 3;
    first.intersection_gs_marker = 4;
    // Set on the reference that is followed by another one in list 0. The second reference ends
    // both lists it appears in and leaves the flag at its default.
    first.has_last_point_ref = true;
    objects::AssocDimensionReference second;
    second.class_name = "AcDbOsnapPointRef";
    second.osnap_type = 1;
    second.osnap_point = {3, 4, 0};
    objects::AssocDimensionAssociation dimassoc;
    dimassoc.dimension = Handle(0x8F);
    // Each set bit stands for a list that is present: bits 0 and 2 go with references[0] and
    // references[2] below. Bits and lists have to agree for the value to come back equal.
    dimassoc.associativity = 0b0101;
    dimassoc.trans_space = true;
    dimassoc.rotated_dimension_type = 2;
    dimassoc.references[0] = {first, second};
    dimassoc.references[2] = {second};
    objects::AssocViewRepHatchManager hatch_manager{compound(), 3, {{1, 2, 3, Handle(0x90)}}};
    objects::AssocSmartCenterActionBody center{1, parameter_body(), 2};
    // This body takes the value parameters of a version 2 action. Its value_d and handle are put
    // back to zero and null, so the comparison expects nothing in them.
    center.parameter_body.value_params = action(2).value_params;
    center.parameter_body.value_d = 0;
    center.parameter_body.handle = Handle{};

    // Handles must be unique, since drawing_of keys by them and a repeated one would replace the
    // earlier object. They start at 0x100, above the handles used as references inside the values.
    // Several names share one kind, such as the three surface bodies, and differ by the kind
    // number inside the value. The network has to stay first, because RecordEdgeCases takes
    // element 0.
    return {
        object("ACDBASSOCNETWORK", 0x100, as<K::Network>(network)),
        object("ACDBASSOCACTION", 0x101, as<K::Action>(action(1))),
        object("ACDBASSOCVARIABLE", 0x102, as<K::Variable>(variable)),
        object("ACDBASSOCDEPENDENCY", 0x103, as<K::Dependency>(dependency())),
        object("ACDBASSOCVALUEDEPENDENCY", 0x104, as<K::ValueDependency>(value_dependency)),
        object("ACDBASSOCGEOMDEPENDENCY", 0x105, as<K::GeomDependency>(geom)),
        object("ACDBASSOCDIMDEPENDENCYBODY", 0x106,
               as<K::DimDependencyBody>(BlockParameterDependencyBody{1, 2, "d1", 3})),
        object("ACDBASSOCPERSSUBENTMANAGER", 0x107,
               as<K::AssocPersSubentManager>(objects::AssocPersSubentManager{1, 2, 3, 4, {5, 6}, true})),
        object("ACDBPERSSUBENTMANAGER", 0x108,
               as<K::PersSubentManager>(objects::PersSubentManager{1, 2, 3, 4, 5, {6, 7}})),
        object("ACDBASSOCACTIONPARAM", 0x109, as<K::ActionParam>(action_param())),
        object("ACDBASSOCCOMPOUNDACTIONPARAM", 0x10A, as<K::CompoundActionParam>(compound())),
        object("ACDBASSOCPOINTREFACTIONPARAM", 0x10B, as<K::PointRefActionParam>(compound())),
        object("ACDBASSOCOSNAPPOINTREFACTIONPARAM", 0x10C,
               as<K::OsnapPointRefActionParam>(objects::AssocOsnapPointRefActionParam{compound(), 2, 3, 0.5})),
        object("ACDBASSOCPATHACTIONPARAM", 0x10D, as<K::PathActionParam>(objects::AssocPathActionParam{compound(), 4})),
        object("ACDBASSOCOBJECTACTIONPARAM", 0x10E, as<K::ObjectActionParam>(single())),
        object("ACDBASSOCVERTEXACTIONPARAM", 0x10F,
               as<K::VertexActionParam>(objects::AssocVertexActionParam{single(), {1, 2, 3}})),
        object("ACDBASSOCFACEACTIONPARAM", 0x110, as<K::FaceActionParam>(objects::AssocFaceActionParam{single(), 5})),
        object("ACDBASSOCEDGEACTIONPARAM", 0x111, as<K::EdgeActionParam>(edge)),
        object("ACDBASSOCVIEWSYMBOLACTIONPARAM", 0x112,
               as<K::ViewObjectActionParam>(objects::AssocViewObjectActionParam{single(), 4, 2})),
        object("ACDBASSOCVIEWLABELACTIONPARAM", 0x113,
               as<K::ViewLabelActionParam>(objects::AssocViewLabelActionParam{single(), 1, 2, {0.5, 1.5}, 3})),
        object("ACDBASSOCVIEWREPHATCHACTIONPARAM", 0x114,
               as<K::ViewRepHatchActionParam>(objects::AssocViewRepHatchActionParam{single(), 1, {0, 0, 1}, 2, 3})),
        object("ACDBASSOCVIEWREPHATCHMANAGER", 0x115, as<K::ViewRepHatchManager>(hatch_manager)),
        object("ACDBASSOCBLENDSURFACEACTIONBODY", 0x116, as<K::SurfaceActionBody>(blend)),
        object("ACDBASSOCFILLETSURFACEACTIONBODY", 0x117, as<K::SurfaceActionBody>(fillet)),
        object("ACDBASSOCEDGEFILLETACTIONBODY", 0x118, as<K::SurfaceActionBody>(edge_fillet)),
        object("ACDBASSOCRESTOREENTITYSTATEACTIONBODY", 0x119, as<K::AnnotationActionBody>(restore)),
        object("ACDBASSOCMLEADERACTIONBODY", 0x11A, as<K::AnnotationActionBody>(mleader)),
        object("ACDBASSOC3POINTANGULARDIMACTIONBODY", 0x11B, as<K::AnnotationActionBody>(angular)),
        object("ACDBCENTERMARKACTIONBODY", 0x11C, as<K::SmartCenterActionBody>(center)),
        object("ACDBASSOCVIEWREPACTIONBODY", 0x11D,
               as<K::ViewRepActionBody>(objects::AssocViewRepActionBody{1, 2, Handle(0x91), 3, 0.25})),
        object("ACDBASSOCARRAYACTIONBODY", 0x11E, as<K::ArrayActionBody>(array_body)),
        object("ACDBASSOCARRAYMODIFYACTIONBODY", 0x11F, as<K::ArrayModifyActionBody>(modify)),
        object("ACDBASSOCARRAYRECTANGULARPARAMETERS", 0x120, as<K::ArrayParameters>(array_parameters)),
        object("ACDBDIMASSOC", 0x121, as<K::DimensionAssociation>(dimassoc)),
        object("ACDBASSOC2DCONSTRAINTGROUP", 0x122, as<K::ConstraintGroup>(constraint_group(true, true))),
    };
}

// Stores each object under its own handle; a handle given twice keeps the last object.
CadDocument drawing_of(const std::vector<AssociativeObject>& objects) {
    CadDocument doc;
    for (const AssociativeObject& o : objects) doc.objects.insert_or_assign(o.handle, o);
    return doc;
}

// Writes all objects into one drawing, so a record that ends wrongly can also disturb those after
// it. The trace names the object that failed.
void expect_read_back(const std::vector<AssociativeObject>& objects, DxfVersion version, bool binary) {
    const std::vector<std::uint8_t> bytes = write_file(drawing_of(objects), version, binary);
    // The structure check works on text pairs, so the binary form is judged by the read-back
    // alone.
    if (!binary) {
        // The references of these records name objects the test does not make.
        std::vector<std::string> problems = testing::check_dxf(read_pairs(bytes));
        // Only the complaints about unresolved references are removed; any other problem still
        // fails.
        std::erase_if(problems, [](const std::string& p) { return p.ends_with("names no record"); });
        EXPECT_EQ(problems, std::vector<std::string>{});
    }
    const CadDocument back = read_file(bytes);
    for (const AssociativeObject& o : objects) {
        SCOPED_TRACE(o.name);
        const ObjectType* got = back.get_object(o.handle);
        // A fatal assertion leaves this helper at once, so the objects after a missing one are not
        // compared.
        ASSERT_NE(got, nullptr);
        const AssociativeObject* a = got->get_if<AssociativeObject>();
        ASSERT_NE(a, nullptr);
        // Comparing the data already covers the index, but a separate check shows whether the kind
        // or only the content is wrong.
        EXPECT_EQ(a->data.index(), o.data.index());
        EXPECT_TRUE(a->data == o.data);
        EXPECT_EQ(a->owner_handle, o.owner_handle);
    }
}

TEST(DxfAssociativeValues, EveryKindReadsBackEqual) {
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        // AC1032 is late enough to carry the root node and the circle's fourth value that
        // every_kind sets.
        expect_read_back(every_kind(), DxfVersion::AC1032, binary);
    }
    // Before AC1027 a constraint group carries no root node and a circle no
    // fourth value; the reader gives the group an empty root.
    expect_read_back({object("ACDBASSOC2DCONSTRAINTGROUP", 0x122,
                             as<K::ConstraintGroup>(constraint_group(false, false)))},
                     DxfVersion::AC1024, false);
}

TEST(DxfAssociativeValues, ConstraintGroupVersionsAndNodeIds) {
    objects::Assoc2dConstraintGroup g = constraint_group(false, false);
    g.version = 0;
    g.next_node_id = 0;
    // Keeps the distance and the circle and drops the unnamed node, so the writer has to supply
    // the root itself. The braces copy both nodes before the list is replaced.
    g.nodes = {g.nodes[1], g.nodes[2]};
    g.nodes[0].id = 3;
    // With ids 3 and 7 and a stored next id of 0, the number to be written is 7 + 1 = 8.
    g.nodes[1].id = 7;
    // Takes g by reference, so a change to g between two calls shows in the next one. The object's
    // handle is 0x50, which is the 330 "50" of the early layout.
    auto tail = [&](DxfVersion v) {
        const AssociativeObject o = object("ACDBASSOC2DCONSTRAINTGROUP", 0x50, as<K::ConstraintGroup>(g));
        const Pairs r = record(write_file(drawing_of({o}), v), o.handle);
        // The groups after the two handle groups that close the group's head.
        auto it = std::find(r.begin(), r.end(), Pair{360, "71"});
        return it == r.end() ? Pairs{} : Pairs(it + 1, r.end());
    };
    const Pairs late = tail(DxfVersion::AC1032);
    // The next id is the largest id + 1, the version 0 is written as 2, and
    // without an unnamed node the root is 90 0, 90 0, 290 0.
    ASSERT_GE(late.size(), 6u);
    // After the next id come the three root groups, then 90 "2" for the two named nodes, then the
    // first node's class name.
    EXPECT_EQ(Pairs(late.begin(), late.begin() + 6),
              (Pairs{{90, "8"}, {90, "0"}, {90, "0"}, {290, "0"}, {90, "2"}, {1, "AcDistanceConstraint"}}));
    // In the older layout the count follows the next id directly. In the first node, 90 "3" is its
    // id and 70 "2" its flag.
    const Pairs early = tail(DxfVersion::AC1024);
    ASSERT_GE(early.size(), 6u);
    // Before AC1027: no root, each node with its name, the group's handle and
    // its flags before the connected ids.
    EXPECT_EQ(Pairs(early.begin(), early.begin() + 6),
              (Pairs{{90, "8"}, {90, "2"}, {1, "AcDistanceConstraint"}, {330, "50"}, {90, "3"}, {70, "2"}}));
    // A stored next id that is not zero is kept as it is, even though 8 would be enough for these
    // nodes.
    g.next_node_id = 20;
    EXPECT_EQ(tail(DxfVersion::AC1032).front(), (Pair{90, "20"}));

    const AssociativeObject o = object("ACDBASSOC2DCONSTRAINTGROUP", 0x50, as<K::ConstraintGroup>(g));
    const Pairs r = record(write_file(drawing_of({o}), DxfVersion::AC1032), o.handle);
    auto version = std::find(r.begin(), r.end(), Pair{360, "70"});
    ASSERT_NE(version, r.end());
    // Counted back from the owned handle: three vectors of three coordinates make 9 groups, the
    // flag is the tenth and the version the eleventh. Another number of vectors in
    // constraint_group would move this offset.
    EXPECT_EQ(*(version - 11), (Pair{90, "2"})) << "the stored version 0 is written as 2";
}

TEST(DxfAssociativeValues, RecordEdgeCases) {
    // A geometry dependency without a class name takes the one of its id kind.
    objects::AssocGeomDependency geom{dependency(), 1, false, {"", 3, {}, false}};
    // Same dependency with id kind 2 instead of 3, for which no class name is filled in.
    objects::AssocGeomDependency unknown_kind = geom;
    unknown_kind.subent_id.code = 2;
    // A body whose numbers and lists are all empty writes nothing of itself.
    objects::AssocSmartCenterActionBody empty_body{1, {}, 2};
    const std::vector<AssociativeObject> objects = {
        object("ACDBASSOCGEOMDEPENDENCY", 0x40, as<K::GeomDependency>(geom)),
        object("ACDBASSOCGEOMDEPENDENCY", 0x41, as<K::GeomDependency>(unknown_kind)),
        object("ACDBCENTERMARKACTIONBODY", 0x42, as<K::SmartCenterActionBody>(empty_body)),
        object("ACDBASSOCNETWORK", 0x43, AssociativeData{}),
        object("ACDBDIMASSOC", 0x44,
               as<K::DimensionAssociation>(objects::AssocDimensionAssociation{{}, Handle(0x9), 0b0101, false, 0})),
    };
    const std::vector<std::uint8_t> bytes = write_file(drawing_of(objects), DxfVersion::AC1032);
    auto class_of = [](const Pairs& r) {
        auto it = std::find(r.begin(), r.end(), Pair{100, "AcDbAssocGeomDependency"});
        // The class name is the third group after the marker, behind two number groups.
        return it + 3 < r.end() ? *(it + 3) : Pair{};
    };
    // Kind 3 with an empty name is written with the edge class name, while kind 2 below keeps the
    // empty text.
    EXPECT_EQ(class_of(record(bytes, Handle(0x40))), (Pair{1, "AcDbAssocEdgePersSubentId"}));
    EXPECT_EQ(class_of(record(bytes, Handle(0x41))), (Pair{1, ""}));
    // The default parameter body would stand between the two subclass parts. Only the numbers 1
    // and 2 given to the outer body are left.
    EXPECT_EQ(after_marker(record(bytes, Handle(0x42)), "AcDbAssocActionBody"),
              (Pairs{{90, "1"}, {100, "AcDbSmartCenterActionBody"}, {90, "2"}}));
    // An object of no known kind: its name and header only.
    EXPECT_EQ(record(bytes, Handle(0x43)), (Pairs{{0, "ACDBASSOCNETWORK"}, {5, "43"}, {330, "10"}}));
    // Lists 0 and 2 only, each one empty reference.
    const Pair empty_reference[] = {{1, ""}, {72, "0"}, {40, "0.0"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {75, "0"}};
    // 90 "5" is the mask 0b0101, and 330 "9" the dimension. The two zeros are the unset
    // trans_space and rotated_dimension_type.
    Pairs expected{{100, "AcDbDimAssoc"}, {330, "9"}, {90, "5"}, {70, "0"}, {71, "0"}};
    // One empty reference for each of the two set bits, though the object itself holds no
    // references at all.
    for (int list = 0; list < 2; ++list) expected.insert(expected.end(), std::begin(empty_reference), std::end(empty_reference));
    const Pairs dimassoc = record(bytes, Handle(0x44));
    // Compared up to the end of the record, so anything written after the second reference would
    // fail as well.
    EXPECT_EQ(Pairs(std::find(dimassoc.begin(), dimassoc.end(), Pair{100, "AcDbDimAssoc"}), dimassoc.end()), expected);

    // A network's owned action is written with 360, the other with 330.
    const Pairs network = after_marker(record(write_file(drawing_of({every_kind()[0]}), DxfVersion::AC1032),
                                              Handle(0x100)),
                                       "AcDbAssocNetwork");
    // The first two numbers are the network's own values 1 and 2; the third is the count of its
    // two actions.
    EXPECT_EQ(Pairs(network.begin(), network.begin() + 5),
              (Pairs{{90, "1"}, {90, "2"}, {90, "2"}, {360, "80"}, {330, "81"}}));
}

// An empty network is still written as a bare header, as RecordEdgeCases shows; an empty
// constraint group instead makes the whole write fail.
TEST(DxfAssociativeValues, ConstraintGroupWithoutValueIsStillRefused) {
    // Decoded from DWG, a group holds its value and is written; one kept
    // without value or groups cannot be.
    CadDocument doc = drawing_of({object("ACDBASSOC2DCONSTRAINTGROUP", 0x50,
                                         as<K::ConstraintGroup>(constraint_group(true, true)))});
    const auto version = static_cast<std::uint8_t>(DxfVersion::AC1032);
    // The outer parentheses are needed: braces do not protect commas from the preprocessor, which
    // would split the expression into several macro arguments.
    EXPECT_TRUE((DxfWriter{doc, version, false}.write_to_vec()));
    // Same handle, so this replaces the good group. Its data is a default AssociativeData, and no
    // groups are stored either.
    doc.objects.insert_or_assign(Handle(0x50), object("ACDBASSOC2DCONSTRAINTGROUP", 0x50, AssociativeData{}));
    EXPECT_FALSE((DxfWriter{doc, version, false}.write_to_vec()));
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
