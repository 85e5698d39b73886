// The VIEWPORT, MLINE and LIGHT decoders: the viewport fields each version
// family adds, multiline segments per line of the style, and the LIGHT's
// photometric part, read only under the photometric switch.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/viewports.hpp"
#include "plotwerk/io/dwg/tests/object_record_fixture.hpp"

namespace plotwerk::io::dwg::object_reader::entities {
namespace {

using testing::BodyRecord;

// One writer follows the version conditions that the decoder must have. Each later family adds
// fields in the middle or at the end, and a missing field must come back as its default.
TEST(ViewportDecoder, FieldsByVersion) {
    for (DxfVersion v : {DxfVersion::AC1014, DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021,
                         DxfVersion::AC1027}) {
        SCOPED_TRACE(static_cast<int>(v));
        BodyRecord rec(v);
        DwgBitWriter& m = rec.m();
        const DwgVersion f = rec.family;
        m.write_3bit_double({10, 20, 0});
        m.write_bit_double(4);
        m.write_bit_double(3);
        // The R14 record stops after centre, width and height. All the view data below starts with
        // AC15.
        if (f >= DwgVersion::AC15) {
            m.write_3bit_double({1, 1, 0});
            m.write_3bit_double({0, 0, 1});
            // Of these six doubles the second is the view height, 12, and the last the snap angle,
            // 0.2.
            for (double d : {0.1, 12.0, 50.0, 0.0, 0.0, 0.2}) m.write_bit_double(d);
            // Four pairs follow, from (0, 0.5) to (3, 3.5). The grid spacing is the last, so it
            // must be (3, 3.5).
            for (int i = 0; i < 4; ++i) m.write_2raw_double(i, i + 0.5);
            m.write_bit_short(1000);
            // The major grid value stands between the circle zoom and a long. An older reader that
            // expected it would misread both the count and the status flags.
            if (f >= DwgVersion::AC21) m.write_bit_short(5);
            m.write_bit_long(2);
            // 0x8000 does not fit a signed short, so the check of the status flags also shows that
            // they are read as a long.
            m.write_bit_long(0x8000);
            rec.t().write_variable_text("monochrome.ctb");
            m.write_byte(4);
            m.write_bit(true);
            m.write_bit(false);
            m.write_3bit_double({1, 2, 3});
            m.write_3bit_double({1, 0, 0});
            m.write_3bit_double({0, 1, 0});
            m.write_bit_double(0.5);
            m.write_bit_short(2);
            if (f >= DwgVersion::AC18) m.write_bit_short(3);
            if (f >= DwgVersion::AC21) {
                m.write_bit(true);
                m.write_byte(1);
                m.write_bit_double(0.4);
                m.write_bit_double(0.6);
                rec.w.write_cm_color(Color::index(9));
            }
        }
        auto r = rec.reader();
        const auto d = read_viewport(r, f);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(r.main_remaining_bits(), 0);
        EXPECT_EQ(d.center, (DwgPoint3{10, 20, 0}));
        EXPECT_EQ(d.height, 3);
        if (f <= DwgVersion::AC12) {
            EXPECT_EQ(d.view_height, 0);
            EXPECT_EQ(d.style_sheet, "");
            // The default ambient colour depends on the family: by layer for this short record,
            // but by block for the AC15 and AC18 records, which have the view data and no colour.
            EXPECT_EQ(d.ambient_color, Color::by_layer());
            // The checks below expect fields that this record does not have.
            continue;
        }
        EXPECT_EQ(d.view_height, 12);
        EXPECT_EQ(d.snap_angle, 0.2);
        EXPECT_EQ(d.grid_spacing, (std::array<double, 2>{3, 3.5}));
        EXPECT_EQ(d.circle_zoom, 1000);
        EXPECT_EQ(d.grid_major, f >= DwgVersion::AC21 ? 5 : 0);
        EXPECT_EQ(d.status_flags, 0x8000);
        EXPECT_EQ(d.style_sheet, "monochrome.ctb");
        EXPECT_EQ(d.render_mode, 4);
        EXPECT_EQ(d.ucs_origin, (DwgPoint3{1, 2, 3}));
        EXPECT_EQ(d.ucs_ortho_view_type, 2);
        EXPECT_EQ(d.shade_plot_mode, f >= DwgVersion::AC18 ? 3 : 0);
        EXPECT_EQ(d.contrast, f >= DwgVersion::AC21 ? 0.6 : 0);
        EXPECT_EQ(d.ambient_color, f >= DwgVersion::AC21 ? Color::index(9) : Color::by_block());
    }
}

// Reads a regular multiline whose segments differ in length, then a record with an impossible
// vertex count.
TEST(MLineDecoder, SegmentsPerLineAndBadCounts) {
    BodyRecord rec(DxfVersion::AC1018);
    DwgBitWriter& m = rec.m();
    m.write_bit_double(1);
    m.write_byte(1);
    m.write_3bit_double({0, 0, 0});
    m.write_3bit_double({0, 0, 1});
    m.write_bit_short(3);
    // The number of lines is given once for the whole entity and not repeated per vertex. Each
    // vertex must therefore hold exactly two segments.
    m.write_byte(2);  // lines per vertex
    m.write_bit_short(2);
    for (int v = 0; v < 2; ++v) {
        m.write_3bit_double({double(v), 0, 0});
        m.write_3bit_double({1, 0, 0});
        m.write_3bit_double({0, 1, 0});
        for (int line = 0; line < 2; ++line) {
            m.write_bit_short(2);
            m.write_bit_double(0.5 * line);
            m.write_bit_double(1);
            m.write_bit_short(line);
            if (line) m.write_bit_double(0.25);
        }
    }
    rec.h().write_handle(5, 0x60);
    auto r = rec.reader();
    const auto d = read_mline(r);
    ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
    EXPECT_EQ(r.main_remaining_bits(), 0);
    ASSERT_EQ(d.vertices.size(), 2u);
    ASSERT_EQ(d.vertices[1].segments.size(), 2u);
    EXPECT_EQ(d.vertices[1].segments[1].parameters, (std::vector<double>{0.5, 1}));
    EXPECT_EQ(d.vertices[1].segments[1].area_fill_parameters, (std::vector<double>{0.25}));
    EXPECT_TRUE(d.vertices[1].segments[0].area_fill_parameters.empty());
    EXPECT_EQ(d.style, Handle(0x60));

    // A rejected vertex count gives no vertices; the style is still read.
    BodyRecord bad(DxfVersion::AC1018);
    bad.m().write_bit_double(1);
    bad.m().write_byte(1);
    bad.m().write_3bit_double({0, 0, 0});
    bad.m().write_3bit_double({0, 0, 1});
    bad.m().write_bit_short(0);
    bad.m().write_byte(2);
    // The count is a signed short. A value of -1 has to be refused and not turned into a huge
    // unsigned size.
    bad.m().write_bit_short(-1);
    // The style lies in the handle stream, which the failure in the main data does not move, so it
    // can still be read.
    bad.h().write_handle(5, 0x60);
    auto rb = bad.reader();
    const auto e = read_mline(rb);
    EXPECT_TRUE(e.vertices.empty());
    EXPECT_EQ(e.style, Handle(0x60));
    // The partial result comes with an error, so a caller must ask the reader before relying on
    // the empty vertex list.
    EXPECT_FALSE(rb.check_error());
}

// Writes a LIGHT and, on request, the photometric tail. The record itself does not say whether the
// tail is there, so the reader must be told from outside.
void write_light(BodyRecord& rec, bool photometric_part) {
    DwgBitWriter& m = rec.m();
    m.write_bit_long(1);
    rec.t().write_variable_text("Lamp");
    m.write_bit_long(3);
    m.write_bit(true);
    rec.w.write_cm_color(Color::index(2));
    m.write_bit(false);
    m.write_bit_double(1500);
    m.write_3bit_double({1, 2, 3});
    m.write_3bit_double({1, 2, 0});
    m.write_bit_long(2);
    m.write_bit(true);
    // Four doubles, of which the last, 0.7, is the falloff angle.
    for (double d : {1.0, 10.0, 0.5, 0.7}) m.write_bit_double(d);
    m.write_bit(true);
    m.write_bit_long(1);
    m.write_bit_short(256);
    m.write_byte(3);
    if (!photometric_part) return;
    // The first bit says that photometric data is present, and the rest of the tail depends on it.
    m.write_bit(true);
    m.write_bit(true);
    rec.t().write_variable_text("lamp.ies");
    // From here on the numbers count up from 1 to 20 in field order, apart from the rotation, so a
    // field read from the wrong place gives a value that does not belong to it.
    m.write_bit_short(1);
    m.write_bit_double(2);
    m.write_bit_double(3);
    m.write_bit_short(4);
    m.write_bit_double(5);
    m.write_bit_short(6);
    m.write_3bit_double({0, 0, 90});
    m.write_bit_short(7);
    for (double d : {8.0, 9.0, 10.0}) m.write_bit_double(d);
    for (int s : {11, 12, 13}) m.write_bit_short(static_cast<std::int16_t>(s));
    // Writes 14 to 19, so the sixth element, d7[5], must be 19.
    for (int i = 0; i < 6; ++i) m.write_bit_double(14 + i);
    m.write_bit_short(20);
}

// Writer and reader get the same switch in the loop, and both layouts must be used up to the last
// bit. The record after the loop has them disagree on purpose.
TEST(LightDecoder, PhotometricPartOnlyUnderTheSwitch) {
    for (bool photometric : {false, true}) {
        BodyRecord rec(DxfVersion::AC1021);
        write_light(rec, photometric);
        auto r = rec.reader();
        const auto d = read_light(r, photometric);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(r.main_remaining_bits(), 0);
        EXPECT_EQ(d.name, "Lamp");
        EXPECT_EQ(d.light_type, 3);
        EXPECT_EQ(d.color, Color::index(2));
        EXPECT_EQ(d.intensity, 1500);
        EXPECT_EQ(d.falloff_angle, 0.7);
        EXPECT_EQ(d.shadow_map_size, 256);
        EXPECT_EQ(d.shadow_map_softness, 3);
        // The web file is optional, and its presence follows the switch. This also guards the
        // dereference below.
        EXPECT_EQ(d.web_file.has_value(), photometric);
        if (photometric) {
            EXPECT_EQ(*d.web_file, "lamp.ies");
            EXPECT_EQ(d.photometric_values.web_rotation, (DwgPoint3{0, 0, 90}));
            EXPECT_EQ(d.photometric_values.d7[5], 19);
            EXPECT_EQ(d.photometric_values.s8, 20);
        }
    }
    // Without the switch the photometric bit is not read, whatever follows.
    BodyRecord rec(DxfVersion::AC1021);
    write_light(rec, true);
    auto r = rec.reader();
    const auto d = read_light(r, false);
    EXPECT_FALSE(d.photometric_data_present);
    // The tail stays unread in the main data. A caller that passes the wrong switch can notice it
    // only by these leftover bits.
    EXPECT_GT(r.main_remaining_bits(), 0);
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::entities
