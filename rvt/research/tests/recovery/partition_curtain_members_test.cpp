/*
 * Checks how curtain wall mullions are measured where they meet, how the results reach the decoded
 * elements, and how panels that host a curtain wall are taken out of a list. The geometry tests
 * work on plain boxes and need no file. The later tests open a fixture file, build elements field
 * by field and pass a callback for the host read, so they can see which ids are asked for and
 * choose the answer or an error. Results are read back from the elements and from memos or notes
 * held for the file; these last from one call to the next, so the order of calls within a test
 * matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "rvt/research/partition_schema_mvp/curtain_members.hpp"
#include "rvt/research/partition_schema_mvp/curtain_walls.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/mullion_ends.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

namespace cw = rvt::research::partition_schema_mvp::curtain;
namespace me = rvt::research::partition_schema_mvp::mullion_ends;
namespace mvp = rvt::research::partition_schema_mvp;
using rvt::DecodedElement;
using rvt::InstanceField;
using me::KeptEnds;
using me::MullionBox;
using me::Vector;

MullionBox box(std::uint32_t id, Vector centre, unsigned along, Vector half, std::uint64_t symbol = 0) {
    MullionBox b;
    b.axis_known = true;
    b.along = along;
    b.centre = centre;
    b.half = half;
    b.id = id;
    b.symbol = symbol;
    return b;
}

// Along x from -1 to 1, 0.2 square.
MullionBox x_mullion(std::uint32_t id, double x = 0) { return box(id, {x, 0, 0}, 0, {1, 0.1, 0.1}); }

// Places the mullion by its low end: the half length is 1, so one unit from start along (cosine,
// sine, 0) gives the centre. From (1, 0, 0) with cosine 0.7 that is about (1.7, 0.714, 0). The
// cosine must lie between -1 and 1, or the sine is not a number.
MullionBox turned_about_z(std::uint32_t id, Vector start, double cosine) {
    const double sine = std::sqrt(1 - cosine * cosine);
    MullionBox b = box(id, {start[0] + cosine, start[1] + sine, start[2]}, 0, {1, 0.1, 0.1});
    b.axes = {Vector{cosine, sine, 0}, Vector{-sine, cosine, 0}, Vector{0, 0, 1}};
    return b;
}

TEST(MullionEnds, KeptEndsWhereMullionsMeet) {
    // The number counts the ends a mullion keeps. The two flags stand for its low and high end
    // along the axis, and are set where a crossing mullion sits off the centre line of the joint.
    const KeptEnds two{false, false, 2}, one{false, false, 1};
    MullionBox unusual = box(6, {0, 0.005, 0}, 0, {1.05, 0.1, 0.1});
    unusual.unusual_section = true;
    MullionBox unknown = x_mullion(3, 4);
    unknown.axis_known = false;
    struct Case {
        const char* name;
        std::vector<MullionBox> group;
        std::map<std::uint32_t, KeptEnds> kept;
    };
    // An id missing from the kept map means no answer for that mullion, which differs from keeping
    // two ends. Small distances decide the cases. Mullion 1 ends at x = 1; a crossing box at 1.1
    // with half depth 0.1 starts at 1 and is flush, while one at 1.05 starts at 0.95 and cuts 0.05
    // into it. Once mullion 2 continues from x = 1, that same box counts as a crossing 0.05 off
    // the joint.
    const std::vector<Case> cases{
        {"alone", {x_mullion(1)}, {{1, two}}},
        {"collinear, end to end", {x_mullion(1), x_mullion(2, 2)}, {{1, one}, {2, one}}},
        {"and crossed at their centre line", {x_mullion(1), x_mullion(2, 2), box(3, {1, 0, 0}, 1, {0.1, 1, 0.1})},
         {{1, one}, {2, one}, {3, two}}},
        {"crossed off the centre line", {x_mullion(1), x_mullion(2, 2), box(3, {1.05, 0, 0}, 1, {0.1, 1, 0.1})},
         {{1, {false, true, 2}}, {2, {true, false, 2}}, {3, two}}},
        {"flush on a face", {x_mullion(1), box(4, {1.1, 0, 0}, 1, {0.1, 1, 0.1})}, {{1, two}, {4, two}}},
        // Half-way into the other's depth: blocked, and so is its continuation.
        {"half-way in", {x_mullion(1), box(4, {1.05, 0, 0}, 1, {0.1, 1, 0.1}), x_mullion(5, -2)}, {{4, two}}},
        {"nearly parallel", {x_mullion(1), turned_about_z(2, {1, 0, 0}, 0.9995)}, {{1, two}, {2, two}}},
        {"exactly parallel but turned", {x_mullion(1), turned_about_z(2, {1, 0, 0}, 1)}, {{1, one}, {2, one}}},
        {"oblique", {x_mullion(1), turned_about_z(2, {1, 0, 0}, 0.7)}, {{1, two}, {2, two}}},
        // Beside a longer one: paired; the longer one is alone at its ends.
        {"side by side", {x_mullion(1), box(6, {0, 0.005, 0}, 0, {1.05, 0.1, 0.1})}, {{1, two}, {6, two}}},
        {"overlapped", {x_mullion(1), box(7, {0.5, 0, 0}, 0, {0.5, 0.1, 0.1})}, {{1, two}, {7, two}}},
        {"beside an unusual section", {x_mullion(1), unusual}, {}},
        // Level with the paired mullion's end that lies beside another: no
        // answer for the mullion that stops short of it.
        {"short of a paired end",
         {x_mullion(1), box(6, {0, 0.005, 0}, 0, {1, 0.1, 0.1}), box(9, {1.1, 1, 0}, 1, {0.1, 1, 0.1})},
         {{1, two}, {6, two}}},
        {"unknown axis blocks its neighbours", {x_mullion(1, 2), unknown, x_mullion(8, 8)}, {{8, two}}},
    };
    for (const auto& c : cases) EXPECT_EQ(me::kept_ends_with_partners(c.group), c.kept) << c.name;

    // The mullions are 2 long and 10 apart, so none touches another and each would keep both ends
    // on its own. The empty result comes from the size of the group alone.
    std::vector<MullionBox> crowd;
    for (std::uint32_t k = 0; k < 4097; ++k) crowd.push_back(x_mullion(k + 1, 10.0 * k));
    EXPECT_TRUE(me::kept_ends_with_partners(crowd).empty());
}

TEST(MullionEnds, UsualSectionsOfASymbol) {
    const auto section = [](std::uint32_t id, double half, std::uint64_t symbol) {
        return box(id, {0, 0, 0}, 2, {half, 0.1, 5}, symbol);
    };
    // Two widths with two mullions each leave no usual one, so none is marked.
    std::vector<MullionBox> tie{section(1, 0.1, 7), section(2, 0.1, 7), section(3, 0.2, 7), section(4, 0.2, 7)};
    me::usual_sections(tie);
    for (const auto& b : tie) EXPECT_FALSE(b.unusual_section) << b.id;

    MullionBox unknown = section(5, 0.3, 8);
    unknown.axis_known = false;
    // Symbol 8 has the half width 0.1 twice and 0.2 once, so the third mullion stands out. The one
    // with the unknown axis stays unmarked despite its 0.3, as do the one with symbol 0 and the
    // single one of symbol 9, which has nothing to differ from.
    std::vector<MullionBox> most{section(1, 0.1, 8), section(2, 0.1, 8), section(3, 0.2, 8), unknown,
                                 section(6, 0.3, 0), section(7, 0.3, 9)};
    me::usual_sections(most);
    std::vector<bool> unusual;
    for (const auto& b : most) unusual.push_back(b.unusual_section);
    EXPECT_EQ(unusual, (std::vector<bool>{false, false, true, false, false, false}));

    // Widths far beyond any model round to the largest key instead of
    // overflowing.
    std::vector<MullionBox> huge{section(1, 1e30, 4), section(2, 1e30, 4), section(3, 0.1, 4)};
    me::usual_sections(huge);
    EXPECT_TRUE(huge[2].unusual_section);
    EXPECT_FALSE(huge[0].unusual_section);
}

TEST(MullionEnds, OrientedHalvesAndDistances) {
    // The sizes are full extents along the world axes, the answer half extents along the given
    // axes. Halves of 2 and 1 measure 2 * (0.8 * 2 + 0.6 * 1) = 4.4 in x and 2 * (0.6 * 2 + 0.8 *
    // 1) = 4 in y, and the call has to undo that sum.
    const auto turned = me::oriented_halves({Vector{0.8, 0.6, 0}, Vector{-0.6, 0.8, 0}, Vector{0, 0, 1}}, {4.4, 4, 6});
    ASSERT_TRUE(turned);
    EXPECT_NEAR((*turned)[0], 2, 1e-9);
    EXPECT_NEAR((*turned)[1], 1, 1e-9);
    EXPECT_NEAR((*turned)[2], 3, 1e-9);
    // Axes at 45 degrees cannot tell their two extents apart.
    const double r = std::sqrt(0.5);
    // Here x and y both measure 2 * r * (a + b), which fixes the sum of the two halves but neither
    // of them.
    EXPECT_FALSE(me::oriented_halves({Vector{r, r, 0}, Vector{-r, r, 0}, Vector{0, 0, 1}}, {2, 2, 2}));
    const auto straight = me::oriented_halves({Vector{1, 0, 0}, Vector{0, 1, 0}, Vector{0, 0, 1}}, {2, 4, 6});
    ASSERT_TRUE(straight);
    EXPECT_EQ(*straight, (Vector{1, 2, 3}));
    // Input that cannot be solved gives no value: an axis of zero length, a size of zero, and axes
    // so long that their products overflow a double.
    EXPECT_FALSE(me::oriented_halves({Vector{0, 0, 0}, Vector{0, 1, 0}, Vector{0, 0, 1}}, {1, 1, 1}));
    EXPECT_FALSE(me::oriented_halves({Vector{1, 0, 0}, Vector{0, 1, 0}, Vector{0, 0, 1}}, {1, 0, 1}));
    EXPECT_FALSE(me::oriented_halves({Vector{1e300, 0, 0}, Vector{0, 1e300, 0}, Vector{0, 0, 1e300}}, {1, 1, 1}));

    const auto b = x_mullion(1);
    // A point inside the box has distance zero. The second point is 3 past the end in x and 4 past
    // the side in y, hence 5.
    EXPECT_EQ(me::distance_to_box({0.5, 0, 0}, b), 0);
    EXPECT_NEAR(me::distance_to_box({4, 4.1, 0}, b), 5, 1e-12);
}

// Takes the centre and the full size but stores the bottom of the box as the z location, so a
// height of 2 centred on 0 is written as -1. These must stay the first six fields, since
// names_after_the_box skips them by position.
DecodedElement mullion(std::uint32_t id, Vector centre, Vector size) {
    DecodedElement e;
    e.class_name = "CurtainWallMullion";
    e.id = id;
    for (const auto& [n, v] : {std::pair{"m_locationX", centre[0]}, {"m_locationY", centre[1]}, {"m_locationZ", centre[2] - size[2] / 2},
                               {"m_bboxWidth", size[0]}, {"m_bboxDepth", size[1]}, {"m_bboxHeight", size[2]}})
        mvp::push(e.fields, n, mvp::float8(v));
    return e;
}

void along(DecodedElement& e, std::uint64_t axis) {
    mvp::push(e.fields, "m_curtain_mullion_along", InstanceField::integer(axis, 4, false));
}

// Three axes of three components each; the third is the direction the mullion runs in.
void nine_axes(DecodedElement& e, std::array<double, 9> v) {
    for (std::size_t k = 0; k < 9; ++k) mvp::push(e.fields, cw::CURTAIN_AXIS_FIELDS[k], mvp::float8(v[k]));
}

// Drops the axis inputs by their prefix, which leaves the names added by the call under test, in
// order.
std::vector<std::string> names_after_the_box(const DecodedElement& e) {
    std::vector<std::string> out;
    for (std::size_t k = 6; k < e.fields.size(); ++k)
        if (!e.fields[k].first.starts_with("m_curtain_")) out.push_back(e.fields[k].first);
    return out;
}

TEST(MullionPlainHosts, BoxesAxesKeptEndsAndPlainFields) {
    auto file = partition_fixture::open_file({});
    std::vector<DecodedElement> instances;
    instances.push_back(mullion(1, {0, 0, 0}, {0.2, 2, 0.2}));  // square, along the field's y
    // No axis has the number 7. The memo below holds y for this mullion, so the value is passed
    // over for the 1 after it.
    along(instances.back(), 7);
    along(instances.back(), 1);
    instances.push_back(mullion(2, {50, 0, 0}, {0.2, 0.2, 2}));  // axes that solve nothing
    // The first two axes are equal, so the box cannot be split between them and mullion 2 gets no
    // entry in the axes memo.
    nine_axes(instances.back(), {1, 0, 0, 1, 0, 0, 0, 0, 1});
    instances.push_back(mullion(3, {0, 20, 0}, {0.2, 0.2, 2}));  // upright on its own axes, on an arc wall
    nine_axes(instances.back(), {1, 0, 0, 0, 1, 0, 0, 0, 1});
    instances.push_back(mullion(4, {0, 40, 0}, {2, 0.2, 0.2}));  // its records name two hosts
    along(instances.back(), 0);
    // Its low end is at y = 1.1 - 1 = 0.1, just where the box of mullion 2 on the same wall ends.
    // They touch, so the unsolved neighbour costs it its kept ends.
    instances.push_back(mullion(5, {50, 1.1, 0}, {0.2, 2, 0.2}));  // plain, beside the unsolved one
    along(instances.back(), 1);
    DecodedElement panel = mullion(6, {0, 0, 0}, {1, 1, 1});
    panel.class_name = "CurtainWallPanel";
    instances.push_back(panel);

    rvt::research::native_graph_reads::Ids asked;
    const auto hosts = [&](const rvt::research::native_graph_reads::Ids& ids)
        -> std::expected<rvt::research::native_mullion_hosts::MullionHosts, rvt::error::Error> {
        asked = ids;
        rvt::research::native_mullion_hosts::MullionHosts h;
        h.host_walls = {{1, 100}, {2, 101}, {3, 102}, {5, 101}};
        h.master_symbols = {{1, 900}, {2, 900}, {3, 901}, {5, 900}};
        h.plain_hosted = {1, 2, 5};
        return h;
    };
    cw::attach_mullion_plain_hosts(file, instances, hosts);
    EXPECT_EQ(asked, (rvt::research::native_graph_reads::Ids{1, 2, 3, 4, 5}));

    const auto axes = cw::mullion_axes_memo(file);
    ASSERT_TRUE(axes);
    EXPECT_EQ(*axes, (cw::MullionAxes{{1, {0, 1, 0}}, {3, {0, 0, 1}}, {4, {1, 0, 0}}, {5, {0, 1, 0}}}));
    // Mullions 1 and 3 are alone on their walls and keep both ends. Mullion 4 has an axis but no
    // host wall, and 5 is blocked by 2.
    const auto kept = cw::mullion_kept_ends_memo(file);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, (cw::MullionKeptEnds{{1, {false, false, 2}}, {3, {false, false, 2}}}));

    EXPECT_EQ(names_after_the_box(instances[0]), (std::vector<std::string>{"m_mullion_plain_host", "m_mullion_kept_ends"}));
    EXPECT_EQ(mvp::first_of(instances[0].fields, "m_mullion_kept_ends", InstanceField::Kind::Integer)->value, 2u);
    EXPECT_EQ(names_after_the_box(instances[1]), (std::vector<std::string>{"m_mullion_plain_host"}));
    // Mullion 3 has kept ends in the memo, but it is not among the plain hosted ones, so neither
    // field is written.
    EXPECT_TRUE(names_after_the_box(instances[2]).empty());
    EXPECT_TRUE(names_after_the_box(instances[3]).empty());
    EXPECT_EQ(names_after_the_box(instances[4]), (std::vector<std::string>{"m_mullion_plain_host"}));
    EXPECT_TRUE(names_after_the_box(instances[5]).empty());

    // A failing host read: the axes are read again, the kept ends stay.
    instances.erase(instances.begin() + 1, instances.end());
    cw::attach_mullion_plain_hosts(file, instances, [](const auto&) -> std::expected<rvt::research::native_mullion_hosts::MullionHosts,
                                                                                   rvt::error::Error> {
        return std::unexpected(rvt::error::Error::malformed("walk", "stopped"));
    });
    // Down from four entries to the one mullion still in the list, so this memo is rebuilt even
    // when the host read fails.
    EXPECT_EQ(cw::mullion_axes_memo(file)->size(), 1u);
    EXPECT_EQ(cw::mullion_kept_ends_memo(file), kept);
    // Six box fields, two along fields and the two added by the first call; the failed call adds
    // none.
    EXPECT_EQ(instances[0].fields.size(), 10u);

    // No mullions: no host read, both memos empty.
    std::vector<DecodedElement> none{panel};
    bool read = false;
    cw::attach_mullion_plain_hosts(file, none, [&](const auto&) -> std::expected<rvt::research::native_mullion_hosts::MullionHosts,
                                                                              rvt::error::Error> {
        read = true;
        return {};
    });
    EXPECT_FALSE(read);
    EXPECT_TRUE(cw::mullion_axes_memo(file)->empty());
    // Unlike a failed host read, a list without mullions clears the kept ends too.
    EXPECT_TRUE(cw::mullion_kept_ends_memo(file)->empty());
}

// The offset is 100 plus the id, so a note can be traced to its panel. Without provenance a note
// has no stream or offset to show.
DecodedElement panel(std::uint32_t id, bool recorded = true) {
    DecodedElement e;
    e.class_name = "CurtainWallPanel";
    e.id = id;
    if (recorded) e.provenance = rvt::ElementProvenance::partition("Partitions/5", 100 + id, "partition_element_record", "d", {}, 1);
    return e;
}

std::vector<std::uint32_t> ids_of(const std::vector<DecodedElement>& list) {
    std::vector<std::uint32_t> out;
    for (const auto& e : list) out.push_back(e.id.value_or(0));
    return out;
}

TEST(HostPanels, PanelsHostingACurtainWallAreLeftOutAndNoted) {
    using Answer = std::expected<rvt::research::native_walls::Ids, rvt::error::Error>;
    auto file = partition_fixture::open_file({});
    DecodedElement wall_panel = panel(4);
    // A true after a false still marks panel 4 as a wall, and it is not asked about. Panel 5, with
    // a false alone, is.
    mvp::push(wall_panel.fields, "m_curtain_panel_is_wall", InstanceField::boolean(false));
    mvp::push(wall_panel.fields, "m_curtain_panel_is_wall", InstanceField::boolean(true));
    DecodedElement unsure_panel = panel(5);
    mvp::push(unsure_panel.fields, "m_curtain_panel_is_wall", InstanceField::boolean(false));
    DecodedElement mullion = panel(6);
    mullion.class_name = "CurtainWallMullion";
    const std::vector<DecodedElement> start{panel(1), panel(2, false), panel(3), wall_panel, unsure_panel, mullion};

    rvt::research::native_walls::Ids asked;
    auto answer = [&](Answer a) {
        return [&asked, a](const rvt::research::native_walls::Ids& ids) {
            asked = ids;
            return a;
        };
    };

    auto list = start;
    // The answer names panel 1, yet with 2025 the list stays whole and nothing is noted.
    cw::without_host_panels(file, 2025, list, answer(rvt::research::native_walls::Ids{1}));
    EXPECT_EQ(list.size(), start.size());
    EXPECT_FALSE(cw::host_panel_notes(file));

    cw::without_host_panels(file, 2024, list, answer(rvt::research::native_walls::Ids{}));
    EXPECT_EQ(asked, (rvt::research::native_walls::Ids{1, 2, 3, 5}));
    EXPECT_EQ(list.size(), start.size());
    EXPECT_FALSE(cw::host_panel_notes(file));

    // Panel 4 was not among the ids asked for, so naming it in the answer does not remove it.
    cw::without_host_panels(file, 2024, list, answer(rvt::research::native_walls::Ids{1, 2, 4}));
    EXPECT_EQ(ids_of(list), (std::vector<std::uint32_t>{3, 4, 5, 6}));
    auto notes = cw::host_panel_notes(file);
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->left_out.size(), 1u);
    const auto& removed = notes->left_out.at("CurtainWallPanel");
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].label, "CurtainWallPanel");
    EXPECT_EQ(removed[0].element_id, 1u);
    EXPECT_EQ(removed[0].stream, "Partitions/5");
    EXPECT_EQ(removed[0].offset, 101u);
    EXPECT_EQ(removed[1].element_id, 2u);
    EXPECT_FALSE(removed[1].stream);
    EXPECT_FALSE(removed[1].offset);
    EXPECT_EQ(notes->unchecked, 0u);

    // An error notes the unchecked panels and keeps the list and the map.
    cw::without_host_panels(file, 2024, list, answer(std::unexpected(rvt::error::Error::malformed("walk", "stopped"))));
    EXPECT_EQ(ids_of(list), (std::vector<std::uint32_t>{3, 4, 5, 6}));
    notes = cw::host_panel_notes(file);
    // Panels 3 and 5 are the ones still to be asked about, hence two.
    EXPECT_EQ(notes->unchecked, 2u);
    ASSERT_TRUE(notes->error);
    EXPECT_FALSE(notes->error->empty());
    EXPECT_EQ(notes->left_out.at("CurtainWallPanel").size(), 2u);

    // A later removal replaces the map and keeps the error note.
    cw::without_host_panels(file, 2024, list, answer(rvt::research::native_walls::Ids{3}));
    EXPECT_EQ(ids_of(list), (std::vector<std::uint32_t>{4, 5, 6}));
    notes = cw::host_panel_notes(file);
    EXPECT_EQ(notes->left_out.at("CurtainWallPanel").size(), 1u);
    EXPECT_EQ(notes->unchecked, 2u);
}

}  // namespace
