// Roof slope records, slope and line sources, and the profile geometry of
// extrusion roofs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "rvt/research/partition_roof_edge_slopes.hpp"
#include "rvt/research/partition_roof_slopes.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/roof_extrusion.hpp"
#include "rvt/research/partition_schema_mvp/roof_steps.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

namespace mvp = rvt::research::partition_schema_mvp;
namespace rs = rvt::research::partition_roof_slopes;
using partition_fixture::Builder;
using Curve = mvp::roofs::ProfileCurve;

// A slope record: header, id, then the block with its marker at byte 80.
Builder slope_record(std::uint16_t tag, std::uint64_t id, double angle, std::array<std::uint8_t, 4> flags, double value) {
    Builder b;
    // The header takes 4 + 2 + 4 + 8 = 18 bytes, which is the 18 in the offsets below. The tag's
    // two bytes leave everything after it off the usual four and eight byte boundaries.
    b.put<std::uint32_t>(0xFFFFFFFF).put(tag).put<std::uint32_t>(1).put(id);
    b.put_at<double>(18 + 56, angle);  // m - 24 with the marker at m = 18 + 80
    // The length is taken from the current size, so the marker starts at byte 98 however far
    // put_at has already grown the buffer. A fixed length would move the marker away from the
    // angle 24 bytes before it.
    b.fill(18 + 80 - b.size(), 0);
    b.fill(32, 0xFF);
    b.put<std::int64_t>(-3).put<std::uint32_t>(0).put<std::uint32_t>(7);
    for (const auto f : flags) b.put(f);
    // The seven zeros put the value 32 + 8 + 4 + 4 + 4 + 7 = 59 bytes after the marker's start. A
    // change to any width in between moves the value.
    b.fill(7, 0).put(value).fill(16, 0);
    return b;
}

