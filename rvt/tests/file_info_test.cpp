/*
 * Checks the readers of a file's descriptive data: the basic info text, the PartAtom XML, the
 * element table and the support status of each release. Most cases feed bytes built in memory
 * straight to a parser. The element table is also read through a small compound file, because
 * finding the gzip member and sharing the parsed result happen only there. Many inputs are
 * deliberately ambiguous or damaged, and the expected value shows which reading wins.
 */
#include <gtest/gtest.h>

#include "rvt/basic_file_info.hpp"
#include "rvt/capability.hpp"
#include "rvt/elem_table.hpp"
#include "rvt/part_atom.hpp"
#include "rvt/reader.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace {

using namespace rvt_test;
using rvt::BasicFileInfo;

// Each character gets a zero high byte, which is right only for ASCII. With odd set, one zero byte
// comes first and every character starts at an odd offset.
Bytes utf16le(std::string_view s, bool odd = false) {
    Bytes b;
    if (odd) b.push_back(std::byte{0});
    for (char c : s) {
        b.push_back(static_cast<std::byte>(c));
        b.push_back(std::byte{0});
    }
    return b;
}

TEST(BasicFileInfoParse, FieldsFromTextAndLines) {
    // The 4 bytes in front keep the text at an even offset. Format gives the year 2019 although
    // the build stamp starts with 2018. The run of 35 hex digits without dashes is passed over for
    // the dashed GUID in the last line, and the three letters after that GUID become the locale.
    const Bytes b = concat({Bytes{std::byte{4}, std::byte{0}, std::byte{0}, std::byte{0}}, utf16le("\r\nWorksharing: Not enabled\r\nUsername: \r\n"
                                                                    "Build: 20180806_1515(x64)\r\nFormat: 2019\r\n"
                                                                    "Last Save Path: E:\\work\\house.rvt\r\n"
                                                                    "Unique Document GUID: 0123456789abcdef0123456789abcdef012\r\n"
                                                                    "x 01234567-89ab-cdef-0123-456789ABCDEF FRA\r\n")});
    auto info = BasicFileInfo::from_bytes(b);
    ASSERT_TRUE(info) << info.error().text();
    EXPECT_EQ(info->release_year, 2019u);
    EXPECT_EQ(info->build, "20180806_1515(x64)");
    EXPECT_EQ(info->recorded_path, "E:\\work\\house.rvt");
    EXPECT_EQ(info->document_guid, "01234567-89ab-cdef-0123-456789ABCDEF");
    EXPECT_EQ(info->locale, "FRA");
    ASSERT_GE(info->properties.size(), 2u);
    EXPECT_EQ(info->properties[0], (rvt::FileProperty{"Worksharing", "Not enabled"}));
    // A key with nothing after it is kept with an empty value and not dropped.
    EXPECT_EQ(info->properties[1], (rvt::FileProperty{"Username", ""}));
}

TEST(BasicFileInfoParse, ReleaseYearRules) {
    // An explicit format beats the build stamp. From a stamp alone the release is the year after
    // its date, so 2023 gives 2024. The third text has the same date, but its time 2030 can itself
    // be read as a year and wins. 1999 is passed over for 2016, and a text without a usable year
    // is an error.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"Format: 2019\nBuild: 20180806_1515(x64)", 2019},
        {"stamp 20230101_1515(x64)", 2024},
        {"stamp 20230101_2030(x64)", 2030},
        {"1999 then 2016", 2016},
        {"Development Build", std::nullopt},
    };
    for (auto [text, want] : cases) {
        auto info = BasicFileInfo::from_bytes(concat({text_bytes("\xFF\xFE"), utf16le(text)}));
        if (want) {
            ASSERT_TRUE(info) << text;
            EXPECT_EQ(info->release_year, *want) << text;
        } else {
            ASSERT_FALSE(info) << text;
            EXPECT_EQ(info.error().text(), "Malformed BasicFileInfo: no 4-digit Revit version found");
        }
    }
    // The build value runs up to the closing parenthesis, even across a line break.
    auto multi = BasicFileInfo::from_bytes(concat({text_bytes("\xFF\xFE"), utf16le("2020 Build: x\nmore)")}));
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->build, "x\nmore)");
    // The path runs from the first drive letter to the .rvt ending, so two paths on one line come
    // back as a single text.
    auto paths = BasicFileInfo::from_bytes(concat({text_bytes("\xFF\xFE"), utf16le("2020 Car C:\\a.rfa C:\\b.rvt")}));
    EXPECT_EQ(paths->recorded_path, "C:\\a.rfa C:\\b.rvt");
}

