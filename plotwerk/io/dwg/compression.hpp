#pragma once
// Encoder of the R2004-style LZ77 page compression: greedy matching over a
// 32768-slot hash table of four-byte groups.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace plotwerk::io::dwg {

class DwgLZ77AC18Compressor {
public:
    static constexpr std::size_t kTableSize = 32768;
    using Table = std::array<std::int32_t, kTableSize>;

    // Compressed form of source[start .. start + size). The table is reset to
    // -1 first. Inputs shorter than four bytes are written without a literal
    // opcode and do not decode back; the container never passes such inputs.
    std::vector<std::byte> compress(Table& table, std::span<const std::byte> source, std::size_t start,
                                    std::size_t size);

    // Appends one match opcode with its offset bytes; a literal count of 1..3
    // goes into the low two bits.
    void apply_mask(std::size_t offset, std::size_t length, std::size_t literal_count);
    // Appends a length opcode: (length - 2) | base, or base and a long count
    // of length - threshold.
    void write_opcode(std::uint8_t base, std::size_t length, std::size_t threshold);

    std::vector<std::byte>& output() noexcept { return out_; }

private:
    void write_literals(std::span<const std::byte> source, std::size_t from, std::size_t to);
    void put(std::size_t v) { out_.push_back(static_cast<std::byte>(v & 0xFF)); }

    std::vector<std::byte> out_;
};

}  // namespace plotwerk::io::dwg
