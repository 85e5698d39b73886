/*
 * Decodes, encodes, trims, case-maps and quotes text, taking UTF-8 input that may be ill-formed.
 * The UTF-8 scans rest on decode_at, which reads one code point at a byte offset and tells the
 * caller how far to advance; append_utf8 is the matching encoder. UTF-16 goes through two
 * templates that fetch units by index, so native units and little-endian bytes share the same
 * surrogate rules. ICU supplies the character data and full case mapping, while ASCII and much of
 * Latin-1 are handled here without it. Nothing is kept between calls.
 */
#include "support/text.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <optional>

#include <fmt/format.h>

namespace support::text {

namespace {

// True for code points other than surrogates. Testing this first also keeps huge values from
// turning negative in the cast to UChar32.
bool is_scalar(char32_t c) noexcept { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The longest run of plain ASCII from pos, the common case worth a fast path.
std::size_t ascii_run(std::string_view s, std::size_t pos) noexcept {
    // A pos at or past the end gives 0. The cast in the loop matters where char is signed, since
    // bytes from 0x80 up would otherwise compare as negative and count as ASCII.
    std::size_t i = pos;
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i - pos;
}

// get(i) returns unit i for i below n; the test of i + 1 has to come before the second fetch.
template <typename Units>
void append_utf8_of_utf16(std::string& out, const Units& get, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        char16_t u = get(i);
        if (!U16_IS_SURROGATE(u)) {
            append_utf8(out, u);
            ++i;
        } else if (U16_IS_SURROGATE_LEAD(u) && i + 1 < n && U16_IS_TRAIL(get(i + 1))) {
            // D83D and DE00 combine to 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600.
            append_utf8(out, U16_GET_SUPPLEMENTARY(u, get(i + 1)));
            i += 2;
        } else {
            // Only one unit is consumed, so whatever follows an unpaired lead is examined afresh
            // and may start a pair of its own.
            append_utf8(out, kReplacement);
            ++i;
        }
    }
}

// Index of the first unpaired surrogate, or n.
template <typename Units>
std::size_t first_unpaired(const Units& get, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        char16_t u = get(i);
        if (!U16_IS_SURROGATE(u)) continue;
        if (U16_IS_SURROGATE_LEAD(u) && i + 1 < n && U16_IS_TRAIL(get(i + 1))) {
            // Steps over the trail on top of the loop's own step. For a, D83D, DE00, DE00 the scan
            // goes 0, 1, 3 and returns 3.
            ++i;
            continue;
        }
        return i;
    }
    return n;
}

// i counts units, so 2 * i + 1 must be below b.size(). The bytes 3D D8 give 0xD83D, whatever the
// host's byte order or the alignment of the data.
char16_t le_unit(std::span<const std::byte> b, std::size_t i) noexcept {
    return static_cast<char16_t>(static_cast<unsigned>(b[2 * i]) | (static_cast<unsigned>(b[2 * i + 1]) << 8));
}

std::string utf8_of_utf16(std::span<const char16_t> units) {
    std::string out;
    out.reserve(units.size());
    append_utf8_of_utf16(out, [&](std::size_t i) { return units[i]; }, units.size());
    return out;
}

// Runs an ICU full case mapping over a text. ICU takes 32-bit lengths, so a
// long text goes in pieces that end after white space (no case mapping looks
// across white space) or, failing that, at a code-point boundary.
using CaseMap = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

std::string map_case(std::string_view s, CaseMap map) {
    // Ill-formed bytes become U+FFFD here, so that replacement remains even when ICU fails further
    // down.
    const std::u16string src = to_utf16(s);
    constexpr std::size_t kPiece = 1u << 20;
    std::u16string piece_out;
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < src.size()) {
        std::size_t end = src.size();
        if (end - pos > kPiece) {
            end = pos + kPiece;
            // Looks back over at most 4096 units for white space and leaves cut just after it: a
            // space at index 1048570 gives a cut at 1048571. Testing single units is enough
            // because no white space character lies outside the BMP.
            std::size_t cut = end;
            while (cut > end - 4096 && !u_isUWhiteSpace(src[cut - 1])) --cut;
            // Equality means the window held no white space, so the piece keeps its full length.
            if (cut > end - 4096) {
                end = cut;
            } else if (U16_IS_LEAD(src[end - 1])) {
                // Leaves the lead for the next piece, together with its trail. Cut apart, the two
                // halves would each be converted to U+FFFD.
                --end;
            }
        }
        const auto len = static_cast<int32_t>(end - pos);
        // Full mappings grow a text by at most three times.
        piece_out.resize(static_cast<std::size_t>(len) * 3 + 16);
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = map(piece_out.data(), static_cast<int32_t>(piece_out.size()), src.data() + pos, len, "", &err);
        // On overflow ICU returns the length it needs, which sizes the second try. err must be
        // reset, because ICU functions do nothing when entered with a failure code.
        if (err == U_BUFFER_OVERFLOW_ERROR && n > 0) {
            piece_out.resize(static_cast<std::size_t>(n));
            err = U_ZERO_ERROR;
            n = map(piece_out.data(), n, src.data() + pos, len, "", &err);
        }
        if (U_FAILURE(err) || n < 0) {
            // ICU refuses only on resource failures; keep the text unchanged.
            out.append(utf8_of_utf16(std::span(src).subspan(pos, end - pos)));
        } else {
            // Only the first n units are output; the rest of the buffer is spare room or left from
            // an earlier piece.
            out.append(utf8_of_utf16(std::span<const char16_t>(piece_out.data(), static_cast<std::size_t>(n))));
        }
        pos = end;
    }
    return out;
}

}  // namespace

