#pragma once
// The small value types of the drawing model: handles, versions, colours,
// line weights, transparency, vectors, matrices, transforms and boxes.

#include "plotwerk/types/bounds.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/line_weight.hpp"
#include "plotwerk/types/transform.hpp"
#include "plotwerk/types/vector.hpp"
#include "plotwerk/types/version.hpp"
