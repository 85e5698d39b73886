/*
 * Collects the option list of each design option set from the partition streams, then looks for
 * the name entry that repeats the same list to learn the set's name and primary option. The work
 * takes two passes: the set records of all streams are noted into one working map first, and
 * resolve_sets then searches every stream for each list, so a name entry may sit in another stream
 * than its record. A set whose evidence is missing or contradictory ends up in unresolved. Results
 * are kept on the file, by release and for the file's own release.
 */
#include "rvt/research/partition_design_options.hpp"

#include <algorithm>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/partition_level_records.hpp"
#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace rvt::research::partition_design_options {

namespace {

using Bytes = std::span<const std::byte>;

constexpr std::int64_t kDesignOptionSets = -2006112;
// The count in a record includes slot 0, which holds the set's own id, so 65 slots leave room for
// 64 options.
constexpr std::uint32_t kMaxSlots = 65;
// Each searched set costs one pass over every stream, so this bounds the work on a file that
// declares many sets.
constexpr std::size_t kMaxSearchedSets = 64;

void put_le(std::vector<std::byte>& b, std::uint64_t v, unsigned width) {
    for (unsigned k = 0; k < width; ++k) b.push_back(std::byte((v >> (8 * k)) & 0xFF));
}

// Rejects blank names and names with control characters (below 0x20, or 0x7F to 0x9F), which a
// chance byte match would often produce.
bool entry_name_ok(std::string_view name) {
    if (support::text::trim(name).empty()) return false;
    for (const char32_t c : support::text::to_utf32(name))
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    return true;
}

}  // namespace

// Unresolved sets do not count here, so an option known only from one of them yields false.
bool DesignOptions::is_non_primary(std::uint32_t id) const {
    for (const auto& [set_id, set] : resolved)
        if (id != set.primary && std::find(set.options.begin(), set.options.end(), id) != set.options.end()) return true;
    return false;
}

void note_set(SetLists& working, DesignOptions& options, std::uint32_t set_id, std::vector<std::uint32_t> list) {
    const auto [it, fresh] = working.try_emplace(set_id, std::move(list));
    // try_emplace leaves its argument unmoved when the key exists, so list is still intact for
    // this comparison. The order of the options matters: {7, 9} and {9, 7} conflict.
    if (!fresh && it->second != list) options.unresolved.insert(set_id);
}

std::vector<std::pair<std::string, std::uint32_t>> find_set_entries_of_width(Bytes b, std::span<const std::uint32_t> options,
                                                                            unsigned width) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    std::vector<std::byte> needle;
    // For options {7, 9} and width 4 the needle is the four u32 values 2, 7, 9, 1, 16 bytes in
    // all; with width 8 only the ids widen, giving 24 bytes.
    put_le(needle, options.size(), 4);
    for (const auto o : options) put_le(needle, o, width);
    put_le(needle, 1, 4);
    std::uint64_t from = 0;
    while (const auto hit = partition_element_records::find_subslice_from(b, needle, from)) {
        const std::uint64_t t = *hit + needle.size();
        // Moving on before the checks lets every rejected candidate simply continue with the next
        // hit.
        from = t;
        const auto m = support::read_le_at<std::uint32_t>(b, t);
        // The count is in UTF-16 units, two bytes each. The subtraction cannot wrap, because the
        // read at t has just succeeded. A count of 5 puts the name at t + 4 and the primary at t +
        // 14.
        if (!m || *m < 1 || *m > 256 || b.size() - (t + 4) < 2ull * *m) continue;
        auto name = support::text::utf16le_strict(b.subspan(static_cast<std::size_t>(t + 4), 2ull * *m));
        if (!name || !entry_name_ok(*name)) continue;
        const std::uint64_t p = t + 4 + 2ull * *m;
        std::uint64_t primary = 0;
        if (width == 8) {
            const auto v = support::read_le_at<std::uint64_t>(b, p);
            // A larger value must go before the cast to 32 bits below, which could otherwise turn
            // it into a valid option id.
            if (!v || *v > 0xFFFFFFFFull) continue;
            primary = *v;
        } else {
            const auto v = support::read_le_at<std::uint32_t>(b, p);
            if (!v) continue;
            primary = *v;
        }
        // The primary must be one of the options searched for; this weeds out matches that are not
        // name entries.
        if (std::find(options.begin(), options.end(), primary) == options.end()) continue;
        out.emplace_back(std::move(*name), static_cast<std::uint32_t>(primary));
    }
    return out;
}

void note_set_records_32(Bytes b, std::uint16_t header_tag, const std::set<std::uint32_t>& declared, SetLists& working,
                         DesignOptions& options) {
    for (const auto& span : partition_level_records::record_spans(b, header_tag, declared)) {
        if (support::read_le_at<std::int64_t>(b, span.start + 14) != kDesignOptionSets) continue;
        const auto n = support::read_le_at<std::uint32_t>(b, span.start + 58);
        // With n = 3 the slots fill offsets 62 to 74: the set's id, then two options. At least 2
        // are needed, since a set without options has nothing to search for.
        if (!n || *n < 2 || *n > kMaxSlots || span.start + 62 + 4ull * *n > span.end) continue;
        if (support::read_le_at<std::uint32_t>(b, span.start + 62) != span.id) continue;
        std::vector<std::uint32_t> list;
        bool fits = true;
        for (std::uint32_t k = 1; k < *n && fits; ++k) {
            const auto o = support::read_le_at<std::uint32_t>(b, span.start + 62 + 4ull * k);
            // One unreadable, repeated or self-referring slot drops the whole record, because a
            // shortened list would no longer match its name entry.
            fits = o && *o != span.id && std::find(list.begin(), list.end(), *o) == list.end();
            if (fits) list.push_back(*o);
        }
        if (fits) note_set(working, options, static_cast<std::uint32_t>(span.id), std::move(list));
    }
}

