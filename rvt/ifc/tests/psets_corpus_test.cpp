// The corpus walls and ceiling carry their standard reference sets, and the
// written file still passes the STEP checks. These 2014 records store no
// wall axis, arc or layers and no slab layers, so their base quantities have
// no trusted width or area and are left out.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "rvt/ifc/export_pipeline.hpp"
#include "rvt/ifc/tests/step_checker.hpp"

using namespace rvt::ifc;
using entities::Element;
using entities::ElementPropertySet;

namespace {

// Product class -> names of the sets attached to products of that class.
std::map<std::string, std::set<std::string>> sets_by_class(const IfcModel& model) {
    std::map<std::string, std::set<std::string>> out;
    for (const auto& entity : model.entities) {
        const auto* ps = entity.as<ElementPropertySet>();
        if (!ps || ps->element >= model.entities.size() || ps->set.properties.empty()) continue;
        if (const auto* e = model.entities[ps->element].as<Element>()) out[e->class_name].insert(ps->set.name);
    }
    return out;
}

TEST(PsetsCorpus, WallsAndCeilingCarryTheirSets) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    struct Case {
        const char* file;
        const char* ifc_class;
        std::vector<std::string> sets;
    };
    const Case cases[] = {
        {"wall-level1-to-level2-2014.rvt", "IFCWALL", {"Pset_WallCommon", "Pset_EnvironmentalImpactIndicators"}},
        {"wall-profile-square-opening-2014.rvt", "IFCWALL", {"Pset_WallCommon"}},
        {"ceiling-2014.rvt", "IFCCOVERING", {"Pset_CoveringCommon"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto path = std::filesystem::path(dir) / "rvt" / c.file;
        if (!std::filesystem::exists(path)) continue;
        auto file = rvt::RevitFile::open_with_limits(path, rvt::OpenLimits{});
        ASSERT_TRUE(file) << file.error().text();
        auto run = run_export_with_limits(*file, ExportOptions{}, ExportLimits{});
        ASSERT_TRUE(run) << run.error().text();
        const auto found = sets_by_class(run->model);
        for (const auto& s : c.sets) EXPECT_TRUE(found.contains(c.ifc_class) && found.at(c.ifc_class).contains(s)) << s;
        const std::string text = rvt::ifc::testing::write_model(run->model);
        EXPECT_EQ(rvt::ifc::testing::check_step(text), std::vector<std::string>{});
    }
}

}  // namespace
