/*
 * Converts bytes to base64 text and back by regrouping bits: three bytes make four six-bit indexes
 * into one alphabet string. The decoder uses a reverse table built from that same string at
 * compile time, so the two directions cannot disagree. Neither function keeps state between calls.
 */
#include "quicklook/orrin_io/base64.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace orrin {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Six-bit values end at 63, so 0xFF cannot be mistaken for one.
constexpr std::uint8_t kNotAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> make_values() {
    std::array<std::uint8_t, 256> values{};
    for (auto& v : values) v = kNotAlphabet;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return values;
}
constexpr auto kValues = make_values();

constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string base64Encode(std::span<const std::byte> bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = std::to_integer<std::uint32_t>(bytes[i]) << 16 |
                                    std::to_integer<std::uint32_t>(bytes[i + 1]) << 8 |
                                    std::to_integer<std::uint32_t>(bytes[i + 2]);
        out.push_back(kAlphabet[group >> 18 & 63]);
        out.push_back(kAlphabet[group >> 12 & 63]);
        out.push_back(kAlphabet[group >> 6 & 63]);
        out.push_back(kAlphabet[group & 63]);
    }
    const std::size_t left = bytes.size() - i;
    if (left > 0) {
        // Missing bytes count as zero bits. The single byte 0x4D splits into 19 and 16 and becomes
        // "TQ=="; 0x4D 0x61 becomes "TWE=".
        std::uint32_t group = std::to_integer<std::uint32_t>(bytes[i]) << 16;
        if (left == 2) group |= std::to_integer<std::uint32_t>(bytes[i + 1]) << 8;
        out.push_back(kAlphabet[group >> 18 & 63]);
        out.push_back(kAlphabet[group >> 12 & 63]);
        out.push_back(left == 2 ? kAlphabet[group >> 6 & 63] : '=');
        out.push_back('=');
    }
    return out;
}

std::expected<std::vector<std::byte>, Error> base64Decode(std::string_view text, std::size_t limit) {
    std::vector<std::byte> out;
    // Bounded by what the text can hold, never by the caller's limit alone.
    out.reserve(std::min(limit, text.size() / 4 * 3 + 3));
    std::uint32_t bits = 0;
    int held = 0;
    bool padding = false;
    for (const char c : text) {
        if (is_space(c)) continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
        const std::uint8_t v = kValues[static_cast<unsigned char>(c)];
        if (v == kNotAlphabet || padding) return std::unexpected(Error{"not base64"});
        // No more than 12 bits are ever pending, so the mask only discards bits already written
        // out. For "TQ", bits is 0x4D0 with 12 held: 0x4D is written and four bits remain, which
        // are dropped at the end.
        bits = (bits << 6 | v) & 0xFFFFFF;
        held += 6;
        if (held >= 8) {
            held -= 8;
            // Checked before the push, so output of exactly the limit still succeeds.
            if (out.size() >= limit) return std::unexpected(Error{"too large"});
            out.push_back(static_cast<std::byte>(bits >> held & 0xFF));
        }
    }
    return out;
}

}  // namespace orrin
