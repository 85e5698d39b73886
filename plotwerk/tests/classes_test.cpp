/*
 * Checks how a collection of DXF classes is filled, searched, numbered and cut down. Classes come
 * in from the default table, through add_or_update, which matches by name, or through add_as_read,
 * which matches by name and number together. Numbers start at 500 and follow list order for the
 * defaults, so the size of the collection, the position of a class and its number are tested
 * against one another. The tests build their own collections, so entries added in one do not reach
 * another.
 */
#include <gtest/gtest.h>

#include "plotwerk/classes.hpp"

namespace plotwerk {
namespace {

// Sets the number after make, so the class arrives as if a file had already numbered it; a class
// straight from make leaves the choice of a number to the collection.
DxfClass numbered(const char* name, std::int16_t number) {
    DxfClass c = DxfClass::make(name, "AcDbX");
    c.class_number = number;
    return c;
}

TEST(DxfClasses, DefaultTable) {
    const auto& d = default_classes();
    ASSERT_EQ(d.size(), 260u);
    EXPECT_EQ(d.front().dxf_name, "MESH");
    EXPECT_EQ(d.front().application_name, "AcDbSubDMesh|Description: ACAD subD mesh");
    EXPECT_EQ(d.back().dxf_name, "MLINESTYLE");
    std::size_t entities = 0;
    for (const auto& c : d) {
        if (c.is_an_entity) {
            ++entities;
            // The item class id has to agree with the entity flag: 498 for entities, 499 for the
            // rest. The name is streamed so that a failure points at one row out of 260.
            EXPECT_EQ(c.item_class_id, 498) << c.dxf_name;
        } else {
            EXPECT_EQ(c.item_class_id, 499) << c.dxf_name;
        }
    }
    EXPECT_EQ(entities, 51u);
    struct Row {
        const char* name;
        const char* app;
        std::uint16_t flags;
        std::uint32_t dwg, maint;
    };
    const Row rows[] = {
        {"ACAD_TABLE", "ObjectDBX Classes", 1025, 0, 0}, {"LIGHT", "SCENEOE", 1153, 0, 0},
        {"IMAGE", "ISM", 127, 0, 0},                      {"CSACDOCUMENTOPTIONS", "\"DERU003_CSAPP\"", 4095, 0, 0},
        {"ACDBASSOCNETWORK", "ObjectDBX Classes", 1025, 27, 45},
        {"ACDBASSOCGEOMDEPENDENCY", "ObjectDBX Classes", 1025, 27, 29},
        {"Format", "NanoSPDS", 0, 0, 0},                  {"ACDBPOINTCLOUDDEF_EX", "AcDbPointCloudObj", 1024, 0, 0},
        {"SPATIAL_FILTER", "ObjectDBX Classes", 1, 0, 0},
    };
    // The raw table is checked above; from here the same rows are checked after loading, when they
    // have numbers and can be found by name.
    DxfClassCollection all;
    all.update_defaults();
    for (const auto& r : rows) {
        const DxfClass* c = all.get_by_name(r.name);
        // ASSERT rather than EXPECT, because the lines below dereference the pointer.
        ASSERT_NE(c, nullptr) << r.name;
        EXPECT_EQ(c->application_name, r.app) << r.name;
        EXPECT_EQ(c->proxy_flags, r.flags) << r.name;
        EXPECT_EQ(c->dwg_version, r.dwg) << r.name;
        EXPECT_EQ(c->maintenance_version, r.maint) << r.name;
    }
    EXPECT_EQ(all.classes().front().class_number, 500);
    // Numbers run without gaps from 500, so 260 classes end at 500 + 260 - 1 = 759.
    EXPECT_EQ(all.classes().back().class_number, 759);
    EXPECT_NE(all.get_by_name("acad_table"), nullptr);
}

TEST(DxfClasses, UpdateKeepsExistingData) {
    DxfClassCollection c;
    c.update_defaults();
    DxfClass mesh = DxfClass::make("mesh", "Other");
    mesh.instance_count = 12;
    mesh.proxy_flags = 3;
    // The lower-case name matches MESH, so the size stays at 260. The instance count is taken from
    // the incoming class, while the object class name and the number stay those of the default
    // entry, and the proxy flags still read 4095 although 3 came in.
    c.add_or_update(mesh);
    ASSERT_EQ(c.size(), 260u);
    const DxfClass* m = c.get_by_name("MESH");
    EXPECT_EQ(m->instance_count, 12);
    EXPECT_EQ(m->proxy_flags, 4095);
    EXPECT_EQ(m->object_class_name, "AcDbSubDMesh");
    EXPECT_EQ(m->class_number, 500);
}

// A class without a number first tries 500 plus the count of classes held. If that number is
// taken, it gets one more than the largest number in use.
TEST(DxfClasses, Numbering) {
    struct Case {
        std::vector<std::int16_t> existing;
        std::int16_t want;
    };
    const Case cases[] = {
        {{500, 501, 503}, 504},  // 500 + 3 taken: one more than the largest
        {{500, 501, 502}, 503},
        {{500, 501, 600}, 503},  // 503 is free
        {{}, 500},
    };
    for (const auto& c : cases) {
        DxfClassCollection col;
        int i = 0;
        for (auto n : c.existing) {
            // Appended, not "C" + ...: g++ 12 warns falsely (-Wrestrict) on that.
            std::string name = "C";
            // Distinct names are needed here: add_or_update matches by name, so a repeated one
            // would update a class instead of adding another.
            name += std::to_string(i++);
            col.add_or_update(numbered(name.c_str(), n));
        }
        ASSERT_TRUE(col.add_or_update(DxfClass::make("NEW", "AcDbNew")));
        EXPECT_EQ(col.get_by_name("NEW")->class_number, c.want);
    }
    DxfClassCollection read;
    // A number that comes with the class is kept, even when it leaves a gap after 500.
    read.add_or_update(numbered("FROMFILE", 600));
    EXPECT_EQ(read.get_by_name("FROMFILE")->class_number, 600);
}

TEST(DxfClasses, SaturatedNumbersRefuseInsteadOfRepeating) {
    DxfClassCollection col;
    col.add_or_update(numbered("A", 502));
    // With two classes held the first try is 500 + 2 = 502, which A has. One more than the largest
    // does not fit in 16 bits either, so no number is left to give and the class is refused.
    col.add_or_update(numbered("TOP", INT16_MAX));
    EXPECT_FALSE(col.add_or_update(DxfClass::make("NEW", "AcDbNew")));
    EXPECT_EQ(col.size(), 2u);
    EXPECT_EQ(col.refused(), 1u);
    EXPECT_FALSE(col.contains("NEW"));
    // Past the names kept, the refused are only counted; a class read
    // with no number is refused alike.
    for (std::size_t i = 0; i < DxfClassCollection::kRefusedNamesKept + 3; ++i)
        EXPECT_FALSE(col.add_as_read(DxfClass::make("MORE" + std::to_string(i), "AcDbMore")));
    // NEW was refused first and the loop adds kRefusedNamesKept + 3 more, which makes the + 4.
    EXPECT_EQ(col.refused(), DxfClassCollection::kRefusedNamesKept + 4);
    ASSERT_EQ(col.first_refused().size(), DxfClassCollection::kRefusedNamesKept);
    EXPECT_EQ(col.first_refused().front(), "NEW");
    // The kept names are the earliest: NEW, then MORE0 to MORE14, 16 in all.
    EXPECT_EQ(col.first_refused().back(), "MORE14");
}

// A class found by its number, and where a DXF file's CLASSES, which list
// the classes in order, place one: by its name (ASCII case aside), else by
// its number; the first of either, also after the list is cut down.
TEST(DxfClasses, FoundByNumberAndPlacedByNameOrNumber) {
    DxfClassCollection col;
    col.add_as_read(numbered("FIRST", 520));
    col.add_as_read(numbered("THING", 510));
    col.add_as_read(numbered("thing", 530));  // the name again, under another number
    col.add_as_read(numbered("OTHER", 510));  // the number again
    ASSERT_EQ(col.size(), 4u);
    EXPECT_EQ(col.get_by_number(510)->dxf_name, "THING");
    EXPECT_EQ(col.get_by_number(530)->dxf_name, "thing");
    EXPECT_EQ(col.get_by_number(777), nullptr);
    const struct {
        const char* name;
        std::int32_t number;
        std::optional<std::int32_t> place;
    } cases[] = {
        {"thing", 999, 501}, {"", 510, 501},          {"", 530, 502},          {"NONE", 520, 500},
        {"", 70000, std::nullopt}, {"", 777, std::nullopt}, {"", 499, std::nullopt}, {"NONE", 0, std::nullopt},
    };
    // A place is 500 plus the index in the list, whatever number the class itself carries: THING
    // is second, so it gives 501 and not 510. Numbers are passed as 32 bits, so 70000 simply finds
    // nothing.
    for (const auto& c : cases) EXPECT_EQ(col.place_of(c.name, c.number), c.place) << c.name << " " << c.number;
    DxfClassCollection legacy;
    legacy.add_or_update(numbered("MLINESTYLE", 700));
    legacy.add_or_update(numbered("GROUP", 600));
    // Cutting down also puts the list in order and renumbers it from 500, so MLINESTYLE gets 500
    // and GROUP 501. Lookup by the old 700 must then fail, and the next new class gets 500 + 2 =
    // 502.
    legacy.retain_legacy_dwg_classes();
    EXPECT_EQ(legacy.get_by_number(700), nullptr);
    EXPECT_EQ(legacy.get_by_number(501)->dxf_name, "GROUP");
    ASSERT_TRUE(legacy.add_or_update(DxfClass::make("NEW", "AcDbNew")));
    EXPECT_EQ(legacy.get_by_name("NEW")->class_number, 502);
}

// A file's class list may give a name twice under two numbers: both are
// kept, the name finds the first; a class of a name and number held only
// updates that class.
TEST(DxfClasses, AsReadKeepsANameUnderEachNumber) {
    DxfClassCollection col;
    col.add_as_read(numbered("AEC_THING", 772));
    DxfClass again = numbered("aec_thing", 1174);
    again.instance_count = 3;
    col.add_as_read(again);
    DxfClass same = numbered("AEC_THING", 772);
    same.instance_count = 5;
    col.add_as_read(same);
    ASSERT_EQ(col.size(), 2u);
    EXPECT_EQ(col.classes()[0].class_number, 772);
    EXPECT_EQ(col.classes()[0].instance_count, 5);
    EXPECT_EQ(col.classes()[1].class_number, 1174);
    EXPECT_EQ(col.classes()[1].instance_count, 3);
    EXPECT_EQ(col.get_by_name("AEC_THING")->class_number, 772);
}

TEST(DxfClasses, RetainLegacy) {
    DxfClassCollection c;
    c.update_defaults();
    c.add_or_update(DxfClass::make("group", "AcDbGroup"));  // already present as GROUP
    c.retain_legacy_dwg_classes();
    // The second "group" added no entry, and the 38 classes left are renumbered without gaps, 500
    // to 537.
    ASSERT_EQ(c.size(), 38u);
    EXPECT_EQ(c.classes().front().dxf_name, "MESH");
    EXPECT_EQ(c.classes().front().class_number, 500);
    EXPECT_EQ(c.classes().back().class_number, 537);
    EXPECT_NE(c.get_by_name("mlinestyle"), nullptr);
    EXPECT_EQ(c.get_by_name("HELIX"), nullptr);
}

}  // namespace
}  // namespace plotwerk
