#pragma once
// The names of the project's phases in the partition streams of files of the
// 2024 layout. A phase record ends its header in a run of 56 0xFF bytes; its
// element id lies just before that run and its name (a counted UTF-16 text)
// just after it.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_phases {

// The (phase id, name) records of one inflated stream, in stream order. A
// record counts when its class tag is the phase class's tag, or when its id
// is one of the phase type records and the type-record bytes precede it.
std::vector<std::pair<std::uint32_t, std::string>> phase_records_in(std::span<const std::byte> bytes,
                                                                    std::optional<std::uint16_t> phase_tag,
                                                                    const std::set<std::uint32_t>& type_record_ids);

// Phase id → name over all partition streams; an id named differently by two
// records is left out. Empty unless the file's layout release is 2024.
std::map<std::uint32_t, std::string> phase_names(RevitFile& file);

}  // namespace rvt::research::partition_phases
