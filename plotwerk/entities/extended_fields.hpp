#pragma once
// The typed values of the class-backed entities without a kind of their
// own (cameras, section objects, arc-aligned and remote text, position
// markers, coordination models, point clouds, proxies, legacy OLE frames,
// layout print configurations): what their DWG records carry. The entity
// keeps the DXF groups it was read with; the values are taken from them,
// so that a DWG writer can encode the record rather than drop it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/compound/compound_file.hpp"
#include "plotwerk/entities/text.hpp"
#include "plotwerk/objects/semantic_property.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/vector.hpp"

namespace plotwerk {

struct CameraData {
    Handle view_handle{};
    friend bool operator==(const CameraData&, const CameraData&) = default;
};

struct SectionObjectData {
    std::int32_t state = 0;
    std::int32_t flags = 0;
    std::string name;
    Vector3 vertical_direction{0, 0, 1};
    double top_height = 0;
    double bottom_height = 0;
    std::int16_t indicator_transparency = 0;
    Color indicator_color = Color::by_layer();
    std::vector<Vector3> vertices;
    std::vector<Vector3> back_line_vertices;
    Handle geometry_settings_handle{};
    friend bool operator==(const SectionObjectData&, const SectionObjectData&) = default;
};

struct ArcAlignedTextData {
    double text_height = 0;
    double width_factor = 1.0;
    double character_spacing = 0;
    std::string style_name;
    std::string font_name;
    std::string big_font_name;
    std::string text;
    double offset_from_arc = 0;
    double right_offset = 0;
    double left_offset = 0;
    Vector3 center{};
    double radius = 0;
    double start_angle = 0;  // radians
    double end_angle = 0;
    Vector3 normal{0, 0, 1};
    std::int32_t color_value = 0;
    std::int16_t character_set = 0;
    std::int16_t pitch_and_family = 0;
    std::uint8_t font_type = 0;
    std::uint8_t bold = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::int16_t alignment = 0;
    std::uint8_t reversed_character_order = 0;
    std::uint8_t wizard_flag = 0;
    std::int16_t side = 0;
    std::int16_t direction = 0;
    Handle arc_handle{};
    friend bool operator==(const ArcAlignedTextData&, const ArcAlignedTextData&) = default;
};

struct RemoteTextData {
    Vector3 insertion_point{};
    Vector3 normal{0, 0, 1};
    double rotation = 0;
    double height = 0;
    std::int16_t flags = 0;
    std::string contents;
    std::string style_name;
    Handle style_handle{};  // 0: found by style_name
    friend bool operator==(const RemoteTextData&, const RemoteTextData&) = default;
};

struct GeoPositionMarkerData {
    std::int32_t marker_type = 0;
    Vector3 position{};
    double radius = 0;
    std::string notes;
    double landing_gap = 0;
    bool enable_frame_text = false;
    std::uint8_t text_alignment = 0;
    bool has_text = false;
    // The embedded text as stored; without one the text is made from the
    // notes, position and radius.
    std::optional<AttributeMText> text_mtext;
    friend bool operator==(const GeoPositionMarkerData&, const GeoPositionMarkerData&) = default;
};

struct CoordinationModelData {
    std::int16_t class_version = 0;
    Handle definition_handle{};
    std::array<double, 16> transform{};  // in stored order
    double unit_scale = 1.0;
    friend bool operator==(const CoordinationModelData&, const CoordinationModelData&) = default;
};

struct PointCloudClip {
    bool inverted = false;
    std::int16_t clip_type = 0;  // 3: a polygon with its own count; 1: with depths
    std::vector<Vector2> vertices;
    double depth_minimum = 0;
    double depth_maximum = 0;
    friend bool operator==(const PointCloudClip&, const PointCloudClip&) = default;
};

struct PointCloudData {
    std::int16_t class_version = 0;
    Vector3 origin{};
    std::string saved_file_name;
    std::vector<std::string> source_files;
    Vector3 extents_minimum{}, extents_maximum{};
    std::uint64_t point_count = 0;
    std::string ucs_name;
    Vector3 ucs_origin{};
    Vector3 ucs_x_axis{1, 0, 0}, ucs_y_axis{0, 1, 0}, ucs_z_axis{0, 0, 1};
    Handle definition_handle{};
    Handle reactor_handle{};
    bool show_intensity = false;
    std::int16_t intensity_scheme = 0;
    std::array<double, 4> intensity_limits{};  // minimum, maximum, low and high thresholds
    bool show_clipping = false;
    std::vector<PointCloudClip> clips;
    friend bool operator==(const PointCloudData&, const PointCloudData&) = default;
};

struct PointCloudExCrop {
    std::uint8_t crop_type = 0;
    bool inside = false;
    bool inverted = false;
    Vector3 plane_origin{};
    Vector3 x_direction{1, 0, 0};
    Vector3 y_direction{0, 1, 0};
    std::vector<Vector3> points;
    friend bool operator==(const PointCloudExCrop&, const PointCloudExCrop&) = default;
};

// The option flags, modes, texts and ranges are kept as stored.
struct PointCloudExData {
    std::int16_t class_version = 0;
    Vector3 extents_minimum{}, extents_maximum{};
    Vector3 ucs_origin{};
    Vector3 ucs_x_axis{1, 0, 0}, ucs_y_axis{0, 1, 0}, ucs_z_axis{0, 0, 1};
    bool is_locked = false;
    Handle definition_handle{};
    Handle reactor_handle{};
    std::string name;
    bool option_flag_1 = false, option_flag_2 = false;
    std::vector<PointCloudExCrop> crops;
    std::vector<std::string> source_names;
    std::vector<std::int32_t> source_values;
    std::int16_t mode_1 = 0;
    std::string text_1, text_2, text_3;
    double range_minimum = 0, range_maximum = 0;
    std::int32_t range_low = 0, range_high = 0;
    std::int16_t mode_2 = 0, mode_3 = 0;
    bool option_flag_3 = false, option_flag_4 = false, option_flag_5 = false;
    friend bool operator==(const PointCloudExData&, const PointCloudExData&) = default;
};

struct ProxyEntityData {
    std::uint32_t class_id = 0;
    std::string class_name;
    std::uint32_t version = 0;
    std::uint32_t maintenance_version = 0;
    bool data_is_dxf = false;
    objects::semantic_property::ProxyPayload graphics;
    objects::semantic_property::ProxyPayload data;
    objects::semantic_property::ProxyPayload string_data;
    std::vector<ProxyObjectReference> references;
    friend bool operator==(const ProxyEntityData&, const ProxyEntityData&) = default;
};

struct OleFrameData {
    compound::StructuredStoragePayload payload;
    std::int16_t ole_flags = 0;
    std::int16_t ole_mode = 0;
    friend bool operator==(const OleFrameData&, const OleFrameData&) = default;
};

struct LayoutPrintConfigData {
    std::int16_t print_config_value = 0;
    std::int16_t print_config_flags = 0;
    friend bool operator==(const LayoutPrintConfigData&, const LayoutPrintConfigData&) = default;
};

// Which alternative a kind uses is fixed by the kind (a camera keeps
// CameraData ...); none means the values are not known.
using ExtendedFields =
    std::variant<std::monostate, CameraData, SectionObjectData, ArcAlignedTextData, RemoteTextData,
                 GeoPositionMarkerData, CoordinationModelData, PointCloudData, PointCloudExData, ProxyEntityData,
                 OleFrameData, LayoutPrintConfigData>;

struct ExtendedEntity;
struct ExtendedEntityData;

// The values of an extended entity's kind from its stored DXF groups (and
// its common data, for a proxy's graphics); none for the kinds without
// such values, or for an entity with no groups to take them from.
ExtendedFields extended_fields_from_pairs(const ExtendedEntity& entity);

// The data of the registered-class entity that this library's envelope
// stands for, as a proxy entity carries it in a DWG or a DXF file.
ExtendedEntityData registered_class_entity_data(objects::semantic_property::RegisteredClassEnvelope envelope);

}  // namespace plotwerk
