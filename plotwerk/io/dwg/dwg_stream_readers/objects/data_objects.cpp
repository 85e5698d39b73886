/*
 * Decodes the body of a small data object by its class name and maps a decoded value back to that
 * name. Names are upper-cased first, then compared with fixed spellings. Kinds with a body go
 * through data_object_walk, except the cell-style map, which reads its list itself; kinds without
 * a body return an empty value. The reader must already stand after the record's common data.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/objects/data_objects.hpp"

#include <algorithm>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/style_objects.hpp"
#include "plotwerk/io/dwg/data_object_walk.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader::data_objects {
namespace {

namespace d = data_objects;

// A body read by its walk.
template <typename T>
DataObjectData walked(DwgMergedReader& r) {
    return objects::read_walked<T>(r, [](auto& io, auto& body) { data_object_walk::walk(io, body); });
}

}  // namespace

namespace {

// data_object_dxf_name looks names up by variant index, so the order must be that of the
// alternatives of DataObjectData. The assertion below compares the number alone: two swapped names
// would still compile.
constexpr std::string_view kNames[] = {
    "BREAKPOINTREF", "BREAKDATA",  "CELLSTYLEMAP",     "ACDSRECORD", "ACDSSCHEMA",
    "DUMMY",         "IDBUFFER",   "INDEX",            "LAYER_INDEX", "LONG_TRANSACTION",
    "OBJECT_PTR",    "PARTIAL_VIEWING_FILTER", "TABLEGEOMETRY",
};
static_assert(std::size(kNames) == std::variant_size_v<DataObjectData>);

}  // namespace

std::string_view data_object_dxf_name(const DataObjectData& d) noexcept { return kNames[d.index()]; }

// True for DUMMY and OBJECT_PTR too, so a true result does not promise that read_data_object_data
// returns a value.
bool is_data_object_name(std::string_view class_name) {
    const std::string name = support::text::to_upper(class_name);
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

std::optional<DataObjectData> read_data_object_data(DwgMergedReader& r, std::string_view class_name) {
    const std::string name = support::text::to_upper(class_name);
    if (name == "INDEX") return walked<d::Index>(r);
    if (name == "IDBUFFER") return walked<d::IdBuffer>(r);
    if (name == "BREAKDATA") return walked<d::BreakData>(r);
    // A kind without a body leaves the reader where it stood.
    if (name == "ACDSRECORD") return d::AcdsRecord{};
    if (name == "ACDSSCHEMA") return d::AcdsSchema{};
    if (name == "BREAKPOINTREF") return d::BreakPointRef{};
    if (name == "LONG_TRANSACTION") return d::LongTransaction{};
    if (name == "PARTIAL_VIEWING_FILTER") return d::PartialViewingFilter{};
    if (name == "LAYER_INDEX") return walked<d::LayerIndex>(r);
    // The cell styles keep a reader of their own, which takes what a row
    // style keeps; the writer writes each as a row's named style.
    if (name == "CELLSTYLEMAP") {
        d::CellStyleMap c;
        objects::read_list(r, [&] { c.styles.push_back(objects::read_named_table_cell_style(r, true)); });
        return c;
    }
    if (name == "TABLEGEOMETRY") return walked<d::TableGeometry>(r);
    return std::nullopt;
}

}  // namespace plotwerk::io::dwg::object_reader::data_objects
