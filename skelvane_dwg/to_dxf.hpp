#pragma once
// The to-dxf mode: a DWG file read strictly (or, when that fails,
// failsafe) and written as text DXF in the drawing's own version.

#include <expected>
#include <filesystem>
#include <string>

namespace skelvane_dwg {

// Converts the input to the output and prints the summary lines; the error
// is the one message line to print.
std::expected<void, std::string> to_dxf(const std::filesystem::path& input, const std::filesystem::path& output);

}  // namespace skelvane_dwg
