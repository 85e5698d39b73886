/*
 * Follows element data from raw bytes to geometry. Fields are first read from byte buffers by
 * their type; the later tests start from elements put together by hand, turn them into typed views
 * and JSON, and recover floor boundaries and wall lines from them. The small helpers for numbers,
 * references and elements stand in for the decoder, so each stage is tested without the one before
 * it.
 */
#include "rvt/elements.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "rvt/geometry/recovery.hpp"
#include "rvt/tests/schema_fixture.hpp"
#include "rvt/typed_views.hpp"

namespace {

using namespace rvt_test;
using rvt::InstanceField;
using rvt::formats::FieldType;
using K = InstanceField::Kind;

// Copies the double in the machine's own byte order, which agrees with the little-endian words
// around it only on a little-endian machine.
Bytes f64(double v) {
    Bytes b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}
FieldType type_of(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) b.push_back(static_cast<std::byte>(x));
    return FieldType::decode(b);
}

TEST(FieldReader, ValuesAndFallbacks) {
    // A double that is too large, infinite or not a number is handed back as its 8 raw bytes. The
    // cursor still moves past them, so the next field is read from the right place.
    for (double bad : {1e31, std::numeric_limits<double>::infinity(), std::nan("")}) {
        std::size_t cur = 0;
        const Bytes b = f64(bad);
        auto v = rvt::read_field_by_type(b, b.size(), cur, type_of({7, 0, 0, 0}));
        EXPECT_EQ(v.kind, K::Bytes);
        EXPECT_EQ(v.bytes, b);
        EXPECT_EQ(cur, 8u);
    }
    // A text whose count claims more than remains: Bytes of the rest, cursor kept.
    Bytes t;
    // The count is in 16-bit units, so 50 claims 100 bytes.
    put_le32(t, 50);
    put_text(t, "ab");
    std::size_t cur = 0;
    auto short_text = rvt::read_field_by_type(t, t.size(), cur, type_of({8, 0x60, 0, 0}));
    EXPECT_EQ(short_text.kind, K::Bytes);
    EXPECT_EQ(cur, 0u);
    Bytes bom;
    put_le32(bom, 3);
    for (int x : {0xFF, 0xFE, 0x68, 0, 0x69, 0}) bom.push_back(static_cast<std::byte>(x));
    // The count of 3 includes the byte order mark, which is dropped from the text. The cursor is
    // not reset first: the failed read above has left it at 0.
    auto text = rvt::read_field_by_type(bom, bom.size(), cur, type_of({8, 0x60, 0, 0}));
    EXPECT_EQ(text.kind, K::Text);
    EXPECT_EQ(text.text, "hi");
    // Kind 13 arrays hold points; kind 6 arrays read only their count.
    Bytes pts;
    put_le32(pts, 1);
    for (double d : {1.0, 2.0, 3.0}) pts = concat({pts, f64(d)});
    cur = 0;
    auto list = rvt::read_field_by_type(pts, pts.size(), cur, type_of({13, 0x10, 0, 0}));
    ASSERT_EQ(list.kind, K::List);
    ASSERT_EQ(list.list.size(), 1u);
    ASSERT_EQ(list.list[0].list.size(), 3u);
    EXPECT_EQ(list.list[0].list[2].number, 3.0);
    cur = 0;
    // These are the same 28 bytes as for the point list. As kind 6 only the 4-byte count is
    // consumed, so the cursor stops in front of the doubles.
    auto floats = rvt::read_field_by_type(pts, pts.size(), cur, type_of({6, 0x10, 0, 0}));
    EXPECT_EQ(floats.bytes.size(), 4u);
    EXPECT_EQ(cur, 4u);
    // An opaque field takes the rest; later fields get nothing.
    rvt::formats::ClassEntry cls;
    cls.name = "Roof";
    cls.fields = {{"m_blob", std::nullopt, type_of({10, 0, 0, 0})}, {"m_after", std::nullopt, type_of({4, 0, 0, 0})}};
    auto e = rvt::decode_instance_with_limits(Bytes(12), 0, cls, {});
    EXPECT_EQ(e.fields[0].second.bytes.size(), 12u);
    EXPECT_TRUE(e.fields[1].second.bytes.empty());
    EXPECT_EQ(e.provenance.decoder, "generic_decode_instance:Roof");
    // The self id prefers m_id64 of a reference type over m_id of another type.
    cls.fields = {{"m_id", std::nullopt, type_of({4, 0, 0, 0})}, {"m_id64", std::nullopt, type_of({14, 0, 0, 0, 21, 0})}};
    EXPECT_EQ(rvt::find_self_id_field(cls), 1u);
    // The confidence is capped at 1, so 1.5 becomes 1.0 while 0.8 is kept.
    EXPECT_FLOAT_EQ(rvt::ElementProvenance::partition("p", 0, "s", "d", {}, 1.5f).confidence, 1.0f);
    EXPECT_FLOAT_EQ(rvt::ElementProvenance::partition("p", 0, "s", "d", "x", 0.8f).confidence, 0.8f);
}

rvt::DecodedElement element(std::string cls, std::vector<std::pair<std::string, InstanceField>> fields) {
    rvt::DecodedElement e;
    e.class_name = std::move(cls);
    e.fields = std::move(fields);
    return e;
}
InstanceField num(double v) { return InstanceField::floating(v, 8); }
// The id goes into the upper 32 bits and the lower half stays zero. The views give back the upper
// half, and an id of 0 counts as no reference.
InstanceField ref(std::uint32_t id) { return InstanceField::reference(static_cast<std::uint64_t>(id) << 32); }

