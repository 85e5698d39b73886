#pragma once
// Named instance fields read back by exact name and kind. A field of the
// right name and another kind counts as absent; where a name repeats, the
// first field of the expected kind counts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"

namespace rvt::ifc::mapping {

using Fields = std::span<const std::pair<std::string, InstanceField>>;

inline Fields fields_of(const DecodedElement& e) { return e.fields; }

// Whether a field of that name exists, of any kind.
bool has_field(Fields fields, std::string_view name);
// The first field of that name, of any kind.
const InstanceField* first_named(Fields fields, std::string_view name);
const InstanceField* first_of_kind(Fields fields, std::string_view name, InstanceField::Kind kind);

std::optional<std::string_view> text_field(Fields fields, std::string_view name);
std::optional<double> float_field(Fields fields, std::string_view name);
std::optional<bool> bool_field(Fields fields, std::string_view name);
std::optional<std::int64_t> integer_field(Fields fields, std::string_view name);
std::optional<std::uint32_t> id_field(Fields fields, std::string_view name);
const std::vector<InstanceField>* list_field(Fields fields, std::string_view name);

// Whether any boolean field of that name is true.
bool any_bool_true(Fields fields, std::string_view name);

// The value of an integer field as a signed 64-bit number (none for an
// unsigned value above its range), and of a float field.
std::optional<std::int64_t> integer_value(const InstanceField& f);
std::optional<double> float_value(const InstanceField& f);

// The floats of all the named fields, or none when one is missing.
template <std::size_t N>
std::optional<std::array<double, N>> floats_named(Fields fields, const std::array<std::string_view, N>& names) {
    std::array<double, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto v = float_field(fields, names[i]);
        if (!v) return std::nullopt;
        out[i] = *v;
    }
    return out;
}

// A list of exactly n floats.
std::optional<std::vector<double>> float_list(const InstanceField& f, std::size_t n);
// A list whose items are all floats, of any length.
std::optional<std::vector<double>> floats_of(const InstanceField& f);

}  // namespace rvt::ifc::mapping
