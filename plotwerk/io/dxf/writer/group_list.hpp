#pragma once
// The list of DXF groups that an object's values are turned into, in the
// form an object kept as read carries them, and the reactor and
// extension-dictionary groups every such list starts with.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/objects/stub_objects.hpp"

namespace plotwerk::io::dxf::writer {

class Groups {
public:
    PreservedPairs out;

    void text(std::int32_t code, std::string v) { out.emplace_back(code, std::move(v)); }
    void integer(std::int32_t code, std::int64_t v) { out.emplace_back(code, fmt::format("{}", v)); }
    void flag(std::int32_t code, bool v) { integer(code, v ? 1 : 0); }
    void real(std::int32_t code, double v) { out.emplace_back(code, fmt::format("{}", v)); }
    void handle(std::int32_t code, Handle h) { out.emplace_back(code, fmt::format("{:X}", h.value)); }
    void color(std::int32_t code, const Color& v) { integer(code, v.approximate_index()); }
    void point(std::int32_t code, const Vector3& p) { real(code, p.x), real(code + 10, p.y), real(code + 20, p.z); }
    void point2(std::int32_t code, const Vector2& p) { real(code, p.x), real(code + 10, p.y); }
    void marker(const char* name) { text(100, name); }
    void bytes(std::int32_t code, std::span<const std::uint8_t> v) {
        std::string hex;
        for (std::uint8_t b : v) hex += fmt::format("{:02X}", b);
        text(code, std::move(hex));
    }
};

inline Groups head_groups(const std::vector<Handle>& reactors, const std::optional<Handle>& xdictionary) {
    Groups g;
    if (!reactors.empty()) {
        g.text(102, "{ACAD_REACTORS");
        for (Handle h : reactors) g.handle(330, h);
        g.text(102, "}");
    }
    if (xdictionary) {
        g.text(102, "{ACAD_XDICTIONARY");
        g.handle(360, *xdictionary);
        g.text(102, "}");
    }
    return g;
}

}  // namespace plotwerk::io::dxf::writer
