// Files that give one handle to records of different kinds, as writers do
// that number each section or each table from a counter of its own, and
// files whose handles carry blanks or are missing. One record keeps the
// handle, the other moves, said once, and every reference goes to the
// record the file meant: found here by its kind and name, read and through
// DXF -> DWG -> DXF.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/class_objects.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"
#include "plotwerk/io/dwg/tests/shared_handles_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace places;
using namespace shared_fixture;

// A table record moved off another table's handle: each field that can
// name only one table names the record of that table.
TEST(SharedHandles, AFieldNamesTheRecordOfItsTable) {
    // Each case holds a name, the sections of the file, a function that gives the notes to expect
    // and a function that checks the drawing. The notes come from a function of the drawing
    // because the handle a moved record ends up with is known only after the read: the case fixes
    // the handle that was given up, here 0x74, 0x50, 0x51 and 0x52, and looks up the record that
    // moved by its name.
    const SharedCase cases[] = {
        {"a viewport's frozen layer, the layer at a block record's handle",
         section("TABLES", table("LAYER", "2", layer("74", "FROZEN")) + block_table(block_record("74", "B1"))) +
             blocks(block("75", "B1", "76", "74")) + section("ENTITIES", viewport("90", "74")),
         said_once("Table record", 0x74, [](const CadDocument& d) { return handle_named(d.layers, "FROZEN"); }),
         [](const CadDocument& d) {
             // Order in the file does not decide this one: the LAYER table with FROZEN at 74 is
             // read before the block record B1 at 74, yet the block record is the one that stays
             // and the layer moves.
             EXPECT_EQ(handle_named(d.block_records, "B1"), Handle(0x74));
             const Viewport* v = the<Viewport>(d);
             ASSERT_NE(v, nullptr);
             // The viewport was written with 74 in its list, which after the read is the handle of
             // B1. The entry has to follow FROZEN to its new handle, since a list of frozen layers
             // can hold layers alone; left at 0x74 it would name a block record.
             EXPECT_EQ(v->frozen_layers, std::vector<Handle>{handle_named(d.layers, "FROZEN")});
         }},
        {"a layout's UCS, the UCS at a layer's handle",
         section("TABLES", table("LAYER", "2", layer("50", "L1")) + table("UCS", "7", ucs("50", "U1")) +
                               block_table()) +
             blocks() +
             section("OBJECTS", root({{"ACAD_LAYOUT", "1A0"}}) + dictionary("1A0", "C", {{"Layout1", "1A1"}}) +
                                    layout("1A1", "1A0", "Layout1", "1B", {}, "50")),
         said_once("Table record", 0x50, [](const CadDocument& d) { return handle_named(d.ucss, "U1"); }),
         [](const CadDocument& d) {
             // Here the layer keeps the handle and the other record moves, unlike in the case
             // before, where the layer gave way to a block record. Which table record stays
             // depends on the two tables that meet.
             EXPECT_EQ(handle_named(d.layers, "L1"), Handle(0x50));
             const Layout* l = layout_named(d, "Layout1");
             ASSERT_NE(l, nullptr);
             // The layout was written with the one UCS handle 50, and both its named and its base
             // UCS are checked against U1. Comparing with the handle looked up by name, not with a
             // number, keeps the test free of whichever handle U1 was given.
             EXPECT_EQ(l->named_ucs_handle, handle_named(d.ucss, "U1"));
             EXPECT_EQ(l->base_ucs_handle, handle_named(d.ucss, "U1"));
         }},
        {"a multileader style's line type, the line type at the viewport configuration's handle",
         section("TABLES", table("VPORT", "8", vport("51")) + table("LTYPE", "5", line_type("51", "DASH"))) +
             section("OBJECTS", root({{"ACAD_MLEADERSTYLE", "1B0"}}) + dictionary("1B0", "C", {{"Standard", "1B1"}}) +
                                    multileader_style("1B1", "1B0", "51")),
         said_once("Table record", 0x51, [](const CadDocument& d) { return handle_named(d.line_types, "DASH"); }),
         [](const CadDocument& d) {
             // The viewport configuration stays at 0x51 and DASH moves, so the style's field,
             // written as 51, has to change its value to go on meaning the line type. A field left
             // as it was read would now name a viewport configuration.
             EXPECT_EQ(handle_named(d.vports, "*Active"), Handle(0x51));
             const MultiLeaderStyle* s = the<MultiLeaderStyle>(d);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->leader_line_type_handle, handle_named(d.line_types, "DASH"));
         }},
        {"a line type's and a dimension style's text style, the style at a layer's handle",
         section("TABLES", table("LTYPE", "5", line_type("53", "TXT", "52")) + table("LAYER", "2", layer("52", "L1")) +
                               table("STYLE", "3", text_style("52", "S1")) +
                               table("DIMSTYLE", "A", dim_style("54", "D1", "52"))),
         said_once("Table record", 0x52, [](const CadDocument& d) { return handle_named(d.text_styles, "S1"); }),
         [](const CadDocument& d) {
             EXPECT_EQ(handle_named(d.layers, "L1"), Handle(0x52));
             // Two fields in two tables were written with 52: the text style of an element of the
             // line type TXT and that of the dimension style D1. Both are compared with this one
             // handle. TXT is read before the STYLE table, so its reference is met before the text
             // style it names.
             const Handle style = handle_named(d.text_styles, "S1");
             const LineType* t = d.line_types.get("TXT");
             // The size is asserted before the element is indexed. ASSERT_TRUE leaves the function
             // on failure, so a line type that lost its element is reported as a failed test and
             // does not lead to a read past the end.
             ASSERT_TRUE(t && t->elements.size() == 1);
             EXPECT_EQ(t->elements[0].style_handle, std::optional<Handle>(style));
             const DimStyle* s = d.dim_styles.get("D1");
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->dimtxsty_handle, std::optional<Handle>(style));
         }},
    };
    // Each case is a complete file of its own, so the cases share no drawing and a failure in one
    // leaves the input of the next as it was.
    for (const SharedCase& c : cases) read_and_through_dwg(c);
}

// An object moved off another object's handle: what names it by kind
// (extension dictionaries, styles, definitions) follows it, and so do
// what it owns and the dictionary entry that lists it.
TEST(SharedHandles, AnObjectThatMovesTakesWhatNamesIt) {
    // Walks from the owner down to its dictionary and on to the NOTE entry, and checks the owner
    // link back up at both steps. The handles are taken from the drawing on the way, because the
    // dictionary no longer has the 60 it was written with. The lambda returns nothing, as
    // ASSERT_TRUE needs in order to return early.
    auto notes_dictionary = [](const CadDocument& d, Handle owner) {
        const std::optional<Handle> x = d.extension_dictionary_handle(owner);
        ASSERT_TRUE(x);
        // Checking the kind is what tells a moved reference from one left behind: at 0x60 there is
        // still a record, but it is the xrecord, so a test that the handle names something would
        // pass either way.
        EXPECT_TRUE(names_an_object(d, *x, "DICTIONARY"));
        EXPECT_EQ(owner_of(d, *x), owner);
        const Handle note = dictionary_entry(d, *x, "NOTE");
        EXPECT_TRUE(names_an_object(d, note, "XRECORD"));
        // The note was written with owner 60, which is also the handle of the other xrecord. It
        // has to name the dictionary at its new handle: what an object owns moves its owner link
        // along with it.
        EXPECT_EQ(owner_of(d, note), *x);
        // The other half of the rule: the xrecord that was read first stays at 0x60, and the root
        // dictionary's entry X goes on naming it. References meant for the record that stays must
        // not be carried off with the one that moves.
        EXPECT_TRUE(names_an_object(d, Handle(0x60), "XRECORD"));
        EXPECT_EQ(dictionary_entry(d, d.header.named_objects_dictionary, "X"), Handle(0x60));
    };
    // The xrecord stands ahead of the dictionary that repeats its handle in OBJECTS, so the
    // xrecord holds 60 by the time the dictionary is read, and the dictionary is the one to move.
    // Swapping the two would turn round what the cases expect.
    const std::string xrecord_first = root({{"X", "60"}}) + xrecord("60", "C");
    // The view's case puts its extension dictionary into the record by position: the length of the
    // pairs for the record's type and handle is the offset just after the handle, where such a
    // group belongs. That offset holds as long as the record starts with exactly those two pairs.
    const SharedCase cases[] = {
        {"an entity's extension dictionary at an xrecord's handle",
         kSpacesOnly + section("ENTITIES", model_line("80", {}, "60")) +
             section("OBJECTS", xrecord_first + dictionary("60", "80", {{"NOTE", "61"}}) + xrecord("61", "60")),
         said_once("Object", 0x60, [](const CadDocument& d) { return the<Line>(d)->common.xdictionary_handle().value_or(Handle{}); }),
         [&](const CadDocument& d) { notes_dictionary(d, the<Line>(d)->common.handle); }},
        {"a view's extension dictionary at an xrecord's handle",
         section("TABLES", table("VIEW", "6",
                                 record("VIEW", "70", "AcDbViewTableRecord", "V1",
                                        dxf({{40, "10"}, {10, "0"}, {20, "0"}, {41, "10"}}))
                                     .insert(dxf({{0, "VIEW"}, {5, "70"}}).size(),
                                             dxf({{102, "{ACAD_XDICTIONARY"}, {360, "60"}, {102, "}"}}))) +
                           block_table()) +
             blocks() +
             section("OBJECTS", xrecord_first + dictionary("60", "70", {{"NOTE", "61"}}) + xrecord("61", "60")),
         said_once("Object", 0x60, [](const CadDocument& d) { return d.extension_dictionary_handle(Handle(0x70)).value_or(Handle{}); }),
         [&](const CadDocument& d) { notes_dictionary(d, Handle(0x70)); }},
        {"a multileader style at an xrecord's handle",
         kSpacesOnly + section("ENTITIES", multileader("80", "62")) +
             section("OBJECTS", root({{"X", "62"}, {"ACAD_MLEADERSTYLE", "1B0"}}) + xrecord("62", "C") +
                                    dictionary("1B0", "C", {{"Standard", "62"}}) +
                                    multileader_style("62", "1B0", "0")),
         said_once("Object", 0x62, [](const CadDocument& d) { return the<MultiLeader>(d)->style_handle.value_or(Handle{}); }),
         [](const CadDocument& d) {
             // Two dictionary entries were written with 62: X in the root, meant for the xrecord,
             // and Standard in ACAD_MLEADERSTYLE, meant for the style. The multileader's own field
             // gives the style's new handle, and the last argument gives the handle and kind of
             // the record that stayed.
             listed_where_it_moved<MultiLeaderStyle>(d, the<MultiLeader>(d)->style_handle, "ACAD_MLEADERSTYLE",
                                                     "Standard", {0x62, "XRECORD"});
         }},
        {"an image definition at the raster variables' handle",
         kSpacesOnly + section("ENTITIES", image("80", "63", "64")) +
             section("OBJECTS", root({{"ACAD_IMAGE_VARS", "63"}, {"ACAD_IMAGE_DICT", "1C0"}}) +
                                    raster_variables("63") + dictionary("1C0", "C", {{"PICTURE", "63"}}) +
                                    image_definition("63", "1C0", "64") + image_reactor("64", "80")),
         said_once("Object", 0x63, [](const CadDocument& d) { return the<RasterImage>(d)->image_definition_handle.value_or(Handle{}); }),
         [](const CadDocument& d) {
             // The same shape with the raster variables as the record that stays: ACAD_IMAGE_VARS
             // and PICTURE were both written as 63. The variables come first in OBJECTS and keep
             // it, so PICTURE and the image's definition field have to follow the image
             // definition.
             listed_where_it_moved<ImageDefinition>(d, the<RasterImage>(d)->image_definition_handle,
                                                    "ACAD_IMAGE_DICT", "PICTURE", {0x63, "RASTERVARIABLES"});
         }},
    };
    for (const SharedCase& c : cases) read_and_through_dwg(c);
}

