#pragma once
// The entity kinds whose DWG body is one shared walk and whose model record
// maps field for field onto the walk's record, as one table: per model type
// its DWG type code, the walk's record and the two conversions between the
// model and that record. The object writer's and the builder's dispatchers
// for these kinds are made from it (kWalked), so a kind added here is read
// and written.

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "plotwerk/entities/curves.hpp"
#include "plotwerk/entities/dimension.hpp"
#include "plotwerk/entities/solids.hpp"
#include "plotwerk/entities/text.hpp"
#include "plotwerk/entities/views.hpp"
#include "plotwerk/io/dwg/entity_walk.hpp"
#include "plotwerk/io/dwg/entity_walk_views.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg::entity_kinds {

namespace ent = object_reader::entities;
namespace tc = type_code;

inline DwgPoint3 pt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline Vector3 vec(const DwgPoint3& p) { return {p.x, p.y, p.z}; }

template <typename T>
struct Kind;

template <>
struct Kind<Point> {
    static constexpr std::int16_t code = tc::kPoint;
    using Body = ent::PointData;
    static Body body(const Point& e) { return {pt(e.location), e.thickness, pt(e.normal), e.x_axis_angle}; }
    static Point model(const Body& b) {
        Point e = Point::make();
        e.location = vec(b.position), e.thickness = b.thickness, e.normal = vec(b.extrusion);
        e.x_axis_angle = b.x_axis_angle;
        return e;
    }
};

template <>
struct Kind<Line> {
    static constexpr std::int16_t code = tc::kLine;
    using Body = ent::LineData;
    static Body body(const Line& e) { return {pt(e.start), pt(e.end), e.thickness, pt(e.normal)}; }
    static Line model(const Body& b) {
        Line e = Line::make();
        e.start = vec(b.start), e.end = vec(b.end), e.thickness = b.thickness, e.normal = vec(b.extrusion);
        return e;
    }
};

template <>
struct Kind<Circle> {
    static constexpr std::int16_t code = tc::kCircle;
    using Body = ent::CircleData;
    static Body body(const Circle& e) { return {pt(e.center), e.radius, e.thickness, pt(e.normal)}; }
    static Circle model(const Body& b) {
        Circle e = Circle::make();
        e.center = vec(b.center), e.radius = b.radius, e.thickness = b.thickness, e.normal = vec(b.extrusion);
        return e;
    }
};

template <>
struct Kind<Arc> {
    static constexpr std::int16_t code = tc::kArc;
    using Body = ent::ArcData;
    static Body body(const Arc& e) {
        return {pt(e.center), e.radius, e.thickness, pt(e.normal), e.start_angle, e.end_angle};
    }
    static Arc model(const Body& b) {
        Arc e = Arc::make();
        e.center = vec(b.center), e.radius = b.radius, e.thickness = b.thickness, e.normal = vec(b.extrusion);
        e.start_angle = b.start_angle, e.end_angle = b.end_angle;
        return e;
    }
};

template <>
struct Kind<Ellipse> {
    static constexpr std::int16_t code = tc::kEllipse;
    using Body = ent::EllipseData;
    static Body body(const Ellipse& e) {
        return {pt(e.center), pt(e.major_axis), pt(e.normal), e.minor_axis_ratio, e.start_parameter, e.end_parameter};
    }
    static Ellipse model(const Body& b) {
        Ellipse e = Ellipse::make();
        e.center = vec(b.center), e.major_axis = vec(b.major_axis), e.normal = vec(b.extrusion);
        e.minor_axis_ratio = b.axis_ratio, e.start_parameter = b.start_parameter, e.end_parameter = b.end_parameter;
        return e;
    }
};

// RAY and XLINE share their body; the model makes the direction a unit
// vector.
template <typename T, std::int16_t Code>
struct Line2Kind {
    static constexpr std::int16_t code = Code;
    using Body = ent::RayData;
    static Body body(const T& e) { return {pt(e.base_point), pt(e.direction)}; }
    static T model(const Body& b) { return T::make(vec(b.base_point), vec(b.direction)); }
};
template <>
struct Kind<Ray> : Line2Kind<Ray, tc::kRay> {};
template <>
struct Kind<XLine> : Line2Kind<XLine, tc::kXLine> {};

