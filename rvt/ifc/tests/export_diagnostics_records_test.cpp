// The element records the export leaves out on purpose, the record scan's
// stages and the stage that lost its records, the storey-binding notes and
// the Formats/Latest integrity group.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "rvt/ifc/export_diagnostics.hpp"
#include "rvt/ifc/export_left_out_records.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace {

using namespace rvt::ifc;
using entities::Element;
using entities::IfcEntity;
using entities::PropertyValue;
namespace lor = left_out_records;
using Record = lor::PartitionElementRecord;

// The option set in GroupsByRelease lists options 70 and 71 with 70 as its primary, so a record
// carrying 71 belongs to the non-primary group.
constexpr std::uint32_t kNonPrimary = 71;

// Builds a placed instance with a 2 by 3 footprint. Passing volume as false puts the upper corner
// at height 0, which makes the record flat. The offset is 100 times the id, so an offset found in
// a result tells which record it came from: id 3 sits at 300.
Record record(std::uint32_t id, std::int64_t category, bool volume = true) {
    Record r;
    r.stream = "Partitions/4";
    r.offset = 100 * id;
    r.element_id = id;
    r.category = category;
    r.placement_kind = rvt::research::partition_element_records::kPlacedInstance;
    r.upper_corner = {2, 3, volume ? 4.0 : 0.0};
    return r;
}

// Flattens the groups to pairs of reason and ids, keeping their order, so that one comparison
// checks the reasons, the sequence of groups and the records in them. A group with a detail reads
// "room_not_in_export_phase/Existing".
std::vector<std::pair<std::string, std::vector<std::uint32_t>>> summary(const lor::Groups& g) {
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> out;
    for (const auto& group : g.groups) {
        std::vector<std::uint32_t> ids;
        // The id is dereferenced unchecked, so summary takes only groups whose records carry an
        // element id, as those made by record() do.
        for (const auto& r : group.records) ids.push_back(*r.element_id);
        out.emplace_back(group.detail ? group.reason + "/" + *group.detail : group.reason, ids);
    }
    return out;
}

