#pragma once
// The line styles taken over from DGN files (the definition and the five
// component classes), read first as registered-class objects whose pairs
// are typed properties; the properties a field knows are then taken out of
// the list and decoded, and the rest stay for the writers to put back.

#include <deque>
#include <string_view>
#include <vector>

#include "plotwerk/io/dxf/reader/stream_reader.hpp"
#include "plotwerk/objects/object.hpp"

namespace plotwerk::io::dxf::reader {

using objects::semantic_property::SemanticProperty;
using objects::semantic_property::SemanticPropertyValue;

// Whether the upper-cased name is one of the six line-style classes.
bool is_dgn_line_style_name(std::string_view name);

// Removes every property of the marker (exact bytes) and code, giving their
// values in file order; the others keep their order.
std::deque<SemanticPropertyValue> take_all_dgn_properties(std::vector<SemanticProperty>& properties,
                                                          std::string_view marker, std::int32_t code);

// The stroke pattern of a stroke-pattern or internal component, taken from
// the properties of its marker.
objects::dgn_linestyle::DgnLsStrokePattern read_dgn_stroke_pattern_dxf(
    std::vector<SemanticProperty>& properties, std::string_view marker);

// One line-style object after its code-0 pair, up to the next code-0 pair
// (pushed back); only a failed pair read fails.
DxfResult<DgnLineStyleObject> read_dgn_line_style_object(DxfStreamReader& stream, std::string_view type_name);

}  // namespace plotwerk::io::dxf::reader
