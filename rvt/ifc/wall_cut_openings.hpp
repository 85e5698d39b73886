#pragma once
// The openings that a wall's own cut steps record besides its doors and
// windows: rectangular wall openings, embedded curtain walls, recessed
// cabinets and the cut a door leaves in a second wall.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rvt/ifc/entities.hpp"
#include "rvt/ifc/model_completion.hpp"
#include "rvt/research/native_wall_cuts.hpp"

namespace rvt {
class RevitFile;
}

namespace rvt::ifc {

using WallCutRefusals = std::map<std::string, std::uint64_t>;

// What the pass reads of the file; a missing read leaves its map empty.
struct WallCutReads {
    std::map<std::uint64_t, std::vector<research::native_wall_cuts::WallCutStep>> steps;
    std::map<std::uint64_t, std::vector<research::native_wall_cuts::Box>> frame_boxes;
    std::map<std::uint64_t, research::native_wall_cuts::Box> cabinet_boxes;
    std::map<std::uint64_t, research::native_wall_cuts::Box> opening_boxes;
    std::map<std::uint32_t, std::string> global_ids;
};

// The readers the pass calls; tests hand in their own.
struct WallCutReaders {
    using Ids = research::native_wall_cuts::Ids;
    std::function<std::optional<decltype(WallCutReads::steps)>(const Ids& walls)> steps;
    std::function<decltype(WallCutReads::frame_boxes)(const Ids&)> frame_boxes;
    std::function<decltype(WallCutReads::cabinet_boxes)(const Ids&)> cabinet_boxes;
    std::function<decltype(WallCutReads::opening_boxes)(const Ids&)> opening_boxes;
    std::function<decltype(WallCutReads::global_ids)()> global_ids;
};
// The readers of an open file.
WallCutReaders file_wall_cut_readers(RevitFile& file);

// Appends one wall cut opening per accepted cut step of the exported
// axis-aligned walls, then the opening property sets their cutters hand
// over; counts every refused step of a known cutter by its reason.
void attach_wall_cut_openings(WallCutRefusals& refusals, const WallCutReaders& readers,
                              std::vector<entities::IfcEntity>& entities,
                              const std::map<entities::EntityIndex, entities::OpeningCut>& opening_cuts,
                              const HandoffProperties& handoffs);

}  // namespace rvt::ifc
