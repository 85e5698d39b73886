// Rarer entity kinds built in a drawing, carried DXF -> DWG -> DXF (each
// DWG read strictly) and, where both writers carry the value, DWG -> DXF ->
// DWG: every value comes back.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/entities/acis/tests/sample_solid.hpp"
#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dwg/tests/object_links_trips.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::via_dxf;

// Written to DWG and read back (the default read is strict: a record the
// reader cannot take fails the read).
constexpr auto via_strict_dwg = object_links::via_dwg;

// DXF -> DWG -> DXF of a drawing: its DXF reading, and the reading of the
// DXF written from the DWG.
struct Roads {
    CadDocument dxf, back;
};
Roads dxf_dwg_dxf(const CadDocument& doc) {
    Roads r;
    r.dxf = via_dxf(doc);
    r.back = via_dxf(via_strict_dwg(r.dxf));
    return r;
}

template <typename T>
const T* first(const CadDocument& doc) {
    for (const SharedEntity& e : doc.entities)
        if (const T* t = e->get_if<T>()) return t;
    return nullptr;
}

class EntityKindsDxfDwg : public ::testing::TestWithParam<DxfVersion> {
protected:
    DxfVersion v() const { return GetParam(); }
};

Light lamp() {
    Light l = Light::make();
    l.name = "Lamp";
    l.light_type = 3;
    l.intensity = 2.5;
    l.position = {1, 2, 3};
    return l;
}

void set_lighting_units(CadDocument& doc, std::string value) {
    testing::add_test_object(doc, "LIGHTINGUNITS", ObjectType(DictionaryVariable::make("LIGHTINGUNITS", value)));
}

// A light with photometric data in a drawing without lighting units, and a
// light without it in a drawing with photometric units: the DWG reads
// strictly, and the photometric data comes back as it went.
TEST_P(EntityKindsDxfDwg, LightPhotometricData) {
    if (v() < DxfVersion::AC1021) GTEST_SKIP() << "lights come with R2007";
    struct Case {
        std::string name;
        bool photometric_units;
        bool data;
    };
    const std::vector<Case> cases = {{"data, no lighting units", false, true},
                                     {"no data, photometric units", true, false},
                                     {"data, photometric units", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WriterFixture f = testing::writer_fixture(v());
        if (c.photometric_units) set_lighting_units(f.doc, "2");
        Light l = lamp();
        if (c.data) {
            l.has_photometric_data = true;
            LightPhotometricData p;
            p.has_web = true;
            p.web_file = "lamp.ies";
            p.value70 = 2, p.value40 = 3.5, p.value72 = 4, p.value54 = 6.5, p.value77 = 9;
            l.photometric_data = p;
        }
        f.doc.add_entity(l).value();
        const Roads r = dxf_dwg_dxf(f.doc);
        const Light* read = first<Light>(r.dxf);
        const Light* back = first<Light>(r.back);
        ASSERT_TRUE(read && back);
        EXPECT_EQ(back->name, "Lamp");
        EXPECT_EQ(back->intensity, 2.5);
        EXPECT_EQ(back->photometric_data, read->photometric_data);
        EXPECT_EQ(back->photometric_data.has_value(), c.data);
        // The drawing's units say whether its records hold the section.
        EXPECT_EQ(back->has_photometric_data, c.photometric_units || c.data);
        // A second cycle keeps it all.
        const CadDocument second = via_dxf(via_strict_dwg(r.back));
        const Light* again = first<Light>(second);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->photometric_data, read->photometric_data);
    }
}

// Lighting units other than "2" keep the records without the section, and
// the variable is not changed.
TEST_P(EntityKindsDxfDwg, LightInOtherLightingUnits) {
    if (v() < DxfVersion::AC1021) GTEST_SKIP() << "lights come with R2007";
    testing::WriterFixture f = testing::writer_fixture(v());
    set_lighting_units(f.doc, "1");
    Light l = lamp();
    l.has_photometric_data = true;
    l.photometric_data = LightPhotometricData{};
    f.doc.add_entity(l).value();
    const CadDocument back = via_strict_dwg(f.doc);
    const Light* read = first<Light>(back);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "Lamp");
    EXPECT_FALSE(read->has_photometric_data);
    std::vector<std::string> values;
    for (const auto& [h, o] : back.objects)
        if (const DictionaryVariable* d = o.get_if<DictionaryVariable>(); d && d->name == "LIGHTINGUNITS")
            values.push_back(d->value);
    EXPECT_EQ(values, std::vector<std::string>{"1"});
}

