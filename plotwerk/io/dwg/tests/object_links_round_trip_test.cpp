// Objects carried between the formats, DXF -> DWG -> DXF and DWG -> DXF ->
// DWG: their values, extended data, reactors and extension dictionaries
// come back as they went.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "plotwerk/entities/acis/tests/sample_solid.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/cell_style_groups.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/context_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/object_groups.hpp"
#include "plotwerk/io/dxf/reader/cell_style_map_reader.hpp"
#include "plotwerk/io/dxf/table_style_roundtrip.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

#include "plotwerk/io/dwg/tests/object_links_trips.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace object_links;
using testing::via_dxf;

// The filter carries a matrix and its inverse, and both have to come back element by element in
// the order they were given, whichever format is written first.
TEST(ObjectLinksRoundTrip, SpatialFilterMatricesStayPut) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    SpatialFilter clip;
    clip.boundary = {{0, 0}, {4, 0}, {4, 3}};
    clip.front_clip = true, clip.front_distance = 2;
    // Three rows of a scale by 2 moved by (5, 6, 7), and of its inverse.
    clip.inverse_block_transform = {0.5, 0, 0, -2.5, 0, 0.5, 0, -3, 0, 0, 0.5, -3.5};
    // The fourth value of each row is the translation. The point (1, 1, 1) goes to (2 + 5, 2 + 6,
    // 2 + 7) = (7, 8, 9), and the inverse above takes it back: 0.5 * 7 - 2.5 = 1, 0.5 * 8 - 3 = 1,
    // 0.5 * 9 - 3.5 = 1.
    clip.clip_transform = {2, 0, 0, 5, 0, 2, 0, 6, 0, 0, 2, 7};
    const Handle h = testing::add_test_object(f.doc, "CLIP", clip);
    for (bool dxf_first : {true, false}) {
        SCOPED_TRACE(dxf_first ? "DXF first" : "DWG first");
        for (const CadDocument& d : trips(f.doc, dxf_first)) {
            const SpatialFilter* back = object_as<SpatialFilter>(d, h);
            ASSERT_NE(back, nullptr);
            // std::equal with three iterators takes its length from the first range alone, so a
            // shorter matrix read back would be read past its end. Asserting the size first stops
            // the test instead; more than twelve values are accepted.
            ASSERT_GE(back->inverse_block_transform.size(), 12u);
            ASSERT_GE(back->clip_transform.size(), 12u);
            // Exact comparison works here because each value is a whole number or a half, which
            // binary floating point holds without rounding. Values such as 0.1 could need a
            // tolerance if a format writes them as shortened text.
            EXPECT_TRUE(std::equal(clip.inverse_block_transform.begin(), clip.inverse_block_transform.end(),
                                   back->inverse_block_transform.begin()));
            EXPECT_TRUE(std::equal(clip.clip_transform.begin(), clip.clip_transform.end(),
                                   back->clip_transform.begin()));
            EXPECT_EQ(back->front_distance, 2);
        }
    }
}

