// Pass 2's mapping of dimensions, tolerances, viewports and hatches onto
// their entities, through whole builds of small objects sections: the
// clamped values and looked-up names, and the handles the builder reads
// itself after each body.

#include <gtest/gtest.h>

#include "plotwerk/io/dwg/tests/document_builder_fixture.hpp"

namespace plotwerk::io::dwg {
namespace {

using namespace testing;

template <typename T>
const T* entity_of(const Built& b, std::uint64_t h) {
    const EntityType* e = b.doc.get_entity(Handle(h));
    return e ? e->get_if<T>() : nullptr;
}

void common_dimension(W& w, std::int16_t attachment, std::uint64_t style, std::uint64_t block) {
    DwgBitWriter& m = w.main();
    m.write_3bit_double({0, 0, 1});
    m.write_2raw_double(5, 6);
    m.write_bit_double(0.5);
    m.write_byte(0);  // text placed by the user
    text_writer(w).write_variable_text("<>");
    m.write_bit_double(0);
    m.write_bit_double(0);
    m.write_3bit_double({1, 1, 1});
    m.write_bit_double(0);
    m.write_bit_short(attachment);
    m.write_bit_short(1);
    m.write_bit_double(1);
    m.write_bit_double(7.5);
    m.write_2raw_double(2, 3);
    w.handles().write_handle(5, style);
    w.handles().write_handle(5, block);
}

TEST(DwgEntityMapping, DimensionsAndTolerances) {
    ObjectsSection s(DxfVersion::AC1018);
    s.object(48, {0x1}, control({0x1F}, 0x1F, 0));
    s.object(49, {0x1F, 0x1}, block_header("*Model_Space", 0x70, 0x71, {0x40, 0x41}));
    // A linear dimension whose attachment 12 falls back to 5 and whose
    // style and block pass 1 never named.
    s.entity(21, {0x40, 0x1F, 0}, [](W& w) {
        common_dimension(w, 12, 0x77, 0x2A);
        DwgBitWriter& m = w.main();
        m.write_3bit_double({0, 0, 0});
        m.write_3bit_double({4, 0, 0});
        m.write_3bit_double({4, 2, 0});
        m.write_bit_double(0);
        m.write_bit_double(0.25);
    });
    // A tolerance with no dimension style handle.
    s.entity(46, {0x41, 0x1F, 0}, [](W& w) {
        DwgBitWriter& m = w.main();
        m.write_3bit_double({1, 2, 0});
        m.write_3bit_double({1, 0, 0});
        m.write_3bit_double({0, 0, 1});
        text_writer(w).write_variable_text("{\\Fgdt;j}%%v0.1");
        w.handles().write_handle(5, 0);
    });
    Built b = build(s);
    ASSERT_EQ(b.outcome.failed, 0u) << b.outcome.diagnostics.front().message;

    const Dimension* d = entity_of<Dimension>(b, 0x40);
    ASSERT_NE(d, nullptr);
    const auto* linear = std::get_if<DimensionLinear>(&d->kind);
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->second_point, (Vector3{4, 0, 0}));
    EXPECT_EQ(linear->definition_point, (Vector3{4, 2, 0}));
    EXPECT_EQ(linear->rotation, 0.25);
    const DimensionBase& base = d->base();
    EXPECT_EQ(base.attachment_point, 5);
    EXPECT_TRUE(base.user_positioned_text);
    EXPECT_EQ(base.text_override, "<>");
    EXPECT_EQ(base.text_middle_point, (Vector3{5, 6, 0.5}));
    EXPECT_EQ(base.clone_insertion_point, (Vector3{2, 3, 0}));
    EXPECT_EQ(base.definition_point, (Vector3{4, 2, 0}));
    EXPECT_EQ(base.actual_measurement, 7.5);
    EXPECT_EQ(base.style_name, "Standard");
    EXPECT_EQ(base.block_name, "*U42");

    const Tolerance* t = entity_of<Tolerance>(b, 0x41);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->text, "{\\Fgdt;j}%%v0.1");
    EXPECT_EQ(t->dimension_style, "");
    EXPECT_EQ(t->dimension_style_handle, Handle(0));
}

