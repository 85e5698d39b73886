// Openings of hosted doors and windows through their hosts, filler sizes,
// and the cut of edited wall profiles, on small synthesised models.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <set>

#include "rvt/ifc/export_pipeline.hpp"
#include "rvt/ifc/mapping/wall_bodies.hpp"
#include "rvt/ifc/opening_cuts.hpp"
#include "rvt/ifc/tests/step_checker.hpp"
#include "rvt/ifc/wall_profile.hpp"

using namespace rvt::ifc;
using entities::Element;
using entities::Extrusion;
using entities::IfcEntity;
using entities::Point2;
using entities::Point3;
using entities::Property;
using entities::PropertySet;
using entities::PropertyValue;
using entities::SolidShape;
using entities::WallProfileOpening;
using entities::WallProfilePocket;
using Kind = PropertyValue::Kind;

namespace {

Element box(const char* cls, Point3 at, double x, double y, double z) {
    Element e;
    e.class_name = cls;
    e.location = at;
    e.rotation = 0.0;
    e.profile = Extrusion::rectangle(x, y, z);
    return e;
}

Property length(const char* name, double v) { return {name, PropertyValue::of_real(Kind::LengthFeet, v)}; }
Property positive(const char* name, double v) { return {name, PropertyValue::of_real(Kind::PositiveLengthFeet, v)}; }
Property real(const char* name, double v) { return {name, PropertyValue::of_real(Kind::Real, v)}; }

// A host wall and one filler at (5, 0.1, 0) in it: box 3 wide, 0.5 deep, 7 high.
struct Hosted {
    std::vector<IfcEntity> entities;
    HandoffProperties handoffs;
    Hosted(Element host, const char* filler_class) {
        entities.push_back(IfcEntity{std::move(host)});
        Element f = box(filler_class, {5, 0.1, 0}, 3, 0.5, 7);
        f.host = 0;
        entities.push_back(IfcEntity{std::move(f)});
    }
    std::optional<entities::OpeningCut> cut() const {
        const auto cuts = opening_cuts_through_hosts(entities, handoffs);
        const auto it = cuts.find(1);
        if (it == cuts.end()) return std::nullopt;
        return it->second;
    }
};

std::vector<Property> measured(double centre_x, double width, double base = 0.0) {
    return {length("OpeningCentreX", centre_x), length("OpeningCentreY", 0.1), real("OpeningAxisX", 1.0),
            real("OpeningAxisY", 0.0),          length("OpeningBaseElevation", base), positive("OpeningWidth", width),
            positive("OpeningHeight", 7.0 - base)};
}

}  // namespace

TEST(OpeningCuts, ThicknessFromTheHostOutline) {
    // A wall 20 long and 0.8 thick: the cut runs through its thickness.
    Hosted thin(box("IFCWALL", {10, 0, 0}, 20, 0.8, 10), "IFCWINDOW");
    const auto cut = thin.cut();
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->z_range_feet);
    EXPECT_DOUBLE_EQ(cut->width, 3.0);
    EXPECT_NEAR(cut->height, 0.8, 1e-12);
    EXPECT_DOUBLE_EQ(cut->x_offset, 0.0);
    EXPECT_NEAR(cut->y_offset, -0.1, 1e-12);

    // A wall turned a quarter: thin along the filler's axes.
    Element turned = box("IFCWALL", {5, 0, 0}, 20, 0.8, 10);
    turned.rotation = std::numbers::pi / 2;
    Hosted along(turned, "IFCDOOR");
    ASSERT_TRUE(along.cut());
    EXPECT_NEAR(along.cut()->width, 0.8, 1e-12);
    EXPECT_DOUBLE_EQ(along.cut()->height, 0.5);

    // Hosts too thick either way, or not thin enough against their length.
    for (const auto& host : {box("IFCCOLUMN", {5, 0, 0}, 3.5, 3.5, 10), box("IFCWALL", {5, 0, 0}, 3.9, 2.0, 10)})
        EXPECT_FALSE(Hosted(host, "IFCDOOR").cut());

    // A window's cut solid gives the depth and the height below its top;
    // with a host thick both ways it gives no cut at all, measured or not.
    Hosted solid(box("IFCWALL", {10, 0, 0}, 20, 0.8, 10), "IFCWINDOW");
    solid.handoffs[1] = {positive("CutSolidWidth", 3), positive("CutSolidDepth", 0.6), positive("CutSolidHeight", 4)};
    ASSERT_TRUE(solid.cut());
    EXPECT_DOUBLE_EQ(solid.cut()->height, 0.6);
    EXPECT_EQ(solid.cut()->z_range_feet, (std::pair{3.0, 4.0}));
    Hosted block(box("IFCWALL", {5, 0, 0}, 5, 5, 10), "IFCWINDOW");
    block.handoffs[1] = solid.handoffs[1];
    for (auto& p : measured(5.0, 3.0)) block.handoffs[1].push_back(p);
    EXPECT_FALSE(block.cut());
}

