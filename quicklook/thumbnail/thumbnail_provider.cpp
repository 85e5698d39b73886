#include "quicklook/thumbnail/thumbnail_provider.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

#include "quicklook/orrin_io/document.hpp"
#include "quicklook/platform/image_io.hpp"

using namespace platform;

namespace {

// Thumbnails smaller than this on their larger side are not offered.
constexpr CGFloat kSmallestThumbnail = 128;

// The preview picture, or nil for every reason there is none.
CGImageRef previewImage(const QLFileThumbnailRequest& request) {
    const char* path = request.fileURL() ? request.fileURL()->fileSystemRepresentation() : nullptr;
    if (!path) return nullptr;
    try {
        const auto png = orrin::io::readPreviewFile(path);
        if (!png) return nullptr;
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

}  // namespace

void TarnThumbnailProvider::provideThumbnailForFileRequest(const QLFileThumbnailRequest& request,
                                                           QLThumbnailCompletionHandler handler) {
    CGImageRef image = previewImage(request);
    const auto pictureWidth = static_cast<CGFloat>(CGImageGetWidth(image));
    const auto pictureHeight = static_cast<CGFloat>(CGImageGetHeight(image));

    const CGFloat maxWidth = request.maximumSize().width;
    const CGFloat maxHeight = request.maximumSize().height;
    if (std::max(maxWidth, maxHeight) < kSmallestThumbnail) {
        handler(nullptr, NSError::errorWithDomain(NSCocoaErrorDomain, NSFeatureUnsupportedError, nullptr));
        return;
    }
    if (maxHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0 || maxWidth <= 0) {
        handler(nullptr, NSError::errorWithDomain(NSCocoaErrorDomain, NSFileReadCorruptFileError, nullptr));
        return;
    }

    // A small preview is enlarged to fill the box, like a large one is shrunk.
    const CGFloat scale = std::min(maxWidth / pictureWidth, maxHeight / pictureHeight);
    const CGFloat width = std::max(std::floor(pictureWidth * scale), CGFloat{1});
    const CGFloat height = std::max(std::floor(pictureHeight * scale), CGFloat{1});

    handler(QLThumbnailReply::replyWithContextSize(CGSizeMake(width, height),
                                                   [image, width, height](CGContextRef context) {
                                                       CGContextSetInterpolationQuality(context, kCGInterpolationHigh);
                                                       CGContextDrawImage(context, CGRectMake(0, 0, width, height), image);
                                                       return true;
                                                   }),
            nullptr);
}
