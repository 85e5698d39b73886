// 3DSOLID, REGION and surface records written by the DWG writer and read
// back: SAT text in the record before R2004, SAB bytes from R2004 on, and
// the same model after a second write and read; the surfaces with their
// geometry data and embedded profiles and paths.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "plotwerk/entities/acis/tests/sample_solid.hpp"
#include "plotwerk/entities/acis_codec.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

constexpr const char* kCube = acis::testing::kSampleSolidSat;

class AcisEncoders : public ::testing::TestWithParam<DxfVersion> {};

// The model the payload holds, as SAT text of its own version.
std::string model_of(const AcisData& d) {
    if (d.is_binary) {
        auto r = acis::SabReader::read_with_consumed(d.sab);
        return r ? acis::SatWriter::write(r->document) : std::string();
    }
    auto r = acis::SatParser::parse(d.sat);
    return r ? acis::SatWriter::write(*r) : std::string();
}

TEST_P(AcisEncoders, SolidAndRegionKeepTheirModel) {
    const DxfVersion v = GetParam();
    Solid3D solid = Solid3D::make();
    solid.acis_data.sat = AcisData::strip_sat_terminator(kCube);
    solid.reference_point = {1, 2, 3};
    auto read = testing::round_trip(v, solid);
    ASSERT_TRUE(read.first);
    ASSERT_TRUE(read.second);
    const bool sab = v >= DxfVersion::AC1018;
    EXPECT_EQ(read.first->acis_data.is_binary, sab);
    if (sab) {
        EXPECT_EQ(model_of(read.first->acis_data), kCube);
    } else {
        // Files before R2004 hold the model as version 4 SAT.
        auto doc = acis::SatParser::parse(read.first->acis_data.sat);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->header.version_major, 4u);
        EXPECT_EQ(doc->records.size(), 5u);
        EXPECT_EQ(doc->records[3].name, "face");
    }
    EXPECT_EQ(model_of(read.second->acis_data), model_of(read.first->acis_data));
    EXPECT_EQ(read.first->reference_point, (Vector3{1, 2, 3}));

    Region empty = Region::make();
    auto region = testing::round_trip(v, empty);
    ASSERT_TRUE(region.first);
    EXPECT_TRUE(region.first->acis_data.empty());
}

INSTANTIATE_TEST_SUITE_P(Versions, AcisEncoders,
                         ::testing::Values(DxfVersion::AC1014, DxfVersion::AC1015, DxfVersion::AC1018,
                                           DxfVersion::AC1021, DxfVersion::AC1024),
                         testing::version_name);

EmbeddedEntity embedded(EntityType e) { return std::make_shared<const EntityType>(std::move(e)); }

Line embedded_line(Vector3 a, Vector3 b) {
    Line l = Line::make();
    l.start = a;
    l.end = b;
    return l;
}

Circle embedded_circle(Vector3 c, double r) {
    Circle ci = Circle::make();
    ci.center = c;
    ci.radius = r;
    return ci;
}

