#pragma once
// The cell style a table record starts from before its groups or fields
// are read, alike in both file forms: where a file says nothing the text
// height is 0.18 and each border's line weight is its layer's.

#include "plotwerk/entities/table_entity.hpp"

namespace plotwerk::io::dxf {

inline CellStyle default_cell_style() {
    CellStyle s;
    s.text_height = 0.18;
    for (CellBorder& b : s.borders) b.line_weight = LineWeight::by_layer();
    return s;
}

}  // namespace plotwerk::io::dxf
