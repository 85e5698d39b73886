// Files that number each section, or each block, from a counter of their
// own: a link back (an owner, a reactor) names the record at the other end
// of it, the one that names its holder; a handle of extended data that says
// nothing of what it names keeps to the order of the families, a block
// representation's tag names an entity of the block the representation was
// made from, and a visibility state's list of parameters and grips names
// no entity. Read as text and as binary, and through DWG and back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plotwerk/io/dwg/tests/shared_handles_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace places;
using namespace shared_fixture;

template <typename O>
const O* object_at(const CadDocument& d, Handle h) {
    const ObjectType* o = d.objects.find(h);
    return o ? o->get_if<O>() : nullptr;
}
// The entities a block lists, in its order.
std::vector<Handle> entities_of(const CadDocument& d, std::string_view block) {
    const BlockRecord* b = d.block_records.get(block);
    return b ? b->entity_handles : std::vector<Handle>{};
}
// The handles of the extended data of the application on an entity.
std::vector<Handle> data_handles(const EntityType* e, std::string_view application) {
    std::vector<Handle> out;
    if (!e) return out;
    if (const ExtendedDataRecord* r = e->common().extended_data().get_record(application))
        for (const XDataValue& v : r->values)
            if (auto h = v.as_handle()) out.push_back(*h);
    return out;
}
// The object of the kind that moved off the handle, where it stands now.
Handle moved_object(const CadDocument& d, std::string_view kind, Handle gave_up) {
    for (const auto& [key, o] : d.objects)
        if (key != gave_up && o.dxf_name() == kind) return key;
    return {};
}
Said object_moved(const char* kind, std::uint64_t gave_up) {
    return said_once("Object", gave_up, [=](const CadDocument& d) { return moved_object(d, kind, Handle(gave_up)); });
}

// Block B1 at 90 listing its line at 80, which reacts to 90 itself; model
// space's dimension at 90, which reacts to the break data at 80 that it
// owns and, where `names_it`, that names it besides.
std::string dimension_with_break_data(bool names_it = true) {
    const std::string dim = head("DIMENSION", "90", "1F", {}, "80") +
                            dxf({{100, "AcDbDimension"}, {2, "*D1"}, {10, "1"}, {20, "0"}, {30, "0"}, {11, "0.5"},
                                 {21, "0"}, {31, "0"}, {70, "32"}, {71, "5"}, {3, "Standard"},
                                 {100, "AcDbAlignedDimension"}, {13, "0"}, {23, "0"}, {33, "0"}, {14, "1"},
                                 {24, "0"}, {34, "0"}, {100, "AcDbRotatedDimension"}});
    return section("TABLES", block_table(kDimensionBlock + block_record("90", "B1"))) +
           blocks(dimension_block() + block_of("91", "B1", "92", "90", line_in("90", "80", "90"))) +
           section("ENTITIES", dim) +
           section("OBJECTS", root({}) + dxf({{0, "BREAKDATA"}, {5, "80"}, {330, "90"}, {100, "AcDbBreakData"},
                                              {70, "0"}}) +
                                         (names_it ? dxf({{331, "90"}}) : std::string()));
}

// Two tables' round-trip xrecords at 80, each naming its table content
// (70, 71) by its data; the second moves.
std::string table_contents_of_xrecords() {
    const auto content = [](std::string_view h) {
        return dxf({{0, "TABLECONTENT"}, {5, h}, {330, "80"}, {100, "AcDbLinkedData"}, {1, "T"}, {300, ""},
                    {100, "AcDbLinkedTableData"}, {90, "0"}, {91, "0"}, {92, "0"}, {100, "AcDbFormattedTableData"},
                    {300, "TABLEFORMAT"}, {1, "TABLEFORMAT_BEGIN"}, {90, "4"}, {170, "0"}, {309, "TABLEFORMAT_END"},
                    {90, "0"}, {100, "AcDbTableContent"}});
    };
    const auto round_trip = [](std::string_view content) {
        return dxf({{0, "XRECORD"}, {5, "80"}, {330, "C"}, {100, "AcDbXrecord"}, {280, "1"}, {102, "ACAD_ROUNDTRIP"},
                    {360, content}});
    };
    return kSpacesOnly + section("OBJECTS", root({{"X", "80"}}) + round_trip("71") + round_trip("70") +
                                                content("70") + content("71"));
}