// The field holds its reactor twice, in its reactors member and as raw groups, and its extended
// data only as raw groups. The checks then look for each where the format last read leaves it.
TEST(ObjectLinksRoundTrip, FieldKeepsItsExtendedDataAndReactors) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    f.doc.classes.add_or_update(DxfClass::make("FIELD", "AcDbField"));
    AppId notes = AppId::make("NOTES");
    // DWG ties extended data to its application by the handle of the application's record, so
    // NOTES needs a handle of its own before the 1001 group below can name it there.
    notes.handle = f.doc.allocate_handle().value();
    (void)f.doc.app_ids.add(notes);
    Field field;
    field.evaluator_id = "AcVar";
    field.field_code = "\\AcVar Date";
    const Handle h = testing::add_test_object(f.doc, "FIELD", field);
    // The owner is known only once the object has been added, so the reactor that names it is
    // filled in afterwards, on the stored field rather than on the local one.
    const Handle owner = f.doc.objects.find(h)->owner_handle();
    // As a DXF file gives it: the reactor group, the values, the extended data.
    Field& read = *f.doc.objects.find_mut(h)->get_if_mut<Field>();
    read.reactors = {owner};
    // Every value is text here, as in a DXF file, with handles in upper-case hex without padding:
    // a handle of 31 would read 1F. The reactor groups stand before the subclass marker and the
    // extended data after the field's own values, and the owner named must be the one in reactors.
    read.data.pairs = {
        {102, "{ACAD_REACTORS"}, {330, fmt::format("{:X}", owner.value)}, {102, "}"},
        {100, "AcDbField"}, {1, "AcVar"}, {2, "\\AcVar Date"}, {90, "0"}, {97, "0"}, {91, "0"}, {92, "0"},
        {94, "0"}, {95, "0"}, {96, "0"}, {300, ""}, {93, "0"}, {7, "ACFD_FIELD_VALUE"}, {90, "0"}, {91, "0"},
        {301, ""}, {98, "0"}, {1001, "NOTES"}, {1000, "checked"}, {1070, "3"}};
    for (bool dxf_first : {true, false}) {
        SCOPED_TRACE(dxf_first ? "DXF first" : "DWG first");
        // The drawings are kept in a vector because the checks differ by the format last read.
        // With DXF first, index 2 was read from DXF and index 3 from DWG; with DWG first the two
        // swap. At least four drawings are needed, as the indexing is unchecked.
        const std::vector<CadDocument> all = trips(f.doc, dxf_first);
        // The last drawing read from DXF holds both among its groups.
        const CadDocument& from_dxf = all[dxf_first ? 2 : 3];
        const Field* back = object_as<Field>(from_dxf, h);
        ASSERT_NE(back, nullptr);
        const PreservedPairs& kept = back->data.pairs;
        // Code and text are matched together, so neither a 1001 of another application nor the
        // word NOTES under another code would do.
        const auto app = std::ranges::find(kept, std::pair<std::int32_t, std::string>{1001, "NOTES"});
        ASSERT_NE(app, kept.end());
        // Counted from the 1001 pair itself, there must be room for the application, its string
        // and its integer. This also keeps app[1] below inside the list; the string has to follow
        // its application directly, since a 1001 governs the values after it.
        ASSERT_GE(kept.end() - app, 3);
        EXPECT_EQ(app[1], (std::pair<std::int32_t, std::string>{1000, "checked"}));
        EXPECT_EQ(back->reactors, std::vector<Handle>{owner});
        EXPECT_NE(std::ranges::find(kept, std::pair<std::int32_t, std::string>{102, "{ACAD_REACTORS"}), kept.end());
        // The last drawing read from DWG keeps the reactor too.
        const CadDocument& from_dwg = all[dxf_first ? 3 : 2];
        // For the drawing read from DWG the reactors are looked up in its object_reactors map, not
        // in the field. The iterator is asserted before it is dereferenced.
        const auto reactors = from_dwg.object_reactors.find(h);
        ASSERT_NE(reactors, from_dwg.object_reactors.end());
        EXPECT_EQ(reactors->second, std::vector<Handle>{owner});
    }
}

