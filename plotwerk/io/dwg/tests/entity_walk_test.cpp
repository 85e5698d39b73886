// The shared walks of the entity bodies: a record written by the writing
// direction (in the merged record form, texts and handles in their own
// streams) reads back field for field, in each version layout that differs.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/entity_walks.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace ent = object_reader::entities;
namespace walk = entity_walk;
using Bytes = std::vector<std::byte>;

// The walks choose most forms by family. The version decides where one family covers several
// releases: AC1027 and AC1032 are both AC24, and the two together pick the layout. The same pair
// goes to the writer, the walks and the reader, because a record can only be read under the layout
// it was written in.
struct Layout {
    DwgVersion family;
    DxfVersion version;
};

// The layouts in which some walked body differs: AC12 (plain points), AC15
// (default flags, relative values), AC18 (owned counts), AC21 (lock bit,
// text stream), AC24 (vertex ids, version bytes) and AC1032 (attribute
// text kind).
constexpr Layout kLayouts[] = {
    {DwgVersion::AC12, DxfVersion::AC1014}, {DwgVersion::AC15, DxfVersion::AC1015},
    {DwgVersion::AC18, DxfVersion::AC1018}, {DwgVersion::AC21, DxfVersion::AC1021},
    {DwgVersion::AC24, DxfVersion::AC1027}, {DwgVersion::AC24, DxfVersion::AC1032},
};

// A merged record of what write(io) writes, as the writer frames it.
struct Record {
    // The merged streams, with the reserved size field in front.
    Bytes bytes;
    // Where the handle stream begins, as the writer reports it, or 0 if it reports none.
    // reader_of() passes it on unchanged, since the reader has to be told where to look for the
    // handles.
    std::int64_t handle_start = 0;
};
// Collects the main data, texts and handles that `write` puts out through one walk::Writing and
// merges them into one record. The order matters: the size field is reserved before the body is
// written, so that the body starts behind it, and the handle start is asked for once merge() has
// joined the streams.
template <typename Write>
Record record_of(Layout l, Write&& write) {
    auto w = DwgMergedWriter::with_encoding(l.family, l.version, std::nullopt);
    w.reserve_size_field();
    walk::Writing io{w, l.family, l.version};
    write(io);
    Record out{w.merge()};
    out.handle_start = w.handle_stream_start().value_or(0);
    return out;
}

// A reader of the record's streams, placed after the size field.
DwgMergedReader reader_of(const Record& record, Layout l) {
    // The record's bytes are copied into shared storage, which `owned` also holds, so the returned
    // reader does not depend on the Record passed in or on this local.
    auto bytes = std::make_shared<const Bytes>(record.bytes);
    DwgMergedReader r(DwgBitReader(bytes, l.version, l.family));
    r.owned = bytes;
    // From AC21 on the texts have a stream of their own, so the text and handle readers are both
    // placed from the handle start. Earlier layouts keep texts in the main data, and only the
    // handle reader has to move.
    if (l.family >= DwgVersion::AC21)
        r.setup_text_and_handle(record.handle_start);
    else
        r.reposition_handle_reader(record.handle_start);
    // Steps over the 32 bits that record_of() reserved for the size. Without this the first field
    // of the body would be read out of the size field and every later one would be shifted.
    r.set_position_in_bits(32);
    return r;
}

// The body read from the record, and the record that reading writes again:
// equal to the first when every field the walk writes was read into the
// body. The reader must end where the writer did, without an error.
void expect_read_to_end(const DwgMergedReader& r) {
    // The error text is only built when the check fails, because gtest evaluates the streamed
    // message on failure alone.
    EXPECT_TRUE(r.check_error()) << r.check_error().error().text();
    // Comparing values is not enough: a walk that leaves out the last field when reading would
    // still return the fields before it correctly. Leftover bits in the main stream show that
    // case.
    EXPECT_EQ(r.main_remaining_bits(), 0);
}

// `walk_body(io, body)` walks a body in either direction (for walks that
// take more than the body).
template <typename D, typename Walk>
D written_and_read(const D& d, Layout l, Walk&& walk_body) {
    // Takes the body by value because a walk needs a mutable body in both directions, and `d` must
    // stay as the caller gave it. The same lambda writes the first record and the rewritten one,
    // so a difference in the bytes can only come from the bodies.
    const auto write = [&](D body) { return record_of(l, [&](walk::Writing& io) { walk_body(io, body); }); };
    const Record record = write(d);
    DwgMergedReader r = reader_of(record, l);
    // Starts from the defaults of D. Where a layout has no place for a field, the tests below
    // therefore expect a default back and not the value that was written.
    D back;
    walk::Reading io{r, l.family, l.version};
    walk_body(io, back);
    expect_read_to_end(r);
    // This covers each stored field without needing operator== on D. It cannot show a field that
    // the layout leaves out: an insert's owned count of 4 is not stored at AC1015, reads back as
    // 0, and both records are still the same. The tests state such differences by version
    // themselves.
    EXPECT_EQ(write(back).bytes, record.bytes);
    return back;
}
template <typename D>
D written_and_read(const D& d, Layout l) {
    // The lambda is generic because it is called with a walk::Writing and a walk::Reading, and the
    // type of the body picks the walk.
    return written_and_read(d, l, [](auto& io, D& body) { walk::walk(io, body); });
}

