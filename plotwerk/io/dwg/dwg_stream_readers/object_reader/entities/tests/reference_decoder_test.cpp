// The decoders of images, underlays, OLE frames, section objects, position
// markers, coordination models and layout print configurations.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/references.hpp"
#include "plotwerk/io/dwg/tests/object_record_fixture.hpp"

namespace plotwerk::io::dwg::object_reader::entities {
namespace {

using testing::BodyRecord;

// Writes the main data shared by all image cases, up to and including the clip type. The caller
// must go on with the boundary that fits this type and then add the two handles, or the reader
// runs out of step.
void write_image_head(BodyRecord& rec, std::int16_t clip_type) {
    DwgBitWriter& m = rec.m();
    m.write_bit_long(0);
    m.write_3bit_double({1, 2, 0});
    m.write_3bit_double({0.1, 0, 0});
    m.write_3bit_double({0, 0.1, 0});
    m.write_2raw_double(640, 480);
    m.write_bit_short(7);
    m.write_bit(true);
    // The three bytes differ, so a decoder that mixed up their order would fail the fade check,
    // which expects the last one, 10.
    m.write_byte(50);
    m.write_byte(60);
    m.write_byte(10);
    // The clip mode bit exists from AC24 on. Written for an older family, it would be taken as the
    // start of the clip type.
    if (rec.family >= DwgVersion::AC24) m.write_bit(true);
    m.write_bit_short(clip_type);
}

// Each case combines a version with a clip type, so that the extra clip mode bit and the optional
// vertex count are tried together.
TEST(ImageDecoder, ClipBoundaryKinds) {
    struct Case {
        DxfVersion version;
        std::int16_t clip_type;
        int vertices;
    };
    // The last number is how many vertices the reader must return. Type 1 always has two corners,
    // type 2 has a counted polygon, and type 0 has a count of zero with nothing after it.
    for (const Case c : {Case{DxfVersion::AC1021, 1, 2}, Case{DxfVersion::AC1024, 1, 2},
                         Case{DxfVersion::AC1018, 2, 5}, Case{DxfVersion::AC1015, 0, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.version));
        BodyRecord rec(c.version);
        write_image_head(rec, c.clip_type);
        // A type 1 boundary has no count in the record. Writing one would shift both of its
        // corners.
        if (c.clip_type != 1) rec.m().write_bit_long(c.vertices);
        for (int i = 0; i < c.vertices; ++i) rec.m().write_2raw_double(i, -i);
        rec.h().write_handle(5, 0x70);
        rec.h().write_handle(4, 0x71);
        auto r = rec.reader();
        const auto d = read_raster_image(r, rec.family);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(r.main_remaining_bits(), 0);
        EXPECT_EQ(d.size, (std::array<double, 2>{640, 480}));
        EXPECT_EQ(d.fade, 10);
        EXPECT_EQ(d.clip_mode, rec.family >= DwgVersion::AC24);
        ASSERT_EQ(d.clip_vertices.size(), static_cast<std::size_t>(c.vertices));
        // back() must not be called on an empty vector, which is what the case without a boundary
        // gives. Otherwise y is -i, so five vertices end at -4.
        if (c.vertices) {
            EXPECT_EQ(d.clip_vertices.back()[1], -(c.vertices - 1));
        }
        EXPECT_EQ(d.definition, Handle(0x70));
        EXPECT_EQ(d.reactor, Handle(0x71));
    }
}

// The definition handle lies between the fields and the clip vertices in reading order, but in its
// own stream. In the main data the vertex count therefore follows the last byte directly.
TEST(UnderlayDecoder, ClipVerticesFollowTheDefinition) {
    BodyRecord rec(DxfVersion::AC1024);
    DwgBitWriter& m = rec.m();
    m.write_3bit_double({0, 0, 1});
    m.write_3bit_double({5, 5, 0});
    // Three scales come first and the rotation last, so 0.5 must come back as the angle.
    for (double s : {2.0, 2.0, 1.0, 0.5}) m.write_bit_double(s);
    m.write_byte(0x12);
    m.write_byte(80);
    m.write_byte(25);
    rec.h().write_handle(5, 0x80);
    m.write_bit_long(3);
    for (int i = 0; i < 3; ++i) m.write_2raw_double(i, i);
    auto r = rec.reader();
    const auto d = read_underlay(r);
    ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
    EXPECT_EQ(r.main_remaining_bits(), 0);
    EXPECT_EQ(d.rotation, 0.5);
    EXPECT_EQ(d.flags, 0x12);
    EXPECT_EQ(d.definition, Handle(0x80));
    EXPECT_EQ(d.clip_vertices.size(), 3u);
}

// Covers both OLE decoders: optional fields by version, a payload that is kept as it stands, and
// lengths that are too large or zero.
TEST(OleFrameDecoders, ModeAndTrailingByteFromR2000) {
    for (DxfVersion v : {DxfVersion::AC1014, DxfVersion::AC1015}) {
        BodyRecord rec(v);
        DwgBitWriter& m = rec.m();
        m.write_bit_short(2);
        // The R14 record has no mode, so the length follows the version at once and the decoder
        // reports mode 0.
        if (rec.family >= DwgVersion::AC15) m.write_bit_short(1);
        const std::vector<std::byte> data(12, std::byte{0x41});
        m.write_bit_long(static_cast<std::int32_t>(data.size()));
        m.write_bytes(data);
        // The trailing byte is not part of the counted data: the length stays 12 in both versions.
        if (rec.family >= DwgVersion::AC15) m.write_byte(0x80);
        auto r = rec.reader();
        const auto d = read_ole2frame(r, rec.family);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(r.main_remaining_bits(), 0);
        EXPECT_EQ(d.version, 2);
        EXPECT_EQ(d.mode, rec.family >= DwgVersion::AC15 ? 1 : 0);
        EXPECT_EQ(d.trailing, rec.family >= DwgVersion::AC15 ? 0x80 : 0);
        // Twelve equal bytes do not form a storage. The optional stays empty, and this is not
        // treated as an error.
        EXPECT_FALSE(d.payload.payload.storage.has_value());
    }
    // A length beyond the main data reads nothing.
    BodyRecord rec(DxfVersion::AC1018);
    rec.m().write_bit_short(2);
    rec.m().write_bit_short(1);
    // The record ends after this length. It claims 1048576 bytes, or 8388608 bits, so the decoder
    // must refuse it before reading.
    rec.m().write_bit_long(1 << 20);
    auto r = rec.reader();
    (void)read_ole2frame(r, rec.family);
    // The failure is kept in the reader and not returned by the call. It has to be asserted first,
    // since the next line takes the error out of the result.
    ASSERT_FALSE(r.check_error());
    EXPECT_NE(r.check_error().error().to_string().find("needs 8 main bits per item"), std::string::npos);

    // The older frame has the same leading fields but no trailing byte. Its payload must encode to
    // exactly the bytes that were read.
    BodyRecord old(DxfVersion::AC1015);
    old.m().write_bit_short(5);
    old.m().write_bit_short(1);
    old.m().write_bit_long(4);
    old.m().write_bytes(std::vector<std::byte>(4, std::byte{7}));
    auto ro = old.reader();
    const auto f = read_ole_frame(ro, old.family);
    ASSERT_TRUE(ro.check_error());
    EXPECT_EQ(f.flags, 5);
    EXPECT_EQ(f.payload.encode(), (std::vector<std::uint8_t>(4, 7)));

    // An empty payload reads no bytes.
    BodyRecord none(DxfVersion::AC1015);
    none.m().write_bit_short(5);
    none.m().write_bit_short(1);
    none.m().write_bit_long(0);
    auto rn = none.reader();
    EXPECT_TRUE(read_ole_frame(rn, none.family).payload.encode().empty());
    EXPECT_TRUE(rn.check_error());
}

// Four unrelated decoders share this test, each with its own record and reader, so an error in one
// cannot carry over to the next.
TEST(SectionAndMarkerDecoders, Fields) {
    BodyRecord rec(DxfVersion::AC1021);
    DwgBitWriter& m = rec.m();
    m.write_bit_long(1);
    m.write_bit_long(2);
    rec.t().write_variable_text("Section A");
    m.write_3bit_double({0, 0, 1});
    m.write_bit_double(10);
    m.write_bit_double(-10);
    m.write_bit_short(50);
    rec.w.write_cm_color(Color::index(1));
    // Two counted vertex lists follow each other, the section line and then the back line. Their
    // different lengths, 2 and 1, show a decoder that swaps them.
    m.write_bit_long(2);
    m.write_3bit_double({0, 0, 0});
    m.write_3bit_double({5, 0, 0});
    m.write_bit_long(1);
    m.write_3bit_double({5, 5, 0});
    rec.h().write_handle(5, 0x90);
    auto r = rec.reader();
    const auto s = read_section_object(r);
    ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
    EXPECT_EQ(r.main_remaining_bits(), 0);
    EXPECT_EQ(s.name, "Section A");
    EXPECT_EQ(s.indicator_color, Color::index(1));
    EXPECT_EQ(s.vertices.size(), 2u);
    EXPECT_EQ(s.back_line_vertices.size(), 1u);
    EXPECT_EQ(s.settings, Handle(0x90));

    BodyRecord marker(DxfVersion::AC1024);
    DwgBitWriter& k = marker.m();
    k.write_bit_long(1);
    k.write_3bit_double({3, 4, 0});
    k.write_bit_double(1.5);
    marker.t().write_variable_text("benchmark");
    k.write_bit_double(0.2);
    k.write_bit(true);
    k.write_byte(1);
    // This last bit says whether an embedded MTEXT follows. It is false, so the record ends here
    // and the optional stays empty.
    k.write_bit(false);
    auto rm = marker.reader();
    const auto g = read_geo_position_marker(rm, DxfVersion::AC1024);
    ASSERT_TRUE(rm.check_error()) << rm.check_error().error().to_string();
    EXPECT_EQ(rm.main_remaining_bits(), 0);
    EXPECT_EQ(g.notes, "benchmark");
    EXPECT_FALSE(g.mtext.has_value());

    BodyRecord model(DxfVersion::AC1027);
    model.m().write_bit_short(1);
    model.h().write_handle(5, 0xA0);
    // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so this writes the identity.
    // Element 15 is checked as the last value before the scale factor.
    for (int i = 0; i < 16; ++i) model.m().write_bit_double(i % 5 == 0 ? 1 : 0);
    model.m().write_bit_double(0.001);
    auto rc = model.reader();
    const auto c = read_coordination_model(rc);
    ASSERT_TRUE(rc.check_error());
    EXPECT_EQ(rc.main_remaining_bits(), 0);
    EXPECT_EQ(c.definition, Handle(0xA0));
    EXPECT_EQ(c.transform[15], 1);
    EXPECT_EQ(c.unit_scale_factor, 0.001);

    BodyRecord config(DxfVersion::AC1018);
    // The whole body is two shorts, and their different values fix the order.
    config.m().write_bit_short(2);
    config.m().write_bit_short(9);
    auto rl = config.reader();
    const auto p = read_layout_print_config(rl);
    EXPECT_EQ(p.class_version, 2);
    EXPECT_EQ(p.flags, 9);
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::entities
