// What the partition-schema recovery finds in the Revit files of the
// shared corpus, read in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "rvt/reader.hpp"
#include "rvt/research/element_walk.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/layers.hpp"
#include "rvt/research/partition_schema_mvp/wall_profiles.hpp"

namespace {

using rvt::DecodedElement;
using rvt::InstanceField;
namespace psm = rvt::research::partition_schema_mvp;
namespace wall_profiles = psm::wall_profiles;

std::optional<rvt::RevitFile> open_corpus(const std::string& name) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty()) return std::nullopt;
    const auto path = std::filesystem::path(dir) / "rvt" / name;
    if (!std::filesystem::exists(path)) return std::nullopt;
    auto f = rvt::RevitFile::open_with_limits(path, {});
    if (!f) return std::nullopt;
    return std::move(*f);
}

std::vector<const DecodedElement*> record_built(const std::vector<DecodedElement>& elements) {
    std::vector<const DecodedElement*> out;
    for (const auto& e : elements)
        if (e.provenance.strategy == "partition_element_record") out.push_back(&e);
    return out;
}

const InstanceField* text_field(const DecodedElement& e, std::string_view name) {
    return psm::first_of(e.fields, name, InstanceField::Kind::Text);
}

struct CorpusCase {
    const char* file;
    const char* class_name;  // nullptr: no record-built element
    std::uint32_t id;
    const char* bind_source;  // nullptr: bound by its record alone
    double height;
    const char* type_name;  // the system type its references name
};

