// The standard object decoders over bodies written with the bit writer.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/tests/objects_section_fixture.hpp"

namespace plotwerk::io::dwg::object_reader::objects {
namespace {

using Body = testing::StreamBody;

// Each version is written field by field in the order the decoder must take it. AC1012 has only
// the entry count ahead of the entries, AC1014 adds the owner byte, and AC1015 puts the cloning
// flag before that byte. The stream has no field markers, so one field too many or too few would
// shift all the names and handles after it.
TEST(ObjectDecoders, DictionaryByVersion) {
    struct Case {
        DxfVersion version;
        bool cloning, owner_byte;
    };
    for (const Case& c : {Case{DxfVersion::AC1012, false, false}, Case{DxfVersion::AC1014, false, true},
                          Case{DxfVersion::AC1015, true, true}}) {
        Body b(c.version);
        b.w.write_bit_long(2);
        if (c.cloning) b.w.write_bit_short(3);
        if (c.owner_byte) b.w.write_byte(1);
        // The expected name is "ACAD_GROUP": the text ends at the control character and the junk
        // behind it is dropped.
        b.w.write_variable_text("ACAD_GROUP\x02junk");  // (8-bit texts drop NUL bytes)
        b.w.write_handle(2, 0xD);
        // A control character in first place leaves an empty name. The entry still counts, so the
        // dictionary keeps two entries and the handle after this text is still consumed.
        b.w.write_variable_text("\x01" "hidden");
        b.w.write_handle(2, 0xE);
        auto r = b.reader();
        const DictionaryData d = read_dictionary(r, b.family);
        // check_error() converts to true while no read has failed and carries the error otherwise,
        // so this asserts success. It has to follow the decoder call, since it reports on reads
        // already made.
        ASSERT_TRUE(r.check_error());
        ASSERT_EQ(d.entries.size(), 2u);
        EXPECT_EQ(d.entries[0].name, "ACAD_GROUP");
        EXPECT_EQ(d.entries[0].handle, Handle(0xD));
        EXPECT_EQ(d.entries[1].name, "");
        // A field the version does not store keeps its default, 0 for the cloning flag and false
        // for the owner flag.
        EXPECT_EQ(d.cloning_flag, c.cloning ? 3 : 0);
        EXPECT_EQ(d.hard_owner, c.owner_byte);
    }
}

TEST(ObjectDecoders, XRecordBlock) {
    // Code 1 text in code page 30, a 16-bit value, two object references
    // with two handles in the stream, a third keeping its block value, then
    // a point cut short; the block read off a byte boundary (no lead bits)
    // and on one (six lead bits).
    std::vector<std::byte> block;
    auto put = [&](std::initializer_list<int> bytes) {
        for (int v : bytes) block.push_back(std::byte(static_cast<std::uint8_t>(v)));
    };
    // Group codes in the block are 16-bit with the low byte first. This entry is code 1, length 3
    // as 16 bits, one code page byte, then the three characters.
    put({1, 0, 3, 0, 30, 'a', 'b', 'c'});
    put({70, 0, 5, 0});
    // 0x4A, 0x01 is 0x014A, which is 330. The eight 9s are filler that must not survive: this
    // reference and the next take their handles from the two written after the block.
    put({0x4A, 0x01, 9, 9, 9, 9, 9, 9, 9, 9});            // 330
    put({0x54, 0x01, 9, 9, 9, 9, 9, 9, 9, 9});            // 340
    // The stream handles are used up by now, so this entry falls back on its own eight bytes, low
    // byte first, giving 0x2A.
    put({0x5E, 0x01, 0x2A, 0, 0, 0, 0, 0, 0, 0});         // 350
    put({10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // a point, 16 of its 24 bytes
    for (const int lead : {0, 6}) {
        SCOPED_TRACE(lead);
        Body b(DxfVersion::AC1018);
        for (int i = 0; i < lead; ++i) b.w.write_bit(true);
        b.w.write_bit_long(static_cast<std::int32_t>(block.size()));
        b.w.write_bytes(block);
        // The cloning flag comes after the block, so it only reads as 6 if the decoder moved on by
        // exactly the block's stated length.
        b.w.write_bit_short(6);
        b.w.write_handle(3, 0x70);
        b.w.write_handle(4, 0x71);
        auto r = b.reader();
        // The lead bits are not part of the record, so the reader starts behind them.
        r.set_position_in_bits(lead);
        const XRecordData d = read_xrecord(r);
        ASSERT_TRUE(r.check_error());
        // The block is 60 bytes long. A bit long of that size takes 10 bits, a 2-bit prefix and
        // one byte, so the data starts at bit 10 (10 % 8 = 2) without lead bits and at bit 16 (16
        // % 8 = 0) with six.
        EXPECT_EQ(d.data_bit % 8, lead == 0 ? 2 : 0);
        EXPECT_TRUE(std::equal(d.data.begin(), d.data.end(), block.begin(), block.end(),
                               [](std::uint8_t a, std::byte e) { return a == std::to_integer<std::uint8_t>(e); }));
        // Five of the six entries are kept. The point cut short is left out and clears `complete`,
        // but it does not put the reader in error, so the flag and handles after the block can
        // still be read.
        ASSERT_EQ(d.entries.size(), 5u);
        EXPECT_EQ(std::get<XRecordText>(d.entries[0].value).view(), "abc");
        EXPECT_EQ(std::get<std::int16_t>(d.entries[1].value), 5);
        EXPECT_EQ(std::get<XRecordHandle>(d.entries[2].value).get(), Handle(0x70));
        EXPECT_EQ(std::get<XRecordHandle>(d.entries[3].value).get(), Handle(0x71));
        EXPECT_EQ(std::get<XRecordHandle>(d.entries[4].value).get(), Handle(0x2A));
        EXPECT_FALSE(d.complete);
        EXPECT_EQ(d.cloning_flag, 6);
        ASSERT_EQ(d.references.size(), 2u);
        // The kind comes from the code each handle was written with: 3 gives a hard owner, 4 a
        // soft pointer.
        EXPECT_EQ(d.references[0].kind, ReferenceKind::HardOwner);
        EXPECT_EQ(d.references[1].kind, ReferenceKind::SoftPointer);
        EXPECT_EQ(d.data_size, static_cast<std::int32_t>(block.size()));
    }

    // A length beyond the data fails the record.
    Body bad(DxfVersion::AC1018);
    bad.w.write_bit_long(1000);
    auto br = bad.reader();
    // No partial data is handed out. The decoder has to run before the check below, because the
    // error only arises when it meets the length.
    EXPECT_TRUE(read_xrecord(br).data.empty());
    EXPECT_FALSE(br.check_error());
}

TEST(ObjectDecoders, LayoutAndPlotSettings) {
    // A layout record begins with the complete plot settings, so the same helper body goes in
    // front of the layout's own fields. The values that are checked differ from their neighbours,
    // which lets a slip in the order show.
    auto plot_settings = [](Body& b) {
        b.w.write_variable_text("Setup");
        b.w.write_variable_text("printer");
        b.w.write_bit_short(688);
        for (int i = 0; i < 6; ++i) b.w.write_bit_double(i);
        b.w.write_variable_text("A4");
        b.w.write_2bit_double(0, 0);
        b.w.write_bit_short(1);
        b.w.write_bit_short(0);
        // The plot type is the third of these shorts; 1 and 0 before it would appear in its place
        // if the order were wrong.
        b.w.write_bit_short(7);
        b.w.write_2bit_double(10, 0);
        b.w.write_2bit_double(0, 10);
        // This text is present only up to AC15. Left in for AC18, it would be taken as the start
        // of the following numbers.
        if (b.family <= DwgVersion::AC15) b.w.write_variable_text("");
        b.w.write_bit_double(1);
        b.w.write_bit_double(1);
        b.w.write_variable_text("mono.ctb");
        b.w.write_bit_short(16);
        b.w.write_bit_double(1);
        b.w.write_2bit_double(0, 0);
        if (b.family >= DwgVersion::AC18) {
            b.w.write_bit_short(0);
            b.w.write_bit_short(9);
            b.w.write_bit_short(300);
            b.w.write_handle(5, 0x77);
        }
    };
    for (DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1018}) {
        Body b(v);
        plot_settings(b);
        b.w.write_variable_text("Layout1");
        b.w.write_bit_short(1);
        b.w.write_bit_short(0);
        b.w.write_3bit_double({0, 0, 0});
        b.w.write_2raw_double(0, 0);
        b.w.write_2raw_double(12, 9);
        for (int i = 0; i < 3; ++i) b.w.write_3bit_double({0, 0, 0});
        b.w.write_bit_double(0);
        b.w.write_bit_short(0);
        b.w.write_3bit_double({0, 0, 0});
        b.w.write_3bit_double({1, 1, 0});
        // The viewport count stands among the data fields, well ahead of the handles it governs.
        if (b.family >= DwgVersion::AC18) b.w.write_bit_long(2);
        // Four single handles, of which the first is the block record. The null ones must be
        // written too, since handles are told apart only by their order.
        for (std::uint64_t h : {0x20u, 0x90u, 0u, 0u}) b.w.write_handle(5, h);
        if (b.family >= DwgVersion::AC18)
            for (std::uint64_t h : {0x90u, 0x91u}) b.w.write_handle(4, h);
        auto r = b.reader();
        const LayoutData d = read_layout(r, b.family);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(d.name, "Layout1");
        EXPECT_EQ(d.plot_settings.page_setup_name, "Setup");
        EXPECT_EQ(d.plot_settings.plot_type, 7);
        EXPECT_EQ(d.plot_settings.window_lower, (std::array<double, 2>{10, 0}));
        EXPECT_EQ(d.block_record, Handle(0x20));
        if (v == DxfVersion::AC1018) {
            EXPECT_EQ(d.viewports, (std::vector<Handle>{Handle(0x90), Handle(0x91)}));
            EXPECT_EQ(d.plot_settings.plot_view, Handle(0x77));
            EXPECT_EQ(d.plot_settings.shade_plot_resolution_level, 9);
        } else {
            // AC1015 has neither the count nor the list, so the vector stays empty although 0x90
            // was written as a single handle.
            EXPECT_TRUE(d.viewports.empty());
        }
    }
}

TEST(ObjectDecoders, SmallObjects) {
    // A draw-order table whose sort handle is coded relative to its own.
    {
        Body b(DxfVersion::AC1018);
        b.w.write_bit_long(1);
        b.w.write_handle(6, 0);  // own + 1, in the data stream
        b.w.write_handle(4, 0x1F);
        b.w.write_handle(5, 0x45);
        // The reader is given the object's own handle, 0x100, to resolve relative codes against:
        // code 6 means one above it, hence 0x101.
        auto r = b.reader(0x100);
        const SortEntitiesTableData d = read_sort_entities_table(r);
        ASSERT_TRUE(r.check_error());
        ASSERT_EQ(d.entries.size(), 1u);
        EXPECT_EQ(d.entries[0].sort_handle, Handle(0x101));
        EXPECT_EQ(d.block_owner, Handle(0x1F));
    }
    // Spatial filter clips: 0 reads no distance, 256 reads one.
    {
        Body b(DxfVersion::AC1018);
        b.w.write_bit_short(2);
        b.w.write_2raw_double(0, 0);
        b.w.write_2raw_double(5, 5);
        b.w.write_3bit_double({0, 0, 1});
        b.w.write_3bit_double({0, 0, 0});
        b.w.write_bit_short(1);
        b.w.write_bit_short(0);
        // The front clip was 0, so the back clip follows at once. If a distance were read for the
        // front too, -2.5 would end up on the wrong side or be lost.
        b.w.write_bit_short(256);
        b.w.write_bit_double(-2.5);
        // 24 matrix numbers close the record. Their values are not compared; they have to be there
        // for the reader to finish without an error.
        for (int i = 0; i < 24; ++i) b.w.write_bit_double(i % 5 == 0 ? 1 : 0);
        auto r = b.reader();
        const SpatialFilterData d = read_spatial_filter(r);
        ASSERT_TRUE(r.check_error());
        EXPECT_EQ(d.boundary.size(), 2u);
        EXPECT_FALSE(d.front_clip);
        EXPECT_EQ(d.back_clip, -2.5);
        EXPECT_TRUE(d.display_boundary);
    }
    // Book colours by their colour word's top byte.
    struct Case {
        DxfVersion version;
        std::uint32_t word;
        Color expected;
    };
    // Top byte 0xC3 means an index in the low bits, where 0 stands for by-block and 5 is plain
    // index 5. 0xC2 means RGB, so FF 80 00 gives 255, 128, 0.
    for (const Case& c : {Case{DxfVersion::AC1018, 0xC3000000u, Color::by_block()},
                          Case{DxfVersion::AC1018, 0xC2FF8000u, Color::rgb(255, 128, 0)},
                          Case{DxfVersion::AC1018, 0xC3000005u, Color::index(5)}}) {
        Body b(c.version);
        // This index must lose to the colour word: none of the cases expects colour 7.
        b.w.write_bit_short(7);
        b.w.write_bit_long(static_cast<std::int32_t>(c.word));
        b.w.write_byte(3);
        b.w.write_variable_text("RED 1");
        b.w.write_variable_text("BOOK");
        auto r = b.reader();
        const BookColorData d = read_book_color(r);
        EXPECT_EQ(d.color, c.expected);
        EXPECT_EQ(d.color_name, "RED 1");
        EXPECT_EQ(d.book_name, "BOOK");
    }
    {
        Body b(DxfVersion::AC1015);
        // AC1015 stores a bare index with no word and no names; 256 is by-layer. The names must
        // stay empty rather than be read from beyond the body.
        b.w.write_bit_short(256);
        auto r = b.reader();
        const BookColorData d = read_book_color(r);
        EXPECT_EQ(d.color, Color::by_layer());
        EXPECT_TRUE(d.book_name.empty());
    }
}

TEST(ObjectDecoders, MultilineStyleElements) {
    for (DxfVersion v : {DxfVersion::AC1027, DxfVersion::AC1032}) {
        Body b(v);
        b.w.write_variable_text("TWIN");
        b.w.write_variable_text("");
        b.w.write_bit_short(0x11);
        b.w.write_bit_short(256);
        // A colour here is three parts, index, word and flag byte. With a flag byte of 0 no names
        // follow.
        b.w.write_bit_long(static_cast<std::int32_t>(0xC0000000u));
        b.w.write_byte(0);
        b.w.write_bit_double(1.5);
        b.w.write_bit_double(1.5);
        b.w.write_byte(2);
        for (int i = 0; i < 2; ++i) {
            b.w.write_bit_double(i == 0 ? 0.5 : -0.5);
            b.w.write_bit_short(256);
            b.w.write_bit_long(static_cast<std::int32_t>(0xC0000000u));
            b.w.write_byte(0);
            // Up to AC1027 a line type is a 16-bit index, which may be negative; AC1032 stores a
            // handle. Both end up in `line_type`, so 0x14 + 1 gives 0x15 for the second element.
            // This is why the decoder is passed the exact version.
            if (v == DxfVersion::AC1032)
                b.w.write_handle(5, 0x14 + static_cast<std::uint64_t>(i));
            else
                b.w.write_bit_short(static_cast<std::int16_t>(i == 0 ? -1 : 2));
        }
        auto r = b.reader();
        const MLineStyleData d = read_mlinestyle(r, v);
        ASSERT_TRUE(r.check_error());
        ASSERT_EQ(d.elements.size(), 2u);
        if (v == DxfVersion::AC1032) {
            EXPECT_EQ(d.elements[1].line_type, 0x15);
        } else {
            EXPECT_EQ(d.elements[0].line_type, -1);
            EXPECT_EQ(d.elements[1].line_type, 2);
        }
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::objects
