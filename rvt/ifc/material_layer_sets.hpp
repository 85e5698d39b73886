#pragma once
// The material layer sets of layered products: each product whose body
// agrees in thickness with its compound layers points at one shared set
// (made once per name and layers) and records how the set lies against its
// body; the layers' materials join the model's material list. The products
// left without materials then take constituent sets from their type's
// materials or their layers, and I-shaped framing moves onto profile sets.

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

// What the material associations after the layer sets read besides the
// entities: element id -> layers (layered elements), layer bands (elements
// whose layers did not make element layers) and type material names.
struct MaterialSources {
    const ElementLayerTable& layers;
    const std::map<std::uint32_t, std::vector<mapping::LayerBand>>& bands;
    const std::map<std::uint32_t, std::vector<std::string>>& type_materials;
};

struct MaterialAssociations {
    std::vector<entities::MaterialConstituentSet> constituent_sets;
    std::vector<entities::MaterialProfileSet> profile_sets;
};

// Runs on the products that have no material yet, in this order: constituent
// sets of their type materials; a single material or a named constituent set
// from their layers; I-shaped sections of one material onto profile sets;
// constituent sets no product uses any more are dropped.
MaterialAssociations material_constituent_and_profile_sets(std::vector<entities::IfcEntity>& entities,
                                                           const MaterialSources& sources,
                                                           std::vector<MaterialInfo>& materials);

}  // namespace rvt::ifc
