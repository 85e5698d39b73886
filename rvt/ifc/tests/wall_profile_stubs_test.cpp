// Walls whose edited profile stops short of the wall or below its top.

#include <gtest/gtest.h>

#include "rvt/ifc/wall_profile.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"

using namespace rvt::ifc;
using entities::Element;
using entities::Extrusion;
using entities::IfcEntity;
using entities::Point2;
using entities::PropertySet;
using entities::WallProfileOpening;
using entities::WallProfilePocket;
namespace mvp = rvt::research::partition_schema_mvp;
using Fields = std::vector<std::pair<std::string, rvt::InstanceField>>;

namespace {

// The walls start with this set empty, so a row found later was added by the call being tested.
constexpr char kRecordSet[] = "RvtElementRecordGeometry";

// A wall 10 long along x, 0.5 thick and 9 high, centred on (5, 0, 0).
Element wall() {
    // The wall spans x from 0 to 10 and its rectangle is centred at x = 5. A distance u in its own
    // axes is x - 5, which puts the wall's ends at u = -5 and u = 5.
    Element e;
    e.class_name = "IFCWALL";
    e.location = entities::Point3{5, 0, 0};
    e.rotation = 0.0;
    e.profile = Extrusion::rectangle(10, 0.5, 9);
    e.property_set = PropertySet{kRecordSet, {}};
    return e;
}

// An absent row gives no value, which differs from a row with an empty text, so a comparison with
// std::nullopt checks that nothing was written. The element must have a property set.
std::optional<std::string> text_of(const Element& e, std::string_view name) {
    for (const auto& p : e.property_set->properties)
        if (p.name == name) return p.value.text;
    return std::nullopt;
}

rvt::InstanceField point(double x, double y, double z) {
    return rvt::InstanceField::list_of({mvp::float8(x), mvp::float8(y), mvp::float8(z)});
}

}  // namespace

// The wall is 9 high and its profile ends at 8. The top is lowered to 8 only when the wall is
// marked uncut and the profile starts at its base.
TEST(WallProfileStubs, TopTakenAtTheProfileTop) {
    struct Case {
        bool uncut;
        double low;
        double depth;  // after the call
    };
    // The second row differs from the first only in the uncut flag, and the third only in a
    // profile starting 0.002 above the base; either is enough to keep the depth of 9.
    const Case cases[] = {{true, 0, 8}, {false, 0, 9}, {true, 0.002, 9}};
    for (const auto& c : cases) {
        Fields f;
        mvp::push(f, "m_wall_uncut", rvt::InstanceField::boolean(c.uncut));
        mvp::push(f, "m_profile_height", rvt::InstanceField::list_of({mvp::float8(c.low), mvp::float8(8)}));
        mvp::push(f, "m_profile_extent", rvt::InstanceField::list_of({point(0, 0, 0), point(10, 0, 8)}));
        Element w = wall();
        // The depth and the property set are changed in place, so the wall is built anew for each
        // row.
        wall_profile::take_top_at_profile(f, *w.location, w.rotation, *w.profile, *w.property_set);
        EXPECT_EQ(w.profile->depth, c.depth) << c.uncut << " " << c.low;
        // The source row has to appear exactly when the depth was changed; a wall left at 9
        // carries no trace of the call.
        EXPECT_EQ(text_of(w, "ProfileTopSource").has_value(), c.depth == 8);
    }
}

