#pragma once
// The bounds within which the drawing's settings are written, in DXF and in
// DWG alike: stated once here for the header walks and the dimension style
// records, so that a value read back from one format is written equal to
// the other.

#include <algorithm>
#include <cstdint>

namespace plotwerk {

// The jog angle of a dimension, in radians: 5 to 90 degrees, both as a
// DXF angle in degrees reads (5 degrees stays 5 degrees). A NaN stays.
inline constexpr double kMinJogAngle = 5 * 0.017453292519943295;
inline constexpr double kMaxJogAngle = 90 * 0.017453292519943295;
constexpr double bounded_jog_angle(double radians) noexcept {
    return std::clamp(radians, kMinJogAngle, kMaxJogAngle);
}

// The precision of 3D DWF output ($3DDWFPREC): 1 to 6.
constexpr double bounded_dwf_precision(double v) noexcept { return std::clamp(v, 1.0, 6.0); }

// The width and height of a new polysolid ($PSOLWIDTH, $PSOLHEIGHT): the
// drawing's when above 0, else a new drawing's.
constexpr double polysolid_width(double v) noexcept { return v > 0 ? v : 0.25; }
constexpr double polysolid_height(double v) noexcept { return v > 0 ? v : 4.0; }

// The modes of three values ($SKPOLY, $SHOWHIST, the frame settings): 0, 1
// or 2.
constexpr std::int16_t within_three_modes(std::int16_t v) noexcept { return std::clamp<std::int16_t>(v, 0, 2); }

}  // namespace plotwerk
