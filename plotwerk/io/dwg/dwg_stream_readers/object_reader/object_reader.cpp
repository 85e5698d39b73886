/*
 * Finds object records in a block of DWG bytes by their offsets and splits each into the streams
 * its version uses. The way in is a lookup from handle to offset; frame then decodes the size
 * fields there, and split_record sets up separate bit readers for main data, text and handles over
 * the same bytes. Ranges already consumed can be returned to the system with give_back_blocks,
 * after which the reading methods refuse any record that touches them. Sizes and boundaries are
 * checked against the data before a reader is handed out, and failures come back as parse errors
 * or an empty optional.
 */
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"

#include <algorithm>
#include <memory>
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <fmt/format.h>

#include "plotwerk/io/dwg/crc.hpp"
#include "support/system.hpp"

namespace plotwerk::io::dwg {
namespace {

constexpr std::string_view kTruncated = "Truncated DWG record framing";
constexpr std::string_view kOverflow = "DWG record framing integer overflow";
constexpr std::string_view kBoundary = "Invalid DWG object handle-stream boundary";

DxfError parse_error(std::string_view text) { return DxfError::parse(std::string(text)); }

std::uint8_t byte_at(std::span<const std::byte> data, std::uint64_t i) {
    return static_cast<std::uint8_t>(data[static_cast<std::size_t>(i)]);
}

// The modular short (MS) size at pos: up to five little-endian words of 15
// value bits each.
DxfResult<std::uint64_t> read_modular_short(std::span<const std::byte> data, std::uint64_t& pos) {
    std::uint64_t value = 0;
    for (unsigned k = 0; k < 5; ++k) {
        if (data.size() - pos < 2) return std::unexpected(parse_error(kTruncated));
        const std::uint16_t word = static_cast<std::uint16_t>(byte_at(data, pos) | (byte_at(data, pos + 1) << 8));
        pos += 2;
        const std::uint64_t bits = word & 0x7FFF;
        const bool more = (word & 0x8000) != 0;
        // The fifth word is shifted by 60, so just four of its bits fit in 64. A further word can
        // never be valid; the error tells whether the data would even have held one.
        if (k == 4) {
            if (bits > 15) return std::unexpected(parse_error(kOverflow));
            if (more) return std::unexpected(parse_error(data.size() - pos >= 2 ? kOverflow : kTruncated));
        }
        value |= bits << (15 * k);
        if (!more) return value;
    }
    return value;
}

// The unsigned modular char (MC) at pos: up to ten bytes of 7 value bits.
DxfResult<std::uint64_t> read_modular_char(std::span<const std::byte> data, std::uint64_t& pos) {
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        if (pos >= data.size()) return std::unexpected(parse_error(kTruncated));
        const std::uint8_t b = byte_at(data, pos++);
        const std::uint64_t bits = b & 0x7F;
        // The tenth byte is shifted by 63 and has room for one bit. Testing before the shift also
        // keeps the shift count below 64, beyond which it would be undefined.
        if (shift >= 64 || (shift == 63 && bits > 1)) return std::unexpected(parse_error(kOverflow));
        value |= bits << shift;
        if (!(b & 0x80)) return value;
    }
}

// A cursor over the first bytes of a record that reads bits past its end as 0.
class PrefixBitReader {
public:
    explicit PrefixBitReader(std::span<const std::byte> bytes) : bytes_(bytes) {}
    // Bits are numbered from the most significant end of each byte, so bit 0 is the 0x80 of the
    // first byte.
    unsigned bit(std::uint64_t p) const {
        const std::uint64_t i = p / 8;
        if (i >= bytes_.size()) return 0;
        return (static_cast<std::uint8_t>(bytes_[static_cast<std::size_t>(i)]) >> (7 - p % 8)) & 1;
    }
    std::uint8_t read_byte() {
        std::uint8_t v = 0;
        for (unsigned i = 0; i < 8; ++i) v = static_cast<std::uint8_t>((v << 1) | bit(pos_ + i));
        pos_ += 8;
        return v;
    }
    unsigned read_2bits() {
        const unsigned v = (bit(pos_) << 1) | bit(pos_ + 1);
        pos_ += 2;
        return v;
    }

private:
    std::span<const std::byte> bytes_;
    std::uint64_t pos_ = 0;
};

// Reads the type code without building a full reader. At most 2 + 16 bits are used, so three bytes
// of prefix are enough, and a shorter prefix yields zero bits rather than an error.
std::uint16_t peek_type(std::span<const std::byte> prefix, DxfVersion version) {
    PrefixBitReader r(prefix);
    const unsigned code = r.read_2bits();
    if (version >= DxfVersion::AC1024) {
        if (code >= 2) {
            const std::uint8_t lo = r.read_byte();
            return static_cast<std::uint16_t>(lo | (r.read_byte() << 8));
        }
        // From AC1024 on, code 1 shifts the byte up by 0x1F0: a byte of 5 becomes 0x1F5, type 501.
        // Code 0 takes the byte as it is.
        const std::uint8_t b = r.read_byte();
        return static_cast<std::uint16_t>(code == 0 ? b : b + 0x1F0);
    }
    // Earlier versions store the type as a bit short, where codes 2 and 3 stand for the values 0
    // and 256 with no bytes after them.
    switch (code) {
    case 2: return 0;
    case 3: return 256;
    case 1: return r.read_byte();
    default: {
        const std::uint8_t lo = r.read_byte();
        return static_cast<std::uint16_t>(lo | (r.read_byte() << 8));
    }
    }
}

}  // namespace

