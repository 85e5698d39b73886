// The passes that replace regions and architectural entities by plain
// curves before a DXF file is written.

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "plotwerk/document.hpp"
#include "plotwerk/entities/entity.hpp"
#include "plotwerk/entities/solid_passes.hpp"

namespace {

using namespace plotwerk;

// A version 7 SAT text of the given records (without their attribute and
// id, which are added); records are numbered by position.
std::string sat(const std::vector<std::string>& records) {
    std::string out = "700 0 1 0\n8 plotwerk 8 ACIS 7.0 24 Thu Jan 01 00:00:00 2023\n10 1e-006 1e-010\n";
    for (const std::string& r : records) {
        const auto space = r.find(' ');
        out += r.substr(0, space) + " $-1 -1 " + (space == std::string::npos ? "" : r.substr(space + 1)) + " #\n";
    }
    return out + "End-of-ACIS-data\n";
}

std::string point(Vector3 p) { return "point $-1 " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z); }

// Points 0..n-1, vertices n..2n-1, then the given curves and one edge per
// curve from vertex i to vertex i+1 (the last to the first).
std::string polygon(const std::vector<Vector3>& corners, const std::vector<std::string>& curves) {
    const std::size_t n = corners.size();
    std::vector<std::string> records;
    for (const Vector3& c : corners) records.push_back(point(c));
    for (std::size_t i = 0; i < n; ++i) records.push_back("vertex $-1 $" + std::to_string(i));
    for (const std::string& c : curves) records.push_back(c);
    for (std::size_t i = 0; i < curves.size(); ++i)
        records.push_back("edge $-1 $" + std::to_string(n + i) + " 0 $" + std::to_string(n + (i + 1) % n) + " 1 $-1 $" +
                          std::to_string(2 * n + i) + " forward");
    return sat(records);
}

Handle add_region(CadDocument& doc, std::string sat_text, std::vector<std::uint8_t> sab = {}, bool binary = false) {
    Region r = Region::make();
    r.common.layer = InternedName("Walls");
    r.common.color = Color::index(3);
    r.acis_data.sat = std::move(sat_text);
    r.acis_data.sab = std::move(sab);
    r.acis_data.is_binary = binary;
    return *doc.add_entity(std::move(r));
}

// Whether one of the lines runs from a to b.
bool has_line(const std::vector<const Line*>& lines, Vector3 a, Vector3 b) {
    for (const Line* l : lines)
        if (l->start == a && l->end == b) return true;
    return false;
}

template <typename T>
std::vector<const T*> all_of(const CadDocument& doc) {
    std::vector<const T*> out;
    for (const SharedEntity& e : doc.entities)
        if (const T* t = e->get_if<T>()) out.push_back(t);
    return out;
}

const std::string kStraight = "straight-curve $-1 0 0 0 1 0 0 I I";

TEST(RegionOutlines, SquaresBecomeLinesAndOddEdgesAreSkipped) {
    CadDocument doc = CadDocument::make();
    add_region(doc, polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {kStraight, kStraight, kStraight, kStraight}),
               {1, 2, 3});  // the SAT text wins over SAB bytes
    // An edge of an unknown curve kind gives nothing, its siblings still do.
    add_region(doc, polygon({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}, {kStraight, "intcurve-curve $-1 exact", kStraight}));
    // Left alone: only zero-length edges; binary data that is empty;
    // unreadable text.
    const Handle degenerate = add_region(doc, polygon({{1, 1, 1}, {1, 1, 1}}, {kStraight, kStraight}));
    const Handle empty_binary = add_region(doc, "", {}, true);
    const Handle unreadable = add_region(doc, "not a model");

    EXPECT_EQ(regions::outline(doc), 2u);
    const auto lines = all_of<Line>(doc);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(has_line(lines, {0, 0, 0}, {1, 0, 0}));
    EXPECT_TRUE(has_line(lines, {0, 1, 0}, {0, 0, 0}));
    EXPECT_TRUE(has_line(lines, {2, 2, 0}, {0, 0, 0}));
    EXPECT_FALSE(has_line(lines, {2, 0, 0}, {2, 2, 0}));  // the unknown curve
    for (const Line* l : lines) {
        EXPECT_EQ(l->common.layer.str(), "Walls");
        EXPECT_EQ(l->common.color, Color::index(3));
    }
    EXPECT_EQ(all_of<Region>(doc).size(), 3u);
    for (Handle h : {degenerate, empty_binary, unreadable}) EXPECT_NE(doc.get_entity(h), nullptr);
}

