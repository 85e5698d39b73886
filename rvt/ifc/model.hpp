#pragma once
// The finished IFC model that the STEP writer reads and never changes.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rvt/ifc/entities.hpp"

namespace rvt::ifc {

struct Storey {
    std::string name;
    double elevation = 0.0;  // feet
};

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct MaterialInfo {
    std::string name;
    std::optional<Rgb> colour;
    std::optional<double> transparency;
};

struct LayerSetUsage {
    double offset = 0.0;        // feet
    std::uint8_t direction = 1;  // 0, 1, 2 for the first, second, third axis
    std::uint8_t sense = 1;      // nonzero positive, zero negative
};

// The GlobalIds taken from the Revit file. They are outside input: the
// writer uses a stored GlobalId only when it has the form of one.
struct RevitGlobalIds {
    std::optional<std::string> seed;  // the document GUID; first text of every derived GlobalId
    std::optional<std::string> project;
    std::optional<std::string> site;
    std::optional<std::string> building;
    std::optional<std::uint32_t> release_year;                 // BasicFileInfo's release
    std::map<std::size_t, std::string> storeys;                // storey position -> GlobalId
    std::map<entities::EntityIndex, std::string> elements;     // entity index -> GlobalId
    std::map<std::uint32_t, std::string> type_by_occurrence;  // occurrence element id -> type GlobalId
    std::map<std::uint32_t, std::string> stored_types;        // Revit type id -> type GlobalId
};

struct IfcModel {
    std::vector<entities::IfcEntity> entities;
    std::vector<entities::Classification> classifications;
    std::vector<entities::UnitAssignment> unit_assignments;  // not read by the writer
    std::vector<Storey> storeys;
    std::vector<MaterialInfo> materials;
    std::vector<entities::MaterialLayerSet> material_layer_sets;
    std::vector<entities::MaterialProfileSet> material_profile_sets;
    std::vector<entities::MaterialConstituentSet> material_constituent_sets;
    // Element id -> the material names its type gives.
    std::map<std::uint32_t, std::vector<std::string>> type_material_names;
    std::vector<entities::RepresentationMap> representation_maps;
    std::optional<std::string> name;
    std::optional<std::string> description;
    RevitGlobalIds global_ids;
    std::map<std::size_t, entities::StoreyProperties> storey_properties;
    std::optional<std::uint32_t> release_year;
    std::map<entities::EntityIndex, entities::FillerSize> filler_sizes;
    std::map<entities::EntityIndex, entities::OpeningCut> opening_cuts;
    std::map<entities::EntityIndex, LayerSetUsage> material_layer_usages;
    std::map<std::uint32_t, std::vector<entities::PropertySet>> type_property_sets;
    std::map<std::uint32_t, std::uint32_t> element_type_ids;  // element id -> Revit type id
    std::map<std::uint32_t, std::map<std::string, std::vector<entities::PropertySet>>> type_common_sets;
    std::map<entities::EntityIndex, std::vector<entities::EntityIndex>> body_pieces;
    // Texts of the mapping's "EndNotMarked" and "ProfileStubHeightCheck"
    // notes, counted for the export diagnostics.
    std::map<std::string, std::uint64_t> end_mark_tally;
    std::map<std::string, std::uint64_t> stub_check_tally;
    // Why cut steps of walls gave no opening, counted by reason.
    std::map<std::string, std::uint64_t> wall_cut_refusals;
    // What the typed mapping counted by name, such as connector joins it
    // could not confirm.
    std::map<std::string, std::uint64_t> mapping_counters;

    // The GlobalId seed, the empty text when absent.
    const std::string& seed() const {
        static const std::string empty;
        return global_ids.seed ? *global_ids.seed : empty;
    }
};

}  // namespace rvt::ifc