// A unit vector, as 0.36 + 0.64 = 1, that lies off the z axis. A layout with a short form for the
// default normal {0, 0, 1} has to store this one in full.
constexpr DwgPoint3 kTilted{0, 0.6, 0.8};

// The helper already compares the records, so the expectations here pick out single fields.
// Several of them, such as the point's x_axis_angle and the arc's end_angle, come last in their
// body, where a slip in an earlier field would show.
TEST(EntityWalk, GeometryBodiesReadBackAsWritten) {
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(static_cast<int>(l.version));
        const ent::PointData p = written_and_read(ent::PointData{{1, 2, 3}, 0.5, kTilted, 0.25}, l);
        EXPECT_EQ(p.position, (DwgPoint3{1, 2, 3}));
        EXPECT_EQ(p.x_axis_angle, 0.25);
        // Nothing is expected of the result because the checks inside the helper are the test.
        // With thickness 0 and the normal along z, this body takes the default forms that the
        // tilted bodies around it avoid.
        written_and_read(ent::CircleData{{1, 2, 3}, 4, 0, {0, 0, 1}}, l);
        const ent::ArcData a = written_and_read(ent::ArcData{{1, 2, 3}, 4, 0.5, kTilted, 0.25, 3}, l);
        EXPECT_EQ(a.end_angle, 3);
        // A line in the plane z = 0 and one out of it (its z stored only then).
        for (const ent::LineData& line : {ent::LineData{{1, 2, 0}, {1, 5, 0}, 0, {0, 0, 1}},
                                          ent::LineData{{1, 2, 3}, {4, 2, -3}, 0.5, kTilted}})
            EXPECT_EQ(written_and_read(line, l).end, line.end);
        const ent::EllipseData e = written_and_read(ent::EllipseData{{1, 2, 3}, {4, 0, 0}, kTilted, 0.5, 0.1, 2}, l);
        EXPECT_EQ(e.major_axis, (DwgPoint3{4, 0, 0}));
        EXPECT_EQ(written_and_read(ent::RayData{{1, 2, 3}, kTilted}, l).direction, kTilted);
        const ent::SolidData s = written_and_read(ent::SolidData{{{{1, 2}, {3, 4}, {5, 6}, {7, 8}}}, 0.5, 9, kTilted}, l);
        EXPECT_EQ(s.corners[3][1], 8);
        EXPECT_EQ(s.elevation, 9);
        // A flat face without edge flags, and a raised one with them.
        const ent::Face3dData flat{{DwgPoint3{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0};
        const ent::Face3dData raised{{DwgPoint3{0, 0, 2}, {1, 0, 0}, {1, 1, 3}, {0, 1, 3}}, 0x5};
        for (const ent::Face3dData& f : {flat, raised}) {
            const ent::Face3dData back = written_and_read(f, l);
            EXPECT_EQ(back.corners, f.corners);
            EXPECT_EQ(back.invisible_edges, f.invisible_edges);
        }
        // The style is a handle and travels in the handle stream, while the shape number is in the
        // main data, so checking both covers both readers.
        const ent::ShapeData sh =
            written_and_read(ent::ShapeData{{1, 2, 3}, 2, 0.5, 0.75, 0.1, 0.2, 7, kTilted, Handle(0x2A)}, l);
        EXPECT_EQ(sh.shape_number, 7);
        EXPECT_EQ(sh.style, Handle(0x2A));
    }
}

// A model record of each kind of the table, its fields off their defaults,
// comes back equal through its body, written and read.
template <typename T>
void expect_kind_round_trip(const T& model, Layout l) {
    using K = entity_kinds::Kind<T>;
    // The model becomes a body, the body a record, and the way back ends in a new model that is
    // compared as a whole. Anything the body does not carry must be left at its default in the
    // sample, as it could not come back.
    EXPECT_EQ(K::model(written_and_read(K::body(model), l)), model) << K::code;
}

// A mapping that forgot a field would still pass if the sample held that field's default. A field
// added to one of these kinds therefore needs a value of its own here.
TEST(EntityWalk, KindTableModelsComeBackThroughTheirBodies) {
    const Vector3 n{0, 0.6, 0.8};
    Point point = Point::make();
    point.location = {1, 2, 3}, point.thickness = 0.5, point.normal = n, point.x_axis_angle = 0.25;
    Line line = Line::make();
    line.start = {1, 2, 3}, line.end = {4, 5, 6}, line.thickness = 0.5, line.normal = n;
    Circle circle = Circle::make();
    circle.center = {1, 2, 3}, circle.radius = 4, circle.thickness = 0.5, circle.normal = n;
    Arc arc = Arc::make();
    arc.center = {1, 2, 3}, arc.radius = 4, arc.normal = n, arc.start_angle = 0.5, arc.end_angle = 2;
    Ellipse ellipse = Ellipse::make();
    ellipse.center = {1, 2, 3}, ellipse.major_axis = {4, 0, 0}, ellipse.normal = n;
    ellipse.minor_axis_ratio = 0.5, ellipse.start_parameter = 0.1, ellipse.end_parameter = 3;
    Face3D face = Face3D::make({0, 0, 1}, {1, 0, 1}, {1, 1, 2}, {0, 1, 2});
    face.invisible_edges = 0x9;
    Shape shape = Shape::make();
    shape.insertion_point = {1, 2, 3}, shape.size = 2, shape.rotation = 0.5, shape.relative_x_scale = 0.75;
    shape.oblique_angle = 0.1, shape.thickness = 0.2, shape.shape_number = 7, shape.normal = n;
    shape.style_handle = Handle(0x2A);
    // The models are built once and expected back unchanged from AC1014 to AC1032, since the
    // fields set above are stored in every one of these layouts.
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(static_cast<int>(l.version));
        expect_kind_round_trip(point, l);
        expect_kind_round_trip(line, l);
        expect_kind_round_trip(circle, l);
        expect_kind_round_trip(arc, l);
        expect_kind_round_trip(ellipse, l);
        expect_kind_round_trip(Ray::make({1, 2, 3}, {0, 0.6, 0.8}), l);
        expect_kind_round_trip(XLine::make({1, 2, 3}, {0.6, 0.8, 0}), l);
        expect_kind_round_trip(face, l);
        expect_kind_round_trip(shape, l);
    }
}