// The xrecord starts with values that disagree with the material, so finding the material's values
// after the trip shows that writing DWG brought the xrecord up to date.
TEST(ObjectLinksRoundTrip, EditedAdvancedMaterialReachesTheDwgXRecord) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    Material m;
    m.name = "Brushed";
    const Handle mh = testing::add_test_object(f.doc, "MATERIAL", m);
    // Both entries are out of date on purpose: 100 against the 50 expected later, and false
    // against true. No 464 is given, so that one can only come from the write.
    const auto [dh, xh] = add_extension_record(f.doc, mh, "ADVMATERIAL", {{460, XRecordReal(100.0)}, {290, false}});
    // The reference is taken after the last insertion into the drawing's objects, so it does not
    // depend on whether inserting moves them.
    Material& edited = *f.doc.objects.find_mut(mh)->get_if_mut<Material>();
    // The dictionary is named in the material itself here, not in the drawing's
    // extension_dictionaries map as in some of the other tests.
    edited.xdictionary_handle = dh;
    edited.advanced_scales[0] = 0.5;  // colour bleed 50 %
    edited.two_sided = 1;
    const CadDocument back = via_dwg(f.doc);
    // Looked up under the handle the xrecord had before the trip, so values written to a new
    // xrecord under another handle would not pass.
    const XRecord* written = object_as<XRecord>(back, xh);
    ASSERT_NE(written, nullptr);
    // Finds the first entry with a group code, or the end of the list when there is none. Each
    // result therefore has to be compared with the end before its value is read.
    auto entry = [&](std::int32_t code) { return std::ranges::find(written->entries, code, &XRecordEntry::code); };
    ASSERT_NE(entry(460), written->entries.end());
    // The material holds a fraction and the xrecord a percentage: 0.5 * 100 = 50.
    EXPECT_EQ(entry(460)->value, XRecordValue(XRecordReal(50.0)));
    ASSERT_NE(entry(290), written->entries.end());
    EXPECT_EQ(entry(290)->value, XRecordValue(true));
    // The values missing from the xrecord are added.
    EXPECT_NE(entry(464), written->entries.end());
}

// A LAYOUT whose only link to its dictionary is a reactor (the file holds
// no owner group for it) takes that dictionary as its owner, and keeps it
// through DWG and back.
TEST(ObjectLinksRoundTrip, LayoutOwnedByItsReactorDictionary) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    const Handle dictionary = f.doc.header.acad_layout_dictionary;
    Handle layout;
    // The layout's handle is found by name. Without a layout of that name it stays null, and the
    // assertion after the loop ends the test there.
    for (auto& [h, o] : f.doc.objects)
        if (Layout* l = o.get_if_mut<Layout>(); l && l->name == "Layout1") {
            // The reactor is the one link to the dictionary that will remain once the owner group
            // is cut from the text.
            l->reactors = {dictionary};
            layout = h;
        }
    ASSERT_FALSE(layout.is_null());
    // The text without the owner group that follows the layout's reactors.
    std::vector<std::string> lines;
    std::istringstream in(dxf_text(f.doc));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::string hex = fmt::format("{:X}", layout.value);
    std::string text;
    bool in_layout = false, dropped = false;
    // A DXF text alternates a group code line and a value line, so the loop moves by two: lines[i]
    // is the code, lines[i + 1] its value and lines[i - 1] the value of the pair before.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        // Codes are padded on the left in the text, as in "  5", and compare equal to "5" only
        // once trimmed.
        const std::string code(support::text::trim(lines[i]));
        // A 0 group begins the next record, so the layout ends there. This has to come before the
        // handle test, which can only match on a later pair.
        if (code == "0") in_layout = false;
        // The handle must directly follow the 0 LAYOUT pair, so a 5 with the same text in another
        // kind of record does not match. The look back at lines[i - 1] comes last in the condition
        // and relies on the text not opening with a 5 group.
        if (code == "5" && lines[i + 1] == hex && lines[i - 1] == "LAYOUT") in_layout = true;
        // Only a 330 right after a closing brace is the owner. In 102 {ACAD_REACTORS, 330 D, 102
        // }, 330 D, the first 330 follows the opening line and stays, while the second follows the
        // brace and goes. At most one pair is dropped.
        if (in_layout && !dropped && code == "330" && lines[i - 1] == "}") {
            dropped = true;
            continue;
        }
        text += lines[i] + "\n" + lines[i + 1] + "\n";
    }
    // Were the owner group never found, the text would still name the owner and the checks below
    // would pass without testing anything.
    ASSERT_TRUE(dropped);
    const CadDocument read = testing::read_dxf_text(text);
    // The second drawing goes on through DWG and DXF again, starting from the owner the first read
    // worked out and not from the original drawing.
    const CadDocument back = via_dxf(via_dwg(read));
    for (const CadDocument* d : {&read, &back}) {
        const Layout* l = object_as<Layout>(*d, layout);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->owner_handle, dictionary);
    }
}

