// The style object decoders (multileader, table and visual styles,
// materials) over bodies written with the bit writer.

#include <gtest/gtest.h>

#include <functional>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/style_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/tests/objects_section_fixture.hpp"

namespace plotwerk::io::dwg::object_reader::objects {
namespace {

using Body = testing::StreamBody;

// A colour as the record's named-colour form stores it in that version.
void named_color(Body& b, Color c) {
    // The split has to match the decoder's: a short index before AC1018, the longer colour form
    // from then on. The wrong form would displace every field behind the colour.
    if (b.version < DxfVersion::AC1018) b.w.write_bit_short(static_cast<std::int16_t>(c.approximate_index()));
    else b.w.write_cm_true_color(c);
}

TEST(StyleDecoders, MultiLeaderStyleByVersion) {
    struct Case {
        DxfVersion version;
        bool leading_version, attachments, closing_flag;
    };
    for (const Case& c : {Case{DxfVersion::AC1021, false, false, false}, Case{DxfVersion::AC1024, true, true, false},
                          Case{DxfVersion::AC1027, true, true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.version));
        Body b(c.version);
        auto& w = b.w;
        // AC1024 and later put a version number in front. Read under AC1021 rules, this 2 would be
        // taken for the content type, which is expected to be 1.
        if (c.leading_version) w.write_bit_short(2);
        w.write_bit_short(1);      // content type
        w.write_bit_short(1);      // draw multileader order
        w.write_bit_short(0);      // draw leader order
        w.write_bit_long(3);       // points
        w.write_bit_double(0.5);   // first segment angle
        w.write_bit_double(0.25);  // second segment angle
        w.write_bit_short(2);      // leader type
        named_color(b, Color::index(3));
        w.write_handle(5, 0x14);   // leader line type
        w.write_bit_long(-2);      // leader line weight
        w.write_bit(true);
        w.write_bit_double(0.09);
        w.write_bit(false);
        w.write_bit_double(0.36);
        w.write_variable_text("notes");
        // A null handle still takes its place in the order; without it the text style 0x11 would
        // be read as the arrowhead block.
        w.write_handle(5, 0);      // no arrowhead block
        w.write_bit_double(0.18);
        w.write_variable_text("default");
        w.write_handle(5, 0x11);   // text style
        // Right attachment is the second of these and text alignment the last, so the checks
        // expect 6 and 1. The four values differ, so a swap is noticed.
        for (std::int16_t v : {4, 6, 2, 1}) w.write_bit_short(v);
        named_color(b, Color::index(1));
        w.write_bit_double(0.2);
        w.write_bit(true);
        w.write_bit(false);
        w.write_bit_double(0.1);
        w.write_handle(5, 0x30);   // block
        named_color(b, Color::by_block());
        for (double v : {1.0, 2.0, 3.0}) w.write_bit_double(v);
        w.write_bit(true);
        w.write_bit_double(0.7);
        w.write_bit(false);
        w.write_bit_short(1);
        w.write_bit_double(2.0);
        // The false bit sits directly before the annotative one, so being a single bit off makes
        // the annotative check fail.
        w.write_bit(false);
        w.write_bit(true);
        w.write_bit_double(0.125);
        // Direction comes first and the top attachment last. The 9 between them would show up in
        // the top attachment if the last two were exchanged. AC1021 has none of the three, and the
        // fields stay 0.
        if (c.attachments)
            for (std::int16_t v : {1, 9, 8}) w.write_bit_short(v);
        // One bit that only AC1027 has among these cases. It is checked by its value, because a
        // single bit left over could pass for padding in the test of the remaining bits.
        if (c.closing_flag) w.write_bit(true);
        auto r = b.reader();
        const MultiLeaderStyleData d = read_multileader_style(r, b.family, b.version);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(d.content_type, 1);
        EXPECT_EQ(d.max_leader_points, 3);
        EXPECT_EQ(d.leader_type, 2);
        EXPECT_EQ(d.leader_line_color, Color::index(3));
        EXPECT_EQ(d.leader_line_type, Handle(0x14));
        EXPECT_EQ(d.leader_line_weight, -2);
        EXPECT_EQ(d.description, "notes");
        EXPECT_TRUE(d.arrow_head_block.is_null());
        EXPECT_EQ(d.default_text, "default");
        EXPECT_EQ(d.text_style, Handle(0x11));
        EXPECT_EQ(d.right_attachment, 6);
        EXPECT_EQ(d.text_alignment, 1);
        EXPECT_EQ(d.block, Handle(0x30));
        EXPECT_EQ(d.block_scale, (std::array<double, 3>{1, 2, 3}));
        EXPECT_EQ(d.block_connection, 1);
        EXPECT_TRUE(d.annotative);
        EXPECT_EQ(d.break_size, 0.125);
        EXPECT_EQ(d.attachment_direction, c.attachments ? 1 : 0);
        EXPECT_EQ(d.top_attachment, c.attachments ? 8 : 0);
        EXPECT_EQ(d.text_extended_to_leader_end, c.closing_flag);
        // Up to seven bits may be left as fill to the end of the last byte. A forgotten number is
        // larger than that: 0.125 as a bit double takes 2 + 64 = 66 bits.
        EXPECT_EQ(r.main_remaining_bits() < 8, true) << "the whole body is read";
    }
}

// One row of the older table-style layout: the six borders each visible
// or not by their bit.
void legacy_row(Body& b, std::uint64_t text_style, double height, std::int16_t alignment, bool visible) {
    auto& w = b.w;
    w.write_handle(5, text_style);
    w.write_bit_double(height);
    w.write_bit_short(alignment);
    w.write_cm_true_color(Color::by_block());
    w.write_cm_true_color(Color::index(7));
    w.write_bit(false);
    // Each border gets its own colour, 1 to 6, so that a check can tell which position in the
    // stream a border came from.
    for (int i = 0; i < 6; ++i) {
        w.write_bit_short(-2);
        // The stream says whether the border is visible, while the decoded style says whether it
        // is hidden, so the decoder has to invert this bit.
        w.write_bit(visible);
        w.write_cm_true_color(Color::index(static_cast<std::uint8_t>(i + 1)));
    }
    // Only AC21 stores the value type and format in a row. For AC1018 the decoded row gets 512 and
    // an empty format instead.
    if (b.family == DwgVersion::AC21) {
        w.write_bit_long(4);
        w.write_bit_long(1);
        w.write_variable_text("%lu2");
    }
}

TEST(StyleDecoders, LegacyTableStyleRows) {
    for (DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1021}) {
        SCOPED_TRACE(static_cast<int>(v));
        Body b(v);
        b.w.write_variable_text("plain");
        b.w.write_bit_short(1);  // flow bottom to top
        // The flags are 4 here, and the suppressed title is a separate bit below. The decoder
        // merges the two: 4 | 1 = 5.
        b.w.write_bit_short(4);
        // In this layout the horizontal margin comes before the vertical one, so the vertical
        // margin is 0.07. In cell_style the vertical margin is the first of the two.
        b.w.write_bit_double(0.06);
        b.w.write_bit_double(0.07);
        b.w.write_bit(true);   // title suppressed
        b.w.write_bit(false);
        // The three calls must stay in this order, since a row has nothing in it to say which one
        // it is. Their heights 0.18, 0.25 and 0.3 identify them in the checks.
        legacy_row(b, 0x11, 0.18, 0, true);
        legacy_row(b, 0, 0.25, 5, false);
        legacy_row(b, 0x12, 0.3, 12, true);
        auto r = b.reader();
        const TableStyle s = read_table_style(r, b.family);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(s.description, "plain");
        EXPECT_EQ(s.flow_direction, 1);
        EXPECT_EQ(s.flags, 5) << "the title bit joins the flags";
        EXPECT_TRUE(s.title_suppressed);
        EXPECT_EQ(s.vertical_margin, 0.07);
        // The rows in the order the DXF object lists them: data, title,
        // header.
        EXPECT_EQ(s.data_row.text_style_handle, Handle(0x11));
        EXPECT_EQ(s.data_row.alignment, 5) << "0 is no alignment";
        EXPECT_EQ(s.title_row.text_height, 0.25);
        // A null handle in the stream becomes an absent text style, not a present handle of 0.
        EXPECT_FALSE(s.title_row.text_style_handle);
        EXPECT_EQ(s.header_row.text_height, 0.3);
        // The alignment 12 written for this row is not accepted and is replaced by 5, the same
        // value that 0 gives.
        EXPECT_EQ(s.header_row.alignment, 5);
        EXPECT_FALSE(s.data_row.top.hidden);
        EXPECT_TRUE(s.title_row.right.hidden);
        // Bottom is the third border in the stream, i = 2, and so has colour 2 + 1 = 3.
        EXPECT_EQ(s.data_row.bottom.color, Color::index(3)) << "top, inside, bottom, ...";
        EXPECT_EQ(s.data_row.top.line_weight, LineWeight::by_block());
        EXPECT_EQ(s.header_row.data_type, v == DxfVersion::AC1021 ? 4 : 512);
        EXPECT_EQ(s.header_row.format_string, v == DxfVersion::AC1021 ? "%lu2" : "");
    }
}

// A cell style of the later layout; data flags 0 gives only its names.
void cell_style(Body& b, std::string_view name, double height, std::int32_t edge_flags) {
    auto& w = b.w;
    w.write_bit_long(1);
    w.write_bit_short(edge_flags < 0 ? 0 : 1);
    if (edge_flags >= 0) {
        w.write_bit_long(0);
        w.write_bit_long(0);
        // There is a background colour here but no fill bit like the one in legacy_row. The data
        // row is still expected to have `background_fill` set.
        w.write_cm_true_color(Color::index(4));  // background
        w.write_bit_long(0);
        w.write_bit_long(0);
        w.write_bit_long(0);
        w.write_bit_long(512);
        w.write_bit_long(0);
        w.write_variable_text("");
        w.write_bit_double(0);
        w.write_bit_double(1);
        w.write_bit_long(2);  // alignment
        w.write_cm_true_color(Color::index(2));
        w.write_handle(5, 0x11);
        w.write_bit_double(height);
        w.write_bit_short(1);
        // Vertical margin first, then horizontal: 0.1 and 0.2 are what the table style reports as
        // its own margins.
        for (double m : {0.1, 0.2, 0.0, 0.0, 0.0, 0.0}) w.write_bit_double(m);
        // One edge entry follows. Its flags name the border it applies to: in the checks 1 sets
        // the top and 4 the bottom.
        w.write_bit_long(1);
        w.write_bit_long(edge_flags);
        if (edge_flags != 0) {
            w.write_bit_long(0);
            w.write_bit_long(2);
            w.write_cm_true_color(Color::index(6));
            w.write_bit_long(50);
            w.write_handle(5, 0);
            // The number states visibility, so 0 makes the border hidden.
            w.write_bit_long(0);  // hidden
            w.write_bit_double(0.5);
        }
    }
    // Id, then a type number, then the name. They come after the style data and are written even
    // when that data is left out, so a style without data still has its id 7 and its name.
    w.write_bit_long(7);
    w.write_bit_long(1);
    w.write_variable_text(name);
}

TEST(StyleDecoders, NamedCellStylesFillTheRows) {
    Body b(DxfVersion::AC1024);
    b.w.write_byte(1);
    b.w.write_variable_text("cells");
    // Value 2 is the header's bit, as 1 is the title's in the older layout. Here the flags alone
    // carry it; no separate bits follow.
    b.w.write_bit_long(2);  // header suppressed
    b.w.write_bit_long(0);
    b.w.write_handle(5, 0);
    cell_style(b, "Table", 0.18, 4);
    const std::pair<std::string_view, std::int32_t> styles[] = {
        {"_HEADER", 1}, {"_title", 8}, {"_TITLE", 3}, {"plain", -1}};
    b.w.write_bit_long(static_cast<std::int32_t>(std::size(styles)));
    for (const auto& [name, edge] : styles) {
        // This number goes in front of each named style and is not its id: the check on `data.id`
        // expects the 7 written by cell_style.
        b.w.write_bit_long(9);
        cell_style(b, name, 0.4, edge);
    }
    auto r = b.reader();
    const TableStyle s = read_table_style(r, b.family);
    ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
    EXPECT_EQ(s.style_version, 1);
    EXPECT_TRUE(s.header_suppressed);
    EXPECT_EQ(s.flags, 2);
    EXPECT_EQ(s.horizontal_margin, 0.2);
    EXPECT_EQ(s.vertical_margin, 0.1);
    // The table's own style goes to the data row: its bottom border from edge 4.
    EXPECT_EQ(s.data_row.alignment, 2);
    EXPECT_EQ(s.data_row.text_color, Color::index(2));
    EXPECT_TRUE(s.data_row.background_fill);
    EXPECT_EQ(s.data_row.bottom.color, Color::index(6));
    EXPECT_TRUE(s.data_row.bottom.hidden);
    EXPECT_EQ(s.data_row.bottom.line_weight, LineWeight::value(50));
    // "_HEADER" lands on the header row; "_title" in lower case nowhere;
    // edge flags 3 name no single border.
    EXPECT_EQ(s.header_row.text_height, 0.4);
    EXPECT_EQ(s.header_row.top.color, Color::index(6));
    EXPECT_EQ(s.title_row.text_height, 0.4) << "from _TITLE";
    // 3 is 1 | 2. The decoder does not split it into its bits, so the top border, which is 1, does
    // not receive colour 6 even though the row's height was taken over.
    EXPECT_NE(s.title_row.top.color, Color::index(6));
    EXPECT_NE(s.title_row.inside_horizontal.color, Color::index(6));
    // All four styles stay in the list, including those that fill no row, and in the order of the
    // stream.
    ASSERT_EQ(s.named_cell_styles.size(), 4u);
    EXPECT_EQ(s.named_cell_styles[1].name, "_title");
    EXPECT_EQ(s.named_cell_styles[3].data.id, 7);
    // The 0.4 passed for this style was never written, so the height must come from the defaults.
    EXPECT_EQ(s.named_cell_styles[3].style.text_height, 0.18) << "no data, the defaults";

    // A count past the cap reads 64 styles.
    Body many(DxfVersion::AC1024);
    many.w.write_byte(1);
    many.w.write_variable_text("");
    many.w.write_bit_long(0);
    many.w.write_bit_long(0);
    many.w.write_handle(5, 0);
    cell_style(many, "Table", 0.18, -1);
    // All 70 styles are really in the body, so the 64 comes from the cap and not from the data
    // running out.
    many.w.write_bit_long(70);
    for (int i = 0; i < 70; ++i) {
        many.w.write_bit_long(i);
        cell_style(many, "s", 0.18, -1);
    }
    auto mr = many.reader();
    EXPECT_EQ(read_table_style(mr, many.family).named_cell_styles.size(), 64u);
}

// A map of the material record: a file map, a scene map or a procedural
// one whose texture the callback writes.
void material_map(Body& b, std::uint8_t source, const std::function<void()>& texture = {}) {
    b.w.write_bit_double(0.5);
    // Three settings bytes with different values; the projection is the first and is expected to
    // be 1.
    for (std::uint8_t v : {1, 2, 3}) b.w.write_byte(v);
    // 16 numbers form a 4 by 4 identity matrix: i % 5 == 0 picks 0, 5, 10 and 15, the diagonal.
    // The check on transform[5] looks at the second of them.
    for (int i = 0; i < 16; ++i) b.w.write_bit_double(i % 5 == 0 ? 1.0 : 0.0);
    // The source decides what follows: a file name for 1, a texture for 2. For 0 the map ends
    // here, and the next byte already belongs to the next field.
    b.w.write_byte(source);
    if (source == 1) b.w.write_variable_text("wood.png");
    if (source == 2 && texture) texture();
}

void material_color(Body& b, std::uint8_t method, std::int32_t value) {
    b.w.write_byte(method);
    b.w.write_bit_double(0.8);
    // Only method 1 carries a colour value. Otherwise the colour ends after its factor, and the
    // decoded value is absent rather than 0.
    if (method == 1) b.w.write_bit_long(value);
}

// A generic texture holding a list of the given entries, nested `depth`
// lists deep below this one.
void texture_list(Body& b, int depth) {
    // 2 marks the texture as generic and 6 marks its value as a list. A `depth` of d makes d + 1
    // lists: 0 writes one list with two entries, and each higher step wraps that in a list with
    // the single entry "inner".
    b.w.write_bit_short(2);
    b.w.write_bit_short(6);
    b.w.write_bit_short(depth > 0 ? 1 : 2);
    if (depth > 0) {
        b.w.write_variable_text("inner");
        texture_list(b, depth - 1);
    } else {
        b.w.write_variable_text("marble");
        // An entry is a name followed by a texture. Kinds 1 and 0, used in these two entries, each
        // have two colours behind them.
        b.w.write_bit_short(1);
        material_color(b, 1, 0x112233);
        material_color(b, 0, 0);
        b.w.write_variable_text("wood");
        b.w.write_bit_short(0);
        material_color(b, 0, 0);
        material_color(b, 0, 0);
    }
    // The list's own flag comes after its entries, so the innermost list closes first. Reaching it
    // requires reading every entry before it.
    b.w.write_bit(true);
}

TEST(StyleDecoders, MaterialByVersion) {
    for (DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1021}) {
        SCOPED_TRACE(static_cast<int>(v));
        Body b(v);
        b.w.write_variable_text("Brick");
        b.w.write_variable_text("red");
        material_color(b, 0, 0);             // ambient: no value
        material_color(b, 1, 0x00FF0000);    // diffuse
        material_map(b, 1);                  // diffuse map from a file
        material_color(b, 1, 5);             // specular
        material_map(b, 0);                  // specular map: nothing after the source
        b.w.write_bit_double(0.7);           // gloss
        material_map(b, 2, [&] { texture_list(b, 0); });  // reflection
        b.w.write_bit_double(0.9);           // opacity
        material_map(b, 0);
        material_map(b, 0);
        b.w.write_bit_double(1.5);           // refraction index
        material_map(b, 0);
        // The last fields exist only from AC21. Of the doubles the third, 0.3, is the
        // reflectivity; of the integers the second, 63, is the channel flags. For AC1018 the
        // material must keep the defaults 0.0 and 127.
        if (b.family >= DwgVersion::AC21) {
            for (double d : {0.1, 0.2, 0.3}) b.w.write_bit_double(d);
            for (std::int32_t n : {4, 63, 1}) b.w.write_bit_long(n);
        }
        auto r = b.reader();
        const Material m = read_material(r, b.family);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_LT(r.main_remaining_bits(), 8);
        EXPECT_EQ(m.name, "Brick");
        EXPECT_EQ(m.description, "red");
        // Method 0, factor 0.8 and no value: the absent colour must not turn into black.
        EXPECT_EQ(m.ambient, (MaterialColor{0, 0.8, std::nullopt}));
        EXPECT_EQ(m.diffuse.value, 0x00FF0000u);
        EXPECT_EQ(m.diffuse_map.file_name, "wood.png");
        EXPECT_EQ(m.diffuse_map.projection, 1);
        EXPECT_EQ(m.diffuse_map.transform[5], 1.0);
        EXPECT_EQ(m.specular_map.source, 0);
        EXPECT_EQ(m.gloss, 0.7);
        ASSERT_TRUE(m.reflection_map.texture);
        const auto* list = std::get_if<MaterialTextureList>(&*m.reflection_map.texture->value);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->entries.size(), 2u);
        EXPECT_EQ(list->entries[0].name, "marble");
        EXPECT_EQ(list->entries[0].texture.kind, 1);
        EXPECT_EQ(list->entries[0].texture.first.value, 0x112233u);
        EXPECT_EQ(list->entries[1].texture.kind, 0);
        EXPECT_EQ(list->flag, 1);
        EXPECT_EQ(m.refraction_index, 1.5);
        EXPECT_EQ(m.channel_flags, v == DxfVersion::AC1021 ? 63 : 127);
        EXPECT_EQ(m.reflectivity, v == DxfVersion::AC1021 ? 0.3 : 0.0);
    }
}

