// The batched extraction: the owner walk, the standalone buffers, the
// batches of instance owners with their shared graphics closure, and the
// release of each batch's records on a second thread.

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "rvt/reader.hpp"
#include "rvt/research/native_saved_scene.hpp"

namespace rvt::research::native_saved_scene {

namespace {

using rvt::error::Error;
using native_document::Options;
using Ids = std::set<std::uint64_t>;
using Failure = std::optional<Error>;

// Compared after a record has been added, so a buffer can exceed this by the size of its last
// record.
constexpr std::uint64_t kBufferObjects = 5000;
// Measured in stored body bytes of the shared symbols a batch needs directly, not in decoded
// memory; symbols nested deeper are not counted.
constexpr std::uint64_t kBatchBytes = 2'000'000;
// Each round is one walk and goes one level deeper into nested shared symbols.
constexpr int kClosureRounds = 128;

Error duplicate_owner() { return Error::invalid_input("duplicate current graphics owner"); }

// One owner that places symbols or is placed by another owner. The missing ids are its direct
// symbols that are not owners themselves, and first_missing is the smallest of them, used as the
// sort key.
struct InstanceRow {
    std::optional<std::uint64_t> first_missing;
    std::uint64_t element_id = 0;
    Ids missing;
};

// The comparison is rearranged so that it cannot overflow itself. A sum past the 64-bit range
// stays at the maximum instead of wrapping to a small number that would pass the limits.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// The state of one extraction, filled in stages: options before any walk, owner_symbols before the
// rows and closures that consult it, and context before anything is meshed. The initialiser in
// extract_in_batches_with_control follows the member order, so both must change together.
struct Extraction {
    RevitFile& file;
    const WalkerControl& control;
    const Operation& operation;
    const RecordWalk& walk;
    Options options;

    // Has an entry for each owner, with an empty list for one that places nothing, so it also
    // answers whether an id is an owner.
    std::map<std::uint64_t, std::vector<std::uint64_t>> owner_symbols;
    Records owner_records;
    // Owners that another owner places directly. Their records outlive their own batch, because a
    // later batch may need them.
    Ids referenced_owners;
    std::map<std::uint64_t, std::uint64_t> shared_sizes;
    ProgressCounter progress;
    // Empty until the owner walk and the layout release have supplied the total and the legacy
    // flag.
    std::optional<MeshingContext> context;
    // Releases the previous batch; joined before the next batch and when
    // the extraction ends, on success and on error.
    std::optional<std::jthread> freeing;

    std::expected<void, Error> cancel_check() const {
        if (control.cancelled()) return std::unexpected(Error::cancelled());
        return {};
    }

    // A walk whose visitor may fail: records after the first failure are
    // dropped, and the failure is the walk's result.
    template <class Visit>
    std::expected<void, Error> run(const Options& o, Visit&& visit) {
        // The walk is not stopped by a failure: it runs on while further records are ignored. An
        // error of the walk itself takes precedence over the visitor's.
        Failure failure;
        auto summary = walk(file, o, [&](Record r) {
            if (!failure) failure = visit(std::move(r));
        });
        if (!summary) return std::unexpected(std::move(summary.error()));
        if (failure) return std::unexpected(std::move(*failure));
        return {};
    }

    Options with_ids(Ids ids) const {
        Options o = options;
        o.ids = std::move(ids);
        return o;
    }

    void deliver(std::vector<SavedElement>& elements) {
        for (auto& e : elements) operation(std::move(e));
    }

    // The map yields its ids in ascending order, which is also the order of delivery. The shared
    // records are empty because standalone owners place no symbols.
    std::expected<void, Error> mesh_buffer(Records& buffer) {
        if (buffer.empty()) return {};
        std::vector<std::uint64_t> ids;
        for (const auto& [id, r] : buffer) ids.push_back(id);
        auto meshed = mesh_elements(ids, buffer, Records{}, *context);
        if (!meshed) return std::unexpected(std::move(meshed.error()));
        deliver(*meshed);
        buffer.clear();
        return {};
    }

    // Follows symbol lists from `start`: owners join `visited`, other ids
    // not fetched yet become pending shared graphics.
    void closure(const std::vector<std::uint64_t>& start, Ids& visited, Ids& pending, const Ids& fetched) const {
        // Pushed in reverse so that the stack pops them in list order: 7, 9 is stored as 9, 7 and
        // 7 comes off first.
        std::vector<std::uint64_t> work(start.rbegin(), start.rend());
        while (!work.empty()) {
            const auto id = work.back();
            work.pop_back();
            if (const auto it = owner_symbols.find(id); it != owner_symbols.end()) {
                // Only the first visit expands an owner, so owners that place each other in a
                // circle do not loop forever.
                if (visited.insert(id).second) work.insert(work.end(), it->second.rbegin(), it->second.rend());
            } else if (!fetched.contains(id)) {
                pending.insert(id);
            }
        }
    }

