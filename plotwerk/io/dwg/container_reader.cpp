/*
 * Reads a drawing file held in memory: first its version and the tables that say where sections
 * lie, then single sections as plain byte vectors. read_file_header picks a header reader by
 * version and fills a DwgFileHeaderInfo, which the caller hands back to get_section_buffer; which
 * of its fields are filled decides how the section is read. File access goes through read_exact or
 * read_up_to, which check bounds against the buffer. The failsafe flag decides what damage does:
 * without it a failed check value or unreadable page ends the read with an error, with it the
 * damage is recorded as a diagnostic and reading goes on. Some faults, such as a wrong inner
 * header identifier, end the read in both modes.
 */
#include "plotwerk/io/dwg/container_reader.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "plotwerk/io/dwg/checksum.hpp"
#include "plotwerk/io/dwg/crc.hpp"
#include "plotwerk/io/dwg/decompressor_ac18.hpp"
#include "plotwerk/io/dwg/r12_header.hpp"
#include "plotwerk/io/dwg/size_limits.hpp"
#include "support/byte_cursor.hpp"
#include "support/saturating_cast.hpp"
#include "support/system.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

// Checked before the compressed bytes are read, for system pages and section pages alike.
constexpr std::uint32_t kMaxAc18CompressedSize = 10'000'000;
// 16 MiB, the most a system page header may declare as its decompressed size;
// read_ac18_system_page checks it before decompressing.
constexpr std::uint64_t kMaxSystemPageSize = 16'777'216;
// 1 GiB. section_ac18 allocates its result from the declared size before it reads a page, so the
// size has to be bounded first.
constexpr std::uint64_t kMaxSectionSize = 0x40000000;
// 4 MiB. Bounds the output size given to the decompressor for each page of a section.
constexpr std::uint64_t kMaxAc18PageSize = 0x400000;
constexpr std::size_t kInnerHeaderSize = 108;
// The length is given because the identifier includes its closing zero byte; built from the
// literal alone, the view would stop before that byte and the comparison would cover 11 bytes
// instead of 12.
constexpr std::string_view kInnerHeaderId{"AcFssFcAJMB\0", 12};

// Looks only at whether the variable exists, so an empty value turns the timing lines on too.
bool perf_enabled() { return std::getenv("PERF") != nullptr; }

// A read that gives no value becomes 0, which can't be told from a stored 0. Callers therefore
// fetch the whole record with read_exact, or use a fixed-size array, before picking fields out of
// it.
std::uint32_t u32_at(std::span<const std::byte> b, std::size_t off) {
    return support::read_le_at<std::uint32_t>(b, off).value_or(0);
}

// Numbers from 6 up share one name, so in the locator map a later record of that kind replaces an
// earlier one.
const char* ac15_section_name(std::uint8_t number) {
    switch (number) {
    case 0: return "AcDb:Header";
    case 1: return "AcDb:Classes";
    case 2: return "AcDb:Handles";
    case 3: return "AcDb:ObjFreeSpace";
    case 4: return "AcDb:Template";
    case 5: return "AcDb:AuxHeader";
    default: return "Unknown";
    }
}

// A sum can overflow only when both operands have the same sign, so the sign of b alone tells
// which end was passed: INT64_MAX + 1 gives INT64_MAX, INT64_MIN + -1 gives INT64_MIN.
std::int64_t sat_add(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

}  // namespace

// Also returned where no read was tried, for a negative or wrapped address and a section map that
// ends early, so callers see one error for data that isn't there.
DxfError short_read_error() {
    return DxfError::io(support::file::IoError{support::file::IoError::Kind::Io, 0, "failed to fill whole buffer"});
}

// Shares ownership of the buffer, since data_ and the spans cut from it point into it and are
// valid only while it lives. With a null file data_ stays empty, and the first read of the header
// fails as a short read.
DwgContainerReader::DwgContainerReader(std::shared_ptr<const std::vector<std::byte>> file, bool failsafe)
    : file_(std::move(file)), failsafe_(failsafe) {
    if (file_) data_ = std::span<const std::byte>(*file_);
}

DxfResult<std::span<const std::byte>> DwgContainerReader::read_exact(std::uint64_t offset, std::uint64_t n) const {
    // The offset is tested first so that the subtraction can't wrap, and offset + n is never
    // formed because it could. In a 100-byte file, 20 bytes at 90 fail since only 10 are left; 0
    // bytes at 100 succeed with an empty span.
    if (offset > data_.size() || n > data_.size() - offset) return std::unexpected(short_read_error());
    return data_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(n));
}