TEST(OpeningCuts, RotatedAndCurvedHosts) {
    // A wall 20 long and 0.8 thick at 30 degrees, and a door turned with it
    // 2 along its axis and 0.1 off it: the cut runs through the wall's
    // thickness on the wall's middle line.
    const double a = std::numbers::pi / 6, c = std::cos(a), s = std::sin(a);
    Element slanted = box("IFCWALL", {10, 0, 0}, 20, 0.8, 10);
    slanted.rotation = a;
    Hosted rotated(slanted, "IFCDOOR");
    auto& door = std::get<Element>(rotated.entities[1].value);
    door.location = Point3{10 + 2 * c - 0.1 * s, 2 * s + 0.1 * c, 0};
    door.rotation = a;
    const auto cut = rotated.cut();
    ASSERT_TRUE(cut);
    EXPECT_DOUBLE_EQ(cut->width, 3.0);
    EXPECT_NEAR(cut->height, 0.8, 1e-9);
    EXPECT_NEAR(cut->x_offset, 0.0, 1e-12);
    EXPECT_NEAR(cut->y_offset, -0.1, 1e-9);

    // Curved walls 0.8 thick on an arc of radius 10 about the origin, bowed
    // below it, with a door 3 wide at the arc's lowest point, 0.1 outside
    // the wall's middle: the cut is measured where the door stands, so it
    // is as thick as the wall and its bow over 3 feet, on the wall's middle.
    // Measured over the whole outline the short arc would give a cut 2.5
    // thick off the middle, and the long one no cut.
    for (const double sweep : {1.2, 3.0}) {
        SCOPED_TRACE(sweep);
        const auto outline = mapping::wall_arc_outline(
            {{0, 0}, 10, -std::numbers::pi / 2 - sweep / 2, -std::numbers::pi / 2 + sweep / 2, {1, 0}, {0, 1}, 0.8});
        ASSERT_TRUE(outline);
        Element curved = box("IFCWALL", {0, 0, 0}, 20, 20, 10);
        curved.profile->profile = entities::ProfileDef{entities::ProfileDef::Polygon{*outline}};
        curved.property_set = PropertySet{"", {{"BodySource", PropertyValue::Text("partition_wall_arc")}}};
        Hosted bowed(curved, "IFCDOOR");
        std::get<Element>(bowed.entities[1].value).location = Point3{0, -10.1, 0};
        const auto arc_cut = bowed.cut();
        ASSERT_TRUE(arc_cut);
        const double bow = 9.6 - std::sqrt(9.6 * 9.6 - 1.5 * 1.5);  // of the inner face
        EXPECT_DOUBLE_EQ(arc_cut->width, 3.0);
        EXPECT_NEAR(arc_cut->height, 0.8 + bow, 1e-3);
        EXPECT_NEAR(arc_cut->y_offset, 0.1 + bow / 2, 1e-3);
    }
}

TEST(OpeningCuts, MeasuredOpeningsRefine) {
    struct Case {
        const char* what;
        double centre_x, width, base;
        bool refined;
    };
    const Case cases[] = {
        {"flush", 5.0, 3.0, 0.0, true},
        {"0.3 narrower on one side", 5.15, 2.7, 0.0, true},
        {"0.6 narrower on one side", 5.3, 2.4, 0.0, false},
        {"base 0.6 above the filler's", 5.0, 3.0, 0.6, false},
    };
    for (const auto& c : cases) {
        Hosted h(box("IFCCOLUMN", {5, 0, 0}, 3.5, 3.5, 10), "IFCDOOR");  // no cut from the outline
        h.handoffs[1] = measured(c.centre_x, c.width, c.base);
        const auto cut = h.cut();
        ASSERT_EQ(cut.has_value(), c.refined) << c.what;
        if (!cut) continue;
        EXPECT_NEAR(cut->width, c.width, 1e-12) << c.what;
        EXPECT_NEAR(cut->x_offset, c.centre_x - 5.0, 1e-12) << c.what;
        EXPECT_DOUBLE_EQ(cut->height, 0.5) << c.what;
        EXPECT_EQ(cut->z_range_feet, (std::pair{c.base, 7.0 - c.base})) << c.what;
    }
    Hosted skew(box("IFCCOLUMN", {5, 0, 0}, 3.5, 3.5, 10), "IFCDOOR");
    skew.handoffs[1] = measured(5.0, 3.0);
    skew.handoffs[1][2] = real("OpeningAxisX", std::sqrt(0.5));
    skew.handoffs[1][3] = real("OpeningAxisY", std::sqrt(0.5));
    EXPECT_FALSE(skew.cut());
}

