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
    std::optional<double> lx, ly, lz, w, d, h, bottom, top, wall_thickness, trim_start, trim_end, type_w, type_d;
    bool landing = false;
    std::optional<std::int64_t> cut_walls;
    std::optional<std::uint32_t> level_id, type_symbol_id;
    std::optional<std::string> name, number, type_name, family_name, family_name_source, revit_class, source_stream,
        level_bind_source, wall_body_source, beam_body_source, column_body_source;
    std::vector<std::pair<std::string, std::string>> type_parameters;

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
                if (auto i = integer_value(v)) cut_walls = *i;
            }
        }
    }

private:
    void take_float(std::string_view n, double x) {
        struct Slot {
            std::string_view name;
            std::optional<double> FirstPass::*slot;
        };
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

Ring relative(const Ring& ring, double ox, double oy) {
    Ring out;
    out.reserve(ring.size());
    for (const auto& p : ring) out.push_back({p.x - ox, p.y - oy});
    return out;
}

ProfileDef plan_profile_def(const Ring& outer, const std::vector<Ring>& inner, double ox, double oy) {
    if (inner.empty()) return ProfileDef{ProfileDef::Polygon{relative(outer, ox, oy)}};
    std::vector<Ring> voids;
    voids.reserve(inner.size());
    for (const auto& r : inner) voids.push_back(relative(r, ox, oy));
    return ProfileDef{ProfileDef::PolygonWithVoids{relative(outer, ox, oy), std::move(voids)}};
}

std::optional<std::vector<double>> first_float_list(Fields fields, std::string_view name) {
    for (const auto& [n, v] : fields)
        if (n == name && v.kind == K::List) return floats_of(v);
    return std::nullopt;
}

// The layered wall of an axis and its layer ends, before its body is placed.
LayeredWall layered_of(const WallAxis& axis, const research::partition_schema_mvp::wall_joins::WallLayerEnds& ends) {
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
    if (!start_layer && !end_layer && !start_edge && !end_edge) return false;
    std::optional<std::vector<LayerBand>> bands;
    for (const auto& [n, v] : fields)
        if (n == field_names::wall_layers) {
            bands = layer_bands_from_field(v);
            break;
        }
    if (!bands) return false;
    const std::size_t n = bands->size();
    if ((start_layer && start_layer->size() != n) || (end_layer && end_layer->size() != n)) return false;
    if ((start_edge && start_edge->size() != 2 * n) || (end_edge && end_edge->size() != 2 * n)) return false;
    return float_field(fields, field_names::wall_exterior_x) &&
           float_field(fields, field_names::wall_exterior_y);
}

Property length(std::string name, double v) { return {std::move(name), PropertyValue::of_real(PK::LengthFeet, v)}; }
Property positive_length(std::string name, double v) {
    return {std::move(name), PropertyValue::of_real(PK::PositiveLengthFeet, v)};
}
Property real(std::string name, double v) { return {std::move(name), PropertyValue::of_real(PK::Real, v)}; }
Property text(std::string name, std::string v) { return {std::move(name), PropertyValue::Text(std::move(v))}; }
Property boolean(std::string name, bool v) { return {std::move(name), PropertyValue::Boolean(v)}; }
Property integer(std::string name, std::int64_t v) { return {std::move(name), PropertyValue::Integer(v)}; }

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
    if (!std::isfinite(r) || !(r > 0.5)) return std::nullopt;
    const double u = x / r, v = y / r;
    if (std::abs(u) >= std::abs(v)) {
        if (!(std::abs(v) < 0.001)) return std::nullopt;
        return u > 0 ? 0.0 : std::numbers::pi;
    }
    if (!(std::abs(u) < 0.001)) return std::nullopt;
    return v > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
}

std::optional<TurnedBox> turned_box(double w, double d, double x, double y) {
    const double r = std::hypot(x, y);
    if (!std::isfinite(r) || !(r > 1e-9)) return std::nullopt;
    const double c = x / r, s = y / r, e = c * c - s * s;
    if (!(std::abs(e) >= 0.1)) return std::nullopt;
    const double len = (w * std::abs(c) - d * std::abs(s)) / e;
    const double wid = (d * std::abs(c) - w * std::abs(s)) / e;
    if (!(len > 1e-6) || !(wid > 1e-6)) return std::nullopt;
    return TurnedBox{std::atan2(y, x), len, wid};
}

