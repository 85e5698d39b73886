#include "quicklook/platform/image_io.hpp"

#include <png.h>

#include <cstdint>

namespace platform {
namespace {

constexpr int kChannels = 4;

// Frees libpng's state on every path out.
struct ImageGuard {
    png_image image{};
    ImageGuard() { image.version = PNG_IMAGE_VERSION; }
    ~ImageGuard() { png_image_free(&image); }
};

}  // namespace

CGImageSourceRef CGImageSourceCreateWithData(const std::shared_ptr<NSData>& data, std::nullptr_t) {
    if (!data) return nullptr;
    return std::make_shared<CGImageSource>(data);
}

CGImageRef CGImageSourceCreateImageAtIndex(const CGImageSourceRef& source, std::size_t index, std::nullptr_t) {
    if (!source || index != 0) return nullptr;
    const NSData& data = source->data();
    ImageGuard guard;
    if (!png_image_begin_read_from_memory(&guard.image, data.bytes(), data.length())) return nullptr;
    const std::size_t width = guard.image.width;
    const std::size_t height = guard.image.height;
    if (width == 0 || height == 0 || width > kImageSideLimit || height > kImageSideLimit ||
        width * height > kImagePixelLimit) {
        return nullptr;
    }
    guard.image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(width * height * kChannels);
    if (!png_image_finish_read(&guard.image, nullptr, pixels.data(), 0, nullptr)) return nullptr;
    for (std::size_t i = 0; i < pixels.size(); i += kChannels) {
        const unsigned alpha = pixels[i + 3];
        for (int k = 0; k < 3; ++k) pixels[i + k] = static_cast<std::uint8_t>((pixels[i + k] * alpha + 127) / 255);
    }
    return std::make_shared<CGImage>(width, height, std::move(pixels));
}

std::optional<std::vector<std::byte>> encodePng(const CGContext& context) {
    if (context.width() == 0 || context.height() == 0 || context.width() > PNG_UINT_31_MAX ||
        context.height() > PNG_UINT_31_MAX) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> straight(context.pixels().begin(), context.pixels().end());
    for (std::size_t i = 0; i < straight.size(); i += kChannels) {
        const unsigned alpha = straight[i + 3];
        for (int k = 0; k < 3; ++k) {
            const unsigned v = alpha == 0 ? 0 : (straight[i + k] * 255u + alpha / 2) / alpha;
            straight[i + k] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
        }
    }
    ImageGuard guard;
    guard.image.width = static_cast<png_uint_32>(context.width());
    guard.image.height = static_cast<png_uint_32>(context.height());
    guard.image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(guard.image, size, 0, straight.data(), 0, nullptr)) return std::nullopt;
    std::vector<std::byte> png(size);
    if (!png_image_write_to_memory(&guard.image, png.data(), &size, 0, straight.data(), 0, nullptr)) {
        return std::nullopt;
    }
    png.resize(size);
    return png;
}

}  // namespace platform
