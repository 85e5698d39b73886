/*
 * Searches partition streams for the element record marker and reads frame fields at fixed
 * distances before and after each hit. scan_records_into is the entry: it reuses the scan kept on
 * the file, or has scan_partitions run scan_stream_records stream by stream, and copies the result
 * out. A hit ends either as a record or as a counted reason for leaving it out. A frame without a
 * declared id of its own may take the id of the chain record around it. The remaining functions
 * keep stages, a switch and staged ids on the file for other passes.
 */
#include "rvt/research/partition_element_records_2023.hpp"

#include <algorithm>

#include "rvt/elem_table.hpp"
#include "rvt/formats.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_level_records.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::partition_element_records_2023 {

namespace {

using Bytes = std::span<const std::byte>;
namespace per = research::partition_element_records;

constexpr std::int64_t kCurtainPanels = -2000170;
constexpr std::uint32_t kNone32 = 0xFFFFFFFFu;

template <typename T>
std::optional<T> at(Bytes b, std::uint64_t pos) {
    return support::read_le_at<T>(b, pos);
}

// The chain records of one stream, computed when a frame first needs them.
struct SpanCache {
    Bytes bytes;
    std::uint16_t header_tag = 0;
    // Not owned. It must be set before get() runs and must outlive the cache.
    const std::set<std::uint32_t>* declared = nullptr;
    std::optional<std::vector<research::partition_level_records::Span>> spans;

    // An empty list counts as computed too, so a stream without chain records is not walked again
    // for the next frame.
    const std::vector<research::partition_level_records::Span>& get() {
        if (!spans) spans = research::partition_level_records::record_spans(bytes, header_tag, *declared);
        return *spans;
    }
};

// Gives a frame the id of the chain record it lies in. Position alone is not enough: the frame
// must be a placed instance without a container, and the record's id must also appear in the
// frame's own reference list.
std::optional<std::uint32_t> enclosing_instance_id(SpanCache& cache, std::uint64_t frame_start, std::uint32_t own_id,
                                                   std::int64_t category, std::uint64_t container,
                                                   std::uint32_t placement_kind,
                                                   const std::vector<std::uint64_t>& references) {
    if (placement_kind != per::kPlacedInstance || container != per::kNoContainer) return std::nullopt;
    // A curtain panel qualifies only when its id field is all ones; with another undeclared id
    // there it stays without one.
    if (category == kCurtainPanels && own_id != kNone32) return std::nullopt;
    const auto& spans = cache.get();
    // The spans must be sorted by start: the candidate is the one before the first start above
    // frame_start. With spans 100 to 180 and 192 to 300, a frame at 200 gets the second and a
    // frame at 185 gets none, because end is exclusive.
    auto it = std::upper_bound(spans.begin(), spans.end(), frame_start,
                               [](std::uint64_t p, const auto& s) { return p < s.start; });
    if (it == spans.begin()) return std::nullopt;
    --it;
    if (frame_start >= it->end) return std::nullopt;
    if (std::find(references.begin(), references.end(), it->id) == references.end()) return std::nullopt;
    return static_cast<std::uint32_t>(it->id);
}

}  // namespace

// The returned reference points into the stages vector, so a later call that adds a stage can move
// the elements and leave it dangling.
std::array<std::uint64_t, 21>& RecordStages::counts_mut(std::string_view name) {
    for (auto& s : stages)
        if (s.name == name) return s.counts;
    stages.push_back(Stage{std::string(name), {}});
    return stages.back().counts;
}

namespace {

std::string_view left_out_label(LeftOutReason reason) {
    switch (reason) {
        case LeftOutReason::FrameOutsideStream: return "frame_outside_stream";
        case LeftOutReason::CategoryOutOfRange: return "category_out_of_range";
        case LeftOutReason::BoxNotValid: return "box_not_valid";
        case LeftOutReason::NoDeclaredId: return "no_declared_id";
    }
    // Reached only for a value outside the enumerators.
    return "frame_outside_stream";
}

}  // namespace

// A count of zero gives an empty list, while a count above 1024 or a list that runs past the
// stream gives nullopt. With a count of 3 at position 100, the ids are read at 104, 108 and 112.
std::optional<std::vector<std::uint64_t>> u32_list(Bytes bytes, std::uint64_t pos) {
    const auto n = at<std::uint32_t>(bytes, pos);
    if (!n || *n > 1024) return std::nullopt;
    // The count was read, so pos + 4 is within the stream and the subtraction cannot wrap.
    if (bytes.size() - pos - 4 < 4ull * *n) return std::nullopt;
    std::vector<std::uint64_t> out;
    out.reserve(*n);
    for (std::uint32_t k = 0; k < *n; ++k) out.push_back(*at<std::uint32_t>(bytes, pos + 4 + 4ull * k));
    return out;
}

