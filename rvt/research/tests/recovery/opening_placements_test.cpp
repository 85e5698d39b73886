// The plan axes, facings, cut sizes and placement origins of doors, windows
// and other placed family instances.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "rvt/reader.hpp"
#include "rvt/research/partition_schema_mvp/openings.hpp"
#include "rvt/research/partition_schema_mvp/placement_origins.hpp"
#include "rvt/research/tests/boxed_element_fixture.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"

namespace {

namespace op = rvt::research::partition_schema_mvp::openings;
namespace po = rvt::research::partition_schema_mvp::placement_origins;
namespace sc = rvt::research::native_symbol_cuts;
using rvt::DecodedElement;
using rvt::InstanceField;
using Rotation = std::array<double, 9>;
using Fields = std::vector<std::pair<std::string, InstanceField>>;
using scanner_fixtures::Stream;

// The three axes follow one another in world coordinates: entries 0 to 2 are the x axis, 3 to 5
// the y axis and 6 to 8 the z axis. Expected values below are picked by these indices.
const Rotation kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// A plan turn by t radians about the world z axis.
Rotation turned(double t) { return {std::cos(t), std::sin(t), 0, -std::sin(t), std::cos(t), 0, 0, 0, 1}; }

// A turn by t radians about the unit axis u.
Rotation about(std::array<double, 3> u, double t) {
    // Rodrigues' formula written axis by axis, the transpose of the usual column form; for u = (0,
    // 0, 1) it gives the same matrix as turned(t). u must have length one, or the result is no
    // rotation.
    const double c = std::cos(t), s = std::sin(t), k = 1 - c;
    const auto& [x, y, z] = u;
    return {c + x * x * k,     x * y * k + z * s, x * z * k - y * s, y * x * k - z * s, c + y * y * k,
            y * z * k + x * s, z * x * k + y * s, z * y * k - x * s, c + z * z * k};
}

struct Placed {
    std::uint32_t id;
    Rotation rotation;
    std::array<double, 3> origin;
};

// One partition of element data headers, each followed by a placement.
rvt::RevitFile file_of_placements(std::uint32_t release, const std::vector<Placed>& placed) {
    Stream s;
    for (std::size_t k = 0; k < placed.size(); ++k) {
        // Records start 300 bytes apart. In each the rotation fills bytes 18 to 89 and the origin
        // 90 to 113, so the origin of the second placement starts at 390.
        const std::size_t at = 300 * k;
        s.header(at, release, placed[k].id);
        for (std::size_t i = 0; i < 9; ++i) s.put<double>(at + 18 + 8 * i, placed[k].rotation[i]);
        for (std::size_t i = 0; i < 3; ++i) s.put<double>(at + 90 + 8 * i, placed[k].origin[i]);
    }
    // Leaves 500 bytes from the start of the last record, so its placement is well inside the
    // stream.
    s.resize(300 * placed.size() + 200);
    return scanner_fixtures::file_of({{"Partitions/1", s.bytes()}}, true);
}

DecodedElement element(std::string cls, std::uint32_t id, Fields fields = {}) {
    DecodedElement e;
    e.class_name = std::move(cls);
    e.id = id;
    e.fields = std::move(fields);
    return e;
}

std::pair<std::string, InstanceField> ref(std::string name, std::uint32_t id) {
    // The id sits in the upper half of the reference: 7 is stored as 0x700000000, and reference_id
    // gives 7 back.
    return {std::move(name), InstanceField::reference(std::uint64_t{id} << 32)};
}
std::pair<std::string, InstanceField> flag(std::string name, bool v) { return {std::move(name), InstanceField::boolean(v)}; }
std::pair<std::string, InstanceField> number(std::string name, double v) {
    return {std::move(name), InstanceField::floating(v, 8)};
}

// Values come in the order of the names asked for, not of the fields. A missing name adds no entry
// and a field attached twice adds two, so comparing the whole list catches both.
std::vector<double> floats(const DecodedElement& e, std::initializer_list<std::string_view> names) {
    std::vector<double> out;
    for (const auto name : names)
        for (const auto& [n, v] : e.fields)
            if (n == name && v.kind == InstanceField::Kind::Float) out.push_back(v.number);
    return out;
}

// The field count of each element: the steps only ever append.
std::vector<std::size_t> counts(const op::ElementList& list) {
    std::vector<std::size_t> out;
    for (const auto& e : list) out.push_back(e.fields.size());
    return out;
}

bool has(const DecodedElement& e, std::string_view name) {
    for (const auto& [n, v] : e.fields)
        if (n == name) return true;
    return false;
}

TEST(InstanceAxes, TurnedInstancesAndFacings) {
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    struct Case {
        Rotation rotation;
        bool family_instance;
        std::vector<double> axis;  // x, y, then origin x, y
    };
    // An empty axis means that no field is attached. In the fourth case the x axis stands upright,
    // so the level y axis (c, s, 0) supplies the direction. A turn of 0.00005 radians counts as
    // lying along a world axis, just like the quarter turn.
    const Case cases[] = {
        {turned(std::numbers::pi / 6), true, {c, s, 4, 5}},
        {{0, 1, 0, -1, 0, 0, 0, 0, 1}, true, {}},  // a quarter turn lies along a world axis
        {turned(0.00005), true, {}},
        {{0, 0, 1, c, s, 0, -s, c, 0}, true, {c, s, 4, 5}},  // on its side: the y axis lies level
        {about({1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)}, 0.5), true, {}},  // no vertical axis
        {turned(std::numbers::pi / 6), false, {}},
    };
    const char* names[] = {"m_instance_x_axis_x", "m_instance_x_axis_y", "m_instance_origin_x", "m_instance_origin_y"};
    std::vector<Placed> placed;
    op::ElementList instances, doors, windows;
    for (std::uint32_t k = 0; k < std::size(cases); ++k) {
        placed.push_back({k + 1, cases[k].rotation, {4, 5, 6}});
        instances.push_back(element("Furniture", k + 1));
        if (cases[k].family_instance)
            instances.back().fields.emplace_back("m_revit_class", InstanceField::text_value("FamilyInstance"));
        else
            instances.back().fields.emplace_back("m_revit_class", InstanceField::text_value("FamilySymbol"));
    }
    // A door placed without a vertical axis still faces somewhere.
    placed.push_back({20, cases[4].rotation, {0, 0, 0}});
    doors.push_back(element("Door", 20));
    windows.push_back(element("Window", 21));  // no placement

