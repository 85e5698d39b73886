// The xrecord, group, dictionary variable, scale, draw-order table, style,
// placeholder and page-setup objects written as DWG records and read back
// through the DWG document builder; a second write of the drawing read
// back gives the same records.

#include <gtest/gtest.h>

#include <string>

#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"
#include "plotwerk/io/dxf/reader/object_readers.hpp"
#include "plotwerk/io/dxf/reader/tests/record_fixture.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::objects_section;
using testing::read_drawing;
using testing::record_of;

// The handles are taken when the objects are added to `f.doc`, and the tests use the same values
// to find the objects in the drawing read back, so they hold for both drawings. `f` has to stay
// first, because objects_drawing fills the struct by position.
struct ObjectsDrawing {
    testing::WriterFixture f;
    Handle xrecord, group, variable, scale, sort_table, mline_style, placeholder, plot_settings;
};

// The writer's drawing with one object of each kind under a dictionary of
// the named-object tree.
ObjectsDrawing objects_drawing(DxfVersion v) {
    ObjectsDrawing d{testing::writer_fixture(v), {}, {}, {}, {}, {}, {}, {}, {}};
    CadDocument& doc = d.f.doc;
    // Returns the handle the object got in the drawing. `doc` refers into `d`, so what is added
    // here travels with the returned struct.
    auto add = [&](std::string name, ObjectType o) { return testing::add_test_object(doc, std::move(name), std::move(o)); };

    XRecord x;
    // One entry for each kind of value that packed data holds, every value already of the type its
    // group takes, so put_entry converts nothing. With UTF-16 texts this packs to 92 bytes: 14 for
    // the text (code, length, five units), 26 for the point, 10 each for 40, 160 and 340, 4 for
    // 70, 6 for 90, 3 each for 280 and 290, and 6 for the chunk.
    x.entries = {{1, std::string("Grüße")},
                 {10, Vector3{1, 2, 3}},
                 {40, 2.5},
                 {70, std::int16_t{-7}},
                 {90, std::int32_t{123456}},
                 {160, std::int64_t{1} << 40},
                 {280, std::uint8_t{9}},
                 {290, true},
                 {310, std::vector<std::uint8_t>{1, 2, 3}},
                 {340, d.f.walls}};
    x.cloning_flag = 3;
    d.xrecord = add("DATA", x);

    Group g;
    g.description = "outline";
    g.unnamed = true;
    g.selectable = false;
    g.entities = {d.f.model_line, d.f.arc};
    d.group = add("G1", g);

    d.variable = add("VAR", DictionaryVariable::make("VAR", "42"));
    d.scale = add("1:2", Scale::make("1:2", 1, 2));

    SortEntitiesTable t = SortEntitiesTable::make();
    // Dereferenced unchecked: the fixture's drawing must already have its model space block
    // record.
    t.block_handle = doc.block_records.get(kModelSpaceName)->handle;
    // The entity comes first, then the handle it sorts by. The entries are in no sorted order, so
    // a writer or reader that sorted them would be noticed.
    t.add_entry(d.f.model_line, d.f.circle);
    t.add_entry(Handle(), d.f.arc);  // an entry of no entity, as DWG files hold
    t.add_entry(d.f.arc, d.f.model_line);
    d.sort_table = add("SORT", t);

    MLineStyle m = MLineStyle::make("Twin");
    m.description = "two lines";
    m.flags.fill_on = true;
    m.flags.end_round_cap = true;
    m.fill_color = Color::index(5);
    // "Dashed" has to be in the fixture's line type table: a name not found there is written as
    // ByLayer, and the check on the first element would then fail.
    m.elements = {{"Dashed", 0.25, Color::index(1)}, {"BYLAYER", -0.25, Color::by_block()}};
    d.mline_style = add("Twin", m);
    d.placeholder = add("HOLDER", PlaceHolder{});

    PlotSettings p = PlotSettings::make("A3 setup");
    p.printer_name = "plotter.pc3";
    p.paper_size_name = "ISO A3";
    p.current_style_sheet = "mono.ctb";
    // The values given here all differ, so two fields swapped on the way through the record show
    // up in the comparison. Designated initializers must follow the order in which the fields are
    // declared.
    p.paper = {.paper_width = 420, .paper_height = 297,
               .margin_left = 5, .margin_bottom = 6, .margin_right = 7, .margin_top = 8,
               .plot_origin_x = 1.5, .plot_origin_y = 2.5,
               .window_lower_left_x = 10, .window_lower_left_y = 20,
               .window_upper_right_x = 30, .window_upper_right_y = 40,
               .real_world_units = 1, .drawing_units = 50, .custom_scale_factor = 0.02,
               .paper_image_origin_x = 3, .paper_image_origin_y = 4,
               .plot_flags = PlotFlags::from_bits(4 | 16 | 128)};
    p.paper_units = 1;
    p.plot_rotation = 3;
    p.plot_type = 5;
    p.standard_scale_type = 16;
    // The three shade-plot values are not zero, so that a version that drops them can be told from
    // one that keeps them.
    p.shade_plot_mode = 2;
    p.shade_plot_resolution_level = 5;
    p.shade_plot_custom_dpi = 600;
    d.plot_settings = add("A3", p);

    // No multileader style is added here: the ones the fixture's drawing already holds are changed
    // in place. That is why ObjectsDrawing has no handle for it and the test looks it up by type.
    for (auto& [h, o] : doc.objects)
        if (MultiLeaderStyle* s = o.get_if_mut<MultiLeaderStyle>()) {
            s->text_height = 0.25;
            s->leader_line_weight = LineWeight::value(35);
            s->arrow_head_block = d.f.block;
            s->block_content_scale = {2, 3, 4};
            s->text_color = Color::index(6);
            s->default_text = "note";
            s->text_attachment_direction = 1;
        }
    return d;
}