// Model space's line at 60, which reacts to the hatch at 70 it bounds; the
// dictionary at 70 lists the xrecord at 60, which it owns and reacts to.
// Both move.
std::string line_and_xrecord_reacting() {
    return kSpacesOnly + section("ENTITIES", model_line("60", "70") + hatch("70", "60")) +
           section("OBJECTS", root({{"D", "70"}}) + dictionary("70", "C", {{"N", "60"}}) +
                                  dxf({{0, "XRECORD"}, {5, "60"}, {102, "{ACAD_REACTORS"}, {330, "70"}, {102, "}"},
                                       {330, "70"}, {100, "AcDbXrecord"}, {280, "1"}, {1, "note"}}));
}

// Two xrecords at 80, the root's (kept) and that of the dictionary at 70
// (moved); and two dictionaries at 71, the root's (kept) and the one that
// lists the dictionary at 72 (moved).
std::string entries_at_one_handle() {
    return kSpacesOnly +
           section("OBJECTS", root({{"D", "70"}, {"Y", "80"}, {"E", "71"}}) + dictionary("70", "C", {{"N", "80"}}) +
                                  xrecord("80", "C") + xrecord("80", "70") + dictionary("71", "C", {}) +
                                  dictionary("71", "C", {{"F", "72"}}) + dictionary("72", "71", {}));
}

// Model space's line at 60 with its extension dictionary at 70, read
// first; then two dictionaries of the root at 70 too, which the root lists
// as D1 and D2, each listing an xrecord of its own (N1 at 71, N2 at 72).
std::string root_entries_at_an_extension_dictionary() {
    return kSpacesOnly + section("ENTITIES", model_line("60", {}, "70")) +
           section("OBJECTS", root({{"D1", "70"}, {"D2", "70"}}) + dictionary("70", "60", {}) +
                                  dictionary("70", "C", {{"N1", "71"}}) + dictionary("70", "C", {{"N2", "72"}}) +
                                  xrecord("71", "70") + xrecord("72", "70"));
}

// The multileader style at 62 of the style dictionary at 90, which it
// reacts to, and of model space's multileader at 90, which it reacts to
// next.
std::string style_of_a_multileader() {
    std::string style = multileader_style("62", "90", "0");
    style.insert(style.find("330\n"), dxf({{102, "{ACAD_REACTORS"}, {330, "90"}, {330, "90"}, {102, "}"}}));
    return kSpacesOnly + section("ENTITIES", multileader("90", "62")) +
           section("OBJECTS", root({{"ACAD_MLEADERSTYLE", "90"}}) + dictionary("90", "C", {{"Standard", "62"}}) +
                                  style);
}

