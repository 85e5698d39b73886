// Entity bodies of lights, view symbols and multileaders, drawings written,
// read back and written again, table style borders and ACAD_TABLE bodies;
// every file written passes the checker.

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>

#include "dxf_checker.hpp"
#include "entity_bodies_fixture.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/extended_groups.hpp"
#include "plotwerk/io/dxf/writer/section_writer.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"
#include "sample_drawings.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using testing::add;
using testing::check_dxf;
using testing::Pair;
using testing::read_pairs;

using namespace entity_bodies;

// ---- lights, view symbols and multileaders ----

TEST(EntityBodies, LightAndViewSymbols) {
    // The same light is written three times: plain, with the photometric flag but no data, and
    // with data. The plain body ends at group 280 and has no group 295 at all.
    Light light = Light::make();
    light.name = "L";
    Pairs b = body_of(light);
    EXPECT_EQ(codes(b), (std::vector<int>{100, 90, 1, 70, 290, 63, 291, 40, 10, 20, 30, 11, 21, 31, 72, 292, 41, 42,
                                          50, 51, 293, 73, 91, 280}));
    light.color = Color::rgb(10, 20, 30);
    light.has_photometric_data = true;
    Pairs photometric = body_of(light);
    // The true colour is one number, red in the high byte: 10 * 65536 + 20 * 256 + 30 = 660510.
    EXPECT_EQ(values(photometric, 421), std::vector<std::string>{"660510"});
    EXPECT_EQ(photometric.back(), (Pair{295, "0"}));
    // With the flag alone the body closed with 295 0. Once data is present 295 becomes 1 and the
    // web groups follow it, so the order is checked from there on and the common light groups are
    // not listed again.
    light.photometric_data = LightPhotometricData{};
    light.photometric_data->web_file = "web.ies";
    Pairs web = body_of(light);
    auto at = std::find(web.begin(), web.end(), Pair{295, "1"});
    ASSERT_NE(at, web.end());
    EXPECT_EQ(codes(Pairs(at + 1, web.end())),
              (std::vector<int>{290, 300, 70, 40, 41, 71, 42, 72, 43, 53, 63, 73, 46, 47, 48, 74, 75, 76, 49, 50, 51,
                                52, 53, 54, 77}));

    // The two symbol flags and the section flags all go out as group 70. They get the values 1, 2
    // and 3 so that a swap shows in the comparison. The point's two positions differ for the same
    // reason: the first is written as 10, 20, 30 and the second as 11, 21, 31.
    SectionSymbol section = SectionSymbol::make();
    section.symbol_flags[0] = 1;
    section.symbol_flags[1] = 2;
    section.section_flags = 3;
    section.points.push_back(SectionSymbolPoint{"A", {1, 2, 0}, 0.5, {3, 4, 0}, 1});
    EXPECT_EQ(body_of(section), (Pairs{{100, "AcDbViewSymbol"}, {70, "1"}, {340, "0"}, {40, "1.0"}, {330, "0"},
                                       {70, "2"}, {100, "AcDbSectionSymbol"}, {70, "3"}, {90, "0"}, {90, "0"},
                                       {90, "0"}, {10, "1.0"}, {20, "2.0"}, {30, "0.0"}, {40, "0.5"}, {1, "A"},
                                       {11, "3.0"}, {21, "4.0"}, {31, "0.0"}, {280, "1"}}));
    // Both corners use the codes 10 and 20, so only their order tells them apart: the first corner
    // stays at 0, 0 and the second is 4, 3.
    ViewBorder border = ViewBorder::make();
    border.second_corner = {4, 3};
    EXPECT_EQ(body_of(border), (Pairs{{100, "AcDbViewBorder"}, {70, "0"}, {10, "0.0"}, {20, "0.0"}, {10, "4.0"},
                                      {20, "3.0"}, {330, "0"}, {40, "1.0"}, {40, "0.0"}, {40, "0.0"}, {40, "0.0"},
                                      {340, "0"}}));
}

