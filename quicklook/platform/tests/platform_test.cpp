/*
 * Checks the platform layer through its public calls: PNG encoding and decoding, drawing one
 * picture into a context, and the URL and error objects. The picture tests write pixels straight
 * into a context with `set`, pass them through encoding or drawing, and read them back with `at`,
 * so both helpers and the code under test must agree on one layout: four bytes per pixel,
 * premultiplied, rows from the top. Drawing rectangles, in contrast, are measured from the bottom
 * left.
 */
#include <gtest/gtest.h>

#include <array>

#include "quicklook/platform/core_graphics.hpp"
#include "quicklook/platform/foundation.hpp"
#include "quicklook/platform/image_io.hpp"

namespace {

using namespace platform;

using Pixel = std::array<int, 4>;

// Rows are packed without padding, so in a context 8 pixels wide the pixel (3, 3) starts at byte
// (3 * 8 + 3) * 4 = 108. There is no range check: x and y must lie inside the context.
Pixel at(const CGContext& context, std::size_t x, std::size_t y) {
    const auto* p = context.pixels().data() + (y * context.width() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void set(CGContext& context, std::size_t x, std::size_t y, Pixel value) {
    auto* p = context.pixels().data() + (y * context.width() + x) * 4;
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(value[k]);
}

CGImageRef roundTrip(const CGContext& context) {
    const auto png = encodePng(context);
    // A failed encoding becomes a null image, which the caller's ASSERT_TRUE reports instead of a
    // dereference of the empty result.
    if (!png) return nullptr;
    return CGImageSourceCreateImageAtIndex(
        CGImageSourceCreateWithData(NSData::dataWithBytes(png->data(), png->size()), nullptr), 0, nullptr);
}

TEST(ImageIo, PngRoundTripKeepsPremultipliedPixels) {
    CGContext context(3, 2);
    set(context, 0, 0, {255, 0, 0, 255});
    set(context, 2, 1, {64, 32, 0, 128});  // half transparent, premultiplied
    // PNG stores colour that is not premultiplied, so the half transparent pixel is divided by its
    // alpha on the way out and multiplied on the way in. For red, 64 * 255 / 128 is 127.5, and
    // either neighbour comes back as 64 if both steps round to nearest.
    const auto image = roundTrip(context);
    ASSERT_TRUE(image);
    EXPECT_EQ(CGImageGetWidth(image), 3u);
    EXPECT_EQ(CGImageGetHeight(image), 2u);
    EXPECT_EQ(std::vector<std::uint8_t>(image->pixels().begin(), image->pixels().end()),
              std::vector<std::uint8_t>(context.pixels().begin(), context.pixels().end()));
}

TEST(ImageIo, RefusesWhatIsNoPicture) {
    const std::string junk = "\x89PNG\r\n\x1a\n but nothing after";
    // A signature with no chunks behind it is enough to create a source. The failure shows only
    // when an image is asked for, so callers must test both results.
    auto source = CGImageSourceCreateWithData(NSData::dataWithBytes(junk.data(), junk.size()), nullptr);
    ASSERT_TRUE(source);
    EXPECT_FALSE(CGImageSourceCreateImageAtIndex(source, 0, nullptr));
    EXPECT_FALSE(CGImageSourceCreateWithData(nullptr, nullptr));
    CGContext one(1, 1);
    const auto png = encodePng(one);
    ASSERT_TRUE(png);
    // The picture itself is valid here. Only the index is wrong, since a PNG holds a single image
    // at index 0.
    EXPECT_FALSE(CGImageSourceCreateImageAtIndex(
        CGImageSourceCreateWithData(NSData::dataWithBytes(png->data(), png->size()), nullptr), 1, nullptr));
}

TEST(CoreGraphics, DrawsScaledWithTheBottomLeftOrigin) {
    // A 2 x 2 picture: top row red, bottom row blue.
    CGContext picture(2, 2);
    for (std::size_t x = 0; x < 2; ++x) {
        set(picture, x, 0, {255, 0, 0, 255});
        set(picture, x, 1, {0, 0, 255, 255});
    }
    const auto image = std::make_shared<CGImage>(
        2, 2, std::vector<std::uint8_t>(picture.pixels().begin(), picture.pixels().end()));

    for (const auto quality : {kCGInterpolationNone, kCGInterpolationDefault, kCGInterpolationHigh}) {
        SCOPED_TRACE(quality);
        // Drawn into the lower half of an 8 x 8 context: rows 4 to 7 from the top.
        CGContext context(8, 8);
        CGContextSetInterpolationQuality(&context, quality);
        // The rectangle's y of 0 is the bottom edge, so row 3 must stay untouched while row 4
        // receives the picture's top row. Red at row 4 and blue at row 7 also show that the
        // picture is not drawn upside down.
        CGContextDrawImage(&context, CGRectMake(0, 0, 8, 4), image);
        EXPECT_EQ(at(context, 3, 3), (Pixel{0, 0, 0, 0}));
        EXPECT_EQ(at(context, 0, 4), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(at(context, 7, 7), (Pixel{0, 0, 255, 255}));
        // Between the rows a filter blends, the nearest pixel does not.
        const Pixel middle = at(context, 4, 5);
        // Each source row covers two target rows. The centre of row 5 falls at 1.5 / 2 = 0.75 in
        // the source, between the row centres 0.5 and 1.5: nearest still takes red, while a filter
        // mixes in some blue.
        if (quality == kCGInterpolationNone) {
            EXPECT_EQ(middle, (Pixel{255, 0, 0, 255}));
        } else {
            EXPECT_GT(middle[0], 0);
            EXPECT_GT(middle[2], 0);
            EXPECT_EQ(middle[3], 255);
        }
    }
}

TEST(CoreGraphics, HighQualityShrinkingAveragesEverySourcePixel) {
    // Alternating black and white columns shrunk three times become grey;
    // bilinear filtering would pick single columns (black or white) instead.
    CGContext stripes(15, 4);
    for (std::size_t y = 0; y < 4; ++y) {
        for (std::size_t x = 0; x < 15; ++x) {
            const int v = x % 2 ? 255 : 0;
            set(stripes, x, y, {v, v, v, 255});
        }
    }
    const auto image = std::make_shared<CGImage>(
        15, 4, std::vector<std::uint8_t>(stripes.pixels().begin(), stripes.pixels().end()));
    CGContext context(5, 1);
    CGContextSetInterpolationQuality(&context, kCGInterpolationHigh);
    CGContextDrawImage(&context, CGRectMake(0, 0, 5, 1), image);
    // A plain average of three columns would give 85 or 170, both outside the accepted 108 to 148.
    // The filter therefore has to weigh in columns beyond the three that a target pixel covers.
    for (std::size_t x = 0; x < 5; ++x) {
        EXPECT_NEAR(at(context, x, 0)[0], 128, 20) << x;
        EXPECT_EQ(at(context, x, 0)[3], 255);
    }
    // Composited over what is there: a transparent picture changes nothing.
    const auto empty = std::make_shared<CGImage>(1, 1, std::vector<std::uint8_t>(4, 0));
    set(context, 0, 0, {10, 20, 30, 255});
    CGContextDrawImage(&context, CGRectMake(0, 0, 5, 1), empty);
    EXPECT_EQ(at(context, 0, 0), (Pixel{10, 20, 30, 255}));
}

TEST(Foundation, UrlsAndErrors) {
    EXPECT_STREQ(NSURL::fileURLWithPath("/tmp/a b.orrin")->fileSystemRepresentation(), "/tmp/a b.orrin");
    EXPECT_STREQ(NSURL::URLWithString("file:///tmp/x")->fileSystemRepresentation(), "/tmp/x");
    EXPECT_EQ(NSURL::URLWithString("https://example.org/x")->fileSystemRepresentation(), nullptr);
    // The explicit length 3 keeps the zero byte in the string. As a C string the path would end
    // after "a" and name a different file, so no representation is given.
    EXPECT_EQ(NSURL::fileURLWithPath(std::string("a\0b", 3))->fileSystemRepresentation(), nullptr);
    const auto error = NSError::errorWithDomain(NSCocoaErrorDomain, NSFeatureUnsupportedError, nullptr);
    EXPECT_EQ(error->domain(), "NSCocoaErrorDomain");
    EXPECT_EQ(error->code(), 3328);
    EXPECT_EQ(NSFileReadCorruptFileError, 259);
    EXPECT_EQ(NSFileReadNoSuchFileError, 260);
}

}  // namespace
