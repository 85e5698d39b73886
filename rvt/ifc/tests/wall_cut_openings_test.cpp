// Openings from the cut steps that walls record: rectangular openings,
// curtain walls, cabinets and doors cutting a second wall.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>

#include "rvt/ifc/export_pipeline.hpp"
#include "rvt/field_names.hpp"
#include "rvt/ifc/model_assembly.hpp"
#include "rvt/ifc/wall_cut_openings.hpp"

using namespace rvt::ifc;
using entities::Element;
using entities::Extrusion;
using entities::IfcEntity;
using entities::WallCutOpening;
using rvt::research::native_wall_cuts::Box;
using rvt::research::native_wall_cuts::WallCutKind;
using rvt::research::native_wall_cuts::WallCutStep;

namespace {

Element product(const char* cls, const char* tag, entities::Point3 at, double x, double y, double z, double rotation = 0) {
    Element e;
    e.class_name = cls;
    e.name = std::string(cls) + ":" + tag;
    e.tag = tag;
    e.location = at;
    e.rotation = rotation;
    e.profile = Extrusion::rectangle(x, y, z);
    return e;
}

// A wall along x centred on (5, 0, 0): 10 long, `thickness` thick, 9 high.
Element wall(const char* tag = "100", double thickness = 0.5, double y = 0) {
    return product("IFCWALL", tag, {5, y, 0}, 10, thickness, 9);
}

WallCutStep step(std::uint64_t cutter, WallCutKind kind, std::optional<bool> cuts = true) {
    WallCutStep s;
    s.instance_id = cutter;
    s.kind = kind;
    s.cuts_something = cuts;
    return s;
}

struct Fixture {
    std::vector<IfcEntity> entities;
    std::map<std::uint64_t, std::vector<WallCutStep>> steps;
    std::map<std::uint64_t, std::vector<Box>> frames;
    std::map<std::uint64_t, Box> cabinets, openings;
    std::map<entities::EntityIndex, entities::OpeningCut> cuts;
    HandoffProperties handoffs;
    WallCutRefusals refusals;

    std::vector<WallCutOpening> run() {
        WallCutReaders r;
        r.steps = [&](const WallCutReaders::Ids&) { return std::optional{steps}; };
        r.frame_boxes = [&](const WallCutReaders::Ids&) { return frames; };
        r.cabinet_boxes = [&](const WallCutReaders::Ids&) { return cabinets; };
        r.opening_boxes = [&](const WallCutReaders::Ids&) { return openings; };
        r.global_ids = [] { return std::map<std::uint32_t, std::string>{{200, "gid-200"}}; };
        attach_wall_cut_openings(refusals, r, entities, cuts, handoffs);
        std::vector<WallCutOpening> out;
        for (const auto& e : entities)
            if (const auto* o = e.as<WallCutOpening>()) out.push_back(*o);
        return out;
    }
};

}  // namespace

