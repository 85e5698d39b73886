// Splines, helices, multilines and lights written by the DWG writer and
// read back at every written version: splines, helices and multilines
// through the DWG reader (then written and read again), lights record by
// record through the entity decoders, since the reader keeps them as read.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dispatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/object_reader.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/object_writer.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace ent = object_reader::entities;
using testing::Edit;
using testing::expect_round_trips;
using testing::round_trip;

// Each test runs once per DWG version and takes that version from v(). The tests build an entity
// whose values differ from the defaults, write it, and compare what comes back with an expected
// copy, adjusted only where the record is known to change or drop a value. Spline, helix and
// multiline also compare a second read with the first, so a value that drifts on rewriting shows
// up.
class CurveEncoders : public ::testing::TestWithParam<DxfVersion> {
protected:
    DxfVersion v() const { return GetParam(); }
};

// A cubic with four control points, so a full knot vector has 4 + 3 + 1 = 8 values. The cases
// below rely on these counts, and the two tolerances are nonzero so that a form which drops them
// can be told from one which keeps them.
Spline control_spline() {
    Spline s = Spline::from_control_points(3, {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 0}});
    s.knot_tolerance = 1e-7;
    s.control_point_tolerance = 1e-6;
    return s;
}

TEST_P(CurveEncoders, Spline) {
    const bool r2013 = v() >= DxfVersion::AC1027;
    // The first function of a case changes the spline to be written. The second, where there is
    // one, changes the expected spline, and a case without it expects its input back, apart from
    // the common adjustments further down.
    const std::vector<Edit<Spline>> cases = {
        {"control points with knots", [](Spline&) {}},
        // Missing weights are written as 1.0.
        {"rational with fewer weights",
         [](Spline& s) {
             s.flags.rational = true;
             s.weights = {1, 0.5};
         },
         [](Spline& e) {
             // Two weights are given for four control points, so the last two come back as 1.
             e.weights = {1, 0.5, 1, 1};
         }},
        // Without knots the clamped uniform ones are written.
        {"control points without knots", [](Spline& s) { s.knots.clear(); },
         [](Spline& e) { e.knots = Spline::clamped_knots_with_degree(3, 4).second; }},
        {"one control point without knots",
         [](Spline& s) {
             // One point is fewer than the four a cubic needs, so no knots are made up here and
             // the list is expected back empty.
             s.knots.clear();
             s.control_points.resize(1);
         }},
        {"fit points",
         [](Spline& s) {
             s.fit_points = {{0, 0, 0}, {2, 1, 0}, {4, 0, 0}};
             s.fit_tolerance = 1e-9;
             s.start_tangent = {1, 0, 0};
             s.end_tangent = {0, -1, 0};
             s.knots.clear();
             s.control_points.clear();
         }},
        // From R2013 a knot parameterization of 15 selects the control points.
        {"fit points with parameterization 15",
         [](Spline& s) {
             // The control points and knots of control_spline stay in place, so the spline holds
             // both forms and the writer has to choose one.
             s.fit_points = {{0, 0, 0}, {4, 0, 0}};
             s.knot_parameterization = 15;
         },
         [r2013](Spline& e) {
             // The form not chosen is lost: from AC1027 the fit points go, before it the knots and
             // control points.
             if (r2013) e.fit_points.clear();
             if (!r2013) e.knots.clear(), e.control_points.clear();
         }},
    };
    // This runs on the expected spline and picks its branch by the fit points, so the case's own
    // change must already have been made. With parameterization 15 that means the control point
    // branch from AC1027 and the fit point branch before it.
    expect_round_trips(v(), control_spline, cases, [r2013](Spline& e, const testing::KindRead<Spline>& back) {
        // Each form carries the tolerances of its own data only.
        if (!e.fit_points.empty()) {
            e.knot_tolerance = e.control_point_tolerance = 0;
        } else {
            e.fit_tolerance = 0;
            e.start_tangent = e.end_tangent = {};
        }
        // Before AC1027 the parameterization does not survive, so the 15 of the last case comes
        // back as 0.
        if (!r2013) e.knot_parameterization = 0;
        // The DWG-only flags the reader derives from the record's form.
        e.dwg_scenario = back.first->dwg_scenario;
        // Taken over from the read spline, so the comparison cannot fail on it; of the derived
        // values only the scenario is checked by itself, 1 for control points and 2 for fit
        // points.
        e.dwg_spline_flags = back.first->dwg_spline_flags;
        e.flags.dwg_closed = back.first->flags.dwg_closed;
        EXPECT_EQ(back.first->dwg_scenario, e.fit_points.empty() ? 1 : 2);
    });
}

