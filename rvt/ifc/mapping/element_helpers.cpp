/*
 * Answers separate questions about one decoded element from its class name, its fields and its
 * geometry properties. The functions share no state and need no order of calls. Where data is
 * missing or does not fit, they give false, an empty optional or a shorter result instead of an
 * error.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/mapping/element_helpers.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "rvt/ifc/mapping/field_readers.hpp"
#include "rvt/ifc/mapping/fields.hpp"
#include "rvt/typed_views.hpp"

namespace rvt::ifc::mapping {

bool is_distribution_element(std::string_view c) {
    constexpr std::array<std::string_view, 11> kNames{
        "IFCALARM",         "IFCDUCTSEGMENT",      "IFCDUCTFITTING",      "IFCPIPESEGMENT",
        "IFCPIPEFITTING",   "IFCAIRTERMINAL",      "IFCLIGHTFIXTURE",     "IFCWASTETERMINAL",
        "IFCSANITARYTERMINAL", "IFCELECTRICAPPLIANCE", "IFCFIRESUPPRESSIONTERMINAL"};
    // The prefix covers every class that begins with IFCFLOW, so the table needs only the other
    // names. The comparison is case-sensitive and expects upper case.
    if (c.size() > 6 && c.starts_with("IFCFLOW")) return true;
    for (const auto n : kNames)
        if (c == n) return true;
    return false;
}

bool level_slab(std::string_view ifc_class, const DecodedElement& e, const entities::Extrusion* extrusion, bool has_solid,
                const entities::PropertySet* geometry_set) {
    if (ifc_class != "IFCSLAB") return false;
    const Fields fields = fields_of(e);
    if (e.class_name == "Ceiling") return false;
    if (geometry_set) {
        for (const auto& p : geometry_set->properties) {
            // The first text property named BodySource decides. Any value but the landing slab
            // ends the search and leaves the answer to the layer test below.
            if (p.name != "BodySource" || p.value.kind != entities::PropertyValue::Kind::Text) continue;
            if (p.value.text == "partition_landing_slab") return true;
            break;
        }
    }
    // The layer test compares against an extrusion depth, so it needs an extrusion and no solid
    // body in its place.
    if (!extrusion || has_solid) return false;
    const auto layers = element_layers_from_fields(fields);
    if (!layers || !layers->stacked || layers->bands.empty()) return false;
    double sum = 0.0;
    for (const auto& b : layers->bands) sum += b.width;
    // A slab counts as level when its stacked bands fill the extrusion depth: 0.1 and 0.05 match a
    // depth of 0.15, but not 0.16.
    return std::abs(sum - extrusion->depth) <= 0.001;
}

std::optional<Storey> storey_from_level(const DecodedElement& e) {
    const auto level = views::Level::from_decoded(e);
    if (level.is_building_story == false) return std::nullopt;
    std::string name;
    // A level without a name is called after its id, such as "Level-42". With neither there is
    // nothing to call the storey, so none is made.
    if (level.name) name = *level.name;
    else if (e.id) name = fmt::format("Level-{}", *e.id);
    else return std::nullopt;
    return Storey{std::move(name), level.elevation.value_or(0.0)};
}

std::optional<category_map::CategoryEntry> ifc_export_override(const DecodedElement& e) {
    const Fields fields = fields_of(e);
    if (fields.empty()) return std::nullopt;
    // The element's class name is its Revit class (its category).
    const std::string_view revit_class = e.class_name;
    // For these two classes a release field of 2024 discards the override. If the field is absent
    // the comparison fails and the override is still read.
    if ((revit_class == "WallSweep" || revit_class == "CurtainWall") &&
        integer_field(fields, field_names::ifc_export_release) == 2024)
        return std::nullopt;
    std::optional<category_map::CategoryEntry> candidate;
    for (const auto& [n, v] : fields) {
        // A text the lookup does not know does not end the search, so a later field of the same
        // name can still supply the override.
        if (n != field_names::ifc_export_as || v.kind != InstanceField::Kind::Text) continue;
        candidate = category_map::lookup_export_override_for(v.text, revit_class);
        if (candidate) break;
    }
    if (!candidate) return std::nullopt;
    // An override to a space is dropped for a class whose own row is already a space, and kept for
    // other classes.
    if (candidate->ifc_class == "IFCSPACE") {
        const auto own = category_map::category_row(revit_class);
        if (own && own->ifc_class == "IFCSPACE") return std::nullopt;
    }
    return candidate;
}

}  // namespace rvt::ifc::mapping

namespace rvt::ifc::mapping {

// A property stays if its name is in the fixed list or if the element has a type parameter field
// of that name. Kept properties stay in their order, and the set keeps its name even when it ends
// up empty.
entities::PropertySet identity_property_set(const entities::PropertySet& set, const DecodedElement& e) {
    constexpr std::array<std::string_view, 10> kKept{"RoomName",     "TypeName",   "ElementId",     "RoomNumber",
                                                     "RevitClass",   "FamilyName", "SourceStream",  "LevelElementId",
                                                     "LevelBindSource", "FamilyNameSource"};
    constexpr std::string_view kTypeParameter = field_names::type_parameter_prefix;
    entities::PropertySet out{set.name, {}};
    for (const auto& p : set.properties) {
        bool keep = false;
        for (const auto k : kKept) keep = keep || p.name == k;
        // The field name must be the prefix followed by exactly the property's name; a partial
        // match does not keep it.
        for (const auto& [n, v] : e.fields)
            keep = keep || (n.size() >= kTypeParameter.size() && n.starts_with(kTypeParameter) &&
                             std::string_view(n).substr(kTypeParameter.size()) == p.name);
        if (keep) out.properties.push_back(p);
    }
    return out;
}

std::vector<TaggedOutline> indexed_outlines(const DecodedElement& e, std::string_view prefix) {
    const Fields fields = fields_of(e);
    std::vector<TaggedOutline> out;
    // Every outline needs a field of its own, so the field count bounds n.
    for (std::size_t n = 0; n < fields.size(); ++n) {
        // Numbering must have no gap: with 0, 1 and 3 present, the loop stops at 2 and returns two
        // outlines. A list without its tag ends it as well.
        const std::string name = fmt::format("{}_{}", prefix, n);
        const auto* list = list_field(fields, name);
        const auto tag = id_field(fields, name + "_tag");
        if (!list || !tag) break;
        TaggedOutline o{*tag, {}};
        for (const auto& item : *list) {
            const auto xyz = float_list(item, 3);
            // A point that is not three numbers ends the whole read. The outlines finished before
            // it are returned and the one in progress is dropped.
            if (!xyz) return out;
            o.points.push_back({(*xyz)[0], (*xyz)[1], (*xyz)[2]});
        }
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace rvt::ifc::mapping
