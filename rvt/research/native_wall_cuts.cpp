/*
 * Reads wall cuts and cut boxes by walking records and picking objects out of their graphs by
 * class name. For the steps, a WallRecordReader gathers what one walk delivers, keep_walked_walls
 * merges it into a new memo that replaces the one on the file, and wall_cut_steps answers from
 * that memo. The box functions keep nothing on the file: openings and instances are read in a
 * first walk, and a second walk over the hosts or symbols they name supplies the geometry needed
 * to place them. A failed walk is returned as its error without partial results, while a record
 * that lacks a needed value is merely left out.
 */
#include "rvt/research/native_wall_cuts.hpp"

#include <cmath>
#include <limits>
#include <memory>

#include "rvt/reader.hpp"
#include "rvt/research/native_json.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/partition_level_records.hpp"
#include "rvt/research/native_walls.hpp"

namespace rvt::research::native_wall_cuts {

namespace {

using namespace native_graph_reads;

// The one key for both reading and replacing the memo.
constexpr MemoKey<WallCutMemo> kWallCuts;

// No kind means that the object is not a cutting step, and cut_step then ignores it.
std::optional<WallCutKind> cut_kind(std::string_view c) {
    if (c == "WallEmbedWallGStep") return WallCutKind::EmbedWall;
    if (c == "WallCutoutGStep") return WallCutKind::Cutout;
    if (c == "WallRectOpeningGStep") return WallCutKind::RectOpening;
    if (c == "WallShadowCutoutGStep") return WallCutKind::ShadowCutout;
    return std::nullopt;
}

// Must come before a cast to unsigned, where -1 would turn into 18446744073709551615 and pass for
// an id.
std::optional<std::int64_t> non_negative(std::optional<std::int64_t> id) { return id && *id >= 0 ? id : std::nullopt; }

// Only the class, a non-empty field set and a non-negative instance id are required. The other
// values stay unset when they cannot be read, so a step is not lost for want of them.
std::optional<WallCutStep> cut_step(const GraphObject& o) {
    const auto kind = cut_kind(o.class_name);
    const auto* m = o.value.as_obj();
    if (!kind || !m || m->values.empty()) return std::nullopt;
    const auto instance = non_negative(identifier(m->get("m_instId")));
    if (!instance) return std::nullopt;
    WallCutStep step;
    step.kind = *kind;
    step.instance_id = static_cast<std::uint64_t>(*instance);
    const auto* cut = m->get("m_bCutSomething");
    // The test is on the pointer, not the value, so a stored false is kept as false instead of
    // falling through to the integer reading.
    if (const auto* b = cut ? cut->as_bool() : nullptr) step.cuts_something = *b;
    else if (const auto i = integer(cut)) step.cuts_something = *i != 0;
    // The source is kept only as a whole: with either the wall or the repeated step id missing, it
    // stays unset.
    if (*kind == WallCutKind::ShadowCutout) {
        const auto other = non_negative(identifier(m->get("m_otherWallId")));
        const auto repeated = unsigned_integer(m->get("m_ggId"));
        if (other && repeated) step.source = std::pair{static_cast<std::uint64_t>(*other), *repeated};
    }
    step.step_id = unsigned_integer(m->get("m_id"));
    return step;
}

std::optional<Box> box_of(const std::vector<Point3>& points) {
    if (points.empty()) return std::nullopt;
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Starts inside out, so that the first point sets both limits of each axis.
    Box b{inf, inf, inf, -inf, -inf, -inf};
    for (const auto& p : points)
        for (int k = 0; k < 3; ++k) {
            b[k] = std::min(b[k], p[k]);
            b[k + 3] = std::max(b[k + 3], p[k]);
        }
    // An infinite coordinate ends up in one of the limits and so rejects the whole box.
    for (const double v : b)
        if (!std::isfinite(v)) return std::nullopt;
    return b;
}

// One axis with a gap above the tolerance is enough. A box ending at x = 1 and one starting at
// 1.0000005 still count as touching; one starting at 1.1 is apart.
bool apart(const Box& a, const Box& b) {
    for (int k = 0; k < 3; ++k)
        if (a[k + 3] < b[k] - 1e-6 || b[k + 3] < a[k] - 1e-6) return true;
    return false;
}

std::optional<std::array<double, 2>> point2_finite(const Fv* v) {
    const auto p = numbers<2>(v);
    if (!p || !std::isfinite((*p)[0]) || !std::isfinite((*p)[1])) return std::nullopt;
    return p;
}

}  // namespace

// The static empty memo lets a reference be returned when nothing is kept. Fetch the memo again
// after keep_walked_walls, which replaces it, rather than holding on to an earlier reference.
const WallCutMemo& wall_cut_memo(const RevitFile& file) {
    static const WallCutMemo empty;
    const auto kept = file.memos().get(kWallCuts);
    return kept ? *kept : empty;
}

void WallRecordReader::operator()(const Record& record) {
    if (!record.graph) return;
    const auto& g = *record.graph;
    const std::uint64_t id = record.element_id;
    if (record.class_name == "ArcWall" || record.class_name == "SWall") {
        seen_walls.insert(id);
        for (const auto& o : g.objects) {
            if (o.class_name != "JoinToRoofGStep") continue;
            if (integer(member(o, "m_baseOrTop")) == 1) continue;
            roof_joined_walls.insert(id);
            break;
        }
    }
    std::vector<WallCutStep> list;
    for (const auto& o : g.objects)
        if (auto step = cut_step(o)) list.push_back(*step);
    // A wall without cutting steps still gets its empty list, which tells it from a wall with no
    // record. If an id is delivered twice, the first list stays.
    steps.try_emplace(id, std::move(list));
}

void keep_walked_walls(RevitFile& file, const Ids& walls, WallRecordReader reader) {
    // Works on a copy, so the kept memo is not changed in place but replaced once the new one is
    // complete.
    auto next = std::make_shared<WallCutMemo>(wall_cut_memo(file));
    // Includes walls for which no record came, so that they are not walked for again.
    next->asked_wall_ids.insert(walls.begin(), walls.end());
    for (auto& [id, list] : reader.steps) next->wall_steps[id] = std::move(list);
    // Goes through the walls seen, not those asked for: nothing is known of the joins of a wall
    // without a record.
    for (const auto id : reader.seen_walls)
        if (!reader.roof_joined_walls.contains(id)) next->walls_without_roof_join.insert(id);
    file.memos().keep(kWallCuts, std::move(next));
}

// Walks only for walls not asked for before: with 1 and 2 in the memo, a request for 1, 2 and 3
// walks for 3 alone. After a failed walk nothing is marked as asked, so the next call tries again.
std::expected<void, Error> remember_wall_records(RevitFile& file, const Ids& walls, const RecordWalk& walk) {
    const auto& memo = wall_cut_memo(file);
    Ids missing;
    for (const auto id : walls)
        if (!memo.asked_wall_ids.contains(id)) missing.insert(id);
    if (missing.empty()) return {};
    WallRecordReader reader;
    auto walked = walk(file, walk_options(missing), [&](Record r) { reader(r); });
    if (!walked) return std::unexpected(std::move(walked.error()));
    keep_walked_walls(file, missing, std::move(reader));
    return {};
}

// A wall missing from the result had no record with a graph; one with an empty list had a record
// but no cutting step.
std::expected<std::map<std::uint64_t, std::vector<WallCutStep>>, Error> wall_cut_steps(RevitFile& file, const Ids& walls,
                                                                                       const RecordWalk& walk) {
    std::map<std::uint64_t, std::vector<WallCutStep>> out;
    if (walls.empty()) return out;
    if (auto r = remember_wall_records(file, walls, walk); !r) return std::unexpected(std::move(r.error()));
    // Fetched only now, since the call above may have replaced the memo.
    const auto& memo = wall_cut_memo(file);
    for (const auto id : walls)
        if (const auto it = memo.wall_steps.find(id); it != memo.wall_steps.end()) out.emplace(id, it->second);
    return out;
}

// Reads the partition streams directly instead of walking records. Whatever cannot be read, be it
// a stream or a single frame, is skipped, so an empty result can also mean that nothing was
// decodable.
std::map<std::uint64_t, std::vector<Box>> frame_boxes(RevitFile& file, const Ids& ids) {
    namespace per = partition_element_records;
    std::map<std::uint64_t, std::vector<Box>> out;
    if (ids.empty()) return out;
    const auto release = file.layout_release().value_or(0);
    const auto marker = per::bbox_marker(release);
    if (!marker) return out;
    // When the file shows a marker of its own, it must equal the one for the release; otherwise
    // the frames would be decoded with the wrong layout. Without one, the release alone decides.
    if (const auto own = partition_element_records_2023::record_marker(file); own && own->bytes != *marker) return out;
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        const auto bytes = (*inflated)->data();
        for (const auto& span : partition_level_records::partition_record_chain(bytes, per::closing_tag(*marker))) {
            // The decoder takes a 32-bit id, and the cast would turn 0x100000005 into 5, the id of
            // another element.
            if (!ids.contains(span.id) || span.id > 0xFFFFFFFFull) continue;
            const auto r = per::decode_frame_as(name, bytes, span.start, static_cast<std::uint32_t>(span.id), *marker);
            if (!r) continue;
            out[span.id].push_back(Box{r->lower_corner[0], r->lower_corner[1], r->lower_corner[2], r->upper_corner[0],
                                       r->upper_corner[1], r->upper_corner[2]});
        }
    }
    return out;
}

