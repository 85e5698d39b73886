// The extended entity kinds whose stored DXF groups give their record
// values: the values those groups give, and the records written from them
// at every version read back through our entity decoders.

#include <gtest/gtest.h>

#include <string>

#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/common_data.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/entities/dispatch.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/object_reader/type_codes.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/dynamic_block.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/entity_kinds.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"
#include "plotwerk/entities/extended_fields.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace ent = object_reader::entities;
namespace sp = objects::semantic_property;
using V = ExtendedEntityData::Variant;

// Builds extended entities from DXF group pairs, checks the values parsed from those groups, then
// writes each entity to a DWG record and decodes it to see the same values again. Most tests go
// through ExtendedKindEncoder::each, which puts the entity in a fresh drawing with write_one and
// passes the opened record to a check that usually calls body_of. The readers inside a Decoded
// advance as they are used: common data is read first, the body follows, and a record can be
// decoded only once. The proxy and OLE tests drive the same steps themselves, and a last test
// covers an entity without groups.
Vector3 v3(const DwgPoint3& p) { return {p.x, p.y, p.z}; }

// Sets the variant, the groups and the layer and leaves the rest at its default. A kind that needs
// more, such as the sub-kind of a dynamic-block entity, must have it set by the caller afterwards.
ExtendedEntity extended(V variant, std::vector<CodeTextPair> pairs) {
    ExtendedEntity x;
    x.data.variant = variant;
    x.data.pairs = std::move(pairs);
    x.common.layer = InternedName("Notes");
    return x;
}

// The values an entity's groups give, as their kind's data.
template <typename T>
T fields_of(const ExtendedEntity& x) {
    // A wrong kind is recorded as a failure and a default T is returned, because a fatal assertion
    // cannot be used in a function that returns a value. The checks that follow then run on empty
    // data.
    const ExtendedFields f = extended_fields_from_pairs(x);
    EXPECT_TRUE(std::holds_alternative<T>(f));
    return std::holds_alternative<T>(f) ? std::get<T>(f) : T{};
}

// One written record with its common data read, and the code its body is
// dispatched under.
struct Decoded {
    // Owns the readers that decoding continues with, so it has to live as long as the checks that
    // use them.
    testing::WrittenRecord w;
    EntityCommonData common;
    // The code the decoder is chosen by, which may be translated from a class number; written_code
    // keeps the number that stands in the record.
    std::uint16_t code = 0;
    std::uint16_t written_code = 0;
};

Decoded write_one(DxfVersion v, const ExtendedEntity& x, bool with_class) {
    testing::WriterFixture f = testing::writer_fixture(v);
    const std::string name(x.class_name());
    // Adding the class beforehand covers a drawing that already lists it; without it the class is
    // left to the writer.
    if (with_class) f.doc.classes.add_or_update(testing::entity_class(name, "AcDbEntity"));
    // Text kinds refer to their style by name, so a "Notes" style with a handle must be in the
    // table before the record is written.
    TextStyle style = TextStyle::make("Notes");
    style.handle = f.doc.allocate_handle().value();
    (void)f.doc.text_styles.add(style);
    const Handle h = f.doc.add_entity(x).value();
    testing::WrittenRecord w = testing::written_record(f.doc, h);
    // Refers into w, so it may be used only until w is moved into the result at the end.
    DwgMergedReader& r = w.record.reader;
    // Has to run before any body decoding: it takes the common part off the streams and leaves
    // them where the body begins.
    EntityCommonData common = read_common_entity_data(w.reader, r, w.record.type_code);
    std::uint16_t code = w.record.type_code;
    // The writer lists the class of every entity kind it writes.
    if (code >= 500) code = object_reader::dxf_name_to_type_code(name).value_or(code);
    const std::uint16_t written = w.record.type_code;
    return {std::move(w), std::move(common), code, written};
}

template <typename T>
T body_of(Decoded& d) {
    // Advances the readers held in d, hence the non-const reference. A second call on the same d
    // would start where the first one stopped.
    auto body = ent::decode_entity_body(d.w.reader, d.w.record.reader, d.code, d.common, {});
    EXPECT_TRUE(body);
    // True is the good outcome here: the record was read without an error.
    EXPECT_TRUE(d.w.record.reader.check_error());
    // A null pointer covers both a failed decode and a body of another kind. The default T keeps
    // the caller's comparisons running after the recorded failure.
    const T* t = body ? std::get_if<T>(&*body) : nullptr;
    EXPECT_TRUE(t);
    return t ? *t : T{};
}

