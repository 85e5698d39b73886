#pragma once
// Element names of the partition streams of the 32-bit layouts: the small
// name entries tagged with an element id, and the names kept in an element's
// own data record.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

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

}  // namespace rvt::research::partition_names
