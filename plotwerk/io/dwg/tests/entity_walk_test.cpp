// The shared walks of the simple entity bodies: what the writing direction
// writes, the reading direction reads back field for field, in the line's
// two layouts.

#include <gtest/gtest.h>

#include <memory>

#include "plotwerk/io/dwg/entity_walk.hpp"

namespace plotwerk::io::dwg {
namespace {

namespace ent = object_reader::entities;
namespace walk = entity_walk;

template <typename D>
D written_and_read(D d, DwgVersion family, DxfVersion version) {
    DwgBitWriter w(family, version);
    walk::Writing out{w, family};
    walk::walk(out, d);
    DwgBitReader r(std::make_shared<const std::vector<std::byte>>(w.to_bytes_snapshot()), version, family);
    D back;
    walk::Reading in{r, family};
    walk::walk(in, back);
    EXPECT_FALSE(r.has_error());
    return back;
}

bool same(const ent::LineData& a, const ent::LineData& b) {
    return a.start == b.start && a.end == b.end && a.thickness == b.thickness && a.extrusion == b.extrusion;
}

TEST(EntityWalk, BodiesReadBackAsWritten) {
    const DwgPoint3 tilted{0, 0.6, 0.8};
    for (auto [family, version] : {std::pair{DwgVersion::AC12, DxfVersion::AC1014},
                                   std::pair{DwgVersion::AC18, DxfVersion::AC1018}}) {
        SCOPED_TRACE(static_cast<int>(family));
        const ent::PointData point{{1, 2, 3}, 0.5, tilted, 0.25};
        const ent::PointData p = written_and_read(point, family, version);
        EXPECT_TRUE(p.position == point.position && p.thickness == point.thickness &&
                    p.extrusion == point.extrusion && p.x_axis_angle == point.x_axis_angle);
        const ent::ArcData arc{{1, 2, 3}, 4, 0.5, tilted, 0.25, 3};
        const ent::ArcData a = written_and_read(arc, family, version);
        EXPECT_TRUE(a.center == arc.center && a.radius == arc.radius && a.thickness == arc.thickness &&
                    a.extrusion == arc.extrusion && a.start_angle == arc.start_angle && a.end_angle == arc.end_angle);
        const ent::CircleData circle{{1, 2, 3}, 4, 0, {0, 0, 1}};
        const ent::CircleData c = written_and_read(circle, family, version);
        EXPECT_TRUE(c.center == circle.center && c.radius == circle.radius && c.extrusion == circle.extrusion);
        // A line in the plane z = 0 and one out of it (its z stored only then).
        for (const ent::LineData& line : {ent::LineData{{1, 2, 0}, {1, 5, 0}, 0, {0, 0, 1}},
                                          ent::LineData{{1, 2, 3}, {4, 2, -3}, 0.5, tilted}})
            EXPECT_TRUE(same(written_and_read(line, family, version), line));
    }
}

}  // namespace
}  // namespace plotwerk::io::dwg
