/*
 * Builds, compares and prints the library's error values. The named factories are the way in: each
 * picks a kind and fills either text_ or number_, with a second field for the two kinds that carry
 * more. Both print forms switch on that kind to read back the field its factory filled, so a
 * factory and its cases in the two printers must agree. The private constructors keep other code
 * from pairing a kind with the wrong payload.
 */
#include "plotwerk/error.hpp"

#include <array>

#include "support/text.hpp"

namespace plotwerk {

// The message is copied into text_ before the error is moved into io_; in the other order the text
// could be taken from an emptied string. With the copy, printing and comparing an Io error need
// only text_.
DxfError DxfError::io(support::file::IoError error) {
    DxfError e(Kind::Io, error.message);
    e.io_ = std::move(error);
    return e;
}
DxfError DxfError::io_errno(int err) { return io(support::file::from_errno(err)); }
DxfError DxfError::unsupported_version(std::string t) { return {Kind::UnsupportedVersion, std::move(t)}; }
DxfError DxfError::compression(std::string t) { return {Kind::Compression, std::move(t)}; }
DxfError DxfError::parse(std::string t) { return {Kind::Parse, std::move(t)}; }
// Going through uint32_t keeps the upper half of number_ zero for a negative code: -5 is stored as
// 4294967291, and dxf_code() narrows it back to -5.
DxfError DxfError::invalid_dxf_code(std::int32_t code) {
    return {Kind::InvalidDxfCode, static_cast<std::uint64_t>(static_cast<std::uint32_t>(code))};
}
DxfError DxfError::invalid_handle(std::uint64_t h) { return {Kind::InvalidHandle, h}; }
DxfError DxfError::object_not_found(std::uint64_t h) { return {Kind::ObjectNotFound, h}; }
DxfError DxfError::invalid_entity_type(std::string t) { return {Kind::InvalidEntityType, std::move(t)}; }
// The expected sum shares number_ with codes and handles; only the actual one needs a field of its
// own.
DxfError DxfError::checksum_mismatch(std::uint32_t expected, std::uint32_t actual) {
    DxfError e(Kind::ChecksumMismatch, std::uint64_t{expected});
    e.actual_ = actual;
    return e;
}
DxfError DxfError::invalid_header(std::string t) { return {Kind::InvalidHeader, std::move(t)}; }
DxfError DxfError::invalid_format(std::string t) { return {Kind::InvalidFormat, std::move(t)}; }
DxfError DxfError::recovery_failed(std::string t) { return {Kind::RecoveryFailed, std::move(t)}; }
DxfError DxfError::invalid_sentinel(std::string t) { return {Kind::InvalidSentinel, std::move(t)}; }
DxfError DxfError::decompression(std::string t) { return {Kind::Decompression, std::move(t)}; }
DxfError DxfError::decryption(std::string t) { return {Kind::Decryption, std::move(t)}; }
DxfError DxfError::encoding(std::string t) { return {Kind::Encoding, std::move(t)}; }
DxfError DxfError::not_implemented(std::string t) { return {Kind::NotImplemented, std::move(t)}; }
DxfError DxfError::custom(std::string t) { return {Kind::Custom, std::move(t)}; }

std::string_view DxfError::kind_name(Kind kind) noexcept {
    // Indexed by the enumerator's value, so the order must match Kind exactly. A kind added at the
    // end needs a name here and a larger array size, else it is reported as "Custom".
    static constexpr std::array<std::string_view, 18> names = {
        "Io",           "UnsupportedVersion", "Compression",    "Parse",
        "InvalidDxfCode", "InvalidHandle",    "ObjectNotFound", "InvalidEntityType",
        "ChecksumMismatch", "InvalidHeader",  "InvalidFormat",  "RecoveryFailed",
        "InvalidSentinel", "Decompression",   "Decryption",     "Encoding",
        "NotImplemented", "Custom",
    };
    auto i = static_cast<std::size_t>(kind);
    return i < names.size() ? names[i] : std::string_view("Custom");
}

std::string DxfError::to_string() const {
    switch (kind_) {
    case Kind::Io: return fmt::format("IO error: {}", text_);
    case Kind::UnsupportedVersion: return fmt::format("Unsupported CAD version: {}", debug_quoted(text_));
    case Kind::Compression: return fmt::format("Compression error: {}", text_);
    case Kind::Parse: return fmt::format("Parse error: {}", text_);
    case Kind::InvalidDxfCode: return fmt::format("Invalid DXF code: {}", dxf_code());
    // Handles print in hexadecimal here but in decimal in debug_string(): handle 255 gives 0xFF
    // here and 255 there.
    case Kind::InvalidHandle: return fmt::format("Invalid handle: 0x{:X}", number_);
    case Kind::ObjectNotFound: return fmt::format("Object not found: handle 0x{:X}", number_);
    case Kind::InvalidEntityType: return fmt::format("Invalid entity type: {}", text_);
    case Kind::ChecksumMismatch:
        return fmt::format("CRC checksum mismatch: expected 0x{:X}, got 0x{:X}", expected_checksum(), actual_);
    case Kind::InvalidHeader: return fmt::format("Invalid file header: {}", text_);
    case Kind::InvalidFormat: return fmt::format("Invalid file format: {}", text_);
    case Kind::RecoveryFailed: return fmt::format("Recovery failed: {}", text_);
    case Kind::InvalidSentinel: return fmt::format("Invalid sentinel: {}", text_);
    case Kind::Decompression: return fmt::format("Decompression error: {}", text_);
    case Kind::Decryption: return fmt::format("Decryption error: {}", text_);
    case Kind::Encoding: return fmt::format("Encoding error: {}", text_);
    case Kind::NotImplemented: return fmt::format("Not implemented: {}", text_);
    // Custom text stands alone, with no prefix, so the caller's wording is the whole message.
    case Kind::Custom: return text_;
    }
    // Reached only if kind_ holds a value outside the enumerators. Without a default label,
    // compilers can warn when a new kind has no case.
    return text_;
}

std::string DxfError::debug_string() const {
    std::string_view name = kind_name(kind_);
    switch (kind_) {
    case Kind::InvalidDxfCode: return fmt::format("{}({})", name, dxf_code());
    case Kind::InvalidHandle:
    case Kind::ObjectNotFound: return fmt::format("{}({})", name, number_);
    case Kind::ChecksumMismatch:
        // Doubled braces are fmt's escape for one literal brace.
        return fmt::format("{} {{ expected: {}, actual: {} }}", name, expected_checksum(), actual_);
    // Covers the kinds that carry text. A new kind that carries a number needs its own case above,
    // or it would print its empty text_.
    default: return fmt::format("{}({})", name, debug_quoted(text_));
    }
}

std::string debug_quoted(std::string_view text) { return support::text::quoted(text); }

}  // namespace plotwerk
