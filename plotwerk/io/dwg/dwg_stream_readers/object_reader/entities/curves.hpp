/*
 * Declares plain value records for simple geometric entities and the functions that fill them from
 * a record's bits. A reader must be called with the merged reader placed just after the common
 * entity data, and its result counts only if the reader's error state is clear afterwards.
 * References to blocks and styles stay unresolved handles. The MINSERT and HELIX records embed the
 * INSERT and SPLINE records, so code for the simpler kind can work on the embedded part.
 */
#pragma once
// Decoders of the simple geometric entities: the kind-specific body after
// the common entity data, as plain records. None fails; problems end in
// the merged reader's sticky error.

#include <array>
#include <cstdint>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

struct PointData {
    DwgPoint3 position;
    double thickness = 0;
    DwgPoint3 extrusion;
    double x_axis_angle = 0;
};

struct CircleData {
    DwgPoint3 center;
    double radius = 0;
    double thickness = 0;
    DwgPoint3 extrusion;
};

// Angles are in radians and the arc runs counterclockwise about the extrusion, so a start of 3π/2
// with an end of π/2 passes through 0.
struct ArcData {
    DwgPoint3 center;
    double radius = 0;
    double thickness = 0;
    DwgPoint3 extrusion;
    double start_angle = 0;
    double end_angle = 0;
};

struct LineData {
    DwgPoint3 start;
    DwgPoint3 end;
    double thickness = 0;
    DwgPoint3 extrusion;
};

struct EllipseData {
    DwgPoint3 center;
    // A vector from the center, not a point. With length 10 and an axis_ratio of 0.5 the minor
    // half-axis is 5 long.
    DwgPoint3 major_axis;
    DwgPoint3 extrusion;
    double axis_ratio = 0;
    double start_parameter = 0;
    double end_parameter = 0;
};

// RAY and XLINE.
struct RayData {
    // The record does not tell the two kinds apart, so the caller must remember which it read: a
    // RAY runs one way from here, an XLINE both ways.
    DwgPoint3 base_point;
    DwgPoint3 direction;
};

// SOLID and TRACE.
struct SolidData {
    // The corners are flat and share the one elevation as their z. The last two are crossed, so
    // the outline runs 0, 1, 3, 2.
    std::array<std::array<double, 2>, 4> corners{};
    double thickness = 0;
    double elevation = 0;
    DwgPoint3 extrusion;
};

struct Face3dData {
    std::array<DwgPoint3, 4> corners{};
    // One bit for each edge, from 1 for the first to 8 for the fourth: 5 hides the first and
    // third.
    std::uint16_t invisible_edges = 0;
};

struct ShapeData {
    DwgPoint3 insertion_point;
    double scale = 0;
    double rotation = 0;
    double width_factor = 0;
    double oblique_angle = 0;
    double thickness = 0;
    // The number selects a shape within the shape file that the style entry names, so it means
    // nothing without that handle.
    std::int16_t shape_number = 0;
    DwgPoint3 extrusion;
    Handle style;
};

struct InsertData {
    DwgPoint3 insertion_point;
    // Factors start at 1, not 0, so an axis that is not set stays unscaled instead of collapsing.
    double scale_x = 1, scale_y = 1, scale_z = 1;
    double rotation = 0;
    DwgPoint3 extrusion;
    Handle block_header;
    bool has_attributes = false;
    std::int32_t owned_count = 0;  // R2004+, with attributes
};

// A grid of one block: 3 columns and 2 rows show it 6 times, the spacings being the steps between
// neighbours.
struct MInsertData {
    InsertData insert;
    double column_spacing = 0;
    double row_spacing = 0;
    std::int16_t column_count = 0;
    std::int16_t row_count = 0;
};

// Describes a curve by control points with knots, by fit points with tangents, or both. Control
// points and knots depend on each other: degree 3 with 5 control points takes 5 + 3 + 1 = 9 knots.
struct SplineData {
    std::vector<double> knots;
    std::vector<DwgPoint3> control_points;
    std::vector<double> weights;  // only when weighted
    std::vector<DwgPoint3> fit_points;
    double knot_tolerance = 0;
    double control_tolerance = 0;
    double fit_tolerance = 0;
    DwgPoint3 start_tangent;
    DwgPoint3 end_tangent;
    std::int32_t scenario = 0;
    std::int32_t degree = 0;
    std::int32_t knot_parameter = 0;
    std::int32_t spline_flags = 0;
    bool rational = false;
    bool closed = false;
    bool periodic = false;
    bool weighted = false;  // control points with weights
};

// The curve itself is in the spline; axis, radius and turns describe the same helix again.
// Changing one side does not update the other.
struct HelixData {
    SplineData spline;
    DwgPoint3 axis_base_point;
    DwgPoint3 start_point;
    DwgPoint3 axis_vector;
    double radius = 0;
    double turns = 0;
    double turn_height = 0;
    std::int32_t major_version = 0;
    std::int32_t maintenance_version = 0;
    bool handedness = false;
    std::uint8_t constraint_type = 0;
};


PointData read_point(DwgMergedReader& r);
CircleData read_circle(DwgMergedReader& r);
ArcData read_arc(DwgMergedReader& r);
LineData read_line(DwgMergedReader& r, DwgVersion dwg);
EllipseData read_ellipse(DwgMergedReader& r);
SolidData read_solid(DwgMergedReader& r);
Face3dData read_face3d(DwgMergedReader& r, DwgVersion dwg);
ShapeData read_shape(DwgMergedReader& r);
RayData read_ray(DwgMergedReader& r);
// Also the spline part of HELIX.
SplineData read_spline(DwgMergedReader& r, DxfVersion dxf);
HelixData read_helix(DwgMergedReader& r, DxfVersion dxf);
InsertData read_insert(DwgMergedReader& r, DwgVersion dwg);
MInsertData read_minsert(DwgMergedReader& r, DwgVersion dwg);

}  // namespace plotwerk::io::dwg::object_reader::entities
