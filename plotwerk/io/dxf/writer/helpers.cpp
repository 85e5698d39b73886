/*
 * Turns angles, colors, normals, matrices, extended data and long payloads into the form that DXF
 * group pairs need. The angle and 32-bit color conversions only compute; the write functions send
 * pairs to the stream writer they are given and return its first error, leaving earlier pairs in
 * the output. No state is kept between calls except in that writer. Long binary data and text are
 * cut into pieces that a reader joins again in order.
 */
#include "plotwerk/io/dxf/writer/helpers.hpp"

#include <cmath>
#include <limits>

namespace plotwerk::io::dxf::writer {

namespace {
constexpr double kRadToDeg = 57.29577951308232;
// The multiplier that degrees checks against; its round trip holds for a reader that uses this
// same factor.
constexpr double kDegToRad = 0.017453292519943295;
}  // namespace

// Takes the plain product if it converts back to the same radians. Otherwise it tries up to four
// neighboring doubles on each side, nearest first, and falls back on the product when none fits.
// Infinity and NaN are returned at once.
double degrees(double radians) noexcept {
    double d = radians * kRadToDeg;
    if (!std::isfinite(d) || d * kDegToRad == radians) return d;
    double up = d, down = d;
    for (int step = 0; step < 4; ++step) {
        up = std::nextafter(up, std::numeric_limits<double>::infinity());
        if (up * kDegToRad == radians) return up;
        down = std::nextafter(down, -std::numeric_limits<double>::infinity());
        if (down * kDegToRad == radians) return down;
    }
    return d;
}

DxfResult<void> write_color_i16(DxfStreamWriter& w, std::int32_t code, const Color& color) {
    // An RGB color has no index in this form and goes out as 7.
    std::int16_t v = 7;
    switch (color.kind()) {
    case Color::Kind::ByLayer: v = 256; break;
    case Color::Kind::ByEntity: v = 257; break;
    case Color::Kind::ByBlock: v = 0; break;
    case Color::Kind::Index: v = color.palette_index(); break;
    case Color::Kind::Rgb: v = 7; break;
    }
    return w.write_i16(code, v);
}

// The top byte tells the kind and the low bits carry the payload: palette index 5 gives
// 0xC3000005. The top bit is set for each kind, so the signed result is negative.
std::int32_t color_i32_value(const Color& color) noexcept {
    std::uint32_t v = 0;
    switch (color.kind()) {
    case Color::Kind::ByLayer: v = 0xC0000000u; break;
    case Color::Kind::ByBlock: v = 0xC1000000u; break;
    case Color::Kind::Rgb: v = 0xC2000000u + color.rgb_value(); break;
    case Color::Kind::Index: v = 0xC3000000u + color.palette_index(); break;
    case Color::Kind::ByEntity: v = 0xC8000000u; break;
    }
    return static_cast<std::int32_t>(v);
}

DxfResult<void> write_color_i32(DxfStreamWriter& w, std::int32_t code, const Color& color) {
    return w.write_i32(code, color_i32_value(color));
}

DxfResult<void> write_normal(DxfStreamWriter& w, const Vector3& n) {
    // The default normal is left out altogether. The comparison is exact, so a z of 0.9999 is
    // written in full.
    if (n.x == 0 && n.y == 0 && n.z == 1) return {};
    if (auto r = w.write_double(210, n.x); !r) return r;
    if (auto r = w.write_double(220, n.y); !r) return r;
    return w.write_double(230, n.z);
}

DxfResult<void> write_matrix_4x3(DxfStreamWriter& w, std::span<const double, 12> m) {
    for (double v : m)
        if (auto r = w.write_double(40, v); !r) return r;
    return {};
}

DxfResult<void> write_xdata(DxfStreamWriter& w, std::span<const ExtendedDataRecord> records) {
    using K = XDataValue::Kind;
    for (const ExtendedDataRecord& record : records) {
        // The application name leads its record, and the values after it belong to it until the
        // next 1001.
        if (auto r = w.write_string(1001, record.application_name); !r) return r;
        for (const XDataValue& v : record.values) {
            DxfResult<void> r;
            switch (v.kind()) {
            case K::String:
            case K::ControlString:
            case K::LayerName: r = w.write_string(v.group_code(), *v.as_text()); break;
            case K::BinaryData: r = w.write_binary(1004, *v.as_bytes()); break;
            // A value that yields no handle is written as a null one, so the pair is kept.
            case K::DatabaseHandle: r = w.write_handle(1005, v.as_handle().value_or(Handle{})); break;
            case K::Point3D:
            case K::WorldPosition:
            case K::WorldDisplacement:
            case K::WorldDirection: r = w.write_point3d(v.group_code(), v.as_point().value_or(Vector3{})); break;
            case K::Real:
            case K::Distance:
            case K::ScaleFactor: r = w.write_double(v.group_code(), v.as_real().value_or(0.0)); break;
            case K::Integer16:
                r = w.write_i16(1070, static_cast<std::int16_t>(v.as_integer().value_or(0)));
                break;
            case K::Integer32: r = w.write_i32(1071, v.as_integer().value_or(0)); break;
            }
            if (!r) return r;
        }
    }
    return {};
}

// 300 bytes give chunks of 127, 127 and 46; empty input writes nothing.
DxfResult<void> write_binary_chunks(DxfStreamWriter& w, std::int32_t code, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); i += 127)
        if (auto r = w.write_binary(code, bytes.subspan(i, std::min<std::size_t>(127, bytes.size() - i))); !r) return r;
    return {};
}

// Sends leading pieces under piece_code and the rest, even if empty, under group 1. 600 ASCII
// characters give 250, 250 and 100, and exactly 250 give a single group 1 pair. A two-byte
// character at offsets 249 and 250 moves the cut to 249.
DxfResult<void> write_text_pieces(DxfStreamWriter& w, std::int32_t piece_code, std::string_view text) {
    while (text.size() > 250) {
        std::size_t n = 250;
        // Never split a character: move back over continuation bytes, but
        // never to an empty piece (a run of stray continuation bytes is cut
        // at 250 as it stands).
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        // Without this reset an empty piece would be removed and the loop would never end.
        if (n == 0) n = 250;
        if (auto r = w.write_string(piece_code, text.substr(0, n)); !r) return r;
        text.remove_prefix(n);
    }
    return w.write_string(1, text);
}

}  // namespace plotwerk::io::dxf::writer