// Looks up an object of a known kind. A missing object or one of another kind is a non-fatal
// failure, and a default T is returned so that the test can go on without a null pointer. The
// result refers into `doc`, which must outlive it.
template <typename T>
const T& object(const CadDocument& doc, Handle h) {
    const ObjectType* o = doc.objects.find(h);
    EXPECT_TRUE(o && o->get_if<T>()) << "no object of the kind at handle " << h.value;
    // Static, because the function returns a reference and a local value would be gone by then.
    static const T kNone{};
    return o && o->get_if<T>() ? *o->get_if<T>() : kNone;
}

using ObjectsBuildBack = testing::BuiltBack<ObjectsDrawing, objects_drawing>;

TEST_P(ObjectsBuildBack, XRecordEntriesAndReferences) {
    const XRecord& x = object<XRecord>(back, d.xrecord);
    const XRecord& sent = object<XRecord>(d.f.doc, d.xrecord);
    EXPECT_EQ(x.entries, sent.entries);
    // Of the entries sent, 340 alone lies in the range 330 to 369 for which write_xrecord puts a
    // handle in the handle stream. The sent record stores no references, so the kind comes from
    // the group code.
    ASSERT_EQ(x.references.size(), 1u);
    EXPECT_EQ(x.references[0].handle, d.f.walls);
    EXPECT_EQ(x.references[0].kind, ReferenceKind::HardPointer);  // from the 340 group
    // write_xrecord puts the cloning flag in the record from R2000 on; an earlier record has no
    // field to compare.
    if (GetParam() >= DxfVersion::AC1015) {
        EXPECT_EQ(x.cloning_flag, 3);
    }
    expect_same_record_again(d.xrecord);
}

TEST_P(ObjectsBuildBack, Group) {
    const Group& g = object<Group>(back, d.group);
    EXPECT_EQ(g.description, "outline");
    EXPECT_TRUE(g.unnamed);
    EXPECT_FALSE(g.selectable);
    EXPECT_EQ(g.entities, (std::vector<Handle>{d.f.model_line, d.f.arc}));
    expect_same_record_again(d.group);
}

