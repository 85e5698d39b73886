/*
 * Recovers Levels from partition streams by combining two independent finds: element records with
 * the Levels category, and name blocks that carry a name and an elevation. scan_partition_levels
 * joins them by element id, takes the copies from the highest-numbered partition, and returns
 * nothing if a Level stays unresolved. level_records picks the 32-bit or 64-bit reader by release,
 * and its result is shared between passes. Record spans supply an id where a record's own id field
 * has none. Other functions offer these pieces separately, along with a search for objects that
 * link elements to Levels.
 */
#include "rvt/research/partition_level_records.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "rvt/formats.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/native_walk_notes.hpp"
#include "rvt/research/partition_id_objects.hpp"
#include "rvt/research/partition_materials.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/value_source.hpp"
#include "support/byte_cursor.hpp"
#include "support/byte_search.hpp"
#include "support/text.hpp"

namespace rvt::research::partition_level_records {

namespace {

using Bytes = std::span<const std::byte>;

constexpr std::byte kFF{0xFF};
constexpr std::int64_t kLevelsCategory = -2000240;
// As a signed 32-bit number this is -4225, the form placement_kind is stored in.
constexpr std::uint32_t kPlacedInstance = 0xFFFFEF7Fu;

template <typename T>
std::optional<T> at(Bytes b, std::uint64_t pos) {
    return support::read_le_at<T>(b, pos);
}

// The first occurrence of needle that lies wholly inside [from, end).
std::optional<std::uint64_t> find_in(Bytes b, Bytes needle, std::uint64_t from, std::uint64_t end) {
    // The end is clamped to the stream, so callers can pass a window such as e + 2048 without
    // checking the size.
    end = std::min<std::uint64_t>(end, b.size());
    if (needle.empty() || from >= end || end - from < needle.size()) return std::nullopt;
    return support::bytes::find(b.first(static_cast<std::size_t>(end)), needle, static_cast<std::size_t>(from));
}

bool all_equal(Bytes b, std::uint64_t from, std::uint64_t count, std::byte value) {
    // Compares by subtraction so that a large count cannot wrap; a range outside the stream is
    // simply not equal.
    if (from > b.size() || b.size() - from < count) return false;
    return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + count),
                       [&](std::byte x) { return x == value; });
}

// Four FF bytes and the tag in little-endian order: tag 0x0248 ends in 48 02.
std::array<std::byte, 6> closing_bytes(std::uint16_t tag) {
    return {kFF, kFF, kFF, kFF, std::byte(tag & 0xFF), std::byte(tag >> 8)};
}

bool equals_at(Bytes b, std::uint64_t pos, Bytes what) {
    if (pos > b.size() || b.size() - pos < what.size()) return false;
    return std::equal(what.begin(), what.end(), b.begin() + static_cast<std::ptrdiff_t>(pos));
}

// Covers both control ranges and the delete character. A decoded name holding one is taken as a
// chance match in binary data.
bool has_control(std::string_view text) {
    for (const char32_t c : support::text::to_utf32(text))
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
    return false;
}

// Looks for the marker in the 2048 bytes after the name and reads the elevation 55 bytes into the
// match.
std::optional<double> elevation_after_plane_marker(Bytes b, std::uint64_t e, const Marker& marker) {
    const auto m = find_in(b, marker, e, e + 2048);
    if (!m) return std::nullopt;
    // This read must come before the subspan below: its success shows that the stream reaches *m +
    // 63, where the 32 compared bytes end. The elevation is the last 8 of those bytes, so the
    // second copy confirms it too.
    const auto x = at<double>(b, *m + 55);
    if (!x || std::isnan(*x) || std::abs(*x) > 1e7) return std::nullopt;
    // The block repeats its plane data; both copies must agree.
    if (!find_in(b, b.subspan(static_cast<std::size_t>(*m + 31), 32), *m + 63, *m + 2111)) return std::nullopt;
    return *x;
}

