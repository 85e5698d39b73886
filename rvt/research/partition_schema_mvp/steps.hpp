#pragma once
// The steps of the other recoveries (walls, floors and rooms, stairs, MEP,
// framing and openings, types, materials and parameters) that the recovery
// driver calls in its numbered sections, and the services whose results it
// keeps. The driver holds them in one table, made of a table per area,
// whose members it calls by name; every member is a Step, so a table that
// leaves one out does not compile and none of them can be empty. Tests
// replace members of a copy of the standard table.

#include <array>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/error.hpp"
#include "rvt/research/native_graph_reads.hpp"
#include "rvt/research/native_walls.hpp"
#include "rvt/research/partition_levels.hpp"
#include "rvt/research/partition_area_bodies.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_name_candidates.hpp"
#include "rvt/research/partition_schema_mvp/levels_32.hpp"
#include "rvt/research/partition_schema_mvp/parameters_32.hpp"
#include "rvt/research/partition_schema_mvp/records_2023.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/step.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_schema_mvp {

using partition_element_records::PartitionElementRecord;
using ElementList = std::vector<DecodedElement>;
// The lists a step is given, in the order its section names them.
using Lists = std::span<ElementList* const>;
using ReferenceMap = std::map<std::uint32_t, std::vector<std::uint64_t>>;
using NameCandidates = std::set<std::pair<partition_name_candidates::NameBucket, std::string>>;

// The object-graph reads of walls that the wall, curtain and wall-type steps
// of one run share; the wall readers keep what they read here.
using WallReads = native_walls::WallReads;

// What every step of a run is given besides its lists.
struct StepContext {
    RevitFile& file;
    std::uint32_t release = 0;
    WallReads& wall_reads;
    // The first reference lists of the 2008 to 2023 records (none on the
    // path of later releases).
    const ReferenceMap* references = nullptr;
    // The first reference lists of their sketch-line records (the same path).
    const ReferenceMap* sketch_lines = nullptr;
    // ... and of their floor, roof and ceiling openings (the same path).
    const ReferenceMap* slab_openings = nullptr;
    // ... and their shaft openings (the same path).
    const records_2023::ShaftRecords* shafts = nullptr;
    // The ids of all walls and of the walls that are not curtain walls, for
    // the cut-loop sizes of openings.
    const std::set<std::uint32_t>* wall_ids = nullptr;
    const std::set<std::uint32_t>* plain_wall_ids = nullptr;
};

// An attach or removal step: the lists its section names, in that order.
using Attach = Step<void(StepContext&, Lists)>;
// Runs an attach step on the lists given.
inline void run(const Attach& step, StepContext& context, std::initializer_list<ElementList*> lists) {
    step(context, Lists(lists.begin(), lists.size()));
}

// Which columns cut or join which elements.
struct ColumnJoins {
    std::set<std::uint64_t> unjoined;
    std::map<std::uint64_t, std::set<std::uint64_t>> cut_partners;
    std::map<std::uint64_t, std::set<std::uint64_t>> clean_partners;
    // Column -> the walls it is joined to, in the order of the join steps.
    std::map<std::uint64_t, std::vector<std::uint64_t>> joined_in_order;
};

using MaterialNames = std::map<std::uint32_t, std::vector<std::string>>;  // type or element id → names
template <typename T>
using Result = std::expected<T, rvt::error::Error>;

// The record walk over the native object graphs that the wall reads of a
// run share.
using NativeWalk = Step<std::expected<native_document::Summary, rvt::error::Error>(
    RevitFile&, const native_document::Options&, const native_document::Visitor&)>;

// Layers, walls and curtain walls.
struct WallSteps {
    Attach attach_slab_layers, attach_wall_layers, attach_wall_load_bearing, attach_curtain_walls, attach_curtain_axes,
        attach_curtain_member_is_external, attach_mullion_plain_hosts, without_host_panels, attach_wall_profile_openings,
        attach_wall_type_functions;
    NativeWalk native_walk;
    // Section 2: the join trims of the walls, applied to the walls built
    // from the selected records (the same order).
    Step<void(std::span<const PartitionElementRecord>, ElementList&)> wall_join_trims;
    // On 2023 files the curtain-wall type of each wall whose wall type is one.
    Step<std::map<std::uint32_t, records_2023::CurtainWallType>(RevitFile&, WallReads&, const std::set<std::uint64_t>&)>
        curtain_wall_types_2023;
};

