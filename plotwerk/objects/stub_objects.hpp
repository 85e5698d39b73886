#pragma once
// The object records whose full field lists belong to their readers and
// writers. Each keeps the common object data and its main content; the
// families that carry arbitrary class data keep it as read (class name,
// group-code pairs and payload bytes) until their own modules fill it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "plotwerk/entities/box.hpp"
#include "plotwerk/objects/class_object.hpp"
#include "plotwerk/objects/dgn_linestyle.hpp"
#include "plotwerk/objects/dynamic_block.hpp"
#include "plotwerk/objects/material.hpp"
#include "plotwerk/objects/object_context_data.hpp"
#include "plotwerk/objects/semantic_property.hpp"
#include "plotwerk/objects/table_geometry.hpp"
#include "plotwerk/types.hpp"

namespace plotwerk {

using PreservedPairs = std::vector<std::pair<std::int32_t, std::string>>;

// Handle, owner, extension dictionary and reactors.
struct ObjectCommonFields {
    Handle handle{};
    Handle owner_handle{};
    std::optional<Handle> xdictionary_handle;
    std::vector<Handle> reactors;
    friend bool operator==(const ObjectCommonFields&, const ObjectCommonFields&) = default;
};

// Class data kept as read: the class name, the groups, the payload and the
// handles it refers to (a proxy or a registered-class object keeps these
// in its references instead, each with its kind).
struct ClassDataAsRead {
    std::string class_name;
    PreservedPairs pairs;
    std::vector<std::uint8_t> payload;
    std::vector<Handle> handles;
    friend bool operator==(const ClassDataAsRead&, const ClassDataAsRead&) = default;
};

struct Group : ObjectCommonFields {
    std::string name;
    std::string description;
    bool unnamed = false;
    bool selectable = true;
    std::vector<Handle> entities;
    friend bool operator==(const Group&, const Group&) = default;
};

struct ImageDefinition : ObjectCommonFields {
    std::int32_t class_version = 0;
    std::string file_name;
    Vector2 size_in_pixels{};
    Vector2 default_pixel_size{1, 1};
    bool loaded = true;
    std::uint8_t resolution_units = 0;  // 0 none, 2 centimetres, 5 inches
    friend bool operator==(const ImageDefinition&, const ImageDefinition&) = default;
    // A stored unit code: one of the three, else none.
    static std::uint8_t resolution_units_of(std::int64_t code) noexcept {
        return code == 2 || code == 5 ? static_cast<std::uint8_t>(code) : 0;
    }
};

// Underlay definitions keep no owner.
struct UnderlayDefinition {
    Handle handle{};
    std::optional<Handle> xdictionary_handle;
    std::vector<Handle> reactors;
    std::uint8_t kind = 0;  // 0 PDF, 1 DWF, 2 DGN
    std::string file_path;
    std::string item_name;
    bool not_loaded = false;  // the file is not loaded ("NOLOAD")
    friend bool operator==(const UnderlayDefinition&, const UnderlayDefinition&) = default;
};

struct TableContent : ObjectCommonFields {
    ClassDataAsRead data;
    friend bool operator==(const TableContent&, const TableContent&) = default;
};

struct ObjectContextData : ObjectCommonFields {
    std::string class_name;  // the context kind's DXF name
    Handle scale_handle{};
    bool is_default = false;
    ClassDataAsRead data;
    // The pattern lines and loops of a hatch scale or hatch view context.
    std::optional<HatchScaleContext> hatch;
    // Read from a DWG record of R2010 or later that holds no file-dictionary
    // flag, and written back so (a DXF file has no such flag).
    bool without_dictionary_flag = false;
    friend bool operator==(const ObjectContextData&, const ObjectContextData&) = default;
};

// One visual style property: its value and its operation word.
using VisualStylePropertyValue = std::variant<std::int16_t, std::int32_t, double, bool, Color, std::string>;
struct VisualStyleProperty {
    VisualStylePropertyValue value;
    std::int16_t operation = 1;
    friend bool operator==(const VisualStyleProperty&, const VisualStyleProperty&) = default;
};

struct VisualStyle : ObjectCommonFields {
    std::string description;
    std::int16_t style_type = 0;
    PreservedPairs properties;
    // The face and edge settings of the legacy layout (groups 71 to 74, 90, 91).
    std::int16_t face_lighting_model = 0, face_lighting_quality = 0, face_color_mode = 0;
    std::int32_t face_modifiers = 0, edge_style_model = 0, edge_style = 0;
    std::int16_t flags = 2;     // 177
    bool internal_use = false;  // 291
    // The property list as stored (24 legacy, 28 core or 58 full entries).
    std::vector<VisualStyleProperty> stored_properties;

