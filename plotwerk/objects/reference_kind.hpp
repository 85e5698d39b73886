#pragma once
// The kind of a reference that the data of a kept record (a proxy, a
// registered-class record) makes to another object, and its two written
// forms: the reference code of a DWG handle and the group of a DXF pair.

#include <cstdint>
#include <optional>

namespace plotwerk {

// Numbered 0 to 4 in this order, as the records keep them.
enum class ReferenceKind : std::uint8_t { None, SoftOwner, HardOwner, SoftPointer, HardPointer };

// The DWG reference code of a kind (2 soft owner, 3 hard owner, 4 soft
// pointer, 5 hard pointer, 0 for none), and the kind of a code (every
// other code, the relative ones included, is of none).
constexpr std::uint8_t reference_code_of_kind(ReferenceKind kind) noexcept {
    return kind == ReferenceKind::None ? 0 : static_cast<std::uint8_t>(static_cast<std::uint8_t>(kind) + 1);
}
constexpr ReferenceKind reference_kind_of_code(std::uint8_t code) noexcept {
    return code >= 2 && code <= 5 ? static_cast<ReferenceKind>(code - 1) : ReferenceKind::None;
}

// The kind a handle group of 330 to 369 makes, by its tens: 330 soft
// pointer, 340 hard pointer, 350 soft owner, 360 hard owner (none for
// any other group).
constexpr ReferenceKind reference_kind_of_handle_group(std::int32_t code) noexcept {
    if (code < 330 || code > 369) return ReferenceKind::None;
    constexpr ReferenceKind kByTens[] = {ReferenceKind::SoftPointer, ReferenceKind::HardPointer,
                                         ReferenceKind::SoftOwner, ReferenceKind::HardOwner};
    return kByTens[(code - 330) / 10];
}

// The DXF group of a kind (350 soft owner, 360 hard owner, 340 hard
// pointer, 330 soft pointer and none), and the kind of a group; nothing
// for a group that is none of the four.
constexpr std::int32_t reference_group_of_kind(ReferenceKind kind) noexcept {
    switch (kind) {
    case ReferenceKind::SoftOwner: return 350;
    case ReferenceKind::HardOwner: return 360;
    case ReferenceKind::HardPointer: return 340;
    default: return 330;
    }
}
constexpr std::optional<ReferenceKind> reference_kind_of_group(std::int32_t code) noexcept {
    if (code != 330 && code != 340 && code != 350 && code != 360) return std::nullopt;
    return reference_kind_of_handle_group(code);
}

}  // namespace plotwerk
