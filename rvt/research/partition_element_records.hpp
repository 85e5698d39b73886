#pragma once
// Element records of the partition streams: the decoded form of one element
// frame, the reasons a scan leaves a frame out, the counted reference lists
// behind a frame and the category-to-class table of the recovered elements.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/error.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_element_records {

struct PartitionElementRecord {
    std::string stream;
    std::uint64_t offset = 0;  // frame start in the inflated stream
    std::uint32_t element_id = 0;
    bool id_assigned = false;  // taken from the enclosing record, not the frame
    std::int64_t category = 0;
    std::uint16_t class_tag = 0;
    std::uint32_t size_word = 0;
    std::uint32_t placement_kind = 0;
    std::uint64_t container_reference = ~std::uint64_t{0};
    std::optional<std::uint32_t> design_option;
    std::optional<std::uint32_t> type_symbol_reference;
    std::optional<std::uint32_t> owner_reference;
    std::vector<std::uint64_t> references;
    std::vector<std::uint64_t> second_references;
    std::array<double, 3> lower_corner{};
    std::array<double, 3> upper_corner{};
};

// An element a scan or a filter leaves out, kept for the diagnostics.
struct LeftOutElement {
    std::string label;
    std::optional<std::string> stream;
    std::optional<std::uint64_t> offset;
    std::optional<std::string> detail;
    std::optional<std::uint32_t> element_id;
};

inline constexpr std::uint32_t kPlacedInstance = 0xFFFFEF7Fu;
inline constexpr std::uint32_t kTypeDefinition = 0xFFFF8080u;
inline constexpr std::uint32_t kTypeSymbol = 0xFFFF8000u;
inline constexpr std::uint64_t kNoContainer = ~std::uint64_t{0};

inline constexpr bool category_in_range(std::int64_t c) noexcept { return c >= -2100000 && c <= -1990000; }
// A stored coordinate or length: finite and at most 1e30 in magnitude.
inline bool plausible(double v) noexcept { return v >= -1e30 && v <= 1e30; }

// The class name of the recovered elements of a category, for the 50
// categories the recovery exports; none for any other.
std::optional<std::string_view> recovered_class(std::int64_t category);

// u32 count 1..=1024, then that many u64 ids.
std::optional<std::vector<std::uint64_t>> decode_reference_list(std::span<const std::byte> bytes, std::uint64_t pos);
// The list that follows the list at pos.
std::optional<std::vector<std::uint64_t>> decode_second_reference_list(std::span<const std::byte> bytes,
                                                                       std::uint64_t pos);
// The last entry of the second list when it is 1..=0xFFFFFFFF.
std::optional<std::uint32_t> decode_owner_reference(std::span<const std::byte> bytes, std::uint64_t pos);
// The entry just before the last occurrence of id, when it is 1..=0xFFFFFFFF.
std::optional<std::uint32_t> slot_before(std::span<const std::uint64_t> list, std::uint32_t id);

// The first position of needle in haystack.
std::optional<std::uint64_t> find_subslice(std::span<const std::byte> haystack, std::span<const std::byte> needle);
// The first position at or after from.
std::optional<std::uint64_t> find_subslice_from(std::span<const std::byte> haystack, std::span<const std::byte> needle,
                                                std::uint64_t from);

// Element frames of the 2024 to 2027 layouts (64-bit ids).
using Marker = std::array<std::byte, 8>;
// The bounding-box marker of a release of these layouts: the "Outline" tag,
// FF FF FF FF, the "ElementParents" tag (the closing tag).
std::optional<Marker> bbox_marker(std::uint32_t release);
std::uint16_t closing_tag(const Marker& marker);
// The file's own marker when its layout release is 2024 to 2027 and the
// marker is not that release's: its element records are in a layout this
// reader does not know, and every scan of them finds nothing.
std::optional<Marker> unknown_record_marker(RevitFile& file);

// The frame at s with the caller's id, when every check holds.
std::optional<PartitionElementRecord> decode_frame_as(std::string_view stream, std::span<const std::byte> bytes,
                                                      std::uint64_t s, std::uint32_t id, const Marker& marker);

// Frame offset → ElementId of the second-prologue frames of one stream,
// taken from the chain record that encloses each.
using AssignedIds = std::map<std::uint64_t, std::uint32_t>;
AssignedIds assigned_ids_of_stream(std::span<const std::byte> bytes, std::uint32_t release, const Marker& marker,
                                   const std::set<std::uint32_t>& declared);
// The same for every partition stream of the file, by stream name (streams
// without such a frame left out); found once and kept on the file.
using SecondPrologueIds = std::map<std::string, AssignedIds>;
std::shared_ptr<const SecondPrologueIds> memoised_second_prologue_ids(RevitFile& file);

// One list of records per wanted category, in wanted order, for one stream.
std::vector<std::vector<PartitionElementRecord>> find_categories_records_assigned(
    std::string_view stream, std::span<const std::byte> bytes, std::span<const std::int64_t> wanted,
    const std::set<std::uint32_t>& declared, const Marker& marker, const AssignedIds& assigned);
// The records of the wanted categories over all partitions: by wanted entry,
// then stream, then offset. Empty outside 2024 to 2027; never an error.
std::expected<std::vector<PartitionElementRecord>, rvt::error::Error> scan_category_records_multi(
    RevitFile& file, std::uint32_t release, std::span<const std::int64_t> wanted, const std::set<std::uint32_t>& declared);

}  // namespace rvt::research::partition_element_records
