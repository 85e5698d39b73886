#pragma once
// Faces of a saved boundary representation that have no edge loops. Some
// are the signature of an empty trim on a bounded plane (fixed flags, no
// regions, loops or fillings, render style -1, named by no edge or only by
// isolated edges); the others leave their element partial.

#include <cstdint>
#include <map>

#include "rvt/research/graph_value.hpp"
#include "rvt/research/native_parameters.hpp"
#include "rvt/research/native_saved_mesh.hpp"

namespace rvt::research::native_empty_faces {

using graph_value::Fv;
using native_parameters::ObjectGraph;

// Whether a member, when present, is the element identifier -1.
bool is_minus_one_id(const Fv* value);
// Whether a member, when present, is a pointer whose first "pointer_token"
// is the unsigned 0.
bool is_null_pointer(const Fv* value);
// Whether a surface's "m_Envelope"."m_corners" are two finite 2D corners,
// the second strictly above the first in both coordinates.
bool ordered_finite_envelope(const Fv& value);

// What the edges of one graph say about the faces they name.
struct EmptyTrimIndex {
    // Faces named by some edge's "m_pFace": true when one of those edges is
    // not isolated.
    std::map<std::uint64_t, bool> faces;
    bool edge_face_failure = false;
    bool loop_link_failure = false;
};

EmptyTrimIndex build_index(const ObjectGraph& graph, native_saved_mesh::PointerIndex pointers);

// Whether a face without a mesh is a recognised empty trim.
bool qualified_empty_face(const ObjectGraph& graph, native_saved_mesh::PointerIndex pointers, const EmptyTrimIndex& index,
                          std::uint64_t face);

}  // namespace rvt::research::native_empty_faces
