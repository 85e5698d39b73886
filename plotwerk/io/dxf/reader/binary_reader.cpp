/*
 * Turns the bytes of a binary DXF into code/value pairs whose values are text, numbers included.
 * read_pair_internal drives it: it takes a code from read_code, lets that code choose the layout
 * in read_value, drops comments, then normalizes record names and updates the diagnostic context.
 * Nothing between pairs marks where one starts, so each value must consume exactly its own bytes
 * or every later code is misread. Text goes through decode_string, which decode_raw_text shares
 * for bytes handed in from outside. reset begins a second pass over the same source.
 */
#include "plotwerk/io/dxf/reader/binary_reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "plotwerk/io/dxf/reader/record_words.hpp"
#include "plotwerk/value_shape.hpp"
#include "support/number.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dxf::reader {

namespace {

DxfError unexpected_eof() {
    return DxfError::io(
        support::file::IoError{support::file::IoError::Kind::Io, 0, "unexpected end of file"});
}

// Copies with memcpy because p need not be aligned for T. The swap works on integers only, so a
// double is fetched as std::uint64_t and bit-cast by the caller.
template <typename T>
T little_endian(const std::byte* p) noexcept {
    T v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) v = std::byteswap(v);
    return v;
}

}  // namespace

DxfBinaryReader::DxfBinaryReader(std::unique_ptr<ByteSource> source, std::size_t buffer_size)
    : source_(std::move(source), buffer_size) {
    source_.seek(kBinarySentinel.size());
}

// An empty optional means the input ended where a code was due; read failures are errors.
DxfResult<std::optional<std::int32_t>> DxfBinaryReader::read_code() {
    std::byte b[2];
    if (one_byte_codes_) {
        auto n = source_.read_exact(std::span(b, 1));
        if (!n) return std::unexpected(DxfError::io(std::move(n.error())));
        if (*n == 0) return std::optional<std::int32_t>();
        // Unsigned, so 128 to 254 stay positive codes.
        auto first = static_cast<std::uint8_t>(b[0]);
        if (first != 255) return std::optional<std::int32_t>(first);
        // After the 255 marker the real code follows in two bytes: FF E8 03 gives 1000. Once the
        // marker is read the code has begun, so a cut here is an error, unlike a lone trailing
        // byte in the two-byte form below.
        n = source_.read_exact(std::span(b, 2));
        if (!n) return std::unexpected(DxfError::io(std::move(n.error())));
        if (*n < 2) return std::unexpected(unexpected_eof());
        return std::optional<std::int32_t>(little_endian<std::int16_t>(b));
    }
    auto n = source_.read_exact(std::span(b, 2));
    if (!n) return std::unexpected(DxfError::io(std::move(n.error())));
    if (*n < 2) return std::optional<std::int32_t>();  // the end, even inside a code
    return std::optional<std::int32_t>(little_endian<std::int16_t>(b));
}

