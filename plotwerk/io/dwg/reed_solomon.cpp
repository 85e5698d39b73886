/*
 * Builds power and log tables for GF(2^8) from the given polynomial, derives a generator from them
 * and divides each codeword's data by it; the remainder is the parity. The encoder appends that
 * remainder, and the checker repeats the division and compares. Both, like the de-interleaver,
 * place byte m of codeword b at b + m * factor, so that rule must change in all three together.
 */
#include "plotwerk/io/dwg/reed_solomon.hpp"

#include <algorithm>
#include <array>

namespace plotwerk::io::dwg {
namespace {

struct Field {
    // Holds the 255 powers twice, so the sum of two logs, at most 254 + 254 = 508, indexes it
    // without a modulo.
    std::array<std::uint8_t, 510> exp{};
    std::array<std::uint8_t, 256> log{};

    explicit Field(std::uint32_t polynomial) {
        std::uint32_t v = 1;
        for (std::size_t i = 0; i < 255; ++i) {
            exp[i] = static_cast<std::uint8_t>(v);
            log[v & 0xFF] = static_cast<std::uint8_t>(i);
            v <<= 1;
            // Brings v back under 256: 0x80 doubles to 0x100, which 0x11D turns into 0x1D. The
            // polynomial must have bit 8 set for this.
            if (v & 0x100) v ^= polynomial;
        }
        for (std::size_t i = 255; i < exp.size(); ++i) exp[i] = exp[i - 255];
    }
    std::uint8_t mul(std::uint8_t a, std::uint8_t b) const {
        if (a == 0 || b == 0) return 0;
        return exp[std::size_t{log[a]} + log[b]];
    }
};

std::vector<std::uint8_t> generator(const Field& f, std::size_t block_size) {
    std::vector<std::uint8_t> g{1};
    // Multiplies in one factor (x + root) per parity byte. A block size of 251 gives the roots
    // alpha^251 to alpha^254 and five coefficients.
    for (std::size_t j = 0; j + block_size < 255; ++j) {
        const std::uint8_t root = f.exp[(block_size + j) % 255];
        std::vector<std::uint8_t> next(g.size() + 1, 0);
        for (std::size_t i = 0; i < g.size(); ++i) {
            next[i] ^= g[i];                    // g * x
            next[i + 1] ^= f.mul(g[i], root);  // g * root
        }
        g = std::move(next);
    }
    return g;
}

}  // namespace

std::uint8_t gf_exp(std::size_t i, std::uint32_t polynomial) { return Field(polynomial).exp[i % 255]; }

std::uint8_t gf_mul(std::uint8_t a, std::uint8_t b, std::uint32_t polynomial) { return Field(polynomial).mul(a, b); }

std::vector<std::uint8_t> reed_solomon_generator(std::size_t block_size, std::uint32_t polynomial) {
    if (block_size == 0 || block_size >= 255) return {1};
    return generator(Field(polynomial), block_size);
}

bool reed_solomon_encode(std::span<const std::byte> data, std::span<std::byte> output, std::size_t factor,
                         std::size_t block_size, std::uint32_t polynomial) {
    std::fill(output.begin(), output.end(), std::byte{0});
    // With factor 2 and block size 251, output must be 510 bytes and data at most 502. The block
    // size bounds also leave at least one parity byte, which reg[0] and reg.back() rely on.
    if (block_size == 0 || block_size >= 255 || output.size() != factor * 255 || data.size() > factor * block_size)
        return false;
    const Field f(polynomial);
    const auto g = generator(f, block_size);
    const std::size_t parity = 255 - block_size;
    std::vector<std::uint8_t> reg(parity);
    for (std::size_t b = 0; b < factor; ++b) {
        std::fill(reg.begin(), reg.end(), 0);
        auto data_byte = [&](std::size_t m) -> std::uint8_t {
            const std::size_t i = b * block_size + m;
            return i < data.size() ? static_cast<std::uint8_t>(data[i]) : 0;
        };
        for (std::size_t m = 0; m < block_size; ++m) {
            const std::uint8_t d = data_byte(m);
            // One step of long division: reg[0] is the remainder's highest coefficient, and fb is
            // the leading term to cancel.
            const std::uint8_t fb = d ^ reg[0];
            if (fb == 0) {
                // With fb zero the products are all zero, so the step is a plain shift.
                std::rotate(reg.begin(), reg.begin() + 1, reg.end());
                reg.back() = 0;
            } else {
                for (std::size_t i = 1; i < parity; ++i) reg[i - 1] = reg[i] ^ f.mul(fb, g[i]);
                reg[parity - 1] = f.mul(fb, g[parity]);
            }
            output[b + m * factor] = static_cast<std::byte>(d);
        }
        // With factor 2 and block size 251, codeword 1 has its first parity byte at 1 + 251 * 2 =
        // 503.
        for (std::size_t m = 0; m < parity; ++m) output[b + (block_size + m) * factor] = static_cast<std::byte>(reg[m]);
    }
    return true;
}

std::size_t reed_solomon_bad_codewords(std::span<const std::byte> raw, std::size_t factor, std::size_t block_size,
                                       std::uint32_t polynomial) {
    if (block_size == 0 || block_size >= 255 || factor == 0) return 0;
    const Field f(polynomial);
    const auto g = generator(f, block_size);
    const std::size_t parity = 255 - block_size;
    auto at = [&](std::size_t i) { return i < raw.size() ? static_cast<std::uint8_t>(raw[i]) : std::uint8_t{0}; };
    std::vector<std::uint8_t> reg(parity);
    std::size_t bad = 0;
    for (std::size_t b = 0; b < factor; ++b) {
        // The parity the encoder gives these data bytes, as it computes it.
        std::fill(reg.begin(), reg.end(), 0);
        for (std::size_t m = 0; m < block_size; ++m) {
            const std::uint8_t fb = at(b + m * factor) ^ reg[0];
            for (std::size_t i = 1; i < parity; ++i) reg[i - 1] = reg[i] ^ f.mul(fb, g[i]);
            reg[parity - 1] = f.mul(fb, g[parity]);
        }
        for (std::size_t m = 0; m < parity; ++m) {
            // One mismatch settles the codeword, so it counts once however many parity bytes
            // differ.
            if (reg[m] != at(b + (block_size + m) * factor)) {
                ++bad;
                break;
            }
        }
    }
    return bad;
}

std::vector<std::byte> reed_solomon_deinterleave(std::span<const std::byte> raw, std::size_t factor,
                                                 std::size_t block_size, std::size_t total) {
    std::vector<std::byte> out;
    out.reserve(std::min(total, raw.size()));
    for (std::size_t i = 0; i < factor && out.size() < total; ++i) {
        for (std::size_t j = 0; j < block_size && out.size() < total; ++j) {
            // j stops before the parity. With factor 2 the order is raw 0, 2, 4 and so on, then 1,
            // 3, 5.
            const std::size_t at = i + j * factor;
            out.push_back(at < raw.size() ? raw[at] : std::byte{0});
        }
    }
    return out;
}

}  // namespace plotwerk::io::dwg
