/*
 * Gives products their materials in two passes over one shared material list.
 * material_layer_sets_from_layers compares a product's layers with its extruded body and, where
 * they agree, points it at a layer set; material_constituent_and_profile_sets serves products that
 * still carry no material, so it belongs after the first. Indices into the material list are
 * handed out along the way, so that list only grows. Products are matched to the source tables
 * through their tag, read as an element id.
 */
#include "rvt/ifc/material_layer_sets.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

#include <fmt/format.h>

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
        // Tested after each digit, so v cannot overflow 64 bits; "4294967295" passes and
        // "4294967296" gives none.
        if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

// The low byte comes first: 0x0A141E gives 30, 20, 10.
Rgb rgb_of(std::uint32_t c) {
    return Rgb{static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF), static_cast<std::uint8_t>((c >> 16) & 0xFF)};
}

// The first text property of that name of the product's own set.
const std::string* text_property(const Element& e, std::string_view name) {
    if (!e.property_set) return nullptr;
    for (const auto& p : e.property_set->properties)
        if (p.name == name && p.value.kind == entities::PropertyValue::Kind::Text) return &p.value.text;
    return nullptr;
}

std::string type_name_of(const Element& e) {
    const auto* name = text_property(e, "TypeName");
    return name ? *name : std::string{};
}

// How the layers lie against the body, or none when the thickness misses.
std::optional<LayerSetUsage> usage_of(const Element& e, const mapping::ElementLayers& layers, double total) {
    // The caller must have checked that e.profile is set.
    const auto& body = *e.profile;
    if (layers.stacked) {
        // Stacked layers lie along the extrusion, so their sum is held against its depth.
        if (!(std::abs(body.depth - total) <= 0.02)) return std::nullopt;
        return LayerSetUsage{body.depth, 2, 0};
    }
    const auto rings = body_geometry::extrusion_rings(body);
    if (!rings) return std::nullopt;
    // Turns the exterior direction back by the element's rotation into the body's own axes. With a
    // quarter turn and exterior (0, 1), lx = 1 and ly = 0, so the layers are measured along x. A
    // direction parallel to neither axis is refused.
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
    // The offset is the face on the exterior side. A body from 0 to 0.5 along x gives offset 0.5
    // and a last value of 0 when the exterior points to +x, and offset 0 with 1 when it points to
    // -x.
    return d <= 0 ? LayerSetUsage{lo, axis, 1} : LayerSetUsage{hi, axis, 0};
}

// The first material of that name, or a new one without colour.
std::size_t material_named(std::vector<MaterialInfo>& materials, const std::string& name) {
    for (std::size_t k = 0; k < materials.size(); ++k)
        if (materials[k].name == name) return k;
    materials.push_back(MaterialInfo{name, std::nullopt, std::nullopt});
    return materials.size() - 1;
}

// Finds or adds the material of a band, which must have a name. A material still without colour,
// such as one made by material_named, takes colour and transparency together from the first
// coloured band; a colour already there stays, so the order of the elements matters.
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

// Membership of a constituent set does not show here, because those sets list their elements and
// leave the element itself unmarked.
bool has_material(const Element& e) { return e.material || e.layer_set || e.profile_set; }

void constituent_sets_from_types(std::vector<entities::IfcEntity>& entities, const MaterialSources& sources,
                                 std::vector<MaterialInfo>& materials, MaterialAssociations& out) {
    std::map<std::vector<std::size_t>, std::size_t> made;
    for (entities::EntityIndex i = 0; i < entities.size(); ++i) {
        const auto* e = std::get_if<Element>(&entities[i].value);
        if (!e || has_material(*e)) continue;
        const auto id = element_id_of(e->tag);
        if (!id) continue;
        const auto it = sources.type_materials.find(*id);
        if (it == sources.type_materials.end() || it->second.empty()) continue;
        auto names = it->second;
        // Sorting and removing repeats gives one key whatever the order: Steel, Concrete, Steel
        // and Concrete, Steel share a set.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        std::vector<std::size_t> indices;
        for (const auto& name : names) indices.push_back(material_named(materials, name));
        auto [slot, fresh] = made.try_emplace(indices, out.constituent_sets.size());
        if (fresh) out.constituent_sets.push_back({std::move(indices), {}, {}});
        out.constituent_sets[slot->second].elements.push_back(i);
    }
}

