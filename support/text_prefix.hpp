#pragma once
// The longest start of a text that a field of a given size holds, cut
// between code points, for writers whose fields count bytes of an encoding
// or UTF-16 units.

#include <cstddef>
#include <string>
#include <string_view>

#include "support/text.hpp"

namespace support::text {

// The start's length in bytes, in code points and in the field's units.
struct TextPrefix {
    std::size_t bytes = 0;
    std::size_t code_points = 0;
    std::size_t units = 0;
};

// Each code point takes measure(its bytes, its value) units; the start
// ends before the first code point that would pass `limit`.
template <typename Measure>
TextPrefix prefix_within(std::string_view s, std::size_t limit, Measure&& measure) {
    TextPrefix p;
    for (std::size_t pos = 0; pos < s.size();) {
        const CodePoint cp = decode_at(s, pos);
        const std::size_t n = measure(s.substr(pos, cp.length), cp.value);
        if (n > limit - p.units) break;
        pos += cp.length;
        p.bytes = pos;
        ++p.code_points;
        p.units += n;
    }
    return p;
}

// The UTF-16 form (as to_utf16 gives it): a surrogate pair is never split.
inline TextPrefix utf16_prefix_within(std::string_view s, std::size_t limit) {
    return prefix_within(s, limit, [](std::string_view, char32_t c) -> std::size_t { return c < 0x10000 ? 1 : 2; });
}

// The first `code_points` of a text, and "\u2026" after them when the
// text is longer: a long text as a message shows it.
inline std::string shown_start(std::string_view s, std::size_t code_points) {
    const TextPrefix p = prefix_within(s, code_points, [](std::string_view, char32_t) -> std::size_t { return 1; });
    std::string out(s.substr(0, p.bytes));
    if (p.bytes < s.size()) out += "\u2026";
    return out;
}

}  // namespace support::text
