#pragma once
// HeaderVariables: the drawing-wide settings of the DXF HEADER section and
// the DWG header. Each field is named after the header variable that
// carries it (lower case, "$" dropped; "$3DDWFPREC" is v3ddwfprec).
//
// The current records (current_records.hpp: the current layer, line type,
// text and dimension styles, the dimension text style and line types, the
// arrowheads, the UCSs, the multiline style and the material) are kept in
// two forms, a name and the handle of the record. DXF carries the names,
// DWG the handles; which form wins depends on the road:
//   - reading DXF, the names stand as read; a handle keeps its value (a new
//     drawing's, or a colliding default record's new one) and only one that
//     names no record is settled on the record of its name;
//   - reading DWG (R13 and later), the handles win: the records are named
//     after them, the current layer's name is empty when its handle names
//     no layer, and the arrowheads take the names of their blocks;
//   - reading R12 DWG, the records the header gives by index set both;
//   - writing DXF, the names are written as they stand (an arrowhead's is
//     the name of its block when it has none);
//   - writing DWG, a name that names a record wins; else the handle, where
//     it names a record; else the rule of the record's row for a missing
//     one;
//   - writing R12 DWG, the handles of the current layer, text style and
//     line type win, and the UCSs go by name.

#include <cstdint>
#include <optional>
#include <string>

#include "plotwerk/types.hpp"

namespace plotwerk {

// Header values of older drawings without a field of their own; the header
// has this record only when a reader created it.
struct LegacyHeaderState {
    std::string text1, text2, text3, text4;
    Vector3 viewctr{};           // $VIEWCTR
    double viewsize = 10.0;      // $VIEWSIZE
    double view_aspect = 1.0;    // kept beside the view height
    Vector3 viewdir{0, 0, 1};    // $VIEWDIR
    Vector3 target{};            // $TARGET
    Vector2 snapunit{0.5, 0.5};  // $SNAPUNIT
    Vector2 snapbase{};          // $SNAPBASE
    double snapang = 0;          // $SNAPANG, radians
    Vector2 gridunit{0.5, 0.5};  // $GRIDUNIT
    Vector2 axisunit{};          // $AXISUNIT
    double frontz = 0;           // $FRONTZ
    double backz = 0;            // $BACKZ
    double real1 = 1.0, real2 = 1.0, real3 = 1.0, real4 = 1.0;
    std::int16_t snapmode = 0, snapstyle = 0, snapisopair = 0, gridmode = 0, axismode = 0;
    std::int16_t viewres = 100;  // $VIEWRES
    std::int16_t fastzoom = 1;   // $FASTZOOM
    std::int16_t viewmode = 0, flatland = 0;
    std::int16_t ucsicon = 3;    // $UCSICON
    friend bool operator==(const LegacyHeaderState&, const LegacyHeaderState&) = default;
};

struct HeaderVariables {
    std::optional<LegacyHeaderState> legacy;

