// The R13-R2000 and R2004-style containers over files built in the test.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "plotwerk/io/dwg/checksum.hpp"
#include "plotwerk/io/dwg/compressor_pool.hpp"
#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/crc.hpp"
#include "plotwerk/io/dwg/file_headers/file_header_ac18.hpp"
#include "plotwerk/io/dwg/size_limits.hpp"
#include "support/byte_cursor.hpp"

namespace plotwerk::io::dwg {
namespace {

using Bytes = std::vector<std::byte>;

// Takes the bytes by value and moves them, so a caller may hand over a temporary or keep its copy.
// Readers hold the result as const and can share it, as the strict and failsafe pairs below do.
std::shared_ptr<const Bytes> share(Bytes b) { return std::make_shared<const Bytes>(std::move(b)); }

// Bytes from 0 to 6 from a seeded generator: the same seed and size give the same data on every
// run. So few distinct values leave repeats for the compressor to find.
Bytes pattern(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes v(n);
    for (auto& b : v) b = static_cast<std::byte>(rng() % 7);
    return v;
}

// Counts instead of just finding, so that a test can require a message to appear exactly once.
std::size_t count_notes(DwgContainerReader& r, std::string_view prefix) {
    std::size_t n = 0;
    for (const auto& note : r.notifications().notifications()) n += note.message.starts_with(prefix);
    return n;
}

// One section as handed to the writer. The page size is the most plain bytes a page takes, so it
// decides how many pages the data is split into.
struct Section {
    std::string name;
    Bytes data;
    bool compressed;
    std::size_t page_size;
};

// Writes the sections in the order given, then closes the file. The first 0x100 bytes are reserved
// up front so that the pages start behind the file header, which can be completed only when the
// pages are placed. The writer is copied to keep after write_file, so its descriptors and pages
// describe the finished file.
Bytes write_ac18(const std::vector<Section>& sections, DwgFileHeaderWriterAC18* keep = nullptr) {
    DwgFileHeaderWriterAC18 w("AC1032", 30, 0);
    OutputCursor out;
    out.write(Bytes(0x100));
    for (const auto& s : sections) EXPECT_TRUE(w.add_section(out, s.name, s.data, s.compressed, s.page_size));
    EXPECT_TRUE(w.write_file(out));
    if (keep) *keep = w;
    return out.take();
}

TEST(DwgAc18Container, WrittenFileReadsBack) {
    // Two full pages and ten bytes, so a third page is needed for the tail.
    Bytes tail_nonzero = pattern(0x7400 * 2 + 10, 1);
    Bytes tail_zero = tail_nonzero;
    std::fill(tail_zero.end() - 10, tail_zero.end(), std::byte{0});
    // With this byte the run of zeros reaches back over the page border. The second page must
    // still be kept whole, as just its last byte is zero.
    tail_zero[0x7400 * 2 - 1] = std::byte{0};
    const std::vector<Section> sections = {
        {"AcDb:Header", pattern(5000, 2), true, 0x7400},
        {"AcDb:Preview", pattern(64, 3), false, 64},
        {"AcDb:AppInfo", pattern(300, 4), false, 0x80},
        {"AcDb:FileDepList", {}, false, 0x80},
        {"AcDb:AcDbObjects", tail_nonzero, true, 0x7400},
        {"AcDb:Handles", tail_zero, true, 0x7400},
    };
    DwgFileHeaderWriterAC18 w("AC1032", 30, 0);
    // The writer above serves as a place to copy into; the file comes from the one made inside
    // write_ac18.
    const Bytes file = write_ac18(sections, &w);
    EXPECT_EQ(support::as_chars(std::span(file).first(6)), "AC1032");

    const auto& d = w.descriptors();
    ASSERT_EQ(d.size(), sections.size());
    EXPECT_EQ(d[2].pages.size(), 3u);  // 300 bytes in pages of 0x80
    // The last page holds 300 - 256 = 44 bytes, yet takes the full 0x80 in the file, plus the
    // 32-byte page header.
    for (const auto& p : d[2].pages) EXPECT_EQ(p.size_on_disk, 0x80u + 32);
    // An empty section keeps its descriptor but has no page, and must still read back as empty
    // below.
    EXPECT_EQ(d[3].pages.size(), 0u);
    EXPECT_EQ(d[4].pages.size(), 3u);
    // The third page would hold ten zeros and is not stored. The section's size stays 59402, from
    // which the reader can put the zeros back.
    EXPECT_EQ(d[5].pages.size(), 2u);
    EXPECT_EQ(d[5].size, 0x7400u * 2 + 10);
    for (const auto& p : w.pages()) {
        EXPECT_EQ(p.file_position % 32, 0u);
        EXPECT_EQ(p.size_on_disk % 32, 0u);
    }
    // The field at 0x0D points to the preview's data, 0x20 bytes past the start of its page, where
    // the page header ends.
    EXPECT_EQ(support::read_le_at<std::uint32_t>(file, 0x0D).value(), d[1].pages[0].file_position + 0x20);

    DwgContainerReader reader(share(file), false);
    auto info = reader.read_file_header();
    ASSERT_TRUE(info) << info.error().to_string();
    EXPECT_EQ(info->version, DwgVersion::AC24);
    EXPECT_EQ(info->sections.size(), sections.size());
    for (const auto& s : sections) {
        auto bytes = reader.get_section_buffer(s.name, *info);
        ASSERT_TRUE(bytes) << s.name << ": " << bytes.error().to_string();
        EXPECT_EQ(*bytes, s.data) << s.name;
    }
    auto missing = reader.get_section_buffer("AcDb:Missing", *info);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "Section 'AcDb:Missing' not found in AC18 file");
}

// A section of many pages is compressed by several workers in batches: each
// page on disk is what one compressor makes of that page alone, whichever
// worker took it, and the section reads back.
TEST(DwgAc18Container, LargeSectionPagesAreThoseOfOneCompressor) {
    constexpr std::size_t kPage = 0x7400;
    const Bytes data = pattern(kPage * 100 + 123, 6);
    DwgFileHeaderWriterAC18 w("AC1032", 30, 0);
    const Bytes file = write_ac18({{"AcDb:AcDbObjects", data, true, kPage}}, &w);
    const auto& pages = w.descriptors().at(0).pages;
    // The 123 bytes beyond the hundredth page make one more.
    ASSERT_EQ(pages.size(), 101u);
    DwgLZ77AC18Compressor alone;
    // The table is reused for all pages, as a worker would reuse its own, so the output must not
    // depend on what an earlier page left in it.
    DwgLZ77AC18Compressor::Table table{};
    for (const auto& p : pages) {
        // Starts as zeros, so the last page is 123 bytes of data padded to the full page size. The
        // writer compresses that padding as well, which is why the whole kPage is passed below.
        Bytes page(kPage);
        const std::size_t n = std::min(kPage, data.size() - p.start_offset);
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(p.start_offset), n, page.begin());
        // Skips the 32-byte page header to reach the compressed bytes.
        const auto at = file.begin() + static_cast<std::ptrdiff_t>(p.file_position + 32);
        EXPECT_EQ(Bytes(at, at + static_cast<std::ptrdiff_t>(p.compressed_size)), alone.compress(table, page, 0, kPage))
            << "page at " << p.start_offset;
    }
    DwgContainerReader reader(share(file), false);
    auto info = reader.read_file_header();
    ASSERT_TRUE(info) << info.error().to_string();
    auto bytes = reader.get_section_buffer("AcDb:AcDbObjects", *info);
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    EXPECT_EQ(*bytes, data);
}

