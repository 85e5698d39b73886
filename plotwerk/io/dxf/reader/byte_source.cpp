/*
 * Delivers bytes from memory or from another source and cuts them into lines, NUL-ended strings
 * and runs of a given length. BufferedSource pulls from its source through fill(), and its reading
 * methods share one window, where pos_ is the next byte to give and end_ the end of the buffered
 * ones. A seek on it is only recorded; the source moves at the next fill() or at a peek() that
 * needs it. CrLineEndSource wraps another source and changes carriage returns to line feeds
 * without changing the number of bytes.
 */
#include "plotwerk/io/dxf/reader/byte_source.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace plotwerk::io::dxf::reader {

std::expected<std::size_t, support::file::IoError> MemorySource::read(std::span<std::byte> out) {
    // pos_ never passes the size of the data, as seek refuses more, so the subtraction cannot
    // wrap. At the end it gives 0, which callers take as the end of the data.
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

// The order is fixed: bytes of an earlier run, then the held byte, then new ones, because the
// inner source already stands past the first two. A run of carriage returns is treated as a whole:
// "A\r\rB" reads as "A\n\nB", while "A\r\r\nB" stays as it is.
std::expected<std::size_t, support::file::IoError> CrLineEndSource::read(std::span<std::byte> out) {
    if (out.empty()) return 0;
    std::size_t n = 0;
    // What an earlier read decided past its end comes first.
    for (; pending_ > 0 && n < out.size(); --pending_) out[n++] = pending_byte_;
    if (pending_ > 0) return n;
    if (held_) {
        if (n == out.size()) return n;
        out[n++] = *std::exchange(held_, std::nullopt);
    }
    const std::size_t from = n;
    auto got = inner_->read(out.subspan(n));
    if (!got) return std::unexpected(std::move(got.error()));
    n += *got;
    char* const p = reinterpret_cast<char*>(out.data());
    for (std::size_t i = from; i < n;) {
        const auto* cr = static_cast<const char*>(std::memchr(p + i, '\r', n - i));
        if (!cr) break;
        const auto run = static_cast<std::size_t>(cr - p);
        std::size_t after = run;
        while (after < n && p[after] == '\r') ++after;
        if (after == n) {
            // The run reaches the end of the read: the bytes after it tell.
            auto reads_as = decide_run_at_end();
            if (!reads_as) return std::unexpected(std::move(reads_as.error()));
            std::memset(p + run, static_cast<int>(*reads_as), n - run);
            break;
        }
        if (p[after] != '\n') std::memset(p + run, '\n', after - run);
        i = after;
    }
    return n;
}

// Entered with pending_ at 0 and held_ empty, since read gives both out before it asks for more.
// When a read ends in "A\r" and "\rB" follows, pending_ becomes 1, held_ becomes 'B' and the
// result is a line feed: the caller gets "A\n", then "\nB". At the end of the data held_ stays
// empty, and the run reads as line feeds too.
std::expected<std::byte, support::file::IoError> CrLineEndSource::decide_run_at_end() {
    std::byte next[1];
    for (;;) {
        auto got = inner_->read(next);
        if (!got) return std::unexpected(std::move(got.error()));
        if (*got == 0) break;
        if (next[0] != std::byte{'\r'}) {
            held_ = next[0];
            break;
        }
        ++pending_;
    }
    // The run keeps its carriage returns before a line feed; else each
    // ends a line.
    pending_byte_ = held_ == std::byte{'\n'} ? std::byte{'\r'} : std::byte{'\n'};
    return pending_byte_;
}

// Needs pos_ right after the line that holds `from`. Nothing is copied: split_ views the same
// bytes, so neither the window nor spill_ may be refilled until it is used up.
void BufferedSource::split_last_line(const char* from) noexcept {
    // The line lies in the buffer, up to pos_, or in the spill copy.
    const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    // The addresses are compared as integers because the language gives no dependable order to
    // pointers into different arrays.
    const auto* window_end = reinterpret_cast<const char*>(window_ + pos_);
    const bool in_window = address(from) >= address(window_) && address(from) <= address(window_end);
    const char* end = in_window ? window_end : spill_.data() + spill_.size();
    const auto left = static_cast<std::size_t>(end - from);
    if (left == 0) return;
    split_ = std::string_view(from, left);
    split_base_ = base_;
    split_pos_ = pos_;
    split_end_ = end_;
    // position() still needs the old pos_, so base_ is set before pos_ is cleared.
    base_ = position() - left;
    pos_ = 0;
    end_ = 0;
}

// With "A\rB\r\r\n" left, the first call gives "A\r" and the second "B\r\r\n".
std::string_view BufferedSource::take_split_line() noexcept {
    // A run of carriage returns before the line feed, or before the end of
    // the data, ends the last line with it; any other carriage return ends
    // a line of its own.
    std::size_t take = split_.size();
    if (const std::size_t cr = split_.find_first_of("\r\n"); cr != std::string_view::npos && split_[cr] == '\r') {
        const std::size_t after = split_.find_first_not_of('\r', cr);
        if (after != std::string_view::npos && split_[after] != '\n') take = cr + 1;
    }
    const std::string_view line = split_.substr(0, take);
    split_.remove_prefix(take);
    base_ += take;
    // After the last piece the saved place comes back, so position() is again right after the
    // whole line. Without this pos_ and end_ would stay 0 and the rest of the buffer would be
    // lost.
    if (split_.empty()) {
        base_ = split_base_;
        pos_ = split_pos_;
        end_ = split_end_;
    }
    return line;
}

std::string_view BufferedSource::peek(std::size_t max, std::string& scratch) {
    const std::uint64_t at = position();
    if (memory_) {
        const std::uint64_t size = memory_->size();
        const std::uint64_t start = std::min(at, size);
        return std::string_view(reinterpret_cast<const char*>(memory_->data() + start),
                                static_cast<std::size_t>(std::min<std::uint64_t>(size - start, max)));
    }
    const std::size_t have = end_ - pos_;
    const auto* buffered = reinterpret_cast<const char*>(window_ + pos_);
    if (have >= max) return std::string_view(buffered, max);
    scratch.assign(buffered, have);
    // The bytes past the buffer, read from the source, which is then put
    // back after the buffered ones.
    const std::uint64_t next = base_ + end_;
    // A pending seek means that the source does not stand at `next` yet and that the buffer is
    // empty. If the move fails, the view is empty and the flag stays set, so fill() meets the
    // failure.
    if (seek_pending_ && !source_->seek(next)) return scratch;
    seek_pending_ = false;
    std::byte chunk[4096];
    while (scratch.size() < max) {
        auto got = source_->read(std::span(chunk, std::min(sizeof chunk, max - scratch.size())));
        if (!got || *got == 0) break;
        scratch.append(reinterpret_cast<const char*>(chunk), *got);
    }
    // fill() reads on from where the source stands, which must be base_ + end_. Without this seek
    // the next fill would skip the bytes peeked at.
    if (!source_->seek(next)) {
        // Read from there again when bytes are next needed, where the
        // failure is met.
        base_ = at;
        pos_ = 0;
        end_ = 0;
        seek_pending_ = true;
    }
    return scratch;
}

// The window is at least one byte long, as fill() with an empty one would report the end of the
// data at once.
BufferedSource::BufferedSource(std::unique_ptr<ByteSource> source, std::size_t buffer_size)
    : source_(std::move(source)),
      memory_(source_->in_memory()),
      window_size_(std::max<std::size_t>(buffer_size, 1)) {
    if (!memory_) buf_.resize(window_size_);
    window_ = buf_.data();
    spill_.reserve(256);
}

// With pos_ and end_ at 0, position() gives the new place at once and the next read has to go
// through fill(). Pieces of a split line not yet given are dropped.
void BufferedSource::seek(std::uint64_t position) noexcept {
    split_ = {};
    base_ = position;
    pos_ = 0;
    end_ = 0;
    seek_pending_ = true;
}

// Call it only when pos_ equals end_: base_ moves on by the whole window, so bytes not yet taken
// would be skipped.
std::expected<bool, support::file::IoError> BufferedSource::fill() {
    if (seek_pending_) {
        // end_ is 0 while a seek is pending, so the addition below leaves base_ at the target.
        // After a failure the flag stays set and the next call tries again.
        if (auto r = source_->seek(base_); !r) return std::unexpected(r.error());
        seek_pending_ = false;
    }
    base_ += end_;
    pos_ = 0;
    end_ = 0;
    if (memory_) {
        const std::uint64_t size = memory_->size();
        const std::uint64_t start = std::min(base_, size);
        // The window slides over the data in place: with 100000 bytes and a window of 65536, the
        // second fill starts at 65536 and holds 34464.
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
    // This comes before spill_ is cleared, since split_ may view the bytes in it.
    if (!split_.empty()) return take_split_line();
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
        // The part is copied before the next fill() replaces the window. "AB" at the end of one
        // window and "C\n" at the start of the next give "ABC\n".
        spill_.append(start, take);
        pos_ += take;
        if (nl) break;
    }
    // At the end of the data this is a last line without a line feed, or empty when nothing was
    // left.
    return std::string_view(spill_);
}

// When the data ends before a NUL, the result is false and out keeps the bytes gathered up to
// there.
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
            // take stops before the NUL; if it were not skipped here, the next call would find it
            // again and give an empty string.
            ++pos_;
            return true;
        }
    }
}

// After an error the bytes copied so far count as taken: position() is past them, though their
// number is not returned.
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