// One set of records read as each release: which groups each release
// reports, and that a record is reported once per group.
TEST(LeftOutRecords, GroupsByRelease) {
    rvt::research::partition_design_options::DesignOptions options;
    options.resolved[1] = {"Set", {70, kNonPrimary}, 70};
    rvt::phases::PhaseFilter phases;
    // The last phase, 500, is the export phase. Only 300 gets a name, so a room of phase 400 has
    // to be labelled by its ElementId.
    phases.phase_order = {300, 400, 500};
    phases.export_phase = 500;
    phases.phase_names[300] = "Existing";
    // Element 4 is excluded by its id, whatever its records look like. Its two flat records must
    // then show up under the phase reason and not as records without volume.
    phases.exclusions[4] = rvt::phases::PhaseExclusion::demolished;
    // Rooms 5 and 6 lie in phases before the export phase and are reported. Room 8 lies in phase
    // 500 itself and must appear in no group.
    phases.room_phases = {{5, 300}, {6, 400}, {8, 500}};

    // The positions matter, because two records are changed by index below: records[3] is id 3 and
    // records[9] is id 9. Ids 2 and 4 come twice: 2 once flat and once with volume, 4 flat both
    // times.
    std::vector<Record> records{record(1, -2000011, false), record(2, -2000011, false), record(2, -2000011),
                                record(3, -2000023, false), record(4, -2000080, false), record(4, -2000080, false),
                                record(5, -2000160),       record(6, -2000160),        record(8, -2000160),
                                record(9, -2000011, false)};
    records[3].design_option = kNonPrimary;
    // Record 9 is flat like record 1, but as a type definition it must not be taken for an element
    // that lacks volume.
    records[9].placement_kind = rvt::research::partition_element_records::kTypeDefinition;
    using Summary = std::vector<std::pair<std::string, std::vector<std::uint32_t>>>;
    // The groups shared by several releases, in the order in which they are reported. Element 4
    // has two records but is listed once.
    const Summary phased{{"element_record_in_non_primary_design_option", {3}},
                         {"element_record_not_in_export_phase", {4}},
                         {"room_not_in_export_phase/Existing", {5}},
                         {"room_not_in_export_phase/ElementId 400", {6}}};
    struct Case {
        // The release decides which groups may appear. 2014 reports nothing from these records,
        // and 2015 knows phases but no design options.
        std::uint32_t release;
        // Tells which scan holds the records: categories when true, as for 2024 and 2025,
        // otherwise frames.
        bool wide;
        Summary expected;
    } cases[] = {
        {2014, false, {}},
        {2015, false, {{"element_record_not_in_export_phase", {4}}, phased[2], phased[3]}},
        {2023, false, phased},
        {2024, true, {}},
        {2025, true, {}},
    };
    // Elements 3 and 4 are flat too, but the option and phase groups claim them first, which
    // leaves 1 alone in this group.
    Summary wide{{"element_record_without_volume", {1}}};
    wide.insert(wide.end(), phased.begin(), phased.end());
    // The expectations for 2024 and 2025 are filled in here because they extend the phased list.
    // cases[3] is 2024 and cases[4] is 2025, so a case inserted above them would shift these
    // indices.
    cases[3].expected = wide;
    // The shaft group comes second, straight after the records without volume. It is added once
    // cases[3] has its copy, so 2024 expects no shaft group.
    wide.insert(wide.begin() + 1, {"shaft_opening_not_cut", {20}});
    cases[4].expected = wide;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        lor::RecordScans s;
        s.release = c.release;
        (c.wide ? s.categories : s.frames) = records;
        // Each release gets the same shaft record twice. Only 2025 is expected to report it, and
        // then with id 20 once.
        s.shafts = {record(20, -2000996), record(20, -2000996)};
        // A null pointer stands for a release without design options. In the 2015 case element 3
        // then goes unreported, although its record still carries option 71.
        s.options = c.release >= 2016 ? &options : nullptr;
        s.phases = &phases;
        EXPECT_EQ(summary(lor::find_groups(s)), c.expected);
    }
    lor::RecordScans s;
    s.release = 2024;
    s.categories = records;
    const auto groups = lor::find_groups(s);
    ASSERT_EQ(groups.groups.size(), 1u);
    // The ids left are 1, 3 and 4 in that order, so left[1] is element 3, with offset 100 * 3 =
    // 300.
    const auto& left = groups.groups[0].records;
    // Without options and phases 3 and 4 are only flat; 2 has a copy with
    // volume and 9 is no element instance.
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[1].label, "Door");
    EXPECT_EQ(left[1].stream, "Partitions/4");
    EXPECT_EQ(left[1].offset, 300u);
}

