// Extended entities written to DWG: registered-class entities as proxies
// holding their properties, or under their class with their payload; the
// dynamic-block grip and parameter entities with their common data; and
// the kinds that produce no record.

#include <gtest/gtest.h>

#include <string>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dispatch.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace sp = objects::semantic_property;
namespace ent = object_reader::entities;
using V = ExtendedEntityData::Variant;
using testing::read_drawing;

ExtendedEntity class_entity(bool with_properties) {
    ExtendedEntity x;
    x.data.variant = V::RegisteredClass;
    x.data.dxf_name = "WALL";
    x.data.class_name = "PtDbWall";
    if (with_properties) {
        x.data.properties = {{"PtDbWall", std::string("north"), 1}, {"PtDbWall", 2.5, 40},
                             {"PtDbWall", std::int16_t{3}, 70}};
    }
    const std::vector<std::uint8_t> bytes{0xA5, 0x5A, 0xC0};
    x.data.proxy_payload = sp::ProxyPayload::from_data(bytes, 19, true);
    x.common.layer = InternedName("Walls");
    return x;
}

class ExtendedEntityEncoder : public ::testing::TestWithParam<DxfVersion> {};

// With properties the record is a proxy entity (498, even with the class
// listed) whose payload is the envelope the proxy decoder recognises;
// without them it goes under its class's number with its payload bits.
TEST_P(ExtendedEntityEncoder, ClassEntitiesReadBack) {
    const DxfVersion v = GetParam();
    for (bool with_properties : {true, false}) {
        SCOPED_TRACE(with_properties);
        testing::WriterFixture f = testing::writer_fixture(v);
        f.doc.classes.add_or_update(testing::entity_class("WALL", "PtDbWall"));
        const ExtendedEntity x = class_entity(with_properties);
        const Handle h = f.doc.add_entity(x).value();
        testing::WrittenRecord w = testing::written_record(f.doc, h);
        DwgMergedReader& r = w.record.reader;
        const EntityCommonData common = read_common_entity_data(w.reader, r, w.record.type_code);
        if (!with_properties) {
            EXPECT_EQ(w.record.type_code, static_cast<std::uint16_t>(f.doc.classes.get_by_name("WALL")->class_number));
            const ent::ProxyPayloadData rest = ent::read_proxy_payload(r, h.value);
            ASSERT_GE(rest.main.bit_count, 19u);
            EXPECT_EQ(sp::ProxyPayload::from_data(rest.main.data(), 19, true), x.data.proxy_payload);
            continue;
        }
        ASSERT_EQ(w.record.type_code, 498);
        const auto body = ent::decode_entity_body(w.reader, r, w.record.type_code, common, {});
        ASSERT_TRUE(body);
        const auto* result = std::get_if<ent::ProxyEntityResult>(&*body);
        ASSERT_TRUE(result);
        const auto* registered = std::get_if<ent::RegisteredClassData>(result);
        ASSERT_TRUE(registered);
        EXPECT_EQ(registered->envelope.dxf_name, "WALL");
        EXPECT_EQ(registered->envelope.class_name, "PtDbWall");
        EXPECT_EQ(registered->envelope.properties, x.data.properties);
        EXPECT_EQ(registered->envelope.payload, x.data.proxy_payload);
        EXPECT_TRUE(r.check_error());
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, ExtendedEntityEncoder, testing::kWrittenVersions, testing::version_name);

// Grip and parameter entities carry their common data only and read back
// as their kind; the kinds whose record the model cannot make (legacy
// markers, dynamic-block kinds that are not entities, an angular
// constraint parameter without its groups) are left out.
TEST(ExtendedEntityEncoder, WhichKindsProduceARecord) {
    struct Case {
        V variant;
        std::uint8_t sub_kind;
        const char* dxf_name;
        const char* class_name;
        bool written;
    } cases[] = {
        {V::DynamicBlockEntity, 14, "XYGRIPENTITY", "AcDbBlockXYGripEntity", true},
        {V::DynamicBlockEntity, 0, "ALIGNMENTPARAMETERENTITY", "AcDbBlockAlignmentParameterEntity", true},
        {V::DynamicBlockEntity, 8, "BLOCKANGULARCONSTRAINTPARAMETERENTITY", "AcDbBlockAngularConstraintParameterEntity",
         false},
        {V::DynamicBlockEntity, 15, "DYNAMICBLOCKENTITY", "AcDbBlockGripEntity", false},
        {V::RepeatControl, 1, "ENDREP", "AcDbBlockGripEntity", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dxf_name);
        testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1018);
        f.doc.classes.add_or_update(testing::entity_class(c.dxf_name, c.class_name));
        ExtendedEntity x;
        x.data.variant = c.variant;
        x.data.sub_kind = c.sub_kind;
        x.common.layer = InternedName("Walls");
        const Handle h = f.doc.add_entity(x).value();
        EXPECT_EQ(testing::record_of(testing::objects_section(f.doc), h).empty(), !c.written);
        if (!c.written) continue;
        const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
        const EntityType* e = back.get_entity(h);
        const ExtendedEntity* kept = e ? e->get_if<ExtendedEntity>() : nullptr;
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->data.variant, c.variant);
        EXPECT_EQ(kept->data.sub_kind, c.sub_kind);
        EXPECT_EQ(kept->class_name(), c.dxf_name);
        EXPECT_EQ(std::string(e->common().layer), "Walls");
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
