#pragma once
// Two removals from the others group before the export sees it: family
// instances exported as spaces whose family draws no 3D body, and plumbing
// fixtures whose type draws nothing visible. Each keeps on the file what it
// removed, or how many elements it could not check and why.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/error.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/partition_element_records.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp::types {

// The IFC class (upper case, "IFCSPACE") that an "Export to IFC As" value
// gives an element of that category, or none. The category map lives with
// the export, a layer above: the export hands the lookup down before it
// runs a recovery; until then no value maps to a class.
using ExportClassLookup = std::function<std::optional<std::string>(std::string_view value, std::string_view category)>;
void provide_export_class_lookup(ExportClassLookup lookup);

// What one removal kept on the file: the removed elements by class name, or
// the count and error text of the check that could not be made.
struct FilterNotes {
    std::uint64_t unchecked = 0;
    std::optional<std::string> error;
    std::map<std::string, std::vector<partition_element_records::LeftOutElement>> left_out;
};
std::shared_ptr<const FilterNotes> bodiless_space_notes(const RevitFile& file);
std::shared_ptr<const FilterNotes> invisible_fixture_notes(const RevitFile& file);

using IdCheck = std::function<std::expected<std::set<std::uint64_t>, rvt::error::Error>(const std::set<std::uint64_t>&)>;

// Removes the elements whose override exports them as spaces and whose
// family, by the check, draws no body.
void without_bodiless_family_spaces(RevitFile& file, std::vector<DecodedElement>& group, const IdCheck& without_body);
void without_bodiless_family_spaces(RevitFile& file, std::vector<DecodedElement>& group);

// Removes (releases 2015 to 2027) the plumbing fixtures whose type, by the
// check, draws nothing visible.
void without_invisible_plumbing_fixture_types(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& group,
                                              const IdCheck& invisible_types);
void without_invisible_plumbing_fixture_types(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& group);

// The types among the given ones whose saved graphics draw nothing visible:
// their graphs and the symbols their instance information names are read in
// at most 128 walks, then each type's graphics are meshed.
std::expected<std::set<std::uint64_t>, rvt::error::Error> types_without_visible_body(
    RevitFile& file, std::uint32_t release, const std::set<std::uint64_t>& types,
    const native_graph_reads::RecordWalk& walk = native_graph_reads::extract_graphs());

}  // namespace rvt::research::partition_schema_mvp::types
