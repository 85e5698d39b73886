/*
 * Adds derived fields to elements that are already decoded and drops or renames some curtain
 * panels, working in place on lists the caller owns. The steps talk to each other through the
 * field list: the type reference pushed with the type and family names is what the type parameter
 * and material steps look up, and the family name is what the removal of empty panels compares.
 * The material step for unset types passes over elements that already have a material field, so it
 * acts as a fallback when it runs after the main material step. Fields are appended, so the order
 * of calls is also the order of fields.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/field_steps.hpp"

#include <algorithm>

#include "rvt/reader.hpp"
#include "rvt/research/partition_schema_mvp.hpp"

namespace rvt::research::partition_schema_mvp::field_steps {

namespace {

using Kind = InstanceField::Kind;

template <typename F>
void each(Lists lists, F&& f) {
    // The list pointers are dereferenced without a test, so the caller must not pass a null entry.
    // The callback may change an element or its fields but must not add to or erase from the list
    // being walked, which would invalidate the loop.
    for (auto* list : lists)
        for (auto& e : *list) f(e);
}

// Tests the class alone; callers that need the id check it themselves.
bool is_column(const DecodedElement& e) { return e.class_name == "StructuralColumn" || e.class_name == "Column"; }

// The partners of a column in ascending id order, or none when the map has
// no entry or a partner does not fit an element reference.
std::optional<InstanceField> partner_list(const std::map<std::uint64_t, std::set<std::uint64_t>>& map, std::uint64_t id) {
    const auto it = map.find(id);
    if (it == map.end()) return std::nullopt;
    std::vector<InstanceField> items;
    for (const auto partner : it->second) {
        // One partner that needs more than 32 bits rejects the whole list, since element_ref takes
        // a 32-bit id and a shortened list would look complete. An entry with an empty set is
        // different from no entry: it yields an empty list.
        if (partner > 0xFFFFFFFFull) return std::nullopt;
        items.push_back(element_ref(static_cast<std::uint32_t>(partner)));
    }
    return InstanceField::list_of(std::move(items));
}

// An element without an id, or with no entry in the map, gets the single name "<Unnamed>". An
// entry that exists but holds no names adds nothing.
void append_material_names(DecodedElement& e, const MaterialNames& by_element) {
    static const std::vector<std::string> unnamed{"<Unnamed>"};
    const std::vector<std::string>* names = &unnamed;
    if (e.id)
        if (const auto it = by_element.find(*e.id); it != by_element.end()) names = &it->second;
    for (const auto& name : *names) {
        // The search runs over the fields as they stand after earlier pushes, so a name repeated
        // within the list is also added once. A material field of another kind does not count as a
        // match.
        const auto exists = std::any_of(e.fields.begin(), e.fields.end(), [&](const auto& f) {
            return f.first == field_names::type_material && f.second.kind == Kind::Text &&
                   f.second.text == name;
        });
        if (!exists) push(e.fields, field_names::type_material, InstanceField::text_value(name));
    }
}

// Goes by the first type reference of the element; without one the answer is false, whatever the
// set holds.
bool names_type_of(const DecodedElement& e, const std::set<std::uint32_t>& types) {
    const auto type = first_ref_id(e.fields, field_names::type_id);
    return type && types.contains(*type);
}

}  // namespace

void attach_schema_class_names(const formats::SchemaClasses& schema, Lists lists) {
    if (schema.classes.empty()) return;
    const std::uint64_t first = schema.classes.front().tag;
    each(lists, [&](DecodedElement& e) {
        for (const auto& [name, v] : e.fields) {
            if (name != field_names::class_tag || v.kind != Kind::Integer || v.value >= 65536) continue;
            // The tag is turned into a position by its distance from the first tag: with a first
            // tag of 100, tag 103 is looked up at index 3. Testing v.value >= first before
            // subtracting keeps the unsigned difference from wrapping, and the comparison of
            // cls.tag below catches a table with gaps, where index 3 may hold another tag.
            if (v.value >= first && v.value - first < schema.classes.size()) {
                const auto& cls = schema.classes[static_cast<std::size_t>(v.value - first)];
                if (cls.tag == v.value)
                    push(e.fields, field_names::revit_class, InstanceField::text_value(cls.name));
            }
            // Leaving here is required, not just quicker: the push above can reallocate e.fields,
            // after which the loop's iterators and v are no longer valid. It also means that the
            // first tag in range decides, even when no class matched it.
            return;
        }
    });
}

void attach_type_and_family_names(RevitFile& file, const partition_names::ElementNames& names, Lists lists) {
    if (names.names.empty()) return;
    each(lists, [&](DecodedElement& e) {
        if (!e.id) return;
        const auto refs = record_references(file, e.fields);
        if (!refs) return;
        const auto type = partition_names::resolve_type(names, refs->first, refs->second, *e.id);
        if (!type) return;
        const auto family = partition_names::resolve_family(names, *type);
        if (!family) return;
        const auto t = names.names.find(*type);
        const auto f = names.names.find(*family);
        // Nothing is pushed until both the type and the family have a name entry, so this step
        // gives an element all three fields or none.
        if (t == names.names.end() || f == names.names.end()) return;
        push(e.fields, field_names::type_id, element_ref(*type));
        push(e.fields, field_names::type_name, InstanceField::text_value(t->second.name));
        push(e.fields, field_names::family_name, InstanceField::text_value(f->second.name));
    });
}

void attach_type_text_parameters(const std::map<std::uint32_t, std::map<std::string, std::string>>& parameters,
                                 Lists lists) {
    if (parameters.empty()) return;
    each(lists, [&](DecodedElement& e) {
        const auto type = first_ref_id(e.fields, field_names::type_id);
        if (!type) return;
        const auto it = parameters.find(*type);
        if (it == parameters.end()) return;
        for (const auto& [name, text] : it->second)
            push(e.fields, field_names::type_parameter_prefix + name, InstanceField::text_value(text));
    });
}

void attach_sloped_floor_quantities(const RecoverySteps& steps, Lists lists) {
    each(lists, [&](DecodedElement& e) {
        if (steps.has_slab_top_plane(e.fields))
            push(e.fields, field_names::sloped_floor_quantities, InstanceField::boolean(true));
    });
}

void attach_roof_wall_top_cuts(Lists lists) {
    each(lists, [&](DecodedElement& e) {
        if (e.class_name == "Roof")
            push(e.fields, field_names::roof_cuts_wall_tops, InstanceField::boolean(true));
    });
}

void without_empty_system_panels(ElementList& instances) {
    std::erase_if(instances, [](const DecodedElement& e) {
        if (e.class_name != "CurtainWallPanel") return false;
        // A panel without a text family name is kept, so the names must be attached before this
        // runs. The class test also matters for order: a panel already renamed to
        // "CurtainPanelWall" would no longer be considered.
        const auto* family = first_of(e.fields, field_names::family_name, Kind::Text);
        return family && family->text == "Empty System Panel";
    });
}

void mark_curtain_panel_walls(ElementList& instances) {
    for (auto& e : instances) {
        if (e.class_name != "CurtainWallPanel") continue;
        const auto* wall = first_of(e.fields, field_names::curtain_panel_is_wall, Kind::Bool);
        if (wall && wall->flag) e.class_name = "CurtainPanelWall";
    }
}

// The pointers refer into the caller's lists and last only while those lists neither grow nor lose
// elements; erasing panels from a list, for instance, moves the elements behind them.
std::vector<DecodedElement*> without_type_name(Lists lists) {
    std::vector<DecodedElement*> out;
    each(lists, [&](DecodedElement& e) {
        if (!has_field(e.fields, field_names::type_name)) out.push_back(&e);
    });
    return out;
}

void attach_type_materials(const RecoverySteps& steps, StepContext& context, Lists lists, ElementList& doors,
                           ElementList& windows, ElementList& columns, ElementList& instances) {
    MaterialNames names = steps.type_material_names(context.file, context.release);
    // Splits off two sets of types: those whose material differs by instance, handled at the end,
    // and those that could not be read, for which doors and windows are noted by element id.
    auto [per_instance, unread] = steps.refine_type_materials(context.file, context.release, names, lists);
    if (!unread.empty()) {
        auto& noted = context.file.memos().note(kUnreadTypeDoorsWindows);
        for (const ElementList* list : {&doors, &windows})
            for (const auto& e : *list)
                if (e.id && names_type_of(e, unread)) noted.insert(*e.id);
    }
    if (!names.empty())
        for (auto* list : lists) steps.attach_type_materials(names, *list);
    // The lookup below is given all lists, but its names are appended just to the columns and
    // instances whose type is in per_instance. An element that the lookup has no entry for ends up
    // as "<Unnamed>".
    if (per_instance.empty()) return;
    const auto by_element = steps.instance_parameter_material_names(context.file, context.release, per_instance, lists);
    for (ElementList* list : {&columns, &instances})
        for (auto& e : *list)
            if (names_type_of(e, per_instance)) append_material_names(e, by_element);
}

std::set<std::uint64_t> column_ids(std::initializer_list<const ElementList*> lists) {
    std::set<std::uint64_t> ids;
    for (const auto* list : lists)
        for (const auto& e : *list)
            if (is_column(e) && e.id) ids.insert(*e.id);
    return ids;
}

void attach_unset_type_materials(const RecoverySteps& steps, StepContext& context, Lists lists, const ColumnJoins* joins,
                                 ElementList& columns, ElementList& walls, ElementList& instances) {
    const auto unset = steps.unset_material_types(context.file, context.release);
    if (unset.empty()) return;
    const auto by_element = steps.instance_parameter_material_names(context.file, context.release, unset, lists);
    for (ElementList* list : {&columns, &instances})
        for (auto& e : *list) {
            // A material field of any kind, from whichever earlier step, keeps the element out of
            // this fallback.
            if (has_field(e.fields, field_names::type_material) || !names_type_of(e, unset)) continue;
            remove_fields(e.fields, {field_names::type_without_geometry});
            append_material_names(e, by_element);
        }
    // The early return on an empty set skips these two join steps as well, so they run only when
    // some type has an unset material. They come after the loop and so see the names it has just
    // appended.
    steps.first_join_materials(context.file, joins, columns, walls);
    steps.joined_wall_materials(columns, walls);
}

void attach_column_join_fields(const ColumnJoins& joins, std::uint32_t release, ElementList& columns,
                               ElementList& instances) {
    for (ElementList* list : {&columns, &instances})
        for (auto& e : *list) {
            if (!is_column(e) || !e.id || !joins.unjoined.contains(*e.id)) continue;
            push(e.fields, field_names::column_unjoined, InstanceField::boolean(true));
            if (release == 2024)
                push(e.fields, field_names::column_hollow_quantities, InstanceField::boolean(true));
        }
    for (ElementList* list : {&columns, &instances})
        for (auto& e : *list) {
            if (!is_column(e) || !e.id) continue;
            auto cut = partner_list(joins.cut_partners, *e.id);
            auto clean = partner_list(joins.clean_partners, *e.id);
            // Both partner lists must exist before anything is written, so the release and the two
            // lists appear together or not at all. A column with cut partners {7, 9} and an empty
            // clean set qualifies; one with no clean entry does not.
            if (!cut || !clean) continue;
            push(e.fields, field_names::column_release, InstanceField::integer(release, 4, false));
            push(e.fields, field_names::column_cut_partners, std::move(*cut));
            push(e.fields, field_names::column_clean_partners, std::move(*clean));
        }
}

}  // namespace rvt::research::partition_schema_mvp::field_steps
