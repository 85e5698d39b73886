// Objects written without a field encoder of their own: proxy and
// registered-class objects from what their record held, and dynamic-block
// objects copied as read while unchanged and of the target version.

#include <gtest/gtest.h>

#include <string>

#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using testing::add_test_object;
using testing::read_drawing;

class ProxyObjectEncoder : public ::testing::TestWithParam<DxfVersion> {};

bool bit_at(const std::vector<std::uint8_t>& bytes, std::size_t i) {
    return (bytes[i / 8] >> (7 - i % 8) & 1) != 0;
}

TEST_P(ProxyObjectEncoder, FieldsPayloadAndReferencesReadBack) {
    const DxfVersion v = GetParam();
    testing::WriterFixture f = testing::writer_fixture(v);
    ProxyObject p;
    p.data.class_name = "ACME_THING";
    // 13 data bits and 9 string bits, each part in whole bytes.
    p.data.pairs = {{90, "499"}, {91, "777"}, {95, "1245207"}, {70, "1"}, {93, "13"}, {96, "9"}};
    p.data.payload = {0xA5, 0x68, 0xC3, 0x80};
    p.references = {{f.walls, ReferenceKind::SoftPointer}, {f.block, ReferenceKind::HardPointer}};
    const Handle h = add_test_object(f.doc, "PROXY", ObjectType(p));
    const CadDocument first = read_drawing(dwg_writer::write_to_vec(f.doc).value());
    const CadDocument second = read_drawing(dwg_writer::write_to_vec(first).value());
    const ObjectType* o = first.objects.find(h);
    ASSERT_TRUE(o);
    const ProxyObject* back = o->get_if<ProxyObject>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->data.class_name, v >= DxfVersion::AC1018 ? "ACME_THING" : "");
    const auto pair = [&](std::int32_t code) {
        for (const auto& [c, text] : back->data.pairs)
            if (c == code) return text;
        return std::string("absent");
    };
    EXPECT_EQ(pair(91), "777");
    EXPECT_EQ(pair(95), "1245207");
    EXPECT_EQ(pair(70), v >= DxfVersion::AC1015 ? "1" : "0");
    ASSERT_GE(back->data.payload.size() * 8, 13u);
    for (std::size_t i = 0; i < 13; ++i)
        EXPECT_EQ(bit_at(back->data.payload, i), bit_at(p.data.payload, i)) << i;
    EXPECT_EQ(back->references, p.references);
    ASSERT_TRUE(second.objects.find(h));
    EXPECT_EQ(*second.objects.find(h), *o);
}

// A registered-class object goes under its class's number with its payload
// and references; without its class in the drawing (and none the writer
// could add) it is left out and named.
TEST_P(ProxyObjectEncoder, RegisteredClassObjectsNeedTheirClass) {
    const DxfVersion v = GetParam();
    for (const bool with_class : {true, false}) {
        SCOPED_TRACE(with_class ? "with its class" : "without its class");
        testing::WriterFixture f = testing::writer_fixture(v);
        RegisteredClassObject r;
        r.data.class_name = with_class ? "NPOCOLLECTION" : "ACME_REGISTERED";
        if (with_class)
            f.doc.classes.add_or_update(
                DxfClass::make(r.data.class_name, "AcDbImpNonPersistentObjectsCollection"));
        r.data.payload = {0x12, 0x34, 0x80};
        r.references = {{f.walls, ReferenceKind::SoftOwner}};
        const Handle h = add_test_object(f.doc, "REGISTERED", ObjectType(r));
        const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
        const ObjectType* o = back.objects.find(h);
        ASSERT_EQ(o != nullptr, with_class);
        std::size_t named = 0;
        for (const auto& k : dwg_writer::left_out_kinds(f.doc))
            if (!k.entity && k.reason == "its class is not in the drawing") named += k.count;
        EXPECT_EQ(named, with_class ? 0u : 1u);
        if (!with_class) continue;
        const RegisteredClassObject* b = o->get_if<RegisteredClassObject>();
        ASSERT_TRUE(b);
        EXPECT_EQ(b->data.class_name, "NPOCOLLECTION");
        ASSERT_GE(b->data.payload.size(), 3u);
        EXPECT_EQ(std::vector<std::uint8_t>(b->data.payload.begin(), b->data.payload.begin() + 3),
                  r.data.payload);
        EXPECT_EQ(b->references, r.references);
    }
}

