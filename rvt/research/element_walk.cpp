/*
 * Gathers a file's elements from three sources into one shared, immutable list. A request is first
 * answered from the list stored under the same score and limits; otherwise the instance walker
 * runs, and arc walls and then recovered partition elements are appended. All three share one set
 * of seen ids, so the earliest source wins. The finished list is stored on the file twice: under
 * its score and limits, and as the latest walk.
 */
#include "rvt/research/element_walk.hpp"

#include <memory>
#include <set>

#include "rvt/budget.hpp"
#include "rvt/research/arc_wall_record.hpp"
#include "rvt/research/arc_wall_scan.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/walker.hpp"

namespace rvt::research::element_walk {

namespace {

constexpr MemoKey<ElementList> kLastWalk;

std::expected<SharedElements, Error> walk_inner(RevitFile& file, std::int64_t min_score, const WalkScanLimits& limits,
                                                const WalkerControl& control) {
    auto walk = walker::walk_instances(file, min_score, limits, control);
    if (!walk) return std::unexpected(std::move(walk.error()));
    ElementList& elements = walk->elements;
    std::set<std::uint32_t>& seen = walk->seen;
    control.report({3, 0, std::nullopt});
    file.reset_export_notes();
    // Without a layout release both later sources are skipped and the list holds the walked
    // instances alone.
    if (auto release = file.layout_release()) {
        const auto arc = memoised_arc_wall_scan(file, *release, limits);
        for (const auto& wall : arc->walls) {
            ArcWall view = ArcWall::from_scanned(wall);
            DecodedElement e = view.to_decoded_element(wall.stream, wall.offset);
            // An element without an id cannot be matched against the set, so it is appended
            // unconditionally.
            if (e.id) {
                if (!seen.insert(*e.id).second) continue;
            }
            elements.push_back(std::move(e));
        }
        if (auto rec = recover_partition_schema_mvp(file, *release, limits, control)) {
            for (auto& e : std::move(*rec).into_elements()) {
                if (e.id) {
                    if (!seen.insert(*e.id).second) {
                        // The duplicate is dropped either way; for this strategy its id is also
                        // noted on the file, which is why the notes are reset before the sources
                        // run.
                        if (e.provenance.strategy == "partition_element_record")
                            partition_element_records_2023::note_id_already_held(file, *e.id);
                        continue;
                    }
                }
                elements.push_back(std::move(e));
            }
        }
    }
    // Checked before anything is stored, so a run found cancelled here leaves no list behind for
    // later callers.
    if (control.cancelled()) return std::unexpected(Error::cancelled());
    control.report({3, 1, 1});
    auto shared = std::make_shared<const ElementList>(std::move(elements));
    file.store_walk(static_cast<std::uint64_t>(min_score), limits, shared);
    file.memos().keep(kLastWalk, shared);
    return shared;
}

}  // namespace

std::expected<SharedElements, Error> walk_shared(RevitFile& file, std::int64_t min_score, const WalkScanLimits& limits,
                                                 const WalkerControl& control) {
    if (control.cancelled()) return std::unexpected(Error::cancelled());
    if (auto memo = file.walk_memo(static_cast<std::uint64_t>(min_score), limits)) {
        control.report({3, 1, 1});
        return memo;
    }
    // Opened before the walk and closed after it whatever the outcome, so the stops of a failed
    // walk are kept too. A memo hit returns earlier and leaves the kept stops as they were.
    auto notes = budget::Notes::open();
    auto r = walk_inner(file, min_score, limits, control);
    file.keep_budget_stops(std::move(notes).close());
    return r;
}

SharedElements last_walk(const RevitFile& file) {
    return file.memos().get(kLastWalk);
}

std::expected<ElementList, Error> iter_elements_with_control(RevitFile& file, std::int64_t min_score,
                                                             const WalkScanLimits& limits, const WalkerControl& control) {
    auto shared = walk_shared(file, min_score, limits, control);
    if (!shared) return std::unexpected(std::move(shared.error()));
    // The memo keeps a reference, so the list is copied element by element.
    return ElementList(**shared);
}

}  // namespace rvt::research::element_walk