// Needs spans sorted by start and not overlapping, as partition_record_chain and record_spans
// build them. A position between two spans gives null.
const Span* span_containing(const std::vector<Span>& spans, std::uint64_t pos) {
    auto it = std::upper_bound(spans.begin(), spans.end(), pos, [](std::uint64_t p, const Span& s) { return p < s.start; });
    if (it == spans.begin()) return nullptr;
    --it;
    return pos < it->end ? &*it : nullptr;
}

// Takes the part after the last slash and drops one leading plus, so "Partitions/+7" gives 7. A
// name that is not a number, or exceeds 32 bits, gives 0 and so ranks lowest when copies are
// compared.
std::uint32_t partition_number(std::string_view name) {
    std::string_view n = name.substr(name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1);
    if (n.starts_with('+')) n.remove_prefix(1);
    // At most ten digits are accepted, so the 64-bit sum below cannot overflow.
    if (n.empty() || n.size() > 10 || !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
    std::uint64_t v = 0;
    for (const char c : n) v = v * 10 + static_cast<std::uint64_t>(c - '0');
    return v > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(v);
}

// The category as eight little-endian bytes of its two's complement form: 90 7A E1 FF FF FF FF FF.
const std::array<std::byte, 8>& category_needle() {
    static const auto needle = [] {
        std::array<std::byte, 8> n{};
        const auto v = static_cast<std::uint64_t>(kLevelsCategory);
        for (int k = 0; k < 8; ++k) n[static_cast<std::size_t>(k)] = std::byte((v >> (8 * k)) & 0xFF);
        return n;
    }();
    return needle;
}

// Reads Level records with 64-bit ids. It works outward from each category hit at c, taking the id
// from c - 18 and the other fields from fixed offsets.
std::vector<PartitionLevelRecord> level_records_64(RevitFile& file, std::uint32_t release,
                                                   const std::set<std::uint32_t>& declared) {
    std::vector<PartitionLevelRecord> out;
    // Dereferenced without a check, so this function must be called only for releases that have a
    // marker; level_records calls it from 2024 on.
    const auto marker = *partition_element_records::bbox_marker(release);
    // If the file's own marker is readable and differs from the release's, the layout is not the
    // one expected and no records are returned.
    if (const auto rm = partition_element_records_2023::record_marker(file); rm && rm->bytes != marker) return out;
    const std::uint16_t closing = static_cast<std::uint16_t>(std::to_integer<unsigned>(marker[6]) |
                                                             (std::to_integer<unsigned>(marker[7]) << 8));
    const auto tail = closing_bytes(closing);
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        const Bytes b = (*inflated)->data();
        const auto chain = partition_record_chain(b, closing);
        std::uint64_t from = 0;
        while (const auto hit = find_in(b, category_needle(), from, b.size())) {
            const std::uint64_t c = *hit;
            // Advances by one byte, so a hit rejected below cannot hide one that begins close
            // behind it.
            from = c + 1;
            // Covers the fixed reads below, which is why they dereference without checks.
            if (c < 18 || c + 70 > b.size()) continue;
            std::uint64_t id = *at<std::uint64_t>(b, c - 18);
            // Zero or an id from 0xFFFFFFFF up means the record does not name its element; the
            // chain record around it then supplies the id.
            if (id == 0 || id >= 0xFFFFFFFFull) {
                const Span* s = span_containing(chain, c - 18);
                if (!s || s->id == 0 || s->id > 0xFFFFFFFFull) continue;
                id = s->id;
            }
            if (!declared.contains(static_cast<std::uint32_t>(id))) continue;
            if (at<std::uint16_t>(b, c - 2) != 0u || !equals_at(b, c + 62, tail)) continue;
            PartitionLevelRecord r;
            r.stream = name;
            r.offset = c - 18;
            r.container_reference = *at<std::int64_t>(b, c + 32);
            r.element_id = static_cast<std::uint32_t>(id);
            r.size_word = *at<std::uint32_t>(b, c - 10);
            r.placement_kind = static_cast<std::int32_t>(*at<std::uint32_t>(b, c + 48));
            out.push_back(std::move(r));
        }
    }
    return out;
}