    // Both steps act for 2025 and add nothing for 2023. The lists are copied in each round because
    // the steps append to them in place.
    for (const std::uint32_t release : {2023u, 2025u}) {
        auto file = file_of_placements(release, placed);
        auto in = instances;
        auto d = doors;
        auto w = windows;
        std::array<op::ElementList*, 1> lists{&in};
        op::attach_instance_axes(file, release, lists);
        op::attach_opening_facings(file, release, d, w);
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            const auto got = floats(in[k], {names[0], names[1], names[2], names[3]});
            EXPECT_EQ(got, release == 2025 ? cases[k].axis : std::vector<double>{}) << k << " " << release;
            const auto back = op::instance_x_axis_from_fields(in[k].fields);
            EXPECT_EQ(back.has_value(), release == 2025 && !cases[k].axis.empty()) << k;
        }
        // The facing is the plan part of the placement's y axis. It is not scaled back to length
        // one after the z part is dropped: the raw entries are expected.
        const std::vector<double> facing{cases[4].rotation[3], cases[4].rotation[4]};
        EXPECT_EQ(floats(d[0], {"m_opening_facing_x", "m_opening_facing_y"}), release == 2025 ? facing : std::vector<double>{});
        EXPECT_TRUE(w[0].fields.empty());
    }
    EXPECT_FALSE(op::instance_x_axis_from_fields(Fields{number("m_instance_x_axis_x", 1)}));
}

