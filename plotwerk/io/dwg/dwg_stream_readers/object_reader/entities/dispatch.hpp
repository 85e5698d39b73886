#pragma once
// The type-code dispatch of entity bodies: one call decodes the body of
// any entity record whose type code has a decoder, after the common entity
// data, into that kind's data record.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/curves.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dimensions.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/hatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/leader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/multileader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/point_clouds.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/polylines.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/proxy.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/references.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/surfaces.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/tables.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/text.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/viewports.hpp"

namespace plotwerk::io::dwg {
class DwgObjectReader;
}

namespace plotwerk::io::dwg::object_reader::entities {

// ENDBLK and SEQEND: nothing after the common entity data.
struct EmptyBody {};

struct BlockData {
    std::string name;
};

struct CameraData {
    Handle view;
};

using EntityBody =
    std::variant<EmptyBody, BlockData, TextData, AttributeData, InsertData, MInsertData, Vertex2dData, Vertex3dData,
                 PfaceFaceData, Polyline2dData, Polyline3dData, ArcData, CircleData, LineData, LinearDimensionData,
                 AlignedDimensionData, OrdinateDimensionData, RadialDimensionData, Angular3PtDimensionData,
                 Angular2LnDimensionData, LargeRadialDimensionData, ArcDimensionData, PointData, Face3dData,
                 PolyfaceMeshData, PolygonMeshData, SolidData, ShapeData, ViewportData, EllipseData, SplineData,
                 RayData, OleFrameData, MTextData, LeaderData, ToleranceData, MLineData, Ole2FrameData,
                 LwPolylineData, HatchData, GeoPositionMarkerData, RemoteTextData, ArcAlignedTextData,
                 SectionObjectData, CameraData, CoordinationModelData, LightData, HelixData, UnderlayData,
                 RasterImageData, MeshData, AcisEntityData, ProxyEntityResult, PointCloudData, PointCloudExData,
                 TableEntityData, MultiLeaderData, SurfaceResult>;

struct EntityDecodeOptions {
    // The drawing measures lighting in photometric units (LIGHT records
    // then carry their photometric part).
    bool photometric = false;
    // Turns the embedded entities of surfaces into entities; without one
    // they keep their bits.
    const EmbeddedEntityDecoder* embedded = nullptr;
};

// Whether records of this (resolved) type code are entities: 1 to 41, 43
// to 47, OLE2FRAME, LWPOLYLINE, HATCH, the proxy entity and the class
// entity codes from 0xFFE4 up.
bool is_entity_type_code(std::uint16_t type_code) noexcept;

// The body of an entity record whose merged reader stands after its common
// entity data; none for a type code without a decoder. Never fails: the
// record's sticky errors tell whether the body read cleanly.
std::optional<EntityBody> decode_entity_body(const DwgObjectReader& reader, DwgMergedReader& r,
                                             std::uint16_t type_code, const EntityCommonData& common,
                                             const EntityDecodeOptions& options = {});

}  // namespace plotwerk::io::dwg::object_reader::entities
