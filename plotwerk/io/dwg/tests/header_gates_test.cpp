// The DXF header table and the DWG header walk each state at which
// versions a variable is carried. Version by version, a variable the DXF
// writes is one the DWG header of that version holds, and the other way
// round, except for the differences real files show, which are listed.
// The DWG walk is run twice over a fresh header, reading every value as
// all zero bits and as all one bits: the variables it holds are those that
// come out different. A DXF row of a current record's name is held by the
// DWG when its name or its handle is.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "plotwerk/current_records.hpp"
#include "plotwerk/io/dwg/header_walk.hpp"
#include "plotwerk/io/dxf/header_fields.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace hf = dxf::header_fields;

// The reading direction of the walk with every value read as one fill.
struct FillDirection {
    static constexpr bool kReads = true;
    bool ones;

    template <typename C, typename V>
    void io(C, V& v) {
        if constexpr (std::is_same_v<V, bool>) v = ones;
        else if constexpr (std::is_integral_v<V>) v = ones ? static_cast<V>(~V{0}) : V{0};
        else if constexpr (std::is_same_v<V, double>) v = ones ? 1.0 : 0.0;
        else if constexpr (std::is_same_v<V, std::string>) v = ones ? "x" : "";
        else if constexpr (std::is_same_v<V, Handle>) v = Handle(ones ? 1 : 0);
        else if constexpr (std::is_same_v<V, Color>) v = ones ? Color::index(1) : Color::by_layer();
        else if constexpr (std::is_same_v<V, Vector2>) v = ones ? Vector2{1, 1} : Vector2{};
        else if constexpr (std::is_same_v<V, Vector3>) v = ones ? Vector3{1, 1, 1} : Vector3{};
        else static_assert(!sizeof(V), "a value code the walk does not use");
    }
    bool trailing_short(std::int16_t, bool) { return true; }
};

HeaderVariables filled(DxfVersion v, bool ones) {
    HeaderVariables h;
    FillDirection d{ones};
    header_walk::walk(d, h, v);
    return h;
}

template <typename P>
inline constexpr bool kHeaderMember = false;
template <typename T>
inline constexpr bool kHeaderMember<T HeaderVariables::*> = true;

bool header_member(const hf::Member& m) {
    return std::visit([](auto p) { return kHeaderMember<decltype(p)>; }, m);
}

// Whether the two headers differ in the header field a member names.
bool differs(const hf::Member& m, const HeaderVariables& a, const HeaderVariables& b) {
    return std::visit(
        [&](auto p) {
            if constexpr (kHeaderMember<decltype(p)>) return !(a.*p == b.*p);
            else return false;
        },
        m);
}

// Whether the DWG walk of a version holds the variable of a row: its
// member, or for a current record's name the record's handle.
bool held_by_dwg(const hf::Field& f, const HeaderVariables& zeros, const HeaderVariables& ones) {
    if (differs(f.member, zeros, ones)) return true;
    if (const auto* name = std::get_if<std::string HeaderVariables::*>(&f.member))
        for (const CurrentRecord& r : current_records::all())
            if (r.name == *name && !(zeros.*r.handle == ones.*r.handle)) return true;
    return false;
}

// One variable at one version, held by one of the two formats only.
struct Difference {
    std::string name;
    DxfVersion version;
    bool in_dxf;  // written to DXF, not held by the DWG header; else the other way
    friend auto operator<=>(const Difference&, const Difference&) = default;
};

constexpr DxfVersion kVersions[] = {DxfVersion::AC1012, DxfVersion::AC1014, DxfVersion::AC1015,
                                    DxfVersion::AC1018, DxfVersion::AC1021, DxfVersion::AC1024,
                                    DxfVersion::AC1027, DxfVersion::AC1032};

// The differences real files show: a variable the DXF writes from a
// version on, or up to one, while the DWG header holds it at other
// versions too (or not at all).
struct Exception {
    std::string_view name;
    DxfVersion from, to;  // the versions of the difference
    bool in_dxf;
    std::string_view why;
};

