// The style object readers: visual styles in their three layouts,
// multileader styles and table styles, from small pair lists.

#include <gtest/gtest.h>

#include <functional>

#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/tests/record_fixture.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using fixtures::Pairs;

using fixtures::read_record;

// The fixture adds the (0, NEXT) pair itself, so the lists here hold the record's body only and
// the reader must stop right before that pair.
VisualStyle visual_style(Pairs pairs) { return read_record(std::move(pairs), read_visual_style_object); }

// With no 177 group the reader takes the legacy layout: it starts from the 24 default properties
// and overwrites an entry where its group comes. The first 70 is the style type and opens that
// part, so the 40 in front of it is not stored.
TEST(VisualStyleReader, LegacyLayout) {
    // Only the head: the legacy list of a default style.
    const VisualStyle plain = visual_style({{5, "2A"}, {330, "C"}, {100, "AcDbVisualStyle"}, {2, "Flat"}, {70, "1"}});
    EXPECT_EQ(plain.handle, Handle(0x2A));
    EXPECT_EQ(plain.description, "Flat");
    EXPECT_EQ(plain.style_type, 1);
    EXPECT_EQ(plain.stored_properties, VisualStyle{}.legacy_properties());

    // Groups before the first 70 are left; after it they take their places.
    const VisualStyle s = visual_style({{102, "{ACAD_REACTORS"}, {330, "C"}, {102, "}"}, {40, "0.9"}, {70, "0"},
                                        {71, "2"}, {91, "4"}, {41, "-30.0"}, {44, "2.9"}, {63, "-3"}, {64, "abc"},
                                        {66, "5"}, {420, "16744448"}, {291, "1"}});
    ASSERT_EQ(s.stored_properties.size(), 24u);
    // The 330 between the 102 braces is a reactor, unlike the bare 330 of the first list.
    EXPECT_EQ(s.reactors, (std::vector<Handle>{Handle(0xC)}));
    EXPECT_EQ(s.face_lighting_model, 2);
    EXPECT_EQ(s.edge_style, 4);
    EXPECT_TRUE(s.internal_use);
    EXPECT_EQ(s.stored_properties[0], VisualStyle{}.legacy_properties()[0]) << "40 came before the 70";
    EXPECT_EQ(s.stored_properties[1].value, VisualStylePropertyValue(-30.0));
    // 2.9 from the 44 is cut to the integer 2, not rounded to 3.
    EXPECT_EQ(s.stored_properties[21].value, VisualStylePropertyValue(std::int32_t{2}));
    // A negative index loses its sign, -3 to 3, while text that is no number, as in the 64, gives
    // ByLayer.
    EXPECT_EQ(s.stored_properties[2].value, VisualStylePropertyValue(Color::index(3)));
    EXPECT_EQ(s.stored_properties[3].value, VisualStylePropertyValue(Color::by_layer()));
    // 16744448 is 0xFF8000, so red 255, green 128, blue 0.
    EXPECT_EQ(s.stored_properties[8].value, VisualStylePropertyValue(Color::rgb(255, 128, 0)));
    EXPECT_EQ(s.stored_properties[8].operation, 1);
}

