#pragma once
// The body of a drawing view's border (the class-numbered DRAWINGVIEW
// entity), walked on the model's record itself by both directions (see
// entity_walk_io.hpp).

#include "plotwerk/entities/views.hpp"
#include "plotwerk/io/dwg/entity_walk_io.hpp"

namespace plotwerk::io::dwg::entity_walk {

template <typename Io>
void walk(Io& io, ViewBorder& v) {
    io.h(4, v.soft_reference);
    io.h(5, v.hard_reference);
    io.bs(v.flags);
    io.rd(v.first_corner.x);
    io.rd(v.first_corner.y);
    io.rd(v.second_corner.x);
    io.rd(v.second_corner.y);
    for (double& x : v.values) io.rd(x);
}

}  // namespace plotwerk::io::dwg::entity_walk
