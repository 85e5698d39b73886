#include "plotwerk/io/dxf/reader/header_reader.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "plotwerk/io/dxf/code_page.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

constexpr double kDegToRad = 0.017453292519943295;

template <typename T>
struct Field {
    std::string_view name;
    T HeaderVariables::*member;
};

constexpr Field<double> kReals[] = {
    {"$DIMTP", &HeaderVariables::dimtp},
    {"$DIMTM", &HeaderVariables::dimtm},
    {"$DIMFXL", &HeaderVariables::dimfxl},
    {"$PDSIZE", &HeaderVariables::pdsize},
    {"$USERR1", &HeaderVariables::userr1},
    {"$USERR2", &HeaderVariables::userr2},
    {"$USERR3", &HeaderVariables::userr3},
    {"$USERR4", &HeaderVariables::userr4},
    {"$USERR5", &HeaderVariables::userr5},
    {"$DIMASZ", &HeaderVariables::dimasz},
    {"$DIMEXO", &HeaderVariables::dimexo},
    {"$DIMDLI", &HeaderVariables::dimdli},
    {"$DIMEXE", &HeaderVariables::dimexe},
    {"$DIMRND", &HeaderVariables::dimrnd},
    {"$DIMDLE", &HeaderVariables::dimdle},
    {"$DIMTXT", &HeaderVariables::dimtxt},
    {"$DIMCEN", &HeaderVariables::dimcen},
    {"$DIMTSZ", &HeaderVariables::dimtsz},
    {"$DIMTVP", &HeaderVariables::dimtvp},
    {"$DIMGAP", &HeaderVariables::dimgap},
    {"$LTSCALE", &HeaderVariables::ltscale},
    {"$DIMALTF", &HeaderVariables::dimaltf},
    {"$DIMLFAC", &HeaderVariables::dimlfac},
    {"$DIMTFAC", &HeaderVariables::dimtfac},
    {"$TDINDWG", &HeaderVariables::tdindwg},
    {"$TEXTSIZE", &HeaderVariables::textsize},
    {"$TRACEWID", &HeaderVariables::tracewid},
    {"$PLINEWID", &HeaderVariables::plinewid},
    {"$CHAMFERA", &HeaderVariables::chamfera},
    {"$CHAMFERB", &HeaderVariables::chamferb},
    {"$FACETRES", &HeaderVariables::facetres},
    {"$CMLSCALE", &HeaderVariables::cmlscale},
    {"$LOFTANG1", &HeaderVariables::loftang1},
    {"$LOFTANG2", &HeaderVariables::loftang2},
    {"$LOFTMAG1", &HeaderVariables::loftmag1},
    {"$LOFTMAG2", &HeaderVariables::loftmag2},
    {"$LATITUDE", &HeaderVariables::latitude},
    {"$STEPSIZE", &HeaderVariables::stepsize},
    {"$DIMSCALE", &HeaderVariables::dimscale},
    {"$TDCREATE", &HeaderVariables::tdcreate},
    {"$TDUPDATE", &HeaderVariables::tdupdate},
    {"$DIMJOGANG", &HeaderVariables::dimjogang},
    {"$3DDWFPREC", &HeaderVariables::v3ddwfprec},
    {"$PSOLWIDTH", &HeaderVariables::psolwidth},
    {"$SKETCHINC", &HeaderVariables::sketchinc},
    {"$THICKNESS", &HeaderVariables::thickness},
    {"$CELTSCALE", &HeaderVariables::celtscale},
    {"$VIEWTWIST", &HeaderVariables::viewtwist},
    {"$FILLETRAD", &HeaderVariables::filletrad},
    {"$ELEVATION", &HeaderVariables::elevation},
    {"$PSVPSCALE", &HeaderVariables::psvpscale},
    {"$LONGITUDE", &HeaderVariables::longitude},
    {"$DIMALTRND", &HeaderVariables::dimaltrnd},
    {"$TDUCREATE", &HeaderVariables::tducreate},
    {"$TDUUPDATE", &HeaderVariables::tduupdate},
    {"$PSOLHEIGHT", &HeaderVariables::psolheight},
    {"$PELEVATION", &HeaderVariables::pelevation},
    {"$LENSLENGTH", &HeaderVariables::lenslength},
    {"$TDUSRTIMER", &HeaderVariables::tdusrtimer},
    {"$STEPSPERSEC", &HeaderVariables::stepspersec},
    {"$CAMERAHEIGHT", &HeaderVariables::cameraheight},
    {"$NORTHDIRECTION", &HeaderVariables::northdirection},
    {"$CANNOSCALEVALUE", &HeaderVariables::cannoscalevalue},
    {"$SHADOWPLANELOCATION", &HeaderVariables::shadowplanelocation},
};

