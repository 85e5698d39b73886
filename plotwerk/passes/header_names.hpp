#pragma once
// Current records of the header, by name and by handle: DXF carries the
// names ("$CELTYPE", "$DIMTXSTY", "$UCSNAME" ...), DWG the handles of the
// records. The records are those of the current records' table whose
// header keeps a name (current_records.hpp).

#include "plotwerk/header.hpp"

namespace plotwerk {
class CadDocument;
}

namespace plotwerk::passes {

// Each name whose handle is that of a record takes the record's name; a name
// whose handle names no record stays as it is.
void name_header_records(CadDocument& doc);

// Each handle of `header` whose name is that of a record of the drawing
// takes the record's handle. Where the name names none, the handle stays,
// except that a record a drawing may leave unset (a dimension line type, a
// UCS) of empty name is none (0).
void point_header_at_named_records(const CadDocument& doc, HeaderVariables& header);

}  // namespace plotwerk::passes