// Reads Level records with 32-bit ids. A record that names a declared element is taken at once;
// one that does not must pass stricter tests and borrow the id of its enclosing record.
std::vector<PartitionLevelRecord> level_records_32(RevitFile& file, std::uint32_t release,
                                                   const std::set<std::uint32_t>& declared) {
    std::vector<PartitionLevelRecord> out;
    const auto rm = partition_element_records_2023::record_marker(file);
    if (!rm) return out;
    const std::uint16_t closing = static_cast<std::uint16_t>(std::to_integer<unsigned>(rm->bytes[6]) |
                                                             (std::to_integer<unsigned>(rm->bytes[7]) << 8));
    const auto tail = closing_bytes(closing);
    std::optional<std::uint16_t> level_tag;
    if (auto schema = file.memoised_schema_classes()) {
        if (const auto* c = (*schema)->find("Level")) level_tag = c->tag;
    }
    const auto name_marker = level_name_marker(file, release);
    const std::int64_t a = release == 2008 ? -4 : 0;
    // Fields behind the category sit 4 bytes earlier in 2008: rel(c, 16) is c + 12 there and c +
    // 16 in later releases. Fields before the category do not shift, so they use c directly.
    auto rel = [&](std::uint64_t c, std::int64_t d) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(c) + a + d); };
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        const Bytes b = (*inflated)->data();
        // Both are built at most once per stream, when a record without its own id first needs
        // them.
        std::optional<std::vector<Span>> spans;
        std::optional<std::set<std::uint32_t>> owners;
        std::uint64_t from = 0;
        while (const auto hit = find_in(b, category_needle(), from, b.size())) {
            const std::uint64_t c = *hit;
            from = c + 8;
            if (c < 14 || rel(c, 44) > b.size() || !equals_at(b, rel(c, 38), tail)) continue;
            const std::uint32_t u = *at<std::uint32_t>(b, c - 14);
            const std::uint32_t container = *at<std::uint32_t>(b, rel(c, 16));
            const std::uint32_t kind = *at<std::uint32_t>(b, rel(c, 24));
            PartitionLevelRecord r;
            r.stream = name;
            r.offset = c - 14;
            r.size_word = *at<std::uint32_t>(b, c - 10);
            r.placement_kind = static_cast<std::int32_t>(kind);
            // Widened by hand because a plain cast would turn the 32-bit all-ones value into
            // 4294967295 and not -1.
            r.container_reference = container == 0xFFFFFFFFu ? -1 : static_cast<std::int64_t>(container);
            if (u != 0 && declared.contains(u) && at<std::uint16_t>(b, c - 6) == rm->element_header_tag) {
                r.element_id = u;
                out.push_back(std::move(r));
                continue;
            }
            // Setting bit 0x10 lets two kinds through: 0xFFFFEF6F (-4241) becomes 0xFFFFEF7F, and
            // 0xFFFFEF7F itself is unchanged. Without a Level tag from the schema this route is
            // closed.
            if (container != 0xFFFFFFFFu || (kind | 0x10u) != kPlacedInstance || !level_tag ||
                at<std::uint16_t>(b, rel(c, 32)) != *level_tag)
                continue;
            if (!spans) spans = record_spans(b, rm->element_header_tag, declared);
            if (!owners) {
                // The set is created even without a name marker; it then stays empty and no id can
                // be borrowed in this stream.
                owners.emplace();
                if (name_marker)
                    for (const auto& block : find_name_blocks_sized(b, declared, *name_marker, 4, 28)) owners->insert(block.element_id);
            }
            const Span* s = span_containing(*spans, c - 14);
            // The enclosing record must also own a readable name block, which ties the borrowed id
            // to something named.
            if (!s || s->id == 0 || !owners->contains(static_cast<std::uint32_t>(s->id))) continue;
            r.element_id = static_cast<std::uint32_t>(s->id);
            r.container_reference = -1;
            out.push_back(std::move(r));
        }
    }
    // Before 2019 both kinds are reported as -4225, so callers have a single value to compare
    // with.
    if (release < 2019)
        for (auto& r : out)
            if (r.placement_kind == -4241) r.placement_kind = -4225;
    return out;
}

