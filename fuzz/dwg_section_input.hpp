#pragma once
// The input of the DWG section fuzz targets: a version byte (the drawing
// version, AC1012 to AC1032, and in its high bit whether texts are read in
// windows-1252 rather than with no code page), a maintenance version byte,
// then the section's bytes. fuzz/seeds/make_seeds.cpp writes the sections
// of the corpus drawings in this form.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "plotwerk/code_page.hpp"
#include "plotwerk/types/version.hpp"

namespace fuzz_dwg {

struct SectionInput {
    plotwerk::DxfVersion version = plotwerk::DxfVersion::AC1018;
    std::uint8_t maintenance = 0;
    std::optional<plotwerk::LegacyEncoding> encoding;
    std::span<const std::byte> section;
};

inline constexpr plotwerk::DxfVersion kVersions[] = {
    plotwerk::DxfVersion::AC1012, plotwerk::DxfVersion::AC1014, plotwerk::DxfVersion::AC1015, plotwerk::DxfVersion::AC1018,
    plotwerk::DxfVersion::AC1021, plotwerk::DxfVersion::AC1024, plotwerk::DxfVersion::AC1027, plotwerk::DxfVersion::AC1032,
};

inline std::uint8_t version_byte(plotwerk::DxfVersion v) {
    for (std::size_t i = 0; i < std::size(kVersions); ++i)
        if (kVersions[i] == v) return static_cast<std::uint8_t>(i);
    return 3;
}

inline std::optional<SectionInput> section_input(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return std::nullopt;
    SectionInput in;
    in.version = kVersions[(data[0] & 0x7F) % std::size(kVersions)];
    if (data[0] & 0x80) in.encoding = plotwerk::LegacyEncoding::converter("windows-1252");
    in.maintenance = data[1];
    in.section = std::span(reinterpret_cast<const std::byte*>(data + 2), size - 2);
    return in;
}

}  // namespace fuzz_dwg
