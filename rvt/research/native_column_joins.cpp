/*
 * Walks the records of the chosen elements and turns their pair steps and wall drivers into maps
 * keyed by element id. One walk gathers cut and clean partners, notes the elements without a clean
 * step, and withdraws the partner sets of an element when a partner id cannot be read. The other
 * derives a wall's origin and side vector from its line and flip flag. Both fill their result
 * inside the callback handed to the walk, so a walk error discards whatever was gathered.
 */
#include "rvt/research/native_column_joins.hpp"

#include <algorithm>
#include <cmath>

#include "rvt/research/native_json.hpp"

namespace rvt::research::native_column_joins {

namespace {

using namespace native_graph_reads;

// The other element of a pair step.
std::optional<std::uint64_t> other_of(const GraphObject& step) {
    // An absent or empty step value gives nullopt, which joins() counts as an unreadable partner,
    // not as a step without one.
    const auto* m = step.value.as_obj();
    if (!m || m->values.empty()) return std::nullopt;
    const auto* other = m->get("m_otherId");
    return other ? native_json::element_id(*other) : std::nullopt;
}

}  // namespace

std::expected<ColumnJoins, Error> joins(RevitFile& file, const Ids& elements, const RecordWalk& walk) {
    ColumnJoins out;
    if (elements.empty()) return out;
    // Holds only elements whose graph was read, so one without a graph is not reported in
    // without_clean_pair.
    std::map<std::uint64_t, bool> has_clean;
    Ids unreadable;
    auto walked = walk(file, walk_options(elements, {2023, 2027}), [&](Record r) {
        if (!r.graph) return;
        const std::uint64_t id = r.element_id;
        auto& clean = has_clean[id];
        clean = clean || has_class(*r.graph, "CleanPairGStep");
        // Indexing creates the sets even when no pair follows, which tells an element read without
        // pairs from one not read.
        auto& cuts = out.cut_pairs[id];
        auto& cleans = out.clean_pairs[id];
        std::vector<std::pair<std::int64_t, std::int64_t>> ordered;
        for (const auto& o : r.graph->objects) {
            const bool cut = o.class_name == "CutPairGStep";
            if (!cut && o.class_name != "CleanPairGStep") continue;
            const auto other = other_of(o);
            if (!other) {
                unreadable.insert(id);
                continue;
            }
            (cut ? cuts : cleans).insert(*other);
            if (!cut) continue;
            // The step id comes first so that sorting orders by it: steps (7, 40) and (3, 90) give
            // the cut order 90, 40. A cut step without an integer id stays in the cut pairs but
            // has no place in the order.
            if (const auto step = integer(member(o, "m_id")))
                ordered.emplace_back(*step, static_cast<std::int64_t>(*other));
        }
        if (ordered.empty()) return;
        std::sort(ordered.begin(), ordered.end());
        auto& order = out.cut_order[id];
        order.clear();
        for (const auto& [step, other] : ordered) order.push_back(static_cast<std::uint64_t>(other));
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    // One unreadable partner leaves the sets incomplete, so both are withdrawn.
    for (const auto id : unreadable) {
        out.cut_pairs.erase(id);
        out.clean_pairs.erase(id);
    }
    for (const auto& [id, clean] : has_clean)
        if (!clean) out.without_clean_pair.insert(id);
    return out;
}

std::expected<std::map<std::uint64_t, WallSide>, Error> wall_sides(RevitFile& file, const Ids& walls, const RecordWalk& walk) {
    std::map<std::uint64_t, WallSide> out;
    auto walked = walk(file, walk_options(walls, {2023, 2027}), [&](Record r) {
        if (!r.graph || r.graph->objects.empty()) return;
        const auto& g = *r.graph;
        const auto* f = member(g.objects.front(), "m_isFlipped");
        if (!f || !f->as_bool()) return;
        const bool flipped = *f->as_bool();
        for (std::size_t i = 0; i < g.objects.size(); ++i) {
            const auto& o = g.objects[i];
            if (o.class_name != "VWallDriver" || !o.value.as_obj()) continue;
            const auto* curve = member(o, "m_pCrv");
            const auto offset = curve && curve->as_obj() ? unsigned_integer(curve->get("offset")) : std::nullopt;
            if (!offset) continue;
            const auto edge = std::find_if(g.edges.begin(), g.edges.end(),
                                           [&](const auto& e) { return e.source == i && e.offset == *offset; });
            // Returns instead of continuing: the first driver with a readable curve offset
            // decides, and if its line cannot be used the wall gets no entry.
            if (edge == g.edges.end() || edge->target >= g.objects.size() || g.objects[edge->target].class_name != "GLine") return;
            const auto& line = g.objects[edge->target].value;
            const auto* origin = line.get("m_origin");
            const auto* dir = line.get("m_dirVec");
            const auto* ol = origin ? origin->as_list() : nullptr;
            const auto* dl = dir ? dir->as_list() : nullptr;
            if (!ol || !dl || ol->size() < 2 || dl->size() < 2) return;
            const auto ox = (*ol)[0].as_f64(), oy = (*ol)[1].as_f64(), dx = (*dl)[0].as_f64(), dy = (*dl)[1].as_f64();
            if (!ox || !oy || !dx || !dy) return;
            const double len = std::hypot(*dx, *dy);
            // Written as a negation so that a NaN length is refused along with a near-zero one.
            if (!(len >= 1e-9)) return;
            const double s = flipped ? -1.0 : 1.0;
            // Turns the direction a quarter turn to the left and scales it to length 1. Direction
            // (3, 4) has length 5 and gives (-0.8, 0.6), or (0.8, -0.6) when flipped.
            out[r.element_id] = {*ox, *oy, s * (-*dy / len), s * (*dx / len)};
            return;
        }
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return out;
}

}  // namespace rvt::research::native_column_joins
