// Wall ends drawn to the faces of their joined walls, on small synthesised
// models: walls as placed rectangle extrusions, the one being extended
// hosting a profile opening.

#include <gtest/gtest.h>

#include <numbers>

#include "rvt/ifc/wall_ends.hpp"

namespace wt = rvt::ifc::wall_tops;
using rvt::ifc::entities::Element;
using rvt::ifc::entities::Extrusion;
using rvt::ifc::entities::IfcEntity;
using rvt::ifc::entities::Point2;
using rvt::ifc::entities::Point3;
using rvt::ifc::entities::PropertySet;
using rvt::ifc::entities::PropertyValue;
using rvt::ifc::entities::SolidShape;
using rvt::ifc::entities::WallProfileOpening;
using wt::FaceRange;
using wt::Ring;

namespace {

// The corners run counter-clockwise from (x0, y0) when x0 < x1 and y0 < y1, and the first corner
// is not repeated at the end. Tests pick corners by index: 0 is the low corner and 3 is (x0, y1).
Ring square(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// A wall box from (x0, y0) to (x1, y1) in plan, standing from z0 to z1.
IfcEntity wall(double x0, double y0, double x1, double y1, double z0, double z1, std::string tag) {
    // The rectangle is centred on its placement, so the location is the middle of the plan and the
    // base height z0. Points in the wall's own axes are therefore world points minus that centre:
    // for wall 1 at (5, 0), world x = 6 is local x = 1.
    Element e;
    e.class_name = "IFCWALL";
    e.location = Point3{(x0 + x1) / 2, (y0 + y1) / 2, z0};
    e.rotation = 0.0;
    e.profile = Extrusion::rectangle(x1 - x0, y1 - y0, z1 - z0);
    e.tag = std::move(tag);
    // The set starts empty, so a row found after a pass was either put there by the test or
    // written by the pass.
    e.property_set = PropertySet{"RvtElementRecordGeometry", {}};
    return IfcEntity{std::move(e)};
}

// Points are compared by position in the list, so the starting corner and the direction matter as
// well as the shape. The size check leaves this helper at once on a mismatch, which keeps the loop
// from indexing past the end of `want`.
void expect_ring_near(const Ring& got, const Ring& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << i;
    }
}

// Gives the first row of that name, or null when there is none, which is how tests check that
// nothing was written. The entity must be an Element with a property set, as neither is checked.
// The pointer looks into the entity, so it must not be kept while the list grows or the rows
// change.
const PropertyValue* row(const IfcEntity& entity, std::string_view name) {
    for (const auto& p : entity.as<Element>()->property_set->properties)
        if (p.name == name) return &p.value;
    return nullptr;
}

// Wall 1 runs along x from 0 to 10, 1 thick, 10 high, with a profile
// opening; its curve runs from (-trim_start, 0) to (10 + trim_end, 0).
struct Model {
    // Index 0 is the wall being extended and index 1 its profile opening; joined walls are
    // appended from index 2. Joins name those walls by tag number, not by index.
    std::vector<IfcEntity> entities;
    std::vector<wt::EndJoinItem> joins;
    // Keyed by entity index. The tests read the reason an end was not marked here, while refusals
    // go to the wall's own property set.
    wt::ExtraProperties extra;
    // Empty until run(). It then holds an entry, keyed by entity index, for a wall whose end is
    // stepped, and finish_wall_ends turns that entry into a body.
    wt::EndPlans plans;
    std::vector<wt::BaseItem> bases;

