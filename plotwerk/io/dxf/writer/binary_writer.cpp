/*
 * Turns group codes and values into the byte form of binary DXF and appends them to the sink.
 * Fixed-size values are assembled behind their code in one shared line buffer and go out in a
 * single append, while strings and binary chunks send the code first and their body separately.
 * The string methods first offer their text to the typed path, so a number handed over as text
 * still gets the width its code demands, and only text and handle codes end as NUL-terminated
 * strings. Errors from the sink are passed up at once, with bytes already appended left in place.
 */
#include "plotwerk/io/dxf/writer/binary_writer.hpp"

#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/group_code_value.hpp"
#include "plotwerk/io/dxf/writer/encode.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// Values are copied from memory as they stand, with no byte swapping, so the host's own byte order
// becomes the file's.
static_assert(std::endian::native == std::endian::little, "the binary form is written little-endian");

// Gives 0 to 15, or -1 for a character that is no hex digit; callers must test for -1 before
// combining digits.
int hex_digit(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

DxfError invalid_text(std::int32_t code) {
    return DxfError::parse(fmt::format("Invalid text value for binary DXF group {}", code));
}

}  // namespace

// The code is cut to 16 bits and stored low byte first: 290 is 0x0122 and goes out as 22 01. The
// value must fit in what the 64-byte line buffer has left after the code, 62 bytes, and nothing
// here checks that. A size of 0 writes the bare code and permits a null value pointer.
DxfResult<void> DxfBinaryWriter::write_code_and(std::int32_t code, const void* value, std::size_t size) {
    auto c = static_cast<std::uint16_t>(static_cast<std::uint32_t>(code) & 0xFFFF);
    line_[0] = static_cast<char>(c & 0xFF);
    line_[1] = static_cast<char>(c >> 8);
    if (size > 0) std::memcpy(line_ + 2, value, size);
    return sink_->append(std::string_view(line_, 2 + size));
}

// The width comes from the code, not from the caller's integer type, because a reader finds the
// next pair by that width. Values too wide keep their low bits: 70000 under a 16-bit code is
// written as 4464. Negative values keep their two's complement form.
DxfResult<void> DxfBinaryWriter::write_integer(std::int32_t code, std::int64_t value) {
    switch (GroupCodeValueType::from_raw_code(code)) {
    case GroupCodeValueType::Bool: {
        auto b = static_cast<std::uint8_t>(value & 0xFF);
        return write_code_and(code, &b, 1);
    }
    // Byte codes take two bytes here, the same as 16-bit ones.
    case GroupCodeValueType::Byte:
    case GroupCodeValueType::Int16: {
        auto v = static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFF);
        return write_code_and(code, &v, 2);
    }
    case GroupCodeValueType::Int32: {
        auto v = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) & 0xFFFFFFFF);
        return write_code_and(code, &v, 4);
    }
    case GroupCodeValueType::Int64: return write_code_and(code, &value, 8);
    case GroupCodeValueType::Double: {
        auto d = static_cast<double>(value);
        return write_code_and(code, &d, 8);
    }
    default: return std::unexpected(DxfError::invalid_dxf_code(code));
    }
}

// Bool codes are normalised to 0 or 1; under a numeric code the flag becomes that number in the
// code's own width.
DxfResult<void> DxfBinaryWriter::write_bool(std::int32_t code, bool value) {
    switch (GroupCodeValueType::from_raw_code(code)) {
    case GroupCodeValueType::Bool: {
        std::uint8_t b = value ? 1 : 0;
        return write_code_and(code, &b, 1);
    }
    case GroupCodeValueType::Byte:
    case GroupCodeValueType::Int16:
    case GroupCodeValueType::Int32:
    case GroupCodeValueType::Int64: return write_integer(code, value ? 1 : 0);
    case GroupCodeValueType::Double: return write_double(code, value ? 1.0 : 0.0);
    default: return std::unexpected(DxfError::invalid_dxf_code(code));
    }
}

// Does not look up the code's type: eight bytes go out whatever the code, so the caller must pass
// one that holds a double.
DxfResult<void> DxfBinaryWriter::write_double(std::int32_t code, double value) {
    return write_code_and(code, &value, 8);
}

// Handles travel as hex text with a closing NUL, not as a number. The NUL is counted in the size
// so that it is written too.
DxfResult<void> DxfBinaryWriter::write_handle(std::int32_t code, Handle handle) {
    char v[24];
    std::size_t n = format_handle_hex(handle, v);
    v[n++] = '\0';
    return write_code_and(code, v, n);
}

