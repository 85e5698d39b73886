// The plan kernel of the wall passes: ring clipping, convex subtraction and
// merging, triangulated cutters and the records built from the model.

#include <algorithm>
#include <cmath>
#include <limits>

#include "rvt/ifc/step_writer/type_objects.hpp"
#include "rvt/ifc/wall_tops.hpp"

namespace rvt::ifc::wall_tops {

using entities::Element;

namespace {

// Coordinates within this distance on both axes count as one point. removable() also uses it as
// the distance from a straight line below which a corner is dropped.
constexpr double kPoint = 1e-7;
// is_convex() uses this as slack on a cross product, which is twice a triangle's area.
// subtract_convex() uses it as the smallest area worth cutting or keeping.
constexpr double kArea = 1e-9;

double cross(Point2 a, Point2 b) { return a.x * b.y - a.y * b.x; }
Point2 minus(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }
bool same_point(Point2 a, Point2 b) { return std::abs(a.x - b.x) <= kPoint && std::abs(a.y - b.y) <= kPoint; }

bool finite(const entities::Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

double triangle_area(const PlanTriangle& t) { return area(Ring{t[0], t[1], t[2]}); }

// A point goes when it repeats its predecessor, when its two neighbours coincide (a spike), or
// when it lies within kPoint of the line through them. The cross product divided by d is that
// distance, so the last test multiplies instead of dividing. With prev (0,0), p (1,5e-8) and next
// (2,0), the cross product is 1e-7 in size and the limit 2e-7, so p goes.
bool removable(const Ring& r, std::size_t k) {
    const std::size_t n = r.size();
    const Point2 prev = r[(k + n - 1) % n], p = r[k], next = r[(k + 1) % n];
    if (same_point(p, prev)) return true;
    const Point2 span = minus(next, prev);
    const double d = std::hypot(span.x, span.y);
    if (d <= kPoint) return true;
    return std::abs(cross(minus(p, prev), span)) <= d * kPoint;
}

namespace {

// Tests that each corner turns left or runs straight, so it also demands counter-clockwise order:
// a clockwise unit square gives -1 at its first corner and fails. Straight corners pass, which
// lets unsimplified rings through.
bool is_convex(const Ring& ring) {
    const std::size_t n = ring.size();
    if (n < 3) return false;
    for (std::size_t k = 0; k < n; ++k) {
        const Point2 p = ring[k], q = ring[(k + 1) % n], r = ring[(k + 2) % n];
        if (cross(minus(q, p), minus(r, p)) < -kArea) return false;
    }
    return true;
}

}  // namespace

// The merged ring of two pieces over their first shared edge, if convex.
std::optional<Ring> merged(const Ring& a, const Ring& b) {
    const std::size_t na = a.size(), nb = b.size();
    for (std::size_t l = 0; l < na; ++l) {
        for (std::size_t m = 0; m < nb; ++m) {
            // Two counter-clockwise neighbours run along their common edge in opposite directions,
            // so the start of the edge in a must match its end in b, and the other way round.
            if (!same_point(a[l], b[(m + 1) % nb]) || !same_point(a[(l + 1) % na], b[m])) continue;
            Ring ring;
            ring.reserve(na + nb);
            // The ring starts at the far end of the shared edge, takes all of a, then b without
            // its two shared points. Unit squares side by side give 4 + 2 = 6 points, and
            // simplify() then drops the two on the former seam, leaving a rectangle of 4.
            for (std::size_t k = 0; k < na; ++k) ring.push_back(a[(l + 1 + k) % na]);
            for (std::size_t k = 2; k < nb; ++k) ring.push_back(b[(m + k) % nb]);
            ring = simplify(std::move(ring));
            // Only the first shared edge is tried; a union that is not convex is refused, because
            // later clipping takes its pieces as convex.
            if (ring.size() < 3 || !is_convex(ring)) return std::nullopt;
            return ring;
        }
    }
    return std::nullopt;
}

// Turns the section's index triples into point triples. A null placement leaves the points in the
// section's own coordinates; an index past the point list fails the whole call.
std::optional<std::vector<PlanTriangle>> placed_triangles(const body_geometry::Section& section,
                                                          const PlanPlacement* placement) {
    std::vector<PlanTriangle> out;
    out.reserve(section.triangles.size());
    for (const auto& t : section.triangles) {
        PlanTriangle tri;
        for (std::size_t k = 0; k < 3; ++k) {
            if (t[k] >= section.points.size()) return std::nullopt;
            tri[k] = placement ? placement->place(section.points[t[k]]) : section.points[t[k]];
        }
        out.push_back(tri);
    }
    return out;
}

}  // namespace

// Signed area, positive for counter-clockwise rings and 0 below three points. Measuring from the
// first point keeps the products small when the plan lies far from the origin, which saves
// precision.
double area(const Ring& ring) {
    if (ring.size() < 3) return 0.0;
    const Point2 p0 = ring.front();
    double sum = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i)
        sum += cross(minus(ring[i], p0), minus(ring[(i + 1) % ring.size()], p0));
    return sum * 0.5;
}

Ring counter_clockwise(Ring ring) {
    if (area(ring) < 0.0) std::ranges::reverse(ring);
    return ring;
}

// Cuts a ring by the line from a to b and keeps its left or right side. Points on the line count
// as inside for either side, so two calls with opposite flags split a ring without a gap.
Ring half_plane(const Ring& ring, bool keep_left, Point2 a, Point2 b) {
    Ring out;
    if (ring.empty()) return out;
    // A ring that is not convex gains a point per crossing; the ring grows
    // as needed past this first guess.
    out.reserve(ring.size() + 2);
    const double s = keep_left ? 1.0 : -1.0;
    const auto side = [&](Point2 p) { return s * ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)); };
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point2 l = ring[i], m = ring[(i + 1) % ring.size()];
        const double sl = side(l), sm = side(m);
        if (sl >= 0.0) out.push_back(l);
        if ((sl >= 0.0) != (sm >= 0.0)) {
            // One end is inside and the other outside, so sl - sm cannot be zero and t lies
            // between 0 and 1. With sl = 3 and sm = -1 the crossing is at t = 0.75. An inside end
            // exactly on the line gives t = 0 and repeats that point; simplify() removes such
            // repeats.
            const double t = sl / (sl - sm);
            out.push_back({l.x + (m.x - l.x) * t, l.y + (m.y - l.y) * t});
        }
    }
    return out;
}

