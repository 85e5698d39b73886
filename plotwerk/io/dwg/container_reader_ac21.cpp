// The R2007 half of the container reader: the Reed-Solomon protected file
// header page, its metadata, the page and section maps, and section pages.

#include <algorithm>

#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/decompressor_ac21.hpp"
#include "plotwerk/io/dwg/reed_solomon.hpp"
#include "plotwerk/io/dwg/size_limits.hpp"
#include "support/byte_cursor.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

// Page addresses in the maps count from here: the 1024-byte header page read at 0x80 ends at 0x80
// + 0x400 = 0x480, which is where address 0 lies.
constexpr std::uint64_t kPageBase = 0x480;
constexpr std::uint64_t kMaxMapSize = 16'777'216;
constexpr std::uint64_t kMaxSectionSize = 1'073'741'824;
constexpr std::uint64_t kMaxPageSize = 4'194'304;
// Bounds a page after its correction factor has been applied, so it can refuse what the map limit
// lets through: a map of 16,777,216 bytes times 5 gives 83,886,080 and passes, times 6 gives
// 100,663,296 and fails.
constexpr std::uint64_t kMaxPageBuffer = 100'000'000;

// Bytes past the end read as zero, which a caller cannot tell from a stored zero. A loop over
// records has to check the length first, as the page map loop does, or a cut record could pass for
// the zero pair that ends the map.
std::uint64_t u64_at(std::span<const std::byte> b, std::size_t off) {
    return support::read_le_at<std::uint64_t>(b, off).value_or(0);
}

// Clamping to INT64_MAX before the signed cast keeps a value with its top bit set from turning
// negative; it stays far above kMaxMapSize, the limit the callers pass. The lower bound of 1
// refuses a size of zero too.
DxfResult<void> check_range(std::string_view label, std::uint64_t value, std::uint64_t high) {
    auto r = size_limits::size_from_file(label, static_cast<std::int64_t>(std::min<std::uint64_t>(value, INT64_MAX)),
                                         1, high);
    if (!r) return std::unexpected(r.error());
    return {};
}

}  // namespace

// Sizes are worked out before anything is read, so that a bad size or factor fails here and not in
// an allocation. With 13 compressed bytes, factor 3 and a block size of 20, the 13 rounds up to
// 16, the total is 48, and (48 + 19) / 20 = 3 codewords take 3 * 255 = 765 raw bytes. A compressed
// size of 0 gives a total of 0 and is an error.
DxfResult<Ac21PageLayout> ac21_page_layout(std::uint64_t compressed_size, std::uint64_t factor,
                                           std::uint64_t block_size) {
    const std::uint32_t aligned = (static_cast<std::uint32_t>(compressed_size) + 7u) & ~7u;
    const auto total = support::checked_mul(aligned, factor);
    // The zero test on block_size must come before the division below. A product that overflows
    // has no value and is shown as UINT64_MAX in the message.
    if (!total || *total == 0 || *total > kMaxPageBuffer || block_size == 0) {
        return std::unexpected(DxfError::invalid_format(
            fmt::format("Invalid page buffer size: {} (compressed={}, factor={}, aligned={})",
                        total ? *total : UINT64_MAX, compressed_size, factor, aligned)));
    }
    Ac21PageLayout layout;
    layout.aligned_total = *total;
    layout.codeword_count = (*total + block_size - 1) / block_size;
    layout.raw_size = layout.codeword_count * 255;
    return layout;
}

