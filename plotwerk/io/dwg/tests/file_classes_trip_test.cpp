// A drawing's classes as its file gives them: a DXF's CLASS records keep
// their proxy flags, application name and class name, over the default
// classes a drawing starts with, through DXF again and, for those its
// records use, through DWG; a real DWG keeps every class's values through
// DXF and back. The DWG of a drawing that holds every class the library
// knows lists only those of its records and of the objects every drawing
// holds; one read from a DWG keeps that file's list.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <variant>

#include "plotwerk/entities/extended_fields.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer_prepare.hpp"
#include "plotwerk/io/dwg/tests/corpus_sections.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dwg/tests/written_proxies.hpp"
#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"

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
    const CadDocument dwg = testing::via_dwg(read);
    const CadDocument through_dwg = testing::via_dxf(dwg);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fields_of(read, c.name), c.expected);
        EXPECT_EQ(fields_of(again, c.name), c.expected);
        // The DWG lists the class when a record of it is written, or when
        // it is one of the objects every drawing holds.
        const bool used = std::ranges::any_of(read.objects, [&](const auto& entry) {
            return entry.second.dxf_name() == c.name;
        });
        EXPECT_EQ(dwg.classes.contains(c.name), used || c.name == std::string_view("LAYOUT") ||
                                                    c.name == std::string_view("SCALE"));
        if (!dwg.classes.contains(c.name)) continue;
        Fields no_zombie = c.expected;
        std::get<4>(no_zombie) = false;
        EXPECT_EQ(fields_of(through_dwg, c.name, false), no_zombie);
    }
    EXPECT_FALSE(dwg.classes.contains("MYTHING"));
    EXPECT_FALSE(dwg.classes.contains("GROUP"));
}

// A drawing read from a DXF holds every class the library knows; its DWG
// lists those its written records use, the one a proxy stands for, and
// those of the objects every drawing holds, each under the number its
// records carry, so that a DXF of it declares as many. Every record reads
// back, a class-backed one under its class; and a drawing read from that
// DWG keeps its list through DWG again.
TEST(FileClasses, ADwgListsTheClassesItsRecordsUse) {
    using testing::kEof;
    using testing::kHeader;
    using testing::section;
    // A proxy standing for the class that the drawing numbers 700.
    const std::string proxy = dxf({{0, "ACAD_PROXY_ENTITY"}, {5, "3A0"}, {100, "AcDbEntity"}, {8, "0"},
                                   {100, "AcDbProxyEntity"}, {90, "498"}, {91, "700"}, {95, "196635"}, {70, "1"},
                                   {92, "4"}, {310, "10203040"}, {93, "21"}, {310, "DEADB8"}, {94, "0"}});
    CadDocument read = testing::read_dxf_text(kHeader + section("ENTITIES", proxy) + kEof);
    ASSERT_EQ(read.source_version, 255);
    ASSERT_GT(read.classes.size(), 250u);
    std::string stood_for;
    for (const DxfClass& c : read.classes)
        if (c.class_number == 700) stood_for = c.dxf_name;
    ASSERT_FALSE(stood_for.empty());
    ASSERT_TRUE(read.add_entity(Wipeout::polygonal({{0, 0}, {4, 0}, {4, 3}}, 0)));
    Mesh mesh = Mesh::make();
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.faces.push_back({{0, 1, 2}});
    ASSERT_TRUE(read.add_entity(mesh));

    const CadDocument dwg = testing::via_dwg(read);
    std::set<std::string> listed;
    for (const DxfClass& c : dwg.classes) listed.insert(c.dxf_name);
    // What the records use: the entities' classes, the proxy's, and the
    // objects' (the new drawing's styles, materials, dictionaries ...).
    std::set<std::string> used = {"ACDBDICTIONARYWDFLT", "DICTIONARYVAR", "LAYOUT", "ACDBPLACEHOLDER",
                                  "PLOTSETTINGS",        "SCALE",         stood_for};
    for (const SharedEntity& e : dwg.entities)
        if (const auto name = dwg_writer::entity_class_name(*e); name && read.classes.contains(*name)) used.insert(*name);
    for (const auto& [h, o] : dwg.objects)
        for (const std::string& name : dwg_writer::object_class_names(o))
            if (const DxfClass* c = read.classes.get_by_name(name)) used.insert(c->dxf_name);
    std::erase_if(used, [&](const std::string& n) { return !read.classes.contains(n); });
    EXPECT_EQ(listed, used);
    EXPECT_TRUE(listed.contains("WIPEOUT") && listed.contains("MESH")) << ::testing::PrintToString(listed);
    EXPECT_LT(listed.size(), 40u);
    // Each under the number its records carry.
    for (const DxfClass& c : dwg.classes) EXPECT_EQ(c.class_number, read.classes.get_by_name(c.dxf_name)->class_number);
    // Every record reads back: the class-backed entities, and the proxy
    // with the class it stands for.
    std::map<std::string, int> kinds;
    for (const SharedEntity& e : dwg.entities) {
        const ExtendedEntity* x = e->get_if<ExtendedEntity>();
        ++kinds[std::string(x ? x->class_name() : e->entity_type())];
        if (x && x->class_name() == "ACAD_PROXY_ENTITY") {
            const ExtendedFields fields = extended_fields_from_pairs(*x);
            const auto* p = std::get_if<ProxyEntityData>(&fields);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->class_id, 700u);
        }
    }
    EXPECT_EQ(kinds["WIPEOUT"], 1);
    EXPECT_EQ(kinds["MESH"], 1);
    EXPECT_EQ(kinds["ACAD_PROXY_ENTITY"], 1);
    EXPECT_EQ(dwg.objects.size(), read.objects.size());
    // A DXF of the DWG declares as many classes.
    const auto text = dxf::writer::DxfWriter{dwg}.write_to_vec();
    ASSERT_TRUE(text);
    const std::string written(reinterpret_cast<const char*>(text->data()), text->size());
    std::size_t records = 0;
    for (std::size_t at = written.find("\nCLASS\r\n"); at != std::string::npos;
         at = written.find("\nCLASS\r\n", at + 1))
        ++records;
    EXPECT_EQ(records, dwg.classes.size());
    // Read from a DWG, the drawing keeps the file's list.
    const CadDocument again = testing::via_dwg(dwg);
    std::vector<std::pair<std::string, std::int16_t>> first, second;
    for (const DxfClass& c : dwg.classes) first.emplace_back(c.dxf_name, c.class_number);
    for (const DxfClass& c : again.classes) second.emplace_back(c.dxf_name, c.class_number);
    EXPECT_EQ(second, first);
}

