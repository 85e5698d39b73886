#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"

#include <bit>

#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

unsigned significant_bytes(std::uint64_t v) {
    unsigned n = 0;
    while (v != 0) {
        ++n;
        v >>= 8;
    }
    return n;
}

}  // namespace

DwgBitWriter::DwgBitWriter(DwgVersion family, DxfVersion version, std::optional<LegacyEncoding> encoding,
                           std::size_t capacity)
    : family_(family), version_(version), encoding_(std::move(encoding)) {
    buf_.reserve(capacity);
}

void DwgBitWriter::store(std::uint8_t b) {
    if (pos_ < buf_.size()) {
        buf_[pos_] = static_cast<std::byte>(b);
    } else {
        buf_.resize(pos_, std::byte{0});
        buf_.push_back(static_cast<std::byte>(b));
    }
    ++pos_;
}

// Stores the pending byte's high offset_ bits over the byte at pos_ (keeping
// its low bits when it exists), without advancing.
void DwgBitWriter::store_partial(std::uint8_t b) {
    const std::uint8_t high = static_cast<std::uint8_t>(0xFF << (8 - offset_));
    if (pos_ < buf_.size()) {
        const auto old = static_cast<std::uint8_t>(buf_[pos_]);
        buf_[pos_] = static_cast<std::byte>((b & high) | (old & ~high));
    } else {
        buf_.resize(pos_, std::byte{0});
        buf_.push_back(static_cast<std::byte>(b & high));
    }
}

void DwgBitWriter::write_bit(bool b) {
    if (b) pending_ |= static_cast<std::uint8_t>(0x80 >> offset_);
    if (++offset_ == 8) {
        store(pending_);
        offset_ = 0;
        pending_ = 0;
    }
}

void DwgBitWriter::write_2bits(std::uint8_t v) {
    write_bit(v & 2);
    write_bit(v & 1);
}

void DwgBitWriter::write_byte(std::uint8_t b) {
    if (offset_ == 0) {
        store(b);
        return;
    }
    store(static_cast<std::uint8_t>(pending_ | (b >> offset_)));
    pending_ = static_cast<std::uint8_t>(b << (8 - offset_));
}

void DwgBitWriter::write_bytes(std::span<const std::byte> bytes) {
    for (std::byte b : bytes) write_byte(static_cast<std::uint8_t>(b));
}

void DwgBitWriter::write_raw_short(std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    write_byte(u & 0xFF);
    write_byte(u >> 8);
}

void DwgBitWriter::write_raw_long(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) write_byte((u >> (8 * i)) & 0xFF);
}

void DwgBitWriter::write_raw_double(double v) {
    const auto u = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i) write_byte((u >> (8 * i)) & 0xFF);
}

void DwgBitWriter::write_bit_short(std::int16_t v) {
    if (v == 0) {
        write_2bits(2);
    } else if (v == 256) {
        write_2bits(3);
    } else if (v > 0 && v < 256) {
        write_2bits(1);
        write_byte(static_cast<std::uint8_t>(v));
    } else {
        write_2bits(0);
        write_raw_short(v);
    }
}

void DwgBitWriter::write_bit_long(std::int32_t v) {
    if (v == 0) {
        write_2bits(2);
    } else if (v > 0 && v < 256) {
        write_2bits(1);
        write_byte(static_cast<std::uint8_t>(v));
    } else {
        write_2bits(0);
        write_raw_long(v);
    }
}

void DwgBitWriter::write_bit_long_long(std::uint64_t v) {
    const unsigned n = std::min(significant_bytes(v), 7u);
    write_bit(n & 4);
    write_bit(n & 2);
    write_bit(n & 1);
    for (unsigned i = 0; i < n; ++i) write_byte((v >> (8 * i)) & 0xFF);
}

void DwgBitWriter::write_bit_double(double v) {
    if (v == 0.0) {
        write_2bits(2);
    } else if (v == 1.0) {
        write_2bits(1);
    } else {
        write_2bits(0);
        write_raw_double(v);
    }
}

void DwgBitWriter::write_2raw_double(double x, double y) {
    write_raw_double(x);
    write_raw_double(y);
}

