/*
 * Checks how xrecord names, attribute tags and material settings are filled in from dictionaries,
 * and how a dimension arrow slot is matched with the block records. The tests build small
 * documents in memory with fixed handles, call the functions under test and read the results back
 * through the same handles. The links are set by hand and differ by kind: an attribute is reached
 * through the owner of its dictionary, a material through the dictionary handle it holds itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotwerk/document.hpp"
#include "plotwerk/passes/dim_header.hpp"
#include "plotwerk/passes/xrecord_properties.hpp"

namespace plotwerk::passes {
namespace {

Handle H(std::uint64_t v) { return Handle(v); }

XRecord xrecord(std::vector<XRecordEntry> entries) {
    XRecord x;
    x.entries = std::move(entries);
    return x;
}

// Writes the handle into the object as well as using it as the key. The material step files what
// it finds under the dictionary's own handle field, so the two have to agree.
void put(CadDocument& doc, Handle h, ObjectType o) {
    o.set_handle(h);
    doc.objects.insert_or_assign(h, std::move(o));
}

Dictionary dictionary(Handle owner, std::vector<DictionaryEntry> entries) {
    Dictionary d;
    d.owner_handle = owner;
    d.entries = std::move(entries);
    return d;
}

TEST(XRecordNames, TheEntryThatSortsLastNamesTheXRecord) {
    CadDocument doc;
    put(doc, H(0x500), xrecord({}));
    put(doc, H(0x501), xrecord({}));
    // 0x500 is named twice with the greater name first, so a pass that let the last entry win
    // would give "A".
    put(doc, H(0x510), dictionary(H(0), {{"B", H(0x500)}, {"A", H(0x500)}, {"Other", H(0x501)}}));
    resolve_xrecord_names(doc);
    EXPECT_EQ(doc.get_object(H(0x500))->get_if<XRecord>()->name, "B");
    EXPECT_EQ(doc.get_object(H(0x501))->get_if<XRecord>()->name, "Other");
}

TEST(XRecordBackedProperties, AttributeTagsFromTheirExtensionDictionaries) {
    struct Case {
        const char* name;
        std::vector<XRecordEntry> entries;
        const char* tag;
    };
    // A group 1 entry ahead of group 2 ends the search, and a group 2 entry that holds a number is
    // passed over; in both cases the old tag stays.
    const Case cases[] = {
        {"group 2", {{70, std::int16_t{1}}, {2, std::string("ROOM")}}, "ROOM"},
        {"group 1 first", {{1, std::string("x")}, {2, std::string("ROOM")}}, "OLD"},
        {"no text", {{2, 5.0}}, "OLD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CadDocument doc;
        AttributeDefinition def = AttributeDefinition::make("OLD", "", "");
        def.common.handle = H(0x600);
        Insert insert;
        insert.common.handle = H(0x601);
        AttributeEntity a = AttributeEntity::make("OLD", "v");
        a.common.handle = H(0x602);
        insert.attributes.push_back(a);
        ASSERT_TRUE(doc.add_loaded_entity(def));
        ASSERT_TRUE(doc.add_loaded_entity(insert));
        // This copy must still read "OLD" after the pass, which shows that an entity held
        // elsewhere is cloned before its tag changes.
        const CadDocument caller = doc;
        put(doc, H(0x610), xrecord(c.entries));
        // The owner decides whose tag is meant: 0x600 is the definition, and 0x602 below is the
        // attribute inside the insert, not the insert 0x601. The two spellings of the key show
        // that case is ignored.
        put(doc, H(0x611), dictionary(H(0x600), {{"acad_mlatt", H(0x610)}}));
        put(doc, H(0x612), dictionary(H(0x602), {{"ACAD_MLATT", H(0x610)}}));
        resolve_xrecord_backed_properties(doc);
        EXPECT_EQ(doc.get_entity(H(0x600))->get_if<AttributeDefinition>()->tag, c.tag);
        EXPECT_EQ(doc.get_entity(H(0x601))->get_if<Insert>()->attributes[0].tag, c.tag);
        EXPECT_EQ(caller.get_entity(H(0x600))->get_if<AttributeDefinition>()->tag, "OLD");
    }
}

TEST(XRecordBackedProperties, MaterialsTakeAdvancedValuesAndCheckerTextures) {
    CadDocument doc;
    Material m;
    m.xdictionary_handle = H(0x700);
    put(doc, H(0x701), m);
    // A mode lands at its code less 270 and a scale at its code less 460. Codes 460 to 463 are
    // divided by 100, so 50.0 becomes 0.5 in place 0 and 25.0 becomes 0.25 in place 3, while 464
    // keeps its 7.0.
    put(doc, H(0x710), xrecord({{270, std::int16_t{2}}, {272, std::int16_t{3}}, {290, true}, {460, 50.0},
                                 {463, 25.0}, {464, 7.0}, {461, std::int16_t{9}}}));
    // Puts in front the 301 entry without which a record is not read as a checker.
    auto checker = [](std::vector<XRecordEntry> colours) {
        std::vector<XRecordEntry> e{{301, std::string("Checker")}};
        e.insert(e.end(), colours.begin(), colours.end());
        return xrecord(e);
    };
    // "mapper" ends the choice of the second map, so the last colour, 1, goes nowhere; otherwise
    // it would replace 255. That 255 is a 16-bit value, which counts as a colour too.
    put(doc, H(0x711), checker({{300, std::string("map1")}, {420, std::int32_t{0xFF0000}}, {300, std::string("MAP2")},
                                {420, std::int16_t{255}}, {300, std::string("mapper")}, {420, std::int32_t{1}}}));
    put(doc, H(0x712), checker({{300, std::string("map1")}, {420, std::int32_t{5}}}));  // one colour only
    // The material was given 0x700 as its dictionary handle, and that link, not the owner 0x701,
    // leads to these entries.
    put(doc, H(0x700), dictionary(H(0x701), {{"advmaterial", H(0x710)}, {"Diffuse", H(0x711)}, {"BUMP", H(0x712)}}));
    resolve_xrecord_backed_properties(doc);

    const Material& got = *doc.get_object(H(0x701))->get_if<Material>();
    EXPECT_TRUE(got.advanced);
    EXPECT_EQ(got.advanced_modes[0], 2);
    EXPECT_EQ(got.advanced_modes[2], 3);
    EXPECT_EQ(got.two_sided, 1);
    EXPECT_EQ(got.advanced_scales[0], 0.5);
    EXPECT_EQ(got.advanced_scales[1], 1.0);  // a 16-bit value is not a scale
    EXPECT_EQ(got.advanced_scales[3], 0.25);
    EXPECT_EQ(got.advanced_scales[4], 7.0);
    ASSERT_TRUE(got.diffuse_map.texture);
    EXPECT_EQ(got.diffuse_map.texture->first, (MaterialColor{1, 1.0, 0xFF0000u}));
    EXPECT_EQ(got.diffuse_map.texture->second, (MaterialColor{1, 1.0, 255u}));
    // Its record has a colour for the first map alone, and a texture needs both.
    EXPECT_FALSE(got.bump_map.texture);
    EXPECT_FALSE(got.specular_map.texture);
}

TEST(DimensionArrowHeader, SlotsResolveAgainstTheBlockRecords) {
    CadDocument doc;
    BlockRecord closed = BlockRecord::make("_ClosedBlank");
    closed.handle = H(0x800);
    BlockRecord dot = BlockRecord::make("_Dot");
    dot.handle = H(0x801);
    ASSERT_TRUE(doc.block_records.add(closed));
    ASSERT_TRUE(doc.block_records.add(dot));
    struct Case {
        const char* name;
        std::string slot_name;
        Handle slot_handle;
        std::string name_after;
        Handle handle_after;
    };
    // By these cases a name is trimmed and matches a record with or without the leading
    // underscore, and a known handle gives the name without it. Where nothing is found the handle
    // becomes 0, but an unknown name is kept.
    const Case cases[] = {
        {"named with its underscore", " _ClosedBlank ", H(0), "_ClosedBlank", H(0x800)},
        {"named without it", "Dot", H(0), "Dot", H(0x801)},
        {"dot with a handle", ".", H(0x800), "ClosedBlank", H(0x800)},
        {"empty", "", H(0), "", H(0)},
        {"handle of nothing", "", H(0x999), "", H(0)},
        {"unknown name", "Nowhere", H(0), "Nowhere", H(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both fields are set afresh, because the sync at the end of the previous case has written
        // into this same header.
        doc.header.dimblk2 = c.slot_name;
        doc.header.dimblk2_handle = c.slot_handle;
        const ArrowHeader resolved = resolve_dimension_arrow_header(doc.block_records, doc.header);
        // Index 2 belongs to the `dimblk2` slot.
        EXPECT_EQ(resolved.names[2], c.name_after);
        EXPECT_EQ(resolved.handles[2], c.handle_after);
        EXPECT_EQ(dimension_arrow_dxf_name(doc.block_records, c.slot_name, c.slot_handle),
                  c.slot_handle == H(0x800) ? "ClosedBlank" : c.name_after);
        // Comes last, as it overwrites the slot that the resolve call above reads.
        sync_dimension_arrow_header(doc);
        EXPECT_EQ(doc.header.dimblk2, c.name_after);
        EXPECT_EQ(doc.header.dimblk2_handle, c.handle_after);
    }
}

}  // namespace
}  // namespace plotwerk::passes
