#pragma once
// EntityType: one entity of a drawing, a tagged union of the 48 entity
// records in their fixed tag order. Records larger than a line (and the
// polylines, which are as large) are boxed, so that the union stays small:
// a drawing holds millions of points, lines and arcs. Every record holds
// its EntityCommon.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <variant>

#include "plotwerk/entities/blocks.hpp"
#include "plotwerk/entities/box.hpp"
#include "plotwerk/entities/common.hpp"
#include "plotwerk/entities/curves.hpp"
#include "plotwerk/entities/dimension.hpp"
#include "plotwerk/entities/hatch.hpp"
#include "plotwerk/entities/multileader.hpp"
#include "plotwerk/entities/other_records.hpp"
#include "plotwerk/entities/polylines.hpp"
#include "plotwerk/entities/solids.hpp"
#include "plotwerk/entities/text.hpp"
#include "plotwerk/entities/views.hpp"

namespace plotwerk {

// Tag order is part of the model: readers, writers and statistics use it.
using EntityVariant = std::variant<Point,                     // 0
                                   Line,                      // 1
                                   Circle,                    // 2
                                   Arc,                       // 3
                                   Box<Ellipse>,              // 4
                                   Polyline,                  // 5
                                   Box<Polyline2D>,           // 6
                                   Box<Polyline3D>,           // 7
                                   LwPolyline,                // 8
                                   Box<Text>,                 // 9
                                   Box<MText>,                // 10
                                   Box<Spline>,               // 11
                                   Box<Helix>,                // 12
                                   Box<Dimension>,            // 13
                                   Box<Hatch>,                // 14
                                   Box<Solid>,                // 15
                                   Box<Face3D>,               // 16
                                   Box<Insert>,               // 17
                                   Box<Block>,                // 18
                                   BlockEnd,                  // 19
                                   Ray,                       // 20
                                   XLine,                     // 21
                                   Box<Viewport>,             // 22
                                   Box<AttributeDefinition>,  // 23
                                   Box<AttributeEntity>,      // 24
                                   Box<Leader>,               // 25
                                   Box<MultiLeader>,          // 26
                                   Box<MLine>,                // 27
                                   Mesh,                      // 28
                                   Box<RasterImage>,          // 29
                                   Box<Solid3D>,              // 30
                                   Box<Region>,               // 31
                                   Box<Body>,                 // 32
                                   Box<Surface>,              // 33
                                   Box<TableEntity>,          // 34
                                   Box<Tolerance>,            // 35
                                   Box<PolyfaceMesh>,         // 36
                                   Box<Wipeout>,              // 37
                                   Box<Shape>,                // 38
                                   Box<Underlay>,             // 39
                                   Seqend,                    // 40
                                   Box<Ole2Frame>,            // 41
                                   Box<PolygonMesh>,          // 42
                                   Box<Light>,                // 43
                                   Box<SectionSymbol>,        // 44
                                   ViewBorder,                // 45
                                   Box<ExtendedEntity>,       // 46
                                   Box<UnknownEntity>>;       // 47

inline constexpr std::size_t kEntityKindCount = std::variant_size_v<EntityVariant>;
static_assert(kEntityKindCount == 48);


// The record's EntityCommon (a dimension keeps it in its base).
inline const EntityCommon& record_common(const Dimension& d) noexcept { return d.common(); }
inline EntityCommon& record_common(Dimension& d) noexcept { return d.common_mut(); }
template <typename R>
const EntityCommon& record_common(const R& r) noexcept {
    return r.common;
}
template <typename R>
EntityCommon& record_common(R& r) noexcept {
    return r.common;
}

// The axis of rotate_with_axis and rotate3d.
struct RotationAxis {
    enum class Kind : std::uint8_t { PointDirection, XAxis, YAxis, ZAxis, TwoPoints };
    Kind kind = Kind::ZAxis;
    Vector3 a{};  // origin, point or first point
    Vector3 b{};  // direction or second point
};

// A mirror plane: through a point with a normal, through three points, or
// through a point parallel to a coordinate plane.
struct MirrorPlane {
    enum class Kind : std::uint8_t { PointNormal, ThreePoints, XY, YZ, ZX };
    Kind kind = Kind::PointNormal;
    Vector3 p1{}, p2{}, p3{};  // PointNormal: point, normal
    Transform transform() const noexcept;
};

struct MirrorOptions {
    std::optional<double> text_width;
    bool mirror_text = false;
    bool mirror_hatch_pattern = false;
};

// A transform is refused for mirroring when it is exactly the identity or
// has a non-finite entry.
bool mirror_transform_is_valid(const Transform& t) noexcept;
// The signed angle about the axis that carries from onto to, or nothing for
// non-finite input, a zero axis or a point on the axis.
std::optional<double> angle_from_points(Vector3 origin, Vector3 axis, Vector3 from, Vector3 to) noexcept;

struct EntityType : TaggedUnion<EntityVariant> {
    EntityType() : TaggedUnion(Point{}) {}
    // From any record (boxed automatically where the kind is boxed).
    template <typename R, typename = std::enable_if_t<detail::record_index<R, EntityVariant>() < kEntityKindCount>>
    EntityType(R record)  // NOLINT: implicit from a record
        : TaggedUnion(std::in_place_index<detail::record_index<R, EntityVariant>()>, std::move(record)) {}

