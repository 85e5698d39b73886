#include "quicklook/platform/core_graphics.hpp"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr int kChannels = 4;

struct Tap {
    std::size_t source;
    float weight;
};

// For each destination position d in [first, last) along one axis: the source
// taps and their normalised weights. `offset` and `extent` place the drawn
// rectangle on the axis in destination pixels.
struct AxisFilter {
    std::size_t first = 0;
    std::size_t last = 0;
    std::vector<std::size_t> start;  // index into taps, one more than positions
    std::vector<Tap> taps;
};

AxisFilter make_axis(std::size_t source_size, std::size_t dest_size, double offset, double extent,
                     CGInterpolationQuality quality) {
    AxisFilter axis;
    if (source_size == 0 || !(extent > 0) || !std::isfinite(offset) || !std::isfinite(extent)) return axis;
    // Destination pixels whose centres lie in [offset, offset + extent).
    const double lo = std::ceil(offset - 0.5);
    const double hi = std::ceil(offset + extent - 0.5);
    axis.first = static_cast<std::size_t>(std::clamp(lo, 0.0, static_cast<double>(dest_size)));
    axis.last = static_cast<std::size_t>(std::clamp(hi, 0.0, static_cast<double>(dest_size)));
    if (axis.last < axis.first) axis.last = axis.first;

    const double scale = extent / static_cast<double>(source_size);  // destination per source pixel
    const bool widen = quality == kCGInterpolationMedium || quality == kCGInterpolationHigh;
    // A filter wider than the image adds nothing but work.
    const double radius = widen ? std::clamp(1.0 / scale, 1.0, static_cast<double>(source_size)) : 1.0;
    const auto max_taps = static_cast<std::size_t>(std::ceil(2 * radius)) + 1;
    const auto max_index = static_cast<double>(source_size - 1);

    axis.start.reserve(axis.last - axis.first + 1);
    for (std::size_t d = axis.first; d < axis.last; ++d) {
        axis.start.push_back(axis.taps.size());
        const double u = (static_cast<double>(d) + 0.5 - offset) / scale - 0.5;  // source position
        if (quality == kCGInterpolationNone) {
            const double nearest = std::clamp(std::floor(u + 0.5), 0.0, max_index);
            axis.taps.push_back({static_cast<std::size_t>(nearest), 1.0f});
            continue;
        }
        const std::size_t begin_tap = axis.taps.size();
        double total = 0;
        const double s_first = std::floor(u - radius) + 1;
        for (std::size_t i = 0; i < max_taps; ++i) {
            const double s = s_first + static_cast<double>(i);
            if (s >= u + radius) break;
            const double w = 1.0 - std::abs(s - u) / radius;
            if (w <= 0) continue;
            const auto index = static_cast<std::size_t>(std::clamp(s, 0.0, max_index));
            if (axis.taps.size() > begin_tap && axis.taps.back().source == index) {
                axis.taps.back().weight += static_cast<float>(w);
            } else {
                axis.taps.push_back({index, static_cast<float>(w)});
            }
            total += w;
        }
        if (axis.taps.size() == begin_tap) {
            axis.taps.push_back({static_cast<std::size_t>(std::clamp(std::floor(u + 0.5), 0.0, max_index)), 1.0f});
            total = 1;
        }
        for (std::size_t t = begin_tap; t < axis.taps.size(); ++t) {
            axis.taps[t].weight = static_cast<float>(axis.taps[t].weight / total);
        }
    }
    axis.start.push_back(axis.taps.size());
    return axis;
}

std::uint8_t to_byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

}  // namespace

CGImage::CGImage(std::size_t width, std::size_t height, std::vector<std::uint8_t> premultiplied_rgba)
    : width_(width), height_(height), pixels_(std::move(premultiplied_rgba)) {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(width, height, &bytes) || __builtin_mul_overflow(bytes, kChannels, &bytes) ||
        pixels_.size() != bytes) {
        width_ = 0;
        height_ = 0;
        pixels_.clear();
    }
}

CGContext::CGContext(std::size_t width, std::size_t height) : width_(width), height_(height) {
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(width, height, &bytes) || __builtin_mul_overflow(bytes, kChannels, &bytes)) {
        width_ = 0;
        height_ = 0;
        return;
    }
    pixels_.assign(bytes, 0);
}

std::size_t CGImageGetWidth(const CGImageRef& image) noexcept { return image ? image->width() : 0; }
std::size_t CGImageGetHeight(const CGImageRef& image) noexcept { return image ? image->height() : 0; }

void CGContextSetInterpolationQuality(CGContextRef context, CGInterpolationQuality quality) noexcept {
    if (context) context->setInterpolationQuality(quality);
}

void CGContextDrawImage(CGContextRef context, CGRect rect, const CGImageRef& image) {
    if (!context || !image || image->width() == 0 || image->height() == 0) return;
    const auto quality = context->interpolationQuality();
    // User space has its origin at the bottom left; rows are stored top down.
    const double top = static_cast<double>(context->height()) - (rect.origin.y + rect.size.height);
    const AxisFilter xs = make_axis(image->width(), context->width(), rect.origin.x, rect.size.width, quality);
    const AxisFilter ys = make_axis(image->height(), context->height(), top, rect.size.height, quality);
    const std::size_t columns = xs.last - xs.first;
    if (columns == 0 || ys.last == ys.first) return;

    // Horizontal pass over every source row, then vertical pass per row drawn.
    const auto src = image->pixels();
    std::vector<float> rows(image->height() * columns * kChannels, 0.0f);
    for (std::size_t y = 0; y < image->height(); ++y) {
        const std::uint8_t* in = src.data() + y * image->width() * kChannels;
        float* out = rows.data() + y * columns * kChannels;
        for (std::size_t c = 0; c < columns; ++c) {
            float acc[kChannels] = {};
            for (std::size_t t = xs.start[c]; t < xs.start[c + 1]; ++t) {
                const std::uint8_t* p = in + xs.taps[t].source * kChannels;
                for (int k = 0; k < kChannels; ++k) acc[k] += xs.taps[t].weight * static_cast<float>(p[k]);
            }
            for (int k = 0; k < kChannels; ++k) out[c * kChannels + k] = acc[k];
        }
    }
    auto dst = context->pixels();
    for (std::size_t r = 0; r < ys.last - ys.first; ++r) {
        std::uint8_t* out = dst.data() + ((ys.first + r) * context->width() + xs.first) * kChannels;
        for (std::size_t c = 0; c < columns; ++c) {
            float acc[kChannels] = {};
            for (std::size_t t = ys.start[r]; t < ys.start[r + 1]; ++t) {
                const float* p = rows.data() + (ys.taps[t].source * columns + c) * kChannels;
                for (int k = 0; k < kChannels; ++k) acc[k] += ys.taps[t].weight * p[k];
            }
            std::uint8_t* px = out + c * kChannels;
            const float keep = 1.0f - std::clamp(acc[3], 0.0f, 255.0f) / 255.0f;
            for (int k = 0; k < kChannels; ++k) px[k] = to_byte(acc[k] + static_cast<float>(px[k]) * keep);
        }
    }
}

}  // namespace platform
