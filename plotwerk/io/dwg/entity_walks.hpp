#pragma once
// An entity body read or written by its walk: the walk is found by the
// body's type, so this header comes with all of them.

#include "plotwerk/io/dwg/entity_walk.hpp"
#include "plotwerk/io/dwg/entity_walk_annotations.hpp"
#include "plotwerk/io/dwg/entity_walk_dimensions.hpp"
#include "plotwerk/io/dwg/entity_walk_extended.hpp"
#include "plotwerk/io/dwg/entity_walk_hatch.hpp"
#include "plotwerk/io/dwg/entity_walk_multileader.hpp"
#include "plotwerk/io/dwg/entity_walk_polylines.hpp"
#include "plotwerk/io/dwg/entity_walk_references.hpp"
#include "plotwerk/io/dwg/entity_walk_text.hpp"
#include "plotwerk/io/dwg/entity_walk_views.hpp"

namespace plotwerk::io::dwg::entity_walk {

template <typename D>
D read_walked(DwgMergedReader& r, DwgVersion version = {}, DxfVersion dxf = {}) {
    D d;
    Reading io{r, version, dxf};
    walk(io, d);
    return d;
}

// A body, made from the model, written by its walk.
template <typename D>
void write_walked(DwgMergedWriter& w, D d, DwgVersion version, DxfVersion dxf) {
    Writing io{w, version, dxf};
    walk(io, d);
}

}  // namespace plotwerk::io::dwg::entity_walk