// The model keeps the low byte of the edge flags.
template <>
struct Kind<Face3D> {
    static constexpr std::int16_t code = tc::kFace3d;
    using Body = ent::Face3dData;
    static Body body(const Face3D& e) {
        return {{pt(e.first_corner), pt(e.second_corner), pt(e.third_corner), pt(e.fourth_corner)},
                e.invisible_edges};
    }
    static Face3D model(const Body& b) {
        Face3D e = Face3D::make(vec(b.corners[0]), vec(b.corners[1]), vec(b.corners[2]), vec(b.corners[3]));
        e.invisible_edges = static_cast<std::uint8_t>(b.invisible_edges & 0xFF);
        return e;
    }
};

template <>
struct Kind<Shape> {
    static constexpr std::int16_t code = tc::kShape;
    using Body = ent::ShapeData;
    static Body body(const Shape& e) {
        return {pt(e.insertion_point), e.size,         e.rotation,   e.relative_x_scale,
                e.oblique_angle,       e.thickness,    e.shape_number, pt(e.normal),
                e.style_handle.value_or(Handle{})};
    }
    static Shape model(const Body& b) {
        Shape e = Shape::make();
        e.insertion_point = vec(b.insertion_point), e.size = b.scale, e.rotation = b.rotation;
        e.relative_x_scale = b.width_factor, e.oblique_angle = b.oblique_angle, e.thickness = b.thickness;
        e.shape_number = b.shape_number, e.normal = vec(b.extrusion), e.style_handle = b.style;
        return e;
    }
};

// ---- field pairs of kinds mapped in part by hand ----
// A pair of fields, one of the model and one of the walk's record, taken
// over in one direction: values of one type as they are, points between
// the two point types, a planar pair as a point at z = 0.
template <typename T>
void assign(T& to, const T& from) {
    to = from;
}
inline void assign(Vector3& to, const DwgPoint3& from) { to = vec(from); }
inline void assign(DwgPoint3& to, const Vector3& from) { to = pt(from); }
inline void assign(Vector3& to, const std::array<double, 2>& from) { to = {from[0], from[1], 0}; }
inline void assign(std::array<double, 2>& to, const Vector3& from) { to = {from.x, from.y}; }
inline void assign(Vector2& to, const std::array<double, 2>& from) { to = {from[0], from[1]}; }
inline void assign(std::array<double, 2>& to, const Vector2& from) { to = {from.x, from.y}; }
inline void assign(std::array<double, 3>& to, const DwgPoint3& from) { to = {from.x, from.y, from.z}; }
inline void assign(DwgPoint3& to, const std::array<double, 3>& from) { to = {from[0], from[1], from[2]}; }
inline void assign(std::vector<Vector3>& to, const std::vector<DwgPoint3>& from) {
    to.clear();
    for (const DwgPoint3& p : from) to.push_back(vec(p));
}
inline void assign(std::vector<DwgPoint3>& to, const std::vector<Vector3>& from) {
    to.clear();
    for (const Vector3& v : from) to.push_back(pt(v));
}
// Integers of two widths: the model's word and the record's long.
template <std::integral T, std::integral U>
    requires(!std::same_as<T, U>)
void assign(T& to, const U& from) {
    to = static_cast<T>(from);
}

struct ToModel {
    template <typename M, typename R>
    void operator()(M& model, const R& record) const {
        assign(model, record);
    }
};
struct ToRecord {
    template <typename M, typename R>
    void operator()(const M& model, R& record) const {
        assign(record, model);
    }
};

