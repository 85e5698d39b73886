// Files that number each block, or each section, from a counter of their
// own, so that an entity of one block shares its handle with an entity of
// another, or a record with a record of another kind: every field names the
// record the file meant, by the block the field's record stands in and by
// what links back to it. Read as text and as binary, and through DWG and
// back.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/tests/shared_handles_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace places;
using namespace shared_fixture;

// The entities a block lists, in its order.
std::vector<Handle> entities_of(const CadDocument& d, std::string_view block) {
    const BlockRecord* b = d.block_records.get(block);
    return b ? b->entity_handles : std::vector<Handle>{};
}
// The handles of the "ACAD" data of an entity or a vertex.
std::vector<Handle> data_handles(const ExtendedData& data) {
    std::vector<Handle> out;
    if (const ExtendedDataRecord* acad = data.get_record("ACAD"))
        for (const XDataValue& v : acad->values)
            if (auto h = v.as_handle()) out.push_back(*h);
    return out;
}
template <typename O>
const O* object_at(const CadDocument& d, Handle h) {
    const ObjectType* o = d.objects.find(h);
    return o ? o->get_if<O>() : nullptr;
}
template <typename E>
Handle the_entity(const CadDocument& d) {
    const E* e = the<E>(d);
    return e ? e->common.handle : Handle{};
}
// The entity the block lists first: the one at the shared handle.
Handle first_of(const CadDocument& d, std::string_view block) {
    const std::vector<Handle> listed = entities_of(d, block);
    return listed.empty() ? Handle{} : listed.front();
}

// Blocks B2 (read first, its line keeps 80, or the handle given) and B1,
// whose line at that handle moves; B1 holds what names its line besides.
std::string two_blocks(const std::string& in_b1, const std::string& tables = {},
                       const std::string& b1 = block_record("40", "B1"), std::string_view line = "80") {
    return section("TABLES", tables + block_table(block_record("30", "B2") + b1)) +
           blocks(block_of("31", "B2", "32", "30", line_in("30", line)) +
                  block_of("41", "B1", "42", "40", line_in("40", line) + in_b1));
}
// B1's record with its extension dictionary 43, which holds a move action
// that selects the line at 80 (or the handle given) and a visibility
// parameter that shows it: B1's dynamic-block records.
std::string dynamic_b1(std::string_view line = "80") {
    const std::string b1 = dxf({{0, "BLOCK_RECORD"}, {5, "40"}, {102, "{ACAD_XDICTIONARY"}, {360, "43"}, {102, "}"},
                                {330, "1"}, {100, "AcDbSymbolTableRecord"}, {100, "AcDbBlockTableRecord"}, {2, "B1"}});
    const auto owned_by_43 = [](std::string_view type, std::string_view h) {
        return dxf({{0, type}, {5, h}, {102, "{ACAD_REACTORS"}, {330, "43"}, {102, "}"}, {330, "43"}});
    };
    return two_blocks({}, {}, b1, line) +
           section("OBJECTS",
                   root({}) +
                       dxf({{0, "DICTIONARY"}, {5, "43"}, {330, "40"}, {100, "AcDbDictionary"}, {280, "1"}, {281, "1"},
                            {3, "MOVE"}, {360, "44"}, {3, "VISIBILITY"}, {360, "45"}}) +
                       owned_by_43("BLOCKMOVEACTION", "44") +
                       dxf({{100, "AcDbBlockAction"}, {330, line}, {91, "1"}, {100, "AcDbBlockMoveAction"}}) +
                       owned_by_43("BLOCKVISIBILITYPARAMETER", "45") +
                       dxf({{100, "AcDbBlockVisibilityParameter"}, {281, "1"}, {301, "Vis"}, {302, ""}, {331, line},
                            {303, "A"}, {94, "1"}, {332, line}}));
}