// The 177 value picks the layout: 3 gives values closed one by one by a 176 operation, 2 gives a
// list that states its count first. In the first layout a 176 commits the latest value before it,
// so 40 = 0.5 gives way to 41 = 0.7 and the style ends with eight entries, 0 to 7.
TEST(VisualStyleReader, PerPropertyAndCountedLayouts) {
    // One value and operation per property: the settings from entries 0 to
    // 3, 7 and 8; two values before one 176 keep the second; a text is no
    // value here.
    const VisualStyle p = visual_style({{2, "Shaded"}, {70, "3"}, {177, "3"}, {291, "1"}, {71, "1"}, {176, "1"},
                                        {72, "2"}, {176, "1"}, {73, "3"}, {176, "1"}, {90, "4"}, {176, "0"},
                                        {40, "0.5"}, {41, "0.7"}, {176, "2"}, {1, "text"}, {63, "5"}, {176, "1"},
                                        {74, "6"}, {176, "1"}, {91, "7"}, {176, "1"}});
    EXPECT_EQ(p.flags, 3);
    ASSERT_EQ(p.stored_properties.size(), 8u);
    EXPECT_EQ(p.face_lighting_model, 1);
    // Entry 3 is the 90 group: the named setting follows the position in the list, not the code.
    EXPECT_EQ(p.face_modifiers, 4);
    EXPECT_EQ(p.stored_properties[3].operation, 0);
    EXPECT_EQ(p.stored_properties[4].value, VisualStylePropertyValue(0.7));
    EXPECT_EQ(p.stored_properties[4].operation, 2);
    EXPECT_EQ(p.stored_properties[5].value, VisualStylePropertyValue(Color::index(5)));
    EXPECT_EQ(p.edge_style_model, 7) << "entry 7, not the 74 group";
    EXPECT_EQ(p.edge_style, 7) << "the 91 group: there is no entry 8";

    // Counted: the list is cut to its count, never padded; a text counts.
    struct Case {
        int count;
        std::size_t kept;
    };
    // Five values are given. A count of 3 drops the last two; a count of 7 keeps the five and adds
    // no fillers.
    for (const Case& c : {Case{3, 3}, Case{7, 5}}) {
        const VisualStyle s = visual_style({{2, "Counted"}, {70, "0"}, {177, "2"}, {291, "0"},
                                            {70, std::to_string(c.count)}, {90, "2"}, {176, "1"}, {1, "strokes"},
                                            {176, "1"}, {62, "257"}, {176, "1"}, {290, "1"}, {176, "1"},
                                            {420, "255"}, {176, "0"}});
        ASSERT_EQ(s.stored_properties.size(), c.kept);
        EXPECT_EQ(s.stored_properties[0].value, VisualStylePropertyValue(std::int32_t{2}));
        EXPECT_EQ(s.stored_properties[1].value, VisualStylePropertyValue(std::string("strokes")));
        EXPECT_EQ(s.stored_properties[2].value, VisualStylePropertyValue(Color::from_index(257)));
        // Entry 4 exists only in the longer list; 255 is 0x0000FF, pure blue.
        if (c.kept == 5) {
            EXPECT_EQ(s.stored_properties[4].value, VisualStylePropertyValue(Color::rgb(0, 0, 255)));
        }
    }
}

// A record with only its handle, owner and marker shows the defaults. The case table then sends
// one or a few groups and asks whether a usable value replaces the default and an unusable one
// does not.
TEST(MultiLeaderStyleReader, DefaultsAndReplacements) {
    const MultiLeaderStyle d =
        read_record({{5, "2B"}, {330, "C"}, {100, "AcDbMLeaderStyle"}}, read_multileader_style_object);
    EXPECT_EQ(d.handle, Handle(0x2B));
    EXPECT_EQ(d.description, "Standard");
    EXPECT_EQ(d.content_type, 2);
    EXPECT_EQ(d.landing_gap, 0.09);
    EXPECT_EQ(d.dogleg_length, 0.36);
    EXPECT_EQ(d.arrow_head_size, 0.18);
    EXPECT_EQ(d.text_height, 0.18);
    EXPECT_TRUE(d.landing_enabled && d.dogleg_enabled);
    EXPECT_EQ(d.leader_line_color, Color::by_block());
    EXPECT_EQ(d.leader_line_weight, LineWeight::by_block());

    struct Case {
        Pairs pairs;
        // A predicate instead of an expected value, because the cases look at members of different
        // types.
        std::function<bool(const MultiLeaderStyle&)> holds;
        const char* what;
    };
    // A choice out of range is not stored: 7 as content type gives the 2 seen above. A colour is a
    // signed 32-bit number whose top byte tells its kind: -1073741824 is 0xC0000000 and means
    // ByLayer, 0xC20A141E carries 0A 14 1E, which is 10, 20, 30, and 0xC3000005 is index 5. A
    // number without such a byte, like 256, is read as a plain index.
    const Case cases[] = {
        {{{170, "7"}}, [](const auto& s) { return s.content_type == 2; }, "content type 7"},
        {{{174, "11"}}, [](const auto& s) { return s.text_left_attachment == 1; }, "left attachment 11"},
        {{{176, "3"}}, [](const auto& s) { return s.text_alignment == 0; }, "alignment 3"},
        {{{173, "2"}}, [](const auto& s) { return s.leader_line_type == 2; }, "leader kind 2"},
        {{{91, "-1073741824"}}, [](const auto& s) { return s.leader_line_color == Color::by_layer(); }, "0xC0"},
        {{{91, std::to_string(static_cast<std::int32_t>(0xC20A141Eu))}},
         [](const auto& s) { return s.leader_line_color == Color::rgb(10, 20, 30); }, "0xC2"},
        {{{93, std::to_string(static_cast<std::int32_t>(0xC3000005u))}},
         [](const auto& s) { return s.text_color == Color::index(5); }, "0xC3"},
        {{{93, "256"}}, [](const auto& s) { return s.text_color == Color::by_layer(); }, "plain 256"},
        {{{92, "-3"}}, [](const auto& s) { return s.leader_line_weight == LineWeight::default_weight(); }, "-3"},
        {{{92, "35"}}, [](const auto& s) { return s.leader_line_weight == LineWeight::value(35); }, "35"},
        {{{290, "yes"}}, [](const auto& s) { return s.landing_enabled; }, "290 no number"},
        {{{340, "14"}, {341, "+1A"}, {342, "zz"}},
         [](const auto& s) {
             // Handles are hexadecimal and may carry a plus sign; zz is no handle and leaves the
             // text style unset.
             return s.leader_line_type_handle == Handle(0x14) && s.arrow_head_block == Handle(0x1A) &&
                    !s.text_style_handle;
         },
         "handles"},
    };
    // A fresh record per case keeps one case's values out of the next.
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds(read_record(c.pairs, read_multileader_style_object))) << c.what;
}