// Gives what there is instead of failing: 20 bytes asked for at 90 of a 100-byte file come back as
// 10, and an offset at or past the end gives an empty span. The caller must compare sizes to
// notice a short result.
std::span<const std::byte> DwgContainerReader::read_up_to(std::uint64_t offset, std::uint64_t n) const noexcept {
    if (offset >= data_.size()) return {};
    const std::size_t avail = data_.size() - static_cast<std::size_t>(offset);
    return data_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(std::min<std::uint64_t>(n, avail)));
}

// An empty section name or a missing offset leaves that field of the diagnostic unset. The offset
// is labelled as a file byte, so pass a position in the file, not one within a section.
void DwgContainerReader::report_section_diagnostic(std::string code, std::string_view section,
                                                   std::optional<std::uint64_t> offset, std::string message) {
    auto d = ReadDiagnostic::make(std::move(code), std::move(message), 6);
    if (!section.empty()) d.section = std::string(section);
    if (offset) {
        d.offset = *offset;
        d.offset_unit = "file-byte";
    }
    push_read_diagnostic(diagnostics_, std::move(d));
}

// Decides whether damage ends the read. Strict mode returns the message as an error and keeps the
// first such error in first_damage_; failsafe mode records it and returns success, which tells the
// caller to carry on with the data as it is.
DxfResult<void> DwgContainerReader::report_damage(std::string code, std::string_view section,
                                                  std::optional<std::uint64_t> offset, std::string message) {
    if (!failsafe_) {
        DxfError e = DxfError::parse(std::move(message));
        if (!first_damage_) first_damage_ = e;
        return std::unexpected(std::move(e));
    }
    // The notification comes before the diagnostic because the message is moved away in the next
    // call.
    notifications_.notify(kNotificationError, message);
    report_section_diagnostic(std::move(code), section, offset, std::move(message));
    return {};
}

// For callers that have already found the mismatch; nothing is compared here. A success result
// means failsafe mode took note of it, so callers return only when the result is an error.
DxfResult<void> DwgContainerReader::check_value_failed(std::string_view section, std::optional<std::uint64_t> offset,
                                                       std::string_view what, const DxfError& mismatch) {
    return report_damage("check-value-mismatch", section, offset, fmt::format("{}: {}", what, mismatch.to_string()));
}

// ---- Version and fixed prefix ----------------------------------------------

DxfResult<DwgFileHeaderInfo> DwgContainerReader::read_file_header() {
    auto head = read_exact(0, 6);
    if (!head) return std::unexpected(head.error());
    std::string text = support::text::utf8_lossy(*head);
    DwgVersion version = dwg_version_from_string(text);
    if (version == DwgVersion::Unknown) return std::unexpected(DxfError::unsupported_version(text));
    notifications_.notify(kNotificationInfo, fmt::format("Reading DWG file version: {} ({})", text,
                                                         dwg_version_debug_name(version)));
    DwgFileHeaderInfo info;
    info.version_text = text;
    info.version = version;
    // The branches differ in what they leave behind for get_section_buffer: AC9, AC12 and AC15
    // fill locators, AC18 and AC24 set ac18_layout, and AC21 takes the remaining path. A new
    // version must fit one of these or add its own test there.
    switch (version) {
    case DwgVersion::AC9: {
        auto header = read_header_with_code_page(data_, std::nullopt);
        if (!header) return std::unexpected(header.error());
        // Tables are matched to names by position. Size and count are widened before they are
        // multiplied, so the product is computed in 64 bits.
        for (std::size_t i = 0; i < header->tables.size(); ++i) {
            const auto& t = header->tables[i];
            info.locators[kAc1009TableNames[i]] = {static_cast<std::int64_t>(t.address),
                                                   std::int64_t{t.record_size} * std::int64_t{t.record_count}};
        }
        info.maintenance_version = header->byte_11;
        info.objects_start = header->sections.entities_start;
        break;
    }
    case DwgVersion::AC12:
    case DwgVersion::AC15:
        if (auto r = read_file_header_ac15(info); !r) return std::unexpected(r.error());
        break;
    case DwgVersion::AC18:
    case DwgVersion::AC24:
        if (auto r = read_file_metadata(info); !r) return std::unexpected(r.error());
        if (auto r = read_file_header_ac18(info); !r) return std::unexpected(r.error());
        break;
    case DwgVersion::AC21:
        if (auto r = read_file_metadata(info); !r) return std::unexpected(r.error());
        if (auto r = read_file_header_ac21(info); !r) return std::unexpected(r.error());
        break;
    case DwgVersion::Unknown: break;
    }
    return info;
}

