#include "plotwerk/io/dwg/dwg_stream_writers/handle_writer.hpp"

#include <algorithm>
#include <cstring>

#include "plotwerk/io/dwg/crc.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/record_framing.hpp"

namespace plotwerk::io::dwg::dwg_stream_writers::handle_writer {
namespace {

// The signed code into room of at least five bytes; it gives the bytes used.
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

// The starts of the ascending runs the pairs come in, and their end.
std::vector<std::size_t> ascending_runs(std::span<const Pair> pairs) {
    std::vector<std::size_t> runs{0};
    for (std::size_t i = 1; i < pairs.size(); ++i)
        if (pairs[i].first < pairs[i - 1].first) runs.push_back(i);
    runs.push_back(pairs.size());
    return runs;
}

// The pairs sorted by merging their runs pairwise, which costs a pass per
// doubling of the run length instead of a full sort.
std::vector<Pair> merged_pairwise(std::span<const Pair> pairs, std::vector<std::size_t> runs) {
    const auto before = [](const Pair& x, const Pair& y) { return x.first < y.first; };
    std::vector<Pair> a(pairs.begin(), pairs.end());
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

// Runs up to this many are merged as they are read.
constexpr std::size_t kRunsMergedAsRead = 64;

// Gives `f` each pair in ascending handle order, equal handles in their
// given order. The writer hands them over in a few ascending runs (tables,
// then the entities of each block, then the objects): a few runs are merged
// as they are read, a stretch of a run at a time while it stays below the
// other runs' heads, without a copy; many are merged pairwise first.
template <typename F>
void for_each_by_handle(std::span<const Pair> pairs, F&& f) {
    std::vector<std::size_t> runs = ascending_runs(pairs);
    const std::size_t count = runs.size() - 1;
    if (count <= 1) {
        for (const Pair& p : pairs) f(p);
        return;
    }
    if (count > kRunsMergedAsRead) {
        for (const Pair& p : merged_pairwise(pairs, std::move(runs))) f(p);
        return;
    }
    // A heap of the runs by their heads; of equal heads the earlier run's
    // comes first.
    std::vector<std::size_t> at(runs.begin(), runs.end() - 1);
    const auto head = [&](std::size_t r) { return pairs[at[r]].first; };
    const auto later = [&](std::size_t x, std::size_t y) { return head(x) != head(y) ? head(x) > head(y) : x > y; };
    std::vector<std::size_t> heap(count);
    for (std::size_t r = 0; r < count; ++r) heap[r] = r;
    std::make_heap(heap.begin(), heap.end(), later);
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const std::size_t r = heap.back();
        heap.pop_back();
        const std::size_t end = runs[r + 1];
        if (heap.empty()) {
            for (; at[r] < end; ++at[r]) f(pairs[at[r]]);
            break;
        }
        const std::size_t other = heap.front();
        const std::uint64_t bound = head(other);
        do {
            f(pairs[at[r]]);
            ++at[r];
        } while (at[r] < end && (pairs[at[r]].first < bound || (pairs[at[r]].first == bound && r < other)));
        if (at[r] < end) {
            heap.push_back(r);
            std::push_heap(heap.begin(), heap.end(), later);
        }
    }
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
    std::vector<std::byte> out;
    out.reserve(pairs.size() * 4 + 64);
    // A chunk's pairs go straight into room made for the whole chunk when
    // it starts (a chunk never passes kMaxWrittenChunk); `used` is its end.
    constexpr std::size_t kRoom = kMaxWrittenChunk + 32;
    std::size_t start = 0;
    std::size_t used = 2;
    out.resize(kRoom);
    std::uint64_t last_handle = 0;
    std::uint32_t last_location = 0;
    for_each_by_handle(pairs, [&](const Pair& pair) {
        const auto& [handle, offset] = pair;
        std::byte code[20];
        const std::uint32_t location = offset + bias;
        std::size_t n = put_unsigned_modular_char(code, handle - last_handle);
        n += put_signed_modular_char(code + n, static_cast<std::int32_t>(location - last_location));
        if (used - start + n > kMaxWrittenChunk) {
            out.resize(used);
            finalize_chunk(out, start);
            start = out.size();
            used = start + 2;
            out.resize(start + kRoom);
            n = put_unsigned_modular_char(code, handle);
            n += put_signed_modular_char(code + n, static_cast<std::int32_t>(location));
        }
        std::memcpy(out.data() + used, code, n);
        used += n;
        last_handle = handle;
        last_location = location;
    });
    out.resize(used);
    finalize_chunk(out, start);
    start = out.size();
    out.resize(out.size() + 2);
    finalize_chunk(out, start);
    return out;
}

}  // namespace plotwerk::io::dwg::dwg_stream_writers::handle_writer
