/*
 * Converts between 16 bytes and 22 characters of text, carrying the 128-bit number as two 64-bit
 * halves, hi and lo. Compression cuts digits out of the halves from the top down, and expansion
 * shifts them back in in the same order, so each undoes the other. The hashed id is an MD5 digest
 * with its bytes reordered, sent through the same compression.
 */
#include "support/ifc_guid.hpp"

#include "support/hash.hpp"

namespace support::ifc_guid {

std::string compress_ifc_guid(const std::array<std::uint8_t, 16>& bytes) {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    for (int i = 0; i < 8; ++i) hi = (hi << 8) | bytes[static_cast<std::size_t>(i)];
    for (int i = 8; i < 16; ++i) lo = (lo << 8) | bytes[static_cast<std::size_t>(i)];
    // Digit i (0..21) holds bits [126 - 6i, 132 - 6i) of the number; digit 0
    // only the top two.
    auto bits_at = [&](int shift, int width) -> unsigned {
        const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
        std::uint64_t v = 0;
        if (shift >= 64) {
            v = hi >> (shift - 64);
        } else if (shift + width <= 64) {
            v = lo >> shift;
        } else {
            // The digit straddles the halves. This happens for digit 11, at shift 60: its low 4
            // bits come from the top of lo and its high 2 from the bottom of hi. Shift 0 is caught
            // by the branch before, so hi is never shifted by 64, which would be undefined.
            v = (lo >> shift) | (hi << (64 - shift));
        }
        return static_cast<unsigned>(v & mask);
    };
    std::string out(22, '0');
    out[0] = kIfcGuidAlphabet[bits_at(126, 2)];
    for (int i = 1; i < 22; ++i) {
        out[static_cast<std::size_t>(i)] = kIfcGuidAlphabet[bits_at(126 - 6 * i, 6)];
    }
    return out;
}

std::string hashed_global_id(std::string_view text) {
    const support::hash::Md5Digest d = support::hash::md5(text);
    const std::array<std::uint8_t, 16> guid = {d[3], d[2], d[1], d[0], d[5], d[4], d[7], d[6],
                                               d[8], d[9], d[10], d[11], d[12], d[13], d[14], d[15]};
    return compress_ifc_guid(guid);
}

std::optional<std::array<std::uint8_t, 16>> expand_ifc_guid(std::string_view text) {
    if (text.size() != 22) return std::nullopt;
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto digit = kIfcGuidAlphabet.find(text[k]);
        // 2 + 21 * 6 is exactly 128 bits, so a first digit of 4 or more would not fit.
        if (digit == std::string_view::npos || (k == 0 && digit >= 4)) return std::nullopt;
        const unsigned width = k == 0 ? 2 : 6;
        // hi goes first, because it takes the top bits of lo that the next line shifts out.
        hi = (hi << width) | (lo >> (64 - width));
        lo = (lo << width) | digit;
    }
    std::array<std::uint8_t, 16> out{};
    for (int k = 0; k < 8; ++k) {
        out[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(hi >> (56 - 8 * k));
        out[static_cast<std::size_t>(8 + k)] = static_cast<std::uint8_t>(lo >> (56 - 8 * k));
    }
    return out;
}

}  // namespace support::ifc_guid
