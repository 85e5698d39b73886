#pragma once
// The rooms of the partition recovery: room elements of the 2024 to 2027
// room category records with their parameter blocks, numbers, names, Levels
// and floor finishes; their plan outlines cut from the solids the file
// stores for them; their heights from the room objects of their native
// records.

#include <cstdint>
#include <expected>
#include <set>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/error.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::rooms {

using Rooms = std::vector<DecodedElement>;

// Rooms of release 2024 to 2027 files; an empty list for other releases.
std::expected<Rooms, rvt::error::Error> rooms_from_partition_category_records(RevitFile& file, std::uint32_t release,
                                                                              const std::set<std::uint32_t>& level_ids);

// Makes each room's m_name and m_number agree with its parameter entries.
void attach_room_parameter_entries(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& ids, Rooms& rooms);

// Plan outlines (releases 2008 to 2027) and, on 2024 to 2027 files, the mark
// of a room whose solid is a straight prism.
void attach_room_outlines(RevitFile& file, std::uint32_t release, Rooms& rooms);

// m_room_height from the room objects (releases 2024 to 2027).
void attach_room_heights(RevitFile& file, std::uint32_t release, Rooms& rooms);

}  // namespace rvt::research::partition_schema_mvp::rooms
