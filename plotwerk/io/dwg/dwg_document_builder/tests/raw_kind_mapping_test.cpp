// Pass 2's mapping of surfaces (with their embedded curves) and lights.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/dwg_stream_writers/object_writer/entities/acis.hpp"
#include "plotwerk/io/dwg/embedded_entity.hpp"
#include "plotwerk/io/dwg/tests/document_builder_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace testing;

// Bits go most significant first: bit 0 is the 0x80 bit of bytes[0], bit 9 the 0x40 bit of
// bytes[1]. Copying bit by bit lets a block start at any bit position of the target. The caller
// must keep bits within 8 * bytes.size(), as nothing here checks it.
void copy_bits(DwgBitWriter& to, const std::vector<std::uint8_t>& bytes, std::uint64_t bits) {
    for (std::uint64_t i = 0; i < bits; ++i) to.write_bit((bytes[i / 8] >> (7 - i % 8)) & 1);
}

// An empty modeler block as the object writer writes it for the version.
void empty_modeler_block(DwgBitWriter& m, DxfVersion version) {
    CadDocument doc;
    doc.version = version;
    auto w = DwgObjectWriter::create(doc);
    // A fatal assertion returns from this helper only. The test is marked failed, but its caller
    // goes on without the block.
    ASSERT_TRUE(w.has_value());
    write_acis_data_impl(*w, {}, AcisData{}, {}, {}, false);
    DwgBitWriter& main = w->merged.main();
    // The length is taken before flush(), so bits added to fill the last byte are not counted as
    // data and do not shift the fields that follow the block.
    const auto bits = static_cast<std::uint64_t>(main.position_in_bits());
    main.flush();
    std::vector<std::uint8_t> bytes;
    for (std::byte b : main.buffer()) bytes.push_back(static_cast<std::uint8_t>(b));
    copy_bits(m, bytes, bits);
}

void identity_matrix(DwgBitWriter& m) {
    // The ones fall at i = 0, 5, 10 and 15, the diagonal of a 4x4 matrix, so row and column order
    // give the same bits.
    for (int i = 0; i < 16; ++i) m.write_bit_double(i % 5 == 0 ? 1 : 0);
}

void sweep_options(DwgBitWriter& m) {
    // The fields carry no tags, so one too many or too few here shifts everything after it. The
    // leading 0.1 comes back as the draft angle.
    for (double v : {0.1, 0.0, 0.0, 0.0, 1.0, 0.0}) m.write_bit_double(v);
    m.write_bit(false);
    m.write_bit_short(0);
    m.write_bit_short(0);
    m.write_bit(false);
    m.write_bit(false);
    m.write_bit(false);
    m.write_3bit_double({0, 0, 1});
    m.write_bit(false);
    m.write_bit(false);
    identity_matrix(m);
    identity_matrix(m);
}

