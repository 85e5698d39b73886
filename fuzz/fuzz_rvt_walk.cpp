// A whole walk over a Revit file made of arbitrary bytes: when the bytes
// open as a compound file, the walker reads its schema and global streams
// and every memo behind them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rvt/reader.hpp"
#include "rvt/research/element_walk.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::byte> bytes(reinterpret_cast<const std::byte*>(data), reinterpret_cast<const std::byte*>(data) + size);
    auto f = rvt::RevitFile::open_bytes_with_limits(std::move(bytes), {1u << 26, 1u << 24, 1u << 24});
    if (!f) return 0;
    rvt::WalkScanLimits limits;
    limits.max_trial_offsets = 100'000;
    (void)rvt::research::element_walk::walk_shared(*f, 0, limits, {});
    (void)f->partition_string_records();
    return 0;
}
