// The records of a family document and the curves of its sketches.

#include "rvt/research/native_form_geometry.hpp"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "rvt/research/native_form_geometry_math.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/native_saved_mesh.hpp"
#include "rvt/research/native_symbol_cuts.hpp"

namespace rvt::research::native_form_geometry {

namespace {

// Collects the records of one family document and turns the curves of a sketch into checked 3D
// lines and arcs, which can then be projected onto a sketch plane. Records have to be inserted
// first, since insertion also builds the index from a sketch to its curves. Reading a sketch
// follows each curve record from its root to the driver and from there to the curve object. Points
// on a curve are addressed by t, from 0 at the start to 1 at the end. The first failure ends the
// reading of the whole sketch with a short message.
constexpr std::size_t kMaxSketchCurves = 4096;
constexpr double kTwoPi = 6.283185307179586;

// NaN and infinity are refused here, so coordinates and radii read through it are finite.
std::optional<double> finite_number(const Fv* v) noexcept {
    const auto d = v ? v->as_f64() : std::nullopt;
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return d;
}

}  // namespace

// Accepts a nested id or a plain one: {m_id: {m_id64: 42}} and {m_id: 42} both give 42. The inner
// "m_id" is read only when "m_id64" is absent, not when it holds something unusable.
std::optional<std::int64_t> identifier(const Fv* value) noexcept {
    const auto* o = value ? value->as_obj() : nullptr;
    const auto* id = o ? o->get("m_id") : nullptr;
    if (!id) return std::nullopt;
    if (const auto* inner = id->as_obj()) {
        const Fv* v = inner->get("m_id64");
        if (!v) v = inner->get("m_id");
        return native_graph_reads::integer(v);
    }
    return native_graph_reads::integer(id);
}

std::optional<Point3> triple(const Fv* value) noexcept {
    const auto* l = value ? value->as_list() : nullptr;
    if (!l || l->size() != 3) return std::nullopt;
    Point3 out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto d = finite_number(&(*l)[i]);
        if (!d) return std::nullopt;
        out[i] = *d;
    }
    return out;
}

std::expected<Curve3, std::string> read_curve(const GraphObject& object) {
    using R = std::expected<Curve3, std::string>;
    const auto fail = [](const char* text) { return R(std::unexpected(std::string(text))); };
    if (object.class_name == "GArc") {
        if (!object.value.as_obj()) return fail("arc centre");
        const auto c = triple(native_graph_reads::member(object, "m_center"));
        if (!c) return fail("arc centre");
        const auto x = triple(native_graph_reads::member(object, "m_xVec"));
        if (!x) return fail("arc x axis");
        const auto y = triple(native_graph_reads::member(object, "m_yVec"));
        if (!y) return fail("arc y axis");
        const auto r = finite_number(native_graph_reads::member(object, "m_radius"));
        if (!r || !(*r > 0.0)) return fail("arc radius");
        const auto range = native_symbol_cuts::point2(native_graph_reads::member(object, "m_endParams"));
        if (!range) return fail("arc angle range");
        double a0 = range->first, a1 = range->second;
        // Equal angles mean a full circle, so (0, 0) becomes 0 to 2 pi; otherwise the arc would
        // shrink to a point.
        if (std::abs(a1 - a0) < 1e-9) a1 = a0 + kTwoPi;
        // The comparisons are negated so that NaN is refused too. The span may exceed a full turn
        // by 1e-9 for rounding.
        if (!(std::abs(a0) <= 1e6) || !(std::abs(a1) <= 1e6) || !(std::abs(a1 - a0) <= 6.283185308179586))
            return fail("arc angle range");
        // Unit axes at right angles are what make centre + radius (x cos t + y sin t) a circle.
        // Length is tested on its square.
        if (!(std::abs(dot(*x, *x) - 1) < 1e-6) || !(std::abs(dot(*y, *y) - 1) < 1e-6) || !(std::abs(dot(*x, *y)) <= 1e-6))
            return fail("arc axes not orthonormal");
        return Curve3{Curve3::Arc{*c, *x, *y, *r, a0, a1}};
    }
    if (object.class_name == "GLine") {
        if (!object.value.as_obj()) return fail("line origin");
        const auto o = triple(native_graph_reads::member(object, "m_origin"));
        if (!o) return fail("line origin");
        const auto d = triple(native_graph_reads::member(object, "m_dirVec"));
        if (!d) return fail("line direction");
        const auto range = native_symbol_cuts::point2(native_graph_reads::member(object, "m_endParams"));
        if (!range) return fail("line parameter range");
        // The parameters count in lengths of the direction vector, which need not be a unit:
        // origin (1, 0, 0), direction (0, 2, 0) and range (0, 3) run to (1, 6, 0).
        return Curve3{Curve3::Line{add(*o, scale(*d, range->first)), add(*o, scale(*d, range->second))}};
    }
    return std::unexpected(fmt::format("unsupported curve class {}", object.class_name));
}

