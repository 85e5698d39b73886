/*
 * Turns compressed containers into plain bytes, parses those into directory records or module
 * source, and builds the streams again. Directory records are first cut apart and then typed,
 * because their text needs the code page found among them. Decoded objects hold the current values
 * beside a copy as read, and encode compares the two to choose between stored bytes and new ones.
 * Malformed containers and truncated records give nullopt, while a record with an unlisted
 * identifier or an unexpected length is kept raw.
 */
#include "plotwerk/compound/vba.hpp"

#include <algorithm>
#include <bit>

#include "plotwerk/compound/property_set.hpp"
#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace plotwerk::compound {

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace byte_writer;

constexpr std::size_t kChunkOutput = 4096;
constexpr std::uint16_t kVersionRecord = 9;
constexpr std::uint16_t kCodePageRecord = 3;

template <typename T>
std::optional<T> le(std::span<const std::uint8_t> d, std::uint64_t at) {
    return support::read_le_at<T>(std::as_bytes(d), at);
}

enum class RecordKind { Empty, U16, U32, Version, Text8, Text16, Raw };

// Identifiers missing here are no error: they become Raw, and their bytes are carried through.
RecordKind kind_of(std::uint16_t id) {
    switch (id) {
        case 1: case 2: case 7: case 8: case 20: case 30: case 49: return RecordKind::U32;
        case 3: case 15: case 19: case 44: return RecordKind::U16;
        case 9: return RecordKind::Version;
        case 16: case 33: case 34: case 37: case 40: case 43: return RecordKind::Empty;
        case 4: case 5: case 6: case 12: case 22: case 25: case 26: case 28: case 61: return RecordKind::Text8;
        case 50: case 60: case 62: case 64: case 71: case 72: return RecordKind::Text16;
        default: return RecordKind::Raw;
    }
}

// Stops at the first zero unit and ignores an odd last byte, so 41 00 00 00 42 00 gives "A". The
// caller keeps the full bytes, so an unchanged text is still written whole.
std::string utf16_text(std::span<const std::uint8_t> d) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < d.size(); i += 2) {
        const auto u = static_cast<char16_t>(d[i] | (d[i + 1] << 8));
        if (u == 0) break;
        units.push_back(u);
    }
    return support::text::utf16_lossy(units);
}

VbaDirectoryRecord typed_record(std::uint16_t id, std::span<const std::uint8_t> d, std::uint16_t code_page) {
    // Starts as raw and is replaced only when the data fits the kind, so a U32 record of three
    // bytes survives as it was. The length tests also make the dereferences below valid.
    VbaDirectoryRecord r{id, VbaRaw{BinaryRecord::split(d)}};
    switch (kind_of(id)) {
        case RecordKind::U32:
            if (d.size() == 4) r.value = *le<std::uint32_t>(d, 0);
            break;
        case RecordKind::U16:
            if (d.size() == 2) r.value = *le<std::uint16_t>(d, 0);
            break;
        case RecordKind::Version:
            if (d.size() >= 6) r.value = VbaVersion{*le<std::uint32_t>(d, 0), *le<std::uint16_t>(d, 4)};
            break;
        case RecordKind::Empty:
            if (d.empty()) r.value = VbaEmpty{};
            break;
        case RecordKind::Text8: {
            const auto body = !d.empty() && d.back() == 0 ? d.first(d.size() - 1) : d;
            const std::string t = decode_code_page(body, code_page);
            r.value = VbaText8{t, t, BinaryRecord::split(d), code_page};
            break;
        }
        case RecordKind::Text16: {
            const std::string t = utf16_text(d);
            r.value = VbaText16{t, t, BinaryRecord::split(d)};
            break;
        }
        case RecordKind::Raw: break;
    }
    return r;
}

void append_record(Bytes& out, const VbaDirectoryRecord& r, std::uint16_t code_page) {
    append_le(out, r.identifier);
    Bytes data;
    std::uint32_t size = 0;
    std::visit(
        [&]<typename T>(const T& v) {
            if constexpr (std::is_same_v<T, VbaEmpty>) {
            } else if constexpr (std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::uint32_t>) {
                append_le(data, v);
            } else if constexpr (std::is_same_v<T, VbaVersion>) {
                append_le(data, v.major);
                append_le(data, v.minor);
            } else if constexpr (std::is_same_v<T, VbaText8>) {
                // Stored bytes count only under the page they were read with: after a change of
                // the directory's page even an unedited text is encoded again.
                if (v.text == v.text_as_decoded && v.code_page == code_page) {
                    data = BinaryRecord::join(v.bytes);
                } else {
                    data = encode_code_page(v.text, code_page);
                    data.push_back(0);
                }
            } else if constexpr (std::is_same_v<T, VbaText16>) {
                if (v.text == v.text_as_decoded) {
                    data = BinaryRecord::join(v.bytes);
                } else {
                    for (char16_t u : support::text::to_utf16(v.text)) append_le(data, static_cast<std::uint16_t>(u));
                }
            } else {
                data = BinaryRecord::join(v.bytes);
            }
            size = static_cast<std::uint32_t>(data.size());
        },
        r.value);
    // The version record's size reads 4 though 6 bytes follow it.
    if (r.identifier == kVersionRecord && size >= 2) size -= 2;
    // Decoding adds the 2 back, so six bytes of version data are written with size 4 and read as 4
    // + 2. Data shorter than 2 bytes keeps its real size, as the subtraction would wrap.
    append_le(out, size);
    append_bytes(out, data);
}

