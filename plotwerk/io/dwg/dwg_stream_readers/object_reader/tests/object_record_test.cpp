// Object record framing, the split into streams and the common data, over
// records built with the bit writers.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/curves.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/type_codes.hpp"
#include "plotwerk/io/dwg/tests/object_record_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::Bytes;

// The handle map stays empty because reading by offset does not consult it. Tests that go through
// read_raw_record pass no data either, since the record is then handed over separately.
DwgObjectReader make_reader(Bytes data, DxfVersion v) {
    return DwgObjectReader::create(std::move(data), v, {}).value();
}

// Folding success into the text "ok" lets one string comparison cover both outcomes, with the
// exact error text.
std::string parse_message(const DxfResult<FramedRecord>& r) {
    return r ? std::string("ok") : r.error().to_string();
}

// Each value is cut to its low 8 bits, so the lists must stay within 0 to 255.
Bytes bytes_of(std::initializer_list<unsigned> list) {
    Bytes out;
    for (unsigned b : list) out.push_back(std::byte(b));
    return out;
}

TEST(DwgObjectReader, FramingErrors) {
    struct Case {
        const char* name;
        DxfVersion version;
        Bytes data;
        std::uint64_t offset;
        std::string message;
    };
    // The record size comes in little-endian 16-bit words of 15 value bits each, lowest first,
    // where a set top bit announces another word. Four words hold 60 bits, so the fifth has room
    // for 4 more: 15 gives 2^64 - 1, and 16 would need bit 64. A sixth word is an overflow if its
    // two bytes are there and a truncation if they are not. The handle-stream size uses bytes of 7
    // value bits in the same way: nine bytes hold 63 bits, so a 2 in the tenth lands on bit 64.
    const Case cases[] = {
        {"offset at end", DxfVersion::AC1015, bytes_of({1, 0, 0}), 3,
         "Parse error: Object offset 3 out of range (data len 3)"},
        {"one byte of size", DxfVersion::AC1015, bytes_of({1}), 0, "Parse error: Truncated DWG record framing"},
        {"continued size without second word", DxfVersion::AC1015, bytes_of({0, 0x80, 1}), 0,
         "Parse error: Truncated DWG record framing"},
        // Five words with 15 in the fifth decode; the record is then too long.
        {"five words, fifth 15", DxfVersion::AC1015,
         bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 15, 0, 1}), 0,
         "Parse error: Object record extends past data: offset=0, size=18446744073709551615, data_len=11"},
        {"five words, fifth 16", DxfVersion::AC1015,
         bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 16, 0, 1}), 0,
         "Parse error: DWG record framing integer overflow"},
        {"five words, fifth continued", DxfVersion::AC1015,
         bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0x80, 0, 0}), 0,
         "Parse error: DWG record framing integer overflow"},
        {"five words, fifth continued at end", DxfVersion::AC1015,
         bytes_of({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0x80, 0}), 0,
         "Parse error: Truncated DWG record framing"},
        {"handle-stream size cut", DxfVersion::AC1024, bytes_of({1, 0, 0x80}), 0,
         "Parse error: Truncated DWG record framing"},
        {"handle-stream size too wide", DxfVersion::AC1024,
         bytes_of({1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}), 0,
         "Parse error: DWG record framing integer overflow"},
        {"record past data", DxfVersion::AC1015, bytes_of({4, 0, 1, 2}), 0,
         "Parse error: Object record extends past data: offset=0, size=4, data_len=4"},
        {"empty record from R2007", DxfVersion::AC1021, bytes_of({0, 0}), 0,
         "Parse error: Invalid DWG object handle-stream boundary"},
    };
    for (const auto& c : cases) {
        const auto reader = make_reader(c.data, c.version);
        EXPECT_EQ(parse_message(reader.read_record_at(c.offset)), c.message) << c.name;
    }
}