DxfResult<void> DxfBinaryWriter::write_binary(std::int32_t code, std::span<const std::uint8_t> bytes) {
    // The loop below would write nothing for an empty span and the pair would vanish; a single
    // chunk of length 0 keeps it.
    if (bytes.empty()) {
        std::uint8_t zero = 0;
        return write_code_and(code, &zero, 1);
    }
    // The length is one byte, so longer data is split and the code repeated before each chunk: 600
    // bytes become chunks of 255, 255 and 90.
    for (std::size_t i = 0; i < bytes.size(); i += 255) {
        std::size_t n = std::min<std::size_t>(255, bytes.size() - i);
        auto len = static_cast<std::uint8_t>(n);
        if (auto r = write_code_and(code, &len, 1); !r) return r;
        if (auto r = sink_->append(bytes.subspan(i, n)); !r) return r;
    }
    return {};
}

// Parsing finishes before anything is written, so text that does not parse leaves the sink
// untouched. False means nothing was written and the caller still has to write the pair.
DxfResult<bool> DxfBinaryWriter::write_typed_text(std::int32_t code, std::string_view text) {
    GroupCodeValueType type = GroupCodeValueType::from_raw_code(code);
    std::string_view t = support::text::trim(text);
    // The parsed value written by write, or the error of a text that does
    // not parse.
    auto put = [&](const auto& parsed, auto&& write) -> DxfResult<bool> {
        if (!parsed) return std::unexpected(invalid_text(code));
        if (auto r = write(*parsed); !r) return std::unexpected(r.error());
        return true;
    };
    const auto integer = [&](std::int64_t v) { return write_integer(code, v); };
    switch (type) {
    case GroupCodeValueType::Untyped: return std::unexpected(DxfError::invalid_dxf_code(code));
    case GroupCodeValueType::Text:
    case GroupCodeValueType::Handle: return false;
    case GroupCodeValueType::Bool:
        return put(parse_decimal_i64(t), [&](std::int64_t v) { return write_bool(code, v != 0); });
    case GroupCodeValueType::Byte:
    case GroupCodeValueType::Int16: return put(parse_decimal_integer<std::int16_t>(t), integer);
    case GroupCodeValueType::Int32: return put(parse_decimal_integer<std::int32_t>(t), integer);
    case GroupCodeValueType::Int64: return put(parse_decimal_i64(t), integer);
    case GroupCodeValueType::Double:
        return put(parse_decimal_double(t), [&](double v) { return write_double(code, v); });
    case GroupCodeValueType::Binary: {
        // Two hex digits make one byte, so an odd count is refused, which also keeps t[i + 1] in
        // range. "1F" gives 1 * 16 + 15 = 31; a space between digits is an error, since only the
        // ends were trimmed.
        if (t.size() % 2 != 0) return std::unexpected(invalid_text(code));
        std::vector<std::uint8_t> bytes;
        bytes.reserve(t.size() / 2);
        for (std::size_t i = 0; i < t.size(); i += 2) {
            int hi = hex_digit(t[i]), lo = hex_digit(t[i + 1]);
            if (hi < 0 || lo < 0) return std::unexpected(invalid_text(code));
            bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        if (auto r = write_binary(code, bytes); !r) return std::unexpected(r.error());
        return true;
    }
    }
    return std::unexpected(DxfError::invalid_dxf_code(code));
}

// NUL ends the string in the file, so one inside the text would cut it short and leave the rest to
// be read as the next code. The copy is made only when a NUL is present, and it must outlive the
// view that points at it.
DxfResult<void> DxfBinaryWriter::write_null_string(std::string_view text) {
    std::string_view body = text;
    std::string without_nul;
    if (text.find('\0') != std::string_view::npos) {
        without_nul.reserve(text.size());
        for (char c : text)
            if (c != '\0') without_nul.push_back(c);
        body = without_nul;
    }
    if (auto r = append_encoded(*sink_, encoding_, body); !r) return r;
    return sink_->append_byte(0);
}

DxfResult<void> DxfBinaryWriter::write_string(std::int32_t code, std::string_view text) {
    auto typed = write_typed_text(code, text);
    if (!typed) return std::unexpected(typed.error());
    if (*typed) return {};
    // Sends the code alone; the encoded text has no fixed size and goes straight to the sink
    // instead of through the line buffer.
    if (auto r = write_code_and(code, nullptr, 0); !r) return r;
    return write_null_string(paragraph_breaks(text, scratch_));
}

// Differs from write_string in that the text skips paragraph_breaks and keeps its characters as
// given, apart from NULs.
DxfResult<void> DxfBinaryWriter::write_xrecord_string(std::int32_t code, std::string_view text) {
    auto typed = write_typed_text(code, text);
    if (!typed) return std::unexpected(typed.error());
    if (*typed) return {};
    if (auto r = write_code_and(code, nullptr, 0); !r) return r;
    return write_null_string(text);
}

}  // namespace plotwerk::io::dxf::writer
