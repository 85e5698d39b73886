// The recovery driver's sections: their order and progress, the steps each
// section hands its lists to, the release switch and cancellation.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <tuple>
#include <utility>

#include "rvt/research/partition_schema_mvp.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/steps.hpp"
#include "rvt/research/tests/frame64_fixture.hpp"
#include "rvt/research/tests/native_graph_fixtures.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"
#include "rvt/research/tests/scanner_fixtures.hpp"

namespace {

using rvt::DecodedElement;
namespace psm = rvt::research::partition_schema_mvp;

// One noted step call. The section counts from 0, and the lists stand in the order the driver
// passed them.
struct Call {
    std::uint64_t section;
    std::string name;
    std::vector<std::string> lists;  // the class of each list's first element, "-" when empty
};

// The standard steps, of which the named ones only note each call, and
// services that give one element of a known class to the rooms list.
struct Recorder {
    using Member = psm::Attach psm::RecoverySteps::*;
    // The replaced steps capture this and push into calls, so a Recorder has to stay where it was
    // built and outlive each run that uses its steps.
    std::vector<Call> calls;
    psm::RecoverySteps steps = psm::standard_steps();
    Recorder(rvt::RevitFile& file, std::initializer_list<std::pair<std::string, Member>> noted) {
        // A named step is replaced, not wrapped: its standard work does not happen, and only the
        // call is noted. Steps that are not named keep their standard behaviour.
        for (const auto& [name, member] : noted)
            steps.*member = [this, &file, name](psm::StepContext&, psm::Lists lists) {
                // The progress counts sections already begun, so inside section 4 it reads 5 and
                // the section's own number is one less.
                Call c{file.recovery_progress().first - 1, name, {}};
                // An empty list has no front element to read, so it is noted as "-" and still
                // keeps its place in the order.
                for (const auto* l : lists) c.lists.push_back(l->empty() ? "-" : l->front().class_name);
                calls.push_back(std::move(c));
            };
        // The single Room marks the rooms list, so a test can tell at which position a step
        // receives it.
        steps.rooms = [](rvt::RevitFile&, std::uint32_t, const std::set<std::uint32_t>*) {
            DecodedElement room;
            room.class_name = "Room";
            return psm::Result<psm::ElementList>(psm::ElementList{room});
        };
    }
    // Returns the first call of that name, or null when the step never ran. The pointer leads into
    // calls and is good only until another call is noted.
    const Call* find(std::string_view name) const {
        for (const auto& c : calls)
            if (c.name == name) return &c;
        return nullptr;
    }
};

using S = psm::RecoverySteps;
// Pairs each name with a pointer to the table member it replaces, so the tests look calls up by
// text while the Recorder assigns through the member.
const std::initializer_list<std::pair<std::string, Recorder::Member>> kNames = {
    {"attach_room_outlines", &S::attach_room_outlines},
    {"attach_room_heights", &S::attach_room_heights},
    {"attach_shaft_voids", &S::attach_shaft_voids},
    {"attach_curtain_walls", &S::attach_curtain_walls},
    {"attach_wall_layers", &S::attach_wall_layers},
    {"apply_column_node_bottoms", &S::apply_column_node_bottoms},
    {"attach_wall_type_functions", &S::attach_wall_type_functions},
    {"attach_is_external", &S::attach_is_external},
    {"attach_structural_load_bearing", &S::attach_structural_load_bearing},
    {"attach_native_pipes", &S::attach_native_pipes},
};

// The result starts as a cancelled error because it needs some value before the recovery has run;
// run overwrites it.
struct Run {
    std::vector<std::uint64_t> sections;
    std::expected<rvt::research::PartitionSchemaMvp, rvt::error::Error> result = std::unexpected(rvt::error::Error::cancelled());
};

// Runs the recovery and notes each section as it is reported. The default cancel_at of 1000 lies
// beyond the last section, 86, so such a run is never cancelled.
Run run(rvt::RevitFile& file, std::uint32_t release, const psm::RecoverySteps& steps, std::uint64_t cancel_at = 1000) {
    Run out;
    // The flag is shared by the control, which the recovery reads, and by the progress callback,
    // which sets it.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    rvt::WalkerControl control;
    control.cancel = cancel;
    control.progress = std::make_shared<const rvt::ProgressFn>([&, cancel](const rvt::ProgressEvent& e) {
        // Only events of kind 6 report sections: done is the section's number and total the number
        // of the last one.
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
        // For 2007 the file is written as 2028 and only the release argument says 2007.
        spec.year = release == 2007 ? 2028 : static_cast<int>(release);
        auto file = partition_fixture::open_file(spec);
        Recorder rec(file, kNames);
        const auto r = run(file, release, rec.steps);
        ASSERT_TRUE(r.result) << r.result.error().text();
        // Sections 0 to 86 make 87 reports, one more than the total of 86.
        std::vector<std::uint64_t> all(87);
        for (std::uint64_t k = 0; k < all.size(); ++k) all[k] = k;
        EXPECT_EQ(r.sections, all) << release;
        // A run through all sections sets the count back to 0, unlike the 2015 run below, which
        // leaves it at 2.
        EXPECT_EQ(file.recovery_progress(), (std::pair<std::uint64_t, std::uint64_t>{0, 86}));
        EXPECT_EQ(r.result->lists[rvt::research::PartitionSchemaMvp::Rooms].size(), 1u);

        // Each step ran in its section with its lists in their order.
        for (std::size_t k = 1; k < rec.calls.size(); ++k) EXPECT_LE(rec.calls[k - 1].section, rec.calls[k].section);
        // The Room from the replaced service arrives here in section 4, so the rooms are read
        // before their outlines are attached.
        const auto* outlines = rec.find("attach_room_outlines");
        ASSERT_TRUE(outlines);
        EXPECT_EQ(outlines->section, 4u);
        EXPECT_EQ(outlines->lists, (std::vector<std::string>{"Room"}));
        EXPECT_EQ(rec.find("attach_shaft_voids")->section, 22u);
        EXPECT_EQ(rec.find("attach_shaft_voids")->lists.size(), 2u);
        EXPECT_EQ(rec.find("attach_curtain_walls")->lists.size(), 4u);
        const auto* functions = rec.find("attach_wall_type_functions");
        ASSERT_TRUE(functions);
        EXPECT_EQ(functions->section, 79u);
        EXPECT_EQ(functions->lists.size(), 2u);
        // Eight lists are handed over and the rooms are the sixth; a changed order or a list left
        // out would move the Room entry.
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
    // Sections 0 and 1 were begun, and the count stays at 2 because the run ended early by design
    // of the release switch.
    EXPECT_EQ(file.recovery_progress().first, 2u);
    EXPECT_TRUE(rec.find("attach_native_pipes"));
    EXPECT_TRUE(rec.find("attach_curtain_walls"));
    ASSERT_TRUE(rec.find("attach_wall_type_functions"));
    EXPECT_EQ(rec.find("attach_wall_type_functions")->lists.size(), 1u);  // the walls alone
    EXPECT_FALSE(rec.find("attach_shaft_voids"));
    // The replaced rooms service would have given one Room, so an empty result also shows that
    // section 4 was never reached.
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
    // The flag is set while section 40 is being reported, so no report of section 41 may follow.
    EXPECT_EQ(r.sections.back(), 40u);
    // Shaft voids belong to section 22, so their call was noted before the cancel even though the
    // run returns an error.
    EXPECT_TRUE(rec.find("attach_shaft_voids"));
    EXPECT_FALSE(rec.find("attach_wall_layers"));
}

TEST(RecoverySections, ScansThatEndTheRun) {
    partition_fixture::FileSpec spec;
    spec.year = 2026;
    auto file = partition_fixture::open_file(spec);
    auto steps = psm::standard_steps();
    steps.rooms = [](rvt::RevitFile&, std::uint32_t, const std::set<std::uint32_t>*) -> psm::Result<psm::ElementList> {
        return std::unexpected(rvt::error::Error::invalid_input("rooms unreadable"));
    };
    const auto r = run(file, 2026, steps);
    ASSERT_FALSE(r.result);
    // The service's own error comes back unchanged, and section 4, where the rooms are read, is
    // the last one reported.
    EXPECT_EQ(r.result.error().text(), "rooms unreadable");
    EXPECT_EQ(r.sections.back(), 4u);
}

// A 2024 file of one wall and one curtain panel, and a value block of the
// panel's type 70 with its Type Mark. The native records give the wall type
// 100 and the panel type 101 with their functions; the panel's type step
// stands in for the type records the file does not hold.
TEST(RecoverySections, WallTypeFunctionsAndTypeTextsOfTheLaterLayouts) {
    using namespace native_graph_fixture;
    frame64_fixture::Frame64 wall_frame{.id = 500, .refs = {}};
    frame64_fixture::Frame64 panel_frame{.id = 600, .category = -2000170, .refs = {}};
    scanner_fixtures::Stream types;
    // Type id 70 fills bytes 0 to 7, the 0xFF run bytes 8 to 63 and the zeros bytes 64 to 66. The
    // parameter id takes the eight bytes from 100, so its text starts at 108.
    types.put<std::uint64_t>(0, 70).fill(8, 56, std::byte{0xFF}).fill(64, 3, std::byte{0});
    types.put<std::int64_t>(100, -1001405).counted_text(108, "P-1");
    types.resize(200);
    partition_fixture::FileSpec spec;
    spec.year = 2024;
    // The wall types 100 and 101 are not declared here; they exist only in the records of the fake
    // walk.
    spec.declared = {70, 500, 600};
    spec.partitions = {{"Partitions/1", frame64_fixture::concat({frame64_fixture::frame64(wall_frame),
                                                                 frame64_fixture::frame64(panel_frame)})},
                       {"Partitions/2", types.bytes()}};
    FakeWalk fake;
    // Each wall record leads to its type through m_WallAttributesId: 500 to 100 with function 1,
    // and 600 to 101 with function -2. The negative value shows that the sign survives.
    fake.records = {
        record(500, "SWall", {object("Wall", {{"m_WallAttributesId", id(100)}})}),
        record(600, "SWall", {object("Wall", {{"m_WallAttributesId", id(101)}})}),
        record(100, "BasicWallType", {object("WallType", {{"m_function", i(1)}})}),
        record(101, "BasicWallType", {object("WallType", {{"m_function", i(-2)}})}),
    };
    auto steps = psm::standard_steps();
    // The step owns its copy of the fake walk and passes the driver's options and visitor through,
    // so the driver's own visitor sees the fake records.
    steps.native_walk = [walk = fake.walk()](rvt::RevitFile& f, const rvt::research::native_document::Options& o,
                                             const rvt::research::native_document::Visitor& v) { return walk(f, o, v); };
    steps.attach_panel_wall_types = [](psm::StepContext&, psm::Lists lists) {
        for (auto* list : lists)
            for (auto& e : *list) {
                // Type 70 is the id of the value block, while the panel's function comes from type
                // 101, so the text and the function reach the panel by separate ways.
                psm::push(e.fields, "m_type_id", psm::element_ref(70));
                psm::push(e.fields, "m_curtain_panel_is_wall", rvt::InstanceField::boolean(true));
            }
    };
    auto file = partition_fixture::open_file(spec);
    const auto r = run(file, 2024, steps);
    ASSERT_TRUE(r.result) << r.result.error().text();
    using Mvp = rvt::research::PartitionSchemaMvp;
    const auto& walls = r.result->lists[Mvp::Walls];
    const auto& instances = r.result->lists[Mvp::Instances];
    ASSERT_EQ(walls.size(), 1u);
    ASSERT_EQ(instances.size(), 1u);
    const auto& wall = walls[0];
    const auto& panel = instances[0];
    EXPECT_EQ(panel.class_name, "CurtainPanelWall");
    // Accepts only an eight-byte signed integer, so a field stored in another form reads as
    // missing. The value is held unsigned, and the cast turns its bits back into -2.
    auto function = [](const DecodedElement& e) -> std::optional<std::int64_t> {
        const auto* f = psm::first_of(e.fields, "m_type_function", rvt::InstanceField::Kind::Integer);
        if (!f || f->width != 8 || !f->is_signed) return std::nullopt;
        return static_cast<std::int64_t>(f->value);
    };
    EXPECT_EQ(function(wall), 1);
    EXPECT_EQ(function(panel), -2);
    const auto* mark = psm::first_of(panel.fields, "m_type_parameter:Type Mark", rvt::InstanceField::Kind::Text);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->text, "P-1");
    // The value block belongs to type 70, which the wall does not refer to, so the wall must not
    // pick up its text.
    EXPECT_FALSE(wall.field("m_type_parameter:Type Mark"));
    // The type functions decide IsExternal (section 80 follows section 79).
    const auto* external = psm::first_of(wall.fields, "m_is_external", rvt::InstanceField::Kind::Bool);
    ASSERT_TRUE(external);
    EXPECT_TRUE(external->flag);

    // The same bytes read as a release outside 2024 to 2027 build no wall,
    // panel or type text.
    auto older = partition_fixture::open_file(spec);
    // The file is opened again so that nothing noted during the first run carries over; the spec
    // and steps are the same and only the release differs.
    const auto outside = run(older, 2028, steps);
    ASSERT_TRUE(outside.result);
    EXPECT_TRUE(outside.result->lists[Mvp::Walls].empty());
    EXPECT_TRUE(outside.result->lists[Mvp::Instances].empty());
}

// Stands for any step where a table is built in an unevaluated test.
struct AnyStep {
    // Converts to whatever type the initialised member asks for. It is declared without a body,
    // which is enough because it is only named inside a requires expression and never called.
    template <typename S>
    operator S() const;
};
// Expands the indices to that many AnyStep initialisers, the index itself being discarded. Three
// indices ask whether T{AnyStep{}, AnyStep{}, AnyStep{}} compiles; if not, the result is false and
// not a build error.
template <typename T, std::size_t... I>
constexpr bool builds_from(std::index_sequence<I...>) {
    return requires { T{(static_cast<void>(I), AnyStep{})...}; };
}
template <typename T, std::size_t N>
constexpr bool builds_with = builds_from<T>(std::make_index_sequence<N>{});

// Every step and service of the table (74 attach and removal steps, 30
// services), in its tables by area.
constexpr std::size_t kTableMembers = 104;
// Checks a table from both sides. Too many initialisers do not compile, so full fails if Members
// is above the real count; short_one turns true if the last member could be left out or Members is
// too high.
template <typename Table, std::size_t Members>
struct Area {
    static constexpr bool full = builds_with<Table, Members>;
    static constexpr bool short_one = builds_with<Table, Members - 1>;  // the last member left out
    static constexpr std::size_t members = Members;
};
using Areas = std::tuple<Area<psm::WallSteps, 13>, Area<psm::SlabSteps, 9>, Area<psm::OpeningSteps, 12>,
                         Area<psm::FramingSteps, 8>, Area<psm::StairSteps, 11>, Area<psm::MepSteps, 9>,
                         Area<psm::RoomSteps, 5>, Area<psm::TypeSteps, 23>, Area<psm::MaterialSteps, 14>>;

TEST(RecoverySteps, ATableThatLeavesAStepOutDoesNotBuild) {
    using Steps = psm::RecoverySteps;
    // Unpacks the tuple into a parameter pack, so that the folds below cover each area.
    std::apply(
        [](auto... area) {
            // 13 + 9 + 12 + 8 + 11 + 9 + 5 + 23 + 14 = 104. A member added to an area needs its
            // count there and this total raised together.
            EXPECT_EQ((area.members + ...), kTableMembers);
            EXPECT_TRUE((area.full && ...));
            EXPECT_FALSE((area.short_one || ...));
            // The whole table: one table per area, none left out.
            EXPECT_TRUE((builds_with<Steps, sizeof...(area)>));
            // There are nine areas, so eight initialisers leave the last table without a value,
            // which must not compile.
            EXPECT_FALSE((builds_with<Steps, sizeof...(area) - 1>));
        },
        Areas{});
    EXPECT_FALSE((builds_with<Steps, 0>));
    EXPECT_FALSE((builds_with<psm::levels::LevelWalks, 1>));  // the slot walk left out

    // A step is never empty: it has no default and takes no pointer or
    // wrapper that could hold nothing.
    EXPECT_FALSE(std::is_default_constructible_v<psm::Attach>);
    // A function pointer and a std::function can both be null, so neither may turn into a step,
    // even when the signature fits.
    EXPECT_FALSE((std::is_constructible_v<psm::Attach, void (*)(psm::StepContext&, psm::Lists)>));
    EXPECT_FALSE((std::is_constructible_v<psm::Attach, std::function<void(psm::StepContext&, psm::Lists)>>));
    EXPECT_FALSE((std::is_constructible_v<psm::Attach, std::nullptr_t>));
    auto steps = psm::standard_steps();
    // A moved-from std::function may be left empty; a step must not be, so the entry in the table
    // is run again after the move, and so is the new one.
    const auto moved = std::move(steps.attach_wall_type_functions);
    auto file = partition_fixture::open_file({});
    psm::WallReads reads;
    psm::StepContext context{file, 2024, reads};
    psm::run(steps.attach_wall_type_functions, context, {});  // still callable after the move
    psm::run(moved, context, {});
}

}  // namespace
