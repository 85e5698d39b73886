// Extrusion forms rebuilt from their sketches, and their comparison with a
// triangle mesh of the same body.

#include <algorithm>
#include <cmath>
#include <limits>

#include "rvt/research/native_form_geometry.hpp"
#include "rvt/research/native_form_geometry_math.hpp"
#include "rvt/research/native_graph_reads.hpp"

namespace rvt::research::native_form_geometry {

namespace {

// Parameter ids that extrusion() passes to parameter(): the two offsets are looked up in
// ParamValueSetDouble objects and the visibility in ParamValueSetInt.
constexpr std::int64_t kStartOffset = -1001800;
constexpr std::int64_t kEndOffset = -1001801;
constexpr std::int64_t kVisibility = -1006205;

// Takes the first match in graph order, so later objects of the same class are ignored. The
// pointer refers into the graph and lives no longer than it does; null means the class is absent.
const GraphObject* first_of(const ObjectGraph& graph, std::string_view class_name) noexcept {
    for (const auto& o : graph.objects)
        if (o.class_name == class_name) return &o;
    return nullptr;
}

// The last value of a parameter in the parameter sets of one class; an entry
// whose value does not read clears it.
template <typename T, typename Read>
std::optional<T> parameter(const ObjectGraph& graph, std::string_view set_class, std::int64_t id, Read read) {
    std::optional<T> out;
    for (const auto& o : graph.objects) {
        if (o.class_name != set_class) continue;
        const auto* set = native_graph_reads::member(o, "m_paramSet");
        const auto* entries = set ? set->as_list() : nullptr;
        if (!entries) continue;
        for (const auto& e : *entries) {
            if (!e.as_obj()) continue;
            const auto* pid = e.get("m_paramId");
            const auto* value = e.get("m_value");
            // An id that does not read compares unequal and the entry is skipped. An entry without
            // m_value is skipped too and leaves an earlier value standing, whereas one whose value
            // fails to read resets out to empty.
            if (!pid || !value || identifier(pid) != id) continue;
            out = read(*value);
        }
    }
    return out;
}

Refusal refuse(std::string text) { return Refusal{std::move(text)}; }

}  // namespace

// Reads the root, helper, offsets, sketch curves and plane in turn, and stops at the first one
// that does not fit with a refusal naming it. VoidForm and SwitchedOff are returned after those
// reads, so a cutting or hidden extrusion with a broken sketch is still a refusal. What remains is
// turned into a plane frame, flat curves, loops and a profile.
ExtrusionOutcome FormDocument::extrusion(std::uint64_t id) const {
    const auto record = objects.find(id);
    if (record == objects.end()) return refuse("no extrusion record");
    const auto& graph = record->second;
    if (graph.objects.empty()) return refuse("empty graph");
    const auto& root = graph.objects.front();
    if (root.class_name != "ExtrusionElem") return refuse(root.class_name + " is not an extrusion");
    const auto* cutting_value = native_graph_reads::member(root, "m_cutting");
    const bool* cutting = cutting_value ? cutting_value->as_bool() : nullptr;
    if (!cutting) return refuse("no m_cutting");
    const auto* helper = first_of(graph, "ExtrusionElemExtrusionHelper");
    if (!helper) return refuse("no extrusion helper");
    const auto sketch = identifier(native_graph_reads::member(*helper, "m_sketchId"));
    // Refusing ids below 1 keeps the later cast to an unsigned key from wrapping a negative number
    // into a huge one.
    if (!sketch || *sketch < 1) return refuse("no sketch id");

    const auto as_number = [](const Fv& v) { return v.as_f64(); };
    const auto start = parameter<double>(graph, "ParamValueSetDouble", kStartOffset, as_number);
    const auto end = parameter<double>(graph, "ParamValueSetDouble", kEndOffset, as_number);
    const auto visibility = parameter<std::int64_t>(graph, "ParamValueSetInt", kVisibility,
                                                   [](const Fv& v) { return native_graph_reads::integer(&v); });
    // parameter() gives an empty result both when the offset is absent and when its last entry is
    // unreadable, so neither case falls back to zero.
    if (!start || !std::isfinite(*start)) return refuse("no start offset");
    if (!end || !std::isfinite(*end)) return refuse("no end offset");

    auto curves = sketch_curves(static_cast<std::uint64_t>(*sketch));
    if (!curves) return refuse(std::move(curves.error()));
    std::set<std::int64_t> planes;
    for (const auto& c : *curves) planes.insert(c.sketch_plane_id);
    // The curves are mapped with one frame, so they must share one plane. An empty curve list also
    // fails here, which keeps the dereference of begin() below valid.
    if (planes.size() != 1) return refuse("curves on several sketch planes");
    const auto plane_id = static_cast<std::uint64_t>(*planes.begin());
    const auto plane = objects.find(plane_id);
    if (plane == objects.end()) return refuse("sketch plane record absent");
    const auto* trf = first_of(plane->second, "Trf");
    if (!trf) return refuse("sketch plane has no transform");
    const auto* matrix = native_graph_reads::member(*trf, "m_3x3");
    const auto* rows = matrix ? matrix->as_list() : nullptr;
    if (!rows || rows->size() != 3) return refuse("transform matrix");
    // Holds the matrix row by row as stored; the axes are taken from its columns further down.
    std::array<Point3, 3> r{};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto row = triple(&(*rows)[k]);
        if (!row) return refuse("transform row");
        r[k] = *row;
    }
    const auto origin = triple(native_graph_reads::member(*trf, "m_or"));
    if (!origin) return refuse("transform origin");
    // May stay null without a refusal, because the flag matters just for a down-facing plane that
    // is not flipped; that case is checked once the normal is known.
    const auto* always_value = native_graph_reads::member(root, "m_alwaysRefPlaneNorm");
    const bool* always = always_value ? always_value->as_bool() : nullptr;
    // The flip is read from the first object of the plane record, not from the Trf object that
    // supplied the matrix.
    const auto* flip_value = plane->second.objects.empty() ? nullptr : native_graph_reads::member(plane->second.objects.front(), "m_flipZ");
    const bool* flipped = flip_value ? flip_value->as_bool() : nullptr;
    if (!flipped) return refuse("sketch plane flip not read");

