#pragma once
// A stair run or landing record of a 2024 partition: its header with the
// element id, then its bounded lines.

#include <cstdint>
#include <vector>

#include "rvt/research/partition_beam_axes.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace stair_record_fixture {

inline partition_fixture::Builder record_2024(std::uint64_t id, const std::vector<rvt::research::partition_beam_axes::BoundedLine>& lines) {
    partition_fixture::Builder b;
    for (const std::uint8_t x : {0xFF, 0xFF, 0xFF, 0xFF, 0xD3, 0x02, 0x01, 0x00, 0x00, 0x00}) b.put(x);
    b.put(id).fill(12, 0);
    for (const auto& l : lines) {
        b.put<std::uint32_t>(0x01080004).put(l.start_param).put(l.end_param);
        for (const double v : l.origin) b.put(v);
        for (const double v : l.direction) b.put(v);
        b.fill(4, 0);
    }
    return b;
}

}  // namespace stair_record_fixture
