/*
 * Finds the chain records of Areas, area schemes and boundary lines in the inflated partition
 * streams and settles on one copy per Area. area_records walks the spans of each stream, sorts
 * them by category and hands Area copies to file_copy, which decides between partitions. The
 * AreaRecord readers then work on positions that leave out the entry block, so design_option and
 * is_placed_area can use fixed positions however long that block is. Records don't copy their
 * bytes: they view the inflated stream, which their owner pointer keeps alive.
 */
#include "rvt/research/partition_area_records.hpp"

#include <algorithm>

#include "rvt/reader.hpp"
#include "rvt/research/partition_level_records.hpp"
#include "rvt/research/partition_room_parameters.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_area_records {

namespace {

using Bytes = std::span<const std::byte>;

constexpr std::int64_t kAreas = -2003200;
constexpr std::int64_t kAreaSchemes = -2003201;
constexpr std::int64_t kAreaBoundaryLines = -2000079;
// Length of the fixed part ahead of the entry block. word, head and body split the record here,
// and in the wide layout the category follows directly after the block.
constexpr std::uint64_t kHead = 18;
constexpr std::uint64_t kEntry = 22;

template <typename T>
std::optional<T> at(Bytes b, std::uint64_t pos) {
    return support::read_le_at<T>(b, pos);
}

// The entry block of a wide chain record: its length, or none when it does
// not read.
std::optional<std::uint64_t> chain_entries(Bytes b, const partition_level_records::Span& s) {
    // The 16-bit count at +14 sets the block's length. With 2 entries the block is 44 bytes from
    // +18 to +62, the category fills +62 to +70, and a shorter record is refused. A count of 0 is
    // valid and gives length 0.
    const auto n = at<std::uint16_t>(b, s.start + 14);
    if (!n) return std::nullopt;
    const std::uint64_t block = kEntry * *n;
    if (s.start + 26 + block > s.end) return std::nullopt;
    // Each entry must hold 64 one-bits at its byte 8, that is at +26, +48 and so on. One entry
    // without them means the count can't be trusted to be a count, so the whole block is refused.
    for (std::uint64_t k = 0; k < *n; ++k)
        if (at<std::uint64_t>(b, s.start + 26 + kEntry * k) != ~std::uint64_t{0}) return std::nullopt;
    return block;
}

// The counted id lists of a narrow record: 2 to 64 declared ids in
// strictly rising order, looked for byte by byte from +42.
std::vector<std::vector<std::uint32_t>> id_lists_of(Bytes record, const std::set<std::uint32_t>& declared) {
    std::vector<std::vector<std::uint32_t>> out;
    // 54 is the start at 42 plus the 12 bytes of the shortest list: a count and two ids.
    if (record.size() < 54 || declared.empty()) return out;
    std::uint64_t o = 42;
    while (o + 12 <= record.size()) {
        const std::uint32_t n = *at<std::uint32_t>(record, o);
        if (n >= 2 && n <= 64 && o + 4 + 4ull * n <= record.size()) {
            std::vector<std::uint32_t> ids;
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint32_t id = *at<std::uint32_t>(record, o + 4 + 4ull * k);
                // Stopping early leaves fewer than n ids, which the size test below turns into a
                // rejection. Equal neighbours stop it too, so an accepted list has no duplicates.
                if (!declared.contains(id) || (!ids.empty() && id <= ids.back())) break;
                ids.push_back(id);
            }
            if (ids.size() == n) {
                out.push_back(std::move(ids));
                // An accepted list is stepped over whole, so its ids aren't tried as counts: a
                // list of 3 at 42 moves on to 58. After a miss the search moves by a single byte.
                o += 4 + 4ull * n;
                continue;
            }
        }
        ++o;
    }
    return out;
}

// The highest partition met so far for an id. An empty copy means that copies within that
// partition disagreed; the entry stays, so a further copy from the same partition can't bring the
// Area back.
struct Filed {
    std::uint32_t partition = 0;
    std::optional<AreaRecord> copy;
};

