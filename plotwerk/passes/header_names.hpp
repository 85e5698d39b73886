#pragma once
// Current records of the header, by name and by handle. DXF carries the
// names ("$CELTYPE", "$DIMTXSTY", "$UCSNAME" ...), DWG the handles of the
// records. Kept for the current layer, line type, text style, dimension
// style and multiline style, the dimension text style and line types, and
// the current, base and orthographic UCSs of model and paper space.

#include <string_view>

#include "plotwerk/header.hpp"
#include "plotwerk/table.hpp"

namespace plotwerk {
class CadDocument;
}

namespace plotwerk::passes {

// The record of a table with a handle; none for the null handle.
template <typename T>
const T* record_with(const Table<T>& table, Handle h) {
    if (h.is_null()) return nullptr;
    for (const T& r : table)
        if (r.handle == h) return &r;
    return nullptr;
}

// Each name whose handle is that of a record takes the record's name; a name
// whose handle names no record stays as it is.
void name_header_records(CadDocument& doc);

// Each handle of `header` whose name is that of a record of the drawing
// takes the record's handle. Where the name names none, the handle stays,
// except that a dimension line type or a UCS of empty name is none (0).
void point_header_at_named_records(const CadDocument& doc, HeaderVariables& header);

// The multiline style of a name (ignoring ASCII case): the entry of the
// styles' dictionary when it is one, else the style of that name with the
// smallest handle, else none.
Handle multiline_style_named(const CadDocument& doc, Handle styles_dictionary, std::string_view name);

}  // namespace plotwerk::passes
