// The corrections a reflection needs after the plain transform, kind by
// kind; the other kinds are only transformed.

#include "plotwerk/entities/modification/mirror.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "plotwerk/entities/modification/transform.hpp"

namespace plotwerk::modification {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTau = 6.283185307179586;

// Brings an angle into one positive turn, as fmod leaves negative input negative.
double wrap(double a) {
    a = std::fmod(a, kTau);
    return a < 0 ? a + kTau : a;
}

// The linear part's determinant.
double det3(const Transform& t) {
    // Expansion along the first row. The callers use just the sign: below zero the transform turns
    // left into right.
    const Matrix4& m = t.matrix();
    return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
           m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
           m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

bool wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6);
}

// The text's width: the given one, or 1.0 per wide and 0.6 per other
// character times the height and the width factor.
double text_width(const Text& t, const MirrorOptions& o) {
    // A given width that is negative or not finite is ignored in favour of the estimate. The test
    // against zero turns a negative zero into a plain one.
    if (o.text_width && std::isfinite(*o.text_width) && *o.text_width >= 0) return *o.text_width == 0 ? 0.0 : *o.text_width;
    double sum = -0.0;
    const std::string& s = t.value;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length of the UTF-8 sequence, and 0x7F shifted by that length
        // masks its payload bits. E4 B8 AD has length 3 and decodes to 0x4E2D, which counts as
        // wide.
        std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        char32_t c = len == 1 ? b : b & (0x7F >> len);
        // The bound on i + k keeps a sequence cut off at the end of the string from being read
        // past it.
        for (std::size_t k = 1; k < len && i + k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        sum += wide(c) ? 1.0 : 0.6;
        i += len;
    }
    return sum * t.height * std::fabs(t.width_factor);
}

// Reverses the order of the corners, since a reflection flips the side a face shows. Edge bit n
// belongs to the side that starts at corner n, so the first and third bits trade places while the
// second and fourth still name the same sides: a mask of 1 becomes 4.
void mirror_face(Face3D& f) {
    std::swap(f.first_corner, f.fourth_corner);
    std::swap(f.second_corner, f.third_corner);
    const std::uint8_t e = f.invisible_edges;
    f.invisible_edges = static_cast<std::uint8_t>((e & ~5u) | ((e & 1u) << 2) | ((e & 4u) >> 2));
}

// The underlay's block axes from its normal and rotation.
std::array<Vector3, 3> underlay_axes(const Underlay& u) {
    const Matrix3 a = Matrix3::arbitrary_axis(u.normal);
    return {a * Vector3{std::cos(u.rotation), std::sin(u.rotation), 0},
            a * Vector3{-std::sin(u.rotation), std::cos(u.rotation), 0}, a * Vector3{0, 0, 1}};
}

// Each scale factor becomes the signed length of its transformed axis along
// the new axis, so a reflected underlay carries a negative factor instead
// of coming out unmirrored.
void mirror_underlay(Underlay& u, const Transform& t) {
    // Axes and factors are taken first, because the transform rewrites the underlay they are
    // computed from.
    const std::array<Vector3, 3> before = underlay_axes(u);
    const Vector3 factors = u.scale;
    // apply_transform works on the general entity type, so the underlay is moved in and back out.
    // Taking it back without a check relies on the transform keeping the entity's kind; the other
    // functions here do the same.
    EntityType moved(std::move(u));
    apply_transform(moved, t);
    u = std::move(*moved.get_if_mut<Underlay>());
    const std::array<Vector3, 3> after = underlay_axes(u);
    u.scale = {transform_vector(t, before[0] * factors.x).dot(after[0]),
               transform_vector(t, before[1] * factors.y).dot(after[1]),
               transform_vector(t, before[2] * factors.z).dot(after[2])};
}

