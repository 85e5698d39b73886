#include "plotwerk/io/dxf/reader/byte_source.hpp"

#include <algorithm>
#include <cstring>

namespace plotwerk::io::dxf::reader {

std::expected<std::size_t, support::file::IoError> MemorySource::read(std::span<std::byte> out) {
    std::size_t n = std::min(out.size(), data_.size() - pos_);
    if (n > 0) std::memcpy(out.data(), data_.data() + pos_, n);
    pos_ += n;
    return n;
}

std::expected<void, support::file::IoError> MemorySource::seek(std::uint64_t position) {
    if (position > data_.size()) {
        return std::unexpected(
            support::file::IoError{support::file::IoError::Kind::Io, 0, "seek past the end of the data"});
    }
    pos_ = static_cast<std::size_t>(position);
    return {};
}

std::expected<std::size_t, support::file::IoError> CrLineEndSource::read(std::span<std::byte> out) {
    if (out.empty()) return 0;
    std::size_t n = 0;
    if (held_) {
        out[0] = *held_;
        held_.reset();
        n = 1;
    }
    auto got = inner_->read(out.subspan(n));
    if (!got) return std::unexpected(std::move(got.error()));
    n += *got;
    char* const p = reinterpret_cast<char*>(out.data());
    for (auto* cr = static_cast<char*>(std::memchr(p, '\r', n)); cr;
         cr = static_cast<char*>(std::memchr(cr + 1, '\r', static_cast<std::size_t>(p + n - cr - 1)))) {
        if (cr + 1 < p + n) {
            if (cr[1] != '\n') *cr = '\n';
            continue;
        }
        // The last byte read: the byte after it tells, kept for the next read.
        std::byte next[1];
        auto after = inner_->read(next);
        if (!after) return std::unexpected(std::move(after.error()));
        if (*after == 0 || next[0] != std::byte{'\n'}) *cr = '\n';
        if (*after > 0) held_ = next[0];
        break;
    }
    return n;
}

BufferedSource::BufferedSource(std::unique_ptr<ByteSource> source, std::size_t buffer_size)
    : source_(std::move(source)),
      memory_(source_->in_memory()),
      window_size_(std::max<std::size_t>(buffer_size, 1)) {
    if (!memory_) buf_.resize(window_size_);
    window_ = buf_.data();
    spill_.reserve(256);
}

void BufferedSource::seek(std::uint64_t position) noexcept {
    base_ = position;
    pos_ = 0;
    end_ = 0;
    seek_pending_ = true;
}

std::expected<bool, support::file::IoError> BufferedSource::fill() {
    if (seek_pending_) {
        if (auto r = source_->seek(base_); !r) return std::unexpected(r.error());
        seek_pending_ = false;
    }
    base_ += end_;
    pos_ = 0;
    end_ = 0;
    if (memory_) {
        const std::uint64_t size = memory_->size();
        const std::uint64_t start = std::min(base_, size);
        window_ = memory_->data() + start;
        end_ = static_cast<std::size_t>(std::min<std::uint64_t>(size - start, window_size_));
        return end_ > 0;
    }
    auto n = source_->read(buf_);
    if (!n) return std::unexpected(n.error());
    end_ = std::min(*n, buf_.size());
    return end_ > 0;
}

std::expected<std::string_view, support::file::IoError> BufferedSource::read_line_slow() {
    spill_.clear();
    for (;;) {
        if (pos_ == end_) {
            auto more = fill();
            if (!more) return std::unexpected(more.error());
            if (!*more) break;
        }
        const auto* start = reinterpret_cast<const char*>(window_ + pos_);
        std::size_t avail = end_ - pos_;
        const void* nl = std::memchr(start, '\n', avail);
        std::size_t take = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) + 1 : avail;
        if (nl && spill_.empty()) {
            // The whole line is in the fresh buffer.
            pos_ += take;
            return std::string_view(start, take);
        }
        spill_.append(start, take);
        pos_ += take;
        if (nl) break;
    }
    return std::string_view(spill_);
}

std::expected<bool, support::file::IoError> BufferedSource::read_until_nul(std::string& out) {
    out.clear();
    for (;;) {
        if (pos_ == end_) {
            auto more = fill();
            if (!more) return std::unexpected(more.error());
            if (!*more) return false;
        }
        const auto* start = reinterpret_cast<const char*>(window_ + pos_);
        std::size_t avail = end_ - pos_;
        const void* nul = std::memchr(start, '\0', avail);
        std::size_t take = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - start) : avail;
        out.append(start, take);
        pos_ += take;
        if (nul) {
            ++pos_;
            return true;
        }
    }
}

std::expected<std::size_t, support::file::IoError> BufferedSource::read_exact(std::span<std::byte> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        if (pos_ == end_) {
            auto more = fill();
            if (!more) return std::unexpected(more.error());
            if (!*more) break;
        }
        std::size_t take = std::min(out.size() - done, end_ - pos_);
        std::memcpy(out.data() + done, window_ + pos_, take);
        pos_ += take;
        done += take;
    }
    return done;
}

}  // namespace plotwerk::io::dxf::reader
