/*
 * Plain value types that together describe one hatch entity. A Hatch holds its boundary paths,
 * each a list of edges in any of five shapes, beside the pattern lines and gradient settings.
 * Equality is memberwise down through the nested vectors, with doubles compared exactly, so a NaN
 * in a compared field makes a hatch unequal even to itself.
 */
#pragma once
// Hatches (and the MPOLYGON form): pattern, boundary paths, gradient, and
// the pattern origin kept in the "ACAD" extended data.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/entities/common.hpp"

namespace plotwerk {

struct HatchPatternLine {
    double angle = 0;
    Vector2 base_point{};
    // Unlike base_point, this is not changed when the pattern origin moves.
    Vector2 offset{};
    std::vector<double> dash_lengths;
    friend bool operator==(const HatchPatternLine&, const HatchPatternLine&) = default;
};

struct HatchPattern {
    std::string name = "SOLID";
    std::string second_text;
    std::vector<HatchPatternLine> lines;
    friend bool operator==(const HatchPattern&, const HatchPattern&) = default;
};

struct LineEdge {
    Vector2 start{}, end{};
    friend bool operator==(const LineEdge&, const LineEdge&) = default;
};
struct CircularArcEdge {
    Vector2 center{};
    double radius = 0;
    double start_angle = 0, end_angle = 0;
    bool counter_clockwise = true;
    friend bool operator==(const CircularArcEdge&, const CircularArcEdge&) = default;
};
struct EllipticArcEdge {
    Vector2 center{};
    Vector2 major_axis_end{};
    double minor_to_major_ratio = 1;
    double start_angle = 0, end_angle = 0;
    bool counter_clockwise = true;
    friend bool operator==(const EllipticArcEdge&, const EllipticArcEdge&) = default;
};
struct SplineControlPoint {
    double x = 0, y = 0, weight = 1;
    friend bool operator==(const SplineControlPoint&, const SplineControlPoint&) = default;
};
struct SplineEdge {
    std::int32_t degree = 3;
    bool rational = false, periodic = false;
    std::vector<double> knots;
    std::vector<SplineControlPoint> control_points;
    std::vector<Vector2> fit_points;
    Vector2 start_tangent{}, end_tangent{};
    friend bool operator==(const SplineEdge&, const SplineEdge&) = default;
};
// By the DXF convention the bulge is the tangent of a quarter of the arc's included angle: 0 gives
// a straight segment, 1 a half circle.
struct BulgeVertex {
    double x = 0, y = 0, bulge = 0;
    friend bool operator==(const BulgeVertex&, const BulgeVertex&) = default;
};
// Holds a whole chain of vertices, so a path can be complete with this single edge.
struct PolylineEdge {
    std::vector<BulgeVertex> vertices;
    bool closed = false;
    friend bool operator==(const PolylineEdge&, const PolylineEdge&) = default;
};

using BoundaryEdge = std::variant<LineEdge, CircularArcEdge, EllipticArcEdge, SplineEdge, PolylineEdge>;

struct BoundaryPath {
    std::vector<BoundaryEdge> edges;
    std::vector<Handle> boundary_handles;
    std::uint32_t flags = 0;  // 2: polyline path
    friend bool operator==(const BoundaryPath&, const BoundaryPath&) = default;
};

struct GradientColor {
    double value = 0;
    Color color = Color::by_layer();
    friend bool operator==(const GradientColor&, const GradientColor&) = default;
};

struct Hatch {
    EntityCommon common;
    HatchPattern pattern{};
    std::vector<BoundaryPath> boundary_paths;
    std::vector<Vector2> seed_points;
    std::vector<GradientColor> gradient_colors;
    std::string gradient_name;
    double gradient_angle = 0;
    double gradient_shift = 0;
    double gradient_tint = 0;
    std::int32_t gradient_reserved = 0;
    bool gradient = false;
    bool single_color_gradient = false;
    std::vector<BoundaryPath> secondary_loops;
    double elevation = 0;
    Vector3 normal{0, 0, 1};
    double pattern_angle = 0;
    double pattern_scale = 1.0;
    double pixel_size = 0;
    Vector2 offset_vector{};
    Color fill_color = Color::by_layer();
    bool is_mpolygon = false;
    // True by default, in step with the "SOLID" pattern name, so a default-constructed Hatch is
    // already a solid fill.
    bool solid_fill = true;
    bool associative = false;
    bool pattern_double = false;
    std::uint8_t pattern_type = 1;
    std::uint8_t hatch_style = 0;

    static Hatch make() { return {}; }
    // Clears solid_fill whatever the pattern contains; even a default pattern named "SOLID" gives
    // a hatch that is not marked solid.
    static Hatch with_pattern(HatchPattern pattern) {
        Hatch h;
        h.pattern = std::move(pattern);
        h.solid_fill = false;
        return h;
    }
    static Hatch solid() { return {}; }

    // Empty when there is no "ACAD" record, when it has no point outside braces, or when x or y is
    // not finite.
    std::optional<Vector2> stored_pattern_origin() const;
    // Changes the extended data only and leaves the pattern lines where they are. Returns false,
    // with nothing changed, if x or y is not finite.
    bool record_pattern_origin(double x, double y);
    // Moves the lines as well as the record. Repeating a call with the same origin shifts them by
    // zero, because the first call stored it.
    bool set_pattern_origin(double x, double y);
    friend bool operator==(const Hatch&, const Hatch&) = default;
};

}  // namespace plotwerk
