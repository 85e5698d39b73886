/*
 * Explicitly instantiates LazyBox for ClassObjectData, emitting its member definitions here.
 */
#include "plotwerk/objects/stub_objects.hpp"

namespace plotwerk {

template class LazyBox<ClassObjectData>;

}  // namespace plotwerk