// Each kind read and written with the short header, with an extension
// dictionary holding a note and a reactor.
TEST(ObjectLinksRoundTrip, ShortHeaderKindsKeepTheirExtensionDictionaries) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    // MLINESTYLE and GROUP are tested below but not registered here: DWG gives those two fixed
    // type numbers, while records of the other kinds refer to an entry of the class table.
    f.doc.classes.add_or_update(DxfClass::make("PDFDEFINITION", "AcDbPdfDefinition"));
    f.doc.classes.add_or_update(DxfClass::make("DBCOLOR", "AcDbColor"));
    f.doc.classes.add_or_update(DxfClass::make("MLEADERSTYLE", "AcDbMLeaderStyle"));
    f.doc.classes.add_or_update(DxfClass::make("TABLESTYLE", "AcDbTableStyle"));
    f.doc.classes.add_or_update(DxfClass::make("ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault"));
    BookColor color;
    color.color = Color::rgb(1, 2, 3);
    color.book_name = "RAL", color.color_name = "3000";
    UnderlayDefinition pdf;
    pdf.file_path = "plan.pdf", pdf.item_name = "1";
    DictionaryWithDefault defaults;
    const std::vector<std::pair<std::string, ObjectType>> kinds = {
        {"TABLESTYLE", TableStyle::make("Schedule")},
        {"MLEADERSTYLE", MultiLeaderStyle{}},
        {"MLINESTYLE", MLineStyle::standard()},
        {"GROUP", Group{}},
        {"DBCOLOR", color},
        {"ACDBDICTIONARYWDFLT", defaults},
        {"PDFDEFINITION", pdf},
    };
    struct Linked {
        std::string name;
        Handle object, dictionary, note;
    };
    std::vector<Linked> linked;
    for (const auto& [name, o] : kinds) {
        const Handle h = testing::add_test_object(f.doc, name, o);
        const auto [dh, xh] = add_extension_record(f.doc, h, "NOTE", {{1, XRecordText("kept")}});
        // Both links go into the drawing's maps, keyed by the object's handle, so the same loop
        // serves kinds of quite different types.
        f.doc.extension_dictionaries.insert_or_assign(h, dh);
        f.doc.object_reactors.insert_or_assign(h, std::vector<Handle>{dh});
        // The order of kinds is kept, and the check of the underlay definition takes the last
        // entry. A new kind has to be added before PDFDEFINITION in the list, or that check would
        // look at the wrong object.
        linked.push_back({name, h, dh, xh});
    }
    for (bool dxf_first : {true, false}) {
        SCOPED_TRACE(dxf_first ? "DXF first" : "DWG first");
        for (const CadDocument& d : trips(f.doc, dxf_first)) {
            for (const Linked& l : linked) {
                SCOPED_TRACE(l.name);
                ASSERT_NE(d.objects.find(l.object), nullptr);
                EXPECT_EQ(d.extension_dictionary_handle(l.object), std::optional(l.dictionary));
                EXPECT_EQ(reactors_of(d, l.object), std::vector<Handle>{l.dictionary});
                const Dictionary* xd = object_as<Dictionary>(d, l.dictionary);
                ASSERT_NE(xd, nullptr);
                // The link is checked both ways: the object names the dictionary, and the
                // dictionary names the object as its owner.
                EXPECT_EQ(xd->owner_handle, l.object);
                EXPECT_EQ(xd->get("NOTE"), std::optional(l.note));
            }
        }
    }
    // The underlay definition names the dictionary that lists it as its
    // owner, in DXF and in DWG.
    const Linked& u = linked.back();
    // The dictionary listed as TEST among the named objects is the one the definition must name as
    // owner. A missing entry makes value() throw, which fails the test.
    const Handle folder = f.doc.objects.find(f.doc.header.named_objects_dictionary)
                              ->get_if<Dictionary>()
                              ->get("TEST")
                              .value();
    const std::string text = dxf_text(f.doc);
    const std::string head = fmt::format("PDFDEFINITION\n  5\n{:X}\n", u.object.value);
    const std::size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos);
    // The search starts at the record's own head, so the marker found bounds that head and not one
    // of an earlier definition.
    const std::size_t marker = text.find("AcDbUnderlayDefinition", at);
    // The owner must stand directly before the 100 of the subclass marker. A reactor's 330 is
    // followed by another 330 or by the closing 102, so it cannot satisfy this by holding the same
    // handle.
    EXPECT_NE(text.substr(at, marker - at).find(fmt::format("330\n{:X}\n100", folder.value)), std::string::npos)
        << text.substr(at, marker - at);
    // The DWG side is checked on the single written record, decoded only as far as its common
    // data, so the owner seen is the one stored in the record itself.
    const testing::WrittenRecord r = testing::written_record(f.doc, u.object);
    DwgMergedReader record = r.record.reader;
    EXPECT_EQ(read_common_non_entity_data(r.reader, record, r.record.type_code).owner, folder);
}

