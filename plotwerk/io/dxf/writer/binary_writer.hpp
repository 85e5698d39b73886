#pragma once
// DxfBinaryWriter: the binary form of DXF. Every pair is the code as two
// little-endian bytes and a value sized by the code's value type.

#include <optional>
#include <string>

#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dxf/writer/sink.hpp"
#include "plotwerk/io/dxf/writer/stream_writer.hpp"

namespace plotwerk::io::dxf::writer {

// The 22 bytes that begin every binary DXF file.
inline constexpr std::string_view kBinaryDxfSentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

class DxfBinaryWriter final : public DxfStreamWriter {
public:
    DxfBinaryWriter(DxfSink& sink, std::optional<LegacyEncoding> encoding) noexcept
        : sink_(&sink), encoding_(std::move(encoding)) {}

    DxfResult<void> write_string(std::int32_t code, std::string_view text) override;
    DxfResult<void> write_xrecord_string(std::int32_t code, std::string_view text) override;
    DxfResult<void> write_double(std::int32_t code, double value) override;
    DxfResult<void> write_i16(std::int32_t code, std::int16_t value) override { return write_integer(code, value); }
    DxfResult<void> write_i32(std::int32_t code, std::int32_t value) override { return write_integer(code, value); }
    DxfResult<void> write_i64(std::int32_t code, std::int64_t value) override { return write_integer(code, value); }
    DxfResult<void> write_byte(std::int32_t code, std::uint8_t value) override { return write_integer(code, value); }
    DxfResult<void> write_bool(std::int32_t code, bool value) override;
    DxfResult<void> write_handle(std::int32_t code, Handle handle) override;
    DxfResult<void> write_binary(std::int32_t code, std::span<const std::uint8_t> bytes) override;

    // The code and the integer sized by the code's value type; the invalid
    // code error, with nothing written, for a code that holds no integer.
    DxfResult<void> write_integer(std::int32_t code, std::int64_t value);
    // A value handed as text for a typed code is parsed and written typed
    // (true); a text or handle code is left to the caller (false).
    DxfResult<bool> write_typed_text(std::int32_t code, std::string_view text);
    // The text without NULs, encoded, and one NUL byte.
    DxfResult<void> write_null_string(std::string_view text);

private:
    DxfResult<void> write_code_and(std::int32_t code, const void* value, std::size_t size);

    DxfSink* sink_;
    std::optional<LegacyEncoding> encoding_;
    char line_[64];
    std::string scratch_;
};

}  // namespace plotwerk::io::dxf::writer
