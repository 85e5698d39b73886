// The DWG writer's preparation passes: class lists, references, book
// colours and the legacy down-conversion, each on a small drawing built
// here; a pass with nothing to do leaves the drawing borrowed.

#include "plotwerk/io/dwg/dwg_writer_prepare.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <tuple>

#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back_fixture.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg::dwg_writer {
namespace {

// Stores the object under a freshly allocated handle and writes the same handle into the object
// first, so that the map key and the object's own handle agree. The returned handle is what tests
// use to find it again in any copy of the drawing.
Handle add_object(CadDocument& doc, ObjectType o) {
    const Handle h = doc.allocate_handle().value();
    o.set_handle(h);
    doc.objects.insert_or_assign(h, std::move(o));
    return h;
}

// Sets the owner on the new dictionary and nothing on the owner itself. A caller that needs the
// link in the other direction, such as a root entry or an extension dictionary handle, has to add
// it.
Handle add_dictionary(CadDocument& doc, Handle owner, std::vector<DictionaryEntry> entries) {
    Dictionary d;
    d.owner_handle = owner;
    d.entries = std::move(entries);
    return add_object(doc, ObjectType(std::move(d)));
}

// Gives nullptr when the drawing has no class of that name. The pointer refers into the drawing's
// own class list, so it is used before that list changes.
const DxfClass* find_class(const CadDocument& doc, std::string_view name) { return doc.classes.get_by_name(name); }

// Two surfaces of one kind must lead to a single class. The second half checks that a class
// already present under a differently cased name counts as found.
TEST(DwgWriterClasses, SurfaceClassesAreAddedOnce) {
    CadDocument doc;
    // The class list is emptied so that the count of 1 and the class number 500 below can come
    // from nothing but the pass.
    doc.classes = {};
    doc.add_entity(Surface::make(SurfaceKind::Lofted)).value();
    doc.add_entity(Surface::make(SurfaceKind::Lofted)).value();
    DocumentView view(doc);
    prepare_surface_classes(view);
    // An owned view means the pass had to change something and took its own copy. The results are
    // then read through the view, while the caller's drawing still lacks the class, as the last
    // check of this block shows.
    ASSERT_TRUE(view.owned());
    const DxfClass* c = find_class(view.get(), "LOFTEDSURFACE");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(view.get().classes.size(), 1u);
    EXPECT_TRUE(c->is_an_entity);
    EXPECT_EQ(c->item_class_id, 498);
    EXPECT_EQ(c->object_class_name, "AcDbLoftedSurface");
    EXPECT_EQ(c->class_number, 500);
    EXPECT_FALSE(doc.classes.contains("LOFTEDSURFACE"));

    // The name is in lower case here. If the lookup minded case, the pass would add a second class
    // and the view would become owned.
    doc.classes.add_or_update(DxfClass::make("loftedsurface", "AcDbLoftedSurface"));
    DocumentView again(doc);
    prepare_surface_classes(again);
    EXPECT_FALSE(again.owned());
}

// Three objects cover the three outcomes: a scale whose class the defaults supply, an unsupported
// object whose name the defaults don't know, and a plain dictionary. The pass works on the drawing
// in place, without a view.
TEST(DwgWriterClasses, MissingObjectClassesComeFromTheDefaults) {
    CadDocument doc;
    doc.classes = {};
    add_object(doc, ObjectType(Scale::make("1:2", 1, 2)));
    UnsupportedObject custom;
    custom.type_name = "ACME_THING";
    add_object(doc, ObjectType(std::move(custom)));
    add_dictionary(doc, Handle{}, {});
    EXPECT_TRUE(has_missing_object_classes(doc));
    add_missing_object_classes(doc);
    EXPECT_NE(find_class(doc, "SCALE"), nullptr);
    EXPECT_EQ(find_class(doc, "ACME_THING"), nullptr);  // no default class of that name
    // This is false although ACME_THING still has no class. The query reports just what the
    // defaults could fill in, so running the pass once settles it.
    EXPECT_FALSE(has_missing_object_classes(doc));
}

// Five classes go in and the target version decides which remain. For AC1018 the unknown
// ACME_WIDGET goes and four stay; for AC1015 FIELD and FIELDLIST go as well, leaving two.
TEST(DwgWriterClasses, LegacyTargetsKeepTheClassesTheirRecordsUse) {
    CadDocument doc;
    doc.classes = {};
    for (const char* name : {"ACME_WIDGET", "FIELD", "SCALE", "FIELDLIST", "LAYOUT"})
        doc.classes.add_or_update(DxfClass::make(name, "AcDbX"));
    add_object(doc, ObjectType(Scale::make("1:1", 1, 1)));
    struct Case {
        DxfVersion target;
        std::vector<std::string> names;
    };
    // The expected names are compared as a vector, so order counts too: SCALE and LAYOUT come out
    // ahead of FIELD and FIELDLIST, although FIELD was added first of these four.
    for (const Case& c : {Case{DxfVersion::AC1018, {"SCALE", "LAYOUT", "FIELD", "FIELDLIST"}},
                          Case{DxfVersion::AC1015, {"SCALE", "LAYOUT"}}}) {
        // The pass edits its argument, so each target starts from a fresh copy. The untouched
        // original also supplies the class numbers to compare with.
        CadDocument copy = doc;
        copy.version = c.target;
        prepare_legacy_classes(copy);
        std::vector<std::string> names;
        for (const DxfClass& k : copy.classes) names.push_back(k.dxf_name);
        EXPECT_EQ(names, c.names) << dxf_version_name(c.target);
        // Legacy classes keep their numbers; the others are numbered anew
        // without repeating one.
        EXPECT_EQ(find_class(copy, "SCALE")->class_number, find_class(doc, "SCALE")->class_number);
        EXPECT_EQ(find_class(copy, "LAYOUT")->class_number, find_class(doc, "LAYOUT")->class_number);
        // A set drops repeated values, so it is as large as the class list exactly when no two
        // classes share a number.
        std::set<std::int16_t> numbers;
        for (const DxfClass& k : copy.classes) numbers.insert(k.class_number);
        EXPECT_EQ(numbers.size(), copy.classes.size());
    }
}

// Covers which circles share a colour object, how a colour name is split, that a drawing already
// linked is not copied, and the error for a version without named colours.
TEST(DwgWriterBookColors, NamedColoursShareTheirObjects) {
    CadDocument doc;
    doc.version = DxfVersion::AC1018;
    auto circle = [&](std::string name, Color color) {
        Circle c = Circle::make();
        c.common.color = color;
        c.common.rare_fields_mut().color_name = std::move(name);
        return doc.add_entity(c).value();
    };
    // Circles a and b agree in name and colour and share one object. Circle c has the same name
    // but another RGB value, so it needs an object of its own: the name alone is not the key.
    const Handle a = circle("RAL$RED", Color::rgb(200, 0, 0));
    const Handle b = circle("RAL$RED", Color::rgb(200, 0, 0));
    const Handle c = circle("RAL$RED", Color::rgb(10, 0, 0));
    const Handle d = circle("PLAIN", Color::rgb(1, 2, 3));
    DocumentView view(doc);
    // Unlike the class passes this one can fail, so its result is checked before the view is used.
    ASSERT_TRUE(prepare_book_colors(view));
    const CadDocument& out = view.get();
    // Dereferences the optional handle, so it is meant for circles in the prepared drawing, where
    // the pass has set one.
    auto object_of = [&](Handle h) { return *out.get_entity(h)->common().rare_fields().book_color_handle; };
    EXPECT_EQ(object_of(a), object_of(b));
    EXPECT_NE(object_of(a), object_of(c));
    const BookColor* red = out.objects.find(object_of(a))->get_if<BookColor>();
    // The name is split at the dollar sign: "RAL$RED" gives book "RAL" and colour "RED". "PLAIN"
    // has no such sign, so its book name below stays empty.
    EXPECT_EQ(red->book_name, "RAL");
    EXPECT_EQ(red->color_name, "RED");
    EXPECT_EQ(red->owner_handle, out.header.named_objects_dictionary);
    EXPECT_EQ(out.objects.find(object_of(d))->get_if<BookColor>()->book_name, "");
    EXPECT_FALSE(doc.get_entity(a)->common().rare_fields().book_color_handle);  // the caller's drawing

    // Linked already (the name differs only in case): nothing to do.
    CadDocument again = out;
    // The circle keeps the handle of its colour object from the first pass. If the name were
    // compared by exact case, "ral$red" would not match that object and the pass would have to
    // copy the drawing.
    again.get_entity_mut(a)->common_mut().rare_fields_mut().color_name = "ral$red";
    DocumentView relinked(again);
    ASSERT_TRUE(prepare_book_colors(relinked));
    EXPECT_FALSE(relinked.owned());

    // The same circles with their colour names are now aimed at an older version. The pass answers
    // with an error instead of dropping the names silently.
    doc.version = DxfVersion::AC1015;
    DocumentView old(doc);
    EXPECT_EQ(prepare_book_colors(old).error().to_string(),
              "Not implemented: Named entity colors require DWG R2004 or later");
}

// Each viewport entity gets a header record, and one more record without a viewport comes first:
// three viewports give 1 + 3 = 4 records. The first viewport's record is named "1" and is the one
// the drawing header points to.
TEST(DwgWriterLegacy, ViewportHeadersForR14) {
    CadDocument doc;
    doc.version = DxfVersion::AC1014;
    std::vector<Handle> viewports;
    for (int i = 0; i < 3; ++i) viewports.push_back(doc.add_entity(Viewport::make()).value());
    while (doc.vx_table.size() > 0) doc.vx_table.remove(doc.vx_table.begin()->name);
    // Cleared beforehand, so that the handle compared below must have been set by the pass.
    doc.header.current_viewport_entity_header = Handle{};
    prepare_legacy_document(doc);
    // Names repeat in this table, so the records are gathered by position instead of being looked
    // up by name. This is done after the pass, which is what fills the emptied table.
    std::vector<const VxTableRecord*> records;
    for (const VxTableRecord& r : doc.vx_table) records.push_back(&r);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0]->name, "");
    EXPECT_TRUE(records[0]->viewport_entity_handle.is_null());
    EXPECT_EQ(records[1]->name, "1");
    EXPECT_EQ(records[1]->viewport_entity_handle, viewports[0]);
    EXPECT_EQ(doc.header.current_viewport_entity_header, records[1]->handle);
    EXPECT_EQ(records[2]->name, "");
    EXPECT_EQ(records[3]->viewport_entity_handle, viewports[2]);
}