TEST(ObjectLinksRoundTrip, RepresentationDataKeepsItsMarkerAndBlock) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    f.doc.classes.add_or_update(DxfClass::make("ACDB_BLOCKREPRESENTATION_DATA", "AcDbBlockRepresentationData"));
    DynamicBlockObject o;
    o.data.class_name = "ACDB_BLOCKREPRESENTATION_DATA";
    // The payload is a marker of 1 and the handle of a block, which the DXF check below expects as
    // groups 70 and 340.
    o.value.mut() = DynamicBlockData{DynamicBlockKind::Representation, BlockRepresentationData{1, f.block}};
    const Handle h = testing::add_test_object(f.doc, "REPRESENTATION", o);
    for (bool dxf_first : {true, false}) {
        SCOPED_TRACE(dxf_first ? "DXF first" : "DWG first");
        for (const CadDocument& d : trips(f.doc, dxf_first)) {
            const DynamicBlockObject* back = object_as<DynamicBlockObject>(d, h);
            ASSERT_NE(back, nullptr);
            // get_if gives null when the payload holds another alternative, so the kind is checked
            // before the values are compared.
            const auto* r = std::get_if<BlockRepresentationData>(&back->value.get().payload);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(*r, (BlockRepresentationData{1, f.block}));
        }
        const std::string text = dxf_text(via_dwg(f.doc));
        const std::size_t at = text.find(fmt::format("ACDB_BLOCKREPRESENTATION_DATA\n  5\n{:X}\n", h.value));
        ASSERT_NE(at, std::string::npos);
        // The record runs to the next 0 group. Were there none, find would return npos and substr
        // would stop at the end of the text.
        const std::string record = text.substr(at, text.find("\n  0\n", at) - at);
        // The padding is part of the match: the code 70 is filled to three columns and its value 1
        // to six. The three groups must also be adjacent and in this order.
        EXPECT_NE(record.find("100\nAcDbBlockRepresentationData\n 70\n     1\n340\n"), std::string::npos) << record;
    }
}

