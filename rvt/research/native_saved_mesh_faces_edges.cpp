// Edges shared by a planar and a curved face, or by two cylinders.

#include "rvt/research/native_saved_mesh_faces_steps.hpp"

namespace rvt::research::native_saved_mesh {

Result<Segment> refined_plane_edge(const ObjectGraph&, PointerIndex, std::size_t, std::size_t, std::size_t,
                                   const Segment& own, std::size_t, std::size_t, std::uint64_t) {
    return own;
}

Result<Segment> refined_curved_edge(const Fv&, const Fv&, const Segment& own, std::uint64_t) { return own; }

Result<Segment> refined_cylinder_pair_edge(const ObjectGraph&, std::size_t, std::size_t, const Segment& own,
                                           const Fv&, const Fv&, std::uint64_t) {
    return own;
}

}  // namespace rvt::research::native_saved_mesh
