// 2D constraint groups in both node layouts and dimension associations,
// decoded from bodies written with the bit writer.

#include <gtest/gtest.h>

#include <string>

#include "plotwerk/io/dwg/dwg_stream_readers/objects/associative.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/tests/associative_fixture.hpp"

namespace plotwerk::io::dwg::object_reader::associative {
namespace {

using namespace testing;
using Body = StreamBody;
namespace cn = model::constraint_node;

// The group up to its next node id, after an action of version 1.
void write_group_head(DwgBitWriter& w, std::int32_t version, std::int32_t next_node_id) {
    // The action's class version, a number, its null owner and body, then three zeros, the last of
    // them the reference count. Version 1 has no lists after its references, so the group's own
    // fields start right away; with version 2 the reader would take them for those lists.
    w.write_bit_short(1), w.write_bit_long(0), w.write_handle(4, 0), w.write_handle(3, 0);
    w.write_bit_long(0), w.write_bit_long(0), w.write_bit_long(0);  // no references
    w.write_bit_long(version), w.write_bit(true);
    for (int i = 0; i < 3; ++i) w.write_3bit_double({1.0 * i, 0, 0});
    // Handle code 3 marks an owned object and 4 a soft pointer. 0xA0 comes back as owned_handle
    // and 0xA1 as the one entry of the counted handle list.
    w.write_handle(3, 0xA0), w.write_bit_long(1), w.write_handle(4, 0xA1);
    w.write_bit_long(next_node_id);
}

// Decodes the whole body by class name and unpacks it. The optional is dereferenced unchecked,
// which holds as long as this name dispatches, and std::get throws if the variant holds another
// kind. The group is returned by value, so it outlives the local d.
model::Assoc2dConstraintGroup group_of(DwgMergedReader& r, DxfVersion v) {
    const auto d = read_associative_data(r, "AcDbAssoc2dConstraintGroup", family_of(v), v);
    return std::get<static_cast<std::size_t>(model::AssociativeKind::ConstraintGroup)>(*d);
}

// A node header as read_constraint_node_common reads it.
void write_node_header(DwgBitWriter& w, DxfVersion v, std::int32_t id, std::uint8_t flag) {
    w.write_bit_long(id);
    // The flag byte changes places at AC1027: before it the byte stands between the id and the id
    // list, from then on after the list. The one connected id is id + 100, so node 1 is linked to
    // 101, which no node here has as its own id.
    if (v <= DxfVersion::AC1024) w.write_byte(flag);
    w.write_bit_long(1), w.write_bit_long(id + 100);
    if (v >= DxfVersion::AC1027) w.write_byte(flag);
}

// Layout A stores a node count and then, node by node, the class name, header and payload
// together. The decoded vector has one entry more than a count above 0, since the root node is put
// in front without being stored.
TEST(ConstraintGroups, LayoutA) {
    {
        // Version 0: the short node header and one flag bit per constraint.
        Body b(DxfVersion::AC1024);
        // The next node id, 3, is not the number of nodes: the count written after the head is, so
        // a single node follows.
        write_group_head(b.w, 0, 3);
        b.w.write_bit_long(1);
        b.w.write_variable_text("AcFixedConstraint");
        b.w.write_bit_long(7), b.w.write_bit_long(0);  // id, no connected ids
        b.w.write_bit_long(42), b.w.write_bit(false);  // constraint id and first flag
        auto r = b.reader();
        const auto g = group_of(r, DxfVersion::AC1024);
        // A group stored as version 0 comes out as version 2, so this field does not tell which
        // version was in the record.
        EXPECT_EQ(g.version, 2u);
        EXPECT_EQ(g.owned_handle, Handle(0xA0));
        EXPECT_EQ(g.handles, std::vector<Handle>{Handle(0xA1)});
        ASSERT_EQ(g.nodes.size(), 2u);
        EXPECT_EQ(g.nodes[0], model::AssocConstraintNode{}) << "the root node";
        EXPECT_EQ(g.nodes[1].id, 7);
        EXPECT_EQ(g.nodes[1].class_name, "AcFixedConstraint");
        const auto& c = std::get<cn::Geometrical>(g.nodes[1].data).constraint;
        EXPECT_EQ(c.constraint_id, 42u);
        EXPECT_TRUE(c.second_flag) << "implied";
        EXPECT_EQ(error_of(r), "");
    }
    {
        // Version 1 up to AC1024, a following count of 3: three nodes; an
        // arc carries no extra value in this layout.
        Body b(DxfVersion::AC1024);
        write_group_head(b.w, 1, 4);
        b.w.write_bit_long(3);
        // Class names match in any letter case: this one is all lower case, the vertical
        // constraint below all upper case.
        b.w.write_variable_text("acconstrainedarc");
        write_node_header(b.w, DxfVersion::AC1024, 1, 5);
        b.w.write_handle(4, 0xB0), b.w.write_bit_long(2);
        for (int i = 0; i < 3; ++i) b.w.write_3bit_double({});
        // Three reals here, but four in layout B. If a fourth were read, it would take bits of the
        // two points after it, and fifth_point.x would no longer be 9.
        for (int i = 0; i < 3; ++i) b.w.write_bit_double(1.5);
        for (int i = 0; i < 2; ++i) b.w.write_3bit_double({9, 9, 9});
        b.w.write_variable_text("AcParallelConstraint");
        write_node_header(b.w, DxfVersion::AC1024, 2, 0);
        // The constraint id and both flags; from version 1 on the second flag is stored, not
        // implied.
        b.w.write_bit_long(1), b.w.write_bit(true), b.w.write_bit(true);
        b.w.write_variable_text("ACVERTICALCONSTRAINT");
        write_node_header(b.w, DxfVersion::AC1024, 3, 0);
        // The payload of the parallel constraint plus one number. Both classes decode to
        // Orientation, and extra tells them apart: empty for the parallel node, 77 for this one.
        b.w.write_bit_long(1), b.w.write_bit(true), b.w.write_bit(true), b.w.write_bit_long(77);
        auto r = b.reader();
        const auto g = group_of(r, DxfVersion::AC1024);
        EXPECT_EQ(error_of(r), "");
        ASSERT_EQ(g.nodes.size(), 4u);
        EXPECT_EQ(g.nodes[1].node_flag, 5);
        EXPECT_EQ(g.nodes[1].connected_ids, std::vector<std::int32_t>{101});
        const auto& arc = std::get<cn::Arc>(g.nodes[1].data);
        EXPECT_EQ(arc.circle.extra_value, 0.0);
        EXPECT_EQ(arc.fifth_point.x, 9.0);
        EXPECT_FALSE(std::get<cn::Orientation>(g.nodes[2].data).extra);
        EXPECT_EQ(std::get<cn::Orientation>(g.nodes[3].data).extra, 77);
    }
    {
        // A following count of 0 with 10 bits left: layout A without nodes.
        Body b(DxfVersion::AC1024);
        write_group_head(b.w, 1, 4);
        // A bit long of 0 takes 2 bits and the byte 8, which makes the 10. With one bit more the 0
        // would be taken for the root id of layout B.
        b.w.write_bit_long(0), b.w.write_byte(0);
        auto r = exact_reader(b);
        const auto g = group_of(r, DxfVersion::AC1024);
        // Without stored nodes no root node is added either.
        EXPECT_TRUE(g.nodes.empty());
        EXPECT_EQ(error_of(r), "");
    }
}

// Layout B after the head: root node, class-name table, node table.
void write_layout_b(DwgBitWriter& w, const std::vector<std::string>& names,
                    const std::vector<std::array<std::int32_t, 3>>& entries) {
    // The root's id 0 stands where layout A has its node count. Up to AC1024 both layouts occur,
    // so a 0 here is ambiguous and the number of bits left decides.
    w.write_bit_long(0), w.write_bit_long(0), w.write_bit(true);  // root: id 0, no ids, its bit
    w.write_bit_long(static_cast<std::int32_t>(names.size()));
    for (const std::string& n : names) w.write_variable_text(n);
    w.write_bit_long(static_cast<std::int32_t>(entries.size()));
    // An entry is a flag, an index into the names counted from 1, and a value that can serve as
    // the node's id. The headers and payloads come after the whole table, in the order of its
    // entries.
    for (const auto& [flag, index, value] : entries) w.write_bit(flag != 0), w.write_bit_long(index), w.write_bit_long(value);
}

TEST(ConstraintGroups, LayoutB) {
    {
        // AC1027: the node byte follows the id list; a node whose header id
        // is 0 takes its table entry's value; an arc has its extra value.
        Body b(DxfVersion::AC1027);
        write_group_head(b.w, 1, 4);
        // Entry 1 names the arc and entry 2 the distance constraint. Their values 55 and 56 differ
        // from the header ids 0 and 9 below, so the decoded ids show which source was used.
        write_layout_b(b.w, {"AcConstrainedArc", "AcDistanceConstraint"}, {{1, 1, 55}, {0, 2, 56}});
        write_node_header(b.w, DxfVersion::AC1027, 0, 3);
        b.w.write_handle(4, 0xB0), b.w.write_bit_long(2);
        for (int i = 0; i < 3; ++i) b.w.write_3bit_double({});
        for (int i = 0; i < 4; ++i) b.w.write_bit_double(2.5);
        for (int i = 0; i < 2; ++i) b.w.write_3bit_double({});
        write_node_header(b.w, DxfVersion::AC1027, 9, 0);
        b.w.write_bit_long(1), b.w.write_bit(true), b.w.write_bit(false);
        b.w.write_handle(4, 0xC0), b.w.write_handle(4, 0xC1), b.w.write_byte(0);  // mode 0: no vector
        auto r = b.reader();
        const auto g = group_of(r, DxfVersion::AC1027);
        EXPECT_EQ(error_of(r), "");
        ASSERT_EQ(g.nodes.size(), 3u);
        // The root's single bit comes out as its node_flag.
        EXPECT_EQ(g.nodes[0].node_flag, 1);
        EXPECT_EQ(g.nodes[1].id, 55);
        // The bit of the table entry and the byte of the node header are kept apart: 1 gives
        // table_flag, 3 gives node_flag.
        EXPECT_TRUE(g.nodes[1].table_flag);
        EXPECT_EQ(g.nodes[1].node_flag, 3);
        EXPECT_EQ(std::get<cn::Arc>(g.nodes[1].data).circle.extra_value, 2.5);
        // A header id other than 0 wins over the table's value, here 56.
        EXPECT_EQ(g.nodes[2].id, 9);
        const auto& dist = std::get<cn::Distance>(g.nodes[2].data);
        EXPECT_EQ(dist.explicit_part.second_handle, Handle(0xC1));
        EXPECT_FALSE(dist.vector);
    }
    {
        // Up to AC1024 a following value of 0 with 11 or more bits left is
        // the root node of layout B; a name index past the table ends the
        // list with an unsupported node.
        Body b(DxfVersion::AC1024);
        write_group_head(b.w, 1, 4);
        // The table holds one name, so index 2 finds nothing.
        write_layout_b(b.w, {"AcConstrainedPoint"}, {{0, 2, 5}});
        write_node_header(b.w, DxfVersion::AC1024, 1, 0);
        auto r = b.reader();
        const auto g = group_of(r, DxfVersion::AC1024);
        // The root and the unresolved node. The latter is kept with an empty class name, which is
        // also why the error message ends in a blank.
        ASSERT_EQ(g.nodes.size(), 2u);
        EXPECT_EQ(g.nodes[1].class_name, "");
        EXPECT_TRUE(std::holds_alternative<cn::Unsupported>(g.nodes[1].data));
        EXPECT_EQ(error_of(r), "Unsupported DWG constraint node class ");
    }
    {
        // A next node id of 0 ends the group.
        Body b(DxfVersion::AC1027);
        write_group_head(b.w, 1, 0);
        auto r = b.reader();
        EXPECT_TRUE(group_of(r, DxfVersion::AC1027).nodes.empty());
        EXPECT_EQ(error_of(r), "");
    }
    {
        // A negative next node id yields no nodes either, but unlike 0 it is recorded as an error
        // that quotes the value.
        Body b(DxfVersion::AC1027);
        write_group_head(b.w, 1, -2);
        auto r = b.reader();
        EXPECT_TRUE(group_of(r, DxfVersion::AC1027).nodes.empty());
        EXPECT_EQ(error_of(r), "Negative DWG constraint-group next node id -2");
    }
}

// Calls the payload decoder directly, without group or node header, so a case holds just the bits
// of its class. The tag is the index of the expected variant alternative and has to follow any
// reordering of that variant.
TEST(ConstraintGroups, NodePayloads) {
    struct Case {
        const char* name;
        void (*write)(DwgBitWriter&);
        std::size_t tag;
    };
    const Case cases[] = {
        {"AcConstrainedPoint", [](DwgBitWriter& w) { w.write_handle(4, 0), w.write_bit_long(1); }, 9},
        {"AcConstrainedImplicitPoint",
         [](DwgBitWriter& w) {
             // Here the handle is set, so coordinates follow; the plain point above has a null
             // handle and stores none.
             w.write_handle(4, 0xD0), w.write_bit_long(1), w.write_3bit_double({1, 2, 3});
             w.write_byte(2), w.write_bit_long(3), w.write_bit_long(4);
         },
         8},
        {"AcHelpParameter", [](DwgBitWriter& w) { w.write_bit_double(0.5), w.write_bit(true); }, 3},
        {"AcConstrainedSpline",
         [](DwgBitWriter& w) {
             w.write_handle(4, 0xD1), w.write_bit_long(1), w.write_bit(true), w.write_bit(false);
             w.write_bit_long(2), w.write_bit_double(0.5);
             // Three groups, each a count, two numbers and the counted elements: one real with the
             // numbers 7 and 8, an empty group that still stores its two numbers, and one point.
             // The ids come last with a count of their own.
             w.write_bit_long(1), w.write_bit_long(7), w.write_bit_long(8), w.write_bit_double(1.0);
             w.write_bit_long(0), w.write_bit_long(0), w.write_bit_long(0);
             w.write_bit_long(1), w.write_bit_long(0), w.write_bit_long(0), w.write_3bit_double({4, 5, 6});
             w.write_bit_long(2), w.write_bit_long(10), w.write_bit_long(11);
         },
         17},
        {"AcUnknownConstraint", [](DwgBitWriter&) {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Body b(DxfVersion::AC1027);
        c.write(b.w);
        // A marker behind the payload: reading it back intact shows that the decoder took exactly
        // the payload's bits. For the unknown class that means none at all.
        b.w.write_bit_long(0x5A5A);
        auto r = b.reader();
        const model::AssocConstraintNodeData d = read_constraint_node_data(r, c.name, false, true);
        EXPECT_EQ(d.index(), c.tag);
        EXPECT_EQ(r.main().read_bit_long(), 0x5A5A);
        if (const auto* p = std::get_if<cn::Point>(&d)) {
            EXPECT_FALSE(p->point) << "handle 0: no point";
        }
        if (const auto* p = std::get_if<cn::ImplicitPoint>(&d)) {
            // value_or avoids dereferencing an empty optional when the point is missing.
            EXPECT_EQ(p->point.value_or(model::AssocPoint{}).z, 3.0);
        }
        if (const auto* s = std::get_if<cn::Spline>(&d)) {
            EXPECT_EQ(s->first_reals, std::vector<double>{1.0});
            EXPECT_EQ(s->first_reals_b, 8);
            EXPECT_EQ(s->points.size(), 1u);
            EXPECT_EQ(s->ids, (std::vector<std::int32_t>{10, 11}));
        }
    }
}

// One reference: class name, snap type, main objects and what follows.
void write_reference(DwgBitWriter& w, std::uint8_t osnap, int objects, bool chained) {
    w.write_variable_text("AcDbOsnapPointRef");
    w.write_byte(osnap);
    w.write_bit_long(objects);
    for (int i = 0; i < objects; ++i) w.write_handle(4, 0xE0 + static_cast<std::uint64_t>(i));
    // Without a main object, or with snap type 0, these fields are absent. The last pair is a
    // count of 1 and the xref name.
    if (objects >= 1 && osnap != 0) w.write_bit_long(3), w.write_bit_long(4), w.write_bit_long(1), w.write_variable_text("x");
    w.write_bit_double(0.25), w.write_3bit_double({1, 2, 3});
    // Snap types 6 and 11 carry a second object list for the intersection: one handle, the numbers
    // 5 and 6, and an xref count of 0.
    if (osnap == 6 || osnap == 11)
        w.write_bit_long(1), w.write_handle(4, 0xF0), w.write_bit_long(5), w.write_bit_long(6), w.write_bit_long(0);
    // A set bit says that another reference follows in the same list.
    w.write_bit(chained);
}

// Bits 0 to 3 of the mask select the four reference lists, and a selected list runs on while its
// references have the chained bit set. All lists together take at most six references.
TEST(DimensionAssociations, ReferencesPerBit) {
    struct Case {
        const char* what;
        std::uint32_t mask;
        void (*write)(DwgBitWriter&);
        std::array<std::size_t, 4> counts;
    };
    const Case cases[] = {
        {"no bits", 0, [](DwgBitWriter&) {}, {0, 0, 0, 0}},
        {"bits 0 and 2", 5,
         [](DwgBitWriter& w) { write_reference(w, 1, 1, false), write_reference(w, 6, 1, false); }, {1, 0, 1, 0}},
        {"only bits 0 to 3 select", 16, [](DwgBitWriter&) {}, {0, 0, 0, 0}},
        {"a chain of six", 1,
         [](DwgBitWriter& w) {
             // Even the sixth reference is marked as chained, so it is the limit that ends the
             // list; reading a seventh would eat into the marker.
             for (int i = 0; i < 6; ++i) write_reference(w, 0, 1, true);
         },
         {6, 0, 0, 0}},
        {"two chains share six", 3,
         [](DwgBitWriter& w) {
             // The first list ends at its fourth reference, whose bit is clear. The second can
             // then take 6 - 4 = 2, although its last reference announces another.
             for (int i = 0; i < 4; ++i) write_reference(w, 0, 0, i < 3);
             for (int i = 0; i < 2; ++i) write_reference(w, 11, 2, true);
         },
         {4, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Body b(DxfVersion::AC1018);
        b.w.write_bit_long(static_cast<std::int32_t>(c.mask)), b.w.write_bit(true), b.w.write_byte(2);
        b.w.write_handle(4, 0xDD);
        c.write(b.w);
        b.w.write_bit_long(0x5A5A);
        auto r = b.reader();
        const auto d = read_associative_data(r, "DIMASSOC", DwgVersion::AC18, DxfVersion::AC1018);
        const auto& a = std::get<static_cast<std::size_t>(model::AssociativeKind::DimensionAssociation)>(*d);
        // The mask is kept whole, so 16 is stored although it selects no list.
        EXPECT_EQ(a.associativity, c.mask);
        EXPECT_EQ(a.dimension, Handle(0xDD));
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(a.references[i].size(), c.counts[i]) << i;
        EXPECT_EQ(r.main().read_bit_long(), 0x5A5A);
        EXPECT_EQ(error_of(r), "");
        // 5 is 1 + 4, so list 0 gets the reference with snap type 1 and list 2 the one with snap
        // type 6. That puts a reference without an intersection part beside one that has it.
        if (c.mask == 5) {
            const auto& first = a.references[0][0];
            EXPECT_EQ(first.main_xrefs, std::vector<std::string>{"x"});
            EXPECT_TRUE(first.intersection_objects.empty());
            const auto& second = a.references[2][0];
            EXPECT_EQ(second.intersection_objects, std::vector<Handle>{Handle(0xF0)});
            EXPECT_EQ(second.intersection_gs_marker, 6);
        }
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::associative