constexpr Field<std::int16_t> kShorts[] = {
    {"$SURFU", &HeaderVariables::surfu},
    {"$SURFV", &HeaderVariables::surfv},
    {"$LUNITS", &HeaderVariables::lunits},
    {"$LUPREC", &HeaderVariables::luprec},
    {"$AUNITS", &HeaderVariables::aunits},
    {"$AUPREC", &HeaderVariables::auprec},
    {"$PDMODE", &HeaderVariables::pdmode},
    {"$USERI1", &HeaderVariables::useri1},
    {"$USERI2", &HeaderVariables::useri2},
    {"$USERI3", &HeaderVariables::useri3},
    {"$USERI4", &HeaderVariables::useri4},
    {"$USERI5", &HeaderVariables::useri5},
    {"$COORDS", &HeaderVariables::coords},
    {"$ANGDIR", &HeaderVariables::angdir},
    {"$DIMTAD", &HeaderVariables::dimtad},
    {"$DIMZIN", &HeaderVariables::dimzin},
    {"$DIMDEC", &HeaderVariables::dimdec},
    {"$DIMLWD", &HeaderVariables::dimlwd},
    {"$DIMLWE", &HeaderVariables::dimlwe},
    {"$ATTMODE", &HeaderVariables::attmode},
    {"$CMLJUST", &HeaderVariables::cmljust},
    {"$HALOGAP", &HeaderVariables::halogap},
    {"$ENDCAPS", &HeaderVariables::endcaps},
    {"$DIMAZIN", &HeaderVariables::dimazin},
    {"$DIMALTD", &HeaderVariables::dimaltd},
    {"$DIMADEC", &HeaderVariables::dimadec},
    {"$DIMTDEC", &HeaderVariables::dimtdec},
    {"$DIMALTU", &HeaderVariables::dimaltu},
    {"$DIMFRAC", &HeaderVariables::dimfrac},
    {"$DIMJUST", &HeaderVariables::dimjust},
    {"$DIMTOLJ", &HeaderVariables::dimtolj},
    {"$DIMTZIN", &HeaderVariables::dimtzin},
    {"$DIMALTZ", &HeaderVariables::dimaltz},
    {"$DRAGMODE", &HeaderVariables::dragmode},
    {"$INSUNITS", &HeaderVariables::insunits},
    {"$SURFTYPE", &HeaderVariables::surftype},
    {"$SURFTAB1", &HeaderVariables::surftab1},
    {"$SURFTAB2", &HeaderVariables::surftab2},
    {"$SHADEDGE", &HeaderVariables::shadedge},
    {"$SHADEDIF", &HeaderVariables::shadedif},
    {"$MAXACTVP", &HeaderVariables::maxactvp},
    {"$ISOLINES", &HeaderVariables::isolines},
    {"$TEXTQLTY", &HeaderVariables::textqlty},
    {"$SORTENTS", &HeaderVariables::sortents},
    {"$INDEXCTL", &HeaderVariables::indexctl},
    {"$HIDETEXT", &HeaderVariables::hidetext},
    {"$DWFFRAME", &HeaderVariables::dwfframe},
    {"$DGNFRAME", &HeaderVariables::dgnframe},
    {"$OBSCOLOR", &HeaderVariables::obscolor},
    {"$OBSLTYPE", &HeaderVariables::obsltype},
    {"$DIMTFILL", &HeaderVariables::dimtfill},
    {"$DIMASSOC", &HeaderVariables::dimassoc},
    {"$DIMALTTD", &HeaderVariables::dimalttd},
    {"$DIMAUNIT", &HeaderVariables::dimaunit},
    {"$DIMLUNIT", &HeaderVariables::dimlunit},
    {"$DIMTMOVE", &HeaderVariables::dimtmove},
    {"$DIMALTTZ", &HeaderVariables::dimalttz},
    {"$DIMATFIT", &HeaderVariables::dimatfit},
    {"$DIMFIT", &HeaderVariables::dimatfit},
    {"$PICKSTYLE", &HeaderVariables::pickstyle},
    {"$DIMARCSYM", &HeaderVariables::dimarcsym},
    {"$TREEDEPTH", &HeaderVariables::treedepth},
    {"$LOFTPARAM", &HeaderVariables::loftparam},
    {"$CELWEIGHT", &HeaderVariables::celweight},
    {"$CEPSNTYPE", &HeaderVariables::cepsntype},
    {"$JOINSTYLE", &HeaderVariables::joinstyle},
    {"$SPLINETYPE", &HeaderVariables::splinetype},
    {"$SPLINESEGS", &HeaderVariables::splinesegs},
    {"$XCLIPFRAME", &HeaderVariables::xclipframe},
    {"$MEASUREMENT", &HeaderVariables::measurement},
    {"$LOFTNORMALS", &HeaderVariables::loftnormals},
    {"$UCSORTHOVIEW", &HeaderVariables::ucsorthoview},
    {"$PROXYGRAPHICS", &HeaderVariables::proxygraphics},
    {"$PUCSORTHOVIEW", &HeaderVariables::pucsorthoview},
    {"$INTERSECTIONCOLOR", &HeaderVariables::intersectioncolor},
    {"$INTERSECTIONDISPLAY", &HeaderVariables::intersectiondisplay},
};