// The VIEWPORT fields that the model and the record hold alike in every
// version; the others (render mode, status and grid flags, the later
// versions' lighting) each direction maps itself.
template <typename V, typename D, typename F>
void viewport_pairs(V& v, D& d, F&& f) {
    f(v.center, d.center), f(v.width, d.width), f(v.height, d.height);
    f(v.view_target, d.view_target), f(v.view_direction, d.view_direction), f(v.twist_angle, d.twist_angle);
    f(v.view_height, d.view_height), f(v.lens_length, d.lens_length), f(v.front_clip, d.front_clip);
    f(v.back_clip, d.back_clip), f(v.snap_angle, d.snap_angle), f(v.view_center, d.view_center);
    f(v.snap_base_point, d.snap_base), f(v.snap_spacing, d.snap_spacing), f(v.grid_spacing, d.grid_spacing);
    f(v.circle_zoom_percent, d.circle_zoom), f(v.style_sheet, d.style_sheet), f(v.ucs_at_origin, d.ucs_at_origin);
    f(v.ucs_per_viewport, d.ucs_per_viewport), f(v.ucs_origin, d.ucs_origin), f(v.ucs_x_axis, d.ucs_x_axis);
    f(v.ucs_y_axis, d.ucs_y_axis), f(v.elevation, d.ucs_elevation), f(v.ucs_ortho_type, d.ucs_ortho_view_type);
}

// The dimension fields after the common entity data that the model and
// the record hold alike; the text position, flags, override text,
// clamped words and the names each direction maps itself.
template <typename B, typename D, typename F>
void dimension_pairs(B& b, D& d, F&& f) {
    f(b.version, d.version), f(b.normal, d.extrusion), f(b.text_rotation, d.text_rotation);
    f(b.horizontal_direction, d.horizontal_direction), f(b.insertion_scale, d.insertion_scale);
    f(b.insertion_rotation, d.insertion_rotation), f(b.line_spacing_factor, d.line_spacing_factor);
    f(b.actual_measurement, d.actual_measurement), f(b.newer_flag, d.first_flag), f(b.flip_arrow1, d.flip_arrow1);
    f(b.flip_arrow2, d.flip_arrow2), f(b.clone_insertion_point, d.clone_insertion_point);
}

// The points and values of the dimension kinds after their shared part,
// one overload per model kind. (Radius, diameter and ordinate dimensions
// are mapped by hand: the model keeps their points by meaning, the record
// by the order it holds them.)
template <typename K, typename M>
concept model_kind = std::same_as<std::remove_const_t<K>, M>;

template <typename K, typename D, typename F>
void aligned_points(K& k, D& d, F&& f) {
    f(k.first_point, d.point13), f(k.second_point, d.point14), f(k.definition_point, d.point10);
    f(k.oblique_angle, d.extension_line_rotation);
}
template <model_kind<DimensionAligned> K, typename D, typename F>
void dimension_kind_pairs(K& k, D& d, F&& f) {
    aligned_points(k, d, f);
}
template <model_kind<DimensionLinear> K, typename D, typename F>
void dimension_kind_pairs(K& k, D& d, F&& f) {
    aligned_points(k, d, f);
    f(k.rotation, d.rotation);
}
template <model_kind<DimensionAngular3Pt> K, typename D, typename F>
void dimension_kind_pairs(K& k, D& d, F&& f) {
    f(k.dimension_arc, d.point10), f(k.first_point, d.point13), f(k.second_point, d.point14);
    f(k.vertex, d.point15);
}
template <model_kind<DimensionAngular2Ln> K, typename D, typename F>
void dimension_kind_pairs(K& k, D& d, F&& f) {
    f(k.dimension_arc, d.point16), f(k.first_start, d.point13), f(k.first_end, d.point14);
    f(k.second_start, d.point15), f(k.second_end, d.point10);
}
template <model_kind<DimensionLargeRadial> K, typename D, typename F>
void dimension_kind_pairs(K& k, D& d, F&& f) {
    f(k.center, d.first_point), f(k.chord_point, d.second_point), f(k.jog_angle, d.jog_angle);
    f(k.jog_point, d.third_point), f(k.override_center, d.fourth_point);
}
template <model_kind<DimensionArc> K, typename D, typename F>
void dimension_kind_pairs(K& k, D& d, F&& f) {
    f(k.definition_point, d.point10), f(k.first_point, d.point13), f(k.second_point, d.point14);
    f(k.arc_center, d.point15), f(k.is_partial, d.partial), f(k.start_angle, d.arc_start);
    f(k.end_angle, d.arc_end), f(k.has_leader, d.has_leader), f(k.leader1_point, d.leader_point1);
    f(k.leader2_point, d.leader_point2);
}