// Keeps what lies left of each edge of the convex ring in turn, so that ring must be
// counter-clockwise. The first ring may have any shape. A result with fewer than three points
// comes back empty.
Ring clip_convex(const Ring& ring, const Ring& convex) {
    Ring current = ring;
    for (std::size_t i = 0; i < convex.size(); ++i) {
        current = half_plane(current, true, convex[i], convex[(i + 1) % convex.size()]);
        if (current.size() < 3) return {};
    }
    return current;
}

// Both rings must be counter-clockwise. An empty result means the ring is covered completely,
// while a negligible overlap returns the ring uncut, so that mere contact does not split it.
std::vector<Ring> subtract_convex(const Ring& ring, const Ring& convex) {
    const Ring common = clip_convex(ring, convex);
    if (common.empty() || std::abs(area(common)) <= kArea) return {ring};
    std::vector<Ring> out;
    Ring rest = ring;
    for (std::size_t i = 0; i < convex.size(); ++i) {
        const Point2 a = convex[i], b = convex[(i + 1) % convex.size()];
        // Each edge peels off the part outside it, and only the inside goes on to the next edge,
        // so the parts never overlap. Taking the square 1..3 out of the square 0..4 gives parts of
        // 4, 3, 3 and 2, together 12 = 16 - 4. What remains in rest after the last edge is the
        // common area and is dropped.
        Ring outside = half_plane(rest, false, a, b);
        if (outside.size() >= 3 && area(outside) > kArea) out.push_back(std::move(outside));
        rest = half_plane(rest, true, a, b);
        if (rest.size() < 3) break;
    }
    return out;
}

