#pragma once
// The placement of placed family instances: a proper rotation and an origin
// stored as twelve f64 in the first 4 KiB of each instance's element data,
// read in every partition that holds a copy and settled to one per instance.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "rvt/error.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_instance_transforms {

struct InstanceTransform {
    std::array<double, 9> rotation{};  // row by row
    std::array<double, 3> origin{};    // model feet
    bool operator==(const InstanceTransform&) const = default;
};

// The first plausible transform in an element data window (the bytes that
// start 18 bytes after the header).
std::optional<InstanceTransform> first_transform(std::span<const std::byte> window) noexcept;

// Wanted instance id -> its transform. Always a success; a release outside
// 2008 to 2027 reads no stream.
std::expected<std::map<std::uint32_t, InstanceTransform>, rvt::error::Error> scan_transforms_in_layout(
    RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted);

}  // namespace rvt::research::partition_instance_transforms
