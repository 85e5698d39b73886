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
    // The matcher's hash table. A slot holds a position plus the base of the
    // input it was taken from; each input gets a base above every value an
    // earlier one stored, so that a slot below it reads as empty and a table
    // reused for the next page need not be cleared.
    struct Table {
        std::array<std::uint32_t, kTableSize> slots;
        std::uint64_t next_base = 0;  // 0: the slots are not cleared yet
    };

    // Compressed form of source[start .. start + size). The table starts out
    // empty. Inputs shorter than four bytes are written without a literal
    // opcode and do not decode back; the container never passes such inputs.
    std::vector<std::byte> compress(Table& table, std::span<const std::byte> source, std::size_t start,
                                    std::size_t size);
    // The same into the compressor's own buffer: a view valid until its next
    // use, so that a writer of many pages allocates once.
    std::span<const std::byte> compress_in_place(Table& table, std::span<const std::byte> source, std::size_t start,
                                                 std::size_t size);

    // Appends one match opcode with its offset bytes; a literal count of 1..3
    // goes into the low two bits.
    void apply_mask(std::size_t offset, std::size_t length, std::size_t literal_count);
    // Appends a length opcode: (length - 2) | base, or base and a long count
    // of length - threshold.
    void write_opcode(std::uint8_t base, std::size_t length, std::size_t threshold);

    // What apply_mask and write_opcode appended.
    std::vector<std::byte>& output() noexcept { return out_; }

private:
    std::vector<std::byte> out_;
    // The room compress_in_place writes into; it only grows, so that a page
    // after page costs no clearing of it.
    std::vector<std::byte> room_;
};

}  // namespace plotwerk::io::dwg
