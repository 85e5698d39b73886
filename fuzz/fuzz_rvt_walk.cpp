// A whole walk over a small synthesised Revit file (fuzz/rvt_input.hpp):
// the walker reads its schema and global streams, the partition recovery
// and every memo behind them, under small limits.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/rvt_input.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/element_walk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto f = rvt::RevitFile::open_bytes_with_limits(fuzz_rvt::synthesise({data, size}), {1u << 22, 1u << 20, 1u << 22});
    if (!f) return 0;
    rvt::WalkScanLimits limits;
    limits.max_scan_bytes = 1u << 20;
    limits.max_candidates = 1000;
    limits.max_trial_offsets = 100'000;
    limits.max_per_record_decode_bytes = 65536;
    (void)rvt::research::element_walk::walk_shared(*f, 0, limits, {});
    (void)f->partition_string_records();
    return 0;
}
