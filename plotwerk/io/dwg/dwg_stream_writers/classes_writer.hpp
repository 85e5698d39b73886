#pragma once
// Writes the classes section: the class list of the target version in a
// merged stream (texts in the text stream from AC1021 on), enveloped.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plotwerk/classes.hpp"
#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::dwg_stream_writers::classes_writer {

// `cuts`, when given, takes each name of a class cut to what its field
// holds, under the class's DXF name; `fits` each proxy flags word past the
// 16 bits its field holds, written as those bits (the nearest word: every
// flag the field has a place for kept), under the same name.
std::vector<std::byte> write_classes_with_encoding(DxfVersion version, std::span<const DxfClass> classes,
                                                   std::uint8_t maintenance_version,
                                                   std::optional<LegacyEncoding> encoding,
                                                   std::vector<NamedCutText>* cuts = nullptr,
                                                   std::vector<FittedValue>* fits = nullptr);

// The class data in the classes section's envelope.
std::vector<std::byte> write_size_and_crc(DxfVersion version, std::uint8_t maintenance_version,
                                          std::span<const std::byte> data);

}  // namespace plotwerk::io::dwg::dwg_stream_writers::classes_writer
