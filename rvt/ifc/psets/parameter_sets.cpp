/*
 * Turns the parameter fields of a decoded element into named property sets and attaches sets to
 * exported entities. Most functions read one element's fields and return sets or (set, property)
 * pairs, leaving out what is absent or does not fit. add_named_parameter_sets later places those
 * pairs, checking each against the standard table for the element's class, and add_piece_sets
 * copies the finished sets onto further pieces, so it has to run after the sets it should copy are
 * attached. provide_standard_table_to_recovery works the other way round: it hands table lookups
 * to the recovery and must be called before one runs.
 */
#include "rvt/field_names.hpp"
#include "rvt/ifc/psets/parameter_sets.hpp"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "rvt/ifc/category_map.hpp"
#include "rvt/ifc/mapping/fields.hpp"
#include "rvt/ifc/psets/element_sets.hpp"
#include "rvt/ifc/psets/standard_property_sets.hpp"
#include "rvt/research/partition_schema_mvp/parameter_fields.hpp"
#include "rvt/research/partition_schema_mvp/type_filters.hpp"

namespace rvt::ifc::export_content {

using entities::EntityIndex;
using entities::IfcEntity;
using entities::Property;
using entities::PropertySet;
using entities::PropertyValue;
using standard_property_sets::StandardPropertyKind;

namespace {

// The length in the type has to follow the rows: one row too many does not compile, and one too
// few leaves an entry with id 0 and an empty name at the end.
constexpr std::array<std::pair<std::int64_t, std::string_view>, 57> kCategories{{
    {-2000011, "Walls"},
    {-2000014, "Windows"},
    {-2000023, "Doors"},
    {-2000032, "Floors"},
    {-2000035, "Roofs"},
    {-2000038, "Ceilings"},
    {-2000045, "Lines: <Sketch>"},
    {-2000051, "Lines"},
    {-2000080, "Furniture"},
    {-2000100, "Columns"},
    {-2000120, "Stairs"},
    {-2000123, "Stairs: Supports"},
    {-2000126, "Railings"},
    {-2000151, "Generic Models"},
    {-2000170, "Curtain Panels"},
    {-2000171, "Curtain Wall Mullions"},
    {-2000181, "Walls: Wall Sweeps"},
    {-2000182, "Walls: Reveals"},
    {-2000267, "Assemblies"},
    {-2000919, "Stairs: Runs"},
    {-2000920, "Stairs: Landings"},
    {-2000996, "Shaft Openings"},
    {-2000997, "Walls: Rectangular Straight Wall Opening"},
    {-2001000, "Casework"},
    {-2001040, "Electrical Equipment"},
    {-2001060, "Electrical Fixtures"},
    {-2001100, "Furniture Systems"},
    {-2001120, "Lighting Fixtures"},
    {-2001140, "Mechanical Equipment"},
    {-2001160, "Plumbing Fixtures"},
    {-2001180, "Parking"},
    {-2001263, "Site: Pads"},
    {-2001300, "Structural Foundations"},
    {-2001320, "Structural Framing"},
    {-2001327, "Structural Beam Systems"},
    {-2001330, "Structural Columns"},
    {-2001336, "Structural Trusses"},
    {-2001350, "Specialty Equipment"},
    {-2001354, "Structural Stiffeners"},
    {-2001360, "Planting"},
    {-2001370, "Entourage"},
    {-2001392, "Floors: Slab Edges"},
    {-2003400, "Mass"},
    {-2008000, "Ducts"},
    {-2008010, "Duct Fittings"},
    {-2008013, "Air Terminals"},
    {-2008020, "Flex Ducts"},
    {-2008044, "Pipes"},
    {-2008049, "Pipe Fittings"},
    {-2008087, "Lighting Devices"},
    {-2008099, "Sprinklers"},
    {-2008126, "Cable Tray Fittings"},
    {-2008128, "Conduit Fittings"},
    {-2008130, "Cable Trays"},
    {-2008132, "Conduits"},
    {-2009000, "Structural Rebar"},
    {-2009030, "Structural Connections"},
}};

// Field names that start with this continue as set name, dot, property name;
// named_parameter_properties takes them apart.
constexpr std::string_view kNamedPrefix = field_names::named_parameter_prefix;

// The property a field value makes for a property of that kind, or none
// when the two do not fit. A number that is not finite is no value.
std::optional<PropertyValue> value_for_kind(const InstanceField& f, StandardPropertyKind kind) {
    using K = InstanceField::Kind;
    using SK = StandardPropertyKind;
    // The match is strict and nothing is converted across kinds: an Integer field offered for a
    // Length property gives no value, even though the number could be read as one.
    switch (f.kind) {
    case K::Bool:
        if (kind == SK::Boolean) return PropertyValue::Boolean(f.flag);
        return std::nullopt;
    case K::Text:
        if (kind == SK::Identifier) return PropertyValue::Identifier(f.text);
        if (kind == SK::Label) return PropertyValue::Label(f.text);
        if (kind == SK::Text) return PropertyValue::Text(f.text);
        return std::nullopt;
    case K::Integer: {
        const auto i = mapping::integer_value(f);
        if (!i) return std::nullopt;
        if (kind == SK::Count) return PropertyValue::Count(*i);
        if (kind == SK::Integer) return PropertyValue::Integer(*i);
        return std::nullopt;
    }
    case K::Float: {
        const auto x = mapping::float_value(f);
        if (!x || !std::isfinite(*x)) return std::nullopt;
        if (kind == SK::Length) return PropertyValue::of_real(PropertyValue::Kind::LengthFeet, *x);
        if (kind == SK::PositiveLength) return PropertyValue::of_real(PropertyValue::Kind::PositiveLengthFeet, *x);
        if (kind == SK::ThermalTransmittance) return PropertyValue::of_real(PropertyValue::Kind::ThermalTransmittance, *x);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Lets the element's own value win: the type's fire rating is added only to sets for which this
// finds no pair yet.
bool holds_pair(const std::vector<NamedProperty>& pairs, std::string_view set, std::string_view property) {
    return std::any_of(pairs.begin(), pairs.end(),
                       [&](const NamedProperty& p) { return p.first == set && p.second.name == property; });
}

// A value that is not finite drops only its own property; the rest of the set is still written.
void push_length(PropertySet& set, std::string_view name, double value) {
    if (std::isfinite(value))
        set.properties.push_back({std::string(name), PropertyValue::of_real(PropertyValue::Kind::LengthFeet, value)});
}

// The duct's end elevations, when the recovery read both ends, their
// offsets and the cross-section.
void add_duct_elevations(PropertySet& set, mapping::Fields fields) {
    const auto s = mapping::float_field(fields, field_names::duct_offset_start);
    const auto e = mapping::float_field(fields, field_names::duct_offset_end);
    const auto a = mapping::floats_named<3>(
        fields, {field_names::duct_start_x, field_names::duct_start_y, field_names::duct_start_z});
    const auto b = mapping::floats_named<3>(
        fields, {field_names::duct_end_x, field_names::duct_end_y, field_names::duct_end_z});
    const auto width = mapping::float_field(fields, field_names::curve_width);
    const auto height = mapping::float_field(fields, field_names::curve_height);
    // All six readings are required, although the width takes no part in the arithmetic below.
    if (!s || !e || !a || !b || !width || !height) return;
    const double dx = (*b)[0] - (*a)[0], dy = (*b)[1] - (*a)[1], dz = (*b)[2] - (*a)[2];
    const double horizontal = std::hypot(dx, dy);
    const double length_sq = dx * dx + dy * dy + dz * dz;
    const double length = std::sqrt(length_sq);
    // The negated comparison refuses NaN as well as zero, and a zero length must not reach the
    // division below.
    if (!(length_sq > 0) || !std::isfinite(length)) return;
    // A level duct counts its start as the lower end, so the two ends are still told apart.
    const bool start_lower = (*a)[2] <= (*b)[2];
    const double lower = start_lower ? *s : *e;
    const double upper = start_lower ? *e : *s;
    // Half the section height, projected onto the vertical of an inclined duct. With height 2 and
    // a rise of 3 over a run of 4, the length is 5 and half is 0.8, so a centreline at 10 has its
    // bottom at 9.2 and its top at 10.8.
    const double half = 0.5 * *height * horizontal / length;
    push_length(set, "Start Middle Elevation", *s);
    push_length(set, "End Middle Elevation", *e);
    push_length(set, "Middle Elevation", *s);
    push_length(set, "Lower End Centerline Elevation", lower);
    push_length(set, "Lower End Bottom Elevation", lower - half);
    push_length(set, "Lower End Top Elevation", lower + half);
    push_length(set, "Upper End Centerline Elevation", upper);
    push_length(set, "Upper End Bottom Elevation", upper - half);
    push_length(set, "Upper End Top Elevation", upper + half);
    // Both justifications are constants here and are not read from the element.
    set.properties.push_back({"Horizontal Justification", PropertyValue::Identifier("Center")});
    set.properties.push_back({"Vertical Justification", PropertyValue::Identifier("Middle")});
    // A vertical duct has no run to divide by and so gets no slope. Otherwise the slope is rise
    // over run, not an angle: 3 over 4 gives 0.75.
    if (horizontal > 1e-6) {
        const double slope = std::abs(dz) / horizontal;
        if (std::isfinite(slope)) set.properties.push_back({"Slope", PropertyValue::of_real(PropertyValue::Kind::Ratio, slope)});
    }
}

// The category name Revit shows for a built-in category id, when known.
std::optional<std::string_view> builtin_category_name(std::int64_t id) {
    for (const auto& [k, name] : kCategories)
        if (k == id) return name;
    return std::nullopt;
}

}  // namespace

std::vector<PropertySet> serial_number_property_sets(const DecodedElement& e) {
    const auto serial = mapping::text_field(mapping::fields_of(e), field_names::serial_number);
    if (!serial || serial->empty()) return {};
    return {PropertySet{"Pset_ManufacturerOccurrence", {{"SerialNumber", PropertyValue::Identifier(std::string(*serial))}}}};
}

std::vector<PropertySet> revit_parameter_property_sets(const DecodedElement& e) {
    const mapping::Fields fields = mapping::fields_of(e);
    std::vector<PropertySet> out;
    PropertySet other{"Other", {}};
    // The first category id with a known name wins; unreadable and unknown ids are passed over and
    // the search goes on.
    for (const auto& [n, v] : fields) {
        if (n != field_names::builtinCategory || v.kind != InstanceField::Kind::Integer) continue;
        const auto id = mapping::integer_value(v);
        if (!id) continue;
        if (const auto name = builtin_category_name(*id)) {
            other.properties.push_back({"Category", PropertyValue::Label(std::string(*name))});
            break;
        }
    }
    // The family is looked up only when there is a type name, so a family alone writes nothing.
    // Family "A" with type "B" gives "A: B" as the combined label.
    if (const auto type = mapping::text_field(fields, field_names::type_name)) {
        if (const auto family = mapping::text_field(fields, field_names::family_name)) {
            other.properties.push_back({"Family", PropertyValue::Label(std::string(*family))});
            other.properties.push_back({"Family and Type", PropertyValue::Label(fmt::format("{}: {}", *family, *type))});
        }
        other.properties.push_back({"Type", PropertyValue::Label(std::string(*type))});
    }
    if (const auto type_id = mapping::id_field(fields, field_names::type_id))
        other.properties.push_back({"Type Id", PropertyValue::Label(fmt::format("{}", *type_id))});
    // The set is moved away here, so nothing may be added to it after this line.
    if (!other.properties.empty()) out.push_back(std::move(other));
    if (const auto phase = mapping::text_field(fields, field_names::phase_created))
        out.push_back(PropertySet{"Phasing", {{"Phase Created", PropertyValue::Label(std::string(*phase))}}});
    return out;
}

std::optional<PropertySet> level_parameter_property_set(const DecodedElement& e, std::string_view ifc_class) {
    // These classes get no "Constraints" set, whatever level fields they carry.
    if (ifc_class == "IFCCABLECARRIERSEGMENT" || ifc_class == "IFCCABLECARRIERFITTING") return std::nullopt;
    if (e.class_name == "Gutter" || e.class_name == "FurnitureSystem") return std::nullopt;
    const mapping::Fields fields = mapping::fields_of(e);
    const bool beam_or_member = ifc_class == "IFCBEAM" || ifc_class == "IFCMEMBER";

    std::string level;
    bool from_list = false;
    // The element's own level parameter comes first. Only beams and members may fall back to a
    // reference level; other classes without their own value get no set.
    if (const auto own = mapping::text_field(fields, field_names::level_parameter)) {
        level = std::string(*own);
        from_list = mapping::bool_field(fields, field_names::level_parameter_from_list) == true;
    } else if (beam_or_member) {
        auto reference = mapping::text_field(fields, field_names::reference_level_from_list);
        if (!reference) reference = mapping::text_field(fields, field_names::reference_level);
        if (!reference) return std::nullopt;
        level = std::string(*reference);
        // Both fallbacks count as coming from the list, which gives a member the label "Reference
        // Level" below.
        from_list = true;
    } else {
        return std::nullopt;
    }

    PropertySet set{"Constraints", {}};
    auto label = [&](std::string_view name, std::string text) {
        set.properties.push_back({std::string(name), PropertyValue::Label(std::move(text))});
    };
    if (ifc_class == "IFCBEAM" || ifc_class == "IFCDUCTSEGMENT" || ifc_class == "IFCPIPESEGMENT") {
        label("Reference Level", level);
    } else if (ifc_class == "IFCMEMBER") {
        // Only members look at from_list; for the other classes the label depends on the class
        // alone.
        label(from_list ? "Reference Level" : "Level", level);
    } else if (ifc_class == "IFCWALL" || ifc_class == "IFCCURTAINWALL") {
        label("Base Constraint", level);
    } else if (ifc_class == "IFCROOF" || ifc_class == "IFCSTAIR" || ifc_class == "IFCRAILING") {
        label("Base Level", level);
    } else if (ifc_class == "IFCCOLUMN") {
        // Columns show the same level under two labels.
        label("Base Level", level);
        label("Level", level);
    } else {
        label("Level", level);
    }
    // The top level is an extra beside the base level: without a base level the function has
    // already returned. For a wall whose top is "L2" the text becomes "Up to level: L2".
    if (const auto top = mapping::text_field(fields, field_names::top_level_parameter)) {
        if (ifc_class == "IFCSTAIR") label("Top Level", std::string(*top));
        else if (ifc_class == "IFCWALL" || ifc_class == "IFCCURTAINWALL") label("Top Constraint", fmt::format("Up to level: {}", *top));
    }
    // The elevations join the level's set, so a duct without a level parameter gets none of them.
    if (ifc_class == "IFCDUCTSEGMENT") add_duct_elevations(set, fields);
    return set;
}

std::vector<NamedProperty> named_parameter_properties(const DecodedElement& e) {
    std::vector<NamedProperty> out;
    for (const auto& [name, value] : e.fields) {
        if (!name.starts_with(kNamedPrefix)) continue;
        const std::string_view label = std::string_view(name).substr(kNamedPrefix.size());
        // The split is at the first dot, so later dots stay in the property name: "S.a.b" gives
        // set "S" and property "a.b". A name without a dot is skipped.
        const auto dot = label.find('.');
        if (dot == std::string_view::npos) continue;
        const std::string_view set_name = label.substr(0, dot);
        const std::string_view property = label.substr(dot + 1);
        // IsExternal is written through add_is_external, so it is kept out of these pairs.
        if (property == "IsExternal") continue;
        const auto* row = standard_property_sets::standard_set(set_name);
        if (!row) continue;
        // The table decides the kind, and a property the set does not list is skipped rather than
        // written untyped.
        const auto kind = row->property_kind(property);
        if (!kind) continue;
        if (auto v = value_for_kind(value, *kind))
            out.emplace_back(std::string(set_name), Property{std::string(property), std::move(*v)});
    }

    // The type's fire rating, for every standard set that labels one; the
    // element's own value for a set stays.
    std::optional<std::string_view> rating;
    // Only a non-empty text counts. The rating is a view into the element's field, so it holds
    // only as long as the element does.
    for (const auto& [name, value] : e.fields)
        if (name == "m_type_parameter:Fire Rating" && value.kind == InstanceField::Kind::Text && !value.text.empty()) {
            rating = value.text;
            break;
        }
    if (rating) {
        // This offers the rating to sets that may not suit the element at all;
        // add_named_parameter_sets later drops those that do not apply to its class.
        for (const auto& row : standard_property_sets::all_sets()) {
            if (holds_pair(out, row.name, "FireRating")) continue;
            // A set without a "FireRating" has no kind, compares unequal to Label and is skipped.
            if (row.property_kind("FireRating") == StandardPropertyKind::Label)
                out.emplace_back(std::string(row.name), Property{"FireRating", PropertyValue::Label(std::string(*rating))});
        }
    }
    return out;
}

void add_named_parameter_sets(std::vector<IfcEntity>& entities,
                              std::vector<std::pair<EntityIndex, std::vector<NamedProperty>>> pending) {
    std::map<std::pair<EntityIndex, std::string>, EntityIndex> index;
    // try_emplace keeps the first entity for each element and set name, so when there are several
    // sets of one name the earliest receives the properties.
    for (EntityIndex i = 0; i < entities.size(); ++i)
        if (const auto* ps = entities[i].as<entities::ElementPropertySet>()) index.try_emplace({ps->element, ps->set.name}, i);

    for (auto& [owner, pairs] : pending) {
        // Owners beyond the list, or entities that are not elements, lose their pairs without a
        // message.
        if (owner >= entities.size()) continue;
        const auto* element = entities[owner].as<entities::Element>();
        if (!element) continue;
        // The class and predefined type are copied because the push_back below can move the
        // entities and leave the element pointer dangling; predefined is a view of the local copy
        // for the same reason.
        const std::string ifc_class = element->class_name;
        std::optional<std::string_view> predefined;
        const std::optional<std::string> predefined_copy = element->predefined_type;
        if (predefined_copy) predefined = *predefined_copy;
        for (auto& [set_name, property] : pairs) {
            const auto* row = standard_property_sets::standard_set(set_name);
            if (!row || !row->applies_to(ifc_class, predefined)) continue;
            const auto it = index.find({owner, set_name});
            // An existing set is extended in place, and set_property replaces a property of the
            // same name, so the value from the parameters wins over the earlier one.
            if (it != index.end()) {
                if (auto* ps = std::get_if<entities::ElementPropertySet>(&entities[it->second].value))
                    set_property(ps->set, std::move(property));
                continue;
            }
            // The index is noted before the push, while the size still equals the position the new
            // entity will take. A second pair for the same new set then finds it: two pairs for
            // one set give one entity with two properties.
            index.emplace(std::pair{owner, set_name}, entities.size());
            entities.push_back(IfcEntity{entities::ElementPropertySet{PropertySet{set_name, {std::move(property)}}, owner}});
        }
    }
}

void provide_standard_table_to_recovery() {
    // The first callback gives the kind of a property in a set, the second lists the set names,
    // and the third tells whether a bare name is typed in any set.
    research::partition_schema_mvp::parameters::provide_standard_table(
        {[](std::string_view set, std::string_view property) -> std::optional<std::uint8_t> {
             const auto* row = standard_property_sets::standard_set(set);
             if (!row) return std::nullopt;
             const auto kind = row->property_kind(property);
             if (!kind) return std::nullopt;
             // The kind travels as the enumerator's numeric value, so renumbering
             // StandardPropertyKind changes what the recovery receives.
             return static_cast<std::uint8_t>(*kind);
         },
         [] {
             std::vector<std::string> names;
             for (const auto& row : standard_property_sets::all_sets()) names.emplace_back(row.name);
             return names;
         },
         [](std::string_view property) {
             // Every typed property name of the table, sorted once: a
             // recovery asks this of each bare parameter name it reads.
             static const std::vector<std::string_view> typed = [] {
                 std::vector<std::string_view> out;
                 for (const auto& row : standard_property_sets::all_sets())
                     row.for_each_property([&](const standard_property_sets::TypedProperty& p) { out.push_back(p.name); });
                 // Sorting has to come first: unique drops only neighbouring duplicates, and the
                 // binary search needs sorted names.
                 std::sort(out.begin(), out.end());
                 out.erase(std::unique(out.begin(), out.end()), out.end());
                 return out;
             }();
             return std::binary_search(typed.begin(), typed.end(), property);
         }});
    research::partition_schema_mvp::types::provide_export_class_lookup(
        [](std::string_view value, std::string_view category) -> std::optional<std::string> {
            const auto entry = category_map::lookup_export_override_for(value, category);
            if (!entry) return std::nullopt;
            // The class name is copied into a string, so the result does not depend on how long
            // the entry lives.
            return std::string(entry->ifc_class);
        });
}

void add_piece_sets(std::vector<IfcEntity>& entities, std::vector<PieceRecord> records) {
    // Maps each element to the positions of its property sets, so that each record need not scan
    // the whole list.
    absl::flat_hash_map<EntityIndex, std::vector<EntityIndex>> owners;
    for (EntityIndex i = 0; i < entities.size(); ++i)
        if (const auto* ps = entities[i].as<entities::ElementPropertySet>()) owners[ps->element].push_back(i);

    for (const auto& r : records) {
        // The sets are copied by value before anything is appended, since appending can move the
        // entities and invalidate pointers into them.
        std::vector<PropertySet> copies;
        if (const auto it = owners.find(r.element); it != owners.end())
            for (const EntityIndex i : it->second)
                if (const auto* ps = entities[i].as<entities::ElementPropertySet>()) copies.push_back(ps->set);
        // An empty or reversed range adds nothing. A range from 5 to 8 with two sets adds six
        // entities.
        if (copies.empty() || r.first >= r.end) continue;
        for (EntityIndex piece = r.first; piece < r.end; ++piece) {
            for (const auto& set : copies) {
                // The new position is recorded as well, so a later record whose element is one of
                // these pieces passes these copies on.
                owners[piece].push_back(entities.size());
                entities.push_back(IfcEntity{entities::ElementPropertySet{set, piece}});
            }
        }
    }
}

}  // namespace rvt::ifc::export_content