// Runs the whole legacy preparation for combinations of target and class list, and checks that a
// root entry and the objects behind it stay or go together.
TEST(DwgWriterLegacy, RootEntriesAnOlderTargetCannotCarry) {
    struct Case {
        DxfVersion target;
        bool mleader_class;
        bool keeps_tables, keeps_mleaders;
    };
    // AC1015 loses both entries and AC1021 keeps both. AC1018 keeps the table styles in either
    // case, but the multileader styles just when the drawing has the MLEADERSTYLE class, which is
    // why that target appears twice.
    for (const Case& c : {Case{DxfVersion::AC1015, false, false, false}, Case{DxfVersion::AC1018, false, true, false},
                          Case{DxfVersion::AC1018, true, true, true}, Case{DxfVersion::AC1021, false, true, true}}) {
        CadDocument doc;
        doc.version = c.target;
        // The whole list is cleared for these cases, so no MLEADERSTYLE class can be left from
        // what a new drawing starts with.
        if (!c.mleader_class) doc.classes = {};
        else doc.classes.add_or_update(DxfClass::make("MLEADERSTYLE", "AcDbMLeaderStyle"));
        const Handle root = doc.header.named_objects_dictionary;
        // The style is reached through the "Standard" entry of its dictionary. When that
        // dictionary is dropped from the root, the style has to leave the drawing as well, as the
        // check on its handle below requires.
        const Handle style = add_object(doc, ObjectType(MultiLeaderStyle{}));
        const Handle mleaders = add_dictionary(doc, root, {{"Standard", style}});
        const Handle tables = add_dictionary(doc, root, {});
        // Taken after the objects above have been added, so the reference does not have to outlast
        // an insertion into the object map.
        auto& entries = doc.objects.find_mut(root)->get_if_mut<Dictionary>()->entries;
        entries.push_back({"ACAD_TABLESTYLE", tables});
        entries.push_back({"ACAD_MLEADERSTYLE", mleaders});
        prepare_legacy_document(doc);
        const Dictionary& d = *doc.objects.find(root)->get_if<Dictionary>();
        SCOPED_TRACE(std::string(dxf_version_name(c.target)));
        EXPECT_EQ(d.get("ACAD_TABLESTYLE").has_value(), c.keeps_tables);
        EXPECT_EQ(d.get("ACAD_MLEADERSTYLE").has_value(), c.keeps_mleaders);
        EXPECT_EQ(doc.objects.contains(style), c.keeps_mleaders);
        EXPECT_EQ(doc.objects.contains(tables), c.keeps_tables);
    }
}

