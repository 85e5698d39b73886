/*
 * Finds frames of type records in inflated partition bytes by searching for a category value and
 * testing the layout around each hit. scan_type_records picks the marker for the release and hands
 * each readable partition to scan_stream_type_records, which settles whose record a frame is and
 * calls decode_frame_as to check and read it. The id comes from the frame itself or, failing that,
 * from the span of the record chain that encloses it. Bytes that fail a test are skipped without
 * an error.
 */
#include "rvt/research/partition_type_records.hpp"

#include <algorithm>

#include "rvt/reader.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/partition_level_records.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_type_records {

namespace {

using Bytes = std::span<const std::byte>;
namespace per = partition_element_records;

// Smallest possible frame: 90 fixed bytes and one slot of 8.
constexpr std::uint64_t kTypeFrame = 98;

template <typename T>
std::optional<T> at(Bytes b, std::uint64_t pos) {
    return support::read_le_at<T>(b, pos);
}

// Tells whether the first eight bytes of a frame can be a 32-bit id. Zero, 0xFFFFFFFF and larger
// values cannot, and send the scan to the record chain instead.
bool own_id_word(std::uint64_t v) { return v >= 1 && v <= 0xFFFFFFFEull; }

}  // namespace

// Tests the frame at s and reads it for the given id. Offsets from s: size word 8, prologue 12,
// zero 16, category 18, container 50, placement kind 66, marker tail 80, slot count 86, slots 90.
std::optional<PartitionTypeRecord> decode_frame_as(std::string_view stream, Bytes b, std::uint64_t s, std::uint32_t id,
                                                   bool test_prologue, std::uint32_t prologue, const per::Marker& marker) {
    // Comparing s first keeps the subtraction from wrapping. With 98 bytes assured, the
    // fixed-offset reads below can be dereferenced unchecked.
    if (s > b.size() || b.size() - s < kTypeFrame) return std::nullopt;
    if (test_prologue && at<std::uint32_t>(b, s + 12) != prologue) return std::nullopt;
    if (at<std::uint16_t>(b, s + 16) != 0u) return std::nullopt;
    const auto category = *at<std::int64_t>(b, s + 18);
    if (!per::category_in_range(category)) return std::nullopt;
    if (!std::equal(marker.begin() + 2, marker.end(), b.begin() + static_cast<std::ptrdiff_t>(s + 80))) return std::nullopt;
    const auto n = *at<std::uint32_t>(b, s + 86);
    // The count is bounded before the reserve, so stray bytes cannot ask for a huge vector. Three
    // slots need 24 bytes after offset 90.
    if (n < 1 || n > 1024 || b.size() - (s + 90) < 8ull * n) return std::nullopt;
    PartitionTypeRecord r;
    r.slots.reserve(n);
    for (std::uint32_t k = 0; k < n; ++k) r.slots.push_back(*at<std::uint64_t>(b, s + 90 + 8ull * k));
    // The slot list has to name the record's own id; this is what ties the frame to the id the
    // caller proposes.
    if (std::find(r.slots.begin(), r.slots.end(), std::uint64_t{id}) == r.slots.end()) return std::nullopt;
    r.stream = std::string(stream);
    r.offset = s;
    r.category = category;
    r.element_id = id;
    r.size_word = *at<std::uint32_t>(b, s + 8);
    r.container_reference = *at<std::uint64_t>(b, s + 50);
    r.placement_kind = *at<std::uint32_t>(b, s + 66);
    return r;
}

std::vector<PartitionTypeRecord> scan_stream_type_records(std::string_view stream, Bytes b, std::int64_t category,
                                                          const std::set<std::uint32_t>& declared, const per::Marker& marker) {
    std::vector<PartitionTypeRecord> out;
    if (b.size() < kTypeFrame || declared.empty()) return out;
    const std::uint16_t closing = per::closing_tag(marker);
    // Subtracted in 16 bits but compared as 32, so the two bytes above the tag must be zero in the
    // frame.
    const std::uint32_t prologue = static_cast<std::uint16_t>(closing - 12);
    std::array<std::byte, 8> needle{};
    for (std::size_t k = 0; k < 8; ++k) needle[k] = std::byte((static_cast<std::uint64_t>(category) >> (8 * k)) & 0xFF);
    std::optional<std::vector<partition_level_records::Span>> chain;
    std::uint64_t from = 0;
    while (const auto found = per::find_subslice_from(b, needle, from)) {
        const std::uint64_t h = *found;
        // Moves on by one byte only, so a hit that fails does not hide another that overlaps it.
        from = h + 1;
        if (h < 18) continue;
        // The category stands 18 bytes into the frame, so a hit at 118 means a frame start at 100.
        const std::uint64_t s = h - 18;
        const auto word = *at<std::uint64_t>(b, s);
        std::optional<PartitionTypeRecord> r;
        if (h + 80 <= b.size() && own_id_word(word) && declared.contains(static_cast<std::uint32_t>(word))) {
            r = decode_frame_as(stream, b, s, static_cast<std::uint32_t>(word), true, prologue, marker);
        } else if (!own_id_word(word)) {
            // Built at most once per stream, and only when a frame without its own id turns up.
            if (!chain) chain = partition_level_records::partition_record_chain(b, closing);
            // Steps back from the first span that starts after s. With starts 100 and 300, s = 250
            // gives the span at 100, which counts only if its end lies past s. The chain must be
            // sorted by start.
            auto it = std::upper_bound(chain->begin(), chain->end(), s, [](std::uint64_t p, const auto& c) { return p < c.start; });
            if (it == chain->begin()) continue;
            --it;
            if (s >= it->end || it->id > 0xFFFFFFFFull || !declared.contains(static_cast<std::uint32_t>(it->id))) continue;
            r = decode_frame_as(stream, b, s, static_cast<std::uint32_t>(it->id), false, 0, marker);
        }
        if (r) out.push_back(std::move(*r));
    }
    return out;
}

std::expected<std::vector<PartitionTypeRecord>, rvt::error::Error> scan_type_records(RevitFile& file, std::uint32_t release,
                                                                                    std::int64_t category,
                                                                                    const std::set<std::uint32_t>& declared) {
    std::vector<PartitionTypeRecord> out;
    const auto marker = per::bbox_marker(release);
    if (!marker || declared.empty()) return out;
    // A file whose own record marker differs from the one for its release yields nothing.
    if (const auto m = partition_element_records_2023::record_marker(file); m && m->bytes != *marker) return out;
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        for (auto& r : scan_stream_type_records(name, (*inflated)->data(), category, declared, *marker)) out.push_back(std::move(r));
    }
    return out;
}

std::set<std::uint32_t> type_definition_ids(std::span<const PartitionTypeRecord> records) {
    std::set<std::uint32_t> out;
    for (const auto& r : records)
        if (r.placement_kind == per::kTypeDefinition) out.insert(r.element_id);
    return out;
}

}  // namespace rvt::research::partition_type_records
