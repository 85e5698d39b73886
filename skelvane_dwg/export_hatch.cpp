// Hatches: the pattern, its lines, and the boundary loops classified as
// outer loops or islands by how deeply they nest.

#include <algorithm>

#include "skelvane_dwg/export_convert.hpp"
#include "support/text.hpp"

namespace skelvane_dwg::export_ {

namespace {

// Nesting compares loops in pairs, so the work grows with the square of the loop count and with
// the number of points; above either limit nesting_depths returns zeros instead.
constexpr std::size_t kMaxNestedLoops = 1000;
constexpr std::size_t kMaxNestedPoints = 1000000;

// Keeps a hatch made of lines from being named "_" or from sharing the name of the solid fill: a
// symbol name of "Solid" becomes "ORRIN_Solid".
std::string pattern_name(std::string_view raw) {
    std::string name = exchange::symbol_name(raw);
    if (name == "_") return "ORRIN";
    if (support::text::equals_ignore_ascii_case(name, "solid")) return "ORRIN_" + name;
    return name;
}

struct Bounds2 {
    double min_x, min_y, max_x, max_y;
};

// The box starts from the first point, so the loop must not be empty; nesting_depths checks that
// before calling.
Bounds2 bounds_of(const exchange::PlanLoop& loop) {
    Bounds2 b{loop[0][0], loop[0][1], loop[0][0], loop[0][1]};
    for (const auto& p : loop) {
        b.min_x = std::min(b.min_x, p[0]);
        b.max_x = std::max(b.max_x, p[0]);
        b.min_y = std::min(b.min_y, p[1]);
        b.max_y = std::max(b.max_y, p[1]);
    }
    return b;
}

// Even-odd rule with a ray towards +x.
bool contains(const exchange::PlanLoop& loop, const exchange::Point2& p) {
    bool inside = false;
    const exchange::Point2* prev = &loop.back();
    for (const auto& cur : loop) {
        // The strict comparison on both ends counts a vertex lying on the ray for only one of its
        // two edges, and skips horizontal edges, so the division below never has a zero divisor.
        // For the square (0,0) (4,0) (4,4) (0,4) and the point (1,1), only the right edge crosses
        // at x = 4 > 1, giving one flip and a result of inside.
        if (((*prev)[1] > p[1]) != (cur[1] > p[1])) {
            const double x = (*prev)[0] + (cur[0] - (*prev)[0]) * (p[1] - (*prev)[1]) / (cur[1] - (*prev)[1]);
            if (p[0] < x) inside = !inside;
        }
        prev = &cur;
    }
    return inside;
}

// The number of other loops holding each loop's first point; all 0 when the
// hatch is too large to compare every pair.
std::vector<std::size_t> nesting_depths(const std::vector<exchange::PlanLoop>& loops) {
    std::vector<std::size_t> depth(loops.size(), 0);
    std::size_t points = 0;
    for (const auto& l : loops) points += l.size();
    if (loops.size() > kMaxNestedLoops || points > kMaxNestedPoints) return depth;
    std::vector<Bounds2> boxes;
    boxes.reserve(loops.size());
    // An empty loop gets an inverted box as a filler, which keeps boxes and loops on the same
    // indices.
    for (const auto& l : loops) boxes.push_back(l.empty() ? Bounds2{1, 1, 0, 0} : bounds_of(l));
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (loops[i].empty()) continue;
        const auto& p = loops[i][0];
        for (std::size_t j = 0; j < loops.size(); ++j) {
            if (j == i || loops[j].empty()) continue;
            const Bounds2& b = boxes[j];
            // The box test rejects most distant pairs cheaply before contains walks every edge of
            // the loop.
            if (p[0] < b.min_x || p[0] > b.max_x || p[1] < b.min_y || p[1] > b.max_y) continue;
            if (contains(loops[j], p)) ++depth[i];
        }
    }
    return depth;
}

}  // namespace

plotwerk::Hatch convert_hatch(const exchange::Hatch& h) {
    plotwerk::Hatch out;
    if (h.solid) {
        out = plotwerk::Hatch::solid();
    } else {
        plotwerk::HatchPattern pattern;
        pattern.name = pattern_name(h.pattern);
        for (const auto& line : h.lines) {
            plotwerk::HatchPatternLine l;
            l.angle = line.angle * kDegrees;
            l.base_point = {line.origin[0], line.origin[1]};
            l.offset = {line.offset[0], line.offset[1]};
            l.dash_lengths = line.dashes;
            pattern.lines.push_back(std::move(l));
        }
        out = plotwerk::Hatch::with_pattern(std::move(pattern));
        out.pattern_type = 2;
        // Each line above already carries its own angle and offset, so the pattern as a whole must
        // add no turn and no scaling.
        out.pattern_angle = 0;
        out.pattern_scale = 1;
    }
    out.elevation = h.elevation;
    out.normal = {0, 0, 1};
    const auto depth = nesting_depths(h.loops);
    out.boundary_paths.reserve(h.loops.size());
    for (std::size_t i = 0; i < h.loops.size(); ++i) {
        plotwerk::PolylineEdge edge;
        edge.closed = true;
        edge.vertices.reserve(h.loops[i].size());
        for (const auto& p : h.loops[i]) edge.vertices.push_back({p[0], p[1], 0});
        plotwerk::BoundaryPath path;
        // Bit 1 marks an outer loop and is set at even depth. Three loops nested in each other
        // have depths 0, 1 and 2 and get flags 3, 2 and 3. When nesting_depths gave up, every loop
        // has depth 0 and counts as outer.
        path.flags = 2 | (depth[i] % 2 == 0 ? 1u : 0u);
        path.edges.emplace_back(std::move(edge));
        out.boundary_paths.push_back(std::move(path));
    }
    return out;
}

}  // namespace skelvane_dwg::export_
