#pragma once
// The box a multiline text's characters take, for the drawing's extents:
// the width and height the file gave for them, or else an estimate from
// its lines, their heights and width factors; never its reference
// rectangle where the text is narrower. The box is placed by the text's
// attachment point and turned with its direction in its plane.

#include "plotwerk/entities/entity.hpp"

namespace plotwerk::io::dwg {

// `style_width_factor` widens the characters of the spans that set no
// width factor of their own.
BoundingBox3D mtext_extent(const MText& text, double style_width_factor);

}  // namespace plotwerk::io::dwg