// Two equal roots with one line each make the per-root and per-line groups come twice, so a group
// written once for the whole context would give a wrong count.
TEST(EntityBodies, MultiLeaderVersionGates) {
    MultiLeader m = MultiLeader::make();
    m.context.has_text_contents = true;
    m.context.text_label = "note";
    LeaderLine line;
    line.points = {{0, 0, 0}, {1, 1, 0}};
    line.line_weight = LineWeight::by_block();
    line.segment_breaks = {{{0.2, 0.2, 0}, {0.3, 0.3, 0}}};
    LeaderRoot root;
    root.lines = {line};
    m.context.leader_roots = {root, root};
    // Expected number of groups per version. AC1021 has none of the four codes, AC1024 brings 270,
    // 271 and 272, and 295 waits for AC1027.
    struct Case {
        DxfVersion version;
        std::size_t n270, n271, n272, n295;
    } cases[] = {
        {DxfVersion::AC1021, 0, 0, 0, 0},
        {DxfVersion::AC1024, 1, 3, 2, 0},
        {DxfVersion::AC1027, 1, 3, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(dxf_version_name(c.version));
        Pairs b = body_of(m, c.version);
        EXPECT_EQ(values(b, 270).size(), c.n270);
        EXPECT_EQ(values(b, 271).size(), c.n271);
        EXPECT_EQ(values(b, 272).size(), c.n272);
        EXPECT_EQ(values(b, 295).size(), c.n295);
        // Keeps just the opening and closing marks, so the list shows the nesting: each line
        // closes with 305 before its root closes with 303, and 301 closes the context after both
        // roots. A plain value in the same code range is left out by the test on its text.
        std::vector<std::string> braces;
        for (const Pair& p : b)
            if (p.first >= 300 && p.first <= 305 && (p.second.ends_with("{") || p.second == "}"))
                braces.push_back(fmt::format("{} {}", p.first, p.second));
        EXPECT_EQ(braces, (std::vector<std::string>{"300 CONTEXT_DATA{", "302 LEADER{", "304 LEADER_LINE{", "305 }",
                                                    "303 }", "302 LEADER{", "304 LEADER_LINE{", "305 }", "303 }",
                                                    "301 }"}));
        // A line without line type and arrowhead writes 340 0 and 341 0; by block weighs -2.
        EXPECT_EQ(std::count(b.begin(), b.end(), Pair{340, "0"}), 2);
        EXPECT_EQ(std::count(b.begin(), b.end(), Pair{341, "0"}), 2);
        EXPECT_EQ(std::count(b.begin(), b.end(), Pair{171, "-2"}), 2);
        EXPECT_EQ(values(b, 11).size(), 5u);  // the text normal, and per root a dogleg vector and a break start
    }
    // The drawing's ByBlock line type stands in for a missing leader line type.
    CadDocument doc;
    add(doc, m);
    // Handles are compared as the file spells them, in upper case hex without leading zeros.
    const std::string by_block = fmt::format("{:X}", doc.line_types.get("BYBLOCK")->handle.value);
    Pairs b = body(record(write(doc, DxfVersion::AC1024), "MULTILEADER"));
    // Group 341 also occurs inside the context, as the arrowhead of each leader line, so the
    // search for the leader's own line type starts at the context's closing mark.
    auto ctx_end = std::find(b.begin(), b.end(), Pair{301, "}"});
    EXPECT_EQ(values(Pairs(ctx_end, b.end()), 341), std::vector<std::string>{by_block});
    // The label is still set, but with the text switched off 290 0 is followed at once by 296 0
    // and then by 110, with no text groups between them.
    m.context.has_text_contents = false;
    Pairs bare = body_of(m, DxfVersion::AC1024);
    auto text = std::find(bare.begin(), bare.end(), Pair{290, "0"});
    ASSERT_NE(text, bare.end());
    EXPECT_EQ(text[1], (Pair{296, "0"}));
    EXPECT_EQ(text[2].first, 110);
}

// ---- written, read back, written again ----

TEST(EntityBodies, WriteReadCompare) {
    // Each entity gets some values that a careless writer or reader could lose: a rotation and a
    // flag, a colour on the dimension line, and a text with a backslash, braces and %% codes
    // beside a normal that points down.
    AttributeDefinition attdef = AttributeDefinition::make("TAG", "Prompt", "value");
    attdef.rotation = 0.5;
    attdef.flags.preset = true;
    attdef.lock_position = 1;
    Leader leader = Leader::make();
    leader.vertices = {{0, 0, 0}, {2, 1, 0}, {3, 1, 0}};
    leader.dimension_line_color = Color::index(2);
    Tolerance tolerance = Tolerance::make();
    tolerance.text = "{\\Fgdt;n}%%v0.2";
    tolerance.normal = {0, 0, -1};
    struct Case {
        const char* record;
        EntityType entity;
    } cases[] = {{"ATTDEF", attdef}, {"LEADER", leader}, {"TOLERANCE", tolerance}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        CadDocument doc;
        add(doc, c.entity);
        // From AC1021 on, when ATTDEF carries its lock-position flag.
        for (DxfVersion v : {DxfVersion::AC1021, DxfVersion::AC1032}) {
            SCOPED_TRACE(dxf_version_name(v));
            auto bytes = write_bytes(doc, v);
            ASSERT_TRUE(bytes) << bytes.error().to_string();
            auto back = read_back(*bytes);
            ASSERT_TRUE(back) << back.error().to_string();
            // Points into the drawing held by back, so it is valid for this pass of the loop only.
            // The entity is looked up by its kind, which is enough because the drawing was given
            // just one.
            const EntityType* read = nullptr;
            for (const SharedEntity& e : back->entities)
                if (e->tag() == c.entity.tag()) read = e.get();
            ASSERT_NE(read, nullptr);
            EntityType same = *read;
            // The common data is made equal first, so the comparison covers the entity's own
            // fields and ignores whatever adding and reading put into the common part.
            same.common_mut() = c.entity.common();
            EXPECT_TRUE(same == c.entity);
            // record keeps the common groups as well, so this comparison also covers what was left
            // out above: the drawing read back must write the same record as the first drawing,
            // common data included.
            EXPECT_EQ(record(write(*back, v), c.record), record(write(doc, v), c.record));
        }
    }
}

// Writes all the kinds into one drawing, in an old, a middle and a new version, as text and as
// binary. The checker inside write judges each file; the test itself only counts records, so it
// does not look at single groups.
TEST(EntityBodies, EveryKindInBothForms) {
    CadDocument doc;
    Hatch pattern = Hatch::with_pattern(HatchPattern{"ANSI31", {}, {HatchPatternLine{0.5, {0, 0}, {0, 1}, {1, -1}}}});
    pattern.boundary_paths.push_back(polyline_path(0, {{0, 0, 0.3}, {1, 0, 0}, {1, 1, 0}}));
    pattern.gradient = true;
    pattern.gradient_colors = {{0, Color::rgb(1, 2, 3)}};
    // A copy of the finished hatch, so the two differ in this flag alone and take the same path,
    // pattern and gradient through the writer.
    Hatch mpolygon = pattern;
    mpolygon.is_mpolygon = true;
    MultiLeader leader = MultiLeader::make();
    leader.context.leader_roots.push_back(LeaderRoot{});
    leader.context.leader_roots[0].lines.push_back(LeaderLine{});
    const EntityType kinds[] = {AttributeDefinition::make("T", "P", "V"), Dimension(DimensionAligned{}),
                                Dimension(DimensionArc{}),               Dimension(DimensionLargeRadial{}),
                                Leader::make(),                          Tolerance::make(),
                                pattern,                                 mpolygon,
                                RasterImage::make("a.png", {}, 2, 2),    Wipeout::make(),
                                Underlay::make(UnderlayKind::Pdf),       Ole2Frame::make(),
                                Light::make(),                           SectionSymbol::make(),
                                ViewBorder::make(),                      leader};
    for (const EntityType& e : kinds) add(doc, e);
    for (DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1024, DxfVersion::AC1032})
        for (bool binary : {false, true}) {
            SCOPED_TRACE(fmt::format("{} {}", dxf_version_name(v), binary ? "binary" : "text"));
            Pairs pairs = write(doc, v, binary);
            // One record per entity, none of them with sub-records.
            auto at = std::find(pairs.begin(), pairs.end(), Pair{2, "ENTITIES"});
            ASSERT_NE(at, pairs.end());
            std::size_t records = 0;
            // Counts the 0 groups between the section name and ENDSEC. The 16 entities must give
            // exactly 16: a kind dropped in an old version would lower the number, and a
            // sub-record would raise it.
            for (++at; at != pairs.end() && *at != Pair{0, "ENDSEC"}; ++at) records += at->first == 0 ? 1 : 0;
            EXPECT_EQ(records, std::size(kinds));
        }
}

