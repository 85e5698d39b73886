/*
 * Describes DimStyle's DXF group codes as a constant table, each row tying a code to a value kind,
 * a member pointer and the conditions for writing it. Code that walks fields() and asks is_written
 * about each row gets what to write for a version, while find leads from a code that was read to
 * its row. A compile-time check ties each row's kind to the type of its member, so code that
 * switches on the kind can rely on the matching pointer type.
 */
#include "plotwerk/io/dxf/dimstyle_fields.hpp"

namespace plotwerk::io::dxf::dimstyle_fields {

namespace {

using D = DimStyle;
using K = Kind;
using V = DxfVersion;
// Stands in the since position of rows that set no lower version limit but still have to fill that
// slot to reach until or the condition after it.
constexpr V kAll = V::Unknown;

// Rows are positional: code, kind, member, first version, last version, condition. They are not
// sorted by code, as 287 follows 295, so a lookup cannot use binary search. Some settings change
// form between versions: the arrow block names 5 to 7 stop at AC1014, and the handles 342 to 344
// start at AC1015. Conditions compare exactly, so a dimfxl that differs from 1.0 at all is
// written.
constexpr Field kFields[] = {
    {3, K::Text, &D::dimpost, kAll, V::AC1032, [](const D& d) { return d.dimpost != "<>"; }},
    {4, K::Text, &D::dimapost},
    {5, K::Text, &D::dimblk, kAll, V::AC1014},
    {6, K::Text, &D::dimblk1, kAll, V::AC1014},
    {7, K::Text, &D::dimblk2, kAll, V::AC1014},
    {40, K::Real, &D::dimscale},
    {41, K::Real, &D::dimasz},
    {42, K::Real, &D::dimexo},
    {43, K::Real, &D::dimdli},
    {44, K::Real, &D::dimexe},
    {45, K::Real, &D::dimrnd},
    {46, K::Real, &D::dimdle},
    {47, K::Real, &D::dimtp},
    {48, K::Real, &D::dimtm},
    {49, K::Real, &D::dimfxl, kAll, V::AC1032, [](const D& d) { return d.dimfxl != 1.0; }},
    {50, K::Angle, &D::dimjogang, kAll, V::AC1032, [](const D& d) { return d.dimjogang != 0.7853981633974483; }},
    {140, K::Real, &D::dimtxt},
    {141, K::Real, &D::dimcen},
    {142, K::Real, &D::dimtsz},
    {143, K::Real, &D::dimaltf},
    {144, K::Real, &D::dimlfac},
    {145, K::Real, &D::dimtvp},
    {146, K::Real, &D::dimtfac},
    {147, K::Real, &D::dimgap},
    {148, K::Real, &D::dimaltrnd, kAll, V::AC1032, [](const D& d) { return d.dimaltrnd != 0; }},
    // The fill and its colour, written together for a filled style; the
    // reader takes a 70 after the record's flags as the colour.
    {69, K::Short, &D::dimtfill, V::AC1021, V::AC1032, [](const D& d) { return d.dimtfill != 0; }},
    {70, K::Color, &D::dimtfillclr, V::AC1021, V::AC1032, [](const D& d) { return d.dimtfill != 0; }},
    {71, K::Switch, &D::dimtol},
    {72, K::Switch, &D::dimlim},
    {73, K::Switch, &D::dimtih},
    {74, K::Switch, &D::dimtoh},
    {75, K::Switch, &D::dimse1},
    {76, K::Switch, &D::dimse2},
    {77, K::Short, &D::dimtad},
    {78, K::Short, &D::dimzin},
    {79, K::Short, &D::dimazin},
    {90, K::Long, &D::dimarcsym, kAll, V::AC1032, [](const D& d) { return d.dimarcsym != 0; }},
    {170, K::Switch, &D::dimalt},
    {171, K::Short, &D::dimaltd},
    {172, K::Switch, &D::dimtofl},
    {173, K::Switch, &D::dimsah},
    {174, K::Switch, &D::dimtix},
    {175, K::Switch, &D::dimsoxd},
    {176, K::Color, &D::dimclrd},
    {177, K::Color, &D::dimclre},
    {178, K::Color, &D::dimclrt},
    {179, K::Short, &D::dimadec},
    {270, K::Short, &D::dimunit, kAll, V::AC1014},
    {271, K::Short, &D::dimdec},
    {272, K::Short, &D::dimtdec},
    {273, K::Short, &D::dimaltu},
    {274, K::Short, &D::dimalttd},
    {275, K::Short, &D::dimaunit},
    {276, K::Short, &D::dimfrac},
    {277, K::Short, &D::dimlunit},
    {278, K::Short, &D::dimdsep},
    {279, K::Short, &D::dimtmove},
    {280, K::Short, &D::dimjust},
    {281, K::Switch, &D::dimsd1},
    {282, K::Switch, &D::dimsd2},
    {283, K::Short, &D::dimtolj},
    {284, K::Short, &D::dimtzin},
    {285, K::Short, &D::dimaltz},
    {286, K::Short, &D::dimalttz},
    {288, K::Switch, &D::dimupt},
    {289, K::Short, &D::dimatfit, V::AC1015},
    {290, K::OnFlag, &D::dimfxlon, V::AC1021},
    {295, K::OnFlag, &D::dimtxtdirection, V::AC1024},
    {287, K::Short, &D::dimfit, kAll, V::AC1014},
    {340, K::Handle, &D::dimtxsty_handle},
    {341, K::Handle, &D::dimldrblk_handle, V::AC1015},
    {342, K::Handle, &D::dimblk_handle, V::AC1015},
    {343, K::Handle, &D::dimblk1_handle, V::AC1015},
    {344, K::Handle, &D::dimblk2_handle, V::AC1015},
    {345, K::Handle, &D::dimltype_handle, V::AC1021},
    {346, K::Handle, &D::dimltex1_handle, V::AC1021},
    {347, K::Handle, &D::dimltex2_handle, V::AC1021},
    {371, K::Short, &D::dimlwd, V::AC1015},
    {372, K::Short, &D::dimlwe, V::AC1015},
    // Read only: the text direction's older code.
    {294, K::OnFlag, &D::dimtxtdirection, kNotWritten},
};

// Tests for a pointer to a DimStyle member of type T, not for a T itself.
template <typename T>
constexpr bool holds(const Member& m) {
    return std::holds_alternative<T DimStyle::*>(m);
}

// Pairs each kind with the member type it is stored in. Several kinds share a type and differ just
// in the kind, so a Switch put where an OnFlag belongs still passes.
constexpr bool member_fits(const Field& f) {
    switch (f.kind) {
    case K::Text: return holds<std::string>(f.member);
    case K::Real:
    case K::Angle: return holds<double>(f.member);
    case K::Short:
    // Long also sits in a 16-bit member, as dimarcsym does under code 90.
    case K::Long: return holds<std::int16_t>(f.member);
    case K::Switch:
    case K::OnFlag: return holds<bool>(f.member);
    case K::Color: return holds<Color>(f.member);
    case K::Handle: return holds<std::optional<plotwerk::Handle>>(f.member);
    }
    // Reached by a kind without a case above, so a row using a newly added kind stops the build
    // until it is given one here.
    return false;
}

constexpr bool all_fit() {
    for (const Field& f : kFields)
        if (!member_fits(f)) return false;
    return true;
}
// A row such as code 40 marked Switch would fail here, because dimscale is a double and Switch
// needs a bool.
static_assert(all_fit());

}  // namespace

// The span covers the constant table in row order and stays valid for the whole run.
std::span<const Field> fields() noexcept { return kFields; }

const Field* find(std::int32_t code) noexcept {
    // The row for 70 is thus reached through fields() alone, and a reader has to tell the two uses
    // apart itself.
    if (code == 70) return nullptr;  // the record's flags first, then the fill colour
    // The first match wins, so a second row with the same code would never be found.
    for (const Field& f : kFields)
        if (f.code == code) return &f;
    return nullptr;
}

// Both version limits are inclusive, and a row without a condition depends on the version alone.
// With dimtfill at 1, codes 69 and 70 are written for AC1021 but not for AC1015; with dimtfill at
// 0, neither is written, whatever the colour. The condition has to be tested for presence before
// it is called.
bool is_written(const Field& f, DxfVersion version, const DimStyle& d) noexcept {
    return version >= f.since && version <= f.until && (!f.written_if || f.written_if(d));
}

}  // namespace plotwerk::io::dxf::dimstyle_fields
