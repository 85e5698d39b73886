#pragma once
// The Areas of the partition streams: the chain records of Areas, area
// schemes and area boundary lines, one copy per Area with the ids it names,
// the placed Areas of the main model, and the Area elements with their
// bodies.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "rvt/compression.hpp"
#include "rvt/elements.hpp"
#include "rvt/research/partition_levels.hpp"
#include "rvt/research/partition_area_boundaries.hpp"
#include "rvt/research/partition_design_options.hpp"
#include "rvt/research/partition_element_records.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_area_records {

// How the chain records are read: the 32-bit ids of 2015 to 2023 after the
// "ElementHeader" tag, or the 64-bit ids of 2024 to 2027 in the chain that
// closes with the marker's "ElementParents" tag.
struct Layout {
    bool narrow = false;
    std::uint16_t header_tag = 0;             // narrow
    partition_element_records::Marker marker{};  // wide
};

// One Area's chain record as it lies in its stream. The record bytes are
// the record with its entry block cut out: the first 18 bytes, then the
// bytes after the block; they are read in place from the shared stream.
struct AreaRecord {
    std::shared_ptr<const std::string> stream;
    std::shared_ptr<const compression::InflatedStream> owner;  // keeps the stream bytes alive
    std::span<const std::byte> data;    // the whole inflated stream
    std::uint64_t offset = 0;           // the record's start in the stream
    std::uint64_t entry_length = 0;     // the cut-out entry block
    std::uint64_t length = 0;           // of the record bytes
    std::vector<std::vector<std::uint32_t>> id_lists;  // narrow only
    bool narrow = false;

    // The record bytes at a position of the record bytes, when all lie
    // inside the record.
    std::optional<std::uint64_t> word(std::uint64_t at, unsigned width) const;
    std::span<const std::byte> head() const;  // bytes 0 to 17
    std::span<const std::byte> body() const;  // bytes 18 on
    bool same_bytes(const AreaRecord& other) const;
    std::uint64_t end() const { return offset + length + entry_length; }

    std::optional<std::uint32_t> design_option() const;
    // The ids the record names that are in the set and not below the floor.
    std::set<std::uint32_t> named_ids(const std::set<std::uint32_t>* set, std::uint32_t floor) const;
    std::optional<std::uint32_t> named_one(const std::set<std::uint32_t>& set) const;
};

struct AreaRecordScan {
    std::map<std::uint32_t, AreaRecord> areas;
    std::set<std::uint32_t> scheme_ids;
    std::set<std::uint32_t> boundary_line_ids;
    std::set<std::uint32_t> unread_chain_ids;
};

// The Area, scheme and boundary-line chain records of every partition; of
// an Area the copy of the highest partition, none when copies of that
// partition disagree.
AreaRecordScan area_records(RevitFile& file, const Layout& layout, const std::set<std::uint32_t>& declared);

// A placed Area of the main model: no container, the placed-instance kind,
// and no design option or, when the option sets are read, a primary one.
bool is_placed_area(const AreaRecord& record, const partition_design_options::DesignOptions& options, bool options_read);

// One list per loop edge: empty for a straight edge, the arc's third point
// (x, y) otherwise.
InstanceField arcs_items(std::span<const std::optional<partition_area_boundaries::Point>> arcs);

// What the Area elements take from the other readers: the number and name
// of each Area, and the regions of Revit's own area plan.
struct AreaServices;

// The placed Areas of the main model as elements of class "Area", by
// ascending id; empty for releases outside 2015 to 2027.
std::vector<DecodedElement> areas_from_partition_chain_records(RevitFile& file, std::uint32_t release,
                                                               const std::set<std::uint32_t>& level_ids,
                                                               std::span<const PartitionLevel> levels,
                                                               const AreaServices* services = nullptr);

}  // namespace rvt::research::partition_area_records
