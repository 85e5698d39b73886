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
// to, with the kind of its reference: 1 soft owner, 2 hard owner, 3 soft
// pointer, 4 hard pointer, 0 any other.
struct ProxyObjectReference {
    Handle handle{};
    std::uint8_t kind = 0;
    friend bool operator==(const ProxyObjectReference&, const ProxyObjectReference&) = default;
};

// The DWG reference code of a kind (2 soft owner, 3 hard owner, 4 soft
// pointer, 5 hard pointer, 0 for any other kind), and the kind of a code.
constexpr std::uint8_t reference_code_of_kind(std::uint8_t kind) noexcept {
    return kind >= 1 && kind <= 4 ? static_cast<std::uint8_t>(kind + 1) : 0;
}
constexpr std::uint8_t reference_kind_of_code(std::uint8_t code) noexcept {
    return code >= 2 && code <= 5 ? static_cast<std::uint8_t>(code - 1) : 0;
}
// The DXF group of a kind (350 soft owner, 360 hard owner, 340 hard
// pointer, 330 soft pointer and any other kind), and the kind of a group;
// nothing for a group that is none of the four.
constexpr std::int32_t reference_group_of_kind(std::uint8_t kind) noexcept {
    return kind == 1 ? 350 : kind == 2 ? 360 : kind == 4 ? 340 : 330;
}
constexpr std::optional<std::uint8_t> reference_kind_of_group(std::int32_t code) noexcept {
    switch (code) {
    case 350: return 1;
    case 360: return 2;
    case 330: return 3;
    case 340: return 4;
    default: return std::nullopt;
    }
}

}  // namespace plotwerk
