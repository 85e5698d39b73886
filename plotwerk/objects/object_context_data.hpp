#pragma once
// The hatch of an annotative hatch's context data: its pattern lines and
// boundary loops at one scale or view.

#include <cstdint>
#include <optional>
#include <vector>

#include "plotwerk/entities/hatch.hpp"
#include "plotwerk/types.hpp"

namespace plotwerk {

struct HatchLoopContext {
    std::optional<BoundaryPath> path;  // none when no_path is set
    std::int32_t flags = 0;            // the loop's type flags (2: a polyline loop)
    bool no_path = false;
    friend bool operator==(const HatchLoopContext&, const HatchLoopContext&) = default;
};

struct HatchScaleContext {
    std::vector<HatchPatternLine> pattern_lines;
    std::vector<HatchLoopContext> loops;
    double first_real = 0;  // DXF code 40
    Vector3 first_point{};  // DXF codes 10, 20, 30
    friend bool operator==(const HatchScaleContext&, const HatchScaleContext&) = default;
};

}  // namespace plotwerk