    Model(double trim_start, double trim_end) {
        entities.push_back(wall(0, -0.5, 10, 0.5, 0, 10, "1"));
        // This reference points into the entity list, so both trim rows are added before the
        // opening is pushed: a push_back may move the entities and leave it dangling.
        auto& rows = std::get<Element>(entities[0].value).property_set->properties;
        rows.push_back({"JoinTrimStart", PropertyValue::of_real(PropertyValue::Kind::LengthFeet, trim_start)});
        rows.push_back({"JoinTrimEnd", PropertyValue::of_real(PropertyValue::Kind::LengthFeet, trim_end)});
        WallProfileOpening o;
        // Given in the wall's own axes, so it stands at world x from 6 to 7 while the wall's
        // centre is at x = 5. It has to be rewritten whenever the centre moves.
        o.outline = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
        o.host = 0;
        entities.push_back(IfcEntity{o});
        // Both id lists start empty. The curve passes each end of the box by that end's trim:
        // trims of 0 and 0.7 give a curve from x = 0 to x = 10.7. The last value is the index of
        // the wall.
        joins.push_back({std::vector<std::uint32_t>{}, std::vector<std::uint32_t>{}, {-trim_start, 0}, {10 + trim_end, 0}, 0});
    }
    void join_start(std::vector<std::uint32_t> ids) { joins[0].start_ids = std::move(ids); }
    void join_end(std::vector<std::uint32_t> ids) { joins[0].end_ids = std::move(ids); }
    // Changes the entities in place, then keeps the returned plans. A test therefore has to finish
    // its joins, bases and extra walls before calling this.
    void run() { plans = wt::extend_wall_ends(entities, bases, joins, {}, {}, extra); }
    const Element& w() const { return std::get<Element>(entities[0].value); }
};

}  // namespace

// A plan is held in world coordinates, while its pieces come back in the wall's own axes, with
// heights measured from the base passed in.
TEST(WallEnds, SteppedPlanPiecesAreLocal) {
    wt::SteppedPlan plan{square(10, 0, 12, 2), {}};
    // Origin (10, 0) and a quarter turn, given as cosine 0 and sine 1. World (10, 2) is (0, 2)
    // from the origin, and turning it back gives local (2, 0).
    const wt::PlanPlacement turned{10.0, 0.0, 0.0, 0.0, 1.0};
    auto pieces = plan.pieces(turned, 1.0, 5.0);
    ASSERT_EQ(pieces.size(), 1u);
    // The height is the top less the base, 5 - 1.
    EXPECT_EQ(pieces[0].height, 4.0);
    EXPECT_NEAR(pieces[0].local[3].x, 2.0, 1e-12);  // the plan point (10, 2)
    EXPECT_NEAR(pieces[0].local[3].y, 0.0, 1e-12);
    // This step ends at height 0.5, under the base of 1, so its height comes out as 0.5 - 1 =
    // -0.5. A user of the pieces has to test for heights that are not positive.
    plan.step_rings.emplace_back(square(10, 0, 11, 1), 0.5);
    pieces = plan.pieces(turned, 1.0, 5.0);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[1].height, -0.5);  // below the base: returned as it is
}

// The band is the strip the extended wall occupies across its width, here y from -0.5 to 0.5. A
// joined wall gives a face when it crosses the whole strip; the face is the side towards the
// extended wall.
TEST(WallEnds, FacesAcrossTheBand) {
    struct Case {
        const char* what;
        std::vector<Ring> outlines;
        bool at_start;
        FaceRange::Kind kind;
        double face;
    };
    // At the end end the near side is the low x, so a wall from 10.2 to 11.2 gives 10.2; at the
    // start end it is the high x, so -1.2 to -0.2 gives -0.2. A wall over y from 0 to 5 fills just
    // half of the band and is not standing, yet two walls meeting at y = 0 fill it together.
    // Sharing only the edge y = 0.5 counts as no contact at all.
    const Case cases[] = {
        {"crossing square to the band, end end", {square(10.2, -5, 11.2, 5)}, false, FaceRange::Kind::Found, 10.2},
        {"crossing square to the band, start end", {square(-1.2, -5, -0.2, 5)}, true, FaceRange::Kind::Found, -0.2},
        {"running along the band", {square(10, -0.5, 20, 0.5)}, false, FaceRange::Kind::NotStanding, 0},
        {"a square", {square(10, -0.5, 11, 0.5)}, false, FaceRange::Kind::NotStanding, 0},
        {"touching the band only", {square(10, 0.5, 11, 5)}, false, FaceRange::Kind::None, 0},
        {"covering part of the width", {square(10, 0.0, 11, 5)}, false, FaceRange::Kind::NotStanding, 0},
        {"two halves", {square(10, -5, 11, 0), square(10, 0, 11, 5)}, false, FaceRange::Kind::Found, 10},
    };
    for (const auto& c : cases) {
        // The second argument is the axis the extended wall runs along, 0 for x, and the last two
        // are the limits of the band on the other axis.
        const auto r = wt::standing(c.outlines, 0, c.at_start, -0.5, 0.5);
        EXPECT_EQ(r.kind, c.kind) << c.what;
        // The other kinds carry no face, and the 0 in their rows is a filler that is not compared.
        if (c.kind == FaceRange::Kind::Found) {
            EXPECT_NEAR(r.face, c.face, 1e-12) << c.what;
        }
    }
    // With axis 1 the roles swap: the band is x from -0.5 to 0.5 and the face is read in y, so a
    // wall from y = 20 to 21 gives 20.
    const auto along_y = wt::standing({square(-5, 20, 5, 21)}, 1, false, -0.5, 0.5);
    EXPECT_EQ(along_y.kind, FaceRange::Kind::Found);
    EXPECT_EQ(along_y.face, 20.0);
}

