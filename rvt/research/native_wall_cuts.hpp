#pragma once
// The steps that cut walls, read from the walls' native records and kept on
// the open file so that each wall record is walked once per file; and the
// boxes, in model coordinates, of the elements that make those cuts:
// rectangular openings, cutting family instances, and the boxes of the
// fixed-layout element records.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/native_graph_reads.hpp"

namespace rvt::research::native_wall_cuts {

using native_graph_reads::FaceMesher;
using native_graph_reads::Ids;
using native_graph_reads::ObjectGraph;
using native_graph_reads::Point3;
using native_graph_reads::Record;
using native_graph_reads::RecordWalk;
using Error = rvt::error::Error;

enum class WallCutKind : std::uint8_t { EmbedWall, Cutout, RectOpening, ShadowCutout };

struct WallCutStep {
    std::optional<std::uint64_t> step_id;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> source;  // other wall, repeated step id
    std::uint64_t instance_id = 0;
    std::optional<bool> cuts_something;
    WallCutKind kind = WallCutKind::Cutout;
    bool operator==(const WallCutStep&) const = default;
};

// What the file keeps of the wall walks.
struct WallCutMemo {
    Ids asked_wall_ids;
    std::map<std::uint64_t, std::vector<WallCutStep>> wall_steps;
    Ids walls_without_roof_join;
};
// The file's memo; empty before the first walk.
const WallCutMemo& wall_cut_memo(const RevitFile& file);

// The record visitor of the wall walk.
struct WallRecordReader {
    Ids seen_walls;
    Ids roof_joined_walls;
    std::map<std::uint64_t, std::vector<WallCutStep>> steps;
    void operator()(const Record& record);
};

// Keeps what a reader saw of the records a walk delivered for these walls
// (every record of theirs, from a walk with the options of the wall walk),
// so that the wall walk is not run again for them.
void keep_walked_walls(RevitFile& file, const Ids& walls, WallRecordReader reader);
// Makes sure every requested wall has been asked for, with at most one walk.
std::expected<void, Error> remember_wall_records(RevitFile& file, const Ids& walls,
                                                 const RecordWalk& walk = native_graph_reads::extract_graphs());
// The memoised steps of the requested walls that have a record.
std::expected<std::map<std::uint64_t, std::vector<WallCutStep>>, Error> wall_cut_steps(
    RevitFile& file, const Ids& walls, const RecordWalk& walk = native_graph_reads::extract_graphs());

// ---- Boxes ---------------------------------------------------------------------

using Box = std::array<double, 6>;  // minimum x, y, z, maximum x, y, z
using Location = std::array<double, 6>;  // origin x, y, z, unit direction x, y, z

// The boxes of the element records of the ids, per record found (releases
// 2024 to 2027). Never fails.
std::map<std::uint64_t, std::vector<Box>> frame_boxes(RevitFile& file, const Ids& ids);
std::expected<std::map<std::uint64_t, Box>, Error> rect_opening_boxes(
    RevitFile& file, const Ids& ids, const RecordWalk& walk = native_graph_reads::extract_graphs());
std::expected<std::map<std::uint64_t, Location>, Error> wall_location_lines(
    RevitFile& file, const Ids& walls, const RecordWalk& walk = native_graph_reads::extract_graphs());
std::expected<std::map<std::uint64_t, Box>, Error> instance_cut_boxes(
    RevitFile& file, const Ids& ids, const RecordWalk& walk = native_graph_reads::extract_graphs(),
    const FaceMesher& mesher = native_graph_reads::saved_face_points());
// The vertices of a family symbol's cut geometries, when their boxes overlap.
std::optional<std::vector<Point3>> complex_cut_vertices(const ObjectGraph& graph, const FaceMesher& mesher);

}  // namespace rvt::research::native_wall_cuts