// Codes change meaning by position. The first 280 is the version and the later one the title flag.
// A 7 opens the next cell row, in the order data, title, header, and the groups after it belong to
// that row until another 7 comes.
TEST(TableStyleReader, RowsFlagsAndGroups) {
    const Pairs pairs = {{5, "30"},       {330, "C"},     {100, "AcDbTableStyle"}, {280, "1"},   {3, "Rows"},
                         {70, "1"},       {71, "2"},      {40, "0.1"},             {41, "0.2"},  {280, "1"},
                         {140, "9.0"},    {7, "Standard"}, {140, "0.18"},          {170, "0"},   {62, "257"},
                         {63, "512"},     {274, "-3"},    {284, "0"},              {64, "257"},  {7, "Notes"},
                         {170, "12"},     {420, "255"},   {7, "Title"},            {7, "Fourth"}, {140, "0.5"},
                         {1001, "AcadAnnotative"}, {1000, "AnnotativeData"}, {1002, "{"}, {1070, "1"},
                         {1070, "1"},     {1002, "}"}};
    const TableStyle s = read_record(pairs, read_table_style_object);
    EXPECT_EQ(s.handle, Handle(0x30));
    EXPECT_EQ(s.style_version, 1);
    EXPECT_EQ(s.description, "Rows");
    EXPECT_EQ(s.flow_direction, 1);
    EXPECT_EQ(s.flags, 3) << "the title flag joins bit 0";
    // The header is suppressed by the 2 from the 71 group alone; the list has no separate group
    // for it.
    EXPECT_TRUE(s.title_suppressed && s.header_suppressed);
    EXPECT_EQ(s.vertical_margin, 0.2);
    EXPECT_TRUE(s.annotative);
    EXPECT_EQ(s.data_row.text_height, 0.18) << "the 140 before the first 7 is left";
    // 0 is no alignment, nor is the title row's 12; both become 5.
    EXPECT_EQ(s.data_row.alignment, 5);
    EXPECT_EQ(s.data_row.text_color, Color::from_index(257)) << "the special kind, as the writers write it";
    EXPECT_EQ(s.data_row.fill_color, Color::by_block());
    EXPECT_EQ(s.data_row.top.line_weight, LineWeight::default_weight());
    // 284 tells whether the border is visible, so 0 means hidden.
    EXPECT_TRUE(s.data_row.top.hidden);
    EXPECT_EQ(s.data_row.top.color, Color::from_index(257));
    // Data, title, header.
    EXPECT_EQ(s.title_row.text_style_name, "Notes");
    EXPECT_EQ(s.title_row.alignment, 5);
    EXPECT_EQ(s.title_row.text_color, Color::rgb(0, 0, 255));
    // The fourth 7 does not rename the header row; only the height after it arrives there.
    EXPECT_EQ(s.header_row.text_style_name, "Title");
    EXPECT_EQ(s.header_row.text_height, 0.5) << "a fourth row goes to the third";
    ASSERT_TRUE(s.preserved_pairs);
    PreservedPairs expected;
    // The list here is the test's own copy, without the (0, NEXT) pair the fixture appended, so
    // the kept pairs must run from the handle to the end of the extended data and no further.
    for (const auto& [code, value] : pairs) expected.emplace_back(code, value);
    EXPECT_EQ(*s.preserved_pairs, expected);
}

Material material(Pairs pairs) { return read_record(std::move(pairs), read_material_object); }

