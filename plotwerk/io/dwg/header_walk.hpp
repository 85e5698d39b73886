#pragma once
// The DWG header variables in their stored order, as one walk that both
// directions share. A direction supplies io(code, value) for every value
// code: the reader's stores what it reads into the value, the writer's
// writes the value (the writer walks a const header). Values the drawing
// does not keep pass through a local: the reader drops what it reads, the
// writer writes the fixed value. Values kept in another form than they are
// stored pass through converted() and the helpers built on it. So each
// variable, its code and its version gate are stated once for both
// directions.
//
// Included by the header reader and writer only.

#include <algorithm>
#include <cstdint>
#include <string>

#include "plotwerk/current_records.hpp"
#include "plotwerk/header.hpp"
#include "plotwerk/header_bounds.hpp"
#include "plotwerk/header_spaces.hpp"
#include "plotwerk/types/line_weight.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::header_walk {

// The value codes of the section.
namespace code {
struct B {};    // bit
struct BS {};   // bit short
struct BL {};   // bit long
struct BLL {};  // bit long long
struct BD {};   // bit double
struct RC {};   // raw byte
struct T {};    // text (inline before AC1021, in the text stream from then on)
struct H {      // handle reference, in the handle stream from AC1021 on
    std::uint8_t code = 5;  // the reference code the writer gives it
};
struct MainH {};  // handle reference that always stays in the main stream
struct CMC {};    // colour
struct RD2 {};    // two raw doubles
struct BD3 {};    // three bit doubles
struct Date {};   // two bit longs: days, then milliseconds into the day
}  // namespace code

// Several values of one code in a row.
template <typename D, typename C, typename... V>
void each(D& d, C c, V&... values) {
    (d.io(c, values), ...);
}

// A value the drawing does not keep: read and dropped, or written as given.
template <typename D, typename C, typename W>
void fixed(D& d, C c, W wire) {
    d.io(c, wire);
}

// A value kept as `kept` but stored as `wire` (made from the kept value
// for writing); the reader keeps from(what it read).
template <typename D, typename C, typename K, typename W, typename From>
void converted(D& d, C c, K& kept, W wire, From&& from) {
    d.io(c, wire);
    if constexpr (D::kReads) kept = from(wire);
}

// What a 16-bit value past the byte that holds it is written as: a number
// or a choice as the bound nearer it (-1 as 0, 300 as 255); a word of
// flags as the bits the byte holds (300 as 44): each flag it has a place
// for kept, the nearest word.
enum class PastByte : std::uint8_t { Bound, Bits };

constexpr std::uint8_t byte_held(std::int16_t v, PastByte past) noexcept {
    if (past == PastByte::Bits) return static_cast<std::uint8_t>(v & 0xFF);
    return static_cast<std::uint8_t>(std::clamp<std::int16_t>(v, 0, 255));
}

// 16-bit header values stored as raw bytes. The writer direction supplies
// fit_byte(value, byte): it writes the byte the rule gives and keeps each
// value it moved, to be said.
template <typename D, typename... V>
void bytes(D& d, PastByte past, V&... values) {
    auto wire = [&](const std::int16_t& v) -> std::uint8_t {
        if constexpr (D::kReads) return 0;
        else return d.fit_byte(v, byte_held(v, past));
    };
    (converted(d, code::RC{}, values, wire(values), [](std::uint8_t b) { return static_cast<std::int16_t>(b); }), ...);
}

// A switch stored as a raw byte 0 or 1; any non-zero byte is on.
template <typename D, typename V>
void byte_switch(D& d, V& value) {
    converted(d, code::RC{}, value, static_cast<std::uint8_t>(value ? 1 : 0), [](std::uint8_t b) { return b != 0; });
}

// A value written within its bounds (or replaced), read as stored.
template <typename D, typename V>
void bounded_double(D& d, V& value, double (*bound)(double) noexcept) {
    converted(d, code::BD{}, value, bound(value), [](double v) { return v; });
}

inline std::int16_t line_weight_from_index(std::uint32_t index) {
    if (index < 24) return kStandardLineWeights[index];
    if (index == 28 || index == 29) return -1;
    if (index == 30) return -2;
    return -3;
}

