/*
 * Obtains IFC GlobalIds in two independent ways. revit_global_ids derives them: it takes the
 * element table and the inflated history, combines each record's episode GUID with its element id,
 * and keeps the answer in the file's memos. stored_global_ids instead searches the partitions for
 * GlobalIds written out as text, for the project, site, building and wanted elements. There a
 * value is reported only if it is unambiguous, so contradicting copies yield nothing.
 */
#include "rvt/research/revit_global_ids.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include "rvt/compression.hpp"
#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "support/byte_cursor.hpp"
#include "support/byte_search.hpp"

namespace rvt::research::revit_global_ids {

// Derives an element's GlobalId from the GUID of its episode and its id; the same pair gives the
// same text each time.
std::string revit_ifc_global_id(const std::array<std::uint8_t, 16>& guid, std::uint32_t element_id) {
    std::array<std::uint8_t, 16> g = guid;
    // Folds the id into the last four bytes, highest byte first: id 0x00012345 changes bytes 13,
    // 14 and 15 by 0x01, 0x23 and 0x45.
    for (int k = 0; k < 4; ++k) g[static_cast<std::size_t>(12 + k)] ^= static_cast<std::uint8_t>(element_id >> (24 - 8 * k));
    // The first three GUID fields are stored little-endian, so their bytes are reversed before
    // compression. The last eight bytes keep their order.
    const std::array<std::uint8_t, 16> value = {g[3], g[2], g[1], g[0], g[5], g[4], g[7], g[6],
                                                g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]};
    return compress_ifc_guid(value);
}

std::expected<std::vector<std::byte>, rvt::error::Error> inflate_history(RevitFile& file) {
    constexpr std::string_view kStream = "Global/History";
    constexpr std::uint64_t kLimit = 268'435'456;
    auto stored = file.read_stream(kStream);
    if (!stored) return std::unexpected(std::move(stored.error()));
    const auto bytes = compression::prepare_stream_owned(kStream, std::move(*stored));
    std::optional<rvt::error::Error> failure;
    // The gzip member may follow a short prefix, so its signature is tried at four offsets. A
    // member that fails to inflate does not end the loop, but its error is remembered.
    for (const std::size_t offset : {0u, 4u, 8u, 16u}) {
        if (bytes.size() < offset + 3 || bytes[offset] != std::byte{0x1F} || bytes[offset + 1] != std::byte{0x8B} ||
            bytes[offset + 2] != std::byte{0x08})
            continue;
        auto inflated = compression::inflate_member_at_with_limits(bytes, offset, kLimit);
        if (inflated) {
            file.note_unless_trailer_matches(kStream, bytes, offset, inflated->second, inflated->first);
            return std::move(inflated->first);
        }
        failure = std::move(inflated.error());
    }
    // A history that is there but does not inflate loses the element
    // GlobalIds derived through it: noted as damage, or as past the limit.
    const auto unread = [&](rvt::error::Error error) {
        if (error.kind() == rvt::error::Kind::DecompressLimitExceeded)
            file.note_unread({std::string(kStream), file.stream_size(kStream).value_or(0), kLimit, UnreadReason::MemberPastInflateLimit, {}});
        else
            file.note_damaged(kStream, error);
        return std::unexpected(std::move(error));
    };
    // Automatic detection runs only if no signature was seen. Where one was seen and failed, the
    // last such error is the answer.
    if (failure) return unread(std::move(*failure));
    auto automatic = compression::inflate_at_auto_with_limits(bytes, kLimit);
    if (!automatic) return unread(std::move(automatic.error()));
    return std::move(automatic->second);
}

