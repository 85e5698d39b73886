/*
 * Feeds short lists of group codes and values through the DXF reader and checks which entity type
 * a record becomes and what its fields hold. The usual path is a Pairs list, read_entities, then
 * get_if on an entity picked by position, so a record added to or removed from an input shifts the
 * indexes checked below it. Table-driven tests keep a case's groups beside its expected result and
 * add the record's head in the loop. The embedded text test drives the stream and section readers
 * directly, and the last test reads whole files in text and binary form.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <functional>

#include <fmt/format.h>

#include "plotwerk/entities/extended_fields.hpp"
#include "plotwerk/entities/proxy_graphics.hpp"
#include "plotwerk/io/dxf/reader/geometry_readers.hpp"
#include "plotwerk/io/dxf/reader/text_reader.hpp"
#include "plotwerk/io/dxf/reader/tests/read_fixture.hpp"
#include "support/hash.hpp"

namespace {

using namespace plotwerk;
using namespace plotwerk::io::dxf;
using namespace plotwerk::io::dxf::reader;
using namespace plotwerk::io::dxf::reader::testing;
namespace sp = plotwerk::objects::semantic_property;

constexpr double kPi = 3.141592653589793;

// The entities of an ENTITIES section with these pairs.
const EntityType& only(const ReadOutcome& o) {
    // EXPECT_EQ records a wrong count and goes on, so with an empty list it is at(0) that ends the
    // test by throwing. The reference returned points into the outcome, which callers therefore
    // keep in a local variable.
    EXPECT_EQ(o.document.entities.size(), 1u);
    return *o.document.entities.at(0);
}

// The tolerance is absolute and applies to each component. It is meant for directions that come
// from a division or from sine and cosine, where a component such as cos(90°) is about 6e-17 and
// not exactly 0.
void expect_near(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST(EntityDispatch, NamesAndKinds) {
    // Seventeen records go in and sixteen entities come out, because SEQEND makes none. Index 0 is
    // "line", 1 and 2 the walls, 3 to 5 the formats, 6 the door, and POINT, the last record, has
    // index 15.
    auto o = read_entities({{0, "line"}, {10, "1"},
                            {0, "Wall"}, {0, "wall"},
                            {0, "Format"}, {0, "FORMAT"}, {0, "ForMat"},
                            {0, "AEC_DOOR"}, {8, "A"},
                            {0, "3DLINE"}, {0, "ACIDBLOCKREFERENCE"},
                            {0, "TRACE"}, {10, "1"}, {0, "SOLID"}, {10, "1"},
                            {0, "RAY"}, {11, "0"}, {21, "2"}, {0, "XLINE"}, {11, "0"}, {21, "2"},
                            {0, "REGION"}, {5, "51"}, {0, "BODY"}, {5, "52"},
                            {0, "SEQEND"}, {8, "dropped"}, {0, "POINT"}});
    const CadDocument& doc = o.document;
    // The size must be right before any index is used, so this is an ASSERT: a failure leaves the
    // test here and does not go on to read past the end.
    ASSERT_EQ(doc.entities.size(), 16u);
    // A type in another letter case than the one known is that type.
    ASSERT_NE(doc.entities[0]->get_if<Line>(), nullptr);
    EXPECT_FALSE(has_notice(doc, "Entity not supported, read as UnknownEntity: line"));
    // Both spellings reach the same registered class, and class_name is the class's own name, not
    // the text of the record.
    for (std::size_t i : {1u, 2u}) {
        const ExtendedEntity* w = doc.entities[i]->get_if<ExtendedEntity>();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->data.variant, ExtendedEntityData::Variant::RegisteredClass);
        EXPECT_EQ(w->data.class_name, "PtDbWall");
    }
    // The record's spelling survives in dxf_name: "Wall" is not folded to upper case even though
    // the lookup ignores case.
    EXPECT_EQ(doc.entities[1]->get_if<ExtendedEntity>()->data.dxf_name, "Wall");
    EXPECT_EQ(doc.entities[3]->get_if<ExtendedEntity>()->data.variant, ExtendedEntityData::Variant::Format);
    EXPECT_EQ(doc.entities[4]->get_if<ExtendedEntity>()->data.variant, ExtendedEntityData::Variant::Format);
    ASSERT_NE(doc.entities[5]->get_if<ExtendedEntity>(), nullptr);
    EXPECT_EQ(doc.entities[5]->get_if<ExtendedEntity>()->data.variant, ExtendedEntityData::Variant::Format);
    const ExtendedEntity* door = doc.entities[6]->get_if<ExtendedEntity>();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->class_name(), "AEC_DOOR");
    EXPECT_EQ(door->common.layer, "A");
    EXPECT_FALSE(has_notice(doc, "Entity not supported, read as UnknownEntity: AEC_DOOR"));
    EXPECT_NE(doc.entities[7]->get_if<Line>(), nullptr);
    EXPECT_NE(doc.entities[8]->get_if<Insert>(), nullptr);
    // TRACE and SOLID share one type, so is_trace is all that tells them apart after reading.
    EXPECT_TRUE(doc.entities[9]->get_if<Solid>()->is_trace);
    EXPECT_FALSE(doc.entities[10]->get_if<Solid>()->is_trace);
    const Ray* ray = doc.entities[11]->get_if<Ray>();
    const XLine* xline = doc.entities[12]->get_if<XLine>();
    ASSERT_TRUE(ray && xline);
    // Both records give (0, 2) with no z. The length 2 is divided out and the missing z counts as
    // 0, which leaves the unit vector (0, 1, 0) in both.
    EXPECT_EQ(ray->direction, xline->direction);
    EXPECT_EQ(ray->direction, (Vector3{0, 1, 0}));
    EXPECT_NE(doc.entities[13]->get_if<Region>(), nullptr);
    EXPECT_NE(doc.entities[14]->get_if<Body>(), nullptr);
    // A POINT without coordinates is still an entity and sits at the origin.
    EXPECT_EQ(doc.entities[15]->get_if<Point>()->location, (Vector3{}));
    // The name test passes over a leading space and ignores case. "AE" fails because it is only
    // the start of a known prefix, while "ABST_X" shows that AEC is not the only prefix accepted.
    EXPECT_EQ(is_architecture_name(" aecs_member"), true);
    EXPECT_EQ(is_architecture_name("AE"), false);
    EXPECT_EQ(is_architecture_name("ABST_X"), true);
}

// The other names of the extended kinds read as the kinds, with the
// values their groups give.
TEST(EntityDispatch, ExtendedKindAliases) {
    using V = ExtendedEntityData::Variant;
    // The seventeen 40 groups carry the values 0 to 16 in order. The first sixteen fill the
    // transform and the last is the unit scale, so a reader that is off by one place shows up as a
    // wrong number.
    Pairs model{{100, "AcDbNavisworksModel"}, {70, "1"}, {340, "55"}};
    for (int i = 0; i < 17; ++i) model.push_back({40, std::to_string(i)});
    const struct Case {
        const char* name;
        V variant;
        const char* class_name;
        Pairs groups;
    } cases[] = {
        {"FORMAT", V::Format, "Format", {{100, "mcsDbObjectFormat"}, {1, "t"}}},
        {"Format", V::Format, "Format", {{100, "mcsDbObjectFormat"}, {1, "t"}}},
        {"POINTCLOUD", V::PointCloud, "ACDBPOINTCLOUD", {{100, "AcDbPointCloud"}, {1, "scan.rcp"}, {70, "2"}}},
        {"ACDBPOINTCLOUD", V::PointCloud, "ACDBPOINTCLOUD", {{100, "AcDbPointCloud"}, {1, "scan.rcp"}, {70, "2"}}},
        {"POINTCLOUDEX", V::PointCloudEx, "ACDBPOINTCLOUDEX", {{100, "AcDbPointCloudEx"}, {1, "scan"}}},
        {"ACDBPOINTCLOUDEX", V::PointCloudEx, "ACDBPOINTCLOUDEX", {{100, "AcDbPointCloudEx"}, {1, "scan"}}},
        {"NAVISWORKSMODEL", V::CoordinationModel, "COORDINATION_MODEL", model},
        {"COORDINATION_MODEL", V::CoordinationModel, "COORDINATION_MODEL", model},
        {"GEOPOSITIONMARKER", V::PositionMarker, "POSITIONMARKER", {{100, "AcDbGeoPositionMarker"}, {1, "N"}, {90, "3"}}},
        {"POSITIONMARKER", V::PositionMarker, "POSITIONMARKER", {{100, "AcDbGeoPositionMarker"}, {1, "N"}, {90, "3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This head is the same for every alias. The kind's own groups are appended after it, so
        // their 100 marker follows the common part.
        Pairs body{{0, c.name}, {5, "2A"}, {100, "AcDbEntity"}, {8, "L"}};
        body.insert(body.end(), c.groups.begin(), c.groups.end());
        auto o = read_entities(body);
        const ExtendedEntity* x = only(o).get_if<ExtendedEntity>();
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->data.variant, c.variant);
        // Whichever alias the record used, class_name gives one fixed name for the kind;
        // POINTCLOUD and ACDBPOINTCLOUD both give the latter.
        EXPECT_EQ(x->class_name(), c.class_name);
        EXPECT_EQ(x->common.layer, "L");
        EXPECT_FALSE(has_notice(o.document, fmt::format("Entity not supported, read as UnknownEntity: {}", c.name)));
        // The result is a variant, and the branches below check only the alternatives they name.
        // Format and PointCloudEx match none of them, so those cases rest on the variant and class
        // name checked above.
        const ExtendedFields fields = extended_fields_from_pairs(*x);
        if (const auto* cloud = std::get_if<PointCloudData>(&fields)) {
            EXPECT_EQ(cloud->saved_file_name, "scan.rcp");
            EXPECT_EQ(cloud->class_version, 2);
        } else if (const auto* m = std::get_if<CoordinationModelData>(&fields)) {
            // Handles are hexadecimal text, so "55" is 0x55, or 85 in decimal.
            EXPECT_EQ(m->definition_handle, Handle(0x55));
            EXPECT_EQ(m->transform[15], 15.0);
            EXPECT_EQ(m->unit_scale, 16.0);
        } else if (const auto* marker = std::get_if<GeoPositionMarkerData>(&fields)) {
            EXPECT_EQ(marker->notes, "N");
            EXPECT_EQ(marker->marker_type, 3);
        }
    }
}

TEST(EntityDispatch, RegisteredClassEntityGroups) {
    // The same codes occur on both sides of the "PtDbWall" marker. Before it, 5 and 330 belong to
    // the common part; after it they are properties of the class, so the handle must stay 2A and
    // not become 77.
    auto o = read_entities({{0, "WALL"}, {5, "2A"}, {330, "1F"}, {100, "AcDbEntity"}, {8, "Walls"}, {62, "x"},
                            {100, "PtDbWall"}, {5, "77"}, {330, "9"}, {40, "2.5"}, {290, "1"}, {70, "65537"}, {310, "0A0b"}});
    const ExtendedEntity* w = only(o).get_if<ExtendedEntity>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->common.handle, Handle(0x2A));
    EXPECT_EQ(w->common.layer, "Walls");
    // The value "x" for code 62 is no number, and the colour keeps its default instead of failing
    // the read.
    EXPECT_EQ(w->common.color, Color::by_layer());
    // The order is that of the file, and the type of each value follows from its code. For 70 the
    // text 65537 is 65536 + 1, which leaves 1 in sixteen bits; for 310 the hex digits may be in
    // either case.
    const std::vector<sp::SemanticProperty> expected{
        {"PtDbWall", std::string("77"), 5},
        {"PtDbWall", sp::SemanticHandle{9}, 330},
        {"PtDbWall", 2.5, 40},
        {"PtDbWall", true, 290},
        {"PtDbWall", std::int16_t{1}, 70},
        {"PtDbWall", std::vector<std::uint8_t>{0x0A, 0x0B}, 310},
    };
    EXPECT_EQ(w->data.properties, expected);
}

// A proxy entity whose entity data is this library's registered-class
// envelope reads as the class entity it carries; other entity data keep
// the proxy.
TEST(EntityDispatch, ProxyEntityCarryingARegisteredClass) {
    const std::vector<sp::SemanticProperty> properties{{"PtDbWall", 2.5, 40}, {"PtDbWall", std::int16_t{3}, 70}};
    // The payload has 20 bits in three bytes, so the last byte is only half used. The bit count
    // has to travel beside the bytes, as it cannot be worked out from their number.
    const sp::ProxyPayload inner = sp::ProxyPayload::from_data(std::vector<std::uint8_t>{7, 8, 9}, 20, true);
    const sp::ProxyPayload envelope = sp::encode_registered_class_envelope("WALL", "PtDbWall", properties, inner);
    // The record holds two 310 groups, told apart by the length group before each: 92 announces
    // two bytes of graphics, ABCD, while 93 announces the entity data and counts bits, not bytes.
    auto proxy = [](std::string handle, std::string data, std::uint32_t bits) {
        return Pairs{{0, "ACAD_PROXY_ENTITY"}, {5, handle}, {100, "AcDbEntity"}, {8, "Walls"},
                     {100, "AcDbProxyEntity"}, {90, "498"}, {91, "500"}, {95, "0"}, {70, "0"},
                     {92, "2"}, {310, "ABCD"}, {93, std::to_string(bits)}, {310, data}, {94, "0"}};
    };
    Pairs body = proxy("2A", support::hash::to_hex(envelope.data()), envelope.bit_count);
    // Two bytes make 16 bits. These bytes are no envelope, so this record is the one that has to
    // stay a proxy.
    const Pairs plain = proxy("2B", "0102", 16);
    body.insert(body.end(), plain.begin(), plain.end());
    auto o = read_entities(body);
    ASSERT_EQ(o.document.entities.size(), 2u);

    const ExtendedEntity* w = o.document.entities[0]->get_if<ExtendedEntity>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->data.variant, ExtendedEntityData::Variant::RegisteredClass);
    EXPECT_EQ(w->class_name(), "WALL");
    EXPECT_EQ(w->data.class_name, "PtDbWall");
    // Names, properties and inner payload all come out of the envelope, which is why they are
    // compared with the values it was encoded from. The record itself names only
    // ACAD_PROXY_ENTITY.
    EXPECT_EQ(w->data.properties, properties);
    EXPECT_EQ(w->data.proxy_payload.bit_count, 20u);
    EXPECT_EQ(w->data.proxy_payload.data(), inner.data());
    // The class entity keeps no raw pairs, whereas the plain proxy below is still decoded from its
    // pairs by extended_fields_from_pairs.
    EXPECT_TRUE(w->data.pairs.empty());
    EXPECT_EQ(w->common.handle, Handle(0x2A));
    EXPECT_EQ(w->common.layer, "Walls");
    // The graphics are no part of the envelope. They come from the first 310 and are kept with the
    // common data when the entity changes kind.
    EXPECT_EQ(w->common.rare_fields().proxy_graphics, (std::vector<std::uint8_t>{0xAB, 0xCD}));

    const ExtendedEntity* p = o.document.entities[1]->get_if<ExtendedEntity>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->data.variant, ExtendedEntityData::Variant::ProxyEntity);
    EXPECT_EQ(p->class_name(), "ACAD_PROXY_ENTITY");
    const ExtendedFields fields = extended_fields_from_pairs(*p);
    const auto* proxy_data = std::get_if<ProxyEntityData>(&fields);
    ASSERT_NE(proxy_data, nullptr);
    EXPECT_EQ(proxy_data->data.data(), (std::vector<std::uint8_t>{1, 2}));
}

TEST(SimpleEntities, PointsCornersAndDirections) {
    // Nine records, checked by position: three XLINEs at 0 to 2, SOLID at 3, two 3DFACEs at 4 and
    // 5, then POINT, CIRCLE and SHAPE. Several leave out a coordinate on purpose to show which
    // defaults apply.
    auto o = read_entities({{0, "XLINE"}, {11, "3"}, {21, "4"},
                            {0, "XLINE"}, {11, "0"}, {21, "0"}, {31, "0"},
                            {0, "XLINE"}, {11, "5"},
                            {0, "SOLID"}, {10, "1"}, {20, "1"}, {11, "2"}, {21, "2"}, {12, "3"}, {22, "3"}, {32, "3"},
                            {0, "3DFACE"}, {12, "4"}, {22, "4"}, {13, "9"}, {70, "255"}, {39, "5"},
                            {0, "3DFACE"}, {70, "70000"},
                            {0, "POINT"}, {10, "1"}, {30, "3"}, {210, "0"}, {220, "1"}, {50, "90"},
                            {0, "CIRCLE"}, {10, "1"}, {20, "2"},
                            {0, "SHAPE"}, {2, "BOX"}, {50, "90"}, {51, "x"}, {40, "2"}});
    const auto& e = o.document.entities;
    ASSERT_EQ(e.size(), 9u);
    // The vector (3, 4) has length 5, so the unit direction is (0.6, 0.8, 0). The division may
    // round, hence the tolerance.
    expect_near(e[0]->get_if<XLine>()->direction, {0.6, 0.8, 0});
    // A direction of length zero is kept as it is, since it cannot be scaled to unit length.
    EXPECT_EQ(e[1]->get_if<XLine>()->direction, (Vector3{0, 0, 0}));
    EXPECT_EQ(e[2]->get_if<XLine>()->direction, (Vector3{1, 0, 0}));
    const Solid* s = e[3]->get_if<Solid>();
    // The solid has no group 13, so its fourth corner repeats the third, z included. The second
    // corner lacks only 31, and its z is then 0.
    EXPECT_EQ(s->fourth_corner, (Vector3{3, 3, 3}));
    EXPECT_EQ(s->second_corner, (Vector3{2, 2, 0}));
    const Face3D* f = e[4]->get_if<Face3D>();
    // The fourth corner has an x of 9 but no y, which does not count as a point, so the third
    // corner is used here too.
    EXPECT_EQ(f->fourth_corner, f->third_corner);
    // Only the low four bits are kept, one for each edge: 255 gives 15. The 70000 of the next face
    // is 16 times 4375, so its low four bits are 0.
    EXPECT_EQ(f->invisible_edges, 15);
    EXPECT_EQ(e[5]->get_if<Face3D>()->invisible_edges, 0);
    const Point* p = e[6]->get_if<Point>();
    // Groups 10 and 30 came without 20. A point without its y is dropped as a whole, so neither
    // the x of 1 nor the z of 3 is kept. The normal below has x and y but no z, and that is
    // enough.
    EXPECT_EQ(p->location, (Vector3{}));
    EXPECT_EQ(p->normal, (Vector3{0, 1, 0}));
    // This angle stays in degrees as read, unlike the rotation of the shape further down, which is
    // turned into radians.
    EXPECT_EQ(p->x_axis_angle, 90.0);
    const Circle* c = e[7]->get_if<Circle>();
    // No group 40 was given, so 1 is the default radius.
    EXPECT_EQ(c->radius, 1.0);
    EXPECT_EQ(c->center, (Vector3{1, 2, 0}));
    const Shape* sh = e[8]->get_if<Shape>();
    EXPECT_EQ(sh->name, "BOX");
    EXPECT_EQ(sh->rotation, 1.5707963267948966);
    // The text "x" is no number, so the oblique angle keeps its default.
    EXPECT_EQ(sh->oblique_angle, 0.0);
    EXPECT_EQ(sh->size, 2.0);
}

TEST(SimpleEntities, TrueColourAgainstIndexColour) {
    struct Case {
        std::string name;
        Pairs colours;
        Color expected;
    };
    const Color red = Color::rgb(255, 0, 0);
    // The number 16711680 is 0xFF0000, pure red. For a SOLID the true colour wins in either order.
    // For a POINT the later group wins, so 62 after 420 gives index 3; the CIRCLE case has 420
    // last and gives red.
    const Case cases[] = {
        {"SOLID", {{420, "16711680"}, {62, "3"}}, red},
        {"SOLID", {{62, "3"}, {420, "16711680"}}, red},
        {"3DFACE", {{62, "3"}}, Color::index(3)},
        {"XLINE", {}, Color::by_layer()},
        {"POINT", {{420, "16711680"}, {62, "3"}}, Color::index(3)},
        {"CIRCLE", {{62, "3"}, {420, "16711680"}}, red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pairs body{{0, c.name}};
        body.insert(body.end(), c.colours.begin(), c.colours.end());
        auto o = read_entities(body);
        EXPECT_EQ(only(o).color(), c.expected);
    }
}

TEST(TextEntities, TextFields) {
    // The first record mixes good and bad groups: code 1 comes twice, the alignments 7 and -1 are
    // out of range, and the alignment point lacks its y. The second has valid alignments and a
    // complete point but an unreadable thickness.
    auto o = read_entities({{0, "TEXT"}, {1, "first"}, {1, "Hello"}, {7, "Notes"}, {10, "1"}, {20, "2"}, {40, "2.5"},
                            {50, "90"}, {72, "7"}, {73, "-1"}, {71, "4"}, {11, "3"}, {31, "1"},
                            {0, "TEXT"}, {11, "3"}, {21, "4"}, {72, "4"}, {73, "3"}, {39, "x"}});
    const auto texts = entities_of<Text>(o.document);
    ASSERT_EQ(texts.size(), 2u);
    const Text& a = *texts[0];
    // Of two groups with code 1 the later one replaces the earlier; they are not joined.
    EXPECT_EQ(a.value, "Hello");
    EXPECT_EQ(a.style, "Notes");
    EXPECT_EQ(a.insertion_point, (Vector3{1, 2, 0}));
    EXPECT_EQ(a.height, 2.5);
    // The expected value is built with the same factor, pi / 180, so that exact equality can hold.
    EXPECT_EQ(a.rotation, 90 * 0.017453292519943295);
    // An alignment out of range falls back to 0 instead of being cut to the nearest allowed value,
    // which for 7 would not be 0.
    EXPECT_EQ(a.horizontal_alignment, 0);
    EXPECT_EQ(a.vertical_alignment, 0);
    EXPECT_EQ(a.generation_flags, 4);
    // Groups 11 and 31 without 21 make no point, and the optional stays empty instead of holding a
    // partly filled one.
    EXPECT_FALSE(a.alignment_point.has_value());
    const Text& b = *texts[1];
    EXPECT_EQ(b.alignment_point, (Vector3{3, 4, 0}));
    EXPECT_EQ(b.horizontal_alignment, 4);
    EXPECT_EQ(b.vertical_alignment, 3);
    EXPECT_EQ(b.thickness, 0.0);
}

TEST(TextEntities, MTextValueColumnsAndDirection) {
    // The cases look at different fields, so each brings its own check and the loop at the end
    // only builds and reads the record.
    struct Case {
        Pairs pairs;
        std::function<void(const MText&)> check;
    };
    const Case cases[] = {
        {{{3, "a"}, {3, "b"}, {3, "c"}, {1, "d"}, {7, "S"}, {46, "0"}, {71, "12"}, {72, "2"}, {73, "3"}},
         [](const MText& m) {
             // The chunks under code 3 are joined in file order and the text under code 1 is added
             // after them.
             EXPECT_EQ(m.value, "abcd");
             EXPECT_EQ(m.style, "S");
             // A height of 0 counts as none, so the optional is empty and does not hold 0.
             EXPECT_FALSE(m.defined_height.has_value());
             // The values 12, 2 and 3 are not accepted for these three fields, and each field then
             // holds 1.
             EXPECT_EQ(m.attachment_point, 1);
             EXPECT_EQ(m.drawing_direction, 1);
             EXPECT_EQ(m.line_spacing_style, 1);
             EXPECT_FALSE(m.direction.has_value());
         }},
        {{{48, "2.0"}, {46, "2.5"}, {63, "256"}, {421, "255"}},
         [](const MText& m) {
             // Without a group 75 before it, 48 is the common linetype scale. The next case puts
             // 75 first, and the same group becomes the column width.
             EXPECT_EQ(m.common.linetype_scale, 2.0);
             EXPECT_EQ(m.column_width, 0.0);
             EXPECT_EQ(m.defined_height, 2.5);
             // The 421 value 255 is 0x0000FF, which is blue, and it takes precedence over the
             // index in 63.
             EXPECT_EQ(m.background_color, Color::rgb(0, 0, 255));
         }},
        {{{75, "2"}, {48, "2.0"}, {76, "2"}, {79, "0"}, {50, "10"}, {50, "20"}, {50, "30"}},
         [](const MText& m) {
             EXPECT_EQ(m.common.linetype_scale, 1.0);
             EXPECT_EQ(m.column_width, 2.0);
             // With 75 given and 79 at 0, the 50 groups are column heights and no longer an angle.
             // Group 76 allows two of them, so 30 is dropped; it does not turn into a rotation
             // either, as the empty direction shows.
             EXPECT_EQ(m.column_heights, (std::vector<double>{10, 20}));
             EXPECT_FALSE(m.direction.has_value());
         }},
        {{{75, "2"}, {76, "2"}, {79, "1"}, {50, "10"}},
         [](const MText& m) { EXPECT_TRUE(m.column_heights.empty()); }},
        {{{50, "90"}},
         [](const MText& m) {
             // A lone angle also sets the direction: 90 degrees gives (cos 90°, sin 90°), which is
             // (0, 1, 0) but for rounding.
             ASSERT_TRUE(m.direction.has_value());
             expect_near(*m.direction, {0, 1, 0});
             EXPECT_NEAR(m.rotation, kPi / 2, 1e-15);
         }},
        {{{11, "1"}, {21, "1"}, {50, "0"}},
         [](const MText& m) {
             // When both are given, the vector decides and the later angle of 0 is ignored. The
             // vector is stored as read, not scaled to length 1, and the rotation is its angle:
             // for (1, 1) that is pi / 4.
             EXPECT_EQ(m.direction, (Vector3{1, 1, 0}));
             EXPECT_NEAR(m.rotation, kPi / 4, 1e-15);
         }},
        {{{11, "0"}, {21, "0"}, {50, "30"}},
         [](const MText& m) {
             // A zero vector gives no direction, yet it still keeps the following 50 from being
             // used: the rotation is 0, not 30 degrees.
             EXPECT_FALSE(m.direction.has_value());
             EXPECT_EQ(m.rotation, 0.0);
         }},
        {{{75, "2"}, {44, "9"}, {101, "Embedded Object"}, {71, "1"}, {72, "3"}, {46, "5"}, {46, "6"}, {210, "0"},
          {220, "1"}},
         [](const MText& m) {
             // After the 101 marker the codes change meaning: 71 is the column type, 72 the count
             // and each 46 a column height. The type of 1 here replaces the 2 that group 75 gave
             // earlier.
             EXPECT_EQ(m.column_type, 1);
             EXPECT_EQ(m.column_count, 3);
             EXPECT_EQ(m.column_heights, (std::vector<double>{5, 6}));
             EXPECT_EQ(m.column_width, 0.0);
             // Group 44 stands before the marker, so it is still the line spacing factor.
             EXPECT_EQ(m.line_spacing_factor, 9.0);
             // The block ends at the first code above 999 or code 0; 210 and
             // 220 inside it are skipped.
             EXPECT_EQ(m.normal, (Vector3{0, 0, 1}));
         }},
        {{{210, "0"}, {220, "1"}},
         [](const MText& m) { EXPECT_EQ(m.normal, (Vector3{0, 1, 0})); }},
    };
    for (const auto& c : cases) {
        Pairs body{{0, "MTEXT"}};
        body.insert(body.end(), c.pairs.begin(), c.pairs.end());
        auto o = read_entities(body);
        const MText* m = only(o).get_if<MText>();
        ASSERT_NE(m, nullptr);
        c.check(*m);
    }
}

TEST(TextEntities, EmbeddedMTextStopsAtExtendedData) {
    // Here code 1 comes first and 3 continues it, so the text is "AB" followed by "CD". The 1001
    // marks where the embedded text must stop; the LINE record after it is not to be reached.
    const std::string text = dxf_text({{1, "AB"}, {3, "CD"}, {8, "ignored"}, {41, "x"}, {71, "12"}, {72, "5"},
                                       {50, "90"}, {1001, "ACAD"}, {0, "LINE"}});
    auto bytes = support::as_bytes(text);
    XDataRecorder stream(std::make_unique<DxfTextReader>(
        std::make_unique<MemorySource>(std::vector<std::byte>(bytes.begin(), bytes.end()))));
    SectionReader section(stream, false);
    // The section reader works on the same stream that is read directly further down, which makes
    // it possible to see how far this call went.
    auto m = read_attrib_embedded_mtext(section);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->value, "ABCD");
    EXPECT_EQ(m->rectangle_width, 0.0);
    // The attachment 12 is out of range and becomes 1, while the drawing direction 5 is accepted
    // as it is.
    EXPECT_EQ(m->attachment_point, 1);
    EXPECT_EQ(m->drawing_direction, 5);
    // Group 8 is not taken as a layer inside embedded text, so the default layer remains.
    EXPECT_EQ(m->common.layer, "0");
    ASSERT_TRUE(m->direction.has_value());
    expect_near(*m->direction, {0, 1, 0});
    // The pair that ended the text must still be there for the caller, which needs it to read the
    // extended data. If the call consumed it, 1001 would be lost.
    auto next = stream.read_pair();
    ASSERT_TRUE(next && *next);
    EXPECT_EQ((*next)->code, 1001);
}

TEST(SolidEntities, ModelerGeometryText) {
    // Codes 1 start lines, codes 3 continue them; version 1 text is encoded.
    const std::string encoded = AcisData::encode_sat_impl("abc");
    // Each chunk is encoded on its own, and the decoded parts are then joined: "abc" and "de" form
    // one line, and "f" starts the next. The REGION has version 2, and its text is taken
    // unchanged.
    auto o = read_entities({{0, "3DSOLID"}, {2, "{00000000-0000-0000-0000-000000000000}"}, {70, "1"},
                            {1, encoded}, {3, AcisData::encode_sat_impl("de")}, {1, AcisData::encode_sat_impl("f")},
                            {350, "0"},
                            {0, "REGION"}, {70, "2"}, {1, "plain"}, {350, "2F"}});
    const auto solids = entities_of<Solid3D>(o.document);
    const auto regions = entities_of<Region>(o.document);
    ASSERT_EQ(solids.size(), 1u);
    ASSERT_EQ(regions.size(), 1u);
    EXPECT_EQ(solids[0]->acis_data.sat, "abcde\nf\n");
    EXPECT_EQ(solids[0]->identifier, "{00000000-0000-0000-0000-000000000000}");
    // A history handle of 0 means no reference, so the optional is empty; the region's 2F is kept.
    EXPECT_FALSE(solids[0]->history_handle.has_value());
    EXPECT_EQ(regions[0]->acis_data.sat, "plain\n");
    EXPECT_EQ(regions[0]->history_handle, Handle(0x2F));
}

}  // namespace

// An architectural entity read from DXF takes its kind and outlines from the
// graphics among its pairs, which stay there to be written back.
TEST(EntityDispatch, ArchitecturalEntitiesTakeOutlinesFromTheirGraphics) {
    // Three points, written as a graphics polyline and expected back unchanged as the slab's
    // profile.
    const std::vector<Vector3> outline = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}};
    ProxyGraphics g;
    ProxyGraphicRaw polyline{6, {}};
    // The point count comes first as four bytes, lowest byte first: 3 becomes 03 00 00 00. The
    // coordinates of the points follow it.
    for (int i = 0; i < 4; ++i) polyline.data.push_back(static_cast<std::uint8_t>(outline.size() >> (8 * i)));
    for (const Vector3& p : outline) write_vector(polyline.data, p);
    g.records.emplace_back(std::move(polyline));
    const std::vector<std::uint8_t> bytes = *g.encode();
    std::string hex;
    for (std::uint8_t b : bytes) hex += fmt::format("{:02X}", b);
    // The hex text is cut in two because a long value may be spread over several 310 groups. The
    // reader has to join both halves before it can decode any graphics.
    const std::string half = hex.substr(0, hex.size() / 2), rest = hex.substr(hex.size() / 2);
    auto o = read_entities({{0, "AEC_SLAB"}, {8, "A"}, {92, std::to_string(bytes.size())}, {310, half}, {310, rest},
                            {0, "AEC_DOOR"}, {8, "A"}});
    ASSERT_EQ(o.document.entities.size(), 2u);
    const ExtendedEntity* slab = o.document.entities[0]->get_if<ExtendedEntity>();
    ASSERT_NE(slab, nullptr);
    ASSERT_TRUE(slab->data.arch.allocated());
    EXPECT_EQ(slab->data.arch.get().kind, classes::arch::ArchKind::Slab);
    EXPECT_EQ(slab->data.arch.get().profiles, std::vector<std::vector<Vector3>>{outline});
    EXPECT_EQ(slab->data.arch_point_lists, std::vector<std::vector<Vector3>>{outline});
    EXPECT_FALSE(slab->data.arch.get().native_record.has_value());
    // Taking the outline does not use up the pairs: both 310 groups, still separate, are there for
    // writing.
    EXPECT_EQ(std::ranges::count(slab->data.pairs, 310, &CodeTextPair::code), 2);
    const ExtendedEntity* door = o.document.entities[1]->get_if<ExtendedEntity>();
    ASSERT_NE(door, nullptr);
    // Without graphics the kind is still known from the record's name, and only the profiles are
    // empty.
    EXPECT_EQ(door->data.arch.get().kind, classes::arch::ArchKind::Door);
    EXPECT_TRUE(door->data.arch.get().profiles.empty());
}

// The graphics in an entity's common part (after "100 AcDbEntity", before
// the kind's marker) are common data for every kind, in text and binary
// DXF; after the marker a kind's own 92 and 310 stay its own.
TEST(EntityDispatch, CommonPartGraphicsOfEveryKind) {
    // 92 declares 5 bytes; the chunks hold 6, the last one cut.
    const Pairs head{{100, "AcDbEntity"}, {8, "0"}, {92, "5"}, {310, "0A0B0C"}, {310, "0D0E0F"}};
    const std::vector<std::uint8_t> graphics{0x0A, 0x0B, 0x0C, 0x0D, 0x0E};
    struct Case {
        std::string kind;
        Pairs own;
        std::function<void(const EntityType&)> check;
    };
    const std::vector<Case> cases = {
        {"LINE", {{100, "AcDbLine"}, {10, "1"}, {20, "2"}}, [](const EntityType& e) {
             EXPECT_EQ(e.get_if<Line>()->start, (Vector3{1, 2, 0}));
         }},
        {"IMAGE", {{100, "AcDbRasterImage"}, {10, "1"}, {20, "2"}}, [](const EntityType& e) {
             EXPECT_EQ(e.get_if<RasterImage>()->insertion_point, (Vector3{1, 2, 0}));
         }},
        {"WIPEOUT", {{100, "AcDbWipeout"}, {10, "1"}, {20, "2"}},
         [](const EntityType& e) { EXPECT_TRUE(e.get_if<Wipeout>()); }},
        {"PDFUNDERLAY", {{100, "AcDbUnderlayReference"}, {10, "1"}, {20, "2"}},
         [](const EntityType& e) { EXPECT_TRUE(e.get_if<Underlay>()); }},
        // The mesh's own 92 counts its vertices.
        {"MESH", {{100, "AcDbSubDMesh"}, {71, "2"}, {92, "1"}, {10, "1"}, {20, "2"}, {30, "3"}},
         [](const EntityType& e) { EXPECT_EQ(e.get_if<Mesh>()->vertices, (std::vector<Vector3>{{1, 2, 3}})); }},
        // The hatch's own 92 opens a boundary path.
        {"HATCH", {{100, "AcDbHatch"}, {2, "SOLID"}, {70, "1"}, {91, "1"}, {92, "1"}, {93, "1"}, {72, "1"}, {10, "0"},
                   {20, "0"}, {11, "1"}, {21, "0"}},
         [](const EntityType& e) { EXPECT_EQ(e.get_if<Hatch>()->boundary_paths.size(), 1u); }},
        {"POLYLINE", {{100, "AcDb2dPolyline"}, {70, "0"}, {0, "SEQEND"}},
         [](const EntityType& e) { EXPECT_TRUE(e.get_if<Polyline2D>()); }},
        {"RTEXT", {{100, "RText"}, {10, "1"}, {20, "2"}},
         [](const EntityType& e) { EXPECT_TRUE(e.get_if<ExtendedEntity>()); }},
        // A kind without a reader keeps the groups after its marker, its own
        // 310 among them.
        {"CUSTOMTHING", {{100, "AcDbCustomThing"}, {310, "FF"}}, [](const EntityType& e) {
             // Handle, layer and the graphics of the common part are taken out of the raw pairs.
             // Both 100 markers and the 310 after the second marker stay, so FF is not mixed into
             // the common graphics.
             const UnknownEntity* u = e.get_if<UnknownEntity>();
             ASSERT_TRUE(u && u->raw_pairs);
             EXPECT_EQ(*u->raw_pairs,
                       (std::vector<CodeTextPair>{{100, "AcDbEntity"}, {100, "AcDbCustomThing"}, {310, "FF"}}));
         }},
    };
    // The same pairs are encoded in both forms, so a difference between the text and the binary
    // reader appears under the same case name.
    for (const bool binary : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.kind + (binary ? " binary" : " text"));
            // The order matters: the graphics in head must come before the kind's own 100 marker,
            // or they would be read as the kind's own groups.
            Pairs body = concat({Pairs{{0, c.kind}, {5, "2A"}}, head, c.own});
            Pairs file = section("ENTITIES", body);
            file.push_back({0, "EOF"});
            auto o = read_dxf(binary ? fixtures::binary_dxf(file) : dxf_text(file));
            ASSERT_TRUE(o) << o.error().to_string();
            const EntityType& e = only(*o);
            // This check comes out the same for every kind: five bytes, without the surplus 0F.
            // The case's own check then shows that the kind's groups were still read.
            EXPECT_EQ(e.common().rare_fields().proxy_graphics, graphics);
            c.check(e);
        }
    }
}
