// The plan kernel of the wall passes and the wall top cuts, on small
// synthesised models: walls and slabs as placed rectangle extrusions.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "rvt/budget.hpp"
#include "rvt/ifc/layered_wall_profile.hpp"
#include "rvt/ifc/wall_areas.hpp"
#include "rvt/ifc/wall_tops.hpp"

namespace wt = rvt::ifc::wall_tops;
using rvt::ifc::entities::Element;
using rvt::ifc::entities::Extrusion;
using rvt::ifc::entities::IfcEntity;
using rvt::ifc::entities::Point2;
using rvt::ifc::entities::Point3;
using rvt::ifc::entities::ProfileDef;
using rvt::ifc::entities::Property;
using rvt::ifc::entities::PropertySet;
using rvt::ifc::entities::PropertyValue;
using rvt::ifc::entities::SolidShape;
using wt::Ring;

namespace {

// Counter-clockwise for x0 < x1 and y0 < y1, which is the direction that gives a positive area in
// the kernel.
Ring square(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// Adds signed areas, so a clockwise piece would lower the sum and show up as a wrong total.
double total(const std::vector<Ring>& rings) {
    double a = 0.0;
    for (const auto& r : rings) a += wt::area(r);
    return a;
}

// A box-shaped element centred at (x, y) on height z.
Element box(const char* cls, double x, double y, double z, double length, double width, double depth,
            std::optional<std::string> tag = std::nullopt) {
    // The rectangle is centred on (x, y), and z is the underside; the element reaches up to z +
    // depth. Length runs along x and width along y.
    Element e;
    e.class_name = cls;
    e.location = Point3{x, y, z};
    e.rotation = 0.0;
    e.profile = Extrusion::rectangle(length, width, depth);
    e.tag = std::move(tag);
    e.property_set = PropertySet{"RvtElementRecordGeometry", {}};
    return e;
}

// Null when the row is absent. The pointer looks into the element, so it holds only as long as the
// element and its row list stay as they are.
const PropertyValue* row(const Element& e, std::string_view name) {
    for (const auto& p : e.property_set->properties)
        if (p.name == name) return &p.value;
    return nullptr;
}

}  // namespace

TEST(WallTopsKernel, AreasAndHalfPlanes) {
    // Fewer than three points enclose nothing, so the empty, one-point and two-point rings have to
    // give exactly 0.
    EXPECT_EQ(wt::area({}), 0.0);
    EXPECT_EQ(wt::area({{1, 1}}), 0.0);
    EXPECT_EQ(wt::area({{0, 0}, {1, 1}}), 0.0);
    const Ring cw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // The sign tells the direction: the clockwise unit square gives -1, and counter_clockwise
    // turns the ring round without changing its size.
    EXPECT_DOUBLE_EQ(wt::area(cw), -1.0);
    EXPECT_DOUBLE_EQ(wt::area(wt::counter_clockwise(cw)), 1.0);

    // A line through two corners keeps them without crossing points.
    const Ring sq = square(0, 0, 1, 1);
    // `true` keeps the side to the left of the direction from the first point to the second. From
    // (0, 0) to (1, 1) that is the half with the corner (0, 1).
    const Ring half = wt::half_plane(sq, true, {0, 0}, {1, 1});
    // The crossings fall on the kept corners: only repeats of them appear.
    for (const Point2 p : half) EXPECT_TRUE((p == Point2{0, 0} || p == Point2{1, 1} || p == Point2{0, 1}));
    EXPECT_DOUBLE_EQ(wt::area(half), 0.5);
    // This line runs downwards at x = 5, so its left side is x > 5 and nothing of the unit square
    // is left.
    EXPECT_TRUE(wt::half_plane(sq, true, {5, 1}, {5, 0}).empty());
    EXPECT_TRUE(wt::half_plane({}, true, {0, 0}, {1, 0}).empty());

    EXPECT_TRUE(wt::clip_convex(sq, square(3, 3, 4, 4)).empty());
    // A clip ring without edges cuts nothing off, so the ring comes back as it was. Code that
    // means "no area" by an empty clip ring would get the opposite.
    EXPECT_EQ(wt::clip_convex(sq, {}), sq);
    // A ring that is not convex gains a point per crossing.
    const Ring comb{{0, 0}, {5, 0}, {5, 2}, {4, 2}, {4, 1}, {3, 1}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    // Between y = 0.5 and 1.5 the comb has a back 5 wide and 0.5 high and three teeth, each 1 wide
    // and 0.5 high: 2.5 + 1.5 = 4.
    EXPECT_NEAR(wt::area(wt::clip_convex(comb, square(-1, 0.5, 6, 1.5))), 5 * 0.5 + 3 * 0.5, 1e-12);
}

TEST(WallTopsKernel, SubtractAndJoin) {
    const Ring sq = square(0, 0, 4, 4);
    // The two squares share just the edge x = 4, so the result is the input ring itself, unsplit
    // and with the same points.
    EXPECT_EQ(wt::subtract_convex(sq, square(4, 0, 5, 4)), std::vector<Ring>{sq});
    const auto rest = wt::subtract_convex(sq, square(1, 1, 2, 2));
    // The pieces are cut off one clip edge at a time, so a clip ring of four edges leaves at most
    // four. Slivers of no real area must not be among them, and 16 - 1 = 15 has to remain.
    EXPECT_LE(rest.size(), 4u);
    for (const auto& r : rest) EXPECT_GT(wt::area(r), 1e-9);
    EXPECT_NEAR(total(rest), 15.0, 1e-12);

    struct Case {
        const char* what;
        std::vector<Ring> pieces;
        std::size_t count;
        std::size_t first_size;
    };
    // Two pieces are joined over a shared edge only if the result stays convex. In the second row
    // the outline would turn inwards at (1, 1), so both triangles remain. In the third the ends of
    // the edge are 5e-8 apart and still match. In the last, two unit squares become a 2 by 1
    // rectangle, where (1, 0) and (1, 1) lie on straight sides and are dropped, giving 4 points
    // instead of 6.
    const Case cases[] = {
        {"diagonal halves of a square", {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}}, 1, 4},
        {"union not convex", {{{0, 0}, {2, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 3}}}, 2, 3},
        {"edge matched within 1e-7", {{{0, 0}, {1, 0}, {1, 1}}, {{5e-8, 0}, {1, 1 + 5e-8}, {0, 1}}}, 1, 4},
        {"collinear middle point dropped", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{1, 0}, {2, 0}, {2, 1}, {1, 1}}}, 1, 4},
    };
    for (const auto& c : cases) {
        const auto joined = wt::join_pieces(c.pieces);
        // Stops the test on a wrong count before front() is called, which needs a ring to be
        // there.
        ASSERT_EQ(joined.size(), c.count) << c.what;
        EXPECT_EQ(joined.front().size(), c.first_size) << c.what;
    }
}

