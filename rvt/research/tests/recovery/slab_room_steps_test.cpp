// The recovery steps of roofs, ceilings, shafts and rooms on small 2024 to
// 2027 files: outlines from sketch-line records, shaft holes written back
// with their void openings, rooms with their parameter blocks.

#include <gtest/gtest.h>

#include "rvt/research/element_record_plan_profiles.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/roof_steps.hpp"
#include "rvt/research/partition_schema_mvp/rooms.hpp"
#include "rvt/research/partition_schema_mvp/slab_steps.hpp"
#include "rvt/research/tests/frame64_fixture.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

using namespace frame64_fixture;
namespace mvp = rvt::research::partition_schema_mvp;
namespace pp = rvt::research::element_record_plan_profiles;
using rvt::DecodedElement;
using rvt::InstanceField;

// Category that rectangle_lines gives its four frames, which marks them as sketch lines.
constexpr std::int64_t kSketchLines = -2000045;

// A frame of the release's layout.
Bytes frame_of(std::uint32_t release, Frame64 f) {
    // The frame is built first, then bytes 80 to 87 are overwritten with the marker of the
    // release, so one Frame64 can serve several layouts. The release must be one bbox_marker
    // knows, because the result is dereferenced unchecked.
    auto b = frame64(f);
    const auto marker = *per::bbox_marker(release);
    std::memcpy(b.data() + 80, marker.data(), 8);
    return b;
}

// The four sides of the rectangle as sketch lines of the owner.
Bytes rectangle_lines(std::uint32_t release, std::uint64_t first_id, std::uint64_t owner, double x0, double y0, double x1, double y1) {
    // Each side runs from its lower to its higher corner, because the same four numbers become the
    // frame's box; this needs x0 <= x1 and y0 <= y1. The sides therefore do not follow each other
    // head to tail: for 4 by 3 the third is (0,3) to (4,3), and an outline has to be chained
    // through shared end points.
    const double sides[4][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x0, y1, x1, y1}, {x0, y0, x0, y1}};
    Bytes out;
    for (std::uint64_t k = 0; k < 4; ++k) {
        Frame64 f;
        // The four lines take consecutive ids, so first_id 100 uses 100 to 103. The test has to
        // declare exactly these ids in its file.
        f.id = first_id + k;
        f.category = kSketchLines;
        f.refs = {f.id};
        f.owner = owner;
        const auto& s = sides[k];
        const double box[6] = {s[0], s[1], 0, s[2], s[3], 0};
        std::copy(std::begin(box), std::end(box), f.box);
        const auto b = frame_of(release, f);
        out.insert(out.end(), b.begin(), b.end());
    }
    // The zero bytes close each rectangle, so they also lie between two rectangles joined in one
    // stream.
    out.resize(out.size() + 32, std::byte{0});
    return out;
}

// Gives the element a centre and a size but no outline, so a profile found later can only come
// from the step. The corners (10,10) and (12,11) become location (11, 10.5), width 2 and depth 1.
DecodedElement boxed(const char* cls, std::uint32_t id, double x0, double y0, double x1, double y1) {
    DecodedElement e;
    e.class_name = cls;
    e.id = id;
    mvp::push(e.fields, "m_locationX", mvp::float8((x0 + x1) / 2));
    mvp::push(e.fields, "m_locationY", mvp::float8((y0 + y1) / 2));
    mvp::push(e.fields, "m_bboxWidth", mvp::float8(x1 - x0));
    mvp::push(e.fields, "m_bboxDepth", mvp::float8(y1 - y0));
    return e;
}

