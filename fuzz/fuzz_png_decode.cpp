// The decoding of a preview picture: arbitrary bytes as the PNG of a
// preview, through the header check and the image source, and the decoded
// picture drawn scaled into a small bitmap as a thumbnail is.
#include <cstddef>
#include <cstdint>

#include "quicklook/orrin_io/document.hpp"
#include "quicklook/platform/image_io.hpp"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(reinterpret_cast<const std::byte*>(data), size);
    (void)orrin::io::pngSize(bytes);
    auto source = CGImageSourceCreateWithData(NSData::dataWithBytes(bytes.data(), bytes.size()), nullptr);
    CGImageRef image = CGImageSourceCreateImageAtIndex(source, 0, nullptr);
    if (!image) return 0;
    CGContext context(16, 16);
    CGContextSetInterpolationQuality(&context, kCGInterpolationHigh);
    CGContextDrawImage(&context, CGRectMake(0, 0, 16, 16), image);
    return 0;
}