// A shared budget replaces the default cap with what earlier streams left over. Only returned
// output is charged, so a refused container leaves the budget as it was.
std::optional<Bytes> decompress_within(std::span<const std::uint8_t> data, DecompressBudget* budget) {
    auto plain = decompress_container(data, budget ? budget->left : kMaxDecompressed);
    if (plain && budget) budget->left -= plain->size();
    return plain;
}

}  // namespace

std::optional<Bytes> decompress_container(std::span<const std::uint8_t> data, std::size_t cap) {
    if (data.empty() || data[0] != 1) return std::nullopt;
    Bytes out;
    std::size_t pos = 1;
    // The size check below keeps pos within data, so this subtraction cannot wrap. A single stray
    // byte ends the loop and is refused after it.
    while (data.size() - pos >= 2) {
        const std::uint16_t header = static_cast<std::uint16_t>(data[pos] | (data[pos + 1] << 8));
        // The low 12 bits hold the chunk's size, header included, less 3: 0xB00B gives 11 + 3 = 14
        // bytes, two of header and twelve of body. Bits 12 to 14 must be 3, and bit 15 marks a
        // compressed chunk.
        const std::size_t size = (header & 0x0FFFu) + 3;
        if (((header >> 12) & 7u) != 3u || size > data.size() - pos) return std::nullopt;
        const std::size_t end = pos + size;
        std::size_t at = pos + 2;
        const std::size_t chunk_start = out.size();
        if (!(header & 0x8000u)) {
            // Tested before copying, while a compressed chunk is tested afterwards: that one
            // yields at most 4096 bytes, which bounds how far out can pass cap.
            if (out.size() + (end - at) > cap) return std::nullopt;
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(end));
        } else {
            while (at < end && out.size() - chunk_start < kChunkOutput) {
                const std::uint8_t flags = data[at++];
                for (int bit = 0; bit < 8 && at < end; ++bit) {
                    const std::size_t d = out.size() - chunk_start;
                    if (d >= kChunkOutput) break;
                    if (!(flags & (1u << bit))) {
                        out.push_back(data[at++]);
                        continue;
                    }
                    if (end - at < 2) return std::nullopt;
                    const std::uint16_t token = static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
                    at += 2;
                    // The token's split moves as the chunk fills: the offset field has at least 4
                    // bits and enough to reach back over d bytes. At d = 16 it has 4, at d = 17
                    // bit_width(16) = 5, leaving 11 for the length. Token 0x0003 at d = 8 means
                    // offset 1, length 6.
                    const unsigned bits = d <= 16 ? 4u : static_cast<unsigned>(std::bit_width(d - 1));
                    const std::size_t offset = (token >> (16 - bits)) + 1u;
                    const std::size_t length = (token & (0xFFFFu >> bits)) + 3u;
                    // The field can reach further than d, up to 32 at d = 17, and a copy must stay
                    // within its own chunk's output.
                    if (offset > d) return std::nullopt;
                    const std::size_t n = std::min(length, kChunkOutput - d);
                    // Goes byte by byte because source and target may overlap: with offset 1 each
                    // step reads the byte just written, which a block copy would not find there
                    // yet.
                    for (std::size_t i = 0; i < n; ++i) out.push_back(out[out.size() - offset]);
                }
            }
            if (out.size() > cap) return std::nullopt;
        }
        pos = end;
    }
    if (pos != data.size()) return std::nullopt;
    return out;
}

Bytes compress_container(std::span<const std::uint8_t> data) {
    Bytes out{1};
    for (std::size_t pos = 0; pos < data.size(); pos += kChunkOutput) {
        const std::size_t n = std::min(kChunkOutput, data.size() - pos);
        // The field is n plus 2 header bytes less 3, hence n - 1. The loop ensures that n is at
        // least 1, and 4096 gives 0x0FFF, the most that 12 bits hold.
        append_le(out, static_cast<std::uint16_t>((n - 1) | 0x3000u));
        append_bytes(out, data.subspan(pos, n));
    }
    return out;
}