TEST(OpeningCuts, TaperedHostWindow) {
    Element host = box("IFCWALL", {5, 0, 0}, 20, 0.8, 10);
    host.profile->profile = entities::ProfileDef{entities::ProfileDef::Polygon{{{-10, -1}, {10, -0.2}, {10, 0.2}, {-10, 1}}}};
    host.property_set = PropertySet{"RvtElementRecordGeometry",
                                    {{"BodySource", PropertyValue::Text("partition_wall_tapered_section")},
                                     length("Thickness", 0.7)}};
    Hosted h(host, "IFCWINDOW");
    h.handoffs[1] = {length("InstanceOriginX", 5), length("InstanceOriginY", 0.3)};
    const auto cut = h.cut();
    ASSERT_TRUE(cut);
    EXPECT_DOUBLE_EQ(cut->height, 0.7);
    EXPECT_NEAR(cut->y_offset, 0.2, 1e-12);
}

TEST(OpeningCuts, FillerSizes) {
    HandoffProperties h;
    h[3] = {positive("CutWidth", 2), positive("OpeningWidth", 3), positive("OpeningHeight", 7)};
    h[4] = {positive("BoxWidth", 4), positive("BoxHeight", 8), positive("SymbolWireWidth", 3.5)};
    h[5] = {positive("TypeWidth", 1), length("TypeHeight", 2)};
    const auto sizes = filler_sizes_from_handoffs(h);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_DOUBLE_EQ(sizes.at(3).width, 3.0);
    EXPECT_TRUE(sizes.at(3).flag);
    EXPECT_DOUBLE_EQ(sizes.at(4).width, 3.5);
    EXPECT_DOUBLE_EQ(sizes.at(4).height, 8.0);
    EXPECT_FALSE(sizes.at(4).flag);
}

