#pragma once
// Types of 2024 to 2027 elements that the general type picks miss, found by
// what kind of type their references name: the model text types of generic
// models, the wall sweep types of wall sweeps (2024), the layered wall
// types of curtain panels that are walls (2024 to 2027), and the system
// types of levels, pipes, ramps and wall sweeps from their native records.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/native_element_types.hpp"
#include "rvt/research/partition_schema_mvp/types.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::types {

// An element's record references; none when the record cannot be read again.
using References = std::function<std::optional<std::vector<std::uint64_t>>(const DecodedElement&)>;
References record_references_of(RevitFile& file);

// The names of the wanted model text types, from their records; ids whose
// copies disagree are undecided.
TypeNames model_text_type_names(RevitFile& file, const std::set<std::uint32_t>& wanted);

void attach_model_text_types(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& group,
                             const References& references);
void attach_model_text_types(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& group);

void attach_wall_sweep_types(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& group,
                             const References& references);
void attach_wall_sweep_types(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& group);

// The wall type each panel's references name, when they name one only.
std::vector<TypePick> panel_wall_picks(Elements panels, const References& references, const std::set<std::uint32_t>& wall_types);
// Marks the panels typed with one of the layered wall types as walls.
void mark_panel_walls(Elements panels, const std::set<std::uint32_t>& layered);
// Names the curtain panels (given without a type name) of layered wall
// types and marks them as walls.
void attach_panel_wall_types(RevitFile& file, std::uint32_t release, Elements panels);

// Levels and pipes (and, in 2024 files, ramps and wall sweeps) that no other
// step named take the type their native record links them to; a wall sweep
// also takes its system family.
using NativeTypeRead = std::function<std::expected<native_element_types::TypeNames, rvt::error::Error>(
    const native_element_types::Wanted&)>;
void attach_native_type_names(std::uint32_t release, std::vector<DecodedElement>& elements, const NativeTypeRead& read);
void attach_native_type_names(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& elements);

}  // namespace rvt::research::partition_schema_mvp::types