// Works in whatever order the streams come. Copies from partitions 3, 5 and 3 leave the one from
// 5. Two differing copies in 5 leave none, until a copy from 7 replaces the entry.
void file_copy(std::map<std::uint32_t, Filed>& working, std::uint32_t id, std::uint32_t partition, AreaRecord copy) {
    auto [it, fresh] = working.try_emplace(id, Filed{partition, std::nullopt});
    Filed& f = it->second;
    if (fresh || partition > f.partition) {
        f = Filed{partition, std::move(copy)};
    } else if (partition == f.partition && f.copy && !f.copy->same_bytes(copy)) {
        f.copy.reset();
    }
}

}  // namespace

std::optional<std::uint64_t> AreaRecord::word(std::uint64_t pos, unsigned width) const {
    // pos is compared with length before the subtraction, which would otherwise wrap around.
    if (width == 0 || width > 8 || pos > length || length - pos < width) return std::nullopt;
    // Bytes 0 to 17 precede the entry block, the rest follow it.
    if (pos < kHead && pos + width > kHead) return std::nullopt;
    // Turns a record position into a stream position. With offset 1000 and a 44-byte block,
    // position 10 lies at 1010 and position 50 at 1094.
    const std::uint64_t in_stream = offset + pos + (pos < kHead ? 0 : entry_length);
    if (in_stream > data.size() || data.size() - in_stream < width) return std::nullopt;
    std::uint64_t v = 0;
    for (unsigned k = 0; k < width; ++k)
        v |= std::uint64_t{std::to_integer<std::uint8_t>(data[static_cast<std::size_t>(in_stream + k)])} << (8 * k);
    return v;
}

std::span<const std::byte> AreaRecord::head() const {
    return data.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(std::min(length, kHead)));
}

std::span<const std::byte> AreaRecord::body() const {
    if (length <= kHead) return {};
    return data.subspan(static_cast<std::size_t>(offset + kHead + entry_length), static_cast<std::size_t>(length - kHead));
}

// The entry block is left out of the comparison, so copies that differ only there count as the
// same. Different lengths compare unequal.
bool AreaRecord::same_bytes(const AreaRecord& other) const {
    const auto a = head(), b = other.head(), c = body(), d = other.body();
    return std::equal(a.begin(), a.end(), b.begin(), b.end()) && std::equal(c.begin(), c.end(), d.begin(), d.end());
}