// The ids of the records of class "Level" that a native record walk finds.
std::optional<std::set<std::uint32_t>> native_level_ids(RevitFile& file) {
    native_document::Options o;
    o.classes = {"Level"};
    o.channels = {102};
    o.group_bytes = 0x10000000;
    o.value_budget = 100'000;
    o.object_budget = 100'000;
    o.releases = {2015, 2027};
    std::set<std::uint32_t> ids;
    auto walked = native_document::extract_graphs(file, o, [&](native_document::Record r) {
        if (r.class_name == "Level" && r.element_id <= 0xFFFFFFFFull) ids.insert(static_cast<std::uint32_t>(r.element_id));
    });
    if (!walked) return std::nullopt;
    return ids;
}

// The level passes of an export ask again with the same ids; each scan
// walks all partition bytes.
constexpr partition_materials::ScanMemoKey<std::vector<PartitionLevelRecord>> kLevelRecords;

}  // namespace

// The marker is a four-byte prefix and a little-endian tag, so 2024 gives 05 00 00 00 48 02.
// Releases outside 2024 to 2027 take the tag of the schema's "Plane" class, and without that class
// there is no marker.
std::optional<Marker> level_name_marker(RevitFile& file, std::uint32_t release) {
    const std::byte five{5}, zero{0};
    auto with_tag = [&](std::array<std::byte, 4> prefix, std::uint16_t tag) {
        return Marker{prefix[0], prefix[1], prefix[2], prefix[3], std::byte(tag & 0xFF), std::byte(tag >> 8)};
    };
    switch (release) {
        case 2024: return with_tag({five, zero, zero, zero}, 0x0248);
        case 2025: return with_tag({five, zero, zero, zero}, 0x025D);
        case 2026: return with_tag({five, zero, zero, zero}, 0x0265);
        case 2027: return with_tag({five, zero, zero, zero}, 0x027A);
        default: break;
    }
    auto schema = file.memoised_schema_classes();
    if (!schema) return std::nullopt;
    const auto* plane = (*schema)->find("Plane");
    if (!plane) return std::nullopt;
    // The FF prefix also selects the layout: find_name_blocks_sized tests the first marker byte
    // and then reads the framed form.
    if (release < 2013) return with_tag({kFF, kFF, kFF, kFF}, plane->tag);
    return with_tag({five, zero, zero, zero}, plane->tag);
}

// Finds the marker within 64 bytes of p and reads the elevation from the plane data behind it.
std::optional<double> framed_plane_elevation(Bytes b, std::uint64_t p, const Marker& marker) {
    if (p > b.size()) return std::nullopt;
    const auto q = find_in(b, marker, p, p + 64);
    if (!q) return std::nullopt;
    // The four bytes after the marker must be all 0 or all FF, and they decide whether the plane
    // data starts 10 or 12 bytes after the marker's start.
    const auto frame = at<std::uint8_t>(b, *q + 6);
    std::uint64_t d = 0;
    if (frame == 0u && all_equal(b, *q + 7, 3, std::byte{0})) {
        d = *q + 10;
    } else if (frame == 0xFFu && all_equal(b, *q + 7, 3, kFF)) {
        d = *q + 12;
    } else {
        return std::nullopt;
    }
    if (d + 48 > b.size()) return std::nullopt;
    const auto x = at<std::uint64_t>(b, d + 16);
    // The elevation is stored twice, 24 bytes apart, and the two must match bit for bit.
    if (!x || at<std::uint64_t>(b, d + 40) != *x) return std::nullopt;
    const double v = std::bit_cast<double>(*x);
    // Zero and normal numbers pass. NaN, infinity and subnormal values are what unrelated bytes
    // tend to give, and they are refused.
    if (!(v == 0.0 || std::isnormal(v)) || std::abs(v) > 1e30) return std::nullopt;
    return v;
}