// Maps both ids of each element record to a GlobalId. The history holds a count n at 14, a count k
// at 102, k words from 106, n once more, then n entries of 17 bytes that begin with a GUID. Any
// mismatch gives an empty map.
std::map<std::uint32_t, std::string> element_global_ids_from(std::span<const std::vector<std::byte>> records,
                                                             std::span<const std::byte> h) {
    std::map<std::uint32_t, std::string> out;
    if (records.empty()) return out;
    const std::size_t record_len = records.front().size();
    if (record_len != 40 && record_len != 28) return out;
    const auto k = support::read_le_at<std::uint32_t>(h, 102);
    const auto n = support::read_le_at<std::uint32_t>(h, 14);
    if (h.size() < 106 || !k || !n) return out;
    // Computed in 64 bits, so large counts cannot wrap past the size checks. With k = 5 the table
    // ends at 126 and the entries start at 130.
    const std::uint64_t table_end = 106 + 4ull * *k;
    if (h.size() < table_end || h.size() - table_end < 4 || support::read_le_at<std::uint32_t>(h, table_end) != *n ||
        table_end + 4 + 17ull * *n > h.size() || *n == 0)
        return out;
    const std::uint64_t entries = table_end + 4;
    auto episode = [&](std::uint32_t e) {
        std::array<std::uint8_t, 16> g{};
        // Entries are stored in reverse: with n = 3, episode 0 is the last entry, 34 bytes in. The
        // caller must make sure that e < n, or the index would wrap.
        const std::uint64_t at = entries + 17ull * (*n - 1 - e);
        for (std::size_t i = 0; i < 16; ++i) g[i] = std::to_integer<std::uint8_t>(h[static_cast<std::size_t>(at + i)]);
        return g;
    };
    for (const auto& r : records) {
        if (r.size() < 12) continue;
        const std::uint32_t e = *support::read_le_at<std::uint32_t>(r, 8);
        if (e >= *n) continue;
        const std::uint32_t first = *support::read_le_at<std::uint32_t>(r, 0);
        // The second id stands at 20 in 40-byte records and at 4 in 28-byte ones.
        const auto second = support::read_le_at<std::uint32_t>(r, r.size() == 40 ? 20 : 4);
        const std::string g = revit_ifc_global_id(episode(e), first);
        // Both ids share the GlobalId derived from the first. Zero ids are left out, and an id
        // seen in an earlier record keeps its earlier value.
        if (first != 0) out.emplace(first, g);
        if (second && *second != 0) out.emplace(*second, g);
    }
    return out;
}

namespace {

// The wall cuts and the model's GlobalIds both ask; each answer reads the
// element table and the history and hashes every element.
constexpr MemoKey<std::map<std::uint32_t, std::string>> kElementTableIds;

std::expected<std::map<std::uint32_t, std::string>, rvt::error::Error> element_table_global_ids(RevitFile& file) {
    auto records = elem_table::parse_records(file);
    if (!records) return std::unexpected(std::move(records.error()));
    if (records->empty()) return std::map<std::uint32_t, std::string>{};
    const std::size_t len = records->front().bytes.size();
    // Checked before the history is inflated, so a table of another record size costs no inflation
    // and leaves no damage note.
    if (len != 40 && len != 28) return std::map<std::uint32_t, std::string>{};
    auto history = inflate_history(file);
    if (!history) return std::unexpected(std::move(history.error()));
    std::vector<std::vector<std::byte>> raw;
    raw.reserve(records->size());
    for (auto& r : *records) raw.push_back(std::move(r.bytes));
    return element_global_ids_from(raw, *history);
}

}  // namespace

std::expected<std::map<std::uint32_t, std::string>, rvt::error::Error> revit_global_ids(RevitFile& file) {
    if (const auto kept = file.memos().get(kElementTableIds)) return *kept;
    auto ids = element_table_global_ids(file);
    // Only a success is kept; after a failure the next call tries again.
    if (ids) file.memos().keep(kElementTableIds, std::make_shared<const std::map<std::uint32_t, std::string>>(*ids));
    return ids;
}

