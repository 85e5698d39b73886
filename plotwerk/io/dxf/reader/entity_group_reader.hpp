#pragma once
// Reads an entity record through its group table: each pair whose code a
// group of the table takes is stored by that group's rule, points are
// resolved at the end of the record in table order, and the rest goes to
// the common entity codes as in every entity reader.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "plotwerk/io/dxf/entity_groups.hpp"
#include "plotwerk/io/dxf/reader/entity_loop.hpp"

namespace plotwerk::io::dxf::reader {

namespace entity_group_detail {

namespace eg = entity_groups;

// The coordinates of a point group read so far.
struct PendingPoint {
    std::optional<double> x, y, z;
    bool met = false;
    std::optional<Vector3> get() const {
        if (!x || !y) return std::nullopt;
        return Vector3{*x, *y, z.value_or(0.0)};
    }
};

template <typename T, typename R>
T* field(const eg::Group<R>& g, R& r) {
    if (const auto* m = std::get_if<T R::*>(&g.member)) return &(r.**m);
    return nullptr;
}

// A field of the 16-bit kinds: what make gives for the pair's value, when
// it parses.
template <typename T, typename R, typename Make>
void from_short(const eg::Group<R>& g, R& r, const DxfCodePair& p, Make&& make) {
    if (auto v = p.as_i16())
        if (T* f = field<T>(g, r)) *f = make(*v);
}

template <typename R>
void take(const eg::Group<R>& g, PendingPoint& point, R& r, const DxfCodePair& p) {
    using eg::Kind;
    switch (g.kind) {
        case Kind::Marker:
            return;
        case Kind::Point:
        case Kind::Optional:
            point.met = true;
            if (auto v = p.as_double())
                (p.code == g.code ? point.x : p.code == g.code + 10 ? point.y : point.z) = *v;
            return;
        case Kind::Real:
            if (double* f = field<double>(g, r)) set_real(p, *f);
            return;
        case Kind::Angle:
            if (double* f = field<double>(g, r)) set_angle(p, *f);
            return;
        case Kind::Text:
            if (std::string* f = field<std::string>(g, r)) *f = p.value;
            return;
        case Kind::Flags16:
            return from_short<std::uint16_t>(g, r, p, [](std::int16_t v) { return std::uint16_t(v); });
        case Kind::Choice:
        case Kind::ByteChoice:
            return from_short<std::uint8_t>(g, r, p, [&](std::int16_t v) {
                const auto u = static_cast<std::uint16_t>(v);
                if (u <= g.limit) return static_cast<std::uint8_t>(u);
                // None of the field's values: a writer says what it took.
                if (v != g.otherwise) r.common.note_value_taken(g.code, v, g.otherwise);
                return g.otherwise;
            });
        case Kind::EdgeFlags:
            return from_short<std::uint8_t>(
                g, r, p, [](std::int16_t v) { return std::uint8_t(std::uint16_t(v) & 0x0Fu); });
        case Kind::Long:
            if (auto v = p.as_i32())
                if (std::int32_t* f = field<std::int32_t>(g, r)) *f = *v;
            return;
        case Kind::Flag:
            return from_short<bool>(g, r, p, [](std::int16_t v) { return v != 0; });
        case Kind::Short:
            return from_short<std::int16_t>(g, r, p, [](std::int16_t v) { return v; });
        case Kind::OnByte:
            return from_short<std::uint8_t>(g, r, p, [](std::int16_t v) { return std::uint8_t(v != 0); });
    }
}

// A point group at the end of the record: set when its x and y came, else
// from its fallback when it has one; an optional point is set or cleared
// when any of its groups came.
template <typename R>
void finish(const eg::Group<R>& g, const PendingPoint& point, R& r) {
    if (g.kind == eg::Kind::Point) {
        Vector3* f = field<Vector3>(g, r);
        if (!f) return;
        if (auto v = point.get()) *f = *v;
        else if (g.fallback) *f = r.*g.fallback;
    } else if (g.kind == eg::Kind::Optional && point.met) {
        if (std::optional<Vector3>* f = field<std::optional<Vector3>>(g, r)) *f = point.get();
    }
}

}  // namespace entity_group_detail

// Reads the record's pairs up to the next code-0 pair: own(record, pair)
// first (a kind's codes beyond its table), then the table, then the common
// entity codes.
template <typename R, std::size_t N, typename Own>
DxfResult<R> read_groups(SectionReader& section, R record, const entity_groups::Group<R> (&groups)[N], Own&& own) {
    namespace d = entity_group_detail;
    std::array<d::PendingPoint, N> points{};
    auto r = read_record(section, std::move(record), [&](R& e, const DxfCodePair& p) {
        if (own(e, p)) return true;
        for (std::size_t i = 0; i < N; ++i) {
            if (!entity_groups::takes(groups[i], p.code)) continue;
            d::take(groups[i], points[i], e, p);
            return true;
        }
        return false;
    });
    if (!r) return r;
    for (std::size_t i = 0; i < N; ++i) d::finish(groups[i], points[i], *r);
    return r;
}

template <typename R, std::size_t N>
DxfResult<R> read_groups(SectionReader& section, R record, const entity_groups::Group<R> (&groups)[N]) {
    return read_groups(section, std::move(record), groups, [](R&, const DxfCodePair&) { return false; });
}

// As read_groups, for a kind whose colour number (62) is held apart until
// the record ends (HeldColor).
template <typename R, std::size_t N>
DxfResult<R> read_groups_with_held_color(SectionReader& section, R record,
                                         const entity_groups::Group<R> (&groups)[N]) {
    HeldColor color;
    auto r = read_groups(section, std::move(record), groups, [&](R&, const DxfCodePair& p) { return color.take(p); });
    if (r) color.apply(r->common);
    return r;
}

}  // namespace plotwerk::io::dxf::reader
