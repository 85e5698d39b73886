#include "plotwerk/io/dxf/writer/sink.hpp"

#include <algorithm>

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

DxfSink::DxfSink(std::vector<std::uint8_t>& bytes, InPlace) noexcept
    : in_place_(&bytes),
      base_(reinterpret_cast<char*>(bytes.data())),
      next_(base_ + bytes.size()),
      stage_end_(next_) {}

DxfSink::~DxfSink() { trim(); }

void DxfSink::make_room() {
    if (in_place_)
        grow(kLineRoom);
    else
        spill();
}

void DxfSink::grow(std::size_t size) {
    // A stretch at a time: the list's room past its size is made zeroed,
    // so growing it only as far as it is written keeps what is touched to
    // the bytes written and one stretch.
    const auto used = static_cast<std::size_t>(next_ - base_);
    in_place_->resize(used + std::max(size, kStage));
    base_ = reinterpret_cast<char*>(in_place_->data());
    next_ = base_ + used;
    stage_end_ = base_ + in_place_->size();
}

void DxfSink::trim() noexcept {
    // Nothing written since the last trim, when no room is left: the list
    // may have been moved away since.
    if (!in_place_ || next_ == stage_end_) return;
    in_place_->resize(static_cast<std::size_t>(next_ - base_));
    stage_end_ = next_;
}

void DxfSink::spill() noexcept {
    const std::size_t n = static_cast<std::size_t>(next_ - stage_.get());
    next_ = stage_.get();
    if (failure_ || n == 0) return;
    auto r = file_->write(std::span<const std::byte>(reinterpret_cast<const std::byte*>(stage_.get()), n));
    if (!r) failure_ = std::move(r.error());
}

DxfResult<void> DxfSink::append_long(std::string_view data) {
    if (in_place_) {
        // A long stretch (a part written beside this one) is copied in
        // without being zeroed first.
        const auto used = static_cast<std::size_t>(next_ - base_);
        in_place_->resize(used);
        in_place_->insert(in_place_->end(), data.begin(), data.end());
        base_ = reinterpret_cast<char*>(in_place_->data());
        next_ = stage_end_ = base_ + in_place_->size();
        return {};
    }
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
    if (in_place_) {
        trim();
        return {};
    }
    spill();
    return status();
}

DxfResult<void> DxfSink::io_failure(support::file::IoError error) {
    return std::unexpected(DxfError::io(std::move(error)));
}

}  // namespace plotwerk::io::dxf::writer