// An MLINE with three lines on a two-line style keeps its third line at
// every vertex.
TEST_P(EntityKindsDxfDwg, MLineLinesOfItsVertices) {
    testing::WriterFixture f = testing::writer_fixture(v());
    MLineStyle s = MLineStyle::make("Two");
    s.elements.resize(2);
    s.handle = testing::add_test_object(f.doc, "Two", ObjectType(s));
    MLine l = MLine::make();
    l.style_name = "Two";
    l.style_handle = s.handle;
    l.element_count = 3;
    for (double x : {0.0, 5.0}) {
        MLineVertex a;
        a.position = {x, 1, 0}, a.direction = {1, 0, 0}, a.miter = {0, 1, 0};
        a.segment_parameters = {{0, 4}, {0.5}, {1, 2}};
        a.fill_parameters = {{}, {0.25}, {}};
        l.vertices.push_back(a);
    }
    f.doc.add_entity(l).value();
    const Roads r = dxf_dwg_dxf(f.doc);
    const MLine* read = first<MLine>(r.dxf);
    const MLine* back = first<MLine>(r.back);
    ASSERT_TRUE(read && back);
    ASSERT_EQ(read->vertices.size(), 2u);
    EXPECT_EQ(read->vertices[1].segment_parameters.size(), 3u);
    EXPECT_EQ(back->element_count, 3);
    EXPECT_EQ(back->vertices, read->vertices);
}

// An IMAGE's clip mode goes both roads, as a WIPEOUT's does (both formats
// have it from R2010).
TEST_P(EntityKindsDxfDwg, ImageClipMode) {
    if (v() < DxfVersion::AC1024) GTEST_SKIP() << "the clip mode comes with R2010";
    testing::WriterFixture f = testing::writer_fixture(v());
    RasterImage im = RasterImage::make("", {1, 1, 0}, 64, 32);
    im.clip_inverted = true;
    im.clipping_enabled = true;
    im.clip_boundary_type = 2;
    im.clip_vertices = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};
    f.doc.add_entity(im).value();
    const Roads r = dxf_dwg_dxf(f.doc);
    const RasterImage* read = first<RasterImage>(r.dxf);
    const RasterImage* back = first<RasterImage>(r.back);
    ASSERT_TRUE(read && back);
    EXPECT_TRUE(read->clip_inverted);
    EXPECT_TRUE(back->clip_inverted);
    const CadDocument dwg = via_strict_dwg(via_dxf(via_strict_dwg(f.doc)));
    const RasterImage* dwg_road = first<RasterImage>(dwg);
    ASSERT_TRUE(dwg_road);
    EXPECT_TRUE(dwg_road->clip_inverted);
}

// An ARC_DIMENSION and a LARGE_RADIAL_DIMENSION keep their clone insertion
// point (12) and horizontal direction (51).
TEST_P(EntityKindsDxfDwg, ExtendedDimensionCloneAndDirection) {
    testing::WriterFixture f = testing::writer_fixture(v());
    DimensionArc arc;
    arc.arc_center = {0, 0, 0}, arc.first_point = {1, 0, 0}, arc.second_point = {0, 1, 0};
    arc.end_angle = 1.5;
    DimensionLargeRadial radial;
    radial.center = {5, 5, 0}, radial.chord_point = {8, 5, 0};
    for (DimensionBase* b : {&arc.base, &radial.base}) {
        b->clone_insertion_point = {3, 4, 0};
        b->horizontal_direction = 0.5;
    }
    f.doc.add_entity(Dimension(arc)).value();
    f.doc.add_entity(Dimension(radial)).value();
    const Roads r = dxf_dwg_dxf(f.doc);
    for (const CadDocument* doc : {&r.dxf, &r.back}) {
        std::size_t seen = 0;
        for (const SharedEntity& e : doc->entities)
            if (const Dimension* d = e->get_if<Dimension>()) {
                SCOPED_TRACE(seen);
                ++seen;
                EXPECT_EQ(d->base().clone_insertion_point, (Vector3{3, 4, 0}));
                EXPECT_NEAR(d->base().horizontal_direction, 0.5, 1e-12);
            }
        EXPECT_EQ(seen, 2u);
    }
}

