/*
 * Checks how a drawing's handles are put right around reading, in two ways. The first test sends
 * DXF text through the whole reader and compares the outcome with the handles of a freshly built
 * document. The others build a CadDocument in memory, plant handles that match nothing they added,
 * and call one repair function directly. These expectations pin down which references change and
 * which must stay as they were.
 */
#include <gtest/gtest.h>

#include "plotwerk/io/dxf/reader/read_repairs.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::testing;

// Upper-case digits without a prefix, the form the group 5 values take here: Handle(0x900) gives
// "900".
std::string hex(Handle h) { return fmt::format("{:X}", h.value); }

TEST(ReadRepairs, CollidingDefaultsGetFreshHandles) {
    const CadDocument fresh;
    const Handle continuous = fresh.line_types.get("Continuous")->handle;
    const Handle layer0 = fresh.layers.get("0")->handle;
    // An entity takes the default Continuous line type's handle, another
    // the default layer's.
    auto o = read_pairs(section("ENTITIES", {{0, "LINE"}, {5, hex(continuous)}, {0, "LINE"}, {5, hex(layer0)},
                                             {0, "LINE"}, {5, "900"}}));
    ASSERT_TRUE(o.has_value()) << o.error().to_string();
    const CadDocument& doc = o->document;
    const Handle lt = doc.line_types.get("Continuous")->handle;
    const Handle layer = doc.layers.get("0")->handle;
    // 0x900 is the highest handle in the input, so a replacement above it cannot clash with any
    // entity read.
    EXPECT_GT(layer.value, 0x900u);
    EXPECT_EQ(lt.value, layer.value + 1);  // layers before line types
    // The header holds its own copies of both handles, which must follow the move or they would
    // now name the LINE entities.
    EXPECT_EQ(doc.header.continuous_line_type, lt);
    EXPECT_EQ(doc.header.current_layer_handle, layer);
    // The entity keeps the contested handle; the default table entry is the one that moves.
    EXPECT_NE(doc.get_entity(continuous), nullptr);

    // A file that brings layer "0" with the default handle: no collision.
    auto same = read_pairs(section("TABLES", {{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {5, hex(layer0)}, {2, "0"},
                                              {0, "ENDTAB"}}));
    ASSERT_TRUE(same.has_value()) << same.error().to_string();
    EXPECT_EQ(same->document.layers.get("0")->handle, layer0);
}

TEST(ReadRepairs, DanglingTextStylesOfDimensionStyles) {
    CadDocument doc;
    const Handle standard = doc.text_styles.get("Standard")->handle;
    DimStyle arch = DimStyle::make("Arch");
    arch.dimtxsty_handle = Handle(0x999);
    doc.dim_styles.add_or_replace(arch);
    doc.dim_styles.get_mut("Standard")->dimtxsty_handle = Handle(0x998);
    repoint_dangling_text_styles(doc);
    // Only Standard is repointed: Arch keeps its unmatched 0x999.
    EXPECT_EQ(doc.dim_styles.get("Standard")->dimtxsty_handle, standard);
    EXPECT_EQ(doc.dim_styles.get("Arch")->dimtxsty_handle, Handle(0x999));
}

TEST(ReadRepairs, DanglingLayoutsTakeFreeBlockRecords) {
    CadDocument doc;
    // With the objects emptied, the four layouts added below are the only ones the repair can
    // find.
    doc.objects.clear();
    auto add_record = [&](std::string name, std::uint64_t h) {
        BlockRecord b = BlockRecord::make(std::move(name));
        b.handle = Handle(h);
        doc.block_records.add_or_replace(std::move(b));
    };
    doc.block_records.get_mut("*Paper_Space")->handle = Handle(0x50);
    add_record("*Paper_Space1", 0x51);
    add_record("*Paper_Space-1", 0x52);
    auto add_layout = [&](std::string name, std::uint64_t h, std::int16_t tab, std::uint64_t record) {
        Layout l = Layout::make(std::move(name));
        l.handle = Handle(h);
        l.tab_order = tab;
        l.block_record_handle = Handle(record);
        doc.objects.insert_or_assign(Handle(h), std::move(l));
    };
    add_layout("Second", 0x60, 2, 0x999);
    add_layout("First", 0x61, 1, 0x998);
    add_layout("Model", 0x62, 0, doc.header.model_space_block_record.value);
    add_layout("MODEL", 0x63, 0, 0x997);  // the model record is taken already
    rewire_dangling_layout_block_records(doc);
    auto record_of = [&](std::uint64_t h) { return doc.get_object(Handle(h))->get_if<Layout>()->block_record_handle; };
    // Tab order decides, not handle or insertion order: First (tab 1, 0x61) gets 0x50, then Second
    // (tab 2, 0x60) gets 0x51.
    EXPECT_EQ(record_of(0x61), Handle(0x50));
    EXPECT_EQ(record_of(0x60), Handle(0x51));
    // MODEL is not given a paper space record either, though no layout here has claimed 0x52.
    EXPECT_EQ(record_of(0x63), Handle(0x997));
    // The link is set from both sides, so each record also names its new layout.
    EXPECT_EQ(doc.block_records.get("*Paper_Space")->layout_handle, Handle(0x61));
    EXPECT_EQ(doc.block_records.get("*Paper_Space1")->layout_handle, Handle(0x60));
}

}  // namespace
