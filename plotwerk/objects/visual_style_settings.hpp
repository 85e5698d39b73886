#pragma once
// The six face and edge settings of a visual style whose property list
// carries them: entries 0 to 3, 7 and 8, where they hold 32-bit integers.

#include "plotwerk/objects/stub_objects.hpp"

namespace plotwerk {

// Sets the settings from the stored property list; an entry that is missing
// or of another kind leaves its setting as it is.
void take_visual_style_settings(VisualStyle& style);

}  // namespace plotwerk
