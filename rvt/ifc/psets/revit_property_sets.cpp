/*
 * Turns parameters read from a Revit model into IFC property sets. group_label names the set of a
 * parameter, revit_property converts its value, and grouped collects the results by label while
 * counting what it drops. attach_parameters joins them to the model through the ids in the element
 * tags, using merge_element_set for sets on elements and type_property_sets for those on types.
 * Entities are only appended here, so the positions held in SetIndex stay valid. attach_counted
 * changes the model only after the read has succeeded.
 */
#include "rvt/ifc/psets/revit_property_sets.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "rvt/reader.hpp"

namespace rvt::ifc::revit_property_sets {

namespace {

using entities::Property;
using entities::PropertyValue;
using Kind = PropertyValue::Kind;

constexpr std::string_view kGroupPrefix = "autodesk.parameter.group:";

// Keys are group ids with prefix and version removed; the empty key catches an id of which nothing
// else is left.
constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kGroupLabels{{
    {"", "Other"},
    {"adskModelProperties", "Model Properties"},
    {"analysisResults", "Analysis Results"},
    {"constraints", "Constraints"},
    {"construction", "Construction"},
    {"data", "Data"},
    {"dimensions", "Dimensions"},
    {"electrical", "Electrical"},
    {"electricalEngineering", "Electrical Engineering"},
    {"electricalCircuiting", "Electrical - Circuiting"},
    {"electricalLighting", "Electrical - Lighting"},
    {"electricalLoads", "Electrical - Loads"},
    {"fireProtection", "Fire Protection"},
    {"general", "General"},
    {"graphics", "Graphics"},
    {"identityData", "Identity Data"},
    {"lightPhotometrics", "Photometrics"},
    {"materials", "Materials and Finishes"},
    {"mechanical", "Mechanical"},
    {"mechanicalAirflow", "Mechanical - Flow"},
    {"plumbing", "Plumbing"},
    {"structural", "Structural"},
    {"text", "Text"},
    {"visibility", "Visibility"},
}};

// The measure of a "Double" parameter by its unit spec, and how the stored
// value becomes the one held (lengths, areas, volumes and angles stay in
// the internal units that the writer converts).
struct Measure {
    // Ends in '-', so that "length-" does not match a longer spec name that merely begins with
    // "length".
    std::string_view prefix;
    Kind kind;
    // With divide set, a pressure stored as 0.3048 becomes 1.0; without it, an air flow stored as
    // 1 becomes about 0.0283168.
    double factor;
    bool divide;
};
constexpr double kFoot = 0.3048;
constexpr std::array<Measure, 14> kMeasures{{
    {"autodesk.spec.aec:length-", Kind::LengthFeet, 1, false},
    {"autodesk.spec.aec.piping:pipeSize-", Kind::LengthFeet, 1, false},
    {"autodesk.spec.aec.hvac:ductSize-", Kind::LengthFeet, 1, false},
    {"autodesk.spec.aec:area-", Kind::AreaSquareFeet, 1, false},
    {"autodesk.spec.aec:volume-", Kind::VolumeCubicFeet, 1, false},
    {"autodesk.spec.aec:angle-", Kind::PlaneAngle, 1, false},
    {"autodesk.spec.aec:number-", Kind::Real, 1, false},
    {"autodesk.spec.aec.hvac:airFlow-", Kind::VolumetricFlowRate, kFoot * kFoot * kFoot, false},
    {"autodesk.spec.aec.hvac:pressure-", Kind::Pressure, kFoot, true},
    {"autodesk.spec.aec.piping:pressure-", Kind::Pressure, kFoot, true},
    {"autodesk.spec.aec.electrical:apparentPower-", Kind::Power, 0.09290304, false},
    {"autodesk.spec.aec.electrical:power-", Kind::Power, 0.09290304, false},
    {"autodesk.spec.aec.electrical:potential-", Kind::ElectricVoltage, 0.09290304, false},
    {"autodesk.spec.aec.electrical:current-", Kind::ElectricCurrent, 1, false},
}};

// The first row whose prefix fits decides. A missing spec, or one outside the table, gives none.
std::optional<PropertyValue> double_value(const ElementParameter& p) {
    const auto n = p.value.as_f64();
    if (!n || !p.spec) return std::nullopt;
    for (const auto& m : kMeasures) {
        if (!p.spec->starts_with(m.prefix)) continue;
        const double held = m.divide ? *n / m.factor : (m.factor == 1 ? *n : *n * m.factor);
        // A non-finite value never becomes a property.
        if (!std::isfinite(held)) return std::nullopt;
        return PropertyValue::of_real(m.kind, held);
    }
    return std::nullopt;
}

// The storage name picks the branch, then the type the value really holds is checked, so a
// mismatch gives none instead of a wrong conversion.
std::optional<PropertyValue> value_of(const ElementParameter& p) {
    if (p.storage == "String") {
        const auto* t = p.value.as_str();
        if (!t || t->empty()) return std::nullopt;
        return PropertyValue::Text(*t);
    }
    if (p.storage == "Integer") {
        // A held boolean is accepted before the spec is looked at; a plain integer without a spec
        // gives none.
        if (const auto* b = p.value.as_bool()) return PropertyValue::Boolean(*b);
        if (!p.spec || p.spec->empty()) return std::nullopt;
        if (const auto* i = p.value.as_i64()) return PropertyValue::Integer(*i);
        // Narrowed only when it fits: 9223372036854775807 passes, one more gives none instead of
        // turning negative.
        if (const auto* u = p.value.as_u64(); u && *u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return PropertyValue::Integer(static_cast<std::int64_t>(*u));
        return std::nullopt;
    }
    if (p.storage == "ElementId") {
        if (!p.target_name) return std::nullopt;
        // Name "900" in family "Door" gives "Door : 900"; a family equal to the name is not
        // repeated.
        if (p.target_family && *p.target_family != *p.target_name)
            return PropertyValue::Label(fmt::format("{} : {}", *p.target_family, *p.target_name));
        return PropertyValue::Label(*p.target_name);
    }
    if (p.storage == "Double") return double_value(p);
    return std::nullopt;
}

// Label -> properties, in label order; each (label, name without blanks)
// once, the first in the reader's order deciding even when its value does
// not convert.
struct Grouped {
    std::map<std::string, std::vector<Property>> sets;
    std::uint64_t not_written = 0;
};
// Parameters without a name or refused by keep are not counted; those dropped later raise
// not_written. A label enters sets only with its first property, so empty sets mean that nothing
// converted.
template <typename Keep>
Grouped grouped(const std::vector<ElementParameter>& parameters, Keep&& keep) {
    Grouped out;
    std::set<std::pair<std::string_view, std::string>> seen;
    for (const auto& p : parameters) {
        if (!p.name || !keep(p)) continue;
        const auto label = group_label(p.group);
        if (!label) {
            ++out.not_written;
            continue;
        }
        std::string bare = *p.name;
        // Only spaces go, so "Base Offset" and "BaseOffset" under one label are the same property.
        std::erase(bare, ' ');
        if (!seen.emplace(*label, std::move(bare)).second) {
            ++out.not_written;
            continue;
        }
        auto property = revit_property(p);
        if (!property) {
            ++out.not_written;
            continue;
        }
        out.sets[std::string(*label)].push_back(std::move(*property));
    }
    return out;
}

// An unsigned decimal with an optional leading '+', without overflow.
std::optional<std::uint64_t> tag_id(std::string_view tag) {
    if (tag.starts_with('+')) tag.remove_prefix(1);
    if (tag.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : tag) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, as unsigned overflow would wrap silently: after
        // 1844674407370955161 a digit 5 still fits, a 6 is refused.
        if (v > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        v = v * 10 + digit;
    }
    return v;
}

}  // namespace

// "autodesk.parameter.group:identityData-1.0.0" loses its prefix, then everything from the last
// dash, and "identityData" gives "Identity Data". An unknown key gives none. The views returned
// point to string literals, which lets grouped keep them as keys.
std::optional<std::string_view> group_label(const std::optional<std::string>& group) {
    if (!group) return "Other";
    std::string_view key = *group;
    if (key.starts_with(kGroupPrefix)) key.remove_prefix(kGroupPrefix.size());
    if (const auto dash = key.rfind('-'); dash != std::string_view::npos) key = key.substr(0, dash);
    // 21 is the length of the longest key, "electricalEngineering"; a longer new key needs this
    // limit raised.
    if (key.size() > 21) return std::nullopt;
    for (const auto& [k, label] : kGroupLabels)
        if (k == key) return label;
    return std::nullopt;
}

std::optional<Property> revit_property(const ElementParameter& p) {
    if (!p.name) return std::nullopt;
    auto value = value_of(p);
    if (!value) return std::nullopt;
    return Property{*p.name, std::move(*value)};
}

// A property already held wins over a new one of the same name. The index must cover the sets
// already in the model, or the element gets a second set of that name. Appending may move the
// entities, so no pointer into them may be kept across a call.
void merge_element_set(IfcModel& model, SetIndex& index, entities::EntityIndex element, const std::string& name,
                       const std::vector<Property>& properties) {
    if (const auto it = index.find({element, name}); it != index.end()) {
        if (it->second >= model.entities.size()) return;
        auto* ps = std::get_if<entities::ElementPropertySet>(&model.entities[it->second].value);
        if (!ps) return;
        for (const auto& p : properties) {
            const bool held = std::any_of(ps->set.properties.begin(), ps->set.properties.end(),
                                          [&](const Property& q) { return q.name == p.name; });
            if (!held) ps->set.properties.push_back(p);
        }
        return;
    }
    // Must come before push_back: the size at this point is the position the new set will get.
    index.emplace(std::pair{element, name}, model.entities.size());
    model.entities.push_back(entities::IfcEntity{entities::ElementPropertySet{entities::PropertySet{name, properties}, element}});
}

// Several entities may share an id, and the tags "+12" and "12" give the same one. Tags that are
// not plain decimals are left out.
std::map<std::uint64_t, std::vector<entities::EntityIndex>> tagged_elements(const IfcModel& model) {
    std::map<std::uint64_t, std::vector<entities::EntityIndex>> out;
    for (std::size_t i = 0; i < model.entities.size(); ++i) {
        const auto* e = model.entities[i].as<entities::Element>();
        if (!e || !e->tag) continue;
        if (const auto id = tag_id(*e->tag)) out[*id].push_back(i);
    }
    return out;
}

Counts attach_parameters(IfcModel& model, const ElementParameters& parameters) {
    Counts counts;
    const auto elements = tagged_elements(model);
    SetIndex index;
    // Sets already in the model are indexed first so that parameters join them; of two with one
    // name on an element, the first is used.
    for (std::size_t i = 0; i < model.entities.size(); ++i)
        if (const auto* ps = model.entities[i].as<entities::ElementPropertySet>()) index.try_emplace({ps->element, ps->set.name}, i);
    std::set<std::uint32_t> handled_types;
    // Counts per entity and before merging: three properties offered to two entities count six,
    // even if some are already held.
    const auto merge_all = [&](const std::vector<entities::EntityIndex>& entities, const Grouped& g, std::string_view suffix) {
        for (const auto entity : entities)
            for (const auto& [label, properties] : g.sets) {
                merge_element_set(model, index, entity, label + std::string(suffix), properties);
                counts.properties += properties.size();
            }
    };
    for (const auto& [id, entities] : elements) {
        const auto found = parameters.by_element.find(id);
        if (found == parameters.by_element.end()) continue;
        const auto& list = found->second;

        const auto own = grouped(list, [](const ElementParameter& p) { return !p.from_type; });
        if (!own.sets.empty()) ++counts.elements;
        merge_all(entities, own, "");
        counts.not_written += own.not_written;

        // An id beyond 32 bits is treated as having no type, because the cast would cut it down to
        // a different id.
        const auto type = id <= std::numeric_limits<std::uint32_t>::max()
                              ? model.element_type_ids.find(static_cast<std::uint32_t>(id))
                              : model.element_type_ids.end();
        if (type != model.element_type_ids.end()) {
            const std::uint32_t t = type->second;
            // A type shared by several elements gets its sets once, from the first of them in id
            // order, even if that one yields none.
            if (!handled_types.insert(t).second) continue;
            const auto of_type =
                grouped(list, [&](const ElementParameter& p) { return p.from_type && p.element_id == t; });
            if (!of_type.sets.empty()) {
                ++counts.types;
                auto& sets = model.type_property_sets[t];
                for (const auto& [label, properties] : of_type.sets) {
                    sets.push_back(entities::PropertySet{label, properties});
                    counts.properties += properties.size();
                }
            }
            counts.not_written += of_type.not_written;
        } else {
            const auto of_type = grouped(list, [](const ElementParameter& p) { return p.from_type; });
            if (!of_type.sets.empty()) ++counts.type_elements;
            // The suffix follows the label directly, as in "Dimensions(Type)", which keeps these
            // sets apart from the element's own.
            merge_all(entities, of_type, "(Type)");
            counts.not_written += of_type.not_written;
        }
    }
    return counts;
}

std::expected<ElementParameters, rvt::error::Error> read_model_parameters(RevitFile& file, const IfcModel& model) {
    // Takes the ids from tagged_elements, as attach_parameters does, so what is read matches what
    // is looked up later.
    std::set<std::uint64_t> ids;
    for (const auto& [id, entities] : tagged_elements(model)) ids.insert(id);
    return research::native_element_parameters::read_selected(
        file, ids, {}, research::native_element_parameters::TypeScope::with_type_classes, false);
}

std::expected<Counts, rvt::error::Error> attach_counted(RevitFile& file, IfcModel& model) {
    auto read = read_model_parameters(file, model);
    if (!read) return std::unexpected(std::move(read.error()));
    return attach_parameters(model, *read);
}

}  // namespace rvt::ifc::revit_property_sets
