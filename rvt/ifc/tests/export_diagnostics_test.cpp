// The diagnostics that an export keeps of itself: left-out rows and their
// decisions, geometry gaps, coverage, element records without an ElementId,
// the notes in their order and what the three export modes change.

#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>

#include "rvt/ifc/export_pipeline.hpp"
#include "rvt/research/arc_wall_scan.hpp"
#include "rvt/research/partition_schema_mvp/curtain_members.hpp"
#include "rvt/research/partition_schema_mvp/fields.hpp"
#include "rvt/research/partition_schema_mvp/type_filters.hpp"
#include "rvt/research/tests/frame64_fixture.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

using namespace rvt::ifc;
using entities::Element;
using entities::IfcEntity;
using entities::PropertyValue;

// The files built here have no Formats/Latest, so this note turns up in their diagnostics. It
// comes first unless records without an ElementId put their own note ahead of it, and the indices
// into the notes below rely on that.
constexpr std::string_view kFormatsNote = "Unable to read Formats/Latest: Stream not found: Formats/Latest";

// The element table declares ElementId 40 and nothing else, so a record under another id, such as
// 77, counts as undeclared. Without partitions, the file holds two streams.
rvt::RevitFile file_of(int year, std::map<std::string, partition_fixture::Bytes> partitions = {}) {
    partition_fixture::FileSpec spec;
    spec.year = year;
    spec.declared = {40};
    spec.partitions = std::move(partitions);
    return partition_fixture::open_file(spec);
}

// The offset is 16 times the id, so a decision can be traced to its record: id 3 gives 48. A
// missing class becomes an empty string, while a missing detail stays empty and can be replaced by
// the shared one.
LeftOutElement left(std::optional<std::string> cls, std::optional<std::string> detail, std::uint32_t id) {
    return {cls.value_or(""), "Partitions/3", 16 * id, std::move(detail), id};
}

