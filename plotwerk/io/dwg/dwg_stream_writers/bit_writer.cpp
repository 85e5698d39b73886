/*
 * Carries the less frequent codes of the bit writer: long integers, doubles against a default,
 * relative handles, texts, colours and split sizes, along with buffer growth and repositioning.
 * Values end up as bit groups that join the pending bits; complete bytes go to the buffer at pos_,
 * and up to seven bits wait in pending_. While pos_ equals size_ the writer appends, otherwise it
 * overwrites earlier output and must leave the bytes beyond untouched. A partly filled byte
 * reaches the buffer through a flush or a move, so either has to happen before the output is
 * taken.
 */
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"

#include <algorithm>
#include <bit>

#include "support/text.hpp"
#include "support/text_prefix.hpp"

namespace plotwerk::io::dwg {
namespace {

// Counts the bytes up to the highest nonzero one: 0 gives 0, 0x1FF gives 2.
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
    // Reserves room without counting it as written; make_room later resizes into this capacity
    // without reallocating.
    buf_.reserve(capacity);
}

void DwgBitWriter::make_room() {
    // The inline path stores a whole eight-byte word even when fewer bytes count, so that much
    // room has to exist behind pos_.
    if (buf_.size() >= pos_ + 8) return;
    // Capacity already owned is used up first, then the size doubles; pos_ + 64 covers an empty
    // buffer and a jump far past the end.
    buf_.resize(std::max({buf_.capacity(), buf_.size() * 2, pos_ + 64}));
}

// The path for overwriting or for too little room. It goes byte by byte because an eight-byte
// store would destroy written bytes after the last whole one. A run may start inside old data and
// pass its end, so size_ grows just for bytes at the end.
void DwgBitWriter::store_bytes(std::uint64_t word, unsigned whole) {
    for (unsigned k = 0; k < whole; ++k, word <<= 8) {
        if (pos_ == size_) {
            make_room();
            ++size_;
        }
        buf_[pos_++] = static_cast<std::byte>(word >> 56);
    }
}

// Stores the pending byte's high offset_ bits over the byte at pos_ (keeping
// its low bits when it exists), without advancing.
void DwgBitWriter::store_partial(std::uint8_t b) {
    // Both callers make sure offset_ is not 0. With offset_ 3 the mask is 0xE0: three bits come
    // from b, the low five from the old byte.
    const std::uint8_t high = static_cast<std::uint8_t>(0xFF << (8 - offset_));
    if (pos_ < size_) {
        const auto old = static_cast<std::uint8_t>(buf_[pos_]);
        buf_[pos_] = static_cast<std::byte>((b & high) | (old & ~high));
    } else {
        make_room();
        buf_[pos_] = static_cast<std::byte>(b & high);
        size_ = pos_ + 1;
    }
}

void DwgBitWriter::write_bytes(std::span<const std::byte> bytes) {
    std::size_t i = 0;
    if (offset_ == 0 && pos_ == size_) {
        // Appending on a byte boundary: one copy.
        if (buf_.size() - pos_ < bytes.size() + 8)
            buf_.resize(std::max({buf_.capacity(), buf_.size() * 2, pos_ + bytes.size() + 64}));
        // An empty span may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!bytes.empty()) std::memcpy(buf_.data() + pos_, bytes.data(), bytes.size());
        pos_ += bytes.size();
        size_ = pos_;
        return;
    }
    // Off a byte boundary, or over earlier output, seven bytes go at a time, since put_bits takes
    // at most 56 bits. Sixteen bytes become two such steps and two single bytes.
    for (; i + 7 <= bytes.size(); i += 7) {
        std::uint64_t v = 0;
        for (std::size_t k = 0; k < 7; ++k) v = (v << 8) | static_cast<std::uint8_t>(bytes[i + k]);
        put_bits(v, 56);
    }
    for (; i < bytes.size(); ++i) write_byte(static_cast<std::uint8_t>(bytes[i]));
}

void DwgBitWriter::write_bit_long_long(std::uint64_t v) {
    // 0x1234 has two significant bytes: the count 010, then 0x34 and 0x12. Zero is the count
    // alone.
    const unsigned n = std::min(significant_bytes(v), 7u);
    put_bits(n, 3);
    // The low n bytes, least significant first.
    if (n != 0) put_bits(std::byteswap(v) >> (64 - 8 * n), 8 * n);
}

void DwgBitWriter::write_bit_double_with_default(double value, double def) {
    // Compared as numbers, so -0.0 against a default of 0.0 is written as the default.
    if (value == def) {
        write_2bits(0);
        return;
    }
    const auto v = std::bit_cast<std::uint64_t>(value);
    const auto d = std::bit_cast<std::uint64_t>(def);
    // The low four bytes, least significant first.
    const std::uint64_t low = std::byteswap(static_cast<std::uint32_t>(v));
    // The fewer top bytes differ from the default, the less is written: code 1 replaces the low
    // four bytes (34 bits), code 2 the low six (50 bits), code 3 all eight (66 bits). For 1.5
    // against 1.0 the top 16 bits are 0x3FF8 and 0x3FF0, so the full form is used.
    if ((v >> 48) == (d >> 48)) {
        if (((v >> 32) & 0xFFFF) == ((d >> 32) & 0xFFFF)) {
            put_bits((std::uint64_t{1} << 32) | low, 34);
        } else {
            // Bytes 4 and 5, then the low four.
            const std::uint64_t mid = ((v >> 32) & 0xFF) << 8 | ((v >> 40) & 0xFF);
            put_bits((std::uint64_t{2} << 48) | (mid << 32) | low, 50);
        }
        return;
    }
    put_bits(3, 2);
    write_raw_double(value);
}

void DwgBitWriter::write_handle_relative(std::uint64_t reference, std::uint64_t target) {
    // Neighbours take a single byte, a code with a byte count of zero, and must be tested before
    // the general cases. From 0x50, target 0x51 gives 0x60, 0x54 gives 0xA1 0x04 and 0x4D gives
    // 0xC1 0x03. Equal handles give 0xA0.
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

namespace {

bool all_ascii(std::string_view text) noexcept {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

void DwgBitWriter::write_ascii_units(std::string_view text) {
    // Each byte is its own code unit, low byte first; three units go out
    // as one 48-bit step.
    auto unit = [&](std::size_t i, int shift) { return std::uint64_t{static_cast<unsigned char>(text[i])} << shift; };
    std::size_t i = 0;
    // "AB" becomes 41 00 42 00: each shift leaves a zero byte below its character.
    for (; i + 3 <= text.size(); i += 3) put_bits(unit(i, 40) | unit(i + 1, 24) | unit(i + 2, 8), 48);
    if (i + 2 == text.size()) put_bits(unit(i, 24) | unit(i + 1, 8), 32);
    else if (i + 1 == text.size()) put_bits(unit(i, 8), 16);
}

void DwgBitWriter::note_cut(std::string_view text, std::size_t kept) {
    // Both numbers are code points, not bytes or units, so a cut reads the same whatever the
    // encoding.
    cut_.push_back({support::text::count_code_points(text), kept});
}

void DwgBitWriter::write_utf16_units(std::string_view text, std::size_t limit, bool terminated) {
    const std::size_t counted = terminated ? 1 : 0;
    auto count = [&](std::size_t n) {
        // The terminating zero is part of the count; its caller passes a limit one lower, so the
        // largest count is 32767 and still fits 16 bits.
        const auto c = static_cast<std::int16_t>(n + counted);
        if (terminated) {
            write_raw_short(c);
        } else {
            write_bit_short(c);
        }
    };
    // Plain ASCII, most texts and names, is its own UTF-16: written
    // without converting.
    if (all_ascii(text)) {
        std::string_view kept = text;
        if (kept.size() > limit) {
            kept = text.substr(0, limit);
            note_cut(text, limit);
        }
        count(kept.size());
        write_ascii_units(kept);
    } else {
        std::u16string units = support::text::to_utf16(text);
        if (units.size() > limit) {
            // Cut between characters, never inside a surrogate pair.
            const support::text::TextPrefix p = support::text::utf16_prefix_within(text, limit);
            units.resize(p.units);
            note_cut(text, p.code_points);
        }
        count(units.size());
        for (char16_t u : units) write_raw_short(static_cast<std::int16_t>(u));
    }
    if (terminated) write_raw_short(0);
}

void DwgBitWriter::write_variable_text(std::string_view text) {
    if (text.empty()) {
        write_bit_short(0);
        return;
    }
    if (family_ >= DwgVersion::AC21) return write_utf16_units(text, kMaxTextLength, false);
    // The limit applies to the encoded bytes, so the text is converted before it is measured. A
    // cut is made in the source text and that prefix converted again, which keeps characters
    // whole.
    std::vector<std::uint8_t> bytes = legacy_bytes(text, encoding_);
    if (bytes.size() > kMaxTextLength) {
        const support::text::TextPrefix p = legacy_prefix_within(text, encoding_, kMaxTextLength);
        bytes = legacy_bytes(text.substr(0, p.bytes), encoding_);
        note_cut(text, p.code_points);
    }
    write_bit_short(static_cast<std::int16_t>(bytes.size()));
    write_bytes(std::as_bytes(std::span(bytes)));
}

void DwgBitWriter::write_text_unicode(std::string_view text) { write_utf16_units(text, kMaxTextLength - 1, true); }

std::uint32_t DwgBitWriter::color_value(const Color& c) {
    switch (c.kind()) {
    case Color::Kind::ByLayer: return 0xC0000000u;
    case Color::Kind::ByEntity: return 0xC8000000u;
    case Color::Kind::ByBlock: return 0xC1000000u;
    // The top byte tells the kind, the rest holds the value: index 5 gives 0xC3000005, RGB 10 20
    // 30 (hex) gives 0xC2102030.
    case Color::Kind::Index: return 0xC3000000u + c.palette_index();
    case Color::Kind::Rgb: return 0xC2000000u + c.rgb_value();
    }
    return 0xC0000000u;
}

void DwgBitWriter::write_cm_true_color(const Color& c) {
    // The index is zero for every colour; the long that follows carries it.
    write_bit_short(0);
    write_bit_long(static_cast<std::int32_t>(color_value(c)));
    write_byte(0);
}

void DwgBitWriter::write_en_color_with_book(const Color& c, const Transparency& t, bool has_book) {
    // Before AC18 the field is an index alone: transparency and book are dropped, and an RGB
    // colour is approximated.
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
    // Flags share the word with the index and announce the longs after it, colour before
    // transparency. An RGB colour with a transparency value gives 0xA000 and two longs; level 0 is
    // written as 0x020000FF.
    if (transparency) w = static_cast<std::uint16_t>(w + 0x2000);
    write_bit_short(static_cast<std::int16_t>(w));
    if (value) write_bit_long(static_cast<std::int32_t>(*value));
    if (transparency) write_bit_long(static_cast<std::int32_t>(*transparency));
}

// Writes the size at the current position and moves nowhere else. Larger sizes are split into
// 15-bit groups, highest first, with the top bit set on each word after the first: 0x12345 becomes
// 0x0002, 0xA345.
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
    // The pending bits must be stored before pos_ changes, or they would be lost.
    if (offset_ != 0) store_partial(pending_);
    pos_ = static_cast<std::size_t>(p / 8);
    offset_ = static_cast<unsigned>(p % 8);
    pending_ = 0;
    if (offset_ != 0 && pos_ < size_)
        pending_ = static_cast<std::uint8_t>(static_cast<std::uint8_t>(buf_[pos_]) & (0xFF << (8 - offset_)));
    if (size_ < pos_) {
        // Bytes passed over without being written are zero.
        make_room();
        // The room can hold remains of wider stores or of content from before a clear, so the gap
        // has to be zeroed explicitly.
        std::memset(buf_.data() + size_, 0, pos_ - size_);
        size_ = pos_;
    }
}

void DwgBitWriter::flush() {
    if (offset_ == 0) return;
    // When appending, the rest of the byte is filled with zero bits; over earlier output its old
    // low bits stay.
    store_partial(pending_);
    ++pos_;
    offset_ = 0;
    pending_ = 0;
}

std::vector<std::byte> DwgBitWriter::to_bytes_snapshot() const {
    // Works on a copy, so the pending bits here stay open and writing can go on in mid-byte.
    DwgBitWriter copy = *this;
    return copy.take();
}

std::vector<std::byte> DwgBitWriter::take() {
    // Flushing comes first because it can add a last byte to size_; the resize then cuts off the
    // spare room. Unlike clear, this gives the buffer away.
    flush();
    buf_.resize(size_);
    std::vector<std::byte> out = std::move(buf_);
    buf_.clear();
    size_ = 0;
    pos_ = 0;
    return out;
}

void DwgBitWriter::clear() noexcept {
    size_ = 0;
    pos_ = 0;
    offset_ = 0;
    pending_ = 0;
    cut_.clear();
}

}  // namespace plotwerk::io::dwg