    // Gathers the records these owners depend on, meshes and delivers the elements, then gives up
    // what later batches do not need. Owner records are kept in the extraction, while shared ones
    // live for this batch only.
    std::expected<void, Error> batch(const std::vector<std::uint64_t>& ids) {
        // Resetting joins the release thread, so at most one earlier batch is still being freed
        // while this one loads.
        freeing.reset();
        Ids visited, pending, fetched;
        Records shared;
        closure(ids, visited, pending, fetched);

        Ids graphs;
        // Owners without symbols were not kept by the owner walk, so those placed by another owner
        // are read here, when first needed.
        for (const auto id : visited)
            if (!owner_records.contains(id)) graphs.insert(id);
        if (!graphs.empty()) {
            if (auto c = cancel_check(); !c) return c;
            auto r = run(with_ids(std::move(graphs)), [&](Record rec) -> Failure {
                const auto id = rec.element_id;
                if (!owner_records.emplace(id, std::move(rec)).second) return duplicate_owner();
                return std::nullopt;
            });
            if (!r) return r;
        }

        // If symbol 50 places 60, the first round reads 50 and finds 60, and the second reads 60.
        // The loop ends once a round turns up nothing new.
        for (int round = 1; round <= kClosureRounds && !pending.empty(); ++round) {
            if (auto c = cancel_check(); !c) return c;
            // Marked before the walk, so an id for which the walk returns no record is not
            // requested again.
            fetched.insert(pending.begin(), pending.end());
            Options o = with_ids(std::move(pending));
            // A moved-from set has no guaranteed content; clearing it makes it empty for the ids
            // of the next round.
            pending.clear();
            std::vector<std::uint64_t> nested;
            auto r = run(o, [&](Record rec) -> Failure {
                // The symbols and the id have to be taken before the record is moved into the map.
                const auto symbols = instance_symbols(rec);
                nested.insert(nested.end(), symbols.begin(), symbols.end());
                const auto id = rec.element_id;
                if (const auto [it, fresh] = shared.try_emplace(id, std::move(rec)); !fresh) {
                    shared.erase(it);
                    return Error::invalid_input("duplicate shared graphics owner");
                }
                return std::nullopt;
            });
            if (!r) return r;
            // closure adds only ids that are not owners to pending, so owners lacking a record are
            // added here. One named only by a shared symbol is not in referenced_owners, and its
            // record may already have gone with its own batch.
            for (const auto id : nested)
                if (owner_symbols.contains(id) && !owner_records.contains(id) && !fetched.contains(id)) pending.insert(id);
            closure(nested, visited, pending, fetched);
        }
        if (!pending.empty()) return std::unexpected(Error::invalid_input("shared graphics closure depth budget"));

        auto meshed = mesh_elements(ids, owner_records, shared, *context);
        if (!meshed) return std::unexpected(std::move(meshed.error()));
        deliver(*meshed);

        std::vector<Record> taken;
        // extract takes the record out of the map without copying it, leaving the destruction for
        // the release thread.
        for (const auto id : ids) {
            if (referenced_owners.contains(id)) continue;
            if (auto node = owner_records.extract(id)) taken.push_back(std::move(node.mapped()));
        }
        // With a single processor the locals are simply destroyed on return. Otherwise they move
        // into the thread, which owns them outright and touches nothing of the extraction.
        if (workers() >= 2) {
            freeing.emplace([shared = std::move(shared), taken = std::move(taken)]() mutable {
                Records s = std::move(shared);
                s.clear();
                std::vector<Record> t = std::move(taken);
                t.clear();
            });
        }
        return {};
    }

