#include "plotwerk/io/dwg/preview.hpp"

namespace plotwerk::io::dwg::preview {
namespace {

std::uint32_t rl_at(std::span<const std::byte> d, std::size_t pos) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{static_cast<std::uint8_t>(d[pos + i])} << (8 * i);
    return v;
}

}  // namespace

std::optional<PreviewImage> parse_preview(std::span<const std::byte> data, std::uint64_t position) {
    if (data.size() <= 20 || !starts_with_sentinel(data, kPreviewStartSentinel)) return std::nullopt;
    const std::size_t count = static_cast<std::uint8_t>(data[20]);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 21 + 9 * i;
        if (entry + 9 > data.size()) break;
        const auto code = static_cast<std::uint8_t>(data[entry]);
        const std::uint64_t start = rl_at(data, entry + 1);
        const std::uint64_t size = rl_at(data, entry + 5);
        PreviewKind kind;
        switch (code) {
        case 2: kind = PreviewKind::Bmp; break;
        case 3: kind = PreviewKind::Wmf; break;
        case 6: kind = PreviewKind::Png; break;
        default: continue;
        }
        if (start < position) return std::nullopt;
        const std::uint64_t offset = start - position;
        if (size == 0 || offset > data.size() || size > data.size() - offset) continue;
        PreviewImage image{kind, {}};
        image.bytes.resize(static_cast<std::size_t>(size));
        const auto* first = data.data() + offset;
        for (std::size_t k = 0; k < image.bytes.size(); ++k) image.bytes[k] = static_cast<std::uint8_t>(first[k]);
        return image;
    }
    return std::nullopt;
}

}  // namespace plotwerk::io::dwg::preview
