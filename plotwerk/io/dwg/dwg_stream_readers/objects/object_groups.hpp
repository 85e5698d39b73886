#pragma once
// The DXF groups of a decoded class-backed or data object, in the form an object
// kept as read carries them (everything after its handle and owner: the
// reactor and extension-dictionary groups, the subclass markers and the
// values), so that a drawing read from DWG writes these objects to DXF.

#include <optional>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/dgn_line_styles.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_bodies.hpp"
#include "plotwerk/objects/stub_objects.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::object_reader::class_object {

// `version` is the drawing's: the parts a DXF file has only from some
// version on follow it.
PreservedPairs class_object_groups(const ClassObjectData& body, const std::vector<Handle>& reactors,
                                   const std::optional<Handle>& xdictionary, DxfVersion version);

}  // namespace plotwerk::io::dwg::object_reader::class_object

namespace plotwerk::io::dwg::object_reader::data_objects {

// A cell-style map's styles in the layout the DXF writer makes from
// their values. A table geometry is held as its values, which the DXF
// writer writes itself: its groups here stop after the subclass marker.
PreservedPairs data_object_groups(const DataObjectData& body, const std::vector<Handle>& reactors,
                                  const std::optional<Handle>& xdictionary);

}  // namespace plotwerk::io::dwg::object_reader::data_objects

namespace plotwerk::io::dwg::object_reader::dgn_linestyle {

PreservedPairs dgn_line_style_groups(const DgnLineStyleData& body, const std::vector<Handle>& reactors,
                                     const std::optional<Handle>& xdictionary);

}  // namespace plotwerk::io::dwg::object_reader::dgn_linestyle

namespace plotwerk::io::dwg::object_reader::field {

// In the layout of the DXF writer for `version`: the format only up to
// AC1018, the values in that version's form.
PreservedPairs field_groups(const FieldData& body, const std::vector<Handle>& reactors,
                            const std::optional<Handle>& xdictionary, DxfVersion version);

}  // namespace plotwerk::io::dwg::object_reader::field
