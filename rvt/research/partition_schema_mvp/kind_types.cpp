/*
 * Gives types to elements that still lack a type name, by following the ids in their records. The
 * reference-based steps gather an element's referenced ids, test them against type objects or
 * scanned type records, and write a type when a single one fits; the native step instead asks a
 * reader for types by element id. Results are pushed as fields onto the elements themselves, and
 * the steps for whole element groups look at those fields first, so a name written by one step
 * keeps later ones off that element. Overloads taking a file bind the file-backed lookup and
 * forward to the version that takes it as a function.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/kind_types.hpp"

#include <map>
#include <string>
#include <utility>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/copy_agreement.hpp"
#include "rvt/research/element_data_header.hpp"
#include "rvt/research/partition_compound_structure.hpp"
#include "rvt/research/partition_id_objects.hpp"
#include "rvt/research/partition_names.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_type_records.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_schema_mvp::types {

namespace {

using Bytes = std::span<const std::byte>;
using Ids = std::set<std::uint32_t>;

// References are 64-bit while element ids are 32-bit. The limit is tested before narrowing:
// 4294967295 stays, but 4294967296 is dropped, where a bare cast would turn it into id 0.
constexpr std::uint64_t kIdLimit = 0x100000000ull;
// The class tag of a type's id object, 71 bytes after the id.
constexpr std::uint16_t kTypeObjectTag = 4059;
constexpr std::uint64_t kTypeObjectTagAt = 71;
// Both bounds count from the start of the id object: for one at offset 1000 the name is sought
// from 1064 up to 1512, or up to the end of the bytes if that comes first.
constexpr std::uint64_t kNameWindowFrom = 64;
constexpr std::uint64_t kNameWindowTo = 512;
constexpr std::uint16_t kNameTag = 329;
constexpr std::uint16_t kAfterNameTag = 2027;
constexpr std::int64_t kWallCategory = -2000011;
constexpr std::int64_t kMaterialCategory = -2000700;

// Holds the element's position in the group rather than a pointer, so it is good only for the
// same, unreordered group. The set folds repeated references, so a type named twice still counts
// once.
struct Candidate {
    std::size_t at = 0;
    Ids ids;
};

// The elements the predicate takes, with the ids below 2^32 other than
// their own that their records refer to; elements whose record cannot be
// read are left out.
template <typename Take>
std::vector<Candidate> candidates(std::vector<DecodedElement>& group, const References& references, Take take) {
    std::vector<Candidate> out;
    for (std::size_t k = 0; k < group.size(); ++k) {
        const auto& e = group[k];
        if (!take(e)) continue;
        const auto listed = references(e);
        if (!listed) continue;
        Candidate c{k, {}};
        // An element without an id of its own has no self reference to filter, so it keeps every
        // id below the limit.
        for (const auto r : *listed)
            if (r < kIdLimit && (!e.id || static_cast<std::uint32_t>(r) != *e.id)) c.ids.insert(static_cast<std::uint32_t>(r));
        out.push_back(std::move(c));
    }
    return out;
}

// The union lets one pass over the partitions serve all candidates, instead of one pass per
// element.
Ids all_ids(const std::vector<Candidate>& list) {
    Ids out;
    for (const auto& c : list) out.insert(c.ids.begin(), c.ids.end());
    return out;
}

// Needs 73 readable bytes from p: 71 up to the tag and 2 for the tag. Testing p against the size
// first keeps the unsigned subtraction from wrapping when p lies past the end.
bool is_type_object(Bytes bytes, std::uint64_t p) {
    return p <= bytes.size() && bytes.size() - p >= kTypeObjectTagAt + 2 &&
           support::read_le_at<std::uint16_t>(bytes, p + kTypeObjectTagAt) == kTypeObjectTag;
}

// Appends without looking for fields already there, so callers must first establish that the
// element has no type or family name.
void name_with_type(DecodedElement& e, std::uint32_t type, const std::string& name, std::string_view family, std::string_view source) {
    push(e.fields, field_names::type_id, element_ref(type));
    push(e.fields, field_names::type_name, InstanceField::text_value(name));
    push(e.fields, field_names::family_name, InstanceField::text_value(std::string(family)));
    push(e.fields, field_names::family_name_source, InstanceField::text_value(std::string(source)));
}

bool without_any(const DecodedElement& e, std::initializer_list<std::string_view> names) {
    for (const auto name : names)
        if (has_field(e.fields, name)) return false;
    return true;
}

}  // namespace

// The returned function keeps a reference to the file, so the file must outlive it.
References record_references_of(RevitFile& file) {
    return [&file](const DecodedElement& e) -> std::optional<std::vector<std::uint64_t>> {
        auto found = record_references(file, e.fields);
        if (!found) return std::nullopt;
        return std::move(found->first);
    };
}

namespace {

// Ids of the wanted ones whose id object carries the type class tag.
std::set<std::uint32_t> type_object_ids(RevitFile& file, const std::set<std::uint32_t>& wanted) {
    // One tagged object in any partition is enough for an id to count; untagged objects of the
    // same id do not speak against it.
    Ids out;
    if (wanted.empty()) return out;
    each_partition(file, false, [&](const PartitionView& p) {
        for (const auto& [id, at] : partition_id_objects::find_id_objects(p.bytes, wanted))
            if (is_type_object(p.bytes, at)) out.insert(id);
    });
    return out;
}

}  // namespace

// Agreement is settled in two rounds: first among the objects within one partition, then among the
// partitions. Only names decided in the first round are carried into the second.
TypeNames model_text_type_names(RevitFile& file, const std::set<std::uint32_t>& wanted) {
    TypeNames run;
    if (wanted.empty()) return run;
    each_partition(file, false, [&](const PartitionView& p) {
        const Bytes bytes = p.bytes;
        TypeNames stream;
        for (const auto& [id, at] : partition_id_objects::find_id_objects(bytes, wanted)) {
            if (!is_type_object(bytes, at)) continue;
            const std::uint64_t window_end = std::min<std::uint64_t>(at + kNameWindowTo, bytes.size());
            auto name = partition_names::framed_string(bytes, at + kNameWindowFrom, window_end, kNameTag);
            // A name counts only if a second framed string, with the other tag, is found from the
            // position the first read returned and within the same window. This keeps a chance
            // match on the name tag alone from passing as a name.
            if (!name || !partition_names::framed_string(bytes, name->second, window_end, kAfterNameTag)) continue;
            copy_agreement::merge(stream, id, std::move(name->first));
        }
        for (auto& [id, name] : stream)
            if (name) copy_agreement::merge(run, id, std::move(*name));
    });
    return run;
}

void attach_model_text_types(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& group,
                             const References& references) {
    if (release != 2024 || group.empty()) return;
    const auto list = candidates(group, references, [](const DecodedElement& e) {
        return e.class_name == "GenericModel" &&
               without_any(e, {field_names::type_name, field_names::family_name});
    });
    if (list.empty()) return;
    const auto names = model_text_type_names(file, all_ids(list));
    for (const auto& c : list) {
        // Points into the names map, which stays unchanged and alive for the whole loop.
        const std::pair<const std::uint32_t, std::optional<std::string>>* only = nullptr;
        std::size_t decided = 0;
        for (const auto id : c.ids)
            if (const auto it = names.find(id); it != names.end() && it->second) {
                only = &*it;
                ++decided;
            }
        // Counts ids, not distinct texts. With references 10, 20 and 30, where 10 is named and 20
        // is undecided, 10 is taken; if 30 also had a name, even the same one, the element would
        // stay untyped.
        if (decided == 1) name_with_type(group[c.at], only->first, *only->second, "Model Text", "system_family_by_type_kind");
    }
}

void attach_model_text_types(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& group) {
    attach_model_text_types(file, release, group, record_references_of(file));
}

void attach_wall_sweep_types(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& group,
                             const References& references) {
    if (release != 2024 || group.empty()) return;
    const auto list = candidates(group, references, [](const DecodedElement& e) {
        return e.class_name == "WallSweep" &&
               without_any(e, {field_names::type_name, field_names::family_name, field_names::element_name});
    });
    if (list.empty()) return;
    const auto element_names = partition_names::memoised_element_names(file);
    // Ids that already have an element name are ruled out as sweep types before the partitions are
    // searched. Without an element name table, every referenced id stays in.
    Ids unnamed;
    for (const auto id : all_ids(list))
        if (!element_names || !element_names->names.contains(id)) unnamed.insert(id);
    const auto types = type_object_ids(file, unnamed);
    const auto header = element_data_header::element_data_header(2024);
    const auto names = type_data_names(file, header->needle, types);
    for (const auto& c : list) {
        std::optional<std::uint32_t> type;
        std::size_t found = 0;
        for (const auto id : c.ids)
            if (types.contains(id)) {
                type = id;
                ++found;
            }
        auto& e = group[c.at];
        // With no type among its references, a sweep is named by its own id, so element 4711 gets
        // the element name "4711". That field also makes attach_native_type_names pass over the
        // sweep if it runs later. With two or more types, or one whose name is undecided, nothing
        // is written.
        if (found == 0) {
            if (e.id)
                push(e.fields, field_names::element_name, InstanceField::text_value(std::to_string(*e.id)));
        } else if (found == 1) {
            if (const auto it = names.find(*type); it != names.end() && it->second)
                name_with_type(e, *type, *it->second, "Wall Sweep", "system_family_by_category");
        }
    }
}

void attach_wall_sweep_types(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& group) {
    attach_wall_sweep_types(file, release, group, record_references_of(file));
}

// Each pick stores the panel's position in this list, so the picks must be applied to the same
// list in the same order.
std::vector<TypePick> panel_wall_picks(Elements panels, const References& references, const std::set<std::uint32_t>& wall_types) {
    std::vector<TypePick> out;
    if (wall_types.empty()) return out;
    for (std::size_t k = 0; k < panels.size(); ++k) {
        if (const auto listed = references(*panels[k]))
            if (const auto only = only_one_of(*listed, wall_types)) out.push_back({k, *only});
    }
    return out;
}

void mark_panel_walls(Elements panels, const std::set<std::uint32_t>& layered) {
    if (layered.empty()) return;
    for (auto* e : panels)
        for (const auto& [name, v] : e->fields)
            if (name == field_names::type_id && v.kind == InstanceField::Kind::Reference &&
                layered.contains(v.reference_id())) {
                // The push may grow the very list being walked and invalidate the loop's iterator
                // and references, so the break has to follow at once. It also limits a panel to
                // one mark per call.
                push(e->fields, field_names::curtain_panel_is_wall, InstanceField::boolean(true));
                break;
            }
}

void attach_panel_wall_types(RevitFile& file, std::uint32_t release, Elements panels) {
    if (panels.empty() || release < 2024 || release > 2027) return;
    const auto header = element_data_header::element_data_header(release);
    if (!header) return;
    const auto table = elem_table::parse_records(file);
    if (!table) return;
    const auto& declared = elem_table::declared_ids(*table);
    // Turns a failed scan into an empty optional. For walls that leaves no wall types, hence no
    // picks and an early return; for materials the layer scan goes ahead with an empty material
    // set.
    const auto ids_of = [&](std::int64_t category) {
        auto records = partition_type_records::scan_type_records(file, release, category, declared);
        return records ? std::optional(std::move(*records)) : std::nullopt;
    };
    Ids wall_types;
    if (const auto walls = ids_of(kWallCategory)) wall_types = partition_type_records::type_definition_ids(*walls);
    auto picks = panel_wall_picks(panels, record_references_of(file), wall_types);
    if (picks.empty()) return;

    Ids materials;
    if (const auto records = ids_of(kMaterialCategory))
        for (const auto& r : *records) materials.insert(r.element_id);
    // Only types that some panel picked go into the layer scan, not every wall type in the file.
    Ids picked;
    for (const auto& pick : picks) picked.insert(pick.type);
    Ids layered;
    if (const auto layers = partition_compound_structure::scan_type_layers(file, release, picked, materials, declared))
        for (const auto& [type, list] : *layers)
            if (!list.empty()) layered.insert(type);
    // Picks of types without layers go before any name is attached, so those panels are left
    // untyped by this step.
    std::erase_if(picks, [&](const TypePick& pick) { return !layered.contains(pick.type); });
    attach_type_picks(panels, std::move(picks), type_data_names(file, header->needle, layered));
    // Must come after the picks are attached, since it recognises panels by their type id field.
    mark_panel_walls(panels, layered);
}

// Works in two phases: collect the eligible elements, then read once for all of them. The kept
// pointers stay valid because only fields are added and the element vector is never resized. A
// failed read leaves every element as it was.
void attach_native_type_names(std::uint32_t release, std::vector<DecodedElement>& elements, const NativeTypeRead& read) {
    native_element_types::Wanted wanted;
    std::vector<DecodedElement*> selected;
    for (auto& e : elements) {
        const std::string_view c = e.class_name;
        const bool kind = c == "Level" || c == "Pipe" || (release == 2024 && (c == "WallSweep" || c == "Ramp"));
        if (!kind || !e.id || !without_any(e, {field_names::type_name, field_names::element_name})) continue;
        // Elements sharing an id share one request, with the last class name winning, yet each
        // stays selected and is given the result.
        wanted.insert_or_assign(*e.id, e.class_name);
        selected.push_back(&e);
    }
    if (wanted.empty()) return;
    const auto found = read(wanted);
    if (!found) return;
    // Only the selected elements are typed: one that another step named
    // keeps its one type name.
    for (auto* p : selected) {
        auto& e = *p;
        const auto it = found->find(*e.id);
        // A type id that does not fit 32 bits is skipped rather than cut down: 0xFFFFFFFF passes,
        // 0x100000000 does not.
        if (it == found->end() || it->second.first > 0xFFFFFFFFull) continue;
        const auto type = static_cast<std::uint32_t>(it->second.first);
        if (e.class_name == "WallSweep") {
            name_with_type(e, type, it->second.second, "Wall Sweep", "system_family_by_category");
            continue;
        }
        push(e.fields, field_names::type_id, element_ref(type));
        push(e.fields, field_names::type_name, InstanceField::text_value(it->second.second));
    }
}

void attach_native_type_names(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& elements) {
    attach_native_type_names(release, elements, [&](const native_element_types::Wanted& wanted) {
        return native_element_types::system_type_names(file, wanted);
    });
}

}  // namespace rvt::research::partition_schema_mvp::types
