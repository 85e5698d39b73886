// The codec of entities embedded in surface, history and loft records.

#include <gtest/gtest.h>

#include <memory>

#include "plotwerk/entities/acis/tests/sample_solid.hpp"
#include "plotwerk/entities/entity.hpp"
#include "plotwerk/io/dwg/dwg_stream_writers/bit_writer.hpp"
#include "plotwerk/io/dwg/embedded_entity.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dwg;

// Takes the entity by value, so a caller's entity is copied and stays usable for the comparison
// after the round trip.
EmbeddedEntity share(EntityType e) { return std::make_shared<const EntityType>(std::move(e)); }

// Gives null both for a failed decode and for a body that was kept raw. The pointer leads into the
// entity that the body shares, so the body has to outlive it; the tests therefore hold the decoded
// result in a variable before they look inside.
const EntityType* entity_of(const std::optional<EmbeddedBody>& body) {
    if (!body) return nullptr;
    const EmbeddedEntity* e = std::get_if<EmbeddedEntity>(&*body);
    return e ? e->get() : nullptr;
}

// The first three bit doubles of a body.
Vector3 first_point(const EncodedEmbeddedEntity& e, DxfVersion dxf) {
    auto data = std::make_shared<std::vector<std::byte>>();
    for (std::uint8_t b : e.bytes) data->push_back(static_cast<std::byte>(b));
    DwgBitReader r(data, dxf, dwg_version_from_dxf(dxf));
    const DwgPoint3 p = r.read_3bit_double();
    return {p.x, p.y, p.z};
}

TEST(EmbeddedEntity, LengthsAndUnknownCodes) {
    const DwgVersion dwg = DwgVersion::AC18;
    const DxfVersion dxf = DxfVersion::AC1018;
    // Three inputs that give no body at all, not even a raw one: a length of 0 bits, a type code
    // of 0, and 100 bits claimed from 12 bytes, which hold only 96.
    EXPECT_FALSE(decode_embedded_entity(77, 0, {1, 2}, dwg, dxf));
    EXPECT_FALSE(decode_embedded_entity(0, 16, {1, 2}, dwg, dxf));
    EXPECT_FALSE(decode_embedded_entity(50, 100, std::vector<std::uint8_t>(12, 0xAB), dwg, dxf));

    const auto body = decode_embedded_entity(50, 100, std::vector<std::uint8_t>(16, 0xAB), dwg, dxf);
    ASSERT_TRUE(body);
    const auto* raw = std::get_if<RawEmbeddedEntity>(&*body);
    ASSERT_NE(raw, nullptr);
    // Only the bytes that the length covers are kept: 100 bits need (100 + 7) / 8 = 13 of the 16
    // bytes given.
    EXPECT_EQ(raw->bytes.size(), 13u);
    const EncodedEmbeddedEntity again = encode_embedded_entity(*body, dwg, dxf);
    EXPECT_EQ(again.bytes, raw->bytes);
    EXPECT_EQ(again.bit_length, 100u);
    EXPECT_EQ(again.type_code, 50u);

    // A body cut short reads past its last bit and stays raw.
    const auto cut = decode_embedded_entity(embedded_code::kLine, 10, {0, 0}, dwg, dxf);
    ASSERT_TRUE(cut);
    EXPECT_TRUE(std::holds_alternative<RawEmbeddedEntity>(*cut));

    // Modeler data alone encodes to nothing under its own code.
    const EncodedEmbeddedEntity modeler = encode_embedded_entity(ModelerOnlyEmbeddedEntity{15, {}}, dwg, dxf);
    EXPECT_EQ(modeler.bit_length, 0u);
    EXPECT_EQ(modeler.type_code, 15u);
}

