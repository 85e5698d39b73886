/*
 * Checks the two text forms of the error type, one for users and one for debugging, for each
 * listed kind of error. A table pairs an error with both strings, and a second test covers the
 * escaping that the debug form depends on.
 */
#include "plotwerk/error.hpp"

#include <gtest/gtest.h>

namespace plotwerk {
namespace {

TEST(DxfError, DisplayFormsPerKind) {
    struct Case {
        DxfError error;
        const char* display;
        const char* debug;
    };
    support::file::IoError io{support::file::IoError::Kind::NotFound, 2, "no such file or directory"};
    // Handles and checksums are shown in hexadecimal to the user but in decimal in the debug form:
    // 0xABC is 2748 and 0xC0C1 is 49345. Quotes inside a message are escaped only in the debug
    // form, and a custom message is shown without a prefix.
    const Case cases[] = {
        {DxfError::io(io), "IO error: no such file or directory", "Io(\"no such file or directory\")"},
        {DxfError::unsupported_version("AC1006"), "Unsupported CAD version: \"AC1006\"",
         "UnsupportedVersion(\"AC1006\")"},
        {DxfError::compression("x"), "Compression error: x", "Compression(\"x\")"},
        {DxfError::parse("bad \"pair\""), "Parse error: bad \"pair\"", "Parse(\"bad \\\"pair\\\"\")"},
        {DxfError::invalid_dxf_code(-5), "Invalid DXF code: -5", "InvalidDxfCode(-5)"},
        {DxfError::invalid_handle(255), "Invalid handle: 0xFF", "InvalidHandle(255)"},
        {DxfError::object_not_found(0xABC), "Object not found: handle 0xABC", "ObjectNotFound(2748)"},
        {DxfError::invalid_entity_type("FOO"), "Invalid entity type: FOO", "InvalidEntityType(\"FOO\")"},
        {DxfError::checksum_mismatch(0xC0C1, 0), "CRC checksum mismatch: expected 0xC0C1, got 0x0",
         "ChecksumMismatch { expected: 49345, actual: 0 }"},
        {DxfError::invalid_header("h"), "Invalid file header: h", "InvalidHeader(\"h\")"},
        {DxfError::invalid_format("f"), "Invalid file format: f", "InvalidFormat(\"f\")"},
        {DxfError::recovery_failed("r"), "Recovery failed: r", "RecoveryFailed(\"r\")"},
        {DxfError::invalid_sentinel("s"), "Invalid sentinel: s", "InvalidSentinel(\"s\")"},
        {DxfError::decompression("d"), "Decompression error: d", "Decompression(\"d\")"},
        {DxfError::decryption("d"), "Decryption error: d", "Decryption(\"d\")"},
        {DxfError::encoding("e"), "Encoding error: e", "Encoding(\"e\")"},
        {DxfError::not_implemented("n"), "Not implemented: n", "NotImplemented(\"n\")"},
        {DxfError::custom("plain text"), "plain text", "Custom(\"plain text\")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.to_string(), c.display);
        // Formatting through fmt must give the same text as to_string.
        EXPECT_EQ(fmt::format("{}", c.error), c.display);
        EXPECT_EQ(c.error.debug_string(), c.debug);
    }
    // The system error number appears in neither text, but it stays available from the stored
    // error.
    EXPECT_EQ(DxfError::io(io).io_error().os_error, 2);
}

TEST(DxfError, DebugQuotingEscapesControls) {
    // The length of 7 is passed explicitly because the text contains a zero byte, at which a plain
    // C string would end.
    EXPECT_EQ(debug_quoted(std::string_view("a\nb\0c\x01\\", 7)), "\"a\\nb\\0c\\u{1}\\\\\"");
    // Bytes of a valid UTF-8 letter are not control characters and stay as they are.
    EXPECT_EQ(debug_quoted("\xC3\xA9"), "\"\xC3\xA9\"");
}

}  // namespace
}  // namespace plotwerk