// Allows one face for each 1920 bytes and one index for each 384, but never fewer than the two
// floors. With 1 GiB that is 559240 faces and 2796202 indices; below 480000000 bytes the face
// floor of 250000 applies. An absent amount, or one under 1920 bytes, keeps the struct's default
// budget instead of the floors.
MeshFaceBudget MeshFaceBudget::from_memory_bytes(std::optional<std::uint64_t> bytes) noexcept {
    MeshFaceBudget b;
    if (!bytes || *bytes < 1920) return b;
    b.faces = std::max<std::uint64_t>(*bytes / 1920, 250000);
    b.indices = std::max<std::uint64_t>(*bytes / 384, 1000000);
    return b;
}

MeshFaceBudget MeshFaceBudget::from_system() noexcept {
    return from_memory_bytes(support::system::physical_memory_bytes());
}

DxfResult<DwgVersion> dwg_version_from_dxf_version(DxfVersion version) {
    const DwgVersion family = dwg_version_from_dxf(version);
    if (family == DwgVersion::Unknown) return std::unexpected(DxfError::unsupported_version("Unknown"));
    return family;
}

DwgObjectReader::DwgObjectReader(std::vector<std::byte> data, DxfVersion version, DwgVersion family,
                                 HandleOffsets offsets, LegacyEncoding encoding)
    : data_(std::move(data)),
      encoding_(std::move(encoding)),
      offsets_(std::move(offsets)),
      budget_(MeshFaceBudget::from_system()),
      dwg_version_(family),
      dxf_version_(version) {}

DxfResult<DwgObjectReader> DwgObjectReader::create(std::vector<std::byte> data, DxfVersion version,
                                                   HandleOffsets offsets) {
    return with_encoding(std::move(data), version, std::move(offsets), LegacyEncoding::windows_1252());
}

// The version is resolved before anything is moved, so an unknown one returns an error and no
// reader is constructed with an Unknown family.
DxfResult<DwgObjectReader> DwgObjectReader::with_encoding(std::vector<std::byte> data, DxfVersion version,
                                                          HandleOffsets offsets, LegacyEncoding encoding) {
    auto family = dwg_version_from_dxf_version(version);
    if (!family) return std::unexpected(family.error());
    return DwgObjectReader(std::move(data), version, *family, std::move(offsets), std::move(encoding));
}

std::vector<Handle> DwgObjectReader::handles() const {
    std::vector<Handle> out;
    out.reserve(offsets_.size());
    for (const auto& [h, _] : offsets_) out.push_back(h);
    return out;
}

