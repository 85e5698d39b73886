// The polyline family (POLYLINE with its VERTEX and SEQEND records, and
// LWPOLYLINE), MESH, MLINE and VIEWPORT bodies.

#include <algorithm>
#include <cmath>
#include <span>
#include <type_traits>

#include <fmt/format.h>

#include "plotwerk/entities/vertex_records.hpp"
#include "plotwerk/io/dxf/writer/entity_group_writer.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/record_tags.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// An exact test without tolerance: any component other than 0 or -0.0 makes the vector count as
// set.
bool is_zero(const Vector3& v) noexcept { return v.x == 0 && v.y == 0 && v.z == 0; }

// Caps a size for a 32-bit count group; a plain cast of a larger one could come out negative.
std::int32_t count32(std::size_t n) { return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX)); }

// The vertices of a LWPOLYLINE; those of a 2D polyline written in this form
// take the polyline's default for a width of 0.
template <typename V>
void write_light_vertices(StickyWriter& w, const std::vector<V>& vertices, double start_width, double end_width,
                          bool with_ids) {
    // `if constexpr` is needed here because the two vertex types have different members: the
    // branch for the other type must not be compiled. The width defaults are read in the Vertex2D
    // branch alone.
    for (const V& v : vertices) {
        if constexpr (std::is_same_v<V, Vertex2D>) {
            w.write_double(10, v.location.x);
            w.write_double(20, v.location.y);
            // With a default of 2.5, a width of 0 is written as 2.5 and a width of 1 as 1. The
            // light form states no default of its own, so it has to be settled per vertex.
            w.write_double(40, v.start_width != 0 ? v.start_width : start_width);
            w.write_double(41, v.end_width != 0 ? v.end_width : end_width);
        } else {
            w.write_double(10, v.x);
            w.write_double(20, v.y);
            w.write_double(40, v.start_width);
            w.write_double(41, v.end_width);
        }
        w.write_double(42, v.bulge);
        if (v.id != 0 && with_ids) w.write_i32(91, v.id);
    }
}

// A polyface mesh's face record after its head: marker, place and vertex
// numbers.
void write_face_record(StickyWriter& w, const PolyfaceFace& f) {
    // Follows write_vertex_head called with an empty marker, which leaves out the vertex markers
    // so that this one can stand in their place.
    w.write_string(100, "AcDbFaceRecord");
    w.write_point3d(10, Vector3{});
    // 128 without 64 is what tells a face from a location vertex, which carries both bits (192).
    w.write_i16(70, static_cast<std::int16_t>(f.flags | 128));
    w.write_i16(71, f.index1);
    w.write_i16(72, f.index2);
    w.write_i16(73, f.index3);
    // An index of 0 names no vertex, so triangles have no 74. Signs are kept, since DXF marks an
    // invisible edge with a negative index.
    if (f.index4 != 0) w.write_i16(74, f.index4);
}

// The MESH fields after its subclass marker.
DxfResult<void> write_mesh_fields(StickyWriter& w, const Mesh& m) {
    w.write_i16(71, m.version);
    w.write_byte(72, m.blend_crease ? 1 : 0);
    w.write_i32(91, m.subdivision_level);
    w.write_i32(92, count32(m.vertices.size()));
    for (const Vector3& v : m.vertices) w.write_point3d(10, v);
    // 93 needs the length of the list and not the number of faces, so it is summed before the
    // faces are written. A quad takes 5 entries (its size and four indices) and a triangle 4: one
    // of each makes 9.
    std::size_t face_list = 0;
    for (const MeshFace& f : m.faces) face_list += f.indices.size() + 1;
    w.write_i32(93, count32(face_list));
    // Both sizes and indices are 90 groups and can be told apart just by their order, size first.
    for (const MeshFace& f : m.faces) {
        w.write_i32(90, count32(f.indices.size()));
        for (std::int32_t i : f.indices) w.write_i32(90, i);
    }
    // Counts edges and not entries: 3 edges are followed by 6 groups of code 90.
    w.write_i32(94, count32(m.edges.size()));
    for (const MeshEdge& e : m.edges) {
        w.write_i32(90, e.start);
        w.write_i32(90, e.end);
    }
    // The creases match the edges by position, so both loops must walk the list in the same order.
    w.write_i32(95, count32(m.edges.size()));
    for (const MeshEdge& e : m.edges) w.write_double(140, e.crease);
    // Last comes a count of overridden properties, 0 for none.
    return w.write_i32(90, 0);
}

