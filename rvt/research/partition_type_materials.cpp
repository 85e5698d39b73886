/*
 * Finds the materials of types by searching inflated partition streams for a run of 0xFF bytes and
 * three zeros with a declared type id before it. Behind each such header it looks for a counted
 * map of keys and material ids, and accepts one when each id is a known material or unset.
 * layout_for picks the byte form for a release, scan_partition_with reads one stream, and scan_all
 * joins the streams before ids become names. The search for types with unset materials starts from
 * those names and rereads the maps by a stricter key rule.
 */
#include "rvt/research/partition_type_materials.hpp"

#include <algorithm>
#include <bit>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/element_data_header.hpp"
#include "rvt/research/partition_materials.hpp"
#include "rvt/research/partition_needles.hpp"
#include "support/byte_cursor.hpp"
#include "support/byte_lanes.hpp"

namespace rvt::research::partition_type_materials {

namespace {

using Bytes = std::span<const std::byte>;

// A map is looked for within this many bytes of its header's start, unless the next header or the
// end of the stream comes sooner.
constexpr std::uint64_t kWindow = 200'000;
constexpr std::uint32_t kMaxEntries = 64;

// The zeros are part of the match, so a hit fixes where the 0xFF run ends; whether it also starts
// there is left to type_headers.
std::vector<std::byte> header_of(std::size_t ones) {
    std::vector<std::byte> h(ones, std::byte{0xFF});
    h.insert(h.end(), 3, std::byte{0});
    return h;
}

// position is the first 0xFF byte. The type id lies in the id_width bytes before it, and the body
// starts header.size() bytes after it.
struct Header {
    std::uint64_t position = 0;
    std::uint32_t type = 0;
};

// Type headers: the layout's header preceded by a wanted type id and not by
// another 0xFF byte.
std::vector<Header> type_headers(Bytes b, const std::set<std::uint32_t>& types, const TypeMapLayout& layout) {
    std::vector<Header> out;
    partition_needles::for_each_hit(b, layout.header, layout.header.size(), [&](std::uint64_t i) {
        // The first test keeps the id read inside the stream. The second rejects the tail of a
        // longer run: in 60 bytes of 0xFF, a 56-byte header fits from the fifth, which has 0xFF
        // before it.
        if (i < layout.id_width || b[i - 1] == std::byte{0xFF}) return true;
        std::optional<std::uint32_t> id;
        if (layout.id_width == 8) {
            const auto v = *support::read_le_at<std::uint64_t>(b, i - 8);
            // An id with high bits set is dropped rather than cut down, as 0x100000007 would
            // otherwise pass for type 7.
            if (!(v >> 32)) id = static_cast<std::uint32_t>(v);
        } else {
            id = *support::read_le_at<std::uint32_t>(b, i - 4);
        }
        if (id && types.contains(*id)) out.push_back({i, *id});
        return true;
    });
    return out;
}

// Stops short of the next header's id, so that id can't be read as part of this type's map. With
// headers at 1000 and 5000 and 8-byte ids, the first window ends at 4992, not at 201000.
std::uint64_t window_end(const std::vector<Header>& headers, std::size_t k, std::uint64_t length, std::uint64_t id_width) {
    std::uint64_t end = std::min<std::uint64_t>(length, headers[k].position + kWindow);
    if (k + 1 < headers.size()) end = std::min(end, headers[k + 1].position >= id_width ? headers[k + 1].position - id_width : 0);
    return end;
}

// Bit i set when the four bytes from b + i read a count of 1 to kMaxEntries,
// for the kLanes starts from b (the bytes read reach b + kLanes + 3).
std::uint32_t count_shaped_starts(const std::byte* b) {
    using support::bytes::load_lanes;
    // A little-endian u32 from 1 to 64 has its low byte in that range and three zero bytes after
    // it, so four loads, each shifted by one byte, test all the starts together.
    const auto low = load_lanes(b);
    return support::bytes::passing_lanes((low >= 1) & (low <= kMaxEntries) & (load_lanes(b + 1) == 0) &
                                         (load_lanes(b + 2) == 0) & (load_lanes(b + 3) == 0));
}

// Has no bounds check of its own: the caller must have shown that at + n lies within the stream.
bool all_ones(Bytes b, std::uint64_t at, std::uint64_t n) {
    return std::all_of(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n),
                       [](std::byte x) { return x == std::byte{0xFF}; });
}

std::optional<std::set<std::uint32_t>> declared(RevitFile& file) {
    const auto records = elem_table::parse_records(file);
    if (!records) return std::nullopt;
    return elem_table::declared_ids(*records);
}

// The stream scan over every partition, merged: each type's ids in stream
// order without repeats.
TypeMaterials scan_all(RevitFile& file, const std::set<std::uint32_t>& types, const std::set<std::uint32_t>& materials,
                       const TypeMapLayout& layout) {
    TypeMaterials all;
    element_data_header::for_each_inflated(file, [&](std::string_view, Bytes b) {
        for (auto& [type, ids] : scan_partition_with(b, types, materials, layout)) {
            // Makes the entry even for an empty list, so a type with a header but no accepted map
            // stays known to the callers.
            auto& list = all[type];
            for (const auto id : ids)
                if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
        }
    });
    return all;
}

}  // namespace

