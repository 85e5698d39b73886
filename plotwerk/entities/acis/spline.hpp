#pragma once
// Read-only views and decoders that turn ACIS records and subtype blocks
// into geometry: B-spline curves and surfaces from "nubs" and "nurbs" data,
// exact B-spline surfaces from extruded and linear-sum spline definitions,
// and the fixed parameters of torus, cone and sphere surfaces. Decoders
// answer nothing for data they cannot read; views answer their defaults.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plotwerk/entities/acis/types.hpp"

namespace plotwerk::acis {

// A homogeneous control point: a rational point (x, y, z) of weight w is
// held as (x*w, y*w, z*w, w), a non-rational one as (x, y, z, 1).
using HomogeneousPoint = std::array<double, 4>;

struct SatBSplineCurve {
    std::uint32_t degree = 0;
    std::vector<double> knots;  // multiplicities expanded
    std::vector<HomogeneousPoint> control_points;
    friend bool operator==(const SatBSplineCurve&, const SatBSplineCurve&) = default;
};

struct SatBSplineSurface {
    std::uint32_t u_degree = 0, v_degree = 0;
    std::vector<double> u_knots, v_knots;  // multiplicities expanded
    std::uint64_t u_count = 0, v_count = 0;
    std::vector<HomogeneousPoint> control_points;  // u varies fastest
    bool rational = false;
    // The words after the degrees; the first two are the closure of u and v.
    std::array<std::optional<std::string>, 4> closure_words;
    std::optional<double> trailing_value;
    friend bool operator==(const SatBSplineSurface&, const SatBSplineSurface&) = default;
};

struct SatTorusSurface {
    const SatRecord& record;
    Vector3 center() const;
    Vector3 normal() const;
    Vector3 u_direction() const;
};

struct SatConeSurface {
    const SatRecord& record;
    Vector3 major_axis() const;
};

struct SatSphereSurface {
    const SatRecord& record;
    Vector3 u_direction() const;
    Vector3 pole() const;
};

struct SatEdge {
    const SatRecord& record;
    Sense sense() const { return record.token_sense(7); }
};

// A curve record of the B-spline kinds ("bs3-curve", "intcurve-curve",
// "exactcur-curve", or a name ending in "-" and one of these).
struct SatIntCurve {
    const SatRecord& record;
    static std::optional<SatIntCurve> from_record(const SatRecord& record);
    // The record's own B-spline data, else that of the subtype it refers to.
    std::optional<SatBSplineCurve> bspline_in(const SatDocument& doc) const;
};

struct SatSplineSurface {
    enum class Kind : std::uint8_t { Spline, Mesh, Bs3 };
    const SatRecord& record;
    Kind kind = Kind::Spline;
    static std::optional<SatSplineSurface> from_record(const SatRecord& record);
    Sense sense() const { return record.token_sense(1); }
};

std::optional<SatBSplineCurve> decode_bspline_curve(std::span<const SatToken> tokens);
std::optional<SatBSplineSurface> decode_bspline_surface(std::span<const SatToken> tokens);
// The exact surface of an extruded or linear-sum definition, else the
// B-spline data the list holds.
std::optional<SatBSplineSurface> decode_spline_definition(const SatDocument& doc, std::span<const SatToken> tokens);
// A copy in which every token with coordinate components is replaced by
// its components as Float tokens.
std::vector<SatToken> scalar_tokens(std::span<const SatToken> tokens);

}  // namespace plotwerk::acis