// An object moved off an entity's handle: a field that may name either
// goes to the one that links back (a reactor's target that names what
// reacts to it, an owner that names what it owns); a field that names
// entities keeps the entity.
TEST(SharedHandles, AnObjectOffAnEntitysHandleLeavesTheEntityItsReferences) {
    // Used by the first case alone, where the definition has the handle 1C1 to itself. The second
    // case spells out its own dictionary, because there PICTURE has to name 80, the handle the
    // definition shares with the image.
    const std::string image_objects = root({{"ACAD_IMAGE_DICT", "1C0"}}) + dictionary("1C0", "C", {{"PICTURE", "1C1"}});
    // Shared by the first two cases, which differ in what moves. In the first the reactor leaves
    // 80; in the second the definition leaves 80 and the reactor stays at 81. In both, image and
    // reactor have to name each other afterwards.
    auto reactor_owned_by_image = [](const CadDocument& d) {
        const RasterImage* i = the<RasterImage>(d);
        const ImageDefinitionReactor* r = the<ImageDefinitionReactor>(d);
        ASSERT_TRUE(i && r);
        // In the first case the image at 80 was written with 80 as its reactor, which read
        // literally is the image itself. The field holds a reactor, so it goes to the object that
        // moved, while the owner below, also written as 80, goes to the image.
        EXPECT_EQ(i->definition_reactor_handle, std::optional<Handle>(r->handle));
        EXPECT_EQ(r->owner_handle, i->common.handle);
    };
    // All four cases put the objects after the entities, and in each the entity keeps the handle
    // and the object moves. The cases then differ in which fields were written with the shared
    // handle and what evidence there is for the one or the other.
    const SharedCase cases[] = {
        {"the image definition's reactor at the image's handle",
         kSpacesOnly + section("ENTITIES", image("80", "1C1", "80")) +
             section("OBJECTS", image_objects + image_definition("1C1", "1C0", "80") + image_reactor("80", "80")),
         said_once("Object", 0x80, [](const CadDocument& d) { return the<ImageDefinitionReactor>(d)->handle; }),
         reactor_owned_by_image},
        {"the image definition at the image's handle",
         kSpacesOnly + section("ENTITIES", image("80", "80", "81")) +
             section("OBJECTS", root({{"ACAD_IMAGE_DICT", "1C0"}}) + dictionary("1C0", "C", {{"PICTURE", "80"}}) +
                                    image_definition("80", "1C0", "81") + image_reactor("81", "80")),
         said_once("Object", 0x80, [](const CadDocument& d) { return the<ImageDefinition>(d)->handle; }),
         reactor_owned_by_image},
        {"an xrecord at a hatch's handle",
         kSpacesOnly + section("ENTITIES", model_line("81", "80") + hatch("80", "81")) +
             section("OBJECTS", root({{"X", "80"}}) + xrecord("80", "C")),
         said_once("Object", 0x80, [](const CadDocument& d) { return dictionary_entry(d, d.header.named_objects_dictionary, "X"); }),
         [](const CadDocument& d) {
             const Hatch* h = the<Hatch>(d);
             const Line* l = the<Line>(d);
             ASSERT_TRUE(h && l);
             // The line at 81 names 80 as its reactor, and both a hatch and an xrecord were
             // written there. The hatch's boundary names 81 in return and the xrecord names
             // nothing, so the reactor belongs to the hatch, which kept 0x80.
             EXPECT_EQ(l->common.reactors(), std::vector<Handle>{h->common.handle});
             ASSERT_EQ(h->boundary_paths.size(), 1u);
             EXPECT_EQ(h->boundary_paths[0].boundary_handles, std::vector<Handle>{l->common.handle});
             // The boundary link and the flag are checked together, since an associative hatch is
             // tied to the entities of its boundary: a path that kept its handle but lost the flag
             // would no longer follow the line.
             EXPECT_TRUE(h->associative);
         }},
        {"xrecords at a dimension's and its geometry's handles",
         section("TABLES", block_table(kDimensionBlock)) + blocks(dimension_block()) +
             section("ENTITIES", model_line("81", "83") + dimension("80", "82")) +
             section("OBJECTS", root({{"X", "80"}, {"Y", "81"}}) + xrecord("80", "C") + xrecord("81", "C") +
                                    association("82", "80", "83", "81")),
         [](const CadDocument& d) {
             // Two xrecords move in this case, so two notes are expected. Each new handle is found
             // through the root dictionary entry that lists the xrecord, X for the one from 80 and
             // Y for the one from 81, which also requires those entries to have followed.
             const Handle root = d.header.named_objects_dictionary;
             return std::vector<std::string>{
                 handle_in_use_note("Object", Handle(0x80), dictionary_entry(d, root, "X")),
                 handle_in_use_note("Object", Handle(0x81), dictionary_entry(d, root, "Y"))};
         },
         [](const CadDocument& d) {
             const objects::AssocDimensionAssociation* a = the_association(d);
             ASSERT_NE(a, nullptr);
             // The association was written with 80 for its dimension and 81 for what it measures,
             // and each of those is an xrecord's handle too. Both fields name entities, so both
             // keep the values they were read with, though a second record was met at each handle.
             EXPECT_EQ(a->dimension, the<Dimension>(d)->common().handle);
             ASSERT_EQ(a->references[0].size(), 1u);
             EXPECT_EQ(a->references[0][0].main_objects, std::vector<Handle>{the<Line>(d)->common.handle});
         }},
    };
    for (const SharedCase& c : cases) read_and_through_dwg(c);
}

// A block's line and a model line on one handle, and model space's sort
// table ordering the line at that handle.
std::string sorted_lines(std::string_view h) {
    // The handle h is written three times: on the line in block B1, on the line in model space,
    // and as the entity of the sort table's one entry (331). The code 5 that follows the 331 is
    // that entry's sort handle, 1D4, not a second handle of the table. With h as 1F it also equals
    // the handle of model space's record, which the table names as its block.
    return section("TABLES", block_table(block_record("40", "B1"))) +
           blocks(block_of("41", "B1", "42", "40", line_in("40", h))) + section("ENTITIES", model_line(h)) +
           section("OBJECTS", root({}) + dictionary("1D2", "1F", {{"ACAD_SORTENTS", "1D3"}}) +
                                  dxf({{0, "SORTENTSTABLE"}, {5, "1D3"}, {330, "1D2"}, {100, "AcDbSortentsTable"},
                                       {330, "1F"}, {331, h}, {5, "1D4"}}));
}
// The sort table orders the model line, which moved off the handle.
std::function<void(const CadDocument&)> model_line_sorted(std::uint64_t gave_up) {
    // Captures the number by value, because the function returned is called long after this one
    // has ended. The argument is the handle both lines were written with.
    return [=](const CadDocument& d) {
        const SortEntitiesTable* s = the<SortEntitiesTable>(d);
        ASSERT_TRUE(s && s->entries().size() == 1);
        // Matters most for 1F, where the same number stands in the table both as its block and as
        // the entity it orders: the block has to stay model space's record while the entry goes to
        // a line.
        EXPECT_EQ(s->block_handle, handle_named(d.block_records, "*Model_Space"));
        // Guards the check below it. If the model line had kept the shared handle, the entry would
        // match it unresolved, and the test would pass without showing that the reference had
        // followed anything.
        EXPECT_NE(model_line_of(d), Handle(gave_up));
        EXPECT_EQ(s->entries()[0].entity, model_line_of(d));
    };
}