void DwgBitWriter::write_2bit_double(double x, double y) {
    write_bit_double(x);
    write_bit_double(y);
}

void DwgBitWriter::write_3bit_double(const DwgPoint3& p) {
    write_bit_double(p.x);
    write_bit_double(p.y);
    write_bit_double(p.z);
}

void DwgBitWriter::write_bit_double_with_default(double value, double def) {
    if (value == def) {
        write_2bits(0);
        return;
    }
    const auto v = std::bit_cast<std::uint64_t>(value);
    const auto d = std::bit_cast<std::uint64_t>(def);
    auto byte = [](std::uint64_t x, int i) { return static_cast<std::uint8_t>((x >> (8 * i)) & 0xFF); };
    if (byte(v, 7) == byte(d, 7) && byte(v, 6) == byte(d, 6)) {
        if (byte(v, 5) == byte(d, 5) && byte(v, 4) == byte(d, 4)) {
            write_2bits(1);
            for (int i : {0, 1, 2, 3}) write_byte(byte(v, i));
        } else {
            write_2bits(2);
            for (int i : {4, 5, 0, 1, 2, 3}) write_byte(byte(v, i));
        }
        return;
    }
    write_2bits(3);
    write_raw_double(value);
}

void DwgBitWriter::write_bit_thickness(double t) {
    if (family_ >= DwgVersion::AC15) {
        if (t == 0.0) {
            write_bit(true);
            return;
        }
        write_bit(false);
    }
    write_bit_double(t);
}

void DwgBitWriter::write_bit_extrusion(const DwgPoint3& v) {
    if (family_ >= DwgVersion::AC15) {
        if (v.x == 0.0 && v.y == 0.0 && v.z == 1.0) {
            write_bit(true);
            return;
        }
        write_bit(false);
    }
    write_3bit_double(v);
}

void DwgBitWriter::write_object_type(std::uint16_t type) {
    if (family_ < DwgVersion::AC24) {
        write_bit_short(static_cast<std::int16_t>(type));
    } else if (type < 256) {
        write_2bits(0);
        write_byte(static_cast<std::uint8_t>(type));
    } else if (type >= 0x1F0 && type <= 0x2EF) {
        write_2bits(1);
        write_byte(static_cast<std::uint8_t>(type - 0x1F0));
    } else {
        write_2bits(2);
        write_raw_short(static_cast<std::int16_t>(type));
    }
}

void DwgBitWriter::write_handle(std::uint8_t code, std::uint64_t handle) {
    const unsigned n = significant_bytes(handle);
    write_byte(static_cast<std::uint8_t>((code << 4) | n));
    for (unsigned i = n; i-- > 0;) write_byte((handle >> (8 * i)) & 0xFF);
}

void DwgBitWriter::write_handle_relative(std::uint64_t reference, std::uint64_t target) {
    if (target == reference + 1) {
        write_byte(0x60);
    } else if (target == reference - 1) {
        write_byte(0x80);
    } else if (target >= reference) {
        write_handle(10, target - reference);
    } else {
        write_handle(12, reference - target);
    }
}

void DwgBitWriter::write_variable_text(std::string_view text) {
    if (text.empty()) {
        write_bit_short(0);
        return;
    }
    if (family_ >= DwgVersion::AC21) {
        std::u16string units = support::text::to_utf16(text);
        if (units.size() > 0x7FFF) units.resize(0x7FFF);
        write_bit_short(static_cast<std::int16_t>(units.size()));
        for (char16_t u : units) write_raw_short(static_cast<std::int16_t>(u));
        return;
    }
    std::vector<std::uint8_t> bytes;
    if (encoding_) {
        bytes = encode_legacy_string(text, *encoding_);
    } else {
        bytes.assign(text.begin(), text.end());
    }
    if (bytes.size() > 0x7FFF) bytes.resize(0x7FFF);
    write_bit_short(static_cast<std::int16_t>(bytes.size()));
    for (auto b : bytes) write_byte(b);
}