// The panels of an empty system panel family, and which of their types
// carry a material in an id object.
TEST(LeftOutRecords, EmptyCurtainPanels) {
    rvt::research::partition_names::ElementNames names;
    // Type 901 mentions family 900, the empty system panel, while 911 mentions 910, an ordinary
    // one. Whether a panel is empty follows from the family its type leads to, not from a property
    // of the panel's record.
    names.names = {{900, {"Empty System Panel", -2000170}}, {901, {"Empty", -2000170}}, {911, {"Glazed", -2000170}},
                   {910, {"System Panel", -2000170}}};
    names.mentions = {{901, {900}}, {911, {910}}};
    // The references hold the panel's own id next to its type, so the lookup has to pick out the
    // type among several ids.
    auto panel = [](std::uint32_t id, std::uint32_t type, bool volume = true) {
        Record r = record(id, -2000170, volume);
        r.references = {type, id};
        return r;
    };
    lor::RecordScans s;
    s.release = 2024;
    s.names = &names;
    // Panel 10 comes twice and must count once. Panel 11 has the ordinary type, and panel 12 has
    // the empty type but no volume, so neither is reported here.
    s.panels = {panel(10, 901), panel(10, 901), panel(11, 911), panel(12, 901, false)};
    const auto found = lor::find_groups(s);
    ASSERT_EQ(found.groups.size(), 1u);
    EXPECT_EQ(found.groups[0].reason, "element_record_empty_curtain_panel");
    ASSERT_EQ(found.groups[0].records.size(), 1u);
    EXPECT_EQ(found.groups[0].records[0].label, "CurtainWallPanel");
    EXPECT_EQ(found.empty_panel_types, (std::set<std::uint32_t>{901}));
    // The same panels read as 2023 give no group, so this reason depends on the release as well as
    // on the names.
    s.release = 2023;
    EXPECT_TRUE(lor::find_groups(s).groups.empty());

    // Id objects: u32 1, the id as a u64; the class tag 71 bytes after the
    // id and the material's id from byte 73.
    partition_fixture::Builder b;
    auto object = [&](std::uint32_t id, std::uint16_t tag, std::uint64_t material) {
        // The place of the id, 4 bytes past the object's start because the u32 comes first. The
        // tag and the material are placed from here, and the object ends 73 + 8 = 81 bytes after
        // this point.
        const std::size_t at = b.size() + 4;
        b.put<std::uint32_t>(1).put<std::uint64_t>(id);
        b.put_at<std::uint16_t>(at + 71, tag).put_at<std::uint64_t>(at + 73, material);
    };
    // Four objects that differ in one respect each: 901 is complete, 902 holds an id of all ones
    // and so names no material, 903 has another class tag, and 904 loses its end below. Only 901
    // may be found.
    object(901, 4059, 55);
    object(902, 4059, ~std::uint64_t{0});
    object(903, 4058, 55);
    object(904, 4059, 56);
    // 904 has to be the last object written, since shortening the buffer cuts whatever stands at
    // its end. Half of its 8-byte material id remains, and a reader must not take that for an id.
    b.b.resize(b.size() - 4);  // the last material id cut short
    EXPECT_EQ(lor::types_naming_material(b.b, {901, 902, 903, 904}), (std::set<std::uint32_t>{901}));
    // The set sorts the ids, so the note reads {77, 901} although 901 is given first. An empty set
    // yields no note at all.
    EXPECT_EQ(lor::empty_panel_material_note({901, 77}),
              "2 empty curtain panel type(s) carry a material, which an empty panel should not: {77, 901}");
    EXPECT_FALSE(lor::empty_panel_material_note({}));
}

// Stages that are not listed stay 0 through the value initialisation, so a case names just the
// counts that matter to it.
StageCounts counts(std::initializer_list<std::pair<StageCount, std::uint64_t>> set) {
    StageCounts c{};
    for (const auto& [k, v] : set) c[k] = v;
    return c;
}