// Objects of a DXF file under the handles of a layer and a line: they are
// renumbered, every reference to them follows, and the notes of the layer
// and the line stay theirs alone, in DXF and on through DWG.
TEST(ObjectLinksRoundTrip, ObjectsCollidingWithRecordsLeaveTheirDictionariesAlone) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    // This scale serves only to obtain the dictionary that owns it; the two colliding objects are
    // then listed there by name.
    const Handle folder = testing::add_test_object(f.doc, "PLACE", Scale::make("1:1", 1, 1));
    const Handle folder_dictionary = f.doc.objects.find(folder)->owner_handle();
    // Places an object under a handle chosen by the caller, which makes the collision possible.
    // Handle, owner and dictionary entry are all set here by hand and must agree, or the
    // renumbering would have no complete set of references to follow.
    auto add_under = [&](std::string name, ObjectType o, Handle h) {
        o.set_handle(h);
        o.set_owner_handle(folder_dictionary);
        f.doc.objects.insert_or_assign(h, std::move(o));
        f.doc.objects.find_mut(folder_dictionary)->get_if_mut<Dictionary>()->add_entry(std::move(name), h);
    };
    Group doors;
    doors.description = "doors";
    add_under("DOORS", doors, f.walls);
    add_under("SCALE", Scale::make("1:50", 1, 50), f.model_line);
    // The handle now belongs to a layer and a group at once, so the owner of this dictionary is
    // ambiguous until the read settles it. The checks expect it to go to the layer.
    const auto [layer_notes, layer_note] = add_extension_record(f.doc, f.walls, "NOTE", {{1, XRecordText("layer")}});
    f.doc.extension_dictionaries.insert_or_assign(f.walls, layer_notes);
    const auto [line_notes, line_note] = add_extension_record(f.doc, f.model_line, "NOTE", {{1, XRecordText("line")}});
    // An entity holds its dictionary link in its own data, whereas the layer's link was put in the
    // drawing's map, so both ways of linking meet a collision.
    f.doc.get_entity_mut(f.model_line)->common_mut().rare_fields_mut().xdictionary_handle = line_notes;

    const CadDocument read = via_dxf(f.doc);
    // Starts from the drawing already renumbered, so the handles given by the DXF read have to
    // hold through DWG as well.
    const CadDocument again = via_dwg(read);
    for (const CadDocument* d : {&read, &again}) {
        const CadDocument& doc = *d;
        SCOPED_TRACE(d == &read ? "read from DXF" : "then through DWG");
        const Dictionary* place = object_as<Dictionary>(doc, folder_dictionary);
        ASSERT_NE(place, nullptr);
        // The new handles are not known in advance, so the objects are found by their entry names.
        // A missing entry becomes the null handle, and the assertion on the object then reports
        // it.
        const Handle group = place->get("DOORS").value_or(Handle{});
        const Handle scale = place->get("SCALE").value_or(Handle{});
        ASSERT_NE(object_as<Group>(doc, group), nullptr);
        EXPECT_EQ(object_as<Group>(doc, group)->description, "doors");
        EXPECT_NE(group, f.walls);
        ASSERT_NE(object_as<Scale>(doc, scale), nullptr);
        EXPECT_NE(scale, f.model_line);
        // Each dictionary has one owner, the one it had.
        EXPECT_EQ(doc.extension_dictionary_handle(f.walls), std::optional(layer_notes));
        EXPECT_EQ(doc.get_object(layer_notes)->owner_handle(), f.walls);
        EXPECT_EQ(doc.get_object(line_notes)->owner_handle(), f.model_line);
        EXPECT_EQ(doc.extension_dictionary_handle(f.model_line), std::optional(line_notes));
        // The renumbered group and scale must not take along the dictionaries of the records whose
        // handles they had.
        EXPECT_EQ(doc.extension_dictionary_handle(group), std::nullopt);
        EXPECT_EQ(doc.extension_dictionary_handle(scale), std::nullopt);
        EXPECT_EQ(object_as<Dictionary>(doc, line_notes)->get("NOTE"), std::optional(line_note));
        EXPECT_EQ(object_as<Dictionary>(doc, layer_notes)->get("NOTE"), std::optional(layer_note));
    }
}