TEST(BasicFileInfoParse, LinesAndBooleans) {
    using namespace rvt::basic_file_info;
    EXPECT_EQ(parse_line("Worksharing: Not enabled"), (rvt::FileProperty{"Worksharing", "Not enabled"}));
    // A value must be separated from the colon by a space; a colon at the end of the line is fine.
    // Keys cannot begin with a digit and may have at most 96 characters.
    EXPECT_FALSE(parse_line("Worksharing:Not enabled"));
    EXPECT_FALSE(parse_line("1Key: v"));
    EXPECT_EQ(parse_line("Key:"), (rvt::FileProperty{"Key", ""}));
    EXPECT_FALSE(parse_line(std::string(97, 'k') + ": v"));
    EXPECT_TRUE(parse_line(std::string(96, 'k') + ": v"));
    // Spaces around the word and its case are ignored. Words other than the accepted ones give no
    // value, which is not the same as false.
    EXPECT_EQ(parse_bool(" TRUE "), true);
    EXPECT_EQ(parse_bool("0"), false);
    EXPECT_FALSE(parse_bool("yes"));
    EXPECT_EQ(parse_release_year("+2020"), 2020u);
    // 2041 lies above the accepted years. A plus sign is allowed, a minus sign is not.
    EXPECT_FALSE(parse_release_year("2041"));
    EXPECT_FALSE(parse_release_year("-2020"));
    // Lines at an odd offset hold more known keys: that decoding is chosen.
    auto props = parse_properties(utf16le("Format: 2019\r\nBuild: b\r\n", true));
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(props[0].key, "Format");
}

TEST(PartAtomParse, TitlesCategoriesTaxonomies) {
    const std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<entry xmlns="http://www.w3.org/2005/Atom" xmlns:A="urn:a">
  <A:family><A:title>Prefixed</A:title></A:family>
  <title>Entry</title>
  <id>door-1</id><updated>2020-01-01</updated>
  <category><term>23.30.20.17.14</term><scheme>x</scheme></category>
  <category scheme="std:oc1"><term>Doors</term></category>
  <category><term>1.2</term></category>
  <category scheme="only"/>
  <taxonomy><term>adsk:revit</term><label>A &amp; B</label></taxonomy>
  <A:title>Last</A:title>
</entry>)";
    auto a = rvt::PartAtom::from_bytes(text_bytes(xml));
    ASSERT_TRUE(a) << a.error().text();
    // The entry has three titles. The title field ends up with the last one, whatever its prefix,
    // while entry_title holds the one without a prefix.
    EXPECT_EQ(a->entry_title, "Entry");
    EXPECT_EQ(a->title, "Last");
    EXPECT_EQ(a->id, "door-1");
    EXPECT_EQ(a->updated, "2020-01-01");
    // The term with five dotted groups of digits is taken as the OmniClass number, and the later
    // 1.2 does not replace it.
    EXPECT_EQ(a->omniclass, "23.30.20.17.14");
    // Four category elements give three entries, because the one with only a scheme has no term.
    // The scheme may be an attribute, as for Doors, or a child element.
    ASSERT_EQ(a->categories.size(), 3u);
    EXPECT_EQ(a->categories[1], (rvt::PartAtomCategory{"Doors", "std:oc1"}));
    ASSERT_EQ(a->taxonomies.size(), 1u);
    EXPECT_EQ(a->taxonomies[0], (rvt::PartAtomTaxonomy{"adsk:revit", "A & B"}));

    auto mismatch = rvt::PartAtom::from_bytes(text_bytes("<a><b></a>"));
    ASSERT_FALSE(mismatch);
    EXPECT_TRUE(mismatch.error().text().starts_with("Malformed PartAtom XML: "));
    // Invalid UTF-8 gets a message of its own, apart from the errors for broken markup such as the
    // crossed tags above.
    auto bad = rvt::PartAtom::from_bytes(text_bytes("<a>\xFF</a>"));
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().text().starts_with("Malformed PartAtom XML: invalid UTF-8: "));
    // Entities declared in a DTD are never expanded.
    auto dtd = rvt::PartAtom::from_bytes(text_bytes("<!DOCTYPE e [<!ENTITY x \"boom\">]><e><title>a&x;b</title></e>"));
    ASSERT_TRUE(dtd) << dtd.error().text();
    // The reference is dropped and the text on either side of it is joined.
    EXPECT_EQ(dtd->title, "ab");
}

// Writes two zero bytes, the count, then records of 4 + 20 + 4 = 28 bytes. The count is a separate
// argument so that it can differ from the number of records written. The last word is the owner:
// 0xFFFFFFFF means none, and id 17 is given 17.
Bytes table_28(const std::vector<std::uint32_t>& ids, std::uint32_t n) {
    Bytes t = {std::byte{0}, std::byte{0}};
    put_le32(t, n);
    for (auto id : ids) {
        put_le32(t, id);
        t.resize(t.size() + 20);
        put_le32(t, id == 17 ? 17 : 0xFFFFFFFF);
    }
    return t;
}

