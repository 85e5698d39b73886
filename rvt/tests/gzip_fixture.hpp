/*
 * Builds byte streams for tests: gzip members, seeded filler and paged streams with checksum
 * blocks. gzip_member wraps the output of raw_deflate in a header and trailer it writes itself, so
 * a test can set header flags or spoil the checksum. paged cuts data into pages and asks
 * page_block for the block behind each full one. The functions keep no state, so equal arguments
 * give equal bytes.
 */
#pragma once
// Test fixtures: gzip members built with zlib, with chosen header flags.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/hash.hpp"

namespace rvt_test {

using Bytes = std::vector<std::byte>;

inline Bytes raw_deflate(const Bytes& data) {
    z_stream z{};
    // The negative window size makes zlib leave out its own header and trailer, which gzip_member
    // supplies. The buffer holds at least deflateBound bytes, so a single Z_FINISH call completes
    // the stream.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct GzipOptions {
    std::uint8_t flags = 0;
    std::string extra, name, comment;
    bool bad_crc = false;
};

inline void put_le32(Bytes& b, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::byte>((v >> (8 * k)) & 0xFF));
}

inline Bytes gzip_member(const Bytes& data, const GzipOptions& o = {}) {
    Bytes m = {std::byte{0x1F}, std::byte{0x8B}, std::byte{0x08}, static_cast<std::byte>(o.flags)};
    for (int i = 0; i < 6; ++i) m.push_back(std::byte{0});
    auto text = [&](const std::string& s) {
        for (char c : s) m.push_back(static_cast<std::byte>(c));
    };
    if (o.flags & 4) {
        // The length field has two bytes, so extra must stay below 65,536 bytes.
        m.push_back(static_cast<std::byte>(o.extra.size() & 0xFF));
        m.push_back(static_cast<std::byte>(o.extra.size() >> 8));
        text(o.extra);
    }
    if (o.flags & 8) {
        text(o.name);
        m.push_back(std::byte{0});
    }
    if (o.flags & 16) {
        text(o.comment);
        m.push_back(std::byte{0});
    }
    if (o.flags & 2) {
        m.push_back(std::byte{0});
        m.push_back(std::byte{0});
    }
    const Bytes d = raw_deflate(data);
    m.insert(m.end(), d.begin(), d.end());
    // Flipping one bit makes the stored checksum differ from the true one whatever the data is.
    put_le32(m, support::hash::crc32(data) ^ (o.bad_crc ? 1u : 0u));
    put_le32(m, static_cast<std::uint32_t>(data.size()));
    return m;
}

inline Bytes text_bytes(std::string_view s) {
    Bytes v(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) v[i] = static_cast<std::byte>(s[i]);
    return v;
}

inline Bytes filler(std::size_t n, unsigned seed) {
    Bytes v(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::byte>((x >> 16) & 0x0F);  // compressible but not trivial
    }
    return v;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The checksum block of a page of 64,896 data bytes (its 12 low bits zero):
// the check bits that make the check bits, the data and 12 zero bits a
// multiple of x^2805 + x^510 + 1, found by clearing the data bits from the
// lowest term up.
inline Bytes page_block(const std::byte* data) {
    constexpr std::size_t kCheck = 2805, kData = 64'896 * 8, kAll = kCheck + kData + 12;
    std::vector<bool> bits(kAll);
    for (std::size_t i = 0; i < kData; ++i) bits[kCheck + i] = ((std::to_integer<unsigned>(data[i / 8]) >> (i % 8)) & 1) != 0;
    // Index i stands for the term x^(kAll - 1 - i), so going down the indices goes up the terms.
    // Adding the polynomial cancels a set bit and flips only lower indices: bit 2805 flips 2295
    // and 0. A cleared bit thus stays clear, and what is left below kCheck is the check bits.
    for (std::size_t i = kAll; i-- > kCheck;) {
        if (!bits[i]) continue;
        bits[i] = false;
        bits[i - 510] = !bits[i - 510];
        bits[i - kCheck] = !bits[i - kCheck];
    }
    // 12 zero bits and 2805 check bits make 2817, which need 353 bytes; the last 7 bits stay zero.
    // Check bit 0 lands in byte 1, bit 4.
    Bytes block(353);
    for (std::size_t i = 0; i < kCheck; ++i)
        if (bits[i]) block[(12 + i) / 8] |= static_cast<std::byte>(1u << ((12 + i) % 8));
    return block;
}

// Inserts the checksum block after every 64,896 data bytes, as a paged
// stream stores them.
inline Bytes paged(const Bytes& data) {
    Bytes out;
    for (std::size_t pos = 0; pos < data.size(); pos += 64'896) {
        const std::size_t n = std::min<std::size_t>(64'896, data.size() - pos);
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos), data.begin() + static_cast<std::ptrdiff_t>(pos + n));
        // A short last page gets no block: 64,896 bytes become 65,249, and 64,897 become 65,250.
        if (n == 64'896) {
            const Bytes block = page_block(data.data() + pos);
            out.insert(out.end(), block.begin(), block.end());
        }
    }
    return out;
}

}  // namespace rvt_test
