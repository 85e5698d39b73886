#pragma once
// The line on standard error that tells a user that a drawing was read from
// a damaged file, and what of it was lost: printed whenever a conversion
// keeps what a failsafe read could read, or what a DXF read took of values
// that were not of their group's type, so that no loss goes unsaid.

#include <filesystem>
#include <optional>
#include <string>

#include "plotwerk/document.hpp"
#include "plotwerk/read_outcome.hpp"

namespace skelvane_dwg {

// "{input} is damaged: {what was found}", the parts of which (each only when
// it was found, joined by "; ") are: "{n} values do not read as their
// group's type; the first at line {l}, group {c}: "{text}"" (of a DXF file;
// "at byte {b}" in a binary one), "{n} check values do not match" (of
// sections, pages and the file header), "{n} damaged records kept as read",
// "{n} entities, {n} objects, {n} classes, {n} records of unknown kind and
// {n} records of {n} undeclared classes left out", "the {name} section left
// unread", "the {name} section cut short", "{n} pages skipped" and "the
// object map ends early" (a count past the diagnostics' cap is given as "at
// least {n}"). Nothing when the read found none of these: a record that
// only the failsafe read kept (as read, for want of a decoder) is no damage
// of the file.
std::optional<std::string> damage_line(const std::filesystem::path& input, const plotwerk::ReadStats& stats,
                                       const plotwerk::CadDocument& document);

}  // namespace skelvane_dwg
