/*
 * Converts the ACIS solids of drawing entities into STEP text. solids() reads a model for each
 * entity, and a Writer walks it from body through lump, shell, face, loop and edge down to
 * vertices, curves and surfaces. Entities are written bottom-up: each method appends the lines it
 * depends on, then its own, and returns a number for its caller to refer to. The Writer appends to
 * a StepText shared by several solids, while its caches belong to one document. A part that cannot
 * be expressed gives nothing, and the caller decides whether to leave it out or give up the solid.
 */
#include "plotwerk/entities/acis_step.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <numbers>

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>

#include "plotwerk/document.hpp"
#include "plotwerk/entities/acis/spline.hpp"
#include "plotwerk/entities/entity.hpp"
#include "plotwerk/entities/solid_passes.hpp"

namespace plotwerk::acis_step {

namespace {

using acis::SatRecord;
using acis::SatToken;

// The most control points one B-spline curve or surface may have.
constexpr std::uint64_t kMaxControlPoints = 1000000;
// With 40 converted solids the result is three texts, holding 16, 16 and 8.
constexpr std::size_t kSolidsPerText = 16;

bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A direction of length one, when the vector is finite and not zero.
std::optional<Vector3> unit(Vector3 v) {
    // The length is tested as well as the components, because squaring large finite components can
    // overflow. Writing the test as !(l > 0) also rejects a length that is not a number.
    const double l = v.length();
    if (!finite(v) || !(l > 0) || !std::isfinite(l)) return std::nullopt;
    return v / l;
}

// The part of r across z, of length one; a reference too close to the
// axis is replaced by a coordinate axis that is not.
std::optional<Vector3> across(Vector3 z, Vector3 r) {
    // z must have length one, or the projection is wrong. With z = (0,0,1) and r = (3,0,4) the
    // remainder is (3,0,0), and the result is (1,0,0). The limit is relative to the length of r,
    // so small models are not taken for degenerate ones.
    Vector3 x = r - z * r.dot(z);
    const double l = x.length();
    if (l > std::max(r.length(), 1e-300) * 1e-9 && std::isfinite(l)) return x / l;
    // The X axis serves unless z lies close to it, in which case Y does, so the projection here
    // cannot shrink to nothing for a unit z.
    const Vector3 f = std::fabs(z.x) < 0.9 ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
    return unit(f - z * f.dot(z));
}

// Each component falls back on its own, so a record with one missing number still yields a vector
// made of what it has.
Vector3 numbers(const SatRecord& r, std::size_t first, Vector3 fallback) {
    return {r.token_float(first).value_or(fallback.x), r.token_float(first + 1).value_or(fallback.y),
            r.token_float(first + 2).value_or(fallback.z)};
}

// A missing token or one of another kind reads as the null pointer -1. record() maps that to
// nullptr, so callers can follow a slot without checking the token count first.
std::int32_t pointer_at(const SatRecord& r, std::size_t i) {
    if (i >= r.tokens.size() || r.tokens[i].kind != SatToken::Kind::Pointer) return -1;
    return r.tokens[i].pointer_index();
}

const char* truth(bool b) { return b ? ".T." : ".F."; }

std::string reals(std::span<const double> values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        out += real(values[i]);
    }
    return out;
}

std::string integers(std::span<const std::uint64_t> values) { return fmt::format("{}", fmt::join(values, ",")); }

// euclidean() divides by the weight, so this test must pass before any control point is converted.
// A weight of zero, below zero or not finite fails it.
bool weights_valid(std::span<const acis::HomogeneousPoint> points) {
    return std::all_of(points.begin(), points.end(), [](const auto& p) { return p[3] > 0 && std::isfinite(p[3]); });
}
// Decides between the plain and the rational B-spline form. Weights within 1e-12 of one count as
// one, so rounding noise does not force the longer form.
bool any_weighted(std::span<const acis::HomogeneousPoint> points) {
    return std::any_of(points.begin(), points.end(), [](const auto& p) { return std::fabs(p[3] - 1) > 1e-12; });
}
Vector3 euclidean(const acis::HomogeneousPoint& p) { return Vector3{p[0], p[1], p[2]} / p[3]; }

}  // namespace

std::string real(double value) {
    // Callers pass finite values only; anything else would not be a STEP
    // real, so it is written as zero rather than as a word.
    if (!std::isfinite(value)) return "0.0";
    char buf[64];
    const double a = std::fabs(value);
    // This range prints in plain notation, and zero is included because it has no useful exponent.
    // A STEP real needs a decimal point, so 3 becomes "3.0".
    if (value == 0 || (a >= 1e-4 && a < 1e16)) {
        auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        std::string s(buf, r.ptr);
        if (s.find('.') == std::string::npos) s += ".0";
        return s;
    }
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
    const std::size_t e = text.find('e');
    std::string mantissa(text.substr(0, e));
    // The point is needed here too: 1e20 becomes "1.E20" and 2.5e-7 becomes "2.5E-7". Reading the
    // exponent as an integer drops its leading zeros and its plus sign.
    if (mantissa.find('.') == std::string::npos) mantissa += '.';
    std::string_view exponent = text.substr(e + 1);
    const bool negative = exponent.front() == '-';
    if (exponent.front() == '-' || exponent.front() == '+') exponent.remove_prefix(1);
    int digits = 0;
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), digits);
    return fmt::format("{}E{}{}", mantissa, negative ? "-" : "", digits);
}

