#pragma once
// Drawing code pages: the legacy text encodings that drawings before the
// Unicode versions store their texts in, named by "$DWGCODEPAGE" in DXF and
// by a small number in DWG files; the \U+ and \M+ escapes that carry other
// characters inside such texts; and colour-book colour names.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/text_prefix.hpp"

namespace support::codepage {
class Codec;
}

namespace plotwerk {

// A text encoding other than plain UTF-8.
class LegacyEncoding {
public:
    enum class Kind : std::uint8_t {
        Converter,    // a named encoding of the web's Encoding Standard
        DosCodePage,  // a DOS code page by number
        Johab,        // Korean Johab, converted here
    };

    // A converter by its Encoding Standard name ("windows-1252", "Shift_JIS",
    // "UTF-8", ...), or nothing when the name is not one of ours.
    static std::optional<LegacyEncoding> converter(std::string_view name);
    // One of the DOS pages 437, 850, 852, 855, 857, 860, 861, 863, 864, 865
    // and 869, or nothing.
    static std::optional<LegacyEncoding> dos_code_page(std::uint16_t number);
    static LegacyEncoding johab() noexcept;
    static LegacyEncoding windows_1252();

    Kind kind() const noexcept { return kind_; }
    // The converter's name, "DOS437" and the like, or "Johab".
    std::string name() const;
    std::uint16_t dos_number() const noexcept { return dos_; }

    struct Decoded;
    struct Encoded;

    // Bytes to text. A converter first looks for a byte-order mark (UTF-8,
    // UTF-16LE, UTF-16BE), which then decides the encoding and is dropped.
    // Bytes without a character become U+FFFD and set the flag.
    Decoded decode(std::span<const std::byte> bytes) const;
    // The same without looking for a byte-order mark.
    Decoded decode_without_bom(std::span<const std::byte> bytes) const;
    // Text to bytes. A character without bytes is written as a decimal
    // numeric character reference (converters) or 0x3F (DOS pages, Johab)
    // and sets the flag. UTF-16 converters write UTF-8, as the Encoding
    // Standard's encoders do.
    Encoded encode(std::string_view text) const;

    // Whether a text of bytes below 0x80 only decodes to those bytes as
    // they are (the single-byte pages that keep ASCII, UTF-8 and Johab);
    // false where that is not so or not known.
    bool keeps_ascii() const;
    // Whether every character is one byte (false for Shift_JIS, GBK, Big5,
    // EUC-KR, Johab and the Unicode forms).
    bool single_byte() const noexcept;

    // Appends the bytes of one character; false, with nothing appended, when
    // the encoding has none.
    bool encode_char(char32_t c, std::vector<std::uint8_t>& out) const;

    friend bool operator==(const LegacyEncoding& a, const LegacyEncoding& b) noexcept {
        return a.kind_ == b.kind_ && a.codec_ == b.codec_ && a.dos_ == b.dos_;
    }

private:
    LegacyEncoding(Kind kind, const support::codepage::Codec* codec, std::uint16_t dos) noexcept
        : kind_(kind), codec_(codec), dos_(dos) {}
    bool decode_append(std::span<const std::byte> bytes, std::string& out) const;