// Each kind is written with and without its class listed beforehand at
// every version: under its class's number, or its fixed fallback code.
class ExtendedKindEncoder : public ::testing::TestWithParam<DxfVersion> {
protected:
    template <typename F>
    void each(const ExtendedEntity& x, std::uint16_t fallback, F check) {
        for (bool with_class : {false, true}) {
            SCOPED_TRACE(with_class);
            // Built anew in each pass, so neither the class list nor the reader positions carry
            // over from the other one.
            Decoded d = write_one(GetParam(), x, with_class);
            // Either outcome is accepted in both passes; the code is printed because it tells
            // which way the record went. An ASSERT that fails inside check ends only that call,
            // and the other pass still runs.
            EXPECT_TRUE(d.written_code == fallback || d.written_code >= 500) << d.written_code;
            check(d);
        }
    }
};

TEST_P(ExtendedKindEncoder, CameraAndSectionObject) {
    const ExtendedEntity camera = extended(V::Camera, {{100, "AcDbCamera"}, {340, "2A"}});
    // Handles in groups are hexadecimal text: "2A" is 0x2A, not a decimal number.
    EXPECT_EQ(fields_of<CameraData>(camera).view_handle, Handle(0x2A));
    each(camera, 0xFFEC, [](Decoded& d) { EXPECT_EQ(body_of<ent::CameraData>(d).view.value, 0x2Au); });

    // The section's own codes count only under its marker; the vertex lists
    // under any.
    const ExtendedEntity section = extended(
        V::SectionObject,
        {{1, "outside"}, {100, "AcDbSection"}, {90, "3"}, {91, "-7"}, {1, "Section A"}, {10, "0"}, {20, "1"},
         {30, "0"}, {40, "12.5"}, {41, "-2"}, {70, "40"}, {62, "5"}, {92, "3"}, {11, "0"}, {21, "0"}, {31, "0"},
         {11, "10"}, {21, "0"}, {11, "10"}, {21, "5"}, {31, "0"}, {93, "1"}, {12, "1"}, {22, "2"}, {32, "3"},
         {360, "31"}});
    // Written out by hand and used twice: against the values parsed from the groups and against
    // those decoded from the record, so that an error common to both paths cannot hide.
    SectionObjectData s;
    s.state = 3;
    s.flags = -7;
    s.name = "Section A";
    s.vertical_direction = {0, 1, 0};
    s.top_height = 12.5;
    s.bottom_height = -2;
    s.indicator_transparency = 40;
    s.indicator_color = Color::from_index(5);
    s.vertices = {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}};
    s.back_line_vertices = {{1, 2, 3}};
    s.geometry_settings_handle = Handle(0x31);
    EXPECT_EQ(fields_of<SectionObjectData>(section), s);
    each(section, 0xFFEB, [&](Decoded& d) {
        const ent::SectionObjectData b = body_of<ent::SectionObjectData>(d);
        SectionObjectData back;
        // Copies the decoder's structure into the model's type, so one comparison covers all the
        // fields that type compares.
        entity_kinds::section_object_pairs(back, b, entity_kinds::ToModel{});
        EXPECT_EQ(back, s);
    });
}