TEST(DwgWriterRoundTrip, RecordsOfOlderWritesLeaveTheStyles) {
    // A visual style of 60 properties and a table style with a cell style,
    // each with an extension dictionary holding what a write to an older
    // format left.
    auto make = [](DxfVersion v) {
        // Builds the same drawing for a given version and returns it with the handles the checks
        // need. Handles are plain identifiers, so they still find their objects after the drawing
        // has been copied into the tuple.
        CadDocument doc;
        doc.version = v;
        // Writes the texts under code 102 and then a number under the same code. The number must
        // not keep a record from being recognised, since records made here are expected to be
        // removed.
        auto xrecord = [&](std::vector<std::string> texts) {
            XRecord x;
            for (std::string& t : texts) x.entries.push_back({102, std::move(t)});
            x.entries.push_back({102, std::int16_t{7}});
            return add_object(doc, ObjectType(std::move(x)));
        };
        VisualStyle vs;
        vs.stored_properties.resize(60, VisualStyleProperty{std::int16_t{0}, 1});
        const Handle visual = add_object(doc, ObjectType(std::move(vs)));
        // The style is stored first because its handle is needed as the dictionary's owner. The
        // way back is then set in two places, in the style and in the drawing's map of extension
        // dictionaries, and the pass has to clear both.
        const Handle vs_dict = add_dictionary(doc, visual, {{"ACAD_XREC_ROUNDTRIP", xrecord({"RTVS_A", "RTVS_B"})}});
        doc.objects.find_mut(visual)->get_if_mut<VisualStyle>()->xdictionary_handle = vs_dict;
        doc.extension_dictionaries.insert_or_assign(visual, vs_dict);

        TableStyle ts = TableStyle::make("Plain");
        ts.named_cell_styles.push_back(NamedTableCellStyle{"_DATA", {}, {}});
        const Handle table = add_object(doc, ObjectType(std::move(ts)));
        UnsupportedObject map;
        map.type_name = "CELLSTYLEMAP";
        const Handle map_h = add_object(doc, ObjectType(std::move(map)));
        // The first text begins like a round-trip text, but the record is filed under "KEEP". It
        // has to stay, so content alone must not be enough for removal.
        const Handle kept = xrecord({"ACAD_ROUNDTRIP_PRE2007_TABLESTYLE_X", "OTHER"});
        const Handle ts_dict = add_dictionary(
            doc, table,
            {{"ACAD_XREC_ROUNDTRIP", xrecord({"ACAD_ROUNDTRIP_PRE2007_TABLESTYLE_A", ""})},
             {"ACAD_ROUNDTRIP_2008_TABLESTYLE_CELLSTYLEMAP", map_h},
             {"KEEP", kept}});
        doc.extension_dictionaries.insert_or_assign(table, ts_dict);
        return std::tuple{doc, visual, vs_dict, ts_dict, kept};
    };

    // The drawing is const and the view starts out borrowing it, so changes can only land in the
    // view's copy.
    const auto [before, visual, vs_dict, ts_dict, kept] = make(DxfVersion::AC1027);
    DocumentView view(before);
    prepare_roundtrip_records(view);
    ASSERT_TRUE(view.owned());
    const CadDocument& after = view.get();
    // The visual style's only entry goes, and its dictionary with it.
    EXPECT_FALSE(after.objects.contains(vs_dict));
    EXPECT_FALSE(after.extension_dictionaries.contains(visual));
    EXPECT_FALSE(after.objects.find(visual)->get_if<VisualStyle>()->xdictionary_handle);
    // The table style's round-trip xrecord goes with its entry; its cell
    // style map, which drawings of this version keep too, and an entry of
    // another name stay, and so does the dictionary.
    const Dictionary* d = after.objects.find(ts_dict)->get_if<Dictionary>();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->entries.size(), 2u);
    EXPECT_EQ(d->entries[0].name, "ACAD_ROUNDTRIP_2008_TABLESTYLE_CELLSTYLEMAP");
    EXPECT_EQ(d->entries[1].name, "KEEP");
    EXPECT_TRUE(after.objects.contains(kept));
    // The three objects gone are the visual style's dictionary, the xrecord inside it, and the
    // xrecord of the table style. The cell style map and the kept record are still counted.
    EXPECT_EQ(after.objects.size(), before.objects.size() - 3);
    EXPECT_TRUE(before.objects.contains(vs_dict));

    // An xrecord with another string keeps its place; older targets leave
    // everything alone.
    auto [foreign, v2, vs_dict2, ts_dict2, kept2] = make(DxfVersion::AC1032);
    // Noted before the pass so the record can be looked up by handle afterwards, whatever happens
    // to the dictionary that lists it.
    const Handle rt = foreign.objects.find(vs_dict2)->get_if<Dictionary>()->entries[0].handle;
    // One unfamiliar text among the known ones is enough to keep the whole record, because
    // removing it would lose data that something else stored there.
    foreign.objects.find_mut(rt)->get_if_mut<XRecord>()->entries.push_back({102, std::string("{ACAD_REACTORS")});
    DocumentView foreign_view(foreign);
    prepare_roundtrip_records(foreign_view);
    EXPECT_TRUE(foreign_view.get().objects.contains(rt));
    // The decision is made per record: the table style in the same drawing still loses its
    // round-trip entry, going from three entries to two.
    EXPECT_EQ(foreign_view.get().objects.find(ts_dict2)->get_if<Dictionary>()->entries.size(), 2u);

    // Plain auto copies the drawing out of the temporary tuple. A reference into that tuple would
    // dangle by the time the view reads it.
    const auto older = std::get<0>(make(DxfVersion::AC1018));
    DocumentView older_view(older);
    prepare_roundtrip_records(older_view);
    EXPECT_FALSE(older_view.owned());
}

