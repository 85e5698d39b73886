#pragma once
// The groups of a TABLEGEOMETRY, one table per level that the DXF reader
// and the writer walk: the grid, a cell before its counted contents (93
// opens it), and a content (10 opens it). The counts (92 cells, 94
// contents) are the writer's; a reader takes each group as it comes.

#include <tuple>

#include "plotwerk/entities/table_entity.hpp"
#include "plotwerk/io/dxf/group_table.hpp"
#include "plotwerk/objects/table_geometry.hpp"

namespace plotwerk::io::dxf::table_geometry_fields {

// Each field is an integer, a real, a handle, or a point with x at the
// code, y at code + 10 and z at code + 20.
using group_table::Field;
using group_table::walk;

using Cell = TableGeometryCell;
using Content = TableGeometryContent;

inline constexpr auto kGrid = std::tuple{Field{90, &TableGeometry::rows}, Field{91, &TableGeometry::columns}};
inline constexpr auto kCell =
    std::tuple{Field{93, &Cell::flags}, Field{40, &Cell::width}, Field{41, &Cell::height}, Field{330, &Cell::handle}};
inline constexpr auto kContent =
    std::tuple{Field{10, &Content::first_point},  Field{11, &Content::second_point}, Field{43, &Content::first_extent},
               Field{44, &Content::second_extent}, Field{45, &Content::third_extent}, Field{46, &Content::fourth_extent},
               Field{95, &Content::flags}};

// The geometry of a table cell's content, in the cell's geometry part (10
// opens one).
using ContentGeometry = CellContentGeometry;
inline constexpr auto kContentGeometry = std::tuple{
    Field{10, &ContentGeometry::distance_to_top_left}, Field{11, &ContentGeometry::distance_to_center},
    Field{43, &ContentGeometry::content_width},        Field{44, &ContentGeometry::content_height},
    Field{45, &ContentGeometry::width},                Field{46, &ContentGeometry::height},
    Field{95, &ContentGeometry::flags}};

}  // namespace plotwerk::io::dxf::table_geometry_fields
