// Entities made of vertices: the light-weight polyline, the heavy
// polylines (2D, 3D, polygon and polyface meshes) with their vertex, face
// and sequence-end records, and the subdivision mesh.

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/entity_encoders.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/entity_walks.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;
namespace ent = object_reader::entities;

namespace {

// A null handle takes a new one from the writer, so a second call for the same record would give
// another handle. Callers ask once and pass the result on.
Handle own_or_next(Handle stored, DwgObjectWriter& w) { return stored.is_null() ? w.take_handle() : stored; }
Handle own_or_next(const SeqendRecord& seqend, DwgObjectWriter& w) {
    // A SEQEND without a stored handle is treated like one with a null handle.
    return own_or_next(seqend.handle.value_or(Handle{}), w);
}

std::int32_t owned_count(const std::vector<Handle>& owned) { return static_cast<std::int32_t>(owned.size()); }

// An OwnedVertex points to its record and may have none, which vertex_handles allows for; the
// vertex types taken by the template hold theirs by value. This overload is chosen for OwnedVertex
// because a plain function is preferred to an equally good template.
const VertexRecord* record_of(const OwnedVertex& v) { return v.record; }
template <typename V>
const VertexRecord* record_of(const V& v) {
    return &v.record;
}

// The handles a polyline's vertex records are written on: each its own,
// else the next free one.
template <typename V>
std::vector<Handle> vertex_handles(DwgObjectWriter& w, const std::vector<V>& vertices) {
    std::vector<Handle> owned;
    owned.reserve(vertices.size());
    for (const V& v : vertices) {
        const VertexRecord* r = record_of(v);
        // One handle is pushed for each vertex, so owned[i] belongs to vertices[i];
        // write_vertex_chain depends on that pairing.
        owned.push_back(own_or_next(r ? r->handle : Handle{}, w));
    }
    return owned;
}

// The bodies whose fields are one walk shared with the reader.
template <typename D>
void walked(DwgObjectWriter& w, const D& d) {
    entity_walk::write_walked(w.merged, d, w.version, w.dxf_version);
}

}  // namespace

void write_lwpolyline_body(DwgMergedWriter& w, const LwPolyline& p, DwgVersion version, DxfVersion dxf,
                           bool raw_points) {
    // One vertex with a value other than zero is enough to set the flag for the whole list.
    bool bulges = false, widths = false, ids = false;
    for (const LwVertex& v : p.vertices) {
        bulges = bulges || v.bulge != 0.0;
        widths = widths || v.start_width != 0.0 || v.end_width != 0.0;
        ids = ids || v.id != 0;
    }
    // Vertex ids are announced from AC24 on; for an earlier version their flag stays clear even
    // when vertices have ids.
    ids = ids && version >= DwgVersion::AC24;
    std::uint16_t flags = 0;
    // A flag says that a value differs from its default: normal (0, 0, 1), and zero for thickness,
    // width and elevation. The comparison is exact. A closed polyline with bulges and elevation 5,
    // otherwise plain, gets 0x0008 + 0x0010 + 0x0200 = 0x0218.
    if (p.normal.x != 0.0 || p.normal.y != 0.0 || p.normal.z != 1.0) flags |= 0x0001;
    if (p.thickness != 0.0) flags |= 0x0002;
    if (p.constant_width != 0.0) flags |= 0x0004;
    if (p.elevation != 0.0) flags |= 0x0008;
    if (bulges) flags |= 0x0010;
    if (widths) flags |= 0x0020;
    if (p.plinegen) flags |= 0x0100;
    if (p.is_closed()) flags |= 0x0200;
    if (ids) flags |= 0x0400;
    ent::LwPolylineData d;
    // The highest bit used is 0x0400, so the signed 16-bit field holds any combination without
    // turning negative.
    d.flags = static_cast<std::int16_t>(flags);
    d.constant_width = p.constant_width;
    d.elevation = p.elevation;
    d.thickness = p.thickness;
    d.normal = p3(p.normal);
    d.vertices.reserve(p.vertices.size());
    // The values are copied whether or not their flags are set, so the record is complete and the
    // flags alone tell which parts are in use.
    for (const LwVertex& v : p.vertices) d.vertices.push_back({v.x, v.y, v.bulge, v.start_width, v.end_width, v.id});
    record_walk::Writing io{w, version, dxf};
    entity_walk::walk(io, d, raw_points);
}

