#pragma once
// The decoder of the small data objects known by their class name: id
// buffers, indexes and layer indexes, break data, table geometry,
// cell-style maps and the kinds without a body.

#include <optional>
#include <string_view>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_bodies.hpp"
#include "plotwerk/objects/stub_objects.hpp"

namespace plotwerk::io::dwg::object_reader::data_objects {

// The body of a record of that class (any letter case), read after the
// common object data; none, having read nothing, for a name that is not a
// data object read from DWG ("DUMMY" and "OBJECT_PTR" included). Problems
// become the reader's sticky error.
std::optional<DataObjectData> read_data_object_data(DwgMergedReader& r, std::string_view class_name);

// The values of a data object kept as its DXF groups (its type name in
// data.class_name), read as the DXF reader reads them, or a table
// geometry's own values when it holds them; none for a name that is not a
// data object.
std::optional<DataObjectData> data_object_from_groups(const DataObject& object);

// The DXF name of a kind: "BREAKPOINTREF" ... "TABLEGEOMETRY".
// Whether a class name (any letter case) is one of them.
bool is_data_object_name(std::string_view class_name);
std::string_view data_object_dxf_name(const DataObjectData& d) noexcept;

}  // namespace plotwerk::io::dwg::object_reader::data_objects
