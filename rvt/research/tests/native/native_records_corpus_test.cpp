// The native document of the corpus files of 2015 and later: the preamble
// reads, every element routes to a present partition, and the record walk
// delivers one current copy per element.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

#include "rvt/reader.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/native_element_parameters.hpp"
#include "rvt/research/native_phases.hpp"
#include "rvt/research/native_project_units.hpp"
#include "rvt/research/native_walk_notes.hpp"
#include "rvt/research/native_wall_cuts.hpp"
#include "rvt/research/partition_schema_mvp/parameter_fields.hpp"
#include "rvt/research/partition_schema_mvp/steps.hpp"
#include "rvt/research/tests/native_corpus_files.hpp"
#include "rvt/tests/gzip_fixture.hpp"
#include "support/tests/compound_file_writer.hpp"

namespace {

namespace nd = rvt::research::native_document;

// Each test opens its own set of files, as name and file pairs, so a phase or other state set on a
// file in one test does not reach the next. An empty list means the corpus is absent, and the
// callers then skip rather than fail.
std::vector<std::pair<std::string, rvt::RevitFile>> open_native_corpus() { return native_corpus::open_files(native_corpus::Releases::from_2015); }

// The caller's release range is a precondition of the walk. A file outside it must give an error
// that names its release, and no record may reach the callback first.
TEST(NativeRecordsCorpus, WalkOutsideTheCallersReleasesIsRefused) {
    auto files = open_native_corpus();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (auto& [name, file] : files) {
        SCOPED_TRACE(name);
        const auto release = file.layout_release();
        // Fatal, because the release is dereferenced below to build both the range and the
        // expected message.
        ASSERT_TRUE(release) << release.error().text();
        nd::Options options;
        options.channels = {102};
        // The range starts one release above the file's own, so whichever release the corpus file
        // has, it falls outside. A 2022 file is walked with 2023 to 2027.
        options.releases = {*release + 1, 2027};
        int visited = 0;
        const auto walked = nd::extract_records(file, options, [&](nd::Record) { ++visited; });
        ASSERT_FALSE(walked);
        EXPECT_EQ(walked.error().text(), "this native reader is not measured on Revit " + std::to_string(*release));
        // The refusal has to come before the first delivery: a caller that collects records in the
        // callback must not be left with part of a file.
        EXPECT_EQ(visited, 0);
    }
}

// A real partition whose first group marker declares one record more than
// the group holds (its page sealed again): the walk refuses it and the
// stream is noted damaged; the same file rebuilt without the change reads
// clean.
TEST(NativeRecordsCorpus, AGroupMarkerThatDisagreesWithItsRecordsIsDamage) {
    const std::filesystem::path path = std::string(SKELVANE_CORPUS_DIR) + "/rvt/openings-2022.rvt";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus";
    auto source = rvt::RevitFile::open_with_limits(path, {});
    ASSERT_TRUE(source) << source.error().text();
    // Every stream is copied out, not just the partition, because the file is rebuilt whole from
    // this list below. A stream that cannot be read ends the test, since the rebuilt file would
    // lack it.
    std::vector<cfb_test::StreamSpec> streams;
    for (const auto& name : source->stream_names()) {
        auto bytes = source->read_stream(name);
        ASSERT_TRUE(bytes) << name;
        streams.push_back({name, std::move(*bytes)});
    }
    // The prefix (8 bytes) and the content marker (10) come first; the
    // group marker's object count follows its tag and flags.
    constexpr std::size_t kObjects = 8 + 10 + 2 + 4;
    // The sum above gives offset 24. The unchanged round goes first through the same rebuild, so
    // an error made by the writer would show there and not be taken for the effect of the edit.
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "rebuilt");
        // A fresh copy for each round keeps the edit out of the shared list.
        auto edited = streams;
        for (auto& s : edited) {
            if (s.path != "Partitions/0" || !changed) continue;
            // Flipping the lowest bit of this byte moves an even value up by one and an odd one
            // down by one: 6 becomes 7, 7 becomes 6. Either way the marker no longer agrees with
            // the records that follow.
            s.data[kObjects] ^= std::byte{1};
            // Sealed again, so that only the record disagrees.
            const auto block = rvt_test::page_block(s.data.data());
            // The block is computed after the edit and put back at kPageData. With a stale block
            // the page itself could be refused, and the test would no longer reach the comparison
            // of counts and bodies. The changed byte is near the start of the stream, so the first
            // page is the one to seal.
            std::copy(block.begin(), block.end(), s.data.begin() + rvt::compression::kPageData);
        }
        auto file = rvt::RevitFile::open_bytes_with_limits(cfb_test::Writer(3).build(edited), {});
        ASSERT_TRUE(file) << file.error().text();
        nd::Options options;
        options.channels = {102};
        options.releases = {2015, 2027};
        const auto walked = nd::extract_records(*file, options, [](nd::Record) {});
        // The walk must succeed exactly when nothing was changed. The error text is asked for only
        // when there is an error.
        EXPECT_EQ(walked.has_value(), !changed) << (walked ? "" : walked.error().text());
        std::vector<std::string> damage;
        // The damage list is read after the walk, because it is the walk that finds the
        // disagreement; opening the file succeeds in both rounds.
        for (const auto& u : file->unread_streams())
            if (u.damaged()) damage.push_back(u.stream + ": " + u.damage);
        // The whole list is compared, so the changed file must report this one stream and no
        // other, and the rebuilt file must report none.
        EXPECT_EQ(
            damage,
            changed ? std::vector<std::string>{"Partitions/0: native group record counts/body sizes disagree"}
                    : std::vector<std::string>{});
    }
}

