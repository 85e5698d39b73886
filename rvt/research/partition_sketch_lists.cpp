/*
 * Finds which curves make up each sketch by searching the bytes behind element data headers for
 * counted id lists. Up to 2023 the sketch's own record holds pairs numbered from 0; from 2024 a
 * separate record names the sketch and lists curve ids that are already known. The newer path
 * first collects the copies from the streams, settles those that disagree through the record's
 * current partition, drops sketches that share a curve, and only then notes value sources. Each
 * step judges the result of the one before, so the order matters.
 */
#include "rvt/research/partition_sketch_lists.hpp"

#include <algorithm>

#include "rvt/research/element_data_header.hpp"
#include "rvt/research/native_document.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_sketch_lists {

namespace {

namespace edh = element_data_header;

constexpr std::uint64_t kWindow = 16384;
// The limits 3 and 4096 also filter the byte-by-byte searches, since a stray u32 taken as a count
// is usually far larger and is refused before an entry is read.
constexpr std::uint32_t kMaxCurves = 4096;

// One sighting of a sketch's list. The same sketch can be found several times, so the partition
// and the header's offset are kept to choose between the copies and to name the source.
struct ListCopy {
    std::uint32_t record = 0;
    std::uint32_t partition = 0;
    std::uint64_t offset = 0;
    std::vector<std::uint32_t> curves;
};

// A u64 id below 2^32 at `at`, when all 8 bytes lie before `end`.
std::optional<std::uint32_t> id64(std::span<const std::byte> b, std::uint64_t at, std::uint64_t end) {
    // The test at > end has to come first: end - at is unsigned and would wrap to a huge number,
    // letting the read through.
    if (at > end || end - at < 8) return std::nullopt;
    const auto v = support::read_le_at<std::uint64_t>(b, at);
    if (!v || *v >> 32) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

// Stops at the end of the window even when the stream goes on, so a value is not put together from
// bytes beyond it.
std::optional<std::uint32_t> u32_before(std::span<const std::byte> b, std::uint64_t at, std::uint64_t end) {
    if (at > end || end - at < 4) return std::nullopt;
    return support::read_le_at<std::uint32_t>(b, at);
}

// Reads a u32 count and then 12-byte entries, a u64 curve id followed by a u32 number; three
// curves take 4 + 36 = 40 bytes. One bad entry refuses the whole list.
std::optional<std::vector<std::uint32_t>> list_at(std::span<const std::byte> b, std::uint64_t at, std::uint64_t end,
                                                  const std::set<std::uint32_t>& curves) {
    const auto n = u32_before(b, at, end);
    if (!n || *n < 3 || *n > kMaxCurves) return std::nullopt;
    std::vector<std::uint32_t> ids;
    std::uint32_t last_seq = 0;
    for (std::uint32_t k = 0; k < *n; ++k) {
        const std::uint64_t entry = at + 4 + 12ull * k;
        const auto id = id64(b, entry, end);
        if (!id) return std::nullopt;
        const auto seq = u32_before(b, entry + 8, end);
        // The numbers need only rise, so 0, 2, 5 passes and 0, 2, 2 fails. With gaps allowed,
        // membership in the known curves is what tells a list from chance bytes.
        if (!seq || (k > 0 && *seq <= last_seq) || !curves.contains(*id)) return std::nullopt;
        last_seq = *seq;
        ids.push_back(*id);
    }
    return ids;
}

}  // namespace

std::optional<std::vector<std::uint32_t>> own_curve_list_32(std::span<const std::byte> window) {
    const std::uint64_t end = window.size();
    for (std::uint64_t p = 0; p + 4 <= end; ++p) {
        const auto n = u32_before(window, p, end);
        // The count must also fit in the bytes left: at p = 0 a window of 28 bytes has room for
        // (28 - 4) / 8 = 3 pairs, so a count of 4 is passed over.
        if (!n || *n < 3 || *n > kMaxCurves || (end - p - 4) / 8 < *n) continue;
        std::vector<std::uint32_t> ids;
        for (std::uint32_t k = 0; k < *n; ++k) {
            const auto id = u32_before(window, p + 4 + 8ull * k, end);
            const auto seq = u32_before(window, p + 8 + 8ull * k, end);
            if (!id || !seq || *seq != k || *id == 0 || *id == 0xFFFFFFFFu) break;
            ids.push_back(*id);
        }
        // A pair that fails breaks the loop and leaves ids short, so equal sizes mean that every
        // pair passed.
        if (ids.size() == *n) return ids;
    }
    return std::nullopt;
}

std::map<std::uint32_t, std::vector<std::uint32_t>> scan_own_curve_lists_32(RevitFile& file, std::uint32_t release,
                                                                            const std::set<std::uint32_t>& sketches) {
    if (release < 2008 || release > 2023 || sketches.empty()) return {};
    const auto header = edh::element_data_header(release);
    if (!header) return {};
    const edh::WindowRule window{.start = 14, .cap = kWindow};
    return edh::scan_and_settle<std::vector<std::uint32_t>>(file, *header, sketches, window, edh::Copies::Current,
                                                             "sketch_list", own_curve_list_32)
        .values;
}

// The record's id lies at h + 10 and ends at h + 18, the sketch's id at h + 77 and ends at h + 85,
// which gives the two length checks. A sketch id that equals the record's or is one of the curves
// shows that this is another kind of record.
std::optional<SketchRecord> sketch_record_at(std::span<const std::byte> stream, std::uint64_t h, std::uint64_t end,
                                             const std::set<std::uint32_t>& curves) {
    if (end > stream.size() || end < h || end - h < 18) return std::nullopt;
    const auto record = id64(stream, h + 10, end);
    if (!record || end - h < 85) return std::nullopt;
    const auto sketch = id64(stream, h + 77, end);
    if (!sketch || *sketch == *record || curves.contains(*sketch)) return std::nullopt;
    // The list has no fixed place, so each offset behind the record id is tried and the first list
    // that holds wins.
    for (std::uint64_t p = h + 18; p < end; ++p)
        if (auto list = list_at(stream, p, end, curves)) return SketchRecord{*record, *sketch, std::move(*list)};
    return std::nullopt;
}

std::map<std::uint32_t, std::vector<std::uint32_t>> scan_sketch_curve_lists(RevitFile& file, std::uint32_t release,
                                                                            const std::set<std::uint32_t>& curves) {
    std::map<std::uint32_t, std::vector<std::uint32_t>> out;
    if (release < 2024 || release > 2027 || curves.empty()) return out;
    const auto header = edh::element_data_header(release);
    if (!header) return out;
    const bool notes = file.value_sources().has_value();

    std::map<std::uint32_t, std::vector<ListCopy>> copies;
    edh::for_each_stream(file, *header, false, [&](const edh::StreamHits& s) {
        for (std::size_t i = 0; i < s.hits.size(); ++i) {
            const std::uint64_t h = s.hits[i];
            // The next header, or the end of the stream for the last one, limits the window.
            const std::uint64_t next = i + 1 < s.hits.size() ? s.hits[i + 1] : s.bytes.size();
            auto rec = sketch_record_at(s.bytes, h, edh::window_end(h, kWindow, next, s.bytes.size()), curves);
            if (rec) copies[rec->sketch].push_back(ListCopy{rec->record, *s.partition, h, std::move(rec->curves)});
        }
    });

    // Record id to the partitions in which that record gave a list, over all its sketches.
    std::map<std::uint32_t, std::set<std::uint32_t>> by_record;
    for (const auto& [sketch, list] : copies)
        for (const auto& c : list) by_record[c.record].insert(c.partition);
    auto one_record = [](const std::vector<ListCopy>& list) {
        return std::all_of(list.begin(), list.end(), [&](const ListCopy& c) { return c.record == list.front().record; });
    };
    auto agree = [](const std::vector<ListCopy>& list) {
        return std::all_of(list.begin(), list.end(), [&](const ListCopy& c) { return c.curves == list.front().curves; });
    };
    // Only copies that disagree and come from one record are looked up. Between different records
    // a current partition would settle nothing.
    std::map<std::uint32_t, std::set<std::uint32_t>> disputed;
    for (const auto& [sketch, list] : copies)
        if (!agree(list) && one_record(list)) disputed.emplace(list.front().record, by_record[list.front().record]);
    const auto current = native_document::current_partitions(file, disputed);

    std::map<std::uint32_t, ValueSource> sources;
    for (const auto& [sketch, list] : copies) {
        const bool single = one_record(list);
        const ListCopy* chosen = nullptr;
        const bool agreed = agree(list);
        if (agreed) {
            chosen = &list.front();
        } else {
            // Copies of different records that disagree leave the sketch out.
            if (!single) continue;
            const auto cur = current.find(list.front().record);
            if (cur == current.end()) continue;
            bool one = true;
            // Copies in the current partition must agree among themselves. With {10, 11, 12} in
            // partition 3 and {10, 11, 13} in partition 7, a current partition of 7 gives the
            // second list.
            for (const auto& c : list) {
                if (c.partition != cur->second) continue;
                if (!chosen) chosen = &c;
                one = one && c.curves == chosen->curves;
            }
            if (!chosen || !one) continue;
        }
        out.emplace(sketch, chosen->curves);
        if (!notes) continue;
        const std::size_t holders = single ? by_record[list.front().record].size() : 0;
        auto v = edh::detail::copy_source("sketch_list", chosen->partition, chosen->offset, holders, agreed ? 1 : 2);
        // Where all copies agree, each partition that holds one is named as a source, not just
        // that of the first copy.
        if (agreed) {
            std::set<std::uint32_t> parts;
            for (const auto& c : list) parts.insert(c.partition);
            v.partitions.assign(parts.begin(), parts.end());
        }
        sources.emplace(sketch, std::move(v));
    }

    // A curve can belong to one sketch only: sketches that share one are dropped.
    std::map<std::uint32_t, std::uint32_t> uses;
    // Counted through a set, so that a curve listed twice in one sketch counts as one use.
    for (const auto& [sketch, ids] : out)
        for (const auto id : std::set<std::uint32_t>(ids.begin(), ids.end())) ++uses[id];
    // The counts stay as they are while sketches are erased. With A {1, 2, 3}, B {3, 4, 5} and C
    // {5, 6, 7} all three go, though C conflicts only with B.
    std::erase_if(out, [&](const auto& kv) {
        return std::any_of(kv.second.begin(), kv.second.end(), [&](std::uint32_t id) { return uses[id] != 1; });
    });
    // Sources wait until here so that a dropped sketch gets no note.
    for (auto& [sketch, source] : sources)
        if (out.contains(sketch)) file.note_value_source(sketch, std::move(source));
    return out;
}

}  // namespace rvt::research::partition_sketch_lists
