// The document builder over objects sections written with the bit writers:
// a small drawing of tables, blocks with entities, dictionaries, layouts
// and viewports builds the expected document, with its repaired block
// names and the diagnostics of the records that fail.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "plotwerk/io/dwg/dwg_document_builder/dwg_document_builder.hpp"
#include "plotwerk/io/dwg/tests/document_builder_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace testing;
using ::testing::StartsWith;

// A small AC1018 drawing (handles in hexadecimal):
//   controls 1 to A; layers 10 "0", 11 "Walls", 12 "WALLS"; line types 13
//   ByLayer, 14 Continuous, 15 Dashed; style 16; app id 17 ACAD; viewports
//   18 and 19 both "*ACTIVE"; blocks 1F *Model_Space, 20 *Paper_Space,
//   30 "*U", 31 and 32 "DOOR", with BLOCK and ENDBLK entities 70 to 7B;
//   entities 40 LINE and 41 LINE in model space, 42 LINE in *U; root
//   dictionary C with ACAD_LAYOUT D and ACAD_GROUP E, layouts 50 and 51,
//   group 52.
ObjectsSection small_drawing() {
    ObjectsSection s(DxfVersion::AC1018);
    s.object(48, {0x1}, control({0x1F, 0x20, 0x30, 0x31, 0x32}, 0x1F, 0x20));
    s.object(50, {0x2}, control({0x10, 0x11, 0x12}));
    s.object(52, {0x3}, control({0x16}));
    s.object(56, {0x5}, control({0x13, 0x14, 0x15}));
    s.object(64, {0x8}, control({0x18, 0x19}));
    s.object(66, {0x9}, control({0x17}));
    s.object(51, {0x10, 0x2}, layer("0", 0x14));
    s.object(51, {0x11, 0x2}, layer("Walls", 0x15));
    s.object(51, {0x12, 0x2}, layer("WALLS", 0));
    s.object(57, {0x13, 0x5}, line_type("ByLayer", 0));
    s.object(57, {0x14, 0x5}, line_type("Continuous", 0));
    s.object(57, {0x15, 0x5}, line_type("Dashed", 2));
    s.object(53, {0x16, 0x3}, text_style("Standard"));
    s.object(67, {0x17, 0x9}, app_id("ACAD"));
    s.object(65, {0x18, 0x8}, vport("*ACTIVE"));
    s.object(65, {0x19, 0x8}, vport("*ACTIVE"));
    s.object(49, {0x1F, 0x1}, block_header("*Model_Space", 0x70, 0x71, {0x40, 0x41}, 0x50));
    s.object(49, {0x20, 0x1}, block_header("*Paper_Space", 0x72, 0x73, {}, 0x51));
    s.object(49, {0x30, 0x1}, block_header("*U", 0x74, 0x75, {0x42}, 0, true));
    s.object(49, {0x31, 0x1}, block_header("DOOR", 0x76, 0x77, {}));
    s.object(49, {0x32, 0x1}, block_header("DOOR", 0x78, 0x79, {}));
    const std::pair<std::uint64_t, std::uint64_t> blocks[] = {{0x1F, 0x70}, {0x20, 0x72}, {0x30, 0x74},
                                                              {0x31, 0x76}, {0x32, 0x78}};
    for (const auto& [record, block] : blocks) {
        s.entity(4, {block, record, 0x10}, block_name(record == 0x30 ? "*U" : "X"));
        s.entity(5, {block + 1, record, 0x10});
    }
    s.entity(19, {0x40, 0x1F, 0x11}, line_body(0));
    s.entity(19, {0x41, 0x1F, 0x10}, line_body(5));
    s.entity(19, {0x42, 0x30, 0x10}, line_body(9));
    s.object(42, {0xC, 0}, dictionary({{"ACAD_LAYOUT", 0xD}, {"ACAD_GROUP", 0xE}}));
    s.object(42, {0xD, 0xC}, dictionary({{"Model", 0x50}, {"Layout1", 0x51}}));
    s.object(42, {0xE, 0xC}, dictionary({{"G1", 0x52}}));
    s.object(82, {0x50, 0xD}, layout("Model", 0x1F));
    s.object(82, {0x51, 0xD}, layout("Layout1", 0x20));
    s.object(72, {0x52, 0xE}, group({0x40}));
    return s;
}

void prepare_header(CadDocument& doc) { doc.header.named_objects_dictionary = Handle(0xC); }

