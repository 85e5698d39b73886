#pragma once
// Stairs read from the object graphs of 2023 to 2027 files: the graphs and
// type values of stair runs, straight runs with their plan sketch and base
// cut, spiral runs, run shapes and the stair's IFC type, the counts of
// stairs and runs, railings along runs and railing type heights.
//
// Every reader walks the records once or twice with a visitor of its own
// and keeps its findings in maps ordered by element id; a later record of
// the same id replaces an earlier one. A record is read only when it has a
// class name and a graph of at least one object (the railing readers look
// at objects by class and need only the graph).

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/native_graph_reads.hpp"

namespace rvt::research::native_stairs {

using native_graph_reads::Fv;
using native_graph_reads::Ids;
using native_graph_reads::RecordWalk;
using Vec2 = std::array<double, 2>;

// Member readers of an object value; absent when the value is no object,
// the member is missing or has the wrong kind (only the first member of a
// name counts).
std::optional<std::uint64_t> element_id(const Fv& value, std::string_view name);  // "/m_id/m_id64", unsigned only
std::optional<bool> flag(const Fv& value, std::string_view name);
std::optional<std::array<double, 3>> point(const Fv& value, std::string_view name);  // three finite numbers
std::optional<double> number(const Fv& value, std::string_view name);              // finite

struct NativeRunType {
    std::optional<std::string> name;
    double structural_depth = 0, tread_thickness = 0, riser_thickness = 0, nosing_length = 0;
    bool monolithic = false, has_tread = false, has_riser = false, riser_slanted = false, riser_tread_connection = false;
    bool operator==(const NativeRunType&) const = default;
};

// The root object of a run record and its treads by start riser index.
struct RunGraph {
    Fv root;
    std::vector<Fv> treads;
};
struct RunGraphs {
    std::map<std::uint64_t, NativeRunType> types;
    std::map<std::uint64_t, RunGraph> runs;
};
// runs: run id → run type id.
std::expected<RunGraphs, rvt::error::Error> run_graphs(RevitFile& file, const std::map<std::uint64_t, std::uint64_t>& runs,
                                                       const RecordWalk& walk = native_graph_reads::extract_graphs());

// How the first riser meets the base: none (the base riser index is not 0)
// or the run extended below the base by a length.
struct NoBaseCut {
    bool operator==(const NoBaseCut&) const = default;
};
using RunBaseCut = std::variant<NoBaseCut, double>;
// Absent when unreadable.
std::optional<RunBaseCut> base_cut(const Fv& root);

// The readable base cuts of the runs ("stair_run_base_cuts").
std::expected<std::map<std::uint64_t, RunBaseCut>, rvt::error::Error> native_run_base_cuts(
    RevitFile& file, const Ids& runs, const RecordWalk& walk = native_graph_reads::extract_graphs());

struct NativeRun {
    RunBaseCut cut;
    std::vector<double> stations;  // tread origins along the run, then depth × treads
    Vec2 start{}, direction{}, riser_direction{};
    double bottom_elevation = 0, width = 0, riser_height = 0;
    std::uint64_t type_id = 0;
    NativeRunType type;
    std::optional<bool> end_with_riser;
};
std::vector<std::pair<std::uint64_t, NativeRun>> native_runs(const RunGraphs& graphs,
                                                             const std::map<std::uint64_t, std::uint64_t>& runs);

struct SpiralTread {
    double start = 0, end = 0, height = 0;
    bool operator==(const SpiralTread&) const = default;
};
struct Spiral {
    Vec2 centre{};
    double inner_radius = 0, outer_radius = 0;
    std::vector<SpiralTread> treads;
};
std::optional<Spiral> spiral(const Fv& root, std::span<const Fv> treads);

struct NativeSpiralRun {
    Spiral spiral;
    std::uint64_t type_id = 0;
    NativeRunType type;
    bool mirrored = false;
};
std::vector<std::pair<std::uint64_t, NativeSpiralRun>> native_spiral_runs(const RunGraphs& graphs,
                                                                          const std::map<std::uint64_t, std::uint64_t>& runs);

struct RunShape {
    std::optional<Vec2> direction;
    std::int64_t run_type = 0;  // 0 straight, 2 spiral
};
std::expected<std::map<std::uint64_t, RunShape>, rvt::error::Error> native_run_shapes(
    RevitFile& file, const Ids& runs, const RecordWalk& walk = native_graph_reads::extract_graphs());

// The IFC type of a stair from its runs (in the order that makes them
// consecutive) and its landing count.
std::optional<std::string_view> stair_predefined_type(std::span<const std::optional<RunShape>> runs, std::size_t landings);

// Landings of monolithic types (landing id → landing type id given): the
// base elevation and the type's slab thickness, and the type names.
struct NativeLanding {
    std::uint64_t id = 0;
    double base_elevation = 0, thickness = 0;
};
struct NativeLandings {
    std::vector<NativeLanding> landings;  // ascending id
    std::map<std::uint64_t, std::string> type_names;
};
std::expected<NativeLandings, rvt::error::Error> native_landings_and_type_names(
    RevitFile& file, const std::map<std::uint64_t, std::uint64_t>& landings,
    const RecordWalk& walk = native_graph_reads::extract_graphs());

// The type name and system family of stairs and their parts.
struct NativeStairPart {
    std::string type_name;
    std::string_view family;  // "Assembled Stair", "Monolithic Run", "Stringer", ...
    std::uint64_t stair = 0, type_id = 0;
};
// ids: the stairs and their parts; run_types: run → run type; landings:
// landing → (stair, landing type).
std::expected<std::map<std::uint64_t, NativeStairPart>, rvt::error::Error> native_stair_parts(
    RevitFile& file, const Ids& ids, const std::map<std::uint64_t, std::uint64_t>& run_types,
    const std::map<std::uint64_t, std::pair<std::uint64_t, std::uint64_t>>& landings,
    const RecordWalk& walk = native_graph_reads::extract_graphs());

// A straight edge (start, end) or an arc (start, middle, end) in plan.
struct LandingCurve {
    Vec2 first{}, second{};
    std::optional<Vec2> third;
    bool operator==(const LandingCurve&) const = default;
};
// The closed loop of the first usable "CurveLoop" of a landing's graph, at
// the landing's base elevation.
std::optional<std::vector<LandingCurve>> landing_loop(const native_graph_reads::ObjectGraph& graph, double base_elevation);

struct NativeTreadLanding {
    std::uint64_t id = 0;
    std::vector<LandingCurve> outline;
    double base_elevation = 0, thickness = 0;
    Ids run_types;  // of the stair's runs
};
// Landings whose type is built of treads (landing → landing type; run →
// run type): the outline and the tread thickness the runs of the stair share.
std::expected<std::vector<NativeTreadLanding>, rvt::error::Error> native_tread_landings(
    RevitFile& file, const std::map<std::uint64_t, std::uint64_t>& landings, const std::map<std::uint64_t, std::uint64_t>& runs,
    const RecordWalk& walk = native_graph_reads::extract_graphs());

struct NativeStairCounts {
    std::int64_t riser_count = 0;
    double riser_height = 0, tread_depth = 0;
};
struct NativeRunCounts {
    std::uint64_t stair = 0;
    std::int64_t riser_count = 0;
    double height = 0;
    bool begin_with_riser = false, end_with_riser = false;
};
struct StairCounts {
    std::map<std::uint64_t, NativeStairCounts> stairs;
    std::map<std::uint64_t, NativeRunCounts> runs;
};
std::expected<StairCounts, rvt::error::Error> native_stair_counts(RevitFile& file, const Ids& stairs, const Ids& runs,
                                                                  const RecordWalk& walk = native_graph_reads::extract_graphs());

struct RailingRecords {
    std::map<std::uint64_t, std::uint64_t> stairs;
    Ids on_component, on_level;
    std::map<std::uint64_t, double> lengths;
};
std::expected<RailingRecords, rvt::error::Error> railing_records(RevitFile& file, const Ids& railings,
                                                                 const RecordWalk& walk = native_graph_reads::extract_graphs());
std::expected<std::map<std::uint64_t, double>, rvt::error::Error> railing_type_heights(
    RevitFile& file, const Ids& types, const RecordWalk& walk = native_graph_reads::extract_graphs());

// The length of a railing drawn along a line of length `path` over runs of
// horizontal length `run` (the longest parallel one) with steps of `rise`
// over `going`: the part over the run is measured along the slope. None
// unless every value is finite, the going is positive and both lengths are.
std::optional<double> sloped_railing_length(double path, double run, double rise, double going);

}  // namespace rvt::research::native_stairs
