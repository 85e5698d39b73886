// The R2007 container writer: files it writes read back through the
// container reader section by section, with the paging, ids and reserves
// the layout gives.

#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "plotwerk/io/dwg/container_reader.hpp"
#include "plotwerk/io/dwg/file_headers/file_header_ac21.hpp"
#include "plotwerk/io/dwg/reed_solomon.hpp"

namespace plotwerk::io::dwg {
namespace {

using Bytes = std::vector<std::byte>;

Bytes sample(std::size_t n, unsigned seed, unsigned spread) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::byte>(rng() % spread);
    return out;
}

struct Written {
    Bytes file;
    std::vector<AC21SectionInfo> sections;
    std::vector<AC21PageRecord> pages;
};

Written write(const std::vector<std::pair<std::string, Bytes>>& sections) {
    OutputCursor out;
    out.write(Bytes(kAc21PageBase, std::byte{0}));
    DwgFileHeaderWriterAC21 writer;
    for (const auto& [name, data] : sections) EXPECT_TRUE(writer.add_section(out, name, data));
    EXPECT_TRUE(writer.write_file(out));
    return {out.take(), writer.sections(), writer.pages()};
}

const AC21SectionInfo& section(const Written& w, std::string_view name) {
    for (const auto& s : w.sections)
        if (s.name == name) return s;
    ADD_FAILURE() << name;
    return w.sections.front();
}

TEST(DwgAc21Writer, SectionsReadBackWithTheirPaging) {
    const std::vector<std::pair<std::string, Bytes>> input = {
        {"AcDb:SummaryInfo", sample(300, 1, 256)},       // stored, page size 0x80: three pages
        {"AcDb:Preview", sample(5000, 2, 256)},          // one page of 5024
        {"AcDb:Template", {}},                           // listed, no pages
        {"AcDb:AcDbObjects", sample(0xF800 + 1, 3, 7)},  // two compressed pages
        {"AcDb:Header", sample(30 * 0x800, 4, 3)},       // thirty pages: a page map past 1024 bytes
        {"AcDb:Handles", sample(64, 5, 256)},            // compression does not pay: stored in the page
    };
    const Written w = write(input);

    DwgContainerReader reader(std::make_shared<const Bytes>(w.file), false);
    auto info = reader.read_file_header();
    ASSERT_TRUE(info) << info.error().to_string();
    EXPECT_EQ(info->version, DwgVersion::AC21);
    EXPECT_EQ(info->sections.size(), input.size());
    for (const auto& [name, data] : input) {
        auto back = reader.get_section_buffer(name, *info);
        if (data.empty()) {
            ASSERT_NE(info->find_section(name), nullptr);
            EXPECT_TRUE(info->find_section(name)->pages.empty());
            continue;
        }
        ASSERT_TRUE(back) << name << ": " << back.error().to_string();
        EXPECT_EQ(*back, data) << name;
    }

    const auto& objects = section(w, "AcDb:AcDbObjects");
    ASSERT_EQ(objects.pages.size(), 2u);
    EXPECT_EQ(objects.pages[1].offset, 0xF800);
    EXPECT_EQ(objects.pages[1].data_size, 1);
    const auto& preview = section(w, "AcDb:Preview");
    ASSERT_EQ(preview.pages.size(), 1u);
    EXPECT_EQ(preview.page_size, 5024u);
    EXPECT_EQ(section(w, "AcDb:SummaryInfo").pages.size(), 3u);
    EXPECT_EQ(section(w, "AcDb:Handles").pages[0].compressed_size, 64);

    // Ids run from 1 over data pages and the two section map pages; every
    // page starts on a 32-byte step from the page base.
    for (std::size_t i = 0; i < w.pages.size(); ++i) {
        EXPECT_EQ(w.pages[i].id, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ((w.pages[i].address - kAc21PageBase) % 32, 0u);
    }
    EXPECT_EQ(info->page_map.size(), w.pages.size() + 2);
    EXPECT_EQ(info->ac21_metadata.pages_map_id, w.pages.size() + 1);
    EXPECT_EQ(info->ac21_metadata.file_size, w.file.size());
    // The header page copy closes the file.
    EXPECT_TRUE(std::equal(w.file.end() - 1024, w.file.end(), w.file.begin() + 0x80));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.file.data()), 6), "AC1021");
}

TEST(DwgAc21Writer, StoredPageKeepsItsBytesInPlace) {
    const Bytes data = sample(600, 6, 256);
    const EncodedDataPage page = encode_data_page(data, 1, 0);
    const std::size_t codewords = (600 + kRsDataBlockSize - 1) / kRsDataBlockSize;
    ASSERT_EQ(page.stored.size(), 600 + 4 * codewords);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), page.stored.begin()));
    EXPECT_EQ(page.compressed_size, 600u);
    // Option bit 0 keeps a compressible encoding-4 page uncompressed.
    EXPECT_LT(encode_data_page(Bytes(600), 4, 0).compressed_size, 600u);
    EXPECT_EQ(encode_data_page(Bytes(600), 4, 1).compressed_size, 600u);
}

TEST(DwgAc21Writer, ReservesAndRefusals) {
    for (const auto& [n, reserve] : {std::pair{100u, 1024u}, std::pair{1000u, 2304u}})
        EXPECT_EQ(DwgFileHeaderWriterAC21::system_page_reserve(n), reserve) << n;
    for (const auto& [records, reserve] : {std::pair{26u, 1024u}, std::pair{27u, 1280u}, std::pair{40u, 1536u}})
        EXPECT_EQ(DwgFileHeaderWriterAC21::page_map_reserve(records), reserve) << records;

    OutputCursor out;
    DwgFileHeaderWriterAC21 writer;
    auto r = writer.add_section(out, "AcDb:Unheard", Bytes(10));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Unknown AC21 section: AcDb:Unheard");
    EXPECT_TRUE(writer.sections().empty());
}

}  // namespace
}  // namespace plotwerk::io::dwg
