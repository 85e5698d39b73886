/*
 * Reads small ENTITIES sections from memory and checks the geometry, the common properties, the
 * notices and the counters that come out. The first two tests go through DxfReader from raw bytes
 * to a finished document. The last one calls try_read_common_entity_code directly, one pair at a
 * time on a shared EntityCommon, so that the effect of a single code, and of repeated or invalid
 * values, can be seen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/reader/entity_reader.hpp"
#include "plotwerk/io/dxf/reader/text_reader.hpp"
#include "support/byte_cursor.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf;
using namespace plotwerk::io::dxf::reader;

// Each pair takes two lines, the code and then its value; {8, "Walls"} becomes "8\nWalls\n".
// Nothing is added around the pairs, so a test has to supply SECTION, ENDSEC and EOF itself.
std::string pairs(std::initializer_list<std::pair<int, std::string>> list) {
    std::string out;
    for (const auto& [code, value] : list) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

TEST(EntityReader, EntitiesOnlyWithLineAndArc) {
    const std::string text = pairs({{0, "SECTION"}, {2, "ENTITIES"},
                                    {0, "LINE"}, {5, "2A"}, {8, "Walls"}, {62, "-3"}, {370, "25"},
                                    {10, "1"}, {20, "2"}, {11, "4"}, {21, "6"}, {31, "1"}, {39, "0.5"},
                                    {102, "{ACAD_REACTORS"}, {330, "1F"}, {102, "}"},
                                    {0, "ARC"}, {10, "5"}, {20, "5"}, {40, "2"}, {50, "90"}, {51, "180"},
                                    {420, "16711680"}, {440, "33554687"}, {210, "0"}, {220, "0"}, {230, "-1"},
                                    {0, "UNKNOWNTHING"}, {10, "9"},
                                    {0, "ENDSEC"}, {0, "EOF"}});
    auto bytes = support::as_bytes(text);
    auto reader = DxfReader::from_bytes(bytes);
    ASSERT_TRUE(reader.has_value());
    auto o = std::move(*reader).read_with_stats();
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const auto& doc = o->document;
    ASSERT_EQ(doc.entities.size(), 3u);
    const UnknownEntity* unknown = doc.entities[2]->get_if<UnknownEntity>();
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->dxf_name, "UNKNOWNTHING");
    // A record of unknown type is kept, not dropped, and holds its group as unparsed text.
    EXPECT_EQ(unknown->raw_pairs, (std::optional<std::vector<CodeTextPair>>{{CodeTextPair{10, "9"}}}));
    bool noticed = false;
    // The notice may stand anywhere among others, so the whole list is searched for the exact
    // message.
    for (const auto& n : doc.notifications.notifications())
        noticed |= n.message == "Entity not supported, read as UnknownEntity: UNKNOWNTHING";
    EXPECT_TRUE(noticed);
    const Line* line = doc.entities[0]->get_if<Line>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->common.handle, Handle(0x2A));
    EXPECT_EQ(std::string_view(line->common.layer), "Walls");
    // The sign of a colour number is not part of the colour: -3 gives index 3.
    EXPECT_EQ(line->common.color, Color::index(3));
    EXPECT_EQ(line->common.line_weight, LineWeight::value(25));
    EXPECT_EQ(line->start, (Vector3{1, 2, 0}));
    EXPECT_EQ(line->end, (Vector3{4, 6, 1}));
    EXPECT_EQ(line->thickness, 0.5);
    // The 330 counts as a reactor because it lies between the two 102 groups that open and close
    // the list.
    EXPECT_EQ(line->common.reactors(), std::vector<Handle>{Handle(0x1F)});
    const Arc* arc = doc.entities[1]->get_if<Arc>();
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->center, (Vector3{5, 5, 0}));
    EXPECT_EQ(arc->radius, 2.0);
    EXPECT_EQ(arc->start_angle, 90 * 0.017453292519943295);
    EXPECT_EQ(arc->end_angle, 180 * 0.017453292519943295);
    EXPECT_EQ(arc->normal, (Vector3{0, 0, -1}));
    EXPECT_EQ(arc->common.color, Color::rgb(255, 0, 0));
    // The number 33554687 is 0x020000FF. Its low byte is the opacity, and 255 is fully opaque, so
    // the transparency is 0.
    EXPECT_EQ(arc->common.transparency, Transparency::value(0));
    // Three records are counted, the unknown one included; SECTION, ENDSEC and EOF are not among
    // them.
    EXPECT_EQ(o->stats.reader_counts[kRecordsRead], 3u);
    EXPECT_EQ(o->stats.entity_count, 3u);
}

TEST(EntityReader, CircleAndPointAfterSeqend) {
    // A SEQEND with no polyline before it is skipped together with its own group 8, and the reader
    // must find the CIRCLE right after it.
    const std::string text = pairs({{0, "SECTION"}, {2, "ENTITIES"}, {0, "SEQEND"}, {8, "x"},
                                    {0, "CIRCLE"}, {10, "1"}, {20, "1"}, {30, "1"}, {40, "3"},
                                    {0, "POINT"}, {10, "2"}, {50, "45"}, {0, "ENDSEC"}, {0, "EOF"}});
    auto bytes = support::as_bytes(text);
    auto reader = DxfReader::from_bytes(bytes);
    ASSERT_TRUE(reader.has_value());
    auto doc = std::move(*reader).read();
    ASSERT_TRUE(doc.has_value()) << doc.error().to_string();
    ASSERT_EQ(doc->entities.size(), 2u);
    const Circle* circle = doc->entities[0]->get_if<Circle>();
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->center, (Vector3{1, 1, 1}));
    EXPECT_EQ(circle->radius, 3.0);
    const Point* point = doc->entities[1]->get_if<Point>();
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->location, Vector3{});  // y never came
    EXPECT_EQ(point->x_axis_angle, 45.0);
}

TEST(EntityReader, CommonCodeValues) {
    struct Case {
        int code;
        std::string value;
        Color color;
    };
    // Beyond the index range the sign matters: -300 becomes 255, but 300 becomes 7. The values 0
    // and 257 are not indexes and stand for by block and by entity.
    const Case colors[] = {{62, "1", Color::index(1)},     {62, "-300", Color::index(255)},
                           {62, "300", Color::index(7)},   {62, "0", Color::by_block()},
                           {62, "257", Color::by_entity()}};
    for (const auto& c : colors) {
        SCOPED_TRACE(c.value);
        EntityCommon common;
        auto bytes = support::as_bytes(std::string_view(""));
        XDataRecorder stream(std::make_unique<DxfTextReader>(std::make_unique<MemorySource>(bytes)));
        SectionReader section(stream, false);
        auto used = try_read_common_entity_code(section, DxfCodePair(c.code, c.value), common);
        ASSERT_TRUE(used.has_value() && *used);
        EXPECT_EQ(common.color, c.color);
    }
    EntityCommon common;
    auto bytes = support::as_bytes(std::string_view(""));
    XDataRecorder stream(std::make_unique<DxfTextReader>(std::make_unique<MemorySource>(bytes)));
    SectionReader section(stream, false);
    // False means that the code was not used and is left to the caller. That is no error, so the
    // result itself must still hold a value.
    for (int code : {100, 347, 390, 284, 410, 92, 310}) {
        auto used = try_read_common_entity_code(section, DxfCodePair(code, "1"), common);
        ASSERT_TRUE(used.has_value());
        EXPECT_FALSE(*used) << code;
    }
    (void)try_read_common_entity_code(section, DxfCodePair(5, " +1a "), common);
    // Spaces, a plus sign and lower case digits are all accepted in a handle.
    EXPECT_EQ(common.handle, Handle(0x1A));
    (void)try_read_common_entity_code(section, DxfCodePair(5, "1G"), common);
    // "1G" is not hexadecimal, and the handle read before it stays in place.
    EXPECT_EQ(common.handle, Handle(0x1A));
    (void)try_read_common_entity_code(section, DxfCodePair(67, "0"), common);
    // A 0 for code 67 leaves the optional empty instead of storing false.
    EXPECT_FALSE(common.paper_space.has_value());
    // Repeats of 348 are told apart only by their order. The third is the edge visual style, and a
    // fourth must not overwrite it. The count is kept between calls, so the same EntityCommon has
    // to be passed each time.
    for (const char* h : {"1", "2", "3", "4"}) (void)try_read_common_entity_code(section, DxfCodePair(348, h), common);
    EXPECT_EQ(common.rare_fields().edge_visual_style_handle, std::optional<Handle>(Handle(3)));
}

}  // namespace
