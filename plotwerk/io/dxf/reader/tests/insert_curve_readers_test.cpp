/*
 * Feeds short lists of DXF code and value pairs to the entity readers and checks the fields of the
 * entities that come out. Most tests hand run a table of cases; it gives the pairs to read_one,
 * which adds the code-0 pair, reads a fresh document and passes a copy of the one entity found to
 * the case's check. Many cases turn on order, since the same code can mean something else after a
 * subclass marker, a tag or a pending coordinate. Tests about what follows an insert build whole
 * entity lists or files instead, because there the neighbours decide the result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::testing;

// The ellipse's default end parameter is compared with this by EXPECT_EQ, without tolerance, so
// the literal has to carry all the digits a double holds.
constexpr double kTwoPi = 6.283185307179586;

CadDocument entity_drawing(const Pairs& body) { return read_entities(body).document; }

// One entity of kind R read from the pairs after its code-0 pair; an
// attribute after the insert it belongs to.
template <typename R>
R read_one(const std::string& name, Pairs pairs) {
    // The entity's own code-0 pair goes in first and the INSERT is then put ahead of it. An
    // attribute case so reads as 0 INSERT, 2 B, 0 ATTRIB and then its pairs; with the two steps
    // swapped the attribute would precede its insert.
    pairs.insert(pairs.begin(), {0, name});
    if constexpr (std::is_same_v<R, AttributeEntity>) pairs.insert(pairs.begin(), {{0, "INSERT"}, {2, "B"}});
    const CadDocument doc = entity_drawing(pairs);
    // The pointers lead into doc, so the result must be copied out before doc goes out of scope at
    // the return.
    std::vector<const R*> all;
    if constexpr (std::is_same_v<R, AttributeEntity>) {
        // Attributes are held by their insert and not in the document's entity list, so they are
        // collected through the inserts.
        for (const Insert* i : entities_of<Insert>(doc))
            for (const AttributeEntity& a : i->attributes) all.push_back(&a);
    } else {
        all = entities_of<R>(doc);
    }
    // EXPECT and not ASSERT, because the fatal macros return without a value and can't be used in
    // a function that returns R. A wrong count is reported here and the return below still needs a
    // fallback.
    EXPECT_EQ(all.size(), 1u) << name;
    return all.empty() ? R{} : *all.front();
}

// One row of a test table. The check is a std::function, so lambdas with captures and lambdas
// without can stand in the same table.
template <typename R>
struct Case {
    const char* what;
    Pairs pairs;
    std::function<void(const R&)> check;
};

// Callers have to name R, as it can't be deduced from a braced table. A failing ASSERT inside a
// check leaves just that lambda, so the cases after it still run.
template <typename R>
void run(const std::string& name, const std::vector<Case<R>>& cases) {
    for (const auto& c : cases) {
        // Adds the description to failure messages, which would otherwise point at a shared lambda
        // line with no hint of the input.
        SCOPED_TRACE(c.what);
        c.check(read_one<R>(name, c.pairs));
    }
}

// The AcDbAttribute marker and the tag act as switches: codes 71, 72, 11 and 280 change their
// meaning, or lose it, depending on which side they stand. For colour the last code read wins
// here, unlike in the definition and the insert.
TEST(AttributeReaders, Attrib) {
    run<AttributeEntity>("ATTRIB", {
        {"71 before the marker is the text generation", {{71, "4"}, {100, "AcDbAttribute"}},
         [](const AttributeEntity& a) {
             // The 71 came before the marker, so its 4 lands in the generation flags and the
             // multi-line flag stays 0. The next case has the same two pairs swapped and gets the
             // opposite result.
             EXPECT_EQ(a.generation_flags, 4);
             EXPECT_EQ(a.mtext_flag, 0);
             EXPECT_FALSE(a.is_multiline);
         }},
        {"71 after the marker is the multi-line flag", {{100, "AcDbAttribute"}, {71, "4"}},
         [](const AttributeEntity& a) {
             EXPECT_EQ(a.generation_flags, 0);
             EXPECT_EQ(a.mtext_flag, 4);
             // is_multiline follows from the flag value 4 here, with no embedded text present.
             EXPECT_TRUE(a.is_multiline);
         }},
        {"a later 71 of another value clears it", {{100, "AcDbAttribute"}, {71, "2"}, {71, "3"}},
         [](const AttributeEntity& a) {
             // The 2 is taken first; the 3 is not an accepted value and sets the flag back to 0
             // rather than leaving the 2 in place.
             EXPECT_EQ(a.mtext_flag, 0);
             EXPECT_FALSE(a.is_multiline);
         }},
        {"alignment and 72 only before the marker",
         {{11, "1"}, {21, "2"}, {72, "4"}, {100, "AcDbAttribute"}, {11, "5"}, {21, "5"}, {72, "1"}},
         [](const AttributeEntity& a) {
             // The point comes from the 11 and 21 ahead of the marker, with z 0 as no 31 is given.
             // The pair of fives after the marker must not replace it.
             EXPECT_EQ(a.alignment_point, (Vector3{1, 2, 0}));
             // The 4 read before the marker stays; the later 72 of 1 is passed over although 1
             // would be in range.
             EXPECT_EQ(a.horizontal_alignment, 4);
         }},
        {"alignment after the marker is skipped", {{100, "AcDbAttribute"}, {11, "5"}, {21, "5"}},
         [](const AttributeEntity& a) { EXPECT_EQ(a.alignment_point, (Vector3{})); }},
        {"280 before the tag is the version", {{280, "1"}, {2, "T"}},
         [](const AttributeEntity& a) { EXPECT_EQ(a.lock_position, 0); }},
        {"280 after the tag locks the position", {{2, "T"}, {280, "1"}},
         [](const AttributeEntity& a) {
             EXPECT_EQ(a.tag, "T");
             // The same 280 of 1 left this field at 0 in the case above, where it stood before the
             // 2. Reading the tag is what switches its meaning.
             EXPECT_EQ(a.lock_position, 1);
         }},
        {"defaults", {},
         [](const AttributeEntity& a) {
             // An attribute starts at height 2.5, while an attribute definition starts at 0 in the
             // next test; the two defaults must not be merged.
             EXPECT_EQ(a.height, 2.5);
             EXPECT_EQ(a.style, "Standard");
             EXPECT_EQ(a.normal, (Vector3{0, 0, 1}));
             // An empty value still counts as one line, since the count is one more than the
             // number of paragraph breaks: "a\Pb\Pc" has two breaks and gives 3.
             EXPECT_EQ(a.line_count, 1);
             EXPECT_FALSE(a.mtext.allocated());
         }},
        {"alignments out of range", {{72, "7"}, {74, "4"}},
         [](const AttributeEntity& a) {
             // Out-of-range values fall back to 0 and are not clamped to the nearest limit. For 72
             // the value 4 is accepted and 7 is not; for 74 the value 3 is accepted and 4 is not.
             EXPECT_EQ(a.horizontal_alignment, 0);
             EXPECT_EQ(a.vertical_alignment, 0);
         }},
        {"vertical alignment 3", {{74, "3"}}, [](const AttributeEntity& a) { EXPECT_EQ(a.vertical_alignment, 3); }},
        {"62 after a true colour wins", {{420, "16711680"}, {62, "1"}},
         [](const AttributeEntity& a) { EXPECT_EQ(a.common.color, Color::index(1)); }},
        {"two paragraph breaks", {{1, "a\\Pb\\Pc"}}, [](const AttributeEntity& a) { EXPECT_EQ(a.line_count, 3); }},
        {"normal pointing down", {{210, "0"}, {220, "0"}, {230, "-1"}},
         [](const AttributeEntity& a) { EXPECT_EQ(a.normal, (Vector3{0, 0, -1})); }},
        {"text values",
         {{1, "v"}, {7, "Notes"}, {10, "1"}, {20, "2"}, {30, "3"}, {40, "0.5"}, {41, "0.8"}, {50, "90"}, {51, "x"},
          {70, "155"}, {73, "12"}},
         [](const AttributeEntity& a) {
             EXPECT_EQ(a.value, "v");
             EXPECT_EQ(a.style, "Notes");
             EXPECT_EQ(a.insertion_point, (Vector3{1, 2, 3}));
             EXPECT_EQ(a.height, 0.5);
             EXPECT_EQ(a.width_factor, 0.8);
             // Files hold degrees and the entity holds radians. The comparison is exact, so the
             // reader's conversion has to give the same double as this product.
             EXPECT_EQ(a.rotation, 90 * 0.017453292519943295);
             // The 51 holds "x", which is no number, so the angle keeps its 0 and the rest of the
             // entity is read on.
             EXPECT_EQ(a.oblique_angle, 0);
             EXPECT_EQ(a.flags, AttributeFlags::from_bits(155));
             // 155 is 128 + 16 + 8 + 2 + 1. The 4 is the bit missing below 16, and verify is off.
             EXPECT_FALSE(a.flags.verify);
             EXPECT_EQ(a.field_length, 12);
         }},
        {"an empty embedded text keeps the value",
         {{1, "kept"}, {100, "AcDbAttribute"}, {101, "Embedded Object"}, {10, "4"}, {20, "5"}},
         [](const AttributeEntity& a) {
             // The embedded object brings a position but no 1 or 3, so there is no text that could
             // replace "kept".
             EXPECT_EQ(a.value, "kept");
             ASSERT_TRUE(a.mtext.allocated());
             EXPECT_EQ(a.mtext.get().insertion_point, (Vector3{4, 5, 0}));
             // No 71 is given: the embedded text alone makes the attribute multi-line.
             EXPECT_TRUE(a.is_multiline);
         }},
        {"an embedded text replaces the value and hands back extended data",
         {{1, "old"}, {101, "Embedded Object"}, {1, "A\\P"}, {3, "B"}, {40, "3"}, {41, "7"},
          {1001, "APP"}, {1000, "x"}},
         [](const AttributeEntity& a) {
             // Inside the embedded object the 1 and the 3 are joined in the order read, "A\P" and
             // "B". The result also overwrites the "old" read before it.
             EXPECT_EQ(a.value, "A\\PB");
             // Counted from the joined text, which has one paragraph break, and not from the
             // replaced value.
             EXPECT_EQ(a.line_count, 2);
             EXPECT_EQ(a.mtext.get().value, "A\\PB");
             EXPECT_EQ(a.mtext.get().height, 3);
             EXPECT_EQ(a.mtext.get().rectangle_width, 7);
             // The 1001 ends the embedded object. If the embedded reader swallowed it, the
             // attribute would end up without extended data.
             ASSERT_EQ(a.common.extended_data().records().size(), 1u);
         }},
    });
}

TEST(AttributeReaders, Attdef) {
    // In the colour cases 420 is 16711680, which is 0xFF0000 or rgb(255, 0, 0). It holds although
    // a 62 follows it, while an attribute given the same two pairs takes the 62.
    run<AttributeDefinition>("ATTDEF", {
        {"defaults", {{2, "TAG"}, {3, "Prompt?"}, {1, "default"}},
         [](const AttributeDefinition& d) {
             EXPECT_EQ(d.tag, "TAG");
             EXPECT_EQ(d.prompt, "Prompt?");
             EXPECT_EQ(d.value, "default");
             EXPECT_EQ(d.height, 0.0);
             EXPECT_EQ(d.rotation, 0.0);
             EXPECT_FALSE(d.is_multiline);
         }},
        {"a true colour stays whatever the order", {{420, "16711680"}, {62, "1"}},
         [](const AttributeDefinition& d) { EXPECT_EQ(d.common.color, Color::rgb(255, 0, 0)); }},
        {"62 alone", {{62, "3"}}, [](const AttributeDefinition& d) { EXPECT_EQ(d.common.color, Color::index(3)); }},
        {"the definition marker; the attribute marker is no marker",
         {{100, "AcDbAttribute"}, {71, "4"}, {100, "AcDbAttributeDefinition"}, {71, "4"}, {100, "AcDbXrecord"},
          {72, "3"}},
         [](const AttributeDefinition& d) {
             // The first 71 follows AcDbAttribute, which does not switch a definition, so its 4
             // still goes to the generation flags. The second follows AcDbAttributeDefinition and
             // goes to the multi-line flag.
             EXPECT_EQ(d.generation_flags, 4);
             EXPECT_EQ(d.mtext_flag, 4);
             EXPECT_TRUE(d.is_multiline);
             // The 72 stands after the definition marker and is skipped. The AcDbXrecord marker in
             // between does not bring back the meanings from before the switch.
             EXPECT_EQ(d.horizontal_alignment, 0);
         }},
        {"an embedded text makes it multi-line", {{101, "Embedded Object"}, {1, "x"}},
         [](const AttributeDefinition& d) {
             EXPECT_EQ(d.value, "x");
             // The flag stays 0 while is_multiline is true, so the two can differ and code that
             // needs the answer has to look at is_multiline.
             EXPECT_EQ(d.mtext_flag, 0);
             EXPECT_TRUE(d.is_multiline);
         }},
    });
}

TEST(InsertReader, CodesAndDefaults) {
    run<Insert>("INSERT", {
        {"scales of almost zero", {{41, "0"}, {42, "-2"}, {43, "-1e-13"}},
         [](const Insert& i) {
             // Scales closer to zero than 1e-12 are replaced by 1e-12, which keeps a later
             // division by the scale finite.
             EXPECT_EQ(i.x_scale, 1e-12);
             EXPECT_EQ(i.y_scale, -2);
             // The sign is lost on the way: -1e-13 becomes plus 1e-12, whereas the -2 above is
             // large enough to keep its sign.
             EXPECT_EQ(i.z_scale, 1e-12);
         }},
        {"counts of at least one", {{70, "0"}, {71, "-3"}},
         [](const Insert& i) {
             // Both 0 and -3 are raised to 1, so a loop over columns and rows meets the block at
             // least once.
             EXPECT_EQ(i.column_count, 1);
             EXPECT_EQ(i.row_count, 1);
         }},
        {"an array",
         {{2, "B"}, {10, "1"}, {20, "2"}, {50, "90"}, {70, "3"}, {71, "4"}, {44, "1.5"}, {45, "2.5"}, {210, "0"},
          {220, "1"}},
         [](const Insert& i) {
             EXPECT_EQ(i.block_name, "B");
             EXPECT_EQ(i.insertion_point, (Vector3{1, 2, 0}));
             EXPECT_EQ(i.rotation, 90 * 0.017453292519943295);
             // 70 gives the columns and 71 the rows. The different counts 3 and 4 would show a
             // swap, as the spacings 1.5 and 2.5 do below.
             EXPECT_EQ(i.column_count, 3);
             EXPECT_EQ(i.row_count, 4);
             EXPECT_EQ(i.column_spacing, 1.5);
             EXPECT_EQ(i.row_spacing, 2.5);
             // The 230 is left out and z comes out as 0, so a normal that is given in part does
             // not keep a z of 1.
             EXPECT_EQ(i.normal, (Vector3{0, 1, 0}));
             EXPECT_EQ(i.x_scale, 1.0);
         }},
        {"62 then 420", {{62, "3"}, {420, "255"}},
         [](const Insert& i) { EXPECT_EQ(i.common.color, Color::rgb(0, 0, 255)); }},
        {"420 then 62", {{420, "255"}, {62, "3"}},
         [](const Insert& i) { EXPECT_EQ(i.common.color, Color::rgb(0, 0, 255)); }},
        {"62 alone", {{62, "3"}}, [](const Insert& i) { EXPECT_EQ(i.common.color, Color::index(3)); }},
        {"330 under the view-rep subclass", {{100, " acdbviewrepblockreference "}, {330, "2F"}, {330, "zz"}},
         [](const Insert& i) { EXPECT_EQ(i.view_rep_handle, std::nullopt); }},
        {"330 under another subclass is the owner", {{100, "AcDbViewRepBlockReference"}, {100, "AcDbBlockReference"},
                                                    {330, "2F"}},
         [](const Insert& i) { EXPECT_EQ(i.view_rep_handle, std::nullopt); }},
    });
    // The view representation's handle leaves the owner to the drawing.
    const Insert v = read_one<Insert>("ACDBVIEWREPBLOCKREFERENCE", {{100, "AcDbViewRepBlockReference"}, {330, "2F"}});
    // The entity name matters as well as the subclass: in the table above, the same marker and 330
    // under the plain name INSERT leave this handle unset.
    EXPECT_EQ(v.view_rep_handle, Handle(0x2F));
    // The 330 went to the view representation, so it must not be taken for the owner too.
    EXPECT_NE(v.common.owner_handle, Handle(0x2F));
    // A third entity name that leads to the same Insert type, with code 2 as the block name as
    // usual.
    EXPECT_EQ(read_one<Insert>("ACIDBLOCKREFERENCE", {{2, "X"}}).block_name, "X");
}

// The attributes after an insert, in text and binary files.
TEST(InsertReader, AttributesAndSeqend) {
    // The second attribute is named " attrib" with a blank and in lower case, so the loop that
    // gathers attributes has to trim and ignore case just as the dispatch does. The LINE at the
    // end shows where the gathering stops.
    const Pairs body{{0, "INSERT"}, {5, "A0"}, {66, "1"}, {2, "B"},
                     {0, "ATTRIB"}, {5, "A1"}, {2, "ONE"}, {1, "1"},
                     {0, " attrib"}, {5, "A2"}, {2, "TWO"}, {40, "4"},
                     {0, "SEQEND"}, {5, "1F"}, {8, "0"},
                     {0, "LINE"}, {5, "B0"}};
    // The same pairs go through both file forms, so a difference between the two pair streams
    // shows up under its own trace.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const Pairs file = concat({section("ENTITIES", body), {{0, "EOF"}}});
        auto o = fixtures::read_drawing(binary ? fixtures::binary_dxf(file) : fixtures::text_dxf(file), false);
        // Has to be fatal, since the document is taken from the result on the next line.
        ASSERT_TRUE(o) << o.error().to_string();
        const CadDocument& doc = o->document;
        // The insert and the line. The attributes and the SEQEND have code-0 pairs of their own
        // but do not become entities of the drawing.
        ASSERT_EQ(doc.entities.size(), 2u);
        const Insert* ins = doc.entities[0]->get_if<Insert>();
        ASSERT_NE(ins, nullptr);
        ASSERT_EQ(ins->attributes.size(), 2u);
        EXPECT_EQ(ins->attributes[0].tag, "ONE");
        EXPECT_EQ(ins->attributes[0].common.handle, Handle(0xA1));
        EXPECT_EQ(ins->attributes[1].tag, "TWO");
        // The 40 belongs to the second attribute; the codes after a new code-0 pair must not reach
        // the attribute before it.
        EXPECT_EQ(ins->attributes[1].height, 4);
        EXPECT_EQ(ins->seqend.handle, Handle(0x1F));
        // The reader has to stop right behind the SEQEND's pairs; one code-0 pair too many and
        // this line would be lost.
        EXPECT_NE(doc.entities[1]->get_if<Line>(), nullptr);
    }
}

TEST(InsertReader, WhatFollowsWithoutAttributes) {
    // 66 = 1 but another entity follows: it is left for the dispatch.
    CadDocument doc = entity_drawing({{0, "INSERT"}, {66, "1"}, {0, "LINE"}});
    // The insert looks at the next code-0 pair to find attributes and has to leave it unread when
    // it is something else, or the LINE would vanish.
    ASSERT_EQ(doc.entities.size(), 2u);
    EXPECT_TRUE(doc.entities[0]->get_if<Insert>()->attributes.empty());
    EXPECT_EQ(doc.entities[0]->get_if<Insert>()->seqend.handle, std::nullopt);
    EXPECT_NE(doc.entities[1]->get_if<Line>(), nullptr);
    // Attributes that follow belong to the insert whatever its 66 says (2
    // here), with the SEQEND after them.
    doc = entity_drawing({{0, "INSERT"}, {66, "2"}, {0, "ATTRIB"}, {2, "T"}, {0, "SEQEND"}, {5, "1F"}, {0, "POINT"}});
    ASSERT_EQ(doc.entities.size(), 2u);
    ASSERT_EQ(doc.entities[0]->get_if<Insert>()->attributes.size(), 1u);
    EXPECT_EQ(doc.entities[0]->get_if<Insert>()->attributes[0].tag, "T");
    EXPECT_EQ(doc.entities[0]->get_if<Insert>()->seqend.handle, Handle(0x1F));
    EXPECT_NE(doc.entities[1]->get_if<Point>(), nullptr);
    // Without 66 and without attributes a SEQEND is not the insert's.
    doc = entity_drawing({{0, "INSERT"}, {0, "SEQEND"}, {5, "1F"}, {0, "POINT"}});
    // The insert and the point: the stray SEQEND is passed over and makes no entity.
    ASSERT_EQ(doc.entities.size(), 2u);
    EXPECT_EQ(doc.entities[0]->get_if<Insert>()->seqend.handle, std::nullopt);
    // Attributes up to the end of the input.
    doc = entity_drawing({{0, "INSERT"}, {66, "1"}, {0, "ATTRIB"}, {2, "T"}});
    // No SEQEND arrives, yet the insert is finished with the attribute it has and is not thrown
    // away.
    ASSERT_EQ(doc.entities.size(), 1u);
    EXPECT_EQ(doc.entities[0]->get_if<Insert>()->attributes.size(), 1u);
}

TEST(InsertReader, ErrorInsideAnAttributeDropsTheInsert) {
    // A code line that is no number breaks the pair stream inside the ATTRIB:
    // a strict read stops, a failsafe one drops the insert with its
    // attributes and goes on with the next entity.
    const std::string text =
        fixtures::text_dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POINT"}, {0, "INSERT"}, {66, "1"},
                            {0, "ATTRIB"}, {2, "T"}}) +
        "x1\nbad\n" + fixtures::text_dxf({{0, "LINE"}, {0, "ENDSEC"}, {0, "EOF"}});
    // The strict read gives no document at all, not even the POINT that was read before the bad
    // line.
    EXPECT_FALSE(fixtures::read_drawing(text, false).has_value());
    auto safe = fixtures::read_drawing(text, true);
    ASSERT_TRUE(safe) << safe.error().to_string();
    const CadDocument& doc = safe->document;
    // The insert was begun without trouble, but it is added once its attributes are complete, so
    // the error inside the attribute takes it along.
    EXPECT_TRUE(entities_of<Insert>(doc).empty());
    EXPECT_TRUE(entities_of<AttributeEntity>(doc).empty());
    EXPECT_EQ(entities_of<Point>(doc).size(), 1u);
    // Reading picks up again at the next code-0 pair, so the loss stays limited to the one insert.
    EXPECT_EQ(entities_of<Line>(doc).size(), 1u);
    // The dropped insert leaves a diagnostic, so a caller can tell this result from a drawing that
    // had no insert.
    EXPECT_FALSE(safe->stats.diagnostics.empty());
}

TEST(LwPolylineReader, Vertices) {
    // Reduces the vertices to x and y, so these cases compare positions and say nothing about
    // widths or bulges. The checks capture it by reference, which holds because run ends before
    // this test does.
    auto xy = [](const LwPolyline& p) {
        std::vector<std::pair<double, double>> out;
        for (const auto& v : p.vertices) out.emplace_back(v.x, v.y);
        return out;
    };
    using XY = std::vector<std::pair<double, double>>;
    // A 10 stores a pending x and the 20 that follows creates the vertex. A second 10 replaces the
    // pending x, and a 20 that is no number uses it up, so the good 20 after it finds nothing to
    // complete.
    run<LwPolyline>("LWPOLYLINE", {
        {"the stated count decides nothing", {{90, "4"}, {10, "1"}, {20, "1"}, {10, "2"}, {20, "2"}, {10, "3"}, {20, "3"}},
         [&](const LwPolyline& p) { EXPECT_EQ(xy(p), (XY{{1, 1}, {2, 2}, {3, 3}})); }},
        {"a count far above the data", {{90, "2000000000"}, {10, "1"}, {20, "1"}},
         [&](const LwPolyline& p) { EXPECT_EQ(xy(p), (XY{{1, 1}})); }},
        {"a later x replaces the pending one", {{10, "1"}, {10, "2"}, {20, "3"}},
         [&](const LwPolyline& p) { EXPECT_EQ(xy(p), (XY{{2, 3}})); }},
        {"a width before the vertex exists", {{10, "1"}, {40, "0.5"}, {20, "2"}},
         [](const LwPolyline& p) {
             ASSERT_EQ(p.vertices.size(), 1u);
             // The 40 came while x was pending and no vertex existed, so it is dropped and not
             // saved for the vertex made by the 20.
             EXPECT_EQ(p.vertices[0].start_width, 0);
         }},
        {"bulge of the last vertex", {{10, "1"}, {20, "2"}, {42, "1"}, {10, "3"}, {20, "4"}},
         [](const LwPolyline& p) {
             ASSERT_EQ(p.vertices.size(), 2u);
             // Codes other than 10 and 20 go to the last finished vertex. The 42 comes after the
             // first 20, so the bulge is the first vertex's.
             EXPECT_EQ(p.vertices[0].bulge, 1);
             EXPECT_EQ(p.vertices[1].bulge, 0);
         }},
        {"a width between x and y goes to the vertex before",
         {{10, "1"}, {20, "2"}, {10, "3"}, {40, "0.5"}, {20, "4"}, {41, "0.7"}, {91, "9"}},
         [](const LwPolyline& p) {
             ASSERT_EQ(p.vertices.size(), 2u);
             // The 40 stands between the second vertex's x and y. That vertex does not exist yet,
             // so 0.5 goes to the first one; the 41 and 91 come after the 20 and reach the second.
             EXPECT_EQ(p.vertices[0].start_width, 0.5);
             EXPECT_EQ(p.vertices[1].start_width, 0);
             EXPECT_EQ(p.vertices[1].end_width, 0.7);
             EXPECT_EQ(p.vertices[1].id, 9);
         }},
        {"y before any x", {{20, "5"}, {10, "1"}}, [&](const LwPolyline& p) { EXPECT_TRUE(p.vertices.empty()); }},
        {"y that is no number drops the pending x", {{10, "1"}, {20, "y"}, {20, "2"}},
         [&](const LwPolyline& p) { EXPECT_TRUE(p.vertices.empty()); }},
        {"closed and plinegen", {{70, "129"}},
         [](const LwPolyline& p) {
             // 129 is 128 + 1: the 1 closes the polyline and the 128 sets plinegen. The 2 of the
             // next case sets neither.
             EXPECT_TRUE(p.is_closed());
             EXPECT_TRUE(p.plinegen);
         }},
        {"neither", {{70, "2"}},
         [](const LwPolyline& p) {
             EXPECT_FALSE(p.is_closed());
             EXPECT_FALSE(p.plinegen);
         }},
        {"constant width leaves the vertex widths",
         {{43, "0.2"}, {38, "5"}, {39, "6"}, {10, "1"}, {20, "1"}, {30, "9"}, {210, "0"}, {220, "1"}},
         [](const LwPolyline& p) {
             EXPECT_EQ(p.constant_width, 0.2);
             EXPECT_EQ(p.elevation, 5);
             EXPECT_EQ(p.thickness, 6);
             // The constant width of 0.2 is not copied into the vertex, whose widths stay 0, and
             // the 30 of 9 is ignored.
             EXPECT_EQ(p.vertices.at(0), (LwVertex{1, 1, 0, 0, 0, 0}));
             EXPECT_EQ(p.normal, (Vector3{0, 1, 0}));
         }},
    });
}

TEST(SplineReaders, Spline) {
    run<Spline>("SPLINE", {
        {"lists hold what their codes give",
         {{73, "4"}, {72, "32767"}, {74, "30000"}, {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "1"}, {30, "0"},
          {10, "2"}, {20, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "x"}, {40, "2"}, {40, "2"}, {41, "0.5"}},
         [](const Spline& s) {
             // Codes 72 to 74 announce 32767 knots, 4 control points and 30000 fit points, but the
             // lists grow by what arrives. The third point has no 30 and gets z 0.
             EXPECT_EQ(s.control_points, (std::vector<Vector3>{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}));
             // The knot "x" is left out and not read as 0, which would break the rising order.
             // Repeated knots are kept, as they carry meaning in a spline.
             EXPECT_EQ(s.knots, (std::vector<double>{0, 0, 1, 2, 2}));
             EXPECT_EQ(s.weights, (std::vector<double>{0.5}));
             EXPECT_TRUE(s.fit_points.empty());
         }},
        {"a point without y is dropped",
         {{10, "1"}, {30, "1"}, {10, "2"}, {20, "2"}, {20, "7"}, {11, "5"}, {21, "6"}, {31, "7"}, {21, "8"}, {11, "9"}},
         [](const Spline& s) {
             // The first 10 has no 20 before the next 10 and is dropped with its z. For the second
             // point the later 20 wins, so y goes from 2 to 7.
             EXPECT_EQ(s.control_points, (std::vector<Vector3>{{2, 7, 0}}));
             // A point stays open until the next x or the end, so the 21 after the 31 still turns
             // y from 6 into 8. The last 11 never gets a y and gives no point.
             EXPECT_EQ(s.fit_points, (std::vector<Vector3>{{5, 8, 7}}));
         }},
        {"y and z before the first x are lost", {{20, "1"}, {30, "1"}, {10, "3"}},
         [](const Spline& s) { EXPECT_TRUE(s.control_points.empty()); }},
        {"defaults", {},
         [](const Spline& s) {
             EXPECT_EQ(s.degree, 3);
             EXPECT_EQ(s.normal, (Vector3{0, 0, 1}));
             EXPECT_EQ(s.start_tangent, (Vector3{}));
             EXPECT_EQ(s.flags, SplineFlags{});
         }},
        {"closed, periodic and planar", {{70, "11"}},
         [](const Spline& s) {
             // 11 is 8 + 2 + 1: planar, periodic and closed.
             EXPECT_TRUE(s.flags.closed && s.flags.periodic && s.flags.planar);
             EXPECT_FALSE(s.flags.rational || s.flags.linear);
             EXPECT_EQ(s.knot_parameterization, 0);
             EXPECT_EQ(s.dwg_spline_flags, 0);
         }},
        {"fit method with square-root parameters", {{70, "1088"}},
         [](const Spline& s) {
             // 1088 is 1024 + 64: the 64 picks parameterization 1 and the 1024 the fit method.
             // With 64 and 128 both set, as in 192 below, the choice falls back to 0.
             EXPECT_EQ(s.knot_parameterization, 1);
             EXPECT_EQ(s.dwg_spline_flags, 1 | 8);
             EXPECT_TRUE(s.flags.dwg_scenario_fit);
         }},
        {"fit method, 512 and closed", {{70, "1537"}},
         [](const Spline& s) {
             // 1537 is 1024 + 512 + 1. The 1 and 8 were already there for 1088, so the 2 and 4
             // come from the added 512 and 1.
             EXPECT_EQ(s.dwg_spline_flags, 1 | 2 | 4 | 8);
             EXPECT_TRUE(s.flags.dwg_closed);
             EXPECT_TRUE(s.flags.closed);
         }},
        {"two parameter bits", {{70, "192"}}, [](const Spline& s) { EXPECT_EQ(s.knot_parameterization, 0); }},
        {"uniform and custom", {{70, "128"}}, [](const Spline& s) { EXPECT_EQ(s.knot_parameterization, 2); }},
        {"custom and linear", {{70, "272"}},
         [](const Spline& s) {
             // 272 is 256 + 16: the 256 gives parameterization 15 and the 16 makes the spline
             // linear.
             EXPECT_EQ(s.knot_parameterization, 15);
             EXPECT_TRUE(s.flags.linear);
         }},
        {"scalars and vectors",
         {{71, "5"}, {42, "1e-10"}, {43, "1e-9"}, {44, "1e-8"}, {12, "1"}, {22, "0"}, {13, "0"}, {23, "1"}, {33, "1"},
          {210, "1"}, {220, "0"}},
         [](const Spline& s) {
             EXPECT_EQ(s.degree, 5);
             EXPECT_EQ(s.knot_tolerance, 1e-10);
             EXPECT_EQ(s.control_point_tolerance, 1e-9);
             EXPECT_EQ(s.fit_tolerance, 1e-8);
             EXPECT_EQ(s.start_tangent, (Vector3{1, 0, 0}));
             EXPECT_EQ(s.end_tangent, (Vector3{0, 1, 1}));
             // Given without a 230, so z is 0 and not the 1 of the default normal.
             EXPECT_EQ(s.normal, (Vector3{1, 0, 0}));
         }},
    });
}

TEST(SplineReaders, Helix) {
    run<Helix>("HELIX", {
        {"codes before and after the helix marker",
         {{8, "H"}, {100, "AcDbSpline"}, {40, "0"}, {10, "1"}, {20, "1"}, {42, "1e-10"}, {90, "5"},
          {100, "AcDbHelix"}, {90, "31"}, {91, "7"}, {10, "2"}, {20, "3"}, {11, "4"}, {21, "5"}, {12, "0"}, {22, "1"},
          {32, "0"}, {40, "2.5"}, {41, "4"}, {42, "0.5"}, {13, "1"}, {23, "1"}, {70, "8"}, {71, "2"}, {280, "2"},
          {290, "0"}},
         [](const Helix& h) {
             // The layer belongs to the helix itself. The spline inside has common data of its
             // own, which stays at the default "0".
             EXPECT_EQ(h.common.layer, "H");
             EXPECT_EQ(h.spline.common.layer, "0");
             // The 40 before the helix marker is a knot, and the 40 after it is the radius. In the
             // same way 10 changes from control point to axis base, and 42 from knot tolerance to
             // turn height.
             EXPECT_EQ(h.spline.knots, (std::vector<double>{0}));
             EXPECT_EQ(h.spline.control_points, (std::vector<Vector3>{{1, 1, 0}}));
             EXPECT_EQ(h.spline.knot_tolerance, 1e-10);
             // The 90 of 5 before the marker is not taken; the release is the 31 that follows it.
             EXPECT_EQ(h.major_release, 31);
             EXPECT_EQ(h.maintenance_release, 7);
             EXPECT_EQ(h.axis_base_point, (Vector3{2, 3, 0}));
             EXPECT_EQ(h.start_point, (Vector3{4, 5, 0}));
             EXPECT_EQ(h.axis_vector, (Vector3{0, 1, 0}));
             EXPECT_EQ(h.radius, 2.5);
             EXPECT_EQ(h.turns, 4);
             EXPECT_EQ(h.turn_height, 0.5);
             // Codes 13, 70 and 71 go on to the spline even after the helix marker, as the helix
             // has no meaning of its own for them.
             EXPECT_EQ(h.spline.end_tangent, (Vector3{1, 1, 0}));
             EXPECT_TRUE(h.spline.flags.planar);
             EXPECT_EQ(h.spline.degree, 2);
             EXPECT_EQ(h.constraint, 2);
             EXPECT_FALSE(h.right_handed);
         }},
        {"defaults and an unknown constraint", {{280, "5"}, {100, "AcDbHelix"}, {12, "5"}},
         [](const Helix& h) {
             EXPECT_EQ(h.constraint, 0);
             EXPECT_TRUE(h.right_handed);
             // The 12 comes without a 22, so the vector is incomplete and the default axis stays
             // whole rather than becoming (5, 0, 0).
             EXPECT_EQ(h.axis_vector, (Vector3{0, 0, 1}));
             EXPECT_EQ(h.radius, 1.0);
             EXPECT_EQ(h.turns, 3.0);
             EXPECT_EQ(h.major_release, 29);
         }},
        {"another marker goes back to the spline", {{100, "AcDbHelix"}, {100, "AcDbEntity"}, {40, "7"}},
         [](const Helix& h) {
             // A marker other than AcDbHelix ends the helix part, so this 40 is a knot again and
             // the radius keeps its 1.0.
             EXPECT_EQ(h.spline.knots, (std::vector<double>{7}));
             EXPECT_EQ(h.radius, 1.0);
         }},
    });
}

TEST(SplineReaders, Ellipse) {
    run<Ellipse>("ELLIPSE", {
        {"defaults", {},
         [](const Ellipse& e) {
             // A full turn, compared exactly with the constant at the top.
             EXPECT_EQ(e.end_parameter, kTwoPi);
             EXPECT_EQ(e.minor_axis_ratio, 0.5);
             EXPECT_EQ(e.major_axis, (Vector3{1, 0, 0}));
         }},
        {"values unchanged",
         {{10, "1"}, {20, "2"}, {30, "3"}, {11, "2"}, {21, "0"}, {40, "1.5"}, {41, "-1"}, {42, "100"}, {210, "0"},
          {220, "0"}, {230, "-1"}},
         [](const Ellipse& e) {
             EXPECT_EQ(e.center, (Vector3{1, 2, 3}));
             EXPECT_EQ(e.major_axis, (Vector3{2, 0, 0}));
             // A ratio above 1 is stored as read; the reader does not swap the axes to bring it
             // below 1.
             EXPECT_EQ(e.minor_axis_ratio, 1.5);
             // The parameters are neither wrapped into one turn nor put in order, so code that
             // uses them has to cope with -1 and 100.
             EXPECT_EQ(e.start_parameter, -1);
             EXPECT_EQ(e.end_parameter, 100);
             EXPECT_EQ(e.normal, (Vector3{0, 0, -1}));
         }},
    });
}

}  // namespace
