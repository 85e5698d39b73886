// The builder's phases one at a time over small objects sections: block
// names, table values from extended data, polylines and inserts joined
// with their parts, R2000 entity chains, handle and root-dictionary
// repair, the extended-data passes, the repair pass, progress and timing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "plotwerk/io/dwg/tests/document_builder_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace testing;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// Builds one string item of extended data: item code 0, the length in one byte, the bytes 0 and
// 30, then the characters. "Door" becomes 0, 4, 0, 30, 'D', 'o', 'o', 'r'. The length has a single
// byte, so a text of 256 characters or more would wrap it and the item would no longer match its
// bytes.
std::vector<std::uint8_t> eed_string(std::string_view text) {
    std::vector<std::uint8_t> out(4 + text.size());
    out[1] = static_cast<std::uint8_t>(text.size());
    out[3] = 30;
    std::copy(text.begin(), text.end(), out.begin() + 4);
    return out;
}
// Converts the plain numbers the tests are written in to the std::byte values that the fixtures'
// extended data takes, one for one.
Bytes as_bytes(const std::vector<std::uint8_t>& v) {
    Bytes out;
    for (std::uint8_t b : v) out.push_back(std::byte(b));
    return out;
}
// Joins items end to end with nothing between them, as a reader steps from one item to the next by
// the lengths alone. The order of the parts is the order of the items, which matters where a test
// expects the second string to be picked.
std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Covers each way a block record gets another name than its header record gives: from extended
// data, from its BLOCK entity, from its place in the control, and on a clash between two model
// spaces. Each repair has a counterpart that must be left alone or fall back.
TEST(DwgBuilderPasses, BlockNamesAreRepaired) {
    ObjectsSection s(DxfVersion::AC1018);
    // The list sets the order of the finished table and the positions used in repaired names,
    // whatever order the records come in below: 0x33 stands at position 3, counted from 0, though
    // it is written after 0x31 and 0x32. The last two arguments name the model space (0x34) and
    // the paper space (0x20).
    s.object(48, {0x1}, control({0x1F, 0x20, 0x30, 0x33, 0x31, 0x32, 0x34, 0x35}, 0x34, 0x20));
    // Extended data is keyed by the handle of its application, so this record is what ties the
    // 0x17 blocks below to the dynamic block name.
    s.object(67, {0x17, 0x9}, app_id("AcDbDynamicBlockTrueName"));
    s.object(49, {0x1F, 0x1}, block_header("*Model_Space", 0x70, 0x71, {}));
    s.object(49, {0x20, 0x1}, block_header("*Paper_Space", 0x72, 0x73, {}));
    // A dynamic-block instance named by its definition in extended data.
    ObjectFixture u{0x30, 0x1};
    // The block's name is the second string; the first, "*X", must not be taken for it.
    u.extended_data = {{0x17, as_bytes(concat({eed_string("*X"), eed_string("Door")}))}};
    s.object(49, u, block_header("*U12", 0x80, 0x81, {}, 0, true));
    // *T1 whose BLOCK entity carries the number, and one whose does not.
    s.object(49, {0x31, 0x1}, block_header("*T1", 0x90, 0x91, {}));
    // Without help from the BLOCK entities this record and 0x31 would both be called "*T1", and
    // names are the keys of the table.
    s.object(49, {0x32, 0x1}, block_header("*T1", 0x92, 0x93, {}));
    s.entity(4, {0x90, 0x31, 0}, block_name("*T12"));
    // "*T1A" does not end in a number alone, so it is passed over and the record stays "*T1",
    // while 0x31 becomes "*T12" and the clash is gone.
    s.entity(4, {0x92, 0x32, 0}, block_name("*T1A"));
    // A bare two-character name at position 3 of the block control.
    s.object(49, {0x33, 0x1}, block_header("*D", 0x94, 0x95, {}));
    // A second model space: the block control's model-space handle keeps
    // the name.
    s.object(49, {0x34, 0x1}, block_header("*MODEL_SPACE", 0x96, 0x97, {}));
    // Extended data whose last item runs past its bytes gives no name.
    ObjectFixture cut{0x35, 0x1};
    // The second item claims 9 characters but only 'x' follows. The whole block of data is then
    // given up, including the sound "Window" before it, and the record stays "*U7".
    cut.extended_data = {{0x17, as_bytes(concat({eed_string("Window"), {0, 9, 0, 30, 'x'}}))}};
    s.object(49, cut, block_header("*U7", 0x98, 0x99, {}, 0, true));
    Built b = build(s);

    // In the block control's order.
    EXPECT_EQ(names_of(b.doc.block_records), (std::vector<std::string>{"*Model_Space0", "*Paper_Space", "Door", "*D3",
                                                                       "*T12", "*T1", "*MODEL_SPACE", "*U7"}));
    // With its definition's name the record no longer counts as anonymous; "*U7", left with its
    // own name, still does.
    EXPECT_FALSE(b.doc.block_records.get("Door")->anonymous);
    EXPECT_TRUE(b.doc.block_records.get("*U7")->anonymous);
    EXPECT_EQ(b.doc.header.model_space_block_record, Handle(0x34));
    // Extended data that cannot be read costs the record its better name but does not count as a
    // failed record.
    EXPECT_EQ(b.outcome.failed, 0u);
}

