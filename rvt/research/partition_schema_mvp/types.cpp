/*
 * Picks a type definition for each element where the data leaves one candidate, then names it and
 * stores both as fields. The entry at the end first uses the references in an element's record,
 * then searches railing objects for railings still without a pick. Names are looked up after that,
 * so the byte scans are limited to ids that were picked. Four sources fill one name map in order:
 * element data, curtain wall types, id objects, attribute objects. In that map an empty value
 * means copies that disagree and differs from an absent id, because the curtain wall step looks up
 * absent ids alone.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/types.hpp"

#include <algorithm>

#include "rvt/elem_table.hpp"
#include "rvt/formats.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/copy_agreement.hpp"
#include "rvt/research/element_data_header.hpp"
#include "rvt/research/native_walls.hpp"
#include "rvt/research/partition_data_objects.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_id_objects.hpp"
#include "rvt/research/partition_names.hpp"
#include "rvt/research/partition_room_parameters.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_type_records.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_schema_mvp::types {

namespace {

using partition_element_records::find_subslice_from;
using partition_room_parameters::LatestCopy;
using partition_room_parameters::partition_number_or_zero;
using Bytes = std::span<const std::byte>;

// A railing holding two railing type ids is undecided already; more would
// not change that.
constexpr std::size_t kRailingCandidates = 2;
// Offset from the start of an id object to the 16-bit class tag that railing_id_object_names
// checks.
constexpr std::uint64_t kIdObjectTagAt = 71;
// The needle must lie wholly between these offsets from the id object's start; the name in front
// of it may begin earlier.
constexpr std::uint64_t kNameWindowFrom = 256;
constexpr std::uint64_t kNameWindowTo = 768;

// Each partition's own agreement on a name, then the latest partition wins.
class PartitionNames {
public:
    void note(std::uint32_t id, std::string name) { copy_agreement::merge(partition_, id, std::move(name)); }
    // Must run after the last note of a partition. A name left empty by disagreeing copies is not
    // offered, so another partition's agreed name can still stand for that id.
    void end_partition(std::uint32_t generation) {
        for (auto& [id, name] : partition_)
            if (name) latest_.offer(id, generation, std::move(*name));
        // Without this, copies from the next partition would be merged with this one's, and a
        // renamed type would look like a disagreement.
        partition_.clear();
    }
    TypeNames into_names() && { return std::move(latest_).into_options(); }

private:
    std::map<std::uint32_t, std::optional<std::string>> partition_;
    LatestCopy<std::string> latest_;
};

struct RailingTags {
    std::uint16_t base_railing = 0;
    std::uint16_t attribute = 0;
    std::optional<std::array<std::byte, 6>> name_needle;  // FF FF FF FF and the BalusterPattern tag
};

// A class the schema lacks gives none, not a zero tag, so callers can stop or skip a source
// instead of matching objects on tag 0.
std::optional<std::uint16_t> tag_of(const formats::SchemaClasses& classes, std::string_view name) {
    if (const auto* c = classes.find(name)) return c->tag;
    return std::nullopt;
}

// The tag goes in low byte first, as it lies in the stream: 0x0A1B gives FF FF FF FF 1B 0A.
std::array<std::byte, 6> name_needle(std::uint16_t baluster_pattern) {
    return {std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte{0xFF}, std::byte(baluster_pattern & 0xFF),
            std::byte(baluster_pattern >> 8)};
}

// The name that ends where the needle first starts in [from, to); a name
// kept within that range only when `within`.
std::optional<std::string> name_before_needle(Bytes bytes, std::uint64_t from, std::uint64_t to, std::span<const std::byte> needle,
                                              bool within) {
    // Also covers a window that starts past the data. With an object 100 bytes before the end, the
    // caller's clamped end lies below its start at 256, and the result is none instead of a bad
    // subspan.
    if (from >= to || to > bytes.size()) return std::nullopt;
    const Bytes window = bytes.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    const auto hit = find_subslice_from(window, needle, 0);
    if (!hit) return std::nullopt;
    if (within) return partition_names::name_ending_at(window, *hit);
    // The hit counts from the start of the window, so `from` is added to get its place in the
    // whole stream.
    return partition_names::name_ending_at(bytes, from + *hit);
}

}  // namespace

// The view borrows from locals of this loop, so a visitor must copy what it wants to keep after it
// returns. A stream that fails to inflate or to list its objects is skipped without an error, and
// the others are still visited.
void each_partition(RevitFile& file, bool with_objects, const std::function<void(const PartitionView&)>& visit) {
    for (const auto& stream : file.partition_stream_names()) {
        const auto inflated = file.inflated_partition(stream);
        if (!inflated) continue;
        std::shared_ptr<const partition_data_objects::ObjectList> objects;
        if (with_objects) {
            auto listed = partition_data_objects::memoised_partition_data_objects(file, stream);
            if (!listed) continue;
            objects = std::move(*listed);
        }
        visit(PartitionView{stream, (*inflated)->data(), partition_number_or_zero(stream), objects.get()});
    }
}

// Repeats of one id count once: with ids {5, 7}, references {5, 900, 5} give 5, while {5, 7} give
// none.
std::optional<std::uint32_t> only_one_of(std::span<const std::uint64_t> references, const std::set<std::uint32_t>& ids) {
    std::optional<std::uint32_t> only;
    for (const auto r : references) {
        // The range test comes before the cast, since 2^32 + 5 would otherwise be cut down to 5
        // and match a wrong type.
        if (r > 0xFFFFFFFFull || !ids.contains(static_cast<std::uint32_t>(r))) continue;
        if (only && *only != r) return std::nullopt;
        only = static_cast<std::uint32_t>(r);
    }
    return only;
}

// A pick without a decided name adds nothing, not even the type id, so the two fields are added as
// a pair.
void attach_type_picks(Elements elements, std::vector<TypePick> picks, const TypeNames& names) {
    if (picks.empty() || names.empty()) return;
    for (const auto& pick : picks) {
        const auto it = names.find(pick.type);
        if (it == names.end() || !it->second || pick.element >= elements.size()) continue;
        auto& fields = elements[pick.element]->fields;
        push(fields, field_names::type_id, element_ref(pick.type));
        push(fields, field_names::type_name, InstanceField::text_value(*it->second));
    }
}

// A block is laid out here as the 10-byte header, an 8-byte id at offset 10 and, from offset 18,
// the data searched for a name. Several blocks may carry the same id; PartitionNames settles their
// names.
TypeNames type_data_names(RevitFile& file, std::span<const std::byte, 10> header, const std::set<std::uint32_t>& wanted) {
    PartitionNames names;
    if (wanted.empty()) return {};
    each_partition(file, false, [&](const PartitionView& p) {
        const Bytes bytes = p.bytes;
        std::uint64_t from = 0;
        while (const auto h = find_subslice_from(bytes, header, from)) {
            // The search resumes right behind the header, not behind the name, so a block is still
            // found when the one before it has no readable name.
            from = *h + header.size();
            const auto id = support::read_le_at<std::uint64_t>(bytes, *h + 10);
            if (!id || *id > 0xFFFFFFFFull || !wanted.contains(static_cast<std::uint32_t>(*id))) continue;
            if (auto name = partition_names::first_framed_name(bytes, *h + 18, header, false))
                names.note(static_cast<std::uint32_t>(*id), std::move(*name));
        }
        names.end_partition(p.number);
    });
    return std::move(names).into_names();
}

// Two passes over the partitions: the first collects all railing type ids, the second looks for
// those ids inside the data of the given railings. One pass would miss types stored in a later
// partition than the railing.
RailingPicks railing_picks(RevitFile& file, const std::vector<std::pair<std::size_t, std::uint32_t>>& railings) {
    RailingPicks out;
    if (railings.empty()) return out;
    const auto classes = file.memoised_schema_classes();
    if (!classes) return out;
    const auto base = tag_of(**classes, "BaseRailing");
    const auto attribute = tag_of(**classes, "StairsRailingAttr");
    if (!base || !attribute) return out;
    std::optional<std::array<std::byte, 6>> needle;
    const auto baluster = tag_of(**classes, "BalusterPattern");
    // Without a needle the picks are still made; just the attribute names stay empty.
    if (tag_of(**classes, "SymbolInfo") && baluster) needle = name_needle(*baluster);

    // The railing types first, so that a railing keeps only the values of
    // its data that are railing type ids.
    std::set<std::uint32_t> type_ids;
    LatestCopy<std::string> names;
    each_partition(file, true, [&](const PartitionView& p) {
        for (const auto& [start, o] : *p.objects) {
            // The low 16 bits of the head are compared with the class tag; the upper bits are
            // ignored.
            if ((o.head & 0xFFFFu) != *attribute) continue;
            type_ids.insert(o.id);
            if (needle)
                if (auto name = name_before_needle(p.bytes, start, std::min<std::uint64_t>(o.end, p.bytes.size()), *needle, true))
                    names.offer(o.id, p.number, std::move(*name));
        }
    });
    if (type_ids.empty()) return out;

    std::map<std::uint32_t, std::set<std::uint32_t>> candidates;
    // Seeding an entry for every railing lets the second pass skip other objects and makes the
    // at() further down succeed for each id.
    for (const auto& [position, id] : railings) candidates.try_emplace(id);
    each_partition(file, true, [&](const PartitionView& p) {
        const Bytes bytes = p.bytes;
        for (const auto& [start, o] : *p.objects) {
            if ((o.head & 0xFFFFu) != *base) continue;
            const auto it = candidates.find(o.id);
            if (it == candidates.end()) continue;
            const std::uint64_t end = std::min<std::uint64_t>(o.end, bytes.size());
            // Tries each byte offset, as no alignment is assumed. An object of 30 bytes is read at
            // offsets 20 to 26, seven positions. The set is shared by all copies of the railing,
            // so copies that hold different types also leave it undecided.
            for (std::uint64_t k = start + 20; k + 4 <= end && it->second.size() < kRailingCandidates; ++k) {
                const auto v = support::read_le_at<std::uint32_t>(bytes, k);
                if (v && type_ids.contains(*v)) it->second.insert(*v);
            }
        }
    });

    std::set<std::uint32_t> picked;
    for (const auto& [position, id] : railings) {
        const auto& found = candidates.at(id);
        if (found.size() != 1) continue;
        out.picks.push_back({position, *found.begin()});
        picked.insert(*found.begin());
    }
    // Names were gathered for all railing types before the picks were known, so the ones nobody
    // picked are dropped here.
    for (auto& [id, name] : std::move(names).into_values())
        if (picked.contains(id)) out.attribute_names.emplace(id, std::move(name));
    return out;
}

TypeNames railing_id_object_names(RevitFile& file, const std::set<std::uint32_t>& wanted) {
    if (wanted.empty()) return {};
    const auto classes = file.memoised_schema_classes();
    if (!classes) return {};
    const auto symbol_info = tag_of(**classes, "SymbolInfo");
    const auto baluster = tag_of(**classes, "BalusterPattern");
    if (!symbol_info || !baluster) return {};
    const auto needle = name_needle(*baluster);
    PartitionNames names;
    each_partition(file, false, [&](const PartitionView& p) {
        const Bytes bytes = p.bytes;
        for (const auto& [id, o] : partition_id_objects::find_id_objects(bytes, wanted)) {
            // The length test stands first so that the tag is read within the data. An object with
            // another tag is passed over, as its bytes would not be laid out for this search.
            if (bytes.size() < o + kIdObjectTagAt + 2 || support::read_le_at<std::uint16_t>(bytes, o + kIdObjectTagAt) != *symbol_info)
                continue;
            const std::uint64_t to = std::min<std::uint64_t>(o + kNameWindowTo, bytes.size());
            if (auto name = name_before_needle(bytes, o + kNameWindowFrom, to, needle, false)) names.note(id, std::move(*name));
        }
        names.end_partition(p.number);
    });
    return std::move(names).into_names();
}

void attach_system_type_names(RevitFile& file, std::uint32_t release, Elements elements) {
    if (elements.empty() || release < 2024 || release > 2027) return;
    const auto header = element_data_header::element_data_header(release);
    if (!header) return;
    const auto records = elem_table::parse_records(file);
    if (!records) return;
    const auto& declared = elem_table::declared_ids(*records);

    // Picks from the type definitions an element's references name.
    std::vector<TypePick> picks;
    // Type definition ids by the second value of the record references, so elements that share it
    // cost one scan. A failed scan is kept as an empty set and not tried again.
    std::map<std::int64_t, std::set<std::uint32_t>> definitions;
    std::set<std::size_t> picked_positions;
    for (std::size_t p = 0; p < elements.size(); ++p) {
        const auto references = record_references(file, elements[p]->fields);
        if (!references) continue;
        auto it = definitions.find(references->second);
        if (it == definitions.end()) {
            std::set<std::uint32_t> ids;
            if (auto found = partition_type_records::scan_type_records(file, release, references->second, declared))
                ids = partition_type_records::type_definition_ids(*found);
            it = definitions.emplace(references->second, std::move(ids)).first;
        }
        if (const auto only = only_one_of(references->first, it->second)) {
            picks.push_back({p, *only});
            picked_positions.insert(p);
        }
    }

    std::vector<std::pair<std::size_t, std::uint32_t>> railings;
    // Railings already picked from their references are left out, so no element gets two picks.
    for (std::size_t p = 0; p < elements.size(); ++p)
        if (elements[p]->class_name == "Railing" && elements[p]->id && !picked_positions.contains(p))
            railings.emplace_back(p, *elements[p]->id);
    auto railing = railing_picks(file, railings);
    for (const auto& pick : railing.picks) picks.push_back(pick);
    if (picks.empty()) return;

    std::set<std::uint32_t> wanted;
    for (const auto& pick : picks) wanted.insert(pick.type);
    auto names = type_data_names(file, header->needle, wanted);

    // Curtain wall types for the types the element data does not hold.
    native_walls::Ids missing;
    // `wanted` runs in ascending order, so inserting at the end keeps `missing` in order. An id
    // whose copies disagree is present in the map and therefore not looked up here.
    for (const auto id : wanted)
        if (!names.contains(id)) missing.insert(missing.end(), id);
    if (!missing.empty())
        if (auto curtain = native_walls::curtain_wall_types(file, missing, {2023, 2027}))
            for (auto& [id, name] : *curtain)
                if (id <= 0xFFFFFFFFull && name) names[static_cast<std::uint32_t>(id)] = std::move(*name);

    std::set<std::uint32_t> railing_types;
    // Goes by the class of the picked element: a type without a decided name is searched among the
    // id objects when a railing picked it.
    for (const auto& pick : picks) {
        const auto it = names.find(pick.type);
        if (elements[pick.element]->class_name == "Railing" && (it == names.end() || !it->second)) railing_types.insert(pick.type);
    }
    for (auto& [id, found] : railing_id_object_names(file, railing_types)) {
        auto [it, fresh] = names.try_emplace(id, found);
        if (!fresh && it->second) it->second = std::move(found);
    }
    // The last source fills both absent ids and ids whose copies disagree; a name already decided
    // stays.
    for (auto& [id, name] : railing.attribute_names) {
        auto& slot = names[id];
        if (!slot) slot = std::move(name);
    }
    attach_type_picks(elements, std::move(picks), names);
}

}  // namespace rvt::research::partition_schema_mvp::types
