// The decoder of the DGN line-style definitions and components and the DXF
// groups of what it decodes, over bodies written with the bit writer.

#include <gtest/gtest.h>

#include <string>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/dgn_line_styles.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/tests/objects_section_fixture.hpp"

namespace plotwerk::io::dwg::object_reader::dgn_linestyle {
namespace {

using Body = testing::StreamBody;

// The result of check_error tests true while no error is recorded, so an empty string here means
// the read went through. The tests stream it into their assertions so that a failure shows the
// reader's own message.
std::string error_of(const DwgMergedReader& r) {
    auto e = r.check_error();
    return e ? std::string() : e.error().to_string();
}

// Definitions and components share this prefix. Each of the 16 bytes holds its own index, so
// guid[15] must come back as 15 and group 310 as the digits 00 01 up to 0F; a reader that has
// slipped by a bit or a byte shows up at once.
void write_head(Body& b, std::int32_t type_code) {
    b.w.write_variable_text("Dash"), b.w.write_bit_long(7), b.w.write_bit_long(type_code);
    for (std::uint8_t i = 0; i < 16; ++i) b.w.write_byte(i);
}

// A component continues the shared head with a double and a byte, which come out as groups 40
// "0.5" and 280 "9" ahead of the groups of its kind. A definition has neither, so its test calls
// write_head directly.
void write_component_head(Body& b, std::int32_t type_code) {
    write_head(b, type_code);
    b.w.write_bit_double(0.5), b.w.write_byte(9);
}

// A stroke pattern of `strokes` strokes (written as the count) whose option
// bits are `high` and `low`.
void write_stroke_pattern(Body& b, bool high, bool low, std::int32_t strokes) {
    b.w.write_bit(true), b.w.write_bit(false), b.w.write_bit_long(3), b.w.write_bit_double(1);
    // The higher option bit goes first: high = 1 with low = 0 must read as 2, the reverse as 1.
    // The count is written as given, so that a caller can pass -1.
    b.w.write_bit_double(2), b.w.write_bit(high), b.w.write_bit(low), b.w.write_bit_long(strokes);
    // A count of 0 or -1 lays down no stroke, so a body with a negative count ends right at that
    // count.
    for (std::int32_t i = 0; i < strokes; ++i) {
        // Stroke i sets just its i-th flag: stroke 1 reads as false, true, false, false, false.
        // Flags read in another order, or strokes mixed up, would compare unequal.
        for (int f = 0; f < 5; ++f) b.w.write_bit(f == i);
        b.w.write_bit_double(0.25 * i), b.w.write_bit_double(0), b.w.write_bit_double(1);
        b.w.write_bit_long(i), b.w.write_bit_long(-i);
    }
}

TEST(DgnLineStyleComponents, ReferencesInOrder) {
    DgnLsPoint point;
    point.reference = Handle(5);
    point.symbols.resize(2);
    point.symbols[0].symbol = Handle(6);
    point.symbols[1].symbol = Handle(7);
    DgnLsCompound compound;
    // The handles descend on purpose: the expected list is 3, 2, so the references must keep entry
    // order and not be sorted.
    compound.entries = {{0.5, Handle(3)}, {1.0, Handle(2)}};
    DgnLsSymbol symbol;
    symbol.reference = Handle(9);
    EXPECT_EQ(component_references(point), (std::vector<Handle>{Handle(5), Handle(6), Handle(7)}));
    EXPECT_EQ(component_references(compound), (std::vector<Handle>{Handle(3), Handle(2)}));
    EXPECT_EQ(component_references(symbol), std::vector<Handle>{Handle(9)});
    // These two kinds refer to no other object, so the list is empty and holds no null handle.
    EXPECT_TRUE(component_references(DgnLsStrokePattern{}).empty());
    EXPECT_TRUE(component_references(DgnLsInternal{}).empty());
}

TEST(DgnLineStyleDecoder, DefinitionInAnyLetterCase) {
    Body b(DxfVersion::AC1027);
    write_head(b, 5);  // a type code no component takes
    b.w.write_bit(true), b.w.write_bit_double(1.5), b.w.write_bit_double(2.5), b.w.write_bit_long(4);
    // With the true bit written before the numbers these make five flags; the last one is
    // fifth_flag.
    for (bool f : {false, true, false, true}) b.w.write_bit(f);
    b.w.write_handle(5, 0x2C);
    auto r = b.reader();
    // The mixed-case name must select the same decoder as the upper-case spelling used in the
    // cut-body test.
    const auto got = read_dgn_line_style_data(r, "LsDefinition");
    ASSERT_TRUE(r.check_error()) << error_of(r);
    const auto& d = std::get<DgnLsDefinition>(*got);
    EXPECT_EQ(d.name, "Dash");
    EXPECT_EQ(d.first_number, 7);
    EXPECT_EQ(d.second_number, 5) << "the head's type code";
    EXPECT_EQ(d.guid[15], 15);
    EXPECT_EQ(d.third_number, 4);
    EXPECT_TRUE(d.fifth_flag);
    EXPECT_EQ(d.reference, Handle(0x2C));
    // The whole list is compared, so group order counts as much as the values. Handles and the 16
    // id bytes print as upper-case hex without a prefix: 0x2C becomes "2C".
    EXPECT_EQ(dgn_line_style_groups(*got, {}, std::nullopt),
              (PreservedPairs{{100, "AcDbLSDefinition"}, {1, "Dash"}, {90, "7"}, {91, "5"},
                              {310, "000102030405060708090A0B0C0D0E0F"}, {290, "1"}, {40, "1.5"}, {41, "2.5"},
                              {92, "4"}, {291, "0"}, {292, "1"}, {293, "0"}, {294, "1"}, {340, "2C"}}));
}

TEST(DgnLineStyleDecoder, ComponentTypeCodes) {
    struct Case {
        std::int32_t type_code;
        int kind;  // -1: none
    };
    // Codes 1 to 4 give kind code - 1, and 6 gives kind 4 because 5 is left out. Codes 0, 5 and 7
    // select nothing.
    for (const Case& k : {Case{1, 0}, Case{2, 1}, Case{3, 2}, Case{4, 3}, Case{6, 4}, Case{5, -1}, Case{0, -1},
                          Case{7, -1}}) {
        SCOPED_TRACE(k.type_code);
        Body b(DxfVersion::AC1024);
        write_component_head(b, k.type_code);
        for (int i = 0; i < 48; ++i) b.w.write_byte(0);  // zero bits: an empty body of any kind
        auto r = b.reader();
        const auto got = read_dgn_line_style_data(r, "LSSYMBOLCOMPONENT");
        ASSERT_EQ(got.has_value(), k.kind >= 0);
        EXPECT_TRUE(r.check_error()) << "an unaccepted type code records nothing";
        // A refused code has no result to unwrap, and std::get on an empty optional's content
        // would be undefined.
        if (!got) continue;
        const auto& c = std::get<DgnLsComponent>(*got);
        EXPECT_EQ(c.kind, k.kind) << "the type code, not the class name, picks the kind";
        // The kind is also the index of the variant's alternative, so reordering the alternatives
        // means renumbering the kinds.
        EXPECT_EQ(static_cast<int>(c.data.index()), k.kind);
        EXPECT_EQ(c.flag_byte, 9);
    }
    Body other(DxfVersion::AC1024);
    // Gives the reader something to consume, so that a read under the unaccepted name would lower
    // the remaining count.
    other.w.write_bit_long(0);
    auto r = other.reader();
    const std::int64_t before = r.main_remaining_bits();
    EXPECT_FALSE(read_dgn_line_style_data(r, "LSSTROKEPATTERN"));
    EXPECT_EQ(r.main_remaining_bits(), before) << "another name reads nothing";
}

TEST(DgnLineStyleDecoder, CutAfterTheTypeCode) {
    Body b(DxfVersion::AC1018);
    // The body stops where the 16 id bytes should begin.
    b.w.write_variable_text("X"), b.w.write_bit_long(1), b.w.write_bit_long(1);
    auto r = b.reader();
    const auto got = read_dgn_line_style_data(r, "LSDEFINITION");
    // A cut body still yields a definition, with the missing bytes as zeros. Having a result is
    // therefore no sign of success; a caller has to ask check_error as well.
    ASSERT_TRUE(got);
    EXPECT_EQ(std::get<DgnLsDefinition>(*got).guid, (std::array<std::uint8_t, 16>{}));
    EXPECT_FALSE(r.check_error()) << "the cut is recorded";
}

TEST(DgnLineStyleDecoder, PointAndCompoundOrder) {
    // With 0 symbols the component's own reference must still be read; with 2, the order of the
    // references can be told apart.
    for (std::int32_t n : {0, 2}) {
        SCOPED_TRACE(n);
        Body b(DxfVersion::AC1024);
        write_component_head(b, 4);
        b.w.write_bit_long(n);
        for (std::int32_t i = 0; i < n; ++i) {
            for (int f = 0; f < 6; ++f) b.w.write_bit(f == 5);
            // Symbol i starts its numbers at 10 * i, so symbol 1 must report 10 as its first
            // number.
            for (int v = 0; v < 3; ++v) b.w.write_bit_long(v + 10 * i);
            for (int v = 0; v < 3; ++v) b.w.write_bit_double(v);
            b.w.write_bit_long(99);
        }
        // For n = 2 the handles are 0x50, 0x51 and 0x52. Taking the symbols' first would leave
        // 0x52 as the component's reference.
        b.w.write_handle(5, 0x50);  // the component's own reference, then the symbols'
        for (std::int32_t i = 0; i < n; ++i) b.w.write_handle(5, 0x51 + static_cast<std::uint64_t>(i));
        auto r = b.reader();
        const auto got = read_dgn_line_style_data(r, "LSPOINTCOMPONENT");
        ASSERT_TRUE(r.check_error()) << error_of(r);
        const auto& p = std::get<DgnLsPoint>(std::get<DgnLsComponent>(*got).data);
        EXPECT_EQ(p.reference, Handle(0x50));
        ASSERT_EQ(p.symbols.size(), static_cast<std::size_t>(n));
        if (n) {
            EXPECT_EQ(p.symbols[1].symbol, Handle(0x52));
            EXPECT_EQ(p.symbols[1].first_number, 10);
            EXPECT_TRUE(p.symbols[1].sixth_flag);
            EXPECT_EQ(p.symbols[1].fourth_number, 99);
        }
        // Fewer than 8 bits may remain, which is the room byte padding can take; a skipped field
        // of a byte or more would fail here.
        EXPECT_EQ(r.main_remaining_bits() / 8, 0);
    }
    Body b(DxfVersion::AC1024);
    write_component_head(b, 2);
    // Both doubles precede both handles, and the reader pairs them by position: 0.5 with 0x60, 1.5
    // with 0x61.
    b.w.write_bit_long(2), b.w.write_bit_double(0.5), b.w.write_bit_double(1.5);
    b.w.write_handle(5, 0x60), b.w.write_handle(5, 0x61);
    auto r = b.reader();
    const auto got = read_dgn_line_style_data(r, "LSCOMPOUNDCOMPONENT");
    ASSERT_TRUE(r.check_error()) << error_of(r);
    EXPECT_EQ(std::get<DgnLsCompound>(std::get<DgnLsComponent>(*got).data).entries,
              (std::vector<DgnLsCompoundEntry>{{0.5, Handle(0x60)}, {1.5, Handle(0x61)}}));
}

TEST(DgnLineStyleDecoder, StrokePatterns) {
    struct Case {
        bool high, low;
        std::int32_t strokes;
        std::uint8_t option_bits;
    };
    for (const Case& k : {Case{true, false, 2, 2}, Case{false, true, 0, 1}, Case{true, true, 1, 3}}) {
        SCOPED_TRACE(k.strokes);
        Body b(DxfVersion::AC1024);
        write_stroke_pattern(b, k.high, k.low, k.strokes);
        auto r = b.reader();
        const DgnLsStrokePattern p = read_stroke_pattern(r);
        ASSERT_TRUE(r.check_error()) << error_of(r);
        EXPECT_EQ(p.option_bits, k.option_bits);
        ASSERT_EQ(p.strokes.size(), static_cast<std::size_t>(k.strokes));
        // The other cases have no second stroke to index.
        if (k.strokes == 2) {
            // For i = 1 the writer gives the second flag, 0.25 * 1, 0 and 1, then the longs 1 and
            // -1.
            EXPECT_EQ(p.strokes[1], (DgnLsStroke{false, true, false, false, false, 0.25, 0, 1, 1, -1}));
        }
    }
    {
        Body b(DxfVersion::AC1024);
        write_stroke_pattern(b, false, false, -1);
        auto r = b.reader();
        // A negative count leaves the list empty and records an error that names the count.
        EXPECT_TRUE(read_stroke_pattern(r).strokes.empty());
        EXPECT_EQ(error_of(r).find("Invalid DWG array count -1") != std::string::npos, true) << error_of(r);
    }
    // An internal component: its pattern, then its own numbers; the groups
    // keep the pattern's order.
    Body b(DxfVersion::AC1024);
    write_component_head(b, 6);
    write_stroke_pattern(b, true, false, 1);
    b.w.write_bit_long(11), b.w.write_bit_long(12), b.w.write_bit(true), b.w.write_bit_long(13);
    auto r = b.reader();
    const auto got = read_dgn_line_style_data(r, "LSINTERNALCOMPONENT");
    ASSERT_TRUE(r.check_error()) << error_of(r);
    EXPECT_EQ(std::get<DgnLsInternal>(std::get<DgnLsComponent>(*got).data).third_number, 13);
    const PreservedPairs g = dgn_line_style_groups(*got, {}, std::nullopt);
    // The option bits come out as one number, 281 "2", before the stroke count in 93. The single
    // stroke fills 292 to 296, 43 to 45, 94 and 95, and the component's own numbers follow from 96
    // on, with its flag in 297 between 97 and 98.
    const PreservedPairs want{{100, "AcDbLSInternalComponent"}, {1, "Dash"}, {90, "7"}, {91, "6"},
                              {310, "000102030405060708090A0B0C0D0E0F"}, {40, "0.5"}, {280, "9"},
                              {290, "1"}, {291, "0"}, {92, "3"}, {41, "1"}, {42, "2"}, {281, "2"}, {93, "1"},
                              {292, "1"}, {293, "0"}, {294, "0"}, {295, "0"}, {296, "0"}, {43, "0"}, {44, "0"},
                              {45, "1"}, {94, "0"}, {95, "0"}, {96, "11"}, {97, "12"}, {297, "1"}, {98, "13"}};
    EXPECT_EQ(g, want);
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::dgn_linestyle