// The cases walk down the scan's stages. The expected loss belongs to the stage after which no
// record is left, and among several reasons at that stage the largest count wins. With 1 frame
// outside the stream and 3 without id it is "no_declared_id"; with four reasons at 1 each, it is
// the first of them, "frame_outside_stream".
TEST(RecordStages, DominantLoss) {
    using Streams = std::vector<std::pair<std::string, StageCounts>>;
    struct Case {
        const char* what;
        Streams streams;
        // A reason supplied by the caller. It goes before the one derived from the counts, but it
        // is dropped too when an element was exported, as the last case shows.
        std::optional<std::string_view> own_key;
        // Ids the records yielded, with their classes. They are sorted into held, exported or not
        // exported by comparing them with the set below and with the tags in the model.
        std::map<std::uint32_t, std::string> found;
        // Ids the walker already had. In the "held" case id 1 is held and id 3 is not exported,
        // one against one, and the tie goes to "id_already_held".
        std::set<std::uint32_t> held;
        // Empty once at least one found id was written, since the records were then not lost as a
        // whole.
        std::optional<std::string> loss;
    } cases[] = {
        {"nothing read", {{"P/1", counts({{StreamsNotRead, 1}})}, {"P/2", counts({{StreamsNotRead, 1}})}}, {}, {}, {}, "stream_not_read"},
        {"no markers", {{"P/1", {}}}, {}, {}, {}, "no_markers"},
        {"equal frame losses",
         {{"P/1", counts({{Markers, 4}, {FrameOutsideStream, 1}, {CategoryOutOfRange, 1}, {BoxNotValid, 1}, {NoDeclaredId, 1}})}},
         {}, {}, {}, "frame_outside_stream"},
        {"most without id", {{"P/1", counts({{Markers, 4}, {FrameOutsideStream, 1}, {NoDeclaredId, 3}})}}, {}, {}, {}, "no_declared_id"},
        {"no instance", {{"P/1", counts({{Markers, 2}, {Framed, 2}, {NotInstances, 2}})}}, {}, {}, {}, "no_placed_instances"},
        {"flat", {{"P/1", counts({{Markers, 2}, {Framed, 2}, {PlacedInstances, 2}, {WithoutVolume, 2}})}}, {}, {}, {}, "without_volume"},
        {"nested",
         {{"P/1", counts({{Markers, 1}, {Framed, 1}, {PlacedInstances, 1}, {WithVolume, 1}, {NestedComponents, 1}})}},
         {}, {}, {}, "nested_components"},
        {"filtered",
         {{"P/1", counts({{Markers, 3}, {Framed, 3}, {PlacedInstances, 3}, {WithVolume, 3}, {AfterNestedComponents, 3},
                          {NestedInDoorOrWindow, 2}, {CategoryNotExported, 1}})}},
         {}, {}, {}, "nested_in_door_or_window"},
        {"own key wins", {{"P/1", {}}}, "not_in_export_phase", {}, {}, "not_in_export_phase"},
        {"held", {{"P/1", counts({{Markers, 2}, {Framed, 2}, {PlacedInstances, 2}, {WithVolume, 2}, {AfterNestedComponents, 2}, {Kept, 2}})}},
         {}, {{1, "Wall"}, {3, "Door"}}, {1}, "id_already_held"},
        {"not exported", {{"P/1", counts({{Markers, 2}, {Framed, 2}, {PlacedInstances, 2}, {WithVolume, 2}, {AfterNestedComponents, 2}, {Kept, 2}})}},
         {}, {{3, "Door"}, {4, "Door"}}, {}, "class_not_exported"},
        {"one exported", {{"P/1", {}}}, "not_in_export_phase", {{7, "Wall"}}, {}, std::nullopt},
    };
    // The model holds written elements with tags 7 and 1. Tag 1 is there so that an id can be both
    // written and held by the walker; 7 is the one that counts as exported.
    IfcModel model;
    Element written;
    written.class_name = "IFCWALL";
    written.tag = "7";
    model.entities.push_back(IfcEntity{written});
    written.tag = "1";
    model.entities.push_back(IfcEntity{written});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = ElementRecordStages::build(c.streams, c.found, c.held, c.own_key, 2020, model.entities, {});
        EXPECT_EQ(s.dominant_loss, c.loss);
    }
    // An id the walker held counts there only, even when written; the
    // totals add the streams up.
    const Streams two{{"P/1", counts({{Markers, 2}})}, {"P/2", counts({{Markers, 3}})}};
    // Each id lands in one place: 1 is held, 2 is in the last argument and so below the minimum
    // confidence, 3 is a door missing from the model, and 7 is exported.
    const auto s = ElementRecordStages::build(two, {{1, "Wall"}, {2, "Door"}, {3, "Door"}, {7, "Wall"}}, {1}, std::nullopt, 2020,
                                              model.entities, {2});
    EXPECT_EQ(s.totals[Markers], 5u);
    EXPECT_EQ(s.by_stream.at("P/2")[Markers], 3u);
    EXPECT_EQ(std::tie(s.id_already_held, s.exported, s.below_min_confidence), std::make_tuple(1u, 1u, 1u));
    EXPECT_EQ(s.class_not_exported, (Tally{{"Door", 1}}));
    // Element 7 was written, so no loss is named although three other ids fell away.
    EXPECT_FALSE(s.dominant_loss);
    EXPECT_EQ(s.release, 2020u);
}

