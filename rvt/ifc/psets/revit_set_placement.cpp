/*
 * Fills gaps in the standard property sets of a mapped model. place first gathers Placement
 * records from three sources: parameters named "<set>.<property>", references the element already
 * has, and values combined from the flights of a stair. Only then does it merge them through
 * merge_element_set, so gathering sees the model unchanged. Merging never replaces a held
 * property, so the order of the records decides which source wins. Stair types are handled last
 * and separately, since their sets lie in type_common_sets and not among the entities.
 */
#include "rvt/ifc/psets/revit_set_placement.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "rvt/ifc/psets/revit_property_sets.hpp"
#include "rvt/ifc/psets/standard_property_sets.hpp"

namespace rvt::ifc::revit_set_placement {

namespace {

using entities::Element;
using entities::ElementPropertySet;
using entities::EntityIndex;
using entities::Property;
using entities::PropertyValue;
using Kind = PropertyValue::Kind;
namespace sps = standard_property_sets;

constexpr std::string_view kFlightSet = "Pset_StairFlightCommon";
constexpr std::array<std::string_view, 5> kFlightLengths{"RiserHeight", "TreadLength", "NosingLength", "TreadLengthAtOffset",
                                                         "TreadLengthAtInnerSide"};

// For "IFCSTAIR", a set applicable to "IFCSTAIRFLIGHT" is selected, unless it also applies to
// "IFCSTAIR" itself. Entries bound to a predefined type do not count as a longer class.
bool selected(const sps::StandardPropertySet& row, std::string_view ifc_class, std::optional<std::string_view> predefined) {
    if (row.applies_to(ifc_class, predefined)) return false;
    bool longer = false;
    row.for_each_applicable([&](const sps::Applicable& a) {
        if (!a.predefined_type && a.ifc_class.size() > ifc_class.size() && a.ifc_class.starts_with(ifc_class)) longer = true;
    });
    return longer;
}

// A property may be known to the table by name only, without a kind, so both lists are searched.
bool defines(const sps::StandardPropertySet& row, std::string_view property) {
    bool found = row.property_kind(property).has_value();
    row.for_each_other([&](std::string_view name) { found = found || name == property; });
    return found;
}

const Element* element_at(const IfcModel& model, EntityIndex i) {
    return i < model.entities.size() ? model.entities[i].as<Element>() : nullptr;
}

std::optional<std::string_view> predefined_of(const Element& e) {
    if (!e.predefined_type) return std::nullopt;
    return std::string_view(*e.predefined_type);
}

const Property* first_named(const entities::PropertySet& set, std::string_view name) {
    for (const auto& p : set.properties)
        if (p.name == name) return &p;
    return nullptr;
}

// The tolerance is relative above 1 and fixed at 1e-9 below it: lengths near 10 may differ by
// 1e-8. NaN equals nothing, not even itself.
bool equal_lengths(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return false;
    return std::abs(a - b) <= 1e-9 * std::max({std::abs(a), std::abs(b), 1.0});
}

}  // namespace

// A selected set is listed even when it has no "Reference"; its list is then empty and place makes
// no record from it.
std::vector<std::pair<std::string_view, std::vector<std::string_view>>> revit_placements(
    std::string_view ifc_class, std::optional<std::string_view> predefined_type) {
    std::vector<std::pair<std::string_view, std::vector<std::string_view>>> out;
    for (const auto& row : sps::all_sets()) {
        if (!selected(row, ifc_class, predefined_type)) continue;
        std::vector<std::string_view> references;
        row.for_each_property([&](const sps::TypedProperty& p) {
            if (p.name == "Reference") references.push_back(p.name);
        });
        out.emplace_back(row.name, std::move(references));
    }
    return out;
}

// Works in two passes, since a stair's aggregate may come before the sets of its flights. The
// pointers kept in between stay valid because the model is not changed here.
std::vector<Placement> stair_flight_placements(const IfcModel& model) {
    std::map<EntityIndex, const entities::PropertySet*> flight_sets;
    for (const auto& entity : model.entities) {
        const auto* ps = entity.as<ElementPropertySet>();
        if (!ps || ps->set.name != kFlightSet) continue;
        const auto* owner = element_at(model, ps->element);
        // Where a flight has several sets of this name, the first in entity order is used.
        if (owner && owner->class_name == "IFCSTAIRFLIGHT") flight_sets.try_emplace(ps->element, &ps->set);
    }
    std::vector<Placement> out;
    for (const auto& entity : model.entities) {
        const auto* aggregate = entity.as<entities::Aggregate>();
        if (!aggregate) continue;
        const auto* whole = element_at(model, aggregate->whole);
        if (!whole || whole->class_name != "IFCSTAIR") continue;
        std::vector<const entities::PropertySet*> sets;
        for (const auto part : aggregate->parts) {
            const auto* flight = element_at(model, part);
            const auto it = flight_sets.find(part);
            // Flights without a common set are passed over and do not stop the others from being
            // combined.
            if (flight && flight->class_name == "IFCSTAIRFLIGHT" && it != flight_sets.end()) sets.push_back(it->second);
        }
        if (sets.empty()) continue;
        std::vector<Property> properties;
        for (const std::string_view name : {"NumberOfRiser", "NumberOfTreads"}) {
            std::int64_t sum = 0;
            bool ok = true;
            for (const auto* set : sets) {
                const auto it = std::find_if(set->properties.begin(), set->properties.end(),
                                             [&](const Property& p) { return p.name == name && p.value.kind == Kind::Count; });
                // A sum needs the count from each set found: 9 and 8 risers give 17, but if one
                // set lacks the count, or the sum overflows, the property is left out rather than
                // given as a partial total.
                if (it == set->properties.end() || __builtin_add_overflow(sum, it->value.integer, &sum)) {
                    ok = false;
                    break;
                }
            }
            if (ok) properties.push_back({std::string(name), PropertyValue::Count(sum)});
        }
        for (const auto name : kFlightLengths) {
            const auto* first = first_named(*sets[0], name);
            if (!first || (first->value.kind != Kind::LengthFeet && first->value.kind != Kind::PositiveLengthFeet)) continue;
            // Each set must hold the length with the same kind and an equal value, compared with
            // the first one; otherwise the stair has no single value to give.
            const bool shared = std::all_of(sets.begin() + 1, sets.end(), [&](const entities::PropertySet* set) {
                const auto* p = first_named(*set, name);
                return p && p->value.kind == first->value.kind && equal_lengths(p->value.real, first->value.real);
            });
            // With a single flight there is nothing to compare and shared is true, so NaN has to
            // be excluded here.
            if (shared && !std::isnan(first->value.real)) properties.push_back(*first);
        }
        if (!properties.empty()) out.push_back({kFlightSet, aggregate->whole, std::move(properties)});
    }
    return out;
}

std::uint64_t add_stair_type_flight_sets(IfcModel& model) {
    std::uint64_t added = 0;
    for (auto& [type, by_class] : model.type_common_sets) {
        const auto it = by_class.find("IFCSTAIRTYPE");
        if (it == by_class.end()) continue;
        auto& sets = it->second;
        const auto common = std::find_if(sets.begin(), sets.end(), [](const auto& s) { return s.name == "Pset_StairCommon"; });
        if (common == sets.end()) continue;
        std::vector<Property> copies;
        for (const auto& p : common->properties)
            if (p.name == "NumberOfRiser" || p.name == "NumberOfTreads" || p.name == "NosingLength") copies.push_back(p);
        if (copies.empty()) continue;
        // Counted before the move below empties copies. That push_back may also invalidate common,
        // which is not used after it.
        added += copies.size();
        sets.push_back(entities::PropertySet{std::string(kFlightSet), std::move(copies)});
    }
    return added;
}

Counts place(IfcModel& model, const research::native_element_parameters::ElementParameters& parameters) {
    Counts counts;
    const auto elements = revit_property_sets::tagged_elements(model);

    revit_property_sets::SetIndex index;
    // First value of each property name per element, from its own property set or from the sets
    // attached to it. These are the source for the copied references.
    std::map<EntityIndex, std::map<std::string, Property>> known;
    for (std::size_t i = 0; i < model.entities.size(); ++i) {
        if (const auto* ps = model.entities[i].as<ElementPropertySet>()) {
            index.try_emplace({ps->element, ps->set.name}, i);
            for (const auto& p : ps->set.properties) known[ps->element].try_emplace(p.name, p);
        } else if (const auto* e = model.entities[i].as<Element>(); e && e->property_set && !e->property_set->name.empty()) {
            for (const auto& p : e->property_set->properties) known[i].try_emplace(p.name, p);
        }
    }

    std::vector<Placement> records;
    for (const auto& [id, entities] : elements) {
        const auto found = parameters.by_element.find(id);
        if (found == parameters.by_element.end()) continue;
        for (const auto entity : entities) {
            const auto* e = element_at(model, entity);
            if (!e) continue;
            // Kept per entity, because entities sharing an id may differ in class and so in the
            // sets that apply.
            std::set<std::string> handled;
            for (const auto& p : found->second) {
                if (!p.name) continue;
                const std::string_view name = *p.name;
                const auto dot = name.find('.');
                if (dot == std::string_view::npos) continue;
                const auto set = name.substr(0, dot), property = name.substr(dot + 1);
                // Exactly one dot with text after it is accepted: "Pset_StairCommon.Note" splits
                // into set and property, while "A.B.C" and "A." are passed over.
                if (property.empty() || property.find('.') != std::string_view::npos) continue;
                const auto* row = sps::standard_set(set);
                if (!row) continue;
                const bool applies = row->applies_to(e->class_name, predefined_of(*e));
                Kind kind;
                // A property the applicable set defines is not placed here. One it does not define
                // becomes text, and a "Reference" for the set of a longer class becomes an
                // identifier.
                if (applies && !defines(*row, property)) kind = Kind::Text;
                else if (property == "Reference" && !applies && selected(*row, e->class_name, predefined_of(*e))) kind = Kind::Identifier;
                else continue;
                // Marked before the value is checked, so the first parameter of a name decides
                // even when it has no text.
                if (!handled.insert(std::string(name)).second) continue;
                const auto* text = p.value.as_str();
                if (!text || text->empty()) {
                    // Counted for the first entity only, so that entities sharing an id do not
                    // count the same parameter again.
                    if (entity == entities.front()) ++counts.c;
                    continue;
                }
                records.push_back({row->name, entity, {{std::string(property), PropertyValue::of_text(kind, *text)}}});
            }
        }
    }
    for (const auto& [entity, properties] : known) {
        const auto* e = element_at(model, entity);
        if (!e) continue;
        for (const auto& [set, references] : revit_placements(e->class_name, predefined_of(*e))) {
            std::vector<Property> copies;
            for (const auto name : references)
                if (const auto it = properties.find(std::string(name)); it != properties.end()) copies.push_back(it->second);
            if (!copies.empty()) records.push_back({set, entity, std::move(copies)});
        }
    }
    // Comes after the parameter records, so a "Pset_StairFlightCommon" value given by a parameter
    // is kept over a combined one of the same name.
    for (auto& r : stair_flight_placements(model)) records.push_back(std::move(r));

    std::set<EntityIndex> changed;
    for (const auto& r : records) {
        const std::string name(r.set);
        const auto it = index.find({r.element, name});
        std::uint64_t added = 0;
        if (it == index.end()) {
            // The number added must be worked out before merging, since afterwards the set holds
            // every name. A new set adds all its properties, an existing one only the names it
            // lacks.
            added = r.properties.size();
        } else if (it->second < model.entities.size()) {
            if (const auto* ps = model.entities[it->second].as<ElementPropertySet>())
                for (const auto& p : r.properties) added += first_named(ps->set, p.name) ? 0 : 1;
        }
        revit_property_sets::merge_element_set(model, index, r.element, name, r.properties);
        if (added == 0) continue;
        // A set of positions, so an element changed by several records counts once.
        changed.insert(r.element);
        counts.b += added;
    }
    counts.b += add_stair_type_flight_sets(model);
    counts.a = changed.size();
    return counts;
}

}  // namespace rvt::ifc::revit_set_placement