std::vector<PartitionElementRecord> scan_stream_records(std::string_view stream, Bytes b, std::uint32_t release,
                                                        const std::set<std::uint32_t>& declared,
                                                        const RecordMarker& marker,
                                                        std::array<std::uint64_t, 21>* stage,
                                                        std::vector<LeftOutElement>* left_out) {
    std::vector<PartitionElementRecord> out;
    std::array<std::uint64_t, 21> local{};
    // Counting goes to a throwaway array when the caller wants no counters, so the code below
    // needs no null checks.
    auto& counts = stage ? *stage : local;
    // Distance from the frame start to the marker; the 2008 frame is 4 bytes shorter between its
    // category and the marker.
    const std::uint64_t back = release == 2008 ? 48 : 52;
    SpanCache cache{b, marker.element_header_tag, &declared, std::nullopt};
    std::uint64_t from = 0;
    while (const auto found = per::find_subslice_from(b, marker.bytes, from)) {
        const std::uint64_t m = *found;
        from = m + 8;
        ++counts[0];
        // Returns the reason for leaving the frame out, or nullopt once the record has been
        // pushed. The order of the checks decides which reason is counted when several apply.
        const auto reason = [&]() -> std::optional<LeftOutReason> {
            if (m < back || b.size() - (m - back) < 4) return LeftOutReason::FrameOutsideStream;
            const std::uint64_t s = m - back;
            const std::uint32_t own = *at<std::uint32_t>(b, s);
            const bool own_declared = declared.contains(own) && at<std::uint16_t>(b, s + 8) == marker.element_header_tag;
            // Counted before the later checks, so this counter includes frames that are then left
            // out.
            if (own_declared) ++counts[1];
            const auto category = at<std::int64_t>(b, s + 14);
            if (!category) return LeftOutReason::FrameOutsideStream;
            if (!per::category_in_range(*category)) return LeftOutReason::CategoryOutOfRange;
            if (m < 26) return LeftOutReason::FrameOutsideStream;
            const auto container = at<std::uint32_t>(b, m - 22);
            const auto kind = at<std::uint32_t>(b, m - 14);
            const auto tag = at<std::uint16_t>(b, m - 6);
            if (!container || !kind || !tag) return LeftOutReason::FrameOutsideStream;
            PartitionElementRecord r;
            // Six doubles follow the marker, lower corner first: k = 4 reads at m + 40 and fills
            // upper_corner[1].
            for (int k = 0; k < 6; ++k) {
                const auto v = at<double>(b, m + 8 + 8ull * static_cast<unsigned>(k));
                if (!v || !per::plausible(*v)) return LeftOutReason::FrameOutsideStream;
                (k < 3 ? r.lower_corner : r.upper_corner)[static_cast<std::size_t>(k % 3)] = *v;
            }
            // Equal corners pass, so a flat or empty box is still a record.
            for (std::size_t k = 0; k < 3; ++k)
                if (r.upper_corner[k] < r.lower_corner[k]) return LeftOutReason::BoxNotValid;
            // An unreadable list becomes an empty one and does not drop the frame, but such a
            // frame can no longer take an enclosing record's id.
            r.references = u32_list(b, m + 56).value_or(std::vector<std::uint64_t>{});
            const std::uint32_t option = *at<std::uint32_t>(b, m - 26);
            if (option != kNone32) r.design_option = option;
            // The 32-bit all-ones value must be mapped to kNoContainer here, since
            // enclosing_instance_id compares against that constant.
            r.container_reference = *container == kNone32 ? per::kNoContainer : *container;
            r.placement_kind = *kind;
            r.class_tag = *tag;
            r.category = *category;
            r.stream = std::string(stream);
            r.offset = s;
            if (own_declared) {
                r.element_id = own;
            } else {
                const auto id =
                    enclosing_instance_id(cache, s, own, r.category, r.container_reference, r.placement_kind, r.references);
                if (!id) return LeftOutReason::NoDeclaredId;
                r.element_id = *id;
                // Marks an id that came from the enclosing record and not from the frame itself.
                r.id_assigned = true;
                ++counts[7];
            }
            ++counts[6];
            out.push_back(std::move(r));
            return std::nullopt;
        }();
        if (!reason) continue;
        // The enumerator values are part of the counter layout: reasons 0 to 3 land in slots 2 to
        // 5, so reordering LeftOutReason would shift the counters.
        ++counts[2 + static_cast<std::size_t>(*reason)];
        if (left_out) {
            LeftOutElement e;
            e.label = std::string(left_out_label(*reason));
            e.stream = std::string(stream);
            // A marker too close to the stream start has no frame start, so offset 0 is reported.
            e.offset = m >= back ? m - back : 0;
            left_out->push_back(std::move(e));
        }
    }
    return out;
}