// Finds a run of FF bytes followed by 0 and 1 within 512 bytes of p, then reads the flag at a
// fixed distance. An unfound run or a flag other than 0 or 1 gives nullopt, so unknown is kept
// apart from false.
std::optional<bool> building_story_after(Bytes b, std::uint64_t p, unsigned id_width) {
    if (p > b.size()) return std::nullopt;
    std::array<std::byte, 10> anchor{kFF, kFF, kFF, kFF, kFF, kFF, kFF, kFF, std::byte{0}, std::byte{1}};
    std::optional<std::uint8_t> setting;
    if (id_width == 8) {
        const auto h = find_in(b, anchor, p, p + 512);
        if (!h || at<std::uint32_t>(b, *h + 22) != 0u) return std::nullopt;
        setting = at<std::uint8_t>(b, *h + 26);
    } else {
        // The narrow form has four FF bytes, so the first four of the anchor are dropped.
        const auto h = find_in(b, Bytes(anchor).subspan(4), p, p + 512);
        if (!h) return std::nullopt;
        setting = at<std::uint8_t>(b, *h + 18);
    }
    if (setting == 0u) return false;
    if (setting == 1u) return true;
    return std::nullopt;
}

// Here w is the width of the owner id and k the number of FF bytes behind it. With w = 8, k = 56
// and a run starting at 100, the id is at 92, the pad byte at 156, a zero u16 at 157, the length
// at 159 and the name at 163; a name of 7 units ends at 177.
std::vector<NameElevationBlock> find_name_blocks_sized(Bytes b, const std::set<std::uint32_t>& declared,
                                                       const Marker& marker, unsigned w, std::size_t k) {
    std::vector<NameElevationBlock> out;
    if (declared.empty() || k == 0) return out;
    const std::vector<std::byte> needle(k, kFF);
    const bool framed = marker[0] == kFF;
    std::uint64_t p = 0;
    while (const auto h = find_in(b, needle, p, b.size())) {
        std::uint64_t s = *h;
        while (s > p && b[static_cast<std::size_t>(s - 1)] == kFF) --s;
        // Moves past the whole run, so a run is tried once however long it is.
        std::uint64_t next = *h + k;
        while (next < b.size() && b[static_cast<std::size_t>(next)] == kFF) ++next;
        p = next;
        if (s < w) continue;
        const auto pad = at<std::uint8_t>(b, s + k);
        // This also rejects runs longer than k, because the byte at s + k is then FF.
        if (!pad || *pad > 1 || at<std::uint16_t>(b, s + k + 1) != 0u) continue;
        std::uint64_t owner = 0;
        if (w == 8) {
            const auto v = at<std::uint64_t>(b, s - 8);
            if (!v) continue;
            owner = *v;
        } else {
            owner = *at<std::uint32_t>(b, s - 4);
        }
        if (owner == 0 || owner > 0xFFFFFFFFull || !declared.contains(static_cast<std::uint32_t>(owner))) continue;
        const auto n = at<std::uint32_t>(b, s + k + 3);
        // The length counts UTF-16 units, not bytes, and is limited to 1 to 128.
        if (!n || *n < 1 || *n > 128) continue;
        const std::uint64_t name_at = s + k + 7;
        const std::uint64_t e = name_at + 2ull * *n;
        if (e > b.size()) continue;
        auto name = support::text::utf16le_strict(b.subspan(static_cast<std::size_t>(name_at), 2ull * *n));
        if (!name || has_control(*name)) continue;
        NameElevationBlock block;
        if (framed) {
            const auto x = framed_plane_elevation(b, e, marker);
            // In this layout building_story stays empty, as no flag is read for it.
            if (!x || std::abs(*x) > 1e7) continue;
            block.elevation = *x;
        } else {
            const auto x = elevation_after_plane_marker(b, e, marker);
            if (!x) continue;
            block.elevation = *x;
            block.building_story = building_story_after(b, e, w);
        }
        block.name = std::move(*name);
        block.id_offset = s - w;
        block.element_id = static_cast<std::uint32_t>(owner);
        out.push_back(std::move(block));
    }
    return out;
}