    // Texts
    std::string clayer = "0";  // $CLAYER
    std::string celtype = "ByLayer";  // $CELTYPE
    std::string textstyle = "Standard";  // $TEXTSTYLE
    std::string dimstyle = "Standard";  // $DIMSTYLE
    std::string cmlstyle = "Standard";  // $CMLSTYLE
    std::string ctablestyle = "Standard";  // $CTABLESTYLE
    std::string cmleaderstyle = "Standard";  // $CMLEADERSTYLE
    std::string dimpost{};  // $DIMPOST
    std::string dimapost{};  // $DIMAPOST
    std::string dimblk{};  // $DIMBLK
    std::string dimblk1{};  // $DIMBLK1
    std::string dimblk2{};  // $DIMBLK2
    std::string dimldrblk{};  // $DIMLDRBLK
    std::string dimtxsty = "Standard";  // $DIMTXSTY
    std::string dimltype{};  // $DIMLTYPE
    std::string dimltex1{};  // $DIMLTEX1
    std::string dimltex2{};  // $DIMLTEX2
    std::string fingerprintguid{};  // $FINGERPRINTGUID
    std::string versionguid{};  // $VERSIONGUID
    std::string menu{};  // $MENU
    std::string dwgcodepage = "ANSI_1252";  // $DWGCODEPAGE
    std::string cannoscale = "1:1";  // $CANNOSCALE
    std::string stylesheet{};  // $STYLESHEET
    std::string projectname{};  // $PROJECTNAME
    std::string ucsname{};  // $UCSNAME
    std::string ucsbase{};  // $UCSBASE
    std::string pucsname{};  // $PUCSNAME
    std::string pucsbase{};  // $PUCSBASE
    std::string ucsorthoref{};  // $UCSORTHOREF
    std::string pucsorthoref{};  // $PUCSORTHOREF
    std::string hyperlinkbase{};  // $HYPERLINKBASE
    // Reals
    double ltscale = 1.0;  // $LTSCALE
    double textsize = 2.5;  // $TEXTSIZE
    double tracewid = 0.05;  // $TRACEWID
    double sketchinc = 0.1;  // $SKETCHINC
    double thickness = 0;  // $THICKNESS
    double pdsize = 0;  // $PDSIZE
    double plinewid = 0;  // $PLINEWID
    double celtscale = 1.0;  // $CELTSCALE
    double filletrad = 0;  // $FILLETRAD
    double chamfera = 0;  // $CHAMFERA
    double chamferb = 0;  // $CHAMFERB
    double chamferc = 0;  // $CHAMFERC
    double chamferd = 0;  // $CHAMFERD
    double angbase = 0;  // $ANGBASE
    double elevation = 0;  // $ELEVATION
    double pelevation = 0;  // $PELEVATION
    double dimscale = 1.0;  // $DIMSCALE
    double dimasz = 0.18;  // $DIMASZ
    double dimexo = 0.0625;  // $DIMEXO
    double dimdli = 0.38;  // $DIMDLI
    double dimexe = 0.18;  // $DIMEXE
    double dimrnd = 0;  // $DIMRND
    double dimdle = 0;  // $DIMDLE
    double dimtp = 0;  // $DIMTP
    double dimtm = 0;  // $DIMTM
    double dimtxt = 0.18;  // $DIMTXT
    double dimcen = 0.09;  // $DIMCEN
    double dimtsz = 0;  // $DIMTSZ
    double dimaltf = 25.4;  // $DIMALTF
    double dimlfac = 1.0;  // $DIMLFAC
    double dimtvp = 0;  // $DIMTVP
    double dimtfac = 1.0;  // $DIMTFAC
    double dimgap = 0.09;  // $DIMGAP
    double dimfxl = 1.0;  // $DIMFXL
    double dimjogang = 0.7853981633974483;  // $DIMJOGANG
    double v3ddwfprec = 2.0;  // $3DDWFPREC
    double psolwidth = 0.25;  // $PSOLWIDTH
    double psolheight = 4.0;  // $PSOLHEIGHT
    double latitude = 37.795;  // $LATITUDE
    double longitude = -122.394;  // $LONGITUDE
    double northdirection = 0;  // $NORTHDIRECTION
    double lenslength = 50.0;  // $LENSLENGTH
    double cameraheight = 0;  // $CAMERAHEIGHT
    double stepsize = 6.0;  // $STEPSIZE
    double stepspersec = 2.0;  // $STEPSPERSEC
    double cmlscale = 1.0;  // $CMLSCALE
    double facetres = 0.5;  // $FACETRES
    double sktolerance = 0.5;  // $SKTOLERANCE
    double dimaltrnd = 0;  // $DIMALTRND
    double psvpscale = 0;  // $PSVPSCALE
    double cannoscalevalue = 1.0;  // $CANNOSCALEVALUE
    double shadowplanelocation = 0;  // $SHADOWPLANELOCATION
    double loftang1 = 1.5707963267948966;  // $LOFTANG1
    double loftang2 = 1.5707963267948966;  // $LOFTANG2
    double loftmag1 = 0;  // $LOFTMAG1
    double loftmag2 = 0;  // $LOFTMAG2
    double userr1 = 0;  // $USERR1
    double userr2 = 0;  // $USERR2
    double userr3 = 0;  // $USERR3
    double userr4 = 0;  // $USERR4
    double userr5 = 0;  // $USERR5
    double viewtwist = 0;  // $VIEWTWIST
    // Points
    Vector3 insbase{};  // $INSBASE
    Vector3 extmin{1e20, 1e20, 1e20};  // $EXTMIN
    Vector3 extmax{-1e20, -1e20, -1e20};  // $EXTMAX
    Vector3 ucsorg{};  // $UCSORG
    Vector3 ucsxdir{1, 0, 0};  // $UCSXDIR
    Vector3 ucsydir{0, 1, 0};  // $UCSYDIR
    Vector3 pextmin{1e20, 1e20, 1e20};  // $PEXTMIN
    Vector3 pextmax{-1e20, -1e20, -1e20};  // $PEXTMAX
    Vector3 pinsbase{};  // $PINSBASE
    Vector3 pucsorg{};  // $PUCSORG
    Vector3 pucsxdir{1, 0, 0};  // $PUCSXDIR
    Vector3 pucsydir{0, 1, 0};  // $PUCSYDIR
    // The origins of the orthographic user coordinate systems.
    Vector3 ucsorgtop{};  // $UCSORGTOP
    Vector3 ucsorgbottom{};  // $UCSORGBOTTOM
    Vector3 ucsorgleft{};  // $UCSORGLEFT
    Vector3 ucsorgright{};  // $UCSORGRIGHT
    Vector3 ucsorgfront{};  // $UCSORGFRONT
    Vector3 ucsorgback{};  // $UCSORGBACK
    Vector3 pucsorgtop{};  // $PUCSORGTOP
    Vector3 pucsorgbottom{};  // $PUCSORGBOTTOM
    Vector3 pucsorgleft{};  // $PUCSORGLEFT
    Vector3 pucsorgright{};  // $PUCSORGRIGHT
    Vector3 pucsorgfront{};  // $PUCSORGFRONT
    Vector3 pucsorgback{};  // $PUCSORGBACK
    // Two-dimensional points
    Vector2 limmin{};  // $LIMMIN
    Vector2 limmax{};  // $LIMMAX
    Vector2 plimmin{};  // $PLIMMIN
    Vector2 plimmax{};  // $PLIMMAX
    // Dates (day numbers)
    double tdcreate = 0;  // $TDCREATE
    double tdupdate = 0;  // $TDUPDATE
    double tducreate = 0;  // $TDUCREATE
    double tduupdate = 0;  // $TDUUPDATE
    double tdindwg = 0;  // $TDINDWG
    double tdusrtimer = 0;  // $TDUSRTIMER
    // 16-bit integers ($DIMFIT is kept in dimatfit)
    std::int16_t attmode = 1;  // $ATTMODE
    std::int16_t skpoly = 0;  // $SKPOLY
    std::int16_t lunits = 2;  // $LUNITS
    std::int16_t luprec = 4;  // $LUPREC
    std::int16_t aunits = 0;  // $AUNITS
    std::int16_t auprec = 0;  // $AUPREC
    std::int16_t angdir = 0;  // $ANGDIR
    std::int16_t measurement = 0;  // $MEASUREMENT
    std::int16_t insunits = 0;  // $INSUNITS
    std::int16_t pdmode = 0;  // $PDMODE
    std::int16_t splinetype = 6;  // $SPLINETYPE
    std::int16_t splinesegs = 8;  // $SPLINESEGS
    std::int16_t surftab1 = 6;  // $SURFTAB1
    std::int16_t surftab2 = 6;  // $SURFTAB2
    std::int16_t surftype = 6;  // $SURFTYPE
    std::int16_t surfu = 6;  // $SURFU
    std::int16_t surfv = 6;  // $SURFV
    std::int16_t maxactvp = 64;  // $MAXACTVP
    std::int16_t showhist = 1;  // $SHOWHIST
    std::int16_t xclipframe = 2;  // $XCLIPFRAME
    std::int16_t dwfframe = 2;  // $DWFFRAME
    std::int16_t dgnframe = 0;  // $DGNFRAME
    std::int16_t celweight = -1;  // $CELWEIGHT
    std::int16_t dimtad = 0;  // $DIMTAD
    std::int16_t dimzin = 0;  // $DIMZIN
    std::int16_t dimaltd = 2;  // $DIMALTD
    std::int16_t dimlunit = 2;  // $DIMLUNIT
    std::int16_t dimdec = 4;  // $DIMDEC
    std::int16_t dimtdec = 4;  // $DIMTDEC
    std::int16_t dimaltu = 2;  // $DIMALTU
    std::int16_t dimalttd = 4;  // $DIMALTTD
    std::int16_t dimaunit = 0;  // $DIMAUNIT
    std::int16_t dimadec = 0;  // $DIMADEC
    std::int16_t dimjust = 0;  // $DIMJUST
    std::int16_t dimtolj = 1;  // $DIMTOLJ
    std::int16_t dimtzin = 0;  // $DIMTZIN
    std::int16_t dimaltz = 0;  // $DIMALTZ
    std::int16_t dimalttz = 0;  // $DIMALTTZ
    std::int16_t dimatfit = 3;  // $DIMATFIT
    std::int16_t dimtmove = 0;  // $DIMTMOVE
    std::int16_t dimfrac = 0;  // $DIMFRAC
    std::int16_t dimlwd = -2;  // $DIMLWD
    std::int16_t dimlwe = -2;  // $DIMLWE
    std::int16_t dimarcsym = 0;  // $DIMARCSYM
    std::int16_t dimtfill = 0;  // $DIMTFILL
    std::int16_t dimassoc = 2;  // $DIMASSOC
    std::int16_t dimazin = 0;  // $DIMAZIN
    std::int16_t cepsntype = 0;  // $CEPSNTYPE
    std::int16_t cmljust = 0;  // $CMLJUST
    std::int16_t coords = 2;  // $COORDS
    std::int16_t dragmode = 2;  // $DRAGMODE
    std::int16_t endcaps = 0;  // $ENDCAPS
    std::int16_t joinstyle = 0;  // $JOINSTYLE
    std::int16_t halogap = 0;  // $HALOGAP
    std::int16_t hidetext = 1;  // $HIDETEXT
    std::int16_t indexctl = 0;  // $INDEXCTL
    std::int16_t intersectioncolor = 257;  // $INTERSECTIONCOLOR
    std::int16_t intersectiondisplay = 0;  // $INTERSECTIONDISPLAY
    std::int16_t isolines = 4;  // $ISOLINES
    std::int16_t loftnormals = 1;  // $LOFTNORMALS
    std::int16_t loftparam = 7;  // $LOFTPARAM
    std::int16_t obscolor = 257;  // $OBSCOLOR
    std::int16_t obsltype = 0;  // $OBSLTYPE
    std::int16_t pickstyle = 1;  // $PICKSTYLE
    std::int16_t proxygraphics = 1;  // $PROXYGRAPHICS
    std::int16_t ucsorthoview = 0;  // $UCSORTHOVIEW
    std::int16_t pucsorthoview = 0;  // $PUCSORTHOVIEW
    std::int16_t shadedge = 3;  // $SHADEDGE
    std::int16_t shadedif = 70;  // $SHADEDIF
    std::int16_t sortents = 127;  // $SORTENTS
    std::int16_t textqlty = 50;  // $TEXTQLTY
    std::int16_t treedepth = 3020;  // $TREEDEPTH
    std::int16_t useri1 = 0;  // $USERI1
    std::int16_t useri2 = 0;  // $USERI2
    std::int16_t useri3 = 0;  // $USERI3
    std::int16_t useri4 = 0;  // $USERI4
    std::int16_t useri5 = 0;  // $USERI5
    std::int16_t cshadow = 0;  // $CSHADOW
    std::int16_t unitmode = 0;  // $UNITMODE
    // 32-bit integers
    std::int32_t osmode = 0;  // $OSMODE
    std::int32_t dimdsep = 46;  // $DIMDSEP
    std::int32_t timezone = -8000;  // $TIMEZONE
    // Colours
    Color cecolor = Color::by_layer();  // $CECOLOR
    Color dimclrd = Color::by_block();  // $DIMCLRD
    Color dimclre = Color::by_block();  // $DIMCLRE
    Color dimclrt = Color::by_block();  // $DIMCLRT
    Color dimtfillclr = Color::by_block();  // $DIMTFILLCLR
    Color interferecolor = Color::index(1);  // $INTERFERECOLOR
    // Flags
    bool orthomode = false;  // $ORTHOMODE
    bool regenmode = true;  // $REGENMODE
    bool fillmode = true;  // $FILLMODE
    bool qtextmode = false;  // $QTEXTMODE
    bool mirrtext = false;  // $MIRRTEXT
    bool limcheck = false;  // $LIMCHECK
    bool plimcheck = false;  // $PLIMCHECK
    bool plinegen = false;  // $PLINEGEN
    bool psltscale = true;  // $PSLTSCALE
    bool tilemode = true;  // $TILEMODE
    bool worldview = true;  // $WORLDVIEW
    bool visretain = true;  // $VISRETAIN
    bool dispsilh = true;  // $DISPSILH
    bool splframe = false;  // $SPLFRAME
    bool solidhist = false;  // $SOLIDHIST
    bool realworldscale = true;  // $REALWORLDSCALE
    bool lwdisplay = false;  // $LWDISPLAY
    bool pstylemode = true;  // $PSTYLEMODE
    bool dimfxlon = false;  // $DIMFXLON
    bool dimtol = false;  // $DIMTOL
    bool dimlim = false;  // $DIMLIM
    bool dimtih = true;  // $DIMTIH
    bool dimtoh = true;  // $DIMTOH
    bool dimse1 = false;  // $DIMSE1
    bool dimse2 = false;  // $DIMSE2
    bool dimalt = false;  // $DIMALT
    bool dimtofl = false;  // $DIMTOFL
    bool dimsah = false;  // $DIMSAH
    bool dimtix = false;  // $DIMTIX
    bool dimsoxd = false;  // $DIMSOXD
    bool dimsd1 = false;  // $DIMSD1
    bool dimsd2 = false;  // $DIMSD2
    bool lightglyphdisplay = true;  // $LIGHTGLYPHDISPLAY
    bool tilemodelightsynch = true;  // $TILEMODELIGHTSYNCH
    bool attdia = true;  // $ATTDIA
    bool attreq = true;  // $ATTREQ
    bool blipmode = false;  // $BLIPMODE
    bool cameradisplay = false;  // $CAMERADISPLAY
    bool delobj = true;  // $DELOBJ
    bool dimaso = true;  // $DIMASO
    bool dimsho = true;  // $DIMSHO
    bool dimupt = false;  // $DIMUPT
    bool extnames = true;  // $EXTNAMES
    bool olestartup = false;  // $OLESTARTUP
    bool usrtimer = true;  // $USRTIMER
    bool xedit = true;  // $XEDIT
    bool pellipse = false;  // $PELLIPSE
    bool dimtxtdirection = false;  // $DIMTXTDIRECTION
    // A 64-bit integer
    std::int64_t requiredversions = 0;  // $REQUIREDVERSIONS

