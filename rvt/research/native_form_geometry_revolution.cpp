// Revolution forms: a single convex sketch loop turned about an axis line
// of the same sketch; and the record walk of a family file's partitions.

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "rvt/field_names.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/native_family_forms.hpp"
#include "rvt/research/native_form_geometry.hpp"
#include "rvt/research/native_form_geometry_math.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::native_form_geometry {

namespace {

// Parameter ids of the two angles, which are compared in radians further down.
constexpr std::int64_t kStartAngle = -1001802;
constexpr std::int64_t kEndAngle = -1001803;
constexpr std::size_t kMaxPolygonPoints = 4096;

// Returns the bare error, which converts to whichever expected type the calling function returns.
std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace

namespace revolution {

// Demands exactly one object of the class: a second one is an error instead of being ignored. The
// pointer refers into the span passed in.
std::expected<const GraphObject*, std::string> one(std::span<const GraphObject> objects, std::string_view class_name) {
    const GraphObject* found = nullptr;
    for (const auto& o : objects) {
        if (o.class_name != class_name) continue;
        if (found) return fail(fmt::format("ambiguous {}", class_name));
        found = &o;
    }
    if (!found) return fail(fmt::format("missing {}", class_name));
    return found;
}

// A field that is absent or not boolean is an error and is not taken as false, so a form is not
// built on an unread flag.
std::expected<bool, std::string> flag(const Fv& value, std::string_view field) {
    const auto* v = value.as_obj() ? value.get(field) : nullptr;
    const bool* b = v ? v->as_bool() : nullptr;
    if (!b) return fail(fmt::format("missing boolean {}", field));
    return *b;
}

// Ids below 1 are refused here, which lets callers cast the result to an unsigned key without
// wrapping.
std::expected<std::int64_t, std::string> id_field(const Fv& value, std::string_view field) {
    const auto id = identifier(value.as_obj() ? value.get(field) : nullptr);
    if (!id || *id < 1) return fail(fmt::format("invalid {}", field));
    return *id;
}

// Turns the single loop into a counterclockwise convex polygon or explains why it cannot. Arcs are
// divided more finely than in profile(), into steps of at most pi/240, or 480 points for a full
// circle.
std::expected<std::vector<Point2>, std::string> Revolution::polygon(std::span<const Loop> loops) {
    if (loops.size() != 1) return fail("requires one profile loop");
    std::vector<Point2> points;
    for (const auto& c : loops.front().curves) {
        const auto* a = std::get_if<Curve::Arc>(&c.kind);
        if (!a) {
            if (points.size() + 1 > kMaxPolygonPoints) return fail("profile point budget");
            points.push_back(c.start_point());
            continue;
        }
        const double n = std::ceil(std::abs(a->end_angle - a->start_angle) / (M_PI / 240));
        // The test is made on the double before the cast, so a huge count or one that is not a
        // number cannot reach it. The subtraction does not wrap because the size is held at or
        // below the limit.
        if (!(n >= 1) || n > static_cast<double>(kMaxPolygonPoints - points.size())) return fail("profile point budget");
        const auto count = static_cast<std::size_t>(n);
        for (std::size_t k = 0; k < count; ++k)
            points.push_back(c.point_at(static_cast<double>(k) / static_cast<double>(count)));
    }
    if (points.size() < 3) return fail("degenerate profile polygon");
    for (const auto& p : points)
        if (!std::isfinite(p[0]) || !std::isfinite(p[1])) return fail("degenerate profile polygon");
    // The convexity test below expects the interior on the left of each edge, so a clockwise loop
    // is turned round first.
    if (Loop::signed_area(loops.front().curves) < 0) std::reverse(points.begin(), points.end());
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2 p = points[i], q = points[(i + 1) % n];
        const double ex = q[0] - p[0], ey = q[1] - p[1];
        // An edge without length has no direction, and the side test would accept it whatever the
        // shape.
        if (std::hypot(ex, ey) < 1e-10) return fail("zero-length profile edge");
        for (const auto& s : points)
            if (ex * (s[1] - p[1]) - ey * (s[0] - p[0]) < -1e-10) return fail("nonconvex or crossing profile unsupported");
    }
    return points;
}

}  // namespace revolution