void DwgBitWriter::write_text_unicode(std::string_view text) {
    std::u16string units = support::text::to_utf16(text);
    if (units.size() > 0x7FFE) units.resize(0x7FFE);
    write_raw_short(static_cast<std::int16_t>(units.size() + 1));
    for (char16_t u : units) write_raw_short(static_cast<std::int16_t>(u));
    write_raw_short(0);
}

std::uint32_t DwgBitWriter::color_value(const Color& c) {
    switch (c.kind()) {
    case Color::Kind::ByLayer: return 0xC0000000u;
    case Color::Kind::ByEntity: return 0xC8000000u;
    case Color::Kind::ByBlock: return 0xC1000000u;
    case Color::Kind::Index: return 0xC3000000u + c.palette_index();
    case Color::Kind::Rgb: return 0xC2000000u + c.rgb_value();
    }
    return 0xC0000000u;
}

void DwgBitWriter::write_cm_true_color(const Color& c) {
    write_bit_short(0);
    write_bit_long(static_cast<std::int32_t>(color_value(c)));
    write_byte(0);
}

void DwgBitWriter::write_en_color_with_book(const Color& c, const Transparency& t, bool has_book) {
    if (family_ < DwgVersion::AC18) {
        write_bit_short(static_cast<std::int16_t>(c.approximate_index()));
        return;
    }
    std::uint16_t w;
    std::optional<std::uint32_t> value;
    if (has_book) {
        w = static_cast<std::uint16_t>(0xC000 + c.approximate_index());
    } else if (c.kind() == Color::Kind::Rgb) {
        w = 0x8000;
        value = 0xC2000000u + c.rgb_value();
    } else {
        w = c.approximate_index();
    }
    std::optional<std::uint32_t> transparency;
    if (t.kind() == Transparency::Kind::ByBlock) transparency = 0x01000000u;
    if (t.kind() == Transparency::Kind::Value) transparency = 0x02000000u + (255u - t.level());
    if (transparency) w = static_cast<std::uint16_t>(w + 0x2000);
    write_bit_short(static_cast<std::int16_t>(w));
    if (value) write_bit_long(static_cast<std::int32_t>(*value));
    if (transparency) write_bit_long(static_cast<std::int32_t>(*transparency));
}

void DwgBitWriter::set_position_by_flag(std::uint64_t size) {
    if (size < 0x8000) {
        write_raw_short(static_cast<std::int16_t>(size));
    } else if (size < 0x40000000) {
        write_raw_short(static_cast<std::int16_t>(size >> 15));
        write_raw_short(static_cast<std::int16_t>((size & 0x7FFF) | 0x8000));
    } else {
        write_raw_short(static_cast<std::int16_t>(size >> 30));
        write_raw_short(static_cast<std::int16_t>(((size >> 15) & 0x7FFF) | 0x8000));
        write_raw_short(static_cast<std::int16_t>((size & 0x7FFF) | 0x8000));
    }
}

void DwgBitWriter::set_position_in_bits(std::int64_t p) {
    if (p < 0) p = 0;
    if (offset_ != 0) store_partial(pending_);
    pos_ = static_cast<std::size_t>(p / 8);
    offset_ = static_cast<unsigned>(p % 8);
    pending_ = 0;
    if (offset_ != 0 && pos_ < buf_.size())
        pending_ = static_cast<std::uint8_t>(static_cast<std::uint8_t>(buf_[pos_]) & (0xFF << (8 - offset_)));
    if (buf_.size() < pos_) buf_.resize(pos_, std::byte{0});
}

void DwgBitWriter::flush() {
    if (offset_ == 0) return;
    store_partial(pending_);
    ++pos_;
    offset_ = 0;
    pending_ = 0;
}

std::vector<std::byte> DwgBitWriter::to_bytes_snapshot() const {
    DwgBitWriter copy = *this;
    copy.flush();
    return copy.buf_;
}

std::vector<std::byte> DwgBitWriter::take() noexcept {
    flush();
    std::vector<std::byte> out = std::move(buf_);
    buf_.clear();
    pos_ = 0;
    return out;
}

void DwgBitWriter::clear() noexcept {
    buf_.clear();
    pos_ = 0;
    offset_ = 0;
    pending_ = 0;
}

}  // namespace plotwerk::io::dwg
