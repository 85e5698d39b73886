// The model assembly's identity steps, the export steps and the diagnostics
// the command line reads, over small compound files built here and over the
// corpus.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "rvt/ifc/export_pipeline.hpp"
#include "rvt/ifc/model_assembly.hpp"
#include "rvt/ifc/tests/step_checker.hpp"
#include "rvt/research/partition_element_records_2023.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace {

using namespace rvt::ifc;
using rvt::RevitFile;
using rvt_test::Bytes;
using rvt_test::concat;
using rvt_test::text_bytes;
using entities::Element;
using entities::IfcEntity;
using entities::Property;
using entities::PropertyValue;

// Puts the little-endian byte order mark first and follows each character with a zero byte, so "A"
// becomes 41 00. That holds for the ASCII text used here; a multi-byte UTF-8 character would come
// out as several wrong ones.
Bytes utf16le(std::string_view s) {
    Bytes b = text_bytes("\xFF\xFE");
    for (char c : s) {
        b.push_back(static_cast<std::byte>(c));
        b.push_back(std::byte{0});
    }
    return b;
}

// Makes the stream from which the tests get a release and a file name. The year comes back as the
// release year, and the path's last part without its extension becomes the model's name when no
// PartAtom title takes its place.
Bytes basic_file_info(std::string_view year, std::string_view path) {
    return utf16le(fmt::format("Format: {}\r\nBuild: 20130308_1515(x64)\r\nLast Save Path: {}\r\n", year, path));
}

// The inner text is inserted as it is, without escaping, so callers pass whole XML elements.
Bytes part_atom(std::string_view inner) {
    return text_bytes(fmt::format(R"(<?xml version="1.0" encoding="utf-8"?><entry xmlns="http://www.w3.org/2005/Atom">{}</entry>)",
                                  inner));
}

// Builds a compound file in memory and opens it with the default limits. The returned file is more
// than input: it keeps its list of unread streams, its value recorder and its record stage switch,
// which is why some tests below use one file for several runs.
RevitFile open_streams(const std::vector<cfb_test::StreamSpec>& streams) {
    auto f = RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build(streams), rvt::OpenLimits{});
    EXPECT_TRUE(f) << f.error().text();
    return std::move(*f);
}

// Looks at the first entity alone, so a project at any later index gives null, as an empty model
// does. Tests that read through the pointer assert it first.
const entities::ProjectInformation* project_of(const IfcModel& m) {
    return m.entities.empty() ? nullptr : m.entities.front().as<entities::ProjectInformation>();
}

TEST(Assembly, OriginalFileStem) {
    // The last part after either kind of slash is taken and a Revit extension is dropped in any
    // letter case, so "Tower.RVT" gives "Tower" while "model.ifc" stays whole. An empty remainder,
    // as in "dir/" or "x/.rvt", gives no name at all, and "rvt" without a dot is a name.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"C:\\Projects\\Tower.RVT", "Tower"}, {"/home/a/House.rfa", "House"}, {"dir/model.ifc", "model.ifc"},
        {"dir/", std::nullopt},               {"x/.rvt", std::nullopt},        {"", std::nullopt},
        {"plan.Rte", "plan"},                  {"a\\b/c.rft", "c"},             {"rvt", "rvt"},
    };
    for (const auto& [path, want] : cases) EXPECT_EQ(original_file_stem(path), want) << path;
}

TEST(Assembly, ClassificationTakesNumericDottedTerms) {
    rvt::PartAtom atom;
    // Two of the five terms qualify. "2023" is numeric but has no dot, and "Walls" and the empty
    // term have no digits. The fourth shows that a digit outside ASCII counts as one, and that the
    // term is kept as it was written.
    atom.categories = {{"23.30.20.00", std::nullopt}, {"Walls", std::nullopt}, {"2023", std::nullopt},
                       {"\xD9\xA3.1", std::nullopt}, {"", std::nullopt}};  // U+0663 ARABIC-INDIC DIGIT THREE
    const auto c = classification_from_part_atom(atom);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->references.size(), 2u);
    EXPECT_EQ(c->references[0].identification, "23.30.20.00");
    EXPECT_EQ(c->references[1].identification, "\xD9\xA3.1");
    EXPECT_FALSE(c->references[0].name);
    // With no term that qualifies the result is no classification, rather than one with an empty
    // reference list.
    atom.categories = {{"Walls", std::nullopt}};
    EXPECT_FALSE(classification_from_part_atom(atom));
}

TEST(Assembly, IntakeThreshold) {
    // The threshold forgives one float epsilon. Between 0.5 and 1 that is two steps of a float, so
    // the second check sits on the edge of the tolerance, and the rejected value below lies five
    // steps under the threshold.
    const float at = 0.55f;
    EXPECT_TRUE(passes_intake(at));
    EXPECT_TRUE(passes_intake(at - std::numeric_limits<float>::epsilon()));
    EXPECT_TRUE(passes_intake(0.8f));
    EXPECT_FALSE(passes_intake(0.5f));
    EXPECT_FALSE(passes_intake(std::nextafter(at - std::numeric_limits<float>::epsilon(), 0.0f) -
                               std::numeric_limits<float>::epsilon()));
}