// Blocks B2 and B1 each inserting B3 at 90, which B3's record lists twice.
std::string inserts_of_b3() {
    const auto insert_in = [](std::string_view owner) {
        return head("INSERT", "90", owner) +
               dxf({{100, "AcDbBlockReference"}, {2, "B3"}, {10, "0"}, {20, "0"}, {30, "0"}});
    };
    const std::string b3 = dxf({{0, "BLOCK_RECORD"},
                                {5, "50"},
                                {330, "1"},
                                {100, "AcDbSymbolTableRecord"},
                                {100, "AcDbBlockTableRecord"},
                                {2, "B3"},
                                {102, "{BLKREFS"},
                                {331, "90"},
                                {331, "90"},
                                {102, "}"}});
    return section("TABLES", block_table(block_record("30", "B2") + block_record("40", "B1") + b3)) +
           blocks(block_of("31", "B2", "32", "30", insert_in("30")) +
                  block_of("41", "B1", "42", "40", insert_in("40")) + block("51", "B3", "52", "50"));
}

// Two paper spaces whose viewports share 90: *Paper_Space0's, read first,
// keeps it; their layouts name each its own as the last active one.
std::string two_paper_spaces() {
    const std::string in_second = head("VIEWPORT", "90", "40") +
                                  dxf({{67, "1"}, {100, "AcDbViewport"}, {10, "5"}, {20, "5"}, {30, "0"}, {40, "10"},
                                       {41, "10"}, {68, "1"}, {69, "1"}, {90, "32768"}});
    return section("TABLES", block_table(block_record("40", "*Paper_Space0"))) +
           blocks(block_of("41", "*Paper_Space0", "42", "40", in_second)) + section("ENTITIES", viewport("90")) +
           section("OBJECTS", root({{"ACAD_LAYOUT", "1A0"}}) +
                                  dictionary("1A0", "C", {{"Model", "1A1"}, {"Layout1", "1A2"}, {"Layout2", "1A3"}}) +
                                  layout("1A1", "1A0", "Model", "1F") + layout("1A2", "1A0", "Layout1", "1B", "90") +
                                  layout("1A3", "1A0", "Layout2", "40", "90"));
}

