/*
 * Fills the lists of a PartitionSchemaMvp for one file, as a run of numbered sections from 2 to
 * 86. Sections 2 to 6 read records and build the lists in an order that matters, because level ids
 * and wall ids found early are inputs of later readers. Sections 7 to 86 then edit those lists in
 * place, mostly through functions supplied in RecoverySteps that share one StepContext. Before a
 * section starts, cancellation is checked and its number is reported. A failed read or a
 * cancellation ends the run with an error, and lists stored up to then keep their contents.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/sections.hpp"

#include <algorithm>

#include "rvt/elem_table.hpp"
#include "rvt/research/partition_levels.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/partition_area_records.hpp"
#include "rvt/research/partition_design_options.hpp"
#include "rvt/research/partition_names.hpp"
#include "rvt/research/partition_room_parameters.hpp"
#include "rvt/research/partition_schema_mvp/field_steps.hpp"
#include "rvt/research/partition_schema_mvp/levels.hpp"
#include "rvt/research/partition_schema_mvp/records.hpp"

namespace rvt::research::partition_schema_mvp {

namespace {

using Mvp = PartitionSchemaMvp;
using Error = rvt::error::Error;

// Category values that a record's category is compared with. Columns and walls are scanned
// together, as are floors, pads and sketch lines; the door and window values go to the opening
// reader instead.
constexpr std::int64_t kColumns = -2000100;
constexpr std::int64_t kWalls = -2000011;
constexpr std::int64_t kDoors = -2000023;
constexpr std::int64_t kWindows = -2000014;
constexpr std::int64_t kFloors = -2000032;
constexpr std::int64_t kPads = -2001263;
constexpr std::int64_t kSketchLines = -2000045;

// The files whose partitions hold wall, column and floor records.
bool wide_records(std::uint32_t release) { return (release & ~3u) == 2024; }

// A table that cannot be parsed gives the same empty set as a table with no ids. Both callers take
// an empty set as nothing to scan, so a bad table leaves those records out and does not fail the
// run.
std::set<std::uint32_t> declared_ids_of(RevitFile& file) {
    const auto table = elem_table::parse_records(file);
    if (!table) return {};
    return elem_table::declared_ids(*table);
}

// Takes the selection by value so that its records can be moved out. The map key is dropped, and
// the result keeps the selection's iteration order.
std::vector<PartitionElementRecord> selected_values(records::SelectedRecords selected) {
    std::vector<PartitionElementRecord> out;
    out.reserve(selected.size());
    for (auto& [id, r] : selected) out.push_back(std::move(r));
    return out;
}

// The copy of a type symbol's frame that a column's section is read from,
// and whether every copy of the symbol had the same box.
struct SymbolFrame {
    // Stream and offset of the copy seen last, since later copies overwrite earlier ones.
    std::string stream;
    std::uint64_t offset = 0;
    std::array<double, 6> box{};
    // Once false it stays false, even if a later copy matches the one before it.
    bool agreed = true;
};

// Puts both corners into one array, lower before upper, so that two boxes can be compared with a
// single operator.
std::array<double, 6> box_of(const PartitionElementRecord& r) {
    return {r.lower_corner[0], r.lower_corner[1], r.lower_corner[2], r.upper_corner[0], r.upper_corner[1], r.upper_corner[2]};
}

// Records where each column's section came from, as a value source on the file; the columns
// themselves are not changed. Type symbols are indexed by element id first, then looked up through
// the symbol id that a column's fields carry.
void note_column_sections(RevitFile& file, std::span<const PartitionElementRecord> column_records, const ElementList& columns) {
    // Without value sources on the file, or without columns, the index would serve nothing.
    if (!file.value_sources() || columns.empty()) return;
    std::map<std::uint32_t, SymbolFrame> frames;
    for (const auto& r : column_records) {
        if (r.placement_kind != partition_element_records::kTypeSymbol) continue;
        auto [it, fresh] = frames.try_emplace(r.element_id);
        auto& frame = it->second;
        // The comparison must come before the box is overwritten below. For copies with boxes A,
        // B, A the second differs from the first and clears agreed; the third differs again, and
        // the frame ends at the third copy's offset. The fresh test keeps the first copy from
        // being compared with the zeroed default box.
        if (!fresh && frame.box != box_of(r)) frame.agreed = false;
        frame.stream = r.stream;
        frame.offset = r.offset;
        frame.box = box_of(r);
    }
    for (const auto& e : columns) {
        // A column without an id has nothing to file the source under, and one without a symbol
        // reference, or whose symbol has no frame here, gets no source.
        const auto symbol = first_ref_id(e.fields, field_names::type_symbol_id);
        if (!e.id || !symbol) continue;
        const auto it = frames.find(*symbol);
        if (it == frames.end()) continue;
        ValueSource source;
        source.field = "type_section";
        source.stream = it->second.stream;
        source.held_at = it->second.offset;
        // A stream name that yields no partition number is noted as partition 0.
        source.partitions = {partition_room_parameters::partition_number(it->second.stream).value_or(0)};
        // 0 means that the symbol's copies had one box, 1 that they differed, so a reader of the
        // source can tell that the noted copy was one of several variants.
        source.flags = it->second.agreed ? 0 : 1;
        // Filed under the column's own id, not the symbol's, so columns sharing a symbol each get
        // an entry.
        file.note_value_source(*e.id, std::move(source));
    }
}

// Collects the ids of a list; elements without an id are skipped and duplicates collapse. With
// plain_walls_only set, class CurtainWall is left out: walls 10 and 11, where 11 is a CurtainWall,
// give {10} instead of {10, 11}.
std::set<std::uint32_t> ids_of(const ElementList& list, bool plain_walls_only = false) {
    std::set<std::uint32_t> ids;
    for (const auto& e : list)
        if (e.id && !(plain_walls_only && e.class_name == "CurtainWall")) ids.insert(*e.id);
    return ids;
}

// Holds the state of one run. The file, control, steps and result are kept by reference, so they
// must outlive the object. The lists live in the result, not here, and the helpers below hand out
// pointers or references to them.
class Sections {
public:
    Sections(RevitFile& file, std::uint32_t release, const WalkerControl& control, const RecoverySteps& steps, Mvp& mvp)
        : file_(file),
          release_(release),
          control_(control),
          steps_(steps),
          mvp_(mvp),
          wall_reads_(steps.native_walk),
          context_{file, release, wall_reads_} {}

    // elements() must finish first, because attached() works on the lists, levels_ and level_ids_
    // that it fills.
    std::expected<void, Error> run() {
        if (auto r = elements(); !r) return r;
        return attached();
    }

private:
    ElementList& list(Mvp::List l) { return mvp_[l]; }
    ElementList* at(Mvp::List l) { return &mvp_[l]; }
    // The arrays hold pointers to the lists, so a step that receives one edits the result
    // directly. This group has neither rooms nor areas.
    std::array<ElementList*, 6> products() {
        return {at(Mvp::Walls), at(Mvp::Columns), at(Mvp::Doors), at(Mvp::Windows), at(Mvp::Floors), at(Mvp::Instances)};
    }
    // The six products plus rooms. Areas are absent, so the level passes of section 9 do not touch
    // them.
    std::array<ElementList*, 7> level_targets() {
        return {at(Mvp::Walls),  at(Mvp::Columns), at(Mvp::Doors),    at(Mvp::Windows),
                at(Mvp::Floors), at(Mvp::Rooms),   at(Mvp::Instances)};
    }
    // The widest group: the level targets plus areas.
    std::array<ElementList*, 8> with_spaces() {
        return {at(Mvp::Walls),  at(Mvp::Columns), at(Mvp::Doors), at(Mvp::Windows),
                at(Mvp::Floors), at(Mvp::Rooms),   at(Mvp::Areas), at(Mvp::Instances)};
    }
    // The lists the attach sections name.
    struct Named {
        // Reference members, so the structured bindings taken from a Named are aliases of the
        // result's lists and not copies. They stay usable when a step adds or removes elements.
        ElementList &walls, &columns, &doors, &windows, &floors, &instances;
    };
    Named named() {
        return {list(Mvp::Walls),  list(Mvp::Columns), list(Mvp::Doors),
                list(Mvp::Windows), list(Mvp::Floors),  list(Mvp::Instances)};
    }
    std::array<ElementList*, 2> floors_instances() { return {at(Mvp::Floors), at(Mvp::Instances)}; }
    // For lists named at the call. The namespace must be spelled out, since a plain run would find
    // the member function run() above.
    void step(const Attach& attach, std::initializer_list<ElementList*> lists) {
        partition_schema_mvp::run(attach, context_, lists);
    }
    // For the arrays built by products() and its siblings, passed on as a view.
    void step(const Attach& attach, Lists lists) { attach(context_, lists); }

    // Reports section n, unless the run is cancelled.
    bool section(std::uint64_t n) {
        // Cancellation is tested nowhere else in this class, so a step that has begun is not
        // interrupted from here. Testing before reporting keeps a cancelled run from announcing a
        // section it will not do.
        if (control_.cancelled()) return false;
        file_.report_recovery_section(n);
        return true;
    }

    // Sections 2 to 6, which build the lists. Its errors are either failed reads or a
    // cancellation.
    std::expected<void, Error> elements();
    std::expected<void, Error> attached();
    // The parts of attached(), in order; each is false when the run is cancelled.
    bool attach_levels_and_hosts();
    bool attach_instance_fields();
    bool attach_type_fields();
    bool attach_layers_and_names();
    bool attach_materials();
    bool attach_openings_and_flags();
    std::expected<void, Error> walls_columns_openings();
    std::expected<void, Error> floors();

    RevitFile& file_;
    const std::uint32_t release_;
    const WalkerControl& control_;
    const RecoverySteps& steps_;
    Mvp& mvp_;
    // Must stay declared before context_: members are constructed in declaration order, and
    // context_ is built from this one.
    WallReads wall_reads_;
    StepContext context_;
    // Set at the start of section 2 and then handed to the readers of walls, columns, openings,
    // floors, rooms, areas and instances.
    std::set<std::uint32_t> level_ids_;
    // Set in section 5. It stays empty if the levels cannot be recovered, and section 9 then has
    // no elevations to work with.
    std::vector<PartitionLevel> levels_;
};

// Section 2. Walls come before columns and openings, because the column step receives the selected
// wall records and the opening reader receives the wall ids.
std::expected<void, Error> Sections::walls_columns_openings() {
    level_ids_ = levels::level_element_ids(file_, release_);
    std::vector<PartitionElementRecord> wall_records, column_records;
    // Outside releases 2024 to 2027, or with no declared ids, both record vectors stay empty. The
    // code below still runs: walls become an empty list, while the column step and the opening
    // readers are called as usual.
    if (wide_records(release_)) {
        if (const auto declared = declared_ids_of(file_); !declared.empty()) {
            const std::int64_t wanted[] = {kColumns, kWalls};
            // One scan fetches both categories, and the records are split by category afterwards.
            auto scanned = partition_element_records::scan_category_records_multi(file_, release_, wanted, declared);
            if (!scanned) return std::unexpected(std::move(scanned.error()));
            auto kept = records::without_non_primary_options(file_, release_, std::move(*scanned));
            // The scan was limited to two categories, so whatever is not a column goes to the
            // walls. A third wanted category would need its own branch here.
            for (auto& r : kept) (r.category == kColumns ? column_records : wall_records).push_back(std::move(r));
        }
    }
    // Kept as records next to the decoded walls, since the trims and the column step both need
    // them.
    const auto selected_walls = selected_values(records::select_instance_records(wall_records));
    ElementList walls;
    for (const auto& r : selected_walls) walls.push_back(element_record_decoded(r, "Wall", &level_ids_));
    // At this point walls[i] was decoded from selected_walls[i]. The trims have to be applied
    // before the list is moved into the result on the next line.
    steps_.wall_join_trims(selected_walls, walls);
    list(Mvp::Walls) = std::move(walls);

    list(Mvp::Columns) = steps_.column_instances(column_records, level_ids_, selected_walls);
    // Uses the raw column records, because the type symbols it looks for are found there.
    note_column_sections(file_, column_records, list(Mvp::Columns));

    // Taken from the stored walls, so an opening is matched against walls that were really
    // recovered. The same set serves doors and windows.
    const auto hosts = ids_of(list(Mvp::Walls));
    auto doors = records::openings_from_partition_category_records(file_, static_cast<std::int32_t>(release_), kDoors, "Door",
                                                                   hosts, &level_ids_);
    if (!doors) return std::unexpected(std::move(doors.error()));
    list(Mvp::Doors) = std::move(*doors);
    auto windows = records::openings_from_partition_category_records(file_, static_cast<std::int32_t>(release_), kWindows,
                                                                     "Window", hosts, &level_ids_);
    // Doors are already stored by now and remain in the result when the windows fail.
    if (!windows) return std::unexpected(std::move(windows.error()));
    list(Mvp::Windows) = std::move(*windows);
    return {};
}

// Section 3. Reads floors, pads and sketch lines in one scan, then adds the plan profiles from the
// sketch step to the slabs they belong to. On an early return the floor list is left as it was.
std::expected<void, Error> Sections::floors() {
    if (!wide_records(release_)) return {};
    const auto declared = declared_ids_of(file_);
    if (declared.empty()) return {};
    const std::int64_t wanted[] = {kFloors, kPads, kSketchLines};
    auto scanned = partition_element_records::scan_category_records_multi(file_, release_, wanted, declared);
    if (!scanned) return std::unexpected(std::move(scanned.error()));
    const auto kept = records::without_non_primary_options(file_, release_, std::move(*scanned));
    std::vector<PartitionElementRecord> sketch_lines, slabs;
    // Records are copied rather than moved, because the sketch step below still needs kept in
    // full.
    for (const auto& r : kept) {
        if (r.category == kSketchLines) sketch_lines.push_back(r);
        else slabs.push_back(r);
    }
    // Plan box by element id: the first two coordinates of the lower corner, then of the upper.
    // Corners (0, 0, -1) and (10, 8, 0) give {0, 0, 10, 8}; the third coordinate is dropped.
    std::map<std::uint32_t, std::array<double, 4>> plan_boxes;
    for (const auto& [id, r] : records::select_instance_records(slabs))
        plan_boxes[id] = {r.lower_corner[0], r.lower_corner[1], r.upper_corner[0], r.upper_corner[1]};
    const auto profiles = steps_.sketch_plan_profiles(file_, release_, kept, plan_boxes, sketch_lines);
    ElementList out;
    // The category decides the class name, so each is decoded in its own pass. The resulting list
    // has the floors first and the pads after them.
    for (const auto& [category, cls] : {std::pair{kFloors, "Floor"}, std::pair{kPads, "BuildingPad"}}) {
        std::vector<PartitionElementRecord> of_category;
        for (const auto& r : slabs)
            if (r.category == category) of_category.push_back(r);
        // Profile fields are appended behind the fields the element already has. A slab without an
        // id or without a profile is still kept, just without those fields.
        for (auto& e : records::instances_from_records(std::move(of_category), cls, &level_ids_)) {
            if (e.id)
                if (const auto it = profiles.find(*e.id); it != profiles.end())
                    for (const auto& f : it->second) e.fields.push_back(f);
            out.push_back(std::move(e));
        }
    }
    list(Mvp::Floors) = std::move(out);
    return {};
}

std::expected<void, Error> Sections::elements() {
    auto cancelled = [] { return std::unexpected(Error::cancelled()); };
    if (!section(2)) return cancelled();
    if (auto r = walls_columns_openings(); !r) return r;
    if (!section(3)) return cancelled();
    if (auto r = floors(); !r) return r;

    if (!section(4)) return cancelled();
    auto rooms = steps_.rooms(file_, release_, &level_ids_);
    if (!rooms) return std::unexpected(std::move(rooms.error()));
    // Stored before the two steps that follow, since they edit the list inside the result.
    list(Mvp::Rooms) = std::move(*rooms);
    step(steps_.attach_room_outlines, {at(Mvp::Rooms)});
    step(steps_.attach_room_heights, {at(Mvp::Rooms)});

    if (!section(5)) return cancelled();
    // A failure here is tolerated: levels_ stays empty and the run goes on, unlike a failure of
    // rooms or instances.
    if (auto found = recover_partition_levels(file_, release_)) levels_ = std::move(*found);
    // A local whose address is passed on, so the pointer is valid no longer than this function
    // runs.
    const partition_area_records::AreaServices areas{steps_.area_regions};
    list(Mvp::Areas) = partition_area_records::areas_from_partition_chain_records(file_, release_, level_ids_, levels_, &areas);

    if (!section(6)) return cancelled();
    auto instances = records::product_instances_from_partition_records(file_, release_, &level_ids_);
    if (!instances) return std::unexpected(std::move(instances.error()));
    list(Mvp::Instances) = std::move(*instances);
    return {};
}

// Sections 7 to 12: slab cuts, levels, wholes, curtain walls and opening hosts.
bool Sections::attach_levels_and_hosts() {
    using namespace field_steps;
    auto [walls, columns, doors, windows, floors, instances] = named();
    if (!section(7)) return false;
    step(steps_.attach_slab_uncut, floors_instances());
    if (!section(8)) return false;
    // Limited to release 2024, though section 8 is reported for other releases too. Section 62 has
    // a similar release test for 2025 to 2027.
    if (release_ == 2024) attach_sloped_floor_quantities(steps_, floors_instances());
    if (!section(9)) return false;
    {
        // Elevations by level id; if an id occurs twice in levels_, the later level's elevation
        // stands. The four passes below share this table and the same lists, so keep their order
        // when changing one of them.
        levels::LevelElevations elevations;
        for (const auto& level : levels_) elevations[level.element_id] = level.elevation;
        const auto targets = level_targets();
        levels::resolve_base_constraint_levels(release_, elevations, targets);
        levels::resolve_base_at_level(elevations, targets);
        levels::resolve_hosted_levels(file_, elevations, targets);
        levels::resolve_remaining_levels(elevations, targets);
    }
    if (!section(10)) return false;
    step(steps_.attach_aggregate_wholes, {&instances});
    if (!section(11)) return false;
    step(steps_.attach_curtain_walls, {&walls, &instances, &doors, &windows});
    if (!section(12)) return false;
    // Doors and windows are bound in separate calls against the same walls, after the curtain wall
    // step has had its turn at these lists.
    records::bind_opening_hosts(walls, doors);
    records::bind_opening_hosts(walls, windows);
    return true;
}

// Sections 13 to 29: bodies of stairs, framing, MEP curves and roofs, axes, symbols, names and phases.
bool Sections::attach_instance_fields() {
    using namespace field_steps;
    auto [walls, columns, doors, windows, floors, instances] = named();
    // Sections 13 to 22: stairs, framing, MEP curves, roofs and shafts.
    constexpr std::pair<std::uint64_t, Attach RecoverySteps::*> kInstanceSteps[] = {
        {13, &RecoverySteps::attach_stair_dimensions}, {14, &RecoverySteps::attach_stair_run_bodies}, {14, &RecoverySteps::attach_stair_nosing_lengths},
        {15, &RecoverySteps::attach_spiral_run_bodies}, {16, &RecoverySteps::attach_landing_slabs},   {17, &RecoverySteps::attach_beam_rotations},
        {18, &RecoverySteps::attach_beam_axes},         {19, &RecoverySteps::attach_pipe_axes},       {20, &RecoverySteps::attach_connector_pairs},
        {21, &RecoverySteps::attach_roof_profiles},
    };
    // Starts one below the first number in the table, so 13 is reported. Section 14 has two
    // entries: the first sets reported to 14, and the second finds it equal and runs without
    // another report or cancellation test.
    std::uint64_t reported = 12;
    for (const auto& [n, member] : kInstanceSteps) {
        if (n != reported && !section(reported = n)) return false;
        step(steps_.*member, {&instances});
    }
    if (!section(22)) return false;
    step(steps_.attach_shaft_voids, floors_instances());

    if (!section(23)) return false;
    // If the schema classes are not available, the class names are skipped and the run continues
    // with section 24.
    if (auto schema = file_.memoised_schema_classes()) attach_schema_class_names(**schema, level_targets());
    if (!section(24)) return false;
    step(steps_.attach_instance_axes, {&doors, &windows, &instances});
    if (!section(25)) return false;
    step(steps_.attach_curtain_axes, {&instances});
    if (!section(26)) return false;
    step(steps_.attach_opening_facings, {&doors, &windows});
    if (!section(27)) return false;
    step(steps_.attach_original_symbols, {&doors, &windows, &columns, &instances});
    if (!section(28)) return false;
    attach_type_and_family_names(file_, *partition_names::memoised_element_names(file_), products());
    if (!section(29)) return false;
    step(steps_.attach_phases_created, products());
    return true;
}

// Sections 30 to 45: MEP fields, serial numbers, systems and type names.
bool Sections::attach_type_fields() {
    using namespace field_steps;
    auto [walls, columns, doors, windows, floors, instances] = named();
    constexpr std::pair<std::uint64_t, Attach RecoverySteps::*> kMepSteps[] = {
        {30, &RecoverySteps::attach_pipe_type_names}, {31, &RecoverySteps::attach_native_ducts},           {32, &RecoverySteps::attach_curve_fields},
        {33, &RecoverySteps::attach_duct_end_keys},   {34, &RecoverySteps::attach_fitting_nominal_diameters},
    };
    for (const auto& [n, member] : kMepSteps) {
        if (!section(n)) return false;
        step(steps_.*member, {&instances});
    }
    if (!section(35)) return false;
    step(steps_.attach_serial_numbers, products());
    if (!section(36)) return false;
    step(steps_.attach_mep_systems, products());
    if (!section(37)) return false;
    {
        std::array<ElementList*, 3> group{&walls, &floors, &instances};
        // Pointers into the three lists, so none of those lists may be resized until the fields
        // are copied back.
        auto untyped = without_type_name(group);
        // The step is given the untyped elements as one list of their own
        // and its fields are copied back.
        ElementList gathered;
        for (auto* e : untyped) gathered.push_back(*e);
        step(steps_.attach_system_type_names, {&gathered});
        // Results return by position, so the step must keep the order of the elements it was
        // given. The double bound protects against a list that comes back shorter.
        for (std::size_t k = 0; k < untyped.size() && k < gathered.size(); ++k) *untyped[k] = std::move(gathered[k]);
    }
    constexpr std::pair<std::uint64_t, Attach RecoverySteps::*> kRailingSteps[] = {
        {38, &RecoverySteps::attach_railing_heights}, {39, &RecoverySteps::attach_railing_lengths}};
    for (const auto& [n, member] : kRailingSteps) {
        if (!section(n)) return false;
        step(steps_.*member, {&instances});
    }
    if (!section(40)) return false;
    step(steps_.attach_type_functions, products());
    if (!section(41)) return false;
    {
        // Indices of the panels without a type name, parallel to gathered. If instances 3 and 7
        // qualify, they become gathered[0] and gathered[1] and go back to places 3 and 7. The step
        // sees those panels alone.
        std::vector<std::size_t> picked;
        ElementList gathered;
        for (std::size_t k = 0; k < instances.size(); ++k)
            if (instances[k].class_name == "CurtainWallPanel" &&
                !has_field(instances[k].fields, field_names::type_name)) {
                picked.push_back(k);
                gathered.push_back(instances[k]);
            }
        step(steps_.attach_panel_wall_types, {&gathered});
        for (std::size_t k = 0; k < picked.size() && k < gathered.size(); ++k) instances[picked[k]] = std::move(gathered[k]);
    }
    constexpr std::pair<std::uint64_t, Attach RecoverySteps::*> kTypeSteps[] = {
        {42, &RecoverySteps::attach_model_text_types}, {43, &RecoverySteps::attach_wall_sweep_types}, {44, &RecoverySteps::attach_native_type_names},
        {45, &RecoverySteps::attach_mullion_plain_hosts}};
    for (const auto& [n, member] : kTypeSteps) {
        if (!section(n)) return false;
        step(steps_.*member, {&instances});
    }
    return true;
}

// Sections 46 to 64: layers, roofs, family and stair names, overrides and removals.
bool Sections::attach_layers_and_names() {
    using namespace field_steps;
    // Several steps in this part take the instance list as a whole and may change its length, so
    // hold no index or element pointer from one section to the next.
    auto [walls, columns, doors, windows, floors, instances] = named();
    if (!section(46)) return false;
    step(steps_.attach_wall_layers, {&walls});
    if (!section(47)) return false;
    step(steps_.attach_wall_profile_openings, {&walls});
    if (!section(48)) return false;
    step(steps_.attach_roof_slopes, {&instances});
    if (!section(49)) return false;
    step(steps_.attach_extrusion_roofs, {&instances});
    if (!section(50)) return false;
    step(steps_.attach_slab_layers, floors_instances());
    if (!section(51)) return false;
    step(steps_.attach_system_family_names, {&walls, &floors, &instances});
    if (!section(52)) return false;
    step(steps_.attach_stair_names, {&instances});
    step(steps_.attach_native_stair_names, {&instances});
    if (!section(53)) return false;
    step(steps_.attach_stair_run_shapes, {&instances});
    if (!section(54)) return false;
    step(steps_.attach_ifc_export_overrides, products());
    if (!section(55)) return false;
    step(steps_.without_bodiless_family_spaces, {&instances});
    if (!section(56)) return false;
    without_empty_system_panels(instances);
    if (!section(57)) return false;
    step(steps_.without_host_panels, {&instances});
    if (!section(58)) return false;
    step(steps_.without_invisible_plumbing_fixture_types, {&instances});
    if (!section(59)) return false;
    mark_curtain_panel_walls(instances);
    if (!section(60)) return false;
    // Both steps get the same two lists, with the bottoms applied before the cut bodies. Other
    // releases report section 60 and do nothing in it.
    if (release_ == 2024) {
        std::array<ElementList*, 2> group{&columns, &instances};
        step(steps_.apply_column_node_bottoms, group);
        step(steps_.apply_column_cut_bodies, group);
    }
    if (!section(61)) return false;
    // Without a result the section adds nothing and the run continues.
    if (auto parameters = steps_.type_text_parameters(file_, release_)) attach_type_text_parameters(*parameters, products());
    if (!section(62)) return false;
    if (release_ >= 2025 && release_ <= 2027) attach_roof_wall_top_cuts(floors_instances());
    if (!section(63)) return false;
    step(steps_.attach_saved_fire_ratings, {&doors, &windows});
    if (!section(64)) return false;
    levels::attach_level_parameters(file_, release_, products());
    return true;
}

// Sections 65 to 70: the materials of types, joins and content.
bool Sections::attach_materials() {
    using namespace field_steps;
    auto [walls, columns, doors, windows, floors, instances] = named();
    if (!section(65)) return false;
    attach_type_materials(steps_, context_, products(), doors, windows, columns, instances);
    if (!section(66)) return false;
    // Declared outside a block because three sections use it: 66 fills it, 67 receives it as a
    // pointer and 68 reads it. Column ids are gathered from the instances as well as from the
    // column list.
    std::optional<ColumnJoins> joins;
    if (auto found = steps_.column_joins(file_, column_ids({&columns, &instances}))) joins = std::move(*found);
    if (!section(67)) return false;
    // Runs with or without joins; a null pointer tells it there are none. Section 68, by contrast,
    // does its work only when joins were found.
    attach_unset_type_materials(steps_, context_, products(), joins ? &*joins : nullptr, columns, walls, instances);
    if (!section(68)) return false;
    if (joins) attach_column_join_fields(*joins, release_, columns, instances);
    if (!section(69)) return false;
    step(steps_.attach_curtain_materials, {&instances});
    if (!section(70)) return false;
    step(steps_.attach_rendered_content_materials, {&instances});
    return true;
}

// Sections 71 to 86: opening sizes and placements, sections and the boolean flags.
bool Sections::attach_openings_and_flags() {
    using namespace field_steps;
    auto [walls, columns, doors, windows, floors, instances] = named();
    if (!section(71)) return false;
    step(steps_.attach_window_openings, {&windows});
    if (!section(72)) return false;
    step(steps_.attach_door_openings, {&doors});
    if (!section(73)) return false;
    step(steps_.attach_door_sizes, {&doors});
    if (!section(74)) return false;
    {
        // The context carries raw pointers to these two sets, which live until the end of this
        // block. They are therefore set just before the step that needs them and cleared right
        // after it, so later steps see null instead of a dangling pointer.
        const auto all = ids_of(walls);
        const auto plain = ids_of(walls, true);
        context_.wall_ids = &all;
        context_.plain_wall_ids = &plain;
        step(steps_.attach_cut_loop_sizes, {&doors, &windows});
        context_.wall_ids = nullptr;
        context_.plain_wall_ids = nullptr;
    }
    if (!section(75)) return false;
    step(steps_.attach_opening_placement_axes, {&walls, &doors, &windows});
    if (!section(76)) return false;
    step(steps_.attach_opening_placement_origins, {&doors});
    if (!section(77)) return false;
    step(steps_.attach_beam_sections, {&instances});
    if (!section(78)) return false;
    step(steps_.attach_column_sections, {&columns, &instances});
    if (!section(79)) return false;
    step(steps_.attach_wall_type_functions, {&walls, &instances});
    if (!section(80)) return false;
    step(steps_.attach_is_external, with_spaces());
    if (!section(81)) return false;
    step(steps_.attach_curtain_member_is_external, {&walls, &instances});
    if (!section(82)) return false;
    step(steps_.attach_named_parameters, with_spaces());
    if (!section(83)) return false;
    step(steps_.attach_load_bearing, {&columns, &instances});
    if (!section(84)) return false;
    step(steps_.attach_wall_load_bearing, {&walls, &instances});
    if (!section(85)) return false;
    step(steps_.attach_structural_load_bearing, floors_instances());
    // No work follows this report, yet a cancellation noticed here still makes the whole run end
    // as cancelled.
    if (!section(86)) return false;
    return true;
}

// The chain of || stops at the first part that returns false, which keeps the sections in order.
// The parts return false for cancellation alone, so that is the one error to report here.
std::expected<void, Error> Sections::attached() {
    if (!attach_levels_and_hosts() || !attach_instance_fields() || !attach_type_fields() || !attach_layers_and_names() ||
        !attach_materials() || !attach_openings_and_flags())
        return std::unexpected(Error::cancelled());
    return {};
}

}  // namespace

// Entry point. The Sections object lives for this call only, while the recovered lists stay in
// mvp, including those already stored when an error is returned.
std::expected<void, rvt::error::Error> recover_numbered_sections(RevitFile& file, std::uint32_t release,
                                                                 const WalkerControl& control, const RecoverySteps& steps,
                                                                 PartitionSchemaMvp& mvp) {
    return Sections(file, release, control, steps, mvp).run();
}

}  // namespace rvt::research::partition_schema_mvp