// Layer transparency and description are not in the layer record itself but in the extended data
// of two applications, and the builder must move them into the layer's own fields.
TEST(DwgBuilderPasses, LayerValuesFromExtendedData) {
    ObjectsSection s(DxfVersion::AC1018);
    s.object(67, {0x17, 0x9}, app_id("AcCmTransparency"));
    s.object(67, {0x18, 0x9}, app_id("AcAecLayerStandard"));
    ObjectFixture glass{0x10, 0x2};
    // The 64 comes out below as transparency 191, that is 255 - 64: the file holds opacity, the
    // document its opposite. The description is again the second string, so "STD" is skipped.
    glass.extended_data = {{0x17, as_bytes({71, 64, 0, 0, 2})},
                           {0x18, as_bytes(concat({eed_string("STD"), eed_string("Glazing")}))}};
    // 28 shifted up five bits gives 896, the value the layer record holds; it comes out below as
    // line weight by layer.
    s.object(51, glass, layer("Glass", 0, static_cast<std::int16_t>(28 << 5)));
    s.object(51, {0x11, 0x2}, layer("Plain", 0x99));
    // Two text styles with the same empty name. A table keyed by name alone would keep one of
    // them; both must survive, as the count at the end of the test checks.
    s.object(53, {0x20, 0x3}, text_style(""));
    s.object(53, {0x21, 0x3}, text_style(""));
    Built b = build(s);
    const Layer* g = b.doc.layers.get("Glass");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->transparency, Transparency::value(191));
    EXPECT_EQ(g->description, "Glazing");
    EXPECT_EQ(g->line_weight, LineWeight::by_layer());
    // The section has no line type record, yet the layer must still name a line type.
    EXPECT_EQ(g->line_type, "Continuous");
    // A layer without transparency data is fully opaque rather than left unset.
    EXPECT_EQ(b.doc.layers.get("Plain")->transparency, Transparency::value(0));
    EXPECT_EQ(b.doc.layers.get("0"), nullptr);  // the drawing has its own layers
    std::size_t shape_files = 0;
    for (const TextStyle& t : b.doc.text_styles) shape_files += t.name.empty();
    EXPECT_EQ(shape_files, 2u);
}

