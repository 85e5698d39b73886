/*
 * Works out where doors and windows cut their host and how large the cut is, and appends the
 * result to each element as fields that filler_opening_from_fields can read back. The window and
 * door steps collect type ids, look up an opening per type, scan placements for the elements that
 * have one, and let push_filler_opening combine placement and size. Door sizes need no placement,
 * and original symbols come from a separate pass over the partition objects. A failed element
 * table, schema or placement read ends the step that needs it without an error, leaving its
 * elements unchanged.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/openings.hpp"

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "rvt/elem_table.hpp"
#include "rvt/formats.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_data_objects.hpp"
#include "rvt/research/partition_needles.hpp"
#include "rvt/research/partition_type_parameters.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/mep_fields.hpp"
#include "support/byte_cursor.hpp"

namespace rvt::research::partition_schema_mvp::openings {

namespace {

// The id is tested first because attach_original_symbols dereferences it for every candidate.
// Curtain wall panels and mullions pass by class name alone; others need the FamilyInstance text
// field.
bool is_candidate(const DecodedElement& e) {
    if (!e.id) return false;
    if (e.class_name == "CurtainWallPanel" || e.class_name == "CurtainWallMullion") return true;
    const auto* cls = first_of(e.fields, field_names::revit_class, InstanceField::Kind::Text);
    return cls && cls->text == "FamilyInstance";
}

// The number after the stream name's last "/", or 0.
std::uint32_t partition_number(std::string_view stream) {
    // Streams that yield no number all share partition 0, so attach_original_symbols pools their
    // values.
    const auto slash = stream.rfind('/');
    return mep::number_after(slash == std::string_view::npos ? stream : stream.substr(slash + 1), "").value_or(0);
}

}  // namespace

bool stands_upright(const Placement& placement) {
    // Entries 6 to 8 are the z axis. The last is compared with 1 without taking its absolute value
    // first, so an upside-down placement fails.
    const auto& r = placement.rotation;
    return std::abs(r[6]) <= 1e-9 && std::abs(r[7]) <= 1e-9 && std::abs(r[8] - 1) <= 1e-9;
}

// Entry k + 2 is the world z component of the axis starting at k. The result points into the
// placement's own rotation, so it must not outlive the placement.
const double* level_axis(const Placement& placement) {
    for (const std::size_t k : {0u, 3u, 6u})
        if (std::abs(placement.rotation[k + 2]) <= 1e-9) return &placement.rotation[k];
    return nullptr;
}

// The value along is measured from the placement origin along the width axis, and base_offset
// upwards from the origin's elevation. With origin (10, 5, 3), axis (0, 1), along 2 and
// base_offset 1, the centre is (10, 7) and the base 4.
void push_filler_opening(DecodedElement& element, const partition_instance_transforms::InstanceTransform& placement,
                         double along, double base_offset, double width, double height) {
    if (!stands_upright(placement)) return;
    const double* axis = level_axis(placement);
    if (!axis) return;
    const double h = std::hypot(axis[0], axis[1]);
    // Rejects a NaN length as well as a short one, and keeps the division below away from zero.
    if (!(h > 0.5)) return;
    const double ux = axis[0] / h, uy = axis[1] / h;
    const auto& o = placement.origin;
    auto& f = element.fields;
    push(f, field_names::filler_opening_x, float8(o[0] + along * ux));
    push(f, field_names::filler_opening_y, float8(o[1] + along * uy));
    push(f, field_names::filler_opening_axis_x, float8(ux));
    push(f, field_names::filler_opening_axis_y, float8(uy));
    push(f, field_names::filler_opening_base, float8(base_offset + o[2]));
    push(f, field_names::filler_opening_width, float8(width));
    push(f, field_names::filler_opening_height, float8(height));
}

std::optional<FillerOpening> filler_opening_from_fields(mep::FieldSpan fields) {
    // The order must match the members of FillerOpening, which is filled by position from the
    // values read in this order.
    static constexpr std::array<std::string_view, 7> kNames{
        field_names::filler_opening_x,      field_names::filler_opening_y,
        field_names::filler_opening_axis_x, field_names::filler_opening_axis_y,
        field_names::filler_opening_base,   field_names::filler_opening_width,
        field_names::filler_opening_height};
    std::array<double, 7> v{};
    for (std::size_t k = 0; k < 7; ++k) {
        const InstanceField* found = nullptr;
        for (const auto& [n, f] : fields)
            if (n == kNames[k] && f.kind == InstanceField::Kind::Float) {
                found = &f;
                break;
            }
        // A single missing or non-Float field means no opening, so a partial set is not filled up
        // with zeros.
        if (!found) return std::nullopt;
        v[k] = found->number;
    }
    return FillerOpening{v[0], v[1], v[2], v[3], v[4], v[5], v[6]};
}

namespace {

// Elements without a type reference add nothing, and a type shared by many elements appears once.
std::set<std::uint32_t> type_ids(const ElementList& elements) {
    std::set<std::uint32_t> out;
    for (const auto& e : elements)
        if (const auto t = first_ref_id(e.fields, field_names::type_id)) out.insert(*t);
    return out;
}

// Returns nothing when the element table cannot be parsed, which callers can tell apart from a
// table that declares no ids.
std::optional<std::set<std::uint32_t>> declared_of(RevitFile& file) {
    const auto records = elem_table::parse_records(file);
    if (!records) return std::nullopt;
    return elem_table::declared_ids(*records);
}

}  // namespace

// Searches the inflated bytes of each partition stream for the parameter's label and reads the id
// at a fixed distance ahead of it. A stream that cannot be inflated is skipped.
std::set<std::int64_t> sill_parameter_ids(RevitFile& file, const std::set<std::uint32_t>& declared) {
    // The label as stored: its length, 19 characters, as a four-byte little-endian number, then
    // each character followed by a zero byte, 42 bytes in all. It is built once and kept.
    static const auto kPattern = [] {
        std::vector<std::byte> p;
        for (const auto b : partition_needles::le_bytes_of(std::uint32_t{19})) p.push_back(b);
        for (const char c : std::string_view("Default Sill Height")) {
            p.push_back(static_cast<std::byte>(c));
            p.push_back(std::byte{0});
        }
        return p;
    }();
    std::set<std::int64_t> out;
    for (const auto& stream : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(stream);
        if (!inflated) continue;
        const auto bytes = (*inflated)->data();
        partition_needles::for_each_hit(bytes, kPattern, kPattern.size(), [&](std::uint64_t p) {
            const auto text = partition_type_parameters::text_at(bytes, p + kPattern.size());
            // The label alone is not enough; the text right after it must have this prefix. The
            // test on p keeps the subtractions below from wrapping around near the start of the
            // stream.
            if (!text || !text->starts_with("revit.local.family:") || p < 90) return true;
            // A four-byte word at p - 90 is followed directly by the eight-byte id at p - 86.
            const auto one = support::read_le_at<std::uint32_t>(bytes, p - 90);
            const auto id = support::read_le_at<std::uint64_t>(bytes, p - 86);
            // The word must be 1 and the id must be declared in the element table, which weeds out
            // chance matches. The range test has to come before the cast to 32 bits.
            if (one == 1u && id && *id <= 0xFFFFFFFFu && declared.contains(static_cast<std::uint32_t>(*id)))
                out.insert(static_cast<std::int64_t>(*id));
            return true;
        });
    }
    return out;
}

void attach_window_openings(RevitFile& file, std::uint32_t release, ElementList& windows) {
    const auto types = type_ids(windows);
    if (release < 2024 || release > 2027 || types.empty()) return;
    const auto declared = declared_of(file);
    if (!declared) return;
    const auto openings = partition_type_parameters::type_window_openings(file, types, sill_parameter_ids(file, *declared));
    std::set<std::uint32_t> ids;
    // Placements are wanted only for windows whose type has an opening, so the scan covers no
    // others.
    for (const auto& e : windows)
        if (const auto t = first_ref_id(e.fields, field_names::type_id); e.id && t && openings.contains(*t))
            ids.insert(*e.id);
    if (ids.empty()) return;
    const auto placements = partition_instance_transforms::scan_transforms_in_layout(file, release, ids);
    if (!placements) return;
    for (auto& e : windows) {
        const auto t = first_ref_id(e.fields, field_names::type_id);
        if (!e.id || !t) continue;
        const auto o = openings.find(*t);
        const auto p = placements->find(*e.id);
        // The offset of 0 centres the opening on the placement origin in plan, and the type's sill
        // lifts its base above the origin.
        if (o != openings.end() && p != placements->end())
            push_filler_opening(e, p->second, 0, o->second.sill, o->second.width, o->second.height);
    }
}

void attach_door_openings(RevitFile& file, std::uint32_t release, ElementList& doors) {
    if (release < 2024 || release > 2027) return;
    const auto types = type_ids(doors);
    // Only the success of the element table read matters here; the ids themselves are not used.
    if (types.empty() || !declared_of(file)) return;
    const auto openings = partition_type_parameters::type_door_openings(file, types);
    // Picks the type's opening for a door, or null. Both passes below call it, so they agree on
    // which doors qualify, and a non-null result guarantees that the door has an id. The pointer
    // refers into openings, which must stay unchanged meanwhile.
    auto opening_of = [&](const DecodedElement& e) -> const partition_type_parameters::DoorTypeOpening* {
        const auto t = first_ref_id(e.fields, field_names::type_id);
        const auto h = first_float(e.fields, field_names::bboxHeight);
        if (!e.id || has_field(e.fields, field_names::type_without_geometry) || !t || !h) return nullptr;
        const auto o = openings.find(*t);
        // The door's own box must be as high as the type's opening, within 0.001: against a type
        // height of 7, a box of 7.0005 passes and one of 7.002 does not.
        return o != openings.end() && std::abs(*h - o->second.height) <= 0.001 ? &o->second : nullptr;
    };
    std::set<std::uint32_t> ids;
    for (const auto& e : doors)
        if (opening_of(e)) ids.insert(*e.id);
    if (ids.empty()) return;
    const auto placements = partition_instance_transforms::scan_transforms_in_layout(file, release, ids);
    if (!placements) return;
    for (auto& e : doors) {
        const auto* o = opening_of(e);
        if (!o) continue;
        // Unlike windows there is no sill, so the base is the elevation of the placement origin.
        if (const auto p = placements->find(*e.id); p != placements->end()) push_filler_opening(e, p->second, 0, 0, o->width, o->height);
    }
}

// Needs neither an element id nor a placement. The release is handed to the size reader rather
// than tested here.
void attach_door_sizes(RevitFile& file, std::uint32_t release, ElementList& doors) {
    const auto sizes = partition_type_parameters::type_door_sizes(file, release, type_ids(doors));
    for (auto& e : doors) {
        if (has_field(e.fields, field_names::type_without_geometry)) continue;
        const auto t = first_ref_id(e.fields, field_names::type_id);
        const auto s = t ? sizes.find(*t) : sizes.end();
        if (s == sizes.end()) continue;
        push(e.fields, field_names::door_type_width, float8(s->second.width));
        push(e.fields, field_names::door_type_height, float8(s->second.height));
    }
}

// One pass over all streams collects both the known symbol ids and the values found ahead of the
// graphics objects. The values are checked against the symbols only afterwards, since a symbol's
// object can come later than the instance that names it.
void attach_original_symbols(RevitFile& file, std::uint32_t release, std::span<ElementList* const> lists) {
    if (release < 2024) return;
    std::set<std::uint32_t> candidates;
    for (const auto* list : lists)
        for (const auto& e : *list)
            if (is_candidate(e)) candidates.insert(*e.id);
    if (candidates.empty()) return;
    const auto schema = file.memoised_schema_classes();
    if (!schema) return;
    const auto* graphics = (*schema)->find("GElement");
    if (!graphics) return;
    std::set<std::uint32_t> symbol_tags;
    // Class names absent from the schema are skipped.
    for (const auto name : {"FamilySymbol", "SysMullionFamSym", "SysPanelFamSym"})
        if (const auto* c = (*schema)->find(name)) symbol_tags.insert(c->tag);

    std::set<std::uint32_t> symbols;
    std::map<std::uint32_t, std::map<std::uint32_t, std::set<std::uint32_t>>> found;  // element -> partition -> values
    for (const auto& stream : file.partition_stream_names()) {
        auto inflated = file.inflated_partition(stream);
        if (!inflated) continue;
        auto objects = partition_data_objects::memoised_partition_data_objects(file, stream);
        if (!objects) continue;
        const auto bytes = (*inflated)->data();
        const std::uint32_t partition = partition_number(stream);
        for (const auto& [start, o] : **objects) {
            // The class tag is the low half of the object's first word.
            const std::uint32_t tag = o.head & 0xFFFFu;
            if (symbol_tags.contains(tag)) {
                symbols.insert(o.id);
                continue;
            }
            // An object starting within the first four bytes has no room for a value ahead of it,
            // and start - 4 would wrap around.
            if (tag != graphics->tag || !candidates.contains(o.id) || start < 4) continue;
            // The symbol id stands in the four bytes just ahead of the object.
            if (const auto v = support::read_le_at<std::uint32_t>(bytes, start - 4)) found[o.id][partition].insert(*v);
        }
    }
    for (auto* list : lists)
        for (auto& e : *list) {
            if (!e.id) continue;
            const auto it = found.find(*e.id);
            if (it == found.end() || it->second.empty()) continue;
            // The map is ordered by partition number, so this is the highest-numbered partition
            // with a value. It must hold exactly one: with {100} in partition 3 and {200, 201} in
            // partition 7, nothing is written, and partition 3 is not used instead.
            const auto& values = it->second.rbegin()->second;
            if (values.size() != 1) continue;
            const std::uint32_t v = *values.begin();
            // The value must be the id of a symbol object seen in the pass above. The all-ones
            // value is let through as it stands.
            if (symbols.contains(v) || v == 0xFFFFFFFFu)
                push(e.fields, field_names::original_symbol, element_ref(v));
        }
}

}  // namespace rvt::research::partition_schema_mvp::openings
