// The DIMSTYLE record: the R13/R14 layout of bits, raw bytes and arrow
// block names, and the layout from AC1015 on with bit shorts, arrow block
// handles and the fields that AC1021 and AC1024 append.

#include <initializer_list>

#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"

namespace plotwerk::io::dwg::object_reader::tables {
namespace {

void bits(DwgBitReader& m, std::initializer_list<bool*> out) {
    for (bool* b : out) *b = m.read_bit();
}
void shorts(DwgBitReader& m, std::initializer_list<std::int16_t*> out) {
    for (std::int16_t* v : out) *v = m.read_bit_short();
}
void raw_bytes(DwgBitReader& m, std::initializer_list<std::int16_t*> out) {
    for (std::int16_t* v : out) *v = m.read_byte();
}
void doubles(DwgBitReader& m, std::initializer_list<double*> out) {
    for (double* v : out) *v = m.read_bit_double();
}
void colors(DwgMergedReader& r, std::initializer_list<Color*> out) {
    for (Color* c : out) *c = r.read_cm_color_with_names().color;
}

void read_r13_layout(DwgMergedReader& r, DimStyleData& d) {
    DwgBitReader& m = r.main();
    bits(m, {&d.dimtol, &d.dimlim, &d.dimtih, &d.dimtoh, &d.dimse1, &d.dimse2, &d.dimalt, &d.dimtofl, &d.dimsah,
             &d.dimtix, &d.dimsoxd});
    raw_bytes(m, {&d.dimaltd, &d.dimzin});
    bits(m, {&d.dimsd1, &d.dimsd2});
    raw_bytes(m, {&d.dimtolj, &d.dimjust, &d.dimfit});
    bits(m, {&d.dimupt});
    raw_bytes(m, {&d.dimtzin, &d.dimaltz, &d.dimalttz, &d.dimtad});
    shorts(m, {&d.dimunit, &d.dimaunit, &d.dimdec, &d.dimtdec, &d.dimaltu, &d.dimalttd});
    doubles(m, {&d.dimscale, &d.dimasz, &d.dimexo, &d.dimdli, &d.dimexe, &d.dimrnd, &d.dimdle, &d.dimtp, &d.dimtm,
                &d.dimtxt, &d.dimcen, &d.dimtsz, &d.dimaltf, &d.dimlfac, &d.dimtvp, &d.dimtfac, &d.dimgap});
    for (std::string* t : {&d.dimpost, &d.dimapost, &d.dimblk_name, &d.dimblk1_name, &d.dimblk2_name})
        *t = read_record_text(r);
    colors(r, {&d.dimclrd, &d.dimclre, &d.dimclrt});
}

void read_r2000_layout(DwgMergedReader& r, DwgVersion dwg, DimStyleData& d) {
    DwgBitReader& m = r.main();
    d.dimpost = read_record_text(r);
    d.dimapost = read_record_text(r);
    doubles(m, {&d.dimscale, &d.dimasz, &d.dimexo, &d.dimdli, &d.dimexe, &d.dimrnd, &d.dimdle, &d.dimtp, &d.dimtm});
    if (dwg >= DwgVersion::AC21) {
        doubles(m, {&d.dimfxl, &d.dimjogang});
        shorts(m, {&d.dimtfill});
        colors(r, {&d.dimtfillclr});
    }
    bits(m, {&d.dimtol, &d.dimlim, &d.dimtih, &d.dimtoh, &d.dimse1, &d.dimse2});
    shorts(m, {&d.dimtad, &d.dimzin, &d.dimazin});
    if (dwg >= DwgVersion::AC21) shorts(m, {&d.dimarcsym});
    doubles(m, {&d.dimtxt, &d.dimcen, &d.dimtsz, &d.dimaltf, &d.dimlfac, &d.dimtvp, &d.dimtfac, &d.dimgap,
                &d.dimaltrnd});
    bits(m, {&d.dimalt});
    shorts(m, {&d.dimaltd});
    bits(m, {&d.dimtofl, &d.dimsah, &d.dimtix, &d.dimsoxd});
    colors(r, {&d.dimclrd, &d.dimclre, &d.dimclrt});
    shorts(m, {&d.dimadec, &d.dimdec, &d.dimtdec, &d.dimaltu, &d.dimalttd, &d.dimaunit, &d.dimfrac, &d.dimlunit,
               &d.dimdsep, &d.dimtmove, &d.dimjust});
    bits(m, {&d.dimsd1, &d.dimsd2});
    shorts(m, {&d.dimtolj, &d.dimtzin, &d.dimaltz, &d.dimalttz});
    bits(m, {&d.dimupt});
    shorts(m, {&d.dimatfit});
    if (dwg >= DwgVersion::AC21) bits(m, {&d.dimfxlon});
    if (dwg >= DwgVersion::AC24) {
        bits(m, {&d.dimtxtdirection});
        d.dimaltmzf = m.read_bit_double();
        d.dimaltmzs = read_record_text(r);
        d.dimmzf = m.read_bit_double();
        d.dimmzs = read_record_text(r);
    }
    shorts(m, {&d.dimlwd, &d.dimlwe});
}

}  // namespace

DimStyleData read_dimstyle(DwgMergedReader& r, DwgVersion dwg) {
    DimStyleData d;
    d.name = read_record_text(r);
    const std::uint32_t x = read_xref_table_flags(r, dwg);
    d.referenced = (x & kXrefReferenced) != 0;
    d.xref_resolved = (x & kXrefResolved) != 0;
    d.xref_dependent = (x & kXrefDependent) != 0;
    if (dwg <= DwgVersion::AC12)
        read_r13_layout(r, d);
    else
        read_r2000_layout(r, dwg, d);
    (void)r.main().read_bit();
    d.xref_block = Handle(r.read_handle());
    d.dimtxsty = Handle(r.read_handle());
    if (dwg >= DwgVersion::AC15)
        for (std::optional<Handle>* h : {&d.dimldrblk, &d.dimblk, &d.dimblk1, &d.dimblk2}) *h = Handle(r.read_handle());
    if (dwg >= DwgVersion::AC21)
        for (Handle* h : {&d.dimltype, &d.dimltex1, &d.dimltex2}) *h = Handle(r.read_handle());
    return d;
}

}  // namespace plotwerk::io::dwg::object_reader::tables