// B2 and B1 each with an attribute definition at 80, B1's moving, and a
// multileader of block B1 whose attribute names 80.
std::string multileader_of_b1() {
    const auto tag = [](std::string_view owner) {
        return head("ATTDEF", "80", owner) +
               dxf({{100, "AcDbText"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {1, ""},
                    {100, "AcDbAttributeDefinition"}, {3, "Tag?"}, {2, "TAG"}, {70, "0"}});
    };
    std::string m = multileader("90", "62");
    m.insert(m.find("271\n0\n"), dxf({{344, "40"}, {330, "80"}, {177, "1"}, {44, "0"}, {302, "value"}}));
    return section("TABLES", block_table(block_record("30", "B2") + block_record("40", "B1"))) +
           blocks(block_of("31", "B2", "32", "30", tag("30")) + block_of("41", "B1", "42", "40", tag("40"))) +
           section("ENTITIES", m) +
           section("OBJECTS", root({{"ACAD_MLEADERSTYLE", "1B0"}}) + dictionary("1B0", "C", {{"Standard", "62"}}) +
                                  multileader_style("62", "1B0", "0"));
}

// An entity field names an entity of the block its record stands in, not
// the entity of another block that kept the handle: a hatch's boundary, a
// layout's last active viewport, a dynamic
// block's action's selection and visibility parameter's entities, a
// multileader's block attribute; and a block record lists each reference to it
// once, however many shared a handle.
TEST(SharedHandleLinks, AnEntityFieldNamesAnEntityOfItsOwnBlock) {
    const Said b1_first_moved =
        said_of_records(entity_moved(0x80, [](const CadDocument& d) { return first_of(d, "B1"); }));
    // B1's move action selects B1's line, and its visibility parameter
    // shows it.
    const auto b1_line_selected = [](const CadDocument& d) {
        const Handle line = first_of(d, "B1");
        const BlockVisibilityParameter* v = the<BlockVisibilityParameter>(d);
        ASSERT_TRUE(v && v->states.size() == 1);
        EXPECT_EQ(v->entities, std::vector<Handle>{line});
        EXPECT_EQ(v->states[0].first_handles, std::vector<Handle>{line});
        const DynamicBlockObject* move = object_at<DynamicBlockObject>(d, Handle(0x44));
        ASSERT_TRUE(move && move->value.allocated());
        const auto* action = std::get_if<BlockMoveAction>(&move->value.get().payload);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->action.handles, std::vector<Handle>{line});
    };
    const SharedCase cases[] = {
        {"a hatch's boundary", two_blocks(hatch("81", "80", "40")), b1_first_moved,
         [](const CadDocument& d) {
             const std::vector<Handle> b1 = entities_of(d, "B1");
             ASSERT_EQ(b1.size(), 2u);
             EXPECT_EQ(entities_of(d, "B2"), std::vector<Handle>{Handle(0x80)});
             const EntityType* e = d.get_entity(b1[1]);
             const Hatch* h = e ? e->get_if<Hatch>() : nullptr;
             ASSERT_TRUE(h && h->boundary_paths.size() == 1);
             EXPECT_EQ(h->boundary_paths[0].boundary_handles, std::vector<Handle>{b1[0]});
         }},
        {"a layout's last active viewport, a viewport of each paper space at one handle", two_paper_spaces(),
         said_of_records(entity_moved(0x90, [](const CadDocument& d) { return first_of(d, "*Paper_Space"); })),
         [](const CadDocument& d) {
             const Layout* first = layout_named(d, "Layout1");
             const Layout* second = layout_named(d, "Layout2");
             ASSERT_TRUE(first && second);
             EXPECT_EQ(entities_of(d, "*Paper_Space0"), std::vector<Handle>{Handle(0x90)});
             EXPECT_EQ(first->last_active_viewport, first_of(d, "*Paper_Space"));
             EXPECT_EQ(second->last_active_viewport, Handle(0x90));
         }},
        {"a dynamic block's move action and visibility parameter", dynamic_b1(), b1_first_moved,
         b1_line_selected},
        // The lines at B1's record's own handle, both moving: a selection
        // names entities and elements only, never the record, so B1's own.
        {"a dynamic block's selection at its block record's handle", dynamic_b1("40"),
         said_of_records(entity_moved(0x40, [](const CadDocument& d) { return first_of(d, "B2"); }),
                         entity_moved(0x40, [](const CadDocument& d) { return first_of(d, "B1"); })),
         b1_line_selected},
        {"a multileader's block attribute", multileader_of_b1(), b1_first_moved,
         [](const CadDocument& d) {
             const MultiLeader* m = the<MultiLeader>(d);
             ASSERT_TRUE(m && m->block_attributes.size() == 1);
             EXPECT_EQ(m->block_content_handle, std::optional<Handle>(Handle(0x40)));
             EXPECT_EQ(m->block_attributes[0].attribute_definition_handle, std::optional<Handle>(first_of(d, "B1")));
         }},
        {"a block record's references, an insert of it in each block at one handle", inserts_of_b3(),
         said_of_records(entity_moved(0x90, [](const CadDocument& d) { return first_of(d, "B1"); })),
         [](const CadDocument& d) {
             const BlockRecord* b3 = d.block_records.get("B3");
             ASSERT_NE(b3, nullptr);
             std::vector<Handle> references = b3->block_references;
             std::ranges::sort(references);
             EXPECT_EQ(references, (std::vector<Handle>{Handle(0x90), first_of(d, "B1")}));
         }},
    };
    for (const SharedCase& c : cases)
        for (const bool binary : {false, true}) read_and_through_dwg(c, binary);
}