// Makes a list of references: 20 and 21 give "#20,#21". The caller adds the parentheses, and an
// empty span gives an empty string.
std::string list(std::span<const std::uint64_t> numbers) {
    std::string out;
    for (std::size_t i = 0; i < numbers.size(); ++i) fmt::format_to(std::back_inserter(out), "{}#{}", i ? "," : "", numbers[i]);
    return out;
}

// Turns a full knot vector into distinct values with counts: 0,0,0,1,2,2,2 gives knots 0,1,2 and
// multiplicities 3,1,3. Equality is exact, so nearly equal knots stay apart. A decreasing or
// non-finite knot gives nothing, as does a vector with fewer than two distinct values, which would
// span no interval.
std::optional<KnotRuns> knots_and_multiplicities(std::span<const double> knots) {
    KnotRuns runs;
    for (double k : knots) {
        if (!std::isfinite(k)) return std::nullopt;
        if (!runs.knots.empty()) {
            if (k < runs.knots.back()) return std::nullopt;
            if (k == runs.knots.back()) {
                ++runs.multiplicities.back();
                continue;
            }
        }
        runs.knots.push_back(k);
        runs.multiplicities.push_back(1);
    }
    if (runs.knots.size() < 2) return std::nullopt;
    return runs;
}

Writer::Writer(const acis::SatDocument& doc, StepText& out) : doc_(doc), out_(out), placement_(doc.placement()) {
    // The scale is replaced by its effective value once, so the code that multiplies radii by it
    // never meets a zero or non-finite scale.
    placement_.scale = placement_.effective_scale();
    const Vector3 a = placement_.x_axis, b = placement_.y_axis, c = placement_.z_axis;
    const double det = a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
    // A negative determinant, or a negative scale, turns a right-handed frame into a left-handed
    // one. With axes (-1,0,0), (0,1,0), (0,0,1) and scale 10 the product is -10, so the placement
    // mirrors. curve() needs this for the running direction of circles and ellipses.
    mirrored_ = placement_.scale * det < 0;
    // The first record of each index is the one its pointers name.
    for (const SatRecord& r : doc.records) by_index_.try_emplace(r.index, &r);
}

const SatRecord* Writer::record(std::int32_t index) const {
    if (index < 0) return nullptr;
    auto it = by_index_.find(index);
    return it == by_index_.end() ? nullptr : it->second;
}

const SatRecord* Writer::target(const SatRecord& r, std::size_t i) const { return record(pointer_at(r, i)); }

// Follows the pointer in token slot next from record to record. It ends at a null or unknown
// index, a record of another kind, the length limit or an index already visited. The last case is
// what closes a ring: coedges 5, 6, 7 and back to 5 give three records. A start of -1 gives an
// empty list.
std::vector<const SatRecord*> Writer::chain(std::int32_t start, std::string_view kind, std::size_t next) const {
    std::vector<const SatRecord*> out;
    absl::flat_hash_set<std::int32_t> seen;
    for (std::int32_t i = start; out.size() < kMaxChain;) {
        const SatRecord* r = record(i);
        if (!r || !r->is_kind(kind) || !seen.insert(i).second) break;
        out.push_back(r);
        i = pointer_at(*r, next);
    }
    return out;
}

std::uint64_t Writer::add(std::string_view entity) {
    const std::uint64_t n = out_.next++;
    // Beyond the limit a number is still handed out but no line is written, so later lines may
    // refer to an entity that does not exist. Callers must therefore test overflowed() before
    // keeping the text.
    if (written_ >= kMaxSolidEntities) {
        overflowed_ = true;
        return n;
    }
    ++written_;
    fmt::format_to(std::back_inserter(out_.lines), "#{}={};\n", n, entity);
    return n;
}

// Takes a position in the coordinates of the model and applies the placement here. Callers must
// not place it beforehand, or the transform would count twice.
std::optional<std::uint64_t> Writer::point(Vector3 position) {
    const Vector3 p = placement_.place(position);
    if (!finite(p)) return std::nullopt;
    return add(fmt::format("CARTESIAN_POINT('',({},{},{}))", real(p.x), real(p.y), real(p.z)));
}

// Writes the vector as given: unlike point(), it applies no transform, so the caller passes a
// direction already mapped and of length one.
std::uint64_t Writer::direction(Vector3 d) {
    return add(fmt::format("DIRECTION('',({},{},{}))", real(d.x), real(d.y), real(d.z)));
}

