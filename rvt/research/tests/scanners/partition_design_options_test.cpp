// Design option sets of the 32-bit layouts, on small byte fixtures.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rvt/phases.hpp"
#include "rvt/research/partition_design_options.hpp"
#include "rvt/research/partition_schema_mvp/records.hpp"
#include "rvt/research/partition_schema_mvp/records_2023.hpp"
#include "rvt/research/tests/frame64_fixture.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

using Bytes = std::vector<std::byte>;
namespace pdo = rvt::research::partition_design_options;

// Appends at the end, and the width of T decides how many bytes are written. Calls whose argument
// has another type therefore name T, or the offsets after them would shift.
template <typename T>
void put(Bytes& b, T v) {
    std::byte raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    b.insert(b.end(), raw, raw + sizeof(T));
}

// The same tag goes into the fixture records and into the scan call, so the two have to change
// together.
constexpr std::uint16_t kHeaderTag = 0x0155;

// A set record as a chain record of the 32-bit layout.
Bytes set_record(std::uint32_t id, std::vector<std::uint32_t> slots, std::uint32_t count_override = 0) {
    Bytes b;
    put(b, id);
    // The fixed part is 62 bytes up to the slots and 8 after them; with three slots the length is
    // 62 + 12 + 8 = 82. The record is then padded to 82 + 8 = 90 bytes, and the length is repeated
    // there, which makes 94 bytes in all.
    const auto len = static_cast<std::uint32_t>(62 + 4 * slots.size() + 8);
    put(b, len);
    put(b, kHeaderTag);
    // The resizes place the next field at a fixed offset: the category at 14 and the slot count at
    // 58, with the slots following at 62.
    b.resize(14, std::byte{0});
    put<std::int64_t>(b, -2006112);
    b.resize(58, std::byte{0});
    // Zero means that the real number of slots is written, so a count of zero cannot be forced
    // through this parameter.
    put<std::uint32_t>(b, count_override ? count_override : static_cast<std::uint32_t>(slots.size()));
    for (const auto s : slots) put(b, s);
    b.resize(len + 8, std::byte{0});
    put(b, len);
    return b;
}

// Builds the entry with ids of 4 bytes, which matches the width of 4 passed to the functions under
// test. ReadOncePerFile writes the 8-byte form itself.
Bytes name_entry(const std::vector<std::uint32_t>& options, const std::u16string& name, std::uint32_t primary) {
    Bytes b;
    put<std::uint32_t>(b, static_cast<std::uint32_t>(options.size()));
    for (const auto o : options) put(b, o);
    put<std::uint32_t>(b, 1);
    put<std::uint32_t>(b, static_cast<std::uint32_t>(name.size()));
    for (const char16_t c : name) put<std::uint16_t>(b, c);
    put(b, primary);
    return b;
}

TEST(DesignOptions, SetRecords) {
    struct Case {
        const char* what;
        Bytes record;
        bool noted;
    } cases[] = {
        {"two options", set_record(40, {40, 5, 6}), true},
        {"slot count 1", set_record(40, {40}), false},
        {"slot count 66", set_record(40, std::vector<std::uint32_t>(66, 40)), false},
        {"repeated option", set_record(40, {40, 5, 5}), false},
        {"own id as option", set_record(40, {40, 5, 40}), false},
        {"slot 0 not the set", set_record(40, {41, 5, 6}), false},
        {"undeclared set", set_record(42, {42, 5, 6}), false},
    };
    for (const auto& c : cases) {
        pdo::SetLists working;
        pdo::DesignOptions options;
        // Slot 0 repeats the record's own id and the remaining slots are the options, so {40, 5,
        // 6} stands for set 40 with options 5 and 6. Set 41 is declared too, so the case with 41
        // in slot 0 fails for not matching the record and not for being unknown.
        pdo::note_set_records_32(c.record, kHeaderTag, {40, 41}, working, options);
        EXPECT_EQ(working.contains(40), c.noted) << c.what;
    }
    pdo::SetLists working;
    pdo::DesignOptions options;
    pdo::note_set(working, options, 40, {5, 6});
    pdo::note_set(working, options, 40, {5, 6});
    EXPECT_TRUE(options.unresolved.empty());
    // The order of the options counts: {6, 5} contradicts {5, 6}. The set becomes unresolved while
    // the first list stays in place, whereas the identical repeat before it changed nothing.
    pdo::note_set(working, options, 40, {6, 5});
    EXPECT_TRUE(options.unresolved.contains(40));
    EXPECT_EQ(working.at(40), (std::vector<std::uint32_t>{5, 6}));
}