TEST(TypedViews, NamesKindsAndJson) {
    using namespace rvt::views;
    EXPECT_EQ(normalise_field_name("m_levelId"), "levelid");
    EXPECT_EQ(normalise_field_name("level_id"), "levelid");
    // A start with X and Y but no Z gets Z = 0, whereas an end with X alone is no point at all.
    // The reference to 0 leaves the wall without a location curve id.
    auto wall = Wall::from_decoded(element("Wall", {{"m_startX", num(1)}, {"m_startY", num(2)}, {"m_endX", num(3)},
                                                    {"m_locationCurve", ref(0)}, {"m_structuralUsage", InstanceField::integer(7, 4, true)}}));
    ASSERT_TRUE(wall.start);
    EXPECT_EQ(*wall.start, (Point3{1, 2, 0}));
    EXPECT_FALSE(wall.end);
    EXPECT_FALSE(wall.location_curve_id);
    EXPECT_EQ(wall.structural_usage, StructuralUsage::NonBearing);
    // With both level fields present the one from m_hostLevelId is used, although m_levelId comes
    // first in the list.
    auto floor = Floor::from_decoded(element("Floor", {{"m_levelId", ref(3)}, {"m_hostLevelId", ref(4)}}));
    EXPECT_EQ(floor.level_id->value, 4);
    EXPECT_FALSE(level_id_from_decoded(element("Ceiling", {{"m_levelId", ref(3)}})));
    auto door = mvp_typed_view(element("Door", {{"m_locationX", num(1)}, {"m_locationY", num(2)}}));
    ASSERT_TRUE(door);
    // Unlike the start of a wall, the location of a door is not completed with Z = 0: without all
    // its coordinates it is null.
    EXPECT_TRUE((*door)["location"].is_null());
    auto combined = mvp_typed_view(element("Wall", {{"m_structuralUsage", InstanceField::integer(3, 4, true)}}));
    EXPECT_EQ((*combined)["structural_usage"], "combined");
    // A known class without fields still yields all 6 keys, so readers of the JSON can rely on
    // them. A class that has no view yields nothing.
    auto empty_floor = mvp_typed_view(element("Floor", {}));
    EXPECT_EQ(empty_floor->size(), 6u);
    EXPECT_FALSE(mvp_typed_view(element("Area", {})));
}

TEST(Recovery, FloorBoundaryAndWallLine) {
    using namespace rvt::geometry;
    auto corner = [](double x, double y) { return InstanceField::list_of({num(x), num(y)}); };
    // The four corners do not return to the first one, so the boundary is reported as open. Adding
    // (0, 0) again below makes it closed, and the repeated corner is dropped, which leaves 4
    // points in both cases.
    auto square = InstanceField::list_of({corner(0, 0), corner(1, 0), corner(1, 1), corner(0, 1)});
    auto open = recover_floor_boundary(element("Floor", {{"m_sketch", square}}));
    ASSERT_TRUE(std::holds_alternative<FloorBoundary>(open));
    EXPECT_EQ(std::get<FloorBoundary>(open).points.size(), 4u);
    EXPECT_FALSE(std::get<FloorBoundary>(open).closed);
    auto closed_list = square;
    closed_list.list.push_back(corner(0, 0));
    auto closed = recover_floor_boundary(element("Floor", {{"m_sketch", closed_list}}));
    EXPECT_EQ(std::get<FloorBoundary>(closed).points.size(), 4u);
    EXPECT_TRUE(std::get<FloorBoundary>(closed).closed);
    auto flat = [](int n) {
        std::vector<InstanceField> v;
        // Four corners written as x, y, z triples in one flat list: (0,0,0), (4,0,0), (4,4,0),
        // (0,4,0). n must not exceed 12, the length of the array.
        const double xs[] = {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0};
        for (int i = 0; i < n; ++i) v.push_back(num(xs[i]));
        return InstanceField::list_of(v);
    };
    // Twelve plain numbers are grouped by three into 4 points. The list is found although its
    // field is not called m_sketch.
    EXPECT_EQ(std::get<FloorBoundary>(recover_floor_boundary(element("Floor", {{"m_x", flat(12)}}))).points.size(), 4u);
    // Three different points pass the check on the number of vertices, but they lie on one line
    // and enclose no area. The next list fails earlier: without its closing repeat only 2
    // different points remain.
    auto line = InstanceField::list_of({corner(0, 0), corner(1, 1), corner(2, 2)});
    EXPECT_EQ(std::get<Failed>(recover_floor_boundary(element("Floor", {{"m_sketch", line}}))).reason, "floor_boundary_zero_area");
    auto dup = InstanceField::list_of({corner(0, 0), corner(1, 1), corner(0, 0)});
    auto d = std::get<Failed>(recover_floor_boundary(element("Floor", {{"m_sketch", dup}})));
    EXPECT_EQ(d.message, "floor boundary has fewer than 3 unique vertices (2)");
    EXPECT_EQ(std::get<Failed>(recover_floor_boundary(element("Floor", {}))).reason, "floor_boundary_missing");

    // Start and end are the same point. Recovery from the decoded element refuses this and names
    // the curve id in its message, while recovery from the typed wall returns a curve that carries
    // the same id as its handle.
    auto same = element("Wall", {{"m_startX", num(1)}, {"m_startY", num(1)}, {"m_endX", num(1)}, {"m_endY", num(1)},
                                 {"m_locationCurve", ref(42)}});
    auto failed = std::get<Failed>(recover_wall_location_curve(same));
    EXPECT_EQ(failed.message, "Wall carries location_curve_id=42 but no start/end endpoints were decoded");
    auto typed = recover_wall_location_curve_from_wall(rvt::views::Wall::from_decoded(same), same);
    EXPECT_TRUE(std::holds_alternative<WallLocationCurve>(typed));
    EXPECT_EQ(std::get<WallLocationCurve>(typed).handle->value, 42);
}

}  // namespace
