// Records written from decoded values: the data of the surface kinds with
// their embedded profiles (the objects written from their values are in
// value_objects_test.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "value_bodies_fixture.hpp"
#include "plotwerk/entities/entity.hpp"
#include "plotwerk/entities/embedded_records.hpp"

namespace plotwerk::io::dxf::writer {
namespace {

using namespace value_bodies;

std::vector<int> codes(const Pairs& r) {
    std::vector<int> out;
    for (const Pair& p : r) out.push_back(p.first);
    return out;
}

// Each call makes a separate entity with equal values, so a test can encode one circle() to learn
// the type code and size expected of another that sits inside a surface.
EmbeddedEntity circle() {
    Circle c;
    c.center = {1, 2, 0};
    c.radius = 3;
    return std::make_shared<const EntityType>(c);
}

TEST(DxfSurfaceBodies, LoftedSurfaceWithItsSectionsGuidesAndPath) {
    CadDocument doc;
    Line line;
    line.end = {10, 0, 0};
    // The line goes in before the surface because its handle is needed for the surface's guide and
    // path.
    const Handle guide = testing::add(doc, line);
    Surface s = Surface::make(SurfaceKind::Lofted);
    LoftedSurfaceData loft;
    loft.loft_transform[1] = 5;  // row 0, column 1: the fifth value column by column
    loft.cross_sections = {circle()};
    loft.guide_handles = {guide};
    loft.path_handle = guide;
    loft.options.normal_option = 3;
    loft.options.virtual_guide = true;
    s.surface_data = loft;
    testing::add(doc, s);

    // Encoded for the version the file is written in, because the encoding takes the version as an
    // input; its type code and bit count are the values looked for in the body.
    const auto encoded = embedded_records::encode(circle(), DxfVersion::AC1018);
    ASSERT_TRUE(encoded);
    const Pairs r = record(write_file(doc, DxfVersion::AC1018), "LOFTEDSURFACE");
    const Pairs body = after_marker(r, "AcDbLoftedSurface", 100);
    // Stops the test before the fixed positions 0 to 17 are read from a body that is too short.
    ASSERT_GE(body.size(), 20u);
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(body[i].first, 40);
    // The matrix is stored row by row and written column by column: row 0, column 1 is index 1 in
    // the value and 1 * 4 + 0 = 4 in the file.
    EXPECT_EQ(body[4].second, "5.0");
    EXPECT_EQ(body[16], (Pair{90, std::to_string(encoded->type_code)}));
    EXPECT_EQ(body[17], (Pair{90, std::to_string(encoded->bit_count)}));  // the exact count
    const std::vector<int> c = codes(body);
    EXPECT_EQ(std::count(c.begin(), c.end(), 91), 1) << "one guide";
    EXPECT_EQ(std::count(c.begin(), c.end(), 92), 1) << "the path";
    EXPECT_NE(std::find(body.begin(), body.end(), Pair{70, "3"}), body.end());
    EXPECT_NE(std::find(body.begin(), body.end(), Pair{297, "1"}), body.end());
    // Looked for in the whole record, since body holds at most 100 groups after the marker.
    EXPECT_NE(std::find(r.begin(), r.end(), Pair{1001, "VORMALEX_LOFT_REFERENCES"}), r.end());

    // A guide handle that names nothing the surface can take (a text)
    // leaves out every guide; binary DXF carries the same record.
    CadDocument missing;
    testing::add(missing, line);
    // The list now has two entries, the line's handle and the text's. Leaving out just the text
    // would still give one group 91, so the count of 0 below shows that the list goes as a whole.
    std::get<LoftedSurfaceData>(s.surface_data).guide_handles.push_back(testing::add(missing, Text{}));
    testing::add(missing, s);
    const std::vector<int> left = codes(after_marker(record(write_file(missing, DxfVersion::AC1032, true), "LOFTEDSURFACE"),
                                                     "AcDbLoftedSurface", 100));
    EXPECT_EQ(std::count(left.begin(), left.end(), 91), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), 90), 3) << "the section's type and size, the path's size";
}

TEST(DxfSurfaceBodies, ProfilesOfTheOtherKinds) {
    RevolvedSurfaceData revolved;
    revolved.profile_id1 = 7;
    revolved.profile_id2 = 8;
    ExtrudedSurfaceData with_profile;
    with_profile.profile = circle();
    // The profile case below expects the size as whole bytes times 8, so 100 bytes would be given
    // as 800, whereas the lofted section in AC1018 above is checked against the encoder's
    // bit_count.
    const auto encoded = embedded_records::encode(circle(), DxfVersion::AC1024);
    ASSERT_TRUE(encoded);
    // Each case pairs a kind with data of that kind; the kind goes to Surface::make and the data
    // is assigned afterwards, so a new case has to keep the two in step.
    struct Case {
        SurfaceKind kind;
        SurfaceData data;
        std::string_view name, marker;
        Pairs head;  // the groups right after the marker
    } cases[] = {
        {SurfaceKind::Extruded, ExtrudedSurfaceData{}, "EXTRUDEDSURFACE", "AcDbExtrudedSurface",
         {{90, "0"}, {90, "0"}, {10, "0.0"}}},
        {SurfaceKind::Extruded, with_profile, "EXTRUDEDSURFACE", "AcDbExtrudedSurface",
         {{90, std::to_string(encoded->type_code)}, {90, std::to_string(encoded->bytes.size() * 8)}, {310, ""}}},
        {SurfaceKind::Revolved, revolved, "REVOLVEDSURFACE", "AcDbRevolvedSurface", {{90, "7"}, {90, "8"}, {10, "0.0"}}},
        {SurfaceKind::Swept, SweptSurfaceData{}, "SWEPTSURFACE", "AcDbSweptSurface",
         {{90, "0"}, {90, "0"}, {91, "0"}, {90, "0"}, {40, "1.0"}}},
        {SurfaceKind::Nurbs, NurbsSurfaceData{4, true}, "NURBSURFACE", "AcDbNurbSurface", {{170, "4"}, {290, "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CadDocument doc;
        Surface s = Surface::make(c.kind);
        s.surface_data = c.data;
        testing::add(doc, s);
        // Only as many groups are taken as the case lists, so a case fixes the start of the body
        // and leaves the rest of the record open. A missing marker gives an empty list and fails
        // the comparison.
        Pairs head = after_marker(record(write_file(doc, DxfVersion::AC1024), c.name), c.marker, c.head.size());
        // Emptying the value matches the empty 310 in the expected head, so the group's place is
        // still checked but not its bytes.
        for (Pair& p : head)
            if (p.first == 310) p.second.clear();  // the body bytes themselves are the codec's
        EXPECT_EQ(head, c.head);
    }
}

}  // namespace
}  // namespace plotwerk::io::dxf::writer