// The Flags long: line weight index, end caps, join style and five modes.
inline std::int32_t flags_word(const HeaderVariables& h) {
    std::uint32_t f = LineWeight::from_dxf(h.celweight).to_dwg_index() & 0x1Fu;
    f |= (static_cast<std::uint32_t>(h.endcaps) & 3) << 5;
    f |= (static_cast<std::uint32_t>(h.joinstyle) & 3) << 7;
    if (!h.lwdisplay) f |= 1u << 9;
    if (!h.xedit) f |= 1u << 10;
    if (h.extnames) f |= 1u << 11;
    if (h.pstylemode) f |= 1u << 13;
    if (h.olestartup) f |= 1u << 14;
    return static_cast<std::int32_t>(f);
}

inline void split_flags(std::int32_t flags, HeaderVariables& h) {
    const auto f = static_cast<std::uint32_t>(flags);
    h.celweight = line_weight_from_index(f & 0x1F);
    h.endcaps = static_cast<std::int16_t>((f >> 5) & 3);
    h.joinstyle = static_cast<std::int16_t>((f >> 7) & 3);
    h.lwdisplay = (f & (1u << 9)) == 0;
    h.xedit = (f & (1u << 10)) == 0;
    h.extnames = (f & (1u << 11)) != 0;
    h.pstylemode = (f & (1u << 13)) != 0;
    h.olestartup = (f & (1u << 14)) != 0;
}

// The Flags long of the line weight and the modes.
template <typename D, typename Header>
void flags(D& d, Header& h) {
    std::int32_t wire = flags_word(h);
    d.io(code::BL{}, wire);
    if constexpr (D::kReads) split_flags(wire, h);
}

// A creation or update date, stored once: the universal date, or the local
// one while the universal is unset; reading sets both.
template <typename D, typename V>
void dates(D& d, V& local, V& universal) {
    double wire = universal != 0.0 ? universal : local;
    d.io(code::Date{}, wire);
    if constexpr (D::kReads) local = universal = wire;
}

// The version groups the variables are gated by.
struct Gates {
    explicit Gates(DxfVersion v)
        : r12_14(v <= DxfVersion::AC1014),  // AC1012 and AC1014
          to15(v <= DxfVersion::AC1015),
          r15(v >= DxfVersion::AC1015),
          r18(v >= DxfVersion::AC1018),
          r21(v >= DxfVersion::AC1021),
          r24(v >= DxfVersion::AC1024),
          r27(v >= DxfVersion::AC1027) {}
    bool r12_14, to15, r15, r18, r21, r24, r27;
};

// Control objects and the named objects dictionary.
inline constexpr code::H kControl{3};

