/*
 * Checks how entities move, turn, scale and mirror, from the convenience calls down to a
 * projective matrix. Each test builds an entity, applies an operation through EntityType and reads
 * the concrete kind back to compare points, angles and sizes. A second thread is the cached raw
 * record: it must go when an operation rewrites the entity and stay when a guard stops the call or
 * the kind has nothing to move. Kinds with coordinates of their own, such as arcs and polylines,
 * are judged by the points they draw.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/entities/modification/transform.hpp"

namespace plotwerk {
namespace {

void expect_near(Vector3 a, Vector3 b, const char* what = "", double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Four arbitrary bytes; the tests look only at whether the pointer is still set.
RawRecord some_raw() { return std::make_shared<const std::vector<std::byte>>(4, std::byte{1}); }

TEST(Transform, Lines) {
    EntityType e = Line::between({1, 0, 0}, {2, 0, 0});
    e.common_mut().raw_record = some_raw();
    e.rotate({0, 0, 0}, kHalfPi);
    const Line* l = e.get_if<Line>();
    expect_near(l->start, {0, 1, 0});
    expect_near(l->end, {0, 2, 0});
    EXPECT_FALSE(e.common().raw_record);

    e.apply_scaling_with_origin({2, 3, 1}, {0, 1, 0});
    // Only the distance from the origin is scaled: y = 1 + (2 - 1) x 3 = 4.
    expect_near(e.get_if<Line>()->end, {0, 4, 0});

    EntityType m = Line::between({1, 2, 3}, {4, 5, 6});
    m.mirror_x();
    expect_near(m.get_if<Line>()->start, {-1, 2, 3});
    expect_near(m.get_if<Line>()->normal, {0, 0, 1});
    m.mirror_about_line({0, 0}, {1, 1});  // swaps x and y
    // The first mirror left the end at (-4, 5, 6), and swapping x and y gives (5, -4, 6).
    expect_near(m.get_if<Line>()->end, {5, -4, 6});

    EntityType t = Line::between({0, 0, 0}, {1, 0, 0});
    t.translate({1, 2, 3});
    expect_near(t.get_if<Line>()->end, {2, 2, 3});
}

TEST(Transform, GuardsLeaveEntityUntouched) {
    EntityType e = Line::between({1, 0, 0}, {2, 0, 0});
    e.common_mut().raw_record = some_raw();
    const EntityType before = e;
    // These calls have no usable angle, axis or plane: a zero or NaN angle, an axis that is too
    // short, coincident points, collinear points. They return before touching the entity, so even
    // the raw record stays.
    e.rotate({0, 0, 0}, 0);
    e.rotate({0, 0, 0}, NAN);
    e.rotate_about_axis({0, 0, 0}, {1e-9, 0, 0}, 1.0);
    e.rotate_with_axis(RotationAxis{RotationAxis::Kind::TwoPoints, {1, 1, 1}, {1, 1, 1}}, 1.0);
    e.mirror_about_line({1, 1}, {1, 1});
    e.mirror3d(MirrorPlane{MirrorPlane::Kind::ThreePoints, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    EXPECT_EQ(e, before);
    EXPECT_TRUE(e.common().raw_record);
    // Unlike rotate, this call has no early return for a zero angle, so it drops the raw record
    // although no point moves.
    e.apply_rotation({0, 0, 1}, 0);  // runs the kind's transform with the identity
    EXPECT_FALSE(e.common().raw_record);
    // A zero axis gives no direction: the identity, never a scale by cos(angle).
    EntityType still = Line::between({1, 2, 0}, {3, 4, 0});
    still.apply_rotation({0, 0, 0}, 1.0);
    expect_near(still.get_if<Line>()->start, {1, 2, 0});
    expect_near(still.get_if<Line>()->end, {3, 4, 0});

    EntityType a = Line::between({1, 0, 0}, {2, 0, 0});
    // An axis of length 1e-7 still counts and is normalised, while 1e-9 above was refused, so the
    // limit lies between the two.
    a.rotate_about_axis({0, 0, 0}, {0, 0, 1e-7}, kHalfPi);
    expect_near(a.get_if<Line>()->start, {0, 1, 0});
    EntityType z = Line::between({3, 1, 0}, {4, 1, 0});
    EntityType r = z;
    z.rotate_with_axis(RotationAxis{RotationAxis::Kind::ZAxis, {1, 1, 0}, {}}, kHalfPi);
    r.rotate({1, 1, 0}, kHalfPi);
    // A turn about the Z axis through a point must equal rotate exactly, not just within a
    // tolerance.
    EXPECT_EQ(z, r);

    EntityType b = Line::between({1, 0, 0}, {2, 0, 0});
    // Only the directions from the centre matter: the target lies 5 away, but the line is turned
    // by a quarter and not stretched.
    b.rotate_by_points({0, 0, 0}, {1, 0, 0}, {0, 5, 0});
    expect_near(b.get_if<Line>()->end, {0, 2, 0});
    // The arguments are centre, axis, start and target. The angle is signed about the axis, so
    // going from +X to -Y about +Z is negative.
    EXPECT_NEAR(*angle_from_points({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}), -kHalfPi, 1e-12);
}

TEST(Transform, Arcs) {
    Arc arc = Arc::make();
    arc.center = {1, 0, 0};
    arc.radius = 2;
    arc.start_angle = 0;
    arc.end_angle = kHalfPi;
    EntityType e = arc;
    e.rotate({0, 0, 0}, kHalfPi);
    const Arc* r = e.get_if<Arc>();
    // The centre turns about the origin from (1, 0) to (0, 1), and both angles grow by the same
    // quarter turn.
    expect_near(r->center, {0, 1, 0});
    EXPECT_NEAR(r->start_angle, kHalfPi, 1e-12);
    EXPECT_NEAR(r->end_angle, M_PI, 1e-12);

    // Mirroring x -> -x: the arc stays counter-clockwise about its new
    // normal, so the same points are drawn.
    EntityType m = arc;
    m.mirror_x();
    const Arc* mr = m.get_if<Arc>();
    // Centre and angles are stored in the arc's own axes, which follow from its normal. This
    // matrix brings them back to world coordinates, so the check holds whichever normal the mirror
    // chose.
    const Matrix3 b = Matrix3::arbitrary_axis(mr->normal);
    auto point_at = [&](double ang) {
        return b * Vector3{mr->center.x + mr->radius * std::cos(ang), mr->center.y + mr->radius * std::sin(ang),
                           mr->center.z};
    };
    // Original start (3, 0) and end (1, 2) mirror to (-3, 0) and (-1, 2);
    // the swap makes the new start the image of the old end.
    expect_near(point_at(mr->start_angle), {-1, 2, 0}, "start");
    expect_near(point_at(mr->end_angle), {-3, 0, 0}, "end");

    EntityType s = arc;
    s.apply_scaling_xyz({2, 1, 1});
    // The radius follows the X factor, 2 x 2 = 4; the circle below, stretched in Y alone, keeps
    // radius 1.
    EXPECT_NEAR(s.get_if<Arc>()->radius, 4, 1e-12);
    EntityType s2 = Circle::make();
    s2.apply_scaling_xyz({1, 2, 1});
    EXPECT_NEAR(s2.get_if<Circle>()->radius, 1, 1e-12);
}

TEST(Transform, PolylinesWithBulges) {
    LwPolyline p = LwPolyline::from_points({{1, 0}, {2, 0}});
    p.vertices[0].bulge = 0.5;
    p.vertices[0].start_width = 0.25;
    p.elevation = 3;
    EntityType e = p;
    e.mirror_x();
    const LwPolyline* r = e.get_if<LwPolyline>();
    // The sign of a bulge tells to which side the segment curves, so a mirror must flip it, while
    // widths have no side and stay.
    EXPECT_NEAR(r->vertices[0].bulge, -0.5, 1e-12);
    EXPECT_EQ(r->vertices[0].start_width, 0.25);
    // The normal stays (0, 0, 1); x is negated, elevation kept.
    expect_near(r->normal, {0, 0, 1});
    EXPECT_NEAR(r->vertices[0].x, -1, 1e-12);
    EXPECT_NEAR(r->elevation, 3, 1e-12);

    EntityType rot = p;
    rot.rotate({0, 0, 0}, kHalfPi);
    EXPECT_NEAR(rot.get_if<LwPolyline>()->vertices[1].y, 2, 1e-12);
    // A rotation keeps the sense of the curve, so the bulge keeps its sign.
    EXPECT_NEAR(rot.get_if<LwPolyline>()->vertices[0].bulge, 0.5, 1e-12);

    EntityType t = p;
    t.translate({1, 1, 2});
    EXPECT_EQ(t.get_if<LwPolyline>()->vertices[0].x, 2);
    // The vertices are flat, so the z part of the offset goes to the elevation: 3 + 2 = 5.
    EXPECT_EQ(t.get_if<LwPolyline>()->elevation, 5);

    Polyline2D p2 = Polyline2D::make();
    p2.vertices.push_back(Vertex2D{{1, 0, 0}, 0, 0, 1.0, 0, 0, 0});
    EntityType e2 = p2;
    e2.mirror_y();
    EXPECT_NEAR(e2.get_if<Polyline2D>()->vertices[0].bulge, -1.0, 1e-12);
}

TEST(Transform, Inserts) {
    Insert ins = Insert::make("B", {1, 0, 0});
    // Attributes carry positions and rotations of their own in world coordinates, so they must be
    // transformed together with the insert.
    ins.attributes.push_back(AttributeEntity::make("T", "V"));
    ins.attributes[0].insertion_point = {1, 0, 0};
    EntityType e = ins;
    e.rotate({0, 0, 0}, kHalfPi);
    const Insert* r = e.get_if<Insert>();
    expect_near(r->insertion_point, {0, 1, 0});
    EXPECT_NEAR(r->rotation, kHalfPi, 1e-12);
    EXPECT_NEAR(r->x_scale, 1, 1e-12);
    expect_near(r->attributes[0].insertion_point, {0, 1, 0});
    EXPECT_NEAR(r->attributes[0].rotation, kHalfPi, 1e-12);

    EntityType m = ins;
    m.mirror_x();
    const Insert* mr = m.get_if<Insert>();
    // The plain transform rule turns the block by pi and flips its Y scale,
    // which places the block exactly as a negative X scale would: the
    // block's X axis maps to -X and its Y axis stays +Y.
    expect_near(Vector3{std::cos(mr->rotation), std::sin(mr->rotation), 0} * mr->x_scale, {-1, 0, 0}, "x axis");
    // With a rotation of pi the unscaled Y axis is (0, -1), and the Y scale of -1 turns it back to
    // (0, 1).
    expect_near(Vector3{-std::sin(mr->rotation), std::cos(mr->rotation), 0} * mr->y_scale, {0, 1, 0}, "y axis");
    expect_near(mr->insertion_point, {-1, 0, 0});

    EntityType flat = ins;
    flat.apply_scaling_xyz({2, 0, 1});
    EXPECT_NEAR(flat.get_if<Insert>()->x_scale, 2, 1e-12);
    // A factor of zero is replaced by a tiny scale, so the insert never gets a scale of exactly
    // zero.
    EXPECT_EQ(flat.get_if<Insert>()->y_scale, 1e-12);

    EntityType moved = ins;
    moved.translate({0, 0, 4});
    expect_near(moved.get_if<Insert>()->insertion_point, {1, 0, 4});
    expect_near(moved.get_if<Insert>()->attributes[0].insertion_point, {1, 0, 4});
}

TEST(Transform, EllipsesHatchesAndDimensions) {
    Ellipse el = Ellipse::make();
    EntityType e = el;
    e.apply_scaling_xyz({2, 1, 1});
    const Ellipse* r = e.get_if<Ellipse>();
    EXPECT_NEAR(r->major_axis.length(), 2, 1e-12);
    // The major axis doubles to 2 while the minor one stays at 0.5, so the ratio is 0.5 / 2 =
    // 0.25.
    EXPECT_NEAR(r->minor_axis_ratio, 0.25, 1e-12);
    EXPECT_LE(r->minor_axis_ratio, 1.0);
    EXPECT_EQ(r->end_parameter, kTwoPi);  // full ellipse keeps its parameters

    Hatch h = Hatch::make();
    BoundaryPath path;
    path.edges.push_back(CircularArcEdge{{1, 0}, 1, 0, kHalfPi, true});
    h.boundary_paths.push_back(path);
    EntityType uniform = h;
    uniform.apply_scaling(2);
    const auto* arc = std::get_if<CircularArcEdge>(&uniform.get_if<Hatch>()->boundary_paths[0].edges[0]);
    ASSERT_NE(arc, nullptr);
    // Equal factors keep the edge a circular arc, and its radius goes from 1 to 2.
    EXPECT_NEAR(arc->radius, 2, 1e-12);
    EXPECT_EQ(uniform.get_if<Hatch>()->stored_pattern_origin(), (Vector2{0, 0}));
    EntityType skew = h;
    skew.apply_scaling_xyz({2, 1, 1});
    // Unequal factors turn a circle into an ellipse, so the edge has to change its type.
    EXPECT_TRUE(std::holds_alternative<EllipticArcEdge>(skew.get_if<Hatch>()->boundary_paths[0].edges[0]));

    EntityType moved = Hatch::with_pattern(HatchPattern{"P", "", {HatchPatternLine{0, {0, 0}, {0, 1}, {}}}});
    moved.translate({2, 3, 0});
    // The origin and the base points of the pattern lines move together; otherwise the pattern
    // would slip against the boundary.
    EXPECT_EQ(moved.get_if<Hatch>()->stored_pattern_origin(), (Vector2{2, 3}));
    EXPECT_EQ(moved.get_if<Hatch>()->pattern.lines[0].base_point, (Vector2{2, 3}));

    EntityType dim = Dimension(DimensionAligned::make({0, 0, 0}, {3, 4, 0}));
    dim.apply_scaling(2);
    // The stored measurement must scale with the points: the distance from (0, 0) to (3, 4) is 5,
    // and 10 after doubling.
    EXPECT_NEAR(dim.get_if<Dimension>()->base().actual_measurement, 10, 1e-12);
    dim.translate({1, 0, 0});
    expect_near(std::get<DimensionAligned>(dim.get_if<Dimension>()->kind).second_point, {7, 8, 0});
}

TEST(Transform, TranslateReleasesTheCachedRecordOfWhatItMoves) {
    struct Case {
        const char* name;
        EntityType entity;
        Vector3 offset;
        bool kept;
    };
    ExtendedEntity text;
    text.data.variant = ExtendedEntityData::Variant::RemoteText;
    text.data.geometry = RemoteTextGeometry{};
    ExtendedEntity bare;
    bare.data.variant = ExtendedEntityData::Variant::Camera;
    // The last field says whether the raw record survives. It does where the translate changes
    // nothing: a zero offset, an extended entity without geometry, or an unknown entity.
    Case cases[] = {
        {"line", Line::between({0, 0, 0}, {1, 0, 0}), {1, 0, 0}, false},
        {"hatch", Hatch::solid(), {0, 2, 0}, false},
        {"extended entity with geometry", text, {1, 1, 1}, false},
        {"extended entity without geometry", bare, {1, 1, 1}, true},
        {"unknown entity", UnknownEntity::make("X"), {1, 0, 0}, true},
        {"zero offset", Line::between({0, 0, 0}, {1, 0, 0}), {0, 0, 0}, true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.entity.common_mut().raw_record = some_raw();
        c.entity.translate(c.offset);
        EXPECT_EQ(static_cast<bool>(c.entity.common().raw_record), c.kept);
    }
}

TEST(Transform, NoOpKindsAndProjectivePoints) {
    EntityType e = BlockEnd::make();
    e.common_mut().raw_record = some_raw();
    e.apply_scaling(3);
    // A block end has no geometry to scale, so its cached record remains valid.
    EXPECT_TRUE(e.common().raw_record);
    Matrix4 m;
    // With this last row w equals x. The point (2, 2, 2) is divided by 2, while at x = 0 the
    // division is left out and the point stays as it is.
    m.at(3, 0) = 1;
    m.at(3, 3) = 0;  // w vanishes at x = 0
    const Transform t = Transform::from_matrix(m);
    expect_near(modification::transform_position(t, {0, 2, 3}), {0, 2, 3});
    expect_near(modification::transform_position(t, {2, 2, 2}), {1, 1, 1});
}

TEST(Transform, LightWebMultileaderSizesAndMultiPolygonLoops) {
    // A light's web rotation turns with it only when the light carries a web.
    const Transform quarter = Transform::from_rotation_with_origin({0, 0, 1}, kHalfPi, {0, 0, 0});
    struct WebCase {
        const char* name;
        bool has_web;
        Vector3 expected;
    };
    for (const WebCase& c : {WebCase{"with web", true, {0, 1, 0}}, WebCase{"without web", false, {1, 0, 0}}}) {
        SCOPED_TRACE(c.name);
        Light light = Light::make();
        light.has_photometric_data = true;
        light.photometric_data = LightPhotometricData{};
        // The photometric data is present in both cases; this flag alone decides whether point43
        // turns. The position turns either way.
        light.photometric_data->has_web = c.has_web;
        light.photometric_data->point43 = {1, 0, 0};
        light.position = {1, 0, 0};
        EntityType e = light;
        e.apply_transform(quarter);
        expect_near(e.get_if<Light>()->photometric_data->point43, c.expected);
        expect_near(e.get_if<Light>()->position, {0, 1, 0});
    }

    // Every size of the multileader scales, the entity's attribute width too.
    EntityType ml = MultiLeader::make();
    ml.apply_scaling(2);
    const MultiLeader* m = ml.get_if<MultiLeader>();
    EXPECT_DOUBLE_EQ(m->dogleg_length, 0.72);
    EXPECT_DOUBLE_EQ(m->arrowhead_size, 0.36);
    EXPECT_DOUBLE_EQ(m->attribute_width, 0.36);

    // A multi-polygon's extra loops move with its boundary, by translate as
    // by a transform.
    Hatch h = Hatch::solid();
    h.boundary_paths.push_back(BoundaryPath{{LineEdge{{0, 0}, {1, 0}}}, {}, 0});
    h.secondary_loops.push_back(BoundaryPath{{LineEdge{{2, 2}, {3, 2}}}, {}, 0});
    // The two routes are separate calls, so both must carry the outer path and the extra loop
    // along. The loop's end goes from (3, 2) to (4, 4).
    EntityType moved = h, transformed = h;
    moved.translate({1, 2, 0});
    transformed.apply_transform(Transform::translation({1, 2, 0}));
    for (const EntityType* e : {&moved, &transformed}) {
        const Hatch* r = e->get_if<Hatch>();
        const auto& outer = std::get<LineEdge>(r->boundary_paths[0].edges[0]);
        const auto& extra = std::get<LineEdge>(r->secondary_loops[0].edges[0]);
        EXPECT_NEAR(outer.start.x, 1, 1e-12);
        EXPECT_NEAR(outer.start.y, 2, 1e-12);
        EXPECT_NEAR(extra.end.x, 4, 1e-12);
        EXPECT_NEAR(extra.end.y, 4, 1e-12);
    }
}

}  // namespace
}  // namespace plotwerk
