#pragma once
// The wall passes that run over the finished IFC model: walls as plan
// outlines between two heights, covering floors, roofs and footings as plan
// triangles between two heights, the plan-polygon operations the passes
// decide with, and the top cut at covering floors and roofs.
//
// Lengths are in feet. Rings are counter-clockwise when their signed area is
// positive and are closed implicitly. Nothing here writes a message: a
// refusal is an absent result, an empty ring, or a wall left as it was.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "rvt/ifc/body_geometry.hpp"
#include "rvt/ifc/entities.hpp"

namespace rvt::ifc::wall_tops {

using body_geometry::placement_of;
using body_geometry::PlanPlacement;
using body_geometry::Ring;
using entities::EntityIndex;
using entities::IfcEntity;
using entities::Point2;
using PlanTriangle = std::array<Point2, 3>;

struct Wall {
    Ring outline;  // counter-clockwise, in plan
    double base = 0.0;
    double top = 0.0;
    double plan_area = 0.0;
    double low_x = 0.0, low_y = 0.0, high_x = 0.0, high_y = 0.0;
};

struct Cutter {
    std::vector<PlanTriangle> pieces;  // cover the outer outlines
    std::vector<PlanTriangle> holes;   // cover profile holes and opening rings
    double bottom = 0.0;
    double top = 0.0;
};

struct Gathered {
    // Element id -> indices of the footings, slabs and roofs tagged with it.
    std::map<std::uint32_t, std::vector<EntityIndex>> covers_by_tag;
    // Host index -> the opening rings that void it, in the host's local plan.
    std::map<EntityIndex, std::vector<const Ring*>> openings_by_host;
    // Hosts of wall profile openings.
    std::set<EntityIndex> profile_hosts;
};

// ---- plan operations --------------------------------------------------------

double area(const Ring& ring);
Ring counter_clockwise(Ring ring);
// The part of the ring left of (keep_left) or right of the line from a to b;
// points on the line are kept.
Ring half_plane(const Ring& ring, bool keep_left, Point2 a, Point2 b);
Ring clip_convex(const Ring& ring, const Ring& convex);
std::vector<Ring> subtract_convex(const Ring& ring, const Ring& convex);
// Merges pieces that share an edge while the union stays convex.
std::vector<Ring> join_pieces(std::vector<Ring> pieces);
// The point-removal rule of join_pieces: drops coinciding and collinear
// points, keeping at least two.
Ring simplify(Ring ring);
bool is_convex(const Ring& ring);
std::optional<std::vector<Ring>> convex_pieces(const Ring& ring);
std::optional<std::vector<PlanTriangle>> ring_triangles(const Ring& local, const PlanPlacement& placement);
double overlap(const Wall& wall, const PlanTriangle& triangle);

// ---- records from the model ---------------------------------------------------

std::optional<Wall> build_wall(const IfcEntity& entity);
std::optional<Cutter> build_cutter(const std::vector<IfcEntity>& entities, const std::vector<EntityIndex>& indices,
                                   const std::map<EntityIndex, std::vector<const Ring*>>& openings_by_host,
                                   bool shape_edited);
// Borrows the opening rings from the entity list, which must outlive it.
Gathered gather(const std::vector<IfcEntity>& entities);

// ---- top cuts -------------------------------------------------------------------

// A wall that names the elements cutting its top.
struct Pending {
    std::vector<std::uint32_t> cutters;    // never empty
    std::vector<std::uint32_t> pair_only;  // covers that must reach the wall's top
    EntityIndex index = 0;
};

struct FlatCut {
    double height = 0.0;
    std::uint32_t cover = 0;
    bool stub = false;  // what stood above the cover lies inside other walls
};
struct TopStep {
    double bottom = 0.0;
    std::vector<Ring> pieces;  // convex plan pieces standing above bottom
};
struct SteppedCut {
    std::vector<TopStep> steps;
    std::vector<std::uint32_t> covers;
};
struct Decision {
    EntityIndex index = 0;
    std::variant<FlatCut, SteppedCut> cut;
};

// Roof element id -> whether the roof may cut wall tops (absent ids may).
using RoofFlags = std::map<std::uint32_t, bool>;

std::vector<Decision> decide(const std::vector<IfcEntity>& entities, const std::vector<Pending>& pending,
                             const RoofFlags& roof_flags);
struct SlopedTop {
    EntityIndex index = 0;
    std::uint32_t roof = 0;
    entities::SolidShape body;
};
std::optional<SlopedTop> sloped_top_solid(const std::vector<IfcEntity>& entities, const Pending& pending,
                                          const std::set<std::uint32_t>& roof_cuts);
// Cuts the tops of the pending walls in place and records how in their
// element-record geometry sets.
void cut_wall_tops(std::vector<IfcEntity>& entities, const std::vector<Pending>& pending, const RoofFlags& roof_flags,
                   const std::set<std::uint32_t>& roof_cuts);

}  // namespace rvt::ifc::wall_tops
