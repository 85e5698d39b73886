#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/type_codes.hpp"

#include <array>
#include <string>
#include <utility>

#include "support/text.hpp"

namespace plotwerk::io::dwg::object_reader {
namespace {

// Entities take codes from 0xFFFF downwards, objects 105 to 142.
constexpr std::array<std::pair<std::string_view, std::uint16_t>, 73> kCodes{{
    {"ACIDBLOCKREFERENCE", 7},
    {"ACDBVIEWREPBLOCKREFERENCE", 7},
    {"OLE2FRAME", 74},
    {"LONG_TRANSACTION", 76},
    {"LWPOLYLINE", 77},
    {"HATCH", 78},
    {"XRECORD", 79},
    {"ACDBPLACEHOLDER", 80},
    {"LAYOUT", 82},
    {"TABLECONTENT", 105},
    {"TABLESTYLE", 106},
    {"ACDBDICTIONARYWDFLT", 120},
    {"DICTIONARYVAR", 121},
    {"PLOTSETTINGS", 122},
    {"MLEADERSTYLE", 123},
    {"IMAGEDEF", 124},
    {"IMAGEDEF_REACTOR", 125},
    {"SCALE", 126},
    {"SORTENTSTABLE", 127},
    {"RASTERVARIABLES", 128},
    {"DBCOLOR", 129},
    {"WIPEOUTVARIABLES", 130},
    {"GEODATA", 131},
    {"ACDBGEODATA", 131},
    {"BLOCKVISIBILITYPARAMETER", 132},
    {"BLOCKREPRESENTATION", 133},
    {"ACDB_BLOCKREPRESENTATION_DATA", 133},
    {"SPATIALFILTER", 134},
    {"SPATIAL_FILTER", 134},
    {"PDFDEFINITION", 135},
    {"DWFDEFINITION", 136},
    {"DGNDEFINITION", 137},
    {"FIELD", 138},
    {"ACDBFIELD", 138},
    {"FIELDLIST", 139},
    {"ACDBFIELDLIST", 139},
    {"VISUALSTYLE", 140},
    {"MATERIAL", 141},
    {"OBJECT_PTR", 142},
    {"ACAD_PROXY_ENTITY", 498},
    {"ACAD_PROXY_OBJECT", 499},
    {"MPOLYGON", 0xFFE4},
    {"POINTCLOUDEX", 0xFFE5},
    {"ACDBPOINTCLOUDEX", 0xFFE5},
    {"POINTCLOUD", 0xFFE6},
    {"ACDBPOINTCLOUD", 0xFFE6},
    {"NAVISWORKSMODEL", 0xFFE7},
    {"COORDINATION_MODEL", 0xFFE7},
    {"POSITIONMARKER", 0xFFE8},
    {"GEOPOSITIONMARKER", 0xFFE8},
    {"RTEXT", 0xFFE9},
    {"ARCALIGNEDTEXT", 0xFFEA},
    {"SECTIONOBJECT", 0xFFEB},
    {"CAMERA", 0xFFEC},
    {"LARGE_RADIAL_DIMENSION", 0xFFED},
    {"ARC_DIMENSION", 0xFFEE},
    {"LIGHT", 0xFFEF},
    {"ACAD_TABLE", 0xFFF0},
    {"HELIX", 0xFFF1},
    {"DGNUNDERLAY", 0xFFF2},
    {"DWFUNDERLAY", 0xFFF3},
    {"PDFUNDERLAY", 0xFFF4},
    {"NURBSURFACE", 0xFFF5},
    {"SWEPTSURFACE", 0xFFF6},
    {"REVOLVEDSURFACE", 0xFFF7},
    {"LOFTEDSURFACE", 0xFFF8},
    {"EXTRUDEDSURFACE", 0xFFF9},
    {"PLANESURFACE", 0xFFFA},
    {"SURFACE", 0xFFFB},
    {"WIPEOUT", 0xFFFC},
    {"MULTILEADER", 0xFFFD},
    {"MESH", 0xFFFE},
    {"IMAGE", 0xFFFF},
}};

}  // namespace

std::optional<std::uint16_t> dxf_name_to_type_code(std::string_view name) {
    const std::string upper = support::text::to_upper(name);
    for (const auto& [n, code] : kCodes)
        if (n == upper) return code;
    return std::nullopt;
}

}  // namespace plotwerk::io::dwg::object_reader