// Mirrors a block reference together with its grid spacings and its attributes. The old axes are
// computed before the transform, the new ones after the rotation is final, and the spacings are
// measured between the two.
void mirror_insert(Insert& in, const Transform& t, const MirrorOptions& o) {
    const Matrix3 a = Matrix3::arbitrary_axis(in.normal);
    const Vector3 x = a * Vector3{std::cos(in.rotation), std::sin(in.rotation), 0};
    const Vector3 y = a * Vector3{-std::sin(in.rotation), std::cos(in.rotation), 0};
    const double columns = in.column_spacing, rows = in.row_spacing;
    // Taken out so that the transform of the insert cannot touch them; they go through mirror()
    // below, and would otherwise risk being moved twice.
    std::vector<AttributeEntity> attributes = std::move(in.attributes);
    in.attributes.clear();
    EntityType moved(std::move(in));
    apply_transform(moved, t);
    in = std::move(*moved.get_if_mut<Insert>());
    if (det3(t) < 0) {
        // A half turn with both plane scales negated cancels out, so the block's image in its
        // plane stays put while its signs and rotation change together. Changing one without the
        // other would turn the block upside down.
        in.rotation = wrap(in.rotation + kPi);
        // A scale near zero becomes a tiny positive number instead of zero.
        auto negate = [](double v) { return std::fabs(v) < 1e-12 ? 1e-12 : -v; };
        in.x_scale = negate(in.x_scale);
        in.y_scale = negate(in.y_scale);
    }
    const Matrix3 b = Matrix3::arbitrary_axis(in.normal);
    const Vector3 x2 = b * Vector3{std::cos(in.rotation), std::sin(in.rotation), 0};
    const Vector3 y2 = b * Vector3{-std::sin(in.rotation), std::cos(in.rotation), 0};
    // The spacing is the transformed column step measured along the new x axis, so it turns
    // negative when the step runs against that axis.
    in.column_spacing = transform_vector(t, x * columns).dot(x2);
    in.row_spacing = transform_vector(t, y * rows).dot(y2);
    for (AttributeEntity& att : attributes) {
        EntityType e(std::move(att));
        mirror(e, t, o);
        att = std::move(*e.get_if_mut<AttributeEntity>());
    }
    in.attributes = std::move(attributes);
}

void mirror_mtext(MText& m, const Transform& t, bool as_image);

// Runs an attribute or its definition through the rules for single-line text: the fields are
// copied into a temporary text, mirrored there and copied back. The alignment modes are not copied
// back because those rules do not change them.
template <typename A>
void mirror_attribute(A& a, const Transform& t, const MirrorOptions& o) {
    Text text;
    text.value = a.value;
    text.insertion_point = a.insertion_point;
    // An unaligned attribute hands over no alignment point and keeps its stored one.
    const bool aligned = a.horizontal_alignment != 0 || a.vertical_alignment != 0;
    if (aligned) text.alignment_point = a.alignment_point;
    text.height = a.height;
    text.rotation = a.rotation;
    text.width_factor = a.width_factor;
    text.oblique_angle = a.oblique_angle;
    text.normal = a.normal;
    text.generation_flags = a.generation_flags;
    text.horizontal_alignment = a.horizontal_alignment;
    text.vertical_alignment = a.vertical_alignment;
    mirror_text_with_options(text, t, o);
    a.insertion_point = text.insertion_point;
    if (aligned && text.alignment_point) a.alignment_point = *text.alignment_point;
    a.height = text.height;
    a.rotation = text.rotation;
    a.width_factor = text.width_factor;
    a.normal = text.normal;
    a.generation_flags = text.generation_flags;
    // A multi-line attribute's text is a multiline text of its own.
    if (a.mtext.allocated()) {
        MText m;
        apply_attribute_mtext(a.mtext.get(), m);
        mirror_mtext(m, t, o.mirror_text);
        // Writes the mirrored values back into the attribute's own copy, pair by pair.
        attribute_mtext_pairs(a.mtext.mut(), m, [](auto& kept, const auto& mirrored) { kept = mirrored; });
    }
    a.common.raw_record.reset();
}

// Reflects a multiline text either as a picture, or so that it still reads forwards and covers the
// mirrored area. A transform that does not reflect stops after the plain move.
void mirror_mtext(MText& m, const Transform& t, bool as_image) {
    // The plane's x axis and the reading direction from before the move, needed below to tell
    // whether the reading direction has turned round.
    const Vector3 x0 = Matrix3::arbitrary_axis(m.normal).column(0);
    const Vector3 d0 = mtext_reference_direction(m);
    EntityType moved(std::move(m));
    apply_transform(moved, t);
    m = std::move(*moved.get_if_mut<MText>());
    if (det3(t) >= 0) return;
    // As a picture the text is seen from behind, which the negated normal expresses.
    if (as_image) {
        m.normal = -m.normal;
        return;
    }
    const Vector3 x1 = Matrix3::arbitrary_axis(m.normal).column(0);
    const Vector3 d1 = m.direction.value_or(Vector3{std::cos(m.rotation), std::sin(m.rotation), 0});
    // Compares the direction's sign along the plane's own x axis before and after. A change of
    // sign means that the text would now run backwards.
    const bool reversed = x0.dot(d0) * x1.dot(d1) < 0;
    const int a = m.attachment_point;
    if (reversed) {
        m.direction = -d1;
        m.rotation = std::atan2(-d1.y, -d1.x);
    }
    if (a >= 1 && a <= 9) {
        const int row = (a - 1) / 3, column = (a - 1) % 3;
        // When the direction is turned back, left and right swap: attachment 1 becomes 3.
        // Otherwise top and bottom swap: 1 becomes 7. The middle column or row stays as it is.
        m.attachment_point = static_cast<std::uint8_t>(reversed ? row * 3 + (2 - column) + 1 : (2 - row) * 3 + column + 1);
    } else {
        m.attachment_point = 9;
    }
}

