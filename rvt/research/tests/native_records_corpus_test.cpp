// The native document of the corpus files of 2015 and later: the preamble
// reads, every element routes to a present partition, and the record walk
// delivers one current copy per element.

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>

#include "rvt/reader.hpp"
#include "rvt/research/native_document.hpp"
#include "rvt/research/native_phases.hpp"
#include "rvt/research/native_project_units.hpp"
#include "rvt/research/native_walk_notes.hpp"

namespace {

namespace nd = rvt::research::native_document;

// A file that does not open is recorded as a test failure and left out, so the remaining files are
// still checked. The list can thus be shorter than the folder, and the skip in the tests applies
// when it is empty.
std::vector<std::pair<std::string, rvt::RevitFile>> open_native_corpus() {
    const std::string dir = SKELVANE_CORPUS_DIR;
    std::vector<std::filesystem::path> paths;
    if (!dir.empty() && std::filesystem::exists(dir + "/rvt"))
        for (auto& e : std::filesystem::directory_iterator(dir + "/rvt"))
            if (!e.path().filename().string().ends_with("-2014.rvt")) paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::pair<std::string, rvt::RevitFile>> files;
    for (const auto& path : paths) {
        auto f = rvt::RevitFile::open_with_limits(path, {});
        if (f) files.emplace_back(path.filename().string(), std::move(*f));
        else ADD_FAILURE() << path << ": " << f.error().text();
    }
    return files;
}

TEST(NativeRecordsCorpus, PreambleAndOneCurrentCopyPerElement) {
    auto files = open_native_corpus();
    if (files.empty()) GTEST_SKIP() << "no corpus";
    // The files are bound by non-const reference because the readers take them that way; the
    // preamble and the index are remembered between calls on the same file.
    for (auto& [name, file] : files) {
        SCOPED_TRACE(name);
        auto preamble = nd::native_preamble(file, false);
        ASSERT_TRUE(preamble) << preamble.error().text();
        // The first dereference takes the value out of the expected result, the second follows the
        // pointer inside it.
        const auto& p = **preamble;
        EXPECT_FALSE(p.index.identities.empty());
        EXPECT_FALSE(p.increments.empty());
        for (const char* s : {"Formats/Latest", "Global/History", "Global/ElemTable", "Global/DocumentIncrementTable"})
            EXPECT_TRUE(p.envelopes.contains(s)) << s;
        // The memo hands out the same preamble.
        auto again = nd::native_preamble(file, false);
        ASSERT_TRUE(again);
        // Comparing addresses and not contents proves that the second call did not read the
        // preamble again.
        EXPECT_EQ(again->get(), preamble->get());

        nd::Options options;
        options.channels = {102};
        options.releases = {2015, 2027};
        options.remember_index = true;
        std::uint64_t visited = 0, complete = 0;
        std::set<std::uint64_t> seen;
        auto summary = nd::extract_records(file, options, [&](nd::Record r) {
            ++visited;
            // insert() reports false for an id already seen, so a second copy of an element fails
            // here with its id in the message.
            EXPECT_TRUE(seen.insert(r.element_id).second) << r.element_id;
            EXPECT_EQ(r.identity.id, r.element_id);
            if (r.status == "complete_bounded_graph") ++complete;
        });
        ASSERT_TRUE(summary) << summary.error().text();
        EXPECT_EQ(summary->delivered, visited);
        EXPECT_GT(complete, 0u);
        // The walk must index as many elements as the preamble lists. The delivered count may be
        // lower, since stale copies are skipped and some ids stay undelivered.
        EXPECT_EQ(summary->indexed, p.index.identities.size());
        std::cout << name << ": release " << summary->release << ", " << summary->indexed << " indexed, "
                  << summary->delivered << " delivered, " << summary->complete_graphs << " complete, "
                  << summary->unsupported_graphs << " unsupported, " << summary->stale_skipped << " stale, "
                  << summary->fallback_delivered << " fallback, " << summary->undelivered_ids.size() << " undelivered\n";
        std::map<std::string, std::uint64_t> refusals;
        for (const auto& [cls, c] : summary->coverage)
            for (const auto& [why, n] : c.failures) refusals[why.substr(0, 60)] += n;
        for (const auto& [why, n] : refusals) std::cout << "  " << n << " x " << why << "\n";
        // A second walk uses the remembered index and delivers the same records.
        std::uint64_t second = 0;
        // The same options are passed again, since remember_index is what lets this walk reuse the
        // index of the first.
        auto again_summary = nd::extract_records(file, options, [&](nd::Record) { ++second; });
        ASSERT_TRUE(again_summary) << again_summary.error().text();
        EXPECT_EQ(second, visited);

        // A walk through the common runner leaves a note while the list is on.
        nd::set_pass_list(true);
        auto noted = nd::extract_graphs(file, options, [](nd::Record) {});
        auto passes = nd::take_passes();
        nd::set_pass_list(false);
        ASSERT_TRUE(noted);
        ASSERT_EQ(passes.size(), 1u);
        EXPECT_EQ(passes[0].label, "extract_graphs");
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
        const auto units = rvt::research::native_project_units::graph_units(file);
        std::cout << name << ": ";
        // Missing or unreadable units are only printed, while an error in the phases below fails
        // the test.
        if (units.error) std::cout << "units error: " << *units.error << "\n";
        else if (!units.units) std::cout << "no units\n";
        else std::cout << units.units->size() << " units, length in " << (units.units->contains("autodesk.spec.aec:length-2.0.0") ? units.units->at("autodesk.spec.aec:length-2.0.0").unit_identifier : std::string("?")) << "\n";
        const auto phases = rvt::research::native_phases::compute_phase_filter(file);
        // The error is dereferenced only when the expectation fails, which is when it holds a
        // value; gtest does not evaluate the streamed part on success.
        EXPECT_FALSE(phases.error) << *phases.error;
        std::cout << "  phases:";
        for (auto p : phases.phase_order) std::cout << " " << rvt::phases::phase_label(phases, p);
        std::cout << "; " << phases.element_phases.size() << " elements with phases, " << phases.exclusions.size()
                  << " left out, " << phases.room_phases.size() << " rooms with a phase\n";
        // A file without phases has nothing to choose, and back() on an empty list would be
        // undefined.
        if (phases.phase_order.empty()) continue;
        // The last phase can be chosen by name; an unknown one is refused.
        const auto last = phases.phase_order.back();
        // A phase without a name is chosen by its number in text form, which the reader accepts as
        // well.
        const auto label = phases.phase_names.contains(last) ? phases.phase_names.at(last) : std::to_string(last);
        // The file receives the phase computation as a callback, set before a label has to be
        // matched to a phase.
        file.set_phase_filter_source(rvt::research::native_phases::compute_phase_filter);
        auto chosen = file.set_export_phase(label);
        ASSERT_TRUE(chosen) << chosen.error().text();
        ASSERT_TRUE(file.phase_filter());
        // The label must lead back to the same phase number, and `chosen` tells an explicit choice
        // from a default one.
        EXPECT_EQ(file.phase_filter()->export_phase, last);
        EXPECT_TRUE(file.phase_filter()->chosen);
        auto refused = file.set_export_phase("no such phase");
        ASSERT_FALSE(refused);
        // The message goes on with the phases of the file at hand, which differ between files, so
        // only its fixed beginning is compared.
        EXPECT_TRUE(refused.error().text().starts_with(
            "the file has no phase named or numbered \"no such phase\"; its phases are "))
            << refused.error().text();
    }
}

}  // namespace