// The origin is in model coordinates, while axis and reference must already be mapped, with axis
// of length one. The reference need not be perpendicular, since across() corrects it. Both checks
// come before the directions are written, so a failure leaves no stray direction lines.
std::optional<std::uint64_t> Writer::axes(Vector3 origin, Vector3 axis, Vector3 reference) {
    const auto x = across(axis, reference);
    if (!x) return std::nullopt;
    const auto o = point(origin);
    if (!o) return std::nullopt;
    const std::uint64_t z = direction(axis);
    const std::uint64_t r = direction(*x);
    return add(fmt::format("AXIS2_PLACEMENT_3D('',#{},#{},#{})", *o, z, r));
}

std::optional<std::uint64_t> Writer::vertex(std::int32_t index) {
    const SatRecord* v = record(index);
    if (!v) return std::nullopt;
    // Edges that meet at a vertex must refer to the same VERTEX_POINT, or the STEP edges would not
    // be joined. The cache ensures that for one document.
    if (auto it = vertices_.find(index); it != vertices_.end()) return it->second;
    if (!v->is_kind("vertex")) return std::nullopt;
    // The vertex's point: the first point record among its pointers after
    // the leading one (the one before it names the edge).
    const SatRecord* p = nullptr;
    for (std::size_t i = 1; i < v->tokens.size() && !p; ++i) {
        const SatRecord* t = target(*v, i);
        if (t && t->is_kind("point")) p = t;
    }
    if (!p || p->name != "point") return std::nullopt;
    const auto at = point(numbers(*p, 1, {}));
    if (!at) return std::nullopt;
    const std::uint64_t n = add(fmt::format("VERTEX_POINT('',#{})", *at));
    vertices_.emplace(index, n);
    return n;
}

// Handles a torus whose tube radius exceeds its ring radius, so that the tube circle crosses the
// axis. It cuts the circle to the arc on the outer side of the axis and revolves that arc. The
// returned flag is set for a negative tube radius, as for an ordinary torus.
std::optional<std::pair<std::uint64_t, bool>> Writer::spindle(const SatRecord& torus) {
    const acis::SatTorusSurface view{torus};
    const auto axis = unit(map_direction(view.normal()));
    if (!axis) return std::nullopt;
    const auto u = across(*axis, map_direction(view.u_direction()));
    if (!u) return std::nullopt;
    const double s = std::fabs(placement_.scale);
    const double raw_major = torus.token_float(7).value_or(1.0);
    const double major = s * raw_major;
    const double minor = s * torus.token_float(8).value_or(0.5);
    // A point of the tube circle at angle t lies major + |minor| * cos(t) from the axis, which
    // reaches zero at this angle. With major 1 and minor 2 it is acos(-0.5), about 2.094, so the
    // arc runs from -2.094 to 2.094.
    const double angle = std::acos(-major / std::fabs(minor));
    if (!(angle > 0 && angle < std::numbers::pi)) return std::nullopt;
    const Vector3 centre = view.center();
    // The centre stays in model coordinates, so it is offset by the unscaled radius; axes() scales
    // it through point(). Using major here would apply the scale twice.
    const Vector3 profile_centre = centre + view.u_direction().normalized() * raw_major;
    const auto place = axes(profile_centre, u->cross(*axis), *u);
    // The normal u x axis makes the second direction of the circle's plane run along the axis. The
    // arc then lies in a plane containing the axis, and angle zero points away from it.
    if (!place) return std::nullopt;
    const std::uint64_t circle = add(fmt::format("CIRCLE('',#{},{})", *place, real(std::fabs(minor))));
    const std::uint64_t trimmed =
        add(fmt::format("TRIMMED_CURVE('',#{},(PARAMETER_VALUE({})),(PARAMETER_VALUE({})),.T.,.PARAMETER.)", circle,
                        real(-angle), real(angle)));
    const auto origin = point(centre);
    if (!origin) return std::nullopt;
    const std::uint64_t d = direction(*axis);
    const std::uint64_t a1 = add(fmt::format("AXIS1_PLACEMENT('',#{},#{})", *origin, d));
    return std::pair{add(fmt::format("SURFACE_OF_REVOLUTION('',#{},#{})", trimmed, a1)), minor < 0};
}