// ---- table style cell borders ----

TEST(EntityBodies, TableStyleTrueColourBorders) {
    CadDocument doc;
    TableStyle style = TableStyle::make("Borders");
    // A fixed handle lets the test find this style by 5 7000 among any other table styles in the
    // file.
    style.handle = Handle(0x7000);
    style.owner_handle = doc.header.named_objects_dictionary;
    style.data_row.left.color = Color::rgb(10, 20, 30);    // fourth in the written order
    style.data_row.top.color = Color::rgb(1, 2, 3);        // first
    style.data_row.right.color = Color::index(3);          // an index colour writes no 427
    doc.objects.insert_or_assign(style.handle, style);
    Pairs pairs = write(doc, DxfVersion::AC1024);
    auto it = pairs.begin();
    // Stops one pair before the end because the body looks at it[1]. If the style is missing, the
    // loop ends there and the assertion below fails before anything is read.
    for (; it + 1 < pairs.end(); ++it)
        if (*it == Pair{0, "TABLESTYLE"} && it[1] == Pair{5, "7000"}) break;
    ASSERT_LT(it + 1, pairs.end());
    Pairs groups;
    for (++it; it != pairs.end() && it->first != 0; ++it) groups.push_back(*it);
    // The first cell style is the data row: its borders are top, inside
    // horizontal, bottom, left, inside vertical, right.
    auto first_border = std::find_if(groups.begin(), groups.end(), [](const Pair& p) { return p.first == 274; });
    ASSERT_NE(first_border, groups.end());
    // Group 274 begins the borders of a cell style and group 7 begins the next style, so the run
    // between them holds the data row's borders only.
    Pairs data_row(first_border, first_border + 1);
    for (auto g = first_border + 1; g != groups.end() && g->first != 7; ++g) data_row.push_back(*g);
    // The colour codes follow the written order of the borders: 422 is the first, top, 425 the
    // fourth, left, and 427 the sixth, right. The top colour is 1 * 65536 + 2 * 256 + 3 = 66051.
    EXPECT_EQ(values(data_row, 422), std::vector<std::string>{"66051"});
    EXPECT_EQ(values(data_row, 425), std::vector<std::string>{"660510"});
    EXPECT_TRUE(values(data_row, 427).empty());
    // The index groups run in the same order, 64 for top, 67 for left and 69 for right. A true
    // colour still writes its index group, here 7 both times, while the right border has its index
    // 3 and nothing else.
    EXPECT_EQ(values(data_row, 64), std::vector<std::string>{"7"});
    EXPECT_EQ(values(data_row, 67), std::vector<std::string>{"7"});
    EXPECT_EQ(values(data_row, 69), std::vector<std::string>{"3"});
    // Read back, the colour groups give the colours again.
    const auto rgb = [](const std::string& v) {
        const long n = std::stol(v);
        return Color::rgb(static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n));
    };
    // Makes sure of the values before front() is called on the lists.
    ASSERT_EQ(values(data_row, 422).size() + values(data_row, 425).size(), 2u);
    EXPECT_EQ(rgb(values(data_row, 422).front()), style.data_row.top.color);
    EXPECT_EQ(rgb(values(data_row, 425).front()), style.data_row.left.color);
}


