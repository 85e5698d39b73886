#pragma once
// The side file of to-dxf that carries the drawing's solids: one compact
// JSON object {"empty":[...],"steps":[...]} beside the DXF output.

#include <expected>
#include <filesystem>
#include <string>

#include "plotwerk/entities/solid_passes.hpp"

namespace skelvane_dwg {

// The output path with ".solids.json" appended (out.dxf gives
// out.dxf.solids.json).
std::filesystem::path solids_file_path(const std::filesystem::path& output);

// The file's text: "empty" then "steps", no white space between tokens and
// no line break at the end.
std::string solids_json(const plotwerk::acis_step::Solids& solids);

// Writes the side file when there is a STEP text or an empty-body
// identifier, else leaves any file of that name alone; returns whether it
// wrote. The file goes through the safe output form and never replaces the
// input. A failure is "cannot write the solids: {path}: {reason}".
std::expected<bool, std::string> write_solids_file(const std::filesystem::path& output,
                                                   const plotwerk::acis_step::Solids& solids,
                                                   const std::filesystem::path& input);

}  // namespace skelvane_dwg
