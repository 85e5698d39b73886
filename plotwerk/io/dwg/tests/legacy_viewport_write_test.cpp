// A viewport written for R13/R14 (AC1012, AC1014) carries its view settings
// in its "ACAD" extended data, made afresh from the viewport: one that came
// from a later file keeps its view when written as AC1014.

#include <gtest/gtest.h>

#include <cmath>

#include "plotwerk/io/dwg/dwg_reader.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

// Compares each component on its own within 1e-12, so rounding in the last bits passes while a
// swapped or lost coordinate still fails.
void expect_near(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST(LegacyViewportWrite, Ac1015ViewportWrittenAsAc1014KeepsItsView) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1014);
    CadDocument& doc = f.doc;
    // The fixture's drawing is set to AC1014, and this marks its source as AC1015, so the write
    // crosses versions.
    doc.source_version = static_cast<std::uint8_t>(DxfVersion::AC1015);
    Viewport v = Viewport::make();
    v.common.owner_handle = doc.header.paper_space_block_record;
    v.viewport_id = 2;
    v.center = {150, 100, 0};
    v.height = 80;
    v.view_target = {1, 2, 3};
    // Already of unit length (0.36 + 0.64 = 1), so the comparison below holds whether or not the
    // vector is normalized on the way.
    v.view_direction = {0, 0.6, 0.8};
    v.twist_angle = 0.5;
    v.view_height = 40;
    v.view_center = {5, 6, 0};
    v.lens_length = 35;
    v.snap_angle = 0.25;
    v.snap_base_point = {1, 1.5, 0};
    v.snap_spacing = {2, 3, 0};
    v.grid_spacing = {4, 5, 0};
    v.circle_zoom_percent = 500;
    v.status_flags.snap_mode = v.status_flags.grid_mode = true;
    v.ucs_icon_visible = false;
    v.ucs_at_origin = true;
    v.frozen_layers = {f.walls};
    // A group left from an earlier write is replaced, not kept.
    ExtendedDataRecord stale("ACAD");
    // This group holds just the integer 16 between its braces and none of the view values, so the
    // values checked below cannot come from it.
    stale.values = {XDataValue::string("MVIEW"), XDataValue::control_string("{"), XDataValue::integer16(16),
                    XDataValue::control_string("}")};
    v.common.extended_data_mut().add_record(stale);
    // The handle finds the same viewport again in the drawing read back, so it must survive the
    // round trip.
    const Handle h = doc.add_entity(v).value();

    auto bytes = dwg_writer::write_to_vec(doc);
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    auto back = dwg_reader::DwgReader::from_bytes(*bytes, {}).read();
    ASSERT_TRUE(back) << back.error().to_string();
    // The file must carry the target version; written as the source version AC1015, it would not
    // exercise the AC1014 form.
    ASSERT_EQ(back->version, DxfVersion::AC1014);
    const EntityType* e = back->get_entity(h);
    ASSERT_NE(e, nullptr);
    const Viewport& r = *e->get_if<Viewport>();
    expect_near(r.view_target, v.view_target);
    expect_near(r.view_direction, v.view_direction);
    EXPECT_NEAR(r.twist_angle, 0.5, 1e-12);
    EXPECT_EQ(r.view_height, 40);
    // Not assigned above: it follows from the two heights, 80 / 40 = 2.
    EXPECT_EQ(r.custom_scale, 2);
    expect_near(r.view_center, v.view_center);
    EXPECT_EQ(r.lens_length, 35);
    EXPECT_NEAR(r.snap_angle, 0.25, 1e-12);
    expect_near(r.snap_base_point, v.snap_base_point);
    expect_near(r.snap_spacing, v.snap_spacing);
    expect_near(r.grid_spacing, v.grid_spacing);
    EXPECT_EQ(r.circle_zoom_percent, 500);
    EXPECT_TRUE(r.status_flags.snap_mode && r.status_flags.grid_mode);
    EXPECT_FALSE(r.ucs_icon_visible);
    EXPECT_TRUE(r.ucs_at_origin);
    // Compares the whole list, so a lost, added or doubled layer handle fails.
    EXPECT_EQ(r.frozen_layers, std::vector<Handle>{f.walls});
}

}  // namespace
}  // namespace plotwerk::io::dwg
