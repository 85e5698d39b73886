// The extents a DWG header takes where the drawing's own are not known:
// inserts count their blocks' contents, placed as they place them; what
// cannot be measured leaves the drawing's own values. Each drawing goes
// DXF -> DWG -> DXF.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/io/dwg/drawing_extents.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/mtext_extent.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "support/file.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::section;

std::string line(Vector3 a, Vector3 b) {
    return fmt::format("0\nLINE\n8\n0\n10\n{}\n20\n{}\n30\n{}\n11\n{}\n21\n{}\n31\n{}\n", a.x, a.y, a.z, b.x, b.y, b.z);
}

// An insert with its groups after the insertion point (scales, rotation,
// columns, rows, spacings, normal).
std::string insert(std::string_view block, Vector3 at, std::string_view more = {}) {
    return fmt::format("0\nINSERT\n8\n0\n2\n{}\n10\n{}\n20\n{}\n30\n{}\n{}", block, at.x, at.y, at.z, more);
}

std::string block(std::string_view name, Vector3 base, const std::string& contents) {
    return fmt::format("0\nBLOCK\n8\n0\n2\n{}\n70\n0\n10\n{}\n20\n{}\n30\n{}\n3\n{}\n{}0\nENDBLK\n8\n0\n", name, base.x,
                       base.y, base.z, name, contents);
}

constexpr std::string_view kUnknownExtents =
    "9\n$EXTMIN\n10\n1e20\n20\n1e20\n30\n1e20\n9\n$EXTMAX\n10\n-1e20\n20\n-1e20\n30\n-1e20\n";
// A drawing whose header gives these extents ("unknown" by default).
std::string drawing(const std::string& blocks, const std::string& entities,
                    std::string_view extents = kUnknownExtents, const std::string& tables = {}) {
    return section("HEADER", fmt::format("9\n$ACADVER\n1\nAC1032\n{}", extents)) + tables +
           section("BLOCKS", blocks) + section("ENTITIES", entities) + testing::kEof;
}

struct Case {
    const char* name;
    std::string blocks, entities;
    Vector3 min, max;
    std::string tables = {};
};

void expect_near(Vector3 got, Vector3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-9);
    EXPECT_NEAR(got.y, want.y, 1e-9);
    EXPECT_NEAR(got.z, want.z, 1e-9);
}

// A chain of blocks each holding a unit line and an insert of the next one
// unit along: 40 deep, the drawing counts the first kMaxNesting + 1 of them.
std::string chain_of_blocks(int depth) {
    std::string out;
    for (int k = 0; k < depth; ++k)
        out += block(fmt::format("C{}", k), {}, line({0, 0, 0}, {1, 0, 0}) + insert(fmt::format("C{}", k + 1), {1, 0, 0}));
    return out + block(fmt::format("C{}", depth), {}, line({0, 0, 0}, {1, 0, 0}));
}

// A multiline text at `at` with its groups after the height (width of the
// reference rectangle, attachment, actual sizes, style).
std::string mtext(Vector3 at, double height, std::string_view value, std::string_view more = {}) {
    return fmt::format("0\nMTEXT\n8\n0\n10\n{}\n20\n{}\n30\n{}\n40\n{}\n{}1\n{}\n", at.x, at.y, at.z, height, more,
                       value);
}

// An attribute of the insert before it, its text starting at `at`.
std::string attribute(Vector3 at, std::string_view flags = "0") {
    return fmt::format("0\nATTRIB\n8\n0\n10\n{}\n20\n{}\n30\n{}\n40\n1\n1\nX\n2\nTAG\n70\n{}\n", at.x, at.y,
                       at.z, flags);
}

// A linear dimension from (0, 0) to (10, 0), its line at y = 5, drawn by
// the block named.
std::string dimension(std::string_view block) {
    return fmt::format(
        "0\nDIMENSION\n8\n0\n100\nAcDbDimension\n2\n{}\n10\n10\n20\n5\n30\n0\n11\n5\n21\n6\n31\n0\n70\n32\n"
        "3\nStandard\n100\nAcDbAlignedDimension\n13\n0\n23\n0\n33\n0\n14\n10\n24\n0\n34\n0\n"
        "100\nAcDbRotatedDimension\n",
        block);
}

