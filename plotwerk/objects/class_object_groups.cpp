/*
 * Holds one program-wide Maker and forwards both queries to its function pointers. install
 * replaces the whole Maker, so a pointer left null in the new one makes its query return an empty
 * result.
 */
#include "plotwerk/objects/class_object_groups.hpp"

namespace plotwerk::objects::class_object_groups {

namespace {

Maker& installed() noexcept {
    static Maker maker;
    return maker;
}

}  // namespace

void install(const Maker& maker) noexcept { installed() = maker; }

PreservedPairs body_groups(const ClassObjectData& value, DxfVersion version) {
    const auto f = installed().body_groups;
    return f ? f(value, version) : PreservedPairs{};
}

std::string_view dxf_name(const ClassObjectData& value) noexcept {
    const auto f = installed().dxf_name;
    return f ? f(value) : std::string_view{};
}

}  // namespace plotwerk::objects::class_object_groups
