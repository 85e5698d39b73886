/*
 * Holds the list operations that the property set builders share, and the builders for the
 * Reference, IsExternal and LoadBearing properties. Sets are first gathered per element in a list,
 * where properties of the same set name are joined, and can then be merged into the entity list as
 * sets bound to an element index. The standard property set table decides which sets apply to a
 * class and what value type a property takes. A value that is not found adds nothing.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/psets/element_sets.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "rvt/ifc/mapping/type_records.hpp"

namespace rvt::ifc::export_content {

using entities::Property;
using entities::PropertySet;
using entities::PropertyValue;
using standard_property_sets::StandardPropertyKind;

namespace {

// The sets that may carry a Reference; a set applying to the class but absent here gets none.
// Names are compared exactly, case included, and the array size must grow with each added name.
constexpr std::array<std::string_view, 35> kReferenceSets{
    "Pset_AirTerminalTypeCommon",         "Pset_BeamCommon",
    "Pset_BuildingElementProxyCommon",    "Pset_ColumnCommon",
    "Pset_CoveringCommon",                "Pset_CurtainWallCommon",
    "Pset_DoorCommon",                    "Pset_DuctFittingTypeCommon",
    "Pset_DuctSegmentTypeCommon",         "Pset_ElectricApplianceTypeCommon",
    "Pset_EnvironmentalImpactIndicators", "Pset_FireSuppressionTerminalTypeCommon",
    "Pset_FurnitureTypeCommon",           "Pset_LightFixtureTypeCommon",
    "Pset_MemberCommon",                  "Pset_OpeningElementCommon",
    "Pset_PipeFittingTypeCommon",         "Pset_PipeSegmentTypeCommon",
    "Pset_PlateCommon",                   "Pset_RailingCommon",
    "Pset_RampCommon",                    "Pset_ReinforcementBarPitchOfBeam",
    "Pset_ReinforcementBarPitchOfColumn", "Pset_ReinforcementBarPitchOfSlab",
    "Pset_ReinforcementBarPitchOfWall",   "Pset_RoofCommon",
    "Pset_SanitaryTerminalTypeCommon",    "Pset_ShadingDeviceCommon",
    "Pset_SlabCommon",                    "Pset_SpaceCommon",
    "Pset_StairCommon",                   "Pset_StairFlightCommon",
    "Pset_WallCommon",                    "Pset_WasteTerminalTypeCommon",
    "Pset_WindowCommon",
};

bool is_reference_set(std::string_view name) {
    return std::find(kReferenceSets.begin(), kReferenceSets.end(), name) != kReferenceSets.end();
}

}  // namespace

// Replaces a property of the same name where it stands, so the order of the others is kept and the
// newer value wins.
void set_property(PropertySet& set, Property property) {
    for (auto& p : set.properties) {
        if (p.name == property.name) {
            p = std::move(property);
            return;
        }
    }
    set.properties.push_back(std::move(property));
}

// Merges into a set of the same name that the element already has, or else appends a new entity.
// In a merge, equal property names are overwritten and the rest of the old set stays.
void add_element_set(std::vector<entities::IfcEntity>& entities, entities::EntityIndex element, PropertySet set) {
    if (element <= entities.size()) {
        // The search starts at the element's own index, so it relies on an element's sets standing
        // after it; one placed earlier would be missed and a second set appended.
        for (std::size_t i = element; i < entities.size(); ++i) {
            auto* ps = std::get_if<entities::ElementPropertySet>(&entities[i].value);
            if (!ps || ps->element != element || ps->set.name != set.name) continue;
            for (auto& p : set.properties) set_property(ps->set, std::move(p));
            return;
        }
    }
    entities.push_back(entities::IfcEntity{entities::ElementPropertySet{std::move(set), element}});
}

// Unlike set_property this does not look for an equal property name: adding IsExternal twice
// leaves two of them. New sets go to the end, so the order of calls fixes the order of the sets.
void add_to_set(SetList& sets, std::string_view set_name, Property property) {
    for (auto& s : sets) {
        if (s.name == set_name) {
            s.properties.push_back(std::move(property));
            return;
        }
    }
    sets.push_back(PropertySet{std::string(set_name), {std::move(property)}});
}

// Pairs each allowed set that applies to the class with the value type of its Reference property.
// Sets without that property are left out, and the two classes tested first get no reference sets
// whatever the table says.
std::vector<std::pair<std::string_view, StandardPropertyKind>> reference_set_kinds(
    std::string_view ifc_class, std::optional<std::string_view> predefined_type) {
    std::vector<std::pair<std::string_view, StandardPropertyKind>> out;
    if (ifc_class == "IFCSYSTEMFURNITUREELEMENT" || ifc_class == "IFCSPACE") return out;
    for (const auto& row : standard_property_sets::all_sets()) {
        if (!is_reference_set(row.name) || !row.applies_to(ifc_class, predefined_type)) continue;
        if (const auto kind = row.property_kind("Reference")) out.emplace_back(row.name, *kind);
    }
    return out;
}

// Makes one set with a single property per pair, each repeating the same reference text. A kind
// other than the three handled here leaves value empty, and the set is then dropped rather than
// written without a value.
SetList reference_property_sets(const std::vector<std::pair<std::string_view, StandardPropertyKind>>& kinds,
                                std::string_view reference) {
    SetList out;
    for (const auto& [name, kind] : kinds) {
        std::optional<PropertyValue> value;
        if (kind == StandardPropertyKind::Identifier) value = PropertyValue::Identifier(std::string(reference));
        else if (kind == StandardPropertyKind::Label) value = PropertyValue::Label(std::string(reference));
        else if (kind == StandardPropertyKind::Text) value = PropertyValue::Text(std::string(reference));
        if (value) out.push_back(PropertySet{std::string(name), {Property{"Reference", std::move(*value)}}});
    }
    return out;
}

std::optional<bool> is_external_value(mapping::Fields fields, std::string_view set_name) {
    const std::string own = field_names::named_parameter_prefix + std::string(set_name) + ".IsExternal";
    // Tests whether the parameter is present, not whether it is true: a set's own value of false
    // is returned and the general field is not asked.
    if (const auto v = mapping::bool_field(fields, own)) return v;
    return mapping::bool_field(fields, field_names::is_external);
}

void add_is_external(SetList& sets, std::string_view ifc_class, const DecodedElement& e, bool skip) {
    if (skip) return;
    const auto set = mapping::is_external_set(ifc_class);
    // Spaces are left out at this point, although they have a set for this property.
    if (!set || *set == "Pset_SpaceCommon") return;
    const auto v = is_external_value(mapping::fields_of(e), *set);
    if (!v) return;
    add_to_set(sets, *set, Property{"IsExternal", PropertyValue::Boolean(*v)});
}

// Uses the same set lookup as add_is_external, so for a wall both properties end up in one set.
void add_load_bearing(SetList& sets, std::string_view ifc_class, const DecodedElement& e, bool skip) {
    if (skip) return;
    const auto set = mapping::is_external_set(ifc_class);
    if (!set) return;
    const auto* row = standard_property_sets::standard_set(*set);
    // A set that lacks the property gives an empty optional, which differs from Boolean, so this
    // one comparison covers both a missing property and one of another type.
    if (!row || row->property_kind("LoadBearing") != StandardPropertyKind::Boolean) return;
    const auto v = mapping::bool_field(mapping::fields_of(e), field_names::load_bearing);
    if (!v) return;
    add_to_set(sets, *set, Property{"LoadBearing", PropertyValue::Boolean(*v)});
}

}  // namespace rvt::ifc::export_content