// Covers cylinders, circular cones and elliptical cylinders, chosen by ratio and sine. An
// elliptical cone, with a ratio other than one and a sine that is not near zero, gives nothing.
// The base radius is the length of the mapped major vector rather than a number of its own.
std::optional<Writer::Written> Writer::cone(const SatRecord& r) {
    const Vector3 centre = numbers(r, 1, {});
    const auto axis = unit(map_direction(numbers(r, 4, {})));
    const Vector3 m = map_direction(numbers(r, 7, {}));
    const double radius = m.length();
    const double ratio = r.token_float(10).value_or(1.0);
    const double sine = r.token_float(13).value_or(0.0);
    const double cosine = r.token_float(14).value_or(1.0);
    if (!axis || !(radius > 0) || !finite(m) || !std::isfinite(sine) || !std::isfinite(cosine)) return std::nullopt;
    const bool flag = cosine < 0;
    if (std::fabs(ratio - 1) <= 1e-9) {
        if (std::fabs(sine) < 1e-12) {
            const auto p = axes(centre, *axis, m);
            if (!p) return std::nullopt;
            return Written{add(fmt::format("CYLINDRICAL_SURFACE('',#{},{})", *p, real(radius))), flag};
        }
        const double slope = sine / cosine;
        // The STEP cone widens along its axis with a positive half angle, so a narrowing cone gets
        // the opposite axis. Sine -0.6 and cosine 0.8 give slope -0.75: the axis is turned round
        // and the angle is atan(0.75), about 0.6435.
        const auto p = axes(centre, slope > 0 ? *axis : -*axis, m);
        if (!p) return std::nullopt;
        return Written{
            add(fmt::format("CONICAL_SURFACE('',#{},{},{})", *p, real(radius), real(std::atan(std::fabs(slope))))),
            flag};
    }
    if (!(std::fabs(sine) < 1e-12) || !(ratio > 0) || !std::isnormal(ratio)) return std::nullopt;
    // The longer semi-axis is put first and the reference direction follows it. With radius 2 and
    // ratio 3 the longer one, 6, lies along axis x m, so the ellipse is written with 6 and 2 and
    // that reference.
    const bool narrow = ratio < 1;
    const auto p = axes(centre, *axis, narrow ? m : axis->cross(m));
    if (!p) return std::nullopt;
    const double first = narrow ? radius : ratio * radius, second = narrow ? ratio * radius : radius;
    const std::uint64_t ellipse = add(fmt::format("ELLIPSE('',#{},{},{})", *p, real(first), real(second)));
    // The elliptical cylinder is written as its ellipse swept along the axis; the vector gives the
    // direction of the sweep.
    const std::uint64_t d = direction(*axis);
    const std::uint64_t v = add(fmt::format("VECTOR('',#{},1.)", d));
    return Written{add(fmt::format("SURFACE_OF_LINEAR_EXTRUSION('',#{},#{})", ellipse, v)), flag};
}

std::optional<Writer::Written> Writer::spline_surface(const SatRecord& r) {
    // The definition is looked for in the record's own tokens first. If that yields nothing, the
    // record may hold a numbered reference to a definition, which is fetched from the document.
    std::optional<acis::SatBSplineSurface> data = acis::decode_spline_definition(doc_, r.tokens);
    if (!data)
        if (auto n = acis::subtype_reference(r.tokens))
            if (auto sub = doc_.subtype_tokens(static_cast<std::size_t>(*n)))
                data = acis::decode_spline_definition(doc_, *sub);
    if (!data) return std::nullopt;
    const std::uint64_t nu = data->u_count, nv = data->v_count;
    std::uint64_t count = 0;
    // The product is checked for overflow because 2^32 by 2^32 would wrap to 0 and agree with an
    // empty list. After this test the indexing below stays inside control_points.
    if (__builtin_mul_overflow(nu, nv, &count) || count != data->control_points.size() || count > kMaxControlPoints)
        return std::nullopt;
    // Each direction needs count + degree + 1 knots: 4 points of degree 3 need 8. An empty knot
    // list makes size() - 1 wrap to the largest value, which the sum does not match, so it is
    // refused as well.
    if (data->u_degree == 0 || data->v_degree == 0 || nu + data->u_degree != data->u_knots.size() - 1 ||
        nv + data->v_degree != data->v_knots.size() - 1)
        return std::nullopt;
    const auto u = knots_and_multiplicities(data->u_knots), v = knots_and_multiplicities(data->v_knots);
    if (!u || !v || !weights_valid(data->control_points)) return std::nullopt;
    const bool rational = any_weighted(data->control_points);
    std::string rows, weights;
    std::vector<std::uint64_t> row;
    std::vector<double> row_weights;
    for (std::uint64_t i = 0; i < nu; ++i) {
        row.clear();
        row_weights.clear();
        for (std::uint64_t k = 0; k < nv; ++k) {
            // The points are stored with u running fastest, while STEP wants one row per u value
            // with v running inside it. With nu = 4, the point at i = 1, k = 2 is number 9.
            const acis::HomogeneousPoint& cp = data->control_points[i + k * nu];
            const auto n = point(euclidean(cp));
            if (!n) return std::nullopt;
            row.push_back(*n);
            row_weights.push_back(cp[3]);
        }
        fmt::format_to(std::back_inserter(rows), "{}({})", i ? "," : "", list(row));
        fmt::format_to(std::back_inserter(weights), "{}({})", i ? "," : "", reals(row_weights));
    }
    // Both forms take the same four lists in this order: multiplicities of u and v, then knots of
    // u and v.
    const std::string knots = fmt::format("({}),({}),({}),({})", integers(u->multiplicities),
                                          integers(v->multiplicities), reals(u->knots), reals(v->knots));
    const bool flag = acis::SatSplineSurface{r}.sense() == acis::Sense::Reversed;
    if (!rational)
        return Written{add(fmt::format("B_SPLINE_SURFACE_WITH_KNOTS('',{},{},({}),.UNSPECIFIED.,.F.,.F.,.F.,{},"
                                       ".UNSPECIFIED.)",
                                       data->u_degree, data->v_degree, rows, knots)),
                       flag};
    return Written{
        add(fmt::format("(BOUNDED_SURFACE()B_SPLINE_SURFACE({},{},({}),.UNSPECIFIED.,.F.,.F.,.F.)"
                        "B_SPLINE_SURFACE_WITH_KNOTS({},.UNSPECIFIED.)GEOMETRIC_REPRESENTATION_ITEM()"
                        "RATIONAL_B_SPLINE_SURFACE(({}))REPRESENTATION_ITEM('')SURFACE())",
                        data->u_degree, data->v_degree, rows, knots, weights)),
        flag};
}

