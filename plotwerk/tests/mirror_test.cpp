// Mirroring with its corrections: readable or mirrored texts, multiline
// attachments, inserts, faces, underlays, hatch patterns and refused mirrors.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "plotwerk/entities/entity.hpp"

namespace plotwerk {
namespace {

// Each coordinate is compared on its own, so a failure names the axis. The tolerance bounds each
// component, not the distance between the points.
void expect_near(Vector3 a, Vector3 b, double tol = 1e-9) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Insertion point and rotation keep their defaults. The second point is set only when an alignment
// is non-zero, so tests may dereference alignment_point only for texts built with one.
Text text(std::string value, std::uint8_t horizontal = 0, std::uint8_t vertical = 0) {
    Text t;
    t.value = std::move(value);
    t.height = 2;
    t.horizontal_alignment = horizontal;
    t.vertical_alignment = vertical;
    if (horizontal || vertical) t.alignment_point = Vector3{10, 0, 0};
    return t;
}

// Dereferences get_if without a check, so the entity must hold a Text. The reference points into
// the entity, so a temporary must not be kept through it.
const Text& as_text(const EntityType& e) { return *e.get_if<Text>(); }

TEST(Mirror, TextsStayReadableOrBecomeImages) {
    // Estimated width: 2 characters times 0.6 times height 2, which is 2.4. The shifts below are
    // multiples of this estimate, so they move if the factor changes.
    const double w = 2 * 0.6 * 2;  // "ab" at height 2
    EntityType readable = text("ab");
    // The text covers x from 0 to 2.4, and its mirror image covers -2.4 to 0. To stay readable at
    // rotation 0 it has to start at the left end of that range, hence -w.
    readable.mirror_x();
    EXPECT_NEAR(as_text(readable).rotation, 0, 1e-12);
    expect_near(as_text(readable).insertion_point, {-w, 0, 0});

    EntityType image = text("ab");
    // With the second option set the text becomes a true mirror image: the insertion point maps to
    // itself at 0, no width shift is applied, and bit 2 of the generation flags records the
    // backward run.
    image.apply_mirror_with_options(Transform::scaling({-1, 1, 1}), MirrorOptions{std::nullopt, true, false});
    EXPECT_NEAR(as_text(image).rotation, 0, 1e-12);
    expect_near(as_text(image).insertion_point, {0, 0, 0});
    EXPECT_EQ(as_text(image).generation_flags & 2, 2);

    struct Case {
        const char* name;
        std::uint8_t horizontal, vertical;
        double dy;
    };
    // With height 2, baseline text covers y from 0 to 2 and its image covers -2 to 0, so the
    // baseline moves to -2. Top-aligned text hangs from 0 to -2, so its top moves to 2.
    // Middle-aligned text is symmetric about its point and stays.
    const Case flips[] = {{"baseline", 0, 0, -2}, {"top", 0, 3, 2}, {"middle", 0, 2, 0}};
    for (const Case& c : flips) {
        SCOPED_TRACE(c.name);
        EntityType e = text("ab", c.horizontal, c.vertical);
        e.mirror_y();
        EXPECT_NEAR(as_text(e).rotation, 0, 1e-12);
        expect_near(as_text(e).insertion_point, {0, c.dy, 0});
    }

    // Right-aligned text ends at x 10 and starts at 7.6. Its image covers -10 to -7.6, so the
    // alignment point, still the right end, becomes -10 + 2.4. The insertion point is shifted by
    // the width as well, in the other direction.
    EntityType right = text("ab", 2);
    right.mirror_x();
    expect_near(as_text(right).insertion_point, {-w, 0, 0});
    expect_near(*as_text(right).alignment_point, {-10 + w, 0, 0});
    // Alignment 5 stretches the text between both points, so no width is needed. The images 0 and
    // -10 trade places instead, which keeps the text running from left to right.
    EntityType fit = text("ab", 5);
    fit.mirror_x();
    expect_near(as_text(fit).insertion_point, {-10, 0, 0});
    expect_near(*as_text(fit).alignment_point, {0, 0, 0});

    // A given width stands for the estimate, unless it is negative or not a number.
    for (auto [given, expected] : {std::pair{0.0, 0.0}, std::pair{-1.0, w}, std::pair{std::nan(""), w}}) {
        EntityType e = text("ab");
        e.apply_mirror_with_options(Transform::scaling({-1, 1, 1}), MirrorOptions{given, false, false});
        expect_near(as_text(e).insertion_point, {-expected, 0, 0});
    }
    Text backward = text("ab");
    // The shift is the same -2.4 as for a factor of 1. If the sign entered the estimate, the text
    // would land at +2.4, on the wrong side.
    backward.width_factor = -1;
    EntityType wide = backward;
    wide.mirror_x();
    expect_near(as_text(wide).insertion_point, {-w, 0, 0});
    // A wide character counts as one full height, giving 2 rather than 0.6 * 2 = 1.2. The string
    // holds three bytes, so the estimate must count characters, not bytes.
    EntityType cjk = text("\xE4\xB8\xAD");  // one wide character
    cjk.mirror_x();
    expect_near(as_text(cjk).insertion_point, {-2, 0, 0});
}

TEST(Mirror, MultilineAttachmentsInsertsAndFaces) {
    MText m;
    // Attachments run 1 to 9 in rows of three from the top left. Mirroring in x swaps the columns,
    // so 1 becomes 3; mirroring in y swaps the rows, so 1 becomes 7. The rotation stays 0 and the
    // text readable.
    m.attachment_point = 1;
    EntityType in_y = m;
    in_y.mirror_x();
    EXPECT_EQ(in_y.get_if<MText>()->attachment_point, 3);
    EXPECT_NEAR(in_y.get_if<MText>()->rotation, 0, 1e-12);
    EntityType in_x = m;
    in_x.mirror_y();
    EXPECT_EQ(in_x.get_if<MText>()->attachment_point, 7);

    // An insert does take on the reflection, as a negative x scale with rotation 0, while its
    // attributes follow the rule for texts.
    EntityType insert = Insert::make("B", {1, 0, 0});
    insert.get_if_mut<Insert>()->attributes.push_back(AttributeEntity::make("T", "ab"));
    insert.mirror_x();
    const Insert& in = *insert.get_if<Insert>();
    EXPECT_NEAR(in.rotation, 0, 1e-12);
    EXPECT_NEAR(in.x_scale, -1, 1e-12);
    EXPECT_NEAR(in.y_scale, 1, 1e-12);
    EXPECT_NEAR(in.attributes[0].rotation, 0, 1e-12) << "the attribute stays readable";

    EntityType face = Face3D::make({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    // Bit 1 hides the edge from the first to the second corner. The mirror reverses the corner
    // order, so that edge now joins the third and fourth corners and its bit becomes 4. Leaving
    // the mask alone would hide a different edge.
    face.get_if_mut<Face3D>()->invisible_edges = 1;
    face.mirror_x();
    const Face3D& f = *face.get_if<Face3D>();
    EXPECT_EQ(f.first_corner, (Vector3{0, 1, 0}));
    EXPECT_EQ(f.fourth_corner, (Vector3{0, 0, 0}));
    EXPECT_EQ(f.invisible_edges, 4);

    PolyfaceMesh pf;
    pf.add_face(PolyfaceFace::triangle(1, 2, 3));
    EntityType mesh = pf;
    mesh.mirror_x();
    // The expected face comes from reverse() itself, so this checks that the mirror reverses the
    // face order, not what reverse() does in detail.
    PolyfaceFace reversed = PolyfaceFace::triangle(1, 2, 3);
    reversed.reverse();
    EXPECT_EQ(mesh.get_if<PolyfaceMesh>()->faces[0], reversed);

    MLine ml;
    EntityType mline = ml;
    mline.mirror_x();
    EXPECT_EQ(mline.get_if<MLine>()->scale_factor, -1);

    // A mirrored underlay carries a negative factor, so its clip boundary
    // lands where the mirror puts it.
    Underlay u = Underlay::make(UnderlayKind::Pdf);
    u.insertion_point = {1, 0, 0};
    u.scale = {2, 3, 1};
    u.clip_vertices = {{1, 0}, {0, 1}};
    EntityType underlay = u;
    underlay.mirror_x();
    const Underlay& mirrored = *underlay.get_if<Underlay>();
    // Here the y factor turns negative, not x as for the insert; together with a half turn that is
    // the same reflection. Clip vertex (1, 0) scales to (2, 0), moves to (3, 0) and mirrors to
    // (-3, 0); vertex (0, 1) goes by way of (1, 3) to (-1, 3).
    expect_near(mirrored.scale, {2, -3, 1});
    const std::vector<Vector3> boundary = mirrored.world_clip_boundary();
    ASSERT_EQ(boundary.size(), 2u);
    expect_near(boundary[0], {-3, 0, 0});
    expect_near(boundary[1], {-1, 3, 0});
}

TEST(Mirror, HatchPatternsAndRefusedMirrors) {
    HatchPattern pattern;
    pattern.name = "ANSI31";
    pattern.lines.push_back(HatchPatternLine{0.7853981633974483, {1, 0}, {0, 1}, {}});
    Hatch h = Hatch::with_pattern(pattern);
    h.pattern_angle = 0.5;
    h.pattern_scale = 2;
    EntityType keep = h;
    keep.mirror_x();
    // Exact comparison is intended: without the pattern option the values must be left untouched,
    // not recomputed to something close.
    EXPECT_EQ(keep.get_if<Hatch>()->pattern_angle, 0.5);
    EXPECT_EQ(keep.get_if<Hatch>()->pattern_scale, 2);
    EXPECT_EQ(keep.get_if<Hatch>()->pattern.lines[0].angle, 0.7853981633974483);
    EXPECT_FALSE(keep.get_if<Hatch>()->stored_pattern_origin()) << "no origin record for a hatch that had none";
    EntityType follow = h;
    // The third option makes the pattern follow the mirror. The change goes into the angles of the
    // single pattern lines, while the hatch's overall pattern_angle stays 0.5.
    follow.apply_mirror_with_options(Transform::scaling({-1, 1, 1}), MirrorOptions{std::nullopt, false, true});
    EXPECT_EQ(follow.get_if<Hatch>()->pattern_angle, 0.5);
    EXPECT_NE(follow.get_if<Hatch>()->pattern.lines[0].angle, 0.7853981633974483);

    EntityType line = Line::between({1, 2, 3}, {4, 5, 6});
    line.common_mut().raw_record = std::make_shared<const std::vector<std::byte>>();
    const EntityType before = line;
    // None of the three calls describes a usable mirror: two equal points give no axis, three
    // points on one line span no plane, and an infinite factor is not finite. Each must leave the
    // line as it was. They share the one comparison at the end, so a failure does not tell which
    // call changed it.
    line.mirror({1, 1}, {1, 1});
    line.mirror3d(MirrorPlane{MirrorPlane::Kind::ThreePoints, {0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
    line.apply_mirror(Transform::scaling({std::numeric_limits<double>::infinity(), 1, 1}));
    EXPECT_EQ(line, before);
}

// A multi-line attribute's own text is mirrored with it, by the rule of a
// multiline text: its starting direction follows the rotation when the
// stored direction disagrees with it, and an attachment outside 1 to 9
// becomes 9.
TEST(Mirror, MultilineAttributesMirrorTheirText) {
    // The second case stores direction (0, 1, 0) against rotation 0, so the rotation wins and the
    // result matches the first case. The entries without a direction must still come out with one.
    struct Case {
        std::uint8_t attachment;
        std::optional<Vector3> direction;
        std::uint8_t expected;
    } cases[] = {{1, Vector3{1, 0, 0}, 3}, {1, Vector3{0, 1, 0}, 3}, {4, std::nullopt, 6}, {0, std::nullopt, 9},
                 {12, Vector3{1, 0, 0}, 9}};
    for (const Case& c : cases) {
        AttributeEntity a = AttributeEntity::make("T", "first\\Psecond");
        a.insertion_point = {2, 1, 0};
        a.is_multiline = true;
        a.mtext_flag = 2;
        AttributeMText& text = a.mtext.mut();
        // The nested text has its own value and insertion point, set here to match the
        // attribute's. Both must move together, so x 2 becomes -2 in the nested text too.
        text.value = a.value;
        text.insertion_point = {2, 1, 0};
        text.attachment_point = c.attachment;
        text.direction = c.direction;
        text.pairs = {{1, "kept"}};
        EntityType e = a;
        e.mirror_x();
        const AttributeEntity& out = *e.get_if<AttributeEntity>();
        const AttributeMText& mirrored = out.mtext.get();
        // The cast makes the trace show a number; an 8-bit value would print as a character.
        SCOPED_TRACE(int(c.attachment));
        EXPECT_EQ(mirrored.attachment_point, c.expected);
        expect_near(mirrored.insertion_point, {-2, 1, 0});
        ASSERT_TRUE(mirrored.direction);
        expect_near(*mirrored.direction, {1, 0, 0});
        EXPECT_NEAR(mirrored.rotation, 0, 1e-12);
        // The reference still points into the unmirrored attribute, so the pairs are compared with
        // their source values.
        EXPECT_EQ(mirrored.pairs, text.pairs);
    }
}

}  // namespace
}  // namespace plotwerk