TEST_P(CurveEncoders, Helix) {
    Helix h = Helix::make();
    h.spline = control_spline();
    h.axis_base_point = {1, 1, 0};
    h.start_point = {2, 1, 0};
    // Not of unit length on purpose of the comparison: the vector must come back as {0, 0, 2}, not
    // normalized.
    h.axis_vector = {0, 0, 2};
    h.radius = 1;
    h.turns = 4.5;
    h.turn_height = 0.5;
    h.right_handed = false;
    h.constraint = 2;
    const auto back = round_trip(v(), h);
    ASSERT_TRUE(back.first && back.second);
    Helix e = h;
    e.common = EntityCommon{};
    // The embedded spline gets the same reader-derived values as a plain one, so they are copied
    // before comparing.
    e.spline.dwg_scenario = back.first->spline.dwg_scenario;
    e.spline.dwg_spline_flags = back.first->spline.dwg_spline_flags;
    EXPECT_EQ(*back.first, e);
    EXPECT_EQ(*back.second, *back.first);
}

TEST_P(CurveEncoders, MLine) {
    struct Case {
        std::string name;
        std::size_t style_lines;  // 0: the drawing has no style for it
        std::size_t first_entries;
    };
    // Every vertex carries the first vertex's count of entries, whatever
    // the style lists: the vertex with fewer gets empty ones, the one with
    // more loses them.
    const std::vector<Case> cases = {
        {"no style", 0, 2}, {"fewer than the style", 3, 1}, {"more than the style", 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MLine l = MLine::make();
        l.scale_factor = 2;
        l.justification = 2;
        l.start_point = {1, 1, 0};
        // 0xF3 goes in and 3 is expected back: the four high bits are not kept.
        l.flags = 0xF3;
        // This count does not decide the result either; the expected one is the first vertex's
        // number of entries, 1, 2 or 3.
        l.element_count = 2;
        MLineVertex a;
        a.position = {1, 1, 0}, a.direction = {1, 0, 0}, a.miter = {0, 1, 0};
        a.segment_parameters.assign(c.first_entries, {0, 4});
        a.fill_parameters.assign(c.first_entries, {});
        MLineVertex b = a;
        b.position = {5, 1, 0};
        // The second vertex always has two entries. With one in the first vertex it loses {0.5,
        // 1}, with three it gains an empty third.
        b.segment_parameters = {{0}, {0.5, 1}};
        b.fill_parameters = {{}, {0.25}};
        l.vertices = {a, b};
        testing::WriterFixture f = testing::writer_fixture(v());
        if (c.style_lines != 0) {
            MLineStyle s = MLineStyle::make("Three");
            s.elements.resize(c.style_lines);
            // The style needs its handle before it is stored, since the map key, the style itself
            // and the line's reference must all agree.
            s.handle = f.doc.allocate_handle().value();
            f.doc.objects.insert_or_assign(s.handle, ObjectType(s));
            l.style_handle = s.handle;
        }
        const Handle h = f.doc.add_entity(l).value();
        const testing::ReadBack read = testing::write_and_read_twice(f.doc);
        // Put together by hand because the drawing must also hold the style, so the whole document
        // is written and the line is then found by its handle.
        testing::KindRead<MLine> back{testing::kind_in<MLine>(read.first, h),
                                      testing::kind_in<MLine>(read.second, h), std::nullopt};
        ASSERT_TRUE(back.first && back.second);
        MLine e = l;
        e.common = EntityCommon{};
        e.flags = 0x02 | 1;
        const std::size_t lines = c.first_entries;
        e.element_count = static_cast<std::uint16_t>(lines);
        for (MLineVertex& x : e.vertices) {
            // Resizing cuts or pads with empty entries, which is the change expected of the second
            // vertex; the first already has this size.
            x.segment_parameters.resize(lines);
            x.fill_parameters.resize(lines);
        }
        // Whether the style is referred to follows whether it is written;
        // a written style gives the line its name.
        e.style_handle = back.first->style_handle;
        if (c.style_lines != 0 && e.style_handle) e.style_name = "Three";
        EXPECT_EQ(*back.first, e);
        EXPECT_EQ(*back.second, *back.first);
    }
}

// The LIGHT record, decoded with and without the photometric part.
TEST_P(CurveEncoders, Light) {
    for (bool photometric : {false, true}) {
        SCOPED_TRACE(photometric ? "photometric" : "plain");
        testing::WriterFixture f = testing::writer_fixture(v());
        Light l = Light::make();
        l.name = "Lamp";
        l.light_type = 3;
        l.color = Color::index(2);
        l.intensity = 2.5;
        l.position = {1, 2, 3};
        l.target = {1, 2, 0};
        l.attenuation_type = 1;
        l.use_attenuation_limits = true;
        l.attenuation_start = 1, l.attenuation_end = 10;
        l.hotspot_angle = 0.7, l.falloff_angle = 0.9;
        l.cast_shadows = true;
        l.shadow_type = 1;
        l.shadow_map_size = 256;
        l.shadow_map_softness = 3;
        if (photometric) {
            l.has_photometric_data = true;
            LightPhotometricData p;
            p.has_web = true;
            p.web_file = "lamp.ies";
            p.value70 = 2, p.value40 = 3.5, p.point43 = {0, 0, 1}, p.value54 = 6.5, p.value77 = 9;
            l.photometric_data = p;
        }
        const Handle h = f.doc.add_entity(l).value();
        // Only the object records are written here, not a whole drawing, and the handle offsets
        // tell where each record starts.
        const auto out =
            DwgObjectWriter::write_with_class_metadata(DwgObjectWriter::create(f.doc).value()).value();
        DwgObjectReader::HandleOffsets offsets;
        std::uint32_t at = 0;
        for (const auto& [handle, offset] : out.handle_offsets) {
            offsets.emplace(Handle(handle), offset);
            // The light's offset is noted in this loop, before the map is moved into the reader.
            if (handle == h.value) at = offset;
        }
        const DwgObjectReader reader =
            DwgObjectReader::create(out.objects_data, v(), std::move(offsets)).value();
        auto rec = reader.read_record_at(at);
        ASSERT_TRUE(rec);
        // The record takes the drawing's class number for LIGHT.
        const DxfClass* light_class = f.doc.classes.get_by_name("LIGHT");
        EXPECT_EQ(rec->type_code, light_class ? light_class->class_number : 0xFFEF);
        // The common data comes first in the record and the body decoder takes it as an argument,
        // so this call has to precede the decoding of the body.
        const EntityCommonData c = read_common_entity_data(reader, rec->reader, rec->type_code);
        ent::EntityDecodeOptions options;
        // The decoder is told whether to expect the photometric part, so this must match how the
        // light was written.
        options.photometric = photometric;
        // The body is decoded under 0xFFEF even when the record carries a class number of the
        // drawing.
        const auto body = ent::decode_entity_body(reader, rec->reader, 0xFFEF, c, options);
        ASSERT_TRUE(body);
        EXPECT_FALSE(rec->reader.main().has_error());
        const auto& d = std::get<ent::LightData>(*body);
        EXPECT_EQ(d.name, "Lamp");
        EXPECT_EQ(d.light_type, 3);
        EXPECT_EQ(d.color, Color::index(2));
        EXPECT_EQ(d.intensity, 2.5);
        EXPECT_EQ(d.position, (DwgPoint3{1, 2, 3}));
        EXPECT_EQ(d.attenuation_end, 10);
        EXPECT_EQ(d.falloff_angle, 0.9);
        EXPECT_EQ(d.shadow_map_size, 256);
        EXPECT_EQ(d.shadow_map_softness, 3);
        EXPECT_EQ(d.photometric_data_present, photometric);
        if (photometric) {
            EXPECT_EQ(d.web_file, "lamp.ies");
            // The decoded fields are named differently from the written ones: value70 is s1,
            // value40 is d1, point43 is web_rotation, value54 is the sixth entry of d7 and value77
            // is s8.
            EXPECT_EQ(d.photometric_values.s1, 2);
            EXPECT_EQ(d.photometric_values.d1, 3.5);
            EXPECT_EQ(d.photometric_values.web_rotation, (DwgPoint3{0, 0, 1}));
            EXPECT_EQ(d.photometric_values.d7[5], 6.5);
            EXPECT_EQ(d.photometric_values.s8, 9);
        }
    }
}

// The versions come from the shared list, so one added there runs through all the tests above.
INSTANTIATE_TEST_SUITE_P(Versions, CurveEncoders, testing::kWrittenVersions, testing::version_name);

}  // namespace
}  // namespace plotwerk::io::dwg
