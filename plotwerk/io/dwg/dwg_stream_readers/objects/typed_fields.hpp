#pragma once
// Fields whose C++ type says their value code, for the record walks: a
// run of them is stated as one list instead of one call per field.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "plotwerk/io/dwg/dwg_stream_readers/bit_reader.hpp"
#include "plotwerk/types/vector.hpp"

namespace plotwerk::io::dwg::record_walk {

template <typename T>
inline constexpr bool kOptional = false;
template <typename T>
inline constexpr bool kOptional<std::optional<T>> = true;

// BL, BS, RC, BD, B, T, 3BD or 2RD by the field's type; a value a layout
// has only from some version on is read into its optional, and written
// as its type's zero when absent.
template <typename Io, typename T>
void field(Io& io, T& v) {
    if constexpr (kOptional<T>) {
        if constexpr (Io::kReads) {
            field(io, v.emplace());
        } else {
            auto value = v.value_or(typename T::value_type{});
            field(io, value);
        }
    } else if constexpr (std::is_same_v<T, std::int32_t>) io.bl(v);
    else if constexpr (std::is_same_v<T, std::int16_t>) io.bs(v);
    else if constexpr (std::is_same_v<T, std::uint8_t>) io.rc(v);
    else if constexpr (std::is_same_v<T, double>) io.bd(v);
    else if constexpr (std::is_same_v<T, bool>) io.b(v);
    else if constexpr (std::is_same_v<T, std::string>) io.t(v);
    else if constexpr (std::is_same_v<T, Vector3> || std::is_same_v<T, DwgPoint3>) io.bd3(v);
    else if constexpr (std::is_same_v<T, Vector2> || std::is_same_v<T, std::array<double, 2>>) io.rd2(v);
    else static_assert(sizeof(T) == 0, "a field of this type has no code of its own");
}

// Fields in a row.
template <typename Io, typename... T>
void fields(Io& io, T&... values) {
    (field(io, values), ...);
}

}  // namespace plotwerk::io::dwg::record_walk