// Walks records from the start of the stream, where each must begin right after the one before.
// With length 40 at start 0, the record ends at 40, the mark is at 48, the repeated length at 52,
// and the next record starts at 56. The walk stops at the first mismatch and keeps the spans found
// so far.
std::vector<Span> partition_record_chain(Bytes b, std::uint16_t tag) {
    std::vector<Span> out;
    // The tag in a record's header is expected to be 12 below the closing tag passed in.
    const std::uint16_t expected = static_cast<std::uint16_t>(tag - 12);
    std::uint64_t start = 0;
    while (b.size() - start >= 12) {
        const auto len = at<std::uint32_t>(b, start + 8);
        if (!len || *len < 16 || at<std::uint16_t>(b, start + 12) != expected) break;
        const std::uint64_t end = start + *len;
        if (end + 16 > b.size()) break;
        const auto mark = *at<std::uint32_t>(b, end + 8);
        if ((mark != 0 && mark != 0x01000000u) || at<std::uint32_t>(b, end + 12) != *len) break;
        out.push_back({start, end, *at<std::uint64_t>(b, start)});
        start = end + 16;
        if (b.size() - start <= 7) break;
    }
    return out;
}

// Unlike partition_record_chain, this search recovers after a mismatch by looking for the next
// header tag. A record of length 40 at 0 repeats its length at 48, and the next starts at 52.
std::vector<Span> record_spans(Bytes b, std::uint16_t tag, const std::set<std::uint32_t>& declared) {
    std::vector<Span> out;
    if (declared.empty()) return out;
    const std::array<std::byte, 2> tag_bytes{std::byte(tag & 0xFF), std::byte(tag >> 8)};
    std::uint64_t p = 0;
    while (p <= b.size()) {
        if (b.size() - p >= 10 && at<std::uint16_t>(b, p + 8) == tag) {
            const std::uint32_t len = *at<std::uint32_t>(b, p + 4);
            if (len >= 12 && at<std::uint32_t>(b, p + len + 8) == len) {
                const std::uint32_t id = *at<std::uint32_t>(b, p);
                if (declared.contains(id)) out.push_back({p, p + len, id});
                // A well-formed record with an undeclared id is stepped over as a whole, so its
                // contents are not searched for headers.
                p += len + 12;
                continue;
            }
        }
        // Starting at p + 9 puts the next candidate at least one byte further on, so the loop
        // cannot stall.
        const auto h = find_in(b, tag_bytes, p + 9, b.size());
        if (!h) break;
        p = *h - 8;
    }
    return out;
}

// The scan goes through scan_once under one key, so the level passes share its result. From 2024
// on the 64-bit reader is used.
std::vector<PartitionLevelRecord> level_records(RevitFile& file, std::uint32_t release,
                                                const std::set<std::uint32_t>& declared) {
    if (release < 2008 || release > 2027) return {};
    return partition_materials::scan_once(file, kLevelRecords, release, declared, [&] {
        return release >= 2024 ? level_records_64(file, release, declared) : level_records_32(file, release, declared);
    });
}

std::set<std::uint32_t> scan_partition_level_ids(RevitFile& file, std::uint32_t release,
                                                 const std::set<std::uint32_t>& declared) {
    std::set<std::uint32_t> ids;
    if (release < 2008 || release > 2027 || declared.empty()) return ids;
    for (const auto& r : level_records(file, release, declared))
        if (r.is_level_element()) ids.insert(r.element_id);
    return ids;
}