    // Tested before visibility, so a cutting form that is also switched off is reported as a void.
    if (*cutting) return VoidForm{};
    // A missing or unreadable visibility counts as visible; an explicit zero is what switches the
    // form off.
    if (visibility && *visibility == 0) return SwitchedOff{};

    // The axes are the matrix columns. Rows (1,0,0), (0,0,-1), (0,1,0) give x = (1,0,0), y =
    // (0,0,1) and n = (0,-1,0).
    const Point3 x{r[0][0], r[1][0], r[2][0]};
    const Point3 y{r[0][1], r[1][1], r[2][1]};
    Point3 n{r[0][2], r[1][2], r[2][2]};
    // Kept from before the sign change below, so the three tests all judge the stored normal.
    const double nz = n[2];
    if (nz > 0.999 && *flipped) return refuse("up-facing sketch plane that is flipped");
    if (nz < -0.999 && !*flipped && !always) return refuse("down-facing sketch plane whose m_alwaysRefPlaneNorm is not read");
    // Only n is negated, while x and y stay: the outline keeps its place and the offsets run the
    // other way. With n = (0,0,-1), no flip and the flag false, n becomes (0,0,1) and offsets 0 to
    // 3 rise. The condition is a single "or", so a flipped down-facing plane is turned once, not
    // twice.
    if (*flipped || (nz < -0.999 && always && !*always)) n = scale(n, -1.0);
    // Handedness is not tested, so the mirrored frame left by negating n passes. Unit length
    // matters because offsets and sketch distances are used as lengths along these axes.
    if (!orthonormal(x, y, n, 1e-6)) return refuse("sketch plane frame is not orthonormal");

    const SketchBasis basis{*origin, x, y, n};
    std::vector<Curve> flat;
    std::vector<std::uint64_t> used{id, plane_id};
    for (const auto& c : *curves) {
        auto mapped = c.curve.to_plane(basis);
        if (!mapped) return refuse(std::move(mapped.error()));
        flat.push_back(*mapped);
        used.push_back(c.id);
    }
    auto loops = assemble_loops(flat);
    if (!loops) return refuse(std::move(loops.error()));
    auto made = profile(std::move(*loops));
    if (!made) return refuse(std::move(made.error()));
    // Sorting the offsets guarantees start <= end: 3 and -1 become -1 and 3. mesh_agreement relies
    // on this for a depth that is not negative.
    ExtrusionSolid solid{std::move(*made), *origin, x, y, n, std::min(*start, *end), std::max(*start, *end)};
    return BuiltExtrusion{std::move(solid), std::move(used)};
}

