/*
 * Turns text and handles into the bytes that the pair encoders write. Text goes to the sink either
 * unchanged or converted to a legacy code page, and line breaks can be replaced beforehand through
 * a scratch buffer the caller owns. Handles are formatted into a caller's buffer without
 * allocation.
 */
#include "plotwerk/io/dxf/writer/encode.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace plotwerk::io::dxf::writer {

DxfResult<void> append_encoded(DxfSink& sink, const std::optional<LegacyEncoding>& encoding, std::string_view text) {
    if (encoding) {
        // The first byte of 0x80 or above converts the whole text once; pure ASCII falls through
        // without a copy.
        for (char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                std::vector<std::uint8_t> bytes = encode_legacy_string(text, *encoding);
                return sink.append(bytes);
            }
        }
    }
    return sink.append(text);
}

std::string_view paragraph_breaks(std::string_view text, std::string& scratch) {
    if (text.find_first_of("\r\n") == std::string_view::npos) return text;
    scratch.clear();
    scratch.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            scratch.append("\\P");
            // Skips the LF of a CR LF, so the pair gives one \P, not two.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            scratch.push_back(c);
        }
    }
    return scratch;
}

std::size_t format_handle_hex(Handle handle, char* out) noexcept {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    // The two digits of each byte.
    static constexpr auto kHexPairs = [] {
        std::array<char, 512> t{};
        for (std::size_t b = 0; b < 256; ++b) {
            t[2 * b] = kHexDigits[b >> 4];
            t[2 * b + 1] = kHexDigits[b & 15];
        }
        return t;
    }();
    std::uint64_t v = handle.value;
    // One digit per four bits, the null handle's one "0" included; written
    // from the last, a byte at a time.
    const auto n = static_cast<std::size_t>((64 - std::countl_zero(v | 1) + 3) / 4);
    // For 0x1A3, n is 3: the loop puts "A3" at out + 1, and the odd digit "1" goes to out[0].
    std::size_t end = n;
    for (; end >= 2; end -= 2, v >>= 8) std::memcpy(out + end - 2, kHexPairs.data() + 2 * (v & 0xFF), 2);
    if (end == 1) out[0] = kHexDigits[v & 15];
    return n;
}

}  // namespace plotwerk::io::dxf::writer