// Looks for the u32 value 1 followed by a declared element id and a known Level id, both 64-bit.
// An element seen with two different Levels is left out.
std::map<std::uint32_t, std::uint32_t> level_objects_of(std::span<const Bytes> streams,
                                                        const std::set<std::uint32_t>& declared,
                                                        const std::set<std::uint32_t>& levels) {
    std::map<std::uint32_t, std::optional<std::uint32_t>> candidates;
    if (declared.empty()) return {};
    constexpr std::array<std::byte, 4> one{std::byte{1}, std::byte{0}, std::byte{0}, std::byte{0}};
    for (const Bytes b : streams) {
        std::uint64_t from = 0;
        while (const auto h = find_in(b, one, from, b.size())) {
            from = *h + 4;
            const auto element = at<std::uint64_t>(b, *h + 4);
            const auto level = at<std::uint64_t>(b, *h + 12);
            if (!element || !level || *element > 0xFFFFFFFFull || *level > 0xFFFFFFFFull) continue;
            const auto e = static_cast<std::uint32_t>(*element);
            const auto l = static_cast<std::uint32_t>(*level);
            if (!declared.contains(e) || !levels.contains(l)) continue;
            auto [it, fresh] = candidates.try_emplace(e, l);
            // The emptied entry stays in the map as a block: if element 500 is seen with Level 10,
            // then 11, then 10 again, it remains without a Level.
            if (!fresh && it->second != l) it->second.reset();
        }
    }
    std::map<std::uint32_t, std::uint32_t> out;
    for (const auto& [e, l] : candidates)
        if (l) out.emplace(e, *l);
    return out;
}

std::map<std::uint32_t, std::uint32_t> scan_level_objects(RevitFile& file, const std::set<std::uint32_t>& declared,
                                                          const std::set<std::uint32_t>& levels) {
    if (declared.empty()) return {};
    const auto streams = held_partitions(file);
    return level_objects_of(streams.bytes, declared, levels);
}

// Collects the readable partitions and skips the rest. The spans in bytes point into the buffers
// in held, so they are valid only while those buffers are kept.
HeldPartitions held_partitions(RevitFile& file) {
    HeldPartitions out;
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        // The span must be taken before the next line moves the holder away.
        out.bytes.push_back((*inflated)->data());
        out.held.push_back(std::move(*inflated));
    }
    return out;
}