// The enumerations of a MULTILEADER read from DWG keep only their values.
TEST_P(EntityKindsDxfDwg, MultiLeaderEnumerations) {
    if (v() < DxfVersion::AC1021) GTEST_SKIP() << "multileaders come with R2007";
    struct Case {
        std::string name;
        std::uint16_t value, expected;
        std::uint16_t MultiLeader::* field;
    };
    const std::vector<Case> cases = {
        {"leader type 2", 2, 2, &MultiLeader::leader_line_type},
        {"leader type 7", 7, 1, &MultiLeader::leader_line_type},
        {"content type 3", 3, 3, &MultiLeader::content_type},
        {"content type 7", 7, 0, &MultiLeader::content_type},
        {"left attachment 10", 10, 10, &MultiLeader::text_left_attachment},
        {"left attachment 12", 12, 2, &MultiLeader::text_left_attachment},
        {"right attachment 11", 11, 2, &MultiLeader::text_right_attachment},
        // R2007 records have no top and bottom attachments: they keep 9.
        {"top attachment 11", 11, 2, &MultiLeader::text_top_attachment},
        {"bottom attachment 30", 30, 2, &MultiLeader::text_bottom_attachment},
        {"angle type 2", 2, 2, &MultiLeader::text_angle_type},
        {"angle type 5", 5, 1, &MultiLeader::text_angle_type},
        {"alignment 2", 2, 2, &MultiLeader::text_alignment_type},
        {"alignment 4", 4, 0, &MultiLeader::text_alignment_type},
        {"connection 1", 1, 1, &MultiLeader::block_content_connection},
        {"connection 3", 3, 0, &MultiLeader::block_content_connection},
        {"attachment direction 2", 2, 0, &MultiLeader::text_attachment_direction},
        {"justification 3", 3, 3, &MultiLeader::text_attachment_point},
        {"justification 0", 0, 2, &MultiLeader::text_attachment_point},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WriterFixture f = testing::writer_fixture(v());
        MultiLeader m = MultiLeader::make();
        m.*c.field = c.value;
        f.doc.add_entity(m).value();
        const CadDocument read = via_strict_dwg(f.doc);
        const MultiLeader* back = first<MultiLeader>(read);
        ASSERT_TRUE(back);
        const bool r2010_only =
            c.field == &MultiLeader::text_top_attachment || c.field == &MultiLeader::text_bottom_attachment;
        EXPECT_EQ(back->*c.field, r2010_only && v() < DxfVersion::AC1024 ? 9 : c.expected);
    }
}

// A layout "Sheet" with its own viewport (id 1) at x 100 and a view (id 2)
// at x 101; the view may come first in the block, and the layout's last
// active viewport may be the view.
CadDocument sheet_drawing(DxfVersion v, bool view_first, bool view_last_active) {
    testing::WriterFixture f = testing::writer_fixture(v);
    CadDocument& doc = f.doc;
    const Handle layout = doc.add_layout("Sheet").value();
    Layout* l = doc.objects.find_mut(layout)->get_if_mut<Layout>();
    const Handle sheet = l->viewport_handles.front();
    Viewport* own = doc.get_entity_mut(sheet)->get_if_mut<Viewport>();
    own->center = {100, 0, 0};
    own->width = own->height = 10;
    Viewport view = Viewport::make();
    view.viewport_id = 2;
    view.center = {101, 0, 0};
    view.width = view.height = 4;
    const Handle h = doc.add_entity_to_layout(view, "Sheet").value();
    l = doc.objects.find_mut(layout)->get_if_mut<Layout>();
    if (view_last_active) l->last_active_viewport = h;
    if (view_first) {
        for (const BlockRecord& b : doc.block_records)
            if (b.handle == l->block_record_handle) {
                BlockRecord* record = doc.block_records.get_mut(b.name);
                std::vector<Handle>& list = record->entity_handles;
                std::erase(list, sheet);
                list.push_back(sheet);
                break;
            }
        l->viewport_handles = {h, sheet};
    }
    return std::move(doc);
}

// The ids of the viewports at x 100 and 101, in that order.
std::vector<std::int16_t> sheet_ids(const CadDocument& doc) {
    std::vector<std::int16_t> out(2, -1);
    for (const SharedEntity& e : doc.entities)
        if (const Viewport* p = e->get_if<Viewport>(); p && (p->center.x == 100 || p->center.x == 101))
            out[p->center.x == 100 ? 0 : 1] = p->viewport_id;
    return out;
}

