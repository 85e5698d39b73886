#pragma once
// The decoded bodies of the objects known by their class: data objects
// (id buffers, indexes, break data, table geometry, cell-style maps) and
// the records of fields, geographic data and visibility parameters.
// The class-backed objects (backgrounds, sun, sun studies, section
// settings, view styles, render settings, view representations, point
// clouds, data tables and links and the other small ones) are the model's
// own types, which the DXF reader fills as well. Numbers whose meaning the
// format does not show keep neutral names and are kept as read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "plotwerk/compound/compound_file.hpp"
#include "plotwerk/entities/table_entity.hpp"
#include "plotwerk/objects/class_object.hpp"
#include "plotwerk/objects/styles.hpp"
#include "plotwerk/objects/table_geometry.hpp"
#include "plotwerk/types.hpp"

namespace plotwerk::io::dwg::object_reader {

// ---- data objects ----

struct BreakPointReference {
    std::int16_t first_short = 0;
    bool flag = false;
    std::int32_t first_number = 0;
    std::int16_t second_short = 0;
    std::int32_t second_number = 0;
    Vector3 first_point{}, second_point{};
    std::int16_t third_short = 0;
    friend bool operator==(const BreakPointReference&, const BreakPointReference&) = default;
};

struct LayerIndexEntry {
    std::string layer_name;
    Handle handle{};
    std::int32_t count = 0;
    friend bool operator==(const LayerIndexEntry&, const LayerIndexEntry&) = default;
};

// The model's table geometry is what the record holds.
using ::plotwerk::TableGeometryCell;
using ::plotwerk::TableGeometryContent;

namespace data_objects {
// A kind whose record holds no values of its own, one type for each, told
// apart by its place in DataObjectData.
template <std::size_t Kind>
struct NoValues {
    friend bool operator==(const NoValues&, const NoValues&) = default;
};
using BreakPointRef = NoValues<0>;
struct BreakData {
    std::int16_t flag_value = 0;
    std::vector<BreakPointReference> points;
    Handle first_reference{}, second_reference{};
    friend bool operator==(const BreakData&, const BreakData&) = default;
};
struct CellStyleMap {
    std::vector<NamedTableCellStyle> styles;
    friend bool operator==(const CellStyleMap&, const CellStyleMap&) = default;
};
using AcdsRecord = NoValues<3>;
using AcdsSchema = NoValues<4>;
using Dummy = NoValues<5>;
struct IdBuffer {
    std::uint8_t class_version = 0;
    std::vector<Handle> handles;
    friend bool operator==(const IdBuffer&, const IdBuffer&) = default;
};
struct Index {
    std::int32_t timestamp_day = 0, timestamp_ms = 0;
    friend bool operator==(const Index&, const Index&) = default;
};
struct LayerIndex {
    std::int32_t timestamp_day = 0, timestamp_ms = 0;
    std::vector<LayerIndexEntry> entries;
    friend bool operator==(const LayerIndex&, const LayerIndex&) = default;
};
using LongTransaction = NoValues<9>;
using ObjectPtr = NoValues<10>;
using PartialViewingFilter = NoValues<11>;
using TableGeometry = ::plotwerk::TableGeometry;
}  // namespace data_objects

// In the order of the kind numbers of the model's DataObject.
using DataObjectData =
    std::variant<data_objects::BreakPointRef, data_objects::BreakData, data_objects::CellStyleMap,
                 data_objects::AcdsRecord, data_objects::AcdsSchema, data_objects::Dummy, data_objects::IdBuffer,
                 data_objects::Index, data_objects::LayerIndex, data_objects::LongTransaction,
                 data_objects::ObjectPtr, data_objects::PartialViewingFilter, data_objects::TableGeometry>;


// ---- class-backed objects (the model's types) ----

namespace class_object {
using namespace ::plotwerk::objects::class_object;
}  // namespace class_object
using ::plotwerk::ClassObjectData;

// ---- fields, geographic data, visibility parameters ----

struct FieldChildValue {
    std::string key;
    CellValue value;
    friend bool operator==(const FieldChildValue&, const FieldChildValue&) = default;
};

struct GeoDataMeshPoint {
    Vector2 source{}, destination{};
    friend bool operator==(const GeoDataMeshPoint&, const GeoDataMeshPoint&) = default;
};

struct GeoDataMeshFace {
    std::int32_t first = 0, second = 0, third = 0;
    friend bool operator==(const GeoDataMeshFace&, const GeoDataMeshFace&) = default;
};

struct FieldData {
    std::string evaluator_id, field_code;
    std::string format;  // before R2007 only
    std::int32_t evaluation_option_flags = 0, filing_option_flags = 0, field_state_flags = 0;
    std::int32_t evaluation_status_flags = 0, evaluation_error_code = 0;
    std::string evaluation_error_message;
    CellValue value;
    std::string value_string;
    std::int32_t value_string_length = 0;
    std::vector<FieldChildValue> child_values;
    std::vector<Handle> child_fields, objects;
};

struct FieldListData {
    std::vector<Handle> fields;
    bool flag = false;
};

// The fields marked "version 1" are read only for the first object version.
struct GeoDataData {
    std::int32_t object_version = 0;
    Handle host_block{};
    std::int16_t coordinate_type = 0;
    Vector3 design_point{}, reference_point{};
    Vector3 third_point{};  // version 1
    double horizontal_unit_scale = 1, vertical_unit_scale = 1;
    std::int32_t horizontal_units = 0, vertical_units = 0;
    Vector3 up_direction{};
    Vector2 north_direction{};
    Vector3 scale_vector{1, 1, 0};  // version 1
    std::int32_t scale_estimation_method = 0;
    double user_scale_factor = 1;
    bool sea_level_correction = false;
    double sea_level_elevation = 0, coordinate_projection_radius = 0;
    std::string coordinate_system_definition, geo_rss_tag;
    std::string observation_from_tag, observation_to_tag, observation_coverage_tag;
    std::string first_extra_text, second_extra_text;  // version 1
    std::vector<GeoDataMeshPoint> mesh_points;
    std::vector<GeoDataMeshFace> mesh_faces;
    // Version 1, after the mesh, in read order.
    std::array<bool, 4> trailing_flags{};
    std::array<Vector2, 4> trailing_points{};
    std::array<std::int32_t, 2> trailing_longs{};
    std::array<double, 2> trailing_reals{};
};

}  // namespace plotwerk::io::dwg::object_reader
