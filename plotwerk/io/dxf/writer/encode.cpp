#include "plotwerk/io/dxf/writer/encode.hpp"

#include <bit>
#include <cstdint>

namespace plotwerk::io::dxf::writer {

DxfResult<void> append_encoded(DxfSink& sink, const std::optional<LegacyEncoding>& encoding, std::string_view text) {
    if (encoding) {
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
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            scratch.push_back(c);
        }
    }
    return scratch;
}

std::size_t format_handle_hex(Handle handle, char* out) noexcept {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    const std::uint64_t v = handle.value;
    // One digit per four bits, the null handle's one "0" included.
    const auto n = static_cast<std::size_t>((64 - std::countl_zero(v | 1) + 3) / 4);
    for (std::size_t i = 0; i < n; ++i) out[i] = kHexDigits[(v >> (4 * (n - 1 - i))) & 15];
    return n;
}

}  // namespace plotwerk::io::dxf::writer
