#include "plotwerk/io/embedded_records.hpp"

#include "plotwerk/io/dwg/dwg_stream_readers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/embedded_entity.hpp"

namespace plotwerk::io::embedded_records {

namespace {

constexpr dwg::DwgVersion kDwg = dwg::DwgVersion::AC24;
constexpr DxfVersion kDxf = DxfVersion::AC1032;

std::optional<Encoded> encoded(const dwg::EmbeddedBody& body) {
    dwg::EncodedEmbeddedEntity e = dwg::encode_embedded_entity(body, kDwg, kDxf);
    if (e.bit_length == 0 || e.type_code == 0) return std::nullopt;
    return Encoded{e.type_code, e.bit_length, std::move(e.bytes)};
}

}  // namespace

std::optional<Encoded> encode(const EmbeddedEntity& entity) {
    if (!entity) return std::nullopt;
    return encoded(dwg::EmbeddedBody(entity));
}

std::optional<Encoded> encode(const SolidHistoryEntity& entity) {
    if (entity.entity) return encoded(dwg::EmbeddedBody(entity.entity));
    if (entity.bit_length == 0) return std::nullopt;
    return encoded(dwg::EmbeddedBody(dwg::RawEmbeddedEntity{entity.type_code, entity.bit_length, entity.bytes}));
}

std::optional<SolidHistoryEntity> decode(std::uint32_t type_code, std::uint64_t bit_count,
                                         std::vector<std::uint8_t> bytes) {
    std::optional<dwg::EmbeddedBody> body = dwg::decode_embedded_entity(type_code, bit_count, std::move(bytes), kDwg, kDxf);
    if (!body) return std::nullopt;
    return dwg::object_reader::dynamic_block::history_entity_from_body(type_code, std::move(*body));
}

}  // namespace plotwerk::io::embedded_records