TEST(OpeningPlacementAxes, ReversedByFlipsAndHostWallFlip) {
    struct Case {
        std::uint32_t id;
        std::optional<std::uint32_t> host;  // m_hostId
        std::optional<std::pair<bool, bool>> flips;
        Rotation rotation;
        std::vector<double> axis;
        bool stored_host;
    };
    const Rotation along_y{0, 1, 0, -1, 0, 0, 0, 0, 1};
    const Rotation reversed{-1, 0, 0, 0, -1, 0, 0, 0, 1};
    // The placement's x axis is reversed when exactly one of the two flips is set: opening 1 goes
    // from (-1, 0) to (1, 0), while opening 2 with both keeps (-1, 0). For a host found natively
    // the curtain wall's own flip counts too: it reverses opening 3 and cancels the facing flip of
    // opening 9. Wall 5 is flipped as well, but that changes nothing for its openings.
    const Case cases[] = {
        {1, 5, std::pair{true, false}, reversed, {1, 0}, false},
        {2, 5, std::pair{true, true}, reversed, {-1, 0}, false},
        {3, std::nullopt, std::pair{false, false}, along_y, {0, -1}, true},  // curtain wall 9, flipped, found natively
        {4, 5, std::pair{false, false}, turned(10 * std::numbers::pi / 180), {}, false},
        {5, 5, std::pair{false, false}, along_y, {}, false},  // across its host
        {6, 5, std::nullopt, kIdentity, {}, false},
        {7, std::nullopt, std::pair{false, false}, along_y, {}, false},  // curtain wall 10 states no flip
        {8, 6, std::pair{false, false}, kIdentity, {1, 0}, false},       // a short stored direction still counts
        {9, 9, std::pair{false, true}, along_y, {0, 1}, true},           // named curtain host, found natively
    };
    // The directions of walls 5 and 6 have lengths 2 and 0.5, so checking an opening against its
    // wall must not depend on length. Opening 4 is ten degrees off wall 5 and opening 5 square to
    // it, and neither gets an axis.
    op::ElementList walls{element("Wall", 5, {number("m_wall_native_direction_x", 2), number("m_wall_native_direction_y", 0),
                                              flag("m_wall_native_flipped", true)}),
                          element("Wall", 6, {number("m_wall_native_direction_x", 0.5), number("m_wall_native_direction_y", 0)}),
                          element("CurtainWall", 9,
                                  {number("m_wall_native_direction_x", 0), number("m_wall_native_direction_y", 1),
                                   flag("m_wall_native_flipped", true)}),
                          element("CurtainWall", 10,
                                  {number("m_wall_native_direction_x", 0), number("m_wall_native_direction_y", 1)})};
    std::vector<Placed> placed;
    op::ElementList doors, windows;
    for (const auto& c : cases) {
        placed.push_back({c.id, c.rotation, {0, 0, 0}});
        Fields f;
        if (c.host) f.push_back(ref("m_hostId", *c.host));
        // Absent flips are not the same as two false ones: opening 6 lies along its wall but has
        // no flip fields, and gets no axis.
        if (c.flips) {
            f.push_back(flag("m_hand_flipped", c.flips->first));
            f.push_back(flag("m_facing_flipped", c.flips->second));
        }
        (c.id == 9 ? windows : doors).push_back(element(c.id == 9 ? "Window" : "Door", c.id, std::move(f)));
    }
    // Answers from a table and checks which openings are asked about: 3 and 7 have no m_hostId and
    // 9 names a curtain wall. The others name wall 5 or 6 and need no native read.
    const op::HostRead hosts = [](const std::set<std::uint64_t>& wanted) -> std::expected<std::map<std::uint64_t, std::uint64_t>, rvt::error::Error> {
        EXPECT_EQ(wanted, (std::set<std::uint64_t>{3, 7, 9}));
        return std::map<std::uint64_t, std::uint64_t>{{3, 9}, {7, 10}, {9, 9}};
    };
    for (const std::uint32_t release : {2023u, 2026u}) {
        auto file = file_of_placements(release, placed);
        // A source noted for curtain wall 9. Once opening 3 is found to sit in that wall, a source
        // named opening_host_wall is expected under the opening's own id.
        rvt::ValueSource noted;
        noted.field = "native_wall";
        noted.stream = "Partitions/1";
        noted.held_at = 40;
        file.note_value_source(9, noted);
        auto d = doors;
        auto w = windows;
        op::attach_opening_placement_axes(file, release, walls, d, w, hosts);
        // Doors 1 to 8 and then window 9 follow the order of the table, so id - 1 finds the case.
        for (const auto* e : {&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &w[0]}) {
            const auto& c = cases[*e->id - 1];
            const auto axis = op::opening_placement_x_axis_from_fields(e->fields);
            const auto got = axis ? std::vector<double>{axis->first, axis->second} : std::vector<double>{};
            EXPECT_EQ(got, release == 2026 ? c.axis : std::vector<double>{})
                << c.id << " " << release;
            EXPECT_EQ(op::opening_placement_from_stored_host(e->fields), release == 2026 && c.stored_host) << c.id;
        }
        const auto& sources = *file.value_sources();
        const bool copied = sources.contains(3) && std::ranges::any_of(sources.at(3), [](const auto& v) {
                                return v.field == "opening_host_wall";
                            });
        EXPECT_EQ(copied, release == 2026);
    }
    // The value of the flag counts, not its presence.
    EXPECT_FALSE(op::opening_placement_from_stored_host(Fields{flag("m_opening_placement_from_stored_host", false)}));
}

