// Dynamic-block, solid-history and visibility-parameter records in a built
// drawing: kept with their decoded values and with their records, which
// the writer copies back while the objects are unchanged.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/tests/document_builder_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace testing;

// Type codes 500, 501 and 502 are class numbers: they pick the first, second and third entry of
// the list given to with_classes, so reordering that list would decode these bodies as the wrong
// class. Code 133 is a fixed type and needs no entry.
TEST(DwgDynamicBlocks, KeptWithTheirValuesAndRecords) {
    ObjectsSection s(DxfVersion::AC1018);
    s.object(500, {0x40, 0xC, {}, {}, std::nullopt}, [](W& w) {
        w.main().write_bit_short(3);
        w.handles().write_handle(4, 0x50);
    });
    s.object(501, {0x41, 0xC, {}, {}, std::nullopt}, [](W& w) {
        // Main data and handles go to separate writers, so only the order within each matters to
        // the reader. The values come back as SolidHistory{0x51, 1, 2, 3, true, false}, with the
        // handle first although it is written between the longs.
        w.main().write_bit_long(1), w.main().write_bit_long(2);
        w.handles().write_handle(4, 0x51);
        w.main().write_bit_long(3), w.main().write_bit(true), w.main().write_bit(false);
    });
    s.object(502, {0x42, 0xC, {}, {}, std::nullopt}, [](W& w) {
        DwgBitWriter& m = w.main();
        for (int i = 0; i < 3; ++i) m.write_bit_long(0);
        m.write_bit_short(0), m.write_bit_long(0);
        // This text is not the one checked as the parameter's name; that is "Visibility State",
        // written further down.
        m.write_variable_text("Visibility1");
        for (int i = 0; i < 3; ++i) m.write_bit_long(0);
        // The point becomes one_point.position, expected as (1, 2, 0).
        m.write_bit(false), m.write_bit(false), m.write_3bit_double({1, 2, 0});
        m.write_bit_long(0), m.write_bit_long(0), m.write_bit_long(0);
        m.write_bit(true), m.write_variable_text("Visibility State"), m.write_variable_text(""), m.write_bit(false);
        // A count precedes its handles: 1 here, then the single handle 0x52, which fills entities.
        // A count that differs from the handles written would shift the reads that follow.
        m.write_bit_long(1), w.handles().write_handle(4, 0x52);
        // One state: its name "Open", then a count of 1 for the handle 0x52 that ends up in
        // first_handles.
        m.write_bit_long(1), m.write_variable_text("Open"), m.write_bit_long(1);
        w.handles().write_handle(4, 0x52);
        m.write_bit_long(0);
    });
    // The fixed-code form of a block representation.
    s.object(133, {0x44, 0xC, {}, {}, std::nullopt}, [](W& w) {
        w.main().write_bit_short(3);
        // Written with handle code 5, where the class form above uses 4; both are expected to
        // resolve to the plain handle value.
        w.handles().write_handle(5, 0x53);
    });
    // A history record cut short: reported, the rest builds.
    s.object(501, {0x43, 0xC, {}, {}, std::nullopt}, [](W& w) { w.main().write_bit_long(1); });
    Built b = build(s, with_classes({{"ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION", "AcDbDynamicBlockPurgePreventer"},
                                         {"ACSH_HISTORY_CLASS", "AcDbShHistory"},
                                         {"BLOCKVISIBILITYPARAMETER", "AcDbBlockVisibilityParameter"}}));
    // The one failure is 0x43, whose body ends after the first of its three longs.
    EXPECT_EQ(b.outcome.failed, 1u);

    const DynamicBlockObject* preventer = b.doc.get_object(Handle(0x40))->get_if<DynamicBlockObject>();
    ASSERT_NE(preventer, nullptr);
    EXPECT_EQ(preventer->data.class_name, "ACDB_DYNAMICBLOCKPURGEPREVENTER_VERSION");
    EXPECT_EQ(preventer->owner_handle, Handle(0xC));
    EXPECT_EQ(preventer->value.get(),
              (DynamicBlockData{DynamicBlockKind::Representation, BlockRepresentationData{3, Handle(0x50)}}));

    // The fixed-code form decodes to the same value, and keeps its groups.
    const DynamicBlockObject* representation = b.doc.get_object(Handle(0x44))->get_if<DynamicBlockObject>();
    ASSERT_NE(representation, nullptr);
    EXPECT_EQ(representation->value.get(),
              (DynamicBlockData{DynamicBlockKind::Representation, BlockRepresentationData{3, Handle(0x53)}}));
    // Only the short 3 appears, as text under group 70; the handle 0x53 is found in the decoded
    // value alone.
    EXPECT_EQ(representation->data.pairs, (decltype(representation->data.pairs){{70, "3"}}));

    const DynamicBlockObject* history = b.doc.get_object(Handle(0x41))->get_if<DynamicBlockObject>();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->value.get(), (DynamicBlockData{DynamicBlockKind::SolidHistory,
                                                      SolidHistory{Handle(0x51), 1, 2, 3, true, false}}));

    const BlockVisibilityParameter* visibility =
        b.doc.get_object(Handle(0x42))->get_if<BlockVisibilityParameter>();
    ASSERT_NE(visibility, nullptr);
    EXPECT_EQ(visibility->name, "Visibility State");
    EXPECT_EQ(visibility->one_point.position, (Vector3{1, 2, 0}));
    EXPECT_EQ(visibility->entities, (std::vector<Handle>{Handle(0x52)}));
    // Stops the test here if the state is missing, since the next line indexes states[0].
    ASSERT_EQ(visibility->states.size(), 1u);
    EXPECT_EQ(visibility->states[0].first_handles, (std::vector<Handle>{Handle(0x52)}));

    // Each keeps its record for the writer, as read.
    for (std::uint64_t h : {0x40, 0x41, 0x42}) {
        EXPECT_TRUE(b.doc.raw_records.contains(h)) << h;
        EXPECT_TRUE(b.doc.loaded_objects.contains(Handle(h))) << h;
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
