// The solid-history record, its operation nodes (the loft operations of a
// lofted surface's history among them) and the evaluation graph, written
// from their decoded values.

#include <cmath>
#include <limits>
#include <numbers>

#include "plotwerk/io/dxf/writer/acis_bodies.hpp"
#include "plotwerk/io/dxf/writer/dynamic_block_group_writer.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/value_objects.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

using Op = SolidHistoryOperationKind;
using support::saturating_cast;

// Degrees that the history reader's conversion (d * π / 180, in that
// order) takes back to exactly the stored value when a nearby double does.
double node_degrees(double radians) {
    constexpr double pi = std::numbers::pi;
    double d = radians * 180.0 / pi;
    // An infinite or NaN result goes out as it is, since no neighbouring double could bring the
    // stored value back; a d that already converts back exactly needs no search.
    if (!std::isfinite(d) || d * pi / 180.0 == radians) return d;
    double up = d, down = d;
    // The search goes outward from d by up to four doubles on either side, nearest first and
    // upward before downward at the same distance, so the first hit is as close to d as a hit can
    // be.
    for (int step = 0; step < 4; ++step) {
        up = std::nextafter(up, std::numeric_limits<double>::infinity());
        if (up * pi / 180.0 == radians) return up;
        down = std::nextafter(down, -std::numeric_limits<double>::infinity());
        if (down * pi / 180.0 == radians) return down;
    }
    // None of the nine candidates converts back exactly, so the plain quotient is written and the
    // value read back may differ in its last bits.
    return d;
}

// Writes the part that opens the operation nodes below: the expression, the node marker, the
// numbers, the transform, the colour and the handle. Callers may drop the result, because the
// StickyWriter keeps the first error and skips later writes.
DxfResult<void> write_history_node(SectionWriter& s, const SolidHistoryNodeBase& b) {
    StickyWriter& w = s.encoder();
    write_dynamic_eval_dxf(w, b.expression);
    w.write_string(100, "AcDbShHistoryNode");
    w.write_i32(90, b.first_number);
    w.write_i32(91, b.second_number);
    // Code 40 + k carries value k of the stored sixteen, the way the reader
    // takes them back; codes 50 to 55 are angle codes, so their values go
    // out in degrees.
    for (std::size_t k = 0; k < b.transform.size(); ++k)
        w.write_double(40 + static_cast<std::int32_t>(k),
                       k >= 10 ? node_degrees(b.transform[k]) : b.transform[k]);
    w.write_color(62, b.color);
    // Group 62 holds just the approximate index of a true colour, so the exact value follows under
    // 420; other kinds of colour write no 420.
    if (b.color.kind() == Color::Kind::Rgb) w.write_i32(420, static_cast<std::int32_t>(b.color.rgb_value()));
    w.write_i32(92, b.third_number);
    return w.write_handle(347, b.handle);
}

// Adds the two markers of a primitive after the node part. Groups that the caller writes next
// belong to the last marker, so this has to run before them.
DxfResult<void> write_primitive(SectionWriter& s, const SolidHistoryNodeBase& b, std::string_view marker) {
    write_history_node(s, b);
    s.encoder().write_string(100, "AcDbShPrimitive");
    return s.encoder().write_string(100, marker);
}

// A primitive's node part and marker, then its groups.
template <typename T>
DxfResult<void> write_primitive_groups(SectionWriter& s, const T& o, std::string_view marker) {
    write_primitive(s, o.base, marker);
    return write_walked(s.encoder(), o);
}

// A node that is no primitive: its node part and marker, then its groups.
template <typename T>
DxfResult<void> write_node_groups(SectionWriter& s, const T& o, std::string_view marker) {
    write_history_node(s, o.base);
    s.encoder().write_string(100, marker);
    return write_walked(s.encoder(), o);
}

// Turns an empty optional into null. The pointer refers into the optional itself, so it holds only
// while the operation is alive and unchanged.
const SolidHistoryEntity* entity_of(const std::optional<SolidHistoryEntity>& e) { return e ? &*e : nullptr; }