DxfResult<void> write_lwpolyline(DwgObjectWriter& w, const LwPolyline& p) {
    w.write_common_entity_data(tc::kLwPolyline, p.common);
    // Points go in the raw form for versions up to AC12.
    write_lwpolyline_body(w.merged, p, w.version, w.dxf_version, w.version <= DwgVersion::AC12);
    return w.register_object(p.common.handle);
}

void write_owned_handles(DwgObjectWriter& w, const std::vector<Handle>& owned, Handle seqend) {
    DwgBitWriter& h = w.merged.handles();
    // From AC18 all records are listed. Before that just the first and last are named: records A,
    // B, C give A and C, and B is reached through the neighbours that write_owned_chain sets. A
    // single record is named twice, and an empty list gives two zeros. The SEQEND handle comes
    // last in both forms.
    if (w.version >= DwgVersion::AC18) {
        for (Handle o : owned) h.write_handle(3, o.value);
    } else {
        h.write_handle(4, owned.empty() ? 0 : owned.front().value);
        h.write_handle(4, owned.empty() ? 0 : owned.back().value);
    }
    h.write_handle(3, seqend.value);
}

DxfResult<void> write_owned_chain(DwgObjectWriter& w, const EntityCommon& owner,
                                  const std::vector<Handle>& owned, Handle seqend,
                                  const std::function<void(std::size_t)>& write_record,
                                  const EntityExtendedData* seqend_xdata) {
    // The writer's neighbours belong to the polyline's own chain at this point. They are put aside
    // while the records use the same two fields and restored at the end, after a failure too,
    // which is why a failure is carried in `done` rather than returned at once.
    const std::optional<Handle> saved_previous = w.previous_entity, saved_next = w.next_entity;
    DxfResult<void> done;
    for (std::size_t i = 0; i < owned.size() && done; ++i) {
        // The first record has no previous neighbour and the last no next one; those between point
        // to the handles on either side, including handles that are not written yet.
        w.previous_entity = i > 0 ? std::optional<Handle>(owned[i - 1]) : std::nullopt;
        w.next_entity = i + 1 < owned.size() ? std::optional<Handle>(owned[i + 1]) : std::nullopt;
        // The callback has to write exactly the record that goes on owned[i], as that handle is
        // registered right after it.
        write_record(i);
        done = w.register_object(owned[i]);
    }
    // The SEQEND is written only when all the records before it succeeded.
    if (done) done = write_owned_seqend(w, owner, seqend, seqend_xdata);
    w.previous_entity = saved_previous;
    w.next_entity = saved_next;
    return done;
}

namespace {

// A polyline's links to its records, and the polyline's record done.
DxfResult<void> close_owner(DwgObjectWriter& w, const EntityCommon& owner, const std::vector<Handle>& owned,
                            Handle seqend) {
    // The links are part of the polyline's record, so they are written before it is registered.
    // Its vertex records can begin only after that, since they go through the same writer.
    write_owned_handles(w, owned, seqend);
    return w.register_object(owner.handle);
}

// The vertex records of a polyline kind that keeps them (2D, 3D, polygon
// mesh), each of `type` on its handle of `owned` with its common data as it
// keeps it and the kind's fields by `fields`; then its SEQEND.
template <typename V, typename Fields>
DxfResult<void> write_vertex_chain(DwgObjectWriter& w, const EntityCommon& polyline, const std::vector<V>& vertices,
                                   const std::vector<Handle>& owned, Handle seqend, const SeqendRecord& kept,
                                   std::int16_t type, Fields&& fields) {
    return write_owned_chain(w, polyline, owned, seqend, [&](std::size_t i) {
        // The record's handle is given from `owned`, not read from the vertex, so a vertex without
        // a stored handle lands on the one the polyline already refers to.
        w.write_common_entity_data(type, vertex_record_common(polyline, owned[i], record_of(vertices[i])));
        fields(vertices[i]);
    }, &kept.xdata);
}

}  // namespace