// Chooses the STEP surface by the record name and returns its number with a flag. The flag is true
// when the written surface faces against the record's own, which face() combines with the face's
// sense. Radii held as plain numbers are multiplied by the size of the scale, while directions go
// through map_direction().
std::optional<Writer::Written> Writer::surface(const SatRecord& r) {
    const double s = std::fabs(placement_.scale);
    if (r.name == "plane-surface") {
        const auto axis = unit(map_direction(numbers(r, 4, {})));
        if (!axis) return std::nullopt;
        const auto p = axes(numbers(r, 1, {}), *axis, map_direction(numbers(r, 7, {})));
        if (!p) return std::nullopt;
        return Written{add(fmt::format("PLANE('',#{})", *p)), false};
    }
    if (r.name == "cone-surface") return cone(r);
    if (r.name == "sphere-surface") {
        const acis::SatSphereSurface view{r};
        const auto axis = unit(map_direction(view.pole()));
        const double radius = s * r.token_float(4).value_or(1.0);
        if (!axis || !std::isfinite(radius) || radius == 0) return std::nullopt;
        const auto p = axes(numbers(r, 1, {}), *axis, map_direction(view.u_direction()));
        if (!p) return std::nullopt;
        // The written radius must be positive, so the sign moves into the flag: a radius of -5 at
        // scale 1 becomes a sphere of 5 with the flag set.
        return Written{add(fmt::format("SPHERICAL_SURFACE('',#{},{})", *p, real(std::fabs(radius)))), radius < 0};
    }
    if (r.name == "torus-surface") {
        const double major = s * r.token_float(7).value_or(1.0);
        const double minor = s * r.token_float(8).value_or(0.5);
        if (!std::isfinite(major) || !std::isfinite(minor) || minor == 0) return std::nullopt;
        // TOROIDAL_SURFACE is used when the tube does not cross the axis. Equal radii still take
        // that path, because the comparison is strict.
        if (std::fabs(minor) > std::fabs(major)) {
            const auto sp = spindle(r);
            if (!sp) return std::nullopt;
            return Written{sp->first, sp->second};
        }
        const acis::SatTorusSurface view{r};
        const auto axis = unit(map_direction(view.normal()));
        if (!(major > 0) || !axis) return std::nullopt;
        const auto p = axes(view.center(), *axis, map_direction(view.u_direction()));
        if (!p) return std::nullopt;
        return Written{
            add(fmt::format("TOROIDAL_SURFACE('',#{},{},{})", *p, real(major), real(std::fabs(minor)))), minor < 0};
    }
    if (acis::SatSplineSurface::from_record(r)) return spline_surface(r);
    return std::nullopt;
}

std::optional<std::uint64_t> Writer::spline_curve(const SatRecord& r) {
    const auto view = acis::SatIntCurve::from_record(r);
    if (!view) return std::nullopt;
    auto data = view->bspline_in(doc_);
    if (!data) return std::nullopt;
    std::vector<acis::HomogeneousPoint>& points = data->control_points;
    std::vector<double>& knots = data->knots;
    // The same count rule as for surfaces holds here, and it also ensures that knots is not empty
    // before front() and back() are used below.
    if (data->degree == 0 || points.size() > kMaxControlPoints || data->degree + points.size() != knots.size() - 1)
        return std::nullopt;
    if (r.token_sense(1) == acis::Sense::Reversed) {
        std::reverse(points.begin(), points.end());
        // Reversing a curve mirrors its knots within their range as well as its points. Knots
        // 0,0,1,3,3 have the sum 3 and become 0,0,2,3,3, which is ascending again, as the run
        // count below requires.
        const double sum = knots.front() + knots.back();
        std::reverse(knots.begin(), knots.end());
        for (double& k : knots) k = sum - k;
    }
    const auto runs = knots_and_multiplicities(knots);
    if (!runs || !weights_valid(points)) return std::nullopt;
    std::vector<std::uint64_t> numbers;
    std::vector<double> weights;
    for (const acis::HomogeneousPoint& p : points) {
        const auto n = point(euclidean(p));
        if (!n) return std::nullopt;
        numbers.push_back(*n);
        weights.push_back(p[3]);
    }
    if (!any_weighted(points))
        return add(fmt::format("B_SPLINE_CURVE_WITH_KNOTS('',{},({}),.UNSPECIFIED.,.F.,.F.,({}),({}),.UNSPECIFIED.)",
                               data->degree, list(numbers), integers(runs->multiplicities), reals(runs->knots)));
    return add(fmt::format("(BOUNDED_CURVE()B_SPLINE_CURVE({},({}),.UNSPECIFIED.,.F.,.F.)B_SPLINE_CURVE_WITH_KNOTS(({}),"
                           "({}),.UNSPECIFIED.)CURVE()GEOMETRIC_REPRESENTATION_ITEM()RATIONAL_B_SPLINE_CURVE(({}))"
                           "REPRESENTATION_ITEM(''))",
                           data->degree, list(numbers), integers(runs->multiplicities), reals(runs->knots),
                           reals(weights)));
}

