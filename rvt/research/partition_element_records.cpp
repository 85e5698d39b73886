/*
 * Finds the element frames of the 2024 to 2027 layouts in the inflated partition streams and
 * decodes them into records for the wanted categories. Frames that carry their own id are found by
 * searching for the category bytes. Frames without one are found by the bounding-box marker and
 * take the id of the chain record around them, a search done once per file and kept. Both routes
 * end in decode_frame_as, which holds the layout checks. A release without a marker, or a schema
 * marker that differs from the release's, gives empty results instead of an error.
 */
#include "rvt/research/partition_element_records.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/partition_level_records.hpp"
#include "support/byte_cursor.hpp"
#include "support/byte_search.hpp"

namespace rvt::research::partition_element_records {

namespace {

// Caps a list at 8192 bytes of ids, so a stray count read from unrelated bytes cannot cause a huge
// allocation.
constexpr std::uint32_t kMaxReferences = 1024;

// recovered_class walks this table from the top and returns the first match, so the order is free
// but a repeated category would hide its later entry. The names are literals, which keeps the
// returned views valid for the whole run.
constexpr std::pair<std::int64_t, std::string_view> kClasses[] = {
    {-2000011, "Wall"},
    {-2000014, "Window"},
    {-2000023, "Door"},
    {-2000032, "Floor"},
    {-2000035, "Roof"},
    {-2000038, "Ceiling"},
    {-2000080, "Furniture"},
    {-2000100, "Column"},
    {-2000120, "Stair"},
    {-2000123, "StairsStringer"},
    {-2000126, "Railing"},
    {-2000151, "GenericModel"},
    {-2000160, "Room"},
    {-2000170, "CurtainWallPanel"},
    {-2000171, "CurtainWallMullion"},
    {-2000180, "Ramp"},
    {-2000181, "WallSweep"},
    {-2000919, "StairsRun"},
    {-2000920, "StairsLanding"},
    {-2001000, "Casework"},
    {-2001036, "Hardscape"},
    {-2001040, "ElectricalEquipment"},
    {-2001043, "FoodServiceEquipment"},
    {-2001052, "VerticalCirculation"},
    {-2001060, "ElectricalFixture"},
    {-2001100, "FurnitureSystem"},
    {-2001120, "LightingFixture"},
    {-2001140, "MechanicalEquipment"},
    {-2001160, "PlumbingFixture"},
    {-2001180, "Parking"},
    {-2001263, "BuildingPad"},
    {-2001300, "StructuralFoundation"},
    {-2001320, "StructuralFraming"},
    {-2001330, "StructuralColumn"},
    {-2001350, "SpecialtyEquipment"},
    {-2001360, "Planting"},
    {-2001370, "Entourage"},
    {-2001391, "Gutter"},
    {-2001392, "SlabEdge"},
    {-2003400, "Mass"},
    {-2008000, "Duct"},
    {-2008010, "DuctFitting"},
    {-2008013, "DuctTerminal"},
    {-2008044, "Pipe"},
    {-2008049, "PipeFitting"},
    {-2008083, "DataDevice"},
    {-2008085, "FireAlarmDevice"},
    {-2008087, "LightingDevice"},
    {-2008128, "ConduitFitting"},
    {-2008132, "Conduit"},
};

using Bytes = std::span<const std::byte>;
constexpr std::byte kFF{0xFF};
// Fixed part of a frame: the marker at 80, six doubles from 88, and 88 + 48 = 136, where the first
// reference list starts.
constexpr std::uint64_t kFrameHead = 136;

template <typename T>
std::optional<T> at(Bytes b, std::uint64_t pos) {
    return support::read_le_at<T>(b, pos);
}

// Decides which route a frame takes: the category search needs a word that passes,
// assigned_ids_of_stream one that fails, so no frame is reported by both. The upper bound also
// makes the later cast to 32 bits lossless.
bool own_id_word(std::uint64_t v) { return v >= 1 && v <= 0xFFFFFFFEull; }

// The schema's marker, when it has one, must be the release's.
bool schema_agrees(RevitFile& file, const Marker& marker) {
    const auto m = partition_element_records_2023::record_marker(file);
    return !m || m->bytes == marker;
}

}  // namespace

// The four middle bytes are the same in each marker; the first two and the last two change with
// the release. A new release needs a case here before any scan finds its frames.
std::optional<Marker> bbox_marker(std::uint32_t release) {
    auto marker = [](std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
        return Marker{std::byte{a}, std::byte{b}, kFF, kFF, kFF, kFF, std::byte{c}, std::byte{d}};
    };
    switch (release) {
        case 2024: return marker(0x46, 0x01, 0xAB, 0x05);
        case 2025: return marker(0x59, 0x01, 0xD3, 0x05);
        case 2026: return marker(0x61, 0x01, 0xF1, 0x05);
        case 2027: return marker(0x64, 0x01, 0x10, 0x06);
        default: return std::nullopt;
    }
}

// An empty result does not prove that the marker matched: it also covers an unreadable release,
// one outside the known range and a file without a schema marker.
std::optional<Marker> unknown_record_marker(RevitFile& file) {
    const auto release = file.layout_release();
    const auto expected = release ? bbox_marker(*release) : std::nullopt;
    if (!expected) return std::nullopt;
    const auto own = partition_element_records_2023::record_marker(file);
    if (!own || own->bytes == *expected) return std::nullopt;
    return own->bytes;
}

// Reads the last two marker bytes in little-endian order: AB 05 for 2024 gives 0x05AB.
std::uint16_t closing_tag(const Marker& marker) {
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(marker[6]) | (std::to_integer<unsigned>(marker[7]) << 8));
}