DxfResult<void> write_polyline2d(DwgObjectWriter& w, const Polyline2D& p) {
    // The handles of the vertices and the SEQEND are settled before the polyline's record begins,
    // because that record counts and names them although they are written after it.
    const std::vector<Handle> owned = vertex_handles(w, p.vertices);
    const Handle seqend = own_or_next(p.seqend, w);

    w.write_common_entity_data(tc::kPolyline2d, p.common);
    ent::Polyline2dData head;
    entity_kinds::polyline2d_pairs(p, head, entity_kinds::ToRecord{});
    // The SEQEND is not in this count: three vertices give 3, and its handle is passed separately.
    head.owned_count = owned_count(owned);
    head.curve_type = p.smooth_surface_type;
    walked(w, head);
    if (auto done = close_owner(w, p.common, owned, seqend); !done) return done;
    return write_vertex_chain(w, p.common, p.vertices, owned, seqend, p.seqend, tc::kVertex2d, [&](const Vertex2D& v) {
        walked(w, ent::Vertex2dData{p3(v.location), v.start_width, v.end_width, v.bulge, v.tangent_direction, v.id,
                                    v.flags});
    });
}

DxfResult<void> write_polyline3d_with(DwgObjectWriter& w, const EntityCommon& common,
                                      std::uint8_t curve_flags, std::uint8_t flags,
                                      const std::vector<OwnedVertex>& vertices, const SeqendRecord& kept_seqend) {
    const std::vector<Handle> owned = vertex_handles(w, vertices);
    const Handle seqend = own_or_next(kept_seqend, w);

    w.write_common_entity_data(tc::kPolyline3d, common);
    // The number of vertices follows the two flag bytes, which callers pass ready for the record.
    walked(w, ent::Polyline3dData{curve_flags, flags, owned_count(owned)});
    if (auto done = close_owner(w, common, owned, seqend); !done) return done;
    return write_vertex_chain(w, common, vertices, owned, seqend, kept_seqend, tc::kVertex3d,
                              [&](const OwnedVertex& v) { walked(w, ent::Vertex3dData{v.flags, p3(v.point)}); });
}

DxfResult<void> write_polyline3d(DwgObjectWriter& w, const Polyline3D& p) {
    std::vector<OwnedVertex> vertices;
    vertices.reserve(p.vertices.size());
    // The entries point to the vertex records inside `p`, which outlives the call below, so the
    // records are not copied.
    for (const Vertex3DPolyline& v : p.vertices)
        vertices.push_back({v.location, static_cast<std::uint8_t>(v.flags), &v.record});
    // The model's smooth surface types map to the record's curve flags: 5 becomes 1, 6 becomes 2
    // and anything else 0.
    const std::uint8_t curve = p.smooth_surface_type == 5 ? 1 : p.smooth_surface_type == 6 ? 2 : 0;
    return write_polyline3d_with(w, p.common, curve, p.flags.to_bits(), vertices, p.seqend);
}

DxfResult<void> write_polyline_old(DwgObjectWriter& w, const Polyline& p) {
    // Written as a 3D polyline that keeps only the closed bit; every
    // vertex and the SEQEND take new handles.
    std::vector<OwnedVertex> vertices;
    vertices.reserve(p.vertices.size());
    for (const PolylineVertex& v : p.vertices) vertices.push_back({v.location, 32});
    // Flags of 9 go as 1 and flags of 8 as 0. The empty SEQEND record has no handle to keep, so
    // own_or_next takes a new one.
    return write_polyline3d_with(w, p.common, 0, static_cast<std::uint8_t>(p.flags & 1), vertices, {});
}

DxfResult<void> write_polygon_mesh(DwgObjectWriter& w, const PolygonMesh& p) {
    const std::vector<Handle> owned = vertex_handles(w, p.vertices);
    const Handle seqend = own_or_next(p.seqend, w);

    w.write_common_entity_data(tc::kPolylineMesh, p.common);
    // The values are matched by position and five of them are 16-bit counts or types of one kind,
    // so their order here must follow the record's members.
    walked(w, ent::PolygonMeshData{static_cast<std::int16_t>(p.flags), static_cast<std::int16_t>(p.smooth_surface_type),
                                   static_cast<std::int16_t>(p.m_vertex_count),
                                   static_cast<std::int16_t>(p.n_vertex_count), static_cast<std::int16_t>(p.m_density),
                                   static_cast<std::int16_t>(p.n_density), owned_count(owned)});
    if (auto done = close_owner(w, p.common, owned, seqend); !done) return done;
    return write_vertex_chain(w, p.common, p.vertices, owned, seqend, p.seqend, tc::kVertexMesh,
                              [&](const PolygonMeshVertex& v) {
                                  walked(w, ent::Vertex3dData{static_cast<std::uint8_t>(v.flags), p3(v.location)});
                              });
}

