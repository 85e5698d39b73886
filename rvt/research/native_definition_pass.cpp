// The parameter-definition pass: one walk over the records that define,
// bind or give context to parameters (definition owners, "ParamBinding",
// "Family", "FamilySymbol", "UnitsElem"), kept on the file per walk options.

#include <fmt/format.h>

#include "rvt/reader.hpp"
#include "rvt/research/native_definition_pass.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/native_metadata.hpp"
#include "rvt/research/native_metadata_graph.hpp"
#include "rvt/research/native_walk_notes.hpp"

namespace rvt::research::native_document {

using rvt::error::Error;
namespace defs = native_parameter_definitions;
using graph_value::Fv;

namespace {

// What of the caller's options decides the pass.
struct PassKey {
    std::uint64_t group_bytes = 0;
    std::uint64_t value_budget = 0;
    std::uint64_t object_budget = 0;
    std::optional<std::set<std::string>> graph_classes;
    std::pair<std::uint32_t, std::uint32_t> releases;
    bool with_episodes = false;

    // Decides whether a kept pass may serve a new caller. An option that changes the pass but is
    // neither compared here nor overwritten in definition_pass() would let a stale result through.
    friend bool operator==(const PassKey&, const PassKey&) = default;
};

// The pass together with the key it was made under. Holders share the pass, so replacing the entry
// does not invalidate a pointer already given out.
struct Memo {
    PassKey key;
    std::shared_ptr<const DefinitionPass> pass;
};
constexpr MemoKey<Memo> kDefinitionPass;

// The values are matched to the fields of PassKey by position. The byte limit and the two budgets
// follow one another as plain numbers, so a swapped pair would go unnoticed by the compiler.
PassKey key_of(const Options& o) {
    return {o.group_bytes, o.value_budget, o.object_budget, o.graph_classes, o.releases, o.with_episodes};
}

std::unexpected<Error> fail(std::string message) { return std::unexpected(Error::invalid_input(std::move(message))); }

std::expected<std::int64_t, Error> member_id(const Fv& root, std::string_view member) {
    return native_metadata::identifier(root[member]);
}

// Repeating a key with an equal value is accepted, so the same record may be read twice. A
// different value is an error, and the value stored first stays.
template <class Map, class Value>
std::expected<void, Error> store_once(Map& map, std::int64_t key, Value value, std::string_view conflict) {
    auto [it, fresh] = map.try_emplace(key, value);
    if (!fresh && !(it->second == value)) return fail(std::string(conflict));
    return {};
}

std::expected<void, Error> binding_context(const native_parameters::ObjectGraph& graph, defs::Registry& registry) {
    const auto& cls = graph.objects.front().class_name;
    const Fv& root = graph.objects.front().value;
    // The matches are derived from the registry, so they are cleared before it changes;
    // definition_pass() computes them again after the walk.
    registry.binding_matches.reset();
    auto id = member_id(root, "m_id");
    if (!id) return std::unexpected(id.error());
    if (cls == "Family") {
        auto category = member_id(root, "m_categoryId");
        if (!category) return std::unexpected(category.error());
        return store_once(registry.family_categories, *id, *category, "conflicting family categories");
    }
    if (cls == "ParamBinding") {
        auto parameter = member_id(root, "m_paramId");
        if (!parameter) return std::unexpected(parameter.error());
        auto category = member_id(root, "m_categoryId");
        if (!category) return std::unexpected(category.error());
        auto kind = member_id(root, "m_elemOrSymbol");
        if (!kind) return std::unexpected(kind.error());
        return store_once(registry.bindings, *id, defs::Binding{*id, *parameter, *category, *kind},
                          "conflicting parameter bindings");
    }
    // Only three classes are sent here, so what remains is a FamilySymbol.
    auto family = member_id(root, "m_familyId");
    if (!family) return std::unexpected(family.error());
    return store_once(registry.symbol_families, *id, *family, "conflicting symbol family references");
}

std::expected<void, Error> unit_specifications(const Fv& root, defs::Registry& registry) {
    const Fv& units = root["m_units"];
    const auto* entries = units.as_obj() ? units["m_formatOptionsMap"].as_list() : nullptr;
    if (!entries) return fail("native unit format map absent");
    // Entries are gathered in a local map first, so a faulty entry leaves the registry's
    // specifications untouched.
    std::map<std::string, Fv, std::less<>> specs;
    for (const auto& entry : *entries) {
        const auto* spec = entry["first"]["m_typeId"].as_str();
        if (!spec) return fail("native unit specification absent");
        const Fv* second = entry.as_obj() ? entry.get("second") : nullptr;
        if (!second) return fail("native unit format absent");
        if (!(*second)["m_unitTypeId"]["m_typeId"].as_str()) return fail("native display unit type absent");
        if (!specs.emplace(*spec, *second).second) return fail("duplicate native unit specification");
    }
    // An identical second map is accepted without further work; a differing one is refused instead
    // of merged.
    if (specs == registry.unit_specifications) return {};
    if (!registry.unit_specifications.empty()) return fail("conflicting native unit registries");
    registry.unit_specifications = std::move(specs);
    // Definitions read before the units were enriched from an empty map, so they are brought up to
    // date here. Later ones are enriched as they are stored, which makes the order of the records
    // irrelevant.
    for (auto& [id, d] : registry.definitions) defs::enrich_unit(d, registry.unit_specifications);
    for (auto& [id, d] : registry.builtin_definitions) defs::enrich_unit(d, registry.unit_specifications);
    return {};
}

std::expected<void, Error> definition_owner(const native_parameters::ObjectGraph& graph, defs::Registry& registry) {
    const Fv& root = graph.objects.front().value;
    const Fv& pointer = root["m_pParamDef"];
    // A token of 0 marks a null pointer. An absent token is not refused here, since the offset
    // below is what locates the edge.
    const auto* token = pointer["pointer_token"].as_u64();
    if (!pointer.as_obj() || (token && *token == 0)) return fail("definition owner has no nonnull definition");
    const auto* offset = pointer["offset"].as_u64();
    if (!offset) return fail("definition pointer offset absent");
    const native_parameters::Edge* edge = nullptr;
    // Counts every match instead of stopping at the first, so that an ambiguous pointer is refused
    // as well as a dangling one. Source 0 is the root object.
    std::size_t edges = 0;
    for (const auto& e : graph.edges)
        if (e.source == 0 && e.offset == *offset) {
            edge = &e;
            ++edges;
        }
    if (edges != 1) return fail("definition pointer must have exactly one edge");
    if (edge->target >= graph.objects.size()) return fail("definition edge outside graph");
    const auto& definition = graph.objects[edge->target];
    auto owner = member_id(root, "m_id");
    if (!owner) return std::unexpected(owner.error());
    auto back = member_id(definition.value, "m_paramElemId");
    if (!back) return std::unexpected(back.error());
    // The definition must name its owner in return, which catches an edge that leads to another
    // element's definition.
    if (*back != *owner) return fail("definition owner ID mismatch");
    const auto* caption = definition.value["m_caption"].as_str();
    if (!caption) return fail("definition caption absent");
    auto made = defs::make_definition(graph.objects.front().class_name, root, definition.class_name, definition.value,
                                      edge->target, *owner, *caption);
    if (!made) return std::unexpected(made.error());
    registry.binding_matches.reset();
    // Done before storing, because store_once() compares with a definition that is already
    // enriched; a plain repeat could otherwise look like a conflict.
    defs::enrich_unit(*made, registry.unit_specifications);
    return store_once(registry.definitions, *owner, std::move(*made), "conflicting native parameter definitions");
}

}  // namespace

// The class of the root object picks the handler, and a class not named here is taken for a
// definition owner. An error concerns this record only; the caller decides whether to go on.
std::expected<void, Error> add_definition_record(const Record& record, DefinitionPass& pass) {
    if (!record.graph) return fail(record.refusal.value_or("unsupported definition graph"));
    const auto& graph = *record.graph;
    if (graph.objects.empty()) return fail("empty native graph");
    const auto& cls = graph.objects.front().class_name;
    if (cls == "ParamBinding" || cls == "FamilySymbol" || cls == "Family")
        return binding_context(graph, pass.registry);
    if (cls == "UnitsElem") {
        // Keeps either the units or the error text, and the format map is read in both cases.
        if (auto units = native_project_units::units_of(graph.objects.front().value, record.element_id))
            pass.units.emplace_back(std::move(*units));
        else
            pass.units.emplace_back(units.error().text());
        return unit_specifications(graph.objects.front().value, pass.registry);
    }
    return definition_owner(graph, pass.registry);
}

std::expected<std::shared_ptr<const DefinitionPass>, Error> definition_pass(RevitFile& file, const Options& options,
                                                                            std::string_view label) {
    const PassKey key = key_of(options);
    // The file keeps one pass at a time. A kept pass with another key is not reused, and the new
    // one takes its place once its walk has succeeded.
    if (auto kept = file.memos().get(kDefinitionPass)) {
        if (kept->key == key) {
            note_event("definitions held");
            return kept->pass;
        }
        note_event("definitions replaced");
    }
    const StartTime start = walk_start();
    Options o = options;
    // The caller's ids, classes and other narrowing options are overwritten, so callers that
    // differ only in these can share one pass. This is why PassKey leaves them out.
    o.ids.clear();
    o.classes.clear();
    o.channels = {102};
    o.source_label.reset();
    o.identifiers = false;
    o.keep_body = false;
    o.selection = defs::binding_context_fields;
    auto pass = std::make_shared<DefinitionPass>();
    // An empty registry for the walk's argument; the records found fill the one inside the pass.
    const defs::Registry scratch;
    auto summary = extract_records(file, o, scratch, nullptr, true, [&](Record record) {
        // A record that cannot be used is noted under its element id and the walk continues. A
        // later failure of the same element replaces the earlier text.
        if (auto r = add_definition_record(record, *pass); !r) pass->failures[record.element_id] = r.error().text();
    });
    // Returning before the memo is written leaves an earlier kept pass in place when the walk
    // fails.
    if (!summary) return std::unexpected(summary.error());
    Options noted = o;
    noted.source_label = std::string(label);
    note_walk("definitions made", std::source_location::current(), noted, *summary, start);
    // Collected as a set so that bindings sharing a category and kind are looked up once. This has
    // to follow the walk, as adding a binding or definition clears the matches.
    std::set<defs::MatchKey> pairs;
    for (const auto& [id, b] : pass->registry.bindings) pairs.insert({b.category_id, b.elem_or_symbol});
    std::map<defs::MatchKey, defs::MatchAnswer> matches;
    for (const auto& pair : pairs) {
        auto ids = pass->registry.bindings_matching(pair.first, pair.second);
        // A failed lookup is kept as its error text, so one bad pair does not fail the whole pass.
        if (ids) matches.emplace(pair, std::move(*ids));
        else matches.emplace(pair, ids.error().text());
    }
    pass->registry.binding_matches = std::move(matches);
    // Marks the registry as the document's own: walks given it may choose the
    // IFC identifier parameters their records store.
    pass->registry.extra_value = Fv::boolean(true);
    // From here on the pass is read-only, since the memo and the callers share the same object.
    std::shared_ptr<const DefinitionPass> shared = std::move(pass);
    file.memos().keep(kDefinitionPass, std::make_shared<const Memo>(Memo{key, shared}));
    return shared;
}

// Only looks and never starts a walk: null means that no pass is kept or that it was made under
// other options.
std::shared_ptr<const DefinitionPass> held_definition_pass(const RevitFile& file, const Options& options) {
    const auto kept = file.memos().get(kDefinitionPass);
    if (!kept || kept->key != key_of(options)) return nullptr;
    note_event("definitions held");
    return kept->pass;
}

// Returns whether there was a pass to drop. Callers that still hold the pass keep it alive through
// their own pointer.
bool drop_definition_pass(RevitFile& file) {
    if (!file.memos().get(kDefinitionPass)) return false;
    // An empty entry reads as none kept.
    file.memos().keep(kDefinitionPass, nullptr);
    note_event("definitions dropped");
    return true;
}

}  // namespace rvt::research::native_document
