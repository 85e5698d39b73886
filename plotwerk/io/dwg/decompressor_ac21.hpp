#pragma once
// Decoder of the R2007 LZ variant. It stays inside both buffers: reads past
// the compressed range count as zero and end decoding, writes past the
// output are dropped.

#include <cstddef>
#include <cstdint>
#include <span>

namespace plotwerk::io::dwg {

// Decodes source[start .. start + compressed_length) into output (which the
// caller zero-fills and sizes).
void decompress_ac21_inner(std::span<const std::byte> source, std::size_t start, std::size_t compressed_length,
                           std::span<std::byte> output);

// Copies a remainder of n (1..31) literal bytes in the codec's order.
void copy_n_reordered(std::span<const std::byte> source, std::size_t position, std::span<std::byte> output,
                      std::size_t output_position, std::size_t n);

}  // namespace plotwerk::io::dwg