// One surface of each kind with its geometry data away from the defaults.
std::vector<Surface> sample_surfaces() {
    const Matrix16 moved{1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    SweepOptions sweep;
    sweep.draft_angle = 0.1;
    sweep.twist_angle = 0.25;
    sweep.scale_factor = 2;
    sweep.solid = true;
    sweep.sweep_alignment = 2;
    sweep.alignment_option = 1;
    sweep.bank = true;
    sweep.reference_vector = {0, 1, 0};
    sweep.path_transform = moved;
    std::vector<Surface> out;
    // Adds a surface of one kind holding the data given.
    auto add = [&out](SurfaceKind kind, auto data) {
        out.emplace_back(Surface::make(kind)).surface_data = std::move(data);
    };

    Surface plane = Surface::make(SurfaceKind::Plane);
    plane.acis_data.sat = AcisData::strip_sat_terminator(kCube);
    plane.u_isolines = 6;
    plane.v_isolines = 7;
    out.push_back(plane);
    out.push_back(Surface::make(SurfaceKind::Generic));

    ExtrudedSurfaceData e;
    e.profile = embedded(embedded_line({0, 0, 0}, {4, 0, 0}));
    e.sweep_vector = {0, 0, 3};
    e.extrusion_transform = moved;
    e.sweep = sweep;
    add(SurfaceKind::Extruded, e);

    LoftedSurfaceData l;
    l.loft_transform = moved;
    l.cross_sections = {embedded(embedded_circle({0, 0, 0}, 1)), embedded(embedded_circle({0, 0, 5}, 2))};
    l.options.start_draft_angle = 0.5;
    l.options.no_twist = true;
    l.options.ruled_surface = true;
    l.options.normal_option = 3;
    add(SurfaceKind::Lofted, l);

    RevolvedSurfaceData r;
    Arc arc = Arc::make();
    arc.center = {3, 0, 0};
    arc.radius = 1;
    arc.end_angle = 3;
    r.profile = embedded(arc);
    r.axis_vector = {0, 0, 1};
    r.revolve_angle = 6;
    r.start_angle = 0.5;
    r.twist_angle = 0.2;
    r.close_to_axis = true;
    r.revolve_transform = moved;
    add(SurfaceKind::Revolved, r);

    SweptSurfaceData w;
    w.profile = embedded(embedded_circle({0, 0, 0}, 0.5));
    w.path_profile = embedded(embedded_line({0, 0, 0}, {0, 0, 9}));
    w.sweep = sweep;
    w.sweep_entity_transform = moved;
    add(SurfaceKind::Swept, w);

    NurbsSurfaceData n;
    n.value170 = 3;
    n.flag290 = true;
    n.v10 = {1, 2, 3};
    n.v13 = {4, 5, 6};
    add(SurfaceKind::Nurbs, n);
    return out;
}

class SurfaceEncoders : public ::testing::TestWithParam<DxfVersion> {};

TEST_P(SurfaceEncoders, EveryKindReadsBack) {
    const DxfVersion v = GetParam();
    for (Surface s : sample_surfaces()) {
        SCOPED_TRACE(std::string(surface_kind_dxf_name(s.kind)));
        auto read = testing::round_trip(v, s);
        ASSERT_TRUE(read.first);
        ASSERT_TRUE(read.second);
        // From AC1027 the model goes to the data store, which this reading
        // leaves aside; the NURBS values start with AC1027.
        if (v < DxfVersion::AC1018) {
            // Files before R2004 hold version 4 SAT.
            EXPECT_EQ(model_of(read.first->acis_data).empty(), s.acis_data.empty());
            EXPECT_EQ(model_of(read.second->acis_data), model_of(read.first->acis_data));
        } else if (v < DxfVersion::AC1027) {
            EXPECT_EQ(model_of(read.first->acis_data), model_of(s.acis_data));
        } else if (s.kind == SurfaceKind::Nurbs) {
            EXPECT_EQ(read.first->surface_data, s.surface_data);
        }
        if (v < DxfVersion::AC1027 && s.kind == SurfaceKind::Nurbs) s.surface_data = NurbsSurfaceData{};
        Surface first = *read.first, second = *read.second;
        s.acis_data = first.acis_data = second.acis_data = AcisData{};
        EXPECT_EQ(first, s);
        EXPECT_EQ(second, first);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, SurfaceEncoders, testing::kWrittenVersions, testing::version_name);

TEST(AcisEncoders, DatesAndDataStore) {
    struct Case {
        double julian;
        const char* text;
    } cases[] = {{2440588.0, "Thu Jan  1 00:00:00 1970"},
                 {2460311.75, "Mon Jan  1 18:00:00 2024"},
                 {2460370.5, "Thu Feb 29 12:00:00 2024"}};
    for (const Case& c : cases) EXPECT_EQ(acis_date_text(c.julian), c.text) << c.julian;

    auto undated = acis::SatParser::parse("700 0 1 0\nbody $-1 -1 $-1 $-1 $-1 $-1 #");
    ASSERT_TRUE(undated);
    auto back = acis::SabReader::read_with_consumed(sab_from_sat(*undated, 2440588.0));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->document.header.date, "Thu Jan  1 00:00:00 1970");

    // From AC1027 the model goes to the data store: nothing is left out.
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    Solid3D solid = Solid3D::make();
    solid.acis_data.sat = AcisData::strip_sat_terminator(kCube);
    (void)f.doc.add_entity(solid).value();
    std::vector<std::string> lines;
    for (const dwg_writer::LeftOutKind& k : dwg_writer::left_out_kinds(f.doc))
        lines.push_back(dwg_writer::left_out_kind_line(k));
    EXPECT_EQ(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.find("3DSOLID") != std::string::npos; }),
              lines.end());
    EXPECT_TRUE(dwg_writer::write_to_vec(f.doc).has_value());
    // SAT text that does not parse gives no SAB: the front ends say so.
    Solid3D broken = Solid3D::make();
    broken.acis_data.sat = "not ACIS";
    const Handle broken_handle = f.doc.add_entity(broken).value();
    lines.clear();
    for (const dwg_writer::LeftOutKind& k : dwg_writer::left_out_kinds(f.doc))
        lines.push_back(dwg_writer::left_out_kind_line(k));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "left out 1 3DSOLID entity: ACIS data left out: its SAT text does not convert to SAB"),
              lines.end());
    // Only the solid whose model went to the data store points there: the
    // broken one reads back without a model, not as a missing SAB.
    const CadDocument read = testing::read_drawing(dwg_writer::write_to_vec(f.doc).value());
    const EntityType* entity = read.get_entity(broken_handle);
    const Solid3D* back_solid = entity ? entity->get_if<Solid3D>() : nullptr;
    ASSERT_TRUE(back_solid);
    EXPECT_FALSE(back_solid->acis_data.is_binary);
    EXPECT_TRUE(back_solid->acis_data.sab.empty() && back_solid->acis_data.sat.empty());
}

}  // namespace
}  // namespace plotwerk::io::dwg