// Gathers candidates from all partitions first and judges them afterwards, since a contradicting
// copy may be in any of them. With wanted empty, only project, site and building are looked for.
StoredGlobalIds stored_global_ids_in(std::span<const std::span<const std::byte>> partitions,
                                     const std::set<std::uint32_t>& wanted) {
    constexpr std::array<std::int32_t, 5> kIds = {-1019000, -1019002, -1019003, -1019004, -1};
    std::map<std::int32_t, std::set<std::string>> by_parameter;
    std::map<std::uint32_t, std::set<std::string>> by_element;
    // A stored GlobalId is one of the ids above, then the length 22 (four
    // bytes), then 22 UTF-16 units. One pass finds the length word and checks
    // the id before it: no two such markers can overlap, so this gives the
    // same hits as a search per id.
    static constexpr std::array<std::byte, 4> kLength{std::byte{22}, std::byte{0}, std::byte{0}, std::byte{0}};
    for (const auto b : partitions) {
        // Starts at 4 so that the id word before the first possible length word lies inside the
        // buffer.
        std::size_t from = 4;
        while (from + kLength.size() <= b.size()) {
            const auto hit = support::bytes::find(b, kLength, from);
            if (!hit) break;
            const std::size_t u = *hit - 4;
            // Resumes one byte after the start of the length word just found; once the id matches,
            // the search moves past the whole word.
            from = u + 5;
            const auto word = static_cast<std::int32_t>(*support::read_le_at<std::uint32_t>(b, u));
            if (std::find(kIds.begin(), kIds.end(), word) == kIds.end()) continue;
            const std::int32_t id = word;
            from = u + 8;
            // Four bytes of id, four of length and 44 of text must fit.
            if (u + 52 > b.size()) continue;
            std::string text;
            for (std::size_t k = 0; k < 22; ++k) {
                const auto lo = std::to_integer<std::uint8_t>(b[u + 8 + 2 * k]);
                // Only ASCII units can belong to a GlobalId, so a nonzero high byte or a low byte
                // from 0x80 ends the attempt.
                if (b[u + 9 + 2 * k] != std::byte{0} || lo >= 0x80) {
                    text.clear();
                    break;
                }
                text.push_back(static_cast<char>(lo));
            }
            if (text.size() != 22 || !expand_ifc_guid(text)) continue;
            if (id != -1019000) {
                by_parameter[id].insert(std::move(text));
                continue;
            }
            if (wanted.empty() || u < 5) continue;
            // Looks back at most 512 bytes for the owner, byte by byte from the nearest position.
            // For u = 1000, w runs from 995 down to 488. The decrement inside the condition keeps
            // the unsigned counter from wrapping at zero.
            const std::size_t lo = u < 512 ? 0 : u - 512;
            for (std::size_t w = u - 5 + 1; w-- > lo;) {
                const auto v = support::read_le_at<std::uint32_t>(b, w);
                if (!v || !wanted.contains(*v)) continue;
                // A wanted id counts as the owner only if the same id also stands 58 bytes
                // earlier, still within the window. This weeds out numbers that match by chance.
                if (w < 58 || w - 58 < lo || support::read_le_at<std::uint32_t>(b, w - 58) != *v) continue;
                by_element[*v].insert(text);
                break;
            }
        }
    }
    StoredGlobalIds out;
    auto single = [&](std::int32_t id) -> std::optional<std::string> {
        const auto it = by_parameter.find(id);
        // Two different texts for one parameter give no answer; repeated equal texts collapse in
        // the set.
        if (it == by_parameter.end() || it->second.size() != 1) return std::nullopt;
        return *it->second.begin();
    };
    out.project = single(-1019002);
    out.site = single(-1019004);
    out.building = single(-1019003);
    for (const auto& [element, texts] : by_element)
        if (texts.size() == 1) out.by_element.emplace(element, *texts.begin());
    // The bare marker is consulted only if none of the three was found under its own id, so the
    // two sources are not mixed.
    if (!out.project && !out.site && !out.building) {
        // A project, site and building stored under the bare marker differ
        // in the two lowest bits of one number.
        const auto& marked = by_parameter[-1];
        std::optional<std::array<std::string, 3>> found;
        std::size_t triples = 0;
        for (const auto& text : marked) {
            auto g = expand_ifc_guid(text);
            if (!g) continue;
            auto flipped = [&](std::uint8_t bits) {
                auto v = *g;
                v[15] ^= bits;
                return compress_ifc_guid(v);
            };
            // If the project's last byte is 0x10, the building's is 0x11 and the site's 0x12.
            const std::string building = flipped(1), site = flipped(2);
            if (marked.contains(building) && marked.contains(site)) {
                ++triples;
                found = std::array<std::string, 3>{text, site, building};
            }
        }
        // The triple must be unique. If all four variants 0x10 to 0x13 are stored, each one passes
        // as a project, the count is 4 and nothing is reported.
        if (triples == 1) {
            out.project = (*found)[0];
            out.site = (*found)[1];
            out.building = (*found)[2];
        }
    }
    return out;
}

StoredGlobalIds stored_global_ids(RevitFile& file, const std::set<std::uint32_t>& wanted) {
    // Holds on to the inflated partitions until the search is done, because the spans in
    // partitions point into their data.
    std::vector<SharedInflated> held;
    std::vector<std::span<const std::byte>> partitions;
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        partitions.push_back((*inflated)->data());
        held.push_back(std::move(*inflated));
    }
    return stored_global_ids_in(partitions, wanted);
}

}  // namespace rvt::research::revit_global_ids