// The fixed start, the modes and drawing values, the dates, the current
// colour, seed and handles.
template <typename D, typename Header>
void general(D& d, Header& h, const Gates& g) {
    using namespace code;
    if (g.r27)
        converted(d, BLL{}, h.requiredversions, static_cast<std::uint64_t>(h.requiredversions),
                  [](std::uint64_t x) { return static_cast<std::int64_t>(x); });
    fixed(d, BD{}, 412148564080.0);
    for (int i = 0; i < 3; ++i) fixed(d, BD{}, 1.0);
    fixed(d, T{}, std::string("m"));
    for (int i = 0; i < 3; ++i) fixed(d, T{}, std::string());
    fixed(d, BL{}, std::int32_t{24});
    fixed(d, BL{}, std::int32_t{0});
    if (g.r12_14) fixed(d, BS{}, std::int16_t{0});
    if (g.to15) d.io(H{}, h.current_viewport_entity_header);

    each(d, B{}, h.dimaso, h.dimsho);
    if (g.r12_14) fixed(d, B{}, false);  // DIMSAV
    each(d, B{}, h.plinegen, h.orthomode, h.regenmode, h.fillmode, h.qtextmode, h.psltscale, h.limcheck);
    if (g.r12_14) d.io(B{}, h.blipmode);
    if (g.r18) fixed(d, B{}, false);
    d.io(B{}, h.usrtimer);
    // SKPOLY and ANGDIR are single bits: 1 when non-zero.
    auto bit_short = [](bool b) { return static_cast<std::int16_t>(b ? 1 : 0); };
    converted(d, B{}, h.skpoly, h.skpoly != 0, bit_short);
    converted(d, B{}, h.angdir, h.angdir != 0, bit_short);
    d.io(B{}, h.splframe);
    if (g.r12_14) each(d, B{}, h.attreq, h.attdia);
    each(d, B{}, h.mirrtext, h.worldview);
    if (g.r12_14) fixed(d, B{}, false);  // WIREFRAME
    each(d, B{}, h.tilemode, h.plimcheck, h.visretain);
    if (g.r12_14) d.io(B{}, h.delobj);
    each(d, B{}, h.dispsilh, h.pellipse);
    d.io(BS{}, h.proxygraphics);
    if (g.r12_14) d.io(BS{}, h.dragmode);
    each(d, BS{}, h.treedepth, h.lunits, h.luprec, h.aunits, h.auprec);
    if (g.r12_14)
        converted(d, BS{}, h.osmode, static_cast<std::int16_t>(h.osmode),
                  [](std::int16_t x) { return static_cast<std::int32_t>(x); });
    d.io(BS{}, h.attmode);
    if (g.r12_14) d.io(BS{}, h.coords);
    d.io(BS{}, h.pdmode);
    if (g.r12_14) d.io(BS{}, h.pickstyle);
    if (g.r18)
        for (int i = 0; i < 3; ++i) fixed(d, BL{}, std::int32_t{0});
    each(d, BS{}, h.useri1, h.useri2, h.useri3, h.useri4, h.useri5, h.splinesegs, h.surfu, h.surfv, h.surftype,
         h.surftab1, h.surftab2, h.splinetype, h.shadedge, h.shadedif);
    each(d, BS{}, h.unitmode, h.maxactvp, h.isolines, h.cmljust, h.textqlty);
    each(d, BD{}, h.ltscale, h.textsize, h.tracewid, h.sketchinc, h.filletrad, h.thickness, h.angbase, h.pdsize,
         h.plinewid, h.userr1, h.userr2, h.userr3, h.userr4, h.userr5, h.chamfera, h.chamferb, h.chamferc, h.chamferd,
         h.facetres, h.cmlscale, h.celtscale);
    d.io(T{}, h.menu);
    dates(d, h.tdcreate, h.tducreate);
    dates(d, h.tdupdate, h.tduupdate);
    if (g.r18)
        for (int i = 0; i < 3; ++i) fixed(d, BL{}, std::int32_t{0});
    each(d, Date{}, h.tdindwg, h.tdusrtimer);
    d.io(CMC{}, h.cecolor);
    d.io(MainH{}, h.handle_seed);
    each(d, H{}, h.current_layer_handle, h.current_text_style_handle, h.current_line_type_handle);
    if (g.r21) d.io(H{}, h.current_material_handle);
    each(d, H{}, h.current_dim_style_handle, h.current_mline_style_handle);
    if (g.r15) d.io(BD{}, h.psvpscale);
}

// The handle of a space's UCS record of a name.
template <typename Header>
auto& ucs_handle(Header& h, std::string HeaderVariables::* name) {
    return h.*current_records::handle_beside(name);
}

// One space: its base, extents, limits, elevation and UCS with, from R2000,
// its orthographic reference, base UCS and orthographic origins.
template <typename D, typename Header>
void space(D& d, Header& h, HeaderSpace s, const Gates& g) {
    using namespace code;
    const SpaceVariables& f = kSpaceVariables;
    each(d, BD3{}, h.*f.insbase.in(s), h.*f.extmin.in(s), h.*f.extmax.in(s));
    each(d, RD2{}, h.*f.limmin.in(s), h.*f.limmax.in(s));
    d.io(BD{}, h.*f.elevation.in(s));
    each(d, BD3{}, h.*f.ucsorg.in(s), h.*f.ucsxdir.in(s), h.*f.ucsydir.in(s));
    d.io(H{}, ucs_handle(h, f.ucsname.in(s)));
    if (g.r15) {
        d.io(H{}, ucs_handle(h, f.ucsorthoref.in(s)));
        d.io(BS{}, h.*f.ucsorthoview.in(s));
        d.io(H{}, ucs_handle(h, f.ucsbase.in(s)));
        for (const SpaceVariable<Vector3>& origin : f.orthographic) d.io(BD3{}, h.*origin.in(s));
    }
}

