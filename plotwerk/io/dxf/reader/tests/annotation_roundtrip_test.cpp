// Dimensions, hatches, viewports, wipeouts, underlays and OLE frames
// written by our writer read back into the records they came from.

#include <gtest/gtest.h>

#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader::fixtures;

// Fills the fields shared by the dimension kinds with mostly distinct numbers, so that a value
// read into the wrong field breaks the comparison. The kind passed in must match the record the
// base is put into. The base definition point is left to the caller, because most kinds tie it to
// a point of their own.
DimensionBase base_of(std::uint8_t kind) {
    DimensionBase b = DimensionBase::make(kind);
    // The arc-length and large-radial readers take neither the clone
    // insertion point (12) nor the horizontal direction (51).
    const bool extended = kind >= 8;
    b.text_override = "<> mm";
    b.text_middle_point = {1, 2, 0};
    if (!extended) b.clone_insertion_point = {0.5, 0.25, 0};
    b.text_rotation = 0.5;
    if (!extended) b.horizontal_direction = 0.25;
    // A fixed number that does not follow from the points: the aligned dimension below spans (1,
    // 0) to (4, 4), a length of 5, yet carries 12.5. A match therefore shows that the value
    // travelled through the file and was not worked out again from the geometry.
    b.actual_measurement = 12.5;
    b.line_spacing_factor = 1.5;
    b.line_spacing_style = 2;
    b.attachment_point = 7;
    b.user_positioned_text = true;
    return b;
}

std::vector<Dimension> dimensions() {
    std::vector<Dimension> out;
    DimensionAligned aligned;
    aligned.base = base_of(1);
    aligned.first_point = {1, 0, 0};
    aligned.second_point = {4, 4, 0};
    // The kind and its base each hold a definition point. Both get the same value in one
    // assignment, and the other kinds below repeat this for whichever of their points plays that
    // part.
    aligned.definition_point = aligned.base.definition_point = {4, 6, 0};
    aligned.oblique_angle = 0.125;
    out.emplace_back(aligned);
    DimensionLinear linear;
    linear.base = base_of(0);
    linear.first_point = {1, 0, 0};
    linear.second_point = {5, 0, 0};
    linear.definition_point = linear.base.definition_point = {5, 2, 0};
    linear.rotation = 0.75;
    out.emplace_back(linear);
    DimensionRadius radius;
    radius.base = base_of(4);
    // The exception: the base definition point stays as make left it, and the center is set only
    // on the radius itself.
    radius.center = {1, 1, 0};
    radius.chord_point = {4, 5, 0};
    radius.leader_length = 2;
    out.emplace_back(radius);
    DimensionDiameter diameter;
    diameter.base = base_of(3);
    diameter.chord_point = diameter.base.definition_point = {3, 0, 0};
    diameter.far_chord_point = {-3, 0, 0};
    diameter.leader_length = 1;
    out.emplace_back(diameter);
    DimensionAngular2Ln two;
    two.base = base_of(2);
    two.first_start = {1, 0, 0};
    two.first_end = {2, 0, 0};
    two.second_start = {0, 1, 0};
    two.second_end = two.base.definition_point = {0, 2, 0};
    two.dimension_arc = {1, 1, 0};
    out.emplace_back(two);
    DimensionAngular3Pt three;
    three.base = base_of(5);
    three.dimension_arc = three.base.definition_point = {2, 2, 0};
    three.first_point = {3, 0, 0};
    three.second_point = {0, 3, 0};
    // A height off the plane, so that a dropped third coordinate would show; the arc center
    // further down does the same with 0.25.
    three.vertex = {0, 0, 0.5};
    out.emplace_back(three);
    DimensionOrdinate ordinate;
    ordinate.base = base_of(6);
    ordinate.origin = ordinate.base.definition_point = {1, 1, 0};
    ordinate.feature_location = {4, 6, 0};
    ordinate.leader_endpoint = {4, 9, 0};
    ordinate.is_ordinate_type_x = true;
    // Comes after the origin, the feature location and the axis flag, so that all three are in
    // place when the measurement is refreshed.
    ordinate.refresh_measurement();
    out.emplace_back(ordinate);
    DimensionArc arc;
    arc.base = base_of(8);
    arc.definition_point = arc.base.definition_point = {0, 5, 0};
    arc.first_point = {4, 0, 0};
    arc.second_point = {0, 4, 0};
    arc.arc_center = {0, 0, 0.25};
    arc.start_angle = 0.1;
    arc.end_angle = 1.5;
    arc.leader1_point = {1, 1, 0};
    arc.leader2_point = {2, 2, 0};
    arc.is_partial = true;
    arc.has_leader = true;
    out.emplace_back(arc);
    DimensionLargeRadial large;
    large.base = base_of(9);
    large.center = large.base.definition_point = {10, 10, 0};
    large.chord_point = {13, 14, 0};
    large.override_center = {11, 12, 0};
    large.jog_point = {12, 12, 0};
    large.jog_angle = 0.75;
    out.emplace_back(large);
    return out;
}

