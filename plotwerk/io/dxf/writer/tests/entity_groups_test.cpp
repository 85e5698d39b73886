// The entity kinds whose groups follow one table: every field written off
// its default reads back as it was, and a record of defaults leaves out
// exactly the groups its table makes optional.

#include <gtest/gtest.h>

#include <algorithm>

#include "dxf_checker.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "sample_drawings.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using testing::Pair;

// The version is fixed at AC1024, so the group lists in the cases hold for that version. A failed
// write is recorded without stopping the test and yields an empty vector.
std::vector<std::uint8_t> write_bytes(const CadDocument& doc) {
    auto bytes = DxfWriter{doc, static_cast<std::uint8_t>(DxfVersion::AC1024), false}.write_to_vec();
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().to_string());
    return bytes ? *bytes : std::vector<std::uint8_t>{};
}

// The codes of the one entity's groups after its layer group.
std::vector<int> body_codes(const std::vector<std::uint8_t>& bytes, std::string_view name) {
    // The search narrows in three steps, each starting where the last one stopped: the section
    // name, the record of the entity, its layer group. Starting at ENTITIES keeps a record of the
    // same name in an earlier section from matching.
    const std::vector<Pair> pairs = testing::read_pairs(bytes);
    auto at = std::find(pairs.begin(), pairs.end(), Pair{2, "ENTITIES"});
    at = std::find(at, pairs.end(), Pair{0, std::string(name)});
    at = std::find_if(at, pairs.end(), [](const Pair& p) { return p.first == 8; });
    std::vector<int> codes;
    // The layer pair itself is stepped over and the next group 0 ends the entity, so each expected
    // list begins with the first 100.
    for (++at; at < pairs.end() && at->first != 0; ++at) codes.push_back(at->first);
    return codes;
}

// The two entities serve different checks: plain is compared by the codes written for it, changed
// by the value that reads back.
struct Case {
    const char* name;
    EntityType changed;   // every field off its default
    EntityType plain;     // the defaults
    std::vector<int> plain_codes;
};

std::vector<Case> cases() {
    // The tilted normal has length 1, as 0.6 squared and 0.8 squared give 0.36 + 0.64. None of the
    // plain lists holds a 210, so the normal is one of the groups left out at its default.
    const Vector3 a{1, 2, 3}, b{4, 5, 6}, c{7, 8, 9}, d{-1, -2, -3}, tilted{0, 0.6, 0.8};
    Point point;
    point.location = a, point.thickness = 2, point.normal = tilted, point.x_axis_angle = 0.5;
    Line line = Line::between(a, b);
    line.thickness = 2, line.normal = tilted;
    Circle circle;
    circle.center = a, circle.radius = 3, circle.thickness = 2, circle.normal = tilted;
    Arc arc;
    arc.center = a, arc.radius = 3, arc.start_angle = 0.25, arc.end_angle = 4, arc.thickness = 2, arc.normal = tilted;
    Ellipse ellipse;
    ellipse.center = a, ellipse.major_axis = {0, 2, 0}, ellipse.minor_axis_ratio = 0.25;
    // The shared tilted normal would not do here: its dot product with the major axis (0, 2, 0) is
    // 1.2, and an ellipse's axis has to lie in its plane. With (0, 0, -1) the product is 0.
    ellipse.start_parameter = 0.5, ellipse.end_parameter = 3, ellipse.normal = {0, 0, -1};
    Ray ray = Ray::make(a, {0, 1, 0});
    XLine xline = XLine::make(a, {0, 0, 1});
    Solid solid = Solid::make(a, b, c, d);
    solid.thickness = 2, solid.normal = tilted;
    // Solids and traces share one type and differ in this flag. The copy is taken after the solid
    // is filled in, so the trace carries the same changed fields.
    Solid trace = solid;
    trace.is_trace = true;
    Face3D face = Face3D::make(a, b, c, d);
    face.invisible_edges = 5;
    Shape shape;
    shape.name = "BOX", shape.insertion_point = a, shape.size = 2, shape.rotation = 0.5, shape.relative_x_scale = 2;
    shape.oblique_angle = 0.25, shape.thickness = 2, shape.normal = tilted;
    Text text = Text::make();
    text.value = "abc", text.style = "Other", text.insertion_point = a, text.alignment_point = b, text.height = 2;
    text.rotation = 0.5, text.width_factor = 0.75, text.oblique_angle = 0.25, text.normal = tilted;
    text.thickness = 2, text.generation_flags = 2, text.horizontal_alignment = 4, text.vertical_alignment = 3;
    // Without the flag the defaults would go out as a SOLID, and the search for a TRACE record
    // would find nothing.
    Solid plain_trace;
    plain_trace.is_trace = true;
    // A second 100 in a list marks a kind written in two subclasses: ARC has its angles 50 and 51
    // after it, TEXT its 73.
    return {
        {"POINT", point, Point{}, {100, 10, 20, 30}},
        {"LINE", line, Line{}, {100, 10, 20, 30, 11, 21, 31}},
        {"CIRCLE", circle, Circle{}, {100, 10, 20, 30, 40}},
        {"ARC", arc, Arc{}, {100, 10, 20, 30, 40, 100, 50, 51}},
        {"ELLIPSE", ellipse, Ellipse::make(), {100, 10, 20, 30, 11, 21, 31, 40, 41, 42}},
        {"RAY", ray, Ray::make({}, {1, 0, 0}), {100, 10, 20, 30, 11, 21, 31}},
        {"XLINE", xline, XLine::make({}, {1, 0, 0}), {100, 10, 20, 30, 11, 21, 31}},
        {"SOLID", solid, Solid{}, {100, 10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33}},
        {"TRACE", trace, plain_trace, {100, 10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33}},
        {"3DFACE", face, Face3D{}, {100, 10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33}},
        {"SHAPE", shape, Shape{}, {100, 10, 20, 30, 40, 2}},
        {"TEXT", text, Text::make(), {100, 10, 20, 30, 40, 1, 7, 72, 100, 73}},
    };
}

TEST(EntityGroups, WrittenFieldsReadBackAndDefaultsAreLeftOut) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        CadDocument plain;
        testing::add(plain, c.plain);
        // The comparison covers order and count, so an optional group written at its default fails
        // just as a missing required one does.
        EXPECT_EQ(body_codes(write_bytes(plain), c.name), c.plain_codes);

        CadDocument doc;
        testing::add(doc, c.changed);
        const std::vector<std::uint8_t> bytes = write_bytes(doc);
        auto reader = reader::DxfReader::from_bytes(std::as_bytes(std::span(bytes)));
        ASSERT_TRUE(reader) << reader.error().to_string();
        auto back = std::move(*reader).read();
        ASSERT_TRUE(back) << back.error().to_string();
        const EntityType* read = nullptr;
        // The tag finds the entity by kind; the drawing was given one entity, so there is one to
        // find.
        for (const SharedEntity& e : back->entities)
            if (e->tag() == c.changed.tag()) read = e.get();
        ASSERT_NE(read, nullptr);
        // Data common to all entities, such as the layer, is taken over from the case before
        // comparing. The equality then rests on the fields of the kind itself, not on what adding,
        // writing or reading did to the common part.
        EntityType same = *read;
        same.common_mut() = c.changed.common();
        EXPECT_TRUE(same == c.changed);
    }
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
