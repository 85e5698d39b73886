#pragma once
// Encoder of the R2007 LZ variant: hash chains over three-byte groups, a
// 64-candidate walk, literal bytes placed in the codec's shuffled order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace plotwerk::io::dwg {

std::vector<std::byte> compress_ac21(std::span<const std::byte> data);

class Ac21Compressor {
public:
    explicit Ac21Compressor(std::span<const std::byte> data);

    std::vector<std::byte> run();

    // Enters position p into its hash chain (each position once, in order).
    void insert_hash(std::size_t p);
    // (length, distance) of the longest match at p, or (0, 0).
    std::pair<std::size_t, std::size_t> find_match(std::size_t p) const;
    void emit_literals(std::size_t start, std::size_t n);
    void emit_trailing_literals(std::size_t start, std::size_t t);
    static std::vector<std::uint8_t> encode_match(std::size_t length, std::size_t distance);
    void encode_literal_length(std::size_t n);
    const std::vector<std::byte>& output() const noexcept { return out_; }

private:
    std::size_t hash(std::size_t p) const noexcept;
    void insert_upto(std::size_t end);
    void write_match(std::size_t length, std::size_t distance, bool after_match);
    void put(std::size_t v) { out_.push_back(static_cast<std::byte>(v & 0xFF)); }

    std::span<const std::byte> data_;
    std::vector<std::byte> out_;
    std::vector<std::int32_t> head_;
    std::vector<std::int32_t> chain_;
    std::size_t hashed_ = 0;       // positions below this are in the chains
    std::size_t last_byte_ = 0;    // index of the last byte of the last match
    bool have_match_ = false;
};

}  // namespace plotwerk::io::dwg
