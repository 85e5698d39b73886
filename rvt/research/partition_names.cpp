/*
 * Recovers names from raw partition bytes by pattern: the readers search for a byte signature,
 * then check the id, the length and the decoded text before they accept a hit. The readers of a
 * single stream take a plain byte view, and name_entries_2023 and memoised_element_names run them
 * over the file's partition streams. Doubt leads to no name: NameVotes drops an id with two
 * different names, and the merge in memoised_element_names does so for copies of one partition.
 * resolve_type and resolve_family do no reading; they need the finished ElementNames.
 */
#include "rvt/research/partition_names.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/partition_level_records.hpp"
#include "rvt/research/partition_materials.hpp"
#include "rvt/research/partition_room_parameters.hpp"
#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace rvt::research::partition_names {

namespace {

using Bytes = std::span<const std::byte>;
using partition_element_records::find_subslice_from;

constexpr partition_materials::ScanMemoKey<std::map<std::uint32_t, std::string>> kNameEntries;
constexpr MemoKey<ElementNames> kElementNames;

constexpr std::uint64_t kFramedWindow = 1536;

// Private-use characters are refused, and the last bound has no upper end, so characters beyond
// U+FFFF fail too. A name of one character must be ASCII: otherwise two stray bytes such as 00 4E
// would pass as the name U+4E00.
bool entry_name_ok(std::string_view name) {
    const auto chars = support::text::to_utf32(name);
    for (const char32_t c : chars)
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xE000 && c <= 0xF8FF) || c >= 0xFFF0) return false;
    return !(chars.size() == 1 && chars[0] > 0x7F);
}

// A name text: something besides white space, no control character and,
// for the framed readers, no replacement or non-character at the end of
// the plane.
bool name_text_ok(std::string_view name) {
    bool visible = false;
    for (const char32_t c : support::text::to_utf32(name)) {
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xFFFD && c <= 0xFFFF)) return false;
        if (!support::text::is_white_space(c)) visible = true;
    }
    return visible;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The name text test of the MEP type names: like name_text_ok, but the
// replacement character and the last non-characters of the plane pass.
bool name_text_ok_wide(std::string_view name) {
    bool visible = false;
    for (const char32_t c : support::text::to_utf32(name)) {
        if (is_control(c)) return false;
        if (!support::text::is_white_space(c)) visible = true;
    }
    return visible;
}

// A counted text of n units at pos, decoded strictly.
std::optional<std::string> units_at(Bytes b, std::uint64_t pos, std::uint64_t n) {
    // Halving the remaining bytes, instead of doubling n, keeps a huge count from overflowing.
    // With 7 bytes left the quotient is 3, so 3 units fit and 4 are refused.
    if (pos > b.size() || (b.size() - pos) / 2 < n) return std::nullopt;
    auto text = support::text::utf16le_strict(b.subspan(static_cast<std::size_t>(pos), static_cast<std::size_t>(2 * n)));
    if (!text) return std::nullopt;
    return std::move(*text);
}

// The element-data record class tag of each release of the 32-bit layouts.
std::optional<std::uint16_t> element_data_tag(std::uint32_t release) {
    // Indexed by release minus 2008, so 2019 takes the twelfth entry, 612. The tags do not rise
    // steadily (593 is followed by 591), so they are listed, and the array and both release bounds
    // have to change together.
    constexpr std::array<std::uint16_t, 16> tags{377, 419, 433, 469, 535, 592, 593, 591,
                                                 597, 605, 611, 612, 620, 637, 653, 704};
    if (release < 2008 || release > 2023) return std::nullopt;
    return tags[release - 2008];
}

}  // namespace

void NameVotes::note(std::uint32_t id, std::string name) {
    // A clash empties the slot but leaves it in the map, which makes the clash final: after A, B
    // and A again the id still has no name.
    auto [it, fresh] = names_.try_emplace(id, name);
    if (!fresh && it->second && *it->second != name) it->second.reset();
}

std::map<std::uint32_t, std::string> NameVotes::decided() && {
    std::map<std::uint32_t, std::string> out;
    for (auto& [id, name] : names_)
        if (name) out.emplace(id, std::move(*name));
    return out;
}

