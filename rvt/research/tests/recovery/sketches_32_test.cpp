// The sketches of floors, roofs and ceilings in the 2008 to 2023 layouts:
// which element each sketch line belongs to, the outline of its lines and
// the slope edges of a roof.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>
#include <string>

#include "rvt/reader.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/roofs.hpp"
#include "rvt/research/partition_schema_mvp/sketches_32.hpp"
#include "rvt/research/partition_schema_mvp/walls.hpp"

namespace {

namespace sk = rvt::research::partition_schema_mvp::sketches_32;
namespace mvp = rvt::research::partition_schema_mvp;
using sk::BoundedLine;

// A level line from (x0, y0) to (x1, y1) at height z.
BoundedLine line(double x0, double y0, double x1, double y1, double z = 3.0) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    return BoundedLine{0.0, length, {x0, y0, z}, {(x1 - x0) / length, (y1 - y0) / length, 0.0}};
}

std::vector<std::pair<std::uint32_t, BoundedLine>> square(double side, double z = 3.0) {
    return {{11, line(0, 0, side, 0, z)}, {12, line(side, 0, side, side, z)}, {13, line(side, side, 0, side, z)},
            {14, line(0, side, 0, 0, z)}};
}

}  // namespace

TEST(Sketches32, LinesBelongToTheElementThatSharesTheirSketch) {
    // Elements 10 and 20 with their sketches 1 and 2; both reference type 7
    // and level 8, which therefore tell no line's owner.
    const sk::ReferenceMap elements{{10, {7, 8, 1, 10, 11}}, {20, {7, 8, 2, 20}}};
    const sk::ReferenceMap lines{
        {11, {1, 11, 12}},     // sketch 1, and a neighbouring line
        {12, {1, 8, 11, 12}},  // sketch 1, and the level both elements name
        {21, {2, 21}},         // sketch 2
        {30, {1, 2, 30}},      // two sketches that disagree
        {31, {10, 31}},        // only an element itself
        {32, {8, 32}},         // only the shared level
    };
    const std::map<std::uint32_t, std::uint32_t> expected{{11, 10}, {12, 10}, {21, 20}};
    EXPECT_EQ(sk::sketch_line_owners(lines, elements), expected);
}

TEST(Sketches32, SketchesNamedOnlyByTheirElements) {
    // Floors 10 and 20 and ceiling 30; shaft 50 cuts 20 and 30, which name
    // it and its sketch 55; opening 60 (no element record) cuts 20 through
    // its sketch 61; line 41 draws floor 10's sketch 1.
    const sk::ReferenceMap elements{{10, {3, 7, 1, 10}}, {20, {7, 2, 20, 50, 55, 61}}, {30, {3, 30, 50, 55}}};
    const sk::ReferenceMap lines{{41, {1, 41}}};
    const auto referencing = sk::referencing_of({&elements, &lines});
    const struct {
        const char* what;
        std::uint32_t element;
        std::vector<std::uint64_t> refs;
        std::set<std::uint32_t> also_named_by, expected;
    } cases[] = {
        {"a floor's own sketch, shared with its line; not the type or the id both floors name", 10, {3, 7, 1, 10}, {}, {1}},
        {"a shaft's sketch, named by the slabs it cuts; not an element", 50, {3, 50, 55, 10}, {20, 30}, {55}},
        {"the same without the slabs that name the shaft", 50, {3, 50, 55}, {}, {}},
        {"an opening's sketch, named by its host", 60, {60, 20, 61}, {20}, {61}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sk::lone_sketches(c.element, c.refs, c.also_named_by, lines, elements, referencing), c.expected) << c.what;
}

TEST(Sketches32, OutlinesOfLevelLines) {
    const auto closed = sk::sketch_outline(square(4));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->outer.size(), 4u);
    EXPECT_TRUE(closed->inner.empty());
    EXPECT_NEAR(std::abs(rvt::research::element_record_plan_profiles::signed_area(closed->outer)), 16.0, 1e-9);
    EXPECT_EQ(closed->segments, (std::vector<std::uint32_t>{11, 12, 13, 14}));

    // A square hole inside the square: one outline with one hole.
    auto holed = square(10);
    for (auto [id, l] : std::vector<std::pair<std::uint32_t, BoundedLine>>{
             {21, line(2, 2, 4, 2)}, {22, line(4, 2, 4, 4)}, {23, line(4, 4, 2, 4)}, {24, line(2, 4, 2, 2)}})
        holed.emplace_back(id, l);
    const auto with_hole = sk::sketch_outline(holed);
    ASSERT_TRUE(with_hole);
    EXPECT_EQ(with_hole->inner.size(), 1u);

    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, BoundedLine>> lines;
    } refused[] = {
        {"no lines", {}},
        {"an open chain", [] {
             auto s = square(4);
             s.pop_back();
             return s;
         }()},
        {"a line at another height", [] {
             auto s = square(4);
             s[2].second = line(4, 4, 0, 4, 3.5);
             return s;
         }()},
        {"a rising line", [] {
             auto s = square(4);
             s[1].second.direction = {0.0, std::sqrt(0.5), std::sqrt(0.5)};
             return s;
         }()},
    };
    for (const auto& c : refused) EXPECT_FALSE(sk::sketch_outline(c.lines)) << c.what;
}