std::vector<std::byte> decode_ac21_page(std::span<const std::byte> raw, const Ac21PageLayout& layout,
                                        std::uint64_t block_size, std::uint64_t compressed_size,
                                        std::uint64_t uncompressed_size) {
    auto collected = reed_solomon_deinterleave(raw, layout.codeword_count, block_size, layout.aligned_total);
    // Equal sizes mark a page stored without compression; the resize cuts off the padding that
    // rounded the payload up to 8. The minimum keeps it from growing the buffer when fewer bytes
    // were collected.
    if (compressed_size == uncompressed_size) {
        collected.resize(std::min<std::uint64_t>(compressed_size, collected.size()));
        return collected;
    }
    // Input and output both get 64 zero bytes of slack for the decompressor. The last resize drops
    // the output's slack, so the result has exactly uncompressed_size bytes, and those the
    // decompressor did not write are zero. The output is allocated from uncompressed_size as
    // given, so callers bound it beforehand.
    collected.resize(collected.size() + 64, std::byte{0});
    std::vector<std::byte> out(uncompressed_size + 64, std::byte{0});
    decompress_ac21_inner(collected, 0, compressed_size, out);
    out.resize(uncompressed_size);
    return out;
}

// Counts the codewords whose parity is wrong but does not repair them. The block size alone picks
// the polynomial, so it has to be the one the page was laid out with. In failsafe mode a mismatch
// is reported and the call still succeeds, which lets the caller go on to decode the same bytes.
DxfResult<void> DwgContainerReader::check_ac21_parity(std::span<const std::byte> raw, std::uint64_t codewords,
                                                      std::size_t block_size, std::string_view section,
                                                      std::uint64_t file_offset, std::string_view what) {
    const std::uint32_t polynomial = block_size == kRsDataBlockSize ? kRsDataPolynomial : kRsSystemPolynomial;
    const std::size_t bad = reed_solomon_bad_codewords(raw, static_cast<std::size_t>(codewords), block_size, polynomial);
    if (bad == 0) return {};
    return check_value_failed(section, file_offset, what,
                              DxfError::parse(fmt::format("{} of {} Reed-Solomon codewords do not match their parity",
                                                          bad, codewords)));
}

// Lays out, reads, checks and decodes one page with the system block size, which both maps use.
// The read may come back short at the end of the file; that is no error at this point, and the
// shorter span goes on to the parity check and the decoder.
DxfResult<std::vector<std::byte>> DwgContainerReader::get_page_buffer_at(std::int64_t address,
                                                                         std::uint64_t compressed_size,
                                                                         std::uint64_t uncompressed_size,
                                                                         std::uint64_t correction_factor,
                                                                         std::string_view what) {
    auto layout = ac21_page_layout(compressed_size, correction_factor, kRsSystemBlockSize);
    if (!layout) return std::unexpected(layout.error());
    // Tested before the cast, which would turn a negative address into a huge offset. For the rest
    // the sum below cannot wrap, since INT64_MAX + 0x480 fits in 64 unsigned bits.
    if (address < 0) return std::unexpected(short_read_error());
    const std::uint64_t at = static_cast<std::uint64_t>(address) + kPageBase;
    const auto raw = read_up_to(at, layout->raw_size);
    if (auto r = check_ac21_parity(raw, layout->codeword_count, kRsSystemBlockSize, "", at, what); !r)
        return std::unexpected(r.error());
    return decode_ac21_page(raw, *layout, kRsSystemBlockSize, compressed_size, uncompressed_size);
}

