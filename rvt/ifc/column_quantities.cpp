/*
 * Works out base quantities for columns that may be joined to slabs, and adds them as property
 * sets. pending_from_fields first reduces a record to a Pending item with partner ids, section
 * size and release. Later add_joined_column_quantities indexes the exported elements by element
 * id, and assess decides whether a column is free, capped by one slab or refused. For a capped
 * column, notch measures in plan what the slab takes from the section. Doubtful input leads to
 * fewer quantities or none, not to an estimate. Lengths are in feet.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/column_quantities.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "rvt/ifc/psets/element_sets.hpp"
#include "rvt/ifc/step_writer/type_objects.hpp"
#include "rvt/research/partition_schema_mvp/framing.hpp"

namespace rvt::ifc::column_quantities {

using body_geometry::Ring;
using entities::Element;
using entities::Property;
using entities::PropertyValue;
using Kind = PropertyValue::Kind;

namespace {

// Also turns away NaN and infinity, so later divisions and comparisons work on ordinary numbers.
bool positive_finite(double v) { return std::isfinite(v) && v > 0.0; }
bool finite(const entities::Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

std::string ascii_upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The sign of the cross product tells the side: it is positive when b points counterclockwise from
// a. The clipping below relies on this.
double cross(Point2 a, Point2 b) { return a.x * b.y - a.y * b.x; }
double dot(Point2 a, Point2 b) { return a.x * b.x + a.y * b.y; }
Point2 minus(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }
double norm(Point2 a) { return std::hypot(a.x, a.y); }

// A body drawn as a plain extrusion at a placement, nothing standing in for it.
bool plain_extrusion(const Element& e) {
    return e.profile && !e.solid && !e.representation_map && e.location;
}

// Other profile shapes still give a partner its height range, but no outline, so such a slab can't
// be measured as a cap.
bool outlined_form(const entities::ProfileDef& profile) {
    using P = entities::ProfileDef;
    return std::holds_alternative<P::Rectangle>(profile.shape) || std::holds_alternative<P::Polygon>(profile.shape) ||
           std::holds_alternative<P::PolygonWithVoids>(profile.shape);
}

// Returns a partner even if its body can't be used. Class and level are then set but has_extent
// stays unset, and assess decides whether that matters. The body is taken to rise from its
// placement: z 10 with depth 0.5 spans 10 to 10.5.
Partner partner_of(const Element& e, bool level) {
    Partner p;
    p.class_name = ascii_upper(e.class_name);
    p.level = level;
    if (!plain_extrusion(e) || !positive_finite(e.profile->depth) || !finite(*e.location)) return p;
    p.has_extent = true;
    p.bottom = e.location->z;
    p.top = e.location->z + e.profile->depth;
    if (e.profile->profile && outlined_form(*e.profile->profile))
        p.outline = body_geometry::plan_outline(*e.profile, body_geometry::placement_of(e));
    return p;
}

// A rotated rectangle is the overlap of two bands, one along each of its axes, so two band clips
// cut the ring to it. Taking the absolute value makes the ring's direction irrelevant.
double clipped_area(const Section& s, const Ring& ring) {
    const Ring in_u = body_geometry::clip_ring_to_band(ring, s.u, s.u_low, s.u_high);
    const Ring in_uv = body_geometry::clip_ring_to_band(in_u, s.v, s.v_low, s.v_high);
    return in_uv.empty() ? 0.0 : std::abs(body_geometry::signed_area(in_uv));
}

// The modulo closes each ring from its last point to its first, so rings need no repeated end
// point. Holes are visited as well as the outer ring.
template <typename F>
void for_each_edge(const Rings& outline, F&& f) {
    auto ring_edges = [&](const Ring& r) {
        for (std::size_t i = 0; i < r.size(); ++i) f(r[i], r[(i + 1) % r.size()]);
    };
    ring_edges(outline.outer);
    for (const auto& hole : outline.holes) ring_edges(hole);
}

// The length of the edge inside the rectangle; none when it lies outside
// or on one of its sides.
std::optional<double> inside_length(const Section& s, Point2 p, Point2 q) {
    // Points on the edge are p + t * d. Each rectangle side narrows the range of t, starting from
    // 0 to 1. For x and y from -1 to 1, the edge from (-3, 0) to (5, 0) keeps t from 0.25 to 0.5,
    // which is 2 of its length 8.
    const Point2 d = minus(q, p);
    const double dl = norm(d);
    double low = 0.0, high = 1.0;
    for (std::size_t k = 0; k < 4; ++k) {
        const Point2 c = s.corners[k];
        const Point2 e = minus(s.corners[(k + 1) % 4], c);
        const double el = norm(e);
        const double num = cross(e, minus(p, c));
        const double den = cross(e, d);
        // The edge is parallel to this side. num / el is its distance inward from the side, so an
        // edge flush with a column face, or beyond it, counts as not inside.
        if (std::abs(den) <= 1e-9 * el * dl) {
            if (num / el <= 1e-4) return std::nullopt;
            continue;
        }
        // Depends on the counterclockwise corners from Section::of: a positive den means the edge
        // is entering through this side, a negative one that it is leaving.
        const double t = -num / den;
        if (den > 0) low = std::max(low, t);
        else high = std::min(high, t);
        if (low >= high) return std::nullopt;
    }
    return (high - low) * dl;
}

bool holds(const Rings& outline, Point2 p) {
    if (!body_geometry::ring_contains(outline.outer, p)) return false;
    return std::none_of(outline.holes.begin(), outline.holes.end(),
                        [&](const Ring& h) { return body_geometry::ring_contains(h, p); });
}

// The length of the rectangle's sides that the outline covers, probed just
// inside the column between the places where the outline meets each side.
double face_inside(const Section& s, const Rings& outline) {
    if (outline.outer.empty()) return 0.0;
    double total = 0.0;
    for (std::size_t k = 0; k < 4; ++k) {
        const Point2 a = s.corners[k];
        const Point2 e = minus(s.corners[(k + 1) % 4], a);
        const double l = norm(e);
        if (!(l > 0.0)) continue;
        // Positions along this side, from 0 to 1, where coverage by the outline can change.
        std::vector<double> params{0.0, 1.0};
        for_each_edge(outline, [&](Point2 p, Point2 q) {
            const Point2 d = minus(q, p);
            const double den = cross(e, d);
            if (std::abs(den) > 1e-9 * l * norm(d)) {
                const double along_edge = -cross(e, minus(p, a)) / den;
                const double along_side = cross(minus(p, a), d) / den;
                if (along_edge >= 0.0 && along_edge <= 1.0 && along_side > 0.0 && along_side < 1.0)
                    params.push_back(along_side);
            }
            // Edges lying along the side are parallel and yield no crossing above, so outline
            // points within 1e-4 of the side are added as positions too. Testing p alone is
            // enough, since each ring point is the start of one edge.
            const double k_at = dot(minus(p, a), e) / (l * l);
            if (k_at > 0.0 && k_at < 1.0 && std::abs(cross(e, minus(p, a))) / l <= 1e-4) params.push_back(k_at);
        });
        std::sort(params.begin(), params.end(), [](double x, double y) { return std::strong_order(x, y) < 0; });
        // The left-hand normal points into the rectangle because the corners run counterclockwise.
        const Point2 inward{-e.y / l, e.x / l};
        for (std::size_t i = 0; i + 1 < params.size(); ++i) {
            const double t1 = params[i], t2 = params[i + 1];
            // Drops the empty stretches that repeated positions leave behind.
            if (!(t2 - t1 >= 1e-12)) continue;
            const double m = (t1 + t2) / 2;
            // Coverage is constant between neighbouring positions, so one probe at the middle
            // settles the stretch. It sits 0.001 inside the column to keep it off an outline edge
            // that is flush with the side. On a side of length 2 covered from 0 to 0.5, this adds
            // 1.
            const Point2 probe{a.x + e.x * m + inward.x * 0.001, a.y + e.y * m + inward.y * 0.001};
            if (holds(outline, probe)) total += l * (t2 - t1);
        }
    }
    return total;
}

}  // namespace

// Gives nothing when the partner lists can't be read, or when the record has neither both
// rectangle sizes nor a diameter.
std::optional<Pending> pending_from_fields(mapping::Fields fields, EntityIndex index) {
    auto partners = research::partition_schema_mvp::framing::column_partners_from_fields(fields);
    if (!partners) return std::nullopt;
    Pending item;
    item.cut_partners = std::move(partners->first);
    item.clean_partners = std::move(partners->second);
    item.index = index;
    // The range is checked before narrowing to 32 bits. A value outside it leaves the release
    // unset, which later counts as not 2024.
    if (const auto release = mapping::integer_field(fields, field_names::column_release);
        release && *release >= 0 && *release <= 0xFFFFFFFFll)
        item.release = static_cast<std::uint32_t>(*release);
    const auto b = mapping::float_field(fields, field_names::column_rect_b);
    const auto h = mapping::float_field(fields, field_names::column_rect_h);
    const auto diameter = mapping::float_field(fields, field_names::column_round_diameter);
    // Rectangle sizes take precedence over a diameter for b and h, yet a diameter that is present
    // still marks the column as circular below.
    if (b && h) {
        item.b = *b;
        item.h = *h;
    } else if (diameter) {
        item.b = item.h = *diameter;
    } else {
        return std::nullopt;
    }
    item.circular = diameter.has_value();
    // Records just whether both ends are present; their values are not kept. A true result turns
    // off the branches for release 2024.
    item.body_range = mapping::float_field(fields, field_names::column_body_bottom) &&
                      mapping::float_field(fields, field_names::column_body_top);
    return item;
}

// The angle is in radians, and a missing or non-finite one counts as zero. Corners are laid out
// counterclockwise, an order that inside_length and face_inside both need.
Section Section::of(bool angle_present, double x, double y, double angle, double width, double depth) {
    const double theta = angle_present && std::isfinite(angle) ? angle : 0.0;
    const double c = std::cos(theta), s = std::sin(theta), hw = width / 2, hd = depth / 2;
    Section out;
    const std::array<Point2, 4> local{{{-hw, -hd}, {hw, -hd}, {hw, hd}, {-hw, hd}}};
    for (std::size_t i = 0; i < 4; ++i)
        out.corners[i] = {x + c * local[i].x - s * local[i].y, y + s * local[i].x + c * local[i].y};
    out.u = {c, s};
    out.v = {-s, c};
    // The centre projected on u and v, giving the bands used for area clipping. Centre (10, 5),
    // angle 0, width 2 and depth 1 give u from 9 to 11 and v from 4.5 to 5.5.
    const double t = x * c + y * s, r = y * c - x * s;
    out.u_low = t - hw;
    out.u_high = t + hw;
    out.v_low = r - hd;
    out.v_high = r + hd;
    return out;
}

namespace {

// Elements without a usable element id are left out, so assess treats them as unknown partners.
PartnerMap partner_map(const std::vector<entities::IfcEntity>& entities, const wall_tops::SlabTops& slab_tops) {
    PartnerMap out;
    for (const auto& entity : entities) {
        const auto* e = entity.as<Element>();
        if (!e) continue;
        const auto id = step_writer::element_id_of(e->tag);
        if (!id) continue;
        const auto top = slab_tops.find(*id);
        Partner own = partner_of(*e, top != slab_tops.end() && top->second.state == wall_tops::SlabTop::State::Level);
        // Passes own as a copy, because it is still needed when the id is already there.
        const auto [it, fresh] = out.try_emplace(*id, own);
        if (fresh) continue;
        // One element exported as several entities: the range of all of
        // them, and no outline.
        Partner& kept = it->second;
        // Extent and range are worked out before the move overwrites kept. Parts at 9.5 to 10 and
        // 10 to 10.2 merge to 9.5 to 10.2, and a single part without extent leaves the whole
        // element without one.
        const bool extent = kept.has_extent && own.has_extent;
        const double bottom = std::min(kept.bottom, own.bottom), top_z = std::max(kept.top, own.top);
        kept = std::move(own);
        kept.has_extent = extent;
        kept.bottom = extent ? bottom : 0.0;
        kept.top = extent ? top_z : 0.0;
        kept.outline.reset();
    }
    return out;
}

}  // namespace

// A cap is a slab that starts within the column's height and reaches its top. The result points
// into partners, so that map must outlive it unchanged.
Assessment assess(const PartnerMap& partners, const Pending& item, double bottom, double top) {
    // Shrinking the range by 0.005 at each end keeps bodies that merely touch from overlapping.
    // For a column from 0 to 10, a slab from 10 to 10.5 does not overlap, and one from 9.5 to 10
    // can be the cap.
    const double lo = bottom + 0.005, hi = top - 0.005;
    const auto overlaps = [&](const Partner& p) { return p.top > lo && p.bottom < hi; };
    const Assessment refused{};
    std::optional<std::uint32_t> cap;
    if (!item.cut_partners.empty() && partners.empty()) return refused;
    for (const std::uint32_t id : item.cut_partners) {
        const auto it = partners.find(id);
        // Checked before the overlap, so an unknown or unsuitable cut partner refuses the column
        // even if it lies elsewhere.
        if (it == partners.end() || it->second.class_name != "IFCSLAB" || !it->second.has_extent) return refused;
        const Partner& p = it->second;
        if (!overlaps(p)) continue;
        if (!(p.bottom > lo) || !(p.top >= hi)) return refused;
        // Repeating the same id is harmless, but two different overlapping slabs are refused.
        if (cap && *cap != id) return refused;
        cap = id;
    }
    std::vector<const Partner*> others;
    if (!item.clean_partners.empty() && partners.empty()) return refused;
    bool cap_is_clean = false;
    for (const std::uint32_t id : item.clean_partners) {
        const auto it = partners.find(id);
        if (it == partners.end()) return refused;
        const Partner& p = it->second;
        const bool is_cap = cap && *cap == id;
        cap_is_clean = cap_is_clean || is_cap;
        // Coverings, columns and walls pass without any look at their extent.
        if (p.class_name == "IFCCOVERING" || p.class_name == "IFCCOLUMN" || p.class_name == "IFCWALL") continue;
        if (p.class_name != "IFCSLAB") return refused;
        if (!p.has_extent) {
            if (is_cap) continue;
            return refused;
        }
        if (!overlaps(p) || is_cap) continue;
        // An overlapping slab is accepted just beside a cap, and must itself start within the
        // column and reach its top. It is kept for the caller to check in plan.
        if (!cap) return refused;
        if (lo < p.bottom && p.bottom < hi && hi <= p.top) others.push_back(&p);
        else return refused;
    }
    if (!cap) return {Assessment::Kind::Free, nullptr, {}};
    // The capping slab has to appear in both partner lists.
    if (!cap_is_clean) return refused;
    return {Assessment::Kind::Capped, &partners.at(*cap), std::move(others)};
}

// Subtracting the holes this way needs them to lie within the outer ring without overlapping one
// another.
double overlap_area(const Section& section, const Rings& outline) {
    double area = clipped_area(section, outline.outer);
    for (const auto& hole : outline.holes) area -= clipped_area(section, hole);
    return area;
}

// Measures a partial cut only. An overlap under 0.001, or one that leaves less than 0.001 of the
// section, gives nothing.
std::optional<Notch> notch(const Section& section, const Rings& outline) {
    Notch n;
    n.area = overlap_area(section, outline);
    const double whole = (section.u_high - section.u_low) * (section.v_high - section.v_low);
    if (!(n.area >= 0.001) || n.area > whole - 0.001) return std::nullopt;
    for_each_edge(outline, [&](Point2 p, Point2 q) {
        const auto length = inside_length(section, p, q);
        if (!length || !(*length > 1e-9)) return;
        n.edges_inside += *length;
        const Point2 d = minus(q, p);
        const double dl = norm(d);
        // Each cross product divided by dl is the sine of the angle to that axis, so one inside
        // edge that is oblique to both axes clears square.
        if (std::abs(cross(section.u, d)) > 1e-6 * dl && std::abs(cross(section.v, d)) > 1e-6 * dl) n.square = false;
    });
    n.face_inside = face_inside(section, outline);
    return n;
}

void add_joined_column_quantities(std::vector<entities::IfcEntity>& entities, const std::vector<Pending>& items,
                                  const wall_tops::SlabTops& slab_tops) {
    if (items.empty()) return;
    const PartnerMap partners = partner_map(entities, slab_tops);
    const auto length = [](const char* name, double v) { return Property{name, PropertyValue::of_real(Kind::PositiveLengthFeet, v)}; };
    const auto area = [](const char* name, double v) { return Property{name, PropertyValue::of_real(Kind::AreaSquareFeet, v)}; };
    const auto volume = [](const char* name, double v) { return Property{name, PropertyValue::of_real(Kind::VolumeCubicFeet, v)}; };
    // Sets are collected first and added after the loop, so pointers into entities are no longer
    // in use once the elements start to change.
    std::vector<std::pair<EntityIndex, entities::PropertySet>> queued;
    for (const auto& item : items) {
        if (item.index >= entities.size()) continue;
        const auto* e = entities[item.index].as<Element>();
        if (!e || !plain_extrusion(*e)) continue;
        const auto* source = e->property_set ? step_writer::first_text(&*e->property_set, "BodySource") : nullptr;
        if (!source || *source != "partition_element_record_bbox") continue;
        if (ascii_upper(e->class_name) != "IFCCOLUMN" || e->profile->profile || !finite(*e->location)) continue;
        const double a = e->profile->length, b = e->profile->width, depth = e->profile->depth;
        if (!positive_finite(a) || !positive_finite(b) || !positive_finite(depth)) continue;
        // Compares larger with larger and smaller with smaller, so a 2 by 1.5 body matches a
        // record with 1.5 by 2.
        if (!(std::abs(std::max(a, b) - std::max(item.b, item.h)) <= 1e-4) ||
            !(std::abs(std::min(a, b) - std::min(item.b, item.h)) <= 1e-4))
            continue;
        const double z = e->location->z;
        const bool release_2024 = item.release && *item.release == 2024 && !item.body_range;
        std::vector<Property> set;
        if (item.circular) {
            // A round column gets just its side area, and only when it has no partners at all:
            // diameter 2 and depth 10 give about 62.83.
            if (release_2024 && item.cut_partners.empty() && item.clean_partners.empty())
                set.push_back(area("OuterSurfaceArea", depth * (item.b * std::numbers::pi)));
        } else {
            const Assessment assessment = assess(partners, item, z, z + depth);
            if (assessment.kind == Assessment::Kind::Free) {
                if (!item.clean_partners.empty()) set.push_back(length("Length", depth));
                // Nothing cuts the column, so net equals gross: 1 by 2 by 10 gives section 2,
                // outer surface 60 and both volumes 20.
                set.push_back(area("CrossSectionArea", a * b));
                set.push_back(area("OuterSurfaceArea", depth * 2 * (a + b)));
                set.push_back(volume("GrossVolume", a * b * depth));
                set.push_back(volume("NetVolume", a * b * depth));
            } else if (assessment.kind == Assessment::Kind::Capped && release_2024) {
                const Partner& cap = *assessment.cap;
                if (!cap.outline || !cap.has_extent || !cap.level) continue;
                const Section section = Section::of(e->rotation.has_value(), e->location->x, e->location->y,
                                                    e->rotation.value_or(0.0), a, b);
                // Every other slab must be level and leave the section practically untouched in
                // plan, so that the cap alone accounts for the cut.
                const bool others_clear = std::all_of(assessment.others.begin(), assessment.others.end(), [&](const Partner* o) {
                    return o->level && o->outline && overlap_area(section, *o->outline) < 0.001;
                });
                if (!others_clear) continue;
                const auto measures = notch(section, *cap.outline);
                if (!measures) continue;
                // Height of the cut, taken from the slab's underside to the column's top and not
                // to the slab's own top: a column from 0 to 10 with a slab bottom at 9.5 gives
                // 0.5.
                const double k = (z + depth) - cap.bottom;
                // Let a 2 by 2 by 10 column have half its section covered by the slab, with k 0.5.
                // The inside edge is 2 and the covered sides are 4, so this gives 0.5 * (8 + 80 -
                // 1) = 43.5. With oblique inside edges the value is left out.
                if (measures->square)
                    set.push_back(area("CrossSectionArea", 0.5 * (2 * a * b + depth * 2 * (a + b) +
                                                                  k * (measures->edges_inside - measures->face_inside))));
                // Needs no square notch, since just the area counts: with the same numbers, 40 -
                // 0.5 * 2 = 39.
                set.push_back(volume("NetVolume", a * b * depth - k * measures->area));
            }
        }
        // Columns that matched no branch above have an empty set and are left without one.
        if (!set.empty()) queued.emplace_back(item.index, entities::PropertySet{"Qto_ColumnBaseQuantities", std::move(set)});
    }
    for (auto& [index, set] : queued) export_content::add_element_set(entities, index, std::move(set));
}

}  // namespace rvt::ifc::column_quantities
