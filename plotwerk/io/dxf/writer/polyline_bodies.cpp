// The polyline family (POLYLINE with its VERTEX and SEQEND records, and
// LWPOLYLINE), MESH, MLINE and VIEWPORT bodies.

#include <cmath>

#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/try.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// 62 with the colour number, left out for a colour by layer.
DxfResult<void> write_vertex_color(DxfStreamWriter& w, const Color& c) {
    // DXF reads an absent 62 as by layer, so a reader gets the same colour back.
    if (c.kind() == Color::Kind::ByLayer) return {};
    return w.write_color(62, c);
}

// Compares exactly: a component of 1e-300 already counts as non-zero, while -0.0 counts as zero.
bool is_zero(const Vector3& v) noexcept { return v.x == 0 && v.y == 0 && v.z == 0; }

}  // namespace

// Writes the groups a VERTEX record opens with and stops after its second subclass marker, so the
// caller must add the location and flags next: groups after a 100 belong to that subclass. A null
// `color` writes no colour group at all.
DxfResult<void> SectionWriter::write_vertex_head(Handle handle, Handle polyline, std::string_view layer,
                                                 const Color* color, std::string_view marker) {
    DxfStreamWriter& w = w_;
    TRY(w.write_string(0, "VERTEX"));
    TRY(w.write_handle(5, handle));
    TRY(w.write_handle(330, polyline));
    TRY(w.write_string(100, "AcDbEntity"));
    TRY(w.write_string(8, layer));
    if (color) TRY(write_vertex_color(w, *color));
    TRY(w.write_string(100, "AcDbVertex"));
    return w.write_string(100, marker);
}

