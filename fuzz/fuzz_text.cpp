// Decodes arbitrary bytes as UTF-8 and UTF-16LE, strictly and lossily, and
// runs the text operations on the result: every produced text must be valid
// UTF-8, and strict decoding must agree with validation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "support/text.hpp"

namespace text = support::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    std::string_view raw(reinterpret_cast<const char*>(data), size);

    const std::string lossy = text::utf8_lossy(raw);
    if (!text::is_valid_utf8(lossy)) std::abort();
    const auto strict = text::utf8_strict(bytes);
    if (strict.has_value() != text::is_valid_utf8(raw)) std::abort();
    if (strict && *strict != lossy) std::abort();
    if (text::count_code_points(raw) != text::to_utf32(raw).size()) std::abort();

    const std::string wide = text::utf16le_lossy(bytes);
    if (!text::is_valid_utf8(wide)) std::abort();
    if (auto s = text::utf16le_strict(bytes); s && *s != wide) std::abort();

    for (const std::string& t : {text::to_upper(lossy), text::to_lower(lossy), text::quoted(raw)}) {
        if (!text::is_valid_utf8(t)) std::abort();
    }
    if (raw.size() < text::trim(raw).size()) std::abort();
    // UTF-16 and back is the identity on valid text.
    const std::string le = text::to_utf16le(lossy);
    if (le.size() % 2 != 0) std::abort();
    if (text::utf16le_lossy(std::span(reinterpret_cast<const std::byte*>(le.data()), le.size())) != lossy)
        std::abort();
    return 0;
}
