#pragma once
// The OBJECTS section: every object record goes to the object step, then
// the links between layouts, their block records and the root dictionaries
// are repaired.

#include <cstdint>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"
#include "plotwerk/read_diagnostics.hpp"

namespace plotwerk::io::dxf::reader {

// Reads the section after its name up to "ENDSEC" or the end of the stream.
// The objects the document held before are dropped first.
DxfResult<void> read_objects_section(DxfStreamReader& stream, bool failsafe, CadDocument& doc,
                                     std::uint64_t& records_read, std::uint64_t& records_skipped,
                                     std::vector<ReadDiagnostic>& diagnostics);

// Reads one object whose code-0 pair named type_name with the reader of
// that exact name and stores it under its handle; a name without a reader
// keeps the object's groups as read (an architectural object for the
// architectural class names, else an unknown object, with a notice).
DxfResult<void> read_object(std::string_view type_name, SectionReader& section, CadDocument& doc);

// The repairs after a complete OBJECTS section: layout viewport lists from
// their block records, the root dictionary, the layout dictionary.
void repair_object_links(CadDocument& doc);

}  // namespace plotwerk::io::dxf::reader