// The returned pointer refers into the graph, so the graph must outlive it and stay unchanged.
std::expected<std::pair<std::size_t, const GraphObject*>, std::string> linked_object(const ObjectGraph& graph,
                                                                                    std::size_t index,
                                                                                    std::string_view field) {
    const Fv* value = index < graph.objects.size() ? native_graph_reads::member(graph.objects[index], field) : nullptr;
    if (!value) return std::unexpected(fmt::format("missing {}", field));
    const auto* offset_value = value->as_obj() ? value->get("offset") : nullptr;
    const auto* offset = offset_value ? offset_value->as_u64() : nullptr;
    if (!offset) return std::unexpected(std::string("pointer offset"));
    // Exactly one edge must leave this object at this offset; with none or several the target
    // would be undefined or a matter of choice.
    std::size_t edges = 0;
    for (const auto& e : graph.edges)
        if (e.source == index && e.offset == *offset) ++edges;
    if (edges != 1) return std::unexpected(fmt::format("missing or ambiguous edge for {}", field));
    auto target = native_saved_mesh::pointer(graph, index, *value);
    if (!target)
        return std::unexpected(target.error().kind() == rvt::error::Kind::InvalidInput ? target.error().message()
                                                                                      : target.error().text());
    // A pointer that resolves to nothing is reported apart from one that cannot be resolved.
    if (!*target) return std::unexpected(fmt::format("null {}", field));
    if (**target >= graph.objects.size()) return std::unexpected(std::string("pointer target out of range"));
    return std::pair{**target, &graph.objects[**target]};
}

// The driver hangs off object 0, the root of the record. The returned index is the starting point
// for the next link, to the curve itself.
std::expected<std::pair<std::size_t, const GraphObject*>, std::string> curve_driver(const ObjectGraph& graph) {
    auto driver = linked_object(graph, 0, "m_pCurveDriver");
    if (!driver) return driver;
    if (driver->second->class_name != "CurveElemDriver") return std::unexpected(std::string("unsupported curve driver"));
    return driver;
}

// The angle runs linearly with t: for an arc from 0 to pi, t = 0.5 gives centre + radius y_axis.
Point2 Curve::point_at(double t) const noexcept {
    if (const auto* l = std::get_if<Line>(&kind))
        return {l->start[0] + t * (l->end[0] - l->start[0]), l->start[1] + t * (l->end[1] - l->start[1])};
    const auto& a = std::get<Arc>(kind);
    const double th = a.start_angle + t * (a.end_angle - a.start_angle);
    const double c = std::cos(th), s = std::sin(th);
    return {a.centre[0] + a.radius * (a.x_axis[0] * c + a.y_axis[0] * s),
            a.centre[1] + a.radius * (a.x_axis[1] * c + a.y_axis[1] * s)};
}

// The point at t of the result is the point at 1 - t of this curve. A reversed arc may therefore
// have its start angle above its end angle.
Curve Curve::reversed() const noexcept {
    if (const auto* l = std::get_if<Line>(&kind)) return Curve{Line{l->end, l->start}};
    auto a = std::get<Arc>(kind);
    std::swap(a.start_angle, a.end_angle);
    return Curve{a};
}

// A line reaches its extremes at its ends; an arc may also reach them in between. The result is a
// distance only when (dx, dy) has unit length.
std::pair<double, double> Curve::range_along(double dx, double dy) const noexcept {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    const auto take = [&](double v) {
        lo = std::fmin(lo, v);
        hi = std::fmax(hi, v);
    };
    if (const auto* l = std::get_if<Line>(&kind)) {
        take(l->start[0] * dx + l->start[1] * dy);
        take(l->end[0] * dx + l->end[1] * dy);
        return {lo, hi};
    }
    const auto& a = std::get<Arc>(kind);
    // Along (dx, dy) the arc reduces to v0 + x cos t + y sin t.
    const double v0 = a.centre[0] * dx + a.centre[1] * dy;
    const double x = a.radius * (a.x_axis[0] * dx + a.x_axis[1] * dy);
    const double y = a.radius * (a.y_axis[0] * dx + a.y_axis[1] * dy);
    const auto at = [&](double th) { return v0 + x * std::cos(th) + y * std::sin(th); };
    // Reversed arcs run downwards, so the angles are sorted before the search between them.
    const double a_lo = std::fmin(a.start_angle, a.end_angle), a_hi = std::fmax(a.start_angle, a.end_angle);
    take(at(a_lo));
    take(at(a_hi));
    // The value turns at w and at every multiple of pi from it. With radius 2, centre 0, standard
    // axes, direction (0, 1) and angles 0 to pi, w is pi / 2 and k = 0 is the only turn: it gives
    // 2, the ends give 0, so the range is 0 to 2.
    const double w = std::atan2(y, x);
    const double first = std::ceil((a_lo - w) / M_PI);
    // Turns alternate between highest and lowest, so the first few already hold both extremes; the
    // cap bounds the loop for very long angle ranges.
    const double last = std::fmin(first + 4, std::floor((a_hi - w) / M_PI));
    // An infinite k would never advance, so such bounds skip the loop.
    if (std::isfinite(first) && std::isfinite(last))
        for (double k = first; k <= last; k += 1.0) take(at(w + k * M_PI));
    return {lo, hi};
}

