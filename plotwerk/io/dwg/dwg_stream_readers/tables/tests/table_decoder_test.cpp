// The table-record decoders over bodies written with the bit writer, all
// streams in one (handles and texts read from the main data): the version
// differences of each record and the bounded handling of bad counts.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <tuple>

#include "plotwerk/io/dwg/dwg_stream_readers/tables/tables.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/tests/objects_section_fixture.hpp"

namespace plotwerk::io::dwg::object_reader::tables {
namespace {

struct Body : testing::StreamBody {
    using StreamBody::StreamBody;
    // Name and the packed xref flags of the record's version.
    void head(std::string_view name) {
        w.write_variable_text(name);
        xref_flags(false, 0, false);
    }
    // From AC1021 the word alone; before, a bit on either side of it.
    void xref_flags(bool first, std::int16_t word, bool last) {
        if (family >= DwgVersion::AC21) {
            w.write_bit_short(word);
        } else {
            w.write_bit(first);
            w.write_bit_short(word);
            w.write_bit(last);
        }
    }
    // The view part that VPORT and VIEW share: the view height and width
    // (a VPORT's aspect ratio), centre, target, direction, twist, lens and
    // clips at zero, and the four view-mode bits.
    void view_head(double height, double width, std::array<double, 2> center, const DwgPoint3& direction,
                   std::array<bool, 4> mode) {
        w.write_bit_double(height);
        w.write_bit_double(width);
        w.write_2raw_double(center[0], center[1]);
        w.write_3bit_double({0, 0, 0});
        w.write_3bit_double(direction);
        for (int i = 0; i < 4; ++i) w.write_bit_double(0);
        for (bool m : mode) w.write_bit(m);
    }
};

// The packed flags after a record's name, read as an application record:
// the first flag bit, resolved, dependent.
TEST(TableDecoders, XrefFlags) {
    using Flags = std::tuple<bool, bool, bool>;
    struct Case {
        DxfVersion version;
        bool first;  // the bits before AC1021
        std::int16_t word;
        bool last;
        Flags expected;
    };
    const Case cases[] = {
        {DxfVersion::AC1021, false, 256, false, {false, true, true}},
        {DxfVersion::AC1021, false, 1, false, {false, false, false}},
        {DxfVersion::AC1018, true, 0, true, {true, false, true}},
        {DxfVersion::AC1015, false, 256, false, {false, true, false}},
    };
    for (const Case& c : cases) {
        Body b(c.version);
        b.w.write_variable_text("APP");
        b.xref_flags(c.first, c.word, c.last);
        b.w.write_byte(0);
        b.w.write_handle(5, 0);
        auto r = b.reader();
        const AppIdData d = read_appid(r, b.family);
        EXPECT_TRUE(r.check_error());
        EXPECT_EQ(Flags(d.record_flag, d.xref_resolved, d.xref_dependent), c.expected);
    }
}

TEST(TableDecoders, LayerByVersion) {
    // AC1014: four bits (the second set for a layer that is off, as the
    // flag of value 2 is from AC1015 on), no lineweight, plot on, one
    // handle pair.
    {
        Body b(DxfVersion::AC1014);
        b.head("Walls");
        for (bool v : {true, true, true, false}) b.w.write_bit(v);
        b.w.write_bit_short(5);  // colour index
        b.w.write_handle(5, 0x40);
        b.w.write_handle(5, 0x15);
        auto r = b.reader();
        const LayerData d = read_record<LayerData>(r, b.family, b.version);
        ASSERT_TRUE(r.check_error());
        EXPECT_EQ(d.name, "Walls");
        EXPECT_TRUE(d.frozen);
        EXPECT_FALSE(d.on);
        EXPECT_TRUE(d.frozen_in_new_viewports);
        EXPECT_EQ(d.line_weight, 0);
        EXPECT_TRUE(d.plot);
        EXPECT_EQ(d.color, Color::index(5));
        EXPECT_EQ(d.line_type, Handle(0x15));
        EXPECT_FALSE(d.plot_style);
        EXPECT_FALSE(d.material);
        EXPECT_FALSE(d.extra);
    }
    // From AC1015 one flag word with the lineweight index in bits 5 to 9;
    // AC1021 adds the material handle, AC1027 the extra handle.
    struct Case {
        DxfVersion version;
        unsigned index;
        std::int16_t weight;
        bool material, extra;
    };
    for (const Case& c : {Case{DxfVersion::AC1018, 28, -1, false, false}, Case{DxfVersion::AC1018, 30, -2, false, false},
                          Case{DxfVersion::AC1018, 26, -3, false, false}, Case{DxfVersion::AC1024, 8, 30, true, false},
                          Case{DxfVersion::AC1027, 23, 211, true, true}}) {
        Body b(c.version);
        b.head("L");
        b.w.write_bit_short(static_cast<std::int16_t>(0x18 | (c.index << 5)));  // locked, plot; bit 2 clear: on
        b.w.write_bit_short(0);
        b.w.write_bit_long(static_cast<std::int32_t>(0xC2000000u | 0x102030));
        b.w.write_byte(0);
        b.w.write_handle(5, 0);
        b.w.write_handle(5, 0x61);
        if (c.material) b.w.write_handle(5, 0x62);
        b.w.write_handle(5, 0x15);
        if (c.extra) b.w.write_handle(5, 0x63);
        auto r = b.reader();
        const LayerData d = read_record<LayerData>(r, b.family, b.version);
        ASSERT_TRUE(r.check_error()) << static_cast<int>(c.version);
        EXPECT_EQ(d.line_weight, c.weight);
        EXPECT_TRUE(d.on);
        EXPECT_TRUE(d.locked);
        EXPECT_TRUE(d.plot);
        EXPECT_FALSE(d.frozen);
        EXPECT_EQ(d.color, Color::rgb(0x10, 0x20, 0x30));
        EXPECT_EQ(d.plot_style, Handle(0x61));
        EXPECT_EQ(d.material.has_value(), c.material);
        EXPECT_EQ(d.line_type, Handle(0x15));
        EXPECT_EQ(d.extra.has_value(), c.extra);
    }
    // The bit of value 2 marks a layer that is off.
    Body off(DxfVersion::AC1018);
    off.head("Off");
    off.w.write_bit_short(2);
    auto r = off.reader();
    EXPECT_FALSE(read_record<LayerData>(r, off.family, off.version).on);
}

TEST(TableDecoders, LinetypeStringsArea) {
    auto dash = [](DwgBitWriter& w, std::int16_t shape, std::int16_t flags) {
        w.write_bit_double(0.5);
        w.write_bit_short(shape);
        w.write_raw_double(0.1);
        w.write_raw_double(-0.1);
        w.write_bit_double(1.0);
        w.write_bit_double(0.0);
        w.write_bit_short(flags);
    };
    // The record up to its dashes: name, description, pattern length, the
    // alignment and the dash count.
    auto head = [](Body& b, const char* name, const char* description, double length, std::uint8_t dashes) {
        b.head(name);
        b.w.write_variable_text(description);
        b.w.write_bit_double(length);
        b.w.write_byte('A');
        b.w.write_byte(dashes);
    };
    // AC1018: the 256-byte area is always there; a text dash reads from
    // its offset, clamped to 255.
    {
        Body b(DxfVersion::AC1018);
        head(b, "Fence", "fence ---x---", 1.5, 3);
        dash(b.w, 4, 2);
        dash(b.w, 300, 2);
        dash(b.w, 0, 0);
        std::vector<std::byte> area(256);
        const char text[] = "X";
        area[4] = std::byte(text[0]);
        area[255] = std::byte('Z');
        b.w.write_bytes(area);
        b.w.write_handle(5, 0);
        for (std::uint64_t h : {0x16u, 0x16u, 0u}) b.w.write_handle(5, h);
        auto r = b.reader();
        const LinetypeData d = read_linetype(r, b.family);
        ASSERT_TRUE(r.check_error());
        EXPECT_EQ(d.description, "fence ---x---");
        ASSERT_EQ(d.segments.size(), 3u);
        EXPECT_EQ(d.segments[0].text, "X");
        EXPECT_EQ(d.segments[1].text, "Z");
        EXPECT_EQ(d.segments[2].text, "");
        EXPECT_EQ(d.segments[0].x_offset, 0.1);
        EXPECT_EQ(d.shape_styles, (std::vector<Handle>{Handle(0x16), Handle(0x16), Handle(0)}));
    }
    // AC1021: no area without a text dash.
    {
        Body b(DxfVersion::AC1021);
        head(b, "Dashed", "", 1.0, 2);
        dash(b.w, 0, 0);
        dash(b.w, 0, 4);
        b.w.write_handle(5, 0);
        b.w.write_handle(5, 0);
        b.w.write_handle(5, 0x33);
        auto r = b.reader();
        const LinetypeData d = read_linetype(r, b.family);
        ASSERT_TRUE(r.check_error());
        EXPECT_EQ(d.shape_styles.back(), Handle(0x33));
        EXPECT_EQ(r.main().remaining_bits() < 8, true);
    }
}

TEST(TableDecoders, BlockHeaderByVersion) {
    // AC1015: no owned count, first and last entity handles, inserts from
    // the count bytes, then the layout.
    {
        Body b(DxfVersion::AC1015);
        b.head("DOOR");
        for (bool v : {false, true, false, false, true}) b.w.write_bit(v);  // ... loaded
        b.w.write_3bit_double({1, 2, 0});
        b.w.write_variable_text("");
        b.w.write_byte(1);
        b.w.write_byte(1);
        b.w.write_byte(0);
        b.w.write_variable_text("a door");
        b.w.write_bit_long(2);
        b.w.write_byte(7);
        b.w.write_byte(8);
        for (std::uint64_t h : {0u, 0x50u, 0x51u, 0x53u, 0x52u, 0x60u, 0x61u, 0x70u}) b.w.write_handle(5, h);
        auto r = b.reader();
        const BlockHeaderData d = read_record<BlockHeaderData>(r, b.family);
        ASSERT_TRUE(r.check_error());
        EXPECT_TRUE(d.has_attributes);
        EXPECT_EQ(d.loaded, true);
        EXPECT_FALSE(d.owned_object_count);
        EXPECT_EQ(d.block_entity, Handle(0x50));
        EXPECT_EQ(d.first_entity, Handle(0x51));
        EXPECT_EQ(d.last_entity, Handle(0x53));
        EXPECT_EQ(d.end_block_entity, Handle(0x52));
        EXPECT_EQ(d.inserts, (std::vector<Handle>{Handle(0x60), Handle(0x61)}));
        EXPECT_EQ(d.layout, Handle(0x70));
        EXPECT_EQ(d.preview, (std::vector<std::uint8_t>{7, 8}));
        EXPECT_EQ(d.description, "a door");
    }
    // AC1018: the owned entities after the BLOCK entity; a preview size
    // beyond the record fails it.
    for (std::int32_t preview : {0, 100000}) {
        Body b(DxfVersion::AC1018);
        b.head("B");
        for (bool v : {false, false, false, false, true}) b.w.write_bit(v);
        b.w.write_bit_long(2);
        b.w.write_3bit_double({0, 0, 0});
        b.w.write_variable_text("");
        b.w.write_byte(0);
        b.w.write_variable_text("");
        b.w.write_bit_long(preview);
        for (std::uint64_t h : {0u, 0x50u, 0x54u, 0x55u, 0x52u, 0u}) b.w.write_handle(5, h);
        auto r = b.reader();
        const BlockHeaderData d = read_record<BlockHeaderData>(r, b.family);
        if (preview == 0) {
            ASSERT_TRUE(r.check_error());
            EXPECT_EQ(d.owned_entities, (std::vector<Handle>{Handle(0x54), Handle(0x55)}));
            EXPECT_EQ(d.end_block_entity, Handle(0x52));
            EXPECT_FALSE(d.first_entity);
        } else {
            ASSERT_FALSE(r.check_error());
            EXPECT_TRUE(d.preview.empty());
        }
    }
}

TEST(TableDecoders, ViewportsAndViewsByVersion) {
    // AC1014: no render mode, the UCS defaults, one handle.
    Body b(DxfVersion::AC1014);
    b.head("*ACTIVE");
    b.view_head(10, 15, {1, 2}, {0, 0, 1}, {false, true, false, false});
    b.w.write_2raw_double(0, 0);
    b.w.write_2raw_double(1, 1);
    b.w.write_bit(false);
    b.w.write_bit_short(100);
    for (int i = 0; i < 4; ++i) b.w.write_bit(false);
    b.w.write_2raw_double(10, 10);
    b.w.write_bit(false);
    b.w.write_bit(false);
    b.w.write_bit_short(0);
    b.w.write_bit_double(0);
    b.w.write_2raw_double(0, 0);
    b.w.write_2raw_double(0.5, 0.5);
    b.w.write_handle(5, 0);
    auto r = b.reader();
    const VPortData d = read_record<VPortData>(r, b.family);
    ASSERT_TRUE(r.check_error());
    EXPECT_FALSE(d.render_mode);
    EXPECT_TRUE(d.ucs_per_viewport);
    EXPECT_EQ(d.ucs_x_axis, (DwgPoint3{1, 0, 0}));
    EXPECT_EQ(d.grid_major, 5);
    EXPECT_EQ(d.ambient_color, Color::index(250));
    EXPECT_TRUE(d.view_mode[1]);
    EXPECT_EQ(d.aspect_ratio, 15);
    EXPECT_EQ(r.main().remaining_bits() < 8, true);

    // A VIEW of AC1015 without a UCS reads no UCS fields or handles.
    Body v(DxfVersion::AC1015);
    v.head("Front");
    v.view_head(5, 8, {0, 0}, {0, -1, 0}, {false, false, false, false});
    v.w.write_byte(2);
    v.w.write_bit(false);  // paper space
    v.w.write_bit(false);  // has UCS
    v.w.write_handle(5, 0);
    auto vr = v.reader();
    const ViewData vd = read_record<ViewData>(vr, v.family);
    ASSERT_TRUE(vr.check_error());
    EXPECT_EQ(vd.render_mode, 2);
    EXPECT_FALSE(vd.has_ucs);
    EXPECT_EQ(vd.view_direction, (DwgPoint3{0, -1, 0}));
    EXPECT_EQ(vd.ucs_y_axis, (DwgPoint3{0, 1, 0}));
}

TEST(TableDecoders, DimensionStyleR14Layout) {
    Body b(DxfVersion::AC1014);
    b.head("ISO");
    for (int i = 0; i < 11; ++i) b.w.write_bit(i == 2);  // DIMTIH only
    b.w.write_byte(3);
    b.w.write_byte(8);
    b.w.write_bit(false);
    b.w.write_bit(false);
    for (int i = 0; i < 3; ++i) b.w.write_byte(0);
    b.w.write_bit(false);
    for (int i = 0; i < 4; ++i) b.w.write_byte(0);
    for (int i = 0; i < 6; ++i) b.w.write_bit_short(2);
    for (int i = 0; i < 17; ++i) b.w.write_bit_double(2.5);
    for (auto t : {"", "", "_OPEN", "", ""}) b.w.write_variable_text(t);
    b.w.write_bit_short(0);
    b.w.write_bit_short(256);
    b.w.write_bit_short(3);
    b.w.write_bit(false);
    b.w.write_handle(5, 0);
    b.w.write_handle(5, 0x16);
    auto r = b.reader();
    const DimStyleData d = read_record<DimStyleData>(r, b.family);
    ASSERT_TRUE(r.check_error());
    EXPECT_TRUE(d.dimtih);
    EXPECT_FALSE(d.dimtoh);
    EXPECT_EQ(d.dimzin, 8);
    EXPECT_EQ(d.dimatfit, 3);
    EXPECT_EQ(d.dimdsep, 46);
    EXPECT_FALSE(d.dimblk);
    EXPECT_EQ(d.dimblk_name, "_OPEN");
    EXPECT_EQ(d.dimclrd, Color::by_block());
    EXPECT_EQ(d.dimclre, Color::by_layer());
    EXPECT_EQ(d.dimclrt, Color::index(3));
    EXPECT_EQ(d.dimtxsty, Handle(0x16));
}

TEST(TableDecoders, ControlObjects) {
    // A block control whose count exceeds the record yields nothing.
    Body b(DxfVersion::AC1018);
    b.w.write_bit_long(1000);
    auto r = b.reader();
    EXPECT_TRUE(read_block_control(r).entries.empty());
    EXPECT_FALSE(r.check_error());

    // A VX control with a negative count yields no entries.
    Body v(DxfVersion::AC1014);
    v.w.write_bit_short(-3);
    auto vr = v.reader();
    EXPECT_TRUE(read_vx_control(vr).entries.empty());
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::tables
