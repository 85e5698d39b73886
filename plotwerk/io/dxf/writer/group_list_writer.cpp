/*
 * Turns typed values into text and appends each as a pair of group code and text, in call order.
 * Integers and flags pass through write_i64, and that, like doubles and handles, through
 * write_string; write_binary appends its own text so that it can move it. No call reports an
 * error. The list grows until take moves it out, so take belongs after the last write.
 */
#include "plotwerk/io/dxf/writer/group_list_writer.hpp"

#include <string>

#include "plotwerk/io/dxf/writer/encode.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"

namespace plotwerk::io::dxf::writer {

DxfResult<void> GroupListWriter::write_string(std::int32_t code, std::string_view text) {
    pairs_.push_back({code, std::string(text)});
    return {};
}

DxfResult<void> GroupListWriter::write_xrecord_string(std::int32_t code, std::string_view text) {
    return write_string(code, text);
}

DxfResult<void> GroupListWriter::write_double(std::int32_t code, double value) {
    // The text is built in this local buffer; write_string copies it into the pair before the
    // buffer goes away.
    char v[48];
    return write_string(code, std::string_view(v, format_dxf_double(value, v)));
}

DxfResult<void> GroupListWriter::write_i16(std::int32_t code, std::int16_t value) { return write_i64(code, value); }
DxfResult<void> GroupListWriter::write_i32(std::int32_t code, std::int32_t value) { return write_i64(code, value); }
DxfResult<void> GroupListWriter::write_i64(std::int32_t code, std::int64_t value) {
    return write_string(code, std::to_string(value));
}
DxfResult<void> GroupListWriter::write_byte(std::int32_t code, std::uint8_t value) { return write_i64(code, value); }
DxfResult<void> GroupListWriter::write_bool(std::int32_t code, bool value) { return write_i64(code, value ? 1 : 0); }

DxfResult<void> GroupListWriter::write_handle(std::int32_t code, Handle handle) {
    char v[24];
    return write_string(code, std::string_view(v, format_handle_hex(handle, v)));
}

DxfResult<void> GroupListWriter::write_binary(std::int32_t code, std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High half first, so the byte 0x3F becomes "3F" and a small one such as 0x05 keeps its
        // leading zero.
        text.push_back(kHex[b >> 4]);
        text.push_back(kHex[b & 15]);
    }
    pairs_.push_back({code, std::move(text)});
    return {};
}

}  // namespace plotwerk::io::dxf::writer