// The MLINE fields after its subclass marker.
DxfResult<void> write_mline_fields(StickyWriter& w, const MLine& m) {
    // Used to name this entity when a count is reported through `counted`.
    const Handle h = m.common.handle;
    w.write_string(2, m.style_name);
    w.write_handle(340, m.style_handle.value_or(Handle{}));
    w.write_double(40, m.scale_factor);
    w.write_i16(70, static_cast<std::int16_t>(m.justification));
    // Bits 2, 4 and 8 come from the model, and bit 1 says whether there are vertices. Flags of 1
    // on an empty MLINE give 0; flags of 2 with vertices give 3.
    w.write_i16(71, static_cast<std::int16_t>((m.flags & 14) | (m.vertices.empty() ? 0 : 1)));
    // The number that goes into 72 also bounds the loop below, so the count and the vertices
    // written agree even when `counted` returns less than the size.
    const std::size_t vertices = w.counted("MLINE", h, "vertices", m.vertices.size());
    w.write_i16(72, static_cast<std::int16_t>(vertices));
    w.write_i16(73, static_cast<std::int16_t>(m.element_count));
    w.write_point3d(10, m.start_point);
    w.write_point3d(210, m.normal);
    for (std::size_t i = 0; i < vertices; ++i) {
        const MLineVertex& v = m.vertices[i];
        w.write_point3d(11, v.position);
        w.write_point3d(12, v.direction);
        w.write_point3d(13, v.miter);
        // Takes the longer of the two lists; the shorter one is filled up with empty lists, which
        // write a count of 0 and no values.
        const std::size_t segments = std::max(v.segment_parameters.size(), v.fill_parameters.size());
        for (std::size_t s = 0; s < segments; ++s) {
            // Static, so that the references below bind to an object that outlives the loop and no
            // vector is copied.
            static const std::vector<double> none;
            const auto& params = s < v.segment_parameters.size() ? v.segment_parameters[s] : none;
            const auto& fills = s < v.fill_parameters.size() ? v.fill_parameters[s] : none;
            // Writes a count and exactly that many values, so a reader can find where the next
            // list starts.
            const auto list = [&](std::int32_t count_code, std::int32_t code, const std::vector<double>& values,
                                  std::string_view what) {
                const std::size_t n =
                    values.size() <= kMaxShortCount
                        ? values.size()
                        : w.counted("MLINE", h, fmt::format("{} of line {} of vertex {}", what, s + 1, i + 1),
                                    values.size());
                w.write_i16(count_code, static_cast<std::int16_t>(n));
                for (const double d : std::span(values).first(n)) w.write_double(code, d);
            };
            // The order is fixed: for each line the parameters (74, 41) come before the area fills
            // (75, 42).
            list(74, 41, params, "segment parameters");
            list(75, 42, fills, "area fill parameters");
        }
    }
    // The results of the single writes above are not looked at; the writer's status answers for
    // all of them.
    return w.status();
}

}  // namespace

// Opens a VERTEX record. An empty `marker` stands for a polyface face: the colour takes the face
// form and the method stops before AcDbVertex, leaving the next marker to the caller. Otherwise
// both markers are written and the caller goes on with the vertex's own groups.
DxfResult<void> SectionWriter::write_vertex_head(Handle handle, Handle polyline, const EntityCommon& fields,
                                                 std::string_view marker) {
    StickyWriter& w = w_;
    w.write_string(0, "VERTEX");
    w.write_handle(5, handle);
    w.write_handle(330, polyline);
    w.write_string(100, "AcDbEntity");
    w.write_string(8, fields.layer);
    write_display_groups(fields, marker.empty() ? ColorForm::Face : ColorForm::Entity);
    if (marker.empty()) return w.status();
    w.write_string(100, "AcDbVertex");
    return w.write_string(100, marker);
}

// Opens a POLYLINE. 66 announces the VERTEX records that must follow, and the point after it is a
// placeholder whose z holds the elevation. Nothing is returned: a failure is left to the writer's
// status.
void SectionWriter::write_polyline_head(const EntityCommon& c, Handle owner, std::string_view marker, double z) {
    StickyWriter& w = write_entity_head("POLYLINE", c, owner, marker);
    w.write_i16(66, 1);
    w.write_double(10, 0);
    w.write_double(20, 0);
    w.write_double(30, z);
}