// Each removal gives the points beside it new neighbours, so the search restarts after every one.
// A ring that is all one line shrinks to two points, which is why callers test the size or area
// afterwards.
Ring simplify(Ring ring) {
    bool removed = true;
    while (removed && ring.size() > 2) {
        removed = false;
        for (std::size_t k = 0; k < ring.size(); ++k) {
            if (removable(ring, k)) {
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(k));
                removed = true;
                break;
            }
        }
    }
    return ring;
}

std::vector<Ring> join_pieces(std::vector<Ring> pieces) {
    // After a merge the scan goes on with the grown piece instead of
    // starting over, and whole scans repeat until one merges nothing.
    bool any = true;
    while (any) {
        any = false;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            for (std::size_t j = i + 1; j < pieces.size();) {
                if (auto m = merged(pieces[i], pieces[j])) {
                    pieces[i] = std::move(*m);
                    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(j));
                    any = true;
                    // The grown piece may now fit pieces that were refused before, so j returns to
                    // the first one after i. Each merge shortens the list, so the loops end.
                    j = i + 1;
                } else {
                    ++j;
                }
            }
        }
    }
    return pieces;
}

// Expects a counter-clockwise ring, since the check below compares signed areas. A convex ring is
// returned as it is; any other is triangulated and the triangles are joined into larger convex
// pieces.
std::optional<std::vector<Ring>> convex_pieces(const Ring& ring) {
    if (ring.size() > 2 && is_convex(ring)) return std::vector<Ring>{ring};
    const auto section = body_geometry::build_section(ring, {}, false);
    if (!section) return std::nullopt;
    const auto triangles = placed_triangles(*section, nullptr);
    if (!triangles) return std::nullopt;
    std::vector<Ring> pieces;
    double sum = 0.0;
    for (const auto& t : *triangles) {
        pieces.push_back(counter_clockwise(Ring{t[0], t[1], t[2]}));
        sum += area(pieces.back());
    }
    const double whole = area(ring);
    // The triangles must add up to the ring's area: for an area of 20 they may differ by about
    // 1.02e-6. Writing the test as a negated comparison also turns away NaN.
    if (!(std::abs(sum - whole) <= std::abs(whole) * 1e-9 + 1e-6)) return std::nullopt;
    pieces = join_pieces(std::move(pieces));
    for (const auto& p : pieces)
        if (p.size() < 3 || !is_convex(p)) return std::nullopt;
    return pieces;
}

// Triangulates in local coordinates and returns the triangles placed in plan. Absolute areas are
// compared, so the ring may run either way, and the check relies on the placement keeping areas
// unchanged.
std::optional<std::vector<PlanTriangle>> ring_triangles(const Ring& local, const PlanPlacement& placement) {
    const double local_area = std::abs(area(local));
    const auto section = body_geometry::build_section(local, {}, false);
    if (!section) return std::nullopt;
    auto triangles = placed_triangles(*section, &placement);
    if (!triangles) return std::nullopt;
    double sum = 0.0;
    for (const auto& t : *triangles) sum += std::abs(triangle_area(t));
    if (!(std::abs(sum - local_area) <= local_area * 1e-9 + 1e-6)) return std::nullopt;
    return triangles;
}

// Returns the plan area the wall shares with one triangle. The wall outline is clipped by the
// triangle and not the reverse, because clipping needs a convex cutter and the outline may have
// inward corners.
double overlap(const Wall& wall, const PlanTriangle& triangle) {
    const auto [x0, x1] = std::minmax({triangle[0].x, triangle[1].x, triangle[2].x});
    const auto [y0, y1] = std::minmax({triangle[0].y, triangle[1].y, triangle[2].y});
    if (wall.low_x > x1 || wall.low_y > y1 || x0 > wall.high_x || y0 > wall.high_y) return 0.0;
    PlanTriangle t = triangle;
    // half_plane() keeps the left side, so a clockwise triangle is turned round first; otherwise
    // its inside would be cut away.
    if (triangle_area(t) < 0.0) std::swap(t[1], t[2]);
    Ring ring = wall.outline;
    for (std::size_t k = 0; k < 3; ++k) {
        ring = half_plane(ring, true, t[k], t[(k + 1) % 3]);
        if (ring.size() < 3) return 0.0;
    }
    return std::max(area(ring), 0.0);
}