// Serves both extrusions and sweeps: the groups are the same and stand under the shared base
// marker, and `closing` names the actual kind.
DxfResult<void> write_sweep(SectionWriter& s, const SolidHistorySweep& o, std::string_view closing) {
    StickyWriter& w = s.encoder();
    write_primitive(s, o.base, "AcDbShSweepBase");
    w.write_i32(90, o.first_number);
    w.write_i32(91, o.second_number);
    w.write_point3d(10, o.first_point);
    write_history_entity_dxf(s, 92, 90, entity_of(o.first_entity));
    write_history_entity_dxf(s, 93, 90, entity_of(o.second_entity));
    // Codes 46 and 47 are skipped here because the two matrices below use them, repeating the code
    // for each of their values.
    for (auto [code, v] : {std::pair{42, o.first_real}, {43, o.second_real}, {44, o.third_real},
                           {45, o.fourth_real}, {48, o.fifth_real}, {49, o.sixth_real}})
        w.write_double(code, v);
    // The stored order, which is the order the reader keeps.
    for (double v : o.first_matrix) w.write_double(46, v);
    for (double v : o.second_matrix) w.write_double(47, v);
    w.write_bool(290, o.first_flag);
    w.write_i16(70, o.first_byte);
    w.write_i16(71, o.second_byte);
    w.write_bool(292, o.second_flag);
    w.write_bool(293, o.third_flag);
    w.write_bool(294, o.fourth_flag);
    w.write_bool(295, o.fifth_flag);
    w.write_bool(296, o.sixth_flag);
    w.write_point3d(11, o.third_point);
    // The kind's own marker comes last, with no groups after it, so a new group of the shared part
    // has to be written above this line.
    return w.write_string(100, closing);
}

DxfResult<void> write_loft(SectionWriter& s, const SolidHistoryLoft& o) {
    StickyWriter& w = s.encoder();
    write_primitive(s, o.base, "AcDbShLoft");
    w.write_i32(90, o.first_number);
    w.write_i32(91, o.second_number);
    // Each list is led by its count, which is 0 for an empty list with no entity after it. The
    // lists use separate codes, 92 to 94 for the first and 95 to 97 for the second.
    w.write_i32(92, saturating_cast<std::int32_t>(o.first_entities.size()));
    for (const SolidHistoryEntity& e : o.first_entities) write_history_entity_dxf(s, 93, 94, &e);
    w.write_i32(95, saturating_cast<std::int32_t>(o.second_entities.size()));
    for (const SolidHistoryEntity& e : o.second_entities) write_history_entity_dxf(s, 96, 97, &e);
    // The path and the four draft values come from the loft's own path
    // record when it keeps one.
    const SolidHistoryLoftParameters* path = o.loft_parameters ? &*o.loft_parameters : nullptr;
    // The entity falls back to the operation's own when the path record holds none. The four reals
    // below do not follow that rule: they come from the path record whenever it exists, even if
    // its entity is missing.
    const SolidHistoryEntity* path_entity = path && path->entity ? &*path->entity : entity_of(o.entity);
    write_history_entity_dxf(s, 98, 99, path_entity);
    const SolidHistoryLoftOptions& p = o.options;
    // A number outside the 16-bit range is clamped rather than wrapped, so 40000 goes out as
    // 32767.
    w.write_i16(70, saturating_cast<std::int16_t>(p.number));
    w.write_double(41, path ? path->first_real : p.first_real);
    w.write_double(42, path ? path->second_real : p.second_real);
    w.write_double(43, path ? path->third_real : p.third_real);
    w.write_double(44, path ? path->fourth_real : p.fourth_real);
    const bool flags[] = {p.first_flag, p.second_flag, p.third_flag,   p.fourth_flag,
                          p.fifth_flag, p.sixth_flag,  p.seventh_flag, p.eighth_flag};
    // The position in the array fixes the code, from 290 for the first flag to 297 for the eighth;
    // reordering the array would change what the groups mean.
    for (std::int32_t i = 0; i < 8; ++i) w.write_bool(290 + i, flags[i]);
    return w.status();
}

