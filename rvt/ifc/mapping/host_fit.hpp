#pragma once
// Doors and windows inside their host walls. The box an element record
// stores for a family instance is the extent of everything the family
// draws, which for a door holds its swing and for a window can reach well
// past the wall face. A door or window sits in its wall, so across a thin
// host its box is cut back to the host's thickness.

#include "rvt/ifc/entities.hpp"

namespace rvt::ifc::mapping {

// Cuts the box body of a hosted filler back to its host's extent across the
// direction in which the host is thin, and moves the filler's location to
// the middle of what is left. Works only on a filler whose body is a plain
// box with a location and no solid, hosted by an element with a location
// and a box or polygon plan body and no solid, whose plan outline is at most
// 3 feet thick across the filler and less than half as thick as it is long.
// True when the filler changed; a filler whose box does not reach across
// the host's middle plane (wholly outside, or offset so that it only
// overlaps a face) is left as it is, so that a misplaced box stays visible.
bool fit_into_host(entities::Element& filler, const entities::Element& host);

}  // namespace rvt::ifc::mapping