// Before the end of the text the length is at least 1, even for ill-formed bytes, so a loop that
// adds it always moves on. For E2 82 41 it is 2, and the next call reads the A.
CodePoint decode_at(std::string_view s, std::size_t pos) noexcept {
    if (pos >= s.size()) return {0, 0, false};
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data() + pos);
    if (p[0] < 0x80) return {p[0], 1, true};
    // No sequence is longer than four bytes, and the limit keeps the count within 32 bits however
    // long the text is.
    const auto n = static_cast<int32_t>(std::min<std::size_t>(4, s.size() - pos));
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(p, i, n, c);
    // U8_NEXT sets c negative for an ill-formed sequence and leaves i after the bytes it covers,
    // so i is the length in both cases.
    if (c < 0) return {kReplacement, static_cast<std::size_t>(i), false};
    return {static_cast<char32_t>(c), static_cast<std::size_t>(i), true};
}

std::optional<std::size_t> find_invalid_utf8(std::string_view s) noexcept {
    std::size_t pos = 0;
    while (pos < s.size()) {
        pos += ascii_run(s, pos);
        // Without this test, a text ending in ASCII would reach decode_at at its end, whose
        // invalid result would be reported as a bad byte.
        if (pos >= s.size()) break;
        CodePoint cp = decode_at(s, pos);
        if (!cp.valid) return pos;
        pos += cp.length;
    }
    return std::nullopt;
}

bool is_valid_utf8(std::string_view s) noexcept { return !find_invalid_utf8(s).has_value(); }

std::expected<std::string, DecodeError> utf8_strict(std::span<const std::byte> bytes) {
    std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto bad = find_invalid_utf8(s))
        return std::unexpected(DecodeError{*bad, fmt::format("invalid utf-8 sequence at byte {}", *bad)});
    return std::string(s);
}

std::string utf8_lossy(std::string_view bytes) {
    auto bad = find_invalid_utf8(bytes);
    if (!bad) return std::string(bytes);
    // Everything before the first bad byte is known to be well-formed and is copied in one go; the
    // scan resumes at that byte.
    std::string out(bytes.substr(0, *bad));
    std::size_t pos = *bad;
    while (pos < bytes.size()) {
        std::size_t run = ascii_run(bytes, pos);
        out.append(bytes.substr(pos, run));
        pos += run;
        if (pos >= bytes.size()) break;
        CodePoint cp = decode_at(bytes, pos);
        if (cp.valid) {
            out.append(bytes.substr(pos, cp.length));
        } else {
            append_utf8(out, kReplacement);
        }
        // A bad sequence is skipped by its maximal subpart, which is what makes it one replacement
        // and not one per byte.
        pos += cp.length;
    }
    return out;
}

std::string utf8_lossy(std::span<const std::byte> bytes) {
    return utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void append_utf8(std::string& out, char32_t c) {
    // Has to come before the macro, which checks nothing: a surrogate would be written as
    // ill-formed UTF-8. A scalar value also fits the four bytes of buf.
    if (!is_scalar(c)) c = kReplacement;
    char buf[4];
    int32_t i = 0;
    U8_APPEND_UNSAFE(reinterpret_cast<std::uint8_t*>(buf), i, static_cast<UChar32>(c));
    out.append(buf, static_cast<std::size_t>(i));
}

// Each ill-formed subpart counts as one, the same as the replacement that stands for it in the
// decoded forms.
std::size_t count_code_points(std::string_view s) noexcept {
    std::size_t n = 0;
    for (std::size_t pos = 0; pos < s.size(); ++n) {
        const auto b = static_cast<unsigned char>(s[pos]);
        pos += b < 0x80 ? 1 : decode_at(s, pos).length;
    }
    return n;
}

std::u32string to_utf32(std::string_view s) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is an upper bound.
    out.reserve(s.size());
    for (CodePoint cp : code_points(s)) out.push_back(cp.value);
    return out;
}

