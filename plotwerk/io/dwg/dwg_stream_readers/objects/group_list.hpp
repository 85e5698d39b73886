#pragma once
// The list of DXF groups that a decoded object is turned into (see the DXF
// writer's group list, which the DXF writer shares).

#include "plotwerk/io/dxf/writer/group_list.hpp"

namespace plotwerk::io::dwg::object_reader {

using dxf::writer::Groups;
using dxf::writer::head_groups;

}  // namespace plotwerk::io::dwg::object_reader
