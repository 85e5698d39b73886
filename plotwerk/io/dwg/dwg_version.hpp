#pragma once
// DwgVersion: the layout family of a drawing version, which the bit writers
// and the object codecs test.

#include <cstdint>
#include <string_view>

#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg {

enum class DwgVersion : std::uint8_t {
    AC9 = 0,   // AC1009
    AC12 = 1,  // AC1012, AC1014
    AC15 = 2,  // AC1015
    AC18 = 3,  // AC1018
    AC21 = 4,  // AC1021
    AC24 = 5,  // AC1024, AC1027, AC1032
    Unknown = 255,
};

// The family of a six-byte version text ("AC10xx" or "AD10xx"); Unknown for
// any other text or length.
DwgVersion dwg_version_from_string(std::string_view text) noexcept;
// The family of a drawing version; Unknown for DxfVersion::Unknown.
DwgVersion dwg_version_from_dxf(DxfVersion v) noexcept;
// "AC9", "AC12", "AC15", "AC18", "AC21", "AC24", or "Unknown".
std::string_view dwg_version_debug_name(DwgVersion v) noexcept;

}  // namespace plotwerk::io::dwg
