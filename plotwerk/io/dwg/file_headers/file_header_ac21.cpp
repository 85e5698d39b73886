/*
 * Builds an AC1021 drawing container in an output cursor. Each section is cut into pages, which
 * are compressed where that helps, given Reed-Solomon parity and appended. Once all sections are
 * in, write_file appends two copies of the section map, two of the page map and one of the header
 * page, then goes back to fill the header page at 0x80 and the plain prefix at 0. One running id
 * counter and one page list link the steps: sections name their pages by id, and the page map
 * gives each id its size on disk.
 */
#include "plotwerk/io/dwg/file_headers/file_header_ac21.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "plotwerk/io/dwg/compressor_ac21.hpp"
#include "plotwerk/io/dwg/crc.hpp"
#include "plotwerk/io/dwg/reed_solomon.hpp"
#include "support/system.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

using Bytes = std::vector<std::byte>;

// A section name with its row: the encoding, the hash code and the page size, which may be absent.
struct NamedRow {
    std::string_view name;
    Ac21SectionRow row;
};

// The sections a file of this layout may carry.
constexpr NamedRow kSectionTable[] = {
    {"AcDb:Header", {4, 0x32B803D9u, 0x800}},
    {"AcDb:Classes", {4, 0x3F54045Fu, 0xF800}},
    {"AcDb:Handles", {4, 0x3F6E0450u, 0xF800}},
    {"AcDb:Preview", {1, 0x40AA0473u, 0x400}},
    {"AcDb:AppInfo", {1, 0x3FA0043Eu, 0x300}},
    {"AcDb:Template", {4, 0x4A1404CEu, 0x400}},
    {"AcDb:Security", {1, 0x4A0204EAu, 0xF800}},
    {"AcDb:AuxHeader", {4, 0x54F0050Au, 0x800}},
    {"AcDb:RevHistory", {4, 0x60A205B3u, 0x1000}},
    {"AcDb:VBAProject", {1, 0x586E0544u, std::nullopt}},
    {"AcDb:AcDbObjects", {4, 0x674C05A9u, 0xF800}},
    {"AcDb:SummaryInfo", {1, 0x717A060Fu, 0x80}},
    {"AcDb:FileDepList", {1, 0x6C4205CAu, 0x100}},
    {"AcDb:ObjFreeSpace", {4, 0x77E2061Fu, 0xF800}},
    // The data store of the modeler entities; readers find it by its name.
    {"AcDb:AcDsPrototype_1b", {4, 0x517207BDu, 0xF800}},
};

// The order of the sections in the section map.
constexpr std::string_view kSectionMapOrder[] = {
    "AcDb:Security",   "AcDb:FileDepList",  "AcDb:VBAProject", "AcDb:AppInfo", "AcDb:Preview",
    "AcDb:SummaryInfo", "AcDb:RevHistory",  "AcDb:AcDbObjects", "AcDb:AcDsPrototype_1b", "AcDb:ObjFreeSpace", "AcDb:Template",
    "AcDb:Handles",    "AcDb:Classes",      "AcDb:AuxHeader",  "AcDb:Header",
};

// The two constants below feed the checksums in the header page: this one starts the CRC over the
// key words, the next is mixed with the length for the CRC over the metadata. A changed value
// makes every header page fail a reader's check.
constexpr std::uint64_t kHeaderCrcStart = 0x1B7A5C3D9E2F4861ULL;
constexpr std::uint64_t kMetadataCrcBase = 0x0D6E9A43B1F27C85ULL;

// Works for any nonzero m, not just powers of two; multiples stay as they are. For v = 33 and m =
// 32: 64 / 32 * 32 = 64.
std::uint64_t round_up(std::uint64_t v, std::uint64_t m) { return (v + m - 1) / m * m; }

void put_u64(Bytes& out, std::uint64_t v) { put_le<std::uint64_t>(out, v); }

void write_zeros(OutputCursor& out, std::uint64_t n) {
    if (n) out.write(Bytes(static_cast<std::size_t>(n), std::byte{0}));
}

