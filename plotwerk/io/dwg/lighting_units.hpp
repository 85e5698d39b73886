#pragma once
// The drawing-wide lighting-units setting as far as LIGHT records go: a
// DWG LIGHT record carries its photometric part exactly when the drawing's
// "LIGHTINGUNITS" variable is "2", for every light alike, so the writer
// decides it for the drawing, never per light.

#include "plotwerk/database_references.hpp"
#include "plotwerk/document.hpp"
#include "plotwerk/error.hpp"

namespace plotwerk::io::dwg {

enum class LightingUnits : std::uint8_t {
    Absent,       // no dictionary entry names the variable
    Photometric,  // an entry names a variable whose value is "2"
    Other,        // the variable is there with another value
};

// Looks at every dictionary entry named "LIGHTINGUNITS" (ASCII case
// ignored), as a DWG reader does.
LightingUnits lighting_units(const CadDocument& document);

// Whether the drawing's LIGHT records are written with their photometric
// part: the variable says so, or the drawing has none and a light carries
// photometric data (prepare_lighting_units then adds the variable).
bool writes_photometric_lights(const CadDocument& document);

// A drawing without the variable whose lights carry photometric data gets
// "LIGHTINGUNITS" = "2" in its variable dictionary (made when missing), so
// that the data is read back; without it every light would lose it.
DxfResult<void> prepare_lighting_units(DocumentView& view);

}  // namespace plotwerk::io::dwg
