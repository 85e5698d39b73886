#pragma once
// Reading and writing the named instance fields of recovered elements: an
// element reference keeps 0 in its first word and the element id in its
// second; readers take the first field of a name and kind unless they say
// otherwise.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"

namespace rvt::research::partition_schema_mvp {

using Fields = std::vector<std::pair<std::string, InstanceField>>;

inline InstanceField element_ref(std::uint32_t id) { return InstanceField::reference(std::uint64_t{id} << 32); }
inline InstanceField float8(double v) { return InstanceField::floating(v, 8); }
inline InstanceField signed8(std::int64_t v) { return InstanceField::integer(static_cast<std::uint64_t>(v), 8, true); }
// A list of 8-byte floats.
inline InstanceField floats(const std::vector<double>& values) {
    std::vector<InstanceField> items;
    items.reserve(values.size());
    for (const double v : values) items.push_back(float8(v));
    return InstanceField::list_of(std::move(items));
}

inline void push(Fields& fields, std::string_view name, InstanceField value) {
    fields.emplace_back(std::string(name), std::move(value));
}

// The first (or last) field of that name and kind.
const InstanceField* first_of(const Fields& fields, std::string_view name, InstanceField::Kind kind);
const InstanceField* last_of(const Fields& fields, std::string_view name, InstanceField::Kind kind);

// Whether a field of that name exists, whatever its kind.
bool has_field(const Fields& fields, std::string_view name);

std::optional<double> first_float(const Fields& fields, std::string_view name);
std::optional<std::uint32_t> first_ref_id(const Fields& fields, std::string_view name);

// Removes every field of these names, whatever its kind, keeping the order
// of the rest.
void remove_fields(Fields& fields, std::initializer_list<std::string_view> names);

}  // namespace rvt::research::partition_schema_mvp