    // The 28 core properties: defaults, replaced by the stored list, the
    // six face and edge settings set last.
    std::vector<VisualStyleProperty> core_properties() const;
    // The 30 properties after the core ones (stored entries 28 to 57 or defaults).
    std::vector<VisualStyleProperty> extended_properties() const;
    // The 24 properties of the legacy order.
    std::vector<VisualStyleProperty> legacy_properties() const;
    friend bool operator==(const VisualStyle&, const VisualStyle&) = default;
};

struct Material : ObjectCommonFields {
    std::string name;
    std::string description;
    ClassDataAsRead data;
    MaterialColor ambient, diffuse, specular;
    MaterialMap diffuse_map, specular_map, reflection_map, opacity_map, bump_map, refraction_map, normal_map;
    double gloss = 0.5;
    double opacity = 1.0;
    double refraction_index = 1.0;
    double translucence = 0;       // 148
    double self_illumination = 0;  // 149
    double reflectivity = 0;       // 468
    std::int32_t illumination_model = 0;  // 93
    std::int32_t channel_flags = 127;     // 94
    std::int32_t mode = 0;                // 282
    // The advanced values: whether any came, the two-sided flag (290), the
    // flag of 293, the scales of 460 to 465 and the values of 270 to 273.
    bool advanced = false;
    std::uint8_t two_sided = 0, flag_293 = 0;
    std::array<double, 6> advanced_scales{1, 1, 1, 1, 0, 1};
    std::array<std::int16_t, 4> advanced_modes{};
    friend bool operator==(const Material&, const Material&) = default;
};

struct ImageDefinitionReactor : ObjectCommonFields {
    std::int32_t class_version = 2;
    friend bool operator==(const ImageDefinitionReactor&, const ImageDefinitionReactor&) = default;
};

struct GeoData : ObjectCommonFields {
    Handle host_block{};
    ClassDataAsRead data;
    // A version-1 record's point and vector as its DWG record held them:
    // its groups carry them too (11 and 43 to 45) and win where they hold
    // them, so these stand only for groups without them.
    Vector3 version1_point{};
    Vector3 version1_vector{1, 1, 1};
    // The two flags of a version-1 record's civil block that no DXF group
    // holds (the first and the last of its four).
    std::array<bool, 2> civil_flags{};
    friend bool operator==(const GeoData&, const GeoData&) = default;
};

struct SpatialFilter : ObjectCommonFields {
    std::vector<Vector2> boundary;
    Vector3 normal{0, 0, 1};
    Vector3 origin{};
    bool display_boundary = false;
    bool front_clip = false, back_clip = false;
    double front_distance = 0, back_distance = 0;
    std::vector<double> inverse_block_transform;
    std::vector<double> clip_transform;
    friend bool operator==(const SpatialFilter&, const SpatialFilter&) = default;
};

struct RasterVariables : ObjectCommonFields {
    std::int32_t class_version = 0;
    std::int16_t image_frame = 1;
    std::int16_t image_quality = 1;
    std::int16_t units = 0;
    friend bool operator==(const RasterVariables&, const RasterVariables&) = default;
};

struct BookColor : ObjectCommonFields {
    Color color = Color::by_layer();
    std::string book_name;
    std::string color_name;
    friend bool operator==(const BookColor&, const BookColor&) = default;
};

struct PlaceHolder {
    Handle handle{};
    Handle owner_handle{};
    friend bool operator==(const PlaceHolder&, const PlaceHolder&) = default;
};

struct WipeoutVariables : ObjectCommonFields {
    std::int16_t display_frame = 0;
    friend bool operator==(const WipeoutVariables&, const WipeoutVariables&) = default;
};

namespace objects::block_visibility {

struct BlockVisibilityState {
    std::string name;
    std::vector<Handle> first_handles;   // the entities the state shows
    std::vector<Handle> second_handles;
    friend bool operator==(const BlockVisibilityState&, const BlockVisibilityState&) = default;
};

struct BlockVisibilityParameter : ObjectCommonFields {
    BlockOnePointParameter one_point;
    bool initialised = false;
    std::string name;
    std::string description;
    bool second_flag = false;
    std::vector<Handle> entities;  // every entity the parameter controls
    std::vector<BlockVisibilityState> states;
    ClassDataAsRead data;
    friend bool operator==(const BlockVisibilityParameter&, const BlockVisibilityParameter&) = default;
};

}  // namespace objects::block_visibility

using objects::block_visibility::BlockVisibilityParameter;
using objects::block_visibility::BlockVisibilityState;

// Instantiated once each, in dynamic_block_box.cpp and class_object_box.cpp:
// the copies, comparison and destructor of every kind.
extern template class LazyBox<DynamicBlockData>;
extern template class LazyBox<ClassObjectData>;

struct DynamicBlockObject : ObjectCommonFields {
    ClassDataAsRead data;  // the class name; the groups of an object read from DXF
    // The decoded record (kind None for an object kept only as read).
    LazyBox<DynamicBlockData> value;
    friend bool operator==(const DynamicBlockObject&, const DynamicBlockObject&) = default;
};

struct ClassObject : ObjectCommonFields {
    ClassDataAsRead data;  // the type name as read; the groups of an object read from DXF
    // The kind with its values (not allocated for a type name without a
    // kind).
    LazyBox<ClassObjectData> value;
    friend bool operator==(const ClassObject&, const ClassObject&) = default;
};

struct DataObject : ObjectCommonFields {
    std::uint8_t kind = 0;  // 0 BREAKPOINTREF ... 12 TABLEGEOMETRY
    ClassDataAsRead data;
    // The values of a TABLEGEOMETRY; none for the other kinds, and for one
    // kept only as its groups.
    std::optional<TableGeometry> table_geometry;
    friend bool operator==(const DataObject&, const DataObject&) = default;
};

struct Field : ObjectCommonFields {
    std::string evaluator_id;
    std::string field_code;
    std::vector<Handle> child_fields;
    std::vector<Handle> objects;
    ClassDataAsRead data;
    friend bool operator==(const Field&, const Field&) = default;
};

struct FieldList {
    Handle handle{};
    Handle owner_handle{};
    std::vector<Handle> fields;
    std::uint8_t flag = 0;
    friend bool operator==(const FieldList&, const FieldList&) = default;
};

struct RegisteredClassObject : ObjectCommonFields {
    ClassDataAsRead data;  // the DXF name; the groups of an object read from DXF
    std::string registered_class_name;
    // The groups of an object read from DXF as typed values, in file order.
    std::vector<objects::semantic_property::SemanticProperty> properties;
    // The objects its payload refers to, each with the kind of its reference.
    std::vector<ProxyObjectReference> references;
    friend bool operator==(const RegisteredClassObject&, const RegisteredClassObject&) = default;
};

struct DgnLineStyleObject : ObjectCommonFields {
    ClassDataAsRead data;  // the DXF name; the groups of an object read from DXF
    std::string registered_class_name;
    // Of an object read from DXF: the groups no field took, typed, in file
    // order.
    std::vector<objects::semantic_property::SemanticProperty> properties;
    // The definition or component (none for a class name of neither).
    std::optional<objects::dgn_linestyle::DgnLineStyleData> value;
    friend bool operator==(const DgnLineStyleObject&, const DgnLineStyleObject&) = default;
};

struct ProxyObject : ObjectCommonFields {
    ClassDataAsRead data;
    // The objects its data refers to, each with the kind of its reference.
    std::vector<ProxyObjectReference> references;
    friend bool operator==(const ProxyObject&, const ProxyObject&) = default;
};

struct ArchObject : ObjectCommonFields {
    ClassDataAsRead data;  // data.class_name: the DXF name as read
    std::string class_name;  // the table's class name, or the drawing's class record's
    // The DWG record data (main, text and handle streams as one bit
    // stream), the size of its handle stream in bits and its DxfVersion
    // index (255 = not set).
    std::optional<std::vector<std::uint8_t>> native_record;
    std::uint64_t handle_stream_bits = 0;
    std::uint8_t native_version = 255;
    // No extension dictionary, reactors, groups or record yet.
    static ArchObject make(std::string dxf_name, Handle handle, Handle owner);
    friend bool operator==(const ArchObject&, const ArchObject&) = default;
};

// An object of a type without a record of its own, kept to be written back.
struct UnsupportedObject {
    Handle handle{};
    Handle owner_handle{};
    std::string type_name;
    std::optional<PreservedPairs> pairs;
    std::optional<std::vector<std::uint8_t>> raw_record;
    // Of a DWG record: its handle-stream size in bits as framed and the
    // DxfVersion index of the file.
    std::int64_t raw_handle_stream_bits = 0;
    std::uint8_t source_version = 255;
    friend bool operator==(const UnsupportedObject&, const UnsupportedObject&) = default;
};

}  // namespace plotwerk