void note_set_records_64(Bytes b, std::uint16_t closing_tag, SetLists& working, DesignOptions& options) {
    for (const auto& rec : partition_level_records::partition_record_chain(b, closing_tag)) {
        if (rec.id > 0xFFFFFFFFull || support::read_le_at<std::int64_t>(b, rec.start + 18) != kDesignOptionSets) continue;
        const auto n = support::read_le_at<std::uint32_t>(b, rec.start + 86);
        if (!n || *n < 2 || *n > kMaxSlots || rec.start + 90 + 8ull * *n > rec.end) continue;
        const auto own = static_cast<std::uint32_t>(rec.id);
        if (support::read_le_at<std::uint64_t>(b, rec.start + 90) != rec.id) continue;
        std::vector<std::uint32_t> list;
        bool fits = true;
        for (std::uint32_t k = 1; k < *n && fits; ++k) {
            const auto o = *support::read_le_at<std::uint64_t>(b, rec.start + 90 + 8ull * k);
            // The range test runs on the full 64-bit value, ahead of the narrowing in the next
            // line.
            fits = o <= 0xFFFFFFFFull && o != own && std::find(list.begin(), list.end(), o) == list.end();
            if (fits) list.push_back(static_cast<std::uint32_t>(o));
        }
        if (fits) note_set(working, options, own, std::move(list));
    }
}

// Every set in working leaves here either resolved or unresolved. Sets are taken in ascending id
// order, and those already in conflict do not use up the search limit.
void resolve_sets(const SetLists& working, std::span<const Bytes> streams, unsigned width, DesignOptions& options) {
    std::size_t searched = 0;
    for (const auto& [set_id, list] : working) {
        if (options.unresolved.contains(set_id)) continue;
        if (++searched > kMaxSearchedSets) {
            options.unresolved.insert(set_id);
            continue;
        }
        std::set<std::pair<std::string, std::uint32_t>> entries;
        for (const auto stream : streams)
            for (auto& e : find_set_entries_of_width(stream, list, width)) entries.insert(std::move(e));
        // Entries may differ in name but must agree on the primary: ("A", 7) and ("B", 7) resolve
        // to "A" with 7, the first in sort order, while ("A", 7) and ("A", 9) leave the set
        // unresolved.
        const bool one_primary = !entries.empty() && std::all_of(entries.begin(), entries.end(), [&](const auto& e) {
            return e.second == entries.begin()->second;
        });
        if (!one_primary) {
            options.unresolved.insert(set_id);
            continue;
        }
        options.resolved.emplace(set_id, DesignOptionSet{entries.begin()->first, list, entries.begin()->second});
    }
}

namespace {

// Read once per file and release (every record scan of a run asks), and
// once for the file's own release.
constexpr MemoKey<DesignOptions, std::uint32_t> kByRelease;
constexpr MemoKey<DesignOptions> kOfFile;

DesignOptions read_design_options(RevitFile& file, std::uint32_t release) {
    DesignOptions options;
    if (release < 2016 || release > 2027) return options;
    const auto schema_marker = partition_element_records_2023::record_marker(file);
    const bool wide = release >= 2024;
    std::set<std::uint32_t> declared;
    std::uint16_t tag = 0;
    if (wide) {
        // The release is 2024 to 2027 here, the range for which bbox_marker has a value, so the
        // dereferences below hold. A file without a schema marker still goes on with the release's
        // own.
        const auto marker = partition_element_records::bbox_marker(release);
        if (schema_marker && schema_marker->bytes != *marker) return options;
        tag = partition_element_records::closing_tag(*marker);
    } else {
        // The older layouts have no built-in marker to fall back on: the header tag has to come
        // from the schema, and the declared ids from the element table.
        if (!schema_marker) return options;
        const auto table = elem_table::parse_records(file);
        if (!table) return options;
        declared = elem_table::declared_ids(*table);
        tag = schema_marker->element_header_tag;
    }
    // Keeps the inflated streams alive past the loop, since the spans given to resolve_sets point
    // into them.
    std::vector<SharedInflated> held;
    SetLists working;
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        if (wide) {
            note_set_records_64((*inflated)->data(), tag, working, options);
        } else {
            note_set_records_32((*inflated)->data(), tag, declared, working, options);
        }
        held.push_back(std::move(*inflated));
    }
    std::vector<Bytes> streams;
    for (const auto& s : held) streams.push_back(s->data());
    resolve_sets(working, streams, wide ? 8 : 4, options);
    return options;
}

}  // namespace

// An empty result is kept as well, so an unsupported release is not read again.
std::shared_ptr<const DesignOptions> shared_design_options(RevitFile& file, std::uint32_t release) {
    if (auto kept = file.memos().get(kByRelease, release)) return kept;
    auto options = std::make_shared<const DesignOptions>(read_design_options(file, release));
    file.memos().keep(kByRelease, release, options);
    return options;
}

DesignOptions design_options(RevitFile& file, std::uint32_t release) { return *shared_design_options(file, release); }

std::shared_ptr<const DesignOptions> memoised_design_options(RevitFile& file) {
    if (auto kept = file.memos().get(kOfFile)) return kept;
    const auto release = file.layout_release();
    // Shares the object kept by release instead of copying it; only a file without a readable
    // release gets an empty one of its own.
    auto options = release ? shared_design_options(file, *release) : std::make_shared<const DesignOptions>();
    file.memos().keep(kOfFile, options);
    return options;
}

}  // namespace rvt::research::partition_design_options
