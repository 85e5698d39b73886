#pragma once
// The associative network of a drawing (networks, actions and their
// bodies, dependencies, action parameters, variables, persistent
// sub-entity managers, array parameters, 2D constraint groups and
// dimension associations) as the DWG decoders fill it, and the names under
// which both formats know its classes.
//
// Fields whose role the format does not show carry neutral names in stream
// order (value_a, flag_a, ...); they are stored as read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "plotwerk/entities/acis.hpp"
#include "plotwerk/entities/box.hpp"
#include "plotwerk/entities/solids.hpp"
#include "plotwerk/objects/stub_objects.hpp"
#include "plotwerk/types.hpp"

namespace plotwerk::objects {

using AssocPoint = Vector3;
using AssocMatrix = std::array<double, 16>;  // row by row

// ---- evaluated values and value parameters ----

struct AssocEvalEmpty {
    friend bool operator==(const AssocEvalEmpty&, const AssocEvalEmpty&) = default;
};
// Empty, Double, Int32, Int16, Byte, Text, Handle, in this order.
using AssocEvalValue =
    std::variant<AssocEvalEmpty, double, std::int32_t, std::int16_t, std::uint8_t, std::string, Handle>;

// A value with the group code that chose its kind.
struct AssocCodedValue {
    AssocEvalValue value;
    std::int16_t code = 0;
    friend bool operator==(const AssocCodedValue&, const AssocCodedValue&) = default;
};

struct AssocValueParamVariable {
    AssocEvalValue value;
    std::int16_t code = 0;
    Handle handle{};
    friend bool operator==(const AssocValueParamVariable&, const AssocValueParamVariable&) = default;
};

struct AssocValueParam {
    std::int32_t value_a = 0;
    std::string name;
    std::int32_t value_b = 0;
    std::vector<AssocValueParamVariable> variables;
    Handle handle{};
    friend bool operator==(const AssocValueParam&, const AssocValueParam&) = default;
};

struct AssocReference {
    Handle handle{};
    bool owned = false;
    friend bool operator==(const AssocReference&, const AssocReference&) = default;
};

// ---- actions, networks, variables ----

struct AssocAction {
    std::int16_t version = 0;
    std::int32_t value_a = 0;
    Handle owner_ref{};   // written as a soft pointer
    Handle owned_body{};  // written as a hard owner
    std::int32_t value_b = 0;
    std::int32_t value_c = 0;
    std::vector<AssocReference> references;
    std::vector<Handle> owned_handles;
    std::vector<AssocValueParam> value_params;
    friend bool operator==(const AssocAction&, const AssocAction&) = default;
};

struct AssocNetwork {
    AssocAction action;
    std::int16_t version = 0;
    std::int32_t value_a = 0;
    std::vector<AssocReference> references;
    std::vector<Handle> handles;
    friend bool operator==(const AssocNetwork&, const AssocNetwork&) = default;
};

struct AssocHandleValue {
    Handle handle{};
    std::int32_t value = 0;
    friend bool operator==(const AssocHandleValue&, const AssocHandleValue&) = default;
};

struct AssocVariable {
    AssocAction action;
    std::int32_t value_a = 0;
    std::string text_a, text_b, text_c, text_d;
    AssocCodedValue value;
    bool flag_a = false;  // text_e is present
    std::string text_e;
    bool flag_b = false;
    std::vector<AssocHandleValue> pairs;
    friend bool operator==(const AssocVariable&, const AssocVariable&) = default;
};

struct AssocParamBasedActionBody {
    std::int32_t value_a = 0;
    std::int32_t value_b = 0;
    std::vector<Handle> handles;
    std::int32_t value_c = 0;
    std::int32_t value_d = 0;
    Handle handle{};
    std::vector<AssocValueParam> value_params;
    friend bool operator==(const AssocParamBasedActionBody&, const AssocParamBasedActionBody&) = default;
};

// ---- dependencies and persistent sub-entity ids ----

struct AssocDependency {
    std::int16_t version = 0;
    std::int32_t value_a = 0;
    bool flag_a = false, flag_b = false, flag_c = false, flag_d = false;
    std::int32_t value_b = 0;
    Handle handle_a{};  // soft pointer
    std::optional<std::string> name;
    Handle handle_b{}, handle_c{};  // soft pointers
    Handle handle_d{};              // hard owner
    std::int32_t value_c = 0;
    friend bool operator==(const AssocDependency&, const AssocDependency&) = default;
};

struct AssocValueDependency {
    AssocDependency dependency;
    std::int32_t value_a = 0;
    std::string text;
    AssocCodedValue value;
    friend bool operator==(const AssocValueDependency&, const AssocValueDependency&) = default;
};

struct AssocPersistentSubentId {
    std::string class_name;
    std::uint32_t code = 0;
    std::vector<std::int32_t> values;
    bool flag_a = false;  // the trailing bit
    bool flag_b = false;  // the leading bit of the coded form