TEST(EntityWalk, ViewAndLineStyleBodiesReadBackAsWritten) {
    ViewBorder border = ViewBorder::make();
    border.flags = 3;
    border.first_corner = {1, 2};
    border.second_corner = {3, 4};
    border.soft_reference = Handle(0x50);
    border.hard_reference = Handle(0x51);
    border.values[ViewBorder::kRotation] = 0.5;

    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(static_cast<int>(l.version));
        // The border is walked as the model type itself, with no separate body, so whole values
        // can be compared. Its two references come back through the handle stream.
        EXPECT_EQ(written_and_read(border, l), border);

        ent::ViewportData viewport;
        viewport.center = {5, 5, 0};
        viewport.width = 10;
        viewport.height = 8;
        viewport.view_target = {1, 1, 0};
        viewport.view_direction = {0, 0, 1};
        viewport.view_height = 20;
        viewport.lens_length = 50;
        viewport.view_center = {3, 4};
        viewport.grid_spacing = {0.5, 0.5};
        viewport.circle_zoom = 1000;
        viewport.grid_major = 5;
        viewport.frozen_layer_count = 2;
        viewport.status_flags = 0x8060;
        viewport.style_sheet = "monochrome.ctb";
        viewport.shade_plot_mode = 2;
        viewport.use_default_lights = true;
        viewport.default_lighting_type = 1;
        viewport.brightness = 0.5;
        viewport.ambient_color = Color::from_index(250);
        const ent::ViewportData vp = written_and_read(viewport, l);
        EXPECT_EQ(vp.width, 8 + 2);
        // Fields that arrived with later versions: the style sheet is kept from AC15 on and the
        // shade plot mode from AC18 on. Before that the reading gives an empty text and 0.
        EXPECT_EQ(vp.style_sheet, l.family <= DwgVersion::AC12 ? "" : "monochrome.ctb");
        EXPECT_EQ(vp.shade_plot_mode, l.family >= DwgVersion::AC18 ? 2 : 0);
        // Three outcomes: the stored index 250 from AC21 on, by layer at AC12, and by block for
        // AC15 and AC18 between them.
        EXPECT_EQ(vp.ambient_color, l.family >= DwgVersion::AC21 ? Color::from_index(250)
                                    : l.family <= DwgVersion::AC12 ? Color::by_layer()
                                                                   : Color::by_block());

        // A light without the photometric part, with it but no data, and
        // with its data.
        for (int photometric = 0; photometric < 3; ++photometric) {
            // The passes set two switches. Pass 0 has both off, pass 1 turns on `photometric`
            // alone, and pass 2 adds `photometric_data_present` and the web file.
            ent::LightData light;
            light.class_version = 1;
            light.name = "Lamp";
            light.light_type = 2;
            light.status = true;
            light.color = Color::from_index(2);
            light.intensity = 1.5;
            light.position = {1, 2, 3};
            light.target = {1, 2, 0};
            light.falloff_angle = 0.5;
            light.shadow_map_size = 256;
            light.shadow_map_softness = 1;
            light.photometric = photometric > 0;
            light.photometric_data_present = photometric > 1;
            light.has_web_file = photometric > 1;
            light.web_file = photometric > 1 ? std::optional<std::string>("lamp.ies") : std::nullopt;
            // Set in all three passes although only pass 2 stores them. In pass 1 the 0.75 in
            // d7[5] stays out of the record and 0 comes back, which shows that the switches decide
            // and not the values.
            light.photometric_values.s8 = 9;
            light.photometric_values.d7[5] = 0.75;
            // The reader takes the photometric switch from the drawing.
            const ent::LightData back = written_and_read(light, l, [&](auto& io, ent::LightData& body) {
                // When writing, the body already holds this value and the line changes nothing.
                // When reading, the body is fresh, and without the line the walk would go by the
                // default switch instead of the one the record was written with.
                body.photometric = light.photometric;
                walk::walk(io, body);
            });
            EXPECT_EQ(back.name, "Lamp");
            EXPECT_EQ(back.web_file, light.web_file);
            EXPECT_EQ(back.photometric_values.d7[5], photometric > 1 ? 0.75 : 0);
        }

        ent::MLineData mline;
        mline.scale = 2;
        mline.justification = 1;
        mline.base_point = {1, 2, 0};
        mline.extrusion = kTilted;
        mline.open_closed = 3;
        // The counts stand beside the lists and have to agree with them: the loop below adds two
        // vertices, each with two segments.
        mline.lines_per_vertex = 2;
        mline.vertex_count = 2;
        mline.style = Handle(0x70);
        // The x of the point is the index, so the vertices differ and the second one is expected
        // at {1, 0, 0}.
        for (int i = 0; i < 2; ++i)
            mline.vertices.push_back({{{{0, 0.5}, {}}, {{1.5}, {0.25, 0.75}}}, {1.0 * i, 0, 0}, {1, 0, 0}, {0, 1, 0}});
        const ent::MLineData m = written_and_read(mline, l);
        // Ends the test when a vertex is missing, before vertices[1] is indexed. The same pattern
        // guards the block labels and the light polylines further down.
        ASSERT_EQ(m.vertices.size(), 2u);
        // The innermost list of the last segment of the last vertex: a wrong length in any list
        // before it would move these two values.
        EXPECT_EQ(m.vertices[1].segments[1].area_fill_parameters, (std::vector<double>{0.25, 0.75}));
        EXPECT_EQ(m.vertices[1].point, (DwgPoint3{1, 0, 0}));
    }
}

