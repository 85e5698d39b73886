#pragma once
// Element names of the partition streams: the small name entries tagged
// with an element id and the names kept in an element's own data record
// (32-bit layouts), framed and counted texts, the MEP curve type names, the
// file's element names of the 2024 to 2027 layouts, and the lookups that
// take an element's type and family from its references.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <memory>
#include <utility>
#include <vector>

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_names {

// Collects names under the rule that an id named two different ways is
// named by neither.
class NameVotes {
public:
    void note(std::uint32_t id, std::string name);
    // The ids that are named one way only, in ascending order.
    std::map<std::uint32_t, std::string> decided() &&;

private:
    std::map<std::uint32_t, std::optional<std::string>> names_;
};

// The name entries of one inflated stream (u32 1, u32 id, u32 length
// 1..=128, UTF-16LE name), voted into votes.
void note_name_entries(std::span<const std::byte> bytes, const std::set<std::uint32_t>& declared, NameVotes& votes);

// The name entries of every partition stream, by declared element id.
std::map<std::uint32_t, std::string> name_entries_2023(RevitFile& file, const std::set<std::uint32_t>& declared);

// The first framed name (FF FF FF FF, u16 tag, counted UTF-16LE text) within
// 1536 bytes of start; a frame equal to stop ends the search when strict.
std::optional<std::string> first_framed_name(std::span<const std::byte> bytes, std::uint64_t start,
                                             std::span<const std::byte, 10> stop, bool strict);

// The names in the element-data records of one stream, for the wanted ids;
// empty outside releases 2008 to 2023.
std::map<std::uint32_t, std::string> find_element_data_names_32(std::span<const std::byte> bytes, std::uint32_t release,
                                                                const std::set<std::uint32_t>& wanted);

// The name of the first frame (FF FF FF FF, u16 tag) that lies inside
// [start, end), and the offset just past it; nothing further is searched.
std::optional<std::pair<std::string, std::uint64_t>> framed_string(std::span<const std::byte> bytes, std::uint64_t start,
                                                                   std::uint64_t end, std::uint16_t tag);
// The one counted text that ends exactly at end.
std::optional<std::string> name_ending_at(std::span<const std::byte> bytes, std::uint64_t end);
// The names of the wanted MEP curve types in one stream: a type record
// repeats its id 56 bytes on and keeps its name 306 bytes on.
std::map<std::uint32_t, std::string> find_mep_curve_type_names(std::span<const std::byte> bytes,
                                                               const std::set<std::uint32_t>& wanted);

struct NameEntry {
    std::string name;
    std::int64_t category = 0;
    bool operator==(const NameEntry&) const = default;
};

// The element names of a 2024 to 2027 file, and for each named element
// whose record exists the other named elements of its category that the
// record mentions.
struct ElementNames {
    std::map<std::uint32_t, NameEntry> names;
    std::map<std::uint32_t, std::set<std::uint32_t>> mentions;
};

// The name entries of one stream (u64 id, counted name, category), for
// declared ids; each entry is found from the 0xFF run of its category.
std::vector<std::pair<std::uint32_t, NameEntry>> find_name_entries_64(std::span<const std::byte> bytes,
                                                                      const std::set<std::uint32_t>& declared);
// The file's element names, read once and kept on the file; empty for
// files of other releases.
std::shared_ptr<const ElementNames> memoised_element_names(RevitFile& file);

// The one named id of the category among an element's references.
std::optional<std::uint32_t> resolve_type(const ElementNames& names, std::span<const std::uint64_t> references,
                                          std::int64_t category, std::uint32_t own_id);
// The family of a type: the one element its record mentions, or the one
// mention that every other mention of the type is mentioned by.
std::optional<std::uint32_t> resolve_family(const ElementNames& names, std::uint32_t type_id);

}  // namespace rvt::research::partition_names
