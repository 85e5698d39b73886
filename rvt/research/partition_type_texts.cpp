// Text type parameters (Type Mark, Description, Fire Rating, Manufacturer)
// and the door, window and section sizes of types.

#include <algorithm>
#include <cmath>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/element_data_header.hpp"
#include "rvt/research/native_walks.hpp"
#include "rvt/research/partition_needles.hpp"
#include "rvt/research/partition_type_parameters.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_type_parameters {

namespace {

namespace pn = partition_needles;
using Bytes = std::span<const std::byte>;
using Key = std::pair<std::uint32_t, std::string>;
using TextMap = std::map<Key, std::optional<std::string>>;

struct TextParameter {
    std::int64_t id;
    std::string_view name;
};
// Parameters whose id is directly followed by the text, eight bytes after the hit.
constexpr TextParameter kIdFirst[] = {{-1001405, "Type Mark"}, {-1010103, "Description"}, {-1001206, "Fire Rating"}};
// Parameters whose text stands before an entry made of a 64-bit -1 and the id. Fire Rating is in
// both lists, so its two readings can confirm or contradict each other.
constexpr TextParameter kTypeTable[] = {{-1001206, "Fire Rating"}, {-1010108, "Manufacturer"}};

// Merges one reading into the map. An empty optional means conflict and is final: "A" then "A"
// keeps "A", a following "B" empties it, and a later "A" does not bring it back.
void agree(TextMap& into, const Key& key, const std::optional<std::string>& value) {
    const auto [it, fresh] = into.try_emplace(key, value);
    if (!fresh && (!it->second || !value || *it->second != *value)) it->second.reset();
}

// The last mark (owned or not) before a position.
std::optional<std::uint64_t> mark_before(const std::vector<std::uint64_t>& marks, std::uint64_t position) {
    // The marks must be sorted. A mark exactly at the position does not count as before it.
    const auto it = std::lower_bound(marks.begin(), marks.end(), position);
    if (it == marks.begin()) return std::nullopt;
    return *std::prev(it);
}

// Reads the text that ends shortly before a table entry at e. Its end is e - 12 when a zero word
// stands there, or e - 14 when a word of all ones stands there; otherwise there is no text.
std::optional<std::string> table_text(Bytes b, std::uint64_t e) {
    if (e < 12) return std::nullopt;
    std::uint64_t end;
    if (support::read_le_at<std::uint32_t>(b, e - 12) == 0u)
        end = e - 12;
    else if (e >= 14 && support::read_le_at<std::uint32_t>(b, e - 14) == UINT32_MAX)
        end = e - 14;
    else
        return std::nullopt;
    // The length is found by trial, since only the end is known: n UTF-16 units must be preceded
    // by a word equal to n. With end = 100 and n = 3 the count is looked for at 90. The break
    // keeps the subtraction from wrapping.
    for (std::uint64_t n = 1; n <= 60; ++n) {
        if (end < 4 + 2 * n) break;
        const std::uint64_t count_at = end - 4 - 2 * n;
        if (support::read_le_at<std::uint32_t>(b, count_at) != n) continue;
        if (auto t = text_at(b, count_at)) return t;
    }
    return std::nullopt;
}

std::optional<double> value_of(const std::map<std::int64_t, double>& p, std::int64_t id) {
    const auto it = p.find(id);
    return it == p.end() ? std::nullopt : std::optional(it->second);
}

// Runs a size rule over the lengths of each type; types the rule turns down are left out of the
// result.
template <typename T, typename Rule>
std::map<std::uint32_t, T> apply(const TypeLengths& lengths, Rule&& rule) {
    std::map<std::uint32_t, T> out;
    for (const auto& [id, p] : lengths)
        if (auto v = rule(p)) out.emplace(id, *v);
    return out;
}

// Empty when the element table cannot be parsed, which the callers turn into an empty result.
std::optional<std::set<std::uint32_t>> declared(RevitFile& file) {
    const auto records = elem_table::parse_records(file);
    if (!records) return std::nullopt;
    return elem_table::declared_ids(*records);
}

}  // namespace

// Returns which of the ids belong to records of class Family. If the walk fails, whatever it had
// found is dropped and the set is empty, so the caller then filters nothing.
std::set<std::uint32_t> family_owners(RevitFile& file, const std::set<std::uint32_t>& ids) {
    std::set<std::uint32_t> out;
    native_walks::WalkRequest request;
    request.ids.insert(ids.begin(), ids.end());
    request.releases = {2015, 2027};
    std::set<std::uint32_t> found;
    if (!native_walks::walk(file, request, [&](const native_document::Record& r) {
            if (r.class_name == "Family" && r.element_id < (std::uint64_t{1} << 32)) found.insert(static_cast<std::uint32_t>(r.element_id));
        }))
        return out;
    return found;
}

