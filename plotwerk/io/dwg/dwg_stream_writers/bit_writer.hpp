#pragma once
// DwgBitWriter: writes the DWG bit codes into a growing buffer, most
// significant bit first. It can move back to any earlier bit and overwrite
// from there, which size fields filled in later need. It reports nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/bit_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg {

class DwgBitWriter {
public:
    DwgBitWriter(DwgVersion family, DxfVersion version, std::optional<LegacyEncoding> encoding = std::nullopt,
                 std::size_t capacity = 0);

    void write_bit(bool b);
    void write_2bits(std::uint8_t v);
    void write_byte(std::uint8_t b);
    void write_bytes(std::span<const std::byte> bytes);
    void write_raw_short(std::int16_t v);
    void write_raw_long(std::int32_t v);
    void write_raw_double(double v);
    void write_bit_short(std::int16_t v);
    void write_bit_long(std::int32_t v);
    // Values of 2^56 and above do not fit the 3-bit byte count; they are
    // written as their low seven bytes.
    void write_bit_long_long(std::uint64_t v);
    void write_bit_double(double v);
    void write_2raw_double(double x, double y);
    void write_2bit_double(double x, double y);
    void write_3bit_double(const DwgPoint3& p);
    void write_bit_double_with_default(double value, double def);
    void write_bit_thickness(double t);
    void write_bit_extrusion(const DwgPoint3& v);
    void write_object_type(std::uint16_t type);
    void write_handle(std::uint8_t code, std::uint64_t handle);
    void write_handle_relative(std::uint64_t reference, std::uint64_t target);
    // TV before AC1021, TU from AC1021 on; texts longer than a 16-bit length
    // allows are cut to 32767 bytes or units.
    void write_variable_text(std::string_view text);
    void write_text_unicode(std::string_view text);
    void write_cm_true_color(const Color& c);
    // The 32-bit colour word of a true-colour field (method byte and value).
    static std::uint32_t color_value(const Color& c);
    void write_en_color_with_book(const Color& c, const Transparency& t, bool has_book);
    void set_position_by_flag(std::uint64_t size);

    std::int64_t position_in_bits() const noexcept { return static_cast<std::int64_t>(pos_) * 8 + offset_; }
    void set_position_in_bits(std::int64_t p);
    void flush();
    std::vector<std::byte> to_bytes_snapshot() const;
    std::vector<std::byte>& buffer() noexcept { return buf_; }
    std::vector<std::byte> take() noexcept;
    // Empties the stream and keeps its buffer's room.
    void clear() noexcept;
    DwgVersion family() const noexcept { return family_; }
    DxfVersion version() const noexcept { return version_; }

private:
    void store(std::uint8_t b);
    void store_partial(std::uint8_t b);

    std::vector<std::byte> buf_;
    std::size_t pos_ = 0;
    unsigned offset_ = 0;
    std::uint8_t pending_ = 0;
    DwgVersion family_;
    DxfVersion version_;
    std::optional<LegacyEncoding> encoding_;
};

}  // namespace plotwerk::io::dwg
