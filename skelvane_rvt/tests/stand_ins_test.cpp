// Stand-in meshes: their parts, sizes, facing and the elements that get one.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "skelvane_rvt/stand_ins.hpp"

namespace {

using namespace skelvane_rvt;
using rvt::ifc::entities::Element;
using rvt::ifc::entities::ElementPropertySet;
using rvt::ifc::entities::IfcEntity;
using rvt::ifc::entities::PropertyValue;
using rvt::ifc::entities::SolidShape;

// The box starts inside out, so the first point replaces both corners; an empty range leaves it
// that way, with lo above hi.
struct Bounds {
    Point3 lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
};

// Reads the half-open index range [from, to), so a test can measure one part of a mesh whose parts
// lie one after another in `points`.
Bounds bounds(const Mesh& m, std::size_t from, std::size_t to) {
    Bounds b;
    for (std::size_t i = from; i < to; ++i) {
        const auto& p = m.points[i];
        b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y), std::min(b.lo.z, p.z)};
        b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y), std::max(b.hi.z, p.z)};
    }
    return b;
}

// Every triangle of the part whose points are [from, to) faces away from
// `inside`.
void expect_outward(const Mesh& m, std::size_t from, std::size_t to, const Point3& inside) {
    // A triangle belongs to the part that holds its first vertex; the other two are not checked
    // against the range.
    for (const auto& t : m.triangles) {
        if (t[0] < from || t[0] >= to) continue;
        const auto &a = m.points[t[0]], &b = m.points[t[1]], &c = m.points[t[2]];
        const Point3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
        // The cross product gives the normal that the winding order implies. Its dot product with
        // the line from `inside` to the centroid must not be negative, which proves outward facing
        // for a convex part around `inside`. A triangle of zero area gives 0 and passes.
        const Point3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const Point3 d{(a.x + b.x + c.x) / 3 - inside.x, (a.y + b.y + c.y) / 3 - inside.y, (a.z + b.z + c.z) / 3 - inside.z};
        EXPECT_GE(n.x * d.x + n.y * d.y + n.z * d.z, 0.0);
    }
}

TEST(StandIns, PartsAndSizes) {
    Mesh c;
    c.cylinder(2, 1, 5);
    // Two rings of 12 points and two cap centres make 26; each of the 12 sectors has two side
    // triangles and one per cap, 48 in all.
    ASSERT_EQ(c.points.size(), 26u);
    ASSERT_EQ(c.triangles.size(), 48u);
    EXPECT_EQ(c.points[0].x, 2.0);
    EXPECT_EQ(c.triangles[2], (rvt::ifc::entities::Triangle{24, 1, 0}));  // the bottom faces down
    expect_outward(c, 0, 26, {0, 0, 2.5});

    Mesh b;
    b.block(4, 2, 1, 3);
    ASSERT_EQ(b.points.size(), 8u);
    ASSERT_EQ(b.triangles.size(), 12u);
    expect_outward(b, 0, 8, {0, 0, 2});

    const Mesh t = tree(10, 4, 20);
    EXPECT_EQ(t.points.size(), 172u);
    EXPECT_EQ(t.triangles.size(), 336u);
    // The trunk's 26 points come first and the crown follows. The radius is 0.06 of the shorter
    // side, 0.06 * 4 = 0.24, and the trunk top at 8.6 reaches into the crown, which begins at 8.0,
    // so no gap shows.
    const auto trunk = bounds(t, 0, 26);
    EXPECT_NEAR(trunk.hi.x, 0.24, 1e-12);
    EXPECT_NEAR(trunk.hi.z, 8.6, 1e-12);
    const auto crown = bounds(t, 26, 172);
    EXPECT_NEAR(crown.hi.z, 20.0, 1e-12);
    EXPECT_NEAR(crown.lo.z, 8.0, 1e-12);
    EXPECT_NEAR(crown.hi.x, 5.0, 1e-12);
    expect_outward(t, 26, 172, {0, 0, 14});
    // The trunk radius has limits: 0.06 * 1 = 0.06 is raised to 0.1, and 0.06 * 30 = 1.8 is cut to
    // 1.5.
    EXPECT_NEAR(bounds(tree(1, 4, 20), 0, 26).hi.x, 0.1, 1e-12);
    EXPECT_NEAR(bounds(tree(30, 40, 20), 0, 26).hi.x, 1.5, 1e-12);

    const Mesh p = person(2, 2, 6);
    EXPECT_EQ(p.points.size(), 112u);
    EXPECT_EQ(p.triangles.size(), 216u);
    const auto body = bounds(p, 0, 26);
    EXPECT_NEAR(body.hi.x, 0.8, 1e-12);
    // The body stops one seventh of the height below the top, at about 5.14 of 6; the remaining
    // points reach the full height.
    EXPECT_NEAR(body.hi.z, 6.0 - 6.0 / 7.0, 1e-12);
    EXPECT_NEAR(bounds(p, 26, 112).hi.z, 6.0, 1e-12);

    const Mesh car_long = car(15, 6, 5);
    EXPECT_EQ(car_long.points.size(), 16u);
    EXPECT_EQ(car_long.triangles.size(), 24u);
    const auto cabin = bounds(car_long, 8, 16);
    // The cabin takes 0.6 of the longer side and 0.9 of the shorter, 9.0 and 5.4 here, and follows
    // the longer side when the box is turned. Doubling hi gives the full size because the mesh is
    // centred on the origin.
    EXPECT_NEAR(cabin.hi.x * 2, 9.0, 1e-12);
    EXPECT_NEAR(cabin.hi.y * 2, 5.4, 1e-12);
    EXPECT_EQ(cabin.lo.z, 2.5);
    const auto cabin_wide = bounds(car(6, 15, 5), 8, 16);
    EXPECT_NEAR(cabin_wide.hi.x * 2, 5.4, 1e-12);
    EXPECT_NEAR(cabin_wide.hi.y * 2, 9.0, 1e-12);
}

