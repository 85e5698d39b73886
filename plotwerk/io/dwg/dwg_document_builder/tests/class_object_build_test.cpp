// Class-backed and data objects in a built drawing: decoded, kept with
// their record for writing back, and given the DXF groups of their values
// (class-backed objects as class objects holding their value).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/io/dwg/tests/document_builder_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace testing;

bool has_group(const PreservedPairs& pairs, std::int32_t code, std::string_view value) {
    return std::find(pairs.begin(), pairs.end(), std::pair<std::int32_t, std::string>(code, value)) != pairs.end();
}

// Declares the classes (DXF name, class name) as numbers 500, 501, ...
std::function<void(CadDocument&)> classes_from_500(std::vector<std::pair<const char*, const char*>> names) {
    return [names = std::move(names)](CadDocument& doc) {
        for (std::int16_t number = 500; const auto& [dxf, cls] : names) add_classes(doc, {{dxf, cls}}, number++);
    };
}

TEST(DwgClassObjects, DecodedWithTheirGroups) {
    ObjectsSection s(DxfVersion::AC1018);
    s.object(500, {0x40, 0xC, {}, {0xC}}, [](W& w) {
        DwgBitWriter& m = w.main();
        m.write_bit_long(1), m.write_bit(true), m.write_cm_true_color(Color::index(7)), m.write_bit_double(1.5);
        m.write_bit(true), m.write_bit_long(2459000), m.write_bit_long(43200000), m.write_bit(false);
        m.write_bit_long(1), m.write_bit_short(256), m.write_byte(50);
    });
    s.object(501, {0x41, 0xC}, [](W& w) {
        w.main().write_bit(false);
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
    Built b = build(s, classes_from_500({{"SUN", "AcDbSun"},
                                         {"SECTION_MANAGER", "AcDbSectionManager"},
                                         {"IDBUFFER", "AcDbIdBuffer"},
                                         {"CELLSTYLEMAP", "AcDbCellStyleMap"}}));
    EXPECT_EQ(b.outcome.failed, 1u);
    const ObjectType* cut = b.doc.get_object(Handle(0x43));
    EXPECT_TRUE(!cut || !cut->get_if<UnsupportedObject>() || !cut->get_if<UnsupportedObject>()->pairs)
        << "a damaged record gets no groups";

    const ClassObject* sun = b.doc.get_object(Handle(0x40))->get_if<ClassObject>();
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->data.class_name, "SUN");
    EXPECT_TRUE(b.doc.raw_records.contains(0x40)) << "the record is kept for writing back";
    ASSERT_TRUE(sun->value.allocated());
    const auto* sun_value = std::get_if<objects::class_object::Sun>(&sun->value.get());
    ASSERT_NE(sun_value, nullptr);
    EXPECT_EQ(sun_value->time_ms, 43200000);
    EXPECT_EQ(sun_value->shadow_softness, 50);
    const PreservedPairs& p = sun->data.pairs;
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(p[0], (std::pair<std::int32_t, std::string>(102, "{ACAD_REACTORS")));
    EXPECT_EQ(p[1], (std::pair<std::int32_t, std::string>(330, "C")));
    EXPECT_TRUE(has_group(p, 100, "AcDbSun"));
    EXPECT_TRUE(has_group(p, 63, "7"));
    EXPECT_TRUE(has_group(p, 40, "1.5"));
    EXPECT_TRUE(has_group(p, 92, "43200000")) << "milliseconds past midnight";
    EXPECT_TRUE(has_group(p, 280, "50"));

    const ClassObject* manager = b.doc.get_object(Handle(0x41))->get_if<ClassObject>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->data.pairs, (PreservedPairs{{100, "AcDbSectionManager"}, {70, "0"}, {90, "2"}, {330, "50"}, {330, "51"}}));

    // Data objects carry the groups of their values and keep their record.
    const DataObject* buffer = b.doc.get_object(Handle(0x42))->get_if<DataObject>();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->kind, 6);
    EXPECT_EQ(buffer->data.pairs, (PreservedPairs{{100, "AcDbIdBuffer"}, {330, "52"}}));
    const DataObject* map = b.doc.get_object(Handle(0x44))->get_if<DataObject>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->data.class_name, "CELLSTYLEMAP");
    ASSERT_FALSE(map->data.pairs.empty());
    EXPECT_EQ(map->data.pairs.front(), (std::pair<std::int32_t, std::string>(100, "AcDbCellStyleMap")));
    EXPECT_TRUE(b.doc.raw_records.contains(0x44));
}

