#include "plotwerk/io/dxf/writer/sink.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// A stretch is handed on when less than a line's room is left: one a little
// larger than the file writer's buffer of a DXF file (4 KiB) then goes to
// the file in one write rather than being copied into that buffer. At
// 16 KiB a write costs little beside the formatting of its lines, and the
// whole stretch counts in the program's memory once a file passes it.
constexpr std::size_t kStage = (std::size_t{16} << 10) + DxfSink::kLineRoom;

}  // namespace

DxfSink::DxfSink(support::file::BufferedWriter& file)
    : file_(&file), stage_(std::make_unique_for_overwrite<char[]>(kStage)), next_(stage_.get()), stage_end_(stage_.get() + kStage) {}

void DxfSink::spill() noexcept {
    const std::size_t n = static_cast<std::size_t>(next_ - stage_.get());
    next_ = stage_.get();
    if (failure_ || n == 0) return;
    auto r = file_->write(std::span<const std::byte>(reinterpret_cast<const std::byte*>(stage_.get()), n));
    if (!r) failure_ = std::move(r.error());
}

DxfResult<void> DxfSink::append_long(std::string_view data) {
    spill();
    if (data.size() < kStage) {
        std::memcpy(next_, data.data(), data.size());
        next_ += data.size();
    } else if (!failure_) {
        auto r = file_->write(std::span<const std::byte>(reinterpret_cast<const std::byte*>(data.data()), data.size()));
        if (!r) failure_ = std::move(r.error());
    }
    return status();
}

DxfResult<void> DxfSink::put_line_in_bytes(const char* end) {
    const char* begin = line_;
    bytes_->insert(bytes_->end(), begin, end);
    return {};
}

DxfResult<void> DxfSink::flush() {
    if (bytes_) return {};
    spill();
    return status();
}

DxfResult<void> DxfSink::io_failure(support::file::IoError error) {
    return std::unexpected(DxfError::io(std::move(error)));
}

}  // namespace plotwerk::io::dxf::writer
