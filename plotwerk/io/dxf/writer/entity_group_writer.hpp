/*
 * Turns a table of group descriptions into the groups of one entity record. write_groups goes
 * through the table in order, and write_group picks the value's type and group writer from the
 * kind, reading the member through its pointer. The omission rules are tested on the stored value
 * before anything is written. Failures are not checked per group; the writer's status is returned
 * at the end.
 */
#pragma once
// Writes the groups of an entity record from its group table, in the
// table's order, leaving out what each group's omission rule leaves out.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "plotwerk/io/dxf/entity_groups.hpp"
#include "plotwerk/io/dxf/writer/helpers.hpp"
#include "plotwerk/io/dxf/writer/sticky_writer.hpp"

namespace plotwerk::io::dxf::writer {

namespace entity_group_detail {

namespace eg = entity_groups;

inline constexpr double kNear = 1e-10;

// A rule that does not apply to a real falls to the default and the value is written. 1e-11 is
// left out under WhenNearZero but written under WhenZero.
inline bool written(eg::Omit omit, double v) noexcept {
    switch (omit) {
    case eg::Omit::WhenZero: return v != 0;
    case eg::Omit::WhenOne: return v != 1;
    case eg::Omit::WhenNearZero: return std::fabs(v) > kNear;
    case eg::Omit::WhenNearOne: return std::fabs(v - 1) > kNear;
    default: return true;
    }
}

inline bool written(eg::Omit omit, const Vector3& v) noexcept {
    switch (omit) {
    case eg::Omit::WhenUnitZ: return !(v.x == 0 && v.y == 0 && v.z == 1);
    case eg::Omit::WhenNearUnitZ:
        return !(std::fabs(v.x) <= kNear && std::fabs(v.y) <= kNear && std::fabs(v.z - 1) <= kNear);
    default: return true;
    }
}

// T must be exactly the member's type, since std::get does not convert: a table entry's kind and
// member pointer have to agree.
template <typename T, typename R>
const T& field(const eg::Group<R>& g, const R& r) {
    return r.*std::get<T R::*>(g.member);
}

template <typename R>
void write_group(StickyWriter& w, const eg::Group<R>& g, const R& r) {
    using eg::Kind;
    switch (g.kind) {
    case Kind::Marker: w.write_string(100, g.marker); return;
    case Kind::Point:
        if (const Vector3& v = field<Vector3>(g, r); written(g.omit, v)) w.write_point3d(g.code, v);
        return;
    case Kind::Optional:
        if (const auto& v = field<std::optional<Vector3>>(g, r)) w.write_point3d(g.code, *v);
        return;
    case Kind::Real:
        if (const double v = field<double>(g, r); written(g.omit, v)) w.write_double(g.code, v);
        return;
    case Kind::Angle:
        // The rule sees the stored angle; the conversion to degrees comes after it.
        if (const double v = field<double>(g, r); written(g.omit, v)) w.write_double(g.code, degrees(v));
        return;
    case Kind::Text: w.write_string(g.code, field<std::string>(g, r)); return;
    // WhenZero is the one rule honoured here. The cast keeps the bits, so 0x8000 is written as
    // -32768.
    case Kind::Flags16:
        if (const std::uint16_t v = field<std::uint16_t>(g, r); v != 0 || g.omit != eg::Omit::WhenZero)
            w.write_i16(g.code, static_cast<std::int16_t>(v));
        return;
    case Kind::Choice: w.write_i16(g.code, field<std::uint8_t>(g, r)); return;
    case Kind::ByteChoice: w.write_byte(g.code, field<std::uint8_t>(g, r)); return;
    // Only the low four bits are written: 19 goes out as 3.
    case Kind::EdgeFlags:
        if (const std::uint8_t v = field<std::uint8_t>(g, r); v != 0 || g.omit != eg::Omit::WhenZero)
            w.write_i16(g.code, static_cast<std::int16_t>(v & 15));
        return;
    case Kind::Long: w.write_i32(g.code, field<std::int32_t>(g, r)); return;
    case Kind::Flag: w.write_bool(g.code, field<bool>(g, r)); return;
    case Kind::Short: w.write_i16(g.code, field<std::int16_t>(g, r)); return;
    case Kind::OnByte: w.write_i16(g.code, field<std::uint8_t>(g, r)); return;
    }
}

}  // namespace entity_group_detail

// Taking the table as an array reference lets N be deduced, so no length is passed that could
// disagree with it.
template <typename R, std::size_t N>
DxfResult<void> write_groups(StickyWriter& w, const R& r, const entity_groups::Group<R> (&groups)[N]) {
    for (const auto& g : groups) entity_group_detail::write_group(w, g, r);
    return w.status();
}

}  // namespace plotwerk::io::dxf::writer