// The sheet's own viewport is 1 whatever the layout's last active viewport
// is (an R2000 layout has no viewport list), through DWG and both roads.
TEST_P(EntityKindsDxfDwg, ViewportIds) {
    const CadDocument doc = sheet_drawing(v(), false, true);
    const std::vector<std::int16_t> expected = {1, 2};
    EXPECT_EQ(sheet_ids(doc), expected);
    const Roads r = dxf_dwg_dxf(doc);
    EXPECT_EQ(sheet_ids(r.dxf), expected);
    EXPECT_EQ(sheet_ids(r.back), expected);
    const CadDocument dwg = via_strict_dwg(doc);
    EXPECT_EQ(sheet_ids(dwg), expected);
    EXPECT_EQ(sheet_ids(via_strict_dwg(via_dxf(dwg))), expected);
}

// The sheet's viewport listed after the view in its block: its 69 id puts
// it first in the layout's list, which a DWG reader numbers 1. An R2000
// layout keeps no list (its reader numbers the block's first viewport 1),
// so only later versions are asked.
TEST_P(EntityKindsDxfDwg, ViewportIdsOutOfBlockOrder) {
    if (v() <= DxfVersion::AC1015) GTEST_SKIP() << "an R2000 layout keeps no viewport list";
    const CadDocument doc = sheet_drawing(v(), true, false);
    const std::vector<std::int16_t> expected = {1, 2};
    const Roads r = dxf_dwg_dxf(doc);
    EXPECT_EQ(sheet_ids(r.dxf), expected);
    EXPECT_EQ(sheet_ids(r.back), expected);
}

// Two layouts of one paper space: the one of the lower handle decides which
// viewport the reader numbers 1, though the other lists the view first.
TEST_P(EntityKindsDxfDwg, ViewportIdsFollowTheFirstLayoutOfTheirBlock) {
    if (v() <= DxfVersion::AC1015) GTEST_SKIP() << "an R2000 layout keeps no viewport list";
    CadDocument doc = sheet_drawing(v(), false, false);
    const Layout* sheet_layout = nullptr;
    for (const auto& [h, o] : doc.objects)
        if (const Layout* l = o.get_if<Layout>(); l && l->name == "Sheet") sheet_layout = l;
    ASSERT_NE(sheet_layout, nullptr);
    Layout other = *sheet_layout;
    other.handle = doc.allocate_handle().value();
    other.name = "Sheet again";
    ASSERT_EQ(other.viewport_handles.size(), 2u);
    std::swap(other.viewport_handles[0], other.viewport_handles[1]);
    doc.objects.insert_or_assign(other.handle, ObjectType(other));
    EXPECT_EQ(sheet_ids(via_strict_dwg(doc)), (std::vector<std::int16_t>{1, 2}));
}

// Modeler data a surface holds as a curve in the ACIS form.
EmbeddedEntity acis_curve(std::uint32_t kind) {
    Solid3D s = Solid3D::make();
    s.acis_data.sat = AcisData::strip_sat_terminator(acis::testing::kSampleSolidSat);
    s.acis_kind = kind;
    return std::make_shared<const EntityType>(std::move(s));
}

EmbeddedEntity line_curve() {
    Line l = Line::make();
    l.start = {1, 2, 0};
    l.end = {4, 6, 0};
    return std::make_shared<const EntityType>(std::move(l));
}

CadDocument surface_drawing(DxfVersion v) {
    CadDocument doc;
    doc.version = v;
    Surface extruded = Surface::make(SurfaceKind::Extruded);
    ExtrudedSurfaceData e;
    e.profile = acis_curve(5);
    e.sweep_vector = {0, 0, 3};
    extruded.surface_data = e;
    doc.add_entity(std::move(extruded));
    Surface swept = Surface::make(SurfaceKind::Swept);
    SweptSurfaceData w;
    w.leading_value = 9;
    w.profile = acis_curve(16);
    w.path_profile = line_curve();
    swept.surface_data = w;
    doc.add_entity(std::move(swept));
    Surface lofted = Surface::make(SurfaceKind::Lofted);
    LoftedSurfaceData l;
    l.cross_sections = {acis_curve(15), line_curve()};
    lofted.surface_data = l;
    doc.add_entity(std::move(lofted));
    Surface plane = Surface::make(SurfaceKind::Plane);
    plane.plane_value = 4;
    doc.add_entity(std::move(plane));
    return doc;
}