TEST(DwgDocumentBuilder, SmallDrawing) {
    Built b = build(small_drawing(), prepare_header);
    const CadDocument& doc = b.doc;
    EXPECT_EQ(b.outcome.failed, 0u);
    EXPECT_TRUE(b.outcome.diagnostics.empty());

    EXPECT_EQ(names_of(doc.layers), (std::vector<std::string>{"0", "Walls", "WALLS"}));
    EXPECT_EQ(doc.layers.keys()[2], std::string("WALLS\0" "12", 8));
    EXPECT_EQ(doc.layers.get("Walls")->line_type, "Dashed");
    EXPECT_EQ(doc.layers.get("0")->line_type, "Continuous");
    EXPECT_EQ(doc.layers.get_by_key(std::string("WALLS\0" "12", 8))->line_type, "Continuous");
    EXPECT_EQ(doc.line_types.get("Dashed")->elements.size(), 2u);
    EXPECT_EQ(doc.vports.size(), 2u);
    EXPECT_EQ(doc.text_styles.get("Standard")->handle, Handle(0x16));
    EXPECT_EQ(doc.app_ids.get("ACAD")->handle, Handle(0x17));
    EXPECT_EQ(doc.header.layers_control, Handle(2));

    // The bare "*U" is numbered by its place in the block control; the
    // repeated DOOR becomes DOOR0.
    EXPECT_EQ(names_of(doc.block_records),
              (std::vector<std::string>{"*Model_Space", "*Paper_Space", "*U2", "DOOR", "DOOR0"}));
    const BlockRecord* model = doc.block_records.get("*Model_Space");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->handle, Handle(0x1F));
    EXPECT_EQ(model->entity_handles, (std::vector<Handle>{Handle(0x40), Handle(0x41)}));
    EXPECT_EQ(doc.block_records.get("*U2")->entity_handles, (std::vector<Handle>{Handle(0x42)}));
    EXPECT_EQ(doc.header.model_space_block_record, Handle(0x1F));

    // Entities with their common part; BLOCK entities follow their records.
    const EntityType* line = doc.get_entity(Handle(0x40));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->layer(), "Walls");
    EXPECT_EQ(line->common().owner_handle, Handle(0x1F));
    EXPECT_EQ(line->get_if<Line>()->end, (Vector3{1, 1, 0}));
    EXPECT_NE(line->common().raw_record, nullptr);
    const EntityType* u = doc.get_entity(Handle(0x74));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->get_if<Block>()->name, "*U2");

    // Objects, group names and layouts.
    ASSERT_NE(doc.get_object(Handle(0x52)), nullptr);
    EXPECT_EQ(doc.get_object(Handle(0x52))->get_if<Group>()->name, "G1");
    EXPECT_EQ(doc.get_object(Handle(0x50))->get_if<Layout>()->block_record_handle, Handle(0x1F));
    EXPECT_EQ(doc.header.named_objects_dictionary, Handle(0xC));
    EXPECT_GT(doc.header.handle_seed.value, 0x79u);
    // 15 table records, 13 entities and 6 objects.
    EXPECT_EQ(b.outcome.records, 34u);
}

TEST(DwgDocumentBuilder, FailedRecordsAreReportedAndTheRestBuilds) {
    ObjectsSection s = small_drawing();
    s.dangling(0x99, 1u << 30);
    s.object(51, {0x26, 0x2}, [](W& w) { head(w, "Broken"); });  // ends after its name
    s.object(42, {0x61, 0xC}, dictionary({}));                   // filed under another handle
    s.add(0x60, testing::object_record(s.version(), 42, {0x61, 0xC}, dictionary({})));
    s.entity(19, {0x43, 0x1F, 0x10});  // no body
    Built b = build(s, prepare_header);

    const auto& d = b.outcome.diagnostics;
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].code, "record-catalog-failed");
    EXPECT_EQ(d[0].message, "Could not read record type at handle 0x99");
    EXPECT_EQ(d[0].offset, 1u << 30);
    EXPECT_EQ(d[0].handle, 0x99u);
    EXPECT_EQ(d[0].section, "AcDb:AcDbObjects");
    EXPECT_EQ(d[0].offset_unit, "object-section-byte");
    EXPECT_EQ(d[1].code, "record-decode-failed");
    EXPECT_THAT(d[1].message, StartsWith("Skipped corrupt table record at handle 0x26, type_code=51: Parse error: "));
    EXPECT_EQ(d[1].record_type, "51");
    EXPECT_EQ(d[2].code, "record-decode-failed");
    EXPECT_THAT(d[2].message, StartsWith("Invalid record at handle 0x43, type_code=19: Parse error: Truncated DWG stream"));
    EXPECT_EQ(d[3].message, "Invalid record at handle 0x60, type_code=42: Parse error: DWG object handle disagrees "
                            "with handle map");
    EXPECT_EQ(b.outcome.failed, 4u);
    // Every message is also a notification of kind 3, and the summary follows.
    std::vector<std::string> errors;
    for (const Notification& n : b.outcome.notifications.notifications())
        if (n.kind == kNotificationError) errors.push_back(n.message);
    EXPECT_EQ(errors.size(), 4u);
    EXPECT_EQ(b.outcome.notifications.notifications().back().message,
              "DWG build summary: 41 of 45 handles processed, 4 records skipped (1 table, 2 entity/object)");

    // The rest of the drawing is there.
    EXPECT_EQ(b.doc.layers.size(), 3u);
    EXPECT_NE(b.doc.get_entity(Handle(0x41)), nullptr);
    EXPECT_EQ(b.doc.get_entity(Handle(0x43)), nullptr);
    EXPECT_EQ(b.doc.get_object(Handle(0x60)), nullptr);
    EXPECT_NE(b.doc.get_object(Handle(0x61)), nullptr);
}

}  // namespace
}  // namespace plotwerk::io::dwg
