/*
 * Checks how wall fields are written from scanned layers, lines, orientations and native wall
 * records, and how the readers get them back. The helpers build a bare wall and a set of scans for
 * it; a test then runs one writing function for a given release and compares the names of the
 * fields in the order written. The release passed to a call, not the file, decides which facts
 * appear, so the same input is run under several releases. The last tests use a fake walk that
 * supplies native records and counts how often, and for which ids, it was asked.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "rvt/research/partition_schema_mvp/steps.hpp"
#include "rvt/research/partition_schema_mvp/walls.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"

namespace {

namespace walls = rvt::research::partition_schema_mvp::walls;
namespace mvp = rvt::research::partition_schema_mvp;
namespace nw = rvt::research::native_walls;
using rvt::DecodedElement;
using rvt::InstanceField;
using K = InstanceField::Kind;

DecodedElement wall(std::optional<std::uint32_t> id, std::optional<std::uint32_t> type) {
    DecodedElement e;
    e.class_name = "Wall";
    e.id = id;
    // Without a type the field is missing altogether, so a wall made with no type starts with no
    // fields.
    if (type) mvp::push(e.fields, "m_type_id", mvp::element_ref(*type));
    return e;
}

// Keeps the order in which the fields were written, so a comparison with it checks the order as
// well as the names.
std::vector<std::string> names_after_type(const DecodedElement& e) {
    std::vector<std::string> out;
    for (const auto& [n, v] : e.fields)
        if (n != "m_type_id") out.push_back(n);
    return out;
}

rvt::research::partition_beam_axes::BoundedLine line(double x0, double y0, double x1, double y1) {
    rvt::research::partition_beam_axes::BoundedLine l;
    // With parameters from 0 to 1 the plain difference of the points can serve as the direction,
    // and the end is origin + 1 * direction. It is not a unit vector: line(0, 0, 3, 4) has a
    // direction of length 5.
    l.start_param = 0;
    l.end_param = 1;
    l.origin = {x0, y0, 0};
    l.direction = {x1 - x0, y1 - y0, 0};
    return l;
}

walls::WallScans scans_for(std::uint32_t word, bool flipped, rvt::research::partition_beam_axes::BoundedLine l,
                           std::vector<double> widths = {0.1, 0.4}) {
    walls::WallScans s;
    // Layers are keyed by type, here 100, while the orientation and the line below are keyed by
    // wall id, here 1. A test wall needs both numbers to get every field. The default widths add
    // up to a thickness of 0.5.
    for (const double w : widths) s.layers[100].push_back({.material = 7, .width = w, .function = 1});
    s.names[7] = "Concrete";
    s.orientations[1] = {0, word, flipped};
    s.lines[1] = l;
    return s;
}

const std::vector<std::string> kAxis{"m_wall_axis_start_x", "m_wall_axis_start_y", "m_wall_axis_end_x", "m_wall_axis_end_y",
                                     "m_wall_type_thickness"};
const std::vector<std::string> kSide{"m_wall_exterior_x", "m_wall_exterior_y", "m_wall_layers"};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(WallLayers, LocationByReleaseWordAndDirection) {
    // A direction 30 degrees off the x axis, so that the line is parallel to neither axis.
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    struct Case {
        std::uint32_t release;
        std::uint32_t word;
        rvt::research::partition_beam_axes::BoundedLine l;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {2019, 0, line(0, 0, 10, 0), kSide},                                     // along x before 2024
        {2024, 1, line(0, 0, 10, 0), joined({kAxis, kSide})},                    // along x, word 1
        {2018, 0, line(0, 0, 10 * c, 10 * s), joined({{"m_wall_axis_box_must_close"}, kAxis, kSide})},
        {2022, 0, line(0, 0, 10 * c, 10 * s), kSide},                            // word 0 after 2020
        {2012, 1, line(0, 0, 10 * c, 10 * s), kSide},                            // before the native layouts
    };
    for (const auto& k : cases) {
        // The file is made the same way for every case; only the release given to
        // write_wall_layers changes.
        auto file = native_graph_fixture::small_file(2024);
        std::vector<DecodedElement> list{wall(1, 100)};
        walls::write_wall_layers(file, k.release, list, scans_for(k.word, false, k.l), {}, std::nullopt);
        EXPECT_EQ(names_after_type(list[0]), k.names) << k.release;
    }

    auto file = native_graph_fixture::small_file(2024);
    std::vector<DecodedElement> list{wall(1, 100)};
    // Release 2018 with word 0 and a slanting line is the combination that writes the axis
    // together with m_wall_axis_box_must_close. The start is the line's origin and the thickness
    // is the sum of the layers, 0.1 + 0.4.
    walls::write_wall_layers(file, 2018, list, scans_for(0, false, line(1, 1, 1 + 4 * c, 1 + 4 * s)), {}, std::nullopt);
    const auto axis = walls::wall_axis_from_fields(list[0].fields);
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->start, (std::array<double, 2>{1, 1}));
    EXPECT_DOUBLE_EQ(axis->thickness, 0.5);
    EXPECT_TRUE(axis->box_must_close);
}

TEST(WallLayers, TaperedWallsAndExteriorSides) {
    auto tapered = [](double angle) {
        auto s = scans_for(2, false, line(0, 0, 10, 0));
        s.face_angles[100] = {0, angle, 0};
        auto file = native_graph_fixture::small_file(2024);
        std::vector<DecodedElement> list{wall(1, 100)};
        walls::write_wall_layers(file, 2024, list, std::move(s), {}, std::nullopt);
        return list[0];
    };
    const auto lean = tapered(0.1745);
    EXPECT_EQ(mvp::first_float(lean.fields, walls::WALL_EXTERIOR_FACE_ANGLE_FIELD), 0.1745);
    EXPECT_TRUE(walls::wall_axis_from_fields(lean.fields));
    // The angle 0.1745 is written and the axis can still be read, but 0.8 is too steep and leaves
    // the wall without a readable axis.
    EXPECT_FALSE(walls::wall_axis_from_fields(tapered(0.8).fields));

    for (const bool flipped : {false, true}) {
        auto file = native_graph_fixture::small_file(2024);
        std::vector<DecodedElement> list{wall(1, 100)};
        // The line runs along +x, so the unflipped exterior is on its left, (0, 1), and flipping
        // turns it to (0, -1). The comparison of x with 0.0 also accepts a negative zero.
        walls::write_wall_layers(file, 2024, list, scans_for(1, flipped, line(1, 0, 5, 0)), {}, std::nullopt);
        EXPECT_EQ(mvp::first_float(list[0].fields, "m_wall_exterior_x"), 0.0);
        EXPECT_EQ(mvp::first_float(list[0].fields, "m_wall_exterior_y"), flipped ? -1.0 : 1.0);
    }
}

TEST(WallLayers, LayersWithoutPlacementAndEmptyBands) {
    auto file = native_graph_fixture::small_file(2024);
    // Wall 2 has no orientation, wall 3 no id; a type of zero widths gives no bands.
    auto s = scans_for(1, false, line(0, 0, 3, 4));
    // Wall 4 gets a line and an orientation below, so the zero width is the only reason it ends up
    // without fields.
    s.layers[200] = {{.material = std::nullopt, .width = 0, .function = 1}};
    // This layer must fall back to the category's material, the 7 passed as the last argument.
    // That id has the name "Concrete" in the scans, which is the last item of the band.
    s.layers[100][0].material.reset();
    std::vector<DecodedElement> list{wall(2, 100), wall(std::nullopt, 100), wall(4, 200)};
    s.lines[4] = line(0, 0, 3, 4);
    s.orientations[4] = {0, 1, false};
    walls::write_wall_layers(file, 2024, list, std::move(s), {}, 7);
    // Layers depend on the type alone, so they are written even where the axis and the exterior
    // side cannot be placed.
    EXPECT_EQ(names_after_type(list[0]), std::vector<std::string>{"m_wall_layers"});
    EXPECT_EQ(names_after_type(list[1]), std::vector<std::string>{"m_wall_layers"});
    // The layer without a material took the category's.
    const auto& bands = mvp::first_of(list[0].fields, "m_wall_layers", K::List)->list;
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].list.back().text, "Concrete");
    EXPECT_TRUE(names_after_type(list[2]).empty());
}

TEST(WallLayers, NativeFacts) {
    nw::NativeWalls records;
    nw::NativeWall w;
    // The line is 2 long, but the direction written has to be of unit length, so its y is checked
    // as 1.0 below.
    w.line = {0, 0, 0, 2};
    w.flipped = false;
    w.type_id = 100;
    records.native_walls[1] = w;
    // Start and end coincide, so wall 2 has no direction. The flipped field is left out with it,
    // although the value false is carried over from wall 1's record.
    w.line = {3, 3, 3, 3};
    // The decoded wall says type 100, so the native type does not agree and m_wall_type_confirmed
    // must not appear on wall 2.
    w.type_id = 101;
    records.native_walls[2] = w;
    records.top_joined = {{1, true}, {2, false}};
    records.uncut_walls = {2};
    // The second id for wall 1 is 2^32 + 1, which does not fit 32 bits. The whole field is then
    // dropped, and 5 is not written alone. The empty list of wall 2 is a known answer and is
    // written as an empty field.
    records.top_cutters = {{1, {5, (1ull << 32) + 1}}, {2, {}}};
    records.base_roofs = {{1, {9}}};
    records.cut_partners = {{1, {6}}};
    records.plain_step_walls = {1, 2};
    records.roof_joins = {{2, {8}}};
    // The joins at the start are known and those at the end are not, so only the start field is
    // written and the reader returns no value for the end.
    records.end_joins[1] = nw::EndJoins{{std::vector<std::uint64_t>{3}, std::nullopt}, {0, 0, 0, 2}};

    struct Case {
        std::uint32_t release;
        std::vector<std::string> first, second;
    };
    // The releases differ in two ways: the curve and its end joins appear only for 2024, and
    // m_wall_whole appears for 2024 and 2025 but not for 2023. The other names are the same
    // throughout.
    const Case cases[] = {
        {2024,
         {"m_wall_native_direction_x", "m_wall_native_direction_y", "m_wall_native_flipped", "m_wall_top_joined",
          "m_wall_base_cutters", "m_wall_curve", "m_wall_end_joins_start", "m_wall_top_pair_only", "m_wall_whole",
          "m_wall_type_confirmed"},
         {"m_wall_top_joined", "m_wall_uncut", "m_wall_top_cutters", "m_wall_whole", "m_wall_bounded"}},
        {2025,
         {"m_wall_native_direction_x", "m_wall_native_direction_y", "m_wall_native_flipped", "m_wall_top_joined",
          "m_wall_base_cutters", "m_wall_top_pair_only", "m_wall_whole", "m_wall_type_confirmed"},
         {"m_wall_top_joined", "m_wall_uncut", "m_wall_top_cutters", "m_wall_whole", "m_wall_bounded"}},
        {2023,
         {"m_wall_native_direction_x", "m_wall_native_direction_y", "m_wall_native_flipped", "m_wall_top_joined",
          "m_wall_base_cutters", "m_wall_top_pair_only", "m_wall_type_confirmed"},
         {"m_wall_top_joined", "m_wall_uncut", "m_wall_top_cutters", "m_wall_bounded"}},
    };
    for (const auto& c : cases) {
        std::vector<DecodedElement> list{wall(1, 100), wall(2, 100), wall(std::nullopt, 100)};
        walls::attach_native_wall_facts(list, c.release, records);
        EXPECT_EQ(names_after_type(list[0]), c.first) << c.release;
        EXPECT_EQ(names_after_type(list[1]), c.second) << c.release;
        // This wall has no id by which a native record could be found, so it keeps only its type.
        EXPECT_TRUE(names_after_type(list[2]).empty());
        if (c.release == 2024) {
            const auto ends = walls::wall_end_joins_from_fields(list[0].fields);
            ASSERT_TRUE(ends);
            EXPECT_EQ(ends->curve, (std::array<double, 4>{0, 0, 0, 2}));
            EXPECT_EQ(ends->start, std::vector<std::uint32_t>{3});
            EXPECT_FALSE(ends->end);
        }
        EXPECT_EQ(mvp::first_float(list[0].fields, "m_wall_native_direction_y"), 1.0);
        // The reader's result is empty for a missing field too; it is the list of names above that
        // shows the field was written.
        EXPECT_TRUE(walls::wall_top_cutters_from_fields(list[1].fields).empty());
        EXPECT_EQ(walls::wall_base_cutters_from_fields(list[0].fields), std::vector<std::uint32_t>{9});
        EXPECT_EQ(walls::wall_bounded_from_fields(list[1].fields), std::vector<std::uint32_t>{8});
    }
}

TEST(WallLayers, FieldReaders) {
    mvp::Fields f;
    for (const char* n : {"m_wall_axis_start_x", "m_wall_axis_start_y", "m_wall_axis_end_x", "m_wall_axis_end_y"})
        mvp::push(f, n, mvp::float8(1));
    // The four coordinates are not enough: without a thickness there is no axis.
    EXPECT_FALSE(walls::wall_axis_from_fields(f));
    mvp::push(f, "m_wall_type_thickness", mvp::float8(0.5));
    // An integer 1 is not a boolean, so the reader must leave the flag false.
    mvp::push(f, "m_wall_axis_box_must_close", InstanceField::integer(1, 1, false));
    mvp::push(f, "m_wall_join_end_reach", mvp::float8(0.25));
    auto axis = walls::wall_axis_from_fields(f);
    ASSERT_TRUE(axis);
    EXPECT_FALSE(axis->box_must_close);
    EXPECT_FALSE(axis->start_reach);
    EXPECT_EQ(axis->end_reach, 0.25);

    auto floats = [](std::vector<double> vs) {
        std::vector<InstanceField> items;
        for (const double v : vs) items.push_back(mvp::float8(v));
        return InstanceField::list_of(std::move(items));
    };
    mvp::Fields curves;
    // The first curve mixes kinds and is passed over, so the numbers come from the second field of
    // the same name.
    mvp::push(curves, "m_wall_curve", InstanceField::list_of({InstanceField::integer(1, 4, false), mvp::float8(0)}));
    mvp::push(curves, "m_wall_curve", floats({1, 2, 3, 4}));
    // An empty list comes back as a present, empty vector, meaning known to have no joins. The end
    // has no field and comes back unset.
    mvp::push(curves, "m_wall_end_joins_start", InstanceField::list_of({}));
    auto ends = walls::wall_end_joins_from_fields(curves);
    ASSERT_TRUE(ends);
    EXPECT_EQ(ends->curve, (std::array<double, 4>{1, 2, 3, 4}));
    EXPECT_EQ(ends->start, std::vector<std::uint32_t>{});
    EXPECT_FALSE(ends->end);
    mvp::Fields short_curve;
    mvp::push(short_curve, "m_wall_curve", floats({1, 2, 3}));
    // This list of four is never reached. The one before it is a proper list of floats with the
    // wrong count, which makes the reader give up instead of looking further.
    mvp::push(short_curve, "m_wall_curve", floats({1, 2, 3, 4}));
    EXPECT_FALSE(walls::wall_end_joins_from_fields(short_curve));

    mvp::Fields cutters;
    // Only element references count as cutters, so the integer 3 is skipped and 12 is kept.
    mvp::push(cutters, "m_wall_top_cutters", InstanceField::list_of({InstanceField::integer(3, 4, false), mvp::element_ref(12)}));
    EXPECT_EQ(walls::wall_top_cutters_from_fields(cutters), std::vector<std::uint32_t>{12});
    EXPECT_FALSE(walls::wall_bounded_from_fields(cutters));
}

}  // namespace

namespace {

TEST(WallLayers, LoadBearingFromTheNativeWalls) {
    using namespace native_graph_fixture;
    // Wall 1 has both properties set and becomes load-bearing. Wall 2 has the first at 0 and
    // becomes false, although its usage is 1. Wall 3 has no usage, so nothing is written for it.
    FakeWalk fake;
    fake.records = {
        record(1, "SWall", {object("Wall", {{"m_isStructuralSignificant", i(1)}, {"m_wallStructuralUsage", i(1)}})}),
        record(2, "SWall", {object("Wall", {{"m_isStructuralSignificant", i(0)}, {"m_wallStructuralUsage", i(1)}})}),
        record(3, "SWall", {object("Wall", {{"m_isStructuralSignificant", i(1)}})}),
        record(4, "SWall", {object("Wall", {{"m_isStructuralSignificant", i(1)}, {"m_wallStructuralUsage", i(1)}})}),
        record(5, "SWall", {object("Wall", {{"m_isStructuralSignificant", i(1)}, {"m_wallStructuralUsage", i(1)}})}),
    };
    auto file = small_file(2024);
    nw::WallReads reads(fake.walk());
    auto panel = wall(4, std::nullopt);
    panel.class_name = "CurtainPanelWall";
    auto marked = wall(5, std::nullopt);
    // This wall already has an answer, so it must not be asked about, and its false must not be
    // joined by the true its record would give.
    mvp::push(marked.fields, "m_load_bearing", InstanceField::boolean(false));
    std::vector<DecodedElement> list{wall(1, 100), wall(2, 100), wall(3, 100), panel, marked};
    std::vector<DecodedElement*> chained;
    // These pointers go into list, so list must not grow from here on. Adding fields to its
    // elements does not move them.
    for (auto& e : list) chained.push_back(&e);
    // Release 2023 has to return before it reads anything, which the walk count of 0 shows.
    walls::attach_wall_load_bearing(file, 2023, chained, reads);
    EXPECT_EQ(fake.walks, 0);
    walls::attach_wall_load_bearing(file, 2024, chained, reads);
    EXPECT_EQ(fake.asked.back(), (std::set<std::uint64_t>{1, 2, 3, 4}));
    // Keeps three outcomes apart: true, false and no field at all.
    auto flag = [&](std::size_t k) -> std::optional<bool> {
        const auto* f = mvp::first_of(list[k].fields, "m_load_bearing", K::Bool);
        return f ? std::optional(f->flag) : std::nullopt;
    };
    EXPECT_EQ(flag(0), true);
    EXPECT_EQ(flag(1), false);
    EXPECT_EQ(flag(2), std::nullopt);
    EXPECT_EQ(flag(3), true);
    EXPECT_EQ(std::count_if(list[4].fields.begin(), list[4].fields.end(), [](const auto& f) { return f.first == "m_load_bearing"; }), 1);
}

}  // namespace

namespace {

// The type function of walls and curtain panel walls from their native wall
// types, through the recovery's standard step (walls, then the other list).
TEST(WallLayers, TypeFunctionsFromTheNativeWallTypes) {
    using namespace native_graph_fixture;
    FakeWalk fake;
    auto typed = [](std::uint64_t element, std::int64_t type) {
        return record(element, "SWall", {object("Wall", {{"m_WallAttributesId", id(type)}})});
    };
    fake.records = {
        typed(1, 100), typed(2, 100), typed(3, 101), typed(4, 101),
        record(100, "BasicWallType", {object("WallType", {{"m_function", i(1)}})}),
        record(101, "BasicWallType", {object("WallType", {{"m_function", i(-2)}})}),
    };
    auto file = small_file(2025);
    // 2015 and 2027 are the first and last releases that get a type function; 2014 and 2028 lie
    // just outside.
    for (const std::uint32_t release : {2014u, 2015u, 2025u, 2027u, 2028u}) {
        SCOPED_TRACE(release);
        nw::WallReads reads(fake.walk());
        mvp::StepContext context{file, release, reads};
        auto known = wall(2, std::nullopt);
        // Stored as a 4-byte unsigned value, unlike the 8-byte signed ones the step writes, and
        // wall 2 must keep it untouched.
        mvp::push(known.fields, "m_type_function", InstanceField::integer(5, 4, false));
        std::vector<DecodedElement> wall_list{wall(1, std::nullopt), known, wall(std::nullopt, std::nullopt)};
        auto panel_wall = wall(3, std::nullopt);
        panel_wall.class_name = "CurtainPanelWall";
        auto panel = wall(4, std::nullopt);
        // Its record leads to a type just as wall 3's does, but this class is not a wall, so the
        // step must pass it over.
        panel.class_name = "CurtainWallPanel";
        std::vector<DecodedElement> instances{panel_wall, panel};
        const int walks_before = fake.walks;
        mvp::run(mvp::standard_steps().attach_wall_type_functions, context, {&wall_list, &instances});
        const bool in_range = release >= 2015 && release <= 2027;
        // The decoded walls carry no type id, so one walk finds the types and a second reads their
        // functions. The fake keeps counting over the loop, hence the difference. Both lists share
        // the first walk: wall 1 comes from one and wall 3 from the other.
        EXPECT_EQ(fake.walks - walks_before, in_range ? 2 : 0);
        if (in_range) {
            EXPECT_EQ(fake.asked[static_cast<std::size_t>(walks_before)], (std::set<std::uint64_t>{1, 3}));
        }
        auto function = [](const DecodedElement& e) -> std::optional<std::int64_t> {
            const auto* f = mvp::first_of(e.fields, "m_type_function", K::Integer);
            if (!f) return std::nullopt;
            EXPECT_EQ(f->width, 8);
            EXPECT_TRUE(f->is_signed);
            // The value is held unsigned, and the cast brings back the negative function -2 of
            // type 101.
            return static_cast<std::int64_t>(f->value);
        };
        EXPECT_EQ(function(wall_list[0]), in_range ? std::optional<std::int64_t>(1) : std::nullopt);
        EXPECT_EQ(function(instances[0]), in_range ? std::optional<std::int64_t>(-2) : std::nullopt);
        EXPECT_FALSE(mvp::first_of(instances[1].fields, "m_type_function", K::Integer));
        EXPECT_EQ(wall_list[1].fields.size(), 1u);  // the function it had stays alone
        EXPECT_TRUE(wall_list[2].fields.empty());
    }
}

}  // namespace