// The HATCH and MPOLYGON fields that the model and the record hold alike;
// the paths, pattern lines, gradient colours, seed points, the MPOLYGON's
// own fields and the style and pattern type each direction maps itself.
template <typename H, typename D, typename F>
void hatch_pairs(H& h, D& d, F&& f) {
    f(h.is_mpolygon, d.is_mpolygon), f(h.gradient, d.is_gradient), f(h.gradient_reserved, d.gradient_reserved);
    f(h.gradient_angle, d.gradient_angle), f(h.gradient_shift, d.gradient_shift), f(h.gradient_tint, d.gradient_tint);
    f(h.single_color_gradient, d.single_color_gradient), f(h.gradient_name, d.gradient_name);
    f(h.elevation, d.elevation), f(h.normal, d.extrusion), f(h.pattern.name, d.pattern_name);
    f(h.solid_fill, d.solid_fill), f(h.associative, d.associative), f(h.pattern_double, d.double_pattern);
    f(h.pattern_angle, d.pattern_angle), f(h.pattern_scale, d.pattern_scale), f(h.pixel_size, d.pixel_size);
}

// The SECTIONOBJECT fields, all of which the model and the record hold
// alike.
template <typename M, typename D, typename F>
void section_object_pairs(M& m, D& d, F&& f) {
    f(m.state, d.state), f(m.flags, d.flags), f(m.name, d.name), f(m.vertical_direction, d.vertical_direction);
    f(m.top_height, d.top_height), f(m.bottom_height, d.bottom_height);
    f(m.indicator_transparency, d.indicator_transparency), f(m.indicator_color, d.indicator_color);
    f(m.vertices, d.vertices), f(m.back_line_vertices, d.back_line_vertices), f(m.geometry_settings_handle, d.settings);
}

// The POINTCLOUD fields that the model and the record hold alike; the
// intensity limits and the clips each direction maps itself.
template <typename M, typename D, typename F>
void point_cloud_pairs(M& m, D& d, F&& f) {
    f(m.class_version, d.class_version), f(m.origin, d.origin), f(m.saved_file_name, d.saved_file_name);
    f(m.source_files, d.source_files), f(m.extents_minimum, d.extents_min), f(m.extents_maximum, d.extents_max);
    f(m.point_count, d.point_count), f(m.ucs_name, d.ucs_name), f(m.ucs_origin, d.ucs_origin);
    f(m.ucs_x_axis, d.ucs_x_axis), f(m.ucs_y_axis, d.ucs_y_axis), f(m.ucs_z_axis, d.ucs_z_axis);
    f(m.definition_handle, d.definition), f(m.reactor_handle, d.reactor), f(m.show_intensity, d.show_intensity);
    f(m.intensity_scheme, d.intensity_scheme), f(m.show_clipping, d.show_clipping);
}

// The POINTCLOUDEX fields that the model and the record hold alike, the
// closing display settings included; the crops each direction maps itself.
template <typename M, typename D, typename F>
void point_cloud_ex_pairs(M& m, D& d, F&& f) {
    f(m.class_version, d.class_version), f(m.extents_minimum, d.extents_min), f(m.extents_maximum, d.extents_max);
    f(m.ucs_origin, d.ucs_origin), f(m.ucs_x_axis, d.ucs_x_axis), f(m.ucs_y_axis, d.ucs_y_axis);
    f(m.ucs_z_axis, d.ucs_z_axis), f(m.is_locked, d.locked), f(m.definition_handle, d.definition);
    f(m.reactor_handle, d.reactor), f(m.name, d.name), f(m.option_flag_1, d.show_intensity);
    f(m.option_flag_2, d.show_cropping), f(m.source_names, d.scan_names), f(m.source_values, d.values);
    auto& s = d.display;
    f(m.mode_1, s.s1), f(m.text_1, s.texts[0]), f(m.text_2, s.texts[1]), f(m.text_3, s.texts[2]);
    f(m.range_minimum, s.doubles[0]), f(m.range_maximum, s.doubles[1]), f(m.range_low, s.longs[0]);
    f(m.range_high, s.longs[1]), f(m.mode_2, s.shorts[0]), f(m.mode_3, s.shorts[1]);
    f(m.option_flag_3, s.flags[0]), f(m.option_flag_4, s.flags[1]), f(m.option_flag_5, s.flags[2]);
}