// The viewport's handles follow its body: frozen layers (zeros left out),
// the clip boundary, then, for R2000, one handle that is dropped, and the
// named and base UCS; R2007 adds four more.
TEST(DwgEntityMapping, ViewportHandlesByVersion) {
    for (const DxfVersion v : {DxfVersion::AC1015, DxfVersion::AC1021}) {
        SCOPED_TRACE(static_cast<int>(v));
        const DwgVersion f = family_of(v);
        // The viewport alone: its owner's record does not matter here.
        ObjectsSection s(v);
        s.entity(34, {0x40, 0x1F, 0}, [f](W& w) {
            DwgBitWriter& m = w.main();
            m.write_3bit_double({10, 20, 0});
            m.write_bit_double(4);
            m.write_bit_double(3);
            m.write_3bit_double({0, 0, 0});
            m.write_3bit_double({0, 0, 1});
            for (double d : {0.0, 12.0, 50.0, 0.0, 0.0, 0.0}) m.write_bit_double(d);
            for (int i = 0; i < 4; ++i) m.write_2raw_double(i, i);
            m.write_bit_short(100);
            if (f >= DwgVersion::AC21) m.write_bit_short(5);
            m.write_bit_long(2);               // frozen layers
            m.write_bit_long(0x8000 | 1 << 19);  // on, and the second of the four high flags
            text_writer(w).write_variable_text("");
            m.write_byte(9);  // render mode out of range
            m.write_bit(false);
            m.write_bit(false);
            m.write_3bit_double({0, 0, 0});
            m.write_3bit_double({1, 0, 0});
            m.write_3bit_double({0, 1, 0});
            m.write_bit_double(0);
            m.write_bit_short(0);
            if (f >= DwgVersion::AC18) m.write_bit_short(0);
            if (f >= DwgVersion::AC21) {
                m.write_bit(true);
                m.write_byte(1);
                m.write_bit_double(0);
                m.write_bit_double(0);
                w.write_cm_color(Color::index(9));
            }
            DwgBitWriter& h = w.handles();
            h.write_handle(5, 0x90);
            h.write_handle(5, 0);
            h.write_handle(5, 0x91);  // clip boundary
            if (f == DwgVersion::AC15) h.write_handle(5, 0x92);
            h.write_handle(5, 0x93);
            h.write_handle(5, 0x94);
            if (f >= DwgVersion::AC21)
                for (std::uint64_t x : {0x95u, 0x96u, 0x97u, 0x98u}) h.write_handle(5, x);
        });
        Built b = build(s);
        ASSERT_EQ(b.outcome.failed, 0u) << b.outcome.diagnostics.front().message;
        const Viewport* vp = entity_of<Viewport>(b, 0x40);
        ASSERT_NE(vp, nullptr);
        EXPECT_EQ(vp->frozen_layers, (std::vector<Handle>{Handle(0x90)}));
        EXPECT_EQ(vp->clip_boundary_handle, Handle(0x91));
        EXPECT_EQ(vp->named_ucs_handle, Handle(0x93));
        EXPECT_EQ(vp->base_ucs_handle, Handle(0x94));
        EXPECT_EQ(vp->sun_handle, Handle(f >= DwgVersion::AC21 ? 0x98 : 0));
        EXPECT_EQ(vp->render_mode, 0);
        EXPECT_EQ(vp->view_center, (Vector3{0, 0, 0}));
        EXPECT_EQ(vp->grid_spacing, (Vector3{3, 3, 0}));
        EXPECT_TRUE(vp->grid_flags[1]);
        EXPECT_FALSE(vp->grid_flags[0]);
        EXPECT_EQ(vp->grid_major, f >= DwgVersion::AC21 ? 5 : Viewport::make().grid_major);
        EXPECT_EQ(vp->ambient_color, f >= DwgVersion::AC21 ? Color::index(9) : Viewport::make().ambient_color);
    }
}