// A DWG read fills the side maps the DXF reader fills: visibility
// parameters and field definitions under their handles.
TEST(ObjectLinksRoundTrip, DwgReadFillsVisibilityAndFieldMaps) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    f.doc.classes.add_or_update(DxfClass::make("FIELD", "AcDbField"));
    f.doc.classes.add_or_update(DxfClass::make("BLOCKVISIBILITYPARAMETER", "AcDbBlockVisibilityParameter"));
    Field field;
    field.evaluator_id = "AcVar";
    field.field_code = "\\AcVar Date";
    field.objects = {f.model_line};
    const Handle fh = testing::add_test_object(f.doc, "FIELD", field);
    BlockVisibilityParameter p;
    p.handle = Handle(1);  // replaced when added
    const Handle ph = testing::add_test_object(f.doc, "VISIBILITY", p);
    // One set of checks runs on a drawing from each reader, which is what holds the two to the
    // same maps. The list keeps both drawings alive for the whole loop.
    for (const CadDocument& d : {via_dxf(f.doc), via_dwg(f.doc)}) {
        ASSERT_TRUE(d.field_defs.contains(fh));
        // The result of find is dereferenced at once, which the contains check above makes valid.
        const FieldDef& def = *d.field_defs.find(fh);
        EXPECT_EQ(def.evaluator_id, "AcVar");
        EXPECT_EQ(def.object_handles, std::vector<Handle>{f.model_line});
        EXPECT_EQ(def.handle, fh);
        EXPECT_TRUE(d.block_visibility_parameters.contains(ph));
    }
}

// A modeler-body action parameter carrying a solid reads back whole from
// its own DWG record, at every version, written twice.
TEST(ObjectLinksRoundTrip, ModelerBodyParameterKeepsItsSolid) {
    using objects::AssociativeKind;
    for (DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1024, DxfVersion::AC1027, DxfVersion::AC1032}) {
        SCOPED_TRACE(static_cast<int>(v));
        testing::WriterFixture f = testing::writer_fixture(v);
        f.doc.classes.add_or_update(DxfClass::make("ACDBASSOCASMBODYACTIONPARAM", "AcDbAssocAsmBodyActionParam"));
        objects::AssocAsmBodyActionParam p;
        AcisData solid;
        // The sample text is stored without its terminator, the form AcisData is given here.
        solid.sat = AcisData::strip_sat_terminator(acis::testing::kSampleSolidSat);
        p.acis.emplace(solid);
        AssociativeObject a;
        a.name = "ACDBASSOCASMBODYACTIONPARAM";
        a.class_name = "AcDbAssocAsmBodyActionParam";
        // The alternative is chosen by its index, so the numbering of AssociativeKind must match
        // the order of the alternatives in AssociativeData. Reordering one without the other would
        // build or fail to compile with another type.
        a.data = objects::AssociativeData(std::in_place_index<static_cast<std::size_t>(AssociativeKind::AsmBodyActionParam)>, p);
        const Handle h = testing::add_test_object(f.doc, "BODY", a);
        const CadDocument once = via_dwg(f.doc);
        // The second write starts from what the first read produced, so a value that is read but
        // not kept for writing shows up here.
        const CadDocument twice = via_dwg(once);
        for (const CadDocument* d : {&once, &twice}) {
            const AssociativeObject* back = object_as<AssociativeObject>(*d, h);
            ASSERT_NE(back, nullptr);
            const auto* body =
                std::get_if<static_cast<std::size_t>(AssociativeKind::AsmBodyActionParam)>(&back->data);
            ASSERT_NE(body, nullptr);
            ASSERT_TRUE(body->acis.has_value());
            // Either form of the solid counts, the text in sat or the binary in sab; the check
            // fails only when both are empty.
            EXPECT_FALSE((*body->acis)->sat.empty() && (*body->acis)->sab.empty());
        }
    }
}

