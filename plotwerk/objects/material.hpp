#pragma once
// The parts of a material: its colours, its texture maps and the
// procedural textures a map can carry, nested in named lists.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "plotwerk/types.hpp"

namespace plotwerk {

// A material colour: method 1 holds an explicit colour value.
struct MaterialColor {
    std::uint8_t method = 0;
    double factor = 1.0;
    std::optional<std::uint32_t> value;
    friend bool operator==(const MaterialColor&, const MaterialColor&) = default;
};

struct MaterialNamedTexture;

// The named textures of a generic texture's list value, with the flag that
// closes the list.
struct MaterialTextureList {
    std::vector<MaterialNamedTexture> entries;
    std::uint8_t flag = 0;
};

// The value of a generic procedural texture.
using MaterialProceduralValue = std::variant<bool, std::int16_t, double, Color, std::string, MaterialTextureList>;

// A procedural texture: kind 0 wood and 1 marble with two colours, 2 a
// generic one with a value; other kinds are kept as read.
struct MaterialTexture {
    std::int16_t kind = 0;
    MaterialColor first, second;
    std::optional<MaterialProceduralValue> value;
    friend bool operator==(const MaterialTexture&, const MaterialTexture&) = default;
};

struct MaterialNamedTexture {
    std::string name;
    MaterialTexture texture;
    friend bool operator==(const MaterialNamedTexture&, const MaterialNamedTexture&) = default;
};

inline bool operator==(const MaterialTextureList& a, const MaterialTextureList& b) {
    return a.flag == b.flag && a.entries == b.entries;
}

inline constexpr std::array<double, 16> kIdentityMatrix4 = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One texture map: source 0 the scene, 1 a file, 2 a procedural texture.
struct MaterialMap {
    std::string file_name;
    double blend_factor = 1.0;
    std::array<double, 16> transform = kIdentityMatrix4;
    std::uint8_t projection = 2, tiling = 1, auto_transform = 1;
    std::uint8_t source = 0;
    std::optional<MaterialTexture> texture;
    friend bool operator==(const MaterialMap&, const MaterialMap&) = default;
};

}  // namespace plotwerk