std::expected<std::map<std::uint64_t, Location>, Error> wall_location_lines(RevitFile& file, const Ids& walls,
                                                                            const RecordWalk& walk) {
    std::map<std::uint64_t, Location> out;
    auto walked = walk(file, walk_options(walls), [&](Record r) {
        if (!r.graph) return;
        const auto index = native_walls::location_curve_index(*r.graph);
        if (!index || *index >= r.graph->objects.size()) return;
        const auto& value = r.graph->objects[*index].value;
        if (!value.as_obj()) return;
        const auto* o = value.get("m_origin");
        const auto* d = value.get("m_dirVec");
        const auto origin = o ? native_json::finite_triple(*o) : std::nullopt;
        const auto dir = d ? native_json::finite_triple(*d) : std::nullopt;
        if (!origin || !dir) return;
        // Keeps only horizontal directions of unit length: (0.6, 0.8, 0) passes, (0.6, 0.8, 0.1)
        // does not. rect_opening_boxes relies on this when it multiplies the direction by
        // distances along the wall and adds heights to z alone.
        if (!(std::abs((*dir)[2]) <= 1e-9) || !(std::abs(std::hypot((*dir)[0], (*dir)[1]) - 1) <= 1e-6)) return;
        out[r.element_id] = {(*origin)[0], (*origin)[1], (*origin)[2], (*dir)[0], (*dir)[1], (*dir)[2]};
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return out;
}

// An opening comes in one of two forms. Two model points give the box at once; two corners in the
// plane of the host wall, distance along it and height, must wait until the host's location line
// is known.
std::expected<std::map<std::uint64_t, Box>, Error> rect_opening_boxes(RevitFile& file, const Ids& ids, const RecordWalk& walk) {
    struct Corners {
        std::array<double, 2> lower{};
        std::uint64_t host = 0;
        std::array<double, 2> upper{};
    };
    std::map<std::uint64_t, Box> boxes;
    std::map<std::uint64_t, Corners> corners;
    auto walked = walk(file, walk_options(ids), [&](Record r) {
        if (!r.graph) return;
        const auto data = first_of_class(*r.graph, "RectOpeningData");
        if (!data) return;
        const auto& value = r.graph->objects[*data].value;
        const auto* points = value.as_obj() ? value.get("m_aPoint") : nullptr;
        // A list of exactly two points settles the element here: if either is not finite, it gets
        // no box and the corners are not tried.
        if (const auto* l = points ? points->as_list() : nullptr; l && l->size() == 2) {
            const auto a = native_json::finite_triple((*l)[0]);
            const auto b = native_json::finite_triple((*l)[1]);
            if (a && b)
                boxes[r.element_id] = {std::min((*a)[0], (*b)[0]), std::min((*a)[1], (*b)[1]), std::min((*a)[2], (*b)[2]),
                                       std::max((*a)[0], (*b)[0]), std::max((*a)[1], (*b)[1]), std::max((*a)[2], (*b)[2])};
            return;
        }
        std::optional<std::int64_t> host;
        if (const auto opening = first_of_class(*r.graph, "SWallRectOpening"))
            host = non_negative(identifier(member(r.graph->objects[*opening], "m_hostId")));
        const auto lower = point2_finite(value.get("m_lowerLeftCorner"));
        const auto upper = point2_finite(value.get("m_upperRightCorner"));
        if (host && lower && upper) corners[r.element_id] = {*lower, static_cast<std::uint64_t>(*host), *upper};
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    // Spares the second walk when no opening depends on a host.
    if (corners.empty()) return boxes;
    Ids hosts;
    // Openings in the same wall share one entry, so each host is asked for once.
    for (const auto& [id, c] : corners) hosts.insert(c.host);
    auto lines = wall_location_lines(file, hosts, walk);
    if (!lines) return std::unexpected(std::move(lines.error()));
    for (const auto& [id, c] : corners) {
        const auto it = lines->find(c.host);
        // Without a usable line for the host, the opening gets no box.
        if (it == lines->end()) continue;
        const auto& l = it->second;
        // For a line from (10, 5, 0) in direction (0, 1, 0), the corners (2, 3) and (4, 7) give x
        // 10 to 10, y 7 to 9 and z 3 to 7. The box lies on the location line and has no thickness
        // across the wall.
        const double x0 = l[0] + l[3] * c.lower[0], x1 = l[0] + l[3] * c.upper[0];
        const double y0 = l[1] + l[4] * c.lower[0], y1 = l[1] + l[4] * c.upper[0];
        const double z0 = l[2] + c.lower[1], z1 = l[2] + c.upper[1];
        // The limits are sorted because a direction with negative parts swaps them: along (-1, 0,
        // 0), the distances 2 and 4 become -2 and -4.
        boxes[id] = {std::min(x0, x1), std::min(y0, y1), std::min(z0, z1), std::max(x0, x1), std::max(y0, y1), std::max(z0, z1)};
    }
    return boxes;
}

// An empty vector, unlike no value, means that the geometries were read but held no points;
// instance_cut_boxes accepts neither.
std::optional<std::vector<Point3>> complex_cut_vertices(const ObjectGraph& graph, const FaceMesher& mesher) {
    if (graph.objects.empty() || !graph.objects.front().value.as_obj()) return std::nullopt;
    const auto* geoms = member(graph.objects.front(), "m_complexCutGeoms");
    if (!geoms || !geoms->as_list()) return std::nullopt;
    auto geometries = cut_geometry_points(graph, *geoms, mesher);
    if (!geometries) return std::nullopt;
    std::vector<std::vector<Point3>> kept;
    // Geometries without points must go first, as box_of gives them no box and that would reject
    // the rest as well.
    for (auto& points : *geometries)
        if (!points.empty()) kept.push_back(std::move(points));
    std::vector<Box> boxes;
    for (const auto& points : kept) {
        const auto b = box_of(points);
        if (!b) return std::nullopt;
        boxes.push_back(*b);
    }
    // Every pair must meet, not just neighbours: with x ranges 0 to 2, 1 to 4 and 3 to 5, the
    // first and third are apart and the result is none.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            if (apart(boxes[i], boxes[j])) return std::nullopt;
    std::vector<Point3> out;
    for (auto& points : kept) out.insert(out.end(), points.begin(), points.end());
    return out;
}

// The first walk reads the symbol and placement of each instance, the second the cut vertices of
// those symbols, and the vertices are then placed once per instance.
std::expected<std::map<std::uint64_t, Box>, Error> instance_cut_boxes(RevitFile& file, const Ids& ids, const RecordWalk& walk,
                                                                      const FaceMesher& mesher) {
    struct Placement {
        std::uint64_t symbol = 0;
        std::array<Point3, 3> rows{};
        Point3 origin{};
    };
    std::map<std::uint64_t, Placement> placements;
    auto walked = walk(file, walk_options(ids), [&](Record r) {
        if (!r.graph) return;
        const auto info = first_of_class(*r.graph, "InstanceInfo");
        if (!info) return;
        const auto& value = r.graph->objects[*info].value;
        const auto symbol = non_negative(identifier(member(r.graph->objects[*info], "m_symbolId")));
        const auto* m = value.pointer("/m_Trf/m_3x3");
        const auto* o = value.pointer("/m_Trf/m_or");
        const auto* rows = m ? m->as_list() : nullptr;
        const auto origin = o ? native_json::finite_triple(*o) : std::nullopt;
        if (!symbol || !rows || rows->size() != 3 || !origin) return;
        Placement p{static_cast<std::uint64_t>(*symbol), {}, *origin};
        for (std::size_t i = 0; i < 3; ++i) {
            const auto row = native_json::finite_triple((*rows)[i]);
            // Leaves the whole record, so an instance with an incomplete matrix gets no placement.
            if (!row) return;
            p.rows[i] = *row;
        }
        placements[r.element_id] = p;
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    std::map<std::uint64_t, Box> out;
    if (placements.empty()) return out;
    Ids symbols;
    // Instances of the same symbol share its vertices, which are read only once.
    for (const auto& [id, p] : placements) symbols.insert(p.symbol);
    std::map<std::uint64_t, std::vector<Point3>> vertices;
    walked = walk(file, walk_options(symbols), [&](Record r) {
        if (r.class_name != "FamilySymbol" || !r.graph) return;
        if (auto v = complex_cut_vertices(*r.graph, mesher); v && !v->empty()) vertices[r.element_id] = std::move(*v);
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    for (const auto& [id, p] : placements) {
        const auto it = vertices.find(p.symbol);
        if (it == vertices.end()) continue;
        std::vector<Point3> placed;
        for (const auto& v : it->second) {
            Point3 w{};
            // Each row of the matrix gives one model coordinate. With rows (0, -1, 0), (1, 0, 0),
            // (0, 0, 1) and origin (10, 0, 0), the vertex (2, 1, 0) lands at (9, 2, 0).
            for (int k = 0; k < 3; ++k) w[k] = p.origin[k] + p.rows[k][0] * v[0] + p.rows[k][1] * v[1] + p.rows[k][2] * v[2];
            placed.push_back(w);
        }
        // Boxed after placing, because turning a ready-made box and boxing it again could only
        // give an equal or looser fit.
        if (const auto b = box_of(placed)) out[id] = *b;
    }
    return out;
}

}  // namespace rvt::research::native_wall_cuts