// A 90 counts by where it stands: the first after the 70 method is the ambient colour, the next
// the self-illumination. 3221225472 is 0xC0000000, above the signed 32-bit range, so it has to be
// read unsigned. After the 290, codes 3 and 42 fill the normal map and leave the diffuse map's
// name and its blend factor of 1.0 alone.
TEST(MaterialReader, ColoursMapsAndAdvancedPart) {
    Pairs pairs = {{5, "40"}, {102, "{ACAD_XDICTIONARY"}, {360, "41"}, {102, "}"}, {330, "C"}, {1, "Brick"},
                   {90, "50"}, {70, "1"}, {90, "100"}, {90, "200"}, {91, "3221225472"}, {3, "diffuse.png"}};
    // Sixteen values, 0.0 to 15.0, fill the 4 x 4 matrix; the 99.0 is one too many and must not
    // overwrite the last.
    for (int i = 0; i < 17; ++i) pairs.push_back({43, i == 16 ? "99.0" : std::to_string(i) + ".0"});
    pairs.insert(pairs.end(), {{290, "1"}, {3, "normal.png"}, {42, "0.25"}, {270, "3"}, {465, "0.5"}});
    const Material m = material(pairs);
    EXPECT_EQ(m.handle, Handle(0x40));
    EXPECT_EQ(m.xdictionary_handle, Handle(0x41));
    EXPECT_EQ(m.name, "Brick");
    EXPECT_EQ(m.ambient.method, 1);
    EXPECT_EQ(m.ambient.value, 100u) << "the 90 before the method is the 149 value";
    EXPECT_EQ(m.self_illumination, 200.0);
    EXPECT_EQ(m.diffuse.value, 3221225472u);
    EXPECT_EQ(m.diffuse_map.file_name, "diffuse.png");
    EXPECT_EQ(m.diffuse_map.transform[15], 15.0) << "a seventeenth 43 is left";
    EXPECT_EQ(m.normal_map.file_name, "normal.png");
    EXPECT_EQ(m.normal_map.blend_factor, 0.25);
    EXPECT_EQ(m.diffuse_map.blend_factor, 1.0);
    EXPECT_TRUE(m.advanced);
    EXPECT_EQ(m.two_sided, 1);
    EXPECT_EQ(m.advanced_modes[0], 3) << "270 in the advanced part";
    // No pair sets this projection: the 270 went to the advanced modes, so the default 2 stands.
    EXPECT_EQ(m.bump_map.projection, 2);
    EXPECT_EQ(m.advanced_scales[5], 0.5);
    EXPECT_EQ(m.channel_flags, 127);
}

// A map's source group with value 2 announces a procedural texture, and the 277 behind it gives
// the kind. The texture part has to leave the first pair that is not its own, or the projection
// that follows would be lost.
TEST(MaterialReader, ProceduralTextures) {
    // A wood texture with no colour groups has the default colours.
    const Material wood = material({{1, "Wood"}, {72, "2"}, {277, "0"}, {73, "1"}});
    ASSERT_TRUE(wood.diffuse_map.texture);
    EXPECT_EQ(wood.diffuse_map.texture->kind, 0);
    EXPECT_EQ(wood.diffuse_map.texture->first, MaterialColor{});
    EXPECT_EQ(wood.diffuse_map.projection, 1) << "the pair after the texture is the material's again";

    // A generic texture with a list of two, closed by its flag.
    const Material listed = material({{1, "Mixed"}, {77, "2"}, {277, "2"}, {300, "veins"}, {277, "1"},
                                      {280, "1"}, {465, "0.5"}, {97, "255"}, {300, "grain"}, {277, "0"},
                                      {292, "1"}, {78, "3"}});
    ASSERT_TRUE(listed.specular_map.texture);
    // The variant lies behind one more indirection, hence the dereference before its address is
    // taken for get_if.
    const auto* list = std::get_if<MaterialTextureList>(&*listed.specular_map.texture->value);
    ASSERT_NE(list, nullptr);
    // A 300 names an entry and opens it; the 292 ends the list, so the 78 after it is read for the
    // specular map again.
    ASSERT_EQ(list->entries.size(), 2u);
    EXPECT_EQ(list->entries[0].name, "veins");
    EXPECT_EQ(list->entries[0].texture.kind, 1);
    // The 280, 465 and 97 groups give the colour's three parts: 1, 0.5 and 255.
    EXPECT_EQ(list->entries[0].texture.first, (MaterialColor{1, 0.5, 255u}));
    EXPECT_EQ(list->entries[1].name, "grain");
    EXPECT_EQ(list->flag, 1);
    EXPECT_EQ(listed.specular_map.projection, 3);

    // A procedural source with no texture after it leaves the map without
    // one; a colour value takes a true colour that follows.
    EXPECT_FALSE(material({{72, "2"}, {73, "1"}}).diffuse_map.texture);
    const Material coloured = material({{72, "2"}, {277, "2"}, {62, "5"}, {420, "255"}});
    EXPECT_EQ(std::get<Color>(*coloured.diffuse_map.texture->value), Color::rgb(0, 0, 255));
}

}  // namespace