TEST(WallCutOpenings, RectangularOpeningsAndCabinets) {
    struct Case {
        const char* what;
        double thickness;
        WallCutKind kind;
        std::optional<Box> box;  // of the opening or the cabinet
        std::optional<double> depth, offset;  // of the opening made
        bool recess;
        const char* refusal;
    };
    const Case cases[] = {
        {"opening on the face", 0.5, WallCutKind::RectOpening, Box{2, -0.25, 1, 4, -0.24, 5}, 0.5, 0.0, false, nullptr},
        {"opening across the wall", 0.5, WallCutKind::RectOpening, Box{2, -0.25, 1, 4, -0.22, 5}, {}, {}, false,
         "rectangular_opening_not_in_wall"},
        {"opening without a box", 0.5, WallCutKind::RectOpening, {}, {}, {}, false, "rectangular_opening_not_read"},
        {"cabinet part way in", 0.8, WallCutKind::Cutout, Box{2, -0.4, 1, 4, -0.1, 5}, 0.3, -0.25, true, nullptr},
        {"cabinet at the face", 0.8, WallCutKind::Cutout, Box{2, -0.6, 1, 4, -0.36, 5}, {}, {}, false,
         "cabinet_not_reaching_wall"},
        {"cabinet below the base", 0.8, WallCutKind::Cutout, Box{2, -0.4, -0.06, 4, 0.4, 5}, {}, {}, false,
         "opening_outside_wall_height"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.entities.push_back(IfcEntity{wall("100", c.thickness)});
        f.entities.push_back(IfcEntity{product("IFCFIRESUPPRESSIONTERMINAL", "300", {3, -0.3, 1}, 2, 0.3, 4)});
        const std::uint64_t cutter = c.kind == WallCutKind::RectOpening ? 200 : 300;
        f.steps[100] = {step(cutter, c.kind)};
        if (c.box) (c.kind == WallCutKind::RectOpening ? f.openings : f.cabinets)[cutter] = *c.box;
        const auto made = f.run();
        if (c.refusal) {
            EXPECT_TRUE(made.empty());
            EXPECT_EQ(f.refusals, (WallCutRefusals{{c.refusal, 1}}));
            continue;
        }
        ASSERT_EQ(made.size(), 1u);
        EXPECT_TRUE(f.refusals.empty());
        const auto& o = made[0];
        EXPECT_EQ(o.tag, std::to_string(cutter));
        EXPECT_EQ(o.host, 0u);
        EXPECT_EQ(o.source_element, c.kind == WallCutKind::RectOpening ? 0u : 1u);
        EXPECT_EQ(o.source, c.kind == WallCutKind::RectOpening ? std::optional<std::string>("gid-200") : std::nullopt);
        EXPECT_NEAR(o.depth, *c.depth, 1e-9);
        EXPECT_NEAR(o.offset, *c.offset, 1e-9);
        EXPECT_EQ(o.recess, c.recess);
        EXPECT_TRUE(o.width_flag);
        EXPECT_EQ(o.number, 1u);
        ASSERT_EQ(o.outline.size(), 4u);
        EXPECT_NEAR(o.outline[0].x, -3, 1e-9);
        EXPECT_NEAR(o.outline[2].x, -1, 1e-9);
        EXPECT_NEAR(o.outline[2].y, 5, 1e-9);
    }
}

TEST(WallCutOpenings, HostsCuttersAndRepeats) {
    // A wall at 30 degrees is no host, nor is a curved wall, however its
    // outline's extent lies: a door cutting either is counted.
    Element curved = wall();
    curved.profile->profile = entities::ProfileDef{entities::ProfileDef::Polygon{{{-5, -0.25}, {0, -1}, {5, -0.25}, {5, 0.25}, {0, -0.5}, {-5, 0.25}}}};
    curved.property_set = entities::PropertySet{"", {{"BodySource", entities::PropertyValue::Text("partition_wall_arc")}}};
    for (const auto& host : {product("IFCWALL", "100", {5, 0, 0}, 10, 0.5, 9, std::numbers::pi / 6), curved}) {
        Fixture f;
        f.entities.push_back(IfcEntity{host});
        f.entities.push_back(IfcEntity{product("IFCWALL", "101", {5, 5, 0}, 10, 0.5, 9)});
        f.entities.push_back(IfcEntity{product("IFCDOOR", "400", {5, 0, 0}, 3, 0.5, 7)});
        f.steps[100] = {step(400, WallCutKind::Cutout, false)};
        EXPECT_TRUE(f.run().empty());
        EXPECT_EQ(f.refusals, (WallCutRefusals{{"wall_body_not_an_axis_aligned_prism", 1}}));
    }
    // Two walls with one tag: neither is a host, nothing is read.
    {
        Fixture f;
        f.entities = {IfcEntity{wall()}, IfcEntity{wall("100", 0.5, 3)}};
        f.steps[100] = {step(200, WallCutKind::RectOpening)};
        f.openings[200] = {2, -0.25, 1, 4, -0.24, 5};
        EXPECT_TRUE(f.run().empty());
        EXPECT_TRUE(f.refusals.empty());
    }
    // The same cabinet twice: one opening, numbered by its step, and one
    // repeat; a curtain wall 0.4 from the wall's end is refused.
    {
        Fixture f;
        f.entities.push_back(IfcEntity{wall("100", 0.8)});
        f.entities.push_back(IfcEntity{product("IFCFIRESUPPRESSIONTERMINAL", "300", {3, -0.3, 1}, 2, 0.3, 4)});
        f.entities.push_back(IfcEntity{product("IFCCURTAINWALL", "500", {2, 0, 0}, 3, 0.2, 8)});
        f.steps[100] = {step(500, WallCutKind::EmbedWall), step(300, WallCutKind::Cutout), step(300, WallCutKind::Cutout)};
        f.cabinets[300] = {2, -0.4, 1, 4, -0.1, 5};
        f.frames[500] = {{0.4, -0.1, 0, 3.4, 0.1, 8}};
        const auto made = f.run();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].number, 2u);
        EXPECT_EQ(f.refusals, (WallCutRefusals{{"curtain_wall_within_half_foot_of_wall_end", 1}, {"cutter_named_again_in_wall", 1}}));
    }
}