// Follows the links from the form to its sketch and plane, reads the angles, then sorts the sketch
// curves into one axis and a profile. The profile is expressed in a frame built from the axis and
// has to pass the closure and convexity checks. Each unmet condition returns an error, including a
// cutting form, which extrusion() reports as a result of its own.
std::expected<revolution::Revolution, std::string> FormDocument::revolution(std::uint64_t id) const {
    using namespace revolution;
    const auto record = objects.find(id);
    if (record == objects.end()) return fail("no revolution record");
    const auto& graph = record->second;
    if (graph.objects.empty()) return fail("empty revolution record");
    const auto& root = graph.objects.front();
    if (root.class_name != "RevolutionElem") return fail("not a revolution");
    auto cutting = flag(root.value, "m_cutting");
    if (!cutting) return fail(std::move(cutting.error()));
    if (*cutting) return fail("void revolution unsupported");
    const auto sketch_id = id_field(root.value, field_names::sketchId);
    if (!sketch_id) return fail(sketch_id.error());
    const auto sketch = objects.find(static_cast<std::uint64_t>(*sketch_id));
    if (sketch == objects.end()) return fail("missing revolution sketch");
    const auto var_sketch = one(sketch->second.objects, "VarSketch");
    if (!var_sketch) return fail(var_sketch.error());
    // Both flags must be present and false, since the geometry below is built without applying a
    // flip.
    for (const char* name : {"m_flipXY", "m_flipZ"}) {
        const auto f = flag((*var_sketch)->value, name);
        if (!f) return fail(f.error());
        if (*f) return fail("flipped sketch unsupported");
    }
    const auto plane_id = id_field((*var_sketch)->value, field_names::sketchPlaneId);
    if (!plane_id) return fail(plane_id.error());
    const auto plane = objects.find(static_cast<std::uint64_t>(*plane_id));
    if (plane == objects.end()) return fail("missing sketch plane");
    const auto plane_object = one(plane->second.objects, "SketchPlane");
    if (!plane_object) return fail(plane_object.error());
    const auto plane_flip = flag((*plane_object)->value, "m_flipZ");
    if (!plane_flip) return fail(plane_flip.error());
    if (*plane_flip) return fail("flipped plane unsupported");

    const auto angles = one(graph.objects, "ParamValueSetDouble");
    if (!angles) return fail(angles.error());
    const auto* set = native_graph_reads::member(**angles, "m_paramSet");
    const auto* entries = set ? set->as_list() : nullptr;
    if (!entries) return fail("angle parameter set");
    std::optional<double> start, end;
    for (const auto& e : *entries) {
        const auto pid = identifier(e.get("m_paramId"));
        // An unreadable id differs from both constants and is skipped like an unrelated parameter.
        if (pid != kStartAngle && pid != kEndAngle) continue;
        const auto* v = e.get("m_value");
        const auto value = v ? v->as_f64() : std::nullopt;
        if (!value || !std::isfinite(*value)) return fail("invalid angle");
        auto& slot = pid == kStartAngle ? start : end;
        // A second entry for the same angle is an error, unlike parameter() for extrusions, where
        // the last one wins.
        if (slot) return fail("duplicate angle parameter");
        slot = *value;
    }
    if (!start) return fail("missing start angle");
    if (!end) return fail("missing end angle");
    // The upper limit lies 1e-12 above 2pi, so a full turn from 0 passes despite rounding. A range
    // such as 3pi/2 to 5pi/2 is refused although its sweep is half a turn, because the end exceeds
    // the limit. Equal angles are refused too.
    if (!(*end <= 6.283185307180586) || !(*start >= 0) || !(*start < *end)) return fail("unsupported angular range");

    auto curves = sketch_curves(static_cast<std::uint64_t>(*sketch_id));
    if (!curves) return fail(std::move(curves.error()));
    // Gathers the ids the result depends on; curve ids join in the loop, and the whole list is
    // checked for repeats afterwards.
    std::vector<std::uint64_t> referenced{id, static_cast<std::uint64_t>(*sketch_id), static_cast<std::uint64_t>(*plane_id)};
    Revolution out;
    out.id = id;
    out.sketch_id = *sketch_id;
    out.sketch_plane_id = *plane_id;
    std::optional<Curve3::Line> axis;
    // Points into the curves vector, which must therefore stay unchanged until the profile has
    // been mapped.
    std::vector<const Curve3*> profile_curves;
    for (const auto& c : *curves) {
        referenced.push_back(c.id);
        if (c.sketch_plane_id != *plane_id) return fail("curve plane mismatch");
        const auto curve_record = objects.find(c.id);
        if (curve_record == objects.end()) return fail("missing curve");
        const auto& cg = curve_record->second;
        const auto membership = one(cg.objects, "SketchMembership");
        if (!membership) return fail(membership.error());
        const auto group = id_field((*membership)->value, field_names::groupId);
        // Checks the link from the curve's side as well: its group must be the sketch that listed
        // it.
        if (!group || *group != *sketch_id) return fail("curve membership mismatch");
        const auto driver = curve_driver(cg);
        if (!driver) return fail(driver.error());
        const auto flipped = flag(driver->second->value, "m_flip");
        if (!flipped) return fail(flipped.error());
        if (*flipped) return fail("flipped curve unsupported");
        const auto data = one(cg.objects, "RevolutionCurveData");
        if (!data) return fail(data.error());
        const auto old_axis = flag((*data)->value, "m_bOldAxis");
        if (!old_axis) return fail(old_axis.error());
        if (*old_axis) return fail("old axis unsupported");
        const auto is_axis = flag((*data)->value, "m_axis");
        if (!is_axis) return fail(is_axis.error());
        // The marked line defines the axis and stays out of the profile. The checks above apply to
        // it as well, so a flipped axis line is refused.
        if (*is_axis) {
            const auto* line = std::get_if<Curve3::Line>(&c.curve.kind);
            if (!line) return fail("axis is not a line");
            if (axis) return fail("multiple axes");
            axis = *line;
            out.axis_id = c.id;
            continue;
        }
        // The curve object linked from the driver is looked up just to learn whether it is an arc,
        // as m_bFilled is required of GArc objects alone.
        const auto target = linked_object(cg, driver->first, "m_pCrv");
        if (!target) return fail(target.error());
        if (target->second->class_name == "GArc") {
            const auto filled = flag(target->second->value, "m_bFilled");
            if (!filled) return fail(filled.error());
            if (*filled) return fail("filled arc unsupported");
        }
        profile_curves.push_back(&c.curve);
        out.profile_curve_ids.push_back(c.id);
    }
    for (const auto r : referenced)
        if (repeated_ids.contains(r)) return fail("repeated referenced record");
    if (!axis) return fail("missing marked axis");
    const Vec3 along = sub(axis->end, axis->start);
    const double axis_length = length(along);
    // Comes before the division by the length, which would otherwise produce an unusable
    // direction.
    if (!std::isfinite(axis_length) || axis_length < 1e-6) return fail("degenerate axis");
    out.origin = axis->start;
    out.axis = scale(along, 1.0 / axis_length);
    if (profile_curves.empty()) return fail("empty revolution profile");
    const Vec3 to_start = sub(profile_curves.front()->point_at(0.0), axis->start);
    // Removes the part along the axis, leaving the perpendicular offset. With an axis along z
    // through the origin and a first point (3,0,5), the dot product is 5, r is (3,0,0) and the
    // radial direction (1,0,0).
    const Vec3 r = sub(to_start, scale(out.axis, dot(to_start, out.axis)));
    const double r_length = length(r);
    if (!std::isfinite(r_length) || r_length < 1e-6) return fail("profile touches axis");
    out.radial = scale(r, 1.0 / r_length);
    // In this frame the first coordinate is the distance from the axis and the second the position
    // along it, so the flat profile is a half section of the body.
    const SketchBasis basis{out.origin, out.radial, out.axis, cross(out.radial, out.axis)};
    std::vector<Curve> flat;
    for (const auto* c : profile_curves) {
        auto mapped = c->to_plane(basis);
        if (!mapped) return fail(std::move(mapped.error()));
        flat.push_back(*mapped);
    }
    for (const auto& c : flat) {
        // The radial direction points to the side of the first curve's start, so a value at or
        // below zero means that a curve reaches the axis or the other side. The whole range is
        // tested because an arc can bulge past its end points.
        const double lowest = c.range_along(1, 0).first;
        if (!std::isfinite(lowest) || !(lowest > 1e-6)) return fail("profile crosses axis or opposite half-plane");
    }
    auto loops = assemble_loops(flat);
    if (!loops) return fail(std::move(loops.error()));
    // assemble_loops appends a line when it closes a gap, so a count above the input shows a
    // repair, which is not accepted here.
    if (loops->size() != 1 || loops->front().curves.size() != flat.size())
        return fail("requires one closed loop without repaired gaps");
    const auto& chain = loops->front().curves;
    // Inner joints need their own test: assemble_loops tolerates 1e-4 there without adding a
    // curve, while this form requires 1e-9. The modulo also covers the joint from last to first.
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const Point2 e = chain[i].end_point(), s = chain[(i + 1) % chain.size()].start_point();
        if (!(std::hypot(e[0] - s[0], e[1] - s[1]) <= 1e-9)) return fail("profile curves do not meet without repaired gaps");
    }
    auto made = profile(std::move(*loops));
    if (!made) return fail(std::move(made.error()));
    // Called for its checks; the points themselves are not kept, and the result carries the
    // profile with its true arcs.
    auto polygon = Revolution::polygon(made->loops);
    if (!polygon) return fail(std::move(polygon.error()));
    out.sketch_profile = std::move(*made);
    out.start_angle = *start;
    out.end_angle = *end;
    return out;
}

