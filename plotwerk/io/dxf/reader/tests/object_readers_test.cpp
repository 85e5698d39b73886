// The OBJECTS section readers: dispatch by name, unknown objects, and the
// records of each kind, from small pair lists.

#include <numbers>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/tests/record_fixture.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::testing;

using fixtures::read_record;

// Wraps the pairs in an OBJECTS section and runs the whole reader on them, so a test sees what the
// document ends up with: stored handles, owners, notices. Tests of one reader function use
// read_record instead, which hands the pairs straight to that function. Reading is strict unless
// failsafe is passed as true.
DxfResult<ReadOutcome> read_objects(const Pairs& objects, bool failsafe = false) {
    return read_pairs(section("OBJECTS", objects), failsafe);
}

// ---- dispatch ----

TEST(ObjectDispatch, ChoosesTheReaderByName) {
    struct Case {
        std::string name;
        std::size_t kind;  // the ObjectType tag
        // Whether the "Object not supported" notice is expected. It is checked in both directions,
        // so a notice for a supported or architectural name fails the test just as a missing one
        // for ABC does.
        bool notice;
    };
    // The kinds are plain numbers, so a change to the ObjectType tags has to be carried over here.
    // Names that share a number share a record type: FIELD and ACDBFIELD both give 30, and
    // SPATIAL_FILTER and SPATIALFILTER both give 19.
    const Case cases[] = {
        {"DICTIONARY", 0, false},
        {"LAYOUT", 1, false},
        {"XRECORD", 2, false},
        {"GROUP", 3, false},
        {"MLINESTYLE", 4, false},
        {"IMAGEDEF", 5, false},
        {"IMAGEDEF_REACTOR", 17, false},
        {"SPATIAL_FILTER", 19, false},
        {"SPATIALFILTER", 19, false},
        {"RASTERVARIABLES", 20, false},
        {"PLOTSETTINGS", 7, false},
        {"SCALE", 11, false},
        {"SORTENTSTABLE", 13, false},
        {"DICTIONARYVAR", 14, false},
        {"DBCOLOR", 21, false},
        {"ACDBPLACEHOLDER", 22, false},
        {"ACDBDICTIONARYWDFLT", 23, false},
        {"WIPEOUTVARIABLES", 24, false},
        {"MLEADERSTYLE", 8, false},
        {"TABLESTYLE", 9, false},
        {"VISUALSTYLE", 15, false},
        {"MATERIAL", 16, false},
        {"GEODATA", 18, false},
        {"FIELD", 30, false},
        {"ACDBFIELD", 30, false},
        {"FIELDLIST", 31, false},
        {"ACDBFIELDLIST", 31, false},
        {"ACDB_MTEXTATTRIBUTEOBJECTCONTEXTDATA_CLASS", 12, false},
        {"ACDB_HATCHVIEWCONTEXTDATA_CLASS", 12, false},
        {"INDEX", 29, false},
        {"TABLEGEOMETRY", 29, false},
        {"ACAD_PROXY_OBJECT", 34, false},
        // A record type is read whatever its letter case; blanks around it
        // are no part of it.
        {"acdb_fcfobjectcontextdata_class", 12, false},
        {"acad_proxy_object", 34, false},
        {"dictionary", 0, false},
        {" DICTIONARY", 0, false},
        {"DICTIONARY ", 0, false},
        {"sun", 28, false},
        {"ABC", 36, true},
        {std::string(50, 'X'), 36, true},
        // Architectural names, trimmed and in any case, keep their groups
        // without a notice.
        {"AEC_WALL_STYLE", 35, false},
        {" aecdbdoor ", 35, false},
        {"ABST_THING", 35, false},
        // Class-backed objects by exact name; registered-class objects in
        // any case, and never architectural.
        {"SUN", 28, false},
        {"ACDBVIEWREPORIENTATIONDEF", 28, false},
        {"AEC_REFEDIT_STATUS_TRACKER", 32, false},
        {"npocollection", 32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The body is the same for each name, and each name is read as a file of its own, so
        // handle 2A can be reused without a clash. The reader of each kind has to accept a 90 of
        // 7, whatever that code means to it.
        auto o = read_objects({{0, c.name}, {5, "2A"}, {330, "C"}, {90, "7"}});
        ASSERT_TRUE(o.has_value()) << o.error().to_string();
        // Handles are hexadecimal text in the file, so 2A is looked up as 0x2A. Finding the object
        // here also shows that it was stored under the handle it was read with.
        const ObjectType* object = o->document.get_object(Handle(0x2A));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->tag(), c.kind);
        EXPECT_EQ(object->owner_handle(), Handle(0xC));
        EXPECT_EQ(has_notice(o->document, "Object not supported, read as Unknown: " + c.name), c.notice);
    }
}