TEST_P(ObjectsBuildBack, DictionaryVariable) {
    // The record is written from the value alone, without the variable's name, so the name is not
    // compared here.
    EXPECT_EQ(object<DictionaryVariable>(back, d.variable).value, "42");
    expect_same_record_again(d.variable);
}

TEST_P(ObjectsBuildBack, Scale) {
    const Scale& s = object<Scale>(back, d.scale);
    EXPECT_EQ(s.name, "1:2");
    EXPECT_EQ(s.paper_units, 1.0);
    EXPECT_EQ(s.drawing_units, 2.0);
    EXPECT_FALSE(s.is_unit_scale);
    expect_same_record_again(d.scale);
}

TEST_P(ObjectsBuildBack, SortEntitiesTableInEntryOrder) {
    const SortEntitiesTable& t = object<SortEntitiesTable>(back, d.sort_table);
    EXPECT_EQ(t.block_handle, d.f.doc.block_records.get(kModelSpaceName)->handle);
    // Compares the entries as a sequence, the one without an entity included; dropping it or
    // moving it would fail.
    EXPECT_EQ(t.entries(), object<SortEntitiesTable>(d.f.doc, d.sort_table).entries());
    expect_same_record_again(d.sort_table);
}

TEST_P(ObjectsBuildBack, MLineStyleAndTheCurrentStyle) {
    const MLineStyle& m = object<MLineStyle>(back, d.mline_style);
    const MLineStyle& sent = object<MLineStyle>(d.f.doc, d.mline_style);
    EXPECT_EQ(m.name, "Twin");
    EXPECT_EQ(m.description, "two lines");
    EXPECT_EQ(m.flags, sent.flags);
    EXPECT_EQ(m.fill_color, sent.fill_color);
    ASSERT_EQ(m.elements.size(), 2u);
    EXPECT_EQ(m.elements[0].line_type, "Dashed");
    EXPECT_EQ(m.elements[0].offset, 0.25);
    EXPECT_EQ(m.elements[0].color, Color::index(1));
    // Letter case is ignored, as the name read back need not be spelled as it was sent.
    EXPECT_TRUE(support::text::equals_ignore_ascii_case(m.elements[1].line_type, "BYLAYER"));
    // The new drawing's "Standard" style stays the current one.
    const Handle standard = d.f.doc.header.current_mline_style_handle;
    // Without this check two null handles would compare equal below and the test would prove
    // nothing.
    ASSERT_FALSE(standard.is_null());
    EXPECT_EQ(back.header.current_mline_style_handle, standard);
    EXPECT_TRUE(object<MLineStyle>(back, standard).name == "Standard");
    expect_same_record_again(d.mline_style);
}

TEST_P(ObjectsBuildBack, MultiLeaderStyle) {
    Handle style{};
    // Should the drawing hold several such styles, the last one visited is taken; all of them were
    // given the same changes.
    for (const auto& [h, o] : d.f.doc.objects)
        if (o.get_if<MultiLeaderStyle>()) style = h;
    ASSERT_FALSE(style.is_null());
    // The style's name lives in its dictionary entry, not in its record.
    MultiLeaderStyle expected = object<MultiLeaderStyle>(d.f.doc, style);
    expected.name.clear();
    if (GetParam() < DxfVersion::AC1024) {
        // The attachment direction and the top and bottom attachments
        // travel from R2010 on; older files read them as zero.
        expected.text_attachment_direction = 0;
        expected.text_bottom_attachment = 0;
        expected.text_top_attachment = 0;
    }
    // R2000 files carry no multileader styles: the writer drops them.
    if (GetParam() == DxfVersion::AC1015) {
        EXPECT_EQ(back.objects.find(style), nullptr);
        // Leaves before the lookup below, which would report the dropped style as a failure.
        return;
    }
    EXPECT_EQ(object<MultiLeaderStyle>(back, style), expected);
    expect_same_record_again(style);
}

