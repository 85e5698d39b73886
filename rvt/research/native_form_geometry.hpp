#pragma once
// Family forms rebuilt from their sketches: the records of one family
// document, the sketch curves in 3D and in sketch-plane coordinates, closed
// loops and profiles, extrusions and revolutions, the comparison of rebuilt
// extrusions with a triangle mesh, and the record walk of a family file.
// Every refusal is one short message; nothing is partially returned.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/graph_value.hpp"
#include "rvt/research/native_parameters.hpp"
#include "rvt/research/schema_registry.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::native_form_geometry {

using graph_value::Fv;
using native_parameters::GraphObject;
using native_parameters::ObjectGraph;
using Point2 = std::array<double, 2>;
using Point3 = std::array<double, 3>;

// A sketch plane in the family's coordinates.
struct SketchBasis {
    Point3 origin{};
    Point3 x{};
    Point3 y{};
    Point3 normal{};
};

// A sketch curve in the 2D coordinates of its sketch plane.
struct Curve {
    struct Line {
        Point2 start{};
        Point2 end{};
    };
    // The point at angle t is centre + radius (x_axis cos t + y_axis sin t).
    struct Arc {
        double radius = 0.0;
        double start_angle = 0.0;
        double end_angle = 0.0;
        Point2 centre{};
        Point2 x_axis{};
        Point2 y_axis{};
    };
    std::variant<Line, Arc> kind;

    Point2 point_at(double t) const noexcept;
    Point2 start_point() const noexcept { return point_at(0.0); }
    Point2 end_point() const noexcept { return point_at(1.0); }
    // The same curve run the other way (an arc swaps its angles).
    Curve reversed() const noexcept;
    // Lowest and highest x dx + y dy over the curve.
    std::pair<double, double> range_along(double dx, double dy) const noexcept;
};

// A sketch curve in the family's coordinates.
struct Curve3 {
    struct Line {
        Point3 start{};
        Point3 end{};
    };
    struct Arc {
        Point3 centre{};
        Point3 x_axis{};
        Point3 y_axis{};
        double radius = 0.0;
        double start_angle = 0.0;
        double end_angle = 0.0;
    };
    std::variant<Line, Arc> kind;

    Point3 point_at(double t) const noexcept;
    std::expected<Curve, std::string> to_plane(const SketchBasis& basis) const;
};

struct SketchCurve {
    Curve3 curve;
    std::uint64_t id = 0;               // the curve record
    std::int64_t sketch_plane_id = 0;   // at least 1
};

// A closed chain of curves, each starting where the previous one ends.
struct Loop {
    std::vector<Curve> curves;
    // The exact signed area (arcs included), positive counter-clockwise.
    static double signed_area(std::span<const Curve> curves) noexcept;
};

// Loops with their chord polygons, nesting depths (odd: a hole) and the net
// area.
struct Profile {
    std::vector<Loop> loops;
    std::vector<std::vector<Point2>> polygons;
    std::vector<std::size_t> depths;
    double area = 0.0;
    // Distance to the nearest curve, negative inside the profile.
    double signed_distance(Point2 p) const noexcept;
};

// Whether the polygon holds the point by the even-odd rule (a ray towards
// +x).
bool encloses(std::span<const Point2> polygon, Point2 p) noexcept;

std::expected<std::vector<Loop>, std::string> assemble_loops(std::span<const Curve> curves);
std::expected<Profile, std::string> profile(std::vector<Loop> loops);

// A rebuilt extrusion: the profile at heights start to end along normal; a
// profile point (u, v) at height h is origin + u x_axis + v y_axis + h normal.
struct ExtrusionSolid {
    Profile sketch_profile;
    Point3 origin{};
    Point3 x_axis{};
    Point3 y_axis{};
    Point3 normal{};
    double start = 0.0;
    double end = 0.0;
};

// The four outcomes of rebuilding one extrusion form.
struct BuiltExtrusion {
    ExtrusionSolid solid;
    std::vector<std::uint64_t> used_ids;  // the form, its sketch plane and its curves
};
struct SwitchedOff {};
struct VoidForm {};
struct Refusal {
    std::string text;
};
using ExtrusionOutcome = std::variant<BuiltExtrusion, SwitchedOff, VoidForm, Refusal>;

