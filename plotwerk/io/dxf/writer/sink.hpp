#pragma once
// The byte sink a DXF encoder appends to: a growable byte list in memory or
// a buffered output file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/error.hpp"
#include "support/file.hpp"

namespace plotwerk::io::dxf::writer {

class DxfSink {
public:
    // Appends to a byte list; never fails.
    explicit DxfSink(std::vector<std::uint8_t>& bytes) noexcept : bytes_(&bytes) {}
    // Appends through a buffered file writer; a failed write is the I/O error.
    explicit DxfSink(support::file::BufferedWriter& file) noexcept : file_(&file) {}

    DxfResult<void> append(std::string_view data) {
        if (bytes_) {
            bytes_->insert(bytes_->end(), data.begin(), data.end());
            return {};
        }
        // Called for every line written: the buffered write stays in line,
        // only a failure leaves it.
        auto r = file_->write(std::span<const std::byte>(reinterpret_cast<const std::byte*>(data.data()), data.size()));
        if (!r) [[unlikely]]
            return io_failure(std::move(r.error()));
        return {};
    }
    DxfResult<void> append(std::span<const std::uint8_t> data) {
        return append(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    DxfResult<void> append_byte(std::uint8_t b) {
        if (bytes_) {
            bytes_->push_back(b);
            return {};
        }
        char c = static_cast<char>(b);
        return append(std::string_view(&c, 1));
    }

private:
    [[gnu::cold]] static DxfResult<void> io_failure(support::file::IoError error);
    std::vector<std::uint8_t>* bytes_ = nullptr;
    support::file::BufferedWriter* file_ = nullptr;
};

}  // namespace plotwerk::io::dxf::writer
