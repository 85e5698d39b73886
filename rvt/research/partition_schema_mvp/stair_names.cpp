// The names of the stairs of 2024 files and of their runs, landings and
// stringers: the element type each one refers to, the system family its
// kind of type belongs to, and element names built from the stair's family
// and id and the part's place among its stair's parts of one kind.

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <limits>

#include "rvt/elem_table.hpp"
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/kind_types.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/stairs.hpp"
#include "rvt/research/partition_type_records.hpp"

namespace rvt::research::partition_schema_mvp::stairs {

namespace {

using partition_stairs::ComponentKind;
using partition_stairs::ComponentType;

// References are 64-bit while element ids are 32-bit, so a value is compared with this limit
// before it is narrowed. Without that test a large reference could wrap round to the id of an
// unrelated element.
constexpr std::uint32_t kMaxId = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kStairCategory = -2000120;

// Ties a part class to the category its types and records are looked up by and to the word used in
// its element names. An empty `kind` sends the row to the run type lookup instead of the component
// type lookup.
struct PartRow {
    std::string_view cls;
    std::int64_t category;
    std::optional<ComponentKind> kind;  // none: run types
    std::string_view word;
};
constexpr PartRow kParts[] = {
    {"StairsRun", -2000919, std::nullopt, "Run"},
    {"StairsLanding", -2000920, ComponentKind::Landing, "Landing"},
    {"StairsStringer", -2000123, ComponentKind::Support, "Stringer"},
};

// The references that are members of the set, ascending.
std::set<std::uint32_t> among(const std::vector<std::uint64_t>& refs, const std::set<std::uint32_t>& set) {
    // The set drops repeats, so callers can read size() == 1 as "one distinct id": references 7, 7
    // and 9 against the members {7, 8} give {7}.
    std::set<std::uint32_t> out;
    for (const auto r : refs)
        if (r <= kMaxId && set.contains(static_cast<std::uint32_t>(r))) out.insert(static_cast<std::uint32_t>(r));
    return out;
}

// Either half may be absent. A plan without a type name can still supply the family of an element
// that already has a type name.
struct NamePlan {
    std::optional<std::string> family;
    std::optional<std::string> type_name;
};

}  // namespace

// Works in passes that build on one another: the type of each stair, then the types and owners of
// the parts, then type and family names, then element names. Elements are tracked by their index
// in the span, so their order must not change during the call.
void attach_stair_names(std::uint32_t release, std::span<DecodedElement> elements, const StairNameSources& sources) {
    if (release != 2024 || std::none_of(elements.begin(), elements.end(), [](const auto& e) { return e.class_name == "Stair"; }))
        return;
    // The one stair type each stair refers to.
    const auto stair_type_ids = sources.type_ids(kStairCategory);
    // A stair that refers to no stair type, or to several, gets no entry here. It then has no
    // details and receives neither a family nor a name below.
    std::map<std::uint32_t, std::uint32_t> stair_types;
    for (const auto& e : elements) {
        if (e.class_name != "Stair" || !e.id) continue;
        const auto refs = sources.references(e);
        if (!refs) continue;
        if (const auto found = among(*refs, stair_type_ids); found.size() == 1) stair_types.insert_or_assign(*e.id, *found.begin());
    }
    std::set<std::uint32_t> distinct;
    for (const auto& [stair, type] : stair_types) distinct.insert(type);
    const auto details = distinct.empty() ? std::map<std::uint32_t, ComponentType>{}
                                          : sources.component_types(ComponentKind::Stair, distinct);
    // Returns a pointer into `details`, which lives until the function ends. Null covers both a
    // stair without a single type and a type the lookup did not return.
    auto details_of = [&](std::uint32_t stair) -> const ComponentType* {
        const auto type = stair_types.find(stair);
        if (type == stair_types.end()) return nullptr;
        const auto it = details.find(type->second);
        return it == details.end() ? nullptr : &it->second;
    };
    // Holds the stairs with an id whether or not their type was found, because a reference to an
    // untyped stair still makes a part's owner ambiguous.
    std::set<std::uint32_t> stair_ids;
    for (const auto& e : elements)
        if (e.class_name == "Stair" && e.id) stair_ids.insert(*e.id);

    // Each part's type, and the one stair of parts whose records name several.
    std::map<std::size_t, std::uint32_t> part_types;
    // Pairs of element index and stair id. The index is used because a part may have no id of its
    // own.
    std::vector<std::pair<std::size_t, std::uint32_t>> owners;
    for (const auto& row : kParts) {
        const auto category_types = sources.type_ids(row.category);
        for (std::size_t k = 0; k < elements.size(); ++k) {
            const auto& e = elements[k];
            if (e.class_name != row.cls) continue;
            // A part whose references cannot be read is passed over entirely, even when its fields
            // already name a type.
            const auto refs = sources.references(e);
            if (!refs) continue;
            std::set<std::uint32_t> types;
            // A type already in the fields is taken as it stands; the references are searched for
            // types of the row's category only when there is none.
            if (const auto own = first_ref_id(e.fields, field_names::type_id)) types = {*own};
            else types = among(*refs, category_types);
            std::vector<std::uint32_t> stairs;
            // A whole already in the fields settles the stair. Otherwise each stair referred to is
            // a candidate, apart from the part's own id.
            if (const auto whole = first_ref_id(e.fields, field_names::aggregate_whole)) {
                stairs = {*whole};
            } else {
                for (const auto s : among(*refs, stair_ids))
                    if (!e.id || s != *e.id) stairs.push_back(s);
            }
            // Pairs a candidate stair with a candidate type that the stair's own type lists as a
            // component. With stairs 10 and 11 and types 70 and 71, if just the type of stair 11
            // lists 71, the single match (11, 71) settles both questions; a second match would
            // settle neither.
            std::vector<std::pair<std::uint32_t, std::uint32_t>> matches;
            for (const auto s : stairs)
                if (const auto* d = details_of(s))
                    for (const auto t : types)
                        if (d->component_types.contains(t)) matches.emplace_back(s, t);
            // A lone candidate type needs no support from a stair. Several candidates need exactly
            // one match, or the part stays untyped.
            if (types.size() == 1) part_types[k] = *types.begin();
            else if (matches.size() == 1) part_types[k] = matches.front().second;
            // Two or more stairs can occur only when the fields held no whole, so an existing one
            // is not replaced. A part with a single candidate stair is not recorded here.
            if (stairs.size() >= 2 && matches.size() == 1) owners.emplace_back(k, matches.front().first);
        }
    }
    // Has to come before the element names are built, since that pass reads the whole back from
    // the fields.
    for (const auto& [k, stair] : owners) push(elements[k].fields, field_names::aggregate_whole, element_ref(stair));

    // What each stair and part is to be called.
    std::map<std::size_t, NamePlan> plans;
    for (std::size_t k = 0; k < elements.size(); ++k)
        if (elements[k].class_name == "Stair" && elements[k].id)
            if (const auto* d = details_of(*elements[k].id)) plans.insert_or_assign(k, NamePlan{d->family, d->name});
    // Gathers the types of one part class first, so that a single lookup serves all parts of that
    // class.
    for (const auto& row : kParts) {
        std::set<std::uint32_t> types;
        for (const auto& [k, t] : part_types)
            if (elements[k].class_name == row.cls) types.insert(t);
        if (types.empty()) continue;
        // The family of a run is not read as text but chosen from the monolithic flag of its type.
        if (!row.kind) {
            const auto runs = sources.run_types(types);
            for (const auto& [k, t] : part_types)
                if (elements[k].class_name == row.cls)
                    if (const auto it = runs.find(t); it != runs.end())
                        plans.insert_or_assign(k, NamePlan{it->second.monolithic ? "Monolithic Run" : "Non-Monolithic Run", it->second.name});
            continue;
        }
        const auto found = sources.component_types(*row.kind, types);
        for (const auto& [k, t] : part_types)
            if (elements[k].class_name == row.cls)
                if (const auto it = found.find(t); it != found.end())
                    plans.insert_or_assign(k, NamePlan{it->second.family, it->second.name});
    }
    for (const auto& [k, plan] : plans) {
        auto& e = elements[k];
        // An element that already has a family keeps its type and family fields as they are.
        if (has_field(e.fields, field_names::family_name)) continue;
        if (!has_field(e.fields, field_names::type_name) && plan.type_name) {
            std::optional<std::uint32_t> type;
            // Parts take their type from `part_types`; a stair is not in that map and falls
            // through to `stair_types`.
            if (const auto it = part_types.find(k); it != part_types.end()) type = it->second;
            else if (const auto s = e.id ? stair_types.find(*e.id) : stair_types.end(); s != stair_types.end()) type = s->second;
            if (type) push(e.fields, field_names::type_id, element_ref(*type));
            push(e.fields, field_names::type_name, InstanceField::text_value(*plan.type_name));
        }
        // The type name may be the one just written or an earlier one. Without it no family is
        // written, and the source field records that the family was derived from the kind of type.
        if (has_field(e.fields, field_names::type_name) && plan.family) {
            push(e.fields, field_names::family_name, InstanceField::text_value(*plan.family));
            push(e.fields, field_names::family_name_source, InstanceField::text_value("system_family_by_type_kind"));
        }
    }

    std::map<std::uint32_t, std::string> stair_names;
    for (auto& e : elements) {
        if (e.class_name != "Stair" || !e.id) continue;
        const auto* d = details_of(*e.id);
        // The family is the first piece of the name, so a stair without one stays unnamed and so
        // do its parts. Family "Assembled Stair" and id 4711 give "Assembled Stair:Stair:4711".
        if (!d || !d->family) continue;
        auto name = fmt::format("{}:Stair:{}", *d->family, *e.id);
        push(e.fields, field_names::element_name, InstanceField::text_value(name));
        stair_names.insert_or_assign(*e.id, std::move(name));
    }
    // Part names extend a stair name, so without one the scan of the part records can be skipped.
    if (stair_names.empty()) return;

    // A part's ordinal is its place among the partition records of its kind
    // that name its stair.
    std::map<std::pair<std::uint32_t, std::string_view>, std::set<std::uint32_t>> ordinals;
    // Counts records rather than `elements`, so a part absent from the span still holds its place.
    // The sets ascend by id and merge repeated records: runs 905, 880 and 905 become {880, 905},
    // and 905 is "Run 2".
    for (const auto& r : sources.part_records()) {
        const auto row = std::find_if(std::begin(kParts), std::end(kParts), [&](const auto& p) { return p.category == r.category; });
        if (row == std::end(kParts)) continue;
        for (const auto s : among(r.references, stair_ids))
            if (stair_names.contains(s)) ordinals[{s, row->word}].insert(r.element_id);
    }
    for (auto& e : elements) {
        const auto row = std::find_if(std::begin(kParts), std::end(kParts), [&](const auto& p) { return p.cls == e.class_name; });
        if (row == std::end(kParts) || !e.id) continue;
        const auto stair = first_ref_id(e.fields, field_names::aggregate_whole);
        if (!stair) continue;
        const auto name = stair_names.find(*stair);
        const auto set = ordinals.find({*stair, row->word});
        // The membership test also protects the next step: for an id outside the set, find would
        // return the end and yield a number past the last part.
        if (name == stair_names.end() || set == ordinals.end() || !set->second.contains(*e.id)) continue;
        const auto ordinal = std::distance(set->second.begin(), set->second.find(*e.id)) + 1;
        push(e.fields, field_names::element_name, InstanceField::text_value(fmt::format("{} {} {}", name->second, row->word, ordinal)));
    }
}

// Binds the lookups to the file. The release and class tests are repeated here so that the element
// table is not parsed for nothing.
void attach_stair_names(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements) {
    if (release != 2024 || std::none_of(elements.begin(), elements.end(), [](const auto& e) { return e.class_name == "Stair"; }))
        return;
    const auto table = elem_table::parse_records(file);
    if (!table) return;
    // The lambdas below capture this by reference, so the table must stay alive until the inner
    // call returns. `sources` is not kept beyond that call.
    const auto& declared = elem_table::declared_ids(*table);
    StairNameSources sources;
    // A failed scan becomes an empty set, as the other lookups turn failure into empty results, so
    // it costs the names that depend on it and not the whole pass.
    sources.type_ids = [&](std::int64_t category) {
        const auto records = partition_type_records::scan_type_records(file, release, category, declared);
        return records ? partition_type_records::type_definition_ids(*records) : std::set<std::uint32_t>{};
    };
    sources.references = types::record_references_of(file);
    sources.component_types = [&](ComponentKind kind, const std::set<std::uint32_t>& ids) {
        auto found = partition_stairs::scan_component_types(file, kind, ids);
        return found ? std::move(*found) : std::map<std::uint32_t, ComponentType>{};
    };
    sources.run_types = [&](const std::set<std::uint32_t>& ids) {
        auto found = partition_stairs::scan_run_types(file, ids);
        return found ? std::move(*found) : std::map<std::uint32_t, partition_stairs::RunType>{};
    };
    sources.part_records = [&] {
        // Built from kParts so that the scanned categories are the ones the ordinal pass can match
        // to a row.
        std::vector<std::int64_t> wanted;
        for (const auto& row : kParts) wanted.push_back(row.category);
        auto found = partition_element_records::scan_category_records_multi(file, release, wanted, declared);
        return found ? std::move(*found) : std::vector<partition_element_records::PartitionElementRecord>{};
    };
    attach_stair_names(release, elements, sources);
}

}  // namespace rvt::research::partition_schema_mvp::stairs
