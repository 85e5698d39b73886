/*
 * Decides which record boxes a saved mesh may replace, puts two property passes behind thin
 * wrappers, and strips base quantities from an assembled model. The box test only reads the
 * properties handed to it, while the other functions work on the caller's model in place. The
 * wrappers hand errors back as values, so the caller chooses whether a failed pass ends the run.
 */
#include "rvt/ifc/export_passes.hpp"

#include <algorithm>
#include <array>

#include "rvt/ifc/psets/revit_property_sets.hpp"
#include "rvt/ifc/psets/revit_set_placement.hpp"

namespace rvt::ifc {

using entities::Element;
using entities::Property;
using entities::PropertyValue;
using Kind = entities::PropertyValue::Kind;

namespace {

bool boolean_true(const Property& p, std::string_view name) {
    return p.name == name && p.value.kind == Kind::Boolean && p.value.flag;
}

}  // namespace

namespace saved_meshes {

bool is_replaceable_box(std::string_view class_name, const std::vector<Property>& properties) {
    static constexpr std::array<std::string_view, 4> kBoxes = {
        "partition_family_instance_oriented_box", "partition_family_instance_turned_box", "partition_element_record_bbox",
        "partition_beam_box_along_axis"};
    // Only the first text-valued BodySource counts; a product without one is not replaceable.
    const auto body = std::find_if(properties.begin(), properties.end(),
                                   [](const Property& p) { return p.name == "BodySource" && p.value.kind == Kind::Text; });
    if (body == properties.end()) return false;
    if (std::find(kBoxes.begin(), kBoxes.end(), body->value.text) == kBoxes.end()) return false;
    if (class_name == "IFCROOF") return true;
    // Tested before the profile flag, so a redirected roof qualifies even with ProfileResolved
    // true. For other products a missing or false ProfileResolved also qualifies.
    if (std::any_of(properties.begin(), properties.end(), [](const Property& p) { return boolean_true(p, "RedirectedRoof"); }))
        return true;
    return std::none_of(properties.begin(), properties.end(), [](const Property& p) { return boolean_true(p, "ProfileResolved"); });
}

}  // namespace saved_meshes

namespace revit_property_sets {
std::expected<void, rvt::error::Error> attach(RevitFile& file, IfcModel& model) {
    auto counts = attach_counted(file, model);
    if (!counts) return std::unexpected(std::move(counts.error()));
    return {};
}
}  // namespace revit_property_sets

namespace revit_set_placement {
std::expected<Counts, rvt::error::Error> attach(RevitFile& file, IfcModel& model) {
    auto read = revit_property_sets::read_model_parameters(file, model);
    if (!read) return std::unexpected(std::move(read.error()));
    return place(model, *read);
}
}  // namespace revit_set_placement

std::uint64_t leave_out_base_quantities(IfcModel& model) {
    std::uint64_t removed = 0;
    // Sets on elements and standalone sets are emptied but stay in the model, so no entity is
    // dropped; type sets are erased whole. An element set of 5 quantities and a type set of 3 give
    // 8.
    const auto empty = [&](entities::PropertySet& set) {
        if (!set.is_quantity_set()) return;
        removed += set.properties.size();
        set.properties.clear();
    };
    for (auto& entity : model.entities) {
        if (auto* e = std::get_if<Element>(&entity.value); e && e->property_set) empty(*e->property_set);
        else if (auto* ps = std::get_if<entities::ElementPropertySet>(&entity.value)) empty(ps->set);
    }
    for (auto& [type, sets] : model.type_property_sets) {
        // Counted before the erase, which takes the sets and their sizes with it.
        for (const auto& set : sets)
            if (set.is_quantity_set()) removed += set.properties.size();
        std::erase_if(sets, [](const entities::PropertySet& set) { return set.is_quantity_set(); });
    }
    return removed;
}


}  // namespace rvt::ifc
