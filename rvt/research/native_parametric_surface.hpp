#pragma once
// The curved surfaces of saved faces that have no exact mesher of their own:
// surfaces of revolution, ruled surfaces and cones, read from their surface
// objects with the profile curves they sweep or span, and evaluated in
// closed form over their parameter rectangle.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <variant>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/graph_value.hpp"
#include "rvt/research/native_parameters.hpp"

namespace rvt::research::native_parametric_surface {

using graph_value::Fv;
using native_parameters::ObjectGraph;
using Vec3 = std::array<double, 3>;
using Range = std::array<double, 2>;
template <typename T>
using Result = std::expected<T, rvt::error::Error>;

// A coordinate triple; `label` names the field in the messages.
Result<Vec3> p(const Fv& value, std::string_view label);
// A parameter interval, finite and rising.
Result<Range> range(const Fv& value, std::string_view label);

struct HermiteNode {
    double parameter = 0;
    Vec3 point{};
    Vec3 tangent{};  // derivative with respect to the curve's parameter
};

// A profile curve. A point exists only as the collapsed profile of a ruled
// surface.
class Curve {
public:
    struct Point {
        Vec3 position{};
    };
    struct Line {
        Vec3 origin{};
        Vec3 direction{};  // not normalised
        Range range{};
    };
    struct Arc {
        Vec3 center{}, x_axis{}, y_axis{};
        double radius = 0;
        Range range{};
    };
    struct Ellipse {
        Vec3 center{}, x_axis{}, y_axis{};
        double x_length = 0, y_length = 0;
        Range range{};
    };
    struct HermiteSpline {
        Range range{};
        std::vector<HermiteNode> nodes;
    };
    using Kind = std::variant<Point, Line, Arc, Ellipse, HermiteSpline>;

    explicit Curve(Kind kind) : kind_(std::move(kind)) {}
    static Result<Curve> read(const ObjectGraph& graph, std::size_t index);

    const Kind& kind() const noexcept { return kind_; }
    template <typename T>
    const T* as() const noexcept {
        return std::get_if<T>(&kind_);
    }
    // [0, 1] for a point.
    Range parameter_range() const noexcept;

    Vec3 eval(double t) const noexcept;
    Vec3 derivative(double t) const noexcept;
    // The largest sampled speed over [a, b].
    double speed(double a, double b) const noexcept;
    // Equal parameter steps a spline needs over [a, b] (1 to 128); 1 for
    // every other kind.
    std::uint32_t spline_steps(double a, double b) const noexcept;

private:
    Kind kind_;
};

// (u_lo, v_lo, u_hi, v_hi).
using Envelope = std::array<double, 4>;

class ParametricSurface {
public:
    struct Revolution {
        Curve profile;
        Vec3 center{}, x_axis{}, y_axis{}, z_axis{};
    };
    struct Ruled {
        Curve first;
        Curve second;
    };
    struct Cone {
        Vec3 apex{}, x_axis{}, y_axis{}, z_axis{};
        double half_angle = 0;
    };
    using Kind = std::variant<Revolution, Ruled, Cone>;

    ParametricSurface(Kind kind, Envelope envelope, bool orient_flag)
        : kind_(std::move(kind)), envelope_(envelope), orient_flag_(orient_flag) {}
    static Result<ParametricSurface> read(const ObjectGraph& graph, std::size_t index);

    const Kind& kind() const noexcept { return kind_; }
    template <typename T>
    const T* as() const noexcept {
        return std::get_if<T>(&kind_);
    }
    const Envelope& envelope() const noexcept { return envelope_; }
    bool orient_flag() const noexcept { return orient_flag_; }

    Result<Vec3> evaluate(double u, double v) const;
    // The unit normal, on the side the orientation flag gives.
    Result<Vec3> normal(double u, double v) const;

private:
    Kind kind_;
    Envelope envelope_;
    bool orient_flag_;
};

using Basis = std::array<Vec3, 3>;
// "m_xVec", "m_yVec", "m_zVec", orthonormal within 1e-6.
Result<Basis> basis(const Fv& surface);
// One envelope corner (u, v).
Result<std::array<double, 2>> corner(const Fv& value);

}  // namespace rvt::research::native_parametric_surface