// The dimension variables, in the order and form of each version.
template <typename D, typename Header>
void dimensions(D& d, Header& h, const Gates& g) {
    using namespace code;
    if (g.r12_14) {
        each(d, B{}, h.dimtol, h.dimlim, h.dimtih, h.dimtoh, h.dimse1, h.dimse2, h.dimalt, h.dimtofl, h.dimsah,
             h.dimtix, h.dimsoxd);
        bytes(d, PastByte::Bound, h.dimaltd);
        bytes(d, PastByte::Bits, h.dimzin);
        each(d, B{}, h.dimsd1, h.dimsd2);
        bytes(d, PastByte::Bound, h.dimtolj, h.dimjust, h.dimatfit);
        d.io(B{}, h.dimupt);
        bytes(d, PastByte::Bits, h.dimtzin, h.dimaltz, h.dimalttz);
        bytes(d, PastByte::Bound, h.dimtad);
        fixed(d, BS{}, std::int16_t{0});  // unit kind
        each(d, BS{}, h.dimadec, h.dimdec, h.dimtdec, h.dimaltu, h.dimalttd);
        d.io(H{}, h.dim_text_style_handle);
    }
    each(d, BD{}, h.dimscale, h.dimasz, h.dimexo, h.dimdli, h.dimexe, h.dimrnd, h.dimdle, h.dimtp, h.dimtm);
    if (g.r21) {
        d.io(BD{}, h.dimfxl);
        bounded_double(d, h.dimjogang, bounded_jog_angle);
        d.io(BS{}, h.dimtfill);
        d.io(CMC{}, h.dimtfillclr);
    }
    if (g.r15) {
        each(d, B{}, h.dimtol, h.dimlim, h.dimtih, h.dimtoh, h.dimse1, h.dimse2);
        each(d, BS{}, h.dimtad, h.dimzin, h.dimazin);
    }
    if (g.r21) d.io(BS{}, h.dimarcsym);
    each(d, BD{}, h.dimtxt, h.dimcen, h.dimtsz, h.dimaltf, h.dimlfac, h.dimtvp, h.dimtfac, h.dimgap);
    if (g.r12_14) {
        each(d, T{}, h.dimpost, h.dimapost, h.dimblk, h.dimblk1, h.dimblk2);
        each(d, CMC{}, h.dimclrd, h.dimclre, h.dimclrt);
    }
    if (g.r15) {
        d.io(BD{}, h.dimaltrnd);
        d.io(B{}, h.dimalt);
        d.io(BS{}, h.dimaltd);
        each(d, B{}, h.dimtofl, h.dimsah, h.dimtix, h.dimsoxd);
        each(d, CMC{}, h.dimclrd, h.dimclre, h.dimclrt);
        each(d, BS{}, h.dimadec, h.dimdec, h.dimtdec, h.dimaltu, h.dimalttd, h.dimaunit, h.dimfrac, h.dimlunit);
        // The decimal separator: a character kept by its code.
        converted(d, BS{}, h.dimdsep, static_cast<std::int16_t>(h.dimdsep & 0xFF),
                  [](std::int16_t x) { return static_cast<std::int32_t>(static_cast<std::uint8_t>(x & 0xFF)); });
        each(d, BS{}, h.dimtmove, h.dimjust);
        each(d, B{}, h.dimsd1, h.dimsd2);
        each(d, BS{}, h.dimtolj, h.dimtzin, h.dimaltz, h.dimalttz);
        d.io(B{}, h.dimupt);
        d.io(BS{}, h.dimatfit);
    }
    if (g.r21) d.io(B{}, h.dimfxlon);
    if (g.r24) {
        d.io(B{}, h.dimtxtdirection);
        fixed(d, BD{}, 0.0);
        fixed(d, T{}, std::string());
        fixed(d, BD{}, 0.0);
        fixed(d, T{}, std::string());
    }
    if (g.r15)
        each(d, H{}, h.dim_text_style_handle, h.dimldrblk_handle, h.dimblk_handle, h.dimblk1_handle,
             h.dimblk2_handle);
    if (g.r21) each(d, H{}, h.dim_line_type_handle, h.dim_ext_line1_type_handle, h.dim_ext_line2_type_handle);
    if (g.r15) each(d, BS{}, h.dimlwd, h.dimlwe);
}