// Walls are found by tag number, so a tag has to be a whole number that belongs to one wall. The
// two walls tagged 7 drop each other out, "9a" and "-3" are not accepted, and "+8" reads as 8.
TEST(WallEnds, FollowedWallsByTag) {
    std::vector<IfcEntity> entities{wall(0, 0, 1, 1, 0, 1, "7"), wall(2, 0, 3, 1, 0, 1, "7"),
                                    wall(4, 0, 5, 1, 0, 1, "+8"), wall(6, 0, 7, 1, 0, 1, "9a"),
                                    wall(8, 0, 9, 1, 0, 1, "-3")};
    const auto followed = wt::followed_walls(entities, {});
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_EQ(followed.begin()->first, 8u);
    EXPECT_EQ(followed.at(8).index, 2u);
    // Index 2 is the wall that was followed, so the other four of the five come back, still with a
    // plan and heights where these can be read.
    const auto unread = wt::unread_walls(entities, {2});
    ASSERT_EQ(unread.size(), 4u);
    ASSERT_TRUE(unread[0].outline);
    EXPECT_EQ(unread[0].top, 1.0);

    // A wall stepped at a covering floor: its whole plan up to the step, then the step.
    IfcEntity stepped = wall(0, 0, 4, 1, 0, 10, "5");
    // A reference into `stepped`, so later edits through it are seen by the next call, which is
    // handed a fresh copy of the entity.
    auto& e = std::get<Element>(stepped.value);
    e.property_set->properties.push_back({"BodyHeightSource", PropertyValue::Text("wall_top_stepped_at_covering_floor")});
    Extrusion lower = *e.profile;
    // The lower member keeps the whole 4 by 1 plan from 0 to 6; the upper one starts at 6 and adds
    // 4, which reaches the wall's top at 10.
    lower.depth = 6;
    SolidShape::PlacedExtrusion upper;
    upper.origin = {0, 0, 6};
    upper.depth = 4;
    upper.profile.shape = rvt::ifc::entities::ProfileDef::Polygon{{{-2, -0.5}, {0, -0.5}, {0, 0.5}, {-2, 0.5}}};
    e.solid = SolidShape{SolidShape::Compound{{SolidShape{SolidShape::Extruded{lower}}, SolidShape{upper}}}};
    // The pieces are copied out because the map is a temporary. If the wall were not followed,
    // at(5) would throw and fail the test.
    auto pieces = wt::followed_walls({stepped}, {}).at(5).pieces;
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].top, 6.0);
    EXPECT_EQ(pieces[1].base, 6.0);
    EXPECT_EQ(pieces[1].top, 10.0);
    // The outline is in world coordinates: the wall's centre is at x = 2 and the upper polygon
    // starts at local x = -2.
    EXPECT_NEAR(pieces[1].outline[0].x, 0.0, 1e-12);
    // With a second member that has no origin of its own, the body no longer has the form of a
    // base piece with a placed step on it, and the wall is dropped rather than followed with a
    // wrong height.
    std::get<SolidShape::Compound>(e.solid->shape).members[1] = SolidShape{SolidShape::Extruded{lower}};
    EXPECT_TRUE(wt::followed_walls({stepped}, {}).empty());
}

