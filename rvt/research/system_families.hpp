#pragma once
// The built-in (system) families of types. A Revit file names its types but
// not the families that walls, floors, roofs, ceilings, railings and the
// like belong to: a wall type does not say that it is a "Basic Wall". The
// family follows from the element's class and from whether its type is built
// of compound layers, and is spelled as the file's locale spells it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/elements.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::system_families {

// The system family of an element of the class (compared exactly), given
// whether its type has compound layers; none for other classes and for a
// wall, roof, ceiling or curtain panel without layers.
std::optional<std::string_view> system_family(std::string_view class_name, bool layered);

// The family name as a file of that locale spells it: three families have
// Brazilian Portuguese names in "PTB" files; every other name is kept.
std::string_view localized_system_family(std::string_view family, const std::optional<std::string>& locale);

// Gives every element that carries a type name and no family name its
// system family ("m_family_name", then "m_family_name_source"). Types count
// as layered when an element of theirs carries its layers or when the
// type-layer scan finds their compound structure. Failures of the element
// table, the scans or BasicFileInfo only leave out what needed them.
void attach_system_family_names(RevitFile& file, std::uint32_t release,
                                std::span<std::vector<DecodedElement>* const> groups);

}  // namespace rvt::research::system_families
