// CELLSTYLEMAP objects: the style groups read into the model's named cell
// styles, written back (as read, or from the values) and read again.

#include <bit>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "plotwerk/io/dxf/reader/cell_style_map_reader.hpp"
#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/table_groups.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using fixtures::Pairs;

// Runs pairs straight through the rules, one at a time, with no stream or object header. The
// styles are complete only after finish.
std::vector<NamedTableCellStyle> styles_of(const Pairs& pairs) {
    CellStyleMapRules rules;
    for (const auto& [code, text] : pairs) rules.take(DxfCodePair(code, text));
    return rules.finish();
}

// One style as the authoring application writes it: a filled table format
// with its content format, margins and one grid format per edge bit.
Pairs authored_style(const std::string& name, int id, int class_id, int background) {
    // The same codes return with different meanings in each nested block: 62 is the background
    // here, the text colour inside the content format and a line colour inside a grid format. Only
    // the BEGIN and END texts tell them apart.
    Pairs p{{300, "CELLSTYLE"},
            {1, "TABLEFORMAT_BEGIN"},
            {90, "5"},
            {170, "1"},
            {91, "0"},
            {92, name == "_TITLE" ? "32768" : "0"},
            {62, std::to_string(background)},
            {93, "1"},
            {300, "CONTENTFORMAT"},
            {1, "CONTENTFORMAT_BEGIN"},
            {90, "0"},
            {91, "0"},
            {92, "4"},
            {93, "0"},
            {300, ""},
            {40, "0.0"},
            {140, "1.0"},
            {94, "5"},
            {62, "0"},
            {340, "11"},
            {144, "0.25"},
            {309, "CONTENTFORMAT_END"},
            {171, "1"},
            {301, "MARGIN"},
            {1, "CELLMARGIN_BEGIN"}};
    // Six values share code 40 between the margin markers, so their position is all that
    // distinguishes them. Code 40 also occurs in the content and grid formats.
    for (const char* m : {"0.06", "0.06", "0.06", "0.06", "0.18", "0.18"}) p.push_back({40, m});
    p.insert(p.end(), {{309, "CELLMARGIN_END"}, {94, "6"}});
    // Writes six grid formats, for bits 1 to 32. Group 95 comes before each block and says which
    // edge it describes. Two edges stand out so that a mix-up shows: bit 4 gets colour 3 and
    // weight 50, bit 8 is hidden.
    for (int bit = 1; bit <= 32; bit <<= 1)
        p.insert(p.end(), {{95, std::to_string(bit)},
                           {302, "GRIDFORMAT"},
                           {1, "GRIDFORMAT_BEGIN"},
                           {90, "0"},
                           {91, "1"},
                           {62, bit == 4 ? "3" : "0"},
                           {92, bit == 4 ? "50" : "-2"},
                           {340, "0"},
                           {93, bit == 8 ? "1" : "0"},
                           {40, "0.045"},
                           {309, "GRIDFORMAT_END"}});
    // Name and ids come last, after all formatting, so a reader must collect the style before it
    // knows what it is called.
    p.insert(p.end(), {{309, "TABLEFORMAT_END"},
                       {1, "CELLSTYLE_BEGIN"},
                       {90, std::to_string(id)},
                       {91, std::to_string(class_id)},
                       {300, name},
                       {309, "CELLSTYLE_END"}});
    return p;
}

