/*
 * Builds the property and quantity sets of rooms, areas and other elements exported as spaces. The
 * add functions append to what the caller passes in, and the other two return a set, or none where
 * there is nothing to say. Sources are the decoded fields and, for the net volume, the element's
 * record box.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/psets/space_sets.hpp"

#include <cmath>

#include "rvt/ifc/mapping/element_helpers.hpp"
#include "rvt/ifc/mapping/field_readers.hpp"
#include "rvt/ifc/mapping/fields.hpp"

namespace rvt::ifc::export_content {

using entities::PropertySet;
using entities::PropertyValue;

namespace {

// Empty texts and fields of another kind are passed over, so a later field of the same name can
// still answer. Callers copy the returned view into a string.
std::optional<std::string_view> first_non_empty_text(mapping::Fields fields, std::string_view name) {
    for (const auto& [n, v] : fields)
        if (n == name && v.kind == InstanceField::Kind::Text && !v.text.empty()) return v.text;
    return std::nullopt;
}

bool exported_as_space(const DecodedElement& e) {
    const auto row = mapping::ifc_export_override(e);
    return row && row->ifc_class == "IFCSPACE";
}

}  // namespace

// A set passed in under a different name is left as it is, and the kind is then not recorded.
void add_space_kind(std::optional<PropertySet>& record_geometry, std::string_view kind) {
    if (!record_geometry) record_geometry = PropertySet{"RvtElementRecordGeometry", {}};
    if (record_geometry->name == "RvtElementRecordGeometry")
        record_geometry->properties.push_back({"SpaceKind", PropertyValue::Text(std::string(kind))});
}

// The first float field under either name decides; if it is not finite, the search ends without
// trying the other.
void add_space_height(SetList& sets, std::string_view ifc_class, const DecodedElement& e) {
    if (ifc_class != "IFCSPACE") return;
    for (const auto& [n, v] : e.fields) {
        if ((n != field_names::area_space_height && n != field_names::room_height) ||
            v.kind != InstanceField::Kind::Float)
            continue;
        // A stored height that is not a finite number is no property value.
        if (!std::isfinite(v.number)) return;
        sets.push_back(PropertySet{"Qto_SpaceBaseQuantities",
                                   {{"Height", PropertyValue::of_real(PropertyValue::Kind::PositiveLengthFeet, v.number)}}});
        return;
    }
}

// The volume is the profile area times the box height, so it is given only for a room marked as a
// prism with solid faces: 120 square feet by 10 feet gives 1200 cubic feet.
void add_space_net_volume(SetList& sets, std::string_view ifc_class, const DecodedElement& e, const RecordBox* box, bool allow) {
    if (ifc_class != "IFCSPACE" || !allow || !box) return;
    const mapping::Fields fields = mapping::fields_of(e);
    bool solid_faces = false;
    for (const auto& [n, v] : fields)
        solid_faces =
            solid_faces || (n == field_names::plan_profile_source && v.kind == InstanceField::Kind::Text &&
                            v.text == "partition_room_solid_faces");
    // The comparison with true also refuses a missing field.
    if (!solid_faces || mapping::bool_field(fields, field_names::room_prism) != true) return;
    const auto area = profile_area(*box);
    // Written as a negated test so that NaN is refused along with zero and negative heights.
    if (!area || !(box->extent_z > 0) || !std::isfinite(box->extent_z)) return;
    const double volume = *area * box->extent_z;
    // Two finite factors can still overflow to infinity.
    if (!std::isfinite(volume)) return;
    sets.push_back(PropertySet{"Qto_SpaceBaseQuantities",
                               {{"NetVolume", PropertyValue::of_real(PropertyValue::Kind::VolumeCubicFeet, volume)}}});
}

std::optional<PropertySet> space_common_property_set(const DecodedElement& e) {
    const bool as_space = exported_as_space(e);
    if (!as_space && e.class_name != "Room" && e.class_name != "Area") return std::nullopt;
    const mapping::Fields fields = mapping::fields_of(e);
    PropertySet set{"Pset_SpaceCommon", {}};
    // The export override goes first: a room exported as a space takes its type name as reference,
    // other rooms and areas their name and number, as in "Office 101". A number without a name
    // gives none.
    if (as_space) {
        if (auto pair = mapping::family_and_type(fields))
            set.properties.push_back({"Reference", PropertyValue::Identifier(std::move(pair->second))});
    } else if (const auto name = first_non_empty_text(fields, field_names::name)) {
        std::string reference(*name);
        if (const auto number = first_non_empty_text(fields, field_names::number)) {
            reference += ' ';
            reference += *number;
        }
        set.properties.push_back({"Reference", PropertyValue::Identifier(std::move(reference))});
    }
    if (const auto external = is_external_value(fields, "Pset_SpaceCommon"))
        set.properties.push_back({"IsExternal", PropertyValue::Boolean(*external)});
    if (set.properties.empty()) return std::nullopt;
    return set;
}

std::optional<PropertySet> space_covering_property_set(const DecodedElement& e) {
    // Tests the class alone, so other elements exported as spaces get no covering set.
    if (e.class_name != "Room") return std::nullopt;
    const auto finish = first_non_empty_text(mapping::fields_of(e), field_names::room_floor_finish);
    if (!finish) return std::nullopt;
    return PropertySet{"Pset_SpaceCoveringRequirements", {{"FloorCovering", PropertyValue::Label(std::string(*finish))}}};
}

}  // namespace rvt::ifc::export_content
