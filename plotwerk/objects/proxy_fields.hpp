#pragma once
// The fields of a proxy record as its DXF groups give them: those of a DXF
// file, of a proxy object or entity alike, and those the drawing keeps for
// a proxy object read from DWG. Every reader of them takes them here, by
// one rule: a later group of a field replaces the value of an earlier one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "plotwerk/dxf_code.hpp"

namespace plotwerk::objects {

// Where a proxy's payload divides: the bits of its object data from its
// start, and those of its string data from the byte `string_from`.
struct ProxyPayloadSplit {
    std::uint32_t data_bits = 0;
    std::size_t string_from = 0;
    std::uint32_t string_bits = 0;
    friend bool operator==(const ProxyPayloadSplit&, const ProxyPayloadSplit&) = default;
};

struct ProxyRecordFields {
    std::optional<std::int32_t> class_id;  // the application class (91)
    bool data_is_dxf = false;              // 70
    // The drawing format as its two halves (71 low, 97 high) and as one
    // word (95).
    std::uint32_t format_low = 0, format_high = 0, format_word = 0;
    // The bits of the object data (93 or 161; none when neither is given)
    // and of the string data after it (96 or 162).
    std::optional<std::uint32_t> data_bits;
    std::uint32_t string_bits = 0;

    // Takes a group of one of the fields, read as its group's type; false
    // for any other group.
    bool take(DxfGroupView group) noexcept;
    // Maintenance version << 16 | version: from the two halves when either
    // is not 0, else the word.
    std::uint32_t format() const noexcept;
    // The string data is the last bytes of the payload that its bit count
    // covers (all of them when there are fewer); the object data is the
    // bytes before them, all of their bits when it has no count of its own.
    // Each count is at most what its part holds.
    ProxyPayloadSplit split(std::size_t payload_bytes) const noexcept;
};

ProxyRecordFields proxy_record_fields(std::span<const std::pair<std::int32_t, std::string>> groups) noexcept;

}  // namespace plotwerk::objects
