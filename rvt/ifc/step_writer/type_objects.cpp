/*
 * Turns the elements of a model into the type objects a STEP file writes, and supplies the name,
 * tag and enumeration helpers that go with them. type_objects walks model.entities twice: the
 * first pass groups elements that share a type, the second makes one space type for each named
 * space. Both passes skip the indexes that fold_body_pieces reports as folded, and occurrences are
 * recorded as indexes into model.entities, so results fit only the model they came from.
 * type_class decides which classes take part in the first pass, and merge_sets layers property
 * sets so that values already present win.
 */
#include "rvt/ifc/step_writer/type_objects.hpp"

#include <array>
#include <map>
#include <tuple>

#include <fmt/format.h>

#include "rvt/ifc/step_writer/placements.hpp"
#include "support/number.hpp"
#include "support/text.hpp"

namespace rvt::ifc::step_writer {

using entities::Element;
using entities::PropertySet;
using entities::PropertyValue;
using Kind = entities::PropertyValue::Kind;
using support::text::equals_ignore_ascii_case;

namespace {

// Compared with == against an upper-cased class name, so entries must be upper case. The array
// size must equal the number of entries, since a spare slot would be an empty string and match an
// empty class name.
constexpr std::array<std::string_view, 30> kPlainTyped = {
    "IFCWALL", "IFCSLAB", "IFCBEAM", "IFCRAMP", "IFCROOF", "IFCPLATE", "IFCSTAIR", "IFCALARM",
    "IFCCOLUMN", "IFCMEMBER", "IFCRAILING", "IFCFOOTING", "IFCCOVERING", "IFCCURTAINWALL", "IFCSTAIRFLIGHT",
    "IFCAIRTERMINAL", "IFCDUCTFITTING", "IFCDUCTSEGMENT", "IFCPIPEFITTING", "IFCPIPESEGMENT", "IFCSOLARDEVICE",
    "IFCLIGHTFIXTURE", "IFCSHADINGDEVICE", "IFCWASTETERMINAL", "IFCSANITARYTERMINAL", "IFCTRANSPORTELEMENT",
    "IFCELECTRICAPPLIANCE", "IFCGEOGRAPHICELEMENT", "IFCBUILDINGELEMENTPROXY", "IFCFIRESUPPRESSIONTERMINAL",
};

constexpr std::array<std::string_view, 14> kLeftOut = {
    "IfcDoor", "IfcRoof", "IfcSlab", "IfcWall", "IfcBeam", "IfcStair", "IfcPlate", "IfcWindow", "IfcMember",
    "IfcColumn", "IfcRailing", "IfcCovering", "IfcFurniture", "IfcStairFlight",
};

// (class text, trailing attribute text) of a typed class, given K.
std::optional<std::pair<std::string, std::string>> type_class(const std::string& upper, const std::string& k) {
    // The enumeration token is not the last attribute here: IFCDOOR with k ".GATE." gives
    // "IFCDOORTYPE" and ".GATE.,.NOTDEFINED.,$,$".
    if (upper == "IFCDOOR" || upper == "IFCWINDOW") return std::pair{upper + "TYPE", k + ",.NOTDEFINED.,$,$"};
    if (upper == "IFCSPACE") return std::pair{upper + "TYPE", k + ",$"};
    if (upper == "IFCFURNITURE") return std::pair{upper + "TYPE", ".NOTDEFINED.," + k};
    // k is ignored, so flow segments that differ only in predefined type get equal texts and can
    // share one type object.
    if (upper == "IFCFLOWSEGMENT") return std::pair{std::string("IFCPIPESEGMENTTYPE"), std::string(".GUTTER.")};
    for (const auto c : kPlainTyped) {
        if (upper == c) return std::pair{upper + "TYPE", k};
    }
    // No type class exists for this name; type_objects then skips the element.
    return std::nullopt;
}

bool has_property(const PropertySet* set, std::string_view name) {
    if (!set) return false;
    for (const auto& p : set->properties) {
        if (p.name == name) return true;
    }
    return false;
}

// The first property of that name holding a Text of non-blank trimmed text.
const std::string* first_nonblank_text(const PropertySet* set, std::string_view name) {
    if (!set) return nullptr;
    for (const auto& p : set->properties) {
        if (p.name == name && p.value.kind == Kind::Text && !support::text::trim(p.value.text).empty()) {
            return &p.value.text;
        }
    }
    return nullptr;
}

// Appends sets, merging a set of a name already present property by property.
void merge_sets(std::vector<PropertySet>& into, const std::vector<PropertySet>& from) {
    for (const auto& set : from) {
        // The iterator is used only when nothing was pushed in this round, because push_back on
        // the vector may invalidate it.
        auto it = std::ranges::find_if(into, [&](const PropertySet& s) { return s.name == set.name; });
        if (it == into.end()) {
            into.push_back(set);
            continue;
        }
        for (const auto& p : set.properties) {
            // An existing property keeps its value whatever the incoming one holds, so the order
            // of merge_sets calls sets the precedence.
            if (!has_property(&*it, p.name)) it->properties.push_back(p);
        }
    }
}

}  // namespace

std::optional<std::uint32_t> element_id_of(const std::optional<std::string>& tag) {
    if (!tag) return std::nullopt;
    std::string_view t = *tag;
    // Only one sign is removed: "+123" passes, while "++123" fails the digit check below.
    if (t.starts_with('+')) t.remove_prefix(1);
    // The emptiness test is needed because all_of is true for an empty range, which a lone "+"
    // leaves behind.
    if (t.empty() || !std::ranges::all_of(t, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    const auto v = support::number::parse_u64(t);
    // 4294967295 is the largest id accepted; without this check the cast would keep just the low
    // 32 bits of a larger one.
    if (!v || *v > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

// Blank text counts as a match here, unlike in first_nonblank_text. The pointer refers into the
// set and lasts only while its properties stay unchanged.
const std::string* first_text(const PropertySet* set, std::string_view name) {
    if (!set) return nullptr;
    for (const auto& p : set->properties) {
        if (p.name == name && p.value.kind == Kind::Text) return &p.value.text;
    }
    return nullptr;
}

// " t1_a " becomes "T1_A", while "solid wall" gives nothing because of the inner space. The token
// carries no enclosing dots; type_objects adds them.
std::optional<std::string> step_enum_token(std::string_view text) {
    const std::string token = support::text::to_ascii_upper(support::text::trim(text));
    if (token.empty() || token[0] < 'A' || token[0] > 'Z') return std::nullopt;
    for (const char c : token) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return std::nullopt;
    }
    return token;
}

bool predefined_type_left_out(std::string_view class_name, std::optional<std::uint32_t> release_year) {
    // An unknown release year is treated like one before 2027: nothing is left out.
    if (!release_year || *release_year < 2027) return false;
    return std::ranges::any_of(kLeftOut, [&](std::string_view c) { return equals_ignore_ascii_case(c, class_name); });
}

std::pair<std::string, std::optional<std::string>> written_names(std::string_view class_name, const std::string& name,
                                                                 const std::optional<std::string>& tag,
                                                                 const PropertySet* set) {
    // Products other than spaces keep their name and get no long name.
    if (!equals_ignore_ascii_case(class_name, "IFCSPACE")) return {name, std::nullopt};
    // The first RoomNumber and RoomName properties decide; later ones of the
    // same name do not stand in for a blank first one.
    auto first_named = [&](std::string_view n) -> const entities::Property* {
        if (!set) return nullptr;
        for (const auto& p : set->properties) {
            if (p.name == n) return &p;
        }
        return nullptr;
    };
    auto usable = [](const entities::Property* p) {
        return p && p->value.kind == Kind::Text && !support::text::trim(p->value.text).empty();
    };
    const auto* number = first_named("RoomNumber");
    const auto* room_name = first_named("RoomName");
    std::optional<std::string> long_name;
    if (usable(room_name)) long_name = room_name->value.text;
    if (usable(number)) return {number->value.text, long_name};
    if (tag) {
        // This search covers all RoomName properties, while long_name looks at the first alone. A
        // blank first RoomName followed by "Lab" with tag 55 gives the name "Lab:55" and no long
        // name.
        if (const auto* any_name = first_nonblank_text(set, "RoomName")) return {fmt::format("{}:{}", *any_name, *tag), long_name};
    }
    return {name, long_name};
}

std::pair<std::vector<TypeObject>, std::vector<TypeObject>> type_objects(const IfcModel& model) {
    const auto folded = fold_body_pieces(model).folded;
    // Collected before the main loop, since a property set entity may come after the element it
    // belongs to.
    std::map<entities::EntityIndex, std::string> category;
    for (const auto& entity : model.entities) {
        const auto* ps = entity.as<entities::ElementPropertySet>();
        if (!ps || ps->set.name != "Other") continue;
        for (const auto& p : ps->set.properties) {
            if (p.name != "Category") continue;
            if (p.value.kind == Kind::Label) category[ps->element] = p.value.text;
            // The first Category in a set settles it, even when its value is not a Label and
            // nothing is stored.
            break;
        }
    }
    std::vector<TypeObject> types;
    // Maps to an index rather than a pointer, since types reallocates as it grows. One type id can
    // yield several type objects: walls of type 500 with tokens SOLIDWALL and NOTDEFINED differ in
    // the trailing text, so they get two.
    std::map<std::tuple<std::uint32_t, std::string, std::string, std::optional<std::string>>, std::size_t> by_key;
    for (std::size_t i = 0; i < model.entities.size(); ++i) {
        const auto* e = model.entities[i].as<Element>();
        if (!e || folded.contains(i)) continue;
        const PropertySet* set = e->property_set ? &*e->property_set : nullptr;
        const std::string upper = support::text::to_ascii_upper(e->class_name);
        if (upper != "IFCMEMBER" && has_property(set, "MultistoryCopyOf")) continue;
        const auto element_id = element_id_of(e->tag);
        if (!element_id) continue;
        const auto type_id = model.element_type_ids.find(*element_id);
        if (type_id == model.element_type_ids.end()) continue;
        const std::string* family = first_text(set, "FamilyName");
        const std::string* type_name = first_text(set, "TypeName");
        if (!family || !type_name) continue;
        // A missing or unusable predefined type becomes NOTDEFINED instead of excluding the
        // element.
        const std::string token =
            (e->predefined_type ? step_enum_token(*e->predefined_type) : std::nullopt).value_or("NOTDEFINED");
        const auto cls = type_class(upper, fmt::format(".{}.", token));
        if (!cls) continue;
        std::optional<std::string> own;
        // Occurrences without an entry here leave own empty; empty values compare equal, so they
        // still group together.
        if (const auto g = model.global_ids.type_by_occurrence.find(*element_id);
            g != model.global_ids.type_by_occurrence.end()) {
            own = g->second;
        }
        auto key = std::tuple{type_id->second, cls->first, cls->second, own};
        if (const auto found = by_key.find(key); found != by_key.end()) {
            TypeObject& t = types[found->second];
            t.occurrences.push_back(i);
            // Occurrences 812 and then 640 leave 640, independent of entity order.
            t.lowest_occurrence_tag = std::min(t.lowest_occurrence_tag, *element_id);
            continue;
        }
        TypeObject t;
        t.class_text = cls->first;
        t.name_text = cls->first == "IFCSPACETYPE" ? *type_name : fmt::format("{}:{}", *family, *type_name);
        t.tag_text = fmt::format("{}", type_id->second);
        PropertySet other{"Other", {}};
        // Category comes from the occurrence that creates the type object; later ones add only
        // their index and tag.
        if (const auto c = category.find(i); c != category.end()) {
            other.properties.push_back({"Category", PropertyValue::Label(c->second)});
        }
        other.properties.push_back({"Family Name", PropertyValue::Text(*family)});
        t.property_sets.push_back(std::move(other));
        t.property_sets.push_back({"Identity Data", {{"Type Name", PropertyValue::Text(*type_name)}}});
        // The sets built above go in first, so their Category, Family Name and Type Name survive
        // merging. Sets of the type come next and take precedence over the common sets, which are
        // also chosen by class text such as "IFCWALLTYPE".
        if (const auto s = model.type_property_sets.find(type_id->second); s != model.type_property_sets.end()) {
            merge_sets(t.property_sets, s->second);
        }
        if (const auto s = model.type_common_sets.find(type_id->second); s != model.type_common_sets.end()) {
            if (const auto c = s->second.find(cls->first); c != s->second.end()) merge_sets(t.property_sets, c->second);
        }
        t.occurrences.push_back(i);
        t.trailing_attributes = cls->second;
        t.predefined_type_token = token;
        t.own_global_id = own;
        t.type_id = type_id->second;
        t.lowest_occurrence_tag = *element_id;
        // Must run before the push_back, while types.size() is still the index the new object will
        // get.
        by_key.emplace(std::move(key), types.size());
        types.push_back(std::move(t));
    }
    // Spaces are not grouped here and need neither a numeric tag nor a type id, so a space can
    // appear in both lists.
    std::vector<TypeObject> spaces;
    for (std::size_t i = 0; i < model.entities.size(); ++i) {
        const auto* e = model.entities[i].as<Element>();
        if (!e || !e->tag || folded.contains(i) || !equals_ignore_ascii_case(e->class_name, "IFCSPACE")) continue;
        const PropertySet* set = e->property_set ? &*e->property_set : nullptr;
        const std::string* room_name = first_nonblank_text(set, "RoomName");
        if (!room_name) continue;
        const std::string* number = first_nonblank_text(set, "RoomNumber");
        // RoomName "Office", RoomNumber "101" and tag "5021" give "Office 101:5021"; without a
        // number it is "Office:5021".
        const std::string space_name = number ? fmt::format("{} {}", *room_name, *number) : *room_name;
        TypeObject t;
        t.class_text = "IFCSPACETYPE";
        t.name_text = fmt::format("{}:{}", space_name, *e->tag);
        // The tag is copied as text, not parsed. type_id and lowest_occurrence_tag keep their
        // defaults, 0 and 0xFFFFFFFF, and the property sets stay empty.
        t.tag_text = *e->tag;
        t.occurrences.push_back(i);
        spaces.push_back(std::move(t));
    }
    return {std::move(types), std::move(spaces)};
}

}  // namespace rvt::ifc::step_writer
