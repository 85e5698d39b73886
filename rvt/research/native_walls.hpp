#pragma once
// Walls read from the object graphs of their native records.
//
// WallReads keeps, for one recovery run, the answers to the wall questions
// that cost a record walk each (a wall's type, whether it hosts a curtain
// panel, whether its top is joined to a roof, whether it is load-bearing,
// and the functions of wall types), so that one walk answers every id not
// asked before. native_walls_and_top_joins_into reads the straight walls in
// full for the wall recovery: location lines, end joins, joined walls, cut
// partners, face offsets and shell widths, and the roofs joined at their
// tops and bases. trimmed_ends settles where a wall end lies once the faces
// of the walls joined there trim it.

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/research/native_graph_reads.hpp"

namespace rvt::research::native_walls {

using native_graph_reads::Fv;
using native_graph_reads::GraphObject;
using native_graph_reads::Ids;
using native_graph_reads::ObjectGraph;
using native_graph_reads::RecordWalk;
using Error = rvt::error::Error;

class WallReads {
public:
    explicit WallReads(RecordWalk walk = native_graph_reads::extract_graphs()) : walk_(std::move(walk)) {}
    virtual ~WallReads() = default;

    // One walk answers the three questions for the ids not asked before; the
    // walk's error leaves the memo as it was.
    std::expected<void, Error> read_with(RevitFile& file, const Ids& types_and_panels, const Ids& top_joins,
                                         const Ids& load_bearing_ids);
    std::expected<std::map<std::uint64_t, std::int64_t>, Error> type_ids(RevitFile& file, const Ids& walls);
    std::expected<Ids, Error> host_panels(RevitFile& file, const Ids& walls);
    // Wall id -> the function of its type.
    std::expected<std::map<std::uint64_t, std::int64_t>, Error> type_functions(RevitFile& file, const Ids& walls);

    const RecordWalk& walk() const noexcept { return walk_; }

    std::map<std::uint64_t, std::int64_t> wall_types;
    Ids asked_types;
    Ids host_panel_walls;
    std::map<std::uint64_t, bool> top_joined;
    Ids asked_top_joins;
    std::map<std::uint64_t, std::int64_t> functions;
    Ids asked_type_functions;
    std::map<std::uint64_t, bool> load_bearing;
    Ids asked_load_bearing;

private:
    RecordWalk walk_;
};

// The members a wall walk decodes of "SWall" and "ArcWall" records; none
// (the whole record) for other classes.
std::optional<std::vector<std::string>> wall_read_fields(std::string_view class_name);

// Type id -> its name, for the given ids whose record is a curtain wall type.
std::expected<std::map<std::uint64_t, std::optional<std::string>>, Error> curtain_wall_types(
    RevitFile& file, const Ids& type_ids, std::pair<std::uint32_t, std::uint32_t> releases,
    const RecordWalk& walk = native_graph_reads::extract_graphs());

// ---- Straight walls in full ----------------------------------------------------

using Line = std::array<double, 4>;  // start x, start y, end x, end y
using JoinMember = std::pair<std::int64_t, std::uint32_t>;  // element id, joined end

struct NativeWall {
    std::optional<std::int64_t> cross_section;
    std::optional<std::int64_t> start_join_type;
    std::optional<std::int64_t> end_join_type;
    std::optional<std::pair<double, double>> shell_widths;       // exterior, interior
    std::optional<std::pair<double, double>> face_offset_range;  // smallest, largest
    std::array<std::optional<std::int64_t>, 2> omitted_targets;
    std::optional<std::uint64_t> type_id;
    std::array<std::vector<std::int64_t>, 2> exposed_faces;
    std::vector<JoinMember> joined_walls;
    std::vector<std::int64_t> step_partners;  // -1 where a step's partner does not read
    std::optional<std::vector<JoinMember>> start_members;
    std::optional<std::vector<JoinMember>> end_members;
    Line line{};
    bool has_roof_join = false;
    std::optional<bool> flipped;

    const std::optional<std::vector<JoinMember>>& members(int end) const { return end == 0 ? start_members : end_members; }
    std::optional<std::int64_t> join_type(int end) const { return end == 0 ? start_join_type : end_join_type; }
};

struct EndJoins {
    std::array<std::optional<std::vector<std::uint64_t>>, 2> joined;
    Line line{};
};

struct NativeWalls {
    std::map<std::uint64_t, NativeWall> native_walls;
    std::map<std::uint64_t, Line> location_lines;
    std::map<std::uint64_t, bool> top_joined;
    Ids uncut_walls;
    std::map<std::uint64_t, std::vector<std::uint64_t>> top_cutters;
    std::map<std::uint64_t, std::vector<std::uint64_t>> base_roofs;
    std::map<std::uint64_t, std::vector<std::uint64_t>> cut_partners;
    Ids plain_step_walls;
    std::map<std::uint64_t, std::vector<std::uint64_t>> roof_joins;
    std::map<std::uint64_t, EndJoins> end_joins;
};

// Reads the walls of `read` in full and answers the memo questions for them
// and for the walls of `further`; the memo takes the answers.
std::expected<NativeWalls, Error> native_walls_and_top_joins_into(RevitFile& file, const Ids& read, const Ids& further,
                                                                  WallReads& reads);

// The readers over one record's graph or one graph value.
std::optional<std::size_t> location_curve_index(const ObjectGraph& graph);
std::optional<Line> line_ends(const Fv& value);
std::optional<Line> location_curve(const ObjectGraph& graph);
std::optional<Line> record_line(const ObjectGraph& graph);
std::array<std::optional<std::vector<std::uint64_t>>, 2> real_joined(const ObjectGraph& graph, std::uint64_t wall);
std::vector<JoinMember> join_members(const Fv& control);
std::vector<const Fv*> end_controls(const std::vector<const Fv*>& controls, std::int64_t wall, std::uint32_t end);
std::optional<std::pair<double, double>> shell_widths(const GraphObject& compound_structure);
std::optional<std::pair<double, double>> face_offsets(const ObjectGraph& graph, const Line& line);

// ---- Trimmed ends --------------------------------------------------------------

using EndJoinMap = std::map<std::pair<std::uint64_t, int>, Ids>;  // (wall id, end) -> joined ids

struct TrimmedEnd {
    bool agrees = false;
    double position = 0;
};

// The positions along the wall's line (0 at its start) at which the faces
// of the walls joined at each end trim it, and whether they agree with the
// reaches the wall recovery found (reaches[e]: how far end e lies beyond the
// line's end, outward).
TrimmedEnd trimmed_end(std::uint64_t wall, const NativeWall& record, const std::map<std::uint64_t, NativeWall>& walls,
                       const EndJoinMap& end_joins, const std::array<std::optional<double>, 2>& reaches, int end);

}  // namespace rvt::research::native_walls
