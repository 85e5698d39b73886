#pragma once
// Architectural entities and objects: their class-specific content is not
// modelled, so their record body is taken from the record they were read
// with and written behind freshly written common data.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/proxy.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg {

// The record an architectural entity or object was read with.
struct ArchStoredRecord {
    std::span<const std::byte> bytes;  // between size and CRC
    std::uint64_t handle_stream_bits = 0;
    std::uint8_t version = 255;  // DxfVersion index; 255 usable with any
};

struct ArchitectureRecordBody {
    object_reader::entities::ProxyPayload data;         // the main-stream bits after the common part
    object_reader::entities::ProxyPayload string_data;  // the text-stream bits
    std::vector<ProxyObjectReference> references;
    std::uint16_t type_code = 0;
    std::uint8_t data_store_flag = 0;
};

struct ArchitectureObjectBody : ArchitectureRecordBody {
    std::vector<EedBlock> extended_data_blocks;  // of the record's common part
};

// The class name and stored record of an architectural entity (an entity
// kept as read under an architectural class); none for any other entity.
struct ArchEntityRecord {
    std::string_view class_name;
    std::optional<ArchStoredRecord> record;
};
std::optional<ArchEntityRecord> architecture_entity_record(const EntityType& entity);
// The record an architectural object was read with, as the drawing keeps it.
std::optional<ArchStoredRecord> architecture_object_record(const CadDocument& doc, const ArchObject& object);

// Split the stored record at the end of its common part. They fail when
// there is no stored record, for an unknown version, and when a stream of
// the record cannot be read.
DxfResult<ArchitectureRecordBody> architecture_record_body(std::string_view class_name,
                                                           const std::optional<ArchStoredRecord>& record,
                                                           DxfVersion version);
DxfResult<ArchitectureObjectBody> architecture_object_body(std::string_view class_name,
                                                           const std::optional<ArchStoredRecord>& record,
                                                           DxfVersion version);

// The writers; the front end has checked the extraction before.
void write_architecture_entity(DwgObjectWriter& w, const EntityCommon& common, const ArchEntityRecord& arch);
void write_architecture_object(DwgObjectWriter& w, const ArchObject& object);

}  // namespace plotwerk::io::dwg
