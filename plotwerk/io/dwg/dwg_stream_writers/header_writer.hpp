#pragma once
// Writes the header variables section. So far: the envelope step.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::dwg_stream_writers::header_writer {

// The variable data in the header section's envelope.
std::vector<std::byte> wrap_with_sentinels_and_crc(DxfVersion version, std::uint8_t maintenance_version,
                                                   std::span<const std::byte> data);

}  // namespace plotwerk::io::dwg::dwg_stream_writers::header_writer