// A 3D polyline whose record lists its vertices in another order than the
// records come, an insert that lists its two attributes so too, with a
// sequence end, and a line that nothing changes.
TEST(DwgBuilderPasses, PolylinesAndInsertsGetTheirParts) {
    ObjectsSection s(DxfVersion::AC1018);
    s.object(48, {0x1}, control({0x1F}, 0x1F, 0));
    // The block lists only the polyline, the insert and the line. Vertices, attributes and
    // sequence ends belong to 0x40 and 0x50 by their owner handles and must not turn up among the
    // block's entities.
    s.object(49, {0x1F, 0x1}, block_header("*Model_Space", 0x70, 0x71, {0x40, 0x50, 0x60}));
    s.entity(16, {0x40, 0x1F, 0}, [](W& w) {
        w.main().write_byte(0);
        w.main().write_byte(1);
        w.main().write_bit_long(3);
        // This order, 0x43, 0x41, 0x42, is the one the finished polyline must have. The handles go
        // to the handle stream, apart from the values in the main stream, so the count of 3
        // written before tells the reader how many to take.
        for (std::uint64_t v : {0x43u, 0x41u, 0x42u}) w.handles().write_handle(4, v);
    });
    for (std::uint64_t v : {0x41u, 0x42u, 0x43u})
        s.entity(11, {v, 0x40, 0}, [v](W& w) {
            w.main().write_byte(0x20);
            // Each vertex gets its own x: 1 for 0x41, 2 for 0x42 and 3 for 0x43.
            w.main().write_3bit_double({static_cast<double>(v - 0x40), 0, 0});
        });
    s.entity(6, {0x44, 0x40, 0});
    s.entity(7, {0x50, 0x1F, 0}, [](W& w) {
        DwgBitWriter& m = w.main();
        m.write_3bit_double({5, 5, 0});
        // With these two bits at 0, x is written raw and y and z are coded against x as their
        // default. The default is therefore the 0 just written, not the value it is later replaced
        // by: y differs from it and is stored as 2, z equals it.
        m.write_2bits(0);
        m.write_raw_double(0);  // a zero scale becomes 1e-12
        m.write_bit_double_with_default(2, 0);
        m.write_bit_double_with_default(0, 0);
        m.write_bit_double(0);
        m.write_3bit_double({0, 0, 1});
        // Says that attributes follow; their count and handles are only read when this bit is set.
        m.write_bit(true);
        m.write_bit_long(2);
        // The insert names its block by handle. The builder looks up the record and puts its name,
        // "*Model_Space", in the insert.
        w.handles().write_handle(5, 0x1F);
        // Its attributes in another order than their handles', then its end.
        for (std::uint64_t a : {0x52u, 0x51u, 0x53u}) w.handles().write_handle(3, a);
    });
    for (std::uint64_t a : {0x51u, 0x52u})
        s.entity(2, {a, 0x50, 0}, [a](W& w) {
            DwgBitWriter& m = w.main();
            // With all flag bits set, the optional values are left out of the record, so only the
            // insertion point, extrusion, thickness and height come before the text.
            m.write_byte(0xFF);
            m.write_2raw_double(0, 0);
            m.write_bit_extrusion({0, 0, 1});
            m.write_bit_thickness(0);
            m.write_raw_double(2.5);
            // Each \P breaks the line, so two of them make the line_count of 3 checked below.
            text_writer(w).write_variable_text(a == 0x51 ? "first\\Psecond\\Pthird" : "B");
            w.handles().write_handle(5, 0);
            text_writer(w).write_variable_text(a == 0x51 ? "TAG1" : "TAG2");
            m.write_bit_short(0);
            m.write_byte(0);
        });
    s.entity(6, {0x53, 0x50, 0});
    s.entity(19, {0x60, 0x1F, 0}, line_body(1));
    Built b = build(s);
    // The message is built only when the assertion fails, so front() is not called on the empty
    // list of a good build.
    ASSERT_EQ(b.outcome.failed, 0u) << b.outcome.diagnostics.front().message;

    const Polyline3D* p = b.doc.get_entity(Handle(0x40))->get_if<Polyline3D>();
    ASSERT_NE(p, nullptr);
    std::vector<std::uint64_t> order;
    for (const Vertex3DPolyline& v : p->vertices) order.push_back(v.record.handle.value);
    EXPECT_THAT(order, ElementsAre(0x43, 0x41, 0x42));
    EXPECT_TRUE(p->flags.closed);

    const Insert* insert = b.doc.get_entity(Handle(0x50))->get_if<Insert>();
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->block_name, "*Model_Space");
    EXPECT_EQ(insert->x_scale, 1e-12);
    EXPECT_EQ(insert->y_scale, 2);
    ASSERT_EQ(insert->attributes.size(), 2u);
    EXPECT_EQ(insert->attributes[0].tag, "TAG2");
    EXPECT_EQ(insert->attributes[1].tag, "TAG1");
    EXPECT_EQ(insert->attributes[1].line_count, 3);
    EXPECT_EQ(insert->seqend.handle, Handle(0x53));
    // Only the entities that changed lost their cached records.
    EXPECT_EQ(insert->common.raw_record, nullptr);
    EXPECT_NE(b.doc.get_entity(Handle(0x60))->common().raw_record, nullptr);
    // From R2004 on a block lists its entities in the order its record
    // names them: the polyline, completed after the others, stays first.
    EXPECT_EQ(b.doc.block_records.get("*Model_Space")->entity_handles,
              (std::vector<Handle>{Handle(0x40), Handle(0x50), Handle(0x60)}));
}

// R2000 block members follow their next-entity chain from the block
// header's first entity, whatever the handle or file order.
TEST(DwgBuilderPasses, R2000ChainsOrderTheBlocks) {
    // An R2000 block header has no list of its entities, only the first and the last, so the order
    // has to be found by walking the links between the entities.
    ObjectsSection s(DxfVersion::AC1015);
    s.object(48, {0x1}, control({0x1F}, 0x1F, 0));
    s.object(49, {0x1F, 0x1}, [](W& w) {
        head(w, "*Model_Space");
        for (bool v : {false, false, false, false, true}) w.main().write_bit(v);
        w.main().write_3bit_double({0, 0, 0});
        text_writer(w).write_variable_text("");
        w.main().write_byte(0);
        text_writer(w).write_variable_text("");
        w.main().write_bit_long(0);
        // The header's handles in the order a reader takes them: between the block's begin (0x70)
        // and end (0x71) stand the first entity, 0xA2, and the last, 0xA1. A change of order here
        // would make the walk start at the wrong entity.
        for (std::uint64_t h : {0u, 0x70u, 0xA2u, 0xA1u, 0x71u, 0u}) w.handles().write_handle(4, h);
    });
    EntityFixture a{0xA2, 0x1F, 0};
    // Links are a pair of previous and next, with 0 for none: here nothing before and 0xA0 after.
    a.links = std::pair{0u, 0xA0u};
    EntityFixture bb{0xA0, 0x1F, 0};
    bb.links = std::pair{0xA2u, 0xA1u};
    EntityFixture c{0xA1, 0x1F, 0};
    c.links = std::pair{0xA0u, 0u};
    // The three are written as 0xA1, 0xA0, 0xA2, the reverse of the chain, and sorting by handle
    // would give 0xA0, 0xA1, 0xA2. Neither matches 0xA2, 0xA0, 0xA1, so only a build that follows
    // the links passes.
    s.entity(19, c, line_body(3));
    s.entity(19, bb, line_body(2));
    s.entity(19, a, line_body(1));
    Built b = build(s);
    EXPECT_EQ(b.doc.block_records.get("*Model_Space")->entity_handles,
              (std::vector<Handle>{Handle(0xA2), Handle(0xA0), Handle(0xA1)}));
}