// Undoes a placement: it shifts back by the origin, then turns by the opposite angle. With origin
// (10,5), cos 0 and sin 1, the plan point (10,7) becomes (2,0).
Ring to_local(const Ring& plan, const PlanPlacement& at) {
    Ring out;
    out.reserve(plan.size());
    for (const Point2 p : plan) {
        const double dx = p.x - at.x, dy = p.y - at.y;
        out.push_back({at.cos * dx + at.sin * dy, at.cos * dy - at.sin * dx});
    }
    return out;
}

// Accepts only walls that are still a plain upright extrusion without a body of their own, a
// shared representation or holes in plan. The outline is stored counter-clockwise, which
// convex_pieces() and the clipping depend on.
std::optional<Wall> build_wall(const IfcEntity& entity) {
    const auto* e = entity.as<Element>();
    if (!e || !e->profile || e->solid || e->representation_map || !e->location) return std::nullopt;
    if (e->class_name != "IFCWALL" && e->class_name != "IFCWALLSTANDARDCASE") return std::nullopt;
    const double depth = e->profile->depth;
    if (!(depth > 0.0) || !std::isfinite(depth) || !finite(*e->location)) return std::nullopt;
    auto outline = body_geometry::plan_outline(*e->profile, placement_of(*e));
    if (!outline || !outline->holes.empty()) return std::nullopt;
    Wall w;
    w.outline = counter_clockwise(std::move(outline->outer));
    w.plan_area = area(w.outline);
    if (!std::isfinite(w.plan_area) || !(w.plan_area > 1e-6)) return std::nullopt;
    w.base = e->location->z;
    w.top = w.base + depth;
    w.low_x = w.low_y = std::numeric_limits<double>::infinity();
    w.high_x = w.high_y = -std::numeric_limits<double>::infinity();
    for (const Point2 p : w.outline) {
        w.low_x = std::min(w.low_x, p.x);
        w.low_y = std::min(w.low_y, p.y);
        w.high_x = std::max(w.high_x, p.x);
        w.high_y = std::max(w.high_y, p.y);
    }
    return w;
}

