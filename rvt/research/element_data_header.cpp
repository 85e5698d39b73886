/*
 * Looks up the byte pattern that opens an element's data in a given release, finds it in the
 * partition streams and reads the id behind it. for_each_stream hands a stream's bytes and header
 * offsets to a visitor; collect_copies is such a visitor and calls id_after and window_end on each
 * offset to cut out the bytes a reader gets. After settling, copy_source describes the copy a
 * value came from and note_sources passes those descriptions to the file.
 */
#include "rvt/research/element_data_header.hpp"

#include <algorithm>

#include "rvt/research/partition_room_parameters.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::element_data_header {

namespace {

// The element data tag of each release from 2008 on. The tags do not rise
// with the release (2015 is below 2013 and 2014), so a release is looked up,
// never interpolated.
constexpr std::array<std::uint16_t, 20> kTags{377, 419, 433, 469, 535, 592, 593, 591, 597, 605,
                                              611, 612, 620, 637, 653, 704, 723, 751, 765, 784};
constexpr std::uint32_t kFirstRelease = 2008;

}  // namespace

std::optional<Header> element_data_header(std::uint32_t release) {
    if (release < kFirstRelease || release >= kFirstRelease + kTags.size()) return std::nullopt;
    Header h;
    // The table is indexed by years since 2008: release 2023 takes entry 15, tag 704 (0x02C0),
    // stored low byte first as C0 02.
    h.tag = kTags[release - kFirstRelease];
    h.id_width = release >= 2024 ? 8 : 4;
    for (int i = 0; i < 4; ++i) h.needle[static_cast<std::size_t>(i)] = std::byte{0xFF};
    h.needle[4] = static_cast<std::byte>(h.tag & 0xFF);
    h.needle[5] = static_cast<std::byte>(h.tag >> 8);
    // Bytes 7 to 9 keep the zeros of the initialiser and complete the 01 00 00 00.
    h.needle[6] = std::byte{1};
    return h;
}

std::optional<std::uint32_t> id_after(std::span<const std::byte> stream, std::uint64_t h, std::uint8_t width) noexcept {
    // The id starts right behind the ten needle bytes.
    const auto at = support::checked_add(h, 10);
    if (!at) return std::nullopt;
    if (width == 8) {
        const auto v = support::read_le_at<std::uint64_t>(stream, *at);
        // An id with any of its upper 32 bits set is refused, not truncated, as truncation could
        // turn it into another element's id.
        if (!v || *v >> 32) return std::nullopt;
        return static_cast<std::uint32_t>(*v);
    }
    return support::read_le_at<std::uint32_t>(stream, *at);
}

std::uint64_t window_end(std::uint64_t h, std::uint64_t cap, std::uint64_t next, std::uint64_t length) noexcept {
    // A sum that overflows becomes the maximum, so the next header or the stream length decides
    // the end.
    const std::uint64_t capped = support::checked_add(h, cap).value_or(UINT64_MAX);
    return std::min({capped, next, length});
}

void for_each_inflated(RevitFile& file, const std::function<void(std::string_view name, std::span<const std::byte> bytes)>& visit) {
    for (const auto& name : file.partition_stream_names())
        if (auto bytes = file.inflated_partition(name)) visit(name, (*bytes)->data());
}

void for_each_stream(RevitFile& file, const Header& header, bool unnumbered,
                     const std::function<void(const StreamHits&)>& visit) {
    for (const auto& name : file.partition_stream_names()) {
        const auto partition = partition_room_parameters::partition_number(name);
        if (!partition && !unnumbered) continue;
        auto bytes = file.inflated_partition(name);
        if (!bytes) continue;
        auto hits = file.header_hits(name, header.needle);
        if (!hits) continue;
        visit(StreamHits{name, partition, (*bytes)->data(), **hits});
    }
}

namespace detail {

std::optional<std::uint64_t> checked_start(std::uint64_t h, std::uint64_t start) noexcept {
    return support::checked_add(h, start);
}

ValueSource copy_source(std::string_view label, std::uint32_t partition, std::uint64_t offset, std::size_t holders,
                        std::uint8_t kind) {
    ValueSource v;
    v.field = std::string(label);
    v.stream = "Partitions/" + std::to_string(partition);
    v.held_at = offset;
    v.trail_parts = static_cast<std::uint32_t>(std::min<std::size_t>(holders, UINT32_MAX));
    v.kind = kind;
    return v;
}

}  // namespace detail

void note_sources(RevitFile& file, std::vector<std::pair<std::uint32_t, ValueSource>> sources) {
    // The stable sort keeps several sources of one id in the order they were given.
    std::stable_sort(sources.begin(), sources.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [id, source] : sources) file.note_value_source(id, std::move(source));
}

}  // namespace rvt::research::element_data_header
