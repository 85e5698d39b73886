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
std::optional<std::vector<Ring>> convex_pieces(const Ring& ring);
std::optional<std::vector<PlanTriangle>> ring_triangles(const Ring& local, const PlanPlacement& placement);
double overlap(const Wall& wall, const PlanTriangle& triangle);

// ---- records from the model ---------------------------------------------------

// A plan ring taken into the placed element's own coordinates.
Ring to_local(const Ring& plan, const PlanPlacement& at);

std::optional<Wall> build_wall(const IfcEntity& entity);
std::optional<Cutter> build_cutter(const std::vector<IfcEntity>& entities, const std::vector<EntityIndex>& indices,
                                   const std::map<EntityIndex, std::vector<const Ring*>>& openings_by_host,
                                   bool shape_edited);
// Borrows the opening rings from the entity list, which must outlive it.
Gathered gather(const std::vector<IfcEntity>& entities);

// Roof element id -> whether the roof may cover walls (absent ids may).
using RoofFlags = std::map<std::uint32_t, bool>;
// Covering element id -> its cutter, built on first use; absent ones too.
using CutterCache = std::map<std::uint32_t, std::optional<Cutter>>;
// The cutter of a covering element: none when no entity carries its id, its
// roof flag is false or its entities do not make one.
const Cutter* cover_cutter(CutterCache& cache, const std::vector<IfcEntity>& entities, const Gathered& gathered,
                           const RoofFlags& roof_flags, std::uint32_t id, bool shape_edited);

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

// ---- the end plan of a stepped wall ---------------------------------------------

struct SteppedPlan {
    // The plan box with each end moved by the part of its move the whole
    // height shares; counter-clockwise.
    Ring outline;
    // One ring per step of the lengthened ends with the step's absolute top.
    std::vector<std::pair<Ring, double>> step_rings;

    struct Piece {
        Ring local;
        double height = 0.0;  // above the base height asked for
    };
    // The outline (height top - base), then every step ring (its top - base),
    // in the placement's own coordinates. Heights are not checked.
    std::vector<Piece> pieces(const PlanPlacement& at, double base, double top) const;
};
using EndPlans = std::map<EntityIndex, SteppedPlan>;

// ---- base cuts ------------------------------------------------------------------

// The top of a floor, ceiling or roof by its element id.
struct SlabTop {
    enum class State : std::uint8_t { Level, Sloped, ShapeNotRead };
    State state = State::ShapeNotRead;
    double a = 0.0, b = 0.0, c = 0.0;  // sloped: height a·x + b·y + c
};
using SlabTops = std::map<std::uint32_t, SlabTop>;

// A wall whose base join names the elements it stands on.
struct BaseItem {
    std::vector<std::uint32_t> cutters;
    EntityIndex index = 0;
};

struct BaseCut {
    enum class Kind : std::uint8_t { Level, SlopedWhole, SlopedPart };
    Kind kind = Kind::Level;
    std::uint32_t cover = 0;
    double height = 0.0;       // level: the absolute cut height
    bool whole = true;         // level: the whole plan rather than the pieces
    std::vector<Ring> pieces;  // convex covered parts of the plan
    double a = 0.0, b = 0.0, c = 0.0;
};
// A cut or a refusal word.
using BaseDecision = std::variant<BaseCut, const char*>;

struct BaseContext {
    const std::vector<IfcEntity>& entities;
    Gathered gathered;
    const SlabTops& slab_tops;
    const RoofFlags& roof_flags;
};

BaseDecision decide_base(const BaseContext& context, CutterCache& cache, const std::optional<Wall>& wall,
                         const std::vector<std::uint32_t>& cutters);
// The replacement body of a wall standing on the cut, in its own coordinates.
// With an end plan, its pieces stand on the cut instead of the profile.
std::optional<entities::SolidShape> wall_base_solid(const entities::Extrusion& body, const entities::Point3& origin,
                                                    std::optional<double> rotation, const BaseCut& cut,
                                                    const SteppedPlan* plan = nullptr);
// Starts the walls at the tops of the elements they stand on and records how,
// or why not, in their element-record geometry sets.
void cut_wall_bases(std::vector<IfcEntity>& entities, const std::vector<BaseItem>& items, const SlabTops& slab_tops,
                    const RoofFlags& roof_flags, const EndPlans& plans = {});

}  // namespace rvt::ifc::wall_tops
