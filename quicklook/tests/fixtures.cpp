/*
 * Builds the inputs the tests share: conversions between text and bytes, real PNGs drawn through
 * the platform context, bare PNG headers, data URLs and temporary files. Failures are recorded
 * with EXPECT, so a helper still returns something and the test goes on, already marked as failed.
 * `makePng` results can be decoded again with `decode`, those of `pngHeader` are meant for header
 * checks only.
 */
#include "quicklook/tests/fixtures.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "quicklook/orrin_io/base64.hpp"
#include "quicklook/platform/image_io.hpp"
#include "support/system.hpp"

namespace quicklook_test {

std::vector<std::byte> bytes(std::string_view text) {
    // The length comes from the view, so zero bytes inside are kept. A view made from a plain
    // literal, however, already ends at its first zero byte.
    const auto* p = reinterpret_cast<const std::byte*>(text.data());
    return {p, p + text.size()};
}

std::string text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<std::byte> makePng(std::uint32_t width, std::uint32_t height,
                               const std::function<Rgba(std::uint32_t, std::uint32_t)>& colour) {
    platform::CGContext context(width, height);
    auto px = context.pixels();
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const Rgba c = colour(x, y);
            std::uint8_t* p = px.data() + (std::size_t{y} * width + x) * 4;
            // The context holds premultiplied colour.
            p[0] = static_cast<std::uint8_t>((c.r * c.a + 127) / 255);
            // Adding 127 rounds to the nearest value instead of down: 101 at alpha 128 gives
            // (12928 + 127) / 255 = 51, where plain division gives 50.
            p[1] = static_cast<std::uint8_t>((c.g * c.a + 127) / 255);
            p[2] = static_cast<std::uint8_t>((c.b * c.a + 127) / 255);
            p[3] = c.a;
        }
    }
    auto png = platform::encodePng(context);
    EXPECT_TRUE(png.has_value());
    return png.value_or(std::vector<std::byte>{});
}

std::vector<std::byte> twoColourPng(std::uint32_t width, std::uint32_t height) {
    return makePng(width, height, [width](std::uint32_t x, std::uint32_t) {
        // The division rounds down, so an odd width has its extra column in blue: of 5 columns, 0
        // and 1 are red.
        return x < width / 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
    });
}

std::vector<std::byte> pngHeader(std::uint32_t width, std::uint32_t height, std::size_t total) {
    // 33 bytes are the 8 of the signature plus the header chunk: 4 for length, 4 for type, 13 of
    // data and 4 of checksum. The checksum stays zero.
    std::vector<std::byte> png(std::max<std::size_t>(total, 33), std::byte{0});
    const unsigned char head[16] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::size_t i = 0; i < 16; ++i) png[i] = std::byte{head[i]};
    for (int i = 0; i < 4; ++i) {
        // PNG numbers start with the high byte, so 1025 is written as 0, 0, 4, 1.
        png[16 + i] = static_cast<std::byte>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<std::byte>(height >> (24 - 8 * i));
    }
    png[24] = std::byte{8};  // bit depth
    png[25] = std::byte{6};  // RGBA
    return png;
}

std::string dataUrl(std::span<const std::byte> png) { return "data:image/png;base64," + orrin::base64Encode(png); }

platform::CGImageRef decode(std::span<const std::byte> png) {
    auto data = platform::NSData::dataWithBytes(png.data(), png.size());
    return platform::CGImageSourceCreateImageAtIndex(platform::CGImageSourceCreateWithData(data, nullptr), 0,
                                                     nullptr);
}

TempDir::TempDir() {
    // The random number keeps tests that run at the same time out of each other's directory.
    path_ = std::filesystem::temp_directory_path() /
            ("quicklook-test-" + std::to_string(support::system::random_u64()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload with an error code is used because an exception leaving a destructor would end
    // the program.
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& name, std::span<const std::byte> contents) const {
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
    EXPECT_TRUE(out.good());
    return file;
}

}  // namespace quicklook_test