TEST(DwgObjectReader, TypePeek) {
    // AC1024+: code 01 adds 496 to the byte; code 1x reads two bytes.
    // (R2010+ framing: size, handle-stream size, record.)
    const auto later = make_reader(bytes_of({2, 0, 0, 0x40, 0x80, 3, 0, 0, 0x80, 0x80, 0x40}), DxfVersion::AC1027);
    // The record bytes 0x40 0x80 are the bits 01, then 00000010, so the code is 496 + 2. The next
    // record starts at 5, after the two size bytes, one handle-stream byte and these two bytes.
    EXPECT_EQ(later.type_code_at(0).value(), 498);
    EXPECT_EQ(later.type_code_at(5).value(), 0x0102);  // bits 10, then 0x02, 0x01
    // Earlier: the bit-short codes.
    const auto earlier = make_reader(bytes_of({1, 0, 0x80, 1, 0, 0xC0, 1, 0, 0x44, 0x80}), DxfVersion::AC1015);
    // The two leading bits can be the whole code: 10 stands for 0 and 11 for 256, with nothing
    // more to read.
    EXPECT_EQ(earlier.type_code_at(0).value(), 0);
    EXPECT_EQ(earlier.type_code_at(3).value(), 256);
    // 0x44 0xC0 is 01 followed by 00010011, a one-byte value of 19.
    EXPECT_EQ(make_reader(bytes_of({2, 0, 0x44, 0xC0}), DxfVersion::AC1015).type_code_at(0).value(), 19);

    // The size is 0, so the 5 lies outside the record and must not be taken for its type.
    const auto empty = make_reader(bytes_of({0, 0, 5}), DxfVersion::AC1015);
    EXPECT_EQ(empty.type_code_at(0).error().to_string(), "Parse error: Object record at 0 has no type prefix");
    // An empty record frames before R2007; the first read then fails.
    auto framed = empty.read_record_at(0);
    ASSERT_TRUE(framed.has_value());
    // The split itself succeeds, and the failed read shows only through check_error. Callers
    // therefore have to check the reader as well as the result.
    EXPECT_FALSE(framed->reader.check_error().has_value());
}

TEST(DwgObjectReader, ConstructionAndHandles) {
    // The version is refused whatever the data, since the family that decides the framing cannot
    // be found from it.
    auto bad = DwgObjectReader::create({}, DxfVersion::Unknown, {});
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().kind(), DxfError::Kind::UnsupportedVersion);
    EXPECT_EQ(bad.error().text(), "Unknown");
    EXPECT_TRUE(make_reader({}, DxfVersion::AC1015).handles().empty());

    DwgObjectReader::HandleOffsets map;
    map.emplace(Handle(0x2A), 7);
    // The offset 7 lies outside the empty data, yet the reader is created: offsets are checked
    // when a record is read, not when the map is taken over.
    const auto reader = DwgObjectReader::create({}, DxfVersion::AC1018, std::move(map)).value();
    ASSERT_EQ(reader.handles().size(), 1u);
    EXPECT_EQ(reader.offset_of(Handle(0x2A)), 7u);
    EXPECT_EQ(reader.offset_of(Handle(0x2B)), std::nullopt);
    EXPECT_EQ(reader.dwg_version(), DwgVersion::AC18);
}

TEST(DwgObjectReader, SortedOffsetsComeInHandleOrder) {
    // Handles of a short range (placed by distance) and scattered ones
    // (sorted), each with its own offset.
    const std::vector<std::vector<std::uint64_t>> cases = {
        {},
        {0x2A},
        {0x15, 0x11, 0x13, 0x12, 0x10, 0x14, 0x1F},
        {0xFFFFFFFFFFFFFFFF, 1, 0x10000, 0x7},
    };
    for (const auto& handles : cases) {
        DwgObjectReader::HandleOffsets map;
        // The XOR gives each handle a different offset, and one whose order differs from that of
        // the handles: 0x15 gets 0x5A4F, but the larger 0x1F gets 0x5A45. Sorting by offset, or
        // pairing a handle with the wrong one, would therefore show.
        for (const std::uint64_t h : handles) map.emplace(Handle(h), h ^ 0x5A5A);
        const auto reader = DwgObjectReader::create({}, DxfVersion::AC1018, std::move(map)).value();
        std::vector<std::uint64_t> sorted = handles;
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::pair<Handle, std::uint64_t>> expected;
        for (const std::uint64_t h : sorted) expected.emplace_back(Handle(h), h ^ 0x5A5A);
        EXPECT_EQ(reader.sorted_offsets(), expected) << handles.size() << " handles";
    }
}

