// The small bookkeeping objects (break data, handle buffers, indexes, table
// geometry and the others that carry nothing but the common data): one
// record type whose kind is the type name; the groups are kept as read for
// writing back.

#include <algorithm>

#include "plotwerk/io/dxf/reader/object_groups.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"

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
    auto common = collect_object_groups(stream, [](const std::string&, DxfCodePair&&) {});
    if (!common) return std::unexpected(std::move(common.error()));
    DataObject o;
    set_common(o, *common);
    o.kind = data_object_kind(type_name).value_or(0);
    o.data.class_name = std::string(type_name);
    return o;
}

}  // namespace plotwerk::io::dxf::reader
