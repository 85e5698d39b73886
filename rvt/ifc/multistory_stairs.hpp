#pragma once
// Copies of multistory stairs: where the levels of a multistory stair group
// leave a level-to-level gap that none of its stairs spans, a copy of the
// stair ending at the gap's lower level, with all its parts, is put into the
// gap, moved up by the gap's height. Read before the model's post-passes,
// copied after them; only stairs exported as a whole with parts are copied.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rvt/error.hpp"
#include "rvt/ifc/model.hpp"
#include "rvt/reader.hpp"

namespace rvt::ifc::multistory_stairs {

struct Member {
    std::uint64_t stair_id = 0;
    std::uint64_t base_level_id = 0;
    std::uint64_t top_level_id = 0;
};
struct MultistoryGroup {
    std::vector<Member> members;
};
struct Level {
    std::string name;
    double elevation = 0.0;  // feet
};
struct MultistoryRead {
    std::vector<MultistoryGroup> groups;
    std::map<std::uint64_t, Level> levels;
};

// The stairs the model exports as a whole with parts.
struct CarriedStairs {
    std::map<entities::EntityIndex, std::vector<entities::EntityIndex>> wholes;  // whole -> parts
    std::map<std::uint64_t, entities::EntityIndex> stairs;                       // element id -> stair entity
};
CarriedStairs stairs_carried_by_parts(const std::vector<entities::IfcEntity>& entities);

struct PlannedCopy {
    std::string level_name;  // the gap's lower level
    double elevation = 0.0;
    std::uint64_t stair_id = 0;
    double lift = 0.0;  // feet
};
using Reasons = std::map<std::string, std::uint64_t>;
// The copies one group needs, counting what it cannot fill under reasons.
std::vector<PlannedCopy> plan_copies(const MultistoryGroup& group, const std::map<std::uint64_t, Level>& levels,
                                     const CarriedStairs& carried, Reasons& reasons);

struct MultistoryReport {
    std::uint64_t groups = 0, copies = 0, entities = 0;
    Reasons skipped;
    std::uint64_t skipped_total() const;
};

// None when there is nothing to copy: a release other than 2024, no stair
// with parts, or no group.
std::optional<std::expected<MultistoryRead, rvt::error::Error>> read_multistory_stairs(RevitFile& file,
                                                                                      const IfcModel& model);
// Appends the copies to the model; never fails.
MultistoryReport copy_multistory_stairs(IfcModel& model, const MultistoryRead& read);

}  // namespace rvt::ifc::multistory_stairs
