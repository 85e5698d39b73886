/*
 * Builds a table, keyed by element id, of where in the Revit file the decoded elements were read
 * from. The build function walks the file, gives an element its kind from its decoding strategy,
 * and groups element-record entries by partition stream. Those offsets are then checked against
 * the bytes, which can change an entry's kind, before the native record index adds its own place.
 * Kinds are counted only after both steps, and the table is cut to its size limit last. held_in
 * stands apart and is a plain test on a value source.
 */
#include "rvt/ifc/element_provenance.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "rvt/elem_table.hpp"
#include "rvt/element_record_marker.hpp"
#include "rvt/field_names.hpp"
#include "rvt/research/element_walk.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_level_records.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::ifc::element_provenance {

namespace {

namespace plr = research::partition_level_records;
namespace per = research::partition_element_records;

constexpr std::int64_t kWalkScore = 80;
constexpr float kMinConfidence = 0.55f;
// Added before the comparison with the minimum, so a float up to two representable steps below
// 0.55 still passes (steps there are about 6e-8).
constexpr float kConfidenceSlack = 1.1920929e-7f;
// The native record index that the record extractor keeps for this table.
constexpr std::uint64_t kNativeIndexKey = 102;

// Skips a field of the right name but another kind and goes on looking. The pointer refers into
// the element, so it is valid only as long as the element is.
const InstanceField* first_integer(const DecodedElement& e, std::string_view name) {
    for (const auto& [n, v] : e.fields)
        if (n == name && v.kind == InstanceField::Kind::Integer) return &v;
    return nullptr;
}

// The schema class of a tag, looked up by position in the tag-sorted list.
std::optional<std::string> class_by_tag(const formats::SchemaClasses* classes, std::uint16_t tag) {
    if (!classes || classes->classes.empty() || tag < classes->classes.front().tag) return std::nullopt;
    // With first tag 10, tag 12 is looked for at position 2. The tag stored there must match, so a
    // gap in the numbering gives no name rather than a neighbour's.
    const std::size_t at = tag - classes->classes.front().tag;
    if (at >= classes->classes.size() || classes->classes[at].tag != tag) return std::nullopt;
    return classes->classes[at].name;
}

// Takes back everything said about the place, so located() turns false and the entry counts under
// "other". The class and built-in category stay, as they do not depend on the offset.
void unconfirm(Entry& e) {
    e.kind = kOther;
    e.stream.reset();
    e.offset.reset();
    e.anchor.reset();
    e.chain_id.reset();
}

// The span with the greatest start not above the offset, when the offset
// lies inside it.
const plr::Span* enclosing(const std::vector<plr::Span>& spans, std::uint64_t offset) {
    // Needs spans sorted by start. With spans 100-200 and 300-400, offset 350 gives the second;
    // offset 250 steps back to the first, fails its end and gives null. The end itself is outside.
    auto it = std::ranges::upper_bound(spans, offset, {}, &plr::Span::start);
    if (it == spans.begin()) return nullptr;
    --it;
    return offset < it->end ? &*it : nullptr;
}

// Needs t.release to be set. For each grouped entry it compares the id with the bytes at the
// offset; on a mismatch it looks for the record around the offset that carries the id.
void confirm_offsets(RevitFile& file, Table& t, const std::map<std::string, std::vector<std::uint32_t>>& groups) {
    const std::uint32_t release = *t.release;
    std::optional<RecordMarker> marker;
    std::set<std::uint32_t> declared;
    std::optional<std::uint16_t> chain_tag;
    if (release >= 2008 && release <= 2023) {
        marker = record_marker(file);
        if (auto table = elem_table::parse_records(file)) declared = elem_table::declared_ids(*table);
    } else if (release >= 2024 && release <= 2027) {
        marker = record_marker(file);
        const auto expected = per::bbox_marker(release);
        // A file whose own marker differs from the one expected for its release gets no closing
        // tag, so its mismatched ids stay without an anchor.
        if (expected && (!marker || marker->bytes == *expected)) chain_tag = per::closing_tag(*expected);
    }
    for (const auto& [stream, ids] : groups) {
        auto inflated = file.inflated_partition(stream);
        if (!inflated || !*inflated) {
            // Without the inflated bytes no offset in this stream can be checked, so all its
            // entries lose their place.
            for (const auto id : ids) unconfirm(t.entries[id]);
            continue;
        }
        const std::span<const std::byte> b = (*inflated)->data();
        std::optional<std::vector<plr::Span>> spans;
        // Spans are built at most once per stream, and only when some id does not stand at its
        // offset. The lambda dereferences marker or chain_tag, so it may be called only after the
        // usable check below.
        auto spans_once = [&]() -> const std::vector<plr::Span>& {
            if (!spans) {
                spans = t.id_width == 4 ? plr::record_spans(b, marker->element_header_tag, declared)
                                        : plr::partition_record_chain(b, *chain_tag);
                std::ranges::sort(*spans, {}, &plr::Span::start);
            }
            return *spans;
        };
        for (const auto id : ids) {
            Entry& e = t.entries[id];
            if (!e.offset) continue;
            const std::uint64_t at = *e.offset;
            const bool own = t.id_width == 4 ? support::read_le_at<std::uint32_t>(b, at) == id
                                             : support::read_le_at<std::uint64_t>(b, at) == std::uint64_t{id};
            if (own) {
                e.anchor = at;
                continue;
            }
            // Set before the search, so an entry whose record is not found keeps this kind with no
            // anchor, and located() is false for it.
            e.kind = kSecondPrologue;
            const bool usable = t.id_width == 4 ? marker.has_value() : chain_tag.has_value();
            if (!usable) continue;
            // Lying inside a record is not enough: that record's id must be the element's own. The
            // anchor then points at the record's start while the offset stays where it was.
            if (const auto* s = enclosing(spans_once(), at); s && s->id < (std::uint64_t{1} << 32) && s->id == id) {
                e.anchor = s->start;
                e.chain_id = id;
            }
        }
    }
}

// Fills the native place of entries already in the table; it never adds entries. Without an index
// native_index_read stays false, which tells "not read" from "nothing found".
void native_places(RevitFile& file, Table& t, const formats::SchemaClasses* classes) {
    const auto index = research::native_document::remembered_record_index(file, kNativeIndexKey);
    if (!index) return;
    t.native_index_read = true;
    using Record = std::pair<std::optional<std::uint16_t>, std::optional<std::uint64_t>>;
    std::map<std::uint32_t, std::map<std::uint32_t, Record>> places;
    for (const auto& r : index->entries) {
        if (r.element_id > 0xFFFF'FFFFu) continue;
        const auto id = static_cast<std::uint32_t>(r.element_id);
        if (!t.entries.contains(id)) continue;
        // The first record of an id within a partition wins. The inner map size therefore counts
        // partitions, not records: two records in partition 5 and one in 7 give 2 copies.
        places[id].try_emplace(r.partition, r.class_word, r.start);
    }
    std::map<std::uint32_t, std::set<std::uint32_t>> several;
    for (const auto& [id, by_partition] : places)
        if (by_partition.size() > 1)
            for (const auto& [p, r] : by_partition) several[id].insert(p);
    // The current partition is asked for only when some id lies in more than one, as a single copy
    // needs no choice.
    const auto current = several.empty() ? std::map<std::uint32_t, std::uint32_t>{}
                                         : research::native_document::current_partitions(file, several);
    for (const auto& [id, by_partition] : places) {
        NativePlace place;
        place.copies = static_cast<std::uint32_t>(std::min<std::size_t>(by_partition.size(), 0xFFFF'FFFFu));
        const Record* chosen = nullptr;
        std::uint32_t partition = 0;
        if (by_partition.size() == 1) {
            std::tie(partition, chosen) = std::pair{by_partition.begin()->first, &by_partition.begin()->second};
            place.choice = 0;
        } else if (const auto c = current.find(id); c != current.end() && by_partition.contains(c->second)) {
            partition = c->second;
            chosen = &by_partition.at(partition);
            place.choice = 1;
        } else {
            // No copy is preferred here, so the stream and offset stay empty and the place counts
            // as unlocated.
            place.choice = 2;
        }
        if (chosen) {
            place.stream = fmt::format("Partitions/{}", partition);
            place.offset = chosen->second;
            place.class_tag = chosen->first;
            if (chosen->first) place.class_name = class_by_tag(classes, *chosen->first);
        }
        ++t.native_total;
        if (place.stream && place.offset) ++t.native_located;
        else ++t.native_unlocated;
        if (place.copies > 1) ++t.native_in_several_partitions;
        if (place.choice == 2) ++t.native_without_current_copy;
        t.entries[id].native = std::move(place);
    }
}

// The key of a kind in the kind counts.
std::string_view kind_name(std::uint8_t kind) {
    // The order must follow the values of Kind, which index this array.
    static constexpr std::string_view kNames[] = {
        "partition_element_record_first_prologue", "partition_element_record_second_prologue", "global_latest_schema_walk",
        "partition_arc_wall", "partition_area_record", "partition_derived", "other",
    };
    return kind < std::size(kNames) ? kNames[kind] : kNames[kOther];
}

}  // namespace

bool held_in(const ValueSource& source, std::string_view name) {
    if (source.stream && *source.stream == name) return true;
    if (std::ranges::any_of(source.trail, [&](const SourcePart& p) { return p.stream == name; })) return true;
    constexpr std::string_view kPrefix = "Partitions/";
    if (!name.starts_with(kPrefix)) return false;
    // "Partitions/12" and "Partitions/+12" both read as 12, while "Partitions/12x" is refused
    // because the whole rest must be digits.
    std::string_view rest = name.substr(kPrefix.size());
    if (rest.starts_with('+')) rest.remove_prefix(1);
    if (rest.empty()) return false;
    std::uint32_t n = 0;
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    if (ec != std::errc{} || end != rest.data() + rest.size()) return false;
    return std::ranges::find(source.partitions, n) != source.partitions.end();
}

Table build(RevitFile& file, const WalkScanLimits& limits) {
    Table t;
    auto walked = research::element_walk::walk_shared(file, kWalkScore, limits, WalkerControl{});
    if (!walked || !*walked) return t;

    if (auto r = file.layout_release()) t.release = *r;
    t.release_read = t.release.has_value();
    t.partition_streams = file.partition_stream_names().size();
    // An unknown release also gets width 8, but no id is compared then, since the entries are
    // unconfirmed instead.
    t.id_width = t.release && *t.release >= 2008 && *t.release <= 2023 ? 4 : 8;
    const auto schema = file.memoised_schema_classes();
    const formats::SchemaClasses* classes = schema && *schema ? schema->get() : nullptr;
    // The keys are views of the schema's class names, so the schema must stay alive while this map
    // is used.
    std::map<std::string_view, std::uint16_t> tags;
    if (classes)
        for (const auto& c : classes->classes) tags[c.name] = c.tag;

    std::map<std::string, std::vector<std::uint32_t>> groups;
    for (const auto& e : **walked) {
        const float confidence = e.provenance.confidence;
        if (std::isnan(confidence) || confidence + kConfidenceSlack < kMinConfidence) continue;
        if (!e.id) {
            ++t.elements_without_id;
            continue;
        }
        // The first confident element with an id wins; later ones are dropped without being
        // counted.
        if (t.entries.contains(*e.id)) continue;
        Entry entry;
        const auto& p = e.provenance;
        const std::string_view strategy = p.strategy ? std::string_view(*p.strategy) : std::string_view{};
        if (strategy == "schema_instance") {
            entry.kind = kSchemaWalk;
            entry.stream = "Global/Latest";
            entry.offset = e.offset;
        } else if (strategy == "partition_arcwall") {
            entry.kind = kArcWall;
            entry.stream = p.stream;
            entry.offset = p.offset;
        } else if (strategy == "partition_materials" || strategy == "partition_schema_mvp") {
            entry.kind = kDerived;
        } else if (strategy == "partition_area_record") {
            entry.kind = kAreaRecord;
            entry.stream = p.stream;
            entry.offset = entry.anchor = p.offset;
        } else if (strategy == "partition_element_record") {
            entry.kind = kFirstPrologue;
            entry.stream = p.stream;
            entry.offset = p.offset;
            if (const auto* c = first_integer(e, field_names::builtinCategory)) entry.builtin_category = static_cast<std::int64_t>(c->value);
            if (const auto* c = first_integer(e, field_names::class_tag); c && c->value < 65536) {
                entry.class_tag = static_cast<std::uint16_t>(c->value);
                entry.class_name = class_by_tag(classes, *entry.class_tag);
            }
        }
        // Element-record entries take their class from the tag in the record; the other kinds go
        // the opposite way, from class name to tag.
        if (entry.kind != kFirstPrologue && !tags.empty()) {
            if (const auto tag = tags.find(e.class_name); tag != tags.end()) {
                entry.class_tag = tag->second;
                entry.class_name = e.class_name;
            }
        }
        if (entry.kind == kFirstPrologue && entry.stream && entry.offset) groups[*entry.stream].push_back(*e.id);
        t.entries.emplace(*e.id, std::move(entry));
    }

    if (!t.release) {
        for (const auto& [stream, ids] : groups)
            for (const auto id : ids) unconfirm(t.entries[id]);
    } else {
        confirm_offsets(file, t, groups);
    }
    native_places(file, t, classes);

    // Here second counts located entries and third the rest, so the two add up to total.
    for (const auto& [id, e] : t.entries) {
        auto& c = t.kind_counts[std::string(kind_name(e.kind))];
        ++c.total;
        ++(e.located() ? c.second : c.third);
    }
    // The map is ordered by id, so the highest ids go: 250,003 entries lose their last three. The
    // kind and native counts were taken before and still include them.
    if (t.entries.size() > Table::kMaxEntries) {
        auto first_dropped = std::next(t.entries.begin(), static_cast<std::ptrdiff_t>(Table::kMaxEntries));
        t.entries_dropped = t.entries.size() - Table::kMaxEntries;
        t.entries.erase(first_dropped, t.entries.end());
    }
    return t;
}

}  // namespace rvt::ifc::element_provenance
