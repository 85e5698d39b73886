/*
 * Declares plain value structs whose members are all optional, so that an empty member means no
 * field with a fitting name and kind was found. A static from_decoded fills each view in one call,
 * and the result holds its own values. mvp_typed_view goes from the decoded element to JSON
 * directly, so callers need not build a struct first.
 */
#pragma once
// Typed views of decoded walls, floors, levels, rooms, materials, doors and
// windows, picked out by normalised field name and value kind, and their
// JSON form with unit-bearing keys.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "rvt/element_id.hpp"
#include "rvt/elements.hpp"

namespace rvt::views {

// Drops a leading "m_", keeps letters and digits, lower-cases.
std::string normalise_field_name(std::string_view name);

using Point3 = std::array<double, 3>;

struct Floor {
    // Ids can be 0, because a zero reference is stored as it is.
    std::optional<ElementId> level_id, type_id;
    std::optional<double> height_offset, span_direction;
    std::optional<bool> structural, is_slab_edge;
    static Floor from_decoded(const DecodedElement& e);
};

struct Level {
    std::optional<std::string> name;
    std::optional<double> elevation;
    std::optional<ElementId> level_type_id;
    std::optional<bool> is_building_story;
    static Level from_decoded(const DecodedElement& e);
};

// Shared by the classes Room, Area and Space.
struct Zone {
    std::optional<std::string> name, number;
    std::optional<ElementId> level_id, upper_limit_id;
    std::optional<double> base_offset, upper_offset, area, volume;
    static Zone from_decoded(const DecodedElement& e);
};

struct Material {
    std::optional<std::string> name;
    std::optional<std::uint32_t> color;
    std::optional<double> transparency, shininess;
    std::optional<ElementId> appearance_asset_id, physical_asset_id, thermal_asset_id, surface_pattern_id, cut_pattern_id;
    static Material from_decoded(const DecodedElement& e);
};

// location is set only when x, y and z were all found.
struct OpeningCommon {
    std::optional<Point3> location;
    std::optional<double> rotation;
    std::optional<ElementId> level_id, host_id, symbol_id;
};
OpeningCommon collect_common(const DecodedElement& e);

struct Door : OpeningCommon {
    std::optional<bool> hand_flipped, facing_flipped;
    static Door from_decoded(const DecodedElement& e);
};

struct Window : OpeningCommon {
    std::optional<double> sill_height;
    static Window from_decoded(const DecodedElement& e);
};

// The values equal the integer codes in the decoded field and are cast from them, so they must not
// be renumbered.
enum class StructuralUsage : std::uint8_t { NonBearing = 0, Bearing = 1, Shear = 2, Combined = 3 };
enum class LocationLine : std::uint8_t {
    WallCenterline = 0,
    CoreCenterline = 1,
    FinishFaceExterior = 2,
    FinishFaceInterior = 3,
    CoreFaceExterior = 4,
    CoreFaceInterior = 5,
};

// start and end need x and y, while a missing z becomes 0. location_curve_id is never 0.
struct Wall {
    std::optional<ElementId> base_level_id, top_level_id, type_id, host_id, location_curve_id;
    std::optional<double> base_offset, top_offset, unconnected_height;
    std::optional<Point3> start, end;
    std::optional<StructuralUsage> structural_usage;
    std::optional<LocationLine> location_line;
    static Wall from_decoded(const DecodedElement& e);
};

// Handles Floor, Room, Area and Space; other classes give an empty result.
std::optional<ElementId> level_id_from_decoded(const DecodedElement& e);

// JSON views.
bool is_mvp_typed_class(std::string_view class_name);
// Empty for a class that is_mvp_typed_class rejects.
std::optional<nlohmann::json> mvp_typed_view(const DecodedElement& e);
// Non-finite coordinates become null.
nlohmann::json point3_json(double x, double y, double z);

}  // namespace rvt::views