// An entity moved off a table record's handle, or off an earlier entity's:
// the groups, draw orders, associations and hatches that name entities
// name it, and its extension dictionary names it as its owner.
TEST(SharedHandles, AnEntityThatMovesTakesItsMembershipsAndDictionary) {
    // Everything here that can hold an entity is written with 50: the member of group G1, the
    // entry of the sort table and the geometry of the association. The layer L1 has that handle
    // too and keeps it, so each of them has to change to the line's new handle.
    const std::string members = root({{"ACAD_GROUP", "1D0"}}) + dictionary("1D0", "C", {{"G1", "1D1"}}) +
                                dxf({{0, "GROUP"}, {5, "1D1"}, {330, "1D0"}, {100, "AcDbGroup"}, {300, "g"},
                                     {70, "0"}, {71, "1"}, {340, "50"}}) +
                                dictionary("1D2", "1F", {{"ACAD_SORTENTS", "1D3"}}) +
                                dxf({{0, "SORTENTSTABLE"}, {5, "1D3"}, {330, "1D2"}, {100, "AcDbSortentsTable"},
                                     {330, "1F"}, {331, "50"}, {5, "1D4"}}) +
                                association("82", "81", "83", "50");
    // Reads the line's handle once and compares four places with it: group, sort table,
    // association and hatch boundary. They are kept in records of different kinds, so one that was
    // missed when the line moved shows up here as still naming 0x50, the layer.
    auto geometry_of_all = [](const CadDocument& d) {
        const Handle line = the<Line>(d)->common.handle;
        const Group* g = the<Group>(d);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->entities, std::vector<Handle>{line});
        const SortEntitiesTable* s = the<SortEntitiesTable>(d);
        ASSERT_TRUE(s && s->entries().size() == 1);
        EXPECT_EQ(s->entries()[0].entity, line);
        const objects::AssocDimensionAssociation* a = the_association(d);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->references[0][0].main_objects, std::vector<Handle>{line});
        // The dimension was written at 81, which no other record has, so it stays put. The check
        // makes sure that resolving the geometry leaves the association's other reference alone.
        EXPECT_EQ(a->dimension, the<Dimension>(d)->common().handle);
        const Hatch* h = the<Hatch>(d);
        ASSERT_TRUE(h && h->boundary_paths.size() == 1);
        EXPECT_EQ(h->boundary_paths[0].boundary_handles, std::vector<Handle>{line});
        EXPECT_TRUE(h->associative);
    };
    const SharedCase cases[] = {
        {"a line at a layer's handle",
         section("TABLES", table("LAYER", "2", layer("50", "L1")) + block_table(kDimensionBlock)) +
             blocks(dimension_block()) +
             section("ENTITIES", model_line("50", "83") + dimension("81", "82") + hatch("84", "50")) +
             section("OBJECTS", members),
         said_once("Entity", 0x50, [](const CadDocument& d) { return the<Line>(d)->common.handle; }),
         [&](const CadDocument& d) {
             // The notes say that the line moved; this makes sure the layer did not move as well.
             // A table record keeps its handle against an entity, so L1 remains at 0x50.
             EXPECT_EQ(handle_named(d.layers, "L1"), Handle(0x50));
             geometry_of_all(d);
         }},
        {"a viewport at a layer's handle",
         section("TABLES", table("LAYER", "2", layer("50", "L1")) + block_table()) + blocks() +
             section("ENTITIES", viewport("50", {}, "60")) +
             section("OBJECTS", root({}) + dictionary("60", "50", {{"NOTE", "61"}}) + xrecord("61", "60")),
         said_once("Entity", 0x50, [](const CadDocument& d) { return the<Viewport>(d)->common.handle; }),
         [](const CadDocument& d) {
             const Viewport* v = the<Viewport>(d);
             ASSERT_NE(v, nullptr);
             // The extension dictionary keeps its own handle, 60, and it is its owner link that
             // was written with the shared 50. The link is followed from the viewport, so both
             // directions have to hold after the move.
             const std::optional<Handle> x = v->common.xdictionary_handle();
             ASSERT_TRUE(x);
             // Written as 50, which now is the layer's handle. The viewport names this dictionary
             // as its own and the layer does not, so the owner has to become the viewport's new
             // handle.
             EXPECT_EQ(owner_of(d, *x), v->common.handle);
             EXPECT_EQ(handle_named(d.layers, "L1"), Handle(0x50));
         }},
        // The dimension comes after the block's line whose handle it repeats;
        // the association measures that line, which reacts to it.
        {"a dimension that repeats a line's handle",
         section("TABLES", block_table(kDimensionBlock + block_record("40", "B1"))) +
             blocks(dimension_block() + block_of("41", "B1", "42", "40", line_in("40", "43", "83"))) +
             section("ENTITIES", dimension("43", "82")) +
             section("OBJECTS", root({}) + association("82", "43", "83", "43")),
         said_once("Entity", 0x43, [](const CadDocument& d) { return the<Dimension>(d)->common().handle; }),
         [](const CadDocument& d) {
             const Dimension* dim = the<Dimension>(d);
             const Line* l = the<Line>(d);
             const objects::AssocDimensionAssociation* a = the_association(d);
             ASSERT_TRUE(dim && l && a);
             // BLOCKS comes before ENTITIES, so the line of B1 is the first entity at 43 and keeps
             // it; the dimension of model space is read later and moves. The owner is checked too,
             // to show that the line stayed in its block.
             EXPECT_EQ(l->common.handle, Handle(0x43));
             EXPECT_EQ(l->common.owner_handle, handle_named(d.block_records, "B1"));
             const std::optional<Handle> x = dim->common().xdictionary_handle();
             ASSERT_TRUE(x);
             EXPECT_EQ(owner_of(d, *x), dim->common().handle);
             // One record, two readings of one number: the association was written with 43 as its
             // dimension and 43 as the geometry it measures. The first has to become the
             // dimension's new handle and the second has to stay at 0x43 for the line, so a plain
             // replacement of 43 throughout the record would break one of them.
             EXPECT_EQ(a->dimension, dim->common().handle);
             EXPECT_EQ(a->references[0][0].main_objects, std::vector<Handle>{l->common.handle});
         }},
        // A sort table orders the entities of its block: of the block's
        // line and the model line that share a handle, the model's; the
        // same where they share the handle of model space's own record,
        // which the sort table names as its block.
        {"a model line at the handle of a block's line, ordered by the model's sort table", sorted_lines("50"),
         said_once("Entity", 0x50, [](const CadDocument& d) { return model_line_of(d); }), model_line_sorted(0x50)},
        {"a model line and a block's line at model space's record handle, ordered by the model's sort table",
         sorted_lines("1F"),
         [](const CadDocument& d) {
             // Model space's own record holds 1F, so neither line can stay there and two notes are
             // expected. The first is for the line in B1, whose section is read first, and the
             // second for the model line; each is found by the block it stands in.
             return std::vector<std::string>{
                 handle_in_use_note("Entity", Handle(0x1F), d.block_records.get("B1")->entity_handles.at(0)),
                 handle_in_use_note("Entity", Handle(0x1F), model_line_of(d))};
         },
         model_line_sorted(0x1F)},
        // A block record lists the references to its block: of the insert
        // and another block's line that share a handle, the insert.
        {"an insert at the handle of a block's line, listed by its block's record",
         section("TABLES", block_table(block_record("40", "B1") + dxf({{102, "{BLKREFS"}, {331, "50"}, {102, "}"}}) +
                                       block_record("44", "B2"))) +
             blocks(block("41", "B1", "42", "40") + block_of("45", "B2", "46", "44", line_in("44", "50"))) +
             section("ENTITIES", head("INSERT", "50", "1F") +
                                     dxf({{100, "AcDbBlockReference"}, {2, "B1"}, {10, "0"}, {20, "0"}, {30, "0"}})),
         said_once("Entity", 0x50, [](const CadDocument& d) { return the<Insert>(d)->common.handle; }),
         [](const CadDocument& d) {
             const Insert* i = the<Insert>(d);
             ASSERT_NE(i, nullptr);
             // The line in B2 was read first, in BLOCKS, and keeps 0x50, so the insert has to have
             // moved before the next check says anything: the list in B1's record was written as
             // 50, and B1 is what the insert refers to, while the line refers to no block.
             EXPECT_NE(i->common.handle, Handle(0x50));
             EXPECT_EQ(d.block_records.get("B1")->block_references, std::vector<Handle>{i->common.handle});
             // B2 lists the line at its old handle. Together with the check above, the two block
             // records show the one written number leading to two entities, each in the list where
             // it makes sense.
             EXPECT_EQ(d.block_records.get("B2")->entity_handles, std::vector<Handle>{Handle(0x50)});
         }},
    };
    for (const SharedCase& c : cases) read_and_through_dwg(c);
}

