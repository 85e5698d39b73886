#pragma once
// Decoders of proxy entities and of the opaque remainder of any record:
// the main-data and text-stream bits left and the handle references that
// follow, kept so that they can be written back unchanged. A proxy whose
// payload is this library's registered-class envelope becomes that class's
// data again.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/objects/semantic_property.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::entities {

using objects::semantic_property::ProxyPayload;

struct ProxyPayloadData {
    ProxyPayload main;
    ProxyPayload text;
    std::vector<ProxyObjectReference> references;
};

struct ProxyEntityData {
    std::string class_name;  // empty before AC1018
    ProxyPayload graphics;
    ProxyPayloadData payload;
    std::uint32_t proxy_class_id = 498;
    std::uint32_t application_class_id = 0;
    std::uint32_t format_word = 0;  // version in the low 16 bits, maintenance release in the high
    std::uint32_t version = 0;
    std::uint32_t maintenance_release = 0;
    bool data_format = false;
};

struct RegisteredClassData {
    objects::semantic_property::RegisteredClassEnvelope envelope;
    ProxyPayload text;
    std::vector<ProxyObjectReference> references;
};

using ProxyEntityResult = std::variant<ProxyEntityData, RegisteredClassData>;

// Reads what is left of each stream of the record; reference resolves the
// relative handle codes (normally the record's own handle).
ProxyPayloadData read_proxy_payload(DwgMergedReader& r, std::uint64_t reference);
// The handle references left in the record's handle stream (from AC1024
// within its framed size), each with the kind of its code (relative codes
// are of none). A handle that does not read ends the list without marking
// the record as damaged; so does the null handle when `null_ends` is set
// (it is not kept).
std::vector<ProxyObjectReference> read_payload_references(DwgMergedReader& r, std::uint64_t reference,
                                                          bool null_ends);
// graphics: the proxy graphics bytes of the common entity data.
ProxyEntityResult read_proxy_entity(DwgMergedReader& r, DwgVersion dwg, DxfVersion dxf,
                                    const std::vector<std::byte>& graphics, std::uint64_t reference);

}  // namespace plotwerk::io::dwg::object_reader::entities
