#pragma once
// The values all elements of one Revit type share (fire rating,
// manufacturer, load bearing, stair values), gathered per (type id, IFC type
// class) while the elements are mapped, and the property sets of the type
// objects they become. A type whose elements disagree gets none.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/ifc/entities.hpp"

namespace rvt::ifc::mapping {

struct TypeCommon {
    std::optional<double> nosing_length;
    std::optional<std::string> fire_rating;
    std::optional<std::string> manufacturer;
    bool has_riser_count = false;
    std::optional<bool> load_bearing;
    bool operator==(const TypeCommon&) const = default;

    std::vector<entities::PropertySet> into_sets(std::string_view type_class) &&;
};

// (type id, type class) -> the shared values, or none once they disagree.
using TypeCommonMap = std::map<std::pair<std::uint32_t, std::string>, std::optional<TypeCommon>>;

// The standard common set of an IFC class ("Pset_WallCommon" for "IFCWALL").
std::optional<std::string_view> is_external_set(std::string_view ifc_class);

void record_type_common(TypeCommonMap& map, std::string_view ifc_class, const DecodedElement& e);

}  // namespace rvt::ifc::mapping