// Ties the walk's summary to two independent counts: what the preamble indexed and what the
// callback saw. It then repeats the walk in two ways to show that remembering the index and noting
// the pass do not change the result.
TEST(NativeRecordsCorpus, PreambleAndOneCurrentCopyPerElement) {
    auto files = open_native_corpus();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (auto& [name, file] : files) {
        SCOPED_TRACE(name);
        auto preamble = nd::native_preamble(file, false);
        ASSERT_TRUE(preamble) << preamble.error().text();
        // The first star unwraps the result, the second the pointer it holds. The reference stays
        // valid because the local result keeps its pointer for the rest of the loop body.
        const auto& p = **preamble;
        EXPECT_FALSE(p.index.identities.empty());
        EXPECT_FALSE(p.increments.empty());
        for (const char* s : {"Formats/Latest", "Global/History", "Global/ElemTable", "Global/DocumentIncrementTable"})
            EXPECT_TRUE(p.envelopes.contains(s)) << s;
        // The memo hands out the same preamble.
        auto again = nd::native_preamble(file, false);
        ASSERT_TRUE(again);
        // Compares addresses, not contents: a second preamble with equal contents would still fail
        // here.
        EXPECT_EQ(again->get(), preamble->get());

        nd::Options options;
        options.channels = {102};
        options.releases = {2015, 2027};
        options.remember_index = true;
        std::uint64_t visited = 0, complete = 0;
        std::set<std::uint64_t> seen;
        // The insertion reports false for an id seen before, so a second copy of an element fails
        // at once and names its id.
        auto summary = nd::extract_records(file, options, [&](nd::Record r) {
            ++visited;
            EXPECT_TRUE(seen.insert(r.element_id).second) << r.element_id;
            EXPECT_EQ(r.identity.id, r.element_id);
            // Records without a complete graph are delivered too, so this count can be lower than
            // the number of visits.
            if (r.status == "complete_bounded_graph") ++complete;
        });
        ASSERT_TRUE(summary) << summary.error().text();
        EXPECT_EQ(summary->delivered, visited);
        EXPECT_GT(complete, 0u);
        // Indexed counts identities, not deliveries. The two are not required to match: elements
        // that were not delivered are listed separately in the summary and printed below.
        EXPECT_EQ(summary->indexed, p.index.identities.size());
        // The walk reports what the preamble read: its envelopes and the
        // catalogue, or why the catalogue could not be read.
        EXPECT_EQ(summary->envelopes.size(), p.envelopes.size());
        // The catalogue and its schemas must be present together or absent together, in step with
        // the preamble. When they are absent, the error text has to be the preamble's own.
        EXPECT_EQ(summary->catalogue.has_value(), p.es_catalog.has_value());
        EXPECT_EQ(summary->es_schemas.has_value(), p.es_catalog.has_value());
        EXPECT_EQ(summary->catalogue_error, p.es_catalog_error);
        std::cout << name << ": release " << summary->release << ", " << summary->indexed << " indexed, "
                  << summary->delivered << " delivered, " << summary->complete_graphs << " complete, "
                  << summary->unsupported_graphs << " unsupported, " << summary->stale_skipped << " stale, "
                  << summary->fallback_delivered << " fallback, " << summary->undelivered_ids.size() << " undelivered\n";
        std::map<std::string, std::uint64_t> refusals;
        // Failures are kept per class; here they are summed over the classes by the first 60
        // characters of the reason, so reasons that differ only after that fall into one line. A
        // shorter reason is used whole.
        for (const auto& [cls, c] : summary->coverage)
            for (const auto& [why, n] : c.failures) refusals[why.substr(0, 60)] += n;
        for (const auto& [why, n] : refusals) std::cout << "  " << n << " x " << why << "\n";
        // A second walk uses the remembered index and delivers the same records.
        std::uint64_t second = 0;
        auto again_summary = nd::extract_records(file, options, [&](nd::Record) { ++second; });
        ASSERT_TRUE(again_summary) << again_summary.error().text();
        EXPECT_EQ(second, visited);

        // A walk through the common runner leaves a note while the list is on.
        nd::set_pass_list(true);
        // The list was off during the two walks above, so this walk is the only one that may leave
        // a note.
        auto noted = nd::extract_graphs(file, options, [](nd::Record) {});
        auto passes = nd::take_passes();
        // The list is switched off before the assertions, because a fatal one returns from the
        // test and would leave it on for the tests that follow.
        nd::set_pass_list(false);
        ASSERT_TRUE(noted);
        ASSERT_EQ(passes.size(), 1u);
        EXPECT_EQ(passes[0].label, "extract_graphs");
        // The note must count what the first walk delivered, although this walk's own callback
        // counts nothing.
        EXPECT_EQ(passes[0].delivered, visited);
        EXPECT_EQ(passes[0].channels, (std::vector<std::uint64_t>{102}));
    }
}

