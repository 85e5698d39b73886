/*
 * Computes lengths, areas and volumes of walls, columns, beams, slabs, ceilings, doors, windows,
 * stairs and railings, and adds them to the element's set list. Small helpers measure rings,
 * curves and profiles and return nothing when a value is unusable, and the add functions then
 * leave that quantity or the whole set out. The set list is the shared state and its order of
 * filling matters: wall areas read the "Width" that add_wall_quantities wrote, and the beam span,
 * slope, roll and tube quantities look for the set that add_beam_length creates. These callers
 * must therefore run after those two.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/psets/quantities.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "rvt/ifc/export_content/profile_measures.hpp"
#include "rvt/ifc/mapping/field_readers.hpp"
#include "rvt/ifc/mapping/stair_bodies.hpp"
#include "rvt/ifc/mapping/wall_bodies.hpp"
#include "rvt/research/partition_schema_mvp/roofs.hpp"

namespace rvt::ifc::export_content {

using entities::IndexedCurve;
using entities::Point2;
using entities::ProfileDef;
using entities::Property;
using entities::PropertySet;
using entities::PropertyValue;
using Kind = entities::PropertyValue::Kind;
using mapping::Fields;

namespace {

// Three wall functions meet in the set of this name, so they have to use the same spelling.
constexpr std::string_view kWallQuantities = "Qto_WallBaseQuantities";

bool positive_finite(double v) { return std::isfinite(v) && v > 0.0; }
bool is_wall(std::string_view c) { return c == "IFCWALL" || c == "IFCWALLSTANDARDCASE"; }
// An absent flag counts as false.
bool is_true(Fields fields, std::string_view name) { return mapping::bool_field(fields, name) == true; }

Property measure(const char* name, Kind kind, double v) { return Property{name, PropertyValue::of_real(kind, v)}; }
// This kind is for positive lengths; a length that may carry a sign goes through measure with
// LengthFeet, as the stair nosing does.
Property length(const char* name, double v) { return measure(name, Kind::PositiveLengthFeet, v); }
Property area(const char* name, double v) { return measure(name, Kind::AreaSquareFeet, v); }
Property volume(const char* name, double v) { return measure(name, Kind::VolumeCubicFeet, v); }

// The pointer leads into the list, so a later push_back to the list can invalidate it.
PropertySet* first_set(SetList& sets, std::string_view name) {
    for (auto& s : sets)
        if (s.name == name) return &s;
    return nullptr;
}

// Signed shoelace area, positive when the ring runs counter-clockwise; callers that want a size
// take the absolute value. The modulo closes the ring, so the first point need not be repeated.
// The corners (0,0), (4,0), (4,3), (0,3) sum to 24 and give 12.
double ring_area(std::span<const Point2> ring) {
    double twice = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point2 p = ring[i], q = ring[(i + 1) % ring.size()];
        twice += p.x * q.y - q.x * p.y;
    }
    return twice / 2.0;
}

// Sum of the band thicknesses in band order, from negative zero.
double band_sum(const std::vector<mapping::LayerBand>& bands) {
    // Negative zero leaves whatever is added to it unchanged, even another negative zero. The band
    // order matters because floating-point sums can differ with the order.
    double sum = -0.0;
    for (const auto& b : bands) sum += b.width;
    return sum;
}

// Turns zero, negative and non-finite values into no value, so callers need a single test.
std::optional<double> positive(std::optional<double> v) {
    if (v && positive_finite(*v)) return v;
    return std::nullopt;
}

// A value read from the file that is not a finite number is no property
// value: the property is left out rather than written as text STEP cannot
// hold.
std::optional<double> finite(std::optional<double> v) {
    if (v && std::isfinite(*v)) return v;
    return std::nullopt;
}

// The slab layers (read from "m_slab_layers", at least one band).
std::optional<std::vector<mapping::LayerBand>> slab_layers(Fields fields) {
    auto layers = mapping::element_layers_from_fields(fields);
    // Layers that are not stacked are refused here, so callers see only bands whose widths add up
    // through the thickness.
    if (!layers || !layers->stacked || layers->bands.empty()) return std::nullopt;
    return std::move(layers->bands);
}

// Missing layers never match. Bands of 0.5 and 0.25 match an extent of 0.7505, as the difference
// of 0.0005 is within the tolerance.
bool layers_match(const std::optional<std::vector<mapping::LayerBand>>& layers, double extent_z) {
    return layers && std::abs(band_sum(*layers) - extent_z) <= 0.001;
}

// Looks at every field of that name, so a first field with another text does not hide a later
// match.
bool text_field_holds(Fields fields, std::string_view name, std::string_view value) {
    for (const auto& [n, v] : fields)
        if (n == name && v.kind == InstanceField::Kind::Text && v.text == value) return true;
    return false;
}

// The two curve forms of a profile: the outer curve and its voids.
struct CurveSection {
    // Both members borrow from the profile, which has to outlive this value.
    const IndexedCurve* outer = nullptr;
    std::span<const IndexedCurve> voids;
};
std::optional<CurveSection> curve_section(const ProfileDef& p) {
    if (const auto* c = std::get_if<ProfileDef::IndexedPolyCurve>(&p.shape)) return CurveSection{&c->curve, {}};
    if (const auto* c = std::get_if<ProfileDef::IndexedPolyCurveWithVoids>(&p.shape)) return CurveSection{&c->outer, c->voids};
    // Rectangles and plain polygons have no curve form, so quantities that need one are left out
    // for them.
    return std::nullopt;
}

// Accepts a missing body, and returns null for one that is not an extrusion; the result points
// into the body.
const entities::Extrusion* extruded(const entities::SolidShape* body) {
    if (!body) return nullptr;
    const auto* x = std::get_if<entities::SolidShape::Extruded>(&body->shape);
    return x ? &x->extrusion : nullptr;
}

// The area of the axis-aligned box of the curve's points.
std::optional<double> point_box_area(const IndexedCurve& c) {
    if (c.points.empty()) return std::nullopt;
    double x0 = c.points[0].x, x1 = x0, y0 = c.points[0].y, y1 = y0;
    // Only the listed points count and the segments are not consulted, so the bulge of an arc
    // between its points does not widen the box.
    for (const auto& p : c.points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return (x1 - x0) * (y1 - y0);
}

}  // namespace

std::optional<RecordBox> record_box_from_fields(Fields fields, std::optional<ProfileDef> profile,
                                                std::vector<ProfileDef> pieces) {
    const auto x = mapping::float_field(fields, field_names::bboxWidth);
    const auto y = mapping::float_field(fields, field_names::bboxDepth);
    const auto z = mapping::float_field(fields, field_names::bboxHeight);
    // All three extents are required; the profile and the pieces are optional extras.
    if (!x || !y || !z) return std::nullopt;
    return RecordBox{std::move(profile), *x, *y, *z, std::move(pieces)};
}

// Returns the signed area and the length of the curve. One bad index or one degenerate arc voids
// the whole result, since a partial sum would look like a real measure.
std::optional<std::pair<double, double>> curve_area_length(const IndexedCurve& curve) {
    const auto& pts = curve.points;
    double twice_area = 0.0, len = 0.0;
    const auto point = [&](std::uint32_t i) -> const Point2* { return i < pts.size() ? &pts[i] : nullptr; };
    // Without segments the points form a closed polygon, and the edge from the last point back to
    // the first is included.
    if (curve.segments.empty()) {
        if (pts.size() < 2) return std::nullopt;
        twice_area = 2.0 * ring_area(pts);
        for (std::size_t i = 0; i < pts.size(); ++i)
            len += std::hypot(pts[(i + 1) % pts.size()].x - pts[i].x, pts[(i + 1) % pts.size()].y - pts[i].y);
    }
    // With segments, only the listed ones count and no closing edge is added, so they have to lead
    // back to the start for the area to be that of the outline.
    for (const auto& s : curve.segments) {
        const Point2* a = point(s.positions[0]);
        const Point2* b = point(s.positions[1]);
        if (!a || !b) return std::nullopt;
        if (s.kind == entities::CurveSegment::Kind::Line) {
            twice_area += a->x * b->y - b->x * a->y;
            len += std::hypot(b->x - a->x, b->y - a->y);
            continue;
        }
        // An arc from a through b to c.
        const Point2* c = point(s.positions[2]);
        if (!c) return std::nullopt;
        const double bx = b->x - a->x, by = b->y - a->y, cx = c->x - a->x, cy = c->y - a->y;
        // d goes to zero as the three points approach a straight line, where no circle exists. The
        // limit grows with the square of the arc's size, so small arcs are not refused just for
        // being small, and the negated test also catches NaN.
        const double d = 2.0 * (bx * cy - by * cx);
        const double scale = std::max({std::abs(bx), std::abs(by), std::abs(cx), std::abs(cy)});
        if (!(std::abs(d) > 1e-12 * scale * scale)) return std::nullopt;
        // The circle centre relative to a. For a = (1,0), b = (0,1), c = (-1,0), d is 4 and the
        // offset is (-1, 0), so the centre is the origin and r is 1.
        const double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / d;
        const double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / d;
        const double r = std::hypot(ux, uy);
        constexpr double kTurn = 2.0 * std::numbers::pi;
        const auto turn = [&](const Point2& p) { return std::atan2(p.y - a->y - uy, p.x - a->x - ux); };
        // Brings the turn between two angles into the range from 0 up to a full turn, because
        // atan2 jumps at half a turn and fmod keeps the sign.
        const auto ccw = [&](double from, double to) {
            double t = std::fmod(to - from, kTurn);
            return t < 0 ? t + kTurn : t;
        };
        const double ta = turn(*a);
        const double to_c = ccw(ta, turn(*c));
        const double to_b = ccw(ta, turn(*b));
        // If b comes before c counter-clockwise, the arc runs that way; otherwise it runs
        // clockwise and the sweep is negative. From (1,0) to (-1,0), passing (0,1) gives +pi and
        // passing (0,-1) gives -pi. The half circle of radius 1 then adds pi to the doubled area
        // and pi to the length.
        const double sweep = to_b < to_c ? to_c : to_c - kTurn;
        // The chord's term plus the signed circular segment beyond it.
        twice_area += a->x * c->y - c->x * a->y + r * r * (sweep - std::sin(sweep));
        len += r * std::abs(sweep);
    }
    // The area keeps its sign, which tells the direction of the curve; the callers here take the
    // absolute value.
    const double area_value = twice_area / 2.0;
    if (!std::isfinite(area_value) || !std::isfinite(len)) return std::nullopt;
    return std::pair{area_value, len};
}

std::optional<double> profile_area(const ProfileDef& profile) {
    using P = ProfileDef;
    // Stays empty for other shapes, curve profiles included, so those give no area.
    std::optional<double> a;
    if (const auto* r = std::get_if<P::Rectangle>(&profile.shape)) a = r->x_dim * r->y_dim;
    else if (const auto* g = std::get_if<P::Polygon>(&profile.shape)) a = std::abs(ring_area(g->points));
    else if (const auto* g = std::get_if<P::PolygonWithVoids>(&profile.shape)) {
        // Each ring is made positive on its own, so its direction does not matter: a 4 by 3
        // outline with a 1 by 1 void gives 11.
        double v = std::abs(ring_area(g->outer));
        for (const auto& ring : g->voids) v -= std::abs(ring_area(ring));
        a = v;
    }
    return positive(a);
}

std::optional<double> profile_area(const RecordBox& box) {
    // A profile that is present decides alone; if its area cannot be found, the extents are not
    // used in its place.
    if (box.profile) return profile_area(*box.profile);
    return positive(box.extent_x * box.extent_y);
}

std::optional<std::vector<Property>> prism_quantities(const RecordBox& box, double width) {
    for (const double v : {box.extent_x, box.extent_y, box.extent_z, width})
        if (!positive_finite(v)) return std::nullopt;
    // The longer plan extent is taken as the wall's length, whichever axis it lies on. Extents 10,
    // 0.5 and 8 with width 0.5 give a side area of 80 and both volumes as 40.
    const double l = std::max(box.extent_x, box.extent_y);
    const double side = l * box.extent_z;
    std::vector<Property> out;
    out.push_back(area("GrossSideArea", side));
    out.push_back(area("NetSideArea", side));
    out.push_back(volume("GrossVolume", width * side));
    out.push_back(volume("NetVolume", (box.extent_x * box.extent_y) * box.extent_z));
    return out;
}

void add_wall_quantities(SetList& sets, std::string_view ifc_class, const DecodedElement& e) {
    if (!is_wall(ifc_class)) return;
    const Fields fields = mapping::fields_of(e);
    double width = 0.0;
    // The thickness comes from the straight axis, else from the arc, else from the sum of the
    // layers; the first source found decides.
    if (const auto axis = mapping::wall_axis_from_fields(fields)) {
        width = axis->thickness;
    } else if (const auto arc = mapping::wall_arc_from_fields(fields)) {
        width = arc->thickness;
    } else {
        const InstanceField* layers = nullptr;
        for (const auto& [n, v] : fields) {
            if (n == field_names::wall_layers) {
                layers = &v;
                break;
            }
        }
        if (!layers) return;
        const auto bands = mapping::layer_bands_from_field(*layers);
        // Only the first layer field is tried, and if it yields no bands the wall gets no set at
        // all.
        if (!bands || bands->empty()) return;
        width = band_sum(*bands);
    }
    if (!positive_finite(width)) return;
    PropertySet set{std::string(kWallQuantities), {}};
    // The length is optional, while the width is certain at this point.
    if (const auto l = positive(mapping::float_field(fields, field_names::wall_length)))
        set.properties.push_back(length("Length", *l));
    set.properties.push_back(length("Width", width));
    sets.push_back(std::move(set));
}

void add_wall_height(SetList& sets, std::string_view ifc_class, const DecodedElement& e, const RecordBox* box) {
    if (!is_wall(ifc_class) || !box || !is_true(mapping::fields_of(e), field_names::wall_uncut)) return;
    // add_to_set creates the set when it is missing. Called before add_wall_quantities, this would
    // leave a first set that holds only "Height", and add_wall_areas_and_volumes would then find
    // no "Width" in it and stop.
    if (positive_finite(box->extent_z)) add_to_set(sets, kWallQuantities, length("Height", box->extent_z));
}

void add_wall_areas_and_volumes(SetList& sets, std::string_view ifc_class, const DecodedElement& e, const RecordBox* box,
                                const PropertySet* geometry_set) {
    const Fields fields = mapping::fields_of(e);
    if (!is_wall(ifc_class) || mapping::layered_wall(fields) || !geometry_set) return;
    bool trimmed = false;
    // The body has to come from the join-trimmed source; the loop looks at every property because
    // the marker may stand anywhere in the set.
    for (const auto& p : geometry_set->properties)
        trimmed = trimmed || (p.name == "BodySource" && p.value.kind == Kind::Text &&
                              p.value.text == "partition_element_record_join_trimmed");
    if (!trimmed || !is_true(fields, field_names::wall_uncut) || !is_true(fields, field_names::wall_whole))
        return;
    // A box with its own profile is not a plain block, so the block formula is not used for it.
    if (!box || box->profile) return;
    PropertySet* set = first_set(sets, kWallQuantities);
    if (!set) return;
    const Property* width = nullptr;
    for (const auto& p : set->properties) {
        if (p.name == "Width" && p.value.kind == Kind::PositiveLengthFeet) {
            width = &p;
            break;
        }
    }
    if (!width) return;
    // The number is copied out before the pushes below, which can move the properties and leave
    // the width pointer dangling.
    const double w = width->value.real;
    auto prism = prism_quantities(*box, w);
    if (!prism) return;
    for (auto& p : *prism) set->properties.push_back(std::move(p));
    const double l = std::max(box->extent_x, box->extent_y);
    // The footprint is given only for walls clearly longer than thick: with width 0.5, a length of
    // 10 gives 5, while a length of 1.5 or less gives none.
    if (l > 3 * w) set->properties.push_back(area("GrossFootprintArea", w * l));
}

void add_curtain_wall_length(SetList& sets, std::string_view ifc_class, const DecodedElement& e) {
    if (ifc_class != "IFCCURTAINWALL" || e.class_name != "CurtainWall") return;
    if (const auto l = finite(mapping::float_field(mapping::fields_of(e), field_names::wall_length)))
        sets.push_back(PropertySet{"Qto_CurtainWallQuantities", {length("Length", *l)}});
}

void add_extend_to_structure(SetList& sets, std::string_view ifc_class, const DecodedElement& e) {
    if (!is_wall(ifc_class)) return;
    // The test is for the field's presence, not its value: a stored false is written as false, and
    // an absent field writes nothing.
    if (const auto v = mapping::bool_field(mapping::fields_of(e), field_names::wall_top_joined))
        add_to_set(sets, "Pset_WallCommon", Property{"ExtendToStructure", PropertyValue::Boolean(*v)});
}

void add_body_quantities(SetList& sets, std::string_view ifc_class, const DecodedElement& e, const RecordBox* box,
                         const entities::SolidShape* body) {
    const Fields fields = mapping::fields_of(e);
    if (ifc_class != "IFCCOLUMN" || !is_true(fields, field_names::column_unjoined)) return;
    double l = 0.0;
    const ProfileDef* section = nullptr;
    // Without a body the length is the height of the box, and with one it is the extrusion depth.
    // Only the first way sets section, so a column with a body gets its length alone, and a body
    // that is not an extrusion gets no set.
    if (box && !body) {
        l = box->extent_z;
        if (box->profile) section = &*box->profile;
    } else if (body) {
        const auto* x = extruded(body);
        if (!x) return;
        l = x->depth;
    } else {
        return;
    }
    if (!positive_finite(l)) return;
    PropertySet set{"Qto_ColumnBaseQuantities", {length("Length", l)}};
    // Collects the section area, the perimeter of outline and voids together, and the box area
    // less the boxes of the voids. If any ring cannot be measured, all four derived quantities are
    // left out and "Length" stays.
    const auto hollow = [&]() -> std::optional<std::array<double, 3>> {
        if (!section || !is_true(fields, field_names::column_hollow_quantities)) return std::nullopt;
        const auto s = curve_section(*section);
        if (!s) return std::nullopt;
        const auto outer = curve_area_length(*s->outer);
        const auto outer_box = point_box_area(*s->outer);
        if (!outer || !outer_box || !positive_finite(*outer_box)) return std::nullopt;
        // A square-cornered 2 by 2 outline with a 1 by 1 void ends as a = 3, p = 8 + 4 = 12 and b
        // = 3.
        double a = std::abs(outer->first), p = outer->second, b = *outer_box;
        for (const auto& inner : s->voids) {
            const auto m = curve_area_length(inner);
            const auto bb = point_box_area(inner);
            if (!m || !bb || !positive_finite(*bb)) return std::nullopt;
            p += m->second;
            a -= std::abs(m->first);
            b -= *bb;
        }
        if (!positive_finite(a) || !std::isfinite(p) || !positive_finite(b)) return std::nullopt;
        return std::array<double, 3>{a, p, b};
    }();
    if (hollow) {
        const auto [a, p, b] = *hollow;
        set.properties.push_back(area("CrossSectionArea", a));
        set.properties.push_back(area("OuterSurfaceArea", l * p));
        set.properties.push_back(volume("GrossVolume", l * a));
        set.properties.push_back(volume("NetVolume", l * b));
    }
    sets.push_back(std::move(set));
}

void add_tube_beam_quantities(SetList& sets, std::string_view ifc_class, const entities::SolidShape* body) {
    const auto* x = extruded(body);
    if (ifc_class != "IFCBEAM" || !x || !x->profile || sets.empty()) return;
    const auto s = curve_section(*x->profile);
    if (!s) return;
    // The set must already be in the list from add_beam_length; this function does not create one.
    PropertySet* set = first_set(sets, "Qto_BeamBaseQuantities");
    if (!set) return;
    for (const auto& p : set->properties)
        if (p.name == "CrossSectionArea") return;
    const auto outer = curve_area_length(*s->outer);
    if (!outer) return;
    double a = std::abs(outer->first), sum = 0.0;
    // The outer perimeter stays apart from the sum of the void perimeters, because only the net
    // surface counts the inner faces.
    const double p = outer->second;
    for (const auto& inner : s->voids) {
        const auto m = curve_area_length(inner);
        if (!m) return;
        a -= std::abs(m->first);
        sum += m->second;
    }
    const double d = x->depth;
    if (!positive_finite(a) || !positive_finite(d)) return;
    set->properties.push_back(area("CrossSectionArea", a));
    set->properties.push_back(area("OuterSurfaceArea", p * d));
    // a + a stands for the two end faces. A 2 by 2 tube with a 1 by 1 void and depth 10 has a = 3,
    // p = 8 and sum = 4: outer surface 80, gross 6 + 80 = 86, net 6 + 120 = 126, volume 30.
    set->properties.push_back(area("GrossSurfaceArea", (a + a) + p * d));
    set->properties.push_back(area("NetSurfaceArea", (a + a) + (p + sum) * d));
    set->properties.push_back(volume("GrossVolume", a * d));
    set->properties.push_back(volume("NetVolume", a * d));
}

// The outline's area with its voids filled in. Other shapes give none, and add_slab_gross_area
// then falls back to the ordinary profile area.
std::optional<double> profile_outline_area(const ProfileDef& profile) {
    const auto* g = std::get_if<ProfileDef::PolygonWithVoids>(&profile.shape);
    if (!g || g->outer.size() < 3) return std::nullopt;
    return positive(std::abs(ring_area(g->outer)));
}

std::optional<double> profile_outline_length(const ProfileDef& profile) {
    const auto* g = std::get_if<ProfileDef::Polygon>(&profile.shape);
    if (!g || g->points.empty()) return std::nullopt;
    // Only polygons for which at least four corners are counted go on; the others have no outline
    // length.
    const auto corners = square_corner_count(g->points);
    if (!corners || *corners <= 3) return std::nullopt;
    double sum = 0.0;
    const std::size_t n = g->points.size();
    for (std::size_t k = 1; k <= n; ++k) {
        // The modulo brings the last edge back to the first point.
        const Point2 a = g->points[k - 1], b = g->points[k % n];
        sum += std::hypot(b.x - a.x, b.y - a.y);
    }
    return positive(sum);
}

void add_slab_pitch(SetList& sets, double angle) {
    add_to_set(sets, "Pset_SlabCommon", measure("PitchAngle", Kind::PlaneAngle, angle));
}

void add_slab_gross_area(SetList& sets, std::string_view ifc_class, const DecodedElement& e, const RecordBox* box,
                         bool allow, bool shape_edit) {
    if (ifc_class != "IFCSLAB" || !allow || !box) return;
    const bool floor = e.class_name == "Floor";
    const Fields fields = mapping::fields_of(e);
    if (!floor) {
        // A flat roof drawn from sketch lines, exported as a slab.
        if (e.class_name != "Roof" ||
            !text_field_holds(fields, field_names::plan_profile_source,
                              "partition_element_record_sketch_lines") ||
            !research::partition_schema_mvp::roofs::roof_slopes_from_fields(e.fields).empty())
            return;
    }
    const auto n = profile_area(*box);
    if (!n) return;
    // For a roof the gross area spans the voids of the outline, while a floor uses the area with
    // its voids taken out.
    const double gross = floor || !box->profile ? *n : profile_outline_area(*box->profile).value_or(*n);
    const auto layers = slab_layers(fields);
    const bool match = layers_match(layers, box->extent_z);
    // A roof is written only when its layers add up to the box height; a floor without matching
    // layers still gets its area.
    if (!floor && !match) return;
    PropertySet set{"Qto_SlabBaseQuantities", {area("GrossArea", gross)}};
    if (!floor && box->profile)
        if (const auto perimeter = profile_outline_length(*box->profile)) set.properties.push_back(length("Perimeter", *perimeter));
    std::optional<double> depth;
    if (floor && shape_edit && is_true(fields, field_names::sloped_floor_quantities)) {
        const auto plane = mapping::slab_top_plane_from_fields(fields);
        const auto t = mapping::float_field(fields, field_names::slab_type_thickness);
        if (plane && t) {
            // g is the steepness of the top plane, and the division turns a vertical thickness
            // into one square to the slope: a = 0.75, b = 0 and thickness 1 give 1 / 1.25 = 0.8. A
            // level plane has g = 0 and leaves the depth to the rule below.
            const double g = std::sqrt(plane->a * plane->a + plane->b * plane->b);
            if (positive_finite(g) && positive_finite(*t)) depth = *t / std::sqrt(g * g + 1.0);
        }
    }
    // A floor takes the box height only when it has a single layer, a roof with any number of
    // matching layers. Reading layers is valid here because match is true only when they exist.
    if (!depth && match && (!floor || layers->size() == 1)) depth = box->extent_z;
    if (depth && positive_finite(*depth)) {
        set.properties.push_back(length("Depth", *depth));
        set.properties.push_back(volume("GrossVolume", gross * *depth));
    }
    // The net volume uses the area without voids; its height is the box for a roof and the type's
    // thickness for a floor, and is separate from the depth above.
    if (is_true(fields, field_names::slab_uncut)) {
        if (!floor) {
            if (positive_finite(box->extent_z)) set.properties.push_back(volume("NetVolume", *n * box->extent_z));
        } else if (const auto t = positive(mapping::float_field(fields, field_names::slab_type_thickness))) {
            set.properties.push_back(volume("NetVolume", *n * *t));
        }
    }
    sets.push_back(std::move(set));
}

void add_ceiling_quantities(SetList& sets, std::string_view ifc_class, const DecodedElement& e, const RecordBox* box,
                            bool no_body_shape) {
    if (ifc_class != "IFCCOVERING" || e.class_name != "Ceiling" || !box || !no_body_shape) return;
    const Fields fields = mapping::fields_of(e);
    // The outline's area is trusted only when the layers add up to the box height, the outline
    // came from sketch lines and nothing cuts the ceiling.
    const bool refused = !layers_match(slab_layers(fields), box->extent_z) ||
                         !text_field_holds(fields, field_names::plan_profile_source,
                                           "partition_element_record_sketch_lines") ||
                         !is_true(fields, field_names::slab_uncut);
    // The record box itself (its profile, or without one its extents), or
    // one of its further pieces.
    const ProfileDef* piece = nullptr;
    // The index counts the box itself as 0 and the further pieces from 1, so with three pieces 0
    // to 3 are valid and 2 means pieces[1]. With pieces but no usable index it is unclear which
    // area to take, and nothing is written.
    if (!box->pieces.empty()) {
        std::optional<std::int64_t> k;
        for (const auto& [name, v] : fields) {
            if (name != field_names::plan_profile_first_piece) continue;
            if (const auto i = mapping::integer_value(v); i && *i >= 0) {
                k = i;
                break;
            }
        }
        if (!k) return;
        if (static_cast<std::uint64_t>(*k) > box->pieces.size()) return;
        if (*k != 0) piece = &box->pieces[static_cast<std::size_t>(*k - 1)];
    }
    if (refused) return;
    if (const auto a = piece ? profile_area(*piece) : profile_area(*box))
        sets.push_back(PropertySet{"Qto_CoveringBaseQuantities", {area("GrossArea", *a)}});
}

void add_covering_finish(SetList& sets, std::string_view ifc_class, const DecodedElement& e) {
    if (ifc_class != "IFCCOVERING") return;
    const auto finish = mapping::text_field(mapping::fields_of(e), field_names::covering_finish);
    if (!finish) return;
    // The finish only joins a set that is already in the list; without one it is dropped.
    if (PropertySet* set = first_set(sets, "Pset_CoveringCommon"))
        set->properties.push_back(Property{"Finish", PropertyValue::Text(std::string(*finish))});
}

void add_door_window_quantities(SetList& sets, std::string_view ifc_class, const DecodedElement& e) {
    const char* name = ifc_class == "IFCWINDOW" ? "Qto_WindowBaseQuantities" : ifc_class == "IFCDOOR" ? "Qto_DoorBaseQuantities" : nullptr;
    if (!name) return;
    const Fields fields = mapping::fields_of(e);
    const auto w = mapping::float_field(fields, field_names::drawn_symbol_width);
    const auto h = mapping::float_field(fields, field_names::drawn_symbol_height);
    // Both fields have to be present, yet each is judged on its own after that: a finite width
    // beside an infinite height still writes "Width".
    if (!w || !h) return;
    PropertySet set{name, {}};
    if (std::isfinite(*w)) set.properties.push_back(length("Width", *w));
    if (std::isfinite(*h)) set.properties.push_back(length("Height", *h));
    // The product is tested itself, as two finite factors can overflow.
    if (!is_true(fields, field_names::drawn_area_left_out) && std::isfinite(*w * *h))
        set.properties.push_back(area("Area", *w * *h));
    if (!set.properties.empty()) sets.push_back(std::move(set));
}

void add_stair_flight_quantities(SetList& sets, std::string_view ifc_class, const DecodedElement& e) {
    if (ifc_class != "IFCSTAIRFLIGHT" || e.class_name != "StairsRun") return;
    const Fields fields = mapping::fields_of(e);
    const auto run = mapping::stair_run_body_from_fields(fields);
    if (!run || run->profile.size() < 3) return;
    // Rings are made positive one by one, so pieces drawn in opposite directions add up instead of
    // cancelling. A profile of 5 with a piece of 1 and a run width of 4 gives a volume of 24.
    double section = std::abs(ring_area(run->profile));
    for (const auto& piece : run->pieces) section += std::abs(ring_area(piece));
    const double v = section * run->width;
    if (!positive_finite(v)) return;
    PropertySet set{"Qto_StairFlightBaseQuantities", {}};
    // The length is optional; the set is written for the volume alone if need be.
    if (const auto l = positive(mapping::float_field(fields, field_names::stair_run_length)))
        set.properties.push_back(length("Length", *l));
    set.properties.push_back(volume("NetVolume", v));
    sets.push_back(std::move(set));
}

std::optional<PropertySet> stair_property_set(const DecodedElement& e) {
    const bool flight = e.class_name == "StairsRun";
    if (!flight && e.class_name != "Stair") return std::nullopt;
    PropertySet set{flight ? "Pset_StairFlightCommon" : "Pset_StairCommon", {}};
    auto count = [&](const char* name, const InstanceField& v) {
        if (const auto n = mapping::integer_value(v)) set.properties.push_back({name, PropertyValue::Count(*n)});
    };
    // The properties follow the order of the element's fields, and a field of an unexpected kind
    // is skipped.
    for (const auto& [n, v] : e.fields) {
        const bool is_float = v.kind == InstanceField::Kind::Float && std::isfinite(v.number);
        const bool is_integer = v.kind == InstanceField::Kind::Integer;
        if (n == field_names::stair_tread_depth && is_float) {
            // The one tread depth fills all three tread lengths.
            for (const char* name : {"TreadLengthAtOffset", "TreadLengthAtInnerSide", "TreadLength"})
                set.properties.push_back(length(name, v.number));
        } else if (n == field_names::stair_tread_count && is_integer && flight) {
            count("NumberOfTreads", v);
        } else if (n == field_names::stair_riser_count && is_integer) {
            count("NumberOfRiser", v);
        } else if (n == field_names::stair_riser_height && is_float) {
            set.properties.push_back(length("RiserHeight", v.number));
        } else if (n == field_names::stair_nosing_length && is_float) {
            // The nosing uses the signed length kind, so it is not declared positive as the
            // lengths above are.
            set.properties.push_back(measure("NosingLength", Kind::LengthFeet, v.number));
        }
    }
    // An empty set is reported as none, so the caller has nothing to attach.
    if (set.properties.empty()) return std::nullopt;
    return set;
}

void add_railing_height(SetList& sets, std::string_view ifc_class, const DecodedElement& e) {
    if (ifc_class != "IFCRAILING") return;
    // The height joins the common set if there is one, while the length below gets a quantity set
    // of its own.
    if (const auto h = finite(mapping::float_field(mapping::fields_of(e), field_names::railing_height)))
        add_to_set(sets, "Pset_RailingCommon", length("Height", *h));
}

void add_railing_length(SetList& sets, std::string_view ifc_class, const DecodedElement& e) {
    if (ifc_class != "IFCRAILING") return;
    if (const auto l = finite(mapping::float_field(mapping::fields_of(e), field_names::railing_length)))
        sets.push_back(PropertySet{"Qto_RailingBaseQuantities", {length("Length", *l)}});
}

namespace {

// The names stand in x, y, z order, and the code that reads the three numbers relies on that.
constexpr std::array<std::string_view, 3> kLineStart{
    field_names::beam_line_start_x, field_names::beam_line_start_y, field_names::beam_line_start_z};
constexpr std::array<std::string_view, 3> kLineEnd{field_names::beam_line_end_x, field_names::beam_line_end_y,
                                                   field_names::beam_line_end_z};

// The "Length" of the first beam quantity set, when it has one.
std::optional<double> beam_length(SetList& sets, std::string_view ifc_class) {
    // Reads back what add_beam_length wrote. The slope and the roll use it as a gate, so a beam
    // without a usable length gets neither.
    if (ifc_class != "IFCBEAM") return std::nullopt;
    const PropertySet* set = first_set(sets, "Qto_BeamBaseQuantities");
    if (!set) return std::nullopt;
    for (const auto& p : set->properties)
        if (p.name == "Length" && p.value.kind == Kind::PositiveLengthFeet) return p.value.real;
    return std::nullopt;
}

}  // namespace

void add_beam_length(SetList& sets, std::string_view ifc_class, const PropertySet* geometry_set, const DecodedElement& e) {
    if (ifc_class != "IFCBEAM") return;
    std::optional<double> l;
    if (geometry_set) {
        bool along_axis = false;
        const Property* axis_length = nullptr;
        for (const auto& p : geometry_set->properties) {
            // The axis length counts only together with the marker for a body built on the beam
            // axis. The two can stand in either order, so the whole set is scanned before
            // deciding.
            along_axis = along_axis || (p.name == "BodySource" && p.value.kind == Kind::Text && p.value.text == "partition_beam_axis");
            if (!axis_length && p.name == "AxisLength" && p.value.kind == Kind::LengthFeet) axis_length = &p;
        }
        if (along_axis && axis_length) l = axis_length->value.real;
    }
    if (!l) {
        // Otherwise the length is the straight distance between the ends of the beam line, which
        // needs all six coordinates.
        const Fields fields = mapping::fields_of(e);
        const auto a = mapping::floats_named(fields, kLineStart);
        const auto b = mapping::floats_named(fields, kLineEnd);
        if (!a || !b) return;
        const double dx = (*b)[0] - (*a)[0], dy = (*b)[1] - (*a)[1], dz = (*b)[2] - (*a)[2];
        l = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    // A zero or non-finite length creates no set, and with it the later beam functions find
    // nothing to work on.
    if (positive_finite(*l)) sets.push_back(PropertySet{"Qto_BeamBaseQuantities", {length("Length", *l)}});
}

void add_beam_common(SetList& sets, Property property) { add_to_set(sets, "Pset_BeamCommon", std::move(property)); }

void add_beam_span(SetList& sets, std::string_view ifc_class) {
    // The span repeats the length from the quantity set, so the two agree.
    if (const auto l = beam_length(sets, ifc_class)) add_beam_common(sets, length("Span", *l));
}

void add_beam_slope(SetList& sets, std::string_view ifc_class, const DecodedElement& e) {
    if (!beam_length(sets, ifc_class)) return;
    const Fields fields = mapping::fields_of(e);
    auto a = mapping::floats_named(fields, kLineStart);
    auto b = mapping::floats_named(fields, kLineEnd);
    if (!a || !b) {
        // Both ends are replaced together, so a start from the beam line is not paired with an end
        // from the axis.
        a = mapping::floats_named(fields, std::array<std::string_view, 3>{field_names::beam_axis_start_x,
                                                                          field_names::beam_axis_start_y,
                                                                          field_names::beam_axis_start_z});
        b = mapping::floats_named(fields, std::array<std::string_view, 3>{field_names::beam_axis_end_x,
                                                                          field_names::beam_axis_end_y,
                                                                          field_names::beam_axis_end_z});
    }
    if (!a || !b) return;
    const double dx = (*b)[0] - (*a)[0], dy = (*b)[1] - (*a)[1], dz = (*b)[2] - (*a)[2];
    const double s = dx * dx + dy * dy + dz * dz;
    // Coinciding ends have no direction, and coordinates whose squares overflow are refused too.
    if (!(s > 0) || !std::isfinite(std::sqrt(s))) return;
    // The angle is in radians and without sign, so rising and falling beams give the same: a rise
    // of 3 over a run of 4 gives about 0.6435. A rise below a billionth of the length is written
    // as exactly 0.
    const double slope = std::abs(dz) / std::sqrt(s) > 1e-9 ? std::atan2(std::abs(dz), std::hypot(dx, dy)) : 0.0;
    add_beam_common(sets, measure("Slope", Kind::PlaneAngle, slope));
}

void add_beam_roll(SetList& sets, std::string_view ifc_class, const DecodedElement& e) {
    if (!beam_length(sets, ifc_class)) return;
    // Only a rotation of exactly zero is written. An absent field compares unequal, so neither it
    // nor any other angle produces a "Roll".
    if (mapping::float_field(mapping::fields_of(e), field_names::beam_cross_section_rotation) == 0.0)
        add_beam_common(sets, measure("Roll", Kind::PlaneAngle, 0.0));
}


}  // namespace rvt::ifc::export_content