Point3 Curve3::point_at(double t) const noexcept {
    if (const auto* l = std::get_if<Line>(&kind)) return add(l->start, scale(sub(l->end, l->start), t));
    const auto& a = std::get<Arc>(kind);
    const double th = a.start_angle + t * (a.end_angle - a.start_angle);
    return add(a.centre, scale(add(scale(a.x_axis, std::cos(th)), scale(a.y_axis, std::sin(th))), a.radius));
}

std::expected<Curve, std::string> Curve3::to_plane(const SketchBasis& b) const {
    // The tolerance is a distance only if the normal has unit length.
    const auto on = [&](const Point3& p) { return std::abs(dot(b.normal, sub(p, b.origin))) <= 1e-5; };
    const auto local = [&](const Point3& p) { return Point2{dot(b.x, sub(p, b.origin)), dot(b.y, sub(p, b.origin))}; };
    if (const auto* l = std::get_if<Line>(&kind)) {
        if (!on(l->start) || !on(l->end)) return std::unexpected(std::string("line off the sketch plane"));
        return Curve{Curve::Line{local(l->start), local(l->end)}};
    }
    const auto& a = std::get<Arc>(kind);
    // A centre on the plane and two axes parallel to it keep the whole arc in the plane, so no
    // points along it need testing.
    if (!on(a.centre) || !(std::abs(dot(b.normal, a.x_axis)) <= 1e-5) || !(std::abs(dot(b.normal, a.y_axis)) <= 1e-5))
        return std::unexpected(std::string("arc off the sketch plane"));
    // Radius and angles carry over unchanged, which relies on b.x and b.y being orthonormal. The
    // axes are directions, so the plane's origin is subtracted from the centre only.
    return Curve{Curve::Arc{a.radius, a.start_angle, a.end_angle, local(a.centre), {dot(b.x, a.x_axis), dot(b.y, a.x_axis)},
                            {dot(b.x, a.y_axis), dot(b.y, a.y_axis)}}};
}

void FormDocument::insert(std::uint64_t id, ObjectGraph graph) {
    if (graph.objects.empty()) return;
    // This reference points into the graph and must not be used after the move at the end.
    const auto& root = graph.objects.front().class_name;
    if (root == "CurveElem") {
        // The first membership object decides the sketch. A curve without a usable group id is
        // still stored, but no sketch lists it.
        for (const auto& o : graph.objects) {
            if (o.class_name != "SketchMembership") continue;
            const auto group = identifier(native_graph_reads::member(o, "m_groupId"));
            // The check for a known id keeps a repeated record from listing its curve twice.
            if (group && *group >= 0 && !objects.contains(id))
                sketch_curve_ids[static_cast<std::uint64_t>(*group)].push_back(id);
            break;
        }
    } else if (root != "VarSketch" && root != "SketchPlane" && root != "ExtrusionElem" && root != "RevolutionElem") {
        return;
    }
    // Must come before the assignment, after which every id would look repeated.
    if (objects.contains(id)) repeated_ids.insert(id);
    objects.insert_or_assign(id, std::move(graph));
}

std::expected<std::vector<SketchCurve>, std::string> FormDocument::sketch_curves(std::uint64_t sketch_id) const {
    const auto it = sketch_curve_ids.find(sketch_id);
    if (it == sketch_curve_ids.end()) return std::unexpected(std::string("no curve record names the sketch"));
    // Refused before any curve is decoded, which bounds the work for one sketch.
    if (it->second.size() > kMaxSketchCurves) return std::unexpected(std::string("too many curves"));
    std::vector<SketchCurve> out;
    for (const auto id : it->second) {
        const auto record = objects.find(id);
        if (record == objects.end()) return std::unexpected(std::string("curve record absent"));
        const auto& graph = record->second;
        // The plane id is read from the root of the curve record, not from the curve object, and
        // is handed on with each curve.
        const auto plane = graph.objects.empty() ? std::nullopt : identifier(native_graph_reads::member(graph.objects.front(), "m_sketchPlaneId"));
        if (!plane || *plane < 1) return std::unexpected(std::string("curve without a sketch plane"));
        const auto driver = curve_driver(graph);
        if (!driver) return std::unexpected(driver.error());
        const auto curve = linked_object(graph, driver->first, "m_pCrv");
        if (!curve) return std::unexpected(curve.error());
        auto read = read_curve(*curve->second);
        if (!read) return std::unexpected(std::move(read.error()));
        // Curves come out in the order their records were inserted, not ordered as a chain.
        out.push_back(SketchCurve{std::move(*read), id, *plane});
    }
    return out;
}

}  // namespace rvt::research::native_form_geometry
