// The codec of the embedded entities that the library's own records and
// the DXF groups of surfaces carry: the DWG entity encoders and decoders,
// run in the layout of the version that goes with the target.

#include "plotwerk/io/dwg/dwg_stream_readers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/io/dwg/embedded_entity.hpp"
#include "plotwerk/io/dwg/record_codecs.hpp"

namespace plotwerk::io::dwg::record_codecs {

namespace {

using embedded_records::Encoded;

constexpr DwgVersion kDwg = DwgVersion::AC24;
constexpr DxfVersion kDxf = DxfVersion::AC1032;

// The layout family of a DXF version; an unknown one takes the newest.
DwgVersion family_of(DxfVersion v) {
    const DwgVersion family = dwg_version_from_dxf(v);
    return family == DwgVersion::Unknown ? kDwg : family;
}

// The DXF version the codec is given with the family: the newest layout
// stands for every version from AC1024 on.
DxfVersion codec_version(DxfVersion target) { return family_of(target) == kDwg ? kDxf : target; }

std::optional<Encoded> encoded(const EmbeddedBody& body, DxfVersion target = kDxf) {
    EncodedEmbeddedEntity e = encode_embedded_entity(body, family_of(target), codec_version(target));
    if (e.bit_length == 0 || e.type_code == 0) return std::nullopt;
    return Encoded{e.type_code, e.bit_length, std::move(e.bytes)};
}

std::optional<Encoded> encode_entity(const EmbeddedEntity& entity, DxfVersion target) {
    if (!entity) return std::nullopt;
    return encoded(EmbeddedBody(entity), target);
}

std::optional<Encoded> encode_history(const SolidHistoryEntity& entity, DxfVersion target) {
    if (entity.entity) return encoded(EmbeddedBody(entity.entity), target);
    if (entity.bit_length == 0) return std::nullopt;
    return encoded(EmbeddedBody(RawEmbeddedEntity{entity.type_code, entity.bit_length, entity.bytes}), target);
}

std::optional<SolidHistoryEntity> decode(std::uint32_t type_code, std::uint64_t bit_count,
                                         std::vector<std::uint8_t> bytes, DxfVersion target) {
    std::optional<EmbeddedBody> body =
        decode_embedded_entity(type_code, bit_count, std::move(bytes), family_of(target), codec_version(target));
    if (!body) return std::nullopt;
    return object_reader::dynamic_block::history_entity_from_body(type_code, std::move(*body));
}

}  // namespace

embedded_records::Codec embedded_codec() noexcept { return {&encode_entity, &encode_history, &decode}; }

}  // namespace plotwerk::io::dwg::record_codecs
