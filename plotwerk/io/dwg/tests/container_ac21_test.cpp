// The R2007 container reader over a file laid out in the test.

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "plotwerk/io/dwg/compressor_ac21.hpp"
#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/output_cursor.hpp"
#include "plotwerk/io/dwg/reed_solomon.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

using Bytes = std::vector<std::byte>;

// A payload coded as pages are: rounded up to 8, in interleaved codewords.
Bytes code_page(const Bytes& payload, std::size_t k, std::uint32_t poly) {
    Bytes aligned = payload;
    // Adding 7 and clearing the low three bits rounds the size up to a multiple of 8, padded with
    // zeros. The 140-byte section map built below becomes 144 bytes.
    aligned.resize((payload.size() + 7) & ~std::size_t{7});
    // The division rounds up, so a partly filled last block still gets a codeword. Each block of k
    // bytes becomes 255 bytes, hence the page length of count * 255.
    const std::size_t count = (aligned.size() + k - 1) / k;
    Bytes out(count * 255);
    EXPECT_TRUE(reed_solomon_encode(aligned, out, count, k, poly));
    return out;
}

// Keeps the plain section bytes beside the file made from them, so that a test can compare what
// the reader returns.
struct Built {
    Bytes file;
    Bytes data;
};

// Lays out one section as a data page, a section map page and a page map page. They are built in
// that order because each later part records the sizes of earlier ones. With drop_data_page the
// section map names page 9 while the page map lists 1 and 2; the data page itself is still
// written.
Built build_r2007(bool drop_data_page) {
    std::mt19937 rng(9);
    Bytes data(3000);
    for (auto& b : data) b = static_cast<std::byte>(rng() % 5);
    const Bytes compressed = compress_ac21(data);
    const Bytes data_page = code_page(compressed, kRsDataBlockSize, kRsDataPolynomial);

    Bytes section_map;
    const std::string name = "AcDb:Test";
    // The nine characters take 18 bytes in UTF-16 and the terminator two more, so the name length
    // entered in the map is 20.
    const std::string name16 = support::text::to_utf16le(name) + std::string(2, '\0');
    for (std::uint64_t v : {std::uint64_t{data.size()}, std::uint64_t{0x7400}, std::uint64_t{0}, std::uint64_t{0},
                            std::uint64_t{name16.size()}, std::uint64_t{0}, std::uint64_t{4}, std::uint64_t{1}})
        put_le<std::uint64_t>(section_map, v);
    for (char ch : name16) section_map.push_back(static_cast<std::byte>(ch));
    // The one page's record: its start in the section, its coded size, its id, then its plain and
    // compressed sizes.
    for (std::uint64_t v : {std::uint64_t{0}, std::uint64_t{data_page.size()}, std::uint64_t{drop_data_page ? 9u : 1u},
                            std::uint64_t{data.size()}, std::uint64_t{compressed.size()}, std::uint64_t{0},
                            std::uint64_t{0}})
        put_le<std::uint64_t>(section_map, v);
    const Bytes section_page = code_page(section_map, kRsSystemBlockSize, kRsSystemPolynomial);

    Bytes page_map;
    // Pairs of page size and page id, in the order the pages lie in the file. No addresses are
    // stored, so the order here must match the order of the writes at the end.
    for (std::int64_t v : {std::int64_t(data_page.size()), std::int64_t{1}, std::int64_t(section_page.size()),
                           std::int64_t{-2}, std::int64_t{0}, std::int64_t{0}})
        put_le<std::int64_t>(page_map, v);
    const Bytes page_map_page = code_page(page_map, kRsSystemBlockSize, kRsSystemPolynomial);

    Dwg21CompressedMetadata m;
    // Counts from 0x480, where the first page is written, not from the start of the file.
    m.pages_map_offset = data_page.size() + section_page.size();
    // Both maps are coded without compression, so the compressed and plain sizes are the same
    // number.
    m.pages_map_size_compressed = m.pages_map_size_uncompressed = page_map.size();
    m.pages_map_correction_factor = 1;
    m.sections_map_id = 2;
    m.sections_map_size_compressed = m.sections_map_size_uncompressed = section_map.size();
    m.sections_map_correction_factor = 1;
    const auto meta = m.to_bytes();

    Bytes header(3 * kRsSystemBlockSize);
    // The length is negative here and the metadata is copied in as it is, uncompressed. The cast
    // to unsigned below keeps the bit pattern while the four bytes are cut out, low byte first.
    const std::int32_t length = -272;
    for (int i = 0; i < 4; ++i) header[24 + i] = static_cast<std::byte>((static_cast<std::uint32_t>(length) >> (8 * i)) & 0xFF);
    std::copy(meta.begin(), meta.end(), header.begin() + 32);
    Bytes header_page(765);
    EXPECT_TRUE(reed_solomon_encode(header, header_page, 3, kRsSystemBlockSize, kRsSystemPolynomial));

    OutputCursor out;
    Bytes prefix(0x80);
    const char* v = "AC1021";
    for (int i = 0; i < 6; ++i) prefix[static_cast<std::size_t>(i)] = static_cast<std::byte>(v[i]);
    out.write(prefix);
    out.write(header_page);
    // The prefix and the header page end at 0x80 + 765 = 893, so the seek leaves a gap up to 1152,
    // where the pages begin.
    out.seek(0x480);
    out.write(data_page);
    out.write(section_page);
    out.write(page_map_page);
    out.write(Bytes(1024));
    return {out.take(), data};
}

