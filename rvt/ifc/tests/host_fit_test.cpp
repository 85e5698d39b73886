// Hosted doors and windows are cut back to their host wall's thickness: a
// record box that holds a door's swing or reaches past the wall face does
// not stick out of the wall.

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "rvt/ifc/mapping/host_fit.hpp"
#include "rvt/ifc/model_assembly.hpp"

using namespace rvt::ifc::entities;
using rvt::ifc::mapping::fit_into_host;

namespace {

Element boxed(Point3 at, double x, double y, double z, std::optional<double> rotation = std::nullopt) {
    Element e;
    e.location = at;
    e.rotation = rotation;
    e.profile = Extrusion::rectangle(x, y, z);
    return e;
}

TEST(HostFit, FillersAreCutBackToTheirWall) {
    const double turn = 0.5;
    const double c = std::cos(turn), s = std::sin(turn);
    struct Case {
        const char* what;
        Element filler;
        Element host;
        bool fitted;
        double x, y;           // location after the fit
        double length, width;  // box after the fit
    };
    Element polygon_wall = boxed({0, 0, 0}, 0, 0, 9);
    polygon_wall.profile->profile = ProfileDef{ProfileDef::Polygon{{{-0.3, -20}, {0.3, -20}, {0.3, 20}, {-0.3, 20}}}};
    Element with_solid = boxed({-0.5, 0, 3}, 1.8, 1.3, 2);
    with_solid.solid = SolidShape{SolidShape::Extruded{Extrusion::rectangle(1, 1, 1)}};
    const Case cases[] = {
        // A window whose box reaches 1.2 past the outer face of a wall
        // 0.6 thick running along y: only the part inside the wall is kept.
        {"window past the face", boxed({-0.6, 0, 3}, 1.8, 1.3, 2), boxed({0, 0, 0}, 0.6, 40, 9), true, 0.0, 0, 0.6, 1.3},
        // A door whose box holds its swing on one side of a wall along x.
        {"door swing", boxed({2, 1.5, 0}, 3.5, 3.7, 7), boxed({0, 0, 0}, 40, 0.7, 9), true, 2, 0.0, 3.5, 0.7},
        // Both turned by the same angle: the cut runs across the turned wall.
        {"turned", boxed({-s * 1.0, c * 1.0, 0}, 3, 2.5, 7, turn), boxed({0, 0, 0}, 30, 0.5, 9, turn), true, 0, 0, 3, 0.5},
        {"polygon host", boxed({-0.5, 0, 3}, 1.8, 1.3, 2), polygon_wall, true, 0.0, 0, 0.6, 1.3},
        {"already inside", boxed({0, 0, 3}, 0.6, 1.3, 2), boxed({0, 0, 0}, 0.6, 40, 9), false, 0, 0, 0.6, 1.3},
        {"wholly outside", boxed({-5, 0, 3}, 1.8, 1.3, 2), boxed({0, 0, 0}, 0.6, 40, 9), false, -5, 0, 1.8, 1.3},
        // A box that overlaps one face but misses the wall's middle is offset
        // from its wall, not set into it: it is not cut to look right.
        {"offset past one face", boxed({-1.0, 0, 3}, 1.8, 1.3, 2), boxed({0, 0, 0}, 0.6, 40, 9), false, -1.0, 0, 1.8, 1.3},
        {"offset along a turned wall", boxed({-s * 2.0, c * 2.0, 0}, 3, 2.5, 7, turn), boxed({0, 0, 0}, 30, 0.5, 9, turn), false,
         -s * 2.0, c * 2.0, 3, 2.5},
        {"thick host", boxed({-0.6, 0, 3}, 1.8, 1.3, 2), boxed({0, 0, 0}, 3.5, 3.5, 9), false, -0.6, 0, 1.8, 1.3},
        {"filler with a solid", with_solid, boxed({0, 0, 0}, 0.6, 40, 9), false, -0.5, 0, 1.8, 1.3},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        Element filler = t.filler;
        EXPECT_EQ(fit_into_host(filler, t.host), t.fitted);
        EXPECT_NEAR(filler.location->x, t.x, 1e-9);
        EXPECT_NEAR(filler.location->y, t.y, 1e-9);
        EXPECT_EQ(filler.location->z, t.filler.location->z);
        EXPECT_NEAR(filler.profile->length, t.length, 1e-9);
        EXPECT_NEAR(filler.profile->width, t.width, 1e-9);
        EXPECT_EQ(filler.profile->depth, t.filler.profile->depth);
    }
}

TEST(HostFit, BadNumbersAndMissingBodiesChangeNothing) {
    Element nan_host = boxed({0, 0, 0}, std::nan(""), 40, 9);
    Element no_body = boxed({0, 0, 0}, 1, 1, 1);
    no_body.profile.reset();
    for (const Element* host : {&nan_host, &no_body}) {
        Element filler = boxed({-0.6, 0, 3}, 1.8, 1.3, 2);
        EXPECT_FALSE(fit_into_host(filler, *host));
        EXPECT_EQ(filler.profile->length, 1.8);
    }
}

}  // namespace
