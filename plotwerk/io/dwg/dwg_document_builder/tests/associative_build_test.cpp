// Associative objects in a built drawing: decoded into the model with the
// drawing's version, their record kept for writing back, the static
// sub-entity manager given its DXF groups, a damaged record reported.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/tests/document_builder_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace testing;
using K = plotwerk::objects::AssociativeKind;

TEST(DwgAssociativeObjects, BuiltWithTheirRecord) {
    ObjectsSection s(DxfVersion::AC1018);
    // A network: its action part (version 1, no references), then the
    // network part with one handle.
    s.object(500, {0x40, 0xC, {}, {0xC}, {}}, [](W& w) {
        DwgBitWriter& m = w.main();
        m.write_bit_short(1), m.write_bit_long(0);
        w.handles().write_handle(4, 0xC), w.handles().write_handle(3, 0);
        m.write_bit_long(0), m.write_bit_long(0), m.write_bit_long(0);
        m.write_bit_short(0), m.write_bit_long(3), m.write_bit_long(0), m.write_bit_long(1);
        w.handles().write_handle(3, 0x41);
    });
    s.object(501, {0x41, 0x40, {}, {}, {}}, [](W& w) {
        for (int v : {1, 2, 3, 4, 5, 2, 7, 8}) w.main().write_bit_long(v);
    });
    // A dimension association cut short: reported, the rest builds.
    s.object(502, {0x42, 0xC, {}, {}, {}}, [](W& w) { w.main().write_bit_long(1); });
    Built b = build(s, with_classes({{"ACDBASSOCNETWORK", "AcDbAssocNetwork"},
                                         {"ACDBPERSSUBENTMANAGER", "AcDbPersSubentManager"},
                                         {"DIMASSOC", "AcDbDimAssoc"}}));
    EXPECT_EQ(b.outcome.failed, 1u);

    const AssociativeObject* network = b.doc.get_object(Handle(0x40))->get_if<AssociativeObject>();
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->name, "ACDBASSOCNETWORK");
    EXPECT_EQ(network->class_name, "AcDbAssocNetwork");
    EXPECT_EQ(network->dxf_version, static_cast<std::uint8_t>(DxfVersion::AC1018));
    EXPECT_EQ(network->reactors, std::vector<Handle>{Handle(0xC)});
    const auto& n = std::get<static_cast<std::size_t>(K::Network)>(network->data);
    EXPECT_EQ(n.value_a, 3);
    EXPECT_EQ(n.handles, std::vector<Handle>{Handle(0x41)});
    EXPECT_TRUE(network->groups.empty()) << "left out of DXF output";
    EXPECT_TRUE(b.doc.raw_records.contains(0x40)) << "kept for writing back";

    const AssociativeObject* manager = b.doc.get_object(Handle(0x41))->get_if<AssociativeObject>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(std::get<static_cast<std::size_t>(K::PersSubentManager)>(manager->data).values,
              (std::vector<std::int32_t>{2, 7, 8}));
    PreservedPairs groups{{100, "AcDbPersSubentManager"}};
    for (const char* v : {"1", "2", "3", "4", "5", "2", "7", "8"}) groups.emplace_back(90, v);
    EXPECT_EQ(manager->groups, groups);
    EXPECT_TRUE(b.doc.raw_records.contains(0x41));

    const ObjectType* cut = b.doc.get_object(Handle(0x42));
    EXPECT_TRUE(!cut || !cut->get_if<AssociativeObject>()) << "a damaged record is not decoded";
}

}  // namespace
}  // namespace plotwerk::io::dwg
