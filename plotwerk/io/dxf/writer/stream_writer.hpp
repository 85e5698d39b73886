#pragma once
// DxfStreamWriter: the operations through which every DXF writer writes one
// group-code pair. DxfTextWriter (text_writer.hpp) writes the ASCII form and
// DxfBinaryWriter (binary_writer.hpp) the binary form; the section writers
// only ever see this interface, so both forms share every section, table,
// entity and object writer.

#include <cstdint>
#include <span>
#include <string_view>

#include "plotwerk/error.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/handle.hpp"
#include "plotwerk/types/vector.hpp"

namespace plotwerk::io::dxf::writer {

class DxfStreamWriter {
public:
    virtual ~DxfStreamWriter() = default;

    // A text; in the text form its caret and tabs take caret forms and its
    // line breaks become paragraph breaks.
    virtual DxfResult<void> write_string(std::int32_t code, std::string_view text) = 0;
    // A text of an xrecord or data-store record; in the text form its carets,
    // tabs, carriage returns and line feeds take caret forms (other control
    // characters are written as they are).
    virtual DxfResult<void> write_xrecord_string(std::int32_t code, std::string_view text) = 0;
    virtual DxfResult<void> write_double(std::int32_t code, double value) = 0;
    virtual DxfResult<void> write_i16(std::int32_t code, std::int16_t value) = 0;
    virtual DxfResult<void> write_i32(std::int32_t code, std::int32_t value) = 0;
    virtual DxfResult<void> write_i64(std::int32_t code, std::int64_t value) = 0;
    virtual DxfResult<void> write_byte(std::int32_t code, std::uint8_t value) = 0;
    virtual DxfResult<void> write_bool(std::int32_t code, bool value) = 0;
    virtual DxfResult<void> write_handle(std::int32_t code, Handle handle) = 0;
    virtual DxfResult<void> write_binary(std::int32_t code, std::span<const std::uint8_t> bytes) = 0;

    // ---- companion operations, the same for both forms ----

    // The colour number (Color::approximate_index) as a 16-bit group.
    DxfResult<void> write_color(std::int32_t code, const Color& color);
    // x under code, y under code + 10.
    DxfResult<void> write_point2d(std::int32_t code, double x, double y);
    // x, y and z under code, code + 10 and code + 20.
    DxfResult<void> write_point3d(std::int32_t code, const Vector3& p);
};

}  // namespace plotwerk::io::dxf::writer