constexpr Field<std::int16_t> kClampedShorts[] = {
    {"$SKPOLY", &HeaderVariables::skpoly},
    {"$SHOWHIST", &HeaderVariables::showhist},
};

constexpr Field<std::int32_t> kInt32s[] = {
    {"$OSMODE", &HeaderVariables::osmode},
    {"$TIMEZONE", &HeaderVariables::timezone},
};

constexpr Field<bool> kFlagsOne[] = {
    {"$DIMASO", &HeaderVariables::dimaso},
    {"$DIMSHO", &HeaderVariables::dimsho},
    {"$DELOBJ", &HeaderVariables::delobj},
    {"$ATTREQ", &HeaderVariables::attreq},
    {"$ATTDIA", &HeaderVariables::attdia},
    {"$DIMTOL", &HeaderVariables::dimtol},
    {"$DIMLIM", &HeaderVariables::dimlim},
    {"$DIMTIH", &HeaderVariables::dimtih},
    {"$DIMTOH", &HeaderVariables::dimtoh},
    {"$DIMSE1", &HeaderVariables::dimse1},
    {"$DIMSE2", &HeaderVariables::dimse2},
    {"$DIMALT", &HeaderVariables::dimalt},
    {"$DIMSAH", &HeaderVariables::dimsah},
    {"$DIMTIX", &HeaderVariables::dimtix},
    {"$DIMSD1", &HeaderVariables::dimsd1},
    {"$DIMSD2", &HeaderVariables::dimsd2},
    {"$DIMUPT", &HeaderVariables::dimupt},
    {"$DIMTOFL", &HeaderVariables::dimtofl},
    {"$DIMSOXD", &HeaderVariables::dimsoxd},
    {"$FILLMODE", &HeaderVariables::fillmode},
    {"$MIRRTEXT", &HeaderVariables::mirrtext},
    {"$LIMCHECK", &HeaderVariables::limcheck},
    {"$PLINEGEN", &HeaderVariables::plinegen},
    {"$TILEMODE", &HeaderVariables::tilemode},
    {"$USRTIMER", &HeaderVariables::usrtimer},
    {"$DISPSILH", &HeaderVariables::dispsilh},
    {"$SPLFRAME", &HeaderVariables::splframe},
    {"$BLIPMODE", &HeaderVariables::blipmode},
    {"$DIMFXLON", &HeaderVariables::dimfxlon},
    {"$ORTHOMODE", &HeaderVariables::orthomode},
    {"$QTEXTMODE", &HeaderVariables::qtextmode},
    {"$REGENMODE", &HeaderVariables::regenmode},
    {"$PLIMCHECK", &HeaderVariables::plimcheck},
    {"$PSLTSCALE", &HeaderVariables::psltscale},
    {"$WORLDVIEW", &HeaderVariables::worldview},
    {"$VISRETAIN", &HeaderVariables::visretain},
    {"$SOLIDHIST", &HeaderVariables::solidhist},
};