TEST(ElemTable, LayoutsAndRecords) {
    using namespace rvt::elem_table;
    // The two tables differ only in length. After the 6 header bytes, 46 bytes have room for one
    // record of 40, and 40 bytes only for one of 28.
    Bytes one40(46), one28(40);
    one40[2] = one28[2] = std::byte{1};
    EXPECT_EQ(detect_layout(one40).record_len, 40u);
    EXPECT_EQ(detect_layout(one28).record_len, 28u);
    // Three 40-byte records with ids 5, 9, 12 at bytes 20 of each record.
    Bytes t40 = {std::byte{0}, std::byte{0}};
    put_le32(t40, 3);
    for (std::uint32_t id : {5u, 9u, 12u}) {
        put_le32(t40, 1000 + id);  // first word
        t40.resize(t40.size() + 16);
        put_le32(t40, id);
        t40.resize(t40.size() + 4);
        // An owner above 32 bits must come back as no owner; cutting it down would turn
        // 0x100000001 into 1.
        const std::uint64_t owner = id == 5 ? 0x100000001ull : 17;
        for (int k = 0; k < 8; ++k) t40.push_back(static_cast<std::byte>((owner >> (8 * k)) & 0xFF));
        t40.resize(t40.size() + 4);
    }
    EXPECT_EQ(detect_layout(t40).record_len, 40u);
    // A record whose id word is 0 declares its first word.
    t40[6 + 40 + 20] = std::byte{0};
    auto recs = parse_records_from_bytes(t40, ElemTableLayout{true, 6, 40, 28, 8}, 3);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].declared_id(), 5u);
    EXPECT_EQ(recs[1].declared_id(), 1009u);
    EXPECT_FALSE(recs[0].owner_id);
    EXPECT_EQ(recs[1].owner_id, 17u);

    const Bytes t28 = table_28({3, 17, 17}, 100);
    // The count claims 100 records but the bytes hold 3, and reading stops at the end of the data.
    // The layout is detected from a table with rising ids, since the repeated 17 would prevent
    // that here.
    auto r28 = parse_records_from_bytes(t28, detect_layout(table_28({3, 17}, 2)), 100);
    EXPECT_EQ(r28.size(), 3u);
    EXPECT_FALSE(r28[0].owner_id);
    EXPECT_EQ(r28[1].owner_id, 17u);
    // Both records with id 17 are kept in the list, but the set of ids holds 17 once.
    EXPECT_EQ(declared_ids(r28), (std::set<std::uint32_t>{3, 17}));
    EXPECT_FALSE(detect_layout(table_28({3, 17, 17}, 3)).detected);  // not strictly increasing

    // Through the file: the member may start at 8 or at 0; short tables fail.
    Bytes big = table_28({1, 2, 3}, 3);
    // The table is 6 + 3 * 28 = 90 bytes long and is padded, because the file reader refuses
    // tables that are too short. The zero bytes at the end must not turn up as another record.
    big.resize(100);
    for (Bytes stream : {concat({Bytes(8), gzip_member(big)}), gzip_member(big)}) {
        auto f = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build({{"Global/ElemTable", stream}}), {});
        ASSERT_TRUE(f);
        auto ids = declared_element_ids(*f);
        ASSERT_TRUE(ids) << ids.error().text();
        EXPECT_EQ(*ids, (std::vector<std::uint32_t>{1, 2, 3}));
        // Parsed once for the file: later askers share the records and ids.
        const auto first = parse_records(*f), again = parse_records(*f);
        ASSERT_TRUE(first && again);
        // Comparing addresses shows that both results refer to the same list; equal contents would
        // not prove that.
        EXPECT_EQ(&first->list(), &again->list());
        EXPECT_EQ(&declared_ids(*first), &declared_ids(*again));
        EXPECT_EQ(declared_ids(*again), (std::set<std::uint32_t>{1, 2, 3}));
    }
    // This 46-byte table was good enough for the layout detection above, but reading it through
    // the file asks for a longer one and fails.
    auto f = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build({{"Global/ElemTable", gzip_member(one40)}}), {});
    auto short_table = layout(*f);
    ASSERT_FALSE(short_table);
    EXPECT_EQ(short_table.error().text(), "malformed Global/ElemTable: shorter than its header");
}

TEST(Capability, ReleaseSupport) {
    using rvt::capability::release_support;
    using R = std::pair<std::string, std::optional<std::string>>;
    // One capability id can cover several releases, as for 2019. Releases outside the known range
    // are unsupported and have no id at all.
    EXPECT_EQ(release_support(2024), (R{"partial", "typed-project-elements"}));
    EXPECT_EQ(release_support(2019), (R{"experimental", "element-records-revit-2019-2022"}));
    EXPECT_EQ(release_support(2028), (R{"unsupported", std::nullopt}));
    EXPECT_EQ(release_support(2007), (R{"unsupported", std::nullopt}));
    using rvt::capability::release_support_in;
    // An entry without a status still returns its id, but as unsupported. List items that are not
    // objects are skipped, and of two entries with the same id the first one counts. Text after
    // the closing brace makes the document invalid, which also ends in unsupported and not in an
    // error.
    EXPECT_EQ(release_support_in(R"({"capabilities":[{"id":"element-records-revit-2023"}]})", 2023),
              (R{"unsupported", "element-records-revit-2023"}));
    EXPECT_EQ(release_support_in(R"({"capabilities":[1,{"id":"element-records-revit-2023","status":"a"},)"
                                 R"({"id":"element-records-revit-2023","status":"b"}]})",
                                 2023),
              (R{"a", "element-records-revit-2023"}));
    EXPECT_EQ(release_support_in("{} x", 2023), (R{"unsupported", "element-records-revit-2023"}));
}

}  // namespace
