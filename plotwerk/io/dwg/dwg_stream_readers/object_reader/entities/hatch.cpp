/*
 * Decodes hatch bodies and boundary paths by running the shared record walk in reading mode over
 * an empty record, then turns decoded paths into the model's form. The conversion works on the
 * finished record alone and needs no reader.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/hatch.hpp"

#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/entity_walk_hatch.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

HatchBoundaryPath read_hatch_boundary_path_contents(DwgMergedReader& r, DwgVersion dwg, std::uint32_t flags,
                                                    bool with_boundary_handle_count) {
    HatchBoundaryPath path;
    // The caller has already read the flags, and they are set before the walk because the walk
    // gets them only through the path.
    path.flags = flags;
    record_walk::Reading io{r, dwg};
    entity_walk::walk(io, path, with_boundary_handle_count);
    return path;
}

namespace {

Vector2 vec2(const Point2& p) { return {p[0], p[1]}; }

BoundaryEdge boundary_edge(const HatchEdge& e) {
    return std::visit(
        [](const auto& x) -> BoundaryEdge {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, HatchLineEdge>) {
                return LineEdge{vec2(x.start), vec2(x.end)};
            } else if constexpr (std::is_same_v<T, HatchCircularArcEdge>) {
                return CircularArcEdge{vec2(x.center), x.radius, x.start_angle, x.end_angle, x.counter_clockwise};
            } else if constexpr (std::is_same_v<T, HatchEllipticArcEdge>) {
                return EllipticArcEdge{vec2(x.center),   vec2(x.major_axis_end), x.minor_to_major_ratio,
                                       x.start_angle,    x.end_angle,            x.counter_clockwise};
            } else {
                // Any edge type not tested above lands here, so a new alternative in HatchEdge
                // needs its own branch.
                SplineEdge s;
                entity_kinds::hatch_spline_pairs(s, x, entity_kinds::ToModel{});
                // Weights are copied whether or not the spline is rational.
                for (const auto& c : x.control_points) s.control_points.push_back({c.x, c.y, c.weight});
                for (const auto& p : x.fit_points) s.fit_points.push_back(vec2(p));
                return s;
            }
        },
        e);
}

}  // namespace

BoundaryPath boundary_path_from_dwg(const HatchBoundaryPath& d) {
    BoundaryPath p;
    p.flags = d.flags;
    // Vertices, not the flag, decide whether there is a polyline; without them `closed` is not
    // used.
    if (!d.polyline_vertices.empty()) {
        PolylineEdge e;
        for (const auto& v : d.polyline_vertices) e.vertices.push_back({v.x, v.y, v.bulge});
        e.closed = d.closed;
        p.edges.emplace_back(std::move(e));
        // Keeps the flag in step with the edge just added: flags 1 become 3.
        p.flags |= 2;
    }
    for (const HatchEdge& e : d.edges) p.edges.push_back(boundary_edge(e));
    return p;
}

HatchData read_hatch_kind(DwgMergedReader& r, DwgVersion dwg, bool is_mpolygon) {
    HatchData d;
    // Set before the walk, which has no other argument telling the two kinds apart.
    d.is_mpolygon = is_mpolygon;
    record_walk::Reading io{r, dwg};
    entity_walk::walk(io, d);
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::entities