TEST(DesignOptions, NameEntries) {
    const std::vector<std::uint32_t> opts{5, 6};
    struct Case {
        const char* what;
        Bytes entry;
        bool found;
    } cases[] = {
        {"plain name", name_entry(opts, u"Roof options", 5), true},
        {"one character", name_entry(opts, u"A", 6), true},
        {"spaces only", name_entry(opts, u"   ", 5), false},
        {"a tab", name_entry(opts, u"A\tB", 5), false},
        {"primary not an option", name_entry(opts, u"Roof options", 7), false},
        {"other options", name_entry({5, 7}, u"Roof options", 5), false},
    };
    // An entry is accepted when its options equal the wanted list, its primary is one of them, and
    // its name is neither blank nor holds a control character such as a tab. Checking the size
    // also shows that a good entry is reported once.
    for (const auto& c : cases) EXPECT_EQ(pdo::find_set_entries_of_width(c.entry, opts, 4).size(), c.found ? 1u : 0u) << c.what;
}

TEST(DesignOptions, ResolvingSets) {
    // Each set ends differently. Set 40 has two entries that agree on the primary, set 41 has two
    // that name different primaries, and set 42 has no entry in the streams.
    const pdo::SetLists working{{40, {5, 6}}, {41, {7, 8}}, {42, {9, 10}}};
    const auto same_primary = name_entry({5, 6}, u"Zeta", 5);
    const auto first_name = name_entry({5, 6}, u"Alpha", 5);
    const auto a = name_entry({7, 8}, u"Set", 7);
    const auto b = name_entry({7, 8}, u"Set", 8);
    const std::vector<std::span<const std::byte>> streams{same_primary, first_name, a, b};
    pdo::DesignOptions options;
    pdo::resolve_sets(working, streams, 4, options);
    ASSERT_EQ(options.resolved.size(), 1u);
    // Differing names do not make a set unresolved as long as the primary agrees. "Alpha" is
    // taken, the name that sorts first, although the stream with "Zeta" comes before it.
    EXPECT_EQ(options.resolved.at(40).name, "Alpha");
    EXPECT_EQ(options.resolved.at(40).primary, 5u);
    EXPECT_EQ(options.unresolved, (std::set<std::uint32_t>{41, 42}));
    EXPECT_TRUE(options.is_non_primary(6));
    EXPECT_FALSE(options.is_non_primary(5));
    EXPECT_FALSE(options.is_non_primary(8));  // its set is unresolved

    pdo::SetLists many;
    // These are 65 sets with one option each. No stream is given, and still each of them has to be
    // reported as unresolved and not silently dropped.
    for (std::uint32_t k = 0; k < 65; ++k) many[100 + k] = {k + 1000};
    pdo::DesignOptions capped;
    pdo::resolve_sets(many, {}, 4, capped);
    EXPECT_EQ(capped.unresolved.size(), 65u);
}

