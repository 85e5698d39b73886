#pragma once
// BasicFileInfo: the small UTF-16 stream that states a Revit file's release,
// build, locale, recorded path and document GUID.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rvt/error.hpp"

namespace rvt {

struct FileProperty {
    std::string key;
    std::string value;
    bool operator==(const FileProperty&) const = default;
};

struct BasicFileInfo {
    std::uint32_t release_year = 0;
    std::optional<std::string> build;
    std::optional<std::string> recorded_path;
    std::optional<std::string> document_guid;
    std::optional<std::string> locale;
    std::string text;
    std::vector<FileProperty> properties;

    static std::expected<BasicFileInfo, rvt::error::Error> from_bytes(std::span<const std::byte> bytes);
};

namespace basic_file_info {
std::vector<FileProperty> parse_properties(std::span<const std::byte> bytes);
std::optional<FileProperty> parse_line(std::string_view line);
std::optional<bool> parse_bool(std::string_view text);
std::optional<std::uint32_t> parse_release_year(std::string_view text);
bool is_padding(std::uint32_t cp) noexcept;
}  // namespace basic_file_info

}  // namespace rvt
