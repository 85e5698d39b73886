#pragma once
// The dimension variables that a DIMSTYLE record and the drawing's style
// keep alike, as one list: the builder copies them from the record into the
// style, the writer from the style into the record it walks.

#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/tables.hpp"

namespace plotwerk::io::dwg::object_reader::tables {

// Calls f(record field, style field) for each variable kept alike.
template <typename F, typename Record, typename Style>
void same_dimstyle_fields(F&& f, Record& d, Style& t) {
    f(d.dimpost, t.dimpost), f(d.dimapost, t.dimapost);
    f(d.dimblk_name, t.dimblk), f(d.dimblk1_name, t.dimblk1), f(d.dimblk2_name, t.dimblk2);
    f(d.dimscale, t.dimscale), f(d.dimasz, t.dimasz), f(d.dimexo, t.dimexo), f(d.dimdli, t.dimdli);
    f(d.dimexe, t.dimexe), f(d.dimrnd, t.dimrnd), f(d.dimdle, t.dimdle), f(d.dimtp, t.dimtp),
        f(d.dimtm, t.dimtm);
    f(d.dimfxl, t.dimfxl), f(d.dimjogang, t.dimjogang), f(d.dimtxt, t.dimtxt), f(d.dimcen, t.dimcen);
    f(d.dimtsz, t.dimtsz), f(d.dimaltf, t.dimaltf), f(d.dimlfac, t.dimlfac), f(d.dimtvp, t.dimtvp);
    f(d.dimtfac, t.dimtfac), f(d.dimgap, t.dimgap), f(d.dimaltrnd, t.dimaltrnd), f(d.dimtfill, t.dimtfill);
    f(d.dimtol, t.dimtol), f(d.dimlim, t.dimlim), f(d.dimtih, t.dimtih), f(d.dimtoh, t.dimtoh);
    f(d.dimse1, t.dimse1), f(d.dimse2, t.dimse2), f(d.dimtad, t.dimtad), f(d.dimzin, t.dimzin);
    f(d.dimazin, t.dimazin), f(d.dimarcsym, t.dimarcsym), f(d.dimalt, t.dimalt), f(d.dimaltd, t.dimaltd);
    f(d.dimtofl, t.dimtofl), f(d.dimsah, t.dimsah), f(d.dimtix, t.dimtix), f(d.dimsoxd, t.dimsoxd);
    f(d.dimadec, t.dimadec), f(d.dimunit, t.dimunit), f(d.dimdec, t.dimdec), f(d.dimtdec, t.dimtdec);
    f(d.dimaltu, t.dimaltu), f(d.dimalttd, t.dimalttd), f(d.dimaunit, t.dimaunit), f(d.dimfrac, t.dimfrac);
    f(d.dimlunit, t.dimlunit), f(d.dimdsep, t.dimdsep), f(d.dimtmove, t.dimtmove), f(d.dimjust, t.dimjust);
    f(d.dimsd1, t.dimsd1), f(d.dimsd2, t.dimsd2), f(d.dimtolj, t.dimtolj), f(d.dimtzin, t.dimtzin);
    f(d.dimaltz, t.dimaltz), f(d.dimalttz, t.dimalttz), f(d.dimfit, t.dimfit), f(d.dimupt, t.dimupt);
    f(d.dimatfit, t.dimatfit), f(d.dimlwd, t.dimlwd), f(d.dimlwe, t.dimlwe), f(d.dimfxlon, t.dimfxlon);
    f(d.dimtxtdirection, t.dimtxtdirection);
    f(d.dimmzf, t.dimmzf), f(d.dimmzs, t.dimmzs), f(d.dimaltmzf, t.dimaltmzf), f(d.dimaltmzs, t.dimaltmzs);
    f(d.dimldrblk, t.dimldrblk_handle), f(d.dimblk, t.dimblk_handle), f(d.dimblk1, t.dimblk1_handle);
    f(d.dimblk2, t.dimblk2_handle);
}

}  // namespace plotwerk::io::dwg::object_reader::tables