// Each step finds the next: the header page holds the metadata, the metadata locates the page map,
// and the page map turns the section map's page ID into an address. The order can't be changed.
// The metadata and the r2007 flag are set at the very end, but the header values and maps are
// filled along the way, so after an error info may be partly filled.
DxfResult<void> DwgContainerReader::read_file_header_ac21(DwgFileHeaderInfo& info) {
    auto page = read_exact(0x80, 1024);
    if (!page) return std::unexpected(page.error());
    // The page is 1024 bytes long, but its codewords take just the first 3 * 255 = 765.
    if (auto r = check_ac21_parity(page->first(765), 3, kRsSystemBlockSize, "", 0x80, "AC1021 file header page"); !r)
        return r;
    const auto data = reed_solomon_deinterleave(page->first(765), 3, kRsSystemBlockSize, 3 * kRsSystemBlockSize);
    info.ac21_header_crc = u64_at(data, 0);
    info.ac21_key = u64_at(data, 8);
    info.ac21_metadata_crc = u64_at(data, 16);
    const std::int32_t compressed_length = support::read_le_at<std::int32_t>(data, 24).value_or(0);
    notifications_.notify(kNotificationInfo,
                          fmt::format("AC1021 header: CRC=0x{:016X}, UnknownKey=0x{:016X}, CompressedDataCRC=0x{:016X}, "
                                      "ComprLen={}",
                                      *info.ac21_header_crc, *info.ac21_key, *info.ac21_metadata_crc, compressed_length));
    std::array<std::byte, Dwg21CompressedMetadata::kSize> buffer{};
    // The four fields read above end at byte 28; the payload starts at 32, and the four bytes
    // between are not used.
    const auto payload = std::span<const std::byte>(data).subspan(32);
    // A negative length means the metadata is stored uncompressed, with the length's magnitude as
    // its byte count: -272 copies up to 272 bytes. The negation is done in 64 bits because
    // INT32_MIN has no positive counterpart in 32. Bytes not filled stay zero.
    if (compressed_length < 0) {
        const std::size_t n = std::min<std::size_t>(
            {static_cast<std::size_t>(-static_cast<std::int64_t>(compressed_length)), buffer.size(), payload.size()});
        std::copy_n(payload.begin(), n, buffer.begin());
    } else {
        decompress_ac21_inner(payload, 0, static_cast<std::size_t>(compressed_length), buffer);
    }
    auto meta = Dwg21CompressedMetadata::from_bytes(buffer);
    if (!meta) return std::unexpected(meta.error());
    const auto& m = *meta;
    notifications_.notify(kNotificationInfo, fmt::format("AC1021 Header CRC-64 extracted: 0x{:016X}", m.header_crc64));
    notifications_.notify(kNotificationInfo,
                          fmt::format("AC1021 CRC Seeds: CrcSeed=0x{:016X}, CrcSeedEncoded=0x{:016X}, RandomSeed=0x{:016X}",
                                      m.crc_seed, m.crc_seed_encoded, m.random_seed));
    notifications_.notify(kNotificationInfo,
                          fmt::format("AC1021 Pages Map CRC: compressed=0x{:016X}, uncompressed=0x{:016X}, seed=0x{:016X}",
                                      m.pages_map_crc_compressed, m.pages_map_crc_uncompressed, m.pages_map_crc_seed));
    notifications_.notify(
        kNotificationInfo,
        fmt::format("AC1021 Sections Map CRC: compressed=0x{:016X}, uncompressed=0x{:016X}, seed=0x{:016X}",
                    m.sections_map_crc_compressed, m.sections_map_crc_uncompressed, m.sections_map_crc_seed));

    // Both sizes are checked before the page is fetched, because the buffers of the decoder are
    // allocated from them.
    if (auto r = check_range("AC21 page map compressed size", m.pages_map_size_compressed, kMaxMapSize); !r)
        return r;
    if (auto r = check_range("AC21 page map decompressed size", m.pages_map_size_uncompressed, kMaxMapSize); !r)
        return r;
    auto page_map = get_page_buffer_at(static_cast<std::int64_t>(std::min<std::uint64_t>(m.pages_map_offset, INT64_MAX)),
                                       m.pages_map_size_compressed, m.pages_map_size_uncompressed,
                                       m.pages_map_correction_factor, "AC1021 page map");
    if (!page_map) return std::unexpected(page_map.error());
    // The map stores sizes and IDs but no addresses: a page starts where the one before it ended.
    // Records (0x400, 1) and (0x800, 2) put page 1 at 0, page 2 at 0x400 and the next at 0xC00.
    // Every record must therefore be walked in order, and leaving one out would shift all that
    // follow.
    std::int64_t address = 0;
    std::size_t off = 0;
    for (; off + 16 <= page_map->size(); off += 16) {
        const std::int64_t size = static_cast<std::int64_t>(u64_at(*page_map, off));
        const std::int64_t id = static_cast<std::int64_t>(u64_at(*page_map, off + 8));
        if (size == 0 && id == 0) break;
        // A negative ID is filed under its magnitude, so -5 becomes key 5. Negating as unsigned
        // avoids the signed overflow that INT64_MIN would cause. If a key occurs twice, the later
        // record replaces the earlier.
        const std::int32_t key = static_cast<std::int32_t>(id < 0 ? -static_cast<std::uint64_t>(id) : static_cast<std::uint64_t>(id));
        info.page_map[key] = {address, size};
        std::int64_t next;
        // If the sum overflows, the address stays where it is, which avoids undefined signed
        // arithmetic.
        if (__builtin_add_overflow(address, size, &next)) next = address;
        address = next;
    }
    // Tells a cut record from a proper end. A map of 40 bytes without a zero pair leaves the loop
    // at 32 with 8 bytes over, which is an error; a zero pair leaves off + 16 within the map, and
    // whatever follows it is ignored.
    if (off + 16 > page_map->size() && off < page_map->size()) return std::unexpected(short_read_error());
    notifications_.notify(kNotificationInfo,
                          fmt::format("AC1021: Read {} page records from page map", info.page_map.size()));

    const std::uint64_t section_map_id = m.sections_map_id;
    // The lookup uses the ID cut to 32 bits, so its result counts only once the range test has
    // passed: 0x100000005 would find page 5, yet is refused for exceeding INT32_MAX.
    auto it = info.page_map.find(static_cast<std::int32_t>(section_map_id));
    if (section_map_id > static_cast<std::uint64_t>(INT32_MAX) || it == info.page_map.end())
        return std::unexpected(DxfError::invalid_format(
            fmt::format("Section map page ID {} not found in page records", section_map_id)));
    if (auto r = check_range("AC21 section map compressed size", m.sections_map_size_compressed, kMaxMapSize); !r)
        return r;
    if (auto r = check_range("AC21 section map decompressed size", m.sections_map_size_uncompressed, kMaxMapSize); !r)
        return r;
    auto map = get_page_buffer_at(it->second.address, m.sections_map_size_compressed, m.sections_map_size_uncompressed,
                                  m.sections_map_correction_factor, "AC1021 section map");
    if (!map) return std::unexpected(map.error());

    support::ByteCursor c(*map);
    // The fixed part of a descriptor is eight 8-byte fields, 64 bytes, one of them skipped. With
    // that many left, none of the reads below falls back to 0.
    while (c.remaining() >= 64) {
        DwgSectionInfo s;
        s.size = c.u64().value_or(0);
        s.max_page_size = c.u64().value_or(0);
        s.encrypted = c.i64().value_or(0);
        s.hash_code = c.i64().value_or(0);
        const std::int64_t name_length = c.i64().value_or(0);
        c.skip(8);
        s.encoding = c.i64().value_or(0);
        s.page_count = c.u64().value_or(0);
        if (name_length > 0) {
            // The length counts bytes, not characters, and an odd last byte is dropped before the
            // UTF-16 conversion. A name that runs past the map ends the parsing without an error:
            // the sections read so far are kept, this one is not.
            auto name = c.bytes(static_cast<std::uint64_t>(name_length));
            if (!name) break;
            std::string text = support::text::utf16le_lossy(name->first(name->size() & ~std::size_t{1}));
            while (!text.empty() && text.back() == '\0') text.pop_back();
            s.name = std::move(text);
        }
        // A page record is seven 8-byte fields, 56 bytes, hence the test for more than 55. It also
        // stops a page count larger than the map can hold.
        for (std::uint64_t p = 0; p < s.page_count && c.remaining() > 55; ++p) {
            DwgPageCrcInfo page;
            page.offset = c.i64().value_or(0);
            page.page_size = c.i64().value_or(0);
            page.number = c.i64().value_or(0);
            page.decompressed_size = c.i64().value_or(0);
            page.compressed_size = c.i64().value_or(0);
            page.checksum = c.i64().value_or(0);
            page.crc = c.i64().value_or(0);
            notifications_.notify(kNotificationInfo,
                                  fmt::format("  Section '{}' page {}: CRC=0x{:016X}, Checksum=0x{:016X}, CompSize={}, "
                                              "DecompSize={}",
                                              s.name, page.number, static_cast<std::uint64_t>(page.crc),
                                              static_cast<std::uint64_t>(page.checksum), page.compressed_size,
                                              page.decompressed_size));
            s.pages.push_back(page);
        }
        // An unnamed section is dropped only after its page records have been read; skipping it
        // sooner would leave the cursor inside them, and they would be taken for the next
        // descriptor.
        if (name_length <= 0) continue;
        info.sections.push_back(std::move(s));
    }
    notifications_.notify(kNotificationInfo,
                          fmt::format("AC1021: Read {} section descriptors from section map", info.sections.size()));
    info.ac21_metadata = m;
    info.r2007 = true;
    return {};
}