// Cut reads that answer from tables; placements come from the same table.
struct FakeCuts {
    sc::InstanceCuts cuts;
    std::map<std::uint32_t, rvt::research::partition_type_parameters::DoorTypeSize> sizes;
    std::map<std::uint32_t, op::Placement> placements;
    std::map<std::uint64_t, double> wires;
    std::map<std::uint32_t, std::vector<std::uint64_t>> references;
    // The functions keep a pointer to this object, so it must outlive what is returned. Those for
    // cuts, door sizes and wire widths hand back their whole table whatever ids are asked for, so
    // the steps have to match ids themselves.
    op::CutLoopReads reads() const {
        op::CutLoopReads r;
        r.cuts = [this](const std::set<std::uint64_t>&) -> std::expected<sc::InstanceCuts, rvt::error::Error> { return cuts; };
        r.door_sizes = [this](const std::set<std::uint32_t>&) { return sizes; };
        r.placements = [this](const std::set<std::uint32_t>& ids) -> op::Placements {
            std::map<std::uint32_t, op::Placement> out;
            for (const auto id : ids)
                if (placements.contains(id)) out.emplace(id, placements.at(id));
            return out;
        };
        r.wire_widths = [this](const std::set<std::uint64_t>&) -> std::expected<std::map<std::uint64_t, double>, rvt::error::Error> {
            return wires;
        };
        r.references = [this](const DecodedElement& e) -> std::optional<std::vector<std::uint64_t>> {
            // An element without an entry gives no list at all, which is distinct from the empty
            // list of window 12.
            if (!references.contains(*e.id)) return std::nullopt;
            return references.at(*e.id);
        };
        return r;
    }
};

// Expected lists below follow this order: position x and y, direction x and y, base, width,
// height.
const std::initializer_list<std::string_view> kOpening{
    "m_filler_opening_x",    "m_filler_opening_y",     "m_filler_opening_axis_x", "m_filler_opening_axis_y",
    "m_filler_opening_base", "m_filler_opening_width", "m_filler_opening_height"};

