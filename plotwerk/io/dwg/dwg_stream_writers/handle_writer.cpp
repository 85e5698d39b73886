#include "plotwerk/io/dwg/dwg_stream_writers/handle_writer.hpp"

#include <algorithm>
#include <cstring>

#include "plotwerk/io/dwg/crc.hpp"

namespace plotwerk::io::dwg::dwg_stream_writers::handle_writer {
namespace {

// The two codes into room of at least ten bytes; each gives the bytes used.
std::size_t put_modular_char(std::byte* at, std::uint64_t v) {
    std::size_t n = 0;
    do {
        std::uint8_t b = v & 0x7F;
        v >>= 7;
        if (v) b |= 0x80;
        at[n++] = std::byte{b};
    } while (v);
    return n;
}

std::size_t put_signed_modular_char(std::byte* at, std::int32_t delta) {
    std::uint32_t mag = delta < 0 ? 0u - static_cast<std::uint32_t>(delta) : static_cast<std::uint32_t>(delta);
    std::size_t n = 0;
    while (mag > 0x3F) {
        at[n++] = std::byte{static_cast<std::uint8_t>((mag & 0x7F) | 0x80)};
        mag >>= 7;
    }
    at[n++] = std::byte{static_cast<std::uint8_t>(mag | (delta < 0 ? 0x40 : 0))};
    return n;
}

using Pair = std::pair<std::uint64_t, std::uint32_t>;

// The pairs in ascending handle order, equal handles in their given order.
// The writer hands them over in a few ascending runs (tables, then the
// entities of each block, then the objects), so runs are found and merged
// pairwise, which costs a pass per doubling of the run length instead of a
// full sort. Pairs already in order are not copied (`out` stays empty and
// the given span is the order).
std::span<const Pair> sorted_by_handle(std::span<const Pair> pairs, std::vector<Pair>& out) {
    const auto before = [](const Pair& x, const Pair& y) { return x.first < y.first; };
    std::vector<std::size_t> runs{0};
    for (std::size_t i = 1; i < pairs.size(); ++i)
        if (before(pairs[i], pairs[i - 1])) runs.push_back(i);
    if (runs.size() == 1) return pairs;
    std::vector<Pair>& a = out;
    a.assign(pairs.begin(), pairs.end());
    runs.push_back(a.size());
    std::vector<Pair> b(a.size());
    while (runs.size() > 2) {
        std::vector<std::size_t> merged{0};
        for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
            const auto first = a.begin() + static_cast<std::ptrdiff_t>(runs[r]);
            const auto middle = a.begin() + static_cast<std::ptrdiff_t>(runs[r + 1]);
            const std::size_t stop = r + 2 < runs.size() ? runs[r + 2] : runs[r + 1];
            const auto last = a.begin() + static_cast<std::ptrdiff_t>(stop);
            std::merge(first, middle, middle, last, b.begin() + static_cast<std::ptrdiff_t>(runs[r]), before);
            merged.push_back(stop);
        }
        if (merged.back() != a.size()) merged.push_back(a.size());
        a.swap(b);
        runs.swap(merged);
    }
    return a;
}

}  // namespace

void finalize_chunk(std::vector<std::byte>& out, std::size_t start) {
    const std::size_t size = out.size() - start;
    out[start] = static_cast<std::byte>((size >> 8) & 0xFF);
    out[start + 1] = static_cast<std::byte>(size & 0xFF);
    const std::uint16_t crc = dwg_crc16(kDwgCrc16Seed, std::span(out).subspan(start));
    out.push_back(static_cast<std::byte>(crc >> 8));
    out.push_back(static_cast<std::byte>(crc & 0xFF));
}

std::vector<std::byte> write_handles(std::span<const std::pair<std::uint64_t, std::uint32_t>> pairs,
                                     std::uint32_t bias) {
    std::vector<Pair> reordered;
    const std::span<const Pair> sorted = sorted_by_handle(pairs, reordered);
    std::vector<std::byte> out;
    out.reserve(sorted.size() * 4 + 64);
    // A chunk's pairs go straight into room made for the whole chunk when
    // it starts (a chunk never passes kMaxWrittenChunk); `used` is its end.
    constexpr std::size_t kRoom = kMaxWrittenChunk + 32;
    std::size_t start = 0;
    std::size_t used = 2;
    out.resize(kRoom);
    std::uint64_t last_handle = 0;
    std::uint32_t last_location = 0;
    std::byte code[20];
    for (const auto& [handle, offset] : sorted) {
        const std::uint32_t location = offset + bias;
        std::size_t n = put_modular_char(code, handle - last_handle);
        n += put_signed_modular_char(code + n, static_cast<std::int32_t>(location - last_location));
        if (used - start + n > kMaxWrittenChunk) {
            out.resize(used);
            finalize_chunk(out, start);
            start = out.size();
            used = start + 2;
            out.resize(start + kRoom);
            n = put_modular_char(code, handle);
            n += put_signed_modular_char(code + n, static_cast<std::int32_t>(location));
        }
        std::memcpy(out.data() + used, code, n);
        used += n;
        last_handle = handle;
        last_location = location;
    }
    out.resize(used);
    finalize_chunk(out, start);
    start = out.size();
    out.resize(out.size() + 2);
    finalize_chunk(out, start);
    return out;
}

}  // namespace plotwerk::io::dwg::dwg_stream_writers::handle_writer