// Shows what is left in the raw groups once the handle and the owner have been taken out, for
// unknown types and for architectural ones.
TEST(ObjectDispatch, UnknownAndArchitecturalObjectsKeepTheirGroups) {
    auto o = read_objects({{0, "MYOBJECT"}, {5, "2B"}, {90, "7"}, {1001, "APP"}, {1070, "3"},
                           {0, "MYEMPTY"}, {5, "2C"},
                           {0, "AecThing"}, {5, "2D"}, {330, "C"}, {100, "AecDbThing"}});
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const CadDocument& doc = o->document;
    // get_if gives null when the object is of another type, so the assertion below is what guards
    // the field reads that follow.
    const UnsupportedObject* u = doc.get_object(Handle(0x2B))->get_if<UnsupportedObject>();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->type_name, "MYOBJECT");
    // Extended data stays among the object's own groups.
    EXPECT_EQ(u->pairs, (PreservedPairs{{90, "7"}, {1001, "APP"}, {1070, "3"}}));
    // The document has a separate store for extended data. An unknown object must not appear there
    // as well, or its 1001 and 1070 groups would be held twice.
    EXPECT_FALSE(doc.object_xdata.contains(Handle(0x2B)));
    // With nothing but a handle in the record the pairs are an empty optional, not an empty list,
    // so code that uses them must test for a value first.
    EXPECT_EQ(doc.get_object(Handle(0x2C))->get_if<UnsupportedObject>()->pairs, std::nullopt);
    const ArchObject* a = doc.get_object(Handle(0x2D))->get_if<ArchObject>();
    ASSERT_NE(a, nullptr);
    // The lookup of architectural names ignores case, but the class name is kept as it was spelled
    // in the record, here in mixed case.
    EXPECT_EQ(a->data.class_name, "AecThing");
    EXPECT_EQ(a->owner_handle, Handle(0xC));
    // The 5 and the 330 went into fields of the object, which leaves the 100 alone among the raw
    // pairs.
    EXPECT_EQ(a->data.pairs, (PreservedPairs{{100, "AecDbThing"}}));
}

TEST(ObjectDispatch, StoresUnderTheHandleRead) {
    // The same handle twice, and two objects without a handle: none is
    // lost. The first keeps the handle, the second gets a new one with a
    // notification, and each without a handle gets one of its own.
    auto o = read_objects({{0, "GROUP"}, {5, "40"}, {300, "first"}, {0, "GROUP"}, {5, "40"}, {300, "second"},
                           {0, "GROUP"}, {300, "third"}, {0, "GROUP"}, {300, "fourth"}});
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    EXPECT_EQ(o->document.get_object(Handle(0x40))->get_if<Group>()->description, "first");
    // Collects the groups with the keys they are stored under, in the order the document walks its
    // objects; the checks of kept[1] and kept[3] depend on that order. The pointers lead into the
    // document passed in, so it has to outlive the result.
    auto groups = [](const CadDocument& doc) {
        std::vector<std::pair<Handle, const Group*>> found;
        for (const auto& [key, object] : doc.objects)
            if (const Group* g = object.get_if<Group>()) found.emplace_back(key, g);
        return found;
    };
    // Objects read without a handle must not be filed under the null handle, where they would
    // collide with one another.
    EXPECT_EQ(o->document.get_object(Handle(0)), nullptr);
    const auto kept = groups(o->document);
    // This must be an assertion that stops the test, since elements 1 and 3 are indexed further
    // down.
    ASSERT_EQ(kept.size(), 4u);
    std::set<Handle> handles;
    for (const auto& [key, g] : kept) {
        EXPECT_FALSE(key.is_null()) << g->description;
        // A new handle has to reach both the key and the object's own field. If renumbering
        // changed just one of them, a lookup would return an object that claims another handle.
        EXPECT_EQ(g->handle, key) << g->description;
        handles.insert(key);
    }
    // The set drops duplicates, so a size of four proves that the four handles differ.
    EXPECT_EQ(handles.size(), 4u);
    EXPECT_EQ(kept[1].second->description, "second");
    EXPECT_EQ(kept[3].second->description, "fourth");
    const auto& notes = o->document.notifications.notifications();
    // The new handle is not fixed by the test. It is taken from the stored key and printed as
    // upper-case hex, the form the message must use.
    const std::string note = fmt::format("Object handle 40 already in use; renumbered to {:X}", kept[1].first.value);
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const auto& n) { return n.message == note; })) << note;

    // A stream that ends right after the type name gives an empty record.
    auto cut = read_dxf(dxf_text({{0, "SECTION"}, {2, "OBJECTS"}, {0, "GROUP"}}), true);
    // The text has neither ENDSEC nor EOF, so it is read in failsafe mode. The cut-off group must
    // still be stored, just without members.
    ASSERT_TRUE(cut.has_value()) << cut.error().to_string();
    const auto cut_groups = groups(cut->document);
    ASSERT_EQ(cut_groups.size(), 1u);
    EXPECT_TRUE(cut_groups[0].second->entities.empty());
}

TEST(ObjectDispatch, DamagedObjectFailsStrictAndIsSkippedInFailsafe) {
    // The lone line "bad" stands where a group code is due and has no value line of its own, which
    // would put the following lines one out of step if it were taken as half of a pair. The pieces
    // are joined as text because a pair list could not express this.
    const std::string file = dxf_text({{0, "SECTION"}, {2, "OBJECTS"}, {0, "DICTIONARY"}, {5, "C"}, {3, "A"}, {350, "D"}}) +
                             "0\nXRECORD\n5\n7A\nbad\n" +
                             dxf_text({{0, "GROUP"}, {5, "40"}, {0, "ENDSEC"}, {0, "EOF"}});
    // The same text is read twice: strict mode gives up the whole file, while failsafe mode gives
    // up just the damaged object.
    EXPECT_FALSE(read_dxf(file, false).has_value());
    auto safe = read_dxf(file, true);
    ASSERT_TRUE(safe.has_value()) << safe.error().to_string();
    const CadDocument& doc = safe->document;
    ASSERT_NE(doc.get_object(Handle(0xC)), nullptr);
    EXPECT_EQ(doc.get_object(Handle(0xC))->get_if<Dictionary>()->get("A"), Handle(0xD));
    // The XRECORD is dropped even though its handle had been read before the damage, so no
    // half-read object is left behind. The dictionary before it and the group after it survive,
    // which shows that reading gets back in step at the next object.
    EXPECT_EQ(doc.get_object(Handle(0x7A)), nullptr);
    EXPECT_NE(doc.get_object(Handle(0x40)), nullptr);
    // One damaged object gives one diagnostic, and it names the section where reading failed.
    ASSERT_EQ(safe->stats.diagnostics.size(), 1u);
    EXPECT_EQ(safe->stats.diagnostics[0].section, std::optional<std::string>("OBJECTS"));
}

