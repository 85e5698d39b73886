// Hatches and MPOLYGONs: the model's hatch as the record its walk writes,
// then the boundary objects of its paths.

#include <type_traits>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/entity_walks.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace ent = object_reader::entities;
namespace tc = type_code;

namespace {

ent::Point2 pt2(Vector2 v) { return {v.x, v.y}; }

const PolylineEdge* first_polyline_edge(const BoundaryPath& path) {
    // Looks at the first edge alone: a path that begins with another edge kind gives null even if
    // a polyline follows. The pointer refers into `path` and is good only as long as that path is.
    return path.edges.empty() ? nullptr : std::get_if<PolylineEdge>(&path.edges.front());
}

void take_vertices(ent::HatchBoundaryPath& out, const PolylineEdge& e) {
    // Vertices are appended, so `out` has to come in without any; both callers pass a path they
    // have just made.
    for (const BulgeVertex& v : e.vertices) out.polyline_vertices.push_back({v.x, v.y, v.bulge});
    out.closed = e.closed;
}

ent::HatchSplineEdge spline_record(const SplineEdge& s) {
    ent::HatchSplineEdge e;
    entity_kinds::hatch_spline_pairs(s, e, entity_kinds::ToRecord{});
    // The control points and fit points are lists, filled here after the paired fields; each
    // control point carries its weight along.
    for (const SplineControlPoint& c : s.control_points) e.control_points.push_back({c.x, c.y, c.weight});
    for (const Vector2& p : s.fit_points) e.fit_points.push_back(pt2(p));
    return e;
}

// A polyline edge has no edge type of its own among edges: it goes as one
// line edge per segment, the closing one included.
void add_edges(std::vector<ent::HatchEdge>& out, const BoundaryEdge& edge) {
    std::visit(
        [&](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, LineEdge>) {
                out.emplace_back(ent::HatchLineEdge{pt2(e.start), pt2(e.end)});
            } else if constexpr (std::is_same_v<T, CircularArcEdge>) {
                out.emplace_back(ent::HatchCircularArcEdge{pt2(e.center), e.radius, e.start_angle, e.end_angle,
                                                           e.counter_clockwise});
            } else if constexpr (std::is_same_v<T, EllipticArcEdge>) {
                out.emplace_back(ent::HatchEllipticArcEdge{pt2(e.center), pt2(e.major_axis_end),
                                                           e.minor_to_major_ratio, e.start_angle, e.end_angle,
                                                           e.counter_clockwise});
            } else if constexpr (std::is_same_v<T, SplineEdge>) {
                out.emplace_back(spline_record(e));
            } else {
                const std::size_t n = e.vertices.size();
                // Fewer than two vertices make no segment. Leaving here also keeps a closed single
                // vertex from becoming a line of no length.
                if (n < 2) return;
                auto at = [&](std::size_t i) { return ent::Point2{e.vertices[i].x, e.vertices[i].y}; };
                for (std::size_t i = 0; i + 1 < n; ++i) out.emplace_back(ent::HatchLineEdge{at(i), at(i + 1)});
                if (e.closed) out.emplace_back(ent::HatchLineEdge{at(n - 1), at(0)});
            }
        },
        edge);
}

// A polyline path without a polyline edge goes as an open one without
// vertices.
ent::HatchBoundaryPath path_record(const DwgObjectWriter& w, const BoundaryPath& path, std::uint32_t flags,
                                   bool with_count) {
    ent::HatchBoundaryPath out;
    out.flags = flags;
    // The caller's flags decide the form, not the edges found: with bit 2 set only a leading
    // polyline edge is taken, otherwise all edges are written one by one.
    if (flags & 2) {
        if (const PolylineEdge* e = first_polyline_edge(path)) take_vertices(out, *e);
    } else {
        for (const BoundaryEdge& e : path.edges) add_edges(out.edges, e);
    }
    // Counts the handles that will be written, not those the path holds. A path with three
    // boundary handles of which one is not writable counts 2, which matches the two that
    // write_hatch puts out for it.
    if (with_count) out.boundary_handle_count = static_cast<std::uint32_t>(written_boundary_handles(w, path).size());
    return out;
}