// Builds a file in memory from BasicFileInfo, which carries the year the file is read as, followed
// by the streams a test adds. Without additions there are no partitions, so what the diagnostics
// say about records comes from what the test puts on the file.
rvt::RevitFile file_of(int year, std::vector<cfb_test::StreamSpec> more = {}) {
    std::vector<cfb_test::StreamSpec> streams{{"BasicFileInfo", partition_fixture::basic_file_info(year)}};
    for (auto& s : more) streams.push_back(std::move(s));
    return std::move(*rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build(streams), {}));
}

// The scan's stages kept on the file become the record's stages and one
// row for the records stopped at their frame, with a decision for each kept
// frame-stop record; the placeholder export has neither.
TEST(RecordStages, FrameStopRowAndDecisions) {
    for (const bool any : {true, false}) {
        SCOPED_TRACE(any);
        auto file = file_of(2020);
        // The first build walks the file (the walk is memoised), so that the
        // stages set below are the ones the next builds read.
        (void)build_export_diagnostics_and_decisions(file, IfcModel{}, ExportMode::RevitDocument, rvt::WalkScanLimits{});
        rvt::partition_element_records_2023::RecordStages stages;
        stages.release = 2020;
        // Asks for the stopped records themselves to be kept besides the counts. The decisions are
        // made from those kept records.
        stages.keep_left_out = true;
        // Of 6 markers 3 leave the stream and 3 are framed; of those, 2 are placed and both lack
        // volume. The row therefore counts 3 + 2 = 5. In the other round a single framed record is
        // counted under no reason for stopping, so there is no row.
        stages.counts_mut("Partitions/3") = any ? counts({{Markers, 6}, {FrameOutsideStream, 3}, {Framed, 3}, {PlacedInstances, 2}, {WithoutVolume, 2}})
                                                : counts({{Markers, 1}, {Framed, 1}});
        // Only one of the five stopped records is kept, which is why the row counts 5 while the
        // decisions hold a single entry.
        if (any) stages.left_out.push_back({"without_volume", "Partitions/3", 64, std::nullopt, 12});
        rvt::partition_element_records_2023::keep_record_stages(file, stages);
        file.memos().note(rvt::partition_element_records_2023::kStagedRecordIds);
        for (const auto mode : {ExportMode::RevitDocument, ExportMode::Placeholder}) {
            auto [d, decisions] = build_export_diagnostics_and_decisions(file, IfcModel{}, mode, rvt::WalkScanLimits{});
            const auto row = std::ranges::find(d.skipped, std::string("element_record_frame_stopped"), &SkippedExportItem::reason);
            const bool document = mode == ExportMode::RevitDocument;
            EXPECT_EQ(d.element_record_stages.has_value(), document);
            // This has to be an assertion that ends the test, because the row is dereferenced
            // further down.
            ASSERT_EQ(row != d.skipped.end(), document && any);
            const auto stopped = std::ranges::count(decisions, std::string("element_record_frame_stopped"), &ExportDecision::key);
            EXPECT_EQ(stopped, document && any ? 1 : 0);
            // In these rounds the row is the end iterator and the stages may be absent, so the
            // checks below must not run.
            if (!document || !any) continue;
            EXPECT_EQ(row->count, 5u);
            EXPECT_EQ(row->breakdown, (Tally{{"frame_outside_stream", 3}, {"without_volume", 2}}));
            // Three frames left the stream and only two records lacked volume, yet the volume is
            // named: framed records remained after the first loss, and none after the second.
            EXPECT_EQ(d.element_record_stages->dominant_loss, "without_volume");
        }
    }
}

