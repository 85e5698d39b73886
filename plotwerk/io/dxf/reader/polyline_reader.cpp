// POLYLINE with its VERTEX and SEQEND records, and MESH.

#include "plotwerk/io/dxf/reader/polyline_reader.hpp"

#include <utility>
#include <vector>

#include "plotwerk/entities/vertex_records.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"
#include "plotwerk/io/dxf/reader/entity_reader.hpp"
#include "plotwerk/io/dxf/reader/group_readers.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

constexpr std::uint16_t kPolyface = 64;
constexpr std::uint16_t kPolygonMesh = 16;
constexpr std::uint16_t k3dPolyline = 8;
constexpr std::uint16_t kFaceVertex = 128;
constexpr std::uint16_t kMeshVertex = 64;

// A 16-bit value kept as its bits.
bool set_u16(const DxfCodePair& p, std::uint16_t& field) {
    if (auto v = p.as_i16()) field = static_cast<std::uint16_t>(*v);
    return true;
}

// Smooth surface types 5, 6 and 8 stay; any other value is none.
std::uint8_t smooth_type_from(std::int16_t v) noexcept {
    return v == 5 || v == 6 || v == 8 ? static_cast<std::uint8_t>(v) : 0;
}

// One VERTEX record as read, before the polyline's kind places it. Its
// common data holds its handle, layer, the fields of its own and its
// extended data.
struct RawVertex {
    EntityCommon common;
    Vector3 location{};
    double start_width = 0, end_width = 0;
    double bulge = 0, tangent_direction = 0;
    std::int16_t face[4]{};
    std::uint16_t flags = 0;
    bool own_start_width = false, own_end_width = false;
};

// Reads the pairs of one VERTEX up to the next code-0 pair (pushed back):
// the vertex's own codes, and the common codes onto its common data.
DxfResult<void> read_vertex(SectionReader& section, RawVertex& v) {
    LentPair lent(section.stream);
    for (;;) {
        auto more = next_record_pair(section.stream, lent.get());
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) return {};
        DxfCodePair& p = lent.get();
        switch (p.code) {
            case 10: set_real(p, v.location.x); break;
            case 20: set_real(p, v.location.y); break;
            case 30: set_real(p, v.location.z); break;
            case 40:
                if (auto d = p.as_double()) v.start_width = *d, v.own_start_width = true;
                break;
            case 41:
                if (auto d = p.as_double()) v.end_width = *d, v.own_end_width = true;
                break;
            case 42: set_real(p, v.bulge); break;
            case 50: set_angle(p, v.tangent_direction); break;
            case 70: set_u16(p, v.flags); break;
            case 71:
            case 72:
            case 73:
            case 74:
                if (auto i = p.as_i16()) v.face[p.code - 71] = *i;
                break;
            default:
                if (auto r = try_read_common_entity_code(section, p, v.common); !r)
                    return std::unexpected(std::move(r.error()));
                break;
        }
    }
}

// What a polyface mesh's vertex or face keeps of the record's common data:
// its handle, layer, fields and extended data.
void keep_record_common(RawVertex& v, EntityCommon& out) {
    out.handle = v.common.handle;
    out.layer = v.common.layer;
    out.linetype = v.common.linetype;
    out.linetype_scale = v.common.linetype_scale;
    out.color = v.common.color;
    out.line_weight = v.common.line_weight;
    out.transparency = v.common.transparency;
    out.invisible = v.common.invisible;
    out.xdata = std::move(v.common.xdata);
}

// The header of a POLYLINE and the vertices read so far, already in the
// form of the kind its flags choose.
struct PolylineBuilder {
    EntityCommon common;
    PointBuilder normal{210};
    double elevation = 0, thickness = 0, start_width = 0, end_width = 0;
    std::uint16_t flags = 0, m_count = 0, n_count = 0, m_density = 0, n_density = 0;
    std::uint8_t smooth_type = 0;

    std::vector<Vertex2D> vertices_2d;
    bool any_own_width = false;
    std::vector<Vertex3DPolyline> vertices_3d;
    std::vector<PolygonMeshVertex> mesh_vertices;
    std::vector<PolyfaceVertex> face_vertices;
    std::vector<PolyfaceFace> faces;
    SeqendRecord seqend;