Hatch hatch() {
    // The first pattern line has no dashes and the second has a dash and a gap, so both an empty
    // and a filled dash list are written and read.
    Hatch h = Hatch::with_pattern({"ANSI31", "", {HatchPatternLine{0.785, {0, 0}, {-0.1, 0.1}, {}},
                                                   HatchPatternLine{0.5, {1, 2}, {3, 4}, {0.5, -0.25}}}});
    h.pattern_scale = 2;
    h.pattern_angle = 0.25;
    BoundaryPath polyline;
    // In DXF, bit 2 marks a polyline path and bit 1 an external one. The polyline bit decides how
    // the path data is laid out, so it has to agree with the edge stored here; the second path has
    // 16 without it and lists separate edges.
    polyline.flags = 2 | 1;
    polyline.edges.emplace_back(PolylineEdge{{{0, 0, 0.5}, {4, 0, 0}, {4, 3, -1}}, true});
    h.boundary_paths.push_back(polyline);
    BoundaryPath edges;
    edges.flags = 16;
    edges.edges.emplace_back(LineEdge{{0, 0}, {2, 0}});
    // Angles are in radians, from -90 to 90 degrees around (2, 1) with radius 1, so the arc starts
    // at (2, 0), where the line before it ends. The negative start angle must come back unchanged.
    edges.edges.emplace_back(CircularArcEdge{{2, 1}, 1, -1.5707963267948966, 1.5707963267948966, false});
    EllipticArcEdge ellipse;
    ellipse.center = {1, 2};
    ellipse.major_axis_end = {1, 0};
    ellipse.minor_to_major_ratio = 0.5;
    ellipse.end_angle = 3;
    edges.edges.emplace_back(ellipse);
    SplineEdge spline;
    // Eight knots fit four control points of a cubic curve: 4 + 3 + 1.
    spline.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    spline.control_points = {{0, 2, 1}, {1, 3, 1}, {2, 3, 1}, {3, 2, 1}};
    edges.edges.emplace_back(spline);
    edges.boundary_handles = {Handle(0x2A)};
    h.boundary_paths.push_back(edges);
    h.seed_points = {{1, 1}};
    h.gradient = true;
    h.gradient_name = "LINEAR";
    h.gradient_angle = 0.5;
    // One stop has an indexed color and the other an RGB color, so both ways of storing a color
    // are covered next to the pattern data.
    h.gradient_colors = {{0, Color::index(5)}, {1, Color::rgb(1, 2, 3)}};
    return h;
}

