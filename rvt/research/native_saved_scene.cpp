/*
 * Turns decoded graphics records into meshed elements and supplies the helpers that the batched
 * extraction shares with it. Each element id is looked up among the owners first and the shared
 * records second, its graph is meshed, and the sources of the symbol owners named by its
 * primitives are attached. With more than one processor the ids are spread over threads, and the
 * results are put back into the order of the ids before they are returned. The record maps are
 * only read while threads run. The workers share the progress counter under its mutex and an
 * atomic index, and otherwise write to slots of their own.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/native_saved_scene.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <exception>
#include <set>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "rvt/research/native_metadata.hpp"

namespace rvt::research::native_saved_scene {

namespace {

using rvt::error::Error;
using Result = std::expected<SavedElement, Error>;
using graph_value::Fv;
using native_parameters::ObjectGraph;

// An id present in both maps resolves to the owner record. The pointer refers into the map, so it
// holds only while that entry stays in place; null means neither map has the id.
const Record* find(std::uint64_t id, const Records& owners, const Records& shared) {
    if (const auto it = owners.find(id); it != owners.end()) return &it->second;
    if (const auto it = shared.find(id); it != shared.end()) return &it->second;
    return nullptr;
}

Error not_decoded(std::uint64_t id) { return Error::invalid_input(fmt::format("graphics owner {} was not decoded", id)); }

// Names the symbol record behind a missing symbol graph when it was read
// but gave no graph.
void rewrite_missing_symbol(std::string& issue, const Records& owners, const Records& shared) {
    // The issue is recognised by this exact wording, so a changed message would pass through here
    // without being rewritten.
    static constexpr std::string_view kMissing = "missing current symbol graphics ";
    const auto at = issue.find(kMissing);
    if (at == std::string::npos) return;
    const char* first = issue.data() + at + kMissing.size();
    const char* last = issue.data() + issue.size();
    std::uint64_t id = 0;
    // Parsing stops at the first character that is not a digit, so text may follow the id. Without
    // digits, or with a number too large for 64 bits, the issue stays as it was.
    const auto [end, ec] = std::from_chars(first, last, id);
    if (ec != std::errc{} || end == first) return;
    const Record* r = find(id, owners, shared);
    // An id without a record really is missing and keeps its message; one with a graph needs no
    // explanation either.
    if (!r || r->graph) return;
    // Text before the phrase is kept and text after the id is dropped. For a record 42 without
    // graph or refusal, "a: missing current symbol graphics 42 here" becomes "a: current symbol
    // graphics 42 not decoded: graph unavailable".
    issue = fmt::format("{}current symbol graphics {} not decoded: {}", issue.substr(0, at), id,
                        r->refusal ? *r->refusal : std::string("graph unavailable"));
}

// A record that exists but has no graph still yields an element, with the reason among its issues
// and a partial status. An error is returned only for cancellation or for an id, its own or a
// symbol owner's, that has no record.
Result mesh_one(std::uint64_t id, const Records& owners, const Records& shared, const MeshingContext& context) {
    if (context.control.cancelled()) return std::unexpected(Error::cancelled());
    // Each outcome after the cancellation check passes through here once, failures included. The
    // report is made with the lock held, so the counts arrive in rising order and one at a time. A
    // callback that took this same lock would deadlock.
    const auto counted = [&](Result r) {
        std::lock_guard lock(context.progress.lock);
        ++context.progress.done;
        context.control.report(ProgressEvent{5, context.progress.done, context.total});
        return r;
    };
    const Record* record = find(id, owners, shared);
    if (!record) return counted(std::unexpected(not_decoded(id)));

    native_saved_graphics::GraphicsMeshes meshes;
    if (record->graph) {
        const native_graphics_traversal::GraphOf graph_of = [&](std::uint64_t symbol) -> const ObjectGraph* {
            const Record* r = find(symbol, owners, shared);
            return r && r->graph ? &*r->graph : nullptr;
        };
        // Asking for conditional content switches on the hidden flag as well, whatever
        // include_hidden says.
        meshes = native_saved_graphics::graphics_impl(*record->graph, graph_of, context.detail_level,
                                                      context.include_hidden || context.include_conditional,
                                                      context.include_conditional, context.legacy_instances);
    } else {
        meshes.issues.push_back(record->refusal ? *record->refusal : std::string("graphics graph unavailable"));
    }
    for (auto& issue : meshes.issues) rewrite_missing_symbol(issue, owners, shared);

    SavedElement out;
    // A set, because many primitives may name the same owner and its source is needed once.
    std::set<std::uint64_t> symbol_owners;
    for (const auto& p : meshes.primitives)
        if (p.owner) symbol_owners.insert(*p.owner);
    for (const auto owner : symbol_owners) {
        const Record* r = find(owner, owners, shared);
        if (!r) return counted(std::unexpected(not_decoded(owner)));
        out.symbol_sources.emplace(owner, source_json(r->source));
    }
    // This reads the issues and the empty face count, so it has to come before meshes is moved
    // into the element below.
    out.status = std::string(meshes.issues.empty() && meshes.unqualified_empty_faces == 0 ? kDecodedSavedGraphics
                                                                                           : kPartialSavedGraphics);
    out.identity = record->identity;
    out.source = source_json(record->source);
    out.element_id = id;
    out.meshes = std::move(meshes);
    return counted(std::move(out));
}

// Returns 0 when the system gives no usable number, and caps large values at 1024. Callers can
// thus tell an unknown count from a single processor.
unsigned online_processors() {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<unsigned>(std::min<long>(n, 1024)) : 0;
}

}  // namespace

unsigned workers() { return std::max(online_processors(), 1u); }

// Both paths give the same order and the same choice of error, but differ in the work done: the
// sequential one stops at the first failing id, while the threaded one lets the workers go on
// through the remaining ids and picks the earliest failure afterwards.
std::expected<std::vector<SavedElement>, Error> mesh_elements(std::span<const std::uint64_t> ids, const Records& owners,
                                                              const Records& shared, const MeshingContext& context,
                                                              std::optional<unsigned> processors) {
    std::vector<SavedElement> out;
    // An override of 0 or 1, or an unknown processor count, leads to the sequential path without
    // starting a thread.
    const unsigned first = processors ? *processors : online_processors();
    if (first <= 1) {
        for (const auto id : ids) {
            auto r = mesh_one(id, owners, shared, context);
            if (!r) return std::unexpected(std::move(r.error()));
            out.push_back(std::move(*r));
        }
        return out;
    }
    const unsigned count = processors ? *processors : workers();
    using Pairs = std::vector<std::pair<std::size_t, Result>>;
    // Both vectors get their full size before any thread starts and worker w touches only slot w,
    // so neither needs a lock.
    std::vector<Pairs> lists(count);
    std::vector<std::exception_ptr> failures(count);
    std::atomic<std::size_t> next{0};
    {
        // Every started worker is joined when this scope ends, also when
        // starting a later one throws.
        std::vector<std::jthread> threads;
        threads.reserve(count);
        for (unsigned w = 0; w < count; ++w) {
            threads.emplace_back([&, w] {
                try {
                    // fetch_add hands out each index once, so a slow element holds up only its own
                    // worker. With 3 ids and 2 workers, one may take 0 and 2 and the other 1; the
                    // next draws, 3 and 4, end both loops.
                    for (std::size_t i = next.fetch_add(1); i < ids.size(); i = next.fetch_add(1))
                        lists[w].emplace_back(i, mesh_one(ids[i], owners, shared, context));
                } catch (...) {
                    // An exception leaving a thread function would end the process, so it is
                    // stored and rethrown on the calling thread after the join.
                    failures[w] = std::current_exception();
                }
            });
        }
    }
    // Exceptions take precedence over returned errors. If several workers threw, the lowest worker
    // number decides, not the order of the ids.
    for (const auto& f : failures)
        if (f) std::rethrow_exception(f);
    Pairs all;
    for (auto& l : lists) std::move(l.begin(), l.end(), std::back_inserter(all));
    // Lists holding indices 0, 2 and 1 are joined as 0, 2, 1 and sorted to 0, 1, 2. The indices
    // are unique, so the result matches the order of ids whichever worker did what.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.reserve(all.size());
    for (auto& [index, result] : all) {
        if (!result) return std::unexpected(std::move(result.error()));
        out.push_back(std::move(*result));
    }
    return out;
}

// Built once, on the first call, and handed out by reference. A field read from these graphs has
// to be listed: instance_symbols, for one, depends on "m_symbolId" being kept.
const std::vector<std::string>& saved_graphics_fields() {
    static const std::vector<std::string> fields = {"m_3x3",
                                                    "m_Envelope",
                                                    "m_GInfo",
                                                    "m_GRepId",
                                                    "m_NodeArray",
                                                    "m_Periodic",
                                                    "m_Point1",
                                                    "m_Point2",
                                                    "m_Trf",
                                                    "m_bHasScale",
                                                    "m_bIsNestedDetailFamily",
                                                    "m_cda",
                                                    "m_center",
                                                    "m_comp",
                                                    "m_corners",
                                                    "m_dir",
                                                    "m_dirVec",
                                                    "m_elementId",
                                                    "m_endParams",
                                                    "m_faceFlags_v9",
                                                    "m_faceRegions",
                                                    "m_facetsArr",
                                                    "m_firstAndLastEdgePnts",
                                                    "m_flags",
                                                    "m_forbiddenTarget",
                                                    "m_halfAngle",
                                                    "m_iParametr",
                                                    "m_iPoint",
                                                    "m_iTangent",
                                                    field_names::id,
                                                    "m_instanceInfo",
                                                    "m_interiorEdgePnts",
                                                    "m_interiorGStyleID",
                                                    "m_materialID",
                                                    "m_negateDirCondition",
                                                    "m_next",
                                                    "m_nextLoop",
                                                    "m_normalsArr",
                                                    "m_normalsFlag",
                                                    "m_oBackgroundFilling",
                                                    "m_oConditions",
                                                    "m_oEmbeddedSymbolGRep",
                                                    "m_open",
                                                    "m_or",
                                                    "m_orientFlag",
                                                    "m_origin",
                                                    "m_other",
                                                    "m_pDoc",
                                                    "m_pFace",
                                                    "m_pFaces",
                                                    "m_pFacetedTopology",
                                                    "m_pFirstLoop",
                                                    "m_pGFilling",
                                                    "m_pProfileCurve",
                                                    "m_pProfileCurve1",
                                                    "m_pProfileCurve2",
                                                    "m_pSurf",
                                                    "m_param",
                                                    "m_pointsArr",
                                                    "m_prev",
                                                    "m_radius",
                                                    "m_renderStyleId",
                                                    "m_resolveSymInView",
                                                    "m_subNodes",
                                                    "m_symbolId",
                                                    "m_tag",
                                                    "m_targets",
                                                    "m_value",
                                                    "m_xLen",
                                                    "m_xVec",
                                                    "m_yLen",
                                                    "m_yVec",
                                                    "m_zVec"};
    return fields;
}

std::vector<std::uint64_t> instance_symbols(const Record& record) {
    std::vector<std::uint64_t> out;
    if (!record.graph) return out;
    for (const auto& o : record.graph->objects) {
        if (o.class_name != "InstanceInfo" || !o.value.as_obj()) continue;
        const Fv* symbol = o.value.get("m_symbolId");
        const auto id = native_metadata::identifier(symbol ? *symbol : Fv{});
        // Zero and negative ids are skipped before the cast; -1 would otherwise turn into
        // 18446744073709551615 and be looked up as a symbol.
        if (id && *id > 0) out.push_back(static_cast<std::uint64_t>(*id));
    }
    return out;
}

// An absent content key or element count is written as null, so the object has the same members
// for every record.
nlohmann::json source_json(const RecordSource& source) {
    const auto& g = source.group;
    nlohmann::json key = nullptr;
    if (g.content_key) {
        std::string hex;
        // Two lowercase digits per byte with a leading zero, so a byte of 10 gives "0a" and the
        // length stays twice the byte count.
        for (const auto byte : *g.content_key) hex += fmt::format("{:02x}", byte);
        key = hex;
    }
    nlohmann::json count = nullptr;
    if (g.content_element_count) count = *g.content_element_count;
    return nlohmann::json{{"stream", source.stream},
                          {"content_key", key},
                          {"content_element_count", count},
                          {"channel", g.channel},
                          {"first_marker_offset", g.first_marker_offset},
                          {"segment_count", g.segment_count},
                          {"declared_objects", g.declared_objects},
                          {"declared_body_bytes", g.declared_body_bytes},
                          {"group_record_offset", source.group_record_offset},
                          {"body_bytes", source.body_bytes},
                          {"body_sha256", source.body_sha256}};
}

}  // namespace rvt::research::native_saved_scene
