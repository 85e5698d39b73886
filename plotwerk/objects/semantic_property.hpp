#pragma once
// Raw data bits of objects and entities kept without being understood
// (proxies, class-backed and registered-class records), split into records
// of at most 127 bytes, and the library's own envelope that carries one
// registered-class object or entity inside such a payload.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/objects/reference_kind.hpp"
#include "plotwerk/types/handle.hpp"
#include "support/byte_cursor.hpp"

namespace plotwerk::objects::semantic_property {

// One piece of a payload's bit stream.
struct ProxyPayloadRecord {
    std::vector<std::uint8_t> data;  // at most 127 bytes
    std::uint32_t index = 0;         // place in the stream
    std::uint32_t bit_offset = 0;    // first bit of the record in the stream
    std::uint32_t bit_length = 0;    // significant bits of data
    friend bool operator==(const ProxyPayloadRecord&, const ProxyPayloadRecord&) = default;
};

// A bit stream, most significant bit first.
struct ProxyPayload {
    static constexpr std::size_t kRecordBytes = 127;

    std::vector<ProxyPayloadRecord> records;
    std::uint32_t bit_count = 0;
    // True when the bit count came from the source record; false when it is
    // eight times the byte length.
    bool explicit_bit_count = false;

    static ProxyPayload from_data(std::span<const std::uint8_t> bytes, std::uint32_t bit_count,
                                  bool explicit_bit_count);
    // The reassembled stream: ceil(bit_count / 8) bytes, the bits past the
    // bit count cleared.
    std::vector<std::uint8_t> data() const;

    friend bool operator==(const ProxyPayload&, const ProxyPayload&) = default;
};

// A property value; the alternatives are in tag order (the envelope's type
// byte): Text, Bool, Byte, Int16, Int32, Int64, Double, Handle, Binary.
struct SemanticHandle {
    std::uint64_t value = 0;
    friend bool operator==(const SemanticHandle&, const SemanticHandle&) = default;
};
using SemanticPropertyValue = std::variant<std::string, bool, std::uint8_t, std::int16_t, std::int32_t, std::int64_t,
                                           double, SemanticHandle, std::vector<std::uint8_t>>;

// One group of a registered-class object or entity.
struct SemanticProperty {
    std::string name;  // the subclass or property under which the group was read
    SemanticPropertyValue value;
    std::int32_t group_code = 0;
    friend bool operator==(const SemanticProperty&, const SemanticProperty&) = default;
};

struct RegisteredClassEnvelope {
    std::string dxf_name;
    std::string class_name;
    std::vector<SemanticProperty> properties;
    ProxyPayload payload;
    friend bool operator==(const RegisteredClassEnvelope&, const RegisteredClassEnvelope&) = default;
};

// A read cursor over the envelope bytes after the marker.
class EnvelopeReader {
public:
    explicit EnvelopeReader(std::span<const std::byte> bytes) noexcept : cursor(bytes) {}
    // A 32-bit length and that many UTF-8 bytes; nothing when truncated or
    // not UTF-8 (the position then says nothing useful).
    std::optional<std::string> string();

    support::ByteCursor cursor;
};

ProxyPayload encode_registered_class_envelope(std::string_view dxf_name, std::string_view class_name,
                                              const std::vector<SemanticProperty>& properties,
                                              const ProxyPayload& payload);
// Nothing when the payload is not a well-formed envelope.
std::optional<RegisteredClassEnvelope> decode_registered_class_envelope(const ProxyPayload& payload);

}  // namespace plotwerk::objects::semantic_property

namespace plotwerk {

// A handle that the data of a proxy or of a registered-class record refers
// to, with the kind of its reference.
struct ProxyObjectReference {
    Handle handle{};
    ReferenceKind kind = ReferenceKind::None;
    friend bool operator==(const ProxyObjectReference&, const ProxyObjectReference&) = default;
};

}  // namespace plotwerk