std::optional<std::uint64_t> find_subslice_from(Bytes b, Bytes needle, std::uint64_t from) {
    // subspan needs an offset within the span. A start equal to the size is allowed and searches
    // an empty rest.
    if (from > b.size()) return std::nullopt;
    const auto hit = find_subslice(b.subspan(static_cast<std::size_t>(from)), needle);
    if (!hit) return std::nullopt;
    // The hit counts from the start of the subspan, so from is added back: a hit at 20 in a search
    // from 100 is position 120.
    return from + *hit;
}

std::optional<PartitionElementRecord> decode_frame_as(std::string_view stream, Bytes b, std::uint64_t s, std::uint32_t id,
                                                      const Marker& marker) {
    // Has to come first: the unchecked reads below all lie within these 136 bytes. Testing s
    // against the size beforehand keeps the subtraction from wrapping.
    if (s > b.size() || b.size() - s < kFrameHead) return std::nullopt;
    if (at<std::uint16_t>(b, s + 16) != 0u) return std::nullopt;
    const auto category = *at<std::int64_t>(b, s + 18);
    if (!category_in_range(category)) return std::nullopt;
    if (!std::equal(marker.begin(), marker.end(), b.begin() + static_cast<std::ptrdiff_t>(s + 80))) return std::nullopt;
    PartitionElementRecord r;
    for (std::size_t k = 0; k < 6; ++k) {
        const double v = *at<double>(b, s + 88 + 8 * k);
        // NaN fails both comparisons in plausible and infinities fall outside its range, so
        // neither reaches the corners.
        if (!plausible(v)) return std::nullopt;
        (k < 3 ? r.lower_corner : r.upper_corner)[k % 3] = v;
    }
    for (std::size_t k = 0; k < 3; ++k)
        if (r.upper_corner[k] < r.lower_corner[k]) return std::nullopt;
    // A missing list does not reject the frame. Without a readable first list, though, the second
    // list and the owner are missing too, because both are located through the first.
    r.references = decode_reference_list(b, s + kFrameHead).value_or(std::vector<std::uint64_t>{});
    r.second_references = decode_second_reference_list(b, s + kFrameHead).value_or(std::vector<std::uint64_t>{});
    // With references {31, 40, 52} and id 52 the result is 40.
    r.type_symbol_reference = slot_before(r.references, id);
    r.owner_reference = decode_owner_reference(b, s + kFrameHead);
    const auto option = *at<std::uint64_t>(b, s + 42);
    // A wider value, such as all bits set, leaves the frame without a design option.
    if (option <= 0xFFFFFFFFull) r.design_option = static_cast<std::uint32_t>(option);
    r.container_reference = *at<std::uint64_t>(b, s + 50);
    r.placement_kind = *at<std::uint32_t>(b, s + 66);
    r.class_tag = *at<std::uint16_t>(b, s + 74);
    r.size_word = *at<std::uint32_t>(b, s + 8);
    r.category = category;
    r.element_id = id;
    r.stream = std::string(stream);
    r.offset = s;
    return r;
}

