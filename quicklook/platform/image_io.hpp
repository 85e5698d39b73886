#pragma once
// Our stand-in for ImageIO: an image source over PNG data, decoded with
// libpng, and (for the host) PNG encoding of a bitmap context.

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "quicklook/platform/core_graphics.hpp"
#include "quicklook/platform/foundation.hpp"

namespace platform {

class CGImageSource {
public:
    explicit CGImageSource(std::shared_ptr<const NSData> data) : data_(std::move(data)) {}
    const NSData& data() const noexcept { return *data_; }

private:
    std::shared_ptr<const NSData> data_;
};
using CGImageSourceRef = std::shared_ptr<CGImageSource>;

// Largest picture the decoder makes, per side and in pixels.
inline constexpr std::size_t kImageSideLimit = 16384;
inline constexpr std::size_t kImagePixelLimit = std::size_t{1} << 24;

// A source over the data (no options are supported), or nil without data.
CGImageSourceRef CGImageSourceCreateWithData(const std::shared_ptr<NSData>& data, std::nullptr_t options);

// The decoded image at `index`; PNG data holds only index 0. Nil when the data
// is no PNG that decodes, or the picture is over the limits above.
CGImageRef CGImageSourceCreateImageAtIndex(const CGImageSourceRef& source, std::size_t index,
                                           std::nullptr_t options);

// The context's pixels as a PNG file (alpha no longer premultiplied), or
// nothing when libpng fails.
std::optional<std::vector<std::byte>> encodePng(const CGContext& context);

}  // namespace platform
