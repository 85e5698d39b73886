#pragma once
// The to-dxf mode: a DWG file read strictly (or, when that fails,
// failsafe) and written as text DXF in the drawing's own version.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace plotwerk {
class NotificationCollection;
}

namespace skelvane_dwg {

// The count of the "recovered" line after a failsafe read: the error
// notifications the drawing's list keeps (the list keeps at most 1000, so
// the count is at most 1000, whatever it dropped past that), at least 1.
std::uint64_t recovered_count(const plotwerk::NotificationCollection& notifications);

// Converts the input to the output and prints the summary lines; the error
// is the one message line to print.
std::expected<void, std::string> to_dxf(const std::filesystem::path& input, const std::filesystem::path& output);

}  // namespace skelvane_dwg