void note_name_entries(Bytes b, const std::set<std::uint32_t>& declared, NameVotes& votes) {
    if (declared.empty() || b.size() < 4) return;
    // Every little-endian 1 word is an entry's start. The word is so common
    // that the bytes are walked from one 1 byte to the next rather than
    // searched for the whole word each time.
    const auto* base = reinterpret_cast<const unsigned char*>(b.data());
    // The size test above keeps this from wrapping. It is the last offset where a whole word fits,
    // so the three bytes after a hit can be read unchecked.
    const std::size_t last = b.size() - 4;
    std::size_t from = 0;
    while (from <= last) {
        const void* one = std::memchr(base + from, 1, last + 1 - from);
        if (!one) break;
        const std::size_t h = static_cast<std::size_t>(static_cast<const unsigned char*>(one) - base);
        // After a failed hit the search resumes at the very next byte, since that may be the right
        // one: in 01 01 00 00 00 the word starts at the second byte. After a full word four bytes
        // can be skipped, as the last three are zero.
        from = h + 1;
        if (base[h + 1] != 0 || base[h + 2] != 0 || base[h + 3] != 0) continue;
        from = h + 4;
        const auto id = support::read_le_at<std::uint32_t>(b, h + 4);
        const auto n = support::read_le_at<std::uint32_t>(b, h + 8);
        if (!id || !n || *n < 1 || *n > 128 || !declared.contains(*id)) continue;
        // The count at h + 8 has been read, so h + 12 lies within the bytes and the subtraction
        // cannot wrap.
        if (b.size() - (h + 12) < 2ull * *n) continue;
        auto name = support::text::utf16le_strict(b.subspan(h + 12, 2ull * *n));
        if (!name || !entry_name_ok(*name)) continue;
        votes.note(*id, std::move(*name));
    }
}

std::map<std::uint32_t, std::string> name_entries_2023(RevitFile& file, const std::set<std::uint32_t>& declared) {
    NameVotes votes;
    if (declared.empty()) return {};
    // Several readers ask with the same declared set; the scan of every
    // partition runs once for it.
    return partition_materials::scan_once(file, kNameEntries, 2023, declared, [&] {
        for (const auto& name : file.partition_stream_names()) {
            auto inflated = file.inflated_partition(name);
            if (!inflated || !*inflated) continue;
            // One set of votes serves the whole file, so partitions that name an id differently
            // cancel each other, whatever their order.
            note_name_entries((*inflated)->data(), declared, votes);
        }
        return std::move(votes).decided();
    });
}

std::optional<std::string> first_framed_name(Bytes b, std::uint64_t start, std::span<const std::byte, 10> stop,
                                             bool strict) {
    if (start > b.size()) return std::nullopt;
    // The window limits where the four 0xFF bytes may lie, not the text: the fields are read from
    // the full bytes, so a name that starts near the window's end may run past it.
    const std::uint64_t end = std::min<std::uint64_t>(b.size(), start + kFramedWindow);
    const Bytes window = b.first(static_cast<std::size_t>(end));
    constexpr std::array<std::byte, 4> ff{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}};
    std::uint64_t from = start;
    while (const auto h = find_subslice_from(window, ff, from)) {
        from = *h + 4;
        // Guarantees the ten header bytes that the comparison with stop and the unchecked read of
        // the count rely on.
        if (b.size() - *h < 10) continue;
        if (std::equal(stop.begin(), stop.end(), b.begin() + static_cast<std::ptrdiff_t>(*h))) {
            if (strict) return std::nullopt;
            continue;
        }
        // This tag means that the 0xFF run goes on for at least six bytes, so the hit is not taken
        // as a frame.
        if (support::read_le_at<std::uint16_t>(b, *h + 4) == 0xFFFFu) continue;
        const auto n = *support::read_le_at<std::uint32_t>(b, *h + 6);
        if (n < 1 || n > 256 || (strict && n == 1)) continue;
        if (b.size() - (*h + 10) < 2ull * n) continue;
        auto name = support::text::utf16le_strict(b.subspan(static_cast<std::size_t>(*h + 10), 2ull * n));
        if (!name || !name_text_ok(*name)) continue;
        return std::move(*name);
    }
    return std::nullopt;
}