// The phase rooms fall back to is named, or labelled by its ElementId; the
// file gives no name where the phase names hold none, computes the filter
// when none is stored, and gives nothing for Revit 2008 to 2014.
TEST(Diagnostics, RoomPhaseFallbackLabel) {
    // Returns a source that builds the filter on demand. The inner lambda captures the flag by
    // value because it is called after this outer call has returned.
    auto source = [](bool named) {
        return [named](rvt::RevitFile&) {
            rvt::phases::PhaseFilter f;
            f.phase_order = {300, 400};
            f.export_phase = 400;
            // The export phase is 400 and the rooms fall back to 300, so a result that mixed up
            // the two phases would show in the id.
            f.room_fallback_phase = 300;
            f.fallback_room_count = 2;
            if (named) f.phase_names[300] = "Existing";
            return f;
        };
    };
    for (const bool named : {true, false}) {
        // A new file for each round keeps the filter of the named round from being read again in
        // the unnamed one.
        auto file = file_of(2020);
        file.set_phase_filter_source(source(named));
        const auto room = file.room_phase_fallback();
        ASSERT_TRUE(room);
        EXPECT_EQ(room->id, 300);
        // The file reports a missing name as empty. The label "ElementId 300" is put in its place
        // only when the diagnostics are built, as the check on the phase below shows.
        EXPECT_EQ(room->name, named ? std::optional<std::string>("Existing") : std::nullopt);
        const auto d = build_export_diagnostics_and_decisions(file, IfcModel{}, ExportMode::RevitDocument, rvt::WalkScanLimits{}).first;
        ASSERT_TRUE(d.room_phase_fallback);
        EXPECT_EQ(d.room_phase_fallback->phase, named ? "Existing" : "ElementId 300");
        EXPECT_EQ(d.room_phase_fallback->count, 2u);
    }
    // The source is the same as for 2020, so the empty answer is due to the release and not to the
    // data.
    auto old = file_of(2013);
    old.set_phase_filter_source(source(true));
    EXPECT_FALSE(old.room_phase_fallback());
    auto chosen = file_of(2020);
    chosen.set_phase_filter_source(source(true));
    // The phase is given by its id as text, since this filter has a name for 300 only. With a
    // phase chosen by the caller no fallback is reported, although the filter still holds one.
    ASSERT_TRUE(chosen.set_export_phase("400"));
    EXPECT_FALSE(chosen.room_phase_fallback());
}