// Returns the curve's number and whether it runs against the record's own direction. A line, being
// fixed by a mapped direction, keeps its direction under a mirroring placement. A reversed spline
// is already turned round in spline_curve(), so its flag stays false.
std::optional<Writer::Written> Writer::curve(const SatRecord& r) {
    if (r.name == "straight-curve") {
        const auto d = unit(map_direction(numbers(r, 4, {})));
        if (!d) return std::nullopt;
        const auto root = point(numbers(r, 1, {}));
        if (!root) return std::nullopt;
        const std::uint64_t dir = direction(*d);
        const std::uint64_t v = add(fmt::format("VECTOR('',#{},1.)", dir));
        return Written{add(fmt::format("LINE('',#{},#{})", *root, v)), false};
    }
    if (r.name == "ellipse-curve") {
        const auto axis = unit(map_direction(numbers(r, 4, {})));
        const Vector3 m = map_direction(numbers(r, 7, {}));
        const double radius = m.length();
        const double ratio = r.token_float(10).value_or(1.0);
        if (!axis || !finite(m) || !(radius > 0) || !(ratio > 0) || !std::isnormal(ratio)) return std::nullopt;
        const auto p = axes(numbers(r, 1, {}), *axis, m);
        if (!p) return std::nullopt;
        // The circle or ellipse turns counter-clockwise about the mapped axis. A mirroring
        // placement reverses the turning of the original, hence the flag mirrored_.
        if (std::fabs(ratio - 1) < 1e-12)
            return Written{add(fmt::format("CIRCLE('',#{},{})", *p, real(radius))), mirrored_};
        return Written{add(fmt::format("ELLIPSE('',#{},{},{})", *p, real(radius), real(ratio * radius))), mirrored_};
    }
    if (auto n = spline_curve(r)) return Written{*n, false};
    return std::nullopt;
}

// Returns the EDGE_CURVE of an edge record and writes it on first use. It needs both vertices and
// the curve. Neighbouring faces reach the same edge through their own coedges and must get the
// same number, which is how the shell stays connected.
std::optional<std::uint64_t> Writer::edge(std::int32_t index) {
    if (auto it = edges_.find(index); it != edges_.end()) return it->second;
    std::optional<std::uint64_t> result;
    const SatRecord* e = record(index);
    if (e && e->is_kind("edge") && e->tokens.size() >= 7) {
        const auto start = vertex(pointer_at(*e, 1));
        const auto end = vertex(pointer_at(*e, 3));
        std::optional<Written> c;
        const std::int32_t ci = pointer_at(*e, 6);
        if (const SatRecord* cr = record(ci)) {
            if (auto it = curves_.find(ci); it != curves_.end()) {
                c = it->second;
            } else {
                c = curve(*cr);
                // A curve that could not be written is remembered too, so other edges on it do not
                // try again.
                curves_.emplace(ci, c);
            }
        }
        if (start && end && c) {
            const bool reversed = acis::SatEdge{*e}.sense() == acis::Sense::Reversed;
            // The last value says whether edge and curve run the same way. Two reversals cancel:
            // flag and reversed both true give .T., as do both false, while a difference gives .F.
            result = add(fmt::format("EDGE_CURVE('',#{},#{},#{},{})", *start, *end, c->number, truth(c->flag == reversed)));
        }
    }
    edges_.emplace(index, result);
    return result;
}

