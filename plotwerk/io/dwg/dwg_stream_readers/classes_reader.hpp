#pragma once
// Reads the classes section ("AcDb:Classes", and the classes block of the
// R13-R2000 layout): the drawing's custom classes in file order, with an
// index by upper-cased DXF name.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "plotwerk/classes.hpp"
#include "plotwerk/code_page.hpp"
#include "plotwerk/error.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/section_envelope.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::dwg_stream_readers::classes_reader {

inline constexpr SectionSentinel kClassesStartSentinel = {0x8D, 0xA1, 0xC4, 0xB8, 0xC4, 0xA9, 0xF8, 0xC5,
                                                          0xC0, 0xDC, 0xF4, 0x5F, 0xE7, 0xCF, 0xB6, 0x8A};
inline constexpr SectionSentinel kClassesEndSentinel = {0x72, 0x5E, 0x3B, 0x47, 0x3B, 0x56, 0x07, 0x3A,
                                                        0x3F, 0x23, 0x0B, 0xA0, 0x18, 0x30, 0x49, 0x75};

struct ClassesSection {
    std::vector<DxfClass> classes;  // file order; repeated names are all kept
    // Upper-cased DXF name -> position of the last class of that name.
    absl::flat_hash_map<std::string, std::size_t> by_name;
};

// Envelope errors end the read; a damaged class record only ends the list,
// and the classes before it are returned. The CRC and the end sentinel are
// not verified.
DxfResult<ClassesSection> read_classes_with_encoding(std::span<const std::byte> section, DxfVersion version,
                                                     std::uint8_t maintenance_version,
                                                     std::optional<LegacyEncoding> encoding);

}  // namespace plotwerk::io::dwg::dwg_stream_readers::classes_reader