TEST(WallTopsKernel, ConvexPiecesTrianglesAndOverlap) {
    // A 2 by 2 square less its upper right quarter, with area 3. The corner at (1, 1) turns
    // inwards, so a single convex piece cannot hold it.
    const Ring l{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    const auto pieces = wt::convex_pieces(l);
    ASSERT_TRUE(pieces);
    EXPECT_GE(pieces->size(), 2u);
    EXPECT_NEAR(total(*pieces), 3.0, 1e-12);
    // The same shape listed clockwise gives no pieces at all, so a ring has to be turned
    // counter-clockwise before it is split.
    Ring reversed(l.rbegin(), l.rend());
    EXPECT_FALSE(wt::convex_pieces(reversed));

    wt::PlanPlacement turned{10, 0, 0, 0, 1};  // a quarter turn
    const auto triangles = wt::ring_triangles(l, turned);
    ASSERT_TRUE(triangles);
    double sum = 0.0;
    // Absolute areas are added, so the test does not depend on the direction of the triangles. The
    // quarter turn and the move by 10 leave the total at 3.
    for (const auto& t : *triangles) sum += std::abs(wt::area({t[0], t[1], t[2]}));
    EXPECT_NEAR(sum, 3.0, 1e-12);

    wt::Wall w;
    w.outline = square(0, 0, 10, 1);
    // The limits are filled in by hand and have to agree with the outline, because overlap
    // compares boxes before it clips anything.
    w.low_x = 0, w.low_y = 0, w.high_x = 10, w.high_y = 1;
    EXPECT_EQ(wt::overlap(w, {{{10, 0}, {11, 0}, {11, 1}}}), 0.0);  // boxes only touch
    // Half of a 2 by 1 box, lying wholly inside the wall, so the overlap is its own area of 1. The
    // same triangle listed clockwise must not come out negative or empty.
    const wt::PlanTriangle ccw{{{1, 0}, {3, 0}, {3, 1}}};
    const wt::PlanTriangle cw{{{1, 0}, {3, 1}, {3, 0}}};
    EXPECT_DOUBLE_EQ(wt::overlap(w, ccw), 1.0);
    EXPECT_DOUBLE_EQ(wt::overlap(w, cw), 1.0);
}

TEST(WallTopsKernel, WallsCuttersAndGather) {
    const Element plain = box("IFCWALL", 5, 0, 0, 10, 1, 4);
    // The wall comes back in world terms: centre 5 plus half of 10 gives high_x = 10, and base 0
    // plus depth 4 gives the top.
    const auto w = wt::build_wall(IfcEntity{plain});
    ASSERT_TRUE(w);
    EXPECT_DOUBLE_EQ(w->plan_area, 10.0);
    EXPECT_DOUBLE_EQ(w->top, 4.0);
    EXPECT_DOUBLE_EQ(w->high_x, 10.0);

    Element holed = plain;
    // Four bodies that cannot be treated as one plain extruded outline: a plan with a hole, one
    // without height, a shared mapped shape and a body that replaces the extrusion. Each gives no
    // wall, so the passes leave it alone.
    holed.profile->profile = ProfileDef{ProfileDef::PolygonWithVoids{square(-5, -0.5, 5, 0.5), {square(-1, -0.2, 1, 0.2)}}};
    Element flat = plain;
    flat.profile->depth = 0;
    Element mapped = plain;
    mapped.representation_map = 0;
    Element replaced = plain;
    replaced.solid = SolidShape{SolidShape::Extruded{Extrusion::rectangle(1, 1, 1)}};
    for (const auto& e : {holed, flat, mapped, replaced}) EXPECT_FALSE(wt::build_wall(IfcEntity{e}));
    Element clockwise = plain;
    // The same rectangle listed clockwise is accepted but turned round, as the kernel works with
    // counter-clockwise outlines.
    clockwise.profile->profile = ProfileDef{ProfileDef::Polygon{{{-5, -0.5}, {-5, 0.5}, {5, 0.5}, {5, -0.5}}}};
    ASSERT_TRUE(wt::build_wall(IfcEntity{clockwise}));
    EXPECT_GT(wt::area(wt::build_wall(IfcEntity{clockwise})->outline), 0.0);

    // One covering element on two levels, and shape-edited slabs.
    std::vector<IfcEntity> list{IfcEntity{box("IFCSLAB", 0, 0, 3, 4, 4, 1)}, IfcEntity{box("IFCSLAB", 4, 0, 3.001, 4, 4, 1)},
                                IfcEntity{box("IFCSLAB", 8, 0, 3.002, 4, 4, 1)}};
    // The undersides 3 and 3.001 count as one level, while 3 and 3.002 do not. No indices at all
    // give no cutter.
    EXPECT_TRUE(wt::build_cutter(list, {0, 1}, {}, false));
    EXPECT_FALSE(wt::build_cutter(list, {0, 2}, {}, false));
    EXPECT_FALSE(wt::build_cutter(list, {}, {}, false));
    // A slab whose faceted body stands in for the extrusion. The depth sets its height, and the
    // row tells whether that body came from a shape edit.
    auto edited = [](double depth, bool marked) {
        Element e = box("IFCSLAB", 0, 0, 0, 4, 4, depth);
        e.solid = SolidShape{SolidShape::FacetedBrep{}};
        if (marked) e.property_set->properties.push_back({"BodySource", PropertyValue::Text("native_slab_shape_edit")});
        return IfcEntity{e};
    };
    std::vector<IfcEntity> shaped{edited(1, true), edited(1.0005, true), edited(1.01, true), edited(1, false)};
    // Depths of 1 and 1.0005 pass as one level, 1 and 1.01 do not. A faceted body is accepted only
    // with both the BodySource row and the last argument set; the two checks that follow drop one
    // of these each.
    EXPECT_TRUE(wt::build_cutter(shaped, {0, 1}, {}, true));
    EXPECT_FALSE(wt::build_cutter(shaped, {0, 2}, {}, true));
    EXPECT_FALSE(wt::build_cutter(shaped, {3}, {}, true));
    EXPECT_FALSE(wt::build_cutter(shaped, {0}, {}, false));

    // A self-crossing opening ring still voids its bounding box.
    const Ring bow{{-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
    // The map holds pointers to rings, so the ring has to outlive the call.
    const std::map<wt::EntityIndex, std::vector<const Ring*>> openings{{0, {&bow}}};
    const auto c = wt::build_cutter(list, {0}, openings, false);
    ASSERT_TRUE(c);
    // The two loops of the bow cancel out to a signed area of 0, so its own outline is of no use
    // as a hole. The 2 by 2 box around it is used instead, held as two pieces.
    EXPECT_EQ(c->holes.size(), 2u);
    EXPECT_DOUBLE_EQ(c->bottom, 3.0);
    EXPECT_DOUBLE_EQ(c->top, 4.0);

    std::vector<IfcEntity> tagged;
    // Tags that are empty, a bare sign, part text or 2^32, which is one more than 32 bits can
    // hold, are skipped. "+17" and "17" are the same number.
    for (const char* tag : {"", "+", "-", "12a", "4294967296", "+17", "17"})
        tagged.push_back(IfcEntity{box("IFCSLAB", 0, 0, 0, 1, 1, 1, tag)});
    tagged.push_back(IfcEntity{box("IFCWALL", 0, 0, 0, 1, 1, 1, "17")});
    const auto g = wt::gather(tagged);
    ASSERT_EQ(g.covers_by_tag.size(), 1u);
    // Covers that share a tag are all kept, in list order, since one covering element may be
    // several entities. The wall at index 7 has the same number but is not a cover.
    EXPECT_EQ(g.covers_by_tag.at(17), (std::vector<wt::EntityIndex>{5, 6}));
}

namespace {

// Entities are referred to by index because adding more of them may move the earlier ones in
// memory.
struct TopModel {
    std::vector<IfcEntity> entities;
    // One item per wall to be cut, with the ids of its covers and the wall's index. Ids are
    // matched to the covers' tags.
    std::vector<wt::Pending> pending;
    wt::RoofFlags roofs;
    // Ids of the roofs whose sloping underside may shape a wall top; the flat cases leave this
    // empty.
    std::set<std::uint32_t> roof_cuts;

    std::size_t add(Element e) {
        entities.push_back(IfcEntity{std::move(e)});
        return entities.size() - 1;
    }
    const Element& at(std::size_t i) const { return *entities[i].as<Element>(); }
    void run() { wt::cut_wall_tops(entities, pending, roofs, roof_cuts); }
};

}  // namespace

// The wall stands from 0 to 2.3 and each slab is 20 by 20 around its middle, so a slab covers the
// wall whole or does not count.
TEST(WallTops, FlatCuts) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, std::uint32_t>> covers;  // underside height, id; covers the whole wall
        std::vector<std::uint32_t> pair_only;
        std::optional<double> depth;
        std::uint32_t cover;
    };
    // Undersides within 0.001 of the wall's top or base make no cut: 2.2995 is 0.0005 under the
    // top and 0.0005 is that far above the base. Among whole covers the lowest decides, 1.0 before
    // 1.5, and at equal heights the one named first, 18 before 17. An id that is also in the
    // pair-only list does not cut by itself, even at 1.0, well below the top.
    const Case cases[] = {
        {"one whole cover", {{0.3, 17}}, {}, 0.3, 17},
        {"underside at the wall top", {{2.2995, 17}}, {}, std::nullopt, 0},
        {"underside at the wall base", {{0.0005, 17}}, {}, std::nullopt, 0},
        {"the lowest whole cover", {{1.5, 17}, {1.0, 18}}, {}, 1.0, 18},
        {"equal heights keep the first", {{1.0, 18}, {1.0, 17}}, {}, 1.0, 18},
        {"pair-only slab below the top", {{1.0, 17}}, {17}, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        TopModel m;
        const auto wall = m.add(box("IFCWALL", 5, 0, 0, 10, 1, 2.3));
        wt::Pending p{{}, c.pair_only, wall};
        for (const auto& [z, id] : c.covers) {
            m.add(box("IFCSLAB", 5, 0, z, 20, 20, 0.5, std::to_string(id)));
            p.cutters.push_back(id);
        }
        m.pending.push_back(p);
        m.run();
        const Element& w = m.at(wall);
        // An uncut wall must carry no rows either, so that nothing claims a cut that did not
        // happen.
        if (!c.depth) {
            EXPECT_DOUBLE_EQ(w.profile->depth, 2.3) << c.what;
            EXPECT_TRUE(w.property_set->properties.empty()) << c.what;
            continue;
        }
        EXPECT_DOUBLE_EQ(w.profile->depth, *c.depth) << c.what;
        // A whole cut only shortens the extrusion; a separate body is needed only when the top has
        // steps.
        EXPECT_FALSE(w.solid) << c.what;
        ASSERT_TRUE(row(w, "BodyHeightSource")) << c.what;
        EXPECT_EQ(row(w, "BodyHeightSource")->text, "wall_top_cut_at_covering_floor");
        EXPECT_EQ(row(w, "TopCoverElementId")->integer, c.cover) << c.what;
        // The list of ids is for steps made by several covers. A second whole cover that lost to a
        // lower one does not appear in it.
        EXPECT_FALSE(row(w, "TopCoverElementIds")) << c.what;
    }
}

TEST(WallTops, SteppedCutsHolesAndStubs) {
    {
        // Two slabs each over half the wall.
        TopModel m;
        const auto wall = m.add(box("IFCWALL", 5, 0, 0, 10, 1, 5));
        m.add(box("IFCSLAB", 2.5, 0, 2.5, 5, 4, 0.5, "21"));
        m.add(box("IFCSLAB", 7.5, 0, 3.5, 5, 4, 0.5, "22"));
        m.add(box("IFCSLAB", 7.5, 0, 3.5005, 1, 1, 0.5, "23"));  // joins the second step
        // The ids are given out of order, and the text row lists them sorted. The single id is 21,
        // the slab with the lowest underside.
        m.pending.push_back({{22, 21, 23}, {}, wall});
        m.run();
        const Element& w = m.at(wall);
        ASSERT_TRUE(w.solid);
        const auto& list = std::get<SolidShape::Compound>(w.solid->shape).members;
        ASSERT_EQ(list.size(), 2u);
        // The wall is rebuilt as layers: its whole plan up to the first underside at 2.5, then the
        // uncovered half from 2.5 to 3.5. The underside at 3.5005 is within 0.001 of 3.5 and makes
        // no layer of its own.
        EXPECT_DOUBLE_EQ(std::get<SolidShape::Extruded>(list[0].shape).extrusion.depth, 2.5);
        const auto& upper = std::get<SolidShape::PlacedExtrusion>(list[1].shape);
        EXPECT_DOUBLE_EQ(upper.origin.z, 2.5);
        EXPECT_DOUBLE_EQ(upper.depth, 1.0);
        const auto& ring = std::get<ProfileDef::Polygon>(upper.profile.shape).points;
        // The upper layer is the half from x = 5 to 10 and 1 wide, so its area is 5.
        EXPECT_NEAR(wt::area(ring), 5.0, 1e-9);
        for (const auto& p : ring) EXPECT_GE(p.x, -1e-9);  // the half beyond the middle, in wall coordinates
        EXPECT_EQ(row(w, "BodyHeightSource")->text, "wall_top_stepped_at_covering_floor");
        EXPECT_EQ(row(w, "TopCoverElementId")->integer, 21);
        EXPECT_EQ(row(w, "TopCoverElementIds")->text, "21,22,23");
    }
    {
        // A slab with an opening over the wall gives the wall back under it.
        TopModel m;
        const auto wall = m.add(box("IFCWALL", 5, 0, 0, 10, 1, 5));
        const auto slab = m.add(box("IFCSLAB", 5, 0, 3, 20, 20, 0.5, "31"));
        // The opening is in the slab's own axes. The slab's centre is at x = 5, so the hole spans
        // x from 4 to 6.
        m.entities.push_back(IfcEntity{rvt::ifc::entities::VoidOpening{"9", "hole", square(-1, -1, 1, 1), slab, 0.5}});
        m.pending.push_back({{31}, {}, wall});
        m.run();
        const Element& w = m.at(wall);
        ASSERT_TRUE(w.solid);
        const auto& list = std::get<SolidShape::Compound>(w.solid->shape).members;
        ASSERT_EQ(list.size(), 2u);
        const auto& upper = std::get<SolidShape::PlacedExtrusion>(list[1].shape);
        // The hole is 2 wide along x and the wall 1 thick, which gives an area of 2. There the
        // wall runs on from the slab's underside at 3 to its old top at 5.
        EXPECT_NEAR(wt::area(std::get<ProfileDef::Polygon>(upper.profile.shape).points), 2.0, 1e-9);
        EXPECT_DOUBLE_EQ(upper.depth, 2.0);

        // The same slab with a second partial cover gives no decision.
        TopModel two = m;
        // The copy was taken after the run, so its wall is already cut. A fresh wall is put in the
        // same slot to start again from a height of 5.
        two.entities[wall] = IfcEntity{box("IFCWALL", 5, 0, 0, 10, 1, 5)};
        // This slab spans x from 9 to 21 and so covers only the last 1 of the wall. With it in the
        // list, the wall stays as it was instead of being cut by the first slab alone.
        two.add(box("IFCSLAB", 15, 0, 3.5, 12, 4, 0.5, "32"));
        two.pending = {{{31, 32}, {}, wall}};
        two.run();
        EXPECT_FALSE(two.at(wall).solid);
        EXPECT_DOUBLE_EQ(two.at(wall).profile->depth, 5.0);
    }
    {
        // What stands above the slab is a sliver inside a crossing wall.
        TopModel m;
        const auto wall = m.add(box("IFCWALL", 5, 0, 0, 10, 1, 4));
        m.add(box("IFCWALL", 10, 0, 0, 1, 4, 4));
        // The slab spans x from 0 to 9.98, which leaves a strip 0.02 wide uncovered. The crossing
        // wall spans 9.5 to 10.5 and already fills that strip.
        m.add(box("IFCSLAB", 4.99, 0, 2.5, 9.98, 4, 0.5, "41"));
        m.pending.push_back({{41}, {}, wall});
        m.run();
        const Element& w = m.at(wall);
        EXPECT_FALSE(w.solid);
        // The strip is given up and the wall cut flat at 2.5, with a row to record it; otherwise
        // the body would need a second layer of 0.02 by 1.
        EXPECT_DOUBLE_EQ(w.profile->depth, 2.5);
        EXPECT_EQ(row(w, "TopCoverStub")->text, "inside_another_wall");
    }
    {
        // A wall that hosts a profile opening is left alone.
        TopModel m;
        const auto wall = m.add(box("IFCWALL", 5, 0, 0, 10, 1, 4));
        m.add(box("IFCSLAB", 5, 0, 2, 20, 20, 0.5, "51"));
        rvt::ifc::entities::WallProfileOpening o;
        // The host index ties the opening to the wall. The slab at height 2 would cover the whole
        // wall and cut it if this link were not there.
        o.host = wall;
        m.entities.push_back(IfcEntity{o});
        m.pending.push_back({{51}, {}, wall});
        m.run();
        EXPECT_DOUBLE_EQ(m.at(wall).profile->depth, 4.0);
    }
}

TEST(WallTops, SlopedRoof) {
    auto model = [](double low_end) {
        TopModel m;
        const auto wall = m.add(box("IFCWALL", 5, 0, 0, 10, 1, 5));
        // The size given here is a filler, as the mesh set below is the roof's body. The placement
        // is the origin without a turn, so mesh points are world points.
        Element roof = box("IFCROOF", 0, 0, 0, 1, 1, 1, "61");
        // The underside rises from low_end at x = -1 to low_end + 1.2 at x = 11.
        SolidShape::FacetedBrep mesh;
        mesh.vertices = {{-1, -2, low_end}, {11, -2, low_end + 1.2}, {11, 2, low_end + 1.2}, {-1, 2, low_end}};
        // Seen from above both triangles run clockwise, so they face downwards, as an underside
        // does.
        mesh.triangles = {{0, 2, 1}, {0, 3, 2}};
        roof.solid = SolidShape{mesh};
        m.add(roof);
        // Names the roof as one that may cut along its slope, using the same number as its tag.
        m.roof_cuts = {61};
        m.pending.push_back({{61}, {}, wall});
        m.run();
        return m;
    };
    // The underside rises 1.2 over 12, or 0.1 per unit. Over the wall it goes from 3.0 at x = 0 to
    // 4.0 at x = 10, which is between the base at 0 and the top at 5.
    const TopModel cut = model(2.9);
    const Element& w = cut.at(0);
    ASSERT_TRUE(w.solid);
    EXPECT_TRUE(std::holds_alternative<SolidShape::Compound>(w.solid->shape));
    EXPECT_EQ(row(w, "BodyHeightSource")->text, "wall_top_cut_along_sloped_roof");
    EXPECT_EQ(row(w, "TopCoverElementId")->integer, 61);
    // At x = 0 the underside is at -0.0995 + 0.1 = 0.0005, too near the base to leave a body
    // there, so the wall is kept whole and no row is written.
    const TopModel low = model(-0.0995);  // dips to within 0.001 of the base
    EXPECT_FALSE(low.at(0).solid);
    EXPECT_TRUE(low.at(0).property_set->properties.empty());
}

namespace {

// Entity 0 is the wall, 10 by 1 and 4 high, standing on 0. Floors are added behind it, so its
// index stays 0.
struct BaseModel {
    std::vector<IfcEntity> entities{IfcEntity{box("IFCWALL", 5, 0, 0, 10, 1, 4)}};
    std::vector<wt::BaseItem> items;
    wt::SlabTops tops;
    wt::RoofFlags roofs;

    // A floor slab under the wall whose top lies at top_z.
    void floor(std::uint32_t id, double x, double length, double top_z, wt::SlabTop::State state = wt::SlabTop::State::Level,
               double slope = 0.0) {
        // The slab is 0.5 thick and placed by its underside, so subtracting the thickness puts its
        // top at top_z.
        Element e = box("IFCSLAB", x, 0, top_z - 0.5, length, 4, 0.5, std::to_string(id));
        // The top is a plane, z = slope * x + 0 * y + c. Choosing c = top_z - slope * x makes it
        // pass through top_z at the slab's centre; with slope 0 it is simply level.
        wt::SlabTop t{state, slope, 0.0, top_z - slope * x};
        if (state == wt::SlabTop::State::Sloped) {
            e.solid = SolidShape{SolidShape::FacetedBrep{}};
            // A sloped slab has to look like a shape-edited one, with a faceted body and this row,
            // to be taken as a cover.
            e.property_set->properties.push_back({"BodySource", PropertyValue::Text("native_slab_shape_edit")});
        }
        entities.push_back(IfcEntity{e});
        tops[id] = t;
    }
    const Element& wall() const { return *entities[0].as<Element>(); }
    // Empty text stands for "no refusal row", so the table below can hold both outcomes in one
    // column.
    std::string refusal() const {
        const auto* r = row(wall(), "BaseCoverRefusal");
        return r ? r->text : "";
    }
    void run(std::vector<std::uint32_t> ids) {
        items.push_back({std::move(ids), 0});
        wt::cut_wall_bases(entities, items, tops, roofs);
    }
};

}  // namespace

TEST(WallBases, WholeAndPartialCovers) {
    using State = wt::SlabTop::State;
    {
        BaseModel m;
        // The slab spans x from -5 to 15, past both ends of the wall, so the whole base is lifted
        // to 0.5 and the height drops from 4 to 3.5. The old top stays where it was.
        m.floor(81, 5, 20, 0.5);
        m.run({81});
        const Element& w = m.wall();
        ASSERT_TRUE(w.solid);
        const auto& x = std::get<SolidShape::PlacedExtrusion>(w.solid->shape);
        EXPECT_DOUBLE_EQ(x.origin.z, 0.5);
        EXPECT_DOUBLE_EQ(x.depth, 3.5);
        EXPECT_EQ(row(w, "BodyBaseSource")->text, "wall_base_cut_at_covering_floor");
        EXPECT_EQ(row(w, "BaseCoverElementId")->integer, 81);
    }
    {
        // A level floor under half the wall: the covered half starts on it.
        BaseModel m;
        // The slab spans x from 0 to 5 only. The covered half starts at 0.5, and the other half
        // keeps its base and its full height of 4.
        m.floor(82, 2.5, 5, 0.5);
        m.run({82});
        const Element& w = m.wall();
        ASSERT_TRUE(w.solid);
        const auto& list = std::get<SolidShape::Compound>(w.solid->shape).members;
        ASSERT_EQ(list.size(), 2u);
        EXPECT_DOUBLE_EQ(std::get<SolidShape::PlacedExtrusion>(list[0].shape).origin.z, 0.5);
        EXPECT_DOUBLE_EQ(std::get<SolidShape::Extruded>(list[1].shape).extrusion.depth, 4.0);
        EXPECT_EQ(row(w, "BodyBaseSource")->text, "wall_base_cut_at_floor_covering_in_part");
    }
    {
        // A sloped floor between the wall's base and top gives a mesh.
        BaseModel m;
        // The plane is 0.05 * x + 0.75, so it runs from 0.75 to 1.25 along the wall and stays
        // between base and top. A sloping base cannot be an upright extrusion, hence the mesh.
        m.floor(83, 5, 20, 1.0, State::Sloped, 0.05);
        m.run({83});
        ASSERT_TRUE(m.wall().solid);
        EXPECT_TRUE(std::holds_alternative<SolidShape::TriangulatedMesh>(m.wall().solid->shape));
        EXPECT_EQ(row(m.wall(), "BodyBaseSource")->text, "wall_base_sloped_at_covering_floor");
    }
}

TEST(WallBases, Refusals) {
    using State = wt::SlabTop::State;
    struct Case {
        const char* what;
        std::function<void(BaseModel&)> build;
        std::vector<std::uint32_t> ids;
        const char* refusal;  // "" when nothing is written
    };
    // Heights within 0.001 of the base or top count as being at it: 0.0005 and 3.9995. For level
    // floors alone that passes without a word, but once a sloped floor is named the reason is
    // written down. The plane in the third row is 0.5 * x - 0.5, which runs from -0.5 to 4.5 and
    // so leaves the wall at both base and top. Two whole covers are refused even though their
    // heights, 0.5 and 0.7, would each do alone.
    const Case cases[] = {
        {"top at the base, level floors only", [](BaseModel& m) { m.floor(1, 5, 20, 0.0005); }, {1}, ""},
        {"top at the base, a sloped floor named",
         [](BaseModel& m) {
             // Adds a top without a slab entity: naming a sloped floor in the ids is enough to
             // bring out the refusal.
             m.floor(1, 5, 20, 0.0005);
             m.tops[2] = {State::Sloped, 0, 0, 0};
         },
         {1, 2},
         "top_at_or_below_the_wall_base"},
        {"sloped plane crossing the wall top", [](BaseModel& m) { m.floor(1, 5, 20, 2.0, State::Sloped, 0.5); }, {1},
         "top_crosses_the_wall_base_or_top"},
        {"two whole covers",
         [](BaseModel& m) {
             m.floor(1, 5, 20, 0.5);
             m.floor(2, 5, 20, 0.7, State::Sloped);
         },
         {1, 2},
         "several_elements_cover_the_wall"},
        {"a whole cover too high beside a partial one",
         [](BaseModel& m) {
             m.floor(1, 5, 20, 3.9995, State::Sloped);
             m.floor(2, 2.5, 5, 0.5);
         },
         {1, 2},
         "top_at_or_above_the_wall_top"},
        {"a shape not read decides at once",
         [](BaseModel& m) {
             // Floor 2 alone would give a plain cut at 0.5. The unread shape named before it stops
             // the decision.
             m.tops[1] = {State::ShapeNotRead, 0, 0, 0};
             m.floor(2, 5, 20, 0.5);
         },
         {1, 2},
         "slab_shape_not_read"},
    };
    for (const auto& c : cases) {
        BaseModel m;
        c.build(m);
        m.run(c.ids);
        EXPECT_EQ(m.refusal(), c.refusal) << c.what;
        EXPECT_FALSE(row(m.wall(), "BodyBaseSource")) << c.what;
    }
    // A wall whose top follows a sloped roof keeps its body.
    BaseModel m;
    m.floor(1, 5, 20, 0.5, State::Sloped);
    // Taken after floor(), which adds to the entity list and may move the wall in memory.
    auto& w = std::get<Element>(m.entities[0].value);
    // Marks the top as already shaped by a roof. Rebuilding the body from the base up would lose
    // that slope, so the base cut gives way.
    w.property_set->properties.push_back({"BodyHeightSource", PropertyValue::Text("wall_top_cut_along_sloped_roof")});
    m.run({1});
    EXPECT_FALSE(m.wall().solid);
    EXPECT_EQ(m.refusal(), "base_cut_left_under_a_sloped_top");
}

TEST(WallAreas, BoundedWallsMeasuredByTheirBox) {
    namespace wa = rvt::ifc::wall_areas;
    using rvt::ifc::entities::ElementPropertySet;
    auto model = [](double floor_top, std::optional<double> cutback, bool has_length, const char* source) {
        // The wall is a box of 4 by 0.2 by 3, so the expected figures follow directly from it.
        Element wall = box("IFCWALL", 2, 0, 0, 4, 0.2, 3);
        wall.property_set->properties.push_back({"BodySource", PropertyValue::Text(source)});
        std::vector<IfcEntity> list{IfcEntity{wall}, IfcEntity{box("IFCSLAB", 2, 0, floor_top - 0.3, 6, 6, 0.3, "9")}};
        list.push_back(IfcEntity{ElementPropertySet{
            PropertySet{"Qto_WallBaseQuantities", {{"Width", PropertyValue::of_real(PropertyValue::Kind::PositiveLengthFeet, 0.2)}}},
            0}});
        wa::add_bounded_wall_quantities(list, {{cutback, {9}, 0, has_length}});
        // The quantity set is at index 2, after wall and floor. It starts with one Width row, so a
        // size of 6 means that five rows were added, and a size of 1 that the wall was not
        // measured.
        return list[2].as<ElementPropertySet>()->set.properties;
    };
    const auto added = model(0.0, std::nullopt, true, "partition_element_record_join_trimmed");
    ASSERT_EQ(added.size(), 6u);
    // The side area is 4 * 3 = 12 and the volume 12 * 0.2 = 2.4. Gross and net are equal, as this
    // wall has no openings. The Width that was there keeps its place at the front.
    const std::pair<const char*, double> expected[] = {{"Width", 0.2},      {"GrossSideArea", 12}, {"NetSideArea", 12},
                                                       {"GrossVolume", 2.4}, {"NetVolume", 2.4},   {"Height", 3}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(added[i].name, expected[i].first);
        EXPECT_NEAR(added[i].value.real, expected[i].second, 1e-12);
    }
    struct Case {
        const char* what;
        double floor_top;
        std::optional<double> cutback;
        bool has_length;
        const char* source;
        bool measured;
    };
    // A floor may reach into the wall by up to about 0.001 before the box stops being a fair
    // measure. Without a wall length, the cutback has to match the box length of 4 to within 1e-4;
    // with one it is not compared, so even 7 passes. The body also has to come from the
    // join-trimmed source.
    const Case cases[] = {
        {"floor top 0.0009 into the wall", 0.0009, std::nullopt, true, "partition_element_record_join_trimmed", true},
        {"floor top 0.002 into the wall", 0.002, std::nullopt, true, "partition_element_record_join_trimmed", false},
        {"cutback within 1e-4 of the box", 0.0, 4.00005, false, "partition_element_record_join_trimmed", true},
        {"cutback 2e-4 off the box", 0.0, 4.0002, false, "partition_element_record_join_trimmed", false},
        {"any cutback beside a wall length", 0.0, 7.0, true, "partition_element_record_join_trimmed", true},
        {"another body source", 0.0, std::nullopt, true, "partition_element_record_bbox", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model(c.floor_top, c.cutback, c.has_length, c.source).size() == 6, c.measured) << c.what;
}

TEST(LayeredWallProfile, FollowsEveryLayersEnds) {
    using rvt::ifc::LayeredWall;
    // A wall along x, 10 long, two layers 0.1 and 0.2, exterior towards +y.
    LayeredWall base;
    // Axis, centre, extents and thickness all describe the same 10 by 0.3 rectangle and have to
    // agree. The layers are listed from the exterior inwards and add up to the thickness.
    base.start = {0, 0};
    base.end = {10, 0};
    base.centre = {5, 0};
    base.extent_x = 10;
    base.extent_y = 0.3;
    base.thickness = 0.3;
    base.layers = {0.1, 0.2};
    base.exterior = {0, 1};
    const auto plain = rvt::ifc::layered_wall_profile(base);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->size(), 4u);
    EXPECT_NEAR(wt::area(*plain), 3.0, 1e-12);

    LayeredWall stepped = base;
    // One pair per layer, for its two faces. The exterior layer, 0.1 thick, runs 0.2 further at
    // the end, which adds 0.02 of area and two corners to the rectangle.
    stepped.end_offsets = std::vector<std::pair<double, double>>{{0.2, 0.2}, {0, 0}};
    const auto step = rvt::ifc::layered_wall_profile(stepped);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->size(), 6u);
    EXPECT_NEAR(wt::area(*step), 3.0 + 0.2 * 0.1, 1e-12);

    // Turned a quarter in its placement: the same ring in its own axes.
    LayeredWall turned = base;
    // Axis, centre and exterior are turned together with the placement, while the extents stay as
    // they are, since they are measured in the wall's own axes. The corners then lie at x = -5 and
    // x = 5 again.
    turned.end = {0, 10};
    turned.centre = {0, 5};
    turned.rotation = std::numbers::pi / 2;
    turned.exterior = {-1, 0};
    const auto local = rvt::ifc::layered_wall_profile(turned);
    ASSERT_TRUE(local);
    EXPECT_NEAR(wt::area(*local), 3.0, 1e-12);
    for (const auto& p : *local) EXPECT_NEAR(std::abs(p.x), 5.0, 1e-12);

    // The exterior on the right of the axis comes back counter-clockwise.
    LayeredWall right = base;
    // With the exterior on the other side the layers are walked in the opposite direction, and the
    // ring would come out clockwise if it were not turned round.
    right.exterior = {0, -1};
    ASSERT_TRUE(rvt::ifc::layered_wall_profile(right));
    EXPECT_GT(wt::area(*rvt::ifc::layered_wall_profile(right)), 0.0);

    struct Case {
        const char* what;
        std::function<void(LayeredWall&)> change;
    };
    // Each change breaks one condition. The layers add up to 0.3002 instead of 0.3; the exterior
    // is 1e-5 too long; or it is of unit length but 0.009 degrees off square. A start offset of
    // -10 uses up the whole length of 10 on one face, and equal end points leave the axis without
    // a direction.
    const Case refused[] = {
        {"layers not the wall thickness", [](LayeredWall& w) { w.layers = {0.1, 0.2002}; }},
        {"exterior not of unit length", [](LayeredWall& w) { w.exterior = {0, 1.00001}; }},
        {"exterior not square to the axis",
         [](LayeredWall& w) { w.exterior = {std::cos(std::numbers::pi / 2 * 0.9999), std::sin(std::numbers::pi / 2 * 0.9999)}; }},
        {"a face too short", [](LayeredWall& w) { w.start_offsets = std::vector<std::pair<double, double>>{{-10, 0}, {0, 0}}; }},
        {"no axis", [](LayeredWall& w) { w.end = w.start; }},
    };
    for (const auto& c : refused) {
        // Every change is made to a fresh copy of the wall that was accepted above, so a refusal
        // comes from that change alone.
        LayeredWall w = base;
        c.change(w);
        EXPECT_FALSE(rvt::ifc::layered_wall_profile(w)) << c.what;
    }
}
