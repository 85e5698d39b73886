/*
 * Builds and parses the preview section of a DWG file: start sentinel, 4-byte size, count byte,
 * 9-byte entries of code, start and size, then the data and an end sentinel. Entry starts are
 * absolute file offsets, so building and parsing must be given the same section position. Parsing
 * returns the first usable image and ignores the size field and end sentinel.
 */
#include "plotwerk/io/dwg/preview.hpp"

namespace plotwerk::io::dwg::preview {
namespace {

// Does no bounds check; the caller must ensure that four bytes exist at pos.
std::uint32_t rl_at(std::span<const std::byte> d, std::size_t pos) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{static_cast<std::uint8_t>(d[pos + i])} << (8 * i);
    return v;
}

// Writes the low 32 bits, little-endian; higher bits are dropped.
void put_rl(std::vector<std::byte>& out, std::uint64_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::byte>((v >> (8 * i)) & 0xFF));
}

void put_sentinel(std::vector<std::byte>& out, const SectionSentinel& s) {
    for (std::uint8_t b : s) out.push_back(std::byte{b});
}

}  // namespace

std::vector<std::byte> build_preview(const std::optional<PreviewImage>& image, std::uint64_t position) {
    std::vector<std::byte> out;
    put_sentinel(out, kPreviewStartSentinel);
    const std::uint64_t n = image ? image->bytes.size() : 0;
    if (n == 0) {
        put_rl(out, 1);
        out.push_back(std::byte{0});
    } else if (image->kind == PreviewKind::Bmp) {
        // Counts what lies between this field and the end sentinel: 1 count byte, two 9-byte
        // entries, 80 header bytes and the image, so 1 + 18 + 80 = 99.
        put_rl(out, n + 99);
        out.push_back(std::byte{2});
        out.push_back(std::byte{1});  // header data
        // Sentinel 16, size 4, count 1 and entries 18 put the header at 39; its 80 bytes put the
        // image at 119.
        put_rl(out, position + 39);
        put_rl(out, 80);
        out.push_back(std::byte{2});  // BMP
        put_rl(out, position + 119);
        put_rl(out, n);
        out.insert(out.end(), 80, std::byte{0});
    } else {
        // One entry and no header: 1 + 9 = 10, and the image starts at 16 + 4 + 10 = 30.
        put_rl(out, n + 10);
        out.push_back(std::byte{1});
        out.push_back(std::byte{image->kind == PreviewKind::Wmf ? std::uint8_t{3} : std::uint8_t{6}});
        put_rl(out, position + 30);
        put_rl(out, n);
    }
    if (n) {
        for (std::uint8_t b : image->bytes) out.push_back(std::byte{b});
    }
    put_sentinel(out, kPreviewEndSentinel);
    return out;
}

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
        // Without this test the unsigned subtraction below would wrap.
        if (start < position) return std::nullopt;
        const std::uint64_t offset = start - position;
        // Comparing with the room left avoids overflow in offset + size: 200 bytes and offset 119
        // allow at most 81.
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
