#pragma once
// The building storeys of the model and the binding of products to them:
// the level records of the partitions first, else storeys from the arc
// walls, else one storey per column base elevation; arc walls the typed
// mapping left out become wall products on the way.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/ifc/model.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/arc_wall_scan.hpp"
#include "rvt/research/native_parameter_values.hpp"
#include "rvt/research/partition_levels.hpp"

namespace rvt::ifc {

namespace storey_properties {
// The parameter names that say whether a level is the entrance level.
bool is_entrance_level_name(std::string_view name);
}  // namespace storey_properties

// The base elevation of a product whose body was made from a record box:
// its location's z.
std::optional<double> record_base_elevation_feet(const entities::IfcEntity& entity);

// What the storey steps read from the file.
struct StoreySources {
    bool release_known = false;
    std::vector<PartitionLevel> levels;  // empty when none could be read
    std::map<std::uint32_t, std::string> type_names;
    std::map<std::uint32_t, std::vector<research::native_parameter_values::ParameterRecord>> parameters;
    std::shared_ptr<const PartitionArcWallScan> arc_walls;
    std::vector<std::string> name_candidates;  // storey names of the partition strings, sorted, unique
};

StoreySources read_storey_sources(RevitFile& file, std::optional<std::uint32_t> layout_release,
                                  const WalkScanLimits& limits);

struct StoreyLists {
    std::vector<entities::IfcEntity>& entities;
    std::vector<Storey>& storeys;
    std::map<std::size_t, entities::StoreyProperties>& properties;
};

// mode 1 is the geometry-off mode: arc-wall products get no body.
void settle_storeys(const StoreySources& sources, StoreyLists lists, std::uint8_t mode);

}  // namespace rvt::ifc
