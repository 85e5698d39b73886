#pragma once
// Objects this writer has no field encoder for but can still write: proxy
// and registered-class objects from what their record held, and
// dynamic-block and associative objects copied as read while unchanged.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/proxy_walk.hpp"

namespace plotwerk::io::dwg {

// `bits` bits of `bytes` from byte `from`, most significant bit first;
// bits past the bytes are 0.
template <typename WriteBit>
void write_bits(const std::vector<std::uint8_t>& bytes, std::size_t from, std::uint64_t bits, WriteBit write_bit) {
    for (std::uint64_t i = 0; i < bits; ++i) {
        const std::size_t at = from + static_cast<std::size_t>(i / 8);
        write_bit(at < bytes.size() && (bytes[at] >> (7 - i % 8) & 1) != 0);
    }
}

// The head of a proxy record, object or entity, in front of its data.
void write_proxy_head(DwgObjectWriter& w, proxy_walk::ProxyHead head);
// Each reference into the handle stream, with the reference code of its
// kind.
void write_references(DwgObjectWriter& w, std::span<const ProxyObjectReference> references);
// A registered payload: `bits` bits of `bytes` into the main stream, then
// its references.
void write_registered_payload(DwgObjectWriter& w, const std::vector<std::uint8_t>& bytes, std::uint64_t bits,
                              std::span<const ProxyObjectReference> references);

// The record a dynamic-block, associative, class-backed or DGN line-style
// object was read with, when it goes to a file of its version unchanged; null otherwise.
const StoredRawRecord* unchanged_raw_record(const DwgObjectWriter& w, const ObjectType& object);
// Writes one proxy object record.
DxfResult<void> write_proxy_object(DwgObjectWriter& w, const ProxyObject& proxy);
// The class a registered-class object's record is numbered by; null when
// the drawing lacks it, and the object is then not written.
const DxfClass* registered_class_of(const CadDocument& doc, const RegisteredClassObject& object);
// Writes one registered-class object: its payload and references under its
// class's number.
DxfResult<void> write_registered_class_object(DwgObjectWriter& w, const RegisteredClassObject& object);

}  // namespace plotwerk::io::dwg
