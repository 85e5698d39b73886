#pragma once
// The 16-bit type codes of class-numbered records: a DXF class name maps to
// the code under which the DWG reader dispatches that kind, so one switch
// serves fixed-code and class-numbered records alike.

#include <cstdint>
#include <optional>
#include <string_view>

namespace plotwerk::io::dwg::object_reader {

// The code of a DXF class name after full Unicode upper-casing; none for a
// name that has no code of its own.
std::optional<std::uint16_t> dxf_name_to_type_code(std::string_view name);

}  // namespace plotwerk::io::dwg::object_reader
