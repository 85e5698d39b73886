#pragma once
// Range checks for sizes read from a DWG file, done before any use.

#include <cstdint>
#include <string_view>

#include "plotwerk/error.hpp"

namespace plotwerk::io::dwg::size_limits {

// The value as a size when low <= value <= high; otherwise InvalidFormat
// "{label} {value} is outside the accepted range {low}..={high} bytes".
DxfResult<std::uint64_t> size_from_file(std::string_view label, std::int64_t value, std::uint64_t low,
                                        std::uint64_t high);

}  // namespace plotwerk::io::dwg::size_limits
