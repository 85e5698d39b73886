#pragma once
// Which IFC4 entity an exported Revit element becomes and which predefined
// type it carries: the category map, the "Export to IFC As" overrides with
// their category restrictions, and the predefined-type value lists. Every
// lookup is pure and answers with a row of a static table or nothing.

#include <cstdint>
#include <optional>
#include <string_view>

namespace rvt::ifc::category_map {

struct CategoryEntry {
    std::string_view category;  // Revit category, or an "Export to IFC As" value
    std::string_view ifc_class;  // upper-case IFC entity name
    std::optional<std::string_view> predefined_type;
    bool operator==(const CategoryEntry&) const = default;
};

inline constexpr CategoryEntry kFoundationSlab{"StructuralFoundation", "IFCSLAB", "BASESLAB"};
inline constexpr CategoryEntry kHorizontalBracingMember{"StructuralFraming", "IFCMEMBER", std::nullopt};
inline constexpr CategoryEntry kHorizontalBracingBrace{"StructuralFraming", "IFCMEMBER", "BRACE"};

// The first row of the category map whose category is exactly the given one.
std::optional<CategoryEntry> category_row(std::string_view category);

std::optional<CategoryEntry> lookup_for_record(std::string_view category, std::optional<std::string_view> revit_class,
                                               std::optional<std::uint64_t> structural_usage);
std::optional<CategoryEntry> lookup_export_override_for(std::string_view value, std::string_view category);
bool export_value_ignored(std::string_view value, std::string_view category);
std::optional<std::string_view> predefined_type_for(std::string_view ifc_class, std::string_view value);
std::optional<std::string_view> override_predefined_type_for(std::string_view ifc_class, std::string_view value);
std::optional<std::string_view> space_predefined_type_for(std::string_view value);

}  // namespace rvt::ifc::category_map
