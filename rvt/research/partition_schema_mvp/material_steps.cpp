/*
 * Builds Material elements and settles which material names types and instances show. Material
 * elements come either from decoded records or from name candidates that pass a filter. Refinement
 * corrects a map from type to material names by joining three reads: material names, geometry maps
 * by type, and facts by family. The reads are passed in as callables, so the rules stay apart from
 * file access, and a second overload supplies them from the file. The family facts come from
 * family_material_facts, which reduces a family document and the documents nested in it to the
 * materials seen only on hidden forms and whether an unnamed form can show.
 */
#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "rvt/elem_table.hpp"
#include "rvt/field_names.hpp"
#include "rvt/research/native_instance_materials.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/materials.hpp"
#include "support/text.hpp"

namespace rvt::research::partition_schema_mvp::materials {

namespace {

using partition_name_candidates::NameBucket;

std::optional<std::uint32_t> type_of(const DecodedElement& e) {
    return first_ref_id(e.fields, field_names::type_id);
}

// A name candidate that reads as a material's own name, not a path, a file
// name, a schema or a default.
bool material_like(NameBucket bucket, std::string_view name) {
    if (bucket != NameBucket::Material) return false;
    const std::string_view trimmed = support::text::trim(name);
    // The length is counted in bytes after trimming, and both 3 and 48 pass.
    if (trimmed.size() < 3 || trimmed.size() > 48) return false;
    if (trimmed.find_first_of(":/\\.") != std::string_view::npos) return false;
    const std::string lower = support::text::to_ascii_lower(trimmed);
    if (lower.find("schema") != std::string::npos || lower.find("default") != std::string::npos) return false;
    // Only the separate last word is refused: "Wood Material" is turned down here, while
    // "Biomaterial" passes this test.
    if (lower.size() >= 9 && lower.ends_with(" material")) return false;
    // The trimmed text is classified again, so a name needs the Material bucket both as it arrived
    // and on its own.
    return partition_name_candidates::classify_name(trimmed) == NameBucket::Material;
}

}  // namespace

// The result follows ascending id order, since ids is an ordered set. An id without a name yields
// no element; one without an appearance yields an element that lacks colour and transparency.
std::vector<DecodedElement> materials_from_records(const std::set<std::uint32_t>& ids,
                                                   const partition_materials::MaterialNames& names,
                                                   const partition_materials::Appearances& appearances) {
    std::vector<DecodedElement> out;
    for (const auto id : ids) {
        const auto name = names.find(id);
        if (name == names.end()) continue;
        DecodedElement e;
        e.class_name = "Material";
        e.id = id;
        e.provenance = ElementProvenance::partition("partition", 0, "partition_materials", "partition_materials::material_record",
                                                    std::nullopt, 0.9f);
        push(e.fields, field_names::name, InstanceField::text_value(name->second));
        if (const auto look = appearances.find(id); look != appearances.end()) {
            // The mask keeps the low 24 bits, so 0xFF336699 is stored as 0x336699.
            push(e.fields, field_names::color,
                 InstanceField::integer(look->second.colour & 0xFFFFFFu, 4, false));
            push(e.fields, field_names::transparency, float8(look->second.transparency));
        }
        push(e.fields, field_names::source, InstanceField::text_value("partition_materials"));
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<DecodedElement> materials_from_names(const std::set<std::pair<NameBucket, std::string>>& candidates) {
    std::vector<DecodedElement> out;
    for (const auto& [bucket, name] : candidates) {
        if (!material_like(bucket, name)) continue;
        // These elements get no id. The count of names accepted so far serves as offset and end,
        // so refused candidates leave no gaps in the numbering.
        const std::uint64_t n = out.size();
        DecodedElement e;
        e.class_name = "Material";
        e.offset = n;
        e.end = n;
        e.provenance = ElementProvenance::partition("partition", n, "partition_schema_mvp", "partition_schema_mvp::material_name",
                                                    std::nullopt, 0.6f);
        push(e.fields, field_names::name, InstanceField::text_value(name));
        push(e.fields, field_names::source, InstanceField::text_value("partition_schema_mvp"));
        out.push_back(std::move(e));
    }
    return out;
}

// Acts only on elements that already have type materials, so it has to run after the step that
// attaches them. When the type is in the rendered set, the whole list is replaced by the single
// entry kUnnamed. A failed read changes nothing.
void attach_rendered_content_materials(RevitFile& file, std::vector<DecodedElement>& elements,
                                       const native_graph_reads::RecordWalk& walk) {
    native_graph_reads::Ids types;
    for (const auto& e : elements)
        if (has_field(e.fields, field_names::type_material))
            if (const auto t = type_of(e)) types.insert(*t);
    if (types.empty()) return;
    const auto rendered = native_rendered_content::rendered_content_types(file, types, walk);
    if (!rendered || rendered->empty()) return;
    for (auto& e : elements) {
        const auto t = type_of(e);
        if (t && rendered->contains(*t) && has_field(e.fields, field_names::type_material))
            set_type_materials(e, {std::string(kUnnamed)});
    }
}

// Narrows the groups to elements with an id and a type in types before reading anything, so an
// empty selection costs no file access. Any failed read gives an empty result, which a caller
// cannot tell from finding no materials.
ElementMaterialNames instance_parameter_material_names(RevitFile& file, std::uint32_t release,
                                                       const std::set<std::uint32_t>& types,
                                                       std::span<std::vector<DecodedElement>* const> groups,
                                                       const native_graph_reads::RecordWalk& walk) {
    native_graph_reads::Ids wanted;
    for (const auto* group : groups)
        for (const auto& e : *group) {
            if (!e.id) continue;
            const bool typed = std::ranges::any_of(e.fields, [&](const auto& f) {
                return f.first == field_names::type_id && f.second.kind == InstanceField::Kind::Reference &&
                       types.contains(f.second.reference_id());
            });
            if (typed) wanted.insert(*e.id);
        }
    if (wanted.empty()) return {};
    const auto table = elem_table::parse_records(file);
    if (!table) return {};
    const auto names = partition_materials::scan_material_names(file, release, elem_table::declared_ids(*table));
    std::set<std::uint32_t> known;
    for (const auto& [id, name] : names) known.insert(id);
    const auto found = native_instance_materials::instance_parameter_materials(file, wanted, known, walk);
    if (!found) return {};
    ElementMaterialNames out;
    for (const auto& [element, materials] : *found) {
        if (element > 0xFFFFFFFFull) continue;
        std::vector<std::string> named;
        // An element gets all its names or no entry. With materials 10 and 11 in that order and no
        // name for 11, the loop stops with one name against two ids, and the size test below
        // leaves the element out.
        for (const auto m : materials) {
            const auto it = names.find(m);
            if (it == names.end()) break;
            named.push_back(it->second);
        }
        if (named.size() == materials.size() && !named.empty()) out.emplace(static_cast<std::uint32_t>(element), std::move(named));
    }
    return out;
}

namespace {

namespace ff = native_family_forms;

// A form with a visibility parameter is not counted as hidden even when its stored value is 0,
// because the parameter may switch it on.
bool stored_hidden(const ff::ModelForm& form) { return form.visibility == 0 && !form.visibility_parameter; }

// Gives none for an absent material and for a negative one alike, so a caller that cares about -1
// has to test form.material itself.
std::optional<std::uint32_t> material_id(const ff::ModelForm& form) {
    if (!form.material || *form.material < 0 || *form.material > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(*form.material);
}

// The pointer refers into the document's own map, so the document must outlive its use.
const std::string* caption(const ff::Document& document, std::uint64_t parameter) {
    const auto it = document.parameter_names.find(parameter);
    return it == document.parameter_names.end() ? nullptr : &it->second;
}

// Whether a nested form shows: an invisible nested instance hides it; a
// form switched by a parameter that the instance (or its symbol) sets under
// the same caption shows while that value is not 0.
bool nested_form_shows(const ff::ModelForm& form, const ff::Nested& instance, const std::vector<ff::ParamValue>& values,
                       const ff::Document& host, const ff::Document& nested) {
    if (!instance.visible) return false;
    // The form's switch is a parameter id of the nested document while the values carry ids of the
    // host, so the two are matched by caption, and the first match decides. Without a match
    // control reaches the last line, where a form with a switch counts as shown.
    if (form.visibility_parameter)
        if (const auto* name = caption(nested, *form.visibility_parameter))
            for (const auto& [parameter, value] : values)
                if (const auto* own = caption(host, parameter); own && *own == *name) return value != 0;
    return !stored_hidden(form);
}

}  // namespace

std::optional<FamilyMaterialFacts> family_material_facts(const ff::Document& document,
                                                         const std::map<std::uint64_t, ff::Document>& nested) {
    if (document.forms.empty() && document.nested.empty()) return std::nullopt;
    std::set<std::uint32_t> visible, hidden;
    bool unnamed = false, visible_unnamed = false;
    for (const auto& form : document.forms) {
        // Cutting forms are skipped here and in the nested loop, so their materials count neither
        // as visible nor as hidden.
        if (form.cutting) continue;
        const bool shows = !stored_hidden(form);
        if (const auto m = material_id(form)) (shows ? visible : hidden).insert(*m);
        else if (form.material == -1) {
            unnamed = true;
            visible_unnamed = visible_unnamed || shows;
        }
    }
    for (const auto& instance : document.nested) {
        // An instance whose symbol or nested document is not at hand is passed over; its materials
        // then appear in neither set.
        const auto symbol = document.symbols.find(instance.symbol);
        if (symbol == document.symbols.end()) continue;
        const auto inner = nested.find(symbol->second.first);
        if (inner == nested.end()) continue;
        // The instance's own values replace the symbol's as a whole; the two lists are not merged.
        const auto& values = instance.parameters.empty() ? symbol->second.second : instance.parameters;
        for (const auto& form : inner->second.forms) {
            if (form.cutting) continue;
            if (const auto m = material_id(form))
                (nested_form_shows(form, instance, values, document, inner->second) ? visible : hidden).insert(*m);
        }
    }
    FamilyMaterialFacts facts;
    // A material used on both kinds of form is not hidden: hidden {5, 8} with visible {8} gives
    // {5}.
    for (const auto m : hidden)
        if (!visible.contains(m)) facts.hidden_only.insert(m);
    // The document's own unnamed forms decide first, and None also covers the case where they
    // exist but are all hidden. The nested loop takes no note of -1, so nested instances can only
    // make the answer Possible, as do undecoded or ungrouped parts.
    if (unnamed) facts.unnamed = visible_unnamed ? UnnamedForm::Visible : UnnamedForm::None;
    else if (!document.nested.empty() || document.undecoded || document.ungrouped) facts.unnamed = UnnamedForm::Possible;
    return facts;
}

// Edits map in place. The reads run in a fixed order because each feeds the next: names give the
// known ids for the geometry read, and its result gives the families whose facts are wanted.
Refined refine_type_materials(std::uint32_t release, TypeMaterialMap& map, std::span<std::vector<DecodedElement>* const> groups,
                              const RefineReads& reads) {
    Refined out;
    if (map.empty()) return out;
    const bool wide = release >= 2023 && release <= 2027;
    // Removes types with an empty list and notes them in dropped, for releases 2023 to 2027 only.
    // Given a set of mapped types it spares those; given null it spares none.
    const auto drop_empty = [&](const native_graph_reads::Ids* mapped) {
        if (!wide) return;
        std::erase_if(map, [&](const auto& entry) {
            if (!entry.second.empty() || (mapped && mapped->contains(entry.first))) return false;
            out.dropped.insert(entry.first);
            return true;
        });
    };
    native_graph_reads::Ids instance_types;
    for (const auto* group : groups)
        for (const auto& e : *group)
            if (const auto t = type_of(e)) instance_types.insert(*t);
    const auto names = reads.material_names ? reads.material_names() : std::nullopt;
    native_type_materials::GeometryMaps maps;
    // With no instance types the geometry read is skipped and still counts as done. The maps are
    // then empty, so drop_empty spares nothing.
    bool read = names.has_value();
    if (read && !instance_types.empty()) {
        std::set<std::uint32_t> known;
        for (const auto& [id, name] : *names) known.insert(id);
        auto found = reads.geometry_maps(instance_types, known);
        if (found) maps = std::move(*found);
        read = found.has_value();
    }
    if (!read) {
        drop_empty(nullptr);
        return out;
    }

    // Both maps can name families. Negative ids are left out before the cast, since the set is
    // unsigned.
    std::set<std::uint64_t> families;
    for (const auto& [type, entry] : maps.maps)
        if (entry.family && *entry.family >= 0) families.insert(static_cast<std::uint64_t>(*entry.family));
    for (const auto& [type, entry] : maps.families)
        if (entry.first && *entry.first >= 0) families.insert(static_cast<std::uint64_t>(*entry.first));
    const auto facts = families.empty() || !reads.family_facts ? std::map<std::uint64_t, FamilyMaterialFacts>{}
                                                                : reads.family_facts(families);

    // Runs before the loop, which may fill or add entries, so it judges the lists as they came in.
    drop_empty(&maps.mapped);
    for (const auto& [type64, entry] : maps.maps) {
        if (type64 > std::numeric_limits<std::uint32_t>::max()) continue;
        const auto type = static_cast<std::uint32_t>(type64);
        // Stays null when the type names no family or the facts lack it. No material is then
        // filtered out, and an unnamed form is taken as possible.
        const FamilyMaterialFacts* family = nullptr;
        if (entry.family && *entry.family >= 0)
            if (const auto it = facts.find(static_cast<std::uint64_t>(*entry.family)); it != facts.end()) family = &it->second;
        std::vector<std::uint32_t> ids;
        for (const auto m : entry.materials)
            if (!family || !family->hidden_only.contains(m)) ids.push_back(m);
        const bool may_be_unnamed = !family || family->unnamed != UnnamedForm::None;
        // Nothing named is left after the hidden materials are taken out. The type gets the single
        // unnamed entry if the read found an unset material and such a form may show; otherwise
        // its earlier list stays.
        if (ids.empty()) {
            if (may_be_unnamed && entry.has_unset) map.insert_or_assign(type, std::vector<std::string>{std::string(kUnnamed)});
            continue;
        }
        std::vector<std::string> named;
        for (const auto m : ids)
            if (const auto it = names->find(m); it != names->end()) named.push_back(it->second);
        // One id without a name keeps the earlier list, so a partial list is never stored.
        if (named.size() != ids.size()) continue;
        auto& list = map[type];
        // With an unset material the list is replaced outright, and the type joins per_instance if
        // an unnamed form may show. Otherwise order and repeats are ignored: a list of A, B is
        // kept when the read gives B, A and replaced when it gives A, C.
        if (entry.has_unset) {
            list = std::move(named);
            if (may_be_unnamed) out.per_instance.insert(type);
        } else if (std::set<std::string>(named.begin(), named.end()) != std::set<std::string>(list.begin(), list.end())) {
            list = std::move(named);
        }
    }
    return out;
}

// The lambdas hold references to file and release, so reads must not be kept beyond this call.
Refined refine_type_materials(RevitFile& file, std::uint32_t release, TypeMaterialMap& map,
                              std::span<std::vector<DecodedElement>* const> groups) {
    RefineReads reads;
    reads.material_names = [&]() -> std::optional<partition_materials::MaterialNames> {
        const auto table = elem_table::parse_records(file);
        if (!table) return std::nullopt;
        return partition_materials::scan_material_names(file, release, elem_table::declared_ids(*table));
    };
    reads.geometry_maps = [&](const native_graph_reads::Ids& types, const std::set<std::uint32_t>& known) {
        return native_type_materials::geometry_maps(file, types, known);
    };
    reads.family_facts = [&](const std::set<std::uint64_t>& families) {
        std::map<std::uint64_t, FamilyMaterialFacts> out;
        auto loaded = ff::load(file, families, {2024, 2027});
        // The load can fail or succeed with nothing inside. Either way no facts come back, and
        // refinement goes on without them.
        if (!loaded || !*loaded) return out;
        const ff::Loaded& l = **loaded;
        std::set<std::uint64_t> nested_families;
        std::vector<std::pair<std::uint64_t, std::vector<std::byte>>> records;
        // Nested families are gathered over all documents first and read in one call, so a family
        // nested in several is asked for once. Only one level is followed: the documents read here
        // are not searched for further nested ones.
        for (const auto& [family, document] : l.documents) {
            for (const auto& instance : document.nested)
                if (const auto s = document.symbols.find(instance.symbol); s != document.symbols.end())
                    nested_families.insert(s->second.first);
            records.insert(records.end(), document.families.begin(), document.families.end());
        }
        std::map<std::uint64_t, ff::Document> nested;
        if (!nested_families.empty()) {
            const auto blocks = ff::blocks_of(records, nested_families, l.keys);
            if (!blocks.empty())
                if (auto read = ff::read_documents(file, l.registry, l.release, l.streams, blocks)) nested = std::move(*read);
        }
        for (const auto& [family, document] : l.documents)
            if (auto f = family_material_facts(document, nested)) out.emplace(family, std::move(*f));
        return out;
    };
    return refine_type_materials(release, map, groups, reads);
}

}  // namespace rvt::research::partition_schema_mvp::materials
