/*
 * Finds how family instances cut their hosts by joining, through element ids, what instance
 * records name with what symbol records hold. A symbol's cut comes from one of two sources: a
 * closed loop of straight lines reduced to a box or, when its loop list is present but empty, the
 * points of its cut geometry. Where both sides are needed, a first walk gathers the instances and
 * a second reads the symbols and sketch planes they name; the joins follow. A failed walk returns
 * its error and drops what was gathered, while a value that does not read is left out.
 */
#include "rvt/research/native_symbol_cuts.hpp"

#include <cmath>
#include <limits>

#include "rvt/research/native_json.hpp"

namespace rvt::research::native_symbol_cuts {

namespace {

using namespace native_graph_reads;

// Start value for running minima and maxima. A range that met no point stays infinite, which the
// finiteness checks after the loops turn into "no result".
constexpr double kInf = std::numeric_limits<double>::infinity();

std::optional<std::int64_t> non_negative(std::optional<std::int64_t> id) { return id && *id >= 0 ? id : std::nullopt; }

std::optional<Point3> triple(const Fv* v) { return v ? native_json::finite_triple(*v) : std::nullopt; }

// Needs the origin and exactly three readable triples; one bad triple voids the whole transform.
// Each stored triple becomes a column, so (0,1,0), (-1,0,0), (0,0,1) give the rows (0,-1,0),
// (1,0,0), (0,0,1).
std::optional<Transform> transform_of(const Fv& info) {
    const auto* m = info.pointer("/m_Trf/m_3x3");
    const auto* l = m ? m->as_list() : nullptr;
    const auto origin = triple(info.pointer("/m_Trf/m_or"));
    if (!l || l->size() != 3 || !origin) return std::nullopt;
    Transform t;
    t.origin = *origin;
    for (std::size_t c = 0; c < 3; ++c) {
        const auto column = native_json::finite_triple((*l)[c]);
        if (!column) return std::nullopt;
        for (std::size_t r = 0; r < 3; ++r) t.matrix[r][c] = (*column)[r];
    }
    return t;
}

// The extent of the points along the three axes, each above 0.
std::optional<CutSolidSize> solid_size(const std::vector<Point3>& points) {
    Point3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
    for (const auto& p : points)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    CutSolidSize size{};
    for (int k = 0; k < 3; ++k) {
        size[k] = hi[k] - lo[k];
        // With no points the difference is minus infinity and fails here, as does a solid that is
        // flat along an axis.
        if (!std::isfinite(size[k]) || !(size[k] > 0)) return std::nullopt;
    }
    return size;
}

// The first member "m_hostId" that reads as an identifier, over the objects.
std::optional<std::int64_t> first_host(const ObjectGraph& g, bool skip_negative) {
    for (const auto& o : g.objects) {
        const auto id = identifier(member(o, "m_hostId"));
        // With skip_negative a negative id is passed over and the search goes on to later objects;
        // without it the first readable id ends the search, even when it is -1.
        if (!id || (skip_negative && *id < 0)) continue;
        return id;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::pair<double, double>> point2(const Fv* value) {
    const auto p = numbers<2>(value);
    if (!p || !std::isfinite((*p)[0]) || !std::isfinite((*p)[1])) return std::nullopt;
    return std::pair{(*p)[0], (*p)[1]};
}

// Follows the first pointer of the root's loop list to a "CurveLoop" and rebuilds its lines as
// segments. The loop must be closed, consist of "GLine" curves alone, join end to start and lie in
// a plane of constant y; a single curve that fails gives no loop at all. Further pointers in the
// list are not looked at, so a caller that cares about their number checks it first.
std::optional<CutLoop> cut_loop(const ObjectGraph& graph) {
    if (graph.objects.empty()) return std::nullopt;
    const auto* loops = member(graph.objects.front(), "m_pCutLoops");
    const auto* l = loops ? loops->as_list() : nullptr;
    if (!l || l->empty()) return std::nullopt;
    // No target and a failure to resolve alike give no loop.
    const native_saved_mesh::PointerIndex index(graph);
    // The source is the index of the object that holds the pointer: 0 for the root's list, the
    // loop's own index for its curves.
    auto target = [&](std::size_t source, const Fv& pointer) { return followed_pointer(index, source, pointer); };
    const auto loop = target(0, l->front());
    if (!loop || graph.objects[*loop].class_name != "CurveLoop") return std::nullopt;
    const auto& value = graph.objects[*loop].value;
    const auto* open = value.get("m_open");
    const auto* curves = value.get("m_curves");
    if (!open || !open->as_bool() || *open->as_bool() || !curves || !curves->as_list() || curves->as_list()->empty())
        return std::nullopt;
    std::vector<std::pair<Point3, Point3>> segments;
    for (const auto& c : *curves->as_list()) {
        const auto at = target(*loop, c);
        if (!at || graph.objects[*at].class_name != "GLine") return std::nullopt;
        const auto& line = graph.objects[*at].value;
        const auto o = triple(line.get("m_origin"));
        const auto d = triple(line.get("m_dirVec"));
        const auto t = point2(line.get("m_endParams"));
        if (!o || !d || !t) return std::nullopt;
        // The end parameters are multiples of the direction vector, counted from the origin:
        // origin (1,0,0), direction (0,0,1) and parameters 0 and 7 give the segment from (1,0,0)
        // to (1,0,7).
        Point3 a{}, b{};
        for (int k = 0; k < 3; ++k) {
            a[k] = (*o)[k] + t->first * (*d)[k];
            b[k] = (*o)[k] + t->second * (*d)[k];
        }
        segments.emplace_back(a, b);
    }
    if (segments.size() < 3) return std::nullopt;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& end = segments[i].second;
        // The modulo pairs the last segment with the first, so the closing joint is tested like
        // the others. The curves must therefore be stored in running order and direction.
        const auto& next = segments[(i + 1) % segments.size()].first;
        // Written as a negated "within tolerance" so that a distance that is not a number also
        // fails.
        if (!(std::hypot(end[0] - next[0], end[1] - next[1], end[2] - next[2]) <= 1e-6)) return std::nullopt;
    }
    CutLoop box{kInf, kInf, kInf, -kInf, -kInf, -kInf};
    for (const auto& [a, b] : segments)
        for (const auto& p : {a, b})
            for (int k = 0; k < 3; ++k) {
                box[k] = std::min(box[k], p[k]);
                box[k + 3] = std::max(box[k + 3], p[k]);
            }
    // Index 1 and 4 are the y bounds, which may differ by at most 1e-6; z (2, 5) and x (0, 3) must
    // have a real extent.
    if (!(box[4] - box[1] <= 1e-6) || !(box[2] < box[5]) || !(box[0] < box[3])) return std::nullopt;
    return box;
}

// Applies when the loop list exists and is empty; a missing list or one with entries gives
// nothing, so a symbol never yields both a loop and a solid from the same graph. The points of all
// cut geometries are appended in order, without removing repeats.
std::optional<std::vector<Point3>> cut_solid_vertices(const ObjectGraph& graph, const FaceMesher& mesher) {
    if (graph.objects.empty() || !graph.objects.front().value.as_obj()) return std::nullopt;
    const auto* loops = member(graph.objects.front(), "m_pCutLoops");
    if (!loops || !loops->as_list() || !loops->as_list()->empty()) return std::nullopt;
    const auto* geoms = member(graph.objects.front(), "m_complexCutGeoms");
    if (!geoms || !geoms->as_list() || geoms->as_list()->empty()) return std::nullopt;
    auto geometries = cut_geometry_points(graph, *geoms, mesher);
    if (!geometries) return std::nullopt;
    std::vector<Point3> out;
    for (auto& points : *geometries) out.insert(out.end(), points.begin(), points.end());
    if (out.empty()) return std::nullopt;
    return out;
}

std::expected<InstanceCuts, Error> instance_cuts_and_symbols(RevitFile& file, const Ids& instances, const RecordWalk& walk,
                                                             const FaceMesher& mesher) {
    InstanceCuts out;
    if (instances.empty()) return out;
    std::map<std::uint64_t, CutLoop> symbol_loops;
    Ids without_loops;
    std::map<std::uint64_t, CutSolidSize> symbol_solids;
    // Serves both walks. Symbol records fill the local symbol maps and return early; instance
    // records write straight to the result. Assignment happens on a successful read, so a later
    // record of the same id replaces a value but does not erase one it cannot supply.
    auto visit = [&](Record r) {
        if (!r.graph) return;
        const auto& g = *r.graph;
        const std::uint64_t id = r.element_id;
        if (r.class_name == "FamilySymbol") {
            if (g.objects.empty() || !g.objects.front().value.as_obj()) return;
            const auto* loops = member(g.objects.front(), "m_pCutLoops");
            const auto* l = loops ? loops->as_list() : nullptr;
            if (!l) return;
            // A symbol with two or more loops is neither reduced to a box nor counted as loopless.
            if (l->size() == 1) {
                if (const auto loop = cut_loop(g)) symbol_loops[id] = *loop;
            } else if (l->empty()) {
                // Noted before the solid is tried, so a symbol without loops counts as loopless
                // even when its solid cannot be read.
                without_loops.insert(id);
                if (const auto v = cut_solid_vertices(g, mesher))
                    if (const auto size = solid_size(*v)) symbol_solids[id] = *size;
            }
            return;
        }
        if (!instances.contains(id)) return;
        // Transform and symbol are read independently: an unreadable placement does not cost the
        // instance its symbol.
        if (const auto info = first_of_class(g, "InstanceInfo")) {
            if (const auto t = transform_of(g.objects[*info].value)) out.transforms[id] = *t;
            if (const auto s = non_negative(identifier(member(g.objects[*info], "m_symbolId"))))
                out.symbols[id] = static_cast<std::uint64_t>(*s);
        }
        // A negative first id means no host here: with -1 in the first object and 42 in a later
        // one nothing is stored, while instance_hosts would give 42.
        if (const auto host = first_host(g, false); host && *host >= 0) out.hosts[id] = static_cast<std::uint64_t>(*host);
        if (r.class_name == "FamilyInstance" && !g.objects.empty() && g.objects.front().value.as_obj()) {
            const auto* x = member(g.objects.front(), "m_flippedX");
            const auto* y = member(g.objects.front(), "m_flippedY");
            // Both flags must be readable; one alone is not stored.
            if (x && x->as_bool() && y && y->as_bool()) out.flips[id] = {*x->as_bool(), *y->as_bool()};
        }
    };
    // Only the symbols that the instances name are of use, and a file holds
    // many more (a project's every door and window type, each with its
    // geometry): the instances are read first, then the symbols they name.
    // What the two walks give is what one walk over both would.
    auto options = walk_options(instances);
    options.source_label = "native_opening";
    if (auto walked = walk(file, options, visit); !walked) return std::unexpected(std::move(walked.error()));
    Ids named;
    // Ids that are also in instances were already read by the first walk.
    for (const auto& [id, symbol] : out.symbols)
        if (!instances.contains(symbol)) named.insert(symbol);
    if (!named.empty()) {
        auto symbols = walk_options(std::move(named));
        symbols.source_label = "native_opening";
        if (auto walked = walk(file, symbols, [&](Record r) {
                if (r.class_name == "FamilySymbol") visit(std::move(r));
            });
            !walked)
            return std::unexpected(std::move(walked.error()));
    }
    // Symbols may be shared: if instances 10 and 11 both name symbol 50, each gets its own copy of
    // that symbol's findings. An instance can be in loopless and in cut_solids at once.
    for (const auto& [id, symbol] : out.symbols) {
        if (without_loops.contains(symbol)) out.loopless.insert(id);
        if (const auto it = symbol_loops.find(symbol); it != symbol_loops.end()) out.cut_loops[id] = it->second;
        if (const auto it = symbol_solids.find(symbol); it != symbol_solids.end()) out.cut_solids[id] = it->second;
    }
    return out;
}

// Takes the first host id that is not negative among the objects of a record; instances without
// one are absent from the result.
std::expected<std::map<std::uint64_t, std::uint64_t>, Error> instance_hosts(RevitFile& file, const Ids& instances,
                                                                            const RecordWalk& walk) {
    std::map<std::uint64_t, std::uint64_t> out;
    if (instances.empty()) return out;
    auto walked = walk(file, walk_options(instances), [&](Record r) {
        if (!r.graph || !instances.contains(r.element_id)) return;
        if (const auto host = first_host(*r.graph, true)) out[r.element_id] = static_cast<std::uint64_t>(*host);
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    return out;
}

// Here the instance's host id is expected to name a sketch plane, whose "GeomOnPlaneRef" in turn
// names the element that carries the face. An instance is reported when its plane and its symbol's
// solid both resolve, in ascending instance id.
std::expected<std::vector<HostedCut>, Error> face_hosted_cuts(RevitFile& file, const Ids& instances, const RecordWalk& walk,
                                                              const FaceMesher& mesher) {
    std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> placements;  // instance -> (sketch plane, symbol)
    auto walked = walk(file, walk_options(instances, {2023, 2027}), [&](Record r) {
        if (!r.graph || r.graph->objects.empty()) return;
        const auto& g = *r.graph;
        std::optional<std::uint64_t> host;
        if (g.objects.front().value.as_obj())
            if (const auto* h = member(g.objects.front(), "m_hostId")) host = native_json::element_id(*h);
        std::optional<std::uint64_t> symbol;
        for (const auto& o : g.objects)
            if (o.class_name == "InstanceInfo" && o.value.as_obj()) {
                if (const auto* s = member(o, "m_symbolId")) symbol = native_json::element_id(*s);
                // The first "InstanceInfo" decides, even when its symbol id does not read.
                break;
            }
        if (host && symbol) placements[r.element_id] = {*host, *symbol};
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    std::vector<HostedCut> out;
    if (placements.empty()) return out;
    // Planes and symbols go into one set so that a single walk reads both; the class name then
    // tells them apart.
    Ids wanted;
    for (const auto& [id, p] : placements) {
        wanted.insert(p.first);
        wanted.insert(p.second);
    }
    std::map<std::uint64_t, std::uint64_t> plane_elements;
    std::map<std::uint64_t, std::vector<Point3>> symbol_vertices;
    walked = walk(file, walk_options(wanted, {2023, 2027}), [&](Record r) {
        if (!r.graph || !r.class_name) return;
        if (*r.class_name == "FamilySymbol") {
            if (auto v = cut_solid_vertices(*r.graph, mesher)) symbol_vertices[r.element_id] = std::move(*v);
        } else if (*r.class_name == "SketchPlane") {
            const auto ref = first_of_class(*r.graph, "GeomOnPlaneRef");
            if (!ref) return;
            if (const auto* e = r.graph->objects[*ref].value.pointer("/m_geomRef/m_elemId"))
                if (const auto id = native_json::element_id(*e)) plane_elements[r.element_id] = *id;
        }
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    for (const auto& [id, p] : placements) {
        const auto plane = plane_elements.find(p.first);
        const auto symbol = symbol_vertices.find(p.second);
        if (plane == plane_elements.end() || symbol == symbol_vertices.end()) continue;
        out.push_back(HostedCut{symbol->second, id, plane->second});
    }
    return out;
}

// Measures the x range of the qualifying lines in each record of a symbol. An empty optional in
// widths marks a symbol whose records disagree, and such symbols are dropped at the end.
std::expected<std::map<std::uint64_t, double>, Error> symbol_wire_widths(RevitFile& file, const Ids& symbols,
                                                                          const RecordWalk& walk) {
    std::map<std::uint64_t, std::optional<double>> widths;
    auto options = walk_options(symbols, {2023, 2027});
    options.channels = {103};
    auto walked = walk(file, options, [&](Record r) {
        if (!r.graph) return;
        const auto& g = *r.graph;
        // One reference to a component or an instance rules out the whole record, not just that
        // object.
        if (has_class(g, "GComponentRef") || has_class(g, "GInstance")) return;
        double lo = kInf, hi = -kInf;
        for (const auto& o : g.objects) {
            if (o.class_name != "GLine" || !o.value.as_obj()) continue;
            const auto* category = o.value.pointer("/m_GInfo/m_categoryId/m_id/m_id64");
            if (!category || !category->as_i64() || *category->as_i64() != -1) continue;
            const auto flags = unsigned_integer(o.value.pointer("/m_GInfo/m_flags"));
            // The mask covers bits 5 to 8, which must all be clear: flags 0x1F pass, 0x20 does
            // not. Unreadable flags also exclude the line.
            if (!flags || (*flags & 0x1E0) != 0) continue;
            const auto origin = triple(o.value.get("m_origin"));
            const auto dir = triple(o.value.get("m_dirVec"));
            const auto t = point2(o.value.get("m_endParams"));
            if (!origin || !dir || !t) continue;
            for (const double param : {t->first, t->second}) {
                // Origin x 1, direction x 1 and parameters 0 and 3 give x values 1 and 4, a width
                // of 3. Both ends are taken since the parameters may come in either order.
                const double x = (*origin)[0] + (*dir)[0] * param;
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
        // Leaves out records without a qualifying line and those whose lines all sit at one x.
        if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi)) return;
        const double width = hi - lo;
        const auto [it, fresh] = widths.try_emplace(r.element_id, width);
        // Later widths are compared with the first one. After 3.0 and 3.5 the entry is emptied and
        // stays so, since a further 3.0 finds the key present and does not refill it.
        if (!fresh && it->second && std::abs(*it->second - width) > 1e-6) it->second.reset();
    });
    if (!walked) return std::unexpected(std::move(walked.error()));
    std::map<std::uint64_t, double> out;
    for (const auto& [id, w] : widths)
        if (w) out.emplace(id, *w);
    return out;
}

}  // namespace rvt::research::native_symbol_cuts
