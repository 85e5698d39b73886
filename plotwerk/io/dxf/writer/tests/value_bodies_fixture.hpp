#pragma once
// What the value-body tests share: one record of a written file (the file
// passing the checker), the groups after one of its markers, a
// dynamic-block object made from its value and the check that such
// objects read back with their values.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dxf_checker.hpp"
#include "plotwerk/document.hpp"
#include "sample_drawings.hpp"

namespace plotwerk::io::dxf::writer::value_bodies {

using testing::Pair;
using testing::read_file;
using testing::read_pairs;
using testing::write_file;
using Pairs = std::vector<Pair>;

// The groups of the first record of the type after group 0, values trimmed.
Pairs record(const std::vector<std::uint8_t>& bytes, std::string_view type);
// The first `count` groups after the marker.
Pairs after_marker(const Pairs& r, std::string_view marker, std::size_t count);
// A dynamic-block object with its value.
DynamicBlockObject value_object(std::string name, Handle h, DynamicBlockData value);
// Writes the drawing, checks the file and reads it back: every object's
// value comes back equal.
CadDocument expect_values_read_back(const CadDocument& doc, const std::vector<DynamicBlockObject>& objects,
                                    DxfVersion version, bool binary);

}  // namespace plotwerk::io::dxf::writer::value_bodies