TEST(DwgObjectReader, BlocksGivenBackAreNotReadAgain) {
    // Records of one type byte at 0 and at the end, and between them one of
    // 9000 bytes over several blocks. Blocks lie on the memory's 4 KiB
    // boundaries, so each case names its blocks through the reader.
    constexpr std::uint64_t kBlock = DwgObjectReader::kGiveBackBlock;
    // The section has 24676 bytes. The long record starts at 8192 and ends before 17194, and the
    // last record takes the final three bytes, 24673 to 24675, so it also checks a record that
    // ends exactly with the data.
    Bytes data(6 * kBlock + 100, std::byte{0});
    const std::uint64_t middle = 2 * kBlock, last = data.size() - 3;
    for (const auto& [at, size] : {std::pair{std::uint64_t{0}, 1u}, std::pair{middle, 9000u}, std::pair{last, 1u}}) {
        // The size goes in low byte first: 9000 is 0x2328, stored as 0x28 0x23, and its clear top
        // bit makes it a single word. The 0x80 that follows starts with the bits 10, which is type
        // code 0.
        data[at] = std::byte(size & 0xFF), data[at + 1] = std::byte(size >> 8), data[at + 2] = std::byte{0x80};
    }
    using Range = std::pair<std::size_t, std::size_t>;
    // The block numbers depend on where the reader's copy of the data lies in memory, so a case
    // holds a function that asks the reader for them instead of fixed numbers. The three flags
    // tell whether the first, the long and the last record can still be read. Byte 2 * kBlock +
    // 9001 is the last byte of the long record.
    struct Case {
        const char* name;
        Range (*blocks)(const DwgObjectReader&);
        bool first, across, end;
    } cases[] = {
        {"the first record's", [](const DwgObjectReader& r) { return Range{0, r.block_of(2) + 1}; }, false, true, true},
        {"one the long record reaches into",
         [](const DwgObjectReader& r) { return Range{r.block_of(2 * kBlock + 9001), r.block_of(2 * kBlock + 9001) + 1}; },
         true, false, true},
        {"all", [](const DwgObjectReader& r) { return Range{0, r.block_count()}; }, false, false, false},
        {"none", [](const DwgObjectReader&) { return Range{3, 3}; }, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case needs a reader of its own, because blocks given back stay gone for that
        // reader.
        DwgObjectReader reader = make_reader(data, DxfVersion::AC1015);
        const auto [first, end] = c.blocks(reader);
        // The range is half open: 3 to 3 gives back nothing, and block_count() as its end takes in
        // the last block.
        reader.give_back_blocks(first, end);
        EXPECT_EQ(reader.read_record_at(0).has_value(), c.first);
        // Peeking at the type has to refuse the record too, since it reads the same bytes.
        EXPECT_EQ(reader.type_code_at(0).has_value(), c.first);
        // One lost block is enough to refuse a record, even when its size and first bytes lie in a
        // block that is still there.
        EXPECT_EQ(reader.read_record_at(middle).has_value(), c.across);
        EXPECT_EQ(reader.read_record_at(last).has_value(), c.end);
        if (!c.first) {
            EXPECT_EQ(parse_message(reader.read_record_at(0)),
                      "Parse error: Object record at 0 lies in a part of the section already read");
        }
    }
}

TEST(DwgObjectReader, MeshFaceBudget) {
    // An unknown memory size gives the defaults.
    EXPECT_EQ(MeshFaceBudget::from_memory_bytes(std::nullopt).faces, 250000u);
    // 1000 / 384 is 2, far below the default, which then applies.
    EXPECT_EQ(MeshFaceBudget::from_memory_bytes(1000).indices, 1000000u);
    // This size divides evenly by both divisors: 1920000000 / 1920 is 1000000 faces and 1920000000
    // / 384 is 5000000 indices, both above the defaults.
    const auto big = MeshFaceBudget::from_memory_bytes(std::uint64_t{1920} * 1000000);
    EXPECT_EQ(big.faces, 1000000u);
    EXPECT_EQ(big.indices, 5000000u);
}

// An R2000 record: type, RL, then bits; the RL may reach the record's end.
TEST(DwgObjectReader, R2000HandleBoundary) {
    for (const std::int32_t extra : {0, 1}) {
        DwgBitWriter w(DwgVersion::AC15, DxfVersion::AC1015);
        w.write_object_type(19);
        w.write_raw_long(0);
        w.write_byte(0);
        Bytes record = w.take();
        // The first pass only measures the record. The long always takes 32 bits, so writing the
        // real value in the second pass does not change the length. The 10 type bits, the long and
        // the byte make 50 bits, padded to 7 bytes: a boundary of 56 is the record's end and is
        // accepted, 57 is not.
        const auto a = static_cast<std::int32_t>(record.size() * 8) + extra;
        DwgBitWriter fix(DwgVersion::AC15, DxfVersion::AC1015);
        fix.write_object_type(19);
        fix.write_raw_long(a);
        fix.write_byte(0);
        const auto reader = make_reader({}, DxfVersion::AC1015);
        auto framed = reader.read_raw_record(fix.take(), 0);
        EXPECT_EQ(framed.has_value(), extra == 0) << extra;
        if (framed) {
            // With the boundary at the very end the handle stream is empty, which is allowed.
            EXPECT_EQ(framed->reader.handle_remaining_bits(), 0);
        }
    }
}

TEST(DwgObjectReader, R2007StreamSplit) {
    // R2010: a handle-stream size that leaves no main data is rejected.
    {
        DwgBitWriter w(DwgVersion::AC24, DxfVersion::AC1024);
        w.write_object_type(19);  // 10 bits
        for (int i = 0; i < 30; ++i) w.write_bit(false);
        const Bytes record = w.take();
        const auto reader = make_reader({}, DxfVersion::AC1024);
        // The record has 40 bits. A handle stream of 30 would start at bit 10, directly after the
        // type, and leave no room for the bit that tells whether there is a text stream. With 29
        // that single bit remains, and it is clear, so the record is accepted.
        EXPECT_EQ(parse_message(reader.read_raw_record(record, record.size() * 8 - 10)),
                  "Parse error: Invalid DWG object handle-stream boundary");
        EXPECT_EQ(parse_message(reader.read_raw_record(record, record.size() * 8 - 11)), "ok");
    }
    // A clear end bit: no text stream, the main data ends one bit before the
    // handle stream.
    {
        auto w = DwgMergedWriter::with_encoding(DwgVersion::AC21, DxfVersion::AC1021, std::nullopt);
        w.main().write_object_type(19);
        // The size field must be reserved directly after the type, which is where the split looks
        // for it in this version.
        w.reserve_size_field();
        w.main().write_raw_short(0x1234);
        w.handles().write_handle(5, 0x77);
        const Bytes record = w.merge();
        const auto reader = make_reader({}, DxfVersion::AC1021);
        auto framed = reader.read_raw_record(record, 0);
        ASSERT_TRUE(framed.has_value());
        // The start is asked for after merge has joined the streams.
        const std::int64_t h = *w.handle_stream_start();
        EXPECT_EQ(framed->reader.main_end, h - 1);
        // The type takes 10 bits and the size field 32, so the data begins at bit 42. Its 16 bits
        // end at 58, where the clear end bit stands, and the handles begin at 59.
        EXPECT_EQ(framed->reader.main_remaining_bits(), 16);
        EXPECT_EQ(framed->reader.main().read_raw_short(), 0x1234);
        EXPECT_EQ(framed->reader.read_handle(), 0x77u);
    }
    // A text stream whose size reaches before the main data overlaps it.
    {
        DwgBitWriter w(DwgVersion::AC21, DxfVersion::AC1021);
        w.write_object_type(19);
        // The handle stream is placed at bit 67, so the end bit is bit 66 and the 16-bit text size
        // takes bits 50 to 65. A text of 20 bits would have to lie at 30 to 49, but the type and
        // this long reach up to bit 42.
        w.write_raw_long(10 + 32 + 8 + 17);
        w.write_byte(0);
        w.write_raw_short(20);  // 20 text bits would start before the prefix
        w.write_bit(true);
        const auto reader = make_reader({}, DxfVersion::AC1021);
        EXPECT_EQ(parse_message(reader.read_raw_record(w.take(), 0)),
                  "Parse error: DWG text stream overlaps object prefix");
    }
}

// One version with a colour and an entity mode that its records can hold. The mode decides whether
// an owner handle is stored: with 0 it is, otherwise the owner reads as the null handle.
struct LineCase {
    DxfVersion version;
    Color color;
    std::uint8_t entity_mode;
};

class CommonEntityData : public ::testing::TestWithParam<LineCase> {};

// A LINE of every version through framing, common data and its decoder.
TEST_P(CommonEntityData, LineRoundTrip) {
    const LineCase c = GetParam();
    testing::EntityFixture e;
    e.color = c.color;
    e.entity_mode = c.entity_mode;
    const DwgVersion f = testing::family_of(c.version);
    // The fixture writes the framing and the common data, and the callback adds only the LINE body
    // after them.
    const Bytes data = testing::entity_record(c.version, 19, e, [&](DwgMergedWriter& w) {
        DwgBitWriter& m = w.main();
        // Up to R14 the two points are stored whole. Later versions pair the coordinates, and each
        // end coordinate is written against the start coordinate before it as its default, so the
        // pairs must keep this order. The clear bit in front says that the z pair is stored as
        // well.
        if (f <= DwgVersion::AC12) {
            m.write_3bit_double({1, 2, 3});
            m.write_3bit_double({4, 5, 6});
        } else {
            m.write_bit(false);
            m.write_raw_double(1);
            m.write_bit_double_with_default(4, 1);
            m.write_raw_double(2);
            m.write_bit_double_with_default(5, 2);
            m.write_raw_double(3);
            m.write_bit_double_with_default(6, 3);
        }
        m.write_bit_thickness(0.5);
        m.write_bit_extrusion({0, 0, 1});
    });
    // Three foreign bytes put the record at offset 3, so a reader that ignored the offset or
    // counted positions from the start of the section would fail.
    Bytes section = bytes_of({0xAA, 0xBB, 0xCC});
    section.insert(section.end(), data.begin(), data.end());
    const auto reader = make_reader(section, c.version);
    EXPECT_EQ(reader.type_code_at(3).value(), 19);
    auto framed = reader.read_record_at(3);
    ASSERT_TRUE(framed.has_value()) << framed.error().to_string();
    EXPECT_EQ(framed->type_code, 19);
    DwgMergedReader& r = framed->reader;
    // Both calls advance the same reader, and the line starts at the bit where the common data
    // ends, so they cannot change places.
    const auto common = read_common_entity_data(reader, r, framed->type_code);
    const auto line = object_reader::entities::read_line(r, reader.dwg_version());
    // One check after both reads is enough, because an error stays in the reader until it is asked
    // for.
    ASSERT_TRUE(r.check_error().has_value()) << r.check_error().error().to_string();
    EXPECT_EQ(common.common.handle, Handle(e.handle));
    EXPECT_EQ(common.common.type_code, 19);
    EXPECT_EQ(common.entity_mode, c.entity_mode);
    EXPECT_EQ(common.owner, Handle(c.entity_mode == 0 ? e.owner : 0));
    EXPECT_EQ(common.layer, Handle(e.layer));
    EXPECT_EQ(common.color, c.color);
    EXPECT_EQ(common.line_type_scale, 1.0);
    // Records up to R14 hold no line weight, and the field stays 0.
    EXPECT_EQ(common.line_weight, f <= DwgVersion::AC12 ? 0 : 29);
    EXPECT_FALSE(common.xdictionary.has_value());
    EXPECT_FALSE(common.previous_entity.has_value());
    EXPECT_EQ(line.start, (DwgPoint3{1, 2, 3}));
    EXPECT_EQ(line.end, (DwgPoint3{4, 5, 6}));
    EXPECT_EQ(line.thickness, 0.5);
    EXPECT_EQ(line.extrusion, (DwgPoint3{0, 0, 1}));
}

INSTANTIATE_TEST_SUITE_P(Versions, CommonEntityData,
                         ::testing::Values(LineCase{DxfVersion::AC1014, Color::index(3), 0},
                                           LineCase{DxfVersion::AC1015, Color::index(5), 2},
                                           LineCase{DxfVersion::AC1018, Color::rgb(10, 20, 30), 0},
                                           LineCase{DxfVersion::AC1021, Color::by_block(), 1},
                                           LineCase{DxfVersion::AC1024, Color::index(1), 0},
                                           LineCase{DxfVersion::AC1027, Color::by_layer(), 0}));

// Bare common-data bodies read from the main data alone.
DwgMergedReader bare(DwgBitWriter& w) {
    // The bytes are put under shared ownership because the reader returned here is used after this
    // function's local variables are gone. take() hands over the writer's bytes, so each writer
    // serves one reader.
    auto bytes = std::make_shared<const std::vector<std::byte>>(w.take());
    return DwgMergedReader(DwgBitReader(bytes, w.version(), w.family()));
}

TEST(CommonData, ExtendedDataAndErrors) {
    const auto reader = make_reader({}, DxfVersion::AC1018);
    {
        DwgBitWriter w(DwgVersion::AC18, DxfVersion::AC1018);
        // A bare body starts with the size field, which the common data of this version passes
        // over before the handle.
        w.write_raw_long(0);
        w.write_handle(0, 0x55);
        // One extended-data block consists of its length, the handle it belongs to and that many
        // bytes. The length 0 after it ends the list.
        w.write_bit_short(3);
        w.write_handle(5, 0x12);
        for (std::uint8_t b : {7, 8, 9}) w.write_byte(b);
        w.write_bit_short(0);
        // This set bit marks the place right after the common data. Only padding follows, so the
        // read_bit below returns true only if the list ended at exactly the right bit.
        w.write_bit(true);
        auto r = bare(w);
        const auto common = read_common_data(reader, r, 19);
        ASSERT_EQ(common.extended_data.size(), 1u);
        EXPECT_EQ(common.extended_data[0].first, Handle(0x12));
        EXPECT_EQ(common.extended_data[0].second, bytes_of({7, 8, 9}));
        EXPECT_EQ(common.handle, Handle(0x55));
        EXPECT_EQ(r.own_handle, 0x55u);
        EXPECT_TRUE(r.read_bit());
    }
    {
        DwgBitWriter w(DwgVersion::AC18, DxfVersion::AC1018);
        w.write_raw_long(0);
        w.write_handle(0, 0x55);
        // The two bits 00 announce a full 16-bit value, so these two writes together form a bit
        // short of -5.
        w.write_2bits(0);
        w.write_raw_short(-5);
        auto r = bare(w);
        (void)read_common_data(reader, r, 19);
        EXPECT_EQ(r.check_error().error().text(), "Negative DWG extended-data length");
    }
    {
        // A graphics size of -1: no bytes and the array-count error.
        DwgBitWriter w(DwgVersion::AC18, DxfVersion::AC1018);
        w.write_raw_long(0);
        w.write_handle(0, 0x55);
        w.write_bit_short(0);
        w.write_bit(true);
        w.write_raw_long(-1);
        // These bytes leave plenty to read after the size, so the error comes from the count
        // itself and not from the end of the record.
        for (int i = 0; i < 8; ++i) w.write_byte(0xFF);
        auto r = bare(w);
        const auto common = read_common_entity_data(reader, r, 19);
        EXPECT_FALSE(common.graphics.has_value());
        // The flag was read before the size failed, so it stays true although there are no bytes
        // to go with it.
        EXPECT_TRUE(common.graphics_present);
        // Fields after the failure keep their zero value instead of taking up the bytes that
        // follow.
        EXPECT_EQ(common.line_type_scale, 0.0);
        EXPECT_TRUE(r.check_error().error().text().starts_with("Invalid DWG array count -1: needs 8 main bits"));
    }
}

// An R2000 LINE record up to its reactor count: no extended data, no
// graphics, owner by the block (entity mode 1).
DwgMergedWriter r2000_line_start(const testing::EntityFixture& e) {
    // The reference m is for use in this function only: the writer is returned by value, and the
    // caller takes its own reference from the writer it receives.
    auto w = DwgMergedWriter::with_encoding(DwgVersion::AC15, DxfVersion::AC1015, std::nullopt);
    DwgBitWriter& m = w.main();
    m.write_object_type(19);
    w.reserve_size_field();
    m.write_handle(0, e.handle);
    m.write_bit_short(0);
    m.write_bit(false);
    // Mode 1 stores no owner handle, so the first handle a caller writes is already that of a
    // reactor.
    m.write_2bits(1);
    return w;
}

TEST(CommonData, LinksAndHandleOrder) {
    // R2000 with no-links 0: previous and next precede the layer.
    testing::EntityFixture e;
    // Flags and values go to the main data and handles to their own stream. Only the order within
    // each stream matters to the record; the writes are interleaved here to show which handle
    // belongs to which field.
    auto w = r2000_line_start(e);
    DwgBitWriter& m = w.main();
    m.write_bit_long(1);
    w.handles().write_handle(4, 0x99);  // reactor
    // This version stores the dictionary handle without a flag in the main data, so it has to be
    // written in every record.
    w.handles().write_handle(3, 0x33);  // xdictionary
    m.write_bit(false);                 // links follow
    w.handles().write_handle(4, 0x40);
    w.handles().write_handle(4, 0x41);
    m.write_en_color_with_book(Color::index(2), Transparency::by_layer(), false);
    m.write_bit_double(2.5);
    w.handles().write_handle(5, e.layer);
    // The value 3 says that the line type is given by a handle, and the 0x14 written next is that
    // handle. The 0 written after it promises no further handle.
    m.write_2bits(3);
    w.handles().write_handle(5, 0x14);
    m.write_2bits(0);
    m.write_bit_short(1);
    m.write_byte(13);
    const auto reader = make_reader({}, DxfVersion::AC1015);
    auto framed = reader.read_raw_record(w.merge(), 0);
    ASSERT_TRUE(framed.has_value());
    const auto common = read_common_entity_data(reader, framed->reader, 19);
    ASSERT_TRUE(framed->reader.check_error().has_value());
    // The null handle stands for an owner that is known only from the block the entity lies in.
    EXPECT_EQ(common.owner, Handle());
    ASSERT_EQ(common.reactors.size(), 1u);
    EXPECT_EQ(common.reactors[0], Handle(0x99));
    EXPECT_EQ(common.xdictionary, Handle(0x33));
    EXPECT_EQ(common.previous_entity, Handle(0x40));
    EXPECT_EQ(common.next_entity, Handle(0x41));
    EXPECT_EQ(common.layer, Handle(e.layer));
    EXPECT_EQ(common.line_type_flags, 3);
    EXPECT_EQ(common.line_type, Handle(0x14));
    EXPECT_EQ(common.line_type_scale, 2.5);
    EXPECT_TRUE(common.invisible);
    EXPECT_EQ(common.line_weight, 13);
}

// A reactor count that the record's bits allow but its handle stream cannot
// hold: the reactors that read are kept, and the list ends at the first
// handle that does not read.
TEST(CommonData, HostileReactorCount) {
    testing::EntityFixture e;
    auto w = r2000_line_start(e);
    DwgBitWriter& m = w.main();
    // The 40 bytes that follow give the count of 200 a total of 320 main bits, so the shortage
    // appears only in the handle stream, at the third reactor.
    m.write_bit_long(200);
    for (int i = 0; i < 40; ++i) m.write_byte(0);  // main bits the count may claim
    w.handles().write_handle(4, 0x99);
    w.handles().write_handle(4, 0x9A);
    const auto reader = make_reader({}, DxfVersion::AC1015);
    auto framed = reader.read_raw_record(w.merge(), 0);
    ASSERT_TRUE(framed.has_value());
    const auto common = read_common_entity_data(reader, framed->reader, 19);
    // The shortened list is not passed off as complete: the failed handle leaves its error in the
    // reader.
    EXPECT_FALSE(framed->reader.check_error().has_value());
    ASSERT_EQ(common.reactors.size(), 2u);
    EXPECT_EQ(common.reactors[1], Handle(0x9A));
}

TEST(CommonData, R14ObjectSizeBeyondRecord) {
    DwgBitWriter w(DwgVersion::AC12, DxfVersion::AC1014);
    w.write_object_type(19);
    w.write_handle(0, 0x2A);
    w.write_bit_short(0);
    w.write_bit(false);
    // In R14 the size stands after the extended data and the graphics flag, not after the type.
    // Splitting the record therefore succeeds, and the boundary of 4096 bits, far past these few
    // bytes, is noticed only when the common data is read.
    w.write_raw_long(4096);
    const auto reader = make_reader({}, DxfVersion::AC1014);
    auto framed = reader.read_raw_record(w.take(), 0);
    ASSERT_TRUE(framed.has_value());
    (void)read_common_entity_data(reader, framed->reader, 19);
    EXPECT_EQ(framed->reader.check_error().error().text(), "DWG stream boundary exceeds record data");
}

TEST(CommonData, NonEntity) {
    for (const DxfVersion v : {DxfVersion::AC1014, DxfVersion::AC1018, DxfVersion::AC1027}) {
        const DwgVersion f = testing::family_of(v);
        auto w = DwgMergedWriter::with_encoding(f, v, std::nullopt);
        DwgBitWriter& m = w.main();
        m.write_object_type(42);
        // The place of the size field depends on the version: after the type for AC1018, after the
        // extended data for R14. AC1027 has none and takes the handle-stream size from the framing
        // instead.
        if (f == DwgVersion::AC18) w.reserve_size_field();
        m.write_handle(0, 0x80);
        m.write_bit_short(0);
        if (f <= DwgVersion::AC12) w.reserve_size_field();
        w.handles().write_handle(4, 0x0C);
        m.write_bit_long(0);
        // From R2004 a bit tells whether the dictionary handle is missing, so a clear bit means
        // that it follows. Before that it is stored without a bit.
        if (f < DwgVersion::AC18) {
            w.handles().write_handle(3, 0x81);
        } else {
            m.write_bit(false);
            w.handles().write_handle(3, 0x81);
        }
        if (v >= DxfVersion::AC1027) m.write_bit(true);
        const Bytes record = w.merge();
        const auto reader = make_reader({}, v);
        // The handle-stream size runs from its first bit to the end of the record, padding
        // included. Only the AC1027 round uses it.
        auto framed = reader.read_raw_record(record, record.size() * 8 - *w.handle_stream_start());
        ASSERT_TRUE(framed.has_value());
        const auto common = read_common_non_entity_data(reader, framed->reader, 42);
        ASSERT_TRUE(framed->reader.check_error().has_value()) << dxf_version_name(v);
        EXPECT_EQ(common.common.handle, Handle(0x80));
        EXPECT_EQ(common.owner, Handle(0x0C));
        EXPECT_EQ(common.xdictionary, Handle(0x81));
        EXPECT_EQ(common.has_ds_binary_data, v >= DxfVersion::AC1027);
    }
}

TEST(TypeCodes, ClassNames) {
    using object_reader::dxf_name_to_type_code;
    // The lookup ignores case, as Layout and layout show, but wants the whole name: CAMERAS, an
    // empty name and MESH with a leading space find nothing. Several names share the numbers of
    // fixed types, and others, such as MESH with 0xFFFE, sit at the top of the 16-bit range.
    const std::pair<const char*, std::optional<std::uint16_t>> cases[] = {
        {"image", 65535},           {"IMAGEDEF", 124},          {"IMAGEDEF_REACTOR", 125},
        {"ACAD_PROXY_OBJECT", 499}, {"ACAD_PROXY_ENTITY", 498}, {"Layout", 82},
        {"layout", 82},             {"LWPOLYLINE", 77},         {"ACIDBLOCKREFERENCE", 7},
        {"SPATIAL_FILTER", 134},    {"MPOLYGON", 0xFFE4},       {"", std::nullopt},
        {"CAMERAS", std::nullopt},  {" MESH", std::nullopt},    {"MESH", 0xFFFE},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(dxf_name_to_type_code(name), code) << name;
}

}  // namespace
}  // namespace plotwerk::io::dwg