TEST(PartitionRecoveryCorpus, EachFileYieldsItsElements) {
    const CorpusCase cases[] = {
        // A wall from Level 1 up to Level 2: its record names both Levels, so
        // the base-constraint pass settles on the lower one.
        {"wall-level1-to-level2-2014.rvt", "Wall", 129148, "partition_element_record_base_constraint", 10.0, "Generic - 8\""},
        // The wall whose elevation profile has a square hole: the hole lives in
        // the wall's profile sketch, not in an opening element of its own.
        {"wall-profile-square-opening-2014.rvt", "Wall", 129148, "partition_element_record_base_constraint", 10.0, "Generic - 8\""},
        // A ceiling whose record names Level 1 alone.
        {"ceiling-2014.rvt", "Ceiling", 129200, nullptr, 0.0833333, "2' x 4' ACT System"},
        // A model line is a flat line record of a category the recovery does
        // not export.
        {"model-line-2014.rvt", nullptr, 0, nullptr, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto f = open_corpus(c.file);
        if (!f) GTEST_SKIP() << "no corpus";
        auto result = rvt::research::recover_partition_schema_mvp(*f, 2014, {});
        ASSERT_TRUE(result);
        const auto elements = std::move(*result).into_elements();
        const auto built = record_built(elements);
        if (!c.class_name) {
            EXPECT_TRUE(built.empty());
            continue;
        }
        ASSERT_EQ(built.size(), 1u);
        const auto& e = *built.front();
        EXPECT_EQ(e.class_name, c.class_name);
        EXPECT_EQ(e.id, c.id);
        EXPECT_EQ(psm::first_ref_id(e.fields, "m_levelId"), 355u);  // Level 1
        const auto* bound = psm::first_of(e.fields, "m_level_bound", InstanceField::Kind::Bool);
        ASSERT_TRUE(bound);
        EXPECT_TRUE(bound->flag);
        const auto* source = text_field(e, "m_levelBindSource");
        if (c.bind_source) {
            ASSERT_TRUE(source);
            EXPECT_EQ(source->text, c.bind_source);
        } else {
            EXPECT_FALSE(source);
        }
        EXPECT_NEAR(*psm::first_float(e.fields, "m_bboxHeight"), c.height, 1e-6);
        const auto* type_name = text_field(e, "m_type_name");
        ASSERT_TRUE(type_name);
        EXPECT_EQ(type_name->text, c.type_name);
        EXPECT_TRUE(psm::first_ref_id(e.fields, "m_type_id"));
        EXPECT_EQ(f->recovery_progress().first, 2u);
        const auto* staged = f->memos().noted(rvt::partition_element_records_2023::kStagedRecordIds);
        ASSERT_TRUE(staged);
        EXPECT_EQ(staged->staged_ids, std::set<std::uint32_t>{c.id});
    }
}

// The level parameters of 2015 to 2023 files, from the two walks over
// their native records; a 2014 file has no such walk and gets none.
TEST(PartitionRecoveryCorpus, LevelParametersFromTheNativeRecords) {
    struct Case {
        const char* file;
        std::uint32_t release;
        std::size_t base, top, reference;  // elements carrying each field
    };
    const Case cases[] = {
        {"walls-2020.rvt", 2020, 14, 0, 0},
        {"little-house-2019.rvt", 2019, 15, 5, 0},
        {"structural-model-2016.rvt", 2016, 4, 0, 3},
        {"wall-level1-to-level2-2014.rvt", 2014, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto f = open_corpus(c.file);
        if (!f) GTEST_SKIP() << "no corpus";
        auto result = rvt::research::recover_partition_schema_mvp(*f, c.release, {});
        ASSERT_TRUE(result);
        std::size_t base = 0, top = 0, reference = 0;
        for (const auto& e : std::move(*result).into_elements()) {
            base += text_field(e, "m_level_parameter") != nullptr;
            top += text_field(e, "m_top_level_parameter") != nullptr;
            reference += text_field(e, "m_reference_level") != nullptr;
            if (const auto* t = text_field(e, "m_top_level_parameter")) { EXPECT_EQ(t->text, "Level 2"); }
            if (const auto* r = text_field(e, "m_reference_level")) { EXPECT_EQ(r->text, "Level 1"); }
        }
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(reference, c.reference);
    }
}

TEST(PartitionRecoveryCorpus, WalkerHandsOnTheRecoveredWall) {
    auto f = open_corpus("wall-level1-to-level2-2014.rvt");
    if (!f) GTEST_SKIP() << "no corpus";
    auto walked = rvt::research::element_walk::walk_shared(*f, 80, {}, {});
    ASSERT_TRUE(walked);
    std::size_t walls = 0;
    for (const auto& e : **walked)
        if (e.class_name == "Wall" && e.provenance.strategy == "partition_element_record") {
            ++walls;
            EXPECT_GE(e.provenance.confidence, 0.55f);
            EXPECT_NEAR(*psm::first_float(e.fields, "m_bboxWidth"), 10.0, 1e-3);
            EXPECT_NEAR(*psm::first_float(e.fields, "m_bboxDepth"), 0.6667, 1e-3);
        }
    EXPECT_EQ(walls, 1u);
}

// The walls of the Revit 2019 and 2020 projects: their lengths, cut back at
// their joins, thicknesses, heights and layers.
constexpr double kMillimetre = 0.001 / 0.3048;  // in feet

struct Expected {
    std::uint32_t id;
    double length, thickness, height;
    std::size_t layers;
};

TEST(PartitionWallsCorpus, WallsCarryTheirLengthsThicknessesAndLayers) {
    struct FileCase {
        const char* name;
        std::uint32_t release;
        std::size_t walls;
        std::vector<Expected> expected;
    };
    const FileCase files[] = {
        // Fourteen walls drawn to whole feet: 10" walls of three layers
        // (1", 8", 1"), 8" walls of one, and a 15" wall of five; the walls
        // that a corner joins are cut back by half the thickness they meet.
        {"walls-2020.rvt", 2020, 14, {{2484, 18, 10.0 / 12, 20, 3}, {2485, 16, 10.0 / 12, 20, 3}, {2672, 26 + 2.0 / 12, 8.0 / 12, 10, 1},
                                      {2689, 21 + 8.0 / 12, 10.0 / 12, 10, 3}, {4188, 16, 15.0 / 12, 20, 5}}},
        // 200 mm walls of one layer, the outer ones joined at the corners.
        {"little-house-2019.rvt", 2019, 5, {{128388, 23.0 / 0.3048, 0.2 / 0.3048, 4 / 0.3048, 1}}},
    };
    for (const auto& c : files) {
        SCOPED_TRACE(c.name);
        auto f = open_corpus(c.name);
        if (!f) GTEST_SKIP() << "no corpus";
        auto result = rvt::research::recover_partition_schema_mvp(*f, c.release, {});
        ASSERT_TRUE(result);
        const auto& walls = (*result)[rvt::research::PartitionSchemaMvp::Walls];
        EXPECT_EQ(walls.size(), c.walls);
        for (const auto& w : walls) {
            // Where a wall has layers, they make up its thickness.
            const auto* layers = psm::first_of(w.fields, "m_wall_layers", InstanceField::Kind::List);
            const auto thickness = psm::first_float(w.fields, "m_wall_thickness");
            if (!layers || !thickness) continue;
            const auto bands = psm::layers::layer_bands_from_field(*layers);
            ASSERT_TRUE(bands);
            double sum = 0;
            for (const auto& b : *bands) sum += b.width;
            EXPECT_NEAR(sum, *thickness, kMillimetre) << w.id.value_or(0);
        }
        for (const auto& e : c.expected) {
            SCOPED_TRACE(e.id);
            const auto it = std::find_if(walls.begin(), walls.end(), [&](const auto& w) { return w.id == e.id; });
            ASSERT_NE(it, walls.end());
            const auto width = psm::first_float(it->fields, "m_bboxWidth");
            const auto depth = psm::first_float(it->fields, "m_bboxDepth");
            const auto thickness = psm::first_float(it->fields, "m_wall_thickness");
            ASSERT_TRUE(width && depth && thickness);
            EXPECT_NEAR(std::max(*width, *depth), e.length, kMillimetre);
            EXPECT_NEAR(*thickness, e.thickness, kMillimetre);
            EXPECT_NEAR(std::min(*width, *depth), e.thickness, kMillimetre);
            EXPECT_NEAR(*psm::first_float(it->fields, "m_bboxHeight"), e.height, kMillimetre);
            const auto* layers = psm::first_of(it->fields, "m_wall_layers", InstanceField::Kind::List);
            ASSERT_TRUE(layers);
            EXPECT_EQ(layers->list.size(), e.layers);
        }
    }
}

// The wall whose elevation profile holds a square hole: its sketch lines
// (the hole's sides partly without records of their own) give the hole
// 4' x 4' at 3' to 7' along the wall and up.
TEST(PartitionWallsCorpus, ProfileHoleOfAnOlderFile) {
    auto f = open_corpus("wall-profile-square-opening-2014.rvt");
    if (!f) GTEST_SKIP() << "no corpus";
    auto result = rvt::research::recover_partition_schema_mvp(*f, 2014, {});
    ASSERT_TRUE(result);
    const auto& walls = (*result)[rvt::research::PartitionSchemaMvp::Walls];
    ASSERT_EQ(walls.size(), 1u);
    const auto openings = wall_profiles::indexed_outlines(walls[0].fields, "m_profile_opening");
    ASSERT_EQ(openings.size(), 1u);
    ASSERT_EQ(openings[0].polygon.size(), 4u);
    for (const auto& p : openings[0].polygon) {
        EXPECT_NEAR(std::min(std::abs(p[0] - 3), std::abs(p[0] - 7)), 0, kMillimetre);
        EXPECT_NEAR(p[1], 0, kMillimetre);
        EXPECT_NEAR(std::min(std::abs(p[2] - 3), std::abs(p[2] - 7)), 0, kMillimetre);
    }
    EXPECT_TRUE(wall_profiles::indexed_outlines(walls[0].fields, "m_profile_pocket").empty());
}

// A wall of walls-2020 whose profile has its top corner notched (7'3" along
// and 7'3" down, from 63'10.6" to 71'1.7" along x): one opening and one
// pocket, both that rectangle, though one side of the notch has no record.
TEST(PartitionWallsCorpus, ProfileNotchOfAnOlderFile) {
    auto f = open_corpus("walls-2020.rvt");
    if (!f) GTEST_SKIP() << "no corpus";
    auto result = rvt::research::recover_partition_schema_mvp(*f, 2020, {});
    ASSERT_TRUE(result);
    std::size_t profiled = 0;
    for (const auto& w : (*result)[rvt::research::PartitionSchemaMvp::Walls]) {
        const auto openings = wall_profiles::indexed_outlines(w.fields, "m_profile_opening");
        if (openings.empty()) continue;
        ++profiled;
        EXPECT_EQ(w.id, 3276u);
        ASSERT_EQ(openings.size(), 1u);
        EXPECT_EQ(wall_profiles::indexed_outlines(w.fields, "m_profile_pocket").size(), 1u);
        for (const auto& p : openings[0].polygon) {
            EXPECT_TRUE(std::abs(p[0] - 63.8828) < 0.001 || std::abs(p[0] - 71.1388) < 0.001) << p[0];
            EXPECT_TRUE(std::abs(p[2] - 12.7461) < 0.001 || std::abs(p[2] - 20) < 0.001) << p[2];
        }
    }
    EXPECT_EQ(profiled, 1u);
}

}  // namespace
