/*
 * Builds the property sets and quantities of one element by passing a single growing list through
 * a chain of add functions. The reference sets start the list, and later steps add to it according
 * to the IFC class, the decoded fields and whichever geometry facts the caller supplies. Whether a
 * separate body exists decides which steps may use the record box. Slab facts can be judged
 * beforehand and handed in, and the memo spares repeated table searches across elements.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/psets/element_assembly.hpp"

#include <cmath>

#include "rvt/ifc/mapping/element_helpers.hpp"
#include "rvt/ifc/mapping/field_readers.hpp"
#include "rvt/ifc/psets/member_quantities.hpp"
#include "rvt/ifc/psets/space_sets.hpp"

namespace rvt::ifc::export_content {

// The returned reference stays valid while the memo lives, because later insertions into a
// std::map do not move its entries. An absent predefined type and an empty one are separate keys.
const std::vector<std::pair<std::string_view, standard_property_sets::StandardPropertyKind>>& ReferenceSetMemo::kinds(
    std::string_view ifc_class, const std::optional<std::string>& predefined_type) {
    auto key = std::pair{std::string(ifc_class), predefined_type};
    if (const auto it = memo_.find(key); it != memo_.end()) return it->second;
    // Views the caller's string rather than the one in key, which is moved into the map below.
    std::optional<std::string_view> p;
    if (predefined_type) p = *predefined_type;
    return memo_.emplace(std::move(key), reference_set_kinds(ifc_class, p)).first->second;
}

std::optional<std::string> reference_text(const DecodedElement& e, bool type_without_geometry) {
    const mapping::Fields fields = mapping::fields_of(e);
    // An element name or the flag closes just this route; the class test below still runs, so a
    // named duct can get its type name.
    if (!mapping::text_field(fields, field_names::element_name) && !type_without_geometry)
        if (auto pair = mapping::family_and_type(fields)) return std::move(pair->second);
    const std::string& c = e.class_name;
    if (c == "Duct" || c == "Stair" || c == "StairsRun" || c == "StairsLanding")
        if (const auto t = mapping::text_field(fields, field_names::type_name)) return std::string(*t);
    return std::nullopt;
}

// The shape-edit mark is looked for on IFCSLAB alone and comes from a text property of the
// geometry set. Without that set shape_edit stays false, while the level test is still asked.
SlabFacts slab_facts(std::string_view ifc_class, const DecodedElement& e, const entities::Extrusion* extrusion,
                     bool has_solid, const entities::PropertySet* geometry_set) {
    SlabFacts out;
    if (ifc_class == "IFCSLAB" && geometry_set)
        for (const auto& p : geometry_set->properties)
            out.shape_edit = out.shape_edit || (p.name == "BodySource" && p.value.kind == entities::PropertyValue::Kind::Text &&
                                                p.value.text == "native_slab_shape_edit");
    out.level = mapping::level_slab(ifc_class, e, extrusion, has_solid, geometry_set);
    return out;
}

SetList element_standard_sets(const DecodedElement& e, const ElementFacts& facts, ReferenceSetMemo& memo) {
    SetList sets;
    if (!facts.ifc_class) return sets;
    const std::string& cls = *facts.ifc_class;
    const mapping::Fields fields = mapping::fields_of(e);
    // Being an lvalue of the same type, this lets the conditional below bind a reference without
    // copying the optional.
    static const std::optional<std::string> kNone;
    const auto& predefined = facts.predefined_type ? *facts.predefined_type : kNone;

    // A missing field compares unequal to true, so the element is skipped just when the flag is
    // present and set.
    const bool skip = (e.class_name == "Door" || e.class_name == "Window") &&
                      mapping::bool_field(fields, field_names::type_without_geometry) == true;
    // This assignment replaces the whole list, so it must come before any add call.
    if (const auto reference = reference_text(e, skip)) sets = reference_property_sets(memo.kinds(cls, predefined), *reference);

    add_is_external(sets, cls, e, skip);
    add_load_bearing(sets, cls, e, skip);
    add_covering_finish(sets, cls, e);
    add_mullion_span(sets, cls, e);
    add_door_window_quantities(sets, cls, e);

    // A separate body withholds the box from the wall height, area and volume steps; the body
    // quantities below get both and choose for themselves.
    const RecordBox* box = facts.body ? nullptr : facts.record_box;
    add_wall_quantities(sets, cls, e);
    add_wall_height(sets, cls, e, box);
    add_wall_areas_and_volumes(sets, cls, e, box, facts.geometry_set);
    add_curtain_wall_length(sets, cls, e);
    add_body_quantities(sets, cls, e, facts.record_box, facts.body);
    add_beam_length(sets, cls, facts.geometry_set, e);
    add_tube_beam_quantities(sets, cls, facts.body);
    add_beam_span(sets, cls);
    add_beam_slope(sets, cls, e);
    add_beam_roll(sets, cls, e);

    const SlabFacts slab =
        facts.slab ? *facts.slab : slab_facts(cls, e, facts.extrusion, facts.body != nullptr, facts.geometry_set);
    const bool shape_edit = slab.shape_edit;
    if (shape_edit) {
        if (const auto plane = mapping::slab_top_plane_from_fields(fields)) {
            // The slope angle in radians, from the plane's gradient: a = 0.3 and b = 0.4 give
            // atan(0.5), about 0.464. The test below drops a flat plane and a non-finite result.
            const double pitch = std::atan(std::sqrt(plane->a * plane->a + plane->b * plane->b));
            if (std::isfinite(pitch) && pitch > 0) add_slab_pitch(sets, pitch);
        }
    }
    if (slab.level) add_slab_pitch(sets, 0.0);
    // The gross area may use a box without pieces when there is no separate body; a shape-edited
    // slab may do so even with one. The space volume further down has no such exception.
    const bool allow = facts.record_box && facts.record_box->pieces.empty() && (!facts.body || shape_edit);
    add_slab_gross_area(sets, cls, e, facts.record_box, allow, shape_edit);
    add_ceiling_quantities(sets, cls, e, facts.record_box, facts.body == nullptr);
    add_stair_flight_quantities(sets, cls, e);
    add_railing_height(sets, cls, e);
    add_railing_length(sets, cls, e);
    add_space_height(sets, cls, e);
    add_space_net_volume(sets, cls, e, facts.record_box,
                         facts.record_box && facts.record_box->pieces.empty() && !facts.body);

    add_extend_to_structure(sets, cls, e);
    return sets;
}

}  // namespace rvt::ifc::export_content