TEST(DesignOptions, RecordsOfNonPrimaryOptionsAreDropped) {
    using Record = rvt::research::partition_element_records::PartitionElementRecord;
    // The records are alike except for id and design option, so a missing one can be put down to
    // its option.
    auto placed = [](std::uint32_t id, std::optional<std::uint32_t> option) {
        Record r;
        r.stream = "Partitions/2";
        r.element_id = id;
        r.category = -2000080;
        r.placement_kind = 0xFFFFEF7F;
        r.design_option = option;
        r.upper_corner = {1, 1, 1};
        return r;
    };
    pdo::DesignOptions options;
    // The fields are the name, the options and the primary: of options 5 and 6, the second is the
    // non-primary one.
    options.resolved[40] = {"Set", {5, 6}, 5};
    rvt::partition_element_records_2023::RecordStages stages;
    rvt::research::PartitionSchemaMvp mvp;
    rvt::research::partition_schema_mvp::records_2023::build_2023_records(
        {placed(1, 5), placed(2, 6), placed(3, std::nullopt)}, nullptr, &options, nullptr, std::nullopt, nullptr, mvp, stages);
    const auto& furniture = mvp[rvt::research::PartitionSchemaMvp::Instances];
    // Record 1 belongs to the primary option and record 3 to none; both stay, and record 2 is
    // dropped.
    ASSERT_EQ(furniture.size(), 2u);
    EXPECT_EQ(furniture[0].id, 1u);
    EXPECT_EQ(furniture[1].id, 3u);
    // The array counts from 0, so index 15 is counter 16.
    EXPECT_EQ(stages.counts_mut("Partitions/2")[15], 1u);  // counter 16
}

TEST(DesignOptions, RecordsOutsideTheExportPhaseAreLeftOutAtSelection) {
    using Record = rvt::research::partition_element_records::PartitionElementRecord;
    auto placed = [](std::uint32_t id, std::int64_t category, std::optional<std::uint32_t> option = std::nullopt) {
        Record r;
        r.stream = "Partitions/2";
        r.element_id = id;
        r.category = category;
        r.placement_kind = 0xFFFFEF7F;
        r.design_option = option;
        r.upper_corner = {1, 1, 1};
        return r;
    };
    constexpr std::int64_t kFurniture = -2000080, kRooms = -2000160;
    pdo::DesignOptions options;
    options.resolved[40] = {"Set", {5, 6}, 5};
    // Phases 100 then 200, exported at 200: furniture 2 is demolished by
    // then, room 4 stands in the earlier phase, room 5 in the export phase.
    rvt::phases::PhaseFilter phases;
    phases.phase_order = {100, 200};
    phases.export_phase = 200;
    phases.exclusions[2] = rvt::phases::PhaseExclusion::demolished;
    // Each pair is a room and its phase. Room 6 fails twice, by its phase 100 and by its option 6,
    // which lets the counters below show which test runs first.
    phases.room_phases = {{4, 100}, {5, 200}, {6, 100}};
    rvt::partition_element_records_2023::RecordStages stages;
    rvt::research::PartitionSchemaMvp mvp;
    rvt::research::partition_schema_mvp::records_2023::build_2023_records(
        {placed(1, kFurniture), placed(2, kFurniture), placed(4, kRooms), placed(5, kRooms), placed(6, kRooms, 6)},
        nullptr, &options, &phases, std::nullopt, nullptr, mvp, stages);
    using Mvp = rvt::research::PartitionSchemaMvp;
    ASSERT_EQ(mvp[Mvp::Instances].size(), 1u);
    EXPECT_EQ(mvp[Mvp::Instances][0].id, 1u);
    ASSERT_EQ(mvp[Mvp::Rooms].size(), 1u);
    EXPECT_EQ(mvp[Mvp::Rooms][0].id, 5u);
    const auto& counts = stages.counts_mut("Partitions/2");
    EXPECT_EQ(counts[15], 1u);  // counter 16: room 6, of a non-primary option, before its phase is looked at
    EXPECT_EQ(counts[16], 2u);  // counter 17: furniture 2 and room 4
    // Together with the 1 and the 2 above, this makes the five records handed in; two is also the
    // number of records kept.
    EXPECT_EQ(counts[19], 2u);  // counter 20

    // The selection of the 64-bit layouts leaves out the same records.
    const auto kept = rvt::research::partition_schema_mvp::records::without_non_primary_options(
        options, &phases,
        {placed(1, kFurniture), placed(2, kFurniture), placed(4, kRooms), placed(5, kRooms), placed(6, kRooms, 6)});
    std::vector<std::uint32_t> ids;
    for (const auto& r : kept) ids.push_back(r.element_id);
    // The survivors keep the order in which they were passed in.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 5}));
}

