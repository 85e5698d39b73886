/*
 * Decodes length-prefixed fields built on little-endian 16-bit reads. read_t16 moves the caller's
 * cursor and never leaves it beyond the end of the data, so parse_summary_info can chain its reads
 * and subtract the cursor from the size without wrapping. parse_template reports short data as an
 * error instead.
 */
#include "plotwerk/io/dwg/small_sections.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "support/text.hpp"

namespace plotwerk::io::dwg::dwg_reader {
namespace {

// Does no bounds check: the caller must know that pos + 1 lies inside d.
std::uint16_t rs_at(std::span<const std::byte> d, std::size_t pos) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(d[pos]) |
                                      (static_cast<std::uint8_t>(d[pos + 1]) << 8));
}

void drop_trailing_nuls(std::string& s) {
    while (!s.empty() && s.back() == '\0') s.pop_back();
}

}  // namespace

std::string read_t16(std::span<const std::byte> data, std::size_t& pos, bool utf16,
                     const std::optional<LegacyEncoding>& encoding) {
    const std::size_t remaining = pos <= data.size() ? data.size() - pos : 0;
    if (remaining < 2) {
        pos = data.size();
        return {};
    }
    const std::size_t n = rs_at(data, pos);
    pos += 2;
    const std::size_t left = remaining - 2;
    std::string text;
    if (utf16) {
        // n counts 16-bit units here, and the mask avoids splitting one. With n = 4 and 5 bytes
        // left, 4 are taken; the next read finds a single byte and moves to the end.
        const std::size_t take = std::min(left, 2 * n) & ~std::size_t{1};
        text = support::text::utf16le_lossy(data.subspan(pos, take));
        pos += take;
        drop_trailing_nuls(text);
        return text;
    }
    const std::size_t take = std::min(left, n);
    const auto bytes = data.subspan(pos, take);
    pos += take;
    text = encoding ? encoding->decode_without_bom(bytes).text : support::text::utf8_lossy(bytes);
    drop_trailing_nuls(text);
    if (has_legacy_escape(text)) text = decode_legacy_escapes(text);
    return text;
}

SummaryInfo parse_summary_info(std::span<const std::byte> data, bool utf16,
                               const std::optional<LegacyEncoding>& encoding) {
    SummaryInfo info;
    std::size_t pos = 0;
    for (std::string* field : {&info.title, &info.subject, &info.author, &info.keywords, &info.comments,
                               &info.last_saved_by, &info.revision_number, &info.hyperlink_base})
        *field = read_t16(data, pos, utf16, encoding);
    if (data.size() - pos > 23) pos += 24;  // editing time and the two dates
    if (data.size() - pos > 1) {
        const std::size_t count = std::min<std::size_t>(rs_at(data, pos), kMaxSummaryProperties);
        pos += 2;
        for (std::size_t i = 0; i < count; ++i) {
            std::string name = read_t16(data, pos, utf16, encoding);
            std::string value = read_t16(data, pos, utf16, encoding);
            // Reads past the end give empty texts, so a damaged count stops here instead of adding
            // up to 65535 blank pairs. A pair with only one empty text is kept.
            if (name.empty() && value.empty()) break;
            info.custom_properties.emplace_back(std::move(name), std::move(value));
        }
    }
    return info;
}

DxfResult<std::int16_t> parse_template(std::span<const std::byte> data, DxfVersion version) {
    if (data.size() < 2) return std::unexpected(DxfError::invalid_format("Truncated Template length"));
    const auto length = static_cast<std::int16_t>(rs_at(data, 0));
    if (length < 0) return std::unexpected(DxfError::invalid_format("Negative Template description length"));
    // The length counts two-byte units from AC1021 on. A length of 3 then means 6 bytes, so the
    // section needs 10 with the length field and the value, which sits at offset 8.
    const std::size_t bytes = static_cast<std::size_t>(length) * (version >= DxfVersion::AC1021 ? 2 : 1);
    if (data.size() < bytes + 4) return std::unexpected(DxfError::invalid_format("Truncated Template payload"));
    const std::uint16_t measurement = rs_at(data, 2 + bytes);
    if (measurement > 1)
        return std::unexpected(DxfError::invalid_format(fmt::format("Invalid MEASUREMENT value: {}", measurement)));
    return static_cast<std::int16_t>(measurement);
}

std::string section_name_from_field(std::span<const std::byte> field) {
    // Without a zero byte, end is the end of the field and the whole field is the name.
    const auto end = std::find(field.begin(), field.end(), std::byte{0});
    return support::text::utf8_lossy(field.first(static_cast<std::size_t>(end - field.begin())));
}

}  // namespace plotwerk::io::dwg::dwg_reader