    bool take(const DxfCodePair& p) {
        if (normal.take(p)) return true;
        switch (p.code) {
            case 30: return set_real(p, elevation);
            case 39: return set_real(p, thickness);
            case 40: return set_real(p, start_width);
            case 41: return set_real(p, end_width);
            case 70: return set_u16(p, flags);
            case 71: return set_u16(p, m_count);
            case 72: return set_u16(p, n_count);
            case 73: return set_u16(p, m_density);
            case 74: return set_u16(p, n_density);
            case 75:
                if (auto v = p.as_i16()) smooth_type = smooth_type_from(*v);
                return true;
            default: return false;
        }
    }

    // Places a finished VERTEX. Header codes can only come before the first
    // VERTEX (each VERTEX runs to the next code-0 pair), so the flags seen
    // here are the flags that choose the kind at the end.
    void add(RawVertex&& v) {
        EntityCommon& c = v.common;
        if (flags & kPolyface) {
            if (v.flags & kMeshVertex) {
                PolyfaceVertex out;
                keep_record_common(v, out.common);
                out.location = v.location;
                out.flags = v.flags & 0xFB;
                face_vertices.push_back(std::move(out));
            } else if (v.flags & kFaceVertex) {
                PolyfaceFace out = PolyfaceFace::quad(v.face[0], v.face[1], v.face[2], v.face[3]);
                keep_record_common(v, out.common);
                out.flags = v.flags & 0xFB;
                faces.push_back(std::move(out));
            }
            // A polyface mesh has no use for a VERTEX that is neither.
        } else if (flags & kPolygonMesh) {
            mesh_vertices.push_back({v.location, v.flags, vertex_record_of(std::move(c), common)});
        } else if (flags & k3dPolyline) {
            vertices_3d.push_back({v.location, v.flags, vertex_record_of(std::move(c), common)});
        } else {
            any_own_width = any_own_width || v.own_start_width || v.own_end_width;
            Vertex2D out;
            out.location = v.location;
            out.start_width = v.own_start_width ? v.start_width : start_width;
            out.end_width = v.own_end_width ? v.end_width : end_width;
            out.bulge = v.bulge;
            out.tangent_direction = v.tangent_direction;
            out.flags = static_cast<std::uint8_t>(v.flags);
            out.record = vertex_record_of(std::move(c), common);
            vertices_2d.push_back(std::move(out));
        }
    }

    // The polyline of kind P with what every kind keeps as read: the
    // POLYLINE's common data, the vertices and the SEQEND.
    template <typename P, typename V>
    P with_records(std::vector<V>& vertices) {
        P p;
        p.common = std::move(common);
        p.vertices = std::move(vertices);
        p.seqend = std::move(seqend);
        return p;
    }

    EntityType build() && {
        if (flags & kPolyface) {
            PolyfaceMesh m = with_records<PolyfaceMesh>(face_vertices);
            m.faces = std::move(faces);
            m.flags = flags & 0xFF;
            m.elevation = elevation;
            return m;
        }
        const Vector3 n = normal.get().value_or(Vector3{0, 0, 1});
        if (flags & kPolygonMesh) {
            PolygonMesh m = with_records<PolygonMesh>(mesh_vertices);
            m.elevation = elevation;
            m.flags = flags & 0xB7;
            m.m_vertex_count = m_count;
            m.n_vertex_count = n_count;
            m.m_density = m_density;
            m.n_density = n_density;
            m.smooth_surface_type = smooth_type;
            m.normal = n;
            return m;
        }
        if (flags & k3dPolyline) {
            // The model has no default widths for a 3D polyline.
            Polyline3D p = with_records<Polyline3D>(vertices_3d);
            p.flags.closed = (flags & 1) != 0;
            p.flags.spline_fit = (flags & 4) != 0;
            p.flags.is_3d_polyline = true;
            p.flags.is_polygon_mesh = false;
            p.flags.closed_n = (flags & 32) != 0;
            p.flags.is_polyface_mesh = false;
            p.flags.continuous_linetype = (flags & 128) != 0;
            p.smooth_surface_type = smooth_type;
            p.elevation = elevation;
            p.normal = n;
            return p;
        }
        Polyline2D p = with_records<Polyline2D>(vertices_2d);
        p.flags = flags;
        p.smooth_surface_type = smooth_type;
        p.thickness = thickness;
        p.elevation = elevation;
        p.normal = n;
        p.start_width = any_own_width ? 0 : start_width;
        p.end_width = any_own_width ? 0 : end_width;
        return p;
    }
};

}  // namespace

