#pragma once
// The two DWG directions of the class-backed objects' bodies after their
// common object data (in the manner of entity_walk.hpp): a direction
// supplies one operation per value code; the reader's stores what it reads
// into the value, the writer's writes the value's field (the writer walks
// a const value). The fields themselves are the descriptions each kind
// shares with its DXF groups (class_object_fields.hpp), which the DWG
// directions run through Shared.
//
// The few places where the directions must differ (a reader that caps a
// list the writer writes whole) are spelt out by the operation that does
// it, never by a copy of the field list.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/body_reading.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_bodies.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/merged_writer.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/short_count.hpp"
#include "plotwerk/types/version.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg::class_object_walk {

namespace c = object_reader::class_object;

// The reading direction: each value code reads into its field.
struct Reading {
    static constexpr bool reading = true;
    DwgMergedReader& r;
    DwgVersion dwg{};
    DxfVersion dxf{};

    DwgBitReader& m() { return r.main(); }
    template <typename T>
    void bl(T& v) { v = static_cast<T>(m().read_bit_long()); }
    template <typename T>
    void bs(T& v) { v = static_cast<T>(m().read_bit_short()); }
    void bd(double& v) { v = m().read_bit_double(); }
    void b(bool& v) { v = m().read_bit(); }
    void rc(std::uint8_t& v) { v = m().read_byte(); }
    void rd(double& v) { v = m().read_raw_double(); }
    void bll(std::uint64_t& v) { v = m().read_bit_long_long(); }
    void rd2(Vector2& v) {
        const auto p = m().read_2raw_double();
        v = {p[0], p[1]};
    }
    void p3(Vector3& v) { v = object_reader::objects::read_3bd(m()); }
    // Eight bytes, the lowest first.
    void bytes8(std::uint64_t& v) {
        v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<std::uint64_t>(m().read_byte()) << (8 * i);
    }
    void cmc(Color& v) { v = object_reader::objects::read_cmc(r); }
    void t(std::string& v) { v = object_reader::read_record_text(r); }
    // A text the writer replaces by `fallback` when it is empty.
    void t_or(std::string& v, const std::string&) { t(v); }
    // A handle of the handle stream; the code is the writer's.
    void h(std::uint8_t, Handle& v) { v = Handle(r.read_handle()); }
    // A handle the record keeps in its data stream.
    void main_h(std::uint8_t, Handle& v) { v = Handle(r.read_main_handle()); }
    // A handle the record has (the writer writes the null handle for none).
    void opt_h(std::uint8_t code, std::optional<Handle>& v) {
        Handle read;
        h(code, read);
        v = read;
    }
    // A BL held as `v` + `shift` in the file (wrapping).
    void bl_shifted(std::int32_t& v, std::uint32_t shift) {
        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(m().read_bit_long()) - shift);
    }

    // A list's count: a BL checked against the bits left (or the given BS).
    template <typename V>
    std::int64_t count(V&) { return r.read_count(); }
    template <typename V>
    std::int64_t bs_count(V&, std::int64_t, const char*) { return r.checked_count(m().read_bit_short()); }
    // The `n` entries of a list, read until the first sticky error; at most
    // `keep` of them are kept, the rest read and dropped so the fields after
    // them stay in place.
    template <typename V, typename F>
    void items(V& list, std::int64_t n, F&& item, std::int64_t keep = INT64_MAX) {
        for (std::int64_t i = 0; i < n && !r.has_error(); ++i) {
            typename V::value_type e{};
            item(e);
            if (i < keep) list.push_back(std::move(e));
        }
    }
    // An optional value behind a flag.
    template <typename T, typename F>
    void optional(std::optional<T>& v, F&& item) {
        bool present = false;
        b(present);
        if (!present) return;
        T e{};
        item(e);
        v = std::move(e);
    }
};

// The writing direction: each value code writes its field.
struct Writing {
    static constexpr bool reading = false;
    DwgMergedWriter& w;
    DwgVersion dwg{};
    DxfVersion dxf{};