std::optional<VbaDirectoryStream> VbaDirectoryStream::decode(std::span<const std::uint8_t> bytes, DecompressBudget* budget) {
    const auto plain = decompress_within(bytes, budget);
    if (!plain) return std::nullopt;
    const std::span<const std::uint8_t> d(*plain);
    // Reading stops where only zero padding is left.
    std::size_t used_end = d.size();
    while (used_end > 0 && d[used_end - 1] == 0) --used_end;
    struct Span {
        std::uint16_t id;
        std::span<const std::uint8_t> data;
    };
    std::vector<Span> spans;
    std::size_t pos = 0;
    // used_end only decides whether another record starts. The trimmed zeros may belong to the
    // last record, so its fields and data are bounded by d.size() instead.
    while (pos < used_end) {
        const auto id = le<std::uint16_t>(d, pos);
        const auto size = le<std::uint32_t>(d, pos + 2);
        // With both fields present, pos + 6 lies within d, so the subtraction below cannot wrap.
        if (!id || !size) return std::nullopt;
        const std::uint64_t n = std::uint64_t{*size} + (*id == kVersionRecord ? 2 : 0);
        if (n > d.size() - (pos + 6)) return std::nullopt;
        spans.push_back({*id, d.subspan(pos + 6, static_cast<std::size_t>(n))});
        pos += 6 + static_cast<std::size_t>(n);
    }
    VbaDirectoryStream s;
    // The first record with this identifier sets the page for all texts, even those in front of
    // it. Without one, or with less than 2 bytes in it, 1252 stays.
    for (const Span& sp : spans)
        if (sp.id == kCodePageRecord) {
            if (sp.data.size() >= 2) s.code_page = *le<std::uint16_t>(sp.data, 0);
            break;
        }
    s.code_page_as_decoded = s.code_page;
    for (const Span& sp : spans) s.records.push_back(typed_record(sp.id, sp.data, s.code_page));
    s.records_as_decoded = s.records;
    s.stream_bytes = BinaryRecord::split(bytes);
    return s;
}

// Names and offset gather in cur until identifier 43 closes the module. Later records overwrite
// earlier ones, so a 16-bit name wins when it follows the 8-bit one. A module without a stream
// name is dropped, and so is one that is never closed.
std::vector<VbaModuleDescriptor> VbaDirectoryStream::module_descriptors() const {
    std::vector<VbaModuleDescriptor> out;
    VbaModuleDescriptor cur;
    cur.code_page = code_page;
    auto text_of = [](const VbaDirectoryRecord& r) -> const std::string* {
        if (const auto* t = std::get_if<VbaText8>(&r.value)) return &t->text;
        if (const auto* t = std::get_if<VbaText16>(&r.value)) return &t->text;
        return nullptr;
    };
    for (const VbaDirectoryRecord& r : records) {
        switch (r.identifier) {
            case 25:
            case 71:
                if (const std::string* t = text_of(r)) cur.module_name = *t;
                break;
            case 26:
            case 50:
                if (const std::string* t = text_of(r)) cur.stream_name = *t;
                break;
            case 49:
                if (const auto* v = std::get_if<std::uint32_t>(&r.value)) cur.source_offset = *v;
                break;
            case 43:
                if (!cur.stream_name.empty()) out.push_back(cur);
                // Without the reset, a module lacking a name or offset would inherit the previous
                // one's.
                cur = VbaModuleDescriptor{};
                cur.code_page = code_page;
                break;
            default: break;
        }
    }
    return out;
}

Bytes VbaDirectoryStream::encode() const {
    // A single difference in the records or the page rebuilds the whole stream, which then holds
    // the records without the zero padding.
    if (code_page == code_page_as_decoded && records == records_as_decoded) return BinaryRecord::join(stream_bytes);
    Bytes plain;
    for (const VbaDirectoryRecord& r : records) append_record(plain, r, code_page);
    return compress_container(plain);
}

std::optional<VbaModuleStream> VbaModuleStream::decode(std::span<const std::uint8_t> bytes, std::uint32_t source_offset,
                                                       std::uint16_t code_page, DecompressBudget* budget) {
    if (source_offset > bytes.size()) return std::nullopt;
    const auto compressed = bytes.subspan(source_offset);
    const auto plain = decompress_within(compressed, budget);
    if (!plain) return std::nullopt;
    VbaModuleStream m;
    m.cache_bytes = BinaryRecord::split(bytes.first(source_offset));
    m.source = m.source_as_decoded = decode_code_page(*plain, code_page);
    m.compressed_bytes = BinaryRecord::split(compressed);
    // Counts bytes before the code page conversion, so it can differ from source.size().
    m.source_length = plain->size();
    m.source_offset = m.source_offset_as_decoded = source_offset;
    m.code_page = m.code_page_as_decoded = code_page;
    return m;
}

Bytes VbaModuleStream::encode() const {
    Bytes out = BinaryRecord::join(cache_bytes);
    // The container has to begin exactly at source_offset, so the cache is padded or cut to that
    // length.
    out.resize(source_offset, 0);
    if (source == source_as_decoded && code_page == code_page_as_decoded && source_offset == source_offset_as_decoded) {
        append_bytes(out, BinaryRecord::join(compressed_bytes));
    } else {
        append_bytes(out, compress_container(encode_code_page(source, code_page)));
    }
    return out;
}

}  // namespace plotwerk::compound