// The objects section's pages may be compressed while it is made, handed
// over in pieces as they fill, on any number of helpers: the file is the
// one a single compressor makes of the finished section.
TEST(DwgAc18Container, PagesCompressedWhileMadeAreThoseOfTheFinishedSection) {
    // Builds the expected file from the finished data with write_ac18, then feeds the same data
    // piece by piece through the pool and compares the two files byte for byte.
    constexpr std::size_t kPage = 0x7400;
    struct Case {
        const char* what;
        std::size_t size;
        bool zero_tail;
    };
    const Case cases[] = {
        {"many pages and a tail", kPage * 40 + 123, false},
        {"whole pages", kPage * 20, false},
        {"a tail of zeros", kPage * 10 + 50, true},
        {"less than a page", 900, false},
    };
    for (const Case& c : cases) {
        Bytes data = pattern(c.size, 7);
        // The size is ten pages and 50 bytes, so the zeros fill the whole tail page. The pool's
        // road must treat such a page as the plain writer does, or the files differ.
        if (c.zero_tail) std::fill(data.end() - 50, data.end(), std::byte{0});
        const Bytes expected = write_ac18({{"AcDb:AcDbObjects", data, true, kPage}});
        // With 0 the pool has no helpers at all, and with 3 pages may finish out of order. Neither
        // may show in the file.
        for (const unsigned helpers : {0u, 3u}) {
            SCOPED_TRACE(std::string(c.what) + ", helpers " + std::to_string(helpers));
            PageCompressorPool pool(kPage, helpers);
            // Pieces of uneven sizes, as records come, added to the end
            // not handed over yet.
            Bytes tail;
            for (std::size_t made = 0; made < data.size();) {
                const std::size_t from = made;
                // The step depends on the old value of made: it runs 0, 1000, 3000, 7000, 15000,
                // 22000 and so on. Steps stay between 1000 and 9999 bytes, below a page, so page
                // borders fall inside pieces.
                made = std::min(data.size(), made + 1000 + made % 9000);
                tail.insert(tail.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
                            data.begin() + static_cast<std::ptrdiff_t>(made));
                // Takes what it can use off the front of tail and leaves the rest for the next
                // round.
                pool.take_pages(tail);
                // Each byte made so far is either handed over or still in tail, so none is lost or
                // taken twice.
                ASSERT_EQ(pool.handed_over() + tail.size(), made);
            }
            DwgFileHeaderWriterAC18 w("AC1032", 30, 0);
            OutputCursor out;
            out.write(Bytes(0x100));
            // finish takes the remaining bytes and gives back the compressed pages. The section's
            // plain size is passed separately, since the writer does not see the data itself here.
            w.add_compressed_section(out, "AcDb:AcDbObjects", data.size(), kPage, pool.finish(std::move(tail)));
            ASSERT_TRUE(w.write_file(out));
            EXPECT_EQ(out.take(), expected);
        }
    }
}

