#pragma once
// The side file of to-dxf that carries the drawing's solids: one compact
// JSON object {"empty":[...],"steps":[...]} beside the DXF output.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "plotwerk/entities/solid_passes.hpp"
#include "support/file.hpp"

namespace skelvane_dwg {

// The output path with ".solids.json" appended (out.dxf gives
// out.dxf.solids.json).
std::filesystem::path solids_file_path(const std::filesystem::path& output);

// The file's text: "empty" then "steps", no white space between tokens and
// no line break at the end.
std::string solids_json(const plotwerk::acis_step::Solids& solids);

// The side file written to its partial file beside the target, for the
// caller to commit together with the DXF; none when there is no STEP text
// and no empty-body identifier. The target is refused when it is the input
// or no regular file. A failure is "cannot write the solids: {path}:
// {reason}", as is one of the commit at this target (solids_write_failure).
std::expected<std::optional<support::file::PartialFile>, std::string> write_solids_partial(
    const std::filesystem::path& output, const plotwerk::acis_step::Solids& solids,
    const std::filesystem::path& input);

std::string solids_write_failure(const std::filesystem::path& side, const support::file::IoError& error);

}  // namespace skelvane_dwg
