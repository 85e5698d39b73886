/*
 * Holds polylines and meshes in memory as plain value records with defaults, a few builders and
 * memberwise equality. Each entity joins an EntityCommon with its own vectors of vertices, and
 * with faces or edges where its kind has them. Polyface faces name their vertices by position, so
 * inserting, erasing or reordering vertices means renumbering the faces. Flags, counts and indices
 * are stored independently and are not checked against each other here, so whoever fills a record
 * keeps them in agreement. Equality compares doubles exactly, so a NaN coordinate makes a record
 * unequal even to itself.
 */
#pragma once
// Polyline and mesh entities: Polyline, Polyline2D, Polyline3D,
// LwPolyline, PolyfaceMesh, PolygonMesh and Mesh.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "plotwerk/entities/common.hpp"
#include "plotwerk/entities/vertex_records.hpp"

namespace plotwerk {

struct PolylineVertex {
    Vector3 location{};
    double extra = 0;  // carried as read
    std::uint8_t flags = 0;  // the VERTEX flags (70)
    friend bool operator==(const PolylineVertex&, const PolylineVertex&) = default;
};

// The plain polyline a reader makes when nothing more specific applies.
struct Polyline {
    EntityCommon common;
    std::vector<PolylineVertex> vertices;
    std::uint16_t flags = 0;  // bit 1 closed
    static Polyline make() { return {}; }
    friend bool operator==(const Polyline&, const Polyline&) = default;
};

// The widths and the bulge describe the segment that leaves this vertex for the next. The bulge is
// the tangent of a quarter of the arc's included angle: 0 is a straight segment, 1 a half circle,
// and a negative value runs clockwise.
struct Vertex2D {
    Vector3 location{};
    double start_width = 0;
    double end_width = 0;
    double bulge = 0;
    double tangent_direction = 0;
    std::int32_t id = 0;
    std::uint8_t flags = 0;
    VertexRecord record;
    friend bool operator==(const Vertex2D&, const Vertex2D&) = default;
};

struct Polyline2D {
    EntityCommon common;
    std::vector<Vertex2D> vertices;
    double start_width = 0;
    double end_width = 0;
    double thickness = 0;
    double elevation = 0;
    // The direction of the plane the vertices lie in; the default makes it parallel to the world
    // XY plane.
    Vector3 normal{0, 0, 1};
    std::uint16_t flags = 0;  // 1 closed, 2 curve fit, 4 spline fit, 128 continuous pattern
    std::uint8_t smooth_surface_type = 0;
    SeqendRecord seqend;
    static Polyline2D make() { return {}; }
    friend bool operator==(const Polyline2D&, const Polyline2D&) = default;
};

struct Vertex3DPolyline {
    Vector3 location{};
    std::int32_t flags = 32;
    VertexRecord record;
    friend bool operator==(const Vertex3DPolyline&, const Vertex3DPolyline&) = default;
};

// The flag bits unpacked into one bool each. The value 2 has no member here, so it cannot be
// carried through this type.
struct Polyline3DFlags {
    bool closed = false;               // 1
    bool spline_fit = false;           // 4
    bool is_3d_polyline = true;        // 8
    bool is_polygon_mesh = false;      // 16
    bool closed_n = false;             // 32
    bool is_polyface_mesh = false;     // 64
    bool continuous_linetype = false;  // 128
    // The bits are distinct and add up to 253 at most, so the cast to a byte loses nothing. A
    // default object gives 8, and a closed one 1 + 8 = 9.
    std::uint8_t to_bits() const noexcept {
        return static_cast<std::uint8_t>((closed ? 1 : 0) | (spline_fit ? 4 : 0) | (is_3d_polyline ? 8 : 0) |
                                         (is_polygon_mesh ? 16 : 0) | (closed_n ? 32 : 0) |
                                         (is_polyface_mesh ? 64 : 0) | (continuous_linetype ? 128 : 0));
    }
    friend bool operator==(const Polyline3DFlags&, const Polyline3DFlags&) = default;
};

struct Polyline3D {
    EntityCommon common;
    std::vector<Vertex3DPolyline> vertices;
    double elevation = 0;
    Vector3 normal{0, 0, 1};
    Polyline3DFlags flags{};
    std::uint8_t smooth_surface_type = 0;
    double extra1 = 0, extra2 = 0, extra3 = 0;
    SeqendRecord seqend;
    static Polyline3D make() { return {}; }
    // Only the locations come from the points. The closed flag stays off even when the last point
    // repeats the first.
    static Polyline3D from_points(std::vector<Vector3> points);
    friend bool operator==(const Polyline3D&, const Polyline3D&) = default;
};

struct LwVertex {
    double x = 0, y = 0;
    double bulge = 0;
    double start_width = 0;
    double end_width = 0;
    std::int32_t id = 0;
    friend bool operator==(const LwVertex&, const LwVertex&) = default;
};

// The vertices hold only x and y; the single elevation and normal place the whole outline in
// space.
struct LwPolyline {
    EntityCommon common;
    std::vector<LwVertex> vertices;
    double constant_width = 0;
    double elevation = 0;
    double thickness = 0;
    Vector3 normal{0, 0, 1};
    std::uint8_t flags = 0;  // bit 1 closed
    bool plinegen = false;
    static LwPolyline make() { return {}; }
    static LwPolyline from_points(const std::vector<Vector2>& points);
    // Only the lowest bit is tested, so other bits may be set freely: 129 is closed and 128 is
    // open.
    bool is_closed() const noexcept { return (flags & 1) != 0; }
    friend bool operator==(const LwPolyline&, const LwPolyline&) = default;
};

struct PolyfaceVertex {
    EntityCommon common;
    Vector3 location{};
    double extra1 = 0, extra2 = 0, extra3 = 0;
    std::uint16_t flags = 128;
    // Sets the location alone; the flags keep their default of 128 and the common data its
    // defaults.
    static PolyfaceVertex make(Vector3 p) {
        PolyfaceVertex v;
        v.location = p;
        return v;
    }
    friend bool operator==(const PolyfaceVertex&, const PolyfaceVertex&) = default;
};

struct PolyfaceFace {
    // The face record's own data; its colour is the face's colour in both
    // formats (by layer: the face has none of its own).
    EntityCommon common;
    std::uint16_t flags = 0;
    // 1-based; a negative index marks the edge starting there invisible; a
    // fourth index of 0 makes a triangle.
    std::int16_t index1 = 0, index2 = 0, index3 = 0, index4 = 0;

