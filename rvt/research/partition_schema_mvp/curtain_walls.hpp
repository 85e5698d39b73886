#pragma once
// Which walls are curtain walls and which curtain wall each panel, mullion,
// door and window belongs to: a mullion's references name its curtain wall,
// a part's curtain grid names its wall (2024 to 2027), a wall of a curtain
// wall type is one unless it is another curtain wall's panel; a part that
// names several curtain walls is settled by the element data of the other
// elements it names, or, naming none, by the one curtain wall box that holds
// it.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/field_names.hpp"
#include "rvt/research/native_walls.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::curtain {

inline constexpr std::string_view CURTAIN_WALL_CLASS = "CurtainWall";
inline constexpr double CURTAIN_PART_BOX_TOLERANCE_FEET = 0.05;

using Ids = std::set<std::uint32_t>;
using ReferenceLists = std::map<std::uint32_t, std::vector<std::uint64_t>>;

// Grid id -> the curtain wall its record names (2024 to 2027).
std::map<std::uint32_t, std::uint32_t> scan_curtain_grid_walls(RevitFile& file, std::uint32_t release, const Ids& grids,
                                                               const Ids& walls);
// Element id -> the walls its element data names at least twice (2024 to 2027).
std::map<std::uint32_t, Ids> scan_walls_in_element_data(RevitFile& file, std::uint32_t release, const Ids& elements,
                                                        const Ids& walls);
// The same over one stream's bytes and its header offsets.
void grid_walls_in(std::span<const std::byte> bytes, std::span<const std::size_t> hits, std::uint8_t id_width, const Ids& grids,
                   const Ids& walls, std::map<std::uint32_t, std::optional<std::uint32_t>>& found);
void walls_in_element_data(std::span<const std::byte> bytes, std::span<const std::size_t> hits, std::uint8_t id_width,
                           const Ids& elements, const Ids& walls, std::map<std::uint32_t, std::optional<Ids>>& found);

// The curtain walls a part's list names (A, own id left out) and the walls
// its grids name (B).
std::pair<Ids, Ids> part_walls(std::optional<std::uint32_t> own, const std::vector<std::uint64_t>& list, const Ids& curtain,
                               const std::map<std::uint32_t, std::uint32_t>& grids);
std::size_t walls_named(std::optional<std::uint32_t> own, const std::vector<std::uint64_t>& list, const Ids& walls);
std::optional<std::uint32_t> data_confirmed_wall(std::optional<std::uint32_t> own, const std::vector<std::uint64_t>& list,
                                                 const Ids& candidates, const std::map<std::uint32_t, Ids>& named);

// The services the step reads besides the element lists; the defaults read
// the file.
struct CurtainServices {
    std::function<std::optional<std::vector<std::uint64_t>>(const DecodedElement&)> references;
    std::function<std::map<std::uint32_t, std::uint32_t>(const Ids&, const Ids&)> grid_walls;
    std::function<std::map<std::uint32_t, Ids>(const Ids&, const Ids&)> walls_in_data;
    std::function<Ids(const Ids&)> typed_curtain_walls;
};
CurtainServices file_services(RevitFile& file, std::uint32_t release, const ReferenceLists* references,
                              native_walls::WallReads& reads);

void attach_curtain_walls(std::vector<DecodedElement>& walls, std::vector<DecodedElement>& instances,
                          std::vector<DecodedElement>& doors, std::vector<DecodedElement>& windows,
                          const CurtainServices& services);

// Gives each curtain mullion and panel without an IsExternal value the one
// of its curtain wall, or the one all the curtain walls it names share.
void attach_curtain_member_is_external(const std::vector<DecodedElement>& walls, std::vector<DecodedElement>& instances);

// ---- Part axes -----------------------------------------------------------------

inline constexpr std::array<std::string_view, 9> CURTAIN_AXIS_FIELDS{
    field_names::curtain_axis_xx, field_names::curtain_axis_xy, field_names::curtain_axis_xz,
    field_names::curtain_axis_yx, field_names::curtain_axis_yy, field_names::curtain_axis_yz,
    field_names::curtain_axis_zx, field_names::curtain_axis_zy, field_names::curtain_axis_zz};

// Gives turned or tilted curtain panels and mullions their three axes, and
// square mullions the model axis they run along, from their placements.
void attach_curtain_axes(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& instances);
// The same from placements already read: id -> the x, y and z axes in order.
void write_curtain_axes(std::vector<DecodedElement>& instances, const std::map<std::uint32_t, std::array<double, 9>>& axes);
std::optional<std::array<double, 9>> curtain_axes_from_fields(const std::vector<std::pair<std::string, InstanceField>>& fields);

}  // namespace rvt::research::partition_schema_mvp::curtain