// Two block records with one handle: the later takes another, said, with its
// block, its entities and the inserts of it. Blanks around handles are
// trimmed. A record the file gives no handle keeps what the file gave with
// it. A record at the handle of the second of two records of one name
// (viewport configurations "*Active") takes it from that one.
TEST(SharedHandles, EveryRecordKeepsItsOwn) {
    // Written out pair by pair so that blanks can stand on both sides of the handles and owners of
    // the block's begin, its end and its line. A blank left on an owner would keep it from
    // matching the block record " 74 ", and the line would not be found in B1.
    const std::string padded_blocks = section(
        "BLOCKS", kSpaceBlocks + dxf({{0, "BLOCK"}, {5, " 75 "}, {330, " 74 "}, {100, "AcDbEntity"}, {8, "0"},
                                      {100, "AcDbBlockBegin"}, {2, "B1"}, {70, "0"}, {10, "0"}, {20, "0"}, {30, "0"},
                                      {3, "B1"}, {1, ""}}) +
                      line_in(" 74 ", " 77 ") +
                      dxf({{0, "ENDBLK"}, {5, " 76 "}, {330, " 74 "}, {100, "AcDbEntity"}, {8, "0"},
                           {100, "AcDbBlockEnd"}}));
    // The cases that expect an empty list of notes are as much a part of the test as the others:
    // trimming blanks, or giving a handle to a record that has none, moves no record off a handle,
    // so nothing is to be said.
    const SharedCase cases[] = {
        {"two block records",
         section("TABLES", block_table(block_record("74", "B1") + block_record("74", "B2"))) +
             blocks(block_of("75", "B1", "76", "74", line_in("74", "77")) +
                    block_of("78", "B2", "79", "74", line_in("74", "7A") + line_in("74", "7B"))) +
             section("ENTITIES", head("INSERT", "90", "1F") +
                                     dxf({{100, "AcDbBlockReference"}, {2, "B2"}, {10, "0"}, {20, "0"}, {30, "0"}})),
         said_once("Table record", 0x74, [](const CadDocument& d) { return handle_named(d.block_records, "B2"); }),
         [](const CadDocument& d) {
             const BlockRecord* b1 = d.block_records.get("B1");
             const BlockRecord* b2 = d.block_records.get("B2");
             ASSERT_TRUE(b1 && b2);
             EXPECT_EQ(b1->handle, Handle(0x74));
             // Every owner in both blocks was written as 74, so the owner cannot tell the two
             // apart. What does is the block an entity was read in: 77 stands in the block named
             // B1, 7A and 7B in the one named B2.
             EXPECT_EQ(b1->entity_handles, std::vector<Handle>{Handle(0x77)});
             EXPECT_EQ(b2->entity_handles, (std::vector<Handle>{Handle(0x7A), Handle(0x7B)}));
             // Checks the links in both directions for both blocks: the record lists the entity or
             // begin, and that entity or begin names the record as its owner. For B2 the owner has
             // to have changed from 74 to the record's new handle, or its contents would count as
             // those of B1.
             for (const BlockRecord* b : {b1, b2}) {
                 for (Handle h : b->entity_handles) EXPECT_EQ(d.get_entity(h)->common().owner_handle, b->handle);
                 const EntityType* begin = d.get_entity(b->block_entity_handle);
                 ASSERT_TRUE(begin && begin->get_if<Block>());
                 EXPECT_EQ(begin->get_if<Block>()->name, b->name);
                 EXPECT_EQ(begin->common().owner_handle, b->handle);
             }
             // The record moved, not what belongs to it: the begin was the one record written at
             // 78 and keeps it. The insert refers to its block by name, so it still leads to B2.
             EXPECT_EQ(b2->block_entity_handle, Handle(0x78));
             EXPECT_EQ(the<Insert>(d)->block_name, "B2");
         }},
        {"blanks around handles",
         section("TABLES", table("LAYER", " 2 ", layer(" 50 ", "L1", dxf({{1001, "ACAD"}, {1000, "data of L1"}}))) +
                               block_table(block_record(" 74 ", "B1"))) +
             padded_blocks + section("ENTITIES", model_line(" 80 ")) +
             section("OBJECTS", root({{"X", " 60 "}}) + xrecord(" 60 ", " C ")),
         [](const CadDocument&) { return std::vector<std::string>{}; },
         [](const CadDocument& d) {
             // The text " 50 " is read as 0x50, and the extended data has to be filed under that
             // same value: a record and its data that read the handle in different ways would no
             // longer find each other.
             EXPECT_EQ(handle_named(d.layers, "L1"), Handle(0x50));
             EXPECT_EQ(filed_text(d, Handle(0x50)), "data of L1");
             const BlockRecord* b = d.block_records.get("B1");
             ASSERT_NE(b, nullptr);
             EXPECT_EQ(b->handle, Handle(0x74));
             EXPECT_EQ(b->block_entity_handle, Handle(0x75));
             EXPECT_EQ(b->block_end_handle, Handle(0x76));
             EXPECT_EQ(b->entity_handles, std::vector<Handle>{Handle(0x77)});
             EXPECT_NE(d.get_entity(Handle(0x80)), nullptr);
             EXPECT_TRUE(names_an_object(d, Handle(0x60), "XRECORD"));
             // The owner was written as " C " and names the root dictionary once the blanks are
             // gone, so references are trimmed like a record's own handle.
             EXPECT_EQ(owner_of(d, Handle(0x60)), Handle(0xC));
         }},
        {"a record without a handle",
         section("TABLES", table("LAYER", "2",
                                 dxf({{0, "LAYER"}, {102, "{ACAD_XDICTIONARY"}, {360, "60"}, {102, "}"},
                                      {102, "{ACAD_REACTORS"}, {330, "62"}, {102, "}"}, {100, "AcDbSymbolTableRecord"},
                                      {100, "AcDbLayerTableRecord"}, {2, "L1"}, {70, "0"}, {62, "7"}, {6, "Continuous"},
                                      {1001, "ACAD"}, {1000, "data of L1"}})) +
                               table("STYLE", "3",
                                     dxf({{0, "STYLE"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbTextStyleTableRecord"},
                                          {2, "S1"}, {70, "0"}, {40, "0"}, {41, "1"}, {50, "0"}, {71, "0"}, {42, "2.5"},
                                          {3, "txt"}, {4, ""}, {1001, "ACAD"}, {1000, "data of S1"}}))) +
             section("OBJECTS", root({{"X", "62"}}) + dictionary("60", "0", {{"NOTE", "61"}}) + xrecord("61", "60") +
                                    xrecord("62", "C")),
         [](const CadDocument&) { return std::vector<std::string>{}; },
         [](const CadDocument& d) {
             // Both records were written with no handle, so they are looked up by name. The layer
             // has to have been given a handle that is not null, and what stood in its record
             // before any handle was known, dictionary, reactors and extended data, has to be
             // filed under it.
             const Handle l1 = handle_named(d.layers, "L1"), s1 = handle_named(d.text_styles, "S1");
             EXPECT_FALSE(l1.is_null());
             EXPECT_EQ(filed_text(d, l1), "data of L1");
             EXPECT_EQ(filed_text(d, s1), "data of S1");
             EXPECT_EQ(d.extension_dictionary_handle(l1), std::optional<Handle>(Handle(0x60)));
             // The file gives this dictionary the owner 0, as its writer had no handle to name.
             // The link is filled in from the other side: the layer names 60 as its extension
             // dictionary, so 60 gets the layer as owner.
             EXPECT_EQ(owner_of(d, Handle(0x60)), l1);
             EXPECT_EQ(reactors_of(d, l1), std::vector<Handle>{Handle(0x62)});
         }},
        // Of two tables of one handle the one read later moves, as any
        // record does whose handle an earlier one holds.
        {"two tables of one handle",
         section("TABLES", table("LAYER", "70", layer("50", "L1")) + table("LTYPE", "70", line_type("51", "DASH")) +
                               block_table()) +
             blocks(),
         said_once("Table control", 0x70, [](const CadDocument& d) { return d.line_types.handle(); }),
         [](const CadDocument& d) {
             EXPECT_EQ(d.layers.handle(), Handle(0x70));
             EXPECT_NE(d.line_types.handle(), Handle(0x70));
             // The header holds the handle of the line type table as well, so it has to change
             // together with the table. The records of both tables had handles of their own, 50
             // and 51, and stay as they were.
             EXPECT_EQ(d.header.line_types_control, d.line_types.handle());
             EXPECT_EQ(handle_named(d.layers, "L1"), Handle(0x50));
             EXPECT_EQ(handle_named(d.line_types, "DASH"), Handle(0x51));
         }},
        {"a block record at the second active viewport configuration's handle",
         section("TABLES", table("VPORT", "8", vport("51") + vport("52")) + block_table(block_record("52", "B1"))) +
             blocks(block("53", "B1", "54", "52")),
         said_once("Table record", 0x52, the_other_vport),
         [](const CadDocument& d) {
             // The block record takes 52 from a viewport configuration that was read before it, as
             // B1 did from a layer in an earlier test, so the configuration moves although it came
             // first.
             EXPECT_EQ(handle_named(d.block_records, "B1"), Handle(0x52));
             std::vector<Handle> active;
             // The two configurations have one name, so a lookup by name could not tell which of
             // them it found. The loop collects the handles in the table's order: the first stays
             // at 0x51, which the block record did not touch, and the second has left 0x52.
             for (const VPort& v : d.vports) {
                 EXPECT_EQ(v.name, "*Active");
                 active.push_back(v.handle);
             }
             ASSERT_EQ(active.size(), 2u);
             EXPECT_EQ(active[0], Handle(0x51));
             EXPECT_NE(active[1], Handle(0x52));
         }},
    };
    for (const SharedCase& c : cases) read_and_through_dwg(c);
}

// The pairs of a record as text.
std::string groups_text(const PreservedPairs& pairs) {
    // Gives the layout of a DXF text file, the group code on one line and its value on the next:
    // the pair (70, "1") becomes the text 70, a line break, 1 and a line break. The result can
    // therefore be appended to other records as it is.
    std::string out;
    for (const auto& [code, text] : pairs) out += fmt::format("{}\n{}\n", code, text);
    return out;
}
// An object of a class-backed kind with its value, owned by `owner`.
std::string class_object(std::string_view type, std::string_view h, std::string_view owner,
                         const ClassObjectData& value) {
    // The head is written here, since handle, reactors and owner are what the tests vary, and the
    // body comes from class_object_groups, so that a test can fill in the fields of a struct and
    // need not know their group codes. The owner is given as a reactor too, as a dictionary's
    // entry has it.
    return dxf({{0, type}, {5, h}, {102, "{ACAD_REACTORS"}, {330, owner}, {102, "}"}, {330, owner}}) +
           groups_text(object_reader::class_object::class_object_groups(value, {}, std::nullopt, DxfVersion::AC1032));
}
// Declares a class in the CLASSES section. The first name has to equal the type that class_object
// writes after its 0 code, because this is how a record in OBJECTS is matched to its class.
std::string class_entry(std::string_view name, std::string_view cpp) {
    return dxf({{0, "CLASS"}, {1, name}, {2, cpp}, {3, "ObjectDBX Classes"}, {90, "1025"}, {91, "1"}, {280, "0"},
                {281, "0"}});
}
const ClassObject* class_object_of(const CadDocument& d, std::string_view type) {
    // Finds the first object whose value is of the type asked for. The allocated check comes first
    // in the condition, so that get() is reached just for objects that hold a value.
    for (const ClassObject* o : all<ClassObject>(d))
        if (o->value.allocated() && object_reader::class_object::class_object_dxf_name(o->value.get()) == type)
            return o;
    // ASSERT macros return without a value and cannot stand in a function that returns a pointer.
    // The failure is recorded here with the type that was sought, and the caller still has to test
    // for null before it uses the result.
    ADD_FAILURE() << "no " << type;
    return nullptr;
}

// The fields that name one kind of record among those that shared a
// handle: a layout's last active viewport (the model layout's a viewport
// configuration, a paper layout's a viewport entity) and the text styles,
// arrow blocks and line types of the documentation view styles.
TEST(SharedHandles, AFieldNamesTheRecordOfItsKind) {
    namespace co = objects::class_object;
    // The fields are filled with the handles as the file gives them, before anything moves. Each
    // of the three numbers is shared with a layer: 52 by the text style S1 and L1, 53 by the line
    // type DASH and L2, 74 by the block B1 and L3.
    co::DetailViewStyle detail;
    detail.identifier_style = detail.view_label_text_style = Handle(0x52);
    detail.arrow_symbol = Handle(0x74);
    detail.boundary_linetype = detail.connection_linetype = detail.border_linetype = Handle(0x53);
    co::SectionViewStyle cut;
    cut.identifier_style = cut.view_label_text_style = Handle(0x52);
    cut.arrow_start_symbol = cut.arrow_end_symbol = Handle(0x74);
    cut.plane_linetype = cut.bend_linetype = Handle(0x53);
    // Checks the fields by the name of the record each was meant for. The outcome is mixed on
    // purpose: S1 and DASH gave up their handles to the layers, so those fields have to change,
    // while B1 kept 0x74 against its layer, so the arrow fields have to stay.
    auto named_records = [](const CadDocument& d) {
        const Handle style = handle_named(d.text_styles, "S1"), block = handle_named(d.block_records, "B1"),
                     dash = handle_named(d.line_types, "DASH");
        EXPECT_EQ(block, Handle(0x74));
        const ClassObject* a = class_object_of(d, "ACDBDETAILVIEWSTYLE");
        const ClassObject* b = class_object_of(d, "ACDBSECTIONVIEWSTYLE");
        ASSERT_TRUE(a && b);
        // std::get throws if the variant holds another struct, but the object was picked by its
        // DXF name just above. Comparing the fields as vectors puts those that name one record
        // into one check and shows them all when it fails.
        const auto& got = std::get<co::DetailViewStyle>(a->value.get());
        EXPECT_EQ(std::vector({got.identifier_style, got.view_label_text_style}), std::vector({style, style}));
        EXPECT_EQ(got.arrow_symbol, block);
        EXPECT_EQ(std::vector({got.boundary_linetype, got.connection_linetype, got.border_linetype}),
                  std::vector({dash, dash, dash}));
        const auto& section = std::get<co::SectionViewStyle>(b->value.get());
        EXPECT_EQ(std::vector({section.identifier_style, section.view_label_text_style}), std::vector({style, style}));
        EXPECT_EQ(std::vector({section.arrow_start_symbol, section.arrow_end_symbol}), std::vector({block, block}));
        EXPECT_EQ(std::vector({section.plane_linetype, section.bend_linetype}), std::vector({dash, dash}));
    };
    // The second layout case and the view styles test both outcomes at once, a field naming the
    // record that moved and one naming the record that stayed. The two suns at the end test an
    // owner link, which could name a record of nearly any kind, where the fields before it allow
    // one kind.
    const SharedCase cases[] = {
        {"the layouts' last active viewports, a line at the viewport configuration's handle and the viewport at a "
         "layer's",
         section("TABLES", table("VPORT", "8", vport("51")) + table("LAYER", "2", layer("90", "L1")) + block_table()) +
             blocks() + section("ENTITIES", model_line("51") + viewport("90")) +
             section("OBJECTS", root({{"ACAD_LAYOUT", "1A0"}}) +
                                    dictionary("1A0", "C", {{"Model", "1A2"}, {"Layout1", "1A1"}}) +
                                    layout("1A2", "1A0", "Model", "1F", "51") +
                                    layout("1A1", "1A0", "Layout1", "1B", "90")),
         said_of_records(entity_moved(0x51, [](const CadDocument& d) { return the<Line>(d)->common.handle; }),
                         entity_moved(0x90, [](const CadDocument& d) { return the<Viewport>(d)->common.handle; })),
         [](const CadDocument& d) {
             const Layout* model = layout_named(d, "Model");
             const Layout* paper = layout_named(d, "Layout1");
             ASSERT_TRUE(model && paper);
             // Both layouts store this in the same field, and the kind it names depends on the
             // layout. For Model, 51 is the viewport configuration, which stayed, and not the line
             // that moved off it; for Layout1, 90 is the viewport entity, which moved, and not the
             // layer that stayed.
             EXPECT_EQ(model->last_active_viewport, handle_named(d.vports, "*Active"));
             EXPECT_EQ(handle_named(d.vports, "*Active"), Handle(0x51));
             EXPECT_EQ(paper->last_active_viewport, the<Viewport>(d)->common.handle);
             EXPECT_EQ(handle_named(d.layers, "L1"), Handle(0x90));
         }},
        {"the view styles' text style, arrow block and line type, each at a layer's handle",
         section("CLASSES", class_entry("ACDBDETAILVIEWSTYLE", "AcDbDetailViewStyle") +
                                class_entry("ACDBSECTIONVIEWSTYLE", "AcDbSectionViewStyle")) +
             section("TABLES", table("LAYER", "2", layer("52", "L1") + layer("53", "L2") + layer("74", "L3")) +
                                   table("LTYPE", "5", line_type("53", "DASH")) +
                                   table("STYLE", "3", text_style("52", "S1")) +
                                   block_table(block_record("74", "B1"))) +
             blocks(block("75", "B1", "76", "74")) +
             section("OBJECTS",
                     root({{"ACAD_DETAILVIEWSTYLE", "1E0"}, {"ACAD_SECTIONVIEWSTYLE", "1E2"}}) +
                         dictionary("1E0", "C", {{"Detail", "1E1"}}) +
                         class_object("ACDBDETAILVIEWSTYLE", "1E1", "1E0", detail) +
                         dictionary("1E2", "C", {{"Section", "1E3"}}) +
                         class_object("ACDBSECTIONVIEWSTYLE", "1E3", "1E2", cut)),
         said_of_records(record_moved(&CadDocument::layers, "L3", 0x74),
                         record_moved(&CadDocument::line_types, "DASH", 0x53),
                         record_moved(&CadDocument::text_styles, "S1", 0x52)),
         named_records},
        // A sun belongs to what it lights; a file before AC1021 names it
        // back from nowhere, so only the kind tells the viewport
        // configuration from the line at its handle.
        {"a sun of the viewport configuration, a line at its handle",
         section("CLASSES", class_entry("SUN", "AcDbSun")) + section("TABLES", table("VPORT", "8", vport("51")) +
                                                                           block_table()) +
             blocks() + section("ENTITIES", model_line("51")) +
             section("OBJECTS", root({}) + class_object("SUN", "1F0", "51", co::Sun{})),
         said_once("Entity", 0x51, [](const CadDocument& d) { return the<Line>(d)->common.handle; }),
         [](const CadDocument& d) {
             const ClassObject* sun = class_object_of(d, "SUN");
             ASSERT_NE(sun, nullptr);
             EXPECT_EQ(handle_named(d.vports, "*Active"), Handle(0x51));
             // The line and the configuration were both written at 51. The line gives way, so the
             // owner keeps its value; had it been taken for the line, it would have followed it to
             // the new handle.
             EXPECT_EQ(sun->owner_handle, Handle(0x51));
         }},
        // One that lights nothing among the records at its owner's handle
        // (real files hang one under an xrecord) stays with its owner.
        {"a sun under an xrecord, the xrecord at a layer's handle",
         section("CLASSES", class_entry("SUN", "AcDbSun")) +
             section("TABLES", table("LAYER", "2", layer("60", "L1")) + block_table()) + blocks() +
             section("OBJECTS", root({{"NOTES", "61"}}) + dictionary("61", "C", {{"N", "60"}}) + xrecord("60", "61") +
                                    class_object("SUN", "1F0", "60", co::Sun{})),
         said_once("Object", 0x60, [](const CadDocument& d) { return the<XRecord>(d)->handle; }),
         [](const CadDocument& d) {
             const ClassObject* sun = class_object_of(d, "SUN");
             ASSERT_NE(sun, nullptr);
             // The opposite outcome with the same kind of object: of the layer and the xrecord at
             // 60, neither is something a sun lights, so the owner that the file's structure
             // gives, the xrecord, is kept and followed to its new handle.
             EXPECT_EQ(sun->owner_handle, the<XRecord>(d)->handle);
             EXPECT_EQ(handle_named(d.layers, "L1"), Handle(0x60));
         }},
    };
    for (const SharedCase& c : cases) read_and_through_dwg(c);
}

// A dimension style's overrides: a 1070 giving a field's group code, then
// the value (a 1005 for a field that names a record).
std::string style_overrides(std::string_view text_style, std::string_view line_type, std::string_view block) {
    // After the application name these pairs give 13 values, counted from 0: DSTYLE, the opening
    // brace, 77 and its 1, then a code and a handle four times over, and the closing brace. The
    // handles thus stand at 5 (text style, after 340), 7 and 9 (line types, after 345 and 346) and
    // 11 (block, after 341).
    return dxf({{1001, "ACAD"}, {1000, "DSTYLE"}, {1002, "{"}, {1070, "77"}, {1070, "1"}, {1070, "340"},
                {1005, text_style}, {1070, "345"}, {1005, line_type}, {1070, "346"}, {1005, line_type},
                {1070, "341"}, {1005, block}, {1002, "}"}});
}
std::string tolerance(std::string_view h) {
    // The style name has to be that of the dimension style in the TABLES section, D1, since the
    // overrides appended after this text apply to that style. The text ends with the entity's own
    // groups, so extended data can follow directly.
    return head("TOLERANCE", h, "1F") + dxf({{100, "AcDbFcf"}, {3, "D1"}, {10, "0"}, {20, "0"}, {30, "0"},
                                             {1, "{\\Fgdt;j}%%v0.1"}, {11, "1"}, {21, "0"}, {31, "0"}});
}
std::string placeholder(std::string_view h, std::string_view owner) {
    return dxf({{0, "ACDBPLACEHOLDER"}, {5, h}, {330, owner}});
}

// Each field names the record of the kind it holds, whatever else shares
// its handle: a dimension style's line types, the text style, line types and
// arrow block of a dimension's or a tolerance's style overrides, a layer's
// plot style (a placeholder) and a context data's scale, each at the handle
// of a record of another kind that keeps it.
TEST(SharedHandles, EachFieldNamesTheKindItHolds) {
    // One text is appended to both the dimension and the tolerance, so both entities are tested on
    // the same three handles, and each of these is shared with a record of another table.
    const std::string overrides = style_overrides("52", "51", "74");
    auto overridden = [](const CadDocument& d, const EntityCommon& common) {
        const ExtendedDataRecord* acad = common.extended_data().get_record("ACAD");
        // Extended data is a flat list in which a handle has no kind of its own; it is the 1070
        // value before it that says which field it fills. The count is asserted first because the
        // checks below go by position, up to 11.
        ASSERT_TRUE(acad && acad->values.size() == 13);
        const Handle style = handle_named(d.text_styles, "S1"), dash = handle_named(d.line_types, "DASH");
        EXPECT_EQ(acad->values[5].as_handle(), std::optional<Handle>(style));
        EXPECT_EQ(acad->values[7].as_handle(), std::optional<Handle>(dash));
        EXPECT_EQ(acad->values[9].as_handle(), std::optional<Handle>(dash));
        // The arrow block is the one of these that keeps its handle, 0x74, as the layer L3 makes
        // way for it. The text style and the line type moved, so their values in the list have to
        // differ from what was written.
        EXPECT_EQ(acad->values[11].as_handle(), std::optional<Handle>(handle_named(d.block_records, "B1")));
    };
    const SharedCase cases[] = {
        {"a dimension style's line types and the overrides of a dimension and a tolerance: the line type at the "
         "viewport configuration's handle, the text style at a layer's, a layer at the arrow block's",
         section("TABLES", table("VPORT", "8", vport("51")) + table("LTYPE", "5", line_type("51", "DASH")) +
                               table("LAYER", "2", layer("52", "L1") + layer("74", "L3")) +
                               table("STYLE", "3", text_style("52", "S1")) + appids({{"12", "ACAD"}}) +
                               table("DIMSTYLE", "A",
                                     record("DIMSTYLE", "54", "AcDbDimStyleTableRecord", "D1",
                                            dxf({{340, "52"}, {345, "51"}, {346, "51"}, {347, "51"}}))) +
                               block_table(kDimensionBlock + block_record("74", "B1"))) +
             blocks(dimension_block() + block("75", "B1", "76", "74")) +
             section("ENTITIES", dimension("90", {}) + overrides + tolerance("91") + overrides),
         said_of_records(record_moved(&CadDocument::layers, "L3", 0x74),
                         record_moved(&CadDocument::line_types, "DASH", 0x51),
                         record_moved(&CadDocument::text_styles, "S1", 0x52)),
         [&](const CadDocument& d) {
             const Handle dash = handle_named(d.line_types, "DASH");
             EXPECT_EQ(handle_named(d.vports, "*Active"), Handle(0x51));
             EXPECT_EQ(handle_named(d.layers, "L1"), Handle(0x52));
             const DimStyle* s = d.dim_styles.get("D1");
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->dimtxsty_handle, std::optional<Handle>(handle_named(d.text_styles, "S1")));
             // The style was written with 51 for all three line types (345, 346 and 347), and 51
             // has stayed with the viewport configuration. The three fields are compared at once
             // with three copies of the handle DASH moved to.
             EXPECT_EQ(std::vector({s->dimltype_handle, s->dimltex1_handle, s->dimltex2_handle}),
                       std::vector<std::optional<Handle>>(3, dash));
             const Dimension* dim = the<Dimension>(d);
             const Tolerance* fcf = the<Tolerance>(d);
             ASSERT_TRUE(dim && fcf);
             // The same check runs on two kinds of entity, as the overrides of a tolerance have to
             // be resolved just like those of a dimension.
             overridden(d, dim->common());
             overridden(d, fcf->common);
         }},
        {"the layers' plot style, a placeholder at an xrecord's handle",
         section("TABLES", table("LAYER", "2", layer("40", "L1", dxf({{390, "60"}})) +
                                                   layer("41", "L2", dxf({{390, "60"}})))) +
             section("OBJECTS", root({{"NOTES", "61"}, {"ACAD_PLOTSTYLENAME", "62"}}) +
                                    dictionary("61", "C", {{"N", "60"}}) + xrecord("60", "61") +
                                    dictionary("62", "C", {{"Normal", "60"}}) + placeholder("60", "62")),
         said_once("Object", 0x60, [](const CadDocument& d) { return the<PlaceHolder>(d)->handle; }),
         [](const CadDocument& d) {
             const PlaceHolder* p = the<PlaceHolder>(d);
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(the<XRecord>(d)->handle, Handle(0x60));
             // Two layers were written with the same plot style, 60, to show that every reference
             // to the placeholder follows it and not just the first one met. The name is added to
             // the message, since the loop would otherwise not say which layer failed.
             for (const char* name : {"L1", "L2"}) {
                 const Layer* l = d.layers.get(name);
                 ASSERT_NE(l, nullptr);
                 EXPECT_EQ(l->plot_style_handle, p->handle) << name;
             }
         }},
        {"a context data's scale, the scale at an xrecord's handle",
         section("CLASSES", class_entry("ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS", "AcDbAnnotScaleObjectContextData") +
                                class_entry("SCALE", "AcDbScale")) +
             section("OBJECTS",
                     root({{"NOTES", "61"}, {"ACAD_SCALELIST", "62"}, {"CONTEXT", "63"}}) +
                         dictionary("61", "C", {{"N", "60"}}) + xrecord("60", "61") +
                         dictionary("62", "C", {{"A0", "60"}}) +
                         dxf({{0, "SCALE"}, {5, "60"}, {330, "62"}, {100, "AcDbScale"}, {70, "0"}, {300, "1:2"},
                              {140, "1"}, {141, "2"}, {290, "0"}}) +
                         dictionary("63", "C", {{"*A1", "64"}}) +
                         dxf({{0, "ACDB_ANNOTSCALEOBJECTCONTEXTDATA_CLASS"}, {5, "64"}, {330, "63"},
                              {100, "AcDbObjectContextData"}, {70, "4"}, {290, "0"},
                              {100, "AcDbAnnotScaleObjectContextData"}, {340, "60"}})),
         said_once("Object", 0x60, [](const CadDocument& d) { return the<Scale>(d)->handle; }),
         [](const CadDocument& d) {
             const Scale* scale = the<Scale>(d);
             const ObjectContextData* context = the<ObjectContextData>(d);
             ASSERT_TRUE(scale && context);
             // The xrecord comes first in OBJECTS and keeps 0x60, so the context data's scale,
             // written as 60, has to change with the scale that moved. Left alone it would name an
             // xrecord.
             EXPECT_EQ(the<XRecord>(d)->handle, Handle(0x60));
             EXPECT_EQ(context->scale_handle, scale->handle);
         }},
    };
    for (const SharedCase& c : cases) read_in_both_forms(c);
}

