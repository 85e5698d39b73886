#pragma once
// Type parameters in the value blocks of type records: the blocks and their
// owners, numeric parameters by id and by family parameter caption, the four
// text parameters of types, and the door, window and section sizes built on
// them.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/memo_store.hpp"

namespace rvt {
class RevitFile;
}
namespace rvt::research::native_document {
struct Record;
}

namespace rvt::research::partition_type_parameters {

// ---- Value blocks ---------------------------------------------------------------

struct ValueBlock {
    std::uint64_t position = 0;          // the mark's first 0xFF, or an inserted record start
    std::optional<std::uint32_t> owner;  // the owning type
    bool operator==(const ValueBlock&) const = default;
};
using Blocks = std::vector<ValueBlock>;
// Partition number -> ascending record start offsets.
using RecordStarts = std::map<std::uint32_t, std::vector<std::uint64_t>>;

std::vector<std::uint64_t> block_marks(std::span<const std::byte> bytes);
Blocks owned_blocks(std::span<const std::byte> bytes, const std::vector<std::uint64_t>& marks, const std::set<std::uint32_t>& types);
// The 32-bit form: 28 bytes 0xFF, 3 zero bytes, a u32 owner before them.
Blocks owned_blocks_32(std::span<const std::byte> bytes, const std::set<std::uint32_t>& types);
std::optional<RecordStarts> record_starts(RevitFile& file);
const std::vector<std::uint64_t>* starts_of(const std::optional<RecordStarts>& starts, std::string_view stream);
Blocks bounded_value_blocks(std::span<const std::byte> bytes, const std::set<std::uint32_t>& types,
                            const std::vector<std::uint64_t>* starts);
// A u32 count 1..=400, then that many UTF-16LE units without a control character.
std::optional<std::string> text_at(std::span<const std::byte> bytes, std::uint64_t offset);
// The block that owns an entry at `position`: the last block before it, when it has an owner.
std::optional<std::uint32_t> owner_before(const Blocks& blocks, std::uint64_t position);

// ---- Numeric parameters ---------------------------------------------------------

using TypeLengths = std::map<std::uint32_t, std::map<std::int64_t, double>>;
using TypeNamedLengths = std::map<std::uint32_t, std::map<std::string, double>>;
using Origin = std::pair<std::string, std::uint64_t>;  // stream, offset of the value

struct Lengths {
    TypeLengths lengths;
    std::map<std::pair<std::uint32_t, std::int64_t>, Origin> origins;
};
struct NamedLengths {
    TypeNamedLengths lengths;
    std::map<std::pair<std::uint32_t, std::string>, Origin> origins;
};

Lengths type_lengths_at(RevitFile& file, const std::set<std::uint32_t>& owners, const std::set<std::uint32_t>& wanted,
                        const std::set<std::int64_t>& parameters, bool keep_origins, bool mode32);
NamedLengths type_named_lengths_at(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted, bool keep_origins);

// ---- Text parameters --------------------------------------------------------------

using TypeTexts = std::map<std::uint32_t, std::map<std::string, std::string>>;
TypeTexts type_text_parameters(RevitFile& file, std::uint32_t release);
// The (type id, parameter name) pairs whose copies of a type text disagreed
// and were left out: a note of the export run.
inline constexpr NoteKey<std::set<std::pair<std::uint32_t, std::string>>> kTypeTextConflicts;
std::set<std::uint32_t> family_owners(RevitFile& file, const std::set<std::uint32_t>& ids);

// ---- Door, window and section types ---------------------------------------------------

struct DoorTypeSize {
    double width = 0, height = 0;
    bool operator==(const DoorTypeSize&) const = default;
};
struct DoorTypeOpening {
    double width = 0, height = 0;
    bool operator==(const DoorTypeOpening&) const = default;
};
struct WindowTypeOpening {
    double width = 0, height = 0, sill = 0;
    bool operator==(const WindowTypeOpening&) const = default;
};
struct ISection {
    double width = 0, depth = 0, web = 0, flange = 0;
    bool operator==(const ISection&) const = default;
};
struct HollowSection {
    double width = 0, height = 0, wall = 0, radius = 0;
    bool operator==(const HollowSection&) const = default;
};

std::map<std::uint32_t, DoorTypeSize> type_door_sizes(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted);
std::map<std::uint32_t, DoorTypeOpening> type_door_openings(RevitFile& file, const std::set<std::uint32_t>& wanted);
std::map<std::uint32_t, WindowTypeOpening> type_window_openings(RevitFile& file, const std::set<std::uint32_t>& wanted,
                                                                const std::set<std::int64_t>& sills);
struct ISections {
    std::map<std::uint32_t, ISection> sections;
    std::map<std::pair<std::uint32_t, std::int64_t>, Origin> origins;
};
ISections type_i_sections_at(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted);
std::optional<HollowSection> hollow_section(const std::map<std::string, double>& captions);

// The per-type rules, on one type's parameter map.
std::optional<DoorTypeSize> door_size(const std::map<std::int64_t, double>& p);
std::optional<WindowTypeOpening> window_opening(const std::map<std::int64_t, double>& p, const std::set<std::int64_t>& sills);
std::optional<ISection> i_section(const std::map<std::int64_t, double>& p);

}  // namespace rvt::research::partition_type_parameters
