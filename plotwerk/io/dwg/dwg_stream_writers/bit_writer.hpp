#pragma once
// DwgBitWriter: writes the DWG bit codes into a growing buffer, most
// significant bit first. It can move back to any earlier bit and overwrite
// from there, which size fields filled in later need. It reports nothing.
//
// The codes every record is made of are written here inline: up to 56 bits
// at a time join the pending bits in one word, and while the writer appends
// (it stands at the end of what it has written, with room behind) the whole
// bytes of that word are stored at once.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plotwerk/code_page.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/bit_reader.hpp"
#include "plotwerk/io/dwg/dwg_version.hpp"
#include "plotwerk/types/color.hpp"
#include "plotwerk/types/version.hpp"

namespace plotwerk::io::dwg {

// A text cut to what its field holds: its length and the part kept, in
// characters.
struct CutText {
    std::size_t characters = 0;
    std::size_t kept = 0;
    friend bool operator==(const CutText&, const CutText&) = default;
};

// A text of a section with no records (a header variable, a class) cut
// to what its field holds: whose text it is, and the cut.
struct NamedCutText {
    std::string name;  // "$MENU", a class's DXF name
    CutText cut;
    friend bool operator==(const NamedCutText&, const NamedCutText&) = default;
};

// A value of a section with no records that no field holds as it is, and
// the nearest value the field holds, written in its place: whose value it
// is ("$MEASUREMENT", a class's DXF name), its group where whose has
// several (0 for a header variable), as given and as written, as a DXF
// file gives them.
struct FittedValue {
    std::string name;
    std::string given;
    std::string written;
    std::int32_t group = 0;
    friend bool operator==(const FittedValue&, const FittedValue&) = default;
};

class DwgBitWriter {
public:
    DwgBitWriter(DwgVersion family, DxfVersion version, std::optional<LegacyEncoding> encoding = std::nullopt,
                 std::size_t capacity = 0);

    void write_bit(bool b) {
        if (b) pending_ |= static_cast<std::uint8_t>(0x80u >> offset_);
        if (++offset_ == 8) {
            offset_ = 0;
            put_bits_word(std::uint64_t{pending_} << 56, 1);
        }
    }
    void write_2bits(std::uint8_t v) { put_bits(v & 3u, 2); }
    void write_byte(std::uint8_t b) { put_bits(b, 8); }
    void write_bytes(std::span<const std::byte> bytes);
    void write_raw_short(std::int16_t v) {
        const auto u = static_cast<std::uint16_t>(v);
        put_bits(static_cast<std::uint16_t>((u << 8) | (u >> 8)), 16);
    }
    void write_raw_long(std::int32_t v) { put_bits(std::byteswap(static_cast<std::uint32_t>(v)), 32); }
    void write_raw_double(double v) {
        // Little-endian bytes, the first byte's high bit first.
        const std::uint64_t be = std::byteswap(std::bit_cast<std::uint64_t>(v));
        put_bits(be >> 32, 32);
        put_bits(be & 0xFFFFFFFFu, 32);
    }
    void write_bit_short(std::int16_t v) {
        if (v == 0) {
            put_bits(2, 2);
        } else if (v == 256) {
            put_bits(3, 2);
        } else if (v > 0 && v < 256) {
            put_bits(0x100u | static_cast<std::uint32_t>(v), 10);
        } else {
            const auto u = static_cast<std::uint16_t>(v);
            put_bits(static_cast<std::uint16_t>((u << 8) | (u >> 8)), 18);
        }
    }
    void write_bit_long(std::int32_t v) {
        if (v == 0) {
            put_bits(2, 2);
        } else if (v > 0 && v < 256) {
            put_bits(0x100u | static_cast<std::uint32_t>(v), 10);
        } else {
            put_bits(std::byteswap(static_cast<std::uint32_t>(v)), 34);
        }
    }
    // Values of 2^56 and above do not fit the 3-bit byte count; they are
    // written as their low seven bytes.
    void write_bit_long_long(std::uint64_t v);
    void write_bit_double(double v) {
        if (v == 0.0) {
            put_bits(2, 2);
        } else if (v == 1.0) {
            put_bits(1, 2);
        } else {
            put_bits(0, 2);
            write_raw_double(v);
        }
    }
    void write_2raw_double(double x, double y) {
        write_raw_double(x);
        write_raw_double(y);
    }
    void write_2bit_double(double x, double y) {
        write_bit_double(x);
        write_bit_double(y);
    }
    void write_3bit_double(const DwgPoint3& p) {
        write_bit_double(p.x);
        write_bit_double(p.y);
        write_bit_double(p.z);
    }
    void write_bit_double_with_default(double value, double def);
    void write_bit_thickness(double t) {
        if (family_ >= DwgVersion::AC15) {
            if (t == 0.0) {
                write_bit(true);
                return;
            }
            write_bit(false);
        }
        write_bit_double(t);
    }
    void write_bit_extrusion(const DwgPoint3& v) {
        if (family_ >= DwgVersion::AC15) {
            if (v.x == 0.0 && v.y == 0.0 && v.z == 1.0) {
                write_bit(true);
                return;
            }
            write_bit(false);
        }
        write_3bit_double(v);
    }
    // Every record starts with one: the two-bit form and its byte (or raw
    // short) from R2010, a bit short before.
    void write_object_type(std::uint16_t type) {
        if (family_ < DwgVersion::AC24) {
            write_bit_short(static_cast<std::int16_t>(type));
        } else if (type < 256) {
            put_bits(type, 10);
        } else if (type >= 0x1F0 && type <= 0x2EF) {
            put_bits((1u << 8) | (type - 0x1F0u), 10);
        } else {
            const auto u = static_cast<std::uint16_t>(type);
            put_bits((2u << 16) | static_cast<std::uint16_t>((u << 8) | (u >> 8)), 18);
        }
    }
    void write_handle(std::uint8_t code, std::uint64_t handle) {
        // The code and byte count, then the handle's significant bytes,
        // most significant first.
        const unsigned n = handle == 0 ? 0u : static_cast<unsigned>(8 - std::countl_zero(handle) / 8);
        const std::uint64_t head = static_cast<std::uint8_t>((code << 4) | n);
        if (n <= 6) {
            put_bits((head << (8 * n)) | handle, 8 + 8 * n);
        } else {
            put_bits(head, 8);
            put_bits(handle >> 32, 8 * n - 32);
            put_bits(handle & 0xFFFFFFFFu, 32);
        }
    }
    void write_handle_relative(std::uint64_t reference, std::uint64_t target);
    // TV before AC1021, TU from AC1021 on. A text longer than a 16-bit
    // length allows (kMaxTextLength bytes or units; the terminated form
    // holds one unit less) is cut between characters to what it holds, and
    // the cut is noted (texts_cut).
    static constexpr std::size_t kMaxTextLength = 0x7FFF;
    void write_variable_text(std::string_view text);
    void write_text_unicode(std::string_view text);
    // The texts cut since the writer was last emptied, in writing order.
    std::span<const CutText> texts_cut() const noexcept { return cut_; }
    void write_cm_true_color(const Color& c);
    // The 32-bit colour word of a true-colour field (method byte and value).
    static std::uint32_t color_value(const Color& c);
    void write_en_color_with_book(const Color& c, const Transparency& t, bool has_book);
    void set_position_by_flag(std::uint64_t size);