// Three records go in with each way of breaking them down. The row's tally changes with the mode,
// but the row count of 3 and the three decisions do not.
TEST(Diagnostics, LeftOutRecordsBecomeOneRowAndOneDecisionEach) {
    struct Case {
        Breakdown mode;
        // By class the tally is two doors and a wall. By detail, the two records without one of
        // their own count under "shared" and the wall under "own".
        Tally breakdown;
    } cases[] = {
        {Breakdown::ByClass, {{"Door", 2}, {"Wall", 1}}},
        {Breakdown::ByDetail, {{"own", 1}, {"shared", 2}}},
        {Breakdown::None, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        std::vector<SkippedExportItem> skipped;
        std::vector<ExportDecision> decisions;
        record_left_out(skipped, decisions, "reason", "shared",
                        {left("Door", std::nullopt, 1), left("Wall", "own", 2), left("Door", std::nullopt, 3)}, c.mode);
        ASSERT_EQ(skipped.size(), 1u);
        EXPECT_EQ(skipped[0].count, 3u);
        EXPECT_EQ(skipped[0].detail, "shared");
        EXPECT_EQ(skipped[0].breakdown, c.breakdown);
        ASSERT_EQ(decisions.size(), 3u);
        // A record's own detail goes before the shared one, which fills in only where a record has
        // none, as for the third.
        EXPECT_EQ(decisions[1].detail, "own");
        EXPECT_EQ(decisions[2].detail, "shared");
        EXPECT_EQ(decisions[2].record_offset, 48u);
        EXPECT_EQ(decisions[2].stream, "Partitions/3");
        EXPECT_EQ(decisions[2].element_id, 3u);
        EXPECT_EQ(decisions[2].key, "reason");
    }
    std::vector<SkippedExportItem> skipped;
    std::vector<ExportDecision> decisions;
    // An empty list must leave both outputs untouched, so that no row with a count of 0 appears in
    // the diagnostics.
    record_left_out(skipped, decisions, "reason", "shared", {}, Breakdown::ByClass);
    EXPECT_TRUE(skipped.empty() && decisions.empty());
    // With neither a shared detail nor one of its own, the decision's detail stays empty rather
    // than becoming an empty text.
    EXPECT_FALSE(left_out_decisions("r", std::nullopt, {left("Door", std::nullopt, 1)})[0].detail);
}

TEST(Diagnostics, TagsAsElementIds) {
    // One leading plus is accepted, but the rest must be digits to the end and fit 32 bits.
    // 4294967295 is the largest value that passes, and 4294967296 must be refused instead of
    // wrapping round to 0.
    const std::pair<std::string_view, std::optional<std::uint32_t>> cases[] = {
        {"+17", 17u}, {"4294967295", 4294967295u}, {"-17", std::nullopt}, {"17a", std::nullopt},
        {"", std::nullopt}, {"+", std::nullopt}, {"4294967296", std::nullopt},
    };
    for (const auto& [tag, id] : cases) EXPECT_EQ(tag_element_id(tag), id) << tag;
}

// Each fraction needs its own denominator: the declared ids for decoded elements, the recovered
// elements for exported ones, and the exported elements for those with geometry. Where a
// denominator cannot be used, the fraction stays null and the note says why.
TEST(Diagnostics, SourceCoverage) {
    // The table was read but declares 0 ids, and the other counts are 0 as well, so nothing can be
    // divided and the status is 0.
    const auto none = SourceCoverageDiagnostics::measure(0, 0, 0, true, 0);
    EXPECT_EQ(none.status, 0u);
    EXPECT_EQ(none.note, "Export source-coverage fractions are unset: no trustworthy denominator was available; fields stay null.");

    // With 5 declared ids the decoded fraction is a real 0 / 5 = 0. The other two would divide by
    // 0 and stay null.
    const auto zero = SourceCoverageDiagnostics::measure(0, 0, 0, true, 5);
    EXPECT_EQ(zero.status, 2u);
    EXPECT_EQ(zero.decoded_element_fraction, 0.0f);
    EXPECT_TRUE(zero.note.ends_with("claim. exported_element_fraction left null: production_walker_elements is 0. "
                                    "geometry_element_fraction left null: exported building_elements is 0."));

    // Seven recovered elements against five declared ids would give 1.4, so the decoded fraction
    // is left null and the note names both numbers. The others still hold: 3 / 7 exported and 0 /
    // 3 with geometry.
    const auto more = SourceCoverageDiagnostics::measure(7, 3, 0, true, 5);
    EXPECT_FALSE(more.decoded_element_fraction);
    EXPECT_NE(more.note.find("recovered 7 elements but Global/ElemTable declares only 5 ElementIds"), std::string::npos);
    EXPECT_EQ(more.exported_element_fraction, 3.0f / 7.0f);
    EXPECT_EQ(more.geometry_element_fraction, 0.0f);
    // The false flag marks the declared ids as not available, which the note must report in its
    // own words.
    EXPECT_NE(SourceCoverageDiagnostics::measure(1, 1, 1, false, 0).note.find("declared ElementIds unavailable"), std::string::npos);
}

// Location and body can be switched off separately, so that a test can aim at a given geometry
// gap. An empty storey means that the element hangs on no storey.
Element element(std::string cls, std::string name, std::optional<std::size_t> storey, bool located, bool body) {
    Element e;
    e.class_name = std::move(cls);
    e.name = std::move(name);
    e.storey = storey;
    if (located) e.location = entities::Point3{0, 0, 0};
    if (body) e.profile = entities::Extrusion::rectangle(1, 1, 1);
    return e;
}

// A file that reads as Revit 2014 and a model of one storey-less element
// without body or location: every note of such a run, in its order.
TEST(Diagnostics, NotesOfASynthesisedRunInTheirOrder) {
    auto file = file_of(2014);
    IfcModel model;
    // This one element lacks storey, location and body at once, which is what brings several gap
    // rows and notes out of a single entity.
    auto bare = element("IFCFURNISHINGELEMENT", "Chair-9", std::nullopt, false, false);
    bare.tag = "9";
    model.entities.push_back(IfcEntity{std::move(bare)});
    auto [d, decisions] = build_export_diagnostics_and_decisions(file, model, ExportMode::RevitDocument, rvt::WalkScanLimits{});
    // Must stop the test on failure, because the expected list below reads d.notes[1].
    ASSERT_GE(d.notes.size(), 3u);
    // The whole list is compared, so a new, missing or moved note fails the test. The second entry
    // is copied from the result and therefore matches itself; its text is checked separately by
    // its start and a middle part.
    const std::vector<std::string> expected = {
        std::string(kFormatsNote),
        d.notes[1],  // the release note, checked below
        "Revit 2014 is read experimentally (element-records-revit-2011-2014 in docs/support-matrix.json): too few files of "
        "this release are measured against Revit's own export to rely on its elements, which may be missing, extra or of "
        "another class.",
        "No exported building elements include decoded geometry; see skipped diagnostics for missing "
        "curve/profile/dimension data.",
        "Unsupported or incomplete geometry was reported: unsupported_geometry_curve=1, "
        "unsupported_geometry_missing_level=1, unsupported_geometry_missing_dimensions=1.",
        "No Revit display units were recovered; the IFC declares the SI units its values are written in.",
        "No Revit levels were recovered: the IFC has no storey, and its elements are contained in the building (RE-124).",
    };
    EXPECT_EQ(d.notes, expected);
    EXPECT_TRUE(d.notes[1].starts_with("Revit 2014: elements come from their records"));
    EXPECT_NE(d.notes[1].find("and walls keep their record box. Neither the export phase nor design options are applied for "
                              "2014 (the phase is from 2015, design options from 2016): elements outside the last phase or "
                              "in a non-primary design option are written. Wall joins and profiles, parameters and \"Export "
                              "to IFC As\" overrides are not read for 2014, and components"),
              std::string::npos);
    // The count kept with the confidence must be taken after the last note was added, or it falls
    // behind the list.
    EXPECT_EQ(d.confidence.note_count, d.notes.size());

    std::vector<std::string> reasons;
    for (const auto& row : d.skipped) reasons.push_back(row.reason);
    EXPECT_EQ(reasons, (std::vector<std::string>{"unsupported_geometry_curve", "unsupported_geometry_missing_level",
                                                 "unsupported_geometry_missing_dimensions"}));
    // Examples show the element by its name, whereas its decisions carry the id read from its tag.
    EXPECT_EQ(d.skipped[0].examples, std::vector<std::string>{"Chair-9"});
    // One element with three gaps gives three decisions, one for each row.
    ASSERT_EQ(decisions.size(), 3u);
    EXPECT_EQ(decisions[1].kind, 5u);
    // The tag "9" was turned into the ElementId.
    EXPECT_EQ(decisions[1].element_id, 9u);
    EXPECT_EQ(d.capability_gaps,
              (std::vector<std::string>{"project_units_from_revit_bytes", "revit_levels_to_ifc_storeys",
                                        "real_file_element_geometry", "revit_material_display_names",
                                        "floor_plan_loop_slab_export", "typed_door_window_discrimination_and_host_binding",
                                        "schema_field_wall_instances", "revit_element_parameters_to_ifc_property_sets"}));
    // The same status as measure() gives for a known number of declared ids: the table's one entry
    // is enough as a denominator.
    EXPECT_EQ(d.coverage.status, 2u);
    EXPECT_TRUE(d.input.basic_file_info_read && !d.input.part_atom_read);
    EXPECT_EQ(d.input.basic_file_info_release, 2014u);
    EXPECT_EQ(d.input.stream_count, 2u);  // BasicFileInfo and the element table
    EXPECT_FALSE(d.input.has_formats_latest || d.input.has_global_latest || d.input.file_name);
    ASSERT_TRUE(d.input.support_entry);
    EXPECT_EQ(d.input.support_entry->first, "experimental");
    EXPECT_FALSE(d.input.source_title);

    // Without a PartAtom the title is the one the model carries.
    IfcModel titled;
    titled.entities.push_back(IfcEntity{entities::ProjectInformation{std::nullopt, std::nullopt, "Lobby"}});
    const auto t = build_export_diagnostics_and_decisions(file, titled, ExportMode::RevitDocument, rvt::WalkScanLimits{}).first;
    EXPECT_EQ(t.input.source_title, "Lobby");
}

// Sixteen decisions come from fifteen elements, because an element can fall into more than one
// bucket.
TEST(Diagnostics, GeometryGapBuckets) {
    IfcModel model;
    model.storeys.push_back({"Level 1", 0.0});
    // Thirteen doors is one more than the twelve examples a row keeps, so the row must count 13
    // and list 12. They have body and location, which leaves the unresolved host as their gap.
    for (int k = 0; k < 13; ++k) model.entities.push_back(IfcEntity{element("IFCDOOR", fmt::format("D{}", k), 0, true, true)});
    auto annotation = element("IFCSLAB", "annotation", 0, true, false);
    // The name of the property set is what marks a slab without a body as a mere boundary
    // annotation.
    annotation.property_set = entities::PropertySet{"RvtFloorGeometry", {}};
    model.entities.push_back(IfcEntity{std::move(annotation)});
    model.entities.push_back(IfcEntity{element("IFCWALL", "boxless", 0, true, false)});
    auto file = file_of(2014);
    const auto [d, decisions] = build_export_diagnostics_and_decisions(file, model, ExportMode::RevitDocument, rvt::WalkScanLimits{});
    // Keyed by reason, so the comparison does not depend on the order of the rows.
    std::map<std::string, std::pair<std::uint64_t, std::size_t>> rows;  // count, examples
    for (const auto& row : d.skipped) rows[row.reason] = {row.count, row.examples.size()};
    EXPECT_EQ(rows, (std::map<std::string, std::pair<std::uint64_t, std::size_t>>{
                        {"floor_boundary_annotation_only", {1, 1}},
                        {"unsupported_geometry_missing_dimensions", {1, 1}},
                        {"unsupported_geometry_profile", {1, 1}},
                        {"unsupported_geometry_unresolved_host", {13, 12}},
                    }));
    // 13 + 1 + 1 + 1: the limit on examples does not limit the decisions.
    EXPECT_EQ(decisions.size(), 16u);
}

// A chain record of a 2024 partition whose id the element table does not
// declare, holding one placed frame whose own id word says it has no
// ElementId unless a case changes it; a frame in a declared record takes
// that record's id.
TEST(Diagnostics, ElementRecordsWithoutElementIdComeFirst) {
    using namespace frame64_fixture;
    // The defaults describe a frame that is reported, and a case changes what it tests. Both 0 and
    // 4294967295 in the id word mean that there is no ElementId. A foreign category, another kind,
    // a flat box or a missing chain record each keep the frame out of the row.
    struct Case {
        const char* what;
        Frame64 frame;
        bool in_chain = true;
        bool found = true;
        // 77 is not in the element table. The last case uses the declared 40 instead, and the
        // frame then belongs to that element although its own id word is 0.
        std::uint64_t chain_id = 77;
    } cases[] = {
        {"id word 0", {.id = 0}},
        {"id word at the 32-bit limit", {.id = 4294967295u}},
        {"an ordinary id", {.id = 40}, true, false},
        {"a category outside the built-in ones", {.id = 0, .category = -2000700}, true, false},
        {"not an element instance", {.id = 0, .kind = 0xFFFF8080}, true, false},
        {"a flat box", {.id = 0, .box = {0, 0, 0, 2, 4, 0}}, true, false},
        {"outside every chain record", {.id = 0}, false, false},
        {"inside a declared chain record", {.id = 0}, true, false, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes frame = frame64(c.frame);
        // Without a chain record around it, the bare frame is the whole partition stream.
        auto file = file_of(2024, {{"Partitions/5", c.in_chain ? concat({chain64(c.chain_id, frame)}) : concat({frame})}});
        auto [d, decisions] = build_export_diagnostics_and_decisions(file, IfcModel{}, ExportMode::RevitDocument,
                                                                     rvt::WalkScanLimits{});
        const auto row = std::ranges::find(d.skipped, std::string("element_record_without_element_id"), &SkippedExportItem::reason);
        // Ends the test on a mismatch, since the row is dereferenced below when it is expected.
        ASSERT_EQ(row != d.skipped.end(), c.found);
        EXPECT_EQ(d.confidence.records_without_element_id, c.found ? 1u : 0u);
        if (!c.found) {
            // With no such record, the note about them is gone and the Formats note moves up to
            // the first place.
            EXPECT_EQ(d.notes.front(), kFormatsNote);
            continue;
        }
        EXPECT_EQ(row->breakdown, (Tally{{"Wall", 1}}));
        ASSERT_EQ(decisions.size(), 1u);
        EXPECT_EQ(decisions[0].record_offset, 16u);
        EXPECT_EQ(decisions[0].stream, "Partitions/5");
        // The id stays empty: neither the undeclared 77 nor the frame's id word is passed on as an
        // ElementId.
        EXPECT_FALSE(decisions[0].element_id);
        ASSERT_GE(d.notes.size(), 3u);
        EXPECT_TRUE(d.notes[0].starts_with("1 element record(s) in this file belong to ElementIds its element table does not declare"));
        EXPECT_EQ(d.notes[1], kFormatsNote);
        // The model given is empty, so the note about an export that is scaffold only follows as
        // well.
        EXPECT_EQ(d.notes[2], kScaffoldOnlyNote);
    }
}

// The filters take elements out of a decoded list and leave on the file what they removed or could
// not check. The diagnostics read it from there, so the filters have to run before the build
// below.
TEST(Diagnostics, FileSideRemovalsBecomeRowsAndNotes) {
    namespace ty = rvt::research::partition_schema_mvp::types;
    using Ids = std::set<std::uint64_t>;
    auto file = file_of(2014);
    // Makes an element whose m_type_id refers to its type. The filters ask about the type, not
    // about the element.
    auto fixture = [](std::string cls, std::uint32_t id, std::uint32_t type) {
        rvt::DecodedElement e;
        e.class_name = std::move(cls);
        e.id = id;
        e.fields.emplace_back("m_type_id", rvt::research::partition_schema_mvp::element_ref(type));
        return e;
    };
    const std::vector<rvt::DecodedElement> fixtures{fixture("PlumbingFixture", 1, 10), fixture("PlumbingFixture", 2, 11)};
    // The filter changes the list it is given, so it works on a copy. The second call then starts
    // again from both fixtures.
    auto group = fixtures;
    // The callback names type 10 as drawing nothing, which removes fixture 1 and keeps fixture 2
    // with its type 11. This call accounts for the single row and decision.
    ty::without_invisible_plumbing_fixture_types(file, 2020, group, [](const Ids&) -> std::expected<Ids, rvt::error::Error> {
        return Ids{10};
    });
    group = fixtures;
    // Here the check itself fails. Nothing is removed then, and the note counts both types as
    // unchecked and quotes the error's text in brackets.
    ty::without_invisible_plumbing_fixture_types(file, 2020, group, [](const Ids&) -> std::expected<Ids, rvt::error::Error> {
        return std::unexpected(rvt::error::Error::invalid_input("record budget exhausted"));
    });
    std::vector<rvt::DecodedElement> panels{fixture("CurtainWallPanel", 8, 12)};
    // The panel filter treats a failure alike: the panel is kept and counted in a note, and no row
    // is made for it.
    rvt::research::partition_schema_mvp::curtain::without_host_panels(
        file, 2024, panels, [](const auto&) -> std::expected<std::set<std::uint64_t>, rvt::error::Error> {
            return std::unexpected(rvt::error::Error::invalid_input("no wall graphs"));
        });

    auto [d, decisions] = build_export_diagnostics_and_decisions(file, IfcModel{}, ExportMode::RevitDocument, rvt::WalkScanLimits{});
    const auto row = std::ranges::find(d.skipped, std::string("element_record_family_type_draws_nothing"), &SkippedExportItem::reason);
    ASSERT_NE(row, d.skipped.end());
    // One removal, not more: the failed second call and the kept panel must not add to the tally.
    EXPECT_EQ(row->breakdown, (Tally{{"PlumbingFixture", 1}}));
    ASSERT_EQ(decisions.size(), 1u);
    EXPECT_EQ(decisions[0].element_id, 1u);
    ASSERT_GE(d.notes.size(), 3u);
    EXPECT_EQ(d.notes[1],
              "2 plumbing fixture type(s) could not be checked for visible geometry (record budget exhausted); their instances "
              "are written, though Revit's export leaves out one whose type draws nothing visible (RE-363).");
    EXPECT_EQ(d.notes[2],
              "1 curtain panel(s) could not be checked for being the host panel of another curtain wall (no wall graphs); they "
              "are written, though Revit's export leaves a host panel out (#1975).");
}

// The arc-wall scan that the file keeps names the walker budget it stopped at.
TEST(Diagnostics, ArcWallScanBudgetNote) {
    // Stop code 3 belongs to the budget named in the note. 255 must not produce that note.
    for (const std::uint8_t stop : {std::uint8_t{3}, std::uint8_t{255}}) {
        auto file = file_of(2014);
        auto scan = std::make_shared<rvt::PartitionArcWallScan>();
        scan->stop = stop;
        // Keeping a finished scan under this key, with the release the file is read as, lets the
        // diagnostics find it without a partition to scan. It must be in place before they are
        // built, and the stop code is set earlier because the kept scan is const.
        file.memos().keep(rvt::kArcWallScan, std::make_shared<const rvt::KeptArcWallScan>(rvt::KeptArcWallScan{2014u, {}, scan}));
        const auto d = build_export_diagnostics_and_decisions(file, IfcModel{}, ExportMode::RevitDocument, rvt::WalkScanLimits{}).first;
        ASSERT_GE(d.notes.size(), 2u);
        // Compared as a truth value, so the round with 255 also checks that the second note is a
        // different one.
        EXPECT_EQ(d.notes[1] == "walker-max-record-decode-bytes: walker candidate decode stopped at max_per_record_decode_bytes",
                  stop == 3);
    }
}

// The same file and model go through all three modes, so a difference between the results comes
// from the mode alone.
TEST(Diagnostics, ModesDiffer) {
    auto file = file_of(2014);
    IfcModel model;
    model.storeys.push_back({"Level 1", 0.0});
    auto proxy = element("IFCBUILDINGELEMENTPROXY", "Wall-42", 0, true, true);
    // This property set marks the proxy as a scan candidate and not as a validated element.
    proxy.property_set = entities::PropertySet{"VossrelDiagnosticCandidate", {{"ElementId", PropertyValue::Integer(42)}}};
    model.entities.push_back(IfcEntity{std::move(proxy)});
    std::map<ExportMode, ExportDiagnostics> by_mode;
    for (const auto mode : {ExportMode::Placeholder, ExportMode::RevitDocument, ExportMode::Diagnostic})
        by_mode[mode] = build_export_diagnostics_and_decisions(file, model, mode, rvt::WalkScanLimits{}).first;
    // A mode's own note is added last, so it is looked for at the back of the list.
    EXPECT_EQ(by_mode[ExportMode::Placeholder].notes.back(), "Placeholder export mode omits decoded elements by design.");
    EXPECT_EQ(by_mode[ExportMode::Placeholder].confidence.label, "scaffold");
    EXPECT_EQ(by_mode[ExportMode::Diagnostic].notes.back(),
              "Diagnostic proxy elements are low-confidence scan candidates, not validated model elements.");
    // The diagnostic mode adds exactly one note to those of the document mode.
    EXPECT_EQ(by_mode[ExportMode::RevitDocument].notes.size() + 1, by_mode[ExportMode::Diagnostic].notes.size());
    EXPECT_EQ(by_mode[ExportMode::Diagnostic].mode, ExportMode::Diagnostic);
}

// Over the corpus: only the document export reports the schema scan's
// candidates as left out, and a diagnostic export keeps the penalty of the
// proxies it still holds when the run has measured the model for the last
// time.
TEST(Diagnostics, CorpusModes) {
    const std::filesystem::path file_path = std::filesystem::path(SKELVANE_CORPUS_DIR) / "rvt" / "wall-level1-to-level2-2014.rvt";
    // The corpus may not be at hand, so the test is skipped rather than failed.
    if (!std::filesystem::exists(file_path)) GTEST_SKIP() << "no corpus";
    for (const auto exporter : {ExporterChoice::RevitDocument, ExporterChoice::Diagnostic}) {
        // The file is opened anew for each exporter, so that results kept on it by one run cannot
        // reach the other.
        auto file = rvt::RevitFile::open_with_limits(file_path, rvt::OpenLimits{});
        ASSERT_TRUE(file);
        ExportOptions o;
        o.exporter = exporter;
        auto run = run_export_with_limits(*file, o, ExportLimits{});
        ASSERT_TRUE(run) << run.error().text();
        const auto& d = run->diagnostics;
        // The candidates are collected again with the export's default walk limits, so that the
        // expectation does not rest on the diagnostics being checked.
        const auto candidates = collect_diagnostic_walker_proxy_candidates(*file, ExportLimits{}.walk_limits()).candidates.size();
        const bool reported = std::ranges::any_of(
            d.skipped, [](const auto& row) { return row.reason == "low_confidence_schema_scan_candidate"; });
        const bool suppressed =
            std::ranges::any_of(d.notes, [](const auto& n) { return n.starts_with("Suppressed ") && n.ends_with(" from default export."); });
        // If the file yields no candidates, the document export has nothing to report either, and
        // both sides are false.
        EXPECT_EQ(reported, exporter == ExporterChoice::RevitDocument && candidates != 0);
        EXPECT_EQ(suppressed, reported);
        // Compared with the proxies in the final model, not with the candidates found. A value
        // measured before the run last changed the model could disagree here.
        EXPECT_EQ(d.confidence.diagnostic_partial, diagnostic_proxy_count(run->model) != 0);
        EXPECT_EQ(d.confidence.note_count, d.notes.size());
    }
}

}  // namespace

namespace {

// Leaves out what a test does not set. An empty id or stream matters for the order of the log and
// for the lookup in the provenance table.
ExportDecision decision(std::string key, std::optional<std::uint32_t> id = std::nullopt, std::optional<std::string> stream = std::nullopt,
                        std::optional<std::string> cls = std::nullopt, std::uint8_t kind = 0) {
    ExportDecision d;
    d.key = std::move(key);
    d.element_id = id;
    d.stream = std::move(stream);
    d.class_name = std::move(cls);
    d.kind = kind;
    return d;
}

// A key keeps at most 5000 decisions, except for frame-stopped records, which are limited to 1000
// for each class. A frequent class then cannot push out a rare one: A fills its share with 2500
// entries, and the 10 of B, which come later, are still kept.
TEST(DecisionLog, CapsPerKeyAndPerFrameStoppedClass) {
    EXPECT_EQ(ExportDecisionLog::build({}, nullptr).groups.size(), 0u);
    std::vector<ExportDecision> many(5001, decision("body_is_record_box"));
    for (int k = 0; k < 2500; ++k) many.push_back(decision("element_record_frame_stopped", std::nullopt, std::nullopt, "A"));
    for (int k = 0; k < 10; ++k) many.push_back(decision("element_record_frame_stopped", std::nullopt, std::nullopt, "B"));
    const auto log = ExportDecisionLog::build(std::move(many), nullptr);
    // The numbers in a group are those seen, kept and dropped, then the kind. Here 5001 were seen,
    // 5000 kept and 1 dropped.
    EXPECT_EQ(log.groups.at("body_is_record_box"), (DecisionGroup{5001, 5000, 1, 0}));
    // 1000 of A and 10 of B are kept, which makes 1010 of 2510 and leaves 1500 dropped.
    EXPECT_EQ(log.groups.at("element_record_frame_stopped"), (DecisionGroup{2510, 1010, 1500, 0}));
    // 1 + 1500 over both keys, while 5000 + 1010 = 6010 decisions remain in the log.
    EXPECT_EQ(log.dropped, 1501u);
    EXPECT_EQ(log.decisions.size(), 6010u);
}

// Decisions are ordered by key, then id, then stream, and equal ones keep the order they came in.
// An entry that has an id but no stream gets its place from the table.
TEST(DecisionLog, OrderAndPlacesFromTheProvenanceTable) {
    element_provenance::Table t;
    t.entries[12] = {};
    t.entries[12].stream = "Partitions/4";
    t.entries[12].offset = 96;
    // Entry 13 has the same stream and offset as 12 and differs in its kind alone, so the missing
    // place of decision 13 is due to the kind.
    t.entries[13] = t.entries[12];
    t.entries[13].kind = element_provenance::kSecondPrologue;  // no anchor: not located
    const auto log = ExportDecisionLog::build(
        {decision("k", 1, "Partitions/10"), decision("k", 1, "Partitions/9"), decision("k", 1, "Global/Latest", {}, 7),
         decision("k", 1, "Global/Latest", {}, 3), decision("k", 12), decision("k", 13), decision("k", 12, "Partitions/2"),
         decision("j")},
        &t);
    std::vector<std::pair<std::optional<std::string>, std::uint8_t>> order;
    for (const auto& d : log.decisions) order.emplace_back(d.stream, d.kind);
    using P = std::pair<std::optional<std::string>, std::uint8_t>;
    // "j" comes before "k", and Partitions/9 before Partitions/10, so the number is compared and
    // not the text. The two Global/Latest entries stay as given, 7 before 3. Partitions/4 stands
    // ahead of Partitions/2 because that decision had no stream when it was sorted and got it from
    // the table afterwards.
    EXPECT_EQ(order, (std::vector<P>{{std::nullopt, 0}, {"Global/Latest", 7}, {"Global/Latest", 3}, {"Partitions/9", 0},
                                     {"Partitions/10", 0}, {"Partitions/4", 0}, {"Partitions/2", 0}, {std::nullopt, 0}}));
    EXPECT_EQ(log.decisions[5].record_offset, 96u);
    // The table knows an offset for id 12, but in Partitions/4. It must not be paired with the
    // Partitions/2 this decision names.
    EXPECT_FALSE(log.decisions[6].record_offset);  // its own stream stays
    EXPECT_EQ(log.decisions[7].element_id, 13u);
    EXPECT_EQ(log.groups.at("k").kind, 7u);  // of the first in the log's order
}

// Four entities are read for choices recorded in their property sets. Only the first wall and the
// space give decisions; the resolved wall and the opening must add none.
TEST(DecisionLog, ModelDecisions) {
    IfcModel model;
    auto refused = element("IFCWALL", "w", 0, true, true);
    // The plus is accepted, so this wall's decisions carry ElementId 12.
    refused.tag = "+12";
    refused.property_set = entities::PropertySet{
        "RvtElementRecordGeometry",
        {{"SavedMeshRefusal", PropertyValue::Text("a")}, {"BodySource", PropertyValue::Text("partition_element_record_bbox")},
         {"SavedMeshRefusal", PropertyValue::Text("b")}, {"BaseCoverRefusal", PropertyValue::Text("c")}}};
    model.entities.push_back(IfcEntity{refused});
    auto resolved = refused;
    resolved.tag = "12a";
    // The body source differs and the profile is marked as resolved, so this wall is not reported
    // as a mere record box.
    resolved.property_set->properties = {{"BodySource", PropertyValue::Text("partition_beam_box_along_axis")},
                                         {"ProfileResolved", PropertyValue::Boolean(true)}};
    model.entities.push_back(IfcEntity{resolved});
    auto space = element("IFCSPACE", "s", 0, true, true);
    // A space reports its outline under a key of its own, without a detail, and without an id
    // because it has no tag.
    space.property_set = entities::PropertySet{"RvtSpace", {{"SpaceOutlineSource", PropertyValue::Text("record_box")}}};
    model.entities.push_back(IfcEntity{space});
    // A copy of the first wall with its refusals, changed only in class, so the class alone keeps
    // it out of the result.
    auto opening = refused;
    opening.class_name = "IFCOPENINGELEMENT";
    model.entities.push_back(IfcEntity{opening});
    std::vector<std::tuple<std::string, std::optional<std::string>, std::optional<std::uint32_t>, std::uint8_t>> made;
    for (const auto& d : model_decisions(model)) made.emplace_back(d.key, d.detail, d.element_id, d.kind);
    using T = decltype(made)::value_type;
    EXPECT_EQ(made, (std::vector<T>{{"wall_base_cut_refused", "c", 12u, 2},
                                    {"saved_mesh_not_used", "a", 12u, 2},
                                    {"saved_mesh_not_used", "b", 12u, 2},
                                    {"body_is_record_box", "partition_element_record_bbox", 12u, 2},
                                    {"space_outline_is_record_box", std::nullopt, std::nullopt, 4}}));
}

}  // namespace
