#pragma once
// The small sections whose content the drawing keeps: SummaryInfo (the
// document's SummaryInfo) and Template (the MEASUREMENT value), and the
// name field of a section map record.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "plotwerk/code_page.hpp"
#include "plotwerk/error.hpp"
#include "plotwerk/summary_info.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::dwg_reader {

// The most custom properties a SummaryInfo holds (its count is 16 bits,
// and the write keeps to it): the read keeps every one.
inline constexpr std::size_t kMaxSummaryProperties = 0xFFFF;

// One SummaryInfo text at pos: an RS length, then UTF-16LE units (utf16)
// or bytes in the drawing code page; trailing NULs dropped. With fewer than
// two bytes left the text is empty and the rest is consumed.
std::string read_t16(std::span<const std::byte> data, std::size_t& pos, bool utf16,
                     const std::optional<LegacyEncoding>& encoding);

// Never fails: short or damaged data gives empty texts or fewer properties.
SummaryInfo parse_summary_info(std::span<const std::byte> data, bool utf16,
                               const std::optional<LegacyEncoding>& encoding);

// The MEASUREMENT value (0 or 1) after the template description.
DxfResult<std::int16_t> parse_template(std::span<const std::byte> data, DxfVersion version);

// The text of a 64-byte section name field up to its first zero byte,
// decoded as UTF-8 with invalid sequences replaced.
std::string section_name_from_field(std::span<const std::byte> field);

}  // namespace plotwerk::io::dwg::dwg_reader
