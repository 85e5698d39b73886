#pragma once
// The first preparation steps of the DXF writer front end: the loft and
// surface-history records, and the repair of references between records,
// shared with the DWG writer.

#include <optional>

#include "plotwerk/document.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"

namespace plotwerk::io::dxf::writer {

// A copy with the loft and surface-history records stored, or nothing when
// the drawing needs no change.
DxfResult<std::optional<CadDocument>> loft_parameters_prepared(const CadDocument& doc);

// Repairs block-record references and handle links, working on the copy
// when one exists, else making one only when it changes something.
DxfResult<void> prepare_database_references(const CadDocument& doc, std::optional<CadDocument>& copy);

}  // namespace plotwerk::io::dxf::writer