// Collects texts from two layouts. Id-first texts go into f stream by stream, table texts gather
// in c over all streams, and c is merged into f at the end, where a disagreement removes the text
// and is noted as a conflict.
TypeTexts type_text_parameters(RevitFile& file, std::uint32_t release) {
    TypeTexts f;
    if (release < 2024 || release > 2027) return f;
    const auto ids = declared(file);
    if (!ids) return f;
    TextMap c;
    element_data_header::for_each_inflated(file, [&](std::string_view, Bytes b) {
        const auto marks = block_marks(b);
        const Blocks blocks = owned_blocks(b, marks, *ids);
        TextMap a, table;
        for (const auto& p : kIdFirst) {
            const auto needle = pn::le_bytes_of(p.id);
            pn::for_each_hit(b, needle, needle.size(), [&](std::uint64_t h) {
                auto text = text_at(b, h + 8);
                if (!text) return true;
                // Repeated readings for one owner within a stream have to agree, or the key is
                // left without a text.
                if (const auto t = owner_before(blocks, h)) agree(a, {*t, std::string(p.name)}, *text);
                return true;
            });
        }
        for (const auto& p : kTypeTable) {
            std::vector<std::byte> needle;
            for (const auto x : pn::le_bytes_of(std::int64_t{-1})) needle.push_back(x);
            for (const auto x : pn::le_bytes_of(p.id)) needle.push_back(x);
            pn::for_each_hit(b, needle, needle.size(), [&](std::uint64_t e) {
                // Finds the first block at or after the entry, so the one before it is the nearest
                // preceding block. An entry with no such block, or whose block has no owner, is
                // passed over.
                const auto block = std::lower_bound(blocks.begin(), blocks.end(), e, [](const ValueBlock& v, std::uint64_t x) { return v.position < x; });
                if (block == blocks.begin() || !std::prev(block)->owner) return true;
                // No other mark may stand between the type's mark and the entry.
                if (mark_before(marks, e) != std::prev(block)->position) return true;
                if (auto text = table_text(b, e)) agree(table, {*std::prev(block)->owner, std::string(p.name)}, *text);
                return true;
            });
        }
        // A conflict among the id-first texts also spoils the table text of the same key.
        // Otherwise the table would fill the gap with one of the disputed values and the conflict
        // would go unnoticed.
        for (const auto& [key, text] : a)
            if (!text)
                if (const auto it = table.find(key); it != table.end()) it->second.reset();
        // A text from a stream visited later replaces the one from an earlier stream; only the
        // table texts are compared across streams.
        for (const auto& [key, text] : a)
            if (text) f[key.first].insert_or_assign(key.second, *text);
        for (const auto& [key, text] : table) agree(c, key, text);
    });
    std::set<std::uint32_t> owners;
    for (const auto& [key, text] : c) owners.insert(key.first);
    if (!owners.empty()) {
        // Families can own table entries too, but the result is about types, so their keys are
        // dropped before the merge and raise no conflicts.
        const auto families = family_owners(file, owners);
        std::erase_if(c, [&](const auto& kv) { return families.contains(kv.first.first); });
    }
    std::set<Key> conflicts;
    for (const auto& [key, text] : c) {
        auto type = f.find(key.first);
        const std::string* held = nullptr;
        if (type != f.end())
            if (const auto it = type->second.find(key.second); it != type->second.end()) held = &it->second;
        // Cases for one key: a table text with nothing held is added; equal texts leave f as it
        // is; a differing or already conflicting table text marks the key and erases what f held.
        if (text && !held) {
            f[key.first][key.second] = *text;
        } else if (!text || *text != *held) {
            conflicts.insert(key);
            if (type != f.end()) type->second.erase(key.second);
        }
    }
    // Erasing conflicts can leave a type with no texts, and such types are not reported.
    std::erase_if(f, [](const auto& kv) { return kv.second.empty(); });
    if (!conflicts.empty()) file.memos().note(kTypeTextConflicts).insert(conflicts.begin(), conflicts.end());
    return f;
}

// Both lengths must be present and positive. Writing the test as !(x > 0) also turns down NaN,
// which x <= 0 would let through.
std::optional<DoorTypeSize> door_size(const std::map<std::int64_t, double>& p) {
    const auto w = value_of(p, -1001301), h = value_of(p, -1001300);
    if (!w || !h || !(*w > 0) || !(*h > 0)) return std::nullopt;
    return DoorTypeSize{*w, *h};
}

