#pragma once
// The decoder of the line styles a drawing took over from DGN files: one
// definition object per line style and the component objects (symbol,
// compound, stroke pattern, point and internal components) that the
// definition and each other refer to by handle. Numbers whose meaning the
// format does not show keep neutral names and are kept as read.

#include <cstdint>
#include <optional>
#include <string_view>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/objects/dgn_linestyle.hpp"

namespace plotwerk::io::dwg::object_reader::dgn_linestyle {

// The model's line-style types, under the names the reader uses.
using namespace plotwerk::objects::dgn_linestyle;

// Whether the class name (any letter case) is one of the six line-style
// classes.
bool is_dgn_line_style_name(std::string_view class_name);

// The body of a record of one of those classes, read after the common
// object data. None, reading nothing, for another name; none after the
// common head for a component whose type code is not 1, 2, 3, 4 or 6.
// Problems become the reader's sticky error.
std::optional<DgnLineStyleData> read_dgn_line_style_data(DwgMergedReader& r, std::string_view class_name);

DgnLsStrokePattern read_stroke_pattern(DwgMergedReader& r);

// The class name a component kind is written under.
std::string_view dgn_component_class_name(std::uint8_t kind) noexcept;

// The components a component refers to: a symbol's one handle, a
// compound's entries in order, a point's stroke component then its
// symbols; none for stroke patterns and internal components.
std::vector<Handle> component_references(const DgnLsComponentData& data);

}  // namespace plotwerk::io::dwg::object_reader::dgn_linestyle
