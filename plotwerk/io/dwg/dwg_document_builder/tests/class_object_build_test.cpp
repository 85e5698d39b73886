// Class-backed and data objects in a built drawing: decoded, kept with
// their record for writing back, and given the DXF groups of their values
// (class-backed objects as class objects holding their value).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/io/dwg/class_object_walk.hpp"
#include "plotwerk/io/dwg/tests/document_builder_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace testing;

// Matches the code and the whole value text exactly, wherever the pair stands in the list, so it
// proves presence but neither order nor count. Tests that care about order compare the list
// itself.
bool has_group(const PreservedPairs& pairs, std::int32_t code, std::string_view value) {
    return std::find(pairs.begin(), pairs.end(), std::pair<std::int32_t, std::string>(code, value)) != pairs.end();
}

// Declares the classes (DXF name, class name) as numbers 500, 501, ...
std::function<void(CadDocument&)> classes_from_500(std::vector<std::pair<const char*, const char*>> names) {
    // The names move into the closure because the callback runs later, inside the build, when the
    // caller's list no longer exists.
    return [names = std::move(names)](CadDocument& doc) {
        // One call per entry, with the number counted up after each: four names get 500 to 503. An
        // entry's place in the list must therefore match the type code given to s.object, and
        // reordering the list would hand records to the wrong class.
        for (std::int16_t number = 500; const auto& [dxf, cls] : names) add_classes(doc, {{dxf, cls}}, number++);
    };
}

