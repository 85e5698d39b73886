#pragma once
// The model assembly: builds the whole IfcModel from one opened Revit file,
// phase by phase (identity and elements, hosted cuts and openings, units and
// GlobalIds, material sets and completion), keeping its working lists in its
// own state and moving them into the model it returns.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/ifc/export_diagnostics.hpp"
#include "rvt/ifc/mapping/field_readers.hpp"
#include "rvt/ifc/model.hpp"
#include "rvt/ifc/model_completion.hpp"
#include "rvt/ifc/model_global_ids.hpp"
#include "rvt/part_atom.hpp"
#include "rvt/progress.hpp"
#include "rvt/reader.hpp"

namespace rvt::ifc {

// mode 1 is the geometry-off mode; the production run passes 0.
std::expected<IfcModel, rvt::error::Error> export_rvt_doc_reporting(RevitFile& file, bool diagnostic, std::uint8_t mode,
                                                                    const WalkScanLimits& limits,
                                                                    const WalkerControl& control);

// The file name of a path without its Revit extension; both "/" and "\"
// separate. No value for an empty last part or one that is only the
// extension.
std::optional<std::string> original_file_stem(std::string_view path);

// The OmniClass-like category terms of PartAtom: non-empty, starting with a
// numeric character and holding a ".".
std::optional<entities::Classification> classification_from_part_atom(const PartAtom& atom);

// The proxy product of one low-confidence candidate of a diagnostic export.
entities::IfcEntity diagnostic_proxy(const DiagnosticProxyCandidate& candidate);

// The confidence test of the element intake.
bool passes_intake(float confidence);

// The typed mapping of the decoded elements that passed the intake: appends
// products to the entity list and storeys to the storey list; the materials
// come back in the result.
struct TypedMappingLists {
    std::vector<entities::IfcEntity>& entities;
    std::vector<Storey>& storeys;
};
struct TypedMappingResult {
    std::vector<MaterialInfo> materials;
    TypedSideTables side_tables;
    HandoffProperties handoffs;
    std::map<std::uint32_t, entities::EntityIndex> product_by_element_id;
    std::map<std::string, std::uint64_t> class_counts;  // elements that passed the intake
    std::uint64_t storeyed_products = 0;
    // Filled only when bodies are wanted.
    std::map<std::uint32_t, std::pair<mapping::ElementLayers, std::optional<std::string>>> element_layers;
    std::map<std::uint32_t, std::vector<mapping::LayerBand>> layer_bands;
    std::map<std::uint32_t, std::vector<std::string>> type_material_names;
    // Type id -> type class name -> the type object's property sets.
    std::map<std::uint32_t, std::map<std::string, std::vector<entities::PropertySet>>> type_records;
    // A ceiling product without a solid -> its piece products.
    std::map<entities::EntityIndex, std::vector<entities::EntityIndex>> ceiling_pieces;
    // Counts the mapping reports by name (such as joins it could not confirm).
    std::map<std::string, std::uint64_t> counters;
    // The entity indices of the occurrence sets added for pipes' invert
    // elevations.
    std::vector<entities::EntityIndex> occurrence_sets;
};
TypedMappingResult append_typed_production_elements(std::span<const DecodedElement* const> elements, TypedMappingLists lists,
                                                    bool with_bodies);

// Phase A's element intake: runs the walker and hands the elements that pass
// the confidence test to the typed mapping, which appends products to the
// entity list and storeys to the storey list, and gives back the mapping's
// side tables and handoff properties. A cancelled walk is the only error; any other walker failure
// leaves the intake empty.
struct IntakeLists {
    std::vector<entities::IfcEntity>& entities;
    std::vector<Storey>& storeys;
    std::vector<MaterialInfo>& materials;
};
struct IntakeResult {
    TypedSideTables side_tables;
    HandoffProperties handoffs;
    std::map<std::uint32_t, std::map<std::string, std::vector<entities::PropertySet>>> type_records;
    std::map<entities::EntityIndex, std::vector<entities::EntityIndex>> ceiling_pieces;
    std::map<std::uint32_t, std::pair<mapping::ElementLayers, std::optional<std::string>>> element_layers;
    std::map<std::uint32_t, std::vector<mapping::LayerBand>> layer_bands;
    std::map<std::uint32_t, std::vector<std::string>> type_material_names;
    std::map<std::string, std::uint64_t> counters;  // the mapping's counts by name
};
std::expected<IntakeResult, rvt::error::Error> append_production_walker_elements(RevitFile& file,
                                                                                 const WalkScanLimits& limits,
                                                                                 const WalkerControl& control,
                                                                                 IntakeLists lists, bool with_bodies);

}  // namespace rvt::ifc
