#pragma once
// Where each decoded element came from in the Revit file: its stream and
// record offset, whether its id really stands there (or which record holds
// it), its schema class, and where its native record lies. Value sources of
// the exported elements are attached to their entries later in the run.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/reader.hpp"
#include "rvt/value_source.hpp"

namespace rvt::ifc {
struct IfcModel;
}

namespace rvt::ifc::element_provenance {

struct ValueSourceCount {
    std::uint64_t total = 0;
    std::uint64_t second = 0;
    std::uint64_t third = 0;
    bool operator==(const ValueSourceCount&) const = default;
};

struct NativePlace {
    std::optional<std::uint64_t> offset;
    std::optional<std::string> stream;
    std::optional<std::string> class_name;
    std::optional<std::uint16_t> class_tag;
    std::uint32_t copies = 0;
    std::uint8_t choice = 0;  // 0 the only copy, 1 the current partition's, 2 none in the current partition
};

// How an entry was located; each kind has its key in the kind counts.
enum Kind : std::uint8_t {
    kFirstPrologue = 0,
    kSecondPrologue = 1,
    kSchemaWalk = 2,
    kArcWall = 3,
    kAreaRecord = 4,
    kDerived = 5,
    kOther = 6,
};

// A value source attached to an exported element, and whether the value
// lies outside the element's own stream.
struct AttachedSource {
    ValueSource source;
    bool outside_stream = false;
};

// Whether the value was read from that stream: its own stream, a trail
// part's, or a partition ("Partitions/" and its number) that gave it.
bool held_in(const ValueSource& source, std::string_view stream);

struct Entry {
    std::optional<std::uint64_t> offset;
    std::optional<std::uint64_t> anchor;
    std::optional<std::int64_t> builtin_category;
    std::optional<NativePlace> native;
    std::vector<AttachedSource> value_sources;
    std::optional<std::string> stream;
    std::optional<std::string> class_name;
    std::optional<std::uint32_t> chain_id;
    std::optional<std::uint16_t> class_tag;
    std::uint8_t kind = kOther;

    // A stream and an offset, and for an id found inside a record, its anchor.
    bool located() const noexcept { return stream && offset && (kind != kSecondPrologue || anchor); }
};

struct Table {
    static constexpr std::size_t kMaxEntries = 250'000;
    std::optional<std::uint32_t> release;
    std::uint64_t partition_streams = 0;
    std::uint64_t elements_without_id = 0;
    std::map<std::string, ValueSourceCount> kind_counts;
    std::uint64_t native_total = 0;
    std::uint64_t native_located = 0;
    std::uint64_t native_unlocated = 0;
    std::uint64_t native_in_several_partitions = 0;
    std::uint64_t native_without_current_copy = 0;
    std::map<std::string, ValueSourceCount> source_counts;
    std::uint64_t entries_dropped = 0;
    std::map<std::uint32_t, Entry> entries;
    bool release_read = false;
    std::uint8_t id_width = 8;
    bool native_index_read = false;
};

// Never fails: a file whose walk fails gives an empty table.
Table build(RevitFile& file, const WalkScanLimits& limits);

// Ties the exported elements' values to the file's value-source notes and
// to their own record frames; then counts the attached sources per name.
void attach_value_sources(const IfcModel& model, RevitFile& file, Table& table);

// The element ids a comma-separated list names; pieces that do not read are
// skipped, order and repeats stay.
std::vector<std::uint32_t> named_covers(std::string_view text);

}  // namespace rvt::ifc::element_provenance