TEST(WallCutOpenings, DoorShadowInAParallelWall) {
    // A door in wall A (y = 0) leaves its shadow in wall B (y = 1) of the
    // same base and top: B gets an opening 10 deep across, centred on the
    // door box's face, without a width; the door's opening-common handoffs
    // become its opening set.
    Fixture f;
    f.entities.push_back(IfcEntity{wall("100")});
    f.entities.push_back(IfcEntity{wall("101", 0.5, 1)});
    Element door = product("IFCDOOR", "400", {5, 0, 0}, 3, 0.5, 7);
    door.host = 0;
    f.entities.push_back(IfcEntity{door});
    entities::OpeningCut cut;
    cut.z_range_feet = {{0, 7}};
    cut.width = 3;
    cut.height = 0.5;
    f.cuts[2] = cut;
    f.handoffs[2] = {{"OpeningElementCommon.Reference", entities::PropertyValue::Text("D1")}, {"Other", entities::PropertyValue::Text("x")}};
    f.steps[100] = {step(400, WallCutKind::Cutout, true)};
    f.steps[101] = {step(400, WallCutKind::Cutout, false)};
    const auto made = f.run();
    EXPECT_TRUE(f.refusals.empty());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].host, 1u);
    EXPECT_EQ(made[0].source_element, 2u);
    EXPECT_NEAR(made[0].depth, 10, 1e-9);
    EXPECT_NEAR(made[0].offset, -1.25, 1e-9);
    EXPECT_FALSE(made[0].width_flag);
    const auto* set = f.entities.back().as<entities::OpeningPropertySet>();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->set_name, "Pset_OpeningElementCommon");
    EXPECT_EQ(set->source_element, 2u);
    ASSERT_EQ(set->properties.size(), 1u);
    EXPECT_EQ(set->properties[0].name, "Reference");
    EXPECT_EQ(set->properties[0].value.text, "D1");
}

// The opening-common parameters of a door do not apply to the door itself:
// the mapping hands them, all but Reference, to the opening the door cuts in
// a second wall.
TEST(WallCutOpenings, DoorHandsItsOpeningParametersToTheOpening) {
    rvt::DecodedElement door;
    door.class_name = "Door";
    door.id = 400;
    door.provenance.confidence = 0.8f;
    const std::string prefix = std::string(rvt::field_names::named_parameter_prefix) + "Pset_OpeningElementCommon.";
    door.fields = {{prefix + "Purpose", rvt::InstanceField::text_value("Egress")},
                   {prefix + "FireExit", rvt::InstanceField::boolean(true)},
                   {prefix + "Reference", rvt::InstanceField::text_value("D1")}};
    std::vector<IfcEntity> mapped;
    std::vector<Storey> storeys;
    const rvt::DecodedElement* elements[] = {&door};
    const auto result = append_typed_production_elements(elements, {mapped, storeys}, true);
    ASSERT_TRUE(result.handoffs.contains(0));
    // Without bodies nothing is handed over.
    std::vector<IfcEntity> bare;
    EXPECT_TRUE(append_typed_production_elements(elements, {bare, storeys}, false).handoffs.empty());

    Fixture f;
    f.entities.push_back(IfcEntity{wall("100")});
    f.entities.push_back(IfcEntity{wall("101", 0.5, 1)});
    Element cutter = product("IFCDOOR", "400", {5, 0, 0}, 3, 0.5, 7);
    cutter.host = 0;
    f.entities.push_back(IfcEntity{cutter});
    entities::OpeningCut cut;
    cut.z_range_feet = {{0, 7}};
    cut.width = 3;
    cut.height = 0.5;
    f.cuts[2] = cut;
    f.handoffs[2] = result.handoffs.at(0);
    f.steps[100] = {step(400, WallCutKind::Cutout, true)};
    f.steps[101] = {step(400, WallCutKind::Cutout, false)};
    ASSERT_EQ(f.run().size(), 1u);
    const auto* set = f.entities.back().as<entities::OpeningPropertySet>();
    ASSERT_TRUE(set);
    EXPECT_EQ(set->set_name, "Pset_OpeningElementCommon");
    EXPECT_EQ(set->source_element, 2u);
    ASSERT_EQ(set->properties.size(), 2u);
    EXPECT_EQ(set->properties[0].name, "Purpose");
    EXPECT_EQ(set->properties[0].value.text, "Egress");
    EXPECT_EQ(set->properties[1].name, "FireExit");
    EXPECT_TRUE(set->properties[1].value.flag);
}

// openings-2022: of its three rectangular wall openings, the one in the wall
// along the model's x axis is cut; the others stand in a wall at 20 degrees
// and in an arc wall, which the pass does not cut.
TEST(WallCutOpenings, CorpusRectangularOpenings) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    const auto path = std::filesystem::path(dir) / "rvt" / "openings-2022.rvt";
    if (dir.empty() || !std::filesystem::exists(path)) GTEST_SKIP() << "no corpus";
    auto file = rvt::RevitFile::open_with_limits(path, rvt::OpenLimits{});
    ASSERT_TRUE(file) << file.error().text();
    auto run = run_export_with_limits(*file, ExportOptions{}, ExportLimits{});
    ASSERT_TRUE(run) << run.error().text();
    std::map<std::string, std::string> hosts;
    for (const auto& e : run->model.entities)
        if (const auto* o = e.as<WallCutOpening>()) {
            const auto* host = run->model.entities.at(o->host).as<Element>();
            hosts[o->tag] = host && host->tag ? *host->tag : "";
        }
    EXPECT_EQ(hosts, (std::map<std::string, std::string>{{"4827", "4643"}}));
    // The arc wall is curved, so no box is cut in it (its opening record
    // saves two zero points anyway).
    const WallCutRefusals refused{{"wall_body_not_an_axis_aligned_prism", 2}};
    EXPECT_EQ(run->model.wall_cut_refusals, refused);
}
