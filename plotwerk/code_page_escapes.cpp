// The \U+ (CIF) and \M+ (MIF) escapes of drawing texts.

#include <fmt/format.h>

#include "plotwerk/code_page.hpp"
#include "support/text.hpp"
#include "support/text_prefix.hpp"

namespace plotwerk {

namespace {

// Four characters from pos as an unsigned 16-bit hexadecimal number; one
// leading "+" among them is skipped. A non-ASCII character is never a digit,
// so reading bytes gives the same answer as reading characters.
std::optional<std::uint16_t> hex4(std::string_view s, std::size_t pos) {
    // Fewer than four characters left means no number, so callers may pass a position near or past
    // the end of the text.
    if (pos + 4 > s.size()) return std::nullopt;
    std::string_view digits = s.substr(pos, 4);
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    unsigned v = 0;
    for (char c : digits) {
        unsigned d;
        if (c >= '0' && c <= '9') {
            d = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            d = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            d = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        // Four digits at most keep v within 0xFFFF, so the narrowing below loses nothing: "00B0"
        // runs 0, 0, 11, 176. With a leading "+" three digits remain, and "+0B0" also gives 176.
        v = v * 16 + d;
    }
    return static_cast<std::uint16_t>(v);
}

// The length test comes first, so i may lie past the end; decode_cif_escapes relies on this when
// it looks seven bytes ahead.
bool escape_at(std::string_view s, std::size_t i, char letter) {
    return i + 2 < s.size() && s[i] == '\\' && s[i + 1] == letter && s[i + 2] == '+';
}

// Gives a pointer into a table that is built on the first call and lives until the program ends,
// so callers do not own it. Null means a digit outside 1 to 5 or a converter name that the lookup
// did not find.
const LegacyEncoding* mif_encoding(char digit) {
    static const std::optional<LegacyEncoding> encodings[5] = {
        LegacyEncoding::converter("Shift_JIS"), LegacyEncoding::converter("Big5"),
        LegacyEncoding::converter("EUC-KR"),    LegacyEncoding::johab(),
        LegacyEncoding::converter("GBK"),
    };
    if (digit < '1' || digit > '5') return nullptr;
    const auto& e = encodings[digit - '1'];
    return e ? &*e : nullptr;
}

// Units are at most 0xFFFF here, so the escape is exactly seven bytes, padded to the four digits
// that hex4 reads: 0xB0 gives \U+00B0.
void append_unit_escape(std::vector<std::uint8_t>& out, unsigned unit) {
    for (char c : fmt::format("\\U+{:04X}", unit)) out.push_back(static_cast<std::uint8_t>(c));
}

}  // namespace

bool has_legacy_escape(std::string_view text) noexcept {
    return text.find("\\U+") != std::string_view::npos || text.find("\\M+") != std::string_view::npos;
}

// One pass from left to right. An escape takes seven bytes, the three of its mark and four digits.
// Where the digits do not parse, the backslash is copied like any other byte and the scan goes on
// behind it, so a malformed escape stays in the text as written.
std::string decode_cif_escapes(std::string_view s) {
    if (s.find("\\U+") == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::optional<std::uint16_t> v;
        if (escape_at(s, i, 'U')) v = hex4(s, i + 3);
        if (!v) {
            out.push_back(s[i]);
            ++i;
            continue;
        }
        // A high surrogate needs its partner in the escape that starts right behind it, at i + 7.
        // D83D and DE00 give 0x10000 + 0x3D * 1024 + 0x200 = 0x1F600, and both escapes, 14 bytes,
        // are consumed.
        if (*v >= 0xD800 && *v <= 0xDBFF) {
            std::optional<std::uint16_t> w;
            if (escape_at(s, i + 7, 'U')) w = hex4(s, i + 10);
            if (w && *w >= 0xDC00 && *w <= 0xDFFF) {
                support::text::append_utf8(out, 0x10000 + (static_cast<char32_t>(*v) - 0xD800) * 1024 +
                                                    (static_cast<char32_t>(*w) - 0xDC00));
                i += 14;
            } else {
                // Only the lone high surrogate is dropped. What follows is read afresh in the next
                // turn, so an ordinary escape behind it still yields its character.
                i += 7;
            }
        } else if (*v >= 0xDC00 && *v <= 0xDFFF) {
            i += 7;
        } else {
            support::text::append_utf8(out, *v);
            i += 7;
        }
    }
    return out;
}

std::string decode_mif_escapes(std::string_view s) {
    if (s.find("\\M+") == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        if (escape_at(s, i, 'M') && i + 3 < s.size()) {
            const LegacyEncoding* enc = mif_encoding(s[i + 3]);
            // The four digits start behind the encoding digit, which makes the whole escape eight
            // bytes long.
            std::optional<std::uint16_t> v = enc ? hex4(s, i + 4) : std::nullopt;
            if (v) {
                // The first two digits are the lead byte: 82A0 under digit 1 becomes 0x82 0xA0,
                // which Shift_JIS reads as U+3042.
                std::byte pair[2] = {static_cast<std::byte>(*v >> 8), static_cast<std::byte>(*v & 0xFF)};
                // Two bytes of one character are never a byte-order mark.
                LegacyEncoding::Decoded d = enc->decode_without_bom(pair);
                // A pair that the encoding cannot read is not replaced by U+FFFD; the escape falls
                // through to the plain copy and stays in the text.
                if (!d.had_errors) {
                    out += d.text;
                    i += 8;
                    continue;
                }
            }
        }
        out.push_back(s[i]);
        ++i;
    }
    return out;
}

std::string decode_legacy_escapes(std::string_view text) {
    // The order matters because the second pass reads the output of the first. Were CIF to go
    // first, \U+005C followed by M+182A0 would turn into a MIF escape and be decoded too; this way
    // it ends as the literal text \M+182A0.
    return decode_cif_escapes(decode_mif_escapes(text));
}

namespace {

// The bytes of one character in the encoding, or its "\U+" escapes.
void append_legacy_char(std::vector<std::uint8_t>& out, char32_t c, const LegacyEncoding& encoding) {
    // This relies on encode_char appending nothing when it returns false; otherwise stray bytes
    // would stand before the escape.
    if (encoding.encode_char(c, out)) return;
    if (c > 0xFFFF) {
        // Above U+FFFF the character takes two escapes, which decode_cif_escapes joins again:
        // 0x1F600 leaves 0xF600, whose upper bits 0x3D give D83D and whose lower ten bits 0x200
        // give DE00.
        char32_t v = c - 0x10000;
        append_unit_escape(out, 0xD800 + (v >> 10));
        append_unit_escape(out, 0xDC00 + (v & 0x3FF));
    } else {
        append_unit_escape(out, c);
    }
}

}  // namespace

std::vector<std::uint8_t> encode_legacy_string(std::string_view text, const LegacyEncoding& encoding) {
    std::vector<std::uint8_t> out;
    // A starting size only: a two-byte UTF-8 character that the encoding lacks grows to seven
    // bytes.
    out.reserve(text.size() + 6);
    // The encodings are stateless, so character by character gives the
    // bytes of the whole text wherever every character has bytes.
    for (support::text::CodePoint cp : support::text::code_points(text)) append_legacy_char(out, cp.value, encoding);
    return out;
}

std::vector<std::uint8_t> legacy_bytes(std::string_view text, const std::optional<LegacyEncoding>& encoding) {
    if (encoding) return encode_legacy_string(text, *encoding);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

support::text::TextPrefix legacy_prefix_within(std::string_view text, const std::optional<LegacyEncoding>& encoding,
                                              std::size_t limit) {
    // Scratch space for one character at a time, cleared before each use. Measuring with
    // append_legacy_char keeps the lengths in step with encode_legacy_string, and an escape counts
    // as a whole, 7 or 14 bytes, so the limit cannot cut through one.
    std::vector<std::uint8_t> one;
    return support::text::prefix_within(text, limit, [&](std::string_view bytes, char32_t c) {
        if (!encoding) return bytes.size();
        one.clear();
        append_legacy_char(one, c, *encoding);
        return one.size();
    });
}

}  // namespace plotwerk
