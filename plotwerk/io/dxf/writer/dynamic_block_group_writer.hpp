#pragma once
// The writing side of the shared dynamic-block and solid-history walks
// (dynamic_block_groups.hpp): each group goes to the encoder in walk order.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "plotwerk/io/dxf/dynamic_block_groups.hpp"
#include "plotwerk/io/dxf/writer/sticky_writer.hpp"
#include "plotwerk/io/dxf/writer/value_objects.hpp"
#include "support/saturating_cast.hpp"

namespace plotwerk::io::dxf::writer {

struct DynamicGroupWriter {
    StickyWriter& w;
    std::string_view kind{};  // the object's own marker

    void marker(std::string_view m) { w.write_string(100, m); }
    void kind_marker() { w.write_string(100, kind); }
    void orientation(const Vector3& v) {
        w.write_double(140, v.x);
        w.write_double(141, v.y);
        w.write_double(142, v.z);
    }
    void eval(const BlockEvalExpression& e) { write_dynamic_eval_dxf(w, e); }
    void i32(std::int32_t code, std::int32_t v) { w.write_i32(code, v); }
    void i16(std::int32_t code, std::int16_t v) { w.write_i16(code, v); }
    void byte(std::int32_t code, std::uint8_t v) { w.write_byte(code, v); }
    void flag(std::int32_t code, bool v) { w.write_bool(code, v); }
    void flag_byte(std::int32_t code, bool v) { w.write_byte(code, v ? 1 : 0); }
    void f64(std::int32_t code, double v) { w.write_double(code, v); }
    void text(std::int32_t code, std::string_view v) { w.write_string(code, v); }
    void handle(std::int32_t code, Handle v) { w.write_handle(code, v); }
    void point(std::int32_t code, const Vector3& v) { w.write_point3d(code, v); }

    void i32s(std::int32_t count, std::int32_t code, const std::vector<std::int32_t>& list) {
        w.write_i32(count, support::saturating_cast<std::int32_t>(list.size()));
        for (std::int32_t v : list) w.write_i32(code, v);
    }
    void f64s(std::int32_t count, std::int32_t code, const std::vector<double>& list) {
        w.write_i32(count, support::saturating_cast<std::int32_t>(list.size()));
        for (double v : list) w.write_double(code, v);
    }
    // A list behind a 16-bit count: as many entries as the count holds,
    // the rest cut and said (StickyWriter::counted_in_record).
    template <typename T>
    std::span<const T> short_counted(std::int32_t count, std::int32_t code, std::span<const T> list) {
        const std::size_t n = w.counted_in_record(code, list.size());
        w.write_i16(count, static_cast<std::int16_t>(n));
        return list.first(n);
    }
    void i32s_short(std::int32_t count, std::int32_t code, std::span<const std::int32_t> list) {
        for (std::int32_t v : short_counted(count, code, list)) w.write_i32(code, v);
    }
    template <std::size_t N>
    void i32_array(std::int32_t count, std::int32_t code, const std::array<std::int32_t, N>& list) {
        i32s_short(count, code, list);
    }
    void f64s_short(std::int32_t count, std::int32_t code, const std::vector<double>& list) {
        for (double v : short_counted(count, code, std::span(list))) w.write_double(code, v);
    }
    void handles_short(std::int32_t count, std::int32_t code, const std::vector<Handle>& list) {
        for (Handle h : short_counted(count, code, std::span(list))) w.write_handle(code, h);
    }
    // A counted list of (id, name) entries, each entry's two groups together.
    void connections(std::int32_t count, std::int32_t id_code, std::int32_t name_code,
                     const BlockParameterProperty& p) {
        for (const BlockConnection& c : short_counted(count, id_code, std::span(p.connections))) {
            w.write_i32(id_code, c.id);
            w.write_string(name_code, c.name);
        }
    }
    // Every id with codes i, i + 1, ..., then every name with s, s + 1, ...;
    // no count.
    void sequential_connections(std::int32_t i, std::int32_t s, std::span<const BlockConnection> list) {
        for (std::size_t k = 0; k < list.size(); ++k) w.write_i32(i + static_cast<std::int32_t>(k), list[k].id);
        for (std::size_t k = 0; k < list.size(); ++k) w.write_string(s + static_cast<std::int32_t>(k), list[k].name);
    }
};

// The groups of a part, then the writer's state.
template <typename T>
DxfResult<void> write_walked(StickyWriter& w, const T& part) {
    DynamicGroupWriter io{w};
    dynamic_block_groups::walk(io, part);
    return w.status();
}

}  // namespace plotwerk::io::dxf::writer