TEST(OpeningCuts, FaceHostedCutsThroughTheirHosts) {
    using rvt::research::native_symbol_cuts::HostedCut;
    using rvt::research::partition_instance_transforms::InstanceTransform;
    // A square prism of side 2 from z0 to z1 around its own origin.
    const auto prism = [](double z0, double z1) {
        std::vector<std::array<double, 3>> v;
        for (const double z : {z0, z1})
            for (const auto& [x, y] : {std::pair{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}) v.push_back({x, y, z});
        return v;
    };
    const InstanceTransform at_slab{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {5, 0, 0}};
    const auto slab = [](const char* tag) {
        Element e = box("IFCSLAB", {5, 0, 10}, 20, 20, 0.5);
        e.name = "Floor 1";
        e.tag = tag;
        return IfcEntity{e};
    };
    struct Case {
        const char* what;
        std::vector<std::array<double, 3>> vertices;
        std::size_t openings;
    };
    auto with_edge_point = prism(9.8, 10.6);
    with_edge_point.push_back({0.0, -1.0, 9.8});
    auto with_repeat = prism(9.8, 10.6);
    with_repeat.push_back({1.0 + 5e-7, 1.0, 10.0});
    const Case cases[] = {
        {"through the whole depth", prism(9.8, 10.6), 1},
        {"starting above the host base", prism(10.1, 10.6), 0},
        {"a point on an edge", with_edge_point, 0},
        {"a repeated corner", with_repeat, 1},
        {"no vertices", {}, 0},
    };
    for (const auto& c : cases) {
        const auto made = hosted_cut_openings({slab("77")}, {HostedCut{c.vertices, 900, 77}}, {{900, at_slab}});
        ASSERT_EQ(made.size(), c.openings) << c.what;
        if (made.empty()) continue;
        const auto& o = std::get<entities::NumberedOpening>(made[0].value);
        EXPECT_EQ(o.tag, "77");
        EXPECT_EQ(o.name, "Floor 1:1");
        EXPECT_EQ(o.depth, 0.5);
        ASSERT_EQ(o.outline.size(), 5u);  // closed
        EXPECT_EQ(o.outline.front().x, o.outline.back().x);
        EXPECT_NEAR(o.outline[0].x, -1.0, 1e-6);
    }
    // Numbers count down from the highest instance, whether or not its cut passes.
    const auto two = hosted_cut_openings({slab("77")}, {HostedCut{prism(9.8, 10.6), 500, 77}, HostedCut{prism(10.1, 10.6), 900, 77}},
                                         {{500, at_slab}, {900, at_slab}});
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(std::get<entities::NumberedOpening>(two[0].value).number, 2u);
    // A host tag that two products carry, and a cut without a transform.
    EXPECT_TRUE(hosted_cut_openings({slab("77"), slab("77")}, {HostedCut{prism(9.8, 10.6), 900, 77}}, {{900, at_slab}}).empty());
    EXPECT_TRUE(hosted_cut_openings({slab("77")}, {HostedCut{prism(9.8, 10.6), 900, 77}}, {}).empty());
    // A host turned by 90 degrees at (5, 0): the world corner (6, 2) is the local (2, -1).
    auto turned = slab("77");
    std::get<Element>(turned.value).rotation = std::numbers::pi / 2;
    const InstanceTransform up{{1, 0, 0, 0, 1, 0, 0, 0, 1}, {5, 1, 0}};
    const auto local = hosted_cut_openings({turned}, {HostedCut{prism(9.8, 10.6), 900, 77}}, {{900, up}});
    ASSERT_EQ(local.size(), 1u);
    const auto& outline = std::get<entities::NumberedOpening>(local[0].value).outline;
    EXPECT_TRUE(std::ranges::any_of(outline, [](Point2 p) { return std::abs(p.x - 2) < 1e-9 && std::abs(p.y + 1) < 1e-9; }));
}

TEST(WallProfile, CornersAndRepeats) {
    const std::vector<Point2> plain{{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    const std::vector<Point2> noisy{{0, 0}, {1, 0.0005}, {2, 0}, {2, 1}, {2, 1}, {0, 1}, {0, 0}};
    EXPECT_EQ(wall_profile::outline_corners(noisy), plain);
    EXPECT_TRUE(wall_profile::repeats_outline({{2, 1}, {0, 1}, {0, 0}, {2, 0}}, plain));
    EXPECT_FALSE(wall_profile::repeats_outline({{0, 1}, {2, 1}, {2, 0}, {0, 0}}, plain));
}

namespace {

WallProfileOpening opening(entities::EntityIndex host, std::vector<Point2> outline, double depth = 0.5) {
    WallProfileOpening o;
    o.tag = "7";
    o.outline = std::move(outline);
    o.host = host;
    o.depth = depth;
    return o;
}

std::size_t difference_depth(const SolidShape& s) {
    const auto* b = std::get_if<SolidShape::BooleanResult>(&s.shape);
    return b ? 1 + difference_depth(*b->first) : 0;
}

}  // namespace

TEST(WallProfile, CutsOpeningsOutOfWalls) {
    const std::vector<Point2> square{{1, 1}, {3, 1}, {3, 3}, {1, 3}};
    const std::vector<Point2> other{{5, 1}, {6, 1}, {6, 2}, {5, 2}};
    Element wall = box("IfcWallStandardCase", {5, 0, 0}, 10, 0.5, 9);
    wall.property_set = PropertySet{"RvtElementRecordGeometry", {}};
    std::vector<IfcEntity> list{IfcEntity{wall}, IfcEntity{opening(0, square)}, IfcEntity{opening(0, other)}};
    WallProfilePocket pocket;
    static_cast<WallProfileOpening&>(pocket) = opening(0, {{3, 1}, {3, 3}, {1, 3}, {1, 1}});
    list.push_back(IfcEntity{pocket});
    wall_profile::cut_wall_profiles(list);
    const auto& cut = *list[0].as<Element>();
    ASSERT_TRUE(cut.solid);
    EXPECT_EQ(difference_depth(*cut.solid), 1u);  // the square repeats the pocket
    EXPECT_EQ(cut.property_set->properties.back().value.text, "wall_profile_cut_in_body");
    EXPECT_TRUE(list[1].as<WallProfileOpening>()->outline.empty());
    EXPECT_TRUE(list[2].as<WallProfileOpening>()->outline.empty());
    ASSERT_TRUE(list[3].as<WallProfileOpening>());
    EXPECT_EQ(list[3].as<WallProfileOpening>()->outline.size(), 4u);

    // A second cut nests on the first body.
    std::vector<IfcEntity> again{list[0], IfcEntity{opening(0, other)}};
    wall_profile::cut_wall_profiles(again);
    EXPECT_EQ(difference_depth(*again[0].as<Element>()->solid), 2u);

    // Left alone: a zero thickness among the openings, a slab host, too many openings.
    std::vector<IfcEntity> thin{IfcEntity{wall}, IfcEntity{opening(0, square)}, IfcEntity{opening(0, other, 0.0)}};
    wall_profile::cut_wall_profiles(thin);
    EXPECT_FALSE(thin[0].as<Element>()->solid);
    EXPECT_EQ(thin[1].as<WallProfileOpening>()->outline.size(), 4u);
    std::vector<IfcEntity> slab{IfcEntity{box("IFCSLAB", {0, 0, 0}, 10, 10, 1)}, IfcEntity{opening(0, square)}};
    wall_profile::cut_wall_profiles(slab);
    EXPECT_FALSE(slab[0].as<Element>()->solid);
    std::vector<IfcEntity> many{IfcEntity{wall}};
    for (int i = 0; i < 513; ++i) many.push_back(IfcEntity{opening(0, square)});
    wall_profile::cut_wall_profiles(many);
    EXPECT_FALSE(many[0].as<Element>()->solid);
    EXPECT_EQ(many[513].as<WallProfileOpening>()->outline.size(), 4u);
}

// Every hosted door and window of the corpus files fills an opening that
// voids its host in the written file.
TEST(OpeningCuts, CorpusFillersCutTheirHosts) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/rvt")) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        auto file = rvt::RevitFile::open_with_limits(path, rvt::OpenLimits{});
        ASSERT_TRUE(file) << file.error().text();
        auto run = run_export_with_limits(*file, ExportOptions{}, ExportLimits{});
        ASSERT_TRUE(run) << run.error().text();
        std::size_t hosted = 0;
        for (const auto& entity : run->model.entities) {
            const auto* e = entity.as<Element>();
            if (e && e->host && e->profile && (e->class_name == "IFCDOOR" || e->class_name == "IFCWINDOW")) ++hosted;
        }
        std::vector<std::string> errors;
        const auto lines = rvt::ifc::testing::parse_data(rvt::ifc::testing::write_model(run->model), errors);
        ASSERT_TRUE(errors.empty());
        std::set<std::uint64_t> fillers, voided, filled_openings;
        for (const auto& l : lines) {
            const auto refs = rvt::ifc::testing::references_of(l.args);
            if (l.name == "IFCRELFILLSELEMENT" && refs.size() >= 3) {
                filled_openings.insert(refs[refs.size() - 2]);
                fillers.insert(refs.back());
            }
            if (l.name == "IFCRELVOIDSELEMENT" && !refs.empty()) voided.insert(refs.back());
        }
        std::size_t filling = 0;
        for (const auto& l : lines)
            if ((l.name == "IFCDOOR" || l.name == "IFCWINDOW") && fillers.contains(l.number)) ++filling;
        EXPECT_EQ(filling, hosted);
        for (const auto o : filled_openings) EXPECT_TRUE(voided.contains(o)) << "opening #" << o;
        std::cout << path.filename().string() << ": " << hosted << " hosted fillers, " << run->model.opening_cuts.size()
                  << " cut through their hosts\n";
    }
}

namespace {

// The wall of the corpus file whose profile sketch holds a square hole is
// written with the hole cut out of its body, as the file's own export has it.
TEST(OpeningCuts, CorpusProfileHoleIsCutFromItsWall) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    const auto path = std::filesystem::path(dir) / "rvt" / "wall-profile-square-opening-2014.rvt";
    if (dir.empty() || !std::filesystem::exists(path)) GTEST_SKIP() << "no corpus";
    auto file = rvt::RevitFile::open_with_limits(path, rvt::OpenLimits{});
    ASSERT_TRUE(file) << file.error().text();
    auto run = run_export_with_limits(*file, ExportOptions{}, ExportLimits{});
    ASSERT_TRUE(run) << run.error().text();
    std::size_t walls = 0;
    for (const auto& entity : run->model.entities) {
        const auto* e = entity.as<Element>();
        if (!e || e->class_name.rfind("IFCWALL", 0) != 0) continue;
        ++walls;
        ASSERT_TRUE(e->solid);
        EXPECT_EQ(difference_depth(*e->solid), 1u);
        ASSERT_TRUE(e->property_set);
        EXPECT_EQ(e->property_set->properties.back().value.text, "wall_profile_cut_in_body");
    }
    EXPECT_EQ(walls, 1u);
    std::vector<std::string> errors;
    rvt::ifc::testing::parse_data(rvt::ifc::testing::write_model(run->model), errors);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
