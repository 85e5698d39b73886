#pragma once
// The byte sink a DXF encoder appends to: a growable byte list in memory or
// a buffered output file.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/error.hpp"
#include "support/file.hpp"

namespace plotwerk::io::dxf::writer {

class DxfSink {
public:
    // The most a line put through line_room may take.
    static constexpr std::size_t kLineRoom = 64;

    // Appends to a byte list at once; never fails.
    explicit DxfSink(std::vector<std::uint8_t>& bytes) noexcept : bytes_(&bytes) {}
    // Appends to a byte list in place, without the copy of each line: the
    // list is grown a stretch at a time, so it holds just the bytes written
    // only after flush() or once the sink is gone (until then, zeros follow
    // them). Never fails but for memory.
    struct InPlace {};
    DxfSink(std::vector<std::uint8_t>& bytes, InPlace) noexcept;
    // Appends through a buffered file writer. The bytes are gathered here
    // and handed on a stretch at a time, so flush() must follow the last
    // append; a failed write is the I/O error, given by the append or the
    // flush that met it.
    explicit DxfSink(support::file::BufferedWriter& file);
    DxfSink(const DxfSink&) = delete;
    DxfSink& operator=(const DxfSink&) = delete;
    ~DxfSink();

    DxfResult<void> append(std::string_view data) {
        if (bytes_) {
            bytes_->insert(bytes_->end(), data.begin(), data.end());
            return {};
        }
        // Called for every line written: the copy stays in line, only a
        // full stretch leaves it.
        if (data.size() <= static_cast<std::size_t>(stage_end_ - next_)) [[likely]] {
            if (!data.empty()) std::memcpy(next_, data.data(), data.size());
            next_ += data.size();
            return status();
        }
        return append_long(data);
    }
    DxfResult<void> append(std::span<const std::uint8_t> data) {
        return append(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    DxfResult<void> append_byte(std::uint8_t b) {
        const char c = static_cast<char>(b);
        return append(std::string_view(&c, 1));
    }

    // Room for one line of at most kLineRoom bytes, written in place and
    // then ended by put_line with the position after its last byte: a
    // line is formatted where it is kept, without a copy.
    char* line_room() {
        if (bytes_) return line_;
        if (static_cast<std::size_t>(stage_end_ - next_) < kLineRoom) [[unlikely]] make_room();
        return next_;
    }
    DxfResult<void> put_line(const char* end) {
        if (bytes_) [[unlikely]]
            return put_line_in_bytes(end);
        next_ = const_cast<char*>(end);
        return status();
    }

    // Hands the gathered bytes to the file writer, or ends a byte list
    // written in place at its last byte; nothing to do for another byte
    // list. The first failed write's error, if any.
    DxfResult<void> flush();

private:
    // Hands the gathered bytes on; a failure is kept for the next result.
    void spill() noexcept;
    // Room for a line: the gathered bytes handed on, or the list written
    // in place grown.
    [[gnu::noinline]] void make_room();
    // Grows the list written in place by at least `size` bytes past the
    // ones written.
    void grow(std::size_t size);
    void trim() noexcept;
    DxfResult<void> append_long(std::string_view data);
    // Out of line, so that the file's path keeps the writers' registers.
    [[gnu::noinline]] DxfResult<void> put_line_in_bytes(const char* end);
    DxfResult<void> status() const {
        if (failure_) [[unlikely]]
            return io_failure(*failure_);
        return {};
    }
    [[gnu::cold]] static DxfResult<void> io_failure(support::file::IoError error);

    std::vector<std::uint8_t>* bytes_ = nullptr;
    // The list written in place, from base_ (its first byte when last grown).
    std::vector<std::uint8_t>* in_place_ = nullptr;
    char* base_ = nullptr;
    support::file::BufferedWriter* file_ = nullptr;
    std::unique_ptr<char[]> stage_;
    char* next_ = nullptr;
    char* stage_end_ = nullptr;
    std::optional<support::file::IoError> failure_;
    char line_[kLineRoom];
};

}  // namespace plotwerk::io::dxf::writer
