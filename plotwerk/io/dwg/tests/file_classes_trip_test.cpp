// A drawing's classes as its file gives them: a DXF's CLASS records keep
// their proxy flags, application name and class name, over the default
// classes a drawing starts with, through DXF again and through DWG; a real
// DWG keeps every class's values through DXF and back.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/tests/corpus_sections.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::dxf;

// What a class record holds beside its name: 90, 2, 3, 281 and 280 (the
// DWG writer sets the last for a class no record uses).
using Fields = std::tuple<std::uint16_t, std::string, std::string, bool, bool>;

Fields fields_of(const CadDocument& doc, const char* name, bool with_zombie = true) {
    const DxfClass* c = doc.classes.get_by_name(name);
    EXPECT_NE(c, nullptr) << name;
    if (!c) return {};
    return {c->proxy_flags, c->object_class_name, c->application_name, c->is_an_entity,
            with_zombie && c->was_a_zombie};
}

TEST(FileClasses, KeepTheirFieldsThroughDxfAndDwg) {
    struct Case {
        const char* name;
        std::string text;  // the CLASS record's groups after its name
        Fields expected;
    };
    const Case cases[] = {
        // Default classes whose fields the file gives otherwise.
        {"MATERIAL", dxf({{2, "AcDbMaterial"}, {3, "ObjectDBX Classes"}, {90, "1153"}, {280, "0"}, {281, "0"}}),
         {1153, "AcDbMaterial", "ObjectDBX Classes", false, false}},
        {"TABLESTYLE", dxf({{2, "AcDbTableStyle"}, {3, "ObjectDBX Classes"}, {90, "4095"}, {280, "0"}, {281, "0"}}),
         {4095, "AcDbTableStyle", "ObjectDBX Classes", false, false}},
        {"SCALE", dxf({{2, "AcDbScale"}, {3, "ObjectDBX Classes"}, {90, "1153"}, {280, "0"}, {281, "0"}}),
         {1153, "AcDbScale", "ObjectDBX Classes", false, false}},
        {"LAYOUT", dxf({{2, "AcDbLayout"}, {3, "AutoCAD 2000"}, {90, "0"}, {280, "0"}, {281, "0"}}),
         {0, "AcDbLayout", "AutoCAD 2000", false, false}},
        // The file's class name, and a zombie flag, for a default class.
        {"GROUP", dxf({{2, "AcDbGroupOfTheFile"}, {3, "ObjectDBX Classes"}, {90, "1"}, {280, "1"}, {281, "0"}}),
         {1, "AcDbGroupOfTheFile", "ObjectDBX Classes", false, true}},
        // A class no drawing starts with.
        {"MYTHING", dxf({{2, "MyDbThing"}, {3, "My Application"}, {90, "3"}, {280, "0"}, {281, "1"}}),
         {3, "MyDbThing", "My Application", true, false}},
        // A default class of which the file gives the name alone keeps the
        // default's fields.
        {"MLEADERSTYLE", "", {4095, "AcDbMLeaderStyle", "ACDB_MLEADERSTYLE_CLASS", false, false}},
    };
    std::string text = dxf({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1027"}, {0, "ENDSEC"},
                            {0, "SECTION"}, {2, "CLASSES"}});
    for (const Case& c : cases) text += dxf({{0, "CLASS"}, {1, c.name}}) + c.text;
    text += dxf({{0, "ENDSEC"}, {0, "EOF"}});

    const CadDocument read = testing::read_dxf_text(text);
    const CadDocument again = testing::via_dxf(read);
    const CadDocument through_dwg = testing::via_dxf(testing::via_dwg(read));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fields_of(read, c.name), c.expected);
        EXPECT_EQ(fields_of(again, c.name), c.expected);
        Fields no_zombie = c.expected;
        std::get<4>(no_zombie) = false;
        EXPECT_EQ(fields_of(through_dwg, c.name, false), no_zombie);
    }
}

// Every class of the desk drawing keeps its proxy flags, class name and
// application name through DWG -> DXF -> DWG -> DXF.
TEST(FileClasses, CorpusDrawingKeepsItsClassesThroughDxfAndBack) {
    const auto file = corpus_test::corpus_file("desk-ac1021.dwg");
    if (!file) GTEST_SKIP() << "corpus not present";
    auto doc = dwg_reader::DwgReader::from_bytes(*file, dwg_reader::DwgReadOptions{}).read();
    ASSERT_TRUE(doc) << doc.error().to_string();
    ASSERT_GT(doc->classes.size(), 5u);

    const CadDocument back = testing::via_dxf(testing::via_dwg(testing::via_dxf(*doc)));
    using Kept = std::tuple<std::uint16_t, std::string, std::string>;
    for (const DxfClass& c : doc->classes) {
        SCOPED_TRACE(c.dxf_name);
        const DxfClass* b = back.classes.get_by_name(c.dxf_name);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Kept(b->proxy_flags, b->object_class_name, b->application_name),
                  Kept(c.proxy_flags, c.object_class_name, c.application_name));
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