// Moves the cursor to the end of what is written, at least to the page base.
std::uint64_t to_page_end(OutputCursor& out) {
    // The end comes from the size of the bytes, not from the cursor, which an earlier seek may
    // have left elsewhere. Zeros up to the page base keep the front free for the prefix and the
    // header page, which are written last.
    const std::uint64_t end = out.bytes().size();
    out.seek(static_cast<std::size_t>(end));
    if (end < kAc21PageBase) write_zeros(out, kAc21PageBase - end);
    return out.position();
}

// A name that is not in the list ranks behind all that are, so a section added to kSectionTable
// alone lands at the end of the section map.
std::size_t map_rank(std::string_view name) {
    const auto* it = std::find(std::begin(kSectionMapOrder), std::end(kSectionMapOrder), name);
    return static_cast<std::size_t>(it - std::begin(kSectionMapOrder));
}

// The two 64-byte blocks of the check record, each of eight rotated words.
Bytes check_block(std::uint64_t base, std::uint64_t mix, std::uint64_t turn) {
    Bytes block;
    for (std::uint64_t i = 0; i < 8; ++i) {
        // Word i turns by its own six bits of the third argument, so the eight words use up its
        // low 48 bits. The factor i + 1 lets the mix reach the first word too.
        const int by = static_cast<int>((turn >> (i * 6)) & 63);
        put_u64(block, std::rotl(base ^ (mix * (i + 1)), by));
    }
    return block;
}

// What the metadata keeps of a system page (the section map's or the page
// map's): its sizes, its two CRCs and its correction factor.
void describe_page(const Ac21SystemPage& p, std::uint64_t& crc_compressed, std::uint64_t& size_compressed,
                   std::uint64_t& size_uncompressed, std::uint64_t& crc_uncompressed, std::uint64_t& correction) {
    crc_compressed = p.compressed_crc, crc_uncompressed = p.uncompressed_crc;
    size_compressed = p.compressed_size, size_uncompressed = p.uncompressed_size;
    correction = p.correction_factor;
}

}  // namespace

std::optional<Ac21SectionRow> ac21_section_info(std::string_view name) {
    for (const NamedRow& r : kSectionTable)
        if (r.name == name) return r.row;
    return std::nullopt;
}

// The words are filled at once, so the first draw already finds a valid index.
CrcRandomEncoder::CrcRandomEncoder(std::uint64_t seed) : state_(seed) { update_index(); }

void CrcRandomEncoder::update_index() {
    for (std::uint32_t& w : words_) {
        // A 64-bit linear congruential step that wraps on purpose. The upper half becomes the
        // output, since the low bits of such a generator repeat after short periods.
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        w = static_cast<std::uint32_t>(state_ >> 32);
    }
    index_ = 0;
}

std::uint32_t CrcRandomEncoder::next_u32() {
    if (index_ >= words_.size()) update_index();
    return words_[index_++];
}

std::uint64_t CrcRandomEncoder::next_u64() {
    // The low word is drawn in a statement of its own: within one expression the order of the two
    // draws would be unspecified, and the halves could swap between builds.
    const std::uint64_t lo = next_u32();
    return lo | (static_cast<std::uint64_t>(next_u32()) << 32);
}

void CrcRandomEncoder::fill_random(std::span<std::byte> out) {
    // Takes one word for every four bytes begun and drops what is left of the last: 6 bytes use up
    // two words, an empty span none. The length therefore decides which values later draws return.
    for (std::size_t i = 0; i < out.size(); i += 4) {
        const std::uint32_t w = next_u32();
        for (std::size_t k = 0; k < 4 && i + k < out.size(); ++k)
            out[i + k] = static_cast<std::byte>((w >> (8 * k)) & 0xFF);
    }
}