TEST_P(ExtendedKindEncoder, ArcAlignedAndRemoteText) {
    // The six lengths go out as number texts (1e20 without an exponent).
    const ExtendedEntity arc = extended(
        V::ArcAlignedText,
        {{100, "AcDbArcAlignedText"}, {1, "Curved"},  {2, "txt"},      {3, "big"},   {7, "Notes"},     {10, "5"},
         {20, "6"},                   {40, "4"},      {41, "0.75"},    {42, "2.0"},  {43, "-0.125"},   {44, "1e20"},
         {45, "0.1"},                 {46, "-2.5"},   {50, "90"},      {51, "180"},  {70, "1"},        {71, "2"},
         {72, "2"},                   {73, "1"},      {74, "1"},       {76, "1"},    {77, "128"},      {78, "34"},
         {79, "1"},                   {90, "12648430"}, {280, "0"},    {330, "44"}});
    // The order of the codes is not that of the fields: group 42 gives the text height 2.0 and
    // group 41 the width factor 0.75.
    const ArcAlignedTextData a = fields_of<ArcAlignedTextData>(arc);
    EXPECT_EQ(a.text_height, 2.0);
    EXPECT_EQ(a.width_factor, 0.75);
    EXPECT_EQ(a.offset_from_arc, 1e20);
    // Group 51 holds degrees: "180" becomes pi. The conversion may round, hence the comparison
    // with a small tolerance, while the plain numbers above are compared exactly.
    EXPECT_DOUBLE_EQ(a.end_angle, 3.141592653589793);
    // The decimal text 12648430 is 0xC0FFEE.
    EXPECT_EQ(a.color_value, 0x00C0FFEE);
    EXPECT_EQ(a.arc_handle, Handle(0x44));
    each(arc, 0xFFEA, [&](Decoded& d) {
        const ent::ArcAlignedTextData b = body_of<ent::ArcAlignedTextData>(d);
        // Filled by position, so the order must follow the declaration of ArcAlignedTextData.
        // Swapping two neighbours of the same type, such as the right and left offsets, would
        // still compile.
        const ArcAlignedTextData back{b.text_height,     b.width_factor,
                                      b.char_spacing,    b.style_name,
                                      b.font_name,       b.bigfont_name,
                                      b.text,            b.offset_from_arc,
                                      b.right_offset,    b.left_offset,
                                      v3(b.center),      b.radius,
                                      b.start_angle,     b.end_angle,
                                      v3(b.normal),      b.color,
                                      b.char_set,        b.pitch_and_family,
                                      b.font_type,       b.bold,
                                      b.italic,          b.underline,
                                      b.alignment,       b.reversed,
                                      b.wizard,          b.side,
                                      b.direction,       b.arc};
        EXPECT_EQ(back, a);
    });

    // The style is found by its name, ignoring case.
    const ExtendedEntity remote = extended(
        V::RemoteText, {{100, "AcDbRText"}, {10, "1"}, {20, "2"}, {30, "3"}, {210, "0"}, {220, "-1"}, {230, "0"},
                        {50, "0.25"}, {40, "3.5"}, {70, "2"}, {7, "NOTES"}, {1, "$(getvar,dwgname)"}});
    const RemoteTextData t = fields_of<RemoteTextData>(remote);
    each(remote, 0xFFE9, [&](Decoded& d) {
        const ent::RemoteTextData b = body_of<ent::RemoteTextData>(d);
        EXPECT_EQ(v3(b.insertion_point), Vector3(1, 2, 3));
        EXPECT_EQ(v3(b.extrusion), Vector3(0, -1, 0));
        EXPECT_EQ(b.rotation, 0.25);
        EXPECT_EQ(b.height, 3.5);
        EXPECT_EQ(b.flags, 2);
        EXPECT_EQ(b.text, t.contents);
        // The style's handle is allocated separately in each drawing, so the check is only that
        // "NOTES" led to some style and not to the null handle.
        EXPECT_NE(b.style.value, 0u);
    });
}

