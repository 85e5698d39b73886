// Where the ends of straight walls lie once the faces of their joined walls
// trim them.

#include <cmath>

#include "rvt/research/native_walls.hpp"

namespace rvt::research::native_walls {

namespace {

constexpr double kAgree = 1e-4;

struct Axis {
    double x0 = 0, y0 = 0, ux = 0, uy = 0, length = 0;
};

Axis axis_of(const Line& l) {
    const double len = std::hypot(l[2] - l[0], l[3] - l[1]);
    return {l[0], l[1], (l[2] - l[0]) / len, (l[3] - l[1]) / len, len};
}

// Where the line of the tested wall crosses the face lines of a joined wall.
std::vector<double> face_crossings(const NativeWall& tested, const std::map<std::uint64_t, NativeWall>& walls,
                                   std::uint64_t joined) {
    std::vector<double> out;
    const auto it = walls.find(joined);
    if (it == walls.end() || !it->second.face_offset_range) return out;
    const Axis j = axis_of(it->second.line);
    const Axis s = axis_of(tested.line);
    const double den = j.uy * s.ux - j.ux * s.uy;
    // Nearly parallel lines have no usable crossing, and dividing by den would give huge
    // positions.
    if (!(std::abs(den) >= 1e-9)) return out;
    for (const double c : {it->second.face_offset_range->first, it->second.face_offset_range->second}) {
        // For a tested wall from (0, 0) to (10, 0) and a joined one from (10, 0) to (10, 5) with
        // offsets -0.5 and 0.5, the crossings lie at 10.5 and 9.5.
        const double fx = j.x0 - c * j.uy, fy = j.y0 + c * j.ux;
        out.push_back((j.uy * (fx - s.x0) - j.ux * (fy - s.y0)) / den);
    }
    return out;
}

}  // namespace

TrimmedEnd trimmed_end(std::uint64_t wall, const NativeWall& record, const std::map<std::uint64_t, NativeWall>& walls,
                       const EndJoinMap& end_joins, const std::array<std::optional<double>, 2>& reaches, int end) {
    const double length = axis_of(record.line).length;
    const double c = end == 0 ? 0.0 : length;
    const double f = end == 0 ? length : 0.0;
    const auto& r = reaches[end == 0 ? 0 : 1];
    // Reaches point outward, so on a line of length 10 a reach of 0.5 means position -0.5 at end 0
    // and 10.5 at end 1.
    const std::optional<double> g = r ? std::optional(end == 0 ? c - *r : c + *r) : std::nullopt;
    const auto joined = end_joins.find({wall, end});
    if (joined == end_joins.end()) {
        if (r) return {std::abs(*r) <= kAgree, c};
        return {record.step_partners.empty(), c};
    }
    std::optional<double> p;
    bool exposed = false;
    // The first exposed wall that was read decides, by its crossing farthest from the opposite end
    // f: 10.5 in the example above. If it yields no crossing, the joined walls are not tried
    // instead.
    for (const auto id : record.exposed_faces[end == 0 ? 0 : 1]) {
        if (id < 0 || !walls.contains(static_cast<std::uint64_t>(id))) continue;
        exposed = true;
        for (const double t : face_crossings(record, walls, static_cast<std::uint64_t>(id)))
            if (!p || std::abs(t - f) >= std::abs(*p - f)) p = t;
        break;
    }
    // Without an exposed wall, the crossing nearest to the opposite end wins among all joined
    // walls, which is the shortest trim: 9.5 in the same example.
    if (!exposed)
        for (const auto id : joined->second)
            for (const double t : face_crossings(record, walls, id))
                if (!p || std::abs(t - f) < std::abs(*p - f)) p = t;
    if (!p || !g) return {false, c};
    return {std::abs(*p - *g) <= kAgree, *p};
}

}  // namespace rvt::research::native_walls
