#pragma once
// The common "Element" part at the start of every element record: the
// pointers to its parameter sets, geometry and constraints, the document
// token, its eight identities and three flags.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/schema_registry.hpp"

namespace rvt::research::native_element {

struct BasePointer {
    std::string name;  // "m_constrInfo[k]" for the constraint entries
    std::uint64_t offset = 0;
    bool has_class = false;
    std::uint16_t class_tag = 0;
    std::uint32_t token = 0;
};

// The identities in stored order: own id, level, family, unplaced owner,
// owner view, created phase, demolished phase, design option.
enum IdentityField : std::size_t { Id, Level, Family, UnplacedOwner, OwnerView, CreatedPhase, DemolishedPhase, DesignOption };

struct ElementBase {
    std::string class_name;
    std::vector<BasePointer> pointers;
    std::uint64_t id_offset = 0;
    std::array<std::int64_t, 8> identity_values{};
    std::uint64_t base_end = 0;
    std::uint32_t document_token = 0;
    std::uint16_t record_class_tag = 0;
    bool locked = false;
    bool moribund = false;
    bool dummy = false;
};

// Reads the Element part of one record (starting with its class tag). The
// file's "Element" class must have the layout this reader knows.
std::expected<ElementBase, rvt::error::Error> decode_base(std::span<const std::byte> record,
                                                          const schema_registry::Registry& registry);

}  // namespace rvt::research::native_element
