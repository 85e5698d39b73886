/*
 * Appends IsExternal, load-bearing and type-function fields to recovered elements. The steps that
 * read the file share one pattern: a pass over the groups collects the ids of elements or of their
 * types, one scan fetches the stored values for all of them, and a later pass pushes the values
 * found. The steps speak to each other only through the fields on the elements, so their order
 * matters. A type function counts for IsExternal only if attach_type_functions ran before
 * attach_is_external, and attach_structural_load_bearing passes over what attach_load_bearing has
 * already marked.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/parameters.hpp"

#include <map>
#include <set>
#include <string>
#include <utility>

#include "rvt/research/partition_parameters.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"

namespace rvt::research::partition_schema_mvp::parameters {

namespace {

using Kind = InstanceField::Kind;
using Groups = std::span<std::vector<DecodedElement>* const>;
namespace pp = partition_parameters;

constexpr std::int64_t kTypeFunctionParameter = -1001006;
constexpr std::int64_t kLoadBearingParameter = -1001954;

// The unsigned subtraction wraps for earlier releases, so one comparison checks both ends: 2027
// gives 3 and passes, 2028 gives 4, and 2023 gives 4294967295.
bool wide_release(std::uint32_t release) { return release - 2024u <= 3; }

template <typename F>
void each(Groups groups, F&& f) {
    for (auto* group : groups)
        for (auto& e : *group) f(e);
}

std::optional<std::uint32_t> type_id(const DecodedElement& e) {
    return first_ref_id(e.fields, field_names::type_id);
}

std::optional<bool> first_bool(const Fields& fields, std::string_view name) {
    if (const auto* f = first_of(fields, name, Kind::Bool)) return f->flag;
    return std::nullopt;
}

bool is_external_definition(std::string_view name) { return name == "IsExternal" || name.ends_with(".IsExternal"); }

}  // namespace

// Works from the fields already on the element and its class name, without reading the file.
// Presence ends the search, not truth: a stored false of the element beats a stored true of its
// type, and a type function of 0 makes even a Roof not external, because the class is looked at
// last.
std::optional<bool> calculated_is_external(const DecodedElement& e, bool strict) {
    if (const auto v = first_bool(e.fields, field_names::named_parameter_IsExternal)) return v;
    if (const auto v = first_bool(e.fields, field_names::type_named_parameter_IsExternal)) return v;
    if (const auto* f = first_of(e.fields, field_names::type_function, Kind::Integer)) return f->value != 0;
    const std::string_view c = e.class_name;
    if (c == "Roof") return true;
    if (!strict) return std::nullopt;
    for (const std::string_view open : {"Wall", "Door", "Floor", "Window", "CurtainWall", "BuildingPad", "CurtainPanelWall",
                                        "CurtainWallPanel", "CurtainWallMullion"})
        if (c == open) return std::nullopt;
    return false;
}

void attach_is_external(RevitFile& file, std::uint32_t release, Groups groups) {
    std::vector<std::pair<std::string, std::uint32_t>> definitions;
    for (const auto& [name, id] : pp::find_parameter_definitions(file, release))
        if (is_external_definition(name)) definitions.emplace_back(name, id);

    // Without a definition there is nothing to scan, but the last pass below still runs, since a
    // type function or the class alone can decide.
    if (!definitions.empty()) {
        std::set<std::uint32_t> ids;
        // Elements and types go into one set, so a single scan serves both lookups further down.
        each(groups, [&](const DecodedElement& e) {
            if (e.id) ids.insert(*e.id);
            if (const auto t = type_id(e)) ids.insert(*t);
        });
        std::vector<std::pair<std::int64_t, pp::EntryKind>> wanted;
        for (const auto& [name, id] : definitions) wanted.emplace_back(std::int64_t{id}, pp::EntryKind::Integer);
        auto entries = pp::scan_parameter_entries(file, release, ids, wanted);
        // Each definition takes its id's integer entries; a second name of
        // the same id finds them taken.
        std::vector<std::map<std::uint32_t, std::uint32_t>> values(definitions.size());
        // values[i] belongs to definitions[i]; the pass below relies on the two sharing an index.
        for (std::size_t i = 0; i < definitions.size(); ++i) {
            const auto it = entries.find(std::int64_t{definitions[i].second});
            if (it == entries.end()) continue;
            for (const auto& [element, value] : it->second)
                if (const auto* n = std::get_if<std::uint32_t>(&value)) values[i].emplace(element, *n);
            entries.erase(it);
        }
        each(groups, [&](DecodedElement& e) {
            const auto t = type_id(e);
            for (std::size_t i = 0; i < definitions.size(); ++i) {
                const std::string& name = definitions[i].first;
                if (e.id)
                    if (const auto it = values[i].find(*e.id); it != values[i].end())
                        push(e.fields, field_names::named_parameter_prefix + name,
                             InstanceField::boolean(it->second != 0));
                if (name == "IsExternal" && t)
                    if (const auto it = values[i].find(*t); it != values[i].end())
                        push(e.fields, field_names::type_named_parameter_prefix + name,
                             InstanceField::boolean(it->second != 0));
            }
        });
    }

    const bool strict = wide_release(release);
    // Has to follow the pushes above, because calculated_is_external reads the stored values back
    // from the fields.
    each(groups, [&](DecodedElement& e) {
        if (const auto v = calculated_is_external(e, strict))
            push(e.fields, field_names::is_external, InstanceField::boolean(*v));
    });
}

void attach_load_bearing(Groups groups) {
    each(groups, [](DecodedElement& e) {
        if (e.class_name == "StructuralFraming" || e.class_name == "StructuralColumn")
            push(e.fields, field_names::load_bearing, InstanceField::boolean(true));
    });
}

void attach_structural_load_bearing(RevitFile& file, std::uint32_t release, Groups groups) {
    std::vector<DecodedElement*> candidates;
    std::set<std::uint32_t> ids;
    // The pointers kept here stay valid because the steps add fields to elements and never add or
    // remove elements of a group. An element that has the field is left out whatever its value, so
    // an earlier true is not contradicted.
    each(groups, [&](DecodedElement& e) {
        if (has_field(e.fields, field_names::load_bearing)) return;
        candidates.push_back(&e);
        if (e.id) ids.insert(*e.id);
    });
    if (ids.empty()) return;
    const auto values = pp::scan_integer_parameter(file, release, ids, kLoadBearingParameter);
    for (auto* e : candidates) {
        if (!e->id) continue;
        const auto it = values.find(*e->id);
        if (it == values.end()) continue;
        // Other combinations add nothing: a Wall with the value 1 stays without the field, while a
        // Wall with 0 gets false.
        if (it->second == 0)
            push(e->fields, field_names::load_bearing, InstanceField::boolean(false));
        else if (it->second == 1 && e->class_name == "Floor")
            push(e->fields, field_names::load_bearing, InstanceField::boolean(true));
    }
}

void attach_type_functions(RevitFile& file, std::uint32_t release, Groups groups) {
    std::set<std::uint32_t> types;
    // Elements share types, so the set asks for each type once; the pass after the scan then
    // copies the type's code to every element that refers to it.
    each(groups, [&](const DecodedElement& e) {
        if (const auto t = type_id(e)) types.insert(*t);
    });
    if (types.empty()) return;
    const auto functions = pp::scan_integer_parameter(file, release, types, kTypeFunctionParameter);
    if (functions.empty()) return;
    each(groups, [&](DecodedElement& e) {
        if (const auto t = type_id(e))
            if (const auto it = functions.find(*t); it != functions.end())
                push(e.fields, field_names::type_function, InstanceField::integer(it->second, 4, false));
    });
}

}  // namespace rvt::research::partition_schema_mvp::parameters
