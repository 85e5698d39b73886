// The AC1009 codecs one by one: the CRC and sentinels, the header image,
// the table records, entity records and their extended data.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/r12_entities.hpp"
#include "plotwerk/io/dwg/r12_header.hpp"
#include "plotwerk/io/dwg/r12_tables.hpp"

namespace plotwerk::io::dwg::r12 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Pairs = std::vector<std::pair<std::int32_t, std::string>>;

// Both arguments are taken by value and moved in, so a caller can pass a braced list of groups in
// the order the record is to hold them.
EntityRecord rec(std::string kind, Pairs pairs) {
    EntityRecord r(std::move(kind));
    r.pairs = std::move(pairs);
    return r;
}

std::string message(const DxfError& e) { return e.to_string(); }

TEST(R12Codec, CrcAndSentinels) {
    // The nine digits are the customary check input for a CRC, so a change of seed, polynomial or
    // bit order shows up as another value here.
    const std::string digits = "123456789";
    EXPECT_EQ(crc(std::as_bytes(std::span(digits.data(), digits.size()))), 0x7E6C);
    const Sentinel end = end_sentinel(kEntitiesSentinel);
    EXPECT_EQ(end[0], 0x3B);
    EXPECT_EQ(end[15], 0xFE);
    // Table sentinels are numbered from kFirstTableSentinel in table order, so adding a table's
    // index selects the pair that belongs to it.
    const Sentinel vx_end = end_sentinel(kFirstTableSentinel + kVx);
    EXPECT_EQ((std::vector<std::uint8_t>(vx_end.begin(), vx_end.begin() + 4)), (std::vector<std::uint8_t>{0x1F, 0x35, 0xC9, 0x83}));
}

// Writes a header with an empty entity section right behind it. A null raw gives the 1743-byte
// form; an image of 1723 bytes gives 1741. The 18 bytes behind the image are its CRC and the
// 16-byte sentinel that opens the entities.
Bytes header_file(const HeaderVariables& vars, const std::vector<std::uint8_t>* raw = nullptr) {
    SectionLayout layout;
    layout.entities_start = layout.entities_end = raw && raw->size() == 1723 ? 1741 : 1743;
    auto h = write_header(vars, layout, {}, HeaderReferences{}, 7, raw);
    // EXPECT_TRUE rather than ASSERT_TRUE, which cannot be used in a function that returns a
    // value. On failure the caller gets an empty vector.
    EXPECT_TRUE(h) << h.error().to_string();
    return h ? *h : Bytes{};
}

TEST(R12Codec, HeaderRoundTrip) {
    // Several of these values are chosen because they do not come back unchanged: the code page's
    // case, the high bits of osmode and the sign of the colour are lost on the way.
    HeaderVariables vars;
    vars.insbase = {1, 2, 3};
    vars.ltscale = 2.5;
    vars.handle_seed = Handle(0x1234);
    vars.dwgcodepage = "ansi_1251";
    vars.menu = "0123456789abcdef";
    vars.osmode = 0x12345;
    vars.tdcreate = 2451545.5;
    vars.cecolor = Color::from_index(-5);
    const Bytes file = header_file(vars);
    ASSERT_EQ(file.size(), 1743u);
    // The handle seed takes eight bytes, highest byte first, so 0x1234 fills the last two and
    // leaves zeros before them.
    EXPECT_EQ((Bytes(file.begin() + 1262, file.begin() + 1270)), (Bytes{0, 0, 0, 0, 0, 0, 0x12, 0x34}));
    // The code page is stored as a number, not as text. That is why "ansi_1251" reads back below
    // in capitals.
    EXPECT_EQ(file[1017], 29);
    // The menu name is split: its character at index 14, 'e', sits at 418, and the next one, 'f',
    // continues at 508. Sixteen characters are the shortest name that reaches the second part.
    EXPECT_EQ(file[418], 'e');
    EXPECT_EQ(file[508], 'f');
    auto h = read_header_with_code_page(std::as_bytes(std::span(file)), std::nullopt);
    ASSERT_TRUE(h) << h.error().to_string();
    EXPECT_EQ(h->byte_11, 7);
    EXPECT_EQ(h->variables.insbase, vars.insbase);
    EXPECT_EQ(h->variables.ltscale, 2.5);
    EXPECT_EQ(h->variables.handle_seed, Handle(0x1234));
    EXPECT_EQ(h->variables.dwgcodepage, "ANSI_1251");
    EXPECT_EQ(h->variables.menu, vars.menu);
    // osmode keeps its low 16 bits: 0x12345 is written as 0x2345.
    EXPECT_EQ(h->variables.osmode, 0x2345);
    EXPECT_EQ(h->variables.tdcreate, 2451545.5);
    EXPECT_EQ(h->variables.cecolor, Color::from_index(5));
    // The variables written had no viewres set, so the 100 is a default that the codec supplies.
    ASSERT_TRUE(h->variables.legacy);
    EXPECT_EQ(h->variables.legacy->viewres, 100);

    // A 204-variable image stays one.
    std::vector<std::uint8_t> raw(h->raw_header.begin(), h->raw_header.begin() + 1723);
    // Byte 17 holds the variable count. The reader checks the header CRC, so the read below passes
    // because write_header computes a new CRC over the patched and shortened image.
    raw[17] = 204;
    const Bytes short_file = header_file(vars, &raw);
    EXPECT_EQ(short_file.size(), 1741u);
    auto h204 = read_header_with_code_page(std::as_bytes(std::span(short_file)), std::nullopt);
    ASSERT_TRUE(h204) << h204.error().to_string();
    EXPECT_EQ(h204->variable_count, 204);
}