TEST_P(ExtendedKindEncoder, PositionMarker) {
    // Codes repeat, and their order decides the meaning: the first 40 is the radius 2.5 and the
    // second, after the notes, the landing gap 0.5. The 290 here makes the text visible; the next
    // 290, added by each case, says whether there is a text.
    const std::vector<CodeTextPair> marker{{100, "AcDbGeoPositionMarker"}, {90, "1"},  {10, "100"}, {20, "200"},
                                           {30, "0"},  {40, "2.5"},  {1, "Benchmark 7"}, {40, "0.5"},
                                           {290, "1"}, {280, "2"}};
    struct Case {
        const char* name;
        std::vector<CodeTextPair> more;
        // Two separate facts: has_text is whether the record carries a text, stored whether the
        // groups held that text themselves. They differ in the middle case.
        bool has_text;
        bool stored;
        const char* text;
        Vector3 at;
        double height;
    } cases[] = {
        {"no text", {{290, "0"}}, false, false, "", {}, 0},
        {"text made from the notes", {{290, "1"}}, true, false, "Benchmark 7", {100, 200, 0}, 2.5},
        {"stored text",
         {{290, "1"}, {100, "AcDbMTextObjectEmbedded"}, {1, "Stored"}, {10, "7"}, {20, "8"}, {40, "1.25"}},
         true,
         true,
         "Stored",
         {7, 8, 0},
         1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CodeTextPair> pairs = marker;
        // The additions must come last, since their leading 290 counts as the second one.
        pairs.insert(pairs.end(), c.more.begin(), c.more.end());
        const ExtendedEntity x = extended(V::PositionMarker, pairs);
        const GeoPositionMarkerData m = fields_of<GeoPositionMarkerData>(x);
        EXPECT_EQ(m.has_text, c.has_text);
        // In the middle case the model has no text object although has_text is true. The record
        // still gets one: the notes "Benchmark 7" at the marker's position (100, 200, 0), with
        // height 2.5, the same number as the radius.
        EXPECT_EQ(m.text_mtext.has_value(), c.stored);
        each(x, 0xFFE8, [&](Decoded& d) {
            const ent::GeoPositionMarkerData b = body_of<ent::GeoPositionMarkerData>(d);
            EXPECT_EQ(b.marker_type, 1);
            EXPECT_EQ(v3(b.position), Vector3(100, 200, 0));
            EXPECT_EQ(b.radius, 2.5);
            EXPECT_EQ(b.notes, "Benchmark 7");
            EXPECT_EQ(b.landing_gap, 0.5);
            EXPECT_TRUE(b.text_visible);
            EXPECT_EQ(b.text_alignment, 2);
            EXPECT_EQ(b.has_text, c.has_text);
            // Fatal, because the text is dereferenced below; the case without a text returns
            // before that.
            ASSERT_EQ(b.mtext.has_value(), c.has_text);
            if (!c.has_text) return;
            EXPECT_EQ(b.mtext->text, c.text);
            EXPECT_EQ(v3(b.mtext->insertion_point), c.at);
            EXPECT_EQ(b.mtext->text_height, c.height);
        });
    }
}

TEST_P(ExtendedKindEncoder, CoordinationModelOleFrameAndLayoutPrintConfig) {
    // Sixteen reals make the transform, a seventeenth the unit scale.
    std::vector<CodeTextPair> pairs{{100, "AcDbNavisworksModel"}, {70, "1"}, {340, "55"}};
    // Runs from -3 in steps of 0.5, so that no two values are alike and a shifted entry shows.
    // Index 15 gives 4.5, the last of the transform, and index 16 gives 5.0, the unit scale.
    // Halves survive the six decimals of to_string exactly.
    for (int i = 0; i < 17; ++i) pairs.push_back({40, std::to_string(0.5 * i - 3)});
    const ExtendedEntity model = extended(V::CoordinationModel, pairs);
    const CoordinationModelData c = fields_of<CoordinationModelData>(model);
    EXPECT_EQ(c.transform[15], 4.5);
    EXPECT_EQ(c.unit_scale, 5.0);
    each(model, 0xFFE7, [&](Decoded& d) {
        const ent::CoordinationModelData b = body_of<ent::CoordinationModelData>(d);
        EXPECT_EQ(b.version, 1);
        EXPECT_EQ(b.definition, Handle(0x55));
        EXPECT_EQ(b.transform, c.transform);
        EXPECT_EQ(b.unit_scale_factor, c.unit_scale);
    });

    // No fixed code: type 0 without the class; its decoder is called directly.
    each(extended(V::LayoutPrintConfig, {{93, "3"}}), 0, [&](Decoded& d) {
        const ent::LayoutPrintConfigData b = ent::read_layout_print_config(d.w.record.reader);
        EXPECT_TRUE(d.w.record.reader.check_error());
        EXPECT_EQ(b.class_version, 3);
        EXPECT_EQ(b.flags, 0);
    });

    // A fixed type code whatever the classes say.
    const ExtendedEntity ole =
        extended(V::OleObject, {{70, "5"}, {71, "2"}, {90, "9"}, {310, "010203040506"}, {311, "070809"}});
    const OleFrameData o = fields_of<OleFrameData>(ole);
    // The bytes of groups 310 and 311 are joined in order, six and three, which makes the nine
    // that group 90 announces.
    EXPECT_EQ(o.payload.encode(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Does not use each, which would also accept a class number; here the type must be 43 in both
    // passes.
    for (bool with_class : {false, true}) {
        Decoded d = write_one(GetParam(), ole, with_class);
        ASSERT_EQ(d.written_code, 43);
        const ent::OleFrameData b = body_of<ent::OleFrameData>(d);
        EXPECT_EQ(b.flags, 5);
        // The mode 2 from group 71 is expected back from AC1015 on; before that it reads as 0.
        EXPECT_EQ(b.mode, GetParam() >= DxfVersion::AC1015 ? 2 : 0);
        EXPECT_EQ(b.payload, o.payload);
    }
}

// A point cloud with its extents and display values; the decoder reads the
// display part before AC1027 only, and so does the encoder.
TEST_P(ExtendedKindEncoder, PointCloud) {
    const ExtendedEntity cloud = extended(
        V::PointCloud,
        {{100, "AcDbPointCloud"}, {70, "2"},   {10, "1"},     {20, "2"},    {30, "3"},  {1, "scan.rcp"},
         {90, "0"},               {11, "-1"},  {21, "-2"},    {31, "-3"},   {12, "4"},  {22, "5"},
         {32, "6"},               {92, "4294967297"},          {3, "Site"},  {13, "9"},  {23, "9"},
         {210, "1"},              {220, "0"},  {230, "0"},    {211, "0"},   {221, "1"}, {231, "0"},
         {212, "0"},              {222, "0"},  {232, "1"},    {330, "61"},  {360, "62"}, {290, "1"},
         {71, "4"},               {40, "0"},   {41, "1"},     {42, "0.25"}, {43, "0.75"}});
    const PointCloudData p = fields_of<PointCloudData>(cloud);
    // 4294967297 is 2^32 + 1, so a count cut to 32 bits would come back as 1.
    EXPECT_EQ(p.point_count, 0x1'0000'0001ull);
    // Groups 13 and 23 come without a 33, which leaves z at 0.
    EXPECT_EQ(p.ucs_origin, Vector3(9, 9, 0));
    EXPECT_EQ(p.definition_handle, Handle(0x61));
    // Must follow the same version limit as the encoder and the decoder, or the expectation below
    // resets the wrong fields.
    const bool display_part = GetParam() < DxfVersion::AC1027;
    each(cloud, 0xFFE6, [&](Decoded& d) {
        const ent::PointCloudData b = body_of<ent::PointCloudData>(d);
        PointCloudData back;
        entity_kinds::point_cloud_pairs(back, b, entity_kinds::ToModel{});
        // Set by hand from the decoder's four separate values, in the order of groups 40 to 43: 0,
        // 1, 0.25, 0.75.
        back.intensity_limits = {b.intensity_min, b.intensity_max, b.intensity_low, b.intensity_high};
        PointCloudData expected = p;
        if (!display_part) {
            // A default object supplies the values of the fields the record does not carry, so the
            // expectation follows the type's defaults if they change.
            const PointCloudData none;
            expected.definition_handle = none.definition_handle;
            expected.reactor_handle = none.reactor_handle;
            expected.show_intensity = none.show_intensity;
            expected.intensity_scheme = none.intensity_scheme;
            expected.intensity_limits = none.intensity_limits;
        }
        EXPECT_EQ(back, expected);
        EXPECT_TRUE(b.clips.empty());
    });
}

TEST_P(ExtendedKindEncoder, ProxyEntity) {
    const DxfVersion v = GetParam();
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named);
        // Graphics first, then the entity data and its references.
        const std::string id = named ? "501" : "30000";
        // Group 95 packs two numbers: 196635 = 3 * 65536 + 27, maintenance 3 and version 27. Group
        // 92 counts bytes (4, so 32 bits) but group 93 counts bits: 21 of the 24 in DEADB8. The
        // last three bits of B8 are zero, so leaving them out loses nothing.
        std::vector<CodeTextPair> pairs{{100, "AcDbProxyEntity"}, {90, "498"}, {91, id}, {95, "196635"},
                                        {70, "1"},  {92, "4"},  {310, "10203040"}, {93, "21"},
                                        {310, "DEADB8"}, {350, "81"}, {360, "82"}, {330, "83"}, {340, "84"}, {94, "0"}};
        ExtendedEntity x = extended(V::ProxyEntity, pairs);
        const ProxyEntityData p = fields_of<ProxyEntityData>(x);
        EXPECT_EQ(p.class_id, named ? 501u : 30000u);
        EXPECT_EQ(p.version, 27u);
        EXPECT_EQ(p.maintenance_version, 3u);
        EXPECT_EQ(p.graphics.bit_count, 32u);
        EXPECT_EQ(p.data.bit_count, 21u);
        testing::WriterFixture f = testing::writer_fixture(v);
        const Handle h = f.doc.add_entity(x).value();
        testing::WrittenRecord w = testing::written_record(f.doc, h);
        // The record has the fixed type 498 whatever class id the proxy holds, so the decoder is
        // called with that code and no name lookup is needed.
        ASSERT_EQ(w.record.type_code, 498);
        DwgMergedReader& r = w.record.reader;
        const EntityCommonData common = read_common_entity_data(w.reader, r, w.record.type_code);
        const auto body = ent::decode_entity_body(w.reader, r, 498, common, {});
        ASSERT_TRUE(body);
        // Two layers to unwrap: the body holds a proxy result, and that result holds the proxy
        // data as one of its alternatives.
        const auto* result = std::get_if<ent::ProxyEntityResult>(&*body);
        ASSERT_TRUE(result);
        const auto* b = std::get_if<ent::ProxyEntityData>(result);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->application_class_id, p.class_id);
        // A proxy without a name of its own takes that of the written
        // class its id numbers, or none.
        EXPECT_EQ(b->class_name.empty(), v < DxfVersion::AC1018 || !named) << b->class_name;
        EXPECT_EQ(b->version, 27u);
        EXPECT_EQ(b->maintenance_release, 3u);
        // Expected to be set from AC1015 on and clear before it, independently of the groups.
        EXPECT_EQ(b->data_format, v >= DxfVersion::AC1015);
        EXPECT_EQ(b->graphics, p.graphics);
        // The decoded main part may hold more bits than were given, so only a lower bound is
        // checked and the first 21 bits are cut out for the comparison.
        ASSERT_GE(b->payload.main.bit_count, 21u);
        EXPECT_EQ(sp::ProxyPayload::from_data(b->payload.main.data(), 21, true), p.data);
        ASSERT_EQ(b->payload.references.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            // The references keep the order of their groups: 350, 360, 330 and 340 give handles
            // 0x81 to 0x84, with reference kinds numbered 1 to 4.
            EXPECT_EQ(b->payload.references[i].handle, Handle(0x81 + i));
            EXPECT_EQ(b->payload.references[i].kind, static_cast<ReferenceKind>(i + 1));
        }
    }
}

