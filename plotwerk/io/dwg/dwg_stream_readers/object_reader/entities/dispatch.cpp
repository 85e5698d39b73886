#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dispatch.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"

namespace plotwerk::io::dwg::object_reader::entities {
namespace {

HelixData read_helix(DwgMergedReader& r, DxfVersion dxf) {
    DwgBitReader& m = r.main();
    HelixData d;
    d.spline = read_spline(r, dxf);
    d.major_version = m.read_bit_long();
    d.maintenance_version = m.read_bit_long();
    d.axis_base_point = m.read_3bit_double();
    d.start_point = m.read_3bit_double();
    d.axis_vector = m.read_3bit_double();
    d.radius = m.read_bit_double();
    d.turns = m.read_bit_double();
    d.turn_height = m.read_bit_double();
    d.handedness = m.read_bit();
    d.constraint_type = m.read_byte();
    return d;
}

}  // namespace

bool is_entity_type_code(std::uint16_t code) noexcept {
    return (code >= 1 && code <= 41) || (code >= 43 && code <= 47) || code == 74 || code == 77 || code == 78 ||
           code == 498 || code >= 0xFFE4;
}

std::optional<EntityBody> decode_entity_body(const DwgObjectReader& reader, DwgMergedReader& r,
                                             std::uint16_t type_code, const EntityCommonData& common,
                                             const EntityDecodeOptions& options) {
    const DwgVersion dwg = reader.dwg_version();
    const DxfVersion dxf = reader.dxf_version();
    DwgBitReader& m = r.main();
    switch (type_code) {
    case 1: return read_text(r, dwg);
    case 2: return read_attribute_entity(r, dwg, dxf);
    case 3: return read_attribute_definition(r, dwg, dxf);
    case 4: return BlockData{detail::read_tv(r)};
    case 5:
    case 6: return EmptyBody{};
    case 7: return read_insert(r, dwg);
    case 8: return read_minsert(r, dwg);
    case 10: return read_vertex2d(r, dwg);
    case 11:
    case 12:
    case 13: return read_vertex3d(r);
    case 14: return read_pface_face(r);
    case 15: return read_polyline2d(r, dwg);
    case 16: return read_polyline3d(r, dwg);
    case 17: return read_arc(r);
    case 18: return read_circle(r);
    case 19: return read_line(r, dwg);
    case 20: return read_dimension_ordinate(r, dwg);
    case 21: return read_dimension_linear(r, dwg);
    case 22: return read_dimension_aligned(r, dwg);
    case 23: return read_dimension_angular_3pt(r, dwg);
    case 24: return read_dimension_angular_2ln(r, dwg);
    case 25: return read_dimension_radius(r, dwg);
    case 26: return read_dimension_diameter(r, dwg);
    case 27: return read_point(r);
    case 28: return read_face3d(r, dwg);
    case 29: return read_polyface_mesh(r, dwg);
    case 30: return read_polygon_mesh(r, dwg);
    case 31:
    case 32: return read_solid(r);
    case 33: return read_shape(r);
    case 34: return read_viewport(r, dwg);
    case 35: return read_ellipse(r);
    case 36: return read_spline(r, dxf);
    case 37:
    case 38:
    case 39: return read_acis_entity(r, dwg, dxf, common.has_ds_binary_data);
    case 40:
    case 41: {
        RayData d;
        d.base_point = m.read_3bit_double();
        d.direction = m.read_3bit_double();
        return d;
    }
    case 43: return read_ole_frame(r, dwg);
    case 44: return read_mtext(r, dwg, dxf);
    case 45: return read_leader(r, dwg, dxf);
    case 46: return read_tolerance(r, dwg);
    case 47: return read_mline(r);
    case 74: return read_ole2frame(r, dwg);
    case 77: {
        LwPolylineData d;
        read_lwpolyline_impl(r, dwg, false, d);
        return d;
    }
    case 78: return read_hatch_kind(r, dwg, false);
    case 498: return read_proxy_entity(r, dwg, dxf, common.graphics.value_or(std::vector<std::byte>{}), r.own_handle);
    case 0xFFE4: return read_hatch_kind(r, dwg, true);
    case 0xFFE5: return read_point_cloud_ex(r);
    case 0xFFE6: return read_point_cloud(r, dxf);
    case 0xFFE7: return read_coordination_model(r);
    case 0xFFE8: return read_geo_position_marker(r, dxf);
    case 0xFFE9: return read_remote_text(r);
    case 0xFFEA: return read_arc_aligned_text(r);
    case 0xFFEB: return read_section_object(r);
    case 0xFFEC: return CameraData{detail::read_h(r)};
    case 0xFFED: return read_dimension_large_radial(r, dwg);
    case 0xFFEE: return read_dimension_arc(r, dwg);
    case 0xFFEF: return read_light(r, options.photometric);
    case 0xFFF0: return read_table(r, dwg, dxf);
    case 0xFFF1: return read_helix(r, dxf);
    case 0xFFF2:
    case 0xFFF3:
    case 0xFFF4: return read_underlay(r);
    case 0xFFF5: return read_surface(r, dwg, dxf, common.has_ds_binary_data, SurfaceKind::Nurbs, options.embedded);
    case 0xFFF6: return read_surface(r, dwg, dxf, common.has_ds_binary_data, SurfaceKind::Swept, options.embedded);
    case 0xFFF7: return read_surface(r, dwg, dxf, common.has_ds_binary_data, SurfaceKind::Revolved, options.embedded);
    case 0xFFF8: return read_surface(r, dwg, dxf, common.has_ds_binary_data, SurfaceKind::Lofted, options.embedded);
    case 0xFFF9: return read_surface(r, dwg, dxf, common.has_ds_binary_data, SurfaceKind::Extruded, options.embedded);
    case 0xFFFA: return read_surface(r, dwg, dxf, common.has_ds_binary_data, SurfaceKind::Plane, options.embedded);
    case 0xFFFB: return read_surface(r, dwg, dxf, common.has_ds_binary_data, SurfaceKind::Generic, options.embedded);
    case 0xFFFD: return read_multileader(r, dwg, dxf);
    case 0xFFFC:
    case 0xFFFF: return read_raster_image(r, dwg);
    case 0xFFFE: {
        MeshData d;
        const MeshFaceBudget& b = reader.mesh_face_budget();
        read_mesh_with_budget(r, b.faces, b.indices, d);
        return d;
    }
    default: return std::nullopt;
    }
}

}  // namespace plotwerk::io::dwg::object_reader::entities