// Picks the record layout by the entity's tag. Each case dereferences get_if unchecked, so its
// number must be the tag of the type it asks for. The POLYLINE kinds follow one order: head, own
// groups, extended data, VERTEX records, SEQEND.
DxfResult<void> SectionWriter::write_polyline_body(const EntityType& entity, Handle owner) {
    DxfStreamWriter& w = w_;
    // The start shared by the POLYLINE kinds. The point 10/20/30 is no vertex: x and y are 0 and
    // its z carries the elevation.
    auto head = [&](const EntityCommon& c, std::string_view marker, double z) -> DxfResult<void> {
        TRY(w.write_string(0, "POLYLINE"));
        TRY(write_common_entity_data(c, owner));
        TRY(w.write_string(100, marker));
        // 66 set to 1 tells the reader that VERTEX records follow, up to a SEQEND.
        TRY(w.write_i16(66, 1));
        TRY(w.write_double(10, 0));
        TRY(w.write_double(20, 0));
        return w.write_double(30, z);
    };
    // Must run after the last group of the POLYLINE itself and before the first VERTEX, or the
    // data would belong to a vertex record.
    auto xdata = [&](const EntityCommon& c) { return write_xdata(w, c.extended_data().records()); };
    // Keeps a handle the model already holds, so that references to it still match, and draws a
    // new one just for a null handle.
    auto own_or_new = [&](Handle h) { return h.is_null() ? take_handle() : h; };
    switch (entity.tag()) {
    case 5: {
        const Polyline& p = *entity.get_if<Polyline>();
        const EntityCommon& c = p.common;
        TRY(head(c, "AcDb3dPolyline", 0));
        // Keeps the closed bit alone from the stored flags and adds 8, the mark of a 3D polyline:
        // flags of 5 give (5 & 1) | 8 = 9.
        TRY(w.write_i16(70, static_cast<std::int16_t>((p.flags & 1) | 8)));
        TRY(xdata(c));
        for (const PolylineVertex& v : p.vertices) {
            // No handle or layer is read from these vertices: each takes a new handle and its
            // polyline's layer and colour.
            TRY(write_vertex_head(take_handle(), c.handle, c.layer, &c.color, "AcDb3dPolylineVertex"));
            TRY(w.write_point3d(10, v.location));
            // 32 marks a vertex of a 3D polyline, to match the 8 in the polyline's own flags.
            TRY(w.write_i16(70, 32));
        }
        // SEQEND ends the run of VERTEX records that 66 announced.
        return write_seqend(take_handle(), c.handle, c);
    }
    case 6: {
        const Polyline2D& p = *entity.get_if<Polyline2D>();
        const EntityCommon& c = p.common;
        // From AC1015 on, a 2D polyline goes out in the compact form unless something in it needs
        // separate VERTEX records; earlier versions get the heavy form below.
        if (at_least(DxfVersion::AC1015) && !polyline2d_needs_heavy_form(p)) {
            TRY(w.write_string(0, "LWPOLYLINE"));
            TRY(write_common_entity_data(c, owner));
            TRY(w.write_string(100, "AcDbPolyline"));
            // The size is capped before the cast, so a huge count cannot turn negative.
            TRY(w.write_i32(90, static_cast<std::int32_t>(std::min<std::size_t>(p.vertices.size(), INT32_MAX))));
            TRY(w.write_i16(70, static_cast<std::int16_t>(p.flags)));
            // Light vertices hold just x and y, so the height of the whole polyline goes into 38.
            TRY(w.write_double(38, p.elevation));
            if (p.thickness != 0) TRY(w.write_double(39, p.thickness));
            for (const Vertex2D& v : p.vertices) {
                TRY(w.write_double(10, v.location.x));
                TRY(w.write_double(20, v.location.y));
                // This form writes no default width for the polyline, so it is resolved per
                // vertex: with a default of 2.5, a vertex width of 0 writes 2.5 and a vertex width
                // of 1 writes 1.
                TRY(w.write_double(40, v.start_width != 0 ? v.start_width : p.start_width));
                TRY(w.write_double(41, v.end_width != 0 ? v.end_width : p.end_width));
                TRY(w.write_double(42, v.bulge));
                if (v.id != 0) TRY(w.write_i32(91, v.id));
            }
            TRY(write_normal(w, p.normal));
            return xdata(c);
        }
        // In the heavy form the elevation travels as the z of the head's point instead of a 38.
        TRY(head(c, "AcDb2dPolyline", p.elevation));
        TRY(w.write_i16(70, static_cast<std::int16_t>(p.flags)));
        if (p.thickness != 0) TRY(w.write_double(39, p.thickness));
        // The default widths stand on the polyline here, so the vertices below write just their
        // own non-zero widths and no default is merged in.
        if (p.start_width != 0) TRY(w.write_double(40, p.start_width));
        if (p.end_width != 0) TRY(w.write_double(41, p.end_width));
        TRY(write_normal(w, p.normal));
        TRY(xdata(c));
        for (const Vertex2D& v : p.vertices) {
            TRY(write_vertex_head(take_handle(), c.handle, c.layer, &c.color, "AcDb2dVertex"));
            TRY(w.write_point3d(10, v.location));
            if (v.start_width != 0) TRY(w.write_double(40, v.start_width));
            if (v.end_width != 0) TRY(w.write_double(41, v.end_width));
            if (v.bulge != 0) TRY(w.write_double(42, v.bulge));
            TRY(w.write_i16(70, v.flags));
            // DXF gives angles such as 50 in degrees, hence the conversion.
            TRY(w.write_double(50, degrees(v.tangent_direction)));
        }
        return write_seqend(take_handle(), c.handle, c);
    }
    case 7: {
        const Polyline3D& p = *entity.get_if<Polyline3D>();
        const EntityCommon& c = p.common;
        TRY(head(c, "AcDb3dPolyline", p.elevation));
        TRY(w.write_i16(70, p.flags.to_bits()));
        if (p.smooth_surface_type != 0) TRY(w.write_i16(75, p.smooth_surface_type));
        TRY(xdata(c));
        for (const Vertex3DPolyline& v : p.vertices) {
            // These vertices keep a handle and a layer of their own; the colour still comes from
            // the polyline.
            TRY(write_vertex_head(own_or_new(v.handle), c.handle, v.layer, &c.color, "AcDb3dPolylineVertex"));
            TRY(w.write_point3d(10, v.location));
            TRY(w.write_i16(70, static_cast<std::int16_t>(v.flags)));
        }
        return write_seqend(take_handle(), c.handle, c);
    }
    case 8: {
        const LwPolyline& p = *entity.get_if<LwPolyline>();
        TRY(w.write_string(0, "LWPOLYLINE"));
        TRY(write_common_entity_data(p.common, owner));
        TRY(w.write_string(100, "AcDbPolyline"));
        TRY(w.write_i32(90, static_cast<std::int32_t>(std::min<std::size_t>(p.vertices.size(), INT32_MAX))));
        // The model holds the linetype generation setting apart from the flags, and DXF holds it
        // as bit 128: flags of 1 with plinegen set give 129.
        TRY(w.write_i16(70, static_cast<std::int16_t>(p.flags | (p.plinegen ? 128 : 0))));
        TRY(w.write_double(38, p.elevation));
        if (p.thickness != 0) TRY(w.write_double(39, p.thickness));
        if (p.constant_width != 0) TRY(w.write_double(43, p.constant_width));
        for (const LwVertex& v : p.vertices) {
            TRY(w.write_double(10, v.x));
            TRY(w.write_double(20, v.y));
            TRY(w.write_double(40, v.start_width));
            TRY(w.write_double(41, v.end_width));
            TRY(w.write_double(42, v.bulge));
            // Written from AC1024 on, and just for vertices that have an id.
            if (v.id != 0 && at_least(DxfVersion::AC1024)) TRY(w.write_i32(91, v.id));
        }
        return write_normal(w, p.normal);
    }
    case 36: {
        const PolyfaceMesh& p = *entity.get_if<PolyfaceMesh>();
        const EntityCommon& c = p.common;
        TRY(head(c, "AcDbPolyFaceMesh", p.elevation));
        TRY(w.write_i16(70, static_cast<std::int16_t>(p.flags)));
        // 71 is a signed 16-bit group: without the cap, 40000 vertices would be cast to -25536.
        // The face count in 72 is treated likewise.
        TRY(w.write_i16(71, static_cast<std::int16_t>(std::min<std::size_t>(p.vertices.size(), 32767))));
        TRY(w.write_i16(72, static_cast<std::int16_t>(std::min<std::size_t>(p.faces.size(), 32767))));
        TRY(xdata(c));
        // All vertices come before the faces, because a face names them by their position in this
        // run, counted from 1.
        for (const PolyfaceVertex& v : p.vertices) {
            TRY(write_vertex_head(own_or_new(v.common.handle), c.handle, v.common.layer, nullptr,
                                  "AcDbPolyFaceMeshVertex"));
            TRY(w.write_point3d(10, v.location));
            // 192 is 128 + 64. A reader tells the two kinds of VERTEX record apart by these bits:
            // a location vertex has both, a face has 128 without 64.
            TRY(w.write_i16(70, static_cast<std::int16_t>(v.flags | 192)));
        }
        for (const PolyfaceFace& f : p.faces) {
            // Written out here instead of through write_vertex_head, since a face record carries
            // the single marker AcDbFaceRecord and no AcDbVertex.
            TRY(w.write_string(0, "VERTEX"));
            TRY(w.write_handle(5, own_or_new(f.common.handle)));
            TRY(w.write_handle(330, c.handle));
            TRY(w.write_string(100, "AcDbEntity"));
            TRY(w.write_string(8, f.common.layer));
            // A face without a colour writes none. A true colour goes to the 32-bit group 420, and
            // the other kinds go to 62 as a colour number.
            if (f.color) {
                if (f.color->kind() == Color::Kind::Rgb)
                    TRY(w.write_i32(420, static_cast<std::int32_t>(f.color->rgb_value())));
                else TRY(write_color_i16(w, 62, *f.color));
            }
            TRY(w.write_string(100, "AcDbFaceRecord"));
            // A face has no place of its own, so its point is zero; its shape comes from the
            // indices in 71 to 74.
            TRY(w.write_point3d(10, Vector3{}));
            TRY(w.write_i16(70, static_cast<std::int16_t>(f.flags | 128)));
            TRY(w.write_i16(71, f.index1));
            TRY(w.write_i16(72, f.index2));
            TRY(w.write_i16(73, f.index3));
            // Index 0 names no vertex, so a triangle simply has no 74. The indices keep their
            // sign, as DXF uses a negative one for an invisible edge.
            if (f.index4 != 0) TRY(w.write_i16(74, f.index4));
        }
        // The model keeps no SEQEND handle of its own for a polyface mesh.
        return write_seqend(take_handle(), c.handle, c);
    }
    case 42: {
        const PolygonMesh& p = *entity.get_if<PolygonMesh>();
        const EntityCommon& c = p.common;
        TRY(head(c, "AcDbPolygonMesh", 0));
        // 16 marks the polyline as a polygon mesh; without it a reader would not take the vertices
        // as a grid.
        TRY(w.write_i16(70, static_cast<std::int16_t>(p.flags | 16)));
        // The reader lays the vertices out as an M by N grid in the order written, so 4 by 3
        // stands for 12 of them. The counts come from the stored fields and not from the size of
        // the vertex list, so the two must agree.
        TRY(w.write_i16(71, static_cast<std::int16_t>(p.m_vertex_count)));
        TRY(w.write_i16(72, static_cast<std::int16_t>(p.n_vertex_count)));
        TRY(w.write_i16(73, static_cast<std::int16_t>(p.m_density)));
        TRY(w.write_i16(74, static_cast<std::int16_t>(p.n_density)));
        TRY(w.write_i16(75, static_cast<std::int16_t>(p.smooth_surface_type)));
        TRY(write_normal(w, p.normal));
        TRY(xdata(c));
        // Mesh vertices keep neither handle nor layer of their own: each
        // takes a new handle and the mesh's layer.
        for (const PolygonMeshVertex& v : p.vertices) {
            TRY(write_vertex_head(take_handle(), c.handle, c.layer, &c.color, "AcDbPolygonMeshVertex"));
            TRY(w.write_point3d(10, v.location));
            if (v.flags != 0) TRY(w.write_i16(70, static_cast<std::int16_t>(v.flags)));
        }
        return write_seqend(take_handle(), c.handle, c);
    }
    case 28: {
        const Mesh& m = *entity.get_if<Mesh>();
        TRY(w.write_string(0, "MESH"));
        TRY(write_common_entity_data(m.common, owner));
        TRY(w.write_string(100, "AcDbSubDMesh"));
        TRY(w.write_i16(71, m.version));
        TRY(w.write_byte(72, m.blend_crease ? 1 : 0));
        TRY(w.write_i32(91, m.subdivision_level));
        // Caps a size at the largest value a 32-bit group can hold.
        auto count = [](std::size_t n) { return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX)); };
        TRY(w.write_i32(92, count(m.vertices.size())));
        for (const Vector3& v : m.vertices) TRY(w.write_point3d(10, v));
        // 93 gives the length of the face list and not the number of faces: each face takes one
        // entry for its size and one per index. Two quads and a triangle make 5 + 5 + 4 = 14.
        std::size_t face_list = 0;
        for (const MeshFace& f : m.faces) face_list += f.indices.size() + 1;
        TRY(w.write_i32(93, count(face_list)));
        // Sizes and indices share code 90, so a reader tells them apart by position alone. Each
        // size must come right before its own indices.
        for (const MeshFace& f : m.faces) {
            TRY(w.write_i32(90, count(f.indices.size())));
            for (std::int32_t i : f.indices) TRY(w.write_i32(90, i));
        }
        // 94 counts edges, though each edge then writes two entries, its start and its end.
        TRY(w.write_i32(94, count(m.edges.size())));
        for (const MeshEdge& e : m.edges) {
            TRY(w.write_i32(90, e.start));
            TRY(w.write_i32(90, e.end));
        }
        // One crease per edge, in the order of the edges above, which is why the edge count is
        // repeated.
        TRY(w.write_i32(95, count(m.edges.size())));
        for (const MeshEdge& e : m.edges) TRY(w.write_double(140, e.crease));
        // The closing 90 is a count too: 0 says that no part of the mesh overrides a property.
        return w.write_i32(90, 0);
    }
    case 27: {
        const MLine& m = *entity.get_if<MLine>();
        TRY(w.write_string(0, "MLINE"));
        TRY(write_common_entity_data(m.common, owner));
        TRY(w.write_string(100, "AcDbMline"));
        TRY(w.write_string(2, m.style_name));
        // 340 is written in any case, with a null handle when the model has no style handle.
        TRY(w.write_handle(340, m.style_handle.value_or(Handle{})));
        TRY(w.write_double(40, m.scale_factor));
        TRY(w.write_i16(70, static_cast<std::int16_t>(m.justification)));
        // Bit 1 means that there are vertices, so it is worked out from the list and not taken
        // from the flags; 14 keeps bits 2, 4 and 8. Flags of 3 with no vertices give 2, and flags
        // of 8 with vertices give 9.
        TRY(w.write_i16(71, static_cast<std::int16_t>((m.flags & 14) | (m.vertices.empty() ? 0 : 1))));
        TRY(w.write_i16(72, static_cast<std::int16_t>(std::min<std::size_t>(m.vertices.size(), 32767))));
        TRY(w.write_i16(73, static_cast<std::int16_t>(m.element_count)));
        TRY(w.write_point3d(10, m.start_point));
        TRY(w.write_point3d(210, m.normal));
        for (const MLineVertex& v : m.vertices) {
            TRY(w.write_point3d(11, v.position));
            TRY(w.write_point3d(12, v.direction));
            TRY(w.write_point3d(13, v.miter));
            // The two lists may differ in length and the longer one decides. With three parameter
            // lists and two fill lists, the third round writes its parameters and then 75 as 0.
            const std::size_t segments = std::max(v.segment_parameters.size(), v.fill_parameters.size());
            for (std::size_t s = 0; s < segments; ++s) {
                // A lasting empty list lets both branches below yield a reference, so no vector is
                // copied and nothing dangles.
                static const std::vector<double> none;
                const auto& params = s < v.segment_parameters.size() ? v.segment_parameters[s] : none;
                const auto& fills = s < v.fill_parameters.size() ? v.fill_parameters[s] : none;
                // The count goes ahead of its values, since a reader uses it to know how many 41
                // groups belong to this element; 75 does the same for 42.
                TRY(w.write_i16(74, static_cast<std::int16_t>(std::min<std::size_t>(params.size(), 32767))));
                for (double d : params) TRY(w.write_double(41, d));
                TRY(w.write_i16(75, static_cast<std::int16_t>(std::min<std::size_t>(fills.size(), 32767))));
                for (double d : fills) TRY(w.write_double(42, d));
            }
        }
        return {};
    }
    default: break;
    }
    // Reached for a tag without a case above, before this method has written anything.
    return std::unexpected(DxfError::not_implemented("polyline body of another kind"));
}

