#pragma once
// Point, line and curve entities: Point, Line, XLine, Ray, Circle, Arc,
// Ellipse, Spline and Helix.

#include <cstdint>
#include <utility>
#include <vector>

#include "plotwerk/entities/common.hpp"

namespace plotwerk {

struct Point {
    EntityCommon common;
    Vector3 location{};
    double thickness = 0;
    Vector3 normal{0, 0, 1};
    double x_axis_angle = 0;
    static Point make() { return {}; }
    friend bool operator==(const Point&, const Point&) = default;
};

struct Line {
    EntityCommon common;
    Vector3 start{};
    Vector3 end{};
    double thickness = 0;
    Vector3 normal{0, 0, 1};
    static Line make() { return {}; }
    static Line between(Vector3 start, Vector3 end) {
        Line l;
        l.start = start;
        l.end = end;
        return l;
    }
    friend bool operator==(const Line&, const Line&) = default;
};

// Construction line (infinite both ways) and ray share one layout.
struct XLine {
    EntityCommon common;
    Vector3 base_point{};
    Vector3 direction{};
    // The direction is made a unit vector when its length is positive.
    static XLine make(Vector3 base_point, Vector3 direction) {
        XLine x;
        x.base_point = base_point;
        x.direction = direction.normalized();
        return x;
    }
    friend bool operator==(const XLine&, const XLine&) = default;
};

struct Ray {
    EntityCommon common;
    Vector3 base_point{};
    Vector3 direction{};
    static Ray make(Vector3 base_point, Vector3 direction) {
        Ray r;
        r.base_point = base_point;
        r.direction = direction.normalized();
        return r;
    }
    friend bool operator==(const Ray&, const Ray&) = default;
};

struct Circle {
    EntityCommon common;
    Vector3 center{};
    double radius = 1.0;
    double thickness = 0;
    Vector3 normal{0, 0, 1};
    static Circle make() { return {}; }
    friend bool operator==(const Circle&, const Circle&) = default;
};

// Counter-clockwise about its normal from start_angle to end_angle.
struct Arc {
    EntityCommon common;
    Vector3 center{};
    double radius = 1.0;
    double start_angle = 0;
    double end_angle = kHalfPi;
    double thickness = 0;
    Vector3 normal{0, 0, 1};
    static Arc make() { return {}; }
    friend bool operator==(const Arc&, const Arc&) = default;
};

struct Ellipse {
    EntityCommon common;
    Vector3 center{};
    Vector3 major_axis{1, 0, 0};  // end of the major axis relative to the centre
    double minor_axis_ratio = 0.5;
    double start_parameter = 0;
    double end_parameter = kTwoPi;
    Vector3 normal{0, 0, 1};
    static Ellipse make() { return {}; }
    friend bool operator==(const Ellipse&, const Ellipse&) = default;
};

struct SplineFlags {
    bool closed = false;    // 70 bit 1
    bool periodic = false;  // 2
    bool rational = false;  // 4
    bool planar = false;    // 8
    bool linear = false;    // 16
    // Further flags that only DWG files carry.
    bool dwg_scenario_fit = false;
    bool dwg_closed = false;
    std::uint8_t dwg_extra = 0;
    std::uint16_t to_bits() const noexcept {
        return static_cast<std::uint16_t>((closed ? 1 : 0) | (periodic ? 2 : 0) | (rational ? 4 : 0) |
                                          (planar ? 8 : 0) | (linear ? 16 : 0));
    }
    friend bool operator==(const SplineFlags&, const SplineFlags&) = default;
};

struct Spline {
    EntityCommon common;
    std::int32_t degree = 3;
    std::vector<double> knots;
    std::vector<Vector3> control_points;
    std::vector<double> weights;
    std::vector<Vector3> fit_points;
    Vector3 normal{0, 0, 1};
    double knot_tolerance = 0;
    double control_point_tolerance = 0;
    double fit_tolerance = 0;
    Vector3 start_tangent{};
    Vector3 end_tangent{};
    SplineFlags flags{};
    std::int32_t knot_parameterization = 0;
    std::int32_t dwg_scenario = 0;
    std::int32_t dwg_spline_flags = 0;

    static Spline make() { return {}; }
    // Clamped uniform knots for n control points: the degree used and the
    // knot list (n + p + 1 values); for n < 2 the degree unchanged and none.
    static std::pair<std::int32_t, std::vector<double>> clamped_knots_with_degree(std::int32_t degree,
                                                                                  std::size_t count);
    static Spline from_control_points(std::int32_t degree, std::vector<Vector3> points);
    friend bool operator==(const Spline&, const Spline&) = default;
};

struct Helix {
    EntityCommon common;
    Spline spline{};  // its own common data is not used
    std::int32_t major_release = 29;
    std::int32_t maintenance_release = 0;
    Vector3 axis_base_point{};
    Vector3 start_point{};
    Vector3 axis_vector{0, 0, 1};
    double radius = 1.0;
    double turns = 3.0;
    double turn_height = 1.0;
    bool right_handed = true;
    std::uint8_t constraint = 0;  // 0 turn height
    static Helix make() { return {}; }
    friend bool operator==(const Helix&, const Helix&) = default;
};

}  // namespace plotwerk