TEST(WallEnds, LCornerExtendsTheEndToTheJoinedFace) {
    // A trim of 0.7 puts the curve's end at x = 10.7, the middle of the joined wall, which stands
    // from 10.2 to 11.2. The end moves to the near face at 10.2, not to that middle.
    Model m(0.0, 0.7);
    m.entities.push_back(wall(10.2, -5, 11.2, 5, 0, 10, "2"));
    m.join_end({2});
    m.run();
    // One face over the full height needs no steps, so the longer rectangle is the whole result
    // and no plan is left to finish.
    EXPECT_TRUE(m.plans.empty());
    EXPECT_NEAR(m.w().profile->length, 10.2, 1e-12);
    // The start end stays at 0, so the centre moves by half of the added 0.2.
    EXPECT_NEAR(m.w().location->x, 5.1, 1e-12);
    EXPECT_EQ(row(m.entities[0], "BodyEndSource")->text, "wall_end_stepped_to_joined_walls");
    EXPECT_EQ(row(m.entities[0], "EndCoverElementId")->integer, 2);
    EXPECT_EQ(row(m.entities[0], "EndOrderDependent"), nullptr);
    // The opening keeps its place in the world.
    EXPECT_NEAR(m.entities[1].as<WallProfileOpening>()->outline[0].x, 0.9, 1e-12);
    EXPECT_TRUE(m.extra.empty());
}

// Each row joins walls at the start end, where growth goes towards negative x. A wall ends up in
// one of three ways: changed, kept with a refusal row on the wall, or kept with a reason in
// `extra`.
TEST(WallEnds, EndCases) {
    struct Joined {
        double x0, x1, z0, z1;
        std::string tag;
    };
    struct Case {
        const char* what;
        double trim_start;
        std::vector<Joined> joined;  // joined at the start end, in list order
        double length;               // of the wall after the pass
        const char* refusal;         // BodyEndRefusal
        const char* unmarked;        // EndNotMarked
        std::size_t solids;          // of the finished body; 0 for none
    };
    // The trims put the curve on the middle of the lower joined wall, as in -1.3 to -0.3 with trim
    // 0.8. Stepped ends give the length of the furthest reach: 0.3 below and 0.1 above give 10.3.
    // The upper part may stand back from the lower one but not overhang it. A joined wall up to 4
    // does not serve a wall of 10. In the last row the gap of 2 is more than the joined wall's
    // thickness of 1.
    const Case cases[] = {
        {"already at the face", 0.5, {{-1, 0, 0, 10, "2"}}, 10, nullptr, nullptr, 0},
        {"face 0.1 inside the box shortens the wall", 0.4, {{-0.9, 0.1, 0, 10, "2"}}, 9.9, nullptr, nullptr, 0},
        {"lower 0.3 under upper 0.1 steps", 0.8, {{-1.3, -0.3, 0, 4, "2"}, {-1.1, -0.1, 4, 10, "3"}}, 10.3, nullptr,
         nullptr, 3},
        {"upper reaching further is refused", 0.8, {{-1.1, -0.1, 0, 4, "2"}, {-1.3, -0.3, 4, 10, "3"}}, 10,
         "joined_wall_faces_overhang_the_lower_end", nullptr, 0},
        {"lower 0.2 under an upper face 0.1 inside", 0.5, {{-1.2, -0.2, 0, 4, "2"}, {-0.9, 0.1, 4, 10, "3"}}, 10.2,
         nullptr, nullptr, 2},
        {"a lower joined wall alone", 0.7, {{-1.2, -0.2, 0, 4, "2"}}, 10, "joined_walls_do_not_reach_the_wall_height",
         nullptr, 0},
        {"a joined wall not in the model", 0.7, {{-1.2, -0.2, 0, 10, "9"}}, 10, nullptr, "joined_wall_not_read", 0},
        {"a face further out than the joined wall is thick", 2.5, {{-3, -2, 0, 10, "2"}}, 10, nullptr,
         "joined_wall_does_not_meet_the_end", 0},
    };
    for (const auto& c : cases) {
        Model m(c.trim_start, 0.0);
        std::vector<std::uint32_t> ids;
        for (const auto& j : c.joined) {
            // For id 9 the wall is still built, but under the tag "x", so the join names a number
            // that no wall carries.
            m.entities.push_back(wall(j.x0, -5, j.x1, 5, j.z0, j.z1, j.tag == "9" ? "x" : j.tag));
            ids.push_back(static_cast<std::uint32_t>(std::stoul(j.tag)));
        }
        m.join_start(ids);
        m.run();
        EXPECT_NEAR(m.w().profile->length, c.length, 1e-9) << c.what;
        const auto* refusal = row(m.entities[0], "BodyEndRefusal");
        // A null in the table means that the row must be absent, which both sides turn into an
        // empty text.
        EXPECT_EQ(refusal ? refusal->text : "", c.refusal ? c.refusal : "") << c.what;
        const auto extra = m.extra.find(0);
        EXPECT_EQ(extra != m.extra.end() ? extra->second.front().value.text : "", c.unmarked ? c.unmarked : "")
            << c.what;
        // Runs after the checks above because it writes the bodies. The plans hold nothing for
        // unstepped ends, so those walls keep their plain rectangle and count as 0 solids.
        wt::finish_wall_ends(m.entities, m.plans);
        const auto* list = m.w().solid ? std::get_if<SolidShape::Compound>(&m.w().solid->shape) : nullptr;
        EXPECT_EQ(list ? list->members.size() : 0u, c.solids) << c.what;
    }
}

