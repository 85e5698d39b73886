#pragma once
// Curves and profiles kept inside the library's own xrecords travel as
// their DWG encoding: type code, bit count and bytes, always in the bit
// layout of AC1032 so that a record reads alike whatever version the
// drawing or the file has. The codec is the DWG layer's: it installs itself
// here (install), so that the model and the DXF layer reach it without
// linking the layer above them.

#include <cstdint>
#include <optional>
#include <vector>

#include "plotwerk/objects/dynamic_block.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::embedded_records {

struct Encoded {
    std::uint32_t type_code = 0;
    std::uint64_t bit_count = 0;
    std::vector<std::uint8_t> bytes;
};

// Nothing for an entity without a body of its own (a null entity, modeler
// data only).
std::optional<Encoded> encode(const EmbeddedEntity& entity);
// A decoded entity or, for bits the codec cannot interpret, the bits as
// read.
std::optional<Encoded> encode(const SolidHistoryEntity& entity);
// The same in the bit layout of the DWG version that goes with a DXF
// file of `target` (AC1009, R13/R14, AC1015, AC1018, AC1021, else AC1024),
// for the records a DXF file carries inside its own groups.
std::optional<Encoded> encode(const EmbeddedEntity& entity, DxfVersion target);
std::optional<Encoded> encode(const SolidHistoryEntity& entity, DxfVersion target);
// Nothing when the bytes are too short for the bit count or the count is
// zero. Bits the codec cannot interpret are kept raw (a null entity).
std::optional<SolidHistoryEntity> decode(std::uint32_t type_code, std::uint64_t bit_count,
                                         std::vector<std::uint8_t> bytes);
// The same for bits in the layout of the DWG version that goes with a DXF
// file of `target`, as encode(entity, target) writes them.
std::optional<SolidHistoryEntity> decode(std::uint32_t type_code, std::uint64_t bit_count,
                                         std::vector<std::uint8_t> bytes, DxfVersion target);

// The codec behind the functions above. Until one is installed they encode
// and decode nothing; every program that links the whole library has it.
struct Codec {
    std::optional<Encoded> (*encode_entity)(const EmbeddedEntity&, DxfVersion) = nullptr;
    std::optional<Encoded> (*encode_history)(const SolidHistoryEntity&, DxfVersion) = nullptr;
    std::optional<SolidHistoryEntity> (*decode)(std::uint32_t, std::uint64_t, std::vector<std::uint8_t>,
                                                DxfVersion) = nullptr;
};
void install(const Codec& codec) noexcept;

}  // namespace plotwerk::embedded_records
