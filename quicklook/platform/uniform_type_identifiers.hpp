#pragma once
// Our stand-in for UniformTypeIdentifiers: the content types the extensions name.

#include <string_view>

namespace platform {

struct UTType {
    std::string_view identifier;
    friend bool operator==(const UTType&, const UTType&) = default;
};

inline constexpr UTType UTTypePNG{"public.png"};

}  // namespace platform
