// The dimension style record: the R13/R14 layout, and the R2000 layout
// with its R2007 and R2010 additions.

#include <algorithm>
#include <cmath>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/type_codes.hpp"

namespace plotwerk::io::dwg {

namespace tc = type_code;

namespace {

// The DXF defaults of the sub-unit factors the drawing does not keep.
constexpr double kSubUnitFactor = 100.0;

}  // namespace

// Spreads one record over parallel sequences: numbers and flags go to the main stream, strings to
// the text stream and references to the handle stream. Nothing is tagged, so a reader finds a
// field only by its place in its own stream, and a field moved, dropped or put under the wrong
// version test shifts those behind it. write_table_record_start must come first and
// register_object last, with the whole body between them.
void DwgObjectWriter::write_dimstyle(const DimStyle& d) {
    std::vector<EedBlock> extra;
    // An empty optional adds nothing, so extra stays empty for a style that yields no block.
    if (auto block = annotative_eed_block_for_handle(d.handle, d.annotative)) extra.push_back(std::move(*block));
    // The style keeps bits 16, 32 and 64 of its DXF flags: xref-dependent,
    // xref-resolved and referenced.
    write_table_record_start(tc::kDimStyle, d.handle, document->dim_styles.handle(), d.name, std::move(extra), d.flag64,
                             d.flag32, d.flag16);
    DwgBitWriter& m = merged.main();
    DwgBitWriter& t = merged.text_stream();
    auto bits = [&](std::initializer_list<bool> list) {
        for (bool b : list) m.write_bit(b);
    };
    // Braced lists refuse narrowing, so a field widened to int would stop compiling here instead
    // of silently losing its high bits.
    auto shorts = [&](std::initializer_list<std::int16_t> list) {
        for (std::int16_t v : list) m.write_bit_short(v);
    };
    auto doubles = [&](std::initializer_list<double> list) {
        for (double v : list) m.write_bit_double(v);
    };
    if (version <= DwgVersion::AC12) {
        bits({d.dimtol, d.dimlim, d.dimtih, d.dimtoh, d.dimse1, d.dimse2, d.dimalt, d.dimtofl, d.dimsah, d.dimtix,
              d.dimsoxd});
        // In this layout the small codes take whole bytes, while the later layout writes the same
        // fields as bit shorts. The cast keeps the low eight bits, so a value has to lie in 0 to
        // 255 to survive.
        m.write_byte(static_cast<std::uint8_t>(d.dimaltd));
        m.write_byte(static_cast<std::uint8_t>(d.dimzin));
        bits({d.dimsd1, d.dimsd2});
        m.write_byte(static_cast<std::uint8_t>(d.dimtolj));
        m.write_byte(static_cast<std::uint8_t>(d.dimjust));
        m.write_byte(static_cast<std::uint8_t>(d.dimfit));
        m.write_bit(d.dimupt);
        for (std::int16_t v : {d.dimtzin, d.dimaltz, d.dimalttz, d.dimtad}) m.write_byte(static_cast<std::uint8_t>(v));
        shorts({d.dimunit, d.dimaunit, d.dimdec, d.dimtdec, d.dimaltu, d.dimalttd});
        doubles({d.dimscale, d.dimasz, d.dimexo, d.dimdli, d.dimexe, d.dimrnd, d.dimdle, d.dimtp, d.dimtm, d.dimtxt,
                 d.dimcen, d.dimtsz, d.dimaltf, d.dimlfac, d.dimtvp, d.dimtfac, d.dimgap});
        // The arrow blocks are stored by name in this layout. From AC15 on they are stored as
        // handles instead, in the handle stream below.
        for (const std::string* s : {&d.dimpost, &d.dimapost, &d.dimblk, &d.dimblk1, &d.dimblk2})
            t.write_variable_text(*s);
        for (const Color* c : {&d.dimclrd, &d.dimclre, &d.dimclrt}) merged.write_cm_color(*c);
    } else {
        t.write_variable_text(d.dimpost);
        t.write_variable_text(d.dimapost);
        doubles({d.dimscale, d.dimasz, d.dimexo, d.dimdli, d.dimexe, d.dimrnd, d.dimdle, d.dimtp, d.dimtm});
        if (version >= DwgVersion::AC21) {
            m.write_bit_double(d.dimfxl);
            // Limits the angle to 0.0873 through 1.5708, so 0 is written as 0.0873 and 2.0 as
            // 1.5708. NaN is tested first because std::clamp needs a value that can be ordered; it
            // is written unchanged.
            const double jog = std::isnan(d.dimjogang) ? d.dimjogang : std::clamp(d.dimjogang, 0.0873, 1.5708);
            m.write_bit_double(jog);
            m.write_bit_short(d.dimtfill);
            merged.write_cm_color(d.dimtfillclr);
        }
        bits({d.dimtol, d.dimlim, d.dimtih, d.dimtoh, d.dimse1, d.dimse2});
        shorts({d.dimtad, d.dimzin, d.dimazin});
        if (version >= DwgVersion::AC21) m.write_bit_short(d.dimarcsym);
        doubles({d.dimtxt, d.dimcen, d.dimtsz, d.dimaltf, d.dimlfac, d.dimtvp, d.dimtfac, d.dimgap, d.dimaltrnd});
        m.write_bit(d.dimalt);
        m.write_bit_short(d.dimaltd);
        bits({d.dimtofl, d.dimsah, d.dimtix, d.dimsoxd});
        for (const Color* c : {&d.dimclrd, &d.dimclre, &d.dimclrt}) merged.write_cm_color(*c);
        shorts({d.dimadec, d.dimdec, d.dimtdec, d.dimaltu, d.dimalttd, d.dimaunit, d.dimfrac, d.dimlunit, d.dimdsep,
                d.dimtmove, d.dimjust});
        bits({d.dimsd1, d.dimsd2});
        shorts({d.dimtolj, d.dimtzin, d.dimaltz, d.dimalttz});
        m.write_bit(d.dimupt);
        m.write_bit_short(d.dimatfit);
        if (version >= DwgVersion::AC21) m.write_bit(d.dimfxlon);
        if (version >= DwgVersion::AC24) {
            m.write_bit(d.dimtxtdirection);
            // The style has no fields for these four values, but the AC24 form has a place for
            // each. Leaving out one of the doubles would make a reader take dimlwd and dimlwe from
            // the wrong bits.
            m.write_bit_double(kSubUnitFactor);
            t.write_variable_text("");
            m.write_bit_double(kSubUnitFactor);
            t.write_variable_text("");
        }
        shorts({d.dimlwd, d.dimlwe});
    }
    // Shared by both layouts: this bit follows the last style field whatever the version.
    m.write_bit(false);
    DwgBitWriter& h = merged.handles();
    // An absent handle is written as 0 rather than skipped, since handles are also found by
    // position. Code 5 marks a hard pointer.
    auto handle = [&](const std::optional<Handle>& x) { h.write_handle(5, x ? x->value : 0); };
    h.write_handle(5, 0);
    handle(d.dimtxsty_handle);
    if (version >= DwgVersion::AC15)
        for (const std::optional<Handle>* x : {&d.dimldrblk_handle, &d.dimblk_handle, &d.dimblk1_handle,
                                               &d.dimblk2_handle})
            handle(*x);
    if (version >= DwgVersion::AC21)
        for (const std::optional<Handle>* x : {&d.dimltype_handle, &d.dimltex1_handle, &d.dimltex2_handle}) handle(*x);
    (void)register_object(d.handle);
}

}  // namespace plotwerk::io::dwg
