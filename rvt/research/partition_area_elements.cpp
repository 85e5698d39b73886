// The Area elements of the partition chain records: the placed Areas of the
// main model with their Level, number, name and body or refusal.

#include <algorithm>

#include "rvt/elem_table.hpp"
#include "rvt/field_names.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_area_bodies.hpp"
#include "rvt/research/partition_area_records.hpp"
#include "rvt/research/element_record_plan_profiles.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/partition_room_parameters.hpp"

namespace rvt::research::partition_area_records {

namespace {

using partition_area_bodies::AreaBody;
using Fields = std::vector<std::pair<std::string, InstanceField>>;

// Key shared by keep_notes and area_notes: what one stores with the file's memos, the other finds
// again, so both must go on using it.
constexpr MemoKey<AreaNotes> kNotes;
constexpr std::int64_t kAreas = -2003200;

void push(Fields& fields, std::string_view name, InstanceField value) { fields.emplace_back(std::string(name), std::move(value)); }

// Releases 2015 to 2023 take the narrow layout and need a record marker found in the file itself,
// since its tag is what the scan looks for. Other releases take the wide layout with the marker
// expected for the release. There a marker missing from the file is accepted, but one whose bytes
// differ from the expected ones gives none, and the caller then returns no Areas.
std::optional<Layout> layout_of(RevitFile& file, std::uint32_t release) {
    const auto found = partition_element_records_2023::record_marker(file);
    if (release >= 2015 && release <= 2023) {
        if (!found) return std::nullopt;
        return Layout{true, found->element_header_tag, {}};
    }
    const auto expected = partition_element_records::bbox_marker(release);
    if (!expected || (found && found->bytes != *expected)) return std::nullopt;
    return Layout{false, 0, *expected};
}

bool has_arc(const partition_area_boundaries::AreaFace& f) {
    // One generic lambda does two jobs: it tests the outline's list directly and serves as the
    // predicate over the holes' lists.
    auto any = [](const auto& arcs) { return std::any_of(arcs.begin(), arcs.end(), [](const auto& a) { return a.has_value(); }); };
    return any(f.outline_arcs) || std::any_of(f.arcs_of_holes.begin(), f.arcs_of_holes.end(), any);
}

// One entry per loop, the outline first: one list per edge.
InstanceField body_arcs(const partition_area_boundaries::AreaFace& f) {
    std::vector<InstanceField> loops{arcs_items(f.outline_arcs)};
    for (std::size_t k = 0; k < f.holes.size(); ++k) {
        // arcs_of_holes may be shorter than holes. A hole past its end is written as all straight,
        // so the result keeps one entry per loop: an outline and two holes give three lists even
        // when only one hole has arcs recorded.
        if (k < f.arcs_of_holes.size()) {
            loops.push_back(arcs_items(f.arcs_of_holes[k]));
        } else {
            // Sized by the hole's points, because a closed loop has as many edges as corners: a
            // hole of four points gives four empty entries.
            const std::vector<std::optional<partition_area_boundaries::Point>> straight(f.holes[k].size());
            loops.push_back(arcs_items(straight));
        }
    }
    return InstanceField::list_of(std::move(loops));
}

element_record_plan_profiles::Ring ring_of(const std::vector<partition_area_boundaries::Point>& points) {
    element_record_plan_profiles::Ring ring;
    for (const auto& p : points) ring.push_back({p.x, p.y});
    return ring;
}

// The body's face as a plan profile: its outline, its holes and its
// boundary lines, from the lines or the plan topology.
void write_body(Fields& fields, const AreaBody& body, std::uint32_t release) {
    element_record_plan_profiles::PlanProfile profile;
    profile.outer = ring_of(body.face.outline);
    for (const auto& hole : body.face.holes) profile.inner.push_back(ring_of(hole));
    profile.segments.assign(body.face.line_ids.begin(), body.face.line_ids.end());
    // The profile's fields are copied over in their own order and only the value of the source
    // field is replaced, so a reader of the profile sees the same names whether the face came from
    // the lines or the topology. The loop variables are copies, which is why they can be moved
    // from.
    for (auto [name, value] : profile.fields()) {
        if (name == field_names::plan_profile_source)
            value = InstanceField::text_value(body.plan_topology ? "native_area_plan_topology" : "partition_area_boundary_lines");
        fields.emplace_back(std::move(name), std::move(value));
    }
    push(fields, field_names::area_body_base, InstanceField::floating(body.base, 8));
    push(fields, field_names::area_body_height, InstanceField::floating(body.height, 8));
    // The same height is written a second time under another name for these releases only; the two
    // fields must stay equal.
    if (release >= 2024 && release <= 2027)
        push(fields, field_names::area_space_height, InstanceField::floating(body.height, 8));
    // Written only when at least one edge is curved, so a missing field means that the outline and
    // holes are straight throughout.
    if (has_arc(body.face)) push(fields, field_names::area_body_arcs, body_arcs(body.face));
    if (body.joined) push(fields, field_names::area_body_joined, InstanceField::boolean(true));
    if (body.plan_topology) {
        push(fields, field_names::area_body_plan_topology, InstanceField::boolean(true));
        // In 2025 to 2027 every topology body carries this mark, whatever body.unchecked says; in
        // other releases the body's own flag decides.
        if ((release >= 2025 && release <= 2027) || body.unchecked)
            push(fields, field_names::area_body_plan_topology_unchecked, InstanceField::boolean(true));
    }
}

void keep_notes(RevitFile& file, AreaNotes notes) {
    file.memos().keep(kNotes, std::make_shared<const AreaNotes>(std::move(notes)));
}

}  // namespace

std::shared_ptr<const AreaNotes> area_notes(const RevitFile& file) {
    return file.memos().get(kNotes);
}

std::vector<DecodedElement> areas_from_partition_chain_records(RevitFile& file, std::uint32_t release,
                                                               const std::set<std::uint32_t>& level_ids,
                                                               std::span<const PartitionLevel> levels,
                                                               const AreaServices* services) {
    const auto layout = layout_of(file, release);
    if (!layout) return {};
    const auto table = elem_table::parse_records(file);
    if (!table) return {};
    const auto& declared = elem_table::declared_ids(*table);
    const auto options = partition_design_options::design_options(file, release);
    // Without readable option sets a primary option can't be told from a secondary one. For 2015,
    // is_placed_area therefore turns down an Area that names any design option and keeps those
    // that name none.
    const bool options_read = release != 2015;
    const auto scan = area_records(file, *layout, declared);
    const auto previous = area_notes(file);
    // Starts from the notes of an earlier call, so what this run doesn't set is carried over
    // rather than lost.
    AreaNotes notes = previous ? *previous : AreaNotes{};
    // Unread records count only if the scan met an Area or a boundary line. With seven unread
    // records and only schemes found, the number kept is 0.
    notes.unread_chain_records = scan.areas.empty() && scan.boundary_line_ids.empty() ? 0 : scan.unread_chain_ids.size();
    // Stored before the return below, so the count is there even for a file with no placed Area.
    keep_notes(file, notes);

    partition_area_bodies::AreaRecords kept;
    for (const auto& [id, record] : scan.areas)
        if (is_placed_area(record, options, options_read)) kept.emplace(id, record);
    if (kept.empty()) return {};

    partition_area_bodies::AreaRegions regions;
    // Both the pointer and the callback inside it may be empty; regions then stays empty and
    // area_bodies has to work without them.
    if (services && services->area_regions) {
        std::set<std::uint64_t> ids;
        for (const auto& [id, r] : kept) ids.insert(id);
        regions = services->area_regions(file, ids);
    }
    const partition_area_bodies::AreaContext context{declared, level_ids, scan.scheme_ids, levels, options_read};
    auto bodies = partition_area_bodies::area_bodies(file, release, kept, scan.boundary_line_ids, context, options,
                                                     std::move(regions));
    // The layouts treat a missing body differently. Narrow: the Area is dropped and its refusal
    // goes to the notes. Wide: the Area stays in kept, and the refusal becomes a field of its
    // element further down.
    if (layout->narrow) {
        // The notes were copied from an earlier call, so without clearing, a second run would
        // append each refusal again.
        notes.refused.clear();
        for (const auto& [id, code] : bodies.refusals) {
            // Stream and offset come from kept, so this loop must run before the erase below. An
            // id missing from kept would make at() throw.
            const auto& r = kept.at(id);
            notes.refused[code].push_back({"Area", *r.stream, r.offset, code, id});
        }
        // Stored again before the return below, so the refusals survive when no Area is left.
        keep_notes(file, notes);
        std::erase_if(kept, [&](const auto& entry) { return !bodies.bodies.contains(entry.first); });
        if (kept.empty()) return {};
    }

    std::set<std::uint32_t> kept_ids;
    for (const auto& [id, r] : kept) kept_ids.insert(id);
    const auto entries = partition_room_parameters::scan_room_parameter_entries(file, release, kept_ids);
    std::vector<DecodedElement> out;
    for (const auto& [id, record] : kept) {
        // Bound only when the record names exactly one known level. With none or two the element
        // is still written, with level_bound false and the unresolved note in its provenance.
        const auto level = record.named_one(level_ids);
        DecodedElement e;
        e.class_name = "Area";
        e.id = id;
        e.offset = record.offset;
        e.end = record.end();
        e.provenance = ElementProvenance::partition(*record.stream, record.offset, "partition_area_record",
                                                    "partition_area_records::areas_from_partition_chain_records",
                                                    level ? std::nullopt : std::optional<std::string_view>("level_binding_unresolved"),
                                                    0.8f);
        auto& f = e.fields;
        push(f, field_names::builtinCategory,
             InstanceField::integer(static_cast<std::uint64_t>(kAreas), 8, true));
        push(f, field_names::source_stream, InstanceField::text_value(*record.stream));
        push(f, field_names::source_offset, InstanceField::integer(record.offset, 8, false));
        push(f, field_names::source, InstanceField::text_value("partition_area_record"));
        push(f, field_names::level_bound, InstanceField::boolean(level.has_value()));
        // The id sits in the upper half of a 64-bit reference with a zero lower half. It is
        // widened before the shift, because shifting a 32-bit value by 32 is undefined.
        if (level) push(f, field_names::levelId, InstanceField::reference(std::uint64_t{*level} << 32));
        if (const auto it = entries.find(id); it != entries.end()) {
            push(f, field_names::name, InstanceField::text_value(it->second.name));
            push(f, field_names::number, InstanceField::text_value(it->second.number));
        }
        if (const auto refusal = bodies.refusals.find(id); refusal != bodies.refusals.end())
            push(f, field_names::area_body_refusal, InstanceField::text_value(refusal->second));
        if (const auto body = bodies.bodies.find(id); body != bodies.bodies.end()) write_body(f, body->second, release);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace rvt::research::partition_area_records
