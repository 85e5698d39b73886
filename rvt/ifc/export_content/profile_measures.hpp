#pragma once
// Measures of plan outlines shared by the quantity builders and the writer.

#include <cstddef>
#include <optional>
#include <span>

#include "rvt/ifc/entities.hpp"

namespace rvt::ifc::export_content {

// The number of right-angle corners of a closed outline when every corner
// is a right angle or a straight continuation; nothing when some corner is
// neither or an edge has no finite, positive length. Repeated points and a
// closing point equal to the first are dropped first; an empty outline
// gives 0.
std::optional<std::size_t> square_corner_count(std::span<const entities::Point2> points);

}  // namespace rvt::ifc::export_content