// One crop record of a POINTCLOUDEX, as the model and the record hold it.
template <typename M, typename D, typename F>
void point_cloud_ex_crop_pairs(M& m, D& d, F&& f) {
    f(m.points, d.vertices), f(m.plane_origin, d.plane), f(m.x_direction, d.x_direction);
    f(m.y_direction, d.y_direction), f(m.crop_type, d.crop_type), f(m.inside, d.inside), f(m.inverted, d.inverted);
}

// A hatch boundary's spline edge, all but its control and fit points.
template <typename S, typename D, typename F>
void hatch_spline_pairs(S& s, D& d, F&& f) {
    f(s.degree, d.degree), f(s.rational, d.rational), f(s.periodic, d.periodic), f(s.knots, d.knots);
    f(s.start_tangent, d.start_tangent), f(s.end_tangent, d.end_tangent);
}

// The 2D polyline head fields that the model and the record hold alike;
// the curve type and the owned count each direction maps itself.
template <typename M, typename D, typename F>
void polyline2d_pairs(M& m, D& d, F&& f) {
    f(m.flags, d.flags), f(m.start_width, d.start_width), f(m.end_width, d.end_width);
    f(m.thickness, d.thickness), f(m.elevation, d.elevation), f(m.normal, d.extrusion);
}

// The text fields that TEXT, ATTRIB and ATTDEF share and that the model
// and the record hold alike; the value, style, alignment point, alignments
// and thickness each direction maps itself.
template <typename M, typename D, typename F>
void text_pairs(M& m, D& d, F&& f) {
    f(m.insertion_point, d.insertion_point), f(m.height, d.height), f(m.rotation, d.rotation);
    f(m.width_factor, d.width_factor), f(m.oblique_angle, d.oblique_angle), f(m.normal, d.extrusion);
    f(m.generation_flags, d.generation);
}

// The geometry data of the surface kinds that the model and the record
// hold alike, by the model's kind, then each of its embedded entities
// (profiles, paths, cross sections and guides) as a pair for g, which maps
// the model's form of them and the record's.
template <typename M, typename D, typename F, typename G>
void surface_pairs(M& m, D& d, F&& f, G&& g) {
    using Model = std::remove_const_t<M>;
    if constexpr (std::is_same_v<Model, ExtrudedSurfaceData>) {
        f(m.sweep_vector, d.sweep_vector), f(m.extrusion_transform, d.transform), f(m.sweep, d.sweep);
        g(m.profile, d.profile);
    } else if constexpr (std::is_same_v<Model, LoftedSurfaceData>) {
        f(m.loft_transform, d.transform), f(m.options, d.options);
        g(m.cross_sections, d.cross_sections), g(m.guides, d.guides), g(m.path, d.path);
    } else if constexpr (std::is_same_v<Model, RevolvedSurfaceData>) {
        f(m.axis_point, d.axis_point), f(m.axis_vector, d.axis_vector), f(m.revolve_angle, d.revolve_angle);
        f(m.start_angle, d.start_angle), f(m.revolve_transform, d.transform), f(m.draft_angle, d.draft_angle);
        f(m.start_draft_distance, d.draft_start_distance), f(m.end_draft_distance, d.draft_end_distance);
        f(m.twist_angle, d.twist_angle), f(m.solid, d.solid), f(m.close_to_axis, d.close_to_axis);
        g(m.profile, d.profile);
    } else {
        static_assert(std::is_same_v<Model, SweptSurfaceData>);
        f(m.sweep_entity_transform, d.sweep_entity_transform), f(m.path_entity_transform, d.path_entity_transform);
        f(m.sweep, d.sweep);
        g(m.profile, d.profile), g(m.path_profile, d.path);
    }
}

