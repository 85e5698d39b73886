#pragma once
// Handle texts of entity and object codes.

#include <optional>
#include <string_view>

#include "plotwerk/dxf_code.hpp"

namespace plotwerk::io::dxf::reader {

// The text as a hexadecimal handle by the usual handle rules: white space
// around the digits is trimmed, as around every value.
inline std::optional<Handle> handle_value(std::string_view text) noexcept { return parse_handle_text(text); }

}  // namespace plotwerk::io::dxf::reader