void materials_from_layers(std::vector<entities::IfcEntity>& entities, const MaterialSources& sources,
                           std::vector<MaterialInfo>& materials, MaterialAssociations& out) {
    // Elements already served by their type's materials are collected here, or they would get a
    // second set from their layers.
    std::set<entities::EntityIndex> covered;
    for (const auto& set : out.constituent_sets) covered.insert(set.elements.begin(), set.elements.end());
    std::map<std::pair<std::vector<std::size_t>, std::vector<std::string>>, std::size_t> made;
    // The slots in made count within this list, so a set made from layers is not merged with a
    // type's set of the same materials.
    std::vector<entities::MaterialConstituentSet> fresh_sets;
    for (entities::EntityIndex i = 0; i < entities.size(); ++i) {
        auto* e = std::get_if<Element>(&entities[i].value);
        if (!e || has_material(*e) || covered.contains(i)) continue;
        const auto id = element_id_of(e->tag);
        if (!id) continue;
        const std::vector<mapping::LayerBand>* bands = nullptr;
        // Stacked layers are passed over, but such an element may still have bands in the second
        // table.
        if (const auto it = sources.layers.find(*id); it != sources.layers.end() && !it->second.first.stacked)
            bands = &it->second.first.bands;
        else if (const auto b = sources.bands.find(*id); b != sources.bands.end())
            bands = &b->second;
        if (!bands || bands->empty()) continue;
        // One unnamed band rules out the whole element before any material is added;
        // material_index relies on the names.
        if (!std::all_of(bands->begin(), bands->end(), [](const mapping::LayerBand& b) { return b.name.has_value(); })) continue;
        std::vector<std::size_t> indices;
        for (const auto& b : *bands) indices.push_back(material_index(materials, b));
        if (indices.size() == 1) {
            e->material = indices.front();
            continue;
        }
        // A repeated material is named with its occurrence: Concrete, then
        // Concrete (2).
        std::vector<std::string> names;
        std::map<std::string, std::size_t> seen;
        for (const auto& b : *bands) {
            const auto count = ++seen[*b.name];
            names.push_back(count == 1 ? *b.name : fmt::format("{} ({})", *b.name, count));
        }
        auto [slot, fresh] = made.try_emplace({indices, names}, fresh_sets.size());
        if (fresh) fresh_sets.push_back({std::move(indices), std::move(names), {}});
        fresh_sets[slot->second].elements.push_back(i);
    }
    for (auto& set : fresh_sets) out.constituent_sets.push_back(std::move(set));
}

const entities::ProfileDef* i_shape_of(const Element& e) {
    const auto is_i = [](const entities::ProfileDef& p) { return std::holds_alternative<entities::ProfileDef::IShape>(p.shape); };
    if (e.solid) {
        const auto* placed = std::get_if<entities::SolidShape::PlacedExtrusion>(&e.solid->shape);
        return placed && is_i(placed->profile) ? &placed->profile : nullptr;
    }
    if (e.profile && e.profile->profile && is_i(*e.profile->profile)) return &*e.profile->profile;
    return nullptr;
}

// The dimensions must be exactly equal; sections that differ by rounding get separate profile
// sets.
bool same_i_shape(const std::optional<entities::ProfileDef>& a, const entities::ProfileDef& b) {
    if (!a) return false;
    const auto* x = std::get_if<entities::ProfileDef::IShape>(&a->shape);
    const auto* y = std::get_if<entities::ProfileDef::IShape>(&b.shape);
    return x && y && x->overall_width == y->overall_width && x->overall_depth == y->overall_depth &&
           x->web_thickness == y->web_thickness && x->flange_thickness == y->flange_thickness;
}

