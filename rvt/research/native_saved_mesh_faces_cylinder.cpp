// Cylindrical faces.

#include <fmt/format.h>

#include "rvt/research/native_saved_mesh_faces_steps.hpp"

namespace rvt::research::native_saved_mesh {

Result<FaceMesh> cylinder_face(const ObjectGraph&, std::size_t) { return fail("unsupported surface CylSurf"); }

}  // namespace rvt::research::native_saved_mesh
