#pragma once
// Small readers that pull element ids and coordinate triples out of decoded
// native values.

#include <array>
#include <cstdint>
#include <optional>

#include "rvt/research/graph_value.hpp"

namespace rvt::research::native_json {

using graph_value::Fv;

std::optional<std::uint64_t> element_id(const Fv& value) noexcept;
std::optional<std::int64_t> element_id_i64(const Fv& value) noexcept;
std::optional<std::int64_t> identifier_i64(const Fv& value) noexcept;
std::optional<std::array<double, 3>> finite_triple(const Fv& value) noexcept;

}  // namespace rvt::research::native_json
