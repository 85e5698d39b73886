// The container reader over the real drawings of the shared corpus.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "plotwerk/io/dwg/checksum.hpp"
#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/crc.hpp"
#include "plotwerk/io/dwg/tests/corpus_sections.hpp"
#include "support/byte_cursor.hpp"
#include "support/file.hpp"

namespace plotwerk::io::dwg {
namespace {

using corpus_test::corpus_file;

// A failed read gives 0 instead of an error, so a short buffer shows up as a mismatch against the
// nonzero values expected below.
std::uint32_t u32(std::span<const std::byte> b, std::size_t off) {
    return support::read_le_at<std::uint32_t>(b, off).value_or(0);
}
std::uint64_t u64(std::span<const std::byte> b, std::size_t off) {
    return support::read_le_at<std::uint64_t>(b, off).value_or(0);
}
// Works in place, and the mask depends on the address, so the address must be the header's own
// position in the file. Any other address leaves the fields unreadable.
void checksum_unmask(std::span<std::byte> h, std::int64_t address) {
    checksum::apply_mask(h, h.size(), static_cast<std::uint64_t>(address));
}

// Matches the start of a message, because the rest may hold offsets and counts that differ from
// file to file.
bool has_note(DwgContainerReader& r, std::string_view prefix) {
    for (const auto& n : r.notifications().notifications())
        if (n.message.starts_with(prefix)) return true;
    return false;
}

// Checks the locator table of a real file against the file itself: each section lies within the
// file, reads in strict mode and comes back at the size its locator gives.
TEST(DwgCorpus, Ac1015LocatorsAndSections) {
    auto file = corpus_file("stakeout-ac1015.dwg");
    if (!file) GTEST_SKIP() << "corpus not present";
    DwgContainerReader reader(file, false);
    auto info = reader.read_file_header();
    ASSERT_TRUE(info) << info.error().to_string();
    EXPECT_EQ(info->version, DwgVersion::AC15);
    EXPECT_EQ(info->version_text, "AC1015");
    // Seven names, though the file announces six records. The objects have no record of their own;
    // their range is worked out from the classes and handles, as checked below.
    for (const char* name : {"AcDb:Header", "AcDb:Classes", "AcDb:Handles", "AcDb:ObjFreeSpace", "AcDb:Template",
                             "AcDb:AuxHeader", "AcDb:AcDbObjects"}) {
        ASSERT_TRUE(info->locators.contains(name)) << name;
        const auto [seeker, size] = info->locators.at(name);
        EXPECT_GT(size, 0) << name;
        // A negative sum would turn into a huge unsigned number here and fail the comparison too.
        EXPECT_LE(static_cast<std::uint64_t>(seeker + size), file->size()) << name;
        auto bytes = reader.get_section_buffer(name, *info);
        ASSERT_TRUE(bytes) << name << ": " << bytes.error().to_string();
        EXPECT_EQ(bytes->size(), static_cast<std::size_t>(size));
    }
    // The objects lie between the classes and the handles.
    const auto classes = info->locators.at("AcDb:Classes");
    // Each locator is a pair of offset and size, so first + second is where a section ends. The
    // objects start where the classes end and stop where the handles start, with no gap on either
    // side.
    EXPECT_EQ(info->objects_start, classes.first + classes.second);
    EXPECT_EQ(info->locators.at("AcDb:AcDbObjects").first + info->locators.at("AcDb:AcDbObjects").second,
              info->locators.at("AcDb:Handles").first);
    // Header and classes sections begin with their sentinels.
    auto header = reader.get_section_buffer("AcDb:Header", *info);
    ASSERT_TRUE(header);
    EXPECT_EQ((*header)[0], std::byte{0xCF});
    EXPECT_TRUE(has_note(reader, "AC15 file header: 6 locator records"));
    auto missing = reader.get_section_buffer("AcDb:Nothing", *info);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "Section 'AcDb:Nothing' not found in AC15 locator records");
}

TEST(DwgCorpus, Ac1018FixedValues) {
    auto file = corpus_file("foundation-plan-ac1018.dwg");
    if (!file) GTEST_SKIP() << "corpus not present";
    // The inner header unscrambles to its identifier and fixed fields.
    const auto& seq = checksum::magic_sequence();
    std::array<std::byte, 108> inner{};
    // Each byte is combined with the sequence by XOR, starting from the sequence's first byte. The
    // header takes 0x80 up to 0xEB.
    for (std::size_t i = 0; i < inner.size(); ++i) inner[i] = (*file)[0x80 + i] ^ seq[i];
    // The identifier is eleven letters and a zero byte. The explicit length of 12 keeps that zero
    // in the comparison, where a plain C string would end before it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(inner.data()), 12), std::string("AcFssFcAJMB\0", 12));
    EXPECT_EQ(u32(inner, 0x0C), 0u);
    // 0x6C is 108, the size of this header itself.
    EXPECT_EQ(u32(inner, 0x10), 0x6Cu);
    EXPECT_EQ(u32(inner, 0x14), 4u);
    // Its CRC-32 covers the 108 bytes with the CRC field zero.
    const std::uint32_t stored = u32(inner, 0x68);
    // The stored value had to be read before this loop, which clears the last four of the 108
    // bytes, where it lies.
    for (std::size_t i = 0x68; i < 0x6C; ++i) inner[i] = std::byte{0};
    EXPECT_EQ(dwg_crc32(inner), stored);
    // The file header ends in the sequence's last 20 bytes.
    EXPECT_TRUE(std::equal(seq.end() - 20, seq.end(), file->begin() + 0xEC));
    // The first data page's header unmasks to section 9, sizes 0x80 and 0xA0.
    std::array<std::byte, 32> h{};
    // Unmasking changes the bytes, and the file is shared and read-only, so the header is copied
    // out first. It sits at 0x100, right behind the 20 bytes that start at 0xEC.
    std::copy_n(file->begin() + 0x100, 32, h.begin());
    checksum_unmask(h, 0x100);
    EXPECT_EQ(u32(h, 0), 0x4163043Bu);
    EXPECT_EQ(u32(h, 4), 9u);
    EXPECT_EQ(u32(h, 8), 0x80u);
    EXPECT_EQ(u32(h, 12), 0xA0u);
}

// The parameter is the name of a corpus file, so each drawing runs and is reported as a test of
// its own.
class DwgCorpusPaged : public ::testing::TestWithParam<const char*> {};

// Checks each page in two ways: once by hand from the raw bytes at the address in the page map,
// and once through the reader's assembled section. A wrong address, mask or checksum thus shows at
// the page it belongs to.
TEST_P(DwgCorpusPaged, EverySectionReads) {
    auto file = corpus_file(GetParam());
    if (!file) GTEST_SKIP() << "corpus not present";
    DwgContainerReader reader(file, false);
    auto info = reader.read_file_header();
    ASSERT_TRUE(info) << info.error().to_string();
    EXPECT_TRUE(info->ac18_layout);
    EXPECT_FALSE(info->page_map.empty());
    ASSERT_FALSE(info->sections.empty());
    EXPECT_TRUE(has_note(reader, "AC18 inner header: page_map_address=0x"));
    for (const char* name : {"AcDb:Header", "AcDb:Classes", "AcDb:Handles", "AcDb:AcDbObjects"})
        EXPECT_NE(info->find_section(name), nullptr) << name;
    for (const auto& s : info->sections) {
        EXPECT_EQ(s.pages.size(), s.page_count) << s.name;
        for (const auto& p : s.pages) {
            // An ASSERT, because the lookup with at() below needs the page to be present.
            ASSERT_TRUE(info->page_map.contains(static_cast<std::int32_t>(p.number))) << s.name;
            // Every data page header unmasks to the data-page type and the
            // page's own start offset, and its data checksum holds.
            const auto loc = info->page_map.at(static_cast<std::int32_t>(p.number));
            std::array<std::byte, 32> h{};
            std::copy_n(file->begin() + loc.address, 32, h.begin());
            checksum_unmask(h, loc.address);
            EXPECT_EQ(u32(h, 0), 0x4163043Bu) << s.name;
            EXPECT_EQ(static_cast<std::int64_t>(u64(h, 16)), p.offset) << s.name;
            // The data follows the 32-byte header, and the field at 8 gives its length in the
            // file. The checksum is therefore taken over the bytes as stored, before any
            // decompression.
            const auto data = std::span(*file).subspan(static_cast<std::size_t>(loc.address) + 32, u32(h, 8));
            EXPECT_EQ(dwg_ac18_page_checksum(0, data), u32(h, 28)) << s.name;
        }
        auto bytes = reader.get_section_buffer(s.name, *info);
        ASSERT_TRUE(bytes) << s.name << ": " << bytes.error().to_string();
        // The assembled section must have the size its descriptor states, however its pages were
        // stored.
        EXPECT_EQ(bytes->size(), s.size) << s.name;
    }
    auto header = reader.get_section_buffer("AcDb:Header", *info);
    ASSERT_TRUE(header);
    // Guards the access to the first byte below.
    ASSERT_GE(header->size(), 16u);
    EXPECT_EQ((*header)[0], std::byte{0xCF});  // the header section's start sentinel
    // Comes last, so that it covers the header and every section read above.
    EXPECT_TRUE(reader.diagnostics().empty());
}

// Files are looked up one by one, so an absent drawing skips its own case and the others still
// run.
INSTANTIATE_TEST_SUITE_P(Files, DwgCorpusPaged,
                         ::testing::Values("foundation-plan-ac1018.dwg", "roof-plan-ac1027.dwg", "site-plan-ac1027.dwg"));

}  // namespace
}  // namespace plotwerk::io::dwg
