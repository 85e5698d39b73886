// Family instances whose family shows none of its forms for them, and the
// pieces of the test for types whose saved graphics draw nothing visible.

#include <source_location>

#include "rvt/research/native_family_forms.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/native_walk_notes.hpp"

namespace rvt::research::native_family_forms {

using rvt::error::Error;

namespace {

// Joins the project's instance and type records with the family documents to find the instances
// for which no form of their family shows. Instances lead to their symbols, symbols to their
// families, and parameter ids to captions. Captions are the link between a value stored in the
// project and the parameter that drives a form in the family document. Each walk depends on ids
// gathered by the one before, so their order is fixed. An instance for which some link is not
// found is left out of the result.
struct FormVisibility {
    std::optional<std::int64_t> visibility;
    std::optional<std::string> caption;
    bool cutting = false;
    bool driven = false;
};

struct FamilySolids {
    std::vector<FormVisibility> forms;
    // When true, no instance of the family is reported, whatever its forms say.
    bool undecidable = false;
};

// Whether no form of the family shows for an instance with these values by
// caption, and none is undecided.
bool draws_nothing(const FamilySolids& solids, const std::map<std::string, std::int64_t>& values) {
    // For a cutting form and one driven by "Show", values with Show = 0 give true; Show = 1, or no
    // Show at all, gives false.
    for (const auto& form : solids.forms) {
        if (form.cutting) continue;
        if (form.driven) {
            // For a driven form only the value under its caption decides, not its own stored
            // visibility. An unknown caption or value counts as showing.
            const auto value = form.caption ? values.find(*form.caption) : values.end();
            if (value == values.end() || value->second != 0) return false;
            continue;
        }
        // Only a stored 0 hides an undriven form; an unset visibility counts as showing.
        if (!form.visibility || *form.visibility != 0) return false;
    }
    // An empty form list also ends here, so the caller has to exclude it first.
    return true;
}

}  // namespace

namespace {

native_document::Options graph_options(const std::set<std::uint64_t>& ids) {
    auto o = native_graph_reads::walk_options(ids, {2023, 2027});
    o.remember_index = true;
    return o;
}

std::expected<void, Error> walk_graphs(RevitFile& file, const std::set<std::uint64_t>& ids,
                                       const native_graph_reads::RecordWalk& walk, const native_document::Visitor& visit) {
    auto walked = walk(file, graph_options(ids), visit);
    if (!walked) return std::unexpected(walked.error());
    return {};
}

}  // namespace

std::expected<void, Error> read_graphs(RevitFile& file, const std::set<std::uint64_t>& ids,
                                       const native_document::Visitor& visit) {
    auto walked = native_document::extract_graphs(file, graph_options(ids), visit, std::source_location::current());
    if (!walked) return std::unexpected(walked.error());
    return {};
}

std::expected<std::set<std::uint64_t>, Error> instances_without_body(RevitFile& file,
                                                                    const std::set<std::uint64_t>& instance_ids) {
    return instances_without_body(file, instance_ids, native_graph_reads::extract_graphs(), load);
}

std::expected<std::set<std::uint64_t>, Error> instances_without_body(RevitFile& file,
                                                                    const std::set<std::uint64_t>& instance_ids,
                                                                    const native_graph_reads::RecordWalk& walk,
                                                                    const FamilyLoader& load_families) {
    std::set<std::uint64_t> out;
    if (instance_ids.empty()) return out;
    std::map<std::uint64_t, std::uint64_t> instance_symbols;
    std::map<std::uint64_t, std::vector<ParamValue>> instance_parameters;
    std::map<std::uint64_t, std::uint64_t> symbol_families;
    std::map<std::uint64_t, std::vector<ParamValue>> symbol_parameters;
    std::map<std::uint64_t, std::string> parameter_captions;

    // An instance enters both maps or neither. One without a graph or a master symbol id gets no
    // entry and so cannot be reported.
    auto walked = walk_graphs(file, instance_ids, walk, [&](native_document::Record r) {
        if (!r.graph) return;
        const auto symbol = root_id(r.graph->objects, "FamilyInstance", "m_masterSymbolId");
        if (!symbol) return;
        instance_symbols.insert_or_assign(r.element_id, *symbol);
        instance_parameters.insert_or_assign(r.element_id, family_params(r.graph->objects));
    });
    if (!walked) return std::unexpected(walked.error());

    std::set<std::uint64_t> symbols;
    for (const auto& [instance, symbol] : instance_symbols) symbols.insert(symbol);
    // One walk fetches the symbols together with the parameters set on the instances: symbol 20
    // and a value (30, 0) make {20, 30}.
    std::set<std::uint64_t> wanted = symbols;
    for (const auto& [instance, values] : instance_parameters)
        for (const auto& [parameter, value] : values) wanted.insert(parameter);
    // Reads the graph unchecked, so callers must test it first.
    const auto keep_caption = [&](const native_document::Record& r) {
        if (auto caption = first_caption(r.graph->objects)) parameter_captions.insert_or_assign(r.element_id, std::move(*caption));
    };
    if (!wanted.empty()) {
        walked = walk_graphs(file, wanted, walk, [&](native_document::Record r) {
            if (!r.graph) return;
            // Only ids named by an instance are tried as symbols; other records can supply nothing
            // but a caption.
            const auto family =
                symbols.contains(r.element_id) ? root_id(r.graph->objects, "FamilySymbol", "m_familyId") : std::nullopt;
            if (family) {
                symbol_families.insert_or_assign(r.element_id, *family);
                symbol_parameters.insert_or_assign(r.element_id, family_params(r.graph->objects));
                return;
            }
            keep_caption(r);
        });
        if (!walked) return std::unexpected(walked.error());
    }

    // Parameters set on the types are known only after the symbols are read, so they need a walk
    // of their own. Ids already asked for are not fetched again.
    std::set<std::uint64_t> type_parameters;
    for (const auto& [symbol, values] : symbol_parameters)
        for (const auto& [parameter, value] : values)
            if (!wanted.contains(parameter)) type_parameters.insert(parameter);
    if (!type_parameters.empty()) {
        walked = walk_graphs(file, type_parameters, walk, [&](native_document::Record r) {
            if (r.graph) keep_caption(r);
        });
        if (!walked) return std::unexpected(walked.error());
    }

    std::set<std::uint64_t> families;
    for (const auto& [symbol, family] : symbol_families) families.insert(family);
    auto loaded = load_families(file, families, {2023, 2027});
    if (!loaded) return std::unexpected(loaded.error());
    // Without any family document no form can be judged, so nothing is reported.
    if (!*loaded) return out;
    std::map<std::uint64_t, FamilySolids> family_solids;
    for (const auto& [family, doc] : (*loaded)->documents) {
        FamilySolids solids;
        // The form list tells the whole story only when there are no nested instances and nothing
        // was left undecoded or ungrouped.
        solids.undecidable = !doc.nested.empty() || doc.undecoded || doc.ungrouped;
        for (const auto& form : doc.forms) {
            // A form counts as driven as soon as it has a parameter id. If the document has no
            // name for that id, the caption stays empty and the form later counts as showing.
            FormVisibility v{form.visibility, std::nullopt, form.cutting, form.visibility_parameter.has_value()};
            if (form.visibility_parameter)
                if (const auto name = doc.parameter_names.find(*form.visibility_parameter); name != doc.parameter_names.end())
                    v.caption = name->second;
            solids.forms.push_back(std::move(v));
        }
        family_solids.emplace(family, std::move(solids));
    }
    // The captions were copied into family_solids, so the documents can be released before the
    // final pass.
    loaded->reset();

    for (const auto& [instance, symbol] : instance_symbols) {
        const auto family = symbol_families.find(symbol);
        if (family == symbol_families.end()) continue;
        const auto solids = family_solids.find(family->second);
        // A family without forms is skipped here because draws_nothing would return true for it.
        if (solids == family_solids.end() || solids->second.undecidable || solids->second.forms.empty()) continue;
        std::map<std::string, std::int64_t> values;
        // Values are keyed by caption because the forms are matched by parameter name. If two
        // parameters share a caption, the later one wins.
        const auto name = [&](const std::vector<ParamValue>& pairs) {
            for (const auto& [parameter, value] : pairs)
                if (const auto caption = parameter_captions.find(parameter); caption != parameter_captions.end())
                    values.insert_or_assign(caption->second, value);
        };
        // The type's values go in first so that the instance's own override them: Show = 1 on the
        // type and 0 on the instance gives 0.
        if (const auto s = symbol_parameters.find(symbol); s != symbol_parameters.end()) name(s->second);
        if (const auto i = instance_parameters.find(instance); i != instance_parameters.end()) name(i->second);
        if (draws_nothing(solids->second, values)) out.insert(instance);
    }
    return out;
}

namespace types_without_visible_body {

// The visitor holds a reference, so the list must outlive it. A repeated id is kept as a further
// entry.
native_document::Visitor keep_graphs(Graphs& graphs) {
    return [&graphs](native_document::Record r) {
        if (r.graph) graphs.emplace_back(r.element_id, std::move(*r.graph));
    };
}

// Null for an unknown id; otherwise the pointer is valid only while that map entry exists.
const ObjectGraph* graph_of(const std::map<std::uint64_t, ObjectGraph>& graphs, std::uint64_t id) {
    const auto it = graphs.find(id);
    return it == graphs.end() ? nullptr : &it->second;
}

}  // namespace types_without_visible_body

}  // namespace rvt::research::native_family_forms