// viewport_pairs() is one table of field pairs used in both directions, and its last argument says
// which side is assigned. The model goes to the record body, through a written record, and back to
// a new model, so a pair missing from the table leaves a default in `out` and the comparison
// fails.
TEST(EntityWalk, ViewportFieldPairsComeBackThroughTheRecord) {
    Viewport v = Viewport::make();
    v.center = {5, 5, 0}, v.width = 10, v.height = 8, v.view_target = {1, 1, 0}, v.view_direction = {0, 0.6, 0.8};
    v.twist_angle = 0.1, v.view_height = 20, v.lens_length = 35, v.front_clip = 1, v.back_clip = 2;
    v.snap_angle = 0.2, v.view_center = {3, 4, 0}, v.snap_base_point = {1, 1, 0}, v.snap_spacing = {2, 2, 0};
    v.grid_spacing = {5, 5, 0}, v.circle_zoom_percent = 500, v.style_sheet = "mono.ctb", v.ucs_at_origin = true;
    v.ucs_per_viewport = true, v.ucs_origin = {1, 2, 3}, v.ucs_x_axis = {0, 1, 0}, v.ucs_y_axis = {-1, 0, 0};
    v.elevation = 4, v.ucs_ortho_type = 2;
    ent::ViewportData d;
    entity_kinds::viewport_pairs(v, d, entity_kinds::ToRecord{});
    // One layout is enough, as the pairs do not depend on the version, but it has to be a late
    // one: AC12, for instance, would lose the style sheet and the models would differ.
    const ent::ViewportData back = written_and_read(d, {DwgVersion::AC24, DxfVersion::AC1027});
    Viewport out = Viewport::make();
    entity_kinds::viewport_pairs(out, back, entity_kinds::ToModel{});
    EXPECT_EQ(out, v);
}

TEST(EntityWalk, SplineFormsReadBackAsWritten) {
    ent::SplineData control;
    // Scenario 1 is the spline given by knots and control points, scenario 2 below the one given
    // by fit points and end tangents. Each sample fills only the lists of its own form.
    control.scenario = 1;
    control.spline_flags = 0x10;
    control.knot_parameter = 15;
    control.degree = 2;
    control.rational = control.periodic = control.weighted = true;
    control.knot_tolerance = 1e-7;
    control.control_tolerance = 1e-8;
    // The lists have to fit each other: 3 control points of degree 2 need 3 + 2 + 1 = 6 knots, and
    // there is one weight for each control point.
    control.knots = {0, 0, 0, 1, 1, 1};
    control.control_points = {{0, 0, 0}, {1, 2, 0}, {3, 0, 1}};
    control.weights = {1, 0.5, 1};
    ent::SplineData fit;
    fit.scenario = 2;
    fit.spline_flags = 0x9;
    fit.knot_parameter = 0;
    fit.degree = 3;
    fit.fit_tolerance = 1e-6;
    fit.start_tangent = {1, 0, 0};
    fit.end_tangent = {0, 1, 0};
    fit.fit_points = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(static_cast<int>(l.version));
        const ent::SplineData c = written_and_read(control, l);
        EXPECT_EQ(c.scenario, 1);
        EXPECT_EQ(c.weights, control.weights);
        EXPECT_EQ(c.knots, control.knots);
        // Only the flags of AC1027 and later say the fit spline is closed.
        for (std::int32_t flags : {0x9, 0xD}) {
            // The two values differ only in bit 0x4. With 0xD the spline reads back as closed at
            // AC1027 and AC1032, while at AC1021 the same flags give false; 0x9 gives false in
            // each layout.
            fit.spline_flags = flags;
            const ent::SplineData f = written_and_read(fit, l);
            EXPECT_EQ(f.scenario, 2);
            EXPECT_EQ(f.fit_points, fit.fit_points);
            EXPECT_EQ(f.closed, l.version >= DxfVersion::AC1027 && flags == 0xD);
        }
        // The helix body begins with a whole spline, so its own fields are only right if the
        // spline walk ends at the proper bit. The constraint type is its last field. The values
        // are given by position and follow the member order of HelixData.
        ent::HelixData helix{control, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 1, 3.5, 0.25, 29, 1, true, 2};
        const ent::HelixData h = written_and_read(helix, l);
        EXPECT_EQ(h.turns, 3.5);
        EXPECT_EQ(h.constraint_type, 2);
        EXPECT_EQ(h.spline.control_points, control.control_points);
    }
}