std::optional<std::uint64_t> Writer::loop(const SatRecord& l) {
    std::vector<std::uint64_t> oriented;
    // The coedges form a ring through slot 1, and chain() stops when it comes back to the first.
    // Their order is kept, since it is the order of the edges round the loop.
    for (const SatRecord* co : chain(pointer_at(l, 2), "coedge", 1)) {
        if (co->tokens.size() < 5) continue;
        const auto e = edge(pointer_at(*co, 4));
        if (!e) continue;
        bool reversed = false;
        if (co->tokens.size() > 5) {
            // The sense may be stored as a number or as text. A number other than zero means
            // reversed; otherwise the word "reversed" decides.
            if (auto v = co->tokens[5].as_integer()) reversed = *v != 0;
            else reversed = co->token_string(5) == std::optional<std::string>("reversed");
        }
        oriented.push_back(add(fmt::format("ORIENTED_EDGE('',*,*,#{},{})", *e, truth(!reversed))));
    }
    if (oriented.empty()) return std::nullopt;
    const std::uint64_t loop = add(fmt::format("EDGE_LOOP('',({}))", list(oriented)));
    // The number returned is that of the FACE_BOUND, not of the EDGE_LOOP, because face() lists
    // bounds.
    return add(fmt::format("FACE_BOUND('',#{},.T.)", loop));
}

// Writes a face as its surface with its bounds. The result is cached under the record index, a
// failure included, so a second visit neither repeats lines nor retries. The surface comes first
// because without one the loops would be written for nothing.
std::optional<std::uint64_t> Writer::face(const SatRecord& f) {
    if (auto it = faces_.find(f.index); it != faces_.end()) return it->second;
    std::optional<std::uint64_t> result;
    const SatRecord* s = f.tokens.size() >= 6 ? target(f, 5) : nullptr;
    std::optional<Written> surf;
    if (s && s->is_kind("surface")) surf = surface(*s);
    if (surf) {
        std::vector<std::uint64_t> bounds;
        for (const SatRecord* l : chain(pointer_at(f, 2), "loop", 1)) {
            std::optional<std::uint64_t> bound;
            if (auto it = loops_.find(l->index); it != loops_.end()) {
                bound = it->second;
            } else {
                bound = loop(*l);
                loops_.emplace(l->index, bound);
            }
            if (bound) bounds.push_back(*bound);
        }
        // A sphere or torus is closed and can be a face without any edge, so an empty bound list
        // is accepted for these two. Other surfaces extend without limit or have a border and need
        // at least one bound.
        if (!bounds.empty() || s->name == "sphere-surface" || s->name == "torus-surface") {
            const bool reversed = acis::sense_from_str(f.token_string(6).value_or("")) == acis::Sense::Reversed;
            // As for edges, the surface flag and the face's sense cancel: a sphere with negative
            // radius on a reversed face gives .T.
            result = add(fmt::format("ADVANCED_FACE('',({}),#{},{})", list(bounds), surf->number,
                                     truth(surf->flag == reversed)));
        }
    }
    faces_.emplace(f.index, result);
    return result;
}

}  // namespace plotwerk::acis_step

