#include "plotwerk/io/dwg/compression.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace plotwerk::io::dwg {

namespace {

// Where the opcodes go: a buffer with room enough, or the end of a vector.
struct RawOut {
    std::byte* at;
    void operator()(std::size_t v) { *at++ = static_cast<std::byte>(v & 0xFF); }
};
struct VectorOut {
    std::vector<std::byte>& out;
    void operator()(std::size_t v) { out.push_back(static_cast<std::byte>(v & 0xFF)); }
};

template <typename Put>
[[gnu::always_inline]] inline void put_opcode(Put& put, std::uint8_t base, std::size_t length, std::size_t threshold) {
    if (length > threshold) {
        put(base);
        std::size_t n = length - threshold;
        while (n > 255) {
            put(0);
            n -= 255;
        }
        put(n);
    } else {
        put((length - 2) | base);
    }
}

template <typename Put>
[[gnu::always_inline]] inline void put_match(Put& put, std::size_t offset, std::size_t length, std::size_t literal_count) {
    const std::size_t count = literal_count <= 3 ? literal_count : 0;
    if (length < 15 && offset <= 0x400) {
        put(((length + 1) << 4) | (((offset - 1) & 3) << 2) | count);
        put((offset - 1) >> 2);
    } else if (offset > 0x4000) {
        const std::size_t o = offset - 0x4000;
        put_opcode(put, static_cast<std::uint8_t>(0x10 + ((o & 0x4000) ? 8 : 0)), length, 9);
        put((o << 2) | count);
        put(o >> 6);
    } else {
        put_opcode(put, 0x20, length, 33);
        put(((offset - 1) << 2) | count);
        put((offset - 1) >> 6);
    }
}

// A literal run: its opcode when longer than three bytes (a shorter one
// is counted in the previous match), then the bytes. The room behind the
// output takes a whole 16-byte copy of a short run when the input has 16
// bytes from its start.
[[gnu::always_inline]] inline void put_literals(RawOut& put, std::span<const std::byte> source, std::size_t from, std::size_t to) {
    const std::size_t run = to - from;
    if (run == 0) return;
    if (run > 3) put_opcode(put, 0x00, run - 1, 17);
    if (run <= 16 && source.size() - from >= 16)
        std::memcpy(put.at, source.data() + from, 16);
    else
        std::memcpy(put.at, source.data() + from, run);
    put.at += run;
}

}  // namespace

void DwgLZ77AC18Compressor::write_opcode(std::uint8_t base, std::size_t length, std::size_t threshold) {
    VectorOut put{out_};
    put_opcode(put, base, length, threshold);
}

void DwgLZ77AC18Compressor::apply_mask(std::size_t offset, std::size_t length, std::size_t literal_count) {
    VectorOut put{out_};
    put_match(put, offset, length, literal_count);
}

namespace {

// The length of the common run of a and b, at most `limit` bytes, eight at
// a time.
[[gnu::always_inline]] inline std::size_t common_run(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
    std::size_t n = 0;
    for (; n + 8 <= limit; n += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (const std::uint64_t diff = x ^ y; diff != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return n + static_cast<std::size_t>(std::countr_zero(diff)) / 8;
            else
                return n + static_cast<std::size_t>(std::countl_zero(diff)) / 8;
        }
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

}  // namespace

std::vector<std::byte> DwgLZ77AC18Compressor::compress(Table& table, std::span<const std::byte> source,
                                                       std::size_t start, std::size_t size) {
    const std::span<const std::byte> out = compress_in_place(table, source, start, size);
    return {out.begin(), out.end()};
}

std::span<const std::byte> DwgLZ77AC18Compressor::compress_in_place(Table& table, std::span<const std::byte> source,
                                                                    std::size_t start, std::size_t size) {
    const std::size_t end = std::min(start + size, source.size());
    start = std::min(start, end);
    const std::size_t limit = end >= 19 ? end - 19 : 0;
    const auto* src = reinterpret_cast<const std::uint8_t*>(source.data());
    // No input grows by more than a quarter (a match takes no more bytes
    // than it stands for, a run of four literals five), so the opcodes are
    // stored straight into room of half as much again and 64 bytes.
    if (const std::size_t room = (end - start) * 3 / 2 + 64; room_.size() < room) room_.resize(room);
    RawOut put{room_.data()};

    // Positions are stored as base + position; a slot below base + start is
    // empty (or of an earlier input), as the -1 of a cleared table would be.
    if (table.next_base == 0 || table.next_base + end > UINT32_MAX) {
        table.slots.fill(0);
        table.next_base = 1;
    }
    const auto base = static_cast<std::uint32_t>(table.next_base);
    table.next_base += end;
    const std::uint32_t lowest = base + static_cast<std::uint32_t>(start);
    std::uint32_t* slots = table.slots.data();

    std::size_t run_start = start;
    std::size_t i = start + 4;
    bool pending = false;
    std::size_t pending_offset = 0;
    std::size_t pending_length = 0;

    auto load32 = [src](std::size_t p) {
        std::uint32_t v;
        std::memcpy(&v, src + p, 4);
        return std::endian::native == std::endian::little ? v : std::byteswap(v);
    };
    while (i < limit) {
        // The four bytes at i, the first in the low byte.
        const std::uint32_t here = load32(i);
        const std::uint32_t b0 = here & 0xFF, b1 = (here >> 8) & 0xFF, b2 = (here >> 16) & 0xFF, b3 = here >> 24;
        const std::uint32_t h = ((((b2 << 5) ^ (b3 << 11) ^ b1) << 5) ^ b0);
        std::size_t slot = (h + (h >> 5)) & 0x7FFF;
        // A stored position is a candidate when it lies in this input,
        // before i and less than 0xC000 back; one more than 0x400 back
        // whose fourth byte differs sends the search to a second slot.
        std::uint32_t stored = slots[slot];
        std::size_t d = i - (stored - base);
        bool candidate = stored >= lowest && d - 1 < 0xC000 - 1;
        if (candidate && d > 0x400 && (load32(i - d) ^ here) >> 24 != 0) {
            slot = (slot & 0x7FF) ^ 0x401F;
            stored = slots[slot];
            d = i - (stored - base);
            candidate = stored >= lowest && d - 1 < 0xC000 - 1 && (d <= 0x400 || (load32(i - d) ^ here) >> 24 == 0);
        }
        slots[slot] = base + static_cast<std::uint32_t>(i);
        if (!candidate || ((load32(i - d) ^ here) & 0xFFFFFF) != 0) {
            ++i;
            continue;
        }
        const std::size_t length = 3 + common_run(src + i - d + 3, src + i + 3, end - i - 3);
        if (pending) put_match(put, pending_offset, pending_length, i - run_start);
        put_literals(put, source, run_start, i);
        pending = true;
        pending_offset = d;
        pending_length = length;
        i += length;
        run_start = i;
        if (i >= limit) break;
    }
    if (pending) put_match(put, pending_offset, pending_length, end - run_start);
    put_literals(put, source, run_start, end);
    put(0x11);
    put(0);
    put(0);
    return {room_.data(), static_cast<std::size_t>(put.at - room_.data())};
}

}  // namespace plotwerk::io::dwg