TEST(EntityWalk, InsertScaleFormsReadBackAsWritten) {
    struct Case {
        double x, y, z;
    };
    // Each stored form of the scales: all one, x one, all alike, each its own.
    const Case cases[] = {{1, 1, 1}, {1, 2, 3}, {2, 2, 2}, {2, 3, -4}};
    for (const Layout& l : kLayouts)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(l.version) << " " << c.x << " " << c.y << " " << c.z);
            ent::MInsertData d;
            // Four owned records are claimed but none is written, as only the body is walked here.
            // The count is stored from AC18 on, so AC1015 gives 0 back and AC1018 gives 4.
            d.insert = {{1, 2, 3}, c.x, c.y, c.z, 0.5, kTilted, Handle(0x30), true, 4};
            d.column_count = 3;
            d.row_count = 2;
            d.column_spacing = 1.5;
            d.row_spacing = 2.5;
            const ent::MInsertData back = written_and_read(d, l);
            EXPECT_EQ(back.insert.scale_x, c.x);
            EXPECT_EQ(back.insert.scale_y, c.y);
            EXPECT_EQ(back.insert.scale_z, c.z);
            EXPECT_EQ(back.insert.block_header, Handle(0x30));
            EXPECT_EQ(back.insert.owned_count, l.family >= DwgVersion::AC18 ? 4 : 0);
            // The array fields follow the insert, so the last of them also shows that the chosen
            // scale form was read at the length it was written.
            EXPECT_EQ(back.row_spacing, 2.5);
        }
}

TEST(EntityWalk, TextAndAttributesReadBackAsWritten) {
    // All defaults (every flag set), and every field off its default.
    ent::TextData plain;
    plain.text = "plain";
    plain.insertion_point = {1, 2, 0};
    plain.height = 2.5;
    ent::TextData full;
    // The accented letter makes the encoding matter: texts are code page bytes before AC1021 and
    // UTF-16 from there on, and both have to give the same string back.
    full.text = "caf\u00E9 full";
    full.insertion_point = {1, 2, 3};
    // The z is 3 in both points on purpose. A DWG text stores one elevation for its insertion and
    // alignment points, so two different heights could not both come back.
    full.alignment_point = {4, 5, 3};
    full.extrusion = kTilted;
    full.thickness = 0.5;
    full.oblique_angle = 0.1;
    full.rotation = 0.2;
    full.height = 2.5;
    full.width_factor = 0.75;
    full.style = Handle(0x11);
    full.generation = 2;
    full.horizontal_alignment = 1;
    full.vertical_alignment = 3;
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(static_cast<int>(l.version));
        for (const ent::TextData& t : {plain, full}) {
            const ent::TextData back = written_and_read(t, l);
            EXPECT_EQ(back.text, t.text);
            EXPECT_EQ(back.alignment_point, t.alignment_point);
            EXPECT_EQ(back.width_factor, t.width_factor);
            EXPECT_EQ(back.vertical_alignment, t.vertical_alignment);
        }
        // Attribute fields around the text (the R2018 multi-line text form
        // is each direction's own and not written here).
        ent::AttributeData a;
        a.text = full;
        a.tag = "TAG";
        a.prompt = "Prompt?";
        a.field_length = 12;
        a.flags = 0x9;
        a.lock_position = true;
        // definition_fields() takes a handler for multi-line text. These attributes have one line,
        // so a call to the handler in either direction means that the walk took the wrong branch,
        // and the test fails there.
        auto one_line = [](auto&, auto&) { FAIL() << "a one-line attribute"; };
        const ent::AttributeData back = written_and_read(
            a, l, [&](auto& io, ent::AttributeData& body) { walk::definition_fields(io, body, one_line); });
        EXPECT_EQ(back.tag, "TAG");
        EXPECT_EQ(back.prompt, "Prompt?");
        EXPECT_EQ(back.field_length, 12);
        EXPECT_EQ(back.flags, 0x9);
        EXPECT_EQ(back.lock_position, l.family >= DwgVersion::AC21);
        EXPECT_EQ(back.text.text, full.text);
    }
}

