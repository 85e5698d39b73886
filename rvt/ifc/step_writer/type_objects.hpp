#pragma once
// Type objects (one per Revit type of the typed occurrences), space types,
// the written names of products and enumeration tokens.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/ifc/model.hpp"

namespace rvt::ifc::step_writer {

struct TypeObject {
    std::string class_text;
    std::string name_text;
    std::string tag_text;
    std::vector<entities::PropertySet> property_sets;
    std::vector<entities::EntityIndex> occurrences;
    std::string trailing_attributes;
    std::string predefined_type_token;
    std::optional<std::string> own_global_id;
    std::uint32_t type_id = 0;
    std::uint32_t lowest_occurrence_tag = 0xFFFFFFFFu;
};

// (type objects, space types), each in order of creation.
std::pair<std::vector<TypeObject>, std::vector<TypeObject>> type_objects(const IfcModel& model);

// The Name and LongName of a product; spaces are named by their number.
std::pair<std::string, std::optional<std::string>> written_names(std::string_view class_name, const std::string& name,
                                                                 const std::optional<std::string>& tag,
                                                                 const entities::PropertySet* set);

// The enumeration token of a free text: trimmed, ASCII upper-cased, a
// letter then letters, digits or "_"; nothing otherwise.
std::optional<std::string> step_enum_token(std::string_view text);

bool predefined_type_left_out(std::string_view class_name, std::optional<std::uint32_t> release_year);

// The value of the first property of that name that holds a Text, or nullptr.
const std::string* first_text(const entities::PropertySet* set, std::string_view name);

// The element id a tag holds: an unsigned 32-bit decimal, "+" allowed.
std::optional<std::uint32_t> element_id_of(const std::optional<std::string>& tag);

}  // namespace rvt::ifc::step_writer