std::map<std::uint32_t, std::string> find_element_data_names_32(Bytes b, std::uint32_t release,
                                                                const std::set<std::uint32_t>& wanted) {
    const auto tag = element_data_tag(release);
    if (!tag || wanted.empty()) return {};
    // The 0xFF run, the class tag in little-endian order and the word 1. For 2019 the tag 612 is
    // 0x0264, which gives FF FF FF FF 64 02 01 00 00 00.
    const std::array<std::byte, 10> frame{std::byte{0xFF},        std::byte{0xFF},      std::byte{0xFF}, std::byte{0xFF},
                                          std::byte(*tag & 0xFF), std::byte(*tag >> 8), std::byte{1},    std::byte{0},
                                          std::byte{0},           std::byte{0}};
    NameVotes votes;
    std::uint64_t from = 0;
    while (const auto u = find_subslice_from(b, frame, from)) {
        from = *u + 10;
        const auto id = support::read_le_at<std::uint32_t>(b, *u + 10);
        if (!id || !wanted.contains(*id)) continue;
        // The id fills the four bytes after the frame and four more are passed over, hence offset
        // 18. Releases before 2019 stop at the next record's frame, so a nameless record cannot
        // take its neighbour's name; later ones search on past it.
        if (auto name = first_framed_name(b, *u + 18, frame, release < 2019)) votes.note(*id, std::move(*name));
    }
    return std::move(votes).decided();
}

std::optional<std::pair<std::string, std::uint64_t>> framed_string(Bytes b, std::uint64_t start, std::uint64_t end,
                                                                   std::uint16_t tag) {
    if (start > end || end > b.size()) return std::nullopt;
    const std::array<std::byte, 6> head{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF},
                                        std::byte{0xFF}, std::byte(tag & 0xFF), std::byte(tag >> 8)};
    // The six head bytes must lie before end, but the count and the text are read from the full
    // bytes and may reach past it.
    const auto h = find_subslice_from(b.first(static_cast<std::size_t>(end)), head, start);
    if (!h) return std::nullopt;
    const auto n = support::read_le_at<std::uint32_t>(b, *h + 6);
    if (!n || *n < 1 || *n > 256) return std::nullopt;
    auto text = units_at(b, *h + 10, *n);
    if (!text || !name_text_ok(*text)) return std::nullopt;
    // With the head at 100 and 5 units, the text covers 110 up to 120, and 120 is returned.
    return std::pair{std::move(*text), *h + 10 + 2ull * *n};
}

std::optional<std::string> name_ending_at(Bytes b, std::uint64_t end) {
    if (end > b.size()) return std::nullopt;
    std::optional<std::string> found;
    // The length is not known from this side, so each one is tried and kept if the count in front
    // of the text agrees. For end 200 and 3 units, the text starts at 194 and its count at 190.
    for (std::uint64_t n = 1; n <= 256; ++n) {
        if (end < 2 * n + 4) break;
        if (support::read_le_at<std::uint32_t>(b, end - 2 * n - 4) != n) continue;
        auto text = units_at(b, end - 2 * n, n);
        if (!text || !name_text_ok(*text)) continue;
        // A second length that fits as well leaves no way to choose, so neither text is returned.
        if (found) return std::nullopt;
        found = std::move(*text);
    }
    return found;
}

