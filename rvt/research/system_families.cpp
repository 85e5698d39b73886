/*
 * Works out which element types are built of layers and appends family names to elements that have
 * a type name but no family name. The evidence is gathered in full before anything is written: the
 * elements' own fields come first, and only types still undecided go to the file scans. The
 * resulting set of type ids, together with the element's class, decides the name, which is then
 * adapted to the file's locale. A failed scan is silent and merely leaves the set smaller.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/system_families.hpp"

#include <set>

#include "rvt/basic_file_info.hpp"
#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_compound_structure.hpp"
#include "rvt/research/partition_type_records.hpp"

namespace rvt::research::system_families {

namespace {

using Kind = InstanceField::Kind;

constexpr std::int64_t kMaterialsCategory = -2000700;

bool has_named(const DecodedElement& e, std::string_view name) {
    for (const auto& [n, v] : e.fields)
        if (n == name) return true;
    return false;
}

// The type id of the first "m_type_id" element reference.
std::optional<std::uint32_t> type_id(const DecodedElement& e) {
    for (const auto& [n, v] : e.fields)
        if (n == field_names::type_id && v.kind == Kind::Reference) return v.reference_id();
    return std::nullopt;
}

// These are the classes whose plain name in kRows is empty. Only for them does the layer question
// change the answer, so a new row with an empty plain name belongs here too, or its types are
// never scanned.
bool may_lack_layers(std::string_view c) { return c == "Wall" || c == "Roof" || c == "Ceiling" || c == "CurtainWallPanel"; }

// The types whose layers the file holds, of the candidates whose instances
// carry none: the element table's ids are the possible decks, and, up to
// 2023, the possible materials too.
void add_scanned_layers(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& candidates,
                        std::set<std::uint32_t>& layered) {
    if (candidates.empty() || release < 2008 || release > 2027) return;
    const auto records = elem_table::parse_records(file);
    if (!records) return;
    const auto& declared = elem_table::declared_ids(*records);
    std::set<std::uint32_t> materials;
    // For 2023 every declared id may be a material; for 2024 only the ids found by the type record
    // scan may. If that scan fails, materials stays empty and the layer scan still runs.
    if (release <= 2023) {
        materials = declared;
    } else if (const auto types = partition_type_records::scan_type_records(file, release, kMaterialsCategory, declared)) {
        for (const auto& t : *types) materials.insert(t.element_id);
    }
    const auto found = partition_compound_structure::scan_type_layers(file, release, candidates, materials, declared);
    if (!found) return;
    for (const auto& [id, layers] : *found)
        if (!layers.empty()) layered.insert(id);
}

}  // namespace

std::optional<std::string_view> system_family(std::string_view c, bool layered) {
    struct Row {
        std::string_view cls, plain, layered;
    };
    static constexpr Row kRows[] = {
        {"Wall", "", "Basic Wall"},          {"Roof", "", "Basic Roof"},
        {"Ceiling", "", "Compound Ceiling"}, {"CurtainWallPanel", "", "Basic Wall"},
        {"Floor", "Floor", "Floor"},         {"Pipe", "Pipe Types", "Pipe Types"},
        {"Ramp", "Ramp", "Ramp"},            {"Railing", "Railing", "Railing"},
        {"SlabEdge", "Slab Edge", "Slab Edge"}, {"BuildingPad", "Pad", "Pad"},
        {"CurtainWall", "Curtain Wall", "Curtain Wall"},
    };
    for (const auto& r : kRows) {
        if (r.cls != c) continue;
        // Wall without layers meets an empty cell and so gets no name, while Floor gives Floor
        // either way.
        const std::string_view v = layered ? r.layered : r.plain;
        if (v.empty()) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

// The result may be a view of the family argument, so that text must outlive it. The match on PTB
// is exact.
std::string_view localized_system_family(std::string_view family, const std::optional<std::string>& locale) {
    if (!locale || *locale != "PTB") return family;
    if (family == "Basic Wall") return "Parede b\xC3\xA1sica";
    if (family == "Basic Roof") return "Telhado b\xC3\xA1sico";
    if (family == "Floor") return "Piso";
    return family;
}

void attach_system_family_names(RevitFile& file, std::uint32_t release,
                                std::span<std::vector<DecodedElement>* const> groups) {
    std::set<std::uint32_t> layered;
    for (const auto* group : groups)
        for (const auto& e : *group) {
            const auto t = type_id(e);
            if (t && (has_named(e, field_names::roof_type_thickness) ||
                      has_named(e, field_names::wall_layers) || has_named(e, field_names::slab_layers)))
                layered.insert(*t);
        }
    // Needs a pass of its own: a later group may still show a type to be layered that a wall in an
    // earlier group left open.
    std::set<std::uint32_t> candidates;
    for (const auto* group : groups)
        for (const auto& e : *group)
            if (const auto t = type_id(e); t && may_lack_layers(e.class_name) && !layered.contains(*t)) candidates.insert(*t);
    add_scanned_layers(file, release, candidates, layered);

    std::optional<std::string> locale;
    if (auto info = file.basic_file_info()) locale = info->locale;

    for (auto* group : groups)
        for (auto& e : *group) {
            // Also makes a repeated call add nothing, since elements named the first time already
            // have a family name.
            if (!has_named(e, field_names::type_name) || has_named(e, field_names::family_name)) continue;
            const auto t = type_id(e);
            // An element without a type id counts as not layered: a Wall then gets no name, a
            // Floor still does.
            auto family = system_family(e.class_name, t && layered.contains(*t));
            if (!family && e.class_name == "StructuralFoundation") {
                for (const auto& [n, v] : e.fields)
                    if (n == field_names::revit_class && v.kind == Kind::Text && v.text == "Floor")
                        family = "Floor";
            }
            if (!family) continue;
            e.fields.emplace_back(
                field_names::family_name,
                InstanceField::text_value(std::string(localized_system_family(*family, locale))));
            e.fields.emplace_back(field_names::family_name_source,
                                  InstanceField::text_value("system_family_by_category"));
        }
}

}  // namespace rvt::research::system_families
