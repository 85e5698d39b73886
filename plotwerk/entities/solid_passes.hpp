#pragma once
// Restoring the data that the library keeps for lofted and history-bearing
// surfaces (in extended data and xrecords) onto the entities and objects
// after a read. These belong to the solid passes, which are not built yet:
// until they are, each step finds nothing to restore and changes nothing.

namespace plotwerk {
class CadDocument;
namespace loft_surface_curves {
void restore_references(CadDocument& doc);
void restore(CadDocument& doc);
}  // namespace loft_surface_curves
namespace surface_history {
void restore(CadDocument& doc);
}
namespace loft_parameters {
void restore(CadDocument& doc);
}
}  // namespace plotwerk
