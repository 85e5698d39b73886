#pragma once
// Drawings the writer tests build: a new drawing with a block "B" holding a
// CIRCLE; LINE, ARC, CIRCLE, TEXT, MTEXT, SPLINE and an INSERT of "B" (with
// two attributes when asked) in model space; an INSERT of "B" and a LINE in
// paper space.

#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "plotwerk/document.hpp"

namespace plotwerk::io::dxf::writer::testing {

// Adds the entity to the named block's record; returns its handle.
Handle add(CadDocument& doc, EntityType e, std::string_view block = "*Model_Space");
CadDocument sample_drawing(bool with_attributes = true);
// A multileader context with text and block content and one root holding
// two leader lines, the first with breaks.
MultiLeaderAnnotContext sample_multileader_context();
// The CONTEXT_DATA block, from its opening 300 to its closing 301, that the
// writer gives a multileader holding the context (empty on a failure,
// which fails the test).
std::vector<std::pair<int, std::string>> multileader_context_block(const MultiLeaderAnnotContext& context);

// The drawing written as DXF of the version (a failure fails the test and
// gives no bytes), and DXF bytes read back (a failure gives an empty drawing).
std::vector<std::uint8_t> write_file(const CadDocument& doc, DxfVersion v, bool binary = false);
CadDocument read_file(const std::vector<std::uint8_t>& bytes);

}  // namespace plotwerk::io::dxf::writer::testing