// Damages one page out of three and checks that strict mode refuses the section, while failsafe
// mode gives up that page alone.
TEST(DwgAc18Container, DamagedPageStrictAndFailsafe) {
    const Bytes data = pattern(0x80 * 3, 5);
    DwgFileHeaderWriterAC18 w("AC1018", 30, 0);
    Bytes file = write_ac18({{"AcDb:AppInfo", data, false, 0x80}}, &w);
    // Give the middle page an impossible compressed size (stored masked).
    const std::size_t at = w.pages()[1].file_position;
    std::array<std::byte, 32> h{};
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), 32, h.begin());
    // The header has to be unmasked before a field can be set. Masking is its own inverse, so the
    // same call with the same address puts the mask back afterwards.
    checksum::apply_mask(h, 32, at);
    // Bytes 8 to 11 are the compressed size, which becomes 0.
    h[8] = h[9] = h[10] = h[11] = std::byte{0};
    checksum::apply_mask(h, 32, at);
    std::copy(h.begin(), h.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    const auto shared = share(file);

    DwgContainerReader strict(shared, false);
    auto info = strict.read_file_header();
    ASSERT_TRUE(info);
    auto failed = strict.get_section_buffer("AcDb:AppInfo", *info);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "invalid compressed size 0");

    DwgContainerReader lenient(shared, true);
    info = lenient.read_file_header();
    ASSERT_TRUE(info);
    auto bytes = lenient.get_section_buffer("AcDb:AppInfo", *info);
    ASSERT_TRUE(bytes);
    Bytes expect = data;
    // The middle page covers 0x80 up to 0xFF. It reads as zeros, and the pages on either side keep
    // their place and content.
    std::fill(expect.begin() + 0x80, expect.begin() + 0x100, std::byte{0});
    EXPECT_EQ(*bytes, expect);
    // Pages are numbered from 1 in the message, so index 1 of the writer's list is page 2.
    EXPECT_EQ(count_notes(lenient, "Failsafe: skipped corrupt AC18 page 2 in section 'AcDb:AppInfo'"), 1u);
    EXPECT_EQ(count_notes(lenient, "Failsafe: 1 of 3 pages skipped in AC18 section 'AcDb:AppInfo'"), 1u);
    ASSERT_EQ(lenient.diagnostics().size(), 1u);
    const auto& diag = lenient.diagnostics()[0];
    EXPECT_EQ(diag.code, "section-page-skipped");
    EXPECT_EQ(diag.section, "AcDb:AppInfo");
    // The diagnostic points at the page's header in the file, not at an offset within the section.
    EXPECT_EQ(diag.offset, at);
    EXPECT_EQ(diag.offset_unit, "file-byte");
}