// Moves I-shaped elements from a constituent set of one material to a profile set shared by type
// name, material and dimensions. An element given a single material directly from its layer
// belongs to no constituent set and stays as it is.
void profile_sets_from_sections(std::vector<entities::IfcEntity>& entities, MaterialAssociations& out) {
    for (entities::EntityIndex i = 0; i < entities.size(); ++i) {
        auto* e = std::get_if<Element>(&entities[i].value);
        if (!e || !e->property_set || e->property_set->properties.empty()) continue;
        const auto* shape = text_property(*e, "SectionShape");
        if (!shape || *shape != "I") continue;
        const auto* type_name = text_property(*e, "TypeName");
        if (!type_name) continue;
        const auto* profile = i_shape_of(*e);
        if (!profile) continue;
        const auto set = std::find_if(out.constituent_sets.begin(), out.constituent_sets.end(), [&](const auto& s) {
            return std::find(s.elements.begin(), s.elements.end(), i) != s.elements.end();
        });
        if (set == out.constituent_sets.end() || set->materials.size() != 1) continue;
        // Read before the element leaves the set. A set emptied this way stays in place until the
        // caller's final sweep.
        const std::size_t material = set->materials.front();
        std::erase(set->elements, i);
        const auto match = std::find_if(out.profile_sets.begin(), out.profile_sets.end(), [&](const auto& p) {
            return p.name == *type_name && std::all_of(p.profiles.begin(), p.profiles.end(), [&](const auto& m) {
                       return m.material == material && same_i_shape(m.profile, *profile);
                   });
        });
        if (match != out.profile_sets.end()) {
            e->profile_set = static_cast<std::size_t>(match - out.profile_sets.begin());
            continue;
        }
        out.profile_sets.push_back({*type_name, {{*type_name, std::nullopt, *profile, material}}, std::nullopt});
        e->profile_set = out.profile_sets.size() - 1;
    }
}

}  // namespace

MaterialAssociations material_constituent_and_profile_sets(std::vector<entities::IfcEntity>& entities,
                                                           const MaterialSources& sources,
                                                           std::vector<MaterialInfo>& materials) {
    MaterialAssociations out;
    constituent_sets_from_types(entities, sources, materials, out);
    materials_from_layers(entities, sources, materials, out);
    profile_sets_from_sections(entities, out);
    // Elements hold no index into constituent_sets, so removing some shifts nothing; the profile
    // set indices stay valid.
    std::erase_if(out.constituent_sets, [](const auto& s) { return s.elements.empty(); });
    return out;
}

// Products share a set when name, materials and widths agree, while each keeps its own usage,
// since their bodies may lie differently against the same layers.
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
        // Tested before any material is added, so a product whose body misses its layers leaves
        // the material list untouched.
        const auto usage = usage_of(*e, element_layers, total);
        if (!usage) continue;
        const auto type_name = type_name_of(*e);
        // The family only prefixes an existing type name: "Basic Wall" and "Generic" give "Basic
        // Wall:Generic", while a missing type name leaves the set name empty.
        const std::string name = family && !type_name.empty() ? *family + ":" + type_name : type_name;
        Key key{name, {}};
        entities::MaterialLayerSet set{name, {}, std::nullopt};
        for (const auto& b : bands) {
            std::optional<std::size_t> material;
            if (b.name) material = material_index(materials, b);
            // The width enters the key as its bits, so only identical widths share a set and even
            // a NaN has a fixed place in the map's order.
            key.second.emplace_back(material, std::bit_cast<std::uint64_t>(b.width));
            set.layers.push_back({material, std::nullopt, b.width});
        }
        auto [slot, fresh] = made.try_emplace(std::move(key), out.sets.size());
        if (fresh) out.sets.push_back(std::move(set));
        // From here on has_material holds for the element, and the later pass skips it.
        e->layer_set = slot->second;
        out.usages.insert_or_assign(i, *usage);
    }
    return out;
}

}  // namespace rvt::ifc