// A Formats/Latest whose second member fails its checksum is recorded and
// noted; one that reads clean only recorded; none leaves the group absent.
TEST(Diagnostics, FormatsLatestIntegrity) {
    using rvt_test::gzip_member;
    const auto good = gzip_member(partition_fixture::Bytes(500, std::byte{3}));
    // A copy, because the intact member is also a case of its own. With the damaged member
    // appended, the stream starts well and fails later on.
    auto bad = good;
    const auto tail = gzip_member(partition_fixture::Bytes(200, std::byte{4}), {.bad_crc = true});
    bad.insert(bad.end(), tail.begin(), tail.end());
    constexpr std::string_view kNote =
        "Formats/Latest multipage integrity uncertain (checksum-page strip disabled; RVT_FORMATS_MULTIPAGE_UNVERIFIED).";
    struct Case {
        std::optional<partition_fixture::Bytes> stream;
        // 1 for a failed checksum, 0 for a stream that reads well, and empty when the file has no
        // such stream.
        std::optional<std::uint8_t> status;
    } cases[] = {{bad, 1}, {good, 0}, {std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        std::vector<cfb_test::StreamSpec> more;
        if (c.stream) more.push_back({"Formats/Latest", *c.stream});
        auto file = file_of(2014, more);
        const auto d = build_export_diagnostics_and_decisions(file, IfcModel{}, ExportMode::RevitDocument, rvt::WalkScanLimits{}).first;
        ASSERT_EQ(d.formats_latest_integrity.has_value(), c.status.has_value());
        if (c.status) {
            EXPECT_EQ(d.formats_latest_integrity->status, *c.status);
        }
        // An empty status compares unequal to 1, so the case without a stream expects no note,
        // just as the intact one does.
        EXPECT_EQ(std::ranges::count(d.notes, std::string(kNote)), c.status == 1 ? 1 : 0);
    }
}

// How storeys were named and how the elements reached them.
TEST(Diagnostics, StoreyBindingNotes) {
    // Builds a wall whose storey is an index into the model's storeys, or empty. The property set
    // is created in either case, so an element without a source differs only in lacking the
    // StoreyBindSource property.
    auto placed = [](std::optional<std::size_t> storey, std::optional<std::string> source) {
        Element e;
        e.class_name = "IFCWALL";
        e.storey = storey;
        e.property_set = entities::PropertySet{"Wall", {}};
        if (source) e.property_set->properties.push_back({"StoreyBindSource", PropertyValue::Text(*source)});
        return IfcEntity{std::move(e)};
    };
    const std::string level = "record_level_reference";
    constexpr std::string_view kPhrase =
        "reached their storey through the Level ElementId their own element record names (#219, RE-27; the base constraint "
        "where it names two, RE-59)";
    // The notes are put together from the storeys' names and the elements' bind sources. Parts
    // with a count of 0 are left out, and "all 2" replaces "2 of the 2" when the level rule
    // reached every element. Two parts are joined by "and", and longer lists get commas as well.
    struct Case {
        const char* what;
        // Names of the form "Elevation 3000" count as fallback labels and others as recovered
        // levels. "Level 1" with "Elevation 3000" thus gives one named storey and one that lacks a
        // name.
        std::vector<std::string> storeys;
        // With named storeys but no bind source on the elements, the note speaks of Level-like
        // strings instead of Level records.
        std::vector<IfcEntity> elements;
        std::vector<std::string> notes;
    } cases[] = {
        {"all by level",
         {"Level 1"},
         {placed(0, level), placed(0, level)},
         {fmt::format("1 building storey name(s) came from partition Level records; all 2 element(s) {}.", kPhrase)}},
        {"two parts",
         {"Level 1", "Elevation 3000"},
         {placed(0, level), placed(std::nullopt, std::nullopt)},
         {fmt::format("1 building storey name(s) came from partition Level records; 1 of the 2 element(s) {} and 1 reached "
                      "no storey and are contained in the building.",
                      kPhrase),
          "1 building storey(s) lack a confident partition Level name and keep elevation fallback labels."}},
        {"four parts",
         {"Level 1"},
         {placed(0, level), placed(0, "record_base_elevation"), placed(0, "other"), placed(std::nullopt, std::nullopt)},
         {fmt::format("1 building storey name(s) came from partition Level records; 1 of the 4 element(s) {}, 1 through a "
                      "measured elevation match (#213), 1 through another rule, and 1 reached no storey and are contained "
                      "in the building.",
                      kPhrase)}},
        {"level-like strings",
         {"Level 1", "Level 2"},
         {placed(0, std::nullopt)},
         {"2 building storey name(s) came from partition Level-like strings (RE-15/#86 via PR #117); ElementId\u2194Level "
          "binding is still pending."}},
        {"elevations only",
         {"Elevation 0", "Elevation 10"},
         {placed(0, "record_top_elevation")},
         {"2 building storey(s) lack a confident partition Level name and keep elevation fallback labels.",
          "2 building storey elevation(s) were measured from partition element-record bounding boxes and 1 building "
          "element(s) bound to them by an exact record-face elevation match (base face, or top face for slabs and shading "
          "devices) (#213, #212); the 0 recovered Level name string(s) could not be paired with those elevations and are "
          "not asserted as storey names."}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        IfcModel model;
        // All storeys get elevation 0.0, so the notes can tell them apart by their names alone.
        for (const auto& name : c.storeys) model.storeys.push_back({name, 0.0});
        model.entities = c.elements;
        auto file = file_of(2014);
        const auto d = build_export_diagnostics_and_decisions(file, model, ExportMode::RevitDocument, rvt::WalkScanLimits{}).first;
        std::vector<std::string> storey_notes;
        // A file read as 2014 brings other notes too. This phrase picks out the ones under test
        // and keeps their order.
        for (const auto& n : d.notes)
            if (n.find("building storey") != std::string::npos) storey_notes.push_back(n);
        EXPECT_EQ(storey_notes, c.notes);
    }
}

}  // namespace
