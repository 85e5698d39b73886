#pragma once
// The material layer sets of layered products: each product whose body
// agrees in thickness with its compound layers points at one shared set
// (made once per name and layers) and records how the set lies against its
// body; the layers' materials join the model's material list.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/mapping/field_readers.hpp"
#include "rvt/ifc/model.hpp"

namespace rvt::ifc {

// Element id -> its layers and the family name that prefixes the set name.
using ElementLayerTable = std::map<std::uint32_t, std::pair<mapping::ElementLayers, std::optional<std::string>>>;

struct LayerSets {
    std::vector<entities::MaterialLayerSet> sets;
    std::map<entities::EntityIndex, LayerSetUsage> usages;
};

LayerSets material_layer_sets_from_layers(std::vector<entities::IfcEntity>& entities, const ElementLayerTable& layers,
                                          std::vector<MaterialInfo>& materials);

}  // namespace rvt::ifc