// A link back names the record that names its holder, whatever else
// shares the handle, and each of several links to one handle the next that
// names it: a multileader style's reactors its dictionary and then the
// multileader that uses it; a dimension's reactor the break data that names the
// dimension, or only belongs to it, not the line of the block whose record
// shares the dimension's handle; a table content's owner the round-trip
// xrecord whose data names it, not the other table's at that handle; a
// dictionary's entry the record it owns and a dictionary's owner the one
// that lists it, not the other of their kind at that handle, and where two
// answer alike one of those, not the line's extension dictionary that kept
// the handle; a line's reactor the hatch it
// bounds, and the xrecord's at the line's handle the dictionary that lists
// it, each asked apart.
TEST(SharedHandleAnswers, ALinkBackNamesTheRecordThatNamesItsHolder) {
    const Said break_data_moved = [](const CadDocument& d) {
        const Dimension* dim = the<Dimension>(d);
        return std::vector<std::string>{
            handle_in_use_note("Object", Handle(0x80), moved_object(d, "BREAKDATA", Handle(0x80))),
            handle_in_use_note("Entity", Handle(0x90), dim ? dim->base().common.handle : Handle{})};
    };
    const auto break_data_named = [](const CadDocument& d) {
        const Dimension* dim = the<Dimension>(d);
        ASSERT_NE(dim, nullptr);
        EXPECT_EQ(entities_of(d, "B1"), std::vector<Handle>{Handle(0x80)});
        const Handle break_data = moved_object(d, "BREAKDATA", Handle(0x80));
        EXPECT_EQ(dim->base().common.reactors(), std::vector<Handle>{break_data});
        EXPECT_EQ(owner_of(d, break_data), dim->base().common.handle);
    };
    const SharedCase cases[] = {
        {"a multileader style's reactors, its dictionary and a multileader at one handle",
         style_of_a_multileader(),
         said_once("Object", 0x90,
                   [](const CadDocument& d) {
                       return dictionary_entry(d, d.header.named_objects_dictionary, "ACAD_MLEADERSTYLE");
                   }),
         [](const CadDocument& d) {
             const Handle dictionary = dictionary_entry(d, d.header.named_objects_dictionary, "ACAD_MLEADERSTYLE");
             const MultiLeaderStyle* style = object_at<MultiLeaderStyle>(d, Handle(0x62));
             ASSERT_NE(style, nullptr);
             EXPECT_TRUE(names_an_object(d, dictionary, "DICTIONARY"));
             EXPECT_EQ(style->owner_handle, dictionary);
             const auto kept = d.object_reactors.find(Handle(0x62));
             ASSERT_NE(kept, d.object_reactors.end());
             EXPECT_EQ(kept->second, (std::vector<Handle>{dictionary, Handle(0x90)}));
             EXPECT_EQ(the<MultiLeader>(d)->style_handle, Handle(0x62));
         }},
        {"dictionaries' entries and owners, two of a kind at one handle", entries_at_one_handle(),
         [](const CadDocument& d) {
             const Handle root = d.header.named_objects_dictionary;
             const Handle lister = dictionary_entry(d, dictionary_entry(d, root, "D"), "N");
             return std::vector<std::string>{handle_in_use_note("Object", Handle(0x80), lister),
                                             handle_in_use_note("Object", Handle(0x71), owner_of(d, Handle(0x72)))};
         },
         [](const CadDocument& d) {
             const Handle root = d.header.named_objects_dictionary;
             const Handle moved = dictionary_entry(d, Handle(0x70), "N");
             EXPECT_TRUE(names_an_object(d, moved, "XRECORD"));
             EXPECT_NE(moved, Handle(0x80));
             EXPECT_EQ(owner_of(d, moved), Handle(0x70));
             EXPECT_EQ(dictionary_entry(d, root, "Y"), Handle(0x80));
             EXPECT_EQ(owner_of(d, Handle(0x80)), root);
             const Handle lister = owner_of(d, Handle(0x72));
             EXPECT_NE(lister, Handle(0x71));
             EXPECT_EQ(dictionary_entry(d, lister, "F"), Handle(0x72));
             EXPECT_EQ(dictionary_entry(d, root, "E"), Handle(0x71));
         }},
        {"a dimension's reactor, the break data at a block's line", dimension_with_break_data(), break_data_moved,
         break_data_named},
        // Only the break data's owner names the dimension: what a record
        // owns answers its reactor before an entity at the handle.
        {"a dimension's reactor, the break data it owns at a block's line", dimension_with_break_data(false),
         break_data_moved, break_data_named},
        // Both dictionaries of the root answer its entries as closely, the
        // line's extension dictionary not at all: the first entry names the
        // first that answers, the second the next.
        {"a dictionary's entries, two that answer and one that does not at one handle",
         root_entries_at_an_extension_dictionary(),
         [](const CadDocument& d) {
             const Handle root = d.header.named_objects_dictionary;
             return std::vector<std::string>{
                 handle_in_use_note("Object", Handle(0x70), dictionary_entry(d, root, "D1")),
                 handle_in_use_note("Object", Handle(0x70), dictionary_entry(d, root, "D2"))};
         },
         [](const CadDocument& d) {
             const Handle root = d.header.named_objects_dictionary;
             const Handle d1 = dictionary_entry(d, root, "D1"), d2 = dictionary_entry(d, root, "D2");
             EXPECT_TRUE(names_an_object(d, dictionary_entry(d, d1, "N1"), "XRECORD"));
             EXPECT_TRUE(names_an_object(d, dictionary_entry(d, d2, "N2"), "XRECORD"));
             EXPECT_EQ(owner_of(d, d1), root);
             EXPECT_EQ(owner_of(d, d2), root);
             EXPECT_EQ(the<Line>(d)->common.xdictionary_handle(), std::optional<Handle>(Handle(0x70)));
             EXPECT_EQ(owner_of(d, Handle(0x70)), the<Line>(d)->common.handle);
         }},
        {"a table content's owner, the round-trip xrecord that names it", table_contents_of_xrecords(),
         object_moved("XRECORD", 0x80),
         [](const CadDocument& d) {
             // Each table content is owned by the xrecord that names it.
             std::size_t named = 0;
             for (const auto& [key, o] : d.objects)
                 if (const XRecord* x = o.get_if<XRecord>())
                     for (const XRecordReference& r : x->references) {
                         EXPECT_EQ(owner_of(d, r.handle), key);
                         ++named;
                     }
             EXPECT_EQ(named, 2u);
         }},
        {"a line's and an xrecord's reactors, both at one handle", line_and_xrecord_reacting(),
         [](const CadDocument& d) {
             const Handle dictionary = dictionary_entry(d, d.header.named_objects_dictionary, "D");
             return std::vector<std::string>{
                 handle_in_use_note("Object", Handle(0x70), dictionary),
                 handle_in_use_note("Object", Handle(0x60), dictionary_entry(d, dictionary, "N"))};
         },
         [](const CadDocument& d) {
             const Handle dictionary = dictionary_entry(d, d.header.named_objects_dictionary, "D");
             const Handle xrecord = dictionary_entry(d, dictionary, "N");
             EXPECT_TRUE(names_an_object(d, xrecord, "XRECORD"));
             EXPECT_EQ(the<Line>(d)->common.reactors(), std::vector<Handle>{Handle(0x70)});
             EXPECT_EQ(owner_of(d, xrecord), dictionary);
             EXPECT_EQ(object_at<XRecord>(d, xrecord)->reactors, std::vector<Handle>{dictionary});
         }},
    };
    for (const SharedCase& c : cases)
        for (const bool binary : {false, true}) read_and_through_dwg(c, binary);
}

