#pragma once
// Binding recovered elements to Levels: the fields of a binding, the Level
// ids of a file, the choices among a record's Levels by elevation, and the
// passes that bind the elements their records left without a Level.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::levels {

// Level id → elevation (feet), in ascending id order.
using LevelElevations = std::map<std::uint32_t, double>;
// The element lists a pass visits, list by list.
using ListGroup = std::span<std::vector<DecodedElement>* const>;

// Two elevations name the same Level within this.
inline constexpr double kLevelTolerance = 0.001;

// The known Levels that a reference list names, each once, in first order.
std::vector<std::uint32_t> named_levels(std::span<const std::uint64_t> references, const std::set<std::uint32_t>& known);
// The Level with the highest elevation at or below z + 0.001; none on a tie.
std::optional<std::uint32_t> level_at_or_below(const LevelElevations& levels, double z);

// Sets m_level_bound true and appends m_levelId and m_levelBindSource.
void bind_record_level(DecodedElement& element, std::uint32_t level, std::string_view source);
// The element ids of the first list field of that name.
std::vector<std::uint32_t> element_ids_field(const Fields& fields, std::string_view name);
// The ids of the file's Level elements; empty outside 2008 to 2027 or
// without an element table.
std::set<std::uint32_t> level_element_ids(RevitFile& file, std::uint32_t release);
// The highest of the Levels, when it stands more than 1e-6 above the next.
std::optional<std::uint32_t> highest_level(std::span<const std::uint32_t> ids, const LevelElevations& levels);
// The base and top Levels of a stair from its Level list.
std::optional<std::pair<std::uint32_t, std::uint32_t>> stair_levels_from_list(std::span<const std::uint32_t> ids,
                                                                              const LevelElevations& levels);

// The Levels of elements whose records named two or more Levels.
void resolve_base_constraint_levels(std::uint32_t release, const LevelElevations& levels, ListGroup lists);
// Ramps and stairs that stand exactly on one Level.
void resolve_base_at_level(const LevelElevations& levels, ListGroup lists);
// Railings on the Level of their one stair or ramp, and elements on the one
// Level that the file's level objects give the elements they name.
void resolve_hosted_levels(RevitFile& file, const LevelElevations& levels, ListGroup lists);
// The same with the level objects already read (object id → Level id);
// none stands for an element table that does not parse.
void resolve_hosted_levels_with(const std::optional<std::map<std::uint32_t, std::uint32_t>>& level_objects,
                                const LevelElevations& levels, ListGroup lists);
// The Level of a referenced element of the same class, then, for a few
// classes, the Level at the element's elevation.
void resolve_remaining_levels(const LevelElevations& levels, ListGroup lists);

// Writes the base, top or reference Level names of record-built elements of
// a 2024 file: from its level parameter objects, else from the Level list of
// the element's own record.
void attach_level_parameters(RevitFile& file, std::uint32_t release, ListGroup lists);

}  // namespace rvt::research::partition_schema_mvp::levels