namespace plotwerk::acis_step {

namespace {

// The entities fixed here use numbers up to 15, so the numbering in StepText must start above
// that. The product lines written later refer to #3, #4 and #9 by number, so those must keep their
// meaning. Lengths are in millimetres and angles in radians.
constexpr std::string_view kHeader =
    "ISO-10303-21;\n"
    "HEADER;\n"
    "FILE_DESCRIPTION(('ACIS solids'),'2;1');\n"
    "FILE_NAME('solids','',(''),(''),'skelvane-dwg','','');\n"
    "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\n"
    "ENDSEC;\n"
    "DATA;\n"
    "#1=APPLICATION_CONTEXT('core data for automotive mechanical design processes');\n"
    "#2=APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#1);\n"
    "#3=PRODUCT_CONTEXT('',#1,'mechanical');\n"
    "#4=PRODUCT_DEFINITION_CONTEXT('part definition',#1,'design');\n"
    "#9=(GEOMETRIC_REPRESENTATION_CONTEXT(3)GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#14))"
    "GLOBAL_UNIT_ASSIGNED_CONTEXT((#12,#13,#15))REPRESENTATION_CONTEXT('',''));\n"
    "#12=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
    "#13=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n"
    "#14=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-06),#12,'distance_accuracy_value','');\n"
    "#15=(NAMED_UNIT(*)SI_UNIT($,.STERADIAN.)SOLID_ANGLE_UNIT());\n";
constexpr std::string_view kFooter = "ENDSEC;\nEND-ISO-10303-21;\n";

struct Candidate {
    const AcisData* data = nullptr;
    std::string_view kind;
};

// Maps an entity to its ACIS data and the text that goes into its PRODUCT line. Other entity types
// give a null data pointer, which solids() skips without counting them. The pointer refers into
// the entity, which must stay alive while it is used.
Candidate candidate(const EntityType& e) {
    if (const auto* s = e.get_if<Solid3D>()) return {&s->acis_data, ""};
    if (const auto* b = e.get_if<Body>()) return {&b->acis_data, "sheet"};
    if (const auto* s = e.get_if<Surface>()) return {&s->acis_data, "sheet"};
    return {};
}

// The B-rep numbers of one solid's shells, or nothing when the solid is
// given up; faces that could not be written are counted.
std::optional<std::vector<std::uint64_t>> breps(Writer& w, const acis::SatDocument& doc, std::uint64_t& left_out) {
    std::vector<std::uint64_t> out;
    // Walks each body down to its faces: slot 1 of the body leads to the lumps, slot 2 of a lump
    // to the shells, slot 3 of a shell to the faces. Each shell with at least one written face
    // becomes a B-rep of its own.
    for (const SatRecord* body : doc.bodies()) {
        if (body->tokens.size() < 2 || body->tokens[1].kind != SatToken::Kind::Pointer) continue;
        for (const SatRecord* lump : w.chain(body->tokens[1].pointer_index(), "lump", 1)) {
            for (const SatRecord* shell : w.chain(pointer_at(*lump, 2), "shell", 1)) {
                std::vector<std::uint64_t> faces;
                for (const SatRecord* f : w.chain(pointer_at(*shell, 3), "face", 1)) {
                    if (faces.size() > kMaxChain - 1) return std::nullopt;
                    if (auto n = w.face(*f)) faces.push_back(*n);
                    else ++left_out;
                    // Once the entity limit is passed, numbers may have no line behind them, so
                    // the walk stops here instead of going through the remaining faces.
                    if (w.overflowed()) return std::nullopt;
                }
                if (faces.empty()) continue;
                const std::uint64_t closed = w.add(fmt::format("CLOSED_SHELL('',({}))", list(faces)));
                out.push_back(w.add(fmt::format("MANIFOLD_SOLID_BREP('',#{})", closed)));
            }
        }
    }
    if (w.overflowed()) return std::nullopt;
    return out;
}

}  // namespace

// Converts the entities in order and sorts them by outcome: converted and empty collect handles,
// unreadable is a count. Null entities and those without ACIS data appear in none of them. A solid
// is empty when its model has no face record, and unreadable when there is no model, no B-rep came
// out or the entity limit was passed.
Solids solids(std::span<const SharedEntity> entities) {
    Solids result;
    StepText text;
    std::size_t in_text = 0;
    auto finish = [&] {
        result.steps.push_back(fmt::format("{}{}{}", kHeader, text.lines, kFooter));
        // A new StepText restarts the numbering, so each text is a complete file with its own
        // references.
        text = StepText{};
        in_text = 0;
    };
    for (const SharedEntity& e : entities) {
        if (!e) continue;
        const Candidate c = candidate(*e);
        if (!c.data) continue;
        // The handle in upper-case hexadecimal names the solid in the results and in its PRODUCT
        // line: 255 gives "FF".
        const std::string id = fmt::format("{:X}", e->common().handle.value);
        const auto doc = solid_model(*c.data);
        if (!doc) {
            ++result.unreadable;
            continue;
        }
        if (std::none_of(doc->records.begin(), doc->records.end(), [](const SatRecord& r) { return r.is_kind("face"); })) {
            result.empty.push_back(id);
            continue;
        }
        // A solid that gives no B-rep leaves no trace in the text.
        const std::size_t length = text.lines.size();
        const std::uint64_t next = text.next;
        // Text is only appended while a solid is written, so cutting back to the old length
        // removes its lines and leaves earlier solids intact. The counter goes back with it, and
        // the next solid reuses the numbers.
        auto give_up = [&] {
            text.lines.resize(length);
            text.next = next;
            ++result.unreadable;
        };
        // Each solid needs its own Writer, because the caches are keyed by record indices that
        // have meaning in one document only.
        Writer w(*doc, text);
        std::uint64_t left_out = 0;
        const auto shells = breps(w, *doc, left_out);
        if (!shells || shells->empty()) {
            give_up();
            continue;
        }
        const std::uint64_t product = w.add(fmt::format("PRODUCT('{0}','{0}','{1}',(#3))", id, c.kind));
        const std::uint64_t formation = w.add(fmt::format("PRODUCT_DEFINITION_FORMATION('','',#{})", product));
        const std::uint64_t definition = w.add(fmt::format("PRODUCT_DEFINITION('design','',#{},#4)", formation));
        const std::uint64_t shape = w.add(fmt::format("PRODUCT_DEFINITION_SHAPE('','',#{})", definition));
        const std::uint64_t rep = w.add(fmt::format("ADVANCED_BREP_SHAPE_REPRESENTATION('',({}),#9)", list(*shells)));
        w.add(fmt::format("SHAPE_DEFINITION_REPRESENTATION(#{},#{})", shape, rep));
        // The product lines count towards the limit too, so the test is repeated after them.
        if (w.overflowed()) {
            give_up();
            continue;
        }
        // Faces left out are added only now, so a solid that was given up does not contribute to
        // the total.
        result.faces_left_out += left_out;
        result.converted.push_back(id);
        if (++in_text == kSolidsPerText) finish();
    }
    // Writes out the last, partly filled text. With no converted solid pending there is nothing to
    // close, so no empty STEP file is produced.
    if (in_text > 0) finish();
    return result;
}

}  // namespace plotwerk::acis_step
