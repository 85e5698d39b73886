#pragma once
// The groups of a TABLEGEOMETRY, one table per level that the DXF reader
// and the writer walk: the grid, a cell before its counted contents (93
// opens it), and a content (10 opens it). The counts (92 cells, 94
// contents) are the writer's; a reader takes each group as it comes.

#include <cstdint>
#include <tuple>

#include "plotwerk/objects/table_geometry.hpp"

namespace plotwerk::io::dxf::table_geometry_fields {

// A group: its code and the field that holds it (an integer, a real, a
// handle, or a point with x at the code, y at code + 10, z at code + 20).
template <typename M>
struct Group {
    std::int32_t code;
    M member;
};
template <typename M>
Group(std::int32_t, M) -> Group<M>;

using Cell = TableGeometryCell;
using Content = TableGeometryContent;

inline constexpr auto kGrid = std::tuple{Group{90, &TableGeometry::rows}, Group{91, &TableGeometry::columns}};
inline constexpr auto kCell =
    std::tuple{Group{93, &Cell::flags}, Group{40, &Cell::width}, Group{41, &Cell::height}, Group{330, &Cell::handle}};
inline constexpr auto kContent =
    std::tuple{Group{10, &Content::first_point},  Group{11, &Content::second_point}, Group{43, &Content::first_extent},
               Group{44, &Content::second_extent}, Group{45, &Content::third_extent}, Group{46, &Content::fourth_extent},
               Group{95, &Content::flags}};

// Hands io each group of the table with its field of the record, in order.
template <typename Io, typename R, typename Table>
void walk(Io& io, R& record, const Table& table) {
    std::apply([&](const auto&... g) { (io(g.code, record.*(g.member)), ...); }, table);
}

}  // namespace plotwerk::io::dxf::table_geometry_fields
