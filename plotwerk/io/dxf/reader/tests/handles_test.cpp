// The handles of a DXF read: every record of the drawing (table, table
// record, block, entity, object) ends with a handle of its own. A record
// without one gets a handle above every handle of the file once it is
// read; a record that brings a handle another holds gets a new one with a
// notification; none is dropped.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "plotwerk/document_table_order.hpp"
#include "plotwerk/entities/sub_record_handles.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"

namespace plotwerk::io::dxf::reader {
namespace {

using testing::concat;
using testing::Pairs;
using testing::read_pairs;
using testing::section;

// Every handle a written file would give a record, with the records of
// each handle.
std::map<std::uint64_t, int> record_handles(const CadDocument& doc) {
    // Attributes, vertices and sequence ends are left out of this count.
    // for_each_sub_record_handle reaches those, and the tests concerned with them call it
    // themselves.
    std::map<std::uint64_t, int> out;
    for_each_table(doc, [&](const auto& table) {
        ++out[table.handle().value];
        for (const auto& r : table) ++out[r.handle.value];
    });
    // The block record contributes its end handle here but not its begin. The begin is stored
    // among the entities, where get_entity finds it under block_entity_handle, so adding it from
    // the record as well would count one begin twice and report it as shared.
    for (const BlockRecord& b : doc.block_records) ++out[b.block_end_handle.value];
    for (const SharedEntity& e : doc.entities) ++out[e->handle().value];
    // An object is counted by the key it is stored under, not by its own handle field. A test that
    // needs the two to agree has to compare them itself.
    for (const auto& [h, o] : doc.objects) ++out[h.value];
    // Zero is the null handle. Records left without a handle would pile up under it and look like
    // records sharing one, so it is taken out. The count therefore does not reveal a record that
    // still has no handle.
    out.erase(0);
    return out;
}

// Returns the handles counted more than once, in ascending order because the map is ordered.
// Counts of 2 for 0x40 and 1 for 0x41 give a list holding 0x40 alone, and an empty list means that
// no two counted records share a handle.
std::vector<std::uint64_t> shared(const std::map<std::uint64_t, int>& handles) {
    std::vector<std::uint64_t> out;
    for (const auto& [h, n] : handles)
        if (n > 1) out.push_back(h);
    return out;
}

// An empty handle leaves group 5 out altogether instead of writing it with an empty value, so the
// reader meets a LINE that has no handle group at all.
Pairs line(std::string handle = "") {
    Pairs p{{0, "LINE"}};
    if (!handle.empty()) p.push_back({5, handle});
    Pairs rest{{8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}};
    p.insert(p.end(), rest.begin(), rest.end());
    return p;
}

// Names follow the position in the list: "40", "41", "50" give DASH0 on 40, DASH1 on 41 and DASH2
// on 50. The table itself stands on handle 5, so a caller passing "5" would create a clash of its
// own.
Pairs linetypes(std::initializer_list<const char*> handles) {
    Pairs p{{0, "TABLE"}, {2, "LTYPE"}, {5, "5"}};
    int n = 0;
    for (const char* h : handles)
        p = concat({p, Pairs{{0, "LTYPE"}, {5, h}, {2, fmt::format("DASH{}", n++)}, {70, "0"}, {3, "dash"}, {72, "65"}, {73, "0"}, {40, "0"}}});
    p.push_back({0, "ENDTAB"});
    return p;
}

// The string in group 1 gives the record one entry. A test can look for that entry to tell an
// object that came through with its content from one that merely exists.
Pairs xrecord(std::string handle) {
    Pairs p{{0, "XRECORD"}};
    if (!handle.empty()) p.push_back({5, handle});
    p = concat({p, Pairs{{330, "C"}, {100, "AcDbXrecord"}, {1, "kept"}}});
    return p;
}

// Matches part of a message, so the expected text may stop short of what varies. "renumbered to "
// fits whatever new handle follows it.
bool notified(const CadDocument& doc, std::string_view text) {
    const auto& list = doc.notifications.notifications();
    return std::any_of(list.begin(), list.end(), [&](const auto& n) { return n.message.find(text) != std::string::npos; });
}

TEST(DxfHandles, LinesWithoutHandlesNeverTakeATableRecordsHandle) {
    // No handle seed in the header: the lines get handles by counting up
    // from the new drawing's, past 40, 41 and 50, which the line types hold.
    Pairs entities;
    for (int i = 0; i < 60; ++i) entities = concat({entities, line()});
    const auto read = read_pairs(concat({section("TABLES", linetypes({"40", "41", "50"})), section("ENTITIES", entities)}));
    ASSERT_TRUE(read) << read.error().to_string();
    const CadDocument& doc = read->document;
    // The count shows that no line was lost. The line types are then looked up by name, because a
    // table record replaced by a line would be missing there.
    EXPECT_EQ(testing::entities_of<Line>(doc).size(), 60u);
    EXPECT_EQ(shared(record_handles(doc)), std::vector<std::uint64_t>{});
    for (const char* name : {"DASH0", "DASH1", "DASH2"}) EXPECT_NE(doc.line_types.get(name), nullptr) << name;
    // Distinct handles alone would also be found if the line types had been renumbered. This pins
    // down that DASH2 still has the 50 it brought.
    EXPECT_EQ(doc.line_types.get("DASH2")->handle, Handle(0x50));
}

TEST(DxfHandles, ABlocksRecordsWithoutHandlesLeaveItsBeginAndEndTheirs) {
    // The block's begin and end bring the next handles a new drawing gives;
    // its lines and its record have none.
    const std::uint64_t next = CadDocument{}.next_handle();
    // Handles are written in hexadecimal in the file and compared as integers below. If next were
    // 0x30, the begin would be written as 30 and the end as 31.
    const std::string begin = fmt::format("{:X}", next), end = fmt::format("{:X}", next + 1);
    const Pairs block = concat({Pairs{{0, "BLOCK"}, {5, begin}, {8, "0"}, {2, "PARTS"}, {70, "0"}, {10, "0"},
                                      {20, "0"}, {30, "0"}, {3, "PARTS"}},
                                line(), line(), Pairs{{0, "ENDBLK"}, {5, end}, {8, "0"}}});
    const auto read = read_pairs(section("BLOCKS", block));
    ASSERT_TRUE(read) << read.error().to_string();
    const CadDocument& doc = read->document;
    const BlockRecord* parts = doc.block_records.get("PARTS");
    ASSERT_NE(parts, nullptr);
    // The ENDBLK is the last record of the section, so its handle is not yet known while the lines
    // are read. A line or the block record that took next or next + 1 in the meantime would show
    // up in these two checks.
    EXPECT_EQ(parts->block_entity_handle, Handle(next));
    EXPECT_EQ(parts->block_end_handle, Handle(next + 1));
    EXPECT_EQ(testing::entities_of<Line>(doc).size(), 2u);
    EXPECT_EQ(shared(record_handles(doc)), std::vector<std::uint64_t>{});
}

TEST(DxfHandles, ARecordThatBringsAHandleInUseGetsANewOne) {
    struct Case {
        const char* what;
        Pairs file;
        std::size_t lines, objects;  // lines, and xrecords holding "kept"
        std::string note;
    };
    // The notes name the handle that clashed and stop before the new number, which the test does
    // not pin down. An empty note means that no notification is looked for in that case.
    const Case cases[] = {
        {"a line with a line type's handle",
         concat({section("TABLES", linetypes({"40"})), section("ENTITIES", concat({line("40"), line("41")}))}), 2, 0,
         "Entity handle 40 already in use; renumbered to "},
        {"a line with another line's handle", section("ENTITIES", concat({line("60"), line("60")})), 2, 0,
         "Entity handle 60 already in use; renumbered to "},
        {"two objects of one handle", section("OBJECTS", concat({xrecord("90"), xrecord("90")})), 0, 2,
         "Object handle 90 already in use; renumbered to "},
        {"objects without handles", section("OBJECTS", concat({xrecord(""), xrecord(""), xrecord("")})), 0, 3, ""},
    };
    for (const Case& c : cases) {
        const auto read = read_pairs(c.file);
        ASSERT_TRUE(read) << c.what << ": " << read.error().to_string();
        const CadDocument& doc = read->document;
        EXPECT_EQ(testing::entities_of<Line>(doc).size(), c.lines) << c.what;
        std::size_t kept = 0;
        // An object counts when its key equals its own handle and its entry is still there. If
        // renumbering the second record on 90 changed the key but not the field, or the reverse,
        // kept would be 1 instead of 2. Objects of other kinds in the drawing are passed over.
        for (const auto& [h, o] : doc.objects)
            if (const XRecord* x = o.get_if<XRecord>(); x && x->handle == h && !x->entries.empty()) ++kept;
        EXPECT_EQ(kept, c.objects) << c.what;
        EXPECT_EQ(shared(record_handles(doc)), std::vector<std::uint64_t>{}) << c.what;
        if (!c.note.empty()) { EXPECT_TRUE(notified(doc, c.note)) << c.what; }
    }
}

// What holds a handle after the read: "object", "control", "begin",
// "end", "entity", "record" (table record) or "sub-record", one word each.
std::vector<std::string> holders(const CadDocument& doc, Handle h) {
    // One word is added per holder, so a shared handle shows as two words, such as "object" and
    // "entity", and an unused one as an empty list. The words come in the order of the checks
    // below, which matters because callers compare the whole list.
    std::vector<std::string> out;
    if (doc.objects.contains(h)) out.push_back("object");
    for_each_table(doc, [&](const auto& table) {
        if (table.handle() == h) out.push_back("control");
        for (const auto& r : table)
            if (r.handle == h) out.push_back("record");
    });
    for (const BlockRecord& b : doc.block_records) {
        if (b.block_entity_handle == h) out.push_back("begin");
        if (b.block_end_handle == h) out.push_back("end");
    }
    for (const SharedEntity& e : doc.entities) {
        // A block's begin is an entity too. Without the marker check it would be named both
        // "begin" and "entity", and an expected list of just "begin" would not match.
        if (e->handle() == h && !is_block_marker(*e)) out.push_back("entity");
        for_each_sub_record_handle(*e, [&](Handle s) {
            if (s == h) out.push_back("sub-record");
        });
    }
    return out;
}

Pairs insert_with_attribute(std::string handle, std::string attribute, std::string seqend) {
    // Group 5 goes in at index 1, right behind the group 0 that starts the record. Put in front of
    // it, the handle would belong to the record before. The pairs are taken by value, so the
    // insertion works on a copy.
    auto with = [](Pairs p, const std::string& h) {
        if (!h.empty()) p.insert(p.begin() + 1, {5, h});
        return p;
    };
    return concat({with({{0, "INSERT"}, {8, "0"}, {66, "1"}, {2, "TAG"}, {10, "0"}, {20, "0"}, {30, "0"}}, handle),
                   with({{0, "ATTRIB"}, {8, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {1, "V"}, {2, "T"},
                         {70, "0"}},
                        attribute),
                   with({{0, "SEQEND"}, {8, "0"}}, seqend)});
}

// The layer is the third pair of the BLOCK record. on_layer, in a later test, replaces it by that
// index, so a pair added ahead of it here would make that helper overwrite the wrong group.
Pairs block(std::string name, std::string begin, std::string end, Pairs body) {
    return concat({Pairs{{0, "BLOCK"}, {5, begin}, {8, "0"}, {2, name}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
                         {3, name}},
                   body, Pairs{{0, "ENDBLK"}, {5, end}, {8, "0"}}});
}

TEST(DxfHandles, RecordsWithoutHandlesTakeThemAboveEveryHandleOfTheFile) {
    // No handle seed: a record read without a handle used to take the next
    // handle as it was read, the one that a record read later brings.
    const std::uint64_t next = CadDocument{}.next_handle();
    // The cases give handles as offsets from next, so they hold however many handles a new drawing
    // uses for itself. With next at 0x30, hex(2) is "32".
    auto hex = [&](std::uint64_t offset) { return fmt::format("{:X}", next + offset); };
    // The table brings handle 5 but its PLAIN record has no group 5. layer_table brings hex(0),
    // the very handle a count from the new drawing would hand to PLAIN first.
    const Pairs plain_linetype = {{0, "TABLE"}, {2, "LTYPE"}, {5, "5"}, {0, "LTYPE"}, {2, "PLAIN"}, {70, "0"},
                                  {3, ""}, {72, "65"}, {73, "0"}, {40, "0"}, {0, "ENDTAB"}};
    const Pairs layer_table = {{0, "TABLE"}, {2, "LAYER"}, {5, hex(0)}, {0, "ENDTAB"}};
    struct Case {
        const char* name;
        Pairs file;
        std::map<std::uint64_t, std::vector<std::string>> held;  // offset from next -> holders
    };
    // In each case a record without a handle is read before at least one record that brings a
    // handle from next upwards. A handle given too early then shows as a wrong holder or as a
    // renumbering note.
    const Case cases[] = {
        {"lines before the objects",
         concat({section("ENTITIES", concat({line(), line()})), section("OBJECTS", concat({xrecord(hex(0)), xrecord(hex(1))}))}),
         {{0, {"object"}}, {1, {"object"}}}},
        {"a line in a block before the objects",
         concat({section("BLOCKS", block("PARTS", hex(2), hex(3), line())), section("OBJECTS", xrecord(hex(0)))}),
         {{0, {"object"}}, {2, {"begin"}}, {3, {"end"}}}},
        {"a line after an insert's records",
         concat({section("ENTITIES", concat({insert_with_attribute(hex(0), hex(1), hex(2)), line()})),
                 section("OBJECTS", xrecord(hex(3)))}),
         {{0, {"entity"}}, {1, {"sub-record"}}, {2, {"sub-record"}}, {3, {"object"}}}},
        {"an insert and its records without handles",
         concat({section("ENTITIES", insert_with_attribute("", "", "")),
                 section("OBJECTS", concat({xrecord(hex(0)), xrecord(hex(1)), xrecord(hex(2))}))}),
         {{0, {"object"}}, {1, {"object"}}, {2, {"object"}}}},
        {"a line before a table",
         concat({section("ENTITIES", line()), section("TABLES", layer_table)}), {{0, {"control"}}}},
        {"a line before a block",
         concat({section("ENTITIES", line()), section("BLOCKS", block("PARTS", hex(0), hex(1), {}))}),
         {{0, {"begin"}}, {1, {"end"}}}},
        {"a line type before a table",
         section("TABLES", concat({plain_linetype, layer_table})), {{0, {"control"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = read_pairs(c.file);
        ASSERT_TRUE(read) << read.error().to_string();
        const CadDocument& doc = read->document;
        for (const auto& [offset, what] : c.held) EXPECT_EQ(holders(doc, Handle(next + offset)), what) << offset;
        EXPECT_EQ(shared(record_handles(doc)), std::vector<std::uint64_t>{});
        EXPECT_FALSE(notified(doc, "already in use"));
        // The records read without a handle lie above the file's, and a
        // line is listed by its block record under its handle.
        const std::uint64_t largest = next + c.held.rbegin()->first;
        std::vector<Handle> given;
        for (const Line* l : testing::entities_of<Line>(doc)) {
            given.push_back(l->common.handle);
            // The handle has to agree in two places, on the line and in its block record's list. A
            // list still holding an earlier value, or none, fails here even if the line itself
            // looks right.
            const BlockRecord* owner = doc.block_records.with_handle(l->common.owner_handle);
            ASSERT_NE(owner, nullptr);
            EXPECT_NE(std::ranges::find(owner->entity_handles, l->common.handle), owner->entity_handles.end());
        }
        for (const Insert* i : testing::entities_of<Insert>(doc)) {
            given.push_back(i->common.handle);
            for (const AttributeEntity& a : i->attributes) given.push_back(a.common.handle);
            if (i->seqend.handle) given.push_back(*i->seqend.handle);
        }
        if (const LineType* plain = doc.line_types.get("PLAIN")) given.push_back(plain->handle);
        // Takes out the handles the file brought. In the insert case the insert, attribute and
        // sequence end at next, next + 1 and next + 2 go and the line stays. The comparison with
        // next comes first because the subtraction is unsigned and would wrap. A handle below next
        // stays in the list and fails the check against largest.
        std::erase_if(given, [&](Handle h) { return h.value >= next && c.held.contains(h.value - next); });
        // Without this the loop below could run over nothing and the case would pass without
        // having checked a handle.
        EXPECT_FALSE(given.empty());
        for (const Handle h : given) EXPECT_GT(h.value, largest) << fmt::format("{:X}", h.value);
    }
}

// Blocks whose begins share a handle, with one another or with lines read
// before them: each record keeps its own begin (the one it owns, on its own
// layer) under a handle of its own, and a line keeps the handle it brought.
TEST(DxfHandles, EachBlockKeepsItsOwnBeginWhenBeginsShareAHandle) {
    auto on_layer = [](std::string name, std::string begin, std::string end, std::string layer) {
        Pairs p = block(std::move(name), std::move(begin), std::move(end), {});
        // Changes the layer of the BLOCK record alone, while the ENDBLK stays on layer 0. The
        // layer is what still tells the three begins apart once their handles have changed.
        p[2].second = std::move(layer);
        return p;
    };
    struct Case {
        const char* what;
        Pairs file;
        std::vector<std::string> lines;  // the handles the lines keep
    };
    const Case cases[] = {
        {"three begins sharing one handle",
         section("BLOCKS", concat({on_layer("B0", "30", "31", "LB0"), on_layer("B1", "30", "32", "LB1"),
                                   on_layer("B2", "30", "33", "LB2")})),
         {}},
        {"begins repeating the handles of lines",
         concat({section("ENTITIES", concat({line("40"), line("41"), line("42")})),
                 section("BLOCKS", concat({on_layer("B0", "40", "50", "LB0"), on_layer("B1", "41", "51", "LB1"),
                                           on_layer("B2", "42", "52", "LB2")}))}),
         {"40", "41", "42"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = read_pairs(c.file);
        ASSERT_TRUE(read) << read.error().to_string();
        const CadDocument& doc = read->document;
        std::vector<Handle> begins;
        for (int i = 0; i < 3; ++i) {
            const BlockRecord* b = doc.block_records.get(fmt::format("B{}", i));
            ASSERT_NE(b, nullptr);
            // Follows the record's handle to the entity it names. If all three records still
            // pointed at 30 they would reach one and the same begin, and the layer check would
            // fail for two of them.
            const EntityType* begin = doc.get_entity(b->block_entity_handle);
            ASSERT_NE(begin, nullptr);
            ASSERT_NE(begin->get_if<Block>(), nullptr);
            EXPECT_EQ(begin->common().layer.str(), fmt::format("LB{}", i));
            EXPECT_EQ(begin->common().owner_handle, b->handle);
            begins.push_back(b->block_entity_handle);
        }
        // Sorting brings equal handles next to each other, which adjacent_find needs in order to
        // see them.
        std::ranges::sort(begins);
        EXPECT_EQ(std::ranges::adjacent_find(begins), begins.end());
        for (const std::string& h : c.lines) {
            // The strings are hexadecimal, so "40" has to be parsed in base 16 to give 0x40. The
            // entity found there must be the line that was read first, not the block begin that
            // repeated its handle.
            const EntityType* l = doc.get_entity(Handle(std::stoull(h, nullptr, 16)));
            ASSERT_NE(l, nullptr) << h;
            EXPECT_NE(l->get_if<Line>(), nullptr) << h;
        }
    }
}

}  // namespace
}  // namespace plotwerk::io::dxf::reader

namespace plotwerk::io::dxf::reader {
namespace {

// A POLYLINE of three vertices and its SEQEND, each record on the handle
// given (none where empty).
Pairs polyline(const char* flags, std::initializer_list<const char*> handles) {
    auto with = [](Pairs p, const std::string& h) {
        if (!h.empty()) p.insert(p.begin() + 1, {5, h});
        return p;
    };
    // The first handle is the polyline's, the last the SEQEND's, and those between go to the
    // vertices. "90", "90", "91", "92", "93" puts the polyline and its first vertex on 90, the
    // other vertices on 91 and 92 and the SEQEND on 93.
    const std::vector<std::string> h(handles.begin(), handles.end());
    Pairs out = with({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, flags}}, h[0]);
    // Stops one short of the end, since the last handle belongs to the SEQEND. A polyline with
    // flags 8 is a 3D one and its vertices carry the matching 32.
    for (std::size_t i = 1; i + 1 < h.size(); ++i)
        out = concat({out, with({{0, "VERTEX"}, {8, "0"}, {10, fmt::format("{}", i)}, {20, "0"}, {30, "0"},
                                 {70, std::string(flags) == "8" ? "32" : "0"}},
                                h[i])});
    return concat({out, with({{0, "SEQEND"}, {8, "0"}}, h.back())});
}

TEST(DxfHandles, ARecordOnItsOwnersHandleTakesANewOneAndTheOwnerKeepsIt) {
    // As an R12 writer gives each polyline's first vertex the polyline's
    // handle; an insert's attribute and a SEQEND on their owner's too.
    const Pairs file = section(
        "ENTITIES", concat({polyline("0", {"90", "90", "91", "92", "93"}), polyline("8", {"A0", "A0", "A1", "A2", "A0"}),
                            insert_with_attribute("C0", "C0", "C1"), line("D0"),
                            Pairs{{1001, "ACAD"}, {1005, "90"}, {1005, "A0"}}}));
    // The same groups are read in both encodings, so a result that holds for only one of them
    // shows up.
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        Pairs all = file;
        all.push_back({0, "EOF"});
        const auto read = testing::read_dxf(binary ? fixtures::binary_dxf(all) : fixtures::text_dxf(all));
        ASSERT_TRUE(read) << read.error().to_string();
        const CadDocument& doc = read->document;
        for (const std::uint64_t h : {0x90u, 0xA0u, 0xC0u}) {
            const EntityType* e = doc.get_entity(Handle(h));
            ASSERT_NE(e, nullptr) << h;
            EXPECT_TRUE(e->get_if<Polyline2D>() || e->get_if<Polyline3D>() || e->get_if<Insert>()) << h;
            // The list must be exactly one word long. A vertex, attribute or SEQEND left on the
            // owner's handle would add "sub-record" to it.
            EXPECT_EQ(holders(doc, Handle(h)), std::vector<std::string>{"entity"}) << h;
        }
        // The others keep theirs.
        for (const std::uint64_t h : {0x91u, 0x92u, 0x93u, 0xA1u, 0xA2u, 0xC1u})
            EXPECT_EQ(holders(doc, Handle(h)), std::vector<std::string>{"sub-record"}) << h;
        std::vector<std::uint64_t> held;
        for (const SharedEntity& e : doc.entities)
            for_each_sub_record_handle(*e, [&](Handle h) { held.push_back(h.value); });
        std::ranges::sort(held);
        // Each polyline has three vertices and a SEQEND and the insert an attribute and a SEQEND:
        // 4 + 4 + 2 = 10. Six of them keep the handle they brought. The other four, one on 90, two
        // on A0 and one on C0, must have new ones that are distinct and not null.
        EXPECT_EQ(held.size(), 10u);
        EXPECT_EQ(std::ranges::adjacent_find(held), held.end());
        EXPECT_EQ(std::ranges::count(held, 0), 0);
        EXPECT_TRUE(testing::has_notice(doc, "2 vertices stood on their polyline's handle; each took a new one"));
        EXPECT_TRUE(testing::has_notice(doc, "1 attribute stood on its insert's handle; it took a new one"));
        EXPECT_TRUE(testing::has_notice(doc, "1 sequence end stood on its owner's handle; it took a new one"));
        EXPECT_FALSE(notified(doc, "already in use"));
        // What names the handle names the owner still.
        const EntityType* naming = doc.get_entity(Handle(0xD0));
        ASSERT_NE(naming, nullptr);
        const ExtendedDataRecord* acad = naming->common().extended_data().get_record("ACAD");
        ASSERT_NE(acad, nullptr);
        ASSERT_EQ(acad->values.size(), 2u);
        // The 1005 groups in the line's extended data are references by handle. Because the owner
        // is the one that keeps its handle, they stay as written and mean the polylines.
        EXPECT_EQ(acad->values[0].as_handle(), Handle(0x90));
        EXPECT_EQ(acad->values[1].as_handle(), Handle(0xA0));
    }
}


// A POLYFACE mesh of three vertices and the faces given, each record on
// the handle given (none where empty): `vertices` three, then one per face.
Pairs polyface(const char* handle, std::initializer_list<const char*> records, const char* seqend) {
    auto with = [](Pairs p, const std::string& h) {
        if (!h.empty()) p.insert(p.begin() + 1, {5, h});
        return p;
    };
    // The first three handles are vertices and the rest faces, so "91", "92", "93", "90" is one
    // face standing on a mesh with handle 90, and group 72 becomes 1. At least three are needed:
    // the size is unsigned, and subtracting 3 from less would wrap.
    const std::vector<std::string> h(records.begin(), records.end());
    Pairs out = with({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "64"}, {71, "3"},
                      {72, fmt::format("{}", h.size() - 3)}},
                     handle);
    for (std::size_t i = 0; i < h.size(); ++i) {
        const bool face = i >= 3;
        Pairs v{{0, "VERTEX"}, {8, "0"}, {10, fmt::format("{}", face ? 0 : i)}, {20, face ? "0" : "1"}, {30, "0"},
                {70, face ? "128" : "192"}};
        if (face) v = concat({v, Pairs{{71, "1"}, {72, "2"}, {73, "3"}}});
        out = concat({out, with(v, h[i])});
    }
    return concat({out, with({{0, "SEQEND"}, {8, "0"}}, seqend)});
}

// What stood on its owner's handle is said once per kind, in the singular
// for one, a polyface mesh's faces apart from its vertices.
TEST(DxfHandles, RecordsOnTheirOwnersHandleSaidByKindAndNumber) {
    // Counts run over the whole drawing and not per owner. One vertex on each of two polylines
    // gives a single note about 2 vertices, and the SEQEND of an insert and that of a polyline are
    // counted together.
    const struct {
        const char* what;
        Pairs entities;
        std::vector<std::string> said;
    } cases[] = {
        {"one vertex", polyline("0", {"90", "90", "91", "92", "93"}),
         {"1 vertex stood on its polyline's handle; it took a new one"}},
        {"a vertex of each of two polylines",
         concat({polyline("0", {"90", "90", "91", "92", "93"}), polyline("8", {"A0", "A0", "A1", "A2", "A3"})}),
         {"2 vertices stood on their polyline's handle; each took a new one"}},
        {"one face", polyface("90", {"91", "92", "93", "90"}, "94"),
         {"1 face stood on its polyface mesh's handle; it took a new one"}},
        {"a vertex and two faces", polyface("90", {"90", "91", "92", "90", "90"}, "93"),
         {"1 vertex stood on its polyline's handle; it took a new one",
          "2 faces stood on their polyface mesh's handle; each took a new one"}},
        {"one attribute", insert_with_attribute("C0", "C0", "C1"),
         {"1 attribute stood on its insert's handle; it took a new one"}},
        {"two attributes", concat({insert_with_attribute("C0", "C0", "C1"), insert_with_attribute("D0", "D0", "D1")}),
         {"2 attributes stood on their insert's handle; each took a new one"}},
        {"one sequence end", insert_with_attribute("C0", "C1", "C0"),
         {"1 sequence end stood on its owner's handle; it took a new one"}},
        {"two sequence ends",
         concat({insert_with_attribute("C0", "C1", "C0"), polyline("0", {"90", "91", "92", "93", "90"})}),
         {"2 sequence ends stood on their owner's handle; each took a new one"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Pairs all = section("ENTITIES", c.entities);
        all.push_back({0, "EOF"});
        const auto read = testing::read_dxf(fixtures::text_dxf(all));
        ASSERT_TRUE(read) << read.error().to_string();
        std::vector<std::string> said;
        // The text " handle; " occurs in these notes but not in "already in use; renumbered to",
        // so other notices do not get in. The whole list is compared, which fixes the order and
        // catches a note said twice.
        for (const auto& n : read->document.notifications.notifications())
            if (n.message.find(" handle; ") != std::string::npos) said.push_back(n.message);
        EXPECT_EQ(said, c.said);
        // The wording could be right while a record still stood on its owner's handle, so the
        // handles themselves are compared too.
        for (const SharedEntity& e : read->document.entities)
            for_each_sub_record_handle(*e, [&](Handle h) { EXPECT_NE(h, e->handle()); });
    }
}

}  // namespace
}  // namespace plotwerk::io::dxf::reader