// Fills the plain fields that precede the version's own header. The last one read ends at 0x28,
// but all 0x80 bytes must be there, so a shorter file fails here; the AC18 inner header starts
// right after them.
DxfResult<void> DwgContainerReader::read_file_metadata(DwgFileHeaderInfo& info) {
    auto prefix = read_exact(0, 0x80);
    if (!prefix) return std::unexpected(prefix.error());
    const auto b = *prefix;
    info.maintenance_version = static_cast<std::uint8_t>(b[0x0B]);
    info.preview_address = u32_at(b, 0x0D);
    info.app_version = static_cast<std::uint8_t>(b[0x11]);
    info.app_maintenance_version = static_cast<std::uint8_t>(b[0x12]);
    info.code_page = support::read_le_at<std::uint16_t>(b, 0x13).value_or(0);
    info.security_flags = u32_at(b, 0x18);
    info.summary_info_address = u32_at(b, 0x20);
    info.vba_project_address = u32_at(b, 0x24);
    return {};
}

// ---- R13-R2000 --------------------------------------------------------------

DxfResult<void> DwgContainerReader::read_file_header_ac15(DwgFileHeaderInfo& info) {
    // Nineteen bytes, from 6 up to the first locator record at 0x19. Add 6 to an index below to
    // get the file offset: b[5] is file byte 0x0B and the record count at 15 is at 0x15.
    auto head = read_exact(6, 0x19 - 6);
    if (!head) return std::unexpected(head.error());
    const auto b = *head;  // offsets below are from byte 6
    info.maintenance_version = static_cast<std::uint8_t>(b[5]);
    info.preview_address = u32_at(b, 7);
    info.code_page = support::read_le_at<std::uint16_t>(b, 13).value_or(0);
    const std::int32_t n = static_cast<std::int32_t>(u32_at(b, 15));
    // The header's CRC follows its locator records and covers everything
    // before it.
    {
        // With 6 records the CRC is at 25 + 54 = 79 and covers bytes 0 to 78. The clamp keeps a
        // nonsense count, such as -1, from producing a wrapped offset before the test below
        // rejects it.
        const std::uint64_t crc_at = 0x19 + 9 * static_cast<std::uint64_t>(std::clamp(n, 0, 64));
        auto covered = read_exact(0, crc_at + 2);
        // A bad count is treated as a failed check value, so failsafe mode continues with the
        // records that the loop below can read.
        if (n < 0 || n > 64 || !covered) {
            if (auto r = check_value_failed("", 0x15, "AC15 file header",
                                            DxfError::parse(fmt::format("{} locator records run past the file", n)));
                !r)
                return r;
        } else {
            const std::uint16_t stored = support::read_le_at<std::uint16_t>(*covered, crc_at).value_or(0);
            const std::uint16_t computed = dwg_crc16(kDwgCrc16Seed, covered->first(crc_at));
            if (stored != computed) {
                if (auto r = check_value_failed("", crc_at, "AC15 file header", DxfError::checksum_mismatch(stored, computed));
                    !r)
                    return r;
            }
        }
    }

    std::int64_t aux_end = 0, handles_seeker = 0, classes_end = 0;
    // The count may be up to 64 for the CRC, but only the first six records are taken; a zero or
    // negative count takes none.
    const std::int32_t records = n < 1 ? 0 : std::min(n, 6);
    for (std::int32_t i = 0; i < records; ++i) {
        auto rec = read_exact(0x19 + 9 * static_cast<std::uint64_t>(i), 9);
        if (!rec) return std::unexpected(rec.error());
        const auto number = static_cast<std::uint8_t>((*rec)[0]);
        // Both fields are signed 32-bit values widened to 64 bits, so seeker + size below can't
        // overflow. Negative values are kept here and refused in section_ac15.
        const std::int64_t seeker = static_cast<std::int32_t>(u32_at(*rec, 1));
        const std::int64_t size = static_cast<std::int32_t>(u32_at(*rec, 5));
        info.locators[ac15_section_name(number)] = {seeker, size};
        if (number == 5) aux_end = seeker + size;
        if (number == 2) handles_seeker = seeker;
        if (number == 1) classes_end = seeker + size;
    }
    // The objects have no locator of their own, so their range is worked out: they end where the
    // handles start and begin after the classes. With classes ending at 5000 and handles at 90000,
    // they start at 5000 and take 85000 bytes.
    std::int64_t objects_start;
    if (classes_end > 0 && classes_end < handles_seeker) {
        objects_start = classes_end;
    } else {
        // When the classes don't end before the handles, the end of the auxiliary header is used.
        // If that is 0 too, the start is 97 plus the sizes of the listed sections that were found;
        // the handles are left out of the sum because they come after the objects.
        objects_start = aux_end;
        if (objects_start == 0) {
            objects_start = 97;
            for (const char* name :
                 {"AcDb:Header", "AcDb:Classes", "AcDb:ObjFreeSpace", "AcDb:Template", "AcDb:AuxHeader"}) {
                if (auto it = info.locators.find(name); it != info.locators.end())
                    objects_start = sat_add(objects_start, it->second.second);
            }
        }
    }
    const std::int64_t objects_size = handles_seeker - objects_start;
    // An empty or negative range gets no locator, so a later request for the objects fails as not
    // found rather than reading from a wrong place.
    if (objects_size > 0) {
        info.locators["AcDb:AcDbObjects"] = {objects_start, objects_size};
        info.objects_start = objects_start;
    }
    notifications_.notify(kNotificationInfo,
                          fmt::format("AC15 file header: {} locator records, objects at offset {}, size {}", n,
                                      objects_start, objects_size));
    return {};
}

