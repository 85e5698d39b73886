// Image, wipeout, underlay, OLE frame and viewport entities written as DWG
// records and read back through the DWG document builder; a second write
// of the drawing read back gives the same records.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::objects_section;
using testing::read_drawing;
using testing::record_of;

// Writes one drawing holding image, wipeout, underlay, OLE and viewport entities per DWG version
// and compares each with what comes back. entities_drawing fills the struct, SetUp writes and
// reads the drawing, and the tests pass handles to expect_same with an adjustment for what the
// version loses. Handles link the two documents, so they have to survive the write unchanged.
// Section symbols and view borders go another way: their classes must be registered first, so
// their test builds its own drawing.
struct EntitiesDrawing {
    testing::WriterFixture f;
    Handle image, wipeout, polygon_wipeout, underlay, ole, picture, viewport;
};

EntitiesDrawing entities_drawing(DxfVersion v) {
    // The braces follow the declaration order of the struct: the fixture, then one empty handle
    // for each entity. A handle added to the struct needs its place here as well.
    EntitiesDrawing d{testing::writer_fixture(v), {}, {}, {}, {}, {}, {}, {}};
    CadDocument& doc = d.f.doc;

    RasterImage image = RasterImage::make("site.png", {1, 2, 0}, 640, 480);
    image.brightness = 60;
    image.fade = 10;
    image.clipping_enabled = true;
    d.image = doc.add_entity(image).value();

    Wipeout wipeout = Wipeout::make();
    wipeout.insertion_point = {5, 5, 0};
    wipeout.clip_inverted = true;
    d.wipeout = doc.add_entity(wipeout).value();
    Wipeout polygon = Wipeout::polygonal({{0, 0}, {2, 0}, {3, 1}, {2, 2}, {0, 2}}, 0);
    d.polygon_wipeout = doc.add_entity(polygon).value();

    Underlay underlay = Underlay::make(UnderlayKind::Dgn);
    underlay.insertion_point = {3, 4, 0};
    underlay.scale = {2, 2, 1};
    underlay.rotation = 0.5;
    // Bit 16 is left clear although clip_inverted is set below, so the Underlay test can see the
    // writer or reader derive it: 0x0B comes back as 0x1B.
    underlay.flags = 0x0B;
    underlay.clip_inverted = true;
    underlay.contrast = 80;
    underlay.clip_vertices = {{0, 0}, {1, 0}, {1, 1}};
    d.underlay = doc.add_entity(underlay).value();

    Ole2Frame ole = Ole2Frame::make();
    ole.object_type = 2;
    ole.tile_mode = 1;
    ole.tile_mode_flag = true;
    ole.value_73 = 0;
    d.ole = doc.add_entity(ole).value();
    // A static picture (type 3 in its header) of frame version 1: the record
    // keeps the version, the type comes back from the header.
    Ole2Frame picture = Ole2Frame::make();
    picture.version = 1;
    picture.object_type = 3;
    picture.envelope.kind = OleFrameEnvelope::Kind::Structured;
    picture.envelope.value = 0x80;
    // Byte 12 carries the same 3 as object_type. The type is taken from these bytes on reading, so
    // the two values have to agree for the frame to compare equal.
    std::vector<std::uint8_t> rest(30, 0);
    rest[12] = 3;
    picture.envelope.records = compound::BinaryRecord::split(rest, 4096);
    picture.upper_left = {0, 10, 0};
    picture.lower_right = {20, 0, 0};
    d.picture = doc.add_entity(picture).value();

    Viewport viewport = Viewport::make();
    // This places the viewport in paper space. The field comparison in expect_same does not cover
    // the owner, because it replaces the common data before comparing.
    viewport.common.owner_handle = doc.header.paper_space_block_record;
    viewport.viewport_id = 1;  // the builder numbers the viewports it reads
    viewport.center = {100, 80, 0};
    viewport.width = 150;
    viewport.height = 90;
    viewport.view_center = {10, 20, 0};
    viewport.view_height = 45;
    viewport.twist_angle = 0.25;
    viewport.status_flags.grid_mode = true;
    viewport.status_flags.snap_mode = true;
    // This flag, the brightness and the ambient color are given values that versions before AC1021
    // do not return, so the reset in the Viewport test has something to act on.
    viewport.grid_flags[1] = true;
    viewport.frozen_layers = {d.f.walls};
    viewport.style_sheet = "mono.ctb";
    viewport.render_mode = 2;
    viewport.shade_plot_mode = 1;
    viewport.brightness = 0.5;
    viewport.ambient_color = Color::index(250);
    d.viewport = doc.add_entity(viewport).value();
    return d;
}