std::vector<std::pair<Handle, std::uint64_t>> DwgObjectReader::sorted_offsets() const {
    std::vector<std::pair<Handle, std::uint64_t>> out(offsets_.begin(), offsets_.end());
    if (out.empty()) return out;
    // A drawing's handles are nearly all of a short range: placed by their
    // distance from the lowest, they come out in order in one pass, where
    // a sort of the map's hashed order would compare each many times.
    const auto [low, high] = std::ranges::minmax_element(out, {}, [](const auto& e) { return e.first; });
    const std::uint64_t first = low->first.value, span = high->first.value - first;
    // The table is used only while it stays near four slots or fewer per handle. With 1000 handles
    // a span of 3999 takes the table and a span of 4000 the sort. The second test keeps indices
    // below UINT32_MAX, which marks an empty slot.
    if (span / 4 >= out.size() || out.size() >= UINT32_MAX) {
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return out;
    }
    std::vector<std::uint32_t> slot(static_cast<std::size_t>(span) + 1, UINT32_MAX);
    for (std::size_t i = 0; i < out.size(); ++i)
        slot[static_cast<std::size_t>(out[i].first.value - first)] = static_cast<std::uint32_t>(i);
    std::vector<std::pair<Handle, std::uint64_t>> sorted;
    sorted.reserve(out.size());
    for (const std::uint32_t i : slot)
        if (i != UINT32_MAX) sorted.push_back(out[i]);
    return sorted;
}

std::optional<std::uint64_t> DwgObjectReader::offset_of(Handle handle) const {
    if (auto it = offsets_.find(handle); it != offsets_.end()) return it->second;
    return std::nullopt;
}

namespace {
DxfError given_back_error(std::uint64_t offset) {
    return DxfError::parse(fmt::format("Object record at {} lies in a part of the section already read", offset));
}
}  // namespace

// Marks blocks first to last - 1 as consumed and offers their memory to the system. The marks are
// set before any early return for the page size, and also where no mman header exists, so later
// reads of these blocks are refused alike on every platform.
void DwgObjectReader::give_back_blocks(std::size_t first, std::size_t last) noexcept {
    const std::size_t blocks = block_count();
    last = std::min(last, blocks);
    if (first >= last) return;
    if (given_back_.size() != blocks) given_back_.assign(blocks, false);
    for (std::size_t b = first; b < last; ++b) given_back_[b] = true;
#if __has_include(<sys/mman.h>)
    const long size = ::sysconf(_SC_PAGESIZE);
    if (size <= 0) return;
    const auto page = static_cast<std::uintptr_t>(size);
    const auto start = reinterpret_cast<std::uintptr_t>(data_.data());
    // Blocks are counted from lead() bytes before the data, so the first may begin ahead of the
    // vector; the two clamps below keep the range inside its bytes.
    const std::uintptr_t base = start - static_cast<std::uintptr_t>(lead());
    const std::uintptr_t from = std::max<std::uintptr_t>(start, base + first * kGiveBackBlock);
    const std::uintptr_t to = std::min<std::uintptr_t>(start + data_.size(), base + last * kGiveBackBlock);
    // Rounded inward, so a page shared with bytes outside the range is kept. With 4096-byte pages,
    // 5000 to 13000 shrinks to 8192 to 12288, a single page; a range holding no whole page
    // releases nothing.
    const std::uintptr_t a = (from + page - 1) / page * page, z = to / page * page;
    // The bytes stay addressable (reading zeros); no record is read there.
    if (z > a) (void)madvise(reinterpret_cast<void*>(a), z - a, MADV_DONTNEED);
#endif
}

// Tells whether the half-open range [begin, end) touches a block given back. An empty mark list
// means that nothing has been given back yet. An end beyond the data is capped to the last block,
// since a damaged size can reach here before the caller has compared it with the data length.
bool DwgObjectReader::gone(std::uint64_t begin, std::uint64_t end) const noexcept {
    if (given_back_.empty() || end <= begin) return false;
    const std::size_t last = std::min(block_of(end - 1), given_back_.size() - 1);
    for (std::size_t b = block_of(begin); b <= last; ++b)
        if (given_back_[b]) return true;
    return false;
}

// Decodes the size fields in front of a record; size counts the bytes from body on, and the handle
// stream's bit count is present from AC24. Only the first byte is tested against the given-back
// blocks here, because the extent is not known yet. Callers therefore have to test the whole range
// once they have the size.
DxfResult<DwgObjectReader::Framing> DwgObjectReader::frame(std::uint64_t offset) const {
    const std::span<const std::byte> data(data_);
    if (gone(offset, offset + 1)) return std::unexpected(given_back_error(offset));
    if (offset >= data.size())
        return std::unexpected(DxfError::parse(fmt::format("Object offset {} out of range (data len {})", offset,
                                                           data.size())));
    Framing f;
    std::uint64_t pos = offset;
    auto size = read_modular_short(data, pos);
    if (!size) return std::unexpected(size.error());
    f.size = *size;
    if (dwg_version_ >= DwgVersion::AC24) {
        auto bits = read_modular_char(data, pos);
        if (!bits) return std::unexpected(bits.error());
        f.handle_stream_bits = *bits;
    }
    f.body = pos;
    return f;
}

