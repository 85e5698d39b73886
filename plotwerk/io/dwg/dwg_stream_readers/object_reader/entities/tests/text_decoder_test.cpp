// The text decoders: TEXT's data flags, attributes before and at AC1032,
// MTEXT backgrounds and the AC1032 frame-only reading, ARCALIGNEDTEXT.

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/text.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/merged_writer.hpp"
#include "plotwerk/io/dwg/tests/object_record_fixture.hpp"

namespace plotwerk::io::dwg::object_reader::entities {
namespace {

using Record = testing::BodyRecord;

// An R2000 TEXT whose data flags leave every optional field at its default.
void write_r2000_text(Record& rec, std::string_view text, double x = 0, double y = 0, double height = 1) {
    // A set bit in this byte means that a field is left out. With 0xFF the record goes from the
    // insertion point straight to extrusion, thickness, height and text.
    rec.m().write_byte(0xFF);
    rec.m().write_2raw_double(x, y);
    // From R2000 the default extrusion and a zero thickness take one bit each, so these two calls
    // write only two bits here.
    rec.m().write_bit_extrusion({0, 0, 1});
    rec.m().write_bit_thickness(0);
    rec.m().write_raw_double(height);
    rec.t().write_variable_text(text);
    rec.h().write_handle(5, 0x11);
}

// Tries both ends of the data flags: first a TEXT with every optional field left out, then one
// with every field present and in its full order.
TEST(TextDecoders, TextDataFlags) {
    {
        Record rec(DxfVersion::AC1015);
        write_r2000_text(rec, "Hi", 3, 4, 2.5);
        auto r = rec.reader();
        const auto text = read_text(r, rec.family);
        ASSERT_TRUE(r.check_error().has_value()) << r.check_error().error().text();
        EXPECT_EQ(text.insertion_point, (DwgPoint3{3, 4, 0}));
        // The defaults are not all alike. A missing alignment point is the origin rather than the
        // insertion point, and a missing width factor is 1, because 0 would flatten the text.
        EXPECT_EQ(text.alignment_point, (DwgPoint3{0, 0, 0}));
        EXPECT_EQ(text.width_factor, 1.0);
        EXPECT_EQ(text.oblique_angle, 0);
        EXPECT_EQ(text.height, 2.5);
        EXPECT_EQ(text.horizontal_alignment, 0);
        EXPECT_EQ(text.text, "Hi");
        EXPECT_EQ(text.style, Handle(0x11));
    }
    {
        Record rec(DxfVersion::AC1021);
        // No bit is set, so each optional field must be written below. Leaving one out would move
        // all later reads.
        rec.m().write_byte(0);
        // The elevation is stored once, ahead of the points, and gives the z of the alignment
        // point too, which is why the test expects (5, 4, 7).
        rec.m().write_raw_double(7);
        rec.m().write_2raw_double(3, 4);
        // The alignment point is stored against the insertion point as its default. x differs, 5
        // against 3, and is written out, while y equals its default of 4 and takes the short form.
        rec.m().write_bit_double_with_default(5, 3);
        rec.m().write_bit_double_with_default(4, 4);
        rec.m().write_bit_extrusion({0, 0, 1});
        rec.m().write_bit_thickness(0);
        // Four doubles in a row: oblique angle, rotation, height and width factor. All differ, so
        // any swap is seen.
        rec.m().write_raw_double(0.1);
        rec.m().write_raw_double(0.2);
        rec.m().write_raw_double(2.5);
        rec.m().write_raw_double(0.8);
        // From AC1021 text is stored as UTF-16, so the umlaut checks the conversion back to UTF-8.
        rec.t().write_variable_text("Zürich");
        rec.m().write_bit_short(2);
        rec.m().write_bit_short(1);
        rec.m().write_bit_short(3);
        rec.h().write_handle(5, 0x11);
        auto r = rec.reader();
        const auto text = read_text(r, rec.family);
        ASSERT_TRUE(r.check_error().has_value()) << r.check_error().error().text();
        EXPECT_EQ(text.alignment_point, (DwgPoint3{5, 4, 7}));
        EXPECT_EQ(text.rotation, 0.2);
        EXPECT_EQ(text.width_factor, 0.8);
        EXPECT_EQ(text.text, "Zürich");
        EXPECT_EQ(text.vertical_alignment, 3);
    }
}

// The MTEXT body up to the background flags, then the flags.
void write_mtext_head(Record& rec, std::uint32_t background) {
    rec.m().write_3bit_double({1, 2, 0});
    rec.m().write_3bit_double({0, 0, 1});
    rec.m().write_3bit_double({1, 0, 0});
    rec.m().write_bit_double(10);
    // The second size field exists from AC21 on. For older families the line spacing data would
    // otherwise be read from the wrong place.
    if (rec.family >= DwgVersion::AC21) rec.m().write_bit_double(5);
    rec.m().write_bit_double(0.5);
    rec.m().write_bit_short(1);
    rec.m().write_bit_short(1);
    // These are the extents, height before width, so 9 is what extents_width must return.
    rec.m().write_bit_double(4);
    rec.m().write_bit_double(9);
    rec.t().write_variable_text("para");
    rec.h().write_handle(5, 0x11);
    rec.m().write_bit_short(1);
    rec.m().write_bit_double(1);
    rec.m().write_bit(false);
    // Before AC18 there is no background field and the argument has no effect. The caller must add
    // the fields that the flags call for, since nothing is written after them here.
    if (rec.family >= DwgVersion::AC18) rec.m().write_bit_long(static_cast<std::int32_t>(background));
}

// Compares an attribute definition in the plain R2000 layout with an AC1032 attribute that carries
// a whole MTEXT between its TEXT part and its tag.
TEST(TextDecoders, Attributes) {
    {
        Record rec(DxfVersion::AC1015);
        write_r2000_text(rec, "value");
        rec.t().write_variable_text("TAG");
        rec.m().write_bit_short(0);
        rec.m().write_byte(2);
        rec.t().write_variable_text("Prompt?");
        auto r = rec.reader();
        const auto def = read_attribute_definition(r, rec.family, rec.version);
        ASSERT_TRUE(r.check_error().has_value());
        // R2000 stores no type, so 1, a single-line attribute, is what the decoder fills in, with
        // no MTEXT.
        EXPECT_EQ(def.attribute_type, 1);
        EXPECT_FALSE(def.mtext.has_value());
        EXPECT_EQ(def.text.text, "value");
        EXPECT_EQ(def.tag, "TAG");
        EXPECT_EQ(def.flags, 2);
        EXPECT_EQ(def.prompt, "Prompt?");
    }
    {
        // AC1032 type 2: the embedded MTEXT's text is the attribute's text.
        Record rec(DxfVersion::AC1032);
        // This text is meant to lose: the embedded MTEXT holds "para", and that is what the
        // attribute must report at the end.
        write_r2000_text(rec, "single");
        rec.m().write_byte(4);  // version
        rec.m().write_byte(2);  // type
        // The fields from here to the MTEXT body belong to the head of the embedded entity. None
        // of them is checked, but the decoder has to step over each one, or the body and the tag
        // after it are read from the wrong bits.
        rec.m().write_2bits(1);
        rec.m().write_bit_long(0);
        rec.m().write_bit(true);
        rec.m().write_bit(false);
        rec.m().write_en_color_with_book(Color::by_layer(), Transparency::by_layer(), false);
        rec.m().write_bit_double(1);
        rec.h().write_handle(5, 0x10);
        rec.m().write_2bits(0);
        rec.m().write_2bits(0);
        rec.m().write_byte(0);
        rec.m().write_2bits(0);
        for (int i = 0; i < 3; ++i) rec.m().write_bit(false);
        rec.m().write_bit_short(0);
        rec.m().write_byte(0);
        write_mtext_head(rec, 0);
        // The bit is stored in the negative sense. False makes the MTEXT annotative, and then none
        // of the fields for the other case follow.
        rec.m().write_bit(false);      // annotative
        rec.m().write_bit_short(0);    // no annotative data
        rec.t().write_variable_text("TAG");
        rec.m().write_bit_short(0);
        rec.m().write_byte(0);
        // The lock bit is the last of the record, so reading it as true also shows that everything
        // before it was read in step.
        rec.m().write_bit(true);
        auto r = rec.reader();
        const auto att = read_attribute_entity(r, rec.family, rec.version);
        ASSERT_TRUE(r.check_error().has_value()) << r.check_error().error().text();
        EXPECT_EQ(att.attribute_type, 2);
        ASSERT_TRUE(att.mtext.has_value());
        EXPECT_TRUE(att.mtext->annotative);
        EXPECT_EQ(att.text.text, "para");
        EXPECT_EQ(att.tag, "TAG");
        EXPECT_TRUE(att.lock_position);
        EXPECT_EQ(att.version, 4);
    }
}

// Background fields depend on both flags and version. The fill bit 0x01 brings them in R2004,
// while the frame bit 0x10 alone brings them only in some AC1032 records.
TEST(TextDecoders, MTextBackground) {
    {
        // R2004 frame without fill: no background fields.
        Record rec(DxfVersion::AC1018);
        write_mtext_head(rec, 0x10);
        // A marker in place of the background fields. If the decoder read a scale or a colour
        // here, the byte fetched after the call would no longer be 0x5A.
        rec.m().write_byte(0x5A);
        auto r = rec.reader();
        const auto mt = read_mtext(r, rec.family, rec.version);
        EXPECT_EQ(mt.background_flags, 0x10u);
        // With no scale in the record the factor keeps its default of 1.5.
        EXPECT_EQ(mt.background_scale_factor, 1.5);
        EXPECT_EQ(r.main().read_byte(), 0x5A);
        EXPECT_EQ(mt.text, "para");
        EXPECT_EQ(mt.extents_width, 9);
    }
    {
        // R2004 fill: scale, colour and transparency.
        Record rec(DxfVersion::AC1018);
        write_mtext_head(rec, 0x01);
        rec.m().write_bit_double(2);
        rec.w.write_cm_color(Color::index(4));
        rec.m().write_bit_long(0x02000033);
        auto r = rec.reader();
        const auto mt = read_mtext(r, rec.family, rec.version);
        ASSERT_TRUE(r.check_error().has_value());
        EXPECT_EQ(mt.background_scale_factor, 2);
        EXPECT_EQ(mt.background_color, Color::index(4));
        EXPECT_EQ(mt.background_transparency, 0x02000033u);
    }
    // AC1032 frame without fill: read again with the frame fields; taken
    // only when that reading ends at the end of the main data.
    for (const int spare_bits : {0, 8}) {
        Record rec(DxfVersion::AC1032);
        write_mtext_head(rec, 0x10);
        // The values differ from the defaults, 3 against 1.5, so the result shows which of the two
        // readings was taken.
        rec.m().write_bit_double(3);
        rec.w.write_cm_color(Color::index(1));
        rec.m().write_bit_long(0);
        // Read as the negated annotative flag, this is the last bit that the frame layout accounts
        // for. Any bit after it makes that layout end too early.
        rec.m().write_bit(false);
        for (int i = 0; i < spare_bits; ++i) rec.m().write_bit(false);
        auto r = rec.reader();
        // Pad bits of the last byte belong to the main data too; keep the
        // case exact by measuring what is left after the frame fields.
        const auto mt = read_mtext(r, rec.family, rec.version);
        if (spare_bits == 0) {
            ASSERT_TRUE(r.check_error().has_value()) << r.check_error().error().text();
            EXPECT_EQ(mt.background_scale_factor, 3);
            EXPECT_EQ(mt.background_color, Color::index(1));
            EXPECT_TRUE(mt.annotative);
        } else {
            // Eight bits are left after the frame fields, so that reading is dropped. The scale
            // goes back to 1.5 and the reader holds an error, so values from the rejected reading
            // do not leak into the result.
            EXPECT_EQ(mt.background_scale_factor, 1.5);
            EXPECT_EQ(r.check_error().error().text(), "Invalid frame-only MTEXT layout");
        }
    }
}

// Two bodies are written one after the other into a single record and read with one reader. The
// second comes out right only if the first decoder takes exactly its own share of all three
// streams.
TEST(TextDecoders, ArcAlignedAndRemoteText) {
    Record rec(DxfVersion::AC1018);
    // Sizes and offsets are stored as text and turned into numbers by the decoder. The first
    // string, "abc", is no number and must give a height of 0 without an error.
    for (const char* s : {"abc", "0.9", "0.1", "Standard", "Arial", "", "ARC", "0.5", "1", "2"})
        rec.t().write_variable_text(s);
    rec.m().write_3bit_double({1, 1, 0});
    rec.m().write_bit_double(5);
    rec.m().write_bit_double(0);
    rec.m().write_bit_double(1.5);
    rec.m().write_3bit_double({0, 0, 1});
    rec.m().write_bit_long(7);
    // Eleven shorts hold the font and layout settings, flags included: a 1 comes back as true and
    // a 0 as false. The value 34 occurs once and ties the pitch field to the second place.
    for (std::int16_t v : {0, 34, 1, 1, 0, 0, 2, 0, 1, 1, 2}) rec.m().write_bit_short(v);
    rec.h().write_handle(5, 0x44);
    rec.m().write_3bit_double({2, 2, 0});
    rec.m().write_3bit_double({0, 0, 1});
    rec.m().write_bit_double(0);
    rec.m().write_bit_double(2.5);
    rec.m().write_bit_short(1);
    rec.t().write_variable_text("remote");
    rec.h().write_handle(5, 0x11);
    auto r = rec.reader();
    const auto arc = read_arc_aligned_text(r);
    EXPECT_EQ(arc.text_height, 0.0);
    EXPECT_EQ(arc.width_factor, 0.9);
    EXPECT_EQ(arc.style_name, "Standard");
    EXPECT_EQ(arc.text, "ARC");
    EXPECT_EQ(arc.left_offset, 2);
    EXPECT_EQ(arc.radius, 5);
    EXPECT_EQ(arc.end_angle, 1.5);
    EXPECT_EQ(arc.color, 7);
    EXPECT_EQ(arc.pitch_and_family, 34);
    EXPECT_TRUE(arc.font_type);
    EXPECT_TRUE(arc.bold);
    EXPECT_FALSE(arc.italic);
    EXPECT_EQ(arc.alignment, 2);
    EXPECT_TRUE(arc.wizard);
    EXPECT_EQ(arc.direction, 2);
    EXPECT_EQ(arc.arc, Handle(0x44));
    const auto remote = read_remote_text(r);
    EXPECT_EQ(remote.height, 2.5);
    EXPECT_EQ(remote.text, "remote");
    EXPECT_EQ(remote.style, Handle(0x11));
    // Checked once at the end, since the reader keeps its error state over both calls.
    EXPECT_TRUE(r.check_error().has_value());
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::entities
