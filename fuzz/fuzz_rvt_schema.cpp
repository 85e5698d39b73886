// Both readings of "Formats/Latest" over arbitrary bytes: the strict class
// grammar and the heuristic scan, then a walk of the same bytes as a global
// stream with the scanned classes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "rvt/elements.hpp"
#include "rvt/formats.hpp"
#include "rvt/walker.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    (void)rvt::formats::schema_classes(bytes);
    const auto table = rvt::formats::parse_schema_with_scan_limit(bytes);
    rvt::WalkScanLimits limits;
    limits.max_trial_offsets = 100'000;
    const auto scan = rvt::walker::scan_candidates_with_limits(table, bytes, 0, limits);
    for (const auto& c : scan.candidates) {
        for (const auto& cls : table.classes)
            if (cls.name == c.class_name) {
                (void)rvt::walker::decode_instance_prefer_typed_with_limits(bytes, c.offset, cls, limits);
                break;
            }
    }
    return 0;
}