std::optional<std::uint32_t> AreaRecord::design_option() const {
    if (narrow) {
        const auto v = word(26, 4);
        if (!v || *v == 0xFFFFFFFFu) return std::nullopt;
        return static_cast<std::uint32_t>(*v);
    }
    if (length <= 49) return std::nullopt;
    const auto v = word(42, 8);
    // Any value wider than 32 bits counts as no option, which includes the all-ones value; the
    // narrow branch has to test for all ones itself.
    if (!v || *v > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

std::set<std::uint32_t> AreaRecord::named_ids(const std::set<std::uint32_t>* set, std::uint32_t floor) const {
    std::set<std::uint32_t> out;
    if (!set) return out;
    if (narrow) {
        for (const auto& list : id_lists)
            for (const auto id : list)
                if (id >= floor && set->contains(id)) out.insert(id);
        return out;
    }
    const auto b = body();
    // Tries each byte position of the body, so ids are found at any alignment. Windows overlap,
    // and the result set removes repeats.
    for (std::uint64_t i = 0; i + 8 <= b.size(); ++i) {
        const auto v = *at<std::uint64_t>(b, i);
        if (v > 0xFFFFFFFFull) continue;
        const auto id = static_cast<std::uint32_t>(v);
        if (id >= floor && set->contains(id)) out.insert(id);
    }
    return out;
}

// An id named several times still counts once; two different ids of the set give none.
std::optional<std::uint32_t> AreaRecord::named_one(const std::set<std::uint32_t>& set) const {
    const auto ids = named_ids(&set, 0);
    if (ids.size() != 1) return std::nullopt;
    return *ids.begin();
}

AreaRecordScan area_records(RevitFile& file, const Layout& layout, const std::set<std::uint32_t>& declared) {
    AreaRecordScan scan;
    std::map<std::uint32_t, Filed> working;
    if (!layout.narrow && declared.empty()) return scan;
    const std::uint16_t closing = partition_element_records::closing_tag(layout.marker);
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        const Bytes b = (*inflated)->data();
        // A stream name without a number files its copies under partition 0, so a copy from any
        // higher partition replaces them.
        const std::uint32_t partition = partition_room_parameters::partition_number(name).value_or(0);
        const auto stream = std::make_shared<const std::string>(name);
        std::vector<std::pair<partition_level_records::Span, std::uint64_t>> candidates;
        if (layout.narrow) {
            for (const auto& s : partition_level_records::record_spans(b, layout.header_tag, declared)) candidates.emplace_back(s, 0);
        } else {
            for (const auto& s : partition_level_records::partition_record_chain(b, closing)) {
                // Undeclared ids are passed over silently, while a declared id whose entry block
                // doesn't read is recorded as unread.
                if (s.id > 0xFFFFFFFFull || !declared.contains(static_cast<std::uint32_t>(s.id))) continue;
                if (const auto block = chain_entries(b, s)) candidates.emplace_back(s, *block);
                else scan.unread_chain_ids.insert(static_cast<std::uint32_t>(s.id));
            }
        }
        for (const auto& [s, block] : candidates) {
            const auto category = at<std::int64_t>(b, s.start + (layout.narrow ? 14 : kHead) + block);
            if (!category) continue;
            const auto id = static_cast<std::uint32_t>(s.id);
            if (*category == kAreaBoundaryLines) scan.boundary_line_ids.insert(id);
            if (*category == kAreaSchemes) scan.scheme_ids.insert(id);
            if (*category != kAreas) continue;
            AreaRecord copy;
            copy.stream = stream;
            // Shares ownership of the stream, since data would dangle once this pass of the loop
            // ends.
            copy.owner = *inflated;
            copy.data = b;
            copy.offset = s.start;
            copy.narrow = layout.narrow;
            if (layout.narrow) {
                if (s.start > s.end || s.end > b.size()) continue;
                copy.length = s.end - s.start;
                copy.id_lists = id_lists_of(b.subspan(static_cast<std::size_t>(s.start), static_cast<std::size_t>(copy.length)),
                                            declared);
            } else {
                // Ensures that the head and the block lie inside the span, so the length below
                // can't wrap and head() and body() stay within the stream.
                if (s.start + kHead > b.size() || s.end > b.size() || s.start + kHead + block > s.end) continue;
                copy.entry_length = block;
                copy.length = s.end - s.start - block;
            }
            file_copy(working, id, partition, std::move(copy));
        }
    }
    for (auto& [id, filed] : working)
        if (filed.copy) scan.areas.emplace(id, std::move(*filed.copy));
    return scan;
}

bool is_placed_area(const AreaRecord& r, const partition_design_options::DesignOptions& options, bool options_read) {
    if (r.narrow) {
        // 42 and 70 are the ends of the last field read in each layout, 38 + 4 and 66 + 4. A word
        // that doesn't read compares unequal and so also refuses the record.
        if (r.length < 42 || r.word(30, 4) != 0xFFFFFFFFu || r.word(38, 4) != partition_element_records::kPlacedInstance)
            return false;
    } else if (r.length < 70 || r.word(50, 8) != ~std::uint64_t{0} || r.word(66, 4) != partition_element_records::kPlacedInstance) {
        return false;
    }
    const auto option = r.design_option();
    if (!option) return true;
    return options_read && !options.is_non_primary(*option);
}

InstanceField arcs_items(std::span<const std::optional<partition_area_boundaries::Point>> arcs) {
    std::vector<InstanceField> items;
    for (const auto& a : arcs) {
        std::vector<InstanceField> point;
        // A straight edge still adds an empty list, which keeps item k matched to edge k.
        if (a) point = {InstanceField::floating(a->x, 8), InstanceField::floating(a->y, 8)};
        items.push_back(InstanceField::list_of(std::move(point)));
    }
    return InstanceField::list_of(std::move(items));
}

}  // namespace rvt::research::partition_area_records
