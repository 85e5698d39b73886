/*
 * Turns a WalkRequest into walk options, runs extract_graphs with them and hands each delivered
 * record to the rule.
 */
#include "rvt/research/native_walks.hpp"
#include "rvt/research/native_walk_notes.hpp"

namespace rvt::research::native_walks {

std::expected<void, rvt::error::Error> walk(RevitFile& file, const WalkRequest& request, const std::function<void(const native_document::Record&)>& rule) {
    native_document::Options o;
    // An engaged but empty set, which unlike an unset one names no graph class at all.
    if (request.no_graphs) o.graph_classes.emplace();
    o.ids = request.ids;
    o.classes = request.classes;
    o.channels = {102};
    o.group_bytes = 0x10000000;
    o.value_budget = 100'000;
    o.object_budget = 100'000;
    o.source_label = request.tag;
    o.releases = request.releases;
    o.remember_index = request.build_index;
    // The site noted for the walk is this call, not the caller of walk.
    auto summary = native_document::extract_graphs(file, o, [&](native_document::Record r) { rule(r); });
    if (!summary) return std::unexpected(std::move(summary.error()));
    return {};
}

// The pointer leads into the record's graph, so a rule must copy what it keeps beyond its own
// call.
const graph_value::Obj* top_fields(const native_document::Record& record) {
    if (!record.graph || record.graph->objects.empty()) return nullptr;
    return record.graph->objects.front().value.as_obj();
}

}  // namespace rvt::research::native_walks
