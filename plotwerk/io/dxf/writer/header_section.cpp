// The HEADER section: version, code page, handle seed and the header
// variables in their fixed order, gated by the output version.

#include <algorithm>
#include <array>

#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::writer {

namespace {

// The lookup is a linear search, so the order is free, but the declared size matters: a shorter
// list would be padded with zeros and a longer one would not compile.
constexpr std::array<std::int16_t, 54> kValidLineWeights = {
    0,   5,   9,   13,  14,  15,  16,  18,  20,  23,  25,  30,  35,  40,  45,  50,  53,  55,
    60,  65,  70,  75,  78,  80,  85,  90,  95,  100, 103, 105, 109, 112, 118, 120, 125, 130,
    135, 140, 145, 150, 155, 158, 160, 165, 170, 175, 180, 185, 190, 195, 200, 205, 209, 211};

// Lets -3 to -1 and the listed weights through and turns the rest into -1, so an unlisted number
// in the document does not reach the file. For example 25 stays 25, while 26 and -4 both become
// -1.
std::int16_t validated_line_weight(std::int16_t v) noexcept {
    if (v >= -3 && v <= -1) return v;
    return std::find(kValidLineWeights.begin(), kValidLineWeights.end(), v) != kValidLineWeights.end() ? v : -1;
}

// Goes by approximate_index, so a color is written as one 16-bit number and not as its exact
// components.
std::int16_t color_number(const Color& c) noexcept { return static_cast<std::int16_t>(c.approximate_index()); }

// The stored arrow name, trimmed, unless empty or "."; else the name of the
// block record the arrow handle names, less a leading "_" when longer than
// one character; else empty.
std::string arrow_name(const CadDocument& doc, std::string_view name, Handle handle) {
    std::string_view t = support::text::trim(name);
    if (!t.empty() && t != ".") return std::string(t);
    for (const BlockRecord& b : doc.block_records) {
        // The null test keeps an unset handle from matching a record whose own handle is null.
        if (b.handle != handle || handle.is_null()) continue;
        std::string_view n = b.name;
        // "_Dot" becomes "Dot", while a lone "_" is kept, since stripping it would leave the empty
        // name that stands for no arrow.
        if (n.size() > 1 && n[0] == '_') n.remove_prefix(1);
        return std::string(n);
    }
    return {};
}

}  // namespace