    // The first walk learns which symbols each owner places, which splits the owners into
    // standalone ones and rows. Standalone owners are read again and meshed first, then the rows
    // are sorted, sized and meshed in batches.
    std::expected<void, Error> extract(const Options& caller) {
        if (auto c = cancel_check(); !c) return c;
        control.report(ProgressEvent{4, 0, std::nullopt});

        options = caller;
        options.channels = {103};
        options.selection = [](std::string_view) -> std::optional<std::vector<std::string>> {
            return saved_graphics_fields();
        };
        options.identifiers = true;

        if (!file.value_sources()) {
            Options priming = with_ids({});
            priming.classes = {""};
            priming.graph_classes = std::set<std::string>{};
            auto r = run(priming, [](Record) -> Failure { return std::nullopt; });
            if (!r) return r;
            file.drop_inflated_partitions();
        }

        auto owners = run(options, [&](Record rec) -> Failure {
            auto symbols = instance_symbols(rec);
            const auto id = rec.element_id;
            if (owner_symbols.contains(id)) return duplicate_owner();
            // Only records that place symbols are kept. The others leave just their id behind and
            // are read again later, which keeps their graphs out of memory during this walk.
            const bool keep = !symbols.empty();
            owner_symbols.emplace(id, std::move(symbols));
            if (keep) owner_records.emplace(id, std::move(rec));
            return std::nullopt;
        });
        if (!owners) return owners;

        Ids standalone;
        for (const auto& [id, symbols] : owner_symbols)
            for (const auto s : symbols)
                if (owner_symbols.contains(s)) referenced_owners.insert(s);
        std::vector<InstanceRow> rows;
        for (const auto& [id, symbols] : owner_symbols) {
            if (symbols.empty() && !referenced_owners.contains(id)) {
                standalone.insert(id);
                continue;
            }
            // For owner 5 placing 8 and 20, where 8 is itself an owner, missing is {20} and
            // first_missing is 20.
            InstanceRow row{std::nullopt, id, {}};
            for (const auto s : symbols)
                if (!owner_symbols.contains(s)) row.missing.insert(s);
            if (!row.missing.empty()) row.first_missing = *row.missing.begin();
            rows.push_back(std::move(row));
        }
        // Rows without missing symbols sort first, since an empty optional is less than any value.
        // Rows sharing their smallest missing symbol become neighbours and so tend to share a
        // batch, which reads that symbol once.
        std::stable_sort(rows.begin(), rows.end(), [](const InstanceRow& a, const InstanceRow& b) {
            return std::tie(a.first_missing, a.element_id) < std::tie(b.first_missing, b.element_id);
        });
        if (auto c = cancel_check(); !c) return c;
        control.report(ProgressEvent{4, 1, 1});
        control.report(ProgressEvent{5, 0, owner_symbols.size()});
        const auto release = file.layout_release();
        if (!release) return std::unexpected(release.error());
        context.emplace(MeshingContext{3, owner_symbols.size(), control, progress, false, false, *release < 2023});

        if (!standalone.empty()) {
            Records buffer;
            std::uint64_t objects = 0;
            auto r = run(with_ids(standalone), [&](Record rec) -> Failure {
                objects = saturating_add(objects, rec.graph ? rec.graph->objects.size() : 0);
                const auto id = rec.element_id;
                if (!buffer.emplace(id, std::move(rec)).second) return duplicate_owner();
                // With 4900 objects buffered, a record of 300 brings the count to 5200; the buffer
                // is meshed with that record in it and the count restarts at 0.
                if (objects >= kBufferObjects) {
                    objects = 0;
                    if (auto m = mesh_buffer(buffer); !m) return m.error();
                }
                return std::nullopt;
            });
            if (!r) return r;
            // Meshes the remainder that never reached the limit; an empty buffer passes straight
            // through.
            if (auto m = mesh_buffer(buffer); !m) return m;
        }
        if (auto c = cancel_check(); !c) return c;

        Ids all_missing;
        for (const auto& row : rows) all_missing.insert(row.missing.begin(), row.missing.end());
        if (!rows.empty() && !all_missing.empty()) {
            Options sizes = with_ids(std::move(all_missing));
            // This walk serves only to learn the body sizes, which the batching below needs before
            // any shared graph is loaded.
            sizes.graph_classes = std::set<std::string>{};
            auto r = run(sizes, [&](Record rec) -> Failure {
                shared_sizes[rec.element_id] = rec.source.body_bytes;
                return std::nullopt;
            });
            if (!r) return r;
        }

        for (std::size_t i = 0; i < rows.size();) {
            if (auto c = cancel_check(); !c) return c;
            Ids symbols;
            std::uint64_t sum = 0;
            std::size_t j = i;
            for (; j < rows.size(); ++j) {
                std::uint64_t d = 0;
                for (const auto s : rows[j].missing) {
                    // A symbol already in the batch costs nothing more, so only the additional
                    // bytes of this row are counted. One without a known size counts as 0.
                    if (symbols.contains(s)) continue;
                    const auto it = shared_sizes.find(s);
                    d = saturating_add(d, it == shared_sizes.end() ? 0 : it->second);
                }
                sum = saturating_add(sum, d);
                // The first row is accepted whatever its size, so the loop advances even past an
                // oversized one. Rows without missing symbols end their batch at the first row
                // that has some. With 1.9 million bytes gathered, a row adding 0.2 million exceeds
                // the limit and opens the next batch.
                if (j > i && (symbols.empty() ? (!rows[j].missing.empty() || sum > kBatchBytes) : sum > kBatchBytes)) break;
                symbols.insert(rows[j].missing.begin(), rows[j].missing.end());
            }
            std::vector<std::uint64_t> ids;
            for (std::size_t k = i; k < j; ++k) ids.push_back(rows[k].element_id);
            if (auto b = batch(ids); !b) return b;
            i = j;
        }
        return {};
    }
};

}  // namespace

std::expected<void, Error> extract_in_batches_with_control(RevitFile& file, const native_document::Options& options,
                                                           const WalkerControl& control, const Operation& operation,
                                                           const RecordWalk& walk) {
    Extraction e{file, control, operation, walk, {}, {}, {}, {}, {}, {}, {}, {}};
    return e.extract(options);
}

std::expected<void, Error> extract_in_batches_with_control(RevitFile& file, const native_document::Options& options,
                                                           const WalkerControl& control, const Operation& operation) {
    // Extraction holds the walk by reference; even a temporary passed here lives until the whole
    // return expression has finished.
    return extract_in_batches_with_control(file, options, control, operation, native_graph_reads::extract_graphs());
}

}  // namespace rvt::research::native_saved_scene