constexpr Field<bool> kFlagsBool[] = {
    {"$XEDIT", &HeaderVariables::xedit},
    {"$EXTNAMES", &HeaderVariables::extnames},
    {"$LWDISPLAY", &HeaderVariables::lwdisplay},
    {"$PSTYLEMODE", &HeaderVariables::pstylemode},
    {"$OLESTARTUP", &HeaderVariables::olestartup},
    {"$CAMERADISPLAY", &HeaderVariables::cameradisplay},
};

constexpr Field<bool> kFlagsPositive[] = {
    {"$LIGHTGLYPHDISPLAY", &HeaderVariables::lightglyphdisplay},
    {"$TILEMODELIGHTSYNCH", &HeaderVariables::tilemodelightsynch},
};

constexpr Field<Color> kColors[] = {
    {"$CECOLOR", &HeaderVariables::cecolor},
    {"$DIMCLRD", &HeaderVariables::dimclrd},
    {"$DIMCLRE", &HeaderVariables::dimclre},
    {"$DIMCLRT", &HeaderVariables::dimclrt},
    {"$DIMTFILLCLR", &HeaderVariables::dimtfillclr},
    {"$INTERFERECOLOR", &HeaderVariables::interferecolor},
};

constexpr Field<std::string> kTexts[] = {
    {"$MENU", &HeaderVariables::menu},
    {"$DIMBLK", &HeaderVariables::dimblk},
    {"$DIMBLK1", &HeaderVariables::dimblk1},
    {"$DIMBLK2", &HeaderVariables::dimblk2},
    {"$CLAYER", &HeaderVariables::clayer},
    {"$CELTYPE", &HeaderVariables::celtype},
    {"$DIMPOST", &HeaderVariables::dimpost},
    {"$DIMAPOST", &HeaderVariables::dimapost},
    {"$UCSBASE", &HeaderVariables::ucsbase},
    {"$UCSNAME", &HeaderVariables::ucsname},
    {"$PUCSNAME", &HeaderVariables::pucsname},
    {"$DIMSTYLE", &HeaderVariables::dimstyle},
    {"$CMLSTYLE", &HeaderVariables::cmlstyle},
    {"$DIMLDRBLK", &HeaderVariables::dimldrblk},
    {"$TEXTSTYLE", &HeaderVariables::textstyle},
    {"$STYLESHEET", &HeaderVariables::stylesheet},
    {"$CANNOSCALE", &HeaderVariables::cannoscale},
    {"$VERSIONGUID", &HeaderVariables::versionguid},
    {"$PROJECTNAME", &HeaderVariables::projectname},
    {"$CTABLESTYLE", &HeaderVariables::ctablestyle},
    {"$CMLEADERSTYLE", &HeaderVariables::cmleaderstyle},
    {"$FINGERPRINTGUID", &HeaderVariables::fingerprintguid},
};

constexpr Field<Vector3> kPoints3[] = {
    {"$INSBASE", &HeaderVariables::insbase},
    {"$EXTMIN", &HeaderVariables::extmin},
    {"$EXTMAX", &HeaderVariables::extmax},
    {"$PINSBASE", &HeaderVariables::pinsbase},
    {"$PEXTMIN", &HeaderVariables::pextmin},
    {"$PEXTMAX", &HeaderVariables::pextmax},
    {"$UCSORG", &HeaderVariables::ucsorg},
    {"$UCSXDIR", &HeaderVariables::ucsxdir},
    {"$UCSYDIR", &HeaderVariables::ucsydir},
    {"$PUCSORG", &HeaderVariables::pucsorg},
    {"$PUCSXDIR", &HeaderVariables::pucsxdir},
    {"$PUCSYDIR", &HeaderVariables::pucsydir},
};

constexpr Field<Vector2> kPoints2[] = {
    {"$LIMMIN", &HeaderVariables::limmin},
    {"$LIMMAX", &HeaderVariables::limmax},
    {"$PLIMMIN", &HeaderVariables::plimmin},
    {"$PLIMMAX", &HeaderVariables::plimmax},
};