// Model space's lines at 80, 81 and 82 and a group at 80 of the line at
// 82; the line at 81's "ACAD" data names 80.
std::string line_naming_a_group() {
    std::string named = model_line("81") + dxf({{1001, "ACAD"}, {1005, "80"}});
    return section("TABLES", appids({{"12", "ACAD"}}) + block_table()) + blocks() +
           section("ENTITIES", model_line("80") + named + model_line("82")) +
           section("OBJECTS", root({{"ACAD_GROUP", "1C0"}}) + dictionary("1C0", "C", {{"G1", "80"}}) +
                                  dxf({{0, "GROUP"}, {5, "80"}, {330, "1C0"}, {100, "AcDbGroup"}, {300, ""},
                                       {70, "0"}, {71, "1"}, {340, "82"}}));
}

// Blocks B2 (read first, its line keeps 80) and B1, whose line at 80
// moves and whose line at 82 names 80 by its "ACAD" data.
std::string line_data_in_b1() {
    const std::string named = line_in("40", "82") + dxf({{1001, "ACAD"}, {1005, "80"}});
    return section("TABLES", appids({{"12", "ACAD"}}) + block_table(block_record("30", "B2") + block_record("40", "B1"))) +
           blocks(block_of("31", "B2", "32", "30", line_in("30", "80")) +
                  block_of("41", "B1", "42", "40", line_in("40", "80") + named));
}

