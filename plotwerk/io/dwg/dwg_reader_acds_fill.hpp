#pragma once
// The data-store fill that runs before a DWG drawing is written as DXF:
// modeler entities flagged as keeping their ACIS data in the drawing's
// data-store section, and still without SAT text or SAB bytes after the
// read, get the SAB bytes that the section's data records hold for them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "plotwerk/handle_map.hpp"

namespace plotwerk {
class CadDocument;
}

namespace plotwerk::io::dwg::acds {

// Returns (filled, missing): the candidates that received SAB bytes and
// those that did not. Reads the section kept by the DWG read or, when the
// read kept none, the input file again; every failure only leaves
// candidates missing.
std::pair<std::uint64_t, std::uint64_t> fill(const std::filesystem::path& input, CadDocument& doc);

// The position just after the first end mark of a SAB blob found between
// start and limit (the binary ASM end, the text ACIS end and the binary
// ACIS end: the smallest end of those found); nothing when none is there.
std::optional<std::size_t> end_mark(std::span<const std::byte> data, std::size_t limit, std::size_t start);

// The SAB blobs that the "_data_" segments of a section hold for the
// candidate handles (the first one found for a handle wins), freed of the
// "blob01" segment headers inside them.
HandleHashMap<std::vector<std::uint8_t>> data_store_blobs(std::span<const std::byte> data,
                                                          const HandleSet& candidates);

}  // namespace plotwerk::io::dwg::acds
