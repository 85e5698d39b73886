/*
 * Checks bounding boxes and edits of extended entities, whose shape is held in a geometry value
 * chosen by type, and of view borders. The helpers wrap a geometry with a variant and a raw record
 * into an EntityType and read the geometry back after an edit. Box cases run from one table, while
 * the transform cases chain edits on an entity, so later expected numbers build on earlier steps.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "plotwerk/entities/entity.hpp"

namespace plotwerk {
namespace {

using V = ExtendedEntityData::Variant;

void expect_near(Vector3 a, Vector3 b, const char* what = "", double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Variant and geometry are set independently and need not agree, which the camera case below
// relies on. The raw record starts non-null so that a test can see an edit drop it.
template <typename G>
EntityType extended(V variant, G geometry) {
    ExtendedEntity e;
    e.data.variant = variant;
    e.data.geometry = std::move(geometry);
    e.common.raw_record = std::make_shared<const std::vector<std::byte>>(2);
    return e;
}

// Both lookups are dereferenced unchecked, so G must be the type the entity was built with. The
// reference points into the entity; the tests fetch it afresh after a further edit.
template <typename G>
const G& geometry(const EntityType& e) {
    return *e.get_if<ExtendedEntity>()->data.geometry_if<G>();
}

TEST(ExtendedEntityGeometry, Boxes) {
    SectionObjectGeometry section;
    section.vertices = {{0, 0, 0}, {4, 1, 0}};
    // Only the back line reaches x = -1, y = 2 and z = 3, and only the other list reaches x = 4,
    // so the expected box needs both.
    section.back_line_vertices = {{-1, 2, 3}};
    PointCloudGeometry cloud;
    cloud.extents_min = {1, 2, 3};
    cloud.extents_max = {4, 5, 6};
    PointCloudExGeometry cloud_ex;
    // The extents are in the cloud's own axes: 2 along x_axis becomes y 0 to 2, and 1 along y_axis
    // becomes x 10 down to 9, hence (9, 0, 0) to (10, 2, 1).
    cloud_ex.location = {10, 0, 0};
    cloud_ex.x_axis = {0, 1, 0};  // a quarter turn about Z
    cloud_ex.y_axis = {-1, 0, 0};
    cloud_ex.extents_max = {2, 1, 1};
    RemoteTextGeometry rtext;
    rtext.insertion_point = {3, 4, 5};
    ExtendedEntity arch;
    arch.data.variant = V::Named;
    arch.data.class_name = "AEC_WALL";
    arch.data.arch_point_lists = {{{0, 0, 0}, {2, 0, 0}}, {{2, 3, 1}}};

    struct Case {
        const char* what;
        EntityType entity;
        BoundingBox3D box;
    };
    const Case cases[] = {
        {"section", extended(V::SectionObject, section), {{-1, 0, 0}, {4, 2, 3}}},
        {"empty section", extended(V::SectionObject, SectionObjectGeometry{}), {}},
        {"rtext", extended(V::RemoteText, rtext), {{3, 4, 5}, {3, 4, 5}}},
        {"point cloud", extended(V::PointCloud, cloud), {{1, 2, 3}, {4, 5, 6}}},
        {"point cloud ex", extended(V::PointCloudEx, cloud_ex), {{9, 0, 0}, {10, 2, 1}}},
        {"architecture", arch, {{0, 0, 0}, {2, 3, 1}}},
        {"camera", extended(V::Camera, rtext), {}},  // geometry of another class counts as none
    };
    for (const Case& c : cases) {
        const BoundingBox3D b = c.entity.bounding_box();
        expect_near(b.min, c.box.min, c.what);
        expect_near(b.max, c.box.max, c.what);
    }
}

TEST(ExtendedEntityGeometry, Transforms) {
    // Takes (x, y) to (-y, x), which gives the expected values after each use below.
    const Transform quarter = Transform::from_rotation_with_origin({0, 0, 1}, kHalfPi, {0, 0, 0});

    SectionObjectGeometry section;
    section.vertices = {{1, 0, 0}};
    section.back_line_vertices = {{0, 2, 0}};
    section.vertical_direction = {1, 0, 0};
    EntityType s = extended(V::SectionObject, section);
    s.apply_transform(quarter);
    expect_near(geometry<SectionObjectGeometry>(s).vertices[0], {0, 1, 0});
    expect_near(geometry<SectionObjectGeometry>(s).back_line_vertices[0], {-2, 0, 0});
    expect_near(geometry<SectionObjectGeometry>(s).vertical_direction, {0, 1, 0});
    // A transform that changes the geometry drops the raw record; the camera at the end of this
    // test keeps its own.
    EXPECT_FALSE(s.common().raw_record);

    // An arc-aligned text mirrored in the YZ plane: the angles follow the
    // mirror and swap, so the same arc is spanned.
    ArcAlignedTextGeometry arc;
    arc.center = {1, 0, 0};
    arc.start_angle = 0;
    arc.end_angle = kHalfPi;
    arc.radius = 2;
    arc.text_height = 0.5;
    EntityType a = extended(V::ArcAlignedText, arc);
    // The mirror takes an angle t to pi - t: 0 becomes pi and pi/2 stays. Swapped, the arc runs
    // from pi/2 to pi. Sine and cosine are compared because angles a whole turn apart are equally
    // right.
    a.mirror_x();
    const auto& ga = geometry<ArcAlignedTextGeometry>(a);
    expect_near(ga.center, {-1, 0, 0});
    EXPECT_NEAR(std::cos(ga.start_angle), 0, 1e-12);
    EXPECT_NEAR(std::sin(ga.start_angle), 1, 1e-12);
    EXPECT_NEAR(std::cos(ga.end_angle), -1, 1e-12);
    a.apply_scaling(3);
    EXPECT_NEAR(geometry<ArcAlignedTextGeometry>(a).radius, 6, 1e-12);
    EXPECT_NEAR(geometry<ArcAlignedTextGeometry>(a).text_height, 1.5, 1e-12);

    // Remote text: its height scales along its own direction.
    RemoteTextGeometry rtext;
    rtext.insertion_point = {1, 1, 0};
    rtext.rotation = kHalfPi;
    rtext.height = 1;
    EntityType r = extended(V::RemoteText, rtext);
    // The rotated text runs along y, so its height takes the y factor 3 and not the x factor 2.
    r.apply_scaling_xyz({2, 3, 1});
    expect_near(geometry<RemoteTextGeometry>(r).insertion_point, {2, 3, 0});
    EXPECT_NEAR(geometry<RemoteTextGeometry>(r).height, 3, 1e-12);
    EXPECT_NEAR(geometry<RemoteTextGeometry>(r).rotation, kHalfPi, 1e-12);

    GeoPositionMarkerGeometry marker;
    marker.position = {1, 0, 0};
    marker.radius = 1;
    marker.landing_gap = 0.5;
    MText text = MText::make();
    text.insertion_point = {1, 0, 0};
    marker.mtext = text;
    EntityType m = extended(V::PositionMarker, marker);
    m.apply_transform(quarter);
    m.apply_scaling(2);
    const auto& gm = geometry<GeoPositionMarkerGeometry>(m);
    expect_near(gm.position, {0, 2, 0});
    EXPECT_NEAR(gm.radius, 2, 1e-12);
    EXPECT_NEAR(gm.landing_gap, 1, 1e-12);
    expect_near((*gm.mtext)->insertion_point, {0, 2, 0});
    EXPECT_NEAR((*gm.mtext)->rotation, kHalfPi, 1e-12);
    // A move leaves the embedded text where it is.
    m.translate({1, 1, 1});
    expect_near(geometry<GeoPositionMarkerGeometry>(m).position, {1, 3, 1});
    expect_near((*geometry<GeoPositionMarkerGeometry>(m).mtext)->insertion_point, {0, 2, 0});

    EntityType model = extended(V::CoordinationModel, CoordinationModelGeometry{});
    model.translate({5, 5, 5});  // nothing to move by an offset alone
    model.apply_transform(Transform::translation({1, 2, 3}));
    // The matrix holds the later transform alone; had the earlier offset counted, the shift would
    // be (6, 7, 8).
    EXPECT_EQ(geometry<CoordinationModelGeometry>(model).placement, Transform::translation({1, 2, 3}).matrix());

    PointCloudGeometry cloud;
    cloud.origin = {1, 0, 0};
    cloud.extents_min = {0, 0, 0};
    cloud.extents_max = {2, 1, 1};
    EntityType c = extended(V::PointCloud, cloud);
    // The extents are rebuilt as an axis-aligned box around the turned one: y 0 to 2 and x -1 to
    // 0. Turning just the two corners would leave min.x at 0, above max.x at -1.
    c.apply_transform(quarter);
    const auto& gc = geometry<PointCloudGeometry>(c);
    expect_near(gc.origin, {0, 1, 0});
    expect_near(gc.extents_min, {-1, 0, 0});
    expect_near(gc.extents_max, {0, 2, 1});
    expect_near(gc.x_axis, {0, 1, 0});
    c.translate({1, 1, 0});
    expect_near(geometry<PointCloudGeometry>(c).extents_min, {0, 1, 0});
    expect_near(geometry<PointCloudGeometry>(c).second_point, {1, 1, 0});

    PointCloudExGeometry cloud_ex;
    cloud_ex.location = {1, 0, 0};
    EntityType x = extended(V::PointCloudEx, cloud_ex);
    x.apply_transform(quarter);
    expect_near(geometry<PointCloudExGeometry>(x).location, {0, 1, 0});
    expect_near(geometry<PointCloudExGeometry>(x).y_axis, {-1, 0, 0});

    // Variants without structured geometry stay untouched, raw record too.
    EntityType camera = extended(V::Camera, std::monostate{});
    camera.apply_scaling(2);
    EXPECT_TRUE(camera.common().raw_record);
}

TEST(ViewBorderGeometry, TransformAndTranslate) {
    ViewBorder v = ViewBorder::make();
    v.first_corner = {4, 3};
    v.second_corner = {0, 1};
    v.values[ViewBorder::kPointX] = 2;
    v.values[ViewBorder::kPointY] = 0;
    v.values[ViewBorder::kRotation] = 0.25;
    EntityType e = v;
    // The corners turn to (-3, 4) and (-1, 0) and are then sorted, so first_corner gets the
    // smaller x and y, (-3, 0), and second_corner the larger, (-1, 4).
    e.rotate({0, 0, 0}, kHalfPi);
    const ViewBorder* r = e.get_if<ViewBorder>();
    EXPECT_NEAR(r->first_corner.x, -3, 1e-12);
    EXPECT_NEAR(r->first_corner.y, 0, 1e-12);
    EXPECT_NEAR(r->second_corner.x, -1, 1e-12);
    EXPECT_NEAR(r->second_corner.y, 4, 1e-12);
    EXPECT_NEAR(r->values[ViewBorder::kPointX], 0, 1e-12);
    EXPECT_NEAR(r->values[ViewBorder::kPointY], 2, 1e-12);
    EXPECT_NEAR(r->values[ViewBorder::kRotation], 0.25 + kHalfPi, 1e-12);
    EXPECT_EQ(r->values[ViewBorder::kScale], 1);
    // The scale value stays 1 while the corners do grow: second_corner.y goes from 4 to 8, and the
    // move below makes it 9.
    e.apply_scaling(2);
    EXPECT_EQ(e.get_if<ViewBorder>()->values[ViewBorder::kScale], 1);
    e.translate({1, 1, 0});
    EXPECT_NEAR(e.get_if<ViewBorder>()->values[ViewBorder::kPointX], 1, 1e-12);
    EXPECT_NEAR(e.get_if<ViewBorder>()->second_corner.y, 9, 1e-12);
}

}  // namespace
}  // namespace plotwerk
