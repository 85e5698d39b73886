#pragma once
// Mirroring: the plain transform, then the corrections a reflection needs
// so that texts stay readable (unless asked to mirror them), hatch patterns
// keep their orientation (unless asked to follow), faces and meshes keep
// their winding and inserts and multilines keep their sides. A refused
// transform (the identity or a non-finite entry) changes nothing.

#include "plotwerk/entities/entity.hpp"

namespace plotwerk::modification {

void mirror(EntityType& entity, const Transform& t, const MirrorOptions& options);

// The routine for texts, shared by attributes and inserts.
void mirror_text_with_options(Text& text, const Transform& t, const MirrorOptions& options);

}  // namespace plotwerk::modification