// The paths of a single polyline, as MPOLYGON loops.
std::vector<ent::HatchBoundaryPath> mpolygon_loops(const std::vector<BoundaryPath>& paths) {
    std::vector<ent::HatchBoundaryPath> out;
    for (const BoundaryPath& p : paths)
        if (p.edges.size() == 1)
            if (const PolylineEdge* e = first_polyline_edge(p)) take_vertices(out.emplace_back(), *e);
    return out;
}

// Lists counted by a BS are cut to what it can count.
ent::HatchData hatch_record(DwgObjectWriter& w, const Hatch& h) {
    ent::HatchData d;
    entity_kinds::hatch_pairs(h, d, entity_kinds::ToRecord{});
    d.mpolygon_version = 1;
    for (const GradientColor& c : h.gradient_colors) d.gradient_colors.push_back({c.value, c.color, {}, {}});
    // MPOLYGON loops carry neither the path's flags nor a boundary handle count, which agrees with
    // write_hatch writing no boundary handles for them.
    if (h.is_mpolygon) {
        d.paths = mpolygon_loops(h.boundary_paths);
        d.extra_loops = mpolygon_loops(h.secondary_loops);
    } else {
        for (const BoundaryPath& p : h.boundary_paths) d.paths.push_back(path_record(w, p, p.flags, true));
    }
    d.hatch_style = h.hatch_style;
    d.pattern_type = h.pattern_type;
    // The size is settled before the loop and the cut is noted, so the list put in the record and
    // the reported size agree.
    const std::size_t lines = bs_list_size(h.pattern.lines.size());
    w.note_list_cut("pattern lines", h.pattern.lines.size(), lines);
    for (std::size_t i = 0; i < lines; ++i) {
        const HatchPatternLine& l = h.pattern.lines[i];
        // Each pattern line has its own dash count and is cut on its own. The signed type is for
        // the iterator arithmetic below.
        const auto dashes = static_cast<std::ptrdiff_t>(bs_list_size(l.dash_lengths.size()));
        w.note_list_cut("dashes of a pattern line", l.dash_lengths.size(), static_cast<std::size_t>(dashes));
        d.pattern_lines.push_back(
            {l.angle, pt2(l.base_point), pt2(l.offset), {l.dash_lengths.begin(), l.dash_lengths.begin() + dashes}});
    }
    for (const Vector2& s : h.seed_points) d.seed_points.push_back(pt2(s));
    d.fill_color = h.fill_color;
    d.x_direction = pt2(h.offset_vector);
    return d;
}

}  // namespace

// The one place that decides which boundary handles go out. Both the count in the path's record
// and the handles themselves come from it, so the two cannot disagree while the writer's set of
// writable objects stays the same. Order and duplicates are kept.
std::vector<Handle> written_boundary_handles(const DwgObjectWriter& w, const BoundaryPath& path) {
    std::vector<Handle> out;
    for (Handle h : path.boundary_handles)
        if (w.is_writable_object(h)) out.push_back(h);
    return out;
}

void write_hatch_boundary_path_contents(DwgObjectWriter& w, const BoundaryPath& path, std::uint32_t flags,
                                        bool with_count) {
    // `with_count` goes both into the record and to the walk, so the count is worked out when the
    // walk is told of one.
    ent::HatchBoundaryPath record = path_record(w, path, flags, with_count);
    record_walk::Writing io{w.merged, w.version, w.dxf_version};
    entity_walk::walk(io, record, with_count);
}

DxfResult<void> write_hatch(DwgObjectWriter& w, const Hatch& h) {
    w.write_common_entity_data(h.is_mpolygon ? w.class_number_or("MPOLYGON", tc::kMPolygon) : tc::kHatch, h.common);
    entity_walk::write_walked(w.merged, hatch_record(w, h), w.version, w.dxf_version);
    // The handles follow the walk, path after path, without separators. A reader can split them
    // only by the counts in the path records: counts of 2 and 1 mean that the third handle belongs
    // to the second path. The order of the paths must therefore be the same in both loops.
    if (!h.is_mpolygon)
        for (const BoundaryPath& p : h.boundary_paths)
            for (Handle b : written_boundary_handles(w, p)) w.merged.handles().write_handle(4, b.value);
    return w.register_object(h.common.handle);
}

}  // namespace plotwerk::io::dwg