// A header can name a root dictionary that is not in the file and a handle seed that is too low.
// The builder has to make a new root, hang the orphaned dictionaries from it and hand out handles
// that clash with no record.
TEST(DwgBuilderPasses, HandlesAndRootDictionaryAreRepaired) {
    ObjectsSection s(DxfVersion::AC1018);
    s.object(48, {0x1}, control({0x1F, 0x20}, 0x1F, 0x20));
    // Two block records naming the same begin entity handle.
    s.object(49, {0x1F, 0x1}, block_header("*Model_Space", 0x30, 0x31, {}));
    s.object(49, {0x20, 0x1}, block_header("*Paper_Space", 0x30, 0x32, {}));
    // No root dictionary; two dictionaries that name a vanished root.
    ObjectFixture styles{0x40, 0x2A0};
    styles.reactors = {0x2A0};
    s.object(42, styles, dictionary({{"Standard", 0x41}}));
    s.object(73, {0x41, 0x40}, [](W& w) {
        text_writer(w).write_variable_text("Standard");
        text_writer(w).write_variable_text("");
        w.main().write_bit_short(0);
        w.write_cm_color(Color::by_layer());
        w.main().write_bit_double(1.5);
        w.main().write_bit_double(1.5);
        w.main().write_byte(0);
    });
    ObjectFixture more{0x1F0, 0x2A0};
    more.reactors = {0x2A0};
    s.object(42, more, dictionary({{"Other", 0x41}}));
    Built b = build(s, [](CadDocument& doc) {
        // The seed lies below 0x1F0, a handle already in use. Fresh handles taken from the seed as
        // it stands could in time run into that record.
        doc.header.handle_seed = Handle(0x100);
        // This slot is what lets the builder give dictionary 0x40 its proper name in the new root.
        // No slot names 0x1F0, so that one is entered under its handle in hexadecimal,
        // RECOVERED_1F0.
        doc.header.acad_mlinestyle_dictionary = Handle(0x40);
        doc.header.named_objects_dictionary = Handle(0x2A0);
    });
    const HeaderVariables& h = b.doc.header;
    const Handle root = h.named_objects_dictionary;
    // 0x1F0 is the highest handle any record has, so the first free one is 0x1F1.
    EXPECT_GE(root.value, 0x1F1u);
    const Dictionary* d = b.doc.get_object(root)->get_if<Dictionary>();
    ASSERT_NE(d, nullptr);
    ASSERT_GE(d->entries.size(), 2u);  // and the layout dictionary that the model layout needs
    EXPECT_EQ(d->entries[0].name, "ACAD_MLINESTYLE");
    EXPECT_EQ(d->entries[0].handle, Handle(0x40));
    EXPECT_EQ(d->entries[1].name, "RECOVERED_1F0");
    EXPECT_EQ(b.doc.get_object(Handle(0x40))->owner_handle(), root);
    EXPECT_EQ(b.doc.object_reactors.at(Handle(0x1F0)), std::vector<Handle>{root});
    // The seed must end past every handle given out during the repair, or the next new object
    // would take one of them again.
    EXPECT_GT(h.handle_seed, root);

    const BlockRecord* paper = b.doc.block_records.get("*Paper_Space");
    // The first record to name the handle keeps it, and the later one is renumbered.
    EXPECT_EQ(b.doc.block_records.get("*Model_Space")->block_entity_handle, Handle(0x30));
    EXPECT_NE(paper->block_entity_handle, Handle(0x30));
    EXPECT_GE(paper->block_entity_handle.value, 0x1F1u);
    // The move is said, once, as a record given a new handle.
    std::vector<std::string> moved;
    for (const Notification& n : b.outcome.notifications.notifications())
        if (n.subject == NoteSubject::new_handle) moved.push_back(n.message);
    EXPECT_THAT(moved, ElementsAre(fmt::format("Block begin handle 30 already in use; renumbered to {:X}",
                                               paper->block_entity_handle.value)));
}

// One past the highest handle would overflow here and wrap to 0, the null handle. The seed has to
// stop at the largest value instead, and the entity with that handle must still be found.
TEST(DwgBuilderPasses, AllOnesHandlesSaturate) {
    ObjectsSection s(DxfVersion::AC1015);
    EntityFixture last{UINT64_MAX, 0x1F, 0};
    s.entity(19, last, line_body(0));
    Built b = build(s, [](CadDocument& doc) { doc.header.model_space_block_record = Handle(0x1F); });
    EXPECT_EQ(b.outcome.failed, 0u);
    EXPECT_EQ(b.doc.header.handle_seed, Handle(UINT64_MAX));
    ASSERT_NE(b.doc.get_entity(Handle(UINT64_MAX)), nullptr);
}