std::vector<EntityType> entities() {
    std::vector<EntityType> out;
    for (Dimension& d : dimensions()) out.emplace_back(std::move(d));
    out.emplace_back(hatch());
    Viewport v = Viewport::make();
    v.viewport_id = 2;
    v.center = {100, 80, 0};
    v.width = 120;
    v.height = 90;
    v.view_center = {10, 20, 0};
    v.view_height = 45;
    v.lens_length = 35;
    v.twist_angle = 0.5;
    v.render_mode = 2;
    v.ucs_origin = {1, 2, 3};
    v.grid_major = 4;
    out.emplace_back(v);
    Wipeout w = Wipeout::make();
    w.insertion_point = {1, 2, 0};
    w.u_vector = {4, 0, 0};
    w.v_vector = {0, 3, 0};
    w.clip_boundary_type = 2;
    // The last vertex repeats the first to close the triangle. Coordinates run from -0.5 to 0.5,
    // relative to the image and not to the drawing.
    w.clip_vertices = {{-0.5, -0.5}, {0.5, -0.5}, {0, 0.5}, {-0.5, -0.5}};
    out.emplace_back(w);
    RasterImage im = RasterImage::make({}, {2, 3, 0}, 64, 48);
    im.u_vector = {0.25, 0, 0};
    im.v_vector = {0, 0.25, 0};
    im.image_definition_handle = Handle(0x2E);
    im.clipping_enabled = true;
    im.brightness = 70;
    out.emplace_back(im);
    Underlay u = Underlay::make(UnderlayKind::Dwf);
    u.insertion_point = {5, 6, 0};
    u.scale = {2, 2, 1};
    u.rotation = 0.5;
    u.contrast = 60;
    u.fade = 10;
    u.flags = 3;
    u.clip_vertices = {{0, 0}, {3, 4}};
    out.emplace_back(u);
    Ole2Frame f = Ole2Frame::make();
    f.user_type = "Picture";
    f.upper_left = {1, 5, 0};
    f.lower_right = {4, 1, 0};
    // The payload is compared together with its division into records, so it is cut here with a
    // limit of 127 bytes; the three bytes fit in one record.
    f.payload.leading = compound::BinaryRecord::split(std::vector<std::uint8_t>{0xAB, 0xCD, 0xEF}, 127);
    out.emplace_back(f);
    return out;
}

// Compares the kind's own data; the common data is the writer's and the
// reader's business elsewhere.
template <typename R>
void expect_same(const EntityType& read, const EntityType& written) {
    const R* got = read.get_if<R>();
    // A failed ASSERT leaves only this helper, so the test goes on with the next handle.
    ASSERT_NE(got, nullptr);
    // Dereferenced without a check: the caller must pick R from the type of the written entity. It
    // is a copy, so that the next line can replace its common data without touching the document.
    R expected = *written.get_if<R>();
    record_common(expected) = record_common(*got);
    EXPECT_EQ(*got, expected);
}

TEST(AnnotationRoundTrip, WriterOutputReadsBack) {
    CadDocument doc;
    std::vector<Handle> handles;
    // The handles given out by the document are kept, because they are the key for finding the
    // same entity in the drawing read back.
    for (EntityType& e : entities()) handles.push_back(*doc.add_entity(std::move(e)));
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        auto read = write_and_read(doc, io::dxf::writer::DxfWriter::kDrawingVersion, binary);
        ASSERT_TRUE(read.has_value()) << read.error().to_string();
        const CadDocument& back = read->document;
        for (Handle h : handles) {
            SCOPED_TRACE(h.value);
            const EntityType* written = doc.get_entity(h);
            const EntityType* got = back.get_entity(h);
            ASSERT_NE(got, nullptr);
            // The last branch takes whatever the others did not match. A kind added to entities()
            // without a branch here would be looked up as a Viewport and fail the null check in
            // expect_same.
            if (written->get_if<Dimension>()) expect_same<Dimension>(*got, *written);
            else if (written->get_if<Hatch>()) expect_same<Hatch>(*got, *written);
            else if (written->get_if<Wipeout>()) expect_same<Wipeout>(*got, *written);
            else if (written->get_if<RasterImage>()) expect_same<RasterImage>(*got, *written);
            else if (written->get_if<Underlay>()) expect_same<Underlay>(*got, *written);
            else if (written->get_if<Ole2Frame>()) expect_same<Ole2Frame>(*got, *written);
            else expect_same<Viewport>(*got, *written);
        }
    }
}

}  // namespace