// Copies a section out by its locator. Strict mode wants the full size; failsafe mode returns the
// part that lies in the file, which may be empty.
DxfResult<std::vector<std::byte>> DwgContainerReader::section_ac15(std::string_view name,
                                                                   const DwgFileHeaderInfo& info) {
    auto it = info.locators.find(std::string(name));
    if (it == info.locators.end())
        return std::unexpected(DxfError::parse(fmt::format("Section '{}' not found in AC15 locator records", name)));
    const auto [seeker, size] = it->second;
    // A size of 0 is an error here, not an empty section, in both modes.
    if (seeker < 0 || size < 1) {
        return std::unexpected(DxfError::parse(
            fmt::format("Section '{}' has invalid locator offset/size ({}, {})", name, seeker, size)));
    }
    const std::uint64_t useeker = static_cast<std::uint64_t>(seeker);
    const std::uint64_t usize = static_cast<std::uint64_t>(size);
    // A start past the end counts as 0 bytes available, as the subtraction would otherwise wrap to
    // a huge number.
    const std::uint64_t available = useeker < data_.size() ? data_.size() - useeker : 0;
    if (!failsafe_) {
        if (available < usize)
            return std::unexpected(
                DxfError::parse(fmt::format("Section '{}' size {} runs past the end of the file", name, size)));
        auto bytes = read_exact(useeker, usize);
        if (!bytes) return std::unexpected(bytes.error());
        return std::vector<std::byte>(bytes->begin(), bytes->end());
    }
    const auto bytes = read_up_to(useeker, std::min(available, usize));
    // A section of 1000 bytes at 4600 in a 5000-byte file gives 400 bytes and a diagnostic at byte
    // 5000. The result is still a success, so callers in failsafe mode can't rely on the declared
    // size.
    if (bytes.size() != usize) {
        const std::string reason = fmt::format("unexpected end of file after {} of {} bytes", bytes.size(), size);
        const std::int64_t at = sat_add(seeker, static_cast<std::int64_t>(bytes.size()));
        notifications_.notify(kNotificationInfo,
                              fmt::format("Failsafe: truncated AC15 section '{}' at byte {}: {}", name, at, reason));
        report_section_diagnostic("section-read-truncated", name, static_cast<std::uint64_t>(at),
                                  fmt::format("AC15 section read stopped after {} of {} bytes: {}", bytes.size(),
                                              size, reason));
    }
    return std::vector<std::byte>(bytes.begin(), bytes.end());
}

// ---- R2004-style --------------------------------------------------------------