TEST(CutLoops, SizesFlipsHostsAndOpenings) {
    FakeCuts f;
    auto& c = f.cuts;
    // Lower corner, then upper corner: the width is 1.5 - (-1.5) = 3 and the height 7 - 0 = 7.
    const sc::CutLoop door_loop{-1.5, 0, 0, 1.5, 0, 7};
    for (const std::uint64_t id : {1, 2, 3}) c.cut_loops[id] = door_loop;
    c.flips = {{1, {true, false}}, {3, {false, true}}};
    c.hosts = {{1, 7}, {2, 8}, {3, 7}, {11, 90}};
    c.cut_solids = {{2, {3, 0.5, 7}}, {3, {3, 0.5, 7}}, {11, {2, 0.4, 4}}};
    c.symbols = {{4, 40}, {5, 42}, {11, 50}, {13, 51}};
    c.loopless = {11, 12, 13};
    // Door 4 pairs symbol 40 with type 41, whose widths differ by 1e-10 and count as equal. Door 5
    // pairs 42 with 43, where 1e-8 is already too much, so it gets no drawn size.
    f.sizes = {{40, {3, 7}}, {41, {3 + 1e-10, 7}}, {42, {3, 7}}, {43, {3 + 1e-8, 7}}};
    f.placements = {{1, {kIdentity, {10, 20, 0}}}, {2, {kIdentity, {0, 0, 0}}},
                    {11, {{0, 1, 0, -1, 0, 0, 0, 0, 1}, {0, 0, 0}}}, {12, {turned(std::numbers::pi / 4), {0, 0, 0}}},
                    {13, {kIdentity, {0, 0, 0}}}};
    // Window 11 is 4 wide, 0.0005 from its wire width, which is attached. Window 13 is 2 wide,
    // 0.002 from its own, which is left out.
    f.wires = {{50, 4.0005}, {51, 2.002}};
    f.references = {{11, {90}}, {12, {}}, {13, {5}}};

    op::ElementList doors{element("Door", 1, {ref("m_hostId", 5)}), element("Door", 2, {ref("m_hostId", 5)}),
                          element("Door", 3, {ref("m_hostId", 5), flag("m_type_without_geometry", true)}),
                          element("Door", 4, {ref("m_type_id", 41)}), element("Door", 5, {ref("m_type_id", 43)})};
    // Door 2 already has an opening at x = 1. It must not get a second one, though other sizes are
    // still added to it.
    op::push_filler_opening(doors[1], {kIdentity, {1, 1, 0}}, 0, 0, 1, 2);
    // A box is its lower corner followed by its upper corner: window 11 measures 2 by 4 by 3,
    // window 13 measures 2 by 0.5 by 4.
    op::ElementList windows{boxed_element_fixture::boxed_element("Window", 11, {0, 0, 0, 2, 4, 3}),
                            boxed_element_fixture::boxed_element("Window", 12, {0, 0, 0, 2, 4, 3}),
                            boxed_element_fixture::boxed_element("Window", 13, {0, 0, 1, 2, 0.5, 5})};
    // Wall 8 is a wall but not a plain one. Door 1 therefore moves from host 5 to its native host
    // 7, while door 2, natively in 8, keeps 5.
    const std::set<std::uint32_t> walls{5, 7, 8}, plain{5, 7};

    auto d = doors;
    auto w = windows;
    // Each step gets a release it does not act on, so the field counts must stay as they were.
    op::attach_cut_loop_sizes(f.reads(), 2023, d, w, walls, plain);
    op::attach_cut_loop_openings_32(f.reads(), 2024, d, w);
    EXPECT_EQ(counts(d), counts(doors));
    EXPECT_EQ(counts(w), counts(windows));

    for (const std::uint32_t release : {2025u, 2027u}) {
        d = doors;
        w = windows;
        op::attach_cut_loop_sizes(f.reads(), release, d, w, walls, plain);
        // The native host replaces a plain wall reference only.
        EXPECT_EQ(d[0].fields[0].second.reference_id(), 7u);
        EXPECT_EQ(d[1].fields[0].second.reference_id(), 5u);
        EXPECT_EQ(floats(d[0], {"m_cut_loop_width", "m_cut_loop_height"}), (std::vector<double>{3, 7}));
        // Placement 1 gives the origin (10, 20) and the direction (1, 0); the loop gives base 0,
        // width 3 and height 7.
        EXPECT_EQ(floats(d[0], kOpening), (std::vector<double>{10, 20, 1, 0, 0, 3, 7}));
        EXPECT_TRUE(has(d[0], "m_hand_flipped") && has(d[0], "m_facing_flipped"));
        // The solid counts because the native host, 8, is among the walls, even though it did not
        // replace the host reference.
        EXPECT_EQ(floats(d[1], {"m_cut_solid_width", "m_cut_solid_depth", "m_cut_solid_height"}), (std::vector<double>{3, 0.5, 7}));
        EXPECT_EQ(floats(d[1], {"m_filler_opening_x"}), std::vector<double>{1});  // kept its own opening
        // Without type geometry: the flips and nothing else.
        ASSERT_EQ(d[2].fields.size(), 4u);
        EXPECT_EQ(d[2].fields[2].first, "m_hand_flipped");
        // Both flips are written even when one is false: the table holds false for the hand and
        // true for the facing.
        EXPECT_FALSE(d[2].fields[2].second.flag);
        EXPECT_TRUE(d[2].fields[3].second.flag);
        // These are the values of symbol 40, exactly 3; the 3 + 1e-10 of type 41 would not compare
        // equal.
        EXPECT_EQ(floats(d[3], {"m_drawn_symbol_width", "m_drawn_symbol_height"}), (std::vector<double>{3, 7}));
        EXPECT_EQ(has(d[3], "m_drawn_area_left_out"), release == 2027);
        EXPECT_FALSE(has(d[4], "m_drawn_symbol_width"));
        // A floor host cuts no solid; along the world y axis the width is the
        // box's y extent, and a wall reference takes the height across.
        EXPECT_FALSE(has(w[0], "m_cut_solid_width"));
        // Window 11 refers to 90, which is not among the walls, so its height is the other plan
        // extent, 2, and not the vertical 3.
        EXPECT_EQ(floats(w[0], {"m_instance_box_width", "m_instance_box_height", "m_symbol_wire_width"}),
                  (std::vector<double>{4, 2, 4.0005}));
        // Window 12 is turned by 45 degrees, so neither side of its box runs along its axis.
        EXPECT_FALSE(has(w[1], "m_instance_box_width"));
        // Window 13 refers to wall 5, so its height is the vertical extent, 5 - 1 = 4. The list
        // has two values for three names because the wire width is missing.
        EXPECT_EQ(floats(w[2], {"m_instance_box_width", "m_instance_box_height", "m_symbol_wire_width"}),
                  (std::vector<double>{2, 4}));
    }
}

