// DXF files up to AC1015 carry an MTEXT background and a hatch gradient only
// as round-trip data: the reader turns it back into the entity's values.

#include <gtest/gtest.h>

#include <string>

#include "plotwerk/io/dwg/tests/format_trip.hpp"

namespace plotwerk::io::dxf::reader {
namespace {

struct Drawing {
    CadDocument doc;
    Handle mtext, hatch;
};

// An MTEXT whose background lies only in its "ACAD" data, and a solid hatch
// whose gradient lies only in its colour data and a round-trip xrecord.
Drawing with_roundtrip_data(DxfVersion version) {
    Drawing d;
    CadDocument& doc = d.doc;
    doc.version = version;
    for (const char* name : {"ACAD", "GradientColor1ACI", "GradientColor2ACI"}) {
        AppId app = AppId::make(name);
        app.handle = doc.allocate_handle().value();
        doc.app_ids.add_or_replace(app);
    }
    MText m = MText::with_value("Stake 12", {1, 2, 0});
    ExtendedDataRecord acad("ACAD");
    acad.values = {XDataValue::string("ACAD_MTEXT_BBRT"), XDataValue::integer16(46), XDataValue::real(1.25),
                   XDataValue::integer16(64), XDataValue::integer32(static_cast<std::int32_t>(0xC3000007)),
                   XDataValue::integer16(91), XDataValue::integer32(3), XDataValue::string("ACAD_MTEXT_BERT")};
    m.common.extended_data_mut().add_record(acad);
    d.mtext = doc.add_entity(EntityType(m)).value();

    Hatch h = Hatch::solid();
    h.common.handle = doc.allocate_handle().value();
    Dictionary extension = Dictionary::make(doc.allocate_handle().value(), h.common.handle);
    XRecord roundtrip;
    roundtrip.handle = doc.allocate_handle().value();
    roundtrip.owner_handle = extension.handle;
    roundtrip.entries = {{1, XRecordText("GradientName")}, {1, XRecordText("invcylinder")}};
    extension.add_entry("ACAD_XREC_ROUNDTRIP", roundtrip.handle);
    h.common.rare_fields_mut().xdictionary_handle = extension.handle;
    for (auto [app, index] : {std::pair{"GradientColor1ACI", 5}, std::pair{"GradientColor2ACI", 2}}) {
        ExtendedDataRecord r(app);
        r.values = {XDataValue::integer16(static_cast<std::int16_t>(index))};
        h.common.extended_data_mut().add_record(r);
    }
    for (const ObjectType& o : {ObjectType(extension), ObjectType(roundtrip)}) doc.objects.insert_or_assign(o.handle(), o);
    d.hatch = doc.add_entity(EntityType(h)).value();
    return d;
}

TEST(DxfRoundTripData, Ac1015BackgroundAndGradientReadBack) {
    const Drawing d = with_roundtrip_data(DxfVersion::AC1015);
    const CadDocument back = dwg::testing::via_dxf(d.doc);
    ASSERT_EQ(back.version, DxfVersion::AC1015);
    const MText* m = back.get_entity(d.mtext) ? back.get_entity(d.mtext)->get_if<MText>() : nullptr;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->background_flags, 3);
    EXPECT_EQ(m->background_color, Color::index(7));
    EXPECT_EQ(m->fill_box_scale, 1.25);
    const Hatch* h = back.get_entity(d.hatch) ? back.get_entity(d.hatch)->get_if<Hatch>() : nullptr;
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->gradient);
    EXPECT_EQ(h->gradient_name, "INVCYLINDER");
    EXPECT_EQ(h->gradient_colors, (std::vector<GradientColor>{{0.0, Color::index(5)}, {1.0, Color::index(2)}}));
}

// Files from AC1018 on have groups of their own: the round-trip data there
// is only kept.
TEST(DxfRoundTripData, LaterVersionsKeepTheirOwnValues) {
    const Drawing d = with_roundtrip_data(DxfVersion::AC1018);
    const CadDocument back = dwg::testing::via_dxf(d.doc);
    ASSERT_EQ(back.version, DxfVersion::AC1018);
    EXPECT_EQ(back.get_entity(d.mtext)->get_if<MText>()->background_flags, 0);
    EXPECT_FALSE(back.get_entity(d.hatch)->get_if<Hatch>()->gradient);
}

}  // namespace
}  // namespace plotwerk::io::dxf::reader