// The older forms stop at the first map behind a header, while the 2024 form gathers ids from all
// maps in the window. Before 2014, a header followed by the exclusion bytes is passed over.
TypeMapLayout layout_for(std::uint32_t release) {
    if (release >= 2024) return {header_of(56), 8, {}, false};
    if (release >= 2014) return {header_of(28), 4, {}, true};
    return {header_of(28), 4, {std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{1}}, true};
}

TypeMaterials scan_partition_with(Bytes b, const std::set<std::uint32_t>& types, const std::set<std::uint32_t>& materials,
                                  const TypeMapLayout& layout) {
    TypeMaterials out;
    std::set<std::uint32_t> unset_bearing;
    const auto headers = type_headers(b, types, layout);
    // A u32 key plus the id: 12 bytes, or 8 with 4-byte ids.
    const std::uint64_t entry = 4 + layout.id_width;
    for (std::size_t k = 0; k < headers.size(); ++k) {
        const std::uint64_t h = headers[k].position;
        const std::uint64_t body = h + layout.header.size();
        // A skipped header stays in the list, so it still ends the window of the header before it.
        if (!layout.exclusion.empty() && body + layout.exclusion.size() <= b.size() &&
            std::equal(layout.exclusion.begin(), layout.exclusion.end(), b.begin() + static_cast<std::ptrdiff_t>(body)))
            continue;
        auto& list = out[headers[k].type];
        const std::uint64_t end = window_end(headers, k, b.size(), layout.id_width);
        // The entry count of the map at c when one starts there (its ids
        // taken), else 0.
        const auto map_at = [&](std::uint64_t c) -> std::uint32_t {
            const std::uint32_t n = *support::read_le_at<std::uint32_t>(b, c);
            // Bounding the whole map here lets the reads below go without a check. Three 12-byte
            // entries at c = 100 need an end of at least 140.
            if (n < 1 || n > kMaxEntries || c + 4 + n * entry > end) return 0;
            std::vector<std::uint32_t> ids;
            bool unset = false, ok = true;
            for (std::uint32_t i = 0; i < n && ok; ++i) {
                // Steps over the count and the entry's key: with 8-byte ids and c = 100, entry 1
                // has its id at 100 + 4 + 12 + 4 = 120.
                const std::uint64_t at = c + 4 + i * entry + 4;
                if (all_ones(b, at, layout.id_width)) {
                    unset = true;
                    continue;
                }
                const std::uint64_t id = layout.id_width == 8 ? *support::read_le_at<std::uint64_t>(b, at)
                                                              : *support::read_le_at<std::uint32_t>(b, at);
                ok = !(id >> 32) && materials.contains(static_cast<std::uint32_t>(id));
                if (ok) ids.push_back(static_cast<std::uint32_t>(id));
            }
            // One unknown id rejects the whole map. A map of nothing but unset ids is rejected
            // too, and the search goes on from the next start.
            if (!ok || ids.empty()) return 0;
            // A map that mixes unset and known ids is accepted, and so moves or ends the search,
            // but none of its ids are taken.
            if (unset)
                unset_bearing.insert(headers[k].type);
            else
                for (const auto id : ids)
                    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
            return n;
        };
        for (std::uint64_t c = body; c + 4 <= end;) {
            // Whole blocks of starts are screened for a count of 1 to 64
            // at once; the starts that pass are tried in order.
            const bool whole_block = c + 3 + support::bytes::kLanes <= end;
            // Near the window's end a full block would read past it, so starts go one at a time;
            // the single bit makes the loop below try c itself.
            std::uint32_t passing = 1;
            if (whole_block) {
                passing = count_shaped_starts(b.data() + c);
                if (passing == 0) {
                    c += support::bytes::kLanes;
                    continue;
                }
            }
            const std::uint64_t block = c;
            std::uint32_t n = 0;
            // Each round clears the lowest set bit, so starts are tried in ascending order, and c
            // is left on the map that was found.
            for (; passing != 0 && n == 0; passing &= passing - 1) {
                c = block + static_cast<std::uint64_t>(std::countr_zero(passing));
                n = map_at(c);
            }
            if (n == 0) {
                // The step counts from block, because c may have moved within it.
                c = block + (whole_block ? support::bytes::kLanes : 1);
                continue;
            }
            if (layout.first_map_only) break;
            // Jumps behind the map so that its entries aren't searched for further counts: two
            // 12-byte entries advance c by 28.
            c += 4 + n * entry;
        }
    }
    // Removes types whose accepted maps all held an unset entry. A type without an accepted map
    // keeps its empty list.
    std::erase_if(out, [&](const auto& kv) { return kv.second.empty() && unset_bearing.contains(kv.first); });
    return out;
}

