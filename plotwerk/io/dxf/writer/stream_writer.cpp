/*
 * Breaks colours and points down into single-number pairs through the virtual writes, so both
 * stream forms get them alike; a point stops at its first failed coordinate and hands back that
 * error.
 */
#include "plotwerk/io/dxf/writer/stream_writer.hpp"

namespace plotwerk::io::dxf::writer {

DxfResult<void> DxfStreamWriter::write_color(std::int32_t code, const Color& color) {
    return write_i16(code, static_cast<std::int16_t>(color.approximate_index()));
}

DxfResult<void> DxfStreamWriter::write_point2d(std::int32_t code, double x, double y) {
    if (auto r = write_double(code, x); !r) return r;
    return write_double(code + 10, y);
}

DxfResult<void> DxfStreamWriter::write_point3d(std::int32_t code, const Vector3& p) {
    if (auto r = write_double(code, p.x); !r) return r;
    if (auto r = write_double(code + 10, p.y); !r) return r;
    return write_double(code + 20, p.z);
}

}  // namespace plotwerk::io::dxf::writer