std::map<std::uint32_t, std::string> find_mep_curve_type_names(Bytes b, const std::set<std::uint32_t>& wanted) {
    if (wanted.empty() || b.size() <= 64) return {};
    const std::uint64_t lo = *wanted.begin();
    const std::uint64_t hi = *wanted.rbegin();
    NameVotes votes;
    // No alignment is assumed, so the scan moves byte by byte. The 65 bytes cover the id at s and
    // its repeat at s + 56, which allows the unchecked read of w.
    for (std::uint64_t s = 0; s + 65 <= b.size(); ++s) {
        const auto w = *support::read_le_at<std::uint64_t>(b, s);
        // The range test spares values outside it the set lookup, and it holds w within 32 bits,
        // so the casts below lose nothing.
        if (w < lo || w > hi || support::read_le_at<std::uint64_t>(b, s + 56) != w) continue;
        if (!wanted.contains(static_cast<std::uint32_t>(w)) || b.size() - s < 310) continue;
        if (support::read_le_at<std::uint32_t>(b, s + 302) != 0u) continue;
        const auto n = *support::read_le_at<std::uint32_t>(b, s + 306);
        if (n < 1 || n > 256) continue;
        auto text = units_at(b, s + 310, n);
        if (!text || !name_text_ok_wide(*text)) continue;
        votes.note(static_cast<std::uint32_t>(w), std::move(*text));
    }
    return std::move(votes).decided();
}

std::vector<std::pair<std::uint32_t, NameEntry>> find_name_entries_64(Bytes b, const std::set<std::uint32_t>& declared) {
    std::vector<std::pair<std::uint32_t, NameEntry>> out;
    if (declared.empty()) return out;
    const std::array<std::byte, 5> run{std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}};
    std::uint64_t from = 0;
    while (const auto q = find_subslice_from(b, run, from)) {
        from = *q + 5;
        if (*q < 3) continue;
        // A small negative 64-bit category ends in five 0xFF bytes, with three bytes of value
        // before them: -2000011 is stored as 75 7B E1 FF FF FF FF FF. The category therefore
        // starts three bytes ahead of the run.
        const std::uint64_t c = *q - 3;
        const auto category = support::read_le_at<std::int64_t>(b, c);
        if (!category || !partition_element_records::category_in_range(*category)) continue;
        // The entry is read backwards from the category, trying lengths until the count in front
        // of the text agrees. With c at 100 and 4 units, the text starts at 92, the count at 88
        // and the id at 80.
        for (std::uint64_t n = 1; n <= 256; ++n) {
            if (c < 2 * n + 4) break;
            const std::uint64_t s = c - 2 * n;
            if (support::read_le_at<std::uint32_t>(b, s - 4) != n) continue;
            // Longer texts would start even earlier and leave still less room for the id, so no
            // further length can succeed.
            if (s - 4 < 8) break;
            const auto id = *support::read_le_at<std::uint64_t>(b, s - 12);
            if (id > 0xFFFFFFFFull || !declared.contains(static_cast<std::uint32_t>(id))) continue;
            auto text = units_at(b, s, n);
            if (!text || support::text::trim(*text).empty()) continue;
            const auto chars = support::text::to_utf32(*text);
            if (std::any_of(chars.begin(), chars.end(), is_control)) continue;
            out.emplace_back(static_cast<std::uint32_t>(id), NameEntry{std::move(*text), *category});
            // The shortest length that passes every test wins; unlike in name_ending_at, longer
            // ones are not checked for ambiguity.
            break;
        }
    }
    return out;
}