TEST(DwgAc18Container, RefusesBadInnerHeader) {
    Bytes file = write_ac18({{"AcDb:Header", pattern(100, 6), true, 0x7400}});
    // The inner header starts at 0x80 and is stored under an XOR mask, so flipping this byte also
    // flips the first letter of its identifier once unmasked.
    file[0x80] ^= std::byte{0xFF};
    DwgContainerReader reader(share(file), false);
    auto info = reader.read_file_header();
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error().kind(), DxfError::Kind::InvalidFormat);
    EXPECT_EQ(info.error().text(), "Invalid AC18 inner file header identifier");
}

TEST(DwgAc18Container, EveryTruncationFailsCleanly) {
    const Bytes file = write_ac18({{"AcDb:Header", pattern(3000, 7), true, 0x7400},
                                   {"AcDb:AppInfo", pattern(200, 8), false, 0x80}});
    // Runs each seventh length in both modes. Results are dropped, so this checks for crashes and
    // exceptions, not for particular errors.
    for (std::size_t n = 0; n < file.size(); n += 7) {
        for (bool failsafe : {false, true}) {
            DwgContainerReader reader(share(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n))),
                                      failsafe);
            auto info = reader.read_file_header();
            if (!info) continue;
            for (const auto& s : info->sections) (void)reader.get_section_buffer(s.name, *info);
        }
    }
}

// ---- Version and R13-R2000 ----

// Writes the header's CRC after its n locator records, as a file holds it.
void seal_ac15(Bytes& b, std::int32_t n) {
    // The records start at 0x19 and take nine bytes each, so the CRC of a header with six records
    // lies at 25 + 54 = 79. It covers all bytes before it, so sealing must follow the last change
    // to the header.
    const std::size_t at = 0x19 + 9 * static_cast<std::size_t>(n);
    // A buffer with no room for the two CRC bytes is left as it is.
    if (b.size() < at + 2) return;
    const std::uint16_t crc = dwg_crc16(kDwgCrc16Seed, std::span<const std::byte>(b).first(at));
    b[at] = static_cast<std::byte>(crc & 0xFF);
    b[at + 1] = static_cast<std::byte>(crc >> 8);
}

// Builds a file of zeros with a version, a record count and the records, each holding an id, an
// offset and a size. total must leave room for the records and is also the file length the reader
// checks sections against.
Bytes ac15_file(std::int32_t n, const std::vector<std::array<std::int32_t, 3>>& records, std::size_t total) {
    Bytes b(total);
    const char* v = "AC1015";
    for (int i = 0; i < 6; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::byte>(v[i]);
    auto put32 = [&](std::size_t off, std::int32_t x) {
        for (int i = 0; i < 4; ++i) b[off + static_cast<std::size_t>(i)] = static_cast<std::byte>((x >> (8 * i)) & 0xFF);
    };
    // The count takes four bytes from 0x15, so the first record follows directly at 0x19.
    put32(0x15, n);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // A record is one byte of id and two 32-bit numbers, stored low byte first without
        // padding.
        b[0x19 + 9 * i] = static_cast<std::byte>(records[i][0]);
        put32(0x19 + 9 * i + 1, records[i][1]);
        put32(0x19 + 9 * i + 5, records[i][2]);
    }
    seal_ac15(b, n);
    return b;
}

TEST(DwgFileVersion, VersionTexts) {
    const struct {
        std::string text;
        bool ok;
        DwgVersion version;
    } cases[] = {{"AC1099", false, DwgVersion::Unknown}, {"AC1015", true, DwgVersion::AC15},
                 {"AD1015", true, DwgVersion::AC15}, {"AC1014", true, DwgVersion::AC12},
                 {"AC101", false, DwgVersion::Unknown}};
    for (const auto& c : cases) {
        Bytes b = ac15_file(0, {}, 200);
        for (std::size_t i = 0; i < 6; ++i) b[i] = i < c.text.size() ? static_cast<std::byte>(c.text[i]) : std::byte{0};
        // The version text lies under the CRC, so it is sealed again after the change. The cut for
        // the short text comes later, since sealing needs the full header.
        seal_ac15(b, 0);
        if (c.text.size() < 6) b.resize(c.text.size());
        DwgContainerReader reader(share(b), false);
        auto info = reader.read_file_header();
        ASSERT_EQ(info.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(info->version, c.version);
        }
    }
    // Six bytes are enough to refuse a version: the error names the text and does not complain
    // about the missing rest.
    DwgContainerReader bad(share(Bytes{std::byte{'A'}, std::byte{'C'}, std::byte{'1'}, std::byte{'0'},
                                       std::byte{'9'}, std::byte{'9'}}),
                           false);
    EXPECT_EQ(bad.read_file_header().error().to_string(), "Unsupported CAD version: \"AC1099\"");
    // Three bytes cannot hold a version text, which is an Io error, not an unsupported version.
    DwgContainerReader shorter(share(Bytes(3)), false);
    EXPECT_EQ(shorter.read_file_header().error().kind(), DxfError::Kind::Io);
}