// Three proxy entities of the file's own classes, ZZPROXY0 to ZZPROXY2,
// which its CLASSES place 500 to 502 (the places of the first default
// classes of a drawing, which numbers the file's after its own): each keeps
// its class through DWG and through DXF, read from text and binary.
TEST(FileClasses, ProxyEntitiesKeepTheClassTheirPlaceNames) {
    using dxf::reader::fixtures::Pairs;
    Pairs pairs = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1032"}, {0, "ENDSEC"},
                   {0, "SECTION"}, {2, "CLASSES"}};
    for (int i = 0; i < 3; ++i)
        pairs.insert(pairs.end(), {{0, "CLASS"}, {1, "ZZPROXY" + std::to_string(i)}, {2, "ZzProxy"}, {3, "App"},
                                   {90, "0"}, {91, "0"}, {280, "0"}, {281, "1"}});
    pairs.insert(pairs.end(), {{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
    for (int i = 0; i < 3; ++i)
        pairs.insert(pairs.end(), {{0, "ACAD_PROXY_ENTITY"}, {5, std::to_string(0x3A0 + i)}, {100, "AcDbEntity"},
                                   {8, "0"}, {100, "AcDbProxyEntity"}, {90, "498"}, {91, std::to_string(500 + i)},
                                   {95, "196635"}, {70, "1"}, {92, "4"}, {310, "10203040"}, {93, "21"},
                                   {310, "DEADB8"}, {94, "0"}});
    pairs.insert(pairs.end(), {{0, "ENDSEC"}, {0, "EOF"}});
    // The classes of the proxies, in drawing order.
    auto classes_of = [](const CadDocument& d) {
        std::vector<std::string> out;
        for (const SharedEntity& e : d.entities) {
            const ExtendedEntity* x = e->get_if<ExtendedEntity>();
            if (!x || x->data.variant != ExtendedEntityData::Variant::ProxyEntity) continue;
            const ExtendedFields fields = extended_fields_from_pairs(*x);
            const auto* p = std::get_if<ProxyEntityData>(&fields);
            const DxfClass* c = p ? d.classes.get_by_number(static_cast<std::int16_t>(p->class_id)) : nullptr;
            out.push_back(c ? c->dxf_name : "none");
        }
        return out;
    };
    const std::vector<std::string> expected = {"ZZPROXY0", "ZZPROXY1", "ZZPROXY2"};
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        const CadDocument read = testing::read_dxf_text(binary ? dxf::reader::fixtures::binary_dxf(pairs)
                                                               : dxf::reader::fixtures::text_dxf(pairs));
        EXPECT_EQ(classes_of(read), expected);
        EXPECT_EQ(classes_of(testing::via_dwg(read)), expected);
        EXPECT_EQ(classes_of(testing::via_dxf(read)), expected);
    }
}

// Proxies of a file that holds the classes ZZPROXY0 and ZZPROXY1: those
// whose 91 places one name it in the DXF, read from DXF and through DWG;
// those whose 91 places none (40000, 499, and 505, past the file's two
// places though the drawing numbers a class of its own so), or that have no
// groups to give one, name none: their 91 is 499, below the first place,
// and each is kept to be said, the number the drawing holds with it.
TEST(FileClasses, ProxiesNameTheirClassOrNoneAndSayIt) {
    using testing::kEof;
    using testing::kHeader;
    using testing::section;
    std::string classes;
    for (const char* name : {"ZZPROXY0", "ZZPROXY1"})
        classes += dxf({{0, "CLASS"}, {1, name}, {2, "ZzProxy"}, {3, "App"}, {90, "0"}, {91, "0"}, {280, "0"},
                        {281, "0"}});
    const auto entity = [](const char* handle, const char* place) {
        return dxf({{0, "ACAD_PROXY_ENTITY"}, {5, handle}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbProxyEntity"},
                    {90, "498"}, {91, place}, {95, "196635"}, {70, "1"}, {93, "21"}, {310, "DEADB8"}, {94, "0"}});
    };
    const auto object = [](const char* handle, const char* place) {
        return dxf({{0, "ACAD_PROXY_OBJECT"}, {5, handle}, {330, "0"}, {100, "AcDbProxyObject"}, {90, "499"},
                    {91, place}, {95, "196635"}, {70, "1"}, {93, "21"}, {310, "DEADB8"}, {94, "0"}});
    };
    const CadDocument read = testing::read_dxf_text(
        kHeader + section("CLASSES", classes) +
        section("ENTITIES", entity("3A0", "501") + entity("3A1", "40000") + entity("3A2", "499")) +
        section("OBJECTS", object("3B0", "500") + object("3B1", "40000") + object("3B2", "505")) + kEof);
    const testing::Proxies entities = testing::written_proxies(read, "ACAD_PROXY_ENTITY");
    EXPECT_EQ(entities.named, (std::vector<std::string>{"ZZPROXY1", "none 499", "none 499"}));
    EXPECT_EQ(entities.unplaced, (std::vector<std::string>{"3A1 40000", "3A2 499"}));
    const testing::Proxies objects = testing::written_proxies(read, "ACAD_PROXY_OBJECT");
    EXPECT_EQ(objects.named, (std::vector<std::string>{"ZZPROXY0", "none 499", "none 499"}));
    EXPECT_EQ(objects.unplaced, (std::vector<std::string>{"3B1 40000", "3B2 499"}));
    // Through DWG, which gives each class of the drawing a number of its
    // own and lists those of its records, a proxy's among them; below
    // AC1027 too, where the list is cut to the classes used.
    for (const DxfVersion v : {DxfVersion::AC1032, DxfVersion::AC1018}) {
        SCOPED_TRACE(static_cast<int>(v));
        CadDocument at = read;
        at.version = v;
        const CadDocument dwg = testing::via_dwg(at);
        EXPECT_EQ(testing::written_proxies(dwg, "ACAD_PROXY_ENTITY").named, entities.named);
        EXPECT_EQ(testing::written_proxies(dwg, "ACAD_PROXY_OBJECT").named, objects.named);
    }

    // A proxy entity without groups of its own names no class.
    CadDocument bare = CadDocument::make();
    ExtendedEntity proxy;
    proxy.data.variant = ExtendedEntityData::Variant::ProxyEntity;
    const Handle h = bare.add_entity(proxy).value();
    const testing::Proxies written = testing::written_proxies(bare, "ACAD_PROXY_ENTITY");
    EXPECT_EQ(written.named, (std::vector<std::string>{"none 499"}));
    EXPECT_EQ(written.unplaced, (std::vector<std::string>{fmt::format("{:X} none", h.value)}));
}

// Every class of the desk drawing keeps its proxy flags, class name and
// application name through DWG -> DXF -> DWG -> DXF, and its number through
// DWG -> DWG (where the objects of a class the file does not list bring it:
// LAYOUT).
TEST(FileClasses, CorpusDrawingKeepsItsClassesThroughDxfAndBack) {
    const auto file = corpus_test::corpus_file("desk-ac1021.dwg");
    if (!file) GTEST_SKIP() << "corpus not present";
    auto doc = dwg_reader::DwgReader::from_bytes(*file, dwg_reader::DwgReadOptions{}).read();
    ASSERT_TRUE(doc) << doc.error().to_string();
    ASSERT_GT(doc->classes.size(), 5u);

    const CadDocument dwg = testing::via_dwg(*doc);
    for (const DxfClass& c : doc->classes) {
        const DxfClass* kept = dwg.classes.get_by_name(c.dxf_name);
        ASSERT_NE(kept, nullptr) << c.dxf_name;
        EXPECT_EQ(kept->class_number, c.class_number) << c.dxf_name;
    }
    EXPECT_EQ(dwg.classes.size(), doc->classes.size() + (doc->classes.contains("LAYOUT") ? 0 : 1));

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