// A style whose characters are twice as wide.
const std::string kWideStyle = section(
    "TABLES", "0\nTABLE\n2\nSTYLE\n70\n1\n0\nSTYLE\n2\nWIDE\n70\n0\n40\n0\n41\n2\n50\n0\n71\n0\n42\n1\n3\ntxt\n4\n\n"
    "0\nENDTAB\n");

// Each drawing's extents after DXF -> DWG -> DXF.
void expect_extents(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CadDocument read = testing::read_dxf_text(drawing(c.blocks, c.entities, kUnknownExtents, c.tables));
        const CadDocument back = testing::via_dxf(testing::via_dwg(read));
        expect_near(back.header.extmin, c.min);
        expect_near(back.header.extmax, c.max);
    }
}

TEST(DrawingExtents, InsertsCountTheirBlocksContents) {
    const std::string unit = block("U", {}, line({0, 0, 0}, {1, 1, 0}));
    const double levels = DrawingExtents::kMaxNesting + 1;
    const std::vector<Case> cases = {
        {"placed at the insertion point", block("A", {}, line({1, 2, 0}, {3, 4, 0})), insert("A", {10, 20, 0}),
         {11, 22, 0}, {13, 24, 0}},
        {"scaled and rotated about the base point", block("A", {1, 2, 0}, line({1, 2, 0}, {3, 2, 1})),
         insert("A", {5, 5, 0}, "41\n2\n42\n3\n43\n4\n50\n90\n"), {5, 5, 0}, {5, 9, 4}},
        {"nested", unit + block("A", {}, insert("U", {5, 0, 0}, "41\n3\n42\n3\n")), insert("A", {100, 0, 0}),
         {105, 0, 0}, {108, 3, 0}},
        {"the cells of a multiple insert", unit, insert("U", {0, 0, 0}, "70\n3\n71\n2\n44\n10\n45\n5\n"), {0, 0, 0},
         {21, 6, 0}},
        {"in the plane of its normal", unit, insert("U", {10, 0, 0}, "210\n0\n220\n0\n230\n-1\n"), {-11, 0, 0},
         {-10, 1, 0}},
        {"a block that inserts itself", block("S", {}, line({0, 0, 0}, {1, 1, 0}) + insert("S", {50, 50, 0})),
         insert("S", {0, 0, 0}), {0, 0, 0}, {1, 1, 0}},
        {"inserts nested deeper than followed", chain_of_blocks(40), insert("C0", {0, 0, 0}), {0, 0, 0},
         {levels, 0, 0}},
        {"beside other entities, an empty block adds nothing", block("E", {}, ""),
         line({-1, -1, 0}, {0, 0, 0}) + insert("E", {50, 50, 0}), {-1, -1, 0}, {0, 0, 0}},
    };
    expect_extents(cases);
}

// Texts count the box their characters take, inserts their attributes,
// dimensions the block that draws them.
TEST(DrawingExtents, EachKindCountsWhatItDraws) {
    const std::string unit = block("U", {}, line({0, 0, 0}, {1, 1, 0}));
    const std::string seqend = "0\nSEQEND\n8\n0\n";
    const double two_lines = 1 + 5.0 / 3.0;
    const std::vector<Case> cases = {
        {"a short text in a wide rectangle, in a block scaled a quarter",
         block("LOGO", {}, mtext({0, 0, 0}, 1, "AB", "41\n1000\n")),
         insert("LOGO", {10, 10, 0}, "41\n0.25\n42\n0.25\n43\n0.25\n"), {10, 9.75, 0}, {10.3, 10, 0}},
        {"lines of a style twice as wide, attached at their bottom left", "",
         mtext({0, 0, 0}, 1, "AB\\PABCD", "41\n100\n71\n7\n7\nWIDE\n"), {0, 0, 0}, {4.8, two_lines, 0}, kWideStyle},
        {"a text wider than its rectangle wraps in it", "", mtext({0, 0, 0}, 1, "AAAA BBBB", "41\n3\n71\n7\n"),
         {0, 0, 0}, {3, two_lines, 0}},
        {"the width and height the file gives, about the middle", "",
         mtext({0, 0, 0}, 1, "ABCDEFGHIJ", "41\n100\n42\n5\n43\n2\n71\n5\n"), {-2.5, -1, 0}, {2.5, 1, 0}},
        {"an insert's attribute beside its block", unit,
         insert("U", {0, 0, 0}, "66\n1\n") + attribute({500, 0, 0}) + seqend, {0, 0, 0}, {500.6, 1, 0}},
        {"an invisible attribute adds nothing", unit,
         insert("U", {0, 0, 0}, "66\n1\n") + attribute({500, 0, 0}, "1") + seqend, {0, 0, 0}, {1, 1, 0}},
        {"a dimension's block reaching past its points", block("*D1", {}, line({-3, -2, 0}, {12, 8, 0})),
         dimension("*D1"), {-3, -2, 0}, {12, 8, 0}},
        {"a dimension without its block counts its points", "", dimension("*D9"), {0, 0, 0}, {10, 5, 0}},
        {"lines without end add nothing", "",
         line({1, 1, 0}, {2, 2, 0}) + "0\nXLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n" +
             "0\nRAY\n8\n0\n10\n0\n20\n0\n30\n0\n11\n0\n21\n1\n31\n0\n",
         {1, 1, 0}, {2, 2, 0}},
        {"a proxy whose geometry is not kept adds nothing", "",
         line({100, 100, 0}, {101, 101, 0}) +
             "0\nACAD_PROXY_ENTITY\n8\n0\n100\nAcDbProxyEntity\n90\n498\n91\n0\n95\n0\n70\n0\n",
         {100, 100, 0}, {101, 101, 0}},
    };
    expect_extents(cases);
}