// ---- ACAD_TABLE ----

// The runs of a table record's cells, each from its 171 group up to the
// next 171 or the end of the record.
std::vector<Pairs> cell_runs(const Pairs& r) {
    std::vector<Pairs> out;
    for (const Pair& p : r) {
        // Until the first 171 there is no run to add to, so the groups of the table's header are
        // dropped.
        if (p.first == 171) out.emplace_back();
        if (!out.empty()) out.back().push_back(p);
    }
    return out;
}

// The groups of the table's record as the section writer writes it, after
// the common data's layer group; the drawing is taken as it is.
Pairs table_record(const CadDocument& doc, const TableEntity& t, DxfVersion v) {
    // Calls the section writer directly, so there is no whole file here and the checker does not
    // run. The result holds one record and nothing after it.
    std::vector<std::uint8_t> out;
    DxfSink sink(out);
    DxfTextWriter w(sink, std::nullopt);
    SectionWriter s(w, doc, v);
    auto r = s.write_table_body(t, Handle(0x1F));
    EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
    Pairs pairs = read_pairs(out);
    for (Pair& p : pairs) p.second = trimmed(p.second);
    // Relies on a layer group being written: body gives an empty list when there is no group 8.
    return body(pairs);
}

// Three rows of three cells: a 2 x 2 merged range at the top left, a long
// text, a text value, two style overrides and the legacy overrides.
TableEntity sample_table() {
    TableEntity t = TableEntity::make({1, 2, 0}, 3, 3);
    t.common.layer = InternedName("Tables");
    // First row, first column, last row, last column, with both ends included: 0 to 1 spans two
    // rows and two columns, which the top left cell writes as 175 2 and 176 2.
    t.merged_ranges = {{0, 0, 1, 1}};
    CellContent long_text;
    long_text.content_type = 1;
    long_text.value_type = 4;
    long_text.value.value_type = CellValueType::String;
    // Longer than one group may hold: it is written as two pieces of 250 in group 2 and the last
    // 100 in group 1.
    long_text.value.text = std::string(600, 'a');
    t.rows[0].cells[2].contents = {long_text};
    CellContent value;
    value.content_type = 1;
    value.value_type = 4;
    value.value.value_type = CellValueType::String;
    value.value.text = "abc";
    t.rows[1].cells[2].contents = {value};
    // Overrides in the per-cell form, as a DXF read gives them.
    CellStyle lines;
    lines.legacy = true;
    // The flag decides what is written, not the style's other fields: this bit lets the first
    // border out, as its line weight in 279 and its visibility in 289.
    lines.legacy_override_flags = 0x400;
    lines.borders[0].line_weight = LineWeight::from_dxf(30);
    t.rows[2].cells[0].style = lines;
    CellStyle colour;
    colour.legacy = true;
    // Lets the content colour out as group 64. In AC1018 red is expected there as index 1.
    colour.legacy_override_flags = 0x8;
    colour.content_color = Color::rgb(255, 0, 0);
    t.rows[2].cells[1].style = colour;
    LegacyTableStyleOverride legacy;
    // Bit 6 is 64 and bit 17 is 131072, so the header's group 93 reads 131136. Two colours are
    // given but only one colour bit is set, so the second one is never written.
    legacy.flags = (1u << 6) | (1u << 17);
    legacy.text_colors = {Color::index(3), Color::index(5)};
    t.legacy_override = legacy;
    return t;
}

