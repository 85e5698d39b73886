// Sketch outlines of floors, pads, roofs and ceilings from the boxes of
// their sketch-line records, the copies and owners those records count
// for, and the slab field readers.

#include <gtest/gtest.h>

#include "rvt/research/partition_schema_mvp/slab_profiles.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

namespace sl = rvt::research::partition_schema_mvp::slabs;
using rvt::InstanceField;
using rvt::research::partition_element_records::PartitionElementRecord;

// End points in drawing order, in plan. The direction is lost once line_record turns a segment
// into a box.
struct Seg {
    double x0, y0, x1, y1;
};

// Makes a record that knows its line only by a box, as the solver has to read it. The defaults put
// each record at offset 100 of Partitions/3 with no owner.
PartitionElementRecord line_record(std::uint32_t id, Seg s, std::optional<std::uint32_t> owner = std::nullopt,
                                   std::string stream = "Partitions/3", std::uint64_t offset = 100) {
    PartitionElementRecord r;
    r.stream = std::move(stream);
    r.offset = offset;
    r.element_id = id;
    r.owner_reference = owner;
    // Sorting each axis hides which diagonal a slanted line runs along: (4,0)-(0,3) and
    // (0,0)-(4,3) both give the box 0,0 to 4,3. An axis-parallel line gives a box with no width on
    // one axis, so its ends stay known.
    r.lower_corner = {std::min(s.x0, s.x1), std::min(s.y0, s.y1), 0};
    r.upper_corner = {std::max(s.x0, s.x1), std::max(s.y0, s.y1), 0};
    return r;
}

std::vector<PartitionElementRecord> records_of(const std::vector<Seg>& segs, std::uint32_t first_id = 10,
                                               std::optional<std::uint32_t> owner = std::nullopt) {
    std::vector<PartitionElementRecord> out;
    // Ids run on from first_id in list order, so kSquare with first_id 10 becomes records 10 to
    // 13. Tests that name single lines rely on this.
    for (std::size_t k = 0; k < segs.size(); ++k) out.push_back(line_record(first_id + static_cast<std::uint32_t>(k), segs[k], owner));
    return out;
}

// A 4 by 3 rectangle whose segments each start where the one before ends, the last returning to
// (0,0).
const std::vector<Seg> kSquare = {{0, 0, 4, 0}, {4, 0, 4, 3}, {4, 3, 0, 3}, {0, 3, 0, 0}};

TEST(SketchLoopSolver, ClosesOrRefusesOutlinesFromRecordBoxes) {
    struct Case {
        const char* name;
        std::vector<Seg> segs;
        // Expected corner count of the outer ring.
        std::size_t corners;  // 0: no profile
    };
    // One slanted side can be solved because the straight sides leave just (4,0) and (0,3) open,
    // and these are opposite corners of its box. In the next case no straight side ends at (2,3),
    // so the boxes alone cannot fix that corner.
    const Case cases[] = {
        {"rectangle", kSquare, 4},
        {"triangle with one slanted side", {{0, 0, 4, 0}, {4, 0, 0, 3}, {0, 3, 0, 0}}, 3},
        {"two slanted sides meeting at an unplaced corner", {{0, 0, 4, 0}, {4, 0, 2, 3}, {2, 3, 0, 5}, {0, 5, 0, 0}}, 0},
        {"three slanted sides", {{0, 0, 4, 1}, {4, 1, 1, 3}, {1, 3, 0, 0}}, 0},
        {"two records", {{0, 0, 4, 0}, {4, 0, 0, 0}}, 0},
        {"a point-sized line", {{0, 0, 4, 0}, {4, 0, 4, 3}, {4, 3, 0, 3}, {0, 3, 0, 0}, {1, 1, 1, 1}}, 0},
        {"a third line at a corner", {{0, 0, 4, 0}, {4, 0, 4, 3}, {4, 3, 0, 3}, {0, 3, 0, 0}, {0, 0, 0, -2}}, 0},
        {"ends 5e-7 apart share a vertex", {{0, 0, 4, 0}, {4.0000005, 0.0000005, 4, 3}, {4, 3, 0, 3}, {0, 3, 0, 0}}, 4},
        {"open outline", {{0, 0, 4, 0}, {4, 0, 4, 3}, {4, 3, 0, 3}}, 0},
    };
    for (const auto& c : cases) {
        const auto solved = sl::profile_from_record_boxes(records_of(c.segs));
        if (c.corners == 0) {
            EXPECT_FALSE(solved) << c.name;
            continue;
        }
        // The assertion has to stop the test here, as the lines below dereference the optional.
        ASSERT_TRUE(solved) << c.name;
        EXPECT_EQ(solved->profile.outer.size(), c.corners) << c.name;
        // A solved outline must use up its input: one segment and one first line for each record,
        // with none merged or dropped.
        EXPECT_EQ(solved->profile.segments.size(), c.segs.size()) << c.name;
        EXPECT_EQ(solved->first_lines.size(), c.segs.size()) << c.name;
    }
}

