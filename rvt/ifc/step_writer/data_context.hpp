#pragma once
// The hand-over tables of one emit_data call: entity numbers, GlobalIds and
// lookup tables that each group of the DATA section leaves for later ones.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "rvt/ifc/model.hpp"
#include "rvt/ifc/step_writer.hpp"
#include "rvt/ifc/step_writer/global_ids.hpp"
#include "rvt/ifc/step_writer/placements.hpp"

namespace rvt::ifc::step_writer {

struct VoidRecord {
    bool filled = false;
    std::uint64_t filling_product = 0;
    entities::EntityIndex host = 0;
    std::uint64_t opening = 0;
    std::string global_id;
};

struct DataContext {
    DataContext(StepWriter& writer, const IfcModel& m) : w(writer), model(m) {}
    StepWriter& w;
    const IfcModel& model;
    GlobalIdRegistry used_ids;

    std::uint64_t owner_history_id = 0;
    std::uint64_t origin_id = 0;
    std::uint64_t z_direction_id = 0;
    std::uint64_t x_direction_id = 0;
    std::uint64_t world_axes_id = 0;
    std::uint64_t context_id = 0;
    std::uint64_t unit_assignment_id = 0;
    std::uint64_t project_id = 0;
    std::uint64_t site_id = 0;
    std::uint64_t building_id = 0;
    std::uint64_t site_placement_id = 0;
    std::uint64_t building_placement_id = 0;
    std::string project_global_id;
    std::string site_global_id;
    std::string building_global_id;
    std::vector<std::uint64_t> storey_ids;
    std::vector<std::uint64_t> storey_placement_ids;
    std::vector<std::string> storey_global_ids;
    std::vector<std::uint64_t> material_ids;
    // Entity numbers by set position; 0 for a set left out because it had no members.
    std::vector<std::uint64_t> layer_set_ids;
    std::vector<std::uint64_t> profile_set_ids;
    std::vector<std::optional<std::uint64_t>> constituent_set_ids;
    std::map<entities::EntityIndex, std::size_t> constituent_set_of_element;
    std::vector<std::uint64_t> representation_map_ids;
    std::map<entities::EntityIndex, double> wall_widths;

    // Filled by the element products.
    std::set<entities::EntityIndex> aggregate_parts;
    std::vector<std::optional<PlacementRelation>> relations;
    std::vector<std::optional<std::string>> element_gids;
    FoldedBodies folded;
    std::vector<std::optional<std::uint64_t>> product_ids;
    std::vector<std::optional<std::uint64_t>> placement_ids;
    absl::flat_hash_map<std::uint64_t, std::string> product_global_ids;
    std::vector<std::uint64_t> building_elements;
    std::vector<std::uint64_t> building_spaces;
    std::vector<std::vector<std::uint64_t>> storey_elements;
    std::vector<std::vector<std::uint64_t>> storey_spaces;
    std::map<entities::EntityIndex, std::vector<std::uint64_t>> space_contents;
    std::vector<std::pair<std::uint64_t, const entities::PropertySet*>> attachments;
    std::vector<std::pair<std::uint64_t, std::size_t>> single_materials;
    std::vector<std::pair<std::uint64_t, std::size_t>> constituents;
    std::vector<VoidRecord> void_records;

    // A rooted entity's GlobalId, unique in the file.
    std::string gid(std::string candidate) { return used_ids.claim(std::move(candidate)); }
    // The GlobalId written for a product, or nullptr.
    const std::string* product_gid(std::uint64_t product) const {
        const auto it = product_global_ids.find(product);
        return it == product_global_ids.end() ? nullptr : &it->second;
    }
};

// The groups of the DATA section, in file order.
void emit_unit_assignment(DataContext& c);
void emit_element_products(DataContext& c);
void emit_relationships(DataContext& c);

}  // namespace rvt::ifc::step_writer