// Hides a 32-bit seed in 64 bits: the low half is the first draw, the high half the seed rotated
// by that draw's low five bits and XORed with the second draw. It uses two words whatever the
// seed; for seed 0 the result equals what next_u64 would have given.
std::uint64_t CrcRandomEncoder::encode_crc_seed(std::uint32_t seed) {
    const std::uint32_t a = next_u32();
    const std::uint32_t b = next_u32();
    const std::uint32_t high = std::rotl(seed, static_cast<int>(a & 31)) ^ b;
    return a | (static_cast<std::uint64_t>(high) << 32);
}

// Makes the start value of a page CRC depend on the page's length, so that a wrong length shows up
// as a wrong CRC. The arithmetic wraps modulo 2^64, and as the factor is odd, different lengths
// under one base never share a seed.
std::uint64_t ac21_page_crc_seed(std::uint64_t base, std::uint64_t length) {
    return (base + length) * 0x5851F42D4C957F2DULL + 0x14057B7EF767814FULL;
}

// Encoding 1 keeps the bytes plain with the parity behind them; any other value compresses and
// interleaves them. In both cases the checksum covers the original data, while the CRC covers the
// payload that compressed_size counts.
EncodedDataPage encode_data_page(std::span<const std::byte> data, std::int64_t encoding, std::uint32_t options) {
    EncodedDataPage page;
    page.data_size = data.size();
    page.checksum = dwg_ac21_page_checksum(0, data);
    if (encoding == 1) {
        // The data stays readable in place: its bytes (zero-padded to 8),
        // then each codeword's four parity bytes.
        const std::size_t s = round_up(data.size(), 8);
        // With four parity bytes in 255, a codeword carries 251 data bytes. For 1000 bytes s is
        // 1000 and count is 1250 / 251 = 4, so the page stores 1000 + 4 * 4 = 1016 bytes.
        const std::size_t count = (s + kRsDataBlockSize - 1) / kRsDataBlockSize;
        Bytes buffer(count * kRsDataBlockSize, std::byte{0});
        std::copy(data.begin(), data.end(), buffer.begin());
        CrcRandomEncoder filler;
        // Fills the rest of the last codeword. The parity covers this filler but it is not stored,
        // so it has to come from a freshly constructed generator, whose output can be repeated.
        filler.fill_random(std::span(buffer).subspan(s));
        Bytes coded(count * 255);
        reed_solomon_encode(buffer, coded, count, kRsDataBlockSize, kRsDataPolynomial);
        page.stored.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(s));
        // The encoder's output is interleaved: byte m of codeword b lies at b + m * count. The
        // loops gather the parity of one codeword after another.
        for (std::size_t b = 0; b < count; ++b)
            for (std::size_t m = 0; m < 255 - kRsDataBlockSize; ++m)
                page.stored.push_back(coded[b + (kRsDataBlockSize + m) * count]);
        page.compressed_size = data.size();
        page.crc = dwg_ac21_check_data_mirrored_crc64(ac21_page_crc_seed(0, data.size()), data);
        return page;
    }
    Bytes compressed = compress_ac21(data);
    // Bit 0 of the options turns compression off. A result that is not strictly smaller is dropped
    // as well, and compressed_size then equals data_size.
    const bool packed = compressed.size() < data.size() && (options & 1u) == 0;
    const std::span<const std::byte> payload = packed ? std::span<const std::byte>(compressed) : data;
    page.compressed_size = payload.size();
    // The count comes from the size rounded up to 8, which can cost a codeword: 1002 bytes would
    // fit into 4 of 251, but rounded to 1008 they take 5, or 1275 stored bytes.
    const std::size_t count = (round_up(payload.size(), 8) + kRsDataBlockSize - 1) / kRsDataBlockSize;
    page.stored.resize(count * 255);
    reed_solomon_encode(payload, page.stored, count, kRsDataBlockSize, kRsDataPolynomial);
    page.crc = dwg_ac21_check_data_mirrored_crc64(ac21_page_crc_seed(0, payload.size()), payload);
    return page;
}

DwgFileHeaderWriterAC21::DwgFileHeaderWriterAC21(std::uint16_t code_page, std::uint32_t options)
    : code_page_(code_page), options_(options) {}

