#include "plotwerk/io/dwg/dwg_stream_readers/header_reader.hpp"

#include <initializer_list>

#include <fmt/format.h>

#include "plotwerk/io/dwg/dwg_version.hpp"

namespace plotwerk::io::dwg::dwg_stream_readers::header_reader {
namespace {

using V = DxfVersion;

Vector3 vec3(const DwgPoint3& p) { return {p.x, p.y, p.z}; }
Vector2 vec2(const std::array<double, 2>& p) { return {p[0], p[1]}; }
Handle handle(std::uint64_t h) { return Handle(h); }

template <typename T, typename F>
void read_into(std::initializer_list<T*> fields, F read) {
    for (T* f : fields) *f = read();
}
void doubles(SectionReader& r, std::initializer_list<double*> f) { read_into(f, [&] { return r.read_bit_double(); }); }
void bits(SectionReader& r, std::initializer_list<bool*> f) { read_into(f, [&] { return r.read_bit(); }); }
void shorts(SectionReader& r, std::initializer_list<std::int16_t*> f) {
    read_into(f, [&] { return r.read_bit_short(); });
}
// RC values kept in 16-bit fields.
void bytes(SectionReader& r, std::initializer_list<std::int16_t*> f) {
    read_into(f, [&] { return static_cast<std::int16_t>(r.read_byte()); });
}
void texts(SectionReader& r, std::initializer_list<std::string*> f) { read_into(f, [&] { return r.read_text(); }); }
void colors(SectionReader& r, std::initializer_list<Color*> f) { read_into(f, [&] { return r.read_cm_color(); }); }
void handles(SectionReader& r, std::initializer_list<Handle*> f) {
    read_into(f, [&] { return Handle(r.read_handle()); });
}
void points(SectionReader& r, std::initializer_list<Vector3*> f) {
    read_into(f, [&] { return vec3(r.read_3bit_double()); });
}
void points2(SectionReader& r, std::initializer_list<Vector2*> f) {
    read_into(f, [&] { return vec2(r.read_2raw_double()); });
}

// Two BLs: whole days, then milliseconds into the day.
double read_date(SectionReader& r) {
    const std::int32_t days = r.read_bit_long();
    const std::int32_t ms = r.read_bit_long();
    return static_cast<double>(days) + static_cast<double>(ms) / 86400000.0;
}

std::int16_t line_weight_from_index(std::uint32_t index) {
    if (index < 24) return kStandardLineWeights[index];
    if (index == 28 || index == 29) return -1;
    if (index == 30) return -2;
    return -3;
}

void read_flags(std::int32_t flags, HeaderVariables& h) {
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

}  // namespace

DxfResult<SectionReader> SectionReader::with_encoding(std::shared_ptr<const std::vector<std::byte>> data,
                                                      DxfVersion version,
                                                      std::optional<io::dxf::LegacyEncoding> encoding) {
    if (version == DxfVersion::Unknown) return std::unexpected(DxfError::unsupported_version("Unknown"));
    const DwgVersion family = dwg_version_from_dxf(version);
    if (version < DxfVersion::AC1021)
        return SectionReader(Reader(std::in_place_type<DwgBitReader>, std::move(data), version, family,
                                    std::move(encoding)),
                             version);
    // The first four bytes give the main stream's size in bits; the texts
    // and handles are located from there.
    std::uint32_t main_bits = 0;
    for (std::size_t i = 0; i < 4 && i < data->size(); ++i)
        main_bits |= std::uint32_t{static_cast<std::uint8_t>((*data)[i])} << (8 * i);
    DwgBitReader main(data, version, family, encoding);
    (void)main.read_raw_long();
    DwgMergedReader merged(std::move(main));
    merged.owned = data;
    merged.setup_text_and_handle(static_cast<std::int64_t>(main_bits));
    return SectionReader(Reader(std::move(merged)), version);
}

DwgBitReader& SectionReader::main() {
    if (auto* plain = std::get_if<DwgBitReader>(&reader_)) return *plain;
    return std::get<DwgMergedReader>(reader_).main();
}

std::string SectionReader::read_text() {
    if (auto* merged = std::get_if<DwgMergedReader>(&reader_))
        return merged->text ? merged->text->read_variable_text() : merged->main().read_variable_text();
    return main().read_variable_text();
}

std::uint64_t SectionReader::read_handle() {
    if (auto* merged = std::get_if<DwgMergedReader>(&reader_)) return merged->read_handle_reference(0).handle;
    return main().read_handle_reference(0).handle;
}

Color SectionReader::read_cm_color() {
    if (auto* merged = std::get_if<DwgMergedReader>(&reader_)) return merged->read_cm_color_with_names().color;
    return main().read_cm_color();
}

DxfResult<void> SectionReader::check_error() const {
    if (const auto* merged = std::get_if<DwgMergedReader>(&reader_)) return merged->check_error();
    return std::get<DwgBitReader>(reader_).check_error();
}

void read_header_fields(SectionReader& r, DxfVersion v, HeaderVariables& h) {
    const bool r12_14 = v <= V::AC1014;  // AC1012 and AC1014
    const bool to15 = v <= V::AC1015;
    const bool r15 = v >= V::AC1015;
    const bool r18 = v >= V::AC1018;
    const bool r21 = v >= V::AC1021;
    const bool r24 = v >= V::AC1024;
    const bool r27 = v >= V::AC1027;

    if (r27) h.requiredversions = static_cast<std::int64_t>(r.read_bit_long_long());
    // Fixed values the drawing does not keep.
    for (int i = 0; i < 4; ++i) (void)r.read_bit_double();
    for (int i = 0; i < 4; ++i) (void)r.read_text();
    (void)r.read_bit_long();
    (void)r.read_bit_long();
    if (r12_14) (void)r.read_bit_short();
    if (to15) h.current_viewport_entity_header = handle(r.read_handle());

    bits(r, {&h.dimaso, &h.dimsho});
    if (r12_14) (void)r.read_bit();  // DIMSAV
    bits(r, {&h.plinegen, &h.orthomode, &h.regenmode, &h.fillmode, &h.qtextmode, &h.psltscale, &h.limcheck});
    if (r12_14) h.blipmode = r.read_bit();
    if (r18) (void)r.read_bit();
    h.usrtimer = r.read_bit();
    h.skpoly = r.read_bit() ? 1 : 0;
    h.angdir = r.read_bit() ? 1 : 0;
    h.splframe = r.read_bit();
    if (r12_14) {
        bits(r, {&h.attreq, &h.attdia});
    }
    bits(r, {&h.mirrtext, &h.worldview});
    if (r12_14) (void)r.read_bit();  // WIREFRAME
    bits(r, {&h.tilemode, &h.plimcheck, &h.visretain});
    if (r12_14) h.delobj = r.read_bit();
    bits(r, {&h.dispsilh, &h.pellipse});
    h.proxygraphics = r.read_bit_short();
    if (r12_14) h.dragmode = r.read_bit_short();
    shorts(r, {&h.treedepth, &h.lunits, &h.luprec, &h.aunits, &h.auprec});
    if (r12_14) h.osmode = r.read_bit_short();
    h.attmode = r.read_bit_short();
    if (r12_14) h.coords = r.read_bit_short();
    h.pdmode = r.read_bit_short();
    if (r12_14) h.pickstyle = r.read_bit_short();
    if (r18)
        for (int i = 0; i < 3; ++i) (void)r.read_bit_long();
    shorts(r, {&h.useri1, &h.useri2, &h.useri3, &h.useri4, &h.useri5, &h.splinesegs, &h.surfu, &h.surfv, &h.surftype,
               &h.surftab1, &h.surftab2, &h.splinetype, &h.shadedge, &h.shadedif});
    (void)r.read_bit_short();  // UNITMODE
    shorts(r, {&h.maxactvp, &h.isolines, &h.cmljust, &h.textqlty});
    doubles(r, {&h.ltscale, &h.textsize, &h.tracewid, &h.sketchinc, &h.filletrad, &h.thickness, &h.angbase, &h.pdsize,
                &h.plinewid, &h.userr1, &h.userr2, &h.userr3, &h.userr4, &h.userr5, &h.chamfera, &h.chamferb,
                &h.chamferc, &h.chamferd, &h.facetres, &h.cmlscale, &h.celtscale});
    h.menu = r.read_text();
    h.tdcreate = h.tducreate = read_date(r);
    h.tdupdate = h.tduupdate = read_date(r);
    if (r18)
        for (int i = 0; i < 3; ++i) (void)r.read_bit_long();
    h.tdindwg = read_date(r);
    h.tdusrtimer = read_date(r);
    h.cecolor = r.read_cm_color();
    h.handle_seed = handle(r.read_main_handle());
    handles(r, {&h.current_layer_handle, &h.current_text_style_handle, &h.current_line_type_handle});
    if (r21) h.current_material_handle = handle(r.read_handle());
    handles(r, {&h.current_dim_style_handle, &h.current_mline_style_handle});
    if (r15) h.psvpscale = r.read_bit_double();

    // Paper space.
    points(r, {&h.pinsbase, &h.pextmin, &h.pextmax});
    points2(r, {&h.plimmin, &h.plimmax});
    h.pelevation = r.read_bit_double();
    points(r, {&h.pucsorg, &h.pucsxdir, &h.pucsydir});
    (void)r.read_handle();  // PUCSNAME
    if (r15) {
        h.pucsorthoref = handle(r.read_handle());
        h.pucsorthoview = r.read_bit_short();
        (void)r.read_handle();  // PUCSBASE
        for (int i = 0; i < 6; ++i) (void)r.read_3bit_double();
    }

    // Model space.
    points(r, {&h.insbase, &h.extmin, &h.extmax});
    points2(r, {&h.limmin, &h.limmax});
    h.elevation = r.read_bit_double();
    points(r, {&h.ucsorg, &h.ucsxdir, &h.ucsydir});
    (void)r.read_handle();  // UCSNAME
    if (r15) {
        h.ucsorthoref = handle(r.read_handle());
        h.ucsorthoview = r.read_bit_short();
        (void)r.read_handle();  // UCSBASE
        for (int i = 0; i < 6; ++i) (void)r.read_3bit_double();
        texts(r, {&h.dimpost, &h.dimapost});
    }

    // Dimension variables.
    if (r12_14) {
        bits(r, {&h.dimtol, &h.dimlim, &h.dimtih, &h.dimtoh, &h.dimse1, &h.dimse2, &h.dimalt, &h.dimtofl, &h.dimsah,
                 &h.dimtix, &h.dimsoxd});
        bytes(r, {&h.dimaltd, &h.dimzin});
        bits(r, {&h.dimsd1, &h.dimsd2});
        bytes(r, {&h.dimtolj, &h.dimjust, &h.dimatfit});
        h.dimupt = r.read_bit();
        bytes(r, {&h.dimtzin, &h.dimaltz, &h.dimalttz, &h.dimtad});
        (void)r.read_bit_short();  // unit kind
        shorts(r, {&h.dimadec, &h.dimdec, &h.dimtdec, &h.dimaltu, &h.dimalttd});
        h.dim_text_style_handle = handle(r.read_handle());
    }
    doubles(r, {&h.dimscale, &h.dimasz, &h.dimexo, &h.dimdli, &h.dimexe, &h.dimrnd, &h.dimdle, &h.dimtp, &h.dimtm});
    if (r21) {
        doubles(r, {&h.dimfxl, &h.dimjogang});
        h.dimtfill = r.read_bit_short();
        h.dimtfillclr = r.read_cm_color();
    }
    if (r15) {
        bits(r, {&h.dimtol, &h.dimlim, &h.dimtih, &h.dimtoh, &h.dimse1, &h.dimse2});
        shorts(r, {&h.dimtad, &h.dimzin, &h.dimazin});
    }
    if (r21) h.dimarcsym = r.read_bit_short();
    doubles(r, {&h.dimtxt, &h.dimcen, &h.dimtsz, &h.dimaltf, &h.dimlfac, &h.dimtvp, &h.dimtfac, &h.dimgap});
    if (r12_14) {
        texts(r, {&h.dimpost, &h.dimapost, &h.dimblk, &h.dimblk1, &h.dimblk2});
        colors(r, {&h.dimclrd, &h.dimclre, &h.dimclrt});
    }
    if (r15) {
        h.dimaltrnd = r.read_bit_double();
        h.dimalt = r.read_bit();
        h.dimaltd = r.read_bit_short();
        bits(r, {&h.dimtofl, &h.dimsah, &h.dimtix, &h.dimsoxd});
        colors(r, {&h.dimclrd, &h.dimclre, &h.dimclrt});
        shorts(r, {&h.dimadec, &h.dimdec, &h.dimtdec, &h.dimaltu, &h.dimalttd, &h.dimaunit, &h.dimfrac, &h.dimlunit});
        h.dimdsep = static_cast<std::uint8_t>(r.read_bit_short() & 0xFF);
        shorts(r, {&h.dimtmove, &h.dimjust});
        bits(r, {&h.dimsd1, &h.dimsd2});
        shorts(r, {&h.dimtolj, &h.dimtzin, &h.dimaltz, &h.dimalttz});
        h.dimupt = r.read_bit();
        h.dimatfit = r.read_bit_short();
    }
    if (r21) h.dimfxlon = r.read_bit();
    if (r24) {
        (void)r.read_bit();  // text direction
        (void)r.read_bit_double();
        (void)r.read_text();
        (void)r.read_bit_double();
        (void)r.read_text();
    }
    if (r15) {
        handles(r, {&h.dim_text_style_handle, &h.dimldrblk_handle, &h.dimblk_handle, &h.dimblk1_handle,
                    &h.dimblk2_handle});
    }
    if (r21) {
        handles(r, {&h.dim_line_type_handle, &h.dim_ext_line1_type_handle, &h.dim_ext_line2_type_handle});
    }
    if (r15) {
        shorts(r, {&h.dimlwd, &h.dimlwe});
    }

    // Control objects and dictionaries.
    handles(r, {&h.block_records_control, &h.layers_control, &h.text_styles_control, &h.line_types_control,
                &h.views_control, &h.ucss_control, &h.vports_control, &h.app_ids_control, &h.dim_styles_control});
    if (to15) h.vx_table_control = handle(r.read_handle());
    handles(r, {&h.acad_group_dictionary, &h.acad_mlinestyle_dictionary, &h.named_objects_dictionary});
    if (r15) {
        (void)r.read_bit_short();  // TSTACKALIGN
        (void)r.read_bit_short();  // TSTACKSIZE
        texts(r, {&h.hyperlinkbase, &h.stylesheet});
        handles(r, {&h.acad_layout_dictionary, &h.acad_plotsettings_dictionary, &h.acad_plotstylename_dictionary});
    }
    if (r18) {
        handles(r, {&h.acad_material_dictionary, &h.acad_color_dictionary});
    }
    if (r21) h.acad_visualstyle_dictionary = handle(r.read_handle());
    if (r27) (void)r.read_handle();
    if (r15) {
        read_flags(r.read_bit_long(), h);
        shorts(r, {&h.insunits, &h.cepsntype});
        if (h.cepsntype == 3) (void)r.read_handle();  // current plot style
        texts(r, {&h.fingerprintguid, &h.versionguid});
    }
    if (r18) {
        bytes(r, {&h.sortents, &h.indexctl, &h.hidetext, &h.xclipframe, &h.dimassoc, &h.halogap});
        shorts(r, {&h.obscolor, &h.intersectioncolor});
        bytes(r, {&h.obsltype, &h.intersectiondisplay});
        h.projectname = r.read_text();
    }
    handles(r, {&h.paper_space_block_record, &h.model_space_block_record, &h.bylayer_line_type, &h.byblock_line_type,
                &h.continuous_line_type});
    if (v == V::AC1012) return;

    if (r21) {
        h.cameradisplay = r.read_bit();
        (void)r.read_bit_long();
        (void)r.read_bit_long();
        (void)r.read_bit_double();
        doubles(r, {&h.stepspersec, &h.stepsize, &h.v3ddwfprec, &h.lenslength, &h.cameraheight});
        h.solidhist = r.read_byte() != 0;
        const std::uint8_t showhist = r.read_byte();
        h.showhist = showhist > 1 ? 2 : showhist;
        doubles(r, {&h.psolwidth, &h.psolheight, &h.loftang1, &h.loftang2, &h.loftmag1, &h.loftmag2});
        h.loftparam = r.read_bit_short();
        h.loftnormals = r.read_byte();
        doubles(r, {&h.latitude, &h.longitude, &h.northdirection});
        h.timezone = r.read_bit_long();
        h.lightglyphdisplay = r.read_byte() != 0;
        h.tilemodelightsynch = r.read_byte() != 0;
        bytes(r, {&h.dwfframe, &h.dgnframe});
        h.realworldscale = r.read_bit();
        h.interferecolor = r.read_cm_color();
        for (int i = 0; i < 3; ++i) (void)r.read_handle();
        (void)r.read_byte();  // CSHADOW
        h.shadowplanelocation = r.read_bit_double();
    }
    if (v == V::AC1014) {
        // Older writers leave some or all of the four shorts out.
        for (int i = 0; i < 4; ++i)
            if (!r.try_read_bit_short()) return;
        return;
    }
    for (int i = 0; i < 4; ++i) (void)r.read_bit_short();
    if (v == V::AC1015) return;
    (void)r.read_bit_long();
    (void)r.read_bit_long();
    (void)r.read_bit();
}

DxfResult<HeaderVariables> read_header_with_encoding(std::span<const std::byte> section, DxfVersion version,
                                                     std::uint8_t maintenance_version,
                                                     std::optional<io::dxf::LegacyEncoding> encoding) {
    if (section.size() <= 35) return std::unexpected(DxfError::parse("Header section too short"));
    if (!starts_with_sentinel(section, kHeaderStartSentinel))
        return std::unexpected(DxfError::invalid_sentinel("Header section start sentinel mismatch"));
    const std::uint32_t size = section_size_field(section);
    if (size & 0x80000000u) return std::unexpected(DxfError::parse("Header section has a negative size"));
    const std::size_t offset = section_data_offset(version, maintenance_version);
    if (std::uint64_t{offset} + size > section.size())
        return std::unexpected(DxfError::parse(fmt::format(
            "Header section extends past input: offset={}, size={}, data_len={}", offset, size, section.size())));
    auto data = std::make_shared<const std::vector<std::byte>>(section.begin() + static_cast<std::ptrdiff_t>(offset),
                                                               section.begin() +
                                                                   static_cast<std::ptrdiff_t>(offset + size));
    auto reader = SectionReader::with_encoding(std::move(data), version, std::move(encoding));
    if (!reader) return std::unexpected(reader.error());
    HeaderVariables header;
    read_header_fields(*reader, version, header);
    if (auto ok = reader->check_error(); !ok) return std::unexpected(ok.error());
    return header;
}

}  // namespace plotwerk::io::dwg::dwg_stream_readers::header_reader