template <typename T, std::size_t N>
T* find_field(const Field<T> (&table)[N], std::string_view name, HeaderVariables& h) {
    for (const auto& f : table)
        if (f.name == name) return &(h.*(f.member));
    return nullptr;
}

struct LegacyShort {
    std::string_view name;
    std::int16_t LegacyHeaderState::*member;
};
constexpr LegacyShort kLegacyShorts[] = {
    {"$SNAPMODE", &LegacyHeaderState::snapmode},   {"$SNAPSTYLE", &LegacyHeaderState::snapstyle},
    {"$SNAPISOPAIR", &LegacyHeaderState::snapisopair}, {"$GRIDMODE", &LegacyHeaderState::gridmode},
    {"$AXISMODE", &LegacyHeaderState::axismode},   {"$VIEWRES", &LegacyHeaderState::viewres},
    {"$FASTZOOM", &LegacyHeaderState::fastzoom},   {"$VIEWMODE", &LegacyHeaderState::viewmode},
    {"$FLATLAND", &LegacyHeaderState::flatland},   {"$UCSICON", &LegacyHeaderState::ucsicon},
    {"$UNITMODE", &LegacyHeaderState::unitmode},
};

LegacyHeaderState& legacy(HeaderVariables& h) {
    if (!h.legacy) h.legacy.emplace();
    return *h.legacy;
}

// The remainder of a group code by 100, with the code's sign.
constexpr std::int32_t coordinate_slot(std::int32_t code) noexcept { return code % 100; }

// The value pair of a variable. A code-0 or code-9 pair there is not a
// value but the next variable or the section's end: it is pushed back and
// nothing is given, so a variable without a value never swallows "ENDSEC".
DxfResult<std::optional<DxfCodePair>> read_value(DxfStreamReader& stream) {
    auto pair = stream.read_pair();
    if (!pair || !*pair) return pair;
    if ((*pair)->code == 0 || (*pair)->code == 9) {
        stream.push_back(std::move(**pair));
        return std::optional<DxfCodePair>();
    }
    return pair;
}

bool before_ac1021(DxfVersion v) noexcept {
    return static_cast<std::uint8_t>(v) < static_cast<std::uint8_t>(DxfVersion::AC1021);
}

void apply_code_page(DxfStreamReader& stream, std::string_view name) {
    if (auto enc = encoding_from_code_page(name)) stream.set_encoding(*enc);
}

// The hexadecimal seed: an optional "+", then 1 to 16 hex digits, untrimmed.
std::optional<std::uint64_t> parse_seed(std::string_view text) noexcept {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        if (v >> 60) return std::nullopt;
        v = (v << 4) | static_cast<std::uint64_t>(d);
    }
    return v;
}

struct HeaderState {
    bool code_page_seen = false;
    bool property_tag_pending = false;
};