// Appends the section's pages and records both the pages and the section. An unknown name fails
// before anything is written. Call it for all sections before write_file, which builds the maps
// from these records.
DxfResult<void> DwgFileHeaderWriterAC21::add_section(OutputCursor& out, std::string_view name,
                                                     std::span<const std::byte> data) {
    const bool perf = std::getenv("PERF") != nullptr;
    support::system::Stopwatch watch;
    const auto row = ac21_section_info(name);
    if (!row) return std::unexpected(DxfError::invalid_format(fmt::format("Unknown AC21 section: {}", name)));
    AC21SectionInfo s;
    s.name = std::string(name);
    s.encoding = row->encoding;
    // The fallback serves rows without a page size of their own, such as AcDb:VBAProject.
    s.page_size = row->page_size.value_or(0xF800);
    s.data_size = data.size();
    s.hash_code = row->hash_code;
    // The preview is one page.
    if (name == "AcDb:Preview") s.page_size = std::max<std::uint64_t>(s.page_size, round_up(data.size(), 32));
    // 100000 bytes at a page size of 0xF800 give pages of 63488 and 36512 bytes. Empty data gives
    // no page, yet the section is still recorded. A preview of 1500 bytes had its page size raised
    // from 1024 to 1504 above, so it stays whole.
    for (std::uint64_t offset = 0; offset < data.size(); offset += s.page_size) {
        const auto piece = data.subspan(static_cast<std::size_t>(offset),
                                        static_cast<std::size_t>(std::min<std::uint64_t>(s.page_size, data.size() - offset)));
        const EncodedDataPage page = encode_data_page(piece, s.encoding, options_);
        AC21PageRecord rec;
        rec.id = next_page_id_++;
        rec.address = to_page_end(out);
        // The page map lists this padded size and no address, so a reader has to add up the sizes
        // before a page to find it. Pages must therefore lie back to back in the order of pages_,
        // with the fill counted in.
        rec.padded_size = round_up(page.stored.size(), 32);
        out.write(page.stored);
        write_zeros(out, rec.padded_size - page.stored.size());
        pages_.push_back(rec);
        // The second value is the section's nominal page size even for a short last page; the real
        // length follows as data_size. The casts to signed keep the bits of the checksum and the
        // CRC.
        s.pages.push_back({static_cast<std::int64_t>(offset), static_cast<std::int64_t>(s.page_size), rec.id,
                           static_cast<std::int64_t>(page.data_size), static_cast<std::int64_t>(page.compressed_size),
                           static_cast<std::int64_t>(page.checksum), static_cast<std::int64_t>(page.crc)});
    }
    // Both values are read before s is moved from, as the timing line below still needs them.
    const std::size_t page_total = s.pages.size();
    const std::int64_t encoding = s.encoding;
    sections_.push_back(std::move(s));
    if (perf)
        fmt::print(stderr, "[perf] dwg-write-section name={} format=ac21 time={:.1f}ms bytes={} pages={} encoding={}\n",
                   name, watch.elapsed_ms(), data.size(), page_total, encoding);
    return {};
}

// Sorts pointers, so sections_ keeps the order in which the sections were added. An entry is eight
// 64-bit words, the name, then seven words per page: AcDb:Header with one page takes 64 + 24 + 56
// = 144 bytes.
std::vector<std::byte> DwgFileHeaderWriterAC21::build_section_map() const {
    std::vector<const AC21SectionInfo*> order;
    for (const auto& s : sections_) order.push_back(&s);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto* a, const auto* b) { return map_rank(a->name) < map_rank(b->name); });
    Bytes map;
    for (const AC21SectionInfo* s : order) {
        const std::string name16 = support::text::to_utf16le(s->name);
        // Counted in bytes with the two-byte terminator: the 11 characters of AcDb:Header give 22
        // + 2 = 24. An empty name has length 0 and then no terminator either.
        const std::uint64_t name_length = s->name.empty() ? 0 : name16.size() + 2;
        for (std::uint64_t v : {s->data_size, s->page_size, static_cast<std::uint64_t>(s->encryption),
                                std::uint64_t{s->hash_code}, name_length, std::uint64_t{0},
                                static_cast<std::uint64_t>(s->encoding), std::uint64_t{s->pages.size()}})
            put_u64(map, v);
        if (name_length) {
            for (char c : name16) map.push_back(static_cast<std::byte>(c));
            map.insert(map.end(), 2, std::byte{0});
        }
        for (const auto& p : s->pages)
            for (std::int64_t v : {p.offset, p.page_size, p.page_id, p.data_size, p.compressed_size, p.checksum, p.crc})
                put_le<std::int64_t>(map, v);
    }
    return map;
}