// The handles of extended data go with the record they name: a tag that
// names its own entity names it where it moved, one that names a block
// record names the block record, and one that names a group moved off an
// entity's handle names the group, which lists the entity holding the data.
TEST(SharedHandles, ExtendedDataNamesTheRecordItMeant) {
    // This tag is put on the line written at 43 and names 43, that is, the line itself. The layer
    // L1 has that handle as well and keeps it, so the tag has to change to the line's new handle.
    const std::string tag = dxf({{1001, "AcDbBlockRepETag"}, {1070, "1"}, {1071, "0"}, {1005, "43"}});
    // Put after the block record *U1, the last in its table, so that it is read as that record's
    // extended data. It names 50, which both the block record DYN and the layer L2 were written
    // with.
    const std::string btag = dxf({{1001, "AcDbBlockRepBTag"}, {1070, "1"}, {1005, "50"}});
    const SharedCase cases[] = {
        {"an entity's tag of itself, the entity at a layer's handle; a block's tag of a block record at a layer's",
         section("TABLES", appids({{"12", "ACAD"}, {"13", "AcDbBlockRepETag"}, {"14", "AcDbBlockRepBTag"}}) +
                               table("LAYER", "2", layer("43", "L1") + layer("50", "L2")) +
                               block_table(block_record("40", "B1") + block_record("50", "DYN") +
                                           block_record("60", "*U1") + btag)) +
             blocks(block_of("41", "B1", "42", "40", line_in("40", "43") + tag) + block("51", "DYN", "52", "50") +
                    block("61", "*U1", "62", "60")),
         said_of_records(record_moved(&CadDocument::layers, "L2", 0x50),
                         entity_moved(0x43, [](const CadDocument& d) { return the<Line>(d)->common.handle; })),
         [](const CadDocument& d) {
             const Line* l = the<Line>(d);
             ASSERT_NE(l, nullptr);
             const ExtendedDataRecord* etag = l->common.extended_data().get_record("AcDbBlockRepETag");
             ASSERT_TRUE(etag && etag->values.size() == 3);
             // The handle is the third of the tag's values, after the 1070 and the 1071, hence the
             // size of 3 and the index 2. It is compared with the line that holds the tag,
             // wherever that line is now.
             EXPECT_EQ(etag->values[2].as_handle(), std::optional<Handle>(l->common.handle));
             EXPECT_EQ(handle_named(d.layers, "L1"), Handle(0x43));
             const Handle u1 = handle_named(d.block_records, "*U1");
             // The extended data of a table record is kept in a map of the drawing, by the
             // record's handle, while an entity carries its own. The entry is therefore sought
             // under the handle *U1 has now, and a missing one is caught before it is used.
             auto x = d.object_xdata.find(u1);
             ASSERT_NE(x, d.object_xdata.end());
             const ExtendedDataRecord* b = x->second.get_record("AcDbBlockRepBTag");
             ASSERT_TRUE(b && b->values.size() == 2);
             // DYN keeps 0x50 and the layer L2 moves, so this value stays as it was written,
             // whereas the line's tag had to change. Both are resolved by what the tag was meant
             // for, not by which record moved.
             EXPECT_EQ(b->values[1].as_handle(), std::optional<Handle>(handle_named(d.block_records, "DYN")));
         }},
        {"a line's group at another line's handle",
         kSpacesOnly +
             section("ENTITIES", model_line("80", "90") + dxf({{1001, "ACAD"}, {1005, "90"}}) + model_line("90")) +
             section("OBJECTS", root({{"ACAD_GROUP", "1D0"}}) + dictionary("1D0", "C", {{"G1", "90"}}) +
                                    dxf({{0, "GROUP"}, {5, "90"}, {102, "{ACAD_REACTORS"}, {330, "1D0"},
                                         {102, "}"}, {330, "1D0"}, {100, "AcDbGroup"}, {300, "g"}, {70, "0"},
                                         {71, "1"}, {340, "80"}})),
         said_once("Object", 0x90, [](const CadDocument& d) { return the<Group>(d)->handle; }),
         [](const CadDocument& d) {
             const Group* g = the<Group>(d);
             ASSERT_NE(g, nullptr);
             const EntityType* member = d.get_entity(Handle(0x80));
             ASSERT_NE(member, nullptr);
             // The group lists the line at 80, and that line names 90 both as its reactor and in
             // its extended data. This link back is what singles out the group at 90 from the
             // other line written there, which has no tie to the first.
             EXPECT_EQ(g->entities, std::vector<Handle>{Handle(0x80)});
             EXPECT_EQ(member->common().reactors(), std::vector<Handle>{g->handle});
             const ExtendedDataRecord* acad = member->common().extended_data().get_record("ACAD");
             ASSERT_TRUE(acad && acad->values.size() == 1);
             EXPECT_EQ(acad->values[0].as_handle(), std::optional<Handle>(g->handle));
             // Two lookups, one inside the other: the root dictionary gives the dictionary for
             // ACAD_GROUP, and that gives the entry G1. The entry was written as 90 and has to
             // follow the group.
             EXPECT_EQ(dictionary_entry(d, dictionary_entry(d, d.header.named_objects_dictionary, "ACAD_GROUP"), "G1"),
                       g->handle);
             // The second line keeps 0x90, so a reference that had not followed the group would
             // still name an existing record. That is why the checks above compare with the
             // group's handle and do not stop at whether something is found.
             EXPECT_NE(d.get_entity(Handle(0x90)), nullptr);
         }},
    };
    for (const SharedCase& c : cases) read_and_through_dwg(c);
}