template <typename D>
const D* surface_data(const CadDocument& doc, SurfaceKind kind) {
    for (const SharedEntity& e : doc.entities)
        if (const Surface* s = e->get_if<Surface>(); s && s->kind == kind) return std::get_if<D>(&s->surface_data);
    return nullptr;
}

// The number a curve in the ACIS form goes under, 0 for a DWG body.
std::uint32_t acis_kind_of(const EmbeddedEntity& e) {
    const Solid3D* s = e ? e->get_if<Solid3D>() : nullptr;
    if (!s) return 0;
    EXPECT_FALSE(s->acis_data.empty());
    return s->acis_kind;
}

// The numbers go as read through DXF; a DWG record holds modeler data
// under 15 or 16 only, so 5 comes back from it as 15.
void expect_curve_forms(const CadDocument& doc, const std::string& road, std::uint32_t five) {
    SCOPED_TRACE(road);
    const auto* e = surface_data<ExtrudedSurfaceData>(doc, SurfaceKind::Extruded);
    const auto* w = surface_data<SweptSurfaceData>(doc, SurfaceKind::Swept);
    const auto* l = surface_data<LoftedSurfaceData>(doc, SurfaceKind::Lofted);
    ASSERT_TRUE(e && w && l);
    EXPECT_EQ(acis_kind_of(e->profile), five);
    EXPECT_EQ(e->sweep_vector, (Vector3{0, 0, 3}));
    EXPECT_EQ(acis_kind_of(w->profile), 16u);
    ASSERT_TRUE(w->path_profile && w->path_profile->get_if<Line>());
    EXPECT_EQ(w->path_profile->get_if<Line>()->end, (Vector3{4, 6, 0}));
    ASSERT_EQ(l->cross_sections.size(), 2u);
    EXPECT_EQ(acis_kind_of(l->cross_sections[0]), 15u);
    EXPECT_TRUE(l->cross_sections[1] && l->cross_sections[1]->get_if<Line>());
}

// Surface curves keep the form they came in: modeler data in the ACIS form
// with its number (90 5 / 70 1 / SAT), DWG bodies as bodies, on both
// roads; the DXF record keeps a swept surface's leading value and a plane
// surface's 90.
TEST_P(EntityKindsDxfDwg, SurfaceCurvesKeepTheirForm) {
    if (v() < DxfVersion::AC1018) GTEST_SKIP() << "surfaces come with R2004 and later";
    const CadDocument doc = surface_drawing(v());
    const Roads r = dxf_dwg_dxf(doc);
    expect_curve_forms(r.dxf, "DXF", 5);
    expect_curve_forms(r.back, "DXF -> DWG -> DXF", 15);
    const auto* e = surface_data<ExtrudedSurfaceData>(r.back, SurfaceKind::Extruded);
    ASSERT_TRUE(e && e->profile);
    EXPECT_EQ(e->profile->get_if<Solid3D>()->acis_data.sat, AcisData::strip_sat_terminator(acis::testing::kSampleSolidSat));
    const CadDocument dwg = via_strict_dwg(doc);
    expect_curve_forms(dwg, "DWG", 15);
    expect_curve_forms(via_strict_dwg(via_dxf(dwg)), "DWG -> DXF -> DWG", 15);

    const auto* w = surface_data<SweptSurfaceData>(r.dxf, SurfaceKind::Swept);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->leading_value, std::optional<std::int32_t>(9));
    const Surface* plane = nullptr;
    for (const SharedEntity& s : r.dxf.entities)
        if (const Surface* p = s->get_if<Surface>(); p && p->kind == SurfaceKind::Plane) plane = p;
    ASSERT_TRUE(plane);
    EXPECT_EQ(plane->plane_value, std::optional<std::int32_t>(4));
}

// The DXF groups of an extruded surface whose profile is modeler data read
// as the ACIS form, and are written back as such.
TEST(EntityKindsDxfDwgText, ExtrudedProfileInTheAcisForm) {
    CadDocument doc = surface_drawing(DxfVersion::AC1024);
    const CadDocument read = via_dxf(doc);
    const auto* e = surface_data<ExtrudedSurfaceData>(read, SurfaceKind::Extruded);
    ASSERT_TRUE(e && e->profile);
    EXPECT_EQ(acis_kind_of(e->profile), 5u);
    auto text = dxf::writer::DxfWriter{read}.write_to_vec();
    ASSERT_TRUE(text);
    const std::string out(reinterpret_cast<const char*>(text->data()), text->size());
    const std::size_t at = out.find("AcDbExtrudedSurface");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(out.find("\r\n 90\r\n     5\r\n 70\r\n     1\r\n  1\r\n", at), std::string::npos)
        << out.substr(at, 200);
}