TEST(RegionOutlines, EllipticEdges) {
    const auto one_edge = [](Vector3 start, Vector3 end, const std::string& curve, bool reversed) {
        std::vector<std::string> records{point(start), point(end), "vertex $-1 $0", "vertex $-1 $1", curve,
                                         std::string("edge $-1 $2 0 $3 1 $-1 $4 ") + (reversed ? "reversed" : "forward")};
        CadDocument drawing = CadDocument::make();
        add_region(drawing, sat(records));
        regions::outline(drawing);
        std::vector<EntityType> out;
        for (const SharedEntity& e : drawing.entities) out.push_back(*e);
        return out;
    };
    // A full circle parallel to XY: a CIRCLE at its height.
    auto full = one_edge({2, 0, 5}, {2, 0, 5}, "ellipse-curve $-1 0 0 5 0 0 1 2 0 0 1 I I", false);
    ASSERT_EQ(full.size(), 1u);
    const Circle* c = full[0].get_if<Circle>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->center, (Vector3{0, 0, 5}));
    EXPECT_EQ(c->radius, 2);
    EXPECT_EQ(c->normal, (Vector3{0, 0, 1}));

    // An open arc about (0, 0, -1), not reversed: from the end point to the
    // start point about +Z.
    auto arc = one_edge({2, 0, 0}, {0, 2, 0}, "ellipse-curve $-1 0 0 0 0 0 -1 2 0 0 1 I I", false);
    ASSERT_EQ(arc.size(), 1u);
    const Arc* a = arc[0].get_if<Arc>();
    ASSERT_NE(a, nullptr);
    EXPECT_DOUBLE_EQ(a->start_angle, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(a->end_angle, 2 * std::numbers::pi);

    // A circle in a tilted plane: an ELLIPSE of ratio 1 with that normal.
    const double h = std::sqrt(0.5);
    auto tilted = one_edge({1, 0, 0}, {1, 0, 0}, "ellipse-curve $-1 0 0 0 0 1 1 1 0 0 1 I I", false);
    ASSERT_EQ(tilted.size(), 1u);
    const Ellipse* e = tilted[0].get_if<Ellipse>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->minor_axis_ratio, 1);
    EXPECT_NEAR(e->normal.y, h, 1e-12);
    EXPECT_NEAR(e->normal.z, h, 1e-12);
    EXPECT_EQ(e->end_parameter, 2 * std::numbers::pi);

    // A degenerate ellipse (ratio above 1) gives nothing: the region stays.
    auto bad = one_edge({1, 0, 0}, {1, 0, 0}, "ellipse-curve $-1 0 0 0 0 0 1 1 0 0 1.5 I I", false);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_NE(bad[0].get_if<Region>(), nullptr);
}

EntityType arch_entity(std::vector<std::vector<Vector3>> polylines, bool with_body = false) {
    ExtendedEntity x;
    x.data.variant = ExtendedEntityData::Variant::Named;
    x.data.class_name = "AecDbWall";
    x.data.arch_point_lists = std::move(polylines);
    if (with_body) x.data.pairs.push_back({100, "AecDbWall"});
    x.common.layer = InternedName("A-WALL");
    return x;
}

TEST(ArchitecturalStrip, EntitiesBecomePreviewLinesAndObjectsGo) {
    CadDocument doc = CadDocument::make();
    EXPECT_EQ(arch::strip(doc), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Handle first =
        *doc.add_entity(arch_entity({{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {nan, 0, 0}, {1, 1, 0}, {0, 1, 0}}}));
    const Handle kept = *doc.add_entity(arch_entity({{{0, 0, 0}, {5, 0, 0}}}, true));
    (void)doc.add_entity(arch_entity({}));
    std::vector<Vector3> long_line;
    for (std::size_t i = 0; i <= arch::kMaxSegments + 1; ++i) long_line.push_back({static_cast<double>(i), 0, 0});
    (void)doc.add_entity(arch_entity({long_line}));

    ArchObject bare;
    bare.handle = Handle{0x900};
    bare.data.class_name = "AecDbWallStyle";
    ArchObject bodied = bare;
    bodied.handle = Handle{0x901};
    bodied.data.pairs.push_back({100, "AecDbWallStyle"});
    doc.objects.insert_or_assign(bare.handle, ObjectType(bare));
    doc.objects.insert_or_assign(bodied.handle, ObjectType(bodied));
    // An extension dictionary of the owner, holding one record.
    const auto extension = [&](Handle h, Handle owner) {
        Dictionary dictionary = Dictionary::make(h, owner);
        dictionary.add_entry("DATA", Handle{h.value + 1});
        XRecord data;
        data.handle = Handle{h.value + 1};
        data.owner_handle = h;
        doc.objects.insert_or_assign(h, ObjectType(dictionary));
        doc.objects.insert_or_assign(data.handle, ObjectType(data));
    };
    // The bare object's extension dictionary and its record go with it, and
    // so does what a removed entity owns; all are counted.
    extension(Handle{0x902}, bare.handle);
    extension(Handle{0x904}, first);

    EXPECT_EQ(arch::strip(doc), (std::pair<std::uint64_t, std::uint64_t>{3, 5}));
    const auto lines = all_of<Line>(doc);
    ASSERT_EQ(lines.size(), 3u);  // no zero-length line, the NaN point skipped
    EXPECT_TRUE(has_line(lines, {0, 0, 0}, {1, 0, 0}));
    EXPECT_TRUE(has_line(lines, {1, 0, 0}, {1, 1, 0}));
    EXPECT_TRUE(has_line(lines, {1, 1, 0}, {0, 1, 0}));
    EXPECT_EQ(lines[2]->common.layer.str(), "A-WALL");
    EXPECT_NE(doc.get_entity(kept), nullptr);
    EXPECT_EQ(all_of<ExtendedEntity>(doc).size(), 1u);
    EXPECT_EQ(doc.objects.find(Handle{0x900}), nullptr);
    EXPECT_NE(doc.objects.find(Handle{0x901}), nullptr);
    EXPECT_EQ(doc.objects.find(Handle{0x902}), nullptr);
    EXPECT_EQ(doc.objects.find(Handle{0x903}), nullptr);
    EXPECT_EQ(doc.objects.find(Handle{0x904}), nullptr);
    EXPECT_EQ(doc.objects.find(Handle{0x905}), nullptr);
}

}  // namespace
