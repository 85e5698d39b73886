#pragma once
// Decoders of the surface entities (plane, extruded, lofted, revolved,
// swept, NURBS and the generic surface): the modeler block, an optional
// second payload, the isoline counts and the kind's own fields, whose
// profile, path, cross-section and guide curves are embedded entities.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "plotwerk/entities/solids.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

// Decodes the bits of an embedded entity of a DWG type code as a
// standalone entity; none for codes it does not decode.
using EmbeddedEntityDecoder = std::function<std::optional<EmbeddedEntity>(
    std::uint32_t type_code, std::span<const std::uint8_t> bits, std::int64_t bit_length, DwgVersion dwg,
    DxfVersion dxf)>;

// An entity carried inside another record. It keeps the code it was read
// with (written back unchanged) and its own bits, which the decoder (when
// one is given) turns into the entity.
struct SurfaceEmbeddedEntity {
    std::uint32_t entity_code = 0;
    std::optional<AcisData> acis;    // codes 15 and 16: modeler data
    std::vector<std::uint8_t> bits;  // any other code
    std::int64_t bit_length = 0;
    EmbeddedEntity entity;           // the decoded entity, when there is one
};

struct ExtrudedSurfaceBody {
    SweepOptions sweep;
    Vector3 sweep_vector{};
    Matrix16 transform{};
    std::optional<SurfaceEmbeddedEntity> profile;
};

struct LoftedSurfaceBody {
    Matrix16 transform{};
    LoftOptions options;
    std::int32_t plane_normal_lofting_type = 0;
    bool has_path = false;
    std::vector<SurfaceEmbeddedEntity> cross_sections;
    std::vector<SurfaceEmbeddedEntity> guides;
    std::optional<SurfaceEmbeddedEntity> path;
};

struct RevolvedSurfaceBody {
    double draft_angle = 0, draft_start_distance = 0, draft_end_distance = 0, twist_angle = 0;
    bool solid = false;
    bool close_to_axis = false;
    Vector3 axis_point{};
    Vector3 axis_vector{};
    double revolve_angle = 0, start_angle = 0;
    Matrix16 transform{};
    std::optional<SurfaceEmbeddedEntity> profile;
};

struct SweptSurfaceBody {
    SweepOptions sweep;
    Matrix16 sweep_entity_transform{};
    Matrix16 path_entity_transform{};
    std::optional<SurfaceEmbeddedEntity> profile;
    std::optional<SurfaceEmbeddedEntity> path;
};

using SurfaceBody = std::variant<std::monostate, ExtrudedSurfaceBody, LoftedSurfaceBody, RevolvedSurfaceBody,
                                 SweptSurfaceBody, NurbsSurfaceData>;

struct SurfaceResult {
    SurfaceKind kind = SurfaceKind::Generic;
    SurfaceBody body;
    AcisEntityData acis;
    std::uint16_t u_isolines = 0;
    std::uint16_t v_isolines = 0;
    std::uint16_t modeler_format_version = 0;  // 1 after a decode, 0 in the fallback
};

// decoder: turns embedded entities into entities; without one they keep
// their bits only.
SurfaceResult read_surface(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf, bool has_ds_binary_data,
                           SurfaceKind kind, const EmbeddedEntityDecoder* decoder = nullptr);
// 16 values, stored transposed: value i lands in slot (i mod 4) * 4 + i / 4.
Matrix16 read_surface_matrix(DwgMergedReader& r);
SweepOptions read_surface_sweep_options(DwgMergedReader& r);
std::optional<SurfaceEmbeddedEntity> read_surface_embedded_entity(DwgMergedReader& r, DwgVersion dwg,
                                                                  DxfVersion dxf,
                                                                  const EmbeddedEntityDecoder* decoder = nullptr);
// The bits of an embedded entity of that code: nothing when they are not
// there (the reader then holds the count error) or the decoder does not
// know the code.
std::optional<SurfaceEmbeddedEntity> read_embedded_entity_bits(DwgMergedReader& r, std::uint32_t type_code,
                                                               std::int64_t bit_length, DwgVersion dwg,
                                                               DxfVersion dxf, const EmbeddedEntityDecoder* decoder);

}  // namespace plotwerk::io::dwg::object_reader::entities