TEST(RoofProfileStep, OutlinesRoofsAndCeilingsFromTheirSketchLines) {
    for (const std::uint32_t release : {2023u, 2024u, 2026u}) {
        // The 2023 case borrows 2024 frames: the stream still holds complete sketch lines, and the
        // missing outline is down to the release and not to absent data.
        auto lines = rectangle_lines(release == 2023 ? 2024 : release, 100, 7, 0, 0, 4, 3);
        const auto more = rectangle_lines(release == 2023 ? 2024 : release, 200, 8, 10, 10, 12, 11);
        lines.insert(lines.end(), more.begin(), more.end());
        auto file = partition_fixture::open_file(
            {.year = static_cast<int>(release), .declared = {7, 8, 100, 101, 102, 103, 200, 201, 202, 203}, .partitions = {{"Partitions/4", lines}}});
        // Floor 9 has the same box as roof 7 but owns no lines. It must stay without a profile,
        // which a match by position alone would break.
        std::vector<DecodedElement> elements{boxed("Roof", 7, 0, 0, 4, 3), boxed("Ceiling", 8, 10, 10, 12, 11),
                                             boxed("Floor", 9, 0, 0, 4, 3)};
        mvp::roofs::attach_roof_profiles(file, release, elements);
        const auto roof = pp::plan_profile_from_fields(elements[0].fields);
        const auto ceiling = pp::plan_profile_from_fields(elements[1].fields);
        EXPECT_FALSE(pp::plan_profile_from_fields(elements[2].fields)) << release;
        if (release == 2023) {
            EXPECT_FALSE(roof);
            EXPECT_FALSE(ceiling);
            continue;
        }
        ASSERT_TRUE(roof) << release;
        ASSERT_TRUE(ceiling) << release;
        EXPECT_EQ(roof->outer.size(), 4u);
        // The ceiling is 2 by 1. The absolute value leaves the winding direction out of this
        // check.
        EXPECT_EQ(std::abs(pp::signed_area(ceiling->outer)), 2.0);
        const auto* count = mvp::first_of(elements[0].fields, "m_plan_profile_segments", InstanceField::Kind::Integer);
        ASSERT_TRUE(count);
        EXPECT_EQ(count->value, 4u);
    }
}

