/*
 * Draws an area's body from its stored plan outline, base, height and optional edge arcs, and
 * writes the property sets that describe areas and floor boundaries. area_body_from_decoded reads
 * the plan, has area_arcs match the arcs to its edges, measures the outline with the arc bulges
 * included, and centres the profile on that box. Anything inconsistent on the way gives none
 * instead of a partial body. area_property_set then takes the drawn area, or null when there is
 * none, and records where the outline came from.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/mapping/outline_bodies.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "rvt/geometry/recovery.hpp"

namespace rvt::ifc::mapping {

namespace {

using entities::CurveSegment;
using entities::IndexedCurve;
using entities::ProfileDef;
using entities::PropertyValue;
using K = InstanceField::Kind;

constexpr double kTwoPi = 2 * std::numbers::pi;

// fmod keeps the sign of its input, so a negative remainder is lifted by a full turn: -pi/2
// becomes 3pi/2.
double wrap(double a) {
    double m = std::fmod(a, kTwoPi);
    if (m < 0) m += kTwoPi;
    return m;
}

// Starts inside out, so the first point sets both bounds. A NaN coordinate is skipped for its own
// axis alone, and a box that got no points keeps its infinite bounds.
struct Box2 {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(Point2 p) {
        if (!std::isnan(p.x)) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        if (!std::isnan(p.y)) y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
};

// Widens the box by the arc from s through t to e; false for a degenerate arc.
bool add_arc(Box2& box, Point2 s, Point2 t, Point2 e) {
    const Point2 d1{t.x - s.x, t.y - s.y}, d2{e.x - s.x, e.y - s.y};
    // Four times the signed area of the triangle s, t, e: positive when the arc runs
    // counter-clockwise, zero when the points lie on a line or coincide and no circle passes
    // through them.
    const double w = 2 * (d1.x * d2.y - d2.x * d1.y);
    if (w == 0 || !std::isfinite(w)) return false;
    const double l1 = d1.x * d1.x + d1.y * d1.y, l2 = d2.x * d2.x + d2.y * d2.y;
    // The centre of the circle through the three points, worked out relative to s. For s (1, 0), t
    // (0, 1), e (-1, 0), w is 4 and the centre comes out at (0, 0).
    const Point2 c{s.x + (d2.y * l1 - d1.y * l2) / w, s.y + (d1.x * l2 - d2.x * l1) / w};
    const double r = std::hypot(c.x - s.x, c.y - s.y);
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(r) || !(r > 0)) return false;
    const double as = std::atan2(s.y - c.y, s.x - c.x), ae = std::atan2(e.y - c.y, e.x - c.x);
    const double m = wrap(ae - as);
    // The sweep from s to e in the direction that passes through t; a clockwise arc takes the rest
    // of the turn as a negative angle.
    const double sweep = w > 0 ? m : m - kTwoPi;
    box.add(s);
    box.add(e);
    // An arc can reach beyond its end points just where it crosses an axis direction of its
    // circle. In the half circle above, the sweep is pi, so pi/2 is reached and adds (0, 1), while
    // 3pi/2 is not.
    for (const double theta : {0.0, std::numbers::pi / 2, std::numbers::pi, 3 * std::numbers::pi / 2}) {
        const double along = w > 0 ? wrap(theta - as) : wrap(as - theta);
        if (along <= std::abs(sweep)) box.add({c.x + r * std::cos(theta), c.y + r * std::sin(theta)});
    }
    return true;
}

// Makes a closed curve in which edge i runs from ring point i to the next one, as an arc if
// arcs[i] holds a through point and otherwise as a line. Four corners with an arc on the first
// edge give five points and the segments arc(0, 1, 2), line(2, 3), line(3, 4), line(4, 0).
std::optional<IndexedCurve> indexed_ring(const Ring& ring, const std::vector<ArcEntry>& arcs, Point2 centre) {
    if (ring.empty()) return std::nullopt;
    auto rel = [&](Point2 p) { return Point2{p.x - centre.x, p.y - centre.y}; };
    IndexedCurve c;
    c.points.push_back(rel(ring[0]));
    std::uint32_t start = 0;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const bool last = i + 1 == n;
        std::optional<std::uint32_t> through;
        if (i < arcs.size() && arcs[i]) {
            c.points.push_back(rel(*arcs[i]));
            through = static_cast<std::uint32_t>(c.points.size() - 1);
        }
        // Index 0 stands for the last edge, which returns to the first point instead of storing it
        // twice.
        std::uint32_t end = 0;
        if (!last) {
            c.points.push_back(rel(ring[i + 1]));
            end = static_cast<std::uint32_t>(c.points.size() - 1);
        }
        c.segments.push_back(through ? CurveSegment::arc(start, *through, end) : CurveSegment::line(start, end));
        start = end;
    }
    return c;
}

Ring moved(const Ring& ring, Point2 centre) {
    Ring out;
    out.reserve(ring.size());
    for (const auto& p : ring) out.push_back({p.x - centre.x, p.y - centre.y});
    return out;
}

}  // namespace

// Returns one row per ring, the outline first and then the holes, with one entry per edge. Without
// the field each edge is straight; a field whose shape differs from the plan gives none, because
// arcs could then land on the wrong edges.
std::optional<ArcTable> area_arcs(Fields fields, const PlanProfile& plan) {
    ArcTable table;
    table.emplace_back(plan.outer.size());
    for (const auto& r : plan.inner) table.emplace_back(r.size());
    const InstanceField* f = nullptr;
    // Takes the first field of the name whatever its kind, so one of the wrong kind is refused
    // below rather than treated as absent.
    for (const auto& [n, v] : fields)
        if (n == field_names::area_body_arcs) {
            f = &v;
            break;
        }
    if (!f) return table;
    if (f->kind != K::List || f->list.size() != table.size()) return std::nullopt;
    for (std::size_t k = 0; k < table.size(); ++k) {
        const auto& ring = f->list[k];
        if (ring.kind != K::List || ring.list.size() != table[k].size()) return std::nullopt;
        for (std::size_t i = 0; i < ring.list.size(); ++i) {
            const auto& entry = ring.list[i];
            if (entry.kind != K::List) return std::nullopt;
            // An empty list marks a straight edge and keeps its place, so later entries still line
            // up with their edges.
            if (entry.list.empty()) continue;
            if (entry.list.size() != 2 || entry.list[0].kind != K::Float || entry.list[1].kind != K::Float ||
                !std::isfinite(entry.list[0].number) || !std::isfinite(entry.list[1].number))
                return std::nullopt;
            table[k][i] = Point2{entry.list[0].number, entry.list[1].number};
        }
    }
    return table;
}

std::optional<AreaDrawn> area_body_from_decoded(const DecodedElement& e) {
    const Fields fields = fields_of(e);
    if (fields.empty()) return std::nullopt;
    // One matching text among the fields of this name is enough, even if it is not the first.
    bool source_ok = false;
    for (const auto& [n, v] : fields)
        if (n == field_names::plan_profile_source && v.kind == K::Text &&
            (v.text == "native_area_plan_topology" || v.text == "partition_area_boundary_lines"))
            source_ok = true;
    if (!source_ok) return std::nullopt;
    auto plan = plan_profile_from_fields(fields);
    // A plan split into pieces has no single outline to extrude and is refused.
    if (!plan || !plan->pieces.empty()) return std::nullopt;
    const auto base = float_field(fields, field_names::area_body_base);
    const auto height = float_field(fields, field_names::area_body_height);
    if (!base || !std::isfinite(*base) || !height || !std::isfinite(*height) || !(*height > 0)) return std::nullopt;
    AreaDrawn a;
    a.joined = any_bool_true(fields, field_names::area_body_joined);
    a.plan_topology = any_bool_true(fields, field_names::area_body_plan_topology);
    a.unchecked = any_bool_true(fields, field_names::area_body_plan_topology_unchecked);
    const auto arcs = area_arcs(fields, *plan);
    if (!arcs || plan->outer.empty()) return std::nullopt;
    Box2 box;
    // The corners alone would cut off the bulge of an arc, so the arcs widen this box below,
    // before the centre and size are taken.
    for (const auto& p : plan->outer) box.add(p);
    bool any_arc = false;
    for (std::size_t k = 0; k < arcs->size() && k <= plan->inner.size(); ++k) {
        const Ring& ring = k == 0 ? plan->outer : plan->inner[k - 1];
        for (std::size_t v = 0; v < ring.size() && v < (*arcs)[k].size(); ++v) {
            if (!(*arcs)[k][v]) continue;
            any_arc = true;
            // The modulo joins the last point to the first. Arcs of holes pass through here as
            // well, so a degenerate one there also refuses the body.
            if (!add_arc(box, ring[v], *(*arcs)[k][v], ring[(v + 1) % ring.size()])) return std::nullopt;
        }
    }
    // Profile points are stored relative to this centre, and the centre is handed back in centre_x
    // and centre_y; a consumer needs both to place the body.
    const Point2 centre{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
    const double width = box.x1 - box.x0, depth = box.y1 - box.y0;
    ProfileDef profile;
    // One arc anywhere puts every ring into indexed form, holes with straight edges included;
    // without arcs plain polygons are enough.
    if (any_arc) {
        auto outer = indexed_ring(plan->outer, (*arcs)[0], centre);
        if (!outer) return std::nullopt;
        std::vector<IndexedCurve> voids;
        for (std::size_t k = 1; k < arcs->size() && k <= plan->inner.size(); ++k) {
            auto c = indexed_ring(plan->inner[k - 1], (*arcs)[k], centre);
            if (!c) return std::nullopt;
            voids.push_back(std::move(*c));
        }
        if (voids.empty()) profile.shape = ProfileDef::IndexedPolyCurve{std::move(*outer)};
        else profile.shape = ProfileDef::IndexedPolyCurveWithVoids{std::move(*outer), std::move(voids)};
    } else if (plan->inner.empty()) {
        profile.shape = ProfileDef::Polygon{moved(plan->outer, centre)};
    } else {
        std::vector<Ring> voids;
        for (const auto& r : plan->inner) voids.push_back(moved(r, centre));
        profile.shape = ProfileDef::PolygonWithVoids{moved(plan->outer, centre), std::move(voids)};
    }
    a.body = entities::Extrusion{std::move(profile), width, depth, *height};
    a.centre_x = centre.x;
    a.centre_y = centre.y;
    a.base = *base;
    // The plan is moved out last, since the profile above is built from its rings.
    a.plan = std::move(*plan);
    return a;
}

std::optional<entities::PropertySet> floor_boundary_annotation_from_decoded(const DecodedElement& e) {
    const auto outcome = geometry::recover_floor_boundary(e);
    const auto* b = std::get_if<geometry::FloorBoundary>(&outcome);
    // Any other outcome of the recovery, or fewer than three points, yields no property set.
    if (!b || b->points.size() < 3) return std::nullopt;
    entities::PropertySet set{"RvtFloorGeometry", {}};
    set.properties.push_back({"BoundaryVertexCount", PropertyValue::Integer(static_cast<std::int64_t>(b->points.size()))});
    set.properties.push_back({"BoundaryClosed", PropertyValue::Boolean(b->closed)});
    set.properties.push_back(
        {"BoundarySource", PropertyValue::Text(b->source == geometry::FloorBoundarySource::SchemaSketch
                                                   ? "SchemaSketch"
                                                   : "PartitionPlanLoop")});
    // Fixed at false because this function reads a boundary and no thickness.
    set.properties.push_back({"ThicknessResolved", PropertyValue::Boolean(false)});
    return set;
}

entities::PropertySet area_property_set(const DecodedElement& e, const AreaDrawn* area) {
    const Fields fields = fields_of(e);
    entities::PropertySet set{"RvtElementRecordGeometry", {}};
    auto& p = set.properties;
    // Passes over empty texts, so a later field of the same name can still supply the number or
    // name.
    auto first_non_empty = [&](std::string_view name) -> std::optional<std::string> {
        for (const auto& [n, v] : fields)
            if (n == name && v.kind == K::Text && !v.text.empty()) return v.text;
        return std::nullopt;
    };
    if (e.id) p.push_back({"ElementId", PropertyValue::Integer(*e.id)});
    if (auto n = first_non_empty(field_names::number))
        p.push_back({"RoomNumber", PropertyValue::Text(std::move(*n))});
    if (auto n = first_non_empty(field_names::name))
        p.push_back({"RoomName", PropertyValue::Text(std::move(*n))});
    if (const auto level = id_field(fields, field_names::levelId)) {
        p.push_back({"LevelElementId", PropertyValue::Integer(*level)});
        p.push_back({"LevelBindSource", PropertyValue::Text("partition_element_record_reference_list")});
    }
    // The plan's source picks the wording throughout: topology under its own name, any other
    // source as boundary lines.
    const bool topology = area && area->plan.source == "native_area_plan_topology";
    if (area) {
        const std::string t = topology ? "native_area_plan_topology" : "partition_area_boundary_lines";
        p.push_back({"BodySource", PropertyValue::Text(t)});
        p.push_back({"ProfileResolved", PropertyValue::Boolean(true)});
        p.push_back({"ProfileSource", PropertyValue::Text(t)});
        p.push_back({"ProfileVertexCount", PropertyValue::Integer(static_cast<std::int64_t>(area->plan.vertex_count()))});
        p.push_back({"ProfileVoidCount", PropertyValue::Integer(static_cast<std::int64_t>(area->plan.inner.size()))});
        p.push_back({"BodyHeightSource", PropertyValue::Text("area_level_to_next_storey")});
    } else if (const auto refusal = text_field(fields, field_names::area_body_refusal)) {
        p.push_back({"AreaBodyRefusal", PropertyValue::Text(std::string(*refusal))});
    }
    // The unchecked flag matters for topology outlines and the joined flag for boundary-line
    // outlines; without a drawn area the property is still written, as none.
    const char* outline = !area                ? "none"
                          : topology           ? (area->unchecked ? "area_plan_topology_unchecked" : "area_plan_topology")
                          : area->joined       ? "area_boundary_joined"
                                               : "area_boundary";
    p.push_back({"SpaceOutlineSource", PropertyValue::Text(outline)});
    return set;
}

}  // namespace rvt::ifc::mapping