// Combines all elements of one cover into plan triangles with a common underside. One unsuitable
// element fails the whole cover, so a wall is not measured against part of it.
std::optional<Cutter> build_cutter(const std::vector<IfcEntity>& entities, const std::vector<EntityIndex>& indices,
                                   const std::map<EntityIndex, std::vector<const Ring*>>& openings_by_host,
                                   bool shape_edited) {
    if (indices.empty()) return std::nullopt;
    Cutter c;
    double lowest = std::numeric_limits<double>::infinity();
    double highest = -lowest;
    double top = -lowest;
    std::optional<double> reference_depth;
    for (const EntityIndex i : indices) {
        if (i >= entities.size()) return std::nullopt;
        const auto* e = entities[i].as<Element>();
        if (!e || !e->profile || e->representation_map || !e->location) return std::nullopt;
        if (shape_edited) {
            if (!e->solid || !std::holds_alternative<entities::SolidShape::FacetedBrep>(e->solid->shape))
                return std::nullopt;
        } else if (e->solid) {
            return std::nullopt;
        }
        const double depth = e->profile->depth;
        if (!(depth > 0.0) || !std::isfinite(depth) || !finite(*e->location)) return std::nullopt;
        if (shape_edited) {
            const auto* text = e->property_set ? step_writer::first_text(&*e->property_set, "BodySource") : nullptr;
            if (!text || *text != "native_slab_shape_edit") return std::nullopt;
            // The first element sets the thickness, and the others must match it within 0.001.
            if (!reference_depth) reference_depth = depth;
            else if (!(std::abs(depth - *reference_depth) <= 0.001)) return std::nullopt;
        }
        const double z = e->location->z;
        lowest = std::min(lowest, z);
        highest = std::max(highest, z);
        top = std::max(top, z + depth);

        const PlanPlacement placement = placement_of(*e);
        const auto rings = body_geometry::extrusion_rings(*e->profile);
        if (!rings) return std::nullopt;
        auto outer = ring_triangles(rings->outer, placement);
        if (!outer) return std::nullopt;
        c.pieces.insert(c.pieces.end(), outer->begin(), outer->end());

        std::vector<const Ring*> voids;
        for (const auto& h : rings->holes) voids.push_back(&h);
        // Openings go through the same placement as the element's own holes, so their outlines are
        // read in the host's local coordinates.
        if (const auto it = openings_by_host.find(i); it != openings_by_host.end())
            voids.insert(voids.end(), it->second.begin(), it->second.end());
        for (const Ring* v : voids) {
            if (v->size() < 3) continue;
            if (auto t = ring_triangles(*v, placement)) {
                c.holes.insert(c.holes.end(), t->begin(), t->end());
                continue;
            }
            // An opening that cannot be triangulated is replaced by its bounding box, split into
            // two triangles. The box is taken in local coordinates before placing, so it turns
            // with the element.
            double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
            for (const Point2 p : *v) {
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
            const Point2 a = placement.place({x0, y0}), b = placement.place({x1, y0});
            const Point2 d = placement.place({x1, y1}), e2 = placement.place({x0, y1});
            c.holes.push_back({a, b, d});
            c.holes.push_back({a, d, e2});
        }
    }
    // A cutter has one flat underside, so elements at different levels cannot share it; only c.top
    // takes the highest value.
    if (highest - lowest > 0.001) return std::nullopt;
    c.bottom = lowest;
    c.top = top;
    return c;
}

// Returns null if no cover carries the id, if the roof flags list it as false, or if the build
// failed. An id absent from the flags is accepted.
const Cutter* cover_cutter(CutterCache& cache, const std::vector<IfcEntity>& entities, const Gathered& gathered,
                           const RoofFlags& roof_flags, std::uint32_t id, bool shape_edited) {
    const auto covers = gathered.covers_by_tag.find(id);
    if (covers == gathered.covers_by_tag.end()) return nullptr;
    if (const auto flag = roof_flags.find(id); flag != roof_flags.end() && !flag->second) return nullptr;
    // Failures are cached as empty values and not retried. The key is the id alone, so callers
    // sharing a cache must pass the same shape_edited value.
    auto [it, fresh] = cache.try_emplace(id);
    if (fresh) it->second = build_cutter(entities, covers->second, gathered.openings_by_host, shape_edited);
    return it->second ? &*it->second : nullptr;
}

// Several elements may carry the same tag, and their indices are collected under one id in list
// order. The openings are stored as pointers into entities, so the list must stay unchanged while
// the result is in use.
Gathered gather(const std::vector<IfcEntity>& entities) {
    Gathered g;
    for (EntityIndex i = 0; i < entities.size(); ++i) {
        const auto& entity = entities[i];
        if (const auto* e = entity.as<Element>()) {
            if (e->class_name != "IFCFOOTING" && e->class_name != "IFCSLAB" && e->class_name != "IFCROOF") continue;
            if (const auto id = step_writer::element_id_of(e->tag)) g.covers_by_tag[*id].push_back(i);
        } else if (const auto* o = entity.as<entities::VoidOpening>()) {
            g.openings_by_host[o->host].push_back(&o->outline);
        } else if (const auto* p = entity.as<entities::WallProfileOpening>()) {
            g.profile_hosts.insert(p->host);
        }
    }
    return g;
}

}  // namespace rvt::ifc::wall_tops