// Writes the mesh head, then all location vertices, then the faces, then SEQEND. The vertices must
// come first because faces refer to them by position, counted from 1.
DxfResult<void> SectionWriter::write_polyface_body(const PolyfaceMesh& p, Handle owner) {
    StickyWriter& w = w_;
    const EntityCommon& c = p.common;
    write_polyline_head(c, owner, "AcDbPolyFaceMesh", p.elevation);
    w.write_i16(70, static_cast<std::int16_t>(p.flags));
    // A face names its vertices by 16-bit indices: no face names a
    // vertex past what 71 counts.
    const std::size_t vertices = w.counted("POLYLINE", c.handle, "vertices", p.vertices.size());
    // Both counts are settled before anything uses them: 71 and 72 state them and the two loops
    // stop at them, so the records match what the head says.
    const std::size_t faces = w.counted("POLYLINE", c.handle, "faces", p.faces.size());
    w.write_i16(71, static_cast<std::int16_t>(vertices));
    w.write_i16(72, static_cast<std::int16_t>(faces));
    // Belongs to the mesh itself, so it must come before the first VERTEX opens a new record.
    write_xdata(w, c.extended_data().records());
    // Each VERTEX record keeps its own handle and fields, and its own
    // extended data closes it.
    auto own_or_new = [&](Handle h) { return h.is_null() ? take_handle() : h; };
    for (const PolyfaceVertex& v : std::span(p.vertices).first(vertices)) {
        write_vertex_head(own_or_new(v.common.handle), c.handle, v.common, "AcDbPolyFaceMeshVertex");
        w.write_point3d(10, v.location);
        // 64 and 128 together mark a vertex that gives a location: flags of 0 become 192.
        w.write_i16(70, static_cast<std::int16_t>(v.flags | 192));
        write_xdata(w, v.common.xdata.get().records());
    }
    for (const PolyfaceFace& f : std::span(p.faces).first(faces)) {
        // The empty marker selects the face form of the head; write_face_record then supplies
        // AcDbFaceRecord.
        write_vertex_head(own_or_new(f.common.handle), c.handle, f.common, {});
        write_face_record(w, f);
        write_xdata(w, f.common.xdata.get().records());
    }
    // Passes on the SEQEND fields the mesh keeps, with the mesh's own fields beside them.
    return write_seqend(p.seqend, c);
}

