#pragma once
// Conversions every DXF writer shares: radians to degrees that read back
// exactly, colour numbers, optional normals, 4x3 matrices and extended data.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/io/dxf/writer/stream_writer.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/vector.hpp"
#include "plotwerk/xdata.hpp"

namespace plotwerk::io::dxf::writer {

// The angle in degrees whose product with pi/180 gives the radians back bit
// for bit: x * 180/pi, or the nearest of its neighbours within four steps
// (up before down) that passes; the plain product when none does.
double degrees(double radians) noexcept;

// Bits 16, 32 and 64 of a symbol-table record's flags (70): dependent on an
// external reference, that reference resolved, referenced.
constexpr std::int16_t standard_flags(bool dependent, bool resolved, bool referenced) noexcept {
    return static_cast<std::int16_t>((dependent ? 16 : 0) | (resolved ? 32 : 0) | (referenced ? 64 : 0));
}
template <typename R>
constexpr std::int16_t standard_flags(const R& r) noexcept {
    return standard_flags(r.xref_dependent, r.xref_resolved, r.referenced);
}

// 256 by layer, 257 the special kind, 0 by block, the index; a true colour
// is written as 7.
DxfResult<void> write_color_i16(DxfStreamWriter& w, std::int32_t code, const Color& color);
// The 32-bit colour value: method in the top byte, the colour below.
DxfResult<void> write_color_i32(DxfStreamWriter& w, std::int32_t code, const Color& color);
std::int32_t color_i32_value(const Color& color) noexcept;
// 210, 220, 230, left out when the normal is exactly (0, 0, 1).
DxfResult<void> write_normal(DxfStreamWriter& w, const Vector3& normal);
// The view groups that VPORT records and VIEWPORT entities share: 12 view
// centre, 13 snap base, 14 snap spacing, 15 grid spacing (their x and y
// only), 16 view direction and 17 view target.
template <typename P>
DxfResult<void> write_view_points(DxfStreamWriter& w, const P& view_center, const P& snap_base, const P& snap_spacing,
                                  const P& grid_spacing, const Vector3& view_direction, const Vector3& view_target) {
    for (const auto& [code, p] : {std::pair{12, &view_center}, std::pair{13, &snap_base}, std::pair{14, &snap_spacing},
                                  std::pair{15, &grid_spacing}})
        if (auto r = w.write_point2d(code, p->x, p->y); !r) return r;
    if (auto r = w.write_point3d(16, view_direction); !r) return r;
    return w.write_point3d(17, view_target);
}
// The default lighting that VPORT and VIEW records and VIEWPORT entities
// hold from AC1021 on: 292 on, 282 type, 141 brightness, 142 contrast, 63
// ambient colour and 421 when that is a true colour.
template <typename V>
DxfResult<void> write_lighting(DxfStreamWriter& w, const V& v) {
    if (auto r = w.write_bool(292, v.default_lighting_on); !r) return r;
    if (auto r = w.write_byte(282, static_cast<std::uint8_t>(v.default_lighting_type)); !r) return r;
    if (auto r = w.write_double(141, v.brightness); !r) return r;
    if (auto r = w.write_double(142, v.contrast); !r) return r;
    if (auto r = w.write_color(63, v.ambient_color); !r || v.ambient_color.kind() != Color::Kind::Rgb) return r;
    return w.write_i32(421, static_cast<std::int32_t>(v.ambient_color.rgb_value()));
}

// One value at a code in the form its type takes: the writing side of the
// group tables and of the values kept by type (xrecord entries, semantic
// properties). A kind with a form of its own adds an overload.
struct ValueWriter {
    DxfStreamWriter& w;
    DxfResult<void> operator()(std::int32_t code, const std::string& v) const { return w.write_string(code, v); }
    DxfResult<void> operator()(std::int32_t code, bool v) const { return w.write_bool(code, v); }
    DxfResult<void> operator()(std::int32_t code, std::uint8_t v) const { return w.write_byte(code, v); }
    DxfResult<void> operator()(std::int32_t code, std::int16_t v) const { return w.write_i16(code, v); }
    DxfResult<void> operator()(std::int32_t code, std::int32_t v) const { return w.write_i32(code, v); }
    DxfResult<void> operator()(std::int32_t code, std::int64_t v) const { return w.write_i64(code, v); }
    DxfResult<void> operator()(std::int32_t code, double v) const { return w.write_double(code, v); }
    DxfResult<void> operator()(std::int32_t code, Handle v) const { return w.write_handle(code, v); }
    DxfResult<void> operator()(std::int32_t code, const Vector3& v) const { return w.write_point3d(code, v); }
    DxfResult<void> operator()(std::int32_t code, const std::vector<std::uint8_t>& v) const {
        return w.write_binary(code, v);
    }
};

// Twelve groups 40 in stored order.
DxfResult<void> write_matrix_4x3(DxfStreamWriter& w, std::span<const double, 12> matrix);

// Extended data: per record 1001 and the application's name, then each
// value under the group of its kind. Through a StickyWriter the name is the
// one the application's APPID record is written under
// (StickyWriter::application_name).
DxfResult<void> write_xdata(DxfStreamWriter& w, std::span<const ExtendedDataRecord> records);

// Bytes as 310 groups of at most 127 bytes (nothing for no bytes).
DxfResult<void> write_binary_chunks(DxfStreamWriter& w, std::int32_t code, std::span<const std::uint8_t> bytes);

// A long text as pieces of 250 bytes under piece_code, cut so that no UTF-8
// character is split, and the rest (at most 250 bytes) under 1.
DxfResult<void> write_text_pieces(DxfStreamWriter& w, std::int32_t piece_code, std::string_view text);

}  // namespace plotwerk::io::dxf::writer
