// The proxy decoders: what is left of each stream kept bit for bit, the
// handle list within its budget, the format word by version, and the
// registered-class envelope that turns a proxy back into its class.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/point_clouds.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/proxy.hpp"
#include "plotwerk/io/dwg/tests/object_record_fixture.hpp"

namespace plotwerk::io::dwg::object_reader::entities {
namespace {

using testing::BodyRecord;

// Three small streams are written through the fixture, then one read must return whatever the main
// data and handle stream still hold. The main data comes back as raw bits with an exact count, and
// the handles come back as typed references in stream order.
TEST(ProxyPayloadDecoder, RemainingBitsAndHandles) {
    BodyRecord rec(DxfVersion::AC1018);
    DwgBitWriter& m = rec.m();
    // 13 bits: 1011 0011 1100 1
    for (int b : {1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1}) m.write_bit(b != 0);
    rec.h().write_handle(3, 0x20);
    rec.h().write_handle(4, 0x21);
    // Code 6 stores no value of its own, so the writer's 0 is a filler. The reader derives the
    // handle from the owner of the record, here 0x40 + 1 = 0x41.
    rec.h().write_handle(6, 0);  // own handle + 1
    auto r = rec.reader();
    // The own handle has to be set before the payload is read, because the relative third handle
    // is resolved against it.
    r.own_handle = 0x40;
    const auto p = read_proxy_payload(r, r.own_handle);
    ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
    EXPECT_EQ(p.main.bit_count, 13u);
    // Bits are packed from the high end: 1011 0011 is 0xB3, and the last five, 11001, are filled
    // up with three zero bits to 1100 1000, or 0xC8. Only bit_count tells those fill bits from
    // data.
    EXPECT_EQ(p.main.data(), (std::vector<std::uint8_t>{0xB3, 0xC8}));
    ASSERT_EQ(p.references.size(), 3u);
    EXPECT_EQ(p.references[0].handle, Handle(0x20));
    EXPECT_EQ(p.references[0].kind, ReferenceKind::HardOwner);
    EXPECT_EQ(p.references[1].kind, ReferenceKind::SoftPointer);
    EXPECT_EQ(p.references[2].handle, Handle(0x41));
    // The code gives the kind: 3 is a hard owner and 4 a soft pointer, while a relative code such
    // as 6 says nothing about ownership and maps to None.
    EXPECT_EQ(p.references[2].kind, ReferenceKind::None);
}

// Two limits end the handle list: the framed size from AC1024, and before that the bits left in
// the record. Reaching either one is a normal end and leaves no error in the reader.
TEST(ProxyPayloadDecoder, HandleBudgetOfTheFramedSize) {
    // From AC1024 only the framed handle-stream size counts.
    BodyRecord rec(DxfVersion::AC1024);
    rec.h().write_handle(5, 0x20);
    rec.h().write_handle(5, 0x21);
    auto r = rec.reader();
    // Each handle here takes 16 bits: 4 of code, 4 of length and 8 of value. A budget of 20 holds
    // the first and leaves 4 bits, too few for the second, although its bits are present in the
    // stream.
    r.handle_stream_size = 20;
    const auto p = read_proxy_payload(r, 0);
    ASSERT_EQ(p.references.size(), 1u);
    EXPECT_TRUE(r.check_error());
    // Seven bits left read no handle: 42 bits of type and size, 7 main
    // bits, and 7 bits of padding after them.
    BodyRecord few(DxfVersion::AC1018);
    // The shortest handle is 8 bits of code and length, so the 7 padding bits must not be tried as
    // one.
    for (int i = 0; i < 7; ++i) few.m().write_bit(true);
    auto rf = few.reader();
    const auto q = read_proxy_payload(rf, 0);
    EXPECT_EQ(q.main.bit_count, 7u);
    EXPECT_TRUE(q.references.empty());
}

// One logical format word is stored in two ways, and each case must end in the same three results:
// the combined word, the version and the maintenance release.
TEST(ProxyEntityDecoder, FormatWordByVersion) {
    struct Case {
        DxfVersion version;
        std::uint32_t word;
        const char* name;
    };
    // In 0x00070003 the low half is the version, 3, and the high half the maintenance release, 7.
    // The AC1015 case expects an empty class name because its record carries none.
    for (const Case c : {Case{DxfVersion::AC1015, 0x00070003, ""}, Case{DxfVersion::AC1021, 0x00070003, "AECDB"},
                         Case{DxfVersion::AC1032, 0x00070003, "AECDB"}}) {
        BodyRecord rec(c.version);
        DwgBitWriter& m = rec.m();
        m.write_bit_long(499);
        if (c.version >= DxfVersion::AC1018) rec.t().write_variable_text(c.name);
        // AC1032 stores the halves as two separate longs, version first. The decoder has to join
        // them again, 7 << 16 | 3, to give the same word as the older layout.
        if (c.version == DxfVersion::AC1032) {
            m.write_bit_long(3);
            m.write_bit_long(7);
        } else {
            m.write_bit_long(static_cast<std::int32_t>(c.word));
        }
        m.write_bit(true);
        // These eight bits are all that follows the fixed fields, so they alone make up the
        // payload.
        m.write_byte(0x5A);
        auto r = rec.reader();
        // The graphics arrive beside the record rather than in it. Three whole bytes must be
        // reported as 24 bits.
        const std::vector<std::byte> graphics(3, std::byte{1});
        const auto result = read_proxy_entity(r, rec.family, c.version, graphics, 0x30);
        // The result is a variant. A payload that is not an envelope has to stay a plain proxy,
        // and the assertion below guards the uses of the pointer, which is null for the other
        // alternative.
        const auto* d = std::get_if<ProxyEntityData>(&result);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->application_class_id, 499u);
        EXPECT_EQ(d->class_name, c.name);
        EXPECT_EQ(d->format_word, c.word);
        EXPECT_EQ(d->version, 3u);
        EXPECT_EQ(d->maintenance_release, 7u);
        EXPECT_TRUE(d->data_format);
        EXPECT_EQ(d->payload.main.bit_count, 8u);
        EXPECT_EQ(d->graphics.bit_count, 24u);
    }
}

// A round trip: properties are encoded into an envelope, the envelope is written as the payload of
// an ordinary proxy record, and the decoder must return the registered class instead of a proxy.
TEST(ProxyEntityDecoder, RegisteredClassEnvelope) {
    namespace sp = objects::semantic_property;
    // The inner payload is two whole bytes, hence 16 bits. It travels inside the envelope together
    // with the properties.
    const sp::ProxyPayload inner = sp::ProxyPayload::from_data(std::vector<std::uint8_t>{1, 2}, 16, true);
    const std::vector<sp::SemanticProperty> props = {{"AcDbWall", std::int32_t{5}, 90}};
    const sp::ProxyPayload envelope = sp::encode_registered_class_envelope("WALL", "AcDbWall", props, inner);
    BodyRecord rec(DxfVersion::AC1018);
    rec.m().write_bit_long(499);
    rec.t().write_variable_text("WALL");
    // AC1018 keeps the format word in a single long, so one zero covers both version and
    // maintenance release.
    rec.m().write_bit_long(0);
    rec.m().write_bit(false);
    const auto bytes = envelope.data();
    // The envelope is copied bit by bit because the payload does not start on a byte boundary and
    // its length is counted in bits. The high bit goes first: bit 10 is in byte 1, shifted right
    // by 5.
    for (std::uint32_t i = 0; i < envelope.bit_count; ++i) rec.m().write_bit((bytes[i / 8] >> (7 - i % 8)) & 1);
    auto r = rec.reader();
    const auto result = read_proxy_entity(r, rec.family, DxfVersion::AC1018, {}, 0);
    const auto* d = std::get_if<RegisteredClassData>(&result);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->envelope.dxf_name, "WALL");
    // The whole property is compared, so class name, value and code 90 must all survive.
    EXPECT_EQ(d->envelope.properties, props);
}

