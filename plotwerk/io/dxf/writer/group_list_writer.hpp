#pragma once
// GroupListWriter: an encoder that keeps the pairs it is given as group
// codes with their value texts, formatted as the ASCII form writes them
// (without the column padding). The model keeps some entities as such
// lists; a list made here reads back through the same value rules as one
// read from a file, and is written out again by either form.

#include <vector>

#include "plotwerk/entities/common.hpp"
#include "plotwerk/io/dxf/writer/stream_writer.hpp"

namespace plotwerk::io::dxf::writer {

class GroupListWriter final : public DxfStreamWriter {
public:
    DxfResult<void> write_string(std::int32_t code, std::string_view text) override;
    DxfResult<void> write_xrecord_string(std::int32_t code, std::string_view text) override;
    DxfResult<void> write_double(std::int32_t code, double value) override;
    DxfResult<void> write_i16(std::int32_t code, std::int16_t value) override;
    DxfResult<void> write_i32(std::int32_t code, std::int32_t value) override;
    DxfResult<void> write_i64(std::int32_t code, std::int64_t value) override;
    DxfResult<void> write_byte(std::int32_t code, std::uint8_t value) override;
    DxfResult<void> write_bool(std::int32_t code, bool value) override;
    DxfResult<void> write_handle(std::int32_t code, Handle handle) override;
    // Upper-case hexadecimal, one group for all the bytes.
    DxfResult<void> write_binary(std::int32_t code, std::span<const std::uint8_t> bytes) override;

    std::vector<CodeTextPair> take() noexcept { return std::move(pairs_); }

private:
    std::vector<CodeTextPair> pairs_;
};

}  // namespace plotwerk::io::dxf::writer
