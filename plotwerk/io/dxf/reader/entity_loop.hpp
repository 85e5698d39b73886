#pragma once
// The reading loop that the entity readers share: points gathered from
// their coordinate codes, and the record loop that applies a kind's own
// codes first and offers the rest to the common entity codes.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dxf/reader/entity_reader.hpp"
#include "plotwerk/io/dxf/reader/section_loop.hpp"

namespace plotwerk::io::dxf::reader {

inline constexpr double kDegToRad = 0.017453292519943295;

// Gathers the coordinates of one point: x from the base code, y from +10,
// z from +20 (real values only); set at the end only when x and y came.
struct PointBuilder {
    explicit PointBuilder(std::int32_t base_code) : base(base_code) {}
    std::int32_t base;
    std::optional<double> x, y, z;
    bool take(const DxfCodePair& p) {
        if (p.code != base && p.code != base + 10 && p.code != base + 20) return false;
        if (auto v = p.as_double()) (p.code == base ? x : p.code == base + 10 ? y : z) = *v;
        return true;
    }
    bool complete() const noexcept { return x && y; }
    std::optional<Vector3> get() const {
        if (!complete()) return std::nullopt;
        return Vector3{*x, *y, z.value_or(0.0)};
    }
    void apply(Vector3& target) const {
        if (auto v = get()) target = *v;
    }
};

// The points of a repeated coordinate group (10/20/30, 11/21/31 ...): each
// x closes the point before it, which is kept when its x and y came; a y or
// z before the first x is lost.
struct PointList {
    explicit PointList(std::int32_t base_code) : base(base_code) {}
    std::int32_t base;
    bool open = false;
    std::optional<double> x, y, z;

    bool take(const DxfCodePair& p, std::vector<Vector3>& out) {
        if (p.code == base) {
            close(out);
            open = true;
            x = p.as_double();
            y.reset();
            z.reset();
            return true;
        }
        if (p.code != base + 10 && p.code != base + 20) return false;
        if (auto v = p.as_double(); v && open) (p.code == base + 10 ? y : z) = *v;
        return true;
    }
    void close(std::vector<Vector3>& out) {
        if (open && x && y) out.push_back(Vector3{*x, *y, z.value_or(0.0)});
        open = false;
    }
};

// The colour of the last 62 is held apart; a true colour (420) wins over it
// in either order.
struct HeldColor {
    Color held = Color::by_layer();
    bool take(const DxfCodePair& p) {
        if (p.code != 62) return false;
        if (auto v = p.as_i16()) held = Color::from_index(*v);
        return true;
    }
    void apply(EntityCommon& c) const {
        if (c.color.kind() != Color::Kind::Rgb) c.color = held;
    }
};

// Reads the entity's pairs up to the next code-0 pair (pushed back) or the
// end of the input: the graphics of its common part first, then
// own(entity, pair), then the common codes; a code none takes is dropped.
// own gives a bool, or a DxfResult<bool> when it reads nested pairs itself.
template <typename Entity, typename Own>
DxfResult<Entity> read_record(SectionReader& section, Entity entity, Own&& own) {
    LentPair lent(section.stream);
    DxfCodePair& pair = lent.get();
    CommonGraphics graphics;
    for (;;) {
        auto more = next_record_pair(section.stream, pair);
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) {
            graphics.finish(record_common(entity));
            return entity;
        }
        if (graphics.take(pair)) continue;
        if constexpr (std::is_same_v<decltype(own(entity, pair)), bool>) {
            if (own(entity, pair)) continue;
        } else {
            auto taken = own(entity, pair);
            if (!taken) return std::unexpected(std::move(taken.error()));
            if (*taken) continue;
        }
        if (auto r = try_read_common_entity_code(section, pair, record_common(entity)); !r)
            return std::unexpected(std::move(r.error()));
    }
}

// Stores a real value when the pair holds one.
inline bool set_real(const DxfCodePair& p, double& field) {
    if (auto v = p.as_double()) field = *v;
    return true;
}
inline bool set_angle(const DxfCodePair& p, double& field) {
    if (auto v = p.as_double()) field = *v * kDegToRad;
    return true;
}
// Stores a 16-bit value, as the field's type, when the pair holds one.
template <typename T>
bool set_short(const DxfCodePair& p, T& field) {
    if (auto v = p.as_i16()) field = *v;
    return true;
}
// A 16-bit value that is on when it is not 0.
inline bool set_switch(const DxfCodePair& p, bool& field) {
    if (auto v = p.as_i16()) field = *v != 0;
    return true;
}
inline bool set_bool(const DxfCodePair& p, bool& field) {
    if (auto v = p.as_bool()) field = *v;
    return true;
}
// A colour given by its index.
inline bool set_index_color(const DxfCodePair& p, Color& field) {
    if (auto v = p.as_i16()) field = Color::from_index(*v);
    return true;
}

// A handle, white space around the digits trimmed as around every value.
inline std::optional<Handle> handle_value(const DxfCodePair& p) noexcept { return parse_handle_text(p.value); }

}  // namespace plotwerk::io::dxf::reader
