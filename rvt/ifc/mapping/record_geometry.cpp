/*
 * Turns one decoded element record into a placement, a body and two property lists. The entry
 * function at the end gathers the loose fields into a FirstPass, gives up when the location or box
 * is unusable, and packs the rest into a Frame that the helpers read. The candidate helpers fill
 * one shared Candidates and must run in order, since the turned boxes depend on the beam, stair
 * and plan results found before them. Then body_source_of names the body, place_body writes the
 * shape and moves parts of the candidates out, and the append helpers describe what was chosen.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/mapping/record_geometry.hpp"

#include <cmath>
#include <numbers>
#include <string_view>

#include "rvt/ifc/layered_wall_profile.hpp"
#include "rvt/ifc/mapping/element_helpers.hpp"
#include "rvt/ifc/mapping/fields.hpp"
#include "rvt/ifc/mapping/frame_bodies.hpp"
#include "rvt/ifc/mapping/roof_bodies.hpp"
#include "rvt/ifc/mapping/roof_slope_bodies.hpp"
#include "rvt/ifc/mapping/section.hpp"
#include "rvt/ifc/mapping/stair_bodies.hpp"
#include "rvt/ifc/mapping/wall_bodies.hpp"
#include "rvt/research/partition_schema_mvp/mullion_ends.hpp"
#include "rvt/research/partition_schema_mvp/wall_joins.hpp"

namespace rvt::ifc::mapping {

namespace {

using entities::Extrusion;
using entities::ProfileDef;
using entities::Property;
using entities::PropertyValue;
using entities::SolidShape;
using entities::Vector3;
using K = InstanceField::Kind;
using PK = PropertyValue::Kind;

constexpr std::string_view kTypeParameter = field_names::type_parameter_prefix;

// The fields of the first pass; a later field of the same name and kind
// replaces an earlier one.
struct FirstPass {
    // An empty optional means the record has no such field, which later code tells apart from
    // zero. The slots bottom and top serve both a column's and a landing's body.
    std::optional<double> lx, ly, lz, w, d, h, bottom, top, wall_thickness, trim_start, trim_end, type_w, type_d;
    // Set by the landing's bottom field alone, because bottom no longer shows whether a column or
    // a landing filled it.
    bool landing = false;
    std::optional<std::int64_t> cut_walls;
    std::optional<std::uint32_t> level_id, type_symbol_id;
    std::optional<std::string> name, number, type_name, family_name, family_name_source, revit_class, source_stream,
        level_bind_source, wall_body_source, beam_body_source, column_body_source;
    // Pairs of stripped name and value in field order; unlike the slots above, repeated names are
    // all kept.
    std::vector<std::pair<std::string, std::string>> type_parameters;

    // Sorts the fields in one pass. Kind and name must both match, so a Text field that carries
    // the name of a Float slot is ignored rather than converted.
    explicit FirstPass(Fields fields) {
        for (const auto& [n, v] : fields) {
            if (v.kind == K::Float) take_float(n, v.number);
            else if (v.kind == K::Text) take_text(n, v.text);
            else if (v.kind == K::Reference) {
                if (n == field_names::levelId)
                    level_id = v.reference_id();
                else if (n == field_names::type_symbol_id)
                    type_symbol_id = v.reference_id();
            } else if (v.kind == K::Integer && n == field_names::column_cut_walls) {
                // An integer that cannot be read leaves an earlier value standing.
                if (auto i = integer_value(v)) cut_walls = *i;
            }
        }
    }

private:
    // Finds the slot through a table of member pointers, so a new number needs a member and one
    // row here. Names outside the table are dropped without notice.
    void take_float(std::string_view n, double x) {
        struct Slot {
            std::string_view name;
            std::optional<double> FirstPass::*slot;
        };
        // Two rows may share a member, as the column and landing rows do for bottom and top;
        // whichever field comes last in the record wins.
        static constexpr Slot kSlots[] = {
            {field_names::locationX, &FirstPass::lx},
            {field_names::locationY, &FirstPass::ly},
            {field_names::locationZ, &FirstPass::lz},
            {field_names::bboxWidth, &FirstPass::w},
            {field_names::bboxDepth, &FirstPass::d},
            {field_names::bboxHeight, &FirstPass::h},
            {field_names::column_body_bottom, &FirstPass::bottom},
            {field_names::landing_body_bottom, &FirstPass::bottom},
            {field_names::column_body_top, &FirstPass::top},
            {field_names::landing_body_top, &FirstPass::top},
            {field_names::wall_thickness, &FirstPass::wall_thickness},
            {field_names::wall_trim_start, &FirstPass::trim_start},
            {field_names::wall_trim_end, &FirstPass::trim_end},
            {field_names::type_profile_width, &FirstPass::type_w},
            {field_names::type_profile_depth, &FirstPass::type_d},
        };
        for (const auto& s : kSlots) {
            if (s.name != n) continue;
            this->*s.slot = x;
            // The slot alone cannot say which of the two names filled it, so the landing is marked
            // here.
            if (n == field_names::landing_body_bottom) landing = true;
            return;
        }
    }
    void take_text(std::string_view n, const std::string& t) {
        struct Slot {
            std::string_view name;
            std::optional<std::string> FirstPass::*slot;
        };
        static constexpr Slot kSlots[] = {
            {field_names::name, &FirstPass::name},
            {field_names::number, &FirstPass::number},
            {field_names::type_name, &FirstPass::type_name},
            {field_names::family_name, &FirstPass::family_name},
            {field_names::family_name_source, &FirstPass::family_name_source},
            {field_names::revit_class, &FirstPass::revit_class},
            {field_names::source_stream, &FirstPass::source_stream},
            {field_names::levelBindSource, &FirstPass::level_bind_source},
            {field_names::wall_body_source, &FirstPass::wall_body_source},
            {field_names::beam_body_source, &FirstPass::beam_body_source},
            {field_names::column_body_source, &FirstPass::column_body_source},
        };
        // The prefix is tested before the table, so a prefixed name never fills a slot, and it is
        // cut off before the parameter is stored.
        if (n.starts_with(kTypeParameter)) {
            type_parameters.emplace_back(std::string(n.substr(kTypeParameter.size())), t);
            return;
        }
        for (const auto& s : kSlots)
            if (s.name == n) {
                this->*s.slot = t;
                return;
            }
    }
};

ProfileDef rectangle(double x, double y) { return ProfileDef{ProfileDef::Rectangle{x, y}}; }

// Shifts plan coordinates to the element's origin, because the body is placed at that origin
// later. With the origin at (10, 5), the point (12, 7) becomes (2, 2).
Ring relative(const Ring& ring, double ox, double oy) {
    Ring out;
    out.reserve(ring.size());
    for (const auto& p : ring) out.push_back({p.x - ox, p.y - oy});
    return out;
}

// Voids are shifted by the same origin as the outer ring, which keeps them in place inside it.
// Without voids the plain polygon form is used.
ProfileDef plan_profile_def(const Ring& outer, const std::vector<Ring>& inner, double ox, double oy) {
    if (inner.empty()) return ProfileDef{ProfileDef::Polygon{relative(outer, ox, oy)}};
    std::vector<Ring> voids;
    voids.reserve(inner.size());
    for (const auto& r : inner) voids.push_back(relative(r, ox, oy));
    return ProfileDef{ProfileDef::PolygonWithVoids{relative(outer, ox, oy), std::move(voids)}};
}

// The first list of that name decides the result, even if its numbers cannot be read; a later list
// is not tried. FirstPass works the other way round and lets the last field win.
std::optional<std::vector<double>> first_float_list(Fields fields, std::string_view name) {
    for (const auto& [n, v] : fields)
        if (n == name && v.kind == K::List) return floats_of(v);
    return std::nullopt;
}

// The layered wall of an axis and its layer ends, before its body is placed.
LayeredWall layered_of(const WallAxis& axis, const research::partition_schema_mvp::wall_joins::WallLayerEnds& ends) {
    // Fills in what the axis and layer ends give. The centre, extents and rotation stay at their
    // defaults until layered_profile copies them from the placed centreline.
    LayeredWall w;
    w.start = axis.start;
    w.end = axis.end;
    w.thickness = axis.thickness;
    w.layers = ends.widths;
    w.start_offsets = ends.ends[0];
    w.end_offsets = ends.ends[1];
    w.exterior = {ends.exterior[0], ends.exterior[1]};
    return w;
}

// Whether the wall's layers carry reaches at its joins (the inputs of the
// layered plan profile).
bool has_layer_ends(Fields fields) {
    const auto start_layer = first_float_list(fields, field_names::wall_join_start_layer_reaches);
    const auto end_layer = first_float_list(fields, field_names::wall_join_end_layer_reaches);
    const auto start_edge = first_float_list(fields, field_names::wall_join_start_layer_edge_reaches);
    const auto end_edge = first_float_list(fields, field_names::wall_join_end_layer_edge_reaches);
    // One of the four lists is enough to go on; a missing list passes the size checks below.
    if (!start_layer && !end_layer && !start_edge && !end_edge) return false;
    std::optional<std::vector<LayerBand>> bands;
    // The first field with the layers' name settles the matter, even when its bands cannot be
    // read.
    for (const auto& [n, v] : fields)
        if (n == field_names::wall_layers) {
            bands = layer_bands_from_field(v);
            break;
        }
    if (!bands) return false;
    const std::size_t n = bands->size();
    // A layer reach list holds one number per layer and an edge reach list two. A wall of three
    // layers needs lists of 3 and 6 numbers, and a list of any other size rejects the whole set.
    if ((start_layer && start_layer->size() != n) || (end_layer && end_layer->size() != n)) return false;
    if ((start_edge && start_edge->size() != 2 * n) || (end_edge && end_edge->size() != 2 * n)) return false;
    // The exterior direction is required as well, because layered_of passes it on with the layers.
    return float_field(fields, field_names::wall_exterior_x) &&
           float_field(fields, field_names::wall_exterior_y);
}

// The number is handed on in feet; the property kind carries the unit, so callers do not convert.
Property length(std::string name, double v) { return {std::move(name), PropertyValue::of_real(PK::LengthFeet, v)}; }
Property positive_length(std::string name, double v) {
    return {std::move(name), PropertyValue::of_real(PK::PositiveLengthFeet, v)};
}
Property real(std::string name, double v) { return {std::move(name), PropertyValue::of_real(PK::Real, v)}; }
Property text(std::string name, std::string v) { return {std::move(name), PropertyValue::Text(std::move(v))}; }
Property boolean(std::string name, bool v) { return {std::move(name), PropertyValue::Boolean(v)}; }
Property integer(std::string name, std::int64_t v) { return {std::move(name), PropertyValue::Integer(v)}; }

// Gives three numbers or nothing, so callers never see a half-read point. It also reads the cut
// solid's three sizes.
std::optional<std::array<double, 3>> point_of(Fields fields, std::string_view x, std::string_view y,
                                              std::string_view z) {
    const auto a = float_field(fields, x), b = float_field(fields, y), c = float_field(fields, z);
    if (!a || !b || !c) return std::nullopt;
    return std::array<double, 3>{*a, *b, *c};
}

// A floor whose top was edited into a plane: a slab of constant vertical
// thickness between the plane and the plane lowered to the outline's lowest
// height above the base.
std::optional<SolidShape> slab_edit_solid(Fields fields, const PlanProfile& plan, double ox, double oy, double oz,
                                          double body_height);

}  // namespace

// Takes the extents of the upright box and three axes, and returns the half sizes along those
// axes. The axes are kept as given; the result is empty when no half sizes can be found for them.
std::optional<OrientedBox> oriented_box(const std::array<Vector3, 3>& axes, const Vector3& size) {
    using ::rvt::research::partition_schema_mvp::mullion_ends::Vector;
    const auto halves = ::rvt::research::partition_schema_mvp::mullion_ends::oriented_halves(
        {Vector{axes[0].x, axes[0].y, axes[0].z}, Vector{axes[1].x, axes[1].y, axes[1].z}, Vector{axes[2].x, axes[2].y, axes[2].z}},
        {size.x, size.y, size.z});
    if (!halves) return std::nullopt;
    return OrientedBox{axes, *halves};
}

std::optional<double> axis_aligned_turn(double x, double y) {
    const double r = std::hypot(x, y);
    // A vector this short is not taken as a direction. Comparisons written as !(a > b) also turn
    // NaN away, since any comparison with NaN is false.
    if (!std::isfinite(r) || !(r > 0.5)) return std::nullopt;
    const double u = x / r, v = y / r;
    if (std::abs(u) >= std::abs(v)) {
        if (!(std::abs(v) < 0.001)) return std::nullopt;
        return u > 0 ? 0.0 : std::numbers::pi;
    }
    if (!(std::abs(u) < 0.001)) return std::nullopt;
    return v > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
}

// Recovers a turned rectangle from its upright box. A rectangle L by B turned by t has a box of W
// = L|cos t| + B|sin t| and D = L|sin t| + B|cos t|, and the lines below solve this pair for L and
// B. At 30 degrees, a box of 4.464 by 3.732 gives e = 0.5 and back a rectangle of 4 by 2.
std::optional<TurnedBox> turned_box(double w, double d, double x, double y) {
    const double r = std::hypot(x, y);
    if (!std::isfinite(r) || !(r > 1e-9)) return std::nullopt;
    const double c = x / r, s = y / r, e = c * c - s * s;
    // Near 45 degrees both box sides approach (L + B) / sqrt(2), so the two lengths cannot be told
    // apart and the division would blow up small errors. The limit of 0.1 shuts out about 2.9
    // degrees on either side.
    if (!(std::abs(e) >= 0.1)) return std::nullopt;
    const double len = (w * std::abs(c) - d * std::abs(s)) / e;
    const double wid = (d * std::abs(c) - w * std::abs(s)) / e;
    // A side that is zero or negative means no rectangle at this angle has such a box. At 30
    // degrees, a box of 1 by 4 gives a length of about -2.27 and is refused.
    if (!(len > 1e-6) || !(wid > 1e-6)) return std::nullopt;
    return TurnedBox{std::atan2(y, x), len, wid};
}

// Compares the two as sets of points within 0.001 on each axis. Order, starting point and repeated
// points make no difference.
bool corners_are_the_outline(Fields fields, const Ring& outline) {
    std::optional<std::vector<double>> numbers;
    for (const auto& [n, v] : fields) {
        if (n != field_names::slab_shape_corners || v.kind != K::List) continue;
        // A list that cannot be read is passed over and the search goes on to the next one of that
        // name.
        if ((numbers = floats_of(v))) break;
    }
    if (!numbers || numbers->size() < 2 || outline.empty()) return false;
    Ring corners;
    // The numbers are x, y pairs; a last number without a partner is dropped, so five numbers give
    // two corners.
    for (std::size_t i = 0; i + 1 < numbers->size(); i += 2) corners.push_back({(*numbers)[i], (*numbers)[i + 1]});
    auto near = [](Point2 a, Point2 b) { return std::abs(a.x - b.x) <= 0.001 && std::abs(a.y - b.y) <= 0.001; };
    auto covered = [&](const Ring& from, const Ring& by) {
        for (const auto& p : from) {
            bool hit = false;
            for (const auto& q : by) hit = hit || near(p, q);
            if (!hit) return false;
        }
        return true;
    };
    // Both directions are needed: three corners of a four-point outline pass the first test, and
    // only the second finds the outline point that has no corner.
    return covered(corners, outline) && covered(outline, corners);
}

namespace {

// Draws the slab if the outline is in one piece, the edited corners are its vertices and the plane
// reproduces the record's height; otherwise it returns nothing and slab_shape_refusal gives a
// reason. With corner heights from 1.0 to 1.5 above the base, the thickness is 1.0, the underside
// runs from 0 to 0.5, and body_height has to be 1.5.
std::optional<SolidShape> slab_edit_solid(Fields fields, const PlanProfile& plan, double ox, double oy, double oz,
                                          double body_height) {
    if (!plan.pieces.empty() || !corners_are_the_outline(fields, plan.outer)) return std::nullopt;
    const auto top = slab_top_plane_from_fields(fields);
    if (!top) return std::nullopt;
    // Height of the plane above the base. The plane is stated in plan coordinates, so the origin
    // is added back; the argument has to be a point already made relative.
    auto h = [&](Point2 p) { return top->c + top->a * (p.x + ox) + top->b * (p.y + oy) - oz; };
    const Ring outline = relative(plan.outer, ox, oy);
    // A plane over a polygon has its lowest and highest points at vertices, so looking at the
    // outline's vertices is enough and the voids need no check.
    double lo = INFINITY, hi = -INFINITY;
    for (const auto& p : outline) {
        lo = std::min(lo, h(p));
        hi = std::max(hi, h(p));
    }
    // The lowest height becomes the thickness and therefore has to be positive. The highest has to
    // agree with the record's body height, which ties the plane to the box it is drawn for.
    if (!std::isfinite(lo) || !(lo > 1e-6) || !(std::abs(hi - body_height) <= 0.0001)) return std::nullopt;
    std::vector<Ring> voids;
    for (const auto& r : plan.inner) voids.push_back(relative(r, ox, oy));
    const auto section = build_section(outline, voids);
    if (!section) return std::nullopt;
    SolidShape::FacetedBrep brep;
    const auto n = static_cast<std::uint32_t>(section->points.size());
    // The first n vertices are the underside, in the order of the section's points, so the
    // section's triangle indices fit without change. The top set pushed next starts at index n.
    for (const auto& p : section->points) brep.vertices.push_back({p.x, p.y, h(p) - lo});
    // The last two indices are swapped so that the underside faces the opposite way from the top.
    for (const auto& t : section->triangles) brep.triangles.push_back({t[0], t[2], t[1]});
    for (const auto& p : section->points) brep.vertices.push_back({p.x, p.y, h(p)});
    for (const auto& t : section->triangles) brep.triangles.push_back({t[0] + n, t[1] + n, t[2] + n});
    // Closes the sides with one quad per ring edge, voids included. The modulo joins the last
    // point to the first. Each quad has four vertices of its own, and its normal points to the
    // right of the direction in which the ring runs.
    for (const auto& ring : section->rings) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Point2 p = ring[i], q = ring[(i + 1) % ring.size()];
            // Must be read before the four pushes, because it is the index of the first of them.
            const auto t = static_cast<std::uint32_t>(brep.vertices.size());
            brep.vertices.push_back({p.x, p.y, h(p) - lo});
            brep.vertices.push_back({q.x, q.y, h(q) - lo});
            brep.vertices.push_back({q.x, q.y, h(q)});
            brep.vertices.push_back({p.x, p.y, h(p)});
            brep.triangles.push_back({t, t + 1, t + 2});
            brep.triangles.push_back({t, t + 2, t + 3});
        }
    }
    // Checks the finished vertices once, so that a NaN or infinity from the plane or the section
    // drops the body instead of reaching the output.
    for (const auto& v : brep.vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return std::nullopt;
    return SolidShape{std::move(brep)};
}

}  // namespace

namespace {

// The record's placement and box, with the body height between its bottom
// and top where the record gives both.
struct Frame {
    // The record and the first pass are borrowed, so both must outlive the Frame. Several helpers
    // unpack the whole struct by position, so adding or moving a member means changing those
    // bindings too.
    const DecodedElement& e;
    Fields fields;
    const FirstPass& f;
    std::string_view cls;
    // The box is centred on ox, oy and stands on oz; W, D and H are its extents along the plan
    // axes and upwards.
    double ox, oy, oz, W, D, H;
    // They equal H and 0 unless the record gives a usable bottom and top; base_offset is the
    // body's bottom measured from oz and can be negative.
    double body_height, base_offset;
};

// The candidate bodies of a record, by element class; the body is the first
// candidate found in the order of body_source_of.
struct Candidates {
    // Kept even when neither body below is found; append_sections also measures the full axis from
    // it.
    std::optional<BeamAxis> beam_axis;
    std::optional<BeamFit> beam_axis_body, beam_box_body, beam_i_body;
    // Set exactly when beam_i_body is, and then beam_hollow stays empty.
    std::optional<ISection> beam_i;
    std::optional<HollowSection> beam_hollow;
    std::optional<PipeBody> pipe;
    std::optional<DuctBody> duct;
    std::optional<ColumnISection> column_i;
    std::optional<HollowSection> column_hollow;
    std::optional<StairRunBody> stair_run;
    std::optional<SpiralRunBody> spiral_run;
    std::optional<LandingTreadBody> landing_tread;
    std::optional<WallAxis> axis;
    // The direction of the leaning exterior face and its angle. It may be set for a wall that ends
    // up without a centreline.
    std::optional<WallTaper> exterior;
    std::optional<CentrelineBody> centreline;
    // Needs a centreline and rules out a leaning exterior face.
    std::optional<std::vector<Point2>> layered;
    std::optional<std::vector<Point2>> arc_outline;
    std::optional<double> arc_thickness;
    std::optional<OrientedBox> curtain;
    // This and opening_turn exclude each other: the quarter turn is looked up when no turned box
    // was found.
    std::optional<TurnedBox> turned;
    std::optional<double> opening_turn;
    // place_body moves these solids out. Afterwards the optionals still hold a value, but its
    // content must not be used.
    std::optional<SolidShape> slab_edit, roof_slope, roof_extrusion;
    std::optional<std::string_view> roof_slope_refusal;

    // beam_i_body needs no test of its own because it implies beam_axis_body.
    bool beam_body() const { return beam_axis_body || beam_box_body; }
    bool stair_body() const { return stair_run || spiral_run || landing_tread; }
};

// A framing member along its axis: the axis body where the record box holds
// it, else the box along the axis of an unturned section; then its I or
// hollow section where the type's matches the body.
void beam_candidates(const Frame& r, Candidates& c) {
    const auto& [e, fields, f, cls, ox, oy, oz, W, D, H, body_height, base_offset] = r;
    // The assignment sits inside the condition, so the axis stays recorded for a framing member
    // even when no body fits it.
    if (cls == "StructuralFraming" && (c.beam_axis = beam_axis_from_fields(fields))) {
        // Lowest corner first, then highest. The top uses body_height rather than the raw box
        // height.
        const std::array<double, 6> box{ox - W / 2, oy - D / 2, oz, ox + W / 2, oy + D / 2, oz + body_height};
        auto check = beam_check(box, c.beam_axis->start, c.beam_axis->end);
        if (auto* fit = std::get_if<BeamFit>(&check)) {
            c.beam_axis_body = *fit;
        } else {
            // The rotation has to be present and exactly zero. A member without the field does not
            // count as unturned and gets no box body.
            bool unturned = false;
            for (const auto& [n, v] : fields)
                unturned = unturned || (n == field_names::beam_cross_section_rotation && v.kind == K::Float &&
                                        v.number == 0);
            if (unturned) c.beam_box_body = beam_body_in_box(box, c.beam_axis->start, c.beam_axis->end);
        }
    }
    // The type's section is matched to the axis body; a body taken from the box keeps its plain
    // rectangle.
    if (!c.beam_axis_body) return;
    if (const auto section = beam_i_section_from_fields(fields);
        section && std::abs(c.beam_axis_body->width - section->width) <= 0.01) {
        const double top = oz + body_height;
        if (std::abs(c.beam_axis_body->depth - section->depth) <= 0.01) {
            c.beam_i_body = c.beam_axis_body;
        } else if (section->depth < c.beam_axis_body->depth && std::abs(c.beam_axis_body->direction[2]) <= 1e-9 &&
                   std::abs(c.beam_axis->start[2] - top) <= 0.01 && std::abs(c.beam_axis->end[2] - top) <= 0.01) {
            c.beam_i_body = c.beam_axis_body;
            c.beam_i_body->depth = section->depth;
            c.beam_i_body->centre[2] = oz + section->depth / 2;
        }
        if (c.beam_i_body) c.beam_i = section;
    }
    if (!c.beam_i_body) {
        if (const auto h = hollow_section_from_fields(fields); h &&
            std::abs(c.beam_axis_body->width - h->width) <= 0.001 &&
            std::abs(c.beam_axis_body->depth - h->height) <= 0.001)
            c.beam_hollow = h;
    }
}

// A column's I section, or a square hollow section that fills its box.
void column_candidates(const Frame& r, Candidates& c) {
    const auto& fields = r.fields;
    const auto cls = r.cls;
    const double W = r.W, D = r.D;
    if (cls == "StructuralColumn") c.column_i = column_i_section(fields, W, D);
    if ((cls == "Column" || cls == "StructuralColumn") && !c.column_i) {
        // The section has to be square and fill the box on both sides. place_body sets no rotation
        // for it, and a square needs none to tell its width from its height.
        if (const auto h = hollow_section_from_fields(fields); h && std::abs(h->width - h->height) <= 0.001 &&
                                                               std::abs(W - h->width) <= 0.001 &&
                                                               std::abs(D - h->height) <= 0.001)
            c.column_hollow = h;
    }
}

// The layered plan profile of a wall whose layers reach into its joins.
std::optional<std::vector<Point2>> layered_profile(const DecodedElement& e, const WallAxis& axis,
                                                   const CentrelineBody& centreline) {
    const auto ends = research::partition_schema_mvp::wall_joins::wall_layer_ends_from_fields(e.fields);
    if (!ends) return std::nullopt;
    LayeredWall w = layered_of(axis, *ends);
    // The centreline has one of two forms. The axis-aligned one carries no angle, so the rotation
    // keeps its default; the oriented one supplies length, width and angle.
    if (const auto* b = std::get_if<AxisBox>(&centreline)) {
        w.centre = b->centre;
        w.extent_x = b->size_x;
        w.extent_y = b->size_y;
    } else {
        const auto& o = std::get<OrientedWall>(centreline);
        w.centre = o.centre;
        w.extent_x = o.length;
        w.extent_y = o.width;
        w.rotation = o.angle;
    }
    return layered_wall_profile(w);
}

// A wall along its axis: drawn from its centreline, tapered where its
// exterior face leans, and with its layers' plan profile where they reach
// into its joins.
void wall_candidates(const Frame& r, Candidates& c) {
    const auto& [e, fields, f, cls, ox, oy, oz, W, D, H, body_height, base_offset] = r;
    if (cls != "Wall") return;
    c.axis = wall_axis_from_fields(fields);
    auto& axis = c.axis;
    auto& exterior = c.exterior;
    auto& centreline = c.centreline;
    const auto ex = float_field(fields, field_names::wall_exterior_x);
    const auto ey = float_field(fields, field_names::wall_exterior_y);
    const auto lean = float_field(fields, field_names::wall_exterior_face_angle);
    // The taper needs all three fields. An angle without the exterior direction leaves it empty,
    // and the test below then keeps such a wall from being drawn as an upright one.
    if (ex && ey && lean) exterior = WallTaper{{*ex, *ey}, *lean};
    // A leaning wall is kept away from the layered profile, so the two special bodies never
    // compete.
    const bool layer_ends = axis && !exterior && has_layer_ends(fields);
    const RecordPlanBox box{ox, oy, W, D};
    // Upright walls come here. A wall with a lean angle but no exterior direction enters neither
    // branch, gets no centreline and falls back to the bodies further down.
    if (axis && !exterior && !has_field(fields, field_names::wall_exterior_face_angle)) {
        centreline = wall_centreline_body(*axis, box);
        // The record box of an angled wall whose joins carry it past its
        // line's ends is larger than the wall's rectangle. Where the box
        // is exactly that of the joined wall, the line is the wall's own
        // and the wall is drawn from joint to joint.
        if (!centreline && axis->exact && layer_ends)
            if (const auto ends = research::partition_schema_mvp::wall_joins::wall_layer_ends_from_fields(e.fields);
                ends && box_holds_joined_wall(layered_of(*axis, *ends), {ox, oy}, W, D)) {
                // The flag is cleared on a copy. The axis held in the candidates keeps it, and
                // layered_profile later works from that one.
                WallAxis joint_to_joint = *axis;
                joint_to_joint.exact = false;
                centreline = wall_centreline_body(joint_to_joint, box);
            }
    } else if (axis && exterior) {
        // The horizontal run of the leaning face over the body height: 10 high at 0.1 radians
        // gives about 1.003.
        const double offset = body_height * std::tan(exterior->angle);
        if (offset > 0 && std::isfinite(offset)) {
            // The box covers the wall's whole footprint, so the axis is widened to match before
            // the comparison. Moving it outwards by half the run and adding the full run to the
            // thickness leaves the inner face where it was: a 0.5 thick wall with a run of 1.0 has
            // its centre moved by 0.5 and its half thickness raised from 0.25 to 0.75, so the
            // inner face stays at -0.25.
            WallAxis moved = *axis;
            const double dx = exterior->direction.x * offset / 2, dy = exterior->direction.y * offset / 2;
            moved.start = {moved.start.x + dx, moved.start.y + dy};
            moved.end = {moved.end.x + dx, moved.end.y + dy};
            moved.thickness += offset;
            centreline = wall_centreline_body(moved, box);
            // Puts the wall's own thickness back, since the widened one served the box test and
            // this value is later reported as the thickness.
            if (centreline) std::visit([&](auto& b) { b.thickness = axis->thickness; }, *centreline);
        }
    }
    // A centreline body identical to the record box adds nothing, so it is dropped and the wall
    // keeps the box body and its source name. Leaning walls and walls with layer reaches keep
    // theirs, because their shape differs from the box.
    if (const auto* b = centreline ? std::get_if<AxisBox>(&*centreline) : nullptr;
        b && !exterior && !layer_ends && std::abs(b->centre.x - ox) <= 1e-9 && std::abs(b->centre.y - oy) <= 1e-9 &&
        std::abs(b->size_x - W) <= 1e-9 && std::abs(b->size_y - D) <= 1e-9)
        centreline.reset();
    if (layer_ends && centreline) c.layered = layered_profile(e, *axis, *centreline);
}

// The box of a family instance turned about its axes: the curtain panel's
// oriented box, the turned box of an instance off the plan's axes, and the
// quarter turns of a door's or window's placement.
void turned_candidates(const Frame& r, bool plan_def, Candidates& c) {
    const auto& [e, fields, f, cls, ox, oy, oz, W, D, H, body_height, base_offset] = r;
    {
        // The order matters: the values are read back by index, three to an axis.
        constexpr std::array<std::string_view, 9> kAxes{
            field_names::curtain_axis_xx, field_names::curtain_axis_xy, field_names::curtain_axis_xz,
            field_names::curtain_axis_yx, field_names::curtain_axis_yy, field_names::curtain_axis_yz,
            field_names::curtain_axis_zx, field_names::curtain_axis_zy, field_names::curtain_axis_zz};
        const auto v = floats_named(fields, kAxes);
        if (v)
            c.curtain = oriented_box({Vector3{(*v)[0], (*v)[1], (*v)[2]}, Vector3{(*v)[3], (*v)[4], (*v)[5]},
                                      Vector3{(*v)[6], (*v)[7], (*v)[8]}},
                                     {W, D, body_height});
    }
    // These classes get their turn, if any, from candidates of their own.
    const bool turn_excluded = cls == "Column" || cls == "StructuralColumn" || cls == "CurtainWallPanel" ||
                               cls == "StructuralFraming" || cls == "CurtainWallMullion";
    // Reads the results of the beam and stair helpers, so it has to run after them. An outline or
    // a type section also rules the turned box out, because its size is worked out from the record
    // box alone.
    if (!turn_excluded && !plan_def && !c.stair_body() && !c.beam_body() && !(f.type_w && f.type_d)) {
        const auto x = float_field(fields, field_names::instance_x_axis_x);
        const auto y = float_field(fields, field_names::instance_x_axis_y);
        if (x && y) c.turned = turned_box(W, D, *x, *y);
    }
    // Handles placements along the plan axes. A door or window with a turned box already has its
    // angle and must not be turned twice.
    if ((cls == "Door" || cls == "Window") && !c.turned) {
        const auto x = float_field(fields, field_names::opening_placement_x_axis_x);
        const auto y = float_field(fields, field_names::opening_placement_x_axis_y);
        if (x && y) c.opening_turn = axis_aligned_turn(*x, *y);
    }
}

// A floor's edited top, a roof's slope planes or its extrusion, and why a
// roof with slope edges keeps its outline prism.
void slab_and_roof_candidates(const Frame& r, const std::optional<PlanProfile>& plan, Candidates& c) {
    const auto& [e, fields, f, cls, ox, oy, oz, W, D, H, body_height, base_offset] = r;
    // Needs the plan because the edited plane is cut to the floor's outline.
    if (cls == "Floor" && plan) c.slab_edit = slab_edit_solid(fields, *plan, ox, oy, oz, body_height);
    if (cls != "Roof") return;
    // The slope solid is built over a single outline, so a plan in several pieces is not tried.
    if (plan && plan->pieces.empty()) c.roof_slope = roof_slope_solid(fields, ox, oy, body_height, *plan);
    // A roof that has slope edges but whose planes are not drawn keeps
    // its outline prism; the property says why.
    if (!c.roof_slope &&
        !research::partition_schema_mvp::roofs::roof_slopes_from_fields({fields.begin(), fields.end()}).empty())
        c.roof_slope_refusal = !plan                  ? "plan_outline_not_read"
                               : !plan->pieces.empty() ? "plan_outline_in_pieces"
                                                       : "roof_planes_not_built";
    // The extrusion is a fallback after the slopes. A roof can therefore carry a slope refusal and
    // still be drawn from its extrusion.
    if (!c.roof_slope)
        if (const auto data = roof_extrusion_from_fields(fields)) c.roof_extrusion = roof_extrusion_solid(ox, W, oy, D, oz, *data);
}

// The name of the body the record takes: the first candidate found.
std::string body_source_of(const Candidates& c, const FirstPass& f, bool plan) {
    // Layered and tapered walls also have a centreline, so they are tested before the plain one;
    // otherwise the general name would hide them. The returned strings reach the output, and
    // append_space_outline compares against some of them.
    if (c.layered) return "partition_wall_centreline_layer_joins";
    if (c.centreline && c.exterior) return "partition_wall_tapered_section";
    if (c.centreline) return "partition_wall_centreline";
    if (c.arc_outline) return "partition_wall_arc";
    // A source named by the record itself goes ahead of the candidates listed below it.
    if (f.wall_body_source) return *f.wall_body_source;
    if (f.column_body_source) return *f.column_body_source;
    // The landing flag alone is not enough; without an outline there is no slab to name.
    if (plan && f.landing) return "partition_landing_slab";
    if (f.beam_body_source) return *f.beam_body_source;
    if (c.beam_box_body) return "partition_beam_box_along_axis";
    if (c.beam_axis_body) return "partition_beam_axis";
    if (c.pipe) return "partition_pipe_axis";
    if (c.duct) return "native_duct_line";
    if (c.stair_run) return "partition_stair_run_sketch";
    if (c.spiral_run) return "native_spiral_run_treads";
    if (c.landing_tread) return "native_landing_tread";
    if (c.roof_slope) return "partition_roof_slope";
    if (c.slab_edit) return "native_slab_shape_edit";
    if (c.roof_extrusion) return "partition_roof_extrusion";
    if (c.column_i) return "family_type_i_section";
    if (c.column_hollow) return "family_type_hollow_section";
    if (c.turned) return "partition_family_instance_turned_box";
    if (c.curtain) return "partition_family_instance_oriented_box";
    // The fallback when nothing better was found: the record's own box.
    return "partition_element_record_bbox";
}

// A wall's body along its centreline: tapered, or its extrusion with its
// layered profile.
void place_wall_body(ElementRecordGeometry& g, Candidates& c, double body_height) {
    // Both centreline forms have a centre. The plan origin moves there and the height stays at the
    // record's base.
    std::visit(
        [&](const auto& b) {
            g.origin.x = b.centre.x;
            g.origin.y = b.centre.y;
        },
        *c.centreline);
    if (const auto* b = std::get_if<AxisBox>(&*c.centreline)) {
        g.extrusion.length = b->size_x;
        g.extrusion.width = b->size_y;
    } else {
        const auto& o = std::get<OrientedWall>(*c.centreline);
        g.extrusion.length = o.length;
        g.extrusion.width = o.width;
    }
    std::optional<SolidShape> tapered;
    // The tapered solid can still fail. The wall is then drawn as an upright extrusion with the
    // sizes set above.
    if (c.axis && c.exterior) tapered = tapered_wall_solid(*c.centreline, *c.axis, *c.exterior, body_height);
    if (tapered) {
        g.solid = std::move(tapered);
        // The taper is turned along the axis from start to end; an axis from (0, 0) to (0, 10)
        // gives pi/2.
        g.rotation = std::atan2(c.axis->end.y - c.axis->start.y, c.axis->end.x - c.axis->start.x);
    } else {
        // Moves the outline out of the candidates, so later code may ask whether the layered
        // profile existed but not read it.
        if (c.layered) g.extrusion.profile = ProfileDef{ProfileDef::Polygon{std::move(*c.layered)}};
        if (const auto* o = std::get_if<OrientedWall>(&*c.centreline)) g.rotation = o->angle;
    }
}

// A framing member's body: swept along its axis with its section, or a
// level box.
void place_beam_body(ElementRecordGeometry& g, const Candidates& c, const Vec3& origin) {
    const BeamFit& b = c.beam_i_body ? *c.beam_i_body : c.beam_axis_body ? *c.beam_axis_body : *c.beam_box_body;
    if (c.beam_i_body) {
        g.solid = beam_section_solid(b, i_shape(*c.beam_i), origin);
    } else if (c.beam_hollow) {
        // beam_hollow is set from the axis body, so b is that body here.
        g.solid = beam_section_solid(b, hollow_section_profile(*c.beam_hollow), origin);
    } else if (std::abs(b.direction[2]) <= 1e-9) {
        // A level member without a shaped section needs no solid: a rotated box does. A sloping
        // one is swept along its direction instead.
        g.rotation = std::atan2(b.direction[1], b.direction[0]);
        g.extrusion = Extrusion::rectangle(b.length, b.width, b.depth);
    } else {
        g.solid = beam_swept_solid(b, origin);
    }
}

// A curtain panel's oriented box as an extrusion along its third axis.
SolidShape curtain_solid(const OrientedBox& curtain, double body_height) {
    // The panel is extruded along its third axis from its back face. The panel's centre lies half
    // the body height above the origin, so the start is that centre moved back by one half extent.
    // With ez = 0.1, z = (0, 1, 0) and a height of 8, it starts at (0, -0.1, 4) and runs 0.2 to y
    // = 0.1.
    const auto& z = curtain.axes[2];
    const double ez = curtain.half_extents[2];
    SolidShape::PlacedExtrusion x;
    x.origin = {-ez * z.x, -ez * z.y, body_height / 2 - ez * z.z};
    x.axis = z;
    // The profile's x side is the first half extent, so the first axis has to be the reference
    // direction or the panel's sides would be exchanged.
    x.reference_direction = curtain.axes[0];
    x.depth = 2 * ez;
    x.profile = rectangle(2 * curtain.half_extents[0], 2 * curtain.half_extents[1]);
    return SolidShape{std::move(x)};
}

// The body of the first candidate, then a door's or window's quarter turn
// and the lift of a body whose bottom is off the record's base. Returns
// whether the placement's axes were taken.
bool place_body(ElementRecordGeometry& g, Candidates& c, const Frame& r, bool plan_def) {
    // Expects g.origin and g.extrusion to hold the default box already. Branches that set a solid
    // leave that extrusion alone, and a record without a candidate keeps it as its body.
    const double body_height = r.body_height;
    const Vec3 origin{r.ox, r.oy, r.oz};
    bool placement_axes = false;
    if (c.centreline) {
        place_wall_body(g, c, body_height);
    } else if (c.beam_body()) {
        place_beam_body(g, c, origin);
    } else if (c.pipe) {
        g.solid = pipe_solid(*c.pipe, origin);
    } else if (c.duct) {
        g.solid = duct_solid(*c.duct, origin);
    } else if (c.curtain) {
        g.solid = curtain_solid(*c.curtain, body_height);
    } else if (c.column_hollow) {
        // Replaces the profile and keeps the extents and depth that are already set.
        g.extrusion.profile = hollow_section_profile(*c.column_hollow);
    } else if (c.column_i) {
        g.rotation = c.column_i->angle;
        g.extrusion.profile = i_shape(c.column_i->section);
    } else if (c.stair_run) {
        g.solid = stair_run_solid(*c.stair_run, origin);
    } else if (c.spiral_run) {
        g.solid = spiral_run_solid(*c.spiral_run, origin);
    } else if (c.landing_tread) {
        g.solid = landing_tread_solid(std::move(*c.landing_tread), origin);
    } else if (c.roof_slope) {
        g.solid = std::move(c.roof_slope);
    } else if (c.slab_edit) {
        g.solid = std::move(c.slab_edit);
    } else if (c.roof_extrusion) {
        g.solid = std::move(c.roof_extrusion);
    } else if (c.turned) {
        g.rotation = c.turned->angle;
        g.extrusion = Extrusion::rectangle(c.turned->length, c.turned->width, body_height);
    }
    // Applies to a plain extrusion; a solid or an outline already has its direction built in.
    if (c.opening_turn && !g.solid && !plan_def) {
        // The box sizes are measured along the plan axes. A door with a box of 0.5 by 3 becomes 3
        // by 0.5 and covers the same box once it is turned by a quarter.
        if (std::abs(std::abs(*c.opening_turn) - std::numbers::pi / 2) < 1e-9)
            std::swap(g.extrusion.length, g.extrusion.width);
        placement_axes = true;
        // A zero turn leaves the rotation empty, yet the axes still count as taken and their
        // source is reported.
        g.rotation = *c.opening_turn != 0 ? std::optional<double>(*c.opening_turn) : std::nullopt;
    }
    // Lifts a plain extrusion by wrapping it in a placed one. It has to follow the quarter turn,
    // because it copies the length and width that the turn may have swapped. A body from 9.5 on a
    // base of 10 starts at -0.5.
    if (!g.solid && std::abs(r.base_offset) > 1e-9) {
        SolidShape::PlacedExtrusion x;
        x.origin = {0, 0, r.base_offset};
        x.axis = {0, 0, 1};
        x.reference_direction = {1, 0, 0};
        x.depth = body_height;
        x.profile = g.extrusion.profile ? *g.extrusion.profile : rectangle(g.extrusion.length, g.extrusion.width);
        g.solid = SolidShape{std::move(x)};
    }
    return placement_axes;
}

// Why a roof's, floor's or ceiling's edited top is not drawn.
std::optional<std::string> slab_shape_refusal(const Frame& r, const std::optional<PlanProfile>& plan) {
    // Called when no edited slab was drawn. The tests follow the conditions of slab_edit_solid, so
    // a new condition there needs a reason here.
    const auto& fields = r.fields;
    const auto cls = r.cls;
    if (const auto unread = text_field(fields, field_names::slab_shape_unread)) return std::string(*unread);
    // Without a top plane there was no edit to draw, so nothing is reported.
    if (!slab_top_plane_from_fields(fields)) return std::nullopt;
    if (cls != "Floor") return "roof_or_ceiling_edit_not_drawn";
    if (!plan) return "plan_outline_not_read";
    if (!plan->pieces.empty()) return "plan_outline_in_pieces";
    // With one outline and matching corners, the failure lies in a later step of slab_edit_solid,
    // and this reason stands for those steps.
    if (corners_are_the_outline(fields, plan->outer)) return "plane_does_not_reproduce_record_box";
    return "corners_not_the_outline_vertices";
}

// The level, the plan profile and the type's section profile.
void append_level_and_profile(std::vector<Property>& p, const Frame& r, const std::optional<PlanProfile>& plan,
                              bool type_profile) {
    const auto& fields = r.fields;
    const auto& f = r.f;
    // Without a level both properties are left out; LevelBindResolved still states that it is
    // missing.
    if (f.level_id) {
        p.push_back(integer("LevelElementId", *f.level_id));
        p.push_back(text("LevelBindSource", f.level_bind_source.value_or("partition_element_record_reference_list")));
    }
    if (plan) {
        p.push_back(text("ProfileSource", text_field(fields, field_names::plan_profile_source)
                                              .transform([](std::string_view s) { return std::string(s); })
                                              .value_or("partition_element_record_sketch_lines")));
        p.push_back(integer("ProfileVertexCount", static_cast<std::int64_t>(plan->vertex_count())));
        p.push_back(integer("ProfileVoidCount", static_cast<std::int64_t>(plan->inner.size())));
        // The main outline is not in the pieces list, hence the added one: two further pieces are
        // reported as 3.
        if (!plan->pieces.empty())
            p.push_back(integer("ProfilePieceCount", static_cast<std::int64_t>(plan->pieces.size()) + 1));
    }
    // The caller's type_profile flag guarantees that both type sizes are present, which allows
    // them to be read without a test.
    if (f.type_symbol_id && type_profile) {
        p.push_back(text("ProfileSource", f.column_body_source.value_or("family_type_symbol_envelope")));
        p.push_back(integer("TypeSymbolElementId", *f.type_symbol_id));
        p.push_back(length("TypeSectionWidth", *f.type_w));
        p.push_back(length("TypeSectionDepth", *f.type_d));
    }
}

// A wall's thickness and its joins: the walls at its ends, their reaches and
// trims.
void append_thickness_and_joins(std::vector<Property>& p, const Frame& r, const Candidates& c, bool plan) {
    const auto& fields = r.fields;
    const auto& f = r.f;
    const auto& centreline = c.centreline;
    // A wall drawn along its arc is as thick as its type: the thin side of
    // its record box is the arc's bow, not its thickness.
    const bool typed = centreline || (c.arc_thickness && !plan);
    // A thickness read from the record box counts only when both trims came with it; one from the
    // centreline or the arc stands on its own.
    if ((typed || f.wall_thickness) && (typed || (f.trim_start && f.trim_end))) {
        p.push_back(boolean("ThicknessResolved", true));
        // The centreline's thickness is preferred, then the arc's, then the record's. Because of
        // the test above, the one that is read is present.
        const double t = centreline ? std::visit([](const auto& b) { return b.thickness; }, *centreline)
                         : typed    ? *c.arc_thickness
                                    : *f.wall_thickness;
        p.push_back(length("Thickness", t));
        p.push_back(text("ThicknessSource", typed ? "wall_type_compound_structure" : "partition_element_record_bbox_thin_axis"));
    }
    // Reaches exist only for a wall drawn from its centreline; a wall whose centreline was dropped
    // as equal to the box reports none.
    const auto trims = [&](bool start) -> std::optional<double> {
        if (!centreline) return std::nullopt;
        return std::visit([&](const auto& b) { return start ? b.start_trim : b.end_trim; }, *centreline);
    };
    for (const bool start : {true, false}) {
        const auto wall =
            id_field(fields, start ? field_names::wall_join_start_wall : field_names::wall_join_end_wall);
        const auto through = bool_field(
            fields, start ? field_names::wall_join_start_through : field_names::wall_join_end_through);
        // The joined wall and its run-through flag are written as a pair, so a reader never meets
        // one without the other.
        if (wall && through) {
            p.push_back(integer(start ? "JoinStartWallElementId" : "JoinEndWallElementId", *wall));
            p.push_back(boolean(start ? "JoinStartRunsThrough" : "JoinEndRunsThrough", *through));
        }
        if (const auto reach = trims(start)) p.push_back(length(start ? "JoinReachStart" : "JoinReachEnd", *reach));
    }
    // These trims come straight from the record and are independent of the reaches above.
    if (f.wall_thickness && f.trim_start && f.trim_end) {
        p.push_back(length("JoinTrimStart", *f.trim_start));
        p.push_back(length("JoinTrimEnd", *f.trim_end));
    }
}

// Where a space's or room's outline comes from.
void append_space_outline(std::vector<Property>& p, const Frame& r, std::string_view body_source, bool profile_resolved,
                          bool plan) {
    const auto cls = r.cls;
    if (cls == "Room" && r.e.id) p.push_back(integer("ElementId", *r.e.id));
    const auto override_row = ifc_export_override(r.e);
    if (cls == "Space" || (override_row && override_row->ifc_class == "IFCSPACE")) {
        // These names have to stay the same as the ones body_source_of returns; changing one there
        // without this list would report a box as a family body.
        const bool box_body = body_source == "partition_family_instance_oriented_box" ||
                              body_source == "partition_family_instance_turned_box" ||
                              body_source == "partition_element_record_bbox";
        p.push_back(text("SpaceOutlineSource", !profile_resolved && box_body ? "record_box" : "family_body"));
    }
    if (cls == "Room") {
        std::string source = "record_box";
        // Without an outline the room keeps the box as its source. A missing tag equals none of
        // the names below.
        if (plan) {
            const auto tag = text_field(r.fields, field_names::plan_profile_source);
            if (tag == "partition_room_solid_faces_approximate") source = "stored_solid_approximate";
            else if (tag == "partition_room_solid_faces_resolved") source = "stored_solid_faces";
            else if (tag == "partition_room_solid_faces") source = "stored_solid";
            else if (tag == "partition_room_solid_edges") source = "stored_solid_edges";
        }
        p.push_back(text("SpaceOutlineSource", source));
    }
}

// A framing member's axis and section, and the shape of a beam's or
// column's section.
void append_sections(std::vector<Property>& p, const Candidates& c) {
    if (c.beam_body()) {
        // The caller's test guarantees one of the two, so the box body can be read when there is
        // no axis body.
        const BeamFit& b = c.beam_axis_body ? *c.beam_axis_body : *c.beam_box_body;
        double axis_length = b.length;
        // A box body can be shorter or longer than the member, so the axis length is measured
        // between the end points and the body's own length is added separately. An axis from (0,
        // 0, 0) to (3, 4, 0) is 5 long.
        if (c.beam_box_body && c.beam_axis) {
            const Vec3 d{c.beam_axis->end[0] - c.beam_axis->start[0], c.beam_axis->end[1] - c.beam_axis->start[1],
                         c.beam_axis->end[2] - c.beam_axis->start[2]};
            axis_length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        }
        p.push_back(length("AxisLength", axis_length));
        p.push_back(length("SectionWidth", b.width));
        p.push_back(length("SectionDepth", b.depth));
        if (c.beam_box_body) p.push_back(length("BodyLength", c.beam_box_body->length));
    }
    if (const ISection* i = c.beam_i ? &*c.beam_i : c.column_i ? &c.column_i->section : nullptr) {
        p.push_back(text("SectionShape", "I"));
        p.push_back(length("SectionWebThickness", i->web));
        p.push_back(length("SectionFlangeThickness", i->flange));
    }
    if (c.beam_hollow) {
        p.push_back(text("SectionShape", "RectangleHollow"));
        p.push_back(length("SectionWallThickness", c.beam_hollow->wall));
    }
}

// The record geometry set: where the body and its parts come from.
void append_properties(ElementRecordGeometry& g, const Frame& r, const Candidates& c, const std::optional<PlanProfile>& plan,
                       const std::string& body_source, bool type_profile, bool has_slab_edit, bool placement_axes) {
    const auto& [e, fields, f, cls, ox, oy, oz, W, D, H, body_height, base_offset] = r;
    auto& p = g.properties;
    p.push_back(text("BodySource", body_source));
    // A beam box and a turned or oriented box are missing here on purpose of meaning: they restate
    // the record's box and do not resolve a profile.
    const bool profile_resolved = plan || c.beam_axis_body || type_profile || c.pipe || c.duct || c.stair_run ||
                                  c.spiral_run || c.centreline || c.landing_tread || c.arc_outline || c.column_i ||
                                  c.column_hollow;
    p.push_back(boolean("ProfileResolved", profile_resolved));
    p.push_back(boolean("LevelBindResolved", f.level_id.has_value()));
    // This is the record's box height, even where the body was given another height from its
    // bottom and top.
    p.push_back(length("BoundingBoxHeight", H));
    // Reported when the bottom and top changed the height noticeably; equal heights within 1e-9
    // need no source.
    if (f.bottom && std::abs(body_height - H) > 1e-9)
        p.push_back(text("BodyHeightSource", f.landing ? "native_landing_top_and_type_thickness"
                                                       : "partition_geometry_node_after_joins"));
    // A drawn edit needs no refusal. The flag was taken before place_body moved the solid out of
    // the candidates.
    if ((cls == "Roof" || cls == "Floor" || cls == "Ceiling") && !has_slab_edit)
        if (const auto refusal = slab_shape_refusal(r, plan)) p.push_back(text("SlabShapeRefusal", *refusal));
    if (c.roof_slope_refusal) p.push_back(text("RoofSlopeRefusal", std::string(*c.roof_slope_refusal)));
    append_level_and_profile(p, r, plan, type_profile);
    if (const auto nd = float_field(fields, field_names::fitting_nominal_diameter))
        p.push_back(positive_length("NominalDiameter", *nd));
    append_thickness_and_joins(p, r, c, plan.has_value());
    append_space_outline(p, r, body_source, profile_resolved, plan.has_value());
    if (f.number) p.push_back(text("RoomNumber", *f.number));
    if (f.name) p.push_back(text("RoomName", *f.name));
    if (f.cut_walls) p.push_back(integer("JoinCutWallCount", *f.cut_walls));
    append_sections(p, c);
    if (f.source_stream) p.push_back(text("SourceStream", *f.source_stream));
    if (f.revit_class) p.push_back(text("RevitClass", *f.revit_class));
    for (const auto& [name, value] : f.type_parameters) p.push_back(text(name, value));
    // The family name is written only together with a type name, and its source only together with
    // the family name.
    if (f.type_name && f.family_name) {
        p.push_back(text("FamilyName", *f.family_name));
        if (f.family_name_source) p.push_back(text("FamilyNameSource", *f.family_name_source));
    }
    if (f.type_name) p.push_back(text("TypeName", *f.type_name));
    // For these classes the body height is the thickness, so the properties are added without
    // looking at the type.
    if (cls == "BuildingPad" || cls == "Floor") {
        p.push_back(boolean("ThicknessResolved", true));
        p.push_back(length("Thickness", body_height));
        p.push_back(text("ThicknessSource", "partition_element_record_bbox_z_extent"));
    }
    if (placement_axes)
        p.push_back(
            text("PlacementAxesSource", has_field(fields, field_names::opening_placement_from_stored_host)
                                            ? "stored_axes_reversed_by_flips_and_host_wall_flip"
                                            : "stored_axes_reversed_by_flips"));
}

// The values handed on to the opening or filler made for the element.
void append_opening_properties(ElementRecordGeometry& g, const Frame& r, bool turned) {
    const auto& fields = r.fields;
    auto& o = g.opening_properties;
    // The instance origin is passed on for turned boxes, and both coordinates have to be present.
    if (turned) {
        const auto x = float_field(fields, field_names::instance_origin_x),
                   y = float_field(fields, field_names::instance_origin_y);
        if (x && y) {
            o.push_back(length("InstanceOriginX", *x));
            o.push_back(length("InstanceOriginY", *y));
        }
    }
    if (r.cls == "Door") {
        if (const auto at =
                point_of(fields, field_names::opening_placement_origin_x,
                         field_names::opening_placement_origin_y, field_names::opening_placement_origin_z)) {
            o.push_back(length("PlacementOriginX", (*at)[0]));
            o.push_back(length("PlacementOriginY", (*at)[1]));
            o.push_back(length("PlacementOriginZ", (*at)[2]));
        }
    }
    {
        // The values are used by position below: centre, axis, base, width, height. A change of
        // order here has to be made there too.
        constexpr std::array<std::string_view, 7> kFiller{
            field_names::filler_opening_x,      field_names::filler_opening_y,
            field_names::filler_opening_axis_x, field_names::filler_opening_axis_y,
            field_names::filler_opening_base,   field_names::filler_opening_width,
            field_names::filler_opening_height};
        const auto filler = floats_named(fields, kFiller);
        if (filler) {
            const auto& v = *filler;
            o.push_back(length("OpeningCentreX", v[0]));
            o.push_back(length("OpeningCentreY", v[1]));
            o.push_back(real("OpeningAxisX", v[2]));
            o.push_back(real("OpeningAxisY", v[3]));
            o.push_back(length("OpeningBaseElevation", v[4]));
            o.push_back(positive_length("OpeningWidth", v[5]));
            o.push_back(positive_length("OpeningHeight", v[6]));
        }
    }
    // Writes a width and height pair or nothing, so a size never appears with one side missing.
    auto pair_of = [&](std::string_view a, std::string_view b, std::string an, std::string bn) {
        const auto x = float_field(fields, a), y = float_field(fields, b);
        if (!x || !y) return;
        o.push_back(positive_length(std::move(an), *x));
        o.push_back(positive_length(std::move(bn), *y));
    };
    pair_of(field_names::door_type_width, field_names::door_type_height, "TypeWidth", "TypeHeight");
    pair_of(field_names::cut_loop_width, field_names::cut_loop_height, "CutWidth", "CutHeight");
    if (const auto c = point_of(fields, field_names::cut_solid_width, field_names::cut_solid_depth,
                                field_names::cut_solid_height)) {
        o.push_back(positive_length("CutSolidWidth", (*c)[0]));
        o.push_back(positive_length("CutSolidDepth", (*c)[1]));
        o.push_back(positive_length("CutSolidHeight", (*c)[2]));
    }
    pair_of(field_names::instance_box_width, field_names::instance_box_height, "BoxWidth", "BoxHeight");
    if (const auto w = float_field(fields, field_names::symbol_wire_width))
        o.push_back(positive_length("SymbolWireWidth", *w));
}

}  // namespace

std::optional<ElementRecordGeometry> element_record_geometry_from_decoded(const DecodedElement& e) {
    // Returns nothing when the record has no full location or no usable box, whatever other
    // geometry it has, because the fallback body and several fit tests rest on that box.
    const Fields fields = fields_of(e);
    const FirstPass f(fields);
    if (!f.lx || !f.ly || !f.lz) return std::nullopt;
    // Refuses a missing, infinite, NaN, zero or negative size, so later code can take W, D and H
    // as positive and finite.
    for (const auto& v : {f.w, f.d, f.h})
        if (!v || !std::isfinite(*v) || !(*v > 0)) return std::nullopt;
    const double ox = *f.lx, oy = *f.ly, oz = *f.lz, W = *f.w, D = *f.d, H = *f.h;
    const std::string_view cls = e.class_name;

    double body_height = H, base_offset = 0.0;
    // Bottom and top count only as a pair with the top higher; otherwise the box height stays.
    // With oz = 10, a bottom of 10.5 and a top of 18 give a height of 7.5 and an offset of 0.5.
    if (f.bottom && f.top && std::isfinite(*f.bottom) && *f.top > *f.bottom) {
        body_height = *f.top - *f.bottom;
        base_offset = *f.bottom - oz;
    }
    const Frame r{e, fields, f, cls, ox, oy, oz, W, D, H, body_height, base_offset};
    const bool type_profile = f.type_w && f.type_d && *f.type_w > 0 && *f.type_d > 0;
    // When the record names its own column body, the body keeps the record box's sizes, while the
    // type's section is still reported as properties.
    const bool use_type_profile = type_profile && !f.column_body_source;
    const double size_x = use_type_profile ? *f.type_w : W;
    const double size_y = use_type_profile ? *f.type_d : D;

    // Candidate bodies.
    Candidates c;
    beam_candidates(r, c);
    if (cls == "Pipe") c.pipe = pipe_body_from_fields(fields);
    if (cls == "Duct") c.duct = duct_body_from_fields(fields);
    column_candidates(r, c);
    // The spiral run is tried only when the sketched run cannot be read, so at most one of the two
    // is set.
    if (cls == "StairsRun" && !(c.stair_run = stair_run_body_from_fields(fields)))
        c.spiral_run = spiral_run_body_from_fields(fields);
    if (cls == "StairsLanding") c.landing_tread = landing_tread_body_from_fields(fields);
    wall_candidates(r, c);

    // Has to come before the turned boxes, which an outline rules out, and before the roofs and
    // floors, which are built on it.
    const auto plan = plan_profile_from_fields(fields);
    std::optional<ProfileDef> plan_def;
    if (plan) plan_def = plan_profile_def(plan->outer, plan->inner, ox, oy);
    if (cls == "Wall") {
        // The arc's thickness is noted only when its outline can be drawn, since
        // append_thickness_and_joins takes the thickness as proof of an arc body.
        if (const auto arc = wall_arc_from_fields(fields)) {
            c.arc_outline = wall_arc_outline(*arc);
            if (c.arc_outline) c.arc_thickness = arc->thickness;
        }
        // A stored outline goes first; the arc stands in when there is none. The arc outline is in
        // plan coordinates and is shifted like the others.
        if (c.arc_outline && !plan) plan_def = ProfileDef{ProfileDef::Polygon{relative(*c.arc_outline, ox, oy)}};
    }
    turned_candidates(r, plan_def.has_value(), c);
    slab_and_roof_candidates(r, plan, c);
    // Noted while the candidate is untouched, because place_body moves the solid out.
    const bool has_slab_edit = c.slab_edit.has_value();

    ElementRecordGeometry g;
    // Floor voids are handed on as separate openings, each as deep as the body and relative to the
    // same origin.
    if (plan && cls == "Floor") {
        for (const auto& v : plan->void_openings)
            g.void_openings.push_back({relative(v.points, ox, oy), v.piece, v.first_line, body_height});
    }
    // Each further piece becomes an extrusion of its own with the same depth; the main outline
    // stays in g.extrusion.
    if (plan) {
        for (const auto& piece : plan->pieces)
            g.piece_extrusions.push_back(Extrusion{plan_profile_def(piece.outer, piece.inner, ox, oy), W, D, body_height});
    }

    // Chosen while the candidates still hold their content.
    const std::string body_source = body_source_of(c, f, plan.has_value());

    // Body.
    g.origin = {ox, oy, oz};
    // The default body: the outline if there is one, otherwise a rectangle of the type's or the
    // box's size. place_body refines or replaces it.
    g.extrusion = Extrusion{plan_def, size_x, size_y, body_height};
    const bool placement_axes = place_body(g, c, r, plan_def.has_value());

    // Runs after place_body because it reports whether the placement axes were used.
    append_properties(g, r, c, plan, body_source, type_profile, has_slab_edit, placement_axes);
    append_opening_properties(g, r, c.turned.has_value());
    return g;
}

}  // namespace rvt::ifc::mapping
