#include "quicklook/thumbnail/thumbnail_provider.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

#include "quicklook/orrin_io/document.hpp"
#include "quicklook/platform/image_io.hpp"

using namespace platform;

namespace {

// Thumbnails smaller than this on their larger side are not offered.
constexpr CGFloat kSmallestThumbnail = 128;

// The preview picture, or nil for every reason there is none; `missing`
// tells the one reason answered apart, a file that is not there.
CGImageRef previewImage(const QLFileThumbnailRequest& request, bool& missing) {
    missing = false;
    const char* path = request.fileURL() ? request.fileURL()->fileSystemRepresentation() : nullptr;
    if (!path) return nullptr;
    try {
        const auto png = orrin::io::readPreviewFile(path);
        if (!png) {
            missing = orrin::io::isMissingFile(path);
            return nullptr;
        }
        auto data = NSData::dataWithBytes(png->data(), png->size());
        CGImageSourceRef source = CGImageSourceCreateWithData(data, nullptr);
        if (!source) return nullptr;
        CGImageRef image = CGImageSourceCreateImageAtIndex(source, 0, nullptr);
        CFRelease(source);
        return image;
    } catch (const std::exception&) {
        return nullptr;  // a failed allocation
    }
}

// A box side as a whole number of 2^-20 points, when it is one (every size
// Quick Look asks for is); 0 when it is not or is beyond 2^40 points.
constexpr int kSideFractionBits = 20;
std::uint64_t fixedSide(CGFloat side) {
    const CGFloat scaled = std::ldexp(side, kSideFractionBits);
    if (!(scaled >= 1 && scaled <= 0x1p60) || std::floor(scaled) != scaled) return 0;
    return static_cast<std::uint64_t>(scaled);
}

}  // namespace

CGSize thumbnailSize(CGSize maximum, std::size_t pictureWidth, std::size_t pictureHeight) {
    const std::uint64_t boxWidth = fixedSide(maximum.width);
    const std::uint64_t boxHeight = fixedSide(maximum.height);
    if (boxWidth == 0 || boxHeight == 0 || pictureWidth == 0 || pictureHeight == 0 ||
        pictureWidth > std::numeric_limits<std::uint32_t>::max() ||
        pictureHeight > std::numeric_limits<std::uint32_t>::max()) {
        // No real request gets here; the scale in floating point is as good as any.
        const CGFloat scale = std::min(maximum.width / static_cast<CGFloat>(pictureWidth),
                                       maximum.height / static_cast<CGFloat>(pictureHeight));
        return CGSizeMake(std::max(std::floor(static_cast<CGFloat>(pictureWidth) * scale), CGFloat{1}),
                          std::max(std::floor(static_cast<CGFloat>(pictureHeight) * scale), CGFloat{1}));
    }
    // scale = min(W / p, H / q), taken as the fraction it is: the side that
    // limits comes out as the box's own side, with no rounding to lose a pixel.
    using Wide = unsigned __int128;
    const Wide p = pictureWidth;
    const Wide q = pictureHeight;
    const bool widthLimits = Wide{boxWidth} * q <= Wide{boxHeight} * p;
    const Wide numerator = widthLimits ? boxWidth : boxHeight;
    const Wide denominator = (widthLimits ? p : q) << kSideFractionBits;
    auto side = [&](Wide picture) {
        const Wide scaled = picture * numerator / denominator;
        return std::max(static_cast<CGFloat>(scaled), CGFloat{1});
    };
    return CGSizeMake(side(p), side(q));
}

void TarnThumbnailProvider::provideThumbnailForFileRequest(const QLFileThumbnailRequest& request,
                                                           QLThumbnailCompletionHandler handler) {
    bool missing = false;
    CGImageRef image = previewImage(request, missing);
    const auto pictureWidth = static_cast<CGFloat>(CGImageGetWidth(image));
    const auto pictureHeight = static_cast<CGFloat>(CGImageGetHeight(image));

    const CGFloat maxWidth = request.maximumSize().width;
    const CGFloat maxHeight = request.maximumSize().height;
    if (std::max(maxWidth, maxHeight) < kSmallestThumbnail) {
        handler(nullptr, NSError::errorWithDomain(NSCocoaErrorDomain, NSFeatureUnsupportedError, nullptr));
        return;
    }
    if (maxHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0 || maxWidth <= 0) {
        // A file that is not there is no file of the wrong format.
        const NSInteger code = missing ? NSFileReadNoSuchFileError : NSFileReadCorruptFileError;
        handler(nullptr, NSError::errorWithDomain(NSCocoaErrorDomain, code, nullptr));
        return;
    }

    const CGSize size = thumbnailSize(request.maximumSize(), CGImageGetWidth(image), CGImageGetHeight(image));
    const CGFloat width = size.width;
    const CGFloat height = size.height;

    handler(QLThumbnailReply::replyWithContextSize(CGSizeMake(width, height),
                                                   [image, width, height](CGContextRef context) {
                                                       CGContextSetInterpolationQuality(context, kCGInterpolationHigh);
                                                       CGContextDrawImage(context, CGRectMake(0, 0, width, height), image);
                                                       return true;
                                                   }),
            nullptr);
}