TEST(EntityWalk, MTextLayoutsReadBackAsWritten) {
    ent::MTextData d;
    d.text = "one\\Ptwo";
    d.insertion_point = {1, 2, 3};
    d.extrusion = kTilted;
    d.x_axis_direction = {0, 1, 0};
    d.rectangle_width = 10;
    d.rectangle_height = 4;
    d.text_height = 2.5;
    d.extents_height = 5;
    d.extents_width = 9;
    d.style = Handle(0x11);
    d.line_spacing_factor = 1.25;
    d.background_scale_factor = 1.75;
    d.background_color = Color::from_index(3);
    d.background_transparency = 0x02000080;
    d.attachment = 5;
    d.drawing_direction = 3;
    d.line_spacing_style = 2;
    d.frame_attachment = 5;
    // These repeat values set above: 10 and 4 are the rectangle's width and height, 5 and 9 the
    // height and width of the extents, and frame_attachment equals attachment.
    d.frame_sizes = {10, 4, 5, 9};
    d.column_type = 2;
    d.column_count = 2;
    d.column_width = 4.5;
    d.gutter = 0.5;
    // One height for each of the two columns counted above.
    d.column_heights = {3, 2};
    struct Case {
        const char* name;
        ent::MTextLayout layout;
        std::uint32_t background;
        bool annotative;
    };
    // Each part of the layout that a version adds; a frame without fill
    // carries the fill fields only in the frame layout.
    const Case cases[] = {
        {"R14", {}, 0, false},
        {"R2000", {false, true}, 0, false},
        {"R2004 fill", {false, true, true}, 0x1, false},
        {"R2007 frame only", {true, true, true}, 0x10, false},
        {"R2018 frame only", {true, true, true, true, true}, 0x10, false},
        {"R2018 annotative", {true, true, true, true, true}, 0x3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is framed as AC1032 in every case, also for the one named R14. What varies is
        // the layout handed to mtext_fields(), which says which parts are present.
        const Layout l{DwgVersion::AC24, DxfVersion::AC1032};
        ent::MTextData in = d;
        in.background_flags = c.background;
        in.annotative = c.annotative;
        const ent::MTextData back = written_and_read(
            in, l, [&](auto& io, ent::MTextData& body) { walk::mtext_fields(io, body, c.layout); });
        EXPECT_EQ(back.text, d.text);
        EXPECT_EQ(back.annotative, c.annotative);
        // The column heights need the AC1032 block and a text that is not annotative. The two
        // R2018 cases use the same layout, yet the first returns {3, 2} and the annotative one an
        // empty list.
        EXPECT_EQ(back.column_heights, c.layout.ac1032_block && !c.annotative ? d.column_heights
                                                                              : std::vector<double>{});
    }
}

TEST(EntityWalk, ReferenceBodiesReadBackAsWritten) {
    using Points = std::vector<std::array<double, 2>>;
    // A clip rectangle without its count, a counted polygon.
    const std::pair<std::int16_t, Points> clips[] = {{1, {{-1, -1}, {2, 3}}},
                                                     {2, {{0, 0}, {4, 0}, {4, 3}, {0, 3}}}};
    for (const Layout& l : kLayouts)
        for (const auto& [type, points] : clips) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(l.version) << " clip " << type);
            // The clip type has to match the points: type 1 goes with two corners and type 2 with
            // a list of any length, here four. The reactor is the second of two handles, so its
            // check below also covers their order.
            ent::RasterImageData image{points, {1, 2, 3}, {0.5, 0, 0}, {0, 0.5, 0}, {640, 480}, Handle(0x80),
                                       Handle(0x81), 0, 7, type, true, true, 60, 40, 10};
            const ent::RasterImageData back = written_and_read(image, l);
            EXPECT_EQ(back.clip_vertices, points);
            EXPECT_EQ(back.clip_mode, l.family >= DwgVersion::AC24);
            EXPECT_EQ(back.reactor, Handle(0x81));
            // An underlay carries no clip type, so the two-point and the four-point list both go
            // through the same form here.
            const ent::UnderlayData underlay{points, kTilted, {1, 2, 3}, 2, 3, 4, 0.5, Handle(0x90), 16, 80, 20};
            EXPECT_EQ(written_and_read(underlay, l).clip_vertices, points);
            ent::Ole2FrameData frame;
            frame.version = 2;
            frame.mode = 1;
            // A zero byte in the middle and two bytes above 0x7F: a copy that stopped at zero
            // would lose the rest, so the data has to travel by its length.
            frame.data = {0x80, 0x00, 0x41, 0xFF};
            frame.trailing = 1;
            const ent::Ole2FrameData f = written_and_read(frame, l);
            EXPECT_EQ(f.data, frame.data);
            EXPECT_EQ(f.trailing, l.family >= DwgVersion::AC15 ? 1 : 0);
        }
}

TEST(EntityWalk, LightPolylinesReadBackAsWritten) {
    ent::LwPolylineData plain;
    plain.vertices = {{0, 0}, {1, 0}, {1, 1}};
    ent::LwPolylineData full;
    // The flags tell which optional parts the record holds. A value added to this sample without
    // its flag would be left out of the record and come back as a default.
    full.flags = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x200 | 0x400;
    full.constant_width = 0.5;
    full.elevation = 2;
    full.thickness = 0.25;
    full.normal = kTilted;
    // The last two vertices share x = 3, so a form that stores coordinates relative to the vertex
    // before meets an unchanged one as well as changed ones.
    full.vertices = {{0, 0, 0.5, 0.1, 0.2, 1}, {3, 1, 0, 0, 0, 2}, {3, 4, -1, 0.3, 0.3, 3}};
    for (const Layout& l : kLayouts)
        for (const bool raw : {false, true})
            for (const ent::LwPolylineData& d : {plain, full}) {
                SCOPED_TRACE(testing::Message() << static_cast<int>(l.version) << " raw " << raw << " " << d.flags);
                // `raw` selects how the points are stored and is not part of the record, so the
                // lambda hands the same choice to both directions. The checks then look at the
                // last vertex, where a slip in an earlier one would show.
                const ent::LwPolylineData back =
                    written_and_read(d, l, [&](auto& io, ent::LwPolylineData& body) { walk::walk(io, body, raw); });
                ASSERT_EQ(back.vertices.size(), d.vertices.size());
                EXPECT_EQ(back.vertices[2].bulge, d.vertices[2].bulge);
                EXPECT_EQ(back.vertices[2].vertex_id, d.vertices[2].vertex_id);
                EXPECT_EQ(back.normal, d.normal);
            }
}

