/*
 * Expands a compressed range into a fixed output buffer, alternating literal runs, whose bytes are
 * stored in a shuffled order, with copies of earlier output. The Decoder keeps one cursor for
 * input and one for output. The last byte of each match also tells how many literals follow, which
 * decides how the next byte is read. Decoding stops when the input ends or an opcode is cut short,
 * not when the output is full. A separate helper copies one short shuffled run without a Decoder.
 */
#include "plotwerk/io/dwg/decompressor_ac21.hpp"

#include <algorithm>
#include <optional>

#include "plotwerk/io/dwg/ac21_literal_order.hpp"

namespace plotwerk::io::dwg {
namespace {

class Decoder {
public:
    Decoder(std::span<const std::byte> src, std::size_t end, std::span<std::byte> out)
        : src_(src), end_(end), out_(out) {}

    void run(std::size_t start) {
        pos_ = start + 1;
        if (pos_ >= end_) return;
        std::uint8_t c = at(start);
        std::size_t t = 0;
        // A high nibble of 2 here marks a four-byte lead whose last byte holds the first literal
        // count in its low three bits. Without the lead, or when that count is 0, the first byte
        // itself is the length code.
        if ((c >> 4) == 2) {
            pos_ = start + 4;
            if (pos_ >= end_) return;
            t = at(start + 3) & 7u;
        }
        bool literals = true;
        while (pos_ < end_) {
            if (literals) {
                std::size_t n = t;
                if (t == 0) {
                    auto len = literal_length(c);
                    if (!len) return;
                    n = *len;
                }
                if (!copy_literals(n)) return;
                if (pos_ >= end_) return;
                c = at(pos_++);
            }
            std::size_t length = 0, distance = 0;
            std::uint8_t last = 0;
            if (!decode_match(c, length, distance, last)) return;
            // A distance reaching before the start of the output copies nothing and leaves the
            // buffer as it was.
            if (distance <= out_pos_ && out_pos_ < out_.size()) {
                const std::size_t n = std::min(length, out_.size() - out_pos_);
                for (std::size_t i = 0; i < n; ++i) out_[out_pos_ + i] = out_[out_pos_ - distance + i];
            }
            // The cursor moves by the full length even if less was copied, so later literals and
            // distances keep their positions.
            out_pos_ += length;
            t = last & 7u;
            literals = true;
            if (t != 0) continue;
            if (pos_ >= end_) return;
            c = at(pos_++);
            const std::uint8_t nibble = c >> 4;
            // In this position a nibble of 0 means a literal length, so the match form with nibble
            // 0 is written with 0xF instead: 0xF4 becomes 0x04, a match of 23 or 39 bytes.
            // Directly after literals no such escape applies.
            if (nibble == 0xF) {
                c &= 0x0F;
                literals = false;
            } else if (nibble != 0) {
                literals = false;
            }
        }
    }

private:
    std::uint8_t at(std::size_t i) const { return i < end_ ? static_cast<std::uint8_t>(src_[i]) : 0; }

    std::optional<std::size_t> literal_length(std::uint8_t c) {
        if (c != 0x0F) return std::size_t{c} + 8;
        if (pos_ >= end_) return std::nullopt;
        const std::uint8_t v = at(pos_++);
        if (v != 0xFF) return std::size_t{23} + v;
        // 278 is 23 + 255, and 16-bit little-endian words add to it until one differs from 0xFFFF:
        // 0F FF 05 00 gives 283.
        std::size_t total = 278;
        while (true) {
            if (end_ - pos_ < 2) return std::nullopt;
            const std::size_t w = at(pos_) | (std::size_t{at(pos_ + 1)} << 8);
            pos_ += 2;
            total += w;
            if (w != 0xFFFF) return total;
        }
    }

