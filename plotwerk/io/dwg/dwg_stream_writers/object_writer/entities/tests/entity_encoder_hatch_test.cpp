// Hatches and MPOLYGONs written by the DWG writer and read back through
// the DWG reader at every written version, then written and read again.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::Edit;
using testing::expect_round_trips;
using testing::round_trip;

// Writes hatches and MPOLYGONs at the version given as test parameter, reads them, and does the
// same again with the result. Most cases start from one solid square hatch, edit it, and compare
// the whole object with an expectation adjusted for what the version can hold. Boundary handles
// need a real document around the hatch, so that test fills a writer fixture itself and finds its
// hatch again by handle. The limit on the number of pattern lines is a plain test, fixed to one
// version.
class HatchEncoders : public ::testing::TestWithParam<DxfVersion> {
protected:
    DxfVersion v() const { return GetParam(); }
};

// Makes a path of one closed polyline edge. Bit 2 in the flags goes with that form; the tests
// leave it out for paths made of separate edges.
BoundaryPath polyline_path(std::vector<BulgeVertex> vertices, std::uint32_t flags = 2 | 1) {
    BoundaryPath p;
    p.flags = flags;
    p.edges.emplace_back(PolylineEdge{std::move(vertices), true});
    return p;
}

// The third number of a vertex is its bulge, so this is a square of side 4 with straight sides.
BoundaryPath square() { return polyline_path({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}); }

TEST_P(HatchEncoders, Hatch) {
    const std::vector<Edit<Hatch>> cases = {
        {"solid polyline path", [](Hatch&) {}},
        {"polyline path with bulges",
         [](Hatch& h) {
             // A positive, a zero and a negative bulge in one path check that the sign is kept and
             // that straight segments may sit between curved ones.
             h.boundary_paths = {polyline_path({{0, 0, 0.5}, {4, 0, 0}, {4, 4, -1}})};
         }},
        {"pattern with every edge kind",
         [](Hatch& h) {
             h.solid_fill = false;
             h.pattern.name = "ANSI31";
             // One pattern line has no dashes and the other has two, the second of them negative,
             // so empty and signed dash lists are both covered.
             h.pattern.lines = {{0.785, {0, 0}, {-0.1, 0.1}, {}}, {0, {1, 2}, {0, 0.5}, {0.25, -0.125}}};
             h.pattern_angle = 0.5;
             h.pattern_scale = 2;
             h.pattern_double = true;
             h.pattern_type = 2;
             h.hatch_style = 1;
             h.associative = true;
             h.seed_points = {{1, 1}, {2, 2}};
             BoundaryPath edges;
             edges.flags = 1;
             edges.edges.emplace_back(LineEdge{{0, 0}, {4, 0}});
             edges.edges.emplace_back(CircularArcEdge{{4, 2}, 2, -1.5, 1.5, true});
             edges.edges.emplace_back(EllipticArcEdge{{2, 4}, {2, 0}, 0.5, 0, 3.1, false});
             SplineEdge s;
             s.degree = 2;
             s.rational = true;
             // The counts must fit together: 3 control points plus degree 2 plus 1 gives 6 knots.
             // The third number of a control point is its weight.
             s.knots = {0, 0, 0, 1, 1, 1};
             s.control_points = {{0, 4, 1}, {-1, 2, 0.5}, {0, 0, 1}};
             s.fit_points = {{0, 4}, {0, 0}};
             s.start_tangent = {0, -1};
             s.end_tangent = {1, 0};
             edges.edges.emplace_back(s);
             h.boundary_paths = {edges};
         },
         [this](Hatch& e) {
             // Fit data of spline edges exists from R2010 on.
             if (v() < DxfVersion::AC1024) {
                 // Index 3 is the spline because it is added after the line, the circular arc and
                 // the elliptic arc. If the order of edges changes, std::get throws here.
                 auto& s = std::get<SplineEdge>(e.boundary_paths[0].edges[3]);
                 s.fit_points.clear();
                 s.start_tangent = s.end_tangent = {};
             }
         }},
        // One derived path is enough for the pixel size to be written.
        {"derived path with pixel size",
         [](Hatch& h) {
             // The derived path has to be the last one, since the common adjustment below looks
             // only at the last path when it decides whether the pixel size survives.
             h.boundary_paths.push_back(polyline_path({{5, 5, 0}, {6, 5, 0}, {6, 6, 0}}, 2 | 4));
             h.pixel_size = 0.25;
         }},
        // A polyline edge inside an edge path goes as one line edge per
        // segment, the closing one included.
        {"polyline edge in an edge path",
         [](Hatch& h) {
             BoundaryPath p;
             p.flags = 1;
             p.edges.emplace_back(PolylineEdge{{{0, 0, 0}, {3, 0, 0.5}, {3, 3, 0}}, true});
             h.boundary_paths = {p};
         },
         [](Hatch& e) {
             // Three vertices of a closed polyline give three lines, the last leading from (3, 3)
             // back to (0, 0). The bulge of 0.5 on the second segment is not kept; a straight line
             // is expected.
             e.boundary_paths[0].edges = {LineEdge{{0, 0}, {3, 0}}, LineEdge{{3, 0}, {3, 3}},
                                          LineEdge{{3, 3}, {0, 0}}};
         }},
        {"gradient",
         [](Hatch& h) {
             h.gradient = true;
             h.gradient_name = "LINEAR";
             h.gradient_angle = 0.3;
             h.gradient_shift = 0.2;
             h.gradient_tint = 0.1;
             h.single_color_gradient = true;
             h.gradient_colors = {{0, Color::index(5)}, {1, Color::rgb(10, 20, 30)}};
         },
         [this](Hatch& e) {
             // From AC1018 on the gradient is expected unchanged. Earlier versions must return a
             // hatch with every gradient field cleared.
             if (v() >= DxfVersion::AC1018) return;
             e.gradient = e.single_color_gradient = false;
             e.gradient_name.clear();
             e.gradient_angle = e.gradient_shift = e.gradient_tint = 0;
             e.gradient_colors.clear();
         }},
    };
    const auto make = [] {
        Hatch h = Hatch::solid();
        h.elevation = 1.5;
        h.normal = {0, 0, -1};
        h.boundary_paths = {square()};
        return h;
    };
    expect_round_trips(v(), make, cases, [](Hatch& e, const auto&) {
        // Bit 4 marks a derived path. The added path has flags 2 | 4 = 6, so 0.25 is kept; the
        // plain square has 3, where 3 & 4 is 0, and the pixel size is expected as 0.
        if (!e.boundary_paths.empty() && (e.boundary_paths.back().flags & 4) == 0) e.pixel_size = 0;
    });
}