TEST(R12Codec, HeaderErrors) {
    HeaderVariables too_long;
    // One character more than the 32 that fit. The error names the string's offset in the header,
    // so a moved field changes this message too.
    too_long.dimblk = std::string(33, 'x');
    SectionLayout layout;
    auto w = write_header(too_long, layout, {}, {}, 0, nullptr);
    ASSERT_FALSE(w);
    EXPECT_EQ(message(w.error()),
              "Invalid file format: AC1009 header string at 0x2f6 must fit in 32 encoded bytes without NUL (got 33)");
    HeaderVariables menu;
    menu.menu = std::string(61, 'm');
    EXPECT_EQ(message(write_header(menu, layout, {}, {}, 0, nullptr).error()),
              "Invalid file format: AC1009 MENU must fit in 60 encoded bytes without NUL (got 61)");

    const Bytes good = header_file(HeaderVariables{});
    struct Case {
        std::function<void(Bytes&)> damage;
        const char* message;
    };
    // The damage is placed by region. 1740 bytes is one less than the shorter of the two header
    // forms, byte 500 lies in the image covered by the CRC, and byte 1730 lies behind the CRC, in
    // the sentinel that fills bytes 1727 to 1742. A wrong count or version text gets its own
    // message instead of a CRC mismatch.
    const std::vector<Case> cases = {
        {[](Bytes& b) { b[17] = 206; }, "Unsupported AC1009 header variable count: 206"},
        {[](Bytes& b) { b.resize(1740); }, "Invalid AC1009 header"},
        {[](Bytes& b) { b[1] = 'X'; }, "Invalid AC1009 header"},
        {[](Bytes& b) { b[500] ^= 1; }, "AC1009 header CRC mismatch"},
        {[](Bytes& b) { b[1730] ^= 1; }, "Missing AC1009 entity sentinel"},
    };
    for (const Case& c : cases) {
        // The damage is done to a fresh copy, so that one case does not carry over into the next.
        Bytes b = good;
        c.damage(b);
        auto h = read_header_with_code_page(std::as_bytes(std::span(b)), std::nullopt);
        // This must stop the test on success, because error() may not be called on a result that
        // holds a value.
        ASSERT_FALSE(h) << c.message;
        EXPECT_EQ(message(h.error()), std::string("Invalid file format: ") + c.message);
    }
}

tables::TableLists one_table(std::size_t t, std::vector<EntityRecord> records) {
    tables::TableLists lists;
    lists[t] = std::move(records);
    return lists;
}

