// The recovery driver's sections: their order and progress, the steps each
// section hands its lists to, the release switch and cancellation.

#include <gtest/gtest.h>

#include <atomic>

#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/steps.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

using rvt::DecodedElement;
namespace psm = rvt::research::partition_schema_mvp;

struct Call {
    std::uint64_t section;
    std::string name;
    std::vector<std::string> lists;  // the class of each list's first element, "-" when empty
};

// Steps that note each call, and services that give one element of a known
// class to the rooms list.
struct Recorder {
    std::vector<Call> calls;
    psm::RecoverySteps steps;
    explicit Recorder(rvt::RevitFile& file, std::initializer_list<std::string> names) {
        for (const auto& name : names)
            steps.attach[name] = [this, &file, name](psm::StepContext&, psm::Lists lists) {
                Call c{file.recovery_progress().first - 1, name, {}};
                for (const auto* l : lists) c.lists.push_back(l->empty() ? "-" : l->front().class_name);
                calls.push_back(std::move(c));
            };
        steps.rooms = [](rvt::RevitFile&, std::uint32_t, const std::set<std::uint32_t>*) {
            DecodedElement room;
            room.class_name = "Room";
            return psm::Result<psm::ElementList>(psm::ElementList{room});
        };
    }
    const Call* find(std::string_view name) const {
        for (const auto& c : calls)
            if (c.name == name) return &c;
        return nullptr;
    }
};

const std::initializer_list<std::string> kNames = {
    "attach_room_outlines", "attach_room_heights", "attach_shaft_voids",      "attach_curtain_walls",
    "attach_wall_layers",   "apply_column_node_bottoms", "attach_is_external", "attach_structural_load_bearing",
    "attach_native_pipes"};

struct Run {
    std::vector<std::uint64_t> sections;
    std::expected<rvt::research::PartitionSchemaMvp, rvt::error::Error> result = std::unexpected(rvt::error::Error::cancelled());
};

Run run(rvt::RevitFile& file, std::uint32_t release, const psm::RecoverySteps& steps, std::uint64_t cancel_at = 1000) {
    Run out;
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    rvt::WalkerControl control;
    control.cancel = cancel;
    control.progress = std::make_shared<const rvt::ProgressFn>([&, cancel](const rvt::ProgressEvent& e) {
        if (e.kind != 6) return;
        EXPECT_EQ(e.total, 86u);
        out.sections.push_back(e.done);
        if (e.done == cancel_at) cancel->store(true);
    });
    file.report_partition_inflates_to(control);
    out.result = rvt::research::recover_partition_schema_mvp(file, release, {}, control, steps);
    return out;
}

TEST(RecoverySections, EveryReleaseOutsideThe32BitLayoutsRunsAllSectionsInOrder) {
    for (const std::uint32_t release : {2024u, 2025u, 2028u, 2007u}) {
        partition_fixture::FileSpec spec;
        spec.year = release == 2007 ? 2028 : static_cast<int>(release);
        auto file = partition_fixture::open_file(spec);
        Recorder rec(file, kNames);
        const auto r = run(file, release, rec.steps);
        ASSERT_TRUE(r.result) << r.result.error().text();
        std::vector<std::uint64_t> all(87);
        for (std::uint64_t k = 0; k < all.size(); ++k) all[k] = k;
        EXPECT_EQ(r.sections, all) << release;
        EXPECT_EQ(file.recovery_progress(), (std::pair<std::uint64_t, std::uint64_t>{0, 86}));
        EXPECT_EQ(r.result->lists[rvt::research::PartitionSchemaMvp::Rooms].size(), 1u);

        // Each step ran in its section with its lists in their order.
        for (std::size_t k = 1; k < rec.calls.size(); ++k) EXPECT_LE(rec.calls[k - 1].section, rec.calls[k].section);
        const auto* outlines = rec.find("attach_room_outlines");
        ASSERT_TRUE(outlines);
        EXPECT_EQ(outlines->section, 4u);
        EXPECT_EQ(outlines->lists, (std::vector<std::string>{"Room"}));
        EXPECT_EQ(rec.find("attach_shaft_voids")->section, 22u);
        EXPECT_EQ(rec.find("attach_shaft_voids")->lists.size(), 2u);
        EXPECT_EQ(rec.find("attach_curtain_walls")->lists.size(), 4u);
        EXPECT_EQ(rec.find("attach_is_external")->lists, (std::vector<std::string>{"-", "-", "-", "-", "-", "Room", "-", "-"}));
        EXPECT_EQ(rec.find("attach_structural_load_bearing")->section, 85u);
        EXPECT_EQ(rec.find("apply_column_node_bottoms") != nullptr, release == 2024) << release;
        EXPECT_FALSE(rec.find("attach_native_pipes"));
    }
}

TEST(RecoverySections, The32BitLayoutsStopAfterSectionOne) {
    partition_fixture::FileSpec spec;
    spec.year = 2015;
    auto file = partition_fixture::open_file(spec);
    Recorder rec(file, kNames);
    auto r = run(file, 2015, rec.steps);
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.sections, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(file.recovery_progress().first, 2u);
    EXPECT_TRUE(rec.find("attach_native_pipes"));
    EXPECT_TRUE(rec.find("attach_curtain_walls"));
    EXPECT_FALSE(rec.find("attach_shaft_voids"));
    EXPECT_TRUE(std::move(*r.result).into_elements().empty());
}

TEST(RecoverySections, CancellationEndsTheRunBeforeTheNextSection) {
    partition_fixture::FileSpec spec;
    spec.year = 2025;
    auto file = partition_fixture::open_file(spec);
    Recorder rec(file, kNames);
    const auto r = run(file, 2025, rec.steps, 40);
    ASSERT_FALSE(r.result);
    EXPECT_EQ(r.result.error().kind(), rvt::error::Kind::Cancelled);
    EXPECT_EQ(r.sections.back(), 40u);
    EXPECT_TRUE(rec.find("attach_shaft_voids"));
    EXPECT_FALSE(rec.find("attach_wall_layers"));
}

TEST(RecoverySections, ScansThatEndTheRun) {
    partition_fixture::FileSpec spec;
    spec.year = 2026;
    auto file = partition_fixture::open_file(spec);
    psm::RecoverySteps steps;
    steps.rooms = [](rvt::RevitFile&, std::uint32_t, const std::set<std::uint32_t>*) -> psm::Result<psm::ElementList> {
        return std::unexpected(rvt::error::Error::invalid_input("rooms unreadable"));
    };
    const auto r = run(file, 2026, steps);
    ASSERT_FALSE(r.result);
    EXPECT_EQ(r.result.error().text(), "rooms unreadable");
    EXPECT_EQ(r.sections.back(), 4u);
}

}  // namespace