TEST(WallEnds, PlansOfSteppedEnds) {
    Model m(0.5, 0.0);
    m.entities.push_back(wall(-1.2, -5, -0.2, 5, 0, 4, "2"));
    m.entities.push_back(wall(-0.9, -5, 0.1, 5, 4, 10, "3"));
    m.join_start({2, 3});
    m.run();
    ASSERT_EQ(m.plans.size(), 1u);
    // The outline is the part of the plan that stands over the full height, from the upper wall's
    // face at 0.1 to the far end. The ring is what the lower height adds to it, from the lower
    // face at -0.2 up to 0.1, and ends at height 4. Both are in world coordinates and do not
    // overlap.
    const auto& plan = m.plans.at(0);
    // The whole height shares a move of -0.1; the lower step reaches 0.2 out.
    expect_ring_near(plan.outline, square(0.1, -0.5, 10, 0.5));
    ASSERT_EQ(plan.step_rings.size(), 1u);
    expect_ring_near(plan.step_rings[0].first, square(-0.2, -0.5, 0.1, 0.5));
    EXPECT_EQ(plan.step_rings[0].second, 4.0);
    EXPECT_EQ(row(m.entities[0], "EndCoverElementId")->integer, 2);
}

TEST(WallEnds, ModelsLeftAlone) {
    {
        Model m(0.0, 0.7);
        m.entities.push_back(wall(10.2, -5, 11.2, 5, 0, 10, "2"));
        m.join_end({2});
        // Erased after the joined wall was added, so that wall moves to index 1. The join still
        // finds it, as it goes by tag; what is gone is the opening, without which the wall is not
        // extended.
        m.entities.erase(m.entities.begin() + 1);  // no profile opening
        const auto before = m.w().profile->length;
        m.run();
        EXPECT_EQ(m.w().profile->length, before);
        EXPECT_EQ(row(m.entities[0], "BodyEndSource"), nullptr);
    }
    {
        // A trim of at most 0.001 whose curve end misses the box end records nothing.
        Model m(0.0, 0.001);
        // The curve now ends 2 beyond the box, which a trim of 0.001 cannot account for, so the
        // join list cannot be tied to this end.
        m.joins[0].curve_end = {12, 0};
        m.entities.push_back(wall(10.2, -5, 11.2, 5, 0, 10, "2"));
        m.join_end({2});
        m.run();
        EXPECT_EQ(m.w().profile->length, 10.0);
        // The end list was chosen by no end.
        EXPECT_EQ(m.extra.at(0).front().value.text, "end_join_curve_not_at_the_box_end");
    }
    {
        // A wall at 45 degrees is never a candidate.
        Model m(0.0, 0.7);
        // Only the turn changes; location, trims and joins stay as in the plain corner, so the
        // angle alone decides.
        std::get<Element>(m.entities[0].value).rotation = std::numbers::pi / 4;
        m.entities.push_back(wall(10.2, -5, 11.2, 5, 0, 10, "2"));
        m.join_end({2});
        m.run();
        EXPECT_EQ(row(m.entities[0], "BodyEndSource"), nullptr);
        EXPECT_TRUE(m.extra.empty());
    }
    {
        // Another wall standing where the end would grow.
        Model m(0.0, 0.7);
        m.entities.push_back(wall(10.2, -5, 11.2, 5, 0, 10, "2"));
        // This wall lies inside the strip from 10 to 10.2 that the extension would add, and the
        // join does not name it.
        m.entities.push_back(wall(10.05, -0.2, 10.15, 0.2, 0, 10, "4"));
        m.join_end({2});
        m.run();
        EXPECT_EQ(m.w().profile->length, 10.0);
        EXPECT_EQ(row(m.entities[0], "BodyEndRefusal")->text, "wall_stands_in_the_added_end");
    }
    {
        // A base that is cut neither before nor after the extension keeps the wall as it was.
        Model m(0.0, 0.7);
        m.entities.push_back(wall(10.2, -5, 11.2, 5, 0, 10, "2"));
        m.join_end({2});
        // The base item names element 99, which is not in the model, so there is no base cut to
        // carry over to the longer plan. The corner would otherwise give a length of 10.2.
        m.bases.push_back({{99}, 0});
        m.run();
        EXPECT_EQ(m.w().profile->length, 10.0);
        EXPECT_EQ(row(m.entities[0], "BodyEndRefusal")->text, "base_not_cut_over_the_extended_plan");
    }
}

