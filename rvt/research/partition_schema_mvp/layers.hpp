#pragma once
// Layer bands: the compound layers of a floor, roof, ceiling or wall type as
// an element field (m_slab_layers, m_wall_layers), one band per layer wider
// than 0 with its material's colour, transparency and name; the readers the
// export uses; and the step that gives the recovered slabs their type's
// layers, thickness and ceiling finish.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_compound_structure {
struct CompoundLayer;
}
namespace rvt::research::partition_materials {
struct MaterialAppearance;
}

namespace rvt::research::partition_schema_mvp::layers {

struct LayerBand {
    std::optional<std::string> name;
    std::optional<std::uint32_t> colour;  // red + 256 green + 65536 blue
    double width = 0;
    double transparency = 0;
    bool operator==(const LayerBand&) const = default;
};

struct ElementLayers {
    std::vector<LayerBand> bands;
    double exterior_x = 0, exterior_y = 0;  // toward a wall's exterior face; 0 for slabs
    bool stacked = false;                   // slabs: bands from the top down; walls: across toward the exterior
};

using FieldList = std::span<const std::pair<std::string, InstanceField>>;

InstanceField layer_bands_field(const std::vector<partition_compound_structure::CompoundLayer>& layers,
                                const std::map<std::uint32_t, partition_materials::MaterialAppearance>& appearances,
                                const std::map<std::uint32_t, std::string>& names);
std::optional<std::vector<LayerBand>> layer_bands_from_field(const InstanceField& field);
std::optional<ElementLayers> element_layers_from_fields(FieldList fields);

// The material ids of the file and their names: from the Material objects up
// to release 2023, from the material type records and the name scan after.
struct MaterialsAndNames {
    std::set<std::uint32_t> ids;
    std::map<std::uint32_t, std::string> names;
};
std::optional<MaterialsAndNames> materials_and_names(RevitFile& file, std::uint32_t release,
                                                     const std::set<std::uint32_t>& declared);

// Gives the floors, roofs, ceilings and pads their type's layer bands
// (m_slab_layers), a ceiling its finish names (m_covering_finish) and a floor
// its type thickness and layer count. Fields are appended; sloped roofs are
// left alone.
void attach_slab_layers(RevitFile& file, std::uint32_t release, std::vector<DecodedElement*> elements);

}  // namespace rvt::research::partition_schema_mvp::layers
