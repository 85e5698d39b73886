/*
 * Turns the DXF class name of a class-numbered record into the 16-bit code used to dispatch it. A
 * constant table pairs upper-case names with codes, and the single lookup upper-cases its argument
 * and scans the table from the top. Several names may share one code, as FIELD and ACDBFIELD do,
 * so a code cannot be turned back into one name. Nothing here changes state, and a name outside
 * the table comes back as an empty optional, not as an error.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/type_codes.hpp"

#include <array>
#include <string>
#include <utility>

#include "plotwerk/io/dwg/type_codes.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader {
namespace {

namespace tc = type_code;

// The shared constants are signed 16-bit values, while a record's code is unsigned. The cast keeps
// the bit pattern, so -1 becomes 0xFFFF and -2 becomes 0xFFFE, and positive codes stay as they
// are.
constexpr std::uint16_t code(std::int16_t c) { return static_cast<std::uint16_t>(c); }

// Entities take codes from 0xFFFF downwards, objects 105 to 142.
constexpr std::array<std::pair<std::string_view, std::uint16_t>, 73> kCodes{{
    {"ACIDBLOCKREFERENCE", code(tc::kInsert)},
    {"ACDBVIEWREPBLOCKREFERENCE", code(tc::kInsert)},
    {"OLE2FRAME", code(tc::kOle2Frame)},
    {"LONG_TRANSACTION", code(tc::kLongTransaction)},
    {"LWPOLYLINE", code(tc::kLwPolyline)},
    {"HATCH", code(tc::kHatch)},
    {"XRECORD", code(tc::kXRecord)},
    {"ACDBPLACEHOLDER", code(tc::kPlaceholder)},
    {"LAYOUT", code(tc::kLayout)},
    {"TABLECONTENT", code(tc::kTableContent)},
    {"TABLESTYLE", code(tc::kTableStyle)},
    {"ACDBDICTIONARYWDFLT", code(tc::kDictionaryWithDefault)},
    {"DICTIONARYVAR", code(tc::kDictionaryVar)},
    {"PLOTSETTINGS", code(tc::kPlotSettings)},
    {"MLEADERSTYLE", code(tc::kMLeaderStyle)},
    {"IMAGEDEF", code(tc::kImageDef)},
    {"IMAGEDEF_REACTOR", code(tc::kImageDefReactor)},
    {"SCALE", code(tc::kScale)},
    {"SORTENTSTABLE", code(tc::kSortEntsTable)},
    {"RASTERVARIABLES", code(tc::kRasterVariables)},
    {"DBCOLOR", code(tc::kDbColor)},
    {"WIPEOUTVARIABLES", code(tc::kWipeoutVariables)},
    {"GEODATA", code(tc::kGeoData)},
    {"ACDBGEODATA", code(tc::kGeoData)},
    {"BLOCKVISIBILITYPARAMETER", code(tc::kBlockVisibilityParameter)},
    {"BLOCKREPRESENTATION", code(tc::kBlockRepresentation)},
    {"ACDB_BLOCKREPRESENTATION_DATA", code(tc::kBlockRepresentation)},
    {"SPATIALFILTER", code(tc::kSpatialFilter)},
    {"SPATIAL_FILTER", code(tc::kSpatialFilter)},
    {"PDFDEFINITION", code(tc::kPdfDefinition)},
    {"DWFDEFINITION", code(tc::kDwfDefinition)},
    {"DGNDEFINITION", code(tc::kDgnDefinition)},
    {"FIELD", code(tc::kField)},
    {"ACDBFIELD", code(tc::kField)},
    {"FIELDLIST", code(tc::kFieldList)},
    {"ACDBFIELDLIST", code(tc::kFieldList)},
    {"VISUALSTYLE", code(tc::kVisualStyle)},
    {"MATERIAL", code(tc::kMaterial)},
    {"OBJECT_PTR", code(tc::kObjectPtr)},
    {"ACAD_PROXY_ENTITY", code(tc::kProxyEntity)},
    {"ACAD_PROXY_OBJECT", code(tc::kProxyObject)},
    {"MPOLYGON", code(tc::kMPolygon)},
    {"POINTCLOUDEX", code(tc::kPointCloudEx)},
    {"ACDBPOINTCLOUDEX", code(tc::kPointCloudEx)},
    {"POINTCLOUD", code(tc::kPointCloud)},
    {"ACDBPOINTCLOUD", code(tc::kPointCloud)},
    {"NAVISWORKSMODEL", code(tc::kCoordinationModel)},
    {"COORDINATION_MODEL", code(tc::kCoordinationModel)},
    {"POSITIONMARKER", code(tc::kGeoPositionMarker)},
    {"GEOPOSITIONMARKER", code(tc::kGeoPositionMarker)},
    {"RTEXT", code(tc::kRText)},
    {"ARCALIGNEDTEXT", code(tc::kArcAlignedText)},
    {"SECTIONOBJECT", code(tc::kSectionObject)},
    {"CAMERA", code(tc::kCamera)},
    {"LARGE_RADIAL_DIMENSION", code(tc::kLargeRadialDimension)},
    {"ARC_DIMENSION", code(tc::kArcDimension)},
    {"LIGHT", code(tc::kLight)},
    {"ACAD_TABLE", code(tc::kTable)},
    {"HELIX", code(tc::kHelix)},
    {"DGNUNDERLAY", code(tc::kDgnUnderlay)},
    {"DWFUNDERLAY", code(tc::kDwfUnderlay)},
    {"PDFUNDERLAY", code(tc::kPdfUnderlay)},
    {"NURBSURFACE", code(tc::kNurbSurface)},
    {"SWEPTSURFACE", code(tc::kSweptSurface)},
    {"REVOLVEDSURFACE", code(tc::kRevolvedSurface)},
    {"LOFTEDSURFACE", code(tc::kLoftedSurface)},
    {"EXTRUDEDSURFACE", code(tc::kExtrudedSurface)},
    {"PLANESURFACE", code(tc::kPlaneSurface)},
    {"SURFACE", code(tc::kSurface)},
    {"WIPEOUT", code(tc::kWipeout)},
    {"MULTILEADER", code(tc::kMultiLeader)},
    {"MESH", code(tc::kMesh)},
    {"IMAGE", code(tc::kImage)},
}};

}  // namespace

// The table is stored in upper case, so the argument has to be raised before comparing: "Wipeout"
// finds WIPEOUT. The whole name must match, which is why spellings with and without a prefix or
// underscore have rows of their own.
std::optional<std::uint16_t> dxf_name_to_type_code(std::string_view name) {
    const std::string upper = support::text::to_upper(name);
    // The table's size is written out by hand and must equal the number of rows. One row too many
    // fails to compile, but one too few would leave a pair with an empty name and code 0 that this
    // loop could match. The rows are not sorted, so the scan is linear and the first match wins.
    for (const auto& [n, code] : kCodes)
        if (n == upper) return code;
    // An empty result, unlike code 0, cannot be mistaken for a real type code.
    return std::nullopt;
}

}  // namespace plotwerk::io::dwg::object_reader
