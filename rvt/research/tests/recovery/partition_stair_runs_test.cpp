// Straight stair runs of 2024 files from their partition records: the run
// sketch from the run's lines, the run ends, and the run bodies.

#include <gtest/gtest.h>

#include <cmath>

#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/stair_bodies.hpp"
#include "rvt/research/partition_schema_mvp/stair_scans.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"
#include "rvt/research/tests/stair_record_fixture.hpp"

namespace {

using namespace native_graph_fixture;
using rvt::DecodedElement;
using rvt::InstanceField;
using rvt::research::partition_beam_axes::BoundedLine;
namespace mvp = rvt::research::partition_schema_mvp;
namespace bodies = mvp::stair_bodies;
using K = InstanceField::Kind;

// The parameters run from 0 to the length along a unit direction, so they measure distance. The
// two points must differ, or the division by the length gives no usable direction.
BoundedLine line(double x0, double y0, double x1, double y1, double z = 1) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    return BoundedLine{0, length, {x0, y0, z}, {(x1 - x0) / length, (y1 - y0) / length, 0}};
}

// A run 1.8 long and 1 wide from the origin along x, with risers at 0, 0.9
// and 1.8 (the middle one drawn back across).
std::vector<BoundedLine> run_lines() {
    return {line(0, 0, 1.8, 0), line(0, 1, 1.8, 1), line(0, 0, 0, 1), line(0.9, 1, 0.9, 0), line(1.8, 0, 1.8, 1)};
}

TEST(StairRunScans, SketchesFromTheRunLines) {
    const auto sketch = bodies::run_sketch(run_lines());
    ASSERT_TRUE(sketch);
    // Positions are distances along the climb from the origin. They come out ascending, and the
    // middle riser counts although it is drawn from the far edge back.
    EXPECT_EQ(sketch->riser_positions, (std::vector<double>{0, 0.9, 1.8}));
    EXPECT_EQ(sketch->origin, (std::array<double, 3>{0, 0, 1}));
    EXPECT_EQ(sketch->climb, (std::array<double, 2>{1, 0}));
    EXPECT_EQ(sketch->across, (std::array<double, 2>{0, 1}));
    EXPECT_EQ(sketch->width, 1);
    EXPECT_EQ(sketch->base_cut, 0.0);

    // The far edge on the right: across points the other way.
    const auto right = bodies::run_sketch(std::vector<BoundedLine>{line(0, 0, 1.8, 0), line(0, -2, 1.8, -2), line(0, 0, 0, -2),
                                                                   line(1.8, -2, 1.8, 0)});
    ASSERT_TRUE(right);
    // The second edge lies at y = -2, so across turns to (0, -1) and the width stays positive at
    // 2.
    EXPECT_EQ(right->across, (std::array<double, 2>{0, -1}));
    EXPECT_EQ(right->width, 2);

    struct Case {
        const char* name;
        std::vector<BoundedLine> lines;
        std::optional<std::vector<double>> positions;
    };
    // Cases without positions expect no sketch at all. Risers 0.0000004 apart merge into one. In
    // the case with two other edges, the one at y = 2 comes first, and risers reaching just y = 1
    // cross half that width, so none counts. A line raised by 0.000002 is already off the base.
    const std::vector<Case> cases{
        {"near positions merge",
         {line(0, 0, 1.8, 0), line(0, 1, 1.8, 1), line(0, 0, 0, 1), line(0.0000004, 0, 0.0000004, 1), line(0.9, 0, 0.9, 1),
          line(1.8, 0, 1.8, 1)},
         std::vector<double>{0, 0.9, 1.8}},
        {"a parallel line on the first edge is passed over",
         {line(0, 0, 1.8, 0), line(0.2, 0, 1, 0), line(0, 1, 1.8, 1), line(0, 0, 0, 1), line(1.8, 0, 1.8, 1)},
         std::vector<double>{0, 1.8}},
        {"the last riser short of the edge's end", {line(0, 0, 1.8, 0), line(0, 1, 1.8, 1), line(0, 0, 0, 1), line(1.7, 0, 1.7, 1)}, std::nullopt},
        {"only the first other edge is tried",
         {line(0, 0, 1.8, 0), line(0, 2, 1.8, 2), line(0, 1, 1.8, 1), line(0, 0, 0, 1), line(1.8, 0, 1.8, 1)},
         std::nullopt},
        {"a riser off the base, slanted or across half the run is none",
         {line(0, 0, 1.8, 0), line(0, 1, 1.8, 1), line(0, 0, 0, 1), line(0.6, 0, 0.6, 1, 1 + 2e-6), line(0.9, 0, 1.2, 1),
          line(1.2, 0, 1.2, 0.5), line(1.8, 0, 1.8, 1)},
         std::vector<double>{0, 1.8}},
        {"a sloped first edge", {line(0, 0, 1.8, 0), line(0, 1, 1.8, 1)}, std::nullopt},
        {"one line", {line(0, 0, 1.8, 0)}, std::nullopt},
    };
    auto sloped = cases;
    // Index 5 must stay the sloped case; a case inserted before it would tilt the wrong line. The
    // direction (0.8, 0, 0.6) keeps unit length, so the slope is the one thing changed.
    sloped[5].lines[0].direction = {0.8, 0, 0.6};
    for (const auto& c : sloped) {
        const auto s = bodies::run_sketch(c.lines);
        ASSERT_EQ(s.has_value(), c.positions.has_value()) << c.name;
        if (s) {
            EXPECT_EQ(s->riser_positions, *c.positions) << c.name;
        }
    }
}