TEST(Sketches32, RoofSlopeLines) {
    using Slope = sk::EdgeSlope;
    const auto lines = square(4);
    const std::map<std::uint32_t, Slope> gable{
        {11, {0.5, 0, true}}, {12, {0.1, 0, false}}, {13, {0.5, 0, true}}, {14, {0.1, 0, false}}};
    const auto edges = sk::roof_slope_lines(lines, gable);
    ASSERT_TRUE(edges);
    ASSERT_EQ(edges->size(), 2u);
    EXPECT_EQ((*edges)[0].id, 11u);
    EXPECT_EQ((*edges)[1].id, 13u);
    EXPECT_EQ((*edges)[1].angle, 0.5);

    auto missing = gable;
    missing.erase(14);  // an arrow or a line whose block was not read
    EXPECT_FALSE(sk::roof_slope_lines(lines, missing));
    std::map<std::uint32_t, Slope> flat;
    for (const auto& [id, l] : lines) flat[id] = {0.1, 0, false};
    EXPECT_FALSE(sk::roof_slope_lines(lines, flat));
}

TEST(Sketches32, JoinedWallTopsTakeTheSlopedRoofsTheyReference) {
    using rvt::InstanceField;
    auto roof = [](std::uint32_t id, bool sloped) {
        rvt::DecodedElement e;
        e.class_name = "Roof";
        e.id = id;
        if (sloped) {
            const auto names = mvp::roofs::roof_slope_edge_fields(0);
            for (const auto& n : names) mvp::push(e.fields, n, mvp::float8(0.5));
            mvp::push(e.fields, "m_roof_type_thickness", mvp::float8(0.5));
        }
        return e;
    };
    auto wall = [](std::uint32_t id, std::optional<bool> joined, bool cutters) {
        rvt::DecodedElement e;
        e.class_name = "Wall";
        e.id = id;
        if (joined) mvp::push(e.fields, "m_wall_top_joined", InstanceField::boolean(*joined));
        if (cutters) mvp::push(e.fields, "m_wall_top_cutters", InstanceField::list_of({mvp::element_ref(5)}));
        return e;
    };
    std::vector<rvt::DecodedElement> roofs{roof(1, true), roof(2, false), roof(3, true)};
    std::vector<rvt::DecodedElement> walls{wall(10, true, false), wall(11, false, false), wall(12, true, true),
                                           wall(13, true, false), wall(14, std::nullopt, false)};
    const sk::ReferenceMap references{{10, {7, 1, 2, 10}}, {11, {3}}, {12, {3}}, {13, {2}}, {14, {3}}};
    std::vector<rvt::DecodedElement>* lists[] = {&roofs};
    sk::attach_roof_top_joins_32(references, walls, lists);

    // Only the joined wall without cutters of its own takes the sloped roof
    // it names; the flat roof 2 is no cutter.
    EXPECT_EQ(mvp::walls::wall_top_cutters_from_fields(walls[0].fields), std::vector<std::uint32_t>{1});
    for (std::size_t k = 1; k < walls.size(); ++k) {
        const auto* held = mvp::first_of(walls[k].fields, "m_wall_top_cutters", InstanceField::Kind::List);
        EXPECT_EQ(held != nullptr, k == 2) << k;
    }
    EXPECT_TRUE(mvp::has_field(roofs[0].fields, "m_roof_cuts_wall_tops"));
    EXPECT_FALSE(mvp::has_field(roofs[1].fields, "m_roof_cuts_wall_tops"));
    EXPECT_FALSE(mvp::has_field(roofs[2].fields, "m_roof_cuts_wall_tops"));
}

