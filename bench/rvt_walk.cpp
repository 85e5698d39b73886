// The instance walker's candidate scan over a generated "Global/Latest" of
// 64 MiB: offsets trialled per second, with a schema of a few hundred
// tagged classes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "rvt/formats.hpp"
#include "rvt/walker.hpp"

namespace {

using Bytes = std::vector<std::byte>;
// Must stay even: global() writes two bytes at each even offset, so an odd size would let the last
// write run past the end.
constexpr std::size_t kGlobal = 64u << 20;

// Appends n raw bytes, so integers land in the host's byte order. p must not point into b, because
// the insert may reallocate b.
void put(Bytes& b, const void* p, std::size_t n) {
    const auto* c = static_cast<const std::byte*>(p);
    b.insert(b.end(), c, c + n);
}

// Packs 300 records back to back without padding. Class0 takes 68 bytes: 10 for length, name and
// tag, 32 for the field lengths and names, 22 for the field types and 4 zero bytes at the end.
Bytes schema() {
    Bytes b;
    const std::uint8_t ref[6] = {0x0E, 0, 0, 0, 0x14, 0};
    const std::uint8_t dbl[4] = {7, 0, 0, 0};
    for (int k = 0; k < 300; ++k) {
        const std::string name = "Class" + std::to_string(k);
        const std::uint16_t len = static_cast<std::uint16_t>(name.size());
        // The tags run from 100 to 399 under the high bit, so k = 0 stores 0x8064 and k = 299
        // stores 0x818F.
        const std::uint16_t tag = static_cast<std::uint16_t>((100 + k) | 0x8000);
        put(b, &len, 2);
        put(b, name.data(), name.size());
        put(b, &tag, 2);
        for (int f = 0; f < 4; ++f) {
            const std::string field = "m_f" + std::to_string(f);
            const std::uint32_t fl = static_cast<std::uint32_t>(field.size());
            put(b, &fl, 4);
            put(b, field.data(), field.size());
            if (f == 3) put(b, dbl, 4);
            else put(b, ref, 6);
        }
        b.resize(b.size() + 4);
    }
    return b;
}

Bytes global() {
    Bytes g(kGlobal);
    // A fixed seed gives the same bytes in every run, which keeps timings comparable.
    std::uint32_t x = 7;
    for (std::size_t i = 0; i < g.size(); i += 2) {
        x = x * 1103515245u + 12345u;
        // Small values, so that many u16 words hit a class tag.
        const std::uint16_t v = static_cast<std::uint16_t>(80 + (x >> 16) % 400);
        std::memcpy(g.data() + i, &v, 2);
    }
    return g;
}

void BM_CandidateScan(benchmark::State& state) {
    // The statics are built before the timed loop, and once per process, so generating and parsing
    // are not measured.
    static const Bytes s = schema();
    static const Bytes g = global();
    static const auto table = rvt::formats::parse_schema_with_scan_limit(s);
    rvt::WalkScanLimits limits;
    // Both limits are lifted so that neither cuts the scan short.
    limits.max_trial_offsets = UINT64_MAX;
    limits.max_candidates = UINT64_MAX;
    std::uint64_t offsets = 0;
    for (auto _ : state) {
        auto r = rvt::walker::scan_candidates_with_limits(table, g, 80, limits);
        benchmark::DoNotOptimize(r.candidates.data());
        // Counts one offset per two bytes, 33,554,432 a pass, whatever number of attempts the scan
        // itself reports.
        offsets += g.size() / 2;
        state.counters["trials"] = static_cast<double>(r.attempts);
    }
    state.counters["offsets_per_second"] = benchmark::Counter(static_cast<double>(offsets), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_CandidateScan)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
