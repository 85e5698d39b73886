#pragma once
// Unicode text utilities over ICU: strict and lossy UTF-8 and UTF-16
// decoding, code-point iteration, White_Space trimming, full upper-casing,
// a few character properties, ASCII case helpers and the quoted, escaped
// form of a text for messages.
//
// Text is held as UTF-8 in std::string / std::string_view. Values may
// contain NUL; nothing here stops at one. "Lossy" means that every maximal
// ill-formed subsequence becomes one U+FFFD REPLACEMENT CHARACTER (the
// Unicode recommended practice), so a decoded text is always valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace support::text {

inline constexpr char32_t kReplacement = U'\uFFFD';

struct DecodeError {
    std::size_t offset = 0;  // byte offset of the first ill-formed sequence
    std::string message;     // e.g. "invalid utf-8 sequence at byte 3"
};

// ---- UTF-8 ----------------------------------------------------------------

// One decoded code point: its value (U+FFFD when ill-formed), the number of
// bytes it took (at least 1 unless at the end) and whether it was well-formed.
struct CodePoint {
    char32_t value = 0;
    std::size_t length = 0;
    bool valid = false;
};

// Decodes the code point that starts at byte `pos`. At or past the end the
// result has length 0. An ill-formed sequence takes the length of its
// maximal subpart, so repeated calls resynchronise like the lossy decoder.
CodePoint decode_at(std::string_view s, std::size_t pos) noexcept;

// Byte offset of the first ill-formed sequence, or nothing when s is valid.
std::optional<std::size_t> find_invalid_utf8(std::string_view s) noexcept;
bool is_valid_utf8(std::string_view s) noexcept;

// Strict: the bytes as text, or the offset of the first ill-formed sequence.
std::expected<std::string, DecodeError> utf8_strict(std::span<const std::byte> bytes);
// Lossy: the bytes as text with ill-formed sequences replaced.
std::string utf8_lossy(std::string_view bytes);
std::string utf8_lossy(std::span<const std::byte> bytes);

// Appends the UTF-8 form of c; a surrogate or a value above U+10FFFF is
// appended as U+FFFD.
void append_utf8(std::string& out, char32_t c);

// Number of code points (an ill-formed sequence counts as one, as in the
// lossy form).
std::size_t count_code_points(std::string_view s) noexcept;

// Iterates the code points of a text: for (CodePoint cp : code_points(s)).
class CodePointRange {
public:
    class iterator {
    public:
        using value_type = CodePoint;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(std::string_view s, std::size_t pos) noexcept : s_(s), pos_(pos), cp_(decode_at(s, pos)) {}
        const CodePoint& operator*() const noexcept { return cp_; }
        const CodePoint* operator->() const noexcept { return &cp_; }
        // Byte offset of the current code point.
        std::size_t offset() const noexcept { return pos_; }
        iterator& operator++() noexcept {
            pos_ += cp_.length;
            cp_ = decode_at(s_, pos_);
            return *this;
        }
        iterator operator++(int) noexcept {
            iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const iterator& a, const iterator& b) noexcept { return a.pos_ == b.pos_; }

    private:
        std::string_view s_;
        std::size_t pos_ = 0;
        CodePoint cp_;
    };
    explicit CodePointRange(std::string_view s) noexcept : s_(s) {}
    iterator begin() const noexcept { return iterator(s_, 0); }
    iterator end() const noexcept { return iterator(s_, s_.size()); }

private:
    std::string_view s_;
};
inline CodePointRange code_points(std::string_view s) noexcept { return CodePointRange(s); }

// The code points of a text as UTF-32 (lossy).
std::u32string to_utf32(std::string_view s);

// ---- UTF-16 ---------------------------------------------------------------

// UTF-16 code units to UTF-8. Strict refuses an unpaired surrogate (offset =
// its unit index); lossy replaces each unpaired surrogate with U+FFFD.
std::expected<std::string, DecodeError> utf16_strict(std::span<const char16_t> units);
std::string utf16_lossy(std::span<const char16_t> units);

// The same over little-endian bytes. Strict also refuses an odd byte count
// (offset = the last byte); lossy turns a trailing odd byte into U+FFFD.
// Offsets of unpaired surrogates are byte offsets here.
std::expected<std::string, DecodeError> utf16le_strict(std::span<const std::byte> bytes);
std::string utf16le_lossy(std::span<const std::byte> bytes);

// UTF-8 (lossy) to UTF-16 code units, and to little-endian bytes.
std::u16string to_utf16(std::string_view s);
std::string to_utf16le(std::string_view s);

// ---- Trimming, case and properties ----------------------------------------

// Removes code points with the Unicode White_Space property from the ends.
std::string_view trim(std::string_view s) noexcept;
std::string_view trim_start(std::string_view s) noexcept;
std::string_view trim_end(std::string_view s) noexcept;

// Full Unicode upper-casing without language rules ("ß" gives "SS", "ﬁ"
// gives "FI"); ill-formed input is decoded lossily first.
std::string to_upper(std::string_view s);
// Full Unicode lower-casing without language rules (final sigma included).
std::string to_lower(std::string_view s);

// ASCII-only case changes: only the bytes a-z (A-Z) change.
std::string to_ascii_upper(std::string_view s);
std::string to_ascii_lower(std::string_view s);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b) noexcept;

// Character properties of a code point (false for values that are no
// Unicode scalar value).
bool is_white_space(char32_t c) noexcept;   // White_Space
bool is_alphabetic(char32_t c) noexcept;    // Alphabetic
bool is_numeric(char32_t c) noexcept;       // general category Nd, Nl or No
bool is_alphanumeric(char32_t c) noexcept;  // alphabetic or numeric

// The text in double quotes with \", \\, \0, \t, \r, \n escaped, other
// unprintable code points (control, format, surrogate, private-use,
// unassigned, separators other than U+0020) and a grapheme extender at the
// start as \u{hex}. Ill-formed input is decoded lossily first.
std::string quoted(std::string_view s);

}  // namespace support::text