TEST(Sketches32, OpeningRingsCutPlumb) {
    // A dormer opening drawn on a face rising in y: a pentagon in plan.
    auto sloped = [](double x0, double y0, double z0, double x1, double y1, double z1) {
        const double l = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) + (z1 - z0) * (z1 - z0));
        return BoundedLine{0.0, l, {x0, y0, z0}, {(x1 - x0) / l, (y1 - y0) / l, (z1 - z0) / l}};
    };
    const std::map<std::uint32_t, BoundedLine> lines{
        {1, sloped(0, 0, 3, 4, 0, 3)}, {2, sloped(4, 0, 3, 4, 3, 5)}, {3, sloped(4, 3, 5, 2, 5, 6)},
        {4, sloped(2, 5, 6, 0, 3, 5)}, {5, sloped(0, 3, 5, 0, 0, 3)}, {6, sloped(1, 1, 3, 1, 1, 4)}};
    const auto ring = sk::opening_ring({1, 2, 3, 4, 5}, lines, {});
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->size(), 5u);
    EXPECT_NEAR(std::abs(rvt::research::element_record_plan_profiles::signed_area(*ring)), 16.0, 1e-9);

    using Arc = rvt::research::partition_beam_axes::BoundedArc;
    const double turn = 2 * std::numbers::pi;
    const std::map<std::uint32_t, Arc> circles{{7, Arc{0, turn, {1, 0, 0}, {0, 1, 0}, 2, {5, 5, 3}}},
                                               {8, Arc{0, turn, {1, 0, 0}, {0, std::sqrt(0.5), std::sqrt(0.5)}, 2, {5, 5, 3}}}};
    const auto round = sk::opening_ring({7}, {}, circles);
    ASSERT_TRUE(round);
    EXPECT_NEAR(std::abs(rvt::research::element_record_plan_profiles::signed_area(*round)), 4 * std::numbers::pi, 0.01);

    const struct {
        const char* why;
        std::vector<std::uint32_t> curves;
    } refused[] = {
        {"an open chain", {1, 2, 3, 4}},
        {"a plumb line", {1, 2, 3, 4, 5, 6}},
        {"a curve not read", {1, 2, 3, 4, 9}},
        {"a tilted circle", {8}},
    };
    for (const auto& c : refused) EXPECT_FALSE(sk::opening_ring(c.curves, lines, circles)) << c.why;
}

TEST(Sketches32, JoinedRoofsStretchToTheirBoxes) {
    using Ring = rvt::research::element_record_plan_profiles::Ring;
    const Ring outline{{0, 0}, {4, 0}, {4, 2}, {0, 2}};
    // A gable rising from its two long sides (y = 0 and y = 2 run along x).
    const std::vector<mvp::roofs::SlopeEdge> gable{{0, 0, 4, 0, 0.5, 0.5, 0}, {4, 2, 0, 2, 0.5, 0.5, 0}};
    const auto stretched = sk::stretched_to_box(outline, {0, 0, 7, 2}, gable);
    EXPECT_EQ(stretched, (Ring{{0, 0}, {7, 0}, {7, 2}, {0, 2}}));
    const struct {
        const char* why;
        std::array<double, 4> box;
    } refused[] = {
        {"the box fits", {0, 0, 4.0005, 2}},
        {"short on two sides", {-1, 0, 7, 2}},
        {"the outline outside the box", {0.01, 0, 7, 2}},
        {"a slope edge would move", {0, 0, 4, 3}},
    };
    for (const auto& c : refused) EXPECT_FALSE(sk::stretched_to_box(outline, c.box, gable)) << c.why;
}

