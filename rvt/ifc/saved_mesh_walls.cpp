// What the saved-mesh pass knows of walls before their graphics are read:
// the basic walls opened only by the curtain walls embedded in them, whose
// bodies the saved mesh replaces, and the boxes of every wall's openings,
// with which the wall measure tells the openings' faces from its sides.

#include <cmath>
#include <set>

#include "rvt/basic_file_info.hpp"
#include "rvt/ifc/saved_mesh_pass.hpp"
#include "rvt/research/native_wall_cuts.hpp"

namespace rvt::ifc::saved_meshes {

namespace {

using entities::Element;
using entities::IfcEntity;
using entities::Property;
namespace cuts = research::native_wall_cuts;

std::optional<std::uint64_t> id_of(const Element& e) { return e.tag ? tag_element_id(*e.tag) : std::nullopt; }

bool has_property(const Element& e, std::string_view name) {
    return e.property_set && std::any_of(e.property_set->properties.begin(), e.property_set->properties.end(),
                                         [&](const Property& p) { return p.name == name; });
}

// The first text property of that name decides: one of another kind is passed over, and a later
// one of the same name is never looked at.
bool text_is(const Element& e, std::string_view name, std::string_view text) {
    if (!e.property_set) return false;
    for (const auto& p : e.property_set->properties)
        if (p.name == name && p.value.kind == entities::PropertyValue::Kind::Text) return p.value.text == text;
    return false;
}

std::optional<std::uint32_t> release_year(RevitFile& file) {
    const auto bytes = file.read_stream("BasicFileInfo");
    if (!bytes) return std::nullopt;
    const auto info = BasicFileInfo::from_bytes(*bytes);
    if (!info) return std::nullopt;
    return info->release_year;
}

// The host index of the openings of every kind.
std::optional<EntityIndex> opening_host(const IfcEntity& entity) {
    // A WallCutOpening is not among these kinds and gives nothing here: find_embedded_walls takes
    // it up before it asks this, since that opening's tag can be matched with a curtain wall.
    return std::visit(
        [](const auto& v) -> std::optional<EntityIndex> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, entities::VoidOpening> || std::is_same_v<T, entities::NumberedOpening> ||
                          std::is_same_v<T, entities::WallProfileOpening> ||
                          std::is_same_v<T, entities::LayeredWallOpening> ||
                          std::is_same_v<T, entities::WallProfilePocket>)
                return v.host;
            return std::nullopt;
        },
        entity.value);
}

// An opening box from its corners in the element's axes at (x, y) turned by
// the angle; none unless every value is finite.
std::optional<OpeningBox> placed_box(const std::array<entities::Point2, 4>& corners, double x, double y, double angle,
                                     double bottom, double top) {
    // Entries 0 to 7 are the four corners as x, y pairs in the order given, 8 is the bottom and 9
    // the top. The turn comes before the shift: corner (1, 0) at (10, 20) turned by 90 degrees
    // lands on (10, 21).
    const double c = std::cos(angle), n = std::sin(angle);
    OpeningBox box{};
    for (int k = 0; k < 4; ++k) {
        const auto [u, v] = corners[k];
        box[2 * k] = x + u * c - v * n;
        box[2 * k + 1] = y + u * n + v * c;
    }
    box[8] = bottom;
    box[9] = top;
    for (const double v : box)
        if (!std::isfinite(v)) return std::nullopt;
    return box;
}

// The sine of the doubled angle is zero at every quarter turn, so parallel and perpendicular both
// pass: 90 degrees gives sin 180 = 0, 45 degrees gives 1. A NaN angle fails the comparison.
bool square_to(double angle) { return std::abs(std::sin(2 * angle)) <= 1e-6; }