TEST(SketchLoopSolver, HolesPiecesAndTheFirstDrawnPiece) {
    // An outer square with a square hole, and a second square piece beside it.
    std::vector<Seg> segs = {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0},
                             {4, 4, 6, 4},  {6, 4, 6, 6},    {6, 6, 4, 6},    {4, 6, 4, 4},
                             {20, 0, 22, 0}, {22, 0, 22, 2}, {22, 2, 20, 2},  {20, 2, 20, 0}};
    auto solved = sl::profile_from_record_boxes(records_of(segs));
    ASSERT_TRUE(solved);
    EXPECT_EQ(solved->profile.inner.size(), 1u);
    ASSERT_EQ(solved->profile.pieces.size(), 1u);
    ASSERT_EQ(solved->profile.void_openings.size(), 1u);
    EXPECT_EQ(solved->profile.first_piece, 0u);  // the first two lines lie on the large square

    // The first two lines on different rings: no first piece.
    std::swap(segs[1], segs[9]);
    // The same twelve boxes in another order: the second record is now (22,0)-(22,2) on the small
    // square, while the first still lies on the large one. Only the order can change the answer,
    // and the result is an empty optional rather than index 0.
    solved = sl::profile_from_record_boxes(records_of(segs));
    ASSERT_TRUE(solved);
    EXPECT_FALSE(solved->profile.first_piece);
}

rvt::RevitFile empty_file() { return partition_fixture::open_file({.year = 2024, .declared = {1}}); }

TEST(SketchPlanProfiles, CopiesOwnersAndPlanBoxes) {
    auto file = empty_file();
    // Keyed by owner id, with the plan box as low x, low y, high x, high y. Owner 7 gets exactly
    // the extent of kSquare.
    const sl::PlanBoxes boxes{{7, {0, 0, 4, 3}}};
    // Each record stored identically in three partitions counts once.
    std::vector<PartitionElementRecord> records;
    // Twelve records go in, but the copies share ids and boxes and differ in stream alone. Counted
    // separately they would put three lines on each side.
    for (const char* stream : {"Partitions/5", "Partitions/3", "Partitions/9"})
        for (auto r : records_of(kSquare, 10, 7)) {
            r.stream = stream;
            records.push_back(r);
        }
    auto profiles = sl::sketch_plan_profiles(file, 2024, records, boxes, {}, false);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles.at(7).segments, (std::vector<std::uint32_t>{10, 11, 12, 13}));

    // No plan box, no owner reference, or a left-out line: no profile.
    EXPECT_TRUE(sl::sketch_plan_profiles(file, 2024, records_of(kSquare, 10, 8), boxes, {}, false).empty());
    EXPECT_TRUE(sl::sketch_plan_profiles(file, 2024, records_of(kSquare), boxes, {}, false).empty());
    EXPECT_TRUE(sl::sketch_plan_profiles(file, 2024, records_of(kSquare, 10, 7), boxes, {12}, false).empty());
    EXPECT_TRUE(sl::sketch_plan_profiles(file, 2024, {}, boxes, {}, true).empty());

    // A record whose copies disagree keeps only the copy of its current
    // partition; a file that cannot place it keeps none, and the outline opens.
    auto split = records_of(kSquare, 10, 7);
    auto moved = split[0];
    moved.stream = "Partitions/7";
    moved.upper_corner[0] = 5;
    split.push_back(moved);
    sl::ProfileEvidence evidence;
    EXPECT_TRUE(sl::solve_sketch_plan_profiles(file, 2024, split, boxes, {}, false, evidence).empty());
    EXPECT_EQ(evidence.split_copy_ids, (std::set<std::uint32_t>{10}));
}