TEST(StyleDecoders, MaterialTextureListsNestBoundedly) {
    // Nine lists deep: the ninth is kept as an unknown value and none of it
    // is read.
    Body b(DxfVersion::AC1018);
    b.w.write_variable_text("Deep");
    b.w.write_variable_text("");
    material_color(b, 0, 0);
    material_color(b, 0, 0);
    // Depth 8 writes nine lists. The body stops after this map because the decoder cannot get past
    // the ninth list to anything behind it.
    material_map(b, 2, [&] { texture_list(b, 8); });
    auto r = b.reader();
    const Material m = read_material(r, b.family);
    const MaterialTexture* t = m.diffuse_map.texture ? &*m.diffuse_map.texture : nullptr;
    int lists = 0;
    // Follows the first entry of each list downwards. After eight steps `t` points at the ninth
    // texture, which has no value, and the loop ends there with `lists` at 8.
    while (t && t->value) {
        const auto* list = std::get_if<MaterialTextureList>(&*t->value);
        if (!list || list->entries.empty()) break;
        ++lists;
        t = &list->entries[0].texture;
    }
    EXPECT_EQ(lists, 8);
    ASSERT_NE(t, nullptr);
    // The kind is read before the depth limit applies, so the ninth texture is still known as
    // generic although its value is empty.
    EXPECT_EQ(t->kind, 2);
    EXPECT_FALSE(t->value) << "the ninth list is left unread";
    // The fields after an unread list cannot be found: the record says so.
    ASSERT_FALSE(r.check_error());
    EXPECT_NE(r.check_error().error().to_string().find("deeper than 8"), std::string::npos);
}