// The boundary objects that reach the file are named; others are left out.
TEST_P(HatchEncoders, BoundaryObjects) {
    testing::WriterFixture f = testing::writer_fixture(v());
    Hatch h = Hatch::solid();
    h.boundary_paths = {square()};
    // The first handle belongs to an entity of the fixture, the second to nothing added here. Only
    // the first may come back.
    h.boundary_paths[0].boundary_handles = {f.model_line, Handle(0x7FFFF0)};
    const Handle at = f.doc.add_entity(h).value();
    const testing::ReadBack back = testing::write_and_read_twice(f.doc);
    const auto first = testing::kind_in<Hatch>(back.first, at);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->boundary_paths.size(), 1u);
    EXPECT_EQ(first->boundary_paths[0].boundary_handles, std::vector<Handle>{f.model_line});
    EXPECT_EQ(testing::kind_in<Hatch>(back.second, at), first);
}

// Only single-polyline paths are loops of an MPOLYGON.
TEST_P(HatchEncoders, MPolygon) {
    // The same hatch is used for both passes, so the pattern set in the second pass must not be
    // needed by the first.
    Hatch h = Hatch::solid();
    h.is_mpolygon = true;
    h.fill_color = Color::index(4);
    h.offset_vector = {1, 0};
    // A path of line edges cannot be a loop, and this one is expected to vanish without disturbing
    // the square before it or the secondary loop.
    BoundaryPath lines;
    lines.flags = 1;
    lines.edges.emplace_back(LineEdge{{0, 0}, {1, 1}});
    h.boundary_paths = {square(), lines};
    h.secondary_loops = {polyline_path({{1, 1, 0.25}, {2, 1, 0}, {2, 2, 0}})};
    for (bool solid : {true, false}) {
        SCOPED_TRACE(solid ? "solid" : "pattern");
        h.solid_fill = solid;
        if (!solid) {
            h.pattern.name = "NET";
            h.pattern.lines = {{0, {0, 0}, {0, 1}, {}}};
        }
        const auto back = round_trip(v(), h);
        ASSERT_TRUE(back.first && back.second);
        Hatch e = h;
        e.common = EntityCommon{};
        e.boundary_paths = {square()};
        // Only bit 2 is expected back: the flags 2 | 1 = 3 given by polyline_path return as 2, for
        // main and secondary loops alike.
        e.boundary_paths[0].flags = 2;
        e.secondary_loops[0].flags = 2;
        EXPECT_EQ(*back.first, e);
        EXPECT_EQ(*back.second, *back.first);
    }
}

// A list that a 16-bit count cannot hold is cut to what it can, so the
// count and the entries written agree.
TEST(HatchEncoderLimits, PatternLinesPastTheShortCount) {
    // 32768 is one more than the largest signed 16-bit value, 32767, so exactly one line has to be
    // dropped.
    Hatch h = Hatch::with_pattern(HatchPattern{"MANY", {}, std::vector<HatchPatternLine>(32768)});
    h.boundary_paths = {square()};
    const auto back = round_trip(DxfVersion::AC1018, h);
    ASSERT_TRUE(back.first);
    EXPECT_EQ(back.first->pattern.lines.size(), 32767u);
    // Intact boundary paths show that the reader was still in step with the record despite the
    // shortened list.
    EXPECT_EQ(back.first->boundary_paths, h.boundary_paths);
}

INSTANTIATE_TEST_SUITE_P(Versions, HatchEncoders, testing::kWrittenVersions, testing::version_name);

}  // namespace
}  // namespace plotwerk::io::dwg
