/*
 * Turns version strings and DXF versions into the DwgVersion that the DWG code branches on, and
 * gives each a name for debugging. Several file versions share one value, so the mapping cannot be
 * reversed: AC1024, AC1027 and AC1032 all become AC24. Input that is not recognised gives Unknown,
 * not an error.
 */
#include "plotwerk/io/dwg/dwg_version.hpp"

namespace plotwerk::io::dwg {

DwgVersion dwg_version_from_string(std::string_view text) noexcept {
    // With exactly six characters both substr calls stay in range, so neither can throw out of
    // this noexcept function. "AC1018" splits into "AC10" and "18".
    if (text.size() != 6) return DwgVersion::Unknown;
    const auto prefix = text.substr(0, 4);
    if (prefix != "AC10" && prefix != "AD10") return DwgVersion::Unknown;
    const auto digits = text.substr(4);
    if (digits == "09") return DwgVersion::AC9;
    if (digits == "12" || digits == "14") return DwgVersion::AC12;
    if (digits == "15") return DwgVersion::AC15;
    if (digits == "18") return DwgVersion::AC18;
    if (digits == "21") return DwgVersion::AC21;
    if (digits == "24" || digits == "27" || digits == "32") return DwgVersion::AC24;
    return DwgVersion::Unknown;
}

DwgVersion dwg_version_from_dxf(DxfVersion v) noexcept {
    switch (v) {
    case DxfVersion::AC1009: return DwgVersion::AC9;
    case DxfVersion::AC1012:
    case DxfVersion::AC1014: return DwgVersion::AC12;
    case DxfVersion::AC1015: return DwgVersion::AC15;
    case DxfVersion::AC1018: return DwgVersion::AC18;
    case DxfVersion::AC1021: return DwgVersion::AC21;
    case DxfVersion::AC1024:
    case DxfVersion::AC1027:
    case DxfVersion::AC1032: return DwgVersion::AC24;
    // Leaves the switch and shares the final return with any value that has no case.
    case DxfVersion::Unknown: break;
    }
    return DwgVersion::Unknown;
}

std::string_view dwg_version_debug_name(DwgVersion v) noexcept {
    switch (v) {
    case DwgVersion::AC9: return "AC9";
    case DwgVersion::AC12: return "AC12";
    case DwgVersion::AC15: return "AC15";
    case DwgVersion::AC18: return "AC18";
    case DwgVersion::AC21: return "AC21";
    case DwgVersion::AC24: return "AC24";
    case DwgVersion::Unknown: break;
    }
    return "Unknown";
}

}  // namespace plotwerk::io::dwg
