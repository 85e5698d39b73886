#pragma once
// LineWeight: by layer, by block, default, or a width in 1/100 mm.

#include <cstdint>

namespace plotwerk {

class LineWeight {
public:
    enum class Kind : std::uint16_t { ByLayer, ByBlock, Default, Value };
    constexpr LineWeight() noexcept = default;
    static constexpr LineWeight by_layer() noexcept { return {}; }
    static constexpr LineWeight by_block() noexcept { return LineWeight(Kind::ByBlock, 0); }
    static constexpr LineWeight default_weight() noexcept { return LineWeight(Kind::Default, 0); }
    static constexpr LineWeight value(std::int16_t w) noexcept { return LineWeight(Kind::Value, w); }
    // Group 370: -1 by layer, -2 by block, -3 default, else the width.
    static constexpr LineWeight from_dxf(std::int16_t v) noexcept {
        switch (v) {
        case -1: return by_layer();
        case -2: return by_block();
        case -3: return default_weight();
        default: return value(v);
        }
    }
    constexpr std::int16_t to_dxf() const noexcept {
        switch (kind_) {
        case Kind::ByLayer: return -1;
        case Kind::ByBlock: return -2;
        case Kind::Default: return -3;
        case Kind::Value: return width_;
        }
        return -1;
    }
    // The 5-bit DWG index: 29 by layer, 30 by block, 31 default; a width
    // the position of its nearest_standard() in the standard list.
    std::uint8_t to_dwg_index() const noexcept;
    // What a DWG file holds of this weight: a standard width, by layer, by
    // block and default as they are; another width the nearest standard
    // one (the thinner of two as near), a negative one by layer.
    LineWeight nearest_standard() const noexcept;

    constexpr Kind kind() const noexcept { return kind_; }
    constexpr std::int16_t width() const noexcept { return width_; }
    friend constexpr bool operator==(const LineWeight&, const LineWeight&) noexcept = default;

private:
    constexpr LineWeight(Kind k, std::int16_t w) noexcept : kind_(k), width_(w) {}
    Kind kind_ = Kind::ByLayer;
    std::int16_t width_ = 0;
};

// The 24 standard widths in DWG index order.
inline constexpr std::int16_t kStandardLineWeights[24] = {0,  5,  9,  13, 15, 18, 20,  25,  30,  35,  40,  50,
                                                          53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};

}  // namespace plotwerk