// Counter-clockwise from the lower left corner, or the same points reversed. Reversing also moves
// the start: the clockwise square(1, 1, 1.5) begins at (1, 2.5). The comparisons below are point
// by point, so the start matters as well as the direction.
pp::Ring square(double x, double y, double s, bool clockwise) {
    pp::Ring r{{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
    if (clockwise) std::reverse(r.begin(), r.end());
    return r;
}

TEST(ShaftVoids, AddedHolesAreWrittenWithTheirVoidOpenings) {
    pp::PlanProfile profile;
    // Winding tells the rings apart: the outline and the void openings run counter-clockwise, the
    // holes clockwise.
    profile.outer = square(0, 0, 10, false);
    profile.inner = {square(8, 8, 1, true)};
    profile.void_openings = {{0, 41, square(8, 8, 1, false)}};
    DecodedElement floor;
    floor.class_name = "Floor";
    floor.id = 5;
    floor.fields = profile.fields();

    // A shaft changes the holes only.
    auto shafted = floor;
    // The two added rings have opposite windings on purpose, as both must come out clockwise.
    // Working on a copy keeps the floor's own fields untouched for the second call.
    mvp::slabs::add_voids_to_fields(shafted, {square(1, 1, 1.5, true), square(4, 4, 2, false)});
    const auto holes = pp::plan_profile_from_fields(shafted.fields);
    ASSERT_TRUE(holes);
    // The areas are 4, 2.25 and 1, so the later of the two added rings comes first and the old
    // hole last.
    EXPECT_EQ(holes->inner, (std::vector<pp::Ring>{square(4, 4, 2, true), square(1, 1, 1.5, true), square(8, 8, 1, true)}));
    EXPECT_EQ(holes->void_openings, profile.void_openings);
    // An equal field count shows that the existing hole fields are replaced and no second set is
    // appended.
    EXPECT_EQ(shafted.fields.size(), floor.fields.size());

    // The ids pair with the rings by position: 70 belongs to the 1.5 square and 71 to the 2
    // square.
    mvp::slabs::add_void_openings_to_fields(floor, {square(1, 1, 1.5, true), square(4, 4, 2, false)}, {70, 71});
    const auto read = pp::plan_profile_from_fields(floor.fields);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->inner.size(), 3u);
    // By decreasing area, every added ring clockwise, the old hole unchanged.
    EXPECT_EQ(read->inner[0], square(4, 4, 2, true));
    EXPECT_EQ(read->inner[1], square(1, 1, 1.5, true));
    EXPECT_EQ(read->inner[2], square(8, 8, 1, true));
    ASSERT_EQ(read->void_openings.size(), 3u);
    EXPECT_EQ(read->void_openings[0].first_line, 41u);
    EXPECT_EQ(read->void_openings[1].first_line, 70u);
    EXPECT_EQ(read->void_openings[2].first_line, 71u);
    EXPECT_GT(pp::signed_area(read->void_openings[2].points), 0);

    // Shafts are cut on 2024 files only; without shaft records nothing changes.
    auto file = partition_fixture::open_file({.year = 2025, .declared = {5}});
    std::vector<DecodedElement> list{floor};
    mvp::slabs::attach_shaft_voids(file, 2025, {&list});
    EXPECT_EQ(list[0].fields.size(), floor.fields.size());
    // Comparing whole profiles also catches a change to the outline or the openings that leaves
    // the field count alone.
    EXPECT_EQ(pp::plan_profile_from_fields(list[0].fields), read);
}

// A room parameter block: the id, its copy at 60, the level at 68 and the
// counted number and name.
Bytes parameter_block(std::uint64_t room, std::uint64_t level, const std::u16string& number, const std::u16string& name) {
    partition_fixture::Builder b;
    // Eight bytes of id and 52 of filler put the copy at 60, and its eight bytes put the level at
    // 68.
    b.put(room).fill(52, 0).put(room).put(level);
    // The block is 76 bytes long here and grows to 505, so the counted number starts at a fixed
    // offset whatever comes before it.
    b.b.resize(0x1f9, std::byte{0});
    b.counted(number).fill(8, 0).counted(name).fill(16, 0);
    return b.b;
}

TEST(RoomRecords, RoomsTakeTheirParameterBlocks) {
    // The kind decides whether the frame counts as a room instance; named says whether its blocks
    // agree well enough to be used.
    struct Case {
        const char* what;
        std::vector<Bytes> blocks;
        std::uint32_t kind;
        bool named;
    } cases[] = {
        {"one block, found twice", {parameter_block(500, 311, u"101", u"Kitchen"), parameter_block(500, 311, u"101", u"Kitchen")},
         0xFFFFEF7F, true},
        {"copies that disagree", {parameter_block(500, 311, u"101", u"Kitchen"), parameter_block(500, 311, u"101", u"Hall")},
         0xFFFFEF7F, false},
        {"a record of another kind", {parameter_block(500, 311, u"101", u"Kitchen")}, 0xFFFF8080, false},
    };
    for (const auto& c : cases) {
        Frame64 room;
        room.category = -2000160;
        room.kind = c.kind;
        Bytes stream = concat({frame_of(2024, room)});
        // The blocks follow the frame in the same partition stream and are tied to the room by id
        // 500, not by position in the frame.
        for (const auto& b : c.blocks) stream.insert(stream.end(), b.begin(), b.end());
        auto file = partition_fixture::open_file({.year = 2024, .declared = {311, 500}, .partitions = {{"Partitions/4", stream}}});
        const auto rooms = mvp::rooms::rooms_from_partition_category_records(file, 2024, {311});
        ASSERT_TRUE(rooms) << c.what;
        if (c.kind != 0xFFFFEF7F) {
            // Not a placed instance: no room at all, or one without a block.
            for (const auto& r : *rooms) EXPECT_FALSE(mvp::has_field(r.fields, "m_name")) << c.what;
            continue;
        }
        ASSERT_EQ(rooms->size(), 1u) << c.what;
        const auto& f = (*rooms)[0].fields;
        EXPECT_EQ((*rooms)[0].class_name, "Room");
        // Kitchen against Hall leaves no way to choose, so the room is still returned but without
        // a name. Two identical copies count as one block.
        if (!c.named) {
            EXPECT_FALSE(mvp::has_field(f, "m_name")) << c.what;
            continue;
        }
        EXPECT_EQ(mvp::first_of(f, "m_name", InstanceField::Kind::Text)->text, "Kitchen");
        EXPECT_EQ(mvp::first_of(f, "m_number", InstanceField::Kind::Text)->text, "101");
        EXPECT_EQ(mvp::first_of(f, "m_room_parameter_source", InstanceField::Kind::Text)->text, "partition_room_parameter_block");
        EXPECT_EQ(mvp::first_ref_id(f, "m_levelId"), 311u);
        EXPECT_TRUE(mvp::first_of(f, "m_level_bound", InstanceField::Kind::Bool)->flag);
        EXPECT_EQ(mvp::first_of(f, "m_levelBindSource", InstanceField::Kind::Text)->text, "partition_room_parameter_block");
    }

    // An older release gives an empty list, not a missing result, so callers can tell it from a
    // failure.
    auto old = partition_fixture::open_file({.year = 2023, .declared = {500}});
    EXPECT_TRUE(mvp::rooms::rooms_from_partition_category_records(old, 2023, {})->empty());
}

}  // namespace
