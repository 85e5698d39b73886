// Objects kept as their DXF groups and records of proxies: each value of a
// group read as its group's type (a DXF file pads integers with spaces),
// GEODATA in the layout of its own version, and the references of proxy
// and registered-class data with their kinds, through DXF -> DWG -> DXF and
// DWG -> DXF -> DWG.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "plotwerk/dxf_code.hpp"
#include "plotwerk/io/dwg/dwg_stream_readers/objects/geodata_groups.hpp"
#include "plotwerk/io/dwg/tests/dwg_read_back.hpp"
#include "plotwerk/io/dwg/tests/object_links_trips.hpp"
#include "plotwerk/io/dwg/tests/object_writer_fixture.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"
#include "plotwerk/io/dxf/writer/dxf_writer.hpp"
#include "plotwerk/io/dxf/writer/tests/dxf_checker.hpp"
#include "plotwerk/objects/proxy_fields.hpp"
#include "support/text.hpp"

namespace plotwerk::io::dwg {
namespace {

using Pair = dxf::writer::testing::Pair;
using Pairs = std::vector<Pair>;
namespace rd = dxf::reader::testing;
using object_links::object_as;
using object_links::trips;
using object_links::via_dwg;

std::string hex(Handle h) { return fmt::format("{:X}", h.value); }

// A drawing of the writer fixture with the classes the kept kinds need.
testing::WriterFixture drawing() {
    testing::WriterFixture f = testing::writer_fixture(DxfVersion::AC1032);
    f.doc.classes.add_or_update(DxfClass::make("GEODATA", "AcDbGeoData"));
    f.doc.classes.add_or_update(DxfClass::make("BREAKDATA", "AcDbBreakData"));
    return f;
}

// The groups of the record whose handle is h in the drawing written to DXF,
// after its 0 and 5, each value without its padding.
Pairs written_record(const CadDocument& doc, Handle h) {
    const auto bytes = dxf::writer::DxfWriter{doc}.write_to_vec();
    EXPECT_TRUE(bytes) << bytes.error().to_string();
    const Pairs pairs = bytes ? dxf::writer::testing::read_pairs(*bytes) : Pairs{};
    Pairs out;
    for (std::size_t i = 0; i + 1 < pairs.size(); ++i) {
        if (pairs[i].first != 0 || pairs[i + 1].first != 5 || support::text::trim(pairs[i + 1].second) != hex(h)) continue;
        for (std::size_t j = i + 2; j < pairs.size() && pairs[j].first != 0; ++j)
            out.emplace_back(pairs[j].first, std::string(support::text::trim(pairs[j].second)));
        break;
    }
    return out;
}

// The groups from the first 100 of the marker on, padding taken off.
Pairs from_marker(const Pairs& groups, std::string_view marker) {
    Pairs out;
    bool on = false;
    for (const auto& [code, v] : groups) {
        on = on || (code == 100 && v == marker);
        if (on) out.emplace_back(code, std::string(support::text::trim(v)));
    }
    return out;
}

// A version-1 GEODATA as the authoring application writes it, its integers
// padded.
Pairs geodata_v1(Handle host) {
    return {{100, "AcDbGeoData"}, {90, "        1"}, {70, "        1"}, {330, hex(host)}, {40, "-122.394"},
            {41, "37.795"}, {42, "0"}, {91, "        6"}, {10, "100"}, {20, "200"}, {30, "0"}, {11, "0.5"},
            {21, "0.25"}, {31, "2"}, {210, "0"}, {220, "0"}, {230, "1"}, {52, "0"}, {43, "1"}, {44, "1"}, {45, "1"},
            {301, "<Dictionary/>"}, {302, "<georss:point>37.795 -122.394</georss:point>"}, {46, "1"},
            {303, "datum"}, {304, "wkt"}, {305, "from"}, {306, "to"}, {307, "cover"}, {93, "        0"},
            {96, "        0"}, {3, "CIVIL3D_DATA_BEGIN"}, {292, "        1"}, {14, "37.795"}, {24, "-122.394"},
            {15, "1.5"}, {25, "2.5"}, {93, "        9"}, {94, "       10"}, {293, "        1"}, {16, "3.5"},
            {26, "4.5"}, {17, "5.5"}, {27, "6.5"}, {54, "11.5"}, {140, "12.5"}, {95, "        3"}, {141, "1.25"},
            {294, "        1"}, {142, "3"}, {143, "6378137"}, {4, "CIVIL3D_DATA_END"}};
}

Pairs geodata_v2(Handle host) {
    return {{100, "AcDbGeoData"}, {90, "2"}, {330, hex(host)}, {70, "2"}, {10, "100"}, {20, "200"}, {30, "0"},
            {11, "7.5"}, {21, "51.25"}, {31, "12"}, {12, "0.6"}, {22, "0.8"}, {40, "0.001"}, {41, "1"}, {91, "6"},
            {92, "2"}, {210, "0"}, {220, "0"}, {230, "1"}, {95, "2"}, {141, "1.5"}, {294, "1"}, {142, "3"},
            {143, "6378137"}, {301, "<Dictionary/>"}, {302, "rss"}, {305, "from"}, {306, "to"}, {307, "cover"},
            {93, "1"}, {13, "1"}, {23, "2"}, {14, "3"}, {24, "4"}, {96, "1"}, {97, "0"}, {98, "0"}, {99, "0"}};
}

// A record of the type with handle 2A0 and these groups after its owner,
// read from DXF and added to the drawing: its new handle.
Handle add_read_record(CadDocument& doc, std::string_view type, const Pairs& groups) {
    rd::Pairs all = {{0, std::string(type)}, {5, "2A0"}, {330, "C"}};
    all.insert(all.end(), groups.begin(), groups.end());
    auto read = rd::read_pairs(rd::section("OBJECTS", all));
    EXPECT_TRUE(read) << read.error().to_string();
    const ObjectType* o = read ? read->document.objects.find(Handle(0x2A0)) : nullptr;
    EXPECT_TRUE(o);
    return o ? testing::add_test_object(doc, "KEPT", *o) : Handle{};
}

// Read from DXF, written to DWG, read and written to DXF: both layouts come
// out group for group as they went in, the version-1 record with every
// value of its civil block and its padded integers as numbers.
TEST(KeptGroupValues, GeoDataOfBothLayoutsThroughDwg) {
    for (const int version : {1, 2}) {
        SCOPED_TRACE(version);
        testing::WriterFixture f = drawing();
        const Pairs source = version == 1 ? geodata_v1(f.block) : geodata_v2(f.block);
        const Handle h = add_read_record(f.doc, "GEODATA", source);
        const CadDocument back = via_dwg(f.doc);
        const GeoData* g = object_as<GeoData>(back, h);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->host_block, f.block);
        EXPECT_EQ(from_marker(written_record(back, h), "AcDbGeoData"), from_marker(source, "AcDbGeoData"));
    }
}

// The values a version-1 record's groups give, read as their types.
TEST(KeptGroupValues, GeoDataVersionOneGroupsGiveItsValues) {
    testing::WriterFixture f = drawing();
    const Handle h = add_read_record(f.doc, "GEODATA", geodata_v1(f.block));
    const object_reader::GeoDataData g =
        object_reader::objects::geodata_from_groups(*object_as<GeoData>(f.doc, h));
    EXPECT_EQ(g.object_version, 1);
    EXPECT_EQ(g.coordinate_type, 1);
    EXPECT_EQ(g.reference_point, (Vector3{-122.394, 37.795, 0}));
    EXPECT_EQ(g.horizontal_units, 6);
    EXPECT_EQ(g.vertical_units, 6);
    EXPECT_EQ(g.design_point, (Vector3{100, 200, 0}));
    EXPECT_EQ(g.third_point, (Vector3{0.5, 0.25, 2}));
    EXPECT_EQ(g.north_direction, (Vector2{0, 1}));
    EXPECT_EQ(g.scale_vector, (Vector3{1, 1, 1}));
    EXPECT_EQ(g.horizontal_unit_scale, 1);
    EXPECT_EQ(g.first_extra_text, "datum");
    EXPECT_EQ(g.second_extra_text, "wkt");
    EXPECT_EQ(g.coordinate_system_definition, "<Dictionary/>");
    EXPECT_EQ(g.trailing_flags, (std::array<bool, 4>{false, true, true, false}));
    EXPECT_EQ(g.trailing_points[0], (Vector2{37.795, -122.394}));
    EXPECT_EQ(g.trailing_longs, (std::array<std::int32_t, 2>{9, 10}));
    EXPECT_EQ(g.trailing_reals, (std::array<double, 2>{11.5, 12.5}));
    EXPECT_EQ(g.scale_estimation_method, 3);
    EXPECT_EQ(g.user_scale_factor, 1.25);
    EXPECT_TRUE(g.sea_level_correction);
    // North as an angle in degrees from the y axis: 90 is the x axis.
    GeoData turned = *object_as<GeoData>(f.doc, h);
    for (auto& [code, v] : turned.data.pairs)
        if (code == 52) v = "90";
    const Vector2 east = object_reader::objects::geodata_from_groups(turned).north_direction;
    EXPECT_NEAR(east.x, 1, 1e-15);
    EXPECT_NEAR(east.y, 0, 1e-15);
}

// Read from DWG, written to DXF and back: a version-1 record keeps every
// value its DXF groups hold, written in the version-1 layout.
TEST(KeptGroupValues, GeoDataVersionOneFromDwgThroughDxf) {
    testing::WriterFixture f = drawing();
    object_reader::GeoDataData body;
    body.object_version = 1;
    body.host_block = f.block;
    body.coordinate_type = 1;
    body.reference_point = {-122.394, 37.795, 0};
    body.design_point = {100, 200, 0};
    body.third_point = {0.5, 0.25, 2};
    body.scale_vector = {1, 2, 3};
    body.horizontal_units = body.vertical_units = 6;
    body.horizontal_unit_scale = body.vertical_unit_scale = 0.3048;
    body.up_direction = {0, 0, 1};
    body.north_direction = {0, 1};
    body.coordinate_system_definition = "<Dictionary/>", body.geo_rss_tag = "rss";
    body.first_extra_text = "datum", body.second_extra_text = "wkt";
    body.mesh_points = {{{1, 2}, {3, 4}}};
    body.trailing_flags = {false, true, true, false};
    body.trailing_points = {Vector2{1, 2}, Vector2{3, 4}, Vector2{5, 6}, Vector2{7, 8}};
    body.trailing_longs = {9, 10};
    body.trailing_reals = {11.5, 12.5};
    body.scale_estimation_method = 3;
    GeoData geo;
    geo.host_block = f.block;
    geo.data.pairs = object_reader::objects::geodata_groups(body, {}, std::nullopt);
    const Handle h = testing::add_test_object(f.doc, "GEO", geo);
    const std::vector<CadDocument> all = trips(f.doc, false);
    const Pairs expected = from_marker(geo.data.pairs, "AcDbGeoData");
    EXPECT_EQ(expected[1], (Pair{90, "1"}));
    EXPECT_EQ(expected[4], (Pair{40, "-122.394"}));
    EXPECT_EQ(from_marker(written_record(all[0], h), "AcDbGeoData"), expected);
    const GeoData* last = object_as<GeoData>(all[2], h);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(from_marker(last->data.pairs, "AcDbGeoData"), expected);
}

// A BREAKDATA read from DXF with padded integers keeps them through DWG.
TEST(KeptGroupValues, DataObjectPaddedIntegersThroughDwg) {
    testing::WriterFixture f = drawing();
    const Pairs source = {{100, "AcDbBreakData"}, {70, "        3"}, {330, hex(f.model_line)}, {90, "        1"},
                          {100, "AcDbBreakPointRef"}, {71, "        7"}, {72, "        2"}, {91, "       11"},
                          {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"}};
    const Handle h = add_read_record(f.doc, "BREAKDATA", source);
    const CadDocument back = via_dwg(f.doc);
    ASSERT_NE(object_as<DataObject>(back, h), nullptr);
    EXPECT_EQ(from_marker(written_record(back, h), "AcDbBreakData"), from_marker(source, "AcDbBreakData"));
}

// A proxy of drawing format 20 << 16 | 1 with 32 bits of data and four
// references, one of each kind, as a DXF file gives them: in the form of
// AC1032 (the format in two halves, the bit count in 161) or of the
// versions before it.
Pairs proxy_groups(const testing::WriterFixture& f, bool padded, bool wide) {
    const auto n = [&](int v) { return padded ? fmt::format("{:>9}", v) : std::to_string(v); };
    Pairs out = {{100, "AcDbProxyObject"}, {90, n(499)}, {91, n(506)}};
    if (wide) out.insert(out.end(), {{71, n(1)}, {97, n(20)}});
    else out.emplace_back(95, n(1310721));
    out.insert(out.end(), {{70, n(0)}, {wide ? 161 : 93, n(32)}, {310, "DEADBEEF"}, {330, hex(f.walls)},
                           {340, hex(f.block)}, {350, hex(f.model_line)}, {360, hex(f.arc)}, {94, n(0)}});
    return out;
}

std::vector<ProxyObjectReference> four_kinds(const testing::WriterFixture& f) {
    using K = ReferenceKind;
    return {{f.walls, K::SoftPointer}, {f.block, K::HardPointer}, {f.model_line, K::SoftOwner},
            {f.arc, K::HardOwner}};
}

// Read from DXF with padded integers, written to DWG and read (its
// references read with the reference code of their kinds) and written to
// DXF: the class id, the format and each reference's group come back.
TEST(KeptGroupValues, ProxyObjectFromDxfThroughDwg) {
    testing::WriterFixture f = drawing();
    const Handle h = add_read_record(f.doc, "ACAD_PROXY_OBJECT", proxy_groups(f, true, false));
    EXPECT_EQ(object_as<ProxyObject>(f.doc, h)->references, four_kinds(f));
    const CadDocument back = via_dwg(f.doc);
    const ProxyObject* p = object_as<ProxyObject>(back, h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->references, four_kinds(f));
    EXPECT_EQ(objects::proxy_record_fields(p->data.pairs).class_id, 506);
    EXPECT_EQ(from_marker(written_record(back, h), "AcDbProxyObject"),
              from_marker(proxy_groups(f, false, true), "AcDbProxyObject"));
}

// Read from DWG, written to DXF (which pads its integers) and back: the
// class id, the format and the references by kind stay.
TEST(KeptGroupValues, ProxyObjectFromDwgThroughDxf) {
    testing::WriterFixture f = drawing();
    ProxyObject p;
    p.data.pairs = {{90, "499"}, {91, "506"}, {95, "1310721"}, {70, "0"}, {93, "32"}};
    p.data.payload = {0xDE, 0xAD, 0xBE, 0xEF};
    p.references = four_kinds(f);
    const Handle h = testing::add_test_object(f.doc, "PROXY", p);
    const std::vector<CadDocument> all = trips(f.doc, false);
    EXPECT_EQ(from_marker(written_record(all[0], h), "AcDbProxyObject"),
              from_marker(proxy_groups(f, false, true), "AcDbProxyObject"));
    for (const CadDocument* d : {&all[1], &all[2]}) {
        const ProxyObject* back = object_as<ProxyObject>(*d, h);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->references, four_kinds(f));
        const objects::ProxyRecordFields fields = objects::proxy_record_fields(back->data.pairs);
        EXPECT_EQ(fields.class_id, 506);
        EXPECT_EQ(fields.format(), 1310721u);
        EXPECT_EQ(fields.data_bits, 32u);
    }
    const ProxyObject* last = object_as<ProxyObject>(all[2], h);
    EXPECT_EQ(last->data.payload, p.data.payload);
}

// A proxy whose record has string data after its object data (drawing
// format 27) keeps both parts, each with its bit count, through DWG and
// DXF and back.
TEST(KeptGroupValues, ProxyObjectStringDataThroughBothFormats) {
    testing::WriterFixture f = drawing();
    ProxyObject p;
    p.data.pairs = {{90, "499"}, {91, "506"}, {95, "27"}, {70, "0"}, {93, "32"}, {96, "16"}};
    p.data.payload = {0xDE, 0xAD, 0xBE, 0xEF, 0x12, 0x34};
    const Handle h = testing::add_test_object(f.doc, "PROXY", p);
    const std::vector<CadDocument> all = trips(f.doc, false);
    const Pairs written = from_marker(written_record(all[0], h), "AcDbProxyObject");
    EXPECT_EQ(Pairs(written.begin() + 6, written.begin() + 9),
              (Pairs{{162, "16"}, {161, "32"}, {310, "DEADBEEF1234"}}));
    for (const CadDocument& d : all) {
        const ProxyObject* back = object_as<ProxyObject>(d, h);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->data.payload, p.data.payload);
        const objects::ProxyPayloadSplit split =
            objects::proxy_record_fields(back->data.pairs).split(back->data.payload.size());
        EXPECT_EQ(split.data_bits, 32u);
        EXPECT_EQ(split.string_from, 4u);
        EXPECT_EQ(split.string_bits, 16u);
    }
}

// A proxy object without data (a DWG record of no data bits, a DXF record
// whose data was taken out) is written as any proxy: its fields, its
// references by kind and the head with its reactors and extension
// dictionary, on both roads.
TEST(KeptGroupValues, ProxyObjectWithoutDataKeepsItsLinks) {
    for (const bool from_dxf : {false, true}) {
        SCOPED_TRACE(from_dxf ? "DXF -> DWG -> DXF" : "DWG -> DXF -> DWG");
        testing::WriterFixture f = drawing();
        Handle h;
        if (from_dxf) {
            h = add_read_record(f.doc, "ACAD_PROXY_OBJECT",
                                {{100, "AcDbProxyObject"}, {90, "499"}, {91, "506"}, {95, "1310721"},
                                 {70, "0"}, {93, "0"}, {330, hex(f.walls)}, {340, hex(f.block)},
                                 {350, hex(f.model_line)}, {360, hex(f.arc)}, {94, "0"}});
        } else {
            ProxyObject p;
            p.data.pairs = {{90, "499"}, {91, "506"}, {95, "1310721"}, {70, "0"}, {93, "0"}};
            p.references = four_kinds(f);
            h = testing::add_test_object(f.doc, "PROXY", p);
        }
        const Handle dictionary = object_links::add_extension_record(f.doc, h, "DATA", {}).first;
        ProxyObject& p = *f.doc.objects.find_mut(h)->get_if_mut<ProxyObject>();
        const Handle folder = p.owner_handle;
        p.reactors = {folder};
        p.xdictionary_handle = dictionary;
        const Pairs expected = {{102, "{ACAD_REACTORS"}, {330, hex(folder)}, {102, "}"},
                                {102, "{ACAD_XDICTIONARY"}, {360, hex(dictionary)}, {102, "}"},
                                {330, hex(folder)}, {100, "AcDbProxyObject"}, {90, "499"}, {91, "506"},
                                {71, "1"}, {97, "20"}, {70, "0"}, {161, "0"}, {330, hex(f.walls)},
                                {340, hex(f.block)}, {350, hex(f.model_line)}, {360, hex(f.arc)}, {94, "0"}};
        const std::vector<CadDocument> all = trips(f.doc, false);
        EXPECT_EQ(written_record(all[0], h), expected);
        EXPECT_EQ(written_record(all[2], h), expected);
        for (const CadDocument& d : all) {
            const ProxyObject* back = object_as<ProxyObject>(d, h);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->references, four_kinds(f));
            EXPECT_EQ(back->reactors, std::vector<Handle>{folder});
            EXPECT_EQ(back->xdictionary_handle, dictionary);
        }
    }
}

