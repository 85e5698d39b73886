#pragma once
// The command-line dispatch of skelvane-dwg, kept apart from main() so that
// tests can drive it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "plotwerk/error.hpp"
#include "plotwerk/io/dxf/writer/list_cut.hpp"
#include "plotwerk/notification.hpp"

namespace skelvane_dwg {

inline constexpr std::string_view kUsage =
    "usage: skelvane-dwg to-dxf <in.dwg> <out.dxf> | to-dwg <in.dxf> <out.dwg> | from-json <in.json> "
    "<out.dwg|out.dxf>";

// Runs one command; the error is the one message line to print.
std::expected<void, std::string> run(std::span<const std::string> args);

// The line of a failed write: "cannot write {output}: {reason}" when the
// system refused it, else "{what}: {output}: {error}".
std::string write_failure(std::string_view what, const std::filesystem::path& output, const plotwerk::DxfError& error);

// The line of a failure of the program itself: "the converter failed:
// {input}: {what}", the input named when the arguments name one.
std::string converter_failure(std::span<const std::string> args, std::string_view what);

// Turns a message into one printable line: control characters become spaces
// and at most 500 characters are kept ("…" appended when cut).
std::string shape_error_line(std::string_view message);

// Fails with "{} is larger than {} MB" when the file is over the limit.
std::expected<void, std::string> check_size_at_most(const std::filesystem::path& path, std::uint64_t limit);

enum class OutputFormat { Dwg, Dxf };
// The output kind from the output name's extension (case-insensitive).
std::expected<OutputFormat, std::string> output_format(const std::filesystem::path& output);

// The release label of a version text ("AC1015" gives "2000").
std::string_view release(std::string_view version_text);

// Notes a line each on standard error: all of them (the DWG writer's are
// each a record written under a new handle), or of a reader's only those a
// user is told of (`only_told`: records given a new handle, and what the
// read mended or left out), the others being its own bookkeeping. The
// parts of records a written file could not hold are those of the
// `written` format's file.
void print_notes(const plotwerk::NotificationCollection& notes, bool only_told, std::string_view written = "DWG");

// On standard error, the lines saying the application names a DXF write
// changed (`names`), then the lists it cut to what their count groups hold
// and the proxies whose class the drawing does not hold: a line each (past
// 1,000 of them, one line counts the rest), then one line per kind counting
// the records.
void print_list_cuts(std::span<const plotwerk::io::dxf::writer::ListCut> cuts, std::span<const std::string> names);

}  // namespace skelvane_dwg
