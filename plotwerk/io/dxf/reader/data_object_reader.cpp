// The small bookkeeping objects (break data, handle buffers, indexes, table
// geometry and the others that carry nothing but the common data): one
// record type whose kind is the type name; the groups are kept as read for
// writing back, except a table geometry's, which become its values.

#include <algorithm>

#include "plotwerk/io/dxf/reader/object_groups.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/table_geometry_groups.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

// In the order of DataObject::kind. The cell style map (kind 2) has a
// reader of its own.
constexpr std::string_view kDataObjectNames[] = {
    "BREAKPOINTREF", "BREAKDATA", "CELLSTYLEMAP",     "ACDSRECORD", "ACDSSCHEMA",
    "DUMMY",         "IDBUFFER",  "INDEX",            "LAYER_INDEX", "LONG_TRANSACTION",
    "OBJECT_PTR",    "PARTIAL_VIEWING_FILTER", "TABLEGEOMETRY",
};
constexpr std::size_t kCellStyleMapKind = 2;
constexpr std::uint8_t kTableGeometryKind = 12;

std::optional<std::uint8_t> data_object_kind(std::string_view name) noexcept {
    const auto it = std::ranges::find(kDataObjectNames, name);
    if (it == std::end(kDataObjectNames)) return std::nullopt;
    const auto kind = static_cast<std::size_t>(it - std::begin(kDataObjectNames));
    if (kind == kCellStyleMapKind) return std::nullopt;
    return static_cast<std::uint8_t>(kind);
}

}  // namespace

bool is_data_object_name(std::string_view name) noexcept { return data_object_kind(name).has_value(); }

DxfResult<DataObject> read_data_object(DxfStreamReader& stream, std::string_view type_name) {
    const std::uint8_t kind = data_object_kind(type_name).value_or(0);
    std::optional<TableGeometry> geometry;
    if (kind == kTableGeometryKind) geometry.emplace();
    auto common = collect_object_groups(stream, [&](const std::string&, DxfCodePair&& pair) {
        if (geometry) take_table_geometry_group(*geometry, pair);
    });
    if (!common) return std::unexpected(std::move(common.error()));
    DataObject o;
    set_common(o, *common);
    o.kind = kind;
    o.data.class_name = std::string(type_name);
    if (geometry) {
        // The values are what the writers put back.
        o.table_geometry = std::move(geometry);
        o.data.pairs.clear();
    }
    return o;
}

}  // namespace plotwerk::io::dxf::reader
