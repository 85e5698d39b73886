#pragma once
// Objects kept as read from a file of another version: the data, field
// and class-backed objects among them are decoded again from their record
// and written from their values, so a drawing written at another version
// keeps them.

#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_bodies.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"

namespace plotwerk::io::dwg {

struct KeptObjectValues {
    ObjectCommonFields common;
    std::variant<object_reader::DataObjectData, object_reader::FieldData, FieldList, object_reader::ClassObjectData>
        body;
};
// The values of a kept data, field, field-list or class-backed record,
// decoded with the version it was read with; none for another kind, a
// version the reader does not know, or a record that does not decode
// whole.
std::optional<KeptObjectValues> decode_kept_object(const UnsupportedObject& object);
// The same for a record given by its type name, bytes and the version it
// was read with.
std::optional<KeptObjectValues> decode_kept_record(std::string_view type_name, Handle handle,
                                                   std::span<const std::byte> bytes, std::int64_t handle_stream_bits,
                                                   std::uint8_t source_version);

// The values of such an object read from DWG and not changed since: its
// record as read, decoded again with the version it was read with.
std::optional<KeptObjectValues> record_as_read(const DwgObjectWriter& w, const ObjectType& object,
                                              std::string_view type_name);

// The class version (the BS after the common data) of the record the
// object under that handle was read with, when the object is unchanged
// since; 0 without such a record. Document options keep no other value.
std::int16_t kept_class_version(const DwgObjectWriter& w, Handle handle);

// Whether the kept object is of such a kind, decodes whole and has the
// class its record needs.
bool can_reencode(const DwgObjectWriter& w, const UnsupportedObject& object);
// Writes it from its decoded values; nothing when can_reencode says no.
void write_reencoded(DwgObjectWriter& w, const UnsupportedObject& object);

}  // namespace plotwerk::io::dwg