// Text styles take their font and annotative state from extended data, while other objects have
// theirs decoded into typed values. Both depend on the application handles being resolved to names
// first.
TEST(DwgBuilderPasses, StyleAndObjectExtendedData) {
    ObjectsSection s(DxfVersion::AC1018);
    s.object(66, {0x9}, control({0x17, 0x18}));
    s.object(67, {0x17, 0x9}, app_id("ACAD"));
    s.object(67, {0x18, 0x9}, app_id("AcadAnnotative"));
    ObjectFixture arial{0x20, 0x3};
    // The family name is followed by the number 34, which becomes font_flags.
    arial.extended_data = {{0x17, as_bytes(concat({eed_string("Arial"), {71, 34, 0, 0, 0}}))},
                           {0x18, as_bytes(concat({eed_string("AnnotativeData"), {2, 0, 70, 1, 0, 70, 1, 0, 2, 1}}))}};
    s.object(53, arial, text_style("Notes"));
    ObjectFixture plain{0x21, 0x3};
    // A font record without a family string leaves font_family empty rather than failing.
    plain.extended_data = {{0x17, as_bytes({71, 34, 0, 0, 0})},
                           {0x18, as_bytes(concat({eed_string("AnnotativeData"), {70, 1, 0, 70, 0, 0}}))}};
    s.object(53, plain, text_style("Plain"));
    ObjectFixture dict{0xC, 0};
    // 0x99 belongs to no application record, so its values have no name to be filed under, and
    // only the ACAD record is expected below. Its 70, 7, 0 is a 16-bit 7 with the low byte first.
    dict.extended_data = {{0x17, as_bytes({70, 7, 0})}, {0x99, as_bytes({70, 1, 0})}};
    s.object(42, dict, dictionary({}));
    Built b = build(s, [](CadDocument& doc) { doc.header.named_objects_dictionary = Handle(0xC); });

    const TextStyle* notes = b.doc.text_styles.get("Notes");
    EXPECT_EQ(notes->font_family, "Arial");
    EXPECT_EQ(notes->font_flags, 34);
    EXPECT_TRUE(notes->annotative);
    const TextStyle* p = b.doc.text_styles.get("Plain");
    EXPECT_EQ(p->font_family, "");
    EXPECT_FALSE(p->annotative);
    // The font record leaves the raw data; the others are decoded.
    EXPECT_EQ(b.doc.object_raw_xdata.at(Handle(0x20)).size(), 1u);
    ASSERT_TRUE(b.doc.object_xdata.contains(Handle(0xC)));
    const auto& records = b.doc.object_xdata.at(Handle(0xC)).records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].application_name, "ACAD");
    EXPECT_EQ(records[0].values, std::vector{XDataValue::integer16(7)});
}

// The last pass brings the header in line with what the file holds: current scale, table style,
// layer and model space, with fresh handles where a record made by the builder shares one with the
// file.
TEST(DwgBuilderPasses, RepairPass) {
    // No LAYER records, so the new document's layer "0" stays; its handle
    // (0x10) belongs to a record of the file, so it gets a fresh one.
    ObjectsSection s(DxfVersion::AC1018);
    // The variable records below hold only a value. They get their names from these entries, so
    // 0x10 is known as CANNOSCALE only through its owner.
    s.object(42, {0xC, 0}, dictionary({{"CANNOSCALE", 0x10}, {"1:50", 0x31}, {"CTABLESTYLE", 0x11}}));
    for (auto [handle, value] : {std::pair{0x10, "1:50"}, std::pair{0x11, "Rooms"}})
        s.object(121, {static_cast<std::uint64_t>(handle), 0xC}, [value](W& w) {
            w.main().write_byte(0);
            text_writer(w).write_variable_text(value);
        });
    // Of the scales of that name (ignoring case), the first in handle order
    // with drawing units counts.
    auto scale = [&](std::uint64_t handle, const char* name, double paper, double drawing) {
        s.object(126, {handle, 0xC}, [=](W& w) {
            w.main().write_bit_short(0);
            text_writer(w).write_variable_text(name);
            w.main().write_bit_double(paper);
            w.main().write_bit_double(drawing);
            w.main().write_bit(false);
        });
    };
    scale(0x32, "1:50", 1, 25);
    scale(0x31, "1:50", 1, 50);
    // This one has the lowest handle, but with 0 drawing units it has no usable ratio and is
    // skipped. Next by handle is 0x31 with 1 / 50 = 0.02. Taking the first in file order, 0x32,
    // would give 1 / 25 = 0.04, and 0x33 has another name.
    scale(0x30, "1:50", 1, 0);
    scale(0x33, "1:5", 1, 5);
    Built b = build(s, [](CadDocument& doc) {
        doc.header.named_objects_dictionary = Handle(0xC);
        doc.header.model_space_block_record = Handle(0x31);  // a handle the scale has too
    });
    const HeaderVariables& h = b.doc.header;
    EXPECT_EQ(h.cannoscale, "1:50");
    EXPECT_EQ(h.cannoscalevalue, 0.02);
    // The header keeps no handle of the current table style: the variable
    // names it.
    EXPECT_EQ(h.ctablestyle, "Rooms");
    // No entry sets this variable, so it takes the default name.
    EXPECT_EQ(h.cmleaderstyle, "Standard");
    const Layer* zero = b.doc.layers.get("0");
    ASSERT_NE(zero, nullptr);
    // The file's record keeps handle 0x10 and the layer gives way; the header's current layer must
    // then follow to the new handle.
    EXPECT_NE(zero->handle, Handle(0x10));
    EXPECT_EQ(h.current_layer_handle, zero->handle);
    EXPECT_EQ(h.clayer, "0");
    const BlockRecord* model = b.doc.block_records.get("*Model_Space");
    ASSERT_NE(model, nullptr);
    // The header's 0x31 belongs to a scale, so the model space cannot have it. The header has to
    // be pointed at the block record's real handle afterwards.
    EXPECT_NE(model->handle, Handle(0x31));
    EXPECT_EQ(h.model_space_block_record, model->handle);
    EXPECT_EQ(b.doc.get_object(Handle(0x10))->get_if<DictionaryVariable>()->name, "CANNOSCALE");
}

