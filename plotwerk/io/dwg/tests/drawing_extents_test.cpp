// The extents a DWG header takes where the drawing's own are not known:
// inserts count their blocks' contents, placed as they place them; what
// cannot be measured leaves the drawing's own values. Each drawing goes
// DXF -> DWG -> DXF.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/io/dwg/drawing_extents.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"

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

// A drawing whose header gives these extents ("unknown" by default).
std::string drawing(const std::string& blocks, const std::string& entities,
                    std::string_view extents = "9\n$EXTMIN\n10\n1e20\n20\n1e20\n30\n1e20\n"
                                               "9\n$EXTMAX\n10\n-1e20\n20\n-1e20\n30\n-1e20\n") {
    return section("HEADER", fmt::format("9\n$ACADVER\n1\nAC1032\n{}", extents)) + section("BLOCKS", blocks) +
           section("ENTITIES", entities) + testing::kEof;
}

struct Case {
    const char* name;
    std::string blocks, entities;
    Vector3 min, max;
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CadDocument read = testing::read_dxf_text(drawing(c.blocks, c.entities));
        const CadDocument back = testing::via_dxf(testing::via_dwg(read));
        expect_near(back.header.extmin, c.min);
        expect_near(back.header.extmax, c.max);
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

}  // namespace
}  // namespace plotwerk::io::dwg
