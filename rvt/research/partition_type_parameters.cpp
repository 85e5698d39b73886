// Value blocks of type records and the numeric type parameters in them.

#include "rvt/research/partition_type_parameters.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/copy_agreement.hpp"
#include "rvt/research/element_data_header.hpp"
#include "rvt/research/native_walks.hpp"
#include "rvt/research/partition_data_objects.hpp"
#include "rvt/research/partition_needles.hpp"
#include "rvt/research/partition_room_parameters.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_type_parameters {

namespace {

namespace pn = partition_needles;
using Bytes = std::span<const std::byte>;

// The array starts zeroed and the fill covers the first Ones bytes, so the last three stay zero.
template <std::size_t Ones>
std::array<std::byte, Ones + 3> mark_needle() {
    std::array<std::byte, Ones + 3> n{};
    std::fill_n(n.begin(), Ones, std::byte{0xFF});
    return n;
}

template <typename T>
std::optional<T> at(Bytes b, std::uint64_t pos) {
    return support::read_le_at<T>(b, pos);
}

bool ones(Bytes b, std::uint64_t from, std::uint64_t n) {
    // Subtracting after the first test avoids the overflow that from + n could have.
    if (from > b.size() || b.size() - from < n) return false;
    return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + n),
                       [](std::byte x) { return x == std::byte{0xFF}; });
}

std::optional<double> plausible_length(Bytes b, std::uint64_t pos) {
    const auto v = at<double>(b, pos);
    // The negated comparison also rejects NaN, for which <= is false. Exactly 1000 passes, with
    // either sign.
    if (!v || !(std::abs(*v) <= 1000.0)) return std::nullopt;
    return v;
}

using copy_agreement::merge;

}  // namespace

std::vector<std::uint64_t> block_marks(Bytes bytes) {
    static const auto needle = mark_needle<56>();
    std::vector<std::uint64_t> out;
    pn::for_each_hit(bytes, needle, needle.size(), [&](std::uint64_t s) {
        // Eight bytes must precede the mark to hold its owner, and a 0xFF byte before the hit
        // means that it lies inside a longer run.
        if (s >= 8 && bytes[s - 1] != std::byte{0xFF}) out.push_back(s);
        return true;
    });
    return out;
}

Blocks owned_blocks(Bytes bytes, const std::vector<std::uint64_t>& marks, const std::set<std::uint32_t>& types) {
    Blocks out;
    for (const auto m : marks) {
        if (m < 8 || m > bytes.size()) continue;
        const std::uint64_t prefix = *at<std::uint64_t>(bytes, m - 8);
        // The whole 64-bit prefix is tested before narrowing, so 0x100000005 isn't taken for type
        // 5. A zero prefix gives an ownerless block, which ends the block before it. Any other
        // prefix leaves no block, and entries behind that mark count towards the earlier block.
        if (prefix < (std::uint64_t{1} << 32) && types.contains(static_cast<std::uint32_t>(prefix)))
            out.push_back({m, static_cast<std::uint32_t>(prefix)});
        else if (prefix == 0)
            out.push_back({m, std::nullopt});
    }
    return out;
}

Blocks owned_blocks_32(Bytes bytes, const std::set<std::uint32_t>& types) {
    static const auto needle = mark_needle<28>();
    Blocks out;
    pn::for_each_hit(bytes, needle, needle.size(), [&](std::uint64_t s) {
        if (s < 4 || bytes[s - 1] == std::byte{0xFF}) return true;
        // The owner rule is that of owned_blocks on a u32: zero closes the block before it, and an
        // unlisted id leaves no block.
        const std::uint32_t owner = *at<std::uint32_t>(bytes, s - 4);
        if (types.contains(owner))
            out.push_back({s, owner});
        else if (owner == 0)
            out.push_back({s, std::nullopt});
        return true;
    });
    return out;
}

std::optional<RecordStarts> record_starts(RevitFile& file) {
    auto index = native_document::remembered_record_index(file, 102);
    if (!index) {
        // A walk that visits no element (its only wanted id is the largest
        // u64) builds the index once for the file.
        native_walks::WalkRequest request;
        request.ids = {UINT64_MAX};
        request.no_graphs = true;
        request.build_index = true;
        // The walk's own result isn't looked at; the second lookup shows whether the index was
        // built.
        native_walks::walk(file, request, [](const native_document::Record&) {});
        index = native_document::remembered_record_index(file, 102);
        if (!index) return std::nullopt;
    }
    RecordStarts out;
    for (const auto& e : index->entries)
        if (e.start) out[e.partition].push_back(*e.start);
    // bounded_value_blocks runs a binary search on these lists, so they must be ascending.
    for (auto& [partition, list] : out) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    return out;
}

// The result points into starts, which must outlive it. Null means that no record bounds are known
// for the stream, and its blocks then run on to the next block.
const std::vector<std::uint64_t>* starts_of(const std::optional<RecordStarts>& starts, std::string_view stream) {
    // 11 is the length of the prefix, so "Partitions/7" passes on "7", and a name with nothing
    // after the slash is refused.
    if (!starts || stream.size() <= 11 || !stream.starts_with("Partitions/")) return nullptr;
    const auto n = partition_room_parameters::partition_number(stream.substr(11));
    if (!n) return nullptr;
    const auto it = starts->find(*n);
    return it == starts->end() ? nullptr : &it->second;
}

