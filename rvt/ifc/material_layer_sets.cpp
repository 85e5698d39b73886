#include "rvt/ifc/material_layer_sets.hpp"

#include <bit>
#include <cmath>
#include <limits>
#include <tuple>

#include "rvt/ifc/body_geometry.hpp"

namespace rvt::ifc {

namespace {

using entities::Element;
using Key = std::pair<std::string, std::vector<std::pair<std::optional<std::size_t>, std::uint64_t>>>;

// The tag as an element id: an optional "+", then decimal digits only.
std::optional<std::uint32_t> element_id_of(const std::optional<std::string>& tag) {
    if (!tag) return std::nullopt;
    std::string_view t = *tag;
    if (t.starts_with('+')) t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

Rgb rgb_of(std::uint32_t c) {
    return Rgb{static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF), static_cast<std::uint8_t>((c >> 16) & 0xFF)};
}

std::string type_name_of(const Element& e) {
    if (!e.property_set) return {};
    for (const auto& p : e.property_set->properties)
        if (p.name == "TypeName" && p.value.kind == entities::PropertyValue::Kind::Text) return p.value.text;
    return {};
}

// How the layers lie against the body, or none when the thickness misses.
std::optional<LayerSetUsage> usage_of(const Element& e, const mapping::ElementLayers& layers, double total) {
    const auto& body = *e.profile;
    if (layers.stacked) {
        if (!(std::abs(body.depth - total) <= 0.02)) return std::nullopt;
        return LayerSetUsage{body.depth, 2, 0};
    }
    const auto rings = body_geometry::extrusion_rings(body);
    if (!rings) return std::nullopt;
    const double a = e.rotation.value_or(0.0), s = std::sin(a), c = std::cos(a);
    const double dx = layers.exterior_x, dy = layers.exterior_y;
    const double lx = c * dx + s * dy, ly = c * dy - s * dx;
    const bool along_y = std::abs(ly) >= std::abs(lx);
    if (!(std::abs(along_y ? lx : ly) <= 1e-6)) return std::nullopt;
    double lo = INFINITY, hi = -INFINITY;
    for (const auto& p : rings->outer) {
        const double v = along_y ? p.y : p.x;
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
    if (!(std::abs((hi - lo) - total) <= 0.02)) return std::nullopt;
    const double d = along_y ? ly : lx;
    const std::uint8_t axis = along_y ? 1 : 0;
    return d <= 0 ? LayerSetUsage{lo, axis, 1} : LayerSetUsage{hi, axis, 0};
}

std::size_t material_index(std::vector<MaterialInfo>& materials, const mapping::LayerBand& band) {
    for (std::size_t k = 0; k < materials.size(); ++k) {
        if (materials[k].name != *band.name) continue;
        if (!materials[k].colour && band.colour) {
            materials[k].colour = rgb_of(*band.colour);
            materials[k].transparency = band.transparency;
        }
        return k;
    }
    MaterialInfo m;
    m.name = *band.name;
    if (band.colour) {
        m.colour = rgb_of(*band.colour);
        m.transparency = band.transparency;
    }
    materials.push_back(std::move(m));
    return materials.size() - 1;
}

}  // namespace

LayerSets material_layer_sets_from_layers(std::vector<entities::IfcEntity>& entities, const ElementLayerTable& layers,
                                          std::vector<MaterialInfo>& materials) {
    LayerSets out;
    std::map<Key, std::size_t> made;
    for (entities::EntityIndex i = 0; i < entities.size(); ++i) {
        auto* e = std::get_if<Element>(&entities[i].value);
        if (!e || !e->profile) continue;
        const auto id = element_id_of(e->tag);
        if (!id) continue;
        const auto it = layers.find(*id);
        if (it == layers.end()) continue;
        const auto& [element_layers, family] = it->second;
        const auto& bands = element_layers.bands;
        if (bands.size() < 2 && !(bands.size() == 1 && bands.front().name)) continue;
        double total = -0.0;
        for (const auto& b : bands) total += b.width;
        const auto usage = usage_of(*e, element_layers, total);
        if (!usage) continue;
        const auto type_name = type_name_of(*e);
        const std::string name = family && !type_name.empty() ? *family + ":" + type_name : type_name;
        Key key{name, {}};
        entities::MaterialLayerSet set{name, {}, std::nullopt};
        for (const auto& b : bands) {
            std::optional<std::size_t> material;
            if (b.name) material = material_index(materials, b);
            key.second.emplace_back(material, std::bit_cast<std::uint64_t>(b.width));
            set.layers.push_back({material, std::nullopt, b.width});
        }
        auto [slot, fresh] = made.try_emplace(std::move(key), out.sets.size());
        if (fresh) out.sets.push_back(std::move(set));
        e->layer_set = slot->second;
        out.usages.insert_or_assign(i, *usage);
    }
    return out;
}

}  // namespace rvt::ifc