// The parameter comes from the groups under each layer's marker and reads
// back through the dynamic-block decoder under the entity kind's name.
TEST_P(ExtendedKindEncoder, AngularConstraintParameterEntity) {
    // Codes repeat under different markers and mean different things: 1011 to 1031 are the end
    // point (4, 6, 0) under the two-point marker and the first vector (1, 0, 0) under the last
    // one. Likewise 280 is a flag of the parameter first and one of the constraint later. Moving a
    // group past a marker changes which field it fills.
    ExtendedEntity x = extended(
        V::DynamicBlockEntity,
        {{100, "AcDbEvalExpr"},       {90, "7"},        {98, "33"},       {99, "4"},
         {100, "AcDbBlockElement"},   {300, "Angle1"},  {98, "33"},       {99, "4"},
         {100, "AcDbBlockParameter"}, {280, "1"},       {281, "0"},       {100, "AcDbBlock2PtParameter"},
         {1010, "1"},                 {1020, "2"},      {1030, "0"},      {1011, "4"},
         {1021, "6"},                 {1031, "0"},      {92, "5"},        {301, "GripA"},
         {177, "2"},                  {100, "AcDbBlockConstraintParameter"}, {330, "91"},
         {100, "AcDbBlockAngularConstraintParameterEntity"},              {1011, "1"},
         {1021, "0"},                 {1031, "0"},      {1012, "0"},      {1022, "1"},
         {1032, "0"},                 {305, "d1"},      {306, "angle"},   {140, "0.5"},
         {280, "1"},                  {96, "2"},        {128, "0.1"},     {131, "0.25"},
         {131, "0.75"}});
    // Chooses the class among the dynamic-block entities. The name is asserted at once because the
    // class listing in write_one and the lookup of the type code both start from it.
    x.data.sub_kind = 8;
    ASSERT_EQ(x.class_name(), "BLOCKANGULARCONSTRAINTPARAMETERENTITY");
    each(x, 0, [&](Decoded& d) {
        // Called with the kind's name instead of through body_of, since this body is read by the
        // dynamic-block decoder. Common data is already off the stream, as write_one has read it.
        const auto back = object_reader::dynamic_block::read_dynamic_block_data(
            d.w.record.reader, "BLOCKANGULARCONSTRAINTPARAMETERENTITY");
        ASSERT_TRUE(back);
        EXPECT_TRUE(d.w.record.reader.check_error());
        EXPECT_EQ(back->kind, DynamicBlockKind::AngularConstraintParameterEntity);
        const auto* p = std::get_if<BlockAngularConstraintParameter>(&back->payload);
        ASSERT_TRUE(p);
        const BlockTwoPointParameter& two = p->constraint.parameter;
        EXPECT_EQ(two.parameter.element.name, "Angle1");
        EXPECT_TRUE(two.parameter.first_flag);
        EXPECT_EQ(two.base_point, Vector3(1, 2, 0));
        EXPECT_EQ(two.end_point, Vector3(4, 6, 0));
        ASSERT_EQ(two.properties[0].connections.size(), 1u);
        // Group 92 gives the 5 and group 301 the name; together they form one connection of the
        // first property.
        EXPECT_EQ(two.properties[0].connections[0], (BlockConnection{5, "GripA"}));
        EXPECT_EQ(p->constraint.handle, Handle(0x91));
        EXPECT_EQ(p->first_vector, Vector3(1, 0, 0));
        EXPECT_EQ(p->second_vector, Vector3(0, 1, 0));
        EXPECT_EQ(p->first_text, "d1");
        EXPECT_EQ(p->second_text, "angle");
        EXPECT_EQ(p->first_real, 0.5);
        EXPECT_TRUE(p->first_flag);
        // The two 131 groups form the list in order, with group 96 announcing two. The 0.1 of
        // group 128 is not part of it.
        EXPECT_EQ(p->value_set.values, (std::vector<double>{0.25, 0.75}));
    });
}