TEST(CellStyleMapRules, FillTheNamedStylesAsTheBinaryFormDoes) {
    // Background 257 is not an ordinary colour index; the fill checks below depend on it.
    const auto styles = styles_of(authored_style("_TITLE", 1, 1, 257));
    ASSERT_EQ(styles.size(), 1u);
    const NamedTableCellStyle& s = styles[0];
    EXPECT_EQ(s.name, "_TITLE");
    // The name is held twice, on the style and in its data, and both must be filled.
    EXPECT_EQ(s.data.name, "_TITLE");
    EXPECT_EQ(s.data.id, 1);
    EXPECT_EQ(s.data.class_id, 1);
    const RowCellStyle& row = s.style;
    // Taken from group 92 inside the content format. The 92 of the table format and those of the
    // grid formats must not overwrite it.
    EXPECT_EQ(row.data_type, 4);
    EXPECT_EQ(row.unit_type, 0);
    // The content format's 94 is 5. A later 94 of 6 stands outside that block and must leave the
    // alignment alone.
    EXPECT_EQ(row.alignment, 5);
    EXPECT_EQ(row.text_color, Color::by_block());
    EXPECT_EQ(row.text_style_handle, Handle(0x11));
    EXPECT_DOUBLE_EQ(row.text_height, 0.25);
    // The special background kind is no fill.
    EXPECT_FALSE(row.background_fill);
    EXPECT_EQ(row.fill_color, Color::index(7));
    // Edge bits 1, 2, 4, 8, 16, 32: top, inside horizontal, bottom, left,
    // inside vertical, right.
    EXPECT_EQ(row.bottom.color, Color::index(3));
    // The file's 50 goes through the DXF line weight conversion; the other edges carry -2, which
    // means by block.
    EXPECT_EQ(row.bottom.line_weight, LineWeight::from_dxf(50));
    EXPECT_EQ(row.top.line_weight, LineWeight::by_block());
    EXPECT_TRUE(row.left.hidden);
    EXPECT_FALSE(row.right.hidden);
    // value8 holds the bits of a double, not a rounded number, so 0.045 is compared bit for bit.
    EXPECT_EQ(row.inside_vertical.value8, std::bit_cast<std::uint64_t>(0.045));
    EXPECT_TRUE(row.top.flag);
    // The groups stay with the style.
    EXPECT_EQ(s.data.pairs.size(), authored_style("_TITLE", 1, 1, 257).size());
}

// Each case isolates one rule about which open block a group belongs to. The inputs are fragments,
// some without their closing markers, and must still be read without an error.
TEST(CellStyleMapRules, BlocksDecideWhatAGroupMeans) {
    struct Case {
        const char* what;
        Pairs pairs;
        std::size_t styles;
        // May be null when only the number of styles matters. It has to be null where no style is
        // expected, since the loop passes styles[0].
        void (*check)(const NamedTableCellStyle&);
    };
    const Case cases[] = {
        {"name and id",
         {{300, "CELLSTYLE"}, {1, "CELLSTYLE_BEGIN"}, {90, "12"}, {91, "1"}, {300, "Title"}, {309, "CELLSTYLE_END"}},
         1,
         [](const NamedTableCellStyle& s) {
             // Group 300 is a name only inside CELLSTYLE_BEGIN; the outer 300 with the text
             // CELLSTYLE opens a new style. That is also why the next case, with the same text
             // inside a table format, yields one style and not two.
             EXPECT_EQ(s.name, "Title");
             EXPECT_EQ(s.data.id, 12);
         }},
        {"no new style inside a table format",
         {{300, "CELLSTYLE"}, {1, "TABLEFORMAT_BEGIN"}, {300, "CELLSTYLE"}, {309, "TABLEFORMAT_END"}},
         1,
         nullptr},
        {"groups before the first style",
         {{90, "3"}, {1, "CELLSTYLE_BEGIN"}, {300, "Lost"}},
         0,
         nullptr},
        {"a grid format's mask, then mask 0 again",
         {{300, "CELLSTYLE"},
          {1, "TABLEFORMAT_BEGIN"},
          {95, "2"},
          {1, "GRIDFORMAT_BEGIN"},
          {92, "-1"},
          {62, "1"},
          {309, "GRIDFORMAT_END"},
          {1, "GRIDFORMAT_BEGIN"},
          {62, "2"},
          {309, "GRIDFORMAT_END"}},
         1,
         [](const NamedTableCellStyle& s) {
             // Mask 2 selects the inside horizontal edge, and a weight of -1 means by layer.
             EXPECT_EQ(s.style.inside_horizontal.line_weight, LineWeight::by_layer());
             EXPECT_EQ(s.style.inside_horizontal.color, Color::index(1));
             // The first GRIDFORMAT_END resets the mask to 0. The second grid format has no group
             // 95, so its colour 2 reaches no edge: the inside horizontal one keeps 1 and the top
             // keeps its default.
             EXPECT_EQ(s.style.top.color, Color::by_block());
         }},
        {"an end without a beginning and a colour outside its block",
         {{300, "CELLSTYLE"},
          {1, "CELLSTYLE_BEGIN"},
          {62, "4"},
          {309, "CELLSTYLE_END"},
          {309, "GRIDFORMAT_END"},
          {62, "5"}},
         1,
         [](const NamedTableCellStyle& s) {
             // The 62 of 4 stands inside the name block, where a colour has no meaning, so neither
             // text nor fill takes it.
             EXPECT_EQ(s.style.text_color, Color::by_block());
             // The end leaves the table format open again.
             EXPECT_EQ(s.style.fill_color, Color::index(5));
             // Reading a background colour also switches the fill on; there is no separate group
             // for it in this input.
             EXPECT_TRUE(s.style.background_fill);
         }},
        {"a true-colour background and content colour, odd alignment",
         {{300, "CELLSTYLE"},
          {1, "TABLEFORMAT_BEGIN"},
          {420, "66051"},
          {1, "CONTENTFORMAT_BEGIN"},
          {62, "3"},
          {94, "12"},
          {340, "0"},
          {309, "CONTENTFORMAT_END"},
          {144, "x"}},
         1,
         [](const NamedTableCellStyle& s) {
             // 66051 is 0x010203, which splits into red 1, green 2 and blue 3.
             EXPECT_EQ(s.style.fill_color, Color::rgb(1, 2, 3));
             EXPECT_EQ(s.style.text_color, Color::index(3));
             // An alignment of 12 is not accepted, and the style shows 5.
             EXPECT_EQ(s.style.alignment, 5);
             // A text style handle of 0 means none, so the field stays unset instead of holding a
             // null handle.
             EXPECT_FALSE(s.style.text_style_handle);
             EXPECT_DOUBLE_EQ(s.style.text_height, 0.0);
         }},
    };
    // A failed ASSERT leaves the whole test, so cases after a wrong style count do not run. The
    // trace names the case at fault.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto styles = styles_of(c.pairs);
        ASSERT_EQ(styles.size(), c.styles);
        if (c.check) c.check(styles[0]);
    }
}