bool corners_are_the_outline(Fields fields, const Ring& outline) {
    std::optional<std::vector<double>> numbers;
    for (const auto& [n, v] : fields) {
        if (n != field_names::slab_shape_corners || v.kind != K::List) continue;
        if ((numbers = floats_of(v))) break;
    }
    if (!numbers || numbers->size() < 2 || outline.empty()) return false;
    Ring corners;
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
    return covered(corners, outline) && covered(outline, corners);
}

namespace {

std::optional<SolidShape> slab_edit_solid(Fields fields, const PlanProfile& plan, double ox, double oy, double oz,
                                          double body_height) {
    if (!plan.pieces.empty() || !corners_are_the_outline(fields, plan.outer)) return std::nullopt;
    const auto top = slab_top_plane_from_fields(fields);
    if (!top) return std::nullopt;
    auto h = [&](Point2 p) { return top->c + top->a * (p.x + ox) + top->b * (p.y + oy) - oz; };
    const Ring outline = relative(plan.outer, ox, oy);
    double lo = INFINITY, hi = -INFINITY;
    for (const auto& p : outline) {
        lo = std::min(lo, h(p));
        hi = std::max(hi, h(p));
    }
    if (!std::isfinite(lo) || !(lo > 1e-6) || !(std::abs(hi - body_height) <= 0.0001)) return std::nullopt;
    std::vector<Ring> voids;
    for (const auto& r : plan.inner) voids.push_back(relative(r, ox, oy));
    const auto section = build_section(outline, voids);
    if (!section) return std::nullopt;
    SolidShape::FacetedBrep brep;
    const auto n = static_cast<std::uint32_t>(section->points.size());
    for (const auto& p : section->points) brep.vertices.push_back({p.x, p.y, h(p) - lo});
    for (const auto& t : section->triangles) brep.triangles.push_back({t[0], t[2], t[1]});
    for (const auto& p : section->points) brep.vertices.push_back({p.x, p.y, h(p)});
    for (const auto& t : section->triangles) brep.triangles.push_back({t[0] + n, t[1] + n, t[2] + n});
    for (const auto& ring : section->rings) {
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Point2 p = ring[i], q = ring[(i + 1) % ring.size()];
            const auto t = static_cast<std::uint32_t>(brep.vertices.size());
            brep.vertices.push_back({p.x, p.y, h(p) - lo});
            brep.vertices.push_back({q.x, q.y, h(q) - lo});
            brep.vertices.push_back({q.x, q.y, h(q)});
            brep.vertices.push_back({p.x, p.y, h(p)});
            brep.triangles.push_back({t, t + 1, t + 2});
            brep.triangles.push_back({t, t + 2, t + 3});
        }
    }
    for (const auto& v : brep.vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return std::nullopt;
    return SolidShape{std::move(brep)};
}

}  // namespace