TEST(DwgClassObjects, PartlyReadObjectsAreKeptAndNoted) {
    ObjectsSection s(DxfVersion::AC1018);
    // A data table whose second column has an unknown kind.
    s.object(500, {0x40, 0xC}, [](W& w) {
        DwgBitWriter& m = w.main();
        m.write_bit_short(1), m.write_bit_long(2), m.write_bit_long(1), m.write_variable_text("T");
        m.write_bit_long(1), m.write_variable_text("a"), m.write_bit_long(5);
        m.write_bit_long(6), m.write_variable_text("b");
    });
    // A line-style component of a type code no component has.
    s.object(501, {0x41, 0xC}, [](W& w) {
        DwgBitWriter& m = w.main();
        m.write_variable_text("X"), m.write_bit_long(0), m.write_bit_long(5);
        for (std::uint8_t i = 0; i < 16; ++i) m.write_byte(i);
    });
    // A stroke pattern that decodes.
    s.object(501, {0x42, 0xC}, [](W& w) {
        DwgBitWriter& m = w.main();
        m.write_variable_text("Dash"), m.write_bit_long(0), m.write_bit_long(3);
        for (std::uint8_t i = 0; i < 16; ++i) m.write_byte(i);
        m.write_bit_double(1), m.write_byte(0);
        m.write_bit(false), m.write_bit(false), m.write_bit_long(0), m.write_bit_double(0), m.write_bit_double(0);
        m.write_bit(true), m.write_bit(true), m.write_bit_long(0);
    });
    Built b = build(s, classes_from_500({{"DATATABLE", "AcDbDataTable"},
                                         {"LSSTROKEPATTERNCOMPONENT", "AcDbLSStrokePatternComponent"}}));
    EXPECT_EQ(b.outcome.failed, 0u);
    for (std::uint64_t h : {0x40, 0x41}) {
        SCOPED_TRACE(h);
        const UnsupportedObject* u = b.doc.get_object(Handle(h))->get_if<UnsupportedObject>();
        ASSERT_NE(u, nullptr);
        EXPECT_TRUE(u->raw_record) << "kept as read";
        EXPECT_FALSE(u->pairs);
        const auto note = std::find_if(b.outcome.diagnostics.begin(), b.outcome.diagnostics.end(),
                                       [&](const ReadDiagnostic& d) { return d.handle == h; });
        ASSERT_NE(note, b.outcome.diagnostics.end());
        EXPECT_EQ(note->code, "object-partly-read");
        EXPECT_NE(note->message.find(fmt::format("{} {:X} was read only in part", u->type_name, h)),
                  std::string::npos)
            << note->message;
    }
    const DgnLineStyleObject* pattern = b.doc.get_object(Handle(0x42))->get_if<DgnLineStyleObject>();
    ASSERT_NE(pattern, nullptr);
    EXPECT_TRUE(b.doc.raw_records.contains(0x42)) << "the record is kept for writing back";
    EXPECT_TRUE(has_group(pattern->data.pairs, 100, "AcDbLSStrokePatternComponent"));
    EXPECT_TRUE(has_group(pattern->data.pairs, 281, "3"));
    ASSERT_TRUE(pattern->value);
    const auto* component = std::get_if<objects::dgn_linestyle::DgnLsComponent>(&*pattern->value);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->name, "Dash");
    EXPECT_TRUE(std::holds_alternative<objects::dgn_linestyle::DgnLsStrokePattern>(component->data));
}

TEST(DwgClassObjects, FixedCodeObjectsWithoutABody) {
    ObjectsSection s(DxfVersion::AC1018);
    s.object(75, {0x40, 0xC}, [](W&) {});
    s.object(76, {0x41, 0xC}, [](W&) {});
    s.object(142, {0x42, 0xC}, [](W&) {});
    Built b = build(s);
    std::string diagnostics;
    for (const ReadDiagnostic& d : b.outcome.diagnostics) diagnostics += d.code + ": " + d.message + "\n";
    EXPECT_EQ(b.outcome.failed, 0u) << diagnostics;
    struct Case {
        std::uint64_t handle;
        const char* name;
        PreservedPairs groups;
    };
    for (const Case& k : {Case{0x40, "DUMMY", {}}, Case{0x41, "LONG_TRANSACTION", {{100, "AcDbLongTransaction"}}},
                          Case{0x42, "OBJECT_PTR", {{100, "CAseDLPNTableRecord"}}}}) {
        SCOPED_TRACE(k.name);
        const ObjectType* o = b.doc.get_object(Handle(k.handle));
        ASSERT_NE(o, nullptr);
        const UnsupportedObject* u = o->get_if<UnsupportedObject>();
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->type_name, k.name);
        EXPECT_TRUE(u->raw_record) << "kept for writing back";
        EXPECT_EQ(u->pairs, k.groups) << "groups, even when only the header's";
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