namespace {

// Same rule as door_size, applied to a different pair of parameter ids.
std::optional<DoorTypeOpening> door_opening(const std::map<std::int64_t, double>& p) {
    const auto w = value_of(p, -1001305), h = value_of(p, -1001304);
    if (!w || !h || !(*w > 0) || !(*h > 0)) return std::nullopt;
    return DoorTypeOpening{*w, *h};
}

}  // namespace

std::optional<WindowTypeOpening> window_opening(const std::map<std::int64_t, double>& p, const std::set<std::int64_t>& sills) {
    std::optional<double> sill;
    for (const auto id : sills) {
        const auto v = value_of(p, id);
        if (!v) continue;
        if (!sill) sill = v;
        else if (!(*v == *sill)) return std::nullopt;
    }
    const auto w = value_of(p, -1001301), h = value_of(p, -1001300);
    if (!sill || !w || !h || !(*sill >= 0) || !(*w > 0) || !(*h > 0)) return std::nullopt;
    return WindowTypeOpening{*w, *h, *sill};
}

std::optional<ISection> i_section(const std::map<std::int64_t, double>& p) {
    const auto w = value_of(p, -1005502), d = value_of(p, -1005503), web = value_of(p, -1005525), fl = value_of(p, -1005524);
    const auto cx = value_of(p, -1005508), cy = value_of(p, -1005509);
    if (!w || !d || !web || !fl) return std::nullopt;
    if (!(2 * *fl < *d) || !(*web < *w) || !(*web > 0) || !(*fl > 0)) return std::nullopt;
    if (!cx || !cy || !(std::abs(*cx - *w / 2) <= 1e-4) || !(std::abs(*cy - *d / 2) <= 1e-4)) return std::nullopt;
    return ISection{*w, *d, *web, *fl};
}

// Works from parameter captions, not ids, and the captions must match exactly, including case.
// With b = 6, Ht = 4, t = 0.25 and kr = 0.5 the shorter side is 4, so 2t = 0.5 and 2kr = 1 both
// fit and the section is accepted.
std::optional<HollowSection> hollow_section(const std::map<std::string, double>& captions) {
    auto get = [&](const char* name) -> std::optional<double> {
        const auto it = captions.find(name);
        return it == captions.end() ? std::nullopt : std::optional(it->second);
    };
    const auto b = get("b"), ht = get("Ht"), t = get("t"), kr = get("kr");
    if (!b || !ht || !t || !kr) return std::nullopt;
    const double m = std::fmin(*b, *ht);
    if (!(*t > 0) || !(2 * *t < m) || !(*kr > *t) || !(2 * *kr <= m)) return std::nullopt;
    return HollowSection{*b, *ht, *t, *kr};
}

std::map<std::uint32_t, DoorTypeSize> type_door_sizes(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted) {
    if (release < 2024 || release > 2027 || wanted.empty()) return {};
    const auto ids = declared(file);
    if (!ids) return {};
    return apply<DoorTypeSize>(type_lengths_at(file, *ids, wanted, {-1001301, -1001300}, false, false).lengths, door_size);
}

std::map<std::uint32_t, DoorTypeOpening> type_door_openings(RevitFile& file, const std::set<std::uint32_t>& wanted) {
    const auto ids = declared(file);
    if (!ids) return {};
    return apply<DoorTypeOpening>(type_lengths_at(file, *ids, wanted, {-1001305, -1001304}, false, false).lengths, door_opening);
}

std::map<std::uint32_t, WindowTypeOpening> type_window_openings(RevitFile& file, const std::set<std::uint32_t>& wanted,
                                                                const std::set<std::int64_t>& sills) {
    const auto ids = declared(file);
    if (!ids) return {};
    // The sill ids join width and height so that a single read fetches everything. The rule still
    // gets the original sills set, or width and height would be compared as sills.
    std::set<std::int64_t> parameters = sills;
    parameters.insert({-1001301, -1001300});
    return apply<WindowTypeOpening>(type_lengths_at(file, *ids, wanted, parameters, false, false).lengths,
                                    [&](const auto& p) { return window_opening(p, sills); });
}

ISections type_i_sections_at(RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>& wanted) {
    ISections out;
    if (release < 2017 || release > 2027) return out;
    const auto ids = declared(file);
    if (!ids) return out;
    // Requests exactly the six ids that i_section needs. Releases up to 2023 are flagged for the
    // reader in the last argument.
    auto read = type_lengths_at(file, *ids, wanted, {-1005525, -1005524, -1005509, -1005508, -1005503, -1005502},
                                file.value_sources().has_value(), release <= 2023);
    out.sections = apply<ISection>(read.lengths, i_section);
    // Origins are handed on unfiltered, so they can name types for which i_section gave no
    // section.
    out.origins = std::move(read.origins);
    return out;
}

}  // namespace rvt::research::partition_type_parameters
