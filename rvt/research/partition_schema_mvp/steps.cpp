/*
 * Builds the table of recovery steps: nine groups of callables that adapt the recovery functions
 * to common call shapes. An attach step receives a context and the element lists of one call; it
 * takes the file, the release and any shared reads from the context, picks lists by position and
 * edits their elements in place. The service entries instead take a file and ids, records or names
 * and hand back maps, lists or errors. Callers must therefore pass lists in the order a step
 * expects, and a step given too few lists leaves them unchanged. The table is built once, on the
 * first request, and shared after that, so per-run state has to come in through the arguments.
 */
#include "rvt/research/partition_schema_mvp/steps.hpp"

#include <limits>

#include "rvt/reader.hpp"
#include "rvt/research/native_area_regions.hpp"
#include "rvt/research/partition_area_bodies.hpp"
#include "rvt/research/native_column_joins.hpp"
#include "rvt/research/native_element_parameters.hpp"
#include "rvt/research/native_instance_types.hpp"
#include "rvt/research/native_symbol_cuts.hpp"
#include "rvt/research/partition_schema_mvp/curtain_members.hpp"
#include "rvt/research/partition_schema_mvp/curtain_walls.hpp"
#include "rvt/research/partition_schema_mvp/export_overrides.hpp"
#include "rvt/research/partition_schema_mvp/framing.hpp"
#include "rvt/research/partition_schema_mvp/kind_types.hpp"
#include "rvt/research/partition_schema_mvp/layers.hpp"
#include "rvt/research/partition_schema_mvp/materials.hpp"
#include "rvt/research/partition_schema_mvp/mep.hpp"
#include "rvt/research/partition_schema_mvp/openings.hpp"
#include "rvt/research/partition_schema_mvp/parameter_fields.hpp"
#include "rvt/research/partition_schema_mvp/placement_origins.hpp"
#include "rvt/research/partition_type_materials.hpp"
#include "rvt/research/partition_type_parameters.hpp"
#include "rvt/research/partition_schema_mvp/parameters.hpp"
#include "rvt/research/partition_schema_mvp/type_filters.hpp"
#include "rvt/research/partition_schema_mvp/types.hpp"
#include "rvt/research/partition_materials.hpp"
#include "rvt/research/partition_schema_mvp/wall_joins.hpp"
#include "rvt/research/partition_schema_mvp/wall_profiles.hpp"
#include "rvt/research/partition_schema_mvp/walls.hpp"
#include "rvt/research/system_families.hpp"
#include "rvt/research/partition_schema_mvp/roof_extrusion.hpp"
#include "rvt/research/partition_schema_mvp/sketches_32.hpp"
#include "rvt/research/partition_schema_mvp/roof_steps.hpp"
#include "rvt/research/partition_schema_mvp/rooms.hpp"
#include "rvt/research/partition_schema_mvp/slab_profiles.hpp"
#include "rvt/research/partition_schema_mvp/slab_steps.hpp"
#include "rvt/research/partition_schema_mvp/stair_bodies.hpp"
#include "rvt/research/partition_schema_mvp/stairs.hpp"

