#pragma once
// Which sketch curves belong to which sketch (releases 2024 to 2027): records
// after an element data header that hold an ordered, numbered list of known
// curve ids, keyed by the sketch's id.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_sketch_lists {

// The curve list of the record whose header is at h (window [h, end)), with
// its sketch id; none when the record holds no list of the given curves.
struct SketchRecord {
    std::uint32_t record = 0;
    std::uint32_t sketch = 0;
    std::vector<std::uint32_t> curves;
};
std::optional<SketchRecord> sketch_record_at(std::span<const std::byte> stream, std::uint64_t h, std::uint64_t end,
                                             const std::set<std::uint32_t>& curves);

// Sketch id -> its curve ids in the record's order. Sketches that share a
// curve with another sketch are left out. Never fails.
std::map<std::uint32_t, std::vector<std::uint32_t>> scan_sketch_curve_lists(RevitFile& file, std::uint32_t release,
                                                                            const std::set<std::uint32_t>& curves);

}  // namespace rvt::research::partition_sketch_lists
