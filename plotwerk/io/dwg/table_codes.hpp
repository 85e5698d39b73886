#pragma once
// The DWG type codes of the table control objects and of the few fixed
// object kinds the reader keeps without a body of their own, by name,
// beside the record kinds of type_codes.hpp.

#include <cstdint>

namespace plotwerk::io::dwg::type_code {

inline constexpr std::int16_t kBlockControl = 48;
inline constexpr std::int16_t kLayerControl = 50;
inline constexpr std::int16_t kStyleControl = 52;
inline constexpr std::int16_t kLTypeControl = 56;
inline constexpr std::int16_t kViewControl = 60;
inline constexpr std::int16_t kUcsControl = 62;
inline constexpr std::int16_t kVPortControl = 64;
inline constexpr std::int16_t kAppIdControl = 66;
inline constexpr std::int16_t kDimStyleControl = 68;
inline constexpr std::int16_t kVxControl = 70;
inline constexpr std::int16_t kDummy = 75;
inline constexpr std::int16_t kVbaProject = 81;

}  // namespace plotwerk::io::dwg::type_code