DxfResult<std::vector<std::byte>> DwgContainerReader::read_ac18_system_page(std::int64_t address, const char* what) {
    if (address < 0) return std::unexpected(short_read_error());
    auto header = read_exact(static_cast<std::uint64_t>(address), 20);
    if (!header) return std::unexpected(header.error());
    const std::uint32_t decompressed = u32_at(*header, 4);
    const std::uint32_t compressed = u32_at(*header, 8);
    const std::uint32_t compression = u32_at(*header, 12);
    if (compressed < 1 || compressed > kMaxAc18CompressedSize)
        return std::unexpected(
            DxfError::invalid_format(fmt::format("Invalid AC18 {} compressed size: {}", what, compressed)));
    // The declared output size must be from 1 to the limit before it is given to the decompressor.
    auto size = size_limits::size_from_file(fmt::format("AC18 {} decompressed size", what), decompressed, 1,
                                            kMaxSystemPageSize);
    if (!size) return std::unexpected(size.error());
    auto data = read_exact(static_cast<std::uint64_t>(address) + 20, compressed);
    if (!data) return std::unexpected(data.error());
    // The checksum runs over the header, its own field zero, then the data.
    std::array<std::byte, 20> zeroed{};
    std::copy(header->begin(), header->end(), zeroed.begin());
    std::fill(zeroed.begin() + 16, zeroed.end(), std::byte{0});
    const std::uint32_t stored = u32_at(*header, 16);
    // The header's sum seeds the data's, so the order of the two calls matters. Section pages
    // chain them the other way round, data first.
    const std::uint32_t computed = dwg_ac18_page_checksum(dwg_ac18_page_checksum(0, zeroed), *data);
    if (stored != computed) {
        if (auto r = check_value_failed("", static_cast<std::uint64_t>(address), fmt::format("AC18 {}", what),
                                        DxfError::checksum_mismatch(stored, computed));
            !r)
            return std::unexpected(r.error());
    }
    // Only type 2 is decompressed; for other values the stored bytes are returned as they are, and
    // their length may differ from the declared decompressed size.
    if (compression == 2) return decompress_ac18(*data, data->size(), *size);
    return std::vector<std::byte>(data->begin(), data->end());
}