std::shared_ptr<const ElementNames> memoised_element_names(RevitFile& file) {
    if (auto kept = file.memos().get(kElementNames)) return kept;
    auto names = std::make_shared<ElementNames>();
    // The lambda lets each early return fall through to the keep below, so an empty result is
    // remembered too and the file is not examined again.
    [&] {
        const auto release = file.layout_release();
        if (!release) return;
        const auto marker = partition_element_records::bbox_marker(*release);
        if (!marker) return;
        if (const auto m = partition_element_records_2023::record_marker(file); m && m->bytes != *marker) return;
        const auto table = elem_table::parse_records(file);
        if (!table) return;
        const auto& declared = elem_table::declared_ids(*table);
        const std::uint16_t closing = partition_element_records::closing_tag(*marker);
        // Per id the partition number of its copy and the copy, absent once
        // two copies of one partition disagree.
        std::map<std::uint32_t, std::pair<std::uint32_t, std::optional<NameEntry>>> merged;
        // Mentions can be judged only once the names of the whole file are settled, so the record
        // spans are collected here and read in a second pass.
        std::vector<std::pair<std::string, partition_level_records::Span>> chain;
        for (const auto& stream : file.partition_stream_names()) {
            auto inflated = file.inflated_partition(stream);
            if (!inflated || !*inflated) continue;
            const Bytes b = (*inflated)->data();
            const std::uint32_t number = partition_room_parameters::partition_number(stream).value_or(0);
            for (auto& [id, entry] : find_name_entries_64(b, declared)) {
                auto [it, fresh] = merged.try_emplace(id, number, entry);
                if (fresh || number < it->second.first) continue;
                // A higher partition number replaces the copy, even one already emptied by a
                // clash. If partition 3 says A and partition 5 says both B and C, the id ends with
                // no name; it does not fall back to A.
                if (number > it->second.first) {
                    it->second = {number, std::move(entry)};
                } else if (it->second.second && *it->second.second != entry) {
                    it->second.second.reset();
                }
            }
            for (const auto& span : partition_level_records::partition_record_chain(b, closing))
                chain.emplace_back(stream, span);
        }
        for (auto& [id, slot] : merged)
            if (slot.second) names->names.emplace(id, std::move(*slot.second));
        for (const auto& [stream, span] : chain) {
            if (span.id > 0xFFFFFFFFull) continue;
            const auto own = static_cast<std::uint32_t>(span.id);
            const auto entry = names->names.find(own);
            if (entry == names->names.end()) continue;
            auto inflated = file.inflated_partition(stream);
            if (!inflated || !*inflated) continue;
            const Bytes b = (*inflated)->data();
            if (span.start > span.end || span.end > b.size()) continue;
            // References may start at any byte, so each offset is tried. The test is written as a
            // subtraction from span.end, which cannot wrap because p never passes it.
            for (std::uint64_t p = span.start; span.end - p >= 8; ++p) {
                const auto v = *support::read_le_at<std::uint64_t>(b, p);
                if (v > 0xFFFFFFFFull || v == own) continue;
                const auto other = names->names.find(static_cast<std::uint32_t>(v));
                if (other != names->names.end() && other->second.category == entry->second.category)
                    names->mentions[own].insert(static_cast<std::uint32_t>(v));
            }
        }
    }();
    std::shared_ptr<const ElementNames> shared = std::move(names);
    file.memos().keep(kElementNames, shared);
    return shared;
}

std::optional<std::uint32_t> resolve_type(const ElementNames& names, std::span<const std::uint64_t> references,
                                          std::int64_t category, std::uint32_t own_id) {
    std::optional<std::uint32_t> found;
    for (const auto r : references) {
        if (r > 0xFFFFFFFFull || r == own_id) continue;
        const auto id = static_cast<std::uint32_t>(r);
        const auto it = names.names.find(id);
        if (it == names.names.end() || it->second.category != category) continue;
        // Repeats of one id are harmless, but a second id of the same category makes the type
        // ambiguous. References 7, 7 and 9 give 7 if 9 is of another category, and nothing if it
        // shares the category.
        if (found && *found != id) return std::nullopt;
        found = id;
    }
    return found;
}

std::optional<std::uint32_t> resolve_family(const ElementNames& names, std::uint32_t type_id) {
    const auto s = names.mentions.find(type_id);
    if (s == names.mentions.end() || s->second.empty()) return std::nullopt;
    const auto& members = s->second;
    if (members.size() == 1) return *members.begin();
    std::optional<std::uint32_t> family;
    for (const auto e : members) {
        const auto own = names.mentions.find(e);
        if (own == names.mentions.end() || own->second.empty()) continue;
        // The candidate itself is exempt, because an element's mention of its own id is not
        // recorded. If a type mentions 20, 30 and 40, and 20 mentions 30 and 40 while 30 mentions
        // only 20, then 20 is the family.
        const bool all = std::all_of(members.begin(), members.end(),
                                     [&](std::uint32_t t) { return t == e || own->second.contains(t); });
        if (!all) continue;
        if (family) return std::nullopt;
        family = e;
    }
    return family;
}

}  // namespace rvt::research::partition_names
