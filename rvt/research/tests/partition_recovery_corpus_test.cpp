// What the partition-schema recovery finds in the Revit 2014 files of the
// shared corpus, read in place.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "rvt/reader.hpp"
#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/walker.hpp"

namespace {

using rvt::DecodedElement;
using rvt::InstanceField;
namespace psm = rvt::research::partition_schema_mvp;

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
        ASSERT_TRUE(f->record_stages());
        EXPECT_EQ(f->record_stages()->staged_ids, std::set<std::uint32_t>{c.id});
    }
}

TEST(PartitionRecoveryCorpus, WalkerHandsOnTheRecoveredWall) {
    auto f = open_corpus("wall-level1-to-level2-2014.rvt");
    if (!f) GTEST_SKIP() << "no corpus";
    auto walked = rvt::walker::walk_shared(*f, 80, {}, {});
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

}  // namespace