// Writes a VIEWPORT as one record. Several groups are left out when their value is zero or null,
// and others depend on the version written.
DxfResult<void> SectionWriter::write_viewport_body(const Viewport& v, Handle owner) {
    DxfStreamWriter& w = w_;
    TRY(w.write_string(0, "VIEWPORT"));
    TRY(write_common_entity_data(v.common, owner));
    TRY(w.write_string(100, "AcDbViewport"));
    TRY(w.write_point3d(10, v.center));
    TRY(w.write_double(40, v.width));
    TRY(w.write_double(41, v.height));
    // A stored id wins. An id of 0 is looked up by the viewport's handle in the numbers held by
    // the section writer, and stays 0 if there is no entry.
    std::int16_t number = v.viewport_id;
    if (number == 0)
        if (auto it = viewport_numbers_.find(v.common.handle); it != viewport_numbers_.end()) number = it->second;
    // The first match decides 68: the stored status, then 0 for a viewport that is off, then -1
    // for one that is on but off screen, else the number. Number 3 on and off screen gives 68 as
    // -1 while 69 stays 3.
    std::int16_t status = number;
    if (v.has_stored_status) status = v.stored_status;
    else if (!v.status_flags.is_on || v.status_flags.is_off) status = 0;
    else if (v.is_off_screen) status = -1;
    TRY(w.write_i16(68, status));
    TRY(w.write_i16(69, number));
    // The four grid flags take bits 18 to 21 of 90, as 262144 is 1 << 18. Flags 0 and 2 set add
    // 262144 + 1048576 = 1310720. Before AC1021 these bits are not added.
    std::uint32_t bits = v.status_flags.to_bits();
    if (at_least(DxfVersion::AC1021))
        for (std::uint32_t k = 0; k < 4; ++k)
            if (v.grid_flags[k]) bits |= 262144u << k;
    TRY(w.write_i32(90, static_cast<std::int32_t>(bits)));
    TRY(write_view_points(w, v.view_center, v.snap_base_point, v.snap_spacing, v.grid_spacing, v.view_direction,
                          v.view_target));
    TRY(w.write_double(42, v.lens_length));
    TRY(w.write_double(43, v.front_clip));
    TRY(w.write_double(44, v.back_clip));
    TRY(w.write_double(45, v.view_height));
    TRY(w.write_double(50, degrees(v.snap_angle)));
    TRY(w.write_double(51, degrees(v.twist_angle)));
    TRY(w.write_i16(72, v.circle_zoom_percent));
    // Null handles are skipped, so each 331 names a layer.
    for (Handle h : v.frozen_layers)
        if (!h.is_null()) TRY(w.write_handle(331, h));
    if (!v.clip_boundary_handle.is_null()) TRY(w.write_handle(340, v.clip_boundary_handle));
    TRY(w.write_byte(281, v.render_mode));
    if (v.ucs_per_viewport) TRY(w.write_i16(71, 1));
    // Origin and axes are tested one by one: a zero vector leaves out its own group and no other.
    if (!is_zero(v.ucs_origin)) TRY(w.write_point3d(110, v.ucs_origin));
    if (!is_zero(v.ucs_x_axis)) TRY(w.write_point3d(111, v.ucs_x_axis));
    if (!is_zero(v.ucs_y_axis)) TRY(w.write_point3d(112, v.ucs_y_axis));
    if (v.elevation != 0) TRY(w.write_double(146, v.elevation));
    if (v.grid_major != 0) TRY(w.write_i16(61, v.grid_major));
    // Left out for versions before AC1018.
    if (at_least(DxfVersion::AC1018)) TRY(w.write_i16(170, v.shade_plot_mode));
    return {};
}

}  // namespace plotwerk::io::dxf::writer