TypeMaterialNames type_material_names(RevitFile& file, std::uint32_t release) {
    if (release < 2024 || release > 2027) return {};
    const auto ids = declared(file);
    if (!ids) return {};
    const auto names = partition_materials::scan_material_names(file, release, *ids);
    if (names.empty()) return {};
    std::set<std::uint32_t> named;
    for (const auto& [id, n] : names) named.insert(id);
    TypeMaterialNames out;
    for (const auto& [type, list] : scan_all(file, *ids, named, layout_for(release))) {
        std::vector<std::string> found;
        for (const auto id : list)
            if (const auto it = names.find(id); it != names.end()) found.push_back(it->second);
        // A type with an empty id list is kept with no names; unset_material_types searches such
        // types again.
        if (list.empty() || !found.empty()) out.emplace(type, std::move(found));
    }
    return out;
}

TypeMaterialNames type_material_names_32(RevitFile& file, std::uint32_t release) {
    if (release < 2008 || release > 2023) return {};
    const auto ids = declared(file);
    if (!ids) return {};
    const auto materials = partition_materials::scan_materials_32(file, release, *ids);
    TypeMaterialNames out;
    // Maps are accepted by the ids in found and names are looked up afterwards, so a material
    // without a name doesn't spoil its map. Unlike the 64-bit form, a type that ends up with no
    // name is left out.
    for (const auto& [type, list] : scan_all(file, *ids, materials.found, layout_for(release))) {
        std::vector<std::string> found;
        for (const auto id : list)
            if (const auto it = materials.names.find(id); it != materials.names.end()) found.push_back(it->second);
        if (!found.empty()) out.emplace(type, std::move(found));
    }
    return out;
}

std::set<std::uint32_t> unset_material_types(RevitFile& file, std::uint32_t release) {
    std::set<std::uint32_t> out;
    const auto named_types = type_material_names(file, release);
    if (named_types.empty()) return out;
    const auto ids = declared(file);
    if (!ids) return out;
    std::set<std::uint32_t> named;
    for (const auto& [id, n] : partition_materials::scan_material_names(file, release, *ids)) named.insert(id);
    // type_material_names gives nothing outside 2024 to 2027, so the 64-bit layout fits each
    // release that gets this far.
    const auto layout = layout_for(2024);
    element_data_header::for_each_inflated(file, [&](std::string_view, Bytes b) {
        const auto headers = type_headers(b, *ids, layout);
        for (std::size_t k = 0; k < headers.size(); ++k) {
            if (const auto it = named_types.find(headers[k].type); it != named_types.end() && !it->second.empty()) continue;
            const std::uint64_t end = window_end(headers, k, b.size(), 8);
            // 59 is the length of the header: 56 bytes of 0xFF and three zeros.
            for (std::uint64_t c = headers[k].position + 59; c + 4 <= end; ++c) {
                const std::uint32_t n = *support::read_le_at<std::uint32_t>(b, c);
                if (n < 1 || n > kMaxEntries || c + 4 + 12ull * n > end) continue;
                std::set<std::uint32_t> keys;
                bool accepted = true, any_named = false;
                for (std::uint32_t i = 0; i < n && accepted; ++i) {
                    const std::uint64_t e = c + 4 + 12ull * i;
                    const std::uint32_t key = *support::read_le_at<std::uint32_t>(b, e);
                    const std::uint64_t id = *support::read_le_at<std::uint64_t>(b, e + 4);
                    const bool is_unset = id == UINT64_MAX;
                    const bool is_named = !(id >> 32) && named.contains(static_cast<std::uint32_t>(id));
                    // An all-unset map has no material id to confirm it, so the keys are tested as
                    // well: each below 65536 and none repeated.
                    accepted = key < 65536 && keys.insert(key).second && (is_unset || is_named);
                    any_named = any_named || is_named;
                }
                if (!accepted) continue;
                // The first accepted map decides for this header, and a named id in it keeps the
                // type out. One header with an all-unset map is enough to add the type.
                if (!any_named) out.insert(headers[k].type);
                break;
            }
        }
    });
    return out;
}

}  // namespace rvt::research::partition_type_materials