    // Copies n literals; false (after copying what exists) when they run past
    // the compressed data.
    bool copy_literals(std::size_t n) {
        const bool complete = n <= end_ - pos_;
        std::size_t done = 0;
        // Each full block of 32 has its own order and the remainder uses the table row for its
        // size: 70 literals are two blocks and then row 5 for the last 6.
        while (n - done >= 32) {
            for (std::size_t k = 0; k < 32; ++k) put(out_pos_ + done + k, at(pos_ + done + ac21_chunk_position(k)));
            done += 32;
        }
        const std::size_t r = n - done;
        if (r > 0) {
            const auto& order = kAc21LiteralOrder[r - 1];
            for (std::size_t k = 0; k < r; ++k) put(out_pos_ + done + k, at(pos_ + done + order[k]));
        }
        // This can move pos_ beyond end_, so the caller must stop on false; a later end_ - pos_
        // would wrap.
        pos_ += n;
        out_pos_ += n;
        return complete;
    }

    void put(std::size_t i, std::uint8_t v) {
        if (i < out_.size()) out_[i] = static_cast<std::byte>(v);
    }

    bool need(std::size_t n) const { return end_ - pos_ >= n; }

    // The high nibble of c selects the layout. In each one the low three bits of the final byte
    // stay out of length and distance and go back through last as the literal count.
    bool decode_match(std::uint8_t c, std::size_t& length, std::size_t& distance, std::uint8_t& last) {
        const std::uint8_t nibble = c >> 4;
        if (nibble == 0 || nibble == 1) {
            if (!need(2)) return false;
            const std::size_t b1 = at(pos_), b2 = at(pos_ + 1);
            pos_ += 2;
            if (nibble == 0) {
                // Lengths run from 19 to 50, since bit 7 of b2 adds 16, and distances from 1 to
                // 4096.
                length = (c & 0x0Fu) + 19 + ((b2 & 0x80) ? 16 : 0);
                distance = (b1 | ((b2 & 0x78) << 5)) + 1;
            } else {
                length = (c & 0x0Fu) + 3;
                distance = (b1 | ((b2 & 0xF8) << 5)) + 1;
            }
            last = static_cast<std::uint8_t>(b2);
        } else if (nibble == 2) {
            if ((c & 8) == 0) {
                if (!need(3)) return false;
                const std::size_t b1 = at(pos_), b2 = at(pos_ + 1), b3 = at(pos_ + 2);
                pos_ += 3;
                length = (c & 7u) | (b3 & 0xF8);
                distance = b1 | (b2 << 8);
                last = static_cast<std::uint8_t>(b3);
            } else {
                if (!need(4)) return false;
                const std::size_t b1 = at(pos_), b2 = at(pos_ + 1), b3 = at(pos_ + 2), b4 = at(pos_ + 3);
                pos_ += 4;
                // The 16 length bits are spread over c, b3 and b4, giving 256 to 65791.
                length = ((c & 7u) | (b3 << 3) | ((b4 & 0xF8) << 8)) + 256;
                distance = (b1 | (b2 << 8)) + 1;
                last = static_cast<std::uint8_t>(b4);
            }
        } else {
            if (!need(1)) return false;
            const std::size_t b1 = at(pos_++);
            length = c >> 4;
            // For c = 0x53 and b1 = 0x1A the length is 5, the distance 48 + 3 + 1 = 52, and 2
            // literals follow.
            distance = ((b1 & 0xF8) << 1) + (c & 0x0Fu) + 1;
            last = static_cast<std::uint8_t>(b1);
        }
        return true;
    }

    std::span<const std::byte> src_;
    std::size_t end_;
    std::span<std::byte> out_;
    std::size_t pos_ = 0;
    std::size_t out_pos_ = 0;
};

}  // namespace

void decompress_ac21_inner(std::span<const std::byte> source, std::size_t start, std::size_t compressed_length,
                           std::span<std::byte> output) {
    // Keeps source.size() - start below from wrapping.
    if (start >= source.size()) return;
    const std::size_t end = std::min(source.size(), start + std::min(compressed_length, source.size() - start));
    Decoder(source, end, output).run(start);
}

void copy_n_reordered(std::span<const std::byte> source, std::size_t position, std::span<std::byte> output,
                      std::size_t output_position, std::size_t n) {
    // The table has a row for each remainder from 1 to 31, and n = 0 would wrap the row index.
    if (n == 0 || n > 31) return;
    const auto& order = kAc21LiteralOrder[n - 1];
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t s = position + order[k];
        const std::size_t o = output_position + k;
        if (s < source.size() && o < output.size()) output[o] = source[s];
    }
}

}  // namespace plotwerk::io::dwg