TEST(Sketches32, FloorSlopePlanes) {
    using Ring = rvt::research::element_record_plan_profiles::Ring;
    const Ring square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const BoundedLine south = line(0, 0, 10, 0, 0), north = line(10, 10, 0, 10, 0), middle = line(0, 5, 10, 5, 0);
    const double angle = std::atan(0.5);  // 5 over the 10 across; the floor is 1 thick vertically
    using Plane = std::array<double, 3>;
    const struct {
        const char* what;
        BoundedLine line;
        double bottom, height, level;
        std::optional<Plane> plane;
    } cases[] = {
        {"top at the level: falls from the line", south, -6, 6, 0, Plane{0, -0.5, 0}},
        {"drawn the other way round", north, -6, 6, 0, Plane{0, 0.5, -5}},
        {"bottom a thickness below the level: rises", south, 19, 6, 20, Plane{0, 0.5, 20}},
        {"neither end at the level", south, -6, 6, 0.5, std::nullopt},
        {"no thickness left", south, -5, 5, 0, std::nullopt},
        {"the outline on both sides", middle, -6, 6, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto plane = sk::floor_slope_plane(square, c.line, angle, c.bottom, c.height, c.level);
        ASSERT_EQ(plane.has_value(), c.plane.has_value()) << c.what;
        if (plane) {
            for (int k = 0; k < 3; ++k) EXPECT_NEAR((*plane)[k], (*c.plane)[k], 1e-9) << c.what << " " << k;
        }
    }
}

// openings-2022 cuts a dormer opening into the shed roof 3421, one opening
// into the gable 11780 and another across that gable's eave, and one into the
// ceiling 5196; the dormer roof 3826, joined to 3421, reaches it; the floor
// 5642 falls at 20 degrees from its southern edge, which stays at its level.
// Its shafts cut the slabs that name them: 4789 and 4834 the floors 3031 and
// 3039 (copies of 2870 whose lines live in their sketches' own records) and
// the ceiling 3363, 11216 the floor 5642, the ceiling 5196 and the gable
// 11780. 11158 names 2870, but its bottom lies in the middle of that floor,
// which is therefore not cut through.
TEST(Sketches32, CorpusOpeningsJoinedRoofsAndSlopedFloors) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    namespace pp = rvt::research::element_record_plan_profiles;
    auto file = rvt::RevitFile::open_with_limits(std::filesystem::path(dir) / "rvt" / "openings-2022.rvt", rvt::OpenLimits{});
    ASSERT_TRUE(file);
    auto recovered = rvt::research::recover_partition_schema_mvp(*file, 2022, {});
    ASSERT_TRUE(recovered);
    std::map<std::uint32_t, pp::PlanProfile> profiles;
    for (const auto& list : recovered->lists)
        for (const auto& e : list)
            if (e.id)
                if (auto p = pp::plan_profile_from_fields(e.fields)) profiles.emplace(*e.id, std::move(*p));
    const struct {
        std::uint32_t host;
        std::vector<std::uint32_t> openings;
        double area;  // of the outline, in square feet
    } cases[] = {
        {3421, {4197}, 12.5 * 40.5},
        {11780, {11216, 13076}, 66.7812 * 60.2331 - 40.81},  // the notch: all of 13038's ring but its tip past the eave
        {5196, {11216, 13083}, 40.0 * 34.4696},
        {3826, {}, 3.4167 * 6.1128},
        {2870, {}, 45.5 * 18.5},
        {3031, {4789, 4834}, 45.5 * 18.5},
        {3039, {4834}, 45.5 * 18.5},
        {3363, {4789, 4834}, 25.2474 * 18.5},
        {5642, {11216}, 59.7374 * 47.8636},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        ASSERT_TRUE(profiles.contains(c.host));
        const auto& p = profiles.at(c.host);
        EXPECT_NEAR(pp::signed_area(p.outer), c.area, 0.05);
        ASSERT_EQ(p.inner.size(), c.openings.size());
        std::vector<std::uint32_t> tagged;
        for (const auto& v : p.void_openings) tagged.push_back(v.first_line);
        EXPECT_EQ(tagged, c.openings);
    }
    const rvt::DecodedElement* floor = nullptr;
    for (const auto& list : recovered->lists)
        for (const auto& e : list)
            if (e.id == 5642u) floor = &e;
    ASSERT_NE(floor, nullptr);
    const auto* plane = mvp::first_of(floor->fields, "m_slab_top_plane", rvt::InstanceField::Kind::List);
    ASSERT_TRUE(plane && plane->list.size() == 3);
    const double a = plane->list[0].number, b = plane->list[1].number, c = plane->list[2].number;
    EXPECT_NEAR(a, 0.0, 1e-9);
    EXPECT_NEAR(b, -std::tan(20 * std::numbers::pi / 180), 1e-6);
    EXPECT_NEAR(c + b * -28.773297, 0.0, 1e-4);
}