TEST(WallEnds, FinishedBodiesAndBaseCutsFollowThePlan) {
    // The wall of 10 by 1 at the origin, a plan whose lower step stands 0.2
    // beyond its start end up to 4 and whose whole outline reaches 10.
    wt::SteppedPlan plan{square(0, -0.5, 10, 0.5), {{square(-0.2, -0.5, 0, 0.5), 4.0}}};
    wt::BaseCut level;
    // The base is raised to 1, so the outline is left with the heights 1 to 10 and the step with 1
    // to 4.
    level.height = 1.0;
    const auto body = wt::wall_base_solid(*std::get<Element>(wall(0, -0.5, 10, 0.5, 0, 10, "1").value).profile,
                                          Point3{5, 0, 0}, 0.0, level, &plan);
    ASSERT_TRUE(body);
    const auto* items = std::get_if<SolidShape::Compound>(&body->shape);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->members.size(), 2u);  // one per plan piece

    struct Case {
        const char* what;
        wt::EndPlans plans;
        bool has_override;
        bool changed;
    };
    wt::SteppedPlan at_base = plan;
    // A step ending at height 0, where the wall itself starts, has no height left. The whole plan
    // is then passed over, not just that step.
    at_base.step_rings[0].second = 0.0;
    // The plans are keyed by entity index and the list has one entity, so key 5 points at nothing
    // and must be skipped without touching the list. A solid that is already set wins over the
    // plan.
    const Case cases[] = {
        {"a stepped plan", {{0, plan}}, false, true},
        {"a body cut at its base already", {{0, plan}}, true, false},
        {"the lowest step at the base", {{0, at_base}}, false, false},
        {"an index outside the list", {{5, plan}}, false, false},
    };
    for (const auto& c : cases) {
        std::vector<IfcEntity> entities{wall(0, -0.5, 10, 0.5, 0, 10, "1")};
        auto& e = std::get<Element>(entities[0].value);
        if (c.has_override) e.solid = *body;
        // Taken after the override is put in place, so for that row it is true and "unchanged"
        // means that a body is still there.
        const auto before = e.solid.has_value();
        wt::finish_wall_ends(entities, c.plans);
        EXPECT_EQ(e.solid.has_value() != before, c.changed) << c.what;
    }
}
