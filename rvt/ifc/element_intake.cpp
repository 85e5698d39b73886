#include "rvt/ifc/model_assembly.hpp"

namespace rvt::ifc {

std::expected<void, rvt::error::Error> append_production_walker_elements(RevitFile&, const WalkScanLimits&,
                                                                         const WalkerControl& control, IntakeLists,
                                                                         bool) {
    if (control.cancelled()) return std::unexpected(rvt::error::Error::cancelled());
    // The schema walker is not part of this build yet: a walk that cannot
    // run leaves the intake empty, as any walker failure other than a
    // cancellation does.
    return {};
}

}  // namespace rvt::ifc
