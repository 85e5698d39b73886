#pragma once
// A small drawing for the DWG writer's tests: a layer with its own line
// type (with a text element), a block with a line, and a line, arc, circle
// and point in model space.

#include "plotwerk/document.hpp"

namespace plotwerk::io::dwg::testing {

struct WriterFixture {
    CadDocument doc;
    Handle walls, model_line, arc, circle, point, block_line, block;
};

WriterFixture writer_fixture(DxfVersion v);

}  // namespace plotwerk::io::dwg::testing
