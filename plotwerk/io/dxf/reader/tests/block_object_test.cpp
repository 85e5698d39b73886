/*
 * Feeds small hand-built DXF inputs to the reader and checks what the BLOCKS, OBJECTS and ACDSDATA
 * sections leave in the document. Inputs are lists of group code and text. They go through
 * read_pairs, or through read_dxf when a test needs damaged text or has to choose between the
 * strict and the tolerant mode. Results are then looked up by name or by handle, so the literal
 * handles in an input must match those in its checks. Two tests build a document in memory instead
 * and call repair_object_links on it directly. Each test works on its own documents, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include "plotwerk/io/dxf/reader/object_reader.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::testing;

// Header groups go between the name and the body, because a group 0 in the body starts the first
// entity and would claim whatever follows. The result ends with a bare ENDBLK, so pairs a caller
// appends after it belong to the ENDBLK.
Pairs block(std::string name, Pairs body, Pairs header = {}) {
    Pairs out{{0, "BLOCK"}, {2, std::move(name)}};
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), body.begin(), body.end());
    out.push_back({0, "ENDBLK"});
    return out;
}

TEST(BlocksSection, StoresBlocksRecordsAndEntities) {
    // The loose pairs after the Door block land on its ENDBLK: {5, "A1"} becomes the block-end
    // handle, while A0 in the header part is the handle of the BLOCK itself.
    const Pairs blocks = section(
        "BLOCKS",
        concat({block("Door", {{0, "LINE"}, {10, "1"}, {20, "2"}, {99, "loose"}, {0, "CIRCLE"}, {40, "3"},
                               {0, "SURFACE"}, {8, "S"}, {0, "SEQEND"}, {0, "Wall"}},
                      {{5, "A0"}, {3, "ignored"}, {1, "door.dwg"}, {4, "A door"}, {10, "5"}, {20, "6"}, {70, "5"}}),
                {{5, "A1"}, {8, "L"}, {62, "3"}},
                block("$MODEL_SPACE", {}), block("", {})}));
    auto o = read_pairs(blocks);
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const CadDocument& doc = o->document;
    const BlockRecord* door = doc.block_records.get("Door");
    ASSERT_NE(door, nullptr);
    // Group 70 is 5, that is 1 + 4: anonymous and external reference. Bits 2 (attribute
    // definitions) and 8 (overlay) are clear, so those two flags must stay false.
    EXPECT_TRUE(door->anonymous);
    EXPECT_TRUE(door->is_xref);
    EXPECT_FALSE(door->has_attribute_definitions);
    EXPECT_FALSE(door->is_overlay);
    EXPECT_EQ(door->xref_path, "door.dwg");
    EXPECT_EQ(door->description, "A door");
    // There is no group 30 in the header, so z stays 0.
    EXPECT_EQ(door->base_point, (Vector3{5, 6, 0}));
    EXPECT_EQ(door->block_entity_handle, Handle(0xA0));
    EXPECT_EQ(door->block_end_handle, Handle(0xA1));
    // LINE, CIRCLE, the SURFACE and the registered-class name kept as
    // unknown entities inside a block; SEQEND dropped.
    ASSERT_EQ(door->entity_handles.size(), 4u);
    // Neither LINE nor CIRCLE carries a group 5. Both get fresh handles in reading order, which
    // makes them neighbours.
    EXPECT_EQ(door->entity_handles[1].value, door->entity_handles[0].value + 1);
    const EntityType* surface = doc.get_entity(door->entity_handles[2]);
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->get_if<UnknownEntity>(), nullptr);
    EXPECT_EQ(surface->get_if<UnknownEntity>()->dxf_name, "SURFACE");
    EXPECT_EQ(doc.get_entity(door->entity_handles[3])->get_if<UnknownEntity>()->dxf_name, "Wall");
    // Unlike an unsupported object in OBJECTS, an unknown entity inside a block is kept without a
    // notice.
    EXPECT_FALSE(has_notice(doc, "Entity not supported, read as UnknownEntity: SURFACE"));
    const auto* line = doc.get_entity(door->entity_handles[0])->get_if<Line>();
    ASSERT_NE(line, nullptr);
    // The stray group 99 between the coordinates and the next entity does not disturb the LINE.
    EXPECT_EQ(line->start, (Vector3{1, 2, 0}));

    // The BLOCK is an entity of its own, stored under its file handle and owned by the record it
    // opened. The record points back to it through block_entity_handle.
    const Block* b = doc.get_entity(Handle(0xA0))->get_if<Block>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->common.owner_handle, door->handle);
    EXPECT_EQ(b->name, "Door");
    // The ENDBLK is not stored.
    EXPECT_EQ(doc.get_entity(Handle(0xA1)), nullptr);

    // "$MODEL_SPACE" takes the document's record; a block without a name
    // (and no owner to name it) takes an anonymous one.
    const BlockRecord* model = doc.block_records.get("*Model_Space");
    EXPECT_EQ(model->name, "*Model_Space");
    // The input gives this BLOCK no handle, so one has to be assigned during the read.
    EXPECT_FALSE(model->block_entity_handle.is_null());
    EXPECT_EQ(doc.block_records.get("$MODEL_SPACE"), nullptr);
    // Neither the raw spelling nor the empty name may remain as a second key beside the record
    // that was really used.
    EXPECT_EQ(doc.block_records.get(""), nullptr);
    const BlockRecord* unnamed = doc.block_records.get("*U1");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_TRUE(unnamed->anonymous);
    // Without an ENDBLK the record's block-end handle is given after reading.
    EXPECT_FALSE(unnamed->block_end_handle.is_null());
    // Both handles are made up here, and they must come from separate draws.
    EXPECT_NE(unnamed->block_end_handle, unnamed->block_entity_handle);
    // One count per block: Door, the model space and the unnamed one. The entities inside Door add
    // nothing.
    EXPECT_EQ(o->stats.reader_counts[kRecordsRead], 3u);
}

// Covers how a space written with "$" gets its name. With a group 3 that spelling is taken
// exactly, odd case included; without one the standard "*Paper_Space" is used. The match on group
// 2 ignores case but needs the whole name, so "$MODEL_SPACEX" stays an ordinary block name.
TEST(BlocksSection, SpaceNamesFromTheSecondName) {
    struct Case {
        Pairs header;
        std::string expected;
    };
    const Case cases[] = {
        {{{2, "$paper_space"}, {3, "*PAPER_space"}}, "*PAPER_space"},
        {{{2, "$PAPER_SPACE"}}, "*Paper_Space"},
        {{{2, "$MODEL_SPACEX"}}, "$MODEL_SPACEX"},
    };
    for (const auto& c : cases) {
        Pairs b{{0, "BLOCK"}};
        b.insert(b.end(), c.header.begin(), c.header.end());
        b.push_back({0, "ENDBLK"});
        auto o = read_pairs(section("BLOCKS", b));
        ASSERT_TRUE(o.has_value());
        const auto blocks = entities_of<Block>(o->document);
        // Only the block from the input yields a Block entity, so index 0 below is the one under
        // test.
        ASSERT_EQ(blocks.size(), 1u);
        // The entity and the record must agree on the final name, hence the record lookup with the
        // same string.
        EXPECT_EQ(blocks[0]->name, c.expected);
        ASSERT_NE(o->document.block_records.get(c.expected), nullptr);
    }
}

TEST(BlocksSection, MissingEndblkAndFailedBlock) {
    // The input ends inside a block: nothing of it is stored.
    auto cut = read_dxf(dxf_text({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "Cut"}, {0, "LINE"}}), true);
    ASSERT_TRUE(cut.has_value());
    // A block reaches the document only once its ENDBLK has been read. Otherwise the LINE would be
    // left behind with no record to own it.
    EXPECT_EQ(cut->document.block_records.get("Cut"), nullptr);
    EXPECT_TRUE(entities_of<Line>(cut->document).empty());

    // Three blocks, the second with a bad code line.
    const std::string text = dxf_text({{0, "SECTION"}, {2, "BLOCKS"}}) + dxf_text(block("One", {{0, "POINT"}})) +
                             dxf_text({{0, "BLOCK"}, {2, "Two"}}) + "bad\n8\n" +
                             dxf_text(concat({{{0, "ENDBLK"}}, block("Three", {}), {{0, "ENDSEC"}, {0, "EOF"}}}));
    // The word "bad" stands where a group code is expected. With false as the second argument this
    // one line fails the whole read.
    auto strict = read_dxf(text, false);
    ASSERT_FALSE(strict.has_value());
    // With true, the reader gives up block Two, finds the next BLOCK and goes on. One and Three
    // survive, and the loss is reported once, not once per skipped line.
    auto safe = read_dxf(text, true);
    ASSERT_TRUE(safe.has_value());
    const CadDocument& doc = safe->document;
    EXPECT_NE(doc.block_records.get("One"), nullptr);
    EXPECT_EQ(doc.block_records.get("Two"), nullptr);
    EXPECT_NE(doc.block_records.get("Three"), nullptr);
    ASSERT_EQ(safe->stats.diagnostics.size(), 1u);
    EXPECT_EQ(safe->stats.diagnostics[0].code, "record-read-failed");
    // The diagnostic names the section, so a user can tell where the record was lost.
    EXPECT_EQ(safe->stats.diagnostics[0].section, std::optional<std::string>("BLOCKS"));
}

TEST(BlocksSection, FileHandlesInBlocksAreNeverGivenAgain) {
    // A handle seed below the handles used in BLOCKS: fresh handles given
    // later in the read still stay clear of them.
    const Pairs file = concat({section("HEADER", {{9, "$HANDSEED"}, {5, "1"}}),
                               section("BLOCKS", concat({block("A", {{0, "LINE"}, {5, "300"}}, {{5, "301"}}),
                                                         {{5, "302"}},
                                                         block("B", {{0, "LINE"}})})),
                               section("ENTITIES", {{0, "LINE"}})});
    // The seed is 1, while BLOCKS uses 300, 301 and 302. The highest, 302, sits on an ENDBLK,
    // which is not stored as an entity but must still count as used.
    auto o = read_pairs(file);
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    HandleSet seen;
    for (const auto& e : o->document.entities) {
        // insert returns false in second when the handle was already there, so a repeated handle
        // fails here and its value is printed.
        EXPECT_TRUE(seen.insert(e->handle()).second) << e->handle().value;
    }
    const BlockRecord* b = o->document.block_records.get("B");
    ASSERT_EQ(b->entity_handles.size(), 1u);
    // The LINE in B has no group 5. Its handle is drawn after 302 was seen and must lie above it,
    // not just above the seed.
    EXPECT_GT(b->entity_handles[0].value, 0x302u);
    // The same holds for the LINE in ENTITIES, a later section than the one that used the handles.
    EXPECT_GT(entities_of<Line>(o->document).back()->common.handle.value, 0x302u);
}

// A second OBJECTS section adds its objects to those of the first.
TEST(ObjectsSection, KeepsObjectsOfEverySection) {
    const Pairs file = concat({section("OBJECTS", {{0, "DICTIONARY"}, {5, "C"}, {3, "ACAD_GROUP"}, {350, "D"}}),
                               section("OBJECTS", {{0, "XRECORD"}, {5, "7A"}, {102, "{ACAD_REACTORS"}, {330, "C"},
                                                   {102, "}"}, {102, "{ACAD_XDICTIONARY"}, {360, "7B"}, {102, "}"},
                                                   {330, "C"}, {100, "AcDbXrecord"}, {1, "text"},
                                                   {0, "MYOBJECT"}, {5, "7C"}, {330, "7A"}, {90, "1"}})});
    auto o = read_pairs(file);
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const CadDocument& doc = o->document;
    ASSERT_NE(doc.get_object(Handle(0xC)), nullptr);
    EXPECT_NE(doc.get_object(Handle(0xC))->get_if<Dictionary>(), nullptr);
    const XRecord* x = doc.get_object(Handle(0x7A))->get_if<XRecord>();
    ASSERT_NE(x, nullptr);
    // Group 330 appears twice in the XRECORD. The one between the ACAD_REACTORS braces is a
    // reactor, the bare one after them is the owner.
    EXPECT_EQ(x->owner_handle, Handle(0xC));
    EXPECT_EQ(x->reactors, std::vector<Handle>{Handle(0xC)});
    EXPECT_EQ(x->xdictionary_handle, Handle(0x7B));
    // Data entries start after the AcDbXrecord marker; handle, owner and the braced lists are not
    // among them.
    EXPECT_EQ(x->entries, (std::vector<XRecordEntry>{{1, XRecordValue(std::string("text"))}}));
    const UnsupportedObject* u = doc.get_object(Handle(0x7C))->get_if<UnsupportedObject>();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->owner_handle, Handle(0x7A));
    // The handle (5) and owner (330) move into fields of their own, so only group 90 is left to
    // preserve.
    EXPECT_EQ(u->pairs, (PreservedPairs{{90, "1"}}));
    EXPECT_TRUE(has_notice(doc, "Object not supported, read as Unknown: MYOBJECT"));
    EXPECT_FALSE(has_notice(doc, "Object not supported, read as Unknown: XRECORD"));
    // The count runs on across sections: one object in the first, two in the second.
    EXPECT_EQ(o->stats.reader_counts[kRecordsRead], 3u);
}

TEST(ObjectsSection, RootAndLayoutDictionaryRepairs) {
    // An owner of 0 stands for no owner. Entries are added in the given order and may repeat a
    // name, which the third case relies on.
    auto dict = [](std::uint64_t h, std::uint64_t owner, std::vector<std::pair<std::string, std::uint64_t>> entries) {
        Dictionary d = Dictionary::make(Handle(h), Handle(owner));
        for (auto& [n, e] : entries) d.add_entry(n, Handle(e));
        return d;
    };
    struct Case {
        std::vector<Dictionary> dictionaries;
        std::uint64_t root, layouts;
    };
    // In the first case 0xC is out because 0x1 owns it; 0x20 has one entry and 0x21 has two, so
    // 0x21 becomes the root. Its ACAD_LAYOUT entry leads to 0x30, which 0x21 owns. In the second
    // case the layout dictionary 0x31 has no owner at all and is still accepted, unlike 0x30 in
    // the last case, which names a different owner. A layouts value of 0 means no usable
    // dictionary was found.
    const Case cases[] = {
        // The header's root has an owner: the biggest ownerless one wins.
        {{dict(0xC, 0x1, {}), dict(0x20, 0, {{"A", 1}}), dict(0x21, 0, {{"ACAD_LAYOUT", 0x30}, {"B", 2}}),
          dict(0x30, 0x21, {})},
         0x21, 0x30},
        // Equal sizes: the higher handle.
        {{dict(0x20, 0, {{"ACAD_LAYOUT", 0x30}}), dict(0x22, 0, {{"ACAD_LAYOUT", 0x31}}), dict(0x31, 0, {})},
         0x22, 0x31},
        // Two ACAD_LAYOUT entries.
        {{dict(0xC, 0, {{"ACAD_LAYOUT", 0x30}, {"ACAD_LAYOUT", 0x30}}), dict(0x30, 0xC, {})}, 0xC, 0},
        // The entry names a dictionary owned elsewhere.
        {{dict(0xC, 0, {{"ACAD_LAYOUT", 0x30}}), dict(0x30, 0x99, {})}, 0xC, 0},
    };
    for (const auto& c : cases) {
        CadDocument doc;
        // A new document already holds its own root dictionary. Clearing leaves only the
        // dictionaries of the case as candidates.
        doc.objects.clear();
        // The header points to 0xC in every case, even in the second, where no such object exists
        // and the root has to be searched for.
        doc.header.named_objects_dictionary = Handle(0xC);
        for (const auto& d : c.dictionaries) doc.objects.insert_or_assign(d.handle, d);
        repair_object_links(doc);
        EXPECT_EQ(doc.header.named_objects_dictionary, Handle(c.root));
        EXPECT_EQ(doc.header.acad_layout_dictionary, Handle(c.layouts));
    }
}

TEST(ObjectsSection, LayoutViewportsFollowTheBlockOrder) {
    CadDocument doc;
    BlockRecord* paper = doc.block_records.get_mut("*Paper_Space");
    const Handle paper_handle = paper->handle;
    // The higher handle is added first, so a result sorted by handle would differ from the block
    // order and fail the check below.
    for (std::uint64_t h : {0x20u, 0x1Fu}) {
        Viewport v;
        v.common.handle = Handle(h);
        v.common.owner_handle = paper_handle;
        ASSERT_TRUE(doc.add_entity(std::move(v)).has_value());
    }
    Layout layout = Layout::make("Layout1");
    layout.handle = Handle(0x90);
    layout.block_record_handle = paper_handle;
    // Handle 0x5 belongs to no viewport here. The repair must replace the list, not append to it.
    layout.viewport_handles = {Handle(0x5)};
    doc.objects.insert_or_assign(Handle(0x90), std::move(layout));
    repair_object_links(doc);
    EXPECT_EQ(doc.get_object(Handle(0x90))->get_if<Layout>()->viewport_handles,
              (std::vector<Handle>{Handle(0x20), Handle(0x1F)}));
}

TEST(AcdsdataSection, MovesBinaryAcisOntoSolids) {
    // Builds one data record: group 320 names the entity the data belongs to, and the 310 chunks
    // hold its bytes as hexadecimal text.
    auto record = [](std::string handle, Pairs chunks) {
        Pairs out{{0, "ACDSRECORD"}, {90, "1"}, {2, "AcDbDs::ID"}, {280, "10"}, {320, std::move(handle)},
                  {2, "ASM_Data"}, {280, "15"}, {94, "4"}};
        out.insert(out.end(), chunks.begin(), chunks.end());
        return out;
    };
    const Pairs entities = section("ENTITIES", {{0, "3DSOLID"}, {5, "1A"}, {0, "REGION"}, {5, "1B"},
                                                {0, "BODY"}, {5, "1C"}, {0, "LINE"}, {5, "1D"}});
    // The handles in group 320 are deliberately uneven. "+1A" counts as 1A, "-1C" matches nothing,
    // and 1A2B3C4D5E6F70819 has 17 hex digits, more than 64 bits can hold, so it must not end up
    // on another entity. 1D names a LINE, which has no ACIS data to fill.
    const Pairs acds = section("ACDSDATA", concat({{{0, "ACDSSCHEMA"}, {2, "ASM_Data"}, {310, "FF"}},
                                                   record("+1A", {{310, "414349"}, {310, "53"}}),
                                                   record("1B", {{310, "4G41"}}),
                                                   record("1A2B3C4D5E6F70819", {{310, "99"}}),
                                                   record("-1C", {{310, "99"}}),
                                                   record("1D", {{310, "99"}})}));
    auto o = read_pairs(concat({entities, acds}));
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const CadDocument& doc = o->document;
    const Solid3D* solid = doc.get_entity(Handle(0x1A))->get_if<Solid3D>();
    ASSERT_NE(solid, nullptr);
    // The chunks 414349 and 53 are joined in order into four bytes.
    EXPECT_EQ(solid->acis_data.sab, (std::vector<std::uint8_t>{0x41, 0x43, 0x49, 0x53}));
    EXPECT_EQ(solid->acis_data.modeler_version, 2);
    EXPECT_TRUE(solid->acis_data.is_binary);
    // In "4G41" the pair 4G is not hexadecimal and yields nothing, while 41 still gives its byte.
    EXPECT_EQ(doc.get_entity(Handle(0x1B))->get_if<Region>()->acis_data.sab, std::vector<std::uint8_t>{0x41});
    EXPECT_TRUE(doc.get_entity(Handle(0x1C))->get_if<Body>()->acis_data.sab.empty());

    // A record cut off by the end of the stream is dropped; earlier ones stay.
    const std::string cut = dxf_text(concat({entities, {{0, "SECTION"}, {2, "ACDSDATA"}},
                                             record("1B", {{310, "41"}}), record("1A", {{310, "42"}})}));
    // The section has no ENDSEC. The 1B record is complete because the next record starts after
    // it, whereas nothing closes 1A.
    auto c = read_dxf(cut, true);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->document.get_entity(Handle(0x1B))->get_if<Region>()->acis_data.sab, std::vector<std::uint8_t>{0x41});
    EXPECT_TRUE(c->document.get_entity(Handle(0x1A))->get_if<Solid3D>()->acis_data.sab.empty());
}

}  // namespace