// ---- placeholders and unknown objects ----

TEST(StubAndUnknownReaders, HandleOwnerAndRawGroups) {
    // The 330 inside the reactors group is a reactor and not an owner, so C is passed over and 1A
    // is taken.
    const PlaceHolder p = read_record({{5, "1F"}, {102, "{ACAD_REACTORS"}, {330, "C"}, {102, "}"}, {330, "1A"}},
                                      [](auto& s) { return read_stub_object(s); });
    EXPECT_EQ(p.handle, Handle(0x1F));
    EXPECT_EQ(p.owner_handle, Handle(0x1A));

    struct Case {
        Pairs pairs;
        // Plain numbers that the loop turns into handles; 0 stands for a handle or owner that was
        // not found.
        std::uint64_t handle, owner;
        // What must remain after the handle and the owner are taken out. A 330 that comes after
        // the owner has been found stays here, as 1B does in the third case.
        PreservedPairs groups;
    };
    const Case cases[] = {
        // The first non-zero 330 outside the 102 groups is the owner; the
        // reactors stay in their group.
        {{{5, "2B"}, {102, "{ACAD_REACTORS"}, {330, "1A"}, {102, "}"}, {330, "C"}, {100, "AcDbThing"}, {90, "7"}},
         0x2B,
         0xC,
         {{102, "{ACAD_REACTORS"}, {330, "1A"}, {102, "}"}, {100, "AcDbThing"}, {90, "7"}}},
        // Text that is no handle, and 0, leave the owner to the next 330.
        {{{330, "zz"}, {330, "1A"}}, 0, 0x1A, {}},
        {{{330, "0"}, {330, "1A"}, {330, "1B"}}, 0, 0x1A, {{330, "1B"}}},
        // A bad handle text leaves the handle; a later 5 replaces it, its
        // blank trimmed.
        {{{5, "q"}, {5, "3"}, {5, " 4"}}, 4, 0, {}},
        {{}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const UnknownObjectGroups u = read_record(c.pairs, [](auto& s) { return read_unknown_object_full(s); });
        EXPECT_EQ(u.handle, Handle(c.handle));
        EXPECT_EQ(u.owner_handle, Handle(c.owner));
        EXPECT_EQ(u.groups, c.groups);
    }
}

// ---- dictionaries ----

TEST(DictionaryReader, EntriesHardOwnersAndCommonGroups) {
    // Packs the odd cases into one record: blanks around a 102 name, a foreign 102 group whose 330
    // must not become the owner, a number too large for its field, names without handles, and a
    // hard owner flag that arrives in the middle of the entries.
    const Dictionary d = read_record(
        {{5, "C"},
         {102, "  {ACAD_REACTORS "},
         {330, "1"},
         {102, "}"},
         {102, "{ACAD_XDICTIONARY"},
         {360, "2"},
         {102, "}"},
         {102, "{OTHER_APP"},
         {330, "99"},
         {102, "}"},
         {330, "0"},
         {100, "AcDbDictionary"},
         {281, "70000"},
         {3, "A"},
         {3, "B"},
         {350, "1F"},
         {3, "C"},
         {350, ""},
         {350, "2A"},
         {3, "acad_field"},
         {350, "30"},
         {3, "Owned"},
         {360, "31"},
         {280, "1"},
         {3, "B"},
         {350, "32"},
         {3, "owned"},
         {350, "33"}},
        [](auto& s) { return read_dictionary(s); });
    EXPECT_EQ(d.handle, Handle(0xC));
    // The 99 lies inside the OTHER_APP group and the one 330 outside the groups is 0, so no owner
    // is found.
    EXPECT_EQ(d.owner_handle, Handle(0));
    EXPECT_EQ(d.reactors, std::vector<Handle>{Handle(1)});
    EXPECT_EQ(d.xdictionary_handle, Handle(2));
    // 70000 does not fit the field and leaves it at 1, the same value the dictionary with a
    // default shows below with no 281 at all.
    EXPECT_EQ(d.cloning_flag, 1);
    EXPECT_EQ(d.hard_owner_flag, 1);
    // A is dropped because the name B follows before a handle does. C is dropped too: its empty
    // 350 uses up the name, so the 2A after it has nothing to belong to. B is listed twice, since
    // repeated names are kept in file order and not merged.
    EXPECT_EQ(d.entries, (std::vector<DictionaryEntry>{{"B", Handle(0x1F)},
                                                       {"acad_field", Handle(0x30)},
                                                       {"Owned", Handle(0x31)},
                                                       {"B", Handle(0x32)},
                                                       {"owned", Handle(0x33)}}));
    // B is hard-owned because it came after the 280; the canonical key and
    // the 360 entry on their own. A name owned again in another case is
    // kept once, as it was spelled last, in the place of its last setting.
    EXPECT_EQ(d.hard_owner_names, (std::vector<std::string>{"acad_field", "B", "owned"}));

    // A record that ends right after its handle is a valid, empty dictionary.
    const Dictionary cut = read_record({{5, "C"}}, [](auto& s) { return read_dictionary(s); });
    EXPECT_EQ(cut.handle, Handle(0xC));
    EXPECT_TRUE(cut.entries.empty());
}

TEST(DictionaryReader, DictionaryWithDefault) {
    // The last 330 wins here, so the owner is C and not 1. For the default, the 5 arrives while A
    // is still waiting for its handle and is not taken, 0 does not count, and 6 then stands
    // against the later 7. B has no readable handle and gives no entry, while C takes its handle
    // from a 360.
    const DictionaryWithDefault d =
        read_record({{5, "E"}, {330, "1"}, {330, "C"}, {3, "A"}, {340, "5"}, {350, "1F"}, {340, "0"}, {340, "6"},
                     {340, "7"}, {3, "B"}, {350, "xyz"}, {3, "C"}, {360, "20"}},
                    [](auto& s) { return read_dictionary_with_default(s); });
    EXPECT_EQ(d.handle, Handle(0xE));
    EXPECT_EQ(d.owner_handle, Handle(0xC));
    EXPECT_EQ(d.entries, (std::vector<DictionaryEntry>{{"A", Handle(0x1F)}, {"C", Handle(0x20)}}));
    EXPECT_EQ(d.default_entry, Handle(6));
    EXPECT_EQ(d.cloning_flag, 1);
}

// ---- xrecords ----

TEST(XRecordReader, TypedEntriesReferencesAndCommonGroups) {
    // The AcDbXrecord marker splits the record. Before it, 330 means the owner and the 102 groups
    // are reactors and extension dictionary; after it, the first 280 is the cloning flag and what
    // follows is data, including 330, 102 and even a further 100.
    const XRecord x = read_record(
        {{5, "7A"},
         {102, "{ACAD_REACTORS"},
         {330, "C"},
         {102, "}"},
         {102, "{ACAD_XDICTIONARY"},
         {360, "7B"},
         {102, "}"},
         {330, "1F"},
         {100, "AcDbXrecord"},
         {280, "1"},
         {1, "abc"},
         {70, "12"},
         {40, "2.5"},
         {280, "7"},
         {40, "abc"},
         {70, " 12 "},
         {70, "70000"},
         {10, "1"},
         {20, "2"},
         {30, "3"},
         {20, "2"},
         {10, "1"},
         {40, "5"},
         {10, "1"},
         {20, "2"},
         {40, "5"},
         {310, "0A1Bxy2C"},
         {310, "ABC"},
         {330, "20"},
         {360, "21"},
         {102, "{MYAPP"},
         {1, "inside"},
         {102, "}"},
         {1001, "APP"},
         {1070, "5"},
         {290, "0"},
         {160, "-9"},
         {390, "+FF"},
         {100, "AcDbOther"}},
        [](auto& s) { return read_xrecord(s); });
    EXPECT_EQ(x.handle, Handle(0x7A));
    EXPECT_EQ(x.owner_handle, Handle(0x1F));
    EXPECT_EQ(x.reactors, std::vector<Handle>{Handle(0xC)});
    EXPECT_EQ(x.xdictionary_handle, Handle(0x7B));
    EXPECT_EQ(x.cloning_flag, 1);
    using V = XRecordValue;
    // Values take the type of their code, and text that does not fit stays a string: " 12 "
    // becomes 12, but 70000 stays text under code 70. The groups 10, 20, 30 join into one point. A
    // point cut short is filled with zeros, and a 20 with no 10 before it becomes a point of its
    // own with the value in x. In binary data the "xy" is skipped, and the odd last digit of "ABC"
    // is dropped.
    const std::vector<XRecordEntry> expected = {
        {1, V(std::string("abc"))},
        {70, V(std::int16_t{12})},
        {40, V(2.5)},
        {280, V(std::uint8_t{7})},
        {40, V(std::string("abc"))},
        {70, V(std::int16_t{12})},
        {70, V(std::string("70000"))},
        {10, V(Vector3{1, 2, 3})},
        {20, V(Vector3{2, 0, 0})},
        {10, V(Vector3{1, 0, 0})},
        {40, V(5.0)},
        {10, V(Vector3{1, 2, 0})},
        {40, V(5.0)},
        {310, V(std::vector<std::uint8_t>{0x0A, 0x1B, 0x2C})},
        {310, V(std::vector<std::uint8_t>{0xAB})},
        {330, V(Handle(0x20))},
        {360, V(Handle(0x21))},
        {102, V(std::string("{MYAPP"))},
        {1, V(std::string("inside"))},
        {102, V(std::string("}"))},
        {1001, V(std::string("APP"))},
        {1070, V(std::int16_t{5})},
        {290, V(false)},
        {160, V(std::int64_t{-9})},
        {390, V(Handle(0xFF))},
        {100, V(std::string("AcDbOther"))},
    };
    EXPECT_EQ(x.entries, expected);
    // References repeat the handles of the 330 and 360 data groups together with their kind. The
    // owner 1F is not among them, and neither is the 390 handle, though it is typed as a handle in
    // the entries.
    EXPECT_EQ(x.references, (std::vector<XRecordReference>{{Handle(0x20), ReferenceKind::SoftPointer},
                                                           {Handle(0x21), ReferenceKind::HardOwner}}));
    EXPECT_TRUE(x.raw_data.empty());
    EXPECT_TRUE(x.entries_authoritative);
}

TEST(XRecordReader, CloningFlagAndUnclassifiedCodes) {
    struct Case {
        Pairs pairs;
        std::uint8_t cloning;
        std::size_t entries;
        // Whether the typed entries are marked as the full account of the record.
        bool authoritative;
    };
    // The first 280 is used up as the cloning flag whatever it holds: 7 and "x" both give flag 0
    // and leave no entry. So the first case has one entry from two pairs, and the last has two
    // from three. The codes 1100 and 1200 are still listed as entries, but that record is no
    // longer authoritative.
    const Case cases[] = {
        {{{280, "7"}, {280, "7"}}, 0, 1, true},
        {{{280, "2"}, {1, "a"}}, 2, 1, true},
        {{{1, "a"}}, 0, 1, true},
        {{{280, "x"}, {1100, "other"}, {1200, "odd"}}, 0, 2, false},
    };
    for (const Case& c : cases) {
        const XRecord x = read_record(c.pairs, [](auto& s) { return read_xrecord(s); });
        EXPECT_EQ(x.cloning_flag, c.cloning);
        EXPECT_EQ(x.entries.size(), c.entries);
        EXPECT_EQ(x.entries_authoritative, c.authoritative);
    }
}

// ---- layouts and page setups ----

TEST(LayoutReader, PartsPlotSettingsAndLayoutGroups) {
    // The same codes mean different things on the two sides of the AcDbLayout marker: 1 is first
    // the page setup name S and then the layout name L, and 70 is first the plot flags and then
    // the layout flags. A reader that ignored the markers would overwrite one with the other.
    const Layout l = read_record(
        {{5, "50"},
         {102, "{ACAD_REACTORS"},
         {330, "1A"},
         {330, "zz"},
         {102, "}"},
         {102, "{ACAD_XDICTIONARY"},
         {360, "51"},
         {102, "}"},
         {330, "1A"},
         {330, "1B"},
         {100, "AcDbPlotSettings"},
         {1, "S"},
         {40, " 7.5 "},
         {41, "x"},
         {74, "0"},
         {77, "70000"},
         {70, "65537"},
         {142, "2"},
         {333, " 3C "},
         {10, "not a number"},
         {100, "AcDbLayout"},
         {1, "L"},
         {71, "2"},
         {70, "1"},
         {10, "oops"},
         {11, "12"},
         {21, "9"},
         {15, "4"},
         {330, "60"},
         {331, "61"},
         {345, "62"},
         {346, "63"}},
        [](auto& s) { return read_layout(s); });
    EXPECT_EQ(l.handle, Handle(0x50));
    // The first 330 outside the groups is the owner, so 1B does not replace it, and the 60 after
    // the AcDbLayout marker is the block record.
    EXPECT_EQ(l.owner_handle, Handle(0x1A));
    EXPECT_EQ(l.reactors, std::vector<Handle>{Handle(0x1A)});
    EXPECT_EQ(l.xdictionary_handle, Handle(0x51));
    EXPECT_EQ(l.page_setup_name, "S");
    EXPECT_EQ(l.paper.margin_left, 7.5);
    EXPECT_EQ(l.paper.margin_bottom, 0);
    EXPECT_EQ(l.plot_type, 0);
    EXPECT_EQ(l.shade_plot_resolution_level, 0);
    // 65537 is 65536 + 1, and just the low 16 bits are kept, which leaves flag bit 1. The 70000
    // under code 77 is treated otherwise and leaves its level at 0.
    EXPECT_EQ(l.paper.plot_flags, PlotFlags::from_bits(1));
    EXPECT_EQ(l.paper.real_world_units, 2);
    EXPECT_EQ(l.paper.shade_plot_handle, Handle(0x3C));
    EXPECT_EQ(l.name, "L");
    EXPECT_EQ(l.tab_order, 2);
    EXPECT_EQ(l.layout_flags, 1);
    // The unreadable 10 leaves the corner at its default and does not fail the record.
    EXPECT_EQ(l.limits_min, (Vector2{0, 0}));
    EXPECT_EQ(l.limits_max, (Vector2{12, 9}));
    // Only x comes from the record, through the 15; y is 9 although the record has no 25.
    EXPECT_EQ(l.extents_max, (Vector3{4, 9, 0}));
    EXPECT_EQ(l.block_record_handle, Handle(0x60));
    EXPECT_EQ(l.last_active_viewport, Handle(0x61));
    EXPECT_EQ(l.named_ucs_handle, Handle(0x62));
    EXPECT_EQ(l.base_ucs_handle, Handle(0x63));
    // The groups between the two markers are also kept as raw text, blanks and unreadable values
    // included, so " 7.5 " and "70000" are not lost when the typed field cannot hold them. The
    // markers themselves and the groups after AcDbLayout are not part of the list.
    EXPECT_EQ(l.preserved_pairs, (PreservedPairs{{1, "S"},
                                                 {40, " 7.5 "},
                                                 {41, "x"},
                                                 {74, "0"},
                                                 {77, "70000"},
                                                 {70, "65537"},
                                                 {142, "2"},
                                                 {333, " 3C "},
                                                 {10, "not a number"}}));

    // Without markers every group stays in the common part.
    const Layout bare = read_record({{5, "50"}, {330, "1A"}, {1, "L"}, {71, "2"}}, [](auto& s) { return read_layout(s); });
    EXPECT_EQ(bare.name, "");
    EXPECT_EQ(bare.tab_order, 0);
    EXPECT_EQ(bare.owner_handle, Handle(0x1A));
    // 5 is the plot type of a layout with no 74, so the 0 expected above can only come from the
    // record.
    EXPECT_EQ(bare.plot_type, 5);
    EXPECT_EQ(bare.preserved_pairs, std::nullopt);
}

TEST(LayoutReader, UnclosedReactorGroupTakesTheRestOfTheSection) {
    // The stream is built by hand because the test must look at it after the reader has returned.
    // The closing "}" is missing, so the group swallows the next LAYOUT and its handle 51, and the
    // first layout keeps handle 50.
    auto stream = fixtures::pair_stream({{5, "50"}, {102, "{ACAD_REACTORS"}, {330, "1"}, {0, "LAYOUT"}, {5, "51"}});
    auto l = read_layout(*stream);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->handle, Handle(0x50));
    auto next = stream->read_pair();
    ASSERT_TRUE(next.has_value());
    // The outer result tells whether reading failed, the inner one whether there was a pair. A
    // good result with no pair inside means the end of the input.
    EXPECT_FALSE(next->has_value());
}