// A record read after another of any kind on its handle waits for its own,
// with what the file gave with it: the extended data, reactors and
// extension dictionary of each stay its own. An object at a layer's or a
// line type's handle, a second viewport configuration "*Active" at the
// first's, a table record at an object's handle (OBJECTS first), and the
// reactor of a line that names a hatch that an xrecord read later shares:
// a reactor names no xrecord.
TEST(SharedHandles, EachRecordKeepsWhatTheFileGaveWithIt) {
    // Filed under another application than the group's data, which uses ACAD. The two can
    // therefore be told apart even if they were to end up under one handle.
    const std::string layer_data = dxf({{1001, "AcCmTransparency"}, {1071, "33554661"}});
    // False both when nothing is filed under the handle and when there is data, but none of this
    // application. The test uses it in both directions: to find the layer's data on the layer, and
    // to make sure that it is not on the group.
    auto own_data = [](const CadDocument& d, Handle h, std::string_view app) {
        auto x = d.object_xdata.find(h);
        return x != d.object_xdata.end() && x->second.get_record(app) != nullptr;
    };
    // The two configurations that use this have one handle and one name, so the text is all that
    // tells them apart once they have been read.
    auto vport_with = [](std::string_view h, std::string_view text) {
        return vport(h) + dxf({{1001, "ACAD"}, {1000, text}});
    };
    // A hatch whose boundary names no entity.
    const std::string lone_hatch =
        head("HATCH", "80", "1F") +
        dxf({{100, "AcDbHatch"}, {10, "0"}, {20, "0"}, {30, "0"}, {210, "0"}, {220, "0"}, {230, "1"}, {2, "SOLID"},
             {70, "1"}, {71, "0"}, {91, "1"}, {92, "1"}, {93, "3"}, {72, "1"}, {10, "0"}, {20, "0"}, {11, "1"},
             {21, "0"}, {72, "1"}, {10, "1"}, {20, "0"}, {11, "1"}, {21, "1"}, {72, "1"}, {10, "1"}, {20, "1"},
             {11, "0"}, {21, "0"}, {97, "0"}, {75, "0"}, {76, "1"}, {98, "0"}});
    // In the first case two pairs of records clash, 70 for a layer and a group, 71 for a line type
    // and a variable. What the file gives is uneven on purpose: the line type has extended data
    // and no reactors, the variable has a reactor and no extended data, so anything that strays to
    // the wrong record can be seen.
    const SharedCase cases[] = {
        {"a group at a layer's handle, a variable at a line type's",
         section("TABLES", appids({{"12", "ACAD"}, {"13", "AcCmTransparency"}}) +
                               table("LAYER", "2",
                                     record("LAYER", "70", "AcDbLayerTableRecord", "L1",
                                            dxf({{62, "7"}, {6, "Continuous"}}) + layer_data)
                                         .insert(dxf({{0, "LAYER"}, {5, "70"}}).size(),
                                                 dxf({{102, "{ACAD_XDICTIONARY"}, {360, "1F0"}, {102, "}"}}))) +
                               table("LTYPE", "5",
                                     line_type("71", "DASH") + dxf({{1001, "ACAD"}, {1000, "of the line type"}})) +
                               block_table()) +
             blocks() +
             section("OBJECTS",
                     root({{"ACAD_GROUP", "1D0"}, {"AcDbVariableDictionary", "1D2"}}) +
                         dictionary("1D0", "C", {{"G1", "70"}}) +
                         dxf({{0, "GROUP"}, {5, "70"}, {102, "{ACAD_REACTORS"}, {330, "1D0"}, {102, "}"},
                              {330, "1D0"}, {100, "AcDbGroup"}, {300, "g"}, {70, "0"}, {71, "1"},
                              {1001, "ACAD"}, {1000, "of the group"}}) +
                         dictionary("1D2", "C", {{"SORTENTS", "71"}}) +
                         dxf({{0, "DICTIONARYVAR"}, {5, "71"}, {102, "{ACAD_REACTORS"}, {330, "1D2"}, {102, "}"},
                              {330, "1D2"}, {100, "DictionaryVariables"}, {280, "0"}, {1, "120"}}) +
                         dictionary("1F0", "70", {{"NOTE", "1F1"}}) + xrecord("1F1", "1F0")),
         [](const CadDocument& d) {
             // The group is found by its kind and the variable by its path through the
             // dictionaries, SORTENTS inside AcDbVariableDictionary. The notes therefore also show
             // that the variable's entry followed it.
             const Handle root = d.header.named_objects_dictionary;
             return std::vector<std::string>{
                 handle_in_use_note("Object", Handle(0x70), the<Group>(d)->handle),
                 handle_in_use_note("Object", Handle(0x71),
                                    dictionary_entry(d, dictionary_entry(d, root, "AcDbVariableDictionary"), "SORTENTS"))};
         },
         [&](const CadDocument& d) {
             const Handle layer = handle_named(d.layers, "L1"), dash = handle_named(d.line_types, "DASH");
             EXPECT_EQ(layer, Handle(0x70));
             EXPECT_TRUE(own_data(d, layer, "AcCmTransparency"));
             EXPECT_EQ(d.extension_dictionary_handle(layer), std::optional<Handle>(Handle(0x1F0)));
             // The dictionary 1F0 was written with owner 70, which a layer and a group share. The
             // layer is the one that names 1F0 as its extension dictionary, so the owner stays at
             // the layer and does not go with the group.
             EXPECT_EQ(owner_of(d, Handle(0x1F0)), layer);
             EXPECT_EQ(filed_text(d, dash), "of the line type");
             const Group* g = the<Group>(d);
             ASSERT_NE(g, nullptr);
             EXPECT_EQ(filed_text(d, g->handle), "of the group");
             // The group was written at the layer's handle, so at the time it was read the layer's
             // data was already filed under that number. This checks that the group took none of
             // it along when it moved.
             EXPECT_FALSE(own_data(d, g->handle, "AcCmTransparency"));
             EXPECT_EQ(reactors_of(d, g->handle), std::vector<Handle>{dictionary_entry(d, d.header.named_objects_dictionary, "ACAD_GROUP")});
             const DictionaryVariable* v = the<DictionaryVariable>(d);
             ASSERT_NE(v, nullptr);
             // The file gives the variable no extended data, so the line type's text must not turn
             // up under the variable's new handle.
             EXPECT_EQ(filed_text(d, v->handle), "");
             EXPECT_NE(v->handle, dash);
             // The reverse for reactors: the dictionary 1D2 is a reactor of the variable, which
             // was read at 71 too, and must not be left behind on the line type that keeps the
             // handle.
             EXPECT_EQ(reactors_of(d, dash), std::vector<Handle>{});
         }},
        {"two viewport configurations of one handle",
         section("TABLES", appids({{"12", "ACAD"}}) +
                               table("VPORT", "8", vport_with("51", "first") + vport_with("51", "second")) +
                               block_table()) +
             blocks(),
         said_once("Table record", 0x51, the_other_vport),
         [&](const CadDocument& d) {
             // Collected in the table's order, so the comparison shows two things: neither text
             // was lost or overwritten by the other, and each is still with the configuration it
             // was written with. The first of the two keeps 0x51.
             std::vector<std::string> data;
             for (const VPort& v : d.vports) {
                 EXPECT_EQ(v.name, "*Active");
                 data.push_back(filed_text(d, v.handle));
             }
             EXPECT_EQ(data, (std::vector<std::string>{"first", "second"}));
             EXPECT_EQ(d.vports.at(0).handle, Handle(0x51));
         }},
        {"a layer at an object's handle, OBJECTS first",
         section("OBJECTS", root({{"X", "60"}}) + xrecord("60", "C")) +
             section("TABLES", appids({{"12", "ACAD"}}) +
                                   table("LAYER", "2",
                                         layer("60", "L1", dxf({{1001, "ACAD"}, {1000, "of the layer"}}))) +
                                   block_table()) +
             blocks(),
         said_once("Table record", 0x60, [](const CadDocument& d) { return handle_named(d.layers, "L1"); }),
         [](const CadDocument& d) {
             // With OBJECTS read first the roles are reversed: the xrecord already holds 60 when
             // the layer is met, so here it is the table record that moves.
             EXPECT_TRUE(names_an_object(d, Handle(0x60), "XRECORD"));
             EXPECT_EQ(dictionary_entry(d, d.header.named_objects_dictionary, "X"), Handle(0x60));
             // The layer's data was written next to the handle 60 but belongs to a record that no
             // longer has it. It must not be filed under the xrecord, which the file gave none,
             // and has to be found under the layer's new handle.
             EXPECT_EQ(filed_text(d, Handle(0x60)), "");
             EXPECT_EQ(filed_text(d, handle_named(d.layers, "L1")), "of the layer");
         }},
        {"a line's reactor at a hatch's handle that an xrecord shares",
         kSpacesOnly + section("ENTITIES", model_line("81", "80") + lone_hatch) +
             section("OBJECTS", root({{"X", "80"}}) + xrecord("80", "C")),
         said_once("Object", 0x80,
                   [](const CadDocument& d) { return dictionary_entry(d, d.header.named_objects_dictionary, "X"); }),
         [](const CadDocument& d) {
             const Hatch* h = the<Hatch>(d);
             const Line* l = the<Line>(d);
             ASSERT_TRUE(h && l);
             EXPECT_EQ(h->common.handle, Handle(0x80));
             // The hatch here has no boundary entity, so nothing names the line in return and the
             // link back that decided the earlier hatch case is missing. The kind decides: of a
             // hatch and an xrecord, the hatch is the one a reactor can name.
             EXPECT_EQ(l->common.reactors(), std::vector<Handle>{h->common.handle});
         }},
    };
    for (const SharedCase& c : cases) read_and_through_dwg(c);
}