std::optional<ElementRecordGeometry> element_record_geometry_from_decoded(const DecodedElement& e) {
    const Fields fields = fields_of(e);
    const FirstPass f(fields);
    if (!f.lx || !f.ly || !f.lz) return std::nullopt;
    for (const auto& v : {f.w, f.d, f.h})
        if (!v || !std::isfinite(*v) || !(*v > 0)) return std::nullopt;
    const double ox = *f.lx, oy = *f.ly, oz = *f.lz, W = *f.w, D = *f.d, H = *f.h;
    const std::string_view cls = e.class_name;

    double body_height = H, base_offset = 0.0;
    if (f.bottom && f.top && std::isfinite(*f.bottom) && *f.top > *f.bottom) {
        body_height = *f.top - *f.bottom;
        base_offset = *f.bottom - oz;
    }
    const bool type_profile = f.type_w && f.type_d && *f.type_w > 0 && *f.type_d > 0;
    const bool use_type_profile = type_profile && !f.column_body_source;
    const double size_x = use_type_profile ? *f.type_w : W;
    const double size_y = use_type_profile ? *f.type_d : D;

    // Candidate bodies.
    const Vec3 origin{ox, oy, oz};
    std::optional<BeamAxis> beam_axis;
    std::optional<BeamFit> beam_axis_body, beam_box_body;
    if (cls == "StructuralFraming" && (beam_axis = beam_axis_from_fields(fields))) {
        const std::array<double, 6> box{ox - W / 2, oy - D / 2, oz, ox + W / 2, oy + D / 2, oz + body_height};
        auto check = beam_check(box, beam_axis->start, beam_axis->end);
        if (auto* fit = std::get_if<BeamFit>(&check)) {
            beam_axis_body = *fit;
        } else {
            bool unturned = false;
            for (const auto& [n, v] : fields)
                unturned = unturned || (n == field_names::beam_cross_section_rotation && v.kind == K::Float &&
                                        v.number == 0);
            if (unturned) beam_box_body = beam_body_in_box(box, beam_axis->start, beam_axis->end);
        }
    }
    std::optional<PipeBody> pipe;
    std::optional<DuctBody> duct;
    if (cls == "Pipe") pipe = pipe_body_from_fields(fields);
    if (cls == "Duct") duct = duct_body_from_fields(fields);
    std::optional<BeamFit> beam_i_body;
    std::optional<ISection> beam_i;
    std::optional<HollowSection> beam_hollow;
    if (beam_axis_body) {
        if (const auto section = beam_i_section_from_fields(fields);
            section && std::abs(beam_axis_body->width - section->width) <= 0.01) {
            const double top = oz + body_height;
            if (std::abs(beam_axis_body->depth - section->depth) <= 0.01) {
                beam_i_body = beam_axis_body;
            } else if (section->depth < beam_axis_body->depth && std::abs(beam_axis_body->direction[2]) <= 1e-9 &&
                       std::abs(beam_axis->start[2] - top) <= 0.01 && std::abs(beam_axis->end[2] - top) <= 0.01) {
                beam_i_body = beam_axis_body;
                beam_i_body->depth = section->depth;
                beam_i_body->centre[2] = oz + section->depth / 2;
            }
            if (beam_i_body) beam_i = section;
        }
        if (!beam_i_body) {
            if (const auto h = hollow_section_from_fields(fields); h &&
                std::abs(beam_axis_body->width - h->width) <= 0.001 &&
                std::abs(beam_axis_body->depth - h->height) <= 0.001)
                beam_hollow = h;
        }
    }
    std::optional<ColumnISection> column_i;
    if (cls == "StructuralColumn") column_i = column_i_section(fields, W, D);
    std::optional<HollowSection> column_hollow;
    if ((cls == "Column" || cls == "StructuralColumn") && !column_i) {
        if (const auto h = hollow_section_from_fields(fields); h && std::abs(h->width - h->height) <= 0.001 &&
                                                               std::abs(W - h->width) <= 0.001 &&
                                                               std::abs(D - h->height) <= 0.001)
            column_hollow = h;
    }
    const bool beam_body = beam_axis_body || beam_box_body;
    std::optional<StairRunBody> stair_run;
    std::optional<SpiralRunBody> spiral_run;
    std::optional<LandingTreadBody> landing_tread;
    if (cls == "StairsRun" && !(stair_run = stair_run_body_from_fields(fields))) spiral_run = spiral_run_body_from_fields(fields);
    if (cls == "StairsLanding") landing_tread = landing_tread_body_from_fields(fields);
    const bool stair_body = stair_run || spiral_run || landing_tread;
    std::optional<WallAxis> axis;
    std::optional<WallTaper> exterior;
    std::optional<CentrelineBody> centreline;
    std::optional<std::vector<Point2>> layered;
    if (cls == "Wall") {
        axis = wall_axis_from_fields(fields);
        const auto ex = float_field(fields, field_names::wall_exterior_x);
        const auto ey = float_field(fields, field_names::wall_exterior_y);
        const auto lean = float_field(fields, field_names::wall_exterior_face_angle);
        if (ex && ey && lean) exterior = WallTaper{{*ex, *ey}, *lean};
        const bool layer_ends = axis && !exterior && has_layer_ends(fields);
        const RecordPlanBox box{ox, oy, W, D};
        if (axis && !exterior && !has_field(fields, field_names::wall_exterior_face_angle)) {
            centreline = wall_centreline_body(*axis, box);
            // The record box of an angled wall whose joins carry it past its
            // line's ends is larger than the wall's rectangle. Where the box
            // is exactly that of the joined wall, the line is the wall's own
            // and the wall is drawn from joint to joint.
            if (!centreline && axis->exact && layer_ends)
                if (const auto ends = research::partition_schema_mvp::wall_joins::wall_layer_ends_from_fields(e.fields);
                    ends && box_holds_joined_wall(layered_of(*axis, *ends), {ox, oy}, W, D)) {
                    WallAxis joint_to_joint = *axis;
                    joint_to_joint.exact = false;
                    centreline = wall_centreline_body(joint_to_joint, box);
                }
        } else if (axis && exterior) {
            const double offset = body_height * std::tan(exterior->angle);
            if (offset > 0 && std::isfinite(offset)) {
                WallAxis moved = *axis;
                const double dx = exterior->direction.x * offset / 2, dy = exterior->direction.y * offset / 2;
                moved.start = {moved.start.x + dx, moved.start.y + dy};
                moved.end = {moved.end.x + dx, moved.end.y + dy};
                moved.thickness += offset;
                centreline = wall_centreline_body(moved, box);
                if (centreline) std::visit([&](auto& b) { b.thickness = axis->thickness; }, *centreline);
            }
        }
        if (const auto* b = centreline ? std::get_if<AxisBox>(&*centreline) : nullptr;
            b && !exterior && !layer_ends && std::abs(b->centre.x - ox) <= 1e-9 && std::abs(b->centre.y - oy) <= 1e-9 &&
            std::abs(b->size_x - W) <= 1e-9 && std::abs(b->size_y - D) <= 1e-9)
            centreline.reset();
        if (layer_ends && centreline) {
            if (const auto ends = research::partition_schema_mvp::wall_joins::wall_layer_ends_from_fields(e.fields)) {
                LayeredWall w = layered_of(*axis, *ends);
                if (const auto* b = std::get_if<AxisBox>(&*centreline)) {
                    w.centre = b->centre;
                    w.extent_x = b->size_x;
                    w.extent_y = b->size_y;
                } else {
                    const auto& o = std::get<OrientedWall>(*centreline);
                    w.centre = o.centre;
                    w.extent_x = o.length;
                    w.extent_y = o.width;
                    w.rotation = o.angle;
                }
                layered = layered_wall_profile(w);
            }
        }
    }

    const auto plan = plan_profile_from_fields(fields);
    std::optional<ProfileDef> plan_def;
    if (plan) plan_def = plan_profile_def(plan->outer, plan->inner, ox, oy);
    std::optional<std::vector<Point2>> arc_outline;
    std::optional<double> arc_thickness;
    if (cls == "Wall") {
        if (const auto arc = wall_arc_from_fields(fields)) {
            arc_outline = wall_arc_outline(*arc);
            if (arc_outline) arc_thickness = arc->thickness;
        }
        if (arc_outline && !plan) plan_def = ProfileDef{ProfileDef::Polygon{relative(*arc_outline, ox, oy)}};
    }

    std::optional<OrientedBox> curtain;
    {
        constexpr std::array<std::string_view, 9> kAxes{
            field_names::curtain_axis_xx, field_names::curtain_axis_xy, field_names::curtain_axis_xz,
            field_names::curtain_axis_yx, field_names::curtain_axis_yy, field_names::curtain_axis_yz,
            field_names::curtain_axis_zx, field_names::curtain_axis_zy, field_names::curtain_axis_zz};
        const auto v = floats_named(fields, kAxes);
        if (v)
            curtain = oriented_box({Vector3{(*v)[0], (*v)[1], (*v)[2]}, Vector3{(*v)[3], (*v)[4], (*v)[5]},
                                    Vector3{(*v)[6], (*v)[7], (*v)[8]}},
                                   {W, D, body_height});
    }

    std::optional<TurnedBox> turned;
    const bool turn_excluded = cls == "Column" || cls == "StructuralColumn" || cls == "CurtainWallPanel" ||
                               cls == "StructuralFraming" || cls == "CurtainWallMullion";
    if (!turn_excluded && !plan_def && !stair_body && !beam_body && !(f.type_w && f.type_d)) {
        const auto x = float_field(fields, field_names::instance_x_axis_x);
        const auto y = float_field(fields, field_names::instance_x_axis_y);
        if (x && y) turned = turned_box(W, D, *x, *y);
    }
    std::optional<double> opening_turn;
    if ((cls == "Door" || cls == "Window") && !turned) {
        const auto x = float_field(fields, field_names::opening_placement_x_axis_x);
        const auto y = float_field(fields, field_names::opening_placement_x_axis_y);
        if (x && y) opening_turn = axis_aligned_turn(*x, *y);
    }

    std::optional<SolidShape> slab_edit;
    if (cls == "Floor" && plan) slab_edit = slab_edit_solid(fields, *plan, ox, oy, oz, body_height);
    const bool has_slab_edit = slab_edit.has_value();
    std::optional<SolidShape> roof_slope, roof_extrusion;
    std::optional<std::string_view> roof_slope_refusal;
    if (cls == "Roof") {
        if (plan && plan->pieces.empty()) roof_slope = roof_slope_solid(fields, ox, oy, body_height, *plan);
        // A roof that has slope edges but whose planes are not drawn keeps
        // its outline prism; the property says why.
        if (!roof_slope &&
            !research::partition_schema_mvp::roofs::roof_slopes_from_fields({fields.begin(), fields.end()}).empty())
            roof_slope_refusal = !plan                  ? "plan_outline_not_read"
                                 : !plan->pieces.empty() ? "plan_outline_in_pieces"
                                                         : "roof_planes_not_built";
        if (!roof_slope)
            if (const auto data = roof_extrusion_from_fields(fields)) roof_extrusion = roof_extrusion_solid(ox, W, oy, D, oz, *data);
    }

    ElementRecordGeometry g;
    if (plan && cls == "Floor") {
        for (const auto& v : plan->void_openings)
            g.void_openings.push_back({relative(v.points, ox, oy), v.piece, v.first_line, body_height});
    }
    if (plan) {
        for (const auto& piece : plan->pieces)
            g.piece_extrusions.push_back(Extrusion{plan_profile_def(piece.outer, piece.inner, ox, oy), W, D, body_height});
    }

    // Body source.
    std::string body_source;
    if (centreline && exterior) body_source = "partition_wall_tapered_section";
    else if (centreline) body_source = "partition_wall_centreline";
    else if (arc_outline) body_source = "partition_wall_arc";
    else if (f.wall_body_source) body_source = *f.wall_body_source;
    else if (f.column_body_source) body_source = *f.column_body_source;
    else if (plan && f.landing) body_source = "partition_landing_slab";
    else if (f.beam_body_source) body_source = *f.beam_body_source;
    else if (beam_box_body) body_source = "partition_beam_box_along_axis";
    else if (beam_axis_body) body_source = "partition_beam_axis";
    else if (pipe) body_source = "partition_pipe_axis";
    else if (duct) body_source = "native_duct_line";
    else if (stair_run) body_source = "partition_stair_run_sketch";
    else if (spiral_run) body_source = "native_spiral_run_treads";
    else if (landing_tread) body_source = "native_landing_tread";
    else if (roof_slope) body_source = "partition_roof_slope";
    else if (slab_edit) body_source = "native_slab_shape_edit";
    else if (roof_extrusion) body_source = "partition_roof_extrusion";
    else if (column_i) body_source = "family_type_i_section";
    else if (column_hollow) body_source = "family_type_hollow_section";
    else if (turned) body_source = "partition_family_instance_turned_box";
    else if (curtain) body_source = "partition_family_instance_oriented_box";
    else body_source = "partition_element_record_bbox";

    // Body.
    g.origin = {ox, oy, oz};
    g.extrusion = Extrusion{plan_def, size_x, size_y, body_height};
    bool placement_axes = false;
    if (centreline) {
        std::visit(
            [&](const auto& b) {
                g.origin.x = b.centre.x;
                g.origin.y = b.centre.y;
            },
            *centreline);
        if (const auto* b = std::get_if<AxisBox>(&*centreline)) {
            g.extrusion.length = b->size_x;
            g.extrusion.width = b->size_y;
        } else {
            const auto& o = std::get<OrientedWall>(*centreline);
            g.extrusion.length = o.length;
            g.extrusion.width = o.width;
        }
        std::optional<SolidShape> tapered;
        if (axis && exterior) tapered = tapered_wall_solid(*centreline, *axis, *exterior, body_height);
        if (tapered) {
            g.solid = std::move(tapered);
            g.rotation = std::atan2(axis->end.y - axis->start.y, axis->end.x - axis->start.x);
        } else {
            if (layered) g.extrusion.profile = ProfileDef{ProfileDef::Polygon{std::move(*layered)}};
            if (const auto* o = std::get_if<OrientedWall>(&*centreline)) g.rotation = o->angle;
        }
    } else if (beam_body) {
        const BeamFit& b = beam_i_body ? *beam_i_body : beam_axis_body ? *beam_axis_body : *beam_box_body;
        if (beam_i_body) {
            g.solid = beam_section_solid(b, i_shape(*beam_i), origin);
        } else if (beam_hollow) {
            g.solid = beam_section_solid(b, hollow_section_profile(*beam_hollow), origin);
        } else if (std::abs(b.direction[2]) <= 1e-9) {
            g.rotation = std::atan2(b.direction[1], b.direction[0]);
            g.extrusion = Extrusion::rectangle(b.length, b.width, b.depth);
        } else {
            g.solid = beam_swept_solid(b, origin);
        }
    } else if (pipe) {
        g.solid = pipe_solid(*pipe, origin);
    } else if (duct) {
        g.solid = duct_solid(*duct, origin);
    } else if (curtain) {
        const auto& z = curtain->axes[2];
        const double ez = curtain->half_extents[2];
        SolidShape::PlacedExtrusion x;
        x.origin = {-ez * z.x, -ez * z.y, body_height / 2 - ez * z.z};
        x.axis = z;
        x.reference_direction = curtain->axes[0];
        x.depth = 2 * ez;
        x.profile = rectangle(2 * curtain->half_extents[0], 2 * curtain->half_extents[1]);
        g.solid = SolidShape{std::move(x)};
    } else if (column_hollow) {
        g.extrusion.profile = hollow_section_profile(*column_hollow);
    } else if (column_i) {
        g.rotation = column_i->angle;
        g.extrusion.profile = i_shape(column_i->section);
    } else if (stair_run) {
        g.solid = stair_run_solid(*stair_run, origin);
    } else if (spiral_run) {
        g.solid = spiral_run_solid(*spiral_run, origin);
    } else if (landing_tread) {
        g.solid = landing_tread_solid(std::move(*landing_tread), origin);
    } else if (roof_slope) {
        g.solid = std::move(roof_slope);
    } else if (slab_edit) {
        g.solid = std::move(slab_edit);
    } else if (roof_extrusion) {
        g.solid = std::move(roof_extrusion);
    } else if (turned) {
        g.rotation = turned->angle;
        g.extrusion = Extrusion::rectangle(turned->length, turned->width, body_height);
    }
    if (opening_turn && !g.solid && !plan_def) {
        if (std::abs(std::abs(*opening_turn) - std::numbers::pi / 2) < 1e-9)
            std::swap(g.extrusion.length, g.extrusion.width);
        placement_axes = true;
        g.rotation = *opening_turn != 0 ? std::optional<double>(*opening_turn) : std::nullopt;
    }
    if (!g.solid && std::abs(base_offset) > 1e-9) {
        SolidShape::PlacedExtrusion x;
        x.origin = {0, 0, base_offset};
        x.axis = {0, 0, 1};
        x.reference_direction = {1, 0, 0};
        x.depth = body_height;
        x.profile = g.extrusion.profile ? *g.extrusion.profile : rectangle(g.extrusion.length, g.extrusion.width);
        g.solid = SolidShape{std::move(x)};
    }

    // Properties.
    auto& p = g.properties;
    p.push_back(text("BodySource", body_source));
    const bool profile_resolved =
        plan || beam_axis_body || type_profile || pipe || duct || stair_run || spiral_run || centreline || landing_tread ||
        arc_outline || column_i || column_hollow;
    p.push_back(boolean("ProfileResolved", profile_resolved));
    p.push_back(boolean("LevelBindResolved", f.level_id.has_value()));
    p.push_back(length("BoundingBoxHeight", H));
    if (f.bottom && std::abs(body_height - H) > 1e-9)
        p.push_back(text("BodyHeightSource", f.landing ? "native_landing_top_and_type_thickness"
                                                       : "partition_geometry_node_after_joins"));
    if ((cls == "Roof" || cls == "Floor" || cls == "Ceiling") && !has_slab_edit) {
        std::optional<std::string> refusal;
        if (const auto unread = text_field(fields, field_names::slab_shape_unread))
            refusal = std::string(*unread);
        else if (slab_top_plane_from_fields(fields)) {
            if (cls != "Floor") refusal = "roof_or_ceiling_edit_not_drawn";
            else if (!plan) refusal = "plan_outline_not_read";
            else if (!plan->pieces.empty()) refusal = "plan_outline_in_pieces";
            else if (corners_are_the_outline(fields, plan->outer)) refusal = "plane_does_not_reproduce_record_box";
            else refusal = "corners_not_the_outline_vertices";
        }
        if (refusal) p.push_back(text("SlabShapeRefusal", *refusal));
    }
    if (roof_slope_refusal) p.push_back(text("RoofSlopeRefusal", std::string(*roof_slope_refusal)));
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
        if (!plan->pieces.empty())
            p.push_back(integer("ProfilePieceCount", static_cast<std::int64_t>(plan->pieces.size()) + 1));
    }
    if (f.type_symbol_id && type_profile) {
        p.push_back(text("ProfileSource", f.column_body_source.value_or("family_type_symbol_envelope")));
        p.push_back(integer("TypeSymbolElementId", *f.type_symbol_id));
        p.push_back(length("TypeSectionWidth", *f.type_w));
        p.push_back(length("TypeSectionDepth", *f.type_d));
    }
    if (const auto nd = float_field(fields, field_names::fitting_nominal_diameter))
        p.push_back(positive_length("NominalDiameter", *nd));
    // A wall drawn along its arc is as thick as its type: the thin side of
    // its record box is the arc's bow, not its thickness.
    const bool typed = centreline || (arc_thickness && !plan);
    if ((typed || f.wall_thickness) && (typed || (f.trim_start && f.trim_end))) {
        p.push_back(boolean("ThicknessResolved", true));
        const double t = centreline ? std::visit([](const auto& b) { return b.thickness; }, *centreline)
                         : typed    ? *arc_thickness
                                    : *f.wall_thickness;
        p.push_back(length("Thickness", t));
        p.push_back(text("ThicknessSource", typed ? "wall_type_compound_structure" : "partition_element_record_bbox_thin_axis"));
    }
    const auto trims = [&](bool start) -> std::optional<double> {
        if (!centreline) return std::nullopt;
        return std::visit([&](const auto& b) { return start ? b.start_trim : b.end_trim; }, *centreline);
    };
    for (const bool start : {true, false}) {
        const auto wall =
            id_field(fields, start ? field_names::wall_join_start_wall : field_names::wall_join_end_wall);
        const auto through = bool_field(
            fields, start ? field_names::wall_join_start_through : field_names::wall_join_end_through);
        if (wall && through) {
            p.push_back(integer(start ? "JoinStartWallElementId" : "JoinEndWallElementId", *wall));
            p.push_back(boolean(start ? "JoinStartRunsThrough" : "JoinEndRunsThrough", *through));
        }
        if (const auto reach = trims(start)) p.push_back(length(start ? "JoinReachStart" : "JoinReachEnd", *reach));
    }
    if (f.wall_thickness && f.trim_start && f.trim_end) {
        p.push_back(length("JoinTrimStart", *f.trim_start));
        p.push_back(length("JoinTrimEnd", *f.trim_end));
    }
    if (cls == "Room" && e.id) p.push_back(integer("ElementId", *e.id));
    const auto override_row = ifc_export_override(e);
    if (cls == "Space" || (override_row && override_row->ifc_class == "IFCSPACE")) {
        const bool box_body = body_source == "partition_family_instance_oriented_box" ||
                              body_source == "partition_family_instance_turned_box" ||
                              body_source == "partition_element_record_bbox";
        p.push_back(text("SpaceOutlineSource", !profile_resolved && box_body ? "record_box" : "family_body"));
    }
    if (cls == "Room") {
        std::string source = "record_box";
        if (plan) {
            const auto tag = text_field(fields, field_names::plan_profile_source);
            if (tag == "partition_room_solid_faces_approximate") source = "stored_solid_approximate";
            else if (tag == "partition_room_solid_faces_resolved") source = "stored_solid_faces";
            else if (tag == "partition_room_solid_faces") source = "stored_solid";
            else if (tag == "partition_room_solid_edges") source = "stored_solid_edges";
        }
        p.push_back(text("SpaceOutlineSource", source));
    }
    if (f.number) p.push_back(text("RoomNumber", *f.number));
    if (f.name) p.push_back(text("RoomName", *f.name));
    if (f.cut_walls) p.push_back(integer("JoinCutWallCount", *f.cut_walls));
    if (beam_body) {
        const BeamFit& b = beam_axis_body ? *beam_axis_body : *beam_box_body;
        double axis_length = b.length;
        if (beam_box_body && beam_axis) {
            const Vec3 d{beam_axis->end[0] - beam_axis->start[0], beam_axis->end[1] - beam_axis->start[1],
                         beam_axis->end[2] - beam_axis->start[2]};
            axis_length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        }
        p.push_back(length("AxisLength", axis_length));
        p.push_back(length("SectionWidth", b.width));
        p.push_back(length("SectionDepth", b.depth));
        if (beam_box_body) p.push_back(length("BodyLength", beam_box_body->length));
    }
    if (const ISection* i = beam_i ? &*beam_i : column_i ? &column_i->section : nullptr) {
        p.push_back(text("SectionShape", "I"));
        p.push_back(length("SectionWebThickness", i->web));
        p.push_back(length("SectionFlangeThickness", i->flange));
    }
    if (beam_hollow) {
        p.push_back(text("SectionShape", "RectangleHollow"));
        p.push_back(length("SectionWallThickness", beam_hollow->wall));
    }
    if (f.source_stream) p.push_back(text("SourceStream", *f.source_stream));
    if (f.revit_class) p.push_back(text("RevitClass", *f.revit_class));
    for (const auto& [name, value] : f.type_parameters) p.push_back(text(name, value));
    if (f.type_name && f.family_name) {
        p.push_back(text("FamilyName", *f.family_name));
        if (f.family_name_source) p.push_back(text("FamilyNameSource", *f.family_name_source));
    }
    if (f.type_name) p.push_back(text("TypeName", *f.type_name));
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

    // The values handed on to the opening or filler made for the element.
    auto& o = g.opening_properties;
    if (turned) {
        const auto x = float_field(fields, field_names::instance_origin_x),
                   y = float_field(fields, field_names::instance_origin_y);
        if (x && y) {
            o.push_back(length("InstanceOriginX", *x));
            o.push_back(length("InstanceOriginY", *y));
        }
    }
    if (cls == "Door") {
        if (const auto at =
                point_of(fields, field_names::opening_placement_origin_x,
                         field_names::opening_placement_origin_y, field_names::opening_placement_origin_z)) {
            o.push_back(length("PlacementOriginX", (*at)[0]));
            o.push_back(length("PlacementOriginY", (*at)[1]));
            o.push_back(length("PlacementOriginZ", (*at)[2]));
        }
    }
    {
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
    return g;
}

}  // namespace rvt::ifc::mapping
