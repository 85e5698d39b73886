#pragma once
// The geometry kernel of the IFC side: plan rings and their primitives,
// triangulated plan sections, triangle meshes of the model's solids, plan
// outlines of placed bodies and the closed meshes of slabs between
// piecewise-planar surfaces.
//
// Everything here is a pure function: a refusal is an absent result, never
// a message; callers decide what to note or which fallback to take. Lengths
// are in the model's unit (feet), so every absolute tolerance is in feet.
// A ring is a list of plan points closed implicitly (the first point is not
// repeated at the end); it is counter-clockwise when its signed area is
// positive.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "rvt/ifc/entities.hpp"

namespace rvt::ifc::body_geometry {

using entities::Point2;
using entities::Point3;
using Ring = std::vector<Point2>;
using Triangle = std::array<std::uint32_t, 3>;

// An indexed triangle mesh. Indices are not validated when a mesh is made
// or appended; whoever holds a mesh owns it.
struct Mesh {
    std::vector<Point3> points;
    std::vector<Triangle> triangles;

    // Adds the other mesh after this one, its indices shifted by this mesh's
    // point count. What would not fit 32-bit indices is dropped: the whole
    // other mesh when its points would not, a triangle whose shifted index
    // would not.
    void append(Mesh other);
    // The mesh with a reversed copy of every triangle after the existing
    // ones: (a, b, c) gives (a, c, b).
    Mesh two_sided() &&;
};

// The same with an explicit point limit instead of 2^32, so that the limit
// can be exercised without billions of points.
void append_within(Mesh& mesh, Mesh other, std::uint64_t point_limit);

// A triangulated plan section: the cleaned outer ring (counter-clockwise)
// and the holes kept (clockwise) for the boundary, and the points that the
// counter-clockwise triangles index (the outer ring with the holes bridged
// into it, the outer ring alone, or the corners of the bounding rectangle).
struct Section {
    std::vector<Ring> rings;
    Ring points;
    std::vector<Triangle> triangles;
};

// An outer ring and its holes.
struct Rings {
    Ring outer;
    std::vector<Ring> holes;
};

// The line d + nx * x + ny * y = 0; a point's signed value is that sum.
struct Line {
    double nx = 0.0;
    double ny = 0.0;
    double d = 0.0;
};

// Origin x, y, z and the cosine and sine of a rotation about the vertical:
// (x, y) is placed at (cos * x - sin * y + origin x, sin * x + cos * y + origin y).
struct PlanPlacement {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double cos = 1.0;
    double sin = 0.0;
    Point2 place(Point2 p) const { return {cos * p.x - sin * p.y + x, sin * p.x + cos * p.y + y}; }
};

// The placement of an element: its location (zeros when absent) and its
// rotation (none when absent or not finite).
PlanPlacement placement_of(const entities::Element& e);

// ---- plan primitives ---------------------------------------------------------

// Half the shoelace sum; -0.0 for an empty ring.
double signed_area(const Ring& ring);
// The ring without consecutive duplicates and trailing copies of its first
// point; none for a non-finite point, fewer than three points or no area.
std::optional<Ring> clean(const Ring& ring);
// Even-odd test: an edge counts when the point's y lies on one side of
// exactly one of its ends and the point is left of the crossing.
bool ring_contains(const Ring& ring, Point2 p);
// Whether two edges that share no end cross properly.
bool crosses_itself(const Ring& ring);
// Whether the triangles cover the area of the outer ring minus its holes.
bool covers_plan(const Ring& points, const std::vector<Triangle>& triangles, const Ring& outer,
                 const std::vector<Ring>& holes);
// The counter-clockwise convex hull, closed explicitly (its last point
// repeats its first) when it has three or more points.
Ring convex_hull(Ring points);
// One half-plane clipping step: keeps the points whose value (negated when
// keep_positive is false) is at least -1e-9, with the crossing points.
Ring clip_convex(const Ring& ring, const Line& line, bool keep_positive);
// The part of the ring whose projection on the direction lies in [lo, hi],
// without its collinear corners.
Ring clip_ring_to_band(const Ring& ring, Point2 direction, double lo, double hi);
// Triangulates one simple counter-clockwise ring; indices are positions in
// the ring. Fewer than three points give an empty list.
std::optional<std::vector<Triangle>> ear_clip(const Ring& ring);

// ---- sections and profile rings ---------------------------------------------

// Strict callers get a faithful section or none; lenient ones drop bad holes
// or fall back to the outer ring alone or to its bounding rectangle.
std::optional<Section> build_section(const Ring& outer, const std::vector<Ring>& holes, bool strict);
// The rings of a profile, neither cleaned nor oriented.
std::optional<Rings> profile_rings(const entities::ProfileDef& profile);
std::optional<Ring> indexed_poly_curve_ring(const std::vector<Point2>& points,
                                            const std::vector<entities::CurveSegment>& segments);
// The profile's rings, or those of the rectangle of the stored extents.
std::optional<Rings> extrusion_rings(const entities::Extrusion& extrusion);

// ---- solid meshes and plan outlines -------------------------------------------

std::optional<Mesh> solid_mesh(const entities::SolidShape& solid);
// The closed prism of the extrusion in its own coordinates.
std::optional<Mesh> extrusion_mesh(const entities::Extrusion& extrusion);
// Two-sided; 24 steps per full turn.
std::optional<Mesh> revolved_mesh(const entities::ProfileDef& profile, Point3 axis_point, Point3 axis_direction,
                                  double angle);
using HeightFunction = std::function<double(Point2)>;
// The closed mesh between two surfaces over the ring; none unless the upper
// exceeds the lower by more than 1e-9 at every section point.
std::optional<Mesh> between_surfaces_mesh(const Ring& ring, const HeightFunction& lower, const HeightFunction& upper);
// The placed outline of an extrusion: the outer ring (which must clean) and
// the holes that clean, in the profile's orientation.
std::optional<Rings> plan_outline(const entities::Extrusion& extrusion, const PlanPlacement& placement);
// The placed convex hull of a solid's mesh, or the outline of the first
// member of a list of solids when that member covers the same hull.
std::optional<Rings> plan_outline(const entities::SolidShape& solid, const PlanPlacement& placement);

// ---- envelope slabs --------------------------------------------------------------

// Height c + a * x + b * y.
struct TopPlane {
    double a = 0.0, b = 0.0, c = 0.0;
};
// The larger of c + a * x + b * y and the floor (a NaN floor is ignored).
struct BottomPlane {
    double a = 0.0, b = 0.0, c = 0.0, floor = 0.0;
};
// A point lies in a region when every line's value is at least -1e-7; an
// empty region is everywhere.
using Region = std::vector<Line>;

// The closed mesh of a plan outline between a piecewise-planar bottom and
// top, made of 1 to 32 planes each; none when an argument is out of range,
// the section fails, the work budget ("envelope_pieces") runs out or the
// surfaces are not defined everywhere.
std::optional<Mesh> envelope_slab_mesh_split(const Ring& outer, const std::vector<Ring>& holes,
                                             const std::vector<TopPlane>& top_planes,
                                             const std::vector<BottomPlane>& bottom_planes,
                                             const std::vector<Region>& top_regions,
                                             const std::optional<std::vector<Region>>& bottom_regions);

}  // namespace rvt::ifc::body_geometry
