#include "quicklook/orrin_io/document.hpp"

#include <algorithm>
#include <array>

#include "quicklook/orrin_io/base64.hpp"
#include "quicklook/orrin_io/packing.hpp"
#include "support/byte_cursor.hpp"
#include "support/file.hpp"

namespace orrin::io {
namespace {

constexpr std::array<std::byte, 4> kFrameMagic{std::byte{0x28}, std::byte{0xB5}, std::byte{0x2F},
                                               std::byte{0xFD}};
constexpr std::array<std::byte, 8> kPngSignature{std::byte{0x89}, std::byte{0x50}, std::byte{0x4E},
                                                 std::byte{0x47}, std::byte{0x0D}, std::byte{0x0A},
                                                 std::byte{0x1A}, std::byte{0x0A}};
constexpr std::size_t kPngHeaderLength = 33;  // signature, IHDR chunk with its CRC
constexpr std::string_view kDataUrlPrefix = "data:image/png;base64,";
constexpr std::string_view kPreviewKey = "preview";

constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr bool is_bare_value_byte(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '+' || c == '-' || c == '.' ||
           c == 'E';
}

std::uint32_t big_endian_u32(std::span<const std::byte> b, std::size_t at) {
    return std::to_integer<std::uint32_t>(b[at]) << 24 | std::to_integer<std::uint32_t>(b[at + 1]) << 16 |
           std::to_integer<std::uint32_t>(b[at + 2]) << 8 | std::to_integer<std::uint32_t>(b[at + 3]);
}

struct MemberLocation {
    std::string_view raw;  // between the value's quotes, escapes as they stand
    std::size_t end = 0;
};

// A scanner over the top-level object's first members; it never builds a tree
// and gives up at anything it does not need to understand (objects, arrays).
class MemberScanner {
public:
    explicit MemberScanner(std::string_view text) : text_(text) {}

    std::optional<MemberLocation> find_preview() {
        skip_space();
        if (!at('{')) return std::nullopt;
        for (std::size_t member = 0; member < kMemberLimit; ++member) {
            ++pos_;  // the brace or the comma
            skip_space();
            const auto key = quoted();
            if (!key) return std::nullopt;
            skip_space();
            if (!at(':')) return std::nullopt;
            ++pos_;
            skip_space();
            if (*key == kPreviewKey) {
                const auto value = quoted();
                if (!value) return std::nullopt;
                skip_space();
                if (at(',')) ++pos_;
                return MemberLocation{*value, pos_};
            }
            if (!skip_value()) return std::nullopt;
            skip_space();
            if (!at(',')) return std::nullopt;
        }
        return std::nullopt;
    }

private:
    bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

    void skip_space() {
        while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
    }

    // A string from its opening quote: the raw bytes between the quotes. A
    // backslash takes the next byte along; a control byte or the end of the
    // text before the closing quote is no string.
    std::optional<std::string_view> quoted() {
        if (!at('"')) return std::nullopt;
        const std::size_t start = ++pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                const std::string_view raw = text_.substr(start, pos_ - start);
                ++pos_;
                return raw;
            }
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            pos_ += c == '\\' ? 2 : 1;
        }
        return std::nullopt;
    }

    // A string, or a run of number and literal bytes (numbers, true, false,
    // null). Objects and arrays are not stepped over.
    bool skip_value() {
        if (at('"')) return quoted().has_value();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && is_bare_value_byte(text_[pos_])) ++pos_;
        return pos_ > start;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

std::optional<MemberLocation> previewMember(std::string_view text) { return MemberScanner(text).find_preview(); }

// The stored string may escape slashes (backslash-slash); no other escape may
// occur. Nothing when another escape is found.
std::optional<std::string> unescape_slashes(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out.push_back(raw[i]);
            continue;
        }
        if (i + 1 >= raw.size() || raw[i + 1] != '/') return std::nullopt;
        out.push_back('/');
        ++i;
    }
    return out;
}

}  // namespace

bool isPacked(std::span<const std::byte> bytes) noexcept {
    return bytes.size() >= kFrameMagic.size() && std::equal(kFrameMagic.begin(), kFrameMagic.end(), bytes.begin());
}

std::optional<std::vector<std::byte>> readPreviewFile(const std::filesystem::path& path) {
    auto bytes = support::file::read_file_prefix(path, kReadLimit);
    if (!bytes) return std::nullopt;
    return readPreview(*bytes);
}

bool isMissingFile(const std::filesystem::path& path) {
    const auto info = support::file::stat_file(path);
    return !info && info.error().kind == support::file::IoError::Kind::NotFound;
}

std::optional<std::vector<std::byte>> readPreview(std::span<const std::byte> document) {
    std::string unpacked;
    std::string_view text;
    if (isPacked(document)) {
        auto first = unpackFirstFrame(document, kReadLimit);
        if (!first) return std::nullopt;
        unpacked = std::move(*first);
        text = unpacked;
    } else {
        text = support::as_chars(document);
    }
    const auto member = previewMember(text);
    if (!member) return std::nullopt;
    return decodePreview(member->raw);
}

std::optional<std::vector<std::byte>> decodePreview(std::string_view raw) {
    // Escaped slashes are undone before the prefix is tested: the prefix
    // itself holds a slash, which a writer that escapes slashes stores as
    // backslash-slash.
    std::string unescaped;
    if (raw.find('\\') != std::string_view::npos) {
        auto plain = unescape_slashes(raw);
        if (!plain) return std::nullopt;
        unescaped = std::move(*plain);
        raw = unescaped;
    }
    if (!raw.starts_with(kDataUrlPrefix)) return std::nullopt;
    auto png = base64Decode(raw.substr(kDataUrlPrefix.size()), kPictureLimit);
    if (!png || !pngSize(*png)) return std::nullopt;
    return std::move(*png);
}

std::optional<PictureSize> pngSize(std::span<const std::byte> png) noexcept {
    if (png.size() < kPngHeaderLength || png.size() > kPictureLimit) return std::nullopt;
    if (!std::equal(kPngSignature.begin(), kPngSignature.end(), png.begin())) return std::nullopt;
    if (big_endian_u32(png, 8) != 13) return std::nullopt;
    if (support::as_chars(png.subspan(12, 4)) != "IHDR") return std::nullopt;
    const PictureSize size{big_endian_u32(png, 16), big_endian_u32(png, 20)};
    if (size.width < 1 || size.width > kPictureSideLimit || size.height < 1 || size.height > kPictureSideLimit) {
        return std::nullopt;
    }
    return size;
}

std::string withPreview(std::string document, std::span<const std::byte> png) {
    if (png.empty() || !pngSize(png)) return document;
    const auto is_not_space = [](char c) { return !is_space(c); };
    const auto brace = std::find_if(document.begin(), document.end(), is_not_space);
    if (brace == document.end() || *brace != '{') return document;
    const auto next = std::find_if(brace + 1, document.end(), is_not_space);
    const bool comma = next != document.end() && *next != '}';

    std::string member = "\n\t\"preview\": \"";
    member += kDataUrlPrefix;
    member += orrin::base64Encode(png);
    member += '"';
    if (comma) member += ',';
    document.insert(static_cast<std::size_t>(brace - document.begin()) + 1, member);
    return document;
}

std::size_t previewEnd(std::string_view document) noexcept {
    const auto member = previewMember(document);
    return member ? member->end : 0;
}

}  // namespace orrin::io
