#pragma once
// The DXF groups of a DGN line-style definition or component from its
// values, in the form an object kept as read carries them (everything after
// its handle and owner): the record a drawing read from DWG writes, and the
// one written for an object that holds only its values.

#include <optional>
#include <string_view>
#include <vector>

#include "plotwerk/objects/dgn_linestyle.hpp"
#include "plotwerk/objects/stub_objects.hpp"

namespace plotwerk::io::dxf::writer {

PreservedPairs dgn_line_style_groups(const objects::dgn_linestyle::DgnLineStyleData& body,
                                     const std::vector<Handle>& reactors, const std::optional<Handle>& xdictionary);
// "LSDEFINITION", or the component's record name by its kind.
std::string_view dgn_line_style_record_name(const objects::dgn_linestyle::DgnLineStyleData& body);

}  // namespace plotwerk::io::dxf::writer
