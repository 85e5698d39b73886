#pragma once
// The steps of the other recoveries (walls, floors and rooms, stairs, MEP,
// framing and openings, types, materials and parameters) that the recovery
// driver calls in its numbered sections. The driver holds them in one
// table: an attach step is looked up by its name and does nothing while no
// recovery provides it; a service that builds what the driver keeps gives
// an empty result until it is provided.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/error.hpp"
#include "rvt/research/native_walls.hpp"
#include "rvt/research/partition_levels.hpp"
#include "rvt/research/partition_area_bodies.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/research/partition_name_candidates.hpp"
#include "rvt/research/partition_schema_mvp/levels_32.hpp"
#include "rvt/research/partition_schema_mvp/parameters_32.hpp"
#include "rvt/research/partition_schema_mvp/records_2023.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"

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

using Attach = std::function<void(StepContext&, Lists)>;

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

struct RecoverySteps {
    // Attach and removal steps by name.
    std::map<std::string, Attach, std::less<>> attach;

    // Materials of section 0: the material names of the element table's
    // declared ids (2024 to 2027: of the Material objects; earlier
    // releases: the ids and names of the 32-bit Material records), then the
    // Material elements of the ids with their appearances, or, when a scan
    // fails, the Material elements of the name candidates.
    using MaterialScan =
        std::function<Result<std::map<std::uint32_t, std::string>>(RevitFile&, std::uint32_t, const std::set<std::uint32_t>&)>;
    MaterialScan material_names;
    MaterialScan materials_32;
    std::function<Result<ElementList>(RevitFile&, std::uint32_t, const std::set<std::uint32_t>& declared,
                                      const std::set<std::uint32_t>& ids, const std::map<std::uint32_t, std::string>& names)>
        materials_from_records;
    std::function<ElementList(const NameCandidates&)> materials_from_names;

    // Section 2: the join trims of the walls, applied to the walls built
    // from the selected records (the same order); the columns built from
    // the column records beside the selected walls.
    std::function<void(std::span<const PartitionElementRecord>, ElementList&)> wall_join_trims;
    std::function<ElementList(std::vector<PartitionElementRecord>, const std::set<std::uint32_t>&,
                              std::span<const PartitionElementRecord>)>
        column_instances;
    // Section 3: the plan profile fields of floors and pads by element id,
    // from the sketches of the filtered floor, pad and sketch-line records.
    std::function<std::map<std::uint32_t, Fields>(RevitFile&, std::uint32_t, std::span<const PartitionElementRecord>,
                                                  const std::map<std::uint32_t, std::array<double, 4>>&,
                                                  std::span<const PartitionElementRecord>)>
        sketch_plan_profiles;
    // The 2008 to 2023 sequence: the types of doors and windows from their
    // native records (by element id, for the wanted ids), and on 2023 files
    // the curtain-wall type of each wall whose wall type is one.
    std::function<std::map<std::uint32_t, records_2023::NativeType>(RevitFile&, const std::set<std::uint32_t>&)> native_types;
    std::function<std::map<std::uint32_t, records_2023::CurtainWallType>(RevitFile&, WallReads&, const std::set<std::uint64_t>&)>
        curtain_wall_types_2023;

    // The native hosts of doors and windows (opening id → host id).
    std::function<Result<std::map<std::uint32_t, std::uint64_t>>(RevitFile&, const std::set<std::uint32_t>&)> instance_hosts;
    // The level parameter walks, the type materials of the 32-bit layouts,
    // the type functions of walls (all wall ids, the ids without one), the
    // named parameters and the phase each element was created in.
    levels::LevelWalks level_walks;
    std::function<MaterialNames(RevitFile&, std::uint32_t)> type_material_names_32;
    std::function<Result<std::map<std::uint32_t, std::int64_t>>(RevitFile&, WallReads&, const std::set<std::uint32_t>&,
                                                                const std::set<std::uint32_t>&)>
        wall_type_functions;
    parameters::ParameterServices parameters;
    // The stored parameter values of the file's elements that the named
    // parameters read; bound to the file as the services' property_values.
    std::function<Result<std::map<std::uint32_t, std::vector<parameters::NamedValue>>>(RevitFile&,
                                                                                      const std::set<std::uint32_t>&)>
        property_values;
    std::function<std::map<std::uint32_t, std::string>(RevitFile&)> phases_created;

    // Section 5 (and step 3 of the 2008 to 2023 sequence): what the Area
    // elements take from the other readers.
    partition_area_records::AreaServices areas;
    // Section 4: the rooms of the partition records.
    std::function<Result<ElementList>(RevitFile&, std::uint32_t, const std::set<std::uint32_t>*)> rooms;
    // Section 8: whether a slab's fields describe its top plane.
    std::function<bool(const Fields&)> has_slab_top_plane;
    // Section 61: per type id its text parameters by name.
    std::function<Result<std::map<std::uint32_t, std::map<std::string, std::string>>>(RevitFile&, std::uint32_t)>
        type_text_parameters;
    // Sections 65 and 67: the material names of types, corrected in place by
    // the refinement, which of them are read per instance and which door and
    // window types were dropped from them, the
    // per-instance material names, the types without a set material and the
    // materials the steps take from joins.
    std::function<MaterialNames(RevitFile&, std::uint32_t)> type_material_names;
    std::function<std::pair<std::set<std::uint32_t>, std::set<std::uint32_t>>(RevitFile&, std::uint32_t, MaterialNames&, Lists)>
        refine_type_materials;
    std::function<void(const MaterialNames&, ElementList&)> attach_type_materials;
    std::function<MaterialNames(RevitFile&, std::uint32_t, const std::set<std::uint32_t>&, Lists)>
        instance_parameter_material_names;
    std::function<std::set<std::uint32_t>(RevitFile&, std::uint32_t)> unset_material_types;
    std::function<void(RevitFile&, const ColumnJoins*, ElementList& columns, ElementList& walls)> first_join_materials;
    std::function<void(ElementList& columns, ElementList& walls)> joined_wall_materials;
    // Section 66: the joins of the columns.
    std::function<Result<ColumnJoins>(RevitFile&, const std::set<std::uint64_t>&)> column_joins;

    // Runs the named attach step, when there is one.
    void run(std::string_view name, StepContext& context, std::initializer_list<ElementList*> lists) const;
};

// The steps the driver runs by default: the partition readers of this
// library where they exist, nothing where a recovery is still to come.
const RecoverySteps& standard_steps();

}  // namespace rvt::research::partition_schema_mvp
