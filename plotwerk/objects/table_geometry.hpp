#pragma once
// The geometry a table object keeps beside its content: the grid size and,
// for each cell, its flags, size, the handle it points to and the placement
// of each of its contents.

#include <cstdint>
#include <vector>

#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/vector.hpp"

namespace plotwerk {

// Where one content of a cell sits; the four extents and the flags are
// kept as the file holds them.
struct TableGeometryContent {
    Vector3 first_point{}, second_point{};
    double first_extent = 0, second_extent = 0, third_extent = 0, fourth_extent = 0;
    std::int32_t flags = 0;
    friend bool operator==(const TableGeometryContent&, const TableGeometryContent&) = default;
};

struct TableGeometryCell {
    std::int32_t flags = 0;
    double width = 0, height = 0;
    Handle handle{};
    std::vector<TableGeometryContent> contents;
    friend bool operator==(const TableGeometryCell&, const TableGeometryCell&) = default;
};

struct TableGeometry {
    std::int32_t rows = 0, columns = 0;
    std::vector<TableGeometryCell> cells;
    friend bool operator==(const TableGeometry&, const TableGeometry&) = default;
};

}  // namespace plotwerk
