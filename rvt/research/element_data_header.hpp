#pragma once
// The element data header that opens an element's data in a partition
// stream: FF FF FF FF, the release's element data tag (u16), 01 00 00 00,
// then the element id (u32 up to release 2023, u64 below 2^32 from 2024).
//
// Many scanners find element data by this header, read something out of the
// bytes after each header of a wanted id, and then settle the copies that the
// partitions hold of one element into one value. The walk over the streams,
// the collection of copies and their settling live here once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/reader.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/value_source.hpp"

namespace rvt::research::element_data_header {

struct Header {
    std::array<std::byte, 10> needle{};
    std::uint16_t tag = 0;
    std::uint8_t id_width = 4;  // 4 up to 2023, 8 from 2024
};

// The header of a release year; none outside 2008 to 2027.
std::optional<Header> element_data_header(std::uint32_t release);

// The element id after a header at offset h: a u32, or a u64 below 2^32.
std::optional<std::uint32_t> id_after(std::span<const std::byte> stream, std::uint64_t h, std::uint8_t width) noexcept;

// The end of the bytes that belong to the header at h: the smallest of h + cap
// (saturating), the next header's offset and the stream length.
std::uint64_t window_end(std::uint64_t h, std::uint64_t cap, std::uint64_t next, std::uint64_t length) noexcept;

// Visits every partition stream that inflates, in the file's order.
void for_each_inflated(RevitFile& file, const std::function<void(std::string_view name, std::span<const std::byte> bytes)>& visit);

// One partition stream with the offsets of its headers.
struct StreamHits {
    std::string_view name;
    std::optional<std::uint32_t> partition;  // the number in the stream's name
    std::span<const std::byte> bytes;
    std::span<const std::size_t> hits;
};

// Visits the partition streams in the file's order with their header offsets.
// Streams that cannot be inflated or searched are skipped; so are streams
// whose name holds no partition number unless `unnumbered` is set.
void for_each_stream(RevitFile& file, const Header& header, bool unnumbered,
                     const std::function<void(const StreamHits&)>& visit);

namespace detail {
std::optional<std::uint64_t> checked_start(std::uint64_t h, std::uint64_t start) noexcept;
ValueSource copy_source(std::string_view label, std::uint32_t partition, std::uint64_t offset, std::size_t holders,
                        std::uint8_t kind);
}  // namespace detail

// One copy of what a reader found after a header.
template <typename T>
struct Copy {
    std::uint32_t partition = 0;
    std::uint64_t offset = 0;  // the header's offset in its stream
    T value;
};

template <typename T>
struct CopyList {
    std::map<std::uint32_t, std::vector<Copy<T>>> copies;         // in the order found
    std::map<std::uint32_t, std::set<std::uint32_t>> holders;     // partitions that hold a header of the id
};

struct WindowRule {
    std::uint64_t start = 18;      // the window starts this far after the header
    std::uint64_t cap = 65536;     // and ends at most this far after it
    std::uint64_t min_length = 0;  // shorter windows are not read
    bool unnumbered = false;       // streams without a partition number count as partition 0
};

// Reads every header of a wanted id and hands the bytes after it to the
// reader; each value it gives is one copy of the id.
template <typename T, typename Reader>
CopyList<T> collect_copies(RevitFile& file, const Header& header, const std::set<std::uint32_t>& wanted,
                           const WindowRule& rule, Reader&& reader) {
    CopyList<T> out;
    for_each_stream(file, header, rule.unnumbered, [&](const StreamHits& s) {
        if (wanted.empty()) return;
        const std::uint32_t partition = s.partition.value_or(0);
        const std::uint64_t length = s.bytes.size();
        for (std::size_t i = 0; i < s.hits.size(); ++i) {
            const std::uint64_t h = s.hits[i];
            const auto id = id_after(s.bytes, h, header.id_width);
            if (!id || !wanted.contains(*id)) continue;
            out.holders[*id].insert(partition);
            const std::uint64_t next = i + 1 < s.hits.size() ? s.hits[i + 1] : length;
            const std::uint64_t end = window_end(h, rule.cap, next, length);
            const auto begin = detail::checked_start(h, rule.start);
            if (!begin || end < *begin || end - *begin < rule.min_length) continue;
            auto value = reader(s.bytes.subspan(static_cast<std::size_t>(*begin), static_cast<std::size_t>(end - *begin)));
            if (!value) continue;
            out.copies[*id].push_back(Copy<T>{partition, h, std::move(*value)});
        }
    });
    return out;
}

// The ids whose copies do not all equal their first copy, with the partitions
// that hold them: what the current-partition question is asked about.
template <typename T>
std::map<std::uint32_t, std::set<std::uint32_t>> disputed(const CopyList<T>& list) {
    std::map<std::uint32_t, std::set<std::uint32_t>> out;
    for (const auto& [id, copies] : list.copies) {
        bool agree = true;
        for (const auto& c : copies) agree = agree && c.value == copies.front().value;
        if (agree) continue;
        const auto h = list.holders.find(id);
        out.emplace(id, h == list.holders.end() ? std::set<std::uint32_t>{} : h->second);
    }
    return out;
}

template <typename T>
struct Settled {
    std::map<std::uint32_t, T> values;
    std::set<std::uint32_t> current_decided;  // ids whose value came from their current partition
    std::vector<std::pair<std::uint32_t, ValueSource>> sources;
};

struct SettleRule {
    std::string_view label;
    bool sources = false;            // build value sources (the file's notes are on)
    bool lowest_in_current = false;  // in the current partition take the copy of the lowest offset
};

// One value per id: the value of every copy when they all agree (kind 1),
// else the copy of the id's current partition when every copy there agrees
// (kind 2); otherwise the id has no value.
template <typename T>
Settled<T> settle(CopyList<T> list, const std::map<std::uint32_t, std::uint32_t>& current, const SettleRule& rule) {
    Settled<T> out;
    for (auto& [id, copies] : list.copies) {
        const auto h = list.holders.find(id);
        const std::size_t holders = h == list.holders.end() ? 0 : h->second.size();
        bool agree = true;
        for (const auto& c : copies) agree = agree && c.value == copies.front().value;
        if (agree) {
            if (rule.sources) {
                auto v = detail::copy_source(rule.label, copies.front().partition, copies.front().offset, holders, 1);
                std::set<std::uint32_t> parts;
                for (const auto& c : copies) parts.insert(c.partition);
                v.partitions.assign(parts.begin(), parts.end());
                out.sources.emplace_back(id, std::move(v));
            }
            out.values.emplace(id, std::move(copies.front().value));
            continue;
        }
        const auto cur = current.find(id);
        if (cur == current.end()) continue;
        const Copy<T>* chosen = nullptr;
        bool one = true;
        for (const auto& c : copies) {
            if (c.partition != cur->second) continue;
            if (!chosen) {
                chosen = &c;
            } else {
                one = one && c.value == chosen->value;
                if (rule.lowest_in_current && c.offset < chosen->offset) chosen = &c;
            }
        }
        if (!chosen || !one) continue;
        if (rule.sources) out.sources.emplace_back(id, detail::copy_source(rule.label, chosen->partition, chosen->offset, holders, 2));
        out.current_decided.insert(id);
        out.values.emplace(id, chosen->value);
    }
    return out;
}

// Hands the value sources to the file, in ascending id order.
void note_sources(RevitFile& file, std::vector<std::pair<std::uint32_t, ValueSource>> sources);

enum class Copies : std::uint8_t {
    Current,   // copies that disagree are settled by the element's current partition
    Agreeing,  // only ids whose copies agree get a value
};

// The whole road: collect, ask for the current partitions of the disputed
// ids (under Copies::Current), settle and note the value sources.
// A release without a header finds nothing and reads no stream.
template <typename T, typename Reader>
Settled<T> scan_and_settle(RevitFile& file, const Header& header, const std::set<std::uint32_t>& wanted,
                           const WindowRule& window, Copies copies, std::string_view label, Reader&& reader,
                           bool lowest_in_current = false) {
    const bool notes = file.value_sources().has_value();
    auto list = collect_copies<T>(file, header, wanted, window, std::forward<Reader>(reader));
    std::map<std::uint32_t, std::uint32_t> current;
    if (copies == Copies::Current) current = native_document::current_partitions(file, disputed(list));
    auto settled = settle(std::move(list), current, SettleRule{label, notes, lowest_in_current});
    note_sources(file, std::exchange(settled.sources, {}));
    return settled;
}

}  // namespace rvt::research::element_data_header