namespace {

constexpr std::size_t kMaxTriangles = 50'000;
// Limits two products in mesh_agreement: points times outline pieces, which is refused when
// larger, and samples times triangles, which is thinned by a stride instead.
constexpr std::uint64_t kWork = 2'000'000;
constexpr std::size_t kCurveSteps = 12;
constexpr std::size_t kGrid = 16;

double plus(double v) noexcept { return v > 0 ? v : 0; }

// Distance from a point to a triangle, through the closest point by the
// vertex, edge and face regions; infinite when it cannot be normalised.
double triangle_distance(const Point3& p, const Point3& a, const Point3& b, const Point3& c) noexcept {
    const Vec3 ab = sub(b, a), ac = sub(c, a), ap = sub(p, a);
    const double d1 = dot(ab, ap), d2 = dot(ac, ap);
    // Both projections are non-positive, so vertex a is the closest point. The tests at b and c
    // work the same way, and the order matters because the edge tests assume the vertex regions
    // have been ruled out.
    if (d1 <= 0 && d2 <= 0) return length(ap);
    const Vec3 bp = sub(p, b);
    const double d3 = dot(ab, bp), d4 = dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return length(bp);
    const double vc = d1 * d4 - d3 * d2;
    // d1 - d3 equals the squared length of ab, so the quotient is the position along the edge. For
    // a = (0,0,0), b = (4,0,0), c = (0,4,0) and p = (1,-2,0), d1 = 4 and d3 = -12 give 4/16, the
    // point (1,0,0) and distance 2.
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return length(sub(p, add(a, scale(ab, d1 / (d1 - d3)))));
    const Vec3 cp = sub(p, c);
    const double d5 = dot(ab, cp), d6 = dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return length(cp);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return length(sub(p, add(a, scale(ac, d2 / (d2 - d6)))));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return length(sub(p, add(b, scale(sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))))));
    // va, vb and vc are proportional to the barycentric weights. They sum to zero for a triangle
    // without area, and the infinite result then loses to other triangles in the caller's fmin.
    const double denom = 1.0 / (va + vb + vc);
    if (!std::isfinite(denom)) return std::numeric_limits<double>::infinity();
    const double v = vb * denom, w = vc * denom;
    return length(sub(p, add(a, add(scale(ab, v), scale(ac, w)))));
}

// Numbers the sample points of one solid so that the caller can step through them without storing
// them. It holds pointers to the solid and its curves, so the solid must outlive the plan and stay
// in place.
struct SurfacePlan {
    std::vector<const Curve*> curves;
    std::vector<Point2> inside;
    const ExtrusionSolid* solid = nullptr;
    // 39 is 13 curve parameters (0 to kCurveSteps) times 3 heights. It is written out here and in
    // sample(), so it has to change together with kCurveSteps.
    std::size_t count() const noexcept { return 39 * curves.size() + 2 * inside.size(); }
    Point3 sample(std::size_t k) const noexcept {
        Point2 uv;
        double h;
        if (k < 39 * curves.size()) {
            const std::size_t r = k % 39;
            // The integer division r / 3 picks the parameter and r % 3 the height. Index 44 is
            // curve 1 with r = 5: parameter 1/12 at the end height.
            uv = curves[k / 39]->point_at(static_cast<double>(r / 3) / static_cast<double>(kCurveSteps));
            h = r % 3 == 0 ? solid->start : r % 3 == 1 ? (solid->start + solid->end) / 2 : solid->end;
        } else {
            // After the side samples come pairs on the two caps: even indices lie on the start
            // face, odd ones on the end face.
            const std::size_t j = k - 39 * curves.size();
            uv = inside[j / 2];
            h = j % 2 == 0 ? solid->start : solid->end;
        }
        return add(solid->origin, add(add(scale(solid->x_axis, uv[0]), scale(solid->y_axis, uv[1])), scale(solid->normal, h)));
    }
};

SurfacePlan plan_of(const ExtrusionSolid& solid) {
    SurfacePlan plan;
    plan.solid = &solid;
    for (const auto& loop : solid.sketch_profile.loops)
        for (const auto& c : loop.curves) plan.curves.push_back(&c);
    double ulo = std::numeric_limits<double>::infinity(), uhi = -ulo, vlo = ulo, vhi = -ulo;
    for (const auto* c : plan.curves) {
        const auto [a, b] = c->range_along(1, 0);
        const auto [e, f] = c->range_along(0, 1);
        ulo = std::fmin(ulo, a);
        uhi = std::fmax(uhi, b);
        vlo = std::fmin(vlo, e);
        vhi = std::fmax(vhi, f);
    }
    for (std::size_t i = 0; i < kGrid; ++i)
        for (std::size_t j = 0; j < kGrid; ++j) {
            // Points sit at cell centres, so a range of 0 to 16 is sampled at 0.5, 1.5 up to 15.5
            // and not on the bounding box itself.
            const Point2 p{ulo + (uhi - ulo) * (static_cast<double>(i) + 0.5) / kGrid,
                           vlo + (vhi - vlo) * (static_cast<double>(j) + 0.5) / kGrid};
            // The sign is positive in holes, so they get no cap samples. A thin outline may miss
            // the whole grid; its caps are then sampled along their rims alone.
            if (solid.sketch_profile.signed_distance(p) < 0) plan.inside.push_back(p);
        }
    return plan;
}

}  // namespace