// Hands the records of plain groups to the visitor, stream by stream, and counts what it met. An
// error from the group walk or the visitor ends the walk, and the counts gathered so far are then
// not returned.
std::expected<WalkSummary, rvt::error::Error> walk(RevitFile& file, const Document& document, const WalkVisitor& visit) {
    WalkSummary summary;
    for (const auto& stream : document.streams) {
        auto walked = native_family_forms::walk_stream_groups(
            file, document.registry, stream,
            [&](const native_segments::GroupHeader& header, std::span<const std::byte> bytes,
                std::optional<std::uint64_t>) -> std::expected<void, rvt::error::Error> {
                // Groups with a content key are counted but not opened, and the key is tested
                // before the channel, so they count on other channels too.
                if (header.content_key) {
                    ++summary.keyed_groups;
                    return {};
                }
                // Groups outside channels 101 to 103 are passed over without touching a counter.
                if (header.channel < 101 || header.channel > 103) return {};
                ++summary.plain_groups;
                const auto records = native_document::group_records(header, bytes, document.release);
                if (!records) {
                    // A group that cannot be split into records is counted and skipped, so one
                    // unreadable group does not stop the rest.
                    ++summary.unsplit_groups;
                    return {};
                }
                for (const auto& r : *records) {
                    ++summary.records;
                    // A view into the group's bytes, not a copy.
                    const auto body = bytes.subspan(r.body_start, r.body_end - r.body_start);
                    std::optional<std::string_view> name;
                    // The first two bytes, read as little-endian, are looked up in the registry. A
                    // body shorter than that or an unknown tag leaves the name empty, and the
                    // visitor still receives the record.
                    if (const auto tag = body.size() >= 2 ? support::read_le_at<std::uint16_t>(body, 0) : std::nullopt)
                        if (const auto* c = document.registry.by_tag(*tag)) name = c->name;
                    if (auto v = visit(r.element_id, body, name); !v) return v;
                }
                return {};
            });
        if (!walked) return std::unexpected(walked.error());
    }
    return summary;
}

}  // namespace rvt::research::native_form_geometry
