#pragma once
// The byte sources that the DXF pair readers read from, and the buffered
// view over one that they read through.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/file.hpp"

namespace plotwerk::io::dxf::reader {

// A readable, seekable source of bytes.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to out.size() bytes; 0 means the end of the data.
    virtual std::expected<std::size_t, support::file::IoError> read(std::span<std::byte> out) = 0;
    // Moves to an absolute position (at most the size of the data).
    virtual std::expected<void, support::file::IoError> seek(std::uint64_t position) = 0;
    // All of the data when it is in memory already, for reading in place;
    // nothing for a source that must be read.
    virtual std::optional<std::span<const std::byte>> in_memory() const noexcept { return std::nullopt; }
};

// Bytes in memory: borrowed (the owner outlives the source) or owned.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const std::byte> borrowed) noexcept : data_(borrowed) {}
    explicit MemorySource(std::vector<std::byte> owned)
        : owned_(std::make_shared<const std::vector<std::byte>>(std::move(owned))), data_(*owned_) {}
    explicit MemorySource(std::shared_ptr<const std::vector<std::byte>> shared)
        : owned_(std::move(shared)), data_(*owned_) {}

    std::expected<std::size_t, support::file::IoError> read(std::span<std::byte> out) override;
    std::expected<void, support::file::IoError> seek(std::uint64_t position) override;
    std::optional<std::span<const std::byte>> in_memory() const noexcept override { return data_; }

private:
    std::shared_ptr<const std::vector<std::byte>> owned_;
    std::span<const std::byte> data_;
    std::size_t pos_ = 0;
};

// A text file whose lines end in a carriage return alone, as older programs
// wrote them, read as lines that end in a line feed: each carriage return
// that no line feed follows reads as one. A line feed keeps the carriage
// returns right before it (CR LF, and the CR CR LF of a writer that ended
// its lines twice, end one line each), and so does a line feed alone. Byte
// for byte, so every position is the file's.
class CrLineEndSource final : public ByteSource {
public:
    explicit CrLineEndSource(std::unique_ptr<ByteSource> inner) noexcept : inner_(std::move(inner)) {}

    std::expected<std::size_t, support::file::IoError> read(std::span<std::byte> out) override;
    std::expected<void, support::file::IoError> seek(std::uint64_t position) override {
        pending_ = 0;
        held_.reset();
        return inner_->seek(position);
    }

private:
    // Decides the run of carriage returns that ends a read by the bytes
    // after it, read here: the run's bytes past the read (pending_, each
    // pending_byte_) and the byte after the run (held_) are given first next.
    std::expected<std::byte, support::file::IoError> decide_run_at_end();

    std::unique_ptr<ByteSource> inner_;
    std::uint64_t pending_ = 0;              // bytes of a decided run not yet given
    std::byte pending_byte_{'\r'};           // what each of them reads as
    std::optional<std::byte> held_;          // the byte after that run, given after it
};

// Reads a source through a fixed buffer. A seek only drops the buffer; the
// source moves when bytes are next needed, so its failure shows up as a
// read error there. Data already in memory is read in place, a buffer's
// length at a time, the same way without the copy.
class BufferedSource {
public:
    static constexpr std::size_t kBufferSize = 65536;

    explicit BufferedSource(std::unique_ptr<ByteSource> source, std::size_t buffer_size = kBufferSize);

    // The bytes up to and including the next line feed, or to the end of the
    // data; empty at the end. The view lives until the next call: it points
    // into the buffer, or into a spill copy for a line across buffer fills.
    std::expected<std::string_view, support::file::IoError> read_line() {
        std::string_view line;
        if (take_buffered_line(line)) return line;
        return read_line_slow();
    }
    // read_line for a line whose line feed is already buffered, the common
    // case; false (nothing taken) for any other.
    bool take_buffered_line(std::string_view& line) noexcept {
        const std::size_t avail = end_ - pos_;
        const auto* start = reinterpret_cast<const char*>(window_ + pos_);
        std::size_t skip = 0;
        if constexpr (std::endian::native == std::endian::little) {
            if (avail >= 8) {
                // Most lines of a drawing are short: their line feed is in
                // the first word, found without a call.
                std::uint64_t w;
                std::memcpy(&w, start, 8);
                const std::uint64_t x = w ^ 0x0A0A0A0A0A0A0A0Aull;
                constexpr std::uint64_t kHigh = 0x8080808080808080ull;
                if (const std::uint64_t nl = ~(((x & ~kHigh) + ~kHigh) | x | ~kHigh)) {
                    const std::size_t take = static_cast<std::size_t>(std::countr_zero(nl)) / 8 + 1;
                    pos_ += take;
                    line = std::string_view(start, take);
                    return true;
                }
                skip = 8;
            }
        }
        if (avail <= skip) return false;
        const void* nl = std::memchr(start + skip, '\n', avail - skip);
        if (!nl) return false;
        const std::size_t take = static_cast<std::size_t>(static_cast<const char*>(nl) - start) + 1;
        pos_ += take;
        line = std::string_view(start, take);
        return true;
    }
    // Replaces out with the bytes before the next NUL, which is consumed;
    // gives whether the NUL was found before the end of the data.
    std::expected<bool, support::file::IoError> read_until_nul(std::string& out);
    // Reads up to out.size() bytes; gives the number read (short only at the end).
    std::expected<std::size_t, support::file::IoError> read_exact(std::span<std::byte> out);

    void seek(std::uint64_t position) noexcept;
    std::uint64_t position() const noexcept { return base_ + pos_; }
    // The line last given, from `from` (a byte of it) to its end, is given
    // again as lines that end at each carriage return that no line feed
    // follows too: its own line feed (with the carriage returns right
    // before it) ends the last of them. The views given before stay valid
    // until all of them are given; lines past them end at line feeds only.
    void split_last_line(const char* from) noexcept;
    // Up to `max` bytes from position() on, without taking them: a view
    // into the data or the buffer, else into `scratch`. The views given
    // before stay valid. Short only at the end of the data (or where the
    // source fails, which the next read meets). Not while a split line's
    // lines are given.
    std::string_view peek(std::size_t max, std::string& scratch);
    // How many bytes from p, within a line that take_buffered_line gave,
    // lie in the buffer (past the line too).
    std::size_t buffered_from(const char* p) const noexcept {
        return static_cast<std::size_t>(reinterpret_cast<const char*>(window_ + end_) - p);
    }

private:
    // A line that reaches past the buffered bytes, or the next line of a
    // split one.
    std::expected<std::string_view, support::file::IoError> read_line_slow();
    // The next line of a split one.
    std::string_view take_split_line() noexcept;
    // Refills an exhausted buffer; false at the end of the data.
    std::expected<bool, support::file::IoError> fill();

    std::unique_ptr<ByteSource> source_;
    std::optional<std::span<const std::byte>> memory_;  // the source's data when it is in memory
    std::vector<std::byte> buf_;                         // the copy of a source that is not
    std::size_t window_size_;
    const std::byte* window_ = nullptr;  // the buffered bytes: buf_, or a part of memory_
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t base_ = 0;  // position of window_[0] in the source
    bool seek_pending_ = false;
    std::string spill_;
    // While a split line's lines are given (split_last_line): the bytes left
    // of it, and the buffer's place after it. base_ is then the position of
    // the next of them and pos_ and end_ are 0, so that take_buffered_line
    // gives nothing and read_line comes here.
    std::string_view split_;
    std::uint64_t split_base_ = 0;
    std::size_t split_pos_ = 0;
    std::size_t split_end_ = 0;
};

}  // namespace plotwerk::io::dxf::reader
