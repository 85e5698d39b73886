#pragma once
// Locating values inside the DWG record of an architectural entity: the
// layout of the record (its embedded graphics and the reader after the
// common entity data), the plan frame, the straight-wall fields and the
// fixed-offset sizes of openings, stairs and members; and the edits that
// rewrite them in place. Only records of the newest version (AC1032) are
// read; every locator re-reads the record from its start.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/objects/arch_geometry.hpp"

namespace plotwerk::classes::arch {

namespace geometry {

struct NativeRecord {
    std::vector<std::uint8_t> graphics;
    io::dwg::DwgMergedReader reader;  // after the common entity data
    std::uint64_t graphics_offset = 0;  // bit position of the first graphics byte
};

struct PlanPlacement {
    io::dwg::DwgMergedReader reader;  // after the frame's trailing fields
    Vector3 origin, x_axis, y_axis, z_axis;
    // Bit positions of origin x, y, z, x axis x, y, z, y axis ..., z axis ...
    std::array<std::uint64_t, 12> positions{};
};

struct StraightWallFields {
    std::uint64_t origin_x = 0, origin_y = 0;
    std::uint64_t x_axis_x = 0, x_axis_y = 0;
    std::uint64_t y_axis_x = 0, y_axis_y = 0;
    std::uint64_t height = 0, width = 0, length = 0;
};

std::optional<NativeRecord> native_record_layout(const ArchEntityData& data);
std::optional<PlanPlacement> native_plan_frame(const ArchEntityData& data, std::uint16_t class_version);
bool read_empty_group(io::dwg::DwgMergedReader& r);
std::optional<StraightWallFields> find_straight_wall_fields(const ArchEntityData& data);

inline constexpr std::uint16_t kWallClassVersion = 569;

}  // namespace geometry

namespace metrics {

struct Measured {
    double value = 0;
    std::uint64_t position = 0;
};
// The record and the bit position just after its embedded graphics, when
// the graphics give the data's profiles.
std::optional<std::pair<std::span<const std::uint8_t>, std::uint64_t>> native_record(const ArchEntityData& data);
struct OpeningPair {
    Measured width, height;
};
std::optional<OpeningPair> opening_pair(const ArchEntityData& data, ArchKind kind);
struct StairSize {
    Measured length, width, height;
};
std::optional<StairSize> stair_size(const ArchEntityData& data);
struct MemberSize {
    Measured length, first_section, second_section;
};
std::optional<MemberSize> member_size(const ArchEntityData& data);

}  // namespace metrics

}  // namespace plotwerk::classes::arch
