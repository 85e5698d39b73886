// The handles of the records an entity is written with besides its own (a
// 3D polyline's vertices, an insert's attributes), as a DXF file without a
// handle seed gives them: they are in use, so nothing the reader makes
// afterwards (default line types, layers for undeclared names, block
// records) takes one. The records come through DWG and back, and no
// written handle, DXF or DWG, names two records.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::dxf;

const std::string kHeader =
    dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1032"}, {0, "ENDSEC"}});
const std::string kEof = dxf({{0, "EOF"}});

// A layer table whose handles are those a new drawing gives its default
// entries, which then take new ones.
std::string layer_table() {
    std::string out = dxf({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {70, "4"}});
    const std::pair<std::string_view, std::string_view> layers[] = {
        {"10", "0"}, {"11", "PIPES"}, {"12", "RUN-A"}, {"13", "RUN-B"}};
    for (const auto& [handle, name] : layers)
        out += dxf({{0, "LAYER"}, {5, handle}, {2, name}, {70, "0"}, {62, "7"}, {6, "Continuous"}});
    return out + dxf({{0, "ENDTAB"}, {0, "ENDSEC"}});
}

std::string polyline_3d() {
    return dxf({{0, "SECTION"}, {2, "ENTITIES"}, {0, "POLYLINE"}, {5, "210"}, {8, "PIPES"}, {66, "1"},
                {10, "0"}, {20, "0"}, {30, "0"}, {70, "8"}, {0, "VERTEX"}, {5, "211"}, {8, "RUN-A"},
                {10, "1"}, {20, "2"}, {30, "3"}, {70, "32"}, {0, "VERTEX"}, {5, "212"}, {8, "RUN-B"},
                {10, "4"}, {20, "5"}, {30, "6"}, {70, "32"}, {0, "SEQEND"}, {8, "PIPES"}, {0, "ENDSEC"}});
}

// A block with an attribute definition, its records without handles, and
// an insert of it whose attribute has one.
std::string insert_with_attribute() {
    return dxf({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"}, {2, "TAG"}, {70, "2"}, {10, "0"},
                {20, "0"}, {30, "0"}, {3, "TAG"}, {0, "ATTDEF"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
                {40, "1"}, {1, ""}, {3, "P"}, {2, "T"}, {70, "0"}, {0, "ENDBLK"}, {8, "0"}, {0, "ENDSEC"},
                {0, "SECTION"}, {2, "ENTITIES"}, {0, "INSERT"}, {5, "210"}, {8, "0"}, {66, "1"}, {2, "TAG"},
                {10, "0"}, {20, "0"}, {30, "0"}, {0, "ATTRIB"}, {5, "211"}, {8, "0"}, {10, "0"}, {20, "0"},
                {30, "0"}, {40, "1"}, {1, "VALUE"}, {2, "T"}, {70, "0"}, {0, "SEQEND"}, {5, "212"}, {8, "0"},
                {0, "ENDSEC"}});
}

// Each sub-record as (handle, layer or value), in the drawing's order.
std::vector<std::pair<Handle, std::string>> sub_records(const CadDocument& doc) {
    std::vector<std::pair<Handle, std::string>> out;
    for (const SharedEntity& e : doc.entities) {
        if (const Polyline3D* p = e->get_if<Polyline3D>())
            for (const Vertex3DPolyline& v : p->vertices) out.emplace_back(v.handle, v.layer);
        if (const Insert* i = e->get_if<Insert>())
            for (const AttributeEntity& a : i->attributes) out.emplace_back(a.common.handle, a.value);
    }
    return out;
}

// Every handle the drawing is written with, in a DXF file (each record's
// own) and in a DWG objects section, names one record.
void expect_each_handle_written_once(const CadDocument& doc) {
    const auto text = io::dxf::writer::DxfWriter{doc}.write_to_vec();
    ASSERT_TRUE(text) << text.error().to_string();
    namespace checker = io::dxf::writer::testing;
    EXPECT_EQ(checker::check_dxf(checker::read_pairs(*text)), std::vector<std::string>{});
    const ObjectsSectionOutput out = testing::objects_section(doc);
    EXPECT_EQ(out.repeated_handles, std::vector<Handle>{});
    std::vector<std::uint64_t> handles;
    for (const auto& [h, offset] : out.handle_offsets) handles.push_back(h);
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end());
}

TEST(SubRecordHandles, KeptThroughDwgAndNeverGivenTwice) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<Handle, std::string>> records;
    };
    const std::vector<std::pair<Handle, std::string>> vertices = {{Handle(0x211), "RUN-A"},
                                                                   {Handle(0x212), "RUN-B"}};
    const Case cases[] = {
        // The default line types would take the vertices' handles.
        {"3D polyline, layer table", kHeader + layer_table() + polyline_3d() + kEof, vertices},
        // The layers made for the undeclared names would.
        {"3D polyline, no tables", kHeader + polyline_3d() + kEof, vertices},
        // The block's own records would.
        {"insert with attribute", kHeader + insert_with_attribute() + kEof, {{Handle(0x211), "VALUE"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CadDocument read = testing::read_dxf_text(c.text);
        EXPECT_EQ(sub_records(read), c.records);
        expect_each_handle_written_once(read);
        const CadDocument dwg = testing::via_dwg(read);
        EXPECT_EQ(sub_records(dwg), c.records);
        expect_each_handle_written_once(dwg);
        EXPECT_EQ(sub_records(testing::via_dxf(dwg)), c.records);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