// Starts from the marker, since these frames have no usable id to check. The category must be in
// range, and the frame's first word must not pass as an id of its own.
AssignedIds assigned_ids_of_stream(Bytes b, std::uint32_t release, const Marker& marker,
                                   const std::set<std::uint32_t>& declared) {
    AssignedIds out;
    const auto chain = partition_level_records::partition_record_chain(b, closing_tag(marker));
    std::uint64_t from = 0;
    while (const auto m = find_subslice_from(b, marker, from)) {
        from = *m + 8;
        // The marker sits 80 bytes into the frame, so an earlier hit has no room for a frame start
        // and the subtraction would wrap.
        if (*m < 80) continue;
        const std::uint64_t s = *m - 80;
        const auto category = at<std::int64_t>(b, s + 18);
        if (!category || !category_in_range(*category) || own_id_word(*at<std::uint64_t>(b, s))) continue;
        const auto container = at<std::uint64_t>(b, s + 50);
        const auto kind = at<std::uint32_t>(b, s + 66);
        if (!container || !kind) continue;
        const bool placed = *container == kNoContainer && *kind == kPlacedInstance;
        // For 2027 type symbols are taken as well, whatever their container; the other releases
        // take placed instances without a container only.
        if (!placed && !(release == 2027 && *kind == kTypeSymbol)) continue;
        // Finds the last chain record that starts at or before s, which needs the chain sorted by
        // start. With starts 0, 400 and 900 and s = 480, upper_bound stops at 900 and the step
        // back gives 400.
        auto it = std::upper_bound(chain.begin(), chain.end(), s, [](std::uint64_t p, const auto& c) { return p < c.start; });
        if (it == chain.begin()) continue;
        --it;
        // The frame may still lie in a gap behind that record, so its end is checked too. An id
        // the element table does not declare is not handed out.
        if (s >= it->end || it->id > 0xFFFFFFFFull || !declared.contains(static_cast<std::uint32_t>(it->id))) continue;
        out[s] = static_cast<std::uint32_t>(it->id);
    }
    return out;
}

namespace {

SecondPrologueIds assign_second_prologue_ids(RevitFile& file) {
    SecondPrologueIds out;
    const auto release = file.layout_release();
    if (!release) return out;
    const auto marker = bbox_marker(*release);
    // Empty results from here on mean that no ids are assigned; frames with their own id are still
    // scanned separately.
    if (!marker || !schema_agrees(file, *marker)) return out;
    const auto table = elem_table::parse_records(file);
    if (!table) return out;
    const auto& declared = elem_table::declared_ids(*table);
    if (declared.empty()) return out;
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        auto ids = assigned_ids_of_stream((*inflated)->data(), *release, *marker, declared);
        if (!ids.empty()) out.emplace(name, std::move(ids));
    }
    return out;
}

// Every category scan and the diagnostics ask; the frames are searched once.
constexpr MemoKey<SecondPrologueIds> kSecondPrologueIds;

}  // namespace

// An empty map is kept as well, so a file without such frames is searched only once.
std::shared_ptr<const SecondPrologueIds> memoised_second_prologue_ids(RevitFile& file) {
    if (auto kept = file.memos().get(kSecondPrologueIds)) return kept;
    auto found = std::make_shared<const SecondPrologueIds>(assign_second_prologue_ids(file));
    file.memos().keep(kSecondPrologueIds, found);
    return found;
}

std::vector<std::vector<PartitionElementRecord>> find_categories_records_assigned(
    std::string_view stream, Bytes b, std::span<const std::int64_t> wanted, const std::set<std::uint32_t>& declared,
    const Marker& marker, const AssignedIds& assigned) {
    std::vector<std::vector<PartitionElementRecord>> out(wanted.size());
    // Categories that share their upper six bytes cost one search.
    std::map<std::array<std::byte, 6>, std::vector<std::pair<std::size_t, std::uint16_t>>> groups;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        const auto v = static_cast<std::uint64_t>(wanted[k]);
        std::array<std::byte, 6> upper{};
        // Splits the little-endian category into its low two bytes and upper six. -2000011 and
        // -2000014 end in 0x7B75 and 0x7B72 but share E1 FF FF FF FF FF, so one search serves
        // both.
        for (std::size_t j = 0; j < 6; ++j) upper[j] = std::byte((v >> (8 * (j + 2))) & 0xFF);
        groups[upper].emplace_back(k, static_cast<std::uint16_t>(v & 0xFFFF));
    }
    if (b.size() >= kFrameHead)
        for (const auto& [upper, members] : groups) {
            // The low two bytes stand just before the match, so a hit below 2 could not be a
            // category.
            std::uint64_t from = 2;
            while (const auto h = find_subslice_from(b, upper, from)) {
                // Moves by one byte rather than six, so a chance match cannot swallow a real one
                // that overlaps it.
                from = *h + 1;
                // The upper bytes are at offset 20 of the frame (category at 18, plus 2). A whole
                // frame head therefore needs 20 bytes before the hit and 136 - 20 = 116 from it
                // on.
                if (*h < 20 || *h + 116 > b.size()) continue;
                const auto low = *at<std::uint16_t>(b, *h - 2);
                const std::uint64_t s = *h - 20;
                // A category listed twice in wanted has two members here, and each gets its own
                // copy of the record.
                for (const auto& [index, bits] : members) {
                    if (bits != low) continue;
                    const auto id = *at<std::uint64_t>(b, s);
                    if (!own_id_word(id) || !declared.contains(static_cast<std::uint32_t>(id))) continue;
                    if (auto r = decode_frame_as(stream, b, s, static_cast<std::uint32_t>(id), marker))
                        out[index].push_back(std::move(*r));
                }
            }
        }
    // These ids were checked against the element table when they were assigned; the declared set
    // passed in is not applied to them.
    for (const auto& [offset, id] : assigned) {
        const auto category = at<std::int64_t>(b, offset + 18);
        if (!category) continue;
        for (std::size_t k = 0; k < wanted.size(); ++k) {
            if (wanted[k] != *category) continue;
            if (auto r = decode_frame_as(stream, b, offset, id, marker)) {
                r->id_assigned = true;
                out[k].push_back(std::move(*r));
            }
        }
    }
    // The assigned frames were appended behind the others, so sorting by offset puts both kinds
    // back into stream order.
    for (auto& list : out)
        std::stable_sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x.offset < y.offset; });
    return out;
}