// An extension dictionary whose owner does not own it (a handle that names
// no record, a record that names another dictionary or none) belongs to the
// record whose dictionary it is: here layers without a handle.
TEST(SharedHandles, AnExtensionDictionaryBelongsToItsRecord) {
    // Leaves out the code 5 pair, so that the layer is given its handle by the read. The
    // dictionary's own owner link cannot name that handle, which the file does not know.
    auto handle_less_layer = [](std::string_view name, std::string_view dictionary) {
        return dxf({{0, "LAYER"}, {102, "{ACAD_XDICTIONARY"}, {360, dictionary}, {102, "}"},
                    {100, "AcDbSymbolTableRecord"}, {100, "AcDbLayerTableRecord"}, {2, name}, {70, "0"}, {62, "7"},
                    {6, "Continuous"}});
    };
    const SharedCase cases[] = {
        {"owners that name nothing and a text style",
         section("TABLES", table("LAYER", "2", handle_less_layer("L1", "60") + handle_less_layer("L2", "62")) +
                               table("STYLE", "3", text_style("52", "S1")) + block_table()) +
             blocks() +
             section("OBJECTS", root({}) + dictionary("60", "99", {{"NOTE", "61"}}) + xrecord("61", "60") +
                                    dictionary("62", "52", {{"NOTE", "63"}}) + xrecord("63", "62")),
         [](const CadDocument&) { return std::vector<std::string>{}; },
         [](const CadDocument& d) {
             // The two dictionaries are wrong about their owner in different ways: 60 names 99,
             // which no record has, and 62 names 52, which exists but is the text style S1. In
             // both cases the layer that lists the dictionary is what counts, so an owner that can
             // be found is not enough.
             const Handle l1 = handle_named(d.layers, "L1"), l2 = handle_named(d.layers, "L2");
             EXPECT_EQ(d.extension_dictionary_handle(l1), std::optional<Handle>(Handle(0x60)));
             EXPECT_EQ(owner_of(d, Handle(0x60)), l1);
             EXPECT_EQ(d.extension_dictionary_handle(l2), std::optional<Handle>(Handle(0x62)));
             EXPECT_EQ(owner_of(d, Handle(0x62)), l2);
             // The note inside the dictionary was written with owner 60, and 60 did not move, so
             // this link stays as it is. Mending the dictionary's owner must not reach the owners
             // of what it holds.
             EXPECT_EQ(owner_of(d, Handle(0x61)), Handle(0x60));
         }},
    };
    for (const SharedCase& c : cases) read_and_through_dwg(c);
}

