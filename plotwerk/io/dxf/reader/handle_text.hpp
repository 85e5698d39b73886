#pragma once
// Handle texts that some entity codes give without surrounding white space.

#include <optional>
#include <string_view>

#include "plotwerk/dxf_code.hpp"

namespace plotwerk::io::dxf::reader {

// The text as a hexadecimal handle by the usual handle rules, except that
// white space around it is not trimmed: such a text gives nothing.
inline std::optional<Handle> untrimmed_handle(std::string_view text) noexcept {
    if (trim_white_space(text).size() != text.size()) return std::nullopt;
    return parse_handle_text(text);
}

}  // namespace plotwerk::io::dxf::reader