std::expected<std::string, DecodeError> utf16_strict(std::span<const char16_t> units) {
    auto get = [&](std::size_t i) { return units[i]; };
    std::size_t bad = first_unpaired(get, units.size());
    if (bad < units.size())
        return std::unexpected(DecodeError{bad, fmt::format("unpaired utf-16 surrogate at unit {}", bad)});
    // The lossy converter has nothing left to replace once the check above has passed.
    return utf8_of_utf16(units);
}

std::string utf16_lossy(std::span<const char16_t> units) { return utf8_of_utf16(units); }

std::expected<std::string, DecodeError> utf16le_strict(std::span<const std::byte> bytes) {
    // Parity is tested first, so an odd length is reported even if an unpaired surrogate comes
    // earlier. The offset is that of the last byte, 4 for five bytes.
    if (bytes.size() % 2 != 0) {
        return std::unexpected(DecodeError{bytes.size() - 1, "odd number of bytes in utf-16 text"});
    }
    const std::size_t n = bytes.size() / 2;
    auto get = [&](std::size_t i) { return le_unit(bytes, i); };
    std::size_t bad = first_unpaired(get, n);
    if (bad < n) {
        return std::unexpected(
            DecodeError{bad * 2, fmt::format("unpaired utf-16 surrogate at byte {}", bad * 2)});
    }
    std::string out;
    out.reserve(n);
    append_utf8_of_utf16(out, get, n);
    return out;
}

std::string utf16le_lossy(std::span<const std::byte> bytes) {
    // The division drops half a unit at the end, which is made up for by one U+FFFD after the
    // loop; the extra 3 bytes reserved are for it.
    const std::size_t n = bytes.size() / 2;
    std::string out;
    out.reserve(n + 3);
    append_utf8_of_utf16(out, [&](std::size_t i) { return le_unit(bytes, i); }, n);
    if (bytes.size() % 2 != 0) append_utf8(out, kReplacement);
    return out;
}

std::u16string to_utf16(std::string_view s) {
    std::u16string out;
    // UTF-16 never needs more units than UTF-8 needs bytes: up to three bytes make one unit, four
    // make two.
    out.reserve(s.size());
    for (CodePoint cp : code_points(s)) {
        if (cp.value < 0x10000) {
            out.push_back(static_cast<char16_t>(cp.value));
        } else {
            out.push_back(static_cast<char16_t>(U16_LEAD(cp.value)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(cp.value)));
        }
    }
    return out;
}

// The string is a byte container here: A becomes 41 00, so it holds NUL bytes and has to be passed
// on with its size.
std::string to_utf16le(std::string_view s) {
    std::u16string units = to_utf16(s);
    std::string out;
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        out.push_back(static_cast<char>(u & 0xff));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

// Returns a view into the caller's text, which must outlive it. An ill-formed byte ends the
// trimming.
std::string_view trim_start(std::string_view s) noexcept {
    std::size_t pos = 0;
    while (pos < s.size()) {
        CodePoint cp = decode_at(s, pos);
        if (!cp.valid || !is_white_space(cp.value)) break;
        pos += cp.length;
    }
    return s.substr(pos);
}

std::string_view trim_end(std::string_view s) noexcept {
    // Forward decoding keeps ill-formed bytes from being read as white space.
    std::size_t keep = 0;
    // keep marks the end of the last character worth keeping, while pos runs on to the end. For "
    // a  " it stops at 3, and in a text of white space alone it stays 0, giving an empty view.
    for (std::size_t pos = 0; pos < s.size();) {
        if (const auto c = static_cast<unsigned char>(s[pos]); c < 0x80) {
            ++pos;
            if (!is_white_space(c)) keep = pos;
            continue;
        }
        CodePoint cp = decode_at(s, pos);
        pos += cp.length;
        if (!cp.valid || !is_white_space(cp.value)) keep = pos;
    }
    return s.substr(0, keep);
}

std::string_view trim(std::string_view s) noexcept { return trim_end(trim_start(s)); }

namespace {

// A text of ASCII and Latin-1 characters upper-cased without ICU, whose
// case data a run would otherwise read in for a name with an umlaut:
// the block's small letters map one for one, 32 below, and its other
// characters have no case. The three that map out of the block (sharp s,
// micro sign, y with diaeresis) and anything else leave it to ICU.
std::optional<std::string> latin1_upper(std::string_view s) {
    // Edits a copy in place, which works because each mapping done here keeps the byte length.
    // Giving up partway simply discards the copy.
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 'a' + 'A');
            continue;
        }
        // C2 and C3 are the lead bytes of U+0080 to U+00FF. Other leads and a lead at the very end
        // go to the ICU path, which also replaces ill-formed bytes.
        if ((c != 0xC2 && c != 0xC3) || i + 1 == out.size()) return std::nullopt;
        const auto d = static_cast<unsigned char>(out[i + 1]);
        if (d < 0x80 || d > 0xBF) return std::nullopt;
        if ((c == 0xC2 && d == 0xB5) || (c == 0xC3 && (d == 0x9F || d == 0xBF))) return std::nullopt;
        // C3 A0 to C3 BE hold the small letters, so é, C3 A9, becomes C3 89. B7 is the division
        // sign, which would turn into a multiplication sign; BF was already turned away above.
        if (c == 0xC3 && d >= 0xA0 && d != 0xB7) out[i + 1] = static_cast<char>(d - 0x20);
        ++i;
    }
    return out;
}

}  // namespace

