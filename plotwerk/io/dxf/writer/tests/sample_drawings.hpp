#pragma once
// Drawings the writer tests build: a new drawing with a block "B" holding a
// CIRCLE; LINE, ARC, CIRCLE, TEXT, MTEXT, SPLINE and an INSERT of "B" (with
// two attributes when asked) in model space; an INSERT of "B" and a LINE in
// paper space.

#include <string_view>

#include "plotwerk/document.hpp"

namespace plotwerk::io::dxf::writer::testing {

// Adds the entity to the named block's record; returns its handle.
Handle add(CadDocument& doc, EntityType e, std::string_view block = "*Model_Space");
CadDocument sample_drawing(bool with_attributes = true);

}  // namespace plotwerk::io::dxf::writer::testing
