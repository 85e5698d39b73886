/*
 * Compiles the LazyBox members that common.hpp declares extern.
 */
#include "plotwerk/entities/common.hpp"

namespace plotwerk {

// Without this, code copying an EntityCommon would not link.
template class LazyBox<EntityCommonRare>;

}  // namespace plotwerk
