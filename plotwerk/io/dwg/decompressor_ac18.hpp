#pragma once
// Decoder of the byte-oriented LZ77 variant that compresses R2004-style
// pages. It never fails: damaged input yields fewer (or wrong) bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace plotwerk::io::dwg {

// Decodes data[0..compressed_length) into at most expected_size bytes.
std::vector<std::byte> decompress_ac18(std::span<const std::byte> data, std::size_t compressed_length,
                                       std::size_t expected_size);

}  // namespace plotwerk::io::dwg
