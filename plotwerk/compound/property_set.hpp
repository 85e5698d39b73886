#pragma once
// Property-set streams of compound files (summary and document information):
// sets of typed values, decoded and encoded back. 8-bit strings and
// dictionary names are read in the set's code page and keep the bytes they
// came from; values of types not modelled here keep their type and bytes;
// a stream whose values were not changed is written back as it was read.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "plotwerk/compound/binary_record.hpp"

namespace plotwerk::compound {

// Text in a Windows code page number (866, 874, 932, 936, 949, 950, 1200,
// 1250 to 1258, 65001; any other number is windows-1252). Decoding honours
// a leading byte-order mark (UTF-8, UTF-16LE, UTF-16BE) over the code page
// and drops it; malformed input becomes U+FFFD.
std::string decode_code_page(std::span<const std::uint8_t> bytes, std::uint32_t code_page);
std::vector<std::uint8_t> encode_code_page(std::string_view text, std::uint32_t code_page);

inline constexpr std::uint32_t kDefaultCodePage = 1252;

struct PropertyEmpty {
    friend bool operator==(const PropertyEmpty&, const PropertyEmpty&) = default;
};
struct PropertyNull {
    friend bool operator==(const PropertyNull&, const PropertyNull&) = default;
};
struct PropertyString8 {
    std::string text;
    std::string text_as_decoded;
    std::vector<BinaryRecord> bytes;  // as read, with the final NUL when there was one
    std::uint32_t code_page = kDefaultCodePage;
    std::uint32_t code_page_as_decoded = kDefaultCodePage;
    friend bool operator==(const PropertyString8&, const PropertyString8&) = default;
};
struct PropertyString16 {
    std::string text;
    friend bool operator==(const PropertyString16&, const PropertyString16&) = default;
};
struct PropertyFileTime {
    std::array<std::uint8_t, 8> bytes{};
    friend bool operator==(const PropertyFileTime&, const PropertyFileTime&) = default;
};
struct PropertyBlob {
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const PropertyBlob&, const PropertyBlob&) = default;
};
struct PropertyClipboard {
    std::int32_t format = 0;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const PropertyClipboard&, const PropertyClipboard&) = default;
};
struct PropertyClsid {
    std::array<std::uint8_t, 16> bytes{};
    friend bool operator==(const PropertyClsid&, const PropertyClsid&) = default;
};
struct PropertyDictionaryEntry {
    std::uint32_t identifier = 0;
    std::string name;
    std::string name_as_decoded;
    std::vector<std::uint8_t> bytes;  // the name's bytes as read
    std::uint32_t code_page_as_decoded = kDefaultCodePage;
    friend bool operator==(const PropertyDictionaryEntry&, const PropertyDictionaryEntry&) = default;
};
struct PropertyDictionary {
    std::vector<PropertyDictionaryEntry> entries;
    friend bool operator==(const PropertyDictionary&, const PropertyDictionary&) = default;
};
struct PropertyRaw {
    std::uint32_t type = 0;
    std::vector<BinaryRecord> bytes;
    friend bool operator==(const PropertyRaw&, const PropertyRaw&) = default;
};
struct CompoundPropertyValue;
struct PropertyVector {
    std::uint16_t element_type = 0;  // 12 bits
    std::vector<CompoundPropertyValue> values;
    friend bool operator==(const PropertyVector&, const PropertyVector&);
};

// One value; the integer and float kinds hold their C++ types (a property
// read as type 10 is a 32-bit signed value, one of type 7 a 64-bit float).
struct CompoundPropertyValue {
    using Kind = std::variant<PropertyEmpty, PropertyNull, std::int16_t, std::int32_t, float, double, bool, std::uint16_t,
                              std::uint32_t, std::int64_t, std::uint64_t, PropertyString8, PropertyString16, PropertyFileTime,
                              PropertyBlob, PropertyClipboard, PropertyClsid, PropertyVector, PropertyDictionary, PropertyRaw>;
    Kind value;
    friend bool operator==(const CompoundPropertyValue&, const CompoundPropertyValue&) = default;
};

inline bool operator==(const PropertyVector& a, const PropertyVector& b) {
    return a.element_type == b.element_type && a.values == b.values;
}

struct CompoundProperty {
    std::uint32_t identifier = 0;
    CompoundPropertyValue value;
    friend bool operator==(const CompoundProperty&, const CompoundProperty&) = default;
};

struct CompoundPropertySet {
    std::array<std::uint8_t, 16> fmtid{};
    std::vector<CompoundProperty> properties;  // by identifier
    friend bool operator==(const CompoundPropertySet&, const CompoundPropertySet&) = default;
};

struct CompoundPropertySetStream {
    std::uint16_t version = 0;
    std::uint32_t system_identifier = 0;
    std::array<std::uint8_t, 16> clsid{};
    std::vector<CompoundPropertySet> sets;

    // What decode read: the fields as decoded and the stream's bytes, which
    // encode writes again while the fields still equal them.
    struct AsRead {
        std::uint16_t version = 0;
        std::uint32_t system_identifier = 0;
        std::array<std::uint8_t, 16> clsid{};
        std::vector<CompoundPropertySet> sets;
        std::vector<BinaryRecord> bytes;
        friend bool operator==(const AsRead&, const AsRead&) = default;
    };
    std::optional<AsRead> as_read;
    friend bool operator==(const CompoundPropertySetStream&, const CompoundPropertySetStream&) = default;

    // Nothing when the bytes are no property-set stream (too short, no
    // byte-order mark, more than 64 sets, a set or property outside them).
    static std::optional<CompoundPropertySetStream> decode(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> encode() const;
};

}  // namespace plotwerk::compound
