/*
 * Decodes the packed values of DWG records from a stream in which a value may start at any bit,
 * high bit first. Reads that lack bits give zero or a default and record an error; the first error
 * stays, and callers ask for it with check_error after a run of reads. The try_ methods test the
 * remaining bits themselves and record no error for a value that does not fit. From AC1021 on,
 * text can lie in a stream of its own, which set_position_by_flag locates and text_cursor_ follows
 * while bit_pos_ serves the other values.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/bit_reader.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

// The largest byte count whose number of bits still fits 64 bits: (2^61 - 1) * 8 is 2^64 - 8.
constexpr std::uint64_t kMaxByteRun = (std::uint64_t{1} << 61) - 1;

// Removes NULs wherever they stand, not only at the end.
void drop_nuls(std::string& s) { s.erase(std::remove(s.begin(), s.end(), '\0'), s.end()); }

// The next n bytes of a text (n below 64 KiB), valid until the next call on
// this thread; empty when they are not all there. The buffer is the
// thread's own: nearly every record holds a text, and a vector made for
// each would cost an allocation.
std::span<const std::byte> read_text_bytes(DwgBitReader& r, std::size_t n) {
    thread_local std::vector<std::byte> bytes;
    // Tested before the read, since apply_shift_to_arr would hand back zeros for missing bytes and
    // they would pass for text.
    if (!r.require_bits(static_cast<std::uint64_t>(n) * 8)) return {};
    bytes.resize(n);
    r.apply_shift_to_arr(bytes);
    return bytes;
}

}  // namespace

std::string decode_mif(std::string text) {
    // Nearly every text has no backslash: one scan tells.
    if (text.find('\\') == std::string::npos || !has_legacy_escape(text)) return text;
    return decode_legacy_escapes(text);
}

bool is_plain_ascii_text(std::span<const std::byte> bytes) noexcept {
    // Eight bytes a step: a byte of 0x80 and up, 0 or a backslash stops it.
    constexpr std::uint64_t kLow = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    // XOR with this word turns each backslash byte into 0, so one zero-byte test serves for both.
    constexpr std::uint64_t kBackslash = kLow * 0x5C;
    // Nonzero when a byte of w is 0: 00 - 01 borrows to FF, and ~00 keeps its high bit. A borrow
    // can also flag the byte above a zero one, but only when there is a zero, so the yes or no
    // answer is exact.
    const auto zero_byte = [](std::uint64_t w) { return (w - kLow) & ~w & kHigh; };
    const std::byte* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if ((w & kHigh) | zero_byte(w) | zero_byte(w ^ kBackslash)) return false;
    }
    for (; n > 0; ++p, --n) {
        const auto b = static_cast<std::uint8_t>(*p);
        if (b == 0 || b >= 0x80 || b == '\\') return false;
    }
    return true;
}

DwgBitReader::DwgBitReader(Bytes data, DxfVersion version, DwgVersion family,
                           std::optional<LegacyEncoding> encoding)
    : DwgBitReader(data ? std::span<const std::byte>(*data) : std::span<const std::byte>(), version, family,
                   std::move(encoding)) {
    // The span was taken from the vector before this move. Moving the shared pointer leaves the
    // vector where it is, so bytes_ stays valid, and data_ now keeps it alive.
    data_ = std::move(data);
}

DwgBitReader::DwgBitReader(std::span<const std::byte> bytes, DxfVersion version, DwgVersion family,
                           std::optional<LegacyEncoding> encoding)
    : bytes_(bytes.data()), size_(bytes.size()), version_(version), family_(family), encoding_(std::move(encoding)) {
    const std::uint64_t bits = static_cast<std::uint64_t>(length());
    // Held at INT64_MAX because positions are signed and the product could overflow.
    end_bits_ = bits > (static_cast<std::uint64_t>(INT64_MAX) >> 3) ? INT64_MAX : static_cast<std::int64_t>(bits * 8);
}

DwgBitReader DwgBitReader::borrowing(std::span<const std::byte> bytes, DxfVersion version, DwgVersion family,
                                     std::optional<LegacyEncoding> encoding) {
    // Nothing is copied, so the caller's bytes must outlive the reader.
    return DwgBitReader(bytes, version, family, std::move(encoding));
}

DwgBitReader DwgBitReader::fresh() const {
    // The new reader starts without this one's error, position or text cursor. Sharing data_ keeps
    // owned bytes alive for it.
    DwgBitReader r(bytes(), version_, family_, encoding_);
    r.data_ = data_;
    return r;
}

// Only data_ changes: reads still go through bytes_, so borrowed bytes must stay alive even after
// this.
void DwgBitReader::own_copy() const { data_ = std::make_shared<const std::vector<std::byte>>(bytes_, bytes_ + size_); }

void DwgBitReader::set_error(std::string message) {
    // Later errors usually follow from the first, so the first is the one kept.
    if (!error_) error_ = std::move(message);
}

DxfResult<void> DwgBitReader::check_error() const {
    if (error_) return std::unexpected(DxfError::parse(*error_));
    return {};
}

bool DwgBitReader::report_missing_bits(std::uint64_t n) {
    // Spares formatting a message that set_error would drop.
    if (error_) return false;
    set_error(fmt::format("Truncated DWG stream at bit {}: requested {} bits, {} remain", position_in_bits(), n,
                          remaining_bits()));
    return false;
}

void DwgBitReader::report_past_end() { set_error("Read past the end of DWG data"); }

// Bits past the end come one by one, which marks the error.
std::uint64_t DwgBitReader::raw_bits_one_by_one(unsigned n) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = (v << 1) | static_cast<std::uint64_t>(next_bit());
    return v;
}

std::uint64_t DwgBitReader::raw_le(unsigned bytes) {
    // The bytes in the order read are the value's from the lowest up.
    if (bytes == 0) return 0;
    // Bytes 34 12 are read as 0x3412; the swap makes that 0x1234000000000000 and the shift by 48
    // gives 0x1234.
    if (bytes <= 7) return std::byteswap(raw_bits(8 * bytes)) >> (64 - 8 * bytes);
    // Eight: two words of four, the first read the low one.
    const std::uint64_t first = raw_bits(32);
    return std::byteswap(first << 32 | raw_bits(32));
}

std::vector<std::byte> DwgBitReader::read_bytes(std::uint64_t n) {
    // Must come before n * 8, which could wrap to a small number and pass the test. The bits are
    // then checked before the allocation, so a corrupt length costs no memory.
    if (n > kMaxByteRun) {
        set_error("DWG byte length overflows stream bounds");
        return {};
    }
    if (!require_bits(n * 8)) return {};
    std::vector<std::byte> out(static_cast<std::size_t>(n));
    apply_shift_to_arr(out);
    return out;
}

void DwgBitReader::apply_shift_to_arr(std::span<std::byte> buffer) {
    // On failure the buffer is zeroed and the position stays where it was.
    if (buffer.size() > kMaxByteRun || !require_bits(buffer.size() * 8)) {
        std::fill(buffer.begin(), buffer.end(), std::byte{0});
        return;
    }
    const unsigned shift = static_cast<unsigned>(bit_pos_ & 7);
    // On a byte boundary the bytes can be copied as they are.
    if (shift == 0) {
        const std::uint64_t at = bit_pos_ >> 3;
        const std::size_t avail = at < length() ? length() - static_cast<std::size_t>(at) : 0;
        const std::size_t n = std::min(avail, buffer.size());
        if (n > 0) std::memcpy(buffer.data(), bytes_ + at, n);
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(), std::byte{0});
        bit_pos_ += 8 * static_cast<std::uint64_t>(buffer.size());
        if (n < buffer.size()) set_error("Read past the end of DWG data");
        return;
    }
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes a step from the byte being read and the one after,
        // while the data holds both.
        std::uint64_t at = bit_pos_ >> 3;
        // Eight output bytes at an offset inside a byte touch nine input bytes. With shift 3, each
        // output byte is the low 5 bits of one byte and the top 3 of the next; the swap to
        // big-endian order lets a single shift carry bits across all eight.
        while (buffer.size() - i >= 8 && at < size_ && size_ - at >= 9) {
            std::uint64_t w;
            std::memcpy(&w, bytes_ + at, 8);
            w = std::byteswap(w) << shift | static_cast<std::uint64_t>(bytes_[at + 8]) >> (8 - shift);
            w = std::byteswap(w);
            std::memcpy(buffer.data() + i, &w, 8);
            i += 8;
            at += 8;
        }
        // The tail below reads through raw_bits, which starts at bit_pos_, so the position must be
        // moved on first.
        bit_pos_ += 8 * static_cast<std::uint64_t>(i);
    }
    // Then seven bytes a word, and the rest in one.
    for (; i < buffer.size(); i += 7) {
        const std::size_t n = std::min<std::size_t>(7, buffer.size() - i);
        const std::uint64_t v = raw_bits(static_cast<unsigned>(8 * n));
        // The byte read first is in the highest place: with n = 3 the shifts are 16, 8 and 0.
        for (std::size_t k = 0; k < n; ++k) buffer[i + k] = static_cast<std::byte>(v >> (8 * (n - 1 - k)));
    }
}

std::int16_t DwgBitReader::read_raw_short() {
    return require_bits(16) ? static_cast<std::int16_t>(raw_le(2)) : 0;
}
std::int32_t DwgBitReader::read_raw_long() {
    return require_bits(32) ? static_cast<std::int32_t>(raw_le(4)) : 0;
}
double DwgBitReader::read_raw_double() { return require_bits(64) ? std::bit_cast<double>(raw_le(8)) : 0.0; }

// A two-bit code picks the form, so common values are short: 0 and 256 take 2 bits, other values
// up to 255 can take 10, and the rest take 18.
std::int16_t DwgBitReader::read_bit_short() {
    if (!require_bits(2)) return 0;
    switch (raw_bits(2)) {
    case 0: return read_raw_short();
    case 1: return read_byte();
    case 2: return 0;
    default: return 256;
    }
}

std::int32_t DwgBitReader::read_bit_long() {
    if (!require_bits(2)) return 0;
    switch (raw_bits(2)) {
    case 0: return read_raw_long();
    case 1: return read_byte();
    default: return 0;
    }
}

std::uint64_t DwgBitReader::read_bit_long_long() {
    if (!require_bits(3)) return 0;
    // The count is 0 to 7, so raw_le takes its short path, and a count of 0 gives 0.
    const unsigned n = static_cast<unsigned>(raw_bits(3));
    if (!require_bits(8u * n)) return 0;
    return raw_le(n);
}

double DwgBitReader::read_bit_double() {
    if (!require_bits(2)) return 0.0;
    switch (raw_bits(2)) {
    case 0: return read_raw_double();
    case 1: return 1.0;
    default: return 0.0;
    }
}

std::array<double, 2> DwgBitReader::read_2raw_double() {
    const double x = read_raw_double();
    return {x, read_raw_double()};
}

std::array<double, 2> DwgBitReader::read_2bit_double() {
    const double x = read_bit_double();
    return {x, read_bit_double()};
}

DwgPoint3 DwgBitReader::read_3bit_double() {
    DwgPoint3 p;
    p.x = read_bit_double();
    p.y = read_bit_double();
    p.z = read_bit_double();
    return p;
}

double DwgBitReader::read_bit_double_with_default(double def) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(def);
    if (!require_bits(2)) return def;
    const auto code = raw_bits(2);
    if (code == 0) return def;
    if (code == 3) return read_raw_double();
    if (code == 1) {
        // Cleared before the bits are checked: if they are missing, the default comes back with
        // its low half zero and the error tells.
        bits &= ~std::uint64_t{0xFFFFFFFF};
        if (require_bits(32)) bits |= raw_le(4);
    } else {
        bits &= ~std::uint64_t{0xFFFFFFFFFFFF};
        if (require_bits(48)) {
            // The two bytes for bits 32 to 47 come before the four low ones, so these two reads
            // cannot change places. The top two bytes stay the default's.
            bits |= raw_le(2) << 32;
            bits |= raw_le(4);
        }
    }
    return std::bit_cast<double>(bits);
}

double DwgBitReader::read_bit_thickness() {
    // A set bit stands for zero thickness with no double after it. Before AC1015 the bit does not
    // exist and must not be read.
    if (version_ >= DxfVersion::AC1015 && read_bit()) return 0.0;
    return read_bit_double();
}

DwgPoint3 DwgBitReader::read_bit_extrusion() {
    if (version_ >= DxfVersion::AC1015) {
        if (!require_bits(1)) return {};
        // A set bit stands for the Z axis; otherwise three bit doubles follow.
        if (next_bit()) return {0.0, 0.0, 1.0};
    }
    return read_3bit_double();
}

std::uint16_t DwgBitReader::read_object_type() {
    if (version_ < DxfVersion::AC1024) return static_cast<std::uint16_t>(read_bit_short());
    if (!require_bits(2)) return 0;
    switch (raw_bits(2)) {
    case 0: return read_byte();
    // One byte reaches the types from 0x1F0 to 0x2EF: byte 0x10 gives 0x200.
    case 1: return static_cast<std::uint16_t>(read_byte() + 0x1F0);
    default: return static_cast<std::uint16_t>(read_raw_short());
    }
}

std::uint64_t DwgBitReader::read_handle_bytes(std::uint64_t n) {
    if (n > 8) {
        set_error("DWG handle exceeds 64 bits");
        return 0;
    }
    // A handle has its highest byte first, unlike the numbers raw_le reads: bytes 01 2C give
    // 0x12C.
    if (n == 0 || !require_bits(8 * n)) return 0;
    // The bytes, first the highest, are the bits in the order read.
    std::uint64_t v = 0;
    if (n == 8) {
        // Split because this file asks raw_bits for at most 56 bits a call: with an offset of up
        // to 7 bits they still fit one 64-bit word.
        v = raw_bits(8) << 56;
        v |= raw_bits(56);
    } else {
        v = raw_bits(static_cast<unsigned>(8 * n));
    }
    return error_ ? 0 : v;
}

// The first byte holds the code in its high half and the byte count in its low half. Codes below 6
// carry the handle itself, so 52 01 2C gives handle 0x12C with code 5. Codes 6, 8, 10 and 12 are
// relative to the reference, so with a reference of 0x100, C1 05 gives 0xFB.
DwgHandleReference DwgBitReader::read_handle_reference(std::uint64_t reference) {
    if (!require_bits(8)) return {};
    const std::uint8_t first = static_cast<std::uint8_t>(raw_bits(8));
    const std::uint8_t code = first >> 4;
    const std::uint8_t count = first & 0x0F;
    // Up to seven bytes come in one read here; eight (and the error of more)
    // go to read_handle_bytes.
    const auto bytes = [&]() -> std::uint64_t {
        if (count == 0 || count > 7) return read_handle_bytes(count);
        const std::uint64_t v = require_bits(8u * count) ? raw_bits(8u * count) : 0;
        return error_ ? 0 : v;
    };
    if (first < 0x60) {
        const std::uint64_t h = bytes();
        return {h, (code == 1) ? std::uint8_t{0} : code};
    }
    switch (code) {
    case 6: return {reference + 1, 0};
    case 8: return {reference - 1, 0};
    case 10: return {reference + bytes(), 0};
    case 12: return {reference - bytes(), 0};
    default: return {0, 0};
    }
}

Color color_from_cmc_value(std::uint32_t value) noexcept {
    // The two exact values are tested first: neither has bit 24 set, so both would otherwise come
    // out as black. 0xC3000005 has the bit and gives index 5; 0xC2FF8000 has not and gives RGB
    // 255, 128, 0.
    if (value == 0xC0000000u) return Color::by_layer();
    if (value == 0xC8000000u) return Color::by_entity();
    if (value & 0x01000000u) {
        const std::uint8_t index = value & 0xFF;
        return index == 0 ? Color::by_block() : Color::index(index);
    }
    return Color::rgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

Color DwgBitReader::read_cm_color() { return read_cm_color_with_names(nullptr, nullptr); }

Color DwgBitReader::read_cm_color_with_names(std::optional<std::string>* name, std::optional<std::string>* book) {
    if (version_ < DxfVersion::AC1018) return Color::from_index(read_bit_short());
    (void)read_bit_short();
    const auto value = static_cast<std::uint32_t>(read_bit_long());
    const std::uint8_t flags = read_byte();
    if (flags & 1) {
        // The text is read even when the caller wants no name, so that the next text read starts
        // in the right place.
        auto t = read_variable_text();
        if (name) *name = std::move(t);
    }
    if (flags & 2) {
        auto t = read_variable_text();
        if (book) *book = std::move(t);
    }
    return color_from_cmc_value(value);
}

DwgEntityColor DwgBitReader::read_en_color() {
    DwgEntityColor out;
    // The low 13 bits are an index and the top three are flags. Only 0x8000 without 0x4000
    // announces a colour value, so 0xA000 is followed by two longs, first the colour and then the
    // transparency.
    const auto w = static_cast<std::uint16_t>(read_bit_short());
    if (version_ < DxfVersion::AC1018) {
        out.color = Color::from_index(static_cast<std::int16_t>(w));
        return out;
    }
    if ((w & 0xC000) == 0x8000) {
        out.color = color_from_cmc_value(static_cast<std::uint32_t>(read_bit_long()));
    } else {
        const std::uint16_t index = w & 0x1FFF;
        if (index == 0) {
            out.color = Color::by_block();
        } else if (index == 0x100) {
            out.color = Color::by_layer();
        } else if (index == 0x101) {
            out.color = Color::by_entity();
        } else {
            // Indexes above 257 have no colour here and become 7.
            out.color = Color::index(index <= 255 ? static_cast<std::uint8_t>(index) : 7);
        }
    }
    out.has_book = (w & 0x4000) != 0;
    if (w & 0x2000) out.transparency = Transparency::from_dxf(static_cast<std::uint32_t>(read_bit_long()));
    return out;
}

std::string DwgBitReader::decode_legacy_text(std::span<const std::byte> bytes) const {
    // Nearly every text is plain ASCII: it then comes out as its bytes.
    if ((!encoding_ || encoding_->keeps_ascii()) && is_plain_ascii_text(bytes))
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The shortcut above gives what this path would: plain text has no NUL to drop and no
    // backslash to decode.
    std::string text = encoding_ ? encoding_->decode_without_bom(bytes).text : support::text::utf8_lossy(bytes);
    drop_nuls(text);
    return decode_mif(std::move(text));
}

std::string DwgBitReader::read_tu_here(std::int16_t count) {
    if (count <= 0) return {};
    // The count is in UTF-16 units of two bytes. At most 32767 of them make 65534 bytes, within
    // the bound of read_text_bytes.
    std::string text = support::text::utf16le_lossy(read_text_bytes(*this, static_cast<std::size_t>(count) * 2));
    drop_nuls(text);
    return decode_mif(std::move(text));
}

std::string DwgBitReader::read_unicode_text() { return read_tu_here(read_bit_short()); }

std::string DwgBitReader::read_variable_text() {
    // Here the text stands among the other values, with its length in bytes and not in UTF-16
    // units.
    if (version_ < DxfVersion::AC1021) {
        const std::int16_t len = read_bit_short();
        if (len <= 0) return {};
        return decode_legacy_text(read_text_bytes(*this, static_cast<std::size_t>(len)));
    }
    if (text_cursor_ < 0) return read_unicode_text();
    // The position is put aside for one read in the text stream and then restored. The cursor is
    // left after the text, so texts come out in the order they are asked for and none may be
    // skipped.
    const std::int64_t back = position_in_bits();
    set_position_in_bits(text_cursor_);
    std::string text = read_unicode_text();
    text_cursor_ = position_in_bits();
    set_position_in_bits(back);
    return text;
}

bool DwgBitReader::read_text_stream_bit() {
    // Without a text stream the answer is false and no bit is consumed.
    if (text_cursor_ < 0) return false;
    const std::int64_t back = position_in_bits();
    set_position_in_bits(text_cursor_);
    const bool bit = read_bit();
    text_cursor_ = position_in_bits();
    set_position_in_bits(back);
    return bit;
}

void DwgBitReader::set_position_in_bits(std::int64_t p) {
    // Checked against the whole data and not end_bits_; the end itself is allowed, so ten bytes
    // accept 80 and refuse 81. A refused seek leaves the position as it was.
    if (p < 0 || static_cast<std::uint64_t>(p) > static_cast<std::uint64_t>(length()) * 8) {
        set_error("DWG bit seek exceeds input data");
        return;
    }
    bit_pos_ = static_cast<std::uint64_t>(p);
}

// p is the position of the flag bit that tells whether a text stream exists. The stream is found
// backwards from it: first the size field just before the flag, then the text before that field.
// With p 1000 and a size of 200, the field starts at 984 and the text at 784.
std::int64_t DwgBitReader::set_position_by_flag(std::int64_t p) {
    set_position_in_bits(p);
    const bool flag = read_bit();
    if (!flag) {
        no_text_stream_ = true;
        text_cursor_ = -1;
        text_end_ = p;
        // The reader is left at the end of its data, so a seek is needed before anything more is
        // read.
        bit_pos_ = 8 * static_cast<std::uint64_t>(length());
        return p;
    }
    set_position_in_bits(p - 16);
    std::int64_t size = static_cast<std::uint16_t>(read_raw_short());
    std::int64_t lower = p - 16;
    if (size & 0x8000) {
        set_position_in_bits(p - 32);
        const std::int64_t high = static_cast<std::uint16_t>(read_raw_short());
        // A size of 0x8000 or more has a second word in front, which supplies the bits from 15 up.
        // Low word 0x8010 with high word 2 gives 65536 + 16 = 65552 bits, and the text then ends
        // 32 bits before the flag.
        size = (high << 15) | (size & 0x7FFF);
        lower = p - 32;
    }
    const std::int64_t start = lower - size;
    if (p >= end_bits_ || start < 0) {
        set_error("Invalid DWG text-stream size");
        no_text_stream_ = true;
        return 0;
    }
    text_cursor_ = start;
    text_end_ = lower;
    set_position_in_bits(start);
    if (lower >= 0 && static_cast<std::uint64_t>(lower) <= static_cast<std::uint64_t>(length()) * 8) {
        // The stream now ends where the text does, which leaves the size field and the flag
        // outside it.
        end_bits_ = lower;
    } else {
        set_error("DWG stream boundary exceeds record data");
    }
    return start;
}

// The two code bits stay consumed when the value does not fit, so a caller that gets nothing must
// seek before reading on.
std::optional<std::int16_t> DwgBitReader::try_read_bit_short() {
    if (error_ || remaining_bits() < 2) return std::nullopt;
    switch (raw_bits(2)) {
    case 0:
        if (remaining_bits() < 16) return std::nullopt;
        return static_cast<std::int16_t>(raw_le(2));
    case 1:
        if (remaining_bits() < 8) return std::nullopt;
        return static_cast<std::int16_t>(raw_bits(8));
    case 2: return 0;
    default: return 256;
    }
}

std::optional<std::int32_t> DwgBitReader::try_read_bit_long() {
    if (error_ || remaining_bits() < 2) return std::nullopt;
    switch (raw_bits(2)) {
    case 0:
        // Unlike in try_read_bit_short, only a missing code gives nothing; a missing value reads
        // as 0.
        if (remaining_bits() < 32) return 0;
        return static_cast<std::int32_t>(raw_le(4));
    case 1:
        if (remaining_bits() < 8) return 0;
        return static_cast<std::int32_t>(raw_bits(8));
    default: return 0;
    }
}

std::optional<std::string> DwgBitReader::try_read_unicode_text() {
    auto count = try_read_bit_short();
    if (!count) return std::nullopt;
    if (*count <= 0) return std::string();
    // The length is tested before the read, so a corrupt count gives nothing instead of an error:
    // a count of 100 needs 1600 bits.
    if (static_cast<std::uint64_t>(remaining_bits()) < static_cast<std::uint64_t>(*count & 0x7FFF) * 16)
        return std::nullopt;
    return read_tu_here(*count);
}

std::optional<std::string> DwgBitReader::try_read_variable_text() {
    if (version_ < DxfVersion::AC1021) {
        auto len = try_read_bit_short();
        if (!len) return std::nullopt;
        if (*len <= 0) return std::string();
        if (static_cast<std::uint64_t>(remaining_bits()) < static_cast<std::uint64_t>(*len) * 8) return std::nullopt;
        return decode_legacy_text(read_text_bytes(*this, static_cast<std::size_t>(*len)));
    }
    if (text_cursor_ < 0) return try_read_unicode_text();
    const std::int64_t back = position_in_bits();
    set_position_in_bits(text_cursor_);
    auto text = try_read_unicode_text();
    // The cursor is stored and the position restored even when no text came back, so the other
    // values can still be read from where they stood.
    text_cursor_ = position_in_bits();
    set_position_in_bits(back);
    return text;
}

}  // namespace plotwerk::io::dwg
