#pragma once
// The preview picture of the application's packed documents: a JSON object
// (plain, or packed as zstd frames) whose member "preview" holds a PNG file as
// a data URL. Reading looks at no more than it must: the first 1 MiB of the
// file, the first frame, the first 16 members and a picture of at most 512 KiB.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orrin::io {

inline constexpr std::size_t kReadLimit = 1'048'576;     // bytes read from a file, and first-frame size
inline constexpr std::size_t kPictureLimit = 524'288;    // largest accepted PNG
inline constexpr std::uint32_t kPictureSideLimit = 1024;  // largest accepted width and height
inline constexpr std::size_t kMemberLimit = 16;          // members searched for "preview"

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// True when the bytes begin with the zstd frame magic 28 B5 2F FD.
bool isPacked(std::span<const std::byte> bytes) noexcept;

// The PNG preview of the document at `path`, reading at most its first MiB.
// Nothing for every reason there is no usable preview. Only a failed
// allocation leaves as an exception.
std::optional<std::vector<std::byte>> readPreviewFile(const std::filesystem::path& path);

// True when there is no file at `path`: of the reasons a file gives no
// preview, the one a provider answers apart, as the system names it.
bool isMissingFile(const std::filesystem::path& path);

// The PNG preview of a document held in memory, packed or plain.
std::optional<std::vector<std::byte>> readPreview(std::span<const std::byte> document);

// The PNG bytes of the raw (still escaped) text of a "preview" member.
std::optional<std::vector<std::byte>> decodePreview(std::string_view raw);

// Width and height from the PNG header, when the bytes are an acceptable
// preview: 33 to 524,288 bytes, PNG signature, IHDR first, each side 1 to 1024.
std::optional<PictureSize> pngSize(std::span<const std::byte> png) noexcept;

// The document with a leading "preview" member holding `png` as a data URL;
// unchanged when `png` is no acceptable preview or the text is no object.
std::string withPreview(std::string document, std::span<const std::byte> png);

// The offset just past the "preview" member (its value, the whitespace after
// it and one comma), or 0 when none of the first 16 members is "preview".
std::size_t previewEnd(std::string_view document) noexcept;

}  // namespace orrin::io
