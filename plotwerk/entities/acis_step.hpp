#pragma once
// Writes ACIS faces, with the loops, edges, vertices, curves and surfaces
// they refer to, as numbered ISO 10303-21 entities of the AP214 schema.
// One writer serves one solid: its caches make every shared face, loop,
// edge, vertex and curve appear once in that solid's entities.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "plotwerk/entities/acis/types.hpp"

namespace plotwerk::acis_step {

// Record chains and the faces of one shell stop at this many records.
inline constexpr std::size_t kMaxChain = 200000;
// A solid that needs more entities than this is given up: damaged data
// must not make the text grow without bound.
inline constexpr std::uint64_t kMaxSolidEntities = 2000000;

// The shortest text that reads back to the value: plain decimal with at
// least one fractional digit for 1e-4 <= |x| < 1e16 and 0, else mantissa
// (with a point) and upper-case exponent (1.E-7, 1.5E16).
std::string real(double value);
// Entity numbers as "#n" joined by ",".
std::string list(std::span<const std::uint64_t> numbers);

struct KnotRuns {
    std::vector<double> knots;
    std::vector<std::uint64_t> multiplicities;
};
// The distinct knots of a non-decreasing finite knot vector and how often
// each occurs; nothing for fewer than two distinct knots.
std::optional<KnotRuns> knots_and_multiplicities(std::span<const double> knots);

// The data lines of the text being filled and its next entity number.
struct StepText {
    std::string lines;
    std::uint64_t next = 100;
};

class Writer {
public:
    Writer(const acis::SatDocument& doc, StepText& out);

    std::uint64_t add(std::string_view entity);
    std::optional<std::uint64_t> point(Vector3 position);
    std::uint64_t direction(Vector3 components);
    std::optional<std::uint64_t> axes(Vector3 origin, Vector3 axis, Vector3 reference);
    std::optional<std::uint64_t> vertex(std::int32_t index);
    // A torus whose minor radius exceeds its major radius: the surface of
    // revolution of its trimmed profile circle, with its surface flag.
    std::optional<std::pair<std::uint64_t, bool>> spindle(const acis::SatRecord& torus);
    std::optional<std::uint64_t> face(const acis::SatRecord& face);

    // The first record of an index.
    const acis::SatRecord* record(std::int32_t index) const;
    // The records reached from `start` through token `next` of each, while
    // they are of `kind`; ends at a repeated index and after kMaxChain.
    std::vector<const acis::SatRecord*> chain(std::int32_t start, std::string_view kind, std::size_t next) const;
    // The record a pointer token at position i names.
    const acis::SatRecord* target(const acis::SatRecord& r, std::size_t i) const;
    bool mirrored() const noexcept { return mirrored_; }
    // Whether the solid went past kMaxSolidEntities.
    bool overflowed() const noexcept { return overflowed_; }

private:
    struct Written {
        std::uint64_t number = 0;
        bool flag = false;
    };
    Vector3 map_direction(Vector3 d) const { return placement_.apply_direction(d); }
    std::optional<Written> surface(const acis::SatRecord& s);
    std::optional<Written> cone(const acis::SatRecord& s);
    std::optional<Written> spline_surface(const acis::SatRecord& s);
    std::optional<Written> curve(const acis::SatRecord& c);
    std::optional<std::uint64_t> spline_curve(const acis::SatRecord& c);
    std::optional<std::uint64_t> edge(std::int32_t index);
    std::optional<std::uint64_t> loop(const acis::SatRecord& loop);

    const acis::SatDocument& doc_;
    StepText& out_;
    acis::SatPlacement placement_;
    bool mirrored_ = false;
    bool overflowed_ = false;
    std::uint64_t written_ = 0;
    absl::flat_hash_map<std::int32_t, const acis::SatRecord*> by_index_;
    absl::flat_hash_map<std::int32_t, std::uint64_t> vertices_;
    absl::flat_hash_map<std::int32_t, std::optional<std::uint64_t>> edges_;
    absl::flat_hash_map<std::int32_t, std::optional<Written>> curves_;
    absl::flat_hash_map<std::int32_t, std::optional<std::uint64_t>> loops_;
    absl::flat_hash_map<std::int32_t, std::optional<std::uint64_t>> faces_;
};

}  // namespace plotwerk::acis_step