// An elliptical arc of the given parameters (radians), in the plane of
// the drawing.
std::string ellipse(Vector3 center, Vector3 major, double ratio, double start, double end) {
    return fmt::format("0\nELLIPSE\n8\n0\n10\n{}\n20\n{}\n30\n{}\n11\n{}\n21\n{}\n31\n{}\n210\n0\n220\n0\n230\n1\n"
                       "40\n{}\n41\n{}\n42\n{}\n",
                       center.x, center.y, center.z, major.x, major.y, major.z, ratio, start, end);
}

// Arcs count the part of their curve that they draw, in the blocks that
// hold them too: a sink's outline drawn as a tenth of a degree of an
// ellipse whose whole reaches far below the sink (as in building sections
// whose lower edge came out 23% of their height too low), and a hatch
// bounded by a quarter of an ellipse and its chord.
TEST(DrawingExtents, ArcsCountThePartTheyDraw) {
    const double from = 1.5, to = 1.5 + M_PI / 1800;
    const std::string sink = block("SINK", {}, ellipse({0, 0, 0}, {50, 0, 0}, 0.5, from, to));
    const std::string basin = block(
        "BASIN", {},
        "0\nHATCH\n8\n0\n100\nAcDbHatch\n10\n0\n20\n0\n30\n0\n210\n0\n220\n0\n230\n1\n2\nSOLID\n70\n1\n71\n0\n"
        "91\n1\n92\n1\n93\n2\n72\n3\n10\n0\n20\n0\n11\n10\n21\n0\n40\n0.5\n50\n0\n51\n90\n73\n1\n"
        "72\n1\n10\n0\n20\n5\n11\n10\n21\n0\n97\n0\n75\n0\n76\n1\n98\n0\n");
    expect_extents({
        {"a tenth of a degree of an ellipse, in a block inserted twice the size", sink,
         insert("SINK", {100, 200, 0}, "41\n2\n42\n2\n43\n2\n"),
         {100 + 100 * std::cos(to), 200 + 50 * std::sin(from), 0},
         {100 + 100 * std::cos(from), 200 + 50 * std::sin(to), 0}},
        {"a hatch's elliptic edge, in a block", basin, insert("BASIN", {0, 0, 0}), {0, 0, 0}, {10, 5, 0}},
    });
}

// Plain lines are measured without parsing: each box is the one of the
// same text in a group of its own, which goes through the parser.
TEST(MTextExtent, PlainLinesMeasureAsTheirParsedForm) {
    for (const char* value : {"", "AB", "AB\\P", "AB\\P\\PCD", "\\PAB", "A B C\nD", "Room 12\\PFloor finish: oak",
                              "one two three four five six seven eight nine ten"}) {
        SCOPED_TRACE(value);
        MText m = MText::make();
        m.height = 2.5;
        m.rectangle_width = 10;
        m.line_spacing_factor = 1.5;
        m.value = value;
        const BoundingBox3D plain = mtext_extent(m, 0.8);
        m.value = std::string("{") + value + "}";
        EXPECT_EQ(plain, mtext_extent(m, 0.8));
    }
}