// Chooses the layout by tag and builds it from the helpers below. For a POLYLINE the order is
// head, own groups, the polyline's extended data, VERTEX records, SEQEND; extended data written
// any later would fall to a vertex.
DxfResult<void> SectionWriter::write_polyline_body(const EntityType& entity, Handle owner) {
    StickyWriter& w = w_;
    auto head = [&](const EntityCommon& c, std::string_view marker, double z) {
        write_polyline_head(c, owner, marker, z);
    };
    auto xdata = [&](const EntityCommon& c) { return write_xdata(w, c.extended_data().records()); };
    // A VERTEX record's own extended data closes it.
    auto own_xdata = [&](const EntityExtendedData& x) { return write_xdata(w, x.get().records()); };
    // A handle the model holds is kept, so references to the vertex stay good; take_handle runs
    // just for a null one.
    auto own_or_new = [&](Handle h) { return h.is_null() ? take_handle() : h; };
    // A VERTEX record's head: its handle, layer and fields as it keeps them
    // (none kept: a new handle and those its polyline gives).
    EntityCommon fields;
    // Resolves the handle first, as both the merged fields and the record head need it. `fields`
    // is shared scratch space: each call overwrites what the last vertex left there.
    auto vertex_head = [&](const VertexRecord* v, std::string_view marker) {
        const Handle h = own_or_new(v ? v->handle : Handle{});
        fields = vertex_record_common(entity.common(), h, v);
        return write_vertex_head(h, entity.handle(), fields, marker);
    };
    // The VERTEX records of a polyline kind whose vertices keep their
    // records (each the head, the kind's groups by `groups`, its own
    // extended data), then its SEQEND.
    auto vertex_records = [&](const auto& p, std::string_view marker, auto&& groups) {
        // `groups` runs between head and extended data, so what it writes falls under `marker`. It
        // must not open a record of its own.
        for (const auto& v : p.vertices) {
            vertex_head(&v.record, marker);
            groups(v);
            own_xdata(v.record.xdata);
        }
        return write_seqend(p.seqend, p.common);
    };
    switch (entity.tag()) {
    // The tag is derived from the type, so case and get_if name the same type and the pointer can
    // be dereferenced without a test.
    case entity_tag<Polyline>(): {
        const Polyline& p = *entity.get_if<Polyline>();
        const EntityCommon& c = p.common;
        head(c, "AcDb3dPolyline", 0);
        // Of the stored flags just the closed bit is kept, and 8 says 3D polyline: flags of 4 give
        // 8, flags of 5 give 9.
        w.write_i16(70, static_cast<std::int16_t>((p.flags & 1) | 8));
        xdata(c);
        for (const PolylineVertex& v : p.vertices) {
            // These vertices keep no record, so a null one is passed: a new handle, and fields
            // taken from the polyline.
            vertex_head(nullptr, "AcDb3dPolylineVertex");
            w.write_point3d(10, v.location);
            w.write_i16(70, 32);
        }
        // An empty value, as no SEQEND record is taken from the model for this kind.
        return write_seqend({}, c);
    }
    case entity_tag<Polyline2D>(): {
        const Polyline2D& p = *entity.get_if<Polyline2D>();
        const EntityCommon& c = p.common;
        // The light form needs AC1015 or later and a polyline without anything that calls for
        // separate VERTEX records; the rest falls through to the heavy form.
        if (at_least(DxfVersion::AC1015) && !polyline2d_needs_heavy_form(p)) {
            write_entity_head("LWPOLYLINE", c, owner, "AcDbPolyline");
            w.write_i32(90, count32(p.vertices.size()));
            w.write_i16(70, static_cast<std::int16_t>(p.flags));
            w.write_double(38, p.elevation);
            if (p.thickness != 0) w.write_double(39, p.thickness);
            // Passes the polyline's widths as defaults and writes ids for each version that
            // reaches this form.
            write_light_vertices(w, p.vertices, p.start_width, p.end_width, true);
            write_normal(w, p.normal);
            return xdata(c);
        }
        head(c, "AcDb2dPolyline", p.elevation);
        w.write_i16(70, static_cast<std::int16_t>(p.flags));
        if (p.thickness != 0) w.write_double(39, p.thickness);
        // Here the defaults are groups of the polyline itself, so a vertex below states a width
        // just when it has its own.
        if (p.start_width != 0) w.write_double(40, p.start_width);
        if (p.end_width != 0) w.write_double(41, p.end_width);
        write_normal(w, p.normal);
        xdata(c);
        return vertex_records(p, "AcDb2dVertex", [&](const Vertex2D& v) {
            w.write_point3d(10, v.location);
            if (v.start_width != 0) w.write_double(40, v.start_width);
            if (v.end_width != 0) w.write_double(41, v.end_width);
            if (v.bulge != 0) w.write_double(42, v.bulge);
            w.write_i16(70, v.flags);
            w.write_double(50, degrees(v.tangent_direction));
        });
    }
    case entity_tag<Polyline3D>(): {
        const Polyline3D& p = *entity.get_if<Polyline3D>();
        const EntityCommon& c = p.common;
        head(c, "AcDb3dPolyline", p.elevation);
        w.write_i16(70, p.flags.to_bits());
        if (p.smooth_surface_type != 0) w.write_i16(75, p.smooth_surface_type);
        xdata(c);
        return vertex_records(p, "AcDb3dPolylineVertex", [&](const Vertex3DPolyline& v) {
            w.write_point3d(10, v.location);
            w.write_i16(70, static_cast<std::int16_t>(v.flags));
        });
    }
    case entity_tag<LwPolyline>(): {
        const LwPolyline& p = *entity.get_if<LwPolyline>();
        write_entity_head("LWPOLYLINE", p.common, owner, "AcDbPolyline");
        w.write_i32(90, count32(p.vertices.size()));
        // Linetype generation is bit 128 in DXF but a separate field in the model: flags of 1 with
        // plinegen set give 129.
        w.write_i16(70, static_cast<std::int16_t>(p.flags | (p.plinegen ? 128 : 0)));
        w.write_double(38, p.elevation);
        if (p.thickness != 0) w.write_double(39, p.thickness);
        if (p.constant_width != 0) w.write_double(43, p.constant_width);
        // The two zeros have no effect for this vertex type, whose widths are written as stored.
        // Ids go out from AC1024 on.
        write_light_vertices(w, p.vertices, 0.0, 0.0, at_least(DxfVersion::AC1024));
        return write_normal(w, p.normal);
    }
    case entity_tag<PolyfaceMesh>(): return write_polyface_body(*entity.get_if<PolyfaceMesh>(), owner);
    case entity_tag<PolygonMesh>(): {
        const PolygonMesh& p = *entity.get_if<PolygonMesh>();
        const EntityCommon& c = p.common;
        head(c, "AcDbPolygonMesh", p.elevation);
        // 16 makes the reader take the vertices as a grid of M by N.
        w.write_i16(70, static_cast<std::int16_t>(p.flags | 16));
        // Taken from the fields and not from the list, so M times N has to fit the vertices
        // written: 4 and 3 go with 12.
        w.write_i16(71, static_cast<std::int16_t>(p.m_vertex_count));
        w.write_i16(72, static_cast<std::int16_t>(p.n_vertex_count));
        w.write_i16(73, static_cast<std::int16_t>(p.m_density));
        w.write_i16(74, static_cast<std::int16_t>(p.n_density));
        w.write_i16(75, static_cast<std::int16_t>(p.smooth_surface_type));
        write_normal(w, p.normal);
        xdata(c);
        return vertex_records(p, "AcDbPolygonMeshVertex", [&](const PolygonMeshVertex& v) {
            w.write_point3d(10, v.location);
            if (v.flags != 0) w.write_i16(70, static_cast<std::int16_t>(v.flags));
        });
    }
    case entity_tag<Mesh>(): {
        const Mesh& m = *entity.get_if<Mesh>();
        write_entity_head("MESH", m.common, owner, "AcDbSubDMesh");
        return write_mesh_fields(w, m);
    }
    case entity_tag<MLine>(): {
        const MLine& m = *entity.get_if<MLine>();
        write_entity_head("MLINE", m.common, owner, "AcDbMline");
        return write_mline_fields(w, m);
    }
    default: break;
    }
    // Reports the error through the writer as well as to the caller, before any group of the
    // entity is written.
    return w.fail(DxfError::not_implemented("polyline body of another kind"));
}