using Bytes = partition_fixture::Bytes;

// A run record of a 2024 partition: the header with the id, the lines and,
// when given, the end block.
Bytes run_record(std::uint64_t id, const std::vector<BoundedLine>& lines, std::optional<std::pair<bool, bool>> ends,
                 double width = 1) {
    auto b = stair_record_fixture::record_2024(id, lines);
    if (ends) {
        // The end block follows directly after the lines, and the offsets below count from here.
        // Byte 61 tells whether the run begins with a riser and byte 62 whether it ends with one.
        const std::size_t at = b.size();
        b.put_at(at, 1.0).put_at(at + 8, 2.5).put_at(at + 32, width).put_at<std::uint32_t>(at + 56, 2);
        b.put_at<std::uint8_t>(at + 60, 0).put_at<std::uint8_t>(at + 61, ends->first).put_at<std::uint8_t>(at + 62, ends->second);
        b.fill(5, 0);
    }
    return b.b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(StairRunScans, RunEndsAgreeAcrossCopies) {
    partition_fixture::FileSpec spec;
    spec.partitions = {{"Partitions/1", concat({run_record(1, run_lines(), std::pair{true, true}),
                                                run_record(2, run_lines(), std::pair{true, false}),
                                                run_record(3, run_lines(), std::pair{true, true}, 1.5)})},
                       {"Partitions/2", concat({run_record(1, run_lines(), std::pair{true, true}),
                                                run_record(2, run_lines(), std::pair{false, false})})}};
    auto file = partition_fixture::open_file(spec);
    const auto sketch = *bodies::run_sketch(run_lines());
    // Run 2 drops out because its copies differ on the beginning. Run 3 has a single copy, but its
    // end block says width 1.5 while the sketch is 1 wide, so the block is not taken as its own.
    const auto ends = bodies::run_ends(file, {{1, sketch}, {2, sketch}, {3, sketch}});
    EXPECT_EQ(ends, (std::map<std::uint32_t, bodies::RunEnds>{{1, {true, true}}}));
    const auto lines = bodies::record_lines(file, {1, 2, 4}, 65536, "stair_run_lines");
    // Id 4 has no record and so no entry. Run 1 has the same lines in both partitions and appears
    // once.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.at(1), run_lines());
}

// Leaving out a value leaves out the field, which lets a test tell a missing count from a count of
// 0.
DecodedElement run(std::uint32_t id, std::optional<double> riser_height, std::optional<std::int64_t> risers) {
    DecodedElement e;
    e.class_name = "StairsRun";
    e.id = id;
    if (riser_height) mvp::push(e.fields, "m_stair_riser_height", mvp::float8(*riser_height));
    if (risers) mvp::push(e.fields, "m_stair_riser_count", InstanceField::integer(static_cast<std::uint64_t>(*risers), 4, true));
    return e;
}

std::vector<std::string> names_of(const DecodedElement& e) {
    std::vector<std::string> out;
    for (const auto& [n, v] : e.fields) out.push_back(n);
    return out;
}

TEST(StairRunScans, BodiesOf2024Runs) {
    partition_fixture::FileSpec spec;
    // Run 2 has no end block, run 3 begins with a tread, and run 5 of the list below has no record
    // here.
    spec.partitions = {{"Partitions/1", concat({run_record(1, run_lines(), std::pair{true, true}), run_record(2, run_lines(), std::nullopt),
                                                run_record(3, run_lines(), std::pair{false, true}),
                                                run_record(4, run_lines(), std::pair{true, true})})}};
    auto file = partition_fixture::open_file(spec);
    FakeWalk fake;
    fake.records = {record(1, "StairsRun", {object("StairsRun", {{"m_baseRiserIndex", i(1)}})})};
    rvt::research::partition_stairs::RunType type;
    type.name = "Run 24";
    type.nosing_length = 0.08;
    type.tread_thickness = 0.1;
    type.riser_thickness = 0.05;
    type.structural_depth = 0.5;
    type.has_treads = type.has_risers = true;
    const bodies::RunTypeScan types = [&](rvt::RevitFile&, const std::set<std::uint32_t>& wanted)
        -> std::expected<std::map<std::uint32_t, rvt::research::partition_stairs::RunType>, rvt::error::Error> {
        // The type scan must be asked for 20 alone: four runs share that type, and run 5 has none
        // to add.
        EXPECT_EQ(wanted, std::set<std::uint32_t>{20});
        return std::map<std::uint32_t, rvt::research::partition_stairs::RunType>{{20, type}};
    };
    const bodies::RunTypeOf type_of = [](const DecodedElement& e) -> std::optional<std::uint32_t> {
        if (e.id == 5u) return std::nullopt;
        return 20;
    };
    // The sketch holds three risers. Runs 1 and 3 state 3, run 2 states 2, which contradicts the
    // sketch, and run 4 states 0.
    std::vector<DecodedElement> list{run(1, 0.5, 3), run(2, 0.5, 2), run(3, 0.5, 3), run(4, 0.5, 0), run(5, 0.5, 3)};
    bodies::attach_stair_run_bodies(file, 2024, list, type_of, fake.walk(), types);

    const std::vector<std::string> body{"m_stair_run_origin_x", "m_stair_run_origin_y", "m_stair_run_origin_z", "m_stair_run_climb_x",
                                        "m_stair_run_climb_y",  "m_stair_run_across_x", "m_stair_run_across_y", "m_stair_run_width",
                                        "m_stair_run_profile",  "m_stair_run_length"};
    const std::vector<std::string> typed{"m_stair_riser_height", "m_stair_riser_count", "m_type_id", "m_type_name",
                                         "m_stair_nosing_length"};
    auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Fields are appended in the order type, tread count, body, after the two the run came with.
    EXPECT_EQ(names_of(list[0]), with(with(typed, {"m_stair_tread_count"}), body));
    const auto* treads = mvp::first_of(list[0].fields, "m_stair_tread_count", K::Integer);
    // Three risers with a riser at both ends leave 3 - 1 = 2 treads between them.
    EXPECT_EQ(treads->value, 2u);
    EXPECT_FALSE(treads->is_signed);
    // The length is the position of the last riser, 1.8.
    EXPECT_EQ(mvp::first_float(list[0].fields, "m_stair_run_length"), 1.8);
    EXPECT_EQ(mvp::first_of(list[0].fields, "m_type_name", K::Text)->text, "Run 24");
    // Ends undetermined: no tread count, and the sketch must hold exactly the risers.
    EXPECT_EQ(names_of(list[1]), typed);
    // Beginning with a tread: one tread more.
    EXPECT_EQ(mvp::first_of(list[2].fields, "m_stair_tread_count", K::Integer)->value, 3u);
    // A riser count below 1 counts as missing.
    EXPECT_EQ(names_of(list[3]), typed);
    // Without a type the run gets neither type fields nor a body, just the riser height and count
    // it came with.
    EXPECT_EQ(list[4].fields.size(), 2u);

    std::vector<DecodedElement> later{run(1, 0.5, 3)};
    bodies::attach_stair_run_bodies(file, 2023, later, type_of, fake.walk(), types);
    // The release passed in decides: the same file and the same run yield nothing for 2023.
    EXPECT_EQ(later[0].fields.size(), 2u);
}

}  // namespace