    // 1, 3 or 5 for the three known classes (ASCII letter case ignored).
    static std::optional<std::uint32_t> code_for_class_name(std::string_view name) noexcept;
    // The class of a code; empty for an unknown one.
    static std::string_view resolved_class_name(std::uint32_t code) noexcept;
    // How many values the coded form of a class carries at most (0 for a
    // class that carries none).
    static std::size_t value_count(std::uint32_t code) noexcept;
    friend bool operator==(const AssocPersistentSubentId&, const AssocPersistentSubentId&) = default;
};

struct AssocGeomDependency {
    AssocDependency dependency;
    std::int16_t version = 0;
    bool flag_a = false;
    AssocPersistentSubentId subent_id;
    friend bool operator==(const AssocGeomDependency&, const AssocGeomDependency&) = default;
};

struct AssocPersSubentManager {
    std::int32_t value_a = 0, value_b = 0, value_c = 0, value_d = 0;
    std::vector<std::int32_t> values;
    bool flag_a = false;
    friend bool operator==(const AssocPersSubentManager&, const AssocPersSubentManager&) = default;
};

struct PersSubentManager {
    std::int32_t value_a = 0, value_b = 0, value_c = 0, value_d = 0, value_e = 0;
    std::vector<std::int32_t> values;
    friend bool operator==(const PersSubentManager&, const PersSubentManager&) = default;
};

// ---- action parameters ----

struct AssocActionParam {
    std::int16_t version = 0;
    std::int32_t value_a = 0;  // AC1027 and later
    std::string name;
    friend bool operator==(const AssocActionParam&, const AssocActionParam&) = default;
};

struct AssocSingleDependencyActionParam {
    AssocActionParam param;
    std::int32_t value_a = 0;
    Handle dependency{};
    std::int32_t value_b = 0;
    friend bool operator==(const AssocSingleDependencyActionParam&, const AssocSingleDependencyActionParam&) = default;
};

struct AssocChildParameter {
    std::int16_t version = 0;
    std::int32_t value_a = 0;
    Handle handle_a{};
    Handle handle_b{};  // the last three only when value_a is not 0
    std::int32_t value_b = 0;
    Handle handle_c{};
    friend bool operator==(const AssocChildParameter&, const AssocChildParameter&) = default;
};

struct AssocCompoundActionParam {
    AssocActionParam param;
    std::int16_t version_a = 0;
    std::int16_t version_b = 0;
    std::vector<Handle> handles;
    std::optional<AssocChildParameter> child;
    friend bool operator==(const AssocCompoundActionParam&, const AssocCompoundActionParam&) = default;
};

struct AssocOsnapPointRefActionParam {
    AssocCompoundActionParam compound;
    std::int16_t value_a = 0;
    std::uint8_t value_b = 0;
    double value_c = 0;
    friend bool operator==(const AssocOsnapPointRefActionParam&, const AssocOsnapPointRefActionParam&) = default;
};

struct AssocPathActionParam {
    AssocCompoundActionParam compound;
    std::int32_t value_a = 0;
    friend bool operator==(const AssocPathActionParam&, const AssocPathActionParam&) = default;
};

struct AssocVertexActionParam {
    AssocSingleDependencyActionParam param;
    AssocPoint point{};
    friend bool operator==(const AssocVertexActionParam&, const AssocVertexActionParam&) = default;
};

struct AssocFaceActionParam {
    AssocSingleDependencyActionParam param;
    std::int32_t value_a = 0;
    friend bool operator==(const AssocFaceActionParam&, const AssocFaceActionParam&) = default;
};

// One value of an edge's geometry: a bool, an integer, a real or a point.
using AssocCurveValue = std::variant<bool, std::int32_t, double, AssocPoint>;

struct AssocEdgeActionParam {
    AssocSingleDependencyActionParam param;
    Handle handle{};
    bool flag = false;
    std::int32_t curve_code = 0;
    std::uint8_t curve_kind = 0;  // 11 -> 1, 17 -> 2, 19 -> 3, 23 -> 4, 42 -> 5, 27 -> 6, else 0
    std::vector<AssocCurveValue> curve;
    friend bool operator==(const AssocEdgeActionParam&, const AssocEdgeActionParam&) = default;
};

struct AssocAsmBodyActionParam {
    AssocSingleDependencyActionParam param;
    std::optional<Box<AcisData>> acis;
    std::vector<Wire> wires;
    std::vector<Silhouette> silhouettes;
    std::int16_t modeler_version = 0;  // the body's modeler format number
    Handle handle{};                   // only for a format number of 2 or more
    friend bool operator==(const AssocAsmBodyActionParam&, const AssocAsmBodyActionParam&) = default;
};

struct AssocViewObjectActionParam {
    AssocSingleDependencyActionParam param;
    std::int16_t value_a = 0;
    std::uint8_t kind = 0;  // 0 border, 1 representation, 2 symbol, 3 style
    friend bool operator==(const AssocViewObjectActionParam&, const AssocViewObjectActionParam&) = default;
};

struct AssocViewLabelActionParam {
    AssocSingleDependencyActionParam param;
    std::int16_t value_a = 0, value_b = 0;
    std::array<double, 2> point{};
    std::uint8_t value_c = 0;
    friend bool operator==(const AssocViewLabelActionParam&, const AssocViewLabelActionParam&) = default;
};

struct AssocViewRepHatchActionParam {
    AssocSingleDependencyActionParam param;
    std::int16_t value_a = 0;
    AssocPoint point{};
    std::int32_t value_b = 0, value_c = 0;
    friend bool operator==(const AssocViewRepHatchActionParam&, const AssocViewRepHatchActionParam&) = default;
};

struct AssocViewRepHatchEntry {
    std::uint64_t value_a = 0, value_b = 0;
    std::int32_t value_c = 0;
    Handle handle{};
    friend bool operator==(const AssocViewRepHatchEntry&, const AssocViewRepHatchEntry&) = default;
};

struct AssocViewRepHatchManager {
    AssocCompoundActionParam compound;
    std::int16_t value_a = 0;
    std::vector<AssocViewRepHatchEntry> entries;
    friend bool operator==(const AssocViewRepHatchManager&, const AssocViewRepHatchManager&) = default;
};

// ---- action bodies ----

struct AssocSurfaceBody {
    std::int32_t value_a = 0;
    Handle handle{};
    bool flag_a = false;
    std::int32_t value_b = 0;
    bool flag_b = false;
    std::int16_t value_c = 0;
    friend bool operator==(const AssocSurfaceBody&, const AssocSurfaceBody&) = default;
};

struct AssocSurfaceActionBody {
    std::uint8_t kind = 0;  // 0 plane ... 13 edge fillet
    std::int32_t value_a = 0;
    AssocParamBasedActionBody parameter_body;
    AssocSurfaceBody surface;
    std::int32_t value_c = 0;  // the number read right after the surface part
    std::int32_t value_b = 0;
    std::uint8_t byte_a = 0;
    bool flag_c = false, flag_d = false, flag_e = false, flag_f = false, flag_g = false;
    double real_a = 0;
    std::int16_t short_a = 0, short_b = 0;
    std::array<double, 4> reals{};
    friend bool operator==(const AssocSurfaceActionBody&, const AssocSurfaceActionBody&) = default;
};

struct AssocAnnotationActionBody {
    std::uint8_t kind = 0;  // 0 restore entity state ... 5 rotated dimension
    AssocParamBasedActionBody parameter_body;
    std::int32_t body_value = 0;
    std::int16_t body_version = 0;
    Handle body_handle{};
    std::int32_t value_a = 0;
    std::int32_t value_b = 0;
    Handle handle_a{};
    std::vector<AssocHandleValue> entries;
    Handle handle_b{}, handle_c{}, handle_d{};
    friend bool operator==(const AssocAnnotationActionBody&, const AssocAnnotationActionBody&) = default;
};

struct AssocSmartCenterActionBody {
    std::int32_t value_a = 0;
    AssocParamBasedActionBody parameter_body;
    std::int32_t value_b = 0;
    friend bool operator==(const AssocSmartCenterActionBody&, const AssocSmartCenterActionBody&) = default;
};

struct AssocViewRepActionBody {
    std::int32_t value_a = 0;
    std::int16_t value_b = 0;
    Handle handle{};
    std::int32_t value_c = 0;
    double real = 0;
    friend bool operator==(const AssocViewRepActionBody&, const AssocViewRepActionBody&) = default;
};

// ---- arrays ----

struct AssocArrayItem {
    std::int32_t value_a = 0, value_b = 0, value_c = 0, value_d = 0;
    // 2: a relative transform follows; 4 (in an action body): a full
    // transform instead of a point; 16: a second handle follows.
    std::int32_t flags = 0;
    AssocMatrix transform{};
    AssocPoint point{};
    bool uses_point = false;
    std::optional<AssocMatrix> relative_transform;
    std::optional<Handle> handle_a;
    std::optional<Handle> handle_b;
    friend bool operator==(const AssocArrayItem&, const AssocArrayItem&) = default;
};

struct AssocArrayParameters {
    std::int32_t value_a = 0;
    std::string text;
    std::vector<AssocArrayItem> items;
    std::int32_t value_b = 0, value_c = 0, value_d = 0;
    friend bool operator==(const AssocArrayParameters&, const AssocArrayParameters&) = default;
};

struct AssocArrayActionBody {
    std::int32_t value_a = 0;
    AssocParamBasedActionBody parameter_body;
    std::int32_t value_b = 0;
    std::string text_a;
    std::int32_t value_c = 0;
    std::string text_b;
    std::vector<AssocArrayItem> items;
    AssocMatrix transform{};
    friend bool operator==(const AssocArrayActionBody&, const AssocArrayActionBody&) = default;
};

struct AssocArrayModifyActionBody {
    AssocArrayActionBody body;
    std::int16_t value_a = 0;
    std::vector<std::array<std::int32_t, 3>> entries;
    friend bool operator==(const AssocArrayModifyActionBody&, const AssocArrayModifyActionBody&) = default;
};

// ---- 2D constraint groups ----

struct AssocGeometricalConstraint {
    std::uint32_t constraint_id = 0;
    bool first_flag = false;
    bool second_flag = false;
    friend bool operator==(const AssocGeometricalConstraint&, const AssocGeometricalConstraint&) = default;
};

struct AssocExplicitConstraint {
    AssocGeometricalConstraint constraint;
    Handle first_handle{};
    Handle second_handle{};
    friend bool operator==(const AssocExplicitConstraint&, const AssocExplicitConstraint&) = default;
};

namespace constraint_node {

struct Unsupported {
    friend bool operator==(const Unsupported&, const Unsupported&) = default;
};
struct Geometrical {
    AssocGeometricalConstraint constraint;
    friend bool operator==(const Geometrical&, const Geometrical&) = default;
};
struct G2Smooth {
    AssocGeometricalConstraint constraint;
    std::vector<std::int32_t> ids;
    friend bool operator==(const G2Smooth&, const G2Smooth&) = default;
};
struct HelpParameter {
    double value = 0;
    bool flag = false;
    friend bool operator==(const HelpParameter&, const HelpParameter&) = default;
};
// `explicit` is a C++ keyword: the explicit part is `explicit_part`.
struct Angle {
    AssocExplicitConstraint explicit_part;
    std::uint8_t mode = 0;
    friend bool operator==(const Angle&, const Angle&) = default;
};
struct Orientation {
    AssocGeometricalConstraint constraint;
    std::optional<std::int32_t> extra;  // absent for a parallel constraint
    friend bool operator==(const Orientation&, const Orientation&) = default;
};
struct Distance {
    AssocExplicitConstraint explicit_part;
    std::uint8_t mode = 0;
    std::optional<AssocPoint> vector;
    friend bool operator==(const Distance&, const Distance&) = default;
};
struct RadiusDiameter {
    AssocExplicitConstraint explicit_part;
    std::uint8_t mode = 0;
    friend bool operator==(const RadiusDiameter&, const RadiusDiameter&) = default;
};
struct ImplicitPoint {
    Handle geometry_handle{};
    std::int32_t geometry_id = 0;
    std::optional<AssocPoint> point;
    std::uint8_t point_kind = 0;
    std::int32_t first_index = 0, second_index = 0;
    friend bool operator==(const ImplicitPoint&, const ImplicitPoint&) = default;
};
struct Point {
    Handle geometry_handle{};
    std::int32_t geometry_id = 0;
    std::optional<AssocPoint> point;
    friend bool operator==(const Point&, const Point&) = default;
};
struct RigidSet {
    Handle geometry_handle{};
    std::int32_t geometry_id = 0;
    bool flag = false;
    AssocMatrix matrix{};
    std::vector<std::int32_t> ids;
    friend bool operator==(const RigidSet&, const RigidSet&) = default;
};
struct Line {
    Handle geometry_handle{};
    std::int32_t geometry_id = 0;
    AssocPoint first_point{}, second_point{};
    friend bool operator==(const Line&, const Line&) = default;
};
struct BoundedLine {
    Handle geometry_handle{};
    std::int32_t geometry_id = 0;
    AssocPoint first_point{}, second_point{};
    bool flag = false;
    AssocPoint third_point{}, fourth_point{};
    friend bool operator==(const BoundedLine&, const BoundedLine&) = default;
};
struct Circle {
    Handle geometry_handle{};
    std::int32_t geometry_id = 0;
    AssocPoint first_point{}, second_point{}, third_point{};
    double first_value = 0, second_value = 0, third_value = 0;
    double extra_value = 0;  // 0 when absent
    friend bool operator==(const Circle&, const Circle&) = default;
};
struct Arc {
    Circle circle;
    AssocPoint fourth_point{}, fifth_point{};
    friend bool operator==(const Arc&, const Arc&) = default;
};
struct Ellipse {
    Handle geometry_handle{};
    std::int32_t geometry_id = 0;
    AssocPoint first_point{}, second_point{};
    double value = 0;
    friend bool operator==(const Ellipse&, const Ellipse&) = default;
};
struct BoundedEllipse {
    Ellipse ellipse;
    AssocPoint third_point{}, fourth_point{};
    friend bool operator==(const BoundedEllipse&, const BoundedEllipse&) = default;
};
struct Spline {
    Handle geometry_handle{};
    std::int32_t geometry_id = 0;
    bool first_flag = false, second_flag = false;
    std::int32_t int_value = 0;
    double real_value = 0;
    std::vector<double> first_reals;
    std::int32_t first_reals_a = 0, first_reals_b = 0;
    std::vector<double> second_reals;
    std::int32_t second_reals_a = 0, second_reals_b = 0;
    std::vector<AssocPoint> points;
    std::int32_t points_a = 0, points_b = 0;
    std::vector<std::int32_t> ids;
    friend bool operator==(const Spline&, const Spline&) = default;
};

}  // namespace constraint_node

// The payload of a constraint node, chosen by its class name; the index
// is the variant's tag (0 Unsupported ... 17 Spline).
using AssocConstraintNodeData =
    std::variant<constraint_node::Unsupported, constraint_node::Geometrical, constraint_node::G2Smooth,
                 constraint_node::HelpParameter, constraint_node::Angle, constraint_node::Orientation,
                 constraint_node::Distance, constraint_node::RadiusDiameter, constraint_node::ImplicitPoint,
                 constraint_node::Point, constraint_node::RigidSet, constraint_node::Line,
                 constraint_node::BoundedLine, constraint_node::Circle, constraint_node::Arc,
                 constraint_node::Ellipse, constraint_node::BoundedEllipse, constraint_node::Spline>;

struct AssocConstraintNode {
    std::int32_t id = 0;
    std::vector<std::int32_t> connected_ids;
    std::string class_name;  // as read; empty for the root node
    AssocConstraintNodeData data;
    bool table_flag = false;     // the flag of its node-table entry
    std::uint8_t node_flag = 0;  // the byte of the node header
    friend bool operator==(const AssocConstraintNode&, const AssocConstraintNode&) = default;
};

struct Assoc2dConstraintGroup {
    AssocAction action;
    std::uint32_t version = 0;
    bool flag = false;
    std::array<AssocPoint, 3> vectors{};
    Handle owned_handle{};
    std::vector<Handle> handles;
    std::int32_t next_node_id = 0;
    std::vector<AssocConstraintNode> nodes;
    friend bool operator==(const Assoc2dConstraintGroup&, const Assoc2dConstraintGroup&) = default;
};

// ---- dimension associations ----

struct AssocDimensionReference {
    std::string class_name;
    std::uint8_t osnap_type = 0;  // 6 and 11 carry the intersection fields
    std::vector<Handle> main_objects;
    std::int32_t main_subent_type = 0;
    std::int32_t main_gs_marker = 0;
    std::vector<std::string> main_xrefs;
    double geometry_parameter = 0;
    AssocPoint osnap_point{};
    std::vector<Handle> intersection_objects;
    std::int32_t intersection_subent_type = 0;
    std::int32_t intersection_gs_marker = 0;
    std::vector<std::string> intersection_xrefs;
    bool has_last_point_ref = false;
    friend bool operator==(const AssocDimensionReference&, const AssocDimensionReference&) = default;
};

struct AssocDimensionAssociation {
    // One list per associativity bit (definition points 1 to 4); at most
    // six references together.
    std::array<std::vector<AssocDimensionReference>, 4> references;
    Handle dimension{};
    std::uint32_t associativity = 0;
    bool trans_space = false;
    std::uint8_t rotated_dimension_type = 0;
    friend bool operator==(const AssocDimensionAssociation&, const AssocDimensionAssociation&) = default;
};

// ---- the union ----

struct AssocUnknown {
    friend bool operator==(const AssocUnknown&, const AssocUnknown&) = default;
};

// The alternatives of AssociativeData by index (two share a payload type).
enum class AssociativeKind : std::size_t {
    Unknown, Dependency, ValueDependency, GeomDependency, SurfaceActionBody, Action, Network,
    AnnotationActionBody, AssocPersSubentManager, EdgeActionParam, ConstraintGroup, Variable, ActionParam,
    CompoundActionParam, OsnapPointRefActionParam, PointRefActionParam, ObjectActionParam, PathActionParam,
    DimDependencyBody, FaceActionParam, VertexActionParam, AsmBodyActionParam, ArrayParameters,
    ArrayActionBody, ArrayModifyActionBody, DimensionAssociation, PersSubentManager, ViewRepActionBody,
    ViewObjectActionParam, ViewRepHatchManager, ViewRepHatchActionParam, ViewLabelActionParam,
    SmartCenterActionBody,
};

using AssociativeData = std::variant<
    AssocUnknown, AssocDependency, AssocValueDependency, AssocGeomDependency, AssocSurfaceActionBody,
    AssocAction, AssocNetwork, AssocAnnotationActionBody, AssocPersSubentManager, AssocEdgeActionParam,
    Assoc2dConstraintGroup, AssocVariable, AssocActionParam, AssocCompoundActionParam,
    AssocOsnapPointRefActionParam, AssocCompoundActionParam, AssocSingleDependencyActionParam,
    AssocPathActionParam, BlockParameterDependencyBody, AssocFaceActionParam, AssocVertexActionParam,
    AssocAsmBodyActionParam, AssocArrayParameters, AssocArrayActionBody, AssocArrayModifyActionBody,
    AssocDimensionAssociation, PersSubentManager, AssocViewRepActionBody, AssocViewObjectActionParam,
    AssocViewRepHatchManager, AssocViewRepHatchActionParam, AssocViewLabelActionParam,
    AssocSmartCenterActionBody>;

// The alternative of AssocConstraintNodeData that a constraint node class
// carries (ASCII letter case ignored); 0 (Unsupported) for any other name.
std::size_t constraint_node_kind(std::string_view class_name);
// The curve kind of an edge parameter's curve code: 11 -> 1, 17 -> 2,
// 19 -> 3, 23 -> 4, 42 -> 5, 27 -> 6, anything else 0.
std::uint8_t edge_curve_kind(std::int32_t curve_code) noexcept;

inline AssociativeKind associative_kind(const AssociativeData& d) noexcept {
    return static_cast<AssociativeKind>(d.index());
}

// The data as the alternative of kind K (two kinds share a payload type,
// so the kind and not the type chooses it).
template <AssociativeKind K, typename T>
AssociativeData associative_as(T&& value) {
    return AssociativeData(std::in_place_index<static_cast<std::size_t>(K)>, std::forward<T>(value));
}

// ---- names ----

// ASCII upper case; "ACDBASSOC..." (longer than 8) becomes "ASSOC...",
// "ACDBDIMASSOC" "DIMASSOC", "ACDBPERSSUBENTMANAGER" "PERSUBENTMGR" and
// the misspelt "ASSOCALIGNEDIMACTIONBODY" "ASSOCALIGNEDDIMACTIONBODY".
std::string associative_canonical_name(std::string_view name);
// Whether the canonical form is one of the 57 names the DWG decoder reads.
bool is_associative_object_name(std::string_view name);
// The "AcDb" class name of a name (through its canonical form), or none.
std::optional<std::string_view> associative_cpp_class_name(std::string_view name);
// The 57 canonical names with their class names.
std::span<const std::pair<std::string_view, std::string_view>> associative_classes() noexcept;

// One object of the associative network.
struct AssociativeObject : ObjectCommonFields {
    std::string name;        // the type name as read (the class's DXF name)
    std::string class_name;  // the "AcDb" form
    AssociativeData data;
    std::uint8_t dxf_version = 255;  // the drawing's, for a DWG read
    // The groups a DXF file holds for it, where they are known; an object
    // without them is left out of DXF output.
    PreservedPairs groups;
    friend bool operator==(const AssociativeObject&, const AssociativeObject&) = default;
};

}  // namespace plotwerk::objects

namespace plotwerk {
using objects::AssociativeObject;
}  // namespace plotwerk
