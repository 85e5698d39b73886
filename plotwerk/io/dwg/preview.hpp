#pragma once
// The preview image of a DWG file: the image-data block at the file
// header's preview address (and the "AcDb:Preview" section), with entries
// for header data, BMP, WMF and PNG images.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/section_envelope.hpp"

namespace plotwerk::io::dwg::preview {

inline constexpr SectionSentinel kPreviewStartSentinel = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                                          0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
inline constexpr SectionSentinel kPreviewEndSentinel = {0xE0, 0xDA, 0x92, 0xF8, 0x2B, 0xC9, 0xD7, 0xD7,
                                                        0x62, 0xA8, 0x35, 0xC0, 0x62, 0xBB, 0xEF, 0xD4};

enum class PreviewKind : std::uint8_t { Bmp = 0, Wmf = 1, Png = 2 };

struct PreviewImage {
    PreviewKind kind = PreviewKind::Bmp;
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const PreviewImage&, const PreviewImage&) = default;
};

// data: the block's bytes; position: their absolute file position, which
// the entries' starts are relative to. The first usable BMP, WMF or PNG
// entry gives the image; nothing when there is none.
std::optional<PreviewImage> parse_preview(std::span<const std::byte> data, std::uint64_t position);

// The block for an optional image whose first byte will stand at the
// absolute file position; without an image (or with an empty one) the
// block holds no entries.
std::vector<std::byte> build_preview(const std::optional<PreviewImage>& image, std::uint64_t position);

}  // namespace plotwerk::io::dwg::preview