TEST(EmbeddedEntity, EveryKindDecodesToWhatWasEncoded) {
    Point point = Point::make();
    point.location = {1, 2, 3}, point.thickness = 0.5, point.x_axis_angle = 0.25;
    Line line = Line::between({0, 0, 0}, {4, 5, 6});
    Arc arc = Arc::make();
    arc.center = {1, 2, 3}, arc.radius = 2, arc.normal = {0, 0, -1}, arc.start_angle = 0.5, arc.end_angle = 2;
    Ellipse ellipse = Ellipse::make();
    ellipse.center = {1, 1, 0}, ellipse.major_axis = {3, 0, 0}, ellipse.start_parameter = 1;
    // The bulge and the widths sit on different vertices, so a mix-up of the per-vertex lists
    // would show in the comparison.
    LwPolyline bulged = LwPolyline::from_points({{0, 0}, {1, 0}, {1, 1}});
    bulged.vertices[1].bulge = 0.5, bulged.vertices[2].start_width = 0.1, bulged.vertices[2].end_width = 0.2;
    bulged.elevation = 2, bulged.flags = 1, bulged.plinegen = true;
    Spline control = Spline::make();
    // Three control points of degree 2 need 3 + 2 + 1 = 6 knots.
    control.degree = 2, control.control_points = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    control.knots = {0, 0, 0, 1, 1, 1};
    // With fit points and no control points, this spline exercises the other form of the spline
    // body.
    Spline fit = Spline::make();
    fit.degree = 3, fit.fit_points = {{0, 0, 0}, {1, 2, 0}, {3, 3, 0}};

    const std::vector<std::pair<EntityType, std::uint32_t>> cases{
        {point, embedded_code::kPoint},
        {line, embedded_code::kLine},
        {arc, embedded_code::kArc},
        {Circle::make(), embedded_code::kCircle},
        {ellipse, embedded_code::kEllipse},
        {Ray::make({1, 2, 3}, {0, 3, 4}), embedded_code::kRay},
        {XLine::make({0, 0, 0}, {0, 2, 0}), embedded_code::kXLine},
        {bulged, embedded_code::kLwPolyline},
        {LwPolyline::from_points({{0, 0}, {2, 0}}), embedded_code::kLwPolyline},
        {control, embedded_code::kSpline},
        {fit, embedded_code::kSpline},
    };
    // One version on each side of AC1027, from which the spline body is written differently.
    for (DxfVersion dxf : {DxfVersion::AC1015, DxfVersion::AC1027}) {
        const DwgVersion dwg = dwg_version_from_dxf(dxf);
        for (const auto& [entity, code] : cases) {
            const EncodedEmbeddedEntity e = encode_embedded_entity(share(entity), dwg, dxf);
            EXPECT_EQ(e.type_code, code);
            const auto body = decode_embedded_entity(e.type_code, e.bit_length, e.bytes, dwg, dxf);
            const EntityType* back = entity_of(body);
            ASSERT_NE(back, nullptr) << entity.entity_type();
            // Spline bookkeeping of the DWG form (scenario, flags) is not
            // part of the comparison.
            if (const Spline* s = back->get_if<Spline>()) {
                const Spline& given = *entity.get_if<Spline>();
                EXPECT_EQ(s->control_points, given.control_points);
                EXPECT_EQ(s->fit_points, given.fit_points);
                EXPECT_EQ(s->degree, given.degree);
                // Skips the whole-entity comparison below, which the spline would have to pass
                // with its bookkeeping fields included.
                continue;
            }
            EXPECT_EQ(*back, entity) << entity.entity_type() << " " << static_cast<int>(dxf);
        }
    }
}