// The footprint roofs of the real files of these layouts get their outline,
// slope edges and type thickness: a hip roof of four 30 degree edges in
// little-house-2019, a shed and two gables in openings-2022.
TEST(Sketches32, CorpusRoofsGetTheirSlopes) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    const double thirty = std::numbers::pi / 6;
    struct Case {
        const char* file;
        std::uint32_t roof;
        std::size_t edges;
        double thickness;
    } cases[] = {
        {"little-house-2019.rvt", 128791, 4, 0.984251968503937},
        {"openings-2022.rvt", 3421, 1, 0.5},
        {"openings-2022.rvt", 3826, 2, 0.5},
        {"openings-2022.rvt", 11780, 2, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.roof));
        auto file = rvt::RevitFile::open_with_limits(std::filesystem::path(dir) / "rvt" / c.file, rvt::OpenLimits{});
        ASSERT_TRUE(file);
        file->value_sources().emplace();
        const auto release = file->layout_release();
        ASSERT_TRUE(release);
        auto recovered = rvt::research::recover_partition_schema_mvp(*file, *release, {});
        ASSERT_TRUE(recovered);
        // The slope edges and the exact lines are traced to the records of
        // the sloped lines.
        for (const char* label : {"roof_slope_edges", "roof_line_data"}) {
            const auto& noted = file->value_sources()->at(c.roof);
            const auto it = std::find_if(noted.begin(), noted.end(), [&](const auto& s) { return s.field == label; });
            ASSERT_NE(it, noted.end()) << label;
            EXPECT_EQ(it->trail_parts, c.edges) << label;
        }
        const rvt::DecodedElement* roof = nullptr;
        for (const auto& list : recovered->lists)
            for (const auto& e : list)
                if (e.id == c.roof) roof = &e;
        ASSERT_NE(roof, nullptr);
        EXPECT_TRUE(rvt::research::element_record_plan_profiles::plan_profile_from_fields(roof->fields));
        const auto slopes = mvp::roofs::roof_slopes_from_fields(roof->fields);
        ASSERT_EQ(slopes.size(), c.edges);
        for (const auto& s : slopes) {
            EXPECT_NEAR(s.angle, thirty, 1e-9);
            EXPECT_NEAR(s.thickness, c.thickness, 1e-9);
        }
        // A sloped roof takes no layer bands of its own.
        EXPECT_FALSE(mvp::has_field(roof->fields, "m_slab_layers"));
    }
}