TEST(SketchPlanProfiles, NotesTheSketchLinesOfEachProfile) {
    auto file = empty_file();
    // The optional has to hold a map before the call, since the notes are read back from it below.
    file.value_sources().emplace();
    // A staircase outline of 70 axis-parallel lines.
    const int k = 34;
    std::vector<Seg> segs{{0, 0, double(k), 0}};
    // Each step goes up one unit and left one unit, from (34,0) to (0,34). With the base and the
    // closing left side that makes 1 + 2 * 34 + 1 = 70 lines.
    for (int i = 0; i < k; ++i) {
        segs.push_back({double(k - i), double(i), double(k - i), double(i + 1)});
        segs.push_back({double(k - i), double(i + 1), double(k - i - 1), double(i + 1)});
    }
    segs.push_back({0, double(k), 0, 0});
    ASSERT_EQ(segs.size(), 70u);
    const auto records = records_of(segs, 100, 7);
    const auto profiles = sl::sketch_plan_profiles(file, 2024, records, {{7, {0, 0, double(k), double(k)}}}, {}, false);
    ASSERT_EQ(profiles.size(), 1u);
    const auto& noted = file.value_sources()->at(7);
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0].field, "sketch_lines");
    // The trail stops at 64 entries while trail_parts still counts all 70 lines, so dropped_parts
    // is 70 - 64 = 6.
    EXPECT_EQ(noted[0].trail.size(), 64u);
    EXPECT_EQ(noted[0].trail_parts, 70u);
    EXPECT_EQ(noted[0].dropped_parts, 6u);
    EXPECT_EQ(noted[0].kind, 1);
    // Stream, offset and element id in that order. Both numbers are 100 here because line_record
    // defaults to that offset and the ids start at 100.
    EXPECT_EQ(noted[0].trail[0], (rvt::SourcePart{"Partitions/3", 100, 100}));
}

TEST(SketchPlanProfiles, FitsPlanBox) {
    const auto solved = sl::profile_from_record_boxes(records_of(kSquare));
    ASSERT_TRUE(solved);
    const auto& p = solved->profile;
    EXPECT_TRUE(sl::fits_plan_box({{7, {0, 0, 4, 3}}}, 7, p));
    // A side may miss the box by 0.0009 but not by 0.002, so the limit lies between the two.
    EXPECT_TRUE(sl::fits_plan_box({{7, {0.0009, 0, 4, 3}}}, 7, p));
    EXPECT_FALSE(sl::fits_plan_box({{7, {0.002, 0, 4, 3}}}, 7, p));
    // A NaN side must count as a miss. Comparisons with NaN are false, so a check that only looks
    // for too large a difference would let it through.
    EXPECT_FALSE(sl::fits_plan_box({{7, {0, 0, 4, std::nan("")}}}, 7, p));
    EXPECT_FALSE(sl::fits_plan_box({{8, {0, 0, 4, 3}}}, 7, p));
}

TEST(SlabFieldReaders, TopPlaneAndShapeRefusal) {
    auto f = [](double v) { return InstanceField::floating(v, 8); };
    // Malformed entries come before the good ones under the same names: a list of two, a list with
    // an integer in it, and a number where text belongs. The readers must pass over them and go on
    // to the later entry.
    const std::vector<std::pair<std::string, InstanceField>> fields = {
        {"m_slab_top_plane", InstanceField::list_of({f(1), f(2)})},
        {"m_slab_top_plane", InstanceField::list_of({f(1), InstanceField::integer(2, 8, false), f(3)})},
        {"m_slab_shape_unread", f(4)},
        {"m_slab_top_plane", InstanceField::list_of({f(0.5), f(0.25), f(3)})},
        {"m_slab_shape_unread", InstanceField::text_value("corners_not_in_one_plane")},
    };
    EXPECT_EQ(sl::slab_top_plane_from_fields(fields), (std::array<double, 3>{0.5, 0.25, 3}));
    EXPECT_EQ(sl::slab_shape_unread_from_fields(fields), "corners_not_in_one_plane");
    // The shorter spans end before the well-formed entry, leaving only malformed ones, so the
    // result is empty and not a partial value.
    EXPECT_FALSE(sl::slab_top_plane_from_fields(std::span(fields).first(2)));
    EXPECT_FALSE(sl::slab_shape_unread_from_fields(std::span(fields).first(3)));
}

}  // namespace
