/*
 * Decodes packed colours and text attachments from single pairs, and consumes bracketed
 * application groups from the stream. The decoders give nothing when the number doesn't parse or
 * fit, while the group reader advances the stream itself and stores handles in the caller's common
 * entity data.
 */
#include "plotwerk/io/dxf/reader/annotation_groups.hpp"

#include <limits>

namespace plotwerk::io::dxf::reader {

std::optional<Color> packed_color(const DxfCodePair& p) noexcept {
    const auto i = p.as_i64();
    // The range spans both the signed and the unsigned spelling of the same bits: -1023410175 and
    // 3271557121 both become 0xC3000001, palette index 1.
    if (!i || *i < std::numeric_limits<std::int32_t>::min() || *i > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    const auto v = static_cast<std::uint32_t>(*i);
    const auto rgb = [v] {
        return Color::rgb(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                          static_cast<std::uint8_t>(v));
    };
    switch (v >> 24) {
        case 0xC0: return Color::by_layer();
        case 0xC1: return Color::by_block();
        case 0xC2: return rgb();
        case 0xC3: {
            const auto index = static_cast<std::uint8_t>(v);
            return index == 0 ? Color::by_block() : Color::index(index);
        }
        case 0xC8: return Color::by_entity();
        default: break;
    }
    // No method byte matched, so the whole of v decides: 7 is palette index 7, while 257 (0x101)
    // is past the palette and becomes rgb(0, 1, 1).
    if (v == 0) return Color::by_block();
    if (v == 256) return Color::by_layer();
    if (v < 256) return Color::index(static_cast<std::uint8_t>(v));
    return rgb();
}

std::optional<std::uint16_t> attachment_of(const DxfCodePair& p) noexcept {
    const auto v = p.as_i16();
    if (!v) return std::nullopt;
    const auto u = static_cast<std::uint16_t>(*v);
    // A negative value has wrapped to a large one by now, so -1 (65535) gives 2.
    return u < 11 ? u : std::uint16_t{2};
}

DxfResult<void> read_annotation_group(DxfStreamReader& stream, const DxfCodePair& pair, EntityCommon& common) {
    const std::string_view opener = trim_white_space(pair.value);
    if (!opener.starts_with("{")) return {};
    const bool reactors = opener == "{ACAD_REACTORS";
    const bool dictionary = opener == "{ACAD_XDICTIONARY";
    for (;;) {
        auto next = stream.read_pair();
        if (!next) return std::unexpected(std::move(next.error()));
        if (!*next) return {};
        const DxfCodePair& p = **next;
        if (p.code == 102 && trim_white_space(p.value) == "}") return {};
        if (reactors && p.code == 330) {
            if (auto h = p.as_handle()) common.rare_fields_mut().reactors.push_back(*h);
        } else if (dictionary && p.code == 360) {
            // A later 360 replaces an earlier one; a value that gives no handle changes nothing.
            if (auto h = p.as_handle()) common.rare_fields_mut().xdictionary_handle = *h;
        }
    }
}

}  // namespace plotwerk::io::dxf::reader