// The gap of 0.4 between profile and wall end is closed by moving the opening's right side from u
// = 4.6 to u = 5.
TEST(WallProfileStubs, OpeningsCarriedToTheWallEnd) {
    // The profile ends 0.4 short of the wall's high end (at u = 4.6 from the
    // wall's centre); each opening reaches that end with its right side.
    struct Case {
        const char* what;
        std::vector<Point2> outline;
        double thickness;
        std::vector<Point2> after;
        std::optional<std::string> source, refusal, check;
    };
    // The sloped top rises from 5 to 6 over 2.0, a slope of 0.5, so carrying it on by 0.4 adds 0.2
    // and ends at 6.2. A thickness of 0.5 allows the gap of 0.4, while 0.3 does not. The last
    // opening starts at height 1, so wall is left both below and above it, and it is refused with
    // its outline kept.
    const Case cases[] = {
        {"level notch", {{2.6, 0}, {4.6, 0}, {4.6, 5}, {2.6, 5}}, 0.5, {{2.6, 0}, {5, 0}, {5, 5}, {2.6, 5}},
         "wall_profile_level_past_the_high_end", std::nullopt, "carried_level_high"},
        {"sloped top", {{2.6, 0}, {4.6, 0}, {4.6, 6}, {2.6, 5}}, 0.5, {{2.6, 0}, {5, 0}, {5, 6.2}, {2.6, 5}},
         "wall_profile_sloped_past_the_high_end", std::nullopt, "carried_sloped_high_rising_below"},
        {"thin wall", {{2.6, 0}, {4.6, 0}, {4.6, 5}, {2.6, 5}}, 0.3, {{2.6, 0}, {4.6, 0}, {4.6, 5}, {2.6, 5}},
         std::nullopt, "profile_stub_longer_than_the_wall_is_thick", std::nullopt},
        {"between two lines", {{2.6, 1}, {4.6, 1}, {4.6, 5}, {2.6, 5}}, 0.5, {{2.6, 1}, {4.6, 1}, {4.6, 5}, {2.6, 5}},
         std::nullopt, "profile_level_cut_between_two_lines", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WallProfileOpening o;
        o.outline = c.outline;
        o.host = 0;
        // The wall's rectangle stays 0.5 thick in each row; the thickness that the gap is held
        // against is varied through the depth of the opening.
        o.depth = c.thickness;
        std::vector<IfcEntity> list{IfcEntity{wall()}, IfcEntity{o}};
        std::map<entities::EntityIndex, std::vector<entities::Property>> pending;
        // The first and third numbers are where the profile starts and ends along the wall: 9.6 is
        // the high end, 0.4 short of 10.
        wall_profile::extend_profile_stubs(list, {{0, 0, 9.6, 0, 0}}, pending);
        const auto& w = *list[0].as<Element>();
        // Points are compared one by one, so carrying an opening on must keep the number and order
        // of its points and move just the two on the right side.
        for (std::size_t k = 0; k < c.after.size(); ++k) {
            EXPECT_NEAR(list[1].as<WallProfileOpening>()->outline[k].x, c.after[k].x, 1e-12) << k;
            EXPECT_NEAR(list[1].as<WallProfileOpening>()->outline[k].y, c.after[k].y, 1e-12) << k;
        }
        // Source and refusal exclude each other: an opening that was carried has the first, one
        // that was left has the second.
        EXPECT_EQ(text_of(w, "ProfileStubSource"), c.source);
        EXPECT_EQ(text_of(w, "ProfileStubRefusal"), c.refusal);
        if (c.check) {
            // Checked before the first element is read, since the list may be empty. The check
            // text goes to the pending rows and not onto the wall.
            ASSERT_EQ(pending[0].size(), 1u);
            EXPECT_EQ(pending[0][0].value.text, *c.check);
        } else {
            // Indexing the map creates an empty entry when there is none, so this holds whether or
            // not the call made one for the wall.
            EXPECT_TRUE(pending[0].empty());
        }
    }
}

TEST(WallProfileStubs, BothEndsPocketsAndFullProfiles) {
    auto opening = [](std::vector<Point2> outline) {
        WallProfileOpening o;
        o.outline = std::move(outline);
        o.depth = 0.5;
        return o;
    };
    // Short at both ends: both openings are carried.
    std::vector<IfcEntity> both{IfcEntity{wall()}, IfcEntity{opening({{-4.6, 0}, {-2.6, 0}, {-2.6, 5}, {-4.6, 5}})},
                                IfcEntity{opening({{2.6, 0}, {4.6, 0}, {4.6, 5}, {2.6, 5}})}};
    std::map<entities::EntityIndex, std::vector<entities::Property>> pending;
    // A profile from 0.4 to 9.6 leaves 0.4 open at either end, in the wall's axes beyond u = -4.6
    // and u = 4.6.
    wall_profile::extend_profile_stubs(both, {{0.4, 0, 9.6, 0, 0}}, pending);
    // The two ends share one row with its own wording, rather than one row per end.
    EXPECT_EQ(text_of(*both[0].as<Element>(), "ProfileStubSource"), "wall_profile_level_past_both_ends");
    EXPECT_EQ(both[1].as<WallProfileOpening>()->outline[0].x, -5);

    // An opening that repeats a pocket, and a profile that reaches the wall
    // end (a gap of 0.001), are left alone.
    const std::vector<Point2> notch{{2.6, 0}, {4.6, 0}, {4.6, 5}, {2.6, 5}};
    WallProfilePocket pocket;
    // A pocket is a kind of opening, so assigning through the base fills the shared part, outline
    // and depth, and leaves the pocket's own fields at their defaults.
    static_cast<WallProfileOpening&>(pocket) = opening(notch);
    // The first model has the same gap of 0.4 that is carried elsewhere, so the pocket alone makes
    // the difference. The second has no pocket, but its profile ends at 9.999.
    for (const auto& [list, far_end] : {std::pair{std::vector<IfcEntity>{IfcEntity{wall()}, IfcEntity{opening(notch)},
                                                                         IfcEntity{pocket}},
                                                  9.6},
                                        std::pair{std::vector<IfcEntity>{IfcEntity{wall()}, IfcEntity{opening(notch)}}, 9.999}}) {
        // The elements of a braced list are const, and the call changes its entities, so it works
        // on a copy.
        auto copy = list;
        std::map<entities::EntityIndex, std::vector<entities::Property>> none;
        wall_profile::extend_profile_stubs(copy, {{0, 0, far_end, 0, 0}}, none);
        EXPECT_EQ(copy[1].as<WallProfileOpening>()->outline, notch);
        // Not even a refusal is written: these walls count as having nothing to carry on.
        EXPECT_TRUE(copy[0].as<Element>()->property_set->properties.empty());
        // The map has not been indexed here, so this also shows that no entry was created for the
        // wall.
        EXPECT_TRUE(none.empty());
    }
}