// The units and phases that the corpus files hold.
TEST(NativeRecordsCorpus, UnitsAndPhases) {
    auto files = open_native_corpus();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (auto& [name, file] : files) {
        SCOPED_TRACE(name);
        // There are three outcomes: an error, no units at all, or a map of units. None of them
        // fails the test; they are only printed.
        const auto units = rvt::research::native_project_units::graph_units(file);
        std::cout << name << ": ";
        if (units.error) std::cout << "units error: " << *units.error << "\n";
        else if (!units.units) std::cout << "no units\n";
        else std::cout << units.units->size() << " units, length in " << (units.units->contains("autodesk.spec.aec:length-2.0.0") ? units.units->at("autodesk.spec.aec:length-2.0.0").unit_identifier : std::string("?")) << "\n";
        const auto phases = rvt::research::native_phases::compute_phase_filter(file);
        // The message dereferences the error only when the expectation fails, which is when an
        // error is present.
        EXPECT_FALSE(phases.error) << *phases.error;
        std::cout << "  phases:";
        for (auto p : phases.phase_order) std::cout << " " << rvt::phases::phase_label(phases, p);
        std::cout << "; " << phases.element_phases.size() << " elements with phases, " << phases.exclusions.size()
                  << " left out, " << phases.room_phases.size() << " rooms with a phase\n";
        // The first and last phase are taken below, which an empty list does not allow. A file
        // without phases is done here.
        if (phases.phase_order.empty()) continue;
        // The last phase can be chosen by name; an unknown one is refused.
        const auto last = phases.phase_order.back();
        // A phase without a name is chosen by its number written as text, which the same call
        // accepts.
        const auto label = phases.phase_names.contains(last) ? phases.phase_names.at(last) : std::to_string(last);
        // The source is installed before a phase is chosen, so that the file has a way to compute
        // the filter the choice is applied to.
        file.set_phase_filter_source(rvt::research::native_phases::compute_phase_filter);
        auto chosen = file.set_export_phase(label);
        ASSERT_TRUE(chosen) << chosen.error().text();
        ASSERT_TRUE(file.phase_filter());
        EXPECT_EQ(file.phase_filter()->export_phase, last);
        EXPECT_TRUE(file.phase_filter()->chosen);
        // The first phase leaves out what was built after it.
        const auto first = phases.phase_order.front();
        // This choice replaces the last phase, so the filter read in the loop below is the one for
        // the first phase. It also covers choosing by number.
        auto earlier = file.set_export_phase(std::to_string(first));
        ASSERT_TRUE(earlier) << earlier.error().text();
        std::uint64_t later = 0;
        // Only elements created in the last phase are checked. With a single phase, first and last
        // are the same, nothing is checked and the count stays 0.
        for (const auto& e : phases.element_phases)
            if (e.created == last && last != first) {
                ++later;
                EXPECT_TRUE(rvt::research::native_phases::leaves_out(*file.phase_filter(), e.id, false)) << e.id;
            }
        std::cout << "  phase " << rvt::phases::phase_label(phases, first) << " leaves out " << later
                  << " elements built later\n";
        // Only the start of the message is compared, because the list of phases that ends it
        // differs from file to file.
        auto refused = file.set_export_phase("no such phase");
        ASSERT_FALSE(refused);
        EXPECT_TRUE(refused.error().text().starts_with(
            "the file has no phase named or numbered \"no such phase\"; its phases are "))
            << refused.error().text();
    }
}