// Mirrors the boundary and, on request, the pattern. What may have to be put back is copied first,
// as the transform overwrites it.
void mirror_hatch(Hatch& h, const Transform& t, bool with_pattern) {
    const Vector2 before = h.stored_pattern_origin().value_or(Vector2{0, 0});
    const ExtendedData xdata = h.common.extended_data();
    const double angle = h.pattern_angle;
    const bool reflect = det3(t) < 0;
    const HatchPattern pattern = h.pattern;
    const double scale = h.pattern_scale, gradient = h.gradient_angle;
    EntityType moved(std::move(h));
    apply_transform(moved, t);
    h = std::move(*moved.get_if_mut<Hatch>());
    const Vector2 after = h.stored_pattern_origin().value_or(Vector2{0, 0});
    auto small = [](Vector2 v) { return std::hypot(v.x, v.y) < 1e-12; };
    // An origin that is missing or zero both before and after needs no record, so extended data
    // changed by the transform goes back to what it was.
    if (small(before) && small(after)) h.common.extended_data_mut() = xdata;
    // A reflection keeps the stored pattern angle whether or not the pattern is mirrored.
    if (reflect) h.pattern_angle = angle;
    if (reflect && !with_pattern) {
        h.pattern = pattern;
        h.pattern_scale = scale;
        h.gradient_angle = gradient;
        h.common.extended_data_mut() = xdata;
    }
}

}  // namespace

// Moves the text, then corrects it when the transform reflects: as a picture, or kept readable
// with its anchor shifted so that the text covers the mirrored area. An invalid transform leaves
// the text unchanged.
void mirror_text_with_options(Text& text, const Transform& t, const MirrorOptions& o) {
    if (!mirror_transform_is_valid(t)) return;
    // Width, alignment point and rotation are read before the text is moved away and changed.
    const double w = text_width(text, o);
    const bool keep_alignment = text.horizontal_alignment == 0 && text.vertical_alignment == 0;
    const std::optional<Vector3> alignment = text.alignment_point;
    const double r0 = text.rotation;
    EntityType moved(std::move(text));
    apply_transform(moved, t);
    text = std::move(*moved.get_if_mut<Text>());
    // Left-aligned baseline text is placed by its insertion point, so its alignment point keeps
    // the old value.
    if (keep_alignment) text.alignment_point = alignment;
    text.common.raw_record.reset();
    if (det3(t) >= 0) return;
    const double r1 = text.rotation;
    if (o.mirror_text) {
        // A half turn plus the toggled backwards flag amounts to a reflection of the letters.
        text.rotation = wrap(r1 + kPi);
        text.generation_flags ^= 2;
        return;
    }
    // Negative when the text's horizontal reading sense has flipped. A text at angle 0 that comes
    // back at pi gives -1, and the extra half turn brings it back to 0.
    const double k = std::cos(r0) * std::cos(r1);
    const double r = wrap(k < 0 ? r1 + kPi : r1);
    text.rotation = r;
    // Text with the backwards flag extends the other way from its anchor, so its width counts as
    // negative.
    const double wp = (text.generation_flags & 2) ? -w : w;
    const Vector3 along{std::cos(r), std::sin(r), 0}, across{-std::sin(r), std::cos(r), 0};
    if (k < 0) {
        // These two alignments fit the text between two points, so exchanging the points restores
        // the reading order without any width.
        if (text.horizontal_alignment == 3 || text.horizontal_alignment == 5) {
            if (text.alignment_point) std::swap(text.insertion_point, *text.alignment_point);
        } else {
            // Text from x = 1 to 4 mirrored across the y axis covers -4 to -1, but its insertion
            // point lands on -1. Moving it back by the width of 3 puts it on -4.
            text.insertion_point = text.insertion_point - along * wp;
            // A right-aligned anchor lands on the left end instead and moves forward by the width.
            // Centred anchors are already in place.
            if (text.horizontal_alignment == 2 && text.alignment_point)
                *text.alignment_point = *text.alignment_point + along * wp;
        }
    } else {
        // The text was flipped top to bottom, so the shift depends on where the anchor sits: none
        // for the middle, up for the top, down for the baseline or bottom. Baseline text of height
        // 1 at y = 2 covers 2 to 3; mirrored across the x axis its anchor lands on -2 and moves to
        // -3.
        const double f = text.vertical_alignment == 2 ? 0.0
                         : text.vertical_alignment == 3 ? -1.0
                         : text.horizontal_alignment == 4 ? 0.0
                                                          : 1.0;
        // The upside-down flag reverses the side of the anchor on which the letters stand.
        const double hp = (text.generation_flags & 4) ? text.height : -text.height;
        const Vector3 shift = across * (f * hp);
        text.insertion_point = text.insertion_point + shift;
        if (text.alignment_point) *text.alignment_point = *text.alignment_point + shift;
    }
}