// A writer that numbers its BLOCKS section from a counter of its own gives
// a block's begin or end the handle of an entity: of its own block or of
// model space, read before it or after it. The begin or end moves, said
// (a model-space line read after a block's begin at its handle moves
// instead, as any entity read after another at its handle), and every
// entity stays in its block, from a text file and from a binary one.
TEST(SharedHandles, ABlocksBeginOrEndMovesOffAnEntitysHandle) {
    // What each block has to hold after the read: its name and the handles of its lines as the
    // file gives them, in order.
    struct Member {
        const char* block;
        std::vector<std::uint64_t> entities;
    };
    // Each block tests one clash. B1's begin has the handle of its own first line, 153; B2's begin
    // that of a model line read later, 200; B3's end that of its own line, 201; B4's end that of a
    // model line read later, 209. The lines in the blocks are expected at the handles they were
    // written with.
    const Member members[] = {{"B1", {0x153, 0x155}}, {"B2", {}}, {"B3", {0x201}}, {"B4", {}}};
    // Returns a function, since the handle can be looked up only once there is a drawing. The name
    // is copied into it as a pointer, which stays valid because the names passed in are string
    // literals.
    auto begin_of = [](const char* name) {
        return [=](const CadDocument& d) { return d.block_records.get(name)->block_entity_handle; };
    };
    auto end_of = [](const char* name) {
        return [=](const CadDocument& d) { return d.block_records.get(name)->block_end_handle; };
    };
    // The two model lines have different fates. The one at 200 meets a begin read earlier and
    // moves itself; the one at 209 meets an end read earlier, and there the end moves. So four
    // notes are expected: one for an entity, one for a begin and two for ends.
    const SharedCase c{
        "begins and ends at entities' handles",
        section("TABLES", block_table(block_record("70", "B1") + block_record("71", "B2") + block_record("72", "B3") +
                                      block_record("73", "B4"))) +
            blocks(block_of("153", "B1", "154", "70", line_in("70", "153") + line_in("70", "155")) +
                   block("200", "B2", "202", "71") + block_of("203", "B3", "201", "72", line_in("72", "201")) +
                   block("208", "B4", "209", "73")) +
            section("ENTITIES", model_line("200") + model_line("209")),
        [=](const CadDocument& d) {
            const BlockRecord* model = d.block_records.get("*Model_Space");
            // The moved line is the first in model space, as it was written first. If the block is
            // missing or empty, a null handle is used, so that the notes fail to match and nothing
            // is indexed out of range.
            const Handle moved = model && !model->entity_handles.empty() ? model->entity_handles[0] : Handle{};
            return std::vector<std::string>{handle_in_use_note("Entity", Handle(0x200), moved),
                                            handle_in_use_note("Block begin", Handle(0x153), begin_of("B1")(d)),
                                            handle_in_use_note("Block end", Handle(0x201), end_of("B3")(d)),
                                            handle_in_use_note("Block end", Handle(0x209), end_of("B4")(d))};
        },
        [&](const CadDocument& d) {
            // Two lines in B1, one in B3 and two in model space make five. The count catches a
            // line that was dropped or read twice, which the checks by block below could miss.
            EXPECT_EQ(all<Line>(d).size(), 5u);
            for (const Member& m : members) {
                SCOPED_TRACE(m.block);
                const BlockRecord* b = d.block_records.get(m.block);
                ASSERT_NE(b, nullptr);
                std::vector<Handle> expected;
                for (std::uint64_t h : m.entities) expected.emplace_back(h);
                // For B1 this requires 0x153 and 0x155, so the line kept the handle that its
                // block's begin was written with. For B2 and B4 the list has to be empty: neither
                // a begin, an end nor a model line may slip in.
                EXPECT_EQ(b->entity_handles, expected);
                for (Handle h : expected) {
                    const EntityType* e = d.get_entity(h);
                    ASSERT_TRUE(e && e->get_if<Line>());
                    EXPECT_EQ(e->common().owner_handle, b->handle);
                }
                // Looked up through the record's current handle for its begin, which for B1 is no
                // longer 153. The type check matters there: a link left at 153 would find a line,
                // not the begin of the block.
                const EntityType* begin = d.get_entity(b->block_entity_handle);
                ASSERT_TRUE(begin && begin->get_if<Block>());
                EXPECT_EQ(begin->get_if<Block>()->name, m.block);
                EXPECT_EQ(begin->common().owner_handle, b->handle);
            }
            const BlockRecord* model = d.block_records.get("*Model_Space");
            ASSERT_NE(model, nullptr);
            ASSERT_EQ(model->entity_handles.size(), 2u);
            // Just the first model line has moved: B2's begin was read before it and keeps 0x200,
            // which is checked below, while the second keeps 0x209 because B4's end gave way. The
            // count of two is asserted first, as both are reached by index.
            EXPECT_NE(model->entity_handles[0], Handle(0x200));
            EXPECT_EQ(model->entity_handles[1], Handle(0x209));
            EXPECT_EQ(d.block_records.get("B2")->block_entity_handle, Handle(0x200));
            // The moved line and the one that stayed are both still lines owned by model space, so
            // a new handle has not cost the first its place in the block.
            for (Handle h : model->entity_handles) {
                const EntityType* e = d.get_entity(h);
                ASSERT_TRUE(e && e->get_if<Line>());
                EXPECT_EQ(e->common().owner_handle, model->handle);
            }
        }};
    // The binary form is run as well because handles reach the reader by another route there, and
    // the outcome of a clash must not depend on the form of the file.
    for (const bool binary : {false, true}) read_and_through_dwg(c, binary);
}

}  // namespace
}  // namespace plotwerk::io::dwg
