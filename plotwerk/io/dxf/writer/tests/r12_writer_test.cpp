// The R12 (AC1009) writer: the pair sequences of its sections, tables and
// entities, its name rules, and its output read back by our reader.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dxf_checker.hpp"
#include "sample_drawings.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/r12_writer.hpp"
#include "plotwerk/io/dxf/writer/text_writer.hpp"

namespace plotwerk::io::dxf::writer::r12 {
namespace {

using testing::add;
using testing::header_variable;
using testing::Pair;
using testing::read_pairs;
using Pairs = std::vector<Pair>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Formats with the library's own number routine, because the tests compare pairs as text: a value
// printed in another form would fail even if it were numerically equal.
std::string num(double v) {
    char b[64];
    return std::string(b, format_dxf_double(v, b));
}
Pair d(int code, double v) { return {code, num(v)}; }
// Integers are right-aligned to six characters, so 1 is expected as five spaces and a 1. The
// padding is part of what the tests check.
Pair i(int code, int v) { return {code, fmt::format("{:>6}", v)}; }
Pair s(int code, std::string v) { return {code, std::move(v)}; }
// The three coordinates go to codes ten apart: a point at 10 fills 10, 20 and 30, and a normal at
// 210 fills 210, 220 and 230.
Pairs p3(int code, Vector3 p) { return {d(code, p.x), d(code + 10, p.y), d(code + 20, p.z)}; }
Pairs operator+(Pairs a, const Pairs& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A failed write is reported as a test failure and yields no bytes, so the calling test goes on
// with an empty list instead of stopping here.
std::vector<std::uint8_t> write_bytes(const CadDocument& doc) {
    auto bytes = DxfWriter{doc, static_cast<std::uint8_t>(DxfVersion::AC1009), false}.write_to_vec();
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().to_string());
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}
Pairs write(const CadDocument& doc) { return read_pairs(write_bytes(doc)); }

// The pairs of the named section, without its head and ENDSEC.
Pairs section(const Pairs& pairs, std::string_view name) {
    for (std::size_t k = 0; k + 1 < pairs.size(); ++k)
        if (pairs[k] == Pair{0, "SECTION"} && pairs[k + 1].second == name) {
            // Starts after the SECTION pair and its name. If ENDSEC is absent, the section runs to
            // the end of the list.
            std::size_t end = k + 2;
            while (end < pairs.size() && pairs[end] != Pair{0, "ENDSEC"}) ++end;
            return Pairs(pairs.begin() + static_cast<std::ptrdiff_t>(k + 2), pairs.begin() + static_cast<std::ptrdiff_t>(end));
        }
    // A section that is absent looks the same as one that is empty.
    return {};
}

// The records of a list of pairs, each from its 0 pair up to the next.
std::vector<Pairs> records(const Pairs& pairs) {
    std::vector<Pairs> out;
    for (const Pair& p : pairs) {
        // Pairs ahead of the first 0 pair belong to no record and are dropped.
        if (p.first == 0) out.emplace_back();
        if (!out.empty()) out.back().push_back(p);
    }
    return out;
}

// The record of the table with the given name in field 2.
Pairs table_record(const Pairs& pairs, std::string_view type, std::string_view name) {
    // The name has to be the pair right after the 0 pair and is compared with its case. A table's
    // own head, such as TABLE then LAYER, does not match because its 0 pair says TABLE. With no
    // match the result is empty.
    for (const Pairs& r : records(section(pairs, "TABLES")))
        if (r.size() > 1 && r[0] == Pair{0, std::string(type)} && r[1] == Pair{2, std::string(name)}) return r;
    return {};
}

// Clears the tables and the code page a new drawing may start with, so the records found in the
// output are the ones the writer supplies itself.
CadDocument bare_drawing() {
    CadDocument doc;
    doc.layers = {};
    doc.line_types = {};
    doc.text_styles = {};
    doc.dim_styles = {};
    doc.vports = {};
    doc.block_records = {};
    doc.header.dwgcodepage.clear();
    return doc;
}

DxfResult<CadDocument> read_back(const std::vector<std::uint8_t>& bytes) {
    auto reader = reader::DxfReader::from_bytes(std::as_bytes(std::span(bytes)));
    if (!reader) return std::unexpected(reader.error());
    // An error on opening and an error on reading both come back to the caller in the same result
    // type. The reader is moved from here and has no further use.
    return std::move(*reader).read();
}

// The last entity of the kind a drawing holds, or null.
template <typename T>
const T* last_entity(const CadDocument& doc) {
    // The pointer refers into the drawing, so callers keep that drawing alive while they use the
    // result.
    const T* found = nullptr;
    for (const SharedEntity& e : doc.entities)
        if (const T* t = e->get_if<T>()) found = t;
    return found;
}

TEST(R12Writer, BareDrawingGetsTheDefaultRecords) {
    const CadDocument doc = bare_drawing();
    const Pairs pairs = write(doc);
    const HeaderVariables& h = doc.header;
    // Vectors compare in order, so this fixes the sequence of the variables as well as their
    // values. $DWGCODEPAGE is missing from the list because the drawing's code page is empty.
    const Pairs header =
        Pairs{s(9, "$ACADVER"), s(1, "AC1009"), s(9, "$INSBASE")} + p3(10, h.insbase) + Pairs{s(9, "$EXTMIN")} +
        p3(10, h.extmin) + Pairs{s(9, "$EXTMAX")} + p3(10, h.extmax) +
        Pairs{s(9, "$LIMMIN"), d(10, h.limmin.x), d(20, h.limmin.y), s(9, "$LIMMAX"), d(10, h.limmax.x),
              d(20, h.limmax.y), s(9, "$ORTHOMODE"), i(70, 0), s(9, "$FILLMODE"), i(70, 1), s(9, "$LTSCALE"),
              d(40, 1.0), s(9, "$TEXTSIZE"), d(40, 2.5), s(9, "$CLAYER"), s(8, "0"), s(9, "$TEXTSTYLE"),
              s(7, "STANDARD"), s(9, "$DIMSTYLE"), s(2, "STANDARD"), s(9, "$DIMSCALE"), d(40, 1.0), s(9, "$LUNITS"),
              i(70, 2), s(9, "$LUPREC"), i(70, 4), s(9, "$AUNITS"), i(70, 0), s(9, "$AUPREC"), i(70, 0),
              s(9, "$ANGBASE"), d(50, 0), s(9, "$ANGDIR"), i(70, 0), s(9, "$PDMODE"), i(70, 0), s(9, "$PDSIZE"),
              d(40, 0), s(9, "$HANDLING"), i(70, 0)};
    EXPECT_EQ(section(pairs, "HEADER"), header);
    auto table = [](std::string name, int count, Pairs body) {
        return Pairs{s(0, "TABLE"), s(2, name), i(70, count)} + body + Pairs{s(0, "ENDTAB")};
    };
    // An empty drawing still gets one default record in each table except VIEW and UCS, which are
    // written with a count of 0. The viewport takes the centre (0, 0) and the height 100 here;
    // ActiveViewportAndDefaultView shows both derived from the extents.
    const Pairs tables =
        table("VPORT", 1,
              {s(0, "VPORT"), s(2, "*ACTIVE"), i(70, 0), d(10, 0), d(20, 0), d(11, 1), d(21, 1), d(12, 0), d(22, 0),
               d(16, 0), d(26, 0), d(36, 1), d(40, 100), d(41, 1.5), d(42, 50), i(71, 0), i(72, 100), i(73, 1),
               i(74, 3)}) +
        table("LTYPE", 1,
              {s(0, "LTYPE"), s(2, "CONTINUOUS"), i(70, 0), s(3, "Solid line"), i(72, 65), i(73, 0), d(40, 0)}) +
        table("LAYER", 1, {s(0, "LAYER"), s(2, "0"), i(70, 0), i(62, 7), s(6, "CONTINUOUS")}) +
        table("STYLE", 1,
              {s(0, "STYLE"), s(2, "STANDARD"), i(70, 0), d(40, 0), d(41, 1), d(50, 0), i(71, 0), d(42, 2.5),
               s(3, "txt"), s(4, "")}) +
        table("VIEW", 0, {}) + table("UCS", 0, {}) +
        table("APPID", 1, {s(0, "APPID"), s(2, "ACAD"), i(70, 0)}) +
        table("DIMSTYLE", 1, {s(0, "DIMSTYLE"), s(2, "STANDARD"), i(70, 0)});
    EXPECT_EQ(section(pairs, "TABLES"), tables);
    Pairs blocks;
    // The two layout blocks are written even though the drawing has no block records.
    for (std::string name : {"$MODEL_SPACE", "$PAPER_SPACE"})
        blocks = blocks + Pairs{s(0, "BLOCK"), s(8, "0"), s(2, name), i(70, 0)} + p3(10, {}) +
                 Pairs{s(3, name), s(0, "ENDBLK"), s(8, "0")};
    EXPECT_EQ(section(pairs, "BLOCKS"), blocks);
    EXPECT_EQ(section(pairs, "ENTITIES"), Pairs{});
    ASSERT_FALSE(pairs.empty());
    EXPECT_EQ(pairs.back(), s(0, "EOF"));
    auto back = read_back(write_bytes(doc));
    ASSERT_TRUE(back) << back.error().to_string();
}

TEST(R12Writer, HeaderRules) {
    struct Case {
        const char* name;
        void (*change)(HeaderVariables&);
        const char* variable;
        Pairs expected;
    };
    // Scales and sizes that are zero, negative or NaN fall back to a default, 1.0 or 2.5. Unit
    // codes are clamped to the nearest allowed value instead: $LUNITS 0 becomes 1 and 7 becomes 5,
    // $AUNITS 9 becomes 4, and $LUPREC -3 becomes 0.
    const Case cases[] = {
        {"ltscale 0", [](HeaderVariables& h) { h.ltscale = 0; }, "$LTSCALE", {d(40, 1.0)}},
        {"ltscale -1", [](HeaderVariables& h) { h.ltscale = -1; }, "$LTSCALE", {d(40, 1.0)}},
        {"ltscale NaN", [](HeaderVariables& h) { h.ltscale = kNaN; }, "$LTSCALE", {d(40, 1.0)}},
        {"textsize 0", [](HeaderVariables& h) { h.textsize = 0; }, "$TEXTSIZE", {d(40, 2.5)}},
        {"lunits 0", [](HeaderVariables& h) { h.lunits = 0; }, "$LUNITS", {i(70, 1)}},
        {"lunits 7", [](HeaderVariables& h) { h.lunits = 7; }, "$LUNITS", {i(70, 5)}},
        {"aunits 9", [](HeaderVariables& h) { h.aunits = 9; }, "$AUNITS", {i(70, 4)}},
        {"luprec -3", [](HeaderVariables& h) { h.luprec = -3; }, "$LUPREC", {i(70, 0)}},
        {"unknown layer", [](HeaderVariables& h) { h.clayer = "Nowhere"; }, "$CLAYER", {s(8, "0")}},
        {"mapped layer", [](HeaderVariables& h) { h.clayer = "Wall 1"; }, "$CLAYER", {s(8, "Wall_1")}},
        {"code page", [](HeaderVariables& h) { h.dwgcodepage = "ANSI_1251"; }, "$DWGCODEPAGE", {s(3, "ANSI_1251")}},
        {"no code page", [](HeaderVariables& h) { h.dwgcodepage.clear(); }, "$DWGCODEPAGE", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new drawing for each case keeps one change from leaking into the next. It holds the
        // layer "Wall 1", so that $CLAYER can be checked with a name the layer table knows and
        // with one it does not.
        CadDocument doc;
        ASSERT_TRUE(doc.layers.add(Layer::make("Wall 1")));
        c.change(doc.header);
        // A variable that is not written is expected as an empty list, as in the case without a
        // code page.
        EXPECT_EQ(header_variable(write(doc), c.variable), c.expected);
    }
}

TEST(R12Writer, NameMapRules) {
    EXPECT_EQ(NameMap::sanitize("Wall 1"), "Wall_1");
    // Seven bytes of UTF-8 hold three characters, and the result has one underscore per character,
    // not per byte.
    EXPECT_EQ(NameMap::sanitize("\xC3\xA4\xC3\xB6\xE2\x82\xAC"), "___");
    EXPECT_EQ(NameMap::sanitize(""), "_");
    EXPECT_EQ(NameMap::sanitize(std::string(40, 'q')), std::string(31, 'q'));
    EXPECT_EQ(NameMap::sanitize("a.B$c-d"), "a_B$c-d");

    NameMap m;
    // Three different names all sanitize to A_B. The first keeps it and the later ones get _1 and
    // _2, so the result depends on the order in which names are added.
    EXPECT_EQ(m.add("A B"), "A_B");
    EXPECT_EQ(m.add("A_B"), "A_B_1");
    EXPECT_EQ(m.add("A.B"), "A_B_2");
    EXPECT_EQ(m.add("Layer1"), "Layer1");
    // Names that differ just in case count as the same name, so this returns the existing entry
    // instead of a numbered one.
    EXPECT_EQ(m.add("LAYER1"), "Layer1");
    ASSERT_NE(m.get("layer1"), nullptr);
    EXPECT_EQ(*m.get("layer1"), "Layer1");
    EXPECT_EQ(m.get("Layer 1"), nullptr);

    NameMap long_names;
    const std::string base(31, 'n');
    EXPECT_EQ(long_names.add(base), base);
    // Spellings that sanitize to the same 31 characters.
    EXPECT_EQ(long_names.add(base + " "), base.substr(0, 29) + "_1");
    // These eight names take the suffixes _2 to _9. The next one needs the three characters of
    // "_10", which leaves 28 for the stem.
    for (std::size_t k = 2; k < 10; ++k) long_names.add(base + std::string(k, ' '));
    EXPECT_EQ(long_names.add(base + std::string(10, ' ')), base.substr(0, 28) + "_10");

    // Anonymous names keep their number and are kept apart like the others.
    NameMap anonymous;
    // The leading asterisk survives, while the rest follows the usual rules: the space and the dot
    // both become an underscore, and the second name is then numbered.
    EXPECT_EQ(anonymous.add_anonymous("*U12"), "*U12");
    EXPECT_EQ(anonymous.add_anonymous("*A B"), "*A_B");
    EXPECT_EQ(anonymous.add_anonymous("*A.B"), "*A_B_1");

    EXPECT_TRUE(is_model_space("*MODEL_space"));
    // The model space name has to match as a whole, apart from case. For paper space a trailing
    // number is accepted, as the next line shows.
    EXPECT_FALSE(is_model_space("*Model_Space1"));
    EXPECT_TRUE(is_paper_space("*Paper_Space0"));
    EXPECT_FALSE(is_paper_space("*Paper_Spac\xC3\xA9"));
    EXPECT_TRUE(is_pseudo_linetype("ByLayer"));
    EXPECT_FALSE(is_pseudo_linetype("Continuous"));
}

TEST(R12Writer, TableRecords) {
    CadDocument doc;
    Layer layer = Layer::make("Frozen");
    // Frozen sets bit 1 and locked sets bit 4, which gives the 5 expected in group 70.
    layer.frozen = layer.locked = true;
    // A layer cannot take its line type from a block, so ByBlock is written as CONTINUOUS.
    layer.line_type = "ByBlock";
    ASSERT_TRUE(doc.layers.add(layer));
    Layer off = Layer::make("Off");
    // An off layer is shown by a negative colour number, here 3 written as -3, and leaves the
    // flags in group 70 at 0.
    off.off = true;
    off.color = Color::index(3);
    off.line_type = "Dashed";
    ASSERT_TRUE(doc.layers.add(off));
    Layer by_block = Layer::make("ByBlockColour");
    // ByBlock has no meaning for a layer's colour either; it is written as 7.
    by_block.color = Color::by_block();
    ASSERT_TRUE(doc.layers.add(by_block));
    LineType dashed = LineType::make("Dashed", "- -");
    // Fifteen elements are more than the record takes: the first twelve are kept. The length of 0
    // is replaced by the sum over those twelve, 6 x 0.5 + 6 x 0.25 = 4.5, not by the 5.75 of all
    // fifteen, so that it agrees with the elements written.
    for (int k = 0; k < 15; ++k) dashed.elements.push_back(LineTypeElement{.length = k % 2 ? -0.25 : 0.5});
    dashed.pattern_length = 0;
    ASSERT_TRUE(doc.line_types.add(dashed));
    TextStyle bare = TextStyle::make("Bare");
    bare.width_factor = 0;
    ASSERT_TRUE(doc.text_styles.add(bare));
    DimStyle dim;
    dim.name = "Odd";
    // Scale factors of zero or below are replaced by 1.0. They are checked below as groups 144,
    // 146 and 40, in the order they are set here.
    dim.dimlfac = 0;
    dim.dimtfac = -1;
    dim.dimscale = 0;
    ASSERT_TRUE(doc.dim_styles.add(dim));
    const Pairs pairs = write(doc);

    EXPECT_EQ(table_record(pairs, "LAYER", "Frozen"),
              (Pairs{s(0, "LAYER"), s(2, "Frozen"), i(70, 5), i(62, 7), s(6, "CONTINUOUS")}));
    EXPECT_EQ(table_record(pairs, "LAYER", "Off"), (Pairs{s(0, "LAYER"), s(2, "Off"), i(70, 0), i(62, -3), s(6, "Dashed")}));
    // Index 3 is the 62 pair, after the 0, 2 and 70 pairs.
    EXPECT_EQ(table_record(pairs, "LAYER", "ByBlockColour")[3], i(62, 7));
    Pairs expected_ltype{s(0, "LTYPE"), s(2, "Dashed"), i(70, 0), s(3, "- -"), i(72, 65), i(73, 12), d(40, 4.5)};
    for (int k = 0; k < 12; ++k) expected_ltype.push_back(d(49, k % 2 ? -0.25 : 0.5));
    EXPECT_EQ(table_record(pairs, "LTYPE", "Dashed"), expected_ltype);
    // The drawing's Continuous maps onto the seeded name and stands for the default record.
    const auto ltypes = records(section(pairs, "TABLES"));
    EXPECT_EQ(std::count_if(ltypes.begin(), ltypes.end(), [](const Pairs& r) { return r[0] == Pair{0, "LTYPE"}; }), 2);
    EXPECT_EQ(table_record(pairs, "STYLE", "Bare"),
              (Pairs{s(0, "STYLE"), s(2, "Bare"), i(70, 0), d(40, 0), d(41, 1), d(50, 0), i(71, 0), d(42, 2.5),
                     s(3, "txt"), s(4, "")}));
    const Pairs odd = table_record(pairs, "DIMSTYLE", "Odd");
    auto value_of = [&](int code) {
        for (const Pair& p : odd)
            if (p.first == code) return p.second;
        return std::string("missing");
    };
    EXPECT_EQ(value_of(144), num(1.0));
    EXPECT_EQ(value_of(146), num(1.0));
    EXPECT_EQ(value_of(40), num(1.0));
    // Fixes the record at 39 pairs, so a field added or dropped shows up here even if none of the
    // checks above looks at it.
    EXPECT_EQ(odd.size(), 3u + 2 + 17 + 17);
}

TEST(R12Writer, CountsAreCappedButEveryRecordIsWritten) {
    CadDocument doc;
    // 40000 layers plus the layer 0 exceed 32767, the largest value of a signed 16-bit group. The
    // count in the table's head stops there while the records go on to 40001.
    for (int k = 0; k < 40000; ++k) ASSERT_TRUE(doc.layers.add(Layer::make("L" + std::to_string(k))));
    const Pairs tables = section(write(doc), "TABLES");
    std::size_t head = 0, layers = 0;
    for (std::size_t k = 0; k + 2 < tables.size(); ++k) {
        // Points at the 70 pair that follows the table's name.
        if (tables[k] == Pair{0, "TABLE"} && tables[k + 1] == Pair{2, "LAYER"}) head = k + 2;
        // The table's name is also "LAYER" but has code 2, so just the records are counted.
        layers += tables[k] == Pair{0, "LAYER"};
    }
    EXPECT_EQ(tables[head], i(70, 32767));
    EXPECT_EQ(layers, 40001u);
}

TEST(R12Writer, ActiveViewportAndDefaultView) {
    CadDocument doc = bare_drawing();
    // Extents of 10 by 20 give the view centre (5, 10) and a height of 22, the drawing's height
    // plus a tenth.
    doc.header.extmin = {0, 0, 0};
    doc.header.extmax = {10, 20, 0};
    Pairs vport = table_record(write(doc), "VPORT", "*ACTIVE");
    ASSERT_GE(vport.size(), 14u);
    // The record starts with the 0, 2 and 70 pairs and two corner points, so the centre stands at
    // indices 7 and 8 and the height at 12.
    EXPECT_EQ((Pairs(vport.begin() + 7, vport.begin() + 9)), (Pairs{d(12, 5), d(22, 10)}));
    EXPECT_EQ(vport[12], d(40, (20 - 0) * 1.1));

    // A viewport of the drawing's own takes the place of the one derived from the extents: its
    // height of -1 becomes 1.0, not 22. The zoom percentage of 0 is raised to 1, and the name is
    // written in capitals.
    VPort active = VPort::make("*Active");
    active.circle_zoom_percent = 0;
    active.view_height = -1;
    ASSERT_TRUE(doc.vports.add(active));
    vport = table_record(write(doc), "VPORT", "*ACTIVE");
    auto value_of = [&](int code) {
        for (const Pair& p : vport)
            if (p.first == code) return p.second;
        return std::string("missing");
    };
    EXPECT_EQ(value_of(72), i(72, 1).second);
    EXPECT_EQ(value_of(40), num(1.0));
    EXPECT_EQ(value_of(74), i(74, 3).second);
}

// The entities of model space, one record list per entity written.
std::vector<Pairs> model_records(const CadDocument& doc) { return records(section(write(doc), "ENTITIES")); }

TEST(R12Writer, NativeEntities) {
    CadDocument doc;
    ASSERT_TRUE(doc.layers.add(Layer::make("Wall 1")));
    Line line = Line::between({1, 2, 3}, {4, 5, 6});
    line.common.layer = "Wall 1";
    line.common.linetype = "ByBlock";
    // R12 colours are index numbers, so pure red is written as index 1.
    line.common.color = Color::rgb(255, 0, 0);
    // A normal within rounding of the z axis counts as the default, and no 210 group is written.
    line.normal = {0, 0, 1 + 1e-13};
    add(doc, line);
    // The empty value still gets its group 1, because a TEXT needs one. The negative width factor
    // and the line type that is not in the table are left out, while ByBlock is kept as colour 0.
    Text text;
    text.value = "";
    text.width_factor = -2;
    // An alignment other than the default brings the second point, group 11, along with group 73.
    text.vertical_alignment = 2;
    text.normal = {0, 0, -1};
    text.common.color = Color::by_block();
    text.common.linetype = "Missing";
    add(doc, text);
    // A ray without a direction cannot be extended, so its line starts and ends at the base point.
    Ray ray = Ray::make({1, 2, 0}, {0, 0, 0});
    add(doc, ray);
    Solid trace = Solid::make({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
    trace.is_trace = true;
    trace.thickness = 2;
    add(doc, trace);
    AttributeDefinition def = AttributeDefinition::make("my tag", "Prompt", "value");
    // No alignment point is set, yet an aligned attribute needs one in group 11; the insertion
    // point (7, 8, 9) stands in for it. The tag is sanitized to my_tag because it is a name,
    // unlike the prompt and the value.
    def.horizontal_alignment = 1;
    def.insertion_point = {7, 8, 9};
    add(doc, def);
    const std::vector<Pairs> out = model_records(doc);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], (Pairs{s(0, "LINE"), s(8, "Wall_1"), s(6, "BYBLOCK"), i(62, 1)} + p3(10, {1, 2, 3}) +
                       p3(11, {4, 5, 6})));
    EXPECT_EQ(out[1], (Pairs{s(0, "TEXT"), s(8, "0"), i(62, 0)} + p3(10, {}) +
                       Pairs{d(40, 1), s(1, ""), s(7, "STANDARD")} + p3(11, {}) + p3(210, {0, 0, -1}) +
                       Pairs{i(73, 2)}));
    EXPECT_EQ(out[2], (Pairs{s(0, "LINE"), s(8, "0")} + p3(10, {1, 2, 0}) + p3(11, {1, 2, 0})));
    EXPECT_EQ(out[3], (Pairs{s(0, "TRACE"), s(8, "0")} + p3(10, {}) + p3(11, {1, 0, 0}) + p3(12, {0, 1, 0}) +
                       p3(13, {1, 1, 0}) + Pairs{d(39, 2)}));
    EXPECT_EQ(out[4], (Pairs{s(0, "ATTDEF"), s(8, "0")} + p3(10, {7, 8, 9}) +
                       Pairs{d(40, 2.5), s(1, "value"), s(3, "Prompt"), s(2, "my_tag"), i(70, 0), s(7, "STANDARD"),
                             i(72, 1)} +
                       p3(11, {7, 8, 9})));
}

TEST(R12Writer, InsertsAttributesAndPaperSpace) {
    CadDocument doc = testing::sample_drawing(true);
    // An insert of a block the drawing does not hold is dropped together with its attribute, so no
    // stray ATTRIB or SEQEND may appear.
    Insert missing = Insert::make("Nowhere", {});
    missing.attributes.push_back(AttributeEntity::make("T", "v"));
    add(doc, missing);
    Viewport viewport;
    add(doc, viewport, "*Paper_Space");
    const Pairs pairs = write(doc);
    const std::vector<Pairs> out = records(section(pairs, "ENTITIES"));
    std::vector<std::string> kinds;
    for (const Pairs& r : out) kinds.push_back(r[0].second);
    std::vector<std::string> expected{"LINE", "ARC", "CIRCLE", "TEXT", "TEXT", "TEXT", "POLYLINE"};
    // Sixteen segments make 17 points, both ends included.
    expected.insert(expected.end(), 17, "VERTEX");  // one cubic span sampled
    // The viewport of paper space is not in the list, because it is not written as an entity. The
    // last INSERT and the LINE come from paper space.
    expected.insert(expected.end(), {"SEQEND", "INSERT", "ATTRIB", "ATTRIB", "SEQEND", "INSERT", "LINE"});
    EXPECT_EQ(kinds, expected) << "an MTEXT as texts, a SPLINE as a point polyline, the missing block's insert left out";
    ASSERT_EQ(out.size(), expected.size());
    // Index 25 follows 7 records, 17 vertices and a SEQEND. Group 66 announces the ATTRIB records
    // after the insert, which the SEQEND at index 28 closes.
    const Pairs& insert = out[25];
    EXPECT_EQ((Pairs(insert.begin(), insert.begin() + 4)), (Pairs{s(0, "INSERT"), s(8, "0"), i(66, 1), s(2, "B")}));
    EXPECT_EQ(out[28], (Pairs{s(0, "SEQEND"), s(8, "0")}));
    // Model space comes first, and the entities from index 29 on carry 67 = 1, the mark of paper
    // space.
    for (std::size_t k = 29; k < out.size(); ++k)
        EXPECT_NE(std::find(out[k].begin(), out[k].end(), i(67, 1)), out[k].end()) << "paper space entity " << k;

    auto back = read_back(write_bytes(doc));
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(back->version, DxfVersion::AC1009);
    std::map<std::string, int> kinds_back;
    for (const auto& e : back->entities) ++kinds_back[std::string(e->entity_type())];
    EXPECT_EQ(kinds_back["INSERT"], 2);
    EXPECT_EQ(kinds_back["TEXT"], 3);
}

TEST(R12Writer, PolylineForms) {
    CadDocument doc;
    Ellipse full;
    full.center = {0, 0, 5};
    add(doc, full);
    Ellipse tilted = full;
    // The tilted ellipse does not lie flat in z, so it becomes a 3D polyline: header flags 9,
    // closed 1 plus 3D 8, and vertices with flag 32.
    tilted.normal = {0, 1, 0};
    add(doc, tilted);
    Helix helix;
    helix.spline = Spline::from_control_points(3, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    add(doc, helix);
    Polyline2D p2;
    Vertex2D v;
    // Bit 2 says that the vertex has a tangent and is kept; bit 4 is dropped. The tangent of pi/2
    // radians is written as 90 degrees.
    v.flags = 2 | 4;
    v.tangent_direction = 1.5707963267948966;
    p2.vertices = {v, v};
    add(doc, p2);
    PolyfaceMesh mesh;
    for (int k = 0; k < 40000; ++k) mesh.add_vertex(PolyfaceVertex::make({double(k), 0, 0}));
    mesh.add_face(PolyfaceFace::triangle(1, -2, 3));
    // A negative index marks an invisible edge, so the sign of -2 has to reach group 72 unchanged.
    add(doc, mesh);
    const std::vector<Pairs> out = model_records(doc);
    // Returns the index of a polyline's header and that of its SEQEND. The records between are its
    // vertices, second - first - 1 of them, and the next polyline starts after the SEQEND.
    auto polyline_at = [&](std::size_t first) {
        std::size_t k = first;
        while (k < out.size() && out[k][0] != Pair{0, "SEQEND"}) ++k;
        return std::pair{first, k};
    };
    auto [a0, a1] = polyline_at(0);
    EXPECT_EQ(out[a0][out[a0].size() - 1], i(70, 1));
    EXPECT_EQ(out[a0][out[a0].size() - 2], d(30, 5));
    // The ellipse is sampled at 97 points, but the last repeats the first and the closed flag
    // already joins them, so 96 vertices remain.
    EXPECT_EQ(a1 - a0 - 1, 96u);
    EXPECT_EQ(out[a0 + 1].back(), i(70, 0));
    auto [b0, b1] = polyline_at(a1 + 1);
    EXPECT_EQ(out[b0].back(), i(70, 9));
    EXPECT_EQ(out[b0 + 1].back(), i(70, 32));
    auto [c0, c1] = polyline_at(b1 + 1);
    EXPECT_EQ(out[c0].back(), i(70, 8)) << "a helix always takes the 3D form";
    auto [d0, d1] = polyline_at(c1 + 1);
    EXPECT_EQ(out[d0 + 1], (Pairs{s(0, "VERTEX"), s(8, "0")} + p3(10, {}) + Pairs{i(70, 2), d(50, 90)}));
    auto [e0, e1] = polyline_at(d1 + 1);
    // The vertices 71 counts, then the face: the count counts what follows.
    EXPECT_EQ((Pairs(out[e0].end() - 3, out[e0].end())), (Pairs{i(70, 64), i(71, 32767), i(72, 1)}));
    // 32767 vertices plus the one face, which has to survive the cut of the vertex list.
    EXPECT_EQ(e1 - e0 - 1, 32768u);
    std::vector<ListCut> cuts;
    DxfWriter writer{doc, static_cast<std::uint8_t>(DxfVersion::AC1009), false};
    // The writer records a shortened list here, so that a caller can tell the user about the loss.
    // The text before the first colon is left out of the comparison.
    writer.list_cuts = &cuts;
    ASSERT_TRUE(writer.write_to_vec());
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(list_cut_note(cuts[0]).substr(list_cut_note(cuts[0]).find(':')),
              ": 40000 vertices are cut to the first 32767, as many as its DXF group counts");
    EXPECT_EQ(out[e1 - 1], (Pairs{s(0, "VERTEX"), s(8, "0")} + p3(10, {}) + Pairs{i(70, 128), i(71, 1), i(72, -2), i(73, 3)}));
}

TEST(R12Writer, HatchesBecomeAnonymousBlocks) {
    CadDocument doc;
    // The name differs from "*X1" just in case, so that number counts as taken and the hatches
    // start at *X2.
    BlockRecord taken = BlockRecord::make("*x1");
    taken.handle = *doc.allocate_handle();
    ASSERT_TRUE(doc.block_records.add(taken));
    auto square = [](double size) {
        Hatch h = Hatch::solid();
        BoundaryPath path;
        PolylineEdge edge;
        edge.closed = true;
        edge.vertices = {{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}};
        path.edges.push_back(edge);
        h.boundary_paths.push_back(path);
        return h;
    };
    add(doc, square(10));
    // This hatch uses up no number either, so the next one is *X3 and not *X4.
    add(doc, Hatch::solid());  // no loops: no block, and written as nothing
    add(doc, square(5));
    const Pairs pairs = write(doc);
    std::vector<std::string> names;
    for (const Pairs& r : records(section(pairs, "BLOCKS")))
        if (r[0] == Pair{0, "BLOCK"}) names.push_back(r[2].second);
    // The generated blocks stand after the two layout blocks and before the drawing's own.
    EXPECT_EQ(names, (std::vector<std::string>{"$MODEL_SPACE", "$PAPER_SPACE", "*X2", "*X3", "*x1"}));
    const std::vector<Pairs> out = records(section(pairs, "ENTITIES"));
    ASSERT_EQ(out.size(), 2u);
    // The insert stands at the origin because the pieces in the block keep the hatch's
    // coordinates.
    EXPECT_EQ(out[0], (Pairs{s(0, "INSERT"), s(8, "0"), s(2, "*X2")} + p3(10, {})));
    EXPECT_EQ(out[1][2], s(2, "*X3"));
    auto back = read_back(write_bytes(doc));
    ASSERT_TRUE(back) << back.error().to_string();
}

TEST(R12Writer, DimensionsAndExplosionDepth) {
    CadDocument doc;
    BlockRecord block = BlockRecord::make("*D1");
    block.handle = *doc.allocate_handle();
    ASSERT_TRUE(doc.block_records.add(block));
    // A dimension whose block exists becomes an insert of that block. The normal (0, 0, -1) is not
    // passed on to the insert.
    DimensionArc arc;
    arc.base.block_name = "*D1";
    arc.base.normal = {0, 0, -1};
    add(doc, Dimension(arc));
    DimensionArc loose;
    add(doc, Dimension(loose));
    // An aligned dimension has a native R12 form and stays a DIMENSION even without a block. Its
    // empty replacement text is still written, as an empty group 1.
    DimensionAligned aligned = DimensionAligned::make({0, 0, 0}, {10, 0, 0});
    aligned.base.replacement_text = "";
    add(doc, Dimension(aligned));
    const std::vector<Pairs> out = model_records(doc);
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[0], (Pairs{s(0, "INSERT"), s(8, "0"), s(2, "*D1")} + p3(10, {})));
    EXPECT_EQ(out[1][0], s(0, "LINE")) << "an arc-length dimension without its block is exploded";
    EXPECT_EQ(out.back()[0], s(0, "DIMENSION"));
    EXPECT_NE(std::find(out.back().begin(), out.back().end(), s(1, "")), out.back().end());

    // Every level of explosion goes one deeper; the ninth is left out.
    CadDocument nested;
    Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.faces.push_back(MeshFace{{0, 1, 2}});
    // Levels count from 0, so 7 is the eighth and still writes, while 8 is the ninth and leaves no
    // bytes. Leaving it out counts as success, not as an error. A new writer and buffer for each
    // depth keep the two results apart.
    for (std::uint32_t depth : {7u, 8u}) {
        std::vector<std::uint8_t> bytes;
        DxfSink sink(bytes);
        DxfTextWriter text(sink, std::nullopt);
        R12Writer writer(text, nested);
        ASSERT_TRUE(writer.write_entity(mesh, false, depth));
        EXPECT_EQ(bytes.empty(), depth == 8) << depth;
    }
}

// A plain polyline's vertices keep their flags 1, 8 and 16 (plus 32); a
// polygon mesh's header writes the mesh's own elevation, which a DXF read
// and write keep.
TEST(R12Writer, VertexFlagsAndMeshElevation) {
    CadDocument doc;
    Polyline plain;
    PolylineVertex first, second;
    second.location = {1, 0, 0};
    // Bits 2 and 64 are dropped and 32, the mark of a 3D polyline vertex, is added: 91 becomes 57.
    second.flags = 1 | 2 | 8 | 16 | 64;
    plain.vertices = {first, second};
    add(doc, plain);
    PolygonMesh mesh;
    mesh.elevation = 7.5;
    mesh.m_vertex_count = mesh.n_vertex_count = 2;
    // Fills the 2 x 2 grid in the order (0, 0), (1, 0), (0, 1), (1, 1); k / 2 is an integer
    // division. The number of vertices has to match M x N.
    for (int k = 0; k < 4; ++k) mesh.vertices.push_back(PolygonMeshVertex{{double(k % 2), double(k / 2), 7.5}});
    add(doc, mesh);
    const std::vector<Pairs> out = model_records(doc);
    ASSERT_EQ(out.size(), 10u);  // two headers, six vertices, two SEQENDs
    EXPECT_EQ(out[1].back(), i(70, 32));
    EXPECT_EQ(out[2].back(), i(70, 1 | 8 | 16 | 32));
    // Records 0 to 3 are the plain polyline with its SEQEND, so the mesh's header is at index 4.
    // Its elevation is the z of the header point, group 30.
    const Pairs& header = out[4];
    EXPECT_NE(std::find(header.begin(), header.end(), d(30, 7.5)), header.end());

    auto back = read_back(write_bytes(doc));
    ASSERT_TRUE(back) << back.error().to_string();
    const PolygonMesh* read = last_entity<PolygonMesh>(*back);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->elevation, 7.5);
    // Writes the drawing that was read back once more, this time in the writer's default version,
    // to see that the elevation survives both formats.
    auto modern = DxfWriter{*back}.write_to_vec();
    ASSERT_TRUE(modern) << modern.error().to_string();
    auto again = read_back(*modern);
    ASSERT_TRUE(again) << again.error().to_string();
    for (const SharedEntity& e : again->entities)
        if (const PolygonMesh* m = e->get_if<PolygonMesh>()) { EXPECT_EQ(m->elevation, 7.5); }
}

// A vertex that keeps a layer of its own (of every polyline kind, a
// polyface mesh's vertices and faces) stands on it, as the other writers
// keep it; the others and every SEQEND stand on the polyline's layer. The
// layers come back through our reader.
TEST(R12Writer, VerticesKeepTheirOwnLayers) {
    CadDocument doc;
    Polyline3D pipe;
    pipe.common.layer = "PIPES";
    pipe.vertices.resize(2);
    // None of the layers used here is added to the layer table; their names are written all the
    // same, unlike a line type that is missing from its table.
    pipe.vertices[0].record.layer = "RUN-A";
    pipe.vertices[1].record.layer = "RUN-B";
    add(doc, pipe);
    PolygonMesh grid;
    grid.common.layer = "GRID";
    grid.m_vertex_count = 1, grid.n_vertex_count = 2;
    grid.vertices.resize(2);
    // The first vertex keeps no layer of its own and is therefore expected on GRID, next to one
    // that stands on NODES.
    grid.vertices[1].record.layer = "NODES";
    add(doc, grid);
    PolyfaceMesh faces;
    faces.common.layer = "MESH";
    faces.add_vertex(PolyfaceVertex::make({}));
    faces.vertices[0].common.layer = "CORNERS";
    faces.add_face(PolyfaceFace::triangle(1, 1, 1));
    faces.faces[0].common.layer = "FACES";
    add(doc, faces);
    Polyline2D flat;
    flat.common.layer = "FLAT";
    flat.vertices.resize(2);
    flat.vertices[1].record.layer = "EDGE";
    add(doc, flat);

    std::vector<std::string> layers;
    // The layer is the pair right after the 0 pair. The headers are left out, since the test is
    // about the records that follow them.
    for (const Pairs& r : model_records(doc))
        if (r[0] != Pair{0, "POLYLINE"}) layers.push_back(r[0].second + " " + r[1].second);
    EXPECT_EQ(layers, (std::vector<std::string>{"VERTEX RUN-A", "VERTEX RUN-B", "SEQEND PIPES", "VERTEX GRID",
                                                "VERTEX NODES", "SEQEND GRID", "VERTEX CORNERS", "VERTEX FACES",
                                                "SEQEND MESH", "VERTEX FLAT", "VERTEX EDGE", "SEQEND FLAT"}));

    auto back = read_back(write_bytes(doc));
    ASSERT_TRUE(back) << back.error().to_string();
    const Polyline3D* read = last_entity<Polyline3D>(*back);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->vertices.size(), 2u);
    EXPECT_EQ(read->vertices[0].record.layer, "RUN-A");
    EXPECT_EQ(read->vertices[1].record.layer, "RUN-B");
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer::r12