// Follows a chain: the inner header gives the page map's address, the page map gives each page's
// address, and the section map, itself one of those pages, lists the sections and their pages.
// Each step needs the one before it.
DxfResult<void> DwgContainerReader::read_file_header_ac18(DwgFileHeaderInfo& info) {
    auto raw = read_exact(0x80, kInnerHeaderSize);
    if (!raw) return std::unexpected(raw.error());
    std::array<std::byte, kInnerHeaderSize> inner{};
    const auto& seq = checksum::magic_sequence();
    // The stored header is XORed with a fixed sequence; applying the sequence again restores it.
    // The identifier and the CRC below are both checked on the restored bytes.
    for (std::size_t i = 0; i < kInnerHeaderSize; ++i) inner[i] = (*raw)[i] ^ seq[i];
    // Returned directly and not through report_damage, so failsafe mode stops here as well: the
    // offsets read below would mean nothing in a header of another kind.
    if (std::memcmp(inner.data(), kInnerHeaderId.data(), kInnerHeaderId.size()) != 0)
        return std::unexpected(DxfError::invalid_format("Invalid AC18 inner file header identifier"));
    {
        std::array<std::byte, kInnerHeaderSize> zeroed = inner;
        // The CRC field is the last four bytes (0x68 + 4 = 108) and counts as zero in its own sum.
        // A copy is cleared because the stored value is still needed.
        std::fill_n(zeroed.begin() + 0x68, 4, std::byte{0});
        const std::uint32_t stored = u32_at(inner, 0x68);
        const std::uint32_t computed = dwg_crc32(zeroed);
        if (stored != computed) {
            if (auto r = check_value_failed("", 0x80, "AC18 inner file header", DxfError::checksum_mismatch(stored, computed));
                !r)
                return r;
        }
    }
    info.ac18_layout = true;
    const std::uint64_t stored = support::read_le_at<std::uint64_t>(inner, 0x54).value_or(0);
    const std::uint32_t section_map_id = u32_at(inner, 0x5C);
    // The stored address counts from file byte 0x100, so 0x5000 means 0x5100.
    const std::uint64_t page_map_address = stored + 0x100;
    notifications_.notify(kNotificationInfo, fmt::format("AC18 inner header: page_map_address=0x{:X}, section_map_id={}",
                                                         page_map_address, section_map_id));

    // An unsigned sum smaller than one of its terms has wrapped. The cap in the next call keeps an
    // address above INT64_MAX from turning negative; the read then fails as past the end.
    if (page_map_address < stored) return std::unexpected(short_read_error());
    auto page_map = read_ac18_system_page(static_cast<std::int64_t>(std::min<std::uint64_t>(page_map_address, INT64_MAX)),
                                          "page map");
    if (!page_map) return std::unexpected(page_map.error());
    // The map stores no addresses, only sizes in file order, so each address is the running sum
    // from 0x100. Records (1, 0x120), (-1, 0x80), (2, 0x200) put page 1 at 0x100 and page 2 at
    // 0x2A0: a record without a positive number gets no entry but still moves the address on.
    // Sizes below 1 are passed over, and a repeated number keeps its last place.
    std::int64_t address = 0x100;
    for (std::size_t off = 0; off + 8 <= page_map->size(); off += 8) {
        const std::int32_t number = static_cast<std::int32_t>(u32_at(*page_map, off));
        const std::int32_t size = static_cast<std::int32_t>(u32_at(*page_map, off + 4));
        if (size < 1) continue;
        if (number > 0) info.page_map[number] = {address, size};
        address += size;
    }
    notifications_.notify(kNotificationInfo,
                          fmt::format("AC18: Read {} page records from page map", info.page_map.size()));

    auto it = info.page_map.find(static_cast<std::int32_t>(section_map_id));
    if (it == info.page_map.end())
        return std::unexpected(DxfError::invalid_format(
            fmt::format("AC18 section map page {} not found in page records", section_map_id)));
    auto map = read_ac18_system_page(it->second.address, "section map");
    if (!map) return std::unexpected(map.error());

    support::ByteCursor c(*map);
    // The count and the 16 bytes skipped after it make up the 20 bytes required.
    if (map->size() < 20) return std::unexpected(short_read_error());
    const std::uint32_t count = c.u32().value_or(0);
    c.skip(16);
    std::size_t kept = 0;
    // A descriptor is 96 bytes, 32 of fields and 64 of name, followed by 16 bytes for each of its
    // pages. Nothing is reserved from the counts; one that is too large ends at the first read
    // past the map.
    for (std::uint32_t d = 0; d < count; ++d) {
        auto desc = c.bytes(96);
        if (!desc) return std::unexpected(short_read_error());
        DwgSectionInfo s;
        s.size = support::read_le_at<std::uint64_t>(*desc, 0).value_or(0);
        s.page_count = u32_at(*desc, 8);
        s.max_page_size = u32_at(*desc, 12);
        s.compressed = u32_at(*desc, 20);
        s.encrypted = u32_at(*desc, 28);
        const auto name_bytes = desc->subspan(32, 64);
        // The name ends at its first zero byte, or fills all 64 bytes when there is none.
        std::size_t len = 0;
        while (len < name_bytes.size() && name_bytes[len] != std::byte{0}) ++len;
        s.name = support::text::utf8_lossy(name_bytes.first(len));
        for (std::uint64_t p = 0; p < s.page_count; ++p) {
            auto number = c.i32();
            auto data_size = c.i32();
            auto offset = c.i64();
            if (!number || !data_size || !offset) return std::unexpected(short_read_error());
            DwgPageCrcInfo page;
            page.number = *number;
            page.offset = *offset;
            // The page record has no decompressed size, so the section's page size stands in, also
            // for a last page that holds less.
            page.decompressed_size = static_cast<std::int64_t>(s.max_page_size);
            page.compressed_size = *data_size;
            s.pages.push_back(page);
        }
        // Dropped only after its page records were read, because the cursor must stand at the next
        // descriptor.
        if (s.name.empty()) continue;
        info.sections.push_back(std::move(s));
        ++kept;
    }
    notifications_.notify(kNotificationInfo, fmt::format("AC18: Read {} section descriptors from section map", kept));
    return {};
}