TEST(EntityWalk, PolylineBodiesReadBackAsWritten) {
    struct Widths {
        // The widths written, then those expected back. A negative start in the record means that
        // both widths are equal and no end follows: 2 and 2 are stored as -2. A start of -0.5 with
        // end 1 must therefore go out as 0.5, or the reader would take 0.5 for both and read the
        // end width as the bulge. The end has no such meaning, so -1 keeps its sign.
        double start, end, start_read, end_read;
    };
    // Both written, equal ones as one negated value, a zero start with an
    // end; a negative width (never valid) keeps its magnitude and the fields
    // after it.
    const Widths widths[] = {{0.5, 1.0, 0.5, 1.0},   {2.0, 2.0, 2.0, 2.0},   {0.0, 2.0, 0.0, 2.0},
                             {0.0, 0.0, 0.0, 0.0},   {-2.0, -2.0, 2.0, 2.0}, {-0.5, 1.0, 0.5, 1.0},
                             {0.5, -1.0, 0.5, -1.0}};
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(static_cast<int>(l.version));
        for (const Widths& wd : widths) {
            const ent::Vertex2dData v =
                written_and_read(ent::Vertex2dData{{1, 2, 3}, wd.start, wd.end, 0.5, 0.25, 77, 0x9}, l);
            EXPECT_EQ(v.start_width, wd.start_read);
            EXPECT_EQ(v.end_width, wd.end_read);
            EXPECT_EQ(v.bulge, 0.5);
            EXPECT_EQ(v.vertex_id, l.family >= DwgVersion::AC24 ? 77 : 0);
        }
        EXPECT_EQ(written_and_read(ent::Vertex3dData{0x20, {1, 2, 3}}, l).point, (DwgPoint3{1, 2, 3}));
        // In a polyface face the sign of an index says whether the edge is visible, so -2 must not
        // come back as 2.
        EXPECT_EQ(written_and_read(ent::PfaceFaceData{{1, -2, 3, 0}}, l).indices[1], -2);
        // The number of owned vertices is stored from AC18 on. The four polyline bodies below are
        // all written with 5, and the older layouts give 0 back.
        const std::int32_t owned = l.family >= DwgVersion::AC18 ? 5 : 0;
        const ent::Polyline2dData p2 = written_and_read(ent::Polyline2dData{0.5, 1, 0.25, 3, kTilted, 5, 1, 6}, l);
        EXPECT_EQ(p2.owned_count, owned);
        EXPECT_EQ(p2.curve_type, 6);
        EXPECT_EQ(written_and_read(ent::Polyline3dData{1, 1, 5}, l).owned_count, owned);
        EXPECT_EQ(written_and_read(ent::PolygonMeshData{16, 6, 3, 4, 5, 6, 5}, l).n_density, 6);
        EXPECT_EQ(written_and_read(ent::PolyfaceMeshData{8, 6, 5}, l).face_count, 6);
    }
}