// Joins Level records with name blocks. The result is all or nothing: one Level without a clear
// name and elevation empties the list, so callers do not get a partial set.
std::vector<PartitionLevel> scan_partition_levels(RevitFile& file, std::uint32_t release,
                                                  const std::set<std::uint32_t>& declared) {
    if (release < 2008 || release > 2027 || declared.empty()) return {};
    // Checked before the record scan, since no name block can be found without a marker.
    const auto marker = level_name_marker(file, release);
    if (!marker) return {};
    const auto records = level_records(file, release, declared);
    std::set<std::uint32_t> l0;
    for (const auto& r : records)
        if (r.is_level_element()) l0.insert(r.element_id);

    const bool wide = release >= 2024;
    std::vector<std::pair<std::uint32_t, NameElevationBlock>> blocks;
    std::set<std::uint32_t> excluded;
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        const Bytes b = (*inflated)->data();
        const std::uint32_t n = partition_number(name);
        for (auto& block : find_name_blocks_sized(b, declared, *marker, wide ? 8 : 4, wide ? 56 : 28))
            blocks.emplace_back(n, std::move(block));
        if (!wide) continue;
        // A Level block that names another element after its own id.
        for (const auto& [id, o] : partition_id_objects::find_id_objects(b, l0)) {
            // The length sits at o + 67 as in a normal block: 8 id bytes, 56 more, then the pad
            // byte and a u16. A normal block has FF bytes at o + 16, which read as a number above
            // 0xFFFFFFFE and so do not exclude the Level.
            const auto tail = at<std::uint32_t>(b, o + 67);
            const auto other = at<std::uint64_t>(b, o + 16);
            if (tail && *tail >= 1 && *tail <= 128 && all_equal(b, o + 8, 8, kFF) && other && *other >= 1 &&
                *other <= 0xFFFFFFFEull)
                excluded.insert(id);
        }
    }
    std::map<std::uint32_t, std::uint32_t> highest;
    std::map<std::uint32_t, std::set<std::uint32_t>> holders;  // only with value-source notes on
    const bool notes = file.value_sources().has_value();
    for (const auto& [n, block] : blocks) {
        auto [it, fresh] = highest.emplace(block.element_id, n);
        // Determines the highest partition holding a block for the element. This needs a full pass
        // before the blocks are compared, because streams need not come in numeric order.
        if (!fresh) it->second = std::max(it->second, n);
        if (notes) holders[block.element_id].insert(n);
    }
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint64_t>> first_kept;
    std::set<std::uint32_t> l;
    for (const auto id : l0)
        if (!excluded.contains(id)) l.insert(id);

    std::map<std::uint32_t, PartitionLevel> levels;
    std::set<std::uint32_t> conflicting;
    for (const auto& [n, block] : blocks) {
        // Copies in lower partitions are ignored: with blocks in partitions 3 and 12, only those
        // in 12 count, and a different name in 3 is no conflict.
        if (n != highest[block.element_id]) continue;
        // emplace keeps the first entry, so the note refers to the first block in the highest
        // partition.
        if (notes) first_kept.emplace(block.element_id, std::pair{n, block.id_offset});
        if (!l.contains(block.element_id)) continue;
        auto it = levels.find(block.element_id);
        if (it == levels.end()) {
            levels.emplace(block.element_id, PartitionLevel{block.name, block.elevation, block.element_id, block.building_story});
        } else if (it->second.name != block.name ||
                   std::bit_cast<std::uint64_t>(it->second.elevation) != std::bit_cast<std::uint64_t>(block.elevation)) {
            conflicting.insert(block.element_id);
        }
    }
    // Removal waits until the loop is done; erasing earlier would let a third copy add the Level
    // again.
    for (const auto id : conflicting) levels.erase(id);
    std::vector<PartitionLevel> out;
    for (auto& [id, level] : levels) out.push_back(std::move(level));
    std::sort(out.begin(), out.end(), [](const PartitionLevel& x, const PartitionLevel& y) {
        // The element id breaks ties, which gives Levels at equal elevation a fixed order.
        if (x.elevation < y.elevation) return true;
        if (y.elevation < x.elevation) return false;
        return x.element_id < y.element_id;
    });
    // Comparing sizes is enough because out holds only ids from l. With five Levels expected and
    // one in conflict, four remain and nothing is returned.
    if (out.empty() || out.size() != l.size()) return {};
    // Building-storey Levels that share an elevation are all kept: the
    // storeys are made one per elevation from this list.
    // A single Level is confirmed by a second reader: the native records
    // of class "Level" where the native walk reads the file, else (and on
    // the 64-bit layouts) the Level element records, which must name that
    // one Level only.
    if (out.size() == 1) {
        const std::set<std::uint32_t> one{out.front().element_id};
        const auto ids = wide ? std::nullopt : native_level_ids(file);
        // The fallback set still contains excluded Levels: with records for 10 and 11 and 11
        // excluded, the set {10, 11} differs from {10} and the single Level is refused.
        if (ids ? *ids != one : scan_partition_level_ids(file, release, declared) != one) return {};
    }
    // Where each Level's block was read: the partition and offset of its
    // kept copy, and the partitions that held a copy.
    for (const auto& level : out) {
        const auto kept = first_kept.find(level.element_id);
        // first_kept is empty when value-source notes are off, so the loop then records nothing.
        if (kept == first_kept.end()) continue;
        ValueSource source;
        source.field = "level_block";
        source.stream = "Partitions/" + std::to_string(kept->second.first);
        source.held_at = kept->second.second;
        const auto& held = holders[level.element_id];
        source.partitions.assign(held.begin(), held.end());
        source.kind = 4;
        file.note_value_source(level.element_id, std::move(source));
    }
    return out;
}

}  // namespace rvt::research::partition_level_records