    std::int64_t position_in_bits() const noexcept { return static_cast<std::int64_t>(pos_) * 8 + offset_; }
    void set_position_in_bits(std::int64_t p);
    void flush();
    std::vector<std::byte> to_bytes_snapshot() const;
    // The bytes written so far (the pending bits not among them).
    std::vector<std::byte>& buffer() {
        buf_.resize(size_);
        return buf_;
    }
    // Flushes and views the bytes written, until the next write or clear.
    std::span<const std::byte> flushed_bytes() {
        flush();
        return {buf_.data(), size_};
    }
    std::vector<std::byte> take();
    // Empties the stream and keeps its buffer's room.
    void clear() noexcept;
    // Empties the stream; a buffer whose room passed `kept_room` bytes (a
    // rare large record) is given back, so a long run keeps no more room
    // than its usual records need.
    void clear_keeping_at_most(std::size_t kept_room) noexcept {
        clear();
        if (buf_.capacity() > kept_room) std::vector<std::byte>().swap(buf_);
    }
    DwgVersion family() const noexcept { return family_; }
    DxfVersion version() const noexcept { return version_; }

private:
    // Writes the n low bits of v (n <= 56, v below 2^n), most significant
    // first.
    void put_bits(std::uint64_t v, unsigned n) {
        const unsigned total = offset_ + n;
        offset_ = total & 7u;
        put_bits_word((std::uint64_t{pending_} << 56) | (v << (64 - total)), total >> 3);
    }
    // Stores the first `whole` bytes of a word whose bits run from its top;
    // the byte after them becomes the pending one.
    void put_bits_word(std::uint64_t word, unsigned whole) {
        if (whole != 0) {
            if (pos_ == size_ && buf_.size() - pos_ >= 8) {
                const std::uint64_t be = std::endian::native == std::endian::little ? std::byteswap(word) : word;
                std::memcpy(buf_.data() + pos_, &be, 8);
                pos_ += whole;
                size_ = pos_;
            } else {
                store_bytes(word, whole);
            }
        }
        pending_ = static_cast<std::uint8_t>((word << (8 * whole)) >> 56);
    }
    void store_bytes(std::uint64_t word, unsigned whole);
    void store_partial(std::uint8_t b);
    // The UTF-16 code units of ASCII text, without its count.
    void write_ascii_units(std::string_view text);
    // A TU of at most `limit` units: the count as BS, or (terminated) as RS
    // that counts a zero unit written after the units.
    void write_utf16_units(std::string_view text, std::size_t limit, bool terminated);
    void note_cut(std::string_view text, std::size_t kept);
    // Room for eight more bytes at pos_.
    void make_room();

    // buf_ holds the size_ bytes written, then room (of any content).
    std::vector<std::byte> buf_;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    unsigned offset_ = 0;
    std::uint8_t pending_ = 0;
    DwgVersion family_;
    DxfVersion version_;
    std::optional<LegacyEncoding> encoding_;
    std::vector<CutText> cut_;
};

}  // namespace plotwerk::io::dwg
