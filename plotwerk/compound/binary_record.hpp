#pragma once
// Raw byte runs of embedded payloads, kept as numbered chunks so that what a
// codec cannot interpret goes back out exactly as it came in.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace plotwerk::compound {

struct BinaryRecord {
    std::uint32_t number = 0;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const BinaryRecord&, const BinaryRecord&) = default;

    // The size raw runs are cut into.
    static constexpr std::size_t kChunk = 4096;

    // Consecutive records of at most chunk bytes (a chunk below 2 counts as
    // 1), numbered from 0.
    static std::vector<BinaryRecord> split(std::span<const std::uint8_t> bytes, std::size_t chunk = kChunk);
    // The records' bytes in ascending number (equal numbers keep their order).
    static std::vector<std::uint8_t> join(const std::vector<BinaryRecord>& records);
};

// Little-endian writing for the codecs of embedded payloads.
namespace byte_writer {

// Appends a value's little-endian bytes.
template <typename T>
void append_le(std::vector<std::uint8_t>& out, T v) {
    std::array<std::uint8_t, sizeof(T)> b{};
    std::memcpy(b.data(), &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(b.begin(), b.end());
    out.insert(out.end(), b.begin(), b.end());
}

inline void append_bytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); }

// Writes a little-endian value over bytes already there.
template <typename T>
void put_le(std::vector<std::uint8_t>& out, std::size_t at, T v) {
    std::array<std::uint8_t, sizeof(T)> b{};
    std::memcpy(b.data(), &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(b.begin(), b.end());
    std::copy(b.begin(), b.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace byte_writer

}  // namespace plotwerk::compound
