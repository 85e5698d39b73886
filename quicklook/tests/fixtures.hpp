#pragma once
// Documents, pictures and files built by the tests themselves.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quicklook/platform/core_graphics.hpp"

namespace quicklook_test {

std::vector<std::byte> bytes(std::string_view text);
std::string text(std::span<const std::byte> bytes);

struct Rgba {
    std::uint8_t r, g, b, a;
};

// A real PNG (encoded by libpng) whose pixel (x, y), y counted from the top,
// has the colour `colour(x, y)`.
std::vector<std::byte> makePng(std::uint32_t width, std::uint32_t height,
                               const std::function<Rgba(std::uint32_t, std::uint32_t)>& colour);
// Left half red, right half blue, opaque.
std::vector<std::byte> twoColourPng(std::uint32_t width, std::uint32_t height);

// Just a PNG signature and IHDR chunk for the given size, padded with zero
// bytes to `total` bytes (at least 33).
std::vector<std::byte> pngHeader(std::uint32_t width, std::uint32_t height, std::size_t total = 33);

// The data URL of a picture, as a "preview" member stores it.
std::string dataUrl(std::span<const std::byte> png);

// The decoded picture of PNG bytes (premultiplied RGBA, rows top down).
platform::CGImageRef decode(std::span<const std::byte> png);

// A fresh directory for one test, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, std::span<const std::byte> contents) const;

private:
    std::filesystem::path path_;
};

}  // namespace quicklook_test
