// Walk notes: written only while this thread's list is on, and only for
// walks that started while it was on and succeeded.

#include <gtest/gtest.h>

#include "rvt/research/native_walk_notes.hpp"
#include "rvt/research/tests/partition_file_fixture.hpp"

namespace {

namespace nd = rvt::research::native_document;

TEST(NativeWalkNotes, NotesOnlyWhileTheListIsOn) {
    nd::Options options;
    options.channels = {102};
    options.ids = {7, 9};
    options.classes = {"Level"};
    const nd::Summary summary;

    nd::set_pass_list(false);
    EXPECT_FALSE(nd::walk_start());
    nd::note_event("definitions held");
    EXPECT_TRUE(nd::take_passes().empty());

    nd::set_pass_list(true);
    // A start taken while the list was off writes nothing.
    nd::note_walk("extract_graphs", std::source_location::current(), options, summary, std::nullopt);
    EXPECT_TRUE(nd::take_passes().empty());
    nd::note_walk("extract", std::source_location::current(), options, summary, nd::walk_start());
    nd::note_event("definitions dropped");
    auto passes = nd::take_passes();
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].label, "extract");
    EXPECT_EQ(passes[0].wanted_ids, 2u);
    EXPECT_EQ(passes[0].classes, (std::vector<std::string>{"Level"}));
    EXPECT_EQ(passes[0].fingerprint, nd::options_fingerprint(options));
    EXPECT_EQ(passes[1].label, "definitions dropped");
    EXPECT_EQ(passes[1].fingerprint, 0u);  // an event carries its label and site only
    EXPECT_GT(passes[1].site_line, 0u);

    // The fingerprint follows channels, ids and classes.
    nd::Options other = options;
    other.ids = {7};
    EXPECT_NE(nd::options_fingerprint(other), nd::options_fingerprint(options));
    other = options;
    other.value_budget = 5;
    EXPECT_EQ(nd::options_fingerprint(other), nd::options_fingerprint(options));

    // A walk that fails leaves no note.
    partition_fixture::FileSpec spec;
    spec.year = 2014;
    auto file = partition_fixture::open_file(spec);
    EXPECT_FALSE(nd::extract_graphs(file, options, [](nd::Record) {}));
    EXPECT_TRUE(nd::take_passes().empty());
    nd::set_pass_list(false);
}

}  // namespace
