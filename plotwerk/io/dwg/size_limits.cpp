/*
 * Converts a signed size to unsigned once it is known to lie within inclusive limits.
 */
#include "plotwerk/io/dwg/size_limits.hpp"

#include <utility>

namespace plotwerk::io::dwg::size_limits {

DxfResult<std::uint64_t> size_from_file(std::string_view label, std::int64_t value, std::uint64_t low,
                                        std::uint64_t high) {
    // These compare by true value; a plain < would convert -1 to 2^64 - 1 first.
    if (std::cmp_less(value, low) || std::cmp_greater(value, high)) {
        return std::unexpected(DxfError::invalid_format(
            fmt::format("{} {} is outside the accepted range {}..={} bytes", label, value, low, high)));
    }
    return static_cast<std::uint64_t>(value);
}

}  // namespace plotwerk::io::dwg::size_limits