// The MULTILEADER fields around its context that the model and the record
// hold alike; the leader line type and weight and the arrowhead overrides
// each direction maps itself.
template <typename M, typename D, typename F>
void multileader_pairs(M& m, D& d, F&& f) {
    f(m.class_version, d.class_version), f(m.style_handle, d.style);
    f(m.property_override_flags, d.property_override_flags), f(m.leader_line_type, d.leader_line_type_value);
    f(m.leader_line_color, d.leader_line_color), f(m.landing_enabled, d.landing_enabled);
    f(m.dogleg_enabled, d.dogleg_enabled), f(m.dogleg_length, d.landing_distance), f(m.arrowhead_handle, d.arrowhead);
    f(m.arrowhead_size, d.arrowhead_size), f(m.content_type, d.content_type), f(m.text_style_handle, d.text_style);
    f(m.text_left_attachment, d.text_left_attachment), f(m.text_right_attachment, d.text_right_attachment);
    f(m.text_angle_type, d.text_angle_type), f(m.text_alignment_type, d.text_alignment);
    f(m.text_color, d.text_color), f(m.text_box_enabled, d.text_frame_enabled);
    f(m.block_content_handle, d.block_content), f(m.block_content_color, d.block_content_color);
    f(m.block_content_scale, d.block_content_scale), f(m.block_content_rotation, d.block_content_rotation);
    f(m.block_content_connection, d.block_connection_type), f(m.annotation_scale_enabled, d.annotation_scale_enabled);
    f(m.block_attributes, d.block_labels), f(m.text_direction_negative, d.text_direction_negative);
    f(m.text_align_in_ipe, d.in_place_editor_alignment), f(m.text_attachment_point, d.justification);
    f(m.scale_factor, d.scale_factor), f(m.text_attachment_direction, d.attachment_direction);
    f(m.text_top_attachment, d.top_text_attachment_direction);
    f(m.text_bottom_attachment, d.bottom_text_attachment_direction);
    f(m.extend_leader_to_text, d.extended_to_text);
}

// The TOLERANCE fields, all but its dimension style.
template <typename T, typename D, typename F>
void tolerance_pairs(T& t, D& d, F&& f) {
    f(t.text, d.text), f(t.insertion_point, d.insertion_point), f(t.direction, d.x_direction);
    f(t.normal, d.extrusion), f(t.text_height, d.height), f(t.dimension_gap, d.gap), f(t.legacy_value, d.value);
}

// The HELIX fields after its spline, all but the constraint (which the
// model keeps within its three values).
template <typename H, typename D, typename F>
void helix_pairs(H& h, D& d, F&& f) {
    f(h.major_release, d.major_version), f(h.maintenance_release, d.maintenance_version);
    f(h.axis_base_point, d.axis_base_point), f(h.start_point, d.start_point), f(h.axis_vector, d.axis_vector);
    f(h.radius, d.radius), f(h.turns, d.turns), f(h.turn_height, d.turn_height), f(h.right_handed, d.handedness);
}

// The MLINE placement and a vertex's points; the flags, counts, entries
// and style each direction maps itself.
template <typename M, typename D, typename F>
void mline_pairs(M& m, D& d, F&& f) {
    f(m.scale_factor, d.scale), f(m.start_point, d.base_point), f(m.normal, d.extrusion);
}
template <typename V, typename D, typename F>
void mline_vertex_pairs(V& v, D& d, F&& f) {
    f(v.position, d.point), f(v.direction, d.direction), f(v.miter, d.miter_direction);
}

// The fields of an IMAGE or WIPEOUT, and of an underlay, that the model
// and the record hold alike; the clip boundary and the flags each
// direction maps itself.
template <typename I, typename D, typename F>
void image_pairs(I& i, D& d, F&& f) {
    f(i.class_version, d.class_version), f(i.insertion_point, d.insertion_point), f(i.u_vector, d.u_vector);
    f(i.v_vector, d.v_vector), f(i.image_size, d.size), f(i.clipping_enabled, d.clipping);
    f(i.brightness, d.brightness), f(i.contrast, d.contrast), f(i.fade, d.fade);
}
template <typename U, typename D, typename F>
void underlay_pairs(U& u, D& d, F&& f) {
    f(u.insertion_point, d.insertion_point), f(u.scale.x, d.scale_x), f(u.scale.y, d.scale_y);
    f(u.scale.z, d.scale_z), f(u.rotation, d.rotation), f(u.normal, d.extrusion), f(u.contrast, d.contrast);
    f(u.fade, d.fade);
}