// Stores one recognised single-pair variable; false when the name is not one.
bool store_value(std::string_view name, const DxfCodePair& p, CadDocument& doc, DxfStreamReader& stream,
                 HeaderState& st) {
    HeaderVariables& h = doc.header;
    if (auto* f = find_field(kReals, name, h)) {
        if (auto v = p.as_double()) *f = *v;
    } else if (auto* f = find_field(kShorts, name, h)) {
        if (auto v = p.as_i16()) *f = *v;
    } else if (auto* f = find_field(kClampedShorts, name, h)) {
        if (auto v = p.as_i16()) *f = std::clamp<std::int16_t>(*v, 0, 2);
    } else if (auto* f = find_field(kInt32s, name, h)) {
        if (auto v = p.as_i32()) *f = *v;
    } else if (auto* f = find_field(kFlagsOne, name, h)) {
        *f = p.as_i16() == std::optional<std::int16_t>(1);
    } else if (auto* f = find_field(kFlagsBool, name, h)) {
        const bool* b = p.parsed ? std::get_if<bool>(&*p.parsed) : nullptr;
        *f = b && *b;
    } else if (auto* f = find_field(kFlagsPositive, name, h)) {
        if (auto v = p.as_i16()) *f = *v > 0;
    } else if (auto* f = find_field(kColors, name, h)) {
        if (auto v = p.as_i16()) *f = Color::from_index(*v);
    } else if (auto* f = find_field(kTexts, name, h)) {
        *f = p.value;
    } else if (name == "$ANGBASE") {
        if (auto v = p.as_double()) h.angbase = *v * kDegToRad;
    } else if (name == "$SKTOLERANCE") {
        if (auto v = p.as_double()) h.sktolerance = std::isfinite(*v) ? std::clamp(*v, 0.0, 1.0) : 0.5;
    } else if (name == "$REQUIREDVERSIONS") {
        if (p.parsed)
            if (const auto* i = std::get_if<std::int64_t>(&*p.parsed)) h.requiredversions = *i;
    } else if (name == "$DIMDSEP") {
        if (auto v = p.as_i16()) h.dimdsep = static_cast<std::uint8_t>(static_cast<std::uint16_t>(*v) & 0xFFu);
    } else if (name == "$REALWORLDSCALE") {
        const bool* b = p.parsed ? std::get_if<bool>(&*p.parsed) : nullptr;
        h.realworldscale = !(b && !*b);
    } else if (name == "$DWGCODEPAGE") {
        h.dwgcodepage = p.value;
        if (before_ac1021(doc.version)) apply_code_page(stream, p.value);
        st.code_page_seen = true;
    } else if (name == "$LASTSAVEDBY") {
        h.lastsavedby = p.value;
        doc.summary_info.last_saved_by = p.value;
    } else if (name == "$HYPERLINKBASE") {
        h.hyperlinkbase = p.value;
        doc.summary_info.hyperlink_base = p.value;
    } else if (name == "$ACADVER") {
        doc.version = parse_dxf_version(p.value).value_or(DxfVersion::Unknown);
        if (!before_ac1021(doc.version)) stream.set_encoding(std::nullopt);
        else if (st.code_page_seen) apply_code_page(stream, h.dwgcodepage);
    } else if (name == "$HANDSEED") {
        if (auto v = parse_seed(p.value)) h.handle_seed = Handle(*v);
    } else if (name == "$ACADMAINTVER") {
        // read and dropped
    } else if (name == "$VIEWSIZE" || name == "$FRONTZ" || name == "$BACKZ" || name == "$SNAPANG") {
        if (auto v = p.as_double()) {
            auto& l = legacy(h);
            if (name == "$VIEWSIZE") l.viewsize = *v;
            else if (name == "$FRONTZ") l.frontz = *v;
            else if (name == "$BACKZ") l.backz = *v;
            else l.snapang = *v * kDegToRad;
        }
    } else if (name == "$TITLE") {
        doc.summary_info.title = p.value;
    } else if (name == "$SUBJECT") {
        doc.summary_info.subject = p.value;
    } else if (name == "$AUTHOR") {
        doc.summary_info.author = p.value;
    } else if (name == "$KEYWORDS") {
        doc.summary_info.keywords = p.value;
    } else if (name == "$COMMENTS") {
        doc.summary_info.comments = p.value;
    } else if (name == "$REVISIONNUMBER") {
        doc.summary_info.revision_number = p.value;
    } else if (name == "$CUSTOMPROPERTYTAG") {
        doc.summary_info.custom_properties.emplace_back(p.value, std::string());
        st.property_tag_pending = true;
    } else if (name == "$CUSTOMPROPERTY") {
        auto& props = doc.summary_info.custom_properties;
        if (!props.empty() && st.property_tag_pending) props.back().second = p.value;
        else props.emplace_back(std::string(), p.value);
        st.property_tag_pending = false;
    } else {
        for (const auto& f : kLegacyShorts) {
            if (f.name != name) continue;
            if (auto v = p.as_i16()) legacy(h).*(f.member) = *v;
            return true;
        }
        return false;
    }
    return true;
}

