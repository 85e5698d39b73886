#pragma once
// The pair reader of ASCII DXF: a code line and a value line per pair.

#include <cstdint>
#include <memory>
#include <string>

#include "plotwerk/io/dxf/reader/byte_source.hpp"
#include "plotwerk/io/dxf/reader/file_reader.hpp"

namespace plotwerk::io::dxf::reader {

class DxfTextReader final : public DxfFileReader {
public:
    explicit DxfTextReader(std::unique_ptr<ByteSource> source,
                           std::size_t buffer_size = BufferedSource::kBufferSize);

    // As the shared ones, with the file's own read called directly.
    DxfResult<std::optional<DxfCodePair>> read_pair() override;
    DxfResult<std::optional<std::int32_t>> peek_code() override;
    DxfResult<std::optional<DxfCodePair>> read_pair_internal() override;
    // Back to byte 0 with the counters, slot and context cleared; the
    // encoding stays.
    DxfResult<void> reset() override;

    std::uint64_t lines_read() const noexcept { return lines_read_; }
    std::uint64_t bytes_read() const noexcept { return bytes_read_; }

private:
    // Counts a line read (with its line feed) and gives it without its line
    // feed and carriage return.
    std::string_view count_and_strip(std::string_view line) noexcept {
        lines_read_ = lines_read_ == UINT64_MAX ? lines_read_ : lines_read_ + 1;
        bytes_read_ = line.size() > UINT64_MAX - bytes_read_ ? UINT64_MAX : bytes_read_ + line.size();
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }

    BufferedSource source_;
    std::uint64_t lines_read_ = 0;
    std::uint64_t bytes_read_ = 0;
};

}  // namespace plotwerk::io::dxf::reader
