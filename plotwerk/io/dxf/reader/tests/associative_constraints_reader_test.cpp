// The DXF 2D constraint groups (node payloads, node headers and the three
// node layouts, the unsupported-class error in strict and failsafe reads)
// and dimension associations, from small pair lists.

#include <gtest/gtest.h>

#include <string>

#include "plotwerk/io/dxf/reader/associative_reader.hpp"
#include "plotwerk/io/dxf/reader/tests/pair_fixtures.hpp"
#include "plotwerk/io/dxf/reader/tests/record_fixture.hpp"

namespace plotwerk::io::dxf::reader::associative {
namespace {

using fixtures::Pairs;
using K = model::AssociativeKind;
namespace cn = model::constraint_node;
using model::AssocPoint;

// Puts all pairs under one marker, "M", so that a cursor opened on "M" sees the whole list in
// order.
AssocDxfRecord record_of(const Pairs& pairs) {
    AssocDxfRecord r;
    for (const auto& [code, value] : pairs) r.add("M", code, value);
    return r;
}

model::AssociativeObject read_object(const std::string& name, const Pairs& pairs, DxfVersion version) {
    return fixtures::read_record(pairs, [&](DxfStreamReader& s) {
        return read_associative_object_dxf(s, name, version);
    });
}

model::Assoc2dConstraintGroup read_group(const Pairs& pairs, DxfVersion version = DxfVersion::AC1027) {
    const model::AssociativeObject o = read_object("ACDBASSOC2DCONSTRAINTGROUP", pairs, version);
    // The index comes from the enum value, so the order of the variant's alternatives must follow
    // AssociativeKind. If the reader returned another kind, std::get throws and the test fails.
    return std::get<static_cast<std::size_t>(K::ConstraintGroup)>(o.data);
}

Pairs concat(std::initializer_list<Pairs> parts) { return fixtures::concat(parts); }

const Pairs kPoint = {{10, "1"}, {20, "2"}, {30, "3"}};

TEST(AssocDxfConstraintNodes, PayloadsByClassName) {
    struct Case {
        std::string name;
        Pairs pairs;
        // Passed to the reader to say whether a circle has a fourth real.
        bool circle_extra;
        model::AssocConstraintNodeData expected;
        // Number of pairs the reader must have used up. It catches a reader that gets the values
        // right but takes a pair too many or too few, which would shift whatever is read next.
        std::size_t position;
    };
    const model::AssocGeometricalConstraint geom{5, true, false};
    // Three pairs for the common constraint part; the explicit form adds two 340 handles, which
    // makes five. The positions in the table build on these counts.
    const Pairs geom_pairs = {{90, "5"}, {290, "1"}, {290, "0"}};
    const model::AssocExplicitConstraint expl{geom, Handle(0xA), Handle(0xB)};
    const Pairs expl_pairs = concat({geom_pairs, {{340, "A"}, {340, "B"}}});
    cn::Circle circle{Handle(0xC), 4, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, 0.5, 1.5, 2.5, 0};
    cn::Circle circle_extra = circle;
    // Both circle cases read the same 15 pairs (2 + 9 + 4). Without the flag, the last 40 is left
    // alone, extra_value stays 0 and the position is 14; with it, 3.5 is read and the position is
    // 15.
    circle_extra.extra_value = 3.5;
    const Pairs circle_pairs = concat({{{330, "C"}, {90, "4"}}, kPoint, kPoint, kPoint,
                                       {{40, "0.5"}, {40, "1.5"}, {40, "2.5"}, {40, "3.5"}}});
    // Class names match in any letter case. The parallel constraint leaves the 90 behind it unread
    // (position 3), while the vertical one takes it (position 4). For a distance, only the low
    // byte of the 280 counts, so 256 reads as 0, and a direction point is read only when that byte
    // is not 0: 1 gives position 6 + 3 = 9. A constrained point takes its coordinates only if its
    // handle is not null and a 10 comes next; otherwise it stops at position 2.
    const Case cases[] = {
        {"AcFixedConstraint", geom_pairs, false, cn::Geometrical{geom}, 3},
        {"acparallelconstraint", concat({geom_pairs, {{90, "9"}}}), false, cn::Orientation{geom, std::nullopt}, 3},
        {"ACVERTICALCONSTRAINT", concat({geom_pairs, {{90, "9"}}}), false, cn::Orientation{geom, 9}, 4},
        {"AcDistanceConstraint", concat({expl_pairs, {{280, "0"}}, kPoint}), false, cn::Distance{expl, 0, std::nullopt},
         6},
        {"AcDistanceConstraint", concat({expl_pairs, {{280, "256"}}, kPoint}), false,
         cn::Distance{expl, 0, std::nullopt}, 6},
        {"AcDistanceConstraint", concat({expl_pairs, {{280, "1"}}, kPoint}), false,
         cn::Distance{expl, 1, AssocPoint{1, 2, 3}}, 9},
        {"AcAngleConstraint", concat({expl_pairs, {{280, "2"}}}), false, cn::Angle{expl, 2}, 6},
        {"AcHelpParameter", {{40, "0.25"}, {290, "1"}}, false, cn::HelpParameter{0.25, true}, 2},
        {"AcConstrainedPoint", concat({{{330, "0"}, {90, "4"}}, kPoint}), false, cn::Point{Handle(), 4, std::nullopt},
         2},
        {"AcConstrainedPoint", {{330, "D"}, {90, "4"}, {290, "1"}}, false, cn::Point{Handle(0xD), 4, std::nullopt}, 2},
        {"AcConstrainedPoint", concat({{{330, "D"}, {90, "4"}}, kPoint}), false,
         cn::Point{Handle(0xD), 4, AssocPoint{1, 2, 3}}, 5},
        {"AcConstrainedImplicitPoint", concat({{{330, "D"}, {90, "4"}}, kPoint, {{280, "2"}, {90, "6"}, {90, "7"}}}),
         false, cn::ImplicitPoint{Handle(0xD), 4, AssocPoint{1, 2, 3}, 2, 6, 7}, 8},
        {"AcConstrainedCircle", circle_pairs, false, circle, 14},
        {"AcConstrainedCircle", circle_pairs, true, circle_extra, 15},
        {"AcConstrainedEllipse", concat({{{330, "C"}, {90, "4"}}, kPoint, {{11, "4"}, {21, "5"}, {31, "6"}, {40, "7"}}}),
         false, cn::Ellipse{Handle(0xC), 4, {1, 2, 3}, {4, 5, 6}, 7}, 9},
        {"AcNoSuchConstraint", geom_pairs, false, cn::Unsupported{}, 0},
    };
    for (const Case& k : cases) {
        const AssocDxfRecord r = record_of(k.pairs);
        AssocCursor c(r, "M");
        // An unknown class name yields Unsupported and uses no pairs, as the last case checks with
        // position 0. Turning that into an error is up to the group reader.
        EXPECT_EQ(read_constraint_data(c, k.name, k.circle_extra), k.expected) << k.name;
        EXPECT_EQ(c.position(), k.position) << k.name;
    }
}

TEST(AssocDxfConstraintNodes, SplineAndCountCap) {
    // Each of the first three lists is a count, two integers and then the elements: 2, 3, 4 is
    // followed by the reals 1 and 2, while 0, 5, 6 has no elements and the next 90 already starts
    // the points. The id list has no such integers: its count of 2 is followed directly by 9 and
    // 10.
    const AssocDxfRecord r = record_of({{330, "E"}, {90, "1"}, {70, "1"}, {70, "0"}, {90, "2"}, {40, "0.5"},
                                        {90, "2"}, {90, "3"}, {90, "4"}, {40, "1"}, {40, "2"},
                                        {90, "0"}, {90, "5"}, {90, "6"},
                                        {90, "1"}, {90, "7"}, {90, "8"}, {10, "1"}, {20, "2"}, {30, "3"},
                                        {90, "2"}, {90, "9"}, {90, "10"}});
    AssocCursor c(r, "M");
    const auto s = std::get<cn::Spline>(read_constraint_data(c, "AcConstrainedSpline", false));
    EXPECT_TRUE(s.first_flag && !s.second_flag);
    EXPECT_EQ(s.first_reals, (std::vector<double>{1, 2}));
    EXPECT_EQ(s.first_reals_b, 4);
    EXPECT_TRUE(s.second_reals.empty());
    EXPECT_EQ(s.second_reals_a, 5);
    EXPECT_EQ(s.points, (std::vector<AssocPoint>{AssocPoint{1, 2, 3}}));
    EXPECT_EQ(s.ids, (std::vector<std::int32_t>{9, 10}));

    // The count claims 200000 ids, but only 100002 follow. The list is cut at kMaxAssocCount
    // without an error, and the pairs past the cap are not skipped.
    Pairs many = {{90, "5"}, {290, "1"}, {290, "1"}, {90, "200000"}};
    for (int i = 0; i < 100002; ++i) many.push_back({90, "1"});
    const AssocDxfRecord big = record_of(many);
    AssocCursor b(big, "M");
    const auto g = std::get<cn::G2Smooth>(read_constraint_data(b, "AcG2SmoothConstraint", false));
    EXPECT_EQ(g.ids.size(), kMaxAssocCount);
    EXPECT_EQ(b.i32(90), 1) << "the rest stays for later reads";
}

TEST(AssocDxfConstraintNodes, RootAndHeaders) {
    // A negative count of -5 reads as an empty list, and the 290 after it is still found.
    const AssocDxfRecord root = record_of({{90, "3"}, {90, "-5"}, {290, "1"}});
    AssocCursor r(root, "M");
    const model::AssocConstraintNode n = read_constraint_root(r);
    EXPECT_EQ(n.id, 3);
    EXPECT_TRUE(n.connected_ids.empty());
    EXPECT_EQ(n.node_flag, 1);

    // The node byte comes before the ids up to AC1024 and after them later.
    const AssocDxfRecord head = record_of({{90, "4"}, {70, "1"}, {90, "1"}, {90, "8"}, {70, "2"}});
    // The arguments 7 and 8 lie on either side of the change in order.
    AssocCursor older(head, "M");
    const model::AssocConstraintNode a = read_constraint_common(older, 7);
    EXPECT_EQ(a.node_flag, 1);
    EXPECT_EQ(a.connected_ids, std::vector<std::int32_t>{8});
    AssocCursor newer(head, "M");
    const model::AssocConstraintNode b = read_constraint_common(newer, 8);
    EXPECT_EQ(b.node_flag, 2) << "the count is the next 90, behind the 70";
    EXPECT_EQ(b.connected_ids, std::vector<std::int32_t>{8});
}

// The group fields up to the next node id.
Pairs group_head(const std::string& version, const std::string& next_node_id) {
    // The next node id is the last pair, so a test can append the node pairs directly. The three
    // vectors are the unit axes, which makes a mixed-up order visible. The second 360 is a list of
    // one handle, counted by the 90 before it.
    return {{100, "AcDbAssoc2dConstraintGroup"}, {90, version}, {70, "1"}, {10, "1"}, {20, "0"}, {30, "0"},
            {10, "0"}, {20, "1"}, {30, "0"}, {10, "0"}, {20, "0"}, {30, "1"}, {360, "51"}, {90, "1"},
            {360, "52"}, {90, next_node_id}};
}

// The 90 values count up from 1 to 4, so the value found in value_c tells which pair it came from.
const Pairs kAction = {{100, "AcDbAssocAction"}, {90, "1"}, {90, "2"}, {330, "21"}, {360, "22"}, {90, "3"},
                       {90, "4"}, {90, "0"}};

TEST(AssocDxfConstraintGroups, GroupFieldsAndLayoutA) {
    // In layout A, a count is followed directly by the first class name. Each node is then its
    // name, header and payload in one run. The read uses AC1024, so the 70 stands before the
    // connected ids.
    const Pairs nodes = {{90, "2"},
                         {1, "AcFixedConstraint"}, {330, "99"}, {90, "7"}, {70, "1"}, {90, "0"}, {90, "5"},
                         {290, "1"}, {290, "1"},
                         {1, "AcConstrainedPoint"}, {90, "8"}, {70, "0"}, {90, "1"}, {90, "7"}, {330, "61"},
                         {90, "3"}, {10, "1"}, {20, "2"}, {30, "3"}};
    const auto g = read_group(concat({kAction, group_head("2", "9"), nodes}), DxfVersion::AC1024);
    EXPECT_EQ(g.action.value_c, 4);
    EXPECT_EQ(g.version, 2u);
    EXPECT_TRUE(g.flag);
    EXPECT_EQ(g.vectors[2], (AssocPoint{0, 0, 1}));
    EXPECT_EQ(g.owned_handle, Handle(0x51));
    EXPECT_EQ(g.handles, std::vector<Handle>{Handle(0x52)});
    EXPECT_EQ(g.next_node_id, 9);
    // Two nodes are listed, but slot 0 is kept for the root, which this layout does not store; it
    // stays at its defaults and the listed nodes start at index 1.
    ASSERT_EQ(g.nodes.size(), 3u);
    EXPECT_EQ(g.nodes[0], model::AssocConstraintNode{});
    EXPECT_EQ(g.nodes[1].class_name, "AcFixedConstraint");
    EXPECT_EQ(g.nodes[1].id, 7) << "the 330 behind the class name is dropped";
    EXPECT_EQ(g.nodes[1].data, (model::AssocConstraintNodeData(cn::Geometrical{{5, true, true}})));
    EXPECT_EQ(g.nodes[2].connected_ids, std::vector<std::int32_t>{7});
    EXPECT_EQ(g.nodes[2].data, (model::AssocConstraintNodeData(cn::Point{Handle(0x61), 3, AssocPoint{1, 2, 3}})));

    // Version 0 is kept; a next node id of 0 means no nodes whatever follows.
    const auto empty = read_group(concat({group_head("0", "0"), {{90, "3"}, {90, "0"}}}));
    EXPECT_EQ(empty.version, 0u);
    EXPECT_TRUE(empty.nodes.empty());

    // Without its own marker the group's fields stand behind the action's.
    Pairs under_action = kAction;
    const Pairs head = group_head("2", "0");
    // Starting at begin() + 1 leaves out the group's own 100 pair, so its fields fall under the
    // action's marker. The action has to be read first and stop exactly where the group begins.
    under_action.insert(under_action.end(), head.begin() + 1, head.end());
    const auto moved = read_group(under_action);
    EXPECT_EQ(moved.owned_handle, Handle(0x51));
    EXPECT_EQ(moved.action.owner_ref, Handle(0x21));
}

TEST(AssocDxfConstraintGroups, LayoutsBAndC) {
    // In layout B, the root comes first, then a table of class names and ids, then the node bodies
    // in table order. The root's pairs are id 0, one connected id (4) and a flag.
    const Pairs root = {{90, "0"}, {90, "1"}, {90, "4"}, {290, "1"}};
    const Pairs table = {{90, "2"}, {1, "AcConstrainedLine"}, {90, "11"}, {1, "AcFixedConstraint"}, {90, "12"}};
    // The body starts with id 0, so the table's 11 applies. The next body has its own id 13, which
    // wins over the table's 12.
    const Pairs line = concat({{{90, "0"}, {90, "0"}, {70, "1"}, {330, "61"}, {90, "2"}}, kPoint, kPoint});
    const Pairs fixed = {{90, "13"}, {90, "0"}, {70, "0"}, {90, "5"}, {290, "0"}, {290, "1"}};
    const auto b = read_group(concat({group_head("2", "3"), root, table, line, fixed}));
    ASSERT_EQ(b.nodes.size(), 3u);
    EXPECT_EQ(b.nodes[0].connected_ids, std::vector<std::int32_t>{4});
    EXPECT_EQ(b.nodes[1].id, 11) << "an id of 0 takes the table's value";
    EXPECT_EQ(b.nodes[1].class_name, "AcConstrainedLine");
    EXPECT_EQ(b.nodes[1].node_flag, 1);
    EXPECT_EQ(b.nodes[1].data,
              (model::AssocConstraintNodeData(cn::Line{Handle(0x61), 2, {1, 2, 3}, {1, 2, 3}})));
    EXPECT_EQ(b.nodes[2].id, 13);

    // A table size without a class name behind it: bare node headers.
    const auto c = read_group(concat({group_head("2", "5"), root, {{90, "3"}, {90, "0"}, {70, "1"}, {90, "6"},
                                                                   {90, "0"}, {70, "2"}}}));
    ASSERT_EQ(c.nodes.size(), 5u) << "the root and four bare nodes";
    EXPECT_EQ(c.nodes[1].id, 3);
    EXPECT_EQ(c.nodes[2].id, 6);
    EXPECT_EQ(c.nodes[2].node_flag, 2);
    EXPECT_EQ(c.nodes[4], model::AssocConstraintNode{});
}

TEST(AssocDxfConstraintGroups, UnsupportedNodeClassStrictAndFailsafe) {
    // A layout B group whose table names a class the reader does not know.
    const Pairs group = concat({{{0, "ACDBASSOC2DCONSTRAINTGROUP"}, {5, "30"}, {330, "1"}},
                                group_head("2", "3"),
                                {{90, "0"}, {90, "0"}, {290, "0"}, {90, "1"}, {1, "AcNoSuchNode"}, {90, "11"}}});
    // The header sets the version that decides the node layout. The action after the group shows
    // whether reading can resume once the group has failed.
    const Pairs file = concat({{{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1027"}, {0, "ENDSEC"},
                                {0, "SECTION"}, {2, "OBJECTS"}},
                               group,
                               {{0, "ACDBASSOCACTION"}, {5, "31"}, {330, "1"}, {100, "AcDbAssocAction"}, {90, "1"}},
                               {{0, "ENDSEC"}, {0, "EOF"}}});
    const std::string message = "Unsupported DXF constraint node class AcNoSuchNode";
    // The last argument selects failsafe reading. A strict read fails as a whole with the bare
    // message, while a failsafe read drops the object and records the same message with a prefix
    // as a diagnostic.
    auto strict = fixtures::read_drawing(fixtures::text_dxf(file), false);
    ASSERT_FALSE(strict.has_value());
    EXPECT_EQ(strict.error().to_string(), message);

    auto failsafe = fixtures::read_drawing(fixtures::text_dxf(file), true);
    ASSERT_TRUE(failsafe.has_value());
    EXPECT_EQ(failsafe->document.get_object(Handle(0x30)), nullptr);
    const ObjectType* next = failsafe->document.get_object(Handle(0x31));
    ASSERT_TRUE(next && next->get_if<AssociativeObject>()) << "reading goes on with the next object";
    bool noted = false;
    for (const ReadDiagnostic& d : failsafe->stats.diagnostics)
        noted = noted || d.message == "Error reading OBJECTS record: " + message;
    EXPECT_TRUE(noted);

    // Layout A reports its nodes the same way.
    Pairs a = concat({group_head("2", "3"), {{90, "1"}, {1, "AcOther"}, {90, "1"}}});
    a.push_back({0, "NEXT"});
    // Calls the reader directly, because read_object returns an object and here the error itself
    // is needed. The name without the ACDB prefix leads to the same group reader.
    auto stream = fixtures::pair_stream(a);
    auto read = read_associative_object_dxf(*stream, "ASSOC2DCONSTRAINTGROUP", DxfVersion::AC1018);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().to_string(), "Unsupported DXF constraint node class AcOther");
}

// ---- dimension associations ----

Pairs reference(const std::string& osnap, const Pairs& middle, const std::string& chained) {
    // The middle pairs go between the osnap type and the 40, where the main object's fields are
    // expected. The closing 75 tells whether another reference for the same slot follows.
    return concat({{{1, "AcDbOsnapPointRef"}, {72, osnap}}, middle, {{40, "0.5"}}, kPoint, {{75, chained}}});
}

model::AssocDimensionAssociation read_dimassoc(const std::string& associativity, const Pairs& refs) {
    // The associativity is a bit mask: each set bit lets one of the four reference slots be read.
    // The 71 holds 258, which is 0x102; only its low byte is kept, so the rotated type reads as 2.
    const model::AssociativeObject o = read_object(
        "DIMASSOC", concat({{{100, "AcDbDimAssoc"}, {330, "50"}, {90, associativity}, {70, "1"}, {71, "258"}}, refs}),
        DxfVersion::AC1027);
    return std::get<static_cast<std::size_t>(K::DimensionAssociation)>(o.data);
}

TEST(AssocDxfDimensionAssociations, ReferencesByBit) {
    // Without the AcDbDimAssoc marker, the 90 is not taken as the mask and the fields keep their
    // defaults.
    const auto none = read_object("DIMASSOC", {{90, "3"}}, DxfVersion::AC1027);
    const auto& n = std::get<static_cast<std::size_t>(K::DimensionAssociation)>(none.data);
    EXPECT_EQ(n.associativity, 0u);
    EXPECT_EQ(n.dimension, Handle());

    // A mask of 3 asks for slots 0 and 1, but only one reference is given and its 75 is 0, so slot
    // 0 ends after it and slot 1 has nothing to start from.
    const auto one = read_dimassoc("3", reference("1", {{331, "61"}, {73, "2"}, {91, "3"}, {301, "x"}, {301, "y"}}, "0"));
    EXPECT_EQ(one.dimension, Handle(0x50));
    EXPECT_TRUE(one.trans_space);
    EXPECT_EQ(one.rotated_dimension_type, 2);
    ASSERT_EQ(one.references[0].size(), 1u);
    EXPECT_TRUE(one.references[1].empty()) << "no class name stands at the cursor";
    const model::AssocDimensionReference& r = one.references[0][0];
    EXPECT_EQ(r.main_objects, std::vector<Handle>{Handle(0x61)});
    EXPECT_EQ(r.main_subent_type, 2);
    EXPECT_EQ(r.main_xrefs, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(r.osnap_point, (AssocPoint{1, 2, 3}));

    // No main object: 73, 91 and 301 are not read (the search for 40 passes
    // over them).
    const auto bare = read_dimassoc("1", reference("1", {{73, "2"}, {91, "3"}, {301, "x"}}, "0"));
    EXPECT_EQ(bare.references[0][0].main_subent_type, 0);
    EXPECT_TRUE(bare.references[0][0].main_xrefs.empty());
    EXPECT_EQ(bare.references[0][0].geometry_parameter, 0.5);

    // Two 331 runs split by a 73: only the first belongs to the list.
    const auto split = read_dimassoc("1", reference("1", {{331, "61"}, {73, "2"}, {331, "62"}, {91, "3"}}, "0"));
    EXPECT_EQ(split.references[0][0].main_objects, std::vector<Handle>{Handle(0x61)});

    const auto cross = read_dimassoc(
        "1", reference("11", {{331, "61"}, {73, "2"}, {91, "3"}, {332, "71"}, {332, "72"}}, "0"));
    // The 332 run is read after the point; written before it, it is passed over.
    EXPECT_TRUE(cross.references[0][0].intersection_objects.empty());
    // The same fields in the order the reader expects: the 332 run after the point, then its
    // subentity type, marker and xrefs, and the 75 last. The class name can be any text; "R" is
    // enough to start a reference.
    const auto cross2 = read_dimassoc(
        "1", concat({{{1, "R"}, {72, "11"}, {40, "0.5"}}, kPoint,
                     {{332, "71"}, {332, "72"}, {74, "4"}, {92, "5"}, {302, "z"}, {75, "0"}}}));
    EXPECT_EQ(cross2.references[0][0].intersection_objects, (std::vector<Handle>{Handle(0x71), Handle(0x72)}));
    EXPECT_EQ(cross2.references[0][0].intersection_gs_marker, 5);
    EXPECT_EQ(cross2.references[0][0].intersection_xrefs, std::vector<std::string>{"z"});

    // A point without its 20 exhausts the cursor: nothing after it is read.
    const auto lost = read_dimassoc("3", {{1, "R"}, {72, "0"}, {40, "0.5"}, {10, "1"}, {30, "3"}, {75, "1"},
                                          {1, "R2"}, {72, "0"}, {40, "1"}, {75, "0"}});
    EXPECT_EQ(lost.references[0][0].osnap_point, (AssocPoint{1, 0, 0}));
    EXPECT_FALSE(lost.references[0][0].has_last_point_ref);
    EXPECT_TRUE(lost.references[1].empty());
}

TEST(AssocDxfDimensionAssociations, AtMostSixReferences) {
    Pairs refs;
    for (int i = 0; i < 8; ++i) {
        const Pairs r = reference("0", {}, "1");
        refs.insert(refs.end(), r.begin(), r.end());
    }
    // Each reference has 75 set to 1, so all eight ask to continue slot 0. It stops at six, and
    // the two left over do not move on to slot 1 although its bit is set in 15.
    const auto d = read_dimassoc("15", refs);
    EXPECT_EQ(d.references[0].size(), 6u);
    EXPECT_TRUE(d.references[1].empty());

    Pairs spread;
    // The flags split the run into slots: 1, 0 puts two references in slot 0, 0 puts one in slot
    // 1, and 1, 1, 0 puts three in slot 2. That makes six in total, so the limit counts across
    // slots and the seventh is not read.
    for (const char* chained : {"1", "0", "0", "1", "1", "0", "0"}) {
        const Pairs r = reference("0", {}, chained);
        spread.insert(spread.end(), r.begin(), r.end());
    }
    const auto e = read_dimassoc("15", spread);
    EXPECT_EQ(e.references[0].size(), 2u);
    EXPECT_EQ(e.references[1].size(), 1u);
    EXPECT_EQ(e.references[2].size(), 3u);
    EXPECT_TRUE(e.references[3].empty()) << "a set bit after six references reads nothing";
}

}  // namespace
}  // namespace plotwerk::io::dxf::reader::associative
