/*
 * Filters lists of decoded elements by two tests: elements exported as IfcSpace whose instance has
 * no body, and plumbing fixtures whose type has only hidden graphics. Each step collects candidate
 * ids, passes them to a check and erases the elements the check names; if the check fails, the
 * list stays as it was. What was removed or left unchecked goes into the file's memos under a key
 * per step, where the notes functions read it. The space test depends on an export class lookup
 * that must be provided before the step runs.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/type_filters.hpp"

#include <algorithm>
#include <utility>

#include "rvt/reader.hpp"
#include "rvt/research/native_family_forms.hpp"
#include "rvt/research/native_saved_graphics.hpp"
#include "rvt/research/native_type_materials.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/handed_down.hpp"

namespace rvt::research::partition_schema_mvp::types {

namespace {

using Kind = InstanceField::Kind;
using partition_element_records::LeftOutElement;

// What each of the two steps removed or could not check.
constexpr MemoKey<FilterNotes> kBodilessSpaces;
constexpr MemoKey<FilterNotes> kInvisibleFixtures;
constexpr std::string_view kPlumbingFixture = "PlumbingFixture";
// The graphs of the wanted types and the symbols their instance information
// names are read in this many walks at most.
constexpr int kVisibleBodyPasses = 128;

// The static local makes one slot for the whole process, so a provided lookup serves every file.
HandedDown<ExportClassLookup>& lookup_slot() {
    static HandedDown<ExportClassLookup> slot;
    return slot;
}

// Notes are stored as const objects, so an update means keeping a changed copy under the same key.
void keep_notes(RevitFile& file, const MemoKey<FilterNotes>& key, FilterNotes notes) {
    file.memos().keep(key, std::make_shared<const FilterNotes>(std::move(notes)));
}

// The step's note of a check that could not be made; what it removed
// earlier stays.
void note_unchecked(RevitFile& file, const MemoKey<FilterNotes>& key, std::uint64_t count, const rvt::error::Error& error) {
    const auto earlier = file.memos().get(key);
    FilterNotes notes = earlier ? *earlier : FilterNotes{};
    notes.unchecked = count;
    notes.error = error.text();
    keep_notes(file, key, std::move(notes));
}

// Removes the elements that `drop` names, keeping the order of the rest, and
// replaces the step's left-out map by what it removed.
template <typename Drop>
void remove_and_note(RevitFile& file, const MemoKey<FilterNotes>& key, std::vector<DecodedElement>& group, Drop&& drop) {
    std::map<std::string, std::vector<LeftOutElement>> left_out;
    // The predicate records as it decides. std::erase_if applies it exactly once per element, so
    // each removed element is noted once, in list order within its class.
    std::erase_if(group, [&](const DecodedElement& e) {
        if (!drop(e)) return false;
        LeftOutElement out;
        out.label = e.class_name;
        out.element_id = e.id;
        // Only elements decoded from a partition record with a known offset get a location; others
        // are noted by class and id alone.
        if (e.provenance.strategy == "partition_element_record" && e.provenance.offset) {
            out.stream = e.provenance.stream;
            out.offset = e.provenance.offset;
        }
        left_out[e.class_name].push_back(std::move(out));
        return true;
    });
    const auto earlier = file.memos().get(key);
    FilterNotes notes = earlier ? *earlier : FilterNotes{};
    notes.left_out = std::move(left_out);
    keep_notes(file, key, std::move(notes));
}

namespace {

// Without a lookup the result is nullopt, which never equals a class name, so no element counts as
// a space and the space step removes nothing.
std::optional<std::string> export_class_of(std::string_view value, std::string_view category) {
    const auto lookup = lookup_slot().get();
    if (!lookup || !*lookup) return std::nullopt;
    return (*lookup)(value, category);
}

}  // namespace

bool exported_as_space(const DecodedElement& e) {
    return std::ranges::any_of(e.fields, [&](const auto& f) {
        return f.first == field_names::ifc_export_as && f.second.kind == Kind::Text &&
               export_class_of(f.second.text, e.class_name) == "IFCSPACE";
    });
}

// Both the collecting loop and the removal predicate use this, so an element is removed by the
// same type id that was checked. A fixture without a type reference stays in the list.
std::optional<std::uint64_t> fixture_type(const DecodedElement& e) {
    if (e.class_name != kPlumbingFixture) return std::nullopt;
    return first_ref_id(e.fields, field_names::type_id);
}

}  // namespace

void provide_export_class_lookup(ExportClassLookup lookup) { lookup_slot().provide(std::move(lookup)); }

std::shared_ptr<const FilterNotes> bodiless_space_notes(const RevitFile& file) { return file.memos().get(kBodilessSpaces); }
std::shared_ptr<const FilterNotes> invisible_fixture_notes(const RevitFile& file) { return file.memos().get(kInvisibleFixtures); }

void without_bodiless_family_spaces(RevitFile& file, std::vector<DecodedElement>& group, const IdCheck& without_body) {
    std::set<std::uint64_t> candidates;
    // Elements without an id cannot be checked, so they are never candidates and stay in the list.
    for (const auto& e : group)
        if (e.id && exported_as_space(e)) candidates.insert(*e.id);
    if (candidates.empty()) return;
    const auto bodiless = without_body(candidates);
    if (!bodiless) return note_unchecked(file, kBodilessSpaces, candidates.size(), bodiless.error());
    // When the check names nothing, the step returns without touching notes kept earlier.
    if (bodiless->empty()) return;
    remove_and_note(file, kBodilessSpaces, group, [&](const DecodedElement& e) { return e.id && bodiless->contains(*e.id); });
}

void without_bodiless_family_spaces(RevitFile& file, std::vector<DecodedElement>& group) {
    without_bodiless_family_spaces(file, group, [&](const std::set<std::uint64_t>& ids) {
        return native_family_forms::instances_without_body(file, ids);
    });
}

void without_invisible_plumbing_fixture_types(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& group,
                                              const IdCheck& invisible_types) {
    if (release < 2015 || release > 2027) return;
    // The set holds each type once: five fixtures sharing one type give one id to check, and a
    // failed check then notes 1 unchecked, counting types and not elements.
    std::set<std::uint64_t> types;
    for (const auto& e : group)
        if (const auto t = fixture_type(e)) types.insert(*t);
    if (types.empty()) return;
    const auto invisible = invisible_types(types);
    if (!invisible) return note_unchecked(file, kInvisibleFixtures, types.size(), invisible.error());
    if (invisible->empty()) return;
    remove_and_note(file, kInvisibleFixtures, group, [&](const DecodedElement& e) {
        const auto t = fixture_type(e);
        return t && invisible->contains(*t);
    });
}

void without_invisible_plumbing_fixture_types(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& group) {
    without_invisible_plumbing_fixture_types(file, release, group, [&](const std::set<std::uint64_t>& ids) {
        return types_without_visible_body(file, release, ids);
    });
}

// Reads the graphs of the types, then in further passes those of the symbols they refer to, before
// judging any type. For example, if type 10 names symbol 20, the first pass asks for 10 and the
// second for 20; if 20 names 10 again, nothing is pending and the loop ends. An error in any pass
// discards the whole result.
std::expected<std::set<std::uint64_t>, rvt::error::Error> types_without_visible_body(RevitFile& file, std::uint32_t release,
                                                                                    const std::set<std::uint64_t>& types,
                                                                                    const native_graph_reads::RecordWalk& walk) {
    namespace visible = native_family_forms::types_without_visible_body;
    std::set<std::uint64_t> out;
    if (types.empty() || release < 2015 || release > 2027) return out;
    std::map<std::uint64_t, native_graph_reads::ObjectGraph> graphs;
    std::set<std::uint64_t> asked;
    std::set<std::uint64_t> pending = types;
    for (int pass = 0; pass < kVisibleBodyPasses && !pending.empty(); ++pass) {
        auto options = native_graph_reads::walk_options(pending, {2015, 2027});
        options.value_budget = 1'000'000;
        options.object_budget = 1'000'000;
        // Ids are marked before the walk, so one whose graph is not found is not asked for again,
        // and symbols that refer to each other cannot keep the loop going.
        asked.insert(pending.begin(), pending.end());
        visible::Graphs kept;
        auto walked = walk(file, options, visible::keep_graphs(kept));
        if (!walked) return std::unexpected(std::move(walked.error()));
        std::set<std::uint64_t> next;
        for (auto& [id, graph] : kept) {
            for (const auto& o : graph.objects) {
                if (o.class_name != "InstanceInfo") continue;
                const auto* symbol = native_graph_reads::member(o, "m_symbolId");
                // The sign is checked before the cast, since a negative id would turn into a huge
                // unsigned one.
                const auto sid = native_type_materials::non_negative_id(symbol ? symbol->pointer("/m_id/m_id64") : nullptr);
                if (sid && !asked.contains(static_cast<std::uint64_t>(*sid))) next.insert(static_cast<std::uint64_t>(*sid));
            }
            // The graph is moved only after its objects have been searched for symbols.
            graphs.insert_or_assign(id, std::move(graph));
        }
        pending = std::move(next);
    }
    const native_saved_graphics::GraphOf graph_of = [&](std::uint64_t id) { return visible::graph_of(graphs, id); };
    for (const auto type : types) {
        const auto* graph = graph_of(type);
        // A type whose graph was not read is not reported, so its fixtures are kept.
        if (!graph) continue;
        const auto meshes = native_saved_graphics::graphics_impl(*graph, graph_of, 3, false, false, false);
        // Having no primitives is not enough: an issue means the graphics may be incomplete, and
        // zero hidden nodes means nothing was found hidden. In both cases the type is left out of
        // the result.
        if (meshes.primitives.empty() && meshes.issues.empty() && meshes.hidden_nodes > 0) out.insert(type);
    }
    return out;
}

}  // namespace rvt::research::partition_schema_mvp::types