namespace revolution {
struct Revolution {
    std::vector<std::uint64_t> profile_curve_ids;
    Profile sketch_profile;  // u: distance from the axis, v: along it
    std::uint64_t id = 0;
    std::int64_t sketch_id = 0;
    std::int64_t sketch_plane_id = 0;
    std::uint64_t axis_id = 0;
    Point3 origin{};
    Point3 axis{};
    Point3 radial{};
    double start_angle = 0.0;
    double end_angle = 0.0;
    // The chord polygon of a single convex loop, counter-clockwise.
    static std::expected<std::vector<Point2>, std::string> polygon(std::span<const Loop> loops);
};
std::expected<const GraphObject*, std::string> one(std::span<const GraphObject> objects, std::string_view class_name);
std::expected<bool, std::string> flag(const Fv& value, std::string_view field);
std::expected<std::int64_t, std::string> id_field(const Fv& value, std::string_view field);
}  // namespace revolution

// The form records of one family document, by record id.
class FormDocument {
public:
    std::map<std::uint64_t, ObjectGraph> objects;
    std::map<std::uint64_t, std::vector<std::uint64_t>> sketch_curve_ids;
    std::set<std::uint64_t> repeated_ids;

    // Keeps curve, sketch, sketch plane, extrusion and revolution records;
    // the last graph of an id wins.
    void insert(std::uint64_t id, ObjectGraph graph);
    std::expected<std::vector<SketchCurve>, std::string> sketch_curves(std::uint64_t sketch_id) const;
    ExtrusionOutcome extrusion(std::uint64_t id) const;
    std::expected<revolution::Revolution, std::string> revolution(std::uint64_t id) const;
};

// The element id of an "m_id" member: a signed integer, an unsigned one up to
// the largest signed value, or an object holding one in "m_id64" or "m_id".
std::optional<std::int64_t> identifier(const Fv* value) noexcept;
// Three finite numbers.
std::optional<Point3> triple(const Fv* value) noexcept;
std::expected<Curve3, std::string> read_curve(const GraphObject& object);
// The object a pointer member of object `index` names.
std::expected<std::pair<std::size_t, const GraphObject*>, std::string> linked_object(const ObjectGraph& graph,
                                                                                    std::size_t index,
                                                                                    std::string_view field);
std::expected<std::pair<std::size_t, const GraphObject*>, std::string> curve_driver(const ObjectGraph& graph);

// How far a triangle mesh is from a family's rebuilt extrusions.
struct MeshAgreement {
    double volume_difference = 0.0;  // solids minus mesh
    double enclosed_volume = 0.0;
    double volume_allowance = 0.0;   // what chords may cut off the arcs
    double mesh_to_form = 0.0;
    double form_to_mesh = 0.0;
};
using Triangle = std::array<std::uint32_t, 3>;
// None when the mesh cannot be compared with the solids.
std::optional<MeshAgreement> mesh_agreement(std::span<const ExtrusionSolid> solids, std::span<const Point3> points,
                                            std::span<const Triangle> triangles);

// What the record walk of a family file needs: its class definitions, its
// partition streams in sorted order and its layout release.
struct Document {
    schema_registry::Registry registry;
    std::vector<std::string> streams;
    std::uint32_t release = 0;
};
struct WalkSummary {
    std::uint64_t plain_groups = 0;
    std::uint64_t keyed_groups = 0;
    std::uint64_t unsplit_groups = 0;
    std::uint64_t records = 0;
};
// Gets each record of the plain groups with its class name (none when the
// registry does not know the record's class); an error stops the walk.
using WalkVisitor = std::function<std::expected<void, rvt::error::Error>(
    std::uint64_t id, std::span<const std::byte> body, std::optional<std::string_view> class_name)>;
std::expected<WalkSummary, rvt::error::Error> walk(RevitFile& file, const Document& document, const WalkVisitor& visit);

}  // namespace rvt::research::native_form_geometry