TEST(PlotSettingsReader, ValuesRangesAndGroups) {
    // Unlike a layout, this record needs no 100 marker before its groups are read.
    const PlotSettings s = read_record(
        {{5, "70"},
         {330, "1A"},
         {102, "{ACAD_REACTORS"},
         {330, "1B"},
         {102, "}"},
         {330, "1C"},
         {102, "{acad_reactors"},
         {330, "1D"},
         {102, "}"},
         {102, "{ACAD_XDICTIONARY"},
         {360, "71"},
         {102, "}"},
         {1, "Setup"},
         {2, "printer"},
         {40, "x"},
         {44, "210"},
         {70, "688"},
         {72, "3"},
         {73, "2"},
         {74, "7"},
         {75, "40"},
         {77, "-1"},
         {78, "150"},
         {333, "72"}},
        [](auto& s) { return read_plot_settings(s); });
    EXPECT_EQ(s.handle, Handle(0x70));
    EXPECT_EQ(s.owner_handle, Handle(0x1A));
    // Names of 102 groups are matched with their case, so 1D in the lower-case group is not a
    // reactor. The 330 inside it is still shielded from the owner.
    EXPECT_EQ(s.reactors, std::vector<Handle>{Handle(0x1B)});
    EXPECT_EQ(s.xdictionary_handle, Handle(0x71));
    EXPECT_EQ(s.page_setup_name, "Setup");
    EXPECT_EQ(s.printer_name, "printer");
    EXPECT_EQ(s.paper.margin_left, 0);
    EXPECT_EQ(s.paper.paper_width, 210);
    // 688 is 512 + 128 + 32 + 16, and the bits must pass through unchanged.
    EXPECT_EQ(s.paper.plot_flags, PlotFlags::from_bits(688));
    // A number outside a field's range gives that field's own fallback and not the nearest valid
    // number: 3 gives paper units 0, and further down 7 gives plot type 4, 40 gives scale type 1
    // and -1 gives resolution level 2.
    EXPECT_EQ(s.paper_units, 0);
    EXPECT_EQ(s.plot_rotation, 2);
    EXPECT_EQ(s.plot_type, 4);
    EXPECT_EQ(s.standard_scale_type, 1);
    EXPECT_EQ(s.shade_plot_resolution_level, 2);
    EXPECT_EQ(s.shade_plot_custom_dpi, 150);
    EXPECT_EQ(s.paper.shade_plot_handle, Handle(0x72));
    // The record has no scale groups, and the three factors start at 1 and not 0.
    EXPECT_EQ(s.paper.real_world_units, 1);
    EXPECT_EQ(s.paper.drawing_units, 1);
    EXPECT_EQ(s.paper.custom_scale_factor, 1);

    // An unclosed group keeps later 330 groups from the owner.
    const PlotSettings open = read_record({{102, "{X"}, {330, "1A"}}, [](auto& s) { return read_plot_settings(s); });
    EXPECT_EQ(open.owner_handle, Handle(0));
}

