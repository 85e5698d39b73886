#pragma once
// A pair writer that keeps the pairs, each value spelt as the text form
// writes it: the groups of objects the model holds as groups are made from
// their values through the writers of the DXF file itself.

#include <string>

#include <fmt/format.h>

#include "plotwerk/io/dxf/writer/text_writer.hpp"
#include "plotwerk/objects/stub_objects.hpp"

namespace plotwerk::io::dxf::writer {

// Takes the pairs as the text form would write them.
class PairCollector final : public DxfStreamWriter {
public:
    PreservedPairs pairs;

    DxfResult<void> write_string(std::int32_t code, std::string_view text) override { return put(code, std::string(text)); }
    DxfResult<void> write_xrecord_string(std::int32_t code, std::string_view text) override {
        return put(code, std::string(text));
    }
    DxfResult<void> write_double(std::int32_t code, double value) override {
        char v[48];
        return put(code, std::string(v, format_dxf_double(value, v)));
    }
    DxfResult<void> write_i16(std::int32_t code, std::int16_t value) override { return put(code, std::to_string(value)); }
    DxfResult<void> write_i32(std::int32_t code, std::int32_t value) override { return put(code, std::to_string(value)); }
    DxfResult<void> write_i64(std::int32_t code, std::int64_t value) override { return put(code, std::to_string(value)); }
    DxfResult<void> write_byte(std::int32_t code, std::uint8_t value) override { return put(code, std::to_string(value)); }
    DxfResult<void> write_bool(std::int32_t code, bool value) override { return put(code, value ? "1" : "0"); }
    DxfResult<void> write_handle(std::int32_t code, Handle handle) override {
        return put(code, fmt::format("{:X}", handle.value));
    }
    DxfResult<void> write_binary(std::int32_t code, std::span<const std::uint8_t> bytes) override {
        std::string hex;
        for (std::uint8_t b : bytes) hex += fmt::format("{:02X}", b);
        return put(code, std::move(hex));
    }

private:
    DxfResult<void> put(std::int32_t code, std::string text) {
        pairs.emplace_back(code, std::move(text));
        return {};
    }
};

}  // namespace plotwerk::io::dxf::writer
