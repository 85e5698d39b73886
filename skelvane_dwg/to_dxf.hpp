#pragma once
// The to-dxf mode: a DWG file read strictly (or, when that fails,
// failsafe) and written as text DXF in the drawing's own version.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace plotwerk {
class CadDocument;
class NotificationCollection;
struct ReadStats;
namespace io::dxf::writer {
struct EntityCensus;
}
}  // namespace plotwerk

namespace skelvane_dwg {

// The count of the "recovered" line after a failsafe read: the error
// notifications the drawing's list keeps (the list keeps at most 1000, so
// the count is at most 1000, whatever it dropped past that), at least 1.
std::uint64_t recovered_count(const plotwerk::NotificationCollection& notifications);

// What the DXF of the drawing leaves out, one line each (every line ends
// with a newline): the entities of blocks the file does not hold in one
// line, then those of each external reference, overlay or block that does
// not list them, by the block; then the objects by kind, passing over
// those the damage line names (the records a failure left out or kept
// only as read).
std::string left_out_lines(const plotwerk::CadDocument& doc, const plotwerk::io::dxf::writer::EntityCensus& census,
                           const plotwerk::ReadStats& stats);

// Converts the input to the output and prints the summary lines; the error
// is the one message line to print.
std::expected<void, std::string> to_dxf(const std::filesystem::path& input, const std::filesystem::path& output);

}  // namespace skelvane_dwg