// The three passes share one view, and a single change by any of them would make it owned. The
// final check therefore covers them all, though a failure does not tell which pass made the copy.
TEST(DwgWriterReferences, UntouchedDrawingStaysBorrowed) {
    const testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    DocumentView view(f.doc);
    prepare_database_references(view);
    prepare_table_keys(view);
    prepare_active_viewport_elevation(view);
    EXPECT_FALSE(view.owned());
}

// One drawing holds a case for each kind of reference the pass completes, so that a single run
// also shows that the repairs don't disturb one another.
TEST(DwgWriterReferences, HatchesTablesMultilinesAndLayouts) {
    CadDocument doc;
    const Handle circle = doc.add_entity(Circle::make()).value();
    Hatch kept = Hatch::make();
    kept.associative = true;
    kept.boundary_paths.push_back({{}, {circle}, 0});
    const Handle kept_hatch = doc.add_entity(kept).value();
    Hatch lost = Hatch::make();
    lost.associative = true;
    // No entity has this handle. The hatch should lose the reference and its associative flag,
    // while the first hatch, whose circle exists, keeps its flag and is added to the circle's
    // reactors.
    lost.boundary_paths.push_back({{}, {Handle(0x7777)}, 0});
    const Handle lost_hatch = doc.add_entity(lost).value();

    MLineStyle thin;
    thin.name = "Thin";
    const Handle style = add_object(doc, ObjectType(thin));
    MLine mline = MLine::make();
    // Differs from the style's name in case and has no style handle set here. The pass has to find
    // "Thin" by name and fill in the handle.
    mline.style_name = "thin";
    const Handle m = doc.add_entity(mline).value();

    // With *T1 and *T2 taken, the table entity below, which is added without a block, must get the
    // next free name, *T3.
    for (const char* name : {"*T1", "*T2"}) {
        BlockRecord b = BlockRecord::make(name);
        b.handle = doc.allocate_handle().value();
        b.block_entity_handle = doc.allocate_handle().value();
        b.block_end_handle = doc.allocate_handle().value();
        doc.block_records.add(b).value();
    }
    const Handle table = doc.add_entity(TableEntity::make()).value();

    // A layout dictionary with two entries for three layouts.
    const Handle layouts = doc.header.acad_layout_dictionary.is_null()
                               ? add_dictionary(doc, doc.header.named_objects_dictionary, {})
                               : doc.header.acad_layout_dictionary;
    doc.header.acad_layout_dictionary = layouts;
    // Removes the root's entry for the layouts, leaving the handle set in the header just above as
    // the link to their dictionary.
    if (auto* root = doc.objects.find_mut(doc.header.named_objects_dictionary)->get_if_mut<Dictionary>())
        std::erase_if(root->entries, [](const DictionaryEntry& e) { return e.name == "ACAD_LAYOUT"; });
    // Layouts that a new drawing already has are collected before the three sheets are added, so
    // the expected number of entries holds however many there were.
    std::vector<Handle> layout_handles;
    for (const auto& [h, o] : doc.objects)
        if (o.get_if<Layout>()) layout_handles.push_back(h);
    for (const char* name : {"Sheet A", "Sheet B", "Sheet C"})
        layout_handles.push_back(add_object(doc, ObjectType(Layout::make(name))));
    // The dictionary starts with a single entry, which joins the name "Sheet A" to the handle of
    // the layout added last. The other layouts are not listed, so the pass has entries to add.
    doc.objects.find_mut(layouts)->get_if_mut<Dictionary>()->entries = {{"Sheet A", layout_handles.back()}};

    DocumentView view(doc);
    prepare_database_references(view);
    ASSERT_TRUE(view.owned());
    const CadDocument& out = view.get();
    const auto& reactors = out.get_entity(circle)->common().reactors();
    // Counts instead of just searching, since a hatch entered twice among the reactors would be
    // wrong too.
    EXPECT_EQ(std::count(reactors.begin(), reactors.end(), kept_hatch), 1);
    EXPECT_TRUE(out.get_entity(kept_hatch)->get_if<Hatch>()->associative);
    const Hatch& cleared = *out.get_entity(lost_hatch)->get_if<Hatch>();
    EXPECT_FALSE(cleared.associative);
    // The boundary path itself remains and loses its handles, so indexing path 0 is still valid.
    EXPECT_TRUE(cleared.boundary_paths[0].boundary_handles.empty());
    EXPECT_EQ(out.get_entity(m)->get_if<MLine>()->style_handle, style);

    const TableEntity& t = *out.get_entity(table)->get_if<TableEntity>();
    EXPECT_EQ(t.block_name, "*T3");
    const BlockRecord* t3 = out.block_records.get("*T3");
    ASSERT_NE(t3, nullptr);
    EXPECT_EQ(t.block_record_handle, t3->handle);
    // The new block takes three handles in a row: the record, then its begin marker at +1, then
    // its end marker at +2.
    EXPECT_EQ(t3->block_entity_handle.value, t3->handle.value + 1);
    EXPECT_EQ(t3->block_end_handle.value, t3->handle.value + 2);
    EXPECT_TRUE(t3->anonymous);

    const Dictionary& d = *out.objects.find(layouts)->get_if<Dictionary>();
    ASSERT_EQ(d.entries.size(), layout_handles.size());
    // Strictly rising handles, together with the matching count above, rule out a layout being
    // listed twice. Writing the bound as i + 1 avoids the unsigned wrap that size() - 1 would give
    // on an empty list.
    for (std::size_t i = 0; i + 1 < d.entries.size(); ++i) EXPECT_LT(d.entries[i].handle, d.entries[i + 1].handle);
    for (Handle h : layout_handles) EXPECT_EQ(out.objects.find(h)->get_if<Layout>()->owner_handle, layouts);
    // The caller's drawing is as it was.
    EXPECT_TRUE(doc.get_entity(circle)->common().reactors().empty());
    EXPECT_TRUE(doc.get_entity(lost_hatch)->get_if<Hatch>()->associative);
}