// Kinds that need values from before the move, or that have their own rules, are handled inside
// the visit and return true. The rest are transformed first and then corrected by kind, and the
// corrections that turn something round apply only to a reflection.
void mirror(EntityType& entity, const Transform& t, const MirrorOptions& o) {
    if (!mirror_transform_is_valid(t)) return;
    const bool reflect = det3(t) < 0;
    const bool handled = entity.visit([&](auto& r) -> bool {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, Text>) {
            mirror_text_with_options(r, t, o);
        } else if constexpr (std::is_same_v<R, AttributeEntity> || std::is_same_v<R, AttributeDefinition>) {
            mirror_attribute(r, t, o);
        } else if constexpr (std::is_same_v<R, Insert>) {
            mirror_insert(r, t, o);
        } else if constexpr (std::is_same_v<R, MText>) {
            mirror_mtext(r, t, o.mirror_text);
        } else if constexpr (std::is_same_v<R, Hatch>) {
            mirror_hatch(r, t, o.mirror_hatch_pattern);
        } else if constexpr (std::is_same_v<R, Underlay>) {
            mirror_underlay(r, t);
        } else if constexpr (std::is_same_v<R, Leader>) {
            // The offsets are vectors, and the end-point projection a point.
            const Vector3 block = r.block_offset, annotation = r.annotation_offset, end = r.end_point_projection;
            // The three saved values are transformed and written over whatever the move left in
            // these fields.
            EntityType moved(std::move(r));
            apply_transform(moved, t);
            r = std::move(*moved.get_if_mut<Leader>());
            r.block_offset = transform_vector(t, block);
            r.annotation_offset = transform_vector(t, annotation);
            r.end_point_projection = transform_position(t, end);
        } else {
            return false;
        }
        return true;
    });
    if (!handled) {
        apply_transform(entity, t);
        if (reflect) {
            if (Face3D* f = entity.get_if_mut<Face3D>()) mirror_face(*f);
            // The sign of the scale decides on which side of the path the parallel lines lie.
            if (MLine* ml = entity.get_if_mut<MLine>()) ml->scale_factor = -ml->scale_factor;
            if (Shape* s = entity.get_if_mut<Shape>()) {
                s->rotation = wrap(s->rotation + kPi);
                // Size shrinks by the cosine of the slant and the x scale grows by it, so their
                // product, the width, stays the same. Size 2, scale 1 and a slant of 60 degrees
                // become size 1 and scale -2. Near a right angle the division is skipped and just
                // the sign changes.
                const double c = std::fabs(std::cos(s->oblique_angle));
                if (c > 1e-12) {
                    s->size *= c;
                    s->relative_x_scale = -std::fabs(s->relative_x_scale) / c;
                } else {
                    s->relative_x_scale = -s->relative_x_scale;
                }
                s->oblique_angle = -s->oblique_angle;
            }
            if (PolygonMesh* pm = entity.get_if_mut<PolygonMesh>(); pm && pm->n_vertex_count > 0) {
                // Vertices are stored row by row, and reversing each full row turns the faces
                // round while the rows keep their order: with n = 3, 0 1 2 3 4 5 becomes 2 1 0 5 4
                // 3. An incomplete last row is left alone.
                const std::size_t n = pm->n_vertex_count;
                for (std::size_t row = 0; (row + 1) * n <= pm->vertices.size(); ++row)
                    std::reverse(pm->vertices.begin() + static_cast<std::ptrdiff_t>(row * n),
                                 pm->vertices.begin() + static_cast<std::ptrdiff_t>((row + 1) * n));
            }
            if (PolyfaceMesh* pf = entity.get_if_mut<PolyfaceMesh>())
                for (PolyfaceFace& f : pf->faces) f.reverse();
        }
        // Faces and vertices carry raw records of their own. These go even when the transform does
        // not reflect, because the vertices have moved all the same.
        if (PolyfaceMesh* pf = entity.get_if_mut<PolyfaceMesh>()) {
            for (PolyfaceFace& f : pf->faces) f.common.raw_record.reset();
            for (PolyfaceVertex& v : pf->vertices) v.common.raw_record.reset();
        }
    }
    // Reached by handled and unhandled kinds alike, so no valid transform leaves the entity with a
    // record from before the change.
    entity.common_mut().raw_record.reset();
}

}  // namespace plotwerk::modification