// Lists size and id of each page in file order, then the two copies of the page map itself, which
// are not in pages_. Their size has to be passed in because the map is built before it can be
// encoded. With the closing pair of zeros it takes 16 * (pages + 3) bytes.
std::vector<std::byte> DwgFileHeaderWriterAC21::build_page_map_ordered(std::int64_t page_map_id, std::int64_t copy_id,
                                                                       std::uint64_t reserved) const {
    Bytes map;
    for (const auto& p : pages_) {
        put_u64(map, p.padded_size);
        put_le<std::int64_t>(map, p.id);
    }
    for (std::int64_t id : {page_map_id, copy_id}) {
        put_u64(map, reserved);
        put_le<std::int64_t>(map, id);
    }
    put_u64(map, 0);
    put_u64(map, 0);
    return map;
}

std::uint64_t DwgFileHeaderWriterAC21::system_page_reserve(std::uint64_t n) {
    // As 2 * n is even, adding 14 is enough to round it up to 16, which makes room for two copies
    // of the payload padded to 8: n = 9 gives 32. Whole codewords of 255 bytes then hold that.
    const std::uint64_t r = (((2 * n + 14) & ~std::uint64_t{15}) + kRsSystemBlockSize - 1) / kRsSystemBlockSize * 255;
    return round_up(std::max<std::uint64_t>(r, 1024), 32);
}

// Works from the record count alone, since the map must state its own size before it exists. The
// count leaves out the map's own two pages; 26 records make a map of 16 * 29 = 464 bytes.
std::uint64_t DwgFileHeaderWriterAC21::page_map_reserve(std::uint64_t records) {
    if (records <= 26) return 1024;
    return round_up((32 * records + 334) / kRsSystemBlockSize * 255, 32);
}

// Compresses the payload if that makes it smaller, repeats it as often as the reserved room allows
// and adds parity. Both CRCs start from crc_seed_base_, so that must be set beforehand.
Ac21SystemPage DwgFileHeaderWriterAC21::encode_system_page(std::span<const std::byte> payload,
                                                           std::uint64_t reserved) const {
    Ac21SystemPage page;
    page.uncompressed_size = payload.size();
    page.uncompressed_crc =
        dwg_ac21_check_data_mirrored_crc64(ac21_page_crc_seed(crc_seed_base_, payload.size()), payload);
    const Bytes compressed = compress_ac21(payload);
    const std::span<const std::byte> kept =
        compressed.size() < payload.size() ? std::span<const std::byte>(compressed) : payload;
    page.compressed_size = kept.size();
    page.compressed_crc = dwg_ac21_check_data_mirrored_crc64(ac21_page_crc_seed(crc_seed_base_, kept.size()), kept);
    const std::uint64_t a = round_up(kept.size(), 8);
    // Counts how many copies, each padded to 8, fit the whole codewords of the reserve; 1024 bytes
    // hold 4 of them. There are at least two copies, except that an empty payload gets the factor
    // 1, which also avoids dividing by zero.
    page.correction_factor = a == 0 ? 1 : std::max<std::uint64_t>(2, reserved / 255 * kRsSystemBlockSize / a);
    // Copies of the page side by side, so a damaged copy has a spare.
    const std::size_t count = static_cast<std::size_t>((page.correction_factor * a + kRsSystemBlockSize - 1) /
                                                       kRsSystemBlockSize);
    Bytes buffer(count * kRsSystemBlockSize, std::byte{0});
    // Each copy starts at a multiple of a; the gap after a payload that is no multiple of 8 stays
    // zero.
    for (std::uint64_t j = 0; j < page.correction_factor && a != 0; ++j)
        std::copy(kept.begin(), kept.end(), buffer.begin() + static_cast<std::ptrdiff_t>(j * a));
    page.coded.resize(count * 255);
    reed_solomon_encode(buffer, page.coded, count, kRsSystemBlockSize, kRsSystemPolynomial);
    return page;
}