// The LEADER fields that the model and the record hold alike (the model
// keeps the words and flags of the older layout by position).
template <typename L, typename D, typename F>
void leader_pairs(L& l, D& d, F&& f) {
    f(l.normal, d.extrusion), f(l.horizontal_direction, d.x_direction), f(l.block_offset, d.block_offset);
    f(l.arrowhead_enabled, d.arrowhead_on), f(l.hookline_direction, d.hook_line_on_x_direction);
    f(l.dwg_real1, d.dimension_gap), f(l.dwg_real2, d.arrowhead_size), f(l.dwg_short2, d.leader_value);
    f(l.dwg_short3, d.by_block_color), f(l.dwg_flag1, d.leading_flag), f(l.dwg_flag2, d.r14_flag1);
    f(l.dwg_flag3, d.r14_flag2), f(l.dwg_flag4, d.trailing_flag1), f(l.dwg_flag5, d.trailing_flag2);
}

// The MTEXT fields that the model and the record hold alike; the
// placement's derived values, the column count and heights and the
// clamped words each direction maps itself.
template <typename M, typename D, typename F>
void mtext_pairs(M& m, D& d, F&& f) {
    f(m.value, d.text), f(m.insertion_point, d.insertion_point), f(m.normal, d.extrusion);
    f(m.height, d.text_height), f(m.rectangle_width, d.rectangle_width), f(m.horizontal_width, d.extents_width);
    f(m.vertical_height, d.extents_height), f(m.line_spacing_factor, d.line_spacing_factor);
    f(m.background_flags, d.background_flags), f(m.background_color, d.background_color);
    f(m.fill_box_scale, d.background_scale_factor), f(m.background_transparency, d.background_transparency);
    f(m.annotative, d.annotative), f(m.column_type, d.column_type), f(m.column_width, d.column_width);
    f(m.column_gutter, d.gutter), f(m.column_auto_height, d.auto_height);
    f(m.column_flow_reversed, d.flow_reversed);
}

// The LIGHT fields before its photometric part, and the photometric
// values, which the model names by their DXF group codes.
template <typename L, typename D, typename F>
void light_pairs(L& l, D& d, F&& f) {
    f(l.class_version, d.class_version), f(l.name, d.name), f(l.light_type, d.light_type), f(l.is_on, d.status);
    f(l.color, d.color), f(l.plot_glyph, d.plot_glyph), f(l.intensity, d.intensity), f(l.position, d.position);
    f(l.target, d.target), f(l.attenuation_type, d.attenuation_type);
    f(l.use_attenuation_limits, d.use_attenuation_limits), f(l.attenuation_start, d.attenuation_start);
    f(l.attenuation_end, d.attenuation_end), f(l.hotspot_angle, d.hotspot_angle);
    f(l.falloff_angle, d.falloff_angle), f(l.cast_shadows, d.cast_shadows), f(l.shadow_type, d.shadow_type);
    f(l.shadow_map_size, d.shadow_map_size), f(l.shadow_map_softness, d.shadow_map_softness);
}
template <typename P, typename V, typename F>
void photometric_pairs(P& p, V& v, F&& f) {
    f(p.value70, v.s1), f(p.value40, v.d1), f(p.value41, v.d2), f(p.value71, v.s2), f(p.value42, v.d3);
    f(p.value72, v.s3), f(p.point43, v.web_rotation), f(p.value73, v.s4), f(p.value46, v.d4);
    f(p.value47, v.d5), f(p.value48, v.d6), f(p.value74, v.s5), f(p.value75, v.s6), f(p.value76, v.s7);
    f(p.value49, v.d7[0]), f(p.value50, v.d7[1]), f(p.value51, v.d7[2]), f(p.value52, v.d7[3]);
    f(p.value53, v.d7[4]), f(p.value54, v.d7[5]), f(p.value77, v.s8);
}

template <typename... T>
struct Kinds {};

inline constexpr Kinds<Point, Line, Circle, Arc, Ellipse, Ray, XLine, Face3D, Shape> kWalked;

}  // namespace plotwerk::io::dwg::entity_kinds