    // Handles
    Handle handle_seed{1};  // $HANDSEED
    Handle current_layer_handle{};
    Handle current_text_style_handle{};
    Handle current_line_type_handle{};
    Handle current_material_handle{};  // $CMATERIAL
    Handle current_dim_style_handle{};
    Handle current_mline_style_handle{};
    Handle dim_text_style_handle{};
    Handle dim_line_type_handle{};
    Handle dim_ext_line1_type_handle{};
    Handle dim_ext_line2_type_handle{};
    Handle dimblk_handle{};
    Handle dimblk1_handle{};
    Handle dimblk2_handle{};
    Handle dimldrblk_handle{};
    // Table control objects.
    Handle block_records_control{};
    Handle layers_control{};
    Handle text_styles_control{};
    Handle line_types_control{};
    Handle views_control{};
    Handle ucss_control{};
    Handle vports_control{};
    Handle app_ids_control{};
    Handle dim_styles_control{};
    Handle vx_table_control{};
    // Named dictionaries.
    Handle named_objects_dictionary{};
    Handle acad_group_dictionary{};
    Handle acad_mlinestyle_dictionary{};
    Handle acad_layout_dictionary{};
    Handle acad_plotsettings_dictionary{};
    Handle acad_plotstylename_dictionary{};
    Handle acad_material_dictionary{};
    Handle acad_color_dictionary{};
    Handle acad_visualstyle_dictionary{};
    Handle model_space_block_record{};
    Handle paper_space_block_record{};
    Handle bylayer_line_type{};
    Handle byblock_line_type{};
    Handle continuous_line_type{};
    // Further handles of the DWG header.
    Handle ucs_name_handle{};
    Handle ucs_base_handle{};
    Handle pucs_name_handle{};
    Handle pucs_base_handle{};
    Handle interference_object_visual_style{};  // $INTERFEREOBJVS
    Handle interference_viewport_visual_style{};  // $INTERFEREVPVS
    Handle drag_visual_style{};
    Handle current_viewport_entity_header{};  // DWG before AC1018
    Handle ucs_orthoref_handle{};
    Handle pucs_orthoref_handle{};

    friend bool operator==(const HeaderVariables&, const HeaderVariables&) = default;
};

}  // namespace plotwerk