// A hatch's boundary objects: each path reads as many handles as its count.
TEST(DwgEntityMapping, HatchBoundaryObjectsPerPath) {
    ObjectsSection s(DxfVersion::AC1015);
    s.entity(78, {0x40, 0x1F, 0}, [](W& w) {
        DwgBitWriter& m = w.main();
        m.write_bit_double(0);
        m.write_3bit_double({0, 0, 1});
        text_writer(w).write_variable_text("SOLID");
        m.write_bit(true);   // solid fill
        m.write_bit(false);  // not associative
        m.write_bit_long(2);
        for (std::uint32_t count : {2u, 0u}) {
            m.write_bit_long(2);  // polyline path
            m.write_bit(false);
            m.write_bit(true);
            m.write_bit_long(3);
            for (int i = 0; i < 3; ++i) m.write_2raw_double(i, i * i);
            m.write_bit_long(static_cast<std::int32_t>(count));
        }
        m.write_bit_short(7);  // hatch style out of range
        m.write_bit_short(1);
        m.write_bit_long(0);  // seed points
        w.handles().write_handle(4, 0x50);
        w.handles().write_handle(4, 0x51);
    });
    Built b = build(s);
    ASSERT_EQ(b.outcome.failed, 0u) << b.outcome.diagnostics.front().message;
    const Hatch* h = entity_of<Hatch>(b, 0x40);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->boundary_paths.size(), 2u);
    EXPECT_EQ(h->boundary_paths[0].boundary_handles, (std::vector<Handle>{Handle(0x50), Handle(0x51)}));
    EXPECT_TRUE(h->boundary_paths[1].boundary_handles.empty());
    ASSERT_EQ(h->boundary_paths[0].edges.size(), 1u);
    const auto* poly = std::get_if<PolylineEdge>(&h->boundary_paths[0].edges[0]);
    ASSERT_NE(poly, nullptr);
    EXPECT_TRUE(poly->closed);
    EXPECT_EQ(poly->vertices.size(), 3u);
    EXPECT_EQ(h->boundary_paths[0].flags & 2, 2u);
    EXPECT_EQ(h->hatch_style, 0);
    EXPECT_TRUE(h->solid_fill);
    EXPECT_EQ(h->pattern.name, "SOLID");
}

// A 3D solid with SAT text and no wireframe point: the payload as text,
// modeler version 1, and (for text that is no model) the origin as its
// reference point; before R2007 no history handle.
TEST(DwgEntityMapping, ModelerEntities) {
    // From R2007 a solid names its history after the payload; before, it
    // has none.
    for (const DxfVersion v : {DxfVersion::AC1018, DxfVersion::AC1021}) {
        SCOPED_TRACE(static_cast<int>(v));
        const bool r2007 = v == DxfVersion::AC1021;
        ObjectsSection s(v);
        s.entity(38, {0x40, 0x1F, 0}, [r2007](W& w) {
            DwgBitWriter& m = w.main();
            m.write_bit(false);  // not empty
            m.write_bit(false);
            m.write_bit_short(1);
            std::vector<std::byte> bytes;
            for (char c : std::string_view("ab c\n")) {
                const auto b = static_cast<std::uint8_t>(c);
                bytes.push_back(std::byte(b >= 33 ? static_cast<std::uint8_t>(159 - b) : b));
            }
            m.write_bit_long(static_cast<std::int32_t>(bytes.size()));
            m.write_bytes(bytes);
            m.write_bit_long(0);
            m.write_bit(false);  // no wireframe
            m.write_bit(true);   // trailing: empty
            if (r2007) {
                m.write_bit_long(0);  // the text payload's one value
                w.handles().write_handle(5, 0x55);
            }
        });
        Built b = build(s);
        ASSERT_EQ(b.outcome.failed, 0u) << b.outcome.diagnostics.front().message;
        const Solid3D* solid = entity_of<Solid3D>(b, 0x40);
        ASSERT_NE(solid, nullptr);
        EXPECT_EQ(solid->acis_data.sat, "ab c\n");
        EXPECT_EQ(solid->acis_data.modeler_version, 1);
        EXPECT_FALSE(solid->acis_data.is_binary);
        EXPECT_EQ(solid->reference_point, (Vector3{0, 0, 0}));
        EXPECT_EQ(solid->history_handle, r2007 ? std::optional<Handle>(Handle(0x55)) : std::nullopt);
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
