/*
 * Rebuilds bytes from an opcode stream by alternating literal runs with copies of earlier output.
 * The exported function clamps the input and hands it to a single-use Decoder, whose loop reads an
 * opcode, takes its extra length and offset bytes from the same cursor and appends to the output.
 * Decoding ends at opcode 0x11, when the input runs out or once the expected size is reached, and
 * whatever was produced by then is returned.
 */
#include "plotwerk/io/dwg/decompressor_ac18.hpp"

#include <algorithm>
#include <optional>

namespace plotwerk::io::dwg {
namespace {

class Decoder {
public:
    Decoder(std::span<const std::byte> in, std::size_t expected) : in_(in), expected_(expected) {
        // The reservation stops at 0x400000 bytes, so a huge expected size costs no memory until
        // that much is really decoded.
        out_.reserve(std::min<std::size_t>(expected, 0x400000));
    }

    std::vector<std::byte> run() {
        while (pos_ < in_.size() && out_.size() < expected_) {
            const std::uint8_t o = next_byte_unchecked();
            if (o == 0x11) break;
            if (o < 0x10) {
                const auto n = run_length(o, 3, 18);
                if (!n) break;
                copy_literals(*n);
                continue;
            }
            std::size_t length = 0;
            std::size_t offset = 0;
            std::uint8_t literal_bits = 0;
            if (o < 0x40) {
                // 0x10 to 0x1F reach past 0x4000 bytes back; 0x20 to 0x3F
                // nearer.
                const bool far_back = o < 0x20;
                const auto n = far_back ? run_length(o & 7, 2, 9) : run_length(o & 0x1F, 2, 33);
                if (!n) break;
                auto b = two_bytes();
                if (!b) break;
                length = *n;
                // The two bytes hold 14 bits of distance: near matches reach 1 to 0x4000 back, far
                // ones 0x4000 to 0xBFFF, with opcode bit 3 adding the upper 0x4000.
                const std::size_t back = (std::size_t{b->second} << 6) | (b->first >> 2);
                offset = back + (far_back ? (std::size_t{o & 8u} << 11) + 0x4000 : 1);
                literal_bits = b->first & 3;
            } else {
                // Opcode 0x5A followed by 0x03 gives length 4, offset (12 | 2) + 1 = 15 and 2
                // trailing literals.
                length = static_cast<std::size_t>(o >> 4) - 1;
                if (pos_ >= in_.size()) break;
                const std::uint8_t b1 = next_byte_unchecked();
                offset = ((std::size_t{b1} << 2) | ((o >> 2) & 3u)) + 1;
                literal_bits = o & 3;
            }
            copy_match(offset, length);
            // One to three literals fit in the match's spare bits; with 0 the next byte is an
            // opcode again.
            if (literal_bits != 0) copy_literals(literal_bits);
        }
        return std::move(out_);
    }

private:
    std::uint8_t next_byte_unchecked() { return static_cast<std::uint8_t>(in_[pos_++]); }

    // A run of zero bytes worth 255 each, ended by a non-zero byte.
    std::optional<std::size_t> long_count() {
        // Opcode 0x00 followed by 00 05 counts 255 + 5 = 260 here, which run_length turns into 260
        // + 18 = 278 literals.
        std::size_t total = 0;
        while (pos_ < in_.size()) {
            const std::uint8_t c = next_byte_unchecked();
            if (c != 0) return total + c;
            total += 255;
        }
        return std::nullopt;
    }

    // A length held in an opcode's low bits (plus `in_bits`), or, when
    // those are 0, in the long count after it (plus `after`).
    std::optional<std::size_t> run_length(std::uint8_t bits, std::size_t in_bits, std::size_t after) {
        if (bits != 0) return std::size_t{bits} + in_bits;
        const auto c = long_count();
        if (!c) return std::nullopt;
        return *c + after;
    }

    std::optional<std::pair<std::uint8_t, std::uint8_t>> two_bytes() {
        if (in_.size() - pos_ < 2) {
            pos_ = in_.size();
            return std::nullopt;
        }
        const std::uint8_t a = next_byte_unchecked();
        const std::uint8_t b = next_byte_unchecked();
        return std::pair{a, b};
    }

    void copy_literals(std::size_t n) {
        // Both copy methods stop at expected_, so this subtraction cannot wrap.
        const std::size_t room = expected_ - out_.size();
        const std::size_t avail = in_.size() - pos_;
        const std::size_t take = std::min({n, room, avail});
        out_.insert(out_.end(), in_.begin() + static_cast<std::ptrdiff_t>(pos_),
                    in_.begin() + static_cast<std::ptrdiff_t>(pos_ + take));
        pos_ += std::min(n, avail);
    }

    void copy_match(std::size_t offset, std::size_t length) {
        const std::size_t room = expected_ - out_.size();
        const std::size_t n = std::min(length, room);
        if (out_.empty()) {
            out_.insert(out_.end(), n, std::byte{0});
            return;
        }
        // An offset reaching before the start of the output reads from its first byte instead.
        std::size_t src = out_.size() >= offset ? out_.size() - offset : 0;
        // Source and destination may overlap, so bytes go one at a time: offset 1 with length 5
        // repeats the last byte five times.
        for (std::size_t i = 0; i < n; ++i) out_.push_back(out_[src++]);
    }

    std::span<const std::byte> in_;
    std::size_t expected_;
    std::size_t pos_ = 0;
    std::vector<std::byte> out_;
};

}  // namespace

std::vector<std::byte> decompress_ac18(std::span<const std::byte> data, std::size_t compressed_length,
                                       std::size_t expected_size) {
    const auto in = data.first(std::min(compressed_length, data.size()));
    if (expected_size == 0 || in.empty()) return {};
    return Decoder(in, expected_size).run();
}

}  // namespace plotwerk::io::dwg
