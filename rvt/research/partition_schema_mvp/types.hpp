#pragma once
// The types of the elements of 2024 to 2027 files: which type definition an
// element's record names (a type pick), and what that type is called, read
// from the type's serialised element data, the curtain wall type records
// and, for railings, their data, attribute and id objects.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/partition_data_objects.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::types {

// Type id → its name, or none where copies of the name disagree (an id that
// is absent was not found at all).
using TypeNames = std::map<std::uint32_t, std::optional<std::string>>;

// The element at that position of the caller's sequence is of that type.
struct TypePick {
    std::size_t element = 0;
    std::uint32_t type = 0;
    bool operator==(const TypePick&) const = default;
};

using Elements = std::span<DecodedElement* const>;

// One inflated partition stream, its partition number (0 without one) and,
// when asked for, its data objects.
struct PartitionView {
    const std::string& stream;
    std::span<const std::byte> bytes;
    std::uint32_t number = 0;
    const partition_data_objects::ObjectList* objects = nullptr;
};
// Visits the partition streams that inflate (and, with objects, whose data
// objects can be listed), in name order.
void each_partition(RevitFile& file, bool with_objects, const std::function<void(const PartitionView&)>& visit);

// The one id of the set that the references (below 2^32) name, when they
// name one only.
std::optional<std::uint32_t> only_one_of(std::span<const std::uint64_t> references, const std::set<std::uint32_t>& ids);

// m_type_id and m_type_name for every pick whose type has a decided name.
void attach_type_picks(Elements elements, std::vector<TypePick> picks, const TypeNames& names);

// The first framed name after each element-data block of a wanted type,
// over all partitions, the highest partition's copy winning.
TypeNames type_data_names(RevitFile& file, std::span<const std::byte, 10> header, const std::set<std::uint32_t>& wanted);

// Railings without a pick from their references: the railing type id their
// data object holds, when exactly one, and the names of the railing types
// from their attribute objects (for the picked types).
struct RailingPicks {
    std::vector<TypePick> picks;
    std::map<std::uint32_t, std::string> attribute_names;
};
RailingPicks railing_picks(RevitFile& file, const std::vector<std::pair<std::size_t, std::uint32_t>>& railings);

// The names kept near the id objects of the wanted railing types.
TypeNames railing_id_object_names(RevitFile& file, const std::set<std::uint32_t>& wanted);

// Types the elements (releases 2024 to 2027) from their references and the
// railing searches, and names them.
void attach_system_type_names(RevitFile& file, std::uint32_t release, Elements elements);

}  // namespace rvt::research::partition_schema_mvp::types
