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
// {n} records of {n} undeclared classes left out", with `kept_records` "{n}
// {kind} objects and {n} {kind} objects kept only as their DWG records (not
// in the DXF)" (the objects a read kept only as read because their decoder
// failed on them, by their kind: any class in a failsafe read, the
// auxiliary classes a strict one forgives), "the {name} section left unread", "the
// {name} section cut short", "{n} pages skipped" and "the object map ends
// early" (a count past the diagnostics' cap is given as "at least {n}").
// Nothing when the read found none of these.
std::optional<std::string> damage_line(const std::filesystem::path& input, const plotwerk::ReadStats& stats,
                                       const plotwerk::CadDocument& document, bool kept_records = false);

// The line that goes with the "recovered" count of a failsafe read: the
// damage line with the objects kept only as read, or, when that finds
// nothing, "{input} is damaged: {failure}" with the strict read's failure.
std::string recovered_damage_line(const std::filesystem::path& input, const plotwerk::ReadStats& stats,
                                  const plotwerk::CadDocument& document, const std::string& failure);

}  // namespace skelvane_dwg