// Holds the drawing as sent and as read back. GoogleTest makes a new fixture object for each test
// and version, so no test sees changes made by another.
class EntitiesBuildBack : public ::testing::TestWithParam<DxfVersion> {
protected:
    void SetUp() override {
        // d has to be complete first, since back is produced from its document.
        d = entities_drawing(GetParam());
        back = read_drawing(dwg_writer::write_to_vec(d.f.doc).value());
    }
    // The entity read back equals the one written apart from its common
    // data, with the fields a version cannot carry set as read.
    template <typename T, typename Adjust>
    void expect_same(Handle h, Adjust adjust) {
        const EntityType* read = back.get_entity(h);
        // A failed assertion here leaves only this helper, not the calling test, so a second
        // expect_same in the same test still runs.
        ASSERT_TRUE(read && read->get_if<T>()) << "no entity of the kind at handle " << h.value;
        T got = *read->get_if<T>();
        T sent = *d.f.doc.get_entity(h)->get_if<T>();
        got.common = sent.common;
        // The adjustment works on a copy. The document in d keeps the original values, and the
        // record taken from it below is the one really written.
        adjust(sent);
        EXPECT_EQ(got, sent);
        const std::vector<std::byte> first = record_of(objects_section(d.f.doc), h);
        // Without this check, two missing records would compare as equal and the next line would
        // prove nothing.
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(record_of(objects_section(back), h), first);
    }
    // Both helpers compare enumerators, so they rely on DxfVersion being declared in ascending
    // order.
    bool r2010() const { return GetParam() >= DxfVersion::AC1024; }
    bool r2007() const { return GetParam() >= DxfVersion::AC1021; }
    EntitiesDrawing d;
    CadDocument back;
};

TEST_P(EntitiesBuildBack, RasterImage) {
    // The file path lives in the image definition.
    expect_same<RasterImage>(d.image, [](RasterImage& r) { r.file_path.clear(); });
}

TEST_P(EntitiesBuildBack, Wipeouts) {
    // The clip mode travels from R2010 on.
    expect_same<Wipeout>(d.wipeout, [&](Wipeout& w) { w.clip_inverted = w.clip_inverted && r2010(); });
    // The polygon keeps the clip mode it was made with and needs no adjustment: all its fields
    // have to come back in each version tested.
    expect_same<Wipeout>(d.polygon_wipeout, [](Wipeout&) {});
}

TEST_P(EntitiesBuildBack, Underlay) {
    // The inverted clip is the flags' value 16.
    expect_same<Underlay>(d.underlay, [](Underlay& u) { u.flags |= 16; });
}

// Neither frame is adjusted, so the fields outside the common data must survive even in AC1015.
TEST_P(EntitiesBuildBack, Ole2Frame) {
    expect_same<Ole2Frame>(d.ole, [](Ole2Frame&) {});
    expect_same<Ole2Frame>(d.picture, [](Ole2Frame&) {});
}

TEST_P(EntitiesBuildBack, Viewport) {
    // The resets add up by version: AC1015 gets both blocks, AC1018 only the first, and from
    // AC1021 on the viewport is expected exactly as sent.
    expect_same<Viewport>(d.viewport, [&](Viewport& v) {
        if (!r2007()) {
            for (bool& g : v.grid_flags) g = false;
            v.brightness = 0;
            v.ambient_color = Viewport{}.ambient_color;
        }
        if (GetParam() < DxfVersion::AC1018) v.shade_plot_mode = 0;
    });
}

