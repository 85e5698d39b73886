// Attribute definition, dimension, leader and tolerance bodies.

#include <cmath>
#include <span>

#include "plotwerk/io/dxf/writer/entity_group_writer.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"

namespace plotwerk::io::dxf::writer {

// An attribute definition shares the attribute record writer; the prompt is what it hands over in
// addition.
DxfResult<void> SectionWriter::write_attdef_body(const AttributeDefinition& a, Handle owner) {
    return write_attribute_record(a, owner, &a.prompt);
}

// Dispatches on the dimension kind. Each branch calls head first, because that writes the record
// name, the shared base data and the subclass marker under which the kind's own points belong. One
// point of each kind travels through head as the definition point and is not repeated afterwards.
DxfResult<void> SectionWriter::write_dimension_body(const Dimension& dimension, Handle owner) {
    StickyWriter& w = w_;
    auto head = [&](std::string_view record, const DimensionBase& base, const Vector3& definition,
                    std::int16_t type, std::string_view subclass) {
        w.write_string(0, record);
        write_dimension_base(base, definition, type, owner);
        w.write_string(100, subclass);
    };
    auto oblique = [&](double angle) {
        // An angle within 1e-12 of zero counts as not oblique, and group 52 is left out.
        if (std::fabs(angle) > 1e-12) w.write_double(52, degrees(angle));
    };
    // The two points that the aligned, linear, three-point angular and arc
    // kinds measure between.
    auto measured_points = [&](const auto& k) {
        w.write_point3d(13, k.first_point);
        w.write_point3d(14, k.second_point);
    };
    return std::visit(
        [&](const auto& k) -> DxfResult<void> {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, DimensionAligned>) {
                head("DIMENSION", k.base, k.definition_point, 1, "AcDbAlignedDimension");
                measured_points(k);
                oblique(k.oblique_angle);
                return w.status();
            } else if constexpr (std::is_same_v<K, DimensionLinear>) {
                // A linear dimension is written as an aligned one with type 0 and a rotation, and
                // the rotated subclass marker closes it after the data. The rotation is written
                // even when it is zero, unlike the oblique angle.
                head("DIMENSION", k.base, k.definition_point, 0, "AcDbAlignedDimension");
                measured_points(k);
                w.write_double(50, degrees(k.rotation));
                oblique(k.oblique_angle);
                return w.write_string(100, "AcDbRotatedDimension");
            } else if constexpr (std::is_same_v<K, DimensionRadius>) {
                head("DIMENSION", k.base, k.center, 4, "AcDbRadialDimension");
                w.write_point3d(15, k.chord_point);
                return w.write_double(40, k.leader_length);
            } else if constexpr (std::is_same_v<K, DimensionDiameter>) {
                // The chord point takes the definition place here, where the radius kind puts its
                // center; group 15 then holds the opposite chord point.
                head("DIMENSION", k.base, k.chord_point, 3, "AcDbDiametricDimension");
                w.write_point3d(15, k.far_chord_point);
                return w.write_double(40, k.leader_length);
            } else if constexpr (std::is_same_v<K, DimensionAngular2Ln>) {
                // The four line ends are split up: the end of the second line goes through head
                // and the other three into groups 13 to 15. The arc position follows in 16.
                head("DIMENSION", k.base, k.second_end, 2, "AcDb2LineAngularDimension");
                w.write_point3d(13, k.first_start);
                w.write_point3d(14, k.first_end);
                w.write_point3d(15, k.second_start);
                return w.write_point3d(16, k.dimension_arc);
            } else if constexpr (std::is_same_v<K, DimensionAngular3Pt>) {
                // Here the arc position is the definition point, and the vertex goes into group
                // 15.
                head("DIMENSION", k.base, k.dimension_arc, 5, "AcDb3PointAngularDimension");
                measured_points(k);
                return w.write_point3d(15, k.vertex);
            } else if constexpr (std::is_same_v<K, DimensionOrdinate>) {
                // The measurement is recomputed from the points on a copy.
                DimensionBase base = k.base;
                // head must get this copy and not k.base, or the stored measurement would be
                // written in place of the computed one.
                base.actual_measurement = k.measurement();
                // 70 is 6 + 64: the ordinate type with the flag for an X ordinate added. A Y
                // ordinate stays at 6.
                head("DIMENSION", base, k.origin, k.is_ordinate_type_x ? 70 : 6, "AcDbOrdinateDimension");
                w.write_point3d(13, k.feature_location);
                return w.write_point3d(14, k.leader_endpoint);
            } else if constexpr (std::is_same_v<K, DimensionArc>) {
                head("ARC_DIMENSION", k.base, k.definition_point, 8, "AcDbArcDimension");
                measured_points(k);
                w.write_point3d(15, k.arc_center);
                w.write_bool(70, k.is_partial);
                // Both arc angles go out as stored, without the degrees() call that groups 50 and
                // 52 use; the jog angle of the large radial kind is treated the same way.
                w.write_double(40, k.start_angle);
                w.write_double(41, k.end_angle);
                w.write_bool(71, k.has_leader);
                w.write_point3d(16, k.leader1_point);
                return w.write_point3d(17, k.leader2_point);
            } else {
                // A new dimension kind without a branch of its own fails to compile here instead
                // of being written as a large radial one.
                static_assert(std::is_same_v<K, DimensionLargeRadial>);
                // Shares type 4 with the plain radius kind; the record name and the subclass tell
                // them apart.
                head("LARGE_RADIAL_DIMENSION", k.base, k.center, 4, "AcDbRadialDimensionLarge");
                w.write_point3d(13, k.override_center);
                w.write_point3d(14, k.jog_point);
                w.write_point3d(15, k.chord_point);
                return w.write_double(40, k.jog_angle);
            }
        },
        dimension.kind);
}

DxfResult<void> SectionWriter::write_leader_body(const Leader& l, Handle owner) {
    StickyWriter& w = write_entity_head("LEADER", l.common, owner, "AcDbLeader");
    write_groups(w, l, entity_groups::kLeaderHead);
    // The number returned here drives both group 76 and the loop, so the count in the file agrees
    // with the points that follow. It must not exceed the size of the list, which first()
    // requires.
    const std::size_t vertices = w.counted("LEADER", l.common.handle, "vertices", l.vertices.size());
    w.write_i16(76, static_cast<std::int16_t>(vertices));
    for (const Vector3& v : std::span(l.vertices).first(vertices)) w.write_point3d(10, v);
    write_groups(w, l, entity_groups::kLeaderVectors);
    // A leader without an annotation has no group 340 at all, rather than one with a null handle.
    if (!l.annotation_handle.is_null()) w.write_handle(340, l.annotation_handle);
    // Group 77 holds a 16-bit color number, so an RGB color is left out.
    if (l.dimension_line_color.kind() != Color::Kind::Rgb) write_color_i16(w, 77, l.dimension_line_color);
    return w.status();
}

// The record name and common data come first, and the remaining groups follow from the kTolerance
// table, so a change to those fields belongs in that table.
DxfResult<void> SectionWriter::write_tolerance_body(const Tolerance& t, Handle owner) {
    StickyWriter& w = w_;
    w.write_string(0, "TOLERANCE");
    write_common_entity_data(t.common, owner);
    return write_groups(w, t, entity_groups::kTolerance);
}

}  // namespace plotwerk::io::dxf::writer