// Writes the variables one after another and returns at the first failure, which leaves the
// section without its ENDSEC. handle_seed_ goes out near the top as it stands, so it must be final
// before the call.
DxfResult<void> SectionWriter::write_header() {
    DxfStreamWriter& w = w_;
    const HeaderVariables& h = doc_.header;
    // The value comes as a callable, so one path serves values of different types and group codes.
    // The helpers below capture their parameters by reference, so the callable has to run before
    // the call returns.
    auto var = [this](std::string_view name, auto&& value) { return write_header_variable(name, value); };
    auto i16 = [&](std::string_view name, std::int16_t v) { return var(name, [&] { return w.write_i16(70, v); }); };
    // Writes 1 or 0 under group 70, while boolean below uses group 290. The two are not
    // interchangeable, as a reader goes by the group code.
    auto flag = [&](std::string_view name, bool v) { return i16(name, v ? 1 : 0); };
    auto real = [&](std::string_view name, double v) { return var(name, [&] { return w.write_double(40, v); }); };
    auto text = [&](std::string_view name, std::int32_t code, std::string_view v) {
        return var(name, [&] { return w.write_string(code, v); });
    };
    auto point3 = [&](std::string_view name, const Vector3& p) { return var(name, [&] { return w.write_point3d(10, p); }); };
    auto point2 = [&](std::string_view name, const Vector2& p) {
        return var(name, [&] { return w.write_point2d(10, p.x, p.y); });
    };
    auto byte = [&](std::string_view name, std::uint8_t v) { return var(name, [&] { return w.write_byte(280, v); }); };
    auto boolean = [&](std::string_view name, bool v) { return var(name, [&] { return w.write_bool(290, v); }); };
    // Limits before narrowing: 256 gives 2 and -1 gives 0, whereas narrowing first would turn them
    // into 0 and 255.
    auto clamp_byte = [](std::int16_t v) { return static_cast<std::uint8_t>(std::clamp<std::int16_t>(v, 0, 2)); };
    const bool r15 = at_least(DxfVersion::AC1015);
    const bool r21 = at_least(DxfVersion::AC1021);

// Evaluates the expression once and leaves write_header with its error if it failed. The do/while
// makes it a single statement, which the unbraced if and else around $ACADMAINTVER rely on.
#define TRY(expr)                     \
    do {                              \
        if (auto r_ = (expr); !r_) return r_; \
    } while (0)

    TRY(w.write_string(0, "SECTION"));
    TRY(w.write_string(2, "HEADER"));
    TRY(text("$ACADVER", 1, version_ == DxfVersion::Unknown ? std::string_view("UNKNOWN") : dxf_version_name(version_)));
    if (r15) {
        // The group code changes along with the value: AC1032 and later get a 32-bit pair under
        // 90, versions from AC1015 up to that get a 16-bit zero under 70, and older output lacks
        // the variable.
        if (at_least(DxfVersion::AC1032)) TRY(var("$ACADMAINTVER", [&] { return w.write_i32(90, 377); }));
        else TRY(i16("$ACADMAINTVER", 0));
    }
    TRY(text("$DWGCODEPAGE", 3, h.dwgcodepage));
    // write_summary_info makes no version check itself, so this gate is what keeps its variables
    // out of older files.
    if (at_least(DxfVersion::AC1018)) TRY(write_summary_info());
    TRY(var("$HANDSEED", [&] { return w.write_handle(5, handle_seed_); }));
    TRY(point3("$INSBASE", h.insbase));
    TRY(point3("$EXTMIN", h.extmin));
    TRY(point3("$EXTMAX", h.extmax));
    TRY(point2("$LIMMIN", h.limmin));
    TRY(point2("$LIMMAX", h.limmax));
    TRY(flag("$ORTHOMODE", h.orthomode));
    TRY(i16("$OSMODE", static_cast<std::int16_t>(h.osmode)));
    TRY(flag("$REGENMODE", h.regenmode));
    TRY(flag("$FILLMODE", h.fillmode));
    TRY(flag("$QTEXTMODE", h.qtextmode));
    TRY(flag("$MIRRTEXT", h.mirrtext));
    TRY(real("$LTSCALE", h.ltscale));
    TRY(i16("$ATTMODE", h.attmode));
    TRY(real("$TEXTSIZE", h.textsize));
    TRY(real("$TRACEWID", h.tracewid));
    TRY(real("$ELEVATION", h.elevation));
    TRY(real("$THICKNESS", h.thickness));
    TRY(real("$FILLETRAD", h.filletrad));
    TRY(real("$CHAMFERA", h.chamfera));
    TRY(real("$CHAMFERB", h.chamferb));
    TRY(real("$SKETCHINC", h.sketchinc));
    TRY(i16("$SKPOLY", std::clamp<std::int16_t>(h.skpoly, 0, 2)));
    TRY(text("$TEXTSTYLE", 7, h.textstyle));
    TRY(text("$CMLSTYLE", 2, h.cmlstyle));
    // An empty name and "Standard" in any letter case count alike, and the style variable is then
    // left out, name pair included.
    auto is_standard = [](std::string_view s) { return s.empty() || support::text::equals_ignore_ascii_case(s, "Standard"); };
    if (!is_standard(h.ctablestyle)) TRY(text("$CTABLESTYLE", 2, h.ctablestyle));
    if (!is_standard(h.cmleaderstyle)) TRY(text("$CMLEADERSTYLE", 2, h.cmleaderstyle));
    TRY(text("$CLAYER", 8, h.clayer));
    TRY(text("$CELTYPE", 6, h.celtype));
    // Goes through var because its group code is 62; the i16 helper would put it under 70, as the
    // dimension colors further down are.
    TRY(var("$CECOLOR", [&] { return w.write_i16(62, color_number(h.cecolor)); }));
    TRY(var("$CELWEIGHT", [&] { return w.write_i16(370, validated_line_weight(h.celweight)); }));
    TRY(real("$CELTSCALE", h.celtscale));
    TRY(flag("$DISPSILH", h.dispsilh));
    TRY(boolean("$LWDISPLAY", h.lwdisplay));
    TRY(i16("$LUNITS", h.lunits));
    TRY(i16("$LUPREC", h.luprec));
    TRY(i16("$AUNITS", h.aunits));
    TRY(i16("$AUPREC", h.auprec));
    // Held in radians but written in degrees, so pi/2 goes out as 90.
    TRY(var("$ANGBASE", [&] { return w.write_double(50, degrees(h.angbase)); }));
    TRY(i16("$ANGDIR", h.angdir));
    TRY(i16("$MEASUREMENT", h.measurement));
    TRY(i16("$INSUNITS", h.insunits));
    if (r15) {
        // The summary info wins over the header's own value, and with both empty the variable is
        // omitted.
        const std::string& base = doc_.summary_info.hyperlink_base.empty() ? h.hyperlinkbase : doc_.summary_info.hyperlink_base;
        if (!base.empty()) TRY(text("$HYPERLINKBASE", 1, base));
    }
    TRY(i16("$PDMODE", h.pdmode));
    TRY(real("$PDSIZE", h.pdsize));
    TRY(flag("$PLINEGEN", h.plinegen));
    TRY(flag("$PSLTSCALE", h.psltscale));
    TRY(real("$DIMSCALE", h.dimscale));
    TRY(real("$DIMASZ", h.dimasz));
    TRY(real("$DIMEXO", h.dimexo));
    TRY(real("$DIMDLI", h.dimdli));
    TRY(real("$DIMRND", h.dimrnd));
    TRY(real("$DIMDLE", h.dimdle));
    TRY(real("$DIMEXE", h.dimexe));
    TRY(real("$DIMTP", h.dimtp));
    TRY(real("$DIMTM", h.dimtm));
    TRY(real("$DIMTXT", h.dimtxt));
    TRY(real("$DIMCEN", h.dimcen));
    TRY(real("$DIMTSZ", h.dimtsz));
    TRY(flag("$DIMTOL", h.dimtol));
    TRY(flag("$DIMLIM", h.dimlim));
    TRY(flag("$DIMTIH", h.dimtih));
    TRY(flag("$DIMTOH", h.dimtoh));
    TRY(flag("$DIMSE1", h.dimse1));
    TRY(flag("$DIMSE2", h.dimse2));
    TRY(i16("$DIMTAD", h.dimtad));
    TRY(i16("$DIMZIN", h.dimzin));
    TRY(i16("$DIMCLRD", color_number(h.dimclrd)));
    TRY(i16("$DIMCLRE", color_number(h.dimclre)));
    TRY(i16("$DIMCLRT", color_number(h.dimclrt)));
    TRY(real("$DIMGAP", h.dimgap));
    TRY(flag("$DIMALT", h.dimalt));
    TRY(i16("$DIMALTD", h.dimaltd));
    TRY(real("$DIMALTF", h.dimaltf));
    TRY(real("$DIMLFAC", h.dimlfac));
    TRY(flag("$DIMTOFL", h.dimtofl));
    TRY(real("$DIMTVP", h.dimtvp));
    TRY(flag("$DIMTIX", h.dimtix));
    TRY(flag("$DIMSOXD", h.dimsoxd));
    TRY(flag("$DIMSAH", h.dimsah));
    TRY(text("$DIMPOST", 1, h.dimpost));
    TRY(text("$DIMAPOST", 1, h.dimapost));
    // Holds pointers to the names, not copies, which stay valid because the header outlives the
    // loop. The handle travels along so that arrow_name can look up the block when the stored name
    // is blank.
    const std::pair<std::string_view, std::pair<const std::string*, Handle>> arrows[] = {
        {"$DIMBLK", {&h.dimblk, h.dimblk_handle}},
        {"$DIMBLK1", {&h.dimblk1, h.dimblk1_handle}},
        {"$DIMBLK2", {&h.dimblk2, h.dimblk2_handle}},
        {"$DIMLDRBLK", {&h.dimldrblk, h.dimldrblk_handle}},
    };
    for (const auto& [name, arrow] : arrows) {
        std::string n = arrow_name(doc_, *arrow.first, arrow.second);
        // A name that cannot be resolved leaves the whole variable out, so no empty string is
        // written for it.
        if (!n.empty()) TRY(text(name, 1, n));
    }
    TRY(text("$DIMSTYLE", 2, h.dimstyle));
    TRY(i16("$DIMLUNIT", h.dimlunit));
    TRY(i16("$DIMDEC", h.dimdec));
    TRY(i16("$DIMTDEC", h.dimtdec));
    TRY(i16("$DIMALTU", h.dimaltu));
    TRY(i16("$DIMALTTD", h.dimalttd));
    TRY(i16("$DIMAUNIT", h.dimaunit));
    TRY(i16("$DIMADEC", h.dimadec));
    TRY(i16("$DIMJUST", h.dimjust));
    TRY(flag("$DIMSD1", h.dimsd1));
    TRY(flag("$DIMSD2", h.dimsd2));
    TRY(i16("$DIMTOLJ", h.dimtolj));
    TRY(i16("$DIMTZIN", h.dimtzin));
    TRY(i16("$DIMALTZ", h.dimaltz));
    TRY(i16("$DIMALTTZ", h.dimalttz));
    TRY(i16("$DIMATFIT", h.dimatfit));
    TRY(i16("$DIMDSEP", static_cast<std::int16_t>(h.dimdsep)));
    TRY(i16("$DIMTMOVE", h.dimtmove));
    TRY(i16("$DIMFRAC", h.dimfrac));
    TRY(i16("$DIMLWD", h.dimlwd));
    TRY(i16("$DIMLWE", h.dimlwe));
    TRY(real("$DIMTFAC", h.dimtfac));
    if (r21) {
        TRY(real("$DIMFXL", h.dimfxl));
        TRY(flag("$DIMFXLON", h.dimfxlon));
        TRY(i16("$DIMARCSYM", h.dimarcsym));
        // The limits are radians, about 5 to 90 degrees, and the value is also written in radians,
        // unlike $ANGBASE: 2.0 goes out as 1.5707963267948966.
        TRY(real("$DIMJOGANG", std::clamp(h.dimjogang, 0.0872665, 1.5707963267948966)));
        TRY(i16("$DIMTFILL", h.dimtfill));
        TRY(i16("$DIMTFILLCLR", color_number(h.dimtfillclr)));
    }
    TRY(flag("$SPLFRAME", h.splframe));
    if (r15) TRY(byte("$XCLIPFRAME", clamp_byte(h.xclipframe)));
    if (r21) {
        TRY(byte("$DWFFRAME", clamp_byte(h.dwfframe)));
        TRY(byte("$DGNFRAME", clamp_byte(h.dgnframe)));
        TRY(byte("$SOLIDHIST", h.solidhist ? 1 : 0));
        TRY(byte("$SHOWHIST", clamp_byte(h.showhist)));
        TRY(real("$3DDWFPREC", std::clamp(h.v3ddwfprec, 1.0, 6.0)));
        // Zero, negative and NaN sizes all fail the > 0 test and get the default, so a width of -1
        // goes out as 0.25.
        TRY(real("$PSOLWIDTH", h.psolwidth > 0 ? h.psolwidth : 0.25));
        TRY(real("$PSOLHEIGHT", h.psolheight > 0 ? h.psolheight : 4.0));
        TRY(byte("$LIGHTGLYPHDISPLAY", h.lightglyphdisplay ? 1 : 0));
        TRY(byte("$TILEMODELIGHTSYNCH", h.tilemodelightsynch ? 1 : 0));
        TRY(boolean("$REALWORLDSCALE", h.realworldscale));
        TRY(var("$INTERFERECOLOR", [&] { return w.write_i16(62, color_number(h.interferecolor)); }));
    }
    TRY(i16("$SPLINETYPE", h.splinetype));
    TRY(i16("$SPLINESEGS", h.splinesegs));
    TRY(i16("$SURFTAB1", h.surftab1));
    TRY(i16("$SURFTAB2", h.surftab2));
    TRY(i16("$SURFTYPE", h.surftype));
    TRY(i16("$SURFU", h.surfu));
    TRY(i16("$SURFV", h.surfv));
    TRY(flag("$WORLDVIEW", h.worldview));
    TRY(real("$PELEVATION", h.pelevation));
    TRY(real("$PLINEWID", h.plinewid));
    TRY(i16("$MAXACTVP", h.maxactvp));
    TRY(flag("$TILEMODE", h.tilemode));
    TRY(flag("$PLIMCHECK", h.plimcheck));
    TRY(flag("$VISRETAIN", h.visretain));
    TRY(boolean("$PSTYLEMODE", h.pstylemode));
    TRY(real("$TDCREATE", h.tdcreate));
    // Zero counts as not set and is replaced by the $TDCREATE value; $TDUUPDATE follows the same
    // rule with $TDUPDATE.
    if (r15) TRY(real("$TDUCREATE", h.tducreate == 0 ? h.tdcreate : h.tducreate));
    TRY(real("$TDUPDATE", h.tdupdate));
    if (r15) TRY(real("$TDUUPDATE", h.tduupdate == 0 ? h.tdupdate : h.tduupdate));
    TRY(real("$TDINDWG", h.tdindwg));
    if (r15) {
        if (!h.fingerprintguid.empty()) TRY(text("$FINGERPRINTGUID", 2, h.fingerprintguid));
        if (!h.versionguid.empty()) TRY(text("$VERSIONGUID", 2, h.versionguid));
    }
    if (h.legacy) TRY(i16("$UNITMODE", h.legacy->unitmode));
    TRY(point3("$UCSORG", h.ucsorg));
    TRY(point3("$UCSXDIR", h.ucsxdir));
    TRY(point3("$UCSYDIR", h.ucsydir));
    // Reached only when the writes before it succeeded, so its result stands for the whole
    // section.
    return w.write_string(0, "ENDSEC");
#undef TRY
}