Blocks bounded_value_blocks(Bytes bytes, const std::set<std::uint32_t>& types, const std::vector<std::uint64_t>* starts) {
    Blocks blocks = owned_blocks(bytes, block_marks(bytes), types);
    if (!starts) return blocks;
    Blocks out;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        out.push_back(blocks[i]);
        // An ownerless block needs no end, since entries after it get no owner anyway.
        if (!blocks[i].owner) continue;
        const std::uint64_t next = i + 1 < blocks.size() ? blocks[i + 1].position : UINT64_MAX;
        // Ends an owned block at the first record start behind it, so that values of a later
        // record aren't credited to this type. With blocks at 100 and 900 and starts at 40, 300
        // and 600, an ownerless block goes in at 300. The list stays ascending, as owner_before
        // needs.
        const auto s = std::upper_bound(starts->begin(), starts->end(), blocks[i].position);
        if (s != starts->end() && *s < next) out.push_back({*s, std::nullopt});
    }
    return out;
}

std::optional<std::string> text_at(Bytes bytes, std::uint64_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < 4) return std::nullopt;
    const std::uint32_t n = *at<std::uint32_t>(bytes, offset);
    // Halving the bytes left, rather than doubling the count, keeps the test free of overflow. A
    // count of 3 needs 4 + 6 = 10 bytes from offset.
    if (n < 1 || n > 400 || (bytes.size() - offset - 4) / 2 < n) return std::nullopt;
    return partition_data_objects::decode_units_without_controls(bytes.subspan(offset + 4, 2ull * n));
}

std::optional<std::uint32_t> owner_before(const Blocks& blocks, std::uint64_t position) {
    // Needs blocks in ascending order. With blocks at 100 (owner 7) and 300 (no owner), position
    // 250 gives 7, while 50 and 350 give nullopt. A block that starts exactly at position doesn't
    // count as before it.
    const auto it = std::lower_bound(blocks.begin(), blocks.end(), position,
                                     [](const ValueBlock& b, std::uint64_t p) { return b.position < p; });
    if (it == blocks.begin()) return std::nullopt;
    return std::prev(it)->owner;
}

// Searches for each parameter id and reads the value in front of it. owners sets the block borders
// and wanted filters the result; with too few owners, values of an unlisted type would fall to the
// listed type before it.
Lengths type_lengths_at(RevitFile& file, const std::set<std::uint32_t>& owners, const std::set<std::uint32_t>& wanted,
                        const std::set<std::int64_t>& parameters, bool keep_origins, bool mode32) {
    const auto starts = mode32 ? std::optional<RecordStarts>{} : record_starts(file);
    std::map<std::uint32_t, std::map<std::int64_t, std::optional<double>>> run;
    Lengths out;
    // Distance from the value to the parameter id: an 8-byte double, then 4 or 8 bytes of 0xFF. In
    // the 64-bit form, an id found at 216 has its value at 200 and the 0xFF bytes from 208.
    const std::uint64_t d = mode32 ? 12 : 16;
    element_data_header::for_each_inflated(file, [&](std::string_view stream, Bytes b) {
        const Blocks blocks = mode32 ? owned_blocks_32(b, owners) : bounded_value_blocks(b, owners, starts_of(starts, stream));
        std::map<std::pair<std::uint32_t, std::int64_t>, std::optional<double>> values;
        std::map<std::pair<std::uint32_t, std::int64_t>, std::uint64_t> first_offset;
        for (const auto p : parameters) {
            const auto full = pn::le_bytes_of(p);
            // The id is little-endian, so its first four bytes are its 32-bit form, for negative
            // ids too.
            const std::span<const std::byte> needle(full.data(), mode32 ? 4 : 8);
            pn::for_each_hit(b, needle, needle.size(), [&](std::uint64_t h) {
                if (h < d) return true;
                const std::uint64_t v = h - d;
                if (!ones(b, v + 8, mode32 ? 4 : 8)) return true;
                const auto x = plausible_length(b, v);
                if (!x || blocks.empty()) return true;
                const auto t = owner_before(blocks, h);
                if (!t) return true;
                // try_emplace keeps the first place a pair was seen, although later copies still
                // take part in the agreement.
                if (keep_origins) first_offset.try_emplace({*t, p}, v);
                merge(values, std::pair{*t, p}, *x);
                return true;
            });
        }
        for (const auto& [key, x] : values) {
            // Copies are settled within the stream first. A pair that disagrees here is passed
            // over and adds nothing to run, which compares the streams with each other.
            if (!x || !wanted.contains(key.first)) continue;
            if (keep_origins) out.origins.try_emplace(key, Origin{std::string(stream), first_offset[key]});
            merge(run[key.first], key.second, *x);
        }
    });
    for (const auto& [t, params] : run) {
        // Makes the entry before the values are checked, so a type whose values all disagreed
        // between streams appears with an empty map.
        auto& m = out.lengths[t];
        for (const auto& [p, x] : params)
            if (x) m.emplace(p, *x);
    }
    return out;
}

