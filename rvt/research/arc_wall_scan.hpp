#pragma once
// The arc-wall scan of all partitions of a Revit 2023 file, memoised on the
// RevitFile per (release, walk limits).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rvt/reader.hpp"
#include "rvt/research/arc_wall_record.hpp"

namespace rvt {

struct PartitionArcWall {
    enum class IdState : std::uint8_t { Found, None, ExtrasUnread };
    IdState id_state = IdState::ExtrasUnread;
    std::uint32_t element_id = 0;
    bool type_id_valid = false;
    std::uint32_t type_id = 0;
    bool base_present = false;
    double base = 0;
    std::string stream;
    std::uint64_t offset = 0;
    ArcWallRecord record;
};

struct PartitionArcWallScan {
    std::vector<PartitionArcWall> walls;
    std::optional<std::uint32_t> skipped_release;
    std::uint64_t scanned_bytes = 0;
    std::uint8_t stop = 255;
};

// The file's last scan, with the release and limits it was made for.
struct KeptArcWallScan {
    std::uint32_t release = 0;
    WalkScanLimits limits;
    std::shared_ptr<const PartitionArcWallScan> scan;
};
inline constexpr MemoKey<KeptArcWallScan> kArcWallScan;

std::shared_ptr<const PartitionArcWallScan> memoised_arc_wall_scan(RevitFile& file, std::uint32_t release,
                                                                   const WalkScanLimits& limits);

}  // namespace rvt
