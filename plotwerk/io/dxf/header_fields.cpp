#include "plotwerk/io/dxf/header_fields.hpp"

#include <algorithm>
#include <array>

namespace plotwerk::io::dxf::header_fields {

namespace {

using H = HeaderVariables;
using L = LegacyHeaderState;
using K = Kind;
using V = DxfVersion;
constexpr V kAll = V::Unknown;

constexpr double dimjogang_bounds(double v) { return std::clamp(v, 0.0872665, 1.5707963267948966); }
constexpr double dwf_precision_bounds(double v) { return std::clamp(v, 1.0, 6.0); }
constexpr double polysolid_width(double v) { return v > 0 ? v : 0.25; }
constexpr double polysolid_height(double v) { return v > 0 ? v : 4.0; }

constexpr Field special(std::string_view name, Special s, DxfVersion since = kAll) {
    return Field{.name = name, .kind = K::Special, .since = since, .special = s};
}

constexpr Field kFields[] = {
    special("$ACADVER", Special::Version),
    special("$ACADMAINTVER", Special::MaintenanceVersion, V::AC1015),
    special("$DWGCODEPAGE", Special::CodePage),
    special("", Special::SummaryInfo, V::AC1018),
    special("$HANDSEED", Special::HandleSeed),
    {"$INSBASE", K::Point3, 10, kAll, &H::insbase},
    {"$EXTMIN", K::Point3, 10, kAll, &H::extmin},
    {"$EXTMAX", K::Point3, 10, kAll, &H::extmax},
    {"$LIMMIN", K::Point2, 10, kAll, &H::limmin},
    {"$LIMMAX", K::Point2, 10, kAll, &H::limmax},
    {"$ORTHOMODE", K::Flag, 70, kAll, &H::orthomode},
    {"$OSMODE", K::Long, 70, kAll, &H::osmode},
    {"$REGENMODE", K::Flag, 70, kAll, &H::regenmode},
    {"$FILLMODE", K::Flag, 70, kAll, &H::fillmode},
    {"$QTEXTMODE", K::Flag, 70, kAll, &H::qtextmode},
    {"$MIRRTEXT", K::Flag, 70, kAll, &H::mirrtext},
    {"$LTSCALE", K::Real, 40, kAll, &H::ltscale},
    {"$ATTMODE", K::Short, 70, kAll, &H::attmode},
    {"$TEXTSIZE", K::Real, 40, kAll, &H::textsize},
    {"$TRACEWID", K::Real, 40, kAll, &H::tracewid},
    {"$ELEVATION", K::Real, 40, kAll, &H::elevation},
    {"$THICKNESS", K::Real, 40, kAll, &H::thickness},
    {"$FILLETRAD", K::Real, 40, kAll, &H::filletrad},
    {"$CHAMFERA", K::Real, 40, kAll, &H::chamfera},
    {"$CHAMFERB", K::Real, 40, kAll, &H::chamferb},
    {"$CHAMFERC", K::Real, 40, kAll, &H::chamferc},
    {"$CHAMFERD", K::Real, 40, kAll, &H::chamferd},
    {"$SKETCHINC", K::Real, 40, kAll, &H::sketchinc},
    {"$SKPOLY", K::ClampedShort, 70, kAll, &H::skpoly},
    {"$TEXTSTYLE", K::Text, 7, kAll, &H::textstyle},
    {"$CMLSTYLE", K::Text, 2, kAll, &H::cmlstyle},
    {.name = "$CTABLESTYLE", .kind = K::Text, .code = 2, .member = &H::ctablestyle, .omit = Omit::WhenStandard},
    {.name = "$CMLEADERSTYLE", .kind = K::Text, .code = 2, .member = &H::cmleaderstyle, .omit = Omit::WhenStandard},
    {"$CLAYER", K::Text, 8, kAll, &H::clayer},
    {"$CELTYPE", K::Text, 6, kAll, &H::celtype},
    {"$CECOLOR", K::Color, 62, kAll, &H::cecolor},
    {"$CELWEIGHT", K::LineWeight, 370, kAll, &H::celweight},
    {"$CELTSCALE", K::Real, 40, kAll, &H::celtscale},
    {"$DISPSILH", K::Flag, 70, kAll, &H::dispsilh},
    {"$LWDISPLAY", K::Boolean, 290, kAll, &H::lwdisplay},
    {"$LUNITS", K::Short, 70, kAll, &H::lunits},
    {"$LUPREC", K::Short, 70, kAll, &H::luprec},
    {"$AUNITS", K::Short, 70, kAll, &H::aunits},
    {"$AUPREC", K::Short, 70, kAll, &H::auprec},
    {"$ANGBASE", K::Angle, 50, kAll, &H::angbase},
    {"$ANGDIR", K::Short, 70, kAll, &H::angdir},
    {"$MEASUREMENT", K::Short, 70, kAll, &H::measurement},
    {"$INSUNITS", K::Short, 70, kAll, &H::insunits},
    {.name = "$HYPERLINKBASE", .kind = K::Special, .code = 1, .since = V::AC1015, .member = &H::hyperlinkbase,
     .special = Special::HyperlinkBase},
    {"$PDMODE", K::Short, 70, kAll, &H::pdmode},
    {"$PDSIZE", K::Real, 40, kAll, &H::pdsize},
    {"$PLINEGEN", K::Flag, 70, kAll, &H::plinegen},
    {"$PSLTSCALE", K::Flag, 70, kAll, &H::psltscale},
    {"$DIMSCALE", K::Real, 40, kAll, &H::dimscale},
    {"$DIMASZ", K::Real, 40, kAll, &H::dimasz},
    {"$DIMEXO", K::Real, 40, kAll, &H::dimexo},
    {"$DIMDLI", K::Real, 40, kAll, &H::dimdli},
    {"$DIMRND", K::Real, 40, kAll, &H::dimrnd},
    {"$DIMDLE", K::Real, 40, kAll, &H::dimdle},
    {"$DIMEXE", K::Real, 40, kAll, &H::dimexe},
    {"$DIMTP", K::Real, 40, kAll, &H::dimtp},
    {"$DIMTM", K::Real, 40, kAll, &H::dimtm},
    {"$DIMTXT", K::Real, 40, kAll, &H::dimtxt},
    {"$DIMCEN", K::Real, 40, kAll, &H::dimcen},
    {"$DIMTSZ", K::Real, 40, kAll, &H::dimtsz},
    {"$DIMTOL", K::Flag, 70, kAll, &H::dimtol},
    {"$DIMLIM", K::Flag, 70, kAll, &H::dimlim},
    {"$DIMTIH", K::Flag, 70, kAll, &H::dimtih},
    {"$DIMTOH", K::Flag, 70, kAll, &H::dimtoh},
    {"$DIMSE1", K::Flag, 70, kAll, &H::dimse1},
    {"$DIMSE2", K::Flag, 70, kAll, &H::dimse2},
    {"$DIMTAD", K::Short, 70, kAll, &H::dimtad},
    {"$DIMZIN", K::Short, 70, kAll, &H::dimzin},
    {"$DIMCLRD", K::Color, 70, kAll, &H::dimclrd},
    {"$DIMCLRE", K::Color, 70, kAll, &H::dimclre},
    {"$DIMCLRT", K::Color, 70, kAll, &H::dimclrt},
    {"$DIMGAP", K::Real, 40, kAll, &H::dimgap},
    {"$DIMALT", K::Flag, 70, kAll, &H::dimalt},
    {"$DIMALTD", K::Short, 70, kAll, &H::dimaltd},
    {"$DIMALTF", K::Real, 40, kAll, &H::dimaltf},
    {"$DIMLFAC", K::Real, 40, kAll, &H::dimlfac},
    {"$DIMTOFL", K::Flag, 70, kAll, &H::dimtofl},
    {"$DIMTVP", K::Real, 40, kAll, &H::dimtvp},
    {"$DIMTIX", K::Flag, 70, kAll, &H::dimtix},
    {"$DIMSOXD", K::Flag, 70, kAll, &H::dimsoxd},
    {"$DIMSAH", K::Flag, 70, kAll, &H::dimsah},
    {"$DIMPOST", K::Text, 1, kAll, &H::dimpost},
    {"$DIMAPOST", K::Text, 1, kAll, &H::dimapost},
    {"$DIMBLK", K::Arrow, 1, kAll, &H::dimblk, &H::dimblk_handle},
    {"$DIMBLK1", K::Arrow, 1, kAll, &H::dimblk1, &H::dimblk1_handle},
    {"$DIMBLK2", K::Arrow, 1, kAll, &H::dimblk2, &H::dimblk2_handle},
    {"$DIMLDRBLK", K::Arrow, 1, kAll, &H::dimldrblk, &H::dimldrblk_handle},
    {"$DIMSTYLE", K::Text, 2, kAll, &H::dimstyle},
    {"$DIMLUNIT", K::Short, 70, kAll, &H::dimlunit},
    {"$DIMDEC", K::Short, 70, kAll, &H::dimdec},
    {"$DIMTDEC", K::Short, 70, kAll, &H::dimtdec},
    {"$DIMALTU", K::Short, 70, kAll, &H::dimaltu},
    {"$DIMALTTD", K::Short, 70, kAll, &H::dimalttd},
    {"$DIMAUNIT", K::Short, 70, kAll, &H::dimaunit},
    {"$DIMADEC", K::Short, 70, kAll, &H::dimadec},
    {"$DIMJUST", K::Short, 70, kAll, &H::dimjust},
    {"$DIMSD1", K::Flag, 70, kAll, &H::dimsd1},
    {"$DIMSD2", K::Flag, 70, kAll, &H::dimsd2},
    {"$DIMTOLJ", K::Short, 70, kAll, &H::dimtolj},
    {"$DIMTZIN", K::Short, 70, kAll, &H::dimtzin},
    {"$DIMALTZ", K::Short, 70, kAll, &H::dimaltz},
    {"$DIMALTTZ", K::Short, 70, kAll, &H::dimalttz},
    {"$DIMATFIT", K::Short, 70, kAll, &H::dimatfit},
    {"$DIMDSEP", K::Character, 70, kAll, &H::dimdsep},
    {"$DIMTMOVE", K::Short, 70, kAll, &H::dimtmove},
    {"$DIMFRAC", K::Short, 70, kAll, &H::dimfrac},
    {"$DIMLWD", K::Short, 70, kAll, &H::dimlwd},
    {"$DIMLWE", K::Short, 70, kAll, &H::dimlwe},
    {"$DIMTFAC", K::Real, 40, kAll, &H::dimtfac},
    {"$DIMFXL", K::Real, 40, V::AC1021, &H::dimfxl},
    {"$DIMFXLON", K::Flag, 70, V::AC1021, &H::dimfxlon},
    {"$DIMARCSYM", K::Short, 70, V::AC1021, &H::dimarcsym},
    {.name = "$DIMJOGANG", .kind = K::Real, .code = 40, .since = V::AC1021, .member = &H::dimjogang,
     .bound = dimjogang_bounds},
    {"$DIMTFILL", K::Short, 70, V::AC1021, &H::dimtfill},
    {"$DIMTFILLCLR", K::Color, 70, V::AC1021, &H::dimtfillclr},
    {"$SPLFRAME", K::Flag, 70, kAll, &H::splframe},
    {"$XCLIPFRAME", K::FrameByte, 280, V::AC1015, &H::xclipframe},
    {"$DWFFRAME", K::FrameByte, 280, V::AC1021, &H::dwfframe},
    {"$DGNFRAME", K::FrameByte, 280, V::AC1021, &H::dgnframe},
    {"$SOLIDHIST", K::FlagByte, 280, V::AC1021, &H::solidhist},
    {"$SHOWHIST", K::ClampedByte, 280, V::AC1021, &H::showhist},
    {.name = "$3DDWFPREC", .kind = K::Real, .code = 40, .since = V::AC1021, .member = &H::v3ddwfprec,
     .bound = dwf_precision_bounds},
    {.name = "$PSOLWIDTH", .kind = K::Real, .code = 40, .since = V::AC1021, .member = &H::psolwidth,
     .bound = polysolid_width},
    {.name = "$PSOLHEIGHT", .kind = K::Real, .code = 40, .since = V::AC1021, .member = &H::psolheight,
     .bound = polysolid_height},
    {"$LIGHTGLYPHDISPLAY", K::PositiveByte, 280, V::AC1021, &H::lightglyphdisplay},
    {"$TILEMODELIGHTSYNCH", K::PositiveByte, 280, V::AC1021, &H::tilemodelightsynch},
    {"$REALWORLDSCALE", K::BooleanOrTrue, 290, V::AC1021, &H::realworldscale},
    {"$INTERFERECOLOR", K::Color, 62, V::AC1021, &H::interferecolor},
    {"$SPLINETYPE", K::Short, 70, kAll, &H::splinetype},
    {"$SPLINESEGS", K::Short, 70, kAll, &H::splinesegs},
    {"$SURFTAB1", K::Short, 70, kAll, &H::surftab1},
    {"$SURFTAB2", K::Short, 70, kAll, &H::surftab2},
    {"$SURFTYPE", K::Short, 70, kAll, &H::surftype},
    {"$SURFU", K::Short, 70, kAll, &H::surfu},
    {"$SURFV", K::Short, 70, kAll, &H::surfv},
    {"$WORLDVIEW", K::Flag, 70, kAll, &H::worldview},
    {"$PELEVATION", K::Real, 40, kAll, &H::pelevation},
    {"$PLINEWID", K::Real, 40, kAll, &H::plinewid},
    {"$MAXACTVP", K::Short, 70, kAll, &H::maxactvp},
    {"$TILEMODE", K::Flag, 70, kAll, &H::tilemode},
    {"$PLIMCHECK", K::Flag, 70, kAll, &H::plimcheck},
    {"$VISRETAIN", K::Flag, 70, kAll, &H::visretain},
    {"$PSTYLEMODE", K::Boolean, 290, kAll, &H::pstylemode},
    {"$TDCREATE", K::Real, 40, kAll, &H::tdcreate},
    {"$TDUCREATE", K::Real, 40, V::AC1015, &H::tducreate, &H::tdcreate},
    {"$TDUPDATE", K::Real, 40, kAll, &H::tdupdate},
    {"$TDUUPDATE", K::Real, 40, V::AC1015, &H::tduupdate, &H::tdupdate},
    {"$TDINDWG", K::Real, 40, kAll, &H::tdindwg},
    {.name = "$FINGERPRINTGUID", .kind = K::Text, .code = 2, .since = V::AC1015, .member = &H::fingerprintguid,
     .omit = Omit::WhenEmpty},
    {.name = "$VERSIONGUID", .kind = K::Text, .code = 2, .since = V::AC1015, .member = &H::versionguid,
     .omit = Omit::WhenEmpty},
    // Written only for a drawing that carries its legacy state.
    {"$UNITMODE", K::Short, 70, kAll, &L::unitmode},
    {"$UCSORG", K::Point3, 10, kAll, &H::ucsorg},
    {"$UCSXDIR", K::Point3, 10, kAll, &H::ucsxdir},
    {"$UCSYDIR", K::Point3, 10, kAll, &H::ucsydir},

    // Read only.
    {"$USERR1", K::Real, 40, kNotWritten, &H::userr1},
    {"$USERR2", K::Real, 40, kNotWritten, &H::userr2},
    {"$USERR3", K::Real, 40, kNotWritten, &H::userr3},
    {"$USERR4", K::Real, 40, kNotWritten, &H::userr4},
    {"$USERR5", K::Real, 40, kNotWritten, &H::userr5},
    {"$FACETRES", K::Real, 40, kNotWritten, &H::facetres},
    {"$CMLSCALE", K::Real, 40, kNotWritten, &H::cmlscale},
    {"$LOFTANG1", K::Real, 40, kNotWritten, &H::loftang1},
    {"$LOFTANG2", K::Real, 40, kNotWritten, &H::loftang2},
    {"$LOFTMAG1", K::Real, 40, kNotWritten, &H::loftmag1},
    {"$LOFTMAG2", K::Real, 40, kNotWritten, &H::loftmag2},
    {"$LATITUDE", K::Real, 40, kNotWritten, &H::latitude},
    {"$LONGITUDE", K::Real, 40, kNotWritten, &H::longitude},
    {"$NORTHDIRECTION", K::Real, 40, kNotWritten, &H::northdirection},
    {"$STEPSIZE", K::Real, 40, kNotWritten, &H::stepsize},
    {"$STEPSPERSEC", K::Real, 40, kNotWritten, &H::stepspersec},
    {"$VIEWTWIST", K::Real, 40, kNotWritten, &H::viewtwist},
    {"$PSVPSCALE", K::Real, 40, kNotWritten, &H::psvpscale},
    {"$DIMALTRND", K::Real, 40, kNotWritten, &H::dimaltrnd},
    {"$LENSLENGTH", K::Real, 40, kNotWritten, &H::lenslength},
    {"$TDUSRTIMER", K::Real, 40, kNotWritten, &H::tdusrtimer},
    {"$CAMERAHEIGHT", K::Real, 40, kNotWritten, &H::cameraheight},
    {"$CANNOSCALEVALUE", K::Real, 40, kNotWritten, &H::cannoscalevalue},
    {"$SHADOWPLANELOCATION", K::Real, 40, kNotWritten, &H::shadowplanelocation},
    {"$USERI1", K::Short, 70, kNotWritten, &H::useri1},
    {"$USERI2", K::Short, 70, kNotWritten, &H::useri2},
    {"$USERI3", K::Short, 70, kNotWritten, &H::useri3},
    {"$USERI4", K::Short, 70, kNotWritten, &H::useri4},
    {"$USERI5", K::Short, 70, kNotWritten, &H::useri5},
    {"$COORDS", K::Short, 70, kNotWritten, &H::coords},
    {"$CMLJUST", K::Short, 70, kNotWritten, &H::cmljust},
    {"$HALOGAP", K::Short, 70, kNotWritten, &H::halogap},
    {"$ENDCAPS", K::Short, 70, kNotWritten, &H::endcaps},
    {"$JOINSTYLE", K::Short, 70, kNotWritten, &H::joinstyle},
    {"$DIMAZIN", K::Short, 70, kNotWritten, &H::dimazin},
    {"$DIMASSOC", K::Short, 70, kNotWritten, &H::dimassoc},
    {"$DIMFIT", K::Short, 70, kNotWritten, &H::dimatfit},
    {"$DRAGMODE", K::Short, 70, kNotWritten, &H::dragmode},
    {"$SHADEDGE", K::Short, 70, kNotWritten, &H::shadedge},
    {"$SHADEDIF", K::Short, 70, kNotWritten, &H::shadedif},
    {"$ISOLINES", K::Short, 70, kNotWritten, &H::isolines},
    {"$TEXTQLTY", K::Short, 70, kNotWritten, &H::textqlty},
    {"$SORTENTS", K::Short, 70, kNotWritten, &H::sortents},
    {"$INDEXCTL", K::Short, 70, kNotWritten, &H::indexctl},
    {"$HIDETEXT", K::Short, 70, kNotWritten, &H::hidetext},
    {"$OBSCOLOR", K::Short, 70, kNotWritten, &H::obscolor},
    {"$OBSLTYPE", K::Short, 70, kNotWritten, &H::obsltype},
    {"$PICKSTYLE", K::Short, 70, kNotWritten, &H::pickstyle},
    {"$TREEDEPTH", K::Short, 70, kNotWritten, &H::treedepth},
    {"$LOFTPARAM", K::Short, 70, kNotWritten, &H::loftparam},
    {"$LOFTNORMALS", K::Short, 70, kNotWritten, &H::loftnormals},
    {"$CEPSNTYPE", K::Short, 70, kNotWritten, &H::cepsntype},
    {"$UCSORTHOVIEW", K::Short, 70, kNotWritten, &H::ucsorthoview},
    {"$PUCSORTHOVIEW", K::Short, 70, kNotWritten, &H::pucsorthoview},
    {"$PROXYGRAPHICS", K::Short, 70, kNotWritten, &H::proxygraphics},
    {"$INTERSECTIONCOLOR", K::Short, 70, kNotWritten, &H::intersectioncolor},
    {"$INTERSECTIONDISPLAY", K::Short, 70, kNotWritten, &H::intersectiondisplay},
    {"$TIMEZONE", K::Long, 70, kNotWritten, &H::timezone},
    {"$REQUIREDVERSIONS", K::Int64, 160, kNotWritten, &H::requiredversions},
    {"$DIMASO", K::Flag, 70, kNotWritten, &H::dimaso},
    {"$DIMSHO", K::Flag, 70, kNotWritten, &H::dimsho},
    {"$DIMUPT", K::Flag, 70, kNotWritten, &H::dimupt},
    {"$DELOBJ", K::Flag, 70, kNotWritten, &H::delobj},
    {"$ATTREQ", K::Flag, 70, kNotWritten, &H::attreq},
    {"$ATTDIA", K::Flag, 70, kNotWritten, &H::attdia},
    {"$LIMCHECK", K::Flag, 70, kNotWritten, &H::limcheck},
    {"$USRTIMER", K::Flag, 70, kNotWritten, &H::usrtimer},
    {"$BLIPMODE", K::Flag, 70, kNotWritten, &H::blipmode},
    {"$XEDIT", K::Boolean, 290, kNotWritten, &H::xedit},
    {"$EXTNAMES", K::Boolean, 290, kNotWritten, &H::extnames},
    {"$OLESTARTUP", K::Boolean, 290, kNotWritten, &H::olestartup},
    {"$CAMERADISPLAY", K::Boolean, 290, kNotWritten, &H::cameradisplay},
    {"$MENU", K::Text, 1, kNotWritten, &H::menu},
    {"$UCSBASE", K::Text, 2, kNotWritten, &H::ucsbase},
    {"$UCSNAME", K::Text, 2, kNotWritten, &H::ucsname},
    {"$PUCSNAME", K::Text, 2, kNotWritten, &H::pucsname},
    {"$STYLESHEET", K::Text, 1, kNotWritten, &H::stylesheet},
    {"$CANNOSCALE", K::Text, 1, kNotWritten, &H::cannoscale},
    {"$PROJECTNAME", K::Text, 1, kNotWritten, &H::projectname},
    {"$PINSBASE", K::Point3, 10, kNotWritten, &H::pinsbase},
    {"$PEXTMIN", K::Point3, 10, kNotWritten, &H::pextmin},
    {"$PEXTMAX", K::Point3, 10, kNotWritten, &H::pextmax},
    {"$PUCSORG", K::Point3, 10, kNotWritten, &H::pucsorg},
    {"$PUCSXDIR", K::Point3, 10, kNotWritten, &H::pucsxdir},
    {"$PUCSYDIR", K::Point3, 10, kNotWritten, &H::pucsydir},
    {"$PLIMMIN", K::Point2, 10, kNotWritten, &H::plimmin},
    {"$PLIMMAX", K::Point2, 10, kNotWritten, &H::plimmax},
    {.name = "$SKTOLERANCE", .kind = K::Special, .code = 40, .since = kNotWritten, .member = &H::sktolerance,
     .special = Special::Tolerance},
    // The legacy state of older drawings.
    {"$VIEWSIZE", K::Real, 40, kNotWritten, &L::viewsize},
    {"$FRONTZ", K::Real, 40, kNotWritten, &L::frontz},
    {"$BACKZ", K::Real, 40, kNotWritten, &L::backz},
    {"$SNAPANG", K::Angle, 50, kNotWritten, &L::snapang},
    {"$SNAPMODE", K::Short, 70, kNotWritten, &L::snapmode},
    {"$SNAPSTYLE", K::Short, 70, kNotWritten, &L::snapstyle},
    {"$SNAPISOPAIR", K::Short, 70, kNotWritten, &L::snapisopair},
    {"$GRIDMODE", K::Short, 70, kNotWritten, &L::gridmode},
    {"$AXISMODE", K::Short, 70, kNotWritten, &L::axismode},
    {"$VIEWRES", K::Short, 70, kNotWritten, &L::viewres},
    {"$FASTZOOM", K::Short, 70, kNotWritten, &L::fastzoom},
    {"$VIEWMODE", K::Short, 70, kNotWritten, &L::viewmode},
    {"$FLATLAND", K::Short, 70, kNotWritten, &L::flatland},
    {"$UCSICON", K::Short, 70, kNotWritten, &L::ucsicon},
    {"$VIEWCTR", K::WholePoint, 10, kNotWritten, &L::viewctr},
    {"$VIEWDIR", K::WholePoint, 10, kNotWritten, &L::viewdir},
    {"$TARGET", K::WholePoint, 10, kNotWritten, &L::target},
    {"$SNAPBASE", K::PlanePoint, 10, kNotWritten, &L::snapbase},
    {"$SNAPUNIT", K::PlanePoint, 10, kNotWritten, &L::snapunit},
    {"$GRIDUNIT", K::PlanePoint, 10, kNotWritten, &L::gridunit},
    {"$AXISUNIT", K::PlanePoint, 10, kNotWritten, &L::axisunit},
};

// Written in this order by the summary row above, from AC1018 on.
constexpr Field kSummaryFields[] = {
    {"$TITLE", K::SummaryText, 1, V::AC1018, &SummaryInfo::title},
    {"$SUBJECT", K::SummaryText, 1, V::AC1018, &SummaryInfo::subject},
    {"$AUTHOR", K::SummaryText, 1, V::AC1018, &SummaryInfo::author},
    {"$KEYWORDS", K::SummaryText, 1, V::AC1018, &SummaryInfo::keywords},
    {"$COMMENTS", K::SummaryText, 1, V::AC1018, &SummaryInfo::comments},
    {.name = "$LASTSAVEDBY", .kind = K::Special, .code = 1, .since = V::AC1018, .member = &H::lastsavedby,
     .special = Special::LastSavedBy},
    {"$REVISIONNUMBER", K::SummaryText, 1, V::AC1018, &SummaryInfo::revision_number},
    {.name = "$CUSTOMPROPERTYTAG", .kind = K::Special, .code = 1, .since = V::AC1018,
     .special = Special::CustomPropertyTag},
    {.name = "$CUSTOMPROPERTY", .kind = K::Special, .code = 1, .since = V::AC1018,
     .special = Special::CustomProperty},
};

// Whether a row's member is of the type its kind works on, so that the
// readers and the writer never meet a member they cannot use.
template <typename T>
constexpr bool holds(const Member& m) {
    return std::holds_alternative<T HeaderVariables::*>(m) ||
           [&] {
               if constexpr (kIsAlternative<T LegacyHeaderState::*, Member>)
                   return std::holds_alternative<T LegacyHeaderState::*>(m);
               else
                   return false;
           }();
}

constexpr bool member_fits(const Field& f) {
    switch (f.kind) {
    case K::Real:
        return holds<double>(f.member) &&
               (std::holds_alternative<std::monostate>(f.fallback) || holds<double>(f.fallback));
    case K::Angle: return holds<double>(f.member);
    case K::Short:
    case K::ClampedShort:
    case K::FrameByte:
    case K::ClampedByte:
    case K::LineWeight: return holds<std::int16_t>(f.member);
    case K::Long:
    case K::Character: return holds<std::int32_t>(f.member);
    case K::Int64: return holds<std::int64_t>(f.member);
    case K::Flag:
    case K::Boolean:
    case K::BooleanOrTrue:
    case K::PositiveByte:
    case K::FlagByte: return holds<bool>(f.member);
    case K::Color: return holds<Color>(f.member);
    case K::Text: return holds<std::string>(f.member);
    case K::Arrow: return holds<std::string>(f.member) && holds<Handle>(f.fallback);
    case K::Point3:
    case K::WholePoint: return holds<Vector3>(f.member);
    case K::Point2:
    case K::PlanePoint: return holds<Vector2>(f.member);
    case K::SummaryText: return std::holds_alternative<std::string SummaryInfo::*>(f.member);
    case K::Special: return f.special != Special::None;
    }
    return false;
}

constexpr bool all_fit(std::span<const Field> rows) {
    return std::all_of(rows.begin(), rows.end(), member_fits);
}
static_assert(all_fit(kFields) && all_fit(kSummaryFields));

}  // namespace

std::span<const Field> fields() noexcept { return kFields; }

std::span<const Field> summary_fields() noexcept { return kSummaryFields; }

const Field* find(std::string_view name) noexcept {
    if (name.empty()) return nullptr;
    for (std::span<const Field> rows : {std::span<const Field>(kFields), std::span<const Field>(kSummaryFields)})
        for (const Field& f : rows)
            if (f.name == name) return &f;
    return nullptr;
}

}  // namespace plotwerk::io::dxf::header_fields