// ---- groups and image definitions ----

TEST(GroupAndImageReaders, FieldsAndDefaults) {
    // The last 330 is the owner here, whereas layouts and plot settings keep the first. The member
    // "zz" is skipped without leaving a null handle in the list.
    const Group g = read_record({{5, "80"}, {330, "1"}, {330, "2"}, {300, "doors"}, {70, "1"}, {71, "0"},
                                 {340, "2A"}, {340, "zz"}, {340, "2B"}},
                                [](auto& s) { return read_group(s); });
    EXPECT_EQ(g.owner_handle, Handle(2));
    EXPECT_EQ(g.description, "doors");
    EXPECT_TRUE(g.unnamed);
    EXPECT_FALSE(g.selectable);
    EXPECT_EQ(g.entities, (std::vector<Handle>{Handle(0x2A), Handle(0x2B)}));
    // 70000 does not fit the field, so the group keeps its defaults: named and selectable.
    const Group plain = read_record({{70, "70000"}}, [](auto& s) { return read_group(s); });
    EXPECT_FALSE(plain.unnamed);
    EXPECT_TRUE(plain.selectable);

    const ImageDefinition d = read_record({{5, "81"}, {1, "a.png"}, {1, "b.png"}, {10, "640.7"}, {20, "-3"},
                                           {11, "0.5"}, {21, "0.25"}, {280, "1"}, {90, "3"}, {281, "2"}},
                                          [](auto& s) { return read_image_definition(s); });
    EXPECT_EQ(d.file_name, "b.png");
    // Pixel sizes are whole and not negative: 640.7 is cut to 640, not rounded, and -3 becomes 0.
    EXPECT_EQ(d.size_in_pixels, (Vector2{640, 0}));
    EXPECT_EQ(d.default_pixel_size, (Vector2{0.5, 0.25}));
    EXPECT_TRUE(d.loaded);
    EXPECT_EQ(d.class_version, 3);
    EXPECT_EQ(d.resolution_units, 2);
    const ImageDefinition empty = read_record({{10, "1e20"}}, [](auto& s) { return read_image_definition(s); });
    // 1e20 is held at the largest unsigned 32-bit number and does not wrap around.
    EXPECT_EQ(empty.size_in_pixels.x, 4294967295.0);
    EXPECT_EQ(empty.default_pixel_size, (Vector2{0, 0}));
    EXPECT_FALSE(empty.loaded);
}