namespace rvt::research::partition_schema_mvp {

namespace {

// The elements of the lists, list after list.
std::vector<DecodedElement*> elements_of(Lists lists) {
    // The result points into the caller's lists, so a step that writes through it changes the real
    // elements. The pointers hold only while no list grows, shrinks or is reordered; gather them
    // anew after such a change.
    std::vector<DecodedElement*> out;
    for (auto* list : lists)
        for (auto& e : *list) out.push_back(&e);
    return out;
}

// The walls of the first list and the curtain panel walls of the others.
std::vector<DecodedElement*> walls_and_panel_walls(Lists lists) {
    std::vector<DecodedElement*> out;
    // The index is needed because position decides the rule: list 0 is taken whole, while later
    // lists give only elements of class "CurtainPanelWall". With lists of 3 walls and 5 panels, 2
    // of them panel walls, the result has 5 pointers, the walls first.
    for (std::size_t k = 0; k < lists.size(); ++k)
        for (auto& e : *lists[k])
            if (k == 0 || e.class_name == "CurtainPanelWall") out.push_back(&e);
    return out;
}

// An attach step that works list by list.
template <void (*F)(RevitFile&, std::uint32_t, ElementList&)>
void each_list(StepContext& c, Lists lists) {
    // F is a template argument, so each instantiation is a plain function that a step can be made
    // from directly. The signature must match exactly: default arguments are not part of a
    // function's type, and a function taking a span instead of an ElementList& does not fit
    // either. Such functions are wrapped in a lambda below.
    for (auto* list : lists) F(c.file, c.release, *list);
}

// A stored value as the named parameters take it: its own kind for the
// plain kinds, none for lists and objects.
parameters::NamedValue named_value(const native_element_parameters::ElementParameter& p) {
    // The name and the from_type mark are copied in every case, so a parameter holding a list or
    // an object still appears, with its value left unset.
    parameters::NamedValue out;
    out.name = p.name;
    out.from_type = p.from_type;
    // Each accessor returns a pointer that is null when the value is of another kind, and the
    // tests look at the pointer, not at what it points to. A stored false, 0 or empty text is
    // therefore kept as a value; testing the value itself would turn it into an unset one.
    if (const bool* b = p.value.as_bool()) out.value = *b;
    else if (const std::uint64_t* u = p.value.as_u64()) out.value = *u;
    else if (const std::int64_t* i = p.value.as_i64()) out.value = *i;
    else if (const double* d = p.value.as_double()) out.value = *d;
    else if (const std::string* t = p.value.as_str()) out.value = *t;
    return out;
}

// The stored values of the parameters named like standard properties, in
// the file's own units, per element.
Result<std::map<std::uint32_t, std::vector<parameters::NamedValue>>> stored_property_values(
    RevitFile& file, const std::set<std::uint32_t>& ids) {
    // The reader selects by 64-bit ids, so the 32-bit ids are widened here and narrowed again when
    // the results are collected.
    const std::set<std::uint64_t> selection(ids.begin(), ids.end());
    // The two predicates are passed as functions and applied by the reader: one judges parameter
    // names, the other says which parameters take a value from the type.
    auto read = native_element_parameters::read_property_values(file, selection, parameters::names_a_property,
                                                                parameters::takes_type_value);
    // A failed read goes back as an error and not as an empty map, so the caller can tell it from
    // a file whose elements store none of these values.
    if (!read) return std::unexpected(std::move(read.error()));
    std::map<std::uint32_t, std::vector<parameters::NamedValue>> out;
    for (const auto& [id, values] : read->by_element) {
        // Ids that do not fit 32 bits are skipped before the cast. Without the check, id
        // 4294967297 would wrap to 1 and its values would be added to those of element 1.
        if (id > std::numeric_limits<std::uint32_t>::max()) continue;
        // The entry is made before the values are copied, so an element that was read with no
        // values is present with an empty vector, while an element that was not read is absent.
        auto& named = out[static_cast<std::uint32_t>(id)];
        named.reserve(values.size());
        for (const auto& v : values) named.push_back(named_value(v));
    }
    return out;
}

// The phase each element was created in, by its name, from the file's
// phase filter (2015 to 2023 files).
std::map<std::uint32_t, std::string> created_phases(RevitFile& file) {
    std::map<std::uint32_t, std::string> out;
    const auto filter = file.memoised_phase_filter();
    // A missing filter gives an empty map, so the caller sees no difference between a file without
    // a phase filter and one whose elements have no named phase.
    if (!filter) return out;
    for (const auto& p : filter->element_phases) {
        // The phase is looked up by its id. The iterator is dereferenced only after the next line
        // has ruled out end(), so an element whose phase has no name gets no entry at all, not an
        // empty name.
        const auto name = filter->phase_names.find(p.created);
        if (p.id > std::numeric_limits<std::uint32_t>::max() || name == filter->phase_names.end()) continue;
        // If the filter lists an element twice, the later entry replaces the earlier one.
        out.insert_or_assign(static_cast<std::uint32_t>(p.id), name->second);
    }
    return out;
}

// Layers, walls and curtain walls, and the wall services.
WallSteps wall_steps() {
    // Designated initializers must follow the order in which the members are declared, here and in
    // the other groups, so a new step goes in the same place in both. A step has no default, so
    // leaving one out fails to compile.
    return WallSteps{
        .attach_slab_layers = [](StepContext& c, Lists lists) {
            // Layers are attached over all lists in one call, through pointers to the elements, so
            // the lists' order sets the order in which elements are handled over but not whether
            // they take part.
            layers::attach_slab_layers(c.file, c.release, elements_of(lists));
        },
        .attach_wall_layers = [](StepContext& c, Lists lists) {
            // The emptiness test comes first because lists[0] does not exist in an empty set of
            // lists. The other steps that use a fixed position guard it in the same way, with the
            // highest position they need.
            if (!lists.empty()) walls::attach_wall_layers(c.file, c.release, *lists[0], c.wall_reads);
        },
        .attach_wall_load_bearing = [](StepContext& c, Lists lists) {
            walls::attach_wall_load_bearing(c.file, c.release, walls_and_panel_walls(lists), c.wall_reads);
        },
        .attach_curtain_walls = [](StepContext& c, Lists lists) {
            // Positions 0 to 3 are all used, so with three lists or fewer nothing is attached, not
            // even for the lists that are there.
            if (lists.size() < 4) return;
            // The services bundle what has to be read from the file, so the attach call itself
            // needs no file or release. They are a local that outlives the call below, which
            // matters if they hold references to the context.
            const auto services = curtain::file_services(c.file, c.release, c.references, c.wall_reads);
            curtain::attach_curtain_walls(*lists[0], *lists[1], *lists[2], *lists[3], services);
        },
        .attach_curtain_axes = [](StepContext& c, Lists lists) {
            // Both ends of the range count: 2015 and 2027 files get axes, while 2014 and 2028
            // files pass through unchanged.
            if (!lists.empty() && c.release >= 2015 && c.release <= 2027) curtain::attach_curtain_axes(c.file, c.release, *lists[0]);
        },
        .attach_curtain_member_is_external = [](StepContext&, Lists lists) {
            if (lists.size() >= 2) curtain::attach_curtain_member_is_external(*lists[0], *lists[1]);
        },
        .attach_mullion_plain_hosts = [](StepContext& c, Lists lists) {
            if (!lists.empty()) curtain::attach_mullion_plain_hosts(c.file, *lists[0]);
        },
        .without_host_panels = [](StepContext& c, Lists lists) {
            if (!lists.empty()) curtain::without_host_panels(c.file, c.release, *lists[0], c.wall_reads);
        },
        .attach_wall_profile_openings = [](StepContext& c, Lists lists) {
            if (!lists.empty()) wall_profiles::attach_wall_profile_openings(c.file, c.release, *lists[0]);
        },
        .attach_wall_type_functions = [](StepContext& c, Lists lists) {
            walls::attach_wall_type_functions(c.file, c.release, walls_and_panel_walls(lists), c.wall_reads);
        },
        .native_walk = [](RevitFile& file, const native_document::Options& options, const native_document::Visitor& visit) {
            // extract_graphs() returns the walk as a callable, which is invoked at once with the
            // caller's options and visitor. It is fetched on each call, unlike the walk of the
            // level service, which is fixed when the table is built.
            return native_graph_reads::extract_graphs()(file, options, visit);
        },
        .wall_join_trims = [](std::span<const PartitionElementRecord> records, ElementList& walls) {
            // The trims come from records the caller has already read, so no file is needed, and
            // they are applied to the given walls in place.
            wall_joins::apply_join_trims(records, walls);
        },
        .curtain_wall_types_2023 = [](RevitFile& file, WallReads& reads, const std::set<std::uint64_t>& walls) {
            return walls::curtain_walls_of(file, reads, walls);
        },
    };
}

// Floors, slabs and roofs, their sketches and top planes.
SlabSteps slab_steps() {
    return SlabSteps{
        .attach_slab_uncut = [](StepContext& c, Lists lists) {
            // The slab functions take a list container of their own. It is filled with the same
            // list pointers, so their edits still land in the caller's elements.
            slabs::attach_slab_uncut(c.file, slabs::SlabLists(lists.begin(), lists.end()));
        },
        .attach_shaft_voids = [](StepContext& c, Lists lists) {
            slabs::attach_shaft_voids(c.file, c.release, slabs::SlabLists(lists.begin(), lists.end()));
        },
        .attach_roof_profiles = each_list<roofs::attach_roof_profiles>,
        .attach_footprint_sketches_32 = [](StepContext& c, Lists lists) {
            // The sketch lines and references are optional parts of the context. Both are
            // dereferenced below, so without either one the step does nothing and the elements
            // keep the fields they have.
            if (c.sketch_lines && c.references)
                sketches_32::attach_footprint_sketches_32(c.file, c.release, *c.sketch_lines, *c.references, lists);
        },
        .attach_slab_openings_32 = [](StepContext& c, Lists lists) {
            // All four optional inputs must be present. The openings and shafts travel together as
            // one braced argument, in that order.
            if (c.slab_openings && c.shafts && c.sketch_lines && c.references)
                sketches_32::attach_slab_openings_32(c.file, c.release, {*c.slab_openings, *c.shafts}, *c.sketch_lines,
                                                     *c.references, lists);
        },
        .attach_roof_slopes = each_list<roofs::attach_roof_slopes>,
        .attach_extrusion_roofs = each_list<roofs::attach_extrusion_roofs>,
        .sketch_plan_profiles = [](RevitFile& file, std::uint32_t release, std::span<const PartitionElementRecord>,
                                   const std::map<std::uint32_t, std::array<double, 4>>& boxes,
                                   std::span<const PartitionElementRecord> sketch_lines) {
            std::map<std::uint32_t, Fields> out;
            // Each profile is turned into plain fields, so callers of the service do not depend on
            // the slab profile type. The loop keeps the returned collection alive until it ends.
            for (const auto& [id, profile] : slabs::sketch_plan_profiles(file, release, sketch_lines, boxes, {}, true))
                out.emplace(id, profile.fields());
            return out;
        },
        .has_slab_top_plane = [](const Fields& fields) { return slabs::slab_top_plane_from_fields(fields).has_value(); },
    };
}

// Doors, windows and openings, their native types and hosts.
OpeningSteps opening_steps() {
    return OpeningSteps{
        .attach_original_symbols = [](StepContext& c, Lists lists) {
            openings::attach_original_symbols(c.file, c.release, lists);
        },
        .attach_window_openings = each_list<openings::attach_window_openings>,
        .attach_door_openings = each_list<openings::attach_door_openings>,
        .attach_door_sizes = each_list<openings::attach_door_sizes>,
        .attach_instance_axes = [](StepContext& c, Lists lists) { openings::attach_instance_axes(c.file, c.release, lists); },
        .attach_opening_facings = [](StepContext& c, Lists lists) {
            // The two lists have different roles, and position alone tells them apart, so swapping
            // them would compile and give wrong input. The same holds for the other steps here
            // that take two or three lists.
            if (lists.size() >= 2) openings::attach_opening_facings(c.file, c.release, *lists[0], *lists[1]);
        },
        .attach_cut_loop_openings_32 = [](StepContext& c, Lists lists) {
            if (lists.size() >= 2)
                openings::attach_cut_loop_openings_32(openings::cut_loop_reads(c.file, c.release), c.release, *lists[0],
                                                      *lists[1]);
        },
        .attach_cut_loop_sizes = [](StepContext& c, Lists lists) {
            // Besides both lists this step needs the set of wall ids and the set of plain wall
            // ids. An empty set still lets it run; only a null pointer in the context stops it.
            if (lists.size() >= 2 && c.wall_ids && c.plain_wall_ids)
                openings::attach_cut_loop_sizes(openings::cut_loop_reads(c.file, c.release), c.release, *lists[0], *lists[1],
                                                *c.wall_ids, *c.plain_wall_ids);
        },
        .attach_opening_placement_axes = [](StepContext& c, Lists lists) {
            if (lists.size() >= 3) openings::attach_opening_placement_axes(c.file, c.release, *lists[0], *lists[1], *lists[2]);
        },
        .attach_opening_placement_origins = each_list<placement_origins::attach_opening_placement_origins>,
        .native_types = [](RevitFile& file, const std::set<std::uint32_t>& ids) {
            std::map<std::uint32_t, records_2023::NativeType> out;
            const auto found = native_instance_types::instance_types(file, native_graph_reads::Ids(ids.begin(), ids.end()));
            // A failed read ends as an empty map here, so the caller cannot tell failure from
            // instances without a native type. The host service below passes its error on instead.
            if (!found) return out;
            for (const auto& [id, t] : *found)
                if (id <= 0xFFFFFFFFull)
                    out.emplace(static_cast<std::uint32_t>(id), records_2023::NativeType{t.type_id, t.type_name, t.family_name});
            return out;
        },
        .instance_hosts = [](RevitFile& file,
                             const std::set<std::uint32_t>& ids) -> Result<std::map<std::uint32_t, std::uint64_t>> {
            auto found = native_symbol_cuts::instance_hosts(file, native_graph_reads::Ids(ids.begin(), ids.end()));
            // The error is moved out to the caller. An empty map from this service thus means that
            // the read worked and gave no host for an id that fits.
            if (!found) return std::unexpected(std::move(found.error()));
            std::map<std::uint32_t, std::uint64_t> out;
            // Only the instance id is a 32-bit key and needs the range check. The host id keeps
            // its 64 bits, so it is passed on whatever its size.
            for (const auto& [instance, host] : *found)
                if (instance <= 0xFFFFFFFFull) out.emplace(static_cast<std::uint32_t>(instance), host);
            return out;
        },
    };
}

// Columns and beams, the column records and joins.
FramingSteps framing_steps() {
    return FramingSteps{
        .attach_beam_rotations = [](StepContext& c, Lists lists) {
            for (auto* list : lists) framing::attach_beam_rotations(c.file, c.release, *list);
        },
        .attach_beam_sections = each_list<framing::attach_beam_sections>,
        .apply_column_node_bottoms = [](StepContext& c, Lists lists) {
            if (lists.size() >= 2) framing::apply_column_node_bottoms(c.file, *lists[0], *lists[1]);
        },
        .apply_column_cut_bodies = [](StepContext& c, Lists lists) {
            if (lists.size() >= 2) framing::apply_column_cut_bodies(c.file, *lists[0], *lists[1]);
        },
        .attach_column_sections = [](StepContext& c, Lists lists) {
            if (lists.size() >= 2) framing::attach_column_sections(c.file, c.release, *lists[0], *lists[1]);
        },
        .attach_beam_axes = each_list<framing::attach_beam_axes>,
        .column_instances = framing::column_instances_from_records,
        .column_joins = [](RevitFile& file, const std::set<std::uint64_t>& columns) -> Result<ColumnJoins> {
            auto found = native_column_joins::joins(file, columns);
            if (!found) return std::unexpected(std::move(found.error()));
            // ColumnJoins is filled by position, so these four must stay in the order of its
            // members; where two members share a type, a swap would go unnoticed by the compiler.
            // The result is a local, so its parts are moved and not copied.
            return ColumnJoins{std::move(found->without_clean_pair), std::move(found->cut_pairs),
                               std::move(found->clean_pairs), std::move(found->cut_order)};
        },
    };
}

// Stairs, landings and railings.
StairSteps stair_steps() {
    return StairSteps{
        .attach_aggregate_wholes = [](StepContext& c, Lists lists) {
            for (auto* list : lists) stairs::attach_aggregate_wholes(c.file, *list);
        },
        .attach_stair_dimensions = [](StepContext& c, Lists lists) {
            // Calling through a lambda lets the list convert to a span and lets the default graph
            // walk of the function apply. Neither would work through each_list. The other stair
            // steps that take a span are wrapped for the same reason.
            for (auto* list : lists) stairs::attach_stair_dimensions(c.file, c.release, *list);
        },
        .attach_stair_run_bodies = [](StepContext& c, Lists lists) {
            for (auto* list : lists) stair_bodies::attach_stair_run_bodies(c.file, c.release, *list);
        },
        .attach_stair_nosing_lengths = [](StepContext&, Lists lists) {
            // This step gets no file, so it can work only from what the elements already carry.
            // Steps that supply the fields it reads have to run before it.
            for (auto* list : lists) stair_bodies::attach_stair_nosing_lengths(*list);
        },
        .attach_spiral_run_bodies = [](StepContext& c, Lists lists) {
            for (auto* list : lists) stair_bodies::attach_spiral_run_bodies(c.file, c.release, *list);
        },
        .attach_landing_slabs = [](StepContext& c, Lists lists) {
            for (auto* list : lists) stair_bodies::attach_landing_slabs(c.file, c.release, *list);
        },
        .attach_stair_names = [](StepContext& c, Lists lists) {
            for (auto* list : lists) stairs::attach_stair_names(c.file, c.release, *list);
        },
        .attach_native_stair_names = [](StepContext& c, Lists lists) {
            for (auto* list : lists) stairs::attach_native_stair_names(c.file, c.release, *list);
        },
        .attach_railing_heights = [](StepContext& c, Lists lists) {
            for (auto* list : lists) stairs::attach_railing_heights(c.file, c.release, *list);
        },
        .attach_railing_lengths = [](StepContext& c, Lists lists) {
            for (auto* list : lists) stairs::attach_railing_lengths(c.file, c.release, *list);
        },
        .attach_stair_run_shapes = [](StepContext& c, Lists lists) {
            for (auto* list : lists) stair_bodies::attach_stair_run_shapes(c.file, c.release, *list);
        },
    };
}

// Ducts, pipes and systems: each step works list by list.
MepSteps mep_steps() {
    // The systems step at the end gets all lists in one call, while the others see one list at a
    // time and so cannot relate elements of different lists to each other.
    return MepSteps{
        .attach_native_ducts = [](StepContext& c, Lists lists) {
            for (auto* list : lists) mep::attach_native_ducts(c.file, c.release, *list);
        },
        .attach_native_pipes = [](StepContext& c, Lists lists) {
            for (auto* list : lists) mep::attach_native_pipes(c.file, c.release, *list);
        },
        .attach_pipe_axes = [](StepContext& c, Lists lists) {
            for (auto* list : lists) mep::attach_pipe_axes(c.file, c.release, *list);
        },
        .attach_pipe_type_names = [](StepContext& c, Lists lists) {
            for (auto* list : lists) mep::attach_pipe_type_names(c.file, *list);
        },
        .attach_curve_fields = [](StepContext& c, Lists lists) {
            for (auto* list : lists) mep::attach_curve_fields(c.file, c.release, *list);
        },
        .attach_duct_end_keys = each_list<mep::attach_duct_end_keys>,
        .attach_fitting_nominal_diameters = each_list<mep::attach_fitting_nominal_diameters>,
        .attach_connector_pairs = [](StepContext& c, Lists lists) {
            for (auto* list : lists) mep::attach_connector_pairs(c.file, c.release, *list);
        },
        .attach_mep_systems = [](StepContext& c, Lists lists) { mep::attach_mep_systems(c.file, c.release, lists); },
    };
}

// Levels, rooms and areas.
RoomSteps room_steps() {
    // The level walk is wrapped once, while the table is being built, and the resulting callable
    // is reused for each file. No file is read at that point.
    return RoomSteps{
        .attach_room_outlines = each_list<rooms::attach_room_outlines>,
        .attach_room_heights = each_list<rooms::attach_room_heights>,
        .level_walks = levels::record_level_walks(native_graph_reads::extract_graphs()),
        .area_regions = [](RevitFile& file, const std::set<std::uint64_t>& ids) {
            partition_area_bodies::AreaRegions out;
            // The outcomes are bound by non-const reference so that a region can be moved out of
            // the returned collection, which the loop keeps alive until it ends.
            for (auto& [id, outcome] : native_area_regions::area_regions(file, ids)) {
                // Each id gets an entry: either its region or the text given in place of one. The
                // text is copied from a view into a string, so the result owns it. The else branch
                // relies on the outcome having just these two alternatives; with a third, std::get
                // would throw.
                if (auto* region = std::get_if<native_area_regions::AreaRegion>(&outcome))
                    out.emplace(id, native_area_regions::body_region(std::move(*region)));
                else out.emplace(id, std::string(std::get<std::string_view>(outcome)));
            }
            return out;
        },
        .rooms = [](RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>* level_ids) {
            // A null pointer becomes an empty set, so the room reader sees the same input for "no
            // level ids given" and "no levels". When a set is given, the conditional makes a copy
            // of it.
            return rooms::rooms_from_partition_category_records(file, release, level_ids ? *level_ids : std::set<std::uint32_t>{});
        },
    };
}

// Family names, types, type functions, IsExternal and load bearing, names, phases, serial numbers, parameters and removals.
TypeSteps type_steps() {
    return TypeSteps{
        .attach_system_family_names = [](StepContext& c, Lists lists) {
            system_families::attach_system_family_names(c.file, c.release, lists);
        },
        .attach_type_functions = [](StepContext& c, Lists lists) {
            parameters::attach_type_functions(c.file, c.release, lists);
        },
        .attach_is_external = [](StepContext& c, Lists lists) {
            parameters::attach_is_external(c.file, c.release, lists);
        },
        .attach_load_bearing = [](StepContext&, Lists lists) { parameters::attach_load_bearing(lists); },
        .attach_structural_load_bearing = [](StepContext& c, Lists lists) {
            parameters::attach_structural_load_bearing(c.file, c.release, lists);
        },
        .attach_ifc_export_overrides = [](StepContext& c, Lists lists) {
            types::attach_ifc_export_overrides(c.file, c.release, lists);
        },
        .attach_system_type_names = [](StepContext& c, Lists lists) {
            // This function wants element pointers and not lists, so the lists are flattened
            // first. The steps nearby that pass the lists on whole leave their functions able to
            // see which list an element came from.
            types::attach_system_type_names(c.file, c.release, elements_of(lists));
        },
        .attach_model_text_types = [](StepContext& c, Lists lists) {
            if (!lists.empty()) types::attach_model_text_types(c.file, c.release, *lists[0]);
        },
        .attach_wall_sweep_types = [](StepContext& c, Lists lists) {
            if (!lists.empty()) types::attach_wall_sweep_types(c.file, c.release, *lists[0]);
        },
        .attach_panel_wall_types = [](StepContext& c, Lists lists) {
            types::attach_panel_wall_types(c.file, c.release, elements_of(lists));
        },
        .attach_serial_numbers = [](StepContext& c, Lists lists) {
            parameters::attach_serial_numbers(c.file, c.release, lists);
        },
        .attach_phases_created = [](StepContext& c, Lists lists) { parameters::attach_phases_created(c.file, lists); },
        .attach_named_parameters = [](StepContext& c, Lists lists) {
            // Without a standard table there are no names to match, so the step leaves the
            // elements as they are.
            if (const auto table = parameters::standard_table()) parameters::attach_named_parameters(c.file, c.release, lists, *table);
        },
        .attach_saved_fire_ratings = [](StepContext& c, Lists lists) {
            parameters::attach_saved_fire_ratings(c.file, c.release, lists);
        },
        .attach_native_type_names = [](StepContext& c, Lists lists) {
            if (!lists.empty()) types::attach_native_type_names(c.file, c.release, *lists[0]);
        },
        .without_bodiless_family_spaces = [](StepContext& c, Lists lists) {
            if (!lists.empty()) types::without_bodiless_family_spaces(c.file, *lists[0]);
        },
        .without_invisible_plumbing_fixture_types = [](StepContext& c, Lists lists) {
            if (!lists.empty()) types::without_invisible_plumbing_fixture_types(c.file, c.release, *lists[0]);
        },
        .property_values = stored_property_values,
        // The standard table is the one the export provided before the run.
        .standard_property = [](std::string_view set, std::string_view property) -> std::optional<std::uint8_t> {
            // The table is looked up on each call and not kept in the step, because the steps are
            // built only once per process; a kept table would stay the one of the first run. A
            // missing table, or one without the property_kind callback, gives nullopt.
            const auto table = parameters::standard_table();
            if (!table || !table->property_kind) return std::nullopt;
            return table->property_kind(set, property);
        },
        .standard_sets = [] {
            // A missing table and a table without the set_names callback both give an empty list,
            // so callers can loop over the result without a check.
            const auto table = parameters::standard_table();
            return table && table->set_names ? table->set_names() : std::vector<std::string>{};
        },
        .calculated_is_external = parameters::calculated_is_external,
        .phases_created = created_phases,
        .type_text_parameters = [](RevitFile& file, std::uint32_t release)
            -> Result<std::map<std::uint32_t, std::map<std::string, std::string>>> {
            return partition_type_parameters::type_text_parameters(file, release);
        },
    };
}

// Materials of curtain parts, of rendered content, of the project and of types and instances.
MaterialSteps material_steps() {
    return MaterialSteps{
        .attach_curtain_materials = each_list<materials::attach_curtain_materials>,
        .attach_rendered_content_materials = [](StepContext& c, Lists lists) {
            for (auto* list : lists) materials::attach_rendered_content_materials(c.file, *list);
        },
        .material_names = [](RevitFile& file, std::uint32_t release,
                             const std::set<std::uint32_t>& declared) -> Result<std::map<std::uint32_t, std::string>> {
            return partition_materials::scan_material_names(file, release, declared);
        },
        .materials_32 = [](RevitFile& file, std::uint32_t release,
                           const std::set<std::uint32_t>& declared) -> Result<std::map<std::uint32_t, std::string>> {
            // Only the names of the scan are kept. They are wrapped as a successful result to fit
            // the service's signature, so a caller gets an empty map, not an error, when the scan
            // finds nothing.
            return partition_materials::scan_materials_32(file, release, declared).names;
        },
        .materials_from_records = [](RevitFile& file, std::uint32_t release, const std::set<std::uint32_t>&,
                                     const std::set<std::uint32_t>& ids,
                                     const std::map<std::uint32_t, std::string>& names) -> Result<ElementList> {
            // The names come from the caller, while the appearances are scanned here for just the
            // requested ids.
            return materials::materials_from_records(ids, names, partition_materials::scan_material_appearances(file, release, ids));
        },
        .materials_from_names = [](const NameCandidates& candidates) { return materials::materials_from_names(candidates); },
        .type_material_names_32 = partition_type_materials::type_material_names_32,
        .type_material_names = partition_type_materials::type_material_names,
        .refine_type_materials = [](RevitFile& file, std::uint32_t release, MaterialNames& names, Lists lists) {
            auto refined = materials::refine_type_materials(file, release, names, lists);
            // The caller receives an unnamed pair, so the order is part of the contract: first the
            // materials per instance, then the dropped ones. The names are passed by reference and
            // not returned.
            return std::pair{std::move(refined.per_instance), std::move(refined.dropped)};
        },
        .attach_type_materials = materials::attach_type_materials,
        .instance_parameter_material_names = [](RevitFile& file, std::uint32_t release,
                                                const std::set<std::uint32_t>& types, Lists lists) {
            return materials::instance_parameter_material_names(file, release, types, lists);
        },
        .unset_material_types = partition_type_materials::unset_material_types,
        .first_join_materials = [](RevitFile& file, const ColumnJoins* joins, ElementList& columns, ElementList& walls) {
            // The joins may be null; the function then receives a null pointer for the join order
            // instead of a reference into nothing.
            materials::attach_first_join_materials(
                joins ? &joins->joined_in_order : nullptr, columns, walls,
                [&](const std::set<std::uint64_t>& ids) -> std::optional<materials::WallSides> {
                    // The wall sides are fetched through a callback, so the file is read only if
                    // the function asks for them. The callback captures the file by reference and
                    // is meant for use during this call only.
                    auto sides = native_column_joins::wall_sides(file, ids);
                    // The error's details end here: the function learns only that no sides are
                    // available.
                    if (!sides) return std::nullopt;
                    return std::move(*sides);
                });
        },
        .joined_wall_materials = [](ElementList& columns, ElementList& walls) {
            materials::attach_joined_wall_materials(columns, walls);
        },
    };
}

// The groups are given by position and must follow the member order of RecoverySteps. Each group
// has a type of its own, so a swapped pair is caught at compile time.
RecoverySteps build_standard_steps() {
    return RecoverySteps{wall_steps(), slab_steps(), opening_steps(), framing_steps(), stair_steps(),
                         mep_steps(),  room_steps(), type_steps(),    material_steps()};
}

}  // namespace

const RecoverySteps& standard_steps() {
    // A local static is initialised on the first call, once even when several threads arrive
    // together, and lives until the program ends, so callers may keep the reference. The lambdas
    // in the table capture nothing; a new step must likewise take its file, release and lists from
    // its arguments, or state would leak from one run into the next.
    static const RecoverySteps steps = build_standard_steps();
    return steps;
}

}  // namespace rvt::research::partition_schema_mvp
