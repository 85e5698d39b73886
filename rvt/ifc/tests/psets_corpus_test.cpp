// The corpus walls and ceiling carry their standard reference sets, and the
// written file still passes the STEP checks. These 2014 records store no
// wall axis, arc or layers and no slab layers, so their base quantities have
// no trusted width or area and are left out.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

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

// The export of a corpus file; none (with a failure when it does not run)
// when the file is missing or cannot be exported.
std::optional<ExportRun> exported(const std::string& dir, const char* name) {
    const auto path = std::filesystem::path(dir) / "rvt" / name;
    if (!std::filesystem::exists(path)) return std::nullopt;
    auto file = rvt::RevitFile::open_with_limits(path, rvt::OpenLimits{});
    EXPECT_TRUE(file) << file.error().text();
    if (!file) return std::nullopt;
    auto run = run_export_with_limits(*file, ExportOptions{}, ExportLimits{});
    EXPECT_TRUE(run) << run.error().text();
    if (!run) return std::nullopt;
    return std::move(*run);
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
        const auto run = exported(dir, c.file);
        if (!run) continue;
        const auto found = sets_by_class(run->model);
        for (const auto& s : c.sets) EXPECT_TRUE(found.contains(c.ifc_class) && found.at(c.ifc_class).contains(s)) << s;
        const std::string text = rvt::ifc::testing::write_model(run->model);
        EXPECT_EQ(rvt::ifc::testing::check_step(text), std::vector<std::string>{});
    }
}

// The level parameters that the recovery reads from the native records of
// 2015 to 2023 files become the products' "Constraints" sets; the 2014
// records have no such walk, so their products carry none.
TEST(PsetsCorpus, LevelParameterSetsOfThe32BitLayouts) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    struct Case {
        const char* file;
        // Product class and the set's properties -> how many products carry that set.
        std::map<std::string, std::size_t> sets;
    };
    const Case cases[] = {
        {"walls-2020.rvt", {{"IFCWALL Base Constraint=Level 1", 14}}},
        {"little-house-2019.rvt", {{"IFCWALL Base Constraint=Level 1, Top Constraint=Up to level: Level 2", 4}}},
        {"structural-model-2016.rvt", {{"IFCBEAM Reference Level=Level 1", 3}, {"IFCCOLUMN Base Level=Level 1, Level=Level 1", 4}}},
        {"wall-level1-to-level2-2014.rvt", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto run = exported(dir, c.file);
        if (!run) continue;
        std::map<std::string, std::size_t> found;
        for (const auto& entity : run->model.entities) {
            const auto* ps = entity.as<ElementPropertySet>();
            if (!ps || ps->set.name != "Constraints" || ps->element >= run->model.entities.size()) continue;
            const auto* e = run->model.entities[ps->element].as<Element>();
            if (!e) continue;
            std::string key = e->class_name + " ";
            for (std::size_t k = 0; k < ps->set.properties.size(); ++k)
                key += (k ? ", " : "") + ps->set.properties[k].name + "=" + ps->set.properties[k].value.text;
            ++found[key];
        }
        if (c.sets.empty()) { EXPECT_TRUE(found.empty()); }
        for (const auto& [key, count] : c.sets) EXPECT_EQ(found[key], count) << key;
    }
}

}  // namespace
