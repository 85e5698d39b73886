/*
 * Adds to decoded stairs, their parts and railings the whole they belong to, their names, and
 * their riser, tread and railing measures. The attach functions gather ids from the elements, look
 * up values for them, and push the results as fields. Those fields are also how the steps share
 * results: the 2024 run dimensions, the landing names and the railing lengths read
 * aggregate_whole, so attach_aggregate_wholes should run before them. Dimensions come from the
 * partition streams for 2024 and from native_stairs for 2025 to 2027. Data that is missing or
 * ambiguous leaves a field out and raises no error.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/stairs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "rvt/reader.hpp"
#include "rvt/research/native_stairs.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_needles.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/stair_bodies.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_schema_mvp::stairs {

namespace {

using native_graph_reads::Ids;

// Limit tested before a 64-bit reference or record id is narrowed, so that an oversized value
// cannot pass for another element's id.
constexpr std::uint32_t kMaxId = std::numeric_limits<std::uint32_t>::max();

InstanceField count4(std::int64_t v) { return InstanceField::integer(static_cast<std::uint64_t>(v), 4, true); }
InstanceField unsigned4(std::uint64_t v) { return InstanceField::integer(v, 4, false); }

bool is_part(const DecodedElement& e) {
    return e.class_name == "StairsStringer" || e.class_name == "StairsLanding" || e.class_name == "StairsRun";
}

// A value that every copy gives alike; a copy that differs spoils it.
template <typename T>
struct Agreed {
    std::optional<T> value;
    bool conflicting = false;
    // A conflict is permanent: after 12, 13 and 12 the value counts as unsettled, although two
    // copies agree.
    void merge(const T& v) {
        if (!value) value = v;
        else if (!(*value == v)) conflicting = true;
    }
    // Null means either no copy or conflicting copies. The pointer refers into this object, so it
    // is valid only while the object is.
    const T* settled() const { return value && !conflicting ? &*value : nullptr; }
};

// The three values are compared as one unit and exactly, so copies that differ in a single one
// spoil the whole set.
struct Dimensions {
    double riser_height = 0, tread_depth = 0;
    std::uint32_t riser_count = 0;
    bool operator==(const Dimensions&) const = default;
};

constexpr std::array<std::uint8_t, 10> kRecordHeader{0xFF, 0xFF, 0xFF, 0xFF, 0xD3, 0x02, 0x01, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 16> kStairMarker{0xFF, 0xFF, 0xFF, 0xFF, 0xFB, 0x03, 0xFF, 0xFF,
                                                    0xFF, 0xFF, 0xFB, 0x03, 0x00, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 15> kRunMarker{0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                  0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};

template <std::size_t N>
std::span<const std::byte> bytes_of(const std::array<std::uint8_t, N>& a) {
    return std::as_bytes(std::span(a));
}

// The first marker within `reach` bytes from p (clipped to the stream).
std::optional<std::uint64_t> marker_near(std::span<const std::byte> bytes, std::uint64_t p, std::uint64_t reach,
                                         std::span<const std::byte> marker) {
    // subspan needs a start inside the stream, and the clipped length keeps it from running past
    // the end. The marker has to lie wholly within the window to be found.
    if (p >= bytes.size()) return std::nullopt;
    const auto window = bytes.subspan(p, std::min<std::uint64_t>(reach, bytes.size() - p));
    const auto at = partition_element_records::find_subslice(window, marker);
    if (!at) return std::nullopt;
    // The search result is relative to the window; adding p turns it back into a stream offset.
    return p + *at;
}

struct PartitionDimensions {
    std::map<std::uint32_t, Agreed<Dimensions>> stairs;
    std::map<std::uint32_t, Agreed<std::uint32_t>> runs;
};

// Works in two steps: it first finds where the wanted records start, then looks for the marker
// that follows each start. Results are merged into `found`, which the caller carries from stream
// to stream so that copies are compared across partitions.
void scan_stream(std::span<const std::byte> bytes, const std::set<std::uint32_t>& stair_ids,
                 const std::set<std::uint32_t>& run_ids, PartitionDimensions& found) {
    std::map<std::uint32_t, std::uint64_t> starts;
    partition_needles::for_each_hit(bytes, bytes_of(kRecordHeader), kRecordHeader.size(), [&](std::uint64_t p) {
        // The id follows the 10 header bytes directly.
        const auto id = support::read_le_at<std::uint64_t>(bytes, p + 10);
        if (id && *id <= kMaxId) {
            const auto id32 = static_cast<std::uint32_t>(*id);
            // try_emplace keeps the first header of an id in this stream; later ones with the same
            // id are ignored.
            if (stair_ids.contains(id32) || run_ids.contains(id32)) starts.try_emplace(id32, p);
        }
        return true;
    });
    for (const auto& [id, p] : starts) {
        if (stair_ids.contains(id))
            if (const auto m = marker_near(bytes, p, 272, bytes_of(kStairMarker))) {
                // Offsets count from the start of the 16-byte marker, so the height follows it
                // directly. The reach of 272 lets the marker begin at most 256 bytes after the
                // record header.
                const auto height = support::read_le_at<double>(bytes, *m + 16);
                const auto depth = support::read_le_at<double>(bytes, *m + 24);
                const auto count = support::read_le_at<std::uint32_t>(bytes, *m + 88);
                // Values out of range, including NaN, are treated as a false find and are not
                // merged, so they cannot spoil a good copy from another partition.
                if (height && depth && count && *height > 0 && *height < 2.0 && *depth > 0 && *depth < 10.0 && *count >= 1 &&
                    *count <= 400)
                    found.stairs[id].merge(Dimensions{*height, *depth, *count});
            }
        if (run_ids.contains(id))
            if (const auto m = marker_near(bytes, p, 271, bytes_of(kRunMarker))) {
                // The count comes right after the 15-byte marker. The reach of 271 again allows
                // the marker to begin up to 256 bytes after the header.
                const auto count = support::read_le_at<std::uint32_t>(bytes, *m + 15);
                if (count && *count >= 1 && *count <= 400) found.runs[id].merge(*count);
            }
    }
}

// Makes one pass over the partition streams for all stairs and runs, then writes the fields from
// the settled values.
void partition_dimensions(RevitFile& file, std::span<DecodedElement> elements) {
    std::set<std::uint32_t> stair_ids;
    for (const auto& e : elements)
        if (e.class_name == "Stair" && e.id) stair_ids.insert(*e.id);
    if (stair_ids.empty()) return;
    std::set<std::uint32_t> run_ids;
    // A run is looked up only if its whole is one of the stairs at hand, so a run whose whole has
    // not yet been attached gets no dimensions.
    for (const auto& e : elements)
        if (e.class_name == "StairsRun" && e.id)
            if (const auto whole = first_ref_id(e.fields, field_names::aggregate_whole);
                whole && stair_ids.contains(*whole))
                run_ids.insert(*e.id);
    PartitionDimensions found;
    for (const auto& name : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(name);
        if (!inflated || !*inflated) continue;
        scan_stream((*inflated)->data(), stair_ids, run_ids, found);
    }
    // Missing and conflicting copies look the same to the callers below: both give null and so no
    // fields.
    auto stair_of = [&](std::uint32_t id) -> const Dimensions* {
        const auto it = found.stairs.find(id);
        return it == found.stairs.end() ? nullptr : it->second.settled();
    };
    for (auto& e : elements) {
        if (!e.id) continue;
        if (e.class_name == "Stair") {
            if (const auto* d = stair_of(*e.id)) {
                push(e.fields, field_names::stair_riser_count, count4(d->riser_count));
                push(e.fields, field_names::stair_riser_height, float8(d->riser_height));
                push(e.fields, field_names::stair_tread_depth, float8(d->tread_depth));
            }
        } else if (e.class_name == "StairsRun") {
            // Riser height and tread depth of a run are those of its stair, while the riser count
            // is its own. If the count is unsettled, the other two are still written.
            const auto whole = first_ref_id(e.fields, field_names::aggregate_whole);
            const auto* d = whole ? stair_of(*whole) : nullptr;
            if (!d) continue;
            if (const auto it = found.runs.find(*e.id); it != found.runs.end())
                if (const auto* count = it->second.settled())
                    push(e.fields, field_names::stair_riser_count, count4(*count));
            push(e.fields, field_names::stair_riser_height, float8(d->riser_height));
            push(e.fields, field_names::stair_tread_depth, float8(d->tread_depth));
        }
    }
}

// Collects stairs and runs separately and reads both in a single call. Runs are looked up even
// when the span holds no stair.
void native_dimensions(RevitFile& file, std::span<DecodedElement> elements, const RecordWalk& walk) {
    Ids stairs, runs;
    for (const auto& e : elements) {
        if (!e.id) continue;
        if (e.class_name == "Stair") stairs.insert(*e.id);
        if (e.class_name == "StairsRun") runs.insert(*e.id);
    }
    if (stairs.empty() && runs.empty()) return;
    const auto counts = native_stairs::native_stair_counts(file, stairs, runs, walk);
    if (!counts) return;
    for (auto& e : elements) {
        if (!e.id) continue;
        if (e.class_name == "StairsRun") {
            const auto it = counts->runs.find(*e.id);
            if (it == counts->runs.end()) continue;
            const auto& run = it->second;
            push(e.fields, field_names::stair_riser_count, count4(run.riser_count));
            // The riser height is derived from the run itself: a height of 3.0 over 20 risers
            // gives 0.15.
            push(e.fields, field_names::stair_riser_height,
                 float8(run.height / static_cast<double>(run.riser_count)));
            // The tread depth is held by the stair, so it is left out when the run's stair is not
            // among the counts.
            if (const auto s = counts->stairs.find(run.stair); s != counts->stairs.end())
                push(e.fields, field_names::stair_tread_depth, float8(s->second.tread_depth));
            // The riser count is at least 1; the sum is checked at the top.
            std::int64_t treads = 0;
            // Between n risers lie n - 1 treads, and an end without a riser adds one more. Ten
            // risers give 9 treads with risers at both ends, 10 with one at a single end and 11
            // with none. The builtin returns true on overflow, and the field is then left out.
            if (!__builtin_add_overflow(run.riser_count - 1, std::int64_t{!run.begin_with_riser} + !run.end_with_riser, &treads))
                push(e.fields, field_names::stair_tread_count, unsigned4(static_cast<std::uint64_t>(treads)));
        } else if (e.class_name == "Stair") {
            const auto it = counts->stairs.find(*e.id);
            if (it == counts->stairs.end()) continue;
            push(e.fields, field_names::stair_riser_count, count4(it->second.riser_count));
            push(e.fields, field_names::stair_riser_height, float8(it->second.riser_height));
            push(e.fields, field_names::stair_tread_depth, float8(it->second.tread_depth));
        }
    }
}

// Clearing the two lowest bits maps 2024 to 2027 onto 2024, which is divisible by four; 2023
// becomes 2020 and 2028 stays 2028.
bool stair_release(std::uint32_t release) { return (release & ~3u) == 2024; }

// The word of a part class in part names.
std::optional<std::string_view> part_word(std::string_view cls) {
    // The views refer to string literals, so they can serve as map keys without a copy of the
    // text.
    if (cls == "StairsRun") return "Run";
    if (cls == "StairsLanding") return "Landing";
    if (cls == "StairsStringer") return "Stringer";
    return std::nullopt;
}

bool named_class(const DecodedElement& e) { return e.class_name == "Stair" || part_word(e.class_name); }

// Keeps the first member of what record_references returns, the list of ids, and passes a failed
// read on as an empty optional.
std::optional<std::vector<std::uint64_t>> references_of(RevitFile& file, const DecodedElement& e) {
    auto refs = record_references(file, e.fields);
    if (!refs) return std::nullopt;
    return std::move(refs->first);
}

}  // namespace

// Gives a part its whole when its references name exactly one candidate. It has no release test
// and takes references through a callback, so it does not touch the file itself.
void attach_aggregate_wholes(std::span<DecodedElement> elements, const References& references) {
    std::set<std::uint32_t> wholes;
    // Curtain walls count as possible wholes too, so a part that refers to both a stair and a
    // curtain wall is ambiguous and gets no whole here.
    for (const auto& e : elements)
        if ((e.class_name == "Stair" || e.class_name == "CurtainWall") && e.id) wholes.insert(*e.id);
    if (wholes.empty()) return;
    for (auto& e : elements) {
        if (!is_part(e)) continue;
        const auto refs = references(e);
        if (!refs) continue;
        // A set, so that a whole referred to twice still counts as one candidate.
        std::set<std::uint32_t> candidates;
        // The range test comes first because the narrowing cast is only meaningful after it. The
        // part's own id is ruled out as its whole.
        for (const auto r : *refs)
            if (r <= kMaxId && wholes.contains(static_cast<std::uint32_t>(r)) && (!e.id || r != *e.id))
                candidates.insert(static_cast<std::uint32_t>(r));
        // With two or more stairs nothing is written; for 2024, attach_stair_names can still
        // settle such a part through the component types of the stairs.
        if (candidates.size() == 1)
            push(e.fields, field_names::aggregate_whole, element_ref(*candidates.begin()));
    }
}

// Supplies the references from the file. The lambda holds the file by reference, which is enough
// because it is used only during this call.
void attach_aggregate_wholes(RevitFile& file, std::span<DecodedElement> elements) {
    attach_aggregate_wholes(elements, [&](const DecodedElement& e) -> std::optional<std::vector<std::uint64_t>> {
        auto refs = record_references(file, e.fields);
        if (!refs) return std::nullopt;
        return std::move(refs->first);
    });
}

// Prepares the type lookups for runs and landings and hands over to the overload below, which does
// the naming.
void attach_native_stair_names(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements) {
    if (release < 2025 || release > 2027) return;
    // Tests the elements before the type lookups are built, so a span with nothing to name costs
    // no file access here.
    if (std::none_of(elements.begin(), elements.end(), [](const DecodedElement& e) { return e.id && named_class(e); })) return;
    const auto run_type = stair_bodies::type_by_reference(file, release, -2000919);
    const auto landing_type = stair_bodies::type_by_reference(file, release, -2000920);
    // Both lookups are required: if one is unavailable, stairs and stringers also go without
    // names.
    if (!run_type || !landing_type) return;
    attach_native_stair_names(file, release, elements,
                              PartReferences{*run_type, *landing_type, [&](const DecodedElement& e) { return references_of(file, e); }},
                              native_graph_reads::extract_graphs());
}

// Collects what is known of each part, asks native_stair_parts for a plan per id, and then names
// elements from the plans. Stair names are made first because the part names extend them.
void attach_native_stair_names(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements,
                               const PartReferences& parts, const RecordWalk& walk) {
    if (release < 2025 || release > 2027) return;
    Ids wanted;
    std::set<std::uint32_t> stair_ids;
    for (const auto& e : elements) {
        if (!e.id || !named_class(e)) continue;
        wanted.insert(*e.id);
        if (e.class_name == "Stair") stair_ids.insert(*e.id);
    }
    if (wanted.empty()) return;
    std::map<std::uint64_t, std::uint64_t> run_types;
    std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>> landings;
    for (const auto& e : elements) {
        if (!e.id) continue;
        if (e.class_name == "StairsRun") {
            // A run without a type is left out of this map, but its id stays in `wanted`.
            if (const auto t = parts.run_type(e)) run_types.emplace(*e.id, *t);
        } else if (e.class_name == "StairsLanding") {
            // The whole in the fields comes first. Failing that, the references serve if they name
            // exactly one stair of the span other than the landing itself.
            std::optional<std::uint32_t> stair = first_ref_id(e.fields, field_names::aggregate_whole);
            if (!stair) {
                const auto refs = parts.references(e);
                if (!refs) continue;
                std::set<std::uint32_t> found;
                for (const auto r : *refs)
                    if (r <= kMaxId && r != *e.id && stair_ids.contains(static_cast<std::uint32_t>(r)))
                        found.insert(static_cast<std::uint32_t>(r));
                if (found.size() == 1) stair = *found.begin();
            }
            const auto type = parts.landing_type(e);
            // A landing is passed on only with both its stair and its type, since the lookup takes
            // them as a pair.
            if (stair && type) landings.emplace(*e.id, std::pair<std::uint64_t, std::uint64_t>{*stair, *type});
        }
    }
    const auto plans = native_stairs::native_stair_parts(file, wanted, run_types, landings, walk);
    if (!plans) return;
    std::map<std::uint64_t, std::string> stair_names;
    // A plan whose stair is its own id describes the stair itself; the plans of parts point to
    // another id.
    for (const auto& [id, plan] : *plans)
        if (plan.stair == id) stair_names.emplace(id, fmt::format("{}:Stair:{}", plan.family, id));
    // Keyed by stair and part word, so runs, landings and stringers are numbered separately. The
    // sets ascend by id: landings 310 and 300 become "Landing 2" and "Landing 1".
    std::map<std::pair<std::uint64_t, std::string_view>, std::set<std::uint32_t>> ordinals;
    for (const auto& e : elements) {
        const auto word = part_word(e.class_name);
        if (!e.id || !word) continue;
        // Filled for all parts with a plan before any field is written, so that a part skipped
        // below still keeps its number.
        if (const auto plan = plans->find(*e.id); plan != plans->end()) ordinals[{plan->second.stair, *word}].insert(*e.id);
    }
    for (auto& e : elements) {
        if (!e.id) continue;
        const auto it = plans->find(*e.id);
        // A family already present marks the element as done, and none of its fields is touched
        // here.
        if (it == plans->end() || has_field(e.fields, field_names::family_name)) continue;
        const auto& plan = it->second;
        std::optional<std::string> name;
        if (const auto word = part_word(e.class_name)) {
            const auto stair = stair_names.find(plan.stair);
            const auto set = ordinals.find({plan.stair, *word});
            // The element's id is sure to be in the set, because the loop above inserted it under
            // this same stair and word. The distance from the start is zero-based, hence the added
            // one.
            if (stair != stair_names.end() && set != ordinals.end())
                name = fmt::format("{} {} {}", stair->second, *word, std::distance(set->second.begin(), set->second.find(*e.id)) + 1);
        } else if (const auto own = stair_names.find(*e.id); own != stair_names.end()) {
            name = own->second;
        }
        // A type id that does not fit 32 bits cannot be referred to, and the element is then left
        // without family and name as well.
        if (plan.type_id > kMaxId) continue;
        if (!has_field(e.fields, field_names::type_id))
            push(e.fields, field_names::type_id, element_ref(static_cast<std::uint32_t>(plan.type_id)));
        if (!has_field(e.fields, field_names::type_name))
            push(e.fields, field_names::type_name, InstanceField::text_value(plan.type_name));
        push(e.fields, field_names::family_name, InstanceField::text_value(std::string(plan.family)));
        push(e.fields, field_names::family_name_source,
             InstanceField::text_value("system_family_by_type_kind"));
        // The type fields and the name are each tested for presence, so values set earlier win
        // over those of the plan.
        if (name && !has_field(e.fields, field_names::element_name))
            push(e.fields, field_names::element_name, InstanceField::text_value(std::move(*name)));
    }
}

// The walk is used only for 2025 to 2027; the 2024 branch reads the partition streams directly.
// Other releases get no dimensions.
void attach_stair_dimensions(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements,
                             const RecordWalk& walk) {
    if (release == 2024) partition_dimensions(file, elements);
    else if (release >= 2025 && release <= 2027) native_dimensions(file, elements, walk);
}

// The height belongs to the railing type, so the types are collected first and each is looked up
// once, however many railings share it. A railing without a type field gets no height.
void attach_railing_heights(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements,
                            const RecordWalk& walk) {
    if (!stair_release(release)) return;
    Ids types;
    for (const auto& e : elements)
        if (e.class_name == "Railing")
            if (const auto t = first_ref_id(e.fields, field_names::type_id)) types.insert(*t);
    if (types.empty()) return;
    const auto heights = native_stairs::railing_type_heights(file, types, walk);
    if (!heights) return;
    for (auto& e : elements) {
        if (e.class_name != "Railing") continue;
        const auto t = first_ref_id(e.fields, field_names::type_id);
        if (!t) continue;
        if (const auto it = heights->find(*t); it != heights->end())
            push(e.fields, field_names::railing_height, float8(it->second));
    }
}

// Writes the length of a railing and, where its record names a stair or ramp, the whole it belongs
// to. The wholes already attached to stair parts must be in the fields by then.
void attach_railing_lengths(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements,
                            const RecordWalk& walk) {
    if (!stair_release(release)) return;
    Ids railings;
    for (const auto& e : elements)
        if (e.class_name == "Railing" && e.id) railings.insert(*e.id);
    // Stays empty when no railing has an id. A failed read, in contrast, ends the function with
    // nothing written.
    native_stairs::RailingRecords records;
    if (!railings.empty()) {
        auto read = native_stairs::railing_records(file, railings, walk);
        if (!read) return;
        records = std::move(*read);
    }
    std::set<std::uint32_t> wholes, ramps;
    for (const auto& e : elements) {
        // Gathers the wholes that at least one part names, so a stair without attached parts is
        // not accepted as the whole of a railing.
        if (is_part(e))
            if (const auto w = first_ref_id(e.fields, field_names::aggregate_whole)) wholes.insert(*w);
        // Ramps are gathered for 2024 alone, so the ramp branch below cannot apply to later
        // releases.
        if (release == 2024 && e.class_name == "Ramp" && e.id) ramps.insert(*e.id);
    }
    for (auto& e : elements) {
        if (e.class_name != "Railing" || !e.id) continue;
        // The length does not depend on the tests that follow, so a railing without a usable stair
        // still receives it.
        if (const auto it = records.lengths.find(*e.id); it != records.lengths.end())
            push(e.fields, field_names::railing_length, float8(it->second));
        const auto stair = records.stairs.find(*e.id);
        // A railing on a component, or with a stair id beyond 32 bits, gets no whole.
        if (stair == records.stairs.end() || records.on_component.contains(*e.id) || stair->second > kMaxId) continue;
        const auto t = static_cast<std::uint32_t>(stair->second);
        // A whole shared with stair parts is accepted even if the railing is on a level, whereas a
        // ramp is accepted only if it is not.
        if (wholes.contains(t))
            push(e.fields, field_names::aggregate_whole, element_ref(t));
        else if (ramps.contains(t) && !records.on_level.contains(*e.id))
            push(e.fields, field_names::aggregate_whole, element_ref(t));
    }
}

}  // namespace rvt::research::partition_schema_mvp::stairs