    DwgBitWriter& m() { return w.main(); }
    template <typename T>
    void bl(const T& v) { m().write_bit_long(static_cast<std::int32_t>(v)); }
    template <typename T>
    void bs(const T& v) { m().write_bit_short(static_cast<std::int16_t>(v)); }
    void bd(double v) { m().write_bit_double(v); }
    void b(bool v) { m().write_bit(v); }
    void rc(std::uint8_t v) { m().write_byte(v); }
    void rd(double v) { m().write_raw_double(v); }
    void bll(std::uint64_t v) { m().write_bit_long_long(v); }
    void rd2(Vector2 v) { m().write_2raw_double(v.x, v.y); }
    void p3(Vector3 v) { m().write_3bit_double({v.x, v.y, v.z}); }
    void bytes8(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) rc(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void cmc(const Color& v) { w.write_cm_color(v); }
    void t(std::string_view v) { w.text_stream().write_variable_text(v); }
    void t_or(const std::string& v, const std::string& fallback) { t(v.empty() ? fallback : v); }
    void h(std::uint8_t code, Handle v) { w.handles().write_handle(code, v.value); }
    void main_h(std::uint8_t code, Handle v) { m().write_handle(code, v.value); }
    void opt_h(std::uint8_t code, const std::optional<Handle>& v) { h(code, v.value_or(Handle{})); }
    void bl_shifted(std::int32_t v, std::uint32_t shift) {
        bl(static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + shift));
    }

    template <typename V>
    std::int64_t count(const V& v) {
        bl(support::saturating_cast<std::int32_t>(v.size()));
        return static_cast<std::int64_t>(v.size());
    }
    // A BS count holds at most `limit` entries; the rest are not written,
    // and said as `what`.
    template <typename V>
    std::int64_t bs_count(const V& v, std::int64_t limit, const char* what) {
        const auto n = std::min<std::int64_t>(static_cast<std::int64_t>(v.size()), limit);
        w.note_list_cut(what, v.size(), static_cast<std::size_t>(n));
        bs(n);
        return n;
    }
    template <typename V, typename F>
    void items(const V& list, std::int64_t n, F&& item, std::int64_t = INT64_MAX) {
        for (std::int64_t i = 0; i < n; ++i) {
            const auto& e = list[static_cast<std::size_t>(i)];
            item(e);
        }
    }
    template <typename T, typename F>
    void optional(const std::optional<T>& v, F&& item) {
        b(v.has_value());
        if (v) item(*v);
    }
};

// A direction as the shared field descriptions of class_object_fields.hpp
// ask for it: each operation of a field with its DXF code runs the DWG
// operation of the field's stored form, and the DXF-only ones (markers,
// fixed groups) do nothing.
template <typename Io>
struct Shared {
    Io& io;
    DwgVersion dwg{};
    DxfVersion dxf{};