constexpr Exception kExceptions[] = {
    // Kept outside the DWG header: in the drawing's dictionaries or its
    // own settings.
    {"$MEASUREMENT", DxfVersion::AC1012, DxfVersion::AC1032, true, "kept in the drawing's settings"},
    {"$CTABLESTYLE", DxfVersion::AC1012, DxfVersion::AC1032, true, "a variable of the named objects"},
    {"$CMLEADERSTYLE", DxfVersion::AC1012, DxfVersion::AC1032, true, "a variable of the named objects"},
    // Written to every DXF, held by the DWG header from R2000 on.
    {"$CELWEIGHT", DxfVersion::AC1012, DxfVersion::AC1014, true, "in the R2000 flags"},
    {"$LWDISPLAY", DxfVersion::AC1012, DxfVersion::AC1014, true, "in the R2000 flags"},
    {"$PSTYLEMODE", DxfVersion::AC1012, DxfVersion::AC1014, true, "in the R2000 flags"},
    {"$INSUNITS", DxfVersion::AC1012, DxfVersion::AC1014, true, "from R2000"},
    {"$DIMLUNIT", DxfVersion::AC1012, DxfVersion::AC1014, true, "from R2000"},
    {"$DIMAUNIT", DxfVersion::AC1012, DxfVersion::AC1014, true, "from R2000"},
    {"$DIMFRAC", DxfVersion::AC1012, DxfVersion::AC1014, true, "from R2000"},
    {"$DIMTMOVE", DxfVersion::AC1012, DxfVersion::AC1014, true, "from R2000"},
    {"$DIMDSEP", DxfVersion::AC1012, DxfVersion::AC1014, true, "from R2000"},
    {"$DIMLWD", DxfVersion::AC1012, DxfVersion::AC1014, true, "from R2000"},
    {"$DIMLWE", DxfVersion::AC1012, DxfVersion::AC1014, true, "from R2000"},
    {"$DIMLDRBLK", DxfVersion::AC1012, DxfVersion::AC1014, true, "from R2000"},
    // Held by every DWG header, written to DXF from a later version.
    {"$PROXYGRAPHICS", DxfVersion::AC1012, DxfVersion::AC1012, false, "R14 DXFs on"},
    {"$TDUCREATE", DxfVersion::AC1012, DxfVersion::AC1014, false, "the DWG's one date; R2000 DXFs on"},
    {"$TDUUPDATE", DxfVersion::AC1012, DxfVersion::AC1014, false, "the DWG's one date; R2000 DXFs on"},
    // Held from R2007 on, written by R2018 DXFs alone.
    {"$INTERFEREOBJVS", DxfVersion::AC1021, DxfVersion::AC1027, false, "R2018 DXFs alone"},
    {"$INTERFEREVPVS", DxfVersion::AC1021, DxfVersion::AC1027, false, "R2018 DXFs alone"},
};

TEST(HeaderGates, DxfVersionsAreThoseOfTheDwgHeader) {
    std::set<Difference> found;
    for (const DxfVersion v : kVersions) {
        const HeaderVariables zeros = filled(v, false), ones = filled(v, true);
        // A variable whose form depends on the version has a row for each.
        std::map<std::string_view, std::pair<bool, bool>> variables;  // written to DXF, held by DWG
        for (const hf::Field& f : hf::fields()) {
            // Read-only rows, and rows not of the header's own fields.
            if (f.since == hf::kNotWritten || !header_member(f.member)) continue;
            auto& [in_dxf, in_dwg] = variables[f.name];
            in_dxf = in_dxf || hf::written_at(f, v);
            in_dwg = in_dwg || held_by_dwg(f, zeros, ones);
        }
        for (const auto& [name, forms] : variables)
            if (forms.first != forms.second) found.insert({std::string(name), v, forms.first});
    }
    std::set<Difference> expected;
    for (const Exception& e : kExceptions)
        for (const DxfVersion v : kVersions)
            if (e.from <= v && v <= e.to) expected.insert({std::string(e.name), v, e.in_dxf});
    for (const Difference& d : found)
        if (!expected.contains(d))
            ADD_FAILURE() << d.name << " at " << dxf_version_name(d.version) << ": "
                          << (d.in_dxf ? "written to DXF, not in the DWG header" : "in the DWG header, not in DXF");
    for (const Difference& d : expected)
        if (!found.contains(d))
            ADD_FAILURE() << d.name << " at " << dxf_version_name(d.version) << ": the listed difference is gone";
}

}  // namespace
}  // namespace plotwerk::io::dwg
