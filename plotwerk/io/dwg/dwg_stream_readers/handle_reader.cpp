#include "plotwerk/io/dwg/dwg_stream_readers/handle_reader.hpp"

#include <algorithm>

#include "plotwerk/io/dwg/crc.hpp"

namespace plotwerk::io::dwg::dwg_stream_readers::handle_reader {
namespace {

std::uint8_t at(std::span<const std::byte> b, std::size_t i) { return static_cast<std::uint8_t>(b[i]); }

// 7 value bits per byte, lowest group first, 0x80 on every byte but the
// last; bits beyond 64 are dropped. Stops at end.
std::uint64_t read_modular_char(std::span<const std::byte> b, std::size_t& pos, std::size_t end) {
    std::uint64_t v = 0;
    unsigned shift = 0;
    while (pos < end) {
        const std::uint8_t byte = at(b, pos++);
        if (shift < 64) v |= std::uint64_t{byte & 0x7Fu} << shift;
        shift += 7;
        if ((byte & 0x80) == 0) break;
    }
    return v;
}

// As above, but the last byte carries 6 value bits and 0x40 as the sign.
std::int64_t read_signed_modular_char(std::span<const std::byte> b, std::size_t& pos, std::size_t end) {
    std::uint64_t v = 0;
    unsigned shift = 0;
    bool negative = false;
    while (pos < end) {
        const std::uint8_t byte = at(b, pos++);
        if (byte & 0x80) {
            if (shift < 64) v |= std::uint64_t{byte & 0x7Fu} << shift;
            shift += 7;
            continue;
        }
        if (shift < 64) v |= std::uint64_t{byte & 0x3Fu} << shift;
        negative = (byte & 0x40) != 0;
        break;
    }
    // Wrapping arithmetic: the magnitude is at most 64 bits wide.
    return static_cast<std::int64_t>(negative ? 0 - v : v);
}

}  // namespace

HandleLocations read_handles(std::span<const std::byte> section, HandleMapFaults* faults) {
    HandleLocations map;
    // Each pair ends two values, each in a byte without the high bit: half
    // the count of such bytes bounds the pairs (and the section bounds that).
    std::size_t ends = 0;
    for (const std::byte b : section) ends += (static_cast<std::uint8_t>(b) & 0x80) == 0;
    map.reserve(ends / 2);
    std::size_t pos = 0;
    // The check value of a chunk: two bytes, high byte first, after it.
    auto check = [&](std::size_t chunk, std::size_t end) {
        if (!faults) return;
        if (section.size() - end < 2) {
            faults->ended_early_at = chunk;
            return;
        }
        const std::uint16_t stored = static_cast<std::uint16_t>((at(section, end) << 8) | at(section, end + 1));
        const std::uint16_t computed = dwg_crc16(kDwgCrc16Seed, section.subspan(chunk, end - chunk));
        if (stored != computed) faults->bad_chunks.push_back({chunk, stored, computed});
    };
    bool ended = false;
    while (section.size() - pos >= 2) {
        const std::uint32_t size = (std::uint32_t{at(section, pos)} << 8) | at(section, pos + 1);
        if (size == 2) {
            check(pos, pos + 2);
            ended = true;
            break;
        }
        if (size < 3 || size > kMaxChunkSize) break;
        if (section.size() - pos < size) {
            if (faults) faults->ended_early_at = pos;
        } else {
            check(pos, pos + size);
        }
        const std::size_t end = std::min(section.size(), pos + size);
        std::size_t p = pos + 2;
        std::uint64_t handle = 0;
        std::uint64_t location = 0;
        while (p < end) {
            // A value may run on past the chunk, up to the section's end.
            handle += read_modular_char(section, p, section.size());
            location += static_cast<std::uint64_t>(read_signed_modular_char(section, p, section.size()));
            map.insert_or_assign(Handle(handle), static_cast<std::int64_t>(location));
        }
        pos = std::min(section.size(), end + 2);  // past the CRC
    }
    if (faults && !ended && !faults->ended_early_at) faults->ended_early_at = pos;
    return map;
}

}  // namespace plotwerk::io::dwg::dwg_stream_readers::handle_reader