// Floors, slabs and roofs.
struct SlabSteps {
    Attach attach_slab_uncut, attach_shaft_voids, attach_roof_profiles, attach_footprint_sketches_32,
        attach_slab_openings_32, attach_roof_slopes, attach_extrusion_roofs;
    // Section 3: the plan profile fields of floors and pads by element id,
    // from the sketches of the filtered floor, pad and sketch-line records.
    Step<std::map<std::uint32_t, Fields>(RevitFile&, std::uint32_t, std::span<const PartitionElementRecord>,
                                         const std::map<std::uint32_t, std::array<double, 4>>&,
                                         std::span<const PartitionElementRecord>)>
        sketch_plan_profiles;
    // Section 8: whether a slab's fields describe its top plane.
    Step<bool(const Fields&)> has_slab_top_plane;
};

// Doors, windows and openings.
struct OpeningSteps {
    Attach attach_original_symbols, attach_window_openings, attach_door_openings, attach_door_sizes,
        attach_instance_axes, attach_opening_facings, attach_cut_loop_openings_32, attach_cut_loop_sizes,
        attach_opening_placement_axes, attach_opening_placement_origins;
    // The 2008 to 2023 sequence: the types of doors and windows from their
    // native records (by element id, for the wanted ids).
    Step<std::map<std::uint32_t, records_2023::NativeType>(RevitFile&, const std::set<std::uint32_t>&)> native_types;
    // The native hosts of doors and windows (opening id → host id).
    Step<Result<std::map<std::uint32_t, std::uint64_t>>(RevitFile&, const std::set<std::uint32_t>&)> instance_hosts;
};

// Columns and beams.
struct FramingSteps {
    Attach attach_beam_rotations, attach_beam_sections, apply_column_node_bottoms, apply_column_cut_bodies,
        attach_column_sections, attach_beam_axes;
    // Section 2: the columns built from the column records beside the
    // selected walls.
    Step<ElementList(std::vector<PartitionElementRecord>, const std::set<std::uint32_t>&,
                     std::span<const PartitionElementRecord>)>
        column_instances;
    // Section 66: the joins of the columns.
    Step<Result<ColumnJoins>(RevitFile&, const std::set<std::uint64_t>&)> column_joins;
};

// Stairs, landings and railings.
struct StairSteps {
    Attach attach_aggregate_wholes, attach_stair_dimensions, attach_stair_run_bodies, attach_stair_nosing_lengths,
        attach_spiral_run_bodies, attach_landing_slabs, attach_stair_names, attach_native_stair_names,
        attach_railing_heights, attach_railing_lengths, attach_stair_run_shapes;
};

// Ducts, pipes and systems.
struct MepSteps {
    Attach attach_native_ducts, attach_native_pipes, attach_pipe_axes, attach_pipe_type_names, attach_curve_fields,
        attach_duct_end_keys, attach_fitting_nominal_diameters, attach_connector_pairs, attach_mep_systems;
};

// Levels, rooms and areas.
struct RoomSteps {
    Attach attach_room_outlines, attach_room_heights;
    // The level parameter walks.
    levels::LevelWalks level_walks;
    // Section 5 (and step 3 of the 2008 to 2023 sequence): the regions of
    // Revit's own area plan by Area id.
    Step<partition_area_bodies::AreaRegions(RevitFile&, const std::set<std::uint64_t>&)> area_regions;
    // Section 4: the rooms of the partition records.
    Step<Result<ElementList>(RevitFile&, std::uint32_t, const std::set<std::uint32_t>*)> rooms;
};

