// Inflating a generated multi-member partition of 256 MiB through the
// partition path (page stripping, member scan, per-member inflation) next to
// plain zlib inflation of the same members.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "rvt/compression.hpp"
#include "bench/floor_ratio.hpp"

namespace {

using Bytes = std::vector<std::byte>;
constexpr std::size_t kTotal = 256u << 20;
constexpr std::size_t kMember = 1u << 20;

// The spans in raw index the bytes before paging, so they only fit stored once its page filler has
// been stripped.
struct Partition {
    Bytes stored;       // paged, as the container holds it
    std::vector<std::pair<std::size_t, std::size_t>> raw;  // raw DEFLATE spans in the stripped bytes
};

// Built on first use and shared by both benchmarks, which therefore inflate identical data. The
// fixed seed makes every run produce the same bytes.
const Partition& partition() {
    static const Partition p = [] {
        Partition out;
        Bytes plain(kMember);
        std::uint32_t x = 12345;
        Bytes stripped;
        for (std::size_t done = 0; done < kTotal; done += kMember) {
            for (auto& b : plain) {
                // The multiplication wraps modulo 2^32 by design. The low bits of such a generator
                // repeat quickly, so the index comes from the high half; % 30 covers the 30
                // characters and never picks the terminator. x carries on from member to member,
                // so their contents differ.
                x = x * 1103515245u + 12345u;
                b = static_cast<std::byte>("record header, element fields "[(x >> 16) % 30]);
            }
            z_stream z{};
            // Adding 16 to the window bits makes zlib write a gzip wrapper around the data. The
            // buffer below has the size deflateBound gives, enough for a single Z_FINISH call.
            deflateInit2(&z, 6, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY);
            Bytes m(deflateBound(&z, kMember));
            z.next_in = reinterpret_cast<Bytef*>(plain.data());
            z.avail_in = kMember;
            z.next_out = reinterpret_cast<Bytef*>(m.data());
            z.avail_out = static_cast<uInt>(m.size());
            deflate(&z, Z_FINISH);
            m.resize(z.total_out);
            deflateEnd(&z);
            // zlib's default gzip header takes 10 bytes and the trailer 8. A 1000-byte member at
            // offset 5000 gives the span (5010, 982). This must run before the append, while
            // stripped.size() is still the member's start.
            out.raw.emplace_back(stripped.size() + 10, m.size() - 18);
            stripped.insert(stripped.end(), m.begin(), m.end());
        }
        for (std::size_t pos = 0; pos < stripped.size(); pos += rvt::compression::kPageData) {
            const std::size_t n = std::min(rvt::compression::kPageData, stripped.size() - pos);
            out.stored.insert(out.stored.end(), stripped.begin() + static_cast<std::ptrdiff_t>(pos),
                              stripped.begin() + static_cast<std::ptrdiff_t>(pos + n));
            // Only a full page is followed by filler; a shorter last page ends the stream without
            // it.
            if (n == rvt::compression::kPageData) out.stored.insert(out.stored.end(), 353, std::byte{0});
        }
        return out;
    }();
    return p;
}

void BM_PartitionInflate(benchmark::State& state) {
    const auto& p = partition();
    for (auto _ : state) {
        // The stream read hands over its buffer; copying it here is not part
        // of the partition path.
        state.PauseTiming();
        Bytes stored = p.stored;
        state.ResumeTiming();
        Bytes raw = rvt::compression::prepare_stream_owned("Partitions/1", std::move(stored));
        Bytes data;
        for (std::size_t start : rvt::compression::find_member_starts(raw)) {
            const std::size_t before = data.size();
            // Cuts the output back to its length before this member, so a failed inflation leaves
            // no partial bytes in the result or the byte count.
            if (!rvt::compression::inflate_member_into(raw, start, 256u << 20, data)) data.resize(before);
        }
        benchmark::DoNotOptimize(data.data());
        state.SetBytesProcessed(state.bytes_processed() + static_cast<std::int64_t>(data.size()));
    }
}

void BM_PlainZlib(benchmark::State& state) {
    const auto& p = partition();
    // Stripping happens before the loop, so the plain run is timed without it.
    const Bytes stripped = rvt::compression::strip_revit_page_checksums(p.stored);
    for (auto _ : state) {
        Bytes data(kTotal);
        std::size_t out = 0;
        for (auto [at, len] : p.raw) {
            z_stream z{};
            // Negative window bits select raw DEFLATE, with no header or checksum handled; that is
            // why the spans leave out the gzip header and trailer.
            inflateInit2(&z, -15);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(stripped.data() + at));
            z.avail_in = static_cast<uInt>(len);
            z.next_out = reinterpret_cast<Bytef*>(data.data() + out);
            z.avail_out = static_cast<uInt>(data.size() - out);
            inflate(&z, Z_FINISH);
            // The stream is new for each member, so total_out counts that member alone and out
            // moves to where the next one starts: 1 MiB, then 2 MiB, up to kTotal.
            out += z.total_out;
            inflateEnd(&z);
        }
        benchmark::DoNotOptimize(data.data());
        state.SetBytesProcessed(state.bytes_processed() + static_cast<std::int64_t>(out));
    }
}

// A run takes seconds: three of one pass each, and their medians.
BENCHMARK(BM_PartitionInflate)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_PlainZlib)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

BENCH_FLOOR(BM_PartitionInflate, BM_PlainZlib);

}  // namespace
