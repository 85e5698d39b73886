/*
 * Converts between the proxy graphics byte stream and a list of typed records. Decoding reads the
 * total size and the record count, then steps from record to record by each one's stored size, and
 * refuses the whole stream if any size does not add up. Markers and readable texts get their own
 * types, while other records keep their type number and bytes. Encoding writes the records in
 * order behind a header whose total is filled in last, when the length is known.
 */
#include "plotwerk/entities/proxy_graphics.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace plotwerk {
namespace {

constexpr std::uint32_t kMarker = 21;
constexpr std::uint32_t kText = 36;
// Twelve 64-bit values: 3 * 3 + 3 = 12, and 12 * 8 = 96 bytes.
constexpr std::size_t kTextHeader = 96;  // the three vectors and three floats before the text
// Limits only the memory reserved up front; a stream with more records still decodes.
constexpr std::size_t kMostReserved = 1'000'000;

std::span<const std::byte> as_bytes(std::span<const std::uint8_t> s) { return std::as_bytes(s); }

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put_f64(std::vector<std::uint8_t>& out, double v) {
    const auto bits = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// The text of a type-36 record, when its units up to a terminator form
// valid UTF-16; nothing otherwise (the record stays raw).
std::optional<ProxyGraphicText> text_record(std::span<const std::uint8_t> data) {
    // The caller passes at least 98 bytes, the 96 of the header and one text unit, so the zero
    // fallbacks do not stand in for absent header fields.
    support::ByteCursor c(as_bytes(data));
    ProxyGraphicText t;
    for (Vector3* v : {&t.position, &t.normal, &t.direction})
        *v = {c.f64().value_or(0), c.f64().value_or(0), c.f64().value_or(0)};
    t.height = c.f64().value_or(0);
    t.width_factor = c.f64().value_or(0);
    t.oblique = c.f64().value_or(0);
    std::u16string units;
    // Steps by whole 16-bit units, so an odd last byte is never read. Running out of data before a
    // zero unit means the text has no end.
    for (std::size_t at = kTextHeader; at + 2 <= data.size(); at += 2) {
        const auto unit = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
        if (unit == 0) {
            auto text = support::text::utf16_strict(units);
            if (!text) return std::nullopt;
            t.text = std::move(*text);
            return t;
        }
        units.push_back(unit);
    }
    return std::nullopt;
}

}  // namespace

void write_vector(std::vector<std::uint8_t>& out, const Vector3& v) {
    put_f64(out, v.x);
    put_f64(out, v.y);
    put_f64(out, v.z);
}

std::optional<ProxyGraphics> ProxyGraphics::decode(std::span<const std::uint8_t> bytes) {
    support::ByteCursor c(as_bytes(bytes));
    const auto total = c.u32();
    const auto count = c.u32();
    // Bytes beyond the stated total are allowed and ignored; a total larger than the input is not.
    if (!total || !count || *total < 8 || *total > bytes.size()) return std::nullopt;
    ProxyGraphics out;
    if (*count == 0) {
        if (*total != 8) return std::nullopt;
        return out;
    }
    // Every record takes at least its 8-byte header, so the bytes bound the
    // count worth reserving for.
    out.records.reserve(std::min<std::size_t>({*count, (*total - 8) / 8, kMostReserved}));
    std::uint64_t at = 8;
    for (std::uint32_t i = 0; i < *count; ++i) {
        // Each round moves to the record start, because the cursor has passed only the previous
        // record's 8-byte header and not its data.
        if (!c.seek(at)) return std::nullopt;
        const auto size = c.u32();
        const auto type = c.u32();
        // A size under 8 would make the data length below wrap around. The sum is 64-bit because
        // at is, so a huge size cannot wrap past the total.
        if (!size || !type || *size < 8 || at + *size > *total) return std::nullopt;
        const auto data = bytes.subspan(static_cast<std::size_t>(at + 8), *size - 8);
        // A marker has no data. A record of this type that does carry bytes becomes a raw one,
        // which keeps them.
        if (*type == kMarker && *size == 8) {
            out.records.emplace_back(ProxyGraphicMarker{});
        } else if (auto text = *type == kText && *size >= 106 ? text_record(data) : std::nullopt) {
            out.records.emplace_back(std::move(*text));
        } else {
            out.records.emplace_back(ProxyGraphicRaw{*type, {data.begin(), data.end()}});
        }
        at += *size;
    }
    // The records must fill the stated total exactly, with no spare bytes after the last.
    if (at != *total) return std::nullopt;
    return out;
}

std::optional<std::vector<std::uint8_t>> ProxyGraphics::encode() const {
    if (records.size() > 0xFFFFFFFFu) return std::nullopt;
    std::vector<std::uint8_t> out;
    // Holds the place of the total, which is patched in at the end.
    put_u32(out, 0);
    put_u32(out, static_cast<std::uint32_t>(records.size()));
    std::vector<std::uint8_t> data;
    for (const ProxyGraphicRecord& r : records) {
        // The buffer is reused, so it must be emptied for each record. A marker adds nothing to it
        // and comes out with a size of 8.
        data.clear();
        std::uint32_t type = kMarker;
        if (const auto* t = std::get_if<ProxyGraphicText>(&r)) {
            type = kText;
            for (const Vector3* v : {&t->position, &t->normal, &t->direction}) write_vector(data, *v);
            put_f64(data, t->height);
            put_f64(data, t->width_factor);
            put_f64(data, t->oblique);
            const std::string units = support::text::to_utf16le(t->text);
            data.insert(data.end(), units.begin(), units.end());
            // Ends the text with a zero unit, then pads to a multiple of 4. The text "ab" takes 96
            // + 4 + 2 = 102 bytes and is padded to 104. Even an empty text gives 100 bytes and a
            // size of 108, above the 106 that decode asks for.
            data.push_back(0);
            data.push_back(0);
            while (data.size() % 4 != 0) data.push_back(0);
        } else if (const auto* raw = std::get_if<ProxyGraphicRaw>(&r)) {
            type = raw->type;
            data = raw->data;
        }
        // The size field also counts the 8 header bytes, and 0xFFFFFFF7 + 8 is the largest value
        // that fits in it.
        if (data.size() > 0xFFFFFFF7u) return std::nullopt;
        put_u32(out, static_cast<std::uint32_t>(data.size() + 8));
        put_u32(out, type);
        out.insert(out.end(), data.begin(), data.end());
    }
    if (out.size() > 0xFFFFFFFFu) return std::nullopt;
    const auto total = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(total >> (8 * i));
    return out;
}

}  // namespace plotwerk