TEST(GroupAndImageReaders, RasterVariablesReactorsAndSpatialFilters) {
    const RasterVariables none = read_record({}, [](auto& s) { return read_raster_variables(s); });
    EXPECT_EQ(none.class_version, 0);
    EXPECT_EQ(none.image_frame, 1);
    EXPECT_EQ(none.image_quality, 1);
    EXPECT_EQ(none.units, 0);
    // The values differ from the defaults above wherever they can be read, so 71 proves that a 0
    // is taken and not mistaken for missing. The 70000 is out of range and leaves the frame at 1.
    const RasterVariables set = read_record({{90, "1"}, {70, "70000"}, {71, "0"}, {72, "5"}},
                                            [](auto& s) { return read_raster_variables(s); });
    EXPECT_EQ(set.class_version, 1);
    EXPECT_EQ(set.image_frame, 1);
    EXPECT_EQ(set.image_quality, 0);
    EXPECT_EQ(set.units, 5);

    const ImageDefinitionReactor r = read_record({{5, "82"}, {330, "81"}, {90, "2"}, {330, "80"}},
                                                 [](auto& s) { return read_image_definition_reactor(s); });
    EXPECT_EQ(r.handle, Handle(0x82));
    EXPECT_EQ(r.owner_handle, Handle(0x80));
    // The 90 holds 2, yet the version stays 0: this reader does not take it from that group.
    EXPECT_EQ(r.class_version, 0);

    // Twenty-five 40 values: with the front clip on, the first is its
    // distance; without, the last is dropped.
    auto forties = [](Pairs head) {
        for (int i = 1; i <= 25; ++i) head.push_back({40, std::to_string(i)});
        return head;
    };
    // The expected transforms have 16 numbers, while the file gives 12 for each: 1 to 12 for the
    // first and 13 to 24 for the second. Slots 12 to 14 stay 0 and slot 15 is 1.
    std::vector<double> first(16), second(16);
    for (int i = 0; i < 12; ++i) {
        first[i] = i + 1;
        second[i] = i + 13;
    }
    first[15] = second[15] = 1;
    const SpatialFilter front = read_record(forties({{72, "1"}}), [](auto& s) { return read_spatial_filter(s); });
    EXPECT_TRUE(front.front_clip);
    EXPECT_EQ(front.front_distance, 1);
    // With the front clip on, the value 1 is used up as the distance, so the transforms hold 2 to
    // 13 and 14 to 25. The loop stops at slot 12 so that the closing 0, 0, 0, 1 is not shifted
    // too.
    std::vector<double> shifted_first = first, shifted_second = second;
    for (int i = 0; i < 12; ++i) {
        shifted_first[i] += 1;
        shifted_second[i] += 1;
    }
    EXPECT_EQ(front.inverse_block_transform, shifted_first);
    EXPECT_EQ(front.clip_transform, shifted_second);
    const SpatialFilter plain = read_record(forties({{72, "0"}, {41, "2"}, {10, "1"}, {10, "2"}, {20, "3"}, {20, "4"},
                                                     {71, "0"}, {210, "0.5"}}),
                                            [](auto& s) { return read_spatial_filter(s); });
    EXPECT_FALSE(plain.front_clip);
    EXPECT_EQ(plain.inverse_block_transform, first);
    EXPECT_EQ(plain.clip_transform, second);
    EXPECT_EQ(plain.back_distance, 2);
    // A second 10 replaces the x that is still waiting, and the first 20 completes the point as
    // (2, 3). The 4 has no x left to join and is dropped.
    EXPECT_EQ(plain.boundary, (std::vector<Vector2>{{2, 3}}));
    EXPECT_FALSE(plain.display_boundary);
    // Just x is given, so y and z keep the default direction (0, 0, 1). The result is not scaled
    // to unit length.
    EXPECT_EQ(plain.normal, (Vector3{0.5, 0, 1}));
    const SpatialFilter few = read_record({{40, "1"}, {40, "2"}}, [](auto& s) { return read_spatial_filter(s); });
    EXPECT_TRUE(few.display_boundary);
    EXPECT_EQ(few.inverse_block_transform[0], 1);
    // Two values are too few for a transform, so the 2 is not placed and slot 1 stays 0.
    EXPECT_EQ(few.inverse_block_transform[1], 0);
}