TEST(StyleDecoders, VisualStylePropertiesByVersion) {
    struct Case {
        DxfVersion version;
        std::size_t count;
    };
    for (const Case& c : {Case{DxfVersion::AC1018, 24}, Case{DxfVersion::AC1021, 24}, Case{DxfVersion::AC1024, 28},
                          Case{DxfVersion::AC1027, 58}}) {
        SCOPED_TRACE(static_cast<int>(c.version));
        Body b(c.version);
        auto& w = b.w;
        w.write_variable_text("Shaded");
        w.write_bit_long(7);
        if (b.family < DwgVersion::AC24) {
            // Lighting quality is the second of these integers, hence the expected 1. The six
            // integers of this opening part are read into the style's settings; the numbered
            // properties begin with the two doubles and the colour.
            for (std::int32_t v : {2, 1, 3}) w.write_bit_long(v);
            w.write_bit_double(0.6);
            w.write_bit_double(30);
            named_color(b, Color::index(7));
            for (std::int32_t v : {2, 4, 8}) w.write_bit_long(v);
            // One letter per property, 20 in all, taking places 3 to 22. The byte 'R' is the
            // letter at index 12, so it is property 3 + 12 = 15.
            for (const char k : std::string_view("CCLDLCDSSLCSRSBSSLLL")) {
                switch (k) {
                case 'C': named_color(b, Color::index(5)); break;
                case 'L': w.write_bit_long(11); break;
                case 'D': w.write_bit_double(1.5); break;
                case 'S': w.write_bit_short(12); break;
                case 'R': w.write_byte(13); break;
                default: w.write_bit(true); break;
                }
            }
            // Only AC21 stores this number, at place 23. AC1018 fills the place with 0.0, so both
            // versions give 3 + 20 + 1 = 24 properties.
            if (b.family == DwgVersion::AC21) w.write_bit_double(9.5);
            w.write_bit(true);
        } else {
            w.write_bit_short(3);
            w.write_bit(true);
            // The later layout lists properties by place alone, with no key in the stream, so the
            // letters must follow the decoder's table exactly. There are 28 here, and the 30 added
            // from AC1027 on make 58.
            std::string kinds = "IIIIDDCIICCIIDICDIIICIIIBIDI";
            if (c.version >= DxfVersion::AC1027) kinds += "BBBBBBBBBIDDICIICBIIIBICDITBDD";
            std::int32_t n = 0;
            for (const char k : kinds) {
                switch (k) {
                // Only integers advance `n`, so an integer's value tells which integer it was:
                // places 0 to 3 hold 1 to 4, and places 7 and 8 hold 5 and 6.
                case 'I': w.write_bit_long(++n); break;
                case 'D': w.write_bit_double(0.5); break;
                case 'C': named_color(b, Color::index(5)); break;
                case 'T': w.write_variable_text("strokes"); break;
                default: w.write_bit(true); break;
                }
                // Each property is followed by its operation number. Doubles get 0 and the others
                // 1, so that the check on place 4, a double, can tell a stored 0 from its
                // neighbours' 1.
                w.write_bit_short(k == 'D' ? 0 : 1);
            }
        }
        auto r = b.reader();
        const VisualStyle s = read_visual_style(r, b.family, b.version);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(s.description, "Shaded");
        EXPECT_EQ(s.style_type, 7);
        EXPECT_TRUE(s.internal_use);
        ASSERT_EQ(s.stored_properties.size(), c.count);
        if (b.family < DwgVersion::AC24) {
            EXPECT_EQ(s.face_lighting_quality, 1);
            EXPECT_EQ(s.edge_style, 8);
            EXPECT_EQ(s.flags, 0);
            EXPECT_EQ(s.stored_properties[2].value, VisualStylePropertyValue(Color::index(7)));
            EXPECT_EQ(s.stored_properties[15].value, VisualStylePropertyValue(std::int32_t{13})) << "a byte as 32-bit";
            EXPECT_EQ(s.stored_properties[23].value, VisualStylePropertyValue(c.count == 24 &&
                                                                                      b.family == DwgVersion::AC21
                                                                                  ? 9.5
                                                                                  : 0.0));
        } else {
            // The short written ahead of the properties becomes the flags. The older layout has no
            // such field and leaves them at 0.
            EXPECT_EQ(s.flags, 3);
            // Settings from their places: 0 to 3, then 7 and 8 (the fifth and sixth integers).
            EXPECT_EQ(s.face_lighting_model, 1);
            EXPECT_EQ(s.face_modifiers, 4);
            EXPECT_EQ(s.edge_style_model, 5);
            EXPECT_EQ(s.edge_style, 6);
            EXPECT_EQ(s.stored_properties[4].operation, 0);
            if (c.count == 58) {
                // 'T' has index 26 in the added letters, so the text is property 28 + 26 = 54. Any
                // kind read with the wrong width before it would spoil this value.
                EXPECT_EQ(s.stored_properties[54].value, VisualStylePropertyValue(std::string("strokes")));
            }
        }
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::objects