// A registered-class object's references keep their kinds on both roads
// (through DXF inside a proxy record).
TEST(KeptGroupValues, RegisteredClassObjectReferencesKeepTheirKinds) {
    testing::WriterFixture f = drawing();
    f.doc.classes.add_or_update(DxfClass::make("MCDBCONTAINER2", "McDbContainer2"));
    RegisteredClassObject r;
    r.data.class_name = "MCDBCONTAINER2";
    r.registered_class_name = "McDbContainer2";
    r.data.payload = {0x12, 0x34};
    r.references = four_kinds(f);
    const Handle h = testing::add_test_object(f.doc, "REGISTERED", r);
    for (const bool dxf_first : {false, true}) {
        SCOPED_TRACE(dxf_first ? "DXF first" : "DWG first");
        const std::vector<CadDocument> all = trips(f.doc, dxf_first);
        for (const CadDocument& d : all) {
            const RegisteredClassObject* back = object_as<RegisteredClassObject>(d, h);
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->references, four_kinds(f));
        }
    }
}

// A class entity's references keep their kinds on both roads: in its DWG
// record with their codes, whether it is written under its class or,
// holding typed values, as a proxy; in a DXF file in a proxy entity.
TEST(KeptGroupValues, ClassEntityReferencesKeepTheirKinds) {
    for (const bool with_values : {false, true}) {
        SCOPED_TRACE(with_values);
        testing::WriterFixture f = drawing();
        f.doc.classes.add_or_update(testing::entity_class("WALL", "PtDbWall"));
        ExtendedEntity x;
        x.data.variant = ExtendedEntityData::Variant::RegisteredClass;
        x.data.dxf_name = "WALL";
        x.data.class_name = "PtDbWall";
        x.data.proxy_payload = objects::semantic_property::ProxyPayload::from_data(
            std::vector<std::uint8_t>{0xAB, 0xCD}, 16, true);
        if (with_values) x.data.properties.push_back({"AcDbWall", std::int32_t{7}, 90});
        x.data.references = four_kinds(f);
        const Handle h = f.doc.add_entity(x).value();
        for (const CadDocument& back : trips(f.doc, false)) {
            const ExtendedEntity* e = nullptr;
            for (const SharedEntity& s : back.entities)
                if (const ExtendedEntity* c = s->get_if<ExtendedEntity>(); c && c->common.handle == h) e = c;
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->data.variant, ExtendedEntityData::Variant::RegisteredClass);
            EXPECT_EQ(e->data.references, four_kinds(f));
            EXPECT_EQ(e->data.properties, x.data.properties);
        }
    }
}

