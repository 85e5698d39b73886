#pragma once
// Partition numbers: the decimal number at the end of a partition stream's
// name, used to order partition streams.

#include <cstdint>
#include <optional>
#include <string_view>

namespace rvt {

// "Partitions/5" and "Partitions/+5" give 5; a sign "-", other characters,
// no digits or a value over 4294967295 give nothing.
std::optional<std::uint32_t> partition_number(std::string_view name);

}  // namespace rvt
