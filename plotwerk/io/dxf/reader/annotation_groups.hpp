#pragma once
// Groups that the multileader and table readers read alike: their packed
// 32-bit colours and their own form of the 102 application groups.

#include <cstdint>
#include <optional>
#include <string_view>

#include "plotwerk/entities/common.hpp"
#include "plotwerk/io/dxf/reader/stream_reader.hpp"

namespace plotwerk::io::dxf::reader {

// A packed colour: an integer from -2^31 to 2^32-1 (no boolean) whose low
// 32 bits carry the colour method in the top byte (0xC0 by layer, 0xC1 by
// block, 0xC2 true colour, 0xC3 palette index, 0xC8 by entity); any other
// top byte is read as a plain colour number or true colour.
std::optional<Color> packed_color(const DxfCodePair& pair) noexcept;

// A text attachment: the 16-bit value taken unsigned when below 11, else 2.
std::optional<std::uint16_t> attachment_of(const DxfCodePair& pair) noexcept;

// A 102 pair: when its trimmed text begins with "{", reads pairs up to the
// 102 pair "}" or the end of the input. Inside "{ACAD_REACTORS" each 330
// handle is appended to the reactors, inside "{ACAD_XDICTIONARY" each 360
// handle sets the extension dictionary; every other pair (0 groups too) is
// dropped. Any other 102 text reads nothing.
DxfResult<void> read_annotation_group(DxfStreamReader& stream, const DxfCodePair& opener, EntityCommon& common);

}  // namespace plotwerk::io::dxf::reader