std::string DxfBinaryReader::decode_string(std::string_view bytes, std::span<const std::size_t> group_ends,
                                           bool& fell_back) {
    // Sticky: once one text has shown a byte of 0x80 or above, later texts are no longer scanned.
    if (!text_outside_ascii_)
        text_outside_ascii_ = std::ranges::any_of(bytes, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    std::string text;
    fell_back = false;
    if (encoding_) {
        text =
            encoding_->decode(std::span(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size())).text;
    } else {
        // Checked once: valid UTF-8 is the text as it stands.
        text = decode_utf8_or(bytes, fallback_, group_ends, &fell_back);
    }
    // Escapes are looked for in the decoded text, not in the raw bytes, and the MIF form is
    // resolved before the CIF form.
    if (has_legacy_escape(text)) text = decode_cif_escapes(decode_mif_escapes(text));
    return text;
}

std::string DxfBinaryReader::decode_raw_text(std::string_view bytes,
                                             std::span<const std::size_t> group_ends) {
    bool fell_back = false;
    std::string text = decode_string(bytes, group_ends, fell_back);
    if (fell_back) ++texts_fell_back_;
    return text;
}

// Returns every value as text, whatever its stored form: under an Int16 code the bytes 46 00
// become "70". A fixed-size value cut short by the end of the input is an error, while a text
// simply ends there.
DxfResult<std::string> DxfBinaryReader::read_value(std::int32_t code) {
    std::byte fixed[8];
    auto read_fixed = [&](std::size_t n) -> DxfResult<void> {
        auto got = source_.read_exact(std::span(fixed, n));
        if (!got) return std::unexpected(DxfError::io(std::move(got.error())));
        if (*got < n) return std::unexpected(unexpected_eof());
        return {};
    };
    switch (GroupCodeValueType::from_raw_code(code)) {
        case GroupCodeValueType::Bool:
            if (auto r = read_fixed(1); !r) return std::unexpected(std::move(r.error()));
            return std::string(fixed[0] != std::byte{0} ? "1" : "0");
        // A Byte value also takes two bytes here and is read as signed, so FF FF gives "-1".
        case GroupCodeValueType::Byte:
        case GroupCodeValueType::Int16:
            if (auto r = read_fixed(2); !r) return std::unexpected(std::move(r.error()));
            return fmt::format("{}", little_endian<std::int16_t>(fixed));
        case GroupCodeValueType::Int32:
            if (auto r = read_fixed(4); !r) return std::unexpected(std::move(r.error()));
            return fmt::format("{}", little_endian<std::int32_t>(fixed));
        case GroupCodeValueType::Int64:
            if (auto r = read_fixed(8); !r) return std::unexpected(std::move(r.error()));
            return fmt::format("{}", little_endian<std::int64_t>(fixed));
        case GroupCodeValueType::Double: {
            if (auto r = read_fixed(8); !r) return std::unexpected(std::move(r.error()));
            double v = std::bit_cast<double>(little_endian<std::uint64_t>(fixed));
            // Non-finite values get fixed spellings; every NaN becomes the same word, its sign and
            // payload dropped.
            if (std::isnan(v)) return std::string("NaN");
            if (std::isinf(v)) return std::string(v < 0 ? "-inf" : "inf");
            return support::number::format_shortest(v);
        }
        // One length byte, then that many bytes, so 255 is the most a chunk can hold and the array
        // always fits. The text is two hex digits per byte, high half first: 02 1F A0 gives
        // "1FA0", and a length of 0 gives an empty text.
        case GroupCodeValueType::Binary: {
            if (auto r = read_fixed(1); !r) return std::unexpected(std::move(r.error()));
            auto n = static_cast<std::size_t>(fixed[0]);
            std::byte chunk[255];
            auto got = source_.read_exact(std::span(chunk, n));
            if (!got) return std::unexpected(DxfError::io(std::move(got.error())));
            if (*got < n) return std::unexpected(unexpected_eof());
            static constexpr char kHex[] = "0123456789ABCDEF";
            std::string text(2 * n, '0');
            for (std::size_t i = 0; i < n; ++i) {
                auto b = static_cast<unsigned>(chunk[i]);
                text[2 * i] = kHex[b >> 4];
                text[2 * i + 1] = kHex[b & 15];
            }
            return text;
        }
        default: {
            // Text, handles and untyped codes: bytes to a NUL; the end of the data
            // ends the string.
            auto found = source_.read_until_nul(buffer_);
            if (!found) return std::unexpected(DxfError::io(std::move(found.error())));
            // Passes on the bytes as stored, before decoding; buffer_ is reused by the next text.
            keep_raw(buffer_);
            bool fell_back = false;
            std::string text = decode_string(buffer_, {}, fell_back);
            // A comment is no text of the drawing.
            if (fell_back && code != 999) note_fell_back();
            return text;
        }
    }
}

DxfResult<std::optional<DxfCodePair>> DxfBinaryReader::read_pair_internal() {
    std::uint64_t offset;
    DxfResult<std::optional<std::int32_t>> code;
    DxfResult<std::string> text;
    // A comment (999) is no part of the drawing, wherever it stands.
    do {
        // Taken before the code and anew on each turn, so it points at the returned pair's first
        // code byte, not at a comment skipped before it.
        offset = source_.position();
        code = read_code();
        if (!code) return std::unexpected(std::move(code.error()));
        if (!*code) return std::optional<DxfCodePair>();
        start_file_pair();
        text = read_value(**code);
        if (!text) return std::unexpected(std::move(text.error()));
    } while (**code == 999);
    // Numbers are stored as numbers here; only a text (a handle's) can be
    // other than its group's type.
    if (!value_reads_whole(value_shape(*shapes_, **code), *text)) [[unlikely]]
        note_mistyped(**code, *text, std::nullopt, offset);
    // Names are trimmed and folded before the pair is built, so the context, note_record_type and
    // callers comparing with words such as "ENDSEC" all see one spelling. A word fold_record_type
    // declines keeps its letters.
    if (**code == 0) {
        trim_structural_word(*text);
        if (has_small_letter(*text)) [[unlikely]] {
            std::string folded;
            if (fold_record_type(*text, folded)) *text = std::move(folded);
        }
    }
    DxfCodePair pair(**code, std::move(*text));
    context_.byte_offset = offset;
    // Binary input has no lines; messages locate a pair by its byte offset alone.
    context_.line.reset();
    context_.note(pair);
    note_record_type(pair.code, pair.value);
    return pair;
}

// Clears what the earlier pass gathered, so that nothing is counted twice.
DxfResult<void> DxfBinaryReader::reset() {
    source_.seek(0);
    slot_.reset();
    context_ = {};
    mistyped_ = {};
    texts_fell_back_ = 0;  // the values are read again
    shapes_ = &value_shapes();
    std::byte head[kBinarySentinel.size() + 2];
    auto n = source_.read_exact(std::span(head, kBinarySentinel.size()));
    if (!n) return std::unexpected(DxfError::io(std::move(n.error())));
    // The length is checked first, as the comparison would otherwise read bytes never filled.
    if (*n < kBinarySentinel.size()) return std::unexpected(unexpected_eof());
    if (std::memcmp(head, kBinarySentinel.data(), kBinarySentinel.size()) != 0)
        return std::unexpected(DxfError::parse("Invalid binary DXF sentinel"));
    auto more = source_.read_exact(std::span(head + kBinarySentinel.size(), 2));
    if (!more) return std::unexpected(DxfError::io(std::move(more.error())));
    if (*more < 2) return std::unexpected(unexpected_eof());
    // The two bytes just probed belong to the first pair, so the position goes back to 22 for them
    // to be read again.
    source_.seek(kBinarySentinel.size());
    return {};
}

}  // namespace plotwerk::io::dxf::reader