TEST(TableBody, HeaderAndLegacyOverrides) {
    const CadDocument doc;
    TableEntity t = sample_table();
    t.block_record_handle = Handle(0x777);  // no block record of the drawing
    const Pairs r = table_record(doc, t, DxfVersion::AC1018);
    // The header ends where the first cell begins. At its end come three 141 groups for the row
    // heights and three 142 groups for the column widths.
    const Pairs header(r.begin(), std::find_if(r.begin(), r.end(), [](const Pair& p) { return p.first == 171; }));
    // No group 2: neither an own block name nor a known block record.
    EXPECT_EQ(header, (Pairs{{100, "AcDbBlockReference"}, {10, "1.0"}, {20, "2.0"}, {30, "0.0"}, {210, "0.0"},
                             {220, "0.0"}, {230, "1.0"}, {100, "AcDbTable"}, {343, "777"}, {280, "0"}, {11, "1.0"},
                             {21, "0.0"}, {31, "0.0"}, {90, "0"}, {91, "3"}, {92, "3"}, {93, "131136"}, {94, "0"},
                             {95, "0"}, {96, "0"},
                             // Bit 6 takes the first text colour; bit 17 without a name or a
                             // text style handle names the standard style.
                             {64, "3"}, {7, "Standard"}, {141, "0.25"}, {141, "0.25"}, {141, "0.25"},
                             {142, "2.5"}, {142, "2.5"}, {142, "2.5"}}));

    // Border words consume their lists bit by bit, defaults past their end.
    t.legacy_override.reset();
    t.block_name = "*T1";
    // Two bits are set but the list has one colour: bit 3 takes the 5 and writes 63, bit 7 finds
    // the list used up and writes 65 with the default 0. Likewise the line weight below has no
    // value and writes 276 with -1, and visibility bit 17 writes 289 with 1.
    t.border_color_overrides = LegacyBorderOverrides{(1u << 3) | (1u << 7), {5}};
    t.border_line_weight_overrides = LegacyBorderOverrides{1u << 2, {}};
    t.border_visibility_overrides = LegacyBorderOverrides{(1u << 0) | (1u << 17), {0}};
    const Pairs b = table_record(doc, t, DxfVersion::AC1018);
    // Group 96 is the last of the override words, here 1 + 131072 = 131073, and the values of all
    // three border words follow it in the order colour, line weight, visibility.
    const auto from = std::find(b.begin(), b.end(), Pair{96, "131073"});
    ASSERT_NE(from, b.end());
    EXPECT_EQ(Pairs(from + 1, from + 6), (Pairs{{63, "5"}, {65, "0"}, {276, "-1"}, {284, "0"}, {289, "1"}}));
    EXPECT_TRUE(has(b, {2, "*T1"}));
}

