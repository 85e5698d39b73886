#pragma once
// Scrambling of the R2004-style container: the 256-byte pseudo-random
// sequence (inner-header scrambling, fill bytes, the file header's tail) and
// the page-header mask.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace plotwerk::io::dwg::checksum {

// The format's fixed 256-byte sequence.
const std::array<std::byte, 256>& magic_sequence() noexcept;

// XORs each complete 32-bit little-endian word of bytes[0..length) with the
// page mask for the given file address; bytes after the last whole word stay.
// Masking and unmasking are the same operation.
void apply_mask(std::span<std::byte> bytes, std::size_t length, std::uint64_t file_address) noexcept;

}  // namespace plotwerk::io::dwg::checksum
