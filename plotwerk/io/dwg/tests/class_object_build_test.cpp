// Class-backed and data objects in a built drawing: decoded, kept with
// their record for writing back, and given the DXF groups of their values.

#include <gtest/gtest.h>

#include <algorithm>

#include "plotwerk/io/dwg/tests/document_builder_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace testing;

// The code and the text must both match exactly, so a number is looked up in the form it was
// stored in: "1.5" is found, "1.50" would not be. Position and repeats are not checked.
bool has_group(const PreservedPairs& pairs, std::int32_t code, std::string_view value) {
    return std::find(pairs.begin(), pairs.end(), std::pair<std::int32_t, std::string>(code, value)) != pairs.end();
}

TEST(DwgClassObjects, DecodedWithTheirGroups) {
    ObjectsSection s(DxfVersion::AC1018);
    // The braces give the handle 0x40, the owner 0xC and, last, one reactor, which comes back
    // below as the group 330 "C" after "{ACAD_REACTORS".
    s.object(500, {0x40, 0xC, {}, {0xC}}, [](W& w) {
        DwgBitWriter& m = w.main();
        // The bit stream carries no field names, so the order and the type of these writes are the
        // record's layout; one swapped or missing write shifts every field after it.
        m.write_bit_long(1), m.write_bit(true), m.write_cm_true_color(Color::index(7)), m.write_bit_double(1.5);
        m.write_bit(true), m.write_bit_long(2459000), m.write_bit_long(43200000), m.write_bit(false);
        m.write_bit_long(1), m.write_bit_short(256), m.write_byte(50);
    });
    s.object(501, {0x41, 0xC}, [](W& w) {
        w.main().write_bit(false);
        // The count goes into the main stream and the handles into their own; it has to equal the
        // number of handles written next, here 2 for 0x50 and 0x51.
        w.main().write_bit_short(2);
        w.handles().write_handle(4, 0x50);
        w.handles().write_handle(4, 0x51);
    });
    s.object(502, {0x42, 0xC}, [](W& w) {
        w.main().write_byte(0);
        w.main().write_bit_long(1);
        w.handles().write_handle(4, 0x52);
    });
    s.object(503, {0x44, 0xC}, [](W& w) { w.main().write_bit_long(0); });
    // A sun cut short: reported, the rest builds.
    s.object(500, {0x43, 0xC}, [](W& w) { w.main().write_bit_long(1); });
    auto classes = [](CadDocument& doc) {
        const std::pair<const char*, const char*> names[] = {{"SUN", "AcDbSun"},
                                                             {"SECTION_MANAGER", "AcDbSectionManager"},
                                                             {"IDBUFFER", "AcDbIdBuffer"},
                                                             {"CELLSTYLEMAP", "AcDbCellStyleMap"}};
        // Numbers run from 500 in the order of the names, SUN 500 to CELLSTYLEMAP 503, and must
        // agree with the type numbers given to the objects above.
        std::int16_t number = 500;
        for (const auto& [dxf, cls] : names) {
            DxfClass c = DxfClass::make(dxf, cls);
            c.class_number = number++;
            doc.classes.add_or_update(c);
        }
    };
    Built b = build(s, classes);
    EXPECT_EQ(b.outcome.failed, 1u);
    const ObjectType* cut = b.doc.get_object(Handle(0x43));
    // Passes when the object is absent, is of another type or has no groups; the order of the
    // tests keeps a null pointer from being followed.
    EXPECT_TRUE(!cut || !cut->get_if<UnsupportedObject>() || !cut->get_if<UnsupportedObject>()->pairs)
        << "a damaged record gets no groups";

    const UnsupportedObject* sun = b.doc.get_object(Handle(0x40))->get_if<UnsupportedObject>();
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->type_name, "SUN");
    EXPECT_TRUE(sun->raw_record) << "the record is kept for writing back";
    ASSERT_TRUE(sun->pairs);
    const PreservedPairs& p = *sun->pairs;
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(p[0], (std::pair<std::int32_t, std::string>(102, "{ACAD_REACTORS")));
    EXPECT_EQ(p[1], (std::pair<std::int32_t, std::string>(330, "C")));
    EXPECT_TRUE(has_group(p, 100, "AcDbSun"));
    EXPECT_TRUE(has_group(p, 63, "7"));
    EXPECT_TRUE(has_group(p, 40, "1.5"));
    // The record holds milliseconds: 43200000 / 1000 = 43200, which is noon.
    EXPECT_TRUE(has_group(p, 92, "43200")) << "seconds past midnight";
    EXPECT_TRUE(has_group(p, 280, "50"));

    const UnsupportedObject* manager = b.doc.get_object(Handle(0x41))->get_if<UnsupportedObject>();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->pairs);
    // The whole list is compared, so an extra group fails too; no reactor was given, hence no
    // group 102. Handles are hexadecimal text.
    EXPECT_EQ(*manager->pairs, (PreservedPairs{{100, "AcDbSectionManager"}, {70, "0"}, {90, "2"}, {330, "50"}, {330, "51"}}));

    const UnsupportedObject* buffer = b.doc.get_object(Handle(0x42))->get_if<UnsupportedObject>();
    ASSERT_NE(buffer, nullptr);
    // An unset list compares unequal to a filled one, so this needs no check of its own
    // beforehand.
    EXPECT_EQ(buffer->pairs, (PreservedPairs{{100, "AcDbIdBuffer"}, {330, "52"}}));
    // A cell-style map keeps only its record.
    const UnsupportedObject* map = b.doc.get_object(Handle(0x44))->get_if<UnsupportedObject>();
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->pairs);
    EXPECT_TRUE(map->raw_record);
}

}  // namespace
}  // namespace plotwerk::io::dwg