// Leaves the id counter and pages_ alone: the caller chooses id and address. This suits the page
// map, which lists itself.
Ac21SystemPage DwgFileHeaderWriterAC21::write_system_page_at(OutputCursor& out, std::span<const std::byte> payload,
                                                             std::uint64_t address, std::int64_t id,
                                                             std::uint64_t reserved) const {
    Ac21SystemPage page = encode_system_page(payload, reserved);
    page.id = id;
    page.address = address;
    out.seek(static_cast<std::size_t>(address));
    out.write(page.coded);
    // Zeros fill the page up to its reserve, so the next page starts where the sizes in the page
    // map say.
    const std::uint64_t span = std::max<std::uint64_t>(reserved, round_up(page.coded.size(), 32));
    write_zeros(out, span - page.coded.size());
    return page;
}

// Appends a page under the next free id and records the room it really took, measured from the
// cursor. Calling it twice with one payload gives two copies with separate ids.
Ac21SystemPage DwgFileHeaderWriterAC21::write_system_page(OutputCursor& out, std::span<const std::byte> payload) {
    const std::int64_t id = next_page_id_++;
    const std::uint64_t reserved = system_page_reserve(payload.size());
    const std::uint64_t address = to_page_end(out);
    Ac21SystemPage page = write_system_page_at(out, payload, address, id, reserved);
    pages_.push_back({id, out.position() - address, address});
    return page;
}

// Lays out the 1024 bytes of the header page: 765 of coded metadata, 219 of random filler and the
// 40 check bytes. It draws from the caller's generator, so its place among the other draws affects
// the bytes.
std::vector<std::byte> DwgFileHeaderWriterAC21::build_file_header_page(const Dwg21CompressedMetadata& metadata,
                                                                       CrcRandomEncoder& generator,
                                                                       std::span<const std::byte, 40> check) {
    const auto meta = metadata.to_bytes();
    const Bytes compressed = compress_ac21(meta);
    const bool packed = compressed.size() < meta.size();
    const std::span<const std::byte> kept = packed ? std::span<const std::byte>(compressed) : std::span<const std::byte>(meta);

    const std::uint64_t key = generator.next_u64();
    Bytes keyed;
    put_u64(keyed, key);
    // The CRC covers the key and the key with its halves swapped, but only the key itself goes
    // into the block; a reader rebuilds the second word.
    put_u64(keyed, std::rotl(key, 32));
    Bytes block;
    put_u64(block, dwg_ac21_check_data_normal_crc64(kHeaderCrcStart, keyed));
    put_u64(block, key);
    put_u64(block, dwg_ac21_check_data_normal_crc64(ac21_page_crc_seed(kMetadataCrcBase, kept.size()), kept));
    // The sign tells the two forms apart: positive is the compressed size, negative the size of
    // metadata kept as it is.
    const std::int32_t length = packed ? static_cast<std::int32_t>(kept.size()) : -static_cast<std::int32_t>(meta.size());
    put_le<std::int32_t>(block, length);
    put_le<std::uint32_t>(block, 0);
    block.insert(block.end(), kept.begin(), kept.end());
    // Remembered before the resize so that the random fill touches only the 0 to 7 bytes added.
    const std::size_t unpadded = block.size();
    block.resize(round_up(unpadded, 8));
    generator.fill_random(std::span(block).subspan(unpadded));

    constexpr std::size_t kCoded = 3 * kRsSystemBlockSize;
    Bytes data(kCoded, std::byte{0});
    // Only whole copies of the block are placed, and random bytes fill the remainder. The block
    // must not be longer than kCoded, or there would be no copy at all.
    const std::size_t copies = kCoded / block.size();
    for (std::size_t i = 0; i < copies; ++i)
        std::copy(block.begin(), block.end(), data.begin() + static_cast<std::ptrdiff_t>(i * block.size()));
    generator.fill_random(std::span(data).subspan(copies * block.size()));

    Bytes page(1024, std::byte{0});
    reed_solomon_encode(data, std::span(page).first(765), 3, kRsSystemBlockSize, kRsSystemPolynomial);
    generator.fill_random(std::span(page).subspan(765, 219));
    // The check bytes stay outside the Reed-Solomon coding and end the page: 984 + 40 = 1024.
    std::copy(check.begin(), check.end(), page.begin() + 984);
    return page;
}