// Family names, types, type functions, IsExternal and load bearing, names,
// phases, serial numbers, parameters and removals.
struct TypeSteps {
    Attach attach_system_family_names, attach_type_functions, attach_is_external, attach_load_bearing,
        attach_structural_load_bearing;
    Attach attach_ifc_export_overrides, attach_system_type_names, attach_model_text_types, attach_wall_sweep_types,
        attach_panel_wall_types, attach_serial_numbers, attach_phases_created, attach_named_parameters,
        attach_saved_fire_ratings, attach_native_type_names, without_bodiless_family_spaces,
        without_invisible_plumbing_fixture_types;
    // The named parameters of the 32-bit layouts: the stored parameter
    // values of the file's elements, the standard property sets they are
    // named after, and IsExternal from an element's fields.
    Step<Result<std::map<std::uint32_t, std::vector<parameters::NamedValue>>>(RevitFile&, const std::set<std::uint32_t>&)>
        property_values;
    Step<std::optional<std::uint8_t>(std::string_view set, std::string_view property)> standard_property;
    Step<std::vector<std::string>()> standard_sets;
    Step<std::optional<bool>(const DecodedElement&, bool)> calculated_is_external;
    // The phase each element was created in.
    Step<std::map<std::uint32_t, std::string>(RevitFile&)> phases_created;
    // Section 61: per type id its text parameters by name.
    Step<Result<std::map<std::uint32_t, std::map<std::string, std::string>>>(RevitFile&, std::uint32_t)>
        type_text_parameters;
};

// Materials of curtain parts, of rendered content, of the project and of
// types and instances.
struct MaterialSteps {
    Attach attach_curtain_materials, attach_rendered_content_materials;
    // Materials of section 0: the material names of the element table's
    // declared ids (2024 to 2027: of the Material objects; earlier
    // releases: the ids and names of the 32-bit Material records), then the
    // Material elements of the ids with their appearances, or, when a scan
    // fails, the Material elements of the name candidates.
    using MaterialScan =
        Step<Result<std::map<std::uint32_t, std::string>>(RevitFile&, std::uint32_t, const std::set<std::uint32_t>&)>;
    MaterialScan material_names;
    MaterialScan materials_32;
    Step<Result<ElementList>(RevitFile&, std::uint32_t, const std::set<std::uint32_t>& declared,
                             const std::set<std::uint32_t>& ids, const std::map<std::uint32_t, std::string>& names)>
        materials_from_records;
    Step<ElementList(const NameCandidates&)> materials_from_names;
    // The type materials of the 32-bit layouts.
    Step<MaterialNames(RevitFile&, std::uint32_t)> type_material_names_32;
    // Sections 65 and 67: the material names of types, corrected in place by
    // the refinement, which of them are read per instance and which door and
    // window types were dropped from them, the per-instance material names,
    // the types without a set material and the materials the steps take
    // from joins.
    Step<MaterialNames(RevitFile&, std::uint32_t)> type_material_names;
    Step<std::pair<std::set<std::uint32_t>, std::set<std::uint32_t>>(RevitFile&, std::uint32_t, MaterialNames&, Lists)>
        refine_type_materials;
    Step<void(const MaterialNames&, ElementList&)> attach_type_materials;
    Step<MaterialNames(RevitFile&, std::uint32_t, const std::set<std::uint32_t>&, Lists)>
        instance_parameter_material_names;
    Step<std::set<std::uint32_t>(RevitFile&, std::uint32_t)> unset_material_types;
    Step<void(RevitFile&, const ColumnJoins*, ElementList& columns, ElementList& walls)> first_join_materials;
    Step<void(ElementList& columns, ElementList& walls)> joined_wall_materials;
};

// The whole table: one part per area, each a table of its own.
struct RecoverySteps : WallSteps, SlabSteps, OpeningSteps, FramingSteps, StairSteps, MepSteps, RoomSteps, TypeSteps,
                       MaterialSteps {};

// The steps the driver runs by default: every member filled with the
// readers of this library.
const RecoverySteps& standard_steps();

}  // namespace rvt::research::partition_schema_mvp
