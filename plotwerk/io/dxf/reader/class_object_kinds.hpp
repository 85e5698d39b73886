#pragma once
// The kinds of class-backed object the DXF reader builds from the groups it
// collected, each by its accepted (upper-cased) type names, and the value
// conventions they share.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "plotwerk/error.hpp"
#include "plotwerk/io/dxf/reader/class_dxf_fields.hpp"
#include "plotwerk/objects/class_object.hpp"
#include "plotwerk/types.hpp"

namespace plotwerk::io::dxf::reader::class_kinds {

// The groups of one subclass marker, read by the value conventions of the
// class-backed objects: a missing or malformed value is 0, 0.0, empty or
// the null handle; a flag is an integer that is not 0.
struct Under {
    ClassDxfFields& f;
    std::string_view marker;

    std::int16_t i16(std::int32_t c) const { return f.i16(marker, c); }
    std::int32_t i32(std::int32_t c) const { return f.i32(marker, c); }
    std::int64_t i64(std::int32_t c) const { return f.i64(marker, c); }
    double real(std::int32_t c) const { return f.f64(marker, c); }
    bool flag(std::int32_t c) const { return f.i32(marker, c) != 0; }
    // The low 8 bits of a 16-bit or of a 32-bit read.
    std::uint8_t byte16(std::int32_t c) const { return static_cast<std::uint8_t>(f.i16(marker, c) & 0xFF); }
    std::uint8_t byte32(std::int32_t c) const { return static_cast<std::uint8_t>(f.i32(marker, c) & 0xFF); }
    Color color(std::int32_t c) const { return Color::from_index(f.i16(marker, c)); }
    std::string text(std::int32_t c) const { return f.string(marker, c); }
    Handle handle(std::int32_t c) const { return f.handle(marker, c); }
    Vector2 point2(std::int32_t c) const { return f.point2(marker, c); }
    Vector3 point(std::int32_t c) const { return f.point3(marker, c); }

    // A count read from c: below 1 no entries, else at most cap.
    std::int64_t count(std::int32_t c, std::int64_t cap = 100000) const {
        return std::clamp<std::int64_t>(i32(c), 0, cap);
    }
    // Runs add once per entry, n times, while the object's padding budget
    // allows; first is the code the entry reads first.
    template <typename Add>
    void entries(std::int64_t n, std::int32_t first, Add&& add) const {
        for (std::int64_t i = 0; i < n && f.may_add_entry(marker, first); ++i) add();
    }
};

using KindReader = DxfResult<ClassObjectData> (*)(ClassDxfFields&, DxfVersion);

struct NamedKind {
    std::string_view name;
    KindReader read;
};

// Sun, sun study, light list, render records, render settings,
// environments and backgrounds.
std::span<const NamedKind> scene_kinds() noexcept;
// Point clouds, model references, paths, map images, device properties,
// section objects and documentation view styles.
std::span<const NamedKind> model_kinds() noexcept;
// The view representation objects.
std::span<const NamedKind> view_rep_kinds() noexcept;
// Data tables and links, indexes, layer filters, VBA projects, context-data
// and subentity managers and the objects without values.
std::span<const NamedKind> data_kinds() noexcept;

}  // namespace plotwerk::io::dxf::reader::class_kinds
