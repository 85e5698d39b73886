#include "plotwerk/io/embedded_records.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/embedded_entity.hpp"

namespace plotwerk::io::embedded_records {

namespace {

constexpr dwg::DwgVersion kDwg = dwg::DwgVersion::AC24;
constexpr DxfVersion kDxf = DxfVersion::AC1032;

dwg::DwgVersion family_of(DxfVersion v) {
    switch (v) {
        case DxfVersion::AC1009: return dwg::DwgVersion::AC9;
        case DxfVersion::AC1012:
        case DxfVersion::AC1014: return dwg::DwgVersion::AC12;
        case DxfVersion::AC1015: return dwg::DwgVersion::AC15;
        case DxfVersion::AC1018: return dwg::DwgVersion::AC18;
        case DxfVersion::AC1021: return dwg::DwgVersion::AC21;
        default: return kDwg;
    }
}

// The DXF version the codec is given with the family: the newest layout
// stands for every version from AC1024 on.
DxfVersion codec_version(DxfVersion target) { return family_of(target) == kDwg ? kDxf : target; }

std::optional<Encoded> encoded(const dwg::EmbeddedBody& body, DxfVersion target = kDxf) {
    dwg::EncodedEmbeddedEntity e = dwg::encode_embedded_entity(body, family_of(target), codec_version(target));
    if (e.bit_length == 0 || e.type_code == 0) return std::nullopt;
    return Encoded{e.type_code, e.bit_length, std::move(e.bytes)};
}

}  // namespace

std::optional<Encoded> encode(const EmbeddedEntity& entity, DxfVersion target) {
    if (!entity) return std::nullopt;
    return encoded(dwg::EmbeddedBody(entity), target);
}

std::optional<Encoded> encode(const SolidHistoryEntity& entity, DxfVersion target) {
    if (entity.entity) return encoded(dwg::EmbeddedBody(entity.entity), target);
    if (entity.bit_length == 0) return std::nullopt;
    return encoded(dwg::EmbeddedBody(dwg::RawEmbeddedEntity{entity.type_code, entity.bit_length, entity.bytes}),
                   target);
}

std::optional<Encoded> encode(const EmbeddedEntity& entity) { return encode(entity, kDxf); }

std::optional<Encoded> encode(const SolidHistoryEntity& entity) { return encode(entity, kDxf); }

std::optional<SolidHistoryEntity> decode(std::uint32_t type_code, std::uint64_t bit_count,
                                         std::vector<std::uint8_t> bytes, DxfVersion target) {
    std::optional<dwg::EmbeddedBody> body = dwg::decode_embedded_entity(type_code, bit_count, std::move(bytes),
                                                                        family_of(target), codec_version(target));
    if (!body) return std::nullopt;
    return dwg::object_reader::dynamic_block::history_entity_from_body(type_code, std::move(*body));
}

std::optional<SolidHistoryEntity> decode(std::uint32_t type_code, std::uint64_t bit_count,
                                         std::vector<std::uint8_t> bytes) {
    return decode(type_code, bit_count, std::move(bytes), kDxf);
}

}  // namespace plotwerk::io::embedded_records