// A table style's cell style map, as drawings of AC1024 and later hold it,
// stays through both formats.
TEST(ObjectLinksRoundTrip, CellStyleMapStaysFromAc1024On) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1021);
    f.doc.classes.add_or_update(DxfClass::make("TABLESTYLE", "AcDbTableStyle"));
    TableStyle style = TableStyle::make("Schedule");
    style.named_cell_styles.push_back(NamedTableCellStyle{"Custom", {}, {}});
    const Handle h = testing::add_test_object(f.doc, "STYLE", style);
    io::dxf::store_table_style_roundtrip(f.doc);  // the map, as a drawing carries it
    // The version is raised only after the map has been stored, so the trips start at AC1027 with
    // a map already in the drawing.
    f.doc.version = DxfVersion::AC1027;
    // Follows the links from the style to its extension dictionary, to the entry and to the
    // object, and gives null as soon as one is missing.
    auto map_of = [&](const CadDocument& d) -> const ObjectType* {
        const std::optional<Handle> x = d.extension_dictionary_handle(h);
        const Dictionary* xd = x ? object_as<Dictionary>(d, *x) : nullptr;
        const std::optional<Handle> m = xd ? xd->get("ACAD_ROUNDTRIP_2008_TABLESTYLE_CELLSTYLEMAP") : std::nullopt;
        return m ? d.objects.find(*m) : nullptr;
    };
    // Shows that the map is there before the first trip, so a null later on means a trip lost it.
    ASSERT_NE(map_of(f.doc), nullptr);
    for (bool dxf_first : {true, false}) {
        SCOPED_TRACE(dxf_first ? "DXF first" : "DWG first");
        for (const CadDocument& d : trips(f.doc, dxf_first)) {
            const ObjectType* map = map_of(d);
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(map->dxf_name(), "CELLSTYLEMAP");
        }
    }
}

// DGN line styles that hold only their values are written from them and
// read back with them, through both formats.
TEST(ObjectLinksRoundTrip, DgnLineStylesWithoutGroupsAreWrittenFromTheirValues) {
    namespace ls = objects::dgn_linestyle;
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    f.doc.classes.add_or_update(DxfClass::make("LSDEFINITION", "AcDbLSDefinition"));
    f.doc.classes.add_or_update(DxfClass::make("LSSYMBOLCOMPONENT", "AcDbLSSymbolComponent"));
    ls::DgnLsDefinition def;
    def.name = "Rail";
    // The first and last bytes differ, so a GUID read back in reverse order or cut short would not
    // compare equal.
    def.guid[0] = 0xAB, def.guid[15] = 0x01;
    def.first_real = 2.5, def.first_number = 3, def.third_number = 7, def.second_flag = true;
    ls::DgnLsComponent symbol;
    symbol.name = "Tie";
    symbol.kind = 0;
    symbol.first_real = 1.25;
    // The two flags differ and so do the two numbers, so values swapped between neighbouring
    // fields would be noticed.
    symbol.data = ls::DgnLsSymbol{0.5, 0.75, true, false, f.block};
    std::vector<std::pair<Handle, ls::DgnLineStyleData>> made;
    for (const auto& [name, value] : std::vector<std::pair<std::string, ls::DgnLineStyleData>>{
             {"LSDEFINITION", def}, {"LSSYMBOLCOMPONENT", symbol}}) {
        DgnLineStyleObject o;
        // Only the class name is set in data and no groups are added, which leaves the value as
        // the source for the write.
        o.data.class_name = name;
        o.value = value;
        made.emplace_back(testing::add_test_object(f.doc, name, o), value);
    }
    // The definition refers to the symbol, whose handle exists only after the loop. The list above
    // fixes the order: made[0] is the definition, made[1] the symbol.
    def.reference = made[1].first;
    f.doc.objects.find_mut(made[0].first)->get_if_mut<DgnLineStyleObject>()->value = def;
    // The expected value has to be updated along with the stored one, or the comparison below
    // would be against a definition without its reference.
    made[0].second = def;
    for (bool dxf_first : {true, false}) {
        SCOPED_TRACE(dxf_first ? "DXF first" : "DWG first");
        for (const CadDocument& d : trips(f.doc, dxf_first)) {
            for (const auto& [h, value] : made) {
                const DgnLineStyleObject* back = object_as<DgnLineStyleObject>(d, h);
                ASSERT_NE(back, nullptr);
                ASSERT_TRUE(back->value.has_value());
                // Compares the whole value, the alternative held as well as its fields, so a
                // symbol read back as a definition fails too.
                EXPECT_EQ(*back->value, value);
            }
        }
    }
}

// A cell style as a DXF cell style map gives it: six margins of 0.06, the
// borders on line type `line_type` with spacing 0.045, merge flags and ids of
// its own.
}  // namespace
}  // namespace plotwerk::io::dwg
