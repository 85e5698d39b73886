/*
 * Turns the raw bytes of DWG extended data into XDataValue lists. The size of an item is worked
 * out in item_size alone; decode_values walks the items with it twice, first to count them and
 * then to build the values. The payload reads do no bounds checks of their own, so they rely on
 * the whole item having been measured against the end of the span. Numbers are read little-endian,
 * handles big-endian. One bad item discards the entire list, while empty input gives an empty
 * list.
 */
#include "plotwerk/io/dwg/eed_codec.hpp"

#include <cstring>

#include "plotwerk/code_page.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg::eed_codec {
namespace {

// Reads n bytes, at most 8, lowest first: 34 12 gives 0x1234. Each byte is widened to 64 bits
// before the shift, because shifting an int by 32 or more is undefined. The caller ensures that at
// + n stays within b.
std::uint64_t le(std::span<const std::uint8_t> b, std::size_t at, unsigned n) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= std::uint64_t{b[at + i]} << (8 * i);
    return v;
}
std::uint64_t be(std::span<const std::uint8_t> b, std::size_t at, unsigned n) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = (v << 8) | b[at + i];
    return v;
}
double f64(std::span<const std::uint8_t> b, std::size_t at) {
    const std::uint64_t bits = le(b, at, 8);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// The code page of a pre-R2007 string: big-endian unless that reading is
// above 44 while the little-endian one is below 45.
std::uint16_t string_code_page(std::span<const std::uint8_t> b, std::size_t at) {
    // Bytes 00 1E read as 30 big-endian and are taken so; bytes 1E 00 read as 7680 big-endian but
    // 30 little-endian, so the little-endian value wins.
    const auto big = static_cast<std::uint16_t>(be(b, at, 2));
    const auto little = static_cast<std::uint16_t>(le(b, at, 2));
    return big > 44 && little < 45 ? little : big;
}

}  // namespace

std::optional<std::size_t> item_size(std::span<const std::uint8_t> b, std::size_t pos, bool r2007) {
    if (pos >= b.size()) return std::nullopt;
    // The bytes after the code byte. The check above keeps this subtraction from wrapping below
    // zero.
    const std::size_t left = b.size() - pos - 1;
    switch (b[pos]) {
    case 0:
        if (r2007) {
            if (left < 2) return std::nullopt;
            // Code byte, two length bytes, then two bytes per UTF-16 unit: a length of 2 gives 3 +
            // 4 = 7.
            return 3 + 2 * static_cast<std::size_t>(le(b, pos + 1, 2));
        }
        if (left < 1) return std::nullopt;
        // Code byte, length byte, two code-page bytes, then the text: a length of 3 gives 7, an
        // empty string 4.
        return 4 + static_cast<std::size_t>(b[pos + 1]);
    case 2: return 2;
    case 3:
    case 5: return 9;
    case 4:
        if (left < 1) return std::nullopt;
        return 2 + static_cast<std::size_t>(b[pos + 1]);
    case 10:
    case 11:
    case 12:
    case 13: return 25;
    case 40:
    case 41:
    case 42: return 9;
    case 70: return 3;
    case 71: return 5;
    default: return std::nullopt;
    }
}

std::optional<std::vector<XDataValue>> decode_values(std::span<const std::uint8_t> b, bool r2007,
                                                     const LayerLookup& layers) {
    // The items are counted first: a drawing holds many short lists, each
    // of them kept, and room made as they grow would be up to half unused.
    std::size_t count = 0;
    for (std::size_t q = 0; q < b.size(); ++count) {
        const auto size = item_size(b, q, r2007);
        // Comparing with the remainder avoids an overflowing sum and keeps q within the span. A
        // size is at least 2, so the loop always advances.
        if (!size || *size > b.size() - q) return std::nullopt;
        q += *size;
    }
    std::vector<XDataValue> out;
    out.reserve(count);
    std::size_t p = 0;
    while (p < b.size()) {
        const auto size = item_size(b, p, r2007);
        // The whole item must be there (before R2007 a string's code-page
        // bytes too, even for an empty string).
        if (!size || *size > b.size() - p) return std::nullopt;
        const std::uint8_t code = b[p];
        const std::size_t at = p + 1;
        switch (code) {
        case 0:
            if (r2007) {
                const std::size_t n = static_cast<std::size_t>(le(b, at, 2));
                std::vector<char16_t> units(n);
                for (std::size_t i = 0; i < n; ++i) units[i] = static_cast<char16_t>(le(b, at + 2 + 2 * i, 2));
                out.push_back(XDataValue::string(support::text::utf16_lossy(units)));
            } else {
                // The length counts encoded bytes, not characters; the text starts after the
                // length byte and the two code-page bytes.
                const std::size_t n = b[at];
                const auto enc = encoding_from_dwg_code_page(string_code_page(b, at + 1));
                const auto text = enc.decode(std::as_bytes(b.subspan(at + 3, n))).text;
                out.push_back(XDataValue::string(decode_cif_escapes(decode_mif_escapes(text))));
            }
            break;
        case 2: out.push_back(XDataValue::control_string(b[at] == 1 ? "}" : "{")); break;
        case 3: {
            std::optional<std::string> name;
            // An empty std::function throws when called, so the lookup is tested first. A handle
            // without a name still yields a value, which keeps the item order and count.
            if (layers) name = layers(Handle(be(b, at, 8)));
            out.push_back(XDataValue::layer_name(name.value_or(std::string())));
            break;
        }
        case 4: {
            const auto chunk = b.subspan(at + 1, b[at]);
            out.push_back(XDataValue::binary_data(std::vector<std::uint8_t>(chunk.begin(), chunk.end())));
            break;
        }
        case 5: out.push_back(XDataValue::database_handle(Handle(be(b, at, 8)))); break;
        case 10:
        case 11:
        case 12:
        case 13: {
            static constexpr XDataValue::Kind kKinds[4] = {XDataValue::Kind::Point3D, XDataValue::Kind::WorldPosition,
                                                           XDataValue::Kind::WorldDisplacement,
                                                           XDataValue::Kind::WorldDirection};
            // Codes 10 to 13 index kKinds directly, so its order must follow the codes.
            out.push_back(XDataValue::point(kKinds[code - 10], Vector3{f64(b, at), f64(b, at + 8), f64(b, at + 16)}));
            break;
        }
        case 40: out.push_back(XDataValue::real(f64(b, at))); break;
        case 41: out.push_back(XDataValue::distance(f64(b, at))); break;
        case 42: out.push_back(XDataValue::scale_factor(f64(b, at))); break;
        // The narrowing cast restores the sign: FF FF is read as 65535 and becomes -1.
        case 70: out.push_back(XDataValue::integer16(static_cast<std::int16_t>(le(b, at, 2)))); break;
        case 71: out.push_back(XDataValue::integer32(static_cast<std::int32_t>(le(b, at, 4)))); break;
        // item_size accepts just the codes handled above; a code added there needs a case here
        // too, or its lists are refused.
        default: return std::nullopt;
        }
        p += *size;
    }
    return out;
}

std::optional<std::vector<XDataValue>> decode_values(std::span<const std::byte> bytes, bool r2007,
                                                     const LayerLookup& layers) {
    return decode_values(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                         r2007, layers);
}

bool is_noload(const std::vector<XDataValue>& values) {
    if (values.size() != 1 || values[0].kind() != XDataValue::Kind::String) return false;
    return support::text::equals_ignore_ascii_case(*values[0].as_text(), "noload");
}

}  // namespace plotwerk::io::dwg::eed_codec