// Checks every size first, then joins the pages in the order the section map lists them. A size
// out of range fails the section in failsafe mode too; failsafe skipping covers what goes wrong
// while a single page is fetched. The page count is handed out as soon as the section is found, so
// it is set even if a later step fails.
DxfResult<std::vector<std::byte>> DwgContainerReader::section_ac21(std::string_view name,
                                                                   const DwgFileHeaderInfo& info, std::size_t& pages) {
    const DwgSectionInfo* s = info.find_section(name);
    if (!s) return std::unexpected(DxfError::parse(fmt::format("Section '{}' not found in file", name)));
    pages = s->pages.size();
    // Unlike check_range this allows 0, as an empty section or page is valid here, and a negative
    // size is refused by the same lower bound.
    auto range = [](std::string label, std::int64_t value, std::uint64_t high) -> DxfResult<void> {
        auto r = size_limits::size_from_file(label, value, 0, high);
        if (!r) return std::unexpected(r.error());
        return {};
    };
    if (auto r = range(fmt::format("AC21 section '{}' size", name),
                       static_cast<std::int64_t>(std::min<std::uint64_t>(s->size, INT64_MAX)), kMaxSectionSize);
        !r)
        return std::unexpected(r.error());
    // Adds up with saturation, so an overflow ends as a value that the limit below refuses instead
    // of wrapping to a small one.
    std::uint64_t total = 0;
    for (const auto& p : s->pages) {
        if (auto r = range(fmt::format("AC21 section '{}' page {} decompressed size", name, p.number),
                           p.decompressed_size, kMaxPageSize);
            !r)
            return std::unexpected(r.error());
        if (auto r = range(fmt::format("AC21 section '{}' page {} compressed size", name, p.number), p.compressed_size,
                           kMaxPageSize);
            !r)
            return std::unexpected(r.error());
        total = support::checked_add(total, static_cast<std::uint64_t>(p.decompressed_size)).value_or(UINT64_MAX);
    }
    if (auto r = range(fmt::format("AC21 section '{}' size", name),
                       static_cast<std::int64_t>(std::min<std::uint64_t>(total, INT64_MAX)), kMaxSectionSize);
        !r)
        return std::unexpected(r.error());

    // The section is held while its records are built: room for its own
    // size, not for the whole last page (nor the doubling of a growth).
    const std::uint64_t kept = std::min<std::uint64_t>(total, s->size);
    std::vector<std::byte> result;
    result.reserve(static_cast<std::size_t>(kept));
    // Cuts the last page to the section's size. With a size of 70,000 and three pages of 29,696,
    // the first two fill 59,392 bytes and the third adds 10,608. Once the section is full, further
    // pages are still fetched and checked but add nothing.
    const auto append = [&](std::span<const std::byte> bytes) {
        const std::size_t room = result.size() < kept ? static_cast<std::size_t>(kept) - result.size() : 0;
        result.insert(result.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(room, bytes.size())));
    };
    std::size_t skipped = 0;
    for (const auto& p : s->pages) {
        // Gathers all ways a page can fail into one result, so the choice between stopping and
        // skipping is made in one place below.
        auto prepare = [&]() -> DxfResult<std::vector<std::byte>> {
            auto it = info.page_map.find(static_cast<std::int32_t>(p.number));
            // As with the section map ID, the range test guards against a number that matches a
            // page only after being cut to 32 bits.
            if (p.number < INT32_MIN || p.number > INT32_MAX || it == info.page_map.end()) {
                if (!failsafe_)
                    return std::unexpected(DxfError::parse(fmt::format("Page {} not found in page map", p.number)));
                return std::unexpected(DxfError::custom(fmt::format("page {} not found in page map", p.number)));
            }
            if (it->second.address < 0) return std::unexpected(short_read_error());
            const std::uint64_t at = static_cast<std::uint64_t>(it->second.address) + kPageBase;
            const auto usize = static_cast<std::uint64_t>(p.decompressed_size);
            // Encoding 1 means plain bytes in the file: no codewords, no parity, no decompression,
            // and the compressed size is not used. The full length must be there, so a file that
            // ends early is an error here, whereas the codeword path below accepts a short read.
            if (s->encoding == 1) {
                auto bytes = read_exact(at, usize);
                if (!bytes) return std::unexpected(bytes.error());
                return std::vector<std::byte>(bytes->begin(), bytes->end());
            }
            // Section pages use a correction factor of 1 and the data block size, unlike the maps.
            // A compressed size of 0 passed the range check above but is refused here, so it costs
            // one page in failsafe mode and not the section.
            auto layout = ac21_page_layout(static_cast<std::uint64_t>(p.compressed_size), 1, kRsDataBlockSize);
            if (!layout) return std::unexpected(layout.error());
            const auto raw = read_up_to(at, layout->raw_size);
            if (auto r = check_ac21_parity(raw, layout->codeword_count, kRsDataBlockSize, name, at,
                                           fmt::format("AC1021 page {} of section '{}'", p.number, name));
                !r)
                return std::unexpected(r.error());
            return decode_ac21_page(raw, *layout, kRsDataBlockSize, static_cast<std::uint64_t>(p.compressed_size),
                                    usize);
        };
        auto data = prepare();
        if (!data) {
            if (!failsafe_) return std::unexpected(data.error());
            const auto& e = data.error();
            const std::string text = e.kind() == DxfError::Kind::Custom ? e.text() : e.to_string();
            ++skipped;
            notifications_.notify(kNotificationError, fmt::format("Failsafe: skipped corrupt page {} in section '{}': {}",
                                                                  p.number, name, text));
            report_section_diagnostic("section-page-skipped", name, std::nullopt,
                                      fmt::format("AC1021 page {} skipped while reading section '{}': {}", p.number,
                                                  name, text));
            // Zeros stand in for the lost page so that later pages keep their offsets. If the
            // second of three 0x7400-byte pages is skipped, 0x7400 to 0xE7FF is zero and the third
            // still starts at 0xE800.
            result.resize(std::min<std::uint64_t>(kept, result.size() + static_cast<std::uint64_t>(p.decompressed_size)));
            continue;
        }
        append(*data);
    }
    if (skipped > 0)
        notifications_.notify(kNotificationInfo, fmt::format("Failsafe: {} of {} pages skipped in section '{}'", skipped,
                                                             s->pages.size(), name));
    return result;
}

}  // namespace plotwerk::io::dwg
