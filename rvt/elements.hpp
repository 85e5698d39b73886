#pragma once
// Decoded elements: what every strategy that finds an element produces (a
// class name, an optional id, named typed values and where it came from),
// the reader of one field by its FieldType, and the generic decode of one
// schema instance.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/formats.hpp"
#include "rvt/reader.hpp"

namespace rvt {

struct InstanceField {
    enum class Kind : std::uint8_t { Pointer, Reference, Utf16Pair, Integer, Float, Bool, Guid, Text, List, Bytes };
    Kind kind = Kind::Bytes;
    std::uint64_t value = 0;  // Pointer, Reference, Integer
    std::uint8_t width = 0;   // Integer, Float
    bool is_signed = false;   // Integer
    double number = 0;        // Float
    bool flag = false;        // Bool
    std::array<std::byte, 16> guid{};
    std::string text;
    std::vector<std::uint16_t> units_a, units_b;  // Utf16Pair
    std::vector<InstanceField> list;
    std::vector<std::byte> bytes;

    static InstanceField pointer(std::uint64_t v);
    static InstanceField reference(std::uint64_t v);
    static InstanceField integer(std::uint64_t v, std::uint8_t width, bool is_signed);
    static InstanceField floating(double v, std::uint8_t width);
    static InstanceField boolean(bool v);
    static InstanceField text_value(std::string v);
    static InstanceField list_of(std::vector<InstanceField> items);
    static InstanceField raw(std::span<const std::byte> b);
    bool is_bytes() const noexcept { return kind == Kind::Bytes; }
    // The referenced element id (upper 32 bits) of a Reference.
    std::uint32_t reference_id() const noexcept { return static_cast<std::uint32_t>(value >> 32); }
};

struct ElementProvenance {
    std::optional<std::uint64_t> offset;
    std::vector<std::string> notes;
    std::vector<std::string> details;
    std::optional<std::string> stream;
    std::optional<std::string> strategy;
    std::optional<std::string> decoder;
    float confidence = 0;

    static ElementProvenance schema_generic(std::string_view stream, std::uint64_t offset, std::string_view class_name);
    static ElementProvenance schema_typed(std::string_view stream, std::uint64_t offset, std::string_view decoder);
    static ElementProvenance partition(std::string_view stream, std::uint64_t offset, std::string_view strategy,
                                       std::string_view decoder, std::optional<std::string_view> detail, float confidence);
};

struct DecodedElement {
    ElementProvenance provenance;
    std::string class_name;
    std::vector<std::pair<std::string, InstanceField>> fields;
    std::optional<std::uint32_t> id;
    std::uint64_t offset = 0;
    std::uint64_t end = 0;

    // The last field of that exact name.
    const InstanceField* field(std::string_view name) const noexcept;
};

InstanceField float_field(std::uint8_t width, std::span<const std::byte> raw, double value);
InstanceField read_field_by_type(std::span<const std::byte> bytes, std::size_t end, std::size_t& cursor,
                                 const formats::FieldType& type);
DecodedElement decode_instance_with_limits(std::span<const std::byte> bytes, std::size_t offset, const formats::ClassEntry& cls,
                                           const WalkScanLimits& limits);
std::optional<std::size_t> find_self_id_field(const formats::ClassEntry& cls);

}  // namespace rvt
