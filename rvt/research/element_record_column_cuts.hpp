#pragma once
// Subdividing a column box at the faces of the boxes that cut it.

#include <array>
#include <vector>

namespace rvt::research::element_record_column_cuts {

using Box = std::array<double, 6>;  // x0, y0, z0, x1, y1, z1

// The box's bounds on the axis (0, 1 or 2) with the cut boxes' faces that
// lie strictly inside, ascending, values within 1e-9 of the one before
// dropped.
std::vector<double> grid(const Box& box, const std::vector<Box>& cuts, int axis);

}  // namespace rvt::research::element_record_column_cuts