TEST(DwgClassObjects, DecodedWithTheirGroups) {
    ObjectsSection s(DxfVersion::AC1018);
    // The header names 0xC twice, as owner and in the reactor list. The second mention is what
    // puts a reactor block in front of the sun's own groups below.
    s.object(500, {0x40, 0xC, {}, {0xC}}, [](W& w) {
        DwgBitWriter& m = w.main();
        // The stream carries no field names, so these writes must keep the order in which the
        // decoder reads them. The values 7, 1.5, 43200000 and 50 are distinct so that each can be
        // found again under its own group code.
        m.write_bit_long(1), m.write_bit(true), m.write_cm_true_color(Color::index(7)), m.write_bit_double(1.5);
        m.write_bit(true), m.write_bit_long(2459000), m.write_bit_long(43200000), m.write_bit(false);
        m.write_bit_long(1), m.write_bit_short(256), m.write_byte(50);
    });
    // The main stream holds a flag and the count 2, while the two handles go to the separate
    // handle stream. The count has to agree with the handles written, since it comes out as group
    // 90 ahead of the two 330 groups.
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
    // Only the cut record at 0x43 counts as failed; the four complete ones, including the map
    // whose body is a single zero, must not add to it.
    EXPECT_EQ(b.outcome.failed, 1u);
    const ObjectType* cut = b.doc.get_object(Handle(0x43));
    // Accepts a missing object, one of another type, or an unsupported one without groups. The
    // tests run left to right, so no null pointer is followed.
    EXPECT_TRUE(!cut || !cut->get_if<UnsupportedObject>() || !cut->get_if<UnsupportedObject>()->pairs)
        << "a damaged record gets no groups";

    const ClassObject* sun = b.doc.get_object(Handle(0x40))->get_if<ClassObject>();
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ(sun->data.class_name, "SUN");
    EXPECT_TRUE(b.doc.raw_records.contains(0x40)) << "the record is kept for writing back";
    // Checked before get() is called, and get_if then yields null if the value held is not a sun.
    ASSERT_TRUE(sun->value.allocated());
    const auto* sun_value = std::get_if<objects::class_object::Sun>(&sun->value.get());
    ASSERT_NE(sun_value, nullptr);
    EXPECT_EQ(sun_value->time_ms, 43200000);
    EXPECT_EQ(sun_value->shadow_softness, 50);
    const PreservedPairs& p = sun->data.pairs;
    // Guards the indexing that follows. One reactor already gives three groups, the opening 102, a
    // 330 and the closing 102, before the first group of the sun itself.
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(p[0], (std::pair<std::int32_t, std::string>(102, "{ACAD_REACTORS")));
    EXPECT_EQ(p[1], (std::pair<std::int32_t, std::string>(330, "C")));
    EXPECT_TRUE(has_group(p, 100, "AcDbSun"));
    EXPECT_TRUE(has_group(p, 63, "7"));
    EXPECT_TRUE(has_group(p, 40, "1.5"));
    // 43200000 ms is 12 hours of 3600000 ms, so noon.
    EXPECT_TRUE(has_group(p, 92, "43200000")) << "milliseconds past midnight";
    EXPECT_TRUE(has_group(p, 280, "50"));

    const ClassObject* manager = b.doc.get_object(Handle(0x41))->get_if<ClassObject>();
    ASSERT_NE(manager, nullptr);
    // Compares the whole list, so order counts and nothing extra may appear. This header names no
    // reactors or dictionary, hence the list starts at the subclass marker. Handles are written as
    // bare hexadecimal: 0x50 becomes "50".
    EXPECT_EQ(manager->data.pairs, (PreservedPairs{{100, "AcDbSectionManager"}, {70, "0"}, {90, "2"}, {330, "50"}, {330, "51"}}));

    // Data objects carry the groups of their values and keep their record.
    const DataObject* buffer = b.doc.get_object(Handle(0x42))->get_if<DataObject>();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->kind, 6);
    // Neither the leading byte nor the count of 1 shows up as a group; only the handle does.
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
        // Two columns and one row are announced here, so each column should bring its kind, its
        // name and one cell.
        m.write_bit_short(1), m.write_bit_long(2), m.write_bit_long(1), m.write_variable_text("T");
        // The first column is complete: kind 1, name "a", cell 5. The second stops after kind 6
        // and its name, with no cell written.
        m.write_bit_long(1), m.write_variable_text("a"), m.write_bit_long(5);
        m.write_bit_long(6), m.write_variable_text("b");
    });
    // A line-style component of a type code no component has.
    s.object(501, {0x41, 0xC}, [](W& w) {
        DwgBitWriter& m = w.main();
        // The third value is the type code. This record and the next share class 501 and the same
        // leading layout, so 5 here against 3 there decides which of them decodes.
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
    // A record read only in part is not a failure, unlike the cut sun in the test above: the
    // object stays, and a diagnostic tells of it.
    EXPECT_EQ(b.outcome.failed, 0u);
    for (std::uint64_t h : {0x40, 0x41}) {
        SCOPED_TRACE(h);
        const UnsupportedObject* u = b.doc.get_object(Handle(h))->get_if<UnsupportedObject>();
        ASSERT_NE(u, nullptr);
        EXPECT_TRUE(u->raw_record) << "kept as read";
        EXPECT_FALSE(u->pairs);
        // Looks the note up by handle because both objects leave one and their order is not part
        // of the check.
        const auto note = std::find_if(b.outcome.diagnostics.begin(), b.outcome.diagnostics.end(),
                                       [&](const ReadDiagnostic& d) { return d.handle == h; });
        ASSERT_NE(note, b.outcome.diagnostics.end());
        EXPECT_EQ(note->code, "object-partly-read");
        // The handle is printed in uppercase hexadecimal without a prefix, so for 0x41 the text
        // must contain "41 was read only in part" after the type name.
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

// DUMMY, LONG_TRANSACTION and OBJECT_PTR read nothing after the common
// data; a VBA project is a class object from R2000 on and nothing before.
TEST(DwgClassObjects, FixedCodeObjects) {
    const std::vector<std::uint8_t> project = {0xD0, 0xCF, 0x11, 0xE0, 1, 2, 3};
    // Writes the length before the bytes, and holds project by reference, so it may be used only
    // while this test's vector lives. Both sections below use it.
    auto vba = [&](W& w) {
        w.main().write_bit_long(static_cast<std::int32_t>(project.size()));
        w.main().write_bytes(std::as_bytes(std::span(project)));
    };
    ObjectsSection s(DxfVersion::AC1018);
    // The last two header entries are the reactor list and the extension dictionary handle. Only
    // this record has them, so only its groups carry the two 102 blocks.
    s.object(75, {0x40, 0xC, {}, {0x9}, 0x22}, [](W&) {});
    s.object(76, {0x41, 0xC}, [](W&) {});
    s.object(142, {0x42, 0xC}, [](W&) {});
    s.object(81, {0x43, 0xC}, vba);
    // No classes are declared here: the codes 75, 76, 142 and 81 identify their types by
    // themselves.
    Built b = build(s);
    std::string diagnostics;
    for (const ReadDiagnostic& d : b.outcome.diagnostics) diagnostics += d.code + ": " + d.message + "\n";
    EXPECT_EQ(b.outcome.failed, 0u) << diagnostics;
    struct Case {
        std::uint64_t handle;
        std::uint8_t kind;
        const char* name;
        PreservedPairs groups;
    };
    // DUMMY has no subclass marker, so its list is the header's two blocks alone; the other two
    // have empty headers and show just their marker.
    for (const Case& k : {Case{0x40, 5, "DUMMY", {{102, "{ACAD_REACTORS"}, {330, "9"}, {102, "}"},
                                                  {102, "{ACAD_XDICTIONARY"}, {360, "22"}, {102, "}"}}},
                          Case{0x41, 9, "LONG_TRANSACTION", {{100, "AcDbLongTransaction"}}},
                          Case{0x42, 10, "OBJECT_PTR", {{100, "CAseDLPNTableRecord"}}}}) {
        SCOPED_TRACE(k.name);
        const ObjectType* o = b.doc.get_object(Handle(k.handle));
        ASSERT_NE(o, nullptr);
        const DataObject* d = o->get_if<DataObject>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->kind, k.kind);
        EXPECT_EQ(d->data.class_name, k.name);
        EXPECT_EQ(d->owner_handle, Handle(0xC));
        EXPECT_EQ(d->data.pairs, k.groups) << "groups, even when only the header's";
    }
    // Followed without a check because a failed assertion in the loop above would already have
    // left the test.
    const DataObject* dummy = b.doc.get_object(Handle(0x40))->get_if<DataObject>();
    EXPECT_EQ(dummy->reactors, std::vector<Handle>{Handle(0x9)});
    EXPECT_EQ(dummy->xdictionary_handle, std::optional<Handle>(Handle(0x22)));

    const ClassObject* project_object = b.doc.get_object(Handle(0x43))->get_if<ClassObject>();
    ASSERT_NE(project_object, nullptr);
    EXPECT_EQ(project_object->data.class_name, "VBA_PROJECT");
    EXPECT_TRUE(has_group(project_object->data.pairs, 100, "AcDbVbaProject"));
    EXPECT_TRUE(has_group(project_object->data.pairs, 90, "7"));
    // Each byte becomes two hexadecimal digits, so the trailing 1, 2, 3 read 010203.
    EXPECT_TRUE(has_group(project_object->data.pairs, 310, "D0CF11E0010203"));
    ASSERT_TRUE(project_object->value.allocated());
    const auto* value = std::get_if<objects::class_object::VbaProject>(&project_object->value.get());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->payload.encode(), project);
    for (const Notification& n : b.outcome.notifications.notifications())
        EXPECT_EQ(n.message.find("kept undecoded"), std::string::npos) << n.message;

    ObjectsSection r14(DxfVersion::AC1014);
    r14.object(81, {0x43, 0xC}, vba);
    EXPECT_EQ(build(r14).doc.get_object(Handle(0x43)), nullptr);
}

// A section view style leaves its summary in the drawing: the last one of
// the records read together.
TEST(DwgClassObjects, SectionViewStyleSummary) {
    namespace c = objects::class_object;
    auto style = [](double arrow_size, std::int32_t flags, std::uint64_t arrow) {
        c::SectionViewStyle v;
        v.arrow_symbol_size = arrow_size, v.arrow_symbol_extension_length = 1.5, v.identifier_height = 0.25;
        v.identifier_offset = 2, v.end_line_length = 3, v.end_line_overshoot = 4;
        v.identifier_position = 1, v.arrow_position = 2, v.flags = flags;
        v.arrow_end_symbol = Handle(arrow);
        return v;
    };
    // The flags differ bit by bit: 2 sets bit 1, and 0x28 is 8 + 32, bits 3 and 5. The first style
    // also has a null arrow handle, so anything left over from it would show in the summary.
    const c::SectionViewStyle first = style(0.5, 2, 0), second = style(0.75, 0x28, 0x30);
    ObjectsSection s(DxfVersion::AC1018);
    for (const auto& [h, v] : {std::pair{0x40u, first}, std::pair{0x41u, second}})
        s.object(500, {h, 0xC}, [v](W& w) {
            // The body is written by the class object walk from the values, so its bit layout is
            // not repeated here. The versions given must match those of the section.
            class_object_walk::Writing io{w, DwgVersion::AC18, DxfVersion::AC1018};
            ASSERT_TRUE(class_object_walk::walk_body(io, ClassObjectData(v)));
        });
    Built b = build(s, classes_from_500({{"ACDBSECTIONVIEWSTYLE", "AcDbSectionViewStyle"}}));
    EXPECT_EQ(b.outcome.failed, 0u);
    for (std::uint64_t h : {0x40, 0x41}) EXPECT_TRUE(b.doc.get_object(Handle(h))->get_if<ClassObject>());
    ASSERT_TRUE(b.doc.section_view_style);
    const SectionViewStyleSummary& m = *b.doc.section_view_style;
    // Equality alone would still hold if summary_of were wrong, so the lines after it check single
    // fields against the literal inputs.
    EXPECT_EQ(m, summary_of(second));
    EXPECT_EQ(m.a, 0.75);
    EXPECT_EQ(m.h2, Handle(0x30));
    EXPECT_FALSE(m.flag1);
    EXPECT_TRUE(m.flag3 && m.flag5);
    EXPECT_FALSE(m.handles_null);
}

}  // namespace
}  // namespace plotwerk::io::dwg
