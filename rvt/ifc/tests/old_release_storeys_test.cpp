// Projects of releases up to 2012 store no Building Story setting for their
// Levels: the Levels the partitions hold become the model's storeys.

#include <gtest/gtest.h>

#include "rvt/ifc/export_pipeline.hpp"
#include "rvt/research/partition_levels.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

using partition_fixture::Builder;

constexpr std::uint16_t kOutline = 20, kParents = 21, kHeader = 22, kLevel = 23, kPlane = 24;

// A Level record of the 32-bit layout that carries its own id: id, size
// word, header tag, the Levels category, no container, a placed instance,
// the class tag and the closing tag behind FF FF FF FF.
void level_record(Builder& b, std::uint32_t id) {
    const std::size_t at = b.size();
    b.put(id).put<std::uint32_t>(60).put(kHeader).fill(4, 0).put<std::int64_t>(-2000240);
    b.put_at<std::uint32_t>(at + 30, 0xFFFFFFFF).put_at<std::uint32_t>(at + 38, 0xFFFFEF7F).put_at(at + 46, kLevel);
    b.put_at<std::uint32_t>(at + 52, 0xFFFFFFFF).put_at(at + 56, kParents).fill(6, 0);
}

// A Level's name block of releases up to 2012: its owner, a run of 28 0xFF,
// the name, then the plane that holds its elevation twice. No Building Story
// setting follows.
void name_block(Builder& b, std::uint32_t owner, const std::u16string& name, double elevation) {
    b.fill(3, 0x11).put(owner).fill(28, 0xFF).fill(3, 0).counted(name);
    b.fill(4, 0xFF).put(kPlane).fill(4, 0).fill(16, 0).put(elevation).fill(16, 0).put(elevation).fill(8, 0);
}

// Two Levels of a 2011 project, with their records and name blocks.
TEST(OldReleaseStoreys, LevelsOfA2011ProjectAreItsStoreys) {
    Builder partition;
    level_record(partition, 10);
    level_record(partition, 11);
    name_block(partition, 10, u"Level 1", 0.0);
    name_block(partition, 11, u"Level 2", 10.0);
    partition_fixture::FileSpec spec;
    spec.year = 2011;
    spec.declared = {10, 11};
    spec.partitions = {{"Partitions/1", partition.b}};
    spec.schema = {{kOutline, "Outline"}, {kParents, "ElementParents"}, {kHeader, "ElementHeader"}, {kLevel, "Level"},
                   {kPlane, "Plane"}};
    auto file = partition_fixture::open_file(spec);
    const auto levels = rvt::recover_partition_levels(file, 2011);
    ASSERT_TRUE(levels);
    ASSERT_EQ(levels->size(), 2u);
    EXPECT_FALSE((*levels)[0].building_storey);

    auto run = rvt::ifc::run_export_with_limits(file, rvt::ifc::ExportOptions{}, rvt::ifc::ExportLimits{});
    ASSERT_TRUE(run) << run.error().text();
    std::vector<std::pair<std::string, double>> storeys;
    for (const auto& st : run->model.storeys) storeys.emplace_back(st.name, st.elevation);
    EXPECT_EQ(storeys, (std::vector<std::pair<std::string, double>>{{"Level 1", 0.0}, {"Level 2", 10.0}}));
}

}  // namespace