DxfResult<void> DwgFileHeaderWriterAC21::write_file(OutputCursor& out) {
    // Comes first because the CRCs of all system pages start from this base, and the metadata
    // records it below.
    crc_seed_base_ = 0;
    to_page_end(out);
    const Bytes section_map = build_section_map();
    // Both copies hold the same payload, so the metadata describes the first and merely adds the
    // id of the second. It stores no address for them; they are found by id through the page map.
    const Ac21SystemPage s1 = write_system_page(out, section_map);
    const Ac21SystemPage s2 = write_system_page(out, section_map);

    // Sets aside two ids for the copies of the page map without adding them to pages_;
    // build_page_map_ordered appends them itself.
    const std::int64_t g = next_page_id_;
    next_page_id_ += 2;
    // Taken after the section map pages were recorded, so it includes them. With 20 data pages c
    // is 22, h is 1024 and pages_amount becomes 24.
    const std::uint64_t c = pages_.size();
    const std::uint64_t h = page_map_reserve(c);
    const Bytes page_map = build_page_map_ordered(g, g + 1, h);
    const Ac21SystemPage p1 = write_system_page_at(out, page_map, out.bytes().size(), g, h);
    const Ac21SystemPage p2 = write_system_page_at(out, page_map, out.bytes().size(), g + 1, h);
    const std::uint64_t header_copy = out.bytes().size();

    Dwg21CompressedMetadata m;
    m.header_size = 0x70;
    // The two page map copies share payload and reserve, so the values of one hold for both.
    describe_page(p2, m.pages_map_crc_compressed, m.pages_map_size_compressed, m.pages_map_size_uncompressed,
                  m.pages_map_crc_uncompressed, m.pages_map_correction_factor);
    // Offsets in the metadata count from the page base, not from the start of the file.
    m.pages_map2_offset = p2.address - kAc21PageBase;
    m.pages_map2_id = static_cast<std::uint64_t>(g + 1);
    m.pages_map_offset = p1.address - kAc21PageBase;
    m.pages_map_id = static_cast<std::uint64_t>(g);
    m.pages_amount = c + 2;
    m.pages_max_id = static_cast<std::uint64_t>(g + 1);
    m.sections_amount = sections_.size() + 1;
    describe_page(s1, m.sections_map_crc_compressed, m.sections_map_size_compressed,
                  m.sections_map_size_uncompressed, m.sections_map_crc_uncompressed,
                  m.sections_map_correction_factor);
    m.sections_map2_id = static_cast<std::uint64_t>(s2.id);
    m.sections_map_id = static_cast<std::uint64_t>(s1.id);
    m.crc_seed = crc_seed_base_;
    m.random_seed = 0;

    // The first pass fixes where the copy at the end goes; the second, with
    // the file size and that address known, writes both copies for good.
    const auto base = static_cast<std::uint32_t>(crc_seed_base_);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            m.file_size = header_copy + 1024;
            m.header2_offset = header_copy - kAc21PageBase;
        }
        // A new generator in each pass repeats the same draws, so the seeds and check bytes come
        // out alike and only the file size, the copy's offset and what depends on them change.
        // Reordering the draws below changes the values that follow.
        CrcRandomEncoder generator;
        m.sections_map_crc_seed = generator.encode_crc_seed(base);
        m.pages_map_crc_seed = generator.encode_crc_seed(base);
        const std::uint64_t p = generator.next_u64();
        const std::uint64_t q = generator.next_u64();
        const std::uint64_t check_seed = generator.encode_crc_seed(base);
        m.crc_seed_encoded = generator.encode_crc_seed(base);
        // The CRC covers the metadata including this very field, so it is zeroed first; otherwise
        // the second pass would take in the result of the first.
        m.header_crc64 = 0;
        m.header_crc64 = dwg_ac21_header_crc64(m.to_bytes());

        const std::uint64_t first = dwg_ac21_check_data_normal_crc64(q, check_block(p, q, q));
        // Builds on the first check value, so the two cannot be computed in the other order. Both
        // p and q are stored beside them, which lets a reader repeat the calculation.
        const std::uint64_t second = dwg_ac21_check_data_mirrored_crc64(p, check_block(q ^ first, p, p ^ first));
        Bytes check;
        for (std::uint64_t v : {first, second, p, q, check_seed}) put_u64(check, v);
        const Bytes page = build_file_header_page(m, generator, std::span<const std::byte, 40>(check.data(), 40));
        // The page follows the 0x80 bytes of the prefix directly. The second pass overwrites the
        // same two places, so the file keeps the length given in file_size.
        out.seek(0x80);
        out.write(page);
        out.seek(static_cast<std::size_t>(header_copy));
        out.write(page);
    }
    metadata_ = m;
    write_metadata(out);
    // Writing the prefix left the cursor near the front; it is put back at the end for the caller.
    out.seek(out.bytes().size());
    return {};
}

