#pragma once
// The reading of the class-backed objects' values from the groups the DXF
// reader collected: the value conventions they share, the reading
// direction of their field descriptions, and the reading of a kind.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <optional>
#include <variant>

#include "plotwerk/error.hpp"
#include "plotwerk/io/dxf/class_object_fields.hpp"
#include "plotwerk/io/dxf/reader/class_dxf_fields.hpp"
#include "plotwerk/objects/class_object.hpp"
#include "plotwerk/types.hpp"
#include "support/saturating_cast.hpp"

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

// The reading direction of the shared field descriptions
// (class_object_fields.hpp): each operation takes the next value of its
// slot under the marker last named, by the conventions of Under; the DWG
// forms of the fields play no part.
struct Reading {
    ClassDxfFields& f;
    DxfVersion dxf{};
    std::string_view current{};

    Under u() const { return {f, current}; }
    void marker(std::string_view m) { current = m; }
    template <typename T>
    void bl(std::int32_t c, T& v) { v = static_cast<T>(u().i32(c)); }
    template <typename T>
    void bs(std::int32_t c, T& v) { v = static_cast<T>(u().i16(c)); }
    void bd(std::int32_t c, double& v) { v = u().real(c); }
    void rd(std::int32_t c, double& v) { v = u().real(c); }
    void b(std::int32_t c, bool& v) { v = u().flag(c); }
    void rc(std::int32_t c, std::uint8_t& v) { v = u().byte16(c); }
    void t(std::int32_t c, std::string& v) { v = u().text(c); }
    void t_or(std::int32_t c, std::string& v, const std::string&) { t(c, v); }
    void cmc(std::int32_t c, Color& v) { v = u().color(c); }
    void cmc_true(std::int32_t c, std::int32_t rgb, Color& v) {
        v = u().color(c);
        if (!f.has(current, rgb)) return;
        const auto bits = static_cast<std::uint32_t>(u().i32(rgb));
        v = Color::rgb(static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 8),
                       static_cast<std::uint8_t>(bits));
    }
    void p3(std::int32_t c, Vector3& v) { v = u().point(c); }
    void rd2(std::int32_t c, Vector2& v) { v = u().point2(c); }
    void h(std::uint8_t, std::int32_t c, Handle& v) { v = u().handle(c); }
    void main_h(std::uint8_t, std::int32_t c, Handle& v) { v = u().handle(c); }
    // Seconds in the file, the milliseconds the model keeps.
    void ms(std::int32_t c, std::int32_t& v) {
        v = support::saturating_cast<std::int32_t>(static_cast<std::int64_t>(u().i32(c)) * 1000);
    }
    // A 64-bit value written as its signed decimal.
    void bll(std::int32_t c, std::uint64_t& v) { v = static_cast<std::uint64_t>(u().i64(c)); }
    void id_bytes(std::int32_t c, std::uint64_t& v) { bll(c, v); }
    // Eight groups of one byte each, the lowest first.
    void bytes8(std::int32_t c, std::uint64_t& v) {
        v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(u().byte32(c)) << (8 * i);
    }
    void bl_shifted(std::int32_t c, std::int32_t& v, std::uint32_t shift) {
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(u().i32(c)) - shift);
    }
    // Groups whose value is fixed: read and dropped.
    void constant(std::int32_t c, std::int32_t) { (void)u().i32(c); }
    void constant_text(std::int32_t c, std::string_view) { (void)u().text(c); }
    // A reader takes fields written only under a condition whenever they
    // are there.
    bool written_if(bool) const { return true; }

    template <typename V>
    std::int64_t count(std::int32_t c, V&, std::int64_t cap = 100000) { return u().count(c, cap); }
    // The entries of a list, while the object's padding budget allows;
    // `first` is the code an entry reads first.
    template <typename V, typename F>
    void items(V& list, std::int64_t n, std::int32_t first, F&& item) {
        u().entries(n, first, [&] {
            typename V::value_type e{};
            item(e);
            list.push_back(std::move(e));
        });
    }
    template <typename V, typename F>
    void list(std::int32_t c, V& v, std::int32_t first, F&& item) { items(v, count(c, v), first, item); }
    template <typename V, typename F>
    void short_list(std::int32_t c, V& v, std::int32_t first, const char*, F&& item) { list(c, v, first, item); }
    bool dwg_r2000_on() const { return true; }
    static constexpr bool in_dwg() { return false; }
    // A Julian date: its day and the milliseconds of the day, rounded half
    // away from zero.
    void julian(std::int32_t c, std::int32_t& day, std::int32_t& milliseconds) {
        const double stamp = u().real(c);
        const double whole = std::floor(stamp);
        day = support::saturating_cast<std::int32_t>(whole);
        milliseconds = support::saturating_cast<std::int32_t>(std::round((stamp - whole) * 86400000.0));
    }
    // The binary index is not kept.
    void empty_index(std::int32_t c) {
        (void)u().i32(c);
        (void)f.strings(current);
    }
    // The row count as the file gives it; at most 100000 rows are read.
    std::int64_t row_count(std::int32_t c, std::int32_t& rows, std::int64_t) {
        rows = u().i32(c);
        return std::clamp<std::int64_t>(rows, 0, 100000);
    }
    template <typename V>
    std::int64_t cells(std::int64_t rows, const V&) const { return rows; }
    static bool known_cell_kind(std::int32_t kind) { return kind >= 1 && kind <= 5; }
    // A text that frames a block: passed over.
    void label(std::int32_t, std::string_view) {}
    // The next value of the code that is not the block's label.
    void t_after(std::int32_t c, std::string& v, std::string_view label) {
        for (;;) {
            if (!f.has(current, c)) return v.clear();
            v = u().text(c);
            if (v != label) return;
        }
    }
    template <typename V, typename F>
    void list_first(std::int32_t c, V& v, std::int32_t first, std::int64_t cap, F&& item) {
        items(v, count(c, v, cap), first, item);
    }
    // The low 8 bits of a 32-bit read.
    void byte32(std::int32_t c, std::uint8_t& v) { v = u().byte32(c); }
    // What the file gave for a value another field holds.
    template <typename T>
    void set(T& field, const T& value) { field = value; }
    // The alternative the read kind number chose, or none.
    template <typename T, typename... A>
    T* choose(std::variant<A...>& v, bool chosen) { return chosen ? &v.template emplace<T>() : nullptr; }
    // A list whose count holds its entries less one.
    template <typename V, typename F>
    void less_one_list(std::int32_t c, V& v, std::int32_t first, std::int64_t cap, const char*, F&& item) {
        items(v, count(c, v, cap) + 1, first, item);
    }
    // A handle read when `read` is set.
    void optional_h(std::uint8_t, std::int32_t c, std::optional<Handle>& v, bool read) {
        if (read) v = u().handle(c);
    }
    // A 16-bit value the file holds as a 32-bit one.
    template <typename T>
    void bs_l(std::int32_t c, T& v) { v = static_cast<T>(u().i32(c)); }
    std::int32_t segment_kind(std::int32_t held) const { return held; }
    // A value behind a flag.
    template <typename T, typename F>
    void optional(std::int32_t c, std::optional<T>& v, F&& item) {
        if (!u().flag(c)) return;
        T e{};
        item(e);
        v = std::move(e);
    }
    // A count above `cap` makes `cap` entries.
    template <typename V, typename F>
    void capped_list(std::int32_t c, V& v, std::int32_t first, std::int64_t cap, F&& item) {
        items(v, count(c, v, cap), first, item);
    }
};

// Reads the kind `value` holds (a default of it, chosen by the record's
// name) from the collected groups. A data table with a column of an
// unknown cell kind fails the read.
DxfResult<ClassObjectData> read_kind(ClassDxfFields& fields, ClassObjectData value, DxfVersion version);

}  // namespace plotwerk::io::dxf::reader::class_kinds