TEST(EmbeddedEntity, BodyFormsOfCirclesPolylinesAndSplines) {
    const DxfVersion dxf = DxfVersion::AC1018;
    const DwgVersion dwg = DwgVersion::AC18;
    Circle up = Circle::make();
    up.center = {1, 2, 3};
    EXPECT_EQ(first_point(encode_embedded_entity(share(up), dwg, dxf), dxf), (Vector3{1, 2, 3}));
    Circle down = up;
    down.normal = {0, 0, -1};
    const EncodedEmbeddedEntity flipped = encode_embedded_entity(share(down), dwg, dxf);
    // The body holds the center in the circle's own coordinate system, while the entity holds it
    // in world coordinates. For the normal (0, 0, -1) the arbitrary axis algorithm gives the x
    // axis (-1, 0, 0) and the y axis (0, 1, 0), so (1, 2, 3) becomes (-1, 2, -3). Decoding has to
    // turn it back.
    EXPECT_EQ(first_point(flipped, dxf), (Vector3{-1, 2, -3}));
    const auto decoded = decode_embedded_entity(flipped.type_code, flipped.bit_length, flipped.bytes, dwg, dxf);
    const EntityType* back = entity_of(decoded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_if<Circle>()->center, (Vector3{1, 2, 3}));

    // A flat polyline without bulges or widths: flags 0 (BS 0 is the two
    // bits 10), then the vertex count and nothing but the raw points.
    const EncodedEmbeddedEntity plain =
        encode_embedded_entity(share(LwPolyline::from_points({{0, 0}, {1, 0}})), dwg, dxf);
    EXPECT_EQ(plain.bytes.at(0) >> 6, 2);
    // The count 2 takes 10 bits as a bit short: a two-bit prefix and one byte. Two points of two
    // raw doubles add 4 * 64, for 268 bits in all; bit doubles would have shortened the zeros and
    // ones to two bits each.
    EXPECT_EQ(plain.bit_length, 2u + 10u + 4u * 64u);

    // From AC1027 a spline with fit points and knot parameterization 15 is
    // written with its control points.
    Spline s = Spline::make();
    s.degree = 3, s.fit_points = {{0, 0, 0}, {1, 1, 0}}, s.knot_parameterization = 15;
    s.control_points = {{0, 0, 0}, {0.5, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    const EncodedEmbeddedEntity e = encode_embedded_entity(share(s), DwgVersion::AC24, DxfVersion::AC1027);
    auto data = std::make_shared<std::vector<std::byte>>();
    for (std::uint8_t b : e.bytes) data->push_back(static_cast<std::byte>(b));
    DwgBitReader r(data, DxfVersion::AC1027, DwgVersion::AC24);
    // The body opens with the number of its form, which is 1 for control points even though fit
    // points are set as well.
    EXPECT_EQ(r.read_bit_long(), 1);
}

TEST(EmbeddedEntity, RegionsStayDecodedOnlyWhenTheyEncodeBackToTheSameBits) {
    const DxfVersion dxf = DxfVersion::AC1015;
    const DwgVersion dwg = DwgVersion::AC15;
    Solid3D region = Solid3D::make();
    region.acis_data.sat = acis::testing::kSampleSolidSat;
    region.acis_data.modeler_version = 1;
    const EncodedEmbeddedEntity e = encode_embedded_entity(share(region), dwg, dxf);
    // An empty body would leave nothing to decode, so the test stops here.
    ASSERT_GT(e.bit_length, 0u);
    // The entity is a Solid3D, yet it goes out under the region code and comes back as a Solid3D.
    EXPECT_EQ(e.type_code, embedded_code::kRegion);

    const auto exact = decode_embedded_entity(e.type_code, e.bit_length, e.bytes, dwg, dxf);
    const EntityType* back = entity_of(exact);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->get_if<Solid3D>(), nullptr);
    EXPECT_FALSE(back->get_if<Solid3D>()->acis_data.sat.empty());

    // Other versions than the drawing's keep the bits.
    const auto other = decode_embedded_entity(e.type_code, e.bit_length, e.bytes, DwgVersion::AC18, dxf);
    ASSERT_TRUE(other);
    EXPECT_TRUE(std::holds_alternative<RawEmbeddedEntity>(*other));

    // Zero padding up to the byte boundary keeps the decoded body; a set
    // padding bit keeps the bits.
    const std::uint64_t padded = (e.bit_length + 7) / 8 * 8;
    if (padded != e.bit_length) {
        EXPECT_NE(entity_of(decode_embedded_entity(e.type_code, padded, e.bytes, dwg, dxf)), nullptr);
        std::vector<std::uint8_t> set = e.bytes;
        // Bits run from the top of each byte down, so the lowest bit of the last byte is the last
        // padding bit and lies outside the body proper.
        set.back() |= 1;
        const auto dirty = decode_embedded_entity(e.type_code, padded, set, dwg, dxf);
        ASSERT_TRUE(dirty);
        EXPECT_TRUE(std::holds_alternative<RawEmbeddedEntity>(*dirty));
    }
}

TEST(EmbeddedEntity, PreservationRules) {
    EncodedEmbeddedEntity e{{0xA0}, 5, 19};  // bits 10100
    struct Case {
        const char* name;
        std::uint32_t code;
        std::uint64_t bits;
        std::vector<std::uint8_t> input;
        bool preserved;
    };
    // The encoded body is 10100 under code 19. 0xA7 is 10100111 and agrees in the five bits that
    // count, while 0xB0 is 10110000 and differs in the fourth. A longer input passes only if it
    // ends on the byte boundary and the extra bits are zero, so 8 bits of 0xA0 pass, but 7 bits do
    // not. The last case claims 16 bits from a single byte.
    const std::vector<Case> cases{
        {"same bits", 19, 5, {0xA7}, true},  // bits past the length do not count
        {"padded to the byte", 19, 8, {0xA0}, true},
        {"set padding bit", 19, 8, {0xA1}, false},
        {"padding not on a byte boundary", 19, 7, {0xA0}, false},
        {"other code", 18, 5, {0xA0}, false},
        {"shorter input", 19, 4, {0xA0}, false},
        {"differing bit", 19, 5, {0xB0}, false},
        {"input too short", 19, 16, {0xA0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(preserves_embedded_body(e, c.code, c.bits, c.input), c.preserved) << c.name;
}

TEST(EmbeddedEntity, ReadingBitsFromARecord) {
    const DxfVersion dxf = DxfVersion::AC1018;
    const DwgVersion dwg = DwgVersion::AC18;
    const EncodedEmbeddedEntity line = encode_embedded_entity(share(Line::between({1, 2, 3}, {4, 5, 6})), dwg, dxf);
    // One bit before the body, so it starts off a byte boundary.
    DwgBitWriter w(dwg, dxf);
    w.write_bit(true);
    auto data = std::make_shared<std::vector<std::byte>>();
    // Copies the body bit by bit, highest bit first: bit 9 is in byte 1, shifted down by 6.
    // Writing whole bytes would also carry over the padding after the last bit.
    for (std::uint64_t i = 0; i < line.bit_length; ++i) w.write_bit((line.bytes[i / 8] >> (7 - i % 8)) & 1);
    // The last byte is only partly filled, so it has to be flushed before the buffer is taken.
    w.flush();
    *data = w.buffer();
    DwgMergedReader r(DwgBitReader(data, dxf, dwg));
    r.main().read_bit();
    // 64 bits more than the body run past the end of the data. The read gives nothing and leaves
    // the position at 1, just after the leading bit, so the next read with the right length still
    // finds the start of the body.
    EXPECT_FALSE(read_embedded_entity_bits(r, line.type_code, line.bit_length + 64, dwg, dxf));
    EXPECT_EQ(r.main().position_in_bits(), 1);
    const auto decoded = read_embedded_entity_bits(r, line.type_code, line.bit_length, dwg, dxf);
    const EntityType* back = entity_of(decoded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_if<Line>()->end, (Vector3{4, 5, 6}));
}

}  // namespace
