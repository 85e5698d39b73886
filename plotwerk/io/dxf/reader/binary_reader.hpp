#pragma once
// The pair reader of binary DXF: after the 22-byte sentinel, a group code
// of one or two bytes and a value stored by the code's value type.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "plotwerk/io/dxf/reader/byte_source.hpp"
#include "plotwerk/io/dxf/reader/file_reader.hpp"

namespace plotwerk::io::dxf::reader {

// "AutoCAD Binary DXF", CR, LF, 0x1A, 0x00.
inline constexpr std::string_view kBinarySentinel{"AutoCAD Binary DXF\r\n\x1A\0", 22};

class DxfBinaryReader final : public DxfFileReader {
public:
    // Reads from just after the sentinel (which is not checked here).
    explicit DxfBinaryReader(std::unique_ptr<ByteSource> source,
                             std::size_t buffer_size = BufferedSource::kBufferSize);

    DxfResult<std::optional<DxfCodePair>> read_pair_internal() override;
    // Back to the start: checks the sentinel and that two more bytes follow,
    // then stands after the sentinel. The code width and encoding stay.
    DxfResult<void> reset() override;

    // Group codes one byte wide (255 escapes a two-byte code), as files whose
    // first pair is 0x00 "SECTION" have them.
    void set_one_byte_codes(bool on) noexcept { one_byte_codes_ = on; }
    bool one_byte_codes() const noexcept { return one_byte_codes_; }
    std::string decode_raw_text(std::string_view bytes, std::span<const std::size_t> group_ends) override;

private:
    DxfResult<std::optional<std::int32_t>> read_code();
    DxfResult<std::string> read_value(std::int32_t code);
    // A text's bytes decoded; fell_back: see decode_utf8_or.
    std::string decode_string(std::string_view bytes, std::span<const std::size_t> group_ends,
                              bool& fell_back);

    BufferedSource source_;
    std::string buffer_;
    bool one_byte_codes_ = false;
};

}  // namespace plotwerk::io::dxf::reader