TEST(DwgAc21Container, ReadsSectionsBack) {
    const auto built = build_r2007(false);
    DwgContainerReader reader(std::make_shared<const Bytes>(built.file), false);
    auto info = reader.read_file_header();
    ASSERT_TRUE(info) << info.error().to_string();
    EXPECT_EQ(info->version, DwgVersion::AC21);
    EXPECT_TRUE(info->r2007);
    EXPECT_TRUE(info->page_map.contains(2));  // stored as -2
    ASSERT_EQ(info->sections.size(), 1u);
    EXPECT_EQ(info->sections[0].name, "AcDb:Test");
    auto bytes = reader.get_section_buffer("AcDb:Test", *info);
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    EXPECT_EQ(*bytes, built.data);
    // Section names are matched with regard to case: one lower-case letter is enough for the
    // lookup to fail.
    auto lower = reader.get_section_buffer("AcDb:test", *info);
    ASSERT_FALSE(lower);
    EXPECT_EQ(lower.error().text(), "Section 'AcDb:test' not found in file");
}

// The same file goes to both readers. The header reads in either mode, since the unknown page id
// matters first when the section is fetched.
TEST(DwgAc21Container, MissingPageStrictAndFailsafe) {
    const auto built = build_r2007(true);
    const auto shared = std::make_shared<const Bytes>(built.file);
    DwgContainerReader strict(shared, false);
    auto info = strict.read_file_header();
    ASSERT_TRUE(info);
    EXPECT_EQ(strict.get_section_buffer("AcDb:Test", *info).error().text(), "Page 9 not found in page map");
    DwgContainerReader lenient(shared, true);
    info = lenient.read_file_header();
    auto bytes = lenient.get_section_buffer("AcDb:Test", *info);
    ASSERT_TRUE(bytes);
    // In failsafe mode the section keeps its full 3000 bytes, and the page that was not found is
    // left as zeros.
    EXPECT_EQ(*bytes, Bytes(built.data.size()));
    std::size_t errors = 0;
    for (const auto& n : lenient.notifications().notifications())
        errors += n.kind == kNotificationError && n.message == "Failsafe: skipped corrupt page 9 in section 'AcDb:Test': "
                                                             "page 9 not found in page map";
    EXPECT_EQ(errors, 1u);
}

// Cuts the file at every eleventh length and drops the results. There is no assertion on them: the
// test passes if no prefix makes the reader crash or throw, and a prefix that still reads is
// accepted too.
TEST(DwgAc21Container, EveryTruncationFailsCleanly) {
    const auto built = build_r2007(false);
    for (std::size_t n = 0; n < built.file.size(); n += 11) {
        DwgContainerReader reader(
            std::make_shared<const Bytes>(built.file.begin(), built.file.begin() + static_cast<std::ptrdiff_t>(n)), true);
        auto info = reader.read_file_header();
        if (!info) continue;
        for (const auto& s : info->sections) (void)reader.get_section_buffer(s.name, *info);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
