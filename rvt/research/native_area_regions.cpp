// The regions of Areas from the plan topologies of their area plans: one walk
// for the Areas and the topologies, one for the boundary curves the chosen
// circuits run along, then each Area's loops rebuilt and checked.

#include "rvt/research/native_area_regions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "rvt/reader.hpp"
#include "rvt/research/native_json.hpp"
#include "rvt/research/partition_area_bodies.hpp"
#include "support/saturating_cast.hpp"

namespace rvt::research::native_area_regions {

namespace {

using graph_value::Obj;
using native_graph_reads::Record;

// Ids at or above this value do not fit the signed keys of the plan and curve maps.
constexpr std::uint64_t kSignedLimit = std::uint64_t{1} << 63;
// Larger circuits are passed over when end points are binned; the plan itself is still accepted.
constexpr std::size_t kMaxGridSides = 10'000;
constexpr std::size_t kMaxSchemeSegments = 1'000;
constexpr std::size_t kMaxHoles = 1'000;

constexpr std::string_view kNotInOnePlan = "area_not_in_one_plan_topology";
constexpr std::string_view kCircuitNotFound = "area_circuit_not_found";
constexpr std::string_view kTooLarge = "area_circuit_too_large";
constexpr std::string_view kSideNotRead = "area_circuit_side_not_read";
// Must keep the same text as the key in the loops file: checked_loop passes on the errors of
// written_loop, so both spellings reach the same callers. The same holds for kAreaDiffers.
constexpr std::string_view kArcNotFinite = "area_arc_not_finite";
constexpr std::string_view kAreaDiffers = "area_circuit_area_differs";
constexpr std::string_view kPointOutside = "area_point_outside_circuit";

// A signed value, or an unsigned one below 2^63.
std::optional<std::int64_t> signed_value(const Fv* v) {
    if (!v) return std::nullopt;
    if (const auto* i = v->as_i64()) return *i;
    if (const auto* u = v->as_u64(); u && *u < kSignedLimit) return static_cast<std::int64_t>(*u);
    return std::nullopt;
}

std::optional<double> number(const Fv* v) { return v ? v->as_f64() : std::nullopt; }

// Reads an id wrapped in an object. Negative ids are returned as they are, and read_components
// gives them a meaning of their own.
std::optional<std::int64_t> circuit_id(const Fv* v) {
    if (!v || !v->as_obj()) return std::nullopt;
    return signed_value(v->get("m_id"));
}

// Takes the first two coordinates and ignores further ones, so a 3D point is projected onto the
// plan. Points read through here are finite.
std::optional<Point> plan_point(const Fv* v) {
    const auto* l = v ? v->as_list() : nullptr;
    if (!l || l->size() < 2) return std::nullopt;
    const auto x = (*l)[0].as_f64(), y = (*l)[1].as_f64();
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) return std::nullopt;
    return Point{*x, *y};
}

// Serves both segment keys and circuit sides. The sub index keeps its sign, so a side's key must
// go through segment_of before it is looked up among the segments.
std::optional<SegmentKey> segment_key(const Fv* v) {
    if (!v || !v->as_obj()) return std::nullopt;
    const Fv* item = v->get("m_item");
    if (!item || !item->as_obj()) return std::nullopt;
    const Fv* host = item->get("m_linkInstOrHostId");
    const auto element = host ? native_json::identifier_i64(*host) : std::nullopt;
    const auto major = signed_value(v->get("m_majorIndex"));
    const auto sub = signed_value(v->get("m_subIndex"));
    if (!element || !major || !sub) return std::nullopt;
    return SegmentKey{*element, *major, *sub};
}

// Returns the two values in stored order, without sorting them or checking that they are finite.
std::optional<std::pair<double, double>> parameter_range(const Fv& curve) {
    const auto* l = curve.get("m_endParams") ? curve.get("m_endParams")->as_list() : nullptr;
    if (!l || l->size() < 2) return std::nullopt;
    const auto s = (*l)[0].as_f64(), e = (*l)[1].as_f64();
    if (!s || !e) return std::nullopt;
    return std::pair{*s, *e};
}

// Null stands both for a missing member and for one that is not a list.
const Fv::List* list_member(const Fv& v, std::string_view name) {
    const Fv* m = v.get(name);
    return m ? m->as_list() : nullptr;
}

// A single ill-formed entry rejects the whole plan, so no region is built from a partial topology.
// When a key comes twice, the later entry wins.
bool read_segments(const Fv::List& entries, Plan& plan) {
    for (const auto& entry : entries) {
        const auto key = segment_key(entry.get("m_key"));
        const Fv* info = entry.get("m_info");
        if (!key || !info || !info->as_obj()) return false;
        const auto* points = list_member(*info, "m_points");
        if (!points || points->empty()) return false;
        // Only the first and last points are kept; a list of one point gives a segment that starts
        // and ends at the same place.
        const auto start = plan_point(&points->front()), end = plan_point(&points->back());
        const auto p0 = number(info->get("m_param0")), p1 = number(info->get("m_param1"));
        if (!start || !end || !p0 || !p1) return false;
        plan.segments.insert_or_assign(*key, Segment{*start, *end, *p0, *p1});
    }
    return true;
}

// Keeps the sides in stored order, since they are later followed as a loop. Whether each side
// names a known segment is not tested here, and the area may still be non-finite until areas_match
// looks at it.
bool read_circuits(const Fv::List& entries, Plan& plan) {
    for (const auto& entry : entries) {
        if (!entry.as_obj()) return false;
        const auto id = circuit_id(entry.get("m_id"));
        const auto* sides = list_member(entry, "m_sides");
        const auto area = number(entry.get("m_area"));
        if (!id || !sides || !area) return false;
        Circuit circuit{{}, *area};
        for (const auto& side : *sides) {
            const auto key = segment_key(&side);
            if (!key) return false;
            circuit.sides.push_back(*key);
        }
        plan.circuits.insert_or_assign(*id, std::move(circuit));
    }
    return true;
}

bool read_components(const Fv::List& entries, Plan& plan) {
    std::set<std::pair<std::int64_t, std::int64_t>> seen;
    for (const auto& entry : entries) {
        const auto enclosing = circuit_id(entry.get("m_enclosingCircuit"));
        const auto outer = circuit_id(entry.get("m_outerCircuit"));
        if (!enclosing || !outer) return false;
        // Repeated pairs are dropped so that a hole is not built twice, and entries with a
        // negative enclosing id add nothing. The pairs (5,7), (5,7), (-1,5) leave just 7 under
        // circuit 5.
        if (*enclosing >= 0 && seen.insert({*enclosing, *outer}).second) plan.components[*enclosing].push_back(*outer);
    }
    return true;
}

// The end points of the segments the circuits use, binned for the branch tests.
void grid_endpoints(Plan& plan) {
    // Collecting keys in a set bins a segment once even if two circuits share it or run it in
    // opposite directions. Otherwise its ends would be counted twice where the branch rule counts
    // segments meeting at a vertex.
    std::set<SegmentKey> used;
    for (const auto& [id, circuit] : plan.circuits) {
        if (circuit.sides.size() > kMaxGridSides) continue;
        for (const auto& side : without_spurs(circuit.sides)) used.insert(segment_of(side));
    }
    auto cell = [](Point p) {
        // Floor keeps cells equally wide across zero: -0.0004 falls in cell -1 and 0.0004 in cell
        // 0, where truncation would put both in 0. Points close together can still land in
        // neighbouring cells.
        return Cell{support::saturating_cast<std::int64_t>(std::floor(p.x / 0.001)),
                    support::saturating_cast<std::int64_t>(std::floor(p.y / 0.001))};
    };
    for (const auto& key : used) {
        const auto it = plan.segments.find(key);
        // A side without a segment adds no end points and does not reject the plan.
        if (it == plan.segments.end()) continue;
        plan.endpoints[cell(it->second.start)].push_back(it->second.start);
        plan.endpoints[cell(it->second.end)].push_back(it->second.end);
    }
}

// Gives none when value sources are off, or when the stream or base offset is unknown. A missing
// source does not stop a region; it only leaves the region's records empty.
std::optional<RegionSource> source_of(RevitFile& file, const Record& record) {
    if (!file.value_sources() || record.source.stream.empty() || !record.source.group.inflated_base) return std::nullopt;
    if (record.element_id > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    std::uint64_t offset = 0;
    // The builtin returns true when the sum does not fit 64 bits, so a wrapped offset is never
    // reported.
    if (__builtin_add_overflow(*record.source.group.inflated_base, record.source.group_record_offset, &offset)) return std::nullopt;
    return RegionSource{record.source.stream, offset, static_cast<std::uint32_t>(record.element_id)};
}

std::size_t count_class(const native_graph_reads::ObjectGraph& graph, std::string_view cls) {
    return static_cast<std::size_t>(
        std::count_if(graph.objects.begin(), graph.objects.end(), [&](const auto& o) { return o.class_name == cls; }));
}

// The pointer leads into the graph, so it must not be used after the graph is gone.
const Fv* first_value(const native_graph_reads::ObjectGraph& graph, std::string_view cls) {
    const auto k = native_graph_reads::first_of_class(graph, cls);
    return k ? &graph.objects[*k].value : nullptr;
}

std::optional<std::vector<SchemeSegment>> scheme_segments(const native_graph_reads::ObjectGraph& graph) {
    const Fv* data = first_value(graph, "AreaMeasureCurveData");
    // A curve without this object is valid and has no scheme segments. An empty list and a none
    // therefore differ: none means the data is there but ill-formed or too long, and
    // boundary_curve then refuses the curve.
    if (!data) return std::vector<SchemeSegment>{};
    const auto* entries = list_member(*data, "m_schemeSegments");
    if (!entries || entries->size() > kMaxSchemeSegments) return std::nullopt;
    std::vector<SchemeSegment> out;
    for (const auto& e : *entries) {
        const auto s = number(e.get("m_startParam")), t = number(e.get("m_endParam")), d = number(e.get("m_offset"));
        if (!s || !t || !d) return std::nullopt;
        out.push_back({*s, *t, *d});
    }
    return out;
}

// A check of a loop's two areas against the stored one.
bool areas_match(double stored, double edges, double written, bool hole) {
    // An infinite stored area would also make tol infinite, and since inf <= inf holds, the
    // difference tests would pass.
    if (!std::isfinite(stored)) return false;  // a stored area that is no number proves nothing
    // The tolerance is relative with a floor: a stored area of 250 allows 0.00025, while one of
    // 0.2 allows 1e-6.
    const double tol = 1e-6 * std::max(std::abs(stored), 1.0);
    // Holes are compared by size alone, because either direction is accepted here and checked_loop
    // turns them afterwards.
    if (hole) return std::abs(std::abs(edges) - std::abs(stored)) <= tol && std::abs(std::abs(written) - std::abs(stored)) <= tol;
    // The outer loop must already run counterclockwise with a positive written area; it is never
    // turned round. A NaN in either computed area fails the comparisons.
    return written > 0 && std::abs(edges - stored) <= tol && std::abs(written - stored) <= tol;
}

// The side elements of a circuit as curve ids, or none when one does not fit.
bool add_curve_ids(const Circuit& circuit, std::set<std::uint32_t>& ids) {
    // On failure the ids added so far stay in the set, so the caller has to discard the region, as
    // region does.
    for (const auto& side : circuit.sides) {
        if (side.element < 0 || side.element > std::numeric_limits<std::uint32_t>::max()) return false;
        ids.insert(static_cast<std::uint32_t>(side.element));
    }
    return true;
}

// The written form goes into the region, while the polyline is used for the point test and then
// dropped.
struct CheckedLoop {
    WrittenLoop written;
    std::vector<Point> polyline;
};

// One circuit rebuilt, written and checked, or its reason key.
std::expected<CheckedLoop, std::string_view> checked_loop(const Plan& plan, const Circuit& circuit, const Curves& curves,
                                                          EdgeBudget& budget, bool hole) {
    // The budget carries over from the Area's earlier loops, so many moderate holes can use it up
    // just as one huge circuit can.
    const auto edges = circuit_edges(plan, circuit.sides, curves, budget);
    if (!edges) return std::unexpected(budget.too_large ? kTooLarge : kSideNotRead);
    auto written = written_loop(edges->edges, edges->branch);
    if (!written) return std::unexpected(written.error());
    const auto area = written_area(written->vertices, written->arcs);
    if (!area) return std::unexpected(kArcNotFinite);
    // Both areas must agree with the stored one: the edges' area tests the rebuilt geometry, and
    // the written area tests what was left out or straightened when writing it.
    if (!areas_match(circuit.area, edge_loop_area(edges->edges), *area, hole)) return std::unexpected(kAreaDiffers);
    // Holes leave here clockwise. The polyline keeps its direction, which the even-odd test does
    // not depend on.
    if (hole && *area > 0) *written = reversed_loop(*written);
    return CheckedLoop{std::move(*written), edges_polyline(edges->edges)};
}

std::vector<RegionSource> region_records(const AreaPlace& place, const Plan& plan, const Curves& curves,
                                         const std::set<std::uint32_t>& curve_ids) {
    // The list is all or nothing: if one source is missing the result is empty, so a partial list
    // cannot pass for a complete one. Curves follow in ascending id order, as the set yields them.
    if (!place.source || !plan.source) return {};
    std::vector<RegionSource> out{*place.source, *plan.source};
    for (const auto id : curve_ids) {
        const auto it = curves.find(id);
        if (it == curves.end() || !it->second.source) return {};
        out.push_back(*it->second.source);
    }
    return out;
}

}  // namespace

// Builds the whole plan or nothing. All four lists must be present, though each may be empty, and
// a room id that cannot be read also rejects the plan.
std::optional<Plan> plan_of(const Fv& topology, std::optional<RegionSource> source) {
    if (!topology.as_obj()) return std::nullopt;
    const auto* segments = list_member(topology, "m_segments");
    const auto* circuits = list_member(topology, "m_circuits");
    const auto* components = list_member(topology, "m_components");
    const auto* rooms = list_member(topology, "m_rooms");
    if (!segments || !circuits || !components || !rooms) return std::nullopt;
    Plan plan;
    if (!read_segments(*segments, plan) || !read_circuits(*circuits, plan) || !read_components(*components, plan))
        return std::nullopt;
    for (const auto& room : *rooms) {
        const auto id = native_json::identifier_i64(room);
        if (!id) return std::nullopt;
        plan.rooms.insert(*id);
    }
    // Has to come after the segments and circuits are read, as it looks up the sides of one among
    // the other.
    grid_endpoints(plan);
    plan.source = std::move(source);
    return plan;
}

// Accepts a record only if its CurveElem is flagged as an area scheme curve and its geometry is
// unambiguous. Any missing part gives none, and the curve is then absent from the map that region
// uses.
std::optional<BoundaryCurve> boundary_curve(const Record& record, std::optional<RegionSource> source) {
    // The id limit matters to area_regions, which casts the id to a signed map key once a curve is
    // returned.
    if (!record.graph || record.element_id >= kSignedLimit || record.graph->objects.empty()) return std::nullopt;
    const auto& graph = *record.graph;
    const Fv* curve = first_value(graph, "CurveElem");
    const Fv* scheme = curve && curve->as_obj() ? curve->get("m_isAreaMeasurementScheme") : nullptr;
    if (!scheme || !(*scheme == Fv::boolean(true))) return std::nullopt;
    BoundaryCurve out;
    // One arc decides the carrier, whatever lines the graph also holds. Without an arc there must
    // be exactly one line, and two arcs are refused because nothing here tells which one bounds
    // the area.
    const std::size_t arcs = count_class(graph, "GArc");
    if (arcs > 1) return std::nullopt;
    if (arcs == 1) {
        const Fv& arc = *first_value(graph, "GArc");
        const auto centre = plan_point(arc.get("m_center"));
        const auto radius = number(arc.get("m_radius"));
        const auto x = plan_point(arc.get("m_xVec")), y = plan_point(arc.get("m_yVec"));
        const auto range = parameter_range(arc);
        if (!centre || !radius || !x || !y || !range) return std::nullopt;
        out.geometry = ArcCarrier{*centre, *radius, *x, *y, range->first, range->second};
    } else {
        if (count_class(graph, "GLine") != 1) return std::nullopt;
        const Fv& line = *first_value(graph, "GLine");
        const auto origin = plan_point(line.get("m_origin"));
        const auto direction = plan_point(line.get("m_dirVec"));
        const auto range = parameter_range(line);
        if (!origin || !direction || !range) return std::nullopt;
        out.geometry = LineCarrier{*origin, *direction, range->first, range->second};
    }
    auto segments = scheme_segments(graph);
    if (!segments) return std::nullopt;
    out.scheme_segments = std::move(*segments);
    out.source = std::move(source);
    return out;
}

// Builds the outer loop first, then each hole, and returns the first reason met. Nothing partial
// is returned, since out is dropped on every refusal.
AreaOutcome region(const AreaPlace& place, const Plan& plan, const Curves& curves) {
    const auto circuit = plan.circuits.find(place.circuit);
    if (circuit == plan.circuits.end()) return kCircuitNotFound;
    // One budget for the outer circuit and all holes limits the work per Area, not per loop.
    EdgeBudget budget;
    auto outer = checked_loop(plan, circuit->second, curves, budget, false);
    if (!outer) return outer.error();
    AreaRegion out;
    if (!add_curve_ids(circuit->second, out.curve_ids)) return kSideNotRead;
    std::vector<std::vector<Point>> hole_polylines;
    if (const auto holes = plan.components.find(place.circuit); holes != plan.components.end()) {
        if (holes->second.size() > kMaxHoles) return kTooLarge;
        // Holes are appended in step, so inner[i] and inner_arcs[i] always describe the same loop.
        for (const auto id : holes->second) {
            const auto hole = plan.circuits.find(id);
            if (hole == plan.circuits.end()) return kCircuitNotFound;
            auto loop = checked_loop(plan, hole->second, curves, budget, true);
            if (!loop) return loop.error();
            out.inner.push_back(std::move(loop->written.vertices));
            out.inner_arcs.push_back(std::move(loop->written.arcs));
            hole_polylines.push_back(std::move(loop->polyline));
            if (!add_curve_ids(hole->second, out.curve_ids)) return kSideNotRead;
        }
    }
    // The Area's own point must lie inside the outer loop and in none of the holes. This ties the
    // circuit to the Area, as matching areas alone would also accept a circuit of equal size
    // elsewhere in the plan.
    if (!inside(outer->polyline, place.point) ||
        std::any_of(hole_polylines.begin(), hole_polylines.end(), [&](const auto& h) { return inside(h, place.point); }))
        return kPointOutside;
    out.outer = std::move(outer->written.vertices);
    out.outer_arcs = std::move(outer->written.arcs);
    // Needs the complete curve_ids, so it runs after the last hole has added its own.
    out.records = region_records(place, plan, curves, out.curve_ids);
    return out;
}

// Works in two walks because the curves to read are known only once the plans have been seen: the
// first collects places and plans, the second reads the curves their circuits name. A found Area
// gets a region or a reason key.
AreaRegions area_regions(RevitFile& file, const std::set<std::uint64_t>& ids, const native_graph_reads::RecordWalk& walk) {
    if (ids.empty()) return {};
    std::map<std::uint64_t, AreaPlace> places;
    std::vector<Plan> plans;
    auto areas = native_graph_reads::walk_options(ids, {2015, 2027});
    // The ids name only Areas, so the records holding the topologies have to be asked for by
    // class.
    areas.classes = {"LevelRoomPlan"};
    const auto first = walk(file, areas, [&](Record record) {
        const auto source = source_of(file, record);
        if (!record.graph) return;
        for (const auto& object : record.graph->objects) {
            // Asking by class can bring in records that are not among the ids, hence the
            // membership test.
            if (object.class_name == "RoomElem" && ids.contains(record.element_id)) {
                const auto circuit = circuit_id(object.value.get("m_cachedCircuitId"));
                const auto point = plan_point(object.value.get("m_point"));
                // An Area without a readable circuit id or point gets no place, and so no entry at
                // all in the result, not even a reason.
                if (circuit && point) places.insert_or_assign(record.element_id, AreaPlace{source, *circuit, *point});
            } else if (object.class_name == "PlanTopology") {
                // An ill-formed topology is dropped without a message; its Areas then end up with
                // kNotInOnePlan unless another plan lists them.
                if (auto plan = plan_of(object.value, source)) plans.push_back(std::move(*plan));
            }
        }
    });
    if (!first) return {};

    // Each Area's one plan, and the boundary curves its circuits name.
    AreaRegions out;
    // Holds pointers into plans, so that vector must not grow or move from here on.
    std::map<std::uint64_t, const Plan*> plan_of_area;
    std::set<std::uint64_t> curve_ids;
    auto add_sides = [&](const Plan& plan, std::int64_t id) {
        const auto it = plan.circuits.find(id);
        // An unknown circuit is passed over here, because region looks it up again and reports it.
        if (it == plan.circuits.end()) return;
        for (const auto& side : it->second.sides)
            if (side.element >= 0) curve_ids.insert(static_cast<std::uint64_t>(side.element));
    };
    for (const auto& [id, place] : places) {
        const Plan* found = nullptr;
        std::size_t count = 0;
        // Ids from 2^63 up cannot be cast to a room id, so they skip the search and keep a count
        // of 0.
        if (id < kSignedLimit)
            for (const auto& plan : plans)
                if (plan.rooms.contains(static_cast<std::int64_t>(id))) {
                    found = &plan;
                    ++count;
                }
        // Zero plans and several plans are refused alike: with two, the same circuit id could mean
        // different circuits, and nothing here says which is right.
        if (count != 1) {
            out.emplace(id, kNotInOnePlan);
            continue;
        }
        plan_of_area.emplace(id, found);
        add_sides(*found, place.circuit);
        // The sides of the holes are needed as well, since their loops are rebuilt along their own
        // curves.
        if (const auto holes = found->components.find(place.circuit); holes != found->components.end())
            for (const auto hole : holes->second) add_sides(*found, hole);
    }

    Curves curves;
    // Without curve ids there is nothing to read. The regions are still tried with an empty map,
    // so each Area gets its outcome.
    if (!curve_ids.empty()) {
        const auto second = walk(file, native_graph_reads::walk_options(curve_ids, {2015, 2027}), [&](Record record) {
            // Records that are not area boundary curves are left out. The cast below cannot go
            // negative, because boundary_curve has refused ids from 2^63 up.
            if (auto curve = boundary_curve(record, source_of(file, record)))
                curves.insert_or_assign(static_cast<std::int64_t>(record.element_id), std::move(*curve));
        });
        // A failed second walk also discards the reasons already entered, so an empty result does
        // not mean that no Area was found.
        if (!second) return {};
    }
    // The keys of plan_of_area come from places, so at() always finds its entry.
    for (const auto& [id, plan] : plan_of_area) out.emplace(id, region(places.at(id), *plan, curves));
    return out;
}

// Takes the region by value so that its vectors can be moved out. Each mark becomes an optional
// middle point: a straight edge followed by an arc through (1,0) gives none, then (1,0).
partition_area_bodies::AreaRegion body_region(AreaRegion region) {
    auto arcs = [](const std::vector<ArcMark>& marks) {
        std::vector<std::optional<Point>> out;
        for (const auto& m : marks) out.push_back(m.bulge ? std::optional(m.mid) : std::nullopt);
        return out;
    };
    partition_area_bodies::AreaRegion out;
    out.outline_arcs = arcs(region.outer_arcs);
    out.outline = std::move(region.outer);
    // Follows the order of inner, so hole_arcs[i] belongs to holes[i].
    for (const auto& marks : region.inner_arcs) out.hole_arcs.push_back(arcs(marks));
    out.holes = std::move(region.inner);
    out.sources = std::move(region.records);
    out.line_ids = std::move(region.curve_ids);
    return out;
}

}  // namespace rvt::research::native_area_regions