TEST(CellStyleMapObject, ReadsItsHeaderAndStopsAtTheNextObject) {
    // Group 330 occurs three times: inside the reactor braces, as the owner (6034) and once more
    // as 99. The last must not replace the owner that was already read.
    Pairs pairs{{5, "6788"},         {102, "{ACAD_REACTORS"}, {330, "6034"}, {102, "}"},
                {102, "{ACAD_XDICTIONARY"}, {360, "7000"}, {102, "}"}, {330, "6034"},
                {330, "99"},         {100, "AcDbCellStyleMap"}, {90, "2"}};
    for (const auto& p : authored_style("_TITLE", 1, 1, 257)) pairs.push_back(p);
    for (const auto& p : authored_style("_DATA", 3, 2, 5)) pairs.push_back(p);
    // The start of the next object is the only end mark an object has.
    pairs.push_back({0, "DICTIONARY"});
    auto stream = fixtures::pair_stream(pairs);
    auto map = read_cell_style_map_object(*stream);
    ASSERT_TRUE(map.has_value()) << map.error().to_string();
    EXPECT_EQ(map->handle, Handle(0x6788));
    EXPECT_EQ(map->owner_handle, Handle(0x6034));
    EXPECT_EQ(map->reactors, std::vector<Handle>{Handle(0x6034)});
    EXPECT_EQ(map->xdictionary_handle, Handle(0x7000));
    EXPECT_EQ(map->kind, 2);
    EXPECT_EQ(map->data.class_name, "CELLSTYLEMAP");
    // Everything but the handle and the owner is kept, in order.
    EXPECT_EQ(map->data.pairs.size(), pairs.size() - 3);
    // The styles are worked out again from the kept pairs, so the reactor, owner and class groups
    // ahead of the first style must be passed over.
    const auto styles = cell_styles_of(map->data.pairs);
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(styles[1].name, "_DATA");
    EXPECT_TRUE(styles[1].style.background_fill);
    EXPECT_EQ(styles[1].style.fill_color, Color::index(5));
    // The reader had to see the 0 group to know where to stop, yet it must still be there for
    // whoever reads the next object.
    auto next = stream->read_pair();
    // Two layers are checked: the outer one for a read error, the inner one for the end of the
    // input.
    ASSERT_TRUE(next.has_value() && next->has_value());
    EXPECT_EQ((*next)->value, "DICTIONARY");
}

