// Room outlines from the topology of their solids: the edges that border
// the one floor face give the lines and arcs where the walls meet it.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_room_outlines.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_room_boundaries {

namespace {

using Bytes = std::span<const std::byte>;
using UV = std::array<double, 2>;

constexpr double kDirection = 1e-9;
constexpr double kHeight = 0.001;
constexpr double kBand = 4.0;
constexpr std::uint32_t kMaxFaces = 512;
constexpr std::size_t kMaxEdges = 2048;
constexpr std::uint64_t kBlockWindow = 512;
constexpr std::uint64_t kRegionWindow = 262144;
constexpr std::array<std::byte, 4> kBlock{std::byte{0x04}, std::byte{0xC0}, std::byte{0x08}, std::byte{0x00}};
constexpr std::array<std::byte, 4> kFace{std::byte{0x04}, std::byte{0x00}, std::byte{0x08}, std::byte{0x00}};
constexpr std::array<std::byte, 4> kEdge{std::byte{0x04}, std::byte{0x82}, std::byte{0x08}, std::byte{0x00}};

// One edge between faces a and b, with each end given twice: in the uv coordinates of a and in
// those of b. An edge can thus be placed from either face when the other stays unread.
struct Edge {
    std::uint32_t a = 0, b = 0;
    UV start_a{}, start_b{}, end_a{}, end_b{};
};

// Faces by id: absent for a face that stays unread.
using Faces = std::map<std::uint32_t, std::optional<RoomFace>>;

std::optional<std::uint64_t> find_in(Bytes b, std::span<const std::byte> needle, std::uint64_t from, std::uint64_t end) {
    end = std::min<std::uint64_t>(end, b.size());
    if (from >= end) return std::nullopt;
    return partition_element_records::find_subslice_from(b.first(static_cast<std::size_t>(end)), needle, from);
}

// For unit axes at right angles this is the z part of the face normal: 1 or -1 for a level plane,
// 0 for an upright one.
double cross_z(const Vec3& a, const Vec3& b) { return a[0] * b[1] - a[1] * b[0]; }
bool horizontal_plane(const RoomFace& f) { return !f.cylinder && std::abs(std::abs(cross_z(f.x_axis, f.y_axis)) - 1) < kDirection; }
bool vertical_plane(const RoomFace& f) { return !f.cylinder && std::abs(cross_z(f.x_axis, f.y_axis)) < kDirection; }
bool vertical_cylinder(const RoomFace& f) {
    return f.cylinder && std::abs(std::abs(f.cylinder->axis[2]) - 1) < kDirection && std::abs(f.x_axis[2]) < kDirection &&
           std::abs(f.y_axis[2]) < kDirection;
}

// On a cylinder v runs along the axis and u does not change the height, which holds for the
// upright cylinders that solid_outline admits.
double height(const RoomFace& f, const UV& uv) {
    if (f.cylinder) return f.origin[2] + uv[1] * f.cylinder->axis[2];
    return f.origin[2] + uv[0] * f.x_axis[2] + uv[1] * f.y_axis[2];
}
// Meant for plane faces, as the radius of a cylinder does not enter; solid_outline leaves
// cylinders out before calling it.
Vec3 point(const RoomFace& f, const UV& uv) {
    Vec3 p{};
    for (int k = 0; k < 3; ++k) p[k] = f.origin[k] + uv[0] * f.x_axis[k] + uv[1] * f.y_axis[k];
    return p;
}
bool near(const Vec3& p, const Vec3& q) {
    for (int k = 0; k < 3; ++k)
        if (!(std::abs(p[k] - q[k]) <= kHeight)) return false;
    return true;
}

std::optional<UV> uv_at(Bytes b, std::uint64_t pos) {
    const auto u = support::read_le_at<double>(b, pos);
    const auto v = support::read_le_at<double>(b, pos + 8);
    // The negated comparisons refuse NaN as well as huge or infinite values, which a chance marker
    // match in raw bytes can yield.
    if (!u || !v || !(std::abs(*u) <= 1e30) || !(std::abs(*v) <= 1e30)) return std::nullopt;
    return UV{*u, *v};
}

struct Topology {
    Faces faces;
    std::vector<Edge> edges;
};

// The faces and edges of the solid at s, when they read whole.
std::optional<Topology> topology_at(Bytes b, std::uint64_t s) {
    const auto f = solid_faces_start(b, s);
    if (!f) return std::nullopt;
    const auto block = find_in(b, kBlock, *f, *f + kBlockWindow);
    if (!block) return std::nullopt;
    const auto n = support::read_le_at<std::uint32_t>(b, *block + 4);
    if (!n || *n < 1 || *n > kMaxFaces || support::read_le_at<std::uint32_t>(b, *block + 8) != 4u) return std::nullopt;
    // The face count n sets where the records begin: 6 bytes per face are skipped after the
    // 12-byte head, so n = 6 starts the search 48 bytes past the block marker.
    const std::uint64_t region_start = *block + 12 + 6ull * *n;
    const std::uint64_t region_end = std::min<std::uint64_t>(*f + kRegionWindow, b.size());
    if (region_start >= region_end) return std::nullopt;

    Topology t;
    std::optional<std::uint64_t> first_face;
    // Face ids run from 4 to n + 3, so 4 to 9 for six faces, each once. A bad or repeated id
    // leaves the loop early, the map stays short of n, and the solid is refused.
    for (std::uint64_t from = region_start; t.faces.size() < *n;) {
        const auto h = find_in(b, kFace, from, region_end);
        if (!h) break;
        from = *h + 4;
        const auto high = support::read_le_at<std::uint32_t>(b, *h + 4);
        std::optional<std::uint32_t> id;
        bool read = false;
        // There are two id layouts. A zero word followed by a 32-bit id marks a face that face_at
        // tries to read; the other form holds a 16-bit id and keeps the face as known but unread.
        // Other hits are passed over.
        if (high == 0u) {
            id = support::read_le_at<std::uint32_t>(b, *h + 8);
            read = true;
        } else if (high && support::read_le_at<std::uint16_t>(b, *h + 8) == 0x0546u) {
            if (const auto low = support::read_le_at<std::uint16_t>(b, *h + 10)) id = *low;
        }
        if (!id) continue;
        if (!first_face) first_face = *h;
        if (*id < 4 || *id > *n + 3 || t.faces.contains(*id)) break;
        t.faces.emplace(*id, read ? face_at(b, *h) : std::nullopt);
    }
    if (t.faces.size() < *n || !first_face) return std::nullopt;

    for (std::uint64_t from = region_start;;) {
        // Edge records are looked for between the region start and the first face hit, so the face
        // loop must run first; it also supplies the ids checked below.
        const auto h = find_in(b, kEdge, from, *first_face);
        if (!h) break;
        from = *h + 4;
        const auto a = support::read_le_at<std::uint32_t>(b, *h + 4);
        const auto c = support::read_le_at<std::uint32_t>(b, *h + 8);
        const auto sa = uv_at(b, *h + 32), sb = uv_at(b, *h + 48), ea = uv_at(b, *h + 64), eb = uv_at(b, *h + 80);
        // One edge that does not read or names an unknown face discards the solid, as an outline
        // with a gap would be wrong. The test also keeps the at() in face_of from throwing.
        if (!a || !c || !sa || !sb || !ea || !eb || !t.faces.contains(*a) || !t.faces.contains(*c)) return std::nullopt;
        if (t.edges.size() >= kMaxEdges) return std::nullopt;
        t.edges.push_back({*a, *c, *sa, *sb, *ea, *eb});
    }
    if (t.edges.empty()) return std::nullopt;
    return t;
}

const std::optional<RoomFace>& face_of(const Topology& t, std::uint32_t id) { return t.faces.at(id); }

// The solid's outline at the floor z0, or none.
std::optional<PlanProfile> solid_outline(const Topology& t, const RecordBox& box) {
    const double z0 = box[2];
    for (const auto& [id, f] : t.faces)
        if (f && !horizontal_plane(*f) && !vertical_plane(*f) && !vertical_cylinder(*f)) return std::nullopt;
    for (const auto& e : t.edges) {
        const auto& fa = face_of(t, e.a);
        const auto& fb = face_of(t, e.b);
        if (!fa || !fb || fa->cylinder || fb->cylinder) continue;
        // Both faces must place each end at the same point, which checks the decoded planes
        // against each other. Cylinders and unread faces take no part.
        if (!near(point(*fa, e.start_a), point(*fb, e.start_b)) || !near(point(*fa, e.end_a), point(*fb, e.end_b)))
            return std::nullopt;
    }

    // Heights of the edge ends around each face, measured on the neighbouring face where that was
    // read and otherwise on the face itself. This is how an unread face gets its heights. unplaced
    // counts the edges where neither side was read.
    std::map<std::uint32_t, std::vector<double>> edge_heights;
    std::map<std::uint32_t, std::uint64_t> unplaced;
    for (const auto& e : t.edges) {
        const std::array<std::pair<std::uint32_t, std::uint32_t>, 2> sides{{{e.a, e.b}, {e.b, e.a}}};
        for (const auto& [self, other] : sides) {
            const auto& o = face_of(t, other);
            const auto& me = face_of(t, self);
            // Picks the uv pair stored for the other face; an edge with the same face on both
            // sides takes the b pair.
            const bool other_is_a = other == e.a && self != e.a;
            if (o) {
                const UV& s = other_is_a ? e.start_a : e.start_b;
                const UV& en = other_is_a ? e.end_a : e.end_b;
                edge_heights[self].push_back(height(*o, s));
                edge_heights[self].push_back(height(*o, en));
            } else if (me) {
                const UV& s = self == e.a ? e.start_a : e.start_b;
                const UV& en = self == e.a ? e.end_a : e.end_b;
                edge_heights[self].push_back(height(*me, s));
                edge_heights[self].push_back(height(*me, en));
            } else {
                ++unplaced[self];
            }
        }
    }
    for (const auto& [id, f] : t.faces) {
        if (f) continue;
        const auto heights = edge_heights.find(id);
        if (heights == edge_heights.end() || unplaced.contains(id)) return std::nullopt;
        const auto [lo, hi] = std::minmax_element(heights->second.begin(), heights->second.end());
        // An unread face is accepted when its edge ends share one height within tolerance, so that
        // it can be taken as level.
        if (!(*hi - *lo <= kHeight)) return std::nullopt;
    }

    std::optional<std::uint32_t> floor;
    for (const auto& [id, heights] : edge_heights) {
        if (unplaced.contains(id)) continue;
        const auto& f = face_of(t, id);
        if (f && !horizontal_plane(*f)) continue;
        // The floor is the face whose edge ends all lie at z0; two such faces leave the choice
        // open and give no outline.
        if (!std::all_of(heights.begin(), heights.end(), [&](double h) { return std::abs(h - z0) <= kHeight; })) continue;
        if (floor) return std::nullopt;
        floor = id;
    }
    if (!floor) return std::nullopt;

    // With z0 at 10, heights up to 10.001 or from 14 up pass and 12 fails. An edge end in between
    // would mean that the walls change shortly above the floor, so the floor outline would not
    // hold there.
    auto in_band = [&](double h) { return h <= z0 + kHeight || h >= z0 + kBand; };
    for (const auto& [id, f] : t.faces) {
        if (!f) {
            const auto heights = edge_heights.find(id);
            if (heights != edge_heights.end() && !std::all_of(heights->second.begin(), heights->second.end(), in_band))
                return std::nullopt;
            continue;
        }
        for (const auto& e : t.edges)
            for (const bool as_a : {true, false}) {
                if ((as_a ? e.a : e.b) != id) continue;
                if (!in_band(height(*f, as_a ? e.start_a : e.start_b)) || !in_band(height(*f, as_a ? e.end_a : e.end_b)))
                    return std::nullopt;
            }
    }

    std::vector<PlanEdge> segments;
    for (const auto& e : t.edges) {
        if (e.a != *floor && e.b != *floor) continue;
        const bool wall_is_a = e.a != *floor;
        const auto& w = face_of(t, wall_is_a ? e.a : e.b);
        if (!w || horizontal_plane(*w)) return std::nullopt;
        if (w->cylinder) {
            // The arc comes from the whole cylinder face and not from the edge's uv ends, so the
            // face's lower end must sit on the floor. The axis may point down, hence the smaller
            // of the two ends.
            const double bottom = std::fmin(w->origin[2] + w->cylinder->axis[2] * w->v_start, w->origin[2] + w->cylinder->axis[2] * w->v_end);
            if (!vertical_cylinder(*w) || !(std::abs(bottom - z0) <= kHeight)) return std::nullopt;
            const auto arc = w->arc_segments();
            if (!arc) return std::nullopt;
            segments.insert(segments.end(), arc->begin(), arc->end());
        } else {
            const UV& s = wall_is_a ? e.start_a : e.start_b;
            const UV& en = wall_is_a ? e.end_a : e.end_b;
            if (!(std::abs(height(*w, s) - z0) <= kHeight) || !(std::abs(height(*w, en) - z0) <= kHeight)) return std::nullopt;
            const auto p = point(*w, s);
            const auto q = point(*w, en);
            segments.push_back({p[0], p[1], q[0], q[1]});
        }
        if (segments.size() > kMaxEdges) return std::nullopt;
    }
    // Ends computed from different faces can differ by rounding; they are joined first so that the
    // line builder can close the loop.
    snap_ends_within(segments, 1e-4);
    std::vector<element_record_plan_profiles::Line2> lines;
    for (const auto& s : segments) lines.push_back({{s[0], s[1]}, {s[2], s[3]}});
    auto profile = element_record_plan_profiles::plan_profile_from_lines(lines);
    if (!profile || !profile->pieces.empty() || crosses(segments)) return std::nullopt;
    return profile_on_box(std::move(*profile), box, 0);
}

}  // namespace

std::optional<std::pair<PlanProfile, std::vector<std::uint64_t>>> edge_outline_of_solids_at(Bytes bytes,
                                                                                           std::span<const std::uint64_t> solids,
                                                                                           const RecordBox& box, bool keep) {
    std::optional<PlanProfile> candidate;
    std::vector<std::uint64_t> positions;
    // Solids that give no outline are passed over, but those that give one must agree exactly; a
    // single disagreement returns nothing. positions lists the agreeing solids when keep is set
    // and stays empty otherwise.
    for (const auto s : solids) {
        const auto topology = topology_at(bytes, s);
        if (!topology) continue;
        auto outline = solid_outline(*topology, box);
        if (!outline) continue;
        if (candidate && !(*candidate == *outline)) return std::nullopt;
        if (!candidate) candidate = std::move(outline);
        if (keep) positions.push_back(s);
    }
    if (!candidate) return std::nullopt;
    return std::pair{std::move(*candidate), std::move(positions)};
}

}  // namespace rvt::research::partition_room_boundaries