// A set record as a chain record of the 2024 to 2027 layouts: category 18
// bytes in, the slot count 86 bytes in and 64-bit slots after it.
Bytes set_record_64(std::uint64_t id, std::vector<std::uint64_t> slots, std::uint32_t count_override = 0) {
    Bytes body(74 + 8 * slots.size(), std::byte{0});
    // Positions in the body are 16 less than those in the finished record: category 2 + 16 = 18,
    // slot count 70 + 16 = 86, and the first slot 74 + 16 = 90.
    frame64_fixture::put_at<std::int64_t>(body, 2, -2006112);
    // The override lets a record declare more slots than it holds. Three declared with two written
    // would need 74 + 24 = 98 body bytes where there are 90.
    frame64_fixture::put_at<std::uint32_t>(body, 70, count_override ? count_override : static_cast<std::uint32_t>(slots.size()));
    for (std::size_t k = 0; k < slots.size(); ++k) frame64_fixture::put_at(body, 74 + 8 * k, slots[k]);
    return frame64_fixture::chain64(id, body);
}

TEST(DesignOptions, SetRecordsOfThe64BitLayouts) {
    const struct {
        const char* what;
        Bytes record;
        bool noted;
    } cases[] = {
        {"two options", set_record_64(40, {40, 5, 6}), true},
        {"slot count 1", set_record_64(40, {40}), false},
        {"slot count 66", set_record_64(40, std::vector<std::uint64_t>(66, 40)), false},
        {"slots past the record", set_record_64(40, {40, 5}, 3), false},
        {"repeated option", set_record_64(40, {40, 5, 5}), false},
        {"own id as option", set_record_64(40, {40, 5, 40}), false},
        {"slot 0 not the set", set_record_64(40, {41, 5, 6}), false},
        {"option beyond 32 bits", set_record_64(40, {40, 5, 0x100000005ull}), false},
    };
    // The closing tag is derived from the fixture's own marker, so the scan looks for the same
    // records that chain64 builds.
    const std::uint16_t closing = rvt::research::partition_element_records::closing_tag(frame64_fixture::kMarker);
    // The id 0x100000005 shows why slots are checked before they are narrowed: its lower 32 bits
    // are 5, a valid looking option. The whole record is refused, not just that slot.
    for (const auto& c : cases) {
        pdo::SetLists working;
        pdo::DesignOptions options;
        pdo::note_set_records_64(frame64_fixture::concat({c.record}), closing, working, options);
        EXPECT_EQ(working.contains(40), c.noted) << c.what;
    }
}

TEST(DesignOptions, ReadOncePerFile) {
    partition_fixture::FileSpec spec;
    spec.year = 2024;
    Bytes stream = frame64_fixture::concat({set_record_64(40, {40, 5, 6})});
    partition_fixture::Builder entry;
    // In the 64-bit form the option ids and the primary take 8 bytes, while the option count and
    // the word before the name stay at 4.
    entry.put<std::uint32_t>(2).put<std::uint64_t>(5).put<std::uint64_t>(6).put<std::uint32_t>(1).counted(u"Roof").put<std::uint64_t>(6);
    stream.insert(stream.end(), entry.b.begin(), entry.b.end());
    spec.partitions = {{"Partitions/2", stream}};
    auto file = partition_fixture::open_file(spec);
    const auto options = pdo::memoised_design_options(file);
    ASSERT_EQ(options->resolved.size(), 1u);
    EXPECT_EQ(options->resolved.at(40).name, "Roof");
    EXPECT_EQ(options->resolved.at(40).primary, 6u);
    // Here the primary is 6, the second option, so 5 is the non-primary one. A reader that simply
    // took the first option as primary would fail.
    EXPECT_TRUE(options->is_non_primary(5));
    // The same pointer means the result was kept with the file and not worked out again.
    EXPECT_EQ(pdo::memoised_design_options(file).get(), options.get());

    // Only the year changes; the partition bytes are the same. The result is a valid object with
    // nothing resolved or unresolved, so callers can use it without a null check.
    spec.year = 2015;
    auto older = partition_fixture::open_file(spec);
    EXPECT_TRUE(pdo::memoised_design_options(older)->resolved.empty());
    EXPECT_TRUE(pdo::memoised_design_options(older)->unresolved.empty());
}

}  // namespace
