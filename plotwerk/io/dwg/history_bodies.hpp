#pragma once
// Entity bodies embedded in solid-history records are DWG bit coded in
// either format. The DXF reader, a layer below the codec, keeps them as
// their bits; this step decodes them after a DXF read, as the DWG reader
// does while it reads.

#include "plotwerk/document.hpp"

namespace plotwerk::io::dwg {

// Decodes every body still held as bits in the sweep, loft and revolve
// nodes, with the drawing's version (AC1024's layout when it is unknown).
// A body the codec does not decode stays as it is; a second call changes
// nothing.
void decode_history_bodies(CadDocument& doc);

}  // namespace plotwerk::io::dwg