    // The special members and the visits over all 48 kinds are defined in
    // entity.cpp, entity_copy.cpp, entity_move.cpp and entity_compare.cpp,
    // so that a file that only holds or passes entities does not instantiate
    // them.
    EntityType(const EntityType&);
    EntityType(EntityType&&) noexcept;
    EntityType& operator=(const EntityType&);
    EntityType& operator=(EntityType&&) noexcept;
    ~EntityType();

    const EntityCommon& common() const noexcept;
    EntityCommon& common_mut() noexcept;

    Handle handle() const noexcept { return common().handle; }
    void set_handle(Handle h) noexcept { common_mut().handle = h; }
    std::string_view layer() const noexcept { return common().layer; }
    void set_layer(std::string_view name) { common_mut().layer = InternedName(name); }
    Color color() const noexcept { return common().color; }
    void set_color(Color c) noexcept { common_mut().color = c; }
    LineWeight line_weight() const noexcept { return common().line_weight; }
    void set_line_weight(LineWeight w) noexcept { common_mut().line_weight = w; }
    Transparency transparency() const noexcept { return common().transparency; }
    void set_transparency(Transparency t) noexcept { common_mut().transparency = t; }
    bool is_invisible() const noexcept { return common().invisible; }
    void set_invisible(bool v) noexcept { common_mut().invisible = v; }

    // The entity's extent: an estimate from its stored points; the zero box
    // when there is nothing to measure.
    BoundingBox3D bounding_box() const;

    // ---- geometric operations ----
    // Moves the kind's positions by the offset (no matrix is built).
    void translate(Vector3 offset);
    // The kind's transform rule; drops the cached raw record.
    void apply_transform(const Transform& t);
    // Rotation about the axis through the world origin (nothing refused).
    void apply_rotation(Vector3 axis, double angle);
    // The rotations below do nothing when an input is not finite, the angle
    // is zero or the axis is not longer than the float epsilon.
    void rotate(Vector3 center, double angle);
    void rotate_about_axis(Vector3 point, Vector3 axis, double angle);
    void rotate_about_line(Vector3 p1, Vector3 p2, double angle);
    void rotate_with_axis(const RotationAxis& axis, double angle);
    void rotate3d(const RotationAxis& axis, double angle) { rotate_with_axis(axis, angle); }
    void apply_rotation_with_origin(Vector3 axis, Vector3 origin, double angle) {
        rotate_about_axis(origin, axis, angle);
    }
    void rotate_by_points(Vector3 center, Vector3 from, Vector3 to);
    void rotate_about_axis_by_points(Vector3 origin, Vector3 axis, Vector3 from, Vector3 to);
    void apply_scaling(double factor) { apply_scaling_xyz({factor, factor, factor}); }
    void apply_scaling_xyz(Vector3 factors);
    void apply_scaling_with_origin(Vector3 factors, Vector3 origin);
    // Mirrors apply only a transform that mirror_transform_is_valid accepts.
    void apply_mirror(const Transform& t);
    void apply_mirror_with_options(const Transform& t, const MirrorOptions& options);
    void mirror_x();
    void mirror_y();
    void mirror_z();
    void mirror_about_line(Vector2 p1, Vector2 p2);
    void mirror(Vector2 p1, Vector2 p2) { mirror_about_line(p1, p2); }
    void mirror_with_options(Vector2 p1, Vector2 p2, const MirrorOptions& options);
    void mirror3d(const MirrorPlane& plane);
    void mirror3d_with_options(const MirrorPlane& plane, const MirrorOptions& options);
    void mirror_about_plane(Vector3 point, Vector3 normal);

    // The DXF name of the kind ("LINE", "MINSERT", "DIMENSION_LINEAR" ...).
    std::string_view entity_type() const noexcept;

    friend bool operator==(const EntityType& a, const EntityType& b);
};

// Whether the entity is a block's begin or end marker (BLOCK, ENDBLK),
// which belong to their block record and are no entity of its list.
inline bool is_block_marker(const EntityType& e) noexcept {
    return e.tag() == detail::record_index<Block, EntityVariant>() ||
           e.tag() == detail::record_index<BlockEnd, EntityVariant>();
}

// The DXF name of each record kind.
std::string_view entity_type_name(const Insert& r) noexcept;
std::string_view entity_type_name(const Underlay& r) noexcept;
std::string_view entity_type_name(const Dimension& r) noexcept;

}  // namespace plotwerk