// "BodySource" appears twice, around the refusal, so a change that stops at the first match is
// caught.
Element boxed(double a, double b, double h, std::string refusal = "no_saved_mesh") {
    Element e;
    e.class_name = "IFCFURNISHINGELEMENT";
    e.profile = rvt::ifc::entities::Extrusion::rectangle(a, b, h);
    e.property_set = rvt::ifc::entities::PropertySet{
        "Geometry",
        {{"BodySource", PropertyValue::Text("partition_element_record_bbox")},
         {"SavedMeshRefusal", PropertyValue::Text(std::move(refusal))},
         {"BodySource", PropertyValue::Text("again")}}};
    return e;
}

TEST(StandIns, AttachChoosesElementsByCategoryAndBox) {
    struct Case {
        Element element;
        std::optional<std::string> category;
        std::size_t points;  // 0: left alone
    };
    std::vector<Case> cases;
    cases.push_back({boxed(10, 4, 20), "Planting", 172});
    cases.push_back({boxed(2, 2, 6), "Entourage", 112});
    cases.push_back({boxed(15, 6, 5), "Entourage", 16});
    // The category alone does not decide: this cube matches neither the person nor the car
    // proportions.
    cases.push_back({boxed(3, 3, 3), "Entourage", 0});
    cases.push_back({boxed(10, 4, 20), "Furniture", 0});
    cases.push_back({boxed(10, 4, 20), std::nullopt, 0});
    // Any box would do here; the refusal text differs from "no_saved_mesh", and that keeps the
    // element as it is.
    cases.push_back({boxed(10, 4, 20, "not_offered: x"), "Planting", 0});
    cases.push_back({boxed(10, 0, 20), "Planting", 0});
    // NaN compares false with everything, so a plain `side <= 0` test would let it through.
    cases.push_back({boxed(10, std::numeric_limits<double>::quiet_NaN(), 20), "Planting", 0});
    cases.push_back({boxed(INFINITY, 4, 20), "Planting", 0});
    auto circle = boxed(10, 4, 20);
    circle.profile->profile = rvt::ifc::entities::ProfileDef{rvt::ifc::entities::ProfileDef::Circle{2}};
    cases.push_back({circle, "Planting", 0});
    auto mapped = boxed(10, 4, 20);
    // Index 0 counts as a map that is set, so the check must be for presence, not for a nonzero
    // value.
    mapped.representation_map = 0;
    cases.push_back({mapped, "Planting", 0});

    for (const auto& c : cases) {
        std::vector<IfcEntity> list = {IfcEntity{c.element}};
        if (c.category) {
            // A "Category" that is not text comes first and must be passed over in favour of the
            // label after it.
            list.push_back(IfcEntity{ElementPropertySet{{"Other", {{"Category", PropertyValue::Integer(1)}}}, 0}});
            list.push_back(IfcEntity{ElementPropertySet{{"Other", {{"Category", PropertyValue::Label(*c.category)}}}, 0}});
        }
        const auto count = attach_stand_ins(list);
        // Fetched after the call, since a pointer into the vector taken earlier would dangle if
        // the call made it grow.
        const Element& e = *list[0].as<Element>();
        EXPECT_EQ(count, c.points ? 1u : 0u) << c.category.value_or("none");
        if (!c.points) {
            EXPECT_FALSE(e.solid);
            EXPECT_EQ(e.property_set->properties[0].value.text, "partition_element_record_bbox");
            continue;
        }
        ASSERT_TRUE(e.solid);
        const auto* mesh = std::get_if<SolidShape::TriangulatedMesh>(&e.solid->shape);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->vertices.size(), c.points);
        EXPECT_EQ(e.property_set->properties[0].value.text, "skelvane_stand_in");
        EXPECT_EQ(e.property_set->properties[2].value.text, "skelvane_stand_in");
        EXPECT_EQ(e.property_set->properties[1].value.text, "no_saved_mesh");
    }
}

}  // namespace