// The control objects and dictionaries, the flags and later drawing values,
// and the standard block records and line types.
template <typename D, typename Header>
void objects(D& d, Header& h, const Gates& g) {
    using namespace code;
    each(d, kControl, h.block_records_control, h.layers_control, h.text_styles_control, h.line_types_control,
         h.views_control, h.ucss_control, h.vports_control, h.app_ids_control, h.dim_styles_control);
    if (g.to15) d.io(kControl, h.vx_table_control);
    each(d, H{}, h.acad_group_dictionary, h.acad_mlinestyle_dictionary);
    d.io(kControl, h.named_objects_dictionary);
    if (g.r15) {
        fixed(d, BS{}, std::int16_t{1});   // TSTACKALIGN
        fixed(d, BS{}, std::int16_t{70});  // TSTACKSIZE
        each(d, T{}, h.hyperlinkbase, h.stylesheet);
        each(d, H{}, h.acad_layout_dictionary, h.acad_plotsettings_dictionary, h.acad_plotstylename_dictionary);
    }
    if (g.r18) each(d, H{}, h.acad_material_dictionary, h.acad_color_dictionary);
    if (g.r21) d.io(H{}, h.acad_visualstyle_dictionary);
    if (g.r27) fixed(d, H{}, Handle{});
    if (g.r15) {
        flags(d, h);
        each(d, BS{}, h.insunits, h.cepsntype);
        if (h.cepsntype == 3) fixed(d, H{}, Handle{});  // current plot style
        each(d, T{}, h.fingerprintguid, h.versionguid);
    }
    if (g.r18) {
        // The sort and index controls are words of flags.
        bytes(d, PastByte::Bits, h.sortents, h.indexctl);
        bytes(d, PastByte::Bound, h.hidetext, h.xclipframe, h.dimassoc, h.halogap);
        each(d, BS{}, h.obscolor, h.intersectioncolor);
        bytes(d, PastByte::Bound, h.obsltype, h.intersectiondisplay);
        d.io(T{}, h.projectname);
    }
    each(d, H{}, h.paper_space_block_record, h.model_space_block_record, h.bylayer_line_type, h.byblock_line_type,
         h.continuous_line_type);
}

// The camera, solid history, loft, location and light values of R2007 on.
template <typename D, typename Header>
void r21_values(D& d, Header& h) {
    using namespace code;
    d.io(B{}, h.cameradisplay);
    fixed(d, BL{}, std::int32_t{0});
    fixed(d, BL{}, std::int32_t{0});
    fixed(d, BD{}, 0.0);
    each(d, BD{}, h.stepspersec, h.stepsize);
    bounded_double(d, h.v3ddwfprec, bounded_dwf_precision);
    each(d, BD{}, h.lenslength, h.cameraheight);
    byte_switch(d, h.solidhist);
    converted(d, RC{}, h.showhist, static_cast<std::uint8_t>(within_three_modes(h.showhist)),
              [](std::uint8_t b) { return within_three_modes(b); });
    bounded_double(d, h.psolwidth, polysolid_width);
    bounded_double(d, h.psolheight, polysolid_height);
    each(d, BD{}, h.loftang1, h.loftang2, h.loftmag1, h.loftmag2);
    d.io(BS{}, h.loftparam);
    bytes(d, PastByte::Bound, h.loftnormals);
    each(d, BD{}, h.latitude, h.longitude, h.northdirection);
    d.io(BL{}, h.timezone);
    byte_switch(d, h.lightglyphdisplay);
    byte_switch(d, h.tilemodelightsynch);
    // DWFFRAME and DGNFRAME: written within 0..2, read as stored.
    for (auto* frame : {&h.dwfframe, &h.dgnframe})
        converted(d, RC{}, *frame, static_cast<std::uint8_t>(within_three_modes(*frame)),
                  [](std::uint8_t b) { return static_cast<std::int16_t>(b); });
    d.io(B{}, h.realworldscale);
    d.io(CMC{}, h.interferecolor);
    each(d, H{}, h.interference_object_visual_style, h.interference_viewport_visual_style, h.drag_visual_style);
    bytes(d, PastByte::Bound, h.cshadow);
    d.io(BD{}, h.shadowplanelocation);
}

// The whole variable list of a version. Header is HeaderVariables for the
// reader and const HeaderVariables for the writer. The direction also
// supplies trailing_short(value, optional): the value of one of the last
// four shorts, which for an optional one the reader takes only when its
// bits remain; false stops the walk.
template <typename D, typename Header>
void walk(D& d, Header& h, DxfVersion v) {
    using namespace code;
    const Gates g(v);
    general(d, h, g);
    space(d, h, HeaderSpace::Paper, g);
    space(d, h, HeaderSpace::Model, g);
    if (g.r15) each(d, T{}, h.dimpost, h.dimapost);
    dimensions(d, h, g);
    objects(d, h, g);
    if (v == DxfVersion::AC1012) return;
    if (g.r21) r21_values(d, h);
    // Four shorts, which older AC1014 writers leave out in part or whole.
    for (int i = 0; i < 4; ++i)
        if (!d.trailing_short(std::int16_t{-1}, v == DxfVersion::AC1014)) return;
    if (v <= DxfVersion::AC1015) return;
    fixed(d, BL{}, std::int32_t{0});
    fixed(d, BL{}, std::int32_t{0});
    fixed(d, B{}, false);
}

}  // namespace plotwerk::io::dwg::header_walk
