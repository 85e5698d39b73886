#pragma once
// Which sketch curves belong to which sketch: records after an element data
// header that hold an ordered, numbered list of curve ids, keyed by the
// sketch's id.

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

// Releases 2008 to 2023: the sketch's own record holds the list, a u32 count
// (3 to 4096) and that many (u32 curve id, u32 number) pairs numbered 0, 1,
// 2, ...; the first such list in the window counts. The curves need not be
// element records of their own, so their ids are not known beforehand and the
// numbering is what marks the list.
std::optional<std::vector<std::uint32_t>> own_curve_list_32(std::span<const std::byte> window);
// Sketch id -> its curve ids, for the wanted sketches; copies that disagree
// are settled by the sketch's current partition. Never fails.
std::map<std::uint32_t, std::vector<std::uint32_t>> scan_own_curve_lists_32(RevitFile& file, std::uint32_t release,
                                                                            const std::set<std::uint32_t>& sketches);

}  // namespace rvt::research::partition_sketch_lists