TEST(RoofEdgeSlopes, SlopeRecordsAndTheirCopies) {
    const double a = 0.5;
    // The first set must read back as a line that defines a slope, the second as one that does
    // not.
    const std::array<std::uint8_t, 4> defines{1, 1, 1, 0}, flat{0, 0, 1, 0};
    struct Case {
        const char* what;
        // The release decides which header tag counts: 751 is read for 2025 and 723 for 2024, so
        // the last case holds a well-formed record that must still be ignored.
        std::uint32_t release;
        std::vector<Builder> copies;  // one per partition
        // Angle, value, and whether the line defines a slope. For 2025 the stored value is handed
        // on (1.5). For 2024 it is only a check: a defining line must store -tan(0.5), about
        // -0.546, and the result holds 0, while a flat line passes with 1.0. Without a slope the
        // scan must return an empty map.
        std::optional<rs::EdgeSlope> slope;
    } cases[] = {
        {"2025 copies that agree", 2025, {slope_record(751, 9, a, defines, 1.5), slope_record(751, 9, a, defines, 1.5)},
         rs::EdgeSlope{a, 1.5, true}},
        {"2025 copies that differ in the value", 2025,
         {slope_record(751, 9, a, defines, 1.5), slope_record(751, 9, a, defines, 2.5)}, std::nullopt},
        {"2024 slope with its tangent", 2024, {slope_record(723, 9, a, defines, -std::tan(a))}, rs::EdgeSlope{a, 0, true}},
        {"2024 slope without its tangent", 2024, {slope_record(723, 9, a, defines, 1.0)}, std::nullopt},
        {"2024 flat line", 2024, {slope_record(723, 9, a, flat, 1.0)}, rs::EdgeSlope{a, 0, false}},
        {"an angle of pi/2", 2025, {slope_record(751, 9, std::numbers::pi / 2, defines, 1)}, std::nullopt},
        {"an id that is not wanted", 2025, {slope_record(751, 10, a, defines, 1)}, std::nullopt},
        {"the header of another release", 2025, {slope_record(723, 9, a, defines, 1)}, std::nullopt},
    };
    for (const auto& c : cases) {
        std::map<std::string, partition_fixture::Bytes> partitions;
        // The first copy goes to Partitions/10 and the second to Partitions/9. As strings,
        // "Partitions/10" sorts before "Partitions/9", so expecting Partitions/9 below shows that
        // the file's partition order is not this map's order.
        for (std::size_t k = 0; k < c.copies.size(); ++k) partitions["Partitions/" + std::to_string(10 - k)] = c.copies[k].b;
        auto file = partition_fixture::open_file({.year = static_cast<int>(c.release), .declared = {9}, .partitions = partitions});
        // The sources are held in an optional, which must have a value before the checks below
        // look up id 9 in it.
        file.value_sources().emplace();
        const auto found = rs::scan_edge_slopes(file, c.release, {9});
        if (!c.slope) {
            EXPECT_TRUE(found.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.what;
        EXPECT_EQ(found.at(9), *c.slope) << c.what;
        const auto& source = file.value_sources()->at(9).front();
        EXPECT_EQ(source.field, "edge_slope");
        // The first copy in the file's partition order gives the position.
        EXPECT_EQ(source.stream, c.copies.size() == 2 ? "Partitions/9" : "Partitions/10") << c.what;
        // Each agreeing copy counts as a part, so two equal records give 2 although only one slope
        // is returned.
        EXPECT_EQ(source.trail_parts, c.copies.size()) << c.what;
    }
}

// The older slope block inside a sketch line's data, after some other bytes.
Builder slope_block_32(double angle, std::uint32_t word, std::int32_t count, std::array<std::uint8_t, 4> flags) {
    Builder b;
    // The angle starts at byte 12 and the run of 0xFF at byte 44, so the angle lies 32 bytes
    // before the run and the word 8 bytes before it. The count follows the run directly at byte
    // 60, then the flags at byte 64.
    b.fill(12, 0xAB).put(angle).fill(16, 0).put(word).put<std::uint32_t>(7).fill(16, 0xFF).put(count);
    for (const auto f : flags) b.put(f);
    return b.fill(8, 0);
}

TEST(RoofEdgeSlopes, OlderSlopeBlocks) {
    const double a = 0.5;
    const std::array<std::uint8_t, 4> defines{1, 1, 1, 0}, flat{0, 0, 1, 0}, other{1, 0, 1, 0};
    struct Case {
        const char* what;
        Builder window;
        // The refused rows from the flag bytes to the negative angle each change one argument of
        // the first row, so a failure points at a single check.
        std::optional<rs::EdgeSlope> slope;
    } cases[] = {
        {"a line that defines a slope", slope_block_32(a, 0, -6, defines), rs::EdgeSlope{a, 0, true}},
        {"a line that does not", slope_block_32(a, 1, -9, flat), rs::EdgeSlope{a, 0, false}},
        {"other flag bytes", slope_block_32(a, 0, -6, other), std::nullopt},
        {"a word that is neither 0 nor 1", slope_block_32(a, 2, -6, defines), std::nullopt},
        {"a count that is not negative", slope_block_32(a, 0, 0, defines), std::nullopt},
        {"an angle of pi/2", slope_block_32(std::numbers::pi / 2, 0, -6, defines), std::nullopt},
        {"a negative angle", slope_block_32(-a, 0, -6, defines), std::nullopt},
        {"a block cut short", [&] {
             auto b = slope_block_32(a, 0, -6, defines);
             // The block is 76 bytes long. Dropping 10 removes the 8 padding bytes and the last
             // two flags, so the flags can no longer be read in full.
             b.b.resize(b.b.size() - 10);
             return b;
         }(), std::nullopt},
        {"a failing block before a good one", [&] {
             auto b = slope_block_32(a, 0, 0, defines);
             // The search must go on after a candidate that fails. The angle 0.25 differs from the
             // first block's 0.5, so the result shows which block was read.
             return b.bytes(slope_block_32(0.25, 0, -6, flat).b);
         }(), rs::EdgeSlope{0.25, 0, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(rs::edge_slope_32_in(c.window.b), c.slope) << c.what;
}

// A roof's parameter lists in the older layouts: four lengths as (value,
// id), then two choices as (id, value).
Builder roof_parameters_32(double fascia, std::uint32_t cut) {
    Builder b;
    b.fill(20, 0xAB).put<std::uint32_t>(4).put<std::uint8_t>(0).put<std::uint32_t>(4);
    // The depth ends where its id -1001711 begins. Right after that id comes 43.96, so a reader
    // that looks on the wrong side returns 43.96 instead of the depth.
    b.put(fascia).put<std::int32_t>(-1001711).put(43.96).put<std::int32_t>(-1001705);
    b.put(0.0).put<std::int32_t>(-1001703).put(0.0).put<std::int32_t>(-1001701);
    // Here the choice follows its id. The four bytes before -1001710 hold the list's count, 2,
    // which must not be taken for a cut.
    b.put<std::uint32_t>(2).put<std::int32_t>(-1001710).put(cut).put<std::int32_t>(-1001709).put<std::uint32_t>(0);
    return b.fill(8, 0);
}

TEST(RoofEdgeSlopes, OlderFasciaDepthsAndRafterCuts) {
    const struct {
        double fascia;
        std::uint32_t cut;
        // Zero is a real depth and differs from no depth; -0.5 and 100.0 are refused. The two
        // reads do not depend on each other: the row with -0.5 still gives its rafter cut.
        std::optional<double> depth;
        std::optional<rs::RafterCut> rafter;
    } cases[] = {
        {0.0, 33615, 0.0, rs::RafterCut::Plumb},
        {0.25, 33619, 0.25, rs::RafterCut::TwoCutPlumb},
        {-0.5, 33618, std::nullopt, rs::RafterCut::TwoCutSquare},
        {100.0, 33616, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto b = roof_parameters_32(c.fascia, c.cut);
        EXPECT_EQ(rs::fascia_depth_32_in(b.b), c.depth) << c.fascia;
        EXPECT_EQ(rs::rafter_cut_32_in(b.b), c.rafter) << c.cut;
    }
    // An id too near the window's start, or missing, gives nothing.
    Builder early;
    // Only four bytes precede -1001711, too few for an eight-byte depth, and the window ends right
    // after -1001710, where the cut would be.
    early.put<std::uint32_t>(0).put<std::int32_t>(-1001711).put<std::int32_t>(-1001710);
    EXPECT_FALSE(rs::fascia_depth_32_in(early.b));
    EXPECT_FALSE(rs::rafter_cut_32_in(early.b));
}

TEST(RoofSlopeFields, RafterCutAndLineSources) {
    using rvt::InstanceField;
    const std::vector<std::pair<std::string, InstanceField>> fields = {
        {"m_roof_rafter_cut", InstanceField::text_value("square")},
        {"m_roof_rafter_cut", InstanceField::text_value("plumb")},
    };
    // The "square" entry is passed over and does not end the search, so the second field of the
    // same name decides. Alone, "square" gives nothing.
    EXPECT_EQ(mvp::roofs::roof_rafter_cut_from_fields(fields), rs::RafterCut::Plumb);
    EXPECT_FALSE(mvp::roofs::roof_rafter_cut_from_fields({fields[0]}));

    auto file = partition_fixture::open_file({.year = 2025, .declared = {1}});
    file.value_sources().emplace();
    std::set<std::uint32_t> lines;
    for (std::uint32_t id = 100; id < 170; ++id) {
        lines.insert(id);
        rvt::ValueSource s;
        s.field = "sketch_line";
        s.stream = "Partitions/4";
        s.held_at = id;
        // One line of kind 2 among 69 of kind 1 is enough to make the combined source kind 2.
        s.kind = id == 120 ? 2 : 1;
        file.note_value_source(id, s);
    }
    // A first matching source without a position gives no part.
    rvt::ValueSource unplaced;
    unplaced.field = "edge_slope";
    file.note_value_source(200, unplaced);
    rvt::ValueSource placed = unplaced;
    placed.field = "sketch_line";
    // This source has a position but comes second, both in the order noted and in the order of the
    // labels passed below. Falling back to it would make 71 parts instead of 70.
    placed.stream = "Partitions/5";
    placed.held_at = 1;
    file.note_value_source(200, placed);
    lines.insert(200);
    mvp::roofs::note_line_source(file, 7, "roof_line_data", lines, {"edge_slope", "sketch_line"});
    const auto& source = file.value_sources()->at(7).front();
    EXPECT_EQ(source.field, "roof_line_data");
    // The trail keeps at most 64 of the 70 parts, and the other 6 are counted as dropped, so 64 +
    // 6 = 70 must hold.
    EXPECT_EQ(source.trail.size(), 64u);
    EXPECT_EQ(source.trail_parts, 70u);
    EXPECT_EQ(source.dropped_parts, 6u);
    EXPECT_EQ(source.kind, 2);
    EXPECT_FALSE(source.stream);
}

TEST(ExtrusionRoofGeometry, UndersidesOfTopCurves) {
    // A level line: the underside lies the thickness below it.
    EXPECT_EQ(mvp::roofs::roof_extrusion_bottom({{0, 5}, {4, 5}}, 1), (Curve{{0, 4}, {4, 4}}));
    // A line rising to the right: the plumb cut at u0, the first offset
    // vertex, the plumb cut at the far end.
    const auto rising = mvp::roofs::roof_extrusion_bottom({{0, 0}, {4, 4}}, 1);
    ASSERT_TRUE(rising);
    ASSERT_EQ(rising->size(), 3u);
    // The thickness is measured square to the line, so at 45 degrees the vertical drop is 1 / cos
    // 45° = sqrt(2).
    EXPECT_NEAR(rising->front().second, -std::sqrt(2.0), 1e-9);
    // Moving (0, 0) by 1 square to the line gives (0.707, -0.707), which lies on the same
    // underside z = u - sqrt(2).
    EXPECT_NEAR((*rising)[1].first, std::sqrt(0.5), 1e-9);
    // The far offset vertex would fall at u = 4.707, beyond the roof's end, so the underside stops
    // at u = 4.
    EXPECT_DOUBLE_EQ(rising->back().first, 4);
    // NaN compares false with everything, so a plain test for h <= 0 would let it through.
    for (const double h : {0.0, -1.0, std::nan("")}) EXPECT_FALSE(mvp::roofs::roof_extrusion_bottom({{0, 0}, {4, 4}}, h));
    EXPECT_FALSE(mvp::roofs::roof_extrusion_bottom({{0, 0}}, 1));
    // Two segments turning back on each other have no mitre.
    EXPECT_FALSE(mvp::roofs::roof_extrusion_bottom({{0, 0}, {4, 0}, {0, 0}}, 1));
}

TEST(ExtrusionRoofGeometry, SplinesFlattenInsideTheirBox) {
    // A clamped quadratic arch from (0, 0, 0) to (4, 0, 0) through (2, 0, 2).
    rvt::research::partition_beam_axes::BoundedSpline arch;
    arch.degree = 2;
    arch.control_points = {{1, 0, 0, 0}, {1, 2, 0, 4}, {1, 4, 0, 0}};
    arch.knots = {0, 0, 0, 1, 1, 1};
    arch.start_param = 0;
    arch.end_param = 1;
    // Minimum corner, then maximum corner. The top is 4, the height of the middle control point,
    // while the curve itself peaks at 2.
    const std::array<double, 6> box{0, 0, 0, 4, 0, 4};
    const auto points = mvp::roofs::roof_extrusion_spline_points(arch, box);
    ASSERT_TRUE(points);
    EXPECT_GE(points->size(), 100u);
    EXPECT_EQ(points->front(), (std::array<double, 3>{0, 0, 0}));
    EXPECT_NEAR(points->back()[0], 4, 1e-12);
    auto outside = arch;
    // The curve's peak rises only to 2.000001, far inside the box, yet the spline is refused: the
    // control points are what must fit. The tolerance lies between 5e-7 and 2e-6.
    outside.control_points[1].z = 4 + 2e-6;
    EXPECT_FALSE(mvp::roofs::roof_extrusion_spline_points(outside, box));
    outside.control_points[1].z = 4 + 5e-7;
    EXPECT_TRUE(mvp::roofs::roof_extrusion_spline_points(outside, box));

    // A straight line drawn as a spline: every chord passes, so the polyline
    // holds one point per sample, each on the line at its sample (t0 once,
    // the 256 steps of the one knot interval, the two inset samples, t1).
    rvt::research::partition_beam_axes::BoundedSpline straight;
    straight.degree = 1;
    straight.control_points = {{1, 0, 0, 0}, {1, 4, 0, 2}};
    straight.knots = {0, 0, 1, 1};
    straight.start_param = 0;
    straight.end_param = 1;
    const auto flat = mvp::roofs::roof_extrusion_spline_points(straight, box);
    ASSERT_TRUE(flat);
    // The loop below stops at 255/256, so t = 1 is added here, and k = 0 supplies t0. That makes 3
    // + 256 = 259 samples.
    std::vector<double> samples{0.0001, 1 - 0.0001, 1};
    for (int k = 0; k < 256; ++k) samples.push_back(k / 256.0);
    // The inset samples were put in first, but 0.0001 belongs between 0 and 1/256. The comparison
    // by index needs rising order.
    std::sort(samples.begin(), samples.end());
    ASSERT_EQ(flat->size(), samples.size());
    for (std::size_t k = 0; k < samples.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR((*flat)[k][0], 4 * samples[k], 1e-12);
        EXPECT_EQ((*flat)[k][1], 0);
        EXPECT_NEAR((*flat)[k][2], 2 * samples[k], 1e-12);
    }
}

TEST(ExtrusionRoofGeometry, FieldsReadBack) {
    using rvt::InstanceField;
    // Each profile vertex is a list of its own with two numbers, u before z.
    auto pair = [](double u, double z) { return InstanceField::list_of({mvp::float8(u), mvp::float8(z)}); };
    std::vector<std::pair<std::string, InstanceField>> fields = {
        {"m_roof_extrusion_axis", InstanceField::integer(1, 8, false)},
        {"m_roof_extrusion_top", InstanceField::list_of({pair(0, 5), pair(4, 5)})},
        {"m_roof_extrusion_bottom", InstanceField::list_of({pair(0, 4), pair(4, 4)})},
    };
    const auto read = mvp::roofs::roof_extrusion_from_fields(fields);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->axis, 1u);
    EXPECT_EQ(read->bottom, (Curve{{0, 4}, {4, 4}}));
    fields[0].second = InstanceField::integer(2, 8, false);
    EXPECT_FALSE(mvp::roofs::roof_extrusion_from_fields(fields));
    // The number is right but the field is no longer an integer, so the kind is checked as well as
    // the value.
    fields[0].second = mvp::float8(1);
    EXPECT_FALSE(mvp::roofs::roof_extrusion_from_fields(fields));
}

}  // namespace
