#pragma once
// The header variables that model space and paper space each have, as one
// list: per variable its name and member in each space. The DWG header
// walk and the DXF header table both read it, so that the two spaces are
// described once. A space's UCS records go by name here; their handles are
// those of the current records' rows of the names (current_records.hpp).

#include <array>
#include <string>
#include <string_view>

#include "plotwerk/header.hpp"

namespace plotwerk {

enum class HeaderSpace : bool { Model, Paper };

template <typename T>
struct SpaceVariable {
    std::string_view model_name, paper_name;  // the header variables
    T HeaderVariables::* model;
    T HeaderVariables::* paper;

    constexpr T HeaderVariables::* in(HeaderSpace s) const noexcept { return s == HeaderSpace::Model ? model : paper; }
    constexpr std::string_view name_in(HeaderSpace s) const noexcept {
        return s == HeaderSpace::Model ? model_name : paper_name;
    }
};

struct SpaceVariables {
    SpaceVariable<Vector3> insbase, extmin, extmax;
    SpaceVariable<Vector2> limmin, limmax;
    SpaceVariable<double> elevation;
    SpaceVariable<Vector3> ucsorg, ucsxdir, ucsydir;
    SpaceVariable<std::string> ucsname, ucsorthoref;
    SpaceVariable<std::int16_t> ucsorthoview;
    SpaceVariable<std::string> ucsbase;
    // The origins of the top, bottom, left, right, front and back views.
    std::array<SpaceVariable<Vector3>, 6> orthographic;
};

inline constexpr SpaceVariables kSpaceVariables = [] {
    using H = HeaderVariables;
    return SpaceVariables{
        .insbase = {"$INSBASE", "$PINSBASE", &H::insbase, &H::pinsbase},
        .extmin = {"$EXTMIN", "$PEXTMIN", &H::extmin, &H::pextmin},
        .extmax = {"$EXTMAX", "$PEXTMAX", &H::extmax, &H::pextmax},
        .limmin = {"$LIMMIN", "$PLIMMIN", &H::limmin, &H::plimmin},
        .limmax = {"$LIMMAX", "$PLIMMAX", &H::limmax, &H::plimmax},
        .elevation = {"$ELEVATION", "$PELEVATION", &H::elevation, &H::pelevation},
        .ucsorg = {"$UCSORG", "$PUCSORG", &H::ucsorg, &H::pucsorg},
        .ucsxdir = {"$UCSXDIR", "$PUCSXDIR", &H::ucsxdir, &H::pucsxdir},
        .ucsydir = {"$UCSYDIR", "$PUCSYDIR", &H::ucsydir, &H::pucsydir},
        .ucsname = {"$UCSNAME", "$PUCSNAME", &H::ucsname, &H::pucsname},
        .ucsorthoref = {"$UCSORTHOREF", "$PUCSORTHOREF", &H::ucsorthoref, &H::pucsorthoref},
        .ucsorthoview = {"$UCSORTHOVIEW", "$PUCSORTHOVIEW", &H::ucsorthoview, &H::pucsorthoview},
        .ucsbase = {"$UCSBASE", "$PUCSBASE", &H::ucsbase, &H::pucsbase},
        .orthographic = {{
            {"$UCSORGTOP", "$PUCSORGTOP", &H::ucsorgtop, &H::pucsorgtop},
            {"$UCSORGBOTTOM", "$PUCSORGBOTTOM", &H::ucsorgbottom, &H::pucsorgbottom},
            {"$UCSORGLEFT", "$PUCSORGLEFT", &H::ucsorgleft, &H::pucsorgleft},
            {"$UCSORGRIGHT", "$PUCSORGRIGHT", &H::ucsorgright, &H::pucsorgright},
            {"$UCSORGFRONT", "$PUCSORGFRONT", &H::ucsorgfront, &H::pucsorgfront},
            {"$UCSORGBACK", "$PUCSORGBACK", &H::ucsorgback, &H::pucsorgback},
        }},
    };
}();

}  // namespace plotwerk