// Two decoders are covered: the older point cloud in both of its layouts, then the extended one.
// Counts and numbers go to the main data, while names and handles go to streams of their own.
TEST(PointCloudDecoders, ClipsAndCrops) {
    for (DxfVersion v : {DxfVersion::AC1024, DxfVersion::AC1027}) {
        BodyRecord rec(v);
        DwgBitWriter& m = rec.m();
        m.write_bit_short(1);
        m.write_3bit_double({1, 2, 3});
        rec.t().write_variable_text("scan.rcp");
        m.write_bit_long(1);
        rec.t().write_variable_text("a.rcs");
        m.write_3bit_double({0, 0, 0});
        m.write_3bit_double({9, 9, 9});
        // The count is larger than 32 bits can hold, so a decoder that cut it to a long would
        // return a different number.
        m.write_bit_long_long(123456789012ull);
        rec.t().write_variable_text("World");
        for (int i = 0; i < 4; ++i) m.write_3bit_double({double(i), 0, 0});
        // The AC1027 record ends after the four points above. Only the older layout goes on with
        // the handles, the display fields and the clips.
        if (v < DxfVersion::AC1027) {
            rec.h().write_handle(5, 0x61);
            rec.h().write_handle(4, 0x62);
            m.write_bit(true);
            m.write_bit_short(2);
            for (int i = 0; i < 4; ++i) m.write_bit_double(i);
            m.write_bit(true);
            m.write_bit_long(2);
            m.write_bit(false);
            // Type 1 is given by two corner points and has no vertex count, so the points follow
            // the type at once. The type 3 clip below writes its count of 5 first.
            m.write_bit_short(1);
            m.write_2raw_double(0, 0);
            m.write_2raw_double(1, 1);
            // Limits are written for the first clip only. The second one ends the main data with
            // its fifth vertex.
            m.write_bit_double(-1);
            m.write_bit_double(1);
            m.write_bit(true);
            m.write_bit_short(3);
            m.write_bit_long(5);
            for (int i = 0; i < 5; ++i) m.write_2raw_double(i, i);
        }
        auto r = rec.reader();
        const auto d = read_point_cloud(r, v);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        // Nothing may be left over. A field skipped or read with the wrong width would shift the
        // rest and show up here, even if the values checked below happened to fit.
        EXPECT_EQ(r.main_remaining_bits(), 0);
        EXPECT_EQ(d.point_count, 123456789012ull);
        EXPECT_EQ(d.source_files, (std::vector<std::string>{"a.rcs"}));
        if (v < DxfVersion::AC1027) {
            EXPECT_EQ(d.definition, Handle(0x61));
            ASSERT_EQ(d.clips.size(), 2u);
            EXPECT_EQ(d.clips[0].vertices.size(), 2u);
            EXPECT_EQ(d.clips[0].low_limit, -1);
            EXPECT_EQ(d.clips[1].vertices.size(), 5u);
            EXPECT_TRUE(d.clips[1].inverted);
        } else {
            // No definition handle is written for this version, so the field keeps its null
            // default.
            EXPECT_EQ(d.definition, Handle(0));
            EXPECT_TRUE(d.clips.empty());
        }
    }

    BodyRecord rec(DxfVersion::AC1027);
    DwgBitWriter& m = rec.m();
    m.write_bit_short(1);
    for (int i = 0; i < 6; ++i) m.write_3bit_double({double(i), 1, 1});
    m.write_bit(true);
    rec.h().write_handle(5, 0x63);
    rec.h().write_handle(4, 0x64);
    rec.t().write_variable_text("Cloud");
    m.write_bit(false);
    m.write_bit(true);
    m.write_bit_long(0);  // no crops: the scan names follow
    // The count stands in the main data and the names in the text stream, so the two have to agree
    // without being next to each other.
    m.write_bit_long(2);
    rec.t().write_variable_text("s1");
    rec.t().write_variable_text("s2");
    m.write_bit_long(1);
    m.write_bit_long(77);
    m.write_bit_short(4);
    for (int i = 0; i < 3; ++i) rec.t().write_variable_text("t");
    m.write_bit_double(0.5);
    m.write_bit_double(0.6);
    m.write_bit_long(1);
    m.write_bit_long(2);
    m.write_bit_short(3);
    m.write_bit_short(4);
    // Only the last of the three flags is set, which ties flags[2] to the third bit read.
    for (int i = 0; i < 3; ++i) m.write_bit(i == 2);
    auto r = rec.reader();
    const auto d = read_point_cloud_ex(r);
    ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
    EXPECT_EQ(r.main_remaining_bits(), 0);
    EXPECT_EQ(d.name, "Cloud");
    EXPECT_TRUE(d.locked);
    EXPECT_TRUE(d.crops.empty());
    EXPECT_EQ(d.scan_names, (std::vector<std::string>{"s1", "s2"}));
    EXPECT_EQ(d.values, (std::vector<std::int32_t>{77}));
    EXPECT_TRUE(d.display.flags[2]);
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::entities