// ---- small objects ----

TEST(SmallObjectReaders, BookColoursAndScales) {
    struct ColorCase {
        Pairs pairs;
        Color color;
        std::string book, name;
    };
    // A true colour wins over an index: 255 is 0x0000FF, so red and green are 0 and blue is 255.
    // An unreadable 62 is not skipped but undoes the earlier 5. The 430 text is split at the "$";
    // without one it is the colour name as a whole and the book stays empty, whatever the 2 said.
    const ColorCase colors[] = {
        {{{62, "5"}, {420, "255"}}, Color::rgb(0, 0, 255), "", ""},
        {{{62, "5"}}, Color::index(5), "", ""},
        {{{62, "5"}, {62, "x"}}, Color::by_layer(), "", ""},
        {{}, Color::by_layer(), "", ""},
        {{{430, "BOOK$RED"}}, Color::by_layer(), "BOOK", "RED"},
        {{{2, "OLD"}, {430, "RED"}}, Color::by_layer(), "", "RED"},
    };
    for (const ColorCase& c : colors) {
        const BookColor b = read_record(c.pairs, [](auto& s) { return read_bookcolor(s); });
        EXPECT_EQ(b.color, c.color);
        EXPECT_EQ(b.book_name, c.book);
        EXPECT_EQ(b.color_name, c.name);
    }

    // An empty record is the 1:1 scale, name included, so a missing group cannot give a zero
    // divisor in the units.
    const Scale one = read_record({}, [](auto& s) { return read_scale(s); });
    EXPECT_EQ(one.name, "1:1");
    EXPECT_EQ(one.paper_units, 1);
    EXPECT_EQ(one.drawing_units, 1);
    EXPECT_TRUE(one.is_unit_scale);
    const Scale half = read_record({{5, "90"}, {330, "91"}, {300, "1:2"}, {140, "1"}, {141, "2"}, {290, "0"}},
                                   [](auto& s) { return read_scale(s); });
    EXPECT_EQ(half.handle, Handle(0x90));
    EXPECT_EQ(half.owner_handle, Handle(0x91));
    EXPECT_EQ(half.name, "1:2");
    EXPECT_EQ(half.drawing_units, 2);
    EXPECT_FALSE(half.is_unit_scale);
}

