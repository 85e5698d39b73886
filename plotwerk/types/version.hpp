#pragma once
// DxfVersion: the drawing file versions, ordered (code compares them).

#include <cstdint>
#include <optional>
#include <string_view>

namespace plotwerk {

enum class DxfVersion : std::uint8_t {
    Unknown = 0,
    AC1009 = 1,
    AC1012 = 2,
    AC1014 = 3,
    AC1015 = 4,
    AC1018 = 5,
    AC1021 = 6,
    AC1024 = 7,
    AC1027 = 8,
    AC1032 = 9,
};

// The version of a six-byte code "AC10xx" (or "AD10xx"); nothing for any
// other text, lower case or other lengths included.
std::optional<DxfVersion> parse_dxf_version(std::string_view code) noexcept;
// The version's name: "Unknown", "AC1009" ... "AC1032".
std::string_view dxf_version_name(DxfVersion v) noexcept;

}  // namespace plotwerk
