/*
 * Computes the scrambling sequence at compile time with a linear congruential generator and masks
 * data in place by XOR.
 */
#include "plotwerk/io/dwg/checksum.hpp"

#include <algorithm>

namespace plotwerk::io::dwg::checksum {
namespace {

constexpr std::uint32_t kPageMaskConstant = 0x4164536B;

constexpr std::array<std::byte, 256> make_sequence() {
    std::array<std::byte, 256> s{};
    std::uint32_t state = 1;
    for (auto& b : s) {
        // Unsigned arithmetic wraps modulo 2^32 by design. The first state is 0x29E2C0, whose bits
        // 16 to 23 give the byte 0x29.
        state = state * 0x343FDu + 0x269EC3u;
        b = static_cast<std::byte>((state >> 16) & 0xFF);
    }
    return s;
}

constexpr auto kSequence = make_sequence();

}  // namespace

const std::array<std::byte, 256>& magic_sequence() noexcept { return kSequence; }

void apply_mask(std::span<std::byte> bytes, std::size_t length, std::uint64_t file_address) noexcept {
    const std::size_t n = std::min(length, bytes.size());
    // Addresses that differ only above bit 31 share a mask.
    const std::uint32_t mask = kPageMaskConstant ^ static_cast<std::uint32_t>(file_address);
    for (std::size_t i = 0; i + 4 <= n; i += 4) {
        for (std::size_t k = 0; k < 4; ++k)
            bytes[i + k] ^= static_cast<std::byte>((mask >> (8 * k)) & 0xFF);
    }
}

}  // namespace plotwerk::io::dwg::checksum
