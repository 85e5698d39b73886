/*
 * Builds the list of walls in a file's partitions and keeps it as a memo for one release and set
 * of limits. Partitions are searched for candidate records, and each accepted record is joined
 * with the values stored beyond it. The element ids gathered this way are then looked up in the
 * native document, and only walls whose id belongs to a native wall class remain.
 */
#include "rvt/research/arc_wall_scan.hpp"

#include <cmath>
#include <set>

#include "rvt/research/native_walk_notes.hpp"
#include "support/byte_cursor.hpp"

namespace rvt {

namespace {

// Reads the values beyond a record at p into the wall (id state, type id,
// base value).
void read_arc_wall_extras(std::span<const std::byte> data, std::uint64_t p, PartitionArcWall& wall) {
    using support::read_le_at;
    wall.id_state = PartitionArcWall::IdState::ExtrasUnread;
    // p is compared first, as the unsigned subtraction would wrap for a p past the end. With fewer
    // than 288 bytes left the state stays ExtrasUnread and nothing else is filled.
    if (p > data.size() || data.size() - p < kArcWallExtendedLength) return;
    const double base = *read_le_at<double>(data, p + 246);
    if (!(std::fabs(base) <= 1e30)) return;
    const std::uint32_t type = *read_le_at<std::uint32_t>(data, p + 254);
    const std::uint32_t id = *read_le_at<std::uint32_t>(data, p + 270);
    const std::uint32_t again = *read_le_at<std::uint32_t>(data, p + 284);
    // The id is read from two places that must agree: 7 and 7 give Found, 7 and 8 give None with
    // element_id 0.
    const bool id_ok = id != 0 && id != 0xFFFFFFFFu && id == again;
    wall.id_state = id_ok ? PartitionArcWall::IdState::Found : PartitionArcWall::IdState::None;
    wall.element_id = id_ok ? id : 0;
    wall.type_id_valid = type != 0 && type != 0xFFFFFFFFu;
    wall.type_id = type;
    wall.base_present = true;
    wall.base = base;
}

}  // namespace

std::shared_ptr<const PartitionArcWallScan> memoised_arc_wall_scan(RevitFile& file, std::uint32_t release,
                                                                   const WalkScanLimits& limits) {
    if (const auto kept = file.memos().get(kArcWallScan); kept && kept->scan && kept->release == release && kept->limits == limits)
        return kept->scan;
    PartitionArcWallScan scan;
    if (release != 2023) {
        scan.skipped_release = release;
    } else {
        std::uint64_t hits = 0;
        for (const auto& name : file.partition_stream_names()) {
            // Ends the loop before any partition is inflated when max_candidates is 0, and keeps
            // the subtraction below from wrapping.
            if (hits >= limits.max_candidates) {
                if (scan.stop == 255) scan.stop = 1;
                break;
            }
            auto inflated = file.inflated_partition(name);
            if (!inflated) continue;
            const auto data = (*inflated)->data();
            if (data.size() <= 114) continue;
            WalkScanLimits sub = limits;
            // hits counts accepted records across partitions: with a limit of 100 and 40 walls so
            // far, the next search may list 60. max_scan_bytes is not reduced and applies to each
            // partition anew.
            sub.max_candidates = limits.max_candidates - hits;
            const auto found = ArcWallRecord::find_all_with_limits(data, sub);
            scan.scanned_bytes = scan.scanned_bytes > UINT64_MAX - found.scanned ? UINT64_MAX : scan.scanned_bytes + found.scanned;
            if (scan.stop == 255) scan.stop = found.stop;
            for (std::uint64_t off : found.offsets) {
                auto rec = ArcWallRecord::decode_standard(data, off);
                if (!rec) continue;
                PartitionArcWall w;
                read_arc_wall_extras(data, off, w);
                w.stream = name;
                w.offset = off;
                w.record = *rec;
                scan.walls.push_back(std::move(w));
                if (++hits >= limits.max_candidates) {
                    if (scan.stop == 255) scan.stop = 1;
                    break;
                }
            }
            // A limit met in one partition ends the whole scan, but only after the offsets listed
            // there were decoded.
            if (scan.stop == 0 || scan.stop == 1) break;
        }
        std::set<std::uint32_t> ids;
        for (const auto& w : scan.walls)
            if (w.id_state == PartitionArcWall::IdState::Found) ids.insert(w.element_id);
        // Without an id there is nothing to look up, and walls lacking one would not pass the
        // filter below either.
        if (ids.empty()) {
            scan.walls.clear();
        } else {
            research::native_document::Options opts;
            // Only the class of each record is read: no graph is decoded.
            opts.graph_classes.emplace();
            opts.ids.insert(ids.begin(), ids.end());
            opts.channels = {102};
            opts.releases = {2023, 2027};
            std::set<std::uint32_t> native_walls;
            auto walked = research::native_document::extract_graphs(file, opts, [&](research::native_document::Record r) {
                if (r.class_name == "SWall" || r.class_name == "ArcWall")
                    native_walls.insert(static_cast<std::uint32_t>(r.element_id));
            });
            if (!walked) {
                scan.walls.clear();
            } else {
                std::erase_if(scan.walls, [&](const PartitionArcWall& w) {
                    return w.id_state != PartitionArcWall::IdState::Found || !native_walls.count(w.element_id);
                });
            }
        }
    }
    // Empty results, including those of a skipped release or a failed walk, are stored as well, so
    // an equal request can reuse them.
    auto shared = std::make_shared<const PartitionArcWallScan>(std::move(scan));
    file.memos().keep(kArcWallScan, std::make_shared<const KeptArcWallScan>(KeptArcWallScan{release, limits, shared}));
    return shared;
}

}  // namespace rvt
