#pragma once
// The last steps of the model assembly that read the handoff properties the
// element mapping leaves for later passes: the two text tallies of the
// export diagnostics, and doors without a host moved onto the placement
// origin their family instance stores.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/ifc/entities.hpp"

namespace rvt::ifc {

// Entity index -> properties for later passes; never written to the file.
using HandoffProperties = std::map<entities::EntityIndex, std::vector<entities::Property>>;

// How often each text value of the handoff properties of that name occurs.
std::map<std::string, std::uint64_t> handoff_text_tally(const HandoffProperties& handoffs, std::string_view name);

// Doors without a host, opening cut or own body solid whose handoffs hold a
// stored origin: the door moves onto it and its box becomes a placed
// extrusion that keeps it where it was. The number moved.
std::uint64_t move_doors_to_stored_origins(std::vector<entities::IfcEntity>& entities, const HandoffProperties& handoffs,
                                           const std::map<entities::EntityIndex, entities::OpeningCut>& opening_cuts);

}  // namespace rvt::ifc