TEST(SmallObjectReaders, MultilineStylesAndVariables) {
    // The position of a group against the 49 groups gives its meaning. The 62 before the first 49
    // is the fill colour and the 6 there is dropped; after a 49, both belong to that element. The
    // "x" starts no element, and colour 256 means by layer.
    const MLineStyle s = read_record({{2, "Double"}, {3, "two lines"}, {70, "3"}, {62, "3"}, {51, "90.0"},
                                      {52, "45"}, {6, "IGNORED"}, {49, "0.5"}, {62, "1"}, {6, "Dashed"},
                                      {49, "x"}, {49, "-0.5"}, {62, "256"}, {6, "BYLAYER"}},
                                     [](auto& s) { return read_mlinestyle_object(s); });
    EXPECT_EQ(s.name, "Double");
    EXPECT_EQ(s.description, "two lines");
    // The flags value 3 is 1 + 2, one bit for each of these two settings.
    EXPECT_TRUE(s.flags.fill_on);
    EXPECT_TRUE(s.flags.display_miters);
    EXPECT_EQ(s.fill_color, Color::index(3));
    // The file gives angles in degrees and the style holds radians, so 90.0 becomes half of pi.
    EXPECT_DOUBLE_EQ(s.start_angle, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(s.end_angle, std::numbers::pi / 4);
    EXPECT_EQ(s.elements, (std::vector<MLineStyleElement>{{"Dashed", 0.5, Color::index(1)},
                                                          {"BYLAYER", -0.5, Color::by_layer()}}));
    const MLineStyle plain = read_record({}, [](auto& s) { return read_mlinestyle_object(s); });
    EXPECT_EQ(plain.start_angle, 1.5707963267948966);
    EXPECT_TRUE(plain.elements.empty());

    const WipeoutVariables w = read_record({}, [](auto& s) { return read_wipeout_variables(s); });
    EXPECT_EQ(w.display_frame, 1);
    // A 0 in the record must replace the default of 1.
    EXPECT_EQ(read_record({{70, "0"}}, [](auto& s) { return read_wipeout_variables(s); }).display_frame, 0);

    const DictionaryVariable v = read_record({{5, "A0"}, {330, "A1"}, {280, "0"}, {1, "2"}},
                                             [](auto& s) { return read_dictionary_variable(s); });
    EXPECT_EQ(v.handle, Handle(0xA0));
    EXPECT_EQ(v.owner_handle, Handle(0xA1));
    EXPECT_EQ(v.value, "2");
    EXPECT_EQ(v.schema, 0);
}

TEST(SmallObjectReaders, SortEntitiesTable) {
    // The AcDbSortentsTable marker changes what 5 and 330 mean: before it they are the table's own
    // handle and owner, after it a sort handle and the block. Each 331 names an entity and the
    // next 5 completes the entry.
    const Pairs pairs = {{5, "B0"},  {102, "{ACAD_REACTORS"}, {330, "B1"}, {102, "}"}, {330, "B1"},
                         {100, "AcDbSortentsTable"}, {330, "B2"}, {331, "A"}, {5, "B"}, {5, "E"},
                         {331, "C"}, {331, "zz"}, {5, "D"}};
    // Its extended data is kept as any object's, not among its groups.
    Pairs with_data = pairs;
    with_data.insert(with_data.end(), {{1001, "ACAD"}, {1000, "xd"}, {1005, "A"}});
    // The second argument comes back unchanged as the table's marker, checked at the end.
    const SortEntitiesTable t = read_record(with_data, [](auto& s) { return read_sort_entities_table(s, 27); });
    EXPECT_EQ(t.handle, Handle(0xB0));
    EXPECT_EQ(t.owner_handle, Handle(0xB1));
    EXPECT_EQ(t.block_handle, Handle(0xB2));
    // E is dropped because A was already paired with B, and the unreadable "zz" does not displace
    // C, which goes on to pair with D.
    EXPECT_EQ(t.entries(), (std::vector<SortEntitiesEntry>{{Handle(0xA), Handle(0xB)}, {Handle(0xC), Handle(0xD)}}));
    PreservedPairs raw;
    for (const auto& [code, text] : pairs) raw.emplace_back(code, text);
    // The raw pairs are the whole record without the extended data. Unlike an unknown object's
    // groups, they still hold the handle, the owner and the reactors, and also the groups that
    // gave no entry.
    EXPECT_EQ(t.preserved_pairs, raw);
    EXPECT_EQ(t.marker, 27);
}

}  // namespace
