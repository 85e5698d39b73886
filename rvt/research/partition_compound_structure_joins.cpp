// The lists in a wall's element data that name the walls joined to it.

#include <algorithm>

#include "rvt/research/copy_agreement.hpp"
#include "rvt/research/element_data_header.hpp"
#include "rvt/research/partition_compound_structure.hpp"
#include "rvt/research/partition_needles.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_compound_structure {

namespace {

namespace edh = element_data_header;
namespace pn = partition_needles;
using Bytes = std::span<const std::byte>;

// Cap on the counts read behind a four-byte needle. Such a short pattern can also match unrelated
// bytes, so a count outside 1 to 64 drops the hit before its ids are read.
constexpr std::uint32_t kMaxIds = 64;
constexpr std::uint32_t kMaxValues = 256;

template <typename T>
std::optional<T> at(Bytes w, std::uint64_t pos) {
    return support::read_le_at<T>(w, pos);
}

// Reads an id stored in eight bytes. The high half must be zero before the value is narrowed:
// 4294967301 would otherwise shrink to 5 and could pass as a valid element.
std::optional<std::uint32_t> id64(Bytes w, std::uint64_t pos, const std::set<std::uint32_t>& valid) {
    const auto v = at<std::uint64_t>(w, pos);
    if (!v || *v >> 32 || !valid.contains(static_cast<std::uint32_t>(*v))) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

// Reads the layout with 32-bit ids. Counted from the needle at n, the tag is at 4, the constant 2
// at 8, thirteen zero bytes at 16 to 28, the count at 29 and the ids from 37 on, 12 bytes apart.
// With a count of 2, the ids are read at n + 37 and n + 49.
std::vector<JoinList> wall_join_lists_32(Bytes w, const std::set<std::uint32_t>& valid) {
    static constexpr std::array<std::byte, 4> kSeven{std::byte{7}, std::byte{0}, std::byte{0}, std::byte{0}};
    std::vector<JoinList> out;
    pn::for_each_hit(w, kSeven, 4, [&](std::uint64_t n) {
        const auto tag = at<std::uint32_t>(w, n + 4);
        // The size test has to come before the zero run is checked, because the iterators up to n
        // + 29 are formed without a bounds check of their own.
        if (!tag || at<std::uint32_t>(w, n + 8) != 2u || n + 29 > w.size()) return true;
        if (std::any_of(w.begin() + static_cast<std::ptrdiff_t>(n + 16), w.begin() + static_cast<std::ptrdiff_t>(n + 29),
                        [](std::byte b) { return b != std::byte{0}; }))
            return true;
        const auto count = at<std::uint32_t>(w, n + 29);
        if (!count || *count < 1 || *count > kMaxIds) return true;
        JoinList list{*tag, {}};
        for (std::uint32_t j = 0; j < *count; ++j) {
            const auto id = at<std::uint32_t>(w, n + 37 + 12ull * j);
            // One unreadable or unknown id drops the whole list, so a partly read list is not
            // returned. Returning true moves the search on to the next hit.
            if (!id || !valid.contains(*id)) return true;
            list.ids.push_back(*id);
        }
        out.push_back(std::move(list));
        return true;
    });
    return out;
}

using copy_agreement::merge;

struct WallWindow {
    std::string stream;
    std::uint32_t wall = 0;
    std::uint64_t start = 0, end = 0;
};

// Every header of a wanted wall with its window.
template <typename Visit>
void each_wall_window(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted, Visit&& visit) {
    // Without a header for the release, or with no wanted walls, the visitor is not called and
    // callers see an empty result rather than an error.
    const auto header = edh::element_data_header(release);
    if (!header || wanted.empty()) return;
    edh::for_each_stream(file, *header, true, [&](const edh::StreamHits& s) {
        for (std::size_t i = 0; i < s.hits.size(); ++i) {
            const std::uint64_t h = s.hits[i];
            const auto id = edh::id_after(s.bytes, h, header->id_width);
            if (!id || !wanted.contains(*id)) continue;
            // The next header in the stream, or the end of the stream for the last one, limits the
            // window so that one element's bytes are not read as another's.
            const std::uint64_t next = i + 1 < s.hits.size() ? s.hits[i + 1] : s.bytes.size();
            const std::uint64_t end = edh::window_end(h, 65536, next, s.bytes.size());
            // Keeps the unsigned length end - h - 18 from wrapping around when the window is
            // shorter than the 18 bytes skipped after the header position.
            if (h + 18 > end) continue;
            // The start and end are offsets into the whole stream, not into the window, so a later
            // pass can cut out the same bytes again.
            visit(WallWindow{std::string(s.name), *id, h + 18, end}, s.bytes.subspan(h + 18, end - h - 18));
        }
    });
}

// Distance from the needle to the count. In 2024 the count directly follows the constant 2; with
// an offset of 16 there is one more word at 12, which the readers require to be zero.
std::uint64_t count_offset(std::uint32_t release) { return release == 2024 ? 12 : 16; }

}  // namespace

// Reads the layout with 64-bit ids. The ids begin 8 bytes after the count and lie 16 bytes apart:
// with count_at 16 and a count of 2 they are read at n + 24 and n + 40, with count_at 12 at n + 20
// and n + 36. As in the 32-bit reader, one bad id drops the list.
std::vector<JoinList> wall_join_lists(Bytes w, std::uint64_t count_at, const std::set<std::uint32_t>& valid) {
    static constexpr std::array<std::byte, 4> kSeven{std::byte{7}, std::byte{0}, std::byte{0}, std::byte{0}};
    std::vector<JoinList> out;
    const std::uint64_t ids_at = count_at + 8;
    pn::for_each_hit(w, kSeven, 4, [&](std::uint64_t n) {
        const auto tag = at<std::uint32_t>(w, n + 4);
        if (!tag || at<std::uint32_t>(w, n + 8) != 2u) return true;
        if (count_at == 16 && at<std::uint32_t>(w, n + 12) != 0u) return true;
        const auto count = at<std::uint32_t>(w, n + count_at);
        if (!count || *count < 1 || *count > kMaxIds) return true;
        JoinList list{*tag, {}};
        for (std::uint32_t j = 0; j < *count; ++j) {
            const auto id = id64(w, n + ids_at + 16ull * j, valid);
            if (!id) return true;
            list.ids.push_back(*id);
        }
        out.push_back(std::move(list));
        return true;
    });
    return out;
}

// The tag is learned from the data, not known beforehand. It is accepted when the lists of all
// walls together show exactly one value: tags 40 and 40 give 40, while 40 and 52 give none, as
// does having no list at all. Walls without a value are passed over.
std::optional<std::uint32_t> join_list_tag(const WallJoinLists& lists) {
    std::set<std::uint32_t> tags;
    for (const auto& [wall, l] : lists)
        if (l)
            for (const auto& entry : *l) tags.insert(entry.tag);
    if (tags.size() != 1) return std::nullopt;
    return *tags.begin();
}

std::optional<PartnerMap> scan_wall_join_partners(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& valid,
                                                  const std::set<std::uint32_t>& wanted) {
    if (release < 2015 || release > 2027) return std::nullopt;
    WallJoinLists lists;
    // All windows are read before any partner is taken, since the tag can be judged only over the
    // lists of every wall. Releases up to 2023 use the 32-bit layout, later ones the 64-bit
    // layout.
    each_wall_window(file, release, wanted, [&](const WallWindow& w, Bytes window) {
        merge(lists, w.wall, release <= 2023 ? wall_join_lists_32(window, valid) : wall_join_lists(window, count_offset(release), valid));
    });
    const auto tag = join_list_tag(lists);
    if (!tag) return std::nullopt;
    PartnerMap out;
    for (const auto& [wall, l] : lists) {
        if (!l) continue;
        // Creates the wall's entry even if no partner follows, so a wall that was read but names
        // no other wall stays distinct from one without a value.
        auto& partners = out[wall];
        for (const auto& entry : *l)
            if (entry.tag == *tag)
                for (const auto id : entry.ids)
                    if (id != wall) partners.insert(id);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// Finds records that start with 1, tag + 2 and 2, so for a tag of 100 the second word must be 102.
// Unlike in the join lists, the entries start right after the four-byte count. Each holds an
// eight-byte id, a value count and that many 32-bit values.
std::map<std::uint32_t, std::vector<std::uint32_t>> wall_joined_entries(Bytes w, std::uint32_t release, std::uint32_t tag,
                                                                        const std::set<std::uint32_t>& valid) {
    static constexpr std::array<std::byte, 4> kOne{std::byte{1}, std::byte{0}, std::byte{0}, std::byte{0}};
    const std::uint64_t count_at = count_offset(release);
    std::map<std::uint32_t, std::optional<std::vector<std::uint32_t>>> found;
    pn::for_each_hit(w, kOne, 4, [&](std::uint64_t n) {
        if (at<std::uint32_t>(w, n + 4) != static_cast<std::uint32_t>(tag + 2) || at<std::uint32_t>(w, n + 8) != 2u) return true;
        if (count_at == 16 && at<std::uint32_t>(w, n + 12) != 0u) return true;
        const auto count = at<std::uint32_t>(w, n + count_at);
        if (!count || *count < 1 || *count > kMaxIds) return true;
        // Entries are collected here first and merged once the whole record has been read, so a
        // record that fails at its third entry leaves nothing behind from the first two.
        std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> entries;
        std::uint64_t pos = n + count_at + 4;
        for (std::uint32_t k = 0; k < *count; ++k) {
            const auto id = id64(w, pos, valid);
            const auto values = at<std::uint32_t>(w, pos + 8);
            if (!id || !values || *values > kMaxValues) return true;
            std::vector<std::uint32_t> list;
            for (std::uint32_t v = 0; v < *values; ++v) {
                const auto value = at<std::uint32_t>(w, pos + 12 + 4ull * v);
                if (!value) return true;
                list.push_back(*value);
            }
            // Entries vary in length, so each one's position depends on the one before: an entry
            // with 3 values takes 12 + 12 = 24 bytes, one with none takes 12.
            pos += 12 + 4ull * *values;
            entries.emplace_back(*id, std::move(list));
        }
        for (auto& [id, list] : entries) merge(found, id, std::move(list));
        return true;
    });
    std::map<std::uint32_t, std::vector<std::uint32_t>> out;
    for (auto& [id, list] : found)
        if (list) out.emplace(id, std::move(*list));
    return out;
}

// Works in two passes, because the entries can be recognised only with the tag, and the tag is
// settled only after the join lists of all wanted walls are read. A release outside 2024 to 2027,
// or an unsettled tag, gives an empty result and not an error.
std::expected<JoinedEntries, rvt::error::Error> scan_wall_joined_entries(RevitFile& file, std::uint32_t release,
                                                                         const std::set<std::uint32_t>& valid,
                                                                         const std::set<std::uint32_t>& wanted) {
    if (release < 2024 || release > 2027) return JoinedEntries{};
    WallJoinLists lists;
    // Holds stream names and offsets instead of spans, so no view of a stream's bytes is kept
    // between the passes.
    std::vector<WallWindow> copies;
    each_wall_window(file, release, wanted, [&](const WallWindow& w, Bytes window) {
        merge(lists, w.wall, wall_join_lists(window, count_offset(release), valid));
        copies.push_back(w);
    });
    const auto tag = join_list_tag(lists);
    if (!tag) return JoinedEntries{};
    std::map<std::uint32_t, std::optional<std::map<std::uint32_t, std::vector<std::uint32_t>>>> walls;
    for (const auto& c : copies) {
        auto bytes = file.inflated_partition(c.stream);
        // A stream that cannot be inflated again is skipped. The bounds are tested first because
        // subspan requires an offset and length that lie within the data.
        if (!bytes || c.end > (*bytes)->data().size() || c.start > c.end) continue;
        const Bytes window = (*bytes)->data().subspan(c.start, c.end - c.start);
        merge(walls, c.wall, wall_joined_entries(window, release, *tag, valid));
    }
    JoinedEntries out;
    for (auto& [wall, entries] : walls)
        if (entries) out.emplace(wall, std::move(*entries));
    return out;
}

}  // namespace rvt::research::partition_compound_structure