TEST_P(ObjectsBuildBack, PlaceHolder) {
    EXPECT_EQ(object<PlaceHolder>(back, d.placeholder), object<PlaceHolder>(d.f.doc, d.placeholder));
    expect_same_record_again(d.placeholder);
}

TEST_P(ObjectsBuildBack, PlotSettings) {
    // A copy, so that zeroing fields for older versions leaves the sent drawing as it is.
    PlotSettings expected = object<PlotSettings>(d.f.doc, d.plot_settings);
    // At AC1015, for example, the 2, 5 and 600 that were sent are expected back as three zeros.
    if (GetParam() < DxfVersion::AC1018) {
        // The shade-plot values travel from R2004 on; older records read
        // them as zero.
        expected.shade_plot_mode = 0;
        expected.shade_plot_resolution_level = 0;
        expected.shade_plot_custom_dpi = 0;
    }
    EXPECT_EQ(object<PlotSettings>(back, d.plot_settings), expected);
    expect_same_record_again(d.plot_settings);
}

// Runs the tests above once for each listed version; without an instantiation their bodies would
// not run.
INSTANTIATE_TEST_SUITE_P(Versions, ObjectsBuildBack, testing::kVersionsFromR2000, testing::version_name);

// Texts of read xrecord data follow the target's version family; every
// other byte stays as read.
TEST(XRecordData, TextsRewrittenAcrossVersionFamilies) {
    const ObjectsDrawing d = objects_drawing(DxfVersion::AC1018);
    CadDocument read = read_drawing(dwg_writer::write_to_vec(d.f.doc).value());
    // The packed bytes must be there: with none, write_xrecord would pack the entries afresh and
    // the rewriting of texts would go untested.
    ASSERT_FALSE(object<XRecord>(read, d.xrecord).data_bytes().empty());
    // Changes the target while the source version still names the older family. The two differ in
    // how texts are stored, so the record is not copied as read and convert_packed_texts turns the
    // code page text into UTF-16.
    read.version = DxfVersion::AC1024;
    const CadDocument unicode = read_drawing(dwg_writer::write_to_vec(read).value());
    EXPECT_EQ(object<XRecord>(unicode, d.xrecord).entries, object<XRecord>(d.f.doc, d.xrecord).entries);
    CadDocument again = unicode;
    again.version = DxfVersion::AC1018;
    // The way back, from UTF-16 to the code page. Comparing with the first drawing shows that
    // neither step lost a character.
    const CadDocument legacy = read_drawing(dwg_writer::write_to_vec(again).value());
    EXPECT_EQ(object<XRecord>(legacy, d.xrecord).entries, object<XRecord>(d.f.doc, d.xrecord).entries);
}

// Entries with reference groups are paired with the stored references in
// order; stored references beyond them follow.
TEST(XRecordData, ReferencesPairedWithEntriesThenTheRest) {
    ObjectsDrawing d = objects_drawing(DxfVersion::AC1024);
    XRecord& x = *d.f.doc.objects.find_mut(d.xrecord)->get_if_mut<XRecord>();
    // The text under 360 is neither a handle nor a number, so put_entry leaves it out of the data,
    // and it uses up no stored reference.
    x.entries = {{330, d.f.arc}, {360, std::string("not a handle")}};
    using K = ReferenceKind;
    // The 330 entry pairs with the first reference and gives its own handle with the stored kind:
    // the arc as a soft pointer, and the walls handle is gone. The 360 entry is passed over
    // without moving on, so circle and point follow as stored.
    x.references = {{d.f.walls, K::SoftPointer}, {d.f.circle, K::HardOwner}, {d.f.point, K::HardPointer}};
    const CadDocument back = read_drawing(dwg_writer::write_to_vec(d.f.doc).value());
    const std::vector<XRecordReference> expected = {
        {d.f.arc, K::SoftPointer}, {d.f.circle, K::HardOwner}, {d.f.point, K::HardPointer}};
    EXPECT_EQ(object<XRecord>(back, d.xrecord).references, expected);
}