// A registered-class object read from DXF holds its groups as typed
// values: it goes as a proxy object whose payload carries its names and
// values, with or without its class in the drawing, and reads back as the
// same registered-class object; the next write gives the same record.
TEST_P(ProxyObjectEncoder, RegisteredClassObjectsWithValuesGoAsProxies) {
    namespace t = dxf::reader::testing;
    const DxfVersion v = GetParam();
    auto read = t::read_pairs(t::section(
        "OBJECTS", {{0, "npoCollection"}, {5, "2A0"}, {330, "C"}, {90, "7"}, {100, "AcDbNpo"}, {1, "text"}, {40, "2.5"}}));
    ASSERT_TRUE(read) << read.error().to_string();
    const ObjectType* source = read->document.objects.find(Handle(0x2A0));
    ASSERT_TRUE(source && source->get_if<RegisteredClassObject>());
    const RegisteredClassObject& r = *source->get_if<RegisteredClassObject>();
    ASSERT_EQ(r.properties.size(), 3u);
    for (const bool with_class : {false, true}) {
        SCOPED_TRACE(with_class ? "with its class" : "without its class");
        testing::WriterFixture f = testing::writer_fixture(v);
        if (with_class) f.doc.classes.add_or_update(DxfClass::make("NPOCOLLECTION", "AcDbImpNonPersistentObjectsCollection"));
        const Handle h = add_test_object(f.doc, "REGISTERED", *source);
        for (const auto& k : dwg_writer::left_out_kinds(f.doc)) EXPECT_NE(k.kind, "npoCollection") << k.reason;
        testing::WrittenRecord w = testing::written_record(f.doc, h);
        EXPECT_EQ(w.record.type_code, 499);

        const CadDocument back = read_drawing(dwg_writer::write_to_vec(f.doc).value());
        const ObjectType* o = back.objects.find(h);
        const RegisteredClassObject* b = o ? o->get_if<RegisteredClassObject>() : nullptr;
        ASSERT_TRUE(b) << "not read back as a registered-class object";
        EXPECT_EQ(b->data.class_name, "npoCollection");
        EXPECT_EQ(b->registered_class_name, r.registered_class_name);
        EXPECT_EQ(b->properties, r.properties);
        EXPECT_EQ(b->owner_handle, f.doc.objects.find(h)->owner_handle());
        EXPECT_EQ(testing::record_of(testing::objects_section(back), h),
                  testing::record_of(testing::objects_section(f.doc), h));
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, ProxyObjectEncoder, testing::kWrittenVersions, testing::version_name);

// The record a dynamic-block object was read with: taken here from a group
// written under the same handle, so the copy reads back as that group.
struct KeptDrawing {
    CadDocument doc;
    Handle kept;
};

// `object` is of the class `dxf_name` (`class_name` in its "AcDb" form).
KeptDrawing drawing_with_kept_object(DxfVersion v, ObjectType object, const char* dxf_name, const char* class_name) {
    testing::WriterFixture f = testing::writer_fixture(v);
    const Handle h = add_test_object(f.doc, "KEPT", object);
    const ObjectType d = *f.doc.objects.find(h);

    CadDocument with_group = f.doc;
    Group g;
    g.description = "as read";
    g.handle = h;
    g.owner_handle = d.owner_handle();
    with_group.objects.insert_or_assign(h, ObjectType(g));
    const std::vector<std::byte> framed = testing::record_of(testing::objects_section(with_group), h);
    EXPECT_GT(framed.size(), 4u);
    // Between the size word and the CRC (no handle-stream size before R2010).
    const auto bytes = std::make_shared<const std::vector<std::byte>>(framed.begin() + 2, framed.end() - 2);

    f.doc.classes.add_or_update(DxfClass::make(dxf_name, class_name));
    f.doc.source_version = static_cast<std::uint8_t>(v);
    f.doc.loaded_objects.insert_or_assign(h, d);
    f.doc.raw_records[h.value] = StoredRawRecord{72, bytes, 0, static_cast<std::uint8_t>(v)};
    return {std::move(f.doc), h};
}

KeptDrawing drawing_with_kept_object(DxfVersion v) {
    DynamicBlockObject d;
    d.data.class_name = "ACDB_BLOCKREPRESENTATION_DATA";
    d.data.pairs = {{70, "7"}};
    return drawing_with_kept_object(v, d, "ACDB_BLOCKREPRESENTATION_DATA", "AcDbBlockRepresentationData");
}

// Copied as read while unchanged and of the target version; encoded from
// its value otherwise, and left out without its class.
TEST(KeptObjects, DynamicBlockObjectsAreCopiedWhileUnchanged) {
    enum class Written { AsRead, Encoded, No };
    struct Case {
        const char* name;
        void (*change)(KeptDrawing&);
        Written written;
        const char* value;
    } cases[] = {
        {"unchanged", [](KeptDrawing&) {}, Written::AsRead, ""},
        {"changed since reading",
         [](KeptDrawing& k) {
             k.doc.objects.find_mut(k.kept)->get_if_mut<DynamicBlockObject>()->data.pairs = {{70, "9"}};
         },
         Written::Encoded, "9"},
        {"written at another version", [](KeptDrawing& k) { k.doc.version = DxfVersion::AC1021; }, Written::Encoded,
         "7"},
        {"of a class the drawing lacks",
         [](KeptDrawing& k) {
             for (ObjectType* o : {k.doc.objects.find_mut(k.kept), &k.doc.loaded_objects.at(k.kept)})
                 o->get_if_mut<DynamicBlockObject>()->data.class_name = "ACME_BLOCK_DATA";
         },
         Written::No, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeptDrawing k = drawing_with_kept_object(DxfVersion::AC1018);
        c.change(k);
        const CadDocument back = read_drawing(dwg_writer::write_to_vec(k.doc).value());
        const ObjectType* o = back.objects.find(k.kept);
        ASSERT_EQ(o != nullptr, c.written != Written::No);
        if (c.written == Written::AsRead) {
            ASSERT_TRUE(o->get_if<Group>());
            EXPECT_EQ(o->get_if<Group>()->description, "as read");
        } else if (c.written == Written::Encoded) {
            const DynamicBlockObject* d = o->get_if<DynamicBlockObject>();
            ASSERT_TRUE(d);
            EXPECT_EQ(d->data.pairs, (PreservedPairs{{70, c.value}}));
        }
    }
}

TEST(KeptObjects, AssociativeObjectsAreCopiedWhileUnchanged) {
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        AssociativeObject a;
        a.name = "ACDBASSOCNETWORK";
        a.class_name = "AcDbAssocNetwork";
        a.data = plotwerk::objects::AssocNetwork{};
        KeptDrawing k = drawing_with_kept_object(DxfVersion::AC1018, a, "ACDBASSOCNETWORK", "AcDbAssocNetwork");
        if (changed) k.doc.objects.find_mut(k.kept)->get_if_mut<AssociativeObject>()->groups = {{90, "1"}};
        const CadDocument back = read_drawing(dwg_writer::write_to_vec(k.doc).value());
        const ObjectType* o = back.objects.find(k.kept);
        ASSERT_TRUE(o);
        // A changed object is encoded from the model instead.
        if (changed) {
            ASSERT_TRUE(o->get_if<AssociativeObject>());
            EXPECT_EQ(o->get_if<AssociativeObject>()->data, a.data);
        } else {
            EXPECT_EQ(o->get_if<Group>()->description, "as read");
        }
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