// Writes the summary properties in a fixed order and returns the first failure. Empty strings are
// skipped, except for the saver's name ahead of custom properties and the value of a named custom
// property.
DxfResult<void> SectionWriter::write_summary_info() {
    const SummaryInfo& s = doc_.summary_info;
    auto pair = [this](std::string_view name, std::string_view value) {
        return write_header_variable(name, [&] { return w_.write_string(1, value); });
    };
    const std::pair<std::string_view, const std::string*> first[] = {
        {"$TITLE", &s.title}, {"$SUBJECT", &s.subject}, {"$AUTHOR", &s.author},
        {"$KEYWORDS", &s.keywords}, {"$COMMENTS", &s.comments}};
    for (const auto& [name, value] : first)
        if (!value->empty())
            if (auto r = pair(name, *value); !r) return r;
    const std::string& saved_by = s.last_saved_by.empty() ? doc_.header.lastsavedby : s.last_saved_by;
    bool any_custom = std::any_of(s.custom_properties.begin(), s.custom_properties.end(),
                                  [](const auto& p) { return !p.first.empty(); });
    // With custom properties to follow, the name is written even if empty. A document with no
    // saver and one property called "Project" gives an empty $LASTSAVEDBY, then the tag, then its
    // value.
    if (!saved_by.empty() || any_custom)
        if (auto r = pair("$LASTSAVEDBY", saved_by); !r) return r;
    if (!s.revision_number.empty())
        if (auto r = pair("$REVISIONNUMBER", s.revision_number); !r) return r;
    for (const auto& [name, value] : s.custom_properties) {
        // Agrees with the any_custom test, which ignores unnamed properties too; otherwise a tag
        // could appear without $LASTSAVEDBY ahead of it.
        if (name.empty()) continue;
        // Only their order links a tag to its value, so nothing may be written between the two.
        if (auto r = pair("$CUSTOMPROPERTYTAG", name); !r) return r;
        if (auto r = pair("$CUSTOMPROPERTY", value); !r) return r;
    }
    return {};
}

}  // namespace plotwerk::io::dxf::writer
