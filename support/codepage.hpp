#pragma once
// Legacy code pages to and from UTF-8.
//
// A Codec converts one named code page. Single-byte pages (the Windows,
// ISO 8859, KOI8, Mac Roman and DOS pages) run on 256-entry tables built
// once from ICU and corrected where the web's Encoding Standard differs;
// the double-byte pages (Shift_JIS, GBK, Big5, EUC-KR) and the Unicode
// forms go through ICU or our own UTF code. Codecs are immutable and shared
// between threads; find() hands out pointers that live for the program.
//
// Names follow the Encoding Standard ("windows-1252", "ISO-8859-2",
// "Shift_JIS", "GBK", "Big5", "EUC-KR", "KOI8-R", "KOI8-U", "IBM866",
// "macintosh", "UTF-8", "UTF-16LE", "UTF-16BE"), plus the DOS pages as
// "IBM437", "IBM850", "IBM852", "IBM855", "IBM857", "IBM860", "IBM861",
// "IBM863", "IBM864", "IBM865" and "IBM869". Names compare ignoring ASCII
// case. Decoding never looks for a byte-order mark.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace support::codepage {

struct CodePageError {
    std::string message;  // e.g. unknown code page "cp9999"
};

// What encode() writes for a character the page cannot represent.
enum class Unmappable : std::uint8_t {
    NumericReference,  // "&#" decimal code point ";"
    QuestionMark,      // the byte 0x3F
};

struct Decoded {
    std::string text;         // valid UTF-8
    bool had_errors = false;  // some bytes had no character (each became U+FFFD)
};

struct Encoded {
    std::vector<std::byte> bytes;
    bool had_errors = false;  // some characters had no byte sequence
};

class Codec {
public:
    virtual ~Codec() = default;
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;

    // The canonical name, as listed above.
    std::string_view name() const noexcept { return name_; }
    bool is_single_byte() const noexcept { return single_byte_; }

    // Appends the text of bytes to out. Every malformed or unmapped sequence
    // becomes U+FFFD; the result is false when that happened.
    virtual bool decode_append(std::span<const std::byte> bytes, std::string& out) const = 0;
    Decoded decode(std::span<const std::byte> bytes) const;

    // Appends the bytes of one code point; false, and nothing appended, when
    // the page has no bytes for it.
    virtual bool encode_char(char32_t c, std::vector<std::byte>& out) const = 0;
    // Encodes a UTF-8 text (ill-formed sequences count as U+FFFD).
    Encoded encode(std::string_view text, Unmappable unmappable) const;

protected:
    Codec(std::string_view name, bool single_byte) : name_(name), single_byte_(single_byte) {}

private:
    std::string_view name_;
    bool single_byte_;
};

// The codec of a name, or an error naming it when the page is not known.
std::expected<const Codec*, CodePageError> find(std::string_view name);

// The canonical names of every codec, in a fixed order.
std::span<const std::string_view> names() noexcept;

// Whether a text of bytes below 0x80 only decodes to those bytes as they
// are: true for the single-byte pages whose table keeps ASCII and for
// UTF-8, false for the other pages.
bool keeps_ascii(const Codec& codec);

}  // namespace support::codepage