namespace {

// The walk's record rule: the caption of a family parameter.
std::optional<std::string> parameter_caption(const native_document::Record& record) {
    // Records without a graph or of another class give no caption, and each step down to m_caption
    // may be missing, which also gives nullopt.
    if (!record.graph || record.class_name != "ParamElemFamily") return std::nullopt;
    const auto* top = native_walks::top_fields(record);
    const auto* def = top ? top->get("ParamDefValue") : nullptr;
    const auto* obj = def ? def->as_obj() : nullptr;
    const auto* caption = obj ? obj->get("m_caption") : nullptr;
    const auto* text = caption ? caption->as_str() : nullptr;
    if (!text) return std::nullopt;
    return *text;
}

}  // namespace

NamedLengths type_named_lengths_at(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted, bool keep_origins) {
    NamedLengths out;
    if (release < 2024 || release > 2027 || wanted.empty()) return out;
    const auto records = elem_table::parse_records(file);
    if (!records) return out;
    // All declared ids mark block borders, not just the wanted ones, so a value of an unwanted
    // neighbour isn't credited to a wanted type.
    const auto& declared = elem_table::declared_ids(*records);
    const auto starts = record_starts(file);
    std::map<std::pair<std::uint32_t, std::int64_t>, std::optional<double>> run;
    std::map<std::pair<std::uint32_t, std::int64_t>, Origin> origins;
    static const std::array<std::byte, 8> kOnes = [] {
        std::array<std::byte, 8> a{};
        a.fill(std::byte{0xFF});
        return a;
    }();
    element_data_header::for_each_inflated(file, [&](std::string_view stream, Bytes b) {
        const Blocks blocks = bounded_value_blocks(b, declared, starts_of(starts, stream));
        std::map<std::uint32_t, std::vector<std::tuple<std::int64_t, double, std::uint64_t>>> found;
        pn::for_each_hit(b, kOnes, 8, [&](std::uint64_t c) {
            // Takes only the start of a 0xFF run, with room for the value before it and the id
            // after it. No plausible value is lost by this, as a double whose top byte is 0xFF is
            // far beyond the limit of 1000.
            if (c < 8 || b[c - 1] == std::byte{0xFF} || c + 16 > b.size()) return true;
            const auto x = plausible_length(b, c - 8);
            if (!x || blocks.empty()) return true;
            const auto t = owner_before(blocks, c);
            // The ids aren't known in advance here, so whatever follows the 0xFF bytes is taken as
            // one. At the start of a block mark this reads -1, which the range test on the keys
            // drops later.
            if (t) found[*t].emplace_back(*at<std::int64_t>(b, c + 8), *x, c - 8);
            return true;
        });
        for (const auto& [t, list] : found) {
            if (!wanted.contains(t)) continue;
            for (const auto& [k, x, v] : list) {
                if (keep_origins) origins.try_emplace({t, k}, Origin{std::string(stream), v});
                // Unlike in type_lengths_at, copies go straight into run, so a disagreement within
                // one stream also drops the pair.
                merge(run, std::pair{t, k}, x);
            }
        }
    });
    std::set<std::uint64_t> keys;
    // The range leaves out zero, negative ids and 0xFFFFFFFF, so the casts to u32 below lose
    // nothing.
    for (const auto& [key, x] : run)
        if (key.second >= 1 && key.second <= 0xFFFFFFFE) keys.insert(static_cast<std::uint64_t>(key.second));
    // Without a key there is no caption to find, so the walk over the file is spared.
    if (keys.empty()) return out;
    std::map<std::uint32_t, std::string> captions;
    native_walks::WalkRequest request;
    request.ids = keys;
    const bool walked = native_walks::walk(file, request, [&](const native_document::Record& r) {
                            if (static_cast<std::int64_t>(r.element_id) < 0) return;
                            if (auto c = parameter_caption(r)) captions.insert_or_assign(static_cast<std::uint32_t>(r.element_id), std::move(*c));
                        }).has_value();
    // A failed walk may have gathered part of the captions, so the result is empty rather than
    // partial.
    if (!walked) return NamedLengths{};
    for (const auto& [key, x] : run) {
        if (!x || key.second < 1 || key.second > 0xFFFFFFFE) continue;
        const auto caption = captions.find(static_cast<std::uint32_t>(key.second));
        if (caption == captions.end()) continue;
        // run is ordered by type and then id, so if ids 500 and 700 of a type share a caption, the
        // value of 700 replaces that of 500. The origin is replaced in the same way and so stays
        // with its value.
        out.lengths[key.first].insert_or_assign(caption->second, *x);
        if (const auto o = origins.find(key); keep_origins && o != origins.end())
            out.origins.insert_or_assign({key.first, caption->second}, o->second);
    }
    return out;
}

}  // namespace rvt::research::partition_type_parameters
