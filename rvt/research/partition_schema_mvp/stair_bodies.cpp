/*
 * Finds the type, outline, nosing length and shape of stair runs and adds them to the decoded
 * elements as fields. Straight runs take one of two routes by release: for 2025 to 2027 they come
 * from object graphs, for 2024 from partition lines and type records, and both end in
 * push_stair_run_body. Spiral runs of 2024 are picked out by their lack of a profile field, so the
 * straight step has to run before the spiral one. Stairs then draw on what their runs hold, so the
 * shared nosing length has to be worked out after the runs have theirs. A resolver from element to
 * type id, built once per step, ties these routes together.
 */
#include "rvt/field_names.hpp"
#include "rvt/research/partition_schema_mvp/stair_bodies.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <variant>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/native_stairs.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/stair_scans.hpp"
#include "rvt/research/partition_type_records.hpp"

namespace rvt::research::partition_schema_mvp::stair_bodies {

namespace {

using native_graph_reads::Ids;
// Graph ids and type ids travel as 64-bit numbers while the fields and source notes take 32 bits.
// Ids above this limit are filtered out before a cast, which would otherwise cut them down to some
// other element's id.
constexpr std::uint32_t kMaxId = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kRunCategory = -2000919;

InstanceField point_field(const partition_stairs::SidePoint& p) {
    return InstanceField::list_of({float8(p[0]), float8(p[1])});
}

// Points keep their order, and no closing point is added here.
InstanceField polygon_field(const partition_stairs::SidePiece& polygon) {
    std::vector<InstanceField> points;
    points.reserve(polygon.size());
    for (const auto& p : polygon) points.push_back(point_field(p));
    return InstanceField::list_of(std::move(points));
}

// Brings a graph type into the form the partition records use, so that both routes can call the
// same run_side_pieces. Some flags change name on the way: riser_tread_connection becomes
// tread_under_riser.
partition_stairs::RunType run_type_of(const native_stairs::NativeRunType& t) {
    partition_stairs::RunType out;
    out.name = t.name;
    out.structural_depth = t.structural_depth;
    out.tread_thickness = t.tread_thickness;
    out.riser_thickness = t.riser_thickness;
    out.nosing_length = t.nosing_length;
    out.monolithic = t.monolithic;
    out.has_treads = t.has_tread;
    out.has_risers = t.has_riser;
    out.slanted_risers = t.riser_slanted;
    out.tread_under_riser = t.riser_tread_connection;
    return out;
}

}  // namespace

// The type ids are scanned once and shared by all copies of the returned function through the
// pointer. The function keeps a reference to `file`, so the file has to outlive it. A failed type
// scan still yields a function, one that finds no type for any element; an unreadable element
// table yields no function.
std::optional<TypeOf> type_by_reference(RevitFile& file, std::uint32_t release, std::int64_t category) {
    const auto table = elem_table::parse_records(file);
    if (!table) return std::nullopt;
    const auto& declared = elem_table::declared_ids(*table);
    const auto records = partition_type_records::scan_type_records(file, release, category, declared);
    auto types = std::make_shared<const std::set<std::uint32_t>>(
        records ? partition_type_records::type_definition_ids(*records) : std::set<std::uint32_t>{});
    return TypeOf{[&file, types](const DecodedElement& e) -> std::optional<std::uint32_t> {
        // Without type ids nothing can match, so the record's references need not be read.
        if (types->empty()) return std::nullopt;
        const auto refs = record_references(file, e.fields);
        if (!refs) return std::nullopt;
        std::optional<std::uint32_t> found;
        for (const auto r : refs->first) {
            // The range test has to come first: a cut-down large id could match a type by chance.
            if (r > kMaxId || !types->contains(static_cast<std::uint32_t>(r))) continue;
            // Repeats of one type are fine, two different types are not. With types {7, 9}, the
            // references 7, 40, 7 give 7, while 7, 9 give none.
            if (found && *found != r) return std::nullopt;
            found = static_cast<std::uint32_t>(r);
        }
        return found;
    }};
}

namespace {

// The type fields, unless the run has a type name already.
void push_type(DecodedElement& e, std::uint64_t type_id, const std::optional<std::string>& name) {
    // Id and name go in as a pair: a type without a name leaves the run without a type id too.
    if (has_field(e.fields, field_names::type_name) || type_id > kMaxId || !name) return;
    push(e.fields, field_names::type_id, element_ref(static_cast<std::uint32_t>(type_id)));
    push(e.fields, field_names::type_name, InstanceField::text_value(*name));
}

// The elements that pass `wanted` and have an id and a type, by id.
template <typename Wanted>
std::map<std::uint64_t, std::uint64_t> typed(std::span<const DecodedElement> elements, const TypeOf& type_of, Wanted&& wanted) {
    // If two elements share an id, emplace keeps the type of the first.
    std::map<std::uint64_t, std::uint64_t> out;
    for (const auto& e : elements)
        if (e.id && wanted(e))
            if (const auto t = type_of(e)) out.emplace(*e.id, *t);
    return out;
}

// The runs by id, each noted as taking the value source of its type record.
template <typename Run>
std::map<std::uint64_t, Run> with_type_sources(RevitFile& file, std::vector<std::pair<std::uint64_t, Run>> runs) {
    std::map<std::uint64_t, Run> out;
    for (auto& [id, run] : runs) {
        // The note is made before the run is moved into the map. A run with an id or type id
        // beyond 32 bits is still returned, just without a note.
        if (id <= kMaxId && run.type_id <= kMaxId)
            file.attribute_value_source(static_cast<std::uint32_t>(run.type_id), "native_run", static_cast<std::uint32_t>(id),
                                        "native_run_type");
        out.emplace(id, std::move(run));
    }
    return out;
}

// The route for 2025 to 2027. All typed runs are read from the graphs in one call and matched back
// to their elements by id. If the graphs cannot be read, or hold nothing for a run, the elements
// stay as they were.
void native_bodies(RevitFile& file, std::span<DecodedElement> elements, const RunTypeOf& type_of, const RecordWalk& walk) {
    const auto runs = typed(elements, type_of, [](const DecodedElement& e) { return e.class_name == "StairsRun"; });
    if (runs.empty()) return;
    const auto graphs = native_stairs::run_graphs(file, runs, walk);
    if (!graphs) return;
    const auto found = with_type_sources(file, native_stairs::native_runs(*graphs, runs));
    for (auto& e : elements) {
        if (e.class_name != "StairsRun" || !e.id) continue;
        const auto it = found.find(*e.id);
        if (it == found.end()) continue;
        const auto& run = it->second;
        // Added before the outline is tried, so a run whose outline cannot be built still has its
        // length for attach_stair_nosing_lengths.
        push(e.fields, field_names::stair_nosing_length, float8(run.type.nosing_length));
        RunSketch sketch;
        // The cut is a variant. Any alternative other than a double leaves base_cut empty.
        if (const auto* extended = std::get_if<double>(&run.cut)) sketch.base_cut = *extended;
        sketch.riser_positions = run.stations;
        // The start point gives the plan position and the bottom elevation the height.
        sketch.origin = {run.start[0], run.start[1], run.bottom_elevation};
        sketch.climb = run.direction;
        sketch.across = run.riser_direction;
        sketch.width = run.width;
        const auto type = run_type_of(run.type);
        // Packs three states into a byte: 1 for a run that ends with a riser, 0 for one that does
        // not, 2 when the graph leaves it open. The 2024 route uses the same codes.
        const std::uint8_t end_mode = run.end_with_riser ? (*run.end_with_riser ? 1 : 0) : 2;
        const auto pieces = partition_stairs::run_side_pieces({sketch.riser_positions, sketch.base_cut}, type, end_mode,
                                                              run.riser_height);
        // The type fields wait for the outline here, unlike in partition_bodies, where they are
        // added even if no outline follows.
        if (!pieces) continue;
        push_type(e, run.type_id, run.type.name);
        push_stair_run_body(e, sketch, *pieces);
    }
}

// Reads an integer field of either signedness as int64. A signed field narrower than 8 bytes is
// taken from its low 32 bits, so 0xFFFFFFFF in 4 bytes gives -1. An unsigned value above the int64
// maximum gives none instead of turning negative.
std::optional<std::int64_t> first_integer(const Fields& fields, std::string_view name) {
    if (const auto* f = first_of(fields, name, InstanceField::Kind::Integer)) {
        if (f->is_signed) return f->width < 8 ? static_cast<std::int64_t>(static_cast<std::int32_t>(f->value)) : static_cast<std::int64_t>(f->value);
        if (f->value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(f->value);
    }
    return std::nullopt;
}

// The route for 2024. It joins three readings: the lines of each run for its sketch, the type
// records for thicknesses and nosing, and the graphs for the base cut. Riser height and count have
// to be among the element's fields already; a run without them gets its type and nosing length but
// no body.
void partition_bodies(RevitFile& file, std::span<DecodedElement> elements, const RunTypeOf& type_of, const RecordWalk& walk,
                      const RunTypeScan& scan_types) {
    std::map<std::size_t, std::uint32_t> types;  // position → run type
    std::set<std::uint32_t> run_ids, type_ids;
    for (std::size_t k = 0; k < elements.size(); ++k) {
        const auto& e = elements[k];
        if (e.class_name != "StairsRun" || !e.id) continue;
        // Untyped runs are gathered as well, since run_ends below is given the sketches of all
        // runs and not just of those that will get a body.
        run_ids.insert(*e.id);
        if (const auto t = type_of(e)) {
            types.emplace(k, *t);
            type_ids.insert(*t);
        }
    }
    const auto lines = record_lines(file, run_ids, std::numeric_limits<std::uint64_t>::max(), "stair_run_lines");
    const auto run_types = scan_types(file, type_ids);
    // Without the types neither the nosing length nor the outline can be found, so the elements
    // stay unchanged.
    if (!run_types) return;
    std::map<std::uint32_t, RunSketch> sketches;
    for (const auto& [id, own] : lines)
        if (auto sketch = run_sketch(own)) sketches.emplace(id, std::move(*sketch));
    // Needs the whole set of sketches, so it has to wait until the loop above is done.
    const auto ends = run_ends(file, sketches);
    std::map<std::uint64_t, native_stairs::RunBaseCut> cuts;
    if (!sketches.empty()) {
        native_graph_reads::Ids wanted;
        for (const auto& [id, sketch] : sketches) wanted.insert(id);
        // A failed read leaves `cuts` empty and does not stop the work: the runs then keep the cut
        // from their own sketch.
        if (auto read = native_stairs::native_run_base_cuts(file, wanted, walk)) cuts = std::move(*read);
        // A run for which no cut was read must not go on naming a source for one. After a failed
        // read this covers all the wanted runs.
        for (const auto id : wanted)
            if (!cuts.contains(id)) file.forget_value_source(static_cast<std::uint32_t>(id), "stair_run_base_cuts");
    }
    for (const auto& [k, type_id] : types) {
        auto& e = elements[k];
        const auto type = run_types->find(type_id);
        if (type == run_types->end()) continue;
        file.attribute_value_source(type_id, "stair_run_type", *e.id, "stair_run_type");
        push_type(e, type_id, type->second.name);
        push(e.fields, field_names::stair_nosing_length, float8(type->second.nosing_length));
        const auto rise = first_float(e.fields, field_names::stair_riser_height);
        const auto risers = first_integer(e.fields, field_names::stair_riser_count);
        // A riser count below 1 is no count: the tread count would wrap.
        if (!rise || !risers || *risers < 1) continue;
        // The number of riser positions the sketch must have. Unless the run's ends are known it
        // equals the riser count, the end mode stays 2 and no tread count is added.
        std::int64_t expected = *risers;
        std::uint8_t end_mode = 2;
        if (const auto own = ends.find(*e.id); own != ends.end()) {
            const auto [begins, ends_with] = own->second;
            std::int64_t treads = 0;
            // Each end without a riser adds a tread, and a missing end riser also adds a position.
            // For 10 risers with both flags set this gives 9 treads and 10 positions; with only
            // the end flag unset, 10 treads and 11 positions. Counts so large that a sum would
            // overflow end the work on this run.
            if (__builtin_add_overflow(*risers - 1, std::int64_t{!begins} + !ends_with, &treads) ||
                __builtin_add_overflow(*risers, std::int64_t{!ends_with}, &expected))
                continue;
            push(e.fields, field_names::stair_tread_count,
                 InstanceField::integer(static_cast<std::uint64_t>(treads), 4, false));
            end_mode = ends_with ? 1 : 0;
        }
        const auto sketch = sketches.find(*e.id);
        // A sketch that disagrees with the riser count is not used. The run keeps the type, nosing
        // length and tread count added so far but gets no body.
        if (sketch == sketches.end() || sketch->second.riser_positions.size() != static_cast<std::uint64_t>(expected)) continue;
        // A copy, because the cut may be replaced below while the map keeps the sketch as it was
        // read.
        RunSketch own = sketch->second;
        if (const auto cut = cuts.find(*e.id); cut != cuts.end()) {
            const auto* extended = std::get_if<double>(&cut->second);
            // A cut read from the graphs overrides the sketch's own, even when it holds no double:
            // the base cut is then cleared. Without an entry in `cuts` the sketch's value stands.
            own.base_cut = extended ? std::optional(*extended) : std::nullopt;
        }
        const auto pieces = partition_stairs::run_side_pieces({own.riser_positions, own.base_cut}, type->second, end_mode, *rise);
        if (pieces) push_stair_run_body(e, own, *pieces);
    }
}

}  // namespace

void push_stair_run_body(DecodedElement& element, const RunSketch& sketch, std::span<const partition_stairs::SidePiece> polygons) {
    // Returning before the first push leaves the run without a profile field, which is the mark by
    // which attach_spiral_run_bodies finds its candidates.
    if (polygons.empty()) return;
    auto& f = element.fields;
    push(f, field_names::stair_run_origin_x, float8(sketch.origin[0]));
    push(f, field_names::stair_run_origin_y, float8(sketch.origin[1]));
    push(f, field_names::stair_run_origin_z, float8(sketch.origin[2]));
    push(f, field_names::stair_run_climb_x, float8(sketch.climb[0]));
    push(f, field_names::stair_run_climb_y, float8(sketch.climb[1]));
    push(f, field_names::stair_run_across_x, float8(sketch.across[0]));
    push(f, field_names::stair_run_across_y, float8(sketch.across[1]));
    push(f, field_names::stair_run_width, float8(sketch.width));
    push(f, field_names::stair_run_profile, polygon_field(polygons.front()));
    // The length is the last riser position, and back() must not be called on an empty list. Such
    // a run gets the other fields without a length.
    if (!sketch.riser_positions.empty())
        push(f, field_names::stair_run_length, float8(sketch.riser_positions.back()));
    // The pieces field is left out for a single polygon, which is already in the profile.
    if (polygons.size() > 1) {
        std::vector<InstanceField> pieces;
        for (const auto& p : polygons.subspan(1)) pieces.push_back(polygon_field(p));
        push(f, field_names::stair_run_pieces, InstanceField::list_of(std::move(pieces)));
    }
}

void attach_stair_run_bodies(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements) {
    if (release < 2024 || release > 2027) return;
    // For 2024 a look for runs comes before the scan of the element table and type records. For
    // the later releases the scan is made regardless, and native_bodies stops if it finds no typed
    // run.
    if (release == 2024 && std::none_of(elements.begin(), elements.end(), [](const DecodedElement& e) {
            return e.class_name == "StairsRun" && e.id;
        }))
        return;
    if (const auto type_of = type_by_reference(file, release, kRunCategory))
        attach_stair_run_bodies(file, release, elements, *type_of, native_graph_reads::extract_graphs());
}

// Takes the type resolver, graph walk and type scan from the caller. The type scan matters for
// 2024 alone, and other releases outside 2024 to 2027 change nothing.
void attach_stair_run_bodies(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements,
                             const RunTypeOf& type_of, const RecordWalk& walk, const RunTypeScan& run_types) {
    if (release == 2024) partition_bodies(file, elements, type_of, walk, run_types);
    else if (release >= 2025 && release <= 2027) native_bodies(file, elements, type_of, walk);
}

void attach_spiral_run_bodies(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements) {
    if (release != 2024 || elements.empty()) return;
    // Avoids the type scan when each run has its profile already. Ids are not looked at here; the
    // overload below tests them.
    const bool any = std::any_of(elements.begin(), elements.end(), [](const DecodedElement& e) {
        return e.class_name == "StairsRun" && !has_field(e.fields, field_names::stair_run_profile);
    });
    if (!any) return;
    if (const auto type_of = type_by_reference(file, 2024, kRunCategory))
        attach_spiral_run_bodies(file, release, elements, *type_of, native_graph_reads::extract_graphs());
}

// Reads the runs that still lack a profile as spirals from the graphs, then writes the centre,
// both radii and one row of five numbers per tread. A run that fails one of the checks gets none
// of these fields.
void attach_spiral_run_bodies(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements, const TypeOf& type_of,
                              const RecordWalk& walk) {
    if (release != 2024) return;
    // Used to choose the runs and again in the loop below, where it also guards the access to the
    // id.
    auto candidate = [](const DecodedElement& e) {
        return e.class_name == "StairsRun" && e.id && !has_field(e.fields, field_names::stair_run_profile);
    };
    const auto runs = typed(elements, type_of, candidate);
    if (runs.empty()) return;
    const auto graphs = native_stairs::run_graphs(file, runs, walk);
    if (!graphs) return;
    const auto found = with_type_sources(file, native_stairs::native_spiral_runs(*graphs, runs));
    for (auto& e : elements) {
        if (!candidate(e)) continue;
        const auto it = found.find(*e.id);
        if (it == found.end()) continue;
        const auto& run = it->second;
        const auto& type = run.type;
        const auto& spiral = run.spiral;
        // The sectors describe separate treads, so monolithic types and types with risers are left
        // out. The negated comparison also turns away a thickness that is not a number.
        if (!type.has_tread || type.has_riser || type.monolithic || !(type.tread_thickness > 0)) continue;
        const auto& treads = spiral.treads;
        // The turn from the first tread to the second, the nearest whole turn removed.
        bool clockwise = false;
        if (treads.size() > 1) {
            constexpr double kTwoPi = 6.283185307179586;
            const double d = treads[1].start - treads[0].start;
            // Without removing whole turns, a step across the zero angle would look reversed.
            // Starts of 6.2 and 0.2 give d = -6.0, which rounds to -1 turn and becomes about 0.28,
            // so the run is not clockwise. A run with a single tread counts as not clockwise.
            clockwise = d - std::round(d / kTwoPi) * kTwoPi < 0;
        }
        const double nosing = type.nosing_length;
        // A run with a nosing goes on only if it is both mirrored and clockwise; a run without one
        // may turn either way.
        if (nosing > 0 && !(run.mirrored && clockwise)) continue;
        // Keeps both quotients below within 0 to 1, where asin is defined, and makes sure that
        // neither radius is zero or negative.
        if (!(0 <= nosing && nosing < spiral.inner_radius && nosing < spiral.outer_radius)) continue;
        // Turning a point at radius r by asin(n / r) moves it a distance n off the old edge line,
        // so the nosing is equally deep along the edge. A nosing of 0.1 takes about 0.100 radians
        // at radius 1 but 0.025 at radius 4.
        const double a_in = std::asin(nosing / spiral.inner_radius), a_out = std::asin(nosing / spiral.outer_radius);
        const double sense = clockwise ? -1.0 : 1.0;
        push(e.fields, field_names::stair_tread_count, InstanceField::integer(treads.size(), 4, false));
        std::vector<InstanceField> values;
        values.reserve(treads.size());
        for (const auto& t : treads) {
            const double from = clockwise ? t.end : t.start, to = clockwise ? t.start : t.end;
            // The order is bottom, top, first angle, then the far angle at the outer and at the
            // inner radius. In a clockwise run a tread with start 1.0 and end 1.5, with a_out
            // 0.025 and a_in 0.1, gives 1.5, 0.975 and 0.9.
            values.push_back(InstanceField::list_of({float8(t.height - type.tread_thickness), float8(t.height), float8(from),
                                                     float8(to + sense * a_out), float8(to + sense * a_in)}));
        }
        push_type(e, run.type_id, type.name);
        push(e.fields, field_names::spiral_run_centre_x, float8(spiral.centre[0]));
        push(e.fields, field_names::spiral_run_centre_y, float8(spiral.centre[1]));
        push(e.fields, field_names::spiral_run_inner_radius, float8(spiral.inner_radius));
        push(e.fields, field_names::spiral_run_outer_radius, float8(spiral.outer_radius));
        push(e.fields, field_names::spiral_run_treads, InstanceField::list_of(std::move(values)));
    }
}

// Groups the runs by the stair they belong to, then compares lengths exactly, without a tolerance.
void attach_stair_nosing_lengths(std::span<DecodedElement> elements) {
    std::map<std::uint32_t, std::vector<std::optional<double>>> by_stair;
    for (const auto& e : elements) {
        if (e.class_name != "StairsRun") continue;
        if (const auto whole = first_ref_id(e.fields, field_names::aggregate_whole))
            by_stair[*whole].push_back(first_float(e.fields, field_names::stair_nosing_length));
    }
    for (auto& e : elements) {
        if (e.class_name != "Stair" || !e.id) continue;
        const auto it = by_stair.find(*e.id);
        if (it == by_stair.end()) continue;
        const auto& lengths = it->second;
        // A list in the map has at least one entry, because it is created by the push above, so
        // front() is valid.
        const bool agreed = lengths.front() && std::all_of(lengths.begin(), lengths.end(), [&](const auto& l) {
                                return l && *l == *lengths.front();
                            });
        if (agreed) push(e.fields, field_names::stair_nosing_length, float8(*lengths.front()));
    }
}

// Reads all run shapes in one call, writes each run's code, then collects runs and landings per
// stair to derive the stair's type.
void attach_stair_run_shapes(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements,
                             const RecordWalk& walk) {
    if (release < 2024 || release > 2027) return;
    Ids runs;
    for (const auto& e : elements)
        if (e.class_name == "StairsRun" && e.id) runs.insert(*e.id);
    std::map<std::uint64_t, native_stairs::RunShape> shapes;
    // With no runs there is nothing to read, but the work goes on, as a stair with landings alone
    // is still given to stair_predefined_type. A failed read, in contrast, ends the step before
    // any field is added.
    if (!runs.empty()) {
        auto read = native_stairs::native_run_shapes(file, runs, walk);
        if (!read) return;
        shapes = std::move(*read);
    }
    auto shape_of = [&](const DecodedElement& e) -> std::optional<native_stairs::RunShape> {
        if (!e.id) return std::nullopt;
        const auto it = shapes.find(*e.id);
        if (it == shapes.end()) return std::nullopt;
        return it->second;
    };
    for (auto& e : elements)
        if (e.class_name == "StairsRun")
            if (const auto shape = shape_of(e))
                push(e.fields, field_names::stair_run_shape,
                     InstanceField::integer(static_cast<std::uint64_t>(shape->run_type), 4, true));

    // What one stair is made of. A run of unknown shape keeps an empty entry, so the type decision
    // sees that the run exists.
    struct Summary {
        std::vector<std::pair<std::uint32_t, std::optional<native_stairs::RunShape>>> runs;
        std::size_t landings = 0;
    };
    std::map<std::uint32_t, Summary> stairs;
    for (const auto& e : elements) {
        if (!e.id) continue;
        const auto whole = first_ref_id(e.fields, field_names::aggregate_whole);
        if (!whole) continue;
        if (e.class_name == "StairsLanding") ++stairs[*whole].landings;
        else if (e.class_name == "StairsRun") stairs[*whole].runs.emplace_back(*e.id, shape_of(e));
    }
    for (auto& e : elements) {
        if (e.class_name != "Stair" || !e.id) continue;
        const auto it = stairs.find(*e.id);
        if (it == stairs.end()) continue;
        auto runs_of = it->second.runs;
        // Sorting by id makes the order of shapes independent of the order of the elements. The
        // list is a copy, so its shapes can be moved out below without emptying the summary.
        std::stable_sort(runs_of.begin(), runs_of.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::optional<native_stairs::RunShape>> ordered;
        for (auto& [id, shape] : runs_of) ordered.push_back(std::move(shape));
        if (const auto type = native_stairs::stair_predefined_type(ordered, it->second.landings))
            push(e.fields, field_names::stair_type, InstanceField::text_value(std::string(*type)));
    }
}

}  // namespace rvt::research::partition_schema_mvp::stair_bodies
