// The solids of sloped footprint roofs: sheds, hip envelopes and the rafter
// cuts and arrow planes that choose between them.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "rvt/ifc/mapping/roof_slope_bodies.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/roofs.hpp"

namespace {

namespace m = rvt::ifc::mapping;
namespace roofs = rvt::research::partition_schema_mvp::roofs;
using rvt::InstanceField;
using FieldList = std::vector<std::pair<std::string, InstanceField>>;

constexpr double kAngle = std::numbers::pi / 6;

struct Edge {
    double x0, y0, x1, y1;
};

FieldList roof_fields(const std::vector<Edge>& edges, double thickness) {
    FieldList f;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const auto names = roofs::roof_slope_edge_fields(static_cast<std::uint32_t>(i));
        const double v[5] = {edges[i].x0, edges[i].y0, edges[i].x1, edges[i].y1, kAngle};
        for (std::size_t k = 0; k < 5; ++k) f.emplace_back(names[k], InstanceField::floating(v[k], 8));
    }
    f.emplace_back("m_roof_type_thickness", InstanceField::floating(thickness, 8));
    return f;
}

m::PlanProfile rectangle(double w, double d) {
    m::PlanProfile p;
    p.outer = {{0, 0}, {w, 0}, {w, d}, {0, d}};
    return p;
}

const rvt::ifc::entities::SolidShape::FacetedBrep& brep(const rvt::ifc::entities::SolidShape& s) {
    return std::get<rvt::ifc::entities::SolidShape::FacetedBrep>(s.shape);
}

double top(const rvt::ifc::entities::SolidShape& s) {
    double z = -INFINITY;
    for (const auto& p : brep(s).vertices) z = std::max(z, p.z);
    return z;
}

TEST(RoofSlopeBodies, ShedBetweenTwoInclinedPlanes) {
    // A 10 by 6 roof sloped from its long side at y = 0.
    const auto fields = roof_fields({{0, 0, 10, 0}}, 1);
    const double h = 1 / std::cos(kAngle) + 6 * std::tan(kAngle);
    const auto solid = m::roof_slope_solid(fields, 5, 3, h, rectangle(10, 6));
    ASSERT_TRUE(solid);
    EXPECT_EQ(brep(*solid).vertices.size(), 24u);
    EXPECT_EQ(brep(*solid).triangles.size(), 12u);
    EXPECT_NEAR(top(*solid), h, 1e-9);
    // The high edge must reach the body height.
    EXPECT_FALSE(m::roof_slope_solid(fields, 5, 3, h + 0.001, rectangle(10, 6)));
    // An outline on both sides of its eave line.
    const auto crossing = roof_fields({{0, 1, 10, 1}}, 1);
    EXPECT_FALSE(m::roof_slope_solid(crossing, 5, 3, h, rectangle(10, 6)));
}

TEST(RoofSlopeBodies, HipRoofsAndRafterCuts) {
    const auto hip = roof_fields({{0, 0, 10, 0}, {10, 0, 10, 6}, {10, 6, 0, 6}, {0, 6, 0, 0}}, 1);
    const double h = 1 / std::cos(kAngle) + 3 * std::tan(kAngle);
    const auto solid = m::roof_slope_solid(hip, 5, 3, h, rectangle(10, 6));
    ASSERT_TRUE(solid);
    EXPECT_NEAR(top(*solid), h, 1e-4);

    auto with = [&](FieldList f, std::initializer_list<std::pair<const char*, InstanceField>> more) {
        for (const auto& [n, v] : more) f.emplace_back(n, v);
        return f;
    };
    // Two-cut square with a fascia: no solid; without the fascia field the
    // two-cut envelope has eave thickness 0 and its ridge lies lower.
    EXPECT_FALSE(m::roof_slope_solid(with(hip, {{"m_roof_rafter_cut", InstanceField::text_value("two_cut_square")},
                                                 {"m_roof_fascia_depth", InstanceField::floating(0.1, 8)}}),
                                     5, 3, h, rectangle(10, 6)));
    EXPECT_TRUE(m::roof_slope_solid(with(hip, {{"m_roof_rafter_cut", InstanceField::text_value("two_cut_square")}}), 5, 3,
                                    3 * std::tan(kAngle), rectangle(10, 6)));
    // Arrow planes are drawn only with plumb cuts and no fascia.
    EXPECT_FALSE(m::roof_slope_solid(with(hip, {{"m_roof_arrow_planes", InstanceField::integer(1, 8, false)},
                                                 {"m_roof_rafter_cut", InstanceField::text_value("two_cut_plumb")}}),
                                     5, 3, h, rectangle(10, 6)));
    // No slope, no solid.
    EXPECT_FALSE(m::roof_slope_solid(roof_fields({}, 1), 5, 3, h, rectangle(10, 6)));
}

TEST(RoofSlopeBodies, AmbiguousHipsOfArrowRoofs) {
    // An L of six points with every edge sloped: the reflex corner's edges
    // run on into the middle of the two far edges.
    const m::Ring l{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
    EXPECT_TRUE(m::arrow_roof_hip_ambiguous(l, std::vector<bool>(6, true)));
    const m::Ring square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_FALSE(m::arrow_roof_hip_ambiguous(square, std::vector<bool>(4, true)));
}

}  // namespace
