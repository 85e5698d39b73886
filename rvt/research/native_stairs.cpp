/*
 * Turns stair, landing, support and railing records into checked geometry, counts, names and
 * lengths. Functions that take a file gather the wanted element ids, give them with a callback to
 * the supplied walk, keep what the callback reads in maps keyed by element id, and join those maps
 * once the walk has ended; two of them run a second walk for ids found in the first. A failed walk
 * is the only error they return: an element whose needed values are missing or fail a check is
 * left out. Run graphs, once read, serve both the straight and the spiral readers.
 */
#include "rvt/research/native_stairs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rvt/research/native_json.hpp"

namespace rvt::research::native_stairs {

namespace {

using native_graph_reads::GraphObject;
using native_graph_reads::ObjectGraph;
using native_graph_reads::Record;

// Tolerance for lengths, elevations and components of unit vectors. Tests against it are written
// as !(x <= kTol) where they reject, because a comparison with NaN is false and a NaN then counts
// as a mismatch.
constexpr double kTol = 1e-6;
constexpr double kTwoPi = 6.283185307179586;

bool has_members(const Fv& v) {
    const auto* o = v.as_obj();
    return o && !o->values.empty();
}

// Guards root_of and the dereferences of class_name in the callbacks: root_of takes the first
// object without looking, so a record without a graph or with an empty one has to be turned away
// first.
bool considered(const Record& r) { return r.class_name && r.graph && !r.graph->objects.empty(); }
const Fv& root_of(const Record& r) { return r.graph->objects.front().value; }

std::optional<std::int64_t> integer(const Fv& value, std::string_view name) {
    return native_graph_reads::integer(value.get(name));
}

// A plan unit vector of a horizontal direction longer than a half.
std::optional<Vec2> plan_direction(const Fv& value, std::string_view name) {
    // The stored vector need not have unit length: (3, 4, 0) gives (0.6, 0.8). One of length 0.5
    // or less is refused, which also keeps the divisions below away from zero, and so is one whose
    // z part exceeds the tolerance.
    const auto p = point(value, name);
    if (!p) return std::nullopt;
    const double length = std::hypot((*p)[0], (*p)[1]);
    if (!(length > 0.5) || !(std::abs((*p)[2]) <= kTol)) return std::nullopt;
    return Vec2{(*p)[0] / length, (*p)[1] / length};
}

double dot(const Vec2& a, const Vec2& b) { return a[0] * b[0] + a[1] * b[1]; }

// The nearest turn removed: a − k·2π with k the integer nearest a / 2π.
double wrap(double a) { return a - std::round(a / kTwoPi) * kTwoPi; }

// The name sits in a separate SymbolInfo object of the type's graph, not in the root object. Only
// the first such object is looked at.
std::optional<std::string> symbol_name(const ObjectGraph& graph) {
    const auto i = native_graph_reads::first_of_class(graph, "SymbolInfo");
    if (!i) return std::nullopt;
    const auto* name = graph.objects[*i].value.get("m_name");
    if (!graph.objects[*i].value.as_obj() || !name || !name->as_str()) return std::nullopt;
    return *name->as_str();
}

std::optional<NativeRunType> run_type_values(const Record& r) {
    const Fv& root = root_of(r);
    if (!root.as_obj()) return std::nullopt;
    NativeRunType t;
    // The name may stay empty. The nine values read below must all be present, so a type with one
    // unreadable value gives no result instead of one with defaults.
    t.name = symbol_name(*r.graph);
    const auto depth = number(root, "m_structuralDepth"), tread = number(root, "m_treadThickness"),
               riser = number(root, "m_riserThickness"), nosing = number(root, "m_nosingLength");
    const auto monolithic = flag(root, "m_hasMonolithicSupport"), has_tread = flag(root, "m_hasTread"),
               has_riser = flag(root, "m_hasRiser"), slanted = flag(root, "m_riserIsSlanted");
    const auto connection = integer(root, "m_riserTreadConnection");
    if (!depth || !tread || !riser || !nosing || !monolithic || !has_tread || !has_riser || !slanted || !connection)
        return std::nullopt;
    t.structural_depth = *depth;
    t.tread_thickness = *tread;
    t.riser_thickness = *riser;
    t.nosing_length = *nosing;
    t.monolithic = *monolithic;
    t.has_tread = *has_tread;
    t.has_riser = *has_riser;
    t.riser_slanted = *slanted;
    // Reduced to a yes or no: 1 is true and other integers are false.
    t.riser_tread_connection = *connection == 1;
    return t;
}

// The tread objects of a run, stable by start riser index (unreadable last).
std::vector<Fv> ordered_treads(const ObjectGraph& graph) {
    // Holds pointers into the graph while sorting, so that only the final order is copied. The
    // graph must not change before the copy below.
    std::vector<std::pair<std::int64_t, const Fv*>> keyed;
    for (const auto& o : graph.objects) {
        if (o.class_name != "StairsTreadInfo") continue;
        const auto* start = o.value.get("m_startRiser");
        const auto index = start && start->as_obj() ? integer(*start, "m_specifiedIdx") : std::nullopt;
        // An unreadable index becomes the largest integer and sorts to the end. Indices 2, none, 0
        // come out as 0, 2, none, and treads with equal keys keep their graph order.
        keyed.emplace_back(index.value_or(std::numeric_limits<std::int64_t>::max()), &o.value);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Fv> out;
    out.reserve(keyed.size());
    for (const auto& [key, value] : keyed) out.push_back(*value);
    return out;
}

// The common run type of all treads, when every one is readable and they
// agree; none without treads.
std::optional<std::int64_t> common_run_type(const ObjectGraph& graph) {
    std::optional<std::int64_t> common;
    bool any = false;
    for (const auto& o : graph.objects) {
        if (o.class_name != "StairsTreadInfo") continue;
        const auto t = integer(o.value, "m_runType");
        // Both sides are optionals, and t is known to hold a value here. One unreadable or
        // differing tread discards the answer for the whole run; types 0, 0, 2 give none.
        if (!t || (any && t != common)) return std::nullopt;
        common = t;
        any = true;
    }
    return common;
}

// The stations of the treads checked against the first one.
std::optional<std::vector<double>> sketch(std::span<const Fv> treads, const Vec2& u, const Vec2& r, const Vec2& s,
                                          double width, double depth, double bottom, double rise) {
    std::vector<double> stations;
    for (std::size_t i = 0; i < treads.size(); ++i) {
        const Fv& t = treads[i];
        // Positions and heights are compared with multiples of the first tread's depth and rise,
        // so a small error in those grows with the index. The allowance grows with it: 1e-6 for
        // the first tread, 3e-6 for the third.
        const double tol = static_cast<double>(i + 1) * kTol;
        const auto o = point(t, "m_origin");
        const auto p = point(t, "m_runDirProj");
        if (!o || !p) return std::nullopt;
        const auto dir = plan_direction(t, "m_runDirProj");
        // The direction is compared with that of the first tread by component, so a tread that
        // points the opposite way fails as well.
        if (!dir || !(std::abs((*dir)[0] - u[0]) <= kTol) || !(std::abs((*dir)[1] - u[1]) <= kTol)) return std::nullopt;
        // Run type 0 is the only one accepted here; an absent value differs from 0 and is refused
        // too.
        if (integer(t, "m_runType") != 0) return std::nullopt;
        const auto d = number(t, "m_actDepth");
        if (!d || !(std::abs(*d - depth) <= kTol)) return std::nullopt;
        const Vec2 rel{(*o)[0] - s[0], (*o)[1] - s[1]};
        const double along = dot(u, rel);
        // Tread i has to begin i depths along the run. With a depth of 0.3 the third tread, i = 2,
        // is expected at 0.6.
        if (!(std::abs(along - depth * static_cast<double>(i)) <= tol)) return std::nullopt;
        // Tread origins lie on the centre line, half the width from the start point along the
        // riser direction.
        if (!(std::abs(dot(r, rel) - width * 0.5) <= kTol)) return std::nullopt;
        // The first tread is already one rise above the bottom, hence i + 1: with a rise of 0.17
        // the third tread is expected at 0.51.
        if (!(std::abs(((*o)[2] - bottom) - rise * static_cast<double>(i + 1)) <= tol)) return std::nullopt;
        stations.push_back(along);
    }
    // The far edge of the last tread closes the list, so n treads give n + 1 stations. The earlier
    // ones are measured values; this one is computed from the depth.
    stations.push_back(depth * static_cast<double>(treads.size()));
    return stations;
}

std::optional<NativeRun> native_run(const RunGraph& graph, const NativeRunType& type, std::uint64_t type_id) {
    const Fv& root = graph.root;
    // The comparison with true refuses an absent flag as well as a false one. The flag is required
    // because the riser height below is taken as the step from the bottom elevation to the first
    // tread.
    if (!has_members(root) || flag(root, "m_beginWithRiser") != true) return std::nullopt;
    const auto width = number(root, "m_actualRunWidth");
    const auto bottom = number(root, "m_bottomElevation");
    if (!width || !(*width > 0) || !bottom) return std::nullopt;
    // The treads arrive sorted by ordered_treads, so the front one has the lowest readable start
    // index. It supplies directions, depth and rise, against which sketch() then checks all
    // treads, itself included.
    if (graph.treads.empty() || !has_members(graph.treads.front())) return std::nullopt;
    const Fv& first = graph.treads.front();
    const auto u = plan_direction(first, "m_runDirProj");
    const auto r = plan_direction(first, "m_riserDir");
    // Travel and riser directions must be square to each other, or the offsets along and across
    // the run would not be independent.
    if (!u || !r || !(std::abs(dot(*u, *r)) <= kTol)) return std::nullopt;
    const auto depth = number(first, "m_actDepth");
    if (!depth || !(*depth > 0)) return std::nullopt;
    const auto origin = point(first, "m_origin");
    if (!origin) return std::nullopt;
    const double rise = (*origin)[2] - *bottom;
    // Both inputs are finite, but their difference may still overflow to infinity.
    if (!(rise > 0) || !std::isfinite(rise)) return std::nullopt;
    // The origin is in the middle of the tread's edge; going back half the width against the riser
    // direction gives the corner where the run starts. Origin (5, 2), width 1.2 and riser
    // direction (0, 1) give (5, 1.4).
    const Vec2 start{(*origin)[0] - *width * 0.5 * (*r)[0], (*origin)[1] - *width * 0.5 * (*r)[1]};
    auto stations = sketch(graph.treads, *u, *r, start, *width, *depth, *bottom, rise);
    if (!stations) return std::nullopt;
    const auto cut = base_cut(root);
    if (!cut) return std::nullopt;
    NativeRun run;
    run.cut = *cut;
    run.stations = std::move(*stations);
    run.start = start;
    run.direction = *u;
    run.riser_direction = *r;
    run.bottom_elevation = *bottom;
    run.width = *width;
    run.riser_height = rise;
    run.type_id = type_id;
    run.type = type;
    // Stays optional: an unreadable end flag does not discard the run, unlike the begin flag.
    run.end_with_riser = flag(root, "m_endWithRiser");
    return run;
}

// The stair, risers, rise and riser flags of a run's root object, when all
// are readable, the riser indices climb (checked) and the rise is positive.
std::optional<NativeRunCounts> run_counts(const Fv& root) {
    if (!has_members(root)) return std::nullopt;
    const auto stair = element_id(root, "m_stairsId");
    const auto top = integer(root, "m_topRiserIndex"), base = integer(root, "m_baseRiserIndex");
    const auto top_z = number(root, "m_topElevation"), bottom_z = number(root, "m_bottomElevation");
    const auto begin = flag(root, "m_beginWithRiser"), end = flag(root, "m_endWithRiser");
    if (!stair || !top || !base || !top_z || !bottom_z || !begin || !end) return std::nullopt;
    std::int64_t risers = 0;
    // The builtin stores the difference and returns true when it does not fit, so extreme indices
    // are refused instead of wrapping. Top 18 and base 0 give 18 risers; equal or falling indices
    // give no result.
    if (__builtin_sub_overflow(*top, *base, &risers) || risers <= 0) return std::nullopt;
    const double height = *top_z - *bottom_z;
    if (!(height > 0)) return std::nullopt;
    return NativeRunCounts{*stair, risers, height, *begin, *end};
}

// Each run graph, in id order, whose run has a type with values.
template <typename Visit>
void each_typed_run(const RunGraphs& graphs, const std::map<std::uint64_t, std::uint64_t>& runs, Visit&& visit) {
    // `runs` maps a run to its type. A run that is not in it, or whose type had unreadable values
    // and so never reached graphs.types, is passed over.
    for (const auto& [id, graph] : graphs.runs) {
        const auto type_id = runs.find(id);
        if (type_id == runs.end()) continue;
        const auto type = graphs.types.find(type_id->second);
        if (type != graphs.types.end()) visit(id, graph, type_id->second, type->second);
    }
}

// The two corners (radius, angle) of a tread's bounding box.
std::optional<std::array<double, 4>> tread_corners(const Fv& tread) {
    const auto* box = tread.get("m_bndBox");
    if (!box || !has_members(*box)) return std::nullopt;
    const auto* corners = box->get("m_corners");
    const auto* list = corners ? corners->as_list() : nullptr;
    if (!list || list->size() < 2) return std::nullopt;
    std::array<double, 4> out{};
    for (std::size_t k = 0; k < 2; ++k) {
        const auto c = native_graph_reads::numbers<2>(&(*list)[k]);
        if (!c || !std::isfinite((*c)[0]) || !std::isfinite((*c)[1])) return std::nullopt;
        // Laid out as radius, angle, radius, angle. spiral() unpacks the four in that order as
        // inner, start, outer, end, so the two places must change together.
        out[2 * k] = (*c)[0];
        out[2 * k + 1] = (*c)[1];
    }
    return out;
}

// Channel 102, 256 MiB, 100000 records and objects, releases 2023 to 2027.
native_graph_reads::Options stair_walk_options(Ids ids) { return native_graph_reads::walk_options(std::move(ids), {2023, 2027}); }

}  // namespace

// The id is nested two objects deep, under m_id and m_id64. A missing or differently shaped level
// gives no id.
std::optional<std::uint64_t> element_id(const Fv& value, std::string_view name) {
    const auto* m = value.get(name);
    if (!m || !m->as_obj()) return std::nullopt;
    const auto* id = m->get("m_id");
    if (!id || !id->as_obj()) return std::nullopt;
    const auto* id64 = id->get("m_id64");
    return id64 ? native_graph_reads::unsigned_integer(id64) : std::nullopt;
}

// Keeps an absent flag apart from a false one. Callers compare the result with true or false
// directly, and an empty optional equals neither.
std::optional<bool> flag(const Fv& value, std::string_view name) {
    const auto* m = value.get(name);
    if (const bool* b = m ? m->as_bool() : nullptr) return *b;
    return std::nullopt;
}

std::optional<std::array<double, 3>> point(const Fv& value, std::string_view name) {
    const auto* m = value.get(name);
    return m ? native_json::finite_triple(*m) : std::nullopt;
}

std::optional<double> number(const Fv& value, std::string_view name) {
    // NaN and infinities are turned into an absent value here, so callers need no test of their
    // own for what they read through this function.
    const auto d = native_graph_reads::number(value.get(name));
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return d;
}

std::expected<RunGraphs, rvt::error::Error> run_graphs(RevitFile& file, const std::map<std::uint64_t, std::uint64_t>& runs,
                                                       const RecordWalk& walk) {
    // The ids of runs and of their types go into one set, so a single walk delivers both.
    Ids wanted;
    for (const auto& [run, type] : runs) {
        wanted.insert(run);
        wanted.insert(type);
    }
    auto options = stair_walk_options(std::move(wanted));
    options.source_label = "native_run";
    RunGraphs out;
    auto walked = walk(file, options, [&](Record r) {
        if (!considered(r)) return;
        // Runs are stored with their treads already sorted, because native_run and spiral both
        // depend on climbing order. When an element has several records, the later one replaces
        // the earlier.
        if (*r.class_name == "StairsRun" && runs.contains(r.element_id)) {
            out.runs.insert_or_assign(r.element_id, RunGraph{root_of(r), ordered_treads(*r.graph)});
        } else if (*r.class_name == "StairsRunType") {
            if (auto t = run_type_values(r)) out.types.insert_or_assign(r.element_id, std::move(*t));
        }
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return out;
}

// Three outcomes: no value when something is unreadable, NoBaseCut when the run does not start at
// riser index 0, and otherwise the stored extension. The extension is not read for a run with
// another index, so its absence does no harm there.
std::optional<RunBaseCut> base_cut(const Fv& root) {
    if (!has_members(root)) return std::nullopt;
    const auto index = integer(root, "m_baseRiserIndex");
    if (!index) return std::nullopt;
    if (*index != 0) return RunBaseCut{NoBaseCut{}};
    const auto extend = number(root, "m_extendBelowBase");
    if (!extend) return std::nullopt;
    return RunBaseCut{*extend};
}

std::expected<std::map<std::uint64_t, RunBaseCut>, rvt::error::Error> native_run_base_cuts(RevitFile& file, const Ids& runs,
                                                                                          const RecordWalk& walk) {
    auto options = stair_walk_options(runs);
    options.source_label = "stair_run_base_cuts";
    std::map<std::uint64_t, RunBaseCut> out;
    auto walked = walk(file, options, [&](Record r) {
        if (!considered(r) || *r.class_name != "StairsRun") return;
        // A run whose cut cannot be read gets no entry, which callers can tell from an entry that
        // holds NoBaseCut.
        if (const auto cut = base_cut(root_of(r))) out.insert_or_assign(r.element_id, *cut);
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return out;
}

std::vector<std::pair<std::uint64_t, NativeRun>> native_runs(const RunGraphs& graphs,
                                                             const std::map<std::uint64_t, std::uint64_t>& runs) {
    std::vector<std::pair<std::uint64_t, NativeRun>> out;
    each_typed_run(graphs, runs, [&](std::uint64_t id, const RunGraph& graph, std::uint64_t type_id, const NativeRunType& type) {
        if (auto run = native_run(graph, type, type_id)) out.emplace_back(id, std::move(*run));
    });
    return out;
}

std::optional<Spiral> spiral(const Fv& root, std::span<const Fv> treads) {
    if (treads.empty()) return std::nullopt;
    Spiral out;
    std::array<double, 4> first{};  // ox, oy, inner, outer
    for (std::size_t k = 0; k < treads.size(); ++k) {
        const Fv& t = treads[k];
        // Each tread must be of run type 2; native_run accepts only type 0, so one run graph
        // cannot pass both readers.
        if (!has_members(t) || integer(t, "m_runType") != 2) return std::nullopt;
        const auto o = point(t, "m_origin");
        const auto c = tread_corners(t);
        if (!o || !c) return std::nullopt;
        const auto [inner, start, outer, end] = *c;
        // An inner radius of 0 is allowed. Angles must rise within a tread whichever way the stair
        // turns, so the direction has to be found from neighbouring treads.
        if (!(0 <= inner && inner < outer && start < end)) return std::nullopt;
        const std::array<double, 4> own{(*o)[0], (*o)[1], inner, outer};
        if (k == 0) {
            first = own;
        } else {
            // Centre and both radii are compared with the first tread, not with the previous one,
            // so small differences cannot add up along the run.
            for (std::size_t j = 0; j < 4; ++j)
                if (!(std::abs(own[j] - first[j]) <= kTol)) return std::nullopt;
            // This reference is used only before the push_back below, which may move the vector's
            // elements.
            const auto& previous = out.treads.back();
            // Neighbours must share an edge, up to whole turns. After a tread from 0 to 0.5, one
            // from 0.5 to 1 touches at the previous end, and one from −0.5 to 0 touches at the
            // previous start.
            const bool touching =
                std::abs(wrap(previous.start - end)) <= kTol || std::abs(wrap(previous.end - start)) <= kTol;
            if (!touching || !((*o)[2] > previous.height)) return std::nullopt;
        }
        out.treads.push_back({start, end, (*o)[2]});
    }
    // One tread shows no turning direction, so at least two are needed before the test that
    // follows.
    if (out.treads.size() < 2) return std::nullopt;
    const bool clockwise = wrap(out.treads[1].start - out.treads[0].start) < 0;
    // Later steps must turn the same way as the first pair. The angles are wrapped, so a run that
    // passes a full turn keeps its sign: from 6.0 to 0.2 is a step of about +0.48.
    for (std::size_t k = 1; k + 1 < out.treads.size(); ++k)
        if ((wrap(out.treads[k + 1].start - out.treads[k].start) < 0) != clockwise) return std::nullopt;
    const auto width = number(root, "m_actualRunWidth");
    // The width stored on the run has to equal the difference of the radii, which ties the tread
    // boxes to the run they belong to.
    if (!root.as_obj() || !width || !(std::abs(*width - (first[3] - first[2])) <= kTol)) return std::nullopt;
    out.centre = {first[0], first[1]};
    out.inner_radius = first[2];
    out.outer_radius = first[3];
    return out;
}

std::vector<std::pair<std::uint64_t, NativeSpiralRun>> native_spiral_runs(const RunGraphs& graphs,
                                                                          const std::map<std::uint64_t, std::uint64_t>& runs) {
    std::vector<std::pair<std::uint64_t, NativeSpiralRun>> out;
    each_typed_run(graphs, runs, [&](std::uint64_t id, const RunGraph& graph, std::uint64_t type_id, const NativeRunType& type) {
        auto found = spiral(graph.root, graph.treads);
        // Unlike the type name, the mirror flag is required: a spiral without a readable one is
        // left out.
        const auto mirrored = flag(graph.root, "m_isMirrored");
        if (found && graph.root.as_obj() && mirrored) out.emplace_back(id, NativeSpiralRun{std::move(*found), type_id, type, *mirrored});
    });
    return out;
}

std::expected<NativeLandings, rvt::error::Error> native_landings_and_type_names(
    RevitFile& file, const std::map<std::uint64_t, std::uint64_t>& landings, const RecordWalk& walk) {
    Ids wanted;
    for (const auto& [landing, type] : landings) {
        wanted.insert(landing);
        wanted.insert(type);
    }
    auto options = stair_walk_options(std::move(wanted));
    options.source_label = "native_landing";
    // The walk may deliver a landing before its type or after it, so bases and thicknesses are
    // kept apart and joined when the walk is over.
    std::map<std::uint64_t, double> bases, thicknesses;
    NativeLandings out;
    auto walked = walk(file, options, [&](Record r) {
        if (!considered(r)) return;
        const Fv& root = root_of(r);
        if (*r.class_name == "StairsLanding" && landings.contains(r.element_id)) {
            if (const auto base = number(root, "m_baseElevation")) bases.insert_or_assign(r.element_id, *base);
        } else if (*r.class_name == "StairsLandingType") {
            // Stored before the checks on the root object, so a type keeps its name even when it
            // gives no thickness.
            if (auto name = symbol_name(*r.graph)) out.type_names.insert_or_assign(r.element_id, std::move(*name));
            if (!has_members(root)) return;
            const auto thickness = number(root, "m_thickness");
            // Only monolithic types with a positive thickness count; an unreadable flag is treated
            // as not monolithic. A landing whose type fails this is missing from the list, while
            // the type's name is still reported.
            if (flag(root, "m_hasMonolithicSupport").value_or(false) && thickness && *thickness > 0)
                thicknesses.insert_or_assign(r.element_id, *thickness);
        }
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    for (const auto& [id, base] : bases) {
        const auto type = landings.find(id);
        if (type == landings.end()) continue;
        if (const auto t = thicknesses.find(type->second); t != thicknesses.end()) out.landings.push_back({id, base, t->second});
    }
    return out;
}

std::expected<std::map<std::uint64_t, RunShape>, rvt::error::Error> native_run_shapes(RevitFile& file, const Ids& runs,
                                                                                      const RecordWalk& walk) {
    std::map<std::uint64_t, RunShape> out;
    auto walked = walk(file, stair_walk_options(runs), [&](Record r) {
        if (!considered(r) || *r.class_name != "StairsRun") return;
        const auto type = common_run_type(*r.graph);
        if (!type) return;
        // A type 2 run is reported only if its treads pass the full spiral check. Other types are
        // passed on with just the number the treads agree on.
        if (*type == 2 && !spiral(root_of(r), ordered_treads(*r.graph))) return;
        RunShape shape;
        shape.run_type = *type;
        for (const auto& o : r.graph->objects)
            if (o.class_name == "StairsTreadInfo") {
                // Taken from the first tread in graph order, and it may be empty:
                // stair_predefined_type needs directions only when no run is a spiral.
                shape.direction = plan_direction(o.value, "m_runDirProj");
                break;
            }
        out.insert_or_assign(r.element_id, shape);
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return out;
}

std::optional<std::string_view> stair_predefined_type(std::span<const std::optional<RunShape>> runs, std::size_t landings) {
    if (runs.empty()) return std::nullopt;
    // A single unknown run, or one of a type other than 0 and 2, leaves the whole stair
    // unclassified.
    for (const auto& r : runs)
        if (!r || (r->run_type != 0 && r->run_type != 2)) return std::nullopt;
    // One spiral run decides the stair, whatever the other runs and the landings are. This comes
    // before the direction test because a spiral may have no plan direction.
    for (const auto& r : runs)
        if (r->run_type == 2) return "SPIRAL_STAIR";
    for (const auto& r : runs)
        if (!r->direction) return std::nullopt;
    // The directions are unit vectors, so the product is the cosine of the turn between runs k and
    // k + 1: 1 for straight on, 0 for a quarter turn, −1 for a half turn. The runs must therefore
    // be given in the order they are walked.
    auto turn = [&](std::size_t k) { return dot(*runs[k]->direction, *runs[k + 1]->direction); };
    auto all_square = [&] {
        // The absolute value makes left and right turns equal, so both a U shape and a zigzag of
        // quarter turns pass.
        for (std::size_t k = 0; k + 1 < runs.size(); ++k)
            if (!(std::abs(turn(k)) <= kTol)) return false;
        return true;
    };
    // The number of landings is not looked at for a single run, while the longer stairs below need
    // exactly one landing between each pair of runs.
    if (runs.size() == 1) return "STRAIGHT_RUN_STAIR";
    if (runs.size() == 2 && landings == 1) {
        const double c = turn(0);
        if (std::abs(c - 1) <= kTol) return "TWO_STRAIGHT_RUN_STAIR";
        if (std::abs(c) <= kTol) return "QUARTER_TURN_STAIR";
        if (std::abs(c + 1) <= kTol) return "HALF_TURN_STAIR";
        return std::nullopt;
    }
    if (runs.size() == 3 && landings == 2) return all_square() ? std::optional<std::string_view>("DOUBLE_RETURN_STAIR") : std::nullopt;
    if (runs.size() == 4 && landings == 3)
        return all_square() ? std::optional<std::string_view>("THREE_QUARTER_TURN_STAIR") : std::nullopt;
    return std::nullopt;
}

std::optional<std::vector<LandingCurve>> landing_loop(const ObjectGraph& graph, double base) {
    // Wider than kTol, and used both for the curves' distance from the landing's elevation and for
    // the gaps between their ends.
    constexpr double kLoopTol = 1e-5;
    auto loop_at = [&](std::size_t index) -> std::optional<std::vector<LandingCurve>> {
        const auto& o = graph.objects[index];
        // The loop has to say that it is closed; an absent m_open is refused as well. A refusal
        // applies to this object only, and the search goes on with the next one.
        if (o.class_name != "CurveLoop" || !has_members(o.value) || flag(o.value, "m_open") != false) return std::nullopt;
        const auto* curves = o.value.get("m_curves");
        const auto* list = curves ? curves->as_list() : nullptr;
        if (!list || list->empty()) return std::nullopt;
        std::vector<LandingCurve> out;
        for (const auto& ref : *list) {
            const auto target = native_graph_reads::resolve_pointer(graph, index, ref);
            if (!target) return std::nullopt;
            const auto& curve = graph.objects[*target];
            const auto range = native_graph_reads::numbers<2>(curve.value.get("m_endParams"));
            if (!has_members(curve.value) || !range) return std::nullopt;
            const auto [t0, t1] = *range;
            std::vector<std::array<double, 3>> points;
            // Lines give two points, their ends. Other curve classes than line and arc reject the
            // loop, as its outline could not be rebuilt in full.
            if (curve.class_name == "GLine") {
                const auto o3 = point(curve.value, "m_origin"), v = point(curve.value, "m_dirVec");
                if (!o3 || !v) return std::nullopt;
                for (const double t : {t0, t1}) points.push_back({(*o3)[0] + t * (*v)[0], (*o3)[1] + t * (*v)[1], (*o3)[2] + t * (*v)[2]});
            } else if (curve.class_name == "GArc") {
                const auto c = point(curve.value, "m_center"), x = point(curve.value, "m_xVec"), y = point(curve.value, "m_yVec");
                const auto r = number(curve.value, "m_radius");
                if (!c || !x || !y || !r) return std::nullopt;
                // An arc gives start, middle and end. With centre (0, 0), radius 2, the usual axes
                // and parameters from 0 to π, the points are (2, 0), (0, 2) and (−2, 0).
                for (const double t : {t0, (t0 + t1) / 2, t1}) {
                    std::array<double, 3> p{};
                    for (int k = 0; k < 3; ++k) p[k] = (*c)[k] + ((*x)[k] * std::cos(t) + (*y)[k] * std::sin(t)) * *r;
                    points.push_back(p);
                }
            } else {
                return std::nullopt;
            }
            for (const auto& p : points)
                if (!(std::abs(p[2] - base) <= kLoopTol)) return std::nullopt;
            // For a line `second` is the end point, for an arc it is the middle and `third` is the
            // end. The join test below picks the end by the same rule.
            LandingCurve lc{{points[0][0], points[0][1]}, {points[1][0], points[1][1]}, std::nullopt};
            if (points.size() == 3) lc.third = Vec2{points[2][0], points[2][1]};
            out.push_back(lc);
        }
        if (out.size() < 3) return std::nullopt;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const Vec2 end = out[i].third ? *out[i].third : out[i].second;
            // The index wraps, so the last curve has to end where the first begins. Curves listed
            // out of order or running backwards fail here.
            const Vec2& next = out[(i + 1) % out.size()].first;
            if (!(std::hypot(end[0] - next[0], end[1] - next[1]) <= kLoopTol)) return std::nullopt;
        }
        return out;
    };
    // Returns the first loop that passes; further loops in the graph are not looked at.
    for (std::size_t i = 0; i < graph.objects.size(); ++i)
        if (auto loop = loop_at(i)) return loop;
    return std::nullopt;
}

std::expected<std::vector<NativeTreadLanding>, rvt::error::Error> native_tread_landings(
    RevitFile& file, const std::map<std::uint64_t, std::uint64_t>& landings, const std::map<std::uint64_t, std::uint64_t>& runs,
    const RecordWalk& walk) {
    Ids wanted;
    for (const auto* map : {&landings, &runs})
        for (const auto& [id, type] : *map) {
            wanted.insert(id);
            wanted.insert(type);
        }
    auto options = stair_walk_options(std::move(wanted));
    options.source_label = "native_landing";
    // What a landing record gives by itself. Its thickness depends on its type and on the runs of
    // the same stair, which may be delivered later.
    struct Found {
        std::uint64_t stair = 0;
        double base = 0;
        std::vector<LandingCurve> outline;
    };
    std::map<std::uint64_t, std::uint64_t> run_stairs;
    std::map<std::uint64_t, Found> found;
    std::map<std::uint64_t, double> tread_thickness;
    Ids tread_types;
    auto walked = walk(file, options, [&](Record r) {
        if (!considered(r)) return;
        const Fv& root = root_of(r);
        const auto& cls = *r.class_name;
        if (cls == "StairsRun" && runs.contains(r.element_id)) {
            if (const auto stair = element_id(root, "m_stairsId")) run_stairs.insert_or_assign(r.element_id, *stair);
        } else if (cls == "StairsLanding" && landings.contains(r.element_id)) {
            const auto stair = element_id(root, "m_stairsId");
            const auto base = number(root, "m_baseElevation");
            if (!stair || !base) return;
            if (auto loop = landing_loop(*r.graph, *base)) found.insert_or_assign(r.element_id, Found{*stair, *base, std::move(*loop)});
        } else if (cls == "StairsRunType" && root.as_obj()) {
            if (const auto t = number(root, "m_treadThickness"); t && *t > 0) tread_thickness.insert_or_assign(r.element_id, *t);
        } else if (cls == "StairsLandingType" && root.as_obj()) {
            // The comparisons with false and true also turn away types whose flags are unreadable.
            // What remains are landings that have a tread and take it from the runs, so their
            // thickness has to be looked up there.
            if (flag(root, "m_hasMonolithicSupport") == false && flag(root, "m_hasTread") == true &&
                flag(root, "m_useSameTriserAsRun") == true)
                tread_types.insert(r.element_id);
        }
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    std::vector<NativeTreadLanding> out;
    for (const auto& [id, landing] : found) {
        // The lookup cannot fail: the callback stored only landings that are keys of this map.
        if (!tread_types.contains(landings.at(id))) continue;
        std::optional<double> first;
        bool agreed = true;
        Ids run_types;
        // Each run of the landing's stair must have a known tread thickness, and all must agree
        // with the first. Runs of 0.05 and 0.05 give 0.05; 0.05 and 0.06 give nothing, as does a
        // run whose type has no thickness.
        for (const auto& [run, stair] : run_stairs) {
            if (stair != landing.stair) continue;
            const auto type = runs.find(run);
            if (type != runs.end()) run_types.insert(type->second);
            const auto t = type == runs.end() ? tread_thickness.end() : tread_thickness.find(type->second);
            if (t == tread_thickness.end()) {
                agreed = false;
                break;
            }
            if (!first) first = t->second;
            else if (!(std::abs(t->second - *first) <= kTol)) agreed = false;
        }
        // Without a run on the same stair `first` is still empty, so the landing is dropped
        // although nothing disagreed.
        if (agreed && first) out.push_back({id, landing.outline, landing.base, *first, std::move(run_types)});
    }
    return out;
}

std::expected<std::map<std::uint64_t, NativeStairPart>, rvt::error::Error> native_stair_parts(
    RevitFile& file, const Ids& ids, const std::map<std::uint64_t, std::uint64_t>& run_types,
    const std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>>& landings, const RecordWalk& walk) {
    // The types of stairs and supports are known only after this walk, which is why the type
    // records need a walk of their own. Types of runs and landings come from the caller.
    std::map<std::uint64_t, std::uint64_t> stairs, runs;                             // stair → type, run → stair
    std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> supports;        // support → (host, type)
    auto first = walk(file, stair_walk_options(ids), [&](Record r) {
        if (!considered(r)) return;
        const Fv& root = root_of(r);
        if (*r.class_name == "StairsRun") {
            if (const auto stair = element_id(root, "m_stairsId")) runs.insert_or_assign(r.element_id, *stair);
        } else if (*r.class_name == "StairsElement") {
            if (const auto type = element_id(root, "m_typeId")) stairs.insert_or_assign(r.element_id, *type);
        } else if (*r.class_name == "StairsSupport") {
            const auto host = element_id(root, "m_hostCompId"), type = element_id(root, "m_typeId");
            if (host && type) supports.insert_or_assign(r.element_id, std::pair{*host, *type});
        }
    });
    if (!first) return std::unexpected(std::move(first.error()));

    struct Side {
        std::optional<std::uint64_t> type;
        std::optional<std::int64_t> style;
    };
    std::map<std::uint64_t, std::string> names;
    std::map<std::uint64_t, std::int64_t> methods;
    std::map<std::uint64_t, std::array<Side, 2>> sides;
    std::map<std::uint64_t, bool> monolithic;
    Ids types;
    // Collects the types from all four sources in one set, so a type shared by many elements is
    // asked for once.
    for (const auto& [stair, type] : stairs) types.insert(type);
    for (const auto& [run, type] : run_types) types.insert(type);
    for (const auto& [landing, owner] : landings) types.insert(owner.second);
    for (const auto& [support, link] : supports) types.insert(link.second);
    auto second = walk(file, stair_walk_options(std::move(types)), [&](Record r) {
        if (!considered(r)) return;
        if (auto name = symbol_name(*r.graph)) names.insert_or_assign(r.element_id, std::move(*name));
        const Fv& root = root_of(r);
        if (*r.class_name == "StairsType" && root.as_obj()) {
            if (const auto method = integer(root, "m_constructionMethod")) methods.insert_or_assign(r.element_id, *method);
            // Stored even when some of the four values are unreadable. An empty type or style then
            // simply fails to match when the supports are classified.
            sides.insert_or_assign(r.element_id, std::array<Side, 2>{Side{element_id(root, "m_leftSideSupportTypeId"),
                                                                          integer(root, "m_leftSupportStyle")},
                                                                     Side{element_id(root, "m_rightSideSupportTypeId"),
                                                                          integer(root, "m_rightSupportStyle")}});
        } else if (*r.class_name == "StairsRunType" || *r.class_name == "StairsLandingType") {
            if (const auto f = flag(root, "m_hasMonolithicSupport")) monolithic.insert_or_assign(r.element_id, *f);
        }
    });
    if (!second) return std::unexpected(std::move(second.error()));

    std::map<std::uint64_t, NativeStairPart> out;
    // A part is added only when both its family and its type's name are known, so the callers
    // below can pass an empty family without testing it.
    auto plan = [&](std::uint64_t id, std::uint64_t stair, std::uint64_t type, std::optional<std::string_view> family) {
        const auto name = names.find(type);
        if (!family || name == names.end()) return;
        out.insert_or_assign(id, NativeStairPart{name->second, *family, stair, type});
    };
    auto by_flag = [&](std::uint64_t type, std::string_view set, std::string_view clear) -> std::optional<std::string_view> {
        const auto it = monolithic.find(type);
        if (it == monolithic.end()) return std::nullopt;
        return it->second ? set : clear;
    };
    // Construction methods 0 and 1 have a family; with another or an unreadable method the stair
    // gets no part. A stair is entered as its own stair.
    for (const auto& [stair, type] : stairs) {
        const auto method = methods.find(type);
        std::optional<std::string_view> family;
        if (method != methods.end() && method->second == 0) family = "Assembled Stair";
        if (method != methods.end() && method->second == 1) family = "Cast-In-Place Stair";
        plan(stair, stair, type, family);
    }
    for (const auto& [run, stair] : runs)
        if (const auto type = run_types.find(run); type != run_types.end())
            plan(run, stair, type->second, by_flag(type->second, "Monolithic Run", "Non-Monolithic Run"));
    for (const auto& [landing, owner] : landings)
        plan(landing, owner.first, owner.second, by_flag(owner.second, "Monolithic Landing", "Non-Monolithic Landing"));
    for (const auto& [support, link] : supports) {
        // A support names the component it hangs on. Only when that is a run read in the first
        // walk can its stair be found; supports on other hosts are left out.
        const auto run = runs.find(link.first);
        if (run == runs.end()) continue;
        std::optional<std::string_view> family;
        const auto stair_type = stairs.find(run->second);
        // The path goes from run to stair to stair type to the type's two sides. A break in it
        // yields the end iterator and so no family.
        const auto side = stair_type == stairs.end() ? sides.end() : sides.find(stair_type->second);
        if (side != sides.end()) {
            bool any = false, styled = true;
            // The support's type must be used on at least one side, and each side that uses it
            // must have style 1. If both sides name the same type with styles 1 and 2, the support
            // stays unclassified, since it is not known which side it is on.
            for (const auto& s : side->second)
                if (s.type == link.second) {
                    any = true;
                    styled = styled && s.style == 1;
                }
            if (any && styled) family = "Stringer";
        }
        plan(support, run->second, link.second, family);
    }
    return out;
}

std::expected<StairCounts, rvt::error::Error> native_stair_counts(RevitFile& file, const Ids& stairs, const Ids& runs,
                                                                  const RecordWalk& walk) {
    Ids wanted = stairs;
    wanted.insert(runs.begin(), runs.end());
    StairCounts out;
    auto walked = walk(file, stair_walk_options(std::move(wanted)), [&](Record r) {
        if (!considered(r)) return;
        const Fv& root = root_of(r);
        if (!has_members(root)) return;
        if (*r.class_name == "StairsRun" && runs.contains(r.element_id)) {
            if (const auto counts = run_counts(root)) out.runs.insert_or_assign(r.element_id, *counts);
        } else if (*r.class_name == "StairsElement" && stairs.contains(r.element_id)) {
            const auto risers = integer(root, "m_actualNumberOfRisers");
            const auto height = number(root, "m_actualRiserHeight"), depth = number(root, "m_actualTreadDepth");
            // The riser count is only required to be readable, while height and depth must also be
            // positive.
            if (!risers || !height || !(*height > 0) || !depth || !(*depth > 0)) return;
            out.stairs.insert_or_assign(r.element_id, NativeStairCounts{*risers, *height, *depth});
        }
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return out;
}

// Plan length plus the extra that the slope adds over the part above the run; the rest of the path
// stays level. Path 5, run 4, rise 3 and going 4 give a slope factor of 1.25, so 5 + 4 × 0.25 = 6.
std::optional<double> sloped_railing_length(double path, double run, double rise, double going) {
    if (!std::isfinite(path) || !std::isfinite(run) || !std::isfinite(rise) || !std::isfinite(going) || !(going > 0))
        return std::nullopt;
    if (!(run > 0) || !(path > 0)) return std::nullopt;
    // The smaller of path and run is used, so a railing shorter than its run is sloped over its
    // own length only.
    const double length = path + std::min(path, run) * (std::hypot(rise / going, 1.0) - 1.0);
    if (!std::isfinite(length)) return std::nullopt;
    return length;
}

std::expected<RailingRecords, rvt::error::Error> railing_records(RevitFile& file, const Ids& railings, const RecordWalk& walk) {
    RailingRecords out;
    std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> sketches;  // railing → (sketch, stair)
    auto first = walk(file, stair_walk_options(railings), [&](Record r) {
        if (!r.graph || r.graph->objects.empty()) return;
        // The values sit in a BaseRailing object that may be anywhere in the graph, so the root
        // object and the record's class are not consulted.
        const auto i = native_graph_reads::first_of_class(*r.graph, "BaseRailing");
        if (!i) return;
        const Fv& railing = r.graph->objects[*i].value;
        const auto stair = element_id(railing, "m_stairsId");
        if (stair) out.stairs.insert_or_assign(r.element_id, *stair);
        if (element_id(railing, "m_stairsComponentId")) out.on_component.insert(r.element_id);
        if (element_id(railing, "m_assocLevelId")) out.on_level.insert(r.element_id);
        // A sketch is followed only when the stair is known too, because the sloped length needs
        // the stair's rise and going.
        if (const auto sketch_id = element_id(railing, "m_sketchId"); sketch_id && stair)
            sketches.insert_or_assign(r.element_id, std::pair{*sketch_id, *stair});
    });
    if (!first) return std::unexpected(std::move(first.error()));
    // With no sketch to follow there is nothing to measure, and the second walk is spared.
    if (sketches.empty()) return out;

    Ids wanted_sketches, wanted_stairs;
    for (const auto& [railing, link] : sketches) {
        wanted_sketches.insert(link.first);
        wanted_stairs.insert(link.second);
    }
    struct Line {
        double dx = 0, dy = 0, length = 0;
    };
    struct StairRun {
        std::uint64_t stair = 0;
        std::int64_t risers = 0;
        Vec2 direction{};
    };
    std::map<std::uint64_t, std::pair<double, double>> dimensions;  // stair → (rise, going)
    std::vector<StairRun> stair_runs;
    // An empty optional marks a sketch with a curve that could not be read as a line, while an
    // empty vector is a sketch without curves. Neither gives a length.
    std::map<std::uint64_t, std::optional<std::vector<Line>>> lines;
    Ids wanted = wanted_sketches;
    wanted.insert(wanted_stairs.begin(), wanted_stairs.end());
    auto options = stair_walk_options(std::move(wanted));
    // The ids of the runs are not known here, only those of their stairs, so runs are asked for by
    // class and the callback keeps those whose stair is wanted.
    options.classes = {"StairsRun"};
    auto second = walk(file, options, [&](Record r) {
        if (!r.graph) return;
        const auto& objects = r.graph->objects;
        if (r.class_name == "StairsRun" && !objects.empty()) {
            const auto counts = run_counts(objects.front().value);
            if (!counts || !wanted_stairs.contains(counts->stair) || !common_run_type(*r.graph)) return;
            const auto tread = native_graph_reads::first_of_class(*r.graph, "StairsTreadInfo");
            // The index is known to be set: common_run_type has just returned a value, which it
            // does only when the graph has at least one tread.
            const auto direction = plan_direction(objects[*tread].value, "m_runDirProj");
            if (direction) stair_runs.push_back({counts->stair, counts->riser_count, *direction});
        } else if (r.class_name == "StairsElement" && wanted_stairs.contains(r.element_id) && !objects.empty()) {
            const Fv& root = objects.front().value;
            const auto rise = number(root, "m_actualRiserHeight"), going = number(root, "m_actualTreadDepth");
            if (rise && *rise > 0 && going && *going > 0) dimensions.insert_or_assign(r.element_id, std::pair{*rise, *going});
        } else if (wanted_sketches.contains(r.element_id)) {
            std::optional<std::vector<Line>> found(std::in_place);
            for (const auto& o : objects) {
                const std::string_view c = o.class_name;
                // Matches curve classes by name, so that kinds other than GLine are noticed and
                // make the sketch unusable instead of being passed over.
                const bool curve = c.starts_with("G") && (c.find("Line") != std::string_view::npos ||
                                                           c.find("Arc") != std::string_view::npos ||
                                                           c.find("Curve") != std::string_view::npos);
                if (!curve) continue;
                const auto* params = o.value.get("m_endParams");
                const auto* dir = o.value.get("m_dirVec");
                const auto* p = params ? params->as_list() : nullptr;
                const auto* d = dir ? dir->as_list() : nullptr;
                std::optional<Line> line;
                if (c == "GLine" && has_members(o.value) && p && p->size() >= 2 && d && d->size() >= 2) {
                    const auto t0 = (*p)[0].as_f64(), t1 = (*p)[1].as_f64(), dx = (*d)[0].as_f64(), dy = (*d)[1].as_f64();
                    // The length is the parameter range, which equals the distance for a direction
                    // of unit length. It is taken as an absolute value, so the order of the two
                    // parameters does not matter.
                    if (t0 && t1 && dx && dy && std::isfinite(*t1 - *t0) && std::isfinite(*dx) && std::isfinite(*dy))
                        line = Line{*dx, *dy, std::abs(*t1 - *t0)};
                }
                if (!line) {
                    found.reset();
                    break;
                }
                found->push_back(*line);
            }
            lines.insert_or_assign(r.element_id, std::move(found));
        }
    });
    if (!second) return std::unexpected(std::move(second.error()));

    for (const auto& [railing, link] : sketches) {
        const auto l = lines.find(link.first);
        const auto dims = dimensions.find(link.second);
        // Only a sketch of exactly one line is measured, on a stair whose rise and going are both
        // known.
        if (l == lines.end() || !l->second || l->second->size() != 1 || dims == dimensions.end()) continue;
        const Line& line = l->second->front();
        const auto [rise, going] = dims->second;
        double run = 0;
        for (const auto& s : stair_runs) {
            if (s.stair != link.second) continue;
            // The cross product is near zero for parallel directions, so a run drawn the opposite
            // way matches as well.
            if (!(std::abs(line.dx * s.direction[1] - line.dy * s.direction[0]) < kTol)) continue;
            // A run has one tread fewer than risers: 11 risers with a going of 0.28 span 2.8.
            // Among parallel runs the longest counts, not their sum. If none is parallel the value
            // stays 0 and sloped_railing_length gives no length.
            run = std::max(run, going * static_cast<double>(std::max<std::int64_t>(s.risers - 1, 0)));
        }
        if (const auto length = sloped_railing_length(line.length, run, rise, going)) out.lengths.emplace(railing, *length);
    }
    return out;
}

std::expected<std::map<std::uint64_t, double>, rvt::error::Error> railing_type_heights(RevitFile& file, const Ids& types,
                                                                                       const RecordWalk& walk) {
    std::map<std::uint64_t, double> out;
    auto walked = walk(file, stair_walk_options(types), [&](Record r) {
        if (!r.graph || r.graph->objects.empty()) return;
        const auto i = native_graph_reads::first_of_class(*r.graph, "StairsRailingAttr");
        if (!i) return;
        const Fv& attr = r.graph->objects[*i].value;
        const auto height = attr.as_obj() ? number(attr, "m_topRailHeight") : std::nullopt;
        // A missing, zero or negative height leaves the type without an entry, so a height found
        // in the map is positive.
        if (height && *height > 0) out.insert_or_assign(r.element_id, *height);
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return out;
}

}  // namespace rvt::research::native_stairs
