#pragma once
// An entity kept only as its DWG record goes to DXF as a proxy entity
// carrying that record's data. Splitting the record into its streams is
// the DWG layer's work, which installs its splitter here; this is the DXF
// writer's entry point to it.

#include <cstdint>
#include <span>
#include <vector>

#include "plotwerk/error.hpp"
#include "plotwerk/objects/semantic_property.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dxf::writer {

struct OpaqueEntityData {
    std::uint16_t object_type = 0;  // as the record states it
    objects::semantic_property::ProxyPayload entity_data;  // the main data after the common entity data
    objects::semantic_property::ProxyPayload string_data;  // the rest of the text stream
    std::vector<ProxyObjectReference> references;
    bool has_text_stream = false;
};

// The record (bytes and its handle-stream size in bits) of a drawing of
// `version`: its object type, checked against stored_type when that is
// positive; its common entity data, whose handle must be `expected`; and
// what follows, within the limits of a proxy's bit counts. The errors are
// the texts a refusal reports.
DxfResult<OpaqueEntityData> split_opaque_entity_record(std::span<const std::uint8_t> bytes,
                                                       std::uint64_t handle_stream_bits, DxfVersion version,
                                                       std::int16_t stored_type, Handle expected);

// The splitter behind split_opaque_entity_record; until one is installed
// every record is refused.
using OpaqueEntitySplitter = DxfResult<OpaqueEntityData> (*)(std::span<const std::uint8_t>, std::uint64_t,
                                                             DxfVersion, std::int16_t, Handle);
void install_opaque_entity_splitter(OpaqueEntitySplitter splitter) noexcept;

}  // namespace plotwerk::io::dxf::writer
