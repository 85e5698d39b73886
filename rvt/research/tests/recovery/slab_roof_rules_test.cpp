// The per-item rules of the slab, shaft and roof steps.

#include <gtest/gtest.h>

#include "rvt/research/partition_schema_mvp/roofs.hpp"
#include "rvt/research/partition_schema_mvp/slabs.hpp"

namespace {

namespace slabs = rvt::research::partition_schema_mvp::slabs;
namespace roofs = rvt::research::partition_schema_mvp::roofs;
namespace pp = rvt::research::element_record_plan_profiles;
namespace pba = rvt::research::partition_beam_axes;
using rvt::InstanceField;
using rvt::research::graph_value::Fv;
using rvt::research::partition_element_records::PartitionElementRecord;

// Leaves the offset at its default, which the source_parts check further down expects to be 0.
// Without corners the box is a point at the origin.
PartitionElementRecord record(std::uint32_t id, std::string stream, std::optional<std::uint32_t> owner = {},
                              std::array<double, 3> lo = {}, std::array<double, 3> hi = {}) {
    PartitionElementRecord r;
    r.element_id = id;
    r.stream = std::move(stream);
    r.owner_reference = owner;
    r.lower_corner = lo;
    r.upper_corner = hi;
    return r;
}

// Builds a line from its two ends as a start point, a unit direction and a range from 0 to the
// length. From (4,0,0) to (4,3,0) that gives length 3 and direction (0,1,0). The ends must differ,
// or the division by a zero length yields NaN.
pba::BoundedLine line(pba::Point3 a, pba::Point3 b) {
    const pba::Point3 d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return {0, l, a, {d[0] / l, d[1] / l, d[2] / l}};
}

TEST(SlabRules, CurveListsAndRecords) {
    const slabs::CurveLists lists{{10, {1, 2, 3}}, {20, {4, 5}}, {30, {6}}};
    // Sketch 30 goes because it is not among the wanted ids, and curve 2 is taken out of the list
    // of sketch 10.
    const auto selected = slabs::select_curve_lists(lists, {10, 20}, {2});
    EXPECT_EQ(selected, (slabs::CurveLists{{10, {1, 3}}, {20, {4, 5}}}));
    const std::vector<PartitionElementRecord> records{record(1, "Partitions/1", 99), record(2, "Partitions/1"),
                                                      record(7, "Partitions/1", 40), record(8, "Partitions/1", 20),
                                                      record(9, "Partitions/1")};
    // Pairs of record index and sketch id. Record 1 goes to sketch 10, which lists it, despite its
    // owner reference 99. Record 2 is left out by id. Record 7 is in no list and falls back to its
    // owner 40. Record 8 names owner 20, but that sketch has a list without it, so it is dropped,
    // as is record 9 with neither list nor owner.
    EXPECT_EQ(slabs::assign_curve_records(records, {2}, selected),
              (std::vector<std::pair<std::size_t, std::uint32_t>>{{0, 10}, {2, 40}}));
    // Sketch 10 has the same curves on both sides; sketch 20 is absent from the second map and so
    // counts as changed.
    EXPECT_EQ(slabs::changed_sketches(selected, {{10, {1, 3}}}), (std::vector<std::uint32_t>{20}));
    // A curve listed by two sketches belongs to the one with the higher id.
    EXPECT_EQ(slabs::assign_curve_records({record(3, "Partitions/1", 10)}, {}, {{10, {3}}, {20, {3, 4}}}),
              (std::vector<std::pair<std::size_t, std::uint32_t>>{{0, 20}}));

    // A record whose copies differ is disputed among the partitions holding it.
    const auto disputed = slabs::disputed_records({{5, {{0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 2}}}, {6, {{0, 0, 0, 1, 1, 1}}}},
                                                  {{5, {3, 7}}, {6, {3}}});
    EXPECT_EQ(disputed, (std::vector<std::pair<std::uint32_t, std::set<std::uint32_t>>>{{5, {3, 7}}}));
}

TEST(SlabRules, SketchSegments) {
    const slabs::Lines lines{{1, line({0, 0, 0}, {4, 0, 0})}, {2, line({4, 0, 0}, {4, 3, 2e-6})}};
    // A quarter circle of radius 1 about the origin, from (1,0,0) to (0,1,0).
    const slabs::Arcs arcs{{3, pba::BoundedArc{0, std::numbers::pi / 2, {1, 0, 0}, {0, 1, 0}, 1, {0, 0, 0}}}};
    const auto ends = slabs::curve_end_points({1, 3}, lines, arcs);
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_EQ(ends[0], (pba::Point3{0, 0, 0}));
    EXPECT_NEAR(ends[3][1], 1, 1e-15);
    using Box = slabs::Box;
    // Record 9 is accepted but adds no segment, which is why three records give two segments.
    const auto ok = slabs::sketch_segments({{1, Box{0, 0, 0, 4, 0, 0}}, {3, Box{0, 0, 0, 1, 1, 0}}, {9, Box{4, 0, 0, 4, 0, 0}}}, lines, arcs, ends);
    ASSERT_TRUE(ok);  // the point-sized record 9 lies on a line end
    ASSERT_EQ(ok->size(), 2u);
    EXPECT_FALSE((*ok)[0].arc);
    EXPECT_TRUE((*ok)[1].arc);
    EXPECT_FALSE(slabs::sketch_segments({{9, Box{7, 7, 0, 7, 7, 0}}}, lines, arcs, ends));  // a point away from every end
    EXPECT_FALSE(slabs::sketch_segments({{2, Box{4, 0, 0, 4, 3, 2e-6}}}, lines, arcs, ends));  // ends 2e-6 apart in z
    const auto marks = slabs::record_marks(*ok);
    // The mark of a straight segment is its midpoint, here halfway between (0,0) and (4,0).
    EXPECT_EQ(marks[0].point, (pp::PlanPoint{2, 0}));
    EXPECT_FALSE(marks[1].straight);
}

TEST(ShaftRules, OutlinesCrossingsAndVoids) {
    const slabs::Lines lines{{1, line({0, 0, 0}, {2, 2, 0})}, {2, line({0, 2, 0}, {2, 0, 0})}, {3, line({2, 2, 0}, {3, 2, 0})}};
    // The second axis leans out of the horizontal plane, so at angle 1 the arc has risen to about
    // 0.6. Such a curve has no true outline in plan and the whole set is refused.
    const slabs::Arcs tilted{{4, pba::BoundedArc{0, 1, {1, 0, 0}, {0, std::sqrt(0.5), std::sqrt(0.5)}, 1, {0, 0, 0}}}};
    EXPECT_FALSE(slabs::shaft_curve_segments({4}, lines, tilted));
    // Curve 8 is in neither map. An unknown curve must fail the set rather than be skipped.
    EXPECT_FALSE(slabs::shaft_curve_segments({8}, lines, tilted));
    const auto items = slabs::shaft_curve_segments({1, 2, 3}, lines, {});
    ASSERT_TRUE(items);
    EXPECT_EQ(slabs::crossing_filter(*items).size(), 1u);  // the two diagonals cross properly; the touching edge stays

    const pp::Ring outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const pp::Ring shaft{{2, 2}, {4, 2}, {4, 4}, {2, 4}};
    // Its left side runs along x = 0 and so lies on the outline itself.
    const pp::Ring sharing{{0, 2}, {4, 2}, {4, 4}, {0, 4}};
    // The shaft spans heights 0 to 10 and the slab 0 to 1. A shaft has to pass through the full
    // slab: starting 0.0005 above the bottom still counts, starting 0.002 above does not.
    EXPECT_EQ(slabs::accepted_shaft_voids({{shaft, 0, 10}}, 0, 1, outer, {}).size(), 1u);
    EXPECT_EQ(slabs::accepted_shaft_voids({{shaft, 0.0005, 10}}, 0, 1, outer, {}).size(), 1u);
    EXPECT_TRUE(slabs::accepted_shaft_voids({{shaft, 0.002, 10}}, 0, 1, outer, {}).empty());
    EXPECT_TRUE(slabs::accepted_shaft_voids({{sharing, 0, 10}}, 0, 1, outer, {}).empty());
    // The triangular hole already in the slab lies inside the shaft, so the two would overlap.
    EXPECT_TRUE(slabs::accepted_shaft_voids({{shaft, 0, 10}}, 0, 1, outer, {{{3, 3}, {3.5, 3}, {3.5, 3.5}}}).empty());
}

TEST(ShaftRules, RingsOfShaftSketches) {
    // A 2 by 2 square with its two diagonals, and a circle of radius 1.
    const slabs::Lines lines{{1, line({0, 0, 0}, {2, 0, 0})}, {2, line({2, 0, 0}, {2, 2, 0})},
                             {3, line({2, 2, 0}, {0, 2, 0})}, {4, line({0, 2, 0}, {0, 0, 0})},
                             {5, line({0, 0, 0}, {2, 2, 0})}, {6, line({0, 2, 0}, {2, 0, 0})},
                             {7, line({2, 2, 0}, {2, 3, 0})}};
    // A full turn, so the arc starts and ends at the same point and closes a ring by itself. Its
    // box is 4 to 6 on both axes.
    const slabs::Arcs circles{{8, pba::BoundedArc{0, 2 * std::numbers::pi, {1, 0, 0}, {0, 1, 0}, 1, {5, 5, 0}}}};
    const std::array<double, 4> square{0, 0, 2, 2};
    const struct {
        const char* what;
        std::set<std::uint32_t> curves;
        std::array<double, 4> box;
        // Empty means that no ring is expected.
        std::optional<double> area;
    } cases[] = {
        {"the square, its diagonals dropped", {1, 2, 3, 4, 5, 6}, square, 4.0},
        {"the square alone", {1, 2, 3, 4}, square, 4.0},
        {"the circle", {8}, {4, 4, 6, 6}, std::numbers::pi},
        {"a ring 0.002 short of its box", {1, 2, 3, 4}, {0, 0, 2.002, 2}, std::nullopt},
        {"an open chain", {1, 2, 3}, square, std::nullopt},
        {"a spur", {1, 2, 3, 4, 7}, {0, 0, 2, 3}, std::nullopt},
        {"a curve not read", {1, 2, 3, 4, 9}, square, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto ring = slabs::shaft_ring(c.curves, lines, circles, c.box);
        ASSERT_EQ(ring.has_value(), c.area.has_value()) << c.what;
        if (ring) {
            // The ring may run either way round, so only the size of the area counts. The circle
            // becomes a ring of points, whose area is only close to pi, hence the wide tolerance.
            EXPECT_NEAR(std::abs(pp::signed_area(*ring)), *c.area, 0.01) << c.what;
        }
    }
}

TEST(SlabRules, NotchWhereARingCrossesTheOutline) {
    const pp::Ring outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // A square over the right edge: the outline loses the 2 by 2 inside it.
    const auto notched = slabs::notched_outline(outer, {}, {{8, 4}, {12, 4}, {12, 6}, {8, 6}});
    ASSERT_TRUE(notched);
    EXPECT_NEAR(pp::signed_area(*notched), 96.0, 1e-9);
    EXPECT_EQ(notched->size(), 8u);
    // Clockwise both ways round gives the same notch.
    const auto reversed = slabs::notched_outline({{0, 10}, {10, 10}, {10, 0}, {0, 0}}, {}, {{8, 6}, {12, 6}, {12, 4}, {8, 4}});
    ASSERT_TRUE(reversed);
    // The area is positive although both inputs run clockwise, so the result comes back
    // counterclockwise whatever the input direction.
    EXPECT_NEAR(pp::signed_area(*reversed), 96.0, 1e-9);
    // A triangle whose tip pokes out: one corner outside, two crossings.
    EXPECT_NEAR(pp::signed_area(*slabs::notched_outline(outer, {}, {{6, 4}, {12, 5}, {6, 6}})), 100.0 - 16.0 / 3, 1e-9);
    // Over a corner of the outline: the corner is cut off.
    EXPECT_NEAR(pp::signed_area(*slabs::notched_outline(outer, {}, {{9, 9}, {11, 9}, {11, 11}, {9, 11}})), 99.0, 1e-9);
    const struct {
        const char* why;
        pp::Ring cut;
        std::vector<pp::Ring> holes;
    } refused[] = {
        {"inside, a hole rather", {{2, 2}, {4, 2}, {4, 4}, {2, 4}}, {}},
        {"across the whole outline", {{-1, 4}, {11, 4}, {11, 6}, {-1, 6}}, {}},
        {"a corner on the edge", {{8, 4}, {10, 5}, {8, 6}}, {}},
        {"over a hole", {{8, 4}, {12, 4}, {12, 6}, {8, 6}}, {{{8.5, 4.5}, {8.5, 5.5}, {9.5, 5.5}}}},
    };
    for (const auto& c : refused) EXPECT_FALSE(slabs::notched_outline(outer, c.holes, c.cut)) << c.why;
}

// Mirrors the nesting the reader walks: the plan position and the height offset sit together under
// m_vertex.
Fv corner(double x, double y, double offset) {
    return Fv::object({{"m_vertex", Fv::object({{"m_xyLocation", Fv::list({Fv::f64(x), Fv::f64(y)})}, {"m_offset", Fv::f64(offset)}})}});
}

Fv step(std::vector<Fv> corners, std::optional<bool> dormant, double height = 1) {
    std::vector<std::pair<std::string_view, Fv>> m{{"m_cornerVertices", Fv::list(std::move(corners))},
                                                   {"m_interiorVertices", Fv::list({})},
                                                   {"m_edgeVertices", Fv::list({})},
                                                   {"m_explicitCreases", Fv::list({})},
                                                   {"m_originalFaceHeight", Fv::f64(height)}};
    // With no value the field is left out altogether, which the reader must tell apart from a
    // stored false.
    if (dormant) m.emplace_back("m_dormant", Fv::boolean(*dormant));
    return Fv::object(std::move(m));
}

TEST(SlabRules, ShapeEditSteps) {
    using S = slabs::SlabStep;
    // Gives empty text for any outcome other than a refusal code, so a wrong outcome shows up as a
    // failed comparison and not as an exception.
    auto code = [](const S& s) { return std::holds_alternative<std::string_view>(s) ? std::get<std::string_view>(s) : std::string_view(); };
    const std::vector<Fv> square{corner(0, 0, 0), corner(1, 0, 0), corner(1, 1, 0), corner(0, 1, 0)};
    // All offsets are zero, so the step changes nothing and the missing dormant flag does not
    // matter. The next case has one offset of 0.01, and there the missing flag leads to refusal.
    EXPECT_TRUE(std::holds_alternative<slabs::FlatStep>(slabs::read_slab_step(step(square, std::nullopt))));
    EXPECT_EQ(code(slabs::read_slab_step(step({corner(0, 0, 0), corner(1, 0, 0), corner(1, 1, 0.01)}, std::nullopt))),
              "shape_edit_dormant_or_unmarked");
    // All three corners have y = 0, and points in a row in plan do not fix a plane.
    EXPECT_EQ(code(slabs::read_slab_step(step({corner(0, 0, -1), corner(1, 0, -1), corner(2, 0, 0)}, false))), "first_three_corners_collinear");
    // Each offset equals the corner's y, so the four corners lie in one plane that rises 1 for
    // each unit of y.
    const auto tilted = slabs::read_slab_step(step({corner(0, 0, 0), corner(1, 0, 0), corner(1, 1, 1), corner(0, 1, 1)}, false));
    ASSERT_TRUE(std::holds_alternative<slabs::SlabShape>(tilted));
    EXPECT_NEAR(std::get<slabs::SlabShape>(tilted).b, 1, 1e-12);
    EXPECT_EQ(std::get<slabs::SlabShape>(tilted).corners.size(), 4u);
    // The first three corners fix the plane, which has height 1 at (0,1). The fourth is 0.001 off,
    // already too much.
    EXPECT_EQ(code(slabs::read_slab_step(step({corner(0, 0, 0), corner(1, 0, 0), corner(1, 1, 1), corner(0, 1, 1.001)}, false))),
              "corners_not_in_one_plane");
    EXPECT_EQ(code(slabs::read_slab_step(Fv::object({{"m_cornerVertices", Fv::f64(1)}}))), "shape_edit_fields_not_read");
    // The bad number is reported even though a single corner could not fix a plane either.
    EXPECT_EQ(code(slabs::read_slab_step(step({corner(NAN, 0, 0)}, false))), "corner_vertex_not_finite");
    // Only the object with the shape edit class name counts; the other is passed over without its
    // null value being read as a failed step.
    std::vector<rvt::research::native_parameters::GraphObject> objects{{"SlabShapeEditGStep", step(square, std::nullopt)}, {"Other", Fv::null()}};
    EXPECT_EQ(slabs::slab_shape(objects).size(), 1u);
}

rvt::DecodedElement element(std::string cls, std::uint32_t id, std::vector<std::pair<std::string, InstanceField>> fields) {
    rvt::DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    e.fields = std::move(fields);
    return e;
}

// The location is the centre of the box in plan but its bottom in height. The type id sits in the
// upper 32 bits of the reference, so 5 << 32 stands for type 5.
std::vector<std::pair<std::string, InstanceField>> box_fields(double x, double y, double z, double w, double d, double h) {
    auto f = [](double v) { return InstanceField::floating(v, 8); };
    return {{"m_type_id", InstanceField::reference(std::uint64_t{5} << 32)}, {"m_locationX", f(x)}, {"m_locationY", f(y)}, {"m_locationZ", f(z)},
            {"m_bboxWidth", f(w)},  {"m_bboxDepth", f(d)},  {"m_bboxHeight", f(h)}};
}

TEST(RoofRules, CandidatesPlanesAndFootprints) {
    auto footprint = box_fields(0, 0, 0, 2, 2, 1);
    pp::PlanProfile p;
    p.outer = {{0, 0}, {1, 0}, {1, 1}};
    for (auto& f : p.fields()) footprint.push_back(std::move(f));
    auto integer_height = box_fields(0, 0, 0, 2, 2, 1);
    // Relies on m_bboxHeight being the last entry of box_fields. The value is the same 1, but
    // stored as an integer.
    integer_height.back().second = InstanceField::integer(1, 8, true);
    const std::vector<rvt::DecodedElement> elements{element("Roof", 1, box_fields(10, 5, 3, 4, 2, 1)), element("Roof", 2, footprint),
                                                    element("Roof", 3, integer_height), element("Ceiling", 4, box_fields(10, 5, 0, 4, 2, 1))};
    const auto candidates = roofs::candidate_extrusion_roofs(elements);
    // Only roof 1 is left: roof 2 already carries plan profile fields, roof 3 has a height that is
    // not a floating value, and element 4 is a ceiling.
    ASSERT_EQ(candidates.size(), 1u);
    // Centre 10,5 with width 4 and depth 2 gives 8 to 12 and 4 to 6, and the height runs from 3 up
    // to 3 + 1 = 4.
    EXPECT_EQ(candidates[0].second, (roofs::Box{8, 4, 3, 12, 6, 4}));
    const auto rects = roofs::footprint_rectangles(elements);
    // Ceilings do get a plan rectangle, and being last in the input this one comes last.
    EXPECT_EQ(rects.back(), (std::pair<std::uint32_t, roofs::PlanRectangle>{4, {8, 4, 12, 6}}));

    auto flat_x = [](double x) { return record(1, "Partitions/1", {}, {x, 0, 0}, {x, 5, 5}); };
    EXPECT_EQ(roofs::sketch_planes({{7, {flat_x(3), flat_x(3.0000005)}}}), (std::vector<roofs::SketchPlane>{{7, 0, 3}}));
    EXPECT_TRUE(roofs::sketch_planes({{7, {flat_x(3), flat_x(3.01)}}}).empty());
    // One box is flat in x and the other in y, so no single axis is flat for the whole sketch.
    EXPECT_TRUE(roofs::sketch_planes({{7, {flat_x(3), record(2, "Partitions/1", {}, {0, 1, 0}, {5, 1, 5})}}}).empty());
    EXPECT_EQ(roofs::source_parts({record(6, "Partitions/4")}), (std::vector<rvt::SourcePart>{{"Partitions/4", 0, 6}}));
}

TEST(RoofRules, SlopeEdgesAndSources) {
    std::vector<std::pair<std::string, InstanceField>> fields{{"m_roof_type_thickness", InstanceField::floating(0.8, 8)}};
    // Writes a complete set of fields for edge n, with the same value in each. Completeness
    // matters, as reading stops at the first edge number that is missing.
    auto add_edge = [&](std::uint32_t n, double x) {
        for (const auto& name : roofs::roof_slope_edge_fields(n)) fields.emplace_back(name, InstanceField::floating(x, 8));
    };
    add_edge(0, 1);
    add_edge(1, 2);
    add_edge(3, 4);
    fields.emplace_back("m_roof_slope_plate_offset_1", InstanceField::floating(0.25, 8));
    EXPECT_EQ(roofs::roof_slope_edge_fields(2)[0], "m_roof_slope_edge_2_start_x");
    EXPECT_EQ(roofs::roof_slope_edge_fields(2)[4], "m_roof_slope_angle_2");
    const auto edges = roofs::roof_slopes_from_fields(fields);
    ASSERT_EQ(edges.size(), 2u);  // edge 3 is hidden by the missing edge 2
    // The plate offset is optional for each edge and falls back to 0, while the one thickness
    // applies to all edges.
    EXPECT_EQ(edges[0].plate_offset, 0);
    EXPECT_EQ(edges[1].plate_offset, 0.25);
    EXPECT_EQ(edges[1].thickness, 0.8);
    // The first entry is the thickness. Without it no slopes are returned, even though the fields
    // of edges 0 and 1 are complete.
    fields.erase(fields.begin());
    EXPECT_TRUE(roofs::roof_slopes_from_fields(fields).empty());

    // The outer keys 1, 2 and 3 are roof ids; the ids inside name the elements the slopes were
    // read from. Only the inner ones belong in the source list, including the nested 33.
    const roofs::EdgeSlopes edge_slopes{{1, {{11, 0, 0}, {12, 0, 0}}}};
    const roofs::ArrowSlopes arrows{{2, {21, {}}}};
    const roofs::SketchSlopes sketches{{3, {{31, 32}, {{33, {}}}}}};
    EXPECT_EQ(roofs::slope_source_ids(edge_slopes, arrows, sketches), (std::vector<std::uint32_t>{11, 12, 21, 31, 32, 33}));
    const std::vector<rvt::DecodedElement> elements{element("Roof", 2, box_fields(0, 0, 0, 1, 1, 1)), element("Roof", 9, box_fields(0, 0, 0, 1, 1, 1))};
    // Roof 2 has an entry in arrows, so its type is reported; roof 9 appears in none of the three
    // maps.
    EXPECT_EQ(roofs::sloped_roof_types(elements, edge_slopes, arrows, sketches), (std::set<std::uint32_t>{5}));
}

}  // namespace
