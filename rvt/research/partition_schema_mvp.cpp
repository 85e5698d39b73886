#include "rvt/research/partition_schema_mvp.hpp"

#include <algorithm>
#include <limits>

#include "rvt/arc_wall_scan.hpp"
#include "rvt/object_graph.hpp"
#include "rvt/research/partition_arc_walls.hpp"
#include "rvt/partition_levels.hpp"
#include "rvt/research/partition_name_candidates.hpp"
#include "rvt/research/partition_schema_mvp/curtain_types.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/levels.hpp"
#include "rvt/research/partition_schema_mvp/records.hpp"
#include "rvt/research/partition_schema_mvp/records_2023.hpp"

namespace rvt::research {

using namespace partition_schema_mvp;

namespace {

using Kind = InstanceField::Kind;
using Mvp = PartitionSchemaMvp;

constexpr std::uint64_t kFrameHead = 136;  // where the reference lists of a frame begin

InstanceField id_list(std::span<const std::uint32_t> ids) {
    std::vector<InstanceField> items;
    for (const auto id : ids) items.push_back(element_ref(id));
    return InstanceField::list_of(std::move(items));
}

bool binds_many_levels(std::string_view cls) {
    return cls == "StructuralColumn" || cls == "StructuralFraming" || cls == "StructuralFoundation";
}

// The building storey names among the partition's strings, sorted, once each.
std::vector<std::string> storey_names(RevitFile& file) {
    std::vector<std::string> names;
    const auto records = file.partition_string_records();
    if (!records || !*records) return names;
    for (const auto& r : **records) {
        if (partition_name_candidates::classify_name(r.text) == partition_name_candidates::NameBucket::Level &&
            partition_name_candidates::is_building_storey_name(r.text))
            names.push_back(r.text);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Section 0: one Level element per storey of the arc walls.
void storeys_from_arc_walls(RevitFile& file, std::uint32_t release, const WalkScanLimits& limits, Mvp& mvp) {
    const auto names = storey_names(file);
    const auto scan = memoised_arc_wall_scan(file, release, limits);
    if (!scan) return;
    const auto storeys = partition_arc_walls::recover_storeys_from_arc_walls(scan->walls, names);
    for (std::size_t i = 0; i < storeys.storeys.size(); ++i) {
        DecodedElement e;
        e.class_name = "Level";
        e.offset = i;
        e.end = i;
        push(e.fields, "m_name", InstanceField::text_value(storeys.storeys[i].name));
        push(e.fields, "m_isBuildingStory", InstanceField::boolean(true));
        push(e.fields, "m_source", InstanceField::text_value("partition_schema_mvp"));
        push(e.fields, "m_elevation", float8(storeys.storeys[i].elevation));
        e.provenance = ElementProvenance::partition("partition", i, "partition_schema_mvp", "partition_schema_mvp::level",
                                                    std::nullopt, 0.75f);
        mvp[Mvp::Levels].push_back(std::move(e));
    }
}

// Step 4 of the 2008 to 2023 sequence: a beam whose top lies on exactly one
// Level stands on it.
void bind_framing_tops(const levels::LevelElevations& elevations, levels::ListGroup lists) {
    for (auto* list : lists)
        for (auto& e : *list) {
            if (e.class_name != "StructuralFraming") continue;
            const auto z = first_float(e.fields, "m_locationZ");
            const auto h = first_float(e.fields, "m_bboxHeight");
            if (!z || !h) continue;
            const double top = *z + *h;
            std::optional<std::uint32_t> match;
            int matches = 0;
            for (const auto& [id, elevation] : elevations)
                if (std::abs(elevation - top) <= levels::kLevelTolerance) {
                    ++matches;
                    match = id;
                }
            if (matches != 1) continue;
            remove_fields(e.fields, {"m_levelBindSource", "m_levelId"});
            levels::bind_record_level(e, *match, "structural_framing_top_level");
        }
}

// The sequence of the 2008 to 2023 layouts after section 1.
void recover_2008_to_2023(RevitFile& file, std::uint32_t release, Mvp& mvp) {
    const auto references = records_2023::recover_2023_records(file, release, mvp);

    levels::LevelElevations elevations;
    if (auto found = recover_partition_levels(file, release))
        for (const auto& level : *found) elevations[level.element_id] = level.elevation;

    std::array<std::vector<DecodedElement>*, 7> targets{&mvp[Mvp::Walls],  &mvp[Mvp::Columns], &mvp[Mvp::Doors],
                                                        &mvp[Mvp::Windows], &mvp[Mvp::Floors], &mvp[Mvp::Rooms],
                                                        &mvp[Mvp::Instances]};
    bind_framing_tops(elevations, targets);
    levels::resolve_base_constraint_levels(release, elevations, targets);
    levels::resolve_base_at_level(elevations, targets);
    levels::resolve_remaining_levels(elevations, targets);

    curtain::attach_curtain_part_types_32(file, release, mvp[Mvp::Instances], references);

    records::bind_opening_hosts(mvp[Mvp::Walls], mvp[Mvp::Doors]);
    records::bind_opening_hosts(mvp[Mvp::Walls], mvp[Mvp::Windows]);
}

}  // namespace

std::vector<DecodedElement> PartitionSchemaMvp::into_elements() && {
    std::size_t total = 0;
    for (const auto& l : lists) total += l.size();
    std::vector<DecodedElement> out;
    out.reserve(total);
    for (auto& l : lists)
        for (auto& e : l) out.push_back(std::move(e));
    return out;
}

std::expected<PartitionSchemaMvp, rvt::error::Error> recover_partition_schema_mvp(RevitFile& file, std::uint32_t release,
                                                                                 const WalkScanLimits& limits) {
    PartitionSchemaMvp mvp;
    file.report_recovery_section(0);
    storeys_from_arc_walls(file, release, limits, mvp);
    file.report_recovery_section(1);
    const std::uint32_t r = release - 2008u;
    if (r < 16) recover_2008_to_2023(file, release, mvp);
    return mvp;
}

DecodedElement element_record_decoded(const PartitionElementRecord& record, std::string_view class_name,
                                      const std::set<std::uint32_t>* level_ids) {
    DecodedElement e;
    e.class_name = std::string(class_name);
    e.id = record.element_id;
    e.offset = record.offset;
    e.end = record.offset > std::numeric_limits<std::uint64_t>::max() - kFrameHead ? std::numeric_limits<std::uint64_t>::max()
                                                                                 : record.offset + kFrameHead;
    e.provenance = ElementProvenance::partition(record.stream, record.offset, "partition_element_record",
                                                "partition_schema_mvp::element_category_record", "level_binding_unresolved",
                                                0.8f);
    const auto& lo = record.lower_corner;
    const auto& hi = record.upper_corner;
    auto& f = e.fields;
    push(f, "m_locationX", float8((lo[0] + hi[0]) * 0.5));
    push(f, "m_locationY", float8((lo[1] + hi[1]) * 0.5));
    push(f, "m_locationZ", float8(lo[2]));
    push(f, "m_bboxWidth", float8(hi[0] - lo[0]));
    push(f, "m_bboxDepth", float8(hi[1] - lo[1]));
    push(f, "m_bboxHeight", float8(hi[2] - lo[2]));
    push(f, "m_builtinCategory", signed8(record.category));
    push(f, "m_source_stream", InstanceField::text_value(record.stream));
    push(f, "m_source_offset", InstanceField::integer(record.offset, 8, false));
    push(f, "m_class_tag", InstanceField::integer(record.class_tag, 2, false));
    push(f, "m_source", InstanceField::text_value("partition_element_record"));

    const std::vector<std::uint64_t>* level_list = &record.references;
    const std::set<std::uint32_t> none;
    const auto& known = level_ids ? *level_ids : none;
    if (class_name == "StructuralFraming" && !levels::named_levels(record.second_references, known).empty())
        level_list = &record.second_references;

    std::optional<std::uint32_t> bound;
    if (level_ids) {
        for (const auto x : *level_list) {
            if (x > 0xFFFFFFFFull || !level_ids->contains(static_cast<std::uint32_t>(x))) continue;
            const auto id = static_cast<std::uint32_t>(x);
            if (!bound) {
                bound = id;
            } else if (*bound != id) {
                bound.reset();
                break;
            }
        }
    }
    push(f, "m_level_bound", InstanceField::boolean(bound.has_value()));
    if (bound) {
        push(f, "m_levelId", element_ref(*bound));
        return e;
    }
    const auto named = levels::named_levels(*level_list, known);
    if (named.empty()) {
        std::vector<std::uint32_t> refs;
        for (const auto x : record.references) {
            if (x > 0xFFFFFFFFull || x == record.element_id) continue;
            const auto id = static_cast<std::uint32_t>(x);
            if (std::find(refs.begin(), refs.end(), id) == refs.end()) refs.push_back(id);
        }
        if (!refs.empty()) push(f, "m_referenceIds", id_list(refs));
    } else if (named.size() == 2 || (named.size() >= 3 && binds_many_levels(class_name))) {
        push(f, "m_constraintLevelIds", id_list(named));
    }
    return e;
}

std::optional<RecordBox> element_record_bbox(const std::vector<std::pair<std::string, InstanceField>>& fields) {
    const auto x = first_float(fields, "m_locationX");
    const auto y = first_float(fields, "m_locationY");
    const auto z = first_float(fields, "m_locationZ");
    const auto w = first_float(fields, "m_bboxWidth");
    const auto d = first_float(fields, "m_bboxDepth");
    const auto h = first_float(fields, "m_bboxHeight");
    if (!x || !y || !z || !w || !d || !h) return std::nullopt;
    return RecordBox{{*x - *w * 0.5, *y - *d * 0.5, *z}, {*x + *w * 0.5, *y + *d * 0.5, *z + *h}};
}

std::optional<std::pair<std::vector<std::uint64_t>, std::int64_t>> record_references(
    RevitFile& file, const std::vector<std::pair<std::string, InstanceField>>& fields) {
    const std::string* stream = nullptr;
    std::optional<std::uint64_t> offset;
    std::optional<std::int64_t> category;
    for (const auto& [name, v] : fields) {
        if (name == "m_source_stream" && v.kind == Kind::Text) stream = &v.text;
        if (name == "m_source_offset" && v.kind == Kind::Integer)
            offset = static_cast<std::int64_t>(v.value) >= 0 ? std::optional(v.value) : std::nullopt;
        if (name == "m_builtinCategory" && v.kind == Kind::Integer) category = static_cast<std::int64_t>(v.value);
    }
    if (!stream) return std::nullopt;
    auto inflated = file.inflated_partition(*stream);
    if (!inflated || !*inflated || !offset || *offset > std::numeric_limits<std::uint64_t>::max() - kFrameHead)
        return std::nullopt;
    auto list = partition_element_records::decode_reference_list((*inflated)->data(), *offset + kFrameHead);
    if (!category) return std::nullopt;
    return std::pair{list.value_or(std::vector<std::uint64_t>{}), *category};
}

}  // namespace rvt::research