    explicit Shared(Io& d) : io(d), dwg(d.dwg), dxf(d.dxf) {}
    void bl(std::int32_t, auto& v) { io.bl(v); }
    void bs(std::int32_t, auto& v) { io.bs(v); }
    void bd(std::int32_t, auto& v) { io.bd(v); }
    void rd(std::int32_t, auto& v) { io.rd(v); }
    void b(std::int32_t, auto& v) { io.b(v); }
    void rc(std::int32_t, auto& v) { io.rc(v); }
    void t(std::int32_t, auto& v) { io.t(v); }
    void t_or(std::int32_t, auto& v, const std::string& fallback) { io.t_or(v, fallback); }
    void cmc(std::int32_t, auto& v) { io.cmc(v); }
    void cmc_true(std::int32_t, std::int32_t, auto& v) { io.cmc(v); }
    void p3(std::int32_t, auto& v) { io.p3(v); }
    void rd2(std::int32_t, auto& v) { io.rd2(v); }
    void h(std::uint8_t code, std::int32_t, auto& v) { io.h(code, v); }
    void main_h(std::uint8_t code, std::int32_t, auto& v) { io.main_h(code, v); }
    void ms(std::int32_t, auto& v) { io.bl(v); }
    void bll(std::int32_t, auto& v) { io.bll(v); }
    void id_bytes(std::int32_t, auto& v) { io.bytes8(v); }
    void bytes8(std::int32_t, auto& v) { io.bytes8(v); }
    void bl_shifted(std::int32_t, auto& v, std::uint32_t shift) { io.bl_shifted(v, shift); }
    void marker(const char*) {}
    void constant(std::int32_t, std::int32_t) {}
    void constant_text(std::int32_t, std::string_view) {}
    bool written_if(bool written) const { return written; }
    std::int64_t count(std::int32_t, auto& v) { return io.count(v); }
    template <typename V, typename F>
    void items(V& v, std::int64_t n, std::int32_t, F&& item) { io.items(v, n, item); }
    template <typename V, typename F>
    void list(std::int32_t, V& v, std::int32_t, F&& item) { io.items(v, io.count(v), item); }
    bool dwg_r2000_on() const { return dwg >= DwgVersion::AC15; }
    static constexpr bool in_dwg() { return true; }
    void julian(std::int32_t, auto& day, auto& milliseconds) {
        io.bl(day);
        io.bl(milliseconds);
    }
    // An empty index: a bit long 0.
    void empty_index(std::int32_t) {
        std::int32_t none = 0;
        io.bl(none);
    }
    // The row count: a reader gives -1 when the cells cannot fit.
    std::int64_t row_count(std::int32_t, auto& rows, std::int64_t columns) {
        if constexpr (Io::reading) {
            const std::int64_t n = io.r.read_count();
            // Both counts fit in 32 bits, so their product fits in 64.
            const std::int64_t cells = columns * n;
            if (io.r.checked_count(cells) != cells) return -1;
            rows = static_cast<std::int32_t>(n);
            return n;
        } else {
            io.bl(rows);
            return rows;
        }
    }
    template <typename V>
    std::int64_t cells(std::int64_t rows, const V& values) {
        if constexpr (Io::reading) return io.r.checked_count(rows);
        else return static_cast<std::int64_t>(values.size());
    }
    bool known_cell_kind(std::int32_t kind) const { return !Io::reading || (kind >= 1 && kind <= 5); }
    void byte32(std::int32_t, auto& v) { io.rc(v); }
    void bs_l(std::int32_t, auto& v) { io.bs(v); }
    // Only 19 and 23 are read as segments.
    std::int32_t segment_kind(std::int32_t held) const { return held == 23 ? 23 : 19; }
    template <typename T>
    auto* choose(auto& variant, bool chosen) {
        if constexpr (Io::reading) return chosen ? &variant.template emplace<T>() : nullptr;
        else return std::get_if<T>(&variant);
    }
    void set(auto& field, const auto& value) {
        if constexpr (Io::reading) field = value;
    }
    // The count less one goes first, as a BS: a list always holds at least
    // one entry (the writer writes a default one for none; a count the
    // reader rejects still leaves it the one).
    template <typename V, typename F>
    void less_one_list(std::int32_t, V& v, std::int32_t, std::int64_t, const char* what, F&& item) {
        if constexpr (Io::reading) {
            std::int16_t last = 0;
            io.bs(last);
            const std::int64_t n = io.r.checked_count(last);
            for (std::int64_t i = 0; i <= n && !io.r.has_error(); ++i) item(v.emplace_back());
            if (v.empty()) item(v.emplace_back());
        } else {
            const std::size_t n = std::min<std::size_t>(v.size(), 32768);
            io.w.note_list_cut(what, v.size(), n);
            io.bs(n == 0 ? 0 : n - 1);
            const typename V::value_type none{};
            if (n == 0) item(none);
            for (std::size_t i = 0; i < n; ++i) item(v[i]);
        }
    }
    void optional_h(std::uint8_t code, std::int32_t, auto& v, bool present) {
        if (present) io.opt_h(code, v);
    }
    template <typename T, typename F>
    void optional(std::int32_t, T& v, F&& item) { io.optional(v, item); }
    void label(std::int32_t, std::string_view) {}
    void t_after(std::int32_t, auto& v, std::string_view) { io.t(v); }
    // The reader reads at most `cap` entries, the writer writes them all.
    template <typename V, typename F>
    void list_first(std::int32_t, V& v, std::int32_t, std::int64_t cap, F&& item) {
        std::int64_t n = io.count(v);
        if constexpr (Io::reading) n = std::min(n, cap);
        io.items(v, n, item);
    }
    template <typename V, typename F>
    void short_list(std::int32_t, V& v, std::int32_t, const char* what, F&& item) {
        io.items(v, io.bs_count(v, static_cast<std::int64_t>(kMaxShortCount), what), item);
    }
    // A DWG reader keeps at most `cap` entries.
    template <typename V, typename F>
    void capped_list(std::int32_t, V& v, std::int32_t, std::int64_t cap, F&& item) {
        io.items(v, io.count(v), item, cap);
    }
};

// Walks the body of the value when its kind has a description and says
// whether it did: the reader's fills the value (a default of the kind the
// class name chose), the writer's writes it; false also when a reader gave
// up on the value (a data table that cannot be read).
bool walk_body(Reading& io, ClassObjectData& value);
bool walk_body(Writing& io, const ClassObjectData& value);

}  // namespace plotwerk::io::dwg::class_object_walk
