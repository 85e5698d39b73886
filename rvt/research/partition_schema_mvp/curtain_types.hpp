#pragma once
// Types and families of the curtain panels and mullions of the 2015 to 2023
// layouts: a part names its type among its references; the type's record
// names its family.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "rvt/elements.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::curtain {

using ReferenceMap = std::map<std::uint32_t, std::vector<std::uint64_t>>;
using Names = std::map<std::uint32_t, std::string>;

// The one named id a part's references give that is not itself a record.
std::optional<std::uint32_t> curtain_part_type(const ReferenceMap& references, const Names& types,
                                               std::optional<std::uint32_t> own_id);

// Per type id its family: set by the first type record met, cleared for good
// by a record that names no family or another one.
using FamilySlots = std::map<std::uint32_t, std::optional<std::uint32_t>>;
void note_type_families(std::span<const std::byte> bytes, std::uint32_t release, const std::set<std::uint32_t>& wanted,
                        const Names& names, FamilySlots& slots);

// Writes m_type_id, m_type_name and m_family_name on the curtain panels and
// mullions of instances, for releases 2015 to 2023.
void attach_curtain_part_types_32(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& instances,
                                  const ReferenceMap& references);

}  // namespace rvt::research::partition_schema_mvp::curtain