// The viewport is stored as "*ACTIVE" and read back as "*Active", so names match regardless of
// case. Its elevation goes from 0 to the header's 5, while "Raised" keeps its 2.
TEST(DwgWriterReferences, ActiveViewportTakesTheHeaderElevation) {
    CadDocument doc;
    doc.header.elevation = 5.0;
    VPort other = VPort::make("*ACTIVE");
    other.elevation = 0;
    doc.vports.add_or_replace(other);
    VPort raised = VPort::make("Raised");
    raised.elevation = 2;
    doc.vports.add_or_replace(raised);
    DocumentView view(doc);
    prepare_active_viewport_elevation(view);
    ASSERT_TRUE(view.owned());
    EXPECT_EQ(view.get().vports.get("*Active")->elevation, 5.0);
    EXPECT_EQ(view.get().vports.get("Raised")->elevation, 2.0);
}

// Each arrow takes another route to the same block. The result is a separate set of header
// variables, which holds the names and handles to be written.
TEST(DwgWriterHeader, DimensionArrowsResolveAgainstTheBlocks) {
    CadDocument doc;
    BlockRecord tick = BlockRecord::make("_ArchTick");
    tick.handle = doc.allocate_handle().value();
    doc.block_records.add(tick).value();
    doc.header.dimblk = "ArchTick";   // found through "_ArchTick"
    doc.header.dimblk1 = ".";         // named after the record its handle gives
    doc.header.dimblk1_handle = tick.handle;
    doc.header.dimblk2 = "";          // the default arrow
    doc.header.dimblk2_handle = Handle(0x7777);
    doc.header.dimldrblk = " _ArchTick ";
    const HeaderVariables h = prepare_header(doc, ObjectsSectionOutput{});
    // The name stays as given even though the block it resolves to has a leading underscore; just
    // the handle is filled in.
    EXPECT_EQ(h.dimblk, "ArchTick");
    EXPECT_EQ(h.dimblk_handle, tick.handle);
    // Here the name comes from the record behind the handle, and the underscore is dropped:
    // "_ArchTick" becomes "ArchTick".
    EXPECT_EQ(h.dimblk1, "ArchTick");
    EXPECT_EQ(h.dimblk1_handle, tick.handle);
    EXPECT_EQ(h.dimblk2, "");
    // The handle 0x7777 set above does not survive; it comes back as null.
    EXPECT_TRUE(h.dimblk2_handle.is_null());
    // Surrounding spaces are trimmed, but an underscore that was part of the given name stays.
    EXPECT_EQ(h.dimldrblk, "_ArchTick");
    EXPECT_EQ(h.dimldrblk_handle, tick.handle);
}

