/*
 * Rebuilds the sketched profile of extrusion roofs from sketch-line records and stores it as
 * fields on the decoded elements. attach_extrusion_roofs drives it: records are grouped by roof,
 * the sketch plane gives the axis, splines and lines are flattened and joined into one top curve,
 * and the type's layer widths give the underside. The outcome has to fit the roof's recorded box
 * before anything is written, so a doubtful roof keeps its fields as they were.
 * roof_extrusion_from_fields turns the fields back into curves. The horizontal coordinate u is the
 * axis the roof does not run along.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/roof_extrusion.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/element_record_plan_profiles.hpp"
#include "rvt/research/partition_compound_structure.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/roof_steps.hpp"
#include "rvt/research/partition_schema_mvp/roofs.hpp"
#include "rvt/research/partition_schema_mvp/slab_profiles.hpp"
#include "rvt/research/partition_sketch_lists.hpp"
#include "rvt/research/partition_type_records.hpp"
#include "support/saturating_cast.hpp"

namespace rvt::research::partition_schema_mvp::roofs {

namespace {

namespace ba = partition_beam_axes;
using ba::Point3;

// Slack for the box tests, so that a point on a face of the box is not lost to rounding.
constexpr double kWiden = 1e-6;
constexpr double kChord = 1e-4;
// Caps the finished polyline and the bisection stack; sixteen times this, 65536, caps the starting
// parameters. A spline that passes a cap is refused, not shortened.
constexpr std::size_t kMaxPoints = 4096;

bool in_box(const Point3& p, const std::array<double, 6>& b) {
    // The test is negated so that a NaN coordinate counts as outside. The box holds three minima
    // and then three maxima, hence k + 3.
    for (std::size_t k = 0; k < 3; ++k)
        if (!(p[k] >= b[k] - kWiden && p[k] <= b[k + 3] + kWiden)) return false;
    return true;
}

Point3 minus(const Point3& a, const Point3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const Point3& a, const Point3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The distance of q from the chord from p along d.
double chord_distance(const Point3& p, const Point3& d, const Point3& q) {
    const auto qp = minus(q, p);
    const double len2 = dot(d, d);
    if (!(len2 > 0)) return std::sqrt(dot(qp, qp));
    // Clamping measures to the segment and not to its endless line, so a curve that overshoots the
    // chord's end is noticed: for p = (0,0,0), d = (2,0,0) and q = (3,0,0), t falls from 1.5 to 1
    // and the distance is 1, not 0.
    const double t = std::clamp(dot(d, qp) / len2, 0.0, 1.0);
    const Point3 off{qp[0] - t * d[0], qp[1] - t * d[1], qp[2] - t * d[2]};
    return std::sqrt(dot(off, off));
}

// ok turns false, with an empty curve, when the field holds no readable ring. Neither the number
// of points nor their order is tested here.
ProfileCurve curve_from_field(const InstanceField& value, bool& ok) {
    ProfileCurve out;
    const auto ring = element_record_plan_profiles::points_from_field(value);
    ok = ring.has_value();
    if (ring)
        for (const auto& p : *ring) out.emplace_back(p.x, p.y);
    return out;
}

// A plan ring carries the vertical curve, u in place of x and z in place of y; curve_from_field
// reads the pair back in the same order.
InstanceField curve_field(const ProfileCurve& curve) {
    element_record_plan_profiles::Ring ring;
    for (const auto& [u, z] : curve) ring.push_back({u, z});
    return element_record_plan_profiles::loop_field(ring);
}

}  // namespace

// Fixed parameters seed the curve, then the stretches between them are halved until flat enough. A
// control point outside the box, a span that is not positive and finite, a point that cannot be
// evaluated or a cap that is passed gives nothing, not a partial polyline.
std::optional<std::vector<Point3>> roof_extrusion_spline_points(const ba::BoundedSpline& spline, const std::array<double, 6>& box) {
    for (const auto& c : spline.control_points)
        if (!in_box({c.x, c.y, c.z}, box)) return std::nullopt;
    const double t0 = spline.start_param, t1 = spline.end_param, span = t1 - t0;
    if (!(span > 0) || !std::isfinite(span)) return std::nullopt;
    std::vector<double> breaks{t0};
    for (const double k : spline.knots)
        if (k > t0 && k < t1) breaks.push_back(k);
    breaks.push_back(t1);
    // std::unique drops neighbouring repeats, so multiple knots merge as long as the knots come in
    // rising order.
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    std::vector<double> samples{t0 + 0.0001 * span, t1 - 0.0001 * span};
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
        const double b0 = breaks[i], b1 = breaks[i + 1];
        // About 256 samples are shared out by interval length, with at least 4 per interval so
        // that short ones are not skipped. With a span of 2, an interval of 0.5 gets 0.5 * 256 / 2
        // = 64 samples.
        const auto n = std::max<std::uint64_t>(4, support::saturating_cast<std::uint64_t>(std::ceil((b1 - b0) * 256 / span)));
        if (samples.size() + n > 16 * kMaxPoints) return std::nullopt;
        for (std::uint64_t k = 0; k < n; ++k) samples.push_back(b0 + (b1 - b0) * static_cast<double>(k) / static_cast<double>(n));
    }
    samples.push_back(t1);
    // The two samples next to the ends were added first, out of order, and the walk below needs
    // rising parameters. t0 also ends up in front, where the loop expects it.
    std::sort(samples.begin(), samples.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    samples.erase(std::unique(samples.begin(), samples.end()), samples.end());

    auto first = spline.point(t0);
    if (!first) return std::nullopt;
    std::vector<Point3> out{*first};
    if (samples.size() == 1) return out;
    Point3 p = *first;
    double a = t0;
    // The first sample is t0 itself, whose point the polyline starts with.
    for (std::size_t k = 1; k < samples.size(); ++k) {
        const double s = samples[k];
        const auto at_s = spline.point(s);
        if (!at_s) return std::nullopt;
        // p and a are the last accepted point and its parameter; the top of the stack is the next
        // target. A target that is too far is kept while its midpoint goes on top, so points are
        // still accepted in curve order.
        std::vector<std::pair<double, Point3>> stack{{s, *at_s}};
        while (!stack.empty()) {
            const auto [b, B] = stack.back();
            const auto d = minus(B, p);
            bool near = true;
            // Three inner points are tested because a curve can cross its chord at the middle and
            // still bulge on both sides. The dense starting samples keep wiggles between these
            // three places small.
            for (const double f : {0.25, 0.5, 0.75}) {
                const auto q = spline.point(a + f * (b - a));
                if (!q) return std::nullopt;
                if (chord_distance(p, d, *q) > kChord) {
                    near = false;
                    break;
                }
            }
            if (near) {
                out.push_back(B);
                if (out.size() > kMaxPoints) return std::nullopt;
                p = B;
                a = b;
                stack.pop_back();
                continue;
            }
            const double m = a + 0.5 * (b - a);
            // Once the midpoint rounds to one of its ends the interval can't be halved further;
            // without this stop the loop would push the same target until the stack cap.
            if (!(a < m && m < b)) return std::nullopt;
            const auto at_m = spline.point(m);
            if (!at_m) return std::nullopt;
            stack.emplace_back(m, *at_m);
            if (stack.size() > kMaxPoints) return std::nullopt;
        }
    }
    return out;
}

std::optional<ProfileCurve> roof_extrusion_bottom(const ProfileCurve& top, double h) {
    if (!(h > 0) || !std::isfinite(h) || top.size() < 2) return std::nullopt;
    const std::size_t n = top.size();
    std::vector<ProfilePoint> normals;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double du = top[i + 1].first - top[i].first, dz = top[i + 1].second - top[i].second;
        const double len = std::hypot(du, dz);
        if (!(len > 0)) return std::nullopt;
        // For a segment with rising u this unit normal points down: du = 1, dz = 0 gives (0, -1).
        normals.emplace_back(dz / len, -du / len);
    }
    std::vector<ProfilePoint> q;
    for (std::size_t i = 0; i < n; ++i) {
        const auto t = normals[i == 0 ? 0 : i - 1];
        const auto v = normals[i + 1 < n ? i : n - 2];
        // The mitre is (t + v) * h / (1 + t·v). At the two ends t equals v, which leaves a plain
        // shift by h. At a ridge of two 45 degree slopes t·v is 0 and t + v is (0, -1.414), so the
        // underside lies 1.414 h plumb below. A c near zero means the curve folds back on itself
        // and the mitre would run off without limit.
        const double c = 1 + t.first * v.first + t.second * v.second;
        if (!(c >= 1e-6)) return std::nullopt;
        q.emplace_back(top[i].first + (t.first + v.first) * h / c, top[i].second + (t.second + v.second) * h / c);
    }
    const double u0 = top.front().first, un = top.back().first;
    // The square offset moves an end sideways by up to h, so on a rising slope the underside
    // starts inside u0. Lengthening both end segments by more than the width plus h makes them
    // cross the plumb lines at u0 and un.
    const double reach = 2 * (h + std::abs(un - u0));
    auto extended = [&](const ProfilePoint& end, const ProfilePoint& inner) {
        const double wu = end.first - inner.first, wz = end.second - inner.second, len = std::hypot(wu, wz);
        if (!(len > 0)) return end;
        // Dividing by the horizontal share of the direction makes the sideways gain equal reach;
        // the floor of 0.001 keeps the factor finite for nearly plumb segments.
        const double k = reach / std::max(std::abs(wu) / len, 0.001);
        return ProfilePoint{end.first + wu * k / len, end.second + wz * k / len};
    };
    std::vector<ProfilePoint> line{extended(q[0], q[1])};
    line.insert(line.end(), q.begin(), q.end());
    line.push_back(extended(q[n - 1], q[n - 2]));
    ProfileCurve out;
    auto cut = [&](const ProfilePoint& A, const ProfilePoint& N, double u) {
        const double t = (u - A.first) / (N.first - A.first);
        out.emplace_back(u, A.second + t * (N.second - A.second));
    };
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const auto& A = line[i];
        const auto& N = line[i + 1];
        // The strict sign change means A and N lie on opposite sides of the cut, so cut never
        // divides by zero. A vertex exactly on the cut gives a product of zero and is added once,
        // by the range test below.
        if ((A.first - u0) * (N.first - u0) < 0) cut(A, N, u0);
        if ((A.first - un) * (N.first - un) < 0) cut(A, N, un);
        if (u0 <= N.first && N.first <= un) out.push_back(N);
    }
    // The underside has to span the same u range as the top and rise throughout. Where the
    // thickness is too large for a tight hollow bend, the offset segments overlap and u runs
    // backwards, which is refused here.
    if (out.empty() || !(std::abs(out.front().first - u0) <= 1e-9) || !(std::abs(out.back().first - un) <= 1e-9)) return std::nullopt;
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if (!(out[i + 1].first > out[i].first)) return std::nullopt;
    return out;
}

void attach_extrusion_roofs(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& elements) {
    if (release < 2024 || release > 2027) return;
    std::map<std::uint32_t, Box> candidates;
    for (const auto& [id, box] : candidate_extrusion_roofs(elements)) candidates[id] = box;
    if (candidates.empty()) return;
    const auto sketches = sketch_lines_of(file, release, true);
    if (!sketches) return;
    const auto& declared = sketches->declared;
    const auto* records = &sketches->records;
    const auto& lists = sketches->curve_lists;
    std::map<std::uint32_t, std::uint32_t> owner_of;
    for (const auto& [curve, roof] : roof_curves(lists, candidates)) owner_of.insert_or_assign(curve, roof);

    std::map<std::uint32_t, std::map<std::uint32_t, const PartitionElementRecord*>> grouped;
    for (const auto& r : *records) {
        std::optional<std::uint32_t> roof;
        // The sketch curve lists come first; a record's own owner reference counts just for roofs
        // without such a list, so the two sources are not mixed for one roof.
        if (const auto it = owner_of.find(r.element_id); it != owner_of.end()) roof = it->second;
        else if (r.owner_reference && candidates.contains(*r.owner_reference) && !lists.contains(*r.owner_reference))
            roof = *r.owner_reference;
        if (!roof) continue;
        auto& slot = grouped[*roof][r.element_id];
        // One copy per record id survives, chosen by slabs::lower_copy, so a sketch line can't
        // enter the profile twice. The slots point into sketches->records, which must stay alive
        // until the groups are copied out.
        if (!slot || slabs::lower_copy(r, *slot)) slot = &r;
    }
    std::map<std::uint32_t, std::vector<PartitionElementRecord>> groups;
    for (const auto& [roof, by_id] : grouped)
        for (const auto& [id, r] : by_id) groups[roof].push_back(*r);
    std::map<std::uint32_t, int> axes;
    for (const auto& plane : sketch_planes(groups)) axes[plane.key] = plane.axis;
    std::vector<SketchPlane> planes;
    for (const auto& [key, axis] : axes) planes.push_back({key, axis, 0});
    const auto ids = plane_record_ids(planes, groups);
    const std::set<std::uint32_t> line_ids(ids.begin(), ids.end());
    const auto splines = ba::scan_records_noting_current<ba::BoundedSpline>(file, release, line_ids, ba::first_bounded_spline,
                                                                            ba::Copies::Current, "sketch_spline");
    const auto lines = ba::scan_records_noting_current<ba::BoundedLine>(file, release, line_ids, ba::first_bounded_line,
                                                                        ba::Copies::Current, "sketch_line");
    static const std::map<std::uint32_t, ba::BoundedLine> no_lines;
    const auto& line_map = lines ? lines->curves : no_lines;  // a failing line scan counts as no lines
    std::set<std::uint32_t> types;
    // Layers are looked up just for types of roofs that got a sketch plane.
    for (const auto& e : elements)
        if (e.id && axes.contains(*e.id))
            if (const auto t = first_ref_id(e.fields, field_names::type_id)) types.insert(*t);
    std::set<std::uint32_t> materials;
    if (const auto found = partition_type_records::scan_type_records(file, release, -2000700, declared))
        for (const auto& t : *found) materials.insert(t.element_id);
    const auto layers = partition_compound_structure::scan_type_layers(file, release, types, materials, declared);
    if (!layers) return;

    for (auto& e : elements) {
        if (!e.id) continue;
        const auto box = candidates.find(*e.id);
        const auto axis = axes.find(*e.id);
        const auto type = first_ref_id(e.fields, field_names::type_id);
        if (box == candidates.end() || axis == axes.end() || !type) continue;
        const auto type_layers = layers->find(*type);
        if (type_layers == layers->end()) continue;
        // A roof running along x (axis 0) has its profile in the y-z plane, so u is coordinate 1;
        // otherwise u is x.
        const std::size_t ui = axis->second == 0 ? 1 : 0;
        const auto& group = groups.at(*e.id);
        std::vector<ProfileCurve> pieces;
        bool refused = false;
        for (const auto& r : group) {
            const std::array<double, 6> rbox{r.lower_corner[0], r.lower_corner[1], r.lower_corner[2],
                                             r.upper_corner[0], r.upper_corner[1], r.upper_corner[2]};
            std::vector<Point3> points;
            // A spline wins over a line for the same record, and a spline that can't be flattened
            // refuses the roof instead of falling back to a line. One refused piece drops the
            // whole roof, since a profile with a gap is of no use.
            if (splines)
                if (const auto s = splines->curves.find(r.element_id); s != splines->curves.end()) {
                    auto flat = roof_extrusion_spline_points(s->second, rbox);
                    if (!flat) refused = true;
                    else points = std::move(*flat);
                }
            if (!refused && points.empty()) {
                const auto l = line_map.find(r.element_id);
                if (l == line_map.end()) refused = true;
                else {
                    points = {l->second.start(), l->second.end()};
                    refused = !in_box(points[0], rbox) || !in_box(points[1], rbox);
                }
            }
            if (refused) break;
            ProfileCurve piece;
            for (const auto& p : points) piece.emplace_back(p[ui], p[2]);
            // Sketch curves may be drawn in either direction; turning them to rising u lets the
            // pieces be sorted and chained by their first points.
            if (piece.back().first < piece.front().first) std::reverse(piece.begin(), piece.end());
            pieces.push_back(std::move(piece));
        }
        if (refused || pieces.empty()) continue;
        std::stable_sort(pieces.begin(), pieces.end(),
                         [](const ProfileCurve& a, const ProfileCurve& b) { return std::strong_order(a.front().first, b.front().first) < 0; });
        ProfileCurve top = pieces.front();
        for (std::size_t k = 1; k < pieces.size() && !refused; ++k) {
            const auto& first = pieces[k].front();
            // Neighbouring pieces must meet within 1e-4. The joint is kept once, as the earlier
            // piece's last point, because a doubled point would fail the strict rise below.
            refused = !(std::hypot(first.first - top.back().first, first.second - top.back().second) <= 1e-4);
            top.insert(top.end(), pieces[k].begin() + 1, pieces[k].end());
        }
        for (std::size_t k = 0; k + 1 < top.size() && !refused; ++k) refused = !(top[k + 1].first > top[k].first);
        if (refused) continue;
        double thickness = 0;
        for (const auto& layer : type_layers->second) thickness += layer.width;
        const auto bottom = roof_extrusion_bottom(top, thickness);
        if (!bottom) continue;
        double lo_u = INFINITY, lo_z = INFINITY, hi_u = -INFINITY, hi_z = -INFINITY;
        for (const ProfileCurve* curve : std::initializer_list<const ProfileCurve*>{&top, &*bottom})
            for (const auto& [u, z] : *curve) {
                // NaN coordinates are left out of the bounds; if nothing is left the bounds stay
                // infinite and fail the comparison.
                if (!std::isnan(u)) lo_u = std::min(lo_u, u), hi_u = std::max(hi_u, u);
                if (!std::isnan(z)) lo_z = std::min(lo_z, z), hi_z = std::max(hi_z, z);
            }
        const auto& b = box->second;
        // Top and underside together must fill the recorded box in u and z to within 0.001, which
        // catches a wrong layer thickness as well as a wrong profile. The extent along the roof's
        // run isn't compared.
        if (!(std::abs(lo_u - b[ui]) <= 0.001 && std::abs(lo_z - b[2]) <= 0.001 && std::abs(hi_u - b[ui + 3]) <= 0.001 &&
              std::abs(hi_z - b[5]) <= 0.001))
            continue;
        if (file.value_sources()) {
            file.note_value_source(*e.id, ValueSource::from_parts("sketch_lines", 4, source_parts(group)));
            std::set<std::uint32_t> group_ids;
            for (const auto& r : group) group_ids.insert(r.element_id);
            // Sources are picked by these names, which include the labels handed to the two curve
            // scans above.
            note_line_source(file, *e.id, "roof_line_data", group_ids, {"sketch_line", "sketch_curve", "sketch_circle", "sketch_spline"});
            file.attribute_value_source(*type, "type_layers", *e.id, "roof_type_layers");
        }
        push(e.fields, field_names::roof_extrusion_axis,
             InstanceField::integer(static_cast<std::uint64_t>(axis->second), 8, false));
        push(e.fields, field_names::roof_extrusion_top, curve_field(top));
        push(e.fields, field_names::roof_extrusion_bottom, curve_field(*bottom));
    }
}

std::optional<RoofExtrusion> roof_extrusion_from_fields(const std::vector<std::pair<std::string, InstanceField>>& fields) {
    const InstanceField *axis = nullptr, *top = nullptr, *bottom = nullptr;
    for (const auto& [name, v] : fields) {
        if (name == field_names::roof_extrusion_axis && !axis) axis = &v;
        if (name == field_names::roof_extrusion_top && !top) top = &v;
        if (name == field_names::roof_extrusion_bottom && !bottom) bottom = &v;
    }
    // The first field of a name counts, and one missing or malformed field voids the result; an
    // axis above 1 is refused too.
    if (!axis || !top || !bottom || axis->kind != InstanceField::Kind::Integer || axis->value > 1) return std::nullopt;
    bool top_ok = false, bottom_ok = false;
    RoofExtrusion out{curve_from_field(*top, top_ok), curve_from_field(*bottom, bottom_ok), static_cast<std::uint32_t>(axis->value)};
    if (!top_ok || !bottom_ok) return std::nullopt;
    return out;
}

}  // namespace rvt::research::partition_schema_mvp::roofs
