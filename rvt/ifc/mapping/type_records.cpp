/*
 * Elements report a few type-level values, which are gathered per type and IFC type class and
 * later turned into property sets. Recording comes first, over the elements of a type; a
 * disagreement between two of them empties the entry for good. Writing then consumes the entry and
 * uses the standard set definitions to decide which properties may appear.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/mapping/type_records.hpp"

#include <array>

#include "rvt/ifc/mapping/fields.hpp"
#include "rvt/ifc/psets/standard_property_sets.hpp"
#include "support/text.hpp"

namespace rvt::ifc::mapping {

namespace {

using entities::PropertySet;
using entities::PropertyValue;

// The standard common set of each class that has one.
struct CommonSet {
    std::string_view ifc_class, set;
};
// Looked up by exact upper-case name. The array size must equal the number of rows, as a surplus
// row would hold empty names.
constexpr std::array<CommonSet, 17> kCommonSets{{
    {"IFCWALL", "Pset_WallCommon"},
    {"IFCWALLSTANDARDCASE", "Pset_WallCommon"},
    {"IFCDOOR", "Pset_DoorCommon"},
    {"IFCSLAB", "Pset_SlabCommon"},
    {"IFCROOF", "Pset_RoofCommon"},
    {"IFCBEAM", "Pset_BeamCommon"},
    {"IFCRAMP", "Pset_RampCommon"},
    {"IFCPLATE", "Pset_PlateCommon"},
    {"IFCSTAIR", "Pset_StairCommon"},
    {"IFCSPACE", "Pset_SpaceCommon"},
    {"IFCWINDOW", "Pset_WindowCommon"},
    {"IFCCOLUMN", "Pset_ColumnCommon"},
    {"IFCMEMBER", "Pset_MemberCommon"},
    {"IFCRAILING", "Pset_RailingCommon"},
    {"IFCCOVERING", "Pset_CoveringCommon"},
    {"IFCCURTAINWALL", "Pset_CurtainWallCommon"},
    {"IFCBUILDINGELEMENTPROXY", "Pset_BuildingElementProxyCommon"},
}};

// Classes whose types are recorded even without a manufacturer. It differs from the table above:
// stair flights appear only here, while ramps, plates, members, railings and standard-case walls
// appear only there.
constexpr std::array<std::string_view, 13> kCommonSetClasses{
    "IFCWALL",   "IFCDOOR",   "IFCSLAB",   "IFCROOF",     "IFCBEAM",        "IFCSTAIR",       "IFCSPACE",
    "IFCWINDOW", "IFCCOLUMN", "IFCCOVERING", "IFCCURTAINWALL", "IFCSTAIRFLIGHT", "IFCBUILDINGELEMENTPROXY"};

// The kind the set's standard definition gives the property, if it types it.
std::optional<standard_property_sets::StandardPropertyKind> typed_kind(std::string_view set, std::string_view property) {
    const auto* row = standard_property_sets::standard_set(set);
    return row ? row->property_kind(property) : std::nullopt;
}

const CommonSet* common_set(std::string_view c) {
    for (const auto& s : kCommonSets)
        if (s.ifc_class == c) return &s;
    return nullptr;
}

// Empty texts and other kinds are skipped, so the first non-empty text under the prefixed name
// wins.
std::optional<std::string> type_parameter(Fields fields, std::string_view name) {
    const std::string key = std::string(field_names::type_parameter_prefix) + std::string(name);
    for (const auto& [n, v] : fields)
        if (n == key && v.kind == InstanceField::Kind::Text && !v.text.empty()) return v.text;
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> is_external_set(std::string_view ifc_class) {
    if (const auto* s = common_set(ifc_class)) return s->set;
    return std::nullopt;
}

// Elements outside the class list are recorded only for their manufacturer, and those without a
// type id not at all.
void record_type_common(TypeCommonMap& map, std::string_view ifc_class, const DecodedElement& e) {
    const Fields fields = fields_of(e);
    const std::string cls = support::text::to_ascii_upper(ifc_class);
    TypeCommon t;
    t.manufacturer = type_parameter(fields, "Manufacturer");
    bool common = false;
    for (const auto c : kCommonSetClasses) common = common || c == cls;
    if (!common && !t.manufacturer) return;
    const auto type_id = id_field(fields, field_names::type_id);
    if (!type_id) return;
    if (common) {
        t.fire_rating = type_parameter(fields, "Fire Rating");
        // Left unset for other elements, so that no false value is written for them.
        if (e.class_name == "StructuralColumn" || e.class_name == "StructuralFraming") t.load_bearing = true;
        else if (e.class_name == "Stair")
            t.has_riser_count = has_field(fields, field_names::stair_riser_count);
        else if (e.class_name == "StairsRun")
            t.nosing_length = float_field(fields, field_names::stair_nosing_length);
    }
    // The first element of a type sets the entry and later ones must equal it, missing values
    // included: a fire rating of "1 hr" followed by none resets the entry. The empty entry stays
    // in the map, so a third element cannot fill it again.
    const auto [it, inserted] = map.try_emplace({*type_id, cls + "TYPE"}, t);
    if (!inserted && it->second && !(*it->second == t)) it->second.reset();
}

std::vector<PropertySet> TypeCommon::into_sets(std::string_view type_class) && {
    std::vector<PropertySet> out;
    if (type_class.size() < 4 || !type_class.ends_with("TYPE")) return out;
    // Drops the suffix, so IFCWALLTYPE is looked up as IFCWALL.
    const std::string_view base = type_class.substr(0, type_class.size() - 4);
    if (const auto* c = common_set(base)) {
        PropertySet set{std::string(c->set), {}};
        using standard_property_sets::StandardPropertyKind;
        if (fire_rating && typed_kind(c->set, "FireRating"))
            set.properties.push_back({"FireRating", PropertyValue::Label(*fire_rating)});
        if (load_bearing && typed_kind(c->set, "LoadBearing") == StandardPropertyKind::Boolean)
            set.properties.push_back({"LoadBearing", PropertyValue::Boolean(*load_bearing)});
        // The presence of the riser count field decides this, not its value; the three properties
        // are written as zeros.
        if (base == "IFCSTAIR" && has_riser_count) {
            set.properties.push_back({"NosingLength", PropertyValue::of_real(PropertyValue::Kind::LengthFeet, 0.0)});
            set.properties.push_back({"NumberOfRiser", PropertyValue::Count(0)});
            set.properties.push_back({"NumberOfTreads", PropertyValue::Count(0)});
        }
        // A set with no properties is left out altogether.
        if (!set.properties.empty()) out.push_back(std::move(set));
    }
    // Only IFC elements carry the manufacturer's type information (not a
    // space, a storey or a grid).
    if (manufacturer && standard_property_sets::standard_set("Pset_ManufacturerTypeInformation")
                            ->applies_to(base, std::nullopt))
        out.push_back({"Pset_ManufacturerTypeInformation", {{"Manufacturer", PropertyValue::Label(*manufacturer)}}});
    // Stair flights have no row in the common set table, so their set is built here by name and
    // only when a nosing length was read.
    if (base == "IFCSTAIRFLIGHT" && nosing_length)
        out.push_back(
            {"Pset_StairFlightCommon", {{"NosingLength", PropertyValue::of_real(PropertyValue::Kind::LengthFeet, *nosing_length)}}});
    return out;
}

}  // namespace rvt::ifc::mapping