// The parameter definitions, bindings and saved parameter values that the
// corpus files hold, and the IFC identifier parameters the walk chooses.
TEST(NativeRecordsCorpus, ParameterDefinitionsAndValues) {
    auto files = open_native_corpus();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (auto& [name, file] : files) {
        SCOPED_TRACE(name);
        nd::Options options;
        options.channels = {102};
        options.releases = {2015, 2027};
        options.remember_index = true;
        auto pass = nd::definition_pass(file, options);
        ASSERT_TRUE(pass) << pass.error().text();
        // A reference into the pass, which must stay alive while the registry is used; the walk
        // below takes it as an argument.
        const auto& reg = (*pass)->registry;
        std::cout << name << ": " << reg.definitions.size() << " definitions, " << reg.bindings.size() << " bindings, "
                  << reg.family_categories.size() << " families, " << reg.symbol_families.size() << " family types, "
                  << reg.unit_specifications.size() << " unit spec types, " << (*pass)->units.size()
                  << " units records, " << (*pass)->failures.size() << " failures\n";
        std::map<std::string, std::uint64_t> failures;
        for (const auto& [id, why] : (*pass)->failures) ++failures[why.substr(0, 60)];
        for (const auto& [why, n] : failures) std::cout << "  " << n << " x " << why << "\n";
        int shown = 0;
        for (const auto& [id, d] : reg.definitions)
            if (shown++ < 3) std::cout << "  definition " << id << " \"" << d.caption << "\" " << d.storage.value_or("?") << " "
                                       << d.spec_type_id.value_or("-") << " " << d.unit_status << "\n";
        auto preamble = nd::native_preamble(file, false);
        ASSERT_TRUE(preamble);
        if ((*preamble)->es_catalog) std::cout << "  " << (*preamble)->es_catalog->first.size() << " extensible-storage schemas\n";
        else std::cout << "  extensible storage: " << (*preamble)->es_catalog_error.value_or("?") << "\n";
        // The same options give the same pass back.
        auto again = nd::definition_pass(file, options);
        ASSERT_TRUE(again);
        // Address comparison again, made before the options are altered for the next walk.
        EXPECT_EQ(again->get(), pass->get());

        // Every record is projected with the definitions; stored IFC
        // identifiers win over the derived ones.
        options.identifiers = true;
        std::uint64_t with_metadata = 0, values = 0, stored = 0, derived = 0;
        std::map<std::string, std::uint64_t> refusals;
        std::set<std::uint64_t> some_ids;
        // The callback only counts, apart from collecting ids for the reads that follow. A record
        // can add to the refusals twice, once for its metadata and once for its IFC identifier.
        auto summary = nd::extract_records(file, options, reg, nullptr, false, [&](nd::Record r) {
            if (r.metadata) {
                ++with_metadata;
                for (const auto& set : r.metadata->parameter_sets) values += set.parameters.size();
                // Only elements with at least one parameter set are taken, and at most 300 of
                // them, which bounds the reads below on a large file.
                if (!r.metadata->parameter_sets.empty() && some_ids.size() < 300) some_ids.insert(r.element_id);
            }
            if (r.metadata_error) ++refusals[r.metadata_error->substr(0, 60)];
            if (r.ifc_parameter_error) ++refusals[r.ifc_parameter_error->substr(0, 60)];
            // Any source other than the stored override counts as derived.
            if (r.ifc_parameter) ++(r.ifc_parameter->source == "stored_parameter_override" ? stored : derived);
        });
        ASSERT_TRUE(summary) << summary.error().text();
        EXPECT_EQ(summary->metadata_projected, with_metadata);
        // Every complete graph is either projected or counted as failed, with nothing dropped
        // silently: 100 complete graphs with 97 projected must show 3 failed.
        EXPECT_EQ(summary->metadata_projected + summary->metadata_failed, summary->complete_graphs);
        std::cout << "  " << with_metadata << " records with metadata (" << values << " saved values), "
                  << summary->metadata_failed << " refused; IFC identifiers: " << stored << " stored, " << derived
                  << " derived\n";
        for (const auto& [why, n] : refusals) std::cout << "  " << n << " x " << why << "\n";

        // The scope takes in the type classes, so an element's list can also hold values that come
        // from its type; those carry the from_type mark counted below.
        auto read = rvt::research::native_element_parameters::read_selected(
            file, some_ids, nullptr, rvt::research::native_element_parameters::TypeScope::with_type_classes, false);
        ASSERT_TRUE(read) << read.error().text();
        std::uint64_t named = 0, inherited = 0, si = 0;
        for (const auto& [id, list] : read->by_element)
            for (const auto& v : list) {
                // Each flag adds 0 or 1, so the three counts overlap: a named value inherited from
                // a type and given in SI adds to all of them.
                named += v.name.has_value();
                inherited += v.from_type;
                si += v.si_number.has_value();
            }
        std::cout << "  " << read->by_element.size() << " of " << some_ids.size() << " elements read: " << named
                  << " named values, " << inherited << " from types, " << si << " in SI\n";
        // Every id asked for must have an entry, since each was picked for having parameter sets.
        EXPECT_EQ(read->by_element.size(), some_ids.size());

        // The recovery's stored-value service reads the same elements.
        std::set<std::uint32_t> ids32;
        // The service takes 32-bit ids. Larger ones are left out, because cutting them down would
        // name a different element: 4294967297 would turn into 1.
        for (const auto id : some_ids)
            if (id <= 0xFFFFFFFFu) ids32.insert(static_cast<std::uint32_t>(id));
        const auto stored_values = rvt::research::partition_schema_mvp::standard_steps().property_values(file, ids32);
        // Only success is checked here, not the values.
        ASSERT_TRUE(stored_values) << stored_values.error().text();
    }
}

