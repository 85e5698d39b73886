// The class-backed entity kinds without a kind of their own, from a DXF
// file to DWG and back to DXF, and on to DWG again: the DWG builder gives
// each its model kind with the values its record holds, so that both
// writers carry it on with the values unchanged.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "plotwerk/entities/extended_fields.hpp"
#include "plotwerk/io/dwg/dwg_writer.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/entity_round_trip_fixture.hpp"
#include "plotwerk/io/dwg/tests/format_trip.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"
#include "plotwerk/io/dwg/tests/written_proxies.hpp"
#include "plotwerk/io/dxf/reader/dxf_reader.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/extended_groups.hpp"

namespace plotwerk::io::dwg {
namespace {

using V = ExtendedEntityData::Variant;

using testing::via_dwg;
using testing::via_dxf;

const ExtendedEntity* find_kind(const CadDocument& doc, std::string_view name) {
    for (const SharedEntity& e : doc.entities)
        if (const ExtendedEntity* x = e->get_if<ExtendedEntity>(); x && x->class_name() == name) return x;
    return nullptr;
}

// The fields of a proxy entity, when there is one.
std::optional<ProxyEntityData> proxy_fields(const ExtendedEntity* proxy) {
    if (!proxy) return std::nullopt;
    const ExtendedFields f = extended_fields_from_pairs(*proxy);
    const auto* p = std::get_if<ProxyEntityData>(&f);
    return p ? std::optional(*p) : std::nullopt;
}

std::vector<CodeTextPair> angular_groups() {
    BlockAngularConstraintParameter p;
    p.constraint.parameter.parameter.element.name = "Angle1";
    p.constraint.parameter.parameter.first_flag = true;
    p.constraint.parameter.base_point = {1, 2, 0};
    p.constraint.parameter.end_point = {4, 6, 0};
    p.first_vector = {1, 0, 0};
    p.second_vector = {0, 1, 0};
    p.first_text = "d1";
    p.second_text = "angle";
    p.first_real = 0.5;
    p.first_flag = true;
    p.value_set.values = {0.25, 0.75};
    return dxf::writer::angular_constraint_entity_groups(p);
}

// An extended point cloud with two crops, one of them without vertices.
std::vector<CodeTextPair> point_cloud_ex_groups() {
    PointCloudExData d;
    d.class_version = 1;
    d.extents_minimum = {-1, -2, -3}, d.extents_maximum = {4, 5, 6};
    d.ucs_origin = {7, 8, 9}, d.ucs_x_axis = {0, 1, 0}, d.ucs_y_axis = {-1, 0, 0};
    d.is_locked = true;
    d.definition_handle = Handle(0x71), d.reactor_handle = Handle(0x72);
    d.name = "Scan 1";
    d.option_flag_1 = true, d.option_flag_4 = true;
    PointCloudExCrop& box = d.crops.emplace_back();
    box.crop_type = 1, box.inside = true, box.plane_origin = {1, 1, 0}, box.y_direction = {0, 0, 1};
    box.points = {{0, 0, 0}, {3, 0, 0}, {3, 4, 0}};
    d.crops.emplace_back().inverted = true;
    d.source_names = {"north.rcs", "south.rcs"};
    d.source_values = {11, -12, 13};
    d.mode_1 = 2, d.mode_2 = 3, d.mode_3 = 4;
    d.text_1 = "Ramp", d.text_3 = "Scheme";
    d.range_minimum = -0.5, d.range_maximum = 120.25, d.range_low = -7, d.range_high = 900;
    return dxf::writer::extended_kind_groups(d, DxfVersion::AC1027);
}

struct Kind {
    const char* dxf_name;
    const char* class_name;
    V variant;
    std::uint8_t sub_kind;
    std::vector<CodeTextPair> groups;
};

// The groups as a DXF file holds them after the common data. The kinds'
// own colour and handle groups show that they stay the kinds' values.
std::vector<Kind> kinds() {
    std::vector<CodeTextPair> model{{100, "AcDbNavisworksModel"}, {70, "1"}, {340, "55"}};
    for (int i = 0; i < 17; ++i) model.push_back({40, std::to_string(0.5 * i - 3)});
    return {
        {"CAMERA", "AcDbCamera", V::Camera, 0, {{100, "AcDbCamera"}, {340, "2A"}}},
        {"SECTIONOBJECT",
         "AcDbSection",
         V::SectionObject,
         0,
         {{100, "AcDbSection"}, {90, "3"},  {91, "-7"},  {1, "Section A"}, {10, "0"},   {20, "1"},  {30, "0"},
          {40, "12.5"},         {41, "-2"}, {70, "40"},  {62, "5"},        {92, "2"},   {11, "0"},  {21, "0"},
          {31, "0"},            {11, "10"}, {21, "5"},   {31, "0"},        {93, "1"},   {12, "1"},  {22, "2"},
          {32, "3"},            {360, "31"}}},
        {"ARCALIGNEDTEXT",
         "AcDbArcAlignedText",
         V::ArcAlignedText,
         0,
         {{100, "AcDbArcAlignedText"}, {1, "Curved"}, {2, "txt"},   {3, "big"},     {7, "Notes"},  {10, "5"},
          {20, "6"},                   {30, "0"},     {40, "4"},    {41, "0.75"},   {42, "2.0"},   {43, "-0.125"},
          {44, "1e20"},                {45, "0.1"},   {46, "-2.5"}, {50, "33.3"},   {51, "180"},   {70, "1"},
          {71, "2"},                   {72, "2"},     {73, "1"},    {74, "1"},      {76, "1"},     {77, "128"},
          {78, "34"},                  {79, "1"},     {90, "12648430"}, {280, "0"}, {330, "44"}}},
        {"RTEXT",
         "AcDbRText",
         V::RemoteText,
         0,
         {{100, "RText"}, {10, "1"}, {20, "2"}, {30, "3"}, {210, "0"}, {220, "-1"}, {230, "0"}, {50, "0.25"},
          {40, "3.5"}, {7, "Notes"}, {70, "2"}, {1, "$(getvar,dwgname)"}}},
        {"POSITIONMARKER",
         "AcDbGeoPositionMarker",
         V::PositionMarker,
         0,
         {{100, "AcDbGeoPositionMarker"}, {90, "1"}, {10, "100"}, {20, "200"}, {30, "0"}, {40, "2.5"},
          {1, "Benchmark 7"}, {40, "0.5"}, {290, "1"}, {280, "2"}, {290, "1"}, {100, "AcDbMTextObjectEmbedded"},
          {10, "7"}, {20, "8"}, {30, "0"}, {210, "0"}, {220, "0"}, {230, "-1"}, {40, "1.25"}, {41, "6"},
          {1, "Stored"}, {7, "Notes"}}},
        {"COORDINATION_MODEL", "AcDbNavisworksModel", V::CoordinationModel, 0, model},
        {"ACDBPOINTCLOUD",
         "AcDbPointCloud",
         V::PointCloud,
         0,
         {{100, "AcDbPointCloud"}, {70, "2"},  {10, "1"},   {20, "2"},   {30, "3"},    {1, "scan.rcp"},
          {90, "0"},               {11, "-1"}, {21, "-2"},  {31, "-3"},  {12, "4"},    {22, "5"},
          {32, "6"},               {92, "4294967297"},      {3, "Site"}, {13, "9"},    {23, "9"},
          {33, "0"},               {210, "1"}, {220, "0"},  {230, "0"},  {211, "0"},   {221, "1"},
          {231, "0"},              {212, "0"}, {222, "0"},  {232, "1"},  {330, "61"},  {360, "62"},
          {290, "1"},              {71, "4"},  {40, "0"},   {41, "1"},   {42, "0.25"}, {43, "0.75"}}},
        {"ACDBPOINTCLOUDEX", "AcDbPointCloudEx", V::PointCloudEx, 0, point_cloud_ex_groups()},
        {"ACAD_PROXY_ENTITY",
         "AcDbProxyEntity",
         V::ProxyEntity,
         0,
         {{100, "AcDbProxyEntity"}, {90, "498"}, {91, "501"}, {95, "196635"}, {70, "1"}, {92, "4"},
          {310, "10203040"}, {93, "21"}, {310, "DEADB8"}, {350, "81"}, {360, "82"}, {340, "84"}, {94, "0"}}},
        {"OLEFRAME",
         "AcDbOleFrame",
         V::OleObject,
         0,
         {{100, "AcDbOleFrame"}, {70, "5"}, {71, "2"}, {90, "9"}, {310, "010203040506070809"}}},
        {"LAYOUTPRINTCONFIG",
         "CAcLayoutPrintConfig",
         V::LayoutPrintConfig,
         0,
         {{100, "CAcLayoutPrintConfig"}, {93, "3"}}},
        {"BLOCKANGULARCONSTRAINTPARAMETERENTITY", "AcDbBlockAngularConstraintParameterEntity",
         V::DynamicBlockEntity, 8, angular_groups()},
        {"XYGRIPENTITY", "AcDbBlockXYGripEntity", V::DynamicBlockEntity, 14, {{100, "AcDbBlockXYGripEntity"}}},
    };
}

// What a DWG record of the version holds of the groups' values: the point
// cloud's display part is read before AC1027 only, and the OLE frame's
// mode from AC1015.
ExtendedFields kept_in_dwg(ExtendedFields f, DxfVersion v) {
    if (auto* p = std::get_if<PointCloudData>(&f); p && v >= DxfVersion::AC1027) {
        const PointCloudData none;
        p->definition_handle = none.definition_handle;
        p->reactor_handle = none.reactor_handle;
        p->show_intensity = none.show_intensity;
        p->intensity_scheme = none.intensity_scheme;
        p->intensity_limits = none.intensity_limits;
    }
    if (auto* o = std::get_if<OleFrameData>(&f); o && v < DxfVersion::AC1015) o->ole_mode = 0;
    return f;
}

// A DWG record does not say how many bits its proxy data has: what it
// reads back may carry padding after them.
ExtendedFields without_padding(ExtendedFields f, const ExtendedFields& original) {
    auto* p = std::get_if<ProxyEntityData>(&f);
    const auto* o = std::get_if<ProxyEntityData>(&original);
    if (p && o && p->data.bit_count >= o->data.bit_count)
        p->data = objects::semantic_property::ProxyPayload::from_data(p->data.data(), o->data.bit_count, true);
    return f;
}

class ExtendedEntityRoundTrip : public ::testing::TestWithParam<DxfVersion> {};

TEST_P(ExtendedEntityRoundTrip, KeepsEveryKindAndItsValuesBetweenTheFormats) {
    const DxfVersion v = GetParam();
    testing::WriterFixture f = testing::writer_fixture(v);
    TextStyle style = TextStyle::make("Notes");
    style.handle = f.doc.allocate_handle().value();
    (void)f.doc.text_styles.add(style);
    const std::vector<Kind> table = kinds();
    for (const Kind& k : table) {
        f.doc.classes.add_or_update(testing::entity_class(k.dxf_name, k.class_name));
        ExtendedEntity x;
        x.common.layer = InternedName("Walls");
        x.data.variant = k.variant;
        x.data.sub_kind = k.sub_kind;
        x.data.pairs = k.groups;
        (void)f.doc.add_entity(x).value();
    }
    const CadDocument dxf = via_dxf(f.doc);
    const CadDocument dwg = via_dwg(dxf);
    for (const SharedEntity& e : dwg.entities)
        EXPECT_FALSE(e->get_if<UnknownEntity>()) << e->get_if<UnknownEntity>()->dxf_name;
    // DXF -> DWG -> DXF, and from the DWG file read on, DWG -> DXF -> DWG.
    const CadDocument back = via_dxf(dwg);
    const CadDocument again = via_dwg(back);
    for (const Kind& k : table) {
        SCOPED_TRACE(k.dxf_name);
        const ExtendedEntity* first = find_kind(dxf, k.dxf_name);
        const ExtendedEntity* from_dwg = find_kind(dwg, k.dxf_name);
        const ExtendedEntity* last = find_kind(back, k.dxf_name);
        const ExtendedEntity* dwg_again = find_kind(again, k.dxf_name);
        ASSERT_TRUE(first && from_dwg && last && dwg_again);
        EXPECT_EQ(first->common.layer, "Walls");
        EXPECT_EQ(last->common.layer, "Walls");
        EXPECT_EQ(last->common.owner_handle, first->common.owner_handle);
        const ExtendedFields values = extended_fields_from_pairs(*first);
        if (std::holds_alternative<std::monostate>(values)) {
            // The dynamic-block entities: their groups are their values.
            EXPECT_EQ(last->data.sub_kind, k.sub_kind);
            EXPECT_EQ(last->data.pairs, first->data.pairs);
            EXPECT_EQ(dwg_again->data.pairs, from_dwg->data.pairs);
            continue;
        }
        EXPECT_EQ(without_padding(extended_fields_from_pairs(*from_dwg), values), kept_in_dwg(values, v));
        EXPECT_EQ(without_padding(extended_fields_from_pairs(*last), values), kept_in_dwg(values, v));
        EXPECT_EQ(without_padding(extended_fields_from_pairs(*dwg_again), values),
                  without_padding(extended_fields_from_pairs(*from_dwg), values));
    }
}

// A kind that holds no groups of its own goes to DXF with its defaults,
// and from there through DWG and back with those values.
TEST_P(ExtendedEntityRoundTrip, WithoutGroupsTheDefaultsGoBothWays) {
    const DxfVersion v = GetParam();
    testing::WriterFixture f = testing::writer_fixture(v);
    const std::vector<Kind> table = kinds();
    for (const Kind& k : table) {
        f.doc.classes.add_or_update(testing::entity_class(k.dxf_name, k.class_name));
        if (k.variant == V::ProxyEntity) continue;  // a proxy is its data
        ExtendedEntity x;
        x.common.layer = InternedName("Walls");
        x.data.variant = k.variant;
        x.data.sub_kind = k.sub_kind;
        (void)f.doc.add_entity(x).value();
    }
    const CadDocument dxf = via_dxf(f.doc);
    const CadDocument dwg = via_dwg(dxf);
    const CadDocument back = via_dxf(dwg);
    for (const Kind& k : table) {
        if (k.variant == V::ProxyEntity) continue;
        SCOPED_TRACE(k.dxf_name);
        const ExtendedEntity* first = find_kind(dxf, k.dxf_name);
        const ExtendedEntity* from_dwg = find_kind(dwg, k.dxf_name);
        const ExtendedEntity* last = find_kind(back, k.dxf_name);
        ASSERT_TRUE(first && from_dwg && last);
        EXPECT_FALSE(first->data.pairs.empty());
        EXPECT_EQ(last->data.sub_kind, k.sub_kind);
        ExtendedFields values = extended_fields_from_pairs(*first);
        // A DWG record names the style of a remote text by its handle: a
        // text without one takes the drawing's standard style.
        if (auto* text = std::get_if<RemoteTextData>(&values)) text->style_name = "Standard";
        EXPECT_EQ(extended_fields_from_pairs(*from_dwg), values);
        EXPECT_EQ(extended_fields_from_pairs(*last), values);
        if (std::holds_alternative<std::monostate>(extended_fields_from_pairs(*first))) {
            EXPECT_EQ(last->data.pairs, first->data.pairs);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, ExtendedEntityRoundTrip,
                         ::testing::Values(DxfVersion::AC1015, DxfVersion::AC1018, DxfVersion::AC1024,
                                           DxfVersion::AC1032),
                         testing::version_name);

// An entity of a class no kind claims keeps only its DWG record; written to
// DXF it becomes a proxy entity carrying what the record holds after its
// common data.
struct Opaque {
    CadDocument doc;   // read from DWG
    UnknownEntity entity;
    std::int16_t class_number = 0;
};

Opaque opaque_entity(DxfVersion v) {
    testing::WriterFixture f = testing::writer_fixture(v);
    f.doc.classes.add_or_update(testing::entity_class("FOOENTITY", "AcDbFoo"));
    ExtendedEntity x;
    x.data.variant = V::RegisteredClass;
    x.data.dxf_name = "FOOENTITY";
    x.data.class_name = "AcDbFoo";
    x.data.proxy_payload = objects::semantic_property::ProxyPayload::from_data(
        std::vector<std::uint8_t>{0xAB, 0xCD, 0xE0}, 20, true);
    (void)f.doc.add_entity(x).value();
    Opaque out;
    out.doc = via_dwg(f.doc);
    for (const SharedEntity& e : out.doc.entities)
        if (const UnknownEntity* u = e->get_if<UnknownEntity>(); u && u->dxf_name == "FOOENTITY") out.entity = *u;
    if (const DxfClass* c = out.doc.classes.get_by_name("FOOENTITY")) out.class_number = c->class_number;
    return out;
}

// The drawing-format version of a proxy from a record of each version.
std::uint32_t drawing_format(DxfVersion v) {
    switch (v) {
    case DxfVersion::AC1015: return 23;
    case DxfVersion::AC1018: return 25;
    case DxfVersion::AC1024: return 29;
    default: return 33;
    }
}

TEST_P(ExtendedEntityRoundTrip, RecordOnlyEntityWrittenAsProxyCarryingItsRecord) {
    const DxfVersion v = GetParam();
    const Opaque o = opaque_entity(v);
    ASSERT_TRUE(o.entity.raw_record);
    ASSERT_GE(o.class_number, 500);
    const CadDocument back = via_dxf(o.doc);
    const ExtendedEntity* proxy = find_kind(back, "ACAD_PROXY_ENTITY");
    const std::optional<ProxyEntityData> p = proxy_fields(proxy);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->class_id, static_cast<std::uint32_t>(o.class_number));
    EXPECT_EQ(p->version, drawing_format(v));
    EXPECT_FALSE(p->data_is_dxf);
    ASSERT_GE(p->data.bit_count, 20u);
    EXPECT_EQ(objects::semantic_property::ProxyPayload::from_data(p->data.data(), 20, true),
              objects::semantic_property::ProxyPayload::from_data(std::vector<std::uint8_t>{0xAB, 0xCD, 0xE0}, 20,
                                                                 true));
    EXPECT_EQ(proxy->common.layer, o.entity.common.layer);
    // Its 91 names the class by its place among the CLASSES written, not
    // by the number the DWG gives it, and so it does through DWG again,
    // and through DXF and DWG.
    const DxfClass* own = o.doc.classes.get_by_name("FOOENTITY");
    ASSERT_NE(own, nullptr);
    EXPECT_NE(o.doc.classes.place_of({}, own->class_number), own->class_number);
    for (const CadDocument& doc : {o.doc, via_dwg(o.doc), via_dwg(via_dxf(o.doc))}) {
        const testing::Proxies written = testing::written_proxies(doc, "ACAD_PROXY_ENTITY");
        EXPECT_EQ(written.named, std::vector<std::string>{"FOOENTITY"});
        EXPECT_TRUE(written.unplaced.empty());
    }
}

// A record that cannot be framed refuses the entity with the reason, unless
// the entity has graphics of its own: then it goes out with those alone,
// its 91 the place of its class; of a number no class of the drawing has,
// 499, which names none, and that is kept to be said.
TEST(ExtendedEntityRoundTrip, UnframableRecordRefusedOrWrittenWithGraphicsOnly) {
    const Opaque o = opaque_entity(DxfVersion::AC1018);
    ASSERT_TRUE(o.entity.raw_record);
    ASSERT_EQ(o.doc.classes.get_by_number(600), nullptr);
    struct Case {
        const char* name;
        void (*change)(UnknownEntity&);
        const char* reason;
        const char* named;  // the class the graphics-only proxy names
    } cases[] = {
        {"another handle", [](UnknownEntity& u) { u.common.handle = Handle(0x7FFF); },
         "Parse error: opaque DWG entity handle {} does not match expected handle 7FFF", "FOOENTITY"},
        {"pre-R13 record", [](UnknownEntity& u) { u.dwg_version = static_cast<std::uint8_t>(DxfVersion::AC1009); },
         "Not implemented: pre-R13 opaque DWG payload", "FOOENTITY"},
        {"another type", [](UnknownEntity& u) { u.class_number = 600; },
         "Parse error: opaque DWG entity type does not match its record", "none 499"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool graphics : {false, true}) {
            CadDocument doc = o.doc;
            UnknownEntity u = o.entity;
            c.change(u);
            if (graphics) u.common.rare_fields_mut().proxy_graphics = std::vector<std::uint8_t>(10, 0x5A);
            (void)doc.remove_entity(o.entity.common.handle);
            (void)doc.add_entity(u).value();
            const auto written = dxf::writer::DxfWriter{doc}.write_to_vec();
            if (!graphics) {
                ASSERT_FALSE(written);
                const std::string reason = fmt::format(fmt::runtime(c.reason), o.entity.common.handle.value);
                EXPECT_EQ(written.error().to_string(),
                          fmt::format("Not implemented: Cannot export unknown entity FOOENTITY at handle {:X}: {}",
                                      u.common.handle.value, reason));
                continue;
            }
            ASSERT_TRUE(written) << written.error().to_string();
            const std::optional<ProxyEntityData> p = proxy_fields(find_kind(via_dxf(doc), "ACAD_PROXY_ENTITY"));
            ASSERT_TRUE(p);
            EXPECT_EQ(p->data.bit_count, 0u);
            EXPECT_EQ(p->graphics.data(), std::vector<std::uint8_t>(10, 0x5A));
            const testing::Proxies proxy = testing::written_proxies(doc, "ACAD_PROXY_ENTITY");
            EXPECT_EQ(proxy.named, std::vector<std::string>{c.named});
            std::vector<std::string> unplaced;
            if (u.class_number == 600) unplaced.push_back(fmt::format("{:X} 600", u.common.handle.value));
            EXPECT_EQ(proxy.unplaced, unplaced);
        }
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
