/*
 * Turns a record's type code into the call that decodes its body. The caller reads the common
 * entity data first, then passes the same merged reader on, still standing where that data ends;
 * the chosen decoder reads on from there and its record is wrapped in the variant. Versions and
 * mesh budgets come from the object reader, per-record facts from the common data, and
 * drawing-wide settings from the options. Nothing is kept between calls. A new kind needs a case
 * here and, if its record type is new, an alternative in EntityBody.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dispatch.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/read_helpers.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg::object_reader::entities {
namespace {

namespace tc = type_code;

}  // namespace

// The cast maps class codes onto the negative constants: 0xFFFF becomes -1 and 0xFFE4 becomes -28.
// The answer comes from the type-code table, not from the switch below, so a code added to one is
// not thereby added to the other.
bool is_entity_type_code(std::uint16_t code) noexcept {
    return tc::is_entity_code(static_cast<std::int16_t>(code));
}

std::optional<EntityBody> decode_entity_body(const DwgObjectReader& reader, DwgMergedReader& r,
                                             std::uint16_t type_code, const EntityCommonData& common,
                                             const EntityDecodeOptions& options) {
    // Decoders take one of these versions, both or neither, so the two are not interchangeable at
    // the call sites.
    const DwgVersion dwg = reader.dwg_version();
    const DxfVersion dxf = reader.dxf_version();
    // Class-numbered kinds come with the codes counted down from 0xFFFF,
    // which the names hold as negative 16-bit values.
    switch (static_cast<std::int16_t>(type_code)) {
    case tc::kText: return read_text(r, dwg);
    case tc::kAttrib: return read_attribute_entity(r, dwg, dxf);
    case tc::kAttdef: return read_attribute_definition(r, dwg, dxf);
    case tc::kBlock: return BlockData{detail::read_tv(r)};
    // Nothing is read, yet the result holds a value: an empty body is a decoded one, unlike the
    // empty optional of an unknown code.
    case tc::kEndblk:
    case tc::kSeqend: return EmptyBody{};
    case tc::kInsert: return read_insert(r, dwg);
    case tc::kMInsert: return read_minsert(r, dwg);
    case tc::kVertex2d: return read_vertex2d(r, dwg);
    // Kinds that share a reader are not told apart in the call, so a caller that needs the exact
    // kind must keep the type code beside the body.
    case tc::kVertex3d:
    case tc::kVertexMesh:
    case tc::kVertexPface: return read_vertex3d(r);
    case tc::kVertexPfaceFace: return read_pface_face(r);
    case tc::kPolyline2d: return read_polyline2d(r, dwg);
    case tc::kPolyline3d: return read_polyline3d(r, dwg);
    case tc::kArc: return read_arc(r);
    case tc::kCircle: return read_circle(r);
    case tc::kLine: return read_line(r, dwg);
    case tc::kDimensionOrdinate: return read_dimension_ordinate(r, dwg);
    case tc::kDimensionLinear: return read_dimension_linear(r, dwg);
    case tc::kDimensionAligned: return read_dimension_aligned(r, dwg);
    case tc::kDimensionAngular3Pt: return read_dimension_angular_3pt(r, dwg);
    case tc::kDimensionAngular2Ln: return read_dimension_angular_2ln(r, dwg);
    case tc::kDimensionRadius: return read_dimension_radius(r, dwg);
    case tc::kDimensionDiameter: return read_dimension_diameter(r, dwg);
    case tc::kPoint: return read_point(r);
    case tc::kFace3d: return read_face3d(r, dwg);
    case tc::kPolylinePface: return read_polyface_mesh(r, dwg);
    case tc::kPolylineMesh: return read_polygon_mesh(r, dwg);
    case tc::kSolid:
    case tc::kTrace: return read_solid(r);
    case tc::kShape: return read_shape(r);
    case tc::kViewport: return read_viewport(r, dwg);
    case tc::kEllipse: return read_ellipse(r);
    case tc::kSpline: return read_spline(r, dxf);
    case tc::kRegion:
    case tc::kSolid3d:
    // The flag was found while reading the common data, so `common` must belong to this very
    // record.
    case tc::kBody: return read_acis_entity(r, dwg, dxf, common.has_ds_binary_data);
    case tc::kRay:
    case tc::kXLine: return read_ray(r);
    case tc::kOleFrame: return read_ole_frame(r, dwg);
    case tc::kMText: return read_mtext(r, dwg, dxf);
    case tc::kLeader: return read_leader(r, dwg, dxf);
    case tc::kTolerance: return read_tolerance(r, dwg);
    case tc::kMLine: return read_mline(r);
    case tc::kOle2Frame: return read_ole2frame(r, dwg);
    // The braces confine `d`; without them the jump to a later case would cross its
    // initialisation, which C++ rejects.
    case tc::kLwPolyline: {
        LwPolylineData d;
        // False leaves the choice of point encoding to the drawing version.
        read_lwpolyline_impl(r, dwg, false, d);
        return d;
    }
    case tc::kHatch: return read_hatch_kind(r, dwg, false);
    // Absent graphics are passed as an empty vector, so the proxy decoder sees no difference
    // between none and zero bytes. The record's own handle goes along too.
    case tc::kProxyEntity: return read_proxy_entity(r, dwg, dxf,
                                                    common.graphics.value_or(std::vector<std::byte>{}), r.own_handle);
    case tc::kMPolygon: return read_hatch_kind(r, dwg, true);
    case tc::kPointCloudEx: return read_point_cloud_ex(r);
    case tc::kPointCloud: return read_point_cloud(r, dxf);
    case tc::kCoordinationModel: return read_coordination_model(r);
    case tc::kGeoPositionMarker: return read_geo_position_marker(r, dxf);
    case tc::kRText: return read_remote_text(r);
    case tc::kArcAlignedText: return read_arc_aligned_text(r);
    case tc::kSectionObject: return read_section_object(r);
    case tc::kCamera: return CameraData{detail::read_h(r)};
    case tc::kLargeRadialDimension: return read_dimension_large_radial(r, dwg);
    case tc::kArcDimension: return read_dimension_arc(r, dwg);
    // This setting comes from the caller, not from the common data; the default options leave it
    // false.
    case tc::kLight: return read_light(r, options.photometric);
    case tc::kTable: return read_table(r, dwg, dxf);
    case tc::kHelix: return read_helix(r, dxf);
    case tc::kDgnUnderlay:
    case tc::kDwfUnderlay:
    case tc::kPdfUnderlay: return read_underlay(r);
    // The surface kinds share one reader, and the SurfaceKind argument is what tells it which one
    // the type code named. The embedded decoder may be null.
    case tc::kNurbSurface: return read_surface(r, dwg, dxf, common.has_ds_binary_data, SurfaceKind::Nurbs,
                                               options.embedded);
    case tc::kSweptSurface: return read_surface(r, dwg, dxf, common.has_ds_binary_data, SurfaceKind::Swept,
                                                options.embedded);
    case tc::kRevolvedSurface: return read_surface(r, dwg, dxf, common.has_ds_binary_data,
                                                   SurfaceKind::Revolved, options.embedded);
    case tc::kLoftedSurface: return read_surface(r, dwg, dxf, common.has_ds_binary_data, SurfaceKind::Lofted,
                                                 options.embedded);
    case tc::kExtrudedSurface: return read_surface(r, dwg, dxf, common.has_ds_binary_data,
                                                   SurfaceKind::Extruded, options.embedded);
    case tc::kPlaneSurface: return read_surface(r, dwg, dxf, common.has_ds_binary_data, SurfaceKind::Plane,
                                                options.embedded);
    case tc::kSurface: return read_surface(r, dwg, dxf, common.has_ds_binary_data, SurfaceKind::Generic,
                                           options.embedded);
    case tc::kMultiLeader: return read_multileader(r, dwg, dxf);
    case tc::kWipeout:
    case tc::kImage: return read_raster_image(r, dwg);
    // The budgets belong to the object reader rather than to the record, and they limit how many
    // faces and face indices are kept. A caller should look at budget_reached before taking the
    // face list as complete.
    case tc::kMesh: {
        MeshData d;
        const MeshFaceBudget& b = reader.mesh_face_budget();
        read_mesh_with_budget(r, b.faces, b.indices, d);
        return d;
    }
    // The reader has not been moved at this point, so an unknown code leaves the body unread.
    default: return std::nullopt;
    }
}

}  // namespace plotwerk::io::dwg::object_reader::entities