// A UCS whose handle the file gives another record gets a fresh handle,
// and the header's six UCS slots naming it follow: the header still names
// it, by handle and by name.
TEST(DwgBuilderPasses, RepairedUcsKeepsTheHeaderSlotsThatNameIt) {
    ObjectsSection s(DxfVersion::AC1018);
    s.object(42, {0x10, 0}, dictionary({}));
    using H = HeaderVariables;
    // Each pair joins the header field that holds a handle with the one that holds its name, so
    // setup and checks run over the same six slots.
    const std::pair<Handle H::*, std::string H::*> slots[] = {
        {&H::ucs_name_handle, &H::ucsname},   {&H::ucs_base_handle, &H::ucsbase},
        {&H::ucs_orthoref_handle, &H::ucsorthoref}, {&H::pucs_name_handle, &H::pucsname},
        {&H::pucs_base_handle, &H::pucsbase}, {&H::pucs_orthoref_handle, &H::pucsorthoref},
    };
    Built b = build(s, [&](CadDocument& doc) {
        Ucs front = Ucs::make("Front");
        front.handle = Handle(0x10);  // the dictionary's
        doc.ucss.add(front).value();
        // Only the handles are set. The names checked at the end can therefore come only from the
        // build looking up the UCS.
        for (const auto& [handle, name] : slots) doc.header.*handle = Handle(0x10);
    });
    const Ucs* front = b.doc.ucss.get("Front");
    ASSERT_NE(front, nullptr);
    EXPECT_NE(front->handle, Handle(0x10));
    for (const auto& [handle, name] : slots) {
        EXPECT_EQ(b.doc.header.*handle, front->handle);
        EXPECT_EQ(b.doc.header.*name, "Front");
    }
}