// openings-2022 tracks three wall openings in extensible storage: with the
// file's schema the opening records decode, and their boxes are read. Every
// entity of every file names a schema of its file's catalogue.
TEST(NativeRecordsCorpus, ExtensibleStorageEntitiesAndRectangularOpenings) {
    auto files = open_native_corpus();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    for (auto& [name, file] : files) {
        SCOPED_TRACE(name);
        auto preamble = nd::native_preamble(file, false);
        ASSERT_TRUE(preamble);
        ASSERT_TRUE((*preamble)->es_catalog) << (*preamble)->es_catalog_error.value_or("");
        // The catalogue is a pair: the schemas by GUID come first, and the second part is compared
        // with the walk's own catalogue below. The reference relies on the preamble staying in
        // scope.
        const auto& catalog = (*preamble)->es_catalog->first;
        nd::Options options;
        options.channels = {102};
        options.releases = {2015, 2027};
        std::uint64_t entities = 0, refused_for_storage = 0;
        auto summary = nd::extract_records(file, options, [&](nd::Record r) {
            // Counts refusals whose text mentions extensible storage. With the schemas at hand
            // there must be none, which is asserted after the walk.
            if (r.refusal && r.refusal->find("ES ") != std::string::npos) ++refused_for_storage;
            if (r.graph)
                for (const auto& o : r.graph->objects)
                    if (o.class_name == "ExtensibleStorageEntity") {
                        ++entities;
                        const auto* guid = o.value["schema_guid"].as_str();
                        // A fatal assertion in the callback leaves only the callback: the failure
                        // is recorded and the walk goes on with the next record. The pointer is
                        // tested first, so a missing GUID is not dereferenced.
                        ASSERT_TRUE(guid && catalog.contains(*guid));
                        EXPECT_EQ(o.value["schema_name"], rvt::research::graph_value::Fv::str(catalog.at(*guid).name));
                    }
        });
        ASSERT_TRUE(summary) << summary.error().text();
        EXPECT_FALSE(summary->catalogue_error);
        // Both are dereferenced in the next lines, so their absence has to end the test.
        ASSERT_TRUE(summary->es_schemas && summary->catalogue);
        EXPECT_EQ(summary->es_schemas->size(), catalog.size());
        EXPECT_EQ(*summary->catalogue, (*preamble)->es_catalog->second);
        EXPECT_EQ(refused_for_storage, 0u);
        std::cout << name << ": " << catalog.size() << " extensible-storage schemas, " << entities << " entities\n";
        if (name != "openings-2022.rvt") {
            // The 2018 sample keeps four entities of its two schemas; the
            // other files none.
            EXPECT_EQ(entities, name == "elevation-sample-2018.rvt" ? 4u : 0u);
            continue;
        }
        // The size is settled before the lookup by GUID, which throws when the key is absent.
        ASSERT_EQ(catalog.size(), 1u);
        const auto& schema = catalog.at("be96e8bd-c0b9-4b31-98c7-518e0ed70772");
        EXPECT_EQ(schema.name, "RhinoInside_Revit_GH_ElementTracking_TrackedElementsDictionary");
        EXPECT_EQ(schema.fields.size(), 6u);
        EXPECT_EQ(entities, 11u);
        // The openings of the straight walls: boxes flat in their walls' planes.
        auto boxes = rvt::research::native_wall_cuts::rect_opening_boxes(file, {4825, 4827});
        ASSERT_TRUE(boxes) << boxes.error().text();
        // The numbers read as a low corner followed by a high corner. For 4827 the second and
        // fifth are both -28.439964, so that box has no thickness along the second axis. For 4825
        // no pair is equal: its box has extent along all three axes.
        const std::map<std::uint64_t, rvt::research::native_wall_cuts::Box> expected{
            {4825, {0.180015, 6.892265, 4.618187, 6.410469, 9.159965, 17.310728}},
            {4827, {-10.443185, -28.439964, 3.568212, -3.791493, -28.439964, 18.286673}}};
        // Equal sizes rule out extra boxes, which the loop over the expected ids would not notice.
        ASSERT_EQ(boxes->size(), expected.size());
        // The expected values carry six decimals, so rounding accounts for at most 0.0000005, half
        // of the tolerance.
        for (const auto& [id, box] : expected)
            for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(boxes->at(id)[k], box[k], 1e-6) << id << " " << k;
    }
}

}  // namespace