// A single-pair name of any class, for the decision to skip.
bool is_single_value_name(std::string_view name, CadDocument& doc) {
    HeaderVariables& h = doc.header;
    if (find_field(kReals, name, h) || find_field(kShorts, name, h) || find_field(kClampedShorts, name, h) ||
        find_field(kInt32s, name, h) || find_field(kFlagsOne, name, h) || find_field(kFlagsBool, name, h) ||
        find_field(kFlagsPositive, name, h) || find_field(kColors, name, h) || find_field(kTexts, name, h))
        return true;
    for (const auto& f : kLegacyShorts)
        if (f.name == name) return true;
    static constexpr std::string_view kOthers[] = {
        "$ANGBASE", "$SKTOLERANCE", "$REQUIREDVERSIONS", "$DIMDSEP", "$REALWORLDSCALE", "$DWGCODEPAGE",
        "$LASTSAVEDBY", "$HYPERLINKBASE", "$ACADVER", "$HANDSEED", "$ACADMAINTVER", "$VIEWSIZE", "$FRONTZ",
        "$BACKZ", "$SNAPANG", "$TITLE", "$SUBJECT", "$AUTHOR", "$KEYWORDS", "$COMMENTS", "$REVISIONNUMBER",
        "$CUSTOMPROPERTYTAG", "$CUSTOMPROPERTY"};
    return std::find(std::begin(kOthers), std::end(kOthers), name) != std::end(kOthers);
}

// Drops the pairs of an unknown variable up to the next code-0 or code-9 pair.
DxfResult<void> skip_variable(DxfStreamReader& stream) {
    for (;;) {
        auto pair = stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) return {};
        if ((*pair)->code == 0 || (*pair)->code == 9) {
            stream.push_back(std::move(**pair));
            return {};
        }
    }
}

}  // namespace

DxfResult<void> read_header_point3(DxfStreamReader& stream, Vector3& target) {
    for (int i = 0; i < 3; ++i) {
        auto pair = stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) return {};
        const std::int32_t r = coordinate_slot((*pair)->code);
        if (r < 10 || r > 39) {
            stream.push_back(std::move(**pair));
            return {};
        }
        if (auto v = (*pair)->as_double()) {
            if (r < 20) target.x = *v;
            else if (r < 30) target.y = *v;
            else target.z = *v;
        }
    }
    return {};
}

DxfResult<void> read_header_point2(DxfStreamReader& stream, Vector2& target) {
    for (int i = 0; i < 2; ++i) {
        auto pair = read_value(stream);
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) return {};
        if (auto v = (*pair)->as_double()) {
            if (coordinate_slot((*pair)->code) < 20) target.x = *v;
            else target.y = *v;
        }
    }
    return {};
}

DxfResult<void> read_header(DxfStreamReader& stream, CadDocument& doc) {
    HeaderState st;
    HeaderVariables& h = doc.header;
    for (;;) {
        auto pair = stream.read_pair();
        if (!pair) return std::unexpected(std::move(pair.error()));
        if (!*pair) return {};
        if ((*pair)->code == 0) {
            if ((*pair)->value == "ENDSEC") return {};
            continue;
        }
        if ((*pair)->code != 9) continue;
        const std::string name = std::move((*pair)->value);

        if (auto* p3 = find_field(kPoints3, name, h)) {
            if (auto r = read_header_point3(stream, *p3); !r) return r;
            continue;
        }
        if (auto* p2 = find_field(kPoints2, name, h)) {
            if (auto r = read_header_point2(stream, *p2); !r) return r;
            continue;
        }
        if (name == "$VIEWCTR" || name == "$VIEWDIR" || name == "$TARGET") {
            auto& l = legacy(h);
            Vector3 p{};
            if (auto r = read_header_point3(stream, p); !r) return r;
            (name == "$VIEWCTR" ? l.viewctr : name == "$VIEWDIR" ? l.viewdir : l.target) = p;
            continue;
        }
        if (name == "$SNAPBASE" || name == "$SNAPUNIT" || name == "$GRIDUNIT" || name == "$AXISUNIT") {
            auto& l = legacy(h);
            Vector3 p{};
            if (auto r = read_header_point3(stream, p); !r) return r;
            Vector2& t = name == "$SNAPBASE" ? l.snapbase
                         : name == "$SNAPUNIT" ? l.snapunit
                         : name == "$GRIDUNIT" ? l.gridunit
                                               : l.axisunit;
            t.x = p.x;
            t.y = p.y;
            continue;
        }
        if (!is_single_value_name(name, doc)) {
            if (auto r = skip_variable(stream); !r) return r;
            continue;
        }
        auto value = read_value(stream);
        if (!value) return std::unexpected(std::move(value.error()));
        if (!*value) continue;  // end of stream (ends at the next read) or a pushed-back marker
        store_value(name, **value, doc, stream, st);
    }
}

}  // namespace plotwerk::io::dxf::reader