// The box of a wall-cut opening whose profile is a rectangle along its host.
std::optional<OpeningBox> cut_box(const entities::WallCutOpening& o, const Element& host) {
    if (o.outline.size() != 4) return std::nullopt;
    double ulo = INFINITY, uhi = -INFINITY, hlo = INFINITY, hhi = -INFINITY;
    for (const auto& p : o.outline) {
        ulo = std::min(ulo, p.x);
        uhi = std::max(uhi, p.x);
        hlo = std::min(hlo, p.y);
        hhi = std::max(hhi, p.y);
    }
    if (!(uhi - ulo > 1e-6) || !(hhi - hlo > 1e-6)) return std::nullopt;
    // Each point must lie on a corner of the extents, and all four corners must be taken. Points
    // (0, 0), (3, 0), (3, 0), (0, 2) pass the side tests but fill only three entries, so the shape
    // is refused.
    std::set<std::pair<bool, bool>> corners;
    for (const auto& p : o.outline) {
        const bool low_u = std::abs(p.x - ulo) <= 1e-6, high_u = std::abs(p.x - uhi) <= 1e-6;
        const bool low_h = std::abs(p.y - hlo) <= 1e-6, high_h = std::abs(p.y - hhi) <= 1e-6;
        if (!(low_u || high_u) || !(low_h || high_h)) return std::nullopt;
        corners.insert({high_u, high_h});
    }
    if (corners.size() != 4) return std::nullopt;
    // The offset marks the middle of the cut's depth: offset 0.5 and depth 1 span 0 to 1 across
    // the wall. The host must have a location, which find_wall_openings checks before it calls.
    const double vlo = o.offset - o.depth / 2, vhi = o.offset + o.depth / 2;
    const auto& at = *host.location;
    return placed_box({{{ulo, vlo}, {uhi, vlo}, {uhi, vhi}, {ulo, vhi}}}, at.x, at.y, host.rotation.value_or(0.0) + o.angle,
                      at.z + hlo, at.z + hhi);
}

}  // namespace

// Works by exclusion: walls that could qualify are gathered first and their cut steps read in one
// go; then a wall drops out if no curtain wall is among its cutters or if it has an opening those
// cutters do not explain. An early return adds no wall.
void find_embedded_walls(SavedMeshPassState& state, RevitFile& file, const research::native_graph_reads::RecordWalk& walk) {
    const auto& entities = state.entities;
    const auto year = release_year(file);
    if (!year || *year < 2024 || *year > 2027) return;
    std::set<std::uint64_t> curtain_walls;
    std::map<std::uint64_t, std::vector<EntityIndex>> by_id;
    for (EntityIndex i = 0; i < entities.size(); ++i) {
        const auto* e = entities[i].as<Element>();
        const auto id = e ? id_of(*e) : std::nullopt;
        if (!id) continue;
        if (e->class_name == "IFCCURTAINWALL") curtain_walls.insert(*id);
        by_id[*id].push_back(i);
    }
    if (curtain_walls.empty()) return;

    std::map<std::uint64_t, EntityIndex> tested;
    for (const auto& [id, list] : by_id) {
        // A wall whose id is shared cannot be tied to one entity, and one that is already a
        // candidate is not taken a second time.
        if (list.size() != 1 || state.candidates.contains(id)) continue;
        const auto& e = *entities[list.front()].as<Element>();
        if (!e.location || !e.profile || e.class_name != "IFCWALL" || has_property(e, "BodyBaseSource")) continue;
        const bool plain = !e.solid && e.property_set;
        const bool stepped = e.solid && text_is(e, "BodyHeightSource", "wall_top_stepped_at_covering_floor");
        if (plain || stepped) tested.emplace(id, list.front());
    }
    cuts::Ids ids;
    for (const auto& [id, index] : tested) ids.insert(id);
    auto steps = cuts::wall_cut_steps(file, ids, walk);
    if (!steps) {
        state.outcome.message = steps.error().text();
        return;
    }

    // Cut openings with a readable id are kept per wall for comparison with its cutters; any other
    // opening or element hosted by the wall puts it in hosting, which rules it out.
    std::map<EntityIndex, std::set<std::uint64_t>> opening_ids;
    std::set<EntityIndex> hosting;
    for (const auto& entity : entities) {
        if (const auto* o = entity.as<entities::WallCutOpening>()) {
            // Without an id the opening cannot be shown to come from a curtain wall, so it counts
            // against its host.
            if (const auto id = tag_element_id(o->tag)) opening_ids[o->host].insert(*id);
            else hosting.insert(o->host);
        } else if (const auto host = opening_host(entity)) {
            hosting.insert(*host);
        } else if (const auto* e = entity.as<Element>(); e && e->host) {
            hosting.insert(*e->host);
        }
    }
    for (const auto& [id, index] : tested) {
        std::set<std::uint64_t> cutters;
        if (const auto it = steps->find(id); it != steps->end())
            for (const auto& step : it->second)
                if (step.kind == cuts::WallCutKind::EmbedWall && curtain_walls.contains(step.instance_id))
                    cutters.insert(step.instance_id);
        if (cutters.empty() || hosting.contains(index)) continue;
        // Every cut opening must carry the id of a cutter: cutters {5, 9} admit openings {5} but
        // not {5, 7}, and a wall with no cut openings passes. std::includes needs both ranges
        // sorted, which std::set provides.
        if (const auto it = opening_ids.find(index);
            it != opening_ids.end() && !std::includes(cutters.begin(), cutters.end(), it->second.begin(), it->second.end()))
            continue;
        state.embedded_walls.emplace(id, index);
    }
    state.outcome.embedded_walls = state.embedded_walls.size();
}

