/*
 * Lays out at compile time the rows that describe the DXF header variables, and looks a row up by
 * its name. Many rows are spelled out; special, space and arrow build the ones whose parts follow
 * a fixed pattern or come from another list. The static_assert runs member_fits over both tables,
 * so a row whose member does not match its kind stops the build instead of giving target or source
 * a null result later. At run time nothing is built or changed: fields, summary_fields and find
 * hand out views of, or pointers into, constant arrays. Position carries meaning, since row order
 * is the written order and find returns the first of two rows that share a name.
 */
#include "plotwerk/io/dxf/header_fields.hpp"

#include <algorithm>
#include <array>
#include <type_traits>

#include "plotwerk/current_records.hpp"
#include "plotwerk/header_bounds.hpp"
#include "plotwerk/header_spaces.hpp"

namespace plotwerk::io::dxf::header_fields {

namespace {

using H = HeaderVariables;
using L = LegacyHeaderState;
using K = Kind;
using V = DxfVersion;
// The lower bound for a variable without a minimum version. written_at tests since <= v, so this
// relies on Unknown ordering before the real output versions. It is also the default of
// Field::since, so a row that leaves since out behaves the same as one that names kAll.
constexpr V kAll = V::Unknown;

// A row with no code and no member: code stays 0 and member stays empty, because the value is
// handled by the rule named in s. A special variable that does need a code or a member, such as
// $HYPERLINKBASE with code 1 and a header field, is written out in full in the table instead.
constexpr Field special(std::string_view name, Special s, DxfVersion since = kAll) {
    // s must name a real rule: member_fits turns down a Special row that carries Special::None,
    // and the build then fails at the static_assert.
    return Field{.name = name, .kind = K::Special, .since = since, .special = s};
}

// A variable of one space, from the list of both spaces' variables: its
// kind and code follow from its value.
template <typename T>
constexpr Field space(const SpaceVariable<T>& variable, HeaderSpace in, DxfVersion since = kAll) {
    // The name and the member are both asked for with the same space, so they cannot come from
    // different ones. Text with code 2 is only the starting guess and stays for a std::string. It
    // would also stay for a type that the chain below does not list, but member_fits then looks
    // for a std::string member, finds another type and stops the build. A further value type
    // therefore needs its own branch here.
    Field f{.name = variable.name_in(in), .kind = K::Text, .code = 2, .since = since, .member = variable.in(in)};
    // The comma keeps both assignments inside the one branch; as two statements they would need
    // braces, or the else would no longer attach. For example, a Vector2 variable becomes Point2
    // with code 10, the code of its x, and a std::int16_t one becomes Short with code 70.
    if constexpr (std::is_same_v<T, Vector3>) f.kind = K::Point3, f.code = 10;
    else if constexpr (std::is_same_v<T, Vector2>) f.kind = K::Point2, f.code = 10;
    else if constexpr (std::is_same_v<T, double>) f.kind = K::Real, f.code = 40;
    else if constexpr (std::is_same_v<T, std::int16_t>) f.kind = K::Short, f.code = 70;
    // Fallback, bound, omit and until keep their defaults, so a row built here is written as it
    // stands from since up to AC1032. A space variable that needs one of these must have it set on
    // the row separately.
    return f;
}
// A short name for the table rows below. It is a reference to the shared list, not a copy, and a
// row takes only a name and a member pointer out of it.
constexpr const SpaceVariables& S = kSpaceVariables;
// The space is what tells apart two rows made from the same entry: S.extmin appears once with
// kModel and once with kPaper, at different places in the written order and with a different
// member each time.
constexpr HeaderSpace kModel = HeaderSpace::Model, kPaper = HeaderSpace::Paper;

// An arrowhead, by the name and block record handle of its current
// record's row.
constexpr Field arrow(const CurrentRecord& r) {
    // Here fallback is not a substitute number, as it is for a Real, but the block record handle
    // that belongs to the same arrowhead; member_fits insists on it. Taking the name, member and
    // handle from one CurrentRecord keeps the three together. Since is left at its default, so
    // arrows have no minimum version.
    return Field{.name = r.variable, .kind = K::Arrow, .code = 1, .member = r.name, .fallback = r.handle};
}

// The written order: the variables this writer has always written keep
// their places; each of the others follows the variable the authoring
// application writes before it.
constexpr Field kFields[] = {
    special("$ACADVER", Special::Version),
    special("$ACADMAINTVER", Special::MaintenanceVersion, V::AC1015),
    special("$DWGCODEPAGE", Special::CodePage),
    // Before the summary variables in AC1027 files, behind them from AC1032.
    {.name = "$REQUIREDVERSIONS", .kind = K::Int64, .code = 160, .since = V::AC1027, .member = &H::requiredversions,
     .until = V::AC1027},
    special("", Special::SummaryInfo, V::AC1018),
    {"$REQUIREDVERSIONS", K::Int64, 160, V::AC1032, &H::requiredversions},
    special("$HANDSEED", Special::HandleSeed),
    space(S.insbase, kModel),
    space(S.extmin, kModel),
    space(S.extmax, kModel),
    space(S.limmin, kModel),
    space(S.limmax, kModel),
    {"$ORTHOMODE", K::Flag, 70, kAll, &H::orthomode},
    // Kept in the registry, not the drawing, from R2000 on.
    {.name = "$OSMODE", .kind = K::Long, .code = 70, .member = &H::osmode, .until = V::AC1014},
    {"$REGENMODE", K::Flag, 70, kAll, &H::regenmode},
    {"$FILLMODE", K::Flag, 70, kAll, &H::fillmode},
    {"$QTEXTMODE", K::Flag, 70, kAll, &H::qtextmode},
    {"$MIRRTEXT", K::Flag, 70, kAll, &H::mirrtext},
    {"$LTSCALE", K::Real, 40, kAll, &H::ltscale},
    {"$ATTMODE", K::Short, 70, kAll, &H::attmode},
    {"$TEXTSIZE", K::Real, 40, kAll, &H::textsize},
    {"$TRACEWID", K::Real, 40, kAll, &H::tracewid},
    space(S.elevation, kModel),
    {"$THICKNESS", K::Real, 40, kAll, &H::thickness},
    {"$LIMCHECK", K::Flag, 70, kAll, &H::limcheck},
    {"$FILLETRAD", K::Real, 40, kAll, &H::filletrad},
    {"$CHAMFERA", K::Real, 40, kAll, &H::chamfera},
    {"$CHAMFERB", K::Real, 40, kAll, &H::chamferb},
    {"$CHAMFERC", K::Real, 40, kAll, &H::chamferc},
    {"$CHAMFERD", K::Real, 40, kAll, &H::chamferd},
    {"$SKETCHINC", K::Real, 40, kAll, &H::sketchinc},
    {"$SKPOLY", K::ClampedShort, 70, kAll, &H::skpoly},
    {"$TEXTSTYLE", K::Text, 7, kAll, &H::textstyle},
    {"$CMLSTYLE", K::Text, 2, kAll, &H::cmlstyle},
    {"$CMLJUST", K::Short, 70, kAll, &H::cmljust},
    {"$CMLSCALE", K::Real, 40, kAll, &H::cmlscale},
    {"$PROXYGRAPHICS", K::Short, 70, V::AC1014, &H::proxygraphics},
    {.name = "$CTABLESTYLE", .kind = K::Text, .code = 2, .member = &H::ctablestyle, .omit = Omit::WhenStandard},
    {.name = "$CMLEADERSTYLE", .kind = K::Text, .code = 2, .member = &H::cmleaderstyle, .omit = Omit::WhenStandard},
    {"$CLAYER", K::Text, 8, kAll, &H::clayer},
    {"$CELTYPE", K::Text, 6, kAll, &H::celtype},
    {"$CECOLOR", K::Color, 62, kAll, &H::cecolor},
    {"$CELWEIGHT", K::LineWeight, 370, kAll, &H::celweight},
    {"$ENDCAPS", K::Byte, 280, V::AC1015, &H::endcaps},
    {"$JOINSTYLE", K::Byte, 280, V::AC1015, &H::joinstyle},
    {"$CELTSCALE", K::Real, 40, kAll, &H::celtscale},
    {"$DISPSILH", K::Flag, 70, kAll, &H::dispsilh},
    {"$LWDISPLAY", K::Boolean, 290, kAll, &H::lwdisplay},
    {"$LUNITS", K::Short, 70, kAll, &H::lunits},
    {"$LUPREC", K::Short, 70, kAll, &H::luprec},
    {"$AUNITS", K::Short, 70, kAll, &H::aunits},
    {"$AUPREC", K::Short, 70, kAll, &H::auprec},
    {"$MENU", K::Text, 1, kAll, &H::menu},
    {"$ANGBASE", K::Angle, 50, kAll, &H::angbase},
    {"$ANGDIR", K::Short, 70, kAll, &H::angdir},
    {"$MEASUREMENT", K::Short, 70, kAll, &H::measurement},
    {"$INSUNITS", K::Short, 70, kAll, &H::insunits},
    {.name = "$HYPERLINKBASE", .kind = K::Special, .code = 1, .since = V::AC1015, .member = &H::hyperlinkbase,
     .special = Special::HyperlinkBase},
    {"$STYLESHEET", K::Text, 1, V::AC1015, &H::stylesheet},
    {"$XEDIT", K::Boolean, 290, V::AC1015, &H::xedit},
    {"$CEPSNTYPE", K::Short, 380, V::AC1015, &H::cepsntype},
    {"$PDMODE", K::Short, 70, kAll, &H::pdmode},
    {"$PDSIZE", K::Real, 40, kAll, &H::pdsize},
    {"$PLINEGEN", K::Flag, 70, kAll, &H::plinegen},
    {"$PSLTSCALE", K::Flag, 70, kAll, &H::psltscale},
    {"$TREEDEPTH", K::Short, 70, kAll, &H::treedepth},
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
    arrow(current_records::of("$DIMBLK")),
    {"$DIMASO", K::Flag, 70, kAll, &H::dimaso},
    {"$DIMSHO", K::Flag, 70, kAll, &H::dimsho},
    arrow(current_records::of("$DIMBLK1")),
    arrow(current_records::of("$DIMBLK2")),
    arrow(current_records::of("$DIMLDRBLK")),
    {"$DIMSTYLE", K::Text, 2, kAll, &H::dimstyle},
    {"$DIMLUNIT", K::Short, 70, kAll, &H::dimlunit},
    {"$DIMDEC", K::Short, 70, kAll, &H::dimdec},
    {"$DIMTDEC", K::Short, 70, kAll, &H::dimtdec},
    {"$DIMALTU", K::Short, 70, kAll, &H::dimaltu},
    {"$DIMALTTD", K::Short, 70, kAll, &H::dimalttd},
    {"$DIMTXSTY", K::Text, 7, kAll, &H::dimtxsty},
    {"$DIMAUNIT", K::Short, 70, kAll, &H::dimaunit},
    {"$DIMADEC", K::Short, 70, kAll, &H::dimadec},
    {"$DIMALTRND", K::Real, 40, V::AC1015, &H::dimaltrnd},
    {"$DIMAZIN", K::Short, 70, V::AC1015, &H::dimazin},
    {"$DIMJUST", K::Short, 70, kAll, &H::dimjust},
    {"$DIMSD1", K::Flag, 70, kAll, &H::dimsd1},
    {"$DIMSD2", K::Flag, 70, kAll, &H::dimsd2},
    {"$DIMTOLJ", K::Short, 70, kAll, &H::dimtolj},
    {"$DIMTZIN", K::Short, 70, kAll, &H::dimtzin},
    {"$DIMALTZ", K::Short, 70, kAll, &H::dimaltz},
    {"$DIMALTTZ", K::Short, 70, kAll, &H::dimalttz},
    {"$DIMUPT", K::Flag, 70, kAll, &H::dimupt},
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
    {"$DIMLTYPE", K::Text, 6, V::AC1021, &H::dimltype},
    {"$DIMLTEX1", K::Text, 6, V::AC1021, &H::dimltex1},
    {"$DIMLTEX2", K::Text, 6, V::AC1021, &H::dimltex2},
    {"$DIMTXTDIRECTION", K::Flag, 70, V::AC1024, &H::dimtxtdirection},
    {.name = "$DIMJOGANG", .kind = K::Real, .code = 40, .since = V::AC1021, .member = &H::dimjogang,
     .bound = bounded_jog_angle},
    {"$DIMTFILL", K::Short, 70, V::AC1021, &H::dimtfill},
    {"$DIMTFILLCLR", K::Color, 70, V::AC1021, &H::dimtfillclr},
    {"$SPLFRAME", K::Flag, 70, kAll, &H::splframe},
    // A boolean until AC1021, a byte of three values from AC1024.
    {.name = "$XCLIPFRAME", .kind = K::FrameBoolean, .code = 290, .since = V::AC1018, .member = &H::xclipframe,
     .until = V::AC1021},
    {"$XCLIPFRAME", K::FrameByte, 280, V::AC1024, &H::xclipframe},
    {"$HALOGAP", K::Byte, 280, V::AC1018, &H::halogap},
    {"$OBSCOLOR", K::Short, 70, V::AC1018, &H::obscolor},
    {"$OBSLTYPE", K::Byte, 280, V::AC1018, &H::obsltype},
    {"$INTERSECTIONDISPLAY", K::Byte, 280, V::AC1018, &H::intersectiondisplay},
    {"$INTERSECTIONCOLOR", K::Short, 70, V::AC1018, &H::intersectioncolor},
    {"$DIMASSOC", K::Byte, 280, V::AC1018, &H::dimassoc},
    {"$PROJECTNAME", K::Text, 1, V::AC1018, &H::projectname},
    {"$CAMERADISPLAY", K::Boolean, 290, V::AC1021, &H::cameradisplay},
    {"$LENSLENGTH", K::Real, 40, V::AC1021, &H::lenslength},
    {"$CAMERAHEIGHT", K::Real, 40, V::AC1021, &H::cameraheight},
    {"$STEPSPERSEC", K::Real, 40, V::AC1021, &H::stepspersec},
    {"$STEPSIZE", K::Real, 40, V::AC1021, &H::stepsize},
    {"$DWFFRAME", K::FrameByte, 280, V::AC1021, &H::dwfframe},
    {"$DGNFRAME", K::FrameByte, 280, V::AC1021, &H::dgnframe},
    {"$SOLIDHIST", K::FlagByte, 280, V::AC1021, &H::solidhist},
    {"$SHOWHIST", K::ClampedByte, 280, V::AC1021, &H::showhist},
    {.name = "$3DDWFPREC", .kind = K::Real, .code = 40, .since = V::AC1021, .member = &H::v3ddwfprec,
     .bound = bounded_dwf_precision},
    {.name = "$PSOLWIDTH", .kind = K::Real, .code = 40, .since = V::AC1021, .member = &H::psolwidth,
     .bound = polysolid_width},
    {.name = "$PSOLHEIGHT", .kind = K::Real, .code = 40, .since = V::AC1021, .member = &H::psolheight,
     .bound = polysolid_height},
    {"$LOFTANG1", K::Real, 40, V::AC1021, &H::loftang1},
    {"$LOFTANG2", K::Real, 40, V::AC1021, &H::loftang2},
    {"$LOFTMAG1", K::Real, 40, V::AC1021, &H::loftmag1},
    {"$LOFTMAG2", K::Real, 40, V::AC1021, &H::loftmag2},
    {"$LOFTPARAM", K::Short, 70, V::AC1021, &H::loftparam},
    {"$LOFTNORMALS", K::Byte, 280, V::AC1021, &H::loftnormals},
    {"$LATITUDE", K::Real, 40, V::AC1021, &H::latitude},
    {"$LONGITUDE", K::Real, 40, V::AC1021, &H::longitude},
    {"$NORTHDIRECTION", K::Real, 40, V::AC1021, &H::northdirection},
    {"$TIMEZONE", K::Long, 70, V::AC1021, &H::timezone},
    {"$LIGHTGLYPHDISPLAY", K::PositiveByte, 280, V::AC1021, &H::lightglyphdisplay},
    {"$TILEMODELIGHTSYNCH", K::PositiveByte, 280, V::AC1021, &H::tilemodelightsynch},
    {"$CMATERIAL", K::Handle, 347, V::AC1021, current_records::of("$CMATERIAL").handle},
    {"$REALWORLDSCALE", K::BooleanOrTrue, 290, V::AC1021, &H::realworldscale},
    {"$INTERFERECOLOR", K::Color, 62, V::AC1021, &H::interferecolor},
    {"$INTERFEREOBJVS", K::Handle, 345, V::AC1032, &H::interference_object_visual_style},
    {"$INTERFEREVPVS", K::Handle, 346, V::AC1032, &H::interference_viewport_visual_style},
    {"$CSHADOW", K::Byte, 280, V::AC1021, &H::cshadow},
    {"$SHADOWPLANELOCATION", K::Real, 40, V::AC1021, &H::shadowplanelocation},
    {"$SPLINETYPE", K::Short, 70, kAll, &H::splinetype},
    {"$SPLINESEGS", K::Short, 70, kAll, &H::splinesegs},
    {"$SURFTAB1", K::Short, 70, kAll, &H::surftab1},
    {"$SURFTAB2", K::Short, 70, kAll, &H::surftab2},
    {"$SURFTYPE", K::Short, 70, kAll, &H::surftype},
    {"$SURFU", K::Short, 70, kAll, &H::surfu},
    {"$SURFV", K::Short, 70, kAll, &H::surfv},
    space(S.ucsbase, kModel, V::AC1015),
    space(S.ucsname, kModel),
    {"$WORLDVIEW", K::Flag, 70, kAll, &H::worldview},
    {"$SHADEDGE", K::Short, 70, kAll, &H::shadedge},
    {"$SHADEDIF", K::Short, 70, kAll, &H::shadedif},
    space(S.elevation, kPaper),
    {"$PLINEWID", K::Real, 40, kAll, &H::plinewid},
    {"$MAXACTVP", K::Short, 70, kAll, &H::maxactvp},
    space(S.insbase, kPaper),
    {"$TILEMODE", K::Flag, 70, kAll, &H::tilemode},
    {"$PLIMCHECK", K::Flag, 70, kAll, &H::plimcheck},
    space(S.extmin, kPaper),
    space(S.extmax, kPaper),
    space(S.limmin, kPaper),
    space(S.limmax, kPaper),
    {"$VISRETAIN", K::Flag, 70, kAll, &H::visretain},
    {"$PSTYLEMODE", K::Boolean, 290, kAll, &H::pstylemode},
    {"$TDCREATE", K::Real, 40, kAll, &H::tdcreate},
    {"$TDUCREATE", K::Real, 40, V::AC1015, &H::tducreate, &H::tdcreate},
    {"$TDUPDATE", K::Real, 40, kAll, &H::tdupdate},
    {"$TDUUPDATE", K::Real, 40, V::AC1015, &H::tduupdate, &H::tdupdate},
    {"$TDINDWG", K::Real, 40, kAll, &H::tdindwg},
    {"$TDUSRTIMER", K::Real, 40, kAll, &H::tdusrtimer},
    {"$USRTIMER", K::Flag, 70, kAll, &H::usrtimer},
    {"$FINGERPRINTGUID", K::Text, 2, V::AC1015, &H::fingerprintguid},
    {"$VERSIONGUID", K::Text, 2, V::AC1015, &H::versionguid},
    {"$EXTNAMES", K::Boolean, 290, V::AC1015, &H::extnames},
    {"$PSVPSCALE", K::Real, 40, V::AC1015, &H::psvpscale},
    {"$OLESTARTUP", K::Boolean, 290, V::AC1015, &H::olestartup},
    {"$SORTENTS", K::Byte, 280, V::AC1018, &H::sortents},
    {"$INDEXCTL", K::Byte, 280, V::AC1018, &H::indexctl},
    {"$HIDETEXT", K::Byte, 280, V::AC1018, &H::hidetext},
    {"$UNITMODE", K::Short, 70, kAll, &H::unitmode},
    space(S.ucsorg, kModel),
    space(S.ucsxdir, kModel),
    space(S.ucsydir, kModel),
    space(S.ucsorthoref, kModel, V::AC1015),
    space(S.ucsorthoview, kModel, V::AC1015),
    space(S.orthographic[0], kModel, V::AC1015),
    space(S.orthographic[1], kModel, V::AC1015),
    space(S.orthographic[2], kModel, V::AC1015),
    space(S.orthographic[3], kModel, V::AC1015),
    space(S.orthographic[4], kModel, V::AC1015),
    space(S.orthographic[5], kModel, V::AC1015),
    space(S.ucsbase, kPaper, V::AC1015),
    space(S.ucsname, kPaper),
    space(S.ucsorg, kPaper),
    space(S.ucsxdir, kPaper),
    space(S.ucsydir, kPaper),
    space(S.ucsorthoref, kPaper, V::AC1015),
    space(S.ucsorthoview, kPaper, V::AC1015),
    space(S.orthographic[0], kPaper, V::AC1015),
    space(S.orthographic[1], kPaper, V::AC1015),
    space(S.orthographic[2], kPaper, V::AC1015),
    space(S.orthographic[3], kPaper, V::AC1015),
    space(S.orthographic[4], kPaper, V::AC1015),
    space(S.orthographic[5], kPaper, V::AC1015),
    {"$USERI1", K::Short, 70, kAll, &H::useri1},
    {"$USERI2", K::Short, 70, kAll, &H::useri2},
    {"$USERI3", K::Short, 70, kAll, &H::useri3},
    {"$USERI4", K::Short, 70, kAll, &H::useri4},
    {"$USERI5", K::Short, 70, kAll, &H::useri5},
    {"$USERR1", K::Real, 40, kAll, &H::userr1},
    {"$USERR2", K::Real, 40, kAll, &H::userr2},
    {"$USERR3", K::Real, 40, kAll, &H::userr3},
    {"$USERR4", K::Real, 40, kAll, &H::userr4},
    {"$USERR5", K::Real, 40, kAll, &H::userr5},

    // Read only: the authoring application keeps these outside the
    // drawing's DXF header.
    {"$FACETRES", K::Real, 40, kNotWritten, &H::facetres},
    {"$VIEWTWIST", K::Real, 40, kNotWritten, &H::viewtwist},
    {"$CANNOSCALEVALUE", K::Real, 40, kNotWritten, &H::cannoscalevalue},
    {"$COORDS", K::Short, 70, kNotWritten, &H::coords},
    {"$DIMFIT", K::Short, 70, kNotWritten, &H::dimatfit},
    {"$DRAGMODE", K::Short, 70, kNotWritten, &H::dragmode},
    {"$ISOLINES", K::Short, 70, kNotWritten, &H::isolines},
    {"$TEXTQLTY", K::Short, 70, kNotWritten, &H::textqlty},
    {"$PICKSTYLE", K::Short, 70, kNotWritten, &H::pickstyle},
    {"$DELOBJ", K::Flag, 70, kNotWritten, &H::delobj},
    {"$ATTREQ", K::Flag, 70, kNotWritten, &H::attreq},
    {"$ATTDIA", K::Flag, 70, kNotWritten, &H::attdia},
    {"$BLIPMODE", K::Flag, 70, kNotWritten, &H::blipmode},
    {"$CANNOSCALE", K::Text, 1, kNotWritten, &H::cannoscale},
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
    {.name = "$LASTSAVEDBY", .kind = K::SummaryText, .code = 1, .since = V::AC1018,
     .member = &SummaryInfo::last_saved_by, .special = Special::LastSavedBy},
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
    // Compares exact types, with no conversion: a bool field does not pass for a std::int16_t one.
    // std::holds_alternative compiles only if the type occurs exactly once in the variant, so a
    // value type that with_value_type can yield needs a HeaderVariables entry in Member, even when
    // no row uses it yet.
    return std::holds_alternative<T HeaderVariables::*>(m) ||
           [&] {
               // The legacy state has entries in Member for only some value types, such as double
               // and Vector3 but not bool. Asking std::holds_alternative for a missing one would
               // not compile, so that call is discarded for those types and the answer is false.
               // The lambda is there because if constexpr is a statement and cannot stand directly
               // in the || expression.
               if constexpr (kIsAlternative<T LegacyHeaderState::*, Member>)
                   return std::holds_alternative<T LegacyHeaderState::*>(m);
               else
                   return false;
           }();
}

// Judges one row by its kind, with the kinds that have no value type settled first. It runs at
// compile time over both tables, and a false result for a single row is enough to stop the build.
constexpr bool member_fits(const Field& f) {
    // Has to come before the general check: with_value_type gives void for summary texts, which
    // would count as a misfit. These strings also belong to SummaryInfo and not to the header, so
    // target and source return null for them and their users must reach the field another way.
    if (f.kind == K::SummaryText) return std::holds_alternative<std::string SummaryInfo::*>(f.member);
    // The member is not examined, because some of these rows have none ($ACADVER) and others do
    // ($SKTOLERANCE); only a named rule is required. The reverse is not checked: $LASTSAVEDBY is a
    // SummaryText row that also carries a Special, and it has already been settled by the test
    // above.
    if (f.kind == K::Special) return f.special != Special::None;
    // Turns the kind, a value, into a type that holds can be instantiated with. For example,
    // $OSMODE is a Long, so the lambda is called with std::int32_t and the row passes only with a
    // std::int32_t member; marked as Short, the same row would be asked for std::int16_t and fail.
    // The lambda must return bool for each type, since with_value_type deduces a single return
    // type from all its calls.
    const bool fits = with_value_type(f.kind, [&]<typename T>(std::type_identity<T>) {
        // A pointer to a member of type void cannot be formed, so holds<void> must not be
        // instantiated. Summary texts and specials have returned by now, which leaves this branch
        // for a kind that was added to the enum but not to the switch in with_value_type: its rows
        // are refused until it has a type there.
        if constexpr (std::is_void_v<T>) return false;
        else return holds<T>(f.member);
    });
    // For a Real the fallback is optional, but if there is one it must be a double as well,
    // because it stands in for the value itself. $TDUCREATE is such a row: its own member is
    // tducreate and its fallback tdcreate. Rows without one hold std::monostate and pass on the
    // first test.
    if (f.kind == K::Real)
        return fits && (std::holds_alternative<std::monostate>(f.fallback) || holds<double>(f.fallback));
    // An arrow must have its fallback: an empty one fails here, unlike for a Real. The member is
    // the name as a std::string and the fallback a Handle, so swapping the two is caught as well.
    if (f.kind == K::Arrow) return fits && holds<Handle>(f.fallback);
    // The remaining kinds are judged by their member alone. The group code, version range, bound
    // and omit are not compared with the kind for any row, so these have to be checked by eye when
    // a row is added or its kind is changed.
    return fits;
}

// Takes a span so that one function serves both arrays, whose lengths differ and which would
// otherwise be different types.
constexpr bool all_fit(std::span<const Field> rows) {
    return std::all_of(rows.begin(), rows.end(), member_fits);
}
// Has to stand after both tables, as it reads their rows during compilation. The message does not
// say which row failed, so after a failure look first at the rows last touched and compare the
// kind with the declared type of the member. Duplicate names pass, and must, because
// $REQUIREDVERSIONS and $XCLIPFRAME each have two rows.
static_assert(all_fit(kFields) && all_fit(kSummaryFields));

}  // namespace

// The view covers more than one version's output, so a caller that writes has to filter each row
// with written_at. That is also what picks between the two rows of one name: $XCLIPFRAME is a
// boolean with code 290 from AC1018 to AC1021 and a byte with code 280 from AC1024, and these
// ranges must not overlap or the variable would pass twice. The row with an empty name is no
// variable but marks where the summary rows belong.
std::span<const Field> fields() noexcept { return kFields; }

// These rows are kept apart from the main table, where a single row marks their place. That row
// and the ones here both start at AC1018; if one is moved to another version, the other has to
// follow, or the two disagree about when the summary is written.
std::span<const Field> summary_fields() noexcept { return kSummaryFields; }

// A linear search by exact, case-sensitive name that ignores the version range, so rows marked
// kNotWritten are found too. Of two rows with one name the first wins: $XCLIPFRAME gives the
// FrameBoolean row with code 290 whatever the version of the drawing. This works for storing a
// value because both rows name the same member with the same value type; a new pair of rows should
// keep to that. The pointer refers to a constant array and stays valid for the whole run.
const Field* find(std::string_view name) noexcept {
    // The row that marks the place of the summary has an empty name. Without this test an empty
    // name would match it and come back as a known variable.
    if (name.empty()) return nullptr;
    // Wrapping both arrays as spans gives the list one element type. The main table is searched
    // first, so a name present in both would resolve there. The spans are temporaries, but f
    // refers to an element of the array behind them, so its address outlives the loop.
    for (std::span<const Field> rows : {std::span<const Field>(kFields), std::span<const Field>(kSummaryFields)})
        for (const Field& f : rows)
            if (f.name == name) return &f;
    return nullptr;
}

}  // namespace plotwerk::io::dxf::header_fields