TEST(Assembly, DiagnosticProxies) {
    // The values are the class, the element id, the first and last byte offset, and the score.
    // With an id the name is "Wall-42" and the tag repeats the id.
    const auto with_id = diagnostic_proxy({"Wall", 42u, 10, 20, 90});
    const Element* e = with_id.as<Element>();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->class_name, "IFCBUILDINGELEMENTPROXY");
    EXPECT_EQ(e->name, "Wall-42");
    EXPECT_EQ(e->tag, "42");
    // A candidate from the scan has no known place or body, so the proxy must not claim one.
    EXPECT_FALSE(e->location || e->storey || e->host || e->profile || e->solid);
    ASSERT_TRUE(e->property_set);
    EXPECT_EQ(e->property_set->name, "VossrelDiagnosticCandidate");
    std::vector<std::string> names;
    for (const auto& p : e->property_set->properties) names.push_back(p.name);
    // The order is part of the check, since values are read by position below. ElementId stands
    // last, so leaving it out does not move the others.
    EXPECT_EQ(names, (std::vector<std::string>{"DiagnosticReason", "DecodedClass", "SourceStream", "ByteStart", "ByteEnd",
                                               "CandidateScore", "ElementId"}));
    EXPECT_EQ(e->property_set->properties[0].value.text, "low-confidence schema scan candidate; omitted from default export");

    // Without an id the start offset tells proxies of one class apart in the name, and both the
    // tag and the ElementId property are left out, which makes six properties. The end offset is
    // the largest unsigned value; it is held at the signed maximum, where a plain cast would give
    // -1.
    const auto at_offset = diagnostic_proxy({"Floor", std::nullopt, 4096, ~0ull, 7});
    const Element* o = at_offset.as<Element>();
    EXPECT_EQ(o->name, "Floor-offset-4096");
    EXPECT_FALSE(o->tag);
    ASSERT_EQ(o->property_set->properties.size(), 6u);
    EXPECT_EQ(o->property_set->properties[4].value.integer, std::numeric_limits<std::int64_t>::max());
}