// What a DWG block holds beside the model comes back from a DWG write:
// the wireframe flags and isoline count, a nested block, handle entries
// after binary data (R2007 on), the revision record (AC1027 on) and, before
// AC1027, a surface's silhouettes and wireframe point.
TEST_P(EntityKindsDxfDwg, AcisBlockFieldsThroughDwg) {
    if (v() < DxfVersion::AC1018) GTEST_SKIP() << "surfaces come with R2004 and later";
    AcisData data;
    data.sat = AcisData::strip_sat_terminator(acis::testing::kSampleSolidSat);
    data.wireframe = true;
    data.isolines_flag = true;
    data.isoline_count = 6;
    AcisData nested;
    nested.sat = data.sat;
    data.nested = Box<AcisData>(nested);
    if (v() >= DxfVersion::AC1021) data.handle_entries = {{3, 4, std::nullopt}, {5, 6, std::nullopt}};
    if (v() >= DxfVersion::AC1027) data.revision = {true, 7, 8, 9, {1, 2, 3, 4, 5, 6, 7, 8}, 10};
    Silhouette sil;
    sil.viewport_id = 2;
    sil.viewport_direction = {0, 0, 1};
    sil.viewport_up = {0, 1, 0};
    const std::vector<Silhouette> silhouettes = {sil};
    const Vector3 point{1, 2, 3};

    CadDocument doc;
    doc.version = v();
    Solid3D solid = Solid3D::make();
    solid.acis_data = data;
    doc.add_entity(std::move(solid));
    Surface surface = Surface::make(SurfaceKind::Generic);
    surface.acis_data = data;
    if (v() < DxfVersion::AC1027) {
        surface.silhouettes = silhouettes;
        surface.wireframe_point = point;
    }
    doc.add_entity(std::move(surface));

    const CadDocument once = via_strict_dwg(doc);
    const CadDocument twice = via_strict_dwg(once);
    for (const CadDocument* d : {&once, &twice}) {
        const Solid3D* s = first<Solid3D>(*d);
        const Surface* f = first<Surface>(*d);
        ASSERT_TRUE(s && f);
        for (const AcisData* got : {&s->acis_data, &f->acis_data}) {
            EXPECT_TRUE(got->wireframe);
            EXPECT_TRUE(got->isolines_flag);
            EXPECT_EQ(got->isoline_count, 6u);
            EXPECT_EQ(got->handle_entries, data.handle_entries);
            EXPECT_EQ(got->revision, data.revision);
            EXPECT_TRUE(got->nested);
            EXPECT_FALSE(got->empty());
        }
        if (v() < DxfVersion::AC1027) {
            EXPECT_EQ(f->silhouettes, silhouettes);
            EXPECT_EQ(f->wireframe_point, point);
        }
    }
}

// A cell's overrides as the DXF groups carry them.
struct CellOverrides {
    std::uint32_t flags = 0;
    std::string text_style;
    double text_height = 0;
    std::int16_t alignment = 0;
    Color text_color, fill_color;
    bool fill = false;
    LineWeight top_weight;
    friend bool operator==(const CellOverrides&, const CellOverrides&) = default;
};
std::vector<std::optional<CellOverrides>> cell_overrides(const CadDocument& doc) {
    std::vector<std::optional<CellOverrides>> out;
    const TableEntity* t = first<TableEntity>(doc);
    if (!t) return out;
    for (const TableCell& c : t->rows.at(0).cells) {
        if (!c.style) {
            out.emplace_back();
            continue;
        }
        const CellStyle& s = *c.style;
        out.push_back(CellOverrides{s.legacy_override_flags, s.text_style_name, s.text_height, s.alignment, s.content_color,
                                    s.background_color, s.background_fill, s.borders[0].line_weight});
    }
    return out;
}

