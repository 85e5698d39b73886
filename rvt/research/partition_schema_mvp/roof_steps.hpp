#pragma once
// The recovery steps of footprint roofs and ceilings: their plan outlines
// solved from their sketches, slope arrows left out; the slope edges of
// sloped roofs with their type thickness, fascia depth and rafter cut; the
// value source of an element built from sketch lines.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_roof_slopes.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::roofs {

// The sketch-line records of all partitions with the element table's
// declared ids and, when asked, the curve lists of the sketches that name
// them; none when the table or the record scan fails.
struct SketchLines {
    std::set<std::uint32_t> declared;
    std::vector<partition_element_records::PartitionElementRecord> records;
    std::map<std::uint32_t, std::vector<std::uint32_t>> curve_lists;
};
std::optional<SketchLines> sketch_lines_of(RevitFile& file, std::uint32_t release, bool curve_lists);

// The plan-profile fields of roofs and ceilings (releases 2024 to 2027); on
// 2026 and 2027 files roofs are solved from their record boxes alone.
void attach_roof_profiles(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& elements);

// The slope edges of footprint roofs (releases 2024 and 2025) from their
// slope-defining lines, their one slope arrow or (2025) their group of
// arrows, with m_roof_type_thickness, m_roof_fascia_depth and
// m_roof_rafter_cut.
void attach_roof_slopes(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& elements);

// The text a rafter cut is stored as ("plumb", "two_cut_plumb",
// "two_cut_square"), and the first text m_roof_rafter_cut naming a kind.
const char* rafter_cut_text(partition_roof_slopes::RafterCut cut);
std::optional<partition_roof_slopes::RafterCut> roof_rafter_cut_from_fields(const std::vector<std::pair<std::string, InstanceField>>& fields);

// Notes for the element a source that points at the records of its lines:
// per line (ascending) the first source noted under one of the names.
void note_line_source(RevitFile& file, std::uint32_t element, std::string_view label, const std::set<std::uint32_t>& lines,
                      std::initializer_list<std::string_view> names);

}  // namespace rvt::research::partition_schema_mvp::roofs