TEST(EntityWalk, AnnotationBodiesReadBackAsWritten) {
    // Shared by the eight dimension kinds below, each of which puts its own points and angles
    // after this part.
    ent::CommonDimensionData common;
    common.version = 1;
    common.extrusion = kTilted;
    common.text_midpoint = {1, 2};
    common.elevation = 3;
    common.flags = 1;
    common.user_text = "<> mm";
    common.text_rotation = 0.1;
    common.horizontal_direction = 0.2;
    common.insertion_scale = {2, 2, 2};
    common.insertion_rotation = 0.3;
    common.line_spacing_factor = 1.5;
    common.actual_measurement = 12.5;
    common.clone_insertion_point = {4, 5};
    common.dimension_style = Handle(0x21);
    common.block = Handle(0x22);
    common.attachment_point = 5;
    common.line_spacing_style = 2;
    common.first_flag = common.flip_arrow1 = common.flip_arrow2 = true;

    ent::LeaderData leader;
    leader.vertices = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}};
    leader.origin = {0, 0, 0};
    leader.extrusion = kTilted;
    leader.x_direction = {1, 0, 0};
    leader.block_offset = {0.5, 0, 0};
    leader.end_point_projection = {0, 0.5, 0};
    leader.dimension_gap = 0.09;
    leader.box_height = 1.5;
    leader.box_width = 2.5;
    leader.arrowhead_size = 0.18;
    leader.annotation = Handle(0x40);
    leader.dimension_style = Handle(0x41);
    leader.annotation_type = 1;
    leader.path_type = 1;
    leader.arrowhead_type = 8;
    leader.leader_value = 3;
    leader.by_block_color = 4;
    leader.leading_flag = leader.hook_line_on_x_direction = leader.arrowhead_on = true;
    leader.r14_flag1 = leader.trailing_flag2 = true;

    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(static_cast<int>(l.version));
        const ent::LinearDimensionData linear = written_and_read(
            ent::LinearDimensionData{common, {1, 0, 0}, {5, 0, 0}, {5, 2, 0}, 0.25, 0.5}, l);
        EXPECT_EQ(linear.common.user_text, "<> mm");
        EXPECT_EQ(linear.common.block, Handle(0x22));
        // The measurement is stored from AC15 on; at AC12 the 12.5 is dropped and 0 comes back.
        EXPECT_EQ(linear.common.actual_measurement, l.family >= DwgVersion::AC15 ? 12.5 : 0);
        EXPECT_EQ(linear.rotation, 0.5);
        EXPECT_TRUE(written_and_read(ent::OrdinateDimensionData{common, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, true}, l)
                        .x_type);
        // For the remaining kinds the common part has been checked above, and their own fields are
        // covered by the record comparison in the helper.
        written_and_read(ent::AlignedDimensionData{common, {1, 0, 0}, {5, 0, 0}, {5, 2, 0}, 0.25}, l);
        written_and_read(ent::RadialDimensionData{common, {1, 0, 0}, {2, 0, 0}, 0.75}, l);
        written_and_read(ent::Angular3PtDimensionData{common, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, l);
        written_and_read(ent::Angular2LnDimensionData{common, {9, 8}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, l);
        written_and_read(ent::LargeRadialDimensionData{common, {1, 0, 0}, {2, 0, 0}, 0.4, {3, 0, 0}, {4, 0, 0}}, l);
        written_and_read(ent::ArcDimensionData{common, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, true, 0.1, 0.2,
                                               true, {5, 0, 0}, {6, 0, 0}},
                         l);

        const ent::LeaderData back = written_and_read(leader, l);
        EXPECT_EQ(back.vertices, leader.vertices);
        // Leader fields that later layouts dropped: the box width is stored up to AC1021 and the
        // by-block colour only at AC12. Elsewhere both read as 0.
        EXPECT_EQ(back.box_width, l.version <= DxfVersion::AC1021 ? 2.5 : 0);
        EXPECT_EQ(back.by_block_color, l.family <= DwgVersion::AC12 ? 4 : 0);
        EXPECT_EQ(back.dimension_style, Handle(0x41));

        const ent::ToleranceData tolerance =
            written_and_read(ent::ToleranceData{"{\\Fgdt;j}0.1", {1, 2, 3}, {1, 0, 0}, kTilted, Handle(0x60),
                                                0.25, 0.125, 7},
                             l);
        EXPECT_EQ(tolerance.text, "{\\Fgdt;j}0.1");
        // Only AC12 stores the gap of 0.125. The later layouts are expected to give 0.09, whatever
        // gap was written.
        EXPECT_EQ(tolerance.gap, l.family <= DwgVersion::AC12 ? 0.125 : 0.09);
    }
}

TEST(EntityWalk, MultiLeaderReadsBackAsWritten) {
    ent::MultiLeaderData d;
    d.style = Handle(0x21);
    // Uses the highest of the 32 bits, so a pass through a signed or narrower type that changed
    // the value would be noticed.
    d.property_override_flags = 0x80000001u;
    d.leader_line_type_value = 2;
    d.leader_line_color = Color::from_index(3);
    d.leader_line_weight = 30;
    d.arrowhead = Handle(0x22);
    d.arrowhead_size = 0.25;
    d.block_content_scale = {1, 2, 3};
    // One override without a handle and one with, so both states of the optional go through the
    // record. The list is stored before R2010 only and comes back empty after that.
    d.arrowhead_overrides = {{true, std::nullopt}, {false, Handle(0x23)}};
    d.block_labels = {BlockAttribute{Handle(0x24), 3, 1.5, "label"}};
    d.justification = 6;
    d.top_text_attachment_direction = 4;
    d.extended_to_text = true;
    // One leader line, which the layouts before R2010 give the entity's
    // line settings.
    d.context.leader_roots.emplace_back().lines.emplace_back().points = {{0, 0, 0}, {1, 1, 0}};
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(static_cast<int>(l.version));
        const ent::MultiLeaderData back = written_and_read(d, l);
        const bool r2010 = l.family >= DwgVersion::AC24;
        EXPECT_EQ(back.style, Handle(0x21));
        // The text style was never set, and it has to come back as absent rather than as a handle
        // of zero.
        EXPECT_FALSE(back.text_style.has_value());
        EXPECT_EQ(back.property_override_flags, 0x80000001u);
        EXPECT_EQ(back.block_content_scale, (DwgPoint3{1, 2, 3}));
        EXPECT_EQ(back.arrowhead_overrides.size(), r2010 ? 0u : 2u);
        ASSERT_EQ(back.block_labels.size(), 1u);
        EXPECT_EQ(back.block_labels[0], d.block_labels[0]);
        EXPECT_EQ(back.justification, 6);
        // Stored from R2010 on; before that the reading gives 9 in place of the 4 written.
        EXPECT_EQ(back.top_text_attachment_direction, r2010 ? 4 : 9);
        EXPECT_EQ(back.extended_to_text, l.version >= DxfVersion::AC1027);
        const LeaderLine& line = back.context.leader_roots.at(0).lines.at(0);
        // The line was left at its defaults. Before R2010 it takes the entity's arrowhead, size
        // 0.25 and handle 0x22; from R2010 on it has its own settings and the defaults come back.
        EXPECT_EQ(line.arrow_size, r2010 ? LeaderLine{}.arrow_size : 0.25);
        EXPECT_EQ(line.arrow_symbol_handle, r2010 ? std::nullopt : std::optional(Handle(0x22)));
        EXPECT_EQ(line.points, d.context.leader_roots[0].lines[0].points);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