// Cell overrides come back whole through DXF -> DWG -> DXF, twice: one cell
// naming text style, height, alignment, both colours and the fill (7, 140,
// 170, 64, 63, 283), one naming only the top border's line weight (279);
// the cell's rotation (145) as well.
TEST_P(EntityKindsDxfDwg, TableCellOverrides) {
    CadDocument doc;
    doc.version = v();
    TableEntity t = TableEntity::make({0, 0, 0}, 1, 2);
    for (TableCell& c : t.rows[0].cells) {
        CellContent text;
        text.value.text = "a";
        c.contents = {text};
    }
    CellStyle all;
    all.legacy = true;
    all.legacy_override_flags = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20;
    all.text_style_name = "Standard";
    all.text_height = 0.3;
    all.alignment = 5;
    all.content_color = Color::index(1);
    all.background_color = Color::index(2);
    all.background_fill = true;
    t.rows[0].cells[0].style = all;
    t.rows[0].cells[0].rotation = 0.5;
    CellStyle weight;
    weight.legacy = true;
    weight.legacy_override_flags = 0x400;
    weight.borders[0].line_weight = LineWeight::from_dxf(30);
    t.rows[0].cells[1].style = weight;
    doc.add_entity(std::move(t));

    const Roads r = dxf_dwg_dxf(doc);
    const auto read = cell_overrides(r.dxf);
    ASSERT_EQ(read.size(), 2u);
    ASSERT_TRUE(read[0] && read[1]);
    EXPECT_EQ(read[0]->flags, 0x3Fu);
    EXPECT_EQ(read[0]->text_height, 0.3);
    EXPECT_EQ(read[1]->flags, 0x400u);
    EXPECT_EQ(read[1]->top_weight, LineWeight::from_dxf(30));
    EXPECT_EQ(cell_overrides(r.back), read);
    const CadDocument again = dxf_dwg_dxf(r.back).back;
    EXPECT_EQ(cell_overrides(again), read);
    for (const CadDocument* d : {&r.dxf, &r.back, &again}) {
        const TableEntity* table = first<TableEntity>(*d);
        ASSERT_TRUE(table);
        EXPECT_EQ(table->rows.at(0).cells.at(0).rotation, 0.5);
    }
}

// Table-wide overrides (93 and the values it flags) come back whole through
// DXF -> DWG -> DXF, twice: both margins (40, 41), the title row's
// alignment (170), the header row's text style and height (7, 140) and the
// data row's text and fill colours (64, 63).
// Run on every version of the later table layout as well as the older one.
using TableWideOverridesDxfDwg = EntityKindsDxfDwg;
TEST_P(TableWideOverridesDxfDwg, ComeBackWhole) {
    CadDocument doc;
    doc.version = v();
    TableEntity t = TableEntity::make({0, 0, 0}, 3, 2);
    LegacyTableStyleOverride o;
    o.flags = 0x8 | 0x10 | 0x4000 | 0x40000 | 0x200000 | 0x80 | 0x2000;
    o.horizontal_margin = 0.1;
    o.vertical_margin = 0.2;
    o.alignments = {5};
    o.text_style_names = {"Standard"};
    o.text_heights = {0.4};
    o.text_colors = {Color::index(3)};
    o.fill_colors = {Color::index(4)};
    t.legacy_override = o;
    doc.add_entity(std::move(t));

    const auto wide = [](const CadDocument& d) {
        const TableEntity* table = first<TableEntity>(d);
        EXPECT_TRUE(table && table->legacy_override);
        LegacyTableStyleOverride got = table && table->legacy_override ? *table->legacy_override
                                                                        : LegacyTableStyleOverride{};
        got.handles.clear();  // a DXF read names the text style
        return got;
    };
    const Roads r = dxf_dwg_dxf(doc);
    EXPECT_EQ(wide(r.dxf), o);
    EXPECT_EQ(wide(r.back), o);
    EXPECT_EQ(wide(dxf_dwg_dxf(r.back).back), o);
}

INSTANTIATE_TEST_SUITE_P(Versions, TableWideOverridesDxfDwg,
                         ::testing::Values(DxfVersion::AC1018, DxfVersion::AC1024, DxfVersion::AC1027,
                                           DxfVersion::AC1032),
                         [](const ::testing::TestParamInfo<DxfVersion>& i) {
                             return std::string(dxf_version_name(i.param));
                         });

INSTANTIATE_TEST_SUITE_P(Versions, EntityKindsDxfDwg,
                         ::testing::Values(DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1021,
                                           DxfVersion::AC1024, DxfVersion::AC1032),
                         [](const ::testing::TestParamInfo<DxfVersion>& i) {
                             return std::string(dxf_version_name(i.param));
                         });

}  // namespace
}  // namespace plotwerk::io::dwg
