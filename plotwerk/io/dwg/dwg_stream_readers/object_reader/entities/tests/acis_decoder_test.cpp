// The modeler data and surface decoders: SAT blocks and their character
// form, payloads kept in the data store, SAB filling the record, the
// wireframe section, inline entities with their padding rule, and the
// surface kinds with their matrices, second payloads and embedded
// entities.

#include <gtest/gtest.h>

#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/acis.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/surfaces.hpp"
#include "plotwerk/io/dwg/tests/object_record_fixture.hpp"

namespace plotwerk::io::dwg::object_reader::entities {
namespace {

using testing::BodyRecord;

// Applies the SAT character substitution for a test payload: a byte of 33 or more becomes 159 - b,
// while space and control characters stay as they are. 'a' (97) becomes 62, and 159 - 62 gives 97
// again, so for printable ASCII the same rule both encodes and decodes.
std::vector<std::byte> sat_form(std::string_view text) {
    std::vector<std::byte> out;
    for (char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        out.push_back(std::byte(b >= 33 ? static_cast<std::uint8_t>(159 - b) : b));
    }
    return out;
}

// Writes a version 1 payload as two length-prefixed blocks, cut after split bytes. split must lie
// strictly between 0 and the text length: a larger value breaks the span calls, and a block of
// length 0 would be taken for the end of the list, leaving the rest unread.
void write_sat_payload(DwgBitWriter& m, std::string_view text, std::size_t split) {
    const auto bytes = sat_form(text);
    m.write_bit(false);  // not empty
    m.write_bit(false);
    m.write_bit_short(1);
    m.write_bit_long(static_cast<std::int32_t>(split));
    m.write_bytes(std::span(bytes).first(split));
    m.write_bit_long(static_cast<std::int32_t>(bytes.size() - split));
    m.write_bytes(std::span(bytes).subspan(split));
    // A block length of 0 ends the list. Without it the decoder would take the following flag bits
    // for another length.
    m.write_bit_long(0);
}

TEST(AcisDecoder, SatBlocksJoinBeforeDecoding) {
    BodyRecord rec(DxfVersion::AC1018);
    // The five characters are cut into blocks of 3 ("ab ") and 2 ("c\n"), so the expected text
    // comes out only if the decoder goes on after the first block and joins both.
    write_sat_payload(rec.m(), "ab c\n", 3);
    rec.m().write_bit(false);  // no wireframe
    rec.m().write_bit(true);   // trailing: empty
    auto r = rec.reader();
    const auto d = read_acis_entity(r, rec.family, rec.version, false);
    ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
    // Zero remaining bits shows that the decoder took exactly the fields written. A field skipped
    // or read twice would shift the position even where the values compared below happen to agree.
    EXPECT_EQ(r.main_remaining_bits(), 0);
    EXPECT_EQ(d.sat_text, "ab c\n");
    EXPECT_EQ(d.modeler_version, 1);
    EXPECT_FALSE(d.is_binary);
    EXPECT_TRUE(d.trailing_empty);
}

TEST(AcisDecoder, SatCharactersAboveTheAsciiRangeWrap) {
    // 159 - b for bytes of 160 and up wraps modulo 256, so that such bytes
    // come back as the UTF-8 they were.
    EXPECT_EQ(decode_dwg_sat_bytes({std::byte{0xDC}, std::byte{0xF6}}), "é");
    // 'E' is 69 and is stored as 90, since 159 - 69 = 90. Space and newline are below 33 and pass
    // through unchanged.
    EXPECT_EQ(decode_dwg_sat_bytes({std::byte{159 - 'E'}, std::byte{' '}, std::byte{'\n'}}), "E \n");
    // The cut is made at the start of the marker line, so the marker goes and so does whatever
    // follows it, here the line "rest".
    EXPECT_EQ(AcisData::strip_sat_terminator("x\nEnd-of-ACIS-data\nrest\n"), "x\n");
}

// Runs one AC1027 body twice, with the payload in the data store and without. Neither run has an
// empty bit or payload bytes in the record, so the decoder must derive version, binary flag and
// emptiness from the ds argument alone. The wireframe and revision fields are the same in both
// runs.
TEST(AcisDecoder, DataStorePayloadsAndEmptyRecords) {
    for (bool ds : {true, false}) {
        BodyRecord rec(DxfVersion::AC1027);
        DwgBitWriter& m = rec.m();
        m.write_bit(true);  // wireframe
        m.write_bit(true);
        m.write_3bit_double({1, 2, 3});
        m.write_bit_long(4);
        m.write_bit(true);
        m.write_bit_long(1);
        m.write_byte(2);
        m.write_bit_long(-1);
        // The wire color is written as 257 (0x101) and expected back as index 1, its low byte.
        m.write_bit_short(257);
        m.write_bit_long(0);
        m.write_bit_long(0);
        // This false bit closes the wire with no scale written, so the 1, 1, 1 checked below has
        // to come from the decoder's defaults.
        m.write_bit(false);
        m.write_bit_long(1);  // a silhouette
        // The viewport id needs more than 32 bits, so reading it as a plain bit long would lose
        // its top digits and fail the check below.
        m.write_bit_long_long(0x123456789);
        for (int i = 0; i < 3; ++i) m.write_3bit_double({0, 0, 1});
        m.write_bit(false);
        m.write_bit(false);
        m.write_bit(true);  // trailing flag, read because the wireframe was there
        // With data store content, one handle entry follows its count. Its two numbers lie in the
        // main data and its handle in the handle stream, so both streams must advance together.
        // Without such content a count of 0 stands here.
        if (ds) {
            m.write_bit_long(1);
            m.write_bit_long(1);
            m.write_bit_long(2);
            rec.h().write_handle(5, 0x77);
        } else {
            m.write_bit_long(0);
        }
        // The revision fields close an AC1027 record whether or not it has a payload: a flag, the
        // major number, two shorts, eight raw bytes and an end value.
        m.write_bit(true);
        m.write_bit_long(223);
        m.write_bit_short(1);
        m.write_bit_short(2);
        m.write_bytes(std::vector<std::byte>(8, std::byte{0xAB}));
        m.write_bit_long(9);
        auto r = rec.reader();
        const auto d = read_acis_entity(r, rec.family, rec.version, ds);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(r.main_remaining_bits(), 0);
        // No version number was written in either run: 2 stands for a payload in the data store
        // and 0 for an empty record.
        EXPECT_EQ(d.modeler_version, ds ? 2 : 0);
        EXPECT_EQ(d.is_binary, ds);
        EXPECT_EQ(d.acis_empty, !ds);
        EXPECT_EQ(d.wireframe_point, (Vector3{1, 2, 3}));
        ASSERT_EQ(d.wires.size(), 1u);
        EXPECT_EQ(d.wires[0].color, Color::index(1));
        EXPECT_EQ(d.wires[0].scale, (Vector3{1, 1, 1}));
        ASSERT_EQ(d.silhouettes.size(), 1u);
        EXPECT_EQ(d.silhouettes[0].viewport_id, 0x123456789);
        EXPECT_EQ(d.handle_entries.size(), ds ? 1u : 0u);
        if (ds) {
            EXPECT_EQ(d.handle_entries[0].handle, Handle(0x77));
        }
        EXPECT_EQ(d.revision_major, 223u);
        EXPECT_EQ(d.revision_bytes[7], 0xAB);
        EXPECT_EQ(d.revision_end, 9u);
    }
}

// A version 2 payload has no length in front of it, so it runs to the end of the record. Nothing
// can follow it, and the decoder must report no wireframe instead of trying to read one.
TEST(AcisDecoder, BinaryPayloadFillingTheRecordEndsIt) {
    BodyRecord rec(DxfVersion::AC1021);
    DwgBitWriter& m = rec.m();
    m.write_bit(false);
    m.write_bit(false);
    m.write_bit_short(2);
    const std::string sab = "ACIS BinaryFile....";
    m.write_bytes(std::as_bytes(std::span(sab.data(), sab.size())));
    auto r = rec.reader();
    const auto d = read_acis_entity(r, rec.family, rec.version, false);
    ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
    EXPECT_TRUE(d.is_binary);
    EXPECT_FALSE(d.acis_empty);
    // The size is checked as a lower bound because the decoder takes what is left in the record,
    // which may be more than the 19 bytes written.
    EXPECT_GE(d.sab_bytes.size(), sab.size());
    EXPECT_FALSE(d.wireframe_present);
    EXPECT_EQ(r.main_remaining_bits(), 0);
}

// A second payload is optional, so a failed attempt must leave no trace: the position goes back to
// where it was and the reader holds no error. The caller can then read the same bits as something
// else.
TEST(AcisDecoder, ExtraDataWithTooFewBitsConsumesNothing) {
    BodyRecord rec(DxfVersion::AC1018);
    // Nine zero bits cannot hold the head of a payload. After the flag bit and the two-bit prefix
    // 00 of the version, six bits are left where a 16-bit short is due.
    for (int i = 0; i < 9; ++i) rec.m().write_bit(false);
    auto r = rec.reader();
    const auto before = r.main().position_in_bits();
    EXPECT_FALSE(read_extra_acis_data(r, false, 0).has_value());
    EXPECT_EQ(r.main().position_in_bits(), before);
    EXPECT_TRUE(r.check_error());
}

// An inline entity comes with its length in bits, and the decoder has to end close to that length.
// Three zero bits left over are accepted as padding; three bits with one set are refused, and so
// are eight zero bits, a whole byte.
TEST(AcisDecoder, InlineEntitiesEndWithinTheirPadding) {
    struct Case {
        int padding;
        bool set_bit;
        bool accepted;
    };
    for (const Case c : {Case{3, false, true}, Case{3, true, false}, Case{8, false, false}}) {
        BodyRecord rec(DxfVersion::AC1018);
        DwgBitWriter& m = rec.m();
        const std::int64_t start = m.position_in_bits();
        write_sat_payload(m, "x\n", 1);
        m.write_bit(false);
        m.write_bit(true);
        for (int i = 0; i < c.padding; ++i) m.write_bit(c.set_bit && i == 1);
        // The length covers the padding too, so the decoder sees the leftover bits as part of the
        // entity and has to judge them.
        const std::int64_t length = m.position_in_bits() - start;
        auto r = rec.reader();
        const auto d = read_inline_acis_entity(r, rec.family, rec.version, length);
        EXPECT_EQ(d.has_value(), c.accepted) << c.padding << c.set_bit;
        if (d) {
            EXPECT_EQ(d->sat_text, "x\n");
        }
    }
    BodyRecord rec(DxfVersion::AC1018);
    auto r = rec.reader();
    // Lengths that cannot fit are refused: a negative one, and 2^30 bits in a record to which
    // nothing was written.
    EXPECT_FALSE(read_inline_acis_entity(r, rec.family, rec.version, -1).has_value());
    EXPECT_FALSE(read_inline_acis_entity(r, rec.family, rec.version, 1 << 30).has_value());
}

// An empty modeler block of an AC1018 record.
void write_empty_block(DwgBitWriter& m) {
    // The set bit means no payload follows. The next two bits say that there is no wireframe and
    // that the trailing part is empty.
    m.write_bit(true);
    m.write_bit(false);
    m.write_bit(true);
}

TEST(SurfaceDecoder, MatrixAndSecondPayload) {
    BodyRecord rec(DxfVersion::AC1018);
    // The numbers 1 to 16 make the reordering visible: the value at index i comes from position (i
    // % 4) * 4 + i / 4 of the stream. Index 1 therefore holds 5 and index 4 holds 2, a transposed
    // matrix.
    for (int i = 1; i <= 16; ++i) rec.m().write_bit_double(i);
    auto r = rec.reader();
    const auto matrix = read_surface_matrix(r);
    EXPECT_EQ(matrix[0], 1);
    EXPECT_EQ(matrix[1], 5);
    EXPECT_EQ(matrix[2], 9);
    EXPECT_EQ(matrix[3], 13);
    EXPECT_EQ(matrix[4], 2);

    // The same bytes are read with two isoline counts after the second payload. With 4 the payload
    // is kept. With 513 the decoder rejects the payload and goes back to its start, although the
    // payload itself is well formed.
    for (std::int16_t u : {4, 513}) {
        BodyRecord s(DxfVersion::AC1018);
        DwgBitWriter& m = s.m();
        write_empty_block(m);
        const std::int64_t payload = m.position_in_bits();
        m.write_bit(false);
        m.write_bit_short(1);
        const auto bytes = sat_form("y\n");
        m.write_bit_long(2);
        m.write_bytes(bytes);
        m.write_bit_long(0);
        m.write_bit_short(u);
        m.write_bit_short(4);
        auto rs = s.reader();
        const auto d = read_surface(rs, s.family, s.version, false, SurfaceKind::Plane);
        EXPECT_EQ(d.modeler_format_version, 1);
        EXPECT_EQ(d.acis.extra_data.has_value(), u == 4);
        if (u == 4) {
            EXPECT_EQ(d.acis.extra_data->sat, "y\n");
            EXPECT_EQ(d.u_isolines, 4);
            EXPECT_EQ(rs.main_remaining_bits(), 0);
        } else {
            // Rewound: the isoline counts were read from the payload's start.
            EXPECT_NE(d.u_isolines, 513);
            EXPECT_GT(rs.main().position_in_bits(), payload);
        }
    }
}

TEST(SurfaceDecoder, LoftedSurfaceLeavesOutWhatDoesNotDecode) {
    BodyRecord rec(DxfVersion::AC1018);
    DwgBitWriter& m = rec.m();
    write_empty_block(m);
    // After the two isoline counts comes an identity matrix, ones at indexes 0, 5, 10 and 15,
    // which the transposed reading order leaves unchanged.
    m.write_bit_short(4);
    m.write_bit_short(4);
    for (int i = 0; i < 16; ++i) m.write_bit_double(i % 5 == 0 ? 1 : 0);
    // The 3 agrees with the three sections written in the loop below, codes 19, 99 and 19. Code 15
    // follows them as the path.
    m.write_bit_short(3);
    m.write_bit_short(0);
    m.write_bit(true);
    for (int i = 0; i < 4; ++i) m.write_bit_double(0);
    // Of these eight option flags the sixth alone is set, and the test expects it to arrive as
    // options.solid.
    for (int i = 0; i < 8; ++i) m.write_bit(i == 5);
    m.write_bit_long(1);
    for (std::int32_t code : {19, 99, 19, 15}) {
        m.write_bit_long(code);
        // Code 15 holds a modeler entity and is written without a bit length, as a lone set empty
        // bit. The other codes carry a length of 12 and then that many bits.
        if (code == 15) {
            m.write_bit(true);
            continue;
        }
        m.write_bit_long(12);
        for (int i = 0; i < 12; ++i) m.write_bit(i % 3 == 0);
    }
    const EmbeddedEntityDecoder decoder = [](std::uint32_t code, std::span<const std::uint8_t> bits, std::int64_t n,
                                             DwgVersion, DxfVersion) -> std::optional<EmbeddedEntity> {
        // Twelve bits with every third one set, 1001 0010 0100, fill two bytes, the first being
        // 0x92. The test decoder accepts just this pattern under code 19, so it also proves that
        // the bits were cut out at the right place.
        if (code != 19 || n != 12 || bits.size() != 2 || bits[0] != 0x92) return std::nullopt;
        return std::make_shared<const EntityType>(Line::make());
    };
    auto r = rec.reader();
    const auto d = read_surface(r, rec.family, rec.version, false, SurfaceKind::Lofted, &decoder);
    ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
    EXPECT_EQ(r.main_remaining_bits(), 0);
    const auto& lofted = std::get<LoftedSurfaceBody>(d.body);
    EXPECT_TRUE(lofted.options.solid);
    // Three sections were written and two remain. The one with code 99 is dropped, but its 12 bits
    // must still be skipped, or the section and path after it would be read from the wrong place.
    ASSERT_EQ(lofted.cross_sections.size(), 2u);
    EXPECT_NE(lofted.cross_sections[1].entity, nullptr);
    ASSERT_TRUE(lofted.path.has_value());
    EXPECT_EQ(lofted.path->entity_code, 15u);
    EXPECT_EQ(lofted.path->acis->modeler_version, 1);
    EXPECT_TRUE(lofted.path->acis->empty());
}

TEST(SurfaceDecoder, NurbsFieldsFromR2013) {
    for (DxfVersion v : {DxfVersion::AC1024, DxfVersion::AC1032}) {
        BodyRecord rec(v);
        DwgBitWriter& m = rec.m();
        // R2013+ without data-store data reads no empty bit.
        if (v < DxfVersion::AC1027) m.write_bit(true);
        m.write_bit(false);  // no wireframe
        // The trailing bit is written for AC1024 alone. The AC1032 record has neither an empty bit
        // nor a wireframe, and its decoder goes straight on to the bit long.
        if (v < DxfVersion::AC1027) m.write_bit(true);
        m.write_bit_long(0);  // the dropped BL of an empty record
        if (v >= DxfVersion::AC1027) {
            m.write_bit(false);
            m.write_bit_long(0);
            m.write_bit_short(0);
            m.write_bit_short(0);
            m.write_bytes(std::vector<std::byte>(8));
            m.write_bit_long(0);
        }
        m.write_bit_short(6);
        m.write_bit_short(6);
        // The kind's own fields exist from AC1027 on. The older record ends after the isoline
        // counts, and the decoder must leave the zero defaults checked below.
        if (v >= DxfVersion::AC1027) {
            m.write_bit_short(3);
            m.write_bit(true);
            // The x values 0 to 3 number the four vectors, so v13 must be the last of them, with x
            // = 3.
            for (int i = 0; i < 4; ++i) m.write_3bit_double({double(i), 0, 0});
        }
        auto r = rec.reader();
        const auto d = read_surface(r, rec.family, v, false, SurfaceKind::Nurbs);
        ASSERT_TRUE(r.check_error()) << r.check_error().error().to_string();
        EXPECT_EQ(r.main_remaining_bits(), 0);
        EXPECT_EQ(d.u_isolines, 6);
        const auto& nurbs = std::get<NurbsSurfaceData>(d.body);
        EXPECT_EQ(nurbs.value170, v >= DxfVersion::AC1027 ? 3 : 0);
        EXPECT_EQ(nurbs.v13, (v >= DxfVersion::AC1027 ? Vector3{3, 0, 0} : Vector3{}));
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg::object_reader::entities