// An xrecord read from DXF (a layout thumbnail is one) goes to DWG with its
// binary chunks, each with its code and length, among its other values.
TEST(XRecordData, ReadFromDxfWithBinaryChunksReadsBackTheSame) {
    for (DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1024, DxfVersion::AC1032}) {
        SCOPED_TRACE(dxf_version_name(v));
        ObjectsDrawing d = objects_drawing(v);
        XRecord& x = *d.f.doc.objects.find_mut(d.xrecord)->get_if_mut<XRecord>();
        // The hex texts are chunks of three bytes and one byte under the same code. They must stay
        // two entries, and a wrong length would make the 40 and 1 groups after them unreadable.
        XRecord read = io::dxf::reader::fixtures::read_record(
            {{100, "AcDbXrecord"}, {280, "1"}, {310, "0A1B2C"}, {310, "AB"}, {40, "2.5"}, {1, "after"}},
            [](auto& s) { return io::dxf::reader::read_xrecord(s); });
        // The record just read replaces the one in the drawing, so it takes over that one's
        // handle, owner and name. This has to happen before the move below overwrites them;
        // otherwise the lookup by `d.xrecord` would fail.
        read.handle = x.handle;
        read.owner_handle = x.owner_handle;
        read.name = x.name;
        x = std::move(read);
        const CadDocument back = read_drawing(dwg_writer::write_to_vec(d.f.doc).value());
        EXPECT_EQ(object<XRecord>(back, d.xrecord).entries, x.entries);
    }
}

TEST(MLineStyleRecord, LineTypeIndexSkipsByLayerAndByBlock) {
    ObjectsDrawing d = objects_drawing(DxfVersion::AC1018);
    CadDocument& doc = d.f.doc;
    // A further line type, added after those of the fixture. If the index counted ByLayer or
    // ByBlock, the element would come back with another name than "Dotted".
    LineType other = LineType::make("Dotted", ". . .");
    other.handle = doc.allocate_handle().value();
    doc.line_types.add(other).value();
    MLineStyle& m = *doc.objects.find_mut(d.mline_style)->get_if_mut<MLineStyle>();
    m.elements = {{"Dotted", 0, Color::by_layer()}, {"ByBlock", 0, Color::by_layer()}, {"Nowhere", 0, Color::by_layer()}};
    const CadDocument back = read_drawing(dwg_writer::write_to_vec(doc).value());
    const MLineStyle& read = object<MLineStyle>(back, d.mline_style);
    // An element whose line type is not found keeps its place; the line type alone falls back.
    ASSERT_EQ(read.elements.size(), 3u);
    EXPECT_EQ(read.elements[0].line_type, "Dotted");
    // ByBlock and names not found are written as ByLayer.
    EXPECT_TRUE(support::text::equals_ignore_ascii_case(read.elements[1].line_type, "BYLAYER"));
    EXPECT_TRUE(support::text::equals_ignore_ascii_case(read.elements[2].line_type, "BYLAYER"));
}

TEST(MLineStyleRecord, AtMost255Elements) {
    ObjectsDrawing d = objects_drawing(DxfVersion::AC1024);
    MLineStyle& m = *d.f.doc.objects.find_mut(d.mline_style)->get_if_mut<MLineStyle>();
    // 255 is the most a single byte can count; 300 cut down to a byte would read as 44. The last
    // 45 are expected to be dropped, but as all elements are equal the test does not tell which
    // ones stay.
    m.elements.assign(300, {"BYLAYER", 0.5, Color::by_layer()});
    const CadDocument back = read_drawing(dwg_writer::write_to_vec(d.f.doc).value());
    EXPECT_EQ(object<MLineStyle>(back, d.mline_style).elements.size(), 255u);
}

}  // namespace
}  // namespace plotwerk::io::dwg
