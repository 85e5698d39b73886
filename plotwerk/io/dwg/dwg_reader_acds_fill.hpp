#pragma once
// The data-store fill that runs before a DWG drawing is written as DXF:
// modeler entities flagged as keeping their ACIS data in the drawing's
// data-store section, and still without SAT text or SAB bytes after the
// read, get the SAB bytes that the section's data records hold for them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "plotwerk/handle_map.hpp"
#include "plotwerk/io/dwg/acds_reader.hpp"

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

// end_mark for the blobs of one section, in the order they stand: each
// mark is searched from where the last search found it, so that the whole
// costs about one read of the section however many blobs lack their mark.
class EndMarks {
public:
    explicit EndMarks(std::span<const std::byte> data);
    std::optional<std::size_t> end(std::size_t limit, std::size_t start);

private:
    std::array<dwg_reader::MarkerSearch, 3> marks_;
    std::size_t size_;
};

// The SAB blobs that the "_data_" segments of a section hold for the
// candidate handles (the first one found for a handle wins), freed of the
// "blob01" segment headers inside them.
HandleHashMap<std::vector<std::uint8_t>> data_store_blobs(std::span<const std::byte> data,
                                                          const HandleSet& candidates);

}  // namespace plotwerk::io::dwg::acds
