#pragma once
// The groups of one dynamic-block or solid-history object, filed by the
// subclass marker they stand under, and the readers of the parts those
// objects share (evaluation expression, element, parameter, grip and action
// parts, connections, value sets). The objects are read in two steps: every
// group goes into the store first, then the record is built by asking for
// (marker, code), so the order of the groups in the file never matters and
// a missing group gives its field's default.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/objects/dynamic_block.hpp"
#include "plotwerk/io/dxf/dynamic_block_groups.hpp"
#include "plotwerk/objects/stub_objects.hpp"

namespace plotwerk::io::dxf::reader {

class DynamicDxfFields {
public:
    // Files (code, value) under the marker; values are kept exactly as read.
    void add(std::string_view marker, std::int32_t code, std::string value);

    bool has_marker(std::string_view marker) const;
    // The pairs of one marker in file order (empty when it is absent).
    std::span<const std::pair<std::int32_t, std::string>> pairs(std::string_view marker) const;
    std::size_t pair_count() const noexcept { return count_; }
    // The pairs of a marker already filed, to be set in place.
    std::vector<std::pair<std::int32_t, std::string>>& pairs_to_mend(std::string_view marker) {
        return lists_[index_.find(marker)->second];
    }

    // Every value of the code, in file order; values of typed codes are
    // trimmed, those of text codes are given as read.
    std::vector<std::string_view> values(std::string_view marker, std::int32_t code) const;
    bool has(std::string_view marker, std::int32_t code) const;
    // The last value of the code, parsed; 0, 0.0, empty or the null handle
    // when absent or unparsable.
    double f64(std::string_view marker, std::int32_t code) const;
    std::int32_t i32(std::string_view marker, std::int32_t code) const;
    bool flag(std::string_view marker, std::int32_t code) const { return i32(marker, code) != 0; }
    std::string text(std::string_view marker, std::int32_t code) const;
    Handle handle(std::string_view marker, std::int32_t code) const;
    Vector3 point(std::string_view marker, std::int32_t code) const;
    // x from 140; y from 141, else 150; z from 142, else 160.
    Vector3 vector_140(std::string_view marker) const;
    // Every pair of "AcDbBlockPropertiesTable" outside the extended-data
    // codes, typed by its code.
    std::vector<BlockPropertiesTableField> properties_table_fields() const;

private:
    std::vector<std::vector<std::pair<std::int32_t, std::string>>> lists_;
    struct MarkerHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    // Lookups only, never walked: no output depends on its order.
    std::unordered_map<std::string, std::size_t, MarkerHash, std::equal_to<>> index_;
    std::size_t count_ = 0;
};

// The integer of the value at i within T, 0 when there is none or it does
// not parse so (a count, an id, a 16-bit value).
template <std::integral T>
T dynamic_integer_at(const std::vector<std::string_view>& values, std::size_t i) noexcept {
    return i < values.size() ? parse_integer_or_zero<T>(values[i]) : T{0};
}
// A value kept in 16 bits: its low 16 bits.
inline std::int16_t low_16_bits(std::int32_t v) noexcept {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFFu));
}
// Values that parse, in order; the others are left out.
std::vector<std::int32_t> dynamic_i32_list(const std::vector<std::string_view>& values);
std::vector<double> dynamic_f64_list(const std::vector<std::string_view>& values);

BlockEvalExpression dynamic_dxf_eval(const DynamicDxfFields& f);
BlockElement dynamic_dxf_element(const DynamicDxfFields& f);
// Ids and names paired by position; the shorter list is padded.
BlockParameterProperty dynamic_dxf_connections(const DynamicDxfFields& f, std::string_view marker,
                                               std::int32_t id_code, std::int32_t name_code);
// Connection k from (id_code + k, name_code + k).
template <std::size_t N>
std::array<BlockConnection, N> dynamic_dxf_sequential_connections(const DynamicDxfFields& f,
                                                                  std::string_view marker,
                                                                  std::int32_t id_code,
                                                                  std::int32_t name_code) {
    std::array<BlockConnection, N> out;
    for (std::size_t k = 0; k < N; ++k) {
        const auto d = static_cast<std::int32_t>(k);
        out[k] = {f.i32(marker, id_code + d), f.text(marker, name_code + d)};
    }
    return out;
}

