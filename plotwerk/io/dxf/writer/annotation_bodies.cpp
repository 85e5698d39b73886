// Attribute definition, dimension, leader and tolerance bodies.

#include <cmath>

#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/try.hpp"

namespace plotwerk::io::dxf::writer {

DxfResult<void> SectionWriter::write_attdef_body(const AttributeDefinition& a, Handle owner) {
    return write_attribute_record(a, owner, &a.prompt);
}

DxfResult<void> SectionWriter::write_dimension_body(const Dimension& dimension, Handle owner) {
    DxfStreamWriter& w = w_;
    auto head = [&](std::string_view record, const DimensionBase& base, const Vector3& definition,
                    std::int16_t type, std::string_view subclass) -> DxfResult<void> {
        TRY(w.write_string(0, record));
        TRY(write_dimension_base(base, definition, type, owner));
        return w.write_string(100, subclass);
    };
    auto oblique = [&](double angle) -> DxfResult<void> {
        if (std::fabs(angle) > 1e-12) return w.write_double(52, degrees(angle));
        return {};
    };
    return std::visit(
        [&](const auto& k) -> DxfResult<void> {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, DimensionAligned>) {
                TRY(head("DIMENSION", k.base, k.definition_point, 1, "AcDbAlignedDimension"));
                TRY(w.write_point3d(13, k.first_point));
                TRY(w.write_point3d(14, k.second_point));
                return oblique(k.oblique_angle);
            } else if constexpr (std::is_same_v<K, DimensionLinear>) {
                TRY(head("DIMENSION", k.base, k.definition_point, 0, "AcDbAlignedDimension"));
                TRY(w.write_point3d(13, k.first_point));
                TRY(w.write_point3d(14, k.second_point));
                TRY(w.write_double(50, degrees(k.rotation)));
                TRY(oblique(k.oblique_angle));
                return w.write_string(100, "AcDbRotatedDimension");
            } else if constexpr (std::is_same_v<K, DimensionRadius>) {
                TRY(head("DIMENSION", k.base, k.center, 4, "AcDbRadialDimension"));
                TRY(w.write_point3d(15, k.chord_point));
                return w.write_double(40, k.leader_length);
            } else if constexpr (std::is_same_v<K, DimensionDiameter>) {
                TRY(head("DIMENSION", k.base, k.chord_point, 3, "AcDbDiametricDimension"));
                TRY(w.write_point3d(15, k.far_chord_point));
                return w.write_double(40, k.leader_length);
            } else if constexpr (std::is_same_v<K, DimensionAngular2Ln>) {
                TRY(head("DIMENSION", k.base, k.second_end, 2, "AcDb2LineAngularDimension"));
                TRY(w.write_point3d(13, k.first_start));
                TRY(w.write_point3d(14, k.first_end));
                TRY(w.write_point3d(15, k.second_start));
                return w.write_point3d(16, k.dimension_arc);
            } else if constexpr (std::is_same_v<K, DimensionAngular3Pt>) {
                TRY(head("DIMENSION", k.base, k.dimension_arc, 5, "AcDb3PointAngularDimension"));
                TRY(w.write_point3d(13, k.first_point));
                TRY(w.write_point3d(14, k.second_point));
                return w.write_point3d(15, k.vertex);
            } else if constexpr (std::is_same_v<K, DimensionOrdinate>) {
                // The measurement is recomputed from the points on a copy.
                DimensionBase base = k.base;
                base.actual_measurement = k.measurement();
                TRY(head("DIMENSION", base, k.origin, k.is_ordinate_type_x ? 70 : 6, "AcDbOrdinateDimension"));
                TRY(w.write_point3d(13, k.feature_location));
                return w.write_point3d(14, k.leader_endpoint);
            } else if constexpr (std::is_same_v<K, DimensionArc>) {
                TRY(head("ARC_DIMENSION", k.base, k.definition_point, 8, "AcDbArcDimension"));
                TRY(w.write_point3d(13, k.first_point));
                TRY(w.write_point3d(14, k.second_point));
                TRY(w.write_point3d(15, k.arc_center));
                TRY(w.write_bool(70, k.is_partial));
                TRY(w.write_double(40, k.start_angle));
                TRY(w.write_double(41, k.end_angle));
                TRY(w.write_bool(71, k.has_leader));
                TRY(w.write_point3d(16, k.leader1_point));
                return w.write_point3d(17, k.leader2_point);
            } else {
                static_assert(std::is_same_v<K, DimensionLargeRadial>);
                TRY(head("LARGE_RADIAL_DIMENSION", k.base, k.center, 4, "AcDbRadialDimensionLarge"));
                TRY(w.write_point3d(13, k.override_center));
                TRY(w.write_point3d(14, k.jog_point));
                TRY(w.write_point3d(15, k.chord_point));
                return w.write_double(40, k.jog_angle);
            }
        },
        dimension.kind);
}

DxfResult<void> SectionWriter::write_leader_body(const Leader& l, Handle owner) {
    DxfStreamWriter& w = w_;
    TRY(w.write_string(0, "LEADER"));
    TRY(write_common_entity_data(l.common, owner));
    TRY(w.write_string(100, "AcDbLeader"));
    TRY(w.write_string(3, l.dimension_style));
    TRY(w.write_i16(71, l.arrowhead_enabled));
    TRY(w.write_i16(72, l.path_type));
    TRY(w.write_i16(73, l.creation_type));
    TRY(w.write_i16(74, l.hookline_direction));
    TRY(w.write_i16(75, l.hookline));
    TRY(w.write_double(40, l.text_height));
    TRY(w.write_double(41, l.text_width));
    TRY(w.write_i16(76, static_cast<std::int16_t>(std::min<std::size_t>(l.vertices.size(), INT16_MAX))));
    for (const Vector3& v : l.vertices) TRY(w.write_point3d(10, v));
    TRY(w.write_point3d(210, l.normal));
    TRY(w.write_point3d(211, l.horizontal_direction));
    TRY(w.write_point3d(212, l.block_offset));
    TRY(w.write_point3d(213, l.annotation_offset));
    if (!l.annotation_handle.is_null()) TRY(w.write_handle(340, l.annotation_handle));
    if (l.dimension_line_color.kind() != Color::Kind::Rgb) TRY(write_color_i16(w, 77, l.dimension_line_color));
    return {};
}

DxfResult<void> SectionWriter::write_tolerance_body(const Tolerance& t, Handle owner) {
    DxfStreamWriter& w = w_;
    TRY(w.write_string(0, "TOLERANCE"));
    TRY(write_common_entity_data(t.common, owner));
    TRY(w.write_string(100, "AcDbFcf"));
    TRY(w.write_string(3, t.dimension_style));
    TRY(w.write_point3d(10, t.insertion_point));
    TRY(w.write_point3d(210, t.normal));
    TRY(w.write_point3d(11, t.direction));
    return w.write_string(1, t.text);
}

}  // namespace plotwerk::io::dxf::writer
