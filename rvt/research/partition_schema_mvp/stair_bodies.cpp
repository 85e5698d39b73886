#include "rvt/research/partition_schema_mvp/stair_bodies.hpp"

#include <limits>
#include <set>
#include <variant>

#include "rvt/elem_table.hpp"
#include "rvt/reader.hpp"
#include "rvt/research/native_stairs.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_type_records.hpp"

namespace rvt::research::partition_schema_mvp::stair_bodies {

namespace {

using native_graph_reads::Ids;
constexpr std::uint32_t kMaxId = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kRunCategory = -2000919;

InstanceField point_field(const partition_stairs::SidePoint& p) {
    return InstanceField::list_of({float8(p[0]), float8(p[1])});
}

InstanceField polygon_field(const partition_stairs::SidePiece& polygon) {
    std::vector<InstanceField> points;
    points.reserve(polygon.size());
    for (const auto& p : polygon) points.push_back(point_field(p));
    return InstanceField::list_of(std::move(points));
}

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

// The run type fields, unless the run has a type name already.
void push_type(DecodedElement& e, std::uint64_t type_id, const std::optional<std::string>& name) {
    if (has_field(e.fields, "m_type_name") || type_id > kMaxId || !name) return;
    push(e.fields, "m_type_id", element_ref(static_cast<std::uint32_t>(type_id)));
    push(e.fields, "m_type_name", InstanceField::text_value(*name));
}

// The run type ids of the file, by the run type records of the partitions.
std::optional<std::set<std::uint32_t>> run_type_ids(RevitFile& file, std::uint32_t release) {
    const auto table = elem_table::parse_records(file);
    if (!table) return std::nullopt;
    const auto declared = elem_table::declared_ids(*table);
    const auto records = partition_type_records::scan_type_records(file, release, kRunCategory, declared);
    if (!records) return std::set<std::uint32_t>{};
    return partition_type_records::type_definition_ids(*records);
}

void native_bodies(RevitFile& file, std::span<DecodedElement> elements, const RunTypeOf& type_of, const RecordWalk& walk) {
    std::map<std::uint64_t, std::uint64_t> runs;
    for (const auto& e : elements)
        if (e.class_name == "StairsRun" && e.id)
            if (const auto t = type_of(e)) runs.emplace(*e.id, *t);
    if (runs.empty()) return;
    const auto graphs = native_stairs::run_graphs(file, runs, walk);
    if (!graphs) return;
    std::map<std::uint64_t, native_stairs::NativeRun> found;
    for (auto& [id, run] : native_stairs::native_runs(*graphs, runs)) found.emplace(id, std::move(run));
    for (const auto& [id, run] : found)
        if (id <= kMaxId && run.type_id <= kMaxId)
            file.attribute_value_source(static_cast<std::uint32_t>(run.type_id), "native_run", static_cast<std::uint32_t>(id),
                                        "native_run_type");
    for (auto& e : elements) {
        if (e.class_name != "StairsRun" || !e.id) continue;
        const auto it = found.find(*e.id);
        if (it == found.end()) continue;
        const auto& run = it->second;
        push(e.fields, "m_stair_nosing_length", float8(run.type.nosing_length));
        RunSketch sketch;
        if (const auto* extended = std::get_if<double>(&run.cut)) sketch.base_cut = *extended;
        sketch.riser_positions = run.stations;
        sketch.origin = {run.start[0], run.start[1], run.bottom_elevation};
        sketch.climb = run.direction;
        sketch.across = run.riser_direction;
        sketch.width = run.width;
        const auto type = run_type_of(run.type);
        const std::uint8_t end_mode = run.end_with_riser ? (*run.end_with_riser ? 1 : 0) : 2;
        const auto pieces = partition_stairs::run_side_pieces({sketch.riser_positions, sketch.base_cut}, type, end_mode,
                                                              run.riser_height);
        if (!pieces) continue;
        push_type(e, run.type_id, run.type.name);
        push_stair_run_body(e, sketch, *pieces);
    }
}

}  // namespace

void push_stair_run_body(DecodedElement& element, const RunSketch& sketch, std::span<const partition_stairs::SidePiece> polygons) {
    if (polygons.empty()) return;
    auto& f = element.fields;
    push(f, "m_stair_run_origin_x", float8(sketch.origin[0]));
    push(f, "m_stair_run_origin_y", float8(sketch.origin[1]));
    push(f, "m_stair_run_origin_z", float8(sketch.origin[2]));
    push(f, "m_stair_run_climb_x", float8(sketch.climb[0]));
    push(f, "m_stair_run_climb_y", float8(sketch.climb[1]));
    push(f, "m_stair_run_across_x", float8(sketch.across[0]));
    push(f, "m_stair_run_across_y", float8(sketch.across[1]));
    push(f, "m_stair_run_width", float8(sketch.width));
    push(f, "m_stair_run_profile", polygon_field(polygons.front()));
    if (!sketch.riser_positions.empty()) push(f, "m_stair_run_length", float8(sketch.riser_positions.back()));
    if (polygons.size() > 1) {
        std::vector<InstanceField> pieces;
        for (const auto& p : polygons.subspan(1)) pieces.push_back(polygon_field(p));
        push(f, "m_stair_run_pieces", InstanceField::list_of(std::move(pieces)));
    }
}

void attach_stair_run_bodies(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements) {
    if (release < 2025 || release > 2027) return;
    const auto types = run_type_ids(file, release);
    if (!types) return;
    const RunTypeOf type_of = [&](const DecodedElement& e) -> std::optional<std::uint32_t> {
        if (types->empty()) return std::nullopt;
        const auto refs = record_references(file, e.fields);
        if (!refs) return std::nullopt;
        std::optional<std::uint32_t> found;
        for (const auto r : refs->first) {
            if (r > kMaxId || !types->contains(static_cast<std::uint32_t>(r))) continue;
            if (found && *found != r) return std::nullopt;
            found = static_cast<std::uint32_t>(r);
        }
        return found;
    };
    attach_stair_run_bodies(file, release, elements, type_of, native_graph_reads::extract_graphs());
}

void attach_stair_run_bodies(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements,
                             const RunTypeOf& type_of, const RecordWalk& walk) {
    if (release >= 2025 && release <= 2027) native_bodies(file, elements, type_of, walk);
}

void attach_stair_nosing_lengths(std::span<DecodedElement> elements) {
    std::map<std::uint32_t, std::vector<std::optional<double>>> by_stair;
    for (const auto& e : elements) {
        if (e.class_name != "StairsRun") continue;
        if (const auto whole = first_ref_id(e.fields, "m_aggregate_whole"))
            by_stair[*whole].push_back(first_float(e.fields, "m_stair_nosing_length"));
    }
    for (auto& e : elements) {
        if (e.class_name != "Stair" || !e.id) continue;
        const auto it = by_stair.find(*e.id);
        if (it == by_stair.end()) continue;
        const auto& lengths = it->second;
        const bool agreed = lengths.front() && std::all_of(lengths.begin(), lengths.end(), [&](const auto& l) {
                                return l && *l == *lengths.front();
                            });
        if (agreed) push(e.fields, "m_stair_nosing_length", float8(*lengths.front()));
    }
}

void attach_stair_run_shapes(RevitFile& file, std::uint32_t release, std::span<DecodedElement> elements,
                             const RecordWalk& walk) {
    if (release < 2024 || release > 2027) return;
    Ids runs;
    for (const auto& e : elements)
        if (e.class_name == "StairsRun" && e.id) runs.insert(*e.id);
    std::map<std::uint64_t, native_stairs::RunShape> shapes;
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
                push(e.fields, "m_stair_run_shape", InstanceField::integer(static_cast<std::uint64_t>(shape->run_type), 4, true));

    struct Summary {
        std::vector<std::pair<std::uint32_t, std::optional<native_stairs::RunShape>>> runs;
        std::size_t landings = 0;
    };
    std::map<std::uint32_t, Summary> stairs;
    for (const auto& e : elements) {
        if (!e.id) continue;
        const auto whole = first_ref_id(e.fields, "m_aggregate_whole");
        if (!whole) continue;
        if (e.class_name == "StairsLanding") ++stairs[*whole].landings;
        else if (e.class_name == "StairsRun") stairs[*whole].runs.emplace_back(*e.id, shape_of(e));
    }
    for (auto& e : elements) {
        if (e.class_name != "Stair" || !e.id) continue;
        const auto it = stairs.find(*e.id);
        if (it == stairs.end()) continue;
        auto runs_of = it->second.runs;
        std::stable_sort(runs_of.begin(), runs_of.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::optional<native_stairs::RunShape>> ordered;
        for (auto& [id, shape] : runs_of) ordered.push_back(std::move(shape));
        if (const auto type = native_stairs::stair_predefined_type(ordered, it->second.landings))
            push(e.fields, "m_stair_type", InstanceField::text_value(std::string(*type)));
    }
}

}  // namespace rvt::research::partition_schema_mvp::stair_bodies
