#pragma once
// The two directions of a DWG record body walk. A body is one function
// template over the direction (walk(Io&, Record&)): the reader runs it with
// Reading, which stores what it reads into the record, the writer with
// Writing, which writes the record's values (the writer walks a record
// made from the drawing's data). Each direction supplies one operation per
// value code; values a record does not keep pass through a local, which
// the reader drops and the writer writes as given. So each field, its code
// and its version gate are stated once for both directions.

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/merged_writer.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/vector.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dwg::record_walk {

// Where the reader stops reading a list early: never, at the first failed
// read of the main data, or at the first failed read of any stream.
enum class Until : std::uint8_t { Count, MainFailure, AnyFailure };

// The reading direction: each value code reads into its field. Handles
// come from the handle stream whatever code the writer gives them.
struct Reading {
    static constexpr bool kReads = true;
    DwgMergedReader& r;
    DwgVersion version{};
    DxfVersion dxf{};  // the finer version, where a layout needs it
    void b(bool& v) { v = r.main().read_bit(); }
    void bb(std::uint8_t& v) { v = r.main().read_2bits(); }
    void bs(std::int16_t& v) { v = r.main().read_bit_short(); }
    // A field of another integer type that the file keeps in a short or a
    // long.
    template <typename T>
    void bs(T& v) {
        v = static_cast<T>(r.main().read_bit_short());
    }
    void bl(std::int32_t& v) { v = r.main().read_bit_long(); }
    template <typename T>
    void bl(T& v) {
        v = static_cast<T>(r.main().read_bit_long());
    }
    void rc(std::uint8_t& v) { v = r.main().read_byte(); }
    // A short stored as a raw byte.
    void rc(std::int16_t& v) { v = r.main().read_byte(); }
    void bd(double& v) { v = r.main().read_bit_double(); }
    // A bit double stored as its difference from a default.
    void dd(double& v, double def) { v = r.main().read_bit_double_with_default(def); }
    void bt(double& v) { v = r.main().read_bit_thickness(); }
    void rd(double& v) { v = r.main().read_raw_double(); }
    void rd2(std::array<double, 2>& v) { v = r.main().read_2raw_double(); }
    void bd3(DwgPoint3& v) { v = r.main().read_3bit_double(); }
    void be(DwgPoint3& v) { v = r.main().read_bit_extrusion(); }
    void t(std::string& v) { v = object_reader::read_record_text(r); }
    // A colour in the form of the record's version: an index before
    // AC1018, then the true-colour form (its names read and dropped).
    void cmc(Color& v) { v = r.read_cm_color_with_names().color; }
    // A colour in the true-colour form whatever the version (a field that
    // only later versions keep).
    void true_color(Color& v) { v = r.read_cm_true_color(); }
    void cmc(Color& v, std::optional<std::string>& name, std::optional<std::string>& book) {
        auto c = r.read_cm_color_with_names();
        v = c.color;
        name = std::move(c.name);
        book = std::move(c.book);
    }
    void h(Handle& v, std::uint8_t) { v = Handle(r.read_handle()); }
    void h(std::optional<Handle>& v, std::uint8_t) { v = Handle(r.read_handle()); }
    // A handle of 0 is none.
    void oh(std::optional<Handle>& v, std::uint8_t) {
        const std::uint64_t h = r.read_handle();
        v = h == 0 ? std::nullopt : std::optional<Handle>(Handle(h));
    }
    // Values a layout has only from some version on.
    template <typename T>
    void b(std::optional<T>& v) {
        b(v.emplace());
    }
    template <typename T>
    void bs(std::optional<T>& v) {
        bs(v.emplace());
    }
    template <typename T>
    void bd(std::optional<T>& v) {
        bd(v.emplace());
    }
    template <typename T>
    void rc(std::optional<T>& v) {
        rc(v.emplace());
    }
    void t(std::optional<std::string>& v) { t(v.emplace()); }
    // A bit long count, checked against the bits left.
    void count(std::int32_t& v) { v = static_cast<std::int32_t>(r.read_count()); }
    void count(std::optional<std::int32_t>& v) { count(v.emplace()); }
    template <typename T>
    void count(T& v) {
        v = static_cast<T>(r.read_count());
    }
    // A bit long count of items that each take at least `bits` of the main
    // data, checked against what the main data has left.
    void main_count(std::int64_t& v, std::int64_t bits) { v = r.checked_main_count(r.main().read_bit_long(), bits); }
    // Whether a loop over `n` items goes on: while no stream of the record
    // holds an error (the items after a failed read are all zeros).
    bool more(std::int64_t i, std::int64_t n) const { return i < n && !r.has_error(); }
    void bd2(std::array<double, 2>& v) { v = r.main().read_2bit_double(); }
    // A handle reference kept in the main data.
    void main_h(Handle& v) { v = Handle(r.read_main_handle()); }
    // `n` raw bytes.
    void bytes(std::vector<std::byte>& v, std::size_t n) { v = r.main().read_bytes(n); }
    void bytes(std::vector<std::uint8_t>& v, std::size_t n) {
        v.clear();
        for (std::size_t i = 0; i < n; ++i) v.push_back(r.main().read_byte());
    }
    // Raw bytes after their bit long length, which the main data must hold.
    void bytes(std::vector<std::uint8_t>& v) {
        const std::int64_t n = r.checked_main_count(r.main().read_bit_long(), 8);
        const std::vector<std::byte> run = r.main().read_bytes(static_cast<std::uint64_t>(n));
        v.assign(reinterpret_cast<const std::uint8_t*>(run.data()),
                 reinterpret_cast<const std::uint8_t*>(run.data()) + run.size());
    }
    bool stops(Until until) const {
        return until == Until::AnyFailure ? r.has_error()
                                          : until == Until::MainFailure && r.main().has_error();
    }
    // A count from the record, checked against the bits left.
    std::size_t checked(std::int64_t n) {
        return static_cast<std::size_t>(std::max<std::int64_t>(r.checked_count(n), 0));
    }
    // A count of items of at least `bits` bits each in the main data,
    // checked against the bits it has left.
    std::size_t main_checked(std::int64_t n, std::int64_t bits) {
        return static_cast<std::size_t>(std::max<std::int64_t>(r.checked_main_count(n, bits), 0));
    }
    // Whether the main data holds `bits` more bits.
    bool room(std::int64_t bits) const { return r.main_remaining_bits() >= bits; }
    void bd3(Vector3& v) {
        const DwgPoint3 p = r.main().read_3bit_double();
        v = {p.x, p.y, p.z};
    }
    void rd2(Vector2& v) {
        const auto p = r.main().read_2raw_double();
        v = {p[0], p[1]};
    }
};

// The writing direction: each value code writes its field; a handle is
// written with the reference code given (an absent one as 0).
struct Writing {
    static constexpr bool kReads = false;
    DwgMergedWriter& w;
    DwgVersion version{};
    DxfVersion dxf{};
    void b(const bool& v) { w.main().write_bit(v); }
    void bb(const std::uint8_t& v) { w.main().write_2bits(v); }
    void bs(const std::int16_t& v) { w.main().write_bit_short(v); }
    template <typename T>
    void bs(const T& v) {
        w.main().write_bit_short(static_cast<std::int16_t>(v));
    }
    void bl(const std::int32_t& v) { w.main().write_bit_long(v); }
    template <typename T>
    void bl(const T& v) {
        w.main().write_bit_long(static_cast<std::int32_t>(v));
    }
    void rc(const std::uint8_t& v) { w.main().write_byte(v); }
    void rc(const std::int16_t& v) { w.main().write_byte(static_cast<std::uint8_t>(v)); }
    void bd(const double& v) { w.main().write_bit_double(v); }
    void dd(const double& v, double def) { w.main().write_bit_double_with_default(v, def); }
    void bt(const double& v) { w.main().write_bit_thickness(v); }
    void rd(const double& v) { w.main().write_raw_double(v); }
    void rd2(const std::array<double, 2>& v) { w.main().write_2raw_double(v[0], v[1]); }
    void bd3(const DwgPoint3& v) { w.main().write_3bit_double(v); }
    void be(const DwgPoint3& v) { w.main().write_bit_extrusion(v); }
    void t(const std::string& v) { w.text_stream().write_variable_text(v); }
    void cmc(const Color& v) { w.write_cm_color(v); }
    void true_color(const Color& v) { w.main().write_cm_true_color(v); }
    void cmc(const Color& v, const std::optional<std::string>& name, const std::optional<std::string>& book) {
        w.write_cm_color_with_names(v, name, book);
    }
    void h(const Handle& v, std::uint8_t code) { w.handles().write_handle(code, v.value); }
    void h(const std::optional<Handle>& v, std::uint8_t code) {
        w.handles().write_handle(code, v ? v->value : 0);
    }
    void oh(const std::optional<Handle>& v, std::uint8_t code) { h(v, code); }
    template <typename T>
    void b(const std::optional<T>& v) {
        b(v.value_or(T{}));
    }
    template <typename T>
    void bs(const std::optional<T>& v) {
        bs(v.value_or(T{}));
    }
    template <typename T>
    void bd(const std::optional<T>& v) {
        bd(v.value_or(T{}));
    }
    template <typename T>
    void rc(const std::optional<T>& v) {
        rc(v.value_or(T{}));
    }
    void t(const std::optional<std::string>& v) {
        w.text_stream().write_variable_text(v ? *v : std::string());
    }
    void count(const std::int32_t& v) { bl(v); }
    void count(const std::optional<std::int32_t>& v) { bl(v.value_or(0)); }
    template <typename T>
    void count(const T& v) {
        bl(static_cast<std::int32_t>(v));
    }
    void main_count(const std::int64_t& v, std::int64_t) { bl(static_cast<std::int32_t>(v)); }
    static bool more(std::int64_t i, std::int64_t n) { return i < n; }
    void bd2(const std::array<double, 2>& v) { bd(v[0]), bd(v[1]); }
    void main_h(const Handle& v) { w.main().write_handle(0, v.value); }
    void bytes(const std::vector<std::byte>& v, std::size_t) { w.main().write_bytes(v); }
    void bytes(const std::vector<std::uint8_t>& v, std::size_t) {
        w.main().write_bytes(std::as_bytes(std::span(v)));
    }
    // A run longer than a bit long counts is cut to what it counts.
    void bytes(const std::vector<std::uint8_t>& v) {
        const auto n = std::min<std::size_t>(v.size(), INT32_MAX);
        w.main().write_bit_long(static_cast<std::int32_t>(n));
        w.main().write_bytes(std::as_bytes(std::span(v.data(), n)));
    }
    static bool stops(Until) { return false; }
    static std::size_t checked(std::int64_t n) {
        return static_cast<std::size_t>(std::max<std::int64_t>(n, 0));
    }
    static bool room(std::int64_t) { return true; }
    static std::size_t main_checked(std::int64_t n, std::int64_t) { return checked(n); }
    void bd3(const Vector3& v) { w.main().write_3bit_double({v.x, v.y, v.z}); }
    void rd2(const Vector2& v) { w.main().write_2raw_double(v.x, v.y); }
};

// The item of a list at i, made first when reading.
template <typename Io, typename T>
T& item(Io&, std::vector<T>& v, std::int64_t i) {
    if constexpr (Io::kReads) v.emplace_back();
    return v[static_cast<std::size_t>(i)];
}

// Several values of one code in a row.
template <typename Io, typename... V>
void bits(Io& io, V&... values) {
    (io.b(values), ...);
}
template <typename Io, typename... V>
void shorts(Io& io, V&... values) {
    (io.bs(values), ...);
}
template <typename Io, typename... V>
void raw_bytes(Io& io, V&... values) {
    (io.rc(values), ...);
}
template <typename Io, typename... V>
void doubles(Io& io, V&... values) {
    (io.bd(values), ...);
}
template <typename Io, typename... V>
void points(Io& io, V&... values) {
    (io.bd3(values), ...);
}
template <typename Io, typename... V>
void texts(Io& io, V&... values) {
    (io.t(values), ...);
}
template <typename Io, typename... V>
void colors(Io& io, V&... values) {
    (io.cmc(values), ...);
}

// Several handles of one reference code in a row.
template <typename Io, typename... V>
void handles(Io& io, std::uint8_t code, V&... values) {
    (io.h(values, code), ...);
}

// The R2007 lighting fields before the ambient colour, which a viewport
// entity and the VPORT and VIEW records hold alike (the colour they write
// each in their own form).
template <typename Io, typename D>
void default_lighting(Io& io, D& d) {
    io.b(d.use_default_lights);
    io.rc(d.default_lighting_type);
    doubles(io, d.brightness, d.contrast);
}

// A list of `n` items, each walked by `item`: the reader appends them as
// they are read, up to where `until` stops it; the writer walks the first
// `n` items it holds.
template <typename Io, typename T, typename F>
void items(Io& io, std::vector<T>& list, std::size_t n, Until until, F&& item) {
    if constexpr (Io::kReads) {
        list.clear();
        for (std::size_t i = 0; i < n && !io.stops(until); ++i) item(list.emplace_back());
    } else {
        for (std::size_t i = 0; i < std::min(n, list.size()); ++i) item(list[i]);
    }
}

// A list with a bit long count.
template <typename Io, typename T, typename F>
void counted(Io& io, std::vector<T>& list, F&& item) {
    auto n = support::saturating_cast<std::int32_t>(list.size());
    io.count(n);
    items(io, list, static_cast<std::size_t>(std::max(n, 0)), Until::AnyFailure, item);
}

}  // namespace plotwerk::io::dwg::record_walk
