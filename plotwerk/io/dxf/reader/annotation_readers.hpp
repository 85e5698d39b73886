#pragma once
// Readers of the annotation and placement entities: DIMENSION,
// ARC_DIMENSION and LARGE_RADIAL_DIMENSION, HATCH and MPOLYGON, VIEWPORT,
// WIPEOUT, the PDF, DWF and DGN underlays and OLE2FRAME.
// Each reads after the entity's code-0 pair up to the next one (pushed
// back) or the end of the input.

#include <string_view>

#include "plotwerk/entities/dimension.hpp"
#include "plotwerk/entities/hatch.hpp"
#include "plotwerk/entities/other_records.hpp"
#include "plotwerk/entities/views.hpp"
#include "plotwerk/io/dxf/reader/section_reader.hpp"

namespace plotwerk::io::dxf::reader {

// DIMENSION: the kind number of code 70 picks one of the seven kinds once
// the entity has been read.
DxfResult<Dimension> read_dimension(SectionReader& section);
// ARC_DIMENSION (in any letter case) gives the arc-length kind, any other
// name (LARGE_RADIAL_DIMENSION) the large-radial kind.
DxfResult<Dimension> read_extended_dimension(SectionReader& section, std::string_view type_name);
// HATCH (mpolygon false) and MPOLYGON (mpolygon true).
DxfResult<Hatch> read_hatch_kind(SectionReader& section, bool mpolygon);
DxfResult<Viewport> read_viewport(SectionReader& section);
DxfResult<Wipeout> read_wipeout(SectionReader& section);
DxfResult<RasterImage> read_raster_image(SectionReader& section);
// PDFUNDERLAY, DWFUNDERLAY and DGNUNDERLAY: the kind comes from the name.
DxfResult<Underlay> read_underlay(SectionReader& section, std::string_view type_name);
DxfResult<Ole2Frame> read_ole2frame(SectionReader& section);

}  // namespace plotwerk::io::dxf::reader
