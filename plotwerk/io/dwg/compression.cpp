#include "plotwerk/io/dwg/compression.hpp"

#include <algorithm>

namespace plotwerk::io::dwg {

void DwgLZ77AC18Compressor::write_opcode(std::uint8_t base, std::size_t length, std::size_t threshold) {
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

void DwgLZ77AC18Compressor::apply_mask(std::size_t offset, std::size_t length, std::size_t literal_count) {
    const std::size_t count = literal_count <= 3 ? literal_count : 0;
    if (length < 15 && offset <= 0x400) {
        put(((length + 1) << 4) | (((offset - 1) & 3) << 2) | count);
        put((offset - 1) >> 2);
    } else if (offset > 0x4000) {
        const std::size_t o = offset - 0x4000;
        write_opcode(static_cast<std::uint8_t>(0x10 + ((o & 0x4000) ? 8 : 0)), length, 9);
        put((o << 2) | count);
        put(o >> 6);
    } else {
        write_opcode(0x20, length, 33);
        put(((offset - 1) << 2) | count);
        put((offset - 1) >> 6);
    }
}

void DwgLZ77AC18Compressor::write_literals(std::span<const std::byte> source, std::size_t from, std::size_t to) {
    const std::size_t run = to - from;
    if (run == 0) return;
    if (run > 3) write_opcode(0x00, run - 1, 17);
    out_.insert(out_.end(), source.begin() + static_cast<std::ptrdiff_t>(from),
                source.begin() + static_cast<std::ptrdiff_t>(to));
}

std::vector<std::byte> DwgLZ77AC18Compressor::compress(Table& table, std::span<const std::byte> source,
                                                       std::size_t start, std::size_t size) {
    table.fill(-1);
    out_.clear();
    const std::size_t end = std::min(start + size, source.size());
    start = std::min(start, end);
    const std::size_t limit = end >= 19 ? end - 19 : 0;
    auto at = [&](std::size_t p) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(source[p])); };

    std::size_t run_start = start;
    std::size_t i = start + 4;
    bool pending = false;
    std::size_t pending_offset = 0;
    std::size_t pending_length = 0;

    while (i < limit) {
        const std::uint32_t h = ((((at(i + 2) << 5) ^ (at(i + 3) << 11) ^ at(i + 1)) << 5) ^ at(i));
        std::size_t slot = (h + (h >> 5)) & 0x7FFF;
        auto acceptable = [&](std::int32_t w, bool& fourth_ok) {
            fourth_ok = true;
            if (w < 0 || static_cast<std::size_t>(w) < start) return false;
            const std::size_t d = i - static_cast<std::size_t>(w);
            if (d == 0 || d >= 0xC000) return false;
            if (d > 0x400 && source[static_cast<std::size_t>(w) + 3] != source[i + 3]) {
                fourth_ok = false;
                return false;
            }
            return true;
        };
        std::int32_t w = table[slot];
        bool fourth_ok = true;
        bool ok = acceptable(w, fourth_ok);
        if (!ok && !fourth_ok) {
            slot = (slot & 0x7FF) ^ 0x401F;
            w = table[slot];
            ok = acceptable(w, fourth_ok);
        }
        std::size_t length = 0;
        if (ok) {
            const std::size_t wp = static_cast<std::size_t>(w);
            if (source[wp] == source[i] && source[wp + 1] == source[i + 1] && source[wp + 2] == source[i + 2]) {
                length = 3;
                while (i + length < end && source[wp + length] == source[i + length]) ++length;
            }
        }
        table[slot] = static_cast<std::int32_t>(i);
        if (length == 0) {
            ++i;
            continue;
        }
        if (pending) apply_mask(pending_offset, pending_length, i - run_start);
        write_literals(source, run_start, i);
        pending = true;
        pending_offset = i - static_cast<std::size_t>(w);
        pending_length = length;
        i += length;
        run_start = i;
        if (i >= limit) break;
    }
    if (pending) apply_mask(pending_offset, pending_length, end - run_start);
    write_literals(source, run_start, end);
    put(0x11);
    put(0);
    put(0);
    return std::move(out_);
}

}  // namespace plotwerk::io::dwg