// Runs the parameterized tests above once for each written version; without it they would not run
// at all.
INSTANTIATE_TEST_SUITE_P(Versions, ExtendedKindEncoder, testing::kWrittenVersions, testing::version_name);

// A kind without stored groups (nothing to take its values from) produces
// no record and is listed as left out, with the reason.
TEST(ExtendedKindEncoder, WithoutGroupsLeftOutWithReason) {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1018);
    // Only the variant is set. The group list stays empty, which is what makes the writer leave
    // the entity out.
    ExtendedEntity x;
    x.data.variant = V::Camera;
    const Handle h = f.doc.add_entity(x).value();
    // The entity has a handle in the document, but a search for it in the written objects section
    // finds no bytes.
    EXPECT_TRUE(testing::record_of(testing::objects_section(f.doc), h).empty());
    // The text check in the loop runs only if a CAMERA entry turns up; this flag makes an absent
    // entry fail the test instead of passing unnoticed.
    bool listed = false;
    for (const dwg_writer::LeftOutKind& k : dwg_writer::left_out_kinds(f.doc))
        if (k.kind == "CAMERA") {
            listed = true;
            EXPECT_EQ(dwg_writer::left_out_kind_line(k),
                      "left out 1 CAMERA entity: read without its fields, so there is nothing to encode");
        }
    EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace plotwerk::io::dwg
