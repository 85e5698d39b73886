#pragma once
// The DWG extended-data item format: the raw bytes that a record keeps per
// application, one item after the other (a code byte, the DXF group code
// minus 1000, then its payload), decoded into XDataValue lists.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plotwerk/types/handle.hpp"
#include "plotwerk/xdata.hpp"

namespace plotwerk::io::dwg::eed_codec {

// The name of a layer handle (1003 items); nothing gives the empty name.
using LayerLookup = std::function<std::optional<std::string>(Handle)>;

// The values in item order, or nothing when an item has an unknown code or
// runs past the end. Strings are UTF-16 when r2007 is set (AC1021 and
// later), else in the DWG code page that each string names.
std::optional<std::vector<XDataValue>> decode_values(std::span<const std::uint8_t> bytes, bool r2007,
                                                     const LayerLookup& layers = {});
std::optional<std::vector<XDataValue>> decode_values(std::span<const std::byte> bytes, bool r2007,
                                                     const LayerLookup& layers = {});

// Exactly one value, a string equal to "noload" ignoring ASCII case.
bool is_noload(const std::vector<XDataValue>& values);

// The size of the item at pos, code byte included; nothing when its code
// is unknown or its length field (a string's, a binary chunk's) lies past
// the end. The payload itself may run past the end.
std::optional<std::size_t> item_size(std::span<const std::uint8_t> bytes, std::size_t pos, bool r2007);

}  // namespace plotwerk::io::dwg::eed_codec
