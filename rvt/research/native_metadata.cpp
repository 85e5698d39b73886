#include "rvt/research/native_metadata.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include "support/ifc_guid.hpp"

namespace rvt::research::native_metadata {

using rvt::error::Error;

namespace {

std::optional<unsigned> hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

}  // namespace

std::expected<std::string, Error> derive_default_ifc_guid(std::string_view unique_id) {
    const auto dash = unique_id.rfind('-');
    if (dash == std::string_view::npos) return std::unexpected(Error::invalid_input("native UniqueId suffix absent"));
    const auto prefix = unique_id.substr(0, dash);
    const auto suffix = unique_id.substr(dash + 1);
    if (prefix.size() != 36) return std::unexpected(Error::invalid_input("invalid UniqueId episode GUID"));
    for (char c : prefix)
        if (static_cast<unsigned char>(c) > 0x7F) return std::unexpected(Error::invalid_input("invalid UniqueId episode GUID"));
    for (std::size_t at : {8u, 13u, 18u, 23u})
        if (prefix[at] != '-') return std::unexpected(Error::invalid_input("invalid UniqueId GUID separator"));
    std::array<std::uint8_t, 16> bytes{};
    std::size_t digits = 0;
    for (char c : prefix) {
        if (c == '-') continue;
        auto d = hex_digit(c);
        if (!d || digits >= 32) return std::unexpected(Error::invalid_input("invalid UniqueId GUID digits"));
        bytes[digits / 2] = static_cast<std::uint8_t>(bytes[digits / 2] << 4 | *d);
        ++digits;
    }
    if (digits != 32) return std::unexpected(Error::invalid_input("invalid UniqueId GUID digits"));
    if (suffix.size() < 8 || suffix.size() > 16)
        return std::unexpected(Error::invalid_input("invalid UniqueId identifier suffix"));
    std::uint64_t id = 0;
    for (char c : suffix) {
        auto d = hex_digit(c);
        if (!d) return std::unexpected(Error::invalid_input("invalid UniqueId identifier suffix"));
        id = id << 4 | *d;
    }
    for (int k = 0; k < 8; ++k) bytes[15 - k] ^= static_cast<std::uint8_t>(id >> (8 * k));
    return support::ifc_guid::compress_ifc_guid(bytes);
}

}  // namespace rvt::research::native_metadata