// Dynamic block B1 at 40 and block B2 at 30, each with a line at 80 (B2's,
// read first, keeps it), and B1's representation *U1 at 50 (its tag names
// B1) whose line's tag names 80: B1's line.
std::string representation_of_b1() {
    const std::string rep = dxf({{0, "BLOCK_RECORD"}, {5, "50"}, {330, "1"}, {100, "AcDbSymbolTableRecord"},
                                 {100, "AcDbBlockTableRecord"}, {2, "*U1"}, {70, "0"}, {1001, "AcDbBlockRepBTag"},
                                 {1070, "1"}, {1005, "40"}});
    const std::string tagged = line_in("50", "51") +
                               dxf({{1001, "AcDbBlockRepETag"}, {1070, "1"}, {1071, "0"}, {1005, "80"}});
    return section("TABLES", appids({{"12", "ACAD"}, {"13", "AcDbBlockRepBTag"}, {"14", "AcDbBlockRepETag"}}) +
                                 block_table(block_record("30", "B2") + block_record("40", "B1") + rep)) +
           blocks(block_of("31", "B2", "32", "30", line_in("30", "80")) +
                  block_of("41", "B1", "42", "40", line_in("40", "80")) + block_of("52", "*U1", "53", "50", tagged));
}

// The same, where *U1's record carries no tag: the representation data
// at 55, in its extension dictionary at 54, names B1.
std::string representation_of_b1_by_its_data() {
    std::string out = representation_of_b1();
    const std::string tag = dxf({{1001, "AcDbBlockRepBTag"}, {1070, "1"}, {1005, "40"}});
    out.replace(out.find(tag), tag.size(), "");
    const std::string record = dxf({{5, "50"}});
    out.insert(out.find(record) + record.size(), dxf({{102, "{ACAD_XDICTIONARY"}, {360, "54"}, {102, "}"}}));
    return out + section("OBJECTS", root({}) +
                                        dictionary("54", "50", {{"AcDbBlockRepresentation", "55"}}) +
                                        dxf({{0, "ACDB_BLOCKREPRESENTATION_DATA"}, {5, "55"}, {330, "54"},
                                             {100, "AcDbBlockRepresentationData"}, {70, "1"}, {340, "40"}}));
}

// A handle of extended data: where its application says nothing of what
// it names, an object before an entity and, of the entities, the one that
// kept the handle, whatever block the holder stands in (a line's "ACAD"
// data names the group, not model space's line; another block's line, not
// its own block's that moved); a
// block representation's entity tag names the entity of the block the
// representation was made from (its record's tag names it, or else its
// representation data), not the other block's that kept the handle.
TEST(SharedHandleAnswers, ExtendedDataNamesByItsApplication) {
    const auto represents_b1 = [](const CadDocument& d) {
        const std::vector<Handle> b1 = entities_of(d, "B1"), rep = entities_of(d, "*U1");
        ASSERT_EQ(b1.size(), 1u);
        ASSERT_EQ(rep.size(), 1u);
        EXPECT_EQ(data_handles(d.get_entity(rep[0]), "AcDbBlockRepETag"), b1);
    };
    const SharedCase cases[] = {
        {"a line's data, a group at a line's handle", line_naming_a_group(), object_moved("GROUP", 0x80),
         [](const CadDocument& d) {
             const Handle group = moved_object(d, "GROUP", Handle(0x80));
             EXPECT_TRUE(names_an_object(d, group, "GROUP"));
             EXPECT_EQ(data_handles(d.get_entity(Handle(0x81)), "ACAD"), std::vector<Handle>{group});
         }},
        {"a line's data, a line of its block and one of another at one handle", line_data_in_b1(),
         said_of_records(entity_moved(0x80, [](const CadDocument& d) { return entities_of(d, "B1").at(0); })),
         [](const CadDocument& d) {
             const std::vector<Handle> b1 = entities_of(d, "B1");
             ASSERT_EQ(b1.size(), 2u);
             EXPECT_EQ(data_handles(d.get_entity(b1[1]), "ACAD"), std::vector<Handle>{Handle(0x80)});
         }},
        {"a representation's entity tag", representation_of_b1(),
         said_of_records(entity_moved(0x80, [](const CadDocument& d) { return entities_of(d, "B1").at(0); })),
         represents_b1},
        {"a representation's entity tag, its block named by its data", representation_of_b1_by_its_data(),
         said_of_records(entity_moved(0x80, [](const CadDocument& d) { return entities_of(d, "B1").at(0); })),
         represents_b1},
    };
    for (const SharedCase& c : cases)
        for (const bool binary : {false, true}) read_and_through_dwg(c, binary);
}

