#include "plotwerk/io/dxf/writer/encode.hpp"

#include <charconv>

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
    auto [end, ec] = std::to_chars(out, out + 16, handle.value, 16);
    (void)ec;
    auto n = static_cast<std::size_t>(end - out);
    for (std::size_t i = 0; i < n; ++i)
        if (out[i] >= 'a' && out[i] <= 'f') out[i] = static_cast<char>(out[i] - 'a' + 'A');
    return n;
}

}  // namespace plotwerk::io::dxf::writer