// Style objects become their records: a multileader style with values out
// of range takes the replacement values, a table style's rows name the
// text styles their handles point at, a visual style keeps its common part.
TEST(DwgBuilderPasses, StyleObjectsBecomeTheirRecords) {
    ObjectsSection s(DxfVersion::AC1018);
    s.object(52, {0x3}, control({0x16, 0x21}));
    s.object(53, {0x16, 0x3}, text_style("Standard"));
    s.object(53, {0x21, 0x3}, text_style("Notes"));
    s.object(500, {0x40, 0xC}, [](W& w) {
        // The stream has no field tags: each value is known only by its place and type. Leaving
        // out or moving one write would shift everything read after it.
        DwgBitWriter& m = w.main();
        // 7 is no valid content type and is replaced by 2. Of the orders, 1 reads as true and 3 as
        // false.
        for (std::int16_t v : {7, 1, 3}) m.write_bit_short(v);  // content type, the two orders
        m.write_bit_long(2);
        m.write_bit_double(0);
        m.write_bit_double(0);
        // 5 is out of range and becomes 1; the line weight -3 below is kept, and reads as the
        // default weight.
        m.write_bit_short(5);  // leader type
        m.write_cm_true_color(Color::by_block());
        w.handles().write_handle(5, 0);  // no leader line type
        m.write_bit_long(-3);
        m.write_bit(true);
        m.write_bit_double(0.09);
        m.write_bit(true);
        m.write_bit_double(0.36);
        m.write_variable_text("Standard");
        // No record in this section has handle 0x50; the style keeps it as read all the same.
        w.handles().write_handle(5, 0x50);  // arrowhead block
        m.write_bit_double(0.18);
        m.write_variable_text("");
        w.handles().write_handle(5, 0x21);  // text style
        // Left attachment 12 becomes 1, right attachment 3 is in range and stays, angle type 3
        // becomes 1 and alignment 5 becomes 0.
        for (std::int16_t v : {12, 3, 3, 5}) m.write_bit_short(v);  // attachments, angle, alignment
        m.write_cm_true_color(Color::index(2));
        m.write_bit_double(0.18);
        m.write_bit(false);
        m.write_bit(false);
        m.write_bit_double(0.1);
        w.handles().write_handle(5, 0);  // no block
        m.write_cm_true_color(Color::by_block());
        for (int i = 0; i < 3; ++i) m.write_bit_double(1);
        m.write_bit(false);
        m.write_bit_double(0);
        m.write_bit(false);
        m.write_bit_short(4);  // block connection
        m.write_bit_double(1);
        m.write_bit(false);
        m.write_bit(false);
        m.write_bit_double(0.125);
    });
    s.object(501, {0x41, 0xC}, [](W& w) {
        DwgBitWriter& m = w.main();
        m.write_variable_text("rows");
        m.write_bit_short(0);
        m.write_bit_short(0);
        m.write_bit_double(0.06);
        m.write_bit_double(0.06);
        m.write_bit(false);
        m.write_bit(true);
        // One row names the style "Notes", one has a null handle and one a handle that no record
        // has. Both of the latter must end up with "Standard" instead of an empty name.
        for (std::uint64_t style : {0x21u, 0u, 0x99u}) {
            w.handles().write_handle(5, style);
            m.write_bit_double(0.18);
            m.write_bit_short(1);
            m.write_cm_true_color(Color::by_block());
            m.write_cm_true_color(Color::index(7));
            m.write_bit(false);
            // Six borders for each row, each with a line weight, a visibility bit and a color.
            for (int i = 0; i < 6; ++i) {
                m.write_bit_short(-2);
                m.write_bit(true);
                m.write_cm_true_color(Color::by_block());
            }
        }
    });
    s.object(502, {0x42, 0xC, {}, {0xC}, 0x43}, [](W& w) {
        DwgBitWriter& m = w.main();
        m.write_variable_text("Flat");
        m.write_bit_long(0);
        for (int i = 0; i < 3; ++i) m.write_bit_long(1);
        m.write_bit_double(0.6);
        m.write_bit_double(30);
        m.write_cm_true_color(Color::index(7));
        for (int i = 0; i < 3; ++i) m.write_bit_long(2);
        // Each letter stands for one write of the type its case below names, since the values
        // change type in no regular order. The letters must stay in step with the reader's order.
        for (const char k : std::string_view("CCLDLCDSSLCSRSBSSLLL")) {
            switch (k) {
            case 'C': m.write_cm_true_color(Color::index(7)); break;
            case 'L': m.write_bit_long(1); break;
            case 'D': m.write_bit_double(1); break;
            case 'S': m.write_bit_short(1); break;
            case 'R': m.write_byte(1); break;
            default: m.write_bit(false); break;
            }
        }
        m.write_bit(true);
    });
    // Classes are numbered from 500 in the order listed, which ties them to the type codes 500,
    // 501 and 502 used above.
    Built b = build(s, with_classes({{"MLEADERSTYLE", "AcDbMLeaderStyle"},
                                         {"TABLESTYLE", "AcDbTableStyle"},
                                         {"VISUALSTYLE", "AcDbVisualStyle"}}));
    EXPECT_EQ(b.outcome.failed, 0u);
    // Replaced values and unresolved text style handles are not reported: the style counts as
    // read.
    EXPECT_TRUE(b.outcome.diagnostics.empty());

    const ObjectType* m = b.doc.get_object(Handle(0x40));
    ASSERT_NE(m, nullptr);
    const MultiLeaderStyle* ml = m->get_if<MultiLeaderStyle>();
    ASSERT_NE(ml, nullptr);
    EXPECT_EQ(ml->owner_handle, Handle(0xC));
    EXPECT_EQ(ml->content_type, 2);
    EXPECT_TRUE(ml->draw_multileader_order);
    EXPECT_FALSE(ml->draw_leader_order) << "only 1 is true";
    EXPECT_EQ(ml->leader_line_type, 1);
    EXPECT_EQ(ml->leader_line_weight, LineWeight::default_weight());
    EXPECT_FALSE(ml->leader_line_type_handle);
    EXPECT_EQ(ml->arrow_head_block, Handle(0x50));
    EXPECT_EQ(ml->text_style_handle, Handle(0x21));
    EXPECT_EQ(ml->text_left_attachment, 1);
    EXPECT_EQ(ml->text_right_attachment, 3);
    EXPECT_EQ(ml->text_angle_type, 1);
    EXPECT_EQ(ml->text_alignment, 0);
    EXPECT_EQ(ml->block_content_connection, 0);
    EXPECT_FALSE(ml->block_content);
    EXPECT_EQ(ml->text_top_attachment, 0) << "no attachments before AC1024";

    const TableStyle* t = b.doc.get_object(Handle(0x41))->get_if<TableStyle>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->handle, Handle(0x41));
    EXPECT_TRUE(t->header_suppressed);
    EXPECT_EQ(t->flags, 2);
    EXPECT_EQ(t->data_row.text_style_name, "Notes");
    EXPECT_EQ(t->header_row.text_style_name, "Standard") << "no handle";
    EXPECT_EQ(t->title_row.text_style_name, "Standard") << "an unknown handle";

    const VisualStyle* v = b.doc.get_object(Handle(0x42))->get_if<VisualStyle>();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->description, "Flat");
    EXPECT_EQ(v->reactors, (std::vector<Handle>{Handle(0xC)}));
    EXPECT_EQ(v->xdictionary_handle, Handle(0x43));
    EXPECT_EQ(v->stored_properties.size(), 24u);
    EXPECT_TRUE(v->internal_use);
}