DxfResult<std::uint16_t> DwgObjectReader::type_code_at(std::uint64_t offset) const {
    auto f = frame(offset);
    if (!f) return std::unexpected(f.error());
    if (gone(offset, f->body + f->size)) return std::unexpected(given_back_error(offset));
    // An empty record has no type to peek at. Comparing the size with the bytes left, rather than
    // adding it to body, keeps a huge size from wrapping around.
    if (f->size == 0 || f->body >= data_.size() || data_.size() - f->body < f->size)
        return std::unexpected(DxfError::parse(fmt::format("Object record at {} has no type prefix", offset)));
    const auto prefix = std::span<const std::byte>(data_).subspan(static_cast<std::size_t>(f->body),
                                                                  static_cast<std::size_t>(std::min<std::uint64_t>(f->size, 32)));
    return peek_type(prefix, dxf_version_);
}

DxfResult<FramedRecord> DwgObjectReader::read_record_at(std::uint64_t offset) const {
    auto f = frame(offset);
    if (!f) return std::unexpected(f.error());
    if (gone(offset, f->body + f->size)) return std::unexpected(given_back_error(offset));
    if (data_.size() - f->body < f->size)
        return std::unexpected(DxfError::parse(fmt::format(
            "Object record extends past data: offset={}, size={}, data_len={}", offset, f->size, data_.size())));
    const auto record = std::span<const std::byte>(data_).subspan(static_cast<std::size_t>(f->body),
                                                                  static_cast<std::size_t>(f->size));
    // The record goes in as a span over data_, without a copy made here, whereas read_raw_record
    // puts its bytes in shared storage of their own.
    return split_record(DwgBitReader::borrowing(record, dxf_version_, dwg_version_, encoding_), f->handle_stream_bits);
}

// Returns the stored and the computed checksum without judging them; comparing is left to the
// caller. The result is empty when the framing fails, the record and its two checksum bytes do not
// fit in the data, or part of them was given back. The tests run in this order because each
// subtraction needs the one before it to have passed.
std::optional<DwgObjectReader::RecordCrc> DwgObjectReader::record_crc_at(std::uint64_t offset) const {
    auto f = frame(offset);
    if (!f || f->body > data_.size() || data_.size() - f->body < f->size || data_.size() - f->body - f->size < 2 ||
        gone(offset, f->body + f->size + 2))
        return std::nullopt;
    const std::uint64_t end = f->body + f->size;
    // The sum covers the size fields as well as the body, hence the start at offset and not at
    // f->body.
    const auto covered = std::span<const std::byte>(data_).subspan(static_cast<std::size_t>(offset),
                                                                   static_cast<std::size_t>(end - offset));
    RecordCrc crc;
    crc.stored = static_cast<std::uint16_t>(std::to_integer<std::uint8_t>(data_[end]) |
                                            std::to_integer<std::uint8_t>(data_[end + 1]) << 8);
    crc.computed = dwg_crc16(kDwgCrc16Seed, covered);
    crc.end = end + 2;
    return crc;
}

DxfResult<FramedRecord> DwgObjectReader::read_raw_record(std::span<const std::byte> record,
                                                         std::uint64_t handle_stream_bits) const {
    auto bytes = std::make_shared<const std::vector<std::byte>>(record.begin(), record.end());
    return split_record(DwgBitReader(std::move(bytes), dxf_version_, dwg_version_, encoding_), handle_stream_bits);
}

