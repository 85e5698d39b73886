#pragma once
// A plan section triangulated: its rings cleaned (repeated points dropped,
// the outer ring counter-clockwise, the voids clockwise), their points in
// one list and the triangles that cover the section.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "rvt/ifc/entities.hpp"

namespace rvt::ifc::mapping {

struct Section {
    std::vector<std::vector<entities::Point2>> rings;  // the outer ring first
    std::vector<entities::Point2> points;              // the rings' points in order
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

// None when a ring is too small, the triangles do not cover the section
// (rings that cross themselves) or a coordinate is not finite.
std::optional<Section> build_section(const std::vector<entities::Point2>& outer,
                                     const std::vector<std::vector<entities::Point2>>& voids);

}  // namespace rvt::ifc::mapping
