#include "plotwerk/entities/solid_passes.hpp"

namespace plotwerk {
// TODO(solid passes): collect the kept loft references, curves, history
// handles and loft options and apply them; nothing is collected yet.
void loft_surface_curves::restore_references(CadDocument&) {}
void loft_surface_curves::restore(CadDocument&) {}
void surface_history::restore(CadDocument&) {}
void loft_parameters::restore(CadDocument&) {}
}  // namespace plotwerk