// Fills the boxes from two sources, hosted elements and wall-cut openings, then notes which walls
// have cut steps on record. The walls' entries must exist first, since both loops look up their
// host there.
void find_wall_openings(SavedMeshPassState& state, RevitFile& file, const IfcModel& model,
                        const research::native_graph_reads::RecordWalk& walk) {
    const auto& entities = state.entities;
    // Walls without openings get an entry too, so a missing entry below means that the host is not
    // a wall.
    for (EntityIndex i = 0; i < entities.size(); ++i)
        if (const auto* w = entities[i].as<Element>(); w && (w->class_name == "IFCWALLSTANDARDCASE" || w->class_name == "IFCWALL"))
            state.wall_openings.emplace(i, WallOpenings{{}, w->rotation.value_or(0.0)});

    for (EntityIndex i = 0; i < entities.size(); ++i) {
        const auto* h = entities[i].as<Element>();
        if (!h || !h->host || !h->location || !h->profile || h->profile->profile || h->solid) continue;
        const auto wall = state.wall_openings.find(*h->host);
        const double turn = h->rotation.value_or(0.0);
        if (wall == state.wall_openings.end() || !square_to(turn - wall->second.angle)) continue;
        double width = h->profile->length, depth = h->profile->width, height = h->profile->depth;
        double ox = 0, oy = 0, sill = 0;
        // A recorded cut replaces the element's own plan size and may shift it off centre; its
        // height is the size along the second plan axis, not upwards. Without a z range the sill
        // stays 0 and the profile's depth remains the height.
        if (const auto cut = model.opening_cuts.find(i); cut != model.opening_cuts.end()) {
            width = cut->second.width;
            depth = cut->second.height;
            ox = cut->second.x_offset;
            oy = cut->second.y_offset;
            if (cut->second.z_range_feet) std::tie(sill, height) = *cut->second.z_range_feet;
        }
        const auto [x, y, z] = *h->location;
        const double bottom = z + sill;
        if (auto box = placed_box({{{ox - width / 2, oy - depth / 2},
                                    {ox + width / 2, oy - depth / 2},
                                    {ox + width / 2, oy + depth / 2},
                                    {ox - width / 2, oy + depth / 2}}},
                                  x, y, turn, bottom, bottom + height))
            wall->second.boxes.push_back(*box);
    }

    for (const auto& entity : entities) {
        const auto* o = entity.as<entities::WallCutOpening>();
        // This angle is already relative to the host, so unlike the turn of a hosted element it is
        // tested without subtracting the wall's.
        if (!o || o->recess || !square_to(o->angle)) continue;
        const auto wall = state.wall_openings.find(o->host);
        const auto* host = o->host < entities.size() ? entities[o->host].as<Element>() : nullptr;
        if (wall == state.wall_openings.end() || !host || !host->location) continue;
        if (auto box = cut_box(*o, *host)) wall->second.boxes.push_back(*box);
    }

    // The boxes are complete by here; what follows only serves the read marks, so a failed read
    // keeps the boxes and marks nothing.
    if (state.walls.empty()) return;
    cuts::Ids ids;
    for (const auto& [id, list] : state.walls) ids.insert(id);
    if (!cuts::remember_wall_records(file, ids, walk)) return;
    const auto& memo = cuts::wall_cut_memo(file);
    for (const auto id : ids)
        if (memo.wall_steps.contains(id)) state.read_wall_ids.insert(id);
}

}  // namespace rvt::ifc::saved_meshes