    // A triangle is a quad whose fourth index is 0, so both kinds share one layout and readers
    // must test index4 before using it.
    static PolyfaceFace triangle(std::int16_t a, std::int16_t b, std::int16_t c) { return quad(a, b, c, 0); }
    static PolyfaceFace quad(std::int16_t a, std::int16_t b, std::int16_t c, std::int16_t d) {
        PolyfaceFace f;
        f.index1 = a, f.index2 = b, f.index3 = c, f.index4 = d;
        return f;
    }
    // Reverses the corner order, keeping each edge's visibility.
    void reverse() noexcept;
    friend bool operator==(const PolyfaceFace&, const PolyfaceFace&) = default;
};

// A face index of n means vertices[n - 1], because 0 is taken as the mark of an absent corner and
// the sign as the mark of a hidden edge.
struct PolyfaceMesh {
    EntityCommon common;
    std::vector<PolyfaceVertex> vertices;
    std::vector<PolyfaceFace> faces;
    double elevation = 0;
    Vector3 normal{0, 0, 1};
    double extra1 = 0, extra2 = 0, extra3 = 0;
    // The same value as the is_polyface_mesh bit of Polyline3DFlags.
    std::uint16_t flags = 64;
    SeqendRecord seqend;
    static PolyfaceMesh make() { return {}; }
    // Appends; the new vertex count, which is the vertex's 1-based index.
    std::size_t add_vertex(PolyfaceVertex v) {
        // The first call returns 1, which can go straight into a face. Face indices are signed
        // 16-bit values, so a vertex past 32767 cannot be named by one.
        vertices.push_back(std::move(v));
        return vertices.size();
    }
    // The indices are not compared with the vertices, so faces may be added before the vertices
    // they name.
    void add_face(PolyfaceFace f) { faces.push_back(std::move(f)); }
    friend bool operator==(const PolyfaceMesh&, const PolyfaceMesh&) = default;
};

struct PolygonMeshVertex {
    Vector3 location{};
    std::uint16_t flags = 64;
    VertexRecord record;
    friend bool operator==(const PolygonMeshVertex&, const PolygonMeshVertex&) = default;
};

// The vertices form a grid kept as one flat list. The M and N counts are separate fields, so
// adding or removing vertices does not update them.
struct PolygonMesh {
    EntityCommon common;
    std::vector<PolygonMeshVertex> vertices;
    double extra = 0;
    double elevation = 0;  // 30 of the POLYLINE record
    Vector3 normal{0, 0, 1};
    std::uint16_t smooth_surface_type = 0;
    // The same value as the is_polygon_mesh bit of Polyline3DFlags.
    std::uint16_t flags = 16;
    std::uint16_t m_vertex_count = 0, n_vertex_count = 0;
    std::uint16_t m_density = 0, n_density = 0;
    SeqendRecord seqend;
    static PolygonMesh make() { return {}; }
    friend bool operator==(const PolygonMesh&, const PolygonMesh&) = default;
};

struct MeshEdge {
    std::int32_t start = 0, end = 0;
    double crease = 0;
    friend bool operator==(const MeshEdge&, const MeshEdge&) = default;
};

// The length of the list is the number of corners, so a face may have more than four and needs no
// filler index, unlike PolyfaceFace.
struct MeshFace {
    std::vector<std::int32_t> indices;
    friend bool operator==(const MeshFace&, const MeshFace&) = default;
};

// Vertices are bare points without records of their own, and the indices are 32-bit, so the 16-bit
// limit of polyface faces does not apply.
struct Mesh {
    EntityCommon common;
    std::int16_t version = 2;
    bool blend_crease = true;
    std::int32_t subdivision_level = 0;
    std::vector<Vector3> vertices;
    std::vector<MeshFace> faces;
    std::vector<MeshEdge> edges;
    static Mesh make() { return {}; }
    friend bool operator==(const Mesh&, const Mesh&) = default;
};

}  // namespace plotwerk