namespace {

constexpr MemoKey<RecordStages> kRecordStages;
constexpr MemoKey<bool> kRecordStageSwitch;

}  // namespace

std::shared_ptr<const RecordStages> kept_record_stages(const RevitFile& file) { return file.memos().get(kRecordStages); }

void keep_record_stages(RevitFile& file, RecordStages stages) {
    file.memos().keep(kRecordStages, std::make_shared<const RecordStages>(std::move(stages)));
}

// Does nothing when no staged ids were noted or when this id is not among them.
void note_id_already_held(RevitFile& file, std::uint32_t id) {
    if (auto* ids = file.memos().noted(kStagedRecordIds); ids && ids->staged_ids.count(id)) ids->already_held.insert(id);
}

// A switch that was not set reads as off.
bool record_stage_switch(const RevitFile& file) {
    const auto on = file.memos().get(kRecordStageSwitch);
    return on && *on;
}

void set_record_stage_switch(RevitFile& file, bool on) {
    file.memos().keep(kRecordStageSwitch, std::make_shared<const bool>(on));
}

namespace {

// One scan of every partition, kept on the file: several passes of an
// export ask for the same frames, and each scan walks all partition bytes.
// Its stages keep the frames left out, for the callers that ask for them.
struct Scan {
    // Part of the cache check: a kept scan made for another release is not reused.
    std::uint32_t release = 0;
    std::vector<PartitionElementRecord> records;
    RecordStages stages;
};
constexpr MemoKey<Scan> kScan;

Scan scan_partitions(RevitFile& file, std::uint32_t release) {
    Scan scan;
    scan.release = release;
    RecordStages& stages = scan.stages;
    // Without the element table no id can be checked as declared, so the scan ends with a reason
    // and no records. That result is kept as well.
    const auto table = elem_table::parse_records(file);
    if (!table) {
        stages.reason = "elem_table_not_read";
        return scan;
    }
    const auto& declared = elem_table::declared_ids(*table);
    const auto marker = record_marker(file);
    if (!marker) {
        stages.reason = "schema_has_no_element_marker";
        return scan;
    }
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) {
            // An unreadable partition still gets a stage, with only the last counter set, which
            // tells it apart from a stream that held no frames.
            stages.stages.push_back({name, {}});
            stages.stages.back().counts[20] = 1;
            continue;
        }
        std::array<std::uint64_t, 21> counts{};
        // Left-out frames are collected whether or not the present caller wants them, because a
        // later caller may be served from the same kept scan.
        auto records = scan_stream_records(name, (*inflated)->data(), release, declared, *marker, &counts, &stages.left_out);
        for (auto& r : records) scan.records.push_back(std::move(r));
        stages.stages.push_back({name, counts});
    }
    return scan;
}

}  // namespace

std::vector<PartitionElementRecord> scan_records_into(RevitFile& file, std::uint32_t release, RecordStages* stages) {
    if (release < 2008 || release > 2023) return {};
    auto scan = file.memos().get(kScan);
    if (!scan || scan->release != release) {
        scan = std::make_shared<const Scan>(scan_partitions(file, release));
        file.memos().keep(kScan, scan);
    }
    if (stages) {
        const RecordStages& kept = scan->stages;
        if (kept.reason) stages->reason = kept.reason;
        // Stages are appended without comparing names, so passing the same object twice lists the
        // streams twice.
        stages->stages.insert(stages->stages.end(), kept.stages.begin(), kept.stages.end());
        if (stages->keep_left_out) stages->left_out.insert(stages->left_out.end(), kept.left_out.begin(), kept.left_out.end());
    }
    // Returns a copy, so callers may change their records without touching the kept scan.
    return scan->records;
}

}  // namespace rvt::partition_element_records_2023