DxfResult<void> write_polyface_mesh(DwgObjectWriter& w, const PolyfaceMesh& p) {
    // The two counts are BS fields: the vertices and faces written are as
    // many as they count (a face names its vertices by 16-bit indices, so
    // none names a vertex past them), the rest cut and said.
    const std::size_t vertex_count = bs_list_size(p.vertices.size());
    const std::size_t face_count = bs_list_size(p.faces.size());
    // One list holds the vertices first and the faces after them, and the writing below relies on
    // that order to tell them apart.
    std::vector<Handle> owned;
    owned.reserve(vertex_count + face_count);
    for (const PolyfaceVertex& v : std::span(p.vertices).first(vertex_count))
        owned.push_back(own_or_next(v.common.handle, w));
    for (const PolyfaceFace& f : std::span(p.faces).first(face_count)) owned.push_back(own_or_next(f.common.handle, w));
    const Handle seqend = own_or_next(p.seqend, w);

    w.write_common_entity_data(tc::kPolylinePface, p.common);
    w.note_list_cut("vertices", p.vertices.size(), vertex_count);
    w.note_list_cut("faces", p.faces.size(), face_count);
    // With 8 vertices and 6 faces the record holds 8, 6 and 14 owned records. All three numbers
    // come from the cut sizes, so they agree with what is written even when a list was too long.
    walked(w, ent::PolyfaceMeshData{static_cast<std::int16_t>(vertex_count), static_cast<std::int16_t>(face_count),
                                    owned_count(owned)});
    if (auto done = close_owner(w, p.common, owned, seqend); !done) return done;

    return write_owned_chain(w, p.common, owned, seqend, [&](std::size_t i) {
        // An index below vertex_count is a vertex, any other a face. With 8 vertices, index 7 is
        // the last vertex and index 8 is face 0.
        const EntityCommon& own = i < vertex_count ? p.vertices[i].common : p.faces[i - vertex_count].common;
        EntityCommon common = own;
        // The copy takes the handle chosen above, which differs from the stored one when that was
        // null, and the polyline as its owner. Keeping the stored values could leave the record at
        // odds with the links the polyline has already written.
        common.handle = owned[i];
        common.owner_handle = p.common.handle;
        if (i < vertex_count) {
            w.write_common_entity_data(tc::kVertexPface, common);
            walked(w, ent::Vertex3dData{static_cast<std::uint8_t>(p.vertices[i].flags), p3(p.vertices[i].location)});
        } else {
            const PolyfaceFace& f = p.faces[i - vertex_count];
            w.write_common_entity_data(tc::kVertexPfaceFace, common);
            walked(w, ent::PfaceFaceData{{f.index1, f.index2, f.index3, f.index4}});
        }
    }, &p.seqend.xdata);
}

DxfResult<void> write_mesh(DwgObjectWriter& w, const Mesh& mesh) {
    w.write_common_entity_data(w.class_number_or("MESH", tc::kMesh), mesh.common);
    ent::MeshData d;  // the model keeps no trailing value: it goes as 0
    d.version = mesh.version;
    d.blend_crease = mesh.blend_crease;
    d.subdivision_level = mesh.subdivision_level;
    for (const Vector3& v : mesh.vertices) d.vertices.push_back(p3(v));
    for (const MeshFace& f : mesh.faces) d.faces.push_back(f.indices);
    for (const MeshEdge& e : mesh.edges) {
        // Edges and creases are separate lists in the record, filled together so that creases[i]
        // belongs to edges[i].
        d.edges.emplace_back(e.start, e.end);
        d.creases.push_back(e.crease);
    }
    walked(w, d);
    return w.register_object(mesh.common.handle);
}

}  // namespace plotwerk::io::dwg