// The data-store mark of a record survives a write of the version the
// drawing was read from, and only that one.
TEST(DwgWriterDataStore, MarkAsReadForTheSourceVersion) {
    // Writes one drawing twice, changing just the target version between the writes. The recorded
    // source version stays AC1027, so the mark is expected from the first write and not from the
    // second.
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1027);
    f.doc.source_version = static_cast<std::uint8_t>(DxfVersion::AC1027);
    const Handle root = f.doc.header.named_objects_dictionary;
    f.doc.ds_binary_handles.insert(root);
    for (const auto& [target, marked] : {std::pair{DxfVersion::AC1027, true}, std::pair{DxfVersion::AC1032, false}}) {
        f.doc.version = target;
        const CadDocument back = testing::read_drawing(write_to_vec(f.doc).value());
        EXPECT_EQ(back.ds_binary_handles.contains(root), marked) << dxf_version_name(target);
        // The model line was never marked, so a mark here would mean that the writer or reader
        // sets it on records that had none.
        EXPECT_FALSE(back.ds_binary_handles.contains(f.model_line));
    }
}

// A drawing a library caller gave one handle twice: both records reach the
// file, the later under a new handle that the writer's notification names.
TEST(DwgWriterRepeatedHandles, EveryRecordIsWrittenTheLaterUnderANewHandle) {
    // Lines are told apart by the x of their start point, since their handles are the very thing
    // the writer may change. The pointer belongs to the drawing passed in and is null when no line
    // starts at that x.
    auto line_at = [](const CadDocument& doc, double x) -> const EntityType* {
        for (const SharedEntity& e : doc.entities)
            if (const Line* l = e->get_if<Line>(); l && l->start.x == x) return e.get();
        return nullptr;
    };
    auto line = [](double x) { return Line::between({x, 0, 0}, {x, 1, 0}); };
    struct Case {
        const char* name;
        // Makes the drawing; gives the handle held twice and what the
        // notification calls the later record.
        std::function<std::pair<Handle, std::string>(CadDocument&)> make;
        // The handles of the two records in the drawing read back.
        std::function<std::pair<Handle, Handle>(const CadDocument&)> read;
    };
    // In each case both functions give the record expected to keep the handle first. The lambdas
    // capture the two helpers above by reference, which works because the cases are used within
    // this test.
    const Case cases[] = {
        {"two lines",
         [&](CadDocument& doc) {
             const Handle first = doc.add_entity(line(1)).value();
             const Handle second = doc.add_entity(line(2)).value();
             // Both lines are added normally and the second is overwritten afterwards, so the
             // drawing holds two entities with one handle while the second's own former handle
             // belongs to none.
             doc.get_entity_mut(second)->set_handle(first);
             return std::pair{first, std::string("Entity")};
         },
         [&](const CadDocument& doc) {
             const EntityType* a = line_at(doc, 1);
             const EntityType* b = line_at(doc, 2);
             return std::pair{a ? a->handle() : Handle{}, b ? b->handle() : Handle{}};
         }},
        {"a layer and a line",
         [&](CadDocument& doc) {
             const Handle h = doc.add_entity(line(1)).value();
             Layer walls = Layer::make("WALLS");
             // The line had this handle first, yet the layer keeps it and the line is renumbered:
             // a table record goes before an entity, whatever the order in which they were added.
             walls.handle = h;
             EXPECT_TRUE(doc.layers.add(std::move(walls)));
             return std::pair{h, std::string("Entity")};
         },
         [&](const CadDocument& doc) {
             const Layer* walls = doc.layers.get("WALLS");
             const EntityType* l = line_at(doc, 1);
             return std::pair{walls ? walls->handle : Handle{}, l ? l->handle() : Handle{}};
         }},
        {"a line and an object",
         [&](CadDocument& doc) {
             const Handle h = doc.add_entity(line(1)).value();
             XRecord x;
             x.handle = h;
             x.owner_handle = doc.header.named_objects_dictionary;
             x.entries.push_back(XRecordEntry{1, std::string("kept")});
             // Objects and entities are held apart, so both can be stored under one handle without
             // either replacing the other. The entity keeps it and the object is renumbered.
             doc.objects.insert_or_assign(h, ObjectType(std::move(x)));
             return std::pair{h, std::string("Object")};
         },
         [&](const CadDocument& doc) {
             const EntityType* l = line_at(doc, 1);
             Handle kept{};
             // The object's new handle is not known in advance, so the record is recognised by its
             // content and its map key is taken as the handle.
             for (const auto& [key, o] : doc.objects)
                 if (const XRecord* x = o.get_if<XRecord>(); x && x->entries == std::vector{XRecordEntry{1, std::string("kept")}})
                     kept = key;
             return std::pair{l ? l->handle() : Handle{}, kept};
         }},
        {"a line and an attribute",
         [&](CadDocument& doc) {
             const Handle h = doc.add_entity(line(1)).value();
             Insert insert = Insert::make("TAG", {0, 0, 0});
             insert.attributes.push_back(AttributeEntity::make("TAG", "VALUE"));
             const Handle i = doc.add_entity(std::move(insert)).value();
             // An attribute lives inside its insert and not in the entity list. That is why the
             // expected notice names the insert, by its handle, as the place of the renumbered
             // record.
             doc.get_entity_mut(i)->get_if_mut<Insert>()->attributes[0].common.handle = h;
             return std::pair{h, fmt::format("Insert {:X}: record", i.value)};
         },
         [&](const CadDocument& doc) {
             const EntityType* l = line_at(doc, 1);
             Handle attribute{};
             for (const SharedEntity& e : doc.entities)
                 if (const Insert* i = e->get_if<Insert>(); i && !i->attributes.empty())
                     attribute = i->attributes[0].common.handle;
             return std::pair{l ? l->handle() : Handle{}, attribute};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CadDocument doc;
        const auto [held, what] = c.make(doc);
        // A copy taken before the write, to compare the drawing's own notifications with
        // afterwards. The notices about handles must go to the collection passed in instead.
        const CadDocument made = doc;
        NotificationCollection notes;
        const auto bytes = write_to_vec(doc, nullptr, &notes);
        EXPECT_TRUE(bytes) << bytes.error().to_string();
        // Goes on with the next case, because the bytes are dereferenced below and a failed write
        // has none.
        if (!bytes) continue;
        EXPECT_EQ(doc.notifications.notifications(), made.notifications.notifications());  // the caller's drawing is kept
        const CadDocument back = testing::read_drawing(*bytes);
        const auto [kept, renumbered] = c.read(back);
        EXPECT_EQ(kept, held);
        EXPECT_FALSE(renumbered.is_null());
        EXPECT_NE(renumbered, held);
        std::vector<std::string> messages;
        for (const Notification& n : notes.notifications()) messages.push_back(n.message);
        // Comparing the whole list requires exactly one notice per case, with the new handle that
        // was really found in the file.
        EXPECT_EQ(messages, std::vector<std::string>{handle_in_use_note(what, held, renumbered)});
    }
    // A drawing that gives no handle twice is written as it is, with nothing
    // to say.
    CadDocument plain;
    plain.add_entity(line(1)).value();
    NotificationCollection notes;
    ASSERT_TRUE(write_to_vec(plain, nullptr, &notes));
    EXPECT_TRUE(notes.empty());
}

// Lines that hold one handle, listed in model space in their order: each
// later one takes a new handle in its own place of the list, so the block
// lists each once, in the same order, whatever their number.
TEST(DwgWriterRepeatedHandles, RenumberedEntitiesKeepTheirPlaceInTheirBlock) {
    // Runs the same five lines with two forms of the block's list, since the writer has to place
    // the renumbered lines correctly from either one.
    for (const bool listed_apart : {true, false}) {
        SCOPED_TRACE(listed_apart);
        CadDocument doc;
        std::vector<Handle> handles;
        for (int i = 0; i < 5; ++i)
            handles.push_back(doc.add_entity(Line::between({1.0 * i, 0, 0}, {1.0 * i, 1, 0})).value());
        // Starts at 1, so the first line keeps its handle and the four others take it over,
        // leaving five lines under one handle.
        for (std::size_t i = 1; i < handles.size(); ++i) doc.get_entity_mut(handles[i])->set_handle(handles[0]);
        // Listed under the one handle each, or under their own handles
        // that no entity holds now.
        BlockRecord* model = doc.block_records.get_mut("*Model_Space");
        // Replaces the list with five copies of the shared handle. In the other run the list keeps
        // the five handles given on adding, four of which now match no entity.
        if (!listed_apart) model->entity_handles.assign(handles.size(), handles[0]);
        const auto bytes = write_to_vec(doc);
        ASSERT_TRUE(bytes) << bytes.error().to_string();
        const CadDocument back = testing::read_drawing(*bytes);
        std::vector<double> order;
        HandleSet seen;
        for (const Handle h : back.block_records.get("*Model_Space")->entity_handles) {
            const EntityType* e = back.get_entity(h);
            if (!e || !e->get_if<Line>()) continue;
            // A failed insert means the block lists one handle twice, which would show one line
            // repeatedly and hide another.
            EXPECT_TRUE(seen.insert(h).second) << h.to_string();
            order.push_back(e->get_if<Line>()->start.x);
        }
        // The x values were given in order of creation, so this sequence shows both that no line
        // is missing and that none has moved within the block.
        EXPECT_EQ(order, (std::vector<double>{0, 1, 2, 3, 4}));
    }
}

// A record or object written under a new handle takes along what the
// drawing files under the old one when that is its own: an object's when
// the handle's keeper is an entity (whose data is in the entity); not a
// text style's when the keeper is a layer (the data is the layer's).
TEST(DwgWriterRepeatedHandles, WhatIsFiledUnderAHandleStaysWithItsOwnRecord) {
    // Gives the first string that the application OWNED has filed under the handle. An empty
    // result stands for nothing filed, so the data used in this test must be a non-empty text.
    auto filed = [](const CadDocument& doc, Handle h) -> std::string {
        auto it = doc.object_xdata.find(h);
        const ExtendedDataRecord* r = it == doc.object_xdata.end() ? nullptr : it->second.get_record("OWNED");
        if (!r) return "";
        for (const XDataValue& v : r->values)
            if (v.kind() == XDataValue::Kind::String) return std::string(*v.as_text());
        return "";
    };
    struct Case {
        const char* name;
        // Makes the drawing with the data filed under the shared handle;
        // gives the handle.
        std::function<Handle(CadDocument&)> make;
        // The handle the owner of the data has in the drawing read back.
        std::function<Handle(const CadDocument&)> owner;
    };
    const Case cases[] = {
        {"a line and an object",
         [](CadDocument& doc) {
             // The line keeps the handle, but the data filed under it belongs to the dictionary
             // variable. The data has to move along to that object's new handle.
             const Handle h = doc.add_entity(Line::between({0, 0, 0}, {1, 0, 0})).value();
             DictionaryVariable v = DictionaryVariable::make("MARK", "the object");
             v.handle = h;
             v.owner_handle = doc.header.named_objects_dictionary;
             doc.objects.insert_or_assign(h, ObjectType(std::move(v)));
             return h;
         },
         [](const CadDocument& doc) {
             for (const auto& [key, o] : doc.objects)
                 if (const DictionaryVariable* v = o.get_if<DictionaryVariable>(); v && v->value == "the object")
                     return key;
             return Handle{};
         }},
        {"a layer and a text style",
         [](CadDocument& doc) {
             // Here the layer keeps the handle and the data is its own, so nothing may follow the
             // text style to its new handle.
             const Handle h = doc.allocate_handle().value();
             Layer walls = Layer::make("WALLS");
             walls.handle = h;
             EXPECT_TRUE(doc.layers.add(std::move(walls)));
             TextStyle notes = TextStyle::make("NOTES");
             notes.handle = h;
             EXPECT_TRUE(doc.text_styles.add(std::move(notes)));
             return h;
         },
         [](const CadDocument& doc) {
             const Layer* walls = doc.layers.get("WALLS");
             return walls ? walls->handle : Handle{};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CadDocument doc;
        AppId owned = AppId::make("OWNED");
        // Extended data refers to its application through the table of application ids, so OWNED
        // is registered there before any data is filed under its name.
        owned.handle = doc.allocate_handle().value();
        ASSERT_TRUE(doc.app_ids.add(std::move(owned)));
        const Handle held = c.make(doc);
        ExtendedDataRecord record("OWNED");
        record.values.push_back(XDataValue::string("its own"));
        ExtendedData data;
        data.add_record(std::move(record));
        // Filed under the shared handle itself, so at this point the drawing does not say which of
        // the two records the data belongs to. The writer has to settle that.
        doc.object_xdata.insert_or_assign(held, std::move(data));
        const auto bytes = write_to_vec(doc);
        ASSERT_TRUE(bytes) << bytes.error().to_string();
        const CadDocument back = testing::read_drawing(*bytes);
        const Handle owner = c.owner(back);
        // Stops when the owner was not found in the drawing read back, since the comparisons below
        // would then be made against a null handle.
        ASSERT_FALSE(owner.is_null());
        // Gathers all handles that carry the data after reading back. Copying it to both records
        // would give two entries, and leaving it at the wrong one would give a handle other than
        // the owner's.
        std::vector<std::string> everywhere;
        for (const auto& [h, x] : back.object_xdata)
            if (!filed(back, h).empty()) everywhere.push_back(fmt::format("{:X}", h.value));
        EXPECT_EQ(everywhere, std::vector<std::string>{fmt::format("{:X}", owner.value)});
        EXPECT_EQ(filed(back, owner), "its own");
    }
}

TEST(DwgWriterPerf, TimingLines) {
    const testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1021);
    ::setenv("PERF", "", 1);
    ::testing::internal::CaptureStderr();
    // The outcomes are kept and checked further down, after the captured output has been collected
    // and the environment variable removed.
    const bool written = write_to_vec(f.doc).has_value();
    CadDocument unknown;
    // A write to this version is refused. It runs under the same capture to show that a failed
    // write leaves no timing line of its own.
    unknown.version = DxfVersion::Unknown;
    const bool refused = !write_to_vec(unknown).has_value();
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::unsetenv("PERF");
    EXPECT_TRUE(written);
    EXPECT_TRUE(refused);
    for (const char* part : {"[perf] dwg-write objects=", "format=ac21\n", "[perf] dwg-write-section name=AcDb:Header format=ac21 ",
                             " encoding=4\n", "[perf] dwg-write total="})
        EXPECT_NE(err.find(part), std::string::npos) << part << "\n" << err;
    std::size_t entities = 0;
    // Adds 1 for each entity that is not a block marker, which is how the count in the timing line
    // is expected to be made.
    for (const auto& e : f.doc.entities) entities += !is_block_marker(*e);
    EXPECT_NE(err.find(" version=AC1021 entities=" + std::to_string(entities) + " objects="), std::string::npos) << err;
    EXPECT_EQ(err.find("version=Unknown"), std::string::npos);
    // The first and the last occurrence coincide, so there is one total line for the two writes,
    // the one from the write that succeeded.
    EXPECT_EQ(err.find("[perf] dwg-write total="), err.rfind("[perf] dwg-write total="));
}

}  // namespace
}  // namespace plotwerk::io::dwg::dwg_writer