// A chain of blocks longer than the bound, reached from its start and from
// its middle: each insert counts kMaxNesting + 1 levels below it, whichever
// comes first.
TEST(DrawingExtents, ABlockCutAtTheBoundServesOnlyItsDepth) {
    const std::string chain = chain_of_blocks(50);
    const std::string start = insert("C0", {0, 0, 0});
    const std::string middle = insert("C20", {0, 100, 0}, "50\n90\n");  // 31 levels, up the y axis
    const double levels = DrawingExtents::kMaxNesting + 1;
    expect_extents({{"the start first", chain, start + middle, {0, 0, 0}, {levels, 131, 0}},
                    {"the middle first", chain, middle + start, {0, 0, 0}, {levels, 131, 0}}});
}

// Blocks that insert one another (a damaged file): each insert counts its
// block with the blocks below it but the ones still being measured above,
// whichever insert comes first. A holds a unit line and B 100 along x, B a
// unit line and A 100 along y: an insert of A reaches x 101 through B, one
// of B y 101 through A. Around a knot of three, an insert of A reaches C
// through B, one of C reaches A and B through A. A knot of more blocks
// than are followed counts each block's own lines only.
TEST(DrawingExtents, BlocksThatInsertOneAnotherCountTheSameInEitherOrder) {
    const std::string unit = line({0, 0, 0}, {1, 1, 0});
    const std::string two =
        block("A", {}, unit + insert("B", {100, 0, 0})) + block("B", {}, unit + insert("A", {0, 100, 0}));
    const std::string three = block("A", {}, unit + insert("B", {100, 0, 0})) +
                              block("B", {}, unit + insert("C", {0, 100, 0})) +
                              block("C", {}, unit + insert("A", {1000, 0, 0}));
    std::string knot;
    const int members = static_cast<int>(DrawingExtents::kMaxKnotFollowed) + 1;
    for (int k = 0; k < members; ++k) {
        std::string inserts;
        for (int other = 0; other < members; ++other)
            if (other != k) inserts += insert(fmt::format("K{}", other), {10.0 * other, 0, 0});
        knot += block(fmt::format("K{}", k), {}, line({0, 0, 0}, {1, 1, 0}) + inserts);
    }
    const std::string a = insert("A", {0, 0, 0}), b = insert("B", {0, 0, 0}), c = insert("C", {0, 0, 0});
    const std::string k0 = insert("K0", {0, 0, 0}), k1 = insert("K1", {5, 5, 0});
    expect_extents({
        {"two, A first", two, a + b, {0, 0, 0}, {101, 101, 0}},
        {"two, B first", two, b + a, {0, 0, 0}, {101, 101, 0}},
        {"three, A first", three, a + c, {0, 0, 0}, {1101, 101, 0}},
        {"three, C first", three, c + a, {0, 0, 0}, {1101, 101, 0}},
        {"a knot too large to follow", knot, k0 + k1, {0, 0, 0}, {6, 6, 0}},
    });
}

// A table counts its rows down from its insertion point, or up where its
// flow direction runs upward: by its own override, or by its table style.
TEST(DrawingExtents, ATableCountsItsRowsInItsFlowDirection) {
    struct Flow {
        const char* name;
        std::function<void(CadDocument&, TableEntity&)> set;
        double min_y, max_y;
    };
    const auto styled_upward = [](CadDocument& d, TableEntity& t) {
        TableStyle style = TableStyle::make("UP");
        style.handle = d.allocate_handle().value();
        style.flow_direction = 1;
        t.style_handle = style.handle;
        d.objects.insert_or_assign(style.handle, style);
    };
    const std::vector<Flow> cases = {
        {"downward, as tables run", [](CadDocument&, TableEntity&) {}, 19.25, 20},
        {"upward by its own override",
         [](CadDocument&, TableEntity& t) {
             t.legacy_override.emplace();
             t.legacy_override->flags = 0x4;
             t.legacy_override->flow_direction = 1;
         },
         20, 20.75},
        {"upward by its style", styled_upward, 20, 20.75},
        {"downward by its own cell style over an upward style",
         [&](CadDocument& d, TableEntity& t) {
             styled_upward(d, t);
             t.table_style.emplace();
             t.table_style->property_flags = kFlowUpwardProperty;
         },
         19.25, 20},
    };
    for (const Flow& c : cases) {
        SCOPED_TRACE(c.name);
        CadDocument doc;
        TableEntity table = TableEntity::make({10, 20, 0}, 3, 2);  // rows 0.25 high, columns 2.5 wide
        c.set(doc, table);
        (void)doc.add_entity(table).value();
        const CadDocument back = testing::via_dwg(doc);
        expect_near(back.header.extmin, {10, c.min_y, 0});
        expect_near(back.header.extmax, {15, c.max_y, 0});
    }
}