// B1 (record 40) with its line at 80, read after B2's line at 80; B1's
// visibility parameter at 45, in B1's extension dictionary (at 43, or at
// 80 too, read before the grip), shows the line and keeps its grip at 80
// in its state.
std::string visibility_with_grip(std::string_view dictionary) {
    const std::string b1 = dxf({{0, "BLOCK_RECORD"}, {5, "40"}, {102, "{ACAD_XDICTIONARY"}, {360, dictionary},
                                {102, "}"}, {330, "1"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbBlockTableRecord"},
                                {2, "B1"}});
    const auto owned = [&](std::string_view type, std::string_view h) {
        return dxf({{0, type}, {5, h}, {102, "{ACAD_REACTORS"}, {330, dictionary}, {102, "}"}, {330, dictionary}});
    };
    return section("TABLES", block_table(block_record("30", "B2") + b1)) +
           blocks(block_of("31", "B2", "32", "30", line_in("30", "80")) +
                  block_of("41", "B1", "42", "40", line_in("40", "80"))) +
           section("OBJECTS",
                   root({}) +
                       dxf({{0, "DICTIONARY"}, {5, dictionary}, {330, "40"}, {100, "AcDbDictionary"}, {280, "1"},
                            {281, "1"}, {3, "VISIBILITY"}, {360, "45"}, {3, "GRIP"}, {360, "80"}}) +
                       owned("BLOCKVISIBILITYPARAMETER", "45") +
                       dxf({{100, "AcDbBlockVisibilityParameter"}, {281, "1"}, {301, "Vis"}, {302, ""}, {93, "1"},
                            {331, "80"}, {92, "1"}, {303, "A"}, {94, "1"}, {332, "80"}, {95, "1"}, {333, "80"}}) +
                       owned("BLOCKVISIBILITYGRIP", "80") + dxf({{100, "AcDbBlockGrip"}}));
}

// A visibility state's parameters and grips (333) name the grip, not the
// block's line at its handle; the entities it shows (331, 332) the line of
// its own block, not the other block's that kept the handle, also where
// the block's dictionary shares that handle.
TEST(SharedHandleAnswers, AVisibilityStateNamesItsGripsAndItsBlocksEntities) {
    const auto grip = [](const CadDocument& d) { return moved_object(d, "BLOCKVISIBILITYGRIP", Handle(0x80)); };
    const auto dictionary = [](const CadDocument& d) {
        const BlockVisibilityParameter* v = the<BlockVisibilityParameter>(d);
        return v ? v->owner_handle : Handle{};
    };
    const auto check = [&](const CadDocument& d) {
        const std::vector<Handle> b1 = entities_of(d, "B1");
        ASSERT_EQ(b1.size(), 1u);
        EXPECT_TRUE(names_an_object(d, grip(d), "BLOCKVISIBILITYGRIP"));
        EXPECT_EQ(dictionary_entry(d, dictionary(d), "GRIP"), grip(d));
        EXPECT_EQ(owner_of(d, grip(d)), dictionary(d));
        const BlockVisibilityParameter* v = the<BlockVisibilityParameter>(d);
        ASSERT_TRUE(v && v->states.size() == 1);
        EXPECT_EQ(v->entities, b1);
        EXPECT_EQ(v->states[0].first_handles, b1);
        EXPECT_EQ(v->states[0].second_handles, std::vector<Handle>{grip(d)});
    };
    const SharedCase cases[] = {
        {"a visibility state", visibility_with_grip("43"),
         [&](const CadDocument& d) {
             return std::vector<std::string>{handle_in_use_note("Object", Handle(0x80), grip(d)),
                                             handle_in_use_note("Entity", Handle(0x80), entities_of(d, "B1").at(0))};
         },
         check},
        {"a visibility state, its dictionary at the grip's handle", visibility_with_grip("80"),
         [&](const CadDocument& d) {
             return std::vector<std::string>{handle_in_use_note("Object", Handle(0x80), dictionary(d)),
                                             handle_in_use_note("Object", Handle(0x80), grip(d)),
                                             handle_in_use_note("Entity", Handle(0x80), entities_of(d, "B1").at(0))};
         },
         check},
    };
    for (const SharedCase& c : cases)
        for (const bool binary : {false, true}) read_and_through_dwg(c, binary);
}

// B1 (record 40, extension dictionary 43) whose entity at 45 (`entity`
// gives it) the visibility parameter at 45, read after it, shows; its
// state keeps the parameter itself and its grip at 46.
std::string visibility_at_its_entity(const std::string& entity) {
    const std::string b1 = dxf({{0, "BLOCK_RECORD"}, {5, "40"}, {102, "{ACAD_XDICTIONARY"}, {360, "43"}, {102, "}"},
                                {330, "1"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbBlockTableRecord"}, {2, "B1"}});
    const auto owned = [](std::string_view type, std::string_view h) {
        return dxf({{0, type}, {5, h}, {102, "{ACAD_REACTORS"}, {330, "43"}, {102, "}"}, {330, "43"}});
    };
    return section("TABLES", block_table(b1)) + blocks(block_of("41", "B1", "42", "40", entity)) +
           section("OBJECTS",
                   root({}) +
                       dxf({{0, "DICTIONARY"}, {5, "43"}, {330, "40"}, {100, "AcDbDictionary"}, {280, "1"},
                            {281, "1"}, {3, "VISIBILITY"}, {360, "45"}, {3, "GRIP"}, {360, "46"}}) +
                       owned("BLOCKVISIBILITYPARAMETER", "45") +
                       dxf({{100, "AcDbBlockVisibilityParameter"}, {281, "1"}, {301, "Vis"}, {302, ""}, {93, "1"},
                            {331, "45"}, {92, "1"}, {303, "A"}, {94, "1"}, {332, "45"}, {95, "2"}, {333, "45"},
                            {333, "46"}}) +
                       owned("BLOCKVISIBILITYGRIP", "46") + dxf({{100, "AcDbBlockGrip"}}));
}

// A field that names its own record's handle names the record where the
// record is of a kind the field names: a visibility state's parameters and
// grips keep the parameter, not the line or attribute definition of its
// block that kept the handle (each section, or each part counting down,
// numbered from 1); what it shows stays that entity.
TEST(SharedHandleAnswers, AFieldNamingItsOwnRecordNamesIt) {
    const std::string attdef = head("ATTDEF", "45", "40") +
                               dxf({{100, "AcDbText"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {1, ""},
                                    {100, "AcDbAttributeDefinition"}, {3, "Tag?"}, {2, "TAG"}, {70, "0"}});
    const auto parameter = [](const CadDocument& d) {
        return moved_object(d, "BLOCKVISIBILITYPARAMETER", Handle(0x45));
    };
    const auto check = [&](const CadDocument& d) {
        const BlockVisibilityParameter* v = the<BlockVisibilityParameter>(d);
        ASSERT_TRUE(v && v->states.size() == 1);
        EXPECT_EQ(v->handle, parameter(d));
        EXPECT_EQ(entities_of(d, "B1"), std::vector<Handle>{Handle(0x45)});
        EXPECT_EQ(v->entities, std::vector<Handle>{Handle(0x45)});
        EXPECT_EQ(v->states[0].first_handles, std::vector<Handle>{Handle(0x45)});
        EXPECT_EQ(v->states[0].second_handles, (std::vector<Handle>{v->handle, Handle(0x46)}));
        EXPECT_EQ(dictionary_entry(d, Handle(0x43), "VISIBILITY"), v->handle);
    };
    const SharedCase cases[] = {
        {"a visibility parameter at its block's line", visibility_at_its_entity(line_in("40", "45")),
         object_moved("BLOCKVISIBILITYPARAMETER", 0x45), check},
        {"a visibility parameter at its block's attribute definition", visibility_at_its_entity(attdef),
         object_moved("BLOCKVISIBILITYPARAMETER", 0x45), check},
    };
    for (const SharedCase& c : cases)
        for (const bool binary : {false, true}) read_and_through_dwg(c, binary);
}

}  // namespace
}  // namespace plotwerk::io::dwg