// Tries the cheapest way first: ASCII, then Latin-1, then ICU. An empty text counts as ASCII.
std::string to_upper(std::string_view s) {
    if (ascii_run(s, 0) == s.size()) return to_ascii_upper(s);
    if (std::optional<std::string> latin = latin1_upper(s)) return std::move(*latin);
    return map_case(s, &u_strToUpper);
}

// There is no Latin-1 shortcut in this direction; one non-ASCII byte sends the whole text to ICU,
// which also handles the final sigma.
std::string to_lower(std::string_view s) {
    if (ascii_run(s, 0) == s.size()) return to_ascii_lower(s);
    return map_case(s, &u_strToLower);
}

// Bytes of multi-byte characters lie above the letter range and pass through unchanged, ill-formed
// ones included. The C locale plays no part.
std::string to_ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string to_ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Folds only A to Z, so other bytes must match exactly and é does not equal É. Comparing sizes
// first is valid because this folding never changes a length.
bool equals_ignore_ascii_case(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool is_white_space(char32_t c) noexcept {
    // The ASCII members of the property, without asking ICU: most texts are ASCII.
    if (c < 0x80) return c == U' ' || (c >= U'\t' && c <= U'\r');
    return is_scalar(c) && u_isUWhiteSpace(static_cast<UChar32>(c));
}
bool is_alphabetic(char32_t c) noexcept { return is_scalar(c) && u_isUAlphabetic(static_cast<UChar32>(c)); }
// Goes by general category, so ½ and Roman numeral characters count, while an ideograph for a
// number, being a letter by category, does not.
bool is_numeric(char32_t c) noexcept {
    if (!is_scalar(c)) return false;
    const auto t = u_charType(static_cast<UChar32>(c));
    return t == U_DECIMAL_DIGIT_NUMBER || t == U_LETTER_NUMBER || t == U_OTHER_NUMBER;
}
bool is_alphanumeric(char32_t c) noexcept { return is_alphabetic(c) || is_numeric(c); }

namespace {

bool is_printable(char32_t c) noexcept {
    // The plain space is itself a space separator, so it must be let through before the switch.
    // Other spaces, such as U+00A0, are refused because they could not be told from it in the
    // output.
    if (c == U' ') return true;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return false;
        default:
            return true;
    }
}

}  // namespace

std::string quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    // A combining mark in first place would attach itself to the opening quote, so it is escaped
    // there; later ones belong to the character before them and stay.
    bool first = true;
    for (CodePoint cp : code_points(s)) {
        const char32_t c = cp.value;
        switch (c) {
            case U'\0': out += "\\0"; break;
            case U'\t': out += "\\t"; break;
            case U'\r': out += "\\r"; break;
            case U'\n': out += "\\n"; break;
            case U'\\': out += "\\\\"; break;
            case U'"': out += "\\\""; break;
            default:
                if (!is_printable(c) ||
                    (first && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND))) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
                } else {
                    append_utf8(out, c);
                }
        }
        // Reached for escaped characters too, since break leaves only the switch.
        first = false;
    }
    out.push_back('"');
    return out;
}

}  // namespace support::text