// The last argument names each instance after its version. GoogleTest requires these names to be
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(Versions, EntitiesBuildBack,
                         ::testing::Values(DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021,
                                           DxfVersion::AC1024, DxfVersion::AC1027, DxfVersion::AC1032),
                         [](const auto& info) { return std::string(dxf_version_name(info.param)); });

// Section symbols and view borders are read back through their classes.
class SymbolsBuildBack : public ::testing::TestWithParam<DxfVersion> {};

TEST_P(SymbolsBuildBack, SectionSymbolWritesItsEntryCountAndViewBorder) {
    testing::WriterFixture f = testing::writer_fixture(GetParam());
    CadDocument& doc = f.doc;
    // Each pair gives the DXF name and the C++ class name. Both classes are registered before the
    // drawing is written, because the entities are read back through them.
    for (auto [dxf, cpp] : {std::pair{"SECTIONLINE", "AcDbSectionSymbol"}, std::pair{"DRAWINGVIEW", "AcDbViewBorder"}}) {
        DxfClass c = DxfClass::make(dxf, cpp);
        c.is_an_entity = true;
        c.item_class_id = 0x1F2;
        ASSERT_TRUE(doc.classes.add_or_update(c));
    }
    SectionSymbol symbol = SectionSymbol::make();
    symbol.symbol_flags[0] = 1;
    symbol.symbol_flags[1] = 2;
    symbol.scale = 0.5;
    symbol.section_flags = 3;
    symbol.section_values[0] = 10;
    symbol.section_values[1] = 11;
    symbol.section_values[2] = 7;  // not the number of entries
    symbol.hard_reference = f.walls;
    symbol.points = {{"A", {0, 0, 0}, 1.5, {1, 0, 0}, 1}, {"A", {4, 0, 0}, 2.5, {5, 0, 0}, 0}};
    const Handle section = doc.add_entity(symbol).value();
    ViewBorder border = ViewBorder::make();
    border.flags = 4;
    border.first_corner = {1, 2};
    border.second_corner = {9, 8};
    border.values[ViewBorder::kScale] = 0.25;
    border.values[ViewBorder::kRotation] = 0.75;
    border.hard_reference = f.arc;
    const Handle view = doc.add_entity(border).value();

    const CadDocument back = read_drawing(dwg_writer::write_to_vec(doc).value());
    const SectionSymbol* s = back.get_entity(section)->get_if<SectionSymbol>();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->points, symbol.points);
    // The writer stores the number of points, not the 7 that was sent: two entries give 2. A whole
    // comparison with symbol would therefore fail, which is why its fields are checked one by one.
    EXPECT_EQ(s->section_values[2], 2);
    EXPECT_EQ(s->scale, 0.5);
    EXPECT_EQ(s->section_flags, 3);
    EXPECT_EQ(s->hard_reference, f.walls);
    const ViewBorder* b = back.get_entity(view)->get_if<ViewBorder>();
    ASSERT_TRUE(b);
    ViewBorder expected = border;
    // The common data is taken from the entity read back, which limits the comparison to the
    // border's own fields.
    expected.common = b->common;
    EXPECT_EQ(*b, expected);
    // The records match although section_values[2] is 7 in one document and 2 in the other, since
    // the count of points is what gets written both times.
    for (Handle h : {section, view}) EXPECT_EQ(record_of(objects_section(back), h), record_of(objects_section(doc), h));
}

INSTANTIATE_TEST_SUITE_P(Versions, SymbolsBuildBack,
                         ::testing::Values(DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021,
                                           DxfVersion::AC1024, DxfVersion::AC1027, DxfVersion::AC1032),
                         [](const auto& info) { return std::string(dxf_version_name(info.param)); });

}  // namespace
}  // namespace plotwerk::io::dwg
