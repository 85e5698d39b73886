#pragma once
// The extensible-storage schemas a document declares, keyed by schema GUID
// text, with their fields.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace rvt::research::native_extensible_storage {

struct Field {
    std::string name;
    std::string type_name;
    std::optional<std::string> subschema_guid;  // absent when the stored GUID is all zero
    std::optional<std::string> spec_type_id;    // absent when the stored text is empty
    nlohmann::json raw;
    std::uint32_t index = 0;
    std::int32_t container_type = 0;
};

struct Schema {
    std::string guid;
    std::string name;
    std::vector<Field> fields;
    nlohmann::json raw;
};

using Catalog = std::map<std::string, Schema>;

}  // namespace rvt::research::native_extensible_storage
