#include "plotwerk/io/dwg/dwg_stream_writers/header_writer.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "plotwerk/io/dwg/dwg_stream_readers/header_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/section_envelope_writer.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/line_weight.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg::dwg_stream_writers::header_writer {
namespace {

using V = DxfVersion;

void doubles(SectionWriter& w, std::initializer_list<double> values) {
    for (double v : values) w.write_bit_double(v);
}
void bits(SectionWriter& w, std::initializer_list<bool> values) {
    for (bool v : values) w.write_bit(v);
}
void shorts(SectionWriter& w, std::initializer_list<std::int16_t> values) {
    for (std::int16_t v : values) w.write_bit_short(v);
}
void bytes(SectionWriter& w, std::initializer_list<std::int16_t> values) {
    for (std::int16_t v : values) w.write_byte(static_cast<std::uint8_t>(v & 0xFF));
}
void handles(SectionWriter& w, std::initializer_list<Handle> values, std::uint8_t code = 5) {
    for (Handle h : values) w.write_handle(code, h.value);
}
void point(SectionWriter& w, const Vector3& p) { doubles(w, {p.x, p.y, p.z}); }
void points(SectionWriter& w, std::initializer_list<Vector3> values) {
    for (const auto& p : values) point(w, p);
}
void point2(SectionWriter& w, const Vector2& p) { w.main().write_2raw_double(p.x, p.y); }

void write_date(SectionWriter& w, double date) {
    const auto days = support::saturating_cast<std::int32_t>(std::trunc(date));
    w.write_bit_long(days);
    w.write_bit_long(support::saturating_cast<std::int32_t>(std::trunc((date - days) * 86400000.0)));
}

std::int32_t flags_word(const HeaderVariables& h) {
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

std::int16_t clamp_small(std::int16_t v) { return std::clamp<std::int16_t>(v, 0, 2); }

}  // namespace

SectionWriter SectionWriter::with_encoding(DxfVersion version, std::optional<io::dxf::LegacyEncoding> encoding) {
    const DwgVersion family = dwg_version_from_dxf(version);
    if (version < DxfVersion::AC1021)
        return SectionWriter(Writer(std::in_place_type<DwgBitWriter>, family, version, std::move(encoding), 4096),
                             version);
    auto merged = DwgMergedWriter::with_encoding(family, version, std::move(encoding));
    merged.reserve_size_field();
    return SectionWriter(Writer(std::move(merged)), version);
}

DwgBitWriter& SectionWriter::main() {
    if (auto* plain = std::get_if<DwgBitWriter>(&writer_)) return *plain;
    return std::get<DwgMergedWriter>(writer_).main();
}

void SectionWriter::write_text(std::string_view text) {
    if (auto* merged = std::get_if<DwgMergedWriter>(&writer_)) {
        merged->text().write_variable_text(text);
        return;
    }
    main().write_variable_text(text);
}

void SectionWriter::write_handle(std::uint8_t code, std::uint64_t handle) {
    if (auto* merged = std::get_if<DwgMergedWriter>(&writer_)) {
        merged->handles().write_handle(code, handle);
        return;
    }
    main().write_handle(code, handle);
}

void SectionWriter::write_cm_color(const Color& c) {
    if (version_ >= DxfVersion::AC1018) {
        main().write_cm_true_color(c);
    } else {
        main().write_bit_short(static_cast<std::int16_t>(c.approximate_index()));
    }
}

std::vector<std::byte> SectionWriter::finalize() {
    if (auto* merged = std::get_if<DwgMergedWriter>(&writer_)) return merged->merge();
    auto& plain = std::get<DwgBitWriter>(writer_);
    plain.flush();
    return plain.take();
}

void write_header_fields(SectionWriter& w, DxfVersion v, const HeaderVariables& h) {
    const bool r12_14 = v <= V::AC1014;
    const bool to15 = v <= V::AC1015;
    const bool r15 = v >= V::AC1015;
    const bool r18 = v >= V::AC1018;
    const bool r21 = v >= V::AC1021;
    const bool r24 = v >= V::AC1024;
    const bool r27 = v >= V::AC1027;
    const Handle null{};

    if (r27) w.main().write_bit_long_long(static_cast<std::uint64_t>(h.requiredversions));
    doubles(w, {412148564080.0, 1.0, 1.0, 1.0});
    w.write_text("m");
    for (int i = 0; i < 3; ++i) w.write_text("");
    w.write_bit_long(24);
    w.write_bit_long(0);
    if (r12_14) w.write_bit_short(0);
    if (to15) handles(w, {h.current_viewport_entity_header});
    bits(w, {h.dimaso, h.dimsho});
    if (r12_14) w.write_bit(false);
    bits(w, {h.plinegen, h.orthomode, h.regenmode, h.fillmode, h.qtextmode, h.psltscale, h.limcheck});
    if (r12_14) w.write_bit(h.blipmode);
    if (r18) w.write_bit(false);
    bits(w, {h.usrtimer, h.skpoly != 0, h.angdir != 0, h.splframe});
    if (r12_14) bits(w, {h.attreq, h.attdia});
    bits(w, {h.mirrtext, h.worldview});
    if (r12_14) w.write_bit(false);
    bits(w, {h.tilemode, h.plimcheck, h.visretain});
    if (r12_14) w.write_bit(h.delobj);
    bits(w, {h.dispsilh, h.pellipse});
    w.write_bit_short(h.proxygraphics);
    if (r12_14) w.write_bit_short(h.dragmode);
    shorts(w, {h.treedepth, h.lunits, h.luprec, h.aunits, h.auprec});
    if (r12_14) w.write_bit_short(static_cast<std::int16_t>(h.osmode));
    w.write_bit_short(h.attmode);
    if (r12_14) w.write_bit_short(h.coords);
    w.write_bit_short(h.pdmode);
    if (r12_14) w.write_bit_short(h.pickstyle);
    if (r18)
        for (int i = 0; i < 3; ++i) w.write_bit_long(0);
    shorts(w, {h.useri1, h.useri2, h.useri3, h.useri4, h.useri5, h.splinesegs, h.surfu, h.surfv, h.surftype,
               h.surftab1, h.surftab2, h.splinetype, h.shadedge, h.shadedif, 0, h.maxactvp, h.isolines, h.cmljust,
               h.textqlty});
    doubles(w, {h.ltscale, h.textsize, h.tracewid, h.sketchinc, h.filletrad, h.thickness, h.angbase, h.pdsize,
                h.plinewid, h.userr1, h.userr2, h.userr3, h.userr4, h.userr5, h.chamfera, h.chamferb, h.chamferc,
                h.chamferd, h.facetres, h.cmlscale, h.celtscale});
    w.write_text(h.menu);
    write_date(w, h.tducreate != 0.0 ? h.tducreate : h.tdcreate);
    write_date(w, h.tduupdate != 0.0 ? h.tduupdate : h.tdupdate);
    if (r18)
        for (int i = 0; i < 3; ++i) w.write_bit_long(0);
    write_date(w, h.tdindwg);
    write_date(w, h.tdusrtimer);
    w.write_cm_color(h.cecolor);
    w.main().write_handle(0, h.handle_seed.value);
    handles(w, {h.current_layer_handle, h.current_text_style_handle, h.current_line_type_handle});
    if (r21) handles(w, {h.current_material_handle});
    handles(w, {h.current_dim_style_handle, h.current_mline_style_handle});
    if (r15) w.write_bit_double(h.psvpscale);

    points(w, {h.pinsbase, h.pextmin, h.pextmax});
    point2(w, h.plimmin);
    point2(w, h.plimmax);
    w.write_bit_double(h.pelevation);
    points(w, {h.pucsorg, h.pucsxdir, h.pucsydir});
    handles(w, {null});
    if (r15) {
        handles(w, {h.pucsorthoref});
        w.write_bit_short(h.pucsorthoview);
        handles(w, {null});
        for (int i = 0; i < 6; ++i) point(w, {});
    }
    points(w, {h.insbase, h.extmin, h.extmax});
    point2(w, h.limmin);
    point2(w, h.limmax);
    w.write_bit_double(h.elevation);
    points(w, {h.ucsorg, h.ucsxdir, h.ucsydir});
    handles(w, {null});
    if (r15) {
        handles(w, {h.ucsorthoref});
        w.write_bit_short(h.ucsorthoview);
        handles(w, {null});
        for (int i = 0; i < 6; ++i) point(w, {});
        w.write_text(h.dimpost);
        w.write_text(h.dimapost);
    }

    if (r12_14) {
        bits(w, {h.dimtol, h.dimlim, h.dimtih, h.dimtoh, h.dimse1, h.dimse2, h.dimalt, h.dimtofl, h.dimsah, h.dimtix,
                 h.dimsoxd});
        bytes(w, {h.dimaltd, h.dimzin});
        bits(w, {h.dimsd1, h.dimsd2});
        bytes(w, {h.dimtolj, h.dimjust, h.dimatfit});
        w.write_bit(h.dimupt);
        bytes(w, {h.dimtzin, h.dimaltz, h.dimalttz, h.dimtad});
        shorts(w, {0, h.dimadec, h.dimdec, h.dimtdec, h.dimaltu, h.dimalttd});
        handles(w, {h.dim_text_style_handle});
    }
    doubles(w, {h.dimscale, h.dimasz, h.dimexo, h.dimdli, h.dimexe, h.dimrnd, h.dimdle, h.dimtp, h.dimtm});
    if (r21) {
        w.write_bit_double(h.dimfxl);
        w.write_bit_double(std::clamp(h.dimjogang, 0.0872665, 1.5707963267948966));
        w.write_bit_short(h.dimtfill);
        w.write_cm_color(h.dimtfillclr);
    }
    if (r15) {
        bits(w, {h.dimtol, h.dimlim, h.dimtih, h.dimtoh, h.dimse1, h.dimse2});
        shorts(w, {h.dimtad, h.dimzin, h.dimazin});
    }
    if (r21) w.write_bit_short(h.dimarcsym);
    doubles(w, {h.dimtxt, h.dimcen, h.dimtsz, h.dimaltf, h.dimlfac, h.dimtvp, h.dimtfac, h.dimgap});
    if (r12_14) {
        for (const std::string* t : {&h.dimpost, &h.dimapost, &h.dimblk, &h.dimblk1, &h.dimblk2}) w.write_text(*t);
        for (const Color* c : {&h.dimclrd, &h.dimclre, &h.dimclrt}) w.write_cm_color(*c);
    }
    if (r15) {
        w.write_bit_double(h.dimaltrnd);
        w.write_bit(h.dimalt);
        w.write_bit_short(h.dimaltd);
        bits(w, {h.dimtofl, h.dimsah, h.dimtix, h.dimsoxd});
        for (const Color* c : {&h.dimclrd, &h.dimclre, &h.dimclrt}) w.write_cm_color(*c);
        shorts(w, {h.dimadec, h.dimdec, h.dimtdec, h.dimaltu, h.dimalttd, h.dimaunit, h.dimfrac, h.dimlunit,
                   static_cast<std::int16_t>(h.dimdsep & 0xFF), h.dimtmove, h.dimjust});
        bits(w, {h.dimsd1, h.dimsd2});
        shorts(w, {h.dimtolj, h.dimtzin, h.dimaltz, h.dimalttz});
        w.write_bit(h.dimupt);
        w.write_bit_short(h.dimatfit);
    }
    if (r21) w.write_bit(h.dimfxlon);
    if (r24) {
        w.write_bit(false);
        w.write_bit_double(0.0);
        w.write_text("");
        w.write_bit_double(0.0);
        w.write_text("");
    }
    if (r15)
        handles(w, {h.dim_text_style_handle, h.dimldrblk_handle, h.dimblk_handle, h.dimblk1_handle, h.dimblk2_handle});
    if (r21) handles(w, {h.dim_line_type_handle, h.dim_ext_line1_type_handle, h.dim_ext_line2_type_handle});
    if (r15) shorts(w, {h.dimlwd, h.dimlwe});

    handles(w,
            {h.block_records_control, h.layers_control, h.text_styles_control, h.line_types_control, h.views_control,
             h.ucss_control, h.vports_control, h.app_ids_control, h.dim_styles_control},
            3);
    if (to15) handles(w, {h.vx_table_control}, 3);
    handles(w, {h.acad_group_dictionary, h.acad_mlinestyle_dictionary});
    handles(w, {h.named_objects_dictionary}, 3);
    if (r15) {
        shorts(w, {1, 70});
        w.write_text(h.hyperlinkbase);
        w.write_text(h.stylesheet);
        handles(w, {h.acad_layout_dictionary, h.acad_plotsettings_dictionary, h.acad_plotstylename_dictionary});
    }
    if (r18) handles(w, {h.acad_material_dictionary, h.acad_color_dictionary});
    if (r21) handles(w, {h.acad_visualstyle_dictionary});
    if (r27) handles(w, {null});
    if (r15) {
        w.write_bit_long(flags_word(h));
        shorts(w, {h.insunits, h.cepsntype});
        if (h.cepsntype == 3) handles(w, {null});
        w.write_text(h.fingerprintguid);
        w.write_text(h.versionguid);
    }
    if (r18) {
        bytes(w, {h.sortents, h.indexctl, h.hidetext, h.xclipframe, h.dimassoc, h.halogap});
        shorts(w, {h.obscolor, h.intersectioncolor});
        bytes(w, {h.obsltype, h.intersectiondisplay});
        w.write_text(h.projectname);
    }
    handles(w, {h.paper_space_block_record, h.model_space_block_record, h.bylayer_line_type, h.byblock_line_type,
                h.continuous_line_type});
    if (v == V::AC1012) return;

    if (r21) {
        w.write_bit(h.cameradisplay);
        w.write_bit_long(0);
        w.write_bit_long(0);
        doubles(w, {0.0, h.stepspersec, h.stepsize, std::clamp(h.v3ddwfprec, 1.0, 6.0), h.lenslength,
                    h.cameraheight});
        bytes(w, {h.solidhist ? std::int16_t{1} : std::int16_t{0}, clamp_small(h.showhist)});
        doubles(w, {h.psolwidth > 0 ? h.psolwidth : 0.25, h.psolheight > 0 ? h.psolheight : 4.0, h.loftang1,
                    h.loftang2, h.loftmag1, h.loftmag2});
        w.write_bit_short(h.loftparam);
        bytes(w, {h.loftnormals});
        doubles(w, {h.latitude, h.longitude, h.northdirection});
        w.write_bit_long(h.timezone);
        bytes(w, {h.lightglyphdisplay ? std::int16_t{1} : std::int16_t{0},
                  h.tilemodelightsynch ? std::int16_t{1} : std::int16_t{0}, clamp_small(h.dwfframe),
                  clamp_small(h.dgnframe)});
        w.write_bit(h.realworldscale);
        w.write_cm_color(h.interferecolor);
        handles(w, {null, null, null});
        w.write_byte(0);
        w.write_bit_double(h.shadowplanelocation);
    }
    shorts(w, {-1, -1, -1, -1});
    if (v <= V::AC1015) return;
    w.write_bit_long(0);
    w.write_bit_long(0);
    w.write_bit(false);
}

std::vector<std::byte> write_header_with_encoding(const HeaderVariables& header, DxfVersion version,
                                                  std::uint8_t maintenance_version,
                                                  std::optional<io::dxf::LegacyEncoding> encoding) {
    SectionWriter w = SectionWriter::with_encoding(version, std::move(encoding));
    write_header_fields(w, version, header);
    const auto data = w.finalize();
    return wrap_with_sentinels_and_crc(version, maintenance_version, data);
}

std::vector<std::byte> wrap_with_sentinels_and_crc(DxfVersion version, std::uint8_t maintenance_version,
                                                   std::span<const std::byte> data) {
    using namespace dwg_stream_readers::header_reader;
    return wrap_section(kHeaderStartSentinel, kHeaderEndSentinel, version, maintenance_version, data);
}

}  // namespace plotwerk::io::dwg::dwg_stream_writers::header_writer