TEST(CutLoops, StoredPlacementsOfReleasesBefore2024) {
    FakeCuts f;
    f.cuts.cut_loops = {{1, {-1.5, 0, 0, 1.5, 0, 7}}, {2, {-1.5, 0, 0, 1.5, 0, 7}}, {3, {-1.5, 0, 0, 1.5, 0, 7}}};
    sc::Transform t;
    // Here an axis is a column, while a Rotation lists its axes one after another. Reading this by
    // rows would turn the x axis into (0, -1, 0).
    t.matrix = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};  // columns: x axis (0, 1, 0), y axis (-1, 0, 0)
    t.origin = {10, 20, 0.5};
    // The placements table stays empty in this test, so the position and direction of an opening
    // can come from these transforms alone.
    f.cuts.transforms = {{1, t}, {2, t}, {3, t}};
    // Door 3 states false, yet gains no field: for this step the presence of
    // m_type_without_geometry is enough to pass the door over.
    op::ElementList doors{element("Door", 1), element("Door", 2), element("Door", 3, {flag("m_type_without_geometry", false)})};
    op::push_filler_opening(doors[1], {kIdentity, {0, 0, 0}}, 0, 0, 1, 2);
    op::ElementList windows;
    for (const std::uint32_t release : {2014u, 2019u}) {
        auto d = doors;
        op::attach_cut_loop_openings_32(f.reads(), release, d, windows);
        const bool on = release == 2019;
        EXPECT_EQ(floats(d[0], {"m_cut_loop_width", "m_cut_loop_height"}), on ? (std::vector<double>{3, 7}) : std::vector<double>{});
        // The base of 0.5 is the z of the stored origin, as the loop itself starts at 0. The
        // direction (0, 1) is the first matrix column.
        EXPECT_EQ(floats(d[0], kOpening), on ? (std::vector<double>{10, 20, 0, 1, 0.5, 3, 7}) : std::vector<double>{});
        // Door 2 gains the loop size but keeps its own opening at x = 0.
        EXPECT_EQ(floats(d[1], {"m_cut_loop_width"}).size(), on ? 1u : 0u);
        EXPECT_EQ(floats(d[1], {"m_filler_opening_x"}), std::vector<double>{0});
        EXPECT_EQ(d[2].fields.size(), 1u);
    }
}

TEST(PlacementOrigins, DoorsWithoutHost) {
    // Placement 5 is tilted about the x axis by asin(0.1), about 5.7 degrees, so its z axis is not
    // upright.
    const std::vector<Placed> placed{{1, kIdentity, {1, 2, 3}}, {2, kIdentity, {1, 2, 3}}, {3, kIdentity, {4, 5, 6}},
                                     {4, kIdentity, {1, 2, 3}}, {5, about({1, 0, 0}, std::asin(0.1)), {1, 2, 3}}};
    // In this step the value of m_type_without_geometry matters: door 3 with false gets an origin,
    // door 4 with true does not.
    const op::ElementList doors{element("Door", 1), element("Door", 2, {ref("m_hostId", 9)}),
                                element("Door", 3, {flag("m_type_without_geometry", false)}),
                                element("Door", 4, {flag("m_type_without_geometry", true)}), element("Door", 5)};
    const char* names[] = {"m_opening_placement_origin_x", "m_opening_placement_origin_y", "m_opening_placement_origin_z"};
    for (const std::uint32_t release : {2022u, 2024u}) {
        auto file = file_of_placements(release, placed);
        auto d = doors;
        po::attach_opening_placement_origins(file, release, d);
        const bool on = release == 2024;
        EXPECT_EQ(floats(d[0], {names[0], names[1], names[2]}), on ? (std::vector<double>{1, 2, 3}) : std::vector<double>{});
        const auto origin = po::opening_placement_origin_from_fields(d[2].fields);
        EXPECT_EQ(origin.has_value(), on);
        if (origin) {
            EXPECT_EQ(*origin, (std::array<double, 3>{4, 5, 6}));
        }
        // Door 2 has a host, door 4 has no type geometry and door 5 is tilted; none of them gains
        // a field.
        for (const std::size_t k : {1, 3, 4}) EXPECT_EQ(d[k].fields.size(), doors[k].fields.size()) << k;
    }
    // An origin needs its three coordinates; x and y without z give none.
    EXPECT_FALSE(po::opening_placement_origin_from_fields(Fields{number(names[0], 1), number(names[1], 2)}));
}

}  // namespace