// Positions are bits from the start of the record, and each stream gets its own copy of start, so
// moving one leaves the others in place. In the result the main reader stands just after the type,
// and under AC21 also after the 32-bit size that follows it.
DxfResult<FramedRecord> DwgObjectReader::split_record(const DwgBitReader& start,
                                                      std::uint64_t handle_stream_bits) const {
    const std::uint64_t len = start.length();
    // Lengths whose bit count would not fit in a signed 64-bit value are capped instead of
    // multiplied.
    const std::int64_t total = len > (static_cast<std::uint64_t>(INT64_MAX) >> 3) ? INT64_MAX
                                                                                   : static_cast<std::int64_t>(len * 8);
    const auto reader = [&] { return start; };

    if (dwg_version_ == DwgVersion::AC15 || dwg_version_ == DwgVersion::AC18) {
        DwgMergedReader merged(reader());
        const std::uint16_t type = merged.main().read_object_type();
        // The size after the type, read ahead on a copy: the common data
        // reads it again.
        DwgBitReader probe = merged.main();
        const auto a = static_cast<std::uint32_t>(probe.read_raw_long());
        if ((a & 0x80000000u) || static_cast<std::int64_t>(a) > total) return std::unexpected(parse_error(kBoundary));
        merged.handles.emplace(reader());
        // The size is the bit where main data ends and handles begin. At zero no limit is set, and
        // the handle reader stays at the record's first bit.
        if (a > 0) {
            merged.main().set_end_bit_limit(a);
            merged.main_end = a;
            merged.handle_start = a;
            merged.handles->set_position_in_bits(a);
        }
        return FramedRecord{type, std::move(merged)};
    }

    // No boundary is read for these versions: main data and handles each get a reader over the
    // whole record, both unlimited, and the handle reader is left at bit 0.
    if (dwg_version_ <= DwgVersion::AC12) {
        if (len >= (std::uint64_t{1} << 60)) return std::unexpected(parse_error(kBoundary));
        DwgMergedReader merged(reader());
        const std::uint16_t type = merged.main().read_object_type();
        merged.handles.emplace(reader());
        return FramedRecord{type, std::move(merged)};
    }

    // R2007 and later: the text stream ends where its size field, just below
    // the handle stream, begins.
    DwgMergedReader merged(reader());
    const std::uint16_t type = merged.main().read_object_type();
    std::int64_t h = 0;
    if (dwg_version_ == DwgVersion::AC21) {
        h = static_cast<std::uint32_t>(merged.main().read_raw_long());
    } else {
        // From AC24 the handle stream is measured back from the end: a 100-byte record with 240
        // handle bits puts h at 800 - 240 = 560. A count larger than the record becomes -1, which
        // the check below refuses.
        h = handle_stream_bits > static_cast<std::uint64_t>(total) ? -1
                                                                   : total - static_cast<std::int64_t>(handle_stream_bits);
    }
    const std::int64_t g = merged.main().position_in_bits();
    // At least one bit must lie between the prefix and the handles, since the text flag is read at
    // h - 1.
    if (merged.main().has_error() || h < 0 || h > total || g >= h) return std::unexpected(parse_error(kBoundary));

    DwgBitReader text = reader();
    std::int64_t e = h - 1;
    {
        DwgBitReader flag = reader();
        // A size field that would begin before the record is a bad size, not
        // a bad seek.
        flag.set_position_in_bits(h - 1);
        if (flag.read_bit()) {
            // With h at 560 the flag is bit 559 and the size takes bits 543 to 558. When its top
            // bit is set, a second short lies at 527 to 542, so the record must reach back 33 bits
            // from h.
            bool bad = h - 17 < 0;
            if (!bad) {
                flag.set_position_in_bits(h - 17);
                bad = (static_cast<std::uint16_t>(flag.read_raw_short()) & 0x8000) && h - 33 < 0;
            }
            if (bad) text.set_error("Invalid DWG text-stream size");
        }
    }
    if (!text.has_error()) e = text.set_position_by_flag(h - 1);
    if (auto err = text.check_error(); !err) return std::unexpected(err.error());
    // Text starting before g would leave main data ending ahead of the type that was just read
    // from it.
    if (e < g) return std::unexpected(DxfError::parse("DWG text stream overlaps object prefix"));

    merged.main().set_end_bit_limit(e);
    merged.main_end = e;
    merged.text.emplace(std::move(text));
    merged.handles.emplace(reader());
    merged.handles->set_position_in_bits(h);
    merged.handle_start = h;
    // Under AC21 this count has not been compared with the record's length, so the cap keeps the
    // cast from turning negative.
    merged.handle_stream_size = static_cast<std::int64_t>(std::min<std::uint64_t>(handle_stream_bits, INT64_MAX));
    merged.has_text_stream = true;
    return FramedRecord{type, std::move(merged)};
}

}  // namespace plotwerk::io::dwg
