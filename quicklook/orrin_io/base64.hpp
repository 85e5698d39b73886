#pragma once
// Base64 of RFC 4648 section 4 (A-Z, a-z, 0-9, plus, slash), as the packed
// documents carry their preview picture.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quicklook/orrin_io/error.hpp"

namespace orrin {

// Four characters for every three bytes, the last group padded with one or
// two equals signs, no line breaks.
std::string base64Encode(std::span<const std::byte> bytes);

// Lenient decoding: space, tab, line feed and carriage return are skipped,
// equals signs mark the padding (no alphabet byte may follow one), leftover
// bits are dropped. Fails with "not base64" on any other byte and with
// "too large" before the output would pass `limit` bytes.
std::expected<std::vector<std::byte>, Error> base64Decode(std::string_view text, std::size_t limit);

}  // namespace orrin
