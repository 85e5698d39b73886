#pragma once
// DwgBitReader: reads the DWG bit codes from one record or section in
// memory, most significant bit first. A read never fails on its own: the
// first problem is kept as a sticky error, every later read yields zeros,
// and the caller asks check_error once at the end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "plotwerk/code_page.hpp"
#include "plotwerk/error.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg {

struct DwgPoint3 {
    double x = 0, y = 0, z = 0;
    friend bool operator==(const DwgPoint3&, const DwgPoint3&) = default;
};

struct DwgHandleReference {
    std::uint64_t handle = 0;
    std::uint8_t code = 0;  // 0 and 2..5 for absolute codes, else 0
};

struct DwgEntityColor {
    Color color = Color::by_block();
    Transparency transparency = Transparency::by_layer();
    bool has_book = false;
};

// The colour of a CMC colour value (AC1018 form).
Color color_from_cmc_value(std::uint32_t value) noexcept;

// Text decoding shared by the readers: drops NULs, then \M+ and \U+ escapes.
std::string decode_mif(std::string text);

class DwgBitReader {
public:
    using Bytes = std::shared_ptr<const std::vector<std::byte>>;

    // encoding: the code page of 8-bit texts; none means UTF-8.
    DwgBitReader(Bytes data, DxfVersion version, DwgVersion family,
                 std::optional<LegacyEncoding> encoding = std::nullopt);

    // Whether n more bits are there; else the sticky error is set. Inline:
    // every value read asks first.
    bool require_bits(std::uint64_t n) {
        if (!error_ && n <= static_cast<std::uint64_t>(remaining_bits())) [[likely]] return true;
        return report_missing_bits(n);
    }
    bool read_bit();
    std::uint8_t read_2bits();
    std::uint8_t read_byte();
    std::vector<std::byte> read_bytes(std::uint64_t n);
    void apply_shift_to_arr(std::span<std::byte> buffer);
    std::int16_t read_raw_short();
    std::int32_t read_raw_long();
    double read_raw_double();
    std::int16_t read_bit_short();
    std::int32_t read_bit_long();
    std::uint64_t read_bit_long_long();
    double read_bit_double();
    std::array<double, 2> read_2raw_double();
    std::array<double, 2> read_2bit_double();
    DwgPoint3 read_3bit_double();
    double read_bit_double_with_default(double def);
    double read_bit_thickness();
    DwgPoint3 read_bit_extrusion();
    std::uint16_t read_object_type();
    std::uint64_t read_handle_bytes(std::uint64_t n);
    // An H relative to the given reference.
    DwgHandleReference read_handle_reference(std::uint64_t reference);
    Color read_cm_color();
    // The CMC of AC1018 and later with its optional names (texts read from
    // this reader).
    Color read_cm_color_with_names(std::optional<std::string>* name, std::optional<std::string>* book);
    DwgEntityColor read_en_color();
    std::string read_variable_text();
    std::string read_unicode_text();
    std::string decode_legacy_text(std::span<const std::byte> bytes) const;
    bool read_text_stream_bit();

    std::int64_t position_in_bits() const noexcept {
        const auto bytes = static_cast<std::int64_t>(byte_pos_);
        return bit_offset_ == 0 ? bytes * 8 : (bytes - 1) * 8 + bit_offset_;
    }
    void set_position_in_bits(std::int64_t p);
    std::int64_t set_position_by_flag(std::int64_t p);

    std::optional<std::int16_t> try_read_bit_short();
    std::optional<std::int32_t> try_read_bit_long();
    std::optional<std::string> try_read_unicode_text();
    std::optional<std::string> try_read_variable_text();

    DxfResult<void> check_error() const;
    bool has_error() const noexcept { return error_.has_value(); }
    const std::optional<std::string>& error() const noexcept { return error_; }
    void set_error(std::string message);

    std::int64_t remaining_bits() const noexcept {
        std::int64_t r;
        if (__builtin_sub_overflow(end_bits_, position_in_bits(), &r)) return 0;
        return r > 0 ? r : 0;
    }
    std::int64_t end_bit_limit() const noexcept { return end_bits_; }
    void set_end_bit_limit(std::int64_t limit) noexcept { end_bits_ = limit; }
    std::int64_t text_cursor() const noexcept { return text_cursor_; }
    void set_text_cursor(std::int64_t c) noexcept { text_cursor_ = c; }
    std::int64_t text_stream_end() const noexcept { return text_end_; }
    bool no_text_stream() const noexcept { return no_text_stream_; }
    std::size_t length() const noexcept { return size_; }
    DxfVersion version() const noexcept { return version_; }
    DwgVersion family() const noexcept { return family_; }
    const Bytes& data() const noexcept { return data_; }
    const std::optional<LegacyEncoding>& encoding() const noexcept { return encoding_; }

private:
    [[gnu::noinline, gnu::cold]] bool report_missing_bits(std::uint64_t n);
    bool next_bit();
    std::uint64_t raw_bits(unsigned n);
    std::uint64_t raw_bits_one_by_one(unsigned n);
    std::uint64_t raw_le(unsigned bytes);
    std::string read_tu_here(std::int16_t count);

    Bytes data_;
    // data_'s bytes, taken once: every read goes to them. The vector is
    // data_'s to keep, so they stay put when the reader is copied or moved.
    const std::byte* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t byte_pos_ = 0;
    unsigned bit_offset_ = 0;
    std::uint8_t current_ = 0;
    std::int64_t end_bits_ = 0;
    std::int64_t text_cursor_ = -1;
    std::int64_t text_end_ = -1;
    bool no_text_stream_ = false;
    DxfVersion version_;
    DwgVersion family_;
    std::optional<LegacyEncoding> encoding_;
    std::optional<std::string> error_;
};

}  // namespace plotwerk::io::dwg
