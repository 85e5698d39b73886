#pragma once
// The decoder of the class-backed objects: records that carry no fixed
// type code and are known by the DXF name of their class (backgrounds, the
// sun and sun studies, light lists, section managers and settings, detail
// and section view styles, layer filters, persistent-subentity managers,
// partial-viewing indexes, map images, motion, curve and point paths,
// device properties, coordination-model definitions, render settings and
// environments, view representations, point-cloud definitions and colour
// maps, data tables and links, context-data managers and the objects that
// carry only a class version).

#include <optional>
#include <string_view>

#include "plotwerk/error.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_bodies.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::class_object {

// The body of a record of that class, read after the common object data.
// The name is compared whole after upper-casing; a name it does not
// decode ("SPATIAL_INDEX" among them) gives none and reads nothing.
// Problems become the reader's sticky error.
std::optional<ClassObjectData> read_class_object_data(DwgMergedReader& r, std::string_view class_name,
                                                      DwgVersion dwg, DxfVersion dxf);

// Whether read_class_object_data decodes records of that class.
bool is_decoded_class_object_name(std::string_view class_name);

// Whether a record of that class can give none after reading part of its
// body (a data table whose cells cannot fit or with a column of an unknown
// kind): the reader has then moved and the caller says so.
bool class_object_may_read_partly(std::string_view class_name);

// The DXF name the kind is written under ("RAPIDRTRENDERENVIRONMENT" for
// the image-based background, "ACDBDETAILVIEWSTYLE" for the detail view
// style, ...).
std::string_view class_object_dxf_name(const ClassObjectData& d) noexcept;

// Whether a data table can be written: a row count that is not negative,
// every column of a known cell type (1 to 5) with one value per row.
DxfResult<void> validate_data_table(const DataTable& table);

}  // namespace plotwerk::io::dwg::object_reader::class_object