BlockOnePointParameter dynamic_dxf_one_point(const DynamicDxfFields& f);
BlockTwoPointParameter dynamic_dxf_two_point(const DynamicDxfFields& f);
// Flags at a, reals at b, b + 1, b + 2, the value list at b + 3, text at c.
BlockParameterValueSet dynamic_dxf_value_set(const DynamicDxfFields& f, std::string_view marker,
                                             std::int32_t a, std::int32_t b, std::int32_t c);
BlockConstraintParameter dynamic_dxf_constraint(const DynamicDxfFields& f);
// The expression names, value and value set under the marker, after the
// constraint part.
BlockLinearConstraintParameter dynamic_dxf_linear_constraint(const DynamicDxfFields& f,
                                                             std::string_view marker);
BlockGrip dynamic_dxf_grip(const DynamicDxfFields& f);
BlockAction dynamic_dxf_action(const DynamicDxfFields& f);
BlockActionWithBasePoint dynamic_dxf_action_with_base(const DynamicDxfFields& f);

// The reading side of the shared dynamic-block and solid-history walks
// (dynamic_block_groups.hpp): the last value of each code under the marker
// the walk last named (or the one it starts with), every entry group of a
// list.
struct DynamicGroupReader {
    const DynamicDxfFields& f;
    std::string_view m;
    std::string_view kind{};  // the object's own marker

    void marker(std::string_view marker) { m = marker; }
    void kind_marker() { m = kind; }
    void orientation(Vector3& v) const { v = f.vector_140(m); }
    void eval(BlockEvalExpression& e) const { e = dynamic_dxf_eval(f); }
    void i32(std::int32_t code, std::int32_t& v) const { v = f.i32(m, code); }
    void i16(std::int32_t code, std::int16_t& v) const { v = low_16_bits(f.i32(m, code)); }
    void byte(std::int32_t code, std::uint8_t& v) const { v = static_cast<std::uint8_t>(f.i32(m, code)); }
    void flag(std::int32_t code, bool& v) const { v = f.flag(m, code); }
    void flag_byte(std::int32_t code, bool& v) const { flag(code, v); }
    void f64(std::int32_t code, double& v) const { v = f.f64(m, code); }
    void text(std::int32_t code, std::string& v) const { v = f.text(m, code); }
    void handle(std::int32_t code, Handle& v) const { v = f.handle(m, code); }
    void point(std::int32_t code, Vector3& v) const { v = f.point(m, code); }

    void i32s(std::int32_t, std::int32_t code, std::vector<std::int32_t>& v) const {
        v = dynamic_i32_list(f.values(m, code));
    }
    void f64s(std::int32_t, std::int32_t code, std::vector<double>& v) const {
        v = dynamic_f64_list(f.values(m, code));
    }
    void i32s_short(std::int32_t count, std::int32_t code, std::vector<std::int32_t>& v) const {
        i32s(count, code, v);
    }
    void f64s_short(std::int32_t count, std::int32_t code, std::vector<double>& v) const {
        f64s(count, code, v);
    }
    void handles_short(std::int32_t, std::int32_t code, std::vector<Handle>& v) const {
        for (std::string_view text : f.values(m, code)) v.push_back(parse_dxf_handle(text));
    }
    // The first entries the file holds; the rest keep their values.
    template <std::size_t N>
    void i32_array(std::int32_t, std::int32_t code, std::array<std::int32_t, N>& v) const {
        const std::vector<std::string_view> values = f.values(m, code);
        for (std::size_t i = 0; i < N && i < values.size(); ++i)
            v[i] = parse_integer_or_zero<std::int32_t>(values[i]);
    }
    void connections(std::int32_t, std::int32_t id_code, std::int32_t name_code, BlockParameterProperty& p) const {
        p = dynamic_dxf_connections(f, m, id_code, name_code);
    }
    template <std::size_t N>
    void sequential_connections(std::int32_t id_code, std::int32_t name_code,
                                std::array<BlockConnection, N>& v) const {
        v = dynamic_dxf_sequential_connections<N>(f, m, id_code, name_code);
    }
};

// A part read through its walk; kind is the object's own marker.
template <typename T>
T read_walked(const DynamicDxfFields& f, std::string_view marker = {}, std::string_view kind = {}) {
    T part;
    DynamicGroupReader io{f, marker, kind};
    dynamic_block_groups::walk(io, part);
    return part;
}

}  // namespace plotwerk::io::dxf::reader