// Builds a section by placing each page at the offset that its own header gives, so pages need not
// be listed in order.
DxfResult<std::vector<std::byte>> DwgContainerReader::section_ac18(std::string_view name,
                                                                   const DwgFileHeaderInfo& info) {
    const DwgSectionInfo* s = info.find_section(name);
    if (!s) return std::unexpected(DxfError::parse(fmt::format("Section '{}' not found in AC18 file", name)));
    if (s->size > kMaxSectionSize) {
        // Called only for its error, which is certain because the size is already known to be over
        // the limit. The saturating cast keeps a size above INT64_MAX from becoming negative in
        // the message.
        return std::unexpected(size_limits::size_from_file(fmt::format("AC18 section '{}' size", name),
                                                           support::saturating_cast<std::int64_t>(s->size), 0,
                                                           kMaxSectionSize)
                                   .error());
    }
    if (s->max_page_size > kMaxAc18PageSize) {
        return std::unexpected(size_limits::size_from_file(fmt::format("AC18 section '{}' page size", name),
                                                           static_cast<std::int64_t>(s->max_page_size), 0,
                                                           kMaxAc18PageSize)
                                   .error());
    }
    const std::uint64_t pages = s->pages.size();
    if (auto capacity = support::checked_mul(pages, s->max_page_size); capacity && *capacity < s->size) {
        // A section shorter than one page whose bytes are all zero is
        // written without pages; it reads as zeros rather than failing.
        const bool too_large = *capacity == 0 ? s->size >= s->max_page_size : *capacity * 2 < s->size;
        if (too_large) {
            return std::unexpected(DxfError::parse(fmt::format("AC18 section '{}' size {} exceeds its {} page(s) of {} bytes",
                                                               name, s->size, pages, s->max_page_size)));
        }
        notifications_.notify(kNotificationInfo,
                              fmt::format("AC18 section '{}' declared size {} is slightly larger than its {} page(s) "
                                          "of {} bytes; retaining the bounded section",
                                          name, s->size, pages, s->max_page_size));
    }
    // Starts as zeros at the declared size, so ranges that no page fills, such as those of skipped
    // pages, read as zeros and later offsets stay right.
    std::vector<std::byte> result(static_cast<std::size_t>(s->size));
    std::size_t skipped = 0;
    for (const auto& page : s->pages) {
        // Declared outside the lambda so that a failure report can give the page's position if the
        // lookup got that far.
        std::optional<std::uint64_t> file_offset;
        struct Prepared {
            std::int64_t start;
            std::span<const std::byte> data;
            std::optional<DxfError> mismatch;  // of the header's or the data's checksum
        };
        // Gathers the failures that leave a page unusable, so that the loop decides in one place
        // whether to stop or skip. A checksum mismatch is carried in the result instead, since
        // failsafe mode still uses such a page.
        auto prepare = [&]() -> DxfResult<Prepared> {
            auto it = info.page_map.find(static_cast<std::int32_t>(page.number));
            // The number is narrowed for the lookup, so its range is tested as well; 4294967297
            // would otherwise find page 1.
            if (page.number < INT32_MIN || page.number > INT32_MAX || it == info.page_map.end())
                return std::unexpected(DxfError::parse(
                    fmt::format("AC18 page {} not found in page records for section '{}'", page.number, name)));
            const std::int64_t address = it->second.address;
            if (address < 0)
                return std::unexpected(
                    DxfError::parse(fmt::format("AC18 page {} has a negative file offset {}", page.number, address)));
            file_offset = static_cast<std::uint64_t>(address);
            auto raw = read_exact(*file_offset, 32);
            if (!raw) return std::unexpected(raw.error());
            std::array<std::byte, 32> header{};
            std::copy(raw->begin(), raw->end(), header.begin());
            // The mask depends on the page's position in the file, so the absolute offset is
            // passed. It covers the 32 header bytes only; the data after them is used as stored.
            checksum::apply_mask(header, 32, *file_offset);
            const std::uint32_t compressed = u32_at(header, 8);
            const std::int64_t start = support::read_le_at<std::int64_t>(header, 16).value_or(0);
            if (compressed < 1 || compressed > kMaxAc18CompressedSize)
                return std::unexpected(DxfError::parse(fmt::format("invalid compressed size {}", compressed)));
            if (start < 0)
                return std::unexpected(DxfError::parse(fmt::format("negative destination offset {}", start)));
            auto data = read_exact(*file_offset + 32, compressed);
            if (!data) return std::unexpected(data.error());
            // The data checksum covers the stored bytes; the header's covers
            // the header with its own field zero, seeded by the data's.
            const std::uint32_t data_sum = dwg_ac18_page_checksum(0, *data);
            std::array<std::byte, 32> zeroed = header;
            std::fill_n(zeroed.begin() + 24, 4, std::byte{0});
            // Seeded with the stored data sum, not the computed one, so damaged data alone doesn't
            // make the header check fail too. One mismatch is reported for a page, the data's
            // first.
            const std::uint32_t header_sum = dwg_ac18_page_checksum(u32_at(header, 28), zeroed);
            std::optional<DxfError> mismatch;
            if (u32_at(header, 28) != data_sum) mismatch = DxfError::checksum_mismatch(u32_at(header, 28), data_sum);
            else if (u32_at(header, 24) != header_sum) mismatch = DxfError::checksum_mismatch(u32_at(header, 24), header_sum);
            return Prepared{start, *data, std::move(mismatch)};
        };
        auto prepared = prepare();
        if (!prepared) {
            if (!failsafe_) return std::unexpected(prepared.error());
            const std::string text = prepared.error().to_string();
            notifications_.notify(kNotificationInfo, fmt::format("Failsafe: skipped corrupt AC18 page {} in section '{}': {}",
                                                                 page.number, name, text));
            report_section_diagnostic("section-page-skipped", name, file_offset,
                                      fmt::format("AC18 page {} skipped while reading section '{}': {}", page.number,
                                                  name, text));
            ++skipped;
            continue;
        }
        if (prepared->mismatch) {
            if (auto r = check_value_failed(name, file_offset, fmt::format("AC18 page {} of section '{}'", page.number, name),
                                            *prepared->mismatch);
                !r)
                return std::unexpected(r.error());
        }
        const std::uint64_t start = static_cast<std::uint64_t>(prepared->start);
        // Such a page has nothing to add, and leaving it out keeps result.size() - start below
        // from wrapping.
        if (start >= result.size()) continue;
        if (s->compressed == 2) {
            const auto bytes = decompress_ac18(prepared->data, prepared->data.size(), s->max_page_size);
            // Cuts the page at the section's end: in a section of 2500 bytes a page of 1000
            // starting at 2000 adds 500. Output shorter than a page leaves zeros behind it, and
            // where pages overlap the later one in the list wins.
            const std::size_t n = std::min<std::uint64_t>(bytes.size(), result.size() - start);
            std::copy_n(bytes.begin(), n, result.begin() + static_cast<std::ptrdiff_t>(start));
        } else {
            const std::size_t n = std::min<std::uint64_t>(prepared->data.size(), result.size() - start);
            std::copy_n(prepared->data.begin(), n, result.begin() + static_cast<std::ptrdiff_t>(start));
        }
    }
    if (skipped > 0)
        notifications_.notify(kNotificationInfo, fmt::format("Failsafe: {} of {} pages skipped in AC18 section '{}'",
                                                             skipped, pages, name));
    return result;
}

