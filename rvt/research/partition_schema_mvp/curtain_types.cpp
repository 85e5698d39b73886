/*
 * Finds the type of each curtain part from the part's references and the family from the type's
 * own record, then writes both names on the part. The types wanted are collected first, so the
 * byte scan over the partition streams can ignore other type records. The scan fills one slot per
 * type across all streams, and no field is written until the last stream is done, since a later
 * record can still empty a slot.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/curtain_types.hpp"

#include <array>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_names.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_schema_mvp::curtain {

namespace {

// The class tag of the type records of each release of the 32-bit layouts.
std::optional<std::uint16_t> type_record_tag(std::uint32_t release) {
    // Indexed by release minus 2008, so the order is fixed: 2015 takes entry 7, 0x024F. The range
    // check on the release keeps the index within the sixteen entries.
    constexpr std::array<std::uint16_t, 16> tags{0x0179, 0x01A3, 0x01B1, 0x01D5, 0x0217, 0x0250, 0x0251, 0x024F,
                                                 0x0255, 0x025D, 0x0263, 0x0264, 0x026C, 0x027D, 0x028D, 0x02C0};
    if (release < 2008 || release > 2023) return std::nullopt;
    return tags[release - 2008];
}

bool curtain_part(const DecodedElement& e) { return e.class_name == "CurtainWallMullion" || e.class_name == "CurtainWallPanel"; }

}  // namespace

// An id that has a reference list of its own is ruled out as a type, as are the part itself and
// unnamed ids. Repeats of one id are fine, but two different candidates give no type: 40, 40
// yields 40, while 40, 41 yields nothing.
std::optional<std::uint32_t> curtain_part_type(const ReferenceMap& references, const Names& types,
                                               std::optional<std::uint32_t> own_id) {
    if (!own_id) return std::nullopt;
    const auto list = references.find(*own_id);
    if (list == references.end()) return std::nullopt;
    std::optional<std::uint32_t> found;
    for (const auto x : list->second) {
        if (x > 0xFFFFFFFFull) continue;
        const auto id = static_cast<std::uint32_t>(x);
        if (id == *own_id || !types.contains(id) || references.contains(id)) continue;
        if (found && *found != id) return std::nullopt;
        found = id;
    }
    return found;
}

void note_type_families(std::span<const std::byte> b, std::uint32_t release, const std::set<std::uint32_t>& wanted,
                        const Names& names, FamilySlots& slots) {
    const auto tag = type_record_tag(release);
    if (!tag || wanted.empty()) return;
    // The tag is stored low byte first, so for 2015 the ten bytes are FF FF FF FF 4F 02 01 00 00
    // 00.
    const std::array<std::byte, 10> pattern{std::byte{0xFF}, std::byte{0xFF},      std::byte{0xFF}, std::byte{0xFF},
                                            std::byte(*tag & 0xFF), std::byte(*tag >> 8), std::byte{1},    std::byte{0},
                                            std::byte{0},    std::byte{0}};
    std::uint64_t from = 0;
    while (const auto p = partition_element_records::find_subslice_from(b, pattern, from)) {
        from = *p + 10;
        const auto type = support::read_le_at<std::uint32_t>(b, *p + 10);
        if (!type || !wanted.contains(*type)) continue;
        // Measured from the start of the pattern, while the type id follows directly after its ten
        // bytes. A family that cannot be read or has no name counts as none.
        std::optional<std::uint32_t> family = support::read_le_at<std::uint32_t>(b, *p + 283);
        if (family && !names.contains(*family)) family.reset();
        const auto [slot, fresh] = slots.try_emplace(*type, family);
        // An emptied slot differs from any real family, so it stays empty. Families 7, 7 keep 7;
        // 7, 9, 7 end with none.
        if (!fresh && slot->second != family) slot->second.reset();
    }
}

void attach_curtain_part_types_32(RevitFile& file, std::uint32_t release, std::vector<DecodedElement>& instances,
                                  const ReferenceMap& references) {
    // Narrower than the tag table, which begins at 2008.
    if (release < 2015 || release > 2023) return;
    const auto table = elem_table::parse_records(file);
    if (!table) return;
    const auto names = partition_names::name_entries_2023(file, elem_table::declared_ids(*table));
    std::set<std::uint32_t> wanted;
    for (const auto& e : instances)
        if (curtain_part(e))
            if (const auto type = curtain_part_type(references, names, e.id)) wanted.insert(*type);
    if (wanted.empty()) return;
    FamilySlots slots;
    for (const auto& stream : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(stream);
        // A stream that cannot be inflated is skipped, and the others still count.
        if (!inflated || !*inflated) continue;
        note_type_families((*inflated)->data(), release, wanted, names, slots);
    }
    for (auto& e : instances) {
        if (!curtain_part(e)) continue;
        const auto type = curtain_part_type(references, names, e.id);
        if (!type) continue;
        const auto slot = slots.find(*type);
        // Without a settled family the part gets none of the three fields, not even its type id.
        if (slot == slots.end() || !slot->second) continue;
        push(e.fields, field_names::type_id, element_ref(*type));
        // Both lookups must succeed: curtain_part_type returns only ids found in names, and
        // note_type_families keeps only families found there.
        push(e.fields, field_names::type_name, InstanceField::text_value(names.at(*type)));
        push(e.fields, field_names::family_name, InstanceField::text_value(names.at(*slot->second)));
    }
}

}  // namespace rvt::research::partition_schema_mvp::curtain
