#pragma once
// Proxy graphics: the stream of drawing primitives stored beside objects
// whose class a reader may not know, so that they can still be shown. A
// stream is a header (total size, record count) and records of (size,
// type, data), all little-endian.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/types/vector.hpp"

namespace plotwerk {

struct ProxyGraphicMarker {
    friend bool operator==(const ProxyGraphicMarker&, const ProxyGraphicMarker&) = default;
};

struct ProxyGraphicText {
    Vector3 position;
    Vector3 normal;
    Vector3 direction;
    double height = 0;
    double width_factor = 0;
    double oblique = 0;
    std::string text;
    friend bool operator==(const ProxyGraphicText&, const ProxyGraphicText&) = default;
};

struct ProxyGraphicRaw {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    friend bool operator==(const ProxyGraphicRaw&, const ProxyGraphicRaw&) = default;
};

using ProxyGraphicRecord = std::variant<ProxyGraphicMarker, ProxyGraphicText, ProxyGraphicRaw>;

struct ProxyGraphics {
    std::vector<ProxyGraphicRecord> records;
    // Nothing when the stream is malformed (never a partial list).
    static std::optional<ProxyGraphics> decode(std::span<const std::uint8_t> bytes);
    // Nothing when a size does not fit its 32-bit field.
    std::optional<std::vector<std::uint8_t>> encode() const;
    friend bool operator==(const ProxyGraphics&, const ProxyGraphics&) = default;
};

// Appends the three coordinates as little-endian 64-bit floats.
void write_vector(std::vector<std::uint8_t>& out, const Vector3& v);

}  // namespace plotwerk