TEST(DwgRawKindMapping, SurfacesWithEmbeddedCurvesAndLights) {
    // The section, the modeler block and the embedded circle must agree on the version. The
    // DwgVersion::AC18 passed to the circle's encoder has to change along with it.
    const DxfVersion version = DxfVersion::AC1018;
    ObjectsSection s(version);
    s.object(48, {0x1}, control({0x1F}, 0x1F, 0));
    // 0x40 and 0x41 are the handles of the two entities below, which the lookups at the end ask
    // for.
    s.object(49, {0x1F, 0x1}, block_header("*Model_Space", 0x70, 0x71, {0x40, 0x41}));
    // An extruded surface whose profile is a circle.
    s.entity(500, {0x40, 0x1F, 0}, [&](W& w) {
        DwgBitWriter& m = w.main();
        empty_modeler_block(m, version);
        m.write_bit_short(6);  // u isolines
        m.write_bit_short(7);  // v isolines
        sweep_options(m);
        m.write_3bit_double({0, 0, 5});
        identity_matrix(m);
        Circle c = Circle::make();
        c.center = {1, 2, 0}, c.radius = 3;
        const EncodedEmbeddedEntity profile =
            encode_embedded_entity(std::make_shared<const EntityType>(c), DwgVersion::AC18, version);
        m.write_bit_long(static_cast<std::int32_t>(profile.type_code));
        m.write_bit_long(static_cast<std::int32_t>(profile.bit_length));
        // The copy stops at the bit length written just before, not at the end of the last byte.
        copy_bits(m, profile.bytes, profile.bit_length);
    });
    s.entity(501, {0x41, 0x1F, 0}, [](W& w) {
        DwgBitWriter& m = w.main();
        m.write_bit_long(1);
        text_writer(w).write_variable_text("Spot");
        m.write_bit_long(3);
        m.write_bit(true);
        w.write_cm_color(Color::index(2));
        m.write_bit(true);
        m.write_bit_double(2.5);
        m.write_3bit_double({1, 2, 3});
        m.write_3bit_double({4, 5, 6});
        m.write_bit_long(1);
        m.write_bit(true);
        m.write_bit_double(1);
        m.write_bit_double(9);
        m.write_bit_double(0.5);
        m.write_bit_double(0.75);
        m.write_bit(true);
        m.write_bit_long(1);
        m.write_bit_short(256);
        m.write_byte(3);
    });
    auto classes = [](CadDocument& doc) {
        const std::pair<const char*, const char*> names[] = {{"EXTRUDEDSURFACE", "AcDbExtrudedSurface"},
                                                             {"LIGHT", "AcDbLight"}};
        // Numbers follow the order of the names: EXTRUDEDSURFACE gets 500 and LIGHT 501, the types
        // the records above were written with. Reordering the list would swap them.
        std::int16_t number = 500;
        for (const auto& [dxf, cls] : names) {
            DxfClass c = DxfClass::make(dxf, cls);
            c.class_number = number++;
            c.is_an_entity = true;
            c.item_class_id = 0x1F2;
            doc.classes.add_or_update(c);
        }
    };
    Built b = build(s, classes);
    // The message is evaluated only when the assertion fails, so front() is not called on an empty
    // list after a good build.
    ASSERT_EQ(b.outcome.failed, 0u) << b.outcome.diagnostics.front().message;

    const EntityType* se = b.doc.get_entity(Handle(0x40));
    ASSERT_NE(se, nullptr);
    const Surface* surface = se->get_if<Surface>();
    ASSERT_NE(surface, nullptr) << se->entity_type();
    EXPECT_EQ(surface->kind, SurfaceKind::Extruded);
    EXPECT_EQ(surface->u_isolines, 6);
    EXPECT_EQ(surface->v_isolines, 7);
    const auto* extruded = std::get_if<ExtrudedSurfaceData>(&surface->surface_data);
    ASSERT_NE(extruded, nullptr);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(extruded->sweep_vector, (Vector3{0, 0, 5}));
    EXPECT_EQ(extruded->sweep.draft_angle, 0.1);
    ASSERT_NE(extruded->profile, nullptr);
    const Circle* profile = extruded->profile->get_if<Circle>();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->center, (Vector3{1, 2, 0}));
    EXPECT_EQ(profile->radius, 3);

    const EntityType* le = b.doc.get_entity(Handle(0x41));
    ASSERT_NE(le, nullptr);
    const Light* light = le->get_if<Light>();
    ASSERT_NE(light, nullptr) << le->entity_type();
    EXPECT_EQ(light->name, "Spot");
    EXPECT_EQ(light->light_type, 3);
    EXPECT_TRUE(light->is_on && light->plot_glyph && light->cast_shadows && light->use_attenuation_limits);
    EXPECT_EQ(light->color, Color::index(2));
    EXPECT_EQ(light->intensity, 2.5);
    EXPECT_EQ(light->target, (Vector3{4, 5, 6}));
    EXPECT_EQ(light->attenuation_end, 9);
    EXPECT_EQ(light->falloff_angle, 0.75);
    EXPECT_EQ(light->shadow_map_size, 256);
    EXPECT_EQ(light->shadow_map_softness, 3);
    // The record ends with the shadow softness byte and no photometric data follows.
    EXPECT_FALSE(light->has_photometric_data);
}

}  // namespace
}  // namespace plotwerk::io::dwg