TEST(DwgAc15Header, LocatorsAndObjects) {
    // Eight records announced, six read; classes end before the handles.
    const std::vector<std::array<std::int32_t, 3>> recs = {
        {0, 200, 50}, {1, 250, 30}, {2, 400, 20}, {3, 420, 10}, {4, 430, 10}, {5, 440, 10}, {7, 1, 1}, {7, 1, 1}};
    DwgContainerReader reader(share(ac15_file(8, recs, 450)), false);
    auto info = reader.read_file_header();
    ASSERT_TRUE(info);
    // The classes record starts at 250 and is 30 long, so the objects start at 280. The handles
    // start at 400, which leaves 400 - 280 = 120 bytes.
    EXPECT_EQ(info->objects_start, 280);
    EXPECT_EQ(info->locators.at("AcDb:AcDbObjects"), std::make_pair(std::int64_t{280}, std::int64_t{120}));
    // The two records with id 7 lie beyond the six that are read, so they leave no entry.
    EXPECT_FALSE(info->locators.contains("Unknown"));
    EXPECT_EQ(count_notes(reader, "AC15 file header: 8 locator records, objects at offset 280, size 120"), 1u);

    DwgContainerReader none(share(ac15_file(0, {}, 200)), false);
    info = none.read_file_header();
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->locators.contains("AcDb:AcDbObjects"));
    // Without a classes record the start falls back to 97, and the absent handles count as offset
    // 0, so the size is 0 - 97. The note reports it, but no objects locator is made.
    EXPECT_EQ(count_notes(none, "AC15 file header: 0 locator records, objects at offset 97, size -97"), 1u);
}

TEST(DwgAc15Header, SectionPastTheEnd) {
    const auto file = share(ac15_file(1, {{0, 100, 500}}, 300));
    DwgContainerReader strict(file, false);
    auto info = strict.read_file_header();
    // The header reads although its one locator runs past the end: the range is checked when the
    // section is fetched.
    ASSERT_TRUE(info);
    EXPECT_EQ(strict.get_section_buffer("AcDb:Header", *info).error().text(),
              "Section 'AcDb:Header' size 500 runs past the end of the file");
    DwgContainerReader lenient(file, true);
    info = lenient.read_file_header();
    auto bytes = lenient.get_section_buffer("AcDb:Header", *info);
    ASSERT_TRUE(bytes);
    // The section starts at 100 in a file of 300 bytes, so 200 of its 500 bytes exist. Here the
    // result is shortened, not filled up with zeros as a skipped page is.
    EXPECT_EQ(bytes->size(), 200u);
    EXPECT_EQ(count_notes(lenient, "Failsafe: truncated AC15 section 'AcDb:Header' at byte 300: unexpected end of "
                                   "file after 200 of 500 bytes"),
              1u);
    ASSERT_EQ(lenient.diagnostics().size(), 1u);
    EXPECT_EQ(lenient.diagnostics()[0].code, "section-read-truncated");
    // The offset is where the bytes ran out, not where the section starts.
    EXPECT_EQ(lenient.diagnostics()[0].offset, 300u);
}

TEST(DwgContainerMessages, SizeLimitsAndDiagnostics) {
    // The range includes both ends, so 0 is just below the smallest size accepted.
    EXPECT_EQ(size_limits::size_from_file("AC18 page map decompressed size", 0, 1, 16777216).error().text(),
              "AC18 page map decompressed size 0 is outside the accepted range 1..=16777216 bytes");
    EXPECT_EQ(size_limits::size_from_file("x", 5, 1, 10).value(), 5u);
    // No file is needed, as the reader is used here just to record a diagnostic.
    DwgContainerReader reader(nullptr, true);
    reader.report_section_diagnostic("section-page-skipped", "AcDb:Header", std::nullopt, std::string(2500, 'm'));
    const auto& d = reader.diagnostics().at(0);
    // The 2500 characters are cut to 2000 and the marker is added behind them, so the stored
    // message is longer than 2000.
    EXPECT_EQ(d.message, std::string(2000, 'm') + "… [message truncated]");
    EXPECT_FALSE(d.offset.has_value());
}

}  // namespace
}  // namespace plotwerk::io::dwg
