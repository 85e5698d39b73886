// Trips between DXF and DWG for the object round-trip tests, built once here
// rather than in each test file that uses them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/objects/dictionary.hpp"

namespace plotwerk::io::dwg::object_links {

// Written to DWG and read back by the reader a user's file goes through.
CadDocument via_dwg(const CadDocument& doc);

template <typename T>
const T* object_as(const CadDocument& doc, Handle h) {
    const ObjectType* o = doc.objects.find(h);
    return o ? o->get_if<T>() : nullptr;
}

// The object's own reactors when it holds any, else those the drawing
// keeps under its handle.
std::vector<Handle> reactors_of(const CadDocument& doc, Handle h);

// Four trips: DXF, DWG, DXF, DWG; each drawing as read.
std::vector<CadDocument> trips(const CadDocument& doc, bool dxf_first);

// An extension dictionary of `owner` holding one xrecord under `name`:
// the dictionary's handle and the xrecord's.
std::pair<Handle, Handle> add_extension_record(CadDocument& doc, Handle owner, std::string name,
                                               std::vector<XRecordEntry> entries);

// The drawing as DXF text, line ends as \n.
std::string dxf_text(const CadDocument& doc);

}  // namespace plotwerk::io::dwg::object_links