DxfResult<EntityType> read_polyline_entity(SectionReader& section) {
    PolylineBuilder b;
    CommonGraphics graphics;
    for (;;) {
        auto pair = section.stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) break;
        DxfCodePair& p = **pair;
        if (p.code == 0) {
            if (p.value == "VERTEX") {
                RawVertex v;
                if (auto r = read_vertex(section, v); !r) return std::unexpected(std::move(r.error()));
                b.add(std::move(v));
                continue;
            }
            if (p.value == "SEQEND") {
                auto seqend = read_seqend(section.stream);
                if (!seqend) return std::unexpected(std::move(seqend.error()));
                b.seqend = std::move(*seqend);
                break;
            }
            // Any other record ends the polyline without its SEQEND.
            section.stream.push_back(std::move(p));
            break;
        }
        if (graphics.take(p) || b.take(p)) continue;
        if (auto r = try_read_common_entity_code(section, p, b.common); !r) return std::unexpected(std::move(r.error()));
    }
    graphics.finish(b.common);
    return std::move(b).build();
}

DxfResult<Mesh> read_mesh(SectionReader& section) {
    enum class State : std::uint8_t { None, Vertices, Faces, Edges, Creases };
    State state = State::None;
    std::optional<double> x, y;
    // The face being collected: its announced size and its indices; a size
    // of 0 or less never completes.
    std::optional<std::int32_t> face_size;
    std::vector<std::int32_t> face;
    std::optional<std::int32_t> edge_start;
    std::vector<double> creases;

    auto mesh = read_record(section, Mesh::make(), [&](Mesh& m, const DxfCodePair& p) {
        switch (p.code) {
            case 71:
                if (auto v = p.as_i16()) m.version = *v;
                return true;
            case 72:
                if (auto v = p.as_i16()) m.blend_crease = *v != 0;
                return true;
            case 91:
                if (auto v = p.as_i32(); v && state == State::None) m.subdivision_level = *v;
                return true;
            case 92:
            case 93:
            case 94:
            case 95:
                if (p.as_i32()) state = static_cast<State>(p.code - 91);
                return true;
            case 10:
            case 20:
            case 30:
                if (state != State::Vertices) return true;
                if (p.code == 30) {
                    if (x && y) {
                        m.vertices.push_back(Vector3{*x, *y, p.as_double().value_or(0.0)});
                        x.reset();
                        y.reset();
                    }
                } else if (auto v = p.as_double()) {
                    (p.code == 10 ? x : y) = *v;
                }
                return true;
            case 90: {
                const auto v = p.as_i32();
                if (!v) return true;
                if (state == State::Faces) {
                    if (!face_size) {
                        face_size = *v;
                    } else if (*face_size > 0) {
                        face.push_back(*v);
                        if (face.size() == static_cast<std::size_t>(*face_size)) {
                            m.faces.push_back(MeshFace{std::move(face)});
                            face = {};
                            face_size.reset();
                        }
                    }
                } else if (state == State::Edges) {
                    if (!edge_start) {
                        edge_start = *v;
                    } else {
                        m.edges.push_back(MeshEdge{*edge_start, *v, 0});
                        edge_start.reset();
                    }
                }
                return true;
            }
            case 140:
                if (auto v = p.as_double(); v && state == State::Creases) creases.push_back(*v);
                return true;
            default: return false;
        }
    });
    if (!mesh) return mesh;
    // Creases go to the edges by position; a zero crease is no crease, and
    // creases beyond the last edge are dropped.
    for (std::size_t i = 0; i < creases.size() && i < mesh->edges.size(); ++i) mesh->edges[i].crease = creases[i];
    return mesh;
}

}  // namespace plotwerk::io::dxf::reader
