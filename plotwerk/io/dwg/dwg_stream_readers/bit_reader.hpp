#pragma once
// DwgBitReader: reads the DWG bit codes from one record or section in
// memory, most significant bit first. A read never fails on its own: the
// first problem is kept as a sticky error, every later read yields zeros,
// and the caller asks check_error once at the end.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Whether a text's bytes read as they are in any encoding that keeps ASCII:
// all of them 0x01 to 0x7F, none a backslash (which could begin an escape).
bool is_plain_ascii_text(std::span<const std::byte> bytes) noexcept;

class DwgBitReader {
public:
    using Bytes = std::shared_ptr<const std::vector<std::byte>>;

    // encoding: the code page of 8-bit texts; none means UTF-8.
    DwgBitReader(Bytes data, DxfVersion version, DwgVersion family,
                 std::optional<LegacyEncoding> encoding = std::nullopt);
    // A reader of bytes it does not own, read in place: it and its copies
    // must not outlive them.
    static DwgBitReader borrowing(std::span<const std::byte> bytes, DxfVersion version, DwgVersion family,
                                  std::optional<LegacyEncoding> encoding = std::nullopt);
    // A reader at the start of the same bytes, without limit or error.
    DwgBitReader fresh() const;

    // Whether n more bits are there; else the sticky error is set. Inline:
    // every value read asks first.
    bool require_bits(std::uint64_t n) {
        if (!error_ && n <= static_cast<std::uint64_t>(remaining_bits())) [[likely]] return true;
        return report_missing_bits(n);
    }
    // Inline, as every record reads many.
    bool read_bit() { return require_bits(1) ? next_bit() : false; }
    std::uint8_t read_2bits() { return require_bits(2) ? static_cast<std::uint8_t>(raw_bits(2)) : 0; }
    std::uint8_t read_byte() { return require_bits(8) ? static_cast<std::uint8_t>(raw_bits(8)) : 0; }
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

    std::int64_t position_in_bits() const noexcept { return static_cast<std::int64_t>(bit_pos_); }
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
    std::span<const std::byte> bytes() const noexcept { return {bytes_, size_}; }
    // The bytes as a vector that a caller may keep; for a borrowing reader a
    // copy, made at the first call on this reader (which is therefore not to
    // be shared between threads while it is asked).
    const Bytes& data() const {
        if (!data_ && bytes_) own_copy();
        return data_;
    }
    const std::optional<LegacyEncoding>& encoding() const noexcept { return encoding_; }

private:
    DwgBitReader(std::span<const std::byte> bytes, DxfVersion version, DwgVersion family,
                 std::optional<LegacyEncoding> encoding);
    [[gnu::noinline, gnu::cold]] bool report_missing_bits(std::uint64_t n);
    void own_copy() const;
    [[gnu::noinline, gnu::cold]] void report_past_end();
    bool next_bit();
    std::uint64_t raw_bits(unsigned n);
    std::uint64_t raw_bits_one_by_one(unsigned n);
    std::uint64_t raw_le(unsigned bytes);
    std::string read_tu_here(std::int16_t count);

    // Null for a borrowing reader until data() is asked.
    mutable Bytes data_;
    // The bytes read, data_'s or borrowed: every read goes to them. data_'s
    // vector is its own to keep, so they stay put when the reader is copied
    // or moved.
    const std::byte* bytes_ = nullptr;
    std::size_t size_ = 0;
    // The bit read next, from the first one of the bytes; past their end
    // after a read that ran over it.
    std::uint64_t bit_pos_ = 0;
    std::int64_t end_bits_ = 0;
    std::int64_t text_cursor_ = -1;
    std::int64_t text_end_ = -1;
    bool no_text_stream_ = false;
    DxfVersion version_;
    DwgVersion family_;
    std::optional<LegacyEncoding> encoding_;
    std::optional<std::string> error_;
};

inline bool DwgBitReader::next_bit() {
    const std::uint64_t byte = bit_pos_ >> 3;
    const unsigned offset = static_cast<unsigned>(bit_pos_ & 7);
    ++bit_pos_;
    if (byte >= size_) [[unlikely]] {
        report_past_end();
        return false;
    }
    return (static_cast<std::uint8_t>(bytes_[byte]) >> (7 - offset)) & 1;
}

// Up to 57 bits come from one word of the bytes from the one being read
// (fewer than eight near the end, the rest zero: records are short, and
// their handles sit at their ends).
inline std::uint64_t DwgBitReader::raw_bits(unsigned n) {
    const std::uint64_t at = bit_pos_ >> 3;
    const unsigned offset = static_cast<unsigned>(bit_pos_ & 7);
    const std::size_t avail = at < size_ ? size_ - static_cast<std::size_t>(at) : 0;
    if (n == 0 || n > 57 || (avail < 8 && offset + n > 8 * avail)) [[unlikely]] return raw_bits_one_by_one(n);
    std::uint64_t w = 0;
    unsigned below = 0;  // bytes of zeros the word takes in below
    if (avail >= 8) [[likely]] {
        std::memcpy(&w, bytes_ + at, 8);
    } else if (size_ >= 8) {
        // The last word of the data, moved up to start at the byte read:
        // zeros come in below, as past the end.
        std::memcpy(&w, bytes_ + size_ - 8, 8);
        below = static_cast<unsigned>(8 - avail);
    } else {
        std::memcpy(&w, bytes_ + at, avail);
    }
    if constexpr (std::endian::native == std::endian::little) w = std::byteswap(w);
    w <<= 8 * below;
    bit_pos_ += n;
    return (w << offset) >> (64 - n);
}

}  // namespace plotwerk::io::dwg
