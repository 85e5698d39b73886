#pragma once
// Color of an entity or table record: by layer, by block, the special
// number 257, a palette index or a true colour.

#include <array>
#include <cstdint>
#include <optional>

namespace plotwerk {

class Color {
public:
    enum class Kind : std::uint8_t { ByLayer, ByEntity, ByBlock, Index, Rgb };

    constexpr Color() noexcept = default;
    static constexpr Color by_layer() noexcept { return Color(Kind::ByLayer, 0, 0, 0); }
    static constexpr Color by_entity() noexcept { return Color(Kind::ByEntity, 0, 0, 0); }
    static constexpr Color by_block() noexcept { return Color(Kind::ByBlock, 0, 0, 0); }
    static constexpr Color index(std::uint8_t i) noexcept { return Color(Kind::Index, i, 0, 0); }
    static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
        return Color(Kind::Rgb, r, g, b);
    }
    // A DXF/DWG colour number: 0 by block, 256 by layer, 257 by entity,
    // 1..255 an index, above 257 index 7, negative (a layer that is off)
    // the index of its absolute value (255 for -255 and below).
    static Color from_index(std::int16_t number) noexcept;

    constexpr Kind kind() const noexcept { return kind_; }
    // Palette index of an Index colour (0 otherwise).
    constexpr std::uint8_t palette_index() const noexcept { return kind_ == Kind::Index ? a_ : 0; }
    constexpr std::uint8_t r() const noexcept { return kind_ == Kind::Rgb ? a_ : 0; }
    constexpr std::uint8_t g() const noexcept { return kind_ == Kind::Rgb ? b_ : 0; }
    constexpr std::uint8_t b() const noexcept { return kind_ == Kind::Rgb ? c_ : 0; }
    // 0xRRGGBB of a true colour.
    constexpr std::uint32_t rgb_value() const noexcept {
        return (std::uint32_t{r()} << 16) | (std::uint32_t{g()} << 8) | b();
    }

    // The colour number: 256 by layer, 257 by entity, 0 by block, the index,
    // or the nearest palette index of a true colour.
    std::uint16_t approximate_index() const noexcept;

    friend constexpr bool operator==(const Color& x, const Color& y) noexcept {
        if (x.kind_ != y.kind_) return false;
        if (x.kind_ == Kind::Index) return x.a_ == y.a_;
        if (x.kind_ == Kind::Rgb) return x.a_ == y.a_ && x.b_ == y.b_ && x.c_ == y.c_;
        return true;
    }

private:
    constexpr Color(Kind k, std::uint8_t a, std::uint8_t b, std::uint8_t c) noexcept
        : kind_(k), a_(a), b_(b), c_(c) {}
    Kind kind_ = Kind::ByLayer;
    std::uint8_t a_ = 0, b_ = 0, c_ = 0;
};

struct Rgb8 {
    std::uint8_t r, g, b;
};
// The 256-entry AutoCAD Color Index palette (entry 0 is black, unused).
const std::array<Rgb8, 256>& aci_palette() noexcept;

// Transparency: by layer (default), by block, or a level 0 (opaque) ..255.
class Transparency {
public:
    enum class Kind : std::uint8_t { ByLayer, ByBlock, Value };
    constexpr Transparency() noexcept = default;
    static constexpr Transparency by_layer() noexcept { return {}; }
    static constexpr Transparency by_block() noexcept { return Transparency(Kind::ByBlock, 0); }
    static constexpr Transparency value(std::uint8_t level) noexcept { return Transparency(Kind::Value, level); }
    // Group 440: top byte 2 or 3 gives a level of 255 minus the low byte,
    // top byte 1 by block, anything else by layer.
    static Transparency from_dxf(std::uint32_t raw) noexcept;
    // 0x1000000 by block, 0x2000000 + alpha for a value; nothing for by
    // layer, which is not written.
    std::optional<std::uint32_t> to_dxf() const noexcept;

    constexpr Kind kind() const noexcept { return kind_; }
    constexpr std::uint8_t level() const noexcept { return level_; }
    friend constexpr bool operator==(const Transparency&, const Transparency&) noexcept = default;

private:
    constexpr Transparency(Kind k, std::uint8_t l) noexcept : kind_(k), level_(l) {}
    Kind kind_ = Kind::ByLayer;
    std::uint8_t level_ = 0;
};

}  // namespace plotwerk
