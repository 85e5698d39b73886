#pragma once
// Geometric constraints name the edges of a lightweight polyline by the
// identifiers of their end vertices. A file that does not keep those
// identifiers on the vertices loses the link; this pass rebuilds them
// from the edge ids held by the drawing's associative geometry
// dependencies.

#include <cstddef>

namespace plotwerk {

class CadDocument;

// Gives the vertices of each polyline without identifiers the ids its
// edges chain up to, when the chain covers every vertex exactly; returns
// the number of polylines changed. Only changed polylines are copied and
// lose their cached record. Running it again changes nothing.
std::size_t restore_constraint_vertex_ids(CadDocument& doc);

}  // namespace plotwerk