// The same three records are built in both modes. Only the first fails to decode, and the mode
// decides whether it is kept as raw data or dropped and counted as failed.
TEST(DwgBuilderPasses, FailedAuxiliaryObjectsAreKeptInFailsafeReads) {
    auto section = [] {
        ObjectsSection s(DxfVersion::AC1018);
        // The decoder needs more than this one short and so runs out of data.
        s.object(500, {0x40, 0x41}, [](W& w) { w.main().write_bit_short(3); });  // stops after its version
        s.object(501, {0x42, 0x41}, [](W& w) { w.handles().write_handle(5, 0x77); });
        s.object(502, {0x43, 0x41}, [](W& w) { w.main().write_bit_short(1); });
        return s;
    };
    const auto classes = with_classes({{"ACDB_TEXTOBJECTCONTEXTDATA_CLASS", "AcDbTextObjectContextData"},
                                       {"ACDB_WIDGETOBJECTCONTEXTDATA_CLASS", "AcDbWidgetObjectContextData"},
                                       {"SOMETHING", "AcDbSomething"}});
    for (bool failsafe : {false, true}) {
        Built b = build(section(), classes, failsafe);
        // Both modes report exactly one diagnostic, so a failsafe read does not hide the failure;
        // the code and the failed count tell the two apart.
        ASSERT_EQ(b.outcome.diagnostics.size(), 1u);
        const ReadDiagnostic& d = b.outcome.diagnostics[0];
        if (failsafe) {
            EXPECT_EQ(d.code, "auxiliary-object-preserved");
            // Only the start is compared, as the rest is the parser's own wording.
            EXPECT_THAT(d.message, StartsWith("Preserved auxiliary object ACDB_TEXTOBJECTCONTEXTDATA_CLASS at handle "
                                              "0x40, type_code=500 as raw DWG data after decode failure: Parse error: "));
            EXPECT_EQ(b.outcome.failed, 0u);
            const UnsupportedObject* kept = b.doc.get_object(Handle(0x40))->get_if<UnsupportedObject>();
            ASSERT_NE(kept, nullptr);
            EXPECT_TRUE(kept->raw_record.has_value());
        } else {
            EXPECT_EQ(d.code, "record-decode-failed");
            EXPECT_THAT(d.message, StartsWith("Invalid record at handle 0x40, type_code=500: Parse error: "));
            EXPECT_EQ(b.outcome.failed, 1u);
            EXPECT_EQ(b.doc.get_object(Handle(0x40)), nullptr);
        }
        // A context class without a decoder keeps its first handle as its
        // scale; an unknown class is kept as an unknown object.
        EXPECT_EQ(b.doc.context_data_links.at(Handle(0x42)), Handle(0x77));
        EXPECT_EQ(b.doc.get_object(Handle(0x43))->get_if<UnsupportedObject>()->type_name, "SOMETHING");
    }
}

// Runs the builder on a section without records, so that the steps and labels seen are those of
// the phases themselves.
TEST(DwgBuilderPasses, ProgressAndTiming) {
    std::vector<std::uint16_t> progress;
    auto callback = std::make_shared<const std::function<void(std::uint16_t)>>(
        [&progress](std::uint16_t v) { progress.push_back(v); });
    ObjectsSection empty(DxfVersion::AC1018);
    CadDocument doc;
    doc.version = DxfVersion::AC1018;
    // The builder is used directly because the callback has to be set on it before the build
    // starts.
    DwgDocumentBuilder builder(empty.reader(), false);
    builder.set_progress_callback(callback);
    ::setenv("PERF", "", 1);
    ::testing::internal::CaptureStderr();
    // build is called on an rvalue: the builder is spent afterwards and must not be used again.
    const DwgBuildOutcome out = std::move(builder).build(doc);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::unsetenv("PERF");
    // Every phase reports even with nothing to do, and the values only rise.
    EXPECT_EQ(progress, (std::vector<std::uint16_t>{55, 75, 110, 875, 925}));
    EXPECT_EQ(out.records, 0u);
    EXPECT_EQ(out.failed, 0u);
    std::vector<std::string> labels;
    // The prefix is 17 characters long and the label runs from there to the next '='. For "pass1"
    // the '=' is 22 past the match, so 22 - 17 = 5 characters are taken. Stepping by one keeps
    // find from returning the same match again.
    for (std::size_t at = 0; (at = err.find("[perf] dwg-build ", at)) != std::string::npos; ++at)
        labels.push_back(err.substr(at + 17, err.find('=', at) - at - 17));
    // The match is exact in number and order, so a phase that is added, renamed or moved has to be
    // changed here too.
    EXPECT_THAT(labels, ElementsAre("catalog", "pass1", "pass2", "post", "ownership", "annotative", "eed",
                                    "acis-order", "repair", "tail"));
    EXPECT_THAT(err, ::testing::HasSubstr("records=0 threads=1"));
}

}  // namespace
}  // namespace plotwerk::io::dwg