// Encodes the records as table t and decodes that table alone. The linetype names go into the
// LTYPE table and, in the same order, to the decoder, because a layer refers to its linetype by
// position. An encoding error is passed on to the caller.
DxfResult<std::vector<EntityRecord>> round_trip(std::size_t t, std::vector<EntityRecord> records,
                                                std::vector<std::string> linetypes = {}) {
    tables::TableLists lists = one_table(t, records);
    for (const std::string& name : linetypes) lists[kLtype].push_back(rec("LTYPE", {{2, name}}));
    auto bytes = tables::encode_tables(lists, {}, "ANSI_1252");
    if (!bytes) return std::unexpected(bytes.error());
    const auto& b = (*bytes)[t];
    return tables::decode_table(kTableNames[t], std::as_bytes(std::span(b)), tables::record_size(t),
                                static_cast<std::uint16_t>(records.size()), linetypes, "ANSI_1252");
}

TEST(R12Codec, TableRecords) {
    // "bylayer" is not among the linetypes passed in, yet it is accepted and comes back in
    // capitals, whereas an unknown name such as "NOPE" below is refused. The second name has 32
    // characters and fills its field exactly.
    auto layers = round_trip(kLayer, {rec("LAYER", {{2, "WALLS"}, {62, "3"}, {6, "bylayer"}}),
                                      rec("LAYER", {{2, std::string(32, 'L')}, {6, "DASHED"}})},
                             {"CONTINUOUS", "DASHED"});
    ASSERT_TRUE(layers) << layers.error().to_string();
    EXPECT_EQ((*layers)[0].pairs, (Pairs{{2, "WALLS"}, {70, "0"}, {62, "3"}, {6, "BYLAYER"}}));
    EXPECT_EQ((*layers)[1].text(2), std::string(32, 'L'));
    EXPECT_EQ((*layers)[1].table_word, -1);

    auto vport = round_trip(kVport, {rec("VPORT", {{2, "*ACTIVE"}, {74, "1"}})});
    ASSERT_TRUE(vport);
    EXPECT_EQ((*vport)[0].text(74), "1");
    // Group 72 was not given, so this is the default for a record that leaves it out.
    EXPECT_EQ((*vport)[0].text(72), "100");

    // 1073742112 is 0x40000120: the flag 0x40000000 plus the offset 0x120. Group 90 reads back as
    // the whole word, and block_flags holds the flag part.
    auto block = rec("BLOCK_RECORD", {{2, "B"}, {90, "1073742112"}});
    block.block_flags = 0x40000000;
    auto blocks = round_trip(kBlock, {block});
    ASSERT_TRUE(blocks);
    EXPECT_EQ((*blocks)[0].text(90), "1073742112");
    EXPECT_EQ((*blocks)[0].block_flags, 0x40000000u);

    auto dims = round_trip(kDimstyle, {rec("DIMSTYLE", {{2, "STANDARD"}})});
    ASSERT_TRUE(dims);
    EXPECT_EQ((*dims)[0].text(41), "0.18");
    EXPECT_EQ((*dims)[0].text(143), "25.4");
    EXPECT_EQ((*dims)[0].text(171), "2");

    // The dashes are 0.5, -0.25 and 0.5. Group 40 is derived as the sum of their absolute values,
    // 1.25, and group 73 as their count.
    Pairs dashes = {{2, "D"}};
    for (int i = 0; i < 3; ++i) dashes.push_back({49, i % 2 ? "-0.25" : "0.5"});
    auto ltype = round_trip(kLtype, {rec("LTYPE", dashes)});
    ASSERT_TRUE(ltype);
    EXPECT_EQ((*ltype)[0].text(40), "1.25");
    EXPECT_EQ((*ltype)[0].text(73), "3");

    struct Case {
        std::size_t table;
        Pairs pairs;
        const char* message;
    };
    Pairs thirteen = {{2, "D"}};
    for (int i = 0; i < 13; ++i) thirteen.push_back({49, "1"});
    // The numbers and lengths lie outside their limits: 13 dashes against 12, 33 bytes against 32,
    // 40000 against 32767, 256 against 255 and 65536 against 65535. The dash " 1" is refused for
    // its leading space, although integer() accepts spaces around a number.
    const std::vector<Case> cases = {
        {kLtype, thirteen, "AC1009 linetypes support at most 12 dashes"},
        {kLtype, {{2, "D"}, {49, " 1"}}, "Invalid AC1009 linetype dash"},
        {kLtype, {{2, "D"}, {74, "2"}}, "Complex linetypes are unavailable in R12 DWG"},
        {kLayer, {{2, std::string(33, 'L')}}, "AC1009 table string exceeds 32 encoded bytes: \"LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL\""},
        {kLayer, {{2, "X"}, {6, "NOPE"}}, "AC1009 record references missing linetype \"NOPE\""},
        {kLayer, {{2, "X"}, {62, "40000"}}, "AC1009 layer color exceeds signed-short range"},
        {kLayer, {{2, "X"}, {70, "256"}}, "AC1009 table flags exceeds byte range"},
        {kVx, {{2, "X"}, {90, "65536"}}, "Invalid AC1009 viewport entity address"},
    };
    for (const Case& c : cases) {
        auto r = tables::encode_tables(one_table(c.table, {rec(std::string(kTableNames[c.table]), c.pairs)}), {}, "");
        ASSERT_FALSE(r) << c.message;
        EXPECT_EQ(message(r.error()), std::string("Invalid file format: ") + c.message);
    }
    // No bytes are passed although one record is announced. The error still names the record size,
    // so the size is checked before the data is touched.
    EXPECT_EQ(message(tables::decode_table("LAYER", {}, 40, 1, {}, "").error()),
              "Invalid file format: Unsupported AC1009 LAYER record size 40");
}

