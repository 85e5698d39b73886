/*
 * Declares the records of the dimension kinds and of TOLERANCE and the functions that read them.
 * Each dimension record holds the shared part as its member common, followed by the points and
 * angles of its own kind, while the tolerance record stands alone. Dimension styles and blocks are
 * kept as handles for a later step to resolve. No record stores its kind, so the caller has to
 * pick the reader that fits the entity type.
 */
#pragma once
// Decoders of the dimension kinds, which share one common part after the
// common entity data, and of TOLERANCE. Point names carry the DXF group
// code of the same point.

#include <array>
#include <cstdint>
#include <string>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/handle.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

struct CommonDimensionData {
    std::string user_text;
    DwgPoint3 extrusion;
    // Stored flat; elevation supplies the z of this point.
    std::array<double, 2> text_midpoint{};
    double elevation = 0;
    double text_rotation = 0;
    double horizontal_direction = 0;
    DwgPoint3 insertion_scale;
    double insertion_rotation = 0;
    double line_spacing_factor = 1.0;
    double actual_measurement = 0;
    std::array<double, 2> clone_insertion_point{};  // 12
    Handle dimension_style;
    Handle block;
    std::int16_t attachment_point = 0;
    std::int16_t line_spacing_style = 1;
    bool first_flag = false;  // R2007+
    bool flip_arrow1 = false;
    bool flip_arrow2 = false;
    std::uint8_t version = 0;  // R2010+
    std::uint8_t flags = 0;
};

// Measures along the direction given by rotation: for point13 at (0,0) and point14 at (3,4), a
// rotation of 0 measures 3, where an aligned dimension measures 5.
struct LinearDimensionData {
    CommonDimensionData common;
    DwgPoint3 point13, point14, point10;
    double extension_line_rotation = 0;
    double rotation = 0;
};

// Has no rotation of its own, since the measured direction follows from point13 to point14.
struct AlignedDimensionData {
    CommonDimensionData common;
    DwgPoint3 point13, point14, point10;
    double extension_line_rotation = 0;
};

// Measures one coordinate of point13 from the origin point10; point14 is the leader's end. With
// origin (1,2) and point13 at (4,6) the X type gives 3, the other 4.
struct OrdinateDimensionData {
    CommonDimensionData common;
    DwgPoint3 point10, point13, point14;
    bool x_type = false;  // the flags byte is 1
};

// Radius and diameter: the point read first is stored second.
struct RadialDimensionData {
    CommonDimensionData common;
    DwgPoint3 second_point;
    DwgPoint3 first_point;
    double leader_length = 0;
};

// The angle has its vertex at point15 and its sides pass through point13 and point14; point10
// places the arc.
struct Angular3PtDimensionData {
    CommonDimensionData common;
    DwgPoint3 point10, point13, point14, point15;
};

// Here no vertex is stored: it is where the line point13 to point14 meets the line point15 to
// point10. The flat point16 places the arc, so point10 and point15 play other roles than in the
// three-point record.
struct Angular2LnDimensionData {
    CommonDimensionData common;
    std::array<double, 2> point16{};
    DwgPoint3 point13, point14, point15, point10;
};

struct LargeRadialDimensionData {
    CommonDimensionData common;
    DwgPoint3 first_point, second_point;
    double jog_angle = 0;
    DwgPoint3 third_point, fourth_point;
};

struct ArcDimensionData {
    CommonDimensionData common;
    DwgPoint3 point10, point13, point14, point15;
    bool partial = false;
    double arc_start = 0;
    double arc_end = 0;
    // Tells whether the two leader points carry meaning; check it before using them.
    bool has_leader = false;
    DwgPoint3 leader_point1, leader_point2;
};

struct ToleranceData {
    std::string text;
    DwgPoint3 insertion_point;
    DwgPoint3 x_direction;
    DwgPoint3 extrusion;
    Handle dimension_style;
    double height = 0.18;  // stored by R13/R14 only
    double gap = 0.09;
    std::int16_t value = 0;  // the leading BS of R13/R14
};

CommonDimensionData read_common_dimension_data(DwgMergedReader& r, DwgVersion dwg);
LinearDimensionData read_dimension_linear(DwgMergedReader& r, DwgVersion dwg);
AlignedDimensionData read_dimension_aligned(DwgMergedReader& r, DwgVersion dwg);
OrdinateDimensionData read_dimension_ordinate(DwgMergedReader& r, DwgVersion dwg);
RadialDimensionData read_dimension_radius(DwgMergedReader& r, DwgVersion dwg);
RadialDimensionData read_dimension_diameter(DwgMergedReader& r, DwgVersion dwg);
Angular3PtDimensionData read_dimension_angular_3pt(DwgMergedReader& r, DwgVersion dwg);
Angular2LnDimensionData read_dimension_angular_2ln(DwgMergedReader& r, DwgVersion dwg);
LargeRadialDimensionData read_dimension_large_radial(DwgMergedReader& r, DwgVersion dwg);
ArcDimensionData read_dimension_arc(DwgMergedReader& r, DwgVersion dwg);
ToleranceData read_tolerance(DwgMergedReader& r, DwgVersion dwg);

}  // namespace plotwerk::io::dwg::object_reader::entities
