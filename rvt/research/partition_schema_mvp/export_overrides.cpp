/*
 * Finds IFC export class and predefined type overrides in the partition bytes and writes them to
 * the elements they apply to. Hits on four parameter ids are checked for a plausible text, tied to
 * the object that holds them and collected per partition. Where partitions disagree, the one
 * current for the owner decides. An element's own value then goes before its type's. Apart from
 * this, furniture-like elements are marked with the release first, whatever the scan finds.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/export_overrides.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/partition_data_objects.hpp"
#include "rvt/research/partition_needles.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/types.hpp"
#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace rvt::research::partition_schema_mvp::types {

namespace {

// Used in pairs below: the first and third are looked up under the element's own id, the second
// and fourth under its type's id.
constexpr std::array<std::int64_t, 4> kParameters{-1019014, -1019015, -1019016, -1019017};
constexpr std::uint32_t kMaxUnits = 64;

// The classes the category map sends to a furniture-like IFC class.
constexpr std::array<std::string_view, 20> kFurnitureLike{
    "Roof",         "Ramp",       "Stair",    "Railing",  "StairsRun",          "Casework",
    "Furniture",    "WallSweep",  "ElectricalEquipment", "ElectricalFixture", "MechanicalEquipment",
    "LightingDevice", "SpecialtyEquipment", "Mass", "GenericModel", "Planting", "Parking", "Entourage",
    "Hardscape",    "SlabEdge"};

// The bound of 0x80 is needed because the cast drops the high byte: 0x0141 would otherwise pass as
// the letter A.
bool name_unit(std::uint16_t u) {
    const auto c = static_cast<unsigned char>(u);
    return u < 0x80 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
}

using Key = std::pair<std::uint32_t, std::int64_t>;  // owner, parameter

// Turns a type's class name into that of its instances, in any letter case: IfcDoorType becomes
// IfcDoor, while IfcDoor stays as it is.
std::string without_type_suffix(std::string v) {
    if (v.size() >= 4 && support::text::to_ascii_lower(std::string_view(v).substr(v.size() - 4)) == "type") v.resize(v.size() - 4);
    return v;
}

// Whether elements of the class take the release mark.
bool furniture_like(std::string_view class_name) {
    return std::find(kFurnitureLike.begin(), kFurnitureLike.end(), class_name) != kFurnitureLike.end();
}

}  // namespace

// Reads the text behind a parameter id at h: 8 bytes of id, a 32-bit count, then that many 16-bit
// units. With h at 100 and a count of 7, the units fill bytes 112 to 125, so at least 126 bytes
// are needed. This check is what lets the loop dereference its reads without testing them.
std::optional<std::string> override_value_at(std::span<const std::byte> bytes, std::uint64_t h, bool export_class) {
    const auto n = support::read_le_at<std::uint32_t>(bytes, h + 8);
    if (!n || *n < 1 || *n > kMaxUnits || h + 12 + 2ull * *n > bytes.size()) return std::nullopt;
    std::string text;
    for (std::uint32_t i = 0; i < *n; ++i) {
        const auto u = *support::read_le_at<std::uint16_t>(bytes, h + 12 + 2ull * i);
        if (!name_unit(u)) return std::nullopt;
        text.push_back(static_cast<char>(u));
    }
    // IfcDoor passes, but Ifc alone is too short and a name with an underscore is refused.
    // Predefined types skip this test, so they may hold underscores.
    if (export_class &&
        (text.size() <= 3 || support::text::to_ascii_lower(std::string_view(text).substr(0, 3)) != "ifc" || text.find('_') != std::string::npos))
        return std::nullopt;
    return text;
}

void attach_ifc_export_overrides(RevitFile& file, std::uint32_t release, std::span<std::vector<DecodedElement>* const> lists) {
    // Comes before the release and record checks, so the mark is written even where no overrides
    // can be read.
    for (auto* list : lists)
        for (auto& e : *list)
            if (furniture_like(e.class_name))
                push(e.fields, field_names::furniture_release, InstanceField::integer(release, 4, false));

    const auto records = elem_table::parse_records(file);
    if (!records || release < 2024 || release > 2027) return;
    const auto& declared = elem_table::declared_ids(*records);

    // Per key: per partition number, the value, or none where the partition
    // held two.
    std::map<Key, std::map<std::uint32_t, std::optional<std::string>>> found;
    std::map<std::uint32_t, std::set<std::uint32_t>> holders;  // owner → partitions holding its objects
    each_partition(file, true, [&](const PartitionView& p) {
        const auto bytes = p.bytes;
        const auto& objects = *p.objects;
        std::map<Key, std::optional<std::string>> partition;
        for (const auto parameter : kParameters) {
            const bool export_class = parameter == -1019014 || parameter == -1019015;
            const auto needle = partition_needles::le_bytes_of(parameter);
            partition_needles::for_each_hit(bytes, needle, 8, [&](std::uint64_t h) {
                auto value = override_value_at(bytes, h, export_class);
                if (!value) return true;
                const auto owner = partition_data_objects::owning_object(objects, h);
                // The id must start at least 20 bytes into its object and end inside it, and the
                // object's id must be declared. For an object starting at 1000, a hit at 1019 is
                // dropped and one at 1020 may count.
                if (!owner || owner->first + 20 > h || h + 8 > owner->second.end || !declared.contains(owner->second.id)) return true;
                const Key key{owner->second.id, parameter};
                const auto [it, fresh] = partition.try_emplace(key, *value);
                // A repeat of the same value changes nothing, while a different one empties the
                // entry for good: a third hit finds the key taken and cannot refill it.
                if (!fresh && it->second && *it->second != *value) it->second.reset();
                return true;
            });
        }
        for (auto& [key, value] : partition) found[key][p.number] = std::move(value);
        // Records each object's partitions, with or without an override in them, so that the
        // current one can be picked from all of them.
        for (const auto& [start, o] : objects) holders[o.id].insert(p.number);
    });

    std::map<Key, std::string> resolved;
    std::set<Key> contested;
    for (auto& [key, copies] : found) {
        const auto& first = copies.begin()->second;
        // Equal values in every partition settle a key at once. IfcDoor in one and IfcWall in
        // another make it contested, as does a value beside a conflicting copy. If each copy
        // conflicts within itself, there is no value to choose and the key is dropped.
        bool equal = true, all_conflicting = true;
        for (const auto& [number, v] : copies) {
            equal = equal && v && first && *v == *first;
            all_conflicting = all_conflicting && !v;
        }
        if (equal) resolved.emplace(key, *first);
        else if (!all_conflicting) contested.insert(key);
    }
    if (!contested.empty()) {
        std::map<std::uint32_t, std::set<std::uint32_t>> asked;
        for (const auto& key : contested)
            if (const auto it = holders.find(key.first); it != holders.end()) asked.emplace(key.first, it->second);
        const auto current = native_document::current_partitions(file, asked);
        for (const auto& key : contested) {
            const auto c = current.find(key.first);
            if (c == current.end()) continue;
            const auto& copies = found.at(key);
            // If the current partition holds no clear value for the key, it stays unresolved;
            // another partition's value is not used in its place.
            if (const auto v = copies.find(c->second); v != copies.end() && v->second) resolved.emplace(key, *v->second);
        }
    }
    if (resolved.empty()) return;

    // The pointer leads into the resolved map, which no longer changes from here on.
    auto value = [&](std::optional<std::uint32_t> owner, std::int64_t parameter) -> const std::string* {
        if (!owner) return nullptr;
        const auto it = resolved.find({*owner, parameter});
        return it == resolved.end() ? nullptr : &it->second;
    };
    for (auto* list : lists) {
        for (auto& e : *list) {
            const auto type = first_ref_id(e.fields, field_names::type_id);
            std::optional<std::string> export_as;
            // The suffix is cut only from the type's value; the element's own is taken as written.
            if (const auto* own = value(e.id, -1019014)) export_as = *own;
            else if (const auto* of_type = value(type, -1019015)) export_as = without_type_suffix(*of_type);
            if (export_as) {
                push(e.fields, field_names::ifc_export_as, InstanceField::text_value(std::move(*export_as)));
                push(e.fields, field_names::ifc_export_release, InstanceField::integer(release, 4, false));
            }
            // Looked up apart from the export class, so an element can get either one without the
            // other.
            const std::string* predefined = value(e.id, -1019016);
            if (!predefined) predefined = value(type, -1019017);
            if (predefined)
                push(e.fields, field_names::ifc_predefined_type, InstanceField::text_value(*predefined));
        }
    }
}

}  // namespace rvt::research::partition_schema_mvp::types
