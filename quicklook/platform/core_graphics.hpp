#pragma once
// Our stand-in for the CoreGraphics drawing the thumbnail extension does: an
// image, a bitmap context (8-bit RGBA, premultiplied alpha, rows stored top
// to bottom, user space with its origin at the bottom left) and drawing an
// image scaled into a rectangle of the context.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "quicklook/platform/foundation.hpp"

namespace platform {

using CGFloat = double;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
};
struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
};
struct CGRect {
    CGPoint origin;
    CGSize size;
};

constexpr CGSize CGSizeMake(CGFloat width, CGFloat height) { return {width, height}; }
constexpr CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    return {{x, y}, {width, height}};
}

enum CGInterpolationQuality : int {
    kCGInterpolationDefault = 0,
    kCGInterpolationNone = 1,
    kCGInterpolationLow = 2,
    kCGInterpolationMedium = 4,
    kCGInterpolationHigh = 3,
};

// Pixels in 8-bit RGBA with premultiplied alpha, rows top to bottom.
class CGImage {
public:
    CGImage(std::size_t width, std::size_t height, std::vector<std::uint8_t> premultiplied_rgba);

    std::size_t width() const noexcept { return width_; }
    std::size_t height() const noexcept { return height_; }
    std::span<const std::uint8_t> pixels() const noexcept { return pixels_; }

private:
    std::size_t width_;
    std::size_t height_;
    std::vector<std::uint8_t> pixels_;
};
using CGImageRef = std::shared_ptr<CGImage>;

class CGContext {
public:
    // A fully transparent bitmap.
    CGContext(std::size_t width, std::size_t height);

    std::size_t width() const noexcept { return width_; }
    std::size_t height() const noexcept { return height_; }
    std::span<std::uint8_t> pixels() noexcept { return pixels_; }
    std::span<const std::uint8_t> pixels() const noexcept { return pixels_; }
    CGInterpolationQuality interpolationQuality() const noexcept { return quality_; }
    void setInterpolationQuality(CGInterpolationQuality quality) noexcept { quality_ = quality; }

private:
    std::size_t width_;
    std::size_t height_;
    std::vector<std::uint8_t> pixels_;
    CGInterpolationQuality quality_ = kCGInterpolationDefault;
};
using CGContextRef = CGContext*;

// Releases a reference (the shared pointer becomes nil).
template <typename T>
void CFRelease(std::shared_ptr<T>& ref) noexcept {
    ref.reset();
}

std::size_t CGImageGetWidth(const CGImageRef& image) noexcept;
std::size_t CGImageGetHeight(const CGImageRef& image) noexcept;

void CGContextSetInterpolationQuality(CGContextRef context, CGInterpolationQuality quality) noexcept;

// Draws the image scaled to fill `rect`, composited source-over. Pixels whose
// centres fall inside the rectangle are drawn. No interpolation takes the
// nearest source pixel; the default and low qualities filter bilinearly;
// medium and high quality widen the filter when the image is shrunk, so every
// source pixel contributes.
void CGContextDrawImage(CGContextRef context, CGRect rect, const CGImageRef& image);

}  // namespace platform
