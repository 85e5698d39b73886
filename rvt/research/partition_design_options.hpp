#pragma once
// Design option sets of the partition streams: each set's options from its
// record, and its name and primary option from the name entry that repeats
// the option list.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_design_options {

struct DesignOptionSet {
    std::string name;
    std::vector<std::uint32_t> options;
    std::uint32_t primary = 0;
};

struct DesignOptions {
    std::map<std::uint32_t, DesignOptionSet> resolved;
    std::set<std::uint32_t> unresolved;

    // An option of a resolved set that is not the set's primary.
    bool is_non_primary(std::uint32_t id) const;
};

using SetLists = std::map<std::uint32_t, std::vector<std::uint32_t>>;

// Keeps the first option list of a set; a different list later leaves the
// set unresolved for good.
void note_set(SetLists& working, DesignOptions& options, std::uint32_t set_id, std::vector<std::uint32_t> list);

// (name, primary) of the name entries of a set in the bytes: the option
// count, the options as width-byte ids, u32 1, the counted name, the primary.
std::vector<std::pair<std::string, std::uint32_t>> find_set_entries_of_width(std::span<const std::byte> bytes,
                                                                            std::span<const std::uint32_t> options,
                                                                            unsigned width);

// The set records of one stream of the 32-bit layouts, noted into working.
void note_set_records_32(std::span<const std::byte> bytes, std::uint16_t header_tag, const std::set<std::uint32_t>& declared,
                         SetLists& working, DesignOptions& options);

// The set records of one stream of the 2024 to 2027 layouts (chain records
// with u64 slots), noted into working.
void note_set_records_64(std::span<const std::byte> bytes, std::uint16_t closing_tag, SetLists& working,
                         DesignOptions& options);

// Resolves the noted sets against the name entries of the streams.
void resolve_sets(const SetLists& working, std::span<const std::span<const std::byte>> streams, unsigned width,
                  DesignOptions& options);

// The design options of a file of 2016 to 2027; empty for other releases.
// Read once per file and release and kept on the file.
std::shared_ptr<const DesignOptions> shared_design_options(RevitFile& file, std::uint32_t release);
DesignOptions design_options(RevitFile& file, std::uint32_t release);
// The design options of the file's own layout release (none when the
// release cannot be read), kept on the file.
std::shared_ptr<const DesignOptions> memoised_design_options(RevitFile& file);

}  // namespace rvt::research::partition_design_options
