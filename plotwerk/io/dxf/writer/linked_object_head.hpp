#pragma once
// The head of the object kinds whose records otherwise carry only their
// owner (groups, colours, scales, image definitions and their reactors,
// raster and wipeout variables, sort tables, spatial filters, field lists,
// dictionary variables, placeholders, multiline, multileader and table
// styles, dictionaries with a default, underlay definitions): their
// reactors and extension dictionary go with them, so that a dictionary the
// drawing hangs on such an object keeps the link to its owner.

#include <optional>
#include <span>
#include <string_view>

#include "plotwerk/io/dxf/writer/section_writer.hpp"

namespace plotwerk::io::dxf::writer {

// 0 and 5, the reactors, the extension dictionary, 330 owner, then the
// subclass marker unless it is empty. The object's own reactors and
// dictionary are taken when it holds them, else those the drawing keeps
// under its handle; only handles the file holds are written.
StickyWriter& write_linked_object_head(SectionWriter& s, std::string_view name, Handle handle, Handle owner,
                                       std::string_view marker, std::span<const Handle> reactors = {},
                                       const std::optional<Handle>& xdictionary = std::nullopt);

}  // namespace plotwerk::io::dxf::writer