// A name's position in its list is the index that goes into the record, so "WALLS" is layer 1 and
// "ROMANS" is style 1. Reordering the lists changes the encoded bytes and the shape style expected
// below.
EntityTables names() {
    EntityTables t;
    t.layers = {"0", "WALLS"};
    t.linetypes = {"CONTINUOUS", "DASHED"};
    t.styles = {"STANDARD", "ROMANS"};
    t.blocks = {"*MODEL_SPACE", "B"};
    t.dimstyles = {"STANDARD"};
    t.appids = {"ACAD", "X", "APP"};
    return t;
}

DxfResult<Bytes> encode(const EntityRecord& r, std::uint32_t owner = 0) {
    return entities::encode_record(r, names(), owner, LegacyEncoding::windows_1252());
}

// decode_record takes a record without its CRC, hence the two bytes cut from the end. The CRC
// itself is not checked on this path.
DxfResult<entities::DecodedRecord> decode(const Bytes& b) {
    return entities::decode_record(std::as_bytes(std::span(b)).first(b.size() - 2), names(),
                                   LegacyEncoding::windows_1252());
}

TEST(R12Codec, EntityRecordLayout) {
    auto line = encode(rec("LINE", {{8, "0"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"}}));
    ASSERT_TRUE(line);
    // 58 bytes are an 8-byte start (kind, flags, length, layer, option), six doubles of 8 bytes
    // and a 2-byte CRC. Both Z values are among the doubles, so the flag byte stays 0.
    EXPECT_EQ(line->size(), 58u);
    EXPECT_EQ((*line)[1], 0);
    EXPECT_EQ((*line)[2], 58);
    auto text = encode(rec("TEXT", {{8, "0"}, {10, "1"}, {20, "1"}, {30, "2.5"}, {1, "x"}, {5, "1A2"}, {62, "-5"}}));
    ASSERT_TRUE(text);
    // The three flags announce the three optional fields: colour, elevation and handle. For TEXT a
    // Z of 2.5 becomes such an elevation.
    EXPECT_EQ((*text)[1], 0x01 | 0x04 | 0x20);
    // layer, option, colour byte, elevation, handle
    EXPECT_EQ((*text)[8], 0xFB);
    // The handle starts at 17, after the colour at 8 and the elevation in 9 to 16. It is a length
    // byte followed by the bytes, highest first, so the odd digit count of "1A2" is padded to 01
    // A2.
    EXPECT_EQ((Bytes(text->begin() + 17, text->begin() + 20)), (Bytes{2, 0x01, 0xA2}));
    auto jump = encode(rec("JUMP", {{90, "-1"}}));
    ASSERT_TRUE(jump);
    EXPECT_EQ((Bytes(jump->begin() + 4, jump->begin() + 8)), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    // A JUMP has no layer or option: 4 bytes of start, a 4-byte target and the CRC make 10.
    EXPECT_EQ(jump->size(), 10u);
    auto lw = encode(rec("LWPOLYLINE", {}));
    ASSERT_FALSE(lw);
    EXPECT_EQ(lw.error().kind(), DxfError::Kind::UnsupportedVersion);
    EXPECT_EQ(message(lw.error()).find("LWPOLYLINE is unavailable in R12 DWG") != std::string::npos, true);

    // Sections link each SEQEND to its opener.
    auto section = entities::encode_entities(
        {rec("POLYLINE", {{8, "0"}}), rec("VERTEX", {{8, "0"}}), rec("SEQEND", {{8, "0"}})}, names(), 1000, "");
    ASSERT_TRUE(section);
    // The SEQEND is the last record and takes 14 bytes: 8 of start, 4 of owner address and 2 of
    // CRC. The owner is 1000 (0x3E8), the section start passed in, because the POLYLINE is the
    // first record.
    const std::size_t seqend = section->size() - 14;
    EXPECT_EQ((Bytes(section->begin() + seqend + 8, section->begin() + seqend + 12)), (Bytes{0xE8, 0x03, 0, 0}));
}

TEST(R12Codec, EntityRoundTrips) {
    const std::vector<EntityRecord> records = {
        rec("TEXT", {{8, "WALLS"}, {6, "DASHED"}, {39, "2"}, {10, "1"}, {20, "2"}, {30, "3"}, {40, "2.5"}, {1, "hi"},
                     {50, "45"}, {7, "ROMANS"}, {72, "1"}, {11, "4"}, {21, "5"}}),
        rec("ARC", {{8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "3"}, {50, "0"}, {51, "90"}, {210, "0"}, {220, "0"}, {230, "-1"}}),
        rec("INSERT", {{8, "0"}, {66, "1"}, {2, "B"}, {10, "1"}, {20, "1"}, {30, "0"}, {41, "2"}, {70, "3"}}),
        rec("VERTEX", {{8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "128"}, {71, "1"}, {72, "-2"}, {73, "3"}}),
        rec("DIMENSION", {{8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}, {70, "33"}, {3, "STANDARD"}}),
        rec("ATTDEF", {{8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {1, ""}, {3, ""}, {2, "TAG"}, {70, "0"}}),
        rec("POINT", {{8, "0"}, {67, "1"}, {10, "1"}, {20, "2"}, {30, "3"}, {1001, "APP"}, {1000, "hello"},
                      {1010, "1"}, {1020, "2"}, {1030, "3"}, {1002, "{"}, {1002, "}"}, {1004, "0A1B"}, {1005, "1A2"},
                      {1070, "-5"}, {1071, "70000"}, {1040, "0.5"}}),
        rec("SHAPE", {{8, "0"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "1"}, {70, "12"}, {7, "ROMANS"}}),
    };
    // Equal bytes after a second encoding show that decoding lost nothing the format stores. The
    // groups are then compared one by one.
    for (const EntityRecord& r : records) {
        auto bytes = encode(r);
        ASSERT_TRUE(bytes) << r.kind << ": " << bytes.error().to_string();
        auto back = decode(*bytes);
        ASSERT_TRUE(back) << r.kind << ": " << back.error().to_string();
        auto again = encode(back->record);
        ASSERT_TRUE(again) << r.kind;
        EXPECT_EQ(*again, *bytes) << r.kind << " reads back as the same record";
        for (const auto& [code, value] : r.pairs) {
            // These groups are left to the byte comparison above; group 70 of the DIMENSION is
            // also checked after the loop.
            if (code == 66 || (r.kind == "DIMENSION" && code == 70) || code == 1020 || code == 1030) continue;
            const std::string* got = back->record.find(code);
            ASSERT_NE(got, nullptr) << r.kind << " " << code;
            // Comparing numbers lets "1" match "1.0". A name parses to no number on either side
            // and counts as 0, so for text this shows that the group is present.
            EXPECT_EQ(parse_decimal_double(*got).value_or(0), parse_decimal_double(value).value_or(0))
                << r.kind << " " << code;
        }
    }
    // The indexes 4 and 7 are the DIMENSION and the SHAPE in the list above and must follow it
    // when records are inserted.
    auto dim = decode(*encode(records[4]));
    EXPECT_EQ(dim->record.text(70), "33");
    auto shape = decode(*encode(records[7]));
    EXPECT_EQ(shape->record.shape_style, 1);
}

// The codec reads the numbers and handles of group text as the DXF reader
// does: a sign after a sign is no number, and a handle is trimmed.
TEST(R12Codec, GroupTextReadsAsTheSharedReaders) {
    EXPECT_FALSE(parse_decimal_i64("+-5"));
    EXPECT_FALSE(parse_decimal_double("+-5"));
    const EntityRecord r = rec("LINE", {{62, "+-5"}, {39, "+-5"}, {70, " +5 "}});
    // A value that does not parse gives the fallback passed in, here 256 and then 7.0, while " +5
    // " is trimmed and its single sign accepted.
    EXPECT_EQ(r.integer(62, 256), 256);
    EXPECT_EQ(r.number(39, 7.0), 7.0);
    EXPECT_EQ(r.integer(70, 0), 5);
    const EntityRecord insert =
        rec("INSERT", {{8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {30, "0"}, {62, "+-5"}});
    const EntityRecord plain = rec("INSERT", {{8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {30, "0"}});
    EXPECT_EQ(encode(insert).value(), encode(plain).value()) << "the colour stays by layer";
}

TEST(R12Codec, ExtendedData) {
    const EntityRecord r = rec("LINE", {{1001, "ACAD"}, {1000, "hello"}, {1070, "7"}});
    EntityTables t = names();
    // "ACAD" is moved to position 2 so that the index in the encoded bytes differs from the usual
    // 0.
    t.appids = {"X", "Y", "ACAD"};
    auto eed = entities::encode_eed(r, t, LegacyEncoding::windows_1252());
    ASSERT_TRUE(eed);
    // An item starts with its group code less 1000: 1001 gives 1 and the application index 2 in
    // two bytes, 1000 gives 0, the length 5 and the text, and 1070 gives 0x46 and the value 7, low
    // byte first.
    EXPECT_EQ(*eed, (Bytes{0x01, 0x02, 0x00, 0x00, 0x05, 'h', 'e', 'l', 'l', 'o', 0x46, 0x07, 0x00}));
    struct Case {
        Pairs pairs;
        const char* message;
    };
    // Unlike a bad colour, which falls back to by layer, a bad value here fails the encoding.
    // "abc" has an odd number of hex digits, and 256 characters do not fit a one-byte length.
    const std::vector<Case> cases = {
        {{{1070, "40000"}}, "Invalid R12 XDATA short \"40000\""},
        // A sign after a sign is no number, as for every reader of group text.
        {{{1070, "+-5"}}, "Invalid R12 XDATA short \"+-5\""},
        {{{1071, "+-5"}}, "Invalid R12 XDATA long"},
        {{{1040, "+-5"}}, "Invalid R12 XDATA real"},
        {{{1006, "x"}}, "Unsupported R12 XDATA code 1006"},
        {{{1300, "x"}}, "Unsupported R12 XDATA code"},
        {{{1004, "abc"}}, "Invalid R12 binary hex string"},
        {{{1005, "+"}}, "Invalid R12 XDATA handle"},
        {{{1000, std::string(256, 'a')}}, "R12 XDATA string exceeds 255 bytes"},
    };
    for (const Case& c : cases) {
        auto e = entities::encode_eed(rec("LINE", c.pairs), t, LegacyEncoding::windows_1252());
        ASSERT_FALSE(e) << c.message;
        EXPECT_EQ(message(e.error()), std::string("Invalid file format: ") + c.message);
    }
    EntityRecord out("LINE");
    // Item 6 would be group 1006, the code the encoder refuses above.
    const Bytes unknown = {6};
    EXPECT_EQ(message(entities::decode_eed(std::as_bytes(std::span(unknown)), t, LegacyEncoding::windows_1252(), out).error()),
              "Invalid file format: Unknown R12 XDATA item 6");
}

}  // namespace
}  // namespace plotwerk::io::dwg::r12
