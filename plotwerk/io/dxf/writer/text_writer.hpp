#pragma once
// DxfTextWriter: the ASCII form of DXF. Every pair is two lines ended by
// CR LF: the group code right-aligned in three characters, then the value.

#include <optional>
#include <string>

#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dxf/writer/sink.hpp"
#include "plotwerk/io/dxf/writer/stream_writer.hpp"

namespace plotwerk::io::dxf::writer {

class DxfTextWriter final : public DxfStreamWriter {
public:
    // Without an encoding texts are written as their UTF-8 bytes.
    DxfTextWriter(DxfSink& sink, std::optional<LegacyEncoding> encoding) noexcept
        : sink_(&sink), encoding_(std::move(encoding)) {}

    DxfResult<void> write_string(std::int32_t code, std::string_view text) override;
    DxfResult<void> write_xrecord_string(std::int32_t code, std::string_view text) override;
    DxfResult<void> write_double(std::int32_t code, double value) override;
    DxfResult<void> write_i16(std::int32_t code, std::int16_t value) override;
    DxfResult<void> write_i32(std::int32_t code, std::int32_t value) override;
    DxfResult<void> write_i64(std::int32_t code, std::int64_t value) override;
    DxfResult<void> write_byte(std::int32_t code, std::uint8_t value) override;
    DxfResult<void> write_bool(std::int32_t code, bool value) override;
    DxfResult<void> write_handle(std::int32_t code, Handle handle) override;
    DxfResult<void> write_binary(std::int32_t code, std::span<const std::uint8_t> bytes) override;

    // Encodes the text, less any NUL, and appends it with CR LF.
    DxfResult<void> write_text_crlf(std::string_view text);

    const std::optional<LegacyEncoding>& encoding() const noexcept { return encoding_; }

private:
    DxfResult<void> write_code(std::int32_t code);
    // The code line and one value line formatted in the line buffer.
    DxfResult<void> write_pair_line(std::int32_t code, std::string_view value);

    DxfSink* sink_;
    std::optional<LegacyEncoding> encoding_;
    char line_[64];  // a line of hexadecimal digits of a binary value
    std::string scratch_;
    std::string caret_;
    std::string nul_free_;
};

// The value line of a double: "0.0" for NaN and infinities; the exponent
// form with 16 digits after the point below 1e-15 and from 1e15 on (zero
// excepted); otherwise the shortest round-trip text in fixed notation, with
// ".0" added when it holds no point. Returns the length of the text (at
// most 40 characters); out must have room for 40, all of which it may use.
std::size_t format_dxf_double(double value, char* out) noexcept;

}  // namespace plotwerk::io::dxf::writer
