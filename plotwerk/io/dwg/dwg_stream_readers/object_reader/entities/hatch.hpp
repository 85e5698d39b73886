/*
 * Holds hatch data as decoded, apart from the model's own types. A HatchData owns its paths, and
 * each path holds polyline vertices, edges or neither until boundary_path_from_dwg converts it.
 */
#pragma once
// Decoders of HATCH and MPOLYGON: gradient, pattern, boundary paths of
// polylines or edges, and the seed points (HATCH) or the extra loops and
// fill colour (MPOLYGON).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/entities/hatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/color.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using Point2 = std::array<double, 2>;

struct HatchLineEdge {
    Point2 start{};
    Point2 end{};
};

struct HatchCircularArcEdge {
    Point2 center{};
    double radius = 0;
    double start_angle = 0;
    double end_angle = 0;
    bool counter_clockwise = false;
};

// The major axis end is relative to the centre, and the ratio scales its length: an axis of length
// 10 with ratio 0.5 gives a minor axis of 5.
struct HatchEllipticArcEdge {
    Point2 center{};
    Point2 major_axis_end{};
    double minor_to_major_ratio = 0;
    double start_angle = 0;
    double end_angle = 0;
    bool counter_clockwise = false;
};

// The default weight of 1.0 makes a point without a stored weight count as unweighted.
struct HatchSplineControlPoint {
    double x = 0, y = 0;
    double weight = 1.0;
};

struct HatchSplineEdge {
    std::vector<double> knots;
    std::vector<HatchSplineControlPoint> control_points;
    std::vector<Point2> fit_points;  // R2010+
    Point2 start_tangent{};
    Point2 end_tangent{};
    std::int32_t degree = 0;
    bool rational = false;
    bool periodic = false;
};

using HatchEdge = std::variant<HatchLineEdge, HatchCircularArcEdge, HatchEllipticArcEdge, HatchSplineEdge>;

// The bulge is the tangent of a quarter of the arc's angle for the segment that starts here: 0 is
// straight, 1 a half circle.
struct HatchPolylineVertex {
    double x = 0, y = 0, bulge = 0;
};

// Filled vertices make the conversion emit a polyline, and `closed` matters only then.
struct HatchBoundaryPath {
    std::uint32_t flags = 0;
    std::vector<HatchEdge> edges;
    std::vector<HatchPolylineVertex> polyline_vertices;
    bool closed = false;
    // Stays in this record; the conversion to the model does not carry it over.
    std::uint32_t boundary_handle_count = 0;
};

struct HatchPatternLine {
    double angle = 0;
    Point2 base_point{};
    Point2 offset{};
    // Positive lengths are dashes, negative ones gaps and zero a dot; an empty list means an
    // unbroken line.
    std::vector<double> dash_lengths;
};

struct HatchGradientColor {
    double value = 0;
    Color color = Color::by_block();
    // Optional, so that a missing name stays distinct from an empty one.
    std::optional<std::string> color_name;
    std::optional<std::string> book_name;
};

// The members marked with one kind have meaning only for that kind, so check is_mpolygon before
// using them.
struct HatchData {
    std::string gradient_name;
    std::string pattern_name;
    std::vector<HatchGradientColor> gradient_colors;
    std::vector<HatchBoundaryPath> paths;
    std::vector<HatchPatternLine> pattern_lines;
    std::vector<HatchBoundaryPath> extra_loops;  // MPOLYGON
    std::vector<Point2> seed_points;             // HATCH
    DwgPoint3 extrusion;
    Point2 x_direction{};                        // MPOLYGON
    Color fill_color = Color::by_block();        // MPOLYGON
    double gradient_angle = 0;
    double gradient_shift = 0;
    double gradient_tint = 0;
    double elevation = 0;
    double pattern_angle = 0;
    double pattern_scale = 1.0;
    double pixel_size = 0;
    std::int32_t gradient_reserved = 0;
    std::int16_t mpolygon_version = 0;
    std::int16_t hatch_style = 0;
    std::int16_t pattern_type = 0;
    bool is_gradient = false;
    bool single_color_gradient = false;
    bool solid_fill = false;
    bool associative = false;
    bool double_pattern = false;
    bool is_mpolygon = false;
};

// The record does not choose the kind; the caller passes it from the type code.
HatchData read_hatch_kind(DwgMergedReader& r, DwgVersion dwg, bool is_mpolygon);
// Call this with the reader just past the path's flags, which are handed in and not read again.
HatchBoundaryPath read_hatch_boundary_path_contents(DwgMergedReader& r, DwgVersion dwg, std::uint32_t flags,
                                                    bool with_boundary_handle_count);
// The model's form of a decoded boundary path: its polyline (flag 2)
// first, then its edges.
BoundaryPath boundary_path_from_dwg(const HatchBoundaryPath& path);

}  // namespace plotwerk::io::dwg::object_reader::entities
