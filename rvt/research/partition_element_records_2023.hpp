#pragma once
// The element records of the 2023-and-later partition layouts, found by the
// element record marker.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/element_record_marker.hpp"
#include "rvt/memo_store.hpp"
#include "rvt/research/partition_element_records.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::partition_element_records_2023 {

using rvt::record_marker;
using rvt::RecordMarker;

using research::partition_element_records::LeftOutElement;
using research::partition_element_records::PartitionElementRecord;

// What the record scans of one run found and left out, per partition stream.
// Counters 1 to 8 and 21 belong to the frame scan, 9 to 20 to the record
// recovery that selects among the frames (numbered from 1 as named).
struct RecordStages {
    struct Stage {
        std::string name;
        std::array<std::uint64_t, 21> counts{};
    };
    std::vector<Stage> stages;
    std::vector<LeftOutElement> left_out;
    std::optional<std::string_view> reason;  // why nothing was read
    std::uint32_t release = 0;
    std::map<std::uint32_t, std::string> exported_classes;
    bool keep_left_out = false;

    // The counters of the named stage, added zeroed when new.
    std::array<std::uint64_t, 21>& counts_mut(std::string_view name);
};

// The stages of the file's last record recovery, kept on the file for the
// export's diagnostics (null when none ran); a later recovery replaces them.
std::shared_ptr<const RecordStages> kept_record_stages(const RevitFile& file);
void keep_record_stages(RevitFile& file, RecordStages stages);

// The ids of the element records the last recovery staged for export, and
// those of them that the walk already held when it met them again: a note
// of the export run.
struct StagedRecordIds {
    std::set<std::uint32_t> staged_ids;
    std::set<std::uint32_t> already_held;
};
inline constexpr NoteKey<StagedRecordIds> kStagedRecordIds;
// Notes that the walk already held the element of a staged record.
void note_id_already_held(RevitFile& file, std::uint32_t id);

// Whether the record recovery keeps the frames it leaves out (off until the
// export switches it).
bool record_stage_switch(const RevitFile& file);
void set_record_stage_switch(RevitFile& file, bool on);

// The reasons a frame is left out, by code.
enum class LeftOutReason : std::uint8_t { FrameOutsideStream = 0, CategoryOutOfRange = 1, BoxNotValid = 2, NoDeclaredId = 3 };

// A u32 count 0..=1024 and that many u32 ids, widened.
std::optional<std::vector<std::uint64_t>> u32_list(std::span<const std::byte> bytes, std::uint64_t pos);

// The element frames of one inflated partition stream of the 32-bit layouts.
// stage, when given, receives the stream's counters (1 to 8) and left_out
// the frames left out when asked to keep them.
std::vector<PartitionElementRecord> scan_stream_records(std::string_view stream, std::span<const std::byte> bytes,
                                                        std::uint32_t release, const std::set<std::uint32_t>& declared,
                                                        const RecordMarker& marker,
                                                        std::array<std::uint64_t, 21>* stage,
                                                        std::vector<LeftOutElement>* left_out);

// Every element frame of the partitions of a 2008 to 2023 file, by stream
// order, then marker position. Never fails.
std::vector<PartitionElementRecord> scan_records_into(RevitFile& file, std::uint32_t release, RecordStages* stages);

}  // namespace rvt::partition_element_records_2023