// A new drawing whose root dictionary names a cell style map of two styles:
// one with the groups it was read with, one from values only.
CadDocument drawing_with_map() {
    CadDocument doc;
    const Handle root = doc.header.named_objects_dictionary;
    DataObject map = fixtures::root_data_object(doc, 2, "CELLSTYLEMAP");
    std::vector<NamedTableCellStyle> styles = styles_of(authored_style("_TITLE", 1, 1, 257));
    // This style gets no groups of its own, so the writer has to produce them from the values.
    // Most fields differ from their defaults, so that a dropped one shows up.
    NamedTableCellStyle made;
    made.name = made.data.name = "Made";
    made.data.id = 7;
    made.data.class_id = 2;
    made.style.format_string = "%lu2";
    made.style.text_color = Color::rgb(10, 20, 30);
    made.style.fill_color = Color::index(4);
    made.style.background_fill = true;
    made.style.alignment = 2;
    made.style.text_style_handle = Handle(0x11);
    made.style.left.line_weight = LineWeight::from_dxf(35);
    made.style.left.hidden = true;
    made.style.right.flag = false;
    made.style.right.value8 = std::bit_cast<std::uint64_t>(0.5);
    styles.push_back(made);
    // From here on both styles exist in the map only as groups; the list they came from is not
    // stored.
    map.data.pairs = io::dxf::writer::cell_style_map_groups(styles);
    // The dictionary entry links the map to the root, and the test finds the handle again under
    // this name.
    doc.get_object_mut(root)->get_if_mut<Dictionary>()->add_entry("STYLE_MAP", map.handle);
    doc.objects.insert_or_assign(map.handle, map);
    return doc;
}

TEST(CellStyleMapObject, WritesAndReadsBackStably) {
    const CadDocument doc = drawing_with_map();
    const Handle h = *doc.get_object(doc.header.named_objects_dictionary)->get_if<Dictionary>()->get("STYLE_MAP");
    // The reference is taken from the groups and not from the values set by hand, so the
    // comparison after reading is like with like. The checks on the second style make sure that
    // its values did get into the groups.
    const auto original = cell_styles_of(doc.get_object(h)->get_if<DataObject>()->data.pairs);
    ASSERT_EQ(original.size(), 2u);
    EXPECT_EQ(original[1].name, "Made");
    EXPECT_EQ(original[1].style.text_color, Color::rgb(10, 20, 30));
    // The same drawing goes through both file forms, since text and binary encode the values
    // differently.
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        using io::dxf::writer::DxfWriter;
        auto first = DxfWriter{doc, static_cast<std::uint8_t>(DxfVersion::AC1018), binary}.write_to_vec();
        ASSERT_TRUE(first.has_value()) << first.error().to_string();
        if (!binary) {
            // The style read from groups is written with the same groups.
            std::string expected;
            for (const auto& [code, text] : authored_style("_TITLE", 1, 1, 257))
                expected += fmt::format("{:>3}\r\n{}\r\n", code, text);
            // Codes are padded to three columns and each line ends in CR LF, so {90, "5"} becomes
            // " 90", then "5". The search is for one unbroken run, so a changed, missing or
            // reordered group anywhere in the style fails it.
            EXPECT_NE(std::string(first->begin(), first->end()).find(expected), std::string::npos);
        }
        auto read = fixtures::read_drawing(std::string(first->begin(), first->end()), false);
        ASSERT_TRUE(read.has_value()) << read.error().to_string();
        // The lookup uses the handle from before writing, so the write and read must not renumber
        // the map.
        const ObjectType* back = read->document.get_object(h);
        ASSERT_NE(back, nullptr);
        const DataObject* map = back->get_if<DataObject>();
        ASSERT_NE(map, nullptr);
        const auto back_styles = cell_styles_of(map->data.pairs);
        ASSERT_EQ(back_styles.size(), original.size());
        for (std::size_t i = 0; i < original.size(); ++i) {
            EXPECT_EQ(back_styles[i].name, original[i].name);
            // Compares the whole row style at once, including every edge.
            EXPECT_EQ(back_styles[i].style, original[i].style);
            EXPECT_EQ(back_styles[i].data.id, original[i].data.id);
            EXPECT_EQ(back_styles[i].data.class_id, original[i].data.class_id);
        }
        // The map must be read as a supported object, so no notice may mention its class name.
        for (const Notification& n : read->document.notifications.notifications())
            EXPECT_EQ(n.message.find("CELLSTYLEMAP"), std::string::npos) << n.message;
        auto second = DxfWriter{read->document, static_cast<std::uint8_t>(DxfVersion::AC1018), binary}.write_to_vec();
        ASSERT_TRUE(second.has_value());
        // Writing what was read must give identical bytes. That catches a loss or a change of
        // order anywhere in the drawing, even in parts the checks above do not look at.
        EXPECT_EQ(*first, *second);
    }
}

}  // namespace