// Gives the absolute file address of the section's first page, cut to the 32 bits the prefix has
// room for. A section that is absent or has no pages gives 0.
std::uint64_t DwgFileHeaderWriterAC21::first_page_address(std::string_view name) const {
    for (const auto& s : sections_) {
        if (s.name != name || s.pages.empty()) continue;
        for (const auto& p : pages_)
            if (p.id == s.pages.front().page_id) return p.address & 0xFFFFFFFFu;
    }
    return 0;
}

// Fills exactly the bytes before the header page at 0x80. It needs the final page addresses, so it
// runs after the sections are written.
void DwgFileHeaderWriterAC21::write_metadata(OutputCursor& out) const {
    Bytes prefix(0x80, std::byte{0});
    const std::string_view version = "AC1021";
    for (std::size_t i = 0; i < version.size(); ++i) prefix[i] = static_cast<std::byte>(version[i]);
    auto set32 = [&](std::size_t at, std::uint64_t v) {
        // Stores the low 32 bits byte by byte, lowest first, since offsets such as 0x0D are not
        // aligned.
        for (std::size_t i = 0; i < 4; ++i) prefix[at + i] = static_cast<std::byte>((v >> (8 * i)) & 0xFF);
    };
    prefix[0x0B] = std::byte{0x19};
    prefix[0x0C] = std::byte{3};
    set32(0x0D, first_page_address("AcDb:Preview"));
    prefix[0x11] = std::byte{0x1B};
    prefix[0x12] = std::byte{0x19};
    prefix[0x13] = static_cast<std::byte>(code_page_ & 0xFF);
    // The code page is stored low byte first: 1252, or 0x04E4, becomes E4 04.
    prefix[0x14] = static_cast<std::byte>(code_page_ >> 8);
    set32(0x20, first_page_address("AcDb:SummaryInfo"));
    set32(0x24, first_page_address("AcDb:VBAProject"));
    set32(0x28, 0x80);
    set32(0x2C, first_page_address("AcDb:AppInfo"));
    out.seek(0);
    out.write(prefix);
}

}  // namespace plotwerk::io::dwg