// Where nothing can be measured the file's own values stay, "unknown" or
// not; known extents are never replaced.
TEST(DrawingExtents, UnmeasuredOrKnownExtentsAreKept) {
    const std::string known = "9\n$EXTMIN\n10\n-5\n20\n-5\n30\n0\n9\n$EXTMAX\n10\n5\n20\n5\n30\n0\n";
    struct Kept {
        const char* name;
        std::string text;
        Vector3 min, max;
    };
    const std::vector<Kept> cases = {
        {"an empty block", drawing(block("E", {}, ""), insert("E", {3, 3, 0})), {1e20, 1e20, 1e20},
         {-1e20, -1e20, -1e20}},
        {"a block of only attribute definitions",
         drawing(block("T", {}, "0\nATTDEF\n8\n0\n10\n0\n20\n0\n30\n0\n40\n1\n1\nx\n3\nTag?\n2\nTAG\n70\n0\n"),
                 insert("T", {3, 3, 0})),
         {1e20, 1e20, 1e20}, {-1e20, -1e20, -1e20}},
        {"a block that holds only itself", drawing(block("S", {}, insert("S", {1, 1, 0})), insert("S", {3, 3, 0})),
         {1e20, 1e20, 1e20}, {-1e20, -1e20, -1e20}},
        {"known extents", drawing(block("A", {}, line({100, 100, 0}, {200, 200, 0})), insert("A", {0, 0, 0}), known),
         {-5, -5, 0}, {5, 5, 0}},
    };
    for (const Kept& c : cases) {
        SCOPED_TRACE(c.name);
        const CadDocument back = testing::via_dxf(testing::via_dwg(testing::read_dxf_text(c.text)));
        EXPECT_EQ(back.header.extmin, c.min);
        EXPECT_EQ(back.header.extmax, c.max);
    }
}

// Real drawings with the extents their authoring program wrote: those
// taken away, as a writer that gives none does, the extents found lie
// within those (give or take a hundredth of their size), never far past
// them as a reference rectangle or a construction line would take them.
// The survey drawing ends at x 855,928 (its header says 855,960).
TEST(DrawingExtents, RealDrawingsKeepWithinTheirOwnExtents) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty()) GTEST_SKIP() << "corpus not present";
    for (const char* file : {"dwg/stakeout-ac1015.dwg", "dwg/moulding-package-ac1015.dwg",
                             "dwg/roof-plan-ac1027.dwg", "dwg/site-plan-ac1027.dwg", "dwg/pipe-system-ac1032.dwg",
                             "dwg-extra/mep-sample-ac1032.dwg"}) {
        SCOPED_TRACE(file);
        auto bytes = support::file::read_file(std::filesystem::path(dir) / file, 64u << 20);
        ASSERT_TRUE(bytes);
        auto read = dwg_reader::DwgReader::from_bytes(std::move(*bytes), {}).read();
        ASSERT_TRUE(read) << read.error().to_string();
        const Vector3 own_min = read->header.extmin, own_max = read->header.extmax;
        read->header.extmin = {1e20, 1e20, 1e20};
        read->header.extmax = {-1e20, -1e20, -1e20};
        const CadDocument back = testing::via_dwg(*read);
        const auto within = [](double found_min, double found_max, double min, double max) {
            const double slack = (max - min) / 100;
            EXPECT_GE(found_min, min - slack);
            EXPECT_LE(found_max, max + slack);
        };
        within(back.header.extmin.x, back.header.extmax.x, own_min.x, own_max.x);
        within(back.header.extmin.y, back.header.extmax.y, own_min.y, own_max.y);
        within(back.header.extmin.z, back.header.extmax.z, own_min.z, own_max.z);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
