#pragma once
// Wall ends redrawn to the faces of the walls they join: a wall whose
// elevation profile was edited stops at its join trims, so each end is
// lengthened (or shortened) to the joined walls' faces, in steps where the
// joined walls do not rise to its full height. The index of the walls an end
// may join, the end plan of a stepped wall and the pass that turns that plan
// into a stepped body live here too.
//
// Lengths are in feet; the tolerance is 0.001 throughout. Nothing here writes
// a message: every end left as it was is explained by a word on its wall.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "rvt/ifc/wall_tops.hpp"

namespace rvt::ifc::wall_tops {

// ---- the walls an end may join ------------------------------------------------------

struct PlanPiece {
    Ring outline;  // counter-clockwise, in plan
    double base = 0.0;
    double top = 0.0;
};

struct Followed {
    std::vector<PlanPiece> pieces;  // never empty; the first is the whole plan
    EntityIndex index = 0;
    double base = 0.0;
    double top = 0.0;
    bool top_own = true;  // false when the top is the underside of a covering floor
};
using FollowedMap = std::map<std::uint32_t, Followed>;

struct Unread {
    std::optional<Ring> outline;
    double bottom = 0.0;
    double top = 0.0;
    std::optional<std::uint32_t> tag_id;
    EntityIndex index = 0;
};

// Readable walls by element id; ids that two walls share are left out.
FollowedMap followed_walls(const std::vector<IfcEntity>& entities, const std::set<EntityIndex>& left_out);
// The walls that are not followed, in entity order.
std::vector<Unread> unread_walls(const std::vector<IfcEntity>& entities, const std::set<EntityIndex>& followed);
// A wall stepped at a covering floor as the plain extrusion up to its lowest step.
std::optional<IfcEntity> stepped_whole(const IfcEntity& entity);

struct FaceRange {
    enum class Kind : std::uint8_t { None, NotStanding, Found };
    Kind kind = Kind::None;
    double face = 0.0, low = 0.0, high = 0.0;
};
// Where the outlines that stand across the band [across_low, across_high] of a
// wall running along `axis` (0 x, 1 y) turn a face towards that wall's end.
FaceRange standing(const std::vector<Ring>& outlines, int axis, bool at_start, double across_low, double across_high);

// ---- wall ends --------------------------------------------------------------------

// The walls joined at the two ends of a wall's curve.
struct EndJoinItem {
    std::optional<std::vector<std::uint32_t>> start_ids;
    std::optional<std::vector<std::uint32_t>> end_ids;
    Point2 curve_start;
    Point2 curve_end;
    EntityIndex index = 0;
};

struct Strip {
    double from = 0.0, to = 0.0;  // outwards from the box end
    double top = 0.0;
};
struct End {
    std::vector<Strip> strips;
    std::optional<std::uint32_t> cover_id;
    int axis = 0;
    double length = 0.0;  // how far the box end moves at the base
    double common = 0.0;  // the part of the move the whole height shares
    bool at_start = true;
    bool order_dependent = false;
};
struct WallEnds {
    std::vector<End> ends;
    std::optional<SteppedPlan> plan;
    EntityIndex index = 0;
    bool quarter_turned = false;
};

// Entity index -> the first word that explains an end left alone.
using EndWords = std::map<EntityIndex, const char*>;

std::vector<WallEnds> decide_ends(const std::vector<IfcEntity>& entities, const std::vector<BaseItem>& base_items,
                                  const std::vector<EndJoinItem>& joins, const SlabTops& slab_tops,
                                  const RoofFlags& roof_flags, EndWords& refusals, EndWords& unmarked);

// Extra rows per element that the mapping writes beside its record set.
using ExtraProperties = std::map<EntityIndex, std::vector<entities::Property>>;

// Applies the end decisions to the walls, moves their profile openings with
// them and records how or why not; returns the end plans of stepped ends.
EndPlans extend_wall_ends(std::vector<IfcEntity>& entities, const std::vector<BaseItem>& base_items,
                          const std::vector<EndJoinItem>& joins, const SlabTops& slab_tops,
                          const RoofFlags& roof_flags, ExtraProperties& extra);

// Gives each wall with an end plan and no body override its stepped body.
void finish_wall_ends(std::vector<IfcEntity>& entities, const EndPlans& plans);

}  // namespace rvt::ifc::wall_tops
