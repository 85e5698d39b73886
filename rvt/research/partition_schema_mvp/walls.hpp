#pragma once
// The wall step of the recovery: each wall's location as a straight axis or
// an arc, its type thickness and (for tapered walls) the lean of its exterior
// face, the side its exterior lies on and its compound layers, together with
// the facts the native wall records give (native direction and flip, top
// joins, top and base cutters, end joins, whole and bounded walls, a
// confirmed type). The readers turn the fields back into values for the
// export.

#include <array>
#include <map>
#include <set>
#include <string>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/field_names.hpp"
#include "rvt/research/native_walls.hpp"
#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/partition_compound_structure.hpp"
#include "rvt/research/partition_materials.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/records_2023.hpp"
#include "rvt/research/partition_wall_orientations.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::walls {

inline constexpr std::array<std::string_view, 9> WALL_ARC_FIELDS{
    field_names::wall_arc_centre_x,    field_names::wall_arc_centre_y,  field_names::wall_arc_radius,
    field_names::wall_arc_start_angle, field_names::wall_arc_end_angle, field_names::wall_arc_x_axis_x,
    field_names::wall_arc_x_axis_y,    field_names::wall_arc_y_axis_x,  field_names::wall_arc_y_axis_y};
inline constexpr std::string_view WALL_EXTERIOR_FACE_ANGLE_FIELD = field_names::wall_exterior_face_angle;
inline constexpr std::string_view WALL_TOP_CUTTERS_FIELD = field_names::wall_top_cutters;
inline constexpr std::string_view WALL_BASE_CUTTERS_FIELD = field_names::wall_base_cutters;
inline constexpr std::string_view WALL_TOP_PAIR_ONLY_FIELD = field_names::wall_top_pair_only;

// Writes location, thickness, exterior and layers on the walls, after the
// native wall facts. Never fails: a scan that fails leaves every wall as it
// was, a wall that cannot be read is passed over.
void attach_wall_layers(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& walls,
                        native_walls::WallReads& reads);

// What the step reads of the partitions: material names, the layers of the
// wall types, the walls' orientations, bounded lines and arcs, the material
// appearances and the face angles of the types.
struct WallScans {
    std::map<std::uint32_t, std::string> names;
    std::map<std::uint32_t, std::vector<partition_compound_structure::CompoundLayer>> layers;
    std::map<std::uint32_t, partition_wall_orientations::WallOrientation> orientations;
    std::map<std::uint32_t, partition_beam_axes::BoundedLine> lines;
    std::map<std::uint32_t, partition_beam_axes::BoundedArc> arcs;
    partition_materials::Appearances appearances;
    std::map<std::uint32_t, partition_wall_orientations::FaceAngles> face_angles;
};

// Writes location, thickness, exterior and layers from the scans (layers
// without a material taking the category's material when there is one).
void write_wall_layers(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& walls, WallScans scans,
                       const native_walls::NativeWalls& native, std::optional<std::uint32_t> category_material);

// Marks walls, and the curtain panels of the other list that are basic
// walls, as load-bearing or not from their native wall objects (2024 to
// 2027).
void attach_wall_load_bearing(RevitFile& file, std::uint32_t release, std::vector<DecodedElement*> elements,
                              native_walls::WallReads& reads);

// The function of each wall's type, from the native wall-type records, on
// the elements that have no m_type_function yet (2015 to 2027), as a signed
// 8-byte integer.
void attach_wall_type_functions(RevitFile& file, std::uint32_t release, std::vector<DecodedElement*> elements,
                                native_walls::WallReads& reads);

// Copies the facts of the native wall records onto the walls.
void attach_native_wall_facts(std::vector<DecodedElement>& walls, std::uint32_t release,
                              const native_walls::NativeWalls& records);

// Wall id -> its curtain wall type, for the walls of a curtain wall type
// that are not the panels of another curtain wall (read ranges 2015 to
// 2027); a failed read leaves its part empty.
std::map<std::uint32_t, records_2023::CurtainWallType> curtain_walls_of(RevitFile& file, native_walls::WallReads& reads,
                                                                        const std::set<std::uint64_t>& walls);

// ---- Readers -------------------------------------------------------------------

struct WallAxis {
    std::array<double, 2> start{}, end{};
    double thickness = 0;
    std::optional<double> start_reach, end_reach;
    bool box_must_close = false;
};

struct WallArc {
    std::array<double, 2> centre{};
    double start_angle = 0, end_angle = 0;
    std::array<double, 2> x_axis{}, y_axis{};
    double radius = 0;
    double thickness = 0;
};

struct WallEndJoins {
    std::array<double, 4> curve{};  // start x, start y, end x, end y
    std::optional<std::vector<std::uint32_t>> start, end;
};

std::optional<WallAxis> wall_axis_from_fields(const Fields& fields);
std::optional<WallArc> wall_arc_from_fields(const Fields& fields);
std::optional<WallEndJoins> wall_end_joins_from_fields(const Fields& fields);
std::optional<std::vector<std::uint32_t>> wall_bounded_from_fields(const Fields& fields);
std::vector<std::uint32_t> wall_top_cutters_from_fields(const Fields& fields);
std::vector<std::uint32_t> wall_base_cutters_from_fields(const Fields& fields);
std::vector<std::uint32_t> wall_top_pair_only_from_fields(const Fields& fields);

}  // namespace rvt::research::partition_schema_mvp::walls