// Measures both directions, since one alone can miss a difference: mesh vertices against the
// solids, then solid samples against the mesh. An empty result means the input was unusable or too
// large to compare, not that the shapes disagree.
std::optional<MeshAgreement> mesh_agreement(std::span<const ExtrusionSolid> solids, std::span<const Point3> points,
                                            std::span<const Triangle> triangles) {
    if (triangles.empty() || triangles.size() > kMaxTriangles || points.empty() || solids.empty()) return std::nullopt;
    for (const auto& t : triangles)
        for (const auto i : t)
            if (i >= points.size()) return std::nullopt;
    MeshAgreement out;
    double mesh_volume = 0.0;
    // Sums signed tetrahedra from the coordinate origin, which gives the volume of a closed mesh
    // with consistent winding. The absolute value taken afterwards makes inward and outward
    // winding equal.
    for (const auto& t : triangles) mesh_volume += dot(points[t[0]], cross(points[t[1]], points[t[2]])) / 6.0;
    out.enclosed_volume = std::abs(mesh_volume);
    double solid_volume = 0.0;
    std::uint64_t work = 0;
    for (const auto& s : solids) {
        const double depth = s.end - s.start;
        solid_volume += s.sketch_profile.area * depth;
        double arcs = 0.0;
        for (const auto& loop : s.sketch_profile.loops)
            for (const auto& c : loop.curves) {
                if (const auto* a = std::get_if<Curve::Arc>(&c.kind)) arcs += a->radius * std::abs(a->end_angle - a->start_angle);
                ++work;
            }
        // A thin circular segment has about two thirds of chord times height as its area; here the
        // height is 0.001 and the arc length stands in for the chord. Radius 3 through half a turn
        // at depth 2 allows about 0.0126, and straight outlines add nothing.
        out.volume_allowance += arcs * 2.0 / 3.0 * 0.001 * depth;
        for (const auto& p : s.sketch_profile.polygons) work += p.size();
    }
    if (work == 0) work = 1;
    // The division comes first so that the product cannot overflow. With work = 300, 6666 points
    // pass and 6667 are refused.
    if (points.size() > kWork / work || points.size() * work > kWork) return std::nullopt;

    for (const auto& p : points) {
        double nearest = std::numeric_limits<double>::infinity();
        for (const auto& s : solids) {
            const Vec3 d = sub(p, s.origin);
            const double u = dot(s.x_axis, d), v = dot(s.y_axis, d), h = dot(s.normal, d);
            const double d2 = s.sketch_profile.signed_distance({u, v});
            // Signed distance to the slab between the two offsets, negative inside. For offsets 0
            // and 2, a height of 3 gives |3 - 1| - 1 = 1.
            const double dz = std::abs(h - (s.start + s.end) / 2) - (s.end - s.start) / 2;
            const double a = std::fmax(d2, dz);
            // Inside the solid the nearer of outline and caps decides. Outside, the positive parts
            // combine as a right triangle, which covers points beyond a rim.
            const double signed_distance = a <= 0 ? a : std::hypot(plus(d2), plus(dz));
            // The absolute value makes a vertex deep inside a solid count as a deviation, just
            // like one outside.
            nearest = std::fmin(nearest, std::abs(signed_distance));
        }
        out.mesh_to_form = std::fmax(out.mesh_to_form, nearest);
    }

    std::vector<SurfacePlan> plans;
    std::size_t total = 0;
    for (const auto& s : solids) {
        plans.push_back(plan_of(s));
        total += plans.back().count();
    }
    // 1000 triangles allow 2000 samples; 50,000 would allow 40, which is raised to 50.
    const std::size_t budget = std::clamp<std::size_t>(kWork / triangles.size(), 50, 4000);
    const std::size_t stride = std::max<std::size_t>(total / budget, 1);
    std::size_t plan = 0, base = 0;
    // plan and base carry over between steps because k only grows; base is the index of the
    // current plan's first sample. A stride may pass over several small plans, hence the inner
    // loop.
    for (std::size_t k = 0; k < total; k += stride) {
        while (k - base >= plans[plan].count()) base += plans[plan++].count();
        const Point3 q = plans[plan].sample(k - base);
        double nearest = std::numeric_limits<double>::infinity();
        for (const auto& t : triangles) nearest = std::fmin(nearest, triangle_distance(q, points[t[0]], points[t[1]], points[t[2]]));
        out.form_to_mesh = std::fmax(out.form_to_mesh, nearest);
    }
    // Signed: positive when the forms hold more volume than the mesh encloses.
    out.volume_difference = solid_volume - out.enclosed_volume;
    return out;
}

}  // namespace rvt::research::native_form_geometry
