#pragma once
// Wraps header or classes section data in its envelope: start sentinel,
// size (and from AC1024 with a late maintenance release, or AC1032, a zero
// high half), the data, the CRC-16 over size fields and data (low byte
// first), the end sentinel and, from AC1018 on, eight zero bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/section_envelope.hpp"

namespace plotwerk::io::dwg {

std::vector<std::byte> wrap_section(const SectionSentinel& start, const SectionSentinel& end, DxfVersion version,
                                    std::uint8_t maintenance_version, std::span<const std::byte> data);

}  // namespace plotwerk::io::dwg
