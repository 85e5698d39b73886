#pragma once
// The to-ifc command: argument checks, the refusal to write over the input,
// one export under the first-run limits and at most one rerun with raised
// limits when the first stays partial, stand-ins, and the IFC file written
// through a partial file that is synced and then renamed over the output.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/ifc/export_pipeline.hpp"
#include "rvt/reader.hpp"

namespace skelvane_rvt {

inline constexpr std::string_view kUsage = "usage: skelvane-rvt to-ifc <in.rvt> <out.ifc>";
inline constexpr std::uint64_t kMaxInputBytes = 2'147'483'648ull;

// The open and export limits of the first run and of the rerun.
rvt::OpenLimits open_limits(bool rerun);
rvt::ifc::ExportLimits export_limits(bool rerun);

// The input's name in messages: its last ordinary path component, else the
// whole path; invalid UTF-8 becomes U+FFFD.
std::string name(const std::filesystem::path& path);

// Reads, opens and exports one file. The error is the finished message.
std::expected<rvt::ifc::ExportRun, std::string> export_(const std::filesystem::path& path, bool rerun);

using ExportFn = std::function<std::expected<rvt::ifc::ExportRun, std::string>(const std::filesystem::path&, bool)>;

// Entities with a record-box body that no stand-in or mesh replaced.
std::uint64_t count_record_boxes(const std::vector<rvt::ifc::entities::IfcEntity>& entities);

// Writes the model through a partial file beside the output; the error is the message text
// of the failure (without the "cannot write" frame).
std::expected<void, std::string> write_model(const rvt::ifc::IfcModel& model, const std::filesystem::path& output);

struct Outcome {
    int status = 0;
    std::vector<std::string> out_lines;  // printed on standard output on success
    std::string error_line;              // printed on standard error on failure
    std::string damage_line;             // printed on standard error on success, when not empty
    std::string layout_line;             // likewise
    std::string family_line;             // likewise
};

// The line that says the input was damaged, for a run that kept what it
// could read: "{} is damaged: {n} streams read in part or not at all:
// {stream} ({what is wrong}), ..." with the first three streams named; empty
// when no stream is damaged.
std::string damage_line(const std::filesystem::path& input, std::span<const rvt::UnreadStream> unread);

// The line that says the input's element records are in a layout this
// reader does not know, so that none of them was read: "{} has its element
// records in a layout this reader does not know (record marker {})"; empty
// when the layout is known.
std::string layout_line(const std::filesystem::path& input, const rvt::ifc::ExportDiagnostics& diagnostics);

// The line that says why a family file's own forms gave no product, for a
// run whose family revolution pass refused or failed: "{} exports none of
// its family forms: {why}"; empty when the pass did not refuse.
std::string family_line(const std::filesystem::path& input, std::span<const rvt::ifc::ExportNote> notes);

// The command after the argument check, with the export step as a seam. An
// allocation failure ends it with "cannot convert {}: not enough memory".
Outcome to_ifc(const std::filesystem::path& input, const std::filesystem::path& output, const ExportFn& exporter);

// The whole command line; args[0] is the program path.
Outcome run(std::span<const std::string> args);

}  // namespace skelvane_rvt
