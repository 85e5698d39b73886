#pragma once
// The bodies of Areas: the region the boundary lines of an Area's scheme
// enclose on its Level around the Area's point (or the region of Revit's own
// area plan when the two agree), with its holes, from the Area's Level up to
// the next building storey; or the one reason why the file does not prove
// such a body.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "rvt/elements.hpp"
#include "rvt/research/partition_levels.hpp"
#include "rvt/research/partition_area_boundaries.hpp"
#include "rvt/research/partition_area_records.hpp"
#include "rvt/research/partition_design_options.hpp"
#include "rvt/research/partition_element_records.hpp"
#include "rvt/value_source.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::research::partition_area_bodies {

using partition_area_boundaries::Arrangement;
using partition_area_boundaries::AreaFace;
using partition_area_boundaries::Point;
using partition_area_records::AreaRecord;
using partition_element_records::PartitionElementRecord;

// ---- Boundary lines and line groups ----------------------------------------

struct LineRecord {
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    double base = 0;  // the box's minimum z
    std::uint32_t level = 0;
    std::uint32_t scheme = 0;
    std::set<std::uint32_t> named;
    bool operator==(const LineRecord&) const = default;
};

using GroupKey = std::pair<std::uint32_t, std::uint32_t>;  // (Level id, scheme id)

struct BoundaryLines {
    std::vector<double> heights;  // stray heights
    std::map<std::uint32_t, LineRecord> lines;
    std::set<std::uint32_t> differing;    // copies not identical
    std::set<std::uint32_t> conflicting;  // copies on another Level, scheme or height
    std::map<GroupKey, std::vector<std::uint32_t>> groups;
    std::set<std::uint32_t> seen;
    std::set<GroupKey> non_primary_groups;
    std::map<std::uint32_t, std::pair<std::string, std::uint64_t>> sources;
    bool missing_height = false;
};

struct LineReading {
    const std::set<std::uint32_t>& level_ids;
    const std::set<std::uint32_t>& scheme_ids;
    const partition_design_options::DesignOptions& options;
    bool options_read = false;
    bool keep_sources = false;
};

// The table of the line records (category -2000079), in scan order.
BoundaryLines boundary_lines_from(std::span<const PartitionElementRecord> records, const LineReading& reading);

struct GroupArrangement {
    Arrangement arrangement;
    std::vector<std::array<double, 4>> off_axis_boxes;  // left, bottom, right, top

    // Whether a left-out line lies at or within 0.01 of the outline's box.
    bool blocks(std::span<const Point> outline) const;
};

struct Group {
    enum class State : std::uint8_t { Unreadable, CopiesDiffer, NoArrangement, Arranged };
    State state = State::Unreadable;
    std::optional<GroupArrangement> arranged;
};

// The line group of a (Level, scheme) pair at the Level's elevation.
Group line_group(const BoundaryLines& lines, GroupKey key, double elevation);

// ---- Area points -------------------------------------------------------------

struct AreaPoint {
    Point point;
    std::uint64_t offset = 0;  // where the point was read
};
using AreaRecords = std::map<std::uint32_t, AreaRecord>;
using AreaPoints = std::map<std::uint32_t, AreaPoint>;

// A data object of a partition: its start and end, its element id and its
// tag (the word 16 bytes after its start; its low 16 bits are the class tag).
struct DataObject {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint32_t id = 0;
    std::uint32_t tag = 0;
};

// The points of the Areas of one stream, added to the readings.
class PointReadings {
public:
    void wide(std::span<const std::byte> stream, std::span<const DataObject> objects, const AreaRecords& records,
              const std::set<std::uint32_t>& areas_here);
    void narrow(std::span<const std::byte> stream, const AreaRecords& records, const std::set<std::uint32_t>& areas_here,
                const std::set<std::uint32_t>& level_ids);
    AreaPoints take() &&;

private:
    void offer(std::uint32_t id, std::optional<AreaPoint> reading);
    std::map<std::uint32_t, std::optional<AreaPoint>> entries_;
};

// ---- Region choice ---------------------------------------------------------

// The region of Revit's own area plan for an Area.
struct AreaRegion {
    std::vector<Point> outline;
    std::vector<std::optional<Point>> outline_arcs;
    std::vector<std::vector<Point>> holes;
    std::vector<std::vector<std::optional<Point>>> hole_arcs;
    std::vector<SourcePart> sources;
    std::set<std::uint32_t> line_ids;
};
// An Area's entry of the plan topology: its region or a refusal code.
using TopologyEntry = std::variant<AreaRegion, std::string>;
using AreaRegions = std::map<std::uint64_t, TopologyEntry>;

using FaceResult = std::variant<AreaFace, std::string>;

// The face of the arrangement around the point, or a refusal code.
FaceResult face_at(const GroupArrangement& group, std::optional<Point> point);

struct RegionChoice {
    FaceResult face;
    std::vector<SourcePart> sources;
    bool plan_topology = false;
    bool unchecked = false;
};
RegionChoice choose_region(const Group& group, std::optional<Point> point, std::optional<TopologyEntry> topology);

// Every vertex of each loop within 1e-4 of an edge of the other.
bool same_outline(std::span<const Point> a, std::span<const Point> b);
// The plan topology's codes for a loop it read but rejected.
bool topology_failed_a_check(std::string_view code);

// ---- Area bodies ---------------------------------------------------------------

struct AreaBody {
    AreaFace face;
    std::vector<SourcePart> sources;
    double base = 0;
    double height = 0;
    bool joined = false;
    bool plan_topology = false;
    bool unchecked = false;
};

struct AreaBodies {
    std::map<std::uint32_t, AreaBody> bodies;
    std::map<std::uint32_t, std::string> refusals;
};

struct AreaContext {
    const std::set<std::uint32_t>& declared;
    const std::set<std::uint32_t>& level_ids;
    const std::set<std::uint32_t>& scheme_ids;
    std::span<const PartitionLevel> levels;
    bool options_read = false;
};

// The bodies from what the readers found: the line table (none when every
// Area is refused before it is read), the points and the plan topology.
// Value sources are noted on the file when given.
AreaBodies area_bodies_from(const AreaRecords& records, const std::set<std::uint32_t>& line_ids, const AreaContext& context,
                            const BoundaryLines& lines, const AreaPoints& points, AreaRegions regions, RevitFile* notes);

// Every Area of the records ends with one body or one refusal.
AreaBodies area_bodies(RevitFile& file, std::uint32_t release, const AreaRecords& records,
                       const std::set<std::uint32_t>& line_ids, const AreaContext& context,
                       const partition_design_options::DesignOptions& options, AreaRegions regions);

}  // namespace rvt::research::partition_area_bodies

namespace rvt::research::partition_area_records {

struct AreaServices {
    // The regions of Revit's own area plan by Area id.
    std::function<partition_area_bodies::AreaRegions(RevitFile&, const std::set<std::uint64_t>&)> area_regions;
};

// The Areas a run left out, by refusal code, for the export's diagnostics.
struct AreaNotes {
    std::uint64_t unread_chain_records = 0;
    std::map<std::string, std::vector<partition_element_records::LeftOutElement>> refused;
};
// The notes of the file's last Area reading.
std::shared_ptr<const AreaNotes> area_notes(const RevitFile& file);

}  // namespace rvt::research::partition_area_records