std::expected<std::vector<PartitionElementRecord>, rvt::error::Error> scan_category_records_multi(
    RevitFile& file, std::uint32_t release, std::span<const std::int64_t> wanted, const std::set<std::uint32_t>& declared) {
    std::vector<PartitionElementRecord> out;
    const auto marker = bbox_marker(release);
    if (!marker || !schema_agrees(file, *marker) || declared.empty()) return out;
    // The kept ids belong to the file's own layout release. If the caller passes a different one,
    // their frames fail the marker check in decode_frame_as, as each release has its own marker.
    const auto assigned = memoised_second_prologue_ids(file);
    std::vector<std::vector<PartitionElementRecord>> lists(wanted.size());
    // Stands in for streams that have no entry in the map. Both branches of the conditional below
    // are const lvalues, so no map is copied.
    const AssignedIds none;
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        const auto it = assigned->find(name);
        auto found = find_categories_records_assigned(name, (*inflated)->data(), wanted, declared, *marker,
                                                      it == assigned->end() ? none : it->second);
        // Collecting per category across the streams first is what puts the wanted order ahead of
        // the stream order in the result.
        for (std::size_t k = 0; k < wanted.size(); ++k)
            for (auto& r : found[k]) lists[k].push_back(std::move(r));
    }
    for (auto& list : lists)
        for (auto& r : list) out.push_back(std::move(r));
    return out;
}

std::optional<std::string_view> recovered_class(std::int64_t category) {
    for (const auto& [c, name] : kClasses)
        if (c == category) return name;
    return std::nullopt;
}

std::optional<std::vector<std::uint64_t>> decode_reference_list(std::span<const std::byte> bytes, std::uint64_t pos) {
    const auto n = support::read_le_at<std::uint32_t>(bytes, pos);
    // A count of zero is treated as no list at all, so a second list behind it is not looked for
    // either.
    if (!n || *n == 0 || *n > kMaxReferences) return std::nullopt;
    // Cannot wrap, because the four count bytes at pos have just been read; it also makes the
    // reads in the loop sure to succeed.
    if (bytes.size() - pos - 4 < 8ull * *n) return std::nullopt;
    std::vector<std::uint64_t> out;
    out.reserve(*n);
    for (std::uint32_t k = 0; k < *n; ++k) out.push_back(*support::read_le_at<std::uint64_t>(bytes, pos + 4 + 8ull * k));
    return out;
}

std::optional<std::vector<std::uint64_t>> decode_second_reference_list(std::span<const std::byte> bytes,
                                                                       std::uint64_t pos) {
    const auto first = decode_reference_list(bytes, pos);
    if (!first) return std::nullopt;
    // Skips the count and the ids of the first list: with three ids the second list starts at pos
    // + 28.
    return decode_reference_list(bytes, pos + 4 + 8ull * first->size());
}

std::optional<std::uint32_t> decode_owner_reference(std::span<const std::byte> bytes, std::uint64_t pos) {
    const auto second = decode_second_reference_list(bytes, pos);
    if (!second || second->empty()) return std::nullopt;
    const std::uint64_t last = second->back();
    // Only the last entry is considered; when it is out of range there is no owner, even if an
    // earlier entry would fit.
    if (last < 1 || last > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(last);
}

std::optional<std::uint32_t> slot_before(std::span<const std::uint64_t> list, std::uint32_t id) {
    // Walks backwards, and testing k before the decrement ends the loop at 0 without wrapping. For
    // {5, 8, 3, 8} and id 8 the match is at index 3 and the result is 3.
    for (std::size_t k = list.size(); k-- > 0;) {
        if (list[k] != id) continue;
        if (k == 0) return std::nullopt;
        const std::uint64_t before = list[k - 1];
        // The last occurrence decides alone: if its predecessor is missing or out of range,
        // earlier occurrences are not tried.
        if (before < 1 || before > 0xFFFFFFFFull) return std::nullopt;
        return static_cast<std::uint32_t>(before);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> find_subslice(std::span<const std::byte> haystack, std::span<const std::byte> needle) {
    return support::bytes::find(haystack, needle);
}

}  // namespace rvt::research::partition_element_records