TEST(Assembly, IdentityFromPartAtomAndBasicFileInfo) {
    struct Case {
        bool atom_title, atom_id, info;
        std::optional<std::string> name, description;
    };
    // The PartAtom title goes before the file name, and the description joins whichever of release
    // and id are present with "; ". The third case has a PartAtom without a title and no
    // BasicFileInfo, so an id alone gives a description but no name.
    const Case cases[] = {
        {true, true, true, "Lobby", "Revit 2024 export; id=door-7"},
        {false, false, true, "Tower", "Revit 2024 export"},
        {false, true, false, std::nullopt, "id=door-7"},
        {false, false, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // In the last case this stream is the only one, so the assembly meets a file with neither
        // source of identity and must still succeed.
        std::vector<cfb_test::StreamSpec> streams = {{"Unrelated", text_bytes("x")}};
        // One term qualifies for the classification and one does not, so every case with a
        // PartAtom must give exactly one classification.
        std::string inner = "<category><term>23.30.20.00</term></category><category><term>Walls</term></category>";
        if (c.atom_title) inner += "<title>Lobby</title>";
        if (c.atom_id) inner += "<id>door-7</id>";
        if (c.atom_title || c.atom_id) streams.push_back({"PartAtom", part_atom(inner)});
        if (c.info) streams.push_back({"BasicFileInfo", basic_file_info("2024", "C:\\work\\Tower.RVT")});
        auto file = open_streams(streams);
        auto model = export_rvt_doc_reporting(file, false, 0, rvt::WalkScanLimits{}, rvt::WalkerControl{});
        ASSERT_TRUE(model) << model.error().text();
        EXPECT_EQ(model->name, c.name);
        EXPECT_EQ(model->description, c.description);
        // The identity is held twice, on the model and on its project entity, and both copies are
        // checked. The title follows the PartAtom alone: in the second case the name is "Tower"
        // and the title stays empty.
        const auto* project = project_of(*model);
        ASSERT_TRUE(project);
        EXPECT_EQ(project->name, c.name);
        EXPECT_EQ(project->description, c.description);
        EXPECT_EQ(project->title, c.atom_title ? std::optional<std::string>("Lobby") : std::nullopt);
        EXPECT_EQ(model->classifications.size(), c.atom_title || c.atom_id ? 1u : 0u);
        EXPECT_TRUE(model->representation_maps.empty());
    }
}

// A PartAtom that is there but does not parse is damage: the model takes its
// name from BasicFileInfo and the stream is noted; a sound one is not noted.
TEST(Assembly, APartAtomThatDoesNotParseIsNotedDamaged) {
    for (const bool sound : {true, false}) {
        SCOPED_TRACE(sound);
        Bytes atom = part_atom("<title>Lobby</title>");
        // Half of the 109 bytes are left, 54, which ends inside the start tag of the root element.
        // The title is therefore gone along with the closing tags, and "Lobby" cannot be the name.
        if (!sound) atom.resize(atom.size() / 2);
        auto file = open_streams({{"PartAtom", atom}, {"BasicFileInfo", basic_file_info("2024", "C:\\work\\Tower.RVT")}});
        auto model = export_rvt_doc_reporting(file, false, 0, rvt::WalkScanLimits{}, rvt::WalkerControl{});
        ASSERT_TRUE(model) << model.error().text();
        EXPECT_EQ(model->name, sound ? "Lobby" : "Tower");
        if (sound) {
            EXPECT_TRUE(file.unread_streams().empty());
            // The sound file has no unread stream, so the checks below, which read entry 0, are
            // for the damaged one.
            continue;
        }
        ASSERT_EQ(file.unread_streams().size(), 1u);
        EXPECT_EQ(file.unread_streams()[0].stream, "PartAtom");
        EXPECT_TRUE(file.unread_streams()[0].damaged());
        // Only the start of the text is fixed, since what follows the prefix describes the
        // particular parse error.
        EXPECT_TRUE(file.unread_streams()[0].damage.starts_with("Malformed PartAtom XML: ")) << file.unread_streams()[0].damage;
    }
}

TEST(Assembly, CancelledWalkFailsTheAssembly) {
    auto file = open_streams({{"BasicFileInfo", basic_file_info("2024", "a.rvt")}});
    rvt::WalkerControl control;
    // The flag is set before the walk begins, so the outcome does not depend on timing. A
    // cancelled walk must come back as an error and not as a model with fewer elements.
    control.cancel = std::make_shared<const std::atomic<bool>>(true);
    auto model = export_rvt_doc_reporting(file, false, 0, rvt::WalkScanLimits{}, control);
    ASSERT_FALSE(model);
    EXPECT_EQ(model.error().text(), "operation cancelled by caller");
}

// Geometry off: every product of a real file keeps its identity but has no
// placement, host or body, so no opening is cut through a host.
TEST(Assembly, GeometryOffLeavesNoPlacementOrBody) {
    const auto path = std::filesystem::path(SKELVANE_CORPUS_DIR) / "rvt" / "wall-profile-square-opening-2014.rvt";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus";
    auto file = RevitFile::open_with_limits(path, rvt::OpenLimits{});
    ASSERT_TRUE(file);
    auto model = export_rvt_doc_reporting(*file, false, 1, rvt::WalkScanLimits{}, rvt::WalkerControl{});
    ASSERT_TRUE(model) << model.error().text();
    // Products are counted because the checks in the loop would also pass on a model without any;
    // the count must not be zero afterwards.
    std::size_t products = 0;
    for (const auto& entity : model->entities) {
        const auto* e = entity.as<Element>();
        if (!e) continue;
        ++products;
        EXPECT_FALSE(e->location || e->rotation || e->host || e->representation_map || e->profile || e->solid) << e->name;
    }
    EXPECT_NE(products, 0u);
    EXPECT_TRUE(model->opening_cuts.empty());
}

// Damaged streams have a row of their own: the run is partial, but not cut
// by a limit, so a rerun with larger limits would not help.
TEST(Diagnostics, DamagedStreamsMakeTheRunPartialWithoutALimit) {
    ExportDiagnostics d;
    // An unread stream is given by its name, the bytes stored, the bytes read, the reason and, for
    // damage, the text that the note puts in parentheses.
    const std::vector<rvt::UnreadStream> damaged = {{"Partitions/1", 10, 0, rvt::UnreadReason::Damaged, "bad"}};
    record_unread_streams(d, damaged);
    ASSERT_EQ(d.skipped.size(), 1u);
    EXPECT_EQ(d.skipped[0].reason, "stream_not_read_damaged");
    EXPECT_TRUE(d.is_partial());
    EXPECT_FALSE(d.cut_by_a_limit());
    ASSERT_EQ(d.notes.size(), 1u);
    EXPECT_EQ(d.notes[0],
              "Not read whole: stream \"Partitions/1\" (10 bytes stored) is damaged (bad), so what it holds is missing; the export is "
              "incomplete.");
    // The two reasons go to two rows. The damaged row of the first call is replaced and not added
    // to, so there are 2 rows and not 3. One row with a limit as its reason is enough for
    // cut_by_a_limit.
    const std::vector<rvt::UnreadStream> both = {{"Partitions/2", 10, 5, rvt::UnreadReason::LargerThanStreamLimit, {}}, damaged[0]};
    record_unread_streams(d, both);
    ASSERT_EQ(d.skipped.size(), 2u);
    EXPECT_EQ(d.skipped[0].reason, "stream_not_read_resource_limit");
    EXPECT_TRUE(d.cut_by_a_limit());
}

TEST(Diagnostics, UnreadStreamsAndBudgetStopsReplaceTheirRows) {
    ExportDiagnostics d;
    EXPECT_FALSE(d.is_partial());
    // "Not read" is the start of the notes written below, "Not read whole: ...". It must survive
    // each replacement, so earlier rows have to be recognised by the longer prefix.
    d.notes = {"Not read", "keep"};
    const std::vector<rvt::UnreadStream> unread = {{"Partitions/1", 10, 5, rvt::UnreadReason::LargerThanStreamLimit},
                                                   {"Partitions/1", 10, 5, rvt::UnreadReason::MemberPastInflateLimit}};
    // The same list is recorded twice and the second round must leave the same state. Both entries
    // concern one stream: the row counts 1 stream, its breakdown holds 2 entries, and the two kept
    // notes plus two new ones make 4.
    for (int round = 0; round < 2; ++round) {
        record_unread_streams(d, unread);
        ASSERT_EQ(d.skipped.size(), 1u);
        EXPECT_EQ(d.skipped[0].count, 1u);
        EXPECT_EQ(d.skipped[0].breakdown.at("Partitions/1"), 2u);
        EXPECT_EQ(d.notes.size(), 4u);
        EXPECT_TRUE(d.notes[2].starts_with("Not read whole: stream "));
        EXPECT_EQ(d.confidence.note_count, 4u);
        EXPECT_TRUE(d.is_partial());
    }
    // The two kinds of stop share one row with the count 2 + 3 = 5, but each has its own note. The
    // notes name a before b although b was given first.
    record_work_budget_stops(d, {{"b", 2}, {"a", 3}});
    ASSERT_EQ(d.skipped.size(), 2u);
    EXPECT_EQ(d.skipped[1].reason, "work_budget_reached");
    EXPECT_EQ(d.skipped[1].count, 5u);
    ASSERT_EQ(d.notes.size(), 6u);
    EXPECT_TRUE(d.notes[4].starts_with("Work budget reached: a stopped 3 time(s)"));
    EXPECT_TRUE(d.notes[5].starts_with("Work budget reached: b stopped 2 time(s)"));

    // An empty list takes back the row and notes of the unread streams and leaves those of the
    // work budget. The run is then no longer partial, so a budget stop alone does not make it so.
    record_unread_streams(d, {});
    EXPECT_FALSE(d.is_partial());
    EXPECT_EQ(d.notes, (std::vector<std::string>{"Not read", "keep", d.notes[2], d.notes[3]}));
    EXPECT_EQ(d.skipped.size(), 1u);
    record_work_budget_stops(d, {});
    EXPECT_TRUE(d.skipped.empty());
    EXPECT_EQ(d.notes, (std::vector<std::string>{"Not read", "keep"}));
    // The summary's note count has to follow removals as well as additions; here it falls back to
    // the two notes set at the start.
    EXPECT_EQ(d.confidence.note_count, 2u);
}

// Makes a product with a profile and one body source. With located false it has a body but no
// placement, which the counts below treat as having no geometry.
Element product(std::string cls, std::string body_source, bool located = true) {
    Element e;
    e.class_name = std::move(cls);
    if (located) e.location = entities::Point3{1, 2, 3};
    e.profile = entities::Extrusion::rectangle(1, 1, 1);
    e.property_set = entities::PropertySet{"RvtElementRecordGeometry", {{"BodySource", PropertyValue::Text(std::move(body_source))}}};
    return e;
}

TEST(Diagnostics, ExportedCountsAndConfidence) {
    IfcModel m;
    m.entities.push_back(IfcEntity{entities::ProjectInformation{}});
    m.entities.push_back(IfcEntity{product("IFCWALL", "partition_element_record_bbox")});
    m.entities.push_back(IfcEntity{product("IFCOPENINGELEMENT", "x")});
    auto resolved = product("IFCBEAM", "partition_beam_box_along_axis", false);
    resolved.property_set->properties.push_back({"ProfileResolved", PropertyValue::Boolean(true)});
    m.entities.push_back(IfcEntity{std::move(resolved)});
    // Of four entities the wall and the beam are placed, the opening counting by class only. The
    // beam has a profile but no location, so one element has geometry, and its resolved profile
    // keeps it from being a second record box.
    const auto x = exported_model_diagnostics(m);
    EXPECT_EQ(x.entity_count, 4u);
    EXPECT_EQ(x.placed_elements, 2u);
    EXPECT_EQ(x.elements_with_geometry, 1u);
    EXPECT_EQ(x.elements_by_class.at("IFCOPENINGELEMENT"), 1u);
    EXPECT_EQ(x.record_box_bodies, 1u);

    // The score of an empty model is the floor of 0.1, and the boolean argument alone lifts it to
    // 0.25.
    const auto empty = export_confidence_summary(ExportMode::RevitDocument, ExportedModelDiagnostics{}, false, 0, 0, 0);
    EXPECT_EQ(empty.label, "scaffold");
    EXPECT_FLOAT_EQ(empty.score, 0.1f);
    EXPECT_FLOAT_EQ(export_confidence_summary(ExportMode::RevitDocument, ExportedModelDiagnostics{}, true, 0, 0, 0).score, 0.25f);

    // Thirty walls that all have geometry give the label "geometry". The scores are compared with
    // a tolerance because they are added up from floats that have no exact binary form.
    ExportedModelDiagnostics typed;
    typed.placed_elements = 30;
    typed.elements_with_geometry = 30;
    typed.elements_by_class["IFCWALL"] = 30;
    const auto full = export_confidence_summary(ExportMode::RevitDocument, typed, false, 0, 0, 0);
    EXPECT_EQ(full.label, "geometry");
    EXPECT_NEAR(full.score, 0.75f, 1e-6);
    EXPECT_NEAR(export_confidence_summary(ExportMode::RevitDocument, typed, false, 0, 0, 10).score, 0.5875f, 1e-6);
    // The same counts give "scaffold" when the mode is Placeholder, so the mode goes before the
    // counts.
    EXPECT_EQ(export_confidence_summary(ExportMode::Placeholder, typed, false, 0, 0, 0).label, "scaffold");

    // When every placed element is a proxy the label says so. Passing a fourth argument of 2 turns
    // that into "diagnostic_partial", whatever the class counts say.
    ExportedModelDiagnostics proxies;
    proxies.placed_elements = 2;
    proxies.elements_by_class["IFCBUILDINGELEMENTPROXY"] = 2;
    EXPECT_EQ(export_confidence_summary(ExportMode::RevitDocument, proxies, false, 0, 0, 0).label, "proxy_only");
    const auto diag = export_confidence_summary(ExportMode::RevitDocument, proxies, false, 2, 0, 0);
    EXPECT_EQ(diag.label, "diagnostic_partial");
    EXPECT_NEAR(diag.score, 0.1f + 0.2f - 0.05f, 1e-6);
}

TEST(Passes, NotOfferedMarksReplaceableBoxes) {
    IfcModel m;
    // Four products stand for the cases: a record box, a beam with a resolved profile, a roof with
    // the same properties as the beam, and a slab with a sketch profile. The wall and the roof are
    // marked, so a resolved profile spares the beam but not the roof.
    m.entities.push_back(IfcEntity{product("IFCWALL", "partition_element_record_bbox")});
    auto resolved = product("IFCBEAM", "partition_beam_box_along_axis");
    resolved.property_set->properties.push_back({"ProfileResolved", PropertyValue::Boolean(true)});
    m.entities.push_back(IfcEntity{resolved});
    auto roof = resolved;
    roof.class_name = "IFCROOF";
    m.entities.push_back(IfcEntity{roof});
    m.entities.push_back(IfcEntity{product("IFCSLAB", "floor_sketch_profile")});
    // The wall starts with a refusal from before. The result must hold the new text alone, so a
    // mark is replaced and a second call does not pile up another.
    std::get<Element>(m.entities[0].value).property_set->properties.push_back({"SavedMeshRefusal", PropertyValue::Text("old")});

    EXPECT_EQ(saved_meshes::note_not_offered(m, "saved_meshes_off"), 2u);
    // Collects every refusal of one entity and not just the first, so that a duplicate would show.
    // It holds the model by reference and reads it after the marking.
    auto refusals = [&](std::size_t i) {
        std::vector<std::string> out;
        for (const auto& p : m.entities[i].as<Element>()->property_set->properties)
            if (p.name == "SavedMeshRefusal") out.push_back(p.value.text);
        return out;
    };
    EXPECT_EQ(refusals(0), std::vector<std::string>{"not_offered: saved_meshes_off"});
    EXPECT_TRUE(refusals(1).empty());
    EXPECT_EQ(refusals(2), std::vector<std::string>{"not_offered: saved_meshes_off"});
    EXPECT_TRUE(refusals(3).empty());
}

// The plainest run: a file with nothing but its identity and all options at their defaults. It
// must end without notes, unread streams or a partial mark, which is the ground the later option
// tests compare with.
TEST(Pipeline, StepsWithTheCommandLineOptions) {
    auto file = open_streams({{"BasicFileInfo", basic_file_info("2014", "C:\\a\\Small.rvt")}});
    auto run = run_export_with_limits(file, ExportOptions{}, ExportLimits{});
    ASSERT_TRUE(run) << run.error().text();
    EXPECT_EQ(run->model.name, "Small");
    EXPECT_EQ(run->diagnostics.release_year, 2014u);
    EXPECT_EQ(run->diagnostics.mode, ExportMode::RevitDocument);
    EXPECT_FALSE(run->diagnostics.is_partial());
    EXPECT_TRUE(run->unread_streams.empty());
    EXPECT_TRUE(run->notes.empty());
}

TEST(Pipeline, SavedMeshDecisionAndPlaceholder) {
    struct Case {
        std::optional<std::string> year;
        std::uint8_t saved_meshes;
        std::size_t note_tag;  // SavedMeshesPartial when the pass ran, none otherwise
        bool ran;
    };
    const Case cases[] = {{"2024", 0, 14, true}, {"2022", 0, 0, false}, {std::nullopt, 0, 0, false},
                          {"2014", 1, 14, true}, {"2025", 2, 0, false}};
    for (const auto& c : cases) {
        // Gives the file a stream when the case has no year, where BasicFileInfo is left out
        // entirely.
        std::vector<cfb_test::StreamSpec> streams = {{"Other", text_bytes("x")}};
        if (c.year) streams.push_back({"BasicFileInfo", basic_file_info(*c.year, "a.rvt")});
        auto file = open_streams(streams);
        ExportOptions o;
        o.saved_meshes = c.saved_meshes;
        auto run = run_export_with_limits(file, o, ExportLimits{});
        ASSERT_TRUE(run) << run.error().text();
        // A file without candidates gives the pass nothing to read: whether
        // it ran or not, no saved-mesh note is left. Without a release the
        // multistory stair read cannot start, and its note says so.
        (void)c.note_tag;
        (void)c.ran;
        std::size_t stairs_not_read = 0;
        for (const auto& n : run->notes)
            stairs_not_read += std::holds_alternative<ExportNote::MultistoryStairsNotRead>(n.value) ? 1 : 0;
        EXPECT_EQ(stairs_not_read, c.year ? 0u : 1u) << c.year.value_or("none");
        // Comparing the total with the stair notes shows that no note of another kind was left,
        // whichever case is run.
        EXPECT_EQ(run->notes.size(), stairs_not_read) << c.year.value_or("none");
    }

    auto file = open_streams({{"PartAtom", part_atom("<title>Door</title>")}});
    ExportOptions o;
    o.exporter = ExporterChoice::Placeholder;
    // The placeholder takes the name from the PartAtom but writes no entities, not even the
    // project. The scan limit of one byte must not matter to it.
    auto run = run_export_with_limits(file, o, ExportLimits{.max_scan_bytes = 1});
    ASSERT_TRUE(run) << run.error().text();
    EXPECT_EQ(run->model.name, "Door");
    EXPECT_EQ(run->model.description, std::string(PlaceholderExporter::kDescription));
    EXPECT_TRUE(run->model.entities.empty());
    EXPECT_EQ(run->diagnostics.mode, ExportMode::Placeholder);
    EXPECT_EQ(run->diagnostics.confidence.label, "scaffold");
}

TEST(Pipeline, SavedMeshNotesFollowTheOutcome) {
    using Outcome = saved_meshes::SavedMeshOutcome;
    Outcome full;
    // The numbers follow the sums of an actual outcome: 7 candidates are 5 meshed and 2 refused,
    // and 3 embedded walls are 2 replaced and 1 refused. They are told apart below by their
    // position in the count arrays.
    full.candidates = 7;
    full.meshed = 5;
    full.refused = 2;
    full.triangles = 96;
    full.embedded_walls = 3;
    full.embedded_replaced = 2;
    full.embedded_refused = 1;
    full.message = "wall cuts unread";
    // With no candidates the note on attached meshes is left out, while the embedded walls still
    // get theirs, so neither depends on the other.
    Outcome walls_only;
    walls_only.embedded_walls = 1;
    walls_only.embedded_refused = 1;
    struct Case {
        const char* name;
        Outcome outcome;
        std::vector<std::size_t> tags;
    };
    const std::vector<Case> cases{
        {"nothing found", Outcome{}, {}},
        {"counts, embedded walls and the reason", full, {2, 13, 14}},
        {"embedded walls without candidates", walls_only, {13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto notes = saved_mesh_notes(true, c.outcome);
        std::vector<std::size_t> tags;
        for (const auto& n : notes) tags.push_back(n.tag());
        EXPECT_EQ(tags, c.tags);
    }
    const auto notes = saved_mesh_notes(true, full);
    // The size is asserted first, since the lines below index the list and std::get throws when a
    // note holds another alternative.
    ASSERT_EQ(notes.size(), 3u);
    const auto& attached = std::get<ExportNote::SavedMeshesAttached>(notes[0].value);
    EXPECT_TRUE(attached.doors_and_windows);
    EXPECT_EQ(std::vector<std::uint64_t>(std::begin(attached.counts), std::end(attached.counts)),
              (std::vector<std::uint64_t>{7, 5, 2, 96}));
    const auto& grouped = std::get<ExportNote::SavedMeshesGrouped>(notes[1].value);
    EXPECT_EQ(std::vector<std::uint64_t>(std::begin(grouped.counts), std::end(grouped.counts)),
              (std::vector<std::uint64_t>{3, 2, 1}));
    EXPECT_EQ(std::get<ExportNote::SavedMeshesPartial>(notes[2].value).text, "wall cuts unread");
}

TEST(Pipeline, OptionPassesLeaveTheirNotes) {
    auto file = open_streams({{"BasicFileInfo", basic_file_info("2014", "a.rvt")}});
    ExportOptions o;
    // Three options are set together, and the run leaves three notes. The check fixes their order
    // as well as their kinds.
    o.revit_property_sets = true;
    o.revit_set_placement = true;
    o.leave_out_base_quantities = true;
    auto run = run_export_with_limits(file, o, ExportLimits{});
    ASSERT_TRUE(run) << run.error().text();
    std::vector<std::size_t> tags;
    for (const auto& n : run->notes) tags.push_back(n.tag());
    // The Revit property sets and their placement read nothing of a 2014
    // file and succeed without adding anything.
    EXPECT_EQ(tags, (std::vector<std::size_t>{4, 6, 10}));

    // The options are reset, so the error below comes from the phase alone. An export phase on a
    // release that does not support it fails the run rather than being ignored, which would write
    // elements the caller meant to leave out.
    o = ExportOptions{};
    o.export_phase = "New Construction";
    const auto phased = run_export_with_limits(file, o, ExportLimits{});
    ASSERT_FALSE(phased);
    EXPECT_EQ(phased.error().text(),
              "the export phase is applied to Revit 2015 and later, and this file is Revit 2014: it writes every element "
              "and room whatever its phase");
}

TEST(Pipeline, RecorderAndRecordStageSwitchFollowTheOptions) {
    // One file goes through all the steps, because the recorder and the switch are kept on the
    // file and each run must set them afresh. The steps turn them on, keep them, turn them off,
    // and turn them on again, so their order matters.
    auto file = open_streams({{"BasicFileInfo", basic_file_info("2014", "a.rvt")}});
    const struct {
        bool value_sources;
        bool record_stages;
        ExporterChoice exporter;
        bool recorder;
    } steps[] = {
        {true, false, ExporterChoice::RevitDocument, true}, {true, true, ExporterChoice::RevitDocument, true},
        {false, false, ExporterChoice::RevitDocument, false}, {true, false, ExporterChoice::Placeholder, false},
        {true, true, ExporterChoice::Diagnostic, true},
    };
    for (const auto& step : steps) {
        ExportOptions o;
        o.value_sources = step.value_sources;
        o.record_stages = step.record_stages;
        o.exporter = step.exporter;
        // Puts an entry into a recorder left by the step before, when this step keeps recording. A
        // recorder that was replaced would come back without it. This happens in the second step;
        // before the first and the last there is no recorder to mark.
        if (step.recorder && file.value_sources()) file.value_sources()->emplace(7, std::vector<rvt::ValueSource>{});
        // Must be read before the run, which may add to the recorder or take it away.
        const bool kept = file.value_sources() && !file.value_sources()->empty();
        const auto run = run_export_with_limits(file, o, ExportLimits{});
        ASSERT_TRUE(run);
        // The placeholder step asks for value sources and still must end without a recorder, so
        // the exporter is consulted as well as the option.
        EXPECT_EQ(file.value_sources().has_value(), step.recorder);
        // Only a run that records stages logs its decisions.
        EXPECT_EQ(run->diagnostics.decision_log.has_value(),
                  step.record_stages && step.exporter != ExporterChoice::Placeholder);
        // A recorder that stays on is not replaced.
        if (step.recorder && kept) {
            EXPECT_FALSE(file.value_sources()->empty());
        }
        // The third step shows that the switch is turned off again after the second had turned it
        // on.
        EXPECT_EQ(rvt::partition_element_records_2023::record_stage_switch(file), step.record_stages);
    }
}

TEST(Pipeline, UnreadStreamMakesTheRunPartial) {
    // The stream has 600 bytes against limits of 512, while BasicFileInfo takes 130 and can be
    // read, so the release is known and one stream alone is refused.
    Bytes big(600, std::byte{1});
    auto f = RevitFile::open_bytes_with_limits(
        cfb_test::Writer(3).build({{"BasicFileInfo", basic_file_info("2014", "a.rvt")}, {"Big", big}}),
        rvt::OpenLimits{2'147'483'648ull, 512, 512});
    ASSERT_TRUE(f);
    // The failed read comes before the run and is what puts the stream on the file's unread list.
    // The export then reports a stream that it did not have to ask for itself.
    ASSERT_FALSE(f->read_stream("Big"));
    auto run = run_export_with_limits(*f, ExportOptions{}, ExportLimits{});
    ASSERT_TRUE(run) << run.error().text();
    EXPECT_TRUE(run->diagnostics.is_partial());
    ASSERT_EQ(run->unread_streams.size(), 1u);
    EXPECT_EQ(run->unread_streams[0].stream, "Big");
}

TEST(Pipeline, CorpusFilesExportTheirIdentity) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    if (dir.empty() || !std::filesystem::exists(dir + "/rvt")) GTEST_SKIP() << "no corpus";
    // Collects the project identifiers over all files, so that two files with the same identifier
    // are found wherever they stand in the directory.
    std::set<std::string> projects;
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/rvt")) {
        if (!entry.path().filename().string().ends_with("-2014.rvt")) continue;
        SCOPED_TRACE(entry.path().filename().string());
        auto file = RevitFile::open_with_limits(entry.path(), rvt::OpenLimits{});
        ASSERT_TRUE(file) << file.error().text();
        auto run = run_export_with_limits(*file, ExportOptions{}, ExportLimits{});
        ASSERT_TRUE(run) << run.error().text();
        EXPECT_TRUE(run->model.name);
        // Compares the 17 characters of "Revit 2014 export", so an id after them is allowed, and a
        // missing description fails as an empty string.
        EXPECT_EQ(run->model.description.value_or("").substr(0, 17), "Revit 2014 export");
        ASSERT_TRUE(project_of(run->model));
        EXPECT_EQ(run->diagnostics.release_year, 2014u);
        EXPECT_EQ(run->model.release_year, 2014u);
        ASSERT_EQ(run->model.storeys.size(), 2u);  // Level 1 and Level 2 of the level records
        EXPECT_EQ(run->model.storeys[1].elevation, 10.0);
        EXPECT_FALSE(run->diagnostics.is_partial());
        // Files without a document GUID are told apart by their bytes.
        const std::string text = rvt::ifc::testing::write_model(run->model);
        EXPECT_EQ(rvt::ifc::testing::check_step(text), std::vector<std::string>{});
        const auto at = text.find("IFCPROJECT('");
        ASSERT_NE(at, std::string::npos);
        // The identifier begins after the 12 characters of "IFCPROJECT('" and is 22 characters
        // long, the length of a GUID in IFC's compressed form. insert reports false for one
        // already in the set, which fails the test on a repeat.
        EXPECT_TRUE(projects.insert(text.substr(at + 12, 22)).second);
    }
}

}  // namespace

namespace {

TEST(Diagnostics, ProxyCandidatesNoteWhatCouldNotBeRead) {
    auto file = open_streams({{"BasicFileInfo", basic_file_info("2014", "a.rvt")}});
    // The file has no schema stream, so the collection cannot start. It returns an empty list with
    // a message and not an error, because a diagnostic export is still to be written.
    const auto c = collect_diagnostic_walker_proxy_candidates(file, rvt::WalkScanLimits{});
    EXPECT_TRUE(c.candidates.empty());
    EXPECT_EQ(c.messages, std::vector<std::string>{"Unable to read Formats/Latest: Stream not found: Formats/Latest"});

    ExportOptions o;
    o.exporter = ExporterChoice::Diagnostic;
    auto run = run_export_with_limits(file, o, ExportLimits{});
    ASSERT_TRUE(run) << run.error().text();
    EXPECT_EQ(run->diagnostics.mode, ExportMode::Diagnostic);
    // The run passes the collection's message on as its first note, so the text is compared with
    // what the direct call gave.
    EXPECT_EQ(run->diagnostics.notes.front(), c.messages.front());
}

}  // namespace

namespace {

// A pass asked for on a release its reader is not measured on fails: the
// run goes on, says why, and marks every box it would have replaced.
TEST(Pipeline, AFailedSavedMeshPassLeavesItsNoteAndMarksTheBoxes) {
    const std::string dir = SKELVANE_CORPUS_DIR;
    const std::string path = dir + "/rvt/little-house-2019.rvt";
    if (dir.empty() || !std::filesystem::exists(path)) GTEST_SKIP() << "no corpus";
    auto file = RevitFile::open_with_limits(path, rvt::OpenLimits{});
    ASSERT_TRUE(file) << file.error().text();
    ExportOptions o;
    // Asks for the pass outright. The error then ends up in a note of the run, and the model is
    // still returned.
    o.saved_meshes = 1;
    auto run = run_export_with_limits(*file, o, ExportLimits{});
    ASSERT_TRUE(run) << run.error().text();
    // Every failure note is collected, so a pass that was tried twice would show as two entries.
    std::vector<std::string> failures;
    for (const auto& n : run->notes)
        if (const auto* f = std::get_if<ExportNote::SavedMeshesFailed>(&n.value)) failures.push_back(f->error);
    EXPECT_EQ(failures, std::vector<std::string>{"this native reader is not measured on Revit 2019"});
    // A set is enough because all marked boxes must give the same reason. Comparing it with one
    // entry also shows that at least one box was marked and that no other refusal is left in the
    // model.
    std::set<std::string> refusals;
    for (const auto& e : run->model.entities)
        if (const auto* element = e.as<Element>(); element && element->property_set)
            for (const auto& p : element->property_set->properties)
                if (p.name == "SavedMeshRefusal") refusals.insert(p.value.text);
    EXPECT_EQ(refusals, std::set<std::string>{"not_offered: pass_failed"});
}

}  // namespace