// Writes the VIEWPORT record in one pass; zero or null values leave out several of the optional
// groups, and the version decides on others.
DxfResult<void> SectionWriter::write_viewport_body(const Viewport& v, Handle owner) {
    StickyWriter& w = write_entity_head("VIEWPORT", v.common, owner, "AcDbViewport");
    w.write_point3d(10, v.center);
    w.write_double(40, v.width);
    w.write_double(41, v.height);
    // An id of 0 means that none is stored: the number is then looked up by handle, and remains 0
    // when the map has no entry.
    std::int16_t number = v.viewport_id;
    if (number == 0)
        if (auto it = viewport_numbers_.find(v.common.handle); it != viewport_numbers_.end()) number = it->second;
    // Later rules override earlier ones: the number, then the place in viewport_order_, then a
    // stored status, or without one 0 for off and -1 for off screen. Number 2 with place 5, on and
    // visible, gives 68 as 5 and 69 as 2.
    std::int16_t status = number;
    if (auto it = viewport_order_.find(v.common.handle); it != viewport_order_.end()) status = it->second;
    if (v.has_stored_status) status = v.stored_status;
    else if (!v.status_flags.is_on || v.status_flags.is_off) status = 0;
    else if (v.is_off_screen) status = -1;
    w.write_i16(68, status);
    w.write_i16(69, number);
    // From AC1021 on, grid flag k sets bit 18 + k: flag 0 adds 262144 and flag 3 adds 2097152. The
    // sum is built unsigned and cast just for writing.
    std::uint32_t bits = v.status_flags.to_bits();
    if (at_least(DxfVersion::AC1021))
        for (std::uint32_t k = 0; k < 4; ++k)
            if (v.grid_flags[k]) bits |= 262144u << k;
    w.write_i32(90, static_cast<std::int32_t>(bits));
    write_view_points(w, v.view_center, v.snap_base_point, v.snap_spacing, v.grid_spacing, v.view_direction,
                          v.view_target);
    write_groups(w, v, entity_groups::kViewportView);
    // A null entry is passed over, as a 331 has to name a layer.
    for (Handle h : v.frozen_layers)
        if (!h.is_null()) w.write_handle(331, h);
    if (!v.clip_boundary_handle.is_null()) w.write_handle(340, v.clip_boundary_handle);
    w.write_byte(281, v.render_mode);
    if (v.ucs_per_viewport) w.write_i16(71, 1);
    // Each vector is judged alone, so an origin at zero is left out while the axes are still
    // written.
    if (!is_zero(v.ucs_origin)) w.write_point3d(110, v.ucs_origin);
    if (!is_zero(v.ucs_x_axis)) w.write_point3d(111, v.ucs_x_axis);
    if (!is_zero(v.ucs_y_axis)) w.write_point3d(112, v.ucs_y_axis);
    if (v.elevation != 0) w.write_double(146, v.elevation);
    if (v.grid_major != 0) w.write_i16(61, v.grid_major);
    if (at_least(DxfVersion::AC1018)) w.write_i16(170, v.shade_plot_mode);
    // Lighting and the sun handle go out from AC1021 on, and the sun just when there is one.
    if (at_least(DxfVersion::AC1021)) {
        write_lighting(w, v);
        // The viewport owns its sun.
        if (!v.sun_handle.is_null()) w.write_handle(361, v.sun_handle);
    }
    // Reports for all the writes above, whose own results are not checked.
    return w.status();
}

}  // namespace plotwerk::io::dxf::writer
