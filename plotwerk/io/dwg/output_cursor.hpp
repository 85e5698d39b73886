#pragma once
// A seekable in-memory byte sink: writing past the end first fills the gap
// with zero bytes.

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace plotwerk::io::dwg {

// Reserves room for `size` elements and, for room of many megabytes, asks
// the system to back it with large pages: the buffers of a large drawing
// are filled once from fresh memory, and a fault per 4 KiB page costs more
// than the bytes written into it. The advice changes no contents.
template <typename T>
void reserve_in_large_pages(std::vector<T>& v, std::size_t size) {
    v.reserve(size);
    constexpr std::uintptr_t kLarge = std::uintptr_t{2} << 20;
    const std::size_t bytes = v.capacity() * sizeof(T);
    if (bytes < 2 * kLarge) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(v.data()) + kLarge - 1) & ~(kLarge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(v.data()) + bytes) & ~(kLarge - 1);
#ifdef MADV_HUGEPAGE
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

class OutputCursor {
public:
    std::size_t position() const noexcept { return pos_; }
    void seek(std::size_t pos) noexcept { pos_ = pos; }
    void write(std::span<const std::byte> data) {
        if (bytes_.size() < pos_) bytes_.resize(pos_, std::byte{0});
        const std::size_t overlap = std::min(data.size(), bytes_.size() - pos_);
        std::copy_n(data.begin(), overlap, bytes_.begin() + static_cast<std::ptrdiff_t>(pos_));
        bytes_.insert(bytes_.end(), data.begin() + static_cast<std::ptrdiff_t>(overlap), data.end());
        pos_ += data.size();
    }
    // Room for `size` bytes in all, so that the bytes do not move while
    // they grow to it.
    void reserve(std::size_t size) { reserve_in_large_pages(bytes_, size); }
    const std::vector<std::byte>& bytes() const noexcept { return bytes_; }
    std::vector<std::byte> take() noexcept { return std::move(bytes_); }

private:
    std::vector<std::byte> bytes_;
    std::size_t pos_ = 0;
};

// Appends little-endian integers to a byte vector.
template <typename T>
void put_le(std::vector<std::byte>& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<std::byte>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
}

}  // namespace plotwerk::io::dwg