    Kind kind_;
    const support::codepage::Codec* codec_;  // null for Johab
    std::uint16_t dos_;
};

struct LegacyEncoding::Decoded {
    std::string text;
    LegacyEncoding encoding;  // the one used (a byte-order mark may choose it)
    bool had_errors = false;
};

struct LegacyEncoding::Encoded {
    std::vector<std::uint8_t> bytes;
    LegacyEncoding encoding;
    bool had_errors = false;
};

// The lookups of code-page names below compare them whatever their letter
// case and without the white space around them.

// The encoding of a code-page name, or nothing when the name is not known.
std::optional<LegacyEncoding> try_encoding_from_code_page(std::string_view name);
// The drawing's encoding of a code-page name: nothing (UTF-8) for "utf8",
// "utf-8", "unicode", "ascii" and "ansi_65001"; windows-1252 for names not
// known.
std::optional<LegacyEncoding> encoding_from_code_page(std::string_view name);
// Whether encoding_from_code_page knows the name (else it gives
// windows-1252 in its place).
bool knows_code_page(std::string_view name);
// The encoding of a DWG code-page number (never nothing).
LegacyEncoding encoding_from_dwg_code_page(std::uint16_t number);
// Bytes of a drawing whose texts are UTF-8, or that names no code page: as
// they are when they are UTF-8; else each run of valid UTF-8 as it stands
// and the bytes between by the drawing's code page (`other`; windows-1252,
// the encoding of a code-page name not known, when none), as a writer that
// left them in its code page meant them. A code page of two bytes to a
// character can take bytes that read as UTF-8 into its own characters: there
// the runs are the groups of a text joined from several (`group_ends`: where
// each group but the last ends), with their neighbours where a character
// crosses the end of one. A group that the page reads whole is the page's
// unless a UTF-8 character in it cannot be one of the page's (three or four
// bytes; two that the page does not read as one character, or that stand
// beside an ASCII letter; never a C1 control), and valid UTF-8 is weighed so
// only where it holds a C1 control; else a group that holds more UTF-8
// characters than runs of bytes that are not keeps its UTF-8. `fell_back`,
// when given, is set when the code page decoded some bytes.
std::string decode_utf8_or(std::string_view bytes, const std::optional<LegacyEncoding>& other,
                           std::span<const std::size_t> group_ends = {}, bool* fell_back = nullptr);
// The name of a DWG code-page number; "ANSI_1252" outside 1 to 44.
std::string_view dwg_code_page_name(std::uint16_t number) noexcept;
// The DWG number of a code-page name (43, UTF-8, for "ANSI_65001"); 30 for
// names not known.
std::uint16_t dwg_code_page_index(std::string_view name) noexcept;
// The same, nothing for names not known.
std::optional<std::uint16_t> find_dwg_code_page_index(std::string_view name) noexcept;

namespace johab {
// The character of one Johab byte pair, or nothing.
std::optional<char32_t> decode_pair(std::uint8_t lead, std::uint8_t trail);
// Appends the Johab bytes of one character; false when it has none.
bool encode_char(char32_t c, std::vector<std::uint8_t>& out);
}  // namespace johab

// ---- Text escapes ----------------------------------------------------------

// True when the text contains "\U+" or "\M+".
bool has_legacy_escape(std::string_view text) noexcept;
// "\U+" and four hexadecimal digits: one UTF-16 code unit; a high and a low
// surrogate escape in a row make one character, a lone surrogate is dropped.
std::string decode_cif_escapes(std::string_view text);
// "\M+", a digit 1 to 5 naming an Asian double-byte encoding, and four
// hexadecimal digits: the two bytes of one character in that encoding.
std::string decode_mif_escapes(std::string_view text);
// MIF escapes first, then CIF escapes.
std::string decode_legacy_escapes(std::string_view text);
// The text in the encoding, with a "\U+" escape for every character that
// the encoding lacks.
std::vector<std::uint8_t> encode_legacy_string(std::string_view text, const LegacyEncoding& encoding);
// The same with an encoding, else the text's UTF-8 bytes as they stand.
std::vector<std::uint8_t> legacy_bytes(std::string_view text, const std::optional<LegacyEncoding>& encoding);
// The longest start of the text, cut between characters, whose
// legacy_bytes fit `limit` bytes (its units are those bytes).
support::text::TextPrefix legacy_prefix_within(std::string_view text, const std::optional<LegacyEncoding>& encoding,
                                              std::size_t limit);

// ---- Colour-book names -----------------------------------------------------

// "book$colour", "book$", "colour" or nothing; an empty name counts as absent.
std::optional<std::string> join_color_book_name(const std::optional<std::string>& book,
                                                const std::optional<std::string>& color);
// The book before the first "$" and the colour after it; empty parts are
// absent, and without a "$" the whole name is the colour.
std::pair<std::optional<std::string>, std::optional<std::string>> split_color_book_name(
    std::string_view name);

}  // namespace plotwerk
