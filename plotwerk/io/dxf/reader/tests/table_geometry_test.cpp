// TABLEGEOMETRY: the reader turns its groups into the grid size and the
// cells with their contents, the writer puts those values back in its own
// layout, and a text or binary file reads back as the same object.

#include <gtest/gtest.h>

#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader::testing;
namespace wt = plotwerk::io::dxf::writer::testing;

// Gives null both when no object has the handle and when the object there is of another kind, so
// one ASSERT_NE covers both.
const DataObject* table_geometry_at(const CadDocument& doc, std::uint64_t h) {
    const ObjectType* o = doc.get_object(Handle(h));
    return o ? o->get_if<DataObject>() : nullptr;
}

TEST(TableGeometryReader, TakesCellsAndContentsFromTheirGroups) {
    // Expected value of the first content in the third case. There, groups 10, 20, 30, 11, 21, 31,
    // 43 to 46 and 95 carry 1 to 11 in that order, so two swapped fields show up as wrong numbers.
    TableGeometryContent full;
    full.first_point = {1, 2, 3};
    full.second_point = {4, 5, 6};
    full.first_extent = 7, full.second_extent = 8, full.third_extent = 9, full.fourth_extent = 10;
    full.flags = 11;
    struct Case {
        const char* name;
        Pairs body;
        TableGeometry expected;
    };
    // Group 93 opens a cell and group 10 opens a content in it; the first case gives no 92 or 94,
    // so neither count is needed to find them. In the second case the 41, 20 and 95 before the 93
    // are dropped, as are the 20, 43 and 95 with no 10 before them, while the last 41 still
    // reaches the cell. In the fourth, 4294967296 is one past the unsigned 32-bit range and gives
    // 0, and a 93 or 10 with an unreadable value still opens its cell or content.
    const std::vector<Case> cases = {
        {"one cell with one content",
         {{90, "2"}, {91, "3"}, {93, "1"}, {40, "2.5"}, {41, "0.5"}, {10, "1.0"}, {20, "2.0"}, {95, "4"}},
         {2, 3, {{1, 2.5, 0.5, Handle{}, {{{1, 2, 0}, {}, 0, 0, 0, 0, 4}}}}}},
        {"groups before their cell or content are ignored",
         {{41, "9"}, {20, "9"}, {95, "9"}, {93, "5"}, {20, "9"}, {43, "9"}, {95, "9"}, {41, "0.25"}},
         {0, 0, {{5, 0, 0.25, Handle{}, {}}}}},
        {"every value of two cells",
         {{90, "1"}, {91, "2"}, {92, "2"}, {93, "3"}, {40, "1.5"}, {41, "0.75"}, {330, "1F"}, {94, "2"},
          {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"}, {43, "7"}, {44, "8"}, {45, "9"},
          {46, "10"}, {95, "11"}, {10, "-1"}, {93, "0"}, {330, "20"}, {94, "0"}},
         {1, 2, {{3, 1.5, 0.75, Handle(0x1F), {full, {{-1, 0, 0}, {}, 0, 0, 0, 0, 0}}}, {0, 0, 0, Handle(0x20), {}}}}},
        {"values of the wrong kind give zero",
         {{90, "many"}, {91, "4294967296"}, {93, "x"}, {40, "wide"}, {10, "?"}, {95, "1.5"}},
         {0, 0, {{0, 0, 0, Handle{}, {{}}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Group 330 has three meanings by position: 1E inside the reactor braces, the owner 1C
        // before the subclass marker, and a cell's handle such as 1F once the body has opened a
        // cell.
        Pairs objects = {{0, "TABLEGEOMETRY"}, {5, "2A"}, {102, "{ACAD_REACTORS"}, {330, "1E"}, {102, "}"},
                         {102, "{ACAD_XDICTIONARY"}, {360, "1D"}, {102, "}"}, {330, "1C"},
                         {100, "AcDbTableGeometry"}};
        objects.insert(objects.end(), c.body.begin(), c.body.end());
        auto read = read_pairs(section("OBJECTS", objects));
        ASSERT_TRUE(read) << read.error().to_string();
        const DataObject* o = table_geometry_at(read->document, 0x2A);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->kind, 12);
        EXPECT_EQ(o->owner_handle, Handle(0x1C));
        EXPECT_EQ(o->reactors, std::vector<Handle>{Handle(0x1E)});
        EXPECT_EQ(o->xdictionary_handle, Handle(0x1D));
        ASSERT_TRUE(o->table_geometry);
        EXPECT_EQ(*o->table_geometry, c.expected);
        // The values are the object; no groups are kept beside them.
        EXPECT_TRUE(o->data.pairs.empty());
    }
}

// Made in the model, the object is written in its layout (every count
// before its list) at each version, text and binary; the file passes the
// checks, reads back as the same object and writes the same bytes again.
TEST(TableGeometryObject, WritesItsValuesAndReadsBackEqual) {
    CadDocument doc;
    const Handle root = doc.header.named_objects_dictionary;
    DataObject g = io::dxf::reader::fixtures::root_data_object(doc, 12, "TABLEGEOMETRY");
    // The values include negatives and fractions, and the 1e-3 below has no exact binary form, so
    // the text file must carry enough digits for the equality check to hold.
    TableGeometryContent first{{0.5, -1.25, 0}, {2, 3, 0.125}, 1.5, 2.5, 3.5, 4.5, 7};
    TableGeometryContent second{{-3.75, 0, 1}, {}, 0, 0, 0.0625, 0, -2};
    g.table_geometry = TableGeometry{2, 1, {{1, 2.5, 0.5, root, {first, second}}, {0, 1e-3, 12.5, Handle{}, {}}}};
    doc.objects.insert_or_assign(g.handle, ObjectType(g));
    // Zero values are written too: the second content's empty second point still gives 11, 21 and
    // 31, and the second cell's null handle still gives a 330. That cell ends at its 94, having no
    // contents.
    const std::vector<int> layout = {0,  5,  102, 330, 102, 330, 100, 90, 91, 92, 93, 40, 41, 330, 94, 10,
                                     20, 30, 11,  21,  31,  43,  44,  45, 46, 95, 10, 20, 30, 11,  21, 31,
                                     43, 44, 45,  46,  95,  93,  40,  41, 330, 94};
    for (const DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1032})
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(::testing::Message() << static_cast<int>(v) << (binary ? " binary" : " text"));
            using io::dxf::writer::DxfWriter;
            auto bytes = DxfWriter{doc, static_cast<std::uint8_t>(v), binary}.write_to_vec();
            ASSERT_TRUE(bytes) << bytes.error().to_string();
            const std::vector<wt::Pair> pairs = wt::read_pairs(*bytes);
            EXPECT_EQ(wt::check_dxf(pairs), std::vector<std::string>{});
            auto at = std::ranges::find(pairs, wt::Pair{0, "TABLEGEOMETRY"});
            ASSERT_NE(at, pairs.end());
            std::vector<int> codes;
            std::vector<std::int64_t> counts;
            // The test for p == at lets the object's own 0 group in; the next 0 group starts
            // another object and ends the walk.
            for (auto p = at; p != pairs.end() && (p == at || p->first != 0); ++p) {
                codes.push_back(p->first);
                // A count that does not parse becomes -1, which matches no expected count.
                if (p->first == 92 || p->first == 94) counts.push_back(parse_decimal_i64(p->second).value_or(-1));
            }
            EXPECT_EQ(codes, layout);
            // Two cells, then two contents in the first cell and none in the second.
            EXPECT_EQ(counts, (std::vector<std::int64_t>{2, 2, 0}));
            auto back = read_dxf(std::string(bytes->begin(), bytes->end()));
            ASSERT_TRUE(back) << back.error().to_string();
            const ObjectType* read = back->document.get_object(g.handle);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(*read, ObjectType(g));
            auto again = DxfWriter{back->document, static_cast<std::uint8_t>(v), binary}.write_to_vec();
            ASSERT_TRUE(again) << again.error().to_string();
            // This compares the whole file, so a change anywhere in the drawing made by reading it
            // fails here, not just one in the table geometry.
            EXPECT_EQ(*again, *bytes);
        }
}

}  // namespace
