#pragma once
// ArcWall records of Revit 2023 partitions: a fixed 115-byte layout, the
// finder of record starts, the strict decoder, and the typed view that
// becomes a DecodedElement of class "ArcWall".

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/error.hpp"
#include "rvt/reader.hpp"

namespace rvt {

inline constexpr std::size_t kArcWallRecordLength = 115;
inline constexpr std::size_t kArcWallExtendedLength = 288;

struct ArcWallFinderResult {
    std::vector<std::uint64_t> offsets;
    std::uint64_t scanned = 0;
    std::uint8_t stop = 255;
};

struct ArcWallRecord {
    std::array<double, 12> coords{};  // start xyz, end xyz, six more
    double unchecked = 0;              // offset 4
    std::uint32_t word = 0;            // offset 12
    std::uint16_t tag = 401;
    std::uint16_t variant = 2042;
    std::uint8_t trailing = 0;

    static ArcWallFinderResult find_all_with_limits(std::span<const std::byte> data, const WalkScanLimits& limits);
    static std::expected<ArcWallRecord, rvt::error::Error> decode_standard(std::span<const std::byte> data, std::uint64_t offset);
};

struct PartitionArcWall;

struct ArcWall {
    std::optional<std::uint64_t> id;
    std::optional<std::uint64_t> type_id;
    std::optional<double> base_elevation;
    std::optional<double> unconnected_height;
    ArcWallRecord record;

    // The view of a wall of the memoised scan.
    static ArcWall from_scanned(const PartitionArcWall& wall);
    DecodedElement to_decoded_element(std::string_view stream, std::uint64_t offset) const;
};

}  // namespace rvt