// The payload's type picks the layout. op.kind matters just where two kinds share a payload: wedge
// and box, cone and cylinder, extrusion and sweep.
DxfResult<void> write_operation(SectionWriter& s, const SolidHistoryOperation& op) {
    StickyWriter& w = s.encoder();
    return std::visit(
        [&](const auto& o) -> DxfResult<void> {
            using T = std::decay_t<decltype(o)>;
            // An operation without a payload adds no groups here, but an error kept from earlier
            // writes is still handed back.
            if constexpr (std::is_same_v<T, std::monostate>) {
                return w.status();
            } else if constexpr (std::is_same_v<T, SolidHistoryBox>) {
                return write_primitive_groups(s, o, op.kind == Op::Wedge ? "AcDbShWedge" : "AcDbShBox");
            } else if constexpr (std::is_same_v<T, SolidHistorySphere>) {
                return write_primitive_groups(s, o, "AcDbShSphere");
            } else if constexpr (std::is_same_v<T, SolidHistoryCylinder>) {
                write_primitive_groups(s, o, "AcDbShCylinder");
                // A cone is written as a whole cylinder, marker and groups, and then gets its own
                // marker behind them.
                if (op.kind == Op::Cone) w.write_string(100, "AcDbShCone");
                return w.status();
            } else if constexpr (std::is_same_v<T, SolidHistoryPyramid>) {
                return write_primitive_groups(s, o, "AcDbShPyramid");
            } else if constexpr (std::is_same_v<T, SolidHistoryTorus>) {
                return write_primitive_groups(s, o, "AcDbShTorus");
            } else if constexpr (std::is_same_v<T, SolidHistoryBoolean>) {
                return write_node_groups(s, o, "AcDbShBoolean");
            } else if constexpr (std::is_same_v<T, SolidHistoryBrep>) {
                write_primitive(s, o.base, "AcDbShBrep");
                w.write_i32(90, o.first_number);
                w.write_i32(91, o.second_number);
                // This value is fixed and does not come from the model; it stands directly before
                // the ACIS data.
                w.write_i16(70, 1);
                return write_acis_data(w, o.acis);
            } else if constexpr (std::is_same_v<T, SolidHistoryFillet>) {
                return write_node_groups(s, o, "AcDbShFillet");
            } else if constexpr (std::is_same_v<T, SolidHistoryChamfer>) {
                return write_node_groups(s, o, "AcDbShChamfer");
            } else if constexpr (std::is_same_v<T, SolidHistorySweep>) {
                return write_sweep(s, o, op.kind == Op::Extrusion ? "AcDbShExtrusion" : "AcDbShSweep");
            } else if constexpr (std::is_same_v<T, SolidHistoryLoft>) {
                return write_loft(s, o);
            } else {
                // Stops the build when the variant gains a type that has no branch above, which
                // would otherwise be written as a revolve.
                static_assert(std::is_same_v<T, SolidHistoryRevolve>);
                write_primitive(s, o.base, "AcDbShRevolve");
                w.write_i32(90, o.first_number);
                // The group writer works on the same StickyWriter, so its pairs and the entity's
                // keep their order in the stream: axis, entity, angles.
                DynamicGroupWriter io{w};
                dynamic_block_groups::revolve_axis(io, o);
                write_history_entity_dxf(s, 92, 90, entity_of(o.entity));
                dynamic_block_groups::revolve_angles(io, o);
                return w.status();
            }
        },
        op.payload);
}

DxfResult<void> write_evaluation_graph(StickyWriter& w, const BlockEvaluationGraph& g) {
    w.write_string(100, "AcDbEvalGraph");
    w.write_i32(96, g.first_long);
    w.write_i32(97, g.second_long);
    for (const BlockEvaluationNode& n : g.nodes) {
        w.write_i32(91, n.first_long);
        w.write_i32(93, n.second_long);
        w.write_i32(95, n.third_long);
        w.write_handle(360, n.handle);
        // The four values share code 92, so a reader can tell them apart by position alone; their
        // order must stay.
        for (std::int32_t v : {n.fourth_long, n.fifth_long, n.sixth_long, n.seventh_long}) w.write_i32(92, v);
        // An unset flag leaves the group out, which keeps it distinct from a flag that is set to
        // false.
        if (n.optional_flag) w.write_bool(290, *n.optional_flag);
    }
    // Entry i is the code of the edge's value i, so the table needs an entry for each value. Codes
    // repeat: values 3 and 4 both go under 91, values 5 to 9 under 92, and position tells them
    // apart.
    static constexpr std::int32_t kEdgeCodes[] = {92, 93, 94, 91, 91, 92, 92, 92, 92, 92};
    for (const BlockEvaluationEdge& e : g.edges)
        for (std::size_t i = 0; i < e.longs.size(); ++i) w.write_i32(kEdgeCodes[i], e.longs[i]);
    return w.status();
}

}  // namespace

// An empty optional means that the payload is not one of the three kinds handled here and nothing
// was written. A filled one means the body was attempted, and the result inside may still hold an
// error.
std::optional<DxfResult<void>> write_solid_history_body(SectionWriter& s, const DynamicBlockData& d) {
    StickyWriter& w = s.encoder();
    if (const SolidHistory* h = std::get_if<SolidHistory>(&d.payload)) return write_walked(w, *h);
    if (const SolidHistoryOperation* op = std::get_if<SolidHistoryOperation>(&d.payload))
        return write_operation(s, *op);
    if (const BlockEvaluationGraph* g = std::get_if<BlockEvaluationGraph>(&d.payload))
        return write_evaluation_graph(w, *g);
    return std::nullopt;
}

}  // namespace plotwerk::io::dxf::writer