// Block B1 (record 40) holding an MTEXT and an ARC at 80, the ARC
// reacting to 40.
std::string two_entities_of_one_block() {
    const std::string mtext = head("MTEXT", "80", "40") +
                              dxf({{100, "AcDbMText"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {1, "note"}});
    const std::string arc = head("ARC", "80", "40", {}, "40") +
                            dxf({{100, "AcDbCircle"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {100, "AcDbArc"},
                                 {50, "0"}, {51, "90"}});
    return section("TABLES", block_table(block_record("40", "B1"))) +
           blocks(block_of("41", "B1", "42", "40", mtext + arc));
}
// The kinds of the entities a block lists, in its order.
std::vector<std::string> kinds_in(const CadDocument& d, std::string_view block) {
    std::vector<std::string> out;
    for (Handle h : entities_of(d, block))
        if (const EntityType* e = d.get_entity(h)) out.emplace_back(e->get_if<MText>() ? "MTEXT" : "ARC");
    return out;
}

// Two entities of one block at one handle both stay in the block, each
// listed once, whatever else the later one names by the handle of the
// block's record.
TEST(SharedHandleLinks, TwoEntitiesOfABlockAtOneHandle) {
    const SharedCase c{
        "an MTEXT and an ARC of one block", two_entities_of_one_block(),
        said_of_records(entity_moved(0x80, the_entity<Arc>)), [](const CadDocument& d) {
            EXPECT_EQ(kinds_in(d, "B1"), (std::vector<std::string>{"MTEXT", "ARC"}));
            EXPECT_EQ(entities_of(d, "B1"), (std::vector<Handle>{Handle(0x80), the_entity<Arc>(d)}));
            const MText* m = the<MText>(d);
            const Arc* a = the<Arc>(d);
            ASSERT_TRUE(m && a);
            EXPECT_EQ(m->common.owner_handle, Handle(0x40));
            EXPECT_EQ(a->common.owner_handle, Handle(0x40));
        }};
    for (const bool binary : {false, true}) read_and_through_dwg(c, binary);
}

// Paper space's viewports 1 at 90, a layer's handle, and 2 at 91, told
// apart by their centres, and its layout.
std::string numbered_viewports() {
    const auto numbered = [](std::string_view h, std::string_view x, std::string_view id) {
        return head("VIEWPORT", h, "1B") + dxf({{67, "1"}, {100, "AcDbViewport"}, {10, x}, {20, "5"}, {30, "0"},
                                                {40, "10"}, {41, "10"}, {68, id}, {69, id}, {90, "32768"}});
    };
    return section("TABLES", table("LAYER", "2", layer("90", "L1")) + block_table()) + blocks() +
           section("ENTITIES", numbered("90", "5", "1") + numbered("91", "20", "2")) +
           section("OBJECTS", root({{"ACAD_LAYOUT", "1A0"}}) +
                                  dictionary("1A0", "C", {{"Model", "1A1"}, {"Layout1", "1A2"}}) +
                                  layout("1A1", "1A0", "Model", "1F") + layout("1A2", "1A0", "Layout1", "1B", "90"));
}
// The viewport whose centre is at x.
const Viewport* viewport_at(const CadDocument& d, double x) {
    for (const Viewport* v : all<Viewport>(d))
        if (v->center.x == x) return v;
    return nullptr;
}

// A dictionary at 62 and an xrecord at 63 it lists.
std::string dictionary_of(std::string_view owner, std::string_view reactor) {
    return dxf({{0, "DICTIONARY"},
                {5, "62"},
                {102, "{ACAD_REACTORS"},
                {330, reactor},
                {102, "}"},
                {330, owner},
                {100, "AcDbDictionary"},
                {281, "1"},
                {3, "NOTE"},
                {350, "63"}}) +
           xrecord("63", "62");
}
// Block B1 at 70 with an extension dictionary at 71 whose sort table, at
// 70 too, orders the block's line.
std::string sorted_block() {
    return section("TABLES", block_table(dxf({{0, "BLOCK_RECORD"},
                                              {5, "70"},
                                              {102, "{ACAD_XDICTIONARY"},
                                              {360, "71"},
                                              {102, "}"},
                                              {330, "1"},
                                              {100, "AcDbSymbolTableRecord"},
                                              {100, "AcDbBlockTableRecord"},
                                              {2, "B1"}}))) +
           blocks(block_of("72", "B1", "73", "70", line_in("70", "74"))) +
           section("OBJECTS", root({}) + dxf({{0, "DICTIONARY"},
                                              {5, "71"},
                                              {330, "70"},
                                              {100, "AcDbDictionary"},
                                              {280, "1"},
                                              {281, "1"},
                                              {3, "ACAD_SORTENTS"},
                                              {360, "70"},
                                              {0, "SORTENTSTABLE"},
                                              {5, "70"},
                                              {102, "{ACAD_REACTORS"},
                                              {330, "71"},
                                              {102, "}"},
                                              {330, "71"},
                                              {100, "AcDbSortentsTable"},
                                              {330, "70"},
                                              {331, "74"},
                                              {5, "74"}}));
}
// A 3D polyline at 80, its first vertex's data naming the polyline.
std::string polyline_naming_itself() {
    const auto vertex = [](std::string_view h, std::string_view x) {
        return head("VERTEX", h, "80") + dxf({{100, "AcDbVertex"},
                                              {100, "AcDb3dPolylineVertex"},
                                              {10, x},
                                              {20, "0"},
                                              {30, "0"},
                                              {70, "32"}});
    };
    return head("POLYLINE", "80", "1F") +
           dxf({{100, "AcDb3dPolyline"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "8"}}) +
           vertex("81", "0") + dxf({{1001, "ACAD"}, {1005, "80"}}) + vertex("82", "1") +
           head("SEQEND", "83", "80");
}
// Model space's solid at a line's handle, and the ACIS data stored for it
// apart.
std::string solid_with_stored_data() {
    return section("ENTITIES", model_line("80") + head("3DSOLID", "80", "1F") +
                                   dxf({{100, "AcDbModelerGeometry"}, {70, "1"}})) +
           section("ACDSDATA", dxf({{0, "ACDSSCHEMA"},
                                    {2, "ASM_Data"},
                                    {310, "FF"},
                                    {0, "ACDSRECORD"},
                                    {90, "1"},
                                    {2, "AcDbDs::ID"},
                                    {280, "10"},
                                    {320, "80"},
                                    {2, "ASM_Data"},
                                    {280, "15"},
                                    {94, "4"},
                                    {310, "41434953"}}));
}

// What links back names the record that links to it, whatever else shares
// its handle: a dictionary's reactor and owner name the line whose
// extension dictionary it is, not the layer at the line's handle; an
// extension dictionary's entry names the sort table it owns, not the block
// record that owns the dictionary; a vertex's data names its own polyline,
// not the xrecord at the polyline's handle; a line's reactor names the
// hatch it bounds, not the xrecord at the hatch's handle.
TEST(SharedHandleLinks, WhatLinksBackNamesTheRecordItMeant) {
    const SharedCase cases[] = {
        {"a dictionary's reactor and owner, the line at a layer's handle",
         section("TABLES", table("LAYER", "2", layer("60", "L1")) + block_table()) + blocks() +
             section("ENTITIES", model_line("60", {}, "62")) +
             section("OBJECTS", root({}) + dictionary_of("60", "60")),
         said_of_records(entity_moved(0x60, the_entity<Line>)),
         [](const CadDocument& d) {
             const Handle line = the_entity<Line>(d);
             EXPECT_EQ(handle_named(d.layers, "L1"), Handle(0x60));
             EXPECT_EQ(the<Line>(d)->common.xdictionary_handle(), std::optional<Handle>(Handle(0x62)));
             EXPECT_EQ(owner_of(d, Handle(0x62)), line);
             const Dictionary* dictionary = object_at<Dictionary>(d, Handle(0x62));
             ASSERT_NE(dictionary, nullptr);
             EXPECT_EQ(dictionary->reactors, std::vector<Handle>{line});
         }},
        {"an extension dictionary's sort table at its block record's handle", sorted_block(),
         said_once("Object", 0x70, [](const CadDocument& d) { return the<SortEntitiesTable>(d)->handle; }),
         [](const CadDocument& d) {
             const SortEntitiesTable* t = the<SortEntitiesTable>(d);
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(handle_named(d.block_records, "B1"), Handle(0x70));
             EXPECT_EQ(dictionary_entry(d, Handle(0x71), "ACAD_SORTENTS"), t->handle);
             EXPECT_EQ(t->owner_handle, Handle(0x71));
             EXPECT_EQ(t->block_handle, Handle(0x70));
         }},
        {"a vertex's data of its polyline at an xrecord's handle, OBJECTS first",
         section("OBJECTS", root({{"X", "80"}}) + xrecord("80", "C")) +
             section("TABLES", appids({{"12", "ACAD"}}) + block_table()) + blocks() +
             section("ENTITIES", polyline_naming_itself()),
         said_of_records(entity_moved(0x80, the_entity<Polyline3D>)),
         [](const CadDocument& d) {
             const Polyline3D* p = the<Polyline3D>(d);
             ASSERT_TRUE(p && p->vertices.size() == 2);
             EXPECT_TRUE(names_an_object(d, Handle(0x80), "XRECORD"));
             EXPECT_EQ(data_handles(p->vertices[0].record.xdata.get()), std::vector<Handle>{p->common.handle});
         }},
        {"a line's reactor of the hatch it bounds, both at xrecords' handles, OBJECTS first",
         section("OBJECTS", root({{"X", "80"}, {"Y", "81"}}) + xrecord("80", "C") + xrecord("81", "C")) +
             kSpacesOnly + section("ENTITIES", model_line("80", "81") + hatch("81", "80")),
         said_of_records(entity_moved(0x80, the_entity<Line>), entity_moved(0x81, the_entity<Hatch>)),
         [](const CadDocument& d) {
             const Line* l = the<Line>(d);
             const Hatch* h = the<Hatch>(d);
             ASSERT_TRUE(l && h && h->boundary_paths.size() == 1);
             EXPECT_EQ(l->common.reactors(), std::vector<Handle>{h->common.handle});
             EXPECT_EQ(h->boundary_paths[0].boundary_handles, std::vector<Handle>{l->common.handle});
         }},
        {"a paper space's viewports, the first at a layer's handle", numbered_viewports(),
         said_of_records(entity_moved(0x90, [](const CadDocument& d) { return viewport_at(d, 5)->common.handle; })),
         [](const CadDocument& d) {
             const Viewport* first = viewport_at(d, 5);
             const Viewport* second = viewport_at(d, 20);
             ASSERT_TRUE(first && second);
             EXPECT_EQ(handle_named(d.layers, "L1"), Handle(0x90));
             EXPECT_EQ(first->viewport_id, 1);
             EXPECT_EQ(second->viewport_id, 2);
             EXPECT_EQ(layout_named(d, "Layout1")->last_active_viewport, first->common.handle);
         }},
    };
    for (const SharedCase& c : cases)
        for (const bool binary : {false, true}) read_and_through_dwg(c, binary);
}

// A multileader whose context names the text style at 60 and the block at
// 74, each at the handle of an xrecord read after it.
std::string multileader_naming_style_and_block() {
    std::string m = multileader("80", "62");
    m.insert(m.find("301\n}\n"), dxf({{340, "60"}, {341, "74"}}));
    return section("TABLES", table("STYLE", "3", text_style("60", "S1")) + block_table(block_record("74", "B1"))) +
           blocks(block("75", "B1", "76", "74")) + section("ENTITIES", m) +
           section("OBJECTS", root({{"X", "60"}, {"Y", "74"}, {"ACAD_MLEADERSTYLE", "1B0"}}) + xrecord("60", "C") +
                                  xrecord("74", "C") + dictionary("1B0", "C", {{"Standard", "62"}}) +
                                  multileader_style("62", "1B0", "0"));
}

// A table content at 70 of one cell style whose grid format names the
// line type at 51 and whose content format the text style at 52, each at
// the handle of an xrecord read after it.
std::string table_content_of_styles() {
    return section("TABLES", table("LTYPE", "5", line_type("51", "DASH")) +
                                 table("STYLE", "3", text_style("52", "S1"))) +
           section("OBJECTS",
                   root({{"X", "51"}, {"Y", "52"}, {"T", "70"}}) + xrecord("51", "C") + xrecord("52", "C") +
                       dxf({{0, "TABLECONTENT"}, {5, "70"}, {330, "C"}, {100, "AcDbLinkedData"}, {1, "T"}, {300, ""},
                            {100, "AcDbLinkedTableData"}, {90, "0"}, {91, "0"}, {92, "0"},
                            {100, "AcDbFormattedTableData"}, {300, "TABLEFORMAT"}, {1, "TABLEFORMAT_BEGIN"},
                            {90, "4"}, {170, "1"}, {1, "GRIDFORMAT_BEGIN"}, {62, "1"}, {340, "51"},
                            {309, "GRIDFORMAT_END"}, {1, "CONTENTFORMAT_BEGIN"}, {90, "0"}, {92, "4"}, {40, "0.5"},
                            {340, "52"}, {309, "CONTENTFORMAT_END"}, {309, "TABLEFORMAT_END"}, {90, "0"},
                            {100, "AcDbTableContent"}}));
}
// The handle each 340 of the object at h names, in the order kept.
std::vector<std::string> kept_340s(const CadDocument& d, Handle h) {
    const TableContent* t = object_at<TableContent>(d, h);
    std::vector<std::string> out;
    if (t)
        for (const auto& [code, text] : t->data.pairs)
            if (code == 340) out.push_back(text);
    return out;
}
// Two xrecords moved off the handles 60 and 74 (X and Y of the root), or
// 51 and 52.
Said xrecords_moved(std::uint64_t first, std::uint64_t second) {
    return [=](const CadDocument& d) {
        const Handle root = d.header.named_objects_dictionary;
        return std::vector<std::string>{handle_in_use_note("Object", Handle(first), dictionary_entry(d, root, "X")),
                                        handle_in_use_note("Object", Handle(second), dictionary_entry(d, root, "Y"))};
    };
}

// What the read puts where the file meant, from text and binary (a DWG
// keeps a multileader context's text style and block only with its text
// or block content, and no table content or stored ACIS data of this
// form): a multileader context's text style and block, and a table
// content's cell style's line type and text style, not the xrecords that
// moved off their handles; the ACIS data stored apart, on the solid that
// moved off a line's handle.
TEST(SharedHandleLinks, TheReadNamesWhatTheFileMeant) {
    const SharedCase cases[] = {
        {"a multileader context's text style and block", multileader_naming_style_and_block(),
         xrecords_moved(0x60, 0x74),
         [](const CadDocument& d) {
             const MultiLeader* m = the<MultiLeader>(d);
             ASSERT_NE(m, nullptr);
             EXPECT_EQ(m->context.text_style_handle, std::optional<Handle>(Handle(0x60)));
             EXPECT_EQ(m->context.block_content_handle, std::optional<Handle>(Handle(0x74)));
         }},
        {"a table content's cell style", table_content_of_styles(), xrecords_moved(0x51, 0x52),
         [](const CadDocument& d) {
             EXPECT_EQ(handle_named(d.line_types, "DASH"), Handle(0x51));
             EXPECT_EQ(kept_340s(d, Handle(0x70)), (std::vector<std::string>{"51", "52"}));
         }},
        {"a solid's stored data", kSpacesOnly + solid_with_stored_data(),
         said_of_records(entity_moved(0x80, the_entity<Solid3D>)),
         [](const CadDocument& d) {
             const Solid3D* s = the<Solid3D>(d);
             ASSERT_NE(s, nullptr);
             EXPECT_EQ(s->acis_data.sab, (std::vector<std::uint8_t>{0x41, 0x43, 0x49, 0x53}));
         }},
    };
    for (const SharedCase& c : cases) read_as_text_and_binary(c);
}

}  // namespace
}  // namespace plotwerk::io::dwg