TEST(TableBody, CellGroups) {
    const CadDocument doc;
    const TableEntity t = sample_table();
    // Cell numbers count along the rows of three, so 5 is row 1, column 2. A cell covered by the
    // merged range still has its own run, marked by 173 1. From AC1021 on group 91 takes the place
    // of 177, 92 is added, and the value moves into a block from 301 CELL_VALUE to 304
    // ACVALUE_END.
    struct Case {
        const char* name;
        DxfVersion version;
        std::size_t cell;  // row-major
        Pairs expected;
    } cases[] = {
        {"merged top left", DxfVersion::AC1018, 0,
         {{171, "1"}, {172, "0"}, {173, "0"}, {174, "0"}, {175, "2"}, {176, "2"}, {177, "0"}, {178, "0"},
          {145, "0.0"}}},
        {"inside the range", DxfVersion::AC1018, 1,
         {{171, "1"}, {172, "0"}, {173, "1"}, {174, "0"}, {175, "1"}, {176, "1"}, {177, "0"}, {178, "0"},
          {145, "0.0"}}},
        {"long text", DxfVersion::AC1018, 2,
         {{171, "1"}, {172, "0"}, {173, "0"}, {174, "0"}, {175, "1"}, {176, "1"}, {177, "0"}, {178, "0"},
          {145, "0.0"}, {2, std::string(250, 'a')}, {2, std::string(250, 'a')}, {1, std::string(100, 'a')}}},
        {"text value before AC1021", DxfVersion::AC1018, 5,
         {{171, "1"}, {172, "0"}, {173, "0"}, {174, "0"}, {175, "1"}, {176, "1"}, {177, "0"}, {178, "0"},
          {145, "0.0"}, {1, "abc"}}},
        {"text value from AC1021", DxfVersion::AC1021, 5,
         {{171, "1"}, {172, "0"}, {173, "0"}, {174, "0"}, {175, "1"}, {176, "1"}, {91, "0"}, {92, "0"},
          {178, "0"}, {145, "0.0"}, {301, "CELL_VALUE"}, {93, "0"}, {90, "4"}, {1, "abc"}, {94, "0"}, {300, ""},
          {302, ""}, {304, "ACVALUE_END"}}},
        {"flagged line weight", DxfVersion::AC1018, 6,
         {{171, "1"}, {172, "0"}, {173, "0"}, {174, "0"}, {175, "1"}, {176, "1"}, {177, "0"}, {178, "0"},
          {145, "0.0"}, {279, "30"}, {289, "1"}}},
        {"true colour override", DxfVersion::AC1018, 7,
         {{171, "1"}, {172, "0"}, {173, "0"}, {174, "0"}, {175, "1"}, {176, "1"}, {177, "0"}, {178, "0"},
          {145, "0.0"}, {64, "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Pairs> cells = cell_runs(table_record(doc, t, c.version));
        // Checked before the indexing below: three rows of three cells, covered ones included.
        ASSERT_EQ(cells.size(), 9u);
        EXPECT_EQ(cells[c.cell], c.expected);
    }
}

// What our writer writes reads back as the table and writes again the same.
TEST(TableBody, WriteReadWriteIsStable) {
    CadDocument doc;
    TableEntity t = sample_table();
    CellContent number;
    number.content_type = 1;
    number.value_type = 2;
    number.value.value_type = CellValueType::Double;
    number.value.number = 2.5;
    number.value.format = "%lu2";
    number.value.formatted_text = "2.50";  // what a file before AC1021 keeps
    // Takes the place of the text "abc", so the table now holds a number with a format, whose
    // number is kept or lost depending on the version written.
    t.rows[1].cells[2].contents = {number};
    TableCell& block = t.rows[2].cells[2];
    block.cell_type = 2;
    block.block_scale = 0.5;
    CellContent block_content;
    block_content.content_type = 4;
    block_content.block_handle = Handle(0);
    block_content.attributes = {{Handle(0), "Tag", 0}};
    block.contents = {block_content};
    CellContent field;
    field.content_type = 2;
    field.field_handle = Handle(0x2A);
    t.rows[0].cells[0].contents = {field};
    CellStyle all;  // no flags: every property
    all.legacy = true;
    all.text_style_name = "Standard";
    all.text_height = 0.3;
    all.alignment = 5;
    all.background_fill = true;
    all.borders[2].visible = false;
    t.rows[0].cells[2].style = all;
    // Every value that a set bit names, so that the record reads back whole.
    LegacyTableStyleOverride& legacy = *t.legacy_override;
    // Bits 0 to 4 name the five single values set below, from the title flag to the vertical
    // margin. Bits 6 and 17 are set already, and bit 20 stands for one text height.
    legacy.flags |= 0x1F | (1u << 20);
    legacy.title_suppressed = true;
    legacy.header_suppressed = false;
    legacy.flow_direction = 1;
    legacy.horizontal_margin = 0.1;
    legacy.vertical_margin = 0.2;
    // Cut down to one colour, since only one colour bit is set. A second colour would not be
    // written, and the comparison with the override read back would fail.
    legacy.text_colors = {Color::index(3)};
    legacy.text_style_names = {"Standard"};
    legacy.text_heights = {0.4};
    t.border_color_overrides = LegacyBorderOverrides{0x3, {1, 2}};
    // The handle must survive writing and reading, as it is how the table is found again in each
    // drawing read back.
    const Handle h = add(doc, t);
    // Hides the fixture's function of the same name. It also gives nothing when the table's handle
    // is absent from the drawing, which is why table_of may use the result of find without a test.
    const auto read_back = [h](const std::vector<std::uint8_t>& bytes) -> std::optional<CadDocument> {
        auto reader = reader::DxfReader::from_bytes(std::as_bytes(std::span(bytes)));
        if (!reader) return std::nullopt;
        auto doc = std::move(*reader).read();
        if (!doc || !doc->entity_index.contains(h)) return std::nullopt;
        return std::move(*doc);
    };
    // Returns a copy, so the tables can be compared without regard to the drawing they came from.
    const auto table_of = [h](const CadDocument& d) { return *d.entities[d.entity_index.find(h)->second]->get_if<TableEntity>(); };
    for (DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1032}) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(fmt::format("{} {}", dxf_version_name(v), binary ? "binary" : "text"));
            auto first = write_bytes(doc, v, binary);
            ASSERT_TRUE(first) << first.error().to_string();
            const std::optional<CadDocument> back = read_back(*first);
            ASSERT_TRUE(back);
            const TableEntity got = table_of(*back);
            // The first reading is compared field by field with what was put in. Full equality is
            // asked for only between later readings.
            EXPECT_EQ(got.legacy_override, t.legacy_override);
            EXPECT_EQ(got.border_color_overrides, t.border_color_overrides);
            EXPECT_EQ(got.merged_ranges, t.merged_ranges);
            ASSERT_EQ(got.rows.size(), 3u);
            for (const TableRow& row : got.rows) ASSERT_EQ(row.cells.size(), 3u);
            EXPECT_EQ(got.rows[0].cells[2].contents.at(0).value.text, std::string(600, 'a'));
            const CellValue& read_number = got.rows[1].cells[2].contents.at(0).value;
            if (v < DxfVersion::AC1021 && !binary) {  // binary files are AC1024 at least
                // A text file before AC1021 holds just the formatted text, so 2.5 comes back as
                // the string "2.50" and the number itself is not checked.
                EXPECT_EQ(read_number.text, "2.50");
            } else {
                EXPECT_EQ(read_number.number, 2.5);
                EXPECT_EQ(read_number.format, "%lu2");
            }
            EXPECT_EQ(got.rows[2].cells[2].block_scale, 0.5);
            EXPECT_EQ(got.rows[2].cells[2].contents.at(0).attributes, block_content.attributes);
            EXPECT_EQ(got.rows[0].cells[0].contents.at(0).content_type, 2);
            ASSERT_TRUE(got.rows[0].cells[2].style);
            EXPECT_EQ(got.rows[0].cells[2].style->alignment, 5);
            EXPECT_FALSE(got.rows[0].cells[2].style->borders[2].visible);
            EXPECT_TRUE(got.rows[0].cells[2].style->background_fill);
            ASSERT_TRUE(got.rows[2].cells[0].style);
            EXPECT_EQ(got.rows[2].cells[0].style->borders[0].line_weight, LineWeight::from_dxf(30));
            // Read and written again, the table stays as it was read.
            auto second = write_bytes(*back, v, binary);
            ASSERT_TRUE(second) << second.error().to_string();
            const std::optional<CadDocument> again = read_back(*second);
            ASSERT_TRUE(again);
            // After one reading the table must be settled: another pass may change nothing in it.
            EXPECT_EQ(table_of(*again), got);
            auto third = write_bytes(*again, v, binary);
            ASSERT_TRUE(third) << third.error().to_string();
            // Compares the second and third files byte for byte, which covers the whole drawing
            // and not only the table. The first file is left out, since it was written from the
            // drawing built by hand.
            EXPECT_EQ(*third, *second);
        }
    }
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
