// The multileader decoders: the annotation context with text or block
// content, the object-context root variant, and MULTILEADER across the
// versions that keep leader-line settings per line or only on the entity.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/multileader.hpp"
#include "plotwerk/io/dwg/tests/object_record_fixture.hpp"

namespace plotwerk::io::dwg::object_reader::entities {
namespace {

using testing::BodyRecord;

// Writes one leader line; write_root announces it with a count of 1 first. Each count here
// precedes its own items: two points, one break entry, and inside that entry one break from (0.2,
// 0.2) to (0.4, 0.4).
void write_line(BodyRecord& rec) {
    DwgBitWriter& m = rec.m();
    m.write_bit_long(2);
    m.write_3bit_double({0, 0, 0});
    m.write_3bit_double({1, 1, 0});
    m.write_bit_long(1);
    m.write_bit_long(0);
    m.write_bit_long(1);
    m.write_3bit_double({0.2, 0.2, 0});
    m.write_3bit_double({0.4, 0.4, 0});
    m.write_bit_long(7);
    // Older families store none of these settings, so the decoder has to fill them in: with
    // defaults when it reads a context alone, with the entity's values when it reads a whole
    // MULTILEADER.
    if (rec.family >= DwgVersion::AC24) {
        m.write_bit_short(2);
        rec.w.write_cm_color(Color::index(4));
        rec.h().write_handle(5, 0);
        // A stored -2 stands for by-block, which the context test checks through
        // LineWeight::by_block().
        m.write_bit_long(-2);
        m.write_bit_double(0.3);
        rec.h().write_handle(5, 0x44);
        m.write_bit_long(1);
    }
}

void write_root(BodyRecord& rec) {
    DwgBitWriter& m = rec.m();
    m.write_bit(true);
    m.write_bit(false);
    m.write_3bit_double({1, 1, 0});
    m.write_3bit_double({1, 0, 0});
    m.write_bit_long(0);
    // Read back as leader_index. It differs from the line index 7, so mixing up the two would
    // show.
    m.write_bit_long(3);
    m.write_bit_double(0.36);
    m.write_bit_long(1);
    write_line(rec);
    // The attachment direction comes after the lines, not beside the other root fields. Older
    // families lack it, and the test then expects 0.
    if (rec.family >= DwgVersion::AC24) m.write_bit_short(1);
}

// Writes the part of the context that follows the roots, so the caller must have written the root
// count and write_root before it. The text argument chooses between full text content and no
// content at all.
void write_context_tail(BodyRecord& rec, bool text) {
    DwgBitWriter& m = rec.m();
    m.write_bit_double(1);
    m.write_3bit_double({2, 2, 0});
    m.write_bit_double(0.18);
    m.write_bit_double(0.18);
    m.write_bit_double(0.09);
    m.write_bit_short(256);  // above 10: stored as 2
    m.write_bit_short(1);
    // The 7 is expected back as text_align_type 0, while the 1 after it is kept as
    // attachment_type.
    m.write_bit_short(7);
    m.write_bit_short(1);
    m.write_bit(text);
    if (text) {
        rec.t().write_variable_text("Note");
        m.write_3bit_double({0, 0, 1});
        rec.h().write_handle(5, 0x11);
        m.write_3bit_double({2, 2, 0});
        m.write_3bit_double({1, 0, 0});
        m.write_bit_double(0);
        m.write_bit_double(4);
        m.write_bit_double(1);
        m.write_bit_double(1);
        m.write_bit_short(2);
        rec.w.write_cm_color(Color::by_block());
        m.write_bit_short(3);
        // Flow direction 9 is expected back as 1, while the alignment 3 before it comes through
        // unchanged.
        m.write_bit_short(9);
        rec.w.write_cm_color(Color::index(7));
        m.write_bit_double(1.5);
        m.write_bit_long(0);
        m.write_bit(false);
        m.write_bit(false);
        m.write_bit_short(0);
        m.write_bit(false);
        m.write_bit_double(0);
        m.write_bit_double(0);
        m.write_bit(false);
        m.write_bit_long(0);
        // This is the only set bit among the text fields and must land in word_break, so a decoder
        // that is one bit off here would miss it.
        m.write_bit(true);
        m.write_bit(false);
    } else {
        // The block flag is written only when there is no text. As it is false, the context
        // carries neither kind of content.
        m.write_bit(false);
    }
    m.write_3bit_double({2, 2, 0});
    m.write_3bit_double({1, 0, 0});
    m.write_3bit_double({0, 1, 0});
    m.write_bit(false);
    // Top attachment 1, then bottom attachment 3. Older families have neither field, and both are
    // then expected to be 9.
    if (rec.family >= DwgVersion::AC24) {
        m.write_bit_short(1);
        m.write_bit_short(3);
    }
}

// The two versions lie on either side of the AC24 gate, so the same writers exercise both the
// stored values and the defaults.
TEST(MultiLeaderContextDecoder, TextContentAndAttachments) {
    for (DxfVersion v : {DxfVersion::AC1021, DxfVersion::AC1024}) {
        BodyRecord rec(v);
        rec.m().write_bit_long(1);
        write_root(rec);
        write_context_tail(rec, true);
        auto r = rec.reader();
        const auto c = read_multileader_annotation_context(r, rec.family, false);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(r.main_remaining_bits(), 0);
        ASSERT_EQ(c.leader_roots.size(), 1u);
        const LeaderRoot& root = c.leader_roots[0];
        EXPECT_EQ(root.leader_index, 3);
        EXPECT_EQ(root.attachment_direction, v >= DxfVersion::AC1024 ? 1 : 0);
        ASSERT_EQ(root.lines.size(), 1u);
        const LeaderLine& line = root.lines[0];
        EXPECT_EQ(line.points.size(), 2u);
        ASSERT_EQ(line.break_info.size(), 1u);
        EXPECT_EQ(line.break_info[0].breaks.size(), 1u);
        EXPECT_EQ(line.line_index, 7);
        if (v >= DxfVersion::AC1024) {
            EXPECT_EQ(line.leader_type, 2);
            EXPECT_EQ(line.line_weight, LineWeight::by_block());
            EXPECT_EQ(line.arrow_symbol_handle, Handle(0x44));
            EXPECT_EQ(line.flags, 1);
        } else {
            // Nothing was stored for these three settings, so the expected values are the
            // decoder's own defaults.
            EXPECT_EQ(line.leader_type, 1);
            EXPECT_EQ(line.line_color, Color::by_block());
            EXPECT_EQ(line.line_weight, LineWeight::by_block());
        }
        EXPECT_EQ(c.left_attachment, 2);
        EXPECT_EQ(c.right_attachment, 1);
        EXPECT_EQ(c.text_align_type, 0);
        EXPECT_EQ(c.attachment_type, 1);
        EXPECT_TRUE(c.has_text_contents);
        EXPECT_FALSE(c.has_block_contents);
        EXPECT_EQ(c.text_label, "Note");
        EXPECT_EQ(c.text_style_handle, Handle(0x11));
        EXPECT_EQ(c.line_spacing_style, 2);
        EXPECT_EQ(c.text_alignment, 3);
        EXPECT_EQ(c.flow_direction, 1);
        EXPECT_TRUE(c.word_break);
        EXPECT_EQ(c.top_attachment, v >= DxfVersion::AC1024 ? 1 : 9);
        EXPECT_EQ(c.bottom_attachment, v >= DxfVersion::AC1024 ? 3 : 9);
    }
}

TEST(MultiLeaderContextDecoder, ObjectContextRootVariant) {
    BodyRecord rec(DxfVersion::AC1024);
    DwgBitWriter& m = rec.m();
    // The count is 0, yet one root follows the variant bits and must be decoded. This layout goes
    // with passing true as the last argument of the decoder call.
    m.write_bit_long(0);
    // These five bits form root_variant_mask. The first, third and fifth are set, giving 1 + 4 +
    // 16 = 21.
    for (bool b : {true, false, true, false, true}) m.write_bit(b);
    m.write_bit(false);
    m.write_bit(true);
    write_root(rec);
    write_context_tail(rec, false);
    auto r = rec.reader();
    const auto c = read_multileader_annotation_context(r, rec.family, true);
    ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
    EXPECT_EQ(r.main_remaining_bits(), 0);
    EXPECT_TRUE(c.root_variant_read);
    EXPECT_EQ(c.root_variant_mask, 21);
    EXPECT_EQ(c.leader_roots.size(), 1u);
    EXPECT_FALSE(c.has_text_contents);
    EXPECT_FALSE(c.has_block_contents);
    // With no block content in the stream, the scale must stay at 1 on each axis and the transform
    // at identity.
    EXPECT_EQ(c.block_scale, (Vector3{1, 1, 1}));
    EXPECT_EQ(c.block_transform, kIdentityMatrix16);
}

TEST(MultiLeaderDecoder, VersionsAndEntitySettings) {
    for (DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1024, DxfVersion::AC1027}) {
        SCOPED_TRACE(static_cast<int>(v));
        BodyRecord rec(v);
        DwgBitWriter& m = rec.m();
        const bool r2010 = rec.family >= DwgVersion::AC24;
        // The class version is stored only from AC24 on; AC1018 is expected to report 2 without
        // it. The whole annotation context follows, before any of the entity's own settings.
        if (r2010) m.write_bit_short(3);
        m.write_bit_long(1);
        write_root(rec);
        write_context_tail(rec, false);
        rec.h().write_handle(5, 0x12);
        m.write_bit_long(0xFF);
        m.write_bit_short(5);
        // The entity's colour 6, line type 0x13, weight 35, arrow 0x14 and arrow size 0.25 all
        // differ from what write_line stores, so the checks at the end can tell which source a
        // line took its settings from.
        rec.w.write_cm_color(Color::index(6));
        rec.h().write_handle(5, 0x13);
        m.write_bit_long(35);
        m.write_bit(true);
        m.write_bit(true);
        m.write_bit_double(0.36);
        rec.h().write_handle(5, 0x14);
        m.write_bit_double(0.25);
        m.write_bit_short(1);
        rec.h().write_handle(5, 0);
        for (int i = 0; i < 4; ++i) m.write_bit_short(1);
        rec.w.write_cm_color(Color::by_block());
        m.write_bit(false);
        rec.h().write_handle(5, 0x15);
        rec.w.write_cm_color(Color::by_block());
        m.write_3bit_double({1, 1, 1});
        m.write_bit_double(0);
        m.write_bit_short(1);
        m.write_bit(true);
        // The arrowhead override list is written only before AC24. Its handle 0x16 sits between
        // those of the block content and the block label, so reading the list in a newer record
        // would take the label's handle.
        if (!r2010) {
            m.write_bit_long(1);
            m.write_bit(false);
            rec.h().write_handle(5, 0x16);
        }
        // One block label: a handle, its text, the index 2 and a double. The text goes through
        // rec.t(), and in this test it is the only text written, because the context has no text
        // content.
        m.write_bit_long(1);
        rec.h().write_handle(5, 0x17);
        rec.t().write_variable_text("A1");
        m.write_bit_short(2);
        m.write_bit_double(0.5);
        m.write_bit(false);
        m.write_bit_short(0);
        m.write_bit_short(1);
        m.write_bit_double(1);
        // The three values 0, 1 and 2 differ so that their order matters:
        // top_text_attachment_direction must receive the second one. Without these fields it is
        // expected to be 9.
        if (r2010)
            for (int i = 0; i < 3; ++i) m.write_bit_short(static_cast<std::int16_t>(i));
        // This gate tests the version v itself, where the others test rec.family; read_multileader
        // is given both.
        if (v >= DxfVersion::AC1027) m.write_bit(true);
        auto r = rec.reader();
        const auto d = read_multileader(r, rec.family, v);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(r.main_remaining_bits(), 0);
        EXPECT_EQ(d.class_version, r2010 ? 3 : 2);
        EXPECT_EQ(d.style, Handle(0x12));
        EXPECT_EQ(d.leader_line_weight, 35);
        EXPECT_EQ(d.block_content, Handle(0x15));
        EXPECT_EQ(d.arrowhead_overrides.size(), r2010 ? 0u : 1u);
        ASSERT_EQ(d.block_labels.size(), 1u);
        EXPECT_EQ(d.block_labels[0].text, "A1");
        EXPECT_EQ(d.block_labels[0].index, 2);
        EXPECT_EQ(d.top_text_attachment_direction, r2010 ? 1 : 9);
        EXPECT_EQ(d.extended_to_text, v >= DxfVersion::AC1027);
        const LeaderLine& line = d.context.leader_roots.at(0).lines.at(0);
        // Before AC24 the line's settings come from the entity, so colour 6 and weight 35 appear
        // on the line although write_line stored nothing. From AC24 on the line keeps its own
        // colour 4 even though the entity says 6.
        if (!r2010) {
            EXPECT_EQ(line.leader_type, 1);
            EXPECT_EQ(line.line_color, Color::index(6));
            EXPECT_EQ(line.line_type_handle, Handle(0x13));
            EXPECT_EQ(line.line_weight, LineWeight::value(35));
            EXPECT_EQ(line.arrow_symbol_handle, Handle(0x14));
            EXPECT_EQ(line.arrow_size, 0.25);
        } else {
            EXPECT_EQ(line.line_color, Color::index(4));
        }
    }
    // A negative root count must yield no roots and put the reader in its error state. The decoder
    // still returns a context, so a caller learns of the failure only through check_error().
    BodyRecord bad(DxfVersion::AC1018);
    bad.m().write_bit_long(-1);
    auto r = bad.reader();
    const auto c = read_multileader_annotation_context(r, bad.family, false);
    EXPECT_TRUE(c.leader_roots.empty());
    EXPECT_FALSE(r.check_error());
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::entities
