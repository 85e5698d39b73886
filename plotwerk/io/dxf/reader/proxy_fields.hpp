#pragma once
// The fields of a proxy object's record as the groups it keeps give them:
// those of a DXF file, and those the DWG reader keeps for a record it read.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "plotwerk/objects/stub_objects.hpp"

namespace plotwerk::io::dxf::reader {

// Where a proxy's payload divides: the bits of its object data from its
// start, and those of its string data from the byte after them.
struct ProxyPayloadSplit {
    std::uint32_t data_bits = 0;
    std::size_t string_from = 0;
    std::uint32_t string_bits = 0;
};

struct ProxyRecordFields {
    std::int32_t class_id = 499;  // the application class (91)
    std::uint32_t format = 0;     // maintenance version << 16 | version
    bool data_is_dxf = false;     // 70
    // The bits of the object data (93, else 161; none when neither is
    // kept) and of the string data after it (96, else 162, else 94).
    std::optional<std::uint32_t> data_bits;
    std::uint32_t string_bits = 0;

    // The object data takes the whole payload without a count of its own;
    // each count is at most what the payload holds.
    ProxyPayloadSplit split(std::size_t payload_bytes) const noexcept;
};

// Each group read as its group's type; the format from its two halves (71
// low, 97 high) when either is not 0, else from 95.
ProxyRecordFields proxy_record_fields(const PreservedPairs& groups);

}  // namespace plotwerk::io::dxf::reader
