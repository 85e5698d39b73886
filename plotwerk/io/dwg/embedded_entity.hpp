#pragma once
// The bodies of curves and profiles that surfaces, solid histories and loft
// data carry inside their own records: a type code, a length in bits and
// the entity's body in DWG bit coding, without common entity data. A body
// that cannot be decoded faithfully stays raw, so it is written back
// exactly as read.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "plotwerk/entities/solids.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/surfaces.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg {

// The type codes of the bodies this codec decodes.
namespace embedded_code {
inline constexpr std::uint32_t kArc = 17, kCircle = 18, kLine = 19, kPoint = 27, kEllipse = 35, kSpline = 36,
                               kRegion = 37, kRay = 40, kXLine = 41, kLwPolyline = 77;
}

// A body kept as it was read.
struct RawEmbeddedEntity {
    std::uint32_t type_code = 0;
    std::uint64_t bit_length = 0;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const RawEmbeddedEntity&, const RawEmbeddedEntity&) = default;
};

// Modeler data standing alone under its own type code (never decoded from
// bits; it has no body of its own).
struct ModelerOnlyEmbeddedEntity {
    std::uint32_t type_code = 0;
    AcisData acis;
    friend bool operator==(const ModelerOnlyEmbeddedEntity&, const ModelerOnlyEmbeddedEntity&) = default;
};

// A decoded entity (POINT, LINE, ARC, CIRCLE, ELLIPSE, SPLINE, LWPOLYLINE,
// RAY, XLINE, or a 3D solid holding a region's modeler data), a raw body or
// modeler data only.
using EmbeddedBody = std::variant<EmbeddedEntity, RawEmbeddedEntity, ModelerOnlyEmbeddedEntity>;

struct EncodedEmbeddedEntity {
    std::vector<std::uint8_t> bytes;  // the last byte padded with zero bits
    std::uint64_t bit_length = 0;
    std::uint32_t type_code = 0;
};

// Nothing for a type code or a length of 0, or bytes shorter than the
// length; longer bytes are cut to it. Faults give a raw body.
std::optional<EmbeddedBody> decode_embedded_entity(std::uint32_t type_code, std::uint64_t bit_length,
                                                   std::vector<std::uint8_t> bytes, DwgVersion dwg, DxfVersion dxf);
// The version must be a known one.
EncodedEmbeddedEntity encode_embedded_entity(const EmbeddedBody& body, DwgVersion dwg, DxfVersion dxf);
// Whether `input` (bit_length bits) is the encoding up to fewer than eight
// zero padding bits on a byte boundary.
bool preserves_embedded_body(const EncodedEmbeddedEntity& encoded, std::uint32_t type_code, std::uint64_t bit_length,
                             std::span<const std::uint8_t> input);
// Reads bit_length bits from the reader's main stream and decodes them;
// nothing (and the reader unmoved) when fewer bits are left.
std::optional<EmbeddedBody> read_embedded_entity_bits(DwgMergedReader& r, std::uint32_t type_code,
                                                      std::uint64_t bit_length, DwgVersion dwg, DxfVersion dxf);

// The surface readers' hook: the decoded entity, a null entity for a body
// kept as its bits, nothing for inconsistent lengths.
object_reader::entities::EmbeddedEntityDecoder embedded_entity_decoder();

}  // namespace plotwerk::io::dwg