// The typed views of a kept group follow its code's type, as those of a
// pair just read.
TEST(KeptGroupValues, GroupViewsReadTheCodesType) {
    struct Case {
        std::int32_t code;
        std::string_view text;
        std::optional<std::int64_t> integer;
        std::optional<double> real;
    };
    const Case cases[] = {
        {90, "        1", 1, std::nullopt}, {70, "  +12 ", 12, std::nullopt}, {90, "1.5", std::nullopt, std::nullopt},
        {40, "  -122.394", std::nullopt, -122.394}, {40, "7", std::nullopt, 7.0}, {1, "5", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ((DxfGroupView{c.code, c.text}.as_i64()), c.integer);
        EXPECT_EQ((DxfGroupView{c.code, c.text}.as_double()), c.real);
    }
    EXPECT_EQ((DxfGroupView{290, "     1"}.as_i16()), std::optional<std::int16_t>(1));
    const PreservedPairs kept = {{91, "   506"}, {91, "7"}, {95, "x"}};
    EXPECT_EQ(first_kept_integer(kept, 91, 499), 506);
    EXPECT_EQ(first_kept_integer(kept, 95, 0), 0);
    EXPECT_EQ(first_kept_integer(kept, 70, 3), 3);
}

}  // namespace
}  // namespace plotwerk::io::dwg
