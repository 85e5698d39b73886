/*
 * Recovers building elements from a file's partitions into per-kind lists held by one
 * PartitionSchemaMvp. Section 0 makes levels from arc walls, and materials from records or name
 * candidates; after that, releases 2008 to 2023 take the long fixed sequence here and others go to
 * recover_numbered_sections. In that sequence the steps edit the same lists in place, so their
 * order matters, and the injected RecoverySteps supply much of the work. element_record_decoded
 * turns one record into named fields, which element_record_bbox and record_references read back.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp.hpp"

#include <algorithm>
#include <limits>

#include "rvt/elem_table.hpp"
#include "rvt/object_graph.hpp"
#include "rvt/research/arc_wall_scan.hpp"
#include "rvt/research/partition_arc_walls.hpp"
#include "rvt/research/partition_area_records.hpp"
#include "rvt/research/partition_levels.hpp"
#include "rvt/research/partition_name_candidates.hpp"
#include "rvt/research/partition_schema_mvp/curtain_types.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/levels.hpp"
#include "rvt/research/partition_schema_mvp/records.hpp"
#include "rvt/research/partition_schema_mvp/records_2023.hpp"
#include "rvt/research/partition_schema_mvp/sketches_32.hpp"
#include "rvt/research/partition_schema_mvp/sections.hpp"
#include "rvt/research/partition_schema_mvp/steps.hpp"
#include "rvt/research/partition_type_records.hpp"

namespace rvt::research {

using namespace partition_schema_mvp;

namespace {

using Kind = InstanceField::Kind;
using Mvp = PartitionSchemaMvp;

constexpr std::uint64_t kFrameHead = 136;  // where the reference lists of a frame begin
constexpr std::int64_t kMaterials = -2000700;

InstanceField id_list(std::span<const std::uint32_t> ids) {
    std::vector<InstanceField> items;
    for (const auto id : ids) items.push_back(element_ref(id));
    return InstanceField::list_of(std::move(items));
}

// These classes keep three or more named levels as constraints in element_record_decoded; other
// classes keep them when exactly two are named.
bool binds_many_levels(std::string_view cls) {
    return cls == "StructuralColumn" || cls == "StructuralFraming" || cls == "StructuralFoundation";
}

// The building storey names among the candidates, sorted, once each.
std::vector<std::string> storey_names(const partition_name_candidates::NameCandidates& candidates) {
    std::vector<std::string> names;
    for (const auto& [bucket, text] : candidates)
        if (bucket == partition_name_candidates::NameBucket::Level && partition_name_candidates::is_building_storey_name(text))
            names.push_back(text);
    // Sorting comes first because std::unique drops equal neighbours only.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// Section 0: one Level element per storey of the arc walls.
void storeys_from_arc_walls(RevitFile& file, std::uint32_t release, const WalkScanLimits& limits,
                            std::span<const std::string> names, Mvp& mvp) {
    const auto scan = memoised_arc_wall_scan(file, release, limits);
    // Without a scan the Levels list is left as it is, and recovery goes on.
    if (!scan) return;
    const auto storeys = partition_arc_walls::recover_storeys_from_arc_walls(scan->walls, names);
    for (std::size_t i = 0; i < storeys.storeys.size(); ++i) {
        DecodedElement e;
        e.class_name = "Level";
        // These levels are derived from walls and not read from a record, so the index serves as
        // the offset and the id stays unset.
        e.offset = i;
        e.end = i;
        push(e.fields, field_names::name, InstanceField::text_value(storeys.storeys[i].name));
        push(e.fields, field_names::isBuildingStory, InstanceField::boolean(true));
        push(e.fields, field_names::source, InstanceField::text_value("partition_schema_mvp"));
        push(e.fields, field_names::elevation, float8(storeys.storeys[i].elevation));
        e.provenance = ElementProvenance::partition("partition", i, "partition_schema_mvp", "partition_schema_mvp::level",
                                                    std::nullopt, 0.75f);
        mvp[Mvp::Levels].push_back(std::move(e));
    }
}

// Section 0: the Material elements of the element table's material records,
// or of the name candidates when the records cannot be read.
ElementList materials(RevitFile& file, std::uint32_t release, const RecoverySteps& steps, const NameCandidates& candidates) {
    // A failure in here returns an error that the caller drops in favour of the name candidates,
    // so a partly read set never gets out.
    auto from_records = [&]() -> Result<ElementList> {
        const auto table = elem_table::parse_records(file);
        if (!table) return std::unexpected(table.error());
        const auto& declared = elem_table::declared_ids(*table);
        std::set<std::uint32_t> ids;
        std::map<std::uint32_t, std::string> names;
        // Releases from 2024 take ids from the material type records and names from a second scan,
        // so an id may have no name; before that, one map gives both.
        if (release - 2008u >= 16) {
            auto types = partition_type_records::scan_type_records(file, release, kMaterials, declared);
            if (!types) return std::unexpected(types.error());
            for (const auto& t : *types) ids.insert(t.element_id);
            auto scanned = steps.material_names(file, release, declared);
            if (!scanned) return std::unexpected(scanned.error());
            names = std::move(*scanned);
        } else {
            auto scanned = steps.materials_32(file, release, declared);
            if (!scanned) return std::unexpected(scanned.error());
            for (const auto& [id, name] : *scanned) ids.insert(id);
            names = std::move(*scanned);
        }
        return steps.materials_from_records(file, release, declared, ids, names);
    };
    // The subtraction is unsigned: 2008 to 2027 give 0 to 19, while 2007 wraps to 4294967295 and
    // goes straight to the name candidates.
    if (release - 2008u <= 19)
        if (auto built = from_records()) return std::move(*built);
    return steps.materials_from_names(candidates);
}

// Step 4 of the 2008 to 2023 sequence: a beam whose top lies on exactly one
// Level stands on it.
void bind_framing_tops(const levels::LevelElevations& elevations, levels::ListGroup lists) {
    for (auto* list : lists)
        for (auto& e : *list) {
            if (e.class_name != "StructuralFraming") continue;
            const auto z = first_float(e.fields, field_names::locationZ);
            const auto h = first_float(e.fields, field_names::bboxHeight);
            if (!z || !h) continue;
            // A beam at 9.5 with a height of 0.5 has its top at 10. A single level at 10 then
            // binds it, but two levels within tolerance leave its former binding alone.
            const double top = *z + *h;
            std::optional<std::uint32_t> match;
            int matches = 0;
            for (const auto& [id, elevation] : elevations)
                if (std::abs(elevation - top) <= levels::kLevelTolerance) {
                    ++matches;
                    match = id;
                }
            if (matches != 1) continue;
            // The fields are a list in which a name can occur twice, so the old binding is taken
            // out before the new one is added.
            remove_fields(e.fields, {field_names::levelBindSource, field_names::levelId});
            levels::bind_record_level(e, *match, "structural_framing_top_level");
        }
}

// Step 8: the hosts the native records give doors and windows, where the
// host is a wall that is not a curtain wall.
void native_opening_hosts(RevitFile& file, const RecoverySteps& steps, Mvp& mvp) {
    std::set<std::uint32_t> openings, hosts;
    for (const auto l : {Mvp::Doors, Mvp::Windows})
        for (const auto& e : mvp[l])
            if (e.id) openings.insert(*e.id);
    for (const auto& w : mvp[Mvp::Walls])
        if (w.id && w.class_name != "CurtainWall") hosts.insert(*w.id);
    if (openings.empty()) return;
    const auto found = steps.instance_hosts(file, openings);
    if (!found) return;
    for (const auto l : {Mvp::Doors, Mvp::Windows})
        for (auto& e : mvp[l]) {
            if (!e.id) continue;
            const auto it = found->find(*e.id);
            // The range test comes before the cast: 0x100000005 cut to 32 bits would become 5 and
            // might hit an unrelated wall.
            if (it == found->end() || it->second > 0xFFFFFFFFull || !hosts.contains(static_cast<std::uint32_t>(it->second)))
                continue;
            // An existing host reference is overwritten; an opening that has none gets none here.
            for (auto& [name, value] : e.fields)
                if (name == field_names::hostId && value.kind == Kind::Reference)
                    value = element_ref(static_cast<std::uint32_t>(it->second));
        }
}

// The sequence of the 2008 to 2023 layouts after section 1.
void recover_2008_to_2023(RevitFile& file, std::uint32_t release, const RecoverySteps& steps, Mvp& mvp) {
    WallReads wall_reads(steps.native_walk);
    const records_2023::NativeTypes native_types = [&](const std::set<std::uint32_t>& ids) {
        return steps.native_types(file, ids);
    };
    // These locals are passed to recover_2023_records to be filled and are reached by the steps
    // through pointers in the context, so they have to outlive the last run call.
    ReferenceMap sketch_lines, slab_openings;
    records_2023::ShaftRecords shafts;
    const auto references =
        records_2023::recover_2023_records(file, release, mvp, &native_types, &sketch_lines, &slab_openings, &shafts);
    // Curtain walls are marked here for 2023 alone. The lookup takes the ids of the walls now in
    // the list, so it has to follow recover_2023_records.
    if (release == 2023) {
        std::set<std::uint64_t> wall_ids;
        for (const auto& w : mvp[Mvp::Walls])
            if (w.id) wall_ids.insert(*w.id);
        records_2023::mark_curtain_walls_2023(steps.curtain_wall_types_2023(file, wall_reads, wall_ids), mvp[Mvp::Walls],
                                              mvp[Mvp::Instances], references);
    }
    StepContext context{file, release, wall_reads, &references};
    context.sketch_lines = &sketch_lines;
    context.slab_openings = &slab_openings;
    context.shafts = &shafts;
    auto& walls = mvp[Mvp::Walls];
    auto& columns = mvp[Mvp::Columns];
    auto& doors = mvp[Mvp::Doors];
    auto& windows = mvp[Mvp::Windows];
    auto& floors = mvp[Mvp::Floors];
    auto& instances = mvp[Mvp::Instances];
    run(steps.attach_room_outlines, context, {&mvp[Mvp::Rooms]});
    for (const auto* step : {&steps.attach_native_pipes, &steps.attach_native_ducts, &steps.attach_connector_pairs})
        run(*step, context, {&instances});

    std::vector<PartitionLevel> partition_levels;
    // When the levels cannot be recovered both collections stay empty and the sequence still runs,
    // with no elevation to match against.
    if (auto found = recover_partition_levels(file, release)) partition_levels = std::move(*found);
    levels::LevelElevations elevations;
    for (const auto& level : partition_levels) elevations[level.element_id] = level.elevation;
    const auto level_ids = levels::level_element_ids(file, release);
    const partition_area_records::AreaServices areas{steps.area_regions};
    mvp[Mvp::Areas] = partition_area_records::areas_from_partition_chain_records(file, release, level_ids, partition_levels, &areas);

    // Rooms take part in the level passes and the named parameters, but are left out of products
    // below.
    const std::array<ElementList*, 7> targets{&walls, &columns, &doors, &windows, &floors, &mvp[Mvp::Rooms], &instances};
    // Runs ahead of the four resolve passes, which therefore work on beams that may already have
    // been bound by their tops.
    bind_framing_tops(elevations, targets);
    levels::resolve_base_constraint_levels(release, elevations, targets);
    levels::resolve_base_at_level(elevations, targets);
    levels::resolve_hosted_levels(file, elevations, targets);
    levels::resolve_remaining_levels(elevations, targets);

    // True for 2015 to 2023: 2023 gives 8, and 2014 wraps to a huge unsigned value.
    if (release - 2015u <= 8) {
        run(steps.attach_curtain_walls, context, {&walls, &instances, &doors, &windows});
        run(steps.attach_curtain_axes, context, {&instances});
    }
    curtain::attach_curtain_part_types_32(file, release, instances, references);

    records::bind_opening_hosts(walls, doors);
    records::bind_opening_hosts(walls, windows);
    // native_opening_hosts rewrites existing host references and adds none, so it comes after both
    // bind_opening_hosts calls.
    native_opening_hosts(file, steps, mvp);
    run(steps.attach_cut_loop_openings_32, context, {&doors, &windows});

    const std::array<ElementList*, 6> products{&walls, &columns, &doors, &windows, &floors, &instances};
    levels::attach_levels_32(file, partition_levels, products, steps.level_walks);

    // The test alone would allow 2015 to 2027, but releases after 2023 do not reach this function.
    if (release - 2015u < 13) {
        run(steps.attach_beam_rotations, context, {&instances});
        run(steps.attach_beam_axes, context, {&instances});
    }
    run(steps.attach_beam_sections, context, {&instances});
    run(steps.attach_system_family_names, context, {&walls, &floors, &instances});
    run(steps.attach_wall_layers, context, {&walls});
    run(steps.attach_wall_profile_openings, context, {&walls});
    // Before the layers: a roof whose sketch defines slopes takes no layer bands.
    run(steps.attach_footprint_sketches_32, context, {&floors, &instances});
    {
        const std::array<ElementList*, 2> roof_lists{&floors, &instances};
        // The walls are joined to the roofs after this call, so that step works on the roof lists
        // as the stretching left them.
        sketches_32::stretch_joined_roofs_32(references, roof_lists);
        sketches_32::attach_roof_top_joins_32(references, walls, roof_lists);
    }
    run(steps.attach_slab_openings_32, context, {&floors, &instances});
    run(steps.attach_slab_layers, context, {&floors, &instances});

    {
        const auto names = steps.type_material_names_32(file, release);
        // An empty name table skips the type materials but not the curtain materials, which are
        // run from the context alone.
        if (!names.empty())
            for (ElementList* list : {&columns, &doors, &windows, &instances}) steps.attach_type_materials(names, *list);
        run(steps.attach_curtain_materials, context, {&instances});
    }
    // Step 16: the type functions of the walls that have none.
    run(steps.attach_wall_type_functions, context, {&walls});

    // The lambda holds file and steps by reference, so this struct is for use within this call and
    // must not be kept beyond it.
    const parameters::ParameterServices parameter_services{
        .property_values = [&](const std::set<std::uint32_t>& ids) { return steps.property_values(file, ids); },
        .standard_property = steps.standard_property,
        .standard_sets = steps.standard_sets,
        .calculated_is_external = steps.calculated_is_external,
    };
    parameters::attach_named_parameters_32(release, targets, parameter_services);
    run(steps.attach_curtain_member_is_external, context, {&walls, &instances});
    run(steps.attach_load_bearing, context, {&columns, &instances});

    if (release - 2015u <= 8) {
        // Elements without an id or without an entry in the phase map get no phase field.
        const auto phases = steps.phases_created(file);
        for (auto* list : products)
            for (auto& e : *list)
                if (e.id)
                    if (const auto it = phases.find(*e.id); it != phases.end())
                        push(e.fields, field_names::phase_created, InstanceField::text_value(it->second));
    }
}

}  // namespace

// Lists follow one another in their index order, and the order within a list is kept. The elements
// are moved out, hence the call on an expiring object; counting first lets out grow without
// reallocating.
std::vector<DecodedElement> PartitionSchemaMvp::into_elements() && {
    std::size_t total = 0;
    for (const auto& l : lists) total += l.size();
    std::vector<DecodedElement> out;
    out.reserve(total);
    for (auto& l : lists)
        for (auto& e : l) out.push_back(std::move(e));
    return out;
}

// The two shorter overloads fill in the standard steps, and this one a default control too; a
// caller that replaces a step uses the last one.
std::expected<PartitionSchemaMvp, rvt::error::Error> recover_partition_schema_mvp(RevitFile& file, std::uint32_t release,
                                                                                 const WalkScanLimits& limits) {
    return recover_partition_schema_mvp(file, release, limits, WalkerControl{}, standard_steps());
}

std::expected<PartitionSchemaMvp, rvt::error::Error> recover_partition_schema_mvp(RevitFile& file, std::uint32_t release,
                                                                                 const WalkScanLimits& limits,
                                                                                 const WalkerControl& control) {
    return recover_partition_schema_mvp(file, release, limits, control, standard_steps());
}

std::expected<PartitionSchemaMvp, rvt::error::Error> recover_partition_schema_mvp(RevitFile& file, std::uint32_t release,
                                                                                 const WalkScanLimits& limits,
                                                                                 const WalkerControl& control,
                                                                                 const RecoverySteps& steps) {
    PartitionSchemaMvp mvp;
    if (control.cancelled()) return std::unexpected(rvt::error::Error::cancelled());
    file.report_recovery_section(0);
    const auto candidates = partition_name_candidates::string_record_name_candidates(file);
    storeys_from_arc_walls(file, release, limits, storey_names(*candidates), mvp);
    mvp[Mvp::Materials] = materials(file, release, steps, *candidates);

    // Cancellation is tested ahead of each section here. recover_2008_to_2023 does not receive
    // control, so once started it is not stopped through it.
    if (control.cancelled()) return std::unexpected(rvt::error::Error::cancelled());
    file.report_recovery_section(1);
    // Unsigned again: a release below 2008 wraps and takes the numbered sections, as do 2024 and
    // later.
    if (release - 2008u < 16) {
        recover_2008_to_2023(file, release, steps, mvp);
        return mvp;
    }
    auto recovered = recover_numbered_sections(file, release, control, steps, mvp);
    // On an error, what section 0 gathered is dropped along with mvp.
    if (!recovered) return std::unexpected(std::move(recovered.error()));
    return mvp;
}

DecodedElement element_record_decoded(const PartitionElementRecord& record, std::string_view class_name,
                                      const std::set<std::uint32_t>* level_ids) {
    DecodedElement e;
    e.class_name = std::string(class_name);
    e.id = record.element_id;
    e.offset = record.offset;
    // The end is 136 bytes past the offset, so 1000 gives 1136; near the top of the range it stays
    // at the maximum instead of wrapping to a small value.
    e.end = record.offset > std::numeric_limits<std::uint64_t>::max() - kFrameHead ? std::numeric_limits<std::uint64_t>::max()
                                                                                 : record.offset + kFrameHead;
    e.provenance = ElementProvenance::partition(record.stream, record.offset, "partition_element_record",
                                                "partition_schema_mvp::element_category_record", "level_binding_unresolved",
                                                0.8f);
    const auto& lo = record.lower_corner;
    const auto& hi = record.upper_corner;
    auto& f = e.fields;
    // The location is the middle of the box in plan but its bottom in z. Corners (0, 0, 10) and
    // (4, 2, 13) give location (2, 1, 10) and size 4 by 2 by 3, from which element_record_bbox
    // rebuilds the corners.
    push(f, field_names::locationX, float8((lo[0] + hi[0]) * 0.5));
    push(f, field_names::locationY, float8((lo[1] + hi[1]) * 0.5));
    push(f, field_names::locationZ, float8(lo[2]));
    push(f, field_names::bboxWidth, float8(hi[0] - lo[0]));
    push(f, field_names::bboxDepth, float8(hi[1] - lo[1]));
    push(f, field_names::bboxHeight, float8(hi[2] - lo[2]));
    push(f, field_names::builtinCategory, signed8(record.category));
    push(f, field_names::source_stream, InstanceField::text_value(record.stream));
    push(f, field_names::source_offset, InstanceField::integer(record.offset, 8, false));
    push(f, field_names::class_tag, InstanceField::integer(record.class_tag, 2, false));
    push(f, field_names::source, InstanceField::text_value("partition_element_record"));

    const std::vector<std::uint64_t>* level_list = &record.references;
    const std::set<std::uint32_t> none;
    const auto& known = level_ids ? *level_ids : none;
    // A framing record uses its second list for levels as soon as that names a known one;
    // otherwise the first list serves, as for other classes.
    if (class_name == "StructuralFraming" && !levels::named_levels(record.second_references, known).empty())
        level_list = &record.second_references;

    std::optional<std::uint32_t> bound;
    if (level_ids) {
        // Exactly one distinct level binds. With levels 5 and 9 known, references 5, 7, 5 bind 5,
        // while 5, 9 bind nothing; the break keeps a later repeat from binding again.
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
    push(f, field_names::level_bound, InstanceField::boolean(bound.has_value()));
    if (bound) {
        push(f, field_names::levelId, element_ref(*bound));
        return e;
    }
    const auto named = levels::named_levels(*level_list, known);
    if (named.empty()) {
        std::vector<std::uint32_t> refs;
        // Without a named level the plain references are kept instead, once each in first-seen
        // order, leaving out the record's own id and values beyond 32 bits.
        for (const auto x : record.references) {
            if (x > 0xFFFFFFFFull || x == record.element_id) continue;
            const auto id = static_cast<std::uint32_t>(x);
            if (std::find(refs.begin(), refs.end(), id) == refs.end()) refs.push_back(id);
        }
        if (!refs.empty()) push(f, field_names::referenceIds, id_list(refs));
    } else if (named.size() == 2 || (named.size() >= 3 && binds_many_levels(class_name))) {
        // Two named levels are kept as constraints for any class; three or more are kept for the
        // structural classes and otherwise add no field.
        push(f, field_names::constraintLevelIds, id_list(named));
    }
    return e;
}

std::optional<RecordBox> element_record_bbox(const std::vector<std::pair<std::string, InstanceField>>& fields) {
    const auto x = first_float(fields, field_names::locationX);
    const auto y = first_float(fields, field_names::locationY);
    const auto z = first_float(fields, field_names::locationZ);
    const auto w = first_float(fields, field_names::bboxWidth);
    const auto d = first_float(fields, field_names::bboxDepth);
    const auto h = first_float(fields, field_names::bboxHeight);
    // One missing value gives no box rather than a partial one.
    if (!x || !y || !z || !w || !d || !h) return std::nullopt;
    return RecordBox{{*x - *w * 0.5, *y - *d * 0.5, *z}, {*x + *w * 0.5, *y + *d * 0.5, *z + *h}};
}

std::optional<std::pair<std::vector<std::uint64_t>, std::int64_t>> record_references(
    RevitFile& file, const std::vector<std::pair<std::string, InstanceField>>& fields) {
    const std::string* stream = nullptr;
    std::optional<std::uint64_t> offset;
    std::optional<std::int64_t> category;
    // The loop does not stop at a match, so of repeated fields the last with the right kind
    // counts. stream points into fields, which must stay unchanged meanwhile.
    for (const auto& [name, v] : fields) {
        if (name == field_names::source_stream && v.kind == Kind::Text) stream = &v.text;
        // The value is tested as signed: one whose top bit is set reads as negative and counts as
        // no offset.
        if (name == field_names::source_offset && v.kind == Kind::Integer)
            offset = static_cast<std::int64_t>(v.value) >= 0 ? std::optional(v.value) : std::nullopt;
        if (name == field_names::builtinCategory && v.kind == Kind::Integer)
            category = static_cast<std::int64_t>(v.value);
    }
    if (!stream) return std::nullopt;
    auto inflated = file.inflated_partition(*stream);
    // The offset is tested before the addition below, so that adding the frame head cannot wrap.
    if (!inflated || !*inflated || !offset || *offset > std::numeric_limits<std::uint64_t>::max() - kFrameHead)
        return std::nullopt;
    auto list = partition_element_records::decode_reference_list((*inflated)->data(), *offset + kFrameHead);
    if (!category) return std::nullopt;
    // A list that does not decode gives an empty list with the category, whereas a missing stream,
    // offset or category gives nothing at all.
    return std::pair{list.value_or(std::vector<std::uint64_t>{}), *category};
}

}  // namespace rvt::research
