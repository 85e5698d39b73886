#pragma once
// The two directions of a shared record walk. A walk states each field of a
// record body once, with its value code and its version gate; a direction
// supplies one operation per value code. Reading stores what it reads into
// the record; writing writes the record's value (the writer walks a record
// made from the model). A value the writer derives from other fields (a
// flag for default values, a count) is computed by the walk before its
// code: the reading direction then overwrites it with what the file holds.

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/bit_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/merged_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/merged_writer.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg::entity_walk {

// The reading direction: each value code reads into its field.
struct Reading {
    static constexpr bool reads = true;
    DwgMergedReader& r;
    DwgVersion version{};
    DxfVersion dxf{};
    DwgBitReader& m = r.main();

    void b(bool& v) { v = m.read_bit(); }
    void bb(std::uint8_t& v) { v = m.read_2bits(); }
    void rc(std::uint8_t& v) { v = m.read_byte(); }
    template <typename T>
    void bs(T& v) { v = static_cast<T>(m.read_bit_short()); }
    template <typename T>
    void bl(T& v) { v = static_cast<T>(m.read_bit_long()); }
    void rd(double& v) { v = m.read_raw_double(); }
    void rd2(std::array<double, 2>& v) { v = m.read_2raw_double(); }
    void bd(double& v) { v = m.read_bit_double(); }
    // A bit double stored as its difference from a default.
    void dd(double& v, double def) { v = m.read_bit_double_with_default(def); }
    void bt(double& v) { v = m.read_bit_thickness(); }
    void bd3(DwgPoint3& v) { v = m.read_3bit_double(); }
    void be(DwgPoint3& v) { v = m.read_bit_extrusion(); }
    void cmc(Color& v) { v = r.read_cm_true_color(); }
    // A colour in the form of the record's version: an index before
    // AC1018, then the true-colour form (its names read and dropped).
    void cm(Color& v) { v = r.read_cm_color_with_names().color; }
    // A BL count of items that each take at least `bits` of the main data,
    // checked against what the main data has left.
    void main_count(std::int64_t& v, std::int64_t bits) { v = r.checked_main_count(m.read_bit_long(), bits); }
    // A BL count checked against the bits the record has left.
    template <typename T>
    void count(T& v) { v = static_cast<T>(r.read_count()); }
    // Whether a list loop goes on: while no stream of the record holds an
    // error, items after the first failed read being all zeros.
    bool more(std::int64_t i, std::int64_t n) const { return i < n && !r.has_error(); }
    // A run of bytes after its BL length, which the main data must hold.
    void bytes(std::vector<std::uint8_t>& v) {
        const std::int64_t n = r.checked_main_count(m.read_bit_long(), 8);
        const std::vector<std::byte> run = m.read_bytes(static_cast<std::uint64_t>(n));
        v.assign(reinterpret_cast<const std::uint8_t*>(run.data()),
                 reinterpret_cast<const std::uint8_t*>(run.data()) + run.size());
    }
    // A count read before, checked against the bits the record has left.
    std::int64_t checked(std::int64_t n) { return r.checked_count(n); }
    // Texts come from the text stream when the record has one.
    void tv(std::string& v) { v = (r.text ? *r.text : m).read_variable_text(); }
    // The handle's code is the writer's to choose; a reader resolves any.
    void h(std::uint8_t, Handle& v) { v = Handle(r.read_handle()); }
    // A list after its BL count, checked against the bits the record has
    // left; items are read only while no stream of the record holds an
    // error.
    template <typename T, typename Item>
    void list(std::vector<T>& v, Item&& item) {
        const std::int64_t n = r.read_count();
        for (std::int64_t i = 0; i < n && !r.has_error(); ++i) item(v.emplace_back());
    }
};

// The writing direction: each value code writes its field.
struct Writing {
    static constexpr bool reads = false;
    DwgMergedWriter& w;
    DwgVersion version{};
    DxfVersion dxf{};
    DwgBitWriter& m = w.main();

    void b(bool& v) { m.write_bit(v); }
    void bb(std::uint8_t& v) { m.write_2bits(v); }
    void rc(std::uint8_t& v) { m.write_byte(v); }
    template <typename T>
    void bs(T& v) { m.write_bit_short(static_cast<std::int16_t>(v)); }
    template <typename T>
    void bl(T& v) { m.write_bit_long(static_cast<std::int32_t>(v)); }
    void rd(double& v) { m.write_raw_double(v); }
    void rd2(std::array<double, 2>& v) { m.write_2raw_double(v[0], v[1]); }
    void bd(double& v) { m.write_bit_double(v); }
    void dd(double& v, double def) { m.write_bit_double_with_default(v, def); }
    void bt(double& v) { m.write_bit_thickness(v); }
    void bd3(DwgPoint3& v) { m.write_3bit_double(v); }
    void be(DwgPoint3& v) { m.write_bit_extrusion(v); }
    void cmc(Color& v) { m.write_cm_true_color(v); }
    void cm(Color& v) { w.write_cm_color(v); }
    template <typename T>
    void count(T& v) { m.write_bit_long(static_cast<std::int32_t>(v)); }
    void main_count(std::int64_t& v, std::int64_t) { m.write_bit_long(static_cast<std::int32_t>(v)); }
    bool more(std::int64_t i, std::int64_t n) const { return i < n; }
    // A run longer than a BL counts is cut to what it counts.
    void bytes(std::vector<std::uint8_t>& v) {
        const auto n = static_cast<std::size_t>(std::min<std::size_t>(v.size(), INT32_MAX));
        m.write_bit_long(static_cast<std::int32_t>(n));
        m.write_bytes(std::as_bytes(std::span(v.data(), n)));
    }
    std::int64_t checked(std::int64_t n) const { return n; }
    void tv(std::string& v) { w.text_stream().write_variable_text(v); }
    void h(std::uint8_t code, Handle& v) { w.handles().write_handle(code, v.value); }
    template <typename T, typename Item>
    void list(std::vector<T>& v, Item&& item) {
        m.write_bit_long(static_cast<std::int32_t>(v.size()));
        for (T& t : v) item(t);
    }
};

// The item of a list at i, made first when reading.
template <typename Io, typename T>
T& item(Io&, std::vector<T>& v, std::int64_t i) {
    if constexpr (Io::reads) v.emplace_back();
    return v[static_cast<std::size_t>(i)];
}

// Runs of fields of one value code, in order.
template <typename Io, typename... T>
void points(Io& io, T&... v) {
    (io.bd3(v), ...);
}
template <typename Io, typename... T>
void reals(Io& io, T&... v) {
    (io.bd(v), ...);
}
template <typename Io, typename... T>
void shorts(Io& io, T&... v) {
    (io.bs(v), ...);
}
template <typename Io, typename... T>
void bits(Io& io, T&... v) {
    (io.b(v), ...);
}

// A body read by its walk (found by the record's type: include the walks).
template <typename D>
D read_walked(DwgMergedReader& r, DwgVersion version = {}, DxfVersion dxf = {}) {
    D d;
    Reading io{r, version, dxf};
    walk(io, d);
    return d;
}

// A body, made from the model, written by its walk.
template <typename D>
void write_walked(DwgMergedWriter& w, D d, DwgVersion version, DxfVersion dxf) {
    Writing io{w, version, dxf};
    walk(io, d);
}

}  // namespace plotwerk::io::dwg::entity_walk