// ---- Dispatch ---------------------------------------------------------------

DxfResult<std::vector<std::byte>> DwgContainerReader::get_section_buffer(std::string_view name,
                                                                         const DwgFileHeaderInfo& info) {
    const bool perf = perf_enabled();
    support::system::Stopwatch watch;
    DxfResult<std::vector<std::byte>> result;
    const char* format;
    std::size_t pages = 0;
    // Locators are tested first, so tables listed by an AC9 header are also read through
    // section_ac15. The last branch has no test of its own and takes what the other two leave.
    if (!info.locators.empty()) {
        format = "ac15";
        result = section_ac15(name, info);
    } else if (info.ac18_layout) {
        format = "ac18";
        result = section_ac18(name, info);
    } else {
        format = "ac21";
        result = section_ac21(name, info, pages);
    }
    if (perf) {
        // A failed read is timed and printed too, with 0 bytes.
        const std::size_t bytes = result ? result->size() : 0;
        if (std::string_view(format) == "ac21") {
            fmt::print(stderr, "[perf] dwg-section name={} format={} time={:.1f}ms bytes={} pages={}\n", name, format,
                       watch.elapsed_ms(), bytes, pages);
        } else {
            fmt::print(stderr, "[perf] dwg-section name={} format={} time={:.1f}ms bytes={}\n", name, format,
                       watch.elapsed_ms(), bytes);
        }
    }
    return result;
}

}  // namespace plotwerk::io::dwg
